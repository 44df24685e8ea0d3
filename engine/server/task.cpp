// The task list, the poll timer, the base hooks, and the current task's
// session output, capture and attention operations.
#include "engine/server/task.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/runtime/workspace.h"
#include "engine/workspace/component_functions.h"

// Queues each task in one process-wide list and carries session text between the interpreter and
// the task's hooks. set_current_task binds a thread to a task and hands the interpreter a table of
// callbacks; from then on characters enter through send_char, which routes them to the capture or
// to the output buffer, and the buffer leaves through send_output. The timer thread merely raises
// tick flags under the list lock; the bound thread acts on them in poll_on_tick, so the buffer
// needs no lock.
EngineTask* task_list = nullptr;
std::mutex task_list_lock;

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t BLANK = 32;
constexpr uint8_t SEVEN_BITS = 0x7F;

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(200);

// A captured_length of 0 or more marks a running capture. The vector's size is the room available,
// not the length of the text.
void start_capture(EngineTask& t) {
    t.capture.assign(CAPTURE_INITIAL, 0);
    t.captured_length = 0;
}

void free_capture(EngineTask& t) {
    t.capture.clear();
    t.capture.shrink_to_fit();
    t.captured_length = -1;
}

void capture_char(EngineTask& t, uint8_t c) {
    // Room doubles when it is used up, so 10000 characters become 20000. This relies on
    // start_capture having made the vector non-empty, since doubling zero gives no room.
    if (size_t(t.captured_length) == t.capture.size()) t.capture.resize(t.capture.size() * 2);
    t.capture[size_t(t.captured_length++)] = c;
}

}  // namespace

EngineTask::EngineTask() {
    // current_task finds its way from the thread's bound state back to the task through this
    // pointer.
    state_record.task = this;
    std::lock_guard<std::mutex> hold(task_list_lock);
    // Walking the address of each link, not the task itself, lets an empty list and a longer one
    // be handled alike, and appends at the end.
    EngineTask** link = &task_list;
    while (*link) link = &(*link)->next_task;
    *link = this;
}

EngineTask::~EngineTask() {
    // The destroying thread may still be bound to the state inside this object; unbinding first
    // keeps current_task from answering a destroyed task.
    if (&task_state() == &state_record) bind_task_state(nullptr);
    std::lock_guard<std::mutex> hold(task_list_lock);
    for (EngineTask** link = &task_list; *link; link = &(*link)->next_task) {
        if (*link == this) {
            *link = next_task;
            break;
        }
    }
}

int EngineTask::flush_output() {
    // Blanks stored here are sent for good: a carriage return that follows can no longer drop
    // them.
    for (; held_blanks > 0; --held_blanks) store_output(BLANK);
    return send_buffered_output();
}

int EngineTask::send_buffered_output() {
    if (output_length == 0) return 0;
    size_t n = output_length;
    // The length is cleared before the hook runs, so a flush reached from inside it finds an empty
    // buffer and does not send the same text twice.
    output_length = 0;
    return send_output(output_buffer, n, overtype);
}

// A blank is held back, counted but not stored, until a character other
// than a carriage return follows it: trailing blanks are then dropped
// whatever flush falls among them, the poll timer's included.
int EngineTask::put_session_char(int code) {
    uint8_t c = uint8_t(code);
    // Control characters of the session's character set become blanks;
    // APL codes below 32 are mostly glyphs and pass.
    if (c != CR && c != LF && apl_to_unicode(c) < 32) c = BLANK;
    // "AB", three blanks and a carriage return store just A, B and the return; "AB", three blanks
    // and C store all six characters.
    if (c == BLANK) ++held_blanks;
    else append_output(c);
    // Held blanks advance the column too, so it gives the position on the line and not the number
    // of characters stored.
    if (ws) {
        if (c == CR) ws->column = 0;
        else ++ws->column;
    }
    size_t room = TASK_OUTPUT_BUFFER - output_length;
    // After a return the buffer goes out early when another full line might not fit: at width 80
    // that is from 432 stored characters on, as 512 - 432 = 80. Blanks still held stay held.
    if (room == 0 || c == LF || (c == CR && room <= size_t(print_width))) send_buffered_output();
    return code;
}

void EngineTask::append_output(uint8_t c) {
    if (c == CR) held_blanks = 0;
    for (; held_blanks > 0; --held_blanks) store_output(BLANK);
    store_output(c);
}

void EngineTask::store_output(uint8_t c) {
    // Testing before the write keeps the index inside the buffer even for a long run of blanks:
    // 600 of them, starting from an empty buffer, send 512 and leave 88 stored.
    if (output_length == TASK_OUTPUT_BUFFER) send_buffered_output();
    output_buffer[output_length++] = c;
}

// The string's characters keep their codes; only the line-end test looks at
// the low seven bits, as the session's character set repeats its control
// characters above 128.
void EngineTask::write_session_string(const char* text) {
    // The overtype flag goes out with a whole buffer, so earlier text must leave before the flag
    // is raised, and this string must leave before it is lowered.
    flush_output();
    overtype = 1;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; s[i] != 0; ++i) {
        uint8_t c = s[i];
        uint8_t low = c & SEVEN_BITS;
        if (low == LF) {
            // The return before this line feed has already ended the line; storing another would
            // add an empty one. A lone line feed becomes a return instead.
            if (i > 0 && (s[i - 1] & SEVEN_BITS) == CR) continue;
            c = CR;
        }
        append_output(c);
    }
    flush_output();
    overtype = 0;
}

void EngineTask::write_output_text(const char* text) {
    if (attention_enabled && attention_pending) return;
    // The choice is made once for the whole text. The bypass flag sends text to the session even
    // though a capture is running.
    bool to_capture = captured_length >= 0 && !(state_flags & TASK_STATE_BYPASS_CAPTURE);
    std::vector<uint8_t> apl = utf8_to_apl(text);
    for (size_t i = 0; i < apl.size(); ++i) {
        uint8_t c = apl[i];
        if (c == LF) {
            if (i > 0 && apl[i - 1] == CR) continue;
            c = CR;
        }
        if (ws) ws->column = c == CR ? 0 : uint16_t(ws->column + 1);
        if (to_capture) capture_char(*this, c);
        else append_output(c);
    }
}

std::optional<std::vector<uint8_t>> EngineTask::read_input_line() {
    // Reading may wait indefinitely, so file holds are released first, and pending output is
    // flushed so that the prompt is out before the wait begins. An attention found here is
    // recorded but does not stop the read.
    release_file_holds();
    poll_attention();
    flush_output();
    uint32_t flags = 0;
    std::vector<uint8_t> line;
    bool read = read_line(line, flags);
    if (line.size() > INPUT_LINE_READ_LIMIT) line.resize(INPUT_LINE_READ_LIMIT);
    // The flag word and step byte are set before the failure test, so a failed read replaces the
    // previous line's values as well.
    step_word = flags;
    if (ws) ws->step_mode = flags != 0 ? 1 : 0;
    if (!read) return std::nullopt;
    return line;
}

bool EngineTask::poll_attention() {
    // Finding no attention leaves an earlier pending one as it was; clearing is left to
    // set_attention.
    if (!check_attention()) return false;
    attention_pending = 1;
    return true;
}

void start_poll_timer() {
    static std::once_flag started;
    std::call_once(started, [] {
        sigset_t all, previous;
        sigfillset(&all);
        // A new thread inherits its creator's signal mask. Blocking all signals around the
        // creation gives the timer a full mask, and the caller's own mask is restored afterwards.
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(POLL_INTERVAL);
                // The lock keeps a task from leaving the list, and so from being destroyed, while
                // its flag is being set.
                std::lock_guard<std::mutex> hold(task_list_lock);
                for (EngineTask* task = task_list; task; task = task->next_task) task->state_record.tick = true;
            }
        }).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    });
}

void flush_output() {
    if (current_task()) current_task()->flush_output();
}

bool poll_attention() { return current_task() && current_task()->poll_attention(); }

void set_attention(uint8_t v) {
    if (current_task()) current_task()->set_attention(v);
}

int get_print_width() { return current_task() ? current_task()->print_width : DEFAULT_PRINT_WIDTH; }

namespace {

// The task services of an engine task, the task being the context.
EngineTask& task_of(void* task) { return *static_cast<EngineTask*>(task); }

bool send_char(void* task, uint8_t c) {
    EngineTask& t = task_of(task);
    // False tells the caller that the character was not taken: the session is ending, or both
    // suppression bytes are set.
    if (t.state == TASK_STATE_ENDING) return false;
    if (t.output_suppressed[0] && t.output_suppressed[1]) return false;
    if (t.captured_length >= 0 && !(t.state_flags & TASK_STATE_BYPASS_CAPTURE)) {
        // Captured output keeps the column as shown output does, so that
        // lines that pad to tab stops or end only when started still end.
        capture_char(t, c);
        if (t.ws) t.ws->column = c == APL_CARRIAGE_RETURN ? 0 : uint16_t(t.ws->column + 1);
    } else {
        t.put_session_char(c);
    }
    return true;
}

void flush_task_output(void* task) { task_of(task).flush_output(); }

// Unlike read_input_line, this neither polls, flushes nor shortens the line, and the flag word
// goes to the caller without touching the step word.
bool read_task_line(void* task, std::vector<uint8_t>& line, uint32_t& flags) {
    release_file_holds();
    return task_of(task).read_line(line, flags);
}

void poll_on_tick(void* task) {
    EngineTask& t = task_of(task);
    PollFlag& tick = t.state_record.tick;
    if (!tick.load(std::memory_order_relaxed)) return;
    // Only the stored text is sent. A tick can fall in the middle of a line, and the blanks held
    // then may still turn out to be trailing ones.
    t.send_buffered_output();
    t.poll_attention();
    tick.store(false, std::memory_order_relaxed);
}

bool take_attention(void* task) {
    EngineTask& t = task_of(task);
    if (!t.attention_pending.load(std::memory_order_relaxed)) return false;
    // While attentions are disabled the answer is still true, but the byte stays set and nothing
    // is flushed.
    if (t.attention_enabled.load(std::memory_order_relaxed)) {
        t.flush_output();
        t.set_attention(0);
    }
    return true;
}

void start_task_capture(void* task) { start_capture(task_of(task)); }
void free_task_capture(void* task) { free_capture(task_of(task)); }

bool task_captured_output(void* task, const uint8_t*& text, size_t& length) {
    EngineTask& t = task_of(task);
    if (t.captured_length < 0) return false;
    // The pointer leads into the capture's own storage, so it goes stale when the capture grows,
    // restarts or is freed.
    text = t.capture.data();
    length = size_t(t.captured_length);
    return true;
}

int task_print_width(void* task) { return task_of(task).print_width; }
void set_task_print_width(void* task, int width) { task_of(task).print_width = width; }
Workspace* task_workspace(void* task) { return task_of(task).ws; }
void set_task_workspace(void* task, Workspace* ws) { task_of(task).ws = ws; }
void write_task_output_text(void* task, const char* text) { task_of(task).write_output_text(text); }
void set_task_attention_enabled(void* task, bool enabled) {
    EngineTask& t = task_of(task);
    t.attention_enabled = uint8_t(enabled);
    // A pending attention is dropped on disabling, so it does not surface when attentions are
    // enabled again.
    if (!enabled) t.set_attention(0);
}
void end_task(void* task) { task_of(task).end_session(0); }
void set_task_pending_value(void* task, int32_t first, int32_t second) {
    task_of(task).pending_value[0] = first;
    task_of(task).pending_value[1] = second;
}

}  // namespace

EngineTask* current_task() { return static_cast<EngineTask*>(task_state().task); }

void set_current_task(EngineTask* task) {
    // Binding comes first because the services set below belong to the bound state. They hold the
    // addresses of the task's tick and attention flags, so the task must outlive the binding.
    bind_task_state(task ? &task->state_record : nullptr);
    if (!task) return;
    set_task_services(TaskServices{task, send_char, flush_task_output, read_task_line, poll_on_tick, take_attention,
                                   start_task_capture, free_task_capture, task_captured_output,
                                   task_print_width, set_task_print_width, task_workspace, set_task_workspace,
                                   write_task_output_text, set_task_attention_enabled, end_task,
                                   set_task_pending_value, &task->state_record.tick,
                                   &task->attention_pending});
}

void start_output_capture() {
    if (current_task()) start_capture(*current_task());
}

void task_write_output_text(const char* text) {
    if (current_task()) current_task()->write_output_text(text);
}

void task_write_session_string(const char* text) {
    if (current_task()) current_task()->write_session_string(text);
}

