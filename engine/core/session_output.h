// Session output: every character the interpreter shows passes through
// print_char, which keeps the output column and line count, breaks lines at
// the print width with a six-blank indent, and routes the character to the
// task's session output, the task's output capture, the text buffer in the
// free workspace, or nowhere (counting only).
//
// Invariants:
// - `column` counts the characters since the last carriage return of the
//   place the output goes to; a line break made here always leaves it at the
//   width of the indent, so a break can never repeat itself.
// - The buffer in the free workspace grows upward from `capture_pointer` and
//   stays CAPTURE_MARGIN bytes below `stack_top`; past that, characters are
//   dropped at the same position and the overflow is recorded (or WS FULL
//   raised when the caller does not tolerate it).
// - This unit never talks to the front end itself: session characters go to
//   the current task, which buffers and sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/apl_chars.h"
#include "engine/runtime/workspace.h"

// The character that print_char ignores.
inline constexpr uint8_t APL_IGNORED_CHAR = 1;
// Characters below this code take no room on a line (count-only mode).
inline constexpr uint8_t FIRST_SPACING_CHAR = 16;

// The session prompt, also the indent of a continuation line: a counted
// string of six blanks.
inline constexpr unsigned PROMPT_LENGTH = 6;
extern const uint8_t SESSION_PROMPT[PROMPT_LENGTH + 1];

// A byte of the workspace record (saved with it, 0 in a clear workspace):
// non-zero when session output lines are not folded at the print width
// (⎕CONF item 5 set to 0).
inline bool output_folded(Workspace* ws) { return ws_ref<uint8_t>(ws, OUTPUT_UNFOLDED_POS) == 0; }

// Room the output buffer keeps below the operand-stack top.
inline constexpr uint64_t CAPTURE_MARGIN = 100;

// The central routine (see the unit comment).
void print_char(uint8_t c, Workspace* ws);
void print_chars(const uint8_t* text, size_t count, Workspace* ws);
// A string whose first byte is its length.
void print_counted_string(const uint8_t* s, Workspace* ws);
// Prints the text buffer; starts a new line first when the text would reach
// the print width.
void print_pending_text(Workspace* ws);
void print_prompt(Workspace* ws);
void print_newline(Workspace* ws);
// Prints host text (UTF-8) in the APL character code.
void print_utf8(std::string_view text, Workspace* ws);
inline void emit_newline(Workspace* ws) { print_newline(ws); }
// A carriage return only when the column is not 0.
void end_line_if_started(Workspace* ws);
// Prints a message (host text) on a line of its own.
void print_message_line(const char* text, Workspace* ws);
void print_blank(Workspace* ws);
void print_blanks_and_newline(unsigned n, Workspace* ws);

// Routes like print_char, without the print-width check, the line count or
// picture mode.
void emit_char_unwrapped(uint8_t c, Workspace* ws);
// Drops 0, and carriage returns while a prompt is showing; otherwise sends.
void send_raw_char(uint8_t c, Workspace* ws);
// Gives a character to the current task's session output or capture;
// false when there is no task that takes output.
bool send_session_char(uint8_t c);
// Appends to the buffer at `capture_pointer` (quotes doubled under
// OF_DOUBLE_QUOTES).
void store_output_char(uint8_t c, Workspace* ws);
// Advances the column as printing would, without output.
void count_output_char(uint8_t c, Workspace* ws);

// Asked by every output loop before each element or row: false once an
// interrupt has been seen (outside picture mode); polls for interrupts.
bool output_may_continue(Workspace* ws);
