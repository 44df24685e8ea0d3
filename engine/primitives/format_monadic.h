// Monadic ⍕: the character array that the session would display for a
// value.  It does not format anything itself: it runs the display of
// values in picture mode, so that the display's characters are captured in
// the free workspace, exactly where the result's data will lie.
//
// Invariants:
// - A character argument is returned unchanged.
// - A simple argument of rank 0 or 1 gives a vector of all the characters
//   displayed; one of rank 2 or more keeps its leading axes, and its last
//   axis is the width of a displayed row (one captured line per row).
// - A nested or mixed argument gives a matrix of its displayed lines when
//   it or any item at any depth has rank 2 or more, otherwise a vector.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Whether the array, or any item of it at any depth, has rank 2 or more.
// One unit of `depth_budget` per level (SYSTEM LIMIT when exhausted).
bool has_rank_two_or_more(uint64_t array, Workspace* ws);

// Handler (dispatch.h convention).
void prim_format_monadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
