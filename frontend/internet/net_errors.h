// Socket error codes of the internet objects. Their `status` reports the
// error numbers of the original socket layer (10061 refused, 11001 host
// not found...), so programs that test for them keep working; POSIX
// errno values and libcurl failures are mapped here, in one table.
#pragma once

#include <curl/curl.h>

namespace kovawin::internet {

inline constexpr int socket_error_host_not_found = 11001;
inline constexpr int socket_error_timed_out = 10060;
inline constexpr int socket_error_refused = 10061;

// The socket error number of an errno value; an errno the table does not
// know is answered as it is.
int socket_error_code(int posix_errno);

// The socket error number behind a failed libcurl transfer, or 0 when
// the failure was not a socket error (a protocol reply, a bad setting).
int curl_socket_error(CURL* handle, CURLcode code);

}  // namespace kovawin::internet
