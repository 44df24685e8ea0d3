// A terminal session of a real engine on pipes, for tests that need what
// only a live process shows: signals, crashes, several processes at once.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "protocol_client.h"

namespace terminal {

inline constexpr int OUTPUT_WAIT_MS = 10000;
inline constexpr int EXIT_WAIT_MS = 10000;

// `kova64_server -stdin -stdout` with its standard input and output on
// pipes held by the test; its standard error stays the test's.  It runs in
// `folder` when one is given, with `options` before the session's own.
class TerminalSession {
public:
    explicit TerminalSession(const std::string& folder = "", const std::vector<std::string>& options = {}) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw protocol::ProtocolError("no pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<const char*> argv{"kova64_server", "-preferences", "/dev/null"};
            for (const std::string& o : options) argv.push_back(o.c_str());
            for (const char* o : {"-stdin", "-stdout"}) argv.push_back(o);
            argv.push_back(nullptr);
            ::execv(KOVA_SERVER_PROGRAM, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~TerminalSession() {
        if (input_ >= 0) ::close(input_);
        ::close(output_);
        if (pid_ > 0) protocol::wait_or_kill(pid_, EXIT_WAIT_MS);
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    void type(const std::string& line) {
        std::string text = line + "\n";
        if (::write(input_, text.data(), text.size()) != ssize_t(text.size())) throw protocol::ProtocolError("no input");
    }

    // Reads output until `text` has appeared beyond what earlier waits
    // took; the output read, or what came before the time ran out.
    std::string wait_for(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OUTPUT_WAIT_MS);
        for (;;) {
            size_t found = shown_.find(text, taken_);
            if (found != std::string::npos) {
                std::string part = shown_.substr(taken_, found + text.size() - taken_);
                taken_ = found + text.size();
                return part;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{output_, POLLIN, 0};
            char buffer[4096];
            ssize_t n = 0;
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0 ||
                (n = ::read(output_, buffer, sizeof buffer)) <= 0)
                return shown_.substr(taken_);
            shown_.append(buffer, size_t(n));
        }
    }

    void interrupt() { ::kill(pid_, SIGINT); }

    // Stops the engine where it stands, as a crash or a power cut would.
    void kill() {
        ::kill(pid_, SIGKILL);
        protocol::wait_or_kill(pid_, EXIT_WAIT_MS);
        pid_ = -1;
    }

    // Ends the input and waits for the engine's exit status.
    int end() {
        ::close(input_);
        input_ = -1;
        int status = protocol::wait_or_kill(pid_, EXIT_WAIT_MS);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string shown_;
    size_t taken_ = 0;
};

}  // namespace terminal
