// Grade (monadic ⍋ ⍒, and dyadic ⍋ ⍒ with a collating sequence): the
// permutation, in ⎕IO, that orders the major cells of the right argument.
//
// Invariants:
// - Grades are stable in both directions: cells that compare equal keep
//   their order of position, so the answer is the one order in which every
//   pair of cells is decided by its keys and then by its positions.
// - The sort runs in the result vector itself; character tables borrow the
//   free area just past the result, which is allocated with room for them
//   and then shortened.
// - Keys compare by value: Boolean and integer exactly, floats exactly by
//   numeric value, characters through a 256-entry table (identity, or
//   ranks from the collating sequence).
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Monadic ⍋ and ⍒ (dispatch.h convention): the direction and the collating
// flag are the dispatcher's (dispatch.h, grade_direction).
void prim_grade(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// Dyadic ⍋ and ⍒.
void prim_grade_up_collate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_grade_down_collate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);

// A key that orders doubles by value when compared as signed 64-bit
// integers: a negative double's magnitude is negated; −0 gives 0.
int64_t float_sort_key(double d);
