// Take and drop (dyadic ↑ and ↓, with axes): the result is the overlap of
// the right argument with a box of the requested lengths, placed at the
// start or, for negative amounts, the end of each axis; the rest of the box
// holds the fill.
//
// Invariants:
// - Rows along the last axis are copied whole (block moves; Boolean rows
//   as bit runs); the common one-axis take from the front is one prefix
//   copy.
// - A nested result first refers to the right argument's items; fill
//   positions hold fill references to the first item taken into the same
//   row (to the first item of the argument where no item is taken), and
//   `finish_nested_from_right` replaces them by that item's prototype.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Dyadic ↑.
void prim_take(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Dyadic ↓.
void prim_drop(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
