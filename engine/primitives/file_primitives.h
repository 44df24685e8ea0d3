// The file primitives ⍈ ⍇ ⍐ ⍗: how they read their arguments and their
// unit selector, and which library-container operation or logical unit
// each form selects, with every check made before that operation runs.
//
// A file argument is one to four integers: tie number, component number,
// user number and pass number, the missing ones 0.  The unit selector is
// the number in brackets after the glyph (0 without one); 1000 selects the
// logical units.
//
// Invariants:
// - The checks run in a fixed order, which decides which error wins: unit
//   selector, right argument, left argument, then the form's own checks.
// - A unit selector of 1000 reaches the logical units, any other the
//   library containers; the forms no unit serves give NONCE ERROR.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// The unit selector of the logical units: a zero user number stays 0.
inline constexpr uint64_t LOGICAL_UNIT_SELECTOR = 1000;
// Numbers in a file argument.
inline constexpr uint64_t FILE_ARGUMENT_LIMIT = 4;

struct FileArgument {
    int64_t tie = 0;
    // A whole component number, or −(⌊c⌋)−1 for a component number c with
    // a fraction (the insertion point after component ⌊c⌋).
    int64_t component = 0;
    int64_t user = 0;
    int64_t pass = 0;
};

// The unit selector: the one number of an axis list (DOMAIN ERROR for any
// other count) as written in brackets, or the selector the descriptor holds.
uint64_t file_primitive_axis(uint32_t flags, uint64_t descriptor, Workspace* ws);

// Read the right (left) argument's cursor into `out`: DOMAIN ERROR for a
// nested argument or a negative component number, RANK ERROR above rank 1,
// LENGTH ERROR for none or more than four numbers.  A zero user number
// becomes the task's user number unless the unit selector is 1000.  True
// when the tie and component numbers are both non-negative.
bool parse_file_right_argument(FileArgument& out, uint64_t unit, Workspace* ws);
bool parse_file_left_argument(FileArgument& out, uint64_t unit, Workspace* ws);

// Dyadic ⍐ (code 2846), dyadic ⍇ (2845), dyadic ⍈ (2816), monadic ⍇
// (2842), monadic ⍐ (2843), monadic ⍗ (2844) and dyadic ⍗ (2847), by the
// handler contract of the primitive dispatch.
void prim_quad_up_arrow_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                               Workspace* ws);
void prim_quad_left_arrow_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                                 Workspace* ws);
void prim_file_write(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_file_read(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
void prim_quad_up_arrow_monadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                                Workspace* ws);
void prim_quad_down_arrow_monadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                                  Workspace* ws);
void prim_quad_down_arrow_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags,
                                 Workspace* ws);
