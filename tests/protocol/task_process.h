// A task process of the real engine on one end of a loopback TCP
// connection, started as a listener starts one; the test client on the
// other end plays its front end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "protocol_client.h"

namespace protocol {

inline constexpr int EXIT_WAIT_MS = 10000;

// The constructor makes both ends of the connection itself and forks last; the child keeps the
// accepted end through exec and learns its descriptor number from the -socket argument.
class TaskProcess {
public:
    TaskProcess() {
        int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // The port stays zero from the initializer, so bind picks a free one and getsockname
        // writes it back into a for connect.
        if (::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listening, 1) != 0 ||
            ::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw ProtocolError("cannot listen");
        int near = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(near, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw ProtocolError("cannot connect");
        // Accepted without close-on-exec, so far survives exec; near has the flag, because a copy
        // of it in the child would keep the link open after the client closed.
        int far = ::accept4(listening, nullptr, nullptr, 0);
        ::close(listening);
        int on = 1;
        ::setsockopt(near, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string number = std::to_string(far);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(KOVA_SERVER_PROGRAM, "kova", "-preferences", "/dev/null", "-socket", number.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(far);
        client = std::make_unique<ProtocolClient>(near);
    }
    ~TaskProcess() {
        client.reset();
        // Once exit_status has collected the child, its number may belong to another process, so
        // only an unrecorded end is killed and waited for.
        if (status_ == NOT_ENDED) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    int exit_status() {
        return status_ = wait_or_kill(pid_, EXIT_WAIT_MS);
    }

    std::unique_ptr<ProtocolClient> client;

private:
    static constexpr int NOT_ENDED = -2;
    pid_t pid_ = -1;
    int status_ = NOT_ENDED;
};

}  // namespace protocol
