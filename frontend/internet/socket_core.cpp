// Socket core: see socket_core.h. Waits are served in slices of at most
// 900 ms so that an attention ends them between two slices.
#include "frontend/internet/socket_core.h"

#include "frontend/internet/net_errors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kovawin::internet {

namespace {

// Sockets are opened, served and watched for a task that may be interrupted. A connection comes
// either from `open` or from `listen` and `accept`, which parks the new descriptor in the task
// until `set_handle` moves it into another `MSocket`. `poll_sockets` raises events for waiting
// input, and its queued flags hold back repeats until `accept` or `receive` has taken that input.
// The methods return an interpreter error number, while network outcomes go to `result` and
// `lastSocketError`.
constexpr int wait_slice_ms = 900;

// A zero timeout makes this a test without waiting. Hang-up and error count as readable, so that a
// following recv can report them.
bool readable_now(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

void shut_and_close(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace

SocketTask::~SocketTask() {
  // `set_handle` removes what it adopts, so no descriptor is closed both here and by an `MSocket`.
  for (int fd : acceptedHandles) shut_and_close(fd);
}

// The object registers itself by address and keeps a reference to the task, so the task must
// outlive it.
MSocket::MSocket(SocketTask& task) : task_(task) { task_.sockets.push_back(this); }

MSocket::~MSocket() {
  if (socketHandle >= 0) shut_and_close(socketHandle);
  std::erase(task_.sockets, this);
}

void MSocket::drop_socket() {
  if (socketHandle >= 0) shut_and_close(socketHandle);
  socketHandle = -1;
  socketState = 0;
}

// A timeout of 2000 waits 900, 900 and 200 ms, then polls once more with 0 and gives up; a timeout
// of 0 is that single poll. A poll interrupted by a signal counts as a full slice and goes on to
// the attention test.
MSocket::Wait MSocket::wait_readable() {
  long remaining = timeout < 0 ? INT_MAX : timeout;
  while (remaining >= 0) {
    int slice = static_cast<int>(std::min<long>(remaining, wait_slice_ms));
    pollfd p{socketHandle, POLLIN, 0};
    int n = ::poll(&p, 1, slice);
    if (n < 0 && errno != EINTR) {
      lastSocketError = socket_error_code(errno);
      return Wait::failed;
    }
    if (n > 0) return Wait::ready;
    if (slice == 0 || task_.attentionPending()) return Wait::none;
    remaining -= slice;
  }
  return Wait::none;
}

int MSocket::listen(int& result) {
  if (socketHandle >= 0 || socketState != 0) return socket_domain_error;
  int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    lastSocketError = socket_error_code(errno);
    result = 3;
    return socket_ok;
  }
  int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // Every local address: a server is there for other machines to reach.
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // SO_REUSEADDR must be set before bind to have effect; it lets a restarted server take its port
  // while old connections are still winding down.
  bool ok = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (ok) {
    socklen_t length = sizeof address;
    // With `port` 0 the system picks a free port, and the program learns it from here.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) port = ntohs(address.sin_port);
    ok = ::listen(fd, listen_backlog) == 0;
  }
  if (!ok) {
    // errno is read before the close, which could overwrite it.
    lastSocketError = socket_error_code(errno);
    shut_and_close(fd);
    socketHandle = -1;
    socketState = 0;
    result = 3;
    return socket_ok;
  }
  socketHandle = fd;
  socketState = 2;
  result = 0;
  return socket_ok;
}

// `result` is the new descriptor, 0 when none came within the timeout, or -1 on failure or when
// not listening. A failed wait returns `socket_file_error` and leaves `result` untouched.
int MSocket::accept(int& result) {
  if (socketHandle < 0 || socketState != 2) {
    result = -1;
    return socket_ok;
  }
  switch (wait_readable()) {
    case Wait::failed:
      return socket_file_error;
    case Wait::none:
      result = 0;
      return socket_ok;
    case Wait::ready:
      break;
  }
  int fd = ::accept4(socketHandle, nullptr, nullptr, SOCK_CLOEXEC);
  // Lets `poll_sockets` announce the next waiting connection.
  connectRequestQueued = false;
  if (fd < 0) {
    lastSocketError = socket_error_code(errno);
    result = -1;
    return socket_ok;
  }
  task_.acceptedHandles.insert(fd);
  result = fd;
  return socket_ok;
}

int MSocket::receive(std::size_t area, std::string& data) {
  if (area < receive_area_minimum) return socket_ws_full;
  if (socketHandle < 0 || socketState != 1) return socket_domain_error;
  data.clear();
  Wait wait = wait_readable();
  if (wait == Wait::failed) return socket_file_error;
  ssize_t n = -1;
  if (wait == Wait::ready) {
    // The 16-byte header of the result vector comes out of the area.
    data.resize(area - 16);
    // One recv takes what is there, up to the area: 4096 leaves room for 4080 bytes. Longer data
    // needs further calls.
    n = ::recv(socketHandle, data.data(), data.size(), 0);
    receiveQueued = false;
  }
  if (n <= 0) {
    // Empty data with error 0 means either a timeout or that the peer closed; a failed recv gives
    // its own number.
    lastSocketError = n < 0 && wait == Wait::ready ? socket_error_code(errno) : 0;
    data.clear();
    return socket_ok;
  }
  data.resize(static_cast<std::size_t>(n));
  return socket_ok;
}

void MSocket::close() { drop_socket(); }

int MSocket::open(std::string_view host, int port_number, int& result) {
  // A second open replaces the socket the object holds.
  drop_socket();
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = type;
  addrinfo* found = nullptr;
  std::string name(host);
  // Every lookup failure is reported as host not found. The port is not passed here but filled in
  // below, and only the first address found is tried.
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
    lastSocketError = socket_error_host_not_found;
    result = 1;
    return socket_ok;
  }
  sockaddr_in address{};
  std::copy_n(reinterpret_cast<const char*>(found->ai_addr), std::min<std::size_t>(found->ai_addrlen, sizeof address),
              reinterpret_cast<char*>(&address));
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<std::uint16_t>(port_number));
  int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  // If socket fails, connect is not run, so errno still belongs to the call that failed.
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    lastSocketError = socket_error_code(errno);
    if (fd >= 0) ::close(fd);
    result = 3;
    return socket_ok;
  }
  socketHandle = fd;
  socketState = 1;
  lastSocketError = 0;
  result = 0;
  return socket_ok;
}

int MSocket::send(std::string_view data, int& result) {
  lastSocketError = 0;
  result = 0;
  std::size_t sent = 0;
  while (sent < data.size()) {
    // The system may take only part: of 10000 bytes it may accept 6000, and the next turn sends
    // 4000 from offset 6000. MSG_NOSIGNAL turns a closed peer into EPIPE instead of a signal that
    // would end the process.
    ssize_t n = ::send(socketHandle, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      lastSocketError = socket_error_code(n < 0 ? errno : EPIPE);
      result = 3;
      return socket_ok;
    }
    sent += static_cast<std::size_t>(n);
  }
  return socket_ok;
}

int MSocket::set_handle(int handle) {
  if (socketHandle >= 0 || handle < 1) return socket_domain_error;
  int kind = 0;
  socklen_t length = sizeof kind;
  if (!task_.acceptedHandles.contains(handle) ||
      ::getsockopt(handle, SOL_SOCKET, SO_TYPE, &kind, &length) != 0)
    return socket_domain_error;
  // Ownership moves here from the task to this object, which will close the descriptor.
  task_.acceptedHandles.erase(handle);
  socketHandle = handle;
  socketState = 1;
  lastSocketError = 0;
  return socket_ok;
}

void poll_sockets(SocketTask& task, const std::function<int(MSocket&, int)>& fire) {
  // A handler may close sockets; the list is copied so that it can.
  std::vector<MSocket*> sockets = task.sockets;
  for (MSocket* s : sockets) {
    // A handler run earlier in this pass may have closed this socket.
    if (s->socketHandle < 0) continue;
    if (s->socketState == 2 && !s->connectRequestQueued && readable_now(s->socketHandle)) {
      // Bit 1 has the value 2. If the event was not queued the flag stays off, and the next poll
      // raises it again.
      if (fire(*s, on_connect_request) & 2) s->connectRequestQueued = true;
    } else if (s->socketState == 1 && !s->receiveQueued && readable_now(s->socketHandle)) {
      char byte;
      // Peeking tells a closed peer (0) from data without taking the byte from `receive`;
      // MSG_DONTWAIT keeps the poll from blocking. An error also leads to the receive event, so
      // that `receive` can report it.
      ssize_t n = ::recv(s->socketHandle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 0) {
        // Raised before the close, so the handler still finds the object holding its socket.
        fire(*s, on_disconnect);
        s->close();
      } else if (fire(*s, on_receive) & 2) {
        s->receiveQueued = true;
      }
    }
  }
}

}  // namespace kovawin::internet
