// ⎕CC, terminal control carried out by the front end, and dyadic ⎕CONF,
// the configuration items.
//
// ⎕CONF items 5, 6, 7 and 9 are kept in the workspace record (saved with
// the workspace, all zero in a clear workspace, so item 5 is stored as its
// complement); item 8 is a text of the task, kept for the life of the task
// process.  Item 5 set to 0 stops session output from folding lines at the
// print width (session_output.h reads the byte); items 6, 7, 8 and 9 are
// stored and returned only.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_CC = 3400;
inline constexpr uint16_t CODE_QUAD_CONF = 3424;

// ⎕CC R: writes a character R to the session, or passes the codes of a
// numeric R to the front end in order (see the unit comment of the .cpp).
int quad_cc(Workspace* ws);
// L ⎕CONF R: item L (0-9) of the configuration.
int quad_conf(Workspace* ws);
