// Replicate (/ ⌿, with compress as its Boolean case) and expand (\ ⍀):
// a vector of counts on the left acts on the slices of the right argument
// along one axis — the last for / and \, the first for ⌿ and ⍀, or the one
// given in brackets.
//
// Invariants:
// - A positive count repeats a slice; a negative count inserts that many
//   fill slices (zeros, blanks, or for a nested right the prototype of an
//   item); zero drops a slice (replicate) or inserts one fill slice
//   (expand).
// - The counts are read again from the first for every row (every
//   combination of the axes before the one acted on).
// - A nested result is built as a gathered result (item offsets into the
//   right argument, fill entries marked) and finished from the right
//   argument, so it owns copies of its items.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Dyadic / and ⌿.
void prim_replicate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Dyadic \ and ⍀.
void prim_expand(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
