// The set functions: unique (monadic ∪), union (dyadic ∪), intersection
// (∩) and without (~).
//
// Invariants:
// - Every result is a vector whose elements come from the arguments in the
//   order in which they stand there.  Unique keeps the first of each group
//   of equal elements; intersection and without keep or drop each element
//   of the left argument, repeats included, by whether it occurs in the
//   right argument; union is the left argument followed by the right one
//   without the left one's elements.
// - Results are built in place at the heap top for the largest possible
//   count and trimmed, never copied; a nested result first holds the
//   offsets of the chosen items in their source argument and is finished
//   by copying them in.  Search tables lie past the untrimmed result.
// - Two arguments are incompatible when their types differ and one is
//   character or object reference while the other is not nested: nothing
//   of one can then occur in the other.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Pushes, as a new array, the left argument copied as a vector of its
// type and element count (a scalar becomes a one-element vector; a nested
// argument brings its items along) and returns its block.  DOMAIN ERROR
// when the left argument has rank 2 or more.
uint64_t ravel_left_for_set_op(Workspace* ws);

// Handlers (dispatch.h convention).
void prim_unique(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_union(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_intersection(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_without(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
