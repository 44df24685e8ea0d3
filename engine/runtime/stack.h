// The operand stack and the result register.
//
// The stack grows down from `stack_base` towards the heap in 16-byte items;
// the result register is one more item in the workspace record.  An item
// either refers to something without owning it, or owns exactly one heap
// block (tag bit 7) and is that block's owner (owner kind 2, back-reference
// = the item's offset).  Moving an item moves its ownership.
#pragma once

#include <cstdint>

#include "engine/runtime/heap.h"
#include "engine/runtime/workspace.h"

inline constexpr uint8_t TAG_OWNS = 0x80;
inline constexpr uint8_t TAG_CLASS_MASK = 0x7F;

// Item classes that the stack operations treat specially.
enum ItemClass : uint8_t {
    CLASS_ARRAY = 1,
    CLASS_RIGHT_PAREN = 5,   // value byte 0: the statement marker
    CLASS_STATEMENT_START = 15,
    CLASS_DERIVED = 21,
    CLASS_LEFT_ARGUMENT = 22,
};
inline constexpr uint8_t TAG_CONTINUATION = 32;
inline constexpr uint8_t TAG_LOCALISED_NAME = 37;

// Subtag bits.
inline constexpr uint8_t SUBTAG_CLASS_MEMBER = 1u << 2;
inline constexpr uint8_t SUBTAG_BUILDING = 1u << 3;
// A member's name written with the suffix ⎕REF (obj.Name⎕REF).
inline constexpr uint8_t SUBTAG_REFERENCE_SUFFIX = 1u << 5;
inline constexpr uint8_t SUBTAG_VALUE_REFERENCE = 1u << 6;
// A bracket list of one position whose index array is a name's value:
// the list holds its header alone (see gather_bracket_list).
inline constexpr uint8_t SUBTAG_INDEX_BY_NAME = 1u << 7;

// The no-value item (an owning array item with value 0 and this subtag):
// a statement or call that leaves no value.
inline constexpr uint8_t TAG_VALUE = TAG_OWNS | CLASS_ARRAY;
inline constexpr uint8_t SUBTAG_NO_VALUE = 1;

inline StackItem& top_item(Workspace* ws) { return ws_item(ws, ws->stack_top); }
inline bool item_owns(const StackItem& it) { return it.tag & TAG_OWNS; }
inline uint8_t item_class(const StackItem& it) { return it.tag & TAG_CLASS_MASK; }
inline bool is_statement_marker(const StackItem& it) {
    return it.tag == CLASS_RIGHT_PAREN && (it.value & 0xFF) == 0;
}

// Gives the block of `b` to the item at `item` (owner kind 2).
inline void adopt_block(uint64_t item, uint64_t b, Workspace* ws) {
    ws_item(ws, item).value = b;
    if (b == 0) return;
    block_kind(ws, b) = uint8_t((block_kind(ws, b) & ~KIND_OWNER_MASK) | OWNER_ITEM);
    block_backref(ws, b) = item;
}

// A push that came near the heap: compacts, or raises WS FULL after taking
// the half-made item back so that nothing owns a block twice.
[[gnu::noinline]] void make_push_room(Workspace* ws);

// The room check of pushes of `bytes` below the stack top `top`.  Where
// the heap is further below them than the session reserve, there is room
// whatever the level.  (The bytes are added on the heap's side, which
// spares a step where `top` is the stack's own.)
inline bool push_room_certain_below(uint64_t top, uint64_t bytes, Workspace* ws) {
    return ws->heap_top + PUSH_MARGIN + SESSION_RESERVE + bytes < top;
}
// The room check of a push to the stack top `top`.
inline bool push_room_certain(uint64_t top, Workspace* ws) { return push_room_certain_below(top, 0, ws); }
inline void check_push_room_at(uint64_t top, Workspace* ws) {
    if (push_room_certain(top, ws)) return;
    if (ws->heap_top + PUSH_MARGIN >= room_limit(ws)) make_push_room(ws);
}
inline void check_push_room(Workspace* ws) { check_push_room_at(ws->stack_top, ws); }

// Pushes a copy of the item at `source` (a workspace offset); an owning
// copy becomes the block's owner and the caller clears the source's bit 7.
// Inline: the parser pushes every token through it.
inline uint64_t push_item(uint64_t source, Workspace* ws) {
    StackItem src = ws_item(ws, source);
    ws->stack_top -= 16;
    StackItem& it = top_item(ws);
    it.tag = src.tag;
    it.subtag = src.subtag;
    it.value = src.value;
    check_push_room(ws);
    if (item_owns(src)) adopt_block(ws->stack_top, ws_item(ws, source).value, ws);
    return ws->stack_top;
}
// Pushes an item built from its fields (an owning one takes the block).
inline uint64_t push_new_item(uint8_t tag, uint8_t subtag, uint64_t value, Workspace* ws) {
    ws->stack_top -= 16;
    StackItem& it = top_item(ws);
    it.tag = tag;
    it.subtag = subtag;
    it.value = value;
    check_push_room(ws);
    return ws->stack_top;
}
// Pushes the statement marker.
inline uint64_t push_statement_marker(Workspace* ws) { return push_new_item(CLASS_RIGHT_PAREN, 0, 0, ws); }
uint64_t pop_into_result(Workspace* ws);
uint64_t push_result_register(Workspace* ws);
uint64_t push_scratch_item(uint64_t value, Workspace* ws);
uint64_t drop_items(uint64_t n, Workspace* ws);
// Frees the block an item owns (nothing for an item that owns none).
void free_item_block(const StackItem& it, Workspace* ws);
// Drops the items down to and including the newest statement marker,
// freeing what they own and giving back localised names, then frees the
// block the result register owns.
void discard_to_marker(Workspace* ws);
// The same, stopping at `limit` (an SI frame's records) where no marker
// stands above it.
void discard_to_marker_above(uint64_t limit, Workspace* ws);
void check_item_value(uint64_t item, Workspace* ws);
void copy_name_value_to_item(uint64_t item, Workspace* ws);

// Pops the top item over the one beneath it, which takes its tag, subtag
// and value: an owned block gets the lower item as owner; an item that
// owns nothing is given its value (check_item_value).
void pop_item_over_next(Workspace* ws);
