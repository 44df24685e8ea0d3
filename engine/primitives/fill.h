// Fill elements for the operators, and the primitive ⊣.
//
// The fill element of an array is what an operator works on when it meets
// an empty argument: the prototype of the array's items.  Each routine here
// pushes exactly one new array on the operand stack.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// The prototype of the array under the argument cursor: a blank for a
// character array, the Boolean 0 for any other simple array, the prototype
// of the first item of a non-empty nested array, and a copy of the stored
// prototype item of an empty one.
void make_fill_element(uint64_t cursor, Workspace* ws);

// The scalar fill of the array under the argument cursor: as
// make_fill_element for a simple array; for a nested array a copy of the
// item at the cursor's position (of its stored prototype item when it is
// empty).
void make_fill_scalar(uint64_t cursor, Workspace* ws);

// A ⊣ B: a copy of the left argument.
void prim_left_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// ⊣ B: an empty 0-by-0 integer matrix.
void prim_left_monadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
