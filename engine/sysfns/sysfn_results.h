// New result arrays of the system-function handlers whose shape is given
// or taken from an argument (the fixed forms, vectors, scalars and
// matrices of given values, are the pushes of argument_routines.h).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/runtime/workspace.h"

// Pushes a new temporary array of `type` whose shape is `shape` (a scalar
// for an empty list) and returns the address of its data, valid until the
// next allocation.  WS FULL when it does not fit.
uint8_t* new_result_array(uint8_t type, std::initializer_list<uint64_t> shape, Workspace* ws);

// The same with the shape of the argument loaded in `cursor`.
uint8_t* new_result_shaped_like(uint8_t type, uint64_t cursor, Workspace* ws);
