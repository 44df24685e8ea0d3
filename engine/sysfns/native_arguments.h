// Reading integers out of arguments the way the native-call marshaller and
// the representation functions do: a float stands for a whole number when
// it lies within ±2^53 and within a millionth of one.
#pragma once

#include <cstdint>

#include "common/native_marshal.h"
#include "engine/runtime/workspace.h"

// Element `index` of the array block as an integer: 0, or the interpreter
// error number: DOMAIN (12) for a character or nested array or a float
// that is not a whole number, RANK (16) for a rank above 1 other than a
// one-row matrix, LENGTH (20) for an index beyond the elements.
uint32_t get_indexed_integer(uint64_t array, int64_t& out, uint64_t index, Workspace* ws);
