// The typed kernels of the scalar functions.
//
// Every kernel picks its operation once per call from the code tables and
// then runs a loop specialised for it; operands are read through small
// views whose index mask is 0 for a single operand, so one loop serves the
// single-left, single-right and two-array forms.  The vector loops work in
// blocks and test a whole block at once (integer overflow, non-finite float
// results), so the common case runs as a straight loop; a block that fails
// the test is redone element by element, which decides between a repair
// (0÷0), a restart in float and DOMAIN ERROR.
#include "engine/primitives/scalar_kernels.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <type_traits>

#include "common/multiversion.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/extended_functions.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/tolerant.h"

namespace {

struct CodeEntry {
    uint8_t index;
    uint32_t code;
};

constexpr CodeTable make_code_table(std::initializer_list<CodeEntry> entries) {
    CodeTable table{};
    for (const CodeEntry& e : entries) table[e.index] = e.code;
    return table;
}

}  // namespace

const CodeTable dyadic_extended_codes = make_code_table({
    {SCALAR_PLUS, EXT_ADD}, {SCALAR_MINUS, EXT_SUBTRACT}, {SCALAR_TIMES, EXT_MULTIPLY},
    {SCALAR_DIVIDE, EXT_DIVIDE}, {SCALAR_CEILING, EXT_MAXIMUM}, {SCALAR_FLOOR, EXT_MINIMUM},
    {SCALAR_RESIDUE, EXT_RESIDUE}, {SCALAR_POWER, EXT_POWER}, {SCALAR_LOG, EXT_LOG},
    {SCALAR_CIRCLE, EXT_CIRCLE}, {SCALAR_BINOMIAL, EXT_BINOMIAL}, {SCALAR_ZERO, EXT_ZERO},
    {SCALAR_EQUAL, EXT_EQUAL}, {SCALAR_NOT_EQUAL, EXT_NOT_EQUAL}, {SCALAR_LESS, EXT_LESS},
    {SCALAR_LESS_EQUAL, EXT_LESS_EQUAL}, {SCALAR_GREATER_EQUAL, EXT_GREATER_EQUAL},
    {SCALAR_GREATER, EXT_GREATER}, {SCALAR_OR, EXT_OR}, {SCALAR_AND, EXT_AND},
    {SCALAR_NAND, EXT_NAND}, {SCALAR_NOR, EXT_NOR},
});

const CodeTable int_element_codes = make_code_table({
    {SCALAR_ZERO, INT_ZERO}, {SCALAR_TIMES, INT_MULTIPLY}, {SCALAR_PLUS, INT_ADD},
    {SCALAR_MINUS, INT_SUBTRACT}, {SCALAR_CEILING, INT_MAXIMUM}, {SCALAR_FLOOR, INT_MINIMUM},
    {SCALAR_RESIDUE, INT_RESIDUE}, {SCALAR_POWER, INT_POWER}, {SCALAR_BINOMIAL, INT_BINOMIAL},
});

const CodeTable int_vector_codes = make_code_table({
    {SCALAR_TIMES, INT_VECTOR_MULTIPLY}, {SCALAR_PLUS, INT_VECTOR_ADD}, {SCALAR_MINUS, INT_VECTOR_SUBTRACT},
    {SCALAR_CEILING, INT_VECTOR_MAXIMUM}, {SCALAR_FLOOR, INT_VECTOR_MINIMUM},
});

const CodeTable float_element_codes = make_code_table({
    {SCALAR_ZERO, FLOAT_ZERO}, {SCALAR_TIMES, FLOAT_MULTIPLY}, {SCALAR_PLUS, FLOAT_ADD},
    {SCALAR_MINUS, FLOAT_SUBTRACT}, {SCALAR_FLOOR, FLOAT_MINIMUM}, {SCALAR_CEILING, FLOAT_MAXIMUM},
    {SCALAR_LOG, FLOAT_LOG}, {SCALAR_POWER, FLOAT_POWER}, {SCALAR_RESIDUE, FLOAT_RESIDUE},
    {SCALAR_CIRCLE, FLOAT_CIRCLE}, {SCALAR_DIVIDE, FLOAT_DIVIDE},
});

const CodeTable float_vector_codes = make_code_table({
    {SCALAR_TIMES, FLOAT_VECTOR_MULTIPLY}, {SCALAR_PLUS, FLOAT_VECTOR_ADD},
    {SCALAR_MINUS, FLOAT_VECTOR_SUBTRACT}, {SCALAR_CEILING, FLOAT_VECTOR_MAXIMUM},
    {SCALAR_FLOOR, FLOAT_VECTOR_MINIMUM}, {SCALAR_DIVIDE, FLOAT_VECTOR_DIVIDE},
});

const CodeTable int_compare_codes = make_code_table({
    {SCALAR_EQUAL, INT_EQUAL}, {SCALAR_NOT_EQUAL, INT_NOT_EQUAL}, {SCALAR_LESS, INT_LESS},
    {SCALAR_LESS_EQUAL, INT_LESS_EQUAL}, {SCALAR_GREATER_EQUAL, INT_GREATER_EQUAL},
    {SCALAR_GREATER, INT_GREATER},
});

const CodeTable bool_word_codes = make_code_table({
    {SCALAR_OR, BOOL_OR}, {SCALAR_NAND, BOOL_NAND}, {SCALAR_AND, BOOL_AND}, {SCALAR_NOR, BOOL_NOR},
    {SCALAR_EQUAL, BOOL_EQUAL}, {SCALAR_NOT_EQUAL, BOOL_NOT_EQUAL}, {SCALAR_GREATER_EQUAL, BOOL_GREATER_EQUAL},
    {SCALAR_LESS, BOOL_LESS}, {SCALAR_GREATER, BOOL_GREATER}, {SCALAR_LESS_EQUAL, BOOL_LESS_EQUAL},
});

const CodeTable float_compare_codes = make_code_table({
    {SCALAR_EQUAL, FLOAT_EQUAL}, {SCALAR_NOT_EQUAL, FLOAT_NOT_EQUAL}, {SCALAR_LESS, FLOAT_LESS},
    {SCALAR_LESS_EQUAL, FLOAT_LESS_EQUAL}, {SCALAR_GREATER_EQUAL, FLOAT_GREATER_EQUAL},
    {SCALAR_GREATER, FLOAT_GREATER},
});

const CodeTable mixed_compare_codes = make_code_table({
    {SCALAR_EQUAL, MIXED_EQUAL}, {SCALAR_NOT_EQUAL, MIXED_NOT_EQUAL}, {SCALAR_LESS, MIXED_LESS},
    {SCALAR_LESS_EQUAL, MIXED_LESS_EQUAL}, {SCALAR_GREATER_EQUAL, MIXED_GREATER_EQUAL},
    {SCALAR_GREATER, MIXED_GREATER},
});

namespace {

// Elements per block of the vector loops: one test per block.
constexpr uint64_t BLOCK = 1024;

constexpr uint64_t DOUBLE_EXPONENT_BITS = uint64_t(0x7FF) << 52;

inline bool non_finite(double x) { return (std::bit_cast<uint64_t>(x) & DOUBLE_EXPONENT_BITS) == DOUBLE_EXPONENT_BITS; }

// A word whose sign bit says whether x is not finite: adding one to an
// exponent of all ones carries into the sign bit.  Or-ed over a block, it
// keeps a loop the compiler vectorises.
inline uint64_t non_finite_in_sign(double x) {
    return (std::bit_cast<uint64_t>(x) & DOUBLE_EXPONENT_BITS) + (uint64_t(1) << 52);
}

// The left argument of ○ must lie this close to an integer.
constexpr double CIRCLE_INTEGER_TOLERANCE = 4.54747350886464e-13;
// Beyond this magnitude sin, cos and tan have lost every significant digit.
constexpr double TRIGONOMETRIC_LIMIT = 2251799814000000.0;
// Integer powers below this exponent are formed by repeated squaring.
constexpr double SQUARING_POWER_LIMIT = 100.0;

// 0! … 20!, every factorial that fits 64 bits.
constexpr int64_t FACTORIALS[21] = {
    1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800, 479001600, 6227020800,
    87178291200, 1307674368000, 20922789888000, 355687428096000, 6402373705728000,
    121645100408832000, 2432902008176640000,
};

inline uint64_t index_mask(uint64_t stride) { return stride == 0 ? 0 : ~uint64_t(0); }

inline bool is_single(uint64_t stride) { return stride == 0; }

// A Boolean word whose every bit is the bit 63 of `word`.
inline uint64_t spread_first_bit(uint64_t word) { return uint64_t(0) - (word >> 63); }

// ------------------------------------------------------------ operand views

struct BoolView {
    const uint64_t* words;
    uint64_t mask;
    int64_t integer(uint64_t i) const {
        uint64_t j = i & mask;
        return int64_t((words[j >> 6] >> (63 - (j & 63))) & 1);
    }
    double real(uint64_t i) const { return double(integer(i)); }
};

struct IntView {
    const int64_t* data;
    uint64_t mask;
    int64_t integer(uint64_t i) const { return data[i & mask]; }
    double real(uint64_t i) const { return double(data[i & mask]); }
};

struct FloatView {
    const double* data;
    uint64_t mask;
    double real(uint64_t i) const { return data[i & mask]; }
};

inline BoolView bool_view(uint8_t* p, uint64_t stride) {
    return {data_as<uint64_t>(p), index_mask(stride)};
}
inline IntView int_view(uint8_t* p, uint64_t stride) {
    return {data_as<int64_t>(p), index_mask(stride)};
}
inline FloatView float_view(uint8_t* p, uint64_t stride) {
    return {data_as<double>(p), index_mask(stride)};
}

// Moves the data pointers of a kernel call on past `count` elements.  A
// Boolean pointer moves by whole words: a Boolean result stays on its
// partly filled last word.
inline void advance_operand(uint8_t** p, uint64_t stride, uint64_t count, bool boolean) {
    if (stride == 0) return;
    *p += boolean ? (count >> 6) * 8 : count * stride;
}
inline void advance_result(uint8_t** p, uint64_t count, bool boolean) {
    *p += boolean ? (count >> 6) * 8 : count * 8;
}

// ------------------------------------------------------------ integer element operations

int int_zero_kernel(int64_t* left, int64_t, Workspace*) {
    *left = 0;
    return 0;
}

using IntElementOp = int (*)(int64_t*, int64_t, Workspace*);

IntElementOp int_element_op(uint32_t code) {
    switch (code) {
    case INT_ZERO: return int_zero_kernel;
    case INT_MULTIPLY: return int_multiply_kernel;
    case INT_ADD: return int_add_kernel;
    case INT_SUBTRACT: return int_subtract_kernel;
    case INT_MAXIMUM: return int_max_kernel;
    case INT_MINIMUM: return int_min_kernel;
    case INT_RESIDUE: return int_residue_kernel;
    case INT_POWER: return int_power_kernel;
    case INT_BINOMIAL: return int_binomial_kernel;
    default: return nullptr;
    }
}

// (−1)^k × c for a binomial c ≥ 0, whose negation always fits.
int64_t with_sign_of_power(int64_t c, int64_t k) { return k & 1 ? -c : c; }

}  // namespace

int int_add_kernel(int64_t* left, int64_t right, Workspace*) {
    return add_check_overflow(left, right) ? ELEMENT_OVERFLOW : 0;
}

int int_subtract_kernel(int64_t* left, int64_t right, Workspace*) {
    return subtract_check_overflow(left, right) ? ELEMENT_OVERFLOW : 0;
}

int int_multiply_kernel(int64_t* left, int64_t right, Workspace*) {
    return mul_check_overflow(left, right) ? ELEMENT_OVERFLOW : 0;
}

int int_min_kernel(int64_t* left, int64_t right, Workspace*) {
    if (right < *left) *left = right;
    return 0;
}

int int_max_kernel(int64_t* left, int64_t right, Workspace*) {
    if (*left < right) *left = right;
    return 0;
}

int int_residue_kernel(int64_t* left, int64_t right, Workspace*) {
    int64_t l = *left;
    if (l == 0) {
        *left = right;
        return 0;
    }
    if (right == 0) {
        *left = 0;
        return 0;
    }
    if (l == INT64_MIN || right == INT64_MIN) return ELEMENT_OVERFLOW;
    bool signs_differ = (l < 0) != (right < 0);
    int64_t ml = l < 0 ? -l : l, mr = right < 0 ? -right : right;
    int64_t q = mr / ml;
    if (signs_differ && mr % ml != 0) ++q;
    if (signs_differ) q = -q;
    if (mul_check_overflow(&q, l)) return ELEMENT_OVERFLOW;
    int64_t r = right;
    if (subtract_check_overflow(&r, q)) return ELEMENT_OVERFLOW;
    *left = r;
    return 0;
}

int int_power_kernel(int64_t* left, int64_t right, Workspace*) {
    int64_t base = *left;
    if (right == 0) {
        *left = 1;
        return 0;
    }
    if (right == 1) return 0;
    if (right < 0) return ELEMENT_OVERFLOW;
    if (base == 0 || base == 1) return 0;
    if (right >= 63) return ELEMENT_OVERFLOW;
    if (base == 2 || base == 4 || base == 8 || base == 16 || base == 32) {
        int64_t shift = right * std::countr_zero(uint64_t(base));
        if (shift > 62) return ELEMENT_OVERFLOW;
        *left = int64_t(1) << shift;
        return 0;
    }
    int64_t result = 1;
    for (int64_t n = right;;) {
        if ((n & 1) && mul_check_overflow(&result, base)) return ELEMENT_OVERFLOW;
        n >>= 1;
        if (n == 0) break;
        if (mul_check_overflow(&base, base)) return ELEMENT_OVERFLOW;
    }
    *left = result;
    return 0;
}

int int_binomial_kernel(int64_t* left, int64_t right, Workspace* ws) {
    int64_t k = *left, n = right;
    if (k < 0 && n < 0) {
        if (n < k) {
            *left = 0;
            return 0;
        }
        int64_t c = -n - 1;
        if (int_binomial_kernel(&c, -k - 1, ws)) return ELEMENT_OVERFLOW;
        *left = with_sign_of_power(c, n - k);
        return 0;
    }
    if (k < 0) {
        *left = 0;
        return 0;
    }
    if (n < 0) {
        int64_t top = k;
        if (subtract_check_overflow(&top, n) || subtract_check_overflow(&top, 1)) return ELEMENT_OVERFLOW;
        int64_t c = k;
        if (int_binomial_kernel(&c, top, ws)) return ELEMENT_OVERFLOW;
        *left = with_sign_of_power(c, k);
        return 0;
    }
    if (n < k) {
        *left = 0;
        return 0;
    }
    if (k == n || k == 0) {
        *left = 1;
        return 0;
    }
    int64_t lo = std::min(k, n - k), hi = std::max(k, n - k);
    int64_t divisor = lo;
    if (factorial_small(&divisor, ws)) return ELEMENT_OVERFLOW;
    int64_t product = 1;
    for (int64_t f = n; f > hi; --f)
        if (mul_check_overflow(&product, f)) return ELEMENT_OVERFLOW;
    *left = product / divisor;
    return 0;
}

int factorial_small(int64_t* n, Workspace* ws) {
    if (*n < 0) domain_error(ws);
    if (*n > 20) return ELEMENT_OVERFLOW;
    *n = FACTORIALS[*n];
    return 0;
}

int int_dyadic_kernel(uint32_t table_offset, int64_t* left, int64_t right, Workspace* ws) {
    IntElementOp op = int_element_op(routine_for(int_element_codes, table_offset));
    return op ? op(left, right, ws) : 0;
}

int int_kernel_step(uint32_t table_offset, int64_t* left, int64_t right, Workspace* ws) {
    return int_dyadic_kernel(table_offset, left, right, ws) ? 0 : 4;
}

// ------------------------------------------------------------ float element operations

double float_pi_times(double x, Workspace* ws) {
    double r = x * std::numbers::pi;
    if (float_result_check(&r)) domain_error(ws);
    return r;
}

double float_exp(double x, Workspace* ws) {
    double r = std::exp(x);
    if (float_result_check(&r)) domain_error(ws);
    return r;
}

double float_ln(double x, Workspace* ws) {
    if (!(x > 0)) domain_error(ws);
    errno = 0;
    double r = std::log(x);
    if (errno == EDOM || float_result_check(&r)) domain_error(ws);
    return r;
}

double float_log(double a, double b, Workspace* ws) {
    if (!(a > 0) || !(b > 0)) domain_error(ws);
    errno = 0;
    double la = std::log(a), lb = std::log(b);
    if (errno == EDOM || non_finite(la) || non_finite(lb)) domain_error(ws);
    return lb / la;
}

double float_power(double a, double b, Workspace* ws) {
    if (b == std::ceil(b) && b >= 0 && b < SQUARING_POWER_LIMIT) {
        double result = 1.0, base = a;
        for (unsigned n = unsigned(b); n != 0;) {
            if (n & 1) result *= base;
            n >>= 1;
            if (n != 0) base *= base;
        }
        if (float_result_check(&result)) domain_error(ws);
        return result;
    }
    errno = 0;
    double r = std::pow(a, b);
    if (errno != EDOM && !float_result_check(&r)) return r;
    // What the library cannot give (a negative base with a fractional
    // exponent, a result beyond its range) is tried in extended precision,
    // which knows odd roots of negative numbers and fails where nothing fits.
    ExtendedValue saved_a = ext_a(ws), saved_b = ext_b(ws), saved_r = ext_r(ws);
    ext_a(ws) = double_to_extended(a);
    ext_b(ws) = double_to_extended(b);
    extended_power(ws);
    r = extended_to_double(ext_r(ws), ws);
    ext_a(ws) = saved_a;
    ext_b(ws) = saved_b;
    ext_r(ws) = saved_r;
    return r;
}

namespace {

// An intermediate value of a circle function: DOMAIN ERROR unless finite.
inline double finite_or_fail(double x, Workspace* ws) {
    if (non_finite(x)) domain_error(ws);
    return x;
}

double circle_of(int function, double x, Workspace* ws) {
    switch (function) {
    case 0: return std::sqrt(finite_or_fail(1.0 - finite_or_fail(x * x, ws), ws));
    case 1: return std::sin(x);
    case 2: return std::cos(x);
    case 3: return std::tan(x);
    case 4: return std::sqrt(finite_or_fail(1.0 + finite_or_fail(x * x, ws), ws));
    case 5: return std::sinh(x);
    case 6: return std::cosh(x);
    case 7: return std::tanh(x);
    case -1: return std::asin(x);
    case -2: return std::acos(x);
    case -3: return std::atan(x);
    case -4: return std::sqrt(finite_or_fail(finite_or_fail(x * x, ws) - 1.0, ws));
    case -5: {
        // Formed on |x| and given x's sign, so that a large negative x does
        // not cancel to the logarithm of 0.
        double m = std::fabs(x);
        double root = std::sqrt(finite_or_fail(finite_or_fail(m * m, ws) + 1.0, ws));
        double r = std::log(finite_or_fail(m + root, ws));
        return x < 0 ? -r : r;
    }
    case -6: {
        double root = std::sqrt(finite_or_fail(finite_or_fail(x * x, ws) - 1.0, ws));
        return std::log(finite_or_fail(x + root, ws));
    }
    default: {  // −7
        double root = std::sqrt(finite_or_fail(1.0 - finite_or_fail(x * x, ws), ws));
        return std::log(finite_or_fail((1.0 + x) / root, ws));
    }
    }
}

}  // namespace

double float_circle(double a, double b, Workspace* ws) {
    double whole = std::trunc(a);
    if (std::fabs(a - whole) > CIRCLE_INTEGER_TOLERANCE || whole < -7 || whole > 7) domain_error(ws);
    int function = int(whole);
    if (function >= 1 && function <= 3 && std::fabs(b) > TRIGONOMETRIC_LIMIT) domain_error(ws);
    errno = 0;
    double r = circle_of(function, b, ws);
    if (errno == EDOM || float_result_check(&r)) domain_error(ws);
    return r;
}

double float_residue(double a, double b, double ct, Workspace* ws) {
    if (a == 0) return b;
    if (b == 0) return 0.0;
    double q = b / a;
    if (non_finite(q)) domain_error(ws);
    if (tolerant_floor_double(q, ct) == float_tolerant_ceiling(q, ct)) return 0.0;
    double product = a * std::floor(q);
    if (float_result_check(&product)) domain_error(ws);
    double r = b - product;
    if (float_result_check(&r)) domain_error(ws);
    return r;
}

// ------------------------------------------------------------ Boolean words

namespace {

struct WordOr { static uint64_t apply(uint64_t l, uint64_t r) { return l | r; } };
struct WordNand { static uint64_t apply(uint64_t l, uint64_t r) { return ~(l & r); } };
struct WordAnd { static uint64_t apply(uint64_t l, uint64_t r) { return l & r; } };
struct WordNor { static uint64_t apply(uint64_t l, uint64_t r) { return ~(l | r); } };
struct WordEqual { static uint64_t apply(uint64_t l, uint64_t r) { return ~(l ^ r); } };
struct WordNotEqual { static uint64_t apply(uint64_t l, uint64_t r) { return l ^ r; } };
struct WordGreaterEqual { static uint64_t apply(uint64_t l, uint64_t r) { return l | ~r; } };
struct WordLess { static uint64_t apply(uint64_t l, uint64_t r) { return ~l & r; } };
struct WordGreater { static uint64_t apply(uint64_t l, uint64_t r) { return l & ~r; } };
struct WordLessEqual { static uint64_t apply(uint64_t l, uint64_t r) { return ~l | r; } };

// Calls f with the word operation of `code` as a type; false when the code
// names none.
template <class F>
bool with_word_op(uint32_t code, F&& f) {
    switch (code) {
    case BOOL_OR: f(WordOr{}); return true;
    case BOOL_NAND: f(WordNand{}); return true;
    case BOOL_AND: f(WordAnd{}); return true;
    case BOOL_NOR: f(WordNor{}); return true;
    case BOOL_EQUAL: f(WordEqual{}); return true;
    case BOOL_NOT_EQUAL: f(WordNotEqual{}); return true;
    case BOOL_GREATER_EQUAL: f(WordGreaterEqual{}); return true;
    case BOOL_LESS: f(WordLess{}); return true;
    case BOOL_GREATER: f(WordGreater{}); return true;
    case BOOL_LESS_EQUAL: f(WordLessEqual{}); return true;
    default: return false;
    }
}

template <class Op>
void word_loop(uint64_t* r, const uint64_t* a, const uint64_t* b, uint64_t words, bool left_single,
               bool right_single) {
    if (left_single) {
        const uint64_t l = spread_first_bit(a[0]);
        if (right_single) {
            r[0] = Op::apply(l, spread_first_bit(b[0]));
            return;
        }
        for (uint64_t w = 0; w < words; ++w) r[w] = Op::apply(l, b[w]);
    } else if (right_single) {
        const uint64_t v = spread_first_bit(b[0]);
        for (uint64_t w = 0; w < words; ++w) r[w] = Op::apply(a[w], v);
    } else {
        for (uint64_t w = 0; w < words; ++w) r[w] = Op::apply(a[w], b[w]);
    }
}

}  // namespace

uint64_t bool_word_op(uint32_t table_offset, uint64_t right, uint64_t left, Workspace*) {
    uint64_t result = left;
    with_word_op(routine_for(bool_word_codes, table_offset),
                 [&](auto op) { result = decltype(op)::apply(left, right); });
    return result;
}

// ------------------------------------------------------------ integer families

namespace {

enum Shape { BOTH_ARRAYS, LEFT_SINGLE, RIGHT_SINGLE };

// Overflow of each operation is collected in the sign bit of `overflow`.
struct IntAdd {
    static int64_t apply(int64_t a, int64_t b, uint64_t& overflow) {
        uint64_t s = uint64_t(a) + uint64_t(b);
        overflow |= (uint64_t(a) ^ s) & (uint64_t(b) ^ s);
        return int64_t(s);
    }
};
struct IntSubtract {
    static int64_t apply(int64_t a, int64_t b, uint64_t& overflow) {
        uint64_t s = uint64_t(a) - uint64_t(b);
        overflow |= (uint64_t(a) ^ uint64_t(b)) & (uint64_t(a) ^ s);
        return int64_t(s);
    }
};
struct IntMultiply {
    static int64_t apply(int64_t a, int64_t b, uint64_t& overflow) {
        int64_t p;
        overflow |= uint64_t(__builtin_mul_overflow(a, b, &p)) << 63;
        return p;
    }
};
struct IntMax {
    static int64_t apply(int64_t a, int64_t b, uint64_t&) { return a < b ? b : a; }
};
struct IntMin {
    static int64_t apply(int64_t a, int64_t b, uint64_t&) { return b < a ? b : a; }
};

template <class Op, Shape S>
bool int_vector_run(int64_t* r, const int64_t* a, const int64_t* b, uint64_t n) {
    const int64_t a0 = a[0], b0 = b[0];
    for (uint64_t base = 0; base < n; base += BLOCK) {
        uint64_t end = std::min(n, base + BLOCK);
        uint64_t overflow = 0;
        for (uint64_t i = base; i < end; ++i)
            r[i] = Op::apply(S == LEFT_SINGLE ? a0 : a[i], S == RIGHT_SINGLE ? b0 : b[i], overflow);
        if (int64_t(overflow) < 0) return false;
    }
    return true;
}

// Bias that maps the 32-bit signed range onto [0, 2^32).
constexpr uint64_t HALF_WORD_BIAS = uint64_t(1) << 31;

// × in blocks: the product of two operands that lie within 32 bits fits
// 64 bits, so a block whose operands all do is multiplied straight (a loop
// the compiler vectorises); a block with a wider operand is redone with
// the overflow test per element.
template <Shape S>
bool int_multiply_run(int64_t* r, const int64_t* a, const int64_t* b, uint64_t n) {
    const int64_t a0 = a[0], b0 = b[0];
    for (uint64_t base = 0; base < n; base += BLOCK) {
        uint64_t end = std::min(n, base + BLOCK);
        uint64_t wide = 0;
        for (uint64_t i = base; i < end; ++i) {
            int64_t x = S == LEFT_SINGLE ? a0 : a[i], y = S == RIGHT_SINGLE ? b0 : b[i];
            wide |= (uint64_t(x) + HALF_WORD_BIAS) | (uint64_t(y) + HALF_WORD_BIAS);
            r[i] = int64_t(uint64_t(x) * uint64_t(y));
        }
        if (wide >> 32 == 0) continue;
        uint64_t overflow = 0;
        for (uint64_t i = base; i < end; ++i)
            r[i] = IntMultiply::apply(S == LEFT_SINGLE ? a0 : a[i], S == RIGHT_SINGLE ? b0 : b[i], overflow);
        if (int64_t(overflow) < 0) return false;
    }
    return true;
}

template <class Op>
bool int_vector_shape(int64_t* r, const int64_t* a, const int64_t* b, uint64_t n, bool left_single,
                      bool right_single) {
    if constexpr (std::is_same_v<Op, IntMultiply>) {
        if (left_single) return int_multiply_run<LEFT_SINGLE>(r, a, b, n);
        if (right_single) return int_multiply_run<RIGHT_SINGLE>(r, a, b, n);
        return int_multiply_run<BOTH_ARRAYS>(r, a, b, n);
    } else {
        if (left_single) return int_vector_run<Op, LEFT_SINGLE>(r, a, b, n);
        if (right_single) return int_vector_run<Op, RIGHT_SINGLE>(r, a, b, n);
        return int_vector_run<Op, BOTH_ARRAYS>(r, a, b, n);
    }
}

// The integer vector loop of `code`: false at the first overflow.
KOVA_MULTIVERSION_FLATTEN
bool int_vector_loop(uint32_t code, int64_t* r, const int64_t* a, const int64_t* b, uint64_t n,
                     bool left_single, bool right_single) {
    switch (code) {
    case INT_VECTOR_ADD: return int_vector_shape<IntAdd>(r, a, b, n, left_single, right_single);
    case INT_VECTOR_SUBTRACT: return int_vector_shape<IntSubtract>(r, a, b, n, left_single, right_single);
    case INT_VECTOR_MULTIPLY: return int_vector_shape<IntMultiply>(r, a, b, n, left_single, right_single);
    case INT_VECTOR_MAXIMUM: return int_vector_shape<IntMax>(r, a, b, n, left_single, right_single);
    default: return int_vector_shape<IntMin>(r, a, b, n, left_single, right_single);
    }
}

template <class L, class R>
int int_element_run(IntElementOp op, int64_t* r, L a, R b, uint64_t n, Workspace* ws) {
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = a.integer(i);
        if (op(&v, b.integer(i), ws)) return RESTART_IN_FLOAT;
        r[i] = v;
        poll_element_counter(n - i - 1, ws);
    }
    return KERNEL_DONE;
}

// The element loop of an integer family, by the integer element code.
template <class L, class R>
int int_elements(uint32_t table_offset, int64_t* r, L a, R b, uint64_t n, Workspace* ws) {
    IntElementOp op = int_element_op(routine_for(int_element_codes, table_offset));
    if (!op) return KERNEL_NO_OPERATION;
    return int_element_run(op, r, a, b, n, ws);
}

inline int vector_answer(bool fitted) { return fitted ? KERNEL_DONE : RESTART_IN_FLOAT; }

}  // namespace

int int_int_to_int(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                   uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    int64_t* r = data_as<int64_t>(*result);
    uint32_t vector = routine_for(int_vector_codes, table_offset);
    int answer =
        vector != ROUTINE_NONE
            ? vector_answer(multiversioned(&int_vector_loop)(vector, r, data_as<int64_t>(*left),
                                                             data_as<int64_t>(*right), count, is_single(left_stride),
                                                             is_single(right_stride)))
            : int_elements(table_offset, r, int_view(*left, left_stride), int_view(*right, right_stride), count, ws);
    if (answer == KERNEL_NO_OPERATION) return answer;
    advance_result(result, count, false);
    advance_operand(left, left_stride, count, false);
    advance_operand(right, right_stride, count, false);
    return answer;
}

int bool_int_to_int(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                    uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    int64_t* r = data_as<int64_t>(*result);
    uint32_t vector = routine_for(int_vector_codes, table_offset);
    int answer;
    if (vector != ROUTINE_NONE && is_single(left_stride)) {
        const int64_t holder = int64_t(*data_as<uint64_t>(*left) >> 63);
        answer = vector_answer(multiversioned(&int_vector_loop)(vector, r, &holder, data_as<int64_t>(*right), count,
                                                                true, is_single(right_stride)));
    } else {
        answer = int_elements(table_offset, r, bool_view(*left, left_stride), int_view(*right, right_stride), count,
                              ws);
    }
    if (answer == KERNEL_NO_OPERATION) return answer;
    advance_result(result, count, false);
    advance_operand(left, left_stride, count, true);
    advance_operand(right, right_stride, count, false);
    return answer;
}

int int_bool_to_int(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                    uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    int64_t* r = data_as<int64_t>(*result);
    uint32_t vector = routine_for(int_vector_codes, table_offset);
    int answer;
    if (vector != ROUTINE_NONE && is_single(right_stride)) {
        const int64_t holder = int64_t(*data_as<uint64_t>(*right) >> 63);
        answer = vector_answer(multiversioned(&int_vector_loop)(vector, r, data_as<int64_t>(*left), &holder, count,
                                                                is_single(left_stride), true));
    } else {
        answer = int_elements(table_offset, r, int_view(*left, left_stride), bool_view(*right, right_stride), count,
                              ws);
    }
    if (answer == KERNEL_NO_OPERATION) return answer;
    advance_result(result, count, false);
    advance_operand(left, left_stride, count, false);
    advance_operand(right, right_stride, count, true);
    return answer;
}

int bool_bool_to_int(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                     uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    int answer = int_elements(table_offset, data_as<int64_t>(*result), bool_view(*left, left_stride),
                              bool_view(*right, right_stride), count, ws);
    if (answer == KERNEL_NO_OPERATION) return answer;
    advance_result(result, count, false);
    advance_operand(left, left_stride, count, true);
    advance_operand(right, right_stride, count, true);
    return answer;
}

// ------------------------------------------------------------ float families

namespace {

// What a float element operation may need besides its operands.
struct FloatContext {
    Workspace* ws;
    double ct;
};

using FloatElementOp = double (*)(double, double, const FloatContext&);

double float_zero_op(double, double, const FloatContext&) { return 0.0; }
double float_multiply_op(double a, double b, const FloatContext&) { return a * b; }
double float_add_op(double a, double b, const FloatContext&) { return a + b; }
double float_subtract_op(double a, double b, const FloatContext&) { return a - b; }
double float_min_op(double a, double b, const FloatContext&) { return b < a ? b : a; }
double float_max_op(double a, double b, const FloatContext&) { return a < b ? b : a; }
double float_divide_op(double a, double b, const FloatContext& c) {
    if (b != 0) return a / b;
    if (a == 0) return 1.0;
    domain_error(c.ws);
}
double float_power_op(double a, double b, const FloatContext& c) { return float_power(a, b, c.ws); }
double float_circle_op(double a, double b, const FloatContext& c) { return float_circle(a, b, c.ws); }
double float_log_op(double a, double b, const FloatContext& c) { return float_log(a, b, c.ws); }
double float_residue_op(double a, double b, const FloatContext& c) { return float_residue(a, b, c.ct, c.ws); }

FloatElementOp float_element_op(uint32_t code) {
    switch (code) {
    case FLOAT_ZERO: return float_zero_op;
    case FLOAT_MULTIPLY: return float_multiply_op;
    case FLOAT_ADD: return float_add_op;
    case FLOAT_SUBTRACT: return float_subtract_op;
    case FLOAT_MINIMUM: return float_min_op;
    case FLOAT_MAXIMUM: return float_max_op;
    case FLOAT_DIVIDE: return float_divide_op;
    case FLOAT_POWER: return float_power_op;
    case FLOAT_CIRCLE: return float_circle_op;
    case FLOAT_LOG: return float_log_op;
    case FLOAT_RESIDUE: return float_residue_op;
    default: return nullptr;
    }
}

inline double checked_float(double x, Workspace* ws) {
    if (float_result_check(&x)) domain_error(ws);
    return x;
}

template <class L, class R>
int float_elements(uint32_t table_offset, double* r, L a, R b, uint64_t n, Workspace* ws) {
    uint32_t code = routine_for(float_element_codes, table_offset);
    FloatElementOp op = float_element_op(code);
    if (!op) return KERNEL_NO_OPERATION;
    const FloatContext context{ws, code == FLOAT_RESIDUE ? ct_as_double(ws) : 0.0};
    for (uint64_t i = 0; i < n; ++i) {
        r[i] = checked_float(op(a.real(i), b.real(i), context), ws);
        poll_element_counter(n - i - 1, ws);
    }
    return KERNEL_DONE;
}

// The vector operations.  `exact` is the element operation with its
// special cases, used to redo a block whose fast results were not all
// finite.
struct FloatAdd {
    static double apply(double a, double b) { return a + b; }
    static double exact(double a, double b, Workspace*) { return a + b; }
};
struct FloatSubtract {
    static double apply(double a, double b) { return a - b; }
    static double exact(double a, double b, Workspace*) { return a - b; }
};
struct FloatMultiply {
    static double apply(double a, double b) { return a * b; }
    static double exact(double a, double b, Workspace*) { return a * b; }
};
struct FloatMax {
    static double apply(double a, double b) { return a < b ? b : a; }
    static double exact(double a, double b, Workspace*) { return a < b ? b : a; }
};
struct FloatMin {
    static double apply(double a, double b) { return b < a ? b : a; }
    static double exact(double a, double b, Workspace*) { return b < a ? b : a; }
};
struct FloatDivide {
    static double apply(double a, double b) { return a / b; }
    static double exact(double a, double b, Workspace* ws) { return float_divide_op(a, b, {ws, 0.0}); }
};

// Over float or integer operands (an integer converted as it is read).
template <class Op, Shape S, class L, class R>
void float_vector_run(double* r, const L* a, const R* b, uint64_t n, Workspace* ws) {
    const double a0 = double(a[0]), b0 = double(b[0]);
    for (uint64_t base = 0; base < n; base += BLOCK) {
        uint64_t end = std::min(n, base + BLOCK);
        uint64_t bad = 0;
        for (uint64_t i = base; i < end; ++i) {
            // Adding 0 turns −0 into +0 and leaves every other value alone.
            double x = Op::apply(S == LEFT_SINGLE ? a0 : double(a[i]), S == RIGHT_SINGLE ? b0 : double(b[i])) + 0.0;
            r[i] = x;
            bad |= non_finite_in_sign(x);
        }
        if (int64_t(bad) >= 0) continue;
        for (uint64_t i = base; i < end; ++i)
            r[i] = checked_float(
                Op::exact(S == LEFT_SINGLE ? a0 : double(a[i]), S == RIGHT_SINGLE ? b0 : double(b[i]), ws), ws);
    }
}

template <class Op, class L, class R>
void float_vector_shape(double* r, const L* a, const R* b, uint64_t n, bool left_single, bool right_single,
                        Workspace* ws) {
    if (left_single) float_vector_run<Op, LEFT_SINGLE>(r, a, b, n, ws);
    else if (right_single) float_vector_run<Op, RIGHT_SINGLE>(r, a, b, n, ws);
    else float_vector_run<Op, BOTH_ARRAYS>(r, a, b, n, ws);
}

template <class L, class R>
void float_vector_code(uint32_t code, double* r, const L* a, const R* b, uint64_t n, bool left_single,
                       bool right_single, Workspace* ws) {
    switch (code) {
    case FLOAT_VECTOR_ADD: float_vector_shape<FloatAdd>(r, a, b, n, left_single, right_single, ws); break;
    case FLOAT_VECTOR_SUBTRACT: float_vector_shape<FloatSubtract>(r, a, b, n, left_single, right_single, ws); break;
    case FLOAT_VECTOR_MULTIPLY: float_vector_shape<FloatMultiply>(r, a, b, n, left_single, right_single, ws); break;
    case FLOAT_VECTOR_MAXIMUM: float_vector_shape<FloatMax>(r, a, b, n, left_single, right_single, ws); break;
    case FLOAT_VECTOR_MINIMUM: float_vector_shape<FloatMin>(r, a, b, n, left_single, right_single, ws); break;
    default: float_vector_shape<FloatDivide>(r, a, b, n, left_single, right_single, ws); break;
    }
}

// The float vector loop of `code` for each pair of operand types.
KOVA_MULTIVERSION_FLATTEN
void float_vector_loop(uint32_t code, double* r, const double* a, const double* b, uint64_t n, bool left_single,
                       bool right_single, Workspace* ws) {
    float_vector_code(code, r, a, b, n, left_single, right_single, ws);
}
KOVA_MULTIVERSION_FLATTEN
void float_int_vector_loop(uint32_t code, double* r, const double* a, const int64_t* b, uint64_t n,
                           bool left_single, bool right_single, Workspace* ws) {
    float_vector_code(code, r, a, b, n, left_single, right_single, ws);
}
KOVA_MULTIVERSION_FLATTEN
void int_float_vector_loop(uint32_t code, double* r, const int64_t* a, const double* b, uint64_t n,
                           bool left_single, bool right_single, Workspace* ws) {
    float_vector_code(code, r, a, b, n, left_single, right_single, ws);
}
KOVA_MULTIVERSION_FLATTEN
void int_int_vector_loop(uint32_t code, double* r, const int64_t* a, const int64_t* b, uint64_t n,
                         bool left_single, bool right_single, Workspace* ws) {
    float_vector_code(code, r, a, b, n, left_single, right_single, ws);
}

// A float family kernel that reads its operands through views and may
// have no operation; `left_bool` and `right_bool` say how the pointers move.
template <class L, class R>
int float_family(uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right, uint64_t left_stride,
                 uint64_t right_stride, uint64_t count, Workspace* ws, L a, R b, bool left_bool, bool right_bool) {
    int answer = float_elements(table_offset, data_as<double>(*result), a, b, count, ws);
    if (answer == KERNEL_NO_OPERATION) return answer;
    advance_result(result, count, false);
    advance_operand(left, left_stride, count, left_bool);
    advance_operand(right, right_stride, count, right_bool);
    return answer;
}

void advance_float_operands(uint8_t** result, uint8_t** left, uint8_t** right, uint64_t left_stride,
                            uint64_t right_stride, uint64_t count) {
    advance_result(result, count, false);
    advance_operand(left, left_stride, count, false);
    advance_operand(right, right_stride, count, false);
}

}  // namespace

int float_float_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                         uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    uint32_t vector = routine_for(float_vector_codes, table_offset);
    if (vector == ROUTINE_NONE)
        return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                            float_view(*left, left_stride), float_view(*right, right_stride), false, false);
    multiversioned(&float_vector_loop)(vector, data_as<double>(*result), data_as<double>(*left),
                                       data_as<double>(*right), count, is_single(left_stride), is_single(right_stride),
                                       ws);
    advance_float_operands(result, left, right, left_stride, right_stride, count);
    return KERNEL_DONE;
}

int float_int_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                       uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    uint32_t vector = routine_for(float_vector_codes, table_offset);
    if (vector == ROUTINE_NONE)
        return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                            float_view(*left, left_stride), int_view(*right, right_stride), false, false);
    multiversioned(&float_int_vector_loop)(vector, data_as<double>(*result), data_as<double>(*left),
                                           data_as<int64_t>(*right), count, is_single(left_stride),
                                           is_single(right_stride), ws);
    advance_float_operands(result, left, right, left_stride, right_stride, count);
    return KERNEL_DONE;
}

int int_float_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                       uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    uint32_t vector = routine_for(float_vector_codes, table_offset);
    if (vector == ROUTINE_NONE)
        return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                            int_view(*left, left_stride), float_view(*right, right_stride), false, false);
    multiversioned(&int_float_vector_loop)(vector, data_as<double>(*result), data_as<int64_t>(*left),
                                           data_as<double>(*right), count, is_single(left_stride),
                                           is_single(right_stride), ws);
    advance_float_operands(result, left, right, left_stride, right_stride, count);
    return KERNEL_DONE;
}

int int_int_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                     uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    uint32_t vector = routine_for(float_vector_codes, table_offset);
    if (vector == ROUTINE_NONE)
        return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                            int_view(*left, left_stride), int_view(*right, right_stride), false, false);
    multiversioned(&int_int_vector_loop)(vector, data_as<double>(*result), data_as<int64_t>(*left),
                                         data_as<int64_t>(*right), count, is_single(left_stride),
                                         is_single(right_stride), ws);
    advance_float_operands(result, left, right, left_stride, right_stride, count);
    return KERNEL_DONE;
}

int bool_bool_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                       uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                        bool_view(*left, left_stride), bool_view(*right, right_stride), true, true);
}

int bool_int_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                      uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                        bool_view(*left, left_stride), int_view(*right, right_stride), true, false);
}

int bool_float_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                        uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                        bool_view(*left, left_stride), float_view(*right, right_stride), true, false);
}

int int_bool_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                      uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                        int_view(*left, left_stride), bool_view(*right, right_stride), false, true);
}

int float_bool_to_float(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                        uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    return float_family(table_offset, result, left, right, left_stride, right_stride, count, ws,
                        float_view(*left, left_stride), bool_view(*right, right_stride), false, true);
}

// ------------------------------------------------------------ comparisons

namespace {

struct Equal { template <class T> bool operator()(T a, T b) const { return a == b; } };
struct NotEqual { template <class T> bool operator()(T a, T b) const { return a != b; } };
struct Less { template <class T> bool operator()(T a, T b) const { return a < b; } };
struct LessEqual { template <class T> bool operator()(T a, T b) const { return a <= b; } };
struct GreaterEqual { template <class T> bool operator()(T a, T b) const { return a >= b; } };
struct Greater { template <class T> bool operator()(T a, T b) const { return a > b; } };

struct TolerantEqual {
    double ct;
    bool operator()(double a, double b) const { return tolerant_equal_double(a, b, ct); }
};
struct TolerantNotEqual {
    double ct;
    bool operator()(double a, double b) const { return !tolerant_equal_double(a, b, ct); }
};
struct TolerantLess {
    double ct;
    bool operator()(double a, double b) const { return float_tolerant_less(a, b, ct); }
};
struct TolerantLessEqual {
    double ct;
    bool operator()(double a, double b) const { return float_tolerant_less_equal(a, b, ct); }
};
struct TolerantGreaterEqual {
    double ct;
    bool operator()(double a, double b) const { return float_tolerant_greater_equal(a, b, ct); }
};
struct TolerantGreater {
    double ct;
    bool operator()(double a, double b) const { return float_tolerant_greater(a, b, ct); }
};

// Integers within ±2^51 convert to doubles exactly by adding each into the
// significand of 1.5×2^52 and subtracting that value again, in a loop the
// compiler vectorises (there is no vector instruction for it before
// AVX-512).
constexpr uint64_t HALF_RANGE = uint64_t(1) << 51;
constexpr uint64_t MAGIC_BITS = 0x4338000000000000;  // 1.5 × 2^52
constexpr double MAGIC = 6755399441055744.0;

inline double small_integer_to_double(int64_t v) { return std::bit_cast<double>(uint64_t(v) + MAGIC_BITS) - MAGIC; }

// The sides of a comparison, read as element `j` of the group of 64 that
// starts at element `base`, after load(base, k) for the group's k elements.
// When every side's direct() holds, the group is read through at_direct,
// else through at.  A single operand is read once, before the loop.
template <class T>
struct ArraySide {
    const T* data;
    void load(uint64_t, unsigned) {}
    static constexpr bool direct() { return true; }
    T at_direct(uint64_t base, unsigned j) const { return data[base + j]; }
    T at(uint64_t base, unsigned j) const { return data[base + j]; }
};
template <class T>
struct SingleSide {
    T value;
    void load(uint64_t, unsigned) {}
    static constexpr bool direct() { return true; }
    T at_direct(uint64_t, unsigned) const { return value; }
    T at(uint64_t, unsigned) const { return value; }
};
struct BoolSide {
    const uint64_t* words;
    void load(uint64_t, unsigned) {}
    static constexpr bool direct() { return true; }
    int64_t at_direct(uint64_t base, unsigned j) const { return int64_t((words[base >> 6] >> (63 - j)) & 1); }
    int64_t at(uint64_t base, unsigned j) const { return at_direct(base, j); }
};
// Integers compared with floats: a group whose integers all lie within
// ±2^51 is converted as it is read; any other is converted one by one into
// `values` (64 doubles) first.
struct IntAsFloatSide {
    const int64_t* data;
    double* values;
    bool small = true;
    void load(uint64_t base, unsigned k) {
        const int64_t* in = data + base;
        uint64_t biased = 0;
        for (unsigned j = 0; j < k; ++j) biased |= uint64_t(in[j]) + HALF_RANGE;
        small = (biased >> 52) == 0;
        if (!small)
            for (unsigned j = 0; j < k; ++j) values[j] = double(in[j]);
    }
    bool direct() const { return small; }
    double at_direct(uint64_t base, unsigned j) const { return small_integer_to_double(data[base + j]); }
    double at(uint64_t, unsigned j) const { return values[j]; }
};

static_assert(std::endian::native == std::endian::little, "pack_bytes reads eight bytes as one word");

// 64 bytes of 0 or 1 as one Boolean word, byte 0 in bit 63.  The multiplier
// moves byte k of each eight (bit 8k) to bit 63 − k; no two partial products
// meet, so nothing carries.
inline uint64_t pack_bytes(const uint8_t* bytes) {
    constexpr uint64_t GATHER = 0x8040201008040201;
    uint64_t word = 0;
    for (unsigned g = 0; g < 8; ++g) {
        uint64_t eight;
        std::memcpy(&eight, bytes + 8 * g, 8);
        word |= ((eight * GATHER) >> 56) << (56 - 8 * g);
    }
    return word;
}

// Compares the k elements of the group at `base` into bytes.
template <class Cmp, class L, class R>
[[gnu::always_inline]] inline void compare_group(uint8_t* bytes, const L& left, const R& right, Cmp cmp,
                                                 uint64_t base, unsigned k) {
    if (left.direct() && right.direct()) {
        for (unsigned j = 0; j < k; ++j) bytes[j] = uint8_t(cmp(left.at_direct(base, j), right.at_direct(base, j)));
    } else {
        for (unsigned j = 0; j < k; ++j) bytes[j] = uint8_t(cmp(left.at(base, j), right.at(base, j)));
    }
}

// Writes n comparisons as Boolean words, the first in bit 63 of the first
// word: each group of 64 is compared into bytes without a branch (a loop
// the compiler vectorises) and packed into its word in one go.  The bits
// after the last element are 0.  Polls for interrupts every 65,536
// elements.
template <class Cmp, class L, class R>
[[gnu::always_inline]] inline void compare_words(uint64_t* r, L left, R right, Cmp cmp, uint64_t n,
                                                 Workspace* ws) {
    alignas(64) uint8_t bytes[64];
    uint64_t full = n >> 6;
    for (uint64_t w = 0; w < full; ++w) {
        uint64_t base = w << 6;
        left.load(base, 64);
        right.load(base, 64);
        compare_group(bytes, left, right, cmp, base, 64);
        r[w] = pack_bytes(bytes);
        poll_element_counter(base + 64, ws);
    }
    if (unsigned rest = unsigned(n & 63)) {
        uint64_t base = full << 6;
        std::fill_n(bytes, 64, uint8_t(0));
        left.load(base, rest);
        right.load(base, rest);
        compare_group(bytes, left, right, cmp, base, rest);
        r[full] = pack_bytes(bytes);
    }
}

// The comparison of `code` over one pair of sides.
template <class L, class R>
[[gnu::always_inline]] inline void exact_by_code(uint32_t code, uint64_t* r, L a, R b, uint64_t n, Workspace* ws) {
    switch (code) {
    case INT_EQUAL: case MIXED_EQUAL: compare_words(r, a, b, Equal{}, n, ws); break;
    case INT_NOT_EQUAL: case MIXED_NOT_EQUAL: compare_words(r, a, b, NotEqual{}, n, ws); break;
    case INT_LESS: case MIXED_LESS: compare_words(r, a, b, Less{}, n, ws); break;
    case INT_LESS_EQUAL: case MIXED_LESS_EQUAL: compare_words(r, a, b, LessEqual{}, n, ws); break;
    case INT_GREATER_EQUAL: case MIXED_GREATER_EQUAL: compare_words(r, a, b, GreaterEqual{}, n, ws); break;
    default: compare_words(r, a, b, Greater{}, n, ws); break;
    }
}

template <class L, class R>
[[gnu::always_inline]] inline void tolerant_by_code(uint32_t code, double ct, uint64_t* r, L a, R b, uint64_t n,
                                                    Workspace* ws) {
    switch (code) {
    case FLOAT_EQUAL: compare_words(r, a, b, TolerantEqual{ct}, n, ws); break;
    case FLOAT_NOT_EQUAL: compare_words(r, a, b, TolerantNotEqual{ct}, n, ws); break;
    case FLOAT_LESS: compare_words(r, a, b, TolerantLess{ct}, n, ws); break;
    case FLOAT_LESS_EQUAL: compare_words(r, a, b, TolerantLessEqual{ct}, n, ws); break;
    case FLOAT_GREATER_EQUAL: compare_words(r, a, b, TolerantGreaterEqual{ct}, n, ws); break;
    default: compare_words(r, a, b, TolerantGreater{ct}, n, ws); break;
    }
}

// One operand of a comparison as the kernel received it.
struct Operand {
    uint8_t type;  // TYPE_BOOL, TYPE_INT, TYPE_FLOAT or TYPE_CHAR
    const uint8_t* data;
    bool single;
};

template <class T>
T single_value(const Operand& x) {
    switch (x.type) {
    case TYPE_BOOL: return T(*data_as<uint64_t>(x.data) >> 63);
    case TYPE_INT: return T(*data_as<int64_t>(x.data));
    case TYPE_CHAR: return T(*x.data);
    default: return T(*data_as<double>(x.data));
    }
}

// Calls run(left, right side) with the side that reads the right operand
// as T: a single operand as its one value, a Boolean array bit by bit, an
// array of T directly, and integers among floats converted group by group
// into `converted`.  Integer comparisons (T int64_t) never see floats, and
// character comparisons (T uint8_t) only characters.
template <class T, class Run, class L>
[[gnu::always_inline]] inline void run_with_right(const Run& run, L left, const Operand& b, double* converted) {
    if (b.single) run(left, SingleSide<T>{single_value<T>(b)});
    else if constexpr (std::is_same_v<T, uint8_t>) run(left, ArraySide<uint8_t>{b.data});
    else if (b.type == TYPE_BOOL) run(left, BoolSide{data_as<uint64_t>(b.data)});
    else if constexpr (std::is_same_v<T, int64_t>) run(left, ArraySide<int64_t>{data_as<int64_t>(b.data)});
    else if (b.type == TYPE_INT) run(left, IntAsFloatSide{data_as<int64_t>(b.data), converted});
    else run(left, ArraySide<double>{data_as<double>(b.data)});
}

template <class T, class Run>
[[gnu::always_inline]] inline void run_with_sides(const Run& run, const Operand& a, const Operand& b) {
    alignas(64) double converted[2][64];
    double* right = converted[1];
    if (a.single) run_with_right<T>(run, SingleSide<T>{single_value<T>(a)}, b, right);
    else if constexpr (std::is_same_v<T, uint8_t>) run_with_right<T>(run, ArraySide<uint8_t>{a.data}, b, right);
    else if (a.type == TYPE_BOOL) run_with_right<T>(run, BoolSide{data_as<uint64_t>(a.data)}, b, right);
    else if constexpr (std::is_same_v<T, int64_t>)
        run_with_right<T>(run, ArraySide<int64_t>{data_as<int64_t>(a.data)}, b, right);
    else if (a.type == TYPE_INT)
        run_with_right<T>(run, IntAsFloatSide{data_as<int64_t>(a.data), converted[0]}, b, right);
    else run_with_right<T>(run, ArraySide<double>{data_as<double>(a.data)}, b, right);
}

// The comparison of `code` over whichever pair of sides it is given.
struct ExactRun {
    uint32_t code;
    uint64_t* r;
    uint64_t n;
    Workspace* ws;
    template <class L, class R>
    [[gnu::always_inline]] void operator()(L a, R b) const {
        exact_by_code(code, r, a, b, n, ws);
    }
};
struct TolerantRun {
    uint32_t code;
    double ct;
    uint64_t* r;
    uint64_t n;
    Workspace* ws;
    template <class L, class R>
    [[gnu::always_inline]] void operator()(L a, R b) const {
        tolerant_by_code(code, ct, r, a, b, n, ws);
    }
};
struct CharRun {
    bool equal;
    uint64_t* r;
    uint64_t n;
    Workspace* ws;
    template <class L, class R>
    [[gnu::always_inline]] void operator()(L a, R b) const {
        if (equal) compare_words(r, a, b, Equal{}, n, ws);
        else compare_words(r, a, b, NotEqual{}, n, ws);
    }
};

// The integer comparisons (Booleans read as 0 and 1): `code` is an integer
// or mixed comparison code.
KOVA_MULTIVERSION void exact_compare(uint32_t code, uint64_t* r, Operand a, Operand b, uint64_t n, Workspace* ws) {
    run_with_sides<int64_t>(ExactRun{code, r, n, ws}, a, b);
}

// The float comparisons under ⎕CT (an integer or Boolean side converted to
// a double as it is read).
KOVA_MULTIVERSION void tolerant_compare(uint32_t code, double ct, uint64_t* r, Operand a, Operand b, uint64_t n,
                                        Workspace* ws) {
    run_with_sides<double>(TolerantRun{code, ct, r, n, ws}, a, b);
}

// = and ≠ of characters.
KOVA_MULTIVERSION void char_compare(bool equal, uint64_t* r, Operand a, Operand b, uint64_t n, Workspace* ws) {
    run_with_sides<uint8_t>(CharRun{equal, r, n, ws}, a, b);
}

void advance_compare(uint8_t** result, uint8_t** left, uint8_t** right, uint64_t left_stride,
                     uint64_t right_stride, uint64_t count, bool left_bool, bool right_bool) {
    advance_result(result, count, true);
    advance_operand(left, left_stride, count, left_bool);
    advance_operand(right, right_stride, count, right_bool);
}

// The exact comparison of two integer or Boolean operands: false when the
// primitive is no comparison.
bool exact_compare_kernel(uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                          uint64_t left_stride, uint64_t right_stride, uint64_t count, uint8_t left_type,
                          uint8_t right_type, const CodeTable& codes, Workspace* ws) {
    uint32_t code = routine_for(codes, table_offset);
    if (code == ROUTINE_NONE) return false;
    multiversioned(&exact_compare)(code, data_as<uint64_t>(*result), {left_type, *left, is_single(left_stride)},
                                   {right_type, *right, is_single(right_stride)}, count, ws);
    advance_compare(result, left, right, left_stride, right_stride, count, left_type == TYPE_BOOL,
                    right_type == TYPE_BOOL);
    return true;
}

}  // namespace

int int_int_compare(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                    uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    return exact_compare_kernel(table_offset, result, left, right, left_stride, right_stride, count, TYPE_INT,
                                TYPE_INT, int_compare_codes, ws)
               ? KERNEL_DONE
               : KERNEL_NO_OPERATION;
}

int int_bool_compare(uint32_t packed, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                     uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    if (!exact_compare_kernel(table_offset, result, left, right, left_stride, right_stride, count, TYPE_INT,
                              TYPE_BOOL, mixed_compare_codes, ws))
        return float_compare(packed, table_offset, result, left, right, left_stride, right_stride, count, ws);
    return KERNEL_DONE;
}

int bool_int_compare(uint32_t packed, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                     uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    if (!exact_compare_kernel(table_offset, result, left, right, left_stride, right_stride, count, TYPE_BOOL,
                              TYPE_INT, mixed_compare_codes, ws))
        return float_compare(packed, table_offset, result, left, right, left_stride, right_stride, count, ws);
    return KERNEL_DONE;
}

int float_compare(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                  uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    // The logical functions have no float form: the generic path computes
    // them and refuses values other than 0 and 1.
    uint32_t code = routine_for(float_compare_codes, table_offset);
    if (code == ROUTINE_NONE) return KERNEL_NO_OPERATION;
    uint8_t left_type = ext_type_a(ws), right_type = ext_type_b(ws);
    multiversioned(&tolerant_compare)(code, ct_as_double(ws), data_as<uint64_t>(*result),
                                      {left_type, *left, is_single(left_stride)},
                                      {right_type, *right, is_single(right_stride)}, count, ws);
    advance_compare(result, left, right, left_stride, right_stride, count, left_type == TYPE_BOOL,
                    right_type == TYPE_BOOL);
    return KERNEL_DONE;
}

int bool_bool_to_bool(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                      uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace*) {
    uint64_t words = (count + 63) >> 6;
    bool done = with_word_op(routine_for(bool_word_codes, table_offset), [&](auto op) {
        word_loop<decltype(op)>(data_as<uint64_t>(*result), data_as<uint64_t>(*left), data_as<uint64_t>(*right), words,
                                is_single(left_stride), is_single(right_stride));
    });
    if (!done) return KERNEL_NO_OPERATION;
    advance_compare(result, left, right, left_stride, right_stride, count, true, true);
    return KERNEL_DONE;
}

int char_char_compare(uint32_t, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                      uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    unsigned index = table_offset / 4;
    if (index != SCALAR_EQUAL && index != SCALAR_NOT_EQUAL) return KERNEL_NO_OPERATION;
    multiversioned(&char_compare)(index == SCALAR_EQUAL, data_as<uint64_t>(*result),
                                  {TYPE_CHAR, *left, is_single(left_stride)},
                                  {TYPE_CHAR, *right, is_single(right_stride)}, count, ws);
    advance_compare(result, left, right, left_stride, right_stride, count, false, false);
    return KERNEL_DONE;
}

int char_number_compare(uint32_t packed, uint32_t table_offset, uint8_t** result, uint8_t** left, uint8_t** right,
                        uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    if ((packed >> PACKED_EXECUTION_SHIFT) & EF_LOGICAL) domain_error(ws);
    const uint64_t fill = table_offset / 4 == SCALAR_NOT_EQUAL ? ~uint64_t(0) : 0;
    std::fill_n(data_as<uint64_t>(*result), (count + 63) >> 6, fill);
    // Which side holds the characters decides how each pointer moves.
    advance_compare(result, left, right, left_stride, right_stride, count, ext_type_a(ws) == TYPE_BOOL,
                    ext_type_b(ws) == TYPE_BOOL);
    return KERNEL_DONE;
}

// ------------------------------------------------------------ monadic loops

int monadic_bool_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count, Workspace*) {
    const uint64_t* words = data_as<uint64_t>(*source);
    int64_t* r = data_as<int64_t>(*result);
    switch (table_offset / 4) {
    case SCALAR_ZERO:
        std::fill_n(r, count, 0);
        break;
    case SCALAR_PLUS: case SCALAR_TIMES: case SCALAR_CEILING: case SCALAR_FLOOR: case SCALAR_RESIDUE:
        for (uint64_t i = 0; i < count; ++i) r[i] = bool_bit_at(i, words);
        break;
    case SCALAR_MINUS:
        for (uint64_t i = 0; i < count; ++i) r[i] = -int64_t(bool_bit_at(i, words));
        break;
    case SCALAR_BINOMIAL:
        std::fill_n(r, count, 1);
        break;
    default:
        return KERNEL_NO_OPERATION;
    }
    *result += count * 8;
    *source += (count >> 6) * 8;
    return KERNEL_DONE;
}

int monadic_bool_to_float_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count,
                               Workspace* ws) {
    const uint64_t* words = data_as<uint64_t>(*source);
    double* r = data_as<double>(*result);
    // Each bit gives one of two values, formed once.
    double zero, one;
    switch (table_offset / 4) {
    case SCALAR_ZERO: zero = 0.0, one = 0.0; break;
    case SCALAR_PLUS: case SCALAR_TIMES: case SCALAR_FLOOR: case SCALAR_CEILING: case SCALAR_RESIDUE:
        zero = 0.0, one = 1.0;
        break;
    case SCALAR_MINUS: zero = 0.0, one = -1.0; break;
    case SCALAR_LOG: zero = 0.0, one = float_ln(1.0, ws); break;
    case SCALAR_POWER: zero = float_exp(0.0, ws), one = float_exp(1.0, ws); break;
    case SCALAR_CIRCLE: zero = 0.0, one = float_pi_times(1.0, ws); break;
    case SCALAR_DIVIDE: zero = 0.0, one = 1.0; break;
    default: return KERNEL_NO_OPERATION;
    }
    unsigned index = table_offset / 4;
    for (uint64_t i = 0; i < count; ++i) {
        unsigned bit = bool_bit_at(i, words);
        // ⍟0 and ÷0 have no value.
        if (bit == 0 && (index == SCALAR_LOG || index == SCALAR_DIVIDE)) domain_error(ws);
        r[i] = bit ? one : zero;
    }
    *result += count * 8;
    *source += (count >> 6) * 8;
    return KERNEL_DONE;
}

namespace {

template <class F>
void float_map(double* r, const double* x, uint64_t n, F f, Workspace* ws) {
    for (uint64_t i = 0; i < n; ++i) r[i] = checked_float(f(x[i]), ws);
}

}  // namespace

int monadic_float_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws) {
    const double* x = data_as<double>(*source);
    double* r = data_as<double>(*result);
    switch (table_offset / 4) {
    case SCALAR_ZERO: std::fill_n(r, count, 0.0); break;
    case SCALAR_PLUS: std::copy_n(x, count, r); break;
    case SCALAR_MINUS: float_map(r, x, count, [](double v) { return 0.0 - v; }, ws); break;
    case SCALAR_TIMES: float_map(r, x, count, [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : v; }, ws); break;
    case SCALAR_RESIDUE: float_map(r, x, count, [](double v) { return std::fabs(v); }, ws); break;
    case SCALAR_CEILING: {
        double ct = ct_as_double(ws);
        float_map(r, x, count, [ct](double v) { return float_tolerant_ceiling(v, ct); }, ws);
        break;
    }
    case SCALAR_FLOOR: {
        double ct = ct_as_double(ws);
        float_map(r, x, count, [ct](double v) { return tolerant_floor_double(v, ct); }, ws);
        break;
    }
    case SCALAR_LOG: float_map(r, x, count, [ws](double v) { return float_ln(v, ws); }, ws); break;
    case SCALAR_POWER: float_map(r, x, count, [ws](double v) { return float_exp(v, ws); }, ws); break;
    case SCALAR_CIRCLE: float_map(r, x, count, [ws](double v) { return float_pi_times(v, ws); }, ws); break;
    case SCALAR_DIVIDE:
        float_map(r, x, count, [ws](double v) { return float_divide_op(1.0, v, {ws, 0.0}); }, ws);
        break;
    default: return KERNEL_NO_OPERATION;
    }
    *result += count * 8;
    *source += count * 8;
    return KERNEL_DONE;
}

namespace {

// ~ of k ≤ 64 integers or floats into one Boolean word (the first in bit
// 63, the bits after the k-th 0) when every one is exactly 0 or 1: a
// compare into bytes the compiler vectorises.  False when any is not (a
// near-integer float, another number or a NaN), which the element way then
// converts or reports.
template <class T>
[[gnu::always_inline]] inline bool not_exact_bits(const T* x, unsigned k, uint64_t& word) {
    alignas(64) uint8_t bytes[64];
    uint8_t other = 0;
    for (unsigned j = 0; j < k; ++j) {
        T v = x[j];
        bytes[j] = uint8_t(v == T(0));
        other |= uint8_t(int(v != T(0)) & int(v != T(1)));
    }
    std::fill(bytes + k, bytes + 64, uint8_t(0));
    word = pack_bytes(bytes);
    return other == 0;
}

template <class T>
[[gnu::always_inline]] inline void not_numbers(uint64_t* r, uint8_t*& source, uint64_t count, Workspace* ws) {
    uint64_t data = ws_offset_of(ws, source);
    for (uint64_t w = 0, left = count; left > 0; ++w) {
        unsigned k = unsigned(std::min<uint64_t>(left, 64));
        bool exact = k == 64 ? not_exact_bits(data_as<T>(ws_ptr(ws, data)), 64, r[w])
                             : not_exact_bits(data_as<T>(ws_ptr(ws, data)), k, r[w]);
        if (exact) data += 8 * k;
        else r[w] = ~pack_bits_from_right(8, left, data, ws);
        left -= k;
    }
    source = ws_ptr(ws, data);
}

KOVA_MULTIVERSION_FLATTEN
void not_number_words(uint64_t* r, uint8_t*& source, uint64_t count, bool floats, Workspace* ws) {
    if (floats) not_numbers<double>(r, source, count, ws);
    else not_numbers<int64_t>(r, source, count, ws);
}

}  // namespace

int monadic_bool_result_loop(uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws) {
    uint64_t* r = data_as<uint64_t>(*result);
    uint64_t words = (count + 63) >> 6;
    if (ext_type_b(ws) == TYPE_BOOL) {
        const uint64_t* x = data_as<uint64_t>(*source);
        for (uint64_t w = 0; w < words; ++w) r[w] = ~x[w];
        *source += words * 8;
    } else {
        multiversioned(&not_number_words)(r, *source, count, ext_type_b(ws) == TYPE_FLOAT, ws);
    }
    *result += (count >> 6) * 8;
    return KERNEL_DONE;
}

// ------------------------------------------------------------ reduction rows

namespace {

// Range of the elements a block sum may add without any partial sum
// leaving 64 bits: BLOCK elements below 2^52 stay below 2^62.
constexpr uint64_t BLOCK_ELEMENT_BIAS = uint64_t(1) << 52;
constexpr int64_t BLOCK_ACCUMULATOR_LIMIT = int64_t(1) << 62;

// Nonzero when v lies outside the range of a block sum's elements.
inline uint64_t outside_block_range(int64_t v) { return (uint64_t(v) + BLOCK_ELEMENT_BIAS) >> 53; }

inline bool within_accumulator_limit(int64_t acc) {
    return acc < BLOCK_ACCUMULATOR_LIMIT && acc > -BLOCK_ACCUMULATOR_LIMIT;
}

// Bound on the sums of the leading blocks of a row below which no partial
// sum of the fold from the right leaves 64 bits: each such partial sum is
// the whole sum less a leading sum, and a leading sum lies within a block
// (at most 2^62) of one taken at a block's edge.
constexpr int64_t LEADING_SUM_LIMIT = int64_t(1) << 60;

// +/ of one contiguous row of n ≥ 1 elements read from first to last, the
// order in which memory streams fastest: false, with nothing decided, when
// an element lies outside the block range or a sum at a block's edge
// outside the leading limit.  The sum is then the fold's own, which no
// overflow can have interrupted.
bool sum_row_forward(const int64_t* row, uint64_t n, int64_t& sum) {
    uint64_t total = 0;  // unsigned: a block that fails the test may wrap
    for (uint64_t low = 0; low < n; low += BLOCK) {
        uint64_t high = std::min(n, low + BLOCK), block = 0, biased = 0;
        for (uint64_t j = low; j < high; ++j) {
            block += uint64_t(row[j]);
            biased |= uint64_t(row[j]) + BLOCK_ELEMENT_BIAS;
        }
        total += block;
        if ((biased >> 53) != 0 || int64_t(total) >= LEADING_SUM_LIMIT || int64_t(total) <= -LEADING_SUM_LIMIT)
            return false;
    }
    sum = int64_t(total);
    return true;
}

// +/ of one contiguous row of n ≥ 1 elements, right to left.  Blocks whose
// elements and running sum are small enough are summed straight; any other
// block is added element by element with the overflow test.
bool sum_contiguous_row(const int64_t* row, uint64_t n, int64_t& sum) {
    if (sum_row_forward(row, n, sum)) return true;
    int64_t acc = row[n - 1];
    uint64_t high = n - 1;
    while (high > 0) {
        uint64_t low = high > BLOCK ? high - BLOCK : 0;
        uint64_t block = 0;  // unsigned: a block that fails the test may wrap
        uint64_t out_of_range = 0;
        for (uint64_t j = low; j < high; ++j) {
            block += uint64_t(row[j]);
            out_of_range |= outside_block_range(row[j]);
        }
        if (out_of_range == 0 && within_accumulator_limit(acc)) {
            acc += int64_t(block);
        } else {
            for (uint64_t j = high; j-- > low;) {
                int64_t e = row[j];
                if (add_check_overflow(&e, acc)) return false;
                acc = e;
            }
        }
        high = low;
    }
    sum = acc;
    return true;
}

// ⌈/ or ⌊/ of one contiguous row: the largest or smallest element, in a
// loop the compiler vectorises (the order does not matter).
template <class Op>
int64_t extreme_of_row(const int64_t* row, uint64_t n) {
    int64_t acc = row[n - 1];
    uint64_t unused = 0;
    for (uint64_t j = 0; j + 1 < n; ++j) acc = Op::apply(row[j], acc, unused);
    return acc;
}

// ×/ of one contiguous row of n ≥ 1 elements whose first n − 1 are all 1
// or ¯1, read from first to last as memory streams fastest: the last
// element, negated when the others hold an odd number of ¯1s.  False, with
// nothing decided, at the first block with another element, or when the
// last element is the most negative integer, whose negation overflows.
bool product_row_forward(const int64_t* row, uint64_t n, int64_t& product) {
    int64_t last = row[n - 1];
    if (last == INT64_MIN) return false;
    uint64_t signs = 0;
    for (uint64_t low = 0; low + 1 < n; low += BLOCK) {
        uint64_t high = std::min(n - 1, low + BLOCK), other = 0;
        for (uint64_t j = low; j < high; ++j) {
            other |= (uint64_t(row[j]) + 1) & ~uint64_t(2);  // 0 for 1 and ¯1 only
            signs ^= uint64_t(row[j]);
        }
        if (other != 0) return false;
    }
    product = int64_t(signs) < 0 ? -last : last;
    return true;
}

// ×/ of one contiguous row, right to left with the overflow test at each
// step; once the product is 0 no later step changes it or overflows.  A
// block of 1s and ¯1s only changes at most the product's sign, by the
// parity of its ¯1s, and overflows nowhere unless the product is the most
// negative integer, which such a block therefore takes step by step.
bool product_of_row(const int64_t* row, uint64_t n, int64_t& product) {
    if (product_row_forward(row, n, product)) return true;
    int64_t acc = row[n - 1];
    for (uint64_t high = n - 1; high > 0 && acc != 0;) {
        uint64_t low = high > BLOCK ? high - BLOCK : 0;
        uint64_t other = 0, signs = 0;
        for (uint64_t j = low; j < high; ++j) {
            other |= (uint64_t(row[j]) + 1) & ~uint64_t(2);  // 0 for 1 and ¯1 only
            signs ^= uint64_t(row[j]);
        }
        if (other == 0 && acc != INT64_MIN) {
            if (int64_t(signs) < 0) acc = -acc;
        } else {
            for (uint64_t j = high; j-- > low && acc != 0;)
                if (__builtin_mul_overflow(row[j], acc, &acc)) return false;
        }
        high = low;
    }
    product = acc;
    return true;
}

// Folds the rows of one block (n × inner elements) into `acc` (inner
// elements): acc = element f acc, from the last row up.
template <class Op>
bool fold_block_rows(int64_t* acc, const int64_t* block, uint64_t n, uint64_t inner) {
    std::copy_n(block + (n - 1) * inner, inner, acc);
    for (uint64_t k = n - 1; k-- > 0;) {
        const int64_t* row = block + k * inner;
        uint64_t overflow = 0;
        for (uint64_t i = 0; i < inner; ++i) acc[i] = Op::apply(row[i], acc[i], overflow);
        if (int64_t(overflow) < 0) return false;
    }
    return true;
}

bool fold_block_elements(IntElementOp op, int64_t* acc, const int64_t* block, uint64_t n, uint64_t inner,
                         Workspace* ws) {
    std::copy_n(block + (n - 1) * inner, inner, acc);
    for (uint64_t k = n - 1; k-- > 0;) {
        const int64_t* row = block + k * inner;
        for (uint64_t i = 0; i < inner; ++i) {
            int64_t e = row[i];
            if (op(&e, acc[i], ws)) return false;
            acc[i] = e;
        }
    }
    return true;
}

// Bit `i` of a Boolean row laid out with `inner` between its elements.
inline unsigned row_bit(const uint64_t* data, uint64_t base, uint64_t k, uint64_t inner) {
    return bool_bit_at(base + k * inner, data);
}

// True when some element k < n of the row (from `base`, `inner` apart)
// equals `bit`, looking from the last element toward the first.
bool row_has_bit(const uint64_t* data, uint64_t base, uint64_t n, uint64_t inner, unsigned bit) {
    if (inner == 1) {
        // Whole words at a time: a word holds the bit when, after ignoring
        // the positions outside the row, it is not all of the other value.
        uint64_t first = base, last = base + n - 1;
        for (uint64_t w = last >> 6;; --w) {
            uint64_t word = bit ? data[w] : ~data[w];
            unsigned lo = w == (first >> 6) ? unsigned(first & 63) : 0;
            unsigned hi = w == (last >> 6) ? unsigned(last & 63) : 63;
            uint64_t span = (~uint64_t(0) >> lo) & (~uint64_t(0) << (63 - hi));
            if (word & span) return true;
            if (w == (first >> 6)) return false;
        }
    }
    for (uint64_t k = n; k-- > 0;)
        if (row_bit(data, base, k, inner) == bit) return true;
    return false;
}

uint64_t row_bit_count(const uint64_t* data, uint64_t base, uint64_t n, uint64_t inner) {
    uint64_t total = 0;
    if (inner == 1) {
        uint64_t first = base, last = base + n - 1;
        for (uint64_t w = first >> 6; w <= (last >> 6); ++w) {
            unsigned lo = w == (first >> 6) ? unsigned(first & 63) : 0;
            unsigned hi = w == (last >> 6) ? unsigned(last & 63) : 63;
            uint64_t span = (~uint64_t(0) >> lo) & (~uint64_t(0) << (63 - hi));
            total += std::popcount(data[w] & span);
        }
        return total;
    }
    for (uint64_t k = 0; k < n; ++k) total += row_bit(data, base, k, inner);
    return total;
}

// The first `width` (1 to 64) bits of a Boolean array from bit `start`, the
// first in bit 63 and the bits after them 0; reads no word past the last
// bit wanted.
inline uint64_t bits_from(const uint64_t* data, uint64_t start, unsigned width) {
    uint64_t w = start >> 6;
    unsigned s = unsigned(start & 63);
    uint64_t bits = data[w] << s;
    if (s + width > 64) bits |= data[w + 1] >> (64 - s);
    return width == 64 ? bits : bits & ~(~uint64_t(0) >> width);
}

// Columns folded together at a time by the first-axis Boolean reductions:
// the folds of one stretch of a row stay in a buffer of this many words.
constexpr uint64_t COLUMN_WORDS = 64;

// Folds the n rows of one block (row k from bit base + k × inner) over the
// columns [first, first + 64 × words), 64 columns to a word, from the last
// row up; `columns` is the number of columns wanted in the stretch.
template <class Op>
void fold_column_words(uint64_t* acc, const uint64_t* x, uint64_t base, uint64_t n, uint64_t inner, uint64_t first,
                       uint64_t columns) {
    uint64_t words = (columns + 63) >> 6;
    auto width = [&](uint64_t c) { return unsigned(std::min<uint64_t>(64, columns - 64 * c)); };
    uint64_t last = base + (n - 1) * inner + first;
    for (uint64_t c = 0; c < words; ++c) acc[c] = bits_from(x, last + 64 * c, width(c));
    for (uint64_t k = n - 1; k-- > 0;) {
        uint64_t row = base + k * inner + first;
        for (uint64_t c = 0; c < words; ++c) acc[c] = Op::apply(bits_from(x, row + 64 * c, width(c)), acc[c]);
    }
}

// Calls f(acc, first, columns) for each stretch of columns of each block
// of a first-axis reduction, with the stretch's folded words in acc.
template <class Op, class F>
void for_each_column_stretch(const uint64_t* x, uint64_t n, uint64_t inner, uint64_t result_count, F f) {
    uint64_t acc[COLUMN_WORDS];
    for (uint64_t done = 0; done < result_count; done += inner) {
        uint64_t base = (done / inner) * n * inner;
        for (uint64_t first = 0; first < inner; first += 64 * COLUMN_WORDS) {
            uint64_t columns = std::min(inner - first, 64 * COLUMN_WORDS);
            fold_column_words<Op>(acc, x, base, n, inner, first, columns);
            f(acc, done + first, columns);
        }
    }
}

// The first-axis fold of the Boolean word operation Op into Boolean words.
template <class Op>
void fold_columns_to_bool(const uint64_t* x, uint64_t n, uint64_t inner, uint64_t result_count, uint64_t* r) {
    BitRunWriter out{r};
    for_each_column_stretch<Op>(x, n, inner, result_count, [&](const uint64_t* acc, uint64_t, uint64_t columns) {
        for (uint64_t c = 0; 64 * c < columns; ++c) {
            unsigned width = unsigned(std::min<uint64_t>(64, columns - 64 * c));
            out.put(width == 64 ? acc[c] : acc[c] & ~(~uint64_t(0) >> width), width);
        }
    });
    out.finish();
}

// The first-axis fold of Op as integers 0 and 1.
template <class Op>
void fold_columns_to_int(const uint64_t* x, uint64_t n, uint64_t inner, uint64_t result_count, int64_t* r) {
    for_each_column_stretch<Op>(x, n, inner, result_count, [&](const uint64_t* acc, uint64_t at, uint64_t columns) {
        for (uint64_t j = 0; j < columns; ++j) r[at + j] = int64_t((acc[j >> 6] >> (63 - (j & 63))) & 1);
    });
}

// +⌿ of Booleans: each row's bits added to its block's column counts.
void count_columns(const uint64_t* x, uint64_t n, uint64_t inner, uint64_t result_count, int64_t* r) {
    std::fill_n(r, result_count, 0);
    for (uint64_t done = 0; done < result_count; done += inner) {
        int64_t* counts = r + done;
        uint64_t base = (done / inner) * n * inner;
        for (uint64_t k = 0; k < n; ++k)
            for (uint64_t first = 0; first < inner; first += 64) {
                unsigned width = unsigned(std::min<uint64_t>(64, inner - first));
                uint64_t bits = bits_from(x, base + k * inner + first, width);
                for (unsigned j = 0; j < width; ++j) counts[first + j] += int64_t((bits >> (63 - j)) & 1);
            }
    }
}

}  // namespace

KOVA_MULTIVERSION_FLATTEN
int int_reduce_rows(uint64_t last_offset, uint64_t inner, uint64_t n, uint64_t result_count,
                    uint32_t table_offset, int64_t* result, const int64_t* argument, Workspace* ws) {
    uint32_t vector = routine_for(int_vector_codes, table_offset);
    IntElementOp op = int_element_op(routine_for(int_element_codes, table_offset));
    if (!op) return KERNEL_NO_OPERATION;
    uint64_t block_size = last_offset + inner;  // n × inner
    for (uint64_t done = 0; done < result_count; done += inner) {
        const int64_t* block = argument + (done / inner) * block_size;
        int64_t* acc = result + done;
        bool fitted;
        if (inner == 1 && vector == INT_VECTOR_ADD) {
            fitted = sum_contiguous_row(block, n, acc[0]);
        } else if (inner == 1 && vector == INT_VECTOR_MULTIPLY) {
            fitted = product_of_row(block, n, acc[0]);
        } else if (inner == 1 && vector == INT_VECTOR_MAXIMUM) {
            acc[0] = extreme_of_row<IntMax>(block, n);
            fitted = true;
        } else if (inner == 1 && vector == INT_VECTOR_MINIMUM) {
            acc[0] = extreme_of_row<IntMin>(block, n);
            fitted = true;
        } else {
            switch (vector) {
            case INT_VECTOR_ADD: fitted = fold_block_rows<IntAdd>(acc, block, n, inner); break;
            case INT_VECTOR_MULTIPLY: fitted = fold_block_rows<IntMultiply>(acc, block, n, inner); break;
            case INT_VECTOR_MAXIMUM: fitted = fold_block_rows<IntMax>(acc, block, n, inner); break;
            case INT_VECTOR_MINIMUM: fitted = fold_block_rows<IntMin>(acc, block, n, inner); break;
            default: fitted = fold_block_elements(op, acc, block, n, inner, ws); break;
            }
        }
        if (!fitted) return ELEMENT_OVERFLOW;
    }
    return KERNEL_DONE;
}

int bool_reduce_to_int(uint64_t last_offset, uint64_t inner, uint64_t n, uint64_t result_count,
                       uint32_t table_offset, int64_t* result, const uint64_t* argument, Workspace* ws) {
    IntElementOp op = int_element_op(routine_for(int_element_codes, table_offset));
    if (!op) return KERNEL_NO_OPERATION;
    unsigned index = table_offset / 4;
    // Along the first axis the columns are folded a word of columns at a
    // time: × and ⌊ are ∧ on 0 and 1, ⌈ is ∨.
    if (inner > 1) {
        switch (index) {
        case SCALAR_PLUS: count_columns(argument, n, inner, result_count, result); return KERNEL_DONE;
        case SCALAR_TIMES: case SCALAR_FLOOR:
            fold_columns_to_int<WordAnd>(argument, n, inner, result_count, result);
            return KERNEL_DONE;
        case SCALAR_CEILING: fold_columns_to_int<WordOr>(argument, n, inner, result_count, result); return KERNEL_DONE;
        default: break;
        }
    }
    uint64_t block_size = last_offset + inner;
    for (uint64_t done = 0; done < result_count; ++done) {
        uint64_t base = (done / inner) * block_size + done % inner;
        switch (index) {
        case SCALAR_PLUS: result[done] = int64_t(row_bit_count(argument, base, n, inner)); break;
        case SCALAR_TIMES: case SCALAR_FLOOR: result[done] = !row_has_bit(argument, base, n, inner, 0); break;
        case SCALAR_CEILING: result[done] = row_has_bit(argument, base, n, inner, 1); break;
        default: {
            int64_t acc = row_bit(argument, base, n - 1, inner);
            for (uint64_t k = n - 1; k-- > 0;) {
                int64_t e = row_bit(argument, base, k, inner);
                if (op(&e, acc, ws)) return ELEMENT_OVERFLOW;
                acc = e;
            }
            result[done] = acc;
            if (ws->poll_countdown != 0) {
                --ws->poll_countdown;
            } else {
                check_interrupt_within_line(ws);
                ws->poll_countdown = ws->poll_interval;
            }
            break;
        }
        }
    }
    return KERNEL_DONE;
}

int bool_reduce_to_bool(uint64_t last_offset, uint64_t inner, uint64_t n, uint64_t result_count,
                        uint32_t table_offset, uint64_t* result, const uint64_t* argument, Workspace*) {
    unsigned index = table_offset / 4;
    if (index != SCALAR_AND && index != SCALAR_OR && index != SCALAR_NOT_EQUAL && index != SCALAR_EQUAL)
        return KERNEL_NO_OPERATION;
    if (inner > 1) {
        switch (index) {
        case SCALAR_AND: fold_columns_to_bool<WordAnd>(argument, n, inner, result_count, result); break;
        case SCALAR_OR: fold_columns_to_bool<WordOr>(argument, n, inner, result_count, result); break;
        case SCALAR_NOT_EQUAL: fold_columns_to_bool<WordNotEqual>(argument, n, inner, result_count, result); break;
        default: fold_columns_to_bool<WordEqual>(argument, n, inner, result_count, result); break;
        }
        return KERNEL_DONE;
    }
    // Along the last axis: ∧ is decided by a 0 and ∨ by a 1, the row's value
    // being that bit when it is found, else the other; ≠ is the parity of
    // the row's ones, and = of n bits that parity exclusive-or (n − 1) mod 2.
    unsigned decisive = index == SCALAR_OR ? 1 : 0;
    unsigned flip = index == SCALAR_EQUAL ? unsigned((n - 1) & 1) : 0;
    bool parity = index == SCALAR_NOT_EQUAL || index == SCALAR_EQUAL;
    uint64_t block_size = last_offset + inner;
    BitRunWriter out{result};
    for (uint64_t done = 0; done < result_count; ++done) {
        uint64_t base = done * block_size;
        unsigned bit = parity ? unsigned(row_bit_count(argument, base, n, 1) & 1) ^ flip
                       : row_has_bit(argument, base, n, 1, decisive) ? decisive
                                                                      : 1 - decisive;
        out.put(uint64_t(bit) << 63, 1);
    }
    out.finish();
    return KERNEL_DONE;
}

// ------------------------------------------------------------ scan rows

namespace {

// Blocks of a serial scan between two interrupt polls.
constexpr uint64_t POLL_BLOCKS = 64;

inline void poll_block(uint64_t& blocks, Workspace* ws) {
    if (++blocks % POLL_BLOCKS == 0) poll_element_counter(0, ws);
}

// One block of outer: n × inner integers scanned into r, r[k] = r[k−1] f
// x[k] along each row; false on an overflow.  A row of contiguous elements
// runs as one serial chain tested once per block; rows `inner` apart are
// scanned a whole row of columns at a time.
// True when every element of a block lies in the range of a block sum's
// elements.
inline bool block_in_range(const int64_t* x, uint64_t count) {
    uint64_t outside = 0;
    for (uint64_t i = 0; i < count; ++i) outside |= outside_block_range(x[i]);
    return outside == 0;
}

template <class Op>
bool int_scan_block(int64_t* r, const int64_t* x, uint64_t n, uint64_t inner, uint64_t& blocks, Workspace* ws) {
    if (inner == 1) {
        int64_t acc = x[0];
        r[0] = acc;
        for (uint64_t base = 1; base < n; base += BLOCK) {
            uint64_t end = std::min(n, base + BLOCK), overflow = 0;
            if (std::is_same_v<Op, IntAdd> && within_accumulator_limit(acc) && block_in_range(x + base, end - base)) {
                // No partial sum of the block can overflow: the plain chain.
                for (uint64_t i = base; i < end; ++i) r[i] = acc += x[i];
            } else {
                for (uint64_t i = base; i < end; ++i) r[i] = acc = Op::apply(acc, x[i], overflow);
                if (int64_t(overflow) < 0) return false;
            }
            poll_block(blocks, ws);
        }
        return true;
    }
    std::copy_n(x, inner, r);
    for (uint64_t k = 1; k < n; ++k) {
        const int64_t* previous = r + (k - 1) * inner;
        const int64_t* row = x + k * inner;
        int64_t* out = r + k * inner;
        uint64_t overflow = 0;
        for (uint64_t i = 0; i < inner; ++i) out[i] = Op::apply(previous[i], row[i], overflow);
        if (int64_t(overflow) < 0) return false;
        poll_block(blocks, ws);
    }
    return true;
}

template <class Op>
bool int_scan_all(int64_t* r, const int64_t* x, uint64_t outer, uint64_t n, uint64_t inner, Workspace* ws) {
    uint64_t blocks = 0, size = n * inner;
    for (uint64_t o = 0; o < outer; ++o)
        if (!int_scan_block<Op>(r + o * size, x + o * size, n, inner, blocks, ws)) return false;
    return true;
}

// The float operations of the cumulative scans.  A value that is not
// finite stays so through every later step of each (the arguments are
// finite), so one test per block of a chain finds it.  Only a product
// can be −0 when no argument is: a sum is −0 only when both addends are,
// and the maximum and minimum are always one of the elements.
struct FloatScanAdd {
    static constexpr bool makes_negative_zero = false;
    static double apply(double a, double b) { return a + b; }
};
struct FloatScanMultiply {
    static constexpr bool makes_negative_zero = true;
    static double apply(double a, double b) { return a * b; }
};
struct FloatScanMax {
    static constexpr bool makes_negative_zero = false;
    static double apply(double a, double b) { return a < b ? b : a; }
};
struct FloatScanMin {
    static constexpr bool makes_negative_zero = false;
    static double apply(double a, double b) { return b < a ? b : a; }
};

// The float form of int_scan_block, over float or integer elements: a
// result that is not finite is DOMAIN ERROR, −0 is stored as 0.  The
// chain keeps a −0 unchanged: a zero's sign changes no later value of
// these operations, only the stored zero.
template <class Op, class S>
void float_scan_block(double* r, const S* x, uint64_t n, uint64_t inner, uint64_t& blocks, Workspace* ws) {
    if (inner == 1) {
        double acc = double(x[0]);
        r[0] = acc + 0.0;
        for (uint64_t base = 1; base < n; base += BLOCK) {
            uint64_t end = std::min(n, base + BLOCK);
            if constexpr (Op::makes_negative_zero) {
                for (uint64_t i = base; i < end; ++i) {
                    acc = Op::apply(acc, double(x[i]));
                    r[i] = acc + 0.0;
                }
            } else {
                // Storing the chain itself keeps the normalising add, which
                // costs as much as the chain, out of the loop.
                for (uint64_t i = base; i < end; ++i) r[i] = acc = Op::apply(acc, double(x[i]));
            }
            if (non_finite(acc)) domain_error(ws);
            poll_block(blocks, ws);
        }
        return;
    }
    for (uint64_t i = 0; i < inner; ++i) r[i] = double(x[i]);
    for (uint64_t k = 1; k < n; ++k) {
        const double* previous = r + (k - 1) * inner;
        const S* row = x + k * inner;
        double* out = r + k * inner;
        uint64_t bad = 0;
        for (uint64_t i = 0; i < inner; ++i) {
            double v = Op::apply(previous[i], double(row[i])) + 0.0;
            out[i] = v;
            bad |= non_finite_in_sign(v);
        }
        if (int64_t(bad) < 0) domain_error(ws);
        poll_block(blocks, ws);
    }
}

template <class S>
int float_scan(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, double* r, const S* x,
               Workspace* ws) {
    uint64_t blocks = 0, size = n * inner;
    auto each = [&](auto op) {
        for (uint64_t o = 0; o < outer; ++o)
            float_scan_block<decltype(op)>(r + o * size, x + o * size, n, inner, blocks, ws);
    };
    switch (table_offset / 4) {
    case SCALAR_PLUS: each(FloatScanAdd{}); break;
    case SCALAR_TIMES: each(FloatScanMultiply{}); break;
    case SCALAR_CEILING: each(FloatScanMax{}); break;
    case SCALAR_FLOOR: each(FloatScanMin{}); break;
    default: return KERNEL_NO_OPERATION;
    }
    return KERNEL_DONE;
}

// The running alternating sums leave 64 bits nowhere while every sum and
// every element stays within ±2^62: then each element of −\ (a fold from
// the right of x[0] … x[k], whose steps are differences of two such sums)
// is exact and no step overflows.
constexpr uint64_t ALTERNATING_BIAS = uint64_t(1) << 62;

inline uint64_t outside_alternating_range(uint64_t v) { return (v + ALTERNATING_BIAS) >> 63; }

// A block of a row whose elements lie within ±2^51 moves the running sum by
// at most BLOCK × 2^51 = 2^61, so from a sum within ±2^61 at its start no
// sum of the block leaves the range above and the block needs no test.
constexpr uint64_t QUIET_ELEMENT_BIAS = uint64_t(1) << 51;
constexpr int64_t QUIET_SUM_LIMIT = int64_t(1) << 61;

inline bool quiet_elements(const int64_t* x, uint64_t count) {
    uint64_t biased = 0;
    for (uint64_t i = 0; i < count; ++i) biased |= uint64_t(x[i]) + QUIET_ELEMENT_BIAS;
    return (biased >> 52) == 0;
}

// Load(i) reads element i; Quiet(i, count) says whether the count elements
// from i on all lie within ±2^51.
template <class Load, class Quiet>
bool alternating_scan(int64_t* r, Load load, Quiet quiet, uint64_t outer, uint64_t n, uint64_t inner,
                      Workspace* ws) {
    uint64_t blocks = 0, size = n * inner;
    for (uint64_t o = 0; o < outer; ++o) {
        uint64_t base = o * size, outside = 0;
        if (inner == 1) {
            uint64_t acc = 0;
            for (uint64_t low = 0; low < n; low += BLOCK) {
                uint64_t end = std::min(n, low + BLOCK);
                if (int64_t(acc) < QUIET_SUM_LIMIT && int64_t(acc) > -QUIET_SUM_LIMIT && quiet(base + low, end - low)) {
                    // Blocks start at even positions: elements alternate
                    // added and subtracted in pairs.
                    uint64_t k = low;
                    for (; k + 1 < end; k += 2) {
                        acc += uint64_t(load(base + k));
                        r[base + k] = int64_t(acc);
                        acc -= uint64_t(load(base + k + 1));
                        r[base + k + 1] = int64_t(acc);
                    }
                    if (k < end) r[base + k] = int64_t(acc += uint64_t(load(base + k)));
                    poll_block(blocks, ws);
                    continue;
                }
                for (uint64_t k = low; k < end; ++k) {
                    uint64_t v = uint64_t(load(base + k)), negate = uint64_t(0) - (k & 1);
                    acc += (v ^ negate) - negate;
                    outside |= outside_alternating_range(v) | outside_alternating_range(acc);
                    r[base + k] = int64_t(acc);
                }
                if (outside) return false;
                poll_block(blocks, ws);
            }
            continue;
        }
        for (uint64_t i = 0; i < inner; ++i) {
            uint64_t v = uint64_t(load(base + i));
            outside |= outside_alternating_range(v);
            r[base + i] = int64_t(v);
        }
        for (uint64_t k = 1; k < n; ++k) {
            uint64_t at = base + k * inner, negate = uint64_t(0) - (k & 1);
            for (uint64_t i = 0; i < inner; ++i) {
                uint64_t v = uint64_t(load(at + i));
                uint64_t sum = uint64_t(r[at - inner + i]) + ((v ^ negate) - negate);
                outside |= outside_alternating_range(v) | outside_alternating_range(sum);
                r[at + i] = int64_t(sum);
            }
            if (outside) return false;
            poll_block(blocks, ws);
        }
    }
    return true;
}

}  // namespace

KOVA_MULTIVERSION_FLATTEN
int int_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, int64_t* result,
                  const int64_t* argument, Workspace* ws) {
    bool fitted;
    switch (table_offset / 4) {
    case SCALAR_PLUS: fitted = int_scan_all<IntAdd>(result, argument, outer, n, inner, ws); break;
    case SCALAR_TIMES: fitted = int_scan_all<IntMultiply>(result, argument, outer, n, inner, ws); break;
    case SCALAR_CEILING: fitted = int_scan_all<IntMax>(result, argument, outer, n, inner, ws); break;
    case SCALAR_FLOOR: fitted = int_scan_all<IntMin>(result, argument, outer, n, inner, ws); break;
    default: return KERNEL_NO_OPERATION;
    }
    return fitted ? KERNEL_DONE : ELEMENT_OVERFLOW;
}

KOVA_MULTIVERSION_FLATTEN
int float_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, double* result,
                    const double* argument, Workspace* ws) {
    return float_scan(outer, n, inner, table_offset, result, argument, ws);
}

KOVA_MULTIVERSION_FLATTEN
int int_to_float_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, double* result,
                           const int64_t* argument, Workspace* ws) {
    return float_scan(outer, n, inner, table_offset, result, argument, ws);
}

KOVA_MULTIVERSION_FLATTEN
int minus_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, int64_t* result, const uint8_t* argument,
                    bool bits, Workspace* ws) {
    bool fitted = bits ? alternating_scan(
                             result,
                             [x = data_as<uint64_t>(argument)](uint64_t i) {
                                 return int64_t(bool_bit_at(i, x));
                             },
                             [](uint64_t, uint64_t) { return true; }, outer, n, inner, ws)
                       : alternating_scan(
                             result,
                             [x = data_as<int64_t>(argument)](uint64_t i) { return x[i]; },
                             [x = data_as<int64_t>(argument)](uint64_t i, uint64_t count) {
                                 return quiet_elements(x + i, count);
                             },
                             outer, n, inner, ws);
    return fitted ? KERNEL_DONE : KERNEL_NO_OPERATION;
}

namespace {

// The bits of positions lo … hi (0 the highest bit) of a word.
inline uint64_t span_of(unsigned lo, unsigned hi) { return (~uint64_t(0) >> lo) & (~uint64_t(0) << (63 - hi)); }

// The highest `count` bits of a word (count < 64).
inline uint64_t top_bits(unsigned count) { return count == 0 ? 0 : ~uint64_t(0) << (64 - count); }

// Each bit becomes the exclusive-or of itself and every bit above it.
inline uint64_t prefix_parity(uint64_t y) {
    for (unsigned shift = 1; shift < 64; shift <<= 1) y ^= y >> shift;
    return y;
}

// The scan of one span of a row given the scan's value before it (`carry`,
// the identity at the start of a row); the new carry is left in `carry`.
struct BoolScanAnd {
    static constexpr unsigned START = 1;
    static uint64_t apply(uint64_t x, uint64_t span, unsigned& carry, uint64_t) {
        if (carry == 0) return 0;
        uint64_t zeros = ~x & span;
        if (zeros == 0) return span;
        carry = 0;
        return span & top_bits(unsigned(std::countl_zero(zeros)));
    }
};
struct BoolScanOr {
    static constexpr unsigned START = 0;
    static uint64_t apply(uint64_t x, uint64_t span, unsigned& carry, uint64_t) {
        if (carry) return span;
        uint64_t ones = x & span;
        if (ones == 0) return 0;
        carry = 1;
        return span & (~uint64_t(0) >> std::countl_zero(ones));
    }
};
struct BoolScanNotEqual {
    static constexpr unsigned START = 0;
    static uint64_t apply(uint64_t x, uint64_t span, unsigned& carry, uint64_t) {
        uint64_t r = prefix_parity(x & span) ^ (uint64_t(0) - carry);
        carry = unsigned(r >> std::countr_zero(span)) & 1;
        return r;
    }
};
// r[k] = r[k−1] = x[k] is r[k−1] ≠ ~x[k]; the identity 1 makes r[0] = x[0].
struct BoolScanEqual {
    static constexpr unsigned START = 1;
    static uint64_t apply(uint64_t x, uint64_t span, unsigned& carry, uint64_t) {
        uint64_t r = prefix_parity(~x & span) ^ (uint64_t(0) - carry);
        carry = unsigned(r >> std::countr_zero(span)) & 1;
        return r;
    }
};
// <\: only the first 1 of a row stays.
struct BoolScanFirstOne {
    static constexpr unsigned START = 0;
    static uint64_t apply(uint64_t x, uint64_t span, unsigned& seen, uint64_t) {
        uint64_t ones = x & span;
        if (seen || ones == 0) return 0;
        seen = 1;
        return uint64_t(1) << (63 - std::countl_zero(ones));
    }
};

// The scans of the functions that, for one value of their left argument,
// give a constant and for the other the right argument itself or its
// negation.  Item i of a row is x[0] f (x[1] f (… f x[i])): while none of
// x[0] … x[i−1] is the `Trigger` value that makes x[j] f b a constant, item i
// is x[i] (the other value), negated once for every x[j] that negates when
// `Negating`, that is, for each of the i places before it; at the first
// trigger, place t, the item is the trigger value negated t times, and every
// later item is the constant `Constant` negated t times.  The carry is 0
// before the trigger, and 2 plus the value of the later items after it.
// `odd` marks the bits of the word at an odd distance from the row's first.
template <unsigned Trigger, unsigned Constant, bool Negating>
struct BoolScanUntilTrigger {
    static constexpr unsigned START = 0;
    static uint64_t apply(uint64_t x, uint64_t span, unsigned& carry, uint64_t odd) {
        if (carry != 0) return uint64_t(0) - (carry & 1);
        uint64_t negations = Negating ? odd : 0;
        uint64_t before = (Trigger ? 0 : ~uint64_t(0)) ^ negations;
        uint64_t triggers = (Trigger ? x : ~x) & span;
        if (triggers == 0) return before;
        unsigned place = unsigned(std::countl_zero(triggers));
        unsigned negated = unsigned(negations >> (63 - place)) & 1;
        carry = 2 | (Constant ^ negated);
        uint64_t at = uint64_t(1) << (63 - place);
        uint64_t after = (at - 1) & (uint64_t(0) - (Constant ^ negated));
        return (before & top_bits(place)) | ((Trigger ^ negated) ? at : 0) | after;
    }
};
// ≤\: 1 everywhere but at the row's first 0.
using BoolScanLessEqual = BoolScanUntilTrigger<0, 1, false>;
// >\: 1 0 1 0 … before the row's first 0; from it on, 1 when its place is
// odd, else 0.
using BoolScanGreater = BoolScanUntilTrigger<0, 0, true>;
// ≥\: 0 1 0 1 … before the row's first 1; from it on, 1 when its place is
// even, else 0.
using BoolScanGreaterEqual = BoolScanUntilTrigger<1, 1, true>;
// ⍱\: 0 1 0 1 … before the row's first 1; at it, 1 when its place is even;
// after it, 1 when that place is odd.
using BoolScanNor = BoolScanUntilTrigger<1, 0, true>;
// ⍲\: 1 0 1 0 … before the row's first 0; at it, 1 when its place is odd;
// after it, 1 when that place is even.
using BoolScanNand = BoolScanUntilTrigger<0, 1, true>;

// The bits of a word at an odd distance from a row's first bit at `first`.
inline uint64_t odd_distance_bits(uint64_t first) {
    constexpr uint64_t ODD_PLACES = 0x5555555555555555;  // places 1, 3, … of a word (0 the highest bit)
    return first & 1 ? ~ODD_PLACES : ODD_PLACES;
}

template <class Op>
void bool_scan_all(uint64_t* r, const uint64_t* x, uint64_t rows, uint64_t n, Workspace* ws) {
    uint64_t total = rows * n;
    r[(total - 1) >> 6] = 0;  // the bits after the last element stay 0
    uint64_t blocks = 0;
    for (uint64_t row = 0, first = 0; row < rows; ++row, first += n) {
        uint64_t last = first + n - 1;
        unsigned carry = Op::START;
        uint64_t odd = odd_distance_bits(first);
        for (uint64_t w = first >> 6; w <= (last >> 6); ++w) {
            unsigned lo = w == (first >> 6) ? unsigned(first & 63) : 0;
            unsigned hi = w == (last >> 6) ? unsigned(last & 63) : 63;
            uint64_t span = span_of(lo, hi);
            r[w] = (r[w] & ~span) | (Op::apply(x[w], span, carry, odd) & span);
            if (w % BLOCK == 0) poll_block(blocks, ws);
        }
    }
}

}  // namespace

int bool_scan_rows(uint64_t rows, uint64_t n, uint32_t table_offset, uint64_t* result, const uint64_t* argument,
                   Workspace* ws) {
    switch (table_offset / 4) {
    case SCALAR_AND: bool_scan_all<BoolScanAnd>(result, argument, rows, n, ws); break;
    case SCALAR_OR: bool_scan_all<BoolScanOr>(result, argument, rows, n, ws); break;
    case SCALAR_NOT_EQUAL: bool_scan_all<BoolScanNotEqual>(result, argument, rows, n, ws); break;
    case SCALAR_EQUAL: bool_scan_all<BoolScanEqual>(result, argument, rows, n, ws); break;
    case SCALAR_LESS: bool_scan_all<BoolScanFirstOne>(result, argument, rows, n, ws); break;
    case SCALAR_LESS_EQUAL: bool_scan_all<BoolScanLessEqual>(result, argument, rows, n, ws); break;
    case SCALAR_GREATER: bool_scan_all<BoolScanGreater>(result, argument, rows, n, ws); break;
    case SCALAR_GREATER_EQUAL: bool_scan_all<BoolScanGreaterEqual>(result, argument, rows, n, ws); break;
    case SCALAR_NOR: bool_scan_all<BoolScanNor>(result, argument, rows, n, ws); break;
    case SCALAR_NAND: bool_scan_all<BoolScanNand>(result, argument, rows, n, ws); break;
    default: return KERNEL_NO_OPERATION;
    }
    return KERNEL_DONE;
}
