// ⎕FMT: formats the columns of a numeric or character array of rank 2 or
// less into a character matrix under a pattern of phrases separated by
// commas.  Data phrases (A, E, F, G, I) take one column each; T, X and
// delimited text place text; qualifiers (B Z C L K), decorators (R M N P
// Q) and symbol substitution (S) adjust each data phrase.
//
// Invariants:
// - The whole pattern is read and checked before the result is made, so
//   every DOMAIN ERROR of the pattern leaves nothing behind.
// - A scalar is one row and one column, a vector one column with a row per
//   element, a matrix its rows and columns.
// - A value that does not fit its field is not an error: the field shows
//   the overflow symbol in every place.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// The dyadic code of ⎕FMT in the system-function table.
inline constexpr uint16_t CODE_QUAD_FMT_DYADIC = 3075;

// Dyadic ⎕FMT on the arguments in the left and right cursors; returns the
// executor's next state.
int sysfn_fmt(Workspace* ws);
