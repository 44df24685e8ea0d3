// The marked positions and the marked structure that a selective
// assignment's selection works on in place of its target's value.
//
// Invariants:
// - A marked position is 2^63 + p, p a position in the target's ravel (or,
//   in a marked structure, the number of a simple element counted depth
//   first over all items); the top bit tells a position from a value that
//   a selection computed or filled in.
// - Both builders take the target's value from the left-argument cursor,
//   push their array as one new operand-stack item and return the mark
//   bound: 2^63 plus the number of positions marked.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint64_t POSITION_MARK = uint64_t(1) << 63;

// An integer array of the target's shape whose element p is 2^63 + p.
uint64_t build_marked_positions(Workspace* ws);

// A copy of a nested target's structure (a nested array of the same shape
// at every nested level) whose simple items are integer arrays of their
// shapes holding consecutive marked positions.  SYSTEM LIMIT (event 1 10)
// below 100 levels; WS FULL when the copy does not fit.
uint64_t build_marked_structure(Workspace* ws);
