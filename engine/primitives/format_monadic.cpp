// Monadic format through the display's picture mode.
//
// The characters are captured in the free room above the heap top, where
// the result's data goes, so nothing may move until the result is made:
// the heap is compacted first, leaving all the free room there, unless the
// room above the top already holds more than a numeric or nested argument
// can need (compacting before every format would cost time in proportion
// to the whole heap).  A nested argument is first laid out as a picture at
// the heap top; the picture is printed into the capture just past itself
// and the room of the result's header, becomes a heap block for a moment so
// that the result can be allocated behind it, and is freed.
#include "engine/primitives/format_monadic.h"

#include "engine/core/display.h"
#include "engine/core/session_output.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/rotate_transpose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/heap_stress.h"

namespace {

// Bytes the operand stack gives up for the result's own item, pushed before
// its block is allocated.
constexpr uint64_t RESULT_ITEM_BYTES = 16;

// More than the capture and the result of the simple array `right` can
// take above the heap top: its cells, the result's header and block, the
// margins kept below the operand stack and the result's stack item.  An
// array of references or of complex numbers captures nothing before its
// NONCE ERROR.  The count cannot overflow, as each element takes at least a
// bit of the workspace.
uint64_t simple_format_room(uint64_t right, Workspace* ws) {
    unsigned rank = array_rank(ws, right);
    uint64_t header = ARRAY_SHAPE + 8 * uint64_t(rank == 0 ? 1 : rank) + 16;
    return NUMBER_CELL_BYTES * array_element_count(ws, right) + header + HEAP_MARGIN + CAPTURE_MARGIN +
           RESULT_ITEM_BYTES;
}

// Control characters inside a nested picture are shown as blanks, so that
// a carriage return in a character item cannot break the picture's lines.
struct ControlCharactersAsBlanks {
    Workspace* ws;
    explicit ControlCharactersAsBlanks(Workspace* w) : ws(w) { ws->aux_flags |= AUX_CONTROL_AS_BLANKS; }
    ~ControlCharactersAsBlanks() { ws->aux_flags &= uint8_t(~AUX_CONTROL_AS_BLANKS); }
    ControlCharactersAsBlanks(const ControlCharactersAsBlanks&) = delete;
    ControlCharactersAsBlanks& operator=(const ControlCharactersAsBlanks&) = delete;
};

void format_simple(uint64_t right, Workspace* ws) {
    unsigned rank = array_rank(ws, right);
    unsigned result_rank = rank == 0 ? 1 : rank;
    uint64_t data = ws->heap_top + ARRAY_SHAPE + 8 * uint64_t(result_rank);
    DisplayCapture saved = begin_display_capture(data, ws);
    display_array(right, ws);
    uint64_t chars = ws->capture_pointer - data;
    uint32_t lines = end_display_capture(saved, ws);

    // Nothing can have moved: the result lands at the heap top, over the
    // captured characters.
    uint64_t* shape;
    {
        HeapStressStill still;
        shape = alloc_array(int64_t(chars), 4 * result_rank, TYPE_CHAR, 0, ws);
    }
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (rank <= 1) {
        shape[0] = chars;
        return;
    }
    for (unsigned axis = 0; axis < rank; ++axis) shape[axis] = array_shape(ws, right)[axis];
    if (chars != 0) shape[rank - 1] = chars / lines;
}

void format_nested(uint64_t right, Workspace* ws) {
    uint64_t picture;
    uint64_t chars;
    uint32_t lines;
    bool matrix;
    {
        ControlCharactersAsBlanks blanks(ws);
        ws->depth_budget = NESTING_DEPTH_BUDGET;
        matrix = has_rank_two_or_more(right, ws);
        ws->depth_budget = NESTING_DEPTH_BUDGET;
        DisplayCapture saved = begin_display_capture(ws->heap_top, ws);
        ws->alloc_flags |= AF_SCRATCH;
        picture = format_nested_display(right, ws);
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        uint64_t data = ws->capture_pointer + 8 + ARRAY_SHAPE + (matrix ? 16 : 8);
        ws->capture_pointer = data;
        ws->output_line_count = 1;
        ws->column = 0;
        display_simple_array(picture, ws);
        chars = ws->capture_pointer - data;
        lines = end_display_capture(saved, ws);
    }

    // The picture becomes the heap's last block and the result the block
    // after it; the room is tested first, against the limit the allocation
    // tests (which keeps the session's reserve while a function runs), so
    // that the picture is never left in the heap by a failed allocation.
    uint64_t result_block = picture + block_size(ws, picture) + 8;
    unsigned rank_field = matrix ? 8 : 4;
    uint64_t result_bytes = block_size_for(chars + 2 * uint64_t(rank_field) + 4);
    if (result_block + result_bytes + HEAP_MARGIN + RESULT_ITEM_BYTES >= room_limit(ws)) ws_full_error(ws);
    ws->heap_top = result_block;
    uint64_t* shape;
    {
        HeapStressStill still;
        shape = alloc_array(int64_t(chars), rank_field, TYPE_CHAR, 0, ws);
    }
    if (matrix) {
        shape[0] = lines;
        shape[1] = chars / lines;
    } else {
        shape[0] = chars;
    }
    free_block(picture, ws);
}

}  // namespace

bool has_rank_two_or_more(uint64_t array, Workspace* ws) {
    if (array_rank(ws, array) >= 2) return true;
    if (array_type(ws, array) != TYPE_NESTED) return false;
    enter_nesting_level(ws);
    uint64_t n = array_element_count(ws, array);
    bool found = false;
    for (uint64_t i = 0; i < n && !found; ++i) found = has_rank_two_or_more(nested_item(ws, array, i), ws);
    leave_nesting_level(ws);
    return found;
}

void prim_format_monadic(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (array_type(ws, right) == TYPE_CHAR) {
        copy_right_argument(ws);
        return;
    }
    if (array_type(ws, right) == TYPE_NESTED)
        compact_heap_unless_room(nested_picture_room(right, ws) + new_block_room(ARRAY_SHAPE + 16), ws);
    else
        compact_heap_unless_room(simple_format_room(right, ws), ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, right) == TYPE_NESTED)
        format_nested(right, ws);
    else
        format_simple(right, ws);
}
