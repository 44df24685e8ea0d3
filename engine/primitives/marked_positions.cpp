// Marked positions and marked structures for selective assignment.
//
// The marked structure is laid down in scratch mode behind its outer block,
// each level's header and item table before its items, so that the whole
// copy is one block when scratch mode ends.
#include "engine/primitives/marked_positions.h"

#include <cstring>

#include "engine/core/interrupts.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/indexed_assignment.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"

namespace {

void write_marks(uint64_t data, uint64_t n, uint64_t first, Workspace* ws) {
    for (uint64_t j = 0; j < n; ++j) {
        poll_element_counter(j + 1, ws);
        ws_u64(ws, data + 8 * j) = POSITION_MARK + first + j;
    }
}

// Lays down the marked copy of `array` in the scratch area; `marked`
// counts the simple elements marked so far.  Returns the copy's offset.
uint64_t mark_level(uint64_t array, uint64_t& marked, Workspace* ws) {
    uint64_t n = array_element_count(ws, array);
    unsigned rank_field = array_rank_field(ws, array);
    if (array_type(ws, array) != TYPE_NESTED) {
        uint64_t bytes = ARRAY_SHAPE + 2 * uint64_t(rank_field) + 8 * n;
        uint64_t at = take_scratch(bytes, 0, ws);
        std::memset(ws_ptr(ws, at), 0, ARRAY_SHAPE);
        set_block_size(ws, at, bytes);
        array_type(ws, at) = TYPE_INT;
        array_rank_field(ws, at) = uint16_t(rank_field);
        std::memcpy(array_shape(ws, at), array_shape(ws, array), 2 * uint64_t(rank_field));
        write_marks(at + array_data_offset(ws, at), n, marked, ws);
        marked += n;
        return at;
    }
    uint64_t level = nested_header_to_scratch(array, ws);
    uint64_t table = level + array_data_offset(ws, level);
    if (--ws->depth_budget < 0) {
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        system_limit_error_10(ws);
    }
    for (uint64_t i = 0; i < n; ++i) ws_u64(ws, table + 8 * i) = mark_level(nested_item(ws, array, i), marked, ws) - level;
    ++ws->depth_budget;
    set_block_size(ws, level, ws->scratch_next - level);
    return level;
}

// Bytes the marked copies of the items of the nested array `array` take in
// the scratch area: each item's header and shape and a word for each of its
// elements, at every depth.  Beyond any workspace past the depth that the
// marking allows, where it stops with an error of its own.
uint64_t marked_items_bytes(uint64_t array, int16_t depth, Workspace* ws) {
    if (depth < 0) return ROOM_BEYOND_ANY_WORKSPACE;
    uint64_t bytes = 0;
    uint64_t n = array_element_count(ws, array);
    for (uint64_t i = 0; i < n && bytes < ROOM_BEYOND_ANY_WORKSPACE; ++i) {
        uint64_t item = nested_item(ws, array, i);
        bytes += ARRAY_SHAPE + 2 * uint64_t(array_rank_field(ws, item)) + 8 * array_element_count(ws, item);
        if (array_type(ws, item) == TYPE_NESTED) bytes += marked_items_bytes(item, int16_t(depth - 1), ws);
    }
    return bytes;
}

}  // namespace

uint64_t build_marked_positions(Workspace* ws) {
    check_interrupt(ws);
    uint64_t slot = cursor_at(ws, LEFT_CURSOR_POS).slot;
    unsigned rank_field = array_rank_field(ws, ws_u64(ws, slot));
    uint64_t n = array_element_count(ws, ws_u64(ws, slot));
    uint64_t* shape = alloc_array(int64_t(n), rank_field, TYPE_INT, 0, ws);
    std::memcpy(shape, array_shape(ws, ws_u64(ws, slot)), 2 * uint64_t(rank_field));
    uint64_t result = new_array_block(ws);
    write_marks(result + array_data_offset(ws, result), n, 0, ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return POSITION_MARK + n;
}

uint64_t build_marked_structure(Workspace* ws) {
    uint64_t slot = cursor_at(ws, LEFT_CURSOR_POS).slot;
    unsigned rank_field = array_rank_field(ws, ws_u64(ws, slot));
    uint64_t n = array_element_count(ws, ws_u64(ws, slot));
    // The outer block goes at the heap top and its items right behind it:
    // the heap is compacted first unless that room holds them all.
    uint64_t outer_bytes = ARRAY_SHAPE + 2 * uint64_t(rank_field) + 8 * n + 16;
    compact_heap_unless_room(
        new_block_room(outer_bytes) + marked_items_bytes(ws_u64(ws, slot), NESTING_DEPTH_BUDGET - 1, ws), ws);
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    uint64_t* shape = alloc_array(int64_t(n), rank_field, TYPE_NESTED, 0, ws);
    std::memcpy(shape, array_shape(ws, ws_u64(ws, slot)), 2 * uint64_t(rank_field));
    uint64_t outer = new_array_block(ws);
    uint64_t table = outer + array_data_offset(ws, outer);
    uint64_t array = ws_u64(ws, slot);
    uint64_t marked = 0;
    enter_scratch_mode(ws);
    for (uint64_t i = 0; i < n; ++i)
        ws_u64(ws, table + 8 * i) = mark_level(nested_item(ws, array, i), marked, ws) - outer;
    leave_scratch_mode(outer, ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return POSITION_MARK + marked;
}
