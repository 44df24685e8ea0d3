// The executor: runs the statements of a LineRecord right to left as a flat
// state machine.  Tokens are read one at a time into the result register
// (the lookahead); the parse decision compares how strongly the two items on
// top of the operand stack bind to each other with how strongly the
// lookahead binds to the top item, and the pair on top selects an action.
//
// Invariants:
// - All executor state lives in the workspace record; no step calls the
//   machine again, and a step that applies a function, assigns or resumes
//   work returns the number of the next state.
// - The state numbers are part of the long-jump protocol: an error or an
//   abandoned line re-enters `execute` with (state + 1) − 1.
// - The result register owns no block when a token is read into it.
// - `tokens_read` counts the tokens consumed since the line started, one
//   more at each statement start; at an error it names the failing token
//   (see list_line_for_report).
//
// The routines that a usual statement, call, return, branch, loop and
// append pass through, here and in the kernels and heap routines they
// reach, are marked [[gnu::hot]]: the compiler places them side by side, so
// that a call and its lines run from a few cache lines and pages rather than
// from code spread over the whole engine.  A routine is marked only where a
// profile of the function-running benchmarks finds it on that path.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/workspace.h"

// Executor states.
enum ExecutorState : int {
    STATE_APPLY_DYADIC = 0,
    STATE_APPLY_MONADIC = 1,
    STATE_FUNCTION_RESULT = 2,
    STATE_DYADIC_PRIMITIVE = 3,
    STATE_REDUCE = 9,
    STATE_SHIFT = 10,
    STATE_NEXT_FUNCTION_LINE = 12,
    STATE_START_LINE = 13,
    STATE_START_STATEMENT = 14,
    STATE_END_LINE = 15,
    STATE_NEXT_STATEMENT = 16,
    STATE_END_STATEMENT = 17,
    STATE_DONE = 18,
    STATE_FIRST_TOKEN = 19,
};

// Item classes of the parse (the low seven bits of a tag) besides those the
// stack operations name (stack.h).
enum ParseClass : uint8_t {
    CLASS_PRIMITIVE = 0,
    CLASS_ASSIGN = 2,
    CLASS_CONTROL = 3,          // control keyword or branch arrow
    CLASS_RIGHT_BRACKET = 4,
    CLASS_SEMICOLON = 6,
    CLASS_SLASH = 7,            // ⍀ ⌿ / \: function between arrays or operator
    CLASS_NAMED_FUNCTION = 8,
    CLASS_BRACKET_LIST = 9,
    CLASS_DOT_ITEM = 10,        // a dot with its right-hand item
    CLASS_DOT = 11,
    CLASS_CONSTANT = 12,
    CLASS_NILADIC = 13,
    CLASS_SYSTEM_VARIABLE = 14, // also ⎕ and ⍞ input
    CLASS_LEFT_PAREN = 16,
    CLASS_LEFT_BRACKET = 17,
    CLASS_EACH = 18,
    CLASS_MONADIC_OPERATOR = 19,
    CLASS_DYADIC_OPERATOR = 20,
    CLASS_MEMBER_NAME = 23,
};

// Classes of items that stand for a function or an operator, never a value.
inline bool is_function_class(uint8_t cls) {
    return cls == CLASS_PRIMITIVE || cls == CLASS_SLASH || cls == CLASS_NAMED_FUNCTION || cls == CLASS_EACH ||
           cls == CLASS_MONADIC_OPERATOR || cls == CLASS_DYADIC_OPERATOR || cls == CLASS_DERIVED;
}

// Subtag bit of a value or name: the value was assigned and is not shown.
inline constexpr uint8_t SUBTAG_ASSIGNED = 1u << 0;

// `aux_flags` bit: a LineRecord waits in `line_under_construction` and the
// function-result state starts it (execution of text).
inline constexpr uint8_t AUX_LINE_WAITING = 1u << 6;

// Workspace fields of the executor.
inline uint8_t& statement_keyword(Workspace* ws) { return ws_ref<uint8_t>(ws, STATEMENT_KEYWORD_POS); }

// The executor keeps in bytes 4-7 of an item it pushes the value of
// `tokens_read` when the item's token was read, so that an error raised
// while a function item is applied is reported at that token.
inline uint32_t item_token_count(const StackItem& it) {
    uint32_t v;
    std::memcpy(&v, it.extra + 2, sizeof v);
    return v;
}
inline void set_item_token_count(StackItem& it, uint32_t v) { std::memcpy(it.extra + 2, &v, sizeof v); }

// The profiler's hook (the task state's profile_hook), set only while it
// collects: told as each line starts (state 13), as a defined function is
// called, and before each prompt.
enum ProfileEvent : int { PROFILE_LINE_START, PROFILE_CALL, PROFILE_PROMPT };

// Runs the machine from `state` until state 18; clears the line-executing
// bit, ends an open output line and returns 18.
int execute(int state, Workspace* ws);

// The function line's copy `copy`, made, waits in `line_under_construction`
// to start (state 13), the register cleared.
inline void hold_line_copy(uint64_t copy, Workspace* ws) {
    block_backref(ws, copy) = LINE_UNDER_CONSTRUCTION_POS;
    ws->line_under_construction = copy;
    ws->result_register = StackItem{};
}

// State 13: the LineRecord waiting in `line_under_construction` starts.  A
// step that made the line's copy may take it rather than return the state.
int start_pending_line(Workspace* ws);
// The same for the copy `copy` of a function line, made but not yet held
// (hold_line_copy): the usual start takes it as it is, any other holds it
// first.  `line_under_construction` is 0.
int start_line_copy(uint64_t copy, Workspace* ws);
// The same where end-clause lines were passed just before: the marker's
// push finds room and no profiler listens, as the pass found.
int start_line_copy_after_pass(uint64_t copy, Workspace* ws);

// State 15: the running line ends.  A step that ends it may take it rather
// than return the state.
int end_line(Workspace* ws);

// Reads the next token to the left into the result register.
void exec_next_token(Workspace* ws);

// Reads the token left of the value an assignment leaves on top of the
// stack into the register, whose item (the target's name) owns no block
// and is given up: the statement's end, where that token makes it, is
// taken at once; otherwise state 9.
int reduce_after_assignment(Workspace* ws);

// After the pair of a name, a primitive and a single constant whose
// result scalar_pair_of_name_and_constant has pushed, the line's place
// still on the constant: the three tokens read, as the token polls that
// the road found idle, the token before them read into the register, and
// the step's state.
int read_on_after_name_pair(Workspace* ws);
// The same where scalar_pair_of_name_and_constant_assigned has put the
// result in the variable's block: the statement left as the assignment
// leaves it, and its end the state.
int finish_name_pair_assigned(Workspace* ws);

// True when the token to the left of the one just read is the dot.
bool token_left_is_dot(Workspace* ws);


// Steps of features the interpreter does not have yet.  Each stands for the
// whole feature wherever the machine reaches it and refuses with NONCE
// ERROR.
[[noreturn]] int parenthesised_list_step(Workspace* ws);     // lists with semicolons in parentheses

// Objects: a dotted name (the object model's member selection).
int member_step(Workspace* ws);
