// The terminal session's task: session output as UTF-8 lines, input lines
// with their echo.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/server/terminal_task.h"

namespace {

// Puts a pipe in place of standard input or output until the input is fed
// or the output drained.
class RedirectedFd {
public:
    explicit RedirectedFd(int fd) : fd_(fd) {
        EXPECT_EQ(pipe(pipe_), 0);
        saved_ = dup(fd_);
        dup2(fd_ == 0 ? pipe_[0] : pipe_[1], fd_);
    }
    ~RedirectedFd() {
        restore();
        close(saved_);
        close(pipe_[0]);
    }
    // Output side: everything written so far.
    std::string drain() {
        restore();
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(pipe_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        return text;
    }
    // Input side: the whole input, then its end.
    void feed(const std::string& text) {
        EXPECT_EQ(write(pipe_[1], text.data(), text.size()), ssize_t(text.size()));
        close(pipe_[1]);
        pipe_[1] = -1;
    }

private:
    void restore() {
        dup2(saved_, fd_);
        if (pipe_[1] >= 0) close(pipe_[1]);
        pipe_[1] = -1;
    }

    int fd_;
    int saved_;
    int pipe_[2];
};

std::vector<uint8_t> apl(const std::string& utf8) { return utf8_to_apl(utf8); }

TEST(TerminalTask, OutputLinesEndAtCarriageReturnsAndLoneLineFeeds) {
    TerminalTask task(false);
    RedirectedFd out(1);
    std::vector<uint8_t> text = apl("A⍴B\rC\r\nD\nE\r");
    task.send_output(text.data(), text.size(), 0);
    std::vector<uint8_t> rest = apl("\nF");  // the line feed of a pair split between two sends
    task.send_output(rest.data(), rest.size(), 0);
    EXPECT_EQ(out.drain(), "A⍴B\nC\nD\nE\nF");
}

TEST(TerminalTask, InputLinesAreReadAsAplCharactersAndEchoed) {
    TerminalTask task(true);
    RedirectedFd in(0);
    RedirectedFd out(1);
    in.feed("⍳3\r\n)CLEAR\nno line end");
    std::vector<uint8_t> line;
    uint32_t flags = 1;
    for (const char* expected : {"⍳3", ")CLEAR", "no line end"}) {
        ASSERT_TRUE(task.read_line(line, flags));
        EXPECT_EQ(line, apl(expected));
        EXPECT_EQ(flags, 0u);
    }
    EXPECT_EQ(out.drain(), "⍳3\n)CLEAR\nno line end\n");
}

// A longer line keeps one character past the limit, so that it is seen to
// be too long.
TEST(TerminalTask, LongInputLinesAreCutPastTheLimit) {
    TerminalTask task(false);
    RedirectedFd in(0);
    RedirectedFd out(1);
    in.feed(std::string(3000, 'x') + "\n");
    std::vector<uint8_t> line;
    uint32_t flags = 0;
    ASSERT_TRUE(task.read_line(line, flags));
    EXPECT_EQ(line.size(), INPUT_LINE_LIMIT + 1);
    EXPECT_EQ(out.drain(), "") << "no echo";
}

}  // namespace
