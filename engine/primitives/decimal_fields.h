// Decimal fields: what the column formatters (dyadic ⍕, its second
// primitive and ⎕FMT) share.  A number becomes a decimal digit string (a
// float through the digit generator at 15 significant digits, an integer
// exactly), is rounded half away from zero at a decimal place or a number
// of significant digits, and is laid down in a field from its right end.
//
// Invariants:
// - A DecimalNumber holds no trailing zero digits; digits past `count` are
//   zeros, so a float shows its 15 significant digits and then zeros.  A
//   count of 0 is the number zero (the sign is kept for the callers that
//   tell a negative number that rounds to zero).
// - A FieldWriter never writes before its field: a character that finds no
//   free place sets `overflow` instead, and callers stop writing then.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/workspace.h"

// Most digits a DecimalNumber holds: every digit of a 64-bit integer and
// one more for a rounding carry.
inline constexpr int DECIMAL_DIGITS_MAX = 21;

// |value| = 0.d1d2…dcount × 10^position.
struct DecimalNumber {
    uint8_t digit[DECIMAL_DIGITS_MAX];
    int count;
    int position;
    bool negative;
};

// Digits of a float at `precision` (1 to 15) significant digits, rounded
// by the digit generator (an infinity or a NaN as the largest double of
// its sign), and of an integer exactly.
void decimal_of_double(double x, DecimalNumber& d, int precision = 15);
void decimal_of_integer(int64_t v, DecimalNumber& d);

// Digit i counted from the first significant one (0 past the held digits
// and before the first).
inline uint8_t decimal_digit(const DecimalNumber& d, int64_t i) {
    return i >= 0 && i < d.count ? d.digit[i] : 0;
}
inline bool decimal_is_zero(const DecimalNumber& d) { return d.count == 0; }
// Digits before the decimal point (0 for a number below 1).
inline int decimal_integer_digits(const DecimalNumber& d) { return d.position > 0 ? d.position : 0; }

// Rounds half away from zero, keeping the digits down to the place of
// 10^−decimals (decimals may be negative: whole tens, hundreds, …).
void round_to_decimals(DecimalNumber& d, int64_t decimals);
// Rounds half away from zero to `digits` ≥ 1 significant digits.
void round_to_significant(DecimalNumber& d, int digits);

// Characters laid down from the right end of a field towards `begin`.
struct FieldWriter {
    uint8_t* begin;
    uint8_t* at;
    bool overflow;

    FieldWriter(uint8_t* field, uint64_t width) : begin(field), at(field + width), overflow(false) {}
    void put(uint8_t c) {
        if (at == begin) overflow = true;
        else *--at = c;
    }
    uint64_t free_places() const { return uint64_t(at - begin); }
};

// The fixed form without sign: the integer digits (grouped in threes with
// `group` when it is not 0), `point` and `decimals` digits of a number
// already rounded to that many decimals.  With `decimals` 0 the point is
// written only under `point_always`; a number below 1 gets the integer
// digit 0 only under `leading_zero`.
struct FixedStyle {
    uint8_t point;
    uint8_t group;
    bool point_always;
    bool leading_zero;
};
void put_fixed(const DecimalNumber& d, int64_t decimals, const FixedStyle& style, FieldWriter& out);

// The mantissa of the exponent form without sign: the first digit, then
// `point` and the next digits up to `digits` in all (zeros past the held
// ones), of a number already rounded to that many significant digits.
void put_mantissa(const DecimalNumber& d, int64_t digits, uint8_t point, FieldWriter& out);

// The decimal exponent of a rounded number's first digit (0 for zero).
inline int decimal_exponent(const DecimalNumber& d) { return decimal_is_zero(d) ? 0 : d.position - 1; }

// The digits of v ≥ 0, at least `min_digits` of them (leading zeros).
void put_unsigned(uint64_t v, int min_digits, FieldWriter& out);

// One element of an argument: a number, or text (a character, or a
// character item of a mixed array) at workspace offset `text`, valid until
// the next allocation.
enum CellKind : uint8_t { CELL_INTEGER, CELL_FLOAT, CELL_TEXT };
struct Cell {
    CellKind kind;
    int64_t integer;
    double real;
    uint64_t text;
    uint64_t length;
};

// Element i of the array block `b`; an item of a mixed array must be a
// simple scalar or a character vector (DOMAIN ERROR otherwise).
Cell read_cell(uint64_t b, uint64_t i, Workspace* ws);

inline bool cell_is_negative(const Cell& c) { return c.kind == CELL_INTEGER ? c.integer < 0 : c.real < 0; }
inline double cell_as_double(const Cell& c) { return c.kind == CELL_INTEGER ? double(c.integer) : c.real; }
// A number's digits: a float's at 15 significant digits, an integer's all.
void decimal_of_cell(const Cell& c, DecimalNumber& d);
