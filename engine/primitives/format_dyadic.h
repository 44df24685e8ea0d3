// Dyadic format: dyadic ⍕ and its second primitive (dyadic ⍺), which
// format the numbers of their right argument into a character array by
// columns, under a width and precision per column or under pictures.
//
// Invariants:
// - The right argument is seen as a matrix: its columns are the length of
//   its last axis (1 for a scalar), its rows the product of the others.
//   The result keeps the right argument's shape with the last axis
//   replaced by the sum of the column widths (a scalar gives a vector).
// - Every check of the arguments runs before the result is made; a field
//   that overflows is filled with ⎕FC[3], or when that is 0, raises DOMAIN
//   ERROR in dyadic ⍕ and is filled with stars in the second primitive.
// - Characters written come from ⎕FC: the decimal point [0], the thousands
//   separator [1], the fill of picture control 8 [2], the overflow fill
//   [3], the picture's blank position [4] and the negative sign [5].
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Handlers (dispatch.h convention).
void prim_format_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_format_dyadic_alt(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
