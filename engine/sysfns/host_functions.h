// The system functions and commands through which APL code reaches the
// host services: ⎕AI, ⎕DL and ⎕HOST, and the commands HOST and LIB.
//
// The system-function handlers are called by the named-function dispatch
// with the argument cursors loaded (sysfn_dispatch.h) and return the
// executor's next state: a monadic or dyadic result is left above the
// call's three items, a niladic value in the result register.  Errors are
// raised.  The command handlers are reached through the command table
// (commands.h) and print what they have to say.
#pragma once

#include <cstdint>

#include "engine/core/workspace.h"
#include "engine/workspace/commands.h"

// Codes of the handlers in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_AI = 3338;
inline constexpr uint16_t CODE_QUAD_DL = 3381;
inline constexpr uint16_t CODE_QUAD_HOST_MONADIC = 3403;
inline constexpr uint16_t CODE_QUAD_HOST_DYADIC = 3426;

// The time-out of monadic ⎕HOST, in seconds.
inline constexpr uint32_t QUAD_HOST_SECONDS = 20;
// Free workspace that ⎕HOST leaves aside besides its output.
inline constexpr uint64_t QUAD_HOST_RESERVE = 256;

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

// HOST: runs the rest of the line and shows its output.  0, or 12 when the
// command failed.
int cmd_host(const CommandCall& call, Workspace* ws);
// LIB: the workspaces of library 0.  LIB with an argument: of a library
// number, of a folder path, or, with one character, the names that begin
// with it.
int cmd_lib(const CommandCall& call, Workspace* ws);
int cmd_lib_directory(const CommandCall& call, Workspace* ws);
