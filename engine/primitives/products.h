// Inner product f.g and outer product ∘.f.  Scalar primitive operands on
// simple arguments are applied here: the common inner products on typed
// loops, every other one through the extended registers, and the outer
// product one row (one left element against the whole right argument) at
// a time through the typed kernels of the dyadic scalar functions.  Any
// other operand, and every nested argument, runs through the executor's
// operand loops.
//
// Invariants:
// - On entry the operand stack holds, from the top, the left argument, the
//   function item (a derived item, or a primitive item marked as an outer
//   product) and the right argument, and both argument cursors are loaded.
//   A result is pushed above them and the function-result state returned.
// - Inner products fold each row-column pair from the last pair to the
//   first: acc = x[K−1] g y[K−1], then acc = (x[k] g y[k]) f acc.
// - An integer result that overflows restarts the whole product in float.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// A f.g B with the derived-function record at `record` (g in its first
// operand slot, f in its second).
int inner_product(uint64_t record, Workspace* ws);

// A ∘.f B with the operand item at `operand` (the record's first operand
// slot, or the dispatcher's descriptor).
int scalar_outer_product(uint64_t operand, Workspace* ws);

// An inner product whose operands are not both scalar primitives, or whose
// argument is nested, runs in phases through the executor; each resumes
// here from its continuation record at `k` (kinds CK_INNER_*).  Returns the
// next executor state.
int resume_inner_product(uint64_t k, Workspace* ws);

// A ∘.≡ B when both arguments are nested: a Boolean result of shape
// (⍴A),⍴B whose bits say which items match.
int outer_match_nested(Workspace* ws);
