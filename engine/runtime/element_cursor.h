// Element cursors: the one layer through which every primitive reads the
// elements of its arguments and writes the elements of its result, whatever
// their element type, and the conversions between element types.
//
// Invariants:
// - A cursor lives in workspace memory and is named by its offset.  It never
//   holds the address of its array: it reaches the array through `slot`, a
//   workspace word that holds the array's block offset (an operand-stack
//   item's value word, a symbol's value word, or the cursor's own `own_slot`
//   for an array that has no owner yet), so compaction may move the array
//   between two steps.
// - The current value of a cursor is a 16-byte register slot: the
//   ExtendedValue, then the element type at slot byte 12.
//   The three workspace cursors use the extended registers of the record:
//   the left cursor's value is A, the right cursor's B, the result cursor's
//   R.  So the type of the right argument is also B's type byte.
// - Boolean data: 64 elements to a word, element i at bit 63 − i mod 64 of
//   word i ÷ 64; the bits after the last element carry no meaning, so
//   readers stop at the element count.  A Boolean cursor's `position` names
//   the next word to load, `word` the word in hand (shifted left as bits are
//   taken; on the result side the word being collected) and `bits_left` how
//   many of its bits are still to be taken (collected); 0 means a word must
//   be loaded (started) first.
// - The result cursor's `count` is the number of elements still to be
//   stored; the store that brings it to 0 also writes a partial Boolean word.
// - Element routines answer STORE_MORE (more to come), STORE_COMPLETE (the
//   result is complete) or STORE_NOT_INTEGER (the value does not fit the
//   integer result: restart in float).
#pragma once

#include <cstdint>

#include "engine/runtime/arrays.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/workspace.h"

// Answers of the element stores.
enum StoreAnswer : int {
    STORE_MORE = 0,
    STORE_COMPLETE = 4,
    STORE_NOT_INTEGER = 8,
};

struct ElementCursor {
    uint64_t value_slot;  // register slot of a cursor of a primitive's own (see cursor_value_slot)
    uint8_t flags;        // CursorFlag bits
    uint8_t reserved;
    uint16_t bits_left;   // Boolean: bits of `word` still to be taken or collected
    uint32_t reserved_2;
    uint64_t slot;        // workspace word holding the array's block offset
    uint64_t own_slot;    // the array's offset when it has no slot of its own
    uint64_t position;    // block offset of the next element (next word for Boolean)
    uint64_t start;       // block offset of the first data byte (16 + 8 × rank)
    uint64_t count;       // elements; in the result cursor, those still to store
    uint64_t stride;      // bytes from one element to the next; 0 when single
    uint64_t word;        // Boolean: the word in hand; nested: next free byte of the extra area
};
static_assert(sizeof(ElementCursor) == 72);

// Cursor flag bits.
enum CursorFlag : uint8_t {
    CF_PINNED = 1u << 1,       // not rewound when an operation restarts in float
    CF_ENTERED = 1u << 2,      // made single by descending into one element
    CF_ONE_ELEMENT = 1u << 3,  // the array holds exactly one element
    CF_VECTOR = 1u << 4,
    CF_EMPTY = 1u << 5,
    CF_SINGLE = 1u << 7,       // the cursor does not move (stride 0)
};

// Bits of the execution flags word (`argument_domain`): the running
// primitive's dispatch flags or-ed with its caller's.
enum ExecutionFlag : uint32_t {
    EF_MONADIC_SCALAR = 1u << 0,   // monadic use is a scalar function
    EF_LOGICAL = 1u << 1,          // Boolean logic function
    EF_BOOL_RESULT = 1u << 2,
    EF_INTEGER_FAMILY = 1u << 3,   // read by the scalar kernels
    EF_FLOAT_RESULT = 1u << 4,     // also set by a restart in float
    EF_MONADIC = 1u << 5,          // monadic use is valid
    EF_DYADIC = 1u << 6,           // dyadic use is valid
    EF_INTEGER_RESULT = 1u << 7,   // a monadic scalar result is integer for any argument type
    EF_NO_CHAR = 1u << 8,          // no argument may be a non-empty character array
    EF_NO_CHAR_LEFT = 1u << 9,     // the left argument may not be a non-empty character array
    EF_ASSOCIATIVE = 1u << 13,
    EF_FIRST_AXIS = 1u << 15,      // the default axis is the first
    EF_DYADIC_SCALAR = 1u << 16,   // dyadic use is a scalar function
    EF_SIMPLIFY_NESTED = 1u << 17, // a nested result of simple scalars of one type becomes simple
    EF_AXIS_LIST = 1u << 18,       // the descriptor lies in a function value block
    EF_SELECTABLE = 1u << 19,      // may be applied to a selective assignment's target
    EF_RIGHT_REFS = 1u << 20,      // the right argument may hold object references
    EF_LEFT_REFS = 1u << 21,       // the left argument may hold object references
};

// Character masks of the argument loaders: a non-empty character array is
// refused when the mask and the execution flags share a bit.
inline constexpr uint32_t CHAR_MASK_RIGHT = EF_NO_CHAR;
inline constexpr uint32_t CHAR_MASK_LEFT = EF_NO_CHAR | EF_NO_CHAR_LEFT;


// The three cursors lie back to back in the workspace record.
static_assert(workspace_field_bytes(LEFT_CURSOR_POS) == sizeof(ElementCursor) &&
              RIGHT_CURSOR_POS == LEFT_CURSOR_POS + sizeof(ElementCursor) &&
              RESULT_CURSOR_POS == RIGHT_CURSOR_POS + sizeof(ElementCursor));

inline ElementCursor& cursor_at(Workspace* ws, uint64_t cursor) { return ws_ref<ElementCursor>(ws, cursor); }
// The register slot of a cursor: fixed for the three workspace cursors (so
// that their types are the registers' type bytes even before a first set-up),
// the attached slot for any other.
inline uint64_t cursor_value_slot(Workspace* ws, uint64_t cursor) {
    switch (cursor) {
        case LEFT_CURSOR_POS: return EXT_A_POS;
        case RIGHT_CURSOR_POS: return EXT_B_POS;
        case RESULT_CURSOR_POS: return EXT_R_POS;
        default: return cursor_at(ws, cursor).value_slot;
    }
}
inline uint8_t& cursor_type(Workspace* ws, uint64_t cursor) {
    return ws_ref<uint8_t>(ws, cursor_value_slot(ws, cursor) + EXT_TYPE_IN_SLOT);
}
inline ExtendedValue& cursor_value(Workspace* ws, uint64_t cursor) {
    return ws_ref<ExtendedValue>(ws, cursor_value_slot(ws, cursor));
}
// Block offset of the cursor's array, re-read through its slot.
inline uint64_t cursor_array(Workspace* ws, uint64_t cursor) { return ws_u64(ws, cursor_at(ws, cursor).slot); }
// Workspace offset of the cursor's next element (next word for Boolean).
inline uint64_t cursor_data(Workspace* ws, uint64_t cursor) {
    return cursor_array(ws, cursor) + cursor_at(ws, cursor).position;
}
inline uint32_t& argument_domain(Workspace* ws) { return ws_ref<uint32_t>(ws, ARGUMENT_DOMAIN_POS); }
inline uint64_t& left_argument_slot(Workspace* ws) { return ws_u64(ws, LEFT_ARGUMENT_SLOT_POS); }
inline uint64_t& right_argument_slot(Workspace* ws) { return ws_u64(ws, RIGHT_ARGUMENT_SLOT_POS); }

// ------------------------------------------------------------ set-up

// Sets `cursor` over the array whose offset is in `slot`, and gives the
// workspace cursors their registers.  NONCE ERROR for a type outside 5, 7,
// 9, 11, 13, 14, 15; an empty array passes without further checks; DOMAIN
// ERROR for a character array when `mask` and the execution flags share a
// bit, and for an object-reference array on the left (right) cursor
// without execution flag 21 (20); references set AF_NO_FAST_PATH.
void cursor_init(uint32_t mask, uint64_t cursor, uint64_t slot, Workspace* ws);

// Gives a cursor that is not one of the three workspace cursors its value
// slot (16 bytes of workspace memory).
void cursor_attach_value(uint64_t cursor, uint64_t value_slot, Workspace* ws);

// Marks the left cursor empty: type 0, no left argument (monadic use).
void clear_left_cursor(Workspace* ws);

// Sets the result cursor over the array that `alloc_array` made last (its
// allocation record); in scratch mode the cursor keeps the block's offset
// in its own slot.
void cursor_init_result(Workspace* ws);

// The element type of a scalar function's result (5, 7 or 9): float under
// execution flag 4; else Boolean under flag 2; else integer when the left
// and right cursors' types are Boolean or integer (type 0, no left
// argument, counts as such); else integer under flag 7 in monadic use;
// else float.
uint8_t scalar_result_type(uint32_t flags, Workspace* ws);
// The same rule for the given left and right element types (inline: the
// one-element paths ask it for every application).
inline uint8_t result_element_type(uint32_t flags, uint8_t left_type, uint8_t right_type) {
    if (flags & EF_FLOAT_RESULT) return TYPE_FLOAT;
    if (flags & EF_BOOL_RESULT) return TYPE_BOOL;
    if ((left_type | right_type) < 8) return TYPE_INT;
    return left_type == 0 && (flags & EF_INTEGER_RESULT) ? TYPE_INT : TYPE_FLOAT;
}

// Allocates a result with the shape of the cursor's array (a scalar when the
// cursor was made single by entering an element), nested when the array is
// nested, otherwise of `scalar_result_type(flags)`; sets the result cursor
// up.  Returns the rank field.
unsigned alloc_result_like(uint64_t cursor, uint32_t flags, Workspace* ws);

// Pushes a result of `rank` axes of length 1 (a scalar for rank 0) and
// the given element type whose one data word is `element`.
void push_single_result(unsigned rank, uint8_t type, uint64_t element, Workspace* ws);
// The same, written into the block of the first of the items at `first` and
// `second` (0 for none) that owns a block of the result's size: items
// whose blocks nothing reads any more (arguments freed once the result is
// pushed).  The block passes to the result item, so none is made or freed.
void push_single_result_over(uint64_t first, uint64_t second, unsigned rank, uint8_t type, uint64_t element,
                             Workspace* ws);

// Bytes of the block of a scalar of one word.
inline constexpr uint64_t SCALAR_BLOCK_BYTES = block_size_for(SCALAR_ITEM_BYTES - BLOCK_DATA);

// The block of the item at `item` (0 for none) when it owns a plain array
// block of `size` bytes that a one-element result may take, else 0.
[[gnu::always_inline]] inline uint64_t spare_result_block(uint64_t item, uint64_t size, Workspace* ws) {
    if (item == 0) return 0;
    const StackItem& it = ws_item(ws, item);
    if (!item_owns(it) || it.value == 0) return 0;
    uint64_t b = it.value;
    if (block_size(ws, b) != size || block_flags(ws, b) != 0 || (block_kind(ws, b) & ~KIND_CONSTANT) != OWNER_ITEM)
        return 0;
    return b;
}

// Rewinds a cursor to its first element.
void cursor_rewind(uint64_t cursor, Workspace* ws);

// Abandons the integer result on top of the operand stack: sets execution
// flag 4, frees and pops the result and rewinds the argument cursors that
// are neither pinned nor single.  Returns the new execution flags word.
uint32_t restart_in_float(Workspace* ws);

// The same for a result built in the scratch area: the result block's
// offset goes to `result`, its size back to the scratch area.
uint32_t restart_in_float_scratch(uint64_t& result, Workspace* ws);

// Positioning.

// Moves the cursor on by n elements from its current position (a Boolean
// cursor from the start of its current word).
void cursor_skip(uint64_t n, uint64_t cursor, Workspace* ws);

// Positions the cursor on element i; a Boolean cursor must be sought again
// before each read.
void cursor_seek(uint64_t i, uint64_t cursor, Workspace* ws);

// On a nested cursor: the item at the current position is written into
// `slot` (its workspace offset) and the cursor is set over it.  On any
// other cursor: the cursor becomes single on its current element.
void cursor_enter_item(uint32_t mask, uint64_t cursor, uint64_t slot, Workspace* ws);

// Workspace offset of element i of the cursor's array (the word holding
// the bit for Boolean).
uint64_t cursor_element_offset(uint64_t i, uint64_t cursor, Workspace* ws);

// ------------------------------------------------------------ reading

// The next element into the cursor's value, and advances.  System error for
// types 13 and 15.
void cursor_next_extended(uint64_t cursor, Workspace* ws);

// The next element as an integer.  DOMAIN ERROR for a float that is not
// integral and for characters, references and nested data.
int64_t cursor_next_integer(uint64_t cursor, Workspace* ws);

// The next Boolean element, the word loaded from `data` (a workspace
// offset, moved on by 8 with the cursor's position).
unsigned cursor_next_bit(uint64_t cursor, uint64_t& data, Workspace* ws);

// Element i of the data at workspace offset `data`, of `type`, into R.
void element_to_extended(uint64_t i, uint64_t data, uint8_t type, Workspace* ws);

// Element i counted from the current position of the right (left) cursor,
// into R.
void load_right_element(uint64_t i, Workspace* ws);
void load_left_element(uint64_t i, Workspace* ws);
// The same, with the result cursor's type first set to the left cursor's.
void load_left_element_as_result(uint64_t i, Workspace* ws);

// ------------------------------------------------------------ storing

// Stores R at the result cursor in the result's type and counts it down:
// STORE_MORE, STORE_COMPLETE, or STORE_NOT_INTEGER when R does not fit an
// integer result (the position has moved on, the count has not).
int cursor_store_extended(Workspace* ws);

// cursor_store_extended; on STORE_NOT_INTEGER also restarts in float and leaves the new
// execution flags word in `flags`.
int store_result_and_advance(uint32_t& flags, Workspace* ws);

// Copies n ≥ 1 elements from the source cursor into the result, converting
// to the result's type, and moves both cursors on.  STORE_COMPLETE when the
// result is complete, else STORE_MORE.
int move_elements(uint64_t n, uint64_t source, Workspace* ws);

// Boolean result words.

// Shifts one bit into the result cursor's word; 64 collected are written at
// `destination`, which moves on by 8.
void put_result_bit(unsigned bit, uint64_t& destination, Workspace* ws);

// Writes the partial word being collected, first bit at bit 63, once the
// result is complete.
void flush_result_bits(uint64_t destination, Workspace* ws);

// Word-at-a-time loops: writes `word` at `destination` and moves it on,
// counts `remaining` down by 64; false when no more than 64 were left,
// else loads the next source word into `next_word`, moves `source` on, sets
// `bit_index` to 63 and answers true.
bool flush_bool_word(uint64_t& remaining, uint64_t word, uint64_t& next_word, int& bit_index,
                    uint64_t& destination, uint64_t& source, Workspace* ws);

// Packs up to 64 elements of the right (left) argument, read at `data` with
// `stride`, into one Boolean word, first element at bit 63.  DOMAIN ERROR
// for a value other than 0 and 1.
uint64_t pack_bits_from_right(uint64_t stride, uint64_t n, uint64_t& data, Workspace* ws);
uint64_t pack_bits_from_left(uint64_t stride, uint64_t n, uint64_t& data, Workspace* ws);

// ------------------------------------------------------------ save stack

// Copies of the result cursor and of the right cursor with its argument
// slot, pushed below the scratch area's limit (WS FULL when they would
// reach its used part) and popped in the reverse order.
void save_result_cursor(Workspace* ws);
void restore_result_cursor(Workspace* ws);
void save_right_cursor(Workspace* ws);
void restore_right_cursor(Workspace* ws);

// ------------------------------------------------------------ small helpers

// Walker over the rows along an axis of stride n (reduce and scan).
struct IndexCounters {
    uint64_t span;     // n × (L − 1), L the axis length
    uint64_t first;    // the row's first position
    uint64_t counter;  // rows done in the current block of n
    uint64_t last;     // the row's last position
};
// Steps to the next row; true when every row is done (the first position
// has reached the right cursor's element count).
bool step_index_counters(uint64_t n, IndexCounters& counters, Workspace* ws);

// Base-2 logarithm of the element size: 3 for types 7, 9, 14, 15; 0 for 11;
// 4 for 13; false (shift −1) for Boolean and every other type.
bool element_size_shift(uint8_t type, int& shift);

// Copies the shape words of the array at the slot's offset plus `offset` to
// `destination` (a workspace offset), which moves on past them.
void copy_shape(uint64_t slot, uint64_t& destination, uint64_t offset, Workspace* ws);
// The same from the array block `b`; returns its rank field.
unsigned copy_shape_words(uint64_t b, uint64_t& destination, Workspace* ws);
