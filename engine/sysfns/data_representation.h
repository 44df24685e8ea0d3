// Dyadic ⎕DR: an array's data reinterpreted or converted by a
// representation code: numbers into the bytes or bits that hold them and
// back, bytes into integers and floats of a chosen width and byte order.
//
// The left argument is the code, then optionally the element size in
// bytes (0: the code's own) and the byte order (0 most significant byte
// first, 1 and 2 least significant first); a negative code is the same
// code with byte order 1.
//
// Invariants:
// - The right argument is read as the bytes of its data: Booleans eight to
//   a byte with the first element in the top bit, integers and floats as
//   their eight bytes in memory (least significant first), characters one
//   byte each.  Integers and floats are also taken whole, as the 64-bit
//   words they are, where a code asks for elements of eight bytes.
// - No float result is ever a NaN or an infinity: bytes that would make
//   one are a DOMAIN ERROR.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_DR_DYADIC = 3421;

// L ⎕DR R.
int quad_dr_dyadic(Workspace* ws);
