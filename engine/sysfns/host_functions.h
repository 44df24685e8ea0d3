// The system functions and commands through which APL code reaches the
// host services and the front end's session services: ⎕AI, ⎕DL, ⎕HOST,
// ⎕PFKEY, ⎕HC, ⎕EDIT and ⎕CHART, and the commands HOST and LIB.
//
// The system-function handlers are called by the named-function dispatch
// with the argument cursors loaded (sysfn_dispatch.h) and return the
// executor's next state: a monadic or dyadic result is left above the
// call's three items, a niladic value in the result register.  Errors are
// raised.  The command handlers are reached through the command table
// (commands.h) and print what they have to say.
#pragma once

#include <cstdint>

#include "engine/core/command_call.h"
#include "engine/runtime/workspace.h"

// Codes of the handlers in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_AI = 3338;
inline constexpr uint16_t CODE_QUAD_DL = 3381;
inline constexpr uint16_t CODE_QUAD_HOST_MONADIC = 3403;
inline constexpr uint16_t CODE_QUAD_HOST_DYADIC = 3426;
inline constexpr uint16_t CODE_QUAD_PFKEY_MONADIC = 3411;
inline constexpr uint16_t CODE_QUAD_PFKEY_DYADIC = 3432;
inline constexpr uint16_t CODE_QUAD_HC = 3380;
inline constexpr uint16_t CODE_QUAD_EDIT_MONADIC = 3401;
inline constexpr uint16_t CODE_QUAD_EDIT_DYADIC = 3425;
inline constexpr uint16_t CODE_QUAD_CHART_MONADIC = 3413;
inline constexpr uint16_t CODE_QUAD_CHART_DYADIC = 3434;

// The time-out of monadic ⎕HOST, in seconds.
inline constexpr uint32_t QUAD_HOST_SECONDS = 20;
// Free workspace that ⎕HOST leaves aside besides its output.
inline constexpr uint64_t QUAD_HOST_RESERVE = 256;
// Free workspace that ⎕PFKEY leaves aside besides the key's text, and the
// most room it offers the text.
inline constexpr uint64_t QUAD_PFKEY_RESERVE = 100;
inline constexpr uint64_t QUAD_PFKEY_ROOM = 262144;
// The largest ⎕EDIT mode.
inline constexpr int64_t QUAD_EDIT_LAST_MODE = 2;

// ⎕AI: seven integers (account number, processor time, connect time,
// keying time, 700, processor time, connect time).
int quad_ai(Workspace* ws);
// ⎕DL R: waits R seconds (a single non-negative number) or until an
// interrupt; the seconds waited as a float scalar.
int quad_dl(Workspace* ws);
// ⎕HOST R and L ⎕HOST R: runs the command R (a character scalar or
// vector) with a time-out of 20 or L seconds; its output as a character
// vector.
int quad_host_monadic(Workspace* ws);
int quad_host_dyadic(Workspace* ws);
// ⎕PFKEY R: the text of function key R, as the front end holds it.
// L ⎕PFKEY R: defines L as the text of key R; an empty integer vector that
// is not shown.  Without a front end: NONCE ERROR.
int quad_pfkey_monadic(Workspace* ws);
int quad_pfkey_dyadic(Workspace* ws);
// ⎕HC R: the session printer echo (1 on, ¯1 suspended, 0 off, 99 its
// state, 1000 printer only, ¯1000 session again); the front end's answer
// as an integer scalar, 1 without a front end.
int quad_hc(Workspace* ws);
// ⎕EDIT R and L ⎕EDIT R: opens the front end's editor on the name R in
// mode L (0 to 2; 0 when monadic); an empty 0-by-0 character matrix.
int quad_edit_monadic(Workspace* ws);
int quad_edit_dyadic(Workspace* ws);
// ⎕CHART R and L ⎕CHART R: shows the data R as a chart (titled with R's
// name when R is a variable), with the options L; an empty integer vector
// that is not shown.  DOMAIN ERROR for data that cannot be charted.
int quad_chart_monadic(Workspace* ws);
int quad_chart_dyadic(Workspace* ws);
// The chart test: a numeric vector of 2 or more elements; a numeric matrix
// of at least 2 rows and 2 columns, or of one row or one column of 3 or
// more elements; or a nested matrix of at least 2 by 2 with one line of
// labels (character scalars, vectors or one-row matrices of at most 99
// characters) and numbers (numeric scalars or one-element vectors)
// elsewhere.
bool value_can_be_charted(Workspace* ws, uint64_t block);

// HOST: runs the rest of the line and shows its output.  0, or 12 when the
// command failed.
int cmd_host(const CommandCall& call, Workspace* ws);
// LIB: the workspaces of library 0.  LIB with an argument: of a library
// number, of a folder path, or, with one character, the names that begin
// with it.
int cmd_lib(const CommandCall& call, Workspace* ws);
int cmd_lib_directory(const CommandCall& call, Workspace* ws);
