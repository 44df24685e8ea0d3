// LOAD, SLOAD and XLOAD: a saved workspace replaces the active one.
//
// Invariants:
// - The file is read into memory of its own and checked whole (format,
//   byte order, every offset and chain) before anything of the active
//   workspace changes; a file that cannot be read, or an image that is
//   damaged, or in a format this engine refuses (a 64-bit image of the
//   other byte order, an image it cannot convert), leaves the active
//   workspace as it was, with the message that says why.
// - A successful load never returns: it throws WorkspaceReplaced and the
//   session enters immediate execution on the loaded workspace, with the
//   latent expression (or nothing for XLOAD) queued as its first line.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"

#include "engine/workspace/workspace_files.h"

// Reads the workspace file at `place` into memory of its own, converting
// an older format, and checks and settles the image; the active workspace
// is not touched.  The image (free it with free_workspace_image), or null
// after a message.
Workspace* read_workspace_image(const FilePlace& place, Workspace* ws);

int cmd_load(const CommandCall& call, Workspace* ws);
