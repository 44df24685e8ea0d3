// Execution of text: ⍎, the execute-alternate and execute-controlled system
// functions (⎕EA, ⎕EC), and evaluated input (⎕).
//
// Executed text does not recurse into the executor.  The text is tokenised
// into the pending LineRecord under an execute frame (a state-indicator
// frame of kind 131 with one empty record) and the running executor starts
// it from the function-result state; when its last statement ends, the
// frame is popped and the value takes the place of the call that executed
// it.  Evaluated input runs the lines typed in answer to "⎕:" under such a
// frame in the same way.
//
// Stack of a call that executes text: the result slot pushed by the caller
// on top of the call's three items (for ⍎ and ⎕EC the dispatcher's
// placeholder, the function and the argument; for ⎕EA the left argument,
// the function and the right argument).  The execute frame lies below them
// and the text's own statements below it.
//
// Execute-controlled text never reports or displays: its outcome becomes a
// three-item result (return code, event type, value) built here; the
// outcome is kept in the saved-outcome fields until the result is made.
//
// Invariants:
// - A level whose `state_flags` have SF_EXECUTING_TEXT runs executed text
//   and the newest frame is its execute frame; SF_EVALUATED_INPUT (an
//   execute frame is running) without it is evaluated input.
// - The trap word in force at a call that executes text stays in force
//   inside the text, with the bit of ⎕EA or ⎕EC added; popping the frame
//   gives the caller's trap word back.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Kinds of execution of text (`execute_mode`, `execution_of_text_mode`).
enum ExecuteMode : uint8_t {
    EXECUTE_EVALUATED_INPUT = 1,
    EXECUTE_PRIMITIVE = 2,
    EXECUTE_ALTERNATE = 3,
    EXECUTE_CONTROLLED = 4,
};


// Return codes of execute-controlled text.
enum ControlledOutcome : unsigned {
    EC_ERROR = 0,
    EC_VALUE = 1,
    EC_ASSIGNED_VALUE = 2,
    EC_NO_VALUE = 3,
    EC_BRANCH = 4,
    EC_ESCAPE = 5,
};

// The result-register tag with which a nested run of execute-controlled
// text asks for the executor to return when the text has ended.
inline constexpr uint8_t TAG_NESTED_RUN = 35;

// The result-slot subtag with which ⎕TF asks for the outcome of its
// execute-controlled text as its own result instead of the three items: the
// value; for a text that gives none (an assignment), the name it begins
// with (up to a blank or ←); for an error, a branch or an escape, an empty
// character vector.
inline constexpr uint8_t RESULT_SLOT_TRANSFER_FORM = 1;

// Workspace fields.
inline uint8_t& execute_mode(Workspace* ws) { return ws_ref<uint8_t>(ws, EXECUTE_MODE_POS); }
inline uint16_t& caller_line_index(Workspace* ws) { return ws_ref<uint16_t>(ws, CALLER_LINE_INDEX_POS); }

// Pushes the execute frame (the caller's class context kept for the text);
// returns the new `state_flags`.
uint16_t push_execute_frame(Workspace* ws);

// Executes the text of the argument item at `argument` in `execute_mode`;
// the caller has pushed the result slot on top of the call's items.  A
// non-character argument is the result itself.  DOMAIN ERROR while a
// selective assignment evaluates its target; RANK ERROR above rank 1;
// SYSTEM LIMIT for more than 2147483647 characters.  The caller returns the
// function-result state, which starts the text.
void execute_text(uint64_t argument, Workspace* ws);

// The same for a character argument run by a nested run of the executor
// (a system command reading a transfer form): session output that an
// enclosing ⍎ of that command is capturing goes on being captured.
void execute_text_nested(uint64_t argument, Workspace* ws);

// Before the text of the argument item at `argument` is executed: the
// holes in the heap are closed once they pass the threshold, unless the
// room above the heap top holds more than tokenising the text can take
// (the tokeniser cannot compact the heap under the line it builds).
void compact_heap_for_text(uint64_t argument, Workspace* ws);

// ⍎ (the primitive's handler).
void prim_execute(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);

// ⎕ read as a value: prompts for an expression and returns state 13 for the
// line typed.  VALUE ERROR inside execute-controlled text.
int evaluated_input_step(Workspace* ws);

// The last statement of executed text or of an evaluated-input line has
// ended (state 17): its value becomes the call's result (for evaluated
// input, the lookahead).  SYNTAX ERROR when it left no value.
int end_of_executed_text(Workspace* ws);

// The LineRecord of executed text ended without a value (state 15), or the
// text held nothing to run: the frame is popped and the result is the
// captured session output (execute-controlled text: return code 3).  An
// evaluated-input line asks for another line.
int execute_done(Workspace* ws);

// Prompts with "⎕:" and reads lines until one is to be run: state 13 for
// it, or 18 when no evaluated input is in progress.  DOMAIN ERROR when text
// is being executed; INTERRUPT (event 1 1) when no line can be read.
int evaluated_input_loop(Workspace* ws);

// Leaves one level of executed text: its statement is discarded, its line
// freed and its frame popped.
void leave_executed_text_level(Workspace* ws);

// The error unwinding of executed text: every level of executed text that
// the error stands in is left (an open function definition finished), so
// that the error suspends the function that executed it.
void unwind_executed_text(Workspace* ws);

// The alternate text of ⎕EA runs in place of its failed right argument:
// the left argument, which must be a character scalar or vector.  Started
// from the executor's restart point when AlternateJump arrives there.
void run_alternate(Workspace* ws);

// An error inside the text of ⎕EA or ⎕EC, its report captured in the
// error information: ⎕EA runs its alternate text, ⎕EC makes its result
// with return code 0.  Re-enters the executor (state 2).
[[noreturn]] void execute_trap(Workspace* ws);

// A branch to `target` taken in executed text (or evaluated input) leaves
// it: evaluated input ends its line without a value; executed text is left
// level by level, the statement that executed it being given up, until a
// function's level (the branch then continues there: false) or the end of
// the line (state 15) is reached; execute-controlled text ends with return
// code 4.  True with the next state in `state` when the branch is done.
bool branch_out_of_executed_text(int64_t target, int& state, Workspace* ws);

// A naked branch (→ alone) inside execute-controlled text ends it with
// return code 5, the text's levels left first.  Returns the next state.
int ec_result_escape(Workspace* ws);

// Pushes the session output captured for the caller as a character vector
// (a final carriage return dropped; the capture is released), or an empty
// integer vector when nothing is being captured.
void capture_result(Workspace* ws);
