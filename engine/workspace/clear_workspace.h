// Clearing the active workspace: CLEAR and CLEAR n, the reset that also
// runs when a task starts, the interrupt-enable setting, and the session
// loop that every replacement of the workspace returns to.
//
// Invariants:
// - Nothing of the old workspace survives a clear but the task itself: its
//   session width, prompt replacement and tab stops stay.
// - A clear never returns to its caller: it throws WorkspaceReplaced, which
//   unwinds everything that ran on the old workspace (the command, the line,
//   the executor) to run_session, which enters immediate execution on the
//   new one.  So the machine stack does not grow with each CLEAR, and after
//   CLEAR n no caller is left holding the old, freed workspace memory.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"

struct WorkspaceReplaced {};

// The workspace identification, counted: the short one in `ws_id` (at most
// 11 characters) and the full one (the name the workspace was saved or
// loaded under).
inline constexpr unsigned SHORT_ID_LIMIT = 11;

// The smallest workspace CLEAR n asks for.
inline constexpr uint64_t MIN_CLEAR_SIZE = 204800;

// Makes a clear workspace, prints CLEAR WS and enters immediate execution.
[[noreturn]] void clear_workspace(Workspace* ws);

// CLEAR: gives up the session's state and clears.
[[noreturn]] int cmd_clear(const CommandCall& call, Workspace* ws);

// CLEAR n: a clear workspace of at least n bytes (n = 0 is CLEAR); ends the
// task when no new workspace memory can be had.  A size beyond the memory
// the machine has is an incorrect command that leaves the workspace as it
// was.
int cmd_clear_size(const CommandCall& call, Workspace* ws);

// Replaces the current task's workspace memory by `bytes` (at least
// MIN_CLEAR_SIZE) or, when that cannot be had, by the largest of smaller
// tries; prints the size obtained and returns it, or 0 when nothing could be
// had (the old memory is then kept).
uint64_t resize_workspace(uint64_t bytes);

// The workspace a session was started with.  The session's first clear
// then prints nothing and tells the front end no name: the load that
// follows does.  `load_line` (APL characters), when not empty, is the
// session's first line: the silent load of that workspace, for a session
// with no front end to type it.
struct StartWorkspace {
    bool named = false;
    std::vector<uint8_t> load_line;
};

// The task's session: clears the workspace, then runs immediate execution
// for ever, entering it again on the current workspace whenever a command
// replaces it or the interpreter is reset.
[[noreturn]] void run_session(StartWorkspace start = {});
