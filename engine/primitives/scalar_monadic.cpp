// The monadic scalar driver, its two loops between integers and floats, and
// the pervasion of a monadic scalar function into nested arrays.
//
// The driver runs one fast loop over the whole argument when the family
// table has one for the argument and result types and the loop has a case
// for the primitive; otherwise it goes element by element through the
// primitive's extended routine and the result cursor's store, which asks
// for a restart in float when a value does not fit an integer result.

#include "engine/primitives/scalar_monadic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/extended_functions.h"
#include "engine/primitives/roll.h"
#include "engine/primitives/scalar.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/tolerant.h"

namespace {

// The monadic extended routine of each scalar primitive, by table index.
using ExtendedRoutine = void (*)(Workspace*);

constexpr std::array<ExtendedRoutine, SCALAR_TABLE_SIZE> make_extended_routines() {
    std::array<ExtendedRoutine, SCALAR_TABLE_SIZE> t{};
    t[SCALAR_PLUS] = extended_identity;
    t[SCALAR_MINUS] = extended_negate_op;
    t[SCALAR_TIMES] = extended_signum;
    t[SCALAR_DIVIDE] = extended_reciprocal;
    t[SCALAR_CEILING] = extended_ceiling;
    t[SCALAR_FLOOR] = extended_floor;
    t[SCALAR_RESIDUE] = extended_magnitude;
    t[SCALAR_POWER] = extended_exp;
    t[SCALAR_LOG] = extended_ln;
    t[SCALAR_CIRCLE] = extended_pi_times;
    t[SCALAR_BINOMIAL] = extended_factorial;
    t[SCALAR_ROLL] = roll_extended;
    t[SCALAR_NOT] = extended_not;
    t[SCALAR_ZERO] = extended_zero;
    return t;
}
constexpr std::array<ExtendedRoutine, SCALAR_TABLE_SIZE> monadic_extended_routines = make_extended_routines();

// Family codes by argument type × 4 + result type (Boolean, integer,
// float, character).
constexpr MonadicFamily MONADIC_FAMILIES[16] = {
    MONADIC_BOOL_NOT_WORDS, MONADIC_BOOL_TO_INT, MONADIC_BOOL_TO_FLOAT, MONADIC_FAMILY_NONE,
    MONADIC_TO_BOOL, MONADIC_INT_TO_INT, MONADIC_INT_TO_FLOAT, MONADIC_FAMILY_NONE,
    MONADIC_TO_BOOL, MONADIC_FLOAT_TO_INT, MONADIC_FLOAT_TO_FLOAT, MONADIC_FAMILY_NONE,
    MONADIC_FAMILY_NONE, MONADIC_FAMILY_NONE, MONADIC_FAMILY_NONE, MONADIC_FAMILY_NONE,
};

int type_column(uint8_t type) {
    switch (type) {
    case TYPE_BOOL: return 0;
    case TYPE_INT: return 1;
    case TYPE_FLOAT: return 2;
    case TYPE_CHAR: return 3;
    default: return -1;
    }
}

// The doubles that convert to an int64_t exactly lie in [−2^63, 2^63).
constexpr double INTEGER_RANGE = 9223372036854775808.0;

// An empty nested array keeps a prototype item at the start of its item
// area when its block leaves room for at least a block and array header.
constexpr uint64_t STORED_PROTOTYPE_MINIMUM = 16;

int run_fast_loop(MonadicFamily family, uint32_t table_offset, uint8_t* result, uint8_t* source, uint64_t count,
                  Workspace* ws) {
    switch (family) {
    case MONADIC_BOOL_NOT_WORDS: return bool_not_words(&result, &source, count);
    case MONADIC_BOOL_TO_INT: return monadic_bool_loop(table_offset, &result, &source, count, ws);
    case MONADIC_TO_BOOL: return monadic_bool_result_loop(&result, &source, count, ws);
    case MONADIC_INT_TO_INT: return monadic_int_loop(table_offset, &result, &source, count, ws);
    case MONADIC_BOOL_TO_FLOAT: return monadic_bool_to_float_loop(table_offset, &result, &source, count, ws);
    case MONADIC_INT_TO_FLOAT: return monadic_int_to_float_loop(table_offset, &result, &source, count, ws);
    case MONADIC_FLOAT_TO_INT: return monadic_float_to_int_loop(table_offset, &result, &source, count, ws);
    case MONADIC_FLOAT_TO_FLOAT: return monadic_float_loop(table_offset, &result, &source, count, ws);
    case MONADIC_FAMILY_NONE: break;
    }
    return KERNEL_NO_OPERATION;
}

// Element by element through the extended registers: 0 when the result is
// complete, 4 when a value does not fit the integer result.
int apply_extended(uint32_t table_offset, Workspace* ws) {
    ExtendedRoutine routine = monadic_extended_routines[table_offset / 4];
    for (uint64_t done = 1;; ++done) {
        poll_element_counter(done, ws);
        cursor_next_extended(RIGHT_CURSOR_POS, ws);
        routine(ws);
        int answer = cursor_store_extended(ws);
        if (answer == STORE_COMPLETE) return KERNEL_DONE;
        if (answer == STORE_NOT_INTEGER) return ELEMENT_OVERFLOW;
    }
}

// A simple item of a nested argument: its result is allocated behind the
// items already laid down, and laid down again in float when an integer
// result does not fit.
void apply_to_simple_item(uint32_t flags, Workspace* ws) {
    for (;;) {
        alloc_result_like(RIGHT_CURSOR_POS, flags, ws);
        if (monadic_scalar_apply(ws) == 0) return;
        uint64_t abandoned;
        flags = restart_in_float_scratch(abandoned, ws);
    }
}


// The prototype item of an empty nested result: the prototype of the
// argument's stored prototype item, or a Boolean scalar 0 when it keeps
// none.  It goes at the start of the result's item area, which is where
// the scratch area continues.
void lay_down_empty_prototype(Workspace* ws) {
    uint64_t argument = cursor_array(ws, RIGHT_CURSOR_POS);
    bool stored = block_size(ws, argument) >= array_data_offset(ws, argument) + STORED_PROTOTYPE_MINIMUM;
    lay_down_prototype_in_scratch(stored ? argument + array_data_offset(ws, argument) : 0, ws);
}

}  // namespace

// A Boolean scalar 0: block header, type and rank, one word.
constexpr uint64_t BOOLEAN_SCALAR_BYTES = 24;

uint64_t scratch_space_left(Workspace* ws) {
    uint64_t used = ws->scratch_next + HEAP_MARGIN;
    return ws->scratch_limit > used ? ws->scratch_limit - used : 0;
}

void lay_down_prototype_in_scratch(uint64_t stored, Workspace* ws) {
    uint64_t at = ws->scratch_next;
    if (stored) {
        build_prototype(scratch_space_left(ws), at, stored, ws);
    } else {
        if (ws->scratch_limit < ws->scratch_next + BOOLEAN_PROTOTYPE_RESERVE) ws_full_error(ws);
        std::memset(ws_ptr(ws, at), 0, BOOLEAN_SCALAR_BYTES);
        set_block_size(ws, at, BOOLEAN_SCALAR_BYTES);
        array_type(ws, at) = TYPE_BOOL;
        at += BOOLEAN_SCALAR_BYTES;
    }
    ws->scratch_next = at;
}

MonadicFamily monadic_family(uint8_t argument_type, uint8_t result_type) {
    int argument = type_column(argument_type), result = type_column(result_type);
    if (argument < 0 || result < 0) return MONADIC_FAMILY_NONE;
    return MONADIC_FAMILIES[argument * 4 + result];
}

int monadic_scalar_apply(Workspace* ws) {
    const ElementCursor& argument = cursor_at(ws, RIGHT_CURSOR_POS);
    if (argument.flags & CF_EMPTY) return 0;
    uint32_t table_offset = function_code(ws);
    uint8_t argument_type = cursor_type(ws, RIGHT_CURSOR_POS);
    MonadicFamily family = monadic_family(argument_type, cursor_type(ws, RESULT_CURSOR_POS));
    // A single Boolean whose word was taken before a restart in float keeps
    // it in hand, its position already past it: only the element path reads
    // it from there.
    bool word_in_hand = argument_type == TYPE_BOOL && argument.bits_left != 0;
    if (family != MONADIC_FAMILY_NONE && !word_in_hand) {
        int answer = run_fast_loop(family, table_offset, ws_ptr(ws, cursor_data(ws, RESULT_CURSOR_POS)),
                                   ws_ptr(ws, cursor_data(ws, RIGHT_CURSOR_POS)),
                                   cursor_at(ws, RESULT_CURSOR_POS).count, ws);
        if (answer != KERNEL_NO_OPERATION) return answer;
    }
    return apply_extended(table_offset, ws);
}

namespace {

// The one element at `data` of an argument of type `argument_type` run
// through its kernel, again in float when the kernel asks, and made the
// result: a scalar ended through place_single_result when `place`, else
// pushed as a result of `rank` axes of length 1 (over the block of the
// item at `donor` where it can).  The executor state that follows, or 0
// when no kernel has the case.
int monadic_single_element(uint32_t& flags, uint8_t argument_type, uint8_t* data, unsigned rank, uint64_t donor,
                           bool place, Workspace* ws) {
    for (;;) {
        uint8_t result_type = result_element_type(flags, 0, argument_type);
        MonadicFamily family = monadic_family(argument_type, result_type);
        if (family == MONADIC_FAMILY_NONE) return 0;
        uint64_t element = 0;
        int answer = run_fast_loop(family, function_code(ws), reinterpret_cast<uint8_t*>(&element), data, 1,
                                   ws);
        if (answer == KERNEL_DONE && place) return place_single_result(0, donor, result_type, element, ws);
        int settled = settle_single_result(answer, donor, rank, result_type, element, flags, ws);
        if (settled != SINGLE_RESTART) return settled == SINGLE_PUSHED ? STATE_FUNCTION_RESULT : 0;
    }
}

// The commonest functions of one Boolean or integer element (Booleans as
// 0 and 1) whose result of `result_type` is computed exactly: negation,
// magnitude and identities that stay in range, signum, and not of 0 or 1.
// False for every other case, which the kernels settle with its restarts
// and errors.
bool direct_monadic(unsigned index, uint8_t result_type, int64_t a, uint64_t& element) {
    int64_t r;
    if (result_type == TYPE_BOOL) {
        if (index != SCALAR_NOT || uint64_t(a) > 1) return false;
        element = uint64_t(a ^ 1) << 63;
        return true;
    }
    if (result_type != TYPE_INT) return false;
    switch (index) {
    case SCALAR_MINUS:
        if (__builtin_sub_overflow(int64_t(0), a, &r)) return false;
        break;
    case SCALAR_RESIDUE:
        if (a == INT64_MIN) return false;
        r = a < 0 ? -a : a;
        break;
    case SCALAR_TIMES: r = (a > 0) - (a < 0); break;
    case SCALAR_PLUS: case SCALAR_CEILING: case SCALAR_FLOOR: r = a; break;
    default: return false;
    }
    element = uint64_t(r);
    return true;
}

}  // namespace

bool monadic_scalar_single(uint32_t& flags, unsigned rank, Workspace* ws) {
    if (!(cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_SINGLE)) return false;
    return monadic_single_element(flags, cursor_type(ws, RIGHT_CURSOR_POS),
                                  ws_ptr(ws, cursor_data(ws, RIGHT_CURSOR_POS)), rank, 0, false, ws) != 0;
}

int monadic_single_direct(uint32_t& flags, uint64_t argument, uint64_t donor, Workspace* ws) {
    // A Boolean or integer scalar (its type byte, a zero byte and a rank
    // field of 0 read 5 or 7) through the commonest functions.
    uint32_t head = array_header_word(ws, argument);
    if ((head & ~2u) == TYPE_BOOL) {
        uint8_t result_type = result_element_type(flags, 0, header_type(head));
        int64_t a = ws_load<int64_t>(ws, argument + ARRAY_SHAPE);
        if (head == TYPE_BOOL) a = int64_t(uint64_t(a) >> 63);
        uint64_t element;
        if (direct_monadic(function_code(ws) / 4, result_type, a, element))
            return place_single_result(0, donor, result_type, element, ws);
    }
    unsigned rank;
    uint8_t* data = single_number(argument, rank, ws);
    if (!data) return 0;
    // The kernels read the argument's type where the right cursor keeps it.
    uint8_t type = array_type(ws, argument);
    cursor_type(ws, RIGHT_CURSOR_POS) = type;
    return monadic_single_element(flags, type, data, rank, donor, rank == 0, ws);
}

uint32_t monadic_scalar_nested(uint32_t flags, Workspace* ws) {
    // In scratch mode nothing moves, so the result's offset holds throughout.
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    if (cursor_at(ws, RESULT_CURSOR_POS).count == 0) lay_down_empty_prototype(ws);
    while (cursor_at(ws, RESULT_CURSOR_POS).count != 0) {
        save_result_cursor(ws);
        save_right_cursor(ws);
        ws_u64(ws, result + cursor_at(ws, RESULT_CURSOR_POS).position) = ws->scratch_next - result;
        cursor_enter_item(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, RIGHT_ARGUMENT_SLOT_POS, ws);
        if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) {
            alloc_result_like(RIGHT_CURSOR_POS, flags, ws);
            if (ws->depth_budget < 1) system_limit_error_10(ws);
            --ws->depth_budget;
            monadic_scalar_nested(flags, ws);
            ++ws->depth_budget;
        } else {
            apply_to_simple_item(flags, ws);
        }
        // A restart in float for one item holds for that item only.
        argument_domain(ws) = flags;
        restore_right_cursor(ws);
        restore_result_cursor(ws);
        ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
        r.position += 8;
        --r.count;
        ElementCursor& a = cursor_at(ws, RIGHT_CURSOR_POS);
        a.position += a.stride;
    }
    set_block_size(ws, result, ws->scratch_next - result);
    return flags;
}

uint64_t build_prototype(uint64_t space_left, uint64_t& at, uint64_t source, Workspace* ws) {
    bool nested = array_type(ws, source) == TYPE_NESTED;
    unsigned rank_field = array_rank_field(ws, source);
    uint64_t n = array_element_count(ws, source);
    uint64_t header = ARRAY_SHAPE + 2 * uint64_t(rank_field);
    uint64_t bytes = header + (nested ? 8 * n : data_bytes_for(TYPE_BOOL, n));
    if (bytes > space_left) ws_full_error(ws);

    uint64_t block = at;
    std::memset(ws_ptr(ws, block), 0, bytes);
    array_type(ws, block) = nested ? TYPE_NESTED : TYPE_BOOL;
    array_rank_field(ws, block) = uint16_t(rank_field);
    std::memcpy(array_shape(ws, block), array_shape(ws, source), 2 * uint64_t(rank_field));
    space_left -= bytes;
    at += bytes;

    if (nested) {
        if (ws->depth_budget < 1) system_limit_error_10(ws);
        --ws->depth_budget;
        uint64_t source_items = source + header;
        if (n == 0) {
            if (block_size(ws, source) >= header + STORED_PROTOTYPE_MINIMUM)
                space_left = build_prototype(space_left, at, source_items, ws);
        }
        for (uint64_t i = 0; i < n; ++i) {
            ws_u64(ws, block + header + 8 * i) = at - block;
            space_left = build_prototype(space_left, at, source + ws_u64(ws, source_items + 8 * i), ws);
        }
        ++ws->depth_budget;
    }
    set_block_size(ws, block, at - block);
    return space_left;
}

int monadic_float_to_int_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count,
                              Workspace* ws) {
    const double* x = reinterpret_cast<const double*>(*source);
    int64_t* r = reinterpret_cast<int64_t*>(*result);
    unsigned index = table_offset / 4;
    if (index == SCALAR_TIMES) {
        for (uint64_t i = 0; i < count; ++i) r[i] = (x[i] > 0) - (x[i] < 0);
    } else if (index == SCALAR_FLOOR || index == SCALAR_CEILING) {
        double ct = ct_as_double(ws);
        for (uint64_t i = 0; i < count; ++i) {
            poll_element_counter(count - i, ws);
            double v = index == SCALAR_FLOOR ? tolerant_floor_double(x[i], ct) : float_tolerant_ceiling(x[i], ct);
            if (!(v >= -INTEGER_RANGE && v < INTEGER_RANGE)) return ELEMENT_OVERFLOW;
            r[i] = int64_t(v);
        }
    } else {
        return KERNEL_NO_OPERATION;
    }
    *result += count * 8;
    *source += count * 8;
    return KERNEL_DONE;
}

int monadic_int_to_float_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count,
                              Workspace* ws) {
    const int64_t* x = reinterpret_cast<const int64_t*>(*source);
    double* r = reinterpret_cast<double*>(*result);
    switch (table_offset / 4) {
    case SCALAR_CIRCLE:
        for (uint64_t i = 0; i < count; ++i) r[i] = float_pi_times(double(x[i]), ws);
        break;
    case SCALAR_ZERO:
        std::fill_n(r, count, 0.0);
        break;
    case SCALAR_TIMES:
        for (uint64_t i = 0; i < count; ++i) r[i] = (x[i] > 0) - (x[i] < 0);
        break;
    case SCALAR_PLUS: case SCALAR_CEILING: case SCALAR_FLOOR:
        for (uint64_t i = 0; i < count; ++i) r[i] = double(x[i]);
        break;
    case SCALAR_MINUS:
        // 0 − x, so that 0 gives +0.
        for (uint64_t i = 0; i < count; ++i) r[i] = 0.0 - double(x[i]);
        break;
    case SCALAR_RESIDUE:
        for (uint64_t i = 0; i < count; ++i) r[i] = std::fabs(double(x[i]));
        break;
    case SCALAR_LOG:
        for (uint64_t i = 0; i < count; ++i) {
            poll_element_counter(count - i, ws);
            r[i] = float_ln(double(x[i]), ws);
        }
        break;
    case SCALAR_POWER:
        for (uint64_t i = 0; i < count; ++i) {
            poll_element_counter(count - i, ws);
            r[i] = float_exp(double(x[i]), ws);
        }
        break;
    case SCALAR_DIVIDE:
        for (uint64_t i = 0; i < count; ++i) {
            if (x[i] == 0) domain_error(ws);
            r[i] = 1.0 / double(x[i]);
        }
        break;
    default:
        return KERNEL_NO_OPERATION;
    }
    *result += count * 8;
    *source += count * 8;
    return KERNEL_DONE;
}
