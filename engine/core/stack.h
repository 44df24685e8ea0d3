// The operand stack and the result register.
//
// The stack grows down from `stack_base` towards the heap in 16-byte items;
// the result register is one more item in the workspace record.  An item
// either refers to something without owning it, or owns exactly one heap
// block (tag bit 7) and is that block's owner (owner kind 2, back-reference
// = the item's offset).  Moving an item moves its ownership.
#pragma once

#include <cstdint>

#include "engine/core/workspace.h"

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
inline constexpr uint8_t SUBTAG_VALUE_REFERENCE = 1u << 6;

inline StackItem& top_item(Workspace* ws) { return ws_item(ws, ws->stack_top); }
inline bool item_owns(const StackItem& it) { return it.tag & TAG_OWNS; }
inline uint8_t item_class(const StackItem& it) { return it.tag & TAG_CLASS_MASK; }
inline bool is_statement_marker(const StackItem& it) {
    return it.tag == CLASS_RIGHT_PAREN && (it.value & 0xFF) == 0;
}

// Pushes a copy of the item at `source` (a workspace offset); an owning
// copy becomes the block's owner and the caller clears the source's bit 7.
uint64_t push_item(uint64_t source, Workspace* ws);
// Pushes an item built from its fields (an owning one takes the block).
uint64_t push_new_item(uint8_t tag, uint8_t subtag, uint64_t value, Workspace* ws);
// Pushes the statement marker.
uint64_t push_statement_marker(Workspace* ws);
uint64_t pop_into_result(Workspace* ws);
uint64_t push_result_register(Workspace* ws);
uint64_t push_scratch_item(uint64_t value, Workspace* ws);
uint64_t drop_items(uint64_t n, Workspace* ws);
void discard_to_marker(Workspace* ws);
void check_item_value(uint64_t item, Workspace* ws);
void copy_name_value_to_item(uint64_t item, Workspace* ws);

// Gives the block of `b` to the item at `item` (owner kind 2).
void adopt_block(uint64_t item, uint64_t b, Workspace* ws);

// Pops the top item over the one beneath it, which takes its tag, subtag
// and value: an owned block gets the lower item as owner; an item that
// owns nothing is given its value (check_item_value).
void pop_item_over_next(Workspace* ws);

// Derived-function records (layout in derived.h).

// Wraps the item at `item` in a new record of DERIVED_RECORD_DATA + `extra`
// data bytes, plus the block of its value when the item is an array or a
// derived function (a name or an owned block), which is embedded at the
// record's offset 88 (an owned block is freed); `extra` bytes follow the
// embedded value.  The item becomes class 21 owning the record (tag 0x95,
// subtag 0), its old subtag kept in the record's slot.  Returns the record.
uint64_t make_item_reference_block(uint64_t item, uint64_t extra, Workspace* ws);

// The each binding (the function on top, the each token beneath): the
// function is wrapped in a record whose item, marked each, takes the
// token's slot.  Returns executor state 9.
int make_item_value_reference(Workspace* ws);

// A slash operator whose operand turned out to be an array (the derived item
// beneath the top): the array becomes an owned value in the top item, and the
// derived item becomes the replicate or expand primitive of its form, with
// the operator's axis.
void copy_value_to_item(Workspace* ws);

// Abandons an operand loop whose results cannot be gathered: frees the
// blocks of the results below the record at `p` (their number is the
// record's count), and leaves an empty value in the record's last item as
// the new stack top.  Returns executor state 2.
int reset_frame_with_empty_result(uint64_t p, Workspace* ws);
