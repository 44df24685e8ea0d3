// Number scanning: a run of numbers separated by blanks becomes one numeric
// constant token (Boolean, integer or float), or, in the values-only mode of
// the transfer-form reader, a run of values left in the workspace.
//
// Invariants:
// - A run of integers takes the integer path, which never touches floating
//   point; any other run is scanned number by number into a decimal mantissa
//   and exponent that decide the constant's type, while the value itself is
//   the double nearest to the decimal text.
// - While a run is scanned each number occupies 8 bytes at the write
//   position (a big-endian binary64); the constant is converted to its type
//   in place when the run ends.
// - Scanning never reports a malformed number: a character that cannot
//   continue a number ends it; a stray . or ¯ becomes a token of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/tokeniser.h"
#include "engine/runtime/workspace.h"

// Scanner flags of one number; bits 6 and 7 carry over the whole run.
enum ScanFlag : uint32_t {
    NF_NEGATIVE = 1u << 0,
    NF_DIGIT = 1u << 1,             // a mantissa digit was seen
    NF_POINT = 1u << 2,
    NF_NEGATIVE_EXPONENT = 1u << 3,
    NF_SIGNIFICANT = 1u << 4,       // a digit other than a leading zero
    NF_STARTED = 1u << 5,
    NF_NOT_BOOLEAN = 1u << 6,
    NF_FLOAT = 1u << 7,
    NF_EXPONENT_OVERFLOW = 1u << 8,
    NF_STOPPED = 1u << 9,           // stopped at a character that cannot continue the number
};
inline constexpr uint32_t NF_RUN_FLAGS = NF_NOT_BOOLEAN | NF_FLOAT;

// How a numeric run ended.
enum ScanEnd : uint8_t {
    SCAN_TEXT_ENDED = 0,  // the text ended inside the run
    SCAN_NEXT_CHAR = 1,   // the run ended at `c`, which the tokeniser treats next
    SCAN_STRAY_CHAR = 2,  // `c` (a . or ¯) cannot belong to a number: a token of its own
};
struct ScanOutcome {
    ScanEnd kind;
    uint8_t c;
};

// Values-only results: the number count, the chosen type and the payload.
inline uint64_t& scan_count(Workspace* ws) { return ws_ref<uint64_t>(ws, SCAN_COUNT_POS); }
inline uint64_t& scan_payload(Workspace* ws) { return ws_ref<uint64_t>(ws, SCAN_PAYLOAD_POS); }
inline uint8_t& scan_type(Workspace* ws) { return ws_ref<uint8_t>(ws, SCAN_TYPE_POS); }

// Scans the run that begins with `first`, just taken from `t`.  With a line
// the run becomes a constant token at the line's write position; without
// one (the values-only mode) the values are written from `write_pos` on and
// their count, type and start are left in the fields above.
ScanOutcome scan_numeric_constant(uint8_t first, CommandCursor& t, LineWriter* line, uint64_t write_pos,
                                  Workspace* ws);

// The type a run will get (5, 7 or 9), looked ahead over `text`, which
// starts with the run's first character.
uint8_t classify_numeric_run(const uint8_t* text, uint64_t length);

// One number of a run.
struct ScannedNumber {
    uint32_t flags;  // as passed in (the run flags), with this number's bits
    double value;    // when NF_STARTED is set
    bool at_end;     // the text ended with the number
    uint8_t next;    // otherwise the character taken after it
};

// Scans one number starting with `c`, already taken from `t`; `run_flags`
// carries bits 6 and 7 of the run so far.  Leaves the value in R as well.
ScannedNumber scan_number(uint8_t c, uint32_t run_flags, CommandCursor& t, Workspace* ws);

// Multiplies the mantissa by 10 and adds d when the result stays below
// 2^63; false (mantissa unchanged) otherwise.
bool accumulate_digit(unsigned d, uint64_t& mantissa);

// The typed exponent (negated under NF_NEGATIVE_EXPONENT) plus the exponent
// from the digit positions; sets NF_FLOAT, and NF_EXPONENT_OVERFLOW when the
// sum does not fit 16 bits.
int32_t combine_exponent(int32_t typed, int32_t digit_exponent, uint32_t& flags);

// A digit, . or ¯.
bool continues_number(uint8_t c);

// The value of the scanned number as a double, also left in R.  `decimal` is
// the number's text in the form the standard parser reads (digits, point,
// 'e', exponent, a leading '-'); the mantissa and exponent decide the flags:
// NF_FLOAT when the mantissa is 2^32 or more, when it does not fit a signed
// 32-bit integer (except exactly −2^31 for a negative number) or when the
// exponent overflowed; NF_NOT_BOOLEAN when the mantissa is neither 0 nor 1.
// The value is the nearest double; beyond the largest finite double it is
// that double of its sign, below the smallest normal double it is 0.
double decimal_to_extended(uint32_t& flags, uint64_t mantissa, int64_t exponent, std::string_view decimal,
                           Workspace* ws);
