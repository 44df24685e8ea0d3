// Inner and outer products.  Scalar primitives on simple arguments are
// applied here; the outer product of any other operand goes to the operand
// loop, and the general inner product runs in phases through the executor
// (below).
//
// Outer product: one row of the result per left element; the left element
// is held in a word of its own and the family kernel of the dyadic scalar
// functions runs it against the whole right argument.  Boolean rows whose
// length is not a multiple of 64 are built in a work area above the heap
// top and joined bit by bit behind the previous row.
//
// Inner product: +.× on integers and floats accumulates a whole result row
// at a time (for each k from the last, the row of y[k] scaled by x[k] is
// added in), which keeps every element's order of operations and reads
// the right argument row by row.  Other integer products use the integer
// element kernels; everything else goes through the extended registers,
// stopping early for ∧ and ∨ once the result is decided.
#include "engine/primitives/products.h"

#include <algorithm>
#include <cstring>

#include "engine/core/continuations.h"
#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/primitives/reduce_scan.h"
#include "engine/primitives/scalar_dyadic.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"

namespace {

constexpr unsigned MATCH_INDEX = 103;  // ≡

struct Primitive {
    unsigned index;
    uint32_t flags;
};

// The operand in an operand slot when it is a primitive without an axis.
bool plain_primitive(uint64_t slot, Primitive& p, Workspace* ws) {
    if (ws_ref<uint8_t>(ws, slot) != CLASS_PRIMITIVE) return false;
    if (descriptor_axis(ws, slot) || descriptor_fraction(ws, slot)) return false;
    p.index = descriptor_index(ws, slot);
    p.flags = primitive_flags_table[p.index];
    return true;
}

bool is_nested(uint64_t cursor, Workspace* ws) { return cursor_type(ws, cursor) == TYPE_NESTED; }

// Character and reference arguments the function does not take: DOMAIN
// ERROR.  Empty arrays pass.
void check_argument_types(uint32_t flags, Workspace* ws) {
    uint8_t left = cursor_type(ws, LEFT_CURSOR_POS), right = cursor_type(ws, RIGHT_CURSOR_POS);
    bool left_data = cursor_at(ws, LEFT_CURSOR_POS).count != 0;
    bool right_data = cursor_at(ws, RIGHT_CURSOR_POS).count != 0;
    if (left_data && left == TYPE_CHAR && (flags & (EF_NO_CHAR | EF_NO_CHAR_LEFT))) domain_error(ws);
    if (right_data && right == TYPE_CHAR && (flags & EF_NO_CHAR)) domain_error(ws);
    if (left_data && left == TYPE_REF && !(flags & EF_LEFT_REFS)) domain_error(ws);
    if (right_data && right == TYPE_REF && !(flags & EF_RIGHT_REFS)) domain_error(ws);
}

uint64_t data_of(uint64_t cursor, Workspace* ws) {
    return cursor_array(ws, cursor) + cursor_at(ws, cursor).start;
}

// Copies n bits from `source` (from its first bit) to bit `at` of `target`,
// keeping the bits of `target` before `at`.
void join_bits(uint64_t* target, uint64_t at, const uint64_t* source, uint64_t n) {
    unsigned shift = unsigned(at & 63);
    uint64_t w = at >> 6;
    for (uint64_t k = 0; k * 64 < n; ++k, ++w) {
        uint64_t bits = std::min<uint64_t>(64, n - k * 64);
        uint64_t v = bits == 64 ? source[k] : source[k] & (~uint64_t(0) << (64 - bits));
        uint64_t keep = shift == 0 ? 0 : target[w] & (~uint64_t(0) << (64 - shift));
        target[w] = keep | (v >> shift);
        if (shift != 0 && shift + bits > 64) target[w + 1] = v << (64 - shift);
    }
}

// ------------------------------------------------------------ outer product

// A left element in a word of its own, as a kernel reads a single
// argument: the 8-byte word, the character byte, or a Boolean bit spread
// over the whole word.
uint64_t left_holder(uint64_t i, uint64_t data, uint8_t type, Workspace* ws) {
    switch (type) {
    case TYPE_BOOL: return bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, data)), i) ? ~uint64_t(0) : 0;
    case TYPE_CHAR: return ws_ref<uint8_t>(ws, data + i);
    default: return ws_load<uint64_t>(ws, data + 8 * i);
    }
}

bool is_comparison(unsigned index) {
    switch (index) {
    case SCALAR_EQUAL: case SCALAR_NOT_EQUAL: case SCALAR_LESS: case SCALAR_LESS_EQUAL:
    case SCALAR_GREATER_EQUAL: case SCALAR_GREATER: return true;
    default: return false;
    }
}

// The rows through the family kernels: KERNEL_DONE, RESTART_IN_FLOAT, or
// KERNEL_NO_OPERATION (answered before any element is written).
int outer_rows(Workspace* ws) {
    if (ws->alloc_flags & AF_NO_FAST_PATH) return KERNEL_NO_OPERATION;
    uint8_t left_type = cursor_type(ws, LEFT_CURSOR_POS), right_type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint8_t result_type = cursor_type(ws, RESULT_CURSOR_POS);
    int family = family_table_index(right_type, left_type, result_type);
    if (family_code_at(family) == FAMILY_NONE) return KERNEL_NO_OPERATION;
    uint32_t table_offset = function_code(ws);
    const ElementCursor& right = cursor_at(ws, RIGHT_CURSOR_POS);
    uint64_t left_count = cursor_at(ws, LEFT_CURSOR_POS).count, right_count = right.count;

    // A single Boolean against integers is compared as an integer; the
    // other functions of such a pair have only the generic path.
    bool right_single_bool = right_type == TYPE_BOOL && right_count == 1;
    bool mixed = result_type == TYPE_BOOL && ((left_type == TYPE_BOOL && right_type == TYPE_INT) ||
                                              (left_type == TYPE_INT && right_single_bool));
    if (mixed && !is_comparison(table_offset / 4)) return KERNEL_NO_OPERATION;
    int64_t right_holder = right_single_bool ? int64_t(ws_load<uint64_t>(ws, data_of(RIGHT_CURSOR_POS, ws)) >> 63) : 0;

    uint32_t packed = argument_domain(ws) << PACKED_EXECUTION_SHIFT | uint32_t(CF_SINGLE) << 8 | right.flags;
    uint64_t right_stride = right.stride;
    uint64_t left_data = data_of(LEFT_CURSOR_POS, ws);
    uint64_t right_data = data_of(RIGHT_CURSOR_POS, ws);
    uint64_t result_data = data_of(RESULT_CURSOR_POS, ws);

    bool join = result_type == TYPE_BOOL && right_count % 64 != 0;
    uint64_t row_words = (right_count + 63) / 64;
    uint64_t work = (ws->heap_top + 7) & ~uint64_t(7);
    if (join && work + 8 * row_words + HEAP_MARGIN >= ws->stack_top) ws_full_error(ws);

    uint8_t* out = ws_ptr(ws, result_data);
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < left_count; ++i) {
        uint64_t holder = left_holder(i, left_data, left_type, ws);
        if (mixed && left_type == TYPE_BOOL) holder >>= 63;
        uint8_t* left = reinterpret_cast<uint8_t*>(&holder);
        uint8_t* right_at = mixed && right_single_bool ? reinterpret_cast<uint8_t*>(&right_holder)
                                                       : ws_ptr(ws, right_data);
        uint8_t* row = join ? ws_ptr(ws, work) : out;
        int answer = mixed ? int_int_compare(packed, table_offset, &row, &left, &right_at, 0, right_stride,
                                             right_count, ws)
                           : dyadic_family_dispatch(family, packed, table_offset, &row, &left, &right_at, 0,
                                                    right_stride, right_count, ws);
        if (answer != KERNEL_DONE) return answer;
        if (join) {
            join_bits(reinterpret_cast<uint64_t*>(ws_ptr(ws, result_data)), i * right_count,
                      reinterpret_cast<const uint64_t*>(ws_ptr(ws, work)), right_count);
        } else {
            out = row;
        }
        poll.count(right_count);
    }
    return KERNEL_DONE;
}

// Every pair through the extended registers: 0 when the result is
// complete, 4 when it must be redone in float.
int outer_generic(Workspace* ws) {
    uint32_t code = routine_for(dyadic_extended_codes, function_code(ws));
    uint8_t left_type = cursor_type(ws, LEFT_CURSOR_POS), right_type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint64_t left_count = cursor_at(ws, LEFT_CURSOR_POS).count, right_count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < left_count; ++i) {
        element_to_extended(i, data_of(LEFT_CURSOR_POS, ws), left_type, ws);
        ExtendedValue left = ext_r(ws);
        for (uint64_t j = 0; j < right_count; ++j) {
            element_to_extended(j, data_of(RIGHT_CURSOR_POS, ws), right_type, ws);
            ext_b(ws) = ext_r(ws);
            ext_a(ws) = left;
            ext_r(ws) = EXTENDED_ZERO;
            dyadic_extended_operation(code, ws);
            switch (cursor_store_extended(ws)) {
            case STORE_COMPLETE: return KERNEL_DONE;
            case STORE_NOT_INTEGER: return ELEMENT_OVERFLOW;
            default: break;
            }
        }
        poll.count(right_count);
    }
    return 0;
}

// The result of an outer product: the left shape followed by the right.
void alloc_outer_result(uint64_t count, unsigned rank, uint8_t type, Workspace* ws) {
    alloc_final_array(int64_t(count), 4 * rank, type, 0, ws);
    uint64_t result = new_array_block(ws);
    uint64_t at = result + ARRAY_SHAPE;
    copy_shape_words(cursor_array(ws, LEFT_CURSOR_POS), at, ws);
    copy_shape_words(cursor_array(ws, RIGHT_CURSOR_POS), at, ws);
    cursor_init_result(ws);
}

// Element count and rank of an outer product: WS FULL when the count
// overflows, SYSTEM LIMIT above 63 axes.
uint64_t outer_count(unsigned& rank, Workspace* ws) {
    rank = array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) + array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS));
    uint64_t count = cursor_at(ws, LEFT_CURSOR_POS).count;
    if (mul_checked_u64(&count, cursor_at(ws, RIGHT_CURSOR_POS).count) || count > uint64_t(INT64_MAX))
        ws_full_error(ws);
    if (rank > unsigned(MAX_RANK)) system_limit_error_8(ws);
    return count;
}

// ------------------------------------------------------------ inner product

struct InnerShape {
    uint64_t rows;        // product of the left lengths but the last
    uint64_t cols;        // product of the right lengths but the first
    uint64_t k;           // K
    uint64_t left_step;   // 1, or 0 when the left's last length is 1
    uint64_t right_step;  // cols, or 0 when the right's first length is 1
    uint64_t left_row;    // the left's last length
    unsigned rank;
};

InnerShape inner_shape(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS), right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned lr = array_rank(ws, left), rr = array_rank(ws, right);
    const uint64_t* ls = array_shape(ws, left);
    const uint64_t* rs = array_shape(ws, right);
    InnerShape s{};
    uint64_t left_last = lr == 0 ? 1 : ls[lr - 1];
    uint64_t right_first = rr == 0 ? 1 : rs[0];
    if (left_last != 1 && right_first != 1 && left_last != right_first) length_error(ws);
    s.k = right_first != 1 ? right_first : left_last;
    s.rank = (lr == 0 ? 0 : lr - 1) + (rr == 0 ? 0 : rr - 1);
    if (s.rank > unsigned(MAX_RANK)) system_limit_error_8(ws);
    s.rows = 1;
    s.cols = 1;
    for (unsigned a = 0; a + 1 < lr; ++a) s.rows *= ls[a];
    for (unsigned a = 1; a < rr; ++a) s.cols *= rs[a];
    uint64_t count = s.rows;
    if (mul_checked_u64(&count, s.cols) || count > uint64_t(INT64_MAX)) {
        if (s.rows != 0 && s.cols != 0) ws_full_error(ws);
    }
    s.left_row = left_last;
    s.left_step = left_last == 1 ? 0 : 1;
    s.right_step = right_first == 1 ? 0 : s.cols;
    return s;
}

void alloc_inner_result(const InnerShape& s, uint8_t type, Workspace* ws) {
    alloc_final_array(int64_t(s.rows * s.cols), 4 * s.rank, type, 0, ws);
    uint64_t result = new_array_block(ws);
    uint64_t* out = array_shape(ws, result);
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS), right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned lr = array_rank(ws, left), rr = array_rank(ws, right);
    unsigned w = 0;
    for (unsigned a = 0; a + 1 < lr; ++a) out[w++] = array_shape(ws, left)[a];
    for (unsigned a = 1; a < rr; ++a) out[w++] = array_shape(ws, right)[a];
    cursor_init_result(ws);
}

// With one pair (K = 1) f is never applied and the result is g's.
uint8_t inner_result_type(const Primitive& f, const Primitive& g, uint64_t k, bool restarted, Workspace* ws) {
    if (restarted) return TYPE_FLOAT;
    if (k != 1 && (f.flags & EF_FLOAT_RESULT)) return TYPE_FLOAT;
    if (k != 1 && (f.flags & EF_BOOL_RESULT)) return TYPE_BOOL;
    if (k == 1 && (g.flags & EF_BOOL_RESULT)) return TYPE_BOOL;
    if (g.flags & EF_FLOAT_RESULT) return TYPE_FLOAT;
    if (g.flags & EF_BOOL_RESULT) return TYPE_INT;
    uint8_t left = cursor_type(ws, LEFT_CURSOR_POS), right = cursor_type(ws, RIGHT_CURSOR_POS);
    return (left | right) < 8 ? TYPE_INT : TYPE_FLOAT;
}

// Offsets of the pair k of result element (r, c).
uint64_t left_index(const InnerShape& s, uint64_t r, uint64_t k) { return r * s.left_row + k * s.left_step; }
uint64_t right_index(const InnerShape& s, uint64_t c, uint64_t k) { return k * s.right_step + c; }

template <class R>
double as_double(const uint8_t* data, uint64_t i) { return double(reinterpret_cast<const R*>(data)[i]); }

// +.× with a float result: each result row accumulates the right rows
// scaled by the left elements, from the last pair to the first, counting
// each pass over the row towards the next poll.
template <class L, class R>
void float_sum_of_products(const InnerShape& s, Workspace* ws) {
    const uint8_t* x = ws_ptr(ws, data_of(LEFT_CURSOR_POS, ws));
    const R* y = reinterpret_cast<const R*>(ws_ptr(ws, data_of(RIGHT_CURSOR_POS, ws)));
    double* out = reinterpret_cast<double*>(ws_ptr(ws, data_of(RESULT_CURSOR_POS, ws)));
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < s.rows; ++r) {
        double* acc = out + r * s.cols;
        double a = as_double<L>(x, left_index(s, r, s.k - 1));
        const R* row = y + right_index(s, 0, s.k - 1);
        for (uint64_t c = 0; c < s.cols; ++c) acc[c] = a * double(row[c]);
        for (uint64_t k = s.k - 1; k-- > 0;) {
            a = as_double<L>(x, left_index(s, r, k));
            row = y + right_index(s, 0, k);
            for (uint64_t c = 0; c < s.cols; ++c) acc[c] = a * double(row[c]) + acc[c];
            poll.count(s.cols);
        }
        for (uint64_t c = 0; c < s.cols; ++c)
            if (float_result_check(acc + c)) domain_error(ws);
        poll.count(s.cols);
    }
}

void float_sum_of_products(const InnerShape& s, Workspace* ws) {
    bool left_float = cursor_type(ws, LEFT_CURSOR_POS) == TYPE_FLOAT;
    bool right_float = cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_FLOAT;
    if (left_float && right_float) float_sum_of_products<double, double>(s, ws);
    else if (left_float) float_sum_of_products<double, int64_t>(s, ws);
    else if (right_float) float_sum_of_products<int64_t, double>(s, ws);
    else float_sum_of_products<int64_t, int64_t>(s, ws);
}

// +.× on integers, every product and sum overflow-tested: false on an
// overflow.
bool int_sum_of_products(const InnerShape& s, Workspace* ws) {
    const int64_t* x = reinterpret_cast<const int64_t*>(ws_ptr(ws, data_of(LEFT_CURSOR_POS, ws)));
    const int64_t* y = reinterpret_cast<const int64_t*>(ws_ptr(ws, data_of(RIGHT_CURSOR_POS, ws)));
    int64_t* out = reinterpret_cast<int64_t*>(ws_ptr(ws, data_of(RESULT_CURSOR_POS, ws)));
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < s.rows; ++r) {
        int64_t* acc = out + r * s.cols;
        bool overflow = false;
        int64_t a = x[left_index(s, r, s.k - 1)];
        const int64_t* row = y + right_index(s, 0, s.k - 1);
        for (uint64_t c = 0; c < s.cols; ++c) overflow |= __builtin_mul_overflow(a, row[c], &acc[c]);
        for (uint64_t k = s.k - 1; k-- > 0;) {
            a = x[left_index(s, r, k)];
            row = y + right_index(s, 0, k);
            for (uint64_t c = 0; c < s.cols; ++c) {
                int64_t product;
                overflow |= __builtin_mul_overflow(a, row[c], &product);
                overflow |= __builtin_add_overflow(product, acc[c], &acc[c]);
            }
            poll.count(s.cols);
        }
        if (overflow) return false;
        poll.count(s.cols);
    }
    return true;
}

int64_t int_element(const uint8_t* data, uint8_t type, uint64_t i) {
    return type == TYPE_BOOL ? int64_t(bool_element(reinterpret_cast<const uint64_t*>(data), i))
                             : reinterpret_cast<const int64_t*>(data)[i];
}

// Integer functions on Boolean or integer arguments through the integer
// element kernels: false on an overflow.
bool int_inner_product(const InnerShape& s, const Primitive& f, const Primitive& g, Workspace* ws) {
    const uint8_t* x = ws_ptr(ws, data_of(LEFT_CURSOR_POS, ws));
    const uint8_t* y = ws_ptr(ws, data_of(RIGHT_CURSOR_POS, ws));
    uint8_t lt = cursor_type(ws, LEFT_CURSOR_POS), rt = cursor_type(ws, RIGHT_CURSOR_POS);
    int64_t* out = reinterpret_cast<int64_t*>(ws_ptr(ws, data_of(RESULT_CURSOR_POS, ws)));
    uint32_t f_offset = 4 * f.index, g_offset = 4 * g.index;
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < s.rows; ++r) {
        for (uint64_t c = 0; c < s.cols; ++c) {
            int64_t acc = int_element(x, lt, left_index(s, r, s.k - 1));
            if (int_dyadic_kernel(g_offset, &acc, int_element(y, rt, right_index(s, c, s.k - 1)), ws)) return false;
            for (uint64_t k = s.k - 1; k-- > 0;) {
                int64_t pair = int_element(x, lt, left_index(s, r, k));
                if (int_dyadic_kernel(g_offset, &pair, int_element(y, rt, right_index(s, c, k)), ws)) return false;
                if (int_dyadic_kernel(f_offset, &pair, acc, ws)) return false;
                acc = pair;
            }
            out[r * s.cols + c] = acc;
            poll.count(s.k);
        }
    }
    return true;
}

// True when every value of g on the arguments is 0 or 1: only then is the
// outcome of ∧ or ∨ decided by one value, since ∧ and ∨ of any other
// number is DOMAIN ERROR.
bool pairs_give_booleans(const Primitive& g, uint8_t left_type, uint8_t right_type) {
    if (g.flags & EF_BOOL_RESULT) return true;
    return left_type == TYPE_BOOL && right_type == TYPE_BOOL &&
           (g.index == SCALAR_TIMES || g.index == SCALAR_FLOOR || g.index == SCALAR_CEILING);
}

// Every pair through the extended registers; when g gives only Booleans, ∧
// stops at the first 0 and ∨ at the first 1.  0 when complete, 4 to redo
// in float.
int generic_inner_product(const InnerShape& s, const Primitive& f, const Primitive& g, Workspace* ws) {
    uint32_t f_code = routine_for(dyadic_extended_codes, 4 * f.index);
    uint32_t g_code = routine_for(dyadic_extended_codes, 4 * g.index);
    uint8_t lt = cursor_type(ws, LEFT_CURSOR_POS), rt = cursor_type(ws, RIGHT_CURSOR_POS);
    bool any_float = lt == TYPE_FLOAT || rt == TYPE_FLOAT;
    uint8_t g_type = g.flags & EF_BOOL_RESULT ? TYPE_BOOL
                     : (g.flags & EF_FLOAT_RESULT) || any_float ? TYPE_FLOAT : TYPE_INT;
    uint8_t f_type = f.flags & EF_BOOL_RESULT ? TYPE_BOOL
                     : (f.flags & EF_FLOAT_RESULT) || g_type == TYPE_FLOAT ? TYPE_FLOAT : TYPE_INT;
    bool stops_early = (f.index == SCALAR_AND || f.index == SCALAR_OR) && pairs_give_booleans(g, lt, rt);
    auto pair = [&](uint64_t r, uint64_t c, uint64_t k) {
        element_to_extended(left_index(s, r, k), data_of(LEFT_CURSOR_POS, ws), lt, ws);
        ext_a(ws) = ext_r(ws);
        ext_type_a(ws) = lt;
        element_to_extended(right_index(s, c, k), data_of(RIGHT_CURSOR_POS, ws), rt, ws);
        ext_b(ws) = ext_r(ws);
        ext_type_b(ws) = rt;
        ext_r(ws) = EXTENDED_ZERO;
        dyadic_extended_operation(g_code, ws);
        return ext_r(ws);
    };
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < s.rows; ++r) {
        for (uint64_t c = 0; c < s.cols; ++c) {
            ExtendedValue acc = pair(r, c, s.k - 1);
            uint8_t acc_type = g_type;
            for (uint64_t k = s.k - 1; k-- > 0;) {
                if (stops_early && (f.index == SCALAR_AND) == extended_is_zero(acc)) break;
                ExtendedValue g_value = pair(r, c, k);
                ext_a(ws) = g_value;
                ext_type_a(ws) = g_type;
                ext_b(ws) = acc;
                ext_type_b(ws) = acc_type;
                ext_r(ws) = EXTENDED_ZERO;
                dyadic_extended_operation(f_code, ws);
                acc = ext_r(ws);
                acc_type = f_type;
            }
            ext_r(ws) = acc;
            switch (cursor_store_extended(ws)) {
            case STORE_COMPLETE: return KERNEL_DONE;
            case STORE_NOT_INTEGER: return ELEMENT_OVERFLOW;
            default: break;
            }
            poll.count(s.k);
        }
    }
    return 0;
}

// Every element of the result is f's identity: 0 when complete, 4 to redo
// in float.
int fill_with_identity(const Primitive& f, Workspace* ws) {
    reduce_identity(4 * f.index, ws);
    for (;;) {
        switch (cursor_store_extended(ws)) {
        case STORE_COMPLETE: return KERNEL_DONE;
        case STORE_NOT_INTEGER: return ELEMENT_OVERFLOW;
        default: break;
        }
    }
}

// One attempt at the whole product: 0 when complete, 4 to redo in float.
int run_inner(const InnerShape& s, const Primitive& f, const Primitive& g, Workspace* ws) {
    if (s.k == 0) return fill_with_identity(f, ws);
    uint8_t lt = cursor_type(ws, LEFT_CURSOR_POS), rt = cursor_type(ws, RIGHT_CURSOR_POS);
    uint8_t type = cursor_type(ws, RESULT_CURSOR_POS);
    bool numbers = (lt == TYPE_INT || lt == TYPE_FLOAT) && (rt == TYPE_INT || rt == TYPE_FLOAT);
    bool sum_of_products = f.index == SCALAR_PLUS && g.index == SCALAR_TIMES && numbers;
    if (sum_of_products && type == TYPE_FLOAT) {
        float_sum_of_products(s, ws);
        return 0;
    }
    if (sum_of_products && type == TYPE_INT && lt == TYPE_INT && rt == TYPE_INT)
        return int_sum_of_products(s, ws) ? 0 : 4;
    bool integers = (lt == TYPE_BOOL || lt == TYPE_INT) && (rt == TYPE_BOOL || rt == TYPE_INT);
    if (type == TYPE_INT && integers && routine_for(int_element_codes, 4 * f.index) &&
        routine_for(int_element_codes, 4 * g.index))
        return int_inner_product(s, f, g, ws) ? 0 : 4;
    return generic_inner_product(s, f, g, ws);
}

// ------------------------------------------------------------ general inner product

// The general inner product runs as phases through the executor, each
// resumed from the continuation record at K:
//   1. ⊂[1]B (kind CK_INNER_ENCLOSE_RIGHT);
//   2. ⊂[⍴⍴A]A (kind CK_INNER_ENCLOSE_LEFT);
//   3. (⊂[⍴⍴A]A)∘.g ⊂[1]B (kind CK_INNER_OUTER), through the outer product
//      of a private copy of the record;
//   4. (f/)¨ of that outer product, the derived item becoming (f/)¨ and
//      applied by the executor in place of the call.
constexpr unsigned PRIMITIVE_AXIS_SHIFT = 16;   // the axis byte in a primitive item's value

// Pushes a copy of the call's argument item at `item` (a value moves its
// block to the copy) and, on it, ⊂ with the axis given (counted from 1).
int push_enclose(uint64_t k, uint64_t item, uint64_t axis, Workspace* ws) {
    push_scratch_item(k, ws);
    push_item(item, ws);
    ws_item(ws, item).tag &= uint8_t(~TAG_OWNS);
    uint32_t count = item_token_count(ws_item(ws, k + CR_CALL_FUNCTION));
    push_new_item(CLASS_PRIMITIVE, 0, TOKEN_ENCLOSE | axis << PRIMITIVE_AXIS_SHIFT, ws);
    set_item_token_count(top_item(ws), count);
    return STATE_APPLY_MONADIC;
}

// The rank of the array an argument item holds.
unsigned item_rank(uint64_t item, Workspace* ws) { return array_rank(ws, item_value_block(item, ws)); }

// A private copy of the record of the derived item at `function`, owned by
// the item at `slot`.
uint64_t copy_record_to(uint64_t function, uint64_t slot, Workspace* ws) {
    uint64_t source_slot = derived_record_slot(function, ws);
    uint64_t bytes = block_size(ws, ws_u64(ws, source_slot)) - BLOCK_HEADER_BYTES;
    uint64_t copy = alloc_block(bytes, ws);
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, ws_u64(ws, source_slot) + BLOCK_DATA), bytes);
    StackItem& it = ws_item(ws, slot);
    if (item_owns(it)) free_block(it.value, ws);
    it.tag = TAG_DERIVED;
    adopt_block(slot, copy, ws);
    return copy;
}

// Phase 3: the pointer below the enclosed left argument becomes the outer
// product of g, applied between the two enclosed arguments.
int apply_outer_of_g(uint64_t k, Workspace* ws) {
    uint64_t pointer = ws->stack_top + 16;
    uint64_t record = copy_record_to(k + CR_CALL_FUNCTION, pointer, ws);
    ws_ref<uint8_t>(ws, record + DR_OPERATOR) = 0;
    StackItem& outer = ws_item(ws, pointer);
    outer.subtag = MOD_OUTER_PRODUCT;
    set_item_token_count(outer, item_token_count(ws_item(ws, k + CR_CALL_FUNCTION)));
    return STATE_APPLY_DYADIC;
}

// Phase 4: the outer product's result takes the call's right argument's
// place and the stack is cut back to the derived item, which becomes
// (f/)¨: a record whose operand is embedded, a copy of the inner-product
// record turned into the reduction by f (its second operand moved into the
// first slot; offsets of embedded values within it stay valid).
int apply_reduction_by_f(uint64_t k, Workspace* ws) {
    uint64_t result = ws->stack_top;
    uint64_t right = k + CR_CALL_RIGHT;
    StackItem& receiver = ws_item(ws, right);
    if (item_owns(receiver)) free_block(receiver.value, ws);
    receiver = ws_item(ws, result);
    if (item_owns(receiver)) adopt_block(right, receiver.value, ws);

    uint64_t function = k + CR_CALL_FUNCTION;
    ws->stack_top = function;
    uint64_t source_slot = derived_record_slot(function, ws);
    uint64_t inner_bytes = block_size(ws, ws_u64(ws, source_slot));
    uint64_t each = alloc_block(DERIVED_RECORD_DATA + inner_bytes, ws);
    source_slot = derived_record_slot(function, ws);
    std::memset(ws_ptr(ws, each + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
    array_type(ws, each) = TYPE_DERIVED;
    uint64_t reduction = each + DR_EMBEDDED;
    std::memcpy(ws_ptr(ws, reduction), ws_ptr(ws, ws_u64(ws, source_slot)), inner_bytes);
    block_kind(ws, reduction) = 0;
    block_flags(ws, reduction) = 0;
    std::memcpy(ws_ptr(ws, reduction + DR_FIRST), ws_ptr(ws, reduction + DR_SECOND), 16);
    std::memset(ws_ptr(ws, reduction + DR_SECOND), 0, 16);
    ws_ref<uint8_t>(ws, reduction + DR_OPERATOR) = 0;
    ws_store<uint64_t>(ws, reduction + DR_OPERATOR_TOKEN, 0);
    ws_ref<uint8_t>(ws, each + DR_FIRST) = OPERAND_EMBEDDED;
    ws_ref<uint8_t>(ws, each + DR_FIRST + SLOT_SUBTAG) = MOD_REDUCE_SCAN;
    ws_store<uint64_t>(ws, each + DR_FIRST + SLOT_VALUE, DR_EMBEDDED);

    StackItem& it = ws_item(ws, function);
    if (item_owns(it)) free_block(it.value, ws);
    it.tag = TAG_DERIVED;
    it.subtag = MOD_EACH;
    adopt_block(function, each, ws);
    return STATE_APPLY_MONADIC;
}

// Phase 1: the continuation record, and ⊂[1]B (⊂B for a scalar B).
int inner_product_loop_setup(Workspace* ws) {
    uint64_t k = save_executor_registers(CK_INNER_ENCLOSE_RIGHT, 0, 0, ws);
    uint64_t right = k + CR_CALL_RIGHT;
    return push_enclose(k, right, item_rank(right, ws) == 0 ? 0 : 1, ws);
}

}  // namespace

int resume_inner_product(uint64_t k, Workspace* ws) {
    uint64_t& kind = continuation_field(ws, k, CR_CONTINUATION_KIND);
    switch (kind) {
    case CK_INNER_ENCLOSE_RIGHT: {
        kind = CK_INNER_ENCLOSE_LEFT;
        uint64_t left = k + CR_CALL_LEFT;
        return push_enclose(k, left, item_rank(left, ws), ws);
    }
    case CK_INNER_ENCLOSE_LEFT:
        kind = CK_INNER_OUTER;
        return apply_outer_of_g(k, ws);
    default: return apply_reduction_by_f(k, ws);
    }
}

int inner_product(uint64_t record, Workspace* ws) {
    Primitive f{}, g{};
    bool primitives = plain_primitive(record + DR_FIRST, g, ws) && plain_primitive(record + DR_SECOND, f, ws);
    if (!primitives || is_nested(LEFT_CURSOR_POS, ws) || is_nested(RIGHT_CURSOR_POS, ws)) {
        // Arguments that do not conform are refused before any call.
        inner_shape(ws);
        return inner_product_loop_setup(ws);
    }
    function_code(ws) = 4 * g.index;
    argument_domain(ws) = g.flags;
    if (!(g.flags & EF_DYADIC)) valence_error(ws);
    if (g.flags & EF_DYADIC_SCALAR) check_argument_types(g.flags, ws);
    if (!(f.flags & EF_DYADIC)) valence_error(ws);
    if (!(f.flags & EF_DYADIC_SCALAR) || !(g.flags & EF_DYADIC_SCALAR)) return inner_product_loop_setup(ws);

    InnerShape s = inner_shape(ws);
    for (bool restarted = false;; restarted = true) {
        alloc_inner_result(s, inner_result_type(f, g, s.k, restarted, ws), ws);
        if (cursor_at(ws, RESULT_CURSOR_POS).count == 0 || run_inner(s, f, g, ws) == 0) return STATE_FUNCTION_RESULT;
        restart_in_float(ws);
    }
}

int scalar_outer_product(uint64_t operand, Workspace* ws) {
    Primitive f{};
    if (!plain_primitive(operand, f, ws)) return outer_product_loop_setup(ws);
    bool left_nested = is_nested(LEFT_CURSOR_POS, ws), right_nested = is_nested(RIGHT_CURSOR_POS, ws);
    if (f.index == MATCH_INDEX) {
        if (left_nested && right_nested) return outer_match_nested(ws);
        if (!left_nested && !right_nested) {
            f.index = SCALAR_EQUAL;
            f.flags = primitive_flags_table[SCALAR_EQUAL];
        }
    }
    function_code(ws) = 4 * f.index;
    argument_domain(ws) = f.flags;
    check_argument_types(f.flags, ws);
    unsigned rank = 0;
    uint64_t count = outer_count(rank, ws);
    if (left_nested || right_nested || !(f.flags & EF_DYADIC_SCALAR)) return outer_product_loop_setup(ws);

    uint32_t flags = f.flags;
    for (;;) {
        alloc_outer_result(count, rank, scalar_result_type(flags, ws), ws);
        if (count == 0) return STATE_FUNCTION_RESULT;
        int answer = outer_rows(ws);
        if (answer == KERNEL_NO_OPERATION) answer = outer_generic(ws);
        if (answer == KERNEL_DONE) return STATE_FUNCTION_RESULT;
        flags = restart_in_float(ws);
    }
}

int outer_match_nested(Workspace* ws) {
    unsigned rank = 0;
    uint64_t count = outer_count(rank, ws);
    alloc_outer_result(count, rank, TYPE_BOOL, ws);
    uint64_t left_count = cursor_at(ws, LEFT_CURSOR_POS).count;
    uint64_t right_count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    uint64_t at = 0;
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < left_count; ++i) {
        for (uint64_t j = 0; j < right_count; ++j, ++at) {
            uint64_t left = nested_item(ws, cursor_array(ws, LEFT_CURSOR_POS), i);
            uint64_t right = nested_item(ws, cursor_array(ws, RIGHT_CURSOR_POS), j);
            ws->depth_budget = NESTING_DEPTH_BUDGET;
            bool match = arrays_match(left, right, poll, ws);
            uint64_t* bits = reinterpret_cast<uint64_t*>(ws_ptr(ws, data_of(RESULT_CURSOR_POS, ws)));
            set_bool_element(bits, at, match);
        }
    }
    return STATE_FUNCTION_RESULT;
}
