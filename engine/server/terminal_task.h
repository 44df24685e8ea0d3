// The terminal session: one task whose session is the process's standard
// input and output.
//
// Session output (APL characters) leaves as UTF-8 on standard output, a
// carriage return (or a line feed not after one) as a newline.  Each input
// line is read as UTF-8 and given to the interpreter in APL characters; when
// standard input is not a terminal the line is echoed after the prompt, so
// that a piped session reads like a typed one.  SIGINT is the user's
// attention: it interrupts a running line and does nothing at the prompt.
// The end of input ends the session as OFF does.
//
// Character input reads a line after the text already on the output line
// (a prompt): the text asked for by read_text, followed by what is typed,
// is the line read, as a session window's line holds both.
//
// Threads: the interpreter runs on the main thread; a timer thread sets the
// tick flag every 200 ms, and the SIGINT handler sets the attention byte;
// neither touches anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/server/task.h"
#include "engine/workspace/command_line.h"

class TerminalTask final : public EngineTask {
public:
    explicit TerminalTask(bool echo_input);

    int send_output(const uint8_t* text, size_t length, int flag) override;
    bool read_line(std::vector<uint8_t>& line, uint32_t& flags) override;
    bool check_attention() override;
    [[noreturn]] void end_session(int code) override;
    std::string read_text() override;

private:
    // The next line of standard input without its line end; false at the
    // end of input.
    bool next_input_line(std::string& line);

    bool echo_input_;
    bool session_ended_ = false;
    bool after_carriage_return_ = false;
    std::string pending_input_;
    bool input_ended_ = false;
    std::vector<uint8_t> open_line_;   // output since the last line end (APL characters)
    std::string prompt_text_;          // the open line as read_text gave it (APL characters)
    bool prompt_taken_ = false;        // the next line read begins with prompt_text_
};

// Runs the terminal session with the workspace size and session width of
// `prefs`; never returns.  Exits with status 1 when no workspace memory can
// be had.
[[noreturn]] void run_terminal_session(const Preferences& prefs);
