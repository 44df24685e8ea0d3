// The scalar functions as the primitive dispatcher runs them on simple
// arguments.  The dispatcher has stored the execution flags word
// (`argument_domain`) and the function code (index × 4), set the right
// cursor over the argument (and the left cursor over the left argument, or
// marked it empty for monadic use), allocated the result and set the result
// cursor over it.  When a driver answers
// other than 0 the dispatcher calls `restart_in_float` and runs it again
// over a float result.
#pragma once

#include "engine/core/workspace.h"

// Dyadic use: 0 when the result is complete, any other value when the
// operation must be redone in floating point.
int scalar_dyadic_driver(Workspace* ws);

// Monadic use: 0 when the result is complete, 4 when the application must
// be redone in floating point.
int monadic_scalar_apply(Workspace* ws);
