// Arrays: the header every array block begins with, the element types and
// the one allocator through which every array is made.
//
// A new array is born a temporary owned by a new operand-stack item (tag
// 0x81, subtag 8 while it is built), or in scratch mode inside the scratch
// area; `alloc_array` leaves a description of what it made in the workspace
// record (new_type, new_count, new_slot, ...).
#pragma once

#include <cstdint>

#include "engine/core/heap.h"
#include "engine/core/workspace.h"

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

// Offset of the block made by the last alloc_array, re-read from its slot.
inline uint64_t new_array_block(Workspace* ws) { return ws_u64(ws, ws->new_slot); }

// Turns an array into its prototype in place (blanks for characters, zeros
// for everything else, item by item for a nested array); the caller sets
// depth_budget first.
void make_prototype_in_place(uint64_t b, Workspace* ws);
