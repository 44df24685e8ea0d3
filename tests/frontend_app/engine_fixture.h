// Real engines and kovawin processes for the start-up tests: a listener on
// a free port, the number of task processes it has, and programs run as
// children that are ended when the test is over; and a scripted engine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "protocol_client.h"

namespace kovawin_test {

using protocol::free_port;

// The listener's count of live task processes, read from its greeting
// (asking for the status only); -1 when nothing answers on the port.
inline int live_tasks(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int count = -1;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        pollfd p{s, POLLIN, 0};
        char greeting[7] = {};
        if (::poll(&p, 1, 3000) == 1 && ::recv(s, greeting, 6, MSG_WAITALL) == 6) {
            ::send(s, "ENQ", 3, MSG_NOSIGNAL);
            count = std::stoi(greeting);
        }
    }
    ::close(s);
    return count;
}

// Waits (without sleeping through the whole time) until `done` holds.
template <typename Done>
bool poll_until(Done done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A program run as a child with its output discarded; killed when the
// object goes unless it has ended.
class Child {
public:
    explicit Child(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the child has ended within the time; -1 while it
    // runs, -2 when a signal ended it.
    int wait_exit(int timeout_ms) {
        if (ended_) return status_;
        bool done = poll_until([&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            return ended_ = true;
        }, timeout_ms);
        return done ? status_ : -1;
    }
    pid_t pid() const { return pid_; }
    void stop() {
        if (ended_ || pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ended_ = true;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// An engine listening on a free port, kept until the object goes.
class Engine {
public:
    Engine() : port_(free_port()), child_({KOVA_SERVER_PROGRAM, "-port", std::to_string(port_), "-stay_alive",
                                          "-preferences", "/dev/null"}) {
        if (!poll_until([&] { return live_tasks(port_) >= 0; }, 5000)) throw std::runtime_error("engine did not start");
    }
    int port() const { return port_; }

private:
    int port_;
    Child child_;
};

// An engine's listener of one connection: greets, takes "LOG", and hands
// the connection to the test, which plays the engine's part.
class ScriptedEngine {
public:
    ScriptedEngine() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~ScriptedEngine() { ::close(listener_); }
    int port() const { return port_; }
    protocol::ProtocolClient accept_front_end() { return greet(accept_silently()); }
    // Takes the front end's connection without a word, so that the front
    // end waits for the greeting until `greet`.
    int accept_silently() { return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }
    // The same within the time; -1 when no connection came.
    int accept_within(int timeout_ms) {
        pollfd p{listener_, POLLIN, 0};
        return ::poll(&p, 1, timeout_ms) == 1 ? accept_silently() : -1;
    }
    protocol::ProtocolClient greet(int s) {
        ::send(s, "     0", 6, MSG_NOSIGNAL);
        char log[3];
        ::recv(s, log, 3, MSG_WAITALL);
        return protocol::ProtocolClient(s);
    }

private:
    int listener_ = -1;
    int port_ = 0;
};

}  // namespace kovawin_test
