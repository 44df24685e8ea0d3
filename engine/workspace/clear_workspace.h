// Clearing the active workspace.
#pragma once

#include "engine/core/workspace.h"

// Makes a clear workspace and restarts the interpreter; never returns.
[[noreturn]] void clear_workspace(Workspace* ws);
