// Take and drop.  Both reduce to one operation: a box of |amount| along
// each axis, overlapping the right argument at its start (non-negative
// amount) or its end (negative amount); drop turns each amount into the
// take amount that keeps what is not dropped.
//
// The box, the right argument's lengths and the per-axis overlap are local
// records of up to 63 entries; the arguments are re-read through the
// cursors' slots after the result is allocated.
#include "engine/primitives/take_drop.h"

#include <algorithm>
#include <cstring>

#include "engine/core/interrupts.h"
#include "engine/core/number_text.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/rotate_transpose.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"

namespace {

struct Box {
    unsigned rank = 0;
    int64_t amount[MAX_RANK] = {};   // take amounts: the sign says which end
    uint64_t length[MAX_RANK] = {};  // the right argument's lengths (1 each for a scalar)
};

uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// Reads the amounts and the right argument's lengths into `box`.  False
// when an empty axis list makes the result the right argument unchanged.
bool parse_take_drop_left(bool take, Box& box, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    if (array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) > 1) rank_error(ws);
    uint64_t given = cursor_at(ws, LEFT_CURSOR_POS).count;
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, right);

    uint64_t axis_count;
    int32_t fraction;
    int64_t axis;
    uint64_t list;
    if (get_axis_info(axis_count, fraction, axis, list, flags, descriptor, ws)) {
        if (given == 0 || given > uint64_t(MAX_RANK)) length_error(ws);
        box.rank = unsigned(given);
        for (unsigned i = 0; i < box.rank; ++i) box.amount[i] = cursor_next_integer(LEFT_CURSOR_POS, ws);
    } else {
        if (fraction == 1) axis_error(ws);
        uint64_t axes[MAX_RANK];
        uint64_t n = read_axis_list(axes, array_rank_field(ws, right), flags, descriptor, ws);
        if (n != given) axis_error(ws);
        if (n == 0) return false;
        if (rank == 0) rank_error(ws);
        const uint64_t* shape = array_shape(ws, right);
        for (unsigned i = 0; i < rank; ++i) box.amount[i] = take ? int64_t(shape[i]) : 0;
        for (uint64_t j = 0; j < n; ++j) box.amount[axes[j]] = cursor_next_integer(LEFT_CURSOR_POS, ws);
        box.rank = rank;
    }
    if (rank != 0 && rank != box.rank) length_error(ws);
    for (unsigned i = 0; i < box.rank; ++i) box.length[i] = rank == 0 ? 1 : array_shape(ws, right)[i];
    return true;
}

// Writes `count` fill elements at the result's data, polling as it goes
// (a take far past the argument's end fills as much as the amount says).
void prefill(uint64_t to, uint64_t count, uint8_t type, uint64_t fill_entry, Workspace* ws) {
    switch (type) {
        case TYPE_NESTED:
            for_polled_stretches(count, ws, [&](uint64_t first, uint64_t end) {
                for (uint64_t i = first; i < end; ++i) ws_u64(ws, to + 8 * i) = fill_entry;
            });
            return;
        default: {
            uint8_t byte = type == TYPE_CHAR ? APL_BLANK : 0;
            uint64_t bytes = type == TYPE_CHAR ? count : data_bytes_for(type, count);
            for_polled_stretches(bytes, ws, [&](uint64_t first, uint64_t end) {
                std::memset(ws_ptr(ws, to + first), byte, end - first);
            });
            return;
        }
    }
}

// The fill reference of a nested right argument: its first item, or its
// prototype item when it is empty (NONCE ERROR when it keeps none).
uint64_t nested_fill_entry(uint64_t right, Workspace* ws) {
    uint64_t table = array_data_offset(ws, right);
    if (array_element_count(ws, right) != 0) return FILL_ENTRY | ws_u64(ws, right + table);
    if (stored_prototype(ws, right) == 0) nonce_error(ws);
    return FILL_ENTRY | table;
}

// Copies a run of n elements, a poll's block at a time.
void copy_run(uint64_t to, uint64_t j, uint64_t from, uint64_t i, uint64_t n, uint8_t type, Workspace* ws) {
    if (type == TYPE_BOOL) {
        for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
            copy_bits(to, j + first, from, i + first, end - first, ws);
        });
        return;
    }
    uint64_t size = element_size_of_type(type);
    for_polled_stretches(n, ws, [&](uint64_t first, uint64_t end) {
        std::memmove(ws_ptr(ws, to + (j + first) * size), ws_ptr(ws, from + (i + first) * size), (end - first) * size);
    });
}

// The result of take with the amounts of `box`.
void take_box(const Box& box, Workspace* ws) {
    unsigned rank = box.rank;
    uint64_t result_shape[MAX_RANK];
    uint64_t overlap[MAX_RANK];
    uint64_t source_offset[MAX_RANK];
    uint64_t result_offset[MAX_RANK];
    bool overlaps = true;
    for (unsigned i = 0; i < rank; ++i) {
        uint64_t size = magnitude(box.amount[i]);
        uint64_t length = box.length[i];
        result_shape[i] = size;
        overlap[i] = std::min(size, length);
        overlaps = overlaps && overlap[i] != 0;
        bool from_end = box.amount[i] < 0;
        source_offset[i] = from_end && length > size ? length - size : 0;
        result_offset[i] = from_end && size > length ? size - length : 0;
    }

    uint8_t type = cursor_type(ws, RIGHT_CURSOR_POS);
    uint64_t room =
        repeated_items_room(shape_product(result_shape, rank, ws), rank, cursor_array(ws, RIGHT_CURSOR_POS), ws);
    uint64_t count = alloc_shaped_result_in_room(type, rank, result_shape, room, ws);
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t from = right + array_data_offset(ws, right);
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    uint64_t to = result + array_data_offset(ws, result);
    uint64_t overlap_count = overlaps ? shape_product(overlap, rank, ws) : 0;

    if (count != 0) {
        uint64_t fill = type == TYPE_NESTED ? nested_fill_entry(right, ws) : 0;
        if (overlap_count < count) prefill(to, count, type, fill, ws);
        if (overlap_count != 0 && rank == 1 && box.amount[0] >= 0) {
            reshape_fill(overlap_count, ws);
        } else if (overlap_count != 0) {
            // Row by row along the last axis; an odometer over the others.
            unsigned last = rank - 1;
            uint64_t source_stride[MAX_RANK];
            uint64_t result_stride[MAX_RANK];
            source_stride[last] = result_stride[last] = 1;
            for (unsigned i = last; i-- > 0;) {
                source_stride[i] = source_stride[i + 1] * box.length[i + 1];
                result_stride[i] = result_stride[i + 1] * result_shape[i + 1];
            }
            uint64_t counter[MAX_RANK] = {};
            uint64_t rows = overlap_count / overlap[last];
            uint64_t since_poll = 0;
            for (uint64_t row = 0; row < rows; ++row) {
                uint64_t i = source_offset[last];
                uint64_t j = result_offset[last];
                for (unsigned k = 0; k < last; ++k) {
                    i += (source_offset[k] + counter[k]) * source_stride[k];
                    j += (result_offset[k] + counter[k]) * result_stride[k];
                }
                if (type == TYPE_NESTED && overlap[last] < result_shape[last])
                    prefill(to + 8 * (j - result_offset[last]), result_shape[last], type,
                            FILL_ENTRY | ws_u64(ws, from + 8 * i), ws);
                copy_run(to, j, from, i, overlap[last], type, ws);
                for (unsigned k = last; k-- > 0;) {
                    if (++counter[k] < overlap[k]) break;
                    counter[k] = 0;
                }
                poll_after_elements(since_poll, overlap[last], ws);
            }
        }
    }
    if (type == TYPE_NESTED) finish_nested_from_right(ws);
}

}  // namespace

void prim_take(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    Box box;
    bool unchanged = (cursor_at(ws, LEFT_CURSOR_POS).count == 0 && array_rank(ws, right) == 0) ||
                     !parse_take_drop_left(true, box, descriptor, flags, ws);
    if (unchanged) {
        copy_right_argument(ws);
        return;
    }
    take_box(box, ws);
}

void prim_drop(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    Box box;
    bool unchanged = (cursor_at(ws, LEFT_CURSOR_POS).count == 0 && array_rank(ws, right) == 0) ||
                     !parse_take_drop_left(false, box, descriptor, flags, ws);
    if (unchanged) {
        copy_right_argument(ws);
        return;
    }
    // Keep what is not dropped: from the end after a positive amount.
    for (unsigned i = 0; i < box.rank; ++i) {
        uint64_t dropped = magnitude(box.amount[i]);
        uint64_t kept = dropped >= box.length[i] ? 0 : box.length[i] - dropped;
        box.amount[i] = box.amount[i] > 0 ? -int64_t(kept) : int64_t(kept);
    }
    check_interrupt(ws);
    ws->poll_countdown = ws->poll_interval;
    take_box(box, ws);
}
