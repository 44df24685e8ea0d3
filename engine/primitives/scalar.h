// The scalar functions as the primitive dispatcher runs them on simple
// arguments.  The dispatcher has stored the execution flags word
// (`argument_domain`) and the function code (index × 4), set the right
// cursor over the argument (and the left cursor over the left argument, or
// marked it empty for monadic use), allocated the result and set the result
// cursor over it.  When a driver answers
// other than 0 the dispatcher calls `restart_in_float` and runs it again
// over a float result.
#pragma once

#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/workspace.h"

// Dyadic use: 0 when the result is complete, any other value when the
// operation must be redone in floating point.
int scalar_dyadic_driver(Workspace* ws);

// The end of a dispatcher's application (the left argument, or a monadic
// use's placeholder, on top of the stack; the function above it; the right
// argument above that) whose result is the scalar of `type` with the data
// word `element`: written into the block of the item at `right_donor` or
// `left_donor` (0 for none) where it can be, else into a new block, and the
// three items replaced by it as the function-result step replaces them,
// answering the executor state that follows that step.  Pushed as
// push_single_result_over pushes it instead, answering the function-result
// state, near a full workspace (so that WS FULL and compaction come where
// they always came) or when the result step has more to do than replace
// the items.
int place_single_result(uint64_t left_donor, uint64_t right_donor, uint8_t type, uint64_t element,
                        Workspace* ws);

// Dyadic use on the blocks of two Boolean, integer or float arguments of one
// element each, before any cursor is set up: the common cases computed
// directly and made the result (of the higher rank, axes of length 1),
// answering the executor state that follows.  The result ends the
// application as place_single_result ends it, taking the block of the item
// at `right_donor` or `left_donor` (0 for none) where it can.  0, with
// nothing done, for any other pair or case.
int dyadic_single_direct(uint32_t flags, uint64_t left, uint64_t right, uint64_t left_donor, uint64_t right_donor,
                         Workspace* ws);
// The dyadic dispatcher's road for two plain arguments, the blocks `left`
// and `right`, of the application at `descriptor`: dyadic_single_direct's
// commonest case on its own (two Boolean or integer scalars or vectors of
// one element with an integer or Boolean result that is computed
// exactly), and dyadic_after_pair for any other pair or case.  The
// executor state that follows.
int dyadic_scalar_pair(uint32_t flags, uint64_t descriptor, uint64_t left, uint64_t right, Workspace* ws);
// The executor's step for a dyadic primitive with its arguments on the
// stack, for dyadic_scalar_pair's commonest case when the application
// needs none of the dispatcher's checks: a scalar function without
// operators or axes, outside a selective assignment's target, between two
// plain Boolean or integer scalars, with a result computed exactly that
// the result step would take as it comes.  The result stands where the
// dispatcher and the result step would leave it, and the state that
// follows is returned; 0, with nothing done, for any other application.
int dyadic_scalar_pair_step(Workspace* ws);
// The same step for a single Boolean or integer constant just read, of
// constant type `type` and element `value` (as its block would hold it),
// that is the left argument of the primitive on top of the stack with the
// right argument below it: the result stands where the pair step would
// leave it, the heap as the constant's block made and given up or taken
// by the result leaves it, and STATE_REDUCE is returned; the caller then
// takes the constant's bytes and reads the token before them.  0, with
// nothing done, for any other application.
int scalar_pair_with_left_constant(uint8_t type, uint64_t value, Workspace* ws);
// The same for a variable's name, whose token is `name`, left of the
// primitive whose token byte is `function_token`, left of a single Boolean
// or integer constant just read (its type and element as above) with
// nothing pushed of the three: the result is pushed where the constant's
// item would have received it, in the block the constant's value would
// have been made in, with the constant's register word `head` as its
// first word; the three tokens' bytes are then taken and the token
// before them read (read_on_after_name_pair), and its state returned.
int scalar_pair_of_name_and_constant(uint8_t function_token, uint16_t name, uint8_t type, uint64_t value,
                                     uint64_t head, Workspace* ws);
// The same for two variables' names, whose tokens are `left_name` and
// `right_name`, either side of the primitive whose token byte is
// `function_token`, the right one just read, with nothing pushed of the
// three: the result is pushed where the right name's item would have
// received it, in the block the pair step would have taken for it, with
// the right name's register word `head` as its first word; the caller then
// takes the primitive's and the left name's bytes and reads the token
// before them.
int scalar_pair_of_names(uint8_t function_token, uint16_t left_name, uint16_t right_name, uint64_t head, Workspace* ws);
// The two above where the statement assigns the result to a variable at
// once: `target` is the variable's value block, a simple scalar's block
// that the variable alone owns (its back-reference the variable's entry),
// and takes the result where it stands; nothing is pushed.  The first
// then goes on to finish_name_pair_assigned and returns its state; the
// second returns STATE_REDUCE, its caller finishing the statement.
int scalar_pair_of_name_and_constant_assigned(uint8_t function_token, uint16_t name, uint8_t type, uint64_t value,
                                              uint64_t target, Workspace* ws);
int scalar_pair_of_names_assigned(uint8_t function_token, uint16_t left_name, uint16_t right_name, uint64_t target,
                                  Workspace* ws);
// The element and its type that the pair of two variables' names would
// give where the pair step takes it; a type of 0 otherwise.  Nothing is
// changed: a caller that stands for the whole statement makes its own
// result.
PairElement scalar_pair_of_names_element(uint8_t function_token, uint16_t left_name, uint16_t right_name,
                                         Workspace* ws);
// The same for a variable's name and a single Boolean or integer constant
// of type `type` and value `value` (its payload word) on its right.
PairElement scalar_pair_of_name_and_constant_element(uint8_t function_token, uint16_t name, uint8_t type,
                                                     uint64_t value, Workspace* ws);
// For the branch →C1 f N g C2, N a variable's name and C1, C2 single
// Boolean or integer constants of the types `tokens` gives, of the values
// `left_value` and `right_value`: where the pair steps take both pairs, f
// applied to C1 and the pair N g C2 is handed to
// take_branch_on_constant_pairs, whose state is returned; STATE_SHIFT,
// with nothing done, otherwise.
int scalar_pairs_of_constants_and_name(ConstantsAndName tokens, uint64_t left_value, uint64_t right_value,
                                       Workspace* ws);
// The data of an array of one Boolean, integer or float element (of any
// rank), with its rank; null for any other array.
inline uint8_t* single_number(uint64_t b, unsigned& rank, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT) return nullptr;
    rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    for (unsigned i = 0; i < rank; ++i)
        if (shape[i] != 1) return nullptr;
    return ws_ptr(ws, b + ARRAY_SHAPE + 8 * uint64_t(rank));
}
// Whether the array at `b` is one Boolean, integer or float element.
inline bool is_single_number(uint64_t b, Workspace* ws) {
    unsigned rank;
    return single_number(b, rank, ws) != nullptr;
}

// Dyadic use on two one-element arguments, before any result is allocated:
// the element computed by the kernel the array path would run, pushed as a
// result of `rank` axes of length 1.  False, with nothing pushed, when an
// argument has more than one element or no kernel has the case; `flags`
// (and the execution flags word) then carry a restart in float already
// made, as the array path would have.
bool scalar_dyadic_single(uint32_t& flags, unsigned rank, Workspace* ws);

// What a kernel's answer for one element leads to: the element pushed as the
// result (push_single_result_over the block of the item at `donor`, 0 for
// none), no kernel for the case, or a restart in float, marked in `flags`
// and the execution flags word.
enum SingleOutcome { SINGLE_PUSHED, SINGLE_NO_KERNEL, SINGLE_RESTART };
SingleOutcome settle_single_result(int answer, uint64_t donor, unsigned rank, uint8_t type, uint64_t element,
                                   uint32_t& flags, Workspace* ws);

// Monadic use: 0 when the result is complete, 4 when the application must
// be redone in floating point.
int monadic_scalar_apply(Workspace* ws);

// Monadic use on a one-element argument, before any result is allocated;
// as scalar_dyadic_single.
bool monadic_scalar_single(uint32_t& flags, unsigned rank, Workspace* ws);
// Monadic use on the block of a Boolean, integer or float argument of one
// element, before any cursor is set up, after the placeholder is pushed: a
// scalar result ends the application through place_single_result, any other
// is pushed, taking the block of the item at `donor` (0 for none) where it
// can; the executor state that follows, or 0 with nothing pushed for any
// other argument or when no kernel has the case (a restart in float already
// made stays marked in `flags`, as in monadic_scalar_single).
int monadic_single_direct(uint32_t& flags, uint64_t argument, uint64_t donor, Workspace* ws);
