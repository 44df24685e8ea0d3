// Fill elements and ⊣.
//
// An empty nested array without a stored prototype item has no items to
// take a fill from; its fill is the Boolean 0, as for a simple array.
#include "engine/primitives/fill.h"

#include "engine/core/number_text.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"

namespace {

void push_fill_scalar(bool character, Workspace* ws) {
    alloc_array(1, 0, character ? TYPE_CHAR : TYPE_BOOL, 0, ws);
    ws_store<uint64_t>(ws, new_array_block(ws) + ARRAY_SHAPE, character ? APL_BLANK : 0);
}

// A copy of the stored prototype item of the empty nested array under the
// cursor, or the Boolean 0 when it keeps none.
void push_stored_prototype(uint64_t cursor, Workspace* ws) {
    uint64_t array = cursor_array(ws, cursor);
    if (uint64_t prototype = stored_prototype(ws, array))
        copy_block_as_result(cursor_at(ws, cursor).slot, prototype - array, ws);
    else
        push_fill_scalar(false, ws);
}

}  // namespace

void make_fill_element(uint64_t cursor, Workspace* ws) {
    uint64_t array = cursor_array(ws, cursor);
    uint8_t type = array_type(ws, array);
    if (type != TYPE_NESTED) {
        push_fill_scalar(type == TYPE_CHAR, ws);
    } else if (array_element_count(ws, array) != 0) {
        ws->depth_budget = NESTING_DEPTH_BUDGET;
        push_prototype_of_item(cursor_at(ws, cursor).slot, nested_item(ws, array, 0) - array, ws);
    } else {
        push_stored_prototype(cursor, ws);
    }
}

void make_fill_scalar(uint64_t cursor, Workspace* ws) {
    uint64_t array = cursor_array(ws, cursor);
    uint8_t type = array_type(ws, array);
    if (type != TYPE_NESTED) {
        push_fill_scalar(type == TYPE_CHAR, ws);
    } else if (array_element_count(ws, array) != 0) {
        const ElementCursor& c = cursor_at(ws, cursor);
        copy_block_as_result(c.slot, ws_u64(ws, array + c.position), ws);
    } else {
        push_stored_prototype(cursor, ws);
    }
}

void prim_left_dyadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    copy_block_as_result(cursor_at(ws, LEFT_CURSOR_POS).slot, 0, ws);
}

void prim_left_monadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    uint64_t* shape = alloc_array(0, 8, TYPE_INT, 0, ws);
    shape[0] = 0;
    shape[1] = 0;
}
