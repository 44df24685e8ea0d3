// Function text: the canonical representation of a defined function or
// operator (⎕CR) and the fixing of a function from lines of text (⎕FX),
// which the front end's definition requests share.
//
// Invariants:
// - ⎕CR never raises an error for a name that is unknown or names no
//   function: it gives the empty result of its form.
// - ⎕FX reports a bad definition through its result (the index of the line
//   at fault), never by an error; errors are raised only for the shapes and
//   types of its arguments.  A text that fails leaves the workspace as it
//   was, a function it would have replaced included.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/runtime/workspace.h"

// Codes of the handlers in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_CR_MONADIC = 3382;
inline constexpr uint16_t CODE_QUAD_FX_MONADIC = 3384;
inline constexpr uint16_t CODE_QUAD_CR_DYADIC = 3416;
inline constexpr uint16_t CODE_QUAD_FX_DYADIC = 3417;

// Forms of a function's text.
enum TextForm : int64_t {
    TEXT_MATRIX = 0,   // a character matrix, one row per line
    TEXT_VECTOR = 1,   // one character vector, carriage returns between lines
    TEXT_NESTED = 2,   // a nested vector of one character vector per line
};

// The lines of the function whose header record is `header`, as listed.
// WS FULL when they do not fit the free workspace.
std::vector<std::vector<uint8_t>> function_lines(uint64_t header, Workspace* ws);

// Pushes the text of the function whose header record is `header` in
// `form`; a locked function gives a 0-by-0 character matrix.
void function_definition_text(uint64_t header, TextForm form, Workspace* ws);
// Pushes lines of text in `form`: a matrix padded with blanks, one vector
// with carriage returns between the lines, or a vector of lines.
void push_text_lines(const std::vector<std::vector<uint8_t>>& lines, TextForm form, Workspace* ws);

// A line of text to fix, or nothing for an item that is not character text.
using FixLine = std::optional<std::vector<uint8_t>>;

// Fixes a function from `lines`, the first its header.  On success the
// function's symbol position (relative to the system-variable table);
// otherwise 0 with `failed_line` the index (from 0) of the line at fault
// (0 for no lines; the line it came to when an interrupt stopped it).  The error fields (⎕ET, ⎕LER) are left as they were.
// `before_finish`, when given, is called with the symbol position once the
// text is accepted and before the definition replaces the name's meaning,
// so that what it allocates (a result) cannot fail after the change: an
// error it raises gives the text up with nothing changed.
using BeforeFixFinish = void (*)(uint64_t position, Workspace* ws);
uint64_t fix_definition_from_lines(const std::vector<FixLine>& lines, uint64_t& failed_line, Workspace* ws,
                                   BeforeFixFinish before_finish = nullptr);

// The lines of a character vector, split at carriage returns (and line
// feeds too when `at_line_feeds`).
std::vector<FixLine> lines_of_text(const uint8_t* text, uint64_t length, bool at_line_feeds);

int canonical_representation_of_name(Workspace* ws);
int canonical_representation_dyadic(Workspace* ws);
int quad_fx_monadic(Workspace* ws);
int quad_fx_dyadic(Workspace* ws);
