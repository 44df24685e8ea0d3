// ⎕NL, the name list: the names of the symbol table whose name class is
// among those asked for (and, in the dyadic form, whose first letter is
// among the letters given), as a character matrix of one name per row,
// left-justified, blank-padded and sorted; and the sort of fixed-width
// character rows that orders it.
//
// Invariants:
// - Names that begin with ⎕ and free or undefined entries never appear.
// - Rows are ordered by their bytes as unsigned character codes: A to Z,
//   ∆, then the second alphabet, then ⍙.
// - Every argument is checked before the result is allocated.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Codes of ⎕NL in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_NL_MONADIC = 3386;
inline constexpr uint16_t CODE_QUAD_NL_DYADIC = 3429;

// Sorts `count` rows of `width` characters at workspace offset `data` in
// place, in the order of their bytes; does nothing for fewer than 2 rows
// or rows wider than SORT_ROW_WIDTH_LIMIT.
inline constexpr uint64_t SORT_ROW_WIDTH_LIMIT = 1024;
void sort_rows(uint64_t count, uint64_t width, uint64_t data, Workspace* ws);

// Index of the first character of a name in the selection of letters: 0-25
// for A to Z, 26 for ∆, 27-52 for the second alphabet, 53 for ⍙; −1 for a
// character that begins no name.
int letter_index(uint8_t c);

// The body: the classes are the array of the right-argument cursor; a
// letter count of −1 selects every first letter, any other count the
// `letters` given (APL characters: A to Z or ∆).  Pushes the result.
void list_names(int64_t letter_count, const uint8_t* letters, Workspace* ws);

// ⎕NL R and L ⎕NL R, with the arguments loaded in their cursors; return
// the executor's next state.
int list_names_monadic(Workspace* ws);
int list_names_dyadic(Workspace* ws);
