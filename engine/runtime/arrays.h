// Arrays: the header every array block begins with, the element types and
// the one allocator through which every array is made.
//
// A new array is born a temporary owned by a new operand-stack item (tag
// 0x81, subtag 8 while it is built), or in scratch mode inside the scratch
// area; `alloc_array` leaves a description of what it made in the workspace
// record (new_type, new_count, new_slot, ...).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/runtime/heap.h"
#include "engine/runtime/workspace.h"

enum ArrayType : uint8_t {
    TYPE_DERIVED = 2,        // not an array: a derived-function record
    TYPE_OBJECT_TABLE = 4,   // not an array: the object table
    TYPE_BOOL = 5,
    TYPE_INT = 7,
    TYPE_FLOAT = 9,
    TYPE_CHAR = 11,
    TYPE_WIDE = 13,          // 16-byte elements
    TYPE_REF = 14,
    TYPE_NESTED = 15,
    TYPE_IOTA = 19,          // index-generator vector: length in shape, first value in data
};

inline constexpr int MAX_RANK = 63;

// Array header (offsets from the block start).
inline constexpr uint64_t ARRAY_TYPE = 12;
inline constexpr uint64_t ARRAY_RANK_FIELD = 14;
inline constexpr uint64_t ARRAY_SHAPE = 16;

inline uint8_t& array_type(Workspace* ws, uint64_t b) { return ws_ref<uint8_t>(ws, b + ARRAY_TYPE); }
inline uint16_t& array_rank_field(Workspace* ws, uint64_t b) { return ws_ref<uint16_t>(ws, b + ARRAY_RANK_FIELD); }
inline unsigned array_rank(Workspace* ws, uint64_t b) { return array_rank_field(ws, b) / 4; }
inline uint64_t* array_shape(Workspace* ws, uint64_t b) { return &ws_u64(ws, b + ARRAY_SHAPE); }
inline uint64_t array_data_offset(Workspace* ws, uint64_t b) { return ARRAY_SHAPE + 2 * uint64_t(array_rank_field(ws, b)); }
inline uint8_t* array_data(Workspace* ws, uint64_t b) { return ws_ptr(ws, b + array_data_offset(ws, b)); }
// The array header read as one 32-bit word, where type and rank are tested
// together: the type in its low byte, the rank field in its high half.
inline constexpr unsigned HEADER_RANK_SHIFT = 8 * (ARRAY_RANK_FIELD - ARRAY_TYPE);
inline uint32_t array_header_word(Workspace* ws, uint64_t b) { return ws_load<uint32_t>(ws, b + ARRAY_TYPE); }
inline constexpr uint8_t header_type(uint32_t header) { return uint8_t(header); }
inline constexpr uint64_t header_rank_field(uint32_t header) { return header >> HEADER_RANK_SHIFT; }

// An array's elements seen as words of type T.  Array data stands at a
// multiple of 8 from the workspace base (blocks start at multiples of 8,
// their data 16 + 8 × rank bytes in, and the items of a nested array lie
// at multiples of 8 inside it), so the kernels read and write it as
// plain, aligned words.
template <class T>
inline T* data_as(uint8_t* p) {
    return reinterpret_cast<T*>(p);
}
template <class T>
inline const T* data_as(const uint8_t* p) {
    return reinterpret_cast<const T*>(p);
}

// Block offset of item i of the nested array block `b`.
inline uint64_t nested_item(Workspace* ws, uint64_t b, uint64_t i) {
    return b + ws_u64(ws, b + array_data_offset(ws, b) + 8 * i);
}

// Nesting levels a walk over nested arrays may take: the depth budget each
// walk starts with.
inline constexpr int16_t NESTING_DEPTH_BUDGET = 100;

// Product of the shape words (1 for a scalar).
uint64_t array_element_count(Workspace* ws, uint64_t b);

// 1 for characters, 16 for 16-byte elements, 8 otherwise.
unsigned element_size_of_type(uint8_t type);

// Data bytes of n elements of `type` (without the extra area of a nested array).
uint64_t data_bytes_for(uint8_t type, uint64_t n);

// Boolean element i of the words at `data` (bit 63 − i mod 64 of word i ÷ 64).
// The words may stand at any position of the workspace.
inline bool bool_element(const unaligned_u64* data, uint64_t i) { return (data[i >> 6] >> (63 - (i & 63))) & 1; }
inline void set_bool_element(unaligned_u64* data, uint64_t i, bool v) {
    uint64_t bit = uint64_t(1) << (63 - (i & 63));
    if (v) data[i >> 6] |= bit; else data[i >> 6] &= ~bit;
}

// Makes an array of n elements, rank field r (4 × rank) and `type`; `extra`
// is the extra area of a nested array.  Returns the address of the first
// shape word, valid until the next allocation.  WS FULL for a negative or
// oversized count, NONCE ERROR for an unknown type.
uint64_t* alloc_array(int64_t n, unsigned rank_field, uint8_t type, uint64_t extra, Workspace* ws);

// alloc_array for a simple array whose block is complete when made: its
// caller never grows it where it stands nor counts on its place at the
// heap top, so it may take a freed block (a large result then reuses the
// block of a large value freed before, without touching new memory).
// Nested and reference arrays are made as by alloc_array.
uint64_t* alloc_final_array(int64_t n, unsigned rank_field, uint8_t type, uint64_t extra, Workspace* ws);

// Offset of the block made by the last alloc_array, re-read from its slot.
inline uint64_t new_array_block(Workspace* ws) { return ws_u64(ws, ws->new_slot); }

// Bytes of a scalar item of a nested array (a Boolean, integer, float or
// character): a block header, the array header and one data word.
inline constexpr uint64_t SCALAR_ITEM_BYTES = ARRAY_SHAPE + 8;

// Writes a scalar item of `type` at `item` whose data word is `word` (a
// Boolean in the top bit, a character in the first byte).
void write_scalar_item(uint64_t item, uint8_t type, uint64_t word, Workspace* ws);

// Spare item room: a nested array that an append in place keeps growing
// (flag BF_SPARE_ITEM_ROOM) leaves unused room between the end of its item
// table and its first item, so that the table entries of the items
// appended later go there while the items already in place stay where they
// are.  The array is whole as it stands, its items found through the table
// as always; while the flag is set, item 0 lies lowest of the items and the
// unused room is at least SPARE_ITEM_ROOM_LEAST bytes, enough for a freed
// block when the room is given back.  Whatever moves items, or writes an
// item elsewhere than where it stood, clears the flag or closes the room.
inline constexpr uint64_t SPARE_ITEM_ROOM_LEAST = 24;

// The unused bytes between the item table and item 0 of block b (0 when
// it keeps no spare item room).
uint64_t spare_item_room(Workspace* ws, uint64_t b);

// Gives the spare item room of block b back: the items slide down to the
// table's end, their offsets with them, and the block's unused tail becomes
// a freed block.  Nothing changes in a block without spare room.
void close_spare_item_room(uint64_t b, Workspace* ws);

// The bytes of array block b as they stand without spare item room, for
// writing the array elsewhere: b's own bytes, or a copy laid out in
// `buffer` without the room.
std::span<const uint8_t> block_bytes_without_spare_room(Workspace* ws, uint64_t b, std::vector<uint8_t>& buffer);

// Closes the spare item room of every block in the heap, so that the image
// written next holds every array as the general path lays it out.
void close_all_spare_item_room(Workspace* ws);

// Turns an array into its prototype in place (blanks for characters, zeros
// for everything else, item by item for a nested array); the caller sets
// depth_budget first.
void make_prototype_in_place(uint64_t b, Workspace* ws);

// Whether the array at b holds object references (type 14) at any depth.
bool array_holds_object_references(uint64_t b, Workspace* ws);
