// Rotate, reverse and transpose (dyadic and monadic ⌽ ⊖, monadic and
// dyadic ⍉, with diagonals), and the routines that copy the right argument
// unchanged or element by element into a result.
//
// Invariants:
// - Elements are copied whole and never converted: one bit, one byte, one
//   8-byte word or one 16-byte element.
// - Rotate and reverse keep the right argument's shape: their nested
//   results get a copy of the argument's item area, so that the copied item
//   offsets stay valid.  Transpose may change the element count, so its
//   nested result refers to the argument's items and is finished by
//   `finish_nested_from_right`.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Dyadic ⌽ and ⊖.
void prim_rotate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Monadic ⌽ and ⊖.
void prim_reverse(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Monadic ⍉.
void prim_transpose_monadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Dyadic ⍉.
void prim_transpose_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);

// Pushes an unchanged copy of the right argument as the result (the whole
// of ⊢, and the degenerate cases of the structural primitives).  Returns
// the rank field.
unsigned copy_right_argument(Workspace* ws);

// Allocates a result of `count` elements, rank field and type and sets the
// result cursor over it; a nested result's item area is sized like the
// right argument's and receives a copy of it, so that item offsets copied
// from the right argument stay valid.  Returns the result block.
uint64_t alloc_like_right(uint64_t count, unsigned rank_field, uint8_t type, Workspace* ws);

