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

// The operations the file primitives reach in the layers above, installed
// there as the program starts.  The library containers' (see
// workspace/library_containers.h, where `unit` is the library) each run as
// one file operation whose failure is raised as its file error, and push
// what the form gives; the access matrix that `store_matrix` stores is the
// left argument's, checked within the operation.  `hold` first pushes the
// hold inquiry `inquiry` when it is not 0.
struct FileContainerRoutines {
    bool (*hold)(uint64_t unit, const FileArgument& a, int64_t mode, int64_t inquiry, Workspace* ws);
    void (*inquiry)(uint64_t unit, int64_t selector, const FileArgument& a, Workspace* ws);
    bool (*renumber)(uint64_t unit, const FileArgument& left, const FileArgument& right, Workspace* ws);
    void (*store_matrix)(uint64_t unit, const FileArgument& a, Workspace* ws);
    void (*write)(uint64_t unit, const FileArgument& a, uint64_t block, Workspace* ws);
    void (*read)(uint64_t unit, const FileArgument& a, Workspace* ws);
    void (*read_matrix)(uint64_t unit, const FileArgument& a, Workspace* ws);
    void (*size_limit)(uint64_t unit, const FileArgument& a, Workspace* ws);
    bool (*remove)(uint64_t unit, const FileArgument& a, Workspace* ws);
    bool (*erase)(uint64_t unit, const FileArgument& left, const FileArgument& right, Workspace* ws);
};
void install_file_container_routines(const FileContainerRoutines& routines);
// The logical units' transfer (see server/logical_units.h): reads (pushing
// the result) or writes the array block `value` on unit `a.tie` with the
// operation code `a.component`; a unit's failure is raised.
using LogicalUnitTransfer = void (*)(bool write, const FileArgument& a, uint64_t value, Workspace* ws);
void install_logical_unit_transfer(LogicalUnitTransfer transfer);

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
