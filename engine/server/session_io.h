// Session output and input lines over the link, and the interpreter's
// reading of a line.
//
// Output: the task collects session characters in its 512-character buffer
// (task.h) and sends them as engine request 2005 {text, overtype} only when
// it must: the buffer is full, a line would not fit, another session
// request follows, an input line is asked for, or the 200 ms poll comes.
// The reply's integer, unless -1, becomes the print width.  A line feed, a
// backspace and character 135 are not stored: they flush and become the
// session actions 5, 6 and 35 (engine request 2006).
//
// Input: the interpreter asks for a line with engine request 2004 and then
// serves the front end's requests until request 1004 brings the line; an
// attention that comes with the line drops it.
//
// Invariants:
// - The output buffer is empty after every flush and nothing is sent while
//   it is empty.
// - The link alternates strictly: nothing is sent between an engine
//   request and the reading of its reply.
// - Text on the link is host text (UTF-8); the interpreter's text is in the
//   APL character code.  Lines end with a carriage return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/upper_routines.h"
#include "engine/runtime/workspace.h"
#include "engine/server/task_server.h"

inline constexpr uint8_t APL_CHARACTER_135 = 135;
// The answer of 2005 that leaves the print width alone.
inline constexpr int WIDTH_UNCHANGED = -1;

// The interpreter's read of an immediate-execution or evaluated-input line
// after its prompt: clears the interrupt bit of the state flags and the
// task's interpreter-state word, reads the line through the current task's
// read_input_line and adds the time waited to the task's keying time.
// LINE_READ with the line in `line`; LINE_NOT_READ when no line came (an
// interrupt, or no task), `line` then empty.
int read_input_with_keying_time(std::vector<uint8_t>& line, Workspace* ws);

// Character input after a prompt: the prompt as the front end shows it
// (read_text) is laid over `buffer`, then a line is read.  When the prompt
// replacement is not empty, the line's leading characters that equal the
// prompt's each become the replacement character.  The result is at most
// `limit` characters in `buffer`, its length in `length`.  LINE_READ or
// LINE_NOT_READ (interrupted: the caller raises INTERRUPT).
int read_input_for_prompt(uint8_t* buffer, size_t limit, int& length, Workspace* ws);

// The conversions between the interpreter's character arrays and host
// text.  array_to_text: the character scalar, vector or one-row matrix at
// `array` (an empty vector of any type is empty text) as host text of at
// most `maximum` characters; 0, ERR_RANK for another character array,
// ERR_DOMAIN for another array, ERR_LENGTH for more characters.
int array_to_text(Workspace* ws, uint64_t array, std::string& text, size_t maximum);
// At most `limit` characters of host text (one byte each).
std::string first_characters(const char* text, size_t limit);
// Waits `ms` milliseconds, at most 100 ms, for the delay loops; there are no
// window messages to let through in this engine.
void wait_with_messages(int ms);
