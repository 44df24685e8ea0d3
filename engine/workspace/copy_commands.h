// COPY, SCOPY, PCOPY and SPCOPY: objects of a saved workspace brought into
// the active one, all of them or the names listed ("(name)" stands for the
// names a character variable of the saved workspace holds; a group brings
// its members).  Protected copy never replaces a name that has a value.
//
// Invariants:
// - The saved workspace is read into memory of its own and checked whole
//   (as LOAD checks it) before anything is taken from it; the active
//   workspace never leaves memory, so no temporary file is written and a
//   failed copy leaves nothing behind.
// - Functions travel as their listed text and are fixed again in the
//   active workspace; variables and groups as their value blocks (a nested
//   array is one block, its items named by offsets inside it).
// - The objects are taken out and the image is freed before the first one
//   is defined, so an error while defining never leaks the image.
// - A function that is running or suspended is never replaced: the state
//   indicator still runs its lines.
#pragma once

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"

int cmd_copy(const CommandCall& call, Workspace* ws);
int cmd_pcopy(const CommandCall& call, Workspace* ws);
// COPY ws names and PCOPY ws names (the call's copy mode tells which).
int cmd_copy_names(const CommandCall& call, Workspace* ws);
