// The executor steps that turn tokens into values and store values into
// names: constants, system variables, assignment (simple, parenthesised and
// multiple), strands (vector notation) and bracket lists.
//
// Invariants:
// - A name item holds a symbol token and owns nothing; a value item owns its
//   array block (tag bit 7).  A value stored into a name is owned by the
//   symbol entry (owner kind 4) and counts one use of it.
// - The strand-in-progress bit (bit 6 of a value block's kind byte) marks a
//   vector whose items the next strand step may still join: numeric
//   constants and strand results carry it; it is cleared when a strand step
//   takes the value, when a parenthesis closes around it and when a name
//   takes it.
#pragma once

#include <cstdint>

#include "engine/core/executor.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/workspace.h"

// Restrictions on assignment (shared with selective assignment).
inline constexpr uint8_t ASSIGN_TARGET_SELECTING = 1u << 0;  // a selective target is being evaluated
inline constexpr uint8_t ASSIGN_BRACKET_INDEXED = 1u << 6;   // (selection)[I]←B: the selection is indexed
inline uint8_t& assign_flags(Workspace* ws) { return ws_ref<uint8_t>(ws, ASSIGN_FLAGS_POS); }

// The register holds a constant token: builds its array into the register
// (tag 129) and returns the token's type byte.  A comment is skipped and the
// register then holds the token to its left.
uint8_t constant_value(Workspace* ws);

// The register holds a class-14 token (a stored system variable, ⎕ or ⍞
// input): replaces it by a value and returns the next state.
int system_variable_value(Workspace* ws);

// The assignment step: the register holds the target, the arrow is on top of
// the stack and the value below it.  Returns the next state.
int assignment(Workspace* ws);

// The step that a dyadic primitive's items on the stack select when the
// register holds an arrow: V←V,X, V←V⍪X or V←V,[1]X with V a variable is
// done at once, X appended to V's value where it stands, and the stack and
// the register left as the assignment leaves them.  Returns the next state, or
// NOT_IN_PLACE when the catenation and the assignment must run as usual.
inline constexpr int NOT_IN_PLACE = -1;
int append_assignment_in_place(Workspace* ws);
// append_assignment's first tests inline, as every dyadic primitive asks:
// an arrow in the register and a catenation on the stack.
inline int append_assignment(Workspace* ws) {
    uint8_t function = uint8_t(ws_item(ws, ws->stack_top + 16).value);
    if (ws->result_register.tag != CLASS_ASSIGN || (function != TOKEN_CATENATE && function != TOKEN_CATENATE_FIRST))
        return NOT_IN_PLACE;
    return append_assignment_in_place(ws);
}

// The arrow just read into the register, whose words as the shift pushes
// it are `head` and `token`, over an array on top of the stack: where the
// token left of the arrow names a variable or an unset name, read without
// calling out, and the push has room for certain, the arrow is pushed, the
// name read and the assignment made, its state returned; NOT_IN_PLACE, with
// nothing done, otherwise.
int assign_arrow_to_name(uint64_t head, uint64_t token, Workspace* ws);

// Joins the two array items on top of the stack into one vector; state 9.
int strand(Workspace* ws);

// Replaces the items from the stack top down to the first item of class
// `terminator` by one nested vector of the values between the semicolons
// (the terminator's slot receives it).  True when a position was elided.
// For `V[I]` and `V[I]←` with V and I variables (I another than V for the
// store) the list holds I's header alone, with room for the rest, and the
// slot's subtag SUBTAG_INDEX_BY_NAME and its first two extra bytes I's name
// token: the read or the store reads I itself.
bool gather_bracket_list(uint8_t terminator, Workspace* ws);

// The array block holding the value of a value or name item: VALUE ERROR
// (event 3 2) for a value item without a block, (event 3 1) for a name
// without a value.
uint64_t item_value_block(uint64_t item, Workspace* ws);

// Makes block b, which nothing else owns any more, the value of the entry
// at `rel`: the old value is freed, and an entry that had no value counts
// one more use (unless it is shadowed by a localisation).
void give_block_to_symbol(uint64_t b, uint64_t rel, Workspace* ws);
