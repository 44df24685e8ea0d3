// The engine's task: the object through which the interpreter reaches its
// front end (session output and input, attention), and the current-task
// pointer the interpreter always works through.
//
// The interpreter thread owns the task's output buffer and workspace; the
// attention bytes and the tick flag are the only fields other threads write.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/workspace.h"

inline constexpr size_t TASK_OUTPUT_BUFFER = 512;
inline constexpr size_t INPUT_LINE_LIMIT = 2047;
inline constexpr size_t CAPTURE_INITIAL = 10000;
inline constexpr int TASK_STATE_ENDING = 2;
inline constexpr uint32_t TASK_STATE_BYPASS_CAPTURE = 1u << 4;

class EngineTask {
public:
    virtual ~EngineTask() = default;

    // Sends buffered session output (APL character codes) to the front end;
    // answers the print width the front end asks for (0 leaves it as it is).
    virtual int send_output(const uint8_t* text, size_t length, int flag) = 0;
    // Reads one input line (APL character codes); false when the read failed.
    virtual bool read_line(std::vector<uint8_t>& line, uint32_t& flags) = 0;
    // Looks, without waiting, for an attention from the front end.
    virtual bool check_attention() = 0;
    // Ends the session: flush, clean up, tell the front end.  Does not return.
    [[noreturn]] virtual void end_session(int code) = 0;

    Workspace* ws = nullptr;
    int state = 0;
    uint32_t state_flags = 0;
    uint8_t output_suppressed[2] = {0, 0};
    int print_width = 80;
    uint8_t output_buffer[TASK_OUTPUT_BUFFER];
    size_t output_length = 0;
    std::vector<uint8_t> capture;
    int64_t captured_length = -1;   // negative when no capture is running
    std::atomic<uint8_t> attention_pending{0};
    std::atomic<uint8_t> attention_enabled{1};
};

extern EngineTask* current_task;
extern std::atomic<bool> tick_flag;

// The session-output operation: appends a character to the task's buffer
// (control characters below 32 other than carriage return become blanks;
// trailing blanks are removed before a carriage return), advances the
// workspace's output column, and flushes when the buffer is full, at a line
// feed, and after a carriage return when the room left is below the width.
void task_output_char(uint8_t c);
// Sends what is buffered; the reply's width becomes the print width.
void flush_output();
bool poll_attention();
void set_attention(uint8_t v);
void set_attention_enabled(uint8_t v);
uint32_t get_state();
int get_print_width();
void start_output_capture();
void capture_output_char(uint8_t c);
void free_output_capture();
// Asks the current task to end the session (as OFF does); does not return.
[[noreturn]] void shut_down_task();
// Writes host text (UTF-8; CR LF or a lone LF ends a line) to the session,
// or to the output capture while one runs; nothing while an attention is
// pending and attentions are taken.
void task_write_output_text(const char* text);
// Prints "KOVA Error: Out of memory: " and `what` as a line on the console
// (standard error), outside the session.
void report_out_of_memory(const char* what);
inline constexpr const char* WORKSPACE_MEMORY = "Could not allocate memory for the workspace";
