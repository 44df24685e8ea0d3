// The random link and the draws made from it: monadic ? (roll) for every
// argument range, and the draw below a limit that deal uses too.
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

#include "engine/core/workspace.h"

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
