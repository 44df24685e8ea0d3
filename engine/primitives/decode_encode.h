// Decode (dyadic ⊥) and encode (dyadic ⊤): the value of digit vectors in
// mixed radices, and the digits of values in mixed radices.
//
// Invariants:
// - Decode combines each vector along the last axis of the left argument
//   with each vector along the first axis of the right argument; a length
//   of 1 on either side is used for the other's length.  Encode writes the
//   digits of each right element in each radix column of the left argument
//   along the result's first axes.
// - Both first work in exact 64-bit integers; an overflow is never an
//   error: the result is redone in floating point, through the extended
//   registers, as it is from the start for float arguments.
// - Neither reads ⎕IO.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// X⊥Y and X⊤Y (dispatch.h convention).
void prim_decode(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_encode(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
