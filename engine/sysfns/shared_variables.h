// The shared-variable functions in the form this engine gives them: ⎕SVQ,
// ⎕SVR, monadic ⎕SVO and ⎕SVC over the symbol table's shared variables.
//
// Offering a variable (dyadic ⎕SVO) needs the auxiliary processors, which
// this engine does not have: it answers NONCE ERROR, so no name becomes
// shared and every name these functions are asked about reads as not
// shared (degree 0, access bits 0).  A symbol of the shared class would
// carry its partner's number in the first word of its value block.
#pragma once

#include <cstdint>

#include "engine/core/workspace.h"

inline constexpr uint16_t CODE_QUAD_SVO_MONADIC = 3389;
inline constexpr uint16_t CODE_QUAD_SVR = 3390;
inline constexpr uint16_t CODE_QUAD_SVC_MONADIC = 3391;
inline constexpr uint16_t CODE_QUAD_SVQ = 3392;
inline constexpr uint16_t CODE_QUAD_SVC_DYADIC = 3423;

int quad_svo_monadic(Workspace* ws);
int quad_svr(Workspace* ws);
int quad_svc_monadic(Workspace* ws);
int quad_svc_dyadic(Workspace* ws);
int quad_svq(Workspace* ws);
