// The terminal session's task and its attention signal.
#include "engine/server/terminal_task.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/start_workspace.h"
#include "engine/core/session_output.h"
#include "engine/runtime/task_area.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/commands.h"
#include "engine/workspace/packaging.h"
#include "platform/host_system.h"

namespace {

constexpr size_t READ_CHUNK = 4096;
constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;

constexpr uint64_t KILOBYTE = 1024;
// The workspace size is tried again at three quarters, in whole kilobytes,
// while it stays above this.
constexpr uint64_t SMALLEST_WORKSPACE = 51200;

// Where SIGINT records an attention: the task's attention-pending byte.
PollFlag* attention_target = nullptr;

void on_interrupt_signal(int) {
    if (attention_target) attention_target->store(1);
}

void write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= size_t(n);
    }
}

// SIGINT without restarting reads, so that a read at the prompt sees it.
void catch_interrupt_signal(PollFlag& attention) {
    attention_target = &attention;
    struct sigaction action {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

// The workspace memory: `kilobytes`, or the largest of the smaller tries.
Workspace* allocate_session_workspace(uint64_t kilobytes) {
    uint64_t size = kilobytes * KILOBYTE;
    while (size > SMALLEST_WORKSPACE) {
        if (Workspace* ws = allocate_workspace_image(size)) return ws;
        size = size / 4 * 3 / KILOBYTE * KILOBYTE;
    }
    return nullptr;
}

}  // namespace

TerminalTask::TerminalTask(bool echo_input) : echo_input_(echo_input) { start_poll_timer(); }

int TerminalTask::send_output(const uint8_t* text, size_t length, int) {
    std::string out;
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (c != APL_CARRIAGE_RETURN && c != APL_LINE_FEED) {
            after_carriage_return_ = false;
            if (open_line_.size() < INPUT_LINE_LIMIT) open_line_.push_back(c);
            continue;
        }
        open_line_.clear();
        out += apl_to_utf8(text + run, i - run);
        run = i + 1;
        if (c == APL_CARRIAGE_RETURN || !after_carriage_return_) out += '\n';
        after_carriage_return_ = c == APL_CARRIAGE_RETURN;
    }
    out += apl_to_utf8(text + run, length - run);
    write_all(STDOUT_FD, out.data(), out.size());
    return 0;
}

bool TerminalTask::next_input_line(std::string& line) {
    for (;;) {
        size_t end = pending_input_.find('\n');
        if (end != std::string::npos) {
            line.assign(pending_input_, 0, end);
            pending_input_.erase(0, end + 1);
            break;
        }
        if (input_ended_) {
            if (pending_input_.empty()) return false;
            line.swap(pending_input_);
            pending_input_.clear();
            break;
        }
        char chunk[READ_CHUNK];
        ssize_t n = ::read(STDIN_FD, chunk, sizeof chunk);
        if (n > 0) pending_input_.append(chunk, size_t(n));
        else if (n == 0 || errno != EINTR) input_ended_ = true;
        // An attention while the prompt waits does nothing.
        else attention_pending = 0;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool TerminalTask::read_line(std::vector<uint8_t>& line, uint32_t& flags) {
    flush_output();
    flags = 0;
    std::string text;
    // A line holding a character without an APL one is refused with a
    // message naming it, and the prompt is shown again.
    std::string prompt = apl_to_utf8(open_line_.data(), open_line_.size());
    for (;;) {
        if (!next_input_line(text)) {
            write_all(STDOUT_FD, "\n", 1);
            end_task_and_shut_down(CommandCall{}, ws);
        }
        attention_pending = 0;
        if (echo_input_) {
            text += '\n';
            write_all(STDOUT_FD, text.data(), text.size());
            text.pop_back();
        }
        uint32_t refused = 0;
        if (!first_character_without_apl(text, refused)) break;
        std::string message = unrepresentable_line_message(refused) + "\n" + prompt;
        write_all(STDOUT_FD, message.data(), message.size());
    }
    open_line_.clear();
    line = utf8_to_apl(text);
    if (prompt_taken_) line.insert(line.begin(), prompt_text_.begin(), prompt_text_.end());
    prompt_taken_ = false;
    if (line.size() > INPUT_LINE_READ_LIMIT) line.resize(INPUT_LINE_READ_LIMIT);
    return true;
}

std::string TerminalTask::read_text() {
    flush_output();
    prompt_text_.assign(open_line_.begin(), open_line_.end());
    prompt_taken_ = true;
    return prompt_text_;
}

// Attentions arrive by signal and are already recorded.
bool TerminalTask::check_attention() { return false; }

void TerminalTask::end_session(int code) {
    if (!session_ended_) {
        session_ended_ = true;
        flush_output();
    }
    std::exit(code);
}

namespace {

// The silent load that starts a session named with a workspace.
constexpr std::string_view START_LOAD_COMMAND = ")SLOAD ";

// The load line of a start workspace, the file name quoted.
StartWorkspace start_load(const std::string& file) {
    std::string line(START_LOAD_COMMAND);
    line += '\'';
    for (char c : file) line.append(c == '\'' ? 2 : 1, c);
    line += '\'';
    return StartWorkspace{true, utf8_to_apl(line)};
}

// The session's start workspace: in packaged mode the packaged image, named
// after the program; else none, or the load of its file; ends the process
// with status 1 when the file cannot be read.
StartWorkspace start_workspace(const Preferences& prefs) {
    if (packaged_mode()) return start_load(std::filesystem::path(own_program_path()).filename().string());
    if (!names_start_workspace(prefs.loadws)) return {};
    std::string file = readable_start_workspace(prefs.loadws);
    if (file.empty()) {
        std::string message(prefs.loadws.size() + std::strlen(START_WORKSPACE_NOT_VALID), '\0');
        message.resize(size_t(std::snprintf(message.data(), message.size(), START_WORKSPACE_NOT_VALID,
                                            prefs.loadws.c_str())));
        message += '\n';
        write_all(STDOUT_FD, message.data(), message.size());
        std::exit(1);
    }
    return start_load(file);
}

}  // namespace

void run_terminal_session(const Preferences& prefs) {
    static TerminalTask task(!prefs.noecho && !::isatty(STDIN_FD));
    task.print_width = prefs.quad_pw;
    set_current_task(&task);
    catch_interrupt_signal(task.attention_pending);
    // A packaged application brings the workspace size it was packaged with.
    PackagedWorkspaceTrailer packaged;
    bool sized = packaged_mode(&packaged) && packaged.workspace_kb > 0;
    task.ws = allocate_session_workspace(sized ? packaged.workspace_kb : uint64_t(std::max(prefs.wssize, 0)));
    if (!task.ws) {
        report_out_of_memory(WORKSPACE_MEMORY);
        std::exit(1);
    }
    run_session(start_workspace(prefs));
}
