// The executor.
#pragma once

#include "engine/core/workspace.h"

// Lists the line being executed for the error report (after the prompt at
// immediate level, after the function's name and line number inside a
// function) and sets caret_column at the token where execution stopped.
void list_current_line_for_report(Workspace* ws);
