// The random link and roll.  Limits up to 2^31 − 1 take one step of the
// generator; larger limits combine two steps, in integers below 2^53 and
// above it, and through a fraction in [0, 1) in extended precision between.

#include "engine/primitives/roll.h"

#include <algorithm>
#include <cstring>

#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/primitives/scalar_monadic.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"

namespace {

constexpr int64_t ONE_STEP_ROLL_LIMIT = int64_t(1) << 31;
constexpr int64_t EXACT_INTEGER_LIMIT = int64_t(1) << 53;

// The biased exponent at which a 64-bit mantissa m reads as m × 2^−32, its
// upper word being the integer part.
constexpr int UPPER_WORD_EXPONENT = EXTENDED_BIAS + 31;
// The biased exponent of 2^53: below it, a value that is not an integer
// within the tolerance has a fraction that a float argument can show.
constexpr int EXACT_INTEGER_EXPONENT = EXTENDED_BIAS + 53;

// u = r2 + r1 ÷ 2^31 from two steps of the link, as an extended value: r2
// in the upper mantissa word and 2 × r1 in the lower one.
ExtendedValue two_step_fraction_numerator(Workspace* ws) {
    uint32_t r1 = next_random(ws);
    uint32_t r2 = next_random(ws);
    uint64_t mantissa = uint64_t(r2) << 32 | uint32_t(r1 << 1);
    int exponent = normalise_mantissa(UPPER_WORD_EXPONENT, mantissa);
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
    // the exact floor of a value too large for a fraction to matter.
    ExtendedValue limit;
    if (integral) {
        limit = integer_to_extended(n);
    } else {
        if (extended_biased_exponent(b) < EXACT_INTEGER_EXPONENT) domain_error(ws);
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

int monadic_int_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws) {
    const int64_t* x = reinterpret_cast<const int64_t*>(*source);
    int64_t* r = reinterpret_cast<int64_t*>(*result);
    switch (table_offset / 4) {
    case SCALAR_ROLL:
        for (uint64_t i = 0; i < count; ++i) {
            poll_element_counter(count - i, ws);
            r[i] = roll_one(x[i], ws);
        }
        break;
    case SCALAR_ZERO:
        std::fill_n(r, count, 0);
        break;
    case SCALAR_PLUS: case SCALAR_CEILING: case SCALAR_FLOOR:
        std::memmove(r, x, count * 8);
        break;
    case SCALAR_TIMES:
        for (uint64_t i = 0; i < count; ++i) r[i] = (x[i] > 0) - (x[i] < 0);
        break;
    case SCALAR_MINUS:
        for (uint64_t i = 0; i < count; ++i) {
            if (x[i] == INT64_MIN) return ELEMENT_OVERFLOW;
            r[i] = -x[i];
        }
        break;
    case SCALAR_RESIDUE:
        for (uint64_t i = 0; i < count; ++i) {
            if (x[i] == INT64_MIN) return ELEMENT_OVERFLOW;
            r[i] = x[i] < 0 ? -x[i] : x[i];
        }
        break;
    case SCALAR_BINOMIAL:
        for (uint64_t i = 0; i < count; ++i) {
            int64_t n = x[i];
            if (factorial_small(&n, ws) != 0) return ELEMENT_OVERFLOW;
            r[i] = n;
        }
        break;
    default:
        return KERNEL_NO_OPERATION;
    }
    *result += count * 8;
    *source += count * 8;
    return KERNEL_DONE;
}

int bool_not_words(uint8_t** result, uint8_t** source, uint64_t count) {
    const uint64_t* x = reinterpret_cast<const uint64_t*>(*source);
    uint64_t* r = reinterpret_cast<uint64_t*>(*result);
    uint64_t words = (count + 63) / 64;
    for (uint64_t w = 0; w < words; ++w) r[w] = ~x[w];
    // A Boolean result pointer stays on its partly filled last word.
    *result += count / 64 * 8;
    *source += words * 8;
    return KERNEL_DONE;
}
