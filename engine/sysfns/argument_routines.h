// Small routines shared by the system-function handlers: checking and
// fetching scalar arguments, reading small-integer lists and decimal text,
// building runs of character codes, splitting a packed date and time,
// finding a stored system variable by name, measuring and trimming runs of
// fill elements, and the session's connect time.
//
// Invariants:
// - The argument routines read the argument cursors the dispatcher loaded
//   (register A the left argument, register B the right) and raise their
//   errors in a fixed order (type, rank or length, value), before the
//   caller changes anything.
// - A routine that walks an argument leaves its cursor at the first element.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/command_call.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/workspace.h"

// A two-digit year below this is in the 2000s, otherwise in the 1900s: the
// one pivot of every packed date the engine reads.
inline constexpr unsigned TWO_DIGIT_YEAR_PIVOT = 91;

// Writes the n character codes c, c + 1, … at `destination`; returns the
// position after them.
uint8_t* fill_code_run(unsigned n, uint8_t first_code, uint8_t* destination);

// The seven numbers of a time stamp (year, month, day, hour, minute,
// second, millisecond) of a time of day in milliseconds and a packed date
// (month × 10000 + day × 100 + two-digit year).
inline constexpr unsigned TIME_STAMP_COUNT = 7;
void split_date_time(uint32_t milliseconds, uint32_t packed_date, int64_t (&out)[TIME_STAMP_COUNT]);

// The right argument as a Boolean scalar: DOMAIN ERROR for characters,
// LENGTH ERROR for any count but one, DOMAIN ERROR for a value other than
// 0 or 1.
int boolean_right_scalar(Workspace* ws);

// Checks the left argument as a list of small integers: RANK ERROR above
// rank 1, DOMAIN ERROR for characters or an element that is not a
// non-negative integer.  An empty argument passes.
void small_integer_list_left(Workspace* ws);

// The next element of the left argument as an ExtendedValue.
void left_as_extended(ExtendedValue& out, Workspace* ws);

// The left argument as one integer: DOMAIN ERROR for characters or a value
// that is not an integer, RANK ERROR for any count but one.
int64_t integer_left_scalar(Workspace* ws);

// Decimal digits up to a blank or the end of the text: their value, or −1
// when another character comes first.  The cursor moves past the digits.
int64_t read_decimal_from_text(CommandCursor& text);

// The position of the stored system variable (stored_variable_position,
// core/sysvars.h) named by the `length` characters in the name buffer (−1
// for a length above 7); `table_start` receives the table's workspace
// offset.
int64_t find_stored_variable_slot(unsigned length, uint64_t& table_start, Workspace* ws);

// The fill element runs are measured against: a character, or a number
// compared tolerantly.
struct FillElement {
    uint8_t character;
    double number;
};

// Walks the right argument's elements: the length of the longest stretch
// between fill elements; `fills_met` receives the number of fill elements.
uint64_t longest_delimited_run(uint64_t& fills_met, const FillElement& fill, Workspace* ws);

// Steps back from element `end` of the right argument over fill elements;
// the position after the last element before `end` that differs (`first`
// when all do).
uint64_t trim_trailing_fill(uint64_t first, uint64_t end, const FillElement& fill, Workspace* ws);

// The right argument as a list of names: the rows of a character matrix,
// or the words of a character vector separated by blanks (DOMAIN ERROR for
// other types, RANK ERROR above rank 2).
std::vector<std::vector<uint8_t>> name_list_argument(Workspace* ws);

// Results.  Each pushes one new temporary array, whole, on the operand
// stack; data given by address lies outside the workspace (the allocation
// may move everything inside it).
// An array of `n` elements of `type` with the shape given; returns the
// address of its data, valid until the next allocation.
uint8_t* push_new_array(uint8_t type, uint64_t n, std::initializer_list<uint64_t> shape, Workspace* ws);
void push_integer_vector(const int64_t* values, uint64_t n, Workspace* ws);
void push_integer_scalar(int64_t value, Workspace* ws);
void push_integer_matrix(uint64_t rows, uint64_t columns, const int64_t* values, Workspace* ws);
void push_character_vector(const uint8_t* text, uint64_t n, Workspace* ws);
void push_character_matrix(uint64_t rows, uint64_t columns, const uint8_t* text, Workspace* ws);
// A character matrix of one row per name, as wide as the longest, padded
// with blanks.
void push_name_rows(const std::vector<std::vector<uint8_t>>& names, Workspace* ws);
// A nested vector of character vectors, one per text (at least one).
void push_text_vectors(const std::vector<std::vector<uint8_t>>& texts, Workspace* ws);

// The handler's pushed result is a niladic value: it replaces the call's
// three items in the result register.  Returns the executor's next state.
int niladic_result(Workspace* ws);
