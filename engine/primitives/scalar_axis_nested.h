// The dyadic scalar functions in the two cases the element-wise driver
// does not cover: a function given an axis, A f[K] B, which pairs the
// argument of lower rank with the other along the axes K; and nested
// arguments, into whose items the function pervades, down to simple items.
//
// Invariants:
// - The dispatcher has stored the execution flags word and the function
//   code and loaded both argument cursors; each entry pushes one result
//   and returns the executor's function-result state.
// - Of two arguments the lower is the one of smaller rank, the left on
//   equal ranks.  The axes are used in increasing order, whatever order
//   they were written in.
// - A nested result is built in the scratch area as one block whose item
//   table holds offsets from its own start; each level of nesting takes one
//   from the depth budget (SYSTEM LIMIT when it is spent).
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// A f[K] B with the axis of the descriptor (an axis byte, or under
// execution flag 18 an axis list).
int scalar_apply_with_axis(uint64_t descriptor, uint32_t flags, Workspace* ws);

// A f B with at least one nested argument.
int scalar_apply_nested_arguments(uint32_t flags, Workspace* ws);
