// The two entries through which every application of a primitive function
// passes: the executor calls them with the function item on the operand
// stack between its arguments, and they return the executor's next state.
//
// Stack layout on entry:
// - monadic: the descriptor (the function item) on top, the right argument
//   16 bytes above it;
// - dyadic: the left argument on top, the descriptor 16 bytes above it, the
//   right argument 32 bytes above it.
// Each entry first takes one from `tokens_read`, so that an error raised
// during the application is reported at the function's token (the
// function-result state adds it back).
#pragma once

#include <cstdint>

#include "engine/core/workspace.h"

int prim_monadic_dispatch(uint32_t caller_flags, uint64_t descriptor, Workspace* ws);
int prim_dyadic_dispatch(uint32_t caller_flags, uint64_t descriptor, Workspace* ws);
