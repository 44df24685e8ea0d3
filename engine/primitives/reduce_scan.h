// Reduce and scan: f/ f⌿ f/[k], the n-wise reduction n f/, and f\ f⍀
// f\[k].  A scalar primitive operand on a simple argument is applied here,
// on typed row loops where the element types allow and through the
// extended registers otherwise; any other operand, and every nested
// argument, is handed to the executor's operand loops, which apply the
// operand once per step.
//
// Invariants:
// - On entry the operand stack holds, from the top, the placeholder of the
//   monadic call (or the released left argument of an n-wise call), the
//   derived-function item and the argument; the right cursor is loaded
//   over the argument.  The result is pushed above them and the state
//   returned is the executor's function-result state.
// - Every reduction runs from the last element of its row to the first:
//   f/ a b c is a f (b f c).  A reversed n-wise window runs from its first
//   element to its last.
// - An integer result that overflows is never an error: the whole
//   operation is redone with a float result.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Monadic f/ f⌿ f\ f⍀ with the derived-function record at `record` (its
// block offset, derived.h) and the slash form `form` (the derived item's
// subtag: SUBTAG_FIRST_AXIS, SUBTAG_SCAN).  An array operand makes the
// derived function replicate or expand: the array becomes the left
// argument of that primitive and the dyadic-primitive state is returned.
int apply_reduce_scan(uint64_t record, uint8_t form, Workspace* ws);

// n f/ B: the left argument (loaded in the left cursor) must be one
// integral number; a negative window reverses each window.
int apply_nwise_reduce(uint64_t record, uint8_t form, Workspace* ws);

// The identity element of the scalar primitive with table offset
// `table_offset` into R: 1 for × ÷ * ! ∧ = ≤, 0 for + − | ∨ ≠ < >, the
// largest float for ⌊ and its negative for ⌈.  DOMAIN ERROR for any other.
// True when the identity is a float.
bool reduce_identity(uint32_t table_offset, Workspace* ws);
