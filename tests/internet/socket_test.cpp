// The socket core on 127.0.0.1: listen on port 0, open, accept, adopt,
// send and receive, the events of the poll, and the misuse answers. All
// of it runs on one thread: a loopback connect completes in the listen
// queue before anyone accepts it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frontend/internet/net_errors.h"
#include "frontend/internet/socket_core.h"

using namespace kovawin::internet;

namespace {

struct Fired {
  MSocket* socket;
  int event;
};

std::vector<Fired> poll_events(SocketTask& task) {
  std::vector<Fired> fired;
  poll_sockets(task, [&](MSocket& s, int event) {
    fired.push_back({&s, event});
    return 3;  // queued
  });
  return fired;
}

TEST(Socket, ListenOpenAcceptAdoptSendAndReceive) {
  SocketTask task;
  MSocket listener(task);
  int result = -9;
  ASSERT_EQ(listener.listen(result), 0);
  ASSERT_EQ(result, 0);
  EXPECT_GT(listener.port, 0);
  EXPECT_EQ(listener.listen(result), socket_domain_error);

  listener.timeout = 0;
  ASSERT_EQ(listener.accept(result), 0);
  EXPECT_EQ(result, 0);  // nothing offered yet

  MSocket client(task);
  ASSERT_EQ(client.open("127.0.0.1", listener.port, result), 0);
  ASSERT_EQ(result, 0);

  auto fired = poll_events(task);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].socket, &listener);
  EXPECT_EQ(fired[0].event, on_connect_request);
  EXPECT_TRUE(poll_events(task).empty());  // queued once until accept

  listener.timeout = 30000;  // a safety net: the connection is waiting
  int accepted = 0;
  ASSERT_EQ(listener.accept(accepted), 0);
  ASSERT_GT(accepted, 0);
  EXPECT_FALSE(listener.connectRequestQueued);

  MSocket server(task);
  EXPECT_EQ(server.set_handle(0), socket_domain_error);
  EXPECT_EQ(server.set_handle(STDOUT_FILENO), socket_domain_error);  // not this task's
  ASSERT_EQ(server.set_handle(accepted), 0);
  EXPECT_EQ(server.socketState, 1);
  MSocket other(task);
  EXPECT_EQ(other.set_handle(accepted), socket_domain_error);  // adopted once only

  ASSERT_EQ(client.send("hello", result), 0);
  EXPECT_EQ(result, 0);
  fired = poll_events(task);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].socket, &server);
  EXPECT_EQ(fired[0].event, on_receive);
  EXPECT_TRUE(poll_events(task).empty());

  std::string data;
  EXPECT_EQ(server.receive(511, data), socket_ws_full);
  server.timeout = 30000;
  ASSERT_EQ(server.receive(512, data), 0);
  EXPECT_EQ(data, "hello");
  EXPECT_FALSE(server.receiveQueued);

  // A receive takes no more than its area holds.
  ASSERT_EQ(client.send(std::string(1000, 'x'), result), 0);
  ASSERT_EQ(server.receive(600, data), 0);
  EXPECT_EQ(data.size(), 584u);
  ASSERT_EQ(server.receive(600, data), 0);
  EXPECT_EQ(data.size(), 416u);

  client.close();
  fired = poll_events(task);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].event, on_disconnect);
  EXPECT_EQ(server.socketHandle, -1);
  EXPECT_EQ(server.socketState, 0);
  EXPECT_TRUE(poll_events(task).empty());
  EXPECT_EQ(server.receive(512, data), socket_domain_error);
}

// A server listens on every local address: the socket is bound to the
// wildcard address, and a connection to this machine's own address on a
// network (when it has one; no other host is ever reached) is offered.
TEST(Socket, ListensOnEveryLocalAddress) {
    SocketTask task;
    MSocket listener(task);
    int result = -9;
    ASSERT_EQ(listener.listen(result), 0);
    ASSERT_EQ(result, 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(listener.socketHandle, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(bound.sin_addr.s_addr, htonl(INADDR_ANY));

    std::string own;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (ifaddrs* i = interfaces; i && own.empty(); i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) ||
                !(i->ifa_flags & IFF_UP))
                continue;
            char text[INET_ADDRSTRLEN] = {};
            auto* address = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) own = text;
        }
        ::freeifaddrs(interfaces);
    }
    if (own.empty()) GTEST_SKIP() << "no address of this machine but loopback";
    MSocket client(task);
    client.timeout = 30000;
    ASSERT_EQ(client.open(own, listener.port, result), 0);
    ASSERT_EQ(result, 0) << own;
    listener.timeout = 30000;
    int accepted = 0;
    ASSERT_EQ(listener.accept(accepted), 0);
    EXPECT_GT(accepted, 0);
}

TEST(Socket, MisuseAndFailuresAnswerAsDocumented) {
  SocketTask task;
  MSocket s(task);
  int result = 0;
  EXPECT_EQ(s.accept(result), 0);
  EXPECT_EQ(result, -1);  // not listening
  std::string data;
  EXPECT_EQ(s.receive(4096, data), socket_domain_error);

  int port;
  {
    MSocket closed(task);
    ASSERT_EQ(closed.listen(result), 0);
    port = closed.port;
  }
  ASSERT_EQ(s.open("127.0.0.1", port, result), 0);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(s.lastSocketError, socket_error_refused);
  EXPECT_EQ(s.socketHandle, -1);
  EXPECT_EQ(s.send("x", result), 0);
  EXPECT_EQ(result, 3);
}

}  // namespace
