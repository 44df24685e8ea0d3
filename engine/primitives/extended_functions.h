// The scalar functions on the extended registers: the one-element path that
// every scalar function falls back to when no typed kernel has the case.
// A routine reads A (left) and B (right), writes R, and may overwrite A and
// B with intermediate values; callers that need an argument again fetch it
// again.
//
// Invariants:
// - Every failure is DOMAIN ERROR, raised at once: an argument outside the
//   function's domain, a result beyond the extended format, a division by
//   zero other than 0 ÷ 0.
// - The rational and polynomial approximations agree with the true
//   functions to better than 10^−15 relative over their reduced ranges;
//   their coefficients are fixed words, so results are the same bit for bit
//   on every machine.
#pragma once

#include "engine/runtime/workspace.h"

// Monadic functions of B.
void extended_identity(Workspace* ws);    // R = B
void extended_negate_op(Workspace* ws);   // R = −B
void extended_signum(Workspace* ws);      // R = ¯1, 0 or 1
void extended_magnitude(Workspace* ws);   // R = |B|
void extended_reciprocal(Workspace* ws);  // R = 1 ÷ B
void extended_not(Workspace* ws);         // R = ~B, B a Boolean value
void extended_exp(Workspace* ws);         // R = e^B
void extended_ln(Workspace* ws);          // R = ln B
void extended_pi_times(Workspace* ws);    // R = π × B
void extended_factorial(Workspace* ws);   // R = Γ(B + 1)
void extended_zero(Workspace* ws);        // R = 0

// Dyadic functions R = A f B.
void extended_subtract(Workspace* ws);
void extended_divide_op(Workspace* ws);   // 0 ÷ 0 is 1
void extended_minimum(Workspace* ws);
void extended_maximum(Workspace* ws);
void extended_power(Workspace* ws);
void extended_log(Workspace* ws);         // ln B ÷ ln A by the rule of ÷
void extended_circle(Workspace* ws);      // A ○ B, A an integer from ¯7 to 7
void extended_binomial(Workspace* ws);    // A ! B
