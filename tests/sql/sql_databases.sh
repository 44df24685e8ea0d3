#!/usr/bin/env bash
# The databases the SQL driver tests use, in a folder of their own:
#   sql_databases.sh start DIR   private ODBC configuration (odbcinst.ini and
#                                odbc.ini, for ODBCSYSINI=DIR), the SQLite data
#                                source kova_sqlite on DIR/test.db, a
#                                throw-away PostgreSQL cluster as kova_pg, and
#                                an empty configuration in DIR/empty
#   sql_databases.sh stop DIR    stops the cluster and removes both folders
# Without PostgreSQL's server programs, DIR/pg_skip says why and there is no
# kova_pg.  The cluster lives in a folder under /tmp (its socket path must be
# short); as root, its programs run as the postgres user, since initdb
# refuses to run as root.
set -euo pipefail

action=$1
dir=$2

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

find_library() {
  local f
  for f in /usr/lib/*/odbc/"$1" /usr/lib/odbc/"$1"; do
    if [ -e "$f" ]; then echo "$f"; return; fi
  done
}

start() {
  rm -rf "$dir"
  mkdir -p "$dir/empty"
  : >"$dir/empty/odbc.ini"
  : >"$dir/empty/odbcinst.ini"
  local sqlite_driver pg_driver
  sqlite_driver=$(find_library libsqlite3odbc.so)
  pg_driver=$(find_library psqlodbcw.so)
  {
    echo "[SQLite3]"
    echo "Description=SQLite3 ODBC Driver"
    echo "Driver=$sqlite_driver"
    echo "[PostgreSQL Unicode]"
    echo "Description=PostgreSQL ODBC driver (Unicode version)"
    echo "Driver=$pg_driver"
  } >"$dir/odbcinst.ini"
  {
    echo "[kova_sqlite]"
    echo "Description=Kova test database"
    echo "Driver=SQLite3"
    echo "Database=$dir/test.db"
  } >"$dir/odbc.ini"

  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ -z "$pg_driver" ]; then
    echo "PostgreSQL server programs or its ODBC driver are not installed" >"$dir/pg_skip"
    return
  fi
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "there is no postgres user to run the server as" >"$dir/pg_skip"
    return
  fi
  local cluster
  cluster=$(mktemp -d /tmp/kova_pg.XXXXXX)
  echo "$cluster" >"$dir/pg_cluster"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$cluster"; fi
  as_server_user "$bin/initdb" -D "$cluster/data" -A trust -U kova --no-sync >"$dir/initdb.log" 2>&1
  local port started=no
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    if as_server_user "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/log" -w -t 30 \
        -o "-p $port -k $cluster -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1; then
      started=yes
      break
    fi
  done
  if [ "$started" != yes ]; then
    echo "the PostgreSQL test cluster did not start" >&2
    cat "$cluster/log" >&2 || true
    exit 1
  fi
  echo "$bin" >"$dir/pg_bin"
  {
    echo "[kova_pg]"
    echo "Description=Kova test server"
    echo "Driver=PostgreSQL Unicode"
    echo "Servername=127.0.0.1"
    echo "Port=$port"
    echo "Database=postgres"
    echo "Username=kova"
  } >>"$dir/odbc.ini"
}

stop() {
  if [ -f "$dir/pg_cluster" ]; then
    local cluster bin
    cluster=$(cat "$dir/pg_cluster")
    bin=$(cat "$dir/pg_bin" 2>/dev/null || true)
    if [ -n "$bin" ]; then as_server_user "$bin/pg_ctl" -D "$cluster/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$cluster"
  fi
  rm -rf "$dir"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
