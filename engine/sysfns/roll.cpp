// The random link and roll.  Limits up to 2^31 − 1 take one step of the
// generator; larger limits combine two steps, in integers below 2^53 and
// above it, and through a fraction in [0, 1) in extended precision between.

#include "engine/sysfns/roll.h"

#include "engine/core/errors.h"
#include "engine/sysfns/extended.h"
#include "engine/sysfns/sysvars.h"

namespace {

constexpr int64_t ONE_STEP_ROLL_LIMIT = int64_t(1) << 31;
constexpr int64_t EXACT_INTEGER_LIMIT = int64_t(1) << 53;

// Biased exponents of 2^31 and 2^40: an extended roll argument below the
// first that is not an integer is refused; below the second, a fraction
// that shows in bits 20 to 23 of the low mantissa word is refused too.
constexpr int LARGE_ROLL_EXPONENT = EXTENDED_BIAS + 31;
constexpr int FRACTION_VISIBLE_EXPONENT = EXTENDED_BIAS + 40;
constexpr uint32_t VISIBLE_FRACTION_BITS = 0x00F00000;

// u = r2 + r1 ÷ 2^31 as an extended value: r2 in the upper mantissa word and
// 2 × r1 in the lower one, scaled so that the upper word is the integer part.
ExtendedValue two_step_fraction_numerator(Workspace* ws) {
    uint32_t r1 = next_random(ws);
    uint32_t r2 = next_random(ws);
    uint64_t mantissa = uint64_t(r2) << 32 | uint32_t(r1 << 1);
    int exponent = normalise_mantissa(LARGE_ROLL_EXPONENT, mantissa);
    ExtendedValue u = EXTENDED_ZERO;
    if (mantissa != 0) {
        u.sign_exponent = uint16_t(exponent);
        set_extended_mantissa(u, mantissa);
    }
    return u;
}

}  // namespace

uint32_t next_random(Workspace* ws) {
    uint32_t& link = random_link(ws);
    link = uint32_t(uint64_t(link) * RANDOM_MULTIPLIER % RANDOM_MODULUS);
    return link;
}

int64_t random_below(int64_t limit, Workspace* ws) {
    if (limit <= int64_t(RANDOM_MODULUS)) {
        // link × 2N ÷ 2^32 is link × N ÷ 2^31: a scaling of the link's range
        // onto 0 .. N − 1.
        uint64_t r = next_random(ws);
        return int64_t((r * (uint64_t(2 * limit) & 0xFFFFFFFF)) >> 32);
    }
    uint64_t r1 = next_random(ws);
    uint64_t r2 = next_random(ws);
    return int64_t(r1 * RANDOM_MODULUS | r2) % limit;
}

int64_t roll_one(int64_t n, Workspace* ws) {
    if (n < ONE_STEP_ROLL_LIMIT) {
        if (n < 1) domain_error(ws);
        return random_below(n, ws) + index_origin(ws);
    }
    if (n >= EXACT_INTEGER_LIMIT) {
        uint64_t r1 = next_random(ws);
        uint64_t r2 = next_random(ws);
        return int64_t(r1 << 32 | r2 << 1) % n + index_origin(ws);
    }
    ext_b(ws) = integer_to_extended(n);
    roll_extended(ws);
    int64_t result = 0;
    extended_to_integer(ext_r(ws), result);
    return result;
}

void roll_extended(Workspace* ws) {
    ExtendedValue b = ext_b(ws);
    if (extended_is_zero(b) || extended_is_negative(b)) domain_error(ws);

    int64_t n = 0;
    bool integral = extended_to_integer(b, n) != 0;
    if (integral && n < ONE_STEP_ROLL_LIMIT) {
        if (n < 1) domain_error(ws);
        ext_r(ws) = integer_to_extended(random_below(n, ws) + index_origin(ws));
        return;
    }

    // The limit M: the integer itself when B counts as one (so a value
    // within the tolerance below an integer rolls over that integer), else
    // the exact floor of a value too large for its fraction to matter.
    ExtendedValue limit;
    if (integral) {
        limit = integer_to_extended(n);
    } else {
        int exponent = extended_biased_exponent(b);
        if (exponent < LARGE_ROLL_EXPONENT) domain_error(ws);
        if (exponent < FRACTION_VISIBLE_EXPONENT && (b.mantissa_low & VISIBLE_FRACTION_BITS)) domain_error(ws);
        ext_r(ws) = b;
        extended_floor_exact(ws);
        limit = ext_b(ws);
    }

    // ⌊M × u ÷ (2^31 − 1)⌋, u ÷ (2^31 − 1) lying in [0, 1).
    ext_a(ws) = two_step_fraction_numerator(ws);
    ext_b(ws) = EXTENDED_RANDOM_MODULUS;
    extended_divide(ws);
    ext_a(ws) = ext_r(ws);
    ext_b(ws) = limit;
    if (!extended_multiply(ws)) domain_error(ws);
    extended_floor_exact(ws);
    ext_r(ws) = ext_b(ws);
    if (index_origin(ws) == 1) {
        ext_a(ws) = ext_r(ws);
        ext_b(ws) = EXTENDED_ONE;
        extended_add(ws);
    }
}
