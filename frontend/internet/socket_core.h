// `MSocket`: the socket core of the Socket objects, over POSIX sockets.
// A task's sockets live in its `SocketTask`, which also knows the
// sockets that `accept` handed out, so that adopting a handle (`handle`
// set) takes only a socket of this task and never the engine's link or
// another descriptor. Network failures are results (0 success, 1 host
// not found, 3 other failure) with the socket error number kept for
// `status`; misuse answers an interpreter error number.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovawin::internet {

inline constexpr int socket_ok = 0;
inline constexpr int socket_ws_full = 4;
inline constexpr int socket_domain_error = 12;
inline constexpr int socket_file_error = 68;

// Event ids of the Socket class.
inline constexpr int on_connect_request = 49;
inline constexpr int on_receive = 50;
inline constexpr int on_disconnect = 52;

// The smallest result area `receive` takes, and the bound on the queue
// of a listening socket.
inline constexpr std::size_t receive_area_minimum = 512;
inline constexpr int listen_backlog = 64;

class MSocket;

struct SocketTask {
  SocketTask() = default;
  ~SocketTask();  // closes the accepted sockets that no object adopted
  SocketTask(const SocketTask&) = delete;
  SocketTask& operator=(const SocketTask&) = delete;

  std::vector<MSocket*> sockets;  // in creation order, as the event poll visits them
  std::set<int> acceptedHandles;  // handed out by accept, not yet adopted
  // True while the task's attention (interrupt) is pending.
  std::function<bool()> attentionPending = [] { return false; };
};

class MSocket {
 public:
  explicit MSocket(SocketTask& task);
  ~MSocket();
  MSocket(const MSocket&) = delete;
  MSocket& operator=(const MSocket&) = delete;

  int socketHandle = -1;
  int socketState = 0;  // 0 closed, 1 connected, 2 listening
  bool connectRequestQueued = false;
  bool receiveQueued = false;
  int family = 2;  // AF_INET
  int type = 1;    // SOCK_STREAM
  int protocol = 0;
  int port = 0;
  int lastSocketError = 0;
  int timeout = -1;  // ms; negative waits without limit

  int listen(int& result);
  int accept(int& result);
  int receive(std::size_t area, std::string& data);
  void close();
  int open(std::string_view host, int port_number, int& result);
  // Sends every byte (waiting while the socket's buffer is full); result 3
  // when the send fails, never a partial send counted as done.
  int send(std::string_view data, int& result);
  // Adopts a socket that accept gave on another object of this task.
  int set_handle(int handle);

 private:
  enum class Wait { ready, none, failed };
  Wait wait_readable();
  void drop_socket();

  SocketTask& task_;
};

// Raises the events of the task's sockets: fire(object, event) answers
// with bit 1 set when the event was queued.
void poll_sockets(SocketTask& task, const std::function<int(MSocket&, int)>& fire);

}  // namespace kovawin::internet
