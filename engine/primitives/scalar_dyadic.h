// The dyadic scalar functions on simple arguments: the family table that
// picks one typed kernel for a whole application by the element types of
// the two arguments and the result, and the generic path that applies the
// primitive's extended-precision operation element by element when no
// kernel has the case.  `scalar_dyadic_driver` itself is declared with the
// other scalar drivers in scalar.h.
//
// Invariants:
// - The dispatcher has checked conformance, allocated the result and set
//   the three workspace cursors; the driver and the kernels only read the
//   arguments and fill the result.
// - An integer result that does not fit is never an error: the driver
//   answers non-zero and the dispatcher redoes the application in float.
#pragma once

#include <cstdint>

#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/workspace.h"

// Family codes of the dyadic kernels.
enum FamilyCode : uint16_t {
    FAMILY_NONE = 0,
    FAMILY_BOOL_BOOL_TO_BOOL = 2050,
    FAMILY_BOOL_BOOL_TO_INT = 2051,
    FAMILY_BOOL_INT_TO_INT = 2052,
    FAMILY_INT_INT_TO_INT = 2053,
    FAMILY_CHAR_NUMBER_COMPARE = 2054,
    FAMILY_CHAR_CHAR_COMPARE = 2055,
    FAMILY_INT_BOOL_TO_INT = 2056,
    FAMILY_INT_INT_COMPARE = 2057,
    FAMILY_INT_BOOL_COMPARE = 2094,
    FAMILY_FLOAT_COMPARE = 2096,
    FAMILY_BOOL_INT_COMPARE = 2098,
    FAMILY_INT_INT_TO_FLOAT = 2100,
    FAMILY_FLOAT_INT_TO_FLOAT = 2101,
    FAMILY_INT_FLOAT_TO_FLOAT = 2103,
    FAMILY_FLOAT_FLOAT_TO_FLOAT = 2104,
    FAMILY_BOOL_BOOL_TO_FLOAT = 2105,
    FAMILY_INT_BOOL_TO_FLOAT = 2106,
    FAMILY_FLOAT_BOOL_TO_FLOAT = 2107,
    FAMILY_BOOL_INT_TO_FLOAT = 2108,
    FAMILY_BOOL_FLOAT_TO_FLOAT = 2109,
};

// Index into the family table of (right, left, result) element types; −1
// when a type has no column (only Boolean, integer, float and character
// have one).
int family_table_index(uint8_t right_type, uint8_t left_type, uint8_t result_type);
FamilyCode family_code_at(int index);

// Looks the family up and runs its kernel (the kernel convention of
// scalar_kernels.h).  Callers test that the code is not FAMILY_NONE first.
int dyadic_family_dispatch(int family_index, uint32_t packed, uint32_t table_offset, uint8_t** result,
                           uint8_t** left, uint8_t** right, uint64_t left_stride, uint64_t right_stride,
                           uint64_t count, Workspace* ws);

// R = A f B for the dyadic extended code of a primitive (the generic path).
void dyadic_extended_operation(uint32_t code, Workspace* ws);

// The logical functions on the registers: A and B must each be exactly 0
// or 1, else DOMAIN ERROR.
void extended_and_op(Workspace* ws);
void extended_or_op(Workspace* ws);
