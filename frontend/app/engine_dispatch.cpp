// The table of engine-request handlers, indexed by code - 2000.
#include "frontend/app/engine_dispatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/message_format.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/file_services.h"
#include "frontend/app/function_keys.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/host_services.h"
#include "frontend/app/library_calls.h"
#include "frontend/app/native_files.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/result_codes.h"
#include "frontend/core/task_remote.h"
#include "platform/user_files.h"

namespace kovawin {

namespace {

constexpr int32_t STATUS_OK = 0;
constexpr int32_t STATUS_NO_FILE = 1;
constexpr int32_t STATUS_FAILED = 3;
constexpr int32_t STATUS_END_OF_FILE = 5;
constexpr int32_t NOT_POSSIBLE_HERE = 24;
constexpr int32_t WINDOW_FAILURE = 68;
constexpr int32_t NO_SESSION_KEY = 3;
constexpr int32_t PRINT_WIDTH_UNCHANGED = -1;
constexpr int32_t SIZE_UNKNOWN = -1;
constexpr const char* SEPARATOR_TEXT = "/";
// The front end's platform, which the engine compares with the name of the
// platform whose APL fonts need their symbols moved.
constexpr const char* PLATFORM_NAME = "LINUX";
constexpr const char* READ_BINARY = "rb";
constexpr const char* WRITE_BINARY = "wb";
constexpr char TEMPORARY_SUFFIX = '~';
constexpr int32_t FILE_FAILURE = 68;
constexpr int RESIZE_ERROR_NUMBER = 14;
// A request refused to an engine that is not the front end's own: the
// error the engine is told of when it asks for the file error's text.
constexpr int REFUSED_ERROR_NUMBER = EACCES;
constexpr int32_t HOST_COMMAND_FAILED = -68;
constexpr int32_t NATIVE_FAILED = -1;
constexpr size_t FILE_NAMES_AREA = 516;
constexpr uint32_t FILE_NAMES_SENT = 20;
// A GUI get too large for its reply is asked again with this much room
// beside what it needs.
constexpr uint64_t GUI_RETRY_MARGIN = 4096;

using Handler = void (*)(APLTaskRemote& task, EngineLink& link, const MessageHeader& header);

// What the engines opened here (workspace-family streams, native files),
// by the handles given to them (from 1), each kept with the task whose
// engine opened it: an engine reaches only its own, and what it left open
// is closed when its session ends, whether the engine ended it or died.
template <typename Resource>
class EngineHandles {
public:
    using Release = int (*)(Resource);
    // `none` is what a handle that is not the asking engine's gives.
    EngineHandles(Resource none, Release release) : none_(none), release_(release) {}

    int32_t add(const APLTask& owner, Resource resource) {
        std::lock_guard guard(lock_);
        auto free_slot = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.owner; });
        if (free_slot != entries_.end()) {
            *free_slot = {resource, &owner};
            return int32_t(free_slot - entries_.begin()) + 1;
        }
        entries_.push_back({resource, &owner});
        return int32_t(entries_.size());
    }
    Resource find(const APLTask& owner, int32_t handle) {
        std::lock_guard guard(lock_);
        Entry* e = entry(owner, handle);
        return e ? e->resource : none_;
    }
    // The resource, no longer the engine's to use.
    Resource take(const APLTask& owner, int32_t handle) {
        std::lock_guard guard(lock_);
        Entry* e = entry(owner, handle);
        return e ? std::exchange(*e, Entry{none_, nullptr}).resource : none_;
    }
    void release_all(const APLTask& owner) {
        std::lock_guard guard(lock_);
        for (Entry& e : entries_)
            if (e.owner == &owner) release_(std::exchange(e, Entry{none_, nullptr}).resource);
    }

private:
    struct Entry {
        Resource resource;
        const APLTask* owner;  // none: a free slot
    };
    Entry* entry(const APLTask& owner, int32_t handle) {
        if (handle < 1 || size_t(handle) > entries_.size()) return nullptr;
        Entry& e = entries_[size_t(handle) - 1];
        return e.owner == &owner ? &e : nullptr;
    }

    std::mutex lock_;
    std::vector<Entry> entries_;
    const Resource none_;
    const Release release_;
};

int close_stream(FILE* file) { return std::fclose(file); }

EngineHandles<FILE*> open_files(nullptr, close_stream);
EngineHandles<int> native_files(-1, HostFileClose);

// The descriptor of the asking engine's native file `handle`; -1, with the
// error of a descriptor that is not open, for any other number.
int native_descriptor(const APLTaskRemote& task, int32_t handle) {
    int descriptor = native_files.find(task, handle);
    if (descriptor < 0) errno = EBADF;
    return descriptor;
}

std::string text_item(EngineLink& link, unsigned n) {
    const char* text = link.GetString(n);
    return text ? text : "";
}

// A failure's status: 1 when the file does not exist, else 3 with the error
// number kept for the engine's question about it.
int32_t failure_status(APLTaskRemote& task) {
    if (errno == ENOENT || errno == 0) return STATUS_NO_FILE;
    task.last_file_error = errno;
    return STATUS_FAILED;
}

void reply_ints(EngineLink& link, std::initializer_list<int32_t> values) {
    link.BeginReply();
    for (int32_t value : values) link.PutItem(ITEM_INT32, &value);
    link.SendReply();
    link.EndReply();
}

void reply_empty(EngineLink& link) { reply_ints(link, {}); }

// A request whose result follows as a front-end request with one integer.
void send_result_request(EngineLink& link, uint16_t code, int32_t result) {
    LinkRequest request(link, code);
    link.PutItem(ITEM_INT32, &result);
    link.Transact();
}

// The base path that a "~" name is resolved against.
std::string workspace_base(const APLTaskRemote& task, bool command_file_first) {
    if (command_file_first && !task.command_file_path.empty()) return task.command_file_path;
    return task.workspace_file_path;
}

std::string resolved_name(const APLTaskRemote& task, const std::string& name, bool command_file_first) {
    bool same_file = false;
    return ResolveClientFileName(name, workspace_base(task, command_file_first), same_file);
}

void session_ended(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    reply_empty(link);
    RunOnGuiThread([&task] { task.CloseSession(); });
    if (!APLTask::FirstTask()) {
        FinishProgram();
        if (!APLTask::FirstTask() && front_end_services.quit) RunOnGuiThread(front_end_services.quit);
    }
    if (link.IsInProcess()) throw EndApl{};
}

// The folders tell where the user's files are: an engine that may not
// reach them is answered empty folders.
void get_client_folders(APLTaskRemote& task, EngineLink& link, const MessageHeader& header) {
    if (header.word_size == ENGINE_WORD_SIZE) task.peer_is_64_bit = true;
    const PreferenceRecord& p = Prefs.values;
    const std::string* libraries[] = {&p.library0, &p.library1, &p.library2, &p.library3, &p.library4,
                                      &p.library5, &p.library6, &p.library7, &p.library8, &p.library9};
    bool served = ServesHostRequests(task);
    std::string documents = served ? GetMyDocumentsFolder().value_or("") : std::string();
    link.BeginReply();
    for (const std::string* library : libraries) link.PutItem(ITEM_STRING, served ? library->c_str() : "");
    link.PutItem(ITEM_STRING, documents.c_str());
    link.PutItem(ITEM_STRING, SEPARATOR_TEXT);
    link.PutItem(ITEM_STRING, PLATFORM_NAME);
    link.SendReply();
    link.EndReply();
}

void read_key(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    if (task.attention_pending || !session_services.read_key) {
        reply_ints(link, {NO_SESSION_KEY});
        return;
    }
    std::optional<int> typed = session_services.read_key(task);
    if (!typed) {
        reply_ints(link, {NO_SESSION_KEY});
        return;
    }
    int32_t key = *typed;
    task.attention_pending = 0;
    if (key != 0) key = AplOfChar(QChar(static_cast<char16_t>(key)));
    reply_ints(link, {key});
}

void read_text(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    QString line;
    if (session_services.read_line) RunOnGuiThread([&] { line = session_services.read_line(task); });
    std::string apl = AplOfUnicode(line);
    link.BeginReply();
    link.PutItem(ITEM_STRING, apl.c_str());
    link.SendReply();
    link.EndReply();
}

// A request carrying a text of that length, with room for its other items:
// the default buffer, or a larger one for a long text.
uint32_t message_size_for_text(size_t length) {
    uint64_t size = uint64_t(length) + REQUEST_ROOM_BESIDE_RECORD;
    return uint32_t(std::clamp<uint64_t>(size, MESSAGE_BUFFER_BYTES, MESSAGE_SIZE_LIMIT));
}

// Input lines: the flag word, then each line, with its print width after
// it when the lines carry widths (an engine without the capability gets
// the lines alone, which run at the session's width).
void send_lines(EngineLink& link, int32_t flags, const std::vector<WatchLine>& lines) {
    size_t length = 0;
    for (const WatchLine& line : lines) length += line.expression.size() + 2 * MIN_ITEM_BYTES;
    bool widths = link.PeerOffers(CAPABILITY_LINE_WIDTHS) &&
                  std::any_of(lines.begin(), lines.end(), [](const WatchLine& line) { return line.width != 0; });
    if (widths) flags |= INPUT_LINE_WIDTHS;
    LinkRequest request(link, REQ_INPUT_LINE, message_size_for_text(length));
    link.PutItem(ITEM_INT32, &flags);
    for (const WatchLine& line : lines) {
        link.PutItem(ITEM_STRING, line.expression.c_str());
        if (widths) link.PutItem(ITEM_INT32, &line.width);
    }
    link.Transact();
}

void send_input(APLTaskRemote& task, EngineLink& link) {
    task.awaiting_input = false;
    if (task.end_session_requested) {
        task.end_session_requested = false;
        task.line_waiting = false;
        LinkRequest request(link, REQ_END_SESSION);
        link.Transact();
        return;
    }
    int32_t step_mode = task.step_mode;
    task.step_mode = 0;
    // Nothing else is sent before the line, so an interrupt sent from here
    // on reaches the interpreter with the line or after it.
    task.line_handed_over();
    send_lines(link, step_mode, {{task.input_line, std::exchange(task.input_line_width, 0)}});
}

// The first prompt of a session sets how the interpreter keeps blanks in
// definitions (from the preference `retain_white_space`).
void first_prompt_work(APLTaskRemote& task) {
    if (!task.first_prompt_pending) return;
    task.set_retain_white_space(Prefs.values.retain_white_space);
    task.first_prompt_pending = false;
}

// A poll of the interpreter's events asked for by the session window: the
// worker polls (the interpreter's R bridge lives on this thread) and hands
// the answer back queued, never waiting for the GUI thread, which may be
// waiting for this worker.
void serve_event_poll(APLTaskRemote& task) {
    bool served = task.poll_r_events();
    task.poll_result = served;
    task.poll_requested = false;
    if (session_services.events_polled)
        PostToGuiThread([&task, served] { session_services.events_polled(task, served); });
}

// The stop decision of the windows, on the GUI thread; without them the
// interpreter stops.
int32_t decide_stop(APLTaskRemote& task) {
    int32_t answer = STOP_HALT;
    if (session_services.report_stop) RunOnGuiThread([&] { answer = session_services.report_stop(task); });
    return answer;
}

// At each prompt the profiler's status is read for the session.  The first
// prompt after a run that the profiler setup started profiling: profiling
// is paused (action 2; the engine keeps the profile, where its action 3
// would resume it) and the profile is shown; a profile the engine gave up
// is reported instead.
void show_finished_profile(APLTaskRemote& task) {
    int status = task.get_profile_status();
    if (task.profiling_state == PROFILE_ACTION_START && !(task.Status().state & TASK_BUSY_STATE_BITS) &&
        session_services.profiler) {
        if (ProfilingOn(status)) {
            task.control_profiler(PROFILE_ACTION_PAUSE, 0);
            session_services.profiler(task, nullptr, 0);
            status = task.get_profile_status();
        } else {
            task.profiling_state = status;
            if (status == PROFILE_STATUS_ABORTED) ShowErrorBox(ERROR_CAPTION, PROFILING_ABORTED_TEXT);
        }
    }
    task.profile_status = status;
}

// The interpreter waits for input: the worker takes its status for the
// windows, tells them, and serves their errands and event polls until a
// line is typed or the session is to end.
// The prompt that ends a batch of watch expressions brings their outputs;
// any other prompt not inside an evaluation starts a batch when windows
// watch something.
void ready_for_input(APLTaskRemote& task, EngineLink& link, const MessageHeader& header) {
    task.attention_pending = false;
    bool batch_ended = std::exchange(task.watch_batch_sent, false);
    std::vector<QString> outputs;
    if (batch_ended)
        for (unsigned item = 0; item < header.item_count; ++item) outputs.push_back(UnicodeOfHost(text_item(link, item)));
    reply_empty(link);
    task.RefreshStatus();
    if (!batch_ended && session_services.watch_lines && !(task.Status().state & TASK_BUSY_STATE_BITS)) {
        std::vector<WatchLine> lines;
        RunOnGuiThread([&] { session_services.watch_lines(task, lines); });
        if (!lines.empty()) {
            task.watch_batch_sent = true;
            send_lines(link, INPUT_LINE_BATCH, lines);
            return;
        }
    }
    show_finished_profile(task);
    task.awaiting_input = true;
    RunOnGuiThread([&task, &outputs, batch_ended] {
        if (batch_ended && session_services.watch_outputs) session_services.watch_outputs(task, outputs);
        if (session_services.ready_for_input) session_services.ready_for_input(task);
        if (task.child_task && child_task_services.ready) child_task_services.ready(task);
    });
    if (gui_request_services.open_pending_window) gui_request_services.open_pending_window(task);
    first_prompt_work(task);
    while (!task.end_session_requested) {
        task.WaitSignal();
        if (task.RunErrand()) continue;
        if (!task.poll_requested) break;
        serve_event_poll(task);
    }
    send_input(task, link);
}

// The reply carries the width the session window asked for while the line
// ran, which becomes the print width.
void session_output(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int32_t width = PRINT_WIDTH_UNCHANGED;
    if (session_services.session_output) {
        QString text = UnicodeOfHost(text_item(link, 0));
        bool overtype = link.GetInt(1) != 0;
        if (session_services.session_output(task, text, overtype))
            width = task.pending_print_width.exchange(PRINT_WIDTH_UNCHANGED);
    }
    reply_ints(link, {width});
}

// The session line's editing mode is not kept: the session window has one.
void session_edit_line(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int operation = link.GetInt(0);
    if (session_services.session_edit)
        RunOnGuiThread([&task, operation] { session_services.session_edit(task, operation); });
    reply_ints(link, {0});
}

void set_session_caret(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    task.caret_column = link.GetInt(0);
    task.caret_line = link.GetInt(1);
    if (session_services.move_caret)
        RunOnGuiThread([&task] { session_services.move_caret(task, task.caret_column, task.caret_line); });
    reply_ints(link, {0});
}

void get_session_info(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::array<int, 4> info{};
    if (session_services.session_info) RunOnGuiThread([&] { info = session_services.session_info(task); });
    reply_ints(link, {info[0], info[1], info[2], info[3]});
}

void set_workspace_name(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    size_t length = std::min(name.size(), sizeof task.task_name - 1);
    std::memcpy(task.task_name, name.data(), length);
    task.task_name[length] = 0;
    reply_empty(link);
    if (session_services.name_changed) RunOnGuiThread([&task] { session_services.name_changed(task); });
}

void open_editor(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    int kind = link.GetInt(1);
    bool modal = link.GetInt(2) != 0;
    reply_empty(link);
    int result = WINDOW_FAILURE;
    if (session_services.open_editor) result = session_services.open_editor(task, name, kind, modal);
    send_result_request(link, REQ_SET_EDIT_RESULT, result);
}

// The quick chart {value, options, name, index origin}: the window is made
// and filled on the GUI thread, which asks nothing of the engine meanwhile.
void show_chart(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int32_t index_origin = link.GetInt(3);
    task.chart_index_origin = index_origin;
    const uint8_t* value = link.GetArray(0);
    const uint8_t* options = link.GetArray(1);
    std::string name = text_item(link, 2);
    int32_t result = WINDOW_FAILURE;
    if (session_services.show_chart && value)
        RunOnGuiThread([&] { result = session_services.show_chart(task, value, options, name, index_origin); });
    reply_ints(link, {result});
    task.chart_index_origin = -1;
}

// The flag says whether the output that follows is error output.
void set_task_flag(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    bool error = link.GetInt(0) != 0;
    if (session_services.error_output)
        RunOnGuiThread([&task, error] { session_services.error_output(task, error); });
    reply_empty(link);
}

void set_function_key(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    int32_t key = link.GetInt(0);
    reply_ints(link, {SetFunctionKey(key, link.GetArray(1))});
}

void get_function_key(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    int32_t key = link.GetInt(0);
    std::vector<uint8_t> record(FUNCTION_KEY_RECORD_ROOM);
    int32_t status = GetFunctionKey(key, record.data(), record.size());
    link.BeginReply();
    link.PutItem(ITEM_INT32, &status);
    if (status == 0) link.PutItem(ITEM_ARRAY, record.data());
    link.SendReply();
    link.EndReply();
}

void report_stop(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    StopReport stop;
    stop.function = int(link.GetHandle(0));
    stop.line = link.GetInt(1);
    stop.kind = link.GetInt(2);
    if (const uint8_t* record = link.GetArray(3))
        stop.error_text.assign(record, record + load_le32(record + RECORD_TOTAL));
    stop.name = text_item(link, 4);
    task.stop = std::move(stop);
    if (task.child_task && task.stop.kind == STOP_KIND_ERROR && child_task_services.error_stop)
        RunOnGuiThread([&task] { child_task_services.error_stop(task); });
    reply_ints(link, {decide_stop(task)});
}

// 2016-2020: the GUI system's requests.  A result goes as the array item
// after the code; a get whose result was too large for the reply is asked
// once more in a reply of the size it needs plus GUI_RETRY_MARGIN.
void reply_gui_result(EngineLink& link, uint32_t size, const std::function<int(uint8_t*, uint32_t)>& serve) {
    link.BeginReply(size);
    uint32_t room = 0;
    uint8_t* area = link.ReserveItem(1, room);
    int32_t status = serve(area, room);
    link.PutItem(ITEM_INT32, &status);
    if (status == STATUS_OK) link.CommitItem(ITEM_ARRAY);
    link.SendReply();
    link.EndReply();
}

void gui_set_property(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    if (!gui_request_services.set_property) {
        reply_ints(link, {NOT_POSSIBLE_HERE});
        return;
    }
    std::string first = text_item(link, 0), rest = text_item(link, 1), member = text_item(link, 2);
    const uint8_t* value = link.GetArray(3);
    reply_ints(link, {gui_request_services.set_property(task, first, rest, member, value)});
}

void gui_get_property(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    if (!gui_request_services.get_property) {
        reply_ints(link, {NOT_POSSIBLE_HERE});
        return;
    }
    std::string first = text_item(link, 0), rest = text_item(link, 1), member = text_item(link, 2);
    bool too_large = false;
    int32_t needed = 0;
    uint32_t size = MESSAGE_BUFFER_BYTES;
    link.BeginReply(size);
    uint32_t room = 0;
    uint8_t* area = link.ReserveItem(1, room);
    int32_t status = gui_request_services.get_property(task, first, rest, member, area, room, too_large, needed);
    if (status == result_codes::TOO_SMALL && too_large && uint64_t(needed) + GUI_RETRY_MARGIN < MESSAGE_SIZE_LIMIT) {
        link.BeginReply(uint32_t(std::max<uint64_t>(size, uint64_t(needed) + GUI_RETRY_MARGIN)));
        area = link.ReserveItem(1, room);
        status = gui_request_services.get_property(task, first, rest, member, area, room, too_large, needed);
    }
    link.PutItem(ITEM_INT32, &status);
    if (status == STATUS_OK) link.CommitItem(ITEM_ARRAY);
    link.SendReply();
    link.EndReply();
}

void gui_event_queue(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    if (!gui_request_services.event_queue) {
        reply_ints(link, {NOT_POSSIBLE_HERE});
        return;
    }
    int sub_code = link.GetInt(0), a = link.GetInt(1), b = link.GetInt(2);
    reply_gui_result(link, MESSAGE_BUFFER_BYTES, [&](uint8_t* area, uint32_t room) {
        return gui_request_services.event_queue(task, sub_code, a, b, area, room);
    });
}

void gui_object_is_open(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    if (!gui_request_services.object_is_open) {
        reply_ints(link, {NOT_POSSIBLE_HERE});
        return;
    }
    std::string name = text_item(link, 0);
    reply_gui_result(link, MESSAGE_BUFFER_BYTES, [&](uint8_t* area, uint32_t room) {
        return gui_request_services.object_is_open(task, name, area, room);
    });
}

void gui_current_event_object(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    if (!gui_request_services.current_event_object) {
        reply_ints(link, {NOT_POSSIBLE_HERE});
        return;
    }
    reply_gui_result(link, MESSAGE_BUFFER_BYTES, [&](uint8_t* area, uint32_t room) {
        return gui_request_services.current_event_object(task, area, room);
    });
}

void not_possible_here(APLTaskRemote&, EngineLink& link, const MessageHeader&) { reply_ints(link, {NOT_POSSIBLE_HERE}); }

// The session's echo to the printer; without session windows there is no
// printer to echo on.
void printer_echo(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int32_t code = link.GetInt(0);
    reply_ints(link, {session_services.printer_echo ? session_services.printer_echo(task, code) : NOT_POSSIBLE_HERE});
}

// A workspace-family stream: only a regular file is opened, so that a
// FIFO or a device named by the engine cannot hold the task's worker.
void open_file(APLTaskRemote& task, EngineLink& link, std::string name, const char* mode) {
    errno = 0;
    FILE* file = open_regular_stream(name, mode);
    if (!file) {
        int32_t status = failure_status(task);
        reply_ints(link, {status, 0});
        return;
    }
    reply_ints(link, {STATUS_OK, open_files.add(task, file)});
}

void wsfile_open(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    std::string mode = text_item(link, 1);
    open_file(task, link, name, mode.c_str());
}

void wsfile_read(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    FILE* file = open_files.find(task, link.GetInt(0));
    int32_t wanted = link.GetInt(1);
    link.BeginReply();
    uint32_t room = 0;
    uint8_t* data = link.ReserveItem(1, room);
    size_t count = std::min<size_t>(size_t(std::max(wanted, 0)), room);
    errno = 0;
    size_t read = file ? std::fread(data, 1, count, file) : 0;
    int32_t status = read == count ? STATUS_OK : file && std::feof(file) ? STATUS_END_OF_FILE : STATUS_FAILED;
    if (status == STATUS_FAILED) task.last_file_error = file ? errno : EBADF;
    link.PutItem(ITEM_INT32, &status);
    if (status != STATUS_FAILED) link.CommitBytes(uint32_t(read));
    link.SendReply();
    link.EndReply();
}

void wsfile_write(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    FILE* file = open_files.find(task, link.GetInt(0));
    uint32_t length = 0;
    const uint8_t* data = link.GetBytes(1, length);
    errno = 0;
    bool written = file && (length == 0 || std::fwrite(data, 1, length, file) == length);
    if (!written) task.last_file_error = file ? errno : EBADF;
    reply_ints(link, {written ? STATUS_OK : STATUS_FAILED});
}

void wsfile_seek(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    FILE* file = open_files.find(task, link.GetInt(0));
    bool moved = file && FileSeek64(file, link.GetInt(1), uint32_t(link.GetInt(2)), 0) == 0;
    if (!moved) task.last_file_error = file ? errno : EBADF;
    reply_ints(link, {moved ? STATUS_OK : STATUS_FAILED});
}

void wsfile_close(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    FILE* file = open_files.take(task, link.GetInt(0));
    bool closed = file && std::fclose(file) == 0;
    if (!closed) task.last_file_error = file ? errno : EBADF;
    reply_ints(link, {closed ? STATUS_OK : STATUS_FAILED});
}

void wsfile_delete(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    errno = 0;
    reply_ints(link, {std::remove(name.c_str()) == 0 ? STATUS_OK : failure_status(task)});
}

void wsfile_open_ws(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    open_file(task, link, resolved_name(task, text_item(link, 0), true), READ_BINARY);
}

void wsfile_info(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = resolved_name(task, text_item(link, 0), true);
    int32_t high = SIZE_UNKNOWN, low = SIZE_UNKNOWN;
    errno = 0;
    if (FILE* file = open_regular_stream(name, READ_BINARY)) {
        uint32_t low_word = 0;
        if (FileSeek64(file, 0, 0, 2) == 0 && FileTell64(file, high, low_word) == 0) low = int32_t(low_word);
        std::fclose(file);
    } else {
        task.last_file_error = errno;
    }
    reply_ints(link, {high, low});
}

void delete_file(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int32_t status = DeleteWorkspaceFile(resolved_name(task, text_item(link, 0), true));
    if (status == STATUS_FAILED) task.last_file_error = errno;
    reply_ints(link, {status});
}

// A save writes a temporary file beside the workspace; the engine gives it
// the final name (request 2047) once everything is written.  Neither may
// be anything but a regular file (or missing): the rename would replace a
// FIFO or a device, and opening one could wait for good.
void wsfile_create_temp(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string final_name = resolved_name(task, text_item(link, 0), false);
    std::string temporary = final_name + TEMPORARY_SUFFIX;
    errno = 0;
    std::string replaced;
    FILE* file = resolve_replaced_file(final_name, replaced) ? open_regular_stream(temporary, WRITE_BINARY) : nullptr;
    int32_t status = file ? STATUS_OK : STATUS_FAILED;
    int32_t handle = file ? open_files.add(task, file) : 0;
    if (!file) task.last_file_error = errno;
    link.BeginReply();
    link.PutItem(ITEM_INT32, &status);
    link.PutItem(ITEM_INT32, &handle);
    link.PutItem(ITEM_STRING, temporary.c_str());
    link.PutItem(ITEM_STRING, final_name.c_str());
    link.SendReply();
    link.EndReply();
}

void list_first(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int32_t status = BeginWorkspaceList(text_item(link, 0));
    if (status == STATUS_FAILED) task.last_file_error = errno;
    reply_ints(link, {status});
}

void list_next(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    std::string flag = text_item(link, 0);
    std::string name = NextWorkspaceListEntry(flag.empty() ? 0 : flag[0]);
    int32_t length = int32_t(name.size());
    link.BeginReply();
    link.PutItem(ITEM_INT32, &length);
    link.PutItem(ITEM_STRING, name.c_str());
    link.SendReply();
    link.EndReply();
}

void list_end(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    EndWorkspaceList();
    reply_empty(link);
}

void get_file_error(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string text = GetFileErrorText(task.last_file_error);
    link.BeginReply();
    link.PutItem(ITEM_STRING, text.c_str());
    link.SendReply();
    link.EndReply();
}

void list_files(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string folder = text_item(link, 0);
    bool component_files = link.GetInt(1) != 0;
    link.BeginReply();
    uint32_t room = 0;
    uint8_t* record = link.ReserveItem(1, room);
    errno = 0;
    int32_t status = ListFolderAsMatrix(folder, component_files, record, room);
    if (status == FILE_FAILURE) task.last_file_error = errno;
    link.PutItem(ITEM_INT32, &status);
    if (status == STATUS_OK) link.CommitItem(ITEM_ARRAY);
    link.SendReply();
    link.EndReply();
}

// A native-file result of -1 keeps the error number for request 2038.
int32_t kept_on_failure(APLTaskRemote& task, long result) {
    if (result == -1) task.last_file_error = errno;
    return int32_t(result);
}

bool attention_wanted(const APLTaskRemote& task) { return task.attention_pending && task.attention_armed; }

void host_command(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string command = text_item(link, 0);
    int32_t timeout = link.GetInt(1);
    link.BeginReply();
    uint32_t room = 0;
    char* output = reinterpret_cast<char*>(link.ReserveItem(1, room));
    output[0] = 0;
    int32_t count = RunHostCommand(command, output, room, timeout, [&task] { return attention_wanted(task); });
    link.PutItem(ITEM_INT32, &count);
    if (count >= 0) {
        output[count] = 0;
        link.CommitItem(ITEM_STRING);
    }
    link.SendReply();
    link.EndReply();
}

// A native file just opened or made: its handle for the engine, or -1.
int32_t native_handle(APLTaskRemote& task, int descriptor) {
    return descriptor < 0 ? kept_on_failure(task, -1) : native_files.add(task, descriptor);
}

void nfile_create(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    reply_ints(link, {native_handle(task, HostFileCreate(name, link.GetInt(1)))});
}

void nfile_open(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    reply_ints(link, {native_handle(task, HostFileOpen(name, link.GetInt(1)))});
}

void nfile_close(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int descriptor = native_files.take(task, link.GetInt(0));
    if (descriptor < 0) errno = EBADF;
    reply_ints(link, {kept_on_failure(task, descriptor < 0 ? -1 : HostFileClose(descriptor))});
}

void nfile_erase(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string name = text_item(link, 0);
    reply_ints(link, {kept_on_failure(task, HostFileDelete(name))});
}

void nfile_seek(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int32_t high = link.GetInt(1);
    int32_t low = HostFileSeek(native_descriptor(task, link.GetInt(0)), high, uint32_t(link.GetInt(2)), link.GetInt(3));
    if (low == -1) high = kept_on_failure(task, -1);
    reply_ints(link, {high, low});
}

void nfile_read(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int handle = native_descriptor(task, link.GetInt(0));
    int32_t wanted = link.GetInt(1);
    link.BeginReply();
    uint32_t room = 0;
    uint8_t* data = link.ReserveItem(1, room);
    int32_t count = kept_on_failure(task, HostFileRead(handle, data, std::min<size_t>(size_t(std::max(wanted, 0)), room)));
    link.PutItem(ITEM_INT32, &count);
    if (count >= 1) link.CommitBytes(uint32_t(count));
    link.SendReply();
    link.EndReply();
}

void nfile_write(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    int handle = native_descriptor(task, link.GetInt(0));
    int32_t count = link.GetInt(1);
    uint32_t length = 0;
    const uint8_t* data = link.GetBytes(2, length);
    size_t n = std::min<size_t>(size_t(std::max(count, 0)), length);
    reply_ints(link, {kept_on_failure(task, HostFileWrite(handle, data, n))});
}

void nfile_rename(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string old_name = text_item(link, 0);
    std::string new_name = text_item(link, 1);
    reply_ints(link, {kept_on_failure(task, HostFileRename(old_name, new_name))});
}

void nfile_resize(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    auto size_at = [&](unsigned n) { return int64_t((uint64_t(uint32_t(link.GetInt(n))) << 32) | uint32_t(link.GetInt(n + 1))); };
    int32_t status = HostFileResize(native_descriptor(task, link.GetInt(0)), size_at(1), size_at(3));
    if (status == FILE_FAILURE) task.last_file_error = RESIZE_ERROR_NUMBER;
    reply_ints(link, {status});
}

void nfile_set_type(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    reply_ints(link, {HostFileSetType(text_item(link, 0))});
}

void nfile_info(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    char area[FILE_NAMES_AREA] = {};
    int32_t length1 = 0, length2 = 0;
    int32_t status = HostFileNames(area, sizeof area, length1, length2);
    link.BeginReply();
    link.PutItem(ITEM_INT32, &status);
    link.PutBytes(area, FILE_NAMES_SENT);
    link.PutItem(ITEM_INT32, &length1);
    link.PutItem(ITEM_INT32, &length2);
    link.SendReply();
    link.EndReply();
}

void nfile_lock(APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
    std::string message;
    int32_t status = HostFileLock(native_descriptor(task, link.GetInt(0)), link.GetInt(1), link.GetInt(2), link.GetInt(3), link.GetInt(4),
                                  [&task] { return attention_wanted(task); }, message);
    link.BeginReply();
    link.PutItem(ITEM_INT32, &status);
    if (status == FILE_FAILURE) link.PutItem(ITEM_STRING, message.c_str());
    link.SendReply();
    link.EndReply();
}

// The profiler window (2054), or the profile's report written to a file
// of a kind (2055): the profile is read from the engine before the result
// goes back.  The report is written only for an engine that may reach
// this machine's files; any other is answered the file failure.
void show_profiler(APLTaskRemote& task, EngineLink& link, const MessageHeader& header) {
    bool save = header.code == ENG_SAVE_PROFILE;
    std::string file_name = save ? text_item(link, 0) : std::string();
    int kind = save ? link.GetInt(1) : 0;
    reply_empty(link);
    int32_t result = WINDOW_FAILURE;
    if (save && !ServesHostRequests(task)) result = FILE_FAILURE;
    else if (session_services.profiler) result = session_services.profiler(task, save ? &file_name : nullptr, kind);
    send_result_request(link, REQ_SET_PROFILE_RESULT, result);
}

// A call into a library here: the engine sends the right argument's record,
// the left argument's (not used) and the declaration in host characters;
// the result record is written straight into the reply.
void call_library(APLTaskRemote&, EngineLink& link, const MessageHeader&) {
    uint8_t* values = link.GetArray(0);
    std::string declaration = text_item(link, 2);
    link.BeginReply();
    uint32_t room = 0;
    uint8_t* area = link.ReserveItem(1, room);
    int32_t status = int32_t(CallExternalFunction(values, declaration, area, room));
    link.PutItem(ITEM_INT32, &status);
    if (status == STATUS_OK) link.CommitItem(ITEM_ARRAY);
    link.SendReply();
    link.EndReply();
}

// The answer to such a request when it is refused: the failure the request
// reports when the work itself fails, so that the engine gives its usual
// file or host error (and the error's text, "Permission denied", when it
// asks for it).
void refuse_host_request(EngineLink& link, const MessageHeader& header) {
    switch (header.code) {
        case ENG_CALL_LIBRARY:
        case ENG_2052:
        case ENG_CALL_LIBRARY_2: reply_ints(link, {NOT_POSSIBLE_HERE}); return;
        case ENG_HOST_COMMAND: reply_ints(link, {HOST_COMMAND_FAILED}); return;
        case ENG_WSFILE_OPEN:
        case ENG_WSFILE_OPEN_WS: reply_ints(link, {STATUS_FAILED, 0}); return;
        case ENG_WSFILE_INFO: reply_ints(link, {SIZE_UNKNOWN, SIZE_UNKNOWN}); return;
        case ENG_WSFILE_CREATE_TEMP: {
            int32_t values[] = {STATUS_FAILED, 0};
            link.BeginReply();
            for (int32_t& value : values) link.PutItem(ITEM_INT32, &value);
            link.PutItem(ITEM_STRING, "");
            link.PutItem(ITEM_STRING, "");
            link.SendReply();
            link.EndReply();
            return;
        }
        case ENG_LIST_NEXT: {
            int32_t length = 0;
            link.BeginReply();
            link.PutItem(ITEM_INT32, &length);
            link.PutItem(ITEM_STRING, "");
            link.SendReply();
            link.EndReply();
            return;
        }
        case ENG_NFILE_SEEK: reply_ints(link, {NATIVE_FAILED, NATIVE_FAILED}); return;
        case ENG_NFILE_CREATE:
        case ENG_NFILE_OPEN:
        case ENG_NFILE_CLOSE:
        case ENG_NFILE_ERASE:
        case ENG_NFILE_READ:
        case ENG_NFILE_WRITE:
        case ENG_NFILE_RENAME: reply_ints(link, {NATIVE_FAILED}); return;
        case ENG_NFILE_RESIZE:
        case ENG_NFILE_SET_TYPE: reply_ints(link, {FILE_FAILURE}); return;
        case ENG_NFILE_INFO: {
            int32_t status = FILE_FAILURE, length = 0;
            char area[FILE_NAMES_SENT] = {};
            link.BeginReply();
            link.PutItem(ITEM_INT32, &status);
            link.PutBytes(area, FILE_NAMES_SENT);
            link.PutItem(ITEM_INT32, &length);
            link.PutItem(ITEM_INT32, &length);
            link.SendReply();
            link.EndReply();
            return;
        }
        case ENG_NFILE_LOCK: {
            int32_t status = FILE_FAILURE;
            std::string text = GetFileErrorText(REFUSED_ERROR_NUMBER);
            link.BeginReply();
            link.PutItem(ITEM_INT32, &status);
            link.PutItem(ITEM_STRING, text.c_str());
            link.SendReply();
            link.EndReply();
            return;
        }
        default: reply_ints(link, {STATUS_FAILED}); return;
    }
}

// The requests that reach this machine's commands, files and libraries.
constexpr bool reaches_host(uint16_t code) {
    switch (code) {
        case ENG_CALL_LIBRARY:
        case ENG_HOST_COMMAND:
        case ENG_2052:
        case ENG_CALL_LIBRARY_2: return true;
        case ENG_LIST_END:
        case ENG_GET_FILE_ERROR: return false;
        default: return code >= ENG_WSFILE_OPEN && code <= ENG_NFILE_LOCK;
    }
}

constexpr std::array<Handler, 56> HANDLERS = [] {
    std::array<Handler, 56> table{};
    auto at = [&](uint16_t code, Handler handler) { table[code - ENG_SESSION_ENDED] = handler; };
    at(ENG_SESSION_ENDED, session_ended);
    at(ENG_GET_CLIENT_FOLDERS, get_client_folders);
    at(ENG_READ_KEY, read_key);
    at(ENG_READ_TEXT, read_text);
    at(ENG_READY_FOR_INPUT, ready_for_input);
    at(ENG_SESSION_OUTPUT, session_output);
    at(ENG_SESSION_EDIT_LINE, session_edit_line);
    at(ENG_SET_SESSION_CARET, set_session_caret);
    at(ENG_GET_SESSION_INFO, get_session_info);
    at(ENG_SET_WORKSPACE_NAME, set_workspace_name);
    at(ENG_OPEN_EDITOR, open_editor);
    at(ENG_SHOW_CHART, show_chart);
    at(ENG_OPEN_PENDING_WINDOW, [](APLTaskRemote& task, EngineLink& link, const MessageHeader&) {
        if (gui_request_services.open_pending_window) gui_request_services.open_pending_window(task);
        reply_empty(link);
    });
    at(ENG_SET_TASK_FLAG, set_task_flag);
    at(ENG_SET_FUNCTION_KEY, set_function_key);
    at(ENG_GET_FUNCTION_KEY, get_function_key);
    at(ENG_GUI_SET_PROPERTY, gui_set_property);
    at(ENG_GUI_GET_PROPERTY, gui_get_property);
    at(ENG_GUI_EVENT_QUEUE, gui_event_queue);
    at(ENG_GUI_OBJECT_IS_OPEN, gui_object_is_open);
    at(ENG_GUI_CURRENT_EVENT_OBJECT, gui_current_event_object);
    at(ENG_CALL_LIBRARY, call_library);
    // The forms with a raw buffer address, which this interpreter never
    // sends (its in-process library sends 2017 and 2023 as the engine does).
    for (uint16_t code : {ENG_2052, ENG_CALL_LIBRARY_2}) at(code, not_possible_here);
    at(ENG_REPORT_STOP, report_stop);
    at(ENG_PRINT, printer_echo);
    at(ENG_WSFILE_OPEN, wsfile_open);
    at(ENG_WSFILE_READ, wsfile_read);
    at(ENG_WSFILE_WRITE, wsfile_write);
    at(ENG_WSFILE_SEEK, wsfile_seek);
    at(ENG_WSFILE_CLOSE, wsfile_close);
    at(ENG_WSFILE_DELETE, wsfile_delete);
    at(ENG_WSFILE_OPEN_WS, wsfile_open_ws);
    at(ENG_WSFILE_INFO, wsfile_info);
    at(ENG_DELETE_FILE, delete_file);
    at(ENG_WSFILE_CREATE_TEMP, wsfile_create_temp);
    at(ENG_LIST_FIRST, list_first);
    at(ENG_LIST_NEXT, list_next);
    at(ENG_LIST_END, list_end);
    at(ENG_GET_FILE_ERROR, get_file_error);
    at(ENG_LIST_FILES, list_files);
    at(ENG_HOST_COMMAND, host_command);
    at(ENG_NFILE_CREATE, nfile_create);
    at(ENG_NFILE_OPEN, nfile_open);
    at(ENG_NFILE_CLOSE, nfile_close);
    at(ENG_NFILE_ERASE, nfile_erase);
    at(ENG_NFILE_SEEK, nfile_seek);
    at(ENG_NFILE_READ, nfile_read);
    at(ENG_NFILE_WRITE, nfile_write);
    at(ENG_NFILE_RENAME, nfile_rename);
    at(ENG_NFILE_RESIZE, nfile_resize);
    at(ENG_NFILE_SET_TYPE, nfile_set_type);
    at(ENG_NFILE_INFO, nfile_info);
    at(ENG_NFILE_LOCK, nfile_lock);
    at(ENG_SHOW_PROFILER, show_profiler);
    at(ENG_SAVE_PROFILE, show_profiler);
    return table;
}();

}  // namespace

GuiRequestServices gui_request_services;

bool ServesHostRequests(APLTask& base_task) {
    auto& task = static_cast<APLTaskRemote&>(base_task);
    if (task.OwnEngine() || Prefs.values.allow_remote_host_access != 0) return true;
    task.last_file_error = REFUSED_ERROR_NUMBER;
    return false;
}

void CloseEngineFiles(const APLTask& task) {
    open_files.release_all(task);
    native_files.release_all(task);
}

void DispatchEngineRequest(APLTask& base_task, uint8_t* message) {
    auto& task = static_cast<APLTaskRemote&>(base_task);
    EngineLink& link = task.Link();
    MessageHeader header = read_message_header(message);
    unsigned index = unsigned(header.code) - ENG_SESSION_ENDED;
    if (header.code < ENG_SESSION_ENDED || index >= HANDLERS.size() || !HANDLERS[index]) {
        link.BeginReply();
        link.SendValueReply(NOT_POSSIBLE_HERE);
        link.EndReply();
        return;
    }
    if (reaches_host(header.code) && !ServesHostRequests(task)) {
        refuse_host_request(link, header);
        return;
    }
    HANDLERS[index](task, link, header);
}

}  // namespace kovawin
