// The R bridge's own interface between its units: the embedded R session,
// the handles APL holds on R values, text between interpreter characters
// and R's UTF-8 strings, and the conversion of values in both directions.
//
// Every routine here that calls R runs inside `run_in_r` (an R top-level
// context), so an R error ends the routine and never unwinds past the
// bridge; such routines keep only trivially destructible locals.
#pragma once

#define R_NO_REMAP
#include <Rinternals.h>

#include <cstdint>

#include "common/plugin_abi.h"
#include "common/wsobj.h"

namespace r_bridge {

using L = Wsobj64;

// Handles: 0 the null reference, the three constants below, any other value
// a node of the protection list.
enum : uintptr_t { HANDLE_NULL = 0, HANDLE_SESSION = 1, HANDLE_NA = 3, HANDLE_NAN = 5 };

bool is_fixed_handle(uintptr_t handle);

// Flags of `r_to_apl_array`: bit 0 is the caller's return flag (a reference
// rather than a value); the others choose the parts of a complex value and
// unboxing (lists, data frames, factors and time series converted).
enum : int {
    CONVERT_REFERENCE = KOVA_RETURN_REFERENCE,
    CONVERT_REAL_PARTS = 0x1000,
    CONVERT_IMAGINARY_PARTS = 0x2000,
    CONVERT_UNBOX = 0x4000
};
// Flag of `apl_array_to_r`: the argument is a nested array of real and
// imaginary pairs.
enum : int { CONVERT_COMPLEX = 0x800 };

// Messages the bridge writes.
namespace text {
constexpr const char* SYNTAX_ERROR = "R syntax error parsing expression";
constexpr const char* UNKNOWN_ERROR = "Unknown error signalled by R interpreter";
constexpr const char* COMPLEX_NEEDS_ARGUMENTS = "Class 'complex' requires arguments";
constexpr const char* CLASS_NOT_FOUND = "Class not found";
constexpr const char* NO_CLASS_REFERENCES = "Class references not supported in R";
constexpr const char* CANNOT_DUPLICATE = "Could  not duplicate object";
constexpr const char* NO_EXCEPTION_OBJECTS = "Exception objects not supported in R interface";
constexpr const char* SESSION_AS_ARGUMENT = "Cannot pass reference to R object as argument";
constexpr const char* EXPECTING_PAIRS = "Expecting nested array of numeric real/imaginary pairs";
constexpr const char* EXPECTING_FLOATS = "Expecting floats and NAs/NaNs only";
constexpr const char* NO_QUIT = "R cannot be ended from the APL session";
}  // namespace text

// --- the session -----------------------------------------------------------

// Starts R once per process: 0, or 12 when R's home folder is not found.
int start_r();
bool r_running();
// True on the thread that started R (and before R runs).
bool on_r_thread();

// Runs `body` in an R top-level context; false when an R error ended it.
template <class F>
bool run_in_r(F& body) {
    return R_ToplevelExec([](void* p) { (*static_cast<F*>(p))(); }, &body);
}

// --- handles ---------------------------------------------------------------

// The handle of a new protection-list node holding `value` (R's NULL gives
// the null handle).
uintptr_t protect_r_object(SEXP value);
// The value a handle stands for: R's NULL for the null handle and the
// constants, else the node's value.
SEXP r_object_from_handle(uintptr_t handle);
// Makes the node of `handle` hold `value` instead.
void replace_r_object(uintptr_t handle, SEXP value);
// Unlinks a node; the constants are ignored.
void release_r_object(uintptr_t handle);
// Forgets the list (releasing its hold on R when `release` is set).
void clear_protection_list(bool release);

// --- console output and errors ----------------------------------------------

// While a capture is on, R's console output is written to `buffer` with
// line ends folded to CR; `capture_overflowed` tells whether it reached the
// capacity.
void begin_capture(char* buffer, int64_t capacity);
int64_t end_capture();
bool capture_overflowed();

// The last R error text into `errmsg` and into the last-error text.
void report_r_error(char* errmsg, const _ExportedProcs* procs);
// A fixed message into `errmsg`.
void report_message(const char* message, char* errmsg, const _ExportedProcs* procs);
const char* last_error_text();
void forget_last_error();

// --- text -----------------------------------------------------------------

// Interpreter characters to UTF-8 into a buffer that lives until the next
// call; the result is NUL-ended.
const char* utf8_of_apl(const uint8_t* chars, uint64_t count, const _ExportedProcs* procs);
// UTF-16 units to UTF-8, likewise.
const char* utf8_of_unicode(const uint16_t* units, uint64_t count);
// Host text (a member name) to UTF-8, likewise.
const char* utf8_of_host(const char* host, const _ExportedProcs* procs);
// UTF-8 text to interpreter characters: writes at most `limit` characters to
// `out` (which may be `text` itself: the result never runs ahead of the
// source) and answers the count written, or -1 when the text is longer.
// With `fold_line_ends` LF and CR LF become one CR.
int64_t apl_of_utf8(const char* text, uint64_t length, uint8_t* out, uint64_t limit, bool fold_line_ends,
                    const _ExportedProcs* procs);
// A character vector record of a UTF-8 text: 0 or 4.
int write_utf8_text(uint8_t* area, const char* text, int64_t ws_free, const _ExportedProcs* procs);

// --- evaluation ---------------------------------------------------------------

// Parses a UTF-8 text as one R expression: its first expression, or null.
SEXP parse_r_text(const char* text);
// Evaluates `expression` in the global environment: the value (protected
// once by the caller's duty), or null after an R error.
SEXP evaluate(SEXP expression);
// An argument that stands for `value` itself when placed in a call (symbols
// and calls are quoted).
SEXP call_argument(SEXP value);

// --- conversion ---------------------------------------------------------------

// Writes `value` as one record at `area`: 0 or an error number.
int r_to_apl_array(SEXP value, uint8_t* area, int64_t ws_free, int flags, const _ExportedProcs* procs);
// An object-reference scalar holding `handle` (24 bytes, within the
// smallest result area).
int write_object_scalar(uint8_t* area, uintptr_t handle);
// A new R value for an argument record, protected once (the caller
// unprotects it): 0 or an error number with its message in `errmsg`.
int apl_array_to_r(const uint8_t* arg, SEXP* result, int flags, const _ExportedProcs* procs, char* errmsg);
// The arguments of a method call as an R list, protected once: a scalar or
// a character vector is one argument, any other vector one argument per
// element.  0 or an error number.
int method_arguments_to_r(const uint8_t* args, SEXP* result, const _ExportedProcs* procs, char* errmsg);

}  // namespace r_bridge
