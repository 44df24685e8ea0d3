// Indexed assignment A[I;J;...]←B, the element store that selective
// assignment shares with it, and the copies that rebuild a nested value
// with one item replaced or with new values in its simple parts.
//
// Invariants:
// - A failed assignment leaves the target exactly as it was.  Every index
//   is checked, the widest type the stores need is found and any wider or
//   rebuilt value is complete before the first element is stored, so that
//   no error (nor an interrupt) can come between two stores.
// - The target is the array held in a slot (a name's value word, or an
//   operand-stack item's); a new value takes over the old block's owner and
//   kind, and the old block is freed.
// - B is read through its own slot and never shares a block with the target.
#pragma once

#include <cstdint>

#include "engine/primitives/indexing.h"
#include "engine/runtime/workspace.h"

// Entered from `prim_bracket_index` when the arrow and B lie below the
// index list.  On completion B is the statement's value (assigned, not
// shown); state 9.
int indexed_assignment(Workspace* ws);

// The conformance of B with the shape the selection has: any B of one
// element conforms; otherwise the shapes without their length-1 axes must
// have as many axes (RANK ERROR) of equal lengths (LENGTH ERROR).
void check_assignment_shapes(uint64_t value, unsigned rank, const uint64_t* shape, Workspace* ws);

// Stores the elements (or items) of the array held at `value_slot` into
// the array held at `target_slot` at the walk's positions, in walk order (a
// later store to a position wins).  B of one element is stored at every
// position.  A walk over an index list is checked whole first; a list walk
// must hold positions already checked.  Widens a numeric target as far as
// B's values need; rebuilds it as a nested array when B or the target is
// nested, or when characters or references meet another type.
void store_at_positions(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws);

// Gives the block held by the operand-stack item on top to the target held
// at `target_slot` (it takes the old block's owner and kind), frees the old
// block and drops the item.
void install_top_value(uint64_t target_slot, Workspace* ws);

// ------------------------------------------------------------ rebuilding nested values
//
// Both copies are laid down in scratch mode from `scratch_next` on, in
// pre-order (a nested array's header and item table, then its items); the
// caller sets scratch mode, `scratch_next`, `scratch_limit` and
// `depth_budget` (100), and makes the copy a value afterwards.  A copy that
// would reach the scratch limit is WS FULL; nesting deeper than the budget
// is SYSTEM LIMIT (event 1 10).

// Takes `bytes` at the scratch area's next free byte; returns where they
// start.  WS FULL, leaving scratch mode, when they and `margin` more bytes
// would reach the scratch limit.
uint64_t take_scratch(uint64_t bytes, uint64_t margin, Workspace* ws);

// Copies the block (or item block) at `source` as an item block.
uint64_t copy_block_to_scratch(uint64_t source, uint64_t margin, Workspace* ws);

// More than item_to_scratch takes for every item of `b` once: a nested
// array's items lie inside its block, a simple array's elements become
// scalar items.
uint64_t items_copy_room(uint64_t b, Workspace* ws);

// Item j of the nested array `b`, or element j of the simple array `b` as
// a scalar item block.
uint64_t item_to_scratch(uint64_t b, uint64_t j, uint64_t margin, Workspace* ws);

// Lays down the header and item table of a nested array with the shape of
// the array `like` (entries 0, size not yet set); returns its offset.
uint64_t nested_header_to_scratch(uint64_t like, Workspace* ws);

// Starts a copy at the heap top: compacts the heap unless the room above
// the heap top holds `room` bytes (more than the copy can take), then sets
// scratch mode over the free space and the depth budget.
void begin_scratch_copy(uint64_t room, Workspace* ws);

// Ends scratch mode; the copy that began at the heap top (`copy`) becomes a
// block and the value held at `target_slot`, with the old value's owner and
// kind; the old value is freed.
void install_scratch_copy(uint64_t copy, uint64_t target_slot, Workspace* ws);

// The item to replace: the item whose block lies at `target` (`entry` 0),
// or the item of the array at `target` whose entry lies at byte `entry` of
// that array's block.  `done` is set once it has been replaced.
struct ItemReplacement {
    uint64_t target;
    uint64_t entry;
    uint64_t value_slot;  // the word holding the replacement's block
    bool done;
};

// Copies the array block `array` with the one item of `r` replaced by a
// copy of the replacement; returns the copy's offset.  A level whose items
// all become simple scalars of one kind by the replacement becomes a
// simple array.
uint64_t copy_replacing_item(ItemReplacement& r, uint64_t array, Workspace* ws);

// The values that fill the simple parts of a structure: the elements of the
// array held at `slot` (its items when it is nested), from `next` on.
struct LeafValues {
    uint64_t slot;
    uint64_t next;
};

// Copies the structure of `array` with its simple parts (simple arrays,
// and nested arrays whose items are all simple scalars) filled, in ravel
// order, from the leaf values; returns the copy's offset.  Empty parts are
// copied as they are and take no values.
uint64_t refill_structure(uint64_t array, LeafValues& values, Workspace* ws);
