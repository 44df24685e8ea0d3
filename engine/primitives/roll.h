// The random link and the draws made from it: monadic ? (roll) for every
// argument range, the draw below a limit that deal uses too, and the two
// monadic fast loops that roll belongs to (integer to integer, and ~ on
// Boolean words).
//
// Invariants:
// - The link (⎕RL, random_link) changes only through next_random: once per
//   draw below a limit of at most 2^31 − 1, twice for a larger limit and
//   for a roll in extended precision.  With the same link the same numbers
//   come back.
// - The generator is the Lehmer step link ← link × 16807 mod (2^31 − 1);
//   a link of 0 to 2^31 − 2 stays in that range.
// - Every roll result already includes the index origin.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint64_t RANDOM_MULTIPLIER = 16807;
inline constexpr uint64_t RANDOM_MODULUS = 2147483647;  // 2^31 − 1

// Advances the link and returns the new link.
uint32_t next_random(Workspace* ws);

// A random integer from 0 to limit − 1 (limit ≥ 1).
int64_t random_below(int64_t limit, Workspace* ws);

// A random integer from ⎕IO to n − 1 + ⎕IO; DOMAIN ERROR when n < 1.
int64_t roll_one(int64_t n, Workspace* ws);

// Roll of register B into register R (⎕IO included); DOMAIN ERROR unless B
// is a positive integer.  Overwrites A and B.
void roll_extended(Workspace* ws);

// Monadic fast loops in the convention of the other monadic loops: the
// destination and source data pointers move on as the loop goes.

// Integer argument, integer result, by the primitive (table offset ÷ 4):
// ? roll, + ⌈ ⌊ copy, × signum, − negation, | magnitude, ! factorial, the
// zero function.  Answers ELEMENT_OVERFLOW when a result does not fit (−
// and | of −2^63, ! above 20: the application is redone in float) and
// KERNEL_NO_OPERATION for any other primitive.  DOMAIN ERROR for a roll
// below 1 and a negative factorial.
int monadic_int_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws);

// ~ of a Boolean argument: every word complemented, so the bits after the
// last element are complemented too (they carry no meaning).
int bool_not_words(uint8_t** result, uint8_t** source, uint64_t count);
