// The control-keyword dispatch and the branch arrow.
//
// A statement whose leftmost item is a class-3 token reaches
// `control_keyword`, either when the keyword stands alone at the end of the
// statement or when it meets the value to its right; the keyword's code
// selects its step (control.h) and the step's result is the executor's next
// state.  The branch arrow is handled here: → with a target continues at
// that line of the running or suspended function, → with an empty vector
// goes on with the next statement, and → alone leaves the functions of the
// state indicator down to the last immediate level.
//
// Invariants:
// - The keyword item is on top of the stack, its value (if any) below it,
//   then the statement marker; every step discards them before going on.
// - A branch never leaves a block in the result register.
#pragma once

#include <cstdint>

#include "engine/core/function_record.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/workspace.h"

// The control-keyword step: returns the next executor state.
int control_keyword(Workspace* ws);

// → and one Boolean or integer constant, alone in the statement whose
// first token, the constant, was just read, on a function's line neither
// stopped nor traced: the branch to the constant's value is taken at once,
// and the executor's next state returned; for any other statement, with
// nothing done, STATE_SHIFT: the constant read is shifted.
int branch_to_constant(Workspace* ws);
// Bytes of a constant of one 8-byte element: the element, the count and
// the type byte.  The arrow of such a branch stands this far left of the
// type byte, which the executor tests before it asks for the idiom.
inline constexpr uint64_t ONE_ELEMENT_CONSTANT_BYTES = 11;

// The branch →C1 f N g C2, reached as C2, the statement's first token, is
// read: where C1 and C2 are single Boolean or integer constants, N a
// variable's name, f and g primitives whose scalar pairs the pair steps
// take, and the result one Boolean or integer scalar, on a function's line
// neither stopped nor traced, the branch to it is taken at once with the
// heap, the counts and the polls left as the general evaluation leaves
// them, and the executor's next state returned; for any other statement,
// with nothing done, STATE_SHIFT: the constant read is shifted.  The
// executor asks for it where the byte that would be the arrow is one.
int branch_on_constant_pairs(Workspace* ws);
// The branch above once the kernel has found its value, f applied to C1
// and the pair N g C2: `element` of type `type`, C1's type and f given by
// `tokens` and C1's value by `left_value`, with nothing changed since the
// road asked for it.  The blocks are passed and the branch taken: the
// executor's next state, or STATE_SHIFT with nothing done where the heap
// would take another road.
int take_branch_on_constant_pairs(uint64_t element, uint8_t type, ConstantsAndName tokens, uint64_t left_value,
                                  Workspace* ws);
// Bytes from a first constant's type byte back to the arrow of such a
// branch: the constant, the primitive g, the name and the primitive f.
inline constexpr uint64_t CONSTANT_PAIRS_ARROW_BYTES = 2 * ONE_ELEMENT_CONSTANT_BYTES + 4;

// → and a value computed by the last step, reached as that step leaves
// the value on the stack with the arrow just read: where the arrow opens
// the statement and the value is one Boolean or integer scalar, on a
// function's line neither stopped nor traced, the branch to it is taken
// at once, and the executor's next state returned; 0, with nothing done,
// for any other case.
int branch_to_value(Workspace* ws);

// The branch idiom →L×⍳C, reached as the ⍳ is applied to a count C of
// `n`, 0 or 1: where the statement is exactly that, L a label or a
// variable holding one Boolean or integer scalar, on a function's line
// neither stopped nor traced, the branch that evaluating L×⍳C and → would
// take (to L×⎕IO, or on to the next statement) is taken at once, and the
// executor's next state returned; 0, with nothing done, for any other
// statement.  Every error and every other count goes the general way.
int branch_on_index_count(int64_t n, Workspace* ws);

// The branch idioms →(C)/L, →C⌿L, →C⍴L, →C↑L and →C↓L, reached as the
// function is applied to the values `left` (C) and `right` (L): where the
// arrow opens the statement, C is one Boolean or integer element 0 or 1 of
// at most one axis and L one Boolean or integer scalar, on a function's
// line neither stopped nor traced, the branch to L (for C `taken_count`,
// which keeps L) or on to the next statement (for the other C, which
// selects nothing) is taken at once, and the executor's next state
// returned; 0, with nothing done, for any other case, a branch to the
// running line included.
int branch_on_selection(int64_t taken_count, uint64_t left, uint64_t right, Workspace* ws);

// The branch →(A f B)/L (or ⌿), reached as L, the statement's first token,
// is shifted after its poll: where the statement is exactly that, A a
// variable's name and B another or a single Boolean or integer constant
// whose pair the scalar pair step takes and whose result is 0 or 1, L a
// label or a variable holding one Boolean or integer scalar, on a
// function's line neither stopped nor traced, the branch that evaluating
// it would take (to L, or on to the next statement) is taken at once with
// the heap, the counts and the polls left as that evaluation leaves them,
// and the executor's next state returned; 0, with nothing done, for any
// other statement, a branch to the running line included.
int branch_on_compared_names(Workspace* ws);
// The same branch →(A f B)/C or →(A f C)/C to a single Boolean or integer
// constant C, reached as C, the statement's first token, is read, after
// its poll: the blocks of C's value and of the pair's result are made and
// given up as that evaluation leaves them.
int branch_on_compared_to_constant(Workspace* ws);

// Runs the current LineRecord again from its first statement: the counts
// and the position of a line just started, and a fresh statement marker.
void restart_line(Workspace* ws);

// True when the running line carries the trace flag: inline, as every
// statement's end asks.
inline bool line_is_traced(Workspace* ws) {
    return ws->current_line != 0 && (block_flags(ws, ws->current_line) & LINE_TRACE);
}

// The trace output at the end of a statement of a traced line: the
// function's name and line number the first time, "⋄" and five blanks
// before each further statement.
void trace_line_end(Workspace* ws);

// The trace output of a branch on a traced line (trace_line_end and the
// arrow); false, writing nothing, when the line is not traced.
bool trace_branch(Workspace* ws);
