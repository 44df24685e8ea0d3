// The function lister: turns an encoded line (a LineRecord) back into text
// for the function editor's displays and the error report, and finds the
// output column of a chosen token so that the report can put its caret
// under it.
//
// Spacing rules of a reconstructed line: a blank between two names and
// between a name and a constant, none beside a primitive; " ⋄ " between
// statements; two blanks of indent per control-structure level of a body
// line (the header and comment-only lines are not indented); control words
// as they stand in the control-word table, colon included.
//
// Invariants:
// - The lister raises no errors and allocates nothing: it only reads the
//   record and prints through print_char.
// - `state_flags` bit 0 (listing in progress) is set while a line is listed,
//   so that numbers are written with full precision, and restored after.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/runtime/workspace.h"

// Prints one line and ends it with a carriage return.  `mark` is the
// executor's count of tokens read on the line (tokens_read; 0 marks none):
// before the token it names is printed, `caret_column` and `saved_line`
// take the output column and line.  With `use_kept_text`, a body line that
// carries its typed text is printed from that text.
void list_function_line(uint64_t record, uint32_t mark, bool use_kept_text, Workspace* ws);

// True when the line has no label and its first statement is a comment
// alone: such a line is listed without indent.
bool is_comment_only_line(uint64_t line, Workspace* ws);

// The stored text of the comment that ends a line, after its ⍝, as the
// workspace positions [text, end); false for a line without a comment.
bool trailing_comment_text(uint64_t line, Workspace* ws, uint64_t& text, uint64_t& end);

// Prints the kept source text of a body line, its trailing comment after it,
// and a carriage return; false (nothing printed) when the line keeps no text.
bool list_kept_text(uint64_t record, Workspace* ws);

// The symbol token of the running function (NO_FUNCTION_TOKEN when none):
// a function that localises its own name is named through the
// localisation record that `current_function` then points at.
uint16_t running_function_token(Workspace* ws);

// Ends the current output line, then prints the running function's name,
// its line number in brackets and a blank: F[3] .
void print_si_line_prefix(Workspace* ws);

// The prefix of a line shown in an error report: the state-indicator prefix
// while a defined function runs (state_flags bit 6 clear), else the
// six-blank prompt.
void print_si_prefix_unless(Workspace* ws);

// Lists the line being executed after its prefix, for the error report,
// without ending the output line; `caret_column` is left at the column of
// the token where execution stopped (0 when it stopped at none).  Lines of
// a running function are indented by their control level.  An interrupt
// taken as a function's next line was about to start lists that line; one
// that stopped a function's line at no token marks the line's start.
// False when there is no line to list.
bool list_line_for_report(Workspace* ws);

// Runs `print` with session output going to the free workspace above the
// heap, and gives what it printed (APL code).  False when it did not fit.
bool printed_text(Workspace* ws, const std::function<void()>& print, std::string& text);

// The lines of the function whose header record is `header` as listed
// (from their kept text where they have it), each ended by a carriage
// return.  False when they did not fit.
bool listed_function_text(uint64_t header, Workspace* ws, std::string& text);
