// Scalar functions with an axis and on nested arguments.
//
// With an axis, the result has the higher argument's shape and each of its
// elements pairs with the lower argument's element at its coordinates
// along the axes.  When the axes are the trailing ones the lower argument
// is applied to each block of the higher as a whole, by the element-wise
// driver and its fast kernels; otherwise the pairs go one by one through
// the extended registers.
//
// With a nested argument the result is a nested array built in the
// scratch area: for each pair of corresponding elements the cursors are
// saved, both cursors enter their element (an item array, or a simple
// element made single), and the pair is applied as a whole — recursively
// when either item is nested — behind the items already laid down.
#include "engine/primitives/scalar_axis_nested.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/scalar.h"
#include "engine/primitives/scalar_dyadic.h"
#include "engine/primitives/scalar_monadic.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"

namespace {


using AxisWords = std::array<uint64_t, MAX_RANK>;

// Which element of each argument pairs with result element k: the same
// element (or the one element of a single argument), or along the axes.
struct Pairing {
    bool by_axis = false;
    uint64_t lower = 0;  // cursor of the lower argument
    unsigned higher_rank = 0;
    AxisWords higher_shape{};
    AxisWords lower_step{};  // per axis of the higher: its stride in the lower, 0 off the axes

    uint64_t lower_index(uint64_t k) const {
        uint64_t index = 0;
        for (unsigned axis = higher_rank; axis-- > 0;) {
            index += (k % higher_shape[axis]) * lower_step[axis];
            k /= higher_shape[axis];
        }
        return index;
    }
    uint64_t index(uint64_t cursor, uint64_t k) const {
        return by_axis && cursor == lower ? lower_index(k) : k;
    }
};

// ------------------------------------------------------------ cursor frames

// The three cursors with their registers and the argument slots, kept
// below the scratch area's limit while an item is applied.
constexpr uint64_t REGISTER_BYTES = 16;
constexpr uint64_t CURSOR_FRAME_BYTES = 3 * (sizeof(ElementCursor) + REGISTER_BYTES) + 16;
constexpr uint64_t FRAME_CURSORS[] = {LEFT_CURSOR_POS, RIGHT_CURSOR_POS, RESULT_CURSOR_POS};

void save_cursors(Workspace* ws) {
    if (ws->scratch_limit < ws->scratch_next + CURSOR_FRAME_BYTES) ws_full_error(ws);
    ws->scratch_limit -= CURSOR_FRAME_BYTES;
    uint64_t at = ws->scratch_limit;
    for (uint64_t cursor : FRAME_CURSORS) {
        std::memcpy(ws_ptr(ws, at), ws_ptr(ws, cursor), sizeof(ElementCursor));
        std::memcpy(ws_ptr(ws, at + sizeof(ElementCursor)), ws_ptr(ws, cursor_value_slot(ws, cursor)), REGISTER_BYTES);
        at += sizeof(ElementCursor) + REGISTER_BYTES;
    }
    ws_u64(ws, at) = left_argument_slot(ws);
    ws_u64(ws, at + 8) = right_argument_slot(ws);
}

void restore_cursors(Workspace* ws) {
    uint64_t at = ws->scratch_limit;
    for (uint64_t cursor : FRAME_CURSORS) {
        std::memcpy(ws_ptr(ws, cursor), ws_ptr(ws, at), sizeof(ElementCursor));
        std::memcpy(ws_ptr(ws, cursor_value_slot(ws, cursor)), ws_ptr(ws, at + sizeof(ElementCursor)), REGISTER_BYTES);
        at += sizeof(ElementCursor) + REGISTER_BYTES;
    }
    left_argument_slot(ws) = ws_u64(ws, at);
    right_argument_slot(ws) = ws_u64(ws, at + 8);
    ws->scratch_limit += CURSOR_FRAME_BYTES;
}

// ------------------------------------------------------------ simple arguments

// The element-wise driver over the whole result, redone in float when an
// integer result does not fit.
int apply_elementwise(uint64_t donor, uint32_t flags, Workspace* ws) {
    for (;;) {
        alloc_result_like(donor, flags, ws);
        if (scalar_dyadic_driver(ws) == 0) return STATE_FUNCTION_RESULT;
        flags = restart_in_float(ws);
    }
}

// Element i of the cursor's array into the cursor's register.
void element_to_register(uint64_t i, uint64_t cursor, Workspace* ws) {
    uint64_t data = cursor_array(ws, cursor) + cursor_at(ws, cursor).start;
    element_to_extended(i, data, cursor_type(ws, cursor), ws);
    cursor_value(ws, cursor) = ext_r(ws);
}

// The pairs one at a time through the extended registers: 0 when the
// result is complete, 4 when it must be redone in float.
int apply_pairwise(const Pairing& pairing, uint64_t higher, Workspace* ws) {
    uint32_t code = routine_for(dyadic_extended_codes, function_code(ws));
    WorkPoll poll(ws);
    for (uint64_t k = 0;; ++k) {
        element_to_register(pairing.lower_index(k), pairing.lower, ws);
        cursor_next_extended(higher, ws);
        dyadic_extended_operation(code, ws);
        switch (cursor_store_extended(ws)) {
        case STORE_COMPLETE: return KERNEL_DONE;
        case STORE_NOT_INTEGER: return ELEMENT_OVERFLOW;
        default: break;
        }
        poll.count(1);
    }
}

// The lower argument applied to each block of the higher in turn (the axes
// are the higher's last ones): the lower is rewound and the higher and the
// result cursors are placed on the block.
int apply_blockwise(uint64_t lower, uint64_t higher, Workspace* ws) {
    uint64_t block = cursor_at(ws, lower).count;
    uint64_t blocks = cursor_at(ws, RESULT_CURSOR_POS).count / block;
    uint64_t higher_bytes = cursor_type(ws, higher) == TYPE_BOOL ? block / 8 : block * element_size_of_type(cursor_type(ws, higher));
    uint8_t result_type = cursor_type(ws, RESULT_CURSOR_POS);
    uint64_t result_bytes = result_type == TYPE_BOOL ? block / 8 : block * element_size_of_type(result_type);
    for (uint64_t b = 0; b < blocks; ++b) {
        cursor_rewind(lower, ws);
        ElementCursor& h = cursor_at(ws, higher);
        h.position = h.start + b * higher_bytes;
        h.bits_left = 0;
        ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
        r.position = r.start + b * result_bytes;
        r.bits_left = 0;
        r.count = block;
        if (int answer = scalar_dyadic_driver(ws)) return answer;
    }
    return 0;
}

// ------------------------------------------------------------ nested arguments


// The prototype item of an empty nested result: from the right argument
// when it is empty, else from the left; a nested one gives the prototype
// of its stored prototype item, a simple one a Boolean scalar 0.
void lay_down_empty_prototype(Workspace* ws) {
    uint64_t cursor = cursor_at(ws, RIGHT_CURSOR_POS).count == 0 ? RIGHT_CURSOR_POS : LEFT_CURSOR_POS;
    uint64_t argument = cursor_array(ws, cursor);
    lay_down_prototype_in_scratch(cursor_type(ws, cursor) == TYPE_NESTED ? stored_prototype(ws, argument) : 0, ws);
}

// A nested result with the shape of the donor cursor's array.
void alloc_nested_like(uint64_t donor, uint32_t flags, Workspace* ws) {
    uint8_t type = cursor_type(ws, donor);
    cursor_type(ws, donor) = TYPE_NESTED;
    alloc_result_like(donor, flags, ws);
    cursor_type(ws, donor) = type;
}

// Under = and ≠ a nested result whose items are all simple scalars of one
// kind becomes a simple array.
void simplify_result(uint32_t flags, Workspace* ws) {
    if (!(flags & EF_SIMPLIFY_NESTED)) return;
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    uint64_t n = array_element_count(ws, result);
    if (n == 0) return;
    uint8_t type = common_item_type(n, result + array_data_offset(ws, result), result, ws);
    if (type != TYPE_NESTED) gather_with_fill(type, cursor_at(ws, RESULT_CURSOR_POS).slot, ws);
}

// Places an argument cursor on its element of the pair (a single cursor
// stays on its one element) and enters that element.
void enter_element(uint64_t cursor, uint32_t mask, uint64_t slot, uint64_t index, Workspace* ws) {
    if (!(cursor_at(ws, cursor).flags & CF_SINGLE)) cursor_seek(index, cursor, ws);
    cursor_enter_item(mask, cursor, slot, ws);
}

void apply_nested(const Pairing& pairing, uint32_t flags, Workspace* ws);

// One pair of items into the result position in hand.
void apply_pair(uint32_t flags, Workspace* ws) {
    uint64_t donor = shape_donor(ws);
    bool nested = cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED || cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED;
    if (nested) {
        alloc_nested_like(donor, flags, ws);
        if (ws->depth_budget < 1) system_limit_error_10(ws);
        --ws->depth_budget;
        apply_nested(Pairing{}, flags, ws);
        ++ws->depth_budget;
        simplify_result(flags, ws);
        return;
    }
    for (;;) {
        alloc_result_like(donor, flags, ws);
        if (scalar_dyadic_driver(ws) == 0) return;
        uint64_t abandoned;
        flags = restart_in_float_scratch(abandoned, ws);
    }
}

// Fills the nested result of the result cursor, one item per element.
// Polls by the bytes each item's result takes: an item may be a whole
// array, and many small ones add up.
void apply_nested(const Pairing& pairing, uint32_t flags, Workspace* ws) {
    // In scratch mode nothing moves, so the result's offset holds throughout.
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    if (cursor_at(ws, RESULT_CURSOR_POS).count == 0) lay_down_empty_prototype(ws);
    WorkPoll poll(ws);
    for (uint64_t k = 0; cursor_at(ws, RESULT_CURSOR_POS).count != 0; ++k) {
        uint64_t item_start = ws->scratch_next;
        uint8_t fast_path = ws->alloc_flags & AF_NO_FAST_PATH;
        save_cursors(ws);
        ws_u64(ws, result + cursor_at(ws, RESULT_CURSOR_POS).position) = ws->scratch_next - result;
        enter_element(LEFT_CURSOR_POS, CHAR_MASK_LEFT, LEFT_ARGUMENT_SLOT_POS, pairing.index(LEFT_CURSOR_POS, k), ws);
        enter_element(RIGHT_CURSOR_POS, CHAR_MASK_RIGHT, RIGHT_ARGUMENT_SLOT_POS,
                      pairing.index(RIGHT_CURSOR_POS, k), ws);
        apply_pair(flags, ws);
        // A restart in float for one item holds for that item only.
        argument_domain(ws) = flags;
        ws->alloc_flags = uint8_t((ws->alloc_flags & ~AF_NO_FAST_PATH) | fast_path);
        restore_cursors(ws);
        ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
        r.position += 8;
        --r.count;
        poll.count(ws->scratch_next - item_start);
    }
    set_block_size(ws, result, ws->scratch_next - result);
}

// Bytes of a scalar function's nested result, with items begun again in
// float, for each byte of its nested argument paired with one element of a
// simple one: a Boolean element becomes 16 bytes at most, twice over.
constexpr uint64_t NESTED_PAIR_RESULT_PER_BYTE = 256;

// More than the nested application takes above the heap top when one
// argument is simple: each of its elements, or the one element extended,
// pairs with the nested argument or with an item of it, so the result
// holds at most one widened copy of the nested argument for each of them.
// Two nested arguments have no such bound.
uint64_t nested_pair_room(Workspace* ws) {
    bool left_nested = cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED;
    if (left_nested && cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) return ROOM_BEYOND_ANY_WORKSPACE;
    uint64_t nested = cursor_array(ws, left_nested ? LEFT_CURSOR_POS : RIGHT_CURSOR_POS);
    uint64_t simple = cursor_array(ws, left_nested ? RIGHT_CURSOR_POS : LEFT_CURSOR_POS);
    uint64_t pairs = array_element_count(ws, simple) + 1;
    uint64_t table = new_block_room(ARRAY_SHAPE + 8 * uint64_t(MAX_RANK) + room_for(pairs, 16));
    return 2 * (table + room_for(pairs, room_for(block_size(ws, nested), NESTED_PAIR_RESULT_PER_BYTE)));
}

// The nested application at the top: the result is allocated on the heap
// shaped like the donor, then filled in the scratch area behind it.  The
// holes in the heap are closed past the threshold only when the room above
// the heap top may be too small for it.
int run_nested(uint64_t donor, const Pairing& pairing, uint32_t flags, Workspace* ws) {
    compact_heap_when_short(nested_pair_room(ws), ws);
    alloc_nested_like(donor, flags, ws);
    ws->alloc_flags |= AF_SCRATCH;
    ws->scratch_next = ws->heap_top - 8;
    ws->scratch_limit = ws->stack_top;
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    apply_nested(pairing, flags, ws);
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws->heap_top = ws->scratch_next + 8;
    simplify_result(flags, ws);
    return STATE_FUNCTION_RESULT;
}

bool either_nested(Workspace* ws) {
    return cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED || cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED;
}

// No axis that changes anything: the ordinary conforming application.
int apply_without_axis(uint32_t flags, Workspace* ws) {
    if (either_nested(ws)) return scalar_apply_nested_arguments(flags, ws);
    return apply_elementwise(shape_donor(ws), flags, ws);
}

// The axes of the descriptor as indices of the higher argument, in
// increasing order; `count` receives their number.
AxisWords read_axes(uint64_t descriptor, uint32_t flags, unsigned higher_rank, uint64_t& count, Workspace* ws) {
    uint64_t listed[MAX_RANK];
    uint64_t first = 0;
    parse_axis_list(first, 4 * higher_rank, count, flags, listed, descriptor, ws);
    AxisWords axes{};
    std::copy_n(listed, count, axes.begin());
    std::sort(axes.begin(), axes.begin() + count);
    return axes;
}

}  // namespace

int scalar_apply_with_axis(uint64_t descriptor, uint32_t flags, Workspace* ws) {
    unsigned left_rank = array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS));
    unsigned right_rank = array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS));
    bool left_lower = left_rank <= right_rank;
    uint64_t lower = left_lower ? LEFT_CURSOR_POS : RIGHT_CURSOR_POS;
    uint64_t higher = left_lower ? RIGHT_CURSOR_POS : LEFT_CURSOR_POS;
    unsigned lower_rank = std::min(left_rank, right_rank), higher_rank = std::max(left_rank, right_rank);

    uint64_t count = 0;
    AxisWords axes = read_axes(descriptor, flags, higher_rank, count, ws);
    if (count != lower_rank) {
        if (lower_rank == 0 && higher_rank == 1) return apply_without_axis(flags, ws);
        axis_error(ws);
    }
    if (lower_rank == 0 || lower_rank == higher_rank) return apply_without_axis(flags, ws);

    Pairing pairing;
    pairing.by_axis = true;
    pairing.lower = lower;
    pairing.higher_rank = higher_rank;
    const uint64_t* higher_shape = array_shape(ws, cursor_array(ws, higher));
    const uint64_t* lower_shape = array_shape(ws, cursor_array(ws, lower));
    std::copy_n(higher_shape, higher_rank, pairing.higher_shape.begin());
    uint64_t step = 1;
    for (uint64_t j = count; j-- > 0;) {
        if (lower_shape[j] != higher_shape[axes[j]]) length_error(ws);
        pairing.lower_step[axes[j]] = step;
        step *= lower_shape[j];
    }
    if (either_nested(ws)) return run_nested(higher, pairing, flags, ws);

    bool trailing = axes[0] == higher_rank - lower_rank;
    uint64_t block = cursor_at(ws, lower).count;
    for (;;) {
        alloc_result_like(higher, flags, ws);
        bool bits = cursor_type(ws, higher) == TYPE_BOOL || cursor_type(ws, RESULT_CURSOR_POS) == TYPE_BOOL;
        int answer = 0;
        if (cursor_at(ws, RESULT_CURSOR_POS).count != 0)
            answer = trailing && (!bits || block % 64 == 0) ? apply_blockwise(lower, higher, ws)
                                                            : apply_pairwise(pairing, higher, ws);
        if (answer == 0) return STATE_FUNCTION_RESULT;
        flags = restart_in_float(ws);
    }
}

int scalar_apply_nested_arguments(uint32_t flags, Workspace* ws) {
    return run_nested(shape_donor(ws), Pairing{}, flags, ws);
}
