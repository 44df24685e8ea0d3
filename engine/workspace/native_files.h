// The ⎕N system functions: ordinary files of the host read and written as
// streams of bytes by tie number, converted to and from APL arrays by a
// conversion code (native_conversion.h), with byte-range locks.
//
// Invariants:
// - A tie's file lies on the engine's machine (a descriptor of this
//   process) or on the front end's (a handle of the front end, every
//   operation an engine request); the name decides once, at tie time.
// - The file position is the descriptor's own: an operation without an
//   offset continues from it, and a read that fails after moving it puts
//   it back.
// - A write converts and checks every element before the first byte goes
//   to the file, so a value that cannot be converted writes nothing.
// - Locks on the engine's machine belong to the tie's open file: other
//   processes and other ties of the same file see them at once, and they
//   end with the tie.
// - Every failure is an APL error: WS FULL, or FILE I/O ERROR with the
//   table's error text (⎕NERROR) printed first unless ⎕ERX is set.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_NAPPEND = 1792;
inline constexpr uint16_t CODE_QUAD_NCREATE = 1793;
inline constexpr uint16_t CODE_QUAD_NERASE_DYADIC = 1794;
inline constexpr uint16_t CODE_QUAD_NRENAME = 1795;
inline constexpr uint16_t CODE_QUAD_NREPLACE = 1796;
inline constexpr uint16_t CODE_QUAD_NRESIZE = 1797;
inline constexpr uint16_t CODE_QUAD_NTIE = 1798;
inline constexpr uint16_t CODE_QUAD_NTYPE_DYADIC = 1799;
inline constexpr uint16_t CODE_QUAD_NWRITE = 1800;
inline constexpr uint16_t CODE_QUAD_NERASE_MONADIC = 1801;
inline constexpr uint16_t CODE_QUAD_NTYPE_MONADIC = 1802;
inline constexpr uint16_t CODE_QUAD_NREAD = 1803;
inline constexpr uint16_t CODE_QUAD_NLOCK = 1804;
inline constexpr uint16_t CODE_QUAD_NSIZE = 1805;
inline constexpr uint16_t CODE_QUAD_NUNTIE = 1806;
inline constexpr uint16_t CODE_QUAD_NNAMES = 1807;
inline constexpr uint16_t CODE_QUAD_NNUMS = 1808;
inline constexpr uint16_t CODE_QUAD_NERROR = 1809;

// The largest piece of one read or write: on the engine's machine, and in
// one engine request to the front end.
inline constexpr uint64_t NATIVE_LOCAL_PIECE = 2147479552;
inline constexpr uint64_t NATIVE_FRONT_END_PIECE = 1044480;
// ⎕NCREATE's permissions when none are given (rw-rw-rw-).
inline constexpr int64_t NATIVE_DEFAULT_PERMISSIONS = 438;
// ⎕NLOCK's time-out when none is given, and its longest single wait.
inline constexpr int64_t NATIVE_LOCK_TIMEOUT_MS = 10000;
inline constexpr int64_t NATIVE_LOCK_STEP_MS = 100;

// Handlers by the system-function dispatch's contract; each returns the
// executor's next state.
int quad_ntie(Workspace* ws);
int quad_ncreate(Workspace* ws);
int quad_nuntie(Workspace* ws);
int quad_nread(Workspace* ws);
int quad_nwrite(Workspace* ws);
int quad_nreplace(Workspace* ws);
int quad_nappend(Workspace* ws);
int quad_nsize(Workspace* ws);
int quad_nresize(Workspace* ws);
int quad_nrename(Workspace* ws);
int quad_nerase_monadic(Workspace* ws);
int quad_nerase_dyadic(Workspace* ws);
int quad_nlock(Workspace* ws);
int quad_ntype_monadic(Workspace* ws);
int quad_ntype_dyadic(Workspace* ws);
int quad_nnums(Workspace* ws);
int quad_nnames(Workspace* ws);
int quad_nerror(Workspace* ws);
