// The task services: the routines through which the interpreter reaches the
// task it serves (session output, typed lines, attentions, the output
// capture, the print width), each called with the task as its context.
//
// The server sets them in the task's state when it binds a task; until then,
// and after, the set in force reaches no task: output goes nowhere, reads
// fail and no attention arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/poll_flags.h"

struct Workspace;

// Characters of a typed line.  Readers keep one more than that of a longer
// line, so that it is refused rather than cut and run as another line.
inline constexpr size_t INPUT_LINE_LIMIT = 2047;
inline constexpr size_t INPUT_LINE_READ_LIMIT = INPUT_LINE_LIMIT + 1;

// The print width when no task is served.
inline constexpr int DEFAULT_PRINT_WIDTH = 80;

struct TaskServices {
    void* task;
    // Sends one character of session output, or stores it in the output
    // capture while one runs; false when the task takes no output.
    bool (*send_char)(void* task, uint8_t c);
    // Sends what is buffered to the front end.
    void (*flush_output)(void* task);
    // Reads one input line (APL character codes) and the front end's flag
    // word; false when the read failed.
    bool (*read_line)(void* task, std::vector<uint8_t>& line, uint32_t& flags);
    // When the poll timer has ticked since the last poll: sends pending
    // output and asks the front end, without waiting, for an attention.
    void (*poll_on_tick)(void* task);
    // Takes a pending attention off the task; true when there was one.
    bool (*take_attention)(void* task);
    // The output capture of a system command executed for a value.
    void (*start_output_capture)(void* task);
    void (*free_output_capture)(void* task);
    // The text captured so far (APL character codes); false when no capture
    // runs.
    bool (*captured_output)(void* task, const uint8_t*& text, size_t& length);
    // The task's working copy of the print width.
    int (*print_width)(void* task);
    void (*set_print_width)(void* task, int width);
    // The task's workspace, and the one that replaces it (a clear of
    // another size, a load).
    Workspace* (*workspace)(void* task);
    void (*set_workspace)(void* task, Workspace* ws);
    // Host text (UTF-8; CR LF or a lone LF ends a line) to the session, or
    // to the output capture while one runs.
    void (*write_output_text)(void* task, const char* text);
    // Whether the task takes attentions; turning them off drops a pending
    // one.
    void (*set_attention_enabled)(void* task, bool enabled);
    // Ends the session as OFF does (see end_task_session).
    void (*end_session)(void* task);
    // Hands the task a pending value of two numbers (⎕CC code 0).
    void (*set_pending_value)(void* task, int32_t first, int32_t second);
    // The flags the two polls above act on: the poll timer's tick and the
    // task's pending attention.  The interrupt check looks at them once the
    // poll summary is up, and keeps it up while either is.
    const PollFlag* tick;
    const PollFlag* attention;
};

// The set that reaches no task.
extern const TaskServices NO_TASK_SERVICES;
// The set in force for the task this thread serves (see task_state.h).
const TaskServices& task_services();
// Makes `services` the set of the task this thread serves, and raises its
// poll summary, since the task may have an attention waiting that was
// raised before its services were set.
void set_task_services(const TaskServices& services);
// Back to the set that reaches no task.
void clear_task_services();
inline Workspace* task_workspace() { return task_services().workspace(task_services().task); }
// Ends the task's session (as OFF does), or the process when no task is
// served; does not return.
[[noreturn]] void end_task_session();
