// Gathered nested results: finishing a result whose entries name items of a
// source array, and rebuilding a nested array whose items are simple
// scalars of one kind as a simple array.
//
// Finishing never allocates from the heap while it copies: the result is
// the last block and grows into the free space behind it, so offsets taken
// at the start hold to the end.  Only the rebuilding as a simple array
// allocates, and it reaches both arrays through their owning slots.
#include "engine/primitives/gather.h"

#include <algorithm>
#include <cstring>

#include "engine/core/interrupts.h"
#include "engine/core/number_text.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"

namespace {

bool is_char_or_ref(uint8_t type) { return type == TYPE_CHAR || type == TYPE_REF; }
bool is_numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// Element j of the simple array data at `data`, of `type`, from the one
// element of the simple scalar block `item` (0 for a fill: `item` 0).
void store_gathered(uint64_t data, uint64_t j, uint8_t type, uint64_t item, Workspace* ws) {
    uint64_t word = item ? ws_load<uint64_t>(ws, item + ARRAY_SHAPE) : 0;
    uint8_t from = item ? array_type(ws, item) : type;
    switch (type) {
        case TYPE_BOOL:
            set_bool_element(reinterpret_cast<uint64_t*>(ws_ptr(ws, data)), j, word >> 63);
            return;
        case TYPE_INT:
            ws_store<int64_t>(ws, data + 8 * j, from == TYPE_BOOL ? int64_t(word >> 63) : int64_t(word));
            return;
        case TYPE_FLOAT: {
            double v;
            if (from == TYPE_BOOL) {
                v = double(word >> 63);
            } else if (from == TYPE_INT) {
                v = double(int64_t(word));
            } else {
                std::memcpy(&v, &word, sizeof v);
            }
            ws_store<double>(ws, data + 8 * j, v);
            return;
        }
        case TYPE_CHAR:
            ws_ref<uint8_t>(ws, data + j) = item ? uint8_t(word) : APL_BLANK;
            return;
        default:
            ws_store<uint64_t>(ws, data + 8 * j, word);
            return;
    }
}

uint64_t finished_top(Workspace* ws) { return ws->alloc_flags & AF_SCRATCH ? ws->scratch_next : ws->heap_top; }

}  // namespace

uint64_t write_item_prototype(uint64_t destination, uint64_t item, uint64_t room, Workspace* ws) {
    return prototype_copy(destination, item, room, ws) - destination;
}

uint8_t common_item_type(uint64_t n, uint64_t entries, uint64_t source, Workspace* ws) {
    uint8_t common = TYPE_NESTED;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t item = source + (ws_u64(ws, entries + 8 * i) & ~FILL_ENTRY);
        uint8_t type = array_type(ws, item);
        if (i == 0) common = type;
        if (array_rank(ws, item) > 0 || type == TYPE_NESTED) return TYPE_NESTED;
        if (is_char_or_ref(type)) {
            if (type != common) return TYPE_NESTED;
        } else if (is_numeric(type)) {
            if (is_char_or_ref(common)) return TYPE_NESTED;
            common = std::max(common, type);
        } else {
            return TYPE_NESTED;
        }
    }
    return common;
}

uint64_t finish_nested_result(uint64_t source_slot, Workspace* ws) {
    bool scratch = ws->alloc_flags & AF_SCRATCH;
    uint64_t limit = scratch ? ws->scratch_limit : ws->stack_top;
    if (limit < finished_top(ws) + FINISH_RESERVE) ws_full_error(ws);
    uint64_t copy_limit = limit - FINISH_RESERVE;

    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    uint64_t end = result + cursor_at(ws, RESULT_CURSOR_POS).word;
    uint64_t source = ws_u64(ws, source_slot);
    uint64_t n = ws->alloc_count_copy;
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    auto room = [&] { return end < copy_limit ? copy_limit - end : 0; };

    if (n == 0) {
        // An empty result keeps a prototype: the source's own when it is
        // empty too, else that of its first item.
        uint64_t after_shape = array_data_offset(ws, source);
        if (array_rank(ws, source) > 0 && array_element_count(ws, source) == 0) {
            uint64_t bytes = block_size(ws, source) - after_shape;
            if (bytes >= STORED_PROTOTYPE_BYTES) {
                if (bytes > room()) ws_full_error(ws);
                std::memmove(ws_ptr(ws, end), ws_ptr(ws, source + after_shape), bytes);
                end += bytes;
            }
        } else {
            uint64_t first = nested_item(ws, source, 0);
            uint8_t type = array_type(ws, first);
            if (type != TYPE_NESTED && array_rank(ws, first) == 0) {
                gather_with_fill(type, source_slot, ws);
                return finished_top(ws);
            }
            end += write_item_prototype(end, first, room(), ws);
        }
    } else {
        uint64_t table = result + array_data_offset(ws, result);
        uint8_t type = common_item_type(n, table, source, ws);
        if (type != TYPE_NESTED) {
            gather_with_fill(type, source_slot, ws);
            return finished_top(ws);
        }
        // Polled by the bytes copied: the items may be whole arrays.  An
        // interrupt abandons the result as its size still stands, the table
        // alone.
        check_interrupt(ws);
        WorkPoll poll(ws);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t entry = ws_u64(ws, table + 8 * i);
            uint64_t item = source + (entry & ~FILL_ENTRY);
            ws_u64(ws, table + 8 * i) = end - result;
            uint64_t start = end;
            if (entry & FILL_ENTRY) {
                end += write_item_prototype(end, item, room(), ws);
            } else {
                uint64_t size = block_size(ws, item);
                if (size > room()) ws_full_error(ws);
                std::memmove(ws_ptr(ws, end), ws_ptr(ws, item), size);
                end += size;
            }
            poll.count(end - start);
        }
    }

    set_block_size(ws, result, end - result);
    if (scratch) {
        ws->scratch_next = end;
    } else {
        ws->heap_top = end + 8;
    }
    return finished_top(ws);
}

uint64_t finish_nested_from_right(Workspace* ws) {
    return finish_nested_result(cursor_at(ws, RIGHT_CURSOR_POS).slot, ws);
}

uint64_t finish_nested_from_left(Workspace* ws) {
    return finish_nested_result(cursor_at(ws, LEFT_CURSOR_POS).slot, ws);
}

void gather_with_fill(uint8_t type, uint64_t item_slot, Workspace* ws) {
    bool scratch = ws->alloc_flags & AF_SCRATCH;
    uint64_t holder = cursor_at(ws, RESULT_CURSOR_POS).slot;
    uint64_t nested = ws_u64(ws, holder);
    unsigned rank_field = array_rank_field(ws, nested);
    uint64_t n = array_element_count(ws, nested);

    alloc_array(int64_t(n), rank_field, type, 0, ws);
    uint64_t simple = new_array_block(ws);
    nested = ws_u64(ws, holder);
    std::memcpy(array_shape(ws, simple), array_shape(ws, nested), 2 * uint64_t(rank_field));
    uint64_t base = ws_u64(ws, item_slot);
    uint64_t table = nested + array_data_offset(ws, nested);
    uint64_t data = simple + array_data_offset(ws, simple);
    if (type == TYPE_BOOL) std::memset(ws_ptr(ws, data), 0, data_bytes_for(TYPE_BOOL, n));
    for (uint64_t j = 0; j < n; ++j) {
        uint64_t entry = ws_u64(ws, table + 8 * j);
        store_gathered(data, j, type, entry & FILL_ENTRY ? 0 : base + entry, ws);
    }

    if (scratch) {
        uint64_t size = block_size(ws, simple);
        std::memmove(ws_ptr(ws, nested), ws_ptr(ws, simple), size);
        ws->scratch_next = nested + size;
        ws->scratch_result = nested;
        return;
    }
    // The new array becomes the value of the nested array's item; the
    // nested block goes as a plain block (its type cleared, so that the
    // references its items hold pass to the new array).
    adopt_block(holder - 8, simple, ws);
    top_item(ws).tag = 0;
    drop_items(1, ws);
    array_type(ws, nested) = 0;
    free_block(nested, ws);
}
