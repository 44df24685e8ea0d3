// Deal (dyadic ?): X distinct integers drawn at random from ⎕IO to
// ⎕IO + Y − 1, in the order drawn, and the check that several dyadic
// primitives make first on their left argument.
//
// Invariants:
// - Every draw comes from the workspace random link (⎕RL), so a given link
//   always gives the same deal, and a deal of X takes exactly X draws by
//   the shuffle, or one draw per value tried by rejection.
// - Deal never allocates memory proportional to Y except for the shuffle,
//   which borrows the range's words above the heap top.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// DOMAIN ERROR when the left argument (the left cursor's type) is nested or
// mixed.
void reject_nested_left(Workspace* ws);

// X?Y (dispatch.h convention).
void prim_deal(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
