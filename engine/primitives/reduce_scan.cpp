// Reduce and scan.  A scalar primitive operand on a simple argument is
// applied here; any other operand, and a nested argument, goes to the
// operand loops of the executor, except over an empty axis, where the
// identity of the operand is built here.
//
// The argument is seen as outer × L × s elements (L the length of the
// reduction axis, s the product of the lengths after it).  Whole
// reductions first try the row kernels, which fold every row at once on
// raw data; everything else (n-wise windows, scans, the cases the kernels
// lack) goes through one of four element engines chosen once per
// application by the argument and result types: Boolean bits, 64-bit
// integers with overflow tests, doubles with the float checks, or the
// extended registers.  The engines read and write raw data, so nothing
// between taking their pointers and finishing allocates.
#include "engine/primitives/reduce_scan.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/multiversion.h"
#include "engine/core/continuations.h"
#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/rotate_transpose.h"
#include "engine/primitives/scalar_dyadic.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/tolerant.h"

namespace {

constexpr const char* UNIT_OPERATORS = "aplsops";
constexpr int LOC_STORE_TYPE = 4420;       // a result element of a type the store cannot hold
constexpr int LOC_FLOAT_OPERATION = 4430;  // a float fold without a float operation

// Table indices of the structural primitives that have an identity for
// reductions over an empty axis.
constexpr unsigned INDEX_REVERSE = 18, INDEX_TRANSPOSE = 19, INDEX_REVERSE_FIRST = 20, INDEX_DOMINO = 31;
constexpr unsigned INDEX_CATENATE = 44, INDEX_SHAPE = 82, INDEX_WITHOUT = 84, INDEX_DROP = 85;
constexpr unsigned INDEX_DISCLOSE = 88, INDEX_TAKE = 89;
// ⍪, which catenates vectors and scalars as , does.
constexpr unsigned INDEX_CATENATE_FIRST = 125;
// ⊢ and ⊣, whose reductions keep the last and the first slice.
constexpr unsigned INDEX_RIGHT_TACK = 92, INDEX_LEFT_TACK = 124;

// Elements folded between two interrupt polls in the contiguous float rows.
constexpr uint64_t POLL_BLOCK = 65536;

// One application: the operand, the axis geometry and the window.
struct Reduction {
    uint32_t table_offset;
    uint32_t flags;
    unsigned rank;       // of the argument
    uint64_t axis;       // index of the reduction axis
    uint64_t outer;      // product of the lengths before the axis
    uint64_t length;     // L
    uint64_t stride;     // s
    uint64_t window;     // elements per reduction: L, or n for the n-wise form
    bool nwise;
    bool reversed;       // n-wise with a negative window
};

// ------------------------------------------------------------ float operations

enum class FloatOp { none, zero, add, subtract, multiply, divide, maximum, minimum, power, circle, residue, log };

FloatOp float_op_of(uint32_t table_offset) {
    switch (table_offset / 4) {
    case SCALAR_ZERO: return FloatOp::zero;
    case SCALAR_PLUS: return FloatOp::add;
    case SCALAR_MINUS: return FloatOp::subtract;
    case SCALAR_TIMES: return FloatOp::multiply;
    case SCALAR_DIVIDE: return FloatOp::divide;
    case SCALAR_CEILING: return FloatOp::maximum;
    case SCALAR_FLOOR: return FloatOp::minimum;
    case SCALAR_POWER: return FloatOp::power;
    case SCALAR_CIRCLE: return FloatOp::circle;
    case SCALAR_RESIDUE: return FloatOp::residue;
    case SCALAR_LOG: return FloatOp::log;
    default: return FloatOp::none;
    }
}

// left op right, checked: a result that is not finite is DOMAIN ERROR and
// −0 becomes 0.
double apply_float(FloatOp op, double left, double right, double ct, Workspace* ws) {
    double r = 0.0;
    switch (op) {
    case FloatOp::zero: return 0.0;
    case FloatOp::add: r = left + right; break;
    case FloatOp::subtract: r = left - right; break;
    case FloatOp::multiply: r = left * right; break;
    case FloatOp::divide:
        if (right == 0.0) {
            if (left != 0.0) domain_error(ws);
            return 1.0;
        }
        r = left / right;
        break;
    case FloatOp::maximum: r = left < right ? right : left; break;
    case FloatOp::minimum: r = right < left ? right : left; break;
    case FloatOp::power: r = float_power(left, right, ws); break;
    case FloatOp::circle: r = float_circle(left, right, ws); break;
    case FloatOp::residue: r = float_residue(left, right, ct, ws); break;
    case FloatOp::log: r = float_log(left, right, ws); break;
    case FloatOp::none: system_error_at(UNIT_OPERATORS, LOC_FLOAT_OPERATION, ws);
    }
    if (float_result_check(&r)) domain_error(ws);
    return r;
}

// The five operations whose non-finite results stay non-finite through
// every later step, so that one check at the end of a row decides.
struct FloatAdd { static double apply(double l, double r) { return l + r; } };
struct FloatSubtract { static double apply(double l, double r) { return l - r; } };
struct FloatMultiply { static double apply(double l, double r) { return l * r; } };
struct FloatMaximum { static double apply(double l, double r) { return l < r ? r : l; } };
struct FloatMinimum { static double apply(double l, double r) { return r < l ? r : l; } };

// Folds `count` results: each block of n × inner source elements into
// inner results, every row from its last element to its first.
template <class Op, class S>
void fold_float_blocks(double* result, const S* source, uint64_t n, uint64_t inner, uint64_t count,
                       Workspace* ws) {
    uint64_t block = n * inner;
    for (uint64_t done = 0; done < count; done += inner) {
        const S* x = source + (done / inner) * block;
        double* acc = result + done;
        if (inner == 1) {
            double a = double(x[n - 1]);
            for (uint64_t high = n - 1; high > 0;) {
                uint64_t low = high > POLL_BLOCK ? high - POLL_BLOCK : 0;
                for (uint64_t k = high; k-- > low;) a = Op::apply(double(x[k]), a);
                high = low;
                poll_element_counter(0, ws);
            }
            acc[0] = a;
        } else {
            for (uint64_t i = 0; i < inner; ++i) acc[i] = double(x[(n - 1) * inner + i]);
            for (uint64_t k = n - 1; k-- > 0;) {
                const S* row = x + k * inner;
                for (uint64_t i = 0; i < inner; ++i) acc[i] = Op::apply(double(row[i]), acc[i]);
            }
            poll_element_counter(0, ws);
        }
        for (uint64_t i = 0; i < inner; ++i)
            if (float_result_check(acc + i)) domain_error(ws);
    }
}

template <class S>
void fold_float_blocks_checked(FloatOp op, double* result, const S* source, uint64_t n, uint64_t inner,
                               uint64_t count, Workspace* ws) {
    double ct = ct_as_double(ws);
    uint64_t block = n * inner;
    WorkPoll poll(ws);
    for (uint64_t done = 0; done < count; ++done) {
        const S* x = source + (done / inner) * block + done % inner;
        double a = double(x[(n - 1) * inner]);
        for (uint64_t high = n - 1; high > 0;) {
            uint64_t low = high > POLL_BLOCK ? high - POLL_BLOCK : 0;
            for (uint64_t k = high; k-- > low;) a = apply_float(op, double(x[k * inner]), a, ct, ws);
            poll.count(high - low);
            high = low;
        }
        result[done] = a;
        poll.count(1);
    }
}

// The float row kernels (integer or float argument, float result), in the
// convention of the reduction row kernels.
template <class S>
int float_rows(uint64_t inner, uint64_t n, uint64_t result_count, uint32_t table_offset, double* result,
               const S* argument, Workspace* ws) {
    FloatOp op = float_op_of(table_offset);
    switch (op) {
    case FloatOp::none: return KERNEL_NO_OPERATION;
    case FloatOp::add: fold_float_blocks<FloatAdd>(result, argument, n, inner, result_count, ws); break;
    case FloatOp::subtract: fold_float_blocks<FloatSubtract>(result, argument, n, inner, result_count, ws); break;
    case FloatOp::multiply: fold_float_blocks<FloatMultiply>(result, argument, n, inner, result_count, ws); break;
    case FloatOp::maximum: fold_float_blocks<FloatMaximum>(result, argument, n, inner, result_count, ws); break;
    case FloatOp::minimum: fold_float_blocks<FloatMinimum>(result, argument, n, inner, result_count, ws); break;
    default: fold_float_blocks_checked(op, result, argument, n, inner, result_count, ws); break;
    }
    return KERNEL_DONE;
}

KOVA_MULTIVERSION_FLATTEN
int float_reduce_rows(uint64_t inner, uint64_t n, uint64_t result_count, uint32_t table_offset, double* result,
                      const double* argument, Workspace* ws) {
    return float_rows(inner, n, result_count, table_offset, result, argument, ws);
}

KOVA_MULTIVERSION_FLATTEN
int int_to_float_reduce_rows(uint64_t inner, uint64_t n, uint64_t result_count, uint32_t table_offset,
                             double* result, const int64_t* argument, Workspace* ws) {
    return float_rows(inner, n, result_count, table_offset, result, argument, ws);
}

// ------------------------------------------------------------ element engines

// Each engine reads argument elements by index, applies the function to a
// left and a right value, and stores a value at a result index.  `apply`
// answers false when an integer result does not fit.

struct BoolEngine {
    using Value = unsigned;
    const uint64_t* x;
    uint64_t* r;
    unsigned table[2][2];  // [left][right]

    BoolEngine(uint32_t table_offset, const uint8_t* source, uint8_t* result, Workspace* ws)
        : x(data_as<uint64_t>(source)), r(data_as<uint64_t>(result)) {
        for (unsigned left = 0; left < 2; ++left)
            for (unsigned right = 0; right < 2; ++right)
                table[left][right] = unsigned(bool_word_op(table_offset, right ? ~uint64_t(0) : 0,
                                                           left ? ~uint64_t(0) : 0, ws) >> 63);
    }
    Value load(uint64_t i) const { return bool_element(x, i); }
    static Value constant(unsigned bit) { return bit; }
    static unsigned bit_of(Value v) { return v; }
    bool apply(Value left, Value right, Value& out) const {
        out = table[left][right];
        return true;
    }
    bool store(uint64_t i, Value v) {
        set_bool_element(r, i, v);
        return true;
    }
};

struct IntEngine {
    using Value = int64_t;
    const uint8_t* x;
    bool bits;
    int64_t* r;
    uint32_t table_offset;
    Workspace* ws;

    Value load(uint64_t i) const {
        return bits ? int64_t(bool_element(data_as<uint64_t>(x), i))
                    : data_as<int64_t>(x)[i];
    }
    static Value constant(unsigned bit) { return bit; }
    static unsigned bit_of(Value v) { return v != 0; }
    bool apply(Value left, Value right, Value& out) const {
        out = left;
        return int_dyadic_kernel(table_offset, &out, right, ws) == 0;
    }
    bool store(uint64_t i, Value v) {
        r[i] = v;
        return true;
    }
};

struct FloatEngine {
    using Value = double;
    const uint8_t* x;
    uint8_t type;
    double* r;
    FloatOp op;
    double ct;
    Workspace* ws;

    Value load(uint64_t i) const {
        switch (type) {
        case TYPE_BOOL: return bool_element(data_as<uint64_t>(x), i);
        case TYPE_INT: return double(data_as<int64_t>(x)[i]);
        default: return data_as<double>(x)[i];
        }
    }
    static Value constant(unsigned bit) { return bit; }
    static unsigned bit_of(Value v) { return v != 0; }
    bool apply(Value left, Value right, Value& out) const {
        out = apply_float(op, left, right, ct, ws);
        return true;
    }
    bool store(uint64_t i, Value v) {
        r[i] = v + 0.0;
        return true;
    }
};

// The extended engine keeps values in the registers' form; elements are
// reached by workspace offsets, so it holds no addresses at all.
struct ExtendedEngine {
    struct Value {
        ExtendedValue v;
        uint8_t type;
    };
    uint64_t data;
    uint8_t type;
    uint64_t result_data;
    uint8_t result_type;
    uint8_t value_type;  // the type of a value the function produces
    uint32_t code;
    Workspace* ws;

    Value load(uint64_t i) const {
        element_to_extended(i, data, type, ws);
        return {ext_r(ws), type};
    }
    static Value constant(unsigned bit) { return {bit ? EXTENDED_ONE : EXTENDED_ZERO, TYPE_BOOL}; }
    static unsigned bit_of(const Value& v) { return !extended_is_zero(v.v); }
    bool apply(const Value& left, const Value& right, Value& out) const {
        ext_a(ws) = left.v;
        ext_type_a(ws) = left.type;
        ext_b(ws) = right.v;
        ext_type_b(ws) = right.type;
        ext_r(ws) = EXTENDED_ZERO;
        dyadic_extended_operation(code, ws);
        out = {ext_r(ws), value_type};
        return true;
    }
    // Stores a value at result element i by the result's type; false when
    // an integer result cannot hold it.
    bool store(uint64_t i, const Value& value) {
        const ExtendedValue& v = value.v;
        switch (result_type) {
        case TYPE_BOOL:
            set_bool_element(data_as<uint64_t>(ws_ptr(ws, result_data)), i, !extended_is_zero(v));
            return true;
        case TYPE_INT: {
            int64_t n;
            if (extended_to_integer(v, n) == 0) return false;
            ws_store<int64_t>(ws, result_data + 8 * i, n);
            return true;
        }
        case TYPE_FLOAT: ws_store<double>(ws, result_data + 8 * i, extended_to_double(v, ws) + 0.0); return true;
        case TYPE_CHAR: ws_ref<uint8_t>(ws, result_data + i) = uint8_t(v.sign_exponent); return true;
        case TYPE_REF: {
            uint64_t word;
            std::memcpy(&word, &v, sizeof word);
            ws_store<uint64_t>(ws, result_data + 8 * i, word);
            return true;
        }
        default: system_error_at(UNIT_OPERATORS, LOC_STORE_TYPE, ws);
        }
    }
};

// acc = x[first]; then, for t = 1 … count − 1, acc = x[first + t × step]
// f acc.  False on an integer overflow.
template <class Engine>
bool fold(const Engine& e, uint64_t first, int64_t step, uint64_t count, typename Engine::Value& acc,
          WorkPoll& poll) {
    acc = e.load(first);
    uint64_t at = first;
    for (uint64_t t = 1; t < count; ++t) {
        at += uint64_t(step);
        typename Engine::Value next;
        if (!e.apply(e.load(at), acc, next)) return false;
        acc = next;
        if (t % POLL_BLOCK == 0) poll.count(POLL_BLOCK);
    }
    poll.count(count % POLL_BLOCK);
    return true;
}

// Every window of every row: result element (o, j, i) of outer × W × s
// folds the window that starts at position j of the row.
template <class Engine>
bool reduce_windows(Engine e, const Reduction& red, uint64_t result_count, Workspace* ws) {
    uint64_t s = red.stride, n = red.window;
    uint64_t windows = red.nwise ? red.length - n + 1 : 1;
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < result_count; ++r) {
        uint64_t i = r % s, j = (r / s) % windows, o = r / (s * windows);
        uint64_t base = (o * red.length + j) * s + i;
        typename Engine::Value acc;
        bool fitted = red.reversed ? fold(e, base, int64_t(s), n, acc, poll)
                                   : fold(e, base + (n - 1) * s, -int64_t(s), n, acc, poll);
        if (!fitted || !e.store(r, acc)) return false;
    }
    return true;
}

// Scan of an associative function: r[0] = x[0], r[k] = r[k−1] f x[k].
template <class Engine>
bool scan_cumulative(Engine e, const Reduction& red, Workspace* ws) {
    uint64_t s = red.stride, rows = red.outer * s;
    WorkPoll poll(ws);
    for (uint64_t row = 0; row < rows; ++row) {
        uint64_t at = (row / s) * red.length * s + row % s;
        typename Engine::Value acc = e.load(at);
        if (!e.store(at, acc)) return false;
        for (uint64_t k = 1; k < red.length; ++k) {
            at += s;
            typename Engine::Value next;
            if (!e.apply(acc, e.load(at), next) || !e.store(at, next)) return false;
            acc = next;
            if (k % POLL_BLOCK == 0) poll.count(POLL_BLOCK);
        }
        poll.count(red.length % POLL_BLOCK);
    }
    return true;
}

// Scan of a function whose every result is 0 or 1 (a comparison, or any
// function of Boolean arguments with Boolean results).  Item k of a row is
// x[0] f (x[1] f (… f x[k])); for k ≥ 1 its innermost x[k−1] f x[k] is 0 or
// 1, and the rest applies to it the maps b ↦ x[j] f b on 0 and 1, each a
// constant, the identity or the negation.  Their composition x[0] f (… f
// b) is a constant from the first constant map on, and before it the
// identity or the negation by the count of negating maps: kept as each
// map is added, it gives every item in one pass, exactly as the folds do.
template <class Engine>
bool scan_boolean_maps(Engine e, const Reduction& red, Workspace* ws) {
    const typename Engine::Value zero = Engine::constant(0), one = Engine::constant(1);
    uint64_t s = red.stride, rows = red.outer * s;
    WorkPoll poll(ws);
    for (uint64_t row = 0; row < rows; ++row) {
        uint64_t at = (row / s) * red.length * s + row % s;
        typename Engine::Value previous = e.load(at);
        if (!e.store(at, previous)) return false;
        // The composition so far: the constant `value` once `constant`,
        // else the negation when `value` is 1 and the identity when 0.
        bool constant = false;
        unsigned value = 0;
        for (uint64_t k = 1; k < red.length; ++k) {
            at += s;
            if (k % POLL_BLOCK == 0) poll.count(POLL_BLOCK);
            if (constant) {
                if (!e.store(at, value ? one : zero)) return false;
                continue;
            }
            typename Engine::Value x = e.load(at), innermost, at_zero, at_one;
            e.apply(previous, x, innermost);
            if (!e.store(at, (Engine::bit_of(innermost) ^ value) ? one : zero)) return false;
            e.apply(previous, zero, at_zero);
            e.apply(previous, one, at_one);
            unsigned image_of_zero = Engine::bit_of(at_zero);
            constant = image_of_zero == Engine::bit_of(at_one);
            value ^= image_of_zero;
            previous = x;
        }
        poll.count(red.length % POLL_BLOCK);
    }
    return true;
}

// Scan of any other function: r[k] is the whole reduction of x[0] … x[k].
template <class Engine>
bool scan_prefixes(Engine e, const Reduction& red, Workspace* ws) {
    uint64_t s = red.stride, rows = red.outer * s;
    WorkPoll poll(ws);
    for (uint64_t row = 0; row < rows; ++row) {
        uint64_t base = (row / s) * red.length * s + row % s;
        for (uint64_t k = 0; k < red.length; ++k) {
            typename Engine::Value acc;
            uint64_t at = base + k * s;
            if (!fold(e, at, -int64_t(s), k + 1, acc, poll) || !e.store(at, acc)) return false;
        }
    }
    return true;
}

// ------------------------------------------------------------ alternating scans

// Item k of −\ folds x[0] … x[k] from the right into the alternating sum
// A[k] = x[0] − x[1] + x[2] − … ± x[k], and item k of ÷\ into the
// alternating product x[0] ÷ x[1] × x[2] ÷ … .  Each step of the fold of
// prefix k is the fold of the suffix from some j on, ±(A[k] − A[j−1]) (A[−1]
// = 0, + for even j), or for ÷ the quotient of two alternating products or
// its reciprocal.  Carried along a row, the sum or the product gives every
// item in one pass, and the range of the sums or products met so far says
// whether any step of any fold leaves the range of its type.
//
// Integers are summed exactly.  Floats are summed and multiplied in twice
// the precision of a double, so that each item is the fold's exact value
// rounded once: the same as the fold wherever the fold's own steps are
// exact, as for integers and short binary fractions, and otherwise nearer
// the exact value than the fold's rounding at each step.  A prefix whose
// steps come near the float range, or cross a 0 of ÷, is folded as the
// definition says, so that DOMAIN ERROR comes exactly where a fold raises
// it.

using Wide = __int128;
constexpr Wide INT64_LOW = -(Wide(1) << 63), INT64_HIGH = (Wide(1) << 63) - 1;

// −\ of Booleans or integers into integers: false when a step of some
// fold leaves 64 bits, and the whole scan must be redone in float.  The
// steps of even j are A[k] − A[j−1], those of odd j its negation, so the
// least and greatest A[j−1] of each parity bound them all.
bool minus_scan_exact(const IntEngine& e, const Reduction& red, WorkPoll& poll) {
    uint64_t s = red.stride, rows = red.outer * s;
    for (uint64_t row = 0; row < rows; ++row) {
        uint64_t at = (row / s) * red.length * s + row % s;
        Wide sum = 0;
        Wide low[2] = {0, INT64_HIGH}, high[2] = {0, INT64_LOW};  // of A[j−1] by the parity of j
        for (uint64_t k = 0; k < red.length; ++k, at += s) {
            Wide x = e.load(at);
            if (k != 0) {
                low[k & 1] = std::min(low[k & 1], sum);
                high[k & 1] = std::max(high[k & 1], sum);
            }
            sum += k & 1 ? -x : x;
            if (sum - low[0] > INT64_HIGH || sum - high[0] < INT64_LOW || high[1] - sum > INT64_HIGH ||
                low[1] - sum < INT64_LOW)
                return false;
            e.r[at] = int64_t(sum);
            poll.count(1);
        }
    }
    return true;
}

// While the sums of −\ stay within a quarter of the largest double, no
// step of a fold, a difference of two sums, comes near overflow.
constexpr double ALTERNATING_SUM_LIMIT = DBL_MAX / 4;

// −\ into floats.  The sum and the error of each addition are kept apart
// (the second summed plainly), which gives twice a double's precision.
bool minus_scan_float(FloatEngine& e, const Reduction& red, WorkPoll& poll) {
    uint64_t s = red.stride, rows = red.outer * s;
    for (uint64_t row = 0; row < rows; ++row) {
        uint64_t at = (row / s) * red.length * s + row % s;
        double sum = 0, error = 0;
        bool near_range = false;
        for (uint64_t k = 0; k < red.length; ++k, at += s) {
            if (!near_range) {
                double term = k & 1 ? -e.load(at) : e.load(at);
                double next = sum + term;
                double kept = next - term;
                error += (sum - kept) + (term - (next - kept));
                sum = next;
                near_range = !(std::fabs(sum) <= ALTERNATING_SUM_LIMIT);
            }
            if (near_range) {
                double acc;
                fold(e, at, -int64_t(s), k + 1, acc, poll);
                e.store(at, acc);
            } else {
                e.store(at, sum + error);
            }
            poll.count(1);
        }
    }
    return true;
}

// The products of ÷\ and the quotients of any two of them stay within
// 2^±ALTERNATING_EXPONENT_LIMIT: then no step of a fold comes near the
// limits of normal doubles.
constexpr int ALTERNATING_EXPONENT_LIMIT = 1000;
constexpr unsigned DOUBLE_MANTISSA_BITS = 52;
constexpr int DOUBLE_EXPONENT_BIAS = 1023;

int binary_exponent(double d) {
    return int((std::bit_cast<uint64_t>(d) >> DOUBLE_MANTISSA_BITS) & 0x7FF) - DOUBLE_EXPONENT_BIAS;
}

// A double-double number, high + low, |low| at most half an ulp of high.
struct DoubleDouble {
    double high, low;
    void normalise(double h, double l) {
        high = h + l;
        low = l - (high - h);
    }
    void multiply(double x) {
        double p = high * x;
        normalise(p, std::fma(low, x, std::fma(high, x, -p)));
    }
    void divide(double x) {
        double q = high / x;
        normalise(q, (std::fma(-q, x, high) + low) / x);
    }
};

// ÷\ into floats.  Folded from the right, a prefix of 0s alternates 0 and
// 1 (0 ÷ 0 is 1, 0 ÷ 1 is 0); the first nonzero element after m leading
// 0s begins a product P, and a prefix ending beyond it is P itself (m = 0)
// or, once its fold has reached the 0s with a P that is neither 0 nor out
// of range, 0 for odd m and 1 for even m.  A 0 after a nonzero element
// is DOMAIN ERROR: the fold of the prefix it ends divides its nonzero
// neighbour by it.
bool divide_scan_float(FloatEngine& e, const Reduction& red, WorkPoll& poll) {
    uint64_t s = red.stride, rows = red.outer * s;
    for (uint64_t row = 0; row < rows; ++row) {
        uint64_t at = (row / s) * red.length * s + row % s;
        uint64_t k = 0;
        for (; k < red.length && e.load(at) == 0; ++k, at += s) {
            e.store(at, double(k & 1));
            poll.count(1);
        }
        uint64_t zeros = k;
        DoubleDouble product{1, 0};
        int least = 0, greatest = 0;  // exponents of the products so far, 1 included
        bool near_range = false;
        for (; k < red.length; ++k, at += s) {
            double x = e.load(at);
            if (x == 0) domain_error(e.ws);
            if (!near_range) {
                if ((k - zeros) & 1)
                    product.divide(x);
                else
                    product.multiply(x);
                int exponent = binary_exponent(product.high);
                near_range = exponent - least > ALTERNATING_EXPONENT_LIMIT ||
                             greatest - exponent > ALTERNATING_EXPONENT_LIMIT;
                least = std::min(least, exponent);
                greatest = std::max(greatest, exponent);
            }
            if (near_range) {
                double acc;
                fold(e, at, -int64_t(s), k + 1, acc, poll);
                e.store(at, acc);
            } else {
                e.store(at, zeros == 0 ? product.high : double(1 - zeros % 2));
            }
            poll.count(1);
        }
    }
    return true;
}

// Scan of − or ÷: false when an integer result does not fit.
template <class Engine>
bool scan_alternating(Engine e, const Reduction& red, Workspace* ws) {
    WorkPoll poll(ws);
    bool minus = red.table_offset / 4 == SCALAR_MINUS;
    if constexpr (std::is_same_v<Engine, IntEngine>) {
        if (minus) return minus_scan_exact(e, red, poll);
    } else if constexpr (std::is_same_v<Engine, FloatEngine>) {
        return minus ? minus_scan_float(e, red, poll) : divide_scan_float(e, red, poll);
    }
    return scan_prefixes(e, red, ws);
}

// Runs the reduction or scan over the engine that suits the argument and
// result types; false when it must be redone in float.
template <class Run>
bool run_on_engine(const Reduction& red, Run run, Workspace* ws) {
    uint8_t argument_type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint8_t result_type = cursor_type(ws, RESULT_CURSOR_POS);
    uint64_t argument = cursor_array(ws, RIGHT_CURSOR_POS) + cursor_at(ws, RIGHT_CURSOR_POS).start;
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS) + cursor_at(ws, RESULT_CURSOR_POS).start;
    const uint8_t* x = ws_ptr(ws, argument);
    uint8_t* r = ws_ptr(ws, result);
    bool numeric_argument = argument_type == TYPE_BOOL || argument_type == TYPE_INT;

    if (argument_type == TYPE_BOOL && result_type == TYPE_BOOL)
        return run(BoolEngine(red.table_offset, x, r, ws));
    if (result_type == TYPE_INT && numeric_argument && routine_for(int_element_codes, red.table_offset))
        return run(IntEngine{x, argument_type == TYPE_BOOL, data_as<int64_t>(r), red.table_offset, ws});
    FloatOp op = float_op_of(red.table_offset);
    if (result_type == TYPE_FLOAT && op != FloatOp::none && (numeric_argument || argument_type == TYPE_FLOAT))
        return run(FloatEngine{x, argument_type, data_as<double>(r), op, ct_as_double(ws), ws});
    uint8_t value_type = red.flags & EF_BOOL_RESULT ? uint8_t(TYPE_BOOL) : result_type;
    return run(ExtendedEngine{argument, argument_type, result, result_type, value_type,
                              routine_for(dyadic_extended_codes, red.table_offset), ws});
}

// ------------------------------------------------------------ whole reductions

// The row kernels for whole reductions: KERNEL_DONE, ELEMENT_OVERFLOW, or
// KERNEL_NO_OPERATION when none has the case.
int run_row_kernels(const Reduction& red, uint64_t result_count, Workspace* ws) {
    uint8_t argument_type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint8_t result_type = cursor_type(ws, RESULT_CURSOR_POS);
    uint8_t* x = ws_ptr(ws, cursor_data(ws, RIGHT_CURSOR_POS));
    uint8_t* r = ws_ptr(ws, cursor_data(ws, RESULT_CURSOR_POS));
    uint64_t inner = red.stride, n = red.length, last = (n - 1) * inner;
    uint32_t offset = red.table_offset;
    switch (argument_type * 16 + result_type) {
    case TYPE_BOOL * 16 + TYPE_BOOL:
        return bool_reduce_to_bool(last, inner, n, result_count, offset, data_as<uint64_t>(r),
                                   data_as<uint64_t>(x), ws);
    case TYPE_BOOL * 16 + TYPE_INT:
        return bool_reduce_to_int(last, inner, n, result_count, offset, data_as<int64_t>(r),
                                  data_as<uint64_t>(x), ws);
    case TYPE_INT * 16 + TYPE_INT:
        return multiversioned(&int_reduce_rows)(last, inner, n, result_count, offset, data_as<int64_t>(r),
                                                data_as<int64_t>(x), ws);
    case TYPE_INT * 16 + TYPE_FLOAT:
        return multiversioned(&int_to_float_reduce_rows)(inner, n, result_count, offset, data_as<double>(r),
                                                         data_as<int64_t>(x), ws);
    case TYPE_FLOAT * 16 + TYPE_FLOAT:
        return multiversioned(&float_reduce_rows)(inner, n, result_count, offset, data_as<double>(r),
                                                  data_as<double>(x), ws);
    default: return KERNEL_NO_OPERATION;
    }
}

// ------------------------------------------------------------ set-up

// The shape words of the argument, with the axis removed (a whole
// reduction) or given the number of windows (n-wise).
void write_result_shape(const Reduction& red, uint64_t result, Workspace* ws) {
    const uint64_t* shape = array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS));
    uint64_t* out = array_shape(ws, result);
    if (red.rank == 0 && red.nwise) out[0] = red.length - red.window + 1;
    for (unsigned k = 0, w = 0; k < red.rank; ++k) {
        if (k != red.axis) {
            out[w++] = shape[k];
        } else if (red.nwise) {
            out[w++] = red.length - red.window + 1;
        }
    }
}

// Character arguments are refused unless the function takes them on both
// sides; references unless it takes them on both sides.
void check_argument_domain(uint32_t flags, Workspace* ws) {
    switch (cursor_type(ws, RIGHT_CURSOR_POS)) {
    case TYPE_CHAR:
        if (flags & (EF_NO_CHAR | EF_NO_CHAR_LEFT)) domain_error(ws);
        break;
    case TYPE_REF:
        if ((flags & (EF_LEFT_REFS | EF_RIGHT_REFS)) != (EF_LEFT_REFS | EF_RIGHT_REFS)) domain_error(ws);
        break;
    default: break;
    }
}

// Every element of the result is the identity element.
int fill_with_identity(const Reduction& red, Workspace* ws) {
    reduce_identity(red.table_offset, ws);
    for (;;) {
        int answer = cursor_store_extended(ws);
        if (answer == STORE_COMPLETE) return KERNEL_DONE;
        if (answer == STORE_NOT_INTEGER) return ELEMENT_OVERFLOW;
    }
}

int reduce_simple(const Reduction& red, Workspace* ws) {
    uint64_t windows = red.nwise ? red.length - red.window + 1 : 1;
    uint64_t result_count = red.outer * red.stride * windows;
    // An n-wise reduction of a scalar gives a vector of windows.
    unsigned result_rank = red.nwise ? std::max(red.rank, 1u) : red.rank == 0 ? 0 : red.rank - 1;
    for (;;) {
        uint8_t type = red.window == 1 ? cursor_type(ws, RIGHT_CURSOR_POS) : numeric_result_type(ws);
        alloc_final_array(int64_t(result_count), 4 * result_rank, type, 0, ws);
        uint64_t result = new_array_block(ws);
        write_result_shape(red, result, ws);
        cursor_init_result(ws);
        if (result_count == 0) return STATE_FUNCTION_RESULT;

        int answer;
        if (red.window == 0) {
            answer = fill_with_identity(red, ws);
        } else if (red.window == 1) {
            move_elements(result_count, RIGHT_CURSOR_POS, ws);
            return STATE_FUNCTION_RESULT;
        } else {
            check_argument_domain(red.flags, ws);
            answer = red.nwise ? KERNEL_NO_OPERATION : run_row_kernels(red, result_count, ws);
            if (answer == KERNEL_NO_OPERATION) {
                bool fitted = run_on_engine(
                    red, [&](auto engine) { return reduce_windows(engine, red, result_count, ws); }, ws);
                answer = fitted ? KERNEL_DONE : ELEMENT_OVERFLOW;
            }
        }
        if (answer == KERNEL_DONE) return STATE_FUNCTION_RESULT;
        restart_in_float(ws);
    }
}

// Byte t of entry b counts the ones among the first t + 1 bits of the
// byte b, its first bit the highest, as a row of Boolean elements is laid.
struct BytePrefixCounts {
    uint8_t count[256][8];
};
constexpr BytePrefixCounts byte_prefix_counts = [] {
    BytePrefixCounts table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned t = 0, c = 0; t < 8; ++t) table.count[b][t] = uint8_t(c += (b >> (7 - t)) & 1);
    return table;
}();

// +\ of Boolean rows along the last axis into integers: the bits up to a
// byte boundary one at a time, then eight at a time from the table of
// prefix counts (a widening add the compiler vectorises), then the rest.
// The bits come as bytes: a pointer type's alignment attribute does not
// survive the call through `multiversioned`.
KOVA_MULTIVERSION
void plus_scan_bits(const uint8_t* bits, int64_t* r, uint64_t rows, uint64_t n, Workspace* ws) {
    const unaligned_u64* words = reinterpret_cast<const unaligned_u64*>(bits);
    for (uint64_t row = 0, at = 0; row < rows; ++row, at += n) {
        int64_t acc = 0;
        uint64_t i = at, end = at + n;
        for (; i < end && (i & 7) != 0; ++i) r[i] = acc += int64_t(bool_element(words, i));
        for (; end - i >= 8; i += 8) {
            const uint8_t* counts = byte_prefix_counts.count[(words[i >> 6] >> (56 - (i & 63))) & 0xFF];
            for (unsigned t = 0; t < 8; ++t) r[i + t] = acc + counts[t];
            acc += counts[7];
        }
        for (; i < end; ++i) r[i] = acc += int64_t(bool_element(words, i));
        poll_element_counter(row + 1, ws);
    }
}

// The typed scan kernels for the argument and result types: KERNEL_DONE,
// ELEMENT_OVERFLOW, or KERNEL_NO_OPERATION when none has the case.
int run_scan_kernels(const Reduction& red, Workspace* ws) {
    uint8_t argument_type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint8_t result_type = cursor_type(ws, RESULT_CURSOR_POS);
    const uint8_t* x = ws_ptr(ws, cursor_data(ws, RIGHT_CURSOR_POS));
    uint8_t* r = ws_ptr(ws, cursor_data(ws, RESULT_CURSOR_POS));
    uint64_t outer = red.outer, n = red.length, inner = red.stride;
    uint32_t offset = red.table_offset;
    bool minus = offset / 4 == SCALAR_MINUS;
    switch (argument_type * 16 + result_type) {
    case TYPE_BOOL * 16 + TYPE_BOOL:
        if (inner != 1) return KERNEL_NO_OPERATION;
        return bool_scan_rows(outer, n, offset, data_as<uint64_t>(r),
                              data_as<uint64_t>(x), ws);
    case TYPE_BOOL * 16 + TYPE_INT:
        if (minus) return multiversioned(&minus_scan_rows)(outer, n, inner, data_as<int64_t>(r), x, true, ws);
        if (offset / 4 != SCALAR_PLUS || inner != 1) return KERNEL_NO_OPERATION;
        multiversioned(&plus_scan_bits)(x, data_as<int64_t>(r), outer, n, ws);
        return KERNEL_DONE;
    case TYPE_INT * 16 + TYPE_INT:
        if (minus)
            return multiversioned(&minus_scan_rows)(outer, n, inner, data_as<int64_t>(r), x, false, ws);
        return multiversioned(&int_scan_rows)(outer, n, inner, offset, data_as<int64_t>(r),
                                              data_as<int64_t>(x), ws);
    case TYPE_INT * 16 + TYPE_FLOAT:
        return multiversioned(&int_to_float_scan_rows)(outer, n, inner, offset, data_as<double>(r),
                                                       data_as<int64_t>(x), ws);
    case TYPE_FLOAT * 16 + TYPE_FLOAT:
        return multiversioned(&float_scan_rows)(outer, n, inner, offset, data_as<double>(r),
                                                data_as<double>(x), ws);
    default: return KERNEL_NO_OPERATION;
    }
}

// The type of a scan's result: the argument's when nothing is applied;
// for a function with Boolean results the argument's too, since the first
// element of each row passes unchanged; otherwise the numeric result type.
uint8_t scan_result_type(const Reduction& red, uint64_t count, Workspace* ws) {
    uint8_t argument = cursor_type(ws, RIGHT_CURSOR_POS);
    if (red.length == 1 || count == 1) return argument;
    if ((red.flags & EF_BOOL_RESULT) && !(argument_domain(ws) & EF_FLOAT_RESULT)) return argument;
    return numeric_result_type(ws);
}

// Whether every result of the scan's function is 0 or 1: a comparison, or
// a function with Boolean results scanned from Booleans into Booleans.
bool boolean_results(const Reduction& red, Workspace* ws) {
    switch (red.table_offset / 4) {
    case SCALAR_LESS:
    case SCALAR_LESS_EQUAL:
    case SCALAR_EQUAL:
    case SCALAR_GREATER_EQUAL:
    case SCALAR_GREATER:
    case SCALAR_NOT_EQUAL: return true;
    default:
        return cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_BOOL && cursor_type(ws, RESULT_CURSOR_POS) == TYPE_BOOL;
    }
}

int scan_simple(const Reduction& red, Workspace* ws) {
    uint64_t count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    uint8_t argument_type = cursor_type(ws, RIGHT_CURSOR_POS);
    bool associative = (red.flags & EF_ASSOCIATIVE) ||
                       ((red.flags & EF_SIMPLIFY_NESTED) && argument_type == TYPE_BOOL);
    for (;;) {
        alloc_final_array(int64_t(count), 4 * red.rank, scan_result_type(red, count, ws), 0, ws);
        uint64_t result = new_array_block(ws);
        std::memcpy(array_shape(ws, result), array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS)),
                    8 * uint64_t(red.rank));
        cursor_init_result(ws);
        if (count == 0) return STATE_FUNCTION_RESULT;
        if (red.length == 1 || count == 1) {
            move_elements(count, RIGHT_CURSOR_POS, ws);
            return STATE_FUNCTION_RESULT;
        }
        if (argument_type == TYPE_CHAR || argument_type == TYPE_REF) domain_error(ws);
        int answer = run_scan_kernels(red, ws);
        if (answer == KERNEL_DONE) return STATE_FUNCTION_RESULT;
        if (answer == ELEMENT_OVERFLOW) {
            restart_in_float(ws);
            continue;
        }
        bool fitted;
        if (associative)
            fitted = run_on_engine(red, [&](auto engine) { return scan_cumulative(engine, red, ws); }, ws);
        else if (boolean_results(red, ws))
            fitted = run_on_engine(red, [&](auto engine) { return scan_boolean_maps(engine, red, ws); }, ws);
        else if (red.table_offset / 4 == SCALAR_MINUS || red.table_offset / 4 == SCALAR_DIVIDE)
            fitted = run_on_engine(red, [&](auto engine) { return scan_alternating(engine, red, ws); }, ws);
        else
            fitted = run_on_engine(red, [&](auto engine) { return scan_prefixes(engine, red, ws); }, ws);
        if (fitted) return STATE_FUNCTION_RESULT;
        restart_in_float(ws);
    }
}

// The geometry of the reduction axis: the slash operator's axis, else the
// first axis for ⌿ and ⍀, else the last.  AXIS ERROR beyond the rank.
Reduction geometry(uint8_t form, uint64_t axis_number, Workspace* ws) {
    Reduction red{};
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    red.rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    if (axis_number > (red.rank == 0 ? 1 : red.rank)) axis_error(ws);
    if (red.rank == 0) {
        red.length = 1;
    } else {
        red.axis = axis_number != 0 ? axis_number - 1 : form & SUBTAG_FIRST_AXIS ? 0 : red.rank - 1;
        red.length = shape[red.axis];
    }
    red.outer = 1;
    red.stride = 1;
    for (unsigned k = 0; k < red.rank; ++k) {
        if (k < red.axis) red.outer *= shape[k];
        if (k > red.axis) red.stride *= shape[k];
    }
    red.window = red.length;
    return red;
}

// The primitive operand's table offset and flags become the running
// function's.
void take_operand(uint64_t operand, Reduction& red, Workspace* ws) {
    unsigned index = descriptor_index(ws, operand);
    red.table_offset = 4 * index;
    red.flags = primitive_flags_table[index];
    function_code(ws) = red.table_offset;
    argument_domain(ws) = red.flags;
    clear_left_cursor(ws);
}

// ------------------------------------------------------------ empty reductions of other operands

// The prototype item of the argument: the stored prototype of an empty
// nested array (0 when it keeps none, or for a simple argument, whose
// prototype item is a simple scalar).
uint64_t prototype_item(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_NESTED) return 0;
    if (array_element_count(ws, b) != 0) return nested_item(ws, b, 0);
    return stored_prototype(ws, b);
}

// Pushes an integer array of the shape given, its elements from `values`
// (zeros when there are fewer).
void push_integers(const std::vector<uint64_t>& shape, const std::vector<int64_t>& values, Workspace* ws) {
    uint64_t n = 1;
    for (uint64_t length : shape) n *= length;
    uint64_t* words = alloc_array(int64_t(n), 4 * unsigned(shape.size()), TYPE_INT, 0, ws);
    std::copy(shape.begin(), shape.end(), words);
    int64_t* data = data_as<int64_t>(array_data(ws, new_array_block(ws)));
    for (uint64_t i = 0; i < n; ++i) data[i] = i < values.size() ? values[i] : 0;
    top_item(ws).subtag = 0;
}

// The identity of a structural primitive for a reduction over an empty
// axis, from the shape S (rank r) of the argument's prototype item; pushed
// as a new array.  DOMAIN ERROR for an operand that has none.
void push_structural_identity(unsigned index, uint64_t prototype, Workspace* ws) {
    std::vector<uint64_t> s;
    if (prototype)
        for (unsigned k = 0; k < array_rank(ws, prototype); ++k) s.push_back(array_shape(ws, prototype)[k]);
    uint64_t r = s.size();
    std::vector<int64_t> s_values(s.begin(), s.end());
    switch (index) {
    case INDEX_SHAPE:
    case INDEX_TAKE: push_integers({r}, s_values, ws); return;
    case INDEX_REVERSE: push_integers(r == 0 ? s : std::vector<uint64_t>(s.begin(), s.end() - 1), {}, ws); return;
    case INDEX_REVERSE_FIRST: push_integers(r == 0 ? s : std::vector<uint64_t>(s.begin() + 1, s.end()), {}, ws); return;
    case INDEX_TRANSPOSE: {
        std::vector<int64_t> axes(r);
        for (uint64_t k = 0; k < r; ++k) axes[k] = int64_t(k) + index_origin(ws);
        push_integers({r}, axes, ws);
        return;
    }
    case INDEX_DOMINO: {
        uint64_t order = r == 0 ? 0 : s[0];
        std::vector<int64_t> unit(order * order);
        for (uint64_t k = 0; k < order; ++k) unit[k * order + k] = 1;
        push_integers({order, order}, unit, ws);
        return;
    }
    case INDEX_CATENATE:
        if (r == 0) {
            push_integers({0}, {}, ws);
        } else {
            s.back() = 0;
            push_integers(s, {}, ws);
        }
        return;
    case INDEX_WITHOUT:
    case INDEX_DISCLOSE: push_integers({0}, {}, ws); return;
    case INDEX_DROP: push_integers({r}, {}, ws); return;
    default: domain_error(ws);
    }
}

// The result of the call on top (its three items below it) takes the place
// of the call's right argument, as the function-result state does.
void collapse_call(Workspace* ws) {
    uint64_t result = ws->stack_top;
    uint64_t receiver = result + 48;
    for (uint64_t item = result + 16; item <= receiver; item += 16) {
        const StackItem& it = ws_item(ws, item);
        if (item_owns(it)) free_block(it.value, ws);
    }
    StackItem& r = ws_item(ws, receiver);
    r = ws_item(ws, result);
    if (item_owns(r)) adopt_block(receiver, r.value, ws);
    ws->stack_top = receiver;
}

// The identity of a scalar primitive over an empty axis of a nested
// argument: the argument's prototype item with the identity added to every
// element (pushed as a new array).
void push_scalar_identity(const Reduction& red, uint64_t prototype, Workspace* ws) {
    bool is_float = reduce_identity(red.table_offset, ws);
    ExtendedValue identity = ext_r(ws);
    if (prototype) {
        uint64_t bytes = block_size(ws, prototype) - BLOCK_HEADER_BYTES;
        uint64_t copy = alloc_block(bytes, ws);
        prototype = prototype_item(ws);
        std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, prototype + BLOCK_DATA), bytes);
        push_new_item(TAG_OWNS | CLASS_ARRAY, 0, copy, ws);
        adopt_block(ws->stack_top, copy, ws);
    } else {
        push_integers({}, {}, ws);
    }
    uint64_t plus = push_new_item(CLASS_PRIMITIVE, 0, 2 * SCALAR_PLUS + 1, ws);
    alloc_array(1, 0, TYPE_FLOAT, 0, ws);
    double value = is_float ? extended_to_double(identity, ws) : extended_is_zero(identity) ? 0.0 : 1.0;
    ws_store<double>(ws, new_array_block(ws) + ARRAY_SHAPE, value);
    top_item(ws).subtag = 0;
    uint32_t tokens = ws->tokens_read;
    // A scalar sum may already stand in the call's place, as the
    // function-result state would leave it; any other result is pushed.
    int next = prim_dyadic_dispatch(0, plus, ws);
    ws->tokens_read = tokens;
    if (next == STATE_FUNCTION_RESULT) collapse_call(ws);
}

// A reduction through the operand loop whose argument has no elements but
// whose windows have: an empty result, nested with the argument's
// prototype item when the argument is nested, else of the argument's type.
int empty_reduction(const Reduction& red, Workspace* ws) {
    uint64_t prototype = prototype_item(ws);
    uint8_t type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint64_t extra = prototype ? block_size(ws, prototype) : 0;
    unsigned rank = red.nwise ? std::max(red.rank, 1u) : red.rank == 0 ? 0 : red.rank - 1;
    alloc_array(0, 4 * rank, type, extra, ws);
    uint64_t result = new_array_block(ws);
    write_result_shape(red, result, ws);
    if (prototype) {
        uint64_t at = result + ws->new_extra_offset;
        prototype = prototype_item(ws);
        std::memcpy(ws_ptr(ws, at), ws_ptr(ws, prototype), extra);
        block_kind(ws, at) = 0;
        block_flags(ws, at) = 0;
    }
    return STATE_FUNCTION_RESULT;
}

// A reduction over an empty axis (or empty windows) of an operand that is
// not applied here, or of a nested argument: each result element is the
// identity value V, pushed first and then spread over the result's shape.
int reduce_empty(uint64_t record, const Reduction& red, Workspace* ws) {
    uint64_t operand = record + DR_FIRST;
    bool primitive = ws_ref<uint8_t>(ws, operand) == CLASS_PRIMITIVE && ws_u64(ws, record + DR_FUNCTION_AXIS) == 0 &&
                     !descriptor_axis(ws, operand) && !descriptor_fraction(ws, operand);
    if (!primitive) domain_error(ws);
    unsigned index = descriptor_index(ws, operand);
    // The identity may be computed by a primitive application, which takes
    // the argument cursors: the result's shape is read first.
    uint64_t windows = red.nwise ? red.length - red.window + 1 : 1;
    uint64_t count = red.outer * red.stride * windows;
    unsigned rank = red.nwise ? std::max(red.rank, 1u) : red.rank == 0 ? 0 : red.rank - 1;
    std::vector<uint64_t> shape(rank);
    {
        const uint64_t* argument = array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS));
        for (unsigned k = 0, w = 0; k < red.rank; ++k)
            if (k != red.axis || red.nwise) shape[w++] = k == red.axis ? windows : argument[k];
        if (red.rank == 0 && red.nwise) shape[0] = windows;
    }
    if (primitive_flags_table[index] & EF_DYADIC_SCALAR) {
        Reduction scalar = red;
        take_operand(operand, scalar, ws);
        push_scalar_identity(scalar, prototype_item(ws), ws);
    } else {
        push_structural_identity(index, prototype_item(ws), ws);
    }
    uint64_t identity_item = ws->stack_top;
    uint64_t v = ws_item(ws, identity_item).value;
    bool simple_scalar = array_rank(ws, v) == 0 && array_type(ws, v) != TYPE_NESTED;
    uint64_t item_bytes = block_size(ws, v);
    uint64_t extra = simple_scalar ? 0 : item_bytes * std::max<uint64_t>(count, 1);
    alloc_array(int64_t(count), 4 * rank, simple_scalar ? array_type(ws, v) : uint8_t(TYPE_NESTED), extra, ws);
    uint64_t result = new_array_block(ws);
    std::copy(shape.begin(), shape.end(), array_shape(ws, result));
    v = ws_item(ws, identity_item).value;
    uint64_t data = result + array_data_offset(ws, result);
    if (simple_scalar) {
        cursor_init_result(ws);
        element_to_extended(0, v + ARRAY_SHAPE, array_type(ws, v), ws);
        while (count-- != 0) cursor_store_extended(ws);
    } else {
        uint64_t at = ws->new_extra_offset;
        for (uint64_t i = 0; i < std::max<uint64_t>(count, 1); ++i, at += item_bytes) {
            if (i < count) ws_u64(ws, data + 8 * i) = at;
            std::memcpy(ws_ptr(ws, result + at), ws_ptr(ws, v), item_bytes);
            block_kind(ws, result + at) = 0;
            block_flags(ws, result + at) = 0;
        }
    }
    // The result takes the identity's place on the stack.
    StackItem& below = ws_item(ws, identity_item);
    free_block(below.value, ws);
    below = top_item(ws);
    adopt_block(identity_item, below.value, ws);
    ws->stack_top = identity_item;
    return STATE_FUNCTION_RESULT;
}

// ------------------------------------------------------------ catenation of items

// One result item of ,/ over a row of simple items: its element type and
// its element count.
struct CatenatedRow {
    uint8_t type;
    uint64_t total;
};

bool is_plain_simple_type(uint8_t type) {
    return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT || type == TYPE_CHAR;
}

// The item the pairwise fold of , gives for the L items of a row that
// starts at item `first` and steps by `step`, when every item is a simple
// scalar or vector of Booleans, integers, floats or characters and
// characters do not meet numbers among the items with elements (the fold
// would make a mixed array); type 0 otherwise.  Items with elements give
// the widest of their types; when there are none, the fold keeps the last
// item's type.  The elements of a simple argument are its items: a row of
// its type.
CatenatedRow catenated_row(uint64_t argument, uint64_t first, uint64_t step, uint64_t length, Workspace* ws) {
    uint8_t argument_type = array_type(ws, argument);
    if (argument_type != TYPE_NESTED)
        return is_plain_simple_type(argument_type) ? CatenatedRow{argument_type, length} : CatenatedRow{0, 0};
    CatenatedRow row{0, 0};
    uint8_t widest = 0;
    for (uint64_t j = 0, i = first; j < length; ++j, i += step) {
        uint64_t item = nested_item(ws, argument, i);
        uint8_t type = array_type(ws, item);
        if (!is_plain_simple_type(type) || array_rank(ws, item) > 1) return CatenatedRow{0, 0};
        uint64_t n = array_element_count(ws, item);
        if (n == 0) continue;
        if (widest != 0 && (widest == TYPE_CHAR) != (type == TYPE_CHAR)) return CatenatedRow{0, 0};
        widest = std::max(widest, type);
        row.total += n;
    }
    row.type = row.total == 0 ? array_type(ws, nested_item(ws, argument, first + (length - 1) * step)) : widest;
    return row;
}

// Writes the row of L elements of the simple argument from element
// `first` on, stepping by `step`, as the data of the vector item `item`.
void gather_simple_row(uint64_t item, uint64_t argument, uint64_t first, uint64_t step, uint64_t length,
                       Workspace* ws) {
    uint8_t type = array_type(ws, argument);
    uint64_t from = argument + array_data_offset(ws, argument);
    uint64_t to = item + array_data_offset(ws, item);
    if (type == TYPE_BOOL) {
        const unaligned_u64* bits = &ws_u64(ws, from);
        std::memset(ws_ptr(ws, to), 0, data_bytes_for(TYPE_BOOL, length));
        unaligned_u64* words = &ws_u64(ws, to);
        for (uint64_t j = 0, i = first; j < length; ++j, i += step)
            if (bool_element(bits, i)) set_bool_element(words, j, true);
        return;
    }
    uint64_t unit = element_size_of_type(type);
    if (step == 1) {
        std::memcpy(ws_ptr(ws, to), ws_ptr(ws, from + unit * first), unit * length);
        return;
    }
    for (uint64_t j = 0, i = first; j < length; ++j, i += step)
        std::memcpy(ws_ptr(ws, to + unit * j), ws_ptr(ws, from + unit * i), unit);
}

// The primitive index of the operand of the derived function at `record`
// when the operand is a primitive and neither it nor the derived function
// has an axis; -1 otherwise.
int primitive_operand_without_axis(uint64_t record, Workspace* ws) {
    uint64_t operand = record + DR_FIRST;
    if (ws_ref<uint8_t>(ws, operand) != CLASS_PRIMITIVE || ws_u64(ws, record + DR_FUNCTION_AXIS) != 0 ||
        descriptor_axis(ws, operand) || descriptor_fraction(ws, operand))
        return -1;
    return int(descriptor_index(ws, operand));
}

// ,/ (and ⍪/, which is the same on scalars and vectors) along any axis of
// a simple argument, or of a nested argument whose items are simple
// scalars and vectors: each result item is built at once, every argument
// item copied into it once, instead of the operand loop's pairwise fold,
// which copies the growing catenation at every step.  False, with nothing
// done, when the fold could give something else (matrix, nested or mixed
// items) or when it is cheap anyway (one item per row, no rows).
bool catenate_items_at_once(uint64_t record, const Reduction& red, Workspace* ws) {
    int index = primitive_operand_without_axis(record, ws);
    if (index != INDEX_CATENATE && index != INDEX_CATENATE_FIRST) return false;
    if (red.nwise || red.length < 2 || red.outer == 0 || red.stride == 0) return false;
    uint64_t argument = cursor_array(ws, RIGHT_CURSOR_POS);
    // Result item r = o × stride + s gathers the row of argument items
    // o × length × stride + s + j × stride.
    uint64_t count = red.outer * red.stride;
    auto row_start = [&red](uint64_t r) { return (r / red.stride) * red.length * red.stride + r % red.stride; };
    std::vector<CatenatedRow> rows(count);
    uint64_t extra = 0;
    for (uint64_t r = 0; r < count; ++r) {
        rows[r] = catenated_row(argument, row_start(r), red.stride, red.length, ws);
        if (rows[r].type == 0) return false;
        extra += block_size_for(data_bytes_for(rows[r].type, rows[r].total) + 12);
    }
    alloc_array(int64_t(count), 4 * (red.rank - 1), TYPE_NESTED, extra, ws);
    uint64_t result = new_array_block(ws);
    write_result_shape(red, result, ws);
    argument = cursor_array(ws, RIGHT_CURSOR_POS);
    bool nested = array_type(ws, argument) == TYPE_NESTED;
    uint64_t at = ws->new_extra_offset;
    for (uint64_t r = 0; r < count; ++r) {
        uint64_t item = result + at;
        uint64_t size = block_size_for(data_bytes_for(rows[r].type, rows[r].total) + 12);
        ws_u64(ws, result + array_data_offset(ws, result) + 8 * r) = at;
        ws_store<uint32_t>(ws, item, 0);
        set_block_size(ws, item, size);
        array_type(ws, item) = rows[r].type;
        ws_ref<uint8_t>(ws, item + ARRAY_TYPE + 1) = 0;
        array_rank_field(ws, item) = 4;
        array_shape(ws, item)[0] = nested ? 0 : rows[r].total;
        uint64_t first = row_start(r);
        if (!nested) gather_simple_row(item, argument, first, red.stride, red.length, ws);
        for (uint64_t j = 0, i = first; nested && j < red.length; ++j, i += red.stride) {
            uint64_t from = nested_item(ws, argument, i);
            uint64_t n = array_element_count(ws, from);
            write_appended_elements(item, array_shape(ws, item)[0], from, n, ws);
            array_shape(ws, item)[0] += n;
        }
        at += size;
    }
    return true;
}

// ⊣/ and ⊢/ along any axis of a simple argument of rank 1 or more with
// elements: the first or the last slice along the axis is copied at once,
// of the argument's type, instead of the operand loop applying the operand
// to every element.  False, with nothing done, for any other operand or
// argument.
bool tack_slice_at_once(uint64_t record, const Reduction& red, Workspace* ws) {
    int index = primitive_operand_without_axis(record, ws);
    uint8_t type = cursor_type(ws, RIGHT_CURSOR_POS);
    if ((index != INDEX_LEFT_TACK && index != INDEX_RIGHT_TACK) || !is_plain_simple_type(type)) return false;
    if (red.nwise || red.rank == 0 || red.length == 0 || cursor_at(ws, RIGHT_CURSOR_POS).count == 0) return false;
    alloc_final_array(int64_t(red.outer * red.stride), 4 * (red.rank - 1), type, 0, ws);
    uint64_t result = new_array_block(ws);
    write_result_shape(red, result, ws);
    uint64_t argument = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t from = argument + array_data_offset(ws, argument), to = result + array_data_offset(ws, result);
    // Slice o of the result is the run of `stride` elements from element
    // first + o × step of the argument.
    uint64_t first = (index == INDEX_LEFT_TACK ? 0 : red.length - 1) * red.stride, step = red.length * red.stride;
    if (type == TYPE_BOOL) {
        gather_bit_slices(to, from, red.outer, red.stride, first, step, ws);
        return true;
    }
    uint64_t unit = element_size_of_type(type), since_poll = 0;
    for (uint64_t o = 0; o < red.outer; ++o) {
        std::memcpy(ws_ptr(ws, to + o * red.stride * unit), ws_ptr(ws, from + (first + o * step) * unit),
                    red.stride * unit);
        poll_after_elements(since_poll, red.stride, ws);
    }
    return true;
}

// The slash operator's axis in the record, counted from 1 (0 for none).
uint64_t slash_axis(uint64_t record, Workspace* ws) {
    return ws_u64(ws, record + DR_SLASH_AXIS) & 0xFF;
}

// True when the record's operand is a scalar primitive without an axis of
// its own, which this unit applies itself.
bool operand_is_scalar_primitive(uint64_t record, Workspace* ws) {
    uint64_t operand = record + DR_FIRST;
    if (ws_ref<uint8_t>(ws, operand) != CLASS_PRIMITIVE) return false;
    if (ws_u64(ws, record + DR_FUNCTION_AXIS) != 0) return false;
    if (descriptor_axis(ws, operand) || descriptor_fraction(ws, operand)) return false;
    return primitive_flags_table[descriptor_index(ws, operand)] & EF_DYADIC_SCALAR;
}

int reduce_or_scan(uint64_t record, uint8_t form, uint64_t window, bool reversed, bool nwise, Workspace* ws) {
    uint64_t operand = record + DR_FIRST;
    if (ws_ref<uint8_t>(ws, operand) == OPERAND_EMBEDDED) {
        uint64_t embedded = record + ws_u64(ws, operand + SLOT_VALUE);
        if (array_type(ws, embedded) != TYPE_DERIVED) {
            // A derived function of an array and a slash is replicate or
            // expand, with the array as its left argument.
            copy_value_to_item(ws);
            return STATE_DYADIC_PRIMITIVE;
        }
    }
    Reduction red = geometry(form, slash_axis(record, ws), ws);
    if (nwise) {
        if (window > red.length + 1) length_error(ws);
        red.nwise = true;
        red.window = window;
        red.reversed = reversed;
    }
    bool scan = form & SUBTAG_SCAN;
    if (!operand_is_scalar_primitive(record, ws) || cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) {
        // The operand loop applies the operand through the executor; it
        // needs an argument with elements and windows with elements.
        bool cumulative = scan && operand_is_scalar_primitive(record, ws) &&
                          (primitive_flags_table[descriptor_index(ws, operand)] & EF_ASSOCIATIVE);
        AxisLoop loop{unsigned(red.axis), red.length, red.stride, red.window, red.nwise, red.reversed, cumulative};
        bool empty = cursor_at(ws, RIGHT_CURSOR_POS).count == 0;
        if (scan) {
            if (!empty) return start_scan_loop(loop, ws);
            copy_right_argument(ws);
            return STATE_FUNCTION_RESULT;
        }
        if (red.window == 0) return reduce_empty(record, red, ws);
        if (!empty && catenate_items_at_once(record, red, ws)) return STATE_FUNCTION_RESULT;
        if (tack_slice_at_once(record, red, ws)) return STATE_FUNCTION_RESULT;
        if (!empty) return start_reduce_loop(loop, ws);
        return empty_reduction(red, ws);
    }
    take_operand(operand, red, ws);
    return scan ? scan_simple(red, ws) : reduce_simple(red, ws);
}

}  // namespace

bool reduce_identity(uint32_t table_offset, Workspace* ws) {
    switch (table_offset / 4) {
    case SCALAR_TIMES: case SCALAR_DIVIDE: case SCALAR_POWER: case SCALAR_BINOMIAL:
    case SCALAR_AND: case SCALAR_EQUAL: case SCALAR_LESS_EQUAL: case SCALAR_GREATER_EQUAL:
        ext_r(ws) = EXTENDED_ONE;
        return false;
    case SCALAR_PLUS: case SCALAR_MINUS: case SCALAR_RESIDUE: case SCALAR_OR:
    case SCALAR_NOT_EQUAL: case SCALAR_LESS: case SCALAR_GREATER:
        ext_r(ws) = EXTENDED_ZERO;
        return false;
    case SCALAR_FLOOR: ext_r(ws) = double_to_extended(DBL_MAX); return true;
    case SCALAR_CEILING: ext_r(ws) = double_to_extended(-DBL_MAX); return true;
    default: domain_error(ws);
    }
}

int apply_reduce_scan(uint64_t record, uint8_t form, Workspace* ws) {
    return reduce_or_scan(record, form, 0, false, false, ws);
}

int apply_nwise_reduce(uint64_t record, uint8_t form, Workspace* ws) {
    const ElementCursor& left = cursor_at(ws, LEFT_CURSOR_POS);
    uint8_t left_type = cursor_type(ws, LEFT_CURSOR_POS);
    if (left_type == TYPE_NESTED || left_type == TYPE_CHAR) domain_error(ws);
    if (left.count != 1) {
        if (array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) <= 1) length_error(ws);
        rank_error(ws);
    }
    int64_t n = cursor_next_integer(LEFT_CURSOR_POS, ws);
    bool reversed = n < 0;
    uint64_t window = reversed ? uint64_t(0) - uint64_t(n) : uint64_t(n);

    StackItem& item = top_item(ws);
    if (item_owns(item)) free_block(item.value, ws);
    item = StackItem{};
    return reduce_or_scan(record, form, window, reversed, true, ws);
}
