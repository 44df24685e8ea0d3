// The results of system-function handlers: a new temporary array of a
// given type and shape, and the two ways a handler hands it to the
// executor (a function result left on the stack, a niladic value moved
// into the result register).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/workspace.h"

// Makes a new temporary array of `type` whose shape is `shape` (a scalar
// for an empty list) and returns the address of its data, valid until the
// next allocation.  WS FULL when it does not fit.
uint8_t* new_result_array(uint8_t type, std::initializer_list<uint64_t> shape, Workspace* ws);

// A new temporary array of `type` with the shape of the argument loaded in
// `cursor` (and as many elements); returns its data.
uint8_t* new_result_shaped_like(uint8_t type, uint64_t cursor, Workspace* ws);

// The new array on top of the stack is complete: the function's result.
// Returns the executor's next state.
int function_result(Workspace* ws);
// The new array on top of the stack is a niladic name's value: it replaces
// the call's three items and goes to the result register.  Returns the
// executor's next state.
int niladic_result(Workspace* ws);

// A character vector, an integer vector and an integer scalar as new
// temporary arrays.
void new_char_vector_result(const uint8_t* chars, uint64_t n, Workspace* ws);
void new_int_vector_result(const int64_t* values, uint64_t n, Workspace* ws);
void new_int_scalar_result(int64_t value, Workspace* ws);
