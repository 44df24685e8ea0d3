// The monadic scalar functions + − × ÷ ⌈ ⌊ | * ⍟ ○ ! ? ~ and the zero
// function, on simple arguments (monadic_scalar_apply, declared with the
// other scalar drivers in scalar.h) and pervading nested ones.
//
// Invariants:
// - One fast loop, chosen by the argument and result element types, runs
//   over the whole argument; every case it lacks goes element by element
//   through the extended registers.  Nothing here allocates on the simple
//   path, so the loops work on raw data.
// - An integer result that does not fit is no error: the application is
//   redone with a float result.
// - A nested result is built in the scratch area as one block: its item
//   table holds offsets from its own start to the items laid down behind it,
//   and its size covers them all.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// Table indices of the two scalar primitives that are scalar in monadic use
// only (the others are in scalar_kernels.h).
inline constexpr unsigned SCALAR_ROLL = 81;
inline constexpr unsigned SCALAR_NOT = 84;

// Family codes of the monadic fast loops, by argument and result type.
enum MonadicFamily : uint16_t {
    MONADIC_FAMILY_NONE = 0,
    MONADIC_BOOL_NOT_WORDS = 2058,
    MONADIC_BOOL_TO_INT = 2059,
    MONADIC_TO_BOOL = 2060,
    MONADIC_INT_TO_INT = 2061,
    MONADIC_BOOL_TO_FLOAT = 2089,
    MONADIC_INT_TO_FLOAT = 2090,
    MONADIC_FLOAT_TO_INT = 2091,
    MONADIC_FLOAT_TO_FLOAT = 2092,
};

// The family of an argument and a result element type.
MonadicFamily monadic_family(uint8_t argument_type, uint8_t result_type);

// The nested case.  Expects the right cursor over the nested argument, the
// result cursor over a nested result of its shape, scratch mode on and the
// depth budget set; fills the result, item by item at any depth, and sets
// its size.  Returns the execution flags word it was given.  DOMAIN ERROR
// from the items, SYSTEM LIMIT when the nesting exceeds the depth budget,
// WS FULL when the scratch area is full.
uint32_t monadic_scalar_nested(uint32_t flags, Workspace* ws);

// Writes at `at` an array with the structure of the array block `source`:
// nested arrays stay nested, every simple array becomes Boolean zeros of
// its shape, and an empty nested array keeps the prototype of its stored
// prototype item.  Each block gets its size; `at` moves past what was
// written.  Returns the space left.  WS FULL when `space_left` is too
// small; SYSTEM LIMIT when the nesting exceeds the depth budget.
uint64_t build_prototype(uint64_t space_left, uint64_t& at, uint64_t source, Workspace* ws);

// Scratch space left above `scratch_next`, less the heap margin.
uint64_t scratch_space_left(Workspace* ws);

// A prototype item of an empty nested result is laid down at the scratch
// area's next position, which moves past it: the prototype of the stored
// prototype item `stored`, or, when that is 0, a Boolean scalar 0 (made
// only when this much scratch space is left).
inline constexpr uint64_t BOOLEAN_PROTOTYPE_RESERVE = 256;
void lay_down_prototype_in_scratch(uint64_t stored, Workspace* ws);

// Fast loops in the convention of the other monadic loops: (table offset,
// destination, source, element count, workspace); both pointers move on.

// Float argument, integer result: ⌊ and ⌈ (tolerant) and ×.  Answers
// ELEMENT_OVERFLOW when a floor or ceiling lies outside the integers, and
// KERNEL_NO_OPERATION for any other primitive.
int monadic_float_to_int_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count,
                              Workspace* ws);

// Integer argument, float result: ○ zero × + ⌈ ⌊ − | ⍟ * ÷.  DOMAIN ERROR
// for ÷0, ⍟ of a number that is not positive and a result that is not
// finite.
int monadic_int_to_float_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count,
                              Workspace* ws);
