// SI, SIS, SIV and SINL show the state indicator, newest level first,
// optionally limited to n levels; SIC, SICL and RESET clear all of it or n
// levels.
//
// A level is a suspended or pendent defined function: the newest is the
// one the workspace record runs, each older one is saved in the frame of
// the call that the level above it made.  A suspended level is marked "*".
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"

// Display modes.
enum SIDisplayMode : unsigned {
    SI_PLAIN = 0,
    SI_NAMES = 1,   // the local names of each level after its heading
    SI_LINES = 6,   // each level's line, with a caret at the error position
};
inline constexpr unsigned SI_NO_STAR = 2;     // bit of SI_LINES: no star on suspended levels
inline constexpr unsigned SI_WITH_LINES = 4;  // bit of SI_LINES: the lines and the pending texts

// Prints at most `levels` levels in `mode`.
void display_state_indicator(uint64_t levels, unsigned mode, Workspace* ws);

int cmd_si(const CommandCall& call, Workspace* ws);
// ⎕SI: what )SI shows, as one character vector with its lines ended by
// carriage returns (the last one left out).
inline constexpr uint16_t CODE_QUAD_SI = 1280;
int quad_si(Workspace* ws);
int cmd_si_limited(const CommandCall& call, Workspace* ws);
int cmd_sis(const CommandCall& call, Workspace* ws);
int cmd_sis_limited(const CommandCall& call, Workspace* ws);
int cmd_siv(const CommandCall& call, Workspace* ws);
int cmd_siv_limited(const CommandCall& call, Workspace* ws);
int cmd_siclear(const CommandCall& call, Workspace* ws);
int cmd_siclear_levels(const CommandCall& call, Workspace* ws);
