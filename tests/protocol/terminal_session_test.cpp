// The terminal session of a real engine on pipes: what only a live process
// shows, such as SIGINT stopping a line that never ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "protocol_client.h"

namespace {

constexpr int OUTPUT_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;

// `kova64_server -stdin -stdout` with its standard input and output on
// pipes held by the test; its standard error stays the test's.
class TerminalSession {
public:
    TerminalSession() {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw protocol::ProtocolError("no pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl(KOVA_SERVER_PROGRAM, "kova64_server", "-preferences", "/dev/null", "-stdin", "-stdout", nullptr);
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

struct EndlessLine {
    const char* name;
    std::vector<const char*> definition;  // lines typed first
    const char* line;                     // the line that runs until interrupted
};

void PrintTo(const EndlessLine& c, std::ostream* os) { *os << c.name; }

class InterruptTest : public ::testing::TestWithParam<EndlessLine> {};

// The line starts (its echo is seen), SIGINT arrives, INTERRUPT is reported
// and the session goes on with the workspace.
TEST_P(InterruptTest, SigintStopsTheLine) {
    const EndlessLine& c = GetParam();
    TerminalSession s;
    s.wait_for("CLEAR WS\n");
    s.type("KEPT←42");
    for (const char* line : c.definition) s.type(line);
    s.type(c.line);
    s.wait_for("      " + std::string(c.line) + "\n");
    s.interrupt();
    EXPECT_NE(s.wait_for("INTERRUPT").find("INTERRUPT"), std::string::npos);
    s.type("KEPT");
    std::string after = s.wait_for("      KEPT\n42\n");
    EXPECT_TRUE(after.ends_with("      KEPT\n42\n")) << "the session goes on with its workspace: " << after;
    EXPECT_EQ(after.find("ERROR"), std::string::npos) << after;
    EXPECT_EQ(s.end(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, InterruptTest,
    ::testing::Values(EndlessLine{"immediate_while", {}, ":While 1 ⋄ :EndWhile"},
                      EndlessLine{"immediate_repeat", {}, ":Repeat ⋄ :EndRepeat"},
                      EndlessLine{"immediate_for", {}, ":For I :In ⍳2000000000 ⋄ :EndFor"},
                      EndlessLine{"immediate_continue", {}, ":While 1 ⋄ :Continue ⋄ :EndWhile"},
                      EndlessLine{"defined_single_line_while", {"∇F", ":While 1 ⋄ :EndWhile", "∇"}, "F"},
                      EndlessLine{"defined_while", {"∇G", ":While 1", ":EndWhile", "∇"}, "G"},
                      EndlessLine{"branch_to_own_line", {"∇H", "→1", "∇"}, "H"},
                      EndlessLine{"branch_to_earlier_line", {"∇K", "0", "→1", "∇"}, "K"}),
    [](const auto& info) { return std::string(info.param.name); });

// Character input reads the line after the prompt already shown: the line
// holds the prompt (its characters made blanks by ⎕PR) and what is typed.
TEST(TerminalCharacterInput, ALineIsReadAfterThePromptShown) {
    TerminalSession s;
    s.wait_for("CLEAR WS\n");
    s.type("⍞←'Name: ' ⋄ X←⍞");
    s.type("Bob");
    s.type("X ⋄ ⍴X");
    EXPECT_EQ(s.wait_for("9\n"), "      ⍞←'Name: ' ⋄ X←⍞\nName: Bob\n      X ⋄ ⍴X\n      Bob\n9\n");
    s.type("⍴⍞");
    s.type("q");
    EXPECT_EQ(s.wait_for("      ⍴⍞\nq\n\n"), "      ⍴⍞\nq\n\n") << "one character is a scalar";
    EXPECT_EQ(s.end(), 0);
}

}  // namespace
