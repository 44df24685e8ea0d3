// Matrix inverse and matrix divide (monadic and dyadic ⌹): B⌹A solves
// A+.×X = B, exactly for a square non-singular A and in the least-squares
// sense when A has more rows than columns.
//
// Invariants:
// - The result is always a float array of shape (1↓⍴A),(1↓⍴B); a scalar
//   is taken as a 1×1 matrix, a vector of length m as an m×1 matrix.
// - A square A with a square B of its order goes first through Gauss-Jordan
//   elimination in doubles; that path only accelerates: whenever it cannot
//   be used, meets a pivot too small for its row or produces a value that
//   is not finite, the general path runs from the start.  The general path,
//   a Householder triangularisation with column pivoting in the 80-bit
//   extended arithmetic, decides singularity.
// - All working storage lies in the free area above the heap top; nothing
//   is allocated after the result.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// B⌹A and ⌹A (dispatch.h convention).
void prim_matrix_divide(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_matrix_inverse(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
