// The functions that inspect and change names given as text: the name
// class (⎕NC), expunging (⎕EX), attributes (⎕AT) and the stop and trace
// settings of function lines (⎕STOP, ⎕TRACE), and the lookups of a name
// text that they and the function-text functions share.
//
// Invariants:
// - A name text that is invalid or undefined never raises an error: it
//   gives 0, ¯1 or a row of zeros.  Errors are raised only for the types
//   and shapes of arguments, before anything changes.
// - A function on the state indicator is never expunged.
// - The stop and trace settings are the LINE_STOP and LINE_TRACE bits of
//   each body line's flag byte (function_record.h); the header is line 0
//   and never carries them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

// Codes of the handlers in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_EX = 3383;
inline constexpr uint16_t CODE_QUAD_NC = 3385;
inline constexpr uint16_t CODE_QUAD_STOP_MONADIC = 3387;
inline constexpr uint16_t CODE_QUAD_TRACE_MONADIC = 3388;
inline constexpr uint16_t CODE_QUAD_AT = 3418;
inline constexpr uint16_t CODE_QUAD_STOP_DYADIC = 3419;
inline constexpr uint16_t CODE_QUAD_TRACE_DYADIC = 3420;

// The name class of a symbol class.
int name_class_of_symbol_class(uint8_t symbol_class);

// The symbol of a name text (APL characters; blanks around it allowed)
// that names a defined function or operator: its position relative to the
// system-variable table, or false.
bool lookup_function_name(const uint8_t* text, uint64_t length, uint64_t& rel, Workspace* ws);
// The header record of the defined function or operator that a name text
// names, or of the method or operator Member that a text Name.Member names
// in the class of the class or object Name holds; 0 for none.
uint64_t lookup_function_header(const uint8_t* text, uint64_t length, Workspace* ws);

// The names of the right argument: a character scalar or vector is one
// name, a character matrix one per row with trailing blanks dropped.
// RANK ERROR above rank 2, DOMAIN ERROR for numbers.
std::vector<std::vector<uint8_t>> right_argument_names(Workspace* ws);

// Erases the symbol at `rel`: true when it was erased.  Undefined names,
// labels, system names and functions on the state indicator stay.
bool expunge_name(uint64_t rel, Workspace* ws);
// The same for a function that the state indicator runs too: its levels
// are the caller's to mark as damaged.
bool expunge_name_in_use(uint64_t rel, Workspace* ws);

// True when the function of the symbol at `rel` is running or suspended.
bool function_on_state_indicator(uint64_t rel, Workspace* ws);

int quad_nc_monadic(Workspace* ws);
int quad_ex(Workspace* ws);
int quad_at(Workspace* ws);
int quad_stop_monadic(Workspace* ws);
int quad_trace_monadic(Workspace* ws);
int quad_stop_dyadic(Workspace* ws);
int quad_trace_dyadic(Workspace* ws);
