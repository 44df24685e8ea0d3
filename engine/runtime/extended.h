// Extended precision: the interpreter's 80-bit software real and the
// arithmetic on it, done with integer instructions only.
//
// Invariants:
// - The value of an ExtendedValue with biased exponent e and 64-bit mantissa
//   m is (−1)^sign · m · 2^(e − 16383 − 63).  Every non-zero value produced
//   here is normalised (bit 63 of m set); zero is all fields 0, never a
//   negative zero.
// - Every operation truncates; there is no rounding mode.  The results are
//   specified to the bit, because saved workspaces, number scanning and the
//   digit generator depend on them.
// - The registers A (left operand), B (right operand) and R (result) and the
//   comparison tolerance live in the workspace record, each in a 16-byte
//   slot: the ExtendedValue, then the element's array type byte (5, 7, 9, 11
//   or 14) at slot byte 12.  A character element is held in the low byte of
//   sign_exponent.
// - Nothing here allocates; errors are raised through the error raisers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/workspace.h"

struct ExtendedValue {
    uint16_t sign_exponent;  // bit 15 sign, bits 14..0 exponent biased by 16383
    uint32_t mantissa_high;  // bit 31 is the explicit leading 1 of a non-zero value
    uint32_t mantissa_low;
};
static_assert(sizeof(ExtendedValue) == 12);

inline constexpr uint16_t EXTENDED_SIGN = 0x8000;
inline constexpr uint16_t EXTENDED_EXPONENT_MASK = 0x7FFF;
inline constexpr int EXTENDED_BIAS = 16383;
inline constexpr int EXTENDED_MAX_EXPONENT = 0x7FFF;

inline constexpr ExtendedValue EXTENDED_ZERO = {0, 0, 0};
inline constexpr ExtendedValue EXTENDED_ONE = {0x3FFF, 0x80000000, 0};
inline constexpr ExtendedValue EXTENDED_RANDOM_MODULUS = {0x401D, 0xFFFFFFFE, 0};  // 2147483647

inline uint64_t extended_mantissa(const ExtendedValue& v) {
    return uint64_t(v.mantissa_high) << 32 | v.mantissa_low;
}
inline void set_extended_mantissa(ExtendedValue& v, uint64_t m) {
    v.mantissa_high = uint32_t(m >> 32);
    v.mantissa_low = uint32_t(m);
}
inline int extended_biased_exponent(const ExtendedValue& v) { return v.sign_exponent & EXTENDED_EXPONENT_MASK; }
inline bool extended_is_negative(const ExtendedValue& v) { return v.sign_exponent & EXTENDED_SIGN; }
inline bool extended_is_zero(const ExtendedValue& v) {
    return v.sign_exponent == 0 && v.mantissa_high == 0 && v.mantissa_low == 0;
}

// The type byte of a register slot.
inline constexpr uint64_t EXT_TYPE_IN_SLOT = 12;

inline ExtendedValue& ext_a(Workspace* ws) { return ws_ref<ExtendedValue>(ws, EXT_A_POS); }
inline ExtendedValue& ext_b(Workspace* ws) { return ws_ref<ExtendedValue>(ws, EXT_B_POS); }
inline ExtendedValue& ext_r(Workspace* ws) { return ws_ref<ExtendedValue>(ws, EXT_R_POS); }
inline ExtendedValue& ext_ct(Workspace* ws) { return ws_ref<ExtendedValue>(ws, EXT_CT_POS); }
inline uint8_t& ext_type_a(Workspace* ws) { return ws_ref<uint8_t>(ws, EXT_A_POS + EXT_TYPE_IN_SLOT); }
inline uint8_t& ext_type_b(Workspace* ws) { return ws_ref<uint8_t>(ws, EXT_B_POS + EXT_TYPE_IN_SLOT); }
inline uint8_t& ext_type_r(Workspace* ws) { return ws_ref<uint8_t>(ws, EXT_R_POS + EXT_TYPE_IN_SLOT); }
inline ExtendedValue& ext_residue_modulus(Workspace* ws) { return ws_ref<ExtendedValue>(ws, EXT_RESIDUE_MODULUS_POS); }
inline ExtendedValue& ext_residue_value(Workspace* ws) { return ws_ref<ExtendedValue>(ws, EXT_RESIDUE_VALUE_POS); }

// Powers of ten, largest first, for decimal scaling in number scanning and
// digit generation.  The entries for 10^50, 10^100 and 10^200 are fixed
// words, not truncations of the exact powers: scanned and written numbers
// depend on them bit for bit.
struct PowerOfTen {
    uint16_t power;
    ExtendedValue value;
};
inline constexpr int POWER_OF_TEN_COUNT = 8;
extern const PowerOfTen POWERS_OF_TEN[POWER_OF_TEN_COUNT];

// Register operations.

// R = A + B.  DOMAIN ERROR when the exponent overflows.
void extended_add(Workspace* ws);

// B = −B in place; a zero B is left as it is.
void extended_negate(Workspace* ws);

// R = A × B; 4 on success, 0 when the exponent leaves the format (R then
// undefined).
int extended_multiply(Workspace* ws);

// R = A × B; DOMAIN ERROR where extended_multiply fails.
void extended_multiply_checked(Workspace* ws);

// R = A ÷ B; 4 on success, 0 when the exponent leaves the format.  B must
// not be zero: every caller tests its divisor first.
int extended_divide(Workspace* ws);

// 4 when A < B (signed values), else 0.
int extended_compare(Workspace* ws);

// 4 when x < y (signed values), else 0.
int extended_less_by_value(const ExtendedValue& x, const ExtendedValue& y);

// 0 when A and B are equal word for word, else 4.
int extended_compare_same_exponent(Workspace* ws);

// B = the exact floor of R (toward minus infinity); 1 when R had a
// fractional part, else 0.
int extended_floor_exact(Workspace* ws);

// R = ⌊B and R = ⌈B; tolerant by ⎕CT when B's type byte says float,
// otherwise R = B.
void extended_floor(Workspace* ws);
void extended_ceiling(Workspace* ws);

// R = A|B, the residue of B modulo A, tolerant by ⎕CT.  Keeps A and B in the
// residue fields.  DOMAIN ERROR when its divide or multiply overflows.
void extended_residue(Workspace* ws);

// A and B ordered by magnitude, signs ignored (A counts as the larger when
// the magnitudes are equal).
struct AlignedOperands {
    ExtendedValue larger;
    ExtendedValue smaller;
    bool larger_is_left;
};
void extended_align_operands(Workspace* ws, AlignedOperands& out);

// Conversions.

// Exact; −2^63 gives the exponent word 0xC03E with mantissa 2^63.
ExtendedValue integer_to_extended(int64_t v);

// Exact.  A double whose upper 32 bits are 0 or only the sign bit (±0 and
// the smallest subnormals) gives 0.
ExtendedValue double_to_extended(double d);

// The same without the test on the upper 32 bits (only ±0 gives 0).
// Infinities and NaNs become 2^1024 times their mantissa.
ExtendedValue double_bits_to_extended(double d);

// The double that v truncates to.  A value below the normal range of
// doubles gives +0; DOMAIN ERROR for a value of 2^1024 or more.
double extended_to_double(const ExtendedValue& v, Workspace* ws);

// 4 with the integer in `out` when v counts as an integer, else 0.  With u
// the unbiased exponent: u < −46 gives 0; −46 ≤ u < 0 or u > 52 fails;
// otherwise the fraction, in units of 2^−(63−u), must be at most 2^(t−1) or
// at least 2^(63−u) − 2^(t−1) + 1, with t = 20 for u ≤ 32 and 52 − u above;
// the result is the rounded magnitude with the sign applied.
int extended_to_integer(const ExtendedValue& v, int64_t& out);

// extended_to_integer of a double (zero and subnormals give 0).
int double_words_to_integer(double d, int64_t& out);

// The double that an integer converts to, truncated to 53 significant bits,
// without range tests; used to show an integer in exponent form.
double split_double_for_display(int64_t v);

// Shifts the mantissa left until its top bit is set, lowering the exponent
// by one per shift while it is above 0; returns the final exponent (0 for a
// zero mantissa).
int normalise_mantissa(int exponent, uint64_t& mantissa);

// Element i of the data at workspace offset `data`: the 64-bit integer when
// B's type byte is integer and `bit_flag` is 0, else Boolean bit i as 0 or 1.
int64_t element_int_or_bit(uint64_t i, uint64_t data, Workspace* ws, int bit_flag);
