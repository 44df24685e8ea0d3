// The engine's task: the object through which the interpreter reaches its
// front end (session output and input, attention), with the interpreter
// state it owns; the current task the interpreter always works through,
// the list of the process's tasks, and the 200 ms poll timer.
//
// EngineTask is the engine's base of the session services
// (SessionServices): the fields every engine task has and the hooks through
// which a session's text and attentions travel.  The terminal session
// implements the hooks on the standard streams; the task of a task process
// (APLTaskServer) on its link.
//
// The interpreter thread owns the task's output buffer and workspace; the
// attention bytes and the tick flag are the only fields other threads write.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "common/poll_flags.h"
#include "engine/runtime/task_services.h"
#include "engine/runtime/task_state.h"
#include "engine/runtime/workspace.h"

inline constexpr size_t TASK_OUTPUT_BUFFER = 512;
inline constexpr size_t CAPTURE_INITIAL = 10000;
inline constexpr int TASK_STATE_ENDING = 2;
inline constexpr uint32_t TASK_STATE_BYPASS_CAPTURE = 1u << 4;

// Kinds of task object.
enum TaskKind : uint32_t {
    TASK_KIND_BASE = 0,
    TASK_KIND_LOCAL = 1,
    TASK_KIND_SERVER = 3,
};

class EngineTask : public SessionServices {
public:
    // Every task joins the process's task list for its lifetime.
    EngineTask();
    ~EngineTask() override;
    EngineTask(const EngineTask&) = delete;
    EngineTask& operator=(const EngineTask&) = delete;

    // The hooks through which a session's text and attentions travel.
    // Sends buffered session output (APL character codes; `flag` is the
    // overtype flag) to the front end; answers what the front end answered
    // (0 when it answers nothing).
    virtual int send_output(const uint8_t* text, size_t length, int flag) = 0;
    // Reads one input line (APL character codes) and the front end's flag
    // word; false when the read failed.
    virtual bool read_line(std::vector<uint8_t>& line, uint32_t& flags) = 0;
    // Looks, without waiting, for an attention from the front end.
    virtual bool check_attention() = 0;
    // The other hooks are the services' read_text and end_session (flush,
    // clean up, tell the front end; it does not return).

    // The session-output operation: appends a character to the output
    // buffer (control characters below 32 other than carriage return become
    // blanks; trailing blanks are removed before a carriage return, however
    // the line was split between flushes),
    // advances the workspace's output column, and flushes when the buffer is
    // full, at a line feed, and after a carriage return when the room left
    // is below the width.  A server task first turns line feeds, backspaces
    // and character 135 into session actions.
    int put_session_char(int c) override;
    // Flushes, then writes an APL-coded string with the overtype flag set:
    // a line feed (or a carriage return and line feed) ends a line.
    void write_session_string(const char* text) override;
    // Host text (UTF-8; CR LF or a lone LF ends a line) to the session, or to
    // the output capture while one runs; nothing while an attention is
    // pending and attentions are taken.
    void write_output_text(const char* text) override;
    // The next line for the interpreter: polls for an attention, flushes,
    // reads through read_line and answers the line (at most
    // INPUT_LINE_READ_LIMIT characters); none when the read failed.  Sets
    // the workspace's step byte from the flag word.
    std::optional<std::vector<uint8_t>> read_input_line() override;
    // Sends what is buffered through send_output, the blanks held back at
    // the end of the line included.  Answers what the front end answered (0
    // when nothing was sent).
    int flush_output() override;
    // Sends what is buffered but keeps back the blanks at the end of the
    // line being written, which a carriage return would drop: the flush of
    // the poll timer, which may fall anywhere in a line.
    int send_buffered_output();
    // check_attention; an attention found becomes attention pending.
    bool poll_attention() override;
    // Sets or clears attention pending.
    void set_attention(int flag) { attention_pending = uint8_t(flag != 0); }

    // The task's interpreter state; the thread that serves the task is
    // bound to it (set_current_task).
    TaskState state_record;

    uint32_t kind = TASK_KIND_BASE;
    uint32_t step_word = 0;          // the flag word of the last input line
    uint32_t image_number = 0;       // reported to APL code as the image number
    EngineTask* next_task = nullptr; // the task list's link
    Workspace* ws = nullptr;
    int state = 0;
    uint32_t state_flags = 0;
    uint8_t output_suppressed[2] = {0, 0};
    uint8_t overtype = 0;            // the flag of the next output sent
    uint8_t suppress_session_actions = 0;
    uint8_t session_ended = 0;
    int print_width = DEFAULT_PRINT_WIDTH;
    uint8_t output_buffer[TASK_OUTPUT_BUFFER];
    size_t output_length = 0;
    size_t held_blanks = 0;          // blanks written but not yet stored
    uint64_t keying_time_ms = 0;     // time spent waiting for input lines
    std::vector<uint8_t> capture;
    int64_t captured_length = -1;   // negative when no capture is running
    std::atomic<uint8_t> attention_enabled{1};

    // The pending value ⎕CC hands the task (its column and line).
    int32_t pending_value[2] = {0, 0};
    // Set by an interrupt from any thread; taken by the task's own thread.
    PollFlag attention_pending{0, &state_record.poll_summary};

protected:
    // Stores a character in the output buffer after the blanks held back
    // (a carriage return drops them), sending the buffer when it is full.
    void append_output(uint8_t c);
    // Stores one character, sending the buffer first when it is full.
    void store_output(uint8_t c);
};

// The task this thread serves (null when none); set through
// set_current_task.
EngineTask* current_task();
// Makes `task` (or none, when null) the task this thread serves: binds the
// thread to the task's state, whose services then name the task.
void set_current_task(EngineTask* task);
// The first of the process's tasks, in order of construction, and the lock
// under which the list changes and is walked.
extern EngineTask* task_list;
extern std::mutex task_list_lock;

// Starts the process's one poll timer, which sets every task's tick flag
// every 200 ms and does nothing else; later calls do nothing.  The timer's
// thread takes no signals.
void start_poll_timer();

// Sends what is buffered; the reply's width becomes the print width.
void flush_output();
bool poll_attention();
void set_attention(uint8_t v);
int get_print_width();
void start_output_capture();
// The current task's write_output_text; nothing without a task.
void task_write_output_text(const char* text);
// The current task's write_session_string; nothing without a task.
void task_write_session_string(const char* text);
