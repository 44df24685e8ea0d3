// The primitives that move between simple and nested arrays: enclose
// (monadic ⊂, with axes), disclose (monadic ⊃, with axes), first (monadic
// ↑), pick (dyadic ⊃), partition (dyadic ⊂) and enlist (monadic ∊); and the
// prototype (fill item) of an array.
//
// Invariants:
// - An item of a nested array is an array block inside the nested array's
//   own block, named by its byte offset from that block's start, so a whole
//   nested block is copied as it stands.  An empty nested array keeps one
//   prototype item at the start of its item area when its block leaves room
//   for one.
// - A new nested result is built in the scratch area directly behind its
//   own block, which is the last block of the heap while it grows; when it
//   is complete the heap top moves past its items and its size covers them.
// - The prototype of an array has the array's type, rank and shape with
//   numbers turned into Boolean zeros, characters into blanks, references
//   into null references, and every item of a nested array replaced by its
//   own prototype.
#pragma once

#include <array>
#include <cstdint>

#include "engine/runtime/arrays.h"
#include "engine/runtime/workspace.h"

// `alloc_flags` bit 7: a picked item that is nested or not a scalar is
// returned enclosed (dyadic ⌷ sets it).
inline constexpr uint8_t AF_ENCLOSE_PICKED = 1u << 7;

// Bytes an empty nested array's block must hold after its shape to keep a
// prototype item (a block and array header).
inline constexpr uint64_t STORED_PROTOTYPE_BYTES = 16;

// One more level of a recursive walk over nested arrays: SYSTEM LIMIT when
// `depth_budget` is spent.
void enter_nesting_level(Workspace* ws);
inline void leave_nesting_level(Workspace* ws) { ++ws->depth_budget; }

// The prototype item an empty nested array keeps, or 0 when it keeps none.
inline uint64_t stored_prototype(Workspace* ws, uint64_t b) {
    uint64_t at = array_data_offset(ws, b);
    return block_size(ws, b) >= at + STORED_PROTOTYPE_BYTES ? b + at : 0;
}

// One word per axis: shapes, strides and odometer counters.
using AxisWords = std::array<uint64_t, MAX_RANK>;

// Advances a row-major odometer of `rank` counters whose axes have the
// lengths `limits`; `offset` follows the counters with `stride`.  False
// (the counters back at 0) after the last position.
inline bool step_odometer(AxisWords& counter, const AxisWords& limits, const AxisWords& stride, unsigned rank,
                          uint64_t& offset) {
    for (unsigned axis = rank; axis-- > 0;) {
        if (++counter[axis] < limits[axis]) {
            offset += stride[axis];
            return true;
        }
        offset -= (counter[axis] - 1) * stride[axis];
        counter[axis] = 0;
    }
    return false;
}

// Writes the prototype of the array block `source` at `destination` (a
// block: header, shape, data and, for a nested source, the prototypes of
// its items) and returns the offset just past it.  WS FULL when it needs
// more than `available` bytes; SYSTEM LIMIT when the nesting exceeds
// `depth_budget`.
uint64_t prototype_copy(uint64_t destination, uint64_t source, uint64_t available, Workspace* ws);

// Pushes, as a new result, a copy of the array block at `item_offset` from
// the start of the array whose block offset is held at `container_slot`
// (the whole array when the offset is 0).
void copy_block_as_result(uint64_t container_slot, uint64_t item_offset, Workspace* ws);

// The same for an item chosen by first or pick: under AF_ENCLOSE_PICKED an
// item that is nested or not a scalar becomes the one item of a nested
// scalar.
void copy_item_as_result(uint64_t container_slot, uint64_t item_offset, Workspace* ws);

// Pushes, as a new result, the prototype of the item at `item_offset` from
// the start of the array whose block offset is held at `container_slot`.
void push_prototype_of_item(uint64_t container_slot, uint64_t item_offset, Workspace* ws);

// Handlers (dispatch.h convention).
void prim_enclose(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_disclose(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_first(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_pick(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_partition(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_enlist(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
