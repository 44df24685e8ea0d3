// Socket error numbers: see net_errors.h.
#include "frontend/internet/net_errors.h"

#include <cerrno>
#include <utility>

namespace kovawin::internet {

namespace {

// Failures from two sources, errno values and libcurl result codes, are turned into one set of
// socket error numbers. `curl_socket_error` sorts a libcurl code first, and where the cause lies
// in the system it fetches the errno from the handle and passes it through `socket_error_code`,
// which searches this table. Two errno values, ESHUTDOWN and EPIPE, share the number 10058.
constexpr std::pair<int, int> errno_to_socket_error[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},
    {EFAULT, 10014},       {EINVAL, 10022},          {EMFILE, 10024},
    {EAGAIN, 10035},       {EINPROGRESS, 10036},     {EALREADY, 10037},
    {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},   {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},       {ENETUNREACH, 10051},
    {ENETRESET, 10052},    {ECONNABORTED, 10053},    {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},         {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},    {EPIPE, 10058},
};

}  // namespace

int socket_error_code(int posix_errno) {
  for (const auto& [from, to] : errno_to_socket_error)
    if (from == posix_errno) return to;
  return posix_errno;
}

// The handle must be the one that ran the transfer and must not be cleaned up yet, since the errno
// is stored in it.
int curl_socket_error(CURL* handle, CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return socket_error_host_not_found;
    case CURLE_OPERATION_TIMEDOUT:
      return socket_error_timed_out;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: {
      long os_errno = 0;
      curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_errno);
      if (os_errno != 0) return socket_error_code(static_cast<int>(os_errno));
      // With no errno recorded, a failed connect is reported as refused, 10061; the other three
      // codes give 0, no socket error.
      return code == CURLE_COULDNT_CONNECT ? socket_error_refused : 0;
    }
    default:
      return 0;
  }
}

}  // namespace kovawin::internet
