// The system functions that convert characters to numbers and back, report
// an array's internal representation, and reshape character data: ⎕UCS,
// ⎕AF, ⎕TR, ⎕DR (monadic), ⎕1421, ⎕DBR and ⎕BOX.
//
// The handlers are called by the named-function dispatch with the argument
// cursors loaded (sysfn_dispatch.h), check their arguments before they
// make anything, leave one new temporary array as the result and return
// the executor's next state.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Codes of the handlers in the system-function code tables.
inline constexpr uint16_t CODE_QUAD_UCS = 3410;
inline constexpr uint16_t CODE_QUAD_AF = 3402;
inline constexpr uint16_t CODE_QUAD_TR = 3436;
inline constexpr uint16_t CODE_QUAD_DR_MONADIC = 3394;
inline constexpr uint16_t CODE_QUAD_BLOCK_DUMP = 3399;
inline constexpr uint16_t CODE_QUAD_DBR_MONADIC = 3397;
inline constexpr uint16_t CODE_QUAD_DBR_DYADIC = 3428;
inline constexpr uint16_t CODE_QUAD_BOX_MONADIC = 3395;
inline constexpr uint16_t CODE_QUAD_BOX_DYADIC = 3415;

// The character code that stands for a number ⎕UCS cannot convert: the
// question mark.
inline constexpr uint8_t UCS_UNCONVERTIBLE = 81;

// ⎕UCS R: characters to their Unicode code points, numbers to characters.
int quad_ucs(Workspace* ws);
// ⎕AF R: characters to their codes (0 to 255), codes to characters.
int quad_af(Workspace* ws);
// 1 ⎕TR R: host text (the selected host character set) to APL
// characters; ¯1 ⎕TR R: APL characters to host text.  A numeric R is
// taken as character codes (integers 0 to 255).
int quad_tr(Workspace* ws);
// ⎕DR R: the representation code of R's type.
int quad_dr_monadic(Workspace* ws);
// ⎕1421 R: a hexadecimal dump of R's whole heap block.
int quad_block_dump(Workspace* ws);
// ⎕DBR R and L ⎕DBR R: R without leading, trailing and repeated blanks,
// and without the blanks around the delimiters L.
int quad_dbr_monadic(Workspace* ws);
int quad_dbr_dyadic(Workspace* ws);
// ⎕BOX R and L ⎕BOX R: a vector cut at its delimiters into the rows of a
// matrix padded with the fill, or a matrix's rows without their trailing
// fill joined by the delimiter.  L is the delimiter and the fill (blank or
// 0 by default).
int quad_box_monadic(Workspace* ws);
int quad_box_dyadic(Workspace* ws);
