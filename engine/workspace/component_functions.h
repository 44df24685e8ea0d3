// The ⎕F system functions: tying, creating, reading and writing component
// files by tie number, holds across operations, and the whole-file
// operations (duplicate, rename, erase, list); ⎕LIB shares the listing.
//
// Invariants:
// - A file lies on the engine's machine or on the front end's, as its name
//   says; block_files.h reaches either.
// - A tie keeps its file open with an open-file-description lock on the
//   tie-mode byte: a write lock for an exclusive tie, a read lock for a
//   shared one, so exclusive and shared ties of other processes exclude
//   each other as the tie modes say.
// - Every operation on a shared tie that is not held locks the operation
//   range for its duration; ⎕FHOLD keeps that lock across operations.
//   The locks belong to the open file description, so closing another
//   descriptor of the same file never drops them.
// - Every operation gives the pass number its tie was made with, else
//   UNAUTHORIZED FILE ACCESS; pass numbers never appear in messages.
// - A file written whole (⎕FDUP, compaction) is written under the final
//   name followed by "~" and renamed over the old file, never deleted first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "engine/core/executor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/workspace.h"
#include "engine/workspace/block_files.h"
#include "engine/workspace/component_files.h"
#include "engine/workspace/file_ties.h"

inline constexpr uint16_t CODE_QUAD_FWRITE = 2819;
inline constexpr uint16_t CODE_QUAD_FAPPEND = 2820;
inline constexpr uint16_t CODE_QUAD_FREPLACE = 2821;
inline constexpr uint16_t CODE_QUAD_FRENAME = 2822;
inline constexpr uint16_t CODE_QUAD_FRESIZE = 2823;
inline constexpr uint16_t CODE_QUAD_FSTAC = 2824;
inline constexpr uint16_t CODE_QUAD_FCREATE = 2825;
inline constexpr uint16_t CODE_QUAD_FTIE = 2826;
inline constexpr uint16_t CODE_QUAD_FSTIE = 2827;
inline constexpr uint16_t CODE_QUAD_FERASE_DYADIC = 2828;
inline constexpr uint16_t CODE_QUAD_FDUP = 2829;
inline constexpr uint16_t CODE_QUAD_FCSIZE = 2830;
inline constexpr uint16_t CODE_QUAD_FDELETE = 2831;
inline constexpr uint16_t CODE_QUAD_FDROP = 2832;
inline constexpr uint16_t CODE_QUAD_FERASE_MONADIC = 2833;
inline constexpr uint16_t CODE_QUAD_FHOLD = 2834;
inline constexpr uint16_t CODE_QUAD_FLIB = 2835;
inline constexpr uint16_t CODE_QUAD_FRDAC = 2836;
inline constexpr uint16_t CODE_QUAD_FRDCI = 2837;
inline constexpr uint16_t CODE_QUAD_FRDFI = 2838;
inline constexpr uint16_t CODE_QUAD_FREAD = 2839;
inline constexpr uint16_t CODE_QUAD_FSIZE = 2840;
inline constexpr uint16_t CODE_QUAD_FUNTIE = 2841;
inline constexpr uint16_t CODE_QUAD_FERROR = 2854;
inline constexpr uint16_t CODE_QUAD_FNAMES = 3440;
inline constexpr uint16_t CODE_QUAD_FNUMS = 3441;
inline constexpr uint16_t CODE_QUAD_LIB_MONADIC = 3414;
inline constexpr uint16_t CODE_QUAD_LIB_DYADIC = 3435;

// Handlers by the system-function dispatch's contract; each returns the
// executor's next state.
int quad_fcreate(Workspace* ws);
int quad_ftie(Workspace* ws);
int quad_fstie(Workspace* ws);
int quad_funtie(Workspace* ws);
int quad_fappend(Workspace* ws);
int quad_freplace(Workspace* ws);
int quad_fread(Workspace* ws);
int quad_fdrop(Workspace* ws);
int quad_fdelete(Workspace* ws);
int quad_fsize(Workspace* ws);
int quad_fresize(Workspace* ws);
int quad_frdci(Workspace* ws);
int quad_fcsize(Workspace* ws);
int quad_frdfi(Workspace* ws);
int quad_frdac(Workspace* ws);
int quad_fstac(Workspace* ws);
int quad_fwrite(Workspace* ws);
int quad_fhold(Workspace* ws);
int quad_fdup(Workspace* ws);
int quad_frename(Workspace* ws);
int quad_ferase_monadic(Workspace* ws);
int quad_ferase_dyadic(Workspace* ws);
int quad_flib(Workspace* ws);
// ⎕LIB, monadic and dyadic (which reads only its right argument): every
// file of a library's folder or of a path, as ⎕FLIB lists component files.
int quad_lib(Workspace* ws);
int quad_fnames(Workspace* ws);
int quad_fnums(Workspace* ws);
int quad_ferror(Workspace* ws);

// Releases every hold of the task (before the session asks for a line).
void release_file_holds();
// Unties every component file on its machine (as the task ends).
void untie_all_component_files();

// Shared with the library containers of the file primitives.
//
// Failures that carry the program's own text, or the system's error number,
// as the component table's last error (thrown as FileFault).
[[noreturn]] void fail_with_text(const char* text);
[[noreturn]] void fail_with_errno(int error, uint32_t code = ERR_FILE_IO);
// A failure that the front end reported: its text is asked of it when
// shown.
[[noreturn]] void fail_on_front_end(uint32_t code = ERR_FILE_IO);
// The task's user number, and the stamp of a write by it now.
uint32_t task_user_number();
WriteStamp write_stamp_now();
// Pushes component k's value as a new array, its data checked first.
void push_component_value(const ComponentFile& f, uint32_t k, Workspace* ws);
// Rewrites the file at `place` whole from `f`, without free space inside,
// replacing it by a rename; a duplicate leaves out holds and pass numbers.
void write_copy(const ComponentFile& f, const FilePlace& place, bool duplicate);

// Runs a file operation's body; a file fault becomes its APL error.
template <class Body>
int run_file_operation(Workspace* ws, Body body) {
    if (!component_tie_table()) ws_full_error(ws);
    uint32_t code = 0;
    try {
        component_tie_table()->text_set = 0;
        body();
    } catch (const FileFault& fault) {
        code = fault.code;
    }
    if (code != 0) signal_file_error(code, ws);
    return STATE_FUNCTION_RESULT;
}

// An access matrix given as an argument: a matrix of `columns` integer
// columns, or one row as a vector of that many (DOMAIN ERROR otherwise).
AccessMatrix access_matrix_argument(uint64_t cursor, uint32_t columns, Workspace* ws);
