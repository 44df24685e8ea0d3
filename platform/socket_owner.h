// Who holds the other end of a TCP connection made on this machine: the
// user of the peer's socket, as the kernel's socket tables (/proc/net/tcp
// and /proc/net/tcp6) give it.  The peer's socket is the row whose local
// address is the connection's peer address and whose remote address is the
// connection's own address; a row no process holds any more (a socket in
// TIME_WAIT, or one closed by its process, shown with inode 0) is not
// taken, since the kernel no longer knows its user.
//
// The tables show the sockets of this process's network namespace only: a
// peer on another machine (or in another namespace) is not found.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// The user of the socket at the other end of `connected_socket`; nothing
// when the peer is not a live socket of this machine.
std::optional<uid_t> local_peer_owner(int connected_socket);

// The same look-up in the text of one table: the user of the live row
// whose local and remote addresses are `local` and `remote`, written as
// the table writes them ("0100007F:1F90").
std::optional<uid_t> socket_owner_in_table(std::string_view table, std::string_view local, std::string_view remote);
