// The dyadic scalar driver: one typed kernel over the whole result when the
// family table has one for the element types, else the generic path on the
// extended registers.
//
// The kernels work on raw element data through pointers taken once from
// the cursors; nothing between taking them and the kernel's return
// allocates, so they cannot go stale.  The generic path goes through the
// cursors element by element, so it is indifferent to compaction.
#include "engine/primitives/scalar_dyadic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/branch.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/passed_block.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/extended_functions.h"
#include "engine/primitives/scalar.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/tolerant.h"

namespace {

// Column of an element type in the family table: Boolean, integer, float,
// character; −1 for any other type.
int type_column(uint8_t type) {
    switch (type) {
    case TYPE_BOOL: return 0;
    case TYPE_INT: return 1;
    case TYPE_FLOAT: return 2;
    case TYPE_CHAR: return 3;
    default: return -1;
    }
}

constexpr int family_index_of(int right, int left, int result) { return right * 16 + left * 4 + result; }

struct FamilyEntry {
    int left, right, result;  // columns
    FamilyCode code;
};

constexpr int B = 0, I = 1, F = 2, C = 3;

constexpr std::array<uint16_t, 64> make_family_table(std::initializer_list<FamilyEntry> entries) {
    std::array<uint16_t, 64> table{};
    for (const FamilyEntry& e : entries) table[family_index_of(e.right, e.left, e.result)] = e.code;
    return table;
}

// Indexed by right type (outermost), left type, result type.
constexpr std::array<uint16_t, 64> FAMILY_TABLE = make_family_table({
    {B, B, B, FAMILY_BOOL_BOOL_TO_BOOL}, {B, B, I, FAMILY_BOOL_BOOL_TO_INT}, {B, B, F, FAMILY_BOOL_BOOL_TO_FLOAT},
    {B, I, B, FAMILY_BOOL_INT_COMPARE}, {B, I, I, FAMILY_BOOL_INT_TO_INT}, {B, I, F, FAMILY_BOOL_INT_TO_FLOAT},
    {B, F, B, FAMILY_FLOAT_COMPARE}, {B, F, F, FAMILY_BOOL_FLOAT_TO_FLOAT},
    {B, C, B, FAMILY_CHAR_NUMBER_COMPARE},
    {I, B, B, FAMILY_INT_BOOL_COMPARE}, {I, B, I, FAMILY_INT_BOOL_TO_INT}, {I, B, F, FAMILY_INT_BOOL_TO_FLOAT},
    {I, I, B, FAMILY_INT_INT_COMPARE}, {I, I, I, FAMILY_INT_INT_TO_INT}, {I, I, F, FAMILY_INT_INT_TO_FLOAT},
    {I, F, B, FAMILY_FLOAT_COMPARE}, {I, F, F, FAMILY_INT_FLOAT_TO_FLOAT},
    {I, C, B, FAMILY_CHAR_NUMBER_COMPARE},
    {F, B, B, FAMILY_FLOAT_COMPARE}, {F, B, F, FAMILY_FLOAT_BOOL_TO_FLOAT},
    {F, I, B, FAMILY_FLOAT_COMPARE}, {F, I, F, FAMILY_FLOAT_INT_TO_FLOAT},
    {F, F, B, FAMILY_FLOAT_COMPARE}, {F, F, F, FAMILY_FLOAT_FLOAT_TO_FLOAT},
    {F, C, B, FAMILY_CHAR_NUMBER_COMPARE},
    {C, B, B, FAMILY_CHAR_NUMBER_COMPARE}, {C, I, B, FAMILY_CHAR_NUMBER_COMPARE},
    {C, F, B, FAMILY_CHAR_NUMBER_COMPARE}, {C, C, B, FAMILY_CHAR_CHAR_COMPARE},
});

FamilyKernel family_kernel(FamilyCode code) {
    switch (code) {
    case FAMILY_BOOL_BOOL_TO_BOOL: return bool_bool_to_bool;
    case FAMILY_BOOL_BOOL_TO_INT: return bool_bool_to_int;
    case FAMILY_BOOL_INT_TO_INT: return bool_int_to_int;
    case FAMILY_INT_INT_TO_INT: return int_int_to_int;
    case FAMILY_CHAR_NUMBER_COMPARE: return char_number_compare;
    case FAMILY_CHAR_CHAR_COMPARE: return char_char_compare;
    case FAMILY_INT_BOOL_TO_INT: return int_bool_to_int;
    case FAMILY_INT_INT_COMPARE: return int_int_compare;
    case FAMILY_INT_BOOL_COMPARE: return int_bool_compare;
    case FAMILY_FLOAT_COMPARE: return float_compare;
    case FAMILY_BOOL_INT_COMPARE: return bool_int_compare;
    case FAMILY_INT_INT_TO_FLOAT: return int_int_to_float;
    case FAMILY_FLOAT_INT_TO_FLOAT: return float_int_to_float;
    case FAMILY_INT_FLOAT_TO_FLOAT: return int_float_to_float;
    case FAMILY_FLOAT_FLOAT_TO_FLOAT: return float_float_to_float;
    case FAMILY_BOOL_BOOL_TO_FLOAT: return bool_bool_to_float;
    case FAMILY_INT_BOOL_TO_FLOAT: return int_bool_to_float;
    case FAMILY_FLOAT_BOOL_TO_FLOAT: return float_bool_to_float;
    case FAMILY_BOOL_INT_TO_FLOAT: return bool_int_to_float;
    case FAMILY_BOOL_FLOAT_TO_FLOAT: return bool_float_to_float;
    default: return nullptr;
    }
}

unsigned logical_value(const ExtendedValue& v, Workspace* ws) {
    if (extended_is_zero(v)) return 0;
    if (v.sign_exponent == EXTENDED_ONE.sign_exponent && v.mantissa_high == EXTENDED_ONE.mantissa_high &&
        v.mantissa_low == EXTENDED_ONE.mantissa_low)
        return 1;
    domain_error(ws);
}

void set_truth(bool value, Workspace* ws) { ext_r(ws) = value ? EXTENDED_ONE : EXTENDED_ZERO; }

void negate_truth(Workspace* ws) { set_truth(extended_is_zero(ext_r(ws)), ws); }

// A > B as B < A, that is not (B ≥ A): A and B exchanged for the test.
void extended_greater(Workspace* ws) {
    std::swap(ext_a(ws), ext_b(ws));
    std::swap(ext_type_a(ws), ext_type_b(ws));
    extended_ge_op(ws);
    std::swap(ext_a(ws), ext_b(ws));
    std::swap(ext_type_a(ws), ext_type_b(ws));
    negate_truth(ws);
}

[[gnu::always_inline]] inline bool is_comparison(unsigned index) {
    switch (index) {
    case SCALAR_EQUAL: case SCALAR_NOT_EQUAL: case SCALAR_LESS: case SCALAR_LESS_EQUAL:
    case SCALAR_GREATER_EQUAL: case SCALAR_GREATER: return true;
    default: return false;
    }
}

// The generic path: every remaining element pair through the registers.
int generic_dyadic(Workspace* ws) {
    uint32_t code = routine_for(dyadic_extended_codes, function_code(ws));
    for (;;) {
        cursor_next_extended(LEFT_CURSOR_POS, ws);
        cursor_next_extended(RIGHT_CURSOR_POS, ws);
        dyadic_extended_operation(code, ws);
        switch (cursor_store_extended(ws)) {
        case STORE_COMPLETE: return KERNEL_DONE;
        case STORE_NOT_INTEGER: return ELEMENT_OVERFLOW;
        default: break;
        }
        poll_element_counter(cursor_at(ws, RESULT_CURSOR_POS).count, ws);
    }
}

}  // namespace

int family_table_index(uint8_t right_type, uint8_t left_type, uint8_t result_type) {
    int right = type_column(right_type), left = type_column(left_type), result = type_column(result_type);
    if (right < 0 || left < 0 || result < 0) return -1;
    return family_index_of(right, left, result);
}

FamilyCode family_code_at(int index) { return index < 0 ? FAMILY_NONE : FamilyCode(FAMILY_TABLE[index]); }

int dyadic_family_dispatch(int family_index, uint32_t packed, uint32_t table_offset, uint8_t** result,
                           uint8_t** left, uint8_t** right, uint64_t left_stride, uint64_t right_stride,
                           uint64_t count, Workspace* ws) {
    FamilyKernel kernel = family_kernel(family_code_at(family_index));
    return kernel(packed, table_offset, result, left, right, left_stride, right_stride, count, ws);
}

void extended_and_op(Workspace* ws) {
    unsigned a = logical_value(ext_a(ws), ws), b = logical_value(ext_b(ws), ws);
    set_truth(a & b, ws);
}

void extended_or_op(Workspace* ws) {
    unsigned a = logical_value(ext_a(ws), ws), b = logical_value(ext_b(ws), ws);
    set_truth(a | b, ws);
}

void dyadic_extended_operation(uint32_t code, Workspace* ws) {
    switch (code) {
    case EXT_ADD: extended_add(ws); break;
    case EXT_SUBTRACT: extended_subtract(ws); break;
    case EXT_MULTIPLY: extended_multiply_checked(ws); break;
    case EXT_DIVIDE: extended_divide_op(ws); break;
    case EXT_MAXIMUM: extended_maximum(ws); break;
    case EXT_MINIMUM: extended_minimum(ws); break;
    case EXT_RESIDUE: extended_residue(ws); break;
    case EXT_POWER: extended_power(ws); break;
    case EXT_LOG: extended_log(ws); break;
    case EXT_CIRCLE: extended_circle(ws); break;
    case EXT_BINOMIAL: extended_binomial(ws); break;
    case EXT_ZERO: ext_r(ws) = EXTENDED_ZERO; break;
    case EXT_AND: extended_and_op(ws); break;
    case EXT_OR: extended_or_op(ws); break;
    case EXT_NAND: extended_and_op(ws); negate_truth(ws); break;
    case EXT_NOR: extended_or_op(ws); negate_truth(ws); break;
    case EXT_EQUAL: extended_equal_op(ws); break;
    case EXT_NOT_EQUAL: extended_not_equal_op(ws); break;
    case EXT_GREATER_EQUAL: extended_ge_op(ws); break;
    case EXT_LESS: extended_ge_op(ws); negate_truth(ws); break;
    case EXT_GREATER: extended_greater(ws); break;
    case EXT_LESS_EQUAL: extended_greater(ws); negate_truth(ws); break;
    default: break;
    }
}

namespace {

// Runs the family kernel of the three element types over `count` elements
// from the given data; KERNEL_NO_OPERATION when no kernel has the case
// (nothing is then touched).  An integer against a single Boolean compares
// as two integers; any other function of the pair has only its generic path.
int run_family_kernel(uint8_t left_type, uint8_t right_type, uint8_t result_type, uint32_t packed,
                      uint32_t table_offset, uint8_t* result_data, uint8_t* left_data, uint8_t* right_data,
                      uint64_t left_stride, uint64_t right_stride, uint64_t count, Workspace* ws) {
    int index = family_table_index(right_type, left_type, result_type);
    if (family_code_at(index) == FAMILY_NONE) return KERNEL_NO_OPERATION;
    bool int_with_single_bool = result_type == TYPE_BOOL &&
                                ((left_type == TYPE_INT && right_type == TYPE_BOOL && right_stride == 0) ||
                                 (left_type == TYPE_BOOL && left_stride == 0 && right_type == TYPE_INT));
    if (!int_with_single_bool)
        return dyadic_family_dispatch(index, packed, table_offset, &result_data, &left_data, &right_data,
                                      left_stride, right_stride, count, ws);
    if (!is_comparison(table_offset / 4)) return KERNEL_NO_OPERATION;
    uint8_t*& single = left_type == TYPE_BOOL ? left_data : right_data;
    int64_t holder = int64_t(ws_load<uint64_t>(ws, ws_offset_of(ws, single)) >> 63);
    single = reinterpret_cast<uint8_t*>(&holder);
    return int_int_compare(packed, table_offset, &result_data, &left_data, &right_data, left_stride, right_stride,
                           count, ws);
}

// One element of a simple argument as an integer (Booleans and integers)
// or as a float.
struct Element {
    bool is_float;
    int64_t integer;
    double real;
};

template <class T>
T load_element(const uint8_t* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

bool read_element(uint8_t type, const uint8_t* data, Element& e) {
    switch (type) {
    case TYPE_BOOL: e = {false, int64_t(load_element<uint64_t>(data) >> 63), 0}; return true;
    case TYPE_INT: e = {false, load_element<int64_t>(data), 0}; return true;
    case TYPE_FLOAT: e = {true, 0, load_element<double>(data)}; return true;
    default: return false;
    }
}

double real_of(const Element& e) { return e.is_float ? e.real : double(e.integer); }

[[gnu::always_inline]] inline bool integer_result(unsigned index, int64_t a, int64_t b, int64_t& r) {
    switch (index) {
    case SCALAR_PLUS: return !__builtin_add_overflow(a, b, &r);
    case SCALAR_MINUS: return !__builtin_sub_overflow(a, b, &r);
    case SCALAR_TIMES: return !__builtin_mul_overflow(a, b, &r);
    case SCALAR_CEILING: r = a < b ? b : a; return true;
    case SCALAR_FLOOR: r = b < a ? b : a; return true;
    default: return false;
    }
}

// A float result that is finite (−0 made +0); any other is left to the
// kernels, which raise its DOMAIN ERROR.
bool float_result(unsigned index, double a, double b, double& r) {
    switch (index) {
    case SCALAR_PLUS: r = a + b; break;
    case SCALAR_MINUS: r = a - b; break;
    case SCALAR_TIMES: r = a * b; break;
    case SCALAR_CEILING: r = a < b ? b : a; break;
    case SCALAR_FLOOR: r = b < a ? b : a; break;
    case SCALAR_DIVIDE:
        if (b == 0) return false;
        r = a / b;
        break;
    default: return false;
    }
    r += 0.0;
    return std::isfinite(r);
}

[[gnu::always_inline]] inline bool exact_relation(unsigned index, int64_t a, int64_t b, bool& r) {
    switch (index) {
    case SCALAR_EQUAL: r = a == b; return true;
    case SCALAR_NOT_EQUAL: r = a != b; return true;
    case SCALAR_LESS: r = a < b; return true;
    case SCALAR_LESS_EQUAL: r = a <= b; return true;
    case SCALAR_GREATER_EQUAL: r = a >= b; return true;
    case SCALAR_GREATER: r = a > b; return true;
    default: return false;
    }
}

bool tolerant_relation(unsigned index, double a, double b, Workspace* ws, bool& r) {
    if (!is_comparison(index)) return false;
    double ct = ct_as_double(ws);
    switch (index) {
    case SCALAR_EQUAL: r = tolerant_equal_double(a, b, ct); break;
    case SCALAR_NOT_EQUAL: r = !tolerant_equal_double(a, b, ct); break;
    case SCALAR_LESS: r = float_tolerant_less(a, b, ct); break;
    case SCALAR_LESS_EQUAL: r = float_tolerant_less_equal(a, b, ct); break;
    case SCALAR_GREATER_EQUAL: r = float_tolerant_greater_equal(a, b, ct); break;
    default: r = float_tolerant_greater(a, b, ct); break;
    }
    return true;
}

[[gnu::always_inline]] inline bool logical_relation(unsigned index, int64_t a, int64_t b, bool& r) {
    switch (index) {
    case SCALAR_AND: r = a & b; return true;
    case SCALAR_OR: r = a | b; return true;
    case SCALAR_NAND: r = !(a & b); return true;
    case SCALAR_NOR: r = !(a | b); return true;
    default: return false;
    }
}

// A pair of Boolean or integer elements (Booleans as 0 and 1) with an
// integer or Boolean result: integer arithmetic that stays in range,
// exact comparisons, and logic when both are Booleans.  False for every
// other case.
[[gnu::always_inline]] inline bool exact_pair(unsigned index, uint8_t result_type, bool both_boolean, int64_t a,
                                              int64_t b, uint64_t& element) {
    if (result_type == TYPE_INT) {
        int64_t r;
        if (!integer_result(index, a, b, r)) return false;
        element = uint64_t(r);
        return true;
    }
    if (result_type != TYPE_BOOL) return false;
    bool r = false;
    bool known = both_boolean && !is_comparison(index) ? logical_relation(index, a, b, r)
                                                       : exact_relation(index, a, b, r);
    element = uint64_t(r) << 63;
    return known;
}

// The common cases of one pair of elements, computed directly: those of
// exact_pair, tolerant comparisons when a float takes part, and float
// arithmetic with a finite result.  False for every other case, which the
// kernels settle with its restarts and errors.
bool direct_dyadic(unsigned index, uint8_t left_type, uint8_t right_type, uint8_t result_type,
                   const uint8_t* left, const uint8_t* right, uint64_t& element, Workspace* ws) {
    Element a, b;
    if (!read_element(left_type, left, a) || !read_element(right_type, right, b)) return false;
    bool exact = !a.is_float && !b.is_float;
    if (exact && result_type != TYPE_FLOAT)
        return exact_pair(index, result_type, left_type == TYPE_BOOL && right_type == TYPE_BOOL, a.integer,
                          b.integer, element);
    switch (result_type) {
    case TYPE_INT: return false;
    case TYPE_FLOAT: {
        double r;
        if (!float_result(index, real_of(a), real_of(b), r)) return false;
        element = std::bit_cast<uint64_t>(r);
        return true;
    }
    default: {
        bool r;
        if (!tolerant_relation(index, real_of(a), real_of(b), ws, r)) return false;
        element = uint64_t(r) << 63;
        return true;
    }
    }
}

uint32_t packed_flags(uint8_t left_flags, uint8_t right_flags, Workspace* ws) {
    return argument_domain(ws) << PACKED_EXECUTION_SHIFT | uint32_t(left_flags) << 8 | right_flags;
}

}  // namespace

int scalar_dyadic_driver(Workspace* ws) {
    const ElementCursor& left = cursor_at(ws, LEFT_CURSOR_POS);
    const ElementCursor& right = cursor_at(ws, RIGHT_CURSOR_POS);
    const ElementCursor& result = cursor_at(ws, RESULT_CURSOR_POS);
    if ((left.flags | right.flags) & CF_EMPTY) return 0;
    if (ws->alloc_flags & AF_NO_FAST_PATH) return generic_dyadic(ws);

    int answer = run_family_kernel(
        cursor_type(ws, LEFT_CURSOR_POS), cursor_type(ws, RIGHT_CURSOR_POS), cursor_type(ws, RESULT_CURSOR_POS),
        packed_flags(left.flags, right.flags, ws), function_code(ws), ws_ptr(ws, cursor_data(ws, RESULT_CURSOR_POS)),
        ws_ptr(ws, cursor_data(ws, LEFT_CURSOR_POS)), ws_ptr(ws, cursor_data(ws, RIGHT_CURSOR_POS)), left.stride,
        right.stride, result.count, ws);
    return answer == KERNEL_NO_OPERATION ? generic_dyadic(ws) : answer;
}

SingleOutcome settle_single_result(int answer, uint64_t donor, unsigned rank, uint8_t type, uint64_t element,
                                   uint32_t& flags, Workspace* ws) {
    switch (answer) {
    case KERNEL_DONE: push_single_result_over(donor, 0, rank, type, element, ws); return SINGLE_PUSHED;
    case KERNEL_NO_OPERATION: return SINGLE_NO_KERNEL;
    default:
        argument_domain(ws) |= EF_FLOAT_RESULT;
        flags = argument_domain(ws);
        return SINGLE_RESTART;
    }
}

namespace {

// Whether a one-element result of `size` bytes is left to the result
// step's own work: when a line waits to start or a continuation (a
// selective assignment) waits above the receiving slot, and near a full
// workspace, so that WS FULL and compaction come where they always came.
[[gnu::always_inline]] inline bool one_element_pushed_as_usual(uint64_t size, Workspace* ws) {
    uint64_t right_item = ws->stack_top + 32;
    // Where the heap is further below the stack than the session reserve,
    // there is room whatever the level.
    uint64_t reach = ws->heap_top + size + HEAP_MARGIN + 16;
    return (ws->aux_flags & AUX_LINE_WAITING) || ws_item(ws, right_item + 16).tag == TAG_CONTINUATION ||
           (reach + SESSION_RESERVE >= ws->stack_top && reach >= room_limit(ws)) || size > LARGEST_LISTED_BLOCK;
}

// The type, a zero byte and the rank field, the axes, then the element.
[[gnu::always_inline]] inline void write_one_element(uint64_t b, unsigned rank, uint8_t type, uint64_t element,
                                                     Workspace* ws) {
    ws_store<uint32_t>(ws, b + ARRAY_TYPE, uint32_t(type) | rank << 18);
    for (unsigned i = 0; i < rank; ++i) ws_store<uint64_t>(ws, b + ARRAY_SHAPE + 8 * uint64_t(i), 1);
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE + 8 * uint64_t(rank), element);
}

// place_one_element's work once one_element_pushed_as_usual has said no:
// the result written over a donor's block, or a block of its own, and
// the three items replaced by it as the result step replaces them.
[[gnu::always_inline]] inline int take_one_element(uint64_t left_donor, uint64_t right_donor, unsigned rank,
                                                   uint8_t type, uint64_t element, Workspace* ws) {
    uint64_t left_item = ws->stack_top;
    uint64_t function_item = left_item + 16;
    uint64_t right_item = left_item + 32;
    uint64_t data_bytes = ARRAY_SHAPE - BLOCK_DATA + 8 * uint64_t(rank) + 8;
    uint64_t size = block_size_for(data_bytes);
    uint64_t b = spare_result_block(right_donor, size, ws);
    // The right argument's block, the commonest donor, stays with the
    // item that owns it, which receives the result: its block is only
    // marked a value of its own, and the items above it are given up.
    if (b != 0) {
        write_one_element(b, rank, type, element, ws);
        ws->stack_top = right_item;
        StackItem& receiver = ws_item(ws, right_item);
        receiver.tag = TAG_OWNS | CLASS_ARRAY;
        receiver.subtag &= ARGUMENT_MARKED_TARGET;
        block_kind(ws, b) = OWNER_ITEM;
        const StackItem& left = ws_item(ws, left_item);
        if (item_owns(left)) free_value_block(left.value, ws);
        const StackItem& function = ws_item(ws, function_item);
        if (item_owns(function)) [[unlikely]] free_block(function.value, ws);
        return STATE_REDUCE;
    }
    b = spare_result_block(left_donor, size, ws);
    uint64_t donor = left_donor;
    // Without a donor the block is made as push_single_result makes it;
    // the room checked above keeps it from compacting the heap.
    if (b == 0) {
        b = alloc_small_reused_block(data_bytes, ws);
        donor = 0;
    }
    write_one_element(b, rank, type, element, ws);
    // What the result step does with the three items, in its order: the
    // left argument's block (or the function's, or the right argument's)
    // freed unless the result took it.
    if (donor != 0) ws_item(ws, donor).tag &= uint8_t(~TAG_OWNS);
    ws->stack_top = right_item;
    const StackItem& left = ws_item(ws, left_item);
    if (item_owns(left)) free_value_block(left.value, ws);
    const StackItem& function = ws_item(ws, function_item);
    if (item_owns(function)) [[unlikely]] free_block(function.value, ws);
    StackItem& receiver = ws_item(ws, right_item);
    if (item_owns(receiver)) free_value_block(receiver.value, ws);
    receiver.tag = TAG_OWNS | CLASS_ARRAY;
    receiver.subtag &= ARGUMENT_MARKED_TARGET;
    receiver.value = b;
    block_kind(ws, b) = OWNER_ITEM;
    block_backref(ws, b) = right_item;
    return STATE_REDUCE;
}

// place_single_result's work for a result of `rank` axes of length 1,
// inline for the dyadic short roads.
[[gnu::always_inline]] inline int place_one_element(uint64_t left_donor, uint64_t right_donor, unsigned rank,
                                                    uint8_t type, uint64_t element, Workspace* ws) {
    uint64_t size = block_size_for(ARRAY_SHAPE - BLOCK_DATA + 8 * uint64_t(rank) + 8);
    if (one_element_pushed_as_usual(size, ws)) [[unlikely]] {
        push_single_result_over(right_donor, left_donor, rank, type, element, ws);
        return STATE_FUNCTION_RESULT;
    }
    int next = take_one_element(left_donor, right_donor, rank, type, element, ws);
    // What the function-result state gives back to the count the
    // dispatcher took one from.
    ++ws->tokens_read;
    return next;
}

// The operation of a pair of Boolean or integer scalars, by primitive
// index: a dense code, so that the pair step picks it by one jump.  The
// arithmetic codes give an integer result, the rest a Boolean one, as the
// functions' flags say; the step keys the code by the flags' Boolean-result
// bit, so that a code met under the other result type has no case.
enum PairOperation : uint8_t {
    PAIR_NONE, PAIR_PLUS, PAIR_MINUS, PAIR_TIMES, PAIR_CEILING, PAIR_FLOOR,
    PAIR_EQUAL, PAIR_NOT_EQUAL, PAIR_LESS, PAIR_LESS_EQUAL, PAIR_GREATER_EQUAL, PAIR_GREATER,
    PAIR_AND, PAIR_OR, PAIR_NAND, PAIR_NOR,
};
// The key of a Boolean-result operation: its code with this bit.
constexpr unsigned PAIR_BOOL_KEY = 32;
static_assert(PAIR_NOR < PAIR_BOOL_KEY && EF_BOOL_RESULT << 3 == PAIR_BOOL_KEY);

constexpr std::array<uint8_t, PRIMITIVE_COUNT> PAIR_OPERATIONS = [] {
    std::array<uint8_t, PRIMITIVE_COUNT> table{};
    table[SCALAR_PLUS] = PAIR_PLUS;
    table[SCALAR_MINUS] = PAIR_MINUS;
    table[SCALAR_TIMES] = PAIR_TIMES;
    table[SCALAR_CEILING] = PAIR_CEILING;
    table[SCALAR_FLOOR] = PAIR_FLOOR;
    table[SCALAR_EQUAL] = PAIR_EQUAL;
    table[SCALAR_NOT_EQUAL] = PAIR_NOT_EQUAL;
    table[SCALAR_LESS] = PAIR_LESS;
    table[SCALAR_LESS_EQUAL] = PAIR_LESS_EQUAL;
    table[SCALAR_GREATER_EQUAL] = PAIR_GREATER_EQUAL;
    table[SCALAR_GREATER] = PAIR_GREATER;
    table[SCALAR_AND] = PAIR_AND;
    table[SCALAR_OR] = PAIR_OR;
    table[SCALAR_NAND] = PAIR_NAND;
    table[SCALAR_NOR] = PAIR_NOR;
    return table;
}();

[[gnu::always_inline]] inline bool integer_element(int64_t r, uint64_t& element, uint8_t& type) {
    element = uint64_t(r);
    type = TYPE_INT;
    return true;
}
[[gnu::always_inline]] inline bool boolean_element(bool r, uint64_t& element, uint8_t& type) {
    element = uint64_t(r) << 63;
    type = TYPE_BOOL;
    return true;
}

// What the pair step reads of a primitive, by its token byte (index × 2
// + 1, so that the byte needs no shift): the key of its operation, 0 where
// the step does not serve its dyadic use (no scalar function, a float
// result, or no operation here) and at every even byte, and the two words
// the dispatcher records of an application, the flags word and the
// function code.  Made from the flags table, which is a constant.
struct PairEntry {
    uint64_t record;
    unsigned key;
};
const std::array<PairEntry, 2 * PRIMITIVE_COUNT> PAIR_ENTRIES = [] {
    std::array<PairEntry, 2 * PRIMITIVE_COUNT> table{};
    // No primitive's own flags name an axis list.
    constexpr uint32_t SCALAR_PAIR = EF_DYADIC | EF_DYADIC_SCALAR;
    for (unsigned i = 0; i < PRIMITIVE_COUNT; ++i) {
        uint32_t flags = primitive_flags_table[i];
        if ((flags & (SCALAR_PAIR | EF_FLOAT_RESULT | EF_AXIS_LIST)) == SCALAR_PAIR && PAIR_OPERATIONS[i] != PAIR_NONE)
            table[2 * i + 1] = {uint64_t(4 * i) << 32 | flags, PAIR_OPERATIONS[i] | (flags & EF_BOOL_RESULT) << 3};
    }
    return table;
}();

// Writes an entry's record where the dispatcher keeps those two words,
// side by side: the flags word, then the function code.
[[gnu::always_inline]] inline void record_application(uint64_t record, Workspace* ws) {
    static_assert(FUNCTION_CODE_POS == ARGUMENT_DOMAIN_POS + 4 && std::endian::native == std::endian::little);
    ws_store<uint64_t>(ws, ARGUMENT_DOMAIN_POS, record);
}

// exact_pair for the pair step, by the operation's key: the element and
// its type, or false.
[[gnu::always_inline]] inline bool pair_element(unsigned key, bool both_boolean, int64_t a, int64_t b,
                                                uint64_t& element, uint8_t& type) {
    int64_t r;
    // Every key of the table is one of the cases: the jump needs no bound.
    if (key > (PAIR_BOOL_KEY | PAIR_NOR)) __builtin_unreachable();
    switch (key) {
    case PAIR_PLUS: return !__builtin_add_overflow(a, b, &r) && integer_element(r, element, type);
    case PAIR_MINUS: return !__builtin_sub_overflow(a, b, &r) && integer_element(r, element, type);
    case PAIR_TIMES: return !__builtin_mul_overflow(a, b, &r) && integer_element(r, element, type);
    case PAIR_CEILING: return integer_element(a < b ? b : a, element, type);
    case PAIR_FLOOR: return integer_element(b < a ? b : a, element, type);
    case PAIR_BOOL_KEY | PAIR_EQUAL: return boolean_element(a == b, element, type);
    case PAIR_BOOL_KEY | PAIR_NOT_EQUAL: return boolean_element(a != b, element, type);
    case PAIR_BOOL_KEY | PAIR_LESS: return boolean_element(a < b, element, type);
    case PAIR_BOOL_KEY | PAIR_LESS_EQUAL: return boolean_element(a <= b, element, type);
    case PAIR_BOOL_KEY | PAIR_GREATER_EQUAL: return boolean_element(a >= b, element, type);
    case PAIR_BOOL_KEY | PAIR_GREATER: return boolean_element(a > b, element, type);
    // Logic is for Booleans alone.
    case PAIR_BOOL_KEY | PAIR_AND: return both_boolean && boolean_element(a & b, element, type);
    case PAIR_BOOL_KEY | PAIR_OR: return both_boolean && boolean_element(a | b, element, type);
    case PAIR_BOOL_KEY | PAIR_NAND: return both_boolean && boolean_element(!(a & b), element, type);
    case PAIR_BOOL_KEY | PAIR_NOR: return both_boolean && boolean_element(!(a | b), element, type);
    default: return false;
    }
}

// pair_element where the pair is assigned at once, with a sum, the
// commonest there (`V←V+1`), told from the rest before the table's jump.
[[gnu::always_inline]] inline bool assigned_pair_element(unsigned key, bool both_boolean, int64_t a, int64_t b,
                                                         uint64_t& element, uint8_t& type) {
    int64_t r;
    if (key == PAIR_PLUS) return !__builtin_add_overflow(a, b, &r) && integer_element(r, element, type);
    return pair_element(key, both_boolean, a, b, element, type);
}

// Two Boolean or integer scalars' elements, `a` and `b` as they are stored
// (a Boolean in the top bit), as integers, Booleans as 0 and 1, by their
// header words: two integers, the commonest pair, with one test.
[[gnu::always_inline]] inline void whole_elements(uint32_t left_head, uint32_t right_head, int64_t& a, int64_t& b) {
    static_assert((TYPE_BOOL & TYPE_INT) == TYPE_BOOL);
    if ((left_head & right_head) == TYPE_INT) return;
    if (left_head == TYPE_BOOL) a = int64_t(uint64_t(a) >> 63);
    if (right_head == TYPE_BOOL) b = int64_t(uint64_t(b) >> 63);
}

// A value for an arrow just read: the branch may be taken at once.
[[gnu::always_inline]] inline int end_pair_step(int next, Workspace* ws) {
    if (ws->result_register.tag == CLASS_CONTROL) [[unlikely]]
        if (int branched = branch_to_value(ws)) return branched;
    return next;
}

// finish_pair_in_right_block's work once the left argument's block is
// freed: the function's, and the branch the value may take at once.
[[gnu::noinline]] int finish_pair_after_left(uint64_t left_item, Workspace* ws) {
    const StackItem& function = ws_item(ws, left_item + 16);
    if (item_owns(function)) [[unlikely]] free_block(function.value, ws);
    return end_pair_step(STATE_REDUCE, ws);
}

// The same where the left argument's block is none that the heap's short
// roads free.
[[gnu::noinline]] int finish_pair_freeing_left(uint64_t left_item, Workspace* ws) {
    free_block(ws_item(ws, left_item).value, ws);
    return finish_pair_after_left(left_item, ws);
}

// The rest of the pair step once the right argument's item holds the
// result: the left argument's block and the function's freed, as the
// result step frees them.
[[gnu::noinline]] int finish_pair_in_right_block(uint64_t left_item, Workspace* ws) {
    const StackItem& left = ws_item(ws, left_item);
    if (item_owns(left) && !free_small_value_block(left.value, ws)) return finish_pair_freeing_left(left_item, ws);
    if (item_owns(ws_item(ws, left_item + 16)) || ws->result_register.tag == CLASS_CONTROL)
        return finish_pair_after_left(left_item, ws);
    return STATE_REDUCE;
}

// The pair step's result where the right argument's block cannot take it:
// in the left argument's block or a block of its own.
[[gnu::noinline]] int place_pair_result_in_general(uint8_t type, uint64_t element, Workspace* ws) {
    uint64_t left_item = ws->stack_top;
    int next = take_one_element(spare_argument(left_item, ws), spare_argument(left_item + 32, ws), 0, type,
                                element, ws);
    return end_pair_step(next, ws);
}

// The same where none of the three items owns a block (two names): the
// new block from the heap's short roads, as take_one_element takes it.
[[gnu::noinline]] int place_pair_result(uint8_t type, uint64_t element, Workspace* ws) {
    uint64_t left_item = ws->stack_top;
    uint64_t right_item = left_item + 32;
    if ((ws_item(ws, left_item).tag | ws_item(ws, left_item + 16).tag | ws_item(ws, right_item).tag) & TAG_OWNS)
        return place_pair_result_in_general(type, element, ws);
    uint64_t b = take_small_block_owned(SCALAR_ITEM_BYTES - BLOCK_DATA, OWNER_ITEM, right_item, ws);
    if (b == 0) return place_pair_result_in_general(type, element, ws);
    write_one_element(b, 0, type, element, ws);
    ws->stack_top = right_item;
    StackItem& receiver = ws_item(ws, right_item);
    receiver.tag = TAG_OWNS | CLASS_ARRAY;
    receiver.subtag &= ARGUMENT_MARKED_TARGET;
    receiver.value = b;
    return end_pair_step(STATE_REDUCE, ws);
}

// The pair step once its element is known: the result placed as
// take_one_element places it, the commonest case (the right argument's
// block taking it) in line.  `record` holds the two words the dispatcher
// records of the application.  The workspace comes first, in the register
// the step holds it in, so that the jump here moves fewer arguments.
[[gnu::hot, gnu::noinline]] int place_pair_element(Workspace* ws, uint64_t right, uint64_t element, uint64_t record,
                                                   uint8_t type) {
    if (one_element_pushed_as_usual(SCALAR_BLOCK_BYTES, ws)) return 0;
    // What the dispatcher records; the count of tokens read, which it takes
    // one from and the result state gives back, is left as it stands.
    ws->alloc_flags &= uint8_t(~AF_NO_FAST_PATH);
    record_application(record, ws);
    uint64_t left_item = ws->stack_top;
    uint64_t right_item = left_item + 32;
    // The right argument's block, the commonest donor: a block of the
    // scalar's size with no flags, of an item that owns it and carries no
    // mark.  It stays with its item, which receives the result.
    const StackItem& right_argument = ws_item(ws, right_item);
    static_assert(BLOCK_FLAGS == BLOCK_KIND + 1);
    if (!item_owns(right_argument) || (right_argument.subtag & ARGUMENT_MARKED_TARGET) ||
        block_size(ws, right) != SCALAR_BLOCK_BYTES ||
        (ws_load<uint16_t>(ws, right + BLOCK_KIND) & uint16_t(~KIND_CONSTANT)) != OWNER_ITEM)
        return place_pair_result(type, element, ws);
    write_one_element(right, 0, type, element, ws);
    ws->stack_top = right_item;
    StackItem& receiver = ws_item(ws, right_item);
    receiver.tag = TAG_OWNS | CLASS_ARRAY;
    // It carries no mark to keep.
    receiver.subtag = 0;
    block_kind(ws, right) = OWNER_ITEM;
    // The commonest rest, a left argument's small block freed by the heap's
    // short road and nothing else to do, in line.
    const StackItem& left = ws_item(ws, left_item);
    if ((ws_item(ws, left_item + 16).tag & TAG_OWNS) || ws->result_register.tag == CLASS_CONTROL ||
        (item_owns(left) && !free_small_value_block(left.value, ws)))
        return finish_pair_in_right_block(left_item, ws);
    return STATE_REDUCE;
}

}  // namespace

[[gnu::hot]] int dyadic_scalar_pair_step(Workspace* ws) {
    uint64_t left_item = ws->stack_top;
    uint64_t descriptor = left_item + 16;
    uint64_t right_item = left_item + 32;
    // The token byte, a byte, then the axis and its fraction flag: one word.
    static_assert(DESCRIPTOR_AXIS == DESCRIPTOR_TOKEN + 2 && DESCRIPTOR_FRACTION == DESCRIPTOR_TOKEN + 3);
    uint32_t token_word = ws_load<uint32_t>(ws, descriptor + DESCRIPTOR_TOKEN);
    const PairEntry& entry = PAIR_ENTRIES[uint8_t(token_word)];
    if (entry.key == 0 || (token_word >> 16) != 0 || (descriptor_modifiers(ws, descriptor) & MODIFIER_MASK) ||
        (assign_flags(ws) & ASSIGN_TARGET_SELECTING))
        return 0;
    uint64_t left = plain_argument_block(left_item, ws);
    uint64_t right = left ? plain_argument_block(right_item, ws) : 0;
    if (right == 0) return 0;
    // The type byte, a zero byte and the rank field of each: a Boolean or
    // integer scalar reads 5 or 7.
    uint32_t left_head = array_header_word(ws, left);
    uint32_t right_head = array_header_word(ws, right);
    static_assert((TYPE_BOOL | 2) == TYPE_INT);
    if (((left_head ^ TYPE_BOOL) | (right_head ^ TYPE_BOOL)) & ~2u) return 0;
    int64_t a = ws_load<int64_t>(ws, left + ARRAY_SHAPE), b = ws_load<int64_t>(ws, right + ARRAY_SHAPE);
    whole_elements(left_head, right_head, a, b);
    uint64_t element;
    uint8_t type;
    if (!pair_element(entry.key, (left_head | right_head) == TYPE_BOOL, a, b, element, type)) return 0;
    return place_pair_element(ws, right, element, entry.record, type);
}

int scalar_pair_with_left_constant(uint8_t type, uint64_t value, Workspace* ws) {
    uint64_t descriptor = ws->stack_top;
    uint64_t right_item = descriptor + 16;
    uint32_t token_word = ws_load<uint32_t>(ws, descriptor + DESCRIPTOR_TOKEN);
    const PairEntry& entry = PAIR_ENTRIES[uint8_t(token_word)];
    if (entry.key == 0 || (token_word >> 16) != 0 || ws_item(ws, descriptor).tag != CLASS_PRIMITIVE ||
        (descriptor_modifiers(ws, descriptor) & MODIFIER_MASK) || (assign_flags(ws) & ASSIGN_TARGET_SELECTING))
        return 0;
    uint64_t right = plain_argument_block(right_item, ws);
    if (right == 0) return 0;
    static_assert(unsigned(CONST_BOOLEAN) == TYPE_BOOL && unsigned(CONST_INTEGER) == TYPE_INT && (TYPE_BOOL | 2) == TYPE_INT);
    uint32_t right_head = array_header_word(ws, right);
    if ((right_head ^ TYPE_BOOL) & ~2u) return 0;
    int64_t a = type == TYPE_BOOL ? int64_t(value >> 63) : int64_t(value);
    int64_t b = ws_load<int64_t>(ws, right + ARRAY_SHAPE);
    if (right_head == TYPE_BOOL) b = int64_t(uint64_t(b) >> 63);
    uint64_t element;
    uint8_t result_type;
    if (!pair_element(entry.key, (type | right_head) == TYPE_BOOL, a, b, element, result_type)) return 0;
    // The general step stands with the constant's item pushed and its
    // block made: the push and the result must find room as certainly as
    // they would there, and a line waiting or a continuation above the
    // receiving slot sends the result through the result step.
    constexpr uint64_t CONSTANT_BLOCK_BYTES = SCALAR_BLOCK_BYTES + 8;
    static_assert(PUSH_MARGIN <= SCALAR_BLOCK_BYTES + HEAP_MARGIN + 16);
    if (ws->heap_top + CONSTANT_BLOCK_BYTES + SCALAR_BLOCK_BYTES + HEAP_MARGIN + 16 + SESSION_RESERVE >=
            descriptor - 16 ||
        (ws->aux_flags & AUX_LINE_WAITING) || ws_item(ws, right_item + 16).tag == TAG_CONTINUATION)
        return 0;
    StackItem& receiver = ws_item(ws, right_item);
    uint64_t result;
    uint8_t subtag;
    if (item_owns(receiver)) {
        // The right argument's block takes the result, as in the pair step;
        // the constant's block is made and given up as there.
        if ((receiver.subtag & ARGUMENT_MARKED_TARGET) || block_size(ws, right) != SCALAR_BLOCK_BYTES ||
            (ws_load<uint16_t>(ws, right + BLOCK_KIND) & uint16_t(~KIND_CONSTANT)) != OWNER_ITEM)
            return 0;
        uint64_t constant = pass_small_block(SCALAR_ITEM_BYTES - BLOCK_DATA, OWNER_ITEM | KIND_CONSTANT,
                                             descriptor - 16, ws);
        if (constant == 0) return 0;
        ws_store<uint32_t>(ws, constant + ARRAY_TYPE, type);
        ws_store<uint64_t>(ws, constant + ARRAY_SHAPE, value);
        result = right;
        subtag = 0;
    } else {
        // A name's value: the result takes the block the constant's value
        // would have been made in, and which it would then have taken.
        result = take_small_block_owned(SCALAR_ITEM_BYTES - BLOCK_DATA, OWNER_ITEM, right_item, ws);
        if (result == 0) return 0;
        subtag = receiver.subtag & ARGUMENT_MARKED_TARGET;
    }
    ws->alloc_flags &= uint8_t(~AF_NO_FAST_PATH);
    record_application(entry.record, ws);
    write_one_element(result, 0, result_type, element, ws);
    ws->stack_top = right_item;
    receiver.tag = TAG_OWNS | CLASS_ARRAY;
    receiver.subtag = subtag;
    receiver.value = result;
    block_kind(ws, result) = OWNER_ITEM;
    return STATE_REDUCE;
}

namespace {

// The value block of the name of `token` where the pair step would take it
// as an argument (a variable or a label with a value); 0 otherwise.
[[gnu::always_inline]] inline uint64_t named_value_block(uint16_t token, Workspace* ws) {
    const SymbolEntry& symbol = symbol_at(ws, token_position(token));
    uint8_t name_class = symbol.name_class & 0x7F;
    return name_class == NC_VARIABLE || name_class == NC_LABEL ? symbol.value : 0;
}

// The value block of the left name of `token` in a pair assigned to a
// variable whose scalar block `target` names the variable in its
// back-reference: the target's own where the left name is the target
// (`V←V+1`), without the name's entry being read.
[[gnu::always_inline]] inline uint64_t assigned_left_block(uint16_t token, uint64_t target, Workspace* ws) {
    uint64_t rel = token_position(token);
    return block_backref(ws, target) == SYSVAR_TABLE_POS + rel ? target : named_value_block(token, ws);
}

// Whether the pair step's result may be placed on the stack top `item`,
// the item on top once the pair's three items are taken away (the
// constant's, or the right name's), as the result step would place it: the
// general step stands with the three items pushed, so the pushes and the
// result must find room as certainly as they would there (a block taken
// for the result, with a constant's block to spare), and a line waiting or
// a continuation below sends the result through the result step.
// pair_result_placed_at_once where the item below is known to be no
// continuation's.
[[gnu::always_inline]] inline bool pair_result_placed_above_value(uint64_t item, Workspace* ws) {
    static_assert(PUSH_MARGIN <= SCALAR_BLOCK_BYTES + HEAP_MARGIN + 16);
    return ws->heap_top + SCALAR_BLOCK_BYTES + 8 + SCALAR_BLOCK_BYTES + HEAP_MARGIN + 16 + SESSION_RESERVE <
               item - 32 &&
           !(ws->aux_flags & AUX_LINE_WAITING);
}
[[gnu::always_inline]] inline bool pair_result_placed_at_once(uint64_t item, Workspace* ws) {
    return pair_result_placed_above_value(item, ws) && ws_item(ws, ws->stack_top).tag != TAG_CONTINUATION;
}

// What the dispatcher records of the pair's application.
[[gnu::always_inline]] inline void record_pair(const PairEntry& entry, Workspace* ws) {
    ws->alloc_flags &= uint8_t(~AF_NO_FAST_PATH);
    record_application(entry.record, ws);
}

// Puts a pair's one-element result in the place of `item` as the result
// step would: 0 where the general step must run instead.
[[gnu::always_inline]] inline int place_pair_result(uint64_t item, uint64_t head, const PairEntry& entry,
                                                    uint8_t result_type, uint64_t element, Workspace* ws) {
    if (!pair_result_placed_at_once(item, ws)) return 0;
    uint64_t result = take_small_block_owned(SCALAR_ITEM_BYTES - BLOCK_DATA, OWNER_ITEM, item, ws);
    if (result == 0) return 0;
    record_pair(entry, ws);
    write_one_element(result, 0, result_type, element, ws);
    ws->stack_top = item;
    ws_store<uint64_t>(ws, item, uint64_t(TAG_OWNS | CLASS_ARRAY) | (head & ~uint64_t(0xFFFF)));
    ws_store<uint64_t>(ws, item + 8, result);
    return STATE_REDUCE;
}

// The same where the statement assigns the result to a variable at once:
// `target`, its scalar block, takes it, and the stack, with the statement's
// marker on top, is left as it is.
[[gnu::always_inline]] inline int assign_pair_result(uint64_t target, const PairEntry& entry, uint8_t result_type,
                                                     uint64_t element, Workspace* ws) {
    if (!pair_result_placed_above_value(ws->stack_top - 16, ws)) return 0;
    record_pair(entry, ws);
    write_one_element(target, 0, result_type, element, ws);
    return STATE_REDUCE;
}

// The element and its type of a pair of a variable's value, whose block is
// `left` (0 where the name has none the pair step takes), and a single
// Boolean or integer constant, whose primitive's entry is `entry`; false
// where the pair step does not serve it.  The callers' roads take no
// constant of another type, so only the value's type is tested.
// `ASSIGNED` where the statement assigns the pair at once: the key is
// then tested by the operation's jump, which fails on 0.
template <bool ASSIGNED = false>
[[gnu::always_inline]] inline bool name_and_constant_element(const PairEntry& entry, uint64_t left, uint8_t type,
                                                             uint64_t value, uint64_t& element, uint8_t& result_type,
                                                             Workspace* ws) {
    static_assert(unsigned(CONST_BOOLEAN) == TYPE_BOOL && unsigned(CONST_INTEGER) == TYPE_INT);
    if ((!ASSIGNED && entry.key == 0) || (assign_flags(ws) & ASSIGN_TARGET_SELECTING) || left == 0) return false;
    uint32_t left_head = array_header_word(ws, left);
    int64_t a = ws_load<int64_t>(ws, left + ARRAY_SHAPE);
    int64_t b = int64_t(value);
    // An integer and a constant, the commonest assigned (`I←I+1`), told by
    // one test.
    if (ASSIGNED && left_head == TYPE_INT) {
        if (type == TYPE_BOOL) b = int64_t(value >> 63);
        return assigned_pair_element(entry.key, false, a, b, element, result_type);
    }
    static_assert((TYPE_BOOL | 2) == TYPE_INT);
    if ((left_head ^ TYPE_BOOL) & ~2u) return false;
    whole_elements(left_head, type, a, b);
    bool both_boolean = (left_head | type) == TYPE_BOOL;
    return ASSIGNED ? assigned_pair_element(entry.key, both_boolean, a, b, element, result_type)
                    : pair_element(entry.key, both_boolean, a, b, element, result_type);
}

// The same for the left name's value block `left` (as above) and the
// variable's name `right_name`; where `ASSIGNED`, `left` is never 0.
template <bool ASSIGNED = false>
[[gnu::always_inline]] inline bool names_element(const PairEntry& entry, uint64_t left, uint16_t right_name,
                                                 uint64_t& element, uint8_t& result_type, Workspace* ws) {
    if ((!ASSIGNED && entry.key == 0) || (assign_flags(ws) & ASSIGN_TARGET_SELECTING)) return false;
    uint64_t right = ASSIGNED || left ? named_value_block(right_name, ws) : 0;
    if (right == 0) return false;
    uint32_t left_head = array_header_word(ws, left);
    uint32_t right_head = array_header_word(ws, right);
    int64_t a = ws_load<int64_t>(ws, left + ARRAY_SHAPE), b = ws_load<int64_t>(ws, right + ARRAY_SHAPE);
    // Two integers, the commonest pair assigned (`R←R+I`), told by two
    // tests.
    if (ASSIGNED && left_head == TYPE_INT && right_head == TYPE_INT)
        return assigned_pair_element(entry.key, false, a, b, element, result_type);
    if (((left_head ^ TYPE_BOOL) | (right_head ^ TYPE_BOOL)) & ~2u) return false;
    whole_elements(left_head, right_head, a, b);
    bool both_boolean = (left_head | right_head) == TYPE_BOOL;
    return ASSIGNED ? assigned_pair_element(entry.key, both_boolean, a, b, element, result_type)
                    : pair_element(entry.key, both_boolean, a, b, element, result_type);
}

}  // namespace

[[gnu::hot]] int scalar_pair_of_name_and_constant(uint8_t function_token, uint16_t name, uint8_t type, uint64_t value,
                                                  uint64_t head, Workspace* ws) {
    const PairEntry& entry = PAIR_ENTRIES[function_token];
    uint64_t element;
    uint8_t result_type;
    if (!name_and_constant_element(entry, named_value_block(name, ws), type, value, element, result_type, ws) ||
        !place_pair_result(ws->stack_top - 16, head, entry, result_type, element, ws))
        return 0;
    return read_on_after_name_pair(ws);
}

[[gnu::hot]] int scalar_pair_of_name_and_constant_assigned(uint8_t function_token, uint16_t name, uint8_t type,
                                                           uint64_t value, uint64_t target, Workspace* ws) {
    const PairEntry& entry = PAIR_ENTRIES[function_token];
    uint64_t element;
    uint8_t result_type;
    if (!name_and_constant_element<true>(entry, assigned_left_block(name, target, ws), type, value, element,
                                         result_type, ws) ||
        !assign_pair_result(target, entry, result_type, element, ws))
        return 0;
    return finish_name_pair_assigned(ws);
}

int scalar_pair_of_names(uint8_t function_token, uint16_t left_name, uint16_t right_name, uint64_t head,
                         Workspace* ws) {
    const PairEntry& entry = PAIR_ENTRIES[function_token];
    uint64_t element;
    uint8_t result_type;
    if (!names_element(entry, named_value_block(left_name, ws), right_name, element, result_type, ws)) return 0;
    return place_pair_result(ws->stack_top - 16, head, entry, result_type, element, ws);
}

[[gnu::hot]] int scalar_pair_of_names_assigned(uint8_t function_token, uint16_t left_name, uint16_t right_name,
                                               uint64_t target, Workspace* ws) {
    const PairEntry& entry = PAIR_ENTRIES[function_token];
    uint64_t element;
    uint8_t result_type;
    uint64_t left = assigned_left_block(left_name, target, ws);
    if (left == 0 || !names_element<true>(entry, left, right_name, element, result_type, ws)) return 0;
    return assign_pair_result(target, entry, result_type, element, ws);
}

[[gnu::hot]] PairElement scalar_pair_of_names_element(uint8_t function_token, uint16_t left_name, uint16_t right_name,
                                                      Workspace* ws) {
    PairElement pair{};
    if (!names_element(PAIR_ENTRIES[function_token], named_value_block(left_name, ws), right_name, pair.element,
                       pair.type, ws))
        pair.type = 0;
    return pair;
}

[[gnu::hot]] PairElement scalar_pair_of_name_and_constant_element(uint8_t function_token, uint16_t name, uint8_t type,
                                                                  uint64_t value, Workspace* ws) {
    PairElement pair{};
    if (!name_and_constant_element(PAIR_ENTRIES[function_token], named_value_block(name, ws), type, value, pair.element,
                                   pair.type, ws))
        pair.type = 0;
    return pair;
}

[[gnu::hot]] int scalar_pairs_of_constants_and_name(ConstantsAndName tokens, uint64_t left_value, uint64_t right_value,
                                                    Workspace* ws) {
    uint64_t right;
    uint8_t right_result_type;
    const PairEntry& entry = PAIR_ENTRIES[tokens.left_function];
    if (entry.key == 0 ||
        !name_and_constant_element(PAIR_ENTRIES[tokens.right_function],
                                   named_value_block(uint16_t(tokens.name_high << 8 | tokens.name_low), ws),
                                   tokens.right_type, right_value, right, right_result_type, ws))
        return STATE_SHIFT;
    uint8_t left_type = tokens.left_type;
    int64_t a = left_type == TYPE_BOOL ? int64_t(left_value >> 63) : int64_t(left_value);
    int64_t b = right_result_type == TYPE_BOOL ? int64_t(right >> 63) : int64_t(right);
    uint64_t element;
    uint8_t type;
    if (!pair_element(entry.key, (left_type | right_result_type) == TYPE_BOOL, a, b, element, type)) return STATE_SHIFT;
    return take_branch_on_constant_pairs(element, type, tokens, left_value, ws);
}

int place_single_result(uint64_t left_donor, uint64_t right_donor, uint8_t type, uint64_t element,
                        Workspace* ws) {
    return place_one_element(left_donor, right_donor, 0, type, element, ws);
}

namespace {

// The element of a Boolean or integer vector of one element whose type
// byte is `type`, as an integer (Booleans as 0 and 1); false for a vector
// of another length.
bool read_vector_of_one(uint64_t b, uint8_t type, int64_t& value, Workspace* ws) {
    if (ws_load<uint64_t>(ws, b + ARRAY_SHAPE) != 1) return false;
    value = ws_load<int64_t>(ws, b + ARRAY_SHAPE + 8);
    if (type == TYPE_BOOL) value = int64_t(uint64_t(value) >> 63);
    return true;
}

// dyadic_scalar_pair when either argument is a vector of one element (the
// other a scalar or such a vector), with a vector result of one element.
[[gnu::noinline]] int vector_of_one_pair(uint32_t flags, uint64_t descriptor, uint64_t left, uint64_t right,
                                         uint32_t left_head, uint32_t right_head, Workspace* ws) {
    // The header word with the types 5 and 7 and the ranks 0 and 1 alike.
    constexpr uint32_t ALIKE = ~(2u | 4u << HEADER_RANK_SHIFT);
    if ((left_head & ALIKE) != TYPE_BOOL || (right_head & ALIKE) != TYPE_BOOL || (flags & EF_FLOAT_RESULT)) return dyadic_after_pair(flags, descriptor, left, right, ws);
    uint8_t left_type = header_type(left_head), right_type = header_type(right_head);
    int64_t a = ws_load<int64_t>(ws, left + ARRAY_SHAPE), b = ws_load<int64_t>(ws, right + ARRAY_SHAPE);
    if (left_type == TYPE_BOOL) a = int64_t(uint64_t(a) >> 63);
    if (right_type == TYPE_BOOL) b = int64_t(uint64_t(b) >> 63);
    if ((header_rank_field(left_head)) && !read_vector_of_one(left, left_type, a, ws)) return dyadic_after_pair(flags, descriptor, left, right, ws);
    if ((header_rank_field(right_head)) && !read_vector_of_one(right, right_type, b, ws)) return dyadic_after_pair(flags, descriptor, left, right, ws);
    uint8_t result_type = (flags & EF_BOOL_RESULT) ? TYPE_BOOL : TYPE_INT;
    uint64_t element;
    if (!exact_pair(function_code(ws) / 4, result_type, (left_type | right_type) == TYPE_BOOL, a, b, element))
        return dyadic_after_pair(flags, descriptor, left, right, ws);
    return place_one_element(spare_argument(ws->stack_top, ws), spare_argument(ws->stack_top + 32, ws), 1,
                             result_type, element, ws);
}

}  // namespace

int dyadic_scalar_pair(uint32_t flags, uint64_t descriptor, uint64_t left, uint64_t right, Workspace* ws) {
    // The type byte, a zero byte and the rank field: a Boolean or integer
    // scalar reads 5 or 7.
    uint32_t left_head = array_header_word(ws, left);
    uint32_t right_head = array_header_word(ws, right);
    if ((left_head & ~2u) != TYPE_BOOL || (right_head & ~2u) != TYPE_BOOL || (flags & EF_FLOAT_RESULT))
        return vector_of_one_pair(flags, descriptor, left, right, left_head, right_head, ws);
    int64_t a = ws_load<int64_t>(ws, left + ARRAY_SHAPE), b = ws_load<int64_t>(ws, right + ARRAY_SHAPE);
    if (left_head == TYPE_BOOL) a = int64_t(uint64_t(a) >> 63);
    if (right_head == TYPE_BOOL) b = int64_t(uint64_t(b) >> 63);
    uint8_t result_type = (flags & EF_BOOL_RESULT) ? TYPE_BOOL : TYPE_INT;
    uint64_t element;
    if (!exact_pair(function_code(ws) / 4, result_type, (left_head | right_head) == TYPE_BOOL, a, b, element))
        return dyadic_after_pair(flags, descriptor, left, right, ws);
    uint64_t left_item = ws->stack_top;
    uint64_t right_item = left_item + 32;
    return place_one_element(spare_argument(left_item, ws), spare_argument(right_item, ws), 0, result_type,
                             element, ws);
}

int dyadic_single_direct(uint32_t flags, uint64_t left, uint64_t right, uint64_t left_donor, uint64_t right_donor,
                         Workspace* ws) {
    uint8_t left_type = array_type(ws, left), right_type = array_type(ws, right);
    uint8_t result_type = result_element_type(flags, left_type, right_type);
    unsigned index = function_code(ws) / 4;
    uint64_t element = 0;
    // Two scalars: the element read where a scalar keeps it, a pair of
    // Booleans and integers (the commonest) first.
    if ((array_rank_field(ws, left) | array_rank_field(ws, right)) == 0) {
        if ((left_type == TYPE_INT || left_type == TYPE_BOOL) && (right_type == TYPE_INT || right_type == TYPE_BOOL)) {
            int64_t a = ws_load<int64_t>(ws, left + ARRAY_SHAPE), b = ws_load<int64_t>(ws, right + ARRAY_SHAPE);
            if (left_type == TYPE_BOOL) a = int64_t(uint64_t(a) >> 63);
            if (right_type == TYPE_BOOL) b = int64_t(uint64_t(b) >> 63);
            if (!exact_pair(index, result_type, (left_type | right_type) == TYPE_BOOL, a, b, element)) {
                if (result_type != TYPE_FLOAT ||
                    !direct_dyadic(index, left_type, right_type, result_type, ws_ptr(ws, left + ARRAY_SHAPE),
                                   ws_ptr(ws, right + ARRAY_SHAPE), element, ws))
                    return 0;
            }
        } else if (!direct_dyadic(index, left_type, right_type, result_type, ws_ptr(ws, left + ARRAY_SHAPE),
                                  ws_ptr(ws, right + ARRAY_SHAPE), element, ws)) {
            return 0;
        }
        return place_one_element(left_donor, right_donor, 0, result_type, element, ws);
    }
    unsigned left_rank, right_rank;
    const uint8_t* left_data = single_number(left, left_rank, ws);
    const uint8_t* right_data = left_data ? single_number(right, right_rank, ws) : nullptr;
    if (!right_data) return 0;
    if (!direct_dyadic(index, left_type, right_type, result_type, left_data, right_data, element, ws)) return 0;
    return place_one_element(left_donor, right_donor, std::max(left_rank, right_rank), result_type, element, ws);
}

bool scalar_dyadic_single(uint32_t& flags, unsigned rank, Workspace* ws) {
    const ElementCursor& left = cursor_at(ws, LEFT_CURSOR_POS);
    const ElementCursor& right = cursor_at(ws, RIGHT_CURSOR_POS);
    if (!(left.flags & right.flags & CF_SINGLE) || (ws->alloc_flags & AF_NO_FAST_PATH)) return false;
    uint8_t left_type = cursor_type(ws, LEFT_CURSOR_POS), right_type = cursor_type(ws, RIGHT_CURSOR_POS);
    for (;;) {
        uint8_t result_type = result_element_type(flags, left_type, right_type);
        uint64_t element = 0;
        uint8_t* left_data = ws_ptr(ws, cursor_data(ws, LEFT_CURSOR_POS));
        uint8_t* right_data = ws_ptr(ws, cursor_data(ws, RIGHT_CURSOR_POS));
        if (direct_dyadic(function_code(ws) / 4, left_type, right_type, result_type, left_data, right_data, element,
                          ws)) {
            push_single_result(rank, result_type, element, ws);
            return true;
        }
        int answer = run_family_kernel(left_type, right_type, result_type, packed_flags(left.flags, right.flags, ws),
                                       function_code(ws), reinterpret_cast<uint8_t*>(&element), left_data,
                                       right_data, 0, 0, 1, ws);
        int settled = settle_single_result(answer, 0, rank, result_type, element, flags, ws);
        if (settled != SINGLE_RESTART) return settled == SINGLE_PUSHED;
    }
}
