// The elementary functions in extended precision: exponential and
// logarithm, power with its square root and negative bases, factorial and
// gamma, binomial, and the circle functions, built on the truncating
// register arithmetic.
//
// The routines work on values held in locals and go through the registers
// only for the basic operations, so intermediate values never outlive a
// call.  Each approximation runs on a reduced argument: exponentials on a
// fraction of a power of two, logarithms on a mantissa near 1, sines on a
// quarter turn, arctangents on [0, 1], gamma on [2, 3).

#include "engine/primitives/extended_functions.h"

#include <cstdint>

#include "engine/core/interrupts.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"

namespace {

using EV = ExtendedValue;

// Constants, each rounded to the 64-bit mantissa.
constexpr EV HALF = {0x3FFE, 0x80000000, 0x00000000};
constexpr EV PI = {0x4000, 0xC90FDAA2, 0x2168C235};
constexpr EV TWO_PI = {0x4001, 0xC90FDAA2, 0x2168C235};
constexpr EV HALF_PI = {0x3FFF, 0xC90FDAA2, 0x2168C235};
constexpr EV TWO_OVER_PI = {0x3FFE, 0xA2F9836E, 0x4E44152A};
constexpr EV SQRT_2 = {0x3FFF, 0xB504F333, 0xF9DE6484};
constexpr EV HALF_LN_2 = {0x3FFD, 0xB17217F7, 0xD1CF79AC};
constexpr EV LOG2_E = {0x3FFF, 0xB8AA3B29, 0x5C17F0BC};
constexpr EV TEN_TO_MINUS_13 = {0x3FD3, 0xE12E1342, 0x4BB40E13};
constexpr EV SQRT_START = {0x3FFD, 0xEDFFB349, 0x1A07CC56};  // 0.4648414637313319243
constexpr EV BINARY_EXPONENT_LIMIT = {EXTENDED_BIAS + 10, 0x80000000, 0};  // 1024
constexpr EV TWO_TO_52 = {EXTENDED_BIAS + 52, 0x80000000, 0};
constexpr EV TWO_TO_MINUS_23 = {EXTENDED_BIAS - 23, 0x80000000, 0};

// Exponential: 2^g = (Q(z) + g·P(z)) ÷ (Q(z) − g·P(z)), z = g², 0 ≤ g < 1/2.
constexpr EV EXP_P[] = {
    {0x3FF9, 0xBD2E42AB, 0x70BDAA79},  // 0.02309334775375023362
    {0x4003, 0xA19DD498, 0x9F60DB02},  // 20.20206565128692722
    {0x4009, 0xBD3D047F, 0x734DBD69},  // 1513.906799054338916
};
constexpr EV EXP_Q[] = {
    {0x3FFF, 0x80000000, 0x00000000},  // 1
    {0x4006, 0xE92F287A, 0xE89542B3},  // 233.1842114274816236
    {0x400B, 0x8881B17C, 0x3A652ACF},  // 4368.211662727558497
};

// Logarithm: ln u = s·P(z) ÷ Q(z), s = (u − 1) ÷ (u + 1), z = s², u near 1.
constexpr EV LN_P[] = {
    {0x3FFD, 0xD798C390, 0x4798653D},  // 0.4210873712179797143
    {0xC002, 0x9A33FB68, 0x9240B113},  // −9.637690933686865929
    {0x4003, 0xF7A88923, 0x899921C5},  // 30.95729282153765006
    {0xC003, 0xC01C8104, 0x6C108E12},  // −24.01391795592105097
};
constexpr EV LN_Q[] = {
    {0x3FFF, 0x80000000, 0x00000000},  // 1
    {0xC002, 0x8E93E70F, 0x61555790},  // −8.911109027937831231
    {0x4003, 0x9BD904BD, 0x2C246B6C},  // 19.48096607008897304
    {0xC002, 0xC01C8104, 0x6C108E00},  // −12.00695897796052547
};

// Gamma: Γ(f + 2) = P(f) ÷ Q(f) for 0 ≤ f < 1.
constexpr EV GAMMA_P[] = {
    {0x3FFA, 0xCE75F4DD, 0x56EA59DA},  // 0.05040546083676619182
    {0x3FFD, 0xE9AA1B52, 0xCAC9E289},  // 0.4563759363712909421
    {0x4001, 0x92019E2F, 0x055A0F71},  // 4.562697498166757564
    {0x4003, 0xDBCB8830, 0x8C4E4039},  // 27.47438085487536351
    {0x4006, 0x98B28FCE, 0xAED81FD7},  // 152.6975068261018572
    {0x4008, 0x95EA1450, 0xE99EC9D0},  // 599.6574899941871566
    {0x4009, 0xFC5946FC, 0xA95B764E},  // 2018.789915400291372
    {0x400B, 0x8667B9C6, 0x72EB2D7C},  // 4300.965710542490056
    {0x400B, 0xD4547195, 0x84CD744B},  // 6794.555460965652434
};
constexpr EV GAMMA_Q[] = {
    {0x3FFF, 0x80000000, 0x00000000},  // 1
    {0xC003, 0x84A07B25, 0x78AB4115},  // −16.57835988306524703
    {0x4005, 0xA7509D21, 0x6C5517C9},  // 83.65744881102959558
    {0x4004, 0xA7FB8D6D, 0x830B813A},  // 41.99565669166884272
    {0xC009, 0xACEB7FA6, 0xF16218B7},  // −1383.359332534266989
    {0x4009, 0xB28AB0ED, 0xA2B470F4},  // 1428.334097688467891
    {0x400B, 0xD4547195, 0x84CD744B},  // 6794.555460965652434
};

// Sine of a quarter turn: sin(t·π/2) = t·S(t²) for 0 ≤ t ≤ 1.
constexpr EV SINE[] = {
    {0x3FD9, 0xCE43A2ED, 0x891F05B6},  // 5.862381295629999999E¯12
    {0xBFE0, 0xB7BA3BAA, 0xCB5C1BA9},  // −6.683966528678599998E¯10
    {0x3FE6, 0xF4799D80, 0x85B4EAC6},  // 5.692128547011137998E¯8
    {0xBFEC, 0xF183A6AB, 0x14AFA1CE},  // −3.598842947277351929E¯6
    {0x3FF2, 0xA83C1A41, 0xFA6B7133},  // 1.604411846743802208E¯4
    {0xBFF7, 0x99696673, 0x1241B354},  // −4.681754135292640076E¯3
    {0x3FFB, 0xA335E33B, 0xAD4FBB08},  // 0.07969262624616379158
    {0xBFFE, 0xA55DE731, 0x2DF288A2},  // −0.6459640975062460687
    {0x3FFF, 0xC90FDAA2, 0x2168C217},  // 1.570796326794896616
};

// Arctangent: arctan x = x·P(z) ÷ Q(z), z = x², 0 ≤ x ≤ 1.
constexpr EV ATAN_P[] = {
    {0x3FFB, 0xAE094C9F, 0x57FEEDDA},  // 0.08497867451933368748
    {0x4002, 0xD347B940, 0xF393F1D7},  // 13.20501065608663934
    {0x4007, 0x99AD8EC7, 0x200F6AFF},  // 307.3559197336715769
    {0x400A, 0x9D13C7FC, 0x9964F238},  // 2513.236324881741110
    {0x400C, 0x91766458, 0x8A35D684},  // 9309.597994002853401
    {0x400D, 0x850E3900, 0x5A999B63},  // 17031.11133082509122
    {0x400C, 0xEA2F16DA, 0x7C6006C6},  // 14987.77231783233737
    {0x400B, 0x9E0E0F89, 0xFC2E3604},  // 5057.757587404403923
};
constexpr EV ATAN_Q[] = {
    {0x3FFF, 0x80000000, 0x00000000},  // 1
    {0x4004, 0xD50BFA0F, 0x67F48A26},  // 53.26169609138481511
    {0x4008, 0xC0111000, 0xC0C53A69},  // 768.2666017420314462
    {0x400B, 0x913D8211, 0xA6001D20},  // 4647.688510224226448
    {0x400C, 0xD9078752, 0x9727BC0F},  // 13889.88215099506398
    {0x400D, 0xA892E9F9, 0xE131263E},  // 21577.45698455548256
    {0x400D, 0x8243620E, 0x1333DD25},  // 16673.69151363380531
    {0x400B, 0x9E0E0F89, 0xFC2E3604},  // 5057.757587404403923
};

template <size_t N>
constexpr int count_of(const EV (&)[N]) {
    return int(N);
}

// The continued-fraction test of a negative base gives up after this many
// quotients and takes the exponent's numerator and denominator as odd.
constexpr int CONTINUED_FRACTION_STEPS = 10;

// An exponential whose exponent, scaled to base 2, lies below this gives 0.
constexpr int64_t SMALLEST_BINARY_EXPONENT = -1020;

// Values.

bool is_zero(EV v) { return extended_is_zero(v); }
bool is_negative(EV v) { return extended_is_negative(v); }
bool same_value(EV x, EV y) {
    return x.sign_exponent == y.sign_exponent && x.mantissa_high == y.mantissa_high &&
           x.mantissa_low == y.mantissa_low;
}
bool less(EV x, EV y) { return extended_less_by_value(x, y) != 0; }

EV magnitude(EV v) {
    v.sign_exponent &= EXTENDED_EXPONENT_MASK;
    return v;
}
EV negated(EV v) {
    if (!is_zero(v)) v.sign_exponent ^= EXTENDED_SIGN;
    return v;
}
EV with_sign_of(EV v, bool negative) { return negative ? negated(v) : v; }

// v × 2^n, by moving the exponent: DOMAIN ERROR above the format, 0 below.
EV scaled(EV v, int64_t n, Workspace* ws) {
    if (is_zero(v)) return v;
    int64_t exponent = extended_biased_exponent(v) + n;
    if (exponent > EXTENDED_MAX_EXPONENT) domain_error(ws);
    if (exponent < 1) return EXTENDED_ZERO;
    v.sign_exponent = uint16_t((v.sign_exponent & EXTENDED_SIGN) | exponent);
    return v;
}

// The basic operations through the registers.
EV add(EV x, EV y, Workspace* ws) {
    ext_a(ws) = x;
    ext_b(ws) = y;
    extended_add(ws);
    return ext_r(ws);
}
EV subtract(EV x, EV y, Workspace* ws) { return add(x, negated(y), ws); }
EV multiply(EV x, EV y, Workspace* ws) {
    ext_a(ws) = x;
    ext_b(ws) = y;
    extended_multiply_checked(ws);
    return ext_r(ws);
}
EV divide(EV x, EV y, Workspace* ws) {
    if (is_zero(y)) domain_error(ws);
    ext_a(ws) = x;
    ext_b(ws) = y;
    if (!extended_divide(ws)) domain_error(ws);
    return ext_r(ws);
}
// The rule of ÷: 0 ÷ 0 is 1, any other division by 0 fails.
EV quotient(EV x, EV y, Workspace* ws) {
    if (is_zero(y)) {
        if (is_zero(x)) return EXTENDED_ONE;
        domain_error(ws);
    }
    return divide(x, y, ws);
}
// The exact floor (toward minus infinity); `fraction`, when given, says
// whether v had one.
EV floor_of(EV v, Workspace* ws, bool* fraction = nullptr) {
    ext_r(ws) = v;
    bool had_fraction = extended_floor_exact(ws) != 0;
    if (fraction) *fraction = had_fraction;
    return ext_b(ws);
}

// c0·x^(n−1) + c1·x^(n−2) + … + c(n−1) by Horner's rule.
EV extended_polynomial(const EV* coefficients, int n, EV x, Workspace* ws) {
    EV r = coefficients[0];
    for (int i = 1; i < n; ++i) r = add(multiply(r, x, ws), coefficients[i], ws);
    return r;
}

// b − a·⌊b ÷ a⌋; b itself when a or b is 0.
EV extended_residue_reduce(EV a, EV b, Workspace* ws) {
    if (is_zero(a) || is_zero(b)) return b;
    EV whole = floor_of(divide(b, a, ws), ws);
    return subtract(b, multiply(a, whole, ws), ws);
}

// Whether the integer v is odd; integers of 2^64 and more are even.
bool integer_is_odd(EV v) {
    int u = extended_biased_exponent(v) - EXTENDED_BIAS;
    if (is_zero(v) || u > 63) return false;
    return (extended_mantissa(v) >> (63 - u)) & 1;
}

// Exponential and logarithm.

EV exp_of(EV x, Workspace* ws) {
    EV y = multiply(x, LOG2_E, ws);
    if (is_zero(y)) return EXTENDED_ONE;
    if (!less(magnitude(y), BINARY_EXPONENT_LIMIT)) {
        if (!is_negative(y)) domain_error(ws);
        return EXTENDED_ZERO;
    }
    EV whole = floor_of(y, ws);
    int64_t n = 0;
    extended_to_integer(whole, n);
    if (n < SMALLEST_BINARY_EXPONENT) return EXTENDED_ZERO;

    EV g = scaled(subtract(y, whole, ws), -1, ws);
    EV z = multiply(g, g, ws);
    EV q = extended_polynomial(EXP_Q, count_of(EXP_Q), z, ws);
    EV gp = multiply(g, extended_polynomial(EXP_P, count_of(EXP_P), z, ws), ws);
    EV half_power = divide(add(q, gp, ws), subtract(q, gp, ws), ws);
    return scaled(multiply(half_power, half_power, ws), n, ws);
}

EV ln_of(EV x, Workspace* ws) {
    if (is_zero(x) || is_negative(x)) domain_error(ws);
    // The approximation leaves one unit of the last place at 1 itself; ln 1
    // must be exactly 0, so that 1⍟1 is 0 ÷ 0 and 1⍟B divides by zero.
    if (same_value(x, EXTENDED_ONE)) return EXTENDED_ZERO;
    // x = m·2^k with m in [0.5, 1); u = m·√2 lies in [0.707, 1.414).
    int64_t k = extended_biased_exponent(x) - EXTENDED_BIAS + 1;
    EV m = x;
    m.sign_exponent = EXTENDED_BIAS - 1;
    EV u = multiply(m, SQRT_2, ws);
    EV s = divide(subtract(u, EXTENDED_ONE, ws), add(u, EXTENDED_ONE, ws), ws);
    EV z = multiply(s, s, ws);
    EV ln_u = divide(multiply(s, extended_polynomial(LN_P, count_of(LN_P), z, ws), ws),
                     extended_polynomial(LN_Q, count_of(LN_Q), z, ws), ws);
    return add(ln_u, multiply(integer_to_extended(2 * k - 1), HALF_LN_2, ws), ws);
}

// Power.

// √a for a > 0 by four Newton steps from a linear start on a = m·2^(2j).
EV square_root(EV a, Workspace* ws) {
    int64_t u = extended_biased_exponent(a) - EXTENDED_BIAS;
    int64_t j = (u + 1) >> 1;  // floor((u + 1) ÷ 2), so m lies in [0.5, 2)
    EV m = a;
    m.sign_exponent = uint16_t(EXTENDED_BIAS + (u - 2 * j));
    EV r = add(scaled(m, -1, ws), SQRT_START, ws);
    for (int step = 0; step < 4; ++step) r = scaled(add(r, divide(m, r, ws), ws), -1, ws);
    return magnitude(scaled(r, j, ws));
}

// a^n by squaring over the bits of n from the lowest.
EV integer_power(EV a, uint64_t n, Workspace* ws) {
    EV r = EXTENDED_ONE;
    while (n != 0) {
        if (n & 1) r = multiply(r, a, ws);
        n >>= 1;
        if (n != 0) a = multiply(a, a, ws);
    }
    return r;
}

// Whether a negative base may be raised to the non-integral b: b is
// expanded as a continued fraction until the remainder falls below a
// tolerance that grows with the quotients; the convergent's denominator
// must be odd, and the result is negative when its numerator is odd.
// DOMAIN ERROR for an even denominator; the result says whether to negate.
bool negative_base_sign(EV b, Workspace* ws) {
    // Parities of the last two numerators and denominators.
    bool p_before = true, p_last = false;
    bool q_before = false, q_last = true;
    EV r = b;
    EV tolerance = TEN_TO_MINUS_13;
    bool settled = false;
    for (int step = 0; step < CONTINUED_FRACTION_STEPS && !settled; ++step) {
        EV inverse = divide(EXTENDED_ONE, r, ws);
        EV a = floor_of(inverse, ws);
        r = subtract(inverse, a, ws);
        bool a_odd = integer_is_odd(a);
        bool p = (a_odd && p_last) != p_before;
        bool q = (a_odd && q_last) != q_before;
        p_before = p_last;
        p_last = p;
        q_before = q_last;
        q_last = q;
        if (!less(tolerance, r))
            settled = true;
        else
            tolerance = add(TEN_TO_MINUS_13, divide(tolerance, multiply(r, r, ws), ws), ws);
    }
    if (!settled) p_last = q_last = true;
    if (!q_last) domain_error(ws);
    return p_last;
}

EV power_of(EV a, EV b, Workspace* ws) {
    if (is_zero(a)) {
        if (is_negative(b)) domain_error(ws);
        return quotient(EXTENDED_ZERO, b, ws);
    }
    int64_t n = 0;
    if (extended_to_integer(magnitude(b), n)) {
        EV r = integer_power(a, uint64_t(n), ws);
        return is_negative(b) ? quotient(EXTENDED_ONE, r, ws) : r;
    }
    if (!is_negative(a)) {
        if (same_value(b, HALF)) return square_root(a, ws);
        return exp_of(multiply(b, ln_of(a, ws), ws), ws);
    }
    bool negative = negative_base_sign(b, ws);
    return with_sign_of(exp_of(multiply(b, ln_of(magnitude(a), ws), ws), ws), negative);
}

// Factorial and binomial.

// Γ(f + 2) for 0 ≤ f < 1.
EV gamma_of_fraction(EV f, Workspace* ws) {
    return divide(extended_polynomial(GAMMA_P, count_of(GAMMA_P), f, ws),
                  extended_polynomial(GAMMA_Q, count_of(GAMMA_Q), f, ws), ws);
}

// The product of `count` factors from `factor` up by one.
EV rising_product(EV factor, uint64_t count, Workspace* ws) {
    EV p = EXTENDED_ONE;
    for (uint64_t i = 0; i < count; ++i) {
        p = multiply(p, factor, ws);
        factor = add(factor, EXTENDED_ONE, ws);
    }
    return p;
}

EV factorial_of(EV b, Workspace* ws) {
    bool fraction;
    EV whole = floor_of(b, ws, &fraction);
    if (!fraction && is_negative(b)) domain_error(ws);
    EV f = subtract(b, whole, ws);
    int64_t n = 0;
    bool counted = extended_to_integer(whole, n) != 0;
    if (!is_negative(b)) {
        // (f + 1)(f + 2)…(b).  Above 2^53 the count has no integer form;
        // the product overflows long before such a count would end.
        EV p = rising_product(add(f, EXTENDED_ONE, ws), counted ? uint64_t(n) : UINT64_MAX, ws);
        if (!fraction) return p;
        return divide(multiply(p, gamma_of_fraction(f, ws), ws), add(f, EXTENDED_ONE, ws), ws);
    }
    // b! = Γ(f) ÷ ((b + 1)(b + 2)…(f − 1)), with Γ(f) = Γ(f + 2) ÷ (f + 1) ÷ f.
    // A negative non-integer lies above −2^52, so its floor is counted.
    EV p = rising_product(add(b, EXTENDED_ONE, ws), uint64_t(-n - 1), ws);
    EV gamma = divide(gamma_of_fraction(f, ws), add(f, EXTENDED_ONE, ws), ws);
    return divide(divide(gamma, p, ws), f, ws);
}

enum class IntegerClass { non_integer, non_negative, negative };

IntegerClass classify(EV v, Workspace* ws) {
    bool fraction;
    floor_of(v, ws, &fraction);
    if (fraction) return IntegerClass::non_integer;
    return is_negative(v) ? IntegerClass::negative : IntegerClass::non_negative;
}

EV binomial_of(EV k, EV n, Workspace* ws) {
    EV d = subtract(n, k, ws);
    IntegerClass ck = classify(k, ws), cn = classify(n, ws), cd = classify(d, ws);
    constexpr IntegerClass NEG = IntegerClass::negative;
    if (cn == NEG && ck == IntegerClass::non_integer) domain_error(ws);
    if ((ck == NEG && cn != NEG) || (cd == NEG && cn != NEG) || (ck == NEG && cn == NEG && cd == NEG))
        return EXTENDED_ZERO;
    if (ck == IntegerClass::non_integer || cn == IntegerClass::non_integer) {
        EV below = multiply(factorial_of(k, ws), factorial_of(d, ws), ws);
        return divide(factorial_of(n, ws), below, ws);
    }
    // A negative n reflects to a non-negative one: C(n, k) is
    // (−1)^k C(k − n − 1, k) for k ≥ 0 and (−1)^(n − k) C(−k − 1, n − k)
    // for k ≤ n < 0; either way the other count becomes −n − 1, taken
    // from n itself since the new n may have lost its low digits.
    bool negative = false;
    if (cn == NEG) {
        EV other = subtract(negated(n), EXTENDED_ONE, ws);
        if (ck == NEG) {
            negative = integer_is_odd(d);
            n = subtract(negated(k), EXTENDED_ONE, ws);
            k = d;
        } else {
            negative = integer_is_odd(k);
            n = subtract(subtract(k, n, ws), EXTENDED_ONE, ws);
        }
        d = other;
    }
    // C(n, m) = Π (n − j) ÷ (m − j), m the smaller of k and n − k.  As
    // m ≤ n ÷ 2 every factor is at least 2, so an m beyond 2^53 runs only
    // until the product overflows; the loop polls all the same.
    EV m = less(d, k) ? d : k;
    int64_t count = 0;
    if (!extended_to_integer(m, count)) count = INT64_MAX;
    EV r = EXTENDED_ONE;
    EV top = n, bottom = m;
    for (int64_t j = 0; j < count; ++j) {
        poll_element_counter(j, ws);
        r = multiply(r, divide(top, bottom, ws), ws);
        top = subtract(top, EXTENDED_ONE, ws);
        bottom = subtract(bottom, EXTENDED_ONE, ws);
    }
    return with_sign_of(r, negative);
}

// Circle functions.

EV sine_of(EV x, Workspace* ws) {
    bool negative = is_negative(x);
    EV v = magnitude(x);
    if (!less(v, TWO_TO_52)) domain_error(ws);
    v = extended_residue_reduce(TWO_PI, v, ws);
    if (less(PI, v)) {
        v = subtract(v, PI, ws);
        negative = !negative;
    }
    if (less(HALF_PI, v)) v = subtract(PI, v, ws);
    EV t = multiply(v, TWO_OVER_PI, ws);
    EV s = multiply(t, extended_polynomial(SINE, count_of(SINE), multiply(t, t, ws), ws), ws);
    return with_sign_of(s, negative);
}

EV arctan_of(EV x, Workspace* ws) {
    EV v = magnitude(x);
    bool reciprocal = !less(v, EXTENDED_ONE);
    if (reciprocal) v = divide(EXTENDED_ONE, v, ws);
    EV z = multiply(v, v, ws);
    EV r = divide(multiply(v, extended_polynomial(ATAN_P, count_of(ATAN_P), z, ws), ws),
                  extended_polynomial(ATAN_Q, count_of(ATAN_Q), z, ws), ws);
    if (reciprocal) r = subtract(HALF_PI, r, ws);
    return with_sign_of(r, is_negative(x));
}

bool tiny(EV x) { return less(magnitude(x), TWO_TO_MINUS_23); }

EV root_of(EV v, Workspace* ws) { return power_of(v, HALF, ws); }

EV sinh_of(EV x, Workspace* ws) {
    if (tiny(x)) return x;
    return scaled(subtract(exp_of(x, ws), exp_of(negated(x), ws), ws), -1, ws);
}

EV cosh_of(EV x, Workspace* ws) {
    return scaled(add(exp_of(x, ws), exp_of(negated(x), ws), ws), -1, ws);
}

EV arcsin_of(EV x, Workspace* ws) {
    EV v = magnitude(x);
    if (less(EXTENDED_ONE, v)) domain_error(ws);
    if (tiny(x)) return x;
    EV cosine = root_of(subtract(EXTENDED_ONE, multiply(x, x, ws), ws), ws);
    return with_sign_of(subtract(HALF_PI, arctan_of(divide(cosine, v, ws), ws), ws), is_negative(x));
}

EV circle_of(int64_t which, EV x, Workspace* ws) {
    switch (which) {
    case 0:
        if (less(EXTENDED_ONE, magnitude(x))) domain_error(ws);
        return root_of(subtract(EXTENDED_ONE, multiply(x, x, ws), ws), ws);
    case 1:
        return sine_of(x, ws);
    case 2:
        return sine_of(subtract(HALF_PI, x, ws), ws);
    case 3: {
        EV sine = sine_of(x, ws);
        return divide(sine, sine_of(subtract(HALF_PI, x, ws), ws), ws);
    }
    case 4:
        return root_of(add(EXTENDED_ONE, multiply(x, x, ws), ws), ws);
    case 5:
        return sinh_of(x, ws);
    case 6:
        return cosh_of(x, ws);
    case 7: {
        EV sinh = sinh_of(x, ws);
        return divide(sinh, cosh_of(x, ws), ws);
    }
    case -1:
        return arcsin_of(x, ws);
    case -2: {
        EV angle = subtract(HALF_PI, arcsin_of(magnitude(x), ws), ws);
        return is_negative(x) ? subtract(PI, angle, ws) : angle;
    }
    case -3:
        return arctan_of(x, ws);
    case -4:
        if (less(magnitude(x), EXTENDED_ONE)) domain_error(ws);
        return root_of(subtract(multiply(x, x, ws), EXTENDED_ONE, ws), ws);
    case -5: {
        if (tiny(x)) return x;
        EV root = root_of(add(EXTENDED_ONE, multiply(x, x, ws), ws), ws);
        return with_sign_of(ln_of(add(magnitude(x), root, ws), ws), is_negative(x));
    }
    case -6: {
        if (less(x, EXTENDED_ONE)) domain_error(ws);
        EV root = root_of(subtract(multiply(x, x, ws), EXTENDED_ONE, ws), ws);
        return ln_of(add(x, root, ws), ws);
    }
    default: {  // −7
        if (!less(magnitude(x), EXTENDED_ONE)) domain_error(ws);
        if (tiny(x)) return x;
        EV ratio = divide(add(EXTENDED_ONE, x, ws), subtract(EXTENDED_ONE, x, ws), ws);
        return scaled(ln_of(ratio, ws), -1, ws);
    }
    }
}

}  // namespace

void extended_identity(Workspace* ws) { ext_r(ws) = ext_b(ws); }

void extended_negate_op(Workspace* ws) { ext_r(ws) = negated(ext_b(ws)); }

void extended_signum(Workspace* ws) {
    EV b = ext_b(ws);
    ext_r(ws) = is_zero(b) ? EXTENDED_ZERO : with_sign_of(EXTENDED_ONE, is_negative(b));
}

void extended_magnitude(Workspace* ws) { ext_r(ws) = magnitude(ext_b(ws)); }

void extended_reciprocal(Workspace* ws) { ext_r(ws) = quotient(EXTENDED_ONE, ext_b(ws), ws); }

void extended_not(Workspace* ws) {
    // Only a number can be a Boolean value: a character or a reference
    // whose bytes happen to read as 0 or 1 is refused too.
    uint8_t type = ext_type_b(ws);
    EV b = ext_b(ws);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT) domain_error(ws);
    if (is_zero(b))
        ext_r(ws) = EXTENDED_ONE;
    else if (same_value(b, EXTENDED_ONE))
        ext_r(ws) = EXTENDED_ZERO;
    else
        domain_error(ws);
}

void extended_exp(Workspace* ws) { ext_r(ws) = exp_of(ext_b(ws), ws); }

void extended_ln(Workspace* ws) { ext_r(ws) = ln_of(ext_b(ws), ws); }

void extended_pi_times(Workspace* ws) {
    ext_a(ws) = PI;
    extended_multiply_checked(ws);
}

void extended_factorial(Workspace* ws) { ext_r(ws) = factorial_of(ext_b(ws), ws); }

void extended_zero(Workspace* ws) { ext_r(ws) = EXTENDED_ZERO; }

void extended_subtract(Workspace* ws) {
    extended_negate(ws);
    extended_add(ws);
}

void extended_divide_op(Workspace* ws) { ext_r(ws) = quotient(ext_a(ws), ext_b(ws), ws); }

void extended_minimum(Workspace* ws) { ext_r(ws) = extended_compare(ws) ? ext_a(ws) : ext_b(ws); }

void extended_maximum(Workspace* ws) { ext_r(ws) = extended_compare(ws) ? ext_b(ws) : ext_a(ws); }

void extended_power(Workspace* ws) { ext_r(ws) = power_of(ext_a(ws), ext_b(ws), ws); }

void extended_log(Workspace* ws) {
    EV base = ext_a(ws);
    EV ln_b = ln_of(ext_b(ws), ws);
    ext_r(ws) = quotient(ln_b, ln_of(base, ws), ws);
}

void extended_circle(Workspace* ws) {
    int64_t which = 0;
    if (!extended_to_integer(ext_a(ws), which) || which < -7 || which > 7) domain_error(ws);
    ext_r(ws) = circle_of(which, ext_b(ws), ws);
}

void extended_binomial(Workspace* ws) { ext_r(ws) = binomial_of(ext_a(ws), ext_b(ws), ws); }
