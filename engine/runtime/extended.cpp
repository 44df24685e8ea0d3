// Extended precision: the arithmetic on the 80-bit software real.
//
// The register operations are thin wrappers around value routines, so that
// the composite operations (exact floor of a negative value, the tolerant
// floor and ceiling, the residue) do not disturb registers they do not
// document as written.  Results are bit-exact to the format's definition:
// every operation truncates, and the two lowest mantissa bits of the
// operands of an addition are dropped before adding.
//
// Results whose biased exponent would fall below 1 are flushed to zero; no
// value converted from a double or an integer comes near that region.

#include "engine/runtime/extended.h"

#include <bit>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"

const PowerOfTen POWERS_OF_TEN[POWER_OF_TEN_COUNT] = {
    {200, {0x4297, 0xA738C6BE, 0xBB12D162}},
    {100, {0x414B, 0x924D692C, 0xA61BE754}},
    {50, {0x40A5, 0x88D8762B, 0xF324CD0E}},
    {25, {0x4052, 0x84595161, 0x401484A0}},
    {10, {0x4020, 0x9502F900, 0x00000000}},
    {5, {0x400F, 0xC3500000, 0x00000000}},
    {2, {0x4005, 0xC8000000, 0x00000000}},
    {1, {0x4002, 0xA0000000, 0x00000000}},
};

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// Biased exponent of the mantissa bits as an integer (the value m · 2^0 has
// biased exponent 16383 + 63).
constexpr int INTEGER_EXPONENT = EXTENDED_BIAS + 63;  // 16446

// Doubles: the extended exponent of the double exponent field 0, and the
// largest extended exponent a finite double can carry.
constexpr int DOUBLE_EXPONENT_OFFSET = 15360;
constexpr int DOUBLE_MAX_EXPONENT = 17406;
constexpr uint64_t DOUBLE_FRACTION_MASK = (uint64_t(1) << 52) - 1;
constexpr uint64_t DOUBLE_SIGN = uint64_t(1) << 63;

constexpr uint64_t TOP_BIT = uint64_t(1) << 63;

ExtendedValue make_value(uint16_t sign_exponent, uint64_t mantissa) {
    ExtendedValue v{};
    v.sign_exponent = sign_exponent;
    set_extended_mantissa(v, mantissa);
    return v;
}

bool same_words(const ExtendedValue& x, const ExtendedValue& y) {
    return x.sign_exponent == y.sign_exponent && x.mantissa_high == y.mantissa_high &&
           x.mantissa_low == y.mantissa_low;
}

ExtendedValue magnitude(ExtendedValue v) {
    v.sign_exponent &= EXTENDED_EXPONENT_MASK;
    return v;
}

ExtendedValue negated(ExtendedValue v) {
    if (v.sign_exponent != 0) v.sign_exponent ^= EXTENDED_SIGN;
    return v;
}

// Exponent for the arithmetic: 0 stands for a zero operand whatever its
// biased exponent would say.
int unbiased_exponent(const ExtendedValue& v) {
    return v.sign_exponent == 0 ? 0 : extended_biased_exponent(v) - EXTENDED_BIAS;
}

// x smaller than y in magnitude: exponent, then the mantissa words.
bool magnitude_less(const ExtendedValue& x, const ExtendedValue& y) {
    int ex = extended_biased_exponent(x), ey = extended_biased_exponent(y);
    if (ex != ey) return ex < ey;
    return extended_mantissa(x) < extended_mantissa(y);
}

// The value as one signed number whose order is the order of the values:
// exponent above mantissa, negated for a negative value.
i128 ordering_key(const ExtendedValue& v) {
    i128 key = i128(u128(extended_biased_exponent(v)) << 64 | extended_mantissa(v));
    return extended_is_negative(v) ? -key : key;
}

// A result of sign, unbiased exponent and normalised mantissa; false when
// the exponent is beyond the format, a flush to zero below it.
bool pack_result(uint16_t sign, int exponent, uint64_t mantissa, ExtendedValue& out) {
    int biased = exponent + EXTENDED_BIAS;
    if (biased > EXTENDED_MAX_EXPONENT) return false;
    out = (mantissa == 0 || biased < 1) ? EXTENDED_ZERO : make_value(uint16_t(sign | biased), mantissa);
    return true;
}

ExtendedValue add_values(const ExtendedValue& a, const ExtendedValue& b, Workspace* ws) {
    bool b_larger = magnitude_less(a, b);
    const ExtendedValue& x = b_larger ? b : a;
    const ExtendedValue& y = b_larger ? a : b;
    if (y.sign_exponent == 0) return x;

    int d = extended_biased_exponent(x) - extended_biased_exponent(y);
    if (d > 61) return x;
    int64_t xs = int64_t(extended_mantissa(x) >> 2);
    int64_t ys = int64_t(extended_mantissa(y) >> 2);
    if (extended_is_negative(x)) xs = -xs;
    if (extended_is_negative(y)) ys = -ys;
    ys >>= d;  // arithmetic: a negative operand is truncated toward minus infinity

    int64_t sum = xs + ys;  // both below 2^62 in magnitude: no overflow
    if (sum == 0) return EXTENDED_ZERO;
    uint16_t sign = 0;
    if (sum < 0) {
        sum = -sum;
        sign = EXTENDED_SIGN;
    }
    // The sum stands two places below the mantissa's scale: one shift left
    // that sets the top bit means one exponent step up, each further shift
    // one step down from there.
    uint64_t m = uint64_t(sum) << 1;
    int further = std::countl_zero(m);
    m <<= further;
    int exponent = extended_biased_exponent(x) + 1 - further;
    if (exponent > EXTENDED_MAX_EXPONENT) domain_error(ws);
    if (exponent < 1) return EXTENDED_ZERO;
    return make_value(uint16_t(sign | exponent), m);
}

bool multiply_values(const ExtendedValue& a, const ExtendedValue& b, ExtendedValue& out) {
    uint64_t t = uint64_t((u128(extended_mantissa(a)) * extended_mantissa(b)) >> 64);
    int exponent = unbiased_exponent(a) + unbiased_exponent(b);
    if (t & TOP_BIT)
        exponent += 1;
    else
        t <<= 1;
    return pack_result((a.sign_exponent ^ b.sign_exponent) & EXTENDED_SIGN, exponent, t, out);
}

bool divide_values(const ExtendedValue& a, const ExtendedValue& b, ExtendedValue& out) {
    uint64_t dividend = extended_mantissa(a) >> 1;
    uint64_t divisor = extended_mantissa(b) >> 1;
    if (divisor == 0) return false;
    // The dividend's upper half is below the divisor, so the quotient of the
    // restoring division fits 64 bits and equals the exact floor.
    uint64_t q = uint64_t((u128(dividend) << 63) / divisor);
    int exponent = unbiased_exponent(a) - unbiased_exponent(b);
    if (!(q & TOP_BIT)) {
        q <<= 1;
        exponent -= 1;
    }
    return pack_result((a.sign_exponent ^ b.sign_exponent) & EXTENDED_SIGN, exponent, q, out);
}

ExtendedValue multiply_or_fail(const ExtendedValue& a, const ExtendedValue& b, Workspace* ws) {
    ExtendedValue product;
    if (!multiply_values(a, b, product)) domain_error(ws);
    return product;
}

// The exact floor of r into `out`; true when r had a fractional part.
bool floor_exact_value(const ExtendedValue& r, ExtendedValue& out, Workspace* ws) {
    int e = extended_biased_exponent(r);
    if (e >= INTEGER_EXPONENT) {
        out = r;
        return false;
    }
    ExtendedValue truncated = EXTENDED_ZERO;
    bool fraction;
    if (e < EXTENDED_BIAS) {
        fraction = !extended_is_zero(r);
    } else {
        uint64_t fraction_mask = (uint64_t(1) << (INTEGER_EXPONENT - e)) - 1;
        uint64_t m = extended_mantissa(r);
        fraction = (m & fraction_mask) != 0;
        truncated = make_value(r.sign_exponent, m & ~fraction_mask);
    }
    if (extended_is_negative(r) && fraction)
        out = negated(add_values(magnitude(truncated), EXTENDED_ONE, ws));
    else
        out = truncated;
    return fraction;
}

// The tolerance test shared by floor and ceiling: false when |b| ≤ ⎕CT
// (the result is then 0); otherwise the exact floor of b and whether b was
// integral.
bool tolerant_integral(const ExtendedValue& b, ExtendedValue& floor, bool& integral, Workspace* ws) {
    if (!extended_less_by_value(ext_ct(ws), magnitude(b))) return false;
    integral = !floor_exact_value(b, floor, ws);
    return true;
}

// ⌊b: the next integer up when b is within ⎕CT (relative) of it.
ExtendedValue tolerant_floor_value(const ExtendedValue& b, Workspace* ws) {
    ExtendedValue f;
    bool integral = false;
    if (!tolerant_integral(b, f, integral, ws)) return EXTENDED_ZERO;
    if (integral) return f;
    ExtendedValue f1 = add_values(f, EXTENDED_ONE, ws);
    ExtendedValue threshold = add_values(f1, negated(multiply_or_fail(ext_ct(ws), magnitude(f1), ws)), ws);
    return extended_less_by_value(b, threshold) ? f : f1;
}

// ⌈b: the integer below when b is within ⎕CT (relative) of it.
ExtendedValue tolerant_ceiling_value(const ExtendedValue& b, Workspace* ws) {
    ExtendedValue f;
    bool integral = false;
    if (!tolerant_integral(b, f, integral, ws)) return EXTENDED_ZERO;
    if (integral) return f;
    ExtendedValue threshold = add_values(f, multiply_or_fail(ext_ct(ws), magnitude(f), ws), ws);
    return extended_less_by_value(b, threshold) ? f : add_values(f, EXTENDED_ONE, ws);
}

// The double's bits for an extended value whose exponent fits a normal
// double; the 11 lowest mantissa bits and the leading bit are dropped.
uint64_t normal_double_bits(const ExtendedValue& v) {
    uint64_t sign = extended_is_negative(v) ? DOUBLE_SIGN : 0;
    uint64_t exponent = uint64_t(extended_biased_exponent(v) - DOUBLE_EXPONENT_OFFSET);
    return sign | exponent << 52 | ((extended_mantissa(v) >> 11) & DOUBLE_FRACTION_MASK);
}

}  // namespace

void extended_add(Workspace* ws) { ext_r(ws) = add_values(ext_a(ws), ext_b(ws), ws); }

void extended_negate(Workspace* ws) { ext_b(ws) = negated(ext_b(ws)); }

int extended_multiply(Workspace* ws) {
    ExtendedValue product;
    if (!multiply_values(ext_a(ws), ext_b(ws), product)) return 0;
    ext_r(ws) = product;
    return 4;
}

void extended_multiply_checked(Workspace* ws) { ext_r(ws) = multiply_or_fail(ext_a(ws), ext_b(ws), ws); }

int extended_divide(Workspace* ws) {
    ExtendedValue quotient;
    if (!divide_values(ext_a(ws), ext_b(ws), quotient)) return 0;
    ext_r(ws) = quotient;
    return 4;
}

int extended_compare(Workspace* ws) { return extended_less_by_value(ext_a(ws), ext_b(ws)); }

int extended_less_by_value(const ExtendedValue& x, const ExtendedValue& y) {
    return ordering_key(x) < ordering_key(y) ? 4 : 0;
}

int extended_compare_same_exponent(Workspace* ws) { return same_words(ext_a(ws), ext_b(ws)) ? 0 : 4; }

int extended_floor_exact(Workspace* ws) {
    ExtendedValue floor;
    bool fraction = floor_exact_value(ext_r(ws), floor, ws);
    ext_b(ws) = floor;
    return fraction ? 1 : 0;
}

void extended_floor(Workspace* ws) {
    ext_r(ws) = ext_type_b(ws) == TYPE_FLOAT ? tolerant_floor_value(ext_b(ws), ws) : ext_b(ws);
}

void extended_ceiling(Workspace* ws) {
    ext_r(ws) = ext_type_b(ws) == TYPE_FLOAT ? tolerant_ceiling_value(ext_b(ws), ws) : ext_b(ws);
}

void extended_residue(Workspace* ws) {
    ExtendedValue a = ext_a(ws), b = ext_b(ws);
    ext_residue_modulus(ws) = a;
    ext_residue_value(ws) = b;
    if (a.sign_exponent == 0 || b.sign_exponent == 0) {
        ext_r(ws) = b;
        return;
    }
    // The quotient is floored tolerantly whatever the operands' types.
    ExtendedValue q;
    if (!divide_values(b, a, q)) domain_error(ws);
    ExtendedValue floor = tolerant_floor_value(q, ws);
    if (same_words(floor, tolerant_ceiling_value(q, ws))) {
        ext_r(ws) = EXTENDED_ZERO;
        return;
    }
    ext_r(ws) = add_values(b, negated(multiply_or_fail(a, floor, ws)), ws);
}

void extended_align_operands(Workspace* ws, AlignedOperands& out) {
    const ExtendedValue& a = ext_a(ws);
    const ExtendedValue& b = ext_b(ws);
    out.larger_is_left = !magnitude_less(a, b);
    out.larger = out.larger_is_left ? a : b;
    out.smaller = out.larger_is_left ? b : a;
}

ExtendedValue integer_to_extended(int64_t v) {
    if (v == 0) return EXTENDED_ZERO;
    uint16_t sign = v < 0 ? EXTENDED_SIGN : 0;
    // The magnitude of −2^63 is 2^63 itself, already normalised.
    uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    int shift = std::countl_zero(m);
    return make_value(uint16_t(sign | (INTEGER_EXPONENT - shift)), m << shift);
}

ExtendedValue double_to_extended(double d) {
    uint64_t bits = std::bit_cast<uint64_t>(d);
    if (((bits >> 32) & 0x7FFFFFFF) == 0) return EXTENDED_ZERO;
    return double_bits_to_extended(d);
}

ExtendedValue double_bits_to_extended(double d) {
    uint64_t bits = std::bit_cast<uint64_t>(d);
    uint16_t sign = (bits & DOUBLE_SIGN) ? EXTENDED_SIGN : 0;
    int exponent_field = int(bits >> 52) & 0x7FF;
    uint64_t fraction = bits & DOUBLE_FRACTION_MASK;
    if (exponent_field != 0)
        return make_value(uint16_t(sign | (exponent_field + DOUBLE_EXPONENT_OFFSET)), TOP_BIT | fraction << 11);
    if (fraction == 0) return EXTENDED_ZERO;
    // A subnormal: fraction · 2^−1074, normalised.
    int shift = std::countl_zero(fraction);
    return make_value(uint16_t(sign | (DOUBLE_EXPONENT_OFFSET + 12 - shift)), fraction << shift);
}

double extended_to_double(const ExtendedValue& v, Workspace* ws) {
    int e = extended_biased_exponent(v);
    // Values below 2^−1022 have no normal double; they become +0.
    if (e <= DOUBLE_EXPONENT_OFFSET) return 0.0;
    if (e > DOUBLE_MAX_EXPONENT) domain_error(ws);
    return std::bit_cast<double>(normal_double_bits(v));
}

int extended_to_integer(const ExtendedValue& v, int64_t& out) {
    int u = extended_biased_exponent(v) - EXTENDED_BIAS;
    if (u < -46) {
        out = 0;
        return 4;
    }
    if (u < 0 || u > 52) return 0;
    uint64_t m = extended_mantissa(v);
    if (m << (u + 1)) {
        // Round to the nearest integer when the fraction lies within the
        // tolerance of one: t = 20 low bits up to 2^33, fewer above so
        // that the tolerance stays at 2^−12 in absolute size.
        int64_t half_tolerance = 0x7FFFF;
        int64_t keep_mask = ~int64_t(0xFFFFF);
        if (u > 32) {
            half_tolerance >>= u - 32;
            keep_mask >>= u - 32;
        }
        uint64_t rounded = m + uint64_t(half_tolerance);
        if (rounded < m) {
            rounded = TOP_BIT;
            ++u;
            if ((u == 63 && !extended_is_negative(v)) || u > 63) return 0;
        }
        m = rounded & uint64_t(keep_mask);
        if (m << (u + 1)) return 0;
    }
    uint64_t magnitude_bits = m >> (63 - u);
    out = extended_is_negative(v) ? int64_t(uint64_t(0) - magnitude_bits) : int64_t(magnitude_bits);
    return 4;
}

int double_words_to_integer(double d, int64_t& out) { return extended_to_integer(double_bits_to_extended(d), out); }

double split_double_for_display(int64_t v) {
    if (v == 0) return 0.0;
    return std::bit_cast<double>(normal_double_bits(integer_to_extended(v)));
}

int normalise_mantissa(int exponent, uint64_t& mantissa) {
    if (mantissa == 0) return exponent > 0 ? 0 : exponent;
    int shift = std::countl_zero(mantissa);
    if (shift > exponent) shift = exponent > 0 ? exponent : 0;
    mantissa <<= shift;
    return exponent - shift;
}

int64_t element_int_or_bit(uint64_t i, uint64_t data, Workspace* ws, int bit_flag) {
    if (bit_flag == 0 && ext_type_b(ws) == TYPE_INT) return ws_load<int64_t>(ws, data + 8 * i);
    return bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, data)), i) ? 1 : 0;
}
