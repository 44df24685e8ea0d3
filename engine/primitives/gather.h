// Gathered nested results.  Structural primitives that choose items of an
// argument (take, drop, reshape, transpose, ...) do not copy items while
// choosing: they write into the result's item table the offset of each
// chosen item inside its source array, with bit 63 set on the entries that
// are to receive a fill item.  Finishing then makes the result own its
// items, or rebuilds it as a simple array when every chosen item is a
// simple scalar of one kind, and gives an empty result its prototype.
//
// Invariants:
// - The result being finished is the result cursor's array and is the
//   last block at the heap top (or in the scratch area in scratch mode): it
//   grows into the free space behind it.
// - Its number of entries is `alloc_count_copy`; a caller that trims its
//   result sets it to the entries kept.
// - The source is not changed.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// An entry with this bit receives the prototype of the item its other bits
// name (an offset in the source).
inline constexpr uint64_t FILL_ENTRY = uint64_t(1) << 63;

// Bytes that must be free when finishing starts; the copies may use the rest.
inline constexpr uint64_t FINISH_RESERVE = 1000;

// The type a simple array holding the n items named by the entries at
// `entries` (a workspace offset; bit 63 ignored) of the array block
// `source` would need: 5, 7, 9, 11 or 14, or 15 when they do not fit one
// (an item that is not a simple scalar, characters or references mixed
// with anything else).
uint8_t common_item_type(uint64_t n, uint64_t entries, uint64_t source, Workspace* ws);

// Writes the prototype of the item block `item` at `destination` (a block
// with its header, within `room` bytes: WS FULL beyond) and returns its
// size.  The caller sets `depth_budget`.
uint64_t write_item_prototype(uint64_t destination, uint64_t item, uint64_t room, Workspace* ws);

// Finishes the result cursor's array from the source array whose block
// offset is in `source_slot`.  Returns the new heap top (the scratch area's
// next free byte in scratch mode).  WS FULL when fewer than 1000 bytes are
// free at the start or the copies do not fit; SYSTEM LIMIT for a fill item
// nested more than 100 levels deep.
uint64_t finish_nested_result(uint64_t source_slot, Workspace* ws);
// The same with the right (left) argument as the source.
uint64_t finish_nested_from_right(Workspace* ws);
uint64_t finish_nested_from_left(Workspace* ws);

// Rebuilds the nested array of the result cursor as a simple array of
// `type` and the same shape: an entry's item gives its one element,
// converted to `type`; a fill entry gives 0, or a blank for characters.
// Entries are offsets into the array whose block offset is in `item_slot`
// (the nested array's own slot when its items are its own).  Outside
// scratch mode the new array takes the nested array's place as the value of
// the item that owns it and the nested block is freed; in scratch mode it
// is moved over the nested array's place in the scratch area.
void gather_with_fill(uint8_t type, uint64_t item_slot, Workspace* ws);
