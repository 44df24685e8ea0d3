// Operand-stack items and the result register: pushing and popping with
// ownership, dropping, discarding to the statement marker, and turning name
// items into owned copies of their values.
//
// Ownership rule: a block has exactly one owner.  An owning copy takes the
// block (back-reference and owner kind are rewritten), and the caller clears
// bit 7 of the item it copied from.
#include "engine/runtime/stack.h"

#include <cstring>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"

namespace {

bool is_name_item(const StackItem& it) {
    uint8_t cls = item_class(it);
    return !item_owns(it) && (cls == CLASS_ARRAY || cls == CLASS_LEFT_ARGUMENT) && uint16_t(it.value) != 0;
}

}  // namespace

void make_push_room(Workspace* ws) {
    if (ws->freed_bytes == 0) {
        ws->stack_top += 16;
        ws_full_error(ws);
    }
    compact_heap_now(ws);
}

void free_item_block(const StackItem& it, Workspace* ws) {
    if (item_owns(it)) free_block(it.value, ws);
}

uint64_t pop_into_result(Workspace* ws) {
    if (item_owns(ws->result_register)) nonce_error(ws);
    StackItem& top = top_item(ws);
    ws->result_register.tag = top.tag;
    ws->result_register.subtag = top.subtag;
    ws->result_register.value = top.value;
    uint64_t old_top = ws->stack_top;
    ws->stack_top += 16;
    if (item_owns(ws->result_register)) {
        adopt_block(RESULT_REGISTER_POS, ws->result_register.value, ws);
        return ws->result_register.value;
    }
    return old_top;
}

uint64_t push_result_register(Workspace* ws) {
    StackItem& r = ws->result_register;
    if (is_name_item(r)) {
        SymbolEntry& e = symbol_at(ws, token_position(uint16_t(r.value)));
        if ((e.name_class & 0x7F) == NC_UNDEFINED && !(r.subtag & SUBTAG_CLASS_MEMBER))
            raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
        return push_item(RESULT_REGISTER_POS, ws);
    }
    uint64_t pos = push_item(RESULT_REGISTER_POS, ws);
    ws->result_register.tag &= uint8_t(~TAG_OWNS);
    return pos;
}

uint64_t push_scratch_item(uint64_t value, Workspace* ws) {
    StackItem& it = ws_item(ws, NAME_ITEM_POS);
    it.tag = TAG_CONTINUATION;
    it.subtag = 0;
    it.value = value;
    return push_item(NAME_ITEM_POS, ws);
}

uint64_t drop_items(uint64_t n, Workspace* ws) {
    uint64_t last = 0;
    while (n--) {
        StackItem it = top_item(ws);
        ws->stack_top += 16;
        free_item_block(it, ws);
        last = it.value;
    }
    return last;
}

void discard_to_marker(Workspace* ws) { discard_to_marker_above(ws->stack_base - 8, ws); }

void discard_to_marker_above(uint64_t limit, Workspace* ws) {
    // The stack top is kept in hand while the items own nothing; it is
    // written back before anything is freed or released.
    uint64_t top = ws->stack_top;
    while (top < limit) {
        StackItem it = ws_item(ws, top);
        top += 16;
        if (is_statement_marker(it)) break;
        if (it.tag == TAG_LOCALISED_NAME) {
            // One more use and its release: an entry kept alive only by this
            // item is given back.
            ws->stack_top = top;
            uint64_t pos = token_position(uint16_t(it.value));
            add_symbol_use(pos, ws);
            release_shared_value(pos, ws);
            continue;
        }
        if (item_owns(it)) {
            ws->stack_top = top;
            free_block(it.value, ws);
        }
    }
    ws->stack_top = top;
    StackItem& r = ws->result_register;
    if (item_owns(r)) {
        free_block(r.value, ws);
        r.tag = 0;
        r.subtag = 0;
    }
}

void check_item_value(uint64_t item, Workspace* ws) {
    StackItem& it = ws_item(ws, item);
    if (is_name_item(it)) {
        copy_name_value_to_item(item, ws);
        return;
    }
    if (item_owns(it) && it.value == 0) raise_with_event(ERR_VALUE, EVENT_ITEM_WITHOUT_VALUE, ws);
}

void copy_name_value_to_item(uint64_t item, Workspace* ws) {
    uint64_t pos = token_position(uint16_t(ws_item(ws, item).value));
    SymbolEntry& e = symbol_at(ws, pos);
    if (!class_has_value(e.name_class & 0x7F) || e.value == 0) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    uint64_t bytes = block_size(ws, e.value) - BLOCK_HEADER_BYTES;
    uint64_t copy = alloc_block(bytes, ws);
    uint64_t source = symbol_at(ws, pos).value;  // the value may have moved
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, source + BLOCK_DATA), bytes);
    // The copy has the same layout, spare item room and all.
    block_flags(ws, copy) = block_flags(ws, source) & BF_SPARE_ITEM_ROOM;
    StackItem& it = ws_item(ws, item);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    adopt_block(item, copy, ws);
}

void pop_item_over_next(Workspace* ws) {
    StackItem top = top_item(ws);
    uint64_t lower = ws->stack_top + 16;
    ws->stack_top = lower;
    StackItem& it = ws_item(ws, lower);
    it.tag = top.tag;
    it.subtag = top.subtag;
    it.value = top.value;
    if (item_owns(top) && top.value != 0)
        adopt_block(lower, top.value, ws);
    else
        check_item_value(lower, ws);
}
