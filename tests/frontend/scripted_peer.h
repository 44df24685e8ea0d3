// A peer for the front end's link in tests: it listens on an ephemeral
// loopback port, greets a connecting link and takes its answer, and then
// speaks through the protocol test client.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>

#include "protocol_client.h"

namespace testing_peer {

// A peer listening on an ephemeral loopback port.
class ScriptedPeer {
public:
    ScriptedPeer() {
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listening_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listening_, 4) != 0 ||
            ::getsockname(listening_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw protocol::ProtocolError("cannot listen");
        port = ntohs(a.sin_port);
    }
    ~ScriptedPeer() { ::close(listening_); }

    // Runs `connect` (which connects to this peer's port) while the peer
    // greets the connection and takes its answer, "LOG" unless another is
    // expected.
    template <typename Connect>
    std::unique_ptr<protocol::ProtocolClient> accept_with(Connect connect, const std::string& answer = "LOG") {
        auto connecting = std::async(std::launch::async, connect);
        int s = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        auto client = std::make_unique<protocol::ProtocolClient>(s);
        client->send_bytes(protocol::Bytes{' ', ' ', ' ', ' ', ' ', '1'});
        std::string log_on(answer.size(), 0);
        EXPECT_EQ(::recv(s, log_on.data(), log_on.size(), MSG_WAITALL), ssize_t(log_on.size()));
        EXPECT_EQ(log_on, answer);
        connecting.get();
        return client;
    }

    // The next connection, not greeted.
    int accept_raw() { return ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC); }

    // Connects a link.
    template <typename Link>
    std::unique_ptr<protocol::ProtocolClient> accept(Link& link) {
        return accept_with([&] { link.ConnectEngine("127.0.0.1", port); });
    }

    uint16_t port = 0;

private:
    int listening_ = -1;
};

}  // namespace testing_peer
