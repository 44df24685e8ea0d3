// The niladic system values: the character constants (alphabets, digits,
// the character set, control characters, month and day names), the values
// of the running session (state-indicator lines, free workspace, workspace
// and symbol-table size, task identification, terminal type), the time
// stamp ⎕TS, the time text ⎕TIME and the user count ⎕UL.
//
// Each handler is called by the niladic dispatch (sysfn_dispatch.h), makes
// its value as a new temporary array and hands it to the result register;
// none fails except by WS FULL.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Codes of the niladic values in the system-function code tables.
enum NiladicValueCode : uint16_t {
    CODE_QUAD_LC = 3336,
    CODE_QUAD_TS = 3337,
    CODE_QUAD_UL = 3339,
    CODE_QUAD_ID = 3340,
    CODE_QUAD_WA = 3341,
    CODE_QUAD_AV = 3342,
    CODE_QUAD_TT = 3343,
    CODE_QUAD_A = 3344,
    CODE_QUAD_SMALL_A = 3345,
    CODE_QUAD_B = 3346,
    CODE_QUAD_SMALL_B = 3347,
    CODE_QUAD_C = 3348,
    CODE_QUAD_D = 3349,
    CODE_QUAD_I = 3350,
    CODE_QUAD_SMALL_I = 3351,
    CODE_QUAD_L = 3352,
    CODE_QUAD_R = 3353,
    CODE_QUAD_T = 3354,
    CODE_QUAD_CL = 3356,
    CODE_QUAD_N = 3357,
    CODE_QUAD_SMALL_Y = 3358,
    CODE_QUAD_W = 3359,
    CODE_QUAD_M = 3360,
    CODE_QUAD_TC = 3363,
    CODE_QUAD_TIME = 3365,
    CODE_QUAD_TCBEL = 3369,
    CODE_QUAD_TCBS = 3370,
    CODE_QUAD_TCDEL = 3371,
    CODE_QUAD_TCESC = 3372,
    CODE_QUAD_TCFF = 3373,
    CODE_QUAD_TCLF = 3374,
    CODE_QUAD_TCNL = 3375,
    CODE_QUAD_TCNUL = 3376,
    CODE_QUAD_TCHT = 3377,
    CODE_QUAD_WSSIZE = 3378,
    CODE_QUAD_SYMB = 3379,
};

// The user count the engine's task reports.
inline constexpr int64_t QUAD_UL_USERS = 1;
// The terminal type: the start-up settings have none, so every task is of
// the one kind.
inline constexpr int64_t QUAD_TT_TERMINAL = 0;

// Every character constant: the value of the niladic name being run.
int quad_character_constant(Workspace* ws);

// ⎕LC: the line numbers of the defined functions on the state indicator,
// innermost first.
int quad_lc(Workspace* ws);
// ⎕CL: the current line number (0 outside defined functions).
int quad_cl(Workspace* ws);
// ⎕WA: the free workspace in bytes.
int quad_wa(Workspace* ws);
// ⎕WSSIZE: the workspace's size in bytes.
int quad_wssize(Workspace* ws);
// ⎕SYMB: the user symbol-table entries in use and the table's size.
int quad_symb(Workspace* ws);
// ⎕ID: the task's identification number (its process id).
int quad_id(Workspace* ws);
// ⎕TT: the terminal type.
int quad_tt(Workspace* ws);
// ⎕TS: year, month, day, hour, minute, second, millisecond of the local
// time.
int quad_ts(Workspace* ws);
// ⎕TIME: the local time as the TIME command shows it, which it also takes
// into the workspace's time stamp.
int quad_time(Workspace* ws);
// ⎕UL: the number of users.
int quad_ul(Workspace* ws);
