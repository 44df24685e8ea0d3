// The immediate-execution loop: the interpreter's outermost loop, which
// prompts, reads a line from the session, has it tokenised and runs the
// executor on it.  It owns the two restart points through which errors and
// abandoned lines come back: the one that guards tokenising and the one that
// guards execution, which re-enters the executor in (value − 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/workspace.h"

// Runs for ever; entered whenever the active workspace is replaced.
[[noreturn]] void immediate_execution_loop(Workspace* ws);

// Queues a line (APL characters) that the loop takes before it prompts
// again, as if it had been typed; an empty line queues nothing.
void queue_immediate_line(const uint8_t* text, size_t length);

// Runs the LineRecord the tokeniser left, resuming after every jump in the
// state it carries (and starting an execute-alternate's alternate when one
// is trapped), until the executor reaches state 18.
void run_line_record(Workspace* ws);

// The same from executor state `state` (a nested run of executed text
// starts in the function-result state).
void run_executor_from(int state, Workspace* ws);
