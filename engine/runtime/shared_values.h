// Dropping one use of a symbol entry: the rule by which entries named by
// encoded lines, values and running functions are given back.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Unless the entry is of class 5, takes one from its use count; at 0 frees
// its long-name block and zeroes the whole entry (a free entry again).
void release_shared_value(uint64_t rel_pos, Workspace* ws);
