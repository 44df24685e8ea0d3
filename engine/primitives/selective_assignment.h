// Selective assignment: (selection A)←B stores B into the elements of the
// named array A that the selection picks out.
//
// The selection is evaluated on marked positions in place of A's value, so
// that the selection functions move positions rather than values; the
// positions that come out are checked and B is stored there.  A selection
// that begins with ∊ or ⊃ on a nested A works on a marked structure instead,
// its positions numbering A's simple elements; a pick written directly on
// the name stores during the pick itself.
//
// Frame, from the bottom: B, the arrow, A's name, a continuation record of
// kind 44 (its count field holds the mark bound, 2^63 plus the number of
// positions marked), the record's pointer, a right parenthesis, and the
// marked value, which carries the selection mark (subtag bit 1) through the
// selection.  The left parenthesis that closes the selection finds the
// pointer below the right parenthesis and completes the assignment.
//
// Invariants:
// - `assign_flags` bit 0 is set from the start of the selection to its
//   completion; the completion checks every position before it stores
//   anything, so a failed selective assignment leaves A as it was.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// The continuation kind of a selective assignment's frame.
inline constexpr uint64_t CK_SELECTIVE_ASSIGNMENT = 44;

// `assign_flags` bits besides the selecting and bracket-indexed (names.h)
// and pick (dispatch.h) bits.
inline constexpr uint8_t ASSIGN_DEFERRED = 1u << 3;     // the selection works on a marked structure
inline constexpr uint8_t ASSIGN_DIRECT_PICK = 1u << 5;  // a pick written directly on the name

// `aux_flags` bit: dyadic ⊃ is to store B where its pick lands
// (`store_picked_element`) instead of making a result.
inline constexpr uint8_t AUX_PICK_STORE = 1u << 0;

// The index of a pick-store whose empty left argument picks A itself.
inline constexpr uint64_t PICK_WHOLE_VALUE = ~uint64_t(0);

// The assignment step found a primitive (in the register) applied to the
// one name of a parenthesised target (on top, above the arrow and B):
// builds the frame.  VALUE ERROR when the name has no value, SYNTAX ERROR
// when it is not a variable.  Returns state 10, which shifts the function;
// with the left parenthesis in the register ((A)[I]←B, no function) state
// 9, which completes the assignment at once.
int begin_selective_assignment(Workspace* ws);

// The register holds the right parenthesis of (selection)[I]←B, with the
// index list on top of the arrow and B: the list is moved below B, where
// the frame keeps it until the selection is indexed by it at the left
// parenthesis, and the assignment goes on as for (selection)←B.
int begin_indexed_selection(Workspace* ws);

// The left parenthesis of the selection, with the selection's value on top
// and the frame's right parenthesis below it: stores B and leaves it as the
// statement's value (assigned, not shown).  DOMAIN ERROR when the value is
// not made of marked positions of A; RANK and LENGTH ERROR when B does not
// conform.  Returns state 9.
int complete_selective_assignment(Workspace* ws);

// Called by dyadic ⊃ under AUX_PICK_STORE in place of making its result:
// stores B as element `index` of the array block `container` (A's value or
// an item inside it), or as the whole of A for PICK_WHOLE_VALUE, and pushes
// the result item the handler owes (an item without value, which the
// completion drops).
void store_picked_element(uint64_t container, uint64_t index, Workspace* ws);

// Forgets a selective assignment that an error abandoned, so that later
// assignments are not refused.
void abandon_selective_assignment(Workspace* ws);
