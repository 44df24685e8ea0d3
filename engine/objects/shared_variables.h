// The shared-variable functions: dyadic ⎕SVO offers names to auxiliary
// processors (aux_processors.h), ⎕SVR retracts them, monadic ⎕SVO and ⎕SVC
// give the state of each name's share in the reduced form of this engine,
// ⎕SVQ says which processors make offers.
//
// Invariants:
// - Dyadic ⎕SVO and ⎕SVR read a character vector as one name (optionally
//   followed by a surrogate name, the name the processor is given) and a
//   matrix as one per row; monadic ⎕SVO and ⎕SVC read a list of names.
// - A name whose offer is not coupled (degree 0) is left undefined.  A
//   variable offered loses its value first.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_SVO_MONADIC = 3389;
inline constexpr uint16_t CODE_QUAD_SVR = 3390;
inline constexpr uint16_t CODE_QUAD_SVC_MONADIC = 3391;
inline constexpr uint16_t CODE_QUAD_SVQ = 3392;
inline constexpr uint16_t CODE_QUAD_SVO_DYADIC = 3422;
inline constexpr uint16_t CODE_QUAD_SVC_DYADIC = 3423;

int quad_svo_monadic(Workspace* ws);
int quad_svo_dyadic(Workspace* ws);
int quad_svr(Workspace* ws);
int quad_svc_monadic(Workspace* ws);
int quad_svc_dyadic(Workspace* ws);
int quad_svq(Workspace* ws);
