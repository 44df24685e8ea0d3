// Fetching a large result from SQLite: from APL through ⎕SQL (the engine
// loading the driver and adopting its value), through the SQL driver's entry
// points (the driver manager, SQLite's ODBC driver, and the rows read into a
// result area as the engine would hand it over) beside the same query read
// with SQLite's own C API into a buffer of the same values, and beside a
// plain loop over the ODBC calls the driver makes (what the call-level
// interface costs by itself).
//
// The table has 1,000,000 rows of four columns; one query reads four numeric
// columns (an integer and a float matrix for the driver), the other two
// numbers and two texts (a nested matrix).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/plugin_abi.h"
#include "common/wsobj.h"
#include "tests/wsobj_records.h"

namespace {

constexpr int ROWS = 1000000;
constexpr const char* NUMERIC_QUERY = "SELECT id, qty, price, weight FROM goods";
constexpr const char* MIXED_QUERY = "SELECT id, name, price, code FROM goods";

struct Fixture {
    std::string dir;
    std::string database;
    KOVA_SQLConnect_fn connect = nullptr;
    KOVA_SQLPlain_fn disconnect = nullptr;
    KOVA_SQLText_fn run = nullptr;
    std::vector<uint8_t> area;
    alignas(8) uint8_t connection[KOVA_SQL_CONNECTION_BLOCK_BYTES] = {};
};

void fill_database(const std::string& path) {
    sqlite3* db;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE goods (id INTEGER, qty INTEGER, price DOUBLE, weight DOUBLE, name VARCHAR(20), "
                 "code VARCHAR(8)); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert;
    sqlite3_prepare_v2(db, "INSERT INTO goods VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    char name[32], code[16];
    for (int i = 0; i < ROWS; ++i) {
        std::snprintf(name, sizeof name, "item number %d", i);
        std::snprintf(code, sizeof code, "C%06d", i % 999983);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_int64(insert, 2, i % 1000);
        sqlite3_bind_double(insert, 3, i * 0.25);
        sqlite3_bind_double(insert, 4, i * 0.5 + 1);
        sqlite3_bind_text(insert, 5, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, code, -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

Fixture& fixture() {
    static Fixture f = [] {
        Fixture f;
        char pattern[] = "/tmp/kova_sql_bench.XXXXXX";
        f.dir = mkdtemp(pattern);
        f.database = f.dir + "/bench.db";
        fill_database(f.database);
        std::string driver;
        for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                      "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"}) {
            if (std::ifstream(candidate)) driver = candidate;
        }
        std::ofstream(f.dir + "/odbcinst.ini") << "[SQLite3]\nDriver=" << driver << "\n";
        std::ofstream(f.dir + "/odbc.ini") << "";
        setenv("ODBCSYSINI", f.dir.c_str(), 1);
        setenv("ODBCINI", (f.dir + "/odbc.ini").c_str(), 1);
        void* library = dlopen(KOVA_SQL_DRIVER, RTLD_NOW);
        f.connect = reinterpret_cast<KOVA_SQLConnect_fn>(dlsym(library, "KOVA_SQLConnect"));
        f.disconnect = reinterpret_cast<KOVA_SQLPlain_fn>(dlsym(library, "KOVA_SQLDisconnect"));
        f.run = reinterpret_cast<KOVA_SQLText_fn>(dlsym(library, "KOVA_SQLDo"));
        f.area.resize(size_t(256) << 20);
        return f;
    }();
    return f;
}

void through_driver(benchmark::State& state, const char* query) {
    Fixture& f = fixture();
    char errmsg[KOVA_SQL_MESSAGE_BYTES] = "";
    int64_t status[4] = {};
    std::string text = "Driver=SQLite3;Database=" + f.database + ";";
    f.connect(f.connection, &wsobj_test::PROCS, reinterpret_cast<wsobj*>(f.area.data()), int64_t(f.area.size()),
              errmsg, status, text.c_str(), nullptr, nullptr);
    if (status[0] != 0) {
        state.SkipWithError(errmsg);
        return;
    }
    for (auto _ : state) {
        int rc = f.run(f.connection, &wsobj_test::PROCS, reinterpret_cast<wsobj*>(f.area.data()),
                       int64_t(f.area.size()), errmsg, status, query);
        if (rc != 0 || status[0] != 0 || wsobj_axis<Wsobj64>(f.area.data(), 0) != uint64_t(ROWS)) {
            state.SkipWithError("the driver did not read every row");
            break;
        }
        benchmark::DoNotOptimize(f.area.data());
    }
    f.disconnect(f.connection, &wsobj_test::PROCS, reinterpret_cast<wsobj*>(f.area.data()), int64_t(f.area.size()),
                 errmsg, status);
    state.SetItemsProcessed(int64_t(state.iterations()) * ROWS);
}

// A workspace that holds the item records the driver writes for a million
// rows before it compacts or indexes them, and the result beside them.
constexpr uint64_t QUAD_SQL_WORKSPACE_BYTES = uint64_t(1) << 30;

// The same rows from APL: one ⎕SQL 'do' per iteration, its value kept in a
// variable as a user would keep it.
void through_quad_sql(benchmark::State& state, const char* query) {
    Fixture& f = fixture();
    std::string driver_folder = KOVA_SQL_DRIVER;
    driver_folder.erase(driver_folder.rfind('/'));
    setenv("KOVA_LIBPATH", driver_folder.c_str(), 1);
    TypingSession session(QUAD_SQL_WORKSPACE_BYTES);
    std::string connect = "S←1 ⎕SQL 'connect' 'kova64_odbc' 'Driver=SQLite3;Database=" + f.database + ";'";
    // Each check divides by 0 (an error) when the status kind is not 0.
    if (!session.type(connect) || !session.type("X←÷0=↑↑S")) {
        state.SkipWithError("the driver did not connect");
        return;
    }
    std::string line = std::string("R←1 ⎕SQL 'do' '") + query + "'";
    for (auto _ : state) {
        if (!session.type(line) || !session.type("X←÷(0=↑↑R)∧" + std::to_string(ROWS) + "=↑⍴3⊃R")) {
            state.SkipWithError("⎕SQL did not read every row");
            break;
        }
    }
    session.type("S←1 ⎕SQL 'disconnect'");
    state.SetItemsProcessed(int64_t(state.iterations()) * ROWS);
}

// The same rows with SQLite's C API: numbers into a vector of 8-byte
// values, texts copied after one another into a buffer.
void through_sqlite(benchmark::State& state, const char* query) {
    Fixture& f = fixture();
    sqlite3* db;
    sqlite3_open_v2(f.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<uint64_t> numbers(size_t(ROWS) * 4);
    std::vector<char> texts(size_t(64) * ROWS);
    for (auto _ : state) {
        sqlite3_stmt* select;
        sqlite3_prepare_v2(db, query, -1, &select, nullptr);
        int columns = sqlite3_column_count(select);
        size_t k = 0, at = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int j = 0; j < columns; ++j, ++k) {
                switch (sqlite3_column_type(select, j)) {
                case SQLITE_INTEGER: {
                    int64_t v = sqlite3_column_int64(select, j);
                    std::memcpy(&numbers[k], &v, 8);
                    break;
                }
                case SQLITE_FLOAT: {
                    double v = sqlite3_column_double(select, j);
                    std::memcpy(&numbers[k], &v, 8);
                    break;
                }
                default: {
                    const unsigned char* t = sqlite3_column_text(select, j);
                    size_t n = size_t(sqlite3_column_bytes(select, j));
                    std::memcpy(&texts[at], t, n);
                    numbers[k] = at;
                    at += n;
                }
                }
            }
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(numbers.data());
        benchmark::DoNotOptimize(texts.data());
    }
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * ROWS);
}

// The same rows with the ODBC calls alone: SQLFetch and one SQLGetData per
// value into a vector of 8-byte values and a text buffer.
void through_odbc(benchmark::State& state, const char* query) {
    Fixture& f = fixture();
    SQLHENV henv;
    SQLHDBC hdbc;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    std::string text = "Driver=SQLite3;Database=" + f.database + ";";
    SQLCHAR out[1024];
    SQLSMALLINT out_length;
    SQLDriverConnect(hdbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out, sizeof out, &out_length,
                     SQL_DRIVER_NOPROMPT);
    std::vector<uint64_t> numbers(size_t(ROWS) * 4);
    std::vector<char> texts(size_t(64) * ROWS);
    for (auto _ : state) {
        SQLHSTMT st;
        SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &st);
        SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(st, &columns);
        std::vector<SQLSMALLINT> c_types;
        for (SQLUSMALLINT j = 1; j <= columns; ++j) {
            SQLLEN type = 0;
            SQLColAttribute(st, j, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
            c_types.push_back(type == SQL_INTEGER ? SQL_C_SBIGINT : type == SQL_DOUBLE ? SQL_C_DOUBLE : SQL_C_CHAR);
        }
        size_t k = 0, at = 0;
        while (SQLFetch(st) == SQL_SUCCESS) {
            for (SQLUSMALLINT j = 1; j <= columns; ++j, ++k) {
                SQLLEN indicator;
                if (c_types[j - 1] == SQL_C_CHAR) {
                    SQLGetData(st, j, SQL_C_CHAR, &texts[at], 256, &indicator);
                    numbers[k] = at;
                    at += size_t(indicator);
                } else {
                    SQLGetData(st, j, c_types[j - 1], &numbers[k], 8, &indicator);
                }
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        benchmark::DoNotOptimize(numbers.data());
        benchmark::DoNotOptimize(texts.data());
    }
    SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    state.SetItemsProcessed(int64_t(state.iterations()) * ROWS);
}

void BM_SqlNumericRowsThroughQuadSql(benchmark::State& state) { through_quad_sql(state, NUMERIC_QUERY); }
void BM_SqlNumericRowsThroughDriver(benchmark::State& state) { through_driver(state, NUMERIC_QUERY); }
void BM_SqlNumericRowsThroughOdbc(benchmark::State& state) { through_odbc(state, NUMERIC_QUERY); }
void BM_SqlNumericRowsThroughSqlite(benchmark::State& state) { through_sqlite(state, NUMERIC_QUERY); }
void BM_SqlMixedRowsThroughQuadSql(benchmark::State& state) { through_quad_sql(state, MIXED_QUERY); }
void BM_SqlMixedRowsThroughDriver(benchmark::State& state) { through_driver(state, MIXED_QUERY); }
void BM_SqlMixedRowsThroughOdbc(benchmark::State& state) { through_odbc(state, MIXED_QUERY); }
void BM_SqlMixedRowsThroughSqlite(benchmark::State& state) { through_sqlite(state, MIXED_QUERY); }

BENCHMARK(BM_SqlNumericRowsThroughQuadSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlNumericRowsThroughDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlNumericRowsThroughOdbc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlNumericRowsThroughSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlMixedRowsThroughQuadSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlMixedRowsThroughDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlMixedRowsThroughOdbc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlMixedRowsThroughSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
