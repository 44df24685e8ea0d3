// ⎕MOUNT: the monadic system function through which APL code reads and
// replaces the task's mount table, the folders of libraries 0 to 9 (one
// blank-padded row of 260 characters each; the table itself and its copy
// routine belong to the task's host services).
//
// Invariants:
// - A character argument replaces the first rows of the table by its rows,
//   blank-padded; the result is always the whole table as it then stands.
// - The numeric form writes at most the table's 2600 bytes: the first 325
//   numbers go over the table as 64-bit integers, and the result is 650
//   integers, the table's 325 words followed by zeros.
// - Every check is made before the table changes.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Code of ⎕MOUNT in the monadic system-function code table.
inline constexpr uint16_t CODE_QUAD_MOUNT = 3398;

// Numbers the numeric form accepts, and the length of its result.
inline constexpr uint64_t MOUNT_NUMBER_LIMIT = 650;

// ⎕MOUNT R, with R loaded in the right-argument cursor; returns the
// executor's next state with the result pushed.
int sysfn_mount(Workspace* ws);
