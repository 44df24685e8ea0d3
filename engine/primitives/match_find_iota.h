// Whole-array comparison and index vectors: depth (monadic ≡), match and
// not match (dyadic ≡ ≢), find (⍷), the index generator (monadic ⍳) with
// its lazy form for :For, and the identity function ⊢.
//
// Invariants:
// - array_depth and arrays_match walk nested arrays recursively, one unit
//   of `depth_budget` per level; the handlers set the budget to 100 first.
// - Simple data of one exact kind is compared a word (or a byte run) at a
//   time; only a float on either side, or Boolean or integer against float,
//   goes element by element through the extended registers with ⎕CT.
// - A lazy index-generator vector (type 19) is made only when ⍳ is the
//   whole expression to the right of :In, the one place that reads it.
#pragma once

#include <cstdint>

#include "engine/primitives/enclose.h"
#include "engine/runtime/workspace.h"

class WorkPoll;

// Nesting levels the comparisons and the depth may walk: the budget of
// every walk over nested arrays.
inline constexpr int16_t MATCH_DEPTH_BUDGET = NESTING_DEPTH_BUDGET;

// 0 for a simple scalar, 1 for any other simple array, and one more than
// the deepest item for a nested array (an empty one counts its stored
// prototype item).  SYSTEM LIMIT when the nesting exceeds `depth_budget`.
uint64_t array_depth(uint64_t array, Workspace* ws);

// Whether the two array blocks are identical in rank, shape and nesting,
// and equal element by element (numbers within ⎕CT, characters only with
// characters; two empty simple non-character arrays always match).
bool arrays_match(uint64_t left, uint64_t right, Workspace* ws);

// The same, counting the elements and bytes compared towards `poll`: for a
// loop of comparisons, which polls by their work whatever their sizes.
bool arrays_match(uint64_t left, uint64_t right, WorkPoll& poll, Workspace* ws);

// Pushes a new Boolean scalar.
void push_boolean_scalar(bool value, Workspace* ws);

// Whether two object references name the same object.
bool objects_equal(uint64_t left, uint64_t right, Workspace* ws);

// Whether the operand-stack item n places above the top is the statement
// marker.
bool stack_entry_is_plain(uint64_t n, Workspace* ws);

// The count n of ⍳ when the array at `b` is one Boolean or integer element
// of rank 0 or 1 and not negative; false for any other array, which goes
// the array road with its checks and errors.
bool single_index_count(uint64_t b, int64_t& n, Workspace* ws);

// Pushes ⍳n (n ≥ 0) as the result: the lazy form when it feeds :In, one
// element over the block of the item at `donor` (0 for none) where
// push_single_result_over can, else a new integer vector.
void push_index_vector(int64_t n, uint64_t donor, Workspace* ws);

// Handlers (dispatch.h convention).
void prim_depth(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_match(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_not_match(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_find(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_iota(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_right_monadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_right_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
