// The system functions that change classes by name: ⎕MA reads and sets
// member attributes, ⎕RC removes members, ⎕IC makes a class of existing
// functions and variables.
//
// Invariants:
// - Every argument is checked before anything changes.
// - ⎕IC moves each name's value into the class: the name is undefined
//   afterwards.  Functions running or suspended and localised names stay
//   where they are.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

enum ClassFunctionCode : uint16_t {
    CODE_QUAD_IC_DYADIC = 3444,
    CODE_QUAD_MA_MONADIC = 3495,
    CODE_QUAD_RC_DYADIC = 3496,
    CODE_QUAD_MA_DYADIC = 3497,
};

int quad_ma_monadic(Workspace* ws);
int quad_ma_dyadic(Workspace* ws);
int quad_rc_dyadic(Workspace* ws);
int quad_ic_dyadic(Workspace* ws);
