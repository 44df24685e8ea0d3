// Session output (2005), session actions of output characters (2006), the
// task flag (2013), input lines (2004 and 1004), the interpreter's line
// reads, and the requests that start and end the session.
#include "engine/server/session_io.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "common/char_tables.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/task_area.h"
#include "engine/server/engine_requests.h"
#include "engine/server/host_services.h"
#include "engine/server/logical_units.h"
#include "engine/server/remote_files.h"
#include "engine/server/request_dispatch.h"
#include "engine/server/server_system_functions.h"

namespace {

constexpr uint8_t LF = 10;
constexpr uint16_t HOST_BACKSPACE = 8;
constexpr uint8_t SEVEN_BITS = 0x7F;
constexpr int MAX_MESSAGE_WAIT_MS = 100;
// The session output a batch of lines gathers, all lines together; what
// comes beyond it is dropped.
constexpr size_t BATCH_OUTPUT_LIMIT = size_t(64) << 20;
// Room for a message's header and an item's header and padding.
constexpr uint64_t BATCH_ITEM_ROOM = ITEM_HEADER_BYTES + 8;

uint8_t to_flag(bool on) { return on ? 1 : 0; }

// The session's own errors are the interpreter's to handle while the
// request that starts or ends it runs the session.
struct SessionOutsideRequests {
    int held = task_state().requests_in_service;
    SessionOutsideRequests() { task_state().requests_in_service = 0; }
    ~SessionOutsideRequests() { task_state().requests_in_service = held; }
    SessionOutsideRequests(const SessionOutsideRequests&) = delete;
    SessionOutsideRequests& operator=(const SessionOutsideRequests&) = delete;
};

// 1002: the reply goes first; from the start of the session on, the
// engine's own requests follow it.  A session runs once; a second start is
// refused.
void serve_start_session(APLTaskServer& task) {
    if (task.ws) {
        reply_not_served(task);
        return;
    }
    const char* name = task.link.get_string_item(0);
    std::string workspace = name ? name : "";
    bool local = task.link.get_int_item(1) != 0;
    reply_done(task);
    if (local) task.is_local = 1;
    SessionOutsideRequests session;
    task.start_session(workspace.c_str());
}

// 1003: the reply goes before the session's end, which is the
// interpreter's own (its reply is gone, so nothing may answer it again).
void serve_end_session(APLTaskServer& task) {
    reply_done(task);
    SessionOutsideRequests session;
    task.end_session(0);
}

// 1004 outside an input wait is only acknowledged; inside one the wait has
// taken the line before it is answered here.
void serve_input_line(APLTaskServer& task) { reply_done(task); }

constexpr RequestRow SESSION_ROWS[] = {
    {REQ_START_SESSION, serve_start_session},
    {REQ_END_SESSION, serve_end_session},
    {REQ_INPUT_LINE, serve_input_line},
};

// The local clock as a function's fix time keeps it.
void read_clock(uint32_t& day_milliseconds, uint32_t& date) {
    const LocalTimeStamp* now = read_local_time();
    day_milliseconds = now->time_of_day;
    date = now->date;
}

[[maybe_unused]] const bool host_routines_installed = (install_host_routines(HostRoutines{
    read_input_with_keying_time,
    read_input_for_prompt,
    read_clock,
    task_open_editor,
    task_report_stop,
    [] { return current_task_data().account_number; },
    []() -> FrontEndTools* { return server_task(); },
    [] {
        if (APLTaskServer* server = server_task()) server->tell_workspace_name_if_changed();
    },
    wait_delay_interruptible,
    make_account_info_vector,
    task_show_chart,
    task_print_request,
    request_set_function_key,
    request_get_function_key,
    host_command_output,
    quad_host_result_text,
    library_folder,
    list_library,
    request_call_library,
}), install_server_system_functions(), install_logical_unit_transfer(transfer_logical_unit), true);

}  // namespace

RequestFamily session_request_rows() { return SESSION_ROWS; }

int APLTaskServer::send_output(const uint8_t* text, size_t length, int flag) {
    std::string host = apl_to_host(text, length);
    if (batch_running) {
        size_t room = BATCH_OUTPUT_LIMIT - std::min(batch_output_bytes, BATCH_OUTPUT_LIMIT);
        size_t taken = std::min(room, host.size());
        batch_output.back().append(host, 0, taken);
        batch_output_bytes += taken;
        return WIDTH_UNCHANGED;
    }
    int32_t overtype_item = to_flag(flag != 0);
    begin_engine_request(*this, ENG_SESSION_OUTPUT, false);
    link.put_item(ITEM_STRING, host.c_str());
    link.put_item(ITEM_INT32, &overtype_item);
    exchange_engine_request(*this);
    int width = link.get_int_item(0);
    if (width != WIDTH_UNCHANGED) {
        if (line_width != 0) session_width = width;
        else set_print_width(width);
    }
    return width;
}

void APLTaskServer::use_line_width(int width) {
    if (width < MIN_PRINT_WIDTH || width > MAX_PRINT_WIDTH) return;
    session_width = get_print_width();
    line_width = width;
    set_print_width(width);
}

// A line that set the print width itself keeps it.
void APLTaskServer::restore_session_width() {
    if (line_width == 0) return;
    if (get_print_width() == line_width) set_print_width(session_width);
    line_width = 0;
}

// The next line of a running batch, when there is one and the interpreter
// reads for immediate execution; otherwise the batch ends.
bool APLTaskServer::next_batch_line(std::vector<uint8_t>& line, int& width) {
    if (!batch_running) return false;
    if (batch_next < batch_lines.size() && !(get_state() & STATE_BUSY_BITS)) {
        width = batch_widths[batch_next];
        line = std::move(batch_lines[batch_next++]);
        batch_output.emplace_back();
        return true;
    }
    batch_running = false;
    batch_lines.clear();
    batch_widths.clear();
    return false;
}

bool APLTaskServer::read_line(std::vector<uint8_t>& line, uint32_t& flags) {
    restore_session_width();
    int width = 0;
    if (next_batch_line(line, width)) {
        flags = 0;
        use_line_width(width);
        return true;
    }
    // The output of a batch that has ended goes back with the prompt.
    uint64_t size = MESSAGE_HEADER_BYTES;
    for (const std::string& text : batch_output) size += text.size() + BATCH_ITEM_ROOM;
    begin_engine_request(*this, ENG_READY_FOR_INPUT, false,
                         uint32_t(std::clamp<uint64_t>(size, MESSAGE_BUFFER_BYTES, MESSAGE_SIZE_LIMIT)));
    for (const std::string& text : batch_output) link.put_item(ITEM_STRING, text.c_str());
    batch_output.clear();
    batch_output_bytes = 0;
    exchange_engine_request(*this);
    uint8_t* message;
    auto take_items = [&] {
        flags = uint32_t(link.get_int_item(0));
        auto take = [this](unsigned item) {
            const char* text = link.get_string_item(item);
            std::string_view typed = text ? text : "";
            return std::vector<uint8_t>(typed.begin(), typed.begin() + std::min(typed.size(), INPUT_LINE_READ_LIMIT));
        };
        // Each line is one string item, followed by its width when the lines
        // come with widths.
        unsigned step = (flags & uint32_t(INPUT_LINE_WIDTHS)) ? 2 : 1;
        auto width_of = [this, step](unsigned item) { return step == 2 ? link.get_int_item(item + 1) : 0; };
        line = take(1);
        width = width_of(1);
        if (flags & uint32_t(INPUT_LINE_BATCH)) {
            flags = 0;
            batch_lines.clear();
            batch_widths.clear();
            for (unsigned item = 1 + step; item + step <= link.item_count(); item += step) {
                batch_lines.push_back(take(item));
                batch_widths.push_back(width_of(item));
            }
            batch_next = 0;
            batch_running = true;
            batch_output.assign(1, {});
        }
    };
    for (;;) {
        message = link.next_message();
        if (read_message_header(message).code != REQ_INPUT_LINE)
            dispatch_request(*this, message);
        else if (read_awaited_request(*this, take_items))
            break;
    }
    flags &= ~uint32_t(INPUT_LINE_WIDTHS);
    use_line_width(width);
    if (link.reply_attention_set()) attention_pending = 1;
    dispatch_request(*this, message);
    return true;
}

std::optional<std::vector<uint8_t>> APLTaskServer::read_input_line() {
    set_attention(0);
    std::optional<std::vector<uint8_t>> line = APLTaskLocal::read_input_line();
    if (attention_enabled && attention_pending) return std::nullopt;
    return line;
}

// The session's character set repeats its control characters above 128, so
// the line-feed test looks at the low seven bits.  The characters of an
// error report (the workspace's reporting bit) and of a report that bypasses
// the output capture are error output: the front end hears of each change
// of that before the characters.
int APLTaskServer::put_session_char(int code) {
    set_task_flag((get_state() & SF_REPORTING) || (state_flags & TASK_STATE_BYPASS_CAPTURE));
    uint8_t c = uint8_t(code);
    int action = 0;
    if ((c & SEVEN_BITS) == LF) action = SESSION_ACTION_NEW_LINE;
    else if (apl_to_unicode(c) == HOST_BACKSPACE) action = SESSION_ACTION_BACKSPACE;
    else if (c == APL_CHARACTER_135) action = SESSION_ACTION_35;
    if (action == 0) return APLTaskLocal::put_session_char(code);
    flush_output();
    if (!batch_running && (action == SESSION_ACTION_35 || !suppress_session_actions)) {
        session_edit_line(action);
    }
    return code;
}

void APLTaskServer::set_task_flag(int flag) {
    uint8_t on = to_flag(flag != 0);
    if (on == last_task_flag || batch_running) return;
    flush_output();
    last_task_flag = on;
    int32_t item = on;
    begin_engine_request(*this, ENG_SET_TASK_FLAG, false);
    link.put_item(ITEM_INT32, &item);
    exchange_engine_request(*this);
}

int read_input_with_keying_time(std::vector<uint8_t>& line, Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_INTERRUPTED);
    auto start = std::chrono::steady_clock::now();
    flush_output();
    line.clear();
    std::optional<std::vector<uint8_t>> read;
    if (current_task()) {
        read = current_task()->read_input_line();
        auto waited = std::chrono::steady_clock::now() - start;
        current_task()->keying_time_ms += uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
    }
    TaskArea& area = task_area(ws);
    area.interpreter_state_word = 0;
    area.prompt_word = 0;
    area.newline_suppression = 0;
    if (!read) return LINE_NOT_READ;
    line = std::move(*read);
    return LINE_READ;
}

int read_input_for_prompt(uint8_t* buffer, size_t limit, int& length, Workspace* ws) {
    length = 0;
    if (!current_task()) return LINE_NOT_READ;
    std::string shown = current_task()->read_text();
    std::vector<uint8_t> prompt(shown.begin(), shown.end());
    if (prompt.size() > limit) prompt.resize(limit);
    std::copy(prompt.begin(), prompt.end(), buffer);

    std::vector<uint8_t> line;
    if (read_input_with_keying_time(line, ws) != LINE_READ) return LINE_NOT_READ;
    size_t n = std::min(line.size(), limit);
    std::copy(line.begin(), line.begin() + n, buffer);
    uint16_t replacement = prompt_replacement();
    if (replacement != NO_PROMPT_REPLACEMENT) {
        for (size_t i = 0; i < n && i < prompt.size() && buffer[i] == prompt[i]; ++i) buffer[i] = uint8_t(replacement);
    }
    length = int(n);
    return LINE_READ;
}

int array_to_text(Workspace* ws, uint64_t array, std::string& text, size_t maximum) {
    uint8_t type = array_type(ws, array);
    unsigned rank = array_rank(ws, array);
    uint64_t n = array_element_count(ws, array);
    if (type != TYPE_CHAR) {
        if (rank == 1 && n == 0) {
            text.clear();
            return 0;
        }
        return ERR_DOMAIN;
    }
    if (rank > 2 || (rank == 2 && array_shape(ws, array)[0] != 1)) return ERR_RANK;
    if (n > maximum) return ERR_LENGTH;
    text = apl_to_host(array_data(ws, array), n);
    return 0;
}

std::string first_characters(const char* text, size_t limit) {
    std::string_view s(text ? text : "");
    return std::string(s.substr(0, limit));
}

void wait_with_messages(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(ms, 0, MAX_MESSAGE_WAIT_MS)));
}
