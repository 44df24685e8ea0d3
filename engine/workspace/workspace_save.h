// SAVE and SSAVE: the workspace written as an image of its memory (the
// record, the symbol table and the heap up to the heap top, followed by the
// operand-stack area), with the header, lock and save time, to a library
// folder or a path on either machine.
//
// Invariants:
// - The heap is compacted first, so the image holds no holes and no name
//   block above the heap top.
// - The workspace is checked as the loader checks an image before anything
//   is written: a save never leaves a file its own loader refuses.
// - The image is followed by its check (workspace_image.h), which the
//   loader verifies.
// - The workspace stays active and unchanged by a save apart from the save
//   time, the header fields, the lock marker and (for a new name) the
//   identification; the operand stack is back in place whether or not the
//   write succeeded.
// - Only another workspace's file is protected: SAVE with a name refuses to
//   overwrite a workspace other than the active one's.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"
#include "engine/workspace/workspace_files.h"

// Marks the record as a saved image of this engine: the save time, the
// workspace size, the version, the byte-order mark and the format letters.
void stamp_workspace_image(Workspace* ws);

// Writes the compacted workspace's image and its check to `place`:
// FILE_OK or FILE_FAILED (nothing printed).
int write_workspace_image(const FilePlace& place, Workspace* ws);

int cmd_save(const CommandCall& call, Workspace* ws);
int cmd_save_as(const CommandCall& call, Workspace* ws);
// CONTINUE: saves the workspace as CONTINUE in library 0 and, when that
// succeeded, ends the task as OFF does.
int cmd_continue(const CommandCall& call, Workspace* ws);
