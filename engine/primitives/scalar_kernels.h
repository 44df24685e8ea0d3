// The typed kernels of the scalar functions: overflow-tested 64-bit
// arithmetic, the integer, float and Boolean element operations, the family
// kernels that run a whole dyadic application over raw element data, the
// monadic fast loops and the reduction row kernels.
//
// Invariants:
// - Operations are chosen by the primitive's table offset (4 × its index,
//   the APL character code of its glyph) through tables of routine numbers,
//   one switch per call; a kernel that has no routine for the primitive
//   answers KERNEL_NO_OPERATION before it touches any element.
// - Integer results never overflow silently: an element operation answers
//   ELEMENT_OVERFLOW and a family kernel RESTART_IN_FLOAT, after which the
//   caller redoes the whole operation with a float result.
// - Float results are always finite and never −0: −0 is stored as 0, and a
//   result that is infinite or not a number is DOMAIN ERROR.  0÷0 is 1.
// - Boolean data is 64 elements to a word, the first element in bit 63; the
//   bits after the last element carry no meaning.  Boolean results are
//   written whole words at a time.
// - Nothing here allocates, so the raw data pointers the kernels work on
//   stay valid for the whole call.
#pragma once

#include <array>
#include <cstdint>

#include "engine/runtime/workspace.h"

// Primitive table indices of the scalar functions (their glyphs' codes).
enum ScalarIndex : uint8_t {
    SCALAR_NOR = 14,
    SCALAR_NAND = 15,
    SCALAR_LOG = 21,
    SCALAR_BINOMIAL = 30,
    SCALAR_ZERO = 32,
    SCALAR_LESS = 35,
    SCALAR_LESS_EQUAL = 36,
    SCALAR_EQUAL = 37,
    SCALAR_GREATER = 38,
    SCALAR_OR = 40,
    SCALAR_AND = 41,
    SCALAR_NOT_EQUAL = 42,
    SCALAR_DIVIDE = 43,
    SCALAR_PLUS = 45,
    SCALAR_TIMES = 61,
    SCALAR_FLOOR = 68,
    SCALAR_RESIDUE = 77,
    SCALAR_CIRCLE = 79,
    SCALAR_POWER = 80,
    SCALAR_CEILING = 83,
    SCALAR_GREATER_EQUAL = 94,
    SCALAR_MINUS = 95,
};

// Routine numbers of the scalar code tables.
enum ScalarRoutine : uint32_t {
    ROUTINE_NONE = 0,
    // Integer element operations.
    INT_ZERO = 4360, INT_MULTIPLY = 4361, INT_ADD = 4362, INT_SUBTRACT = 4363,
    INT_MAXIMUM = 4364, INT_MINIMUM = 4365, INT_RESIDUE = 4366, INT_POWER = 4504, INT_BINOMIAL = 4506,
    // Integer vector loops.
    INT_VECTOR_MULTIPLY = 4383, INT_VECTOR_ADD = 4384, INT_VECTOR_SUBTRACT = 4385,
    INT_VECTOR_MAXIMUM = 4386, INT_VECTOR_MINIMUM = 4387,
    // Float element operations.
    FLOAT_ZERO = 4467, FLOAT_MULTIPLY = 4469, FLOAT_ADD = 4471, FLOAT_SUBTRACT = 4473,
    FLOAT_MINIMUM = 4481, FLOAT_MAXIMUM = 4483, FLOAT_LOG = 4485, FLOAT_POWER = 4487,
    FLOAT_RESIDUE = 4489, FLOAT_CIRCLE = 4491, FLOAT_DIVIDE = 4501,
    // Float vector loops.
    FLOAT_VECTOR_MULTIPLY = 4496, FLOAT_VECTOR_ADD = 4497, FLOAT_VECTOR_SUBTRACT = 4498,
    FLOAT_VECTOR_MAXIMUM = 4499, FLOAT_VECTOR_MINIMUM = 4500, FLOAT_VECTOR_DIVIDE = 4503,
    // Comparisons of integers.
    INT_EQUAL = 4377, INT_NOT_EQUAL = 4378, INT_GREATER_EQUAL = 4379, INT_LESS = 4380,
    INT_GREATER = 4381, INT_LESS_EQUAL = 4382,
    // Boolean word operations.
    BOOL_OR = 4367, BOOL_NAND = 4368, BOOL_AND = 4369, BOOL_NOR = 4370, BOOL_EQUAL = 4371,
    BOOL_NOT_EQUAL = 4372, BOOL_GREATER_EQUAL = 4373, BOOL_LESS = 4374, BOOL_GREATER = 4375,
    BOOL_LESS_EQUAL = 4376,
    // Comparisons of floats.
    FLOAT_EQUAL = 4475, FLOAT_NOT_EQUAL = 4476, FLOAT_GREATER = 4477, FLOAT_LESS = 4478,
    FLOAT_GREATER_EQUAL = 4479, FLOAT_LESS_EQUAL = 4480,
    // Comparisons of an integer with a Boolean.
    MIXED_EQUAL = 4388, MIXED_NOT_EQUAL = 4389, MIXED_GREATER_EQUAL = 4390, MIXED_LESS = 4391,
    MIXED_GREATER = 4392, MIXED_LESS_EQUAL = 4393,
    // Dyadic extended operations.
    EXT_NOT_EQUAL = 4394, EXT_POWER = 4417, EXT_SUBTRACT = 4418, EXT_ADD = 4419,
    EXT_DIVIDE = 4421, EXT_EQUAL = 4422, EXT_RESIDUE = 4423, EXT_ZERO = 4424,
    EXT_MULTIPLY = 4425, EXT_OR = 4426, EXT_NAND = 4427, EXT_AND = 4428, EXT_NOR = 4429,
    EXT_GREATER_EQUAL = 4430, EXT_LESS = 4431, EXT_GREATER = 4432, EXT_LESS_EQUAL = 4433,
    EXT_MAXIMUM = 4434, EXT_MINIMUM = 4435, EXT_LOG = 4436, EXT_BINOMIAL = 4437, EXT_CIRCLE = 4438,
};

// The code tables, indexed by table offset ÷ 4; 0 where a primitive has no
// routine of that kind.
inline constexpr int SCALAR_TABLE_SIZE = 128;
using CodeTable = std::array<uint32_t, SCALAR_TABLE_SIZE>;
extern const CodeTable dyadic_extended_codes;
extern const CodeTable int_element_codes;
extern const CodeTable int_vector_codes;
extern const CodeTable float_element_codes;
extern const CodeTable float_vector_codes;
extern const CodeTable int_compare_codes;
extern const CodeTable bool_word_codes;
extern const CodeTable float_compare_codes;
extern const CodeTable mixed_compare_codes;

inline uint32_t routine_for(const CodeTable& table, uint32_t table_offset) {
    return table_offset / 4 < SCALAR_TABLE_SIZE ? table[table_offset / 4] : ROUTINE_NONE;
}

// Answers of element operations and kernels.
inline constexpr int KERNEL_DONE = 0;
inline constexpr int ELEMENT_OVERFLOW = 4;
inline constexpr int RESTART_IN_FLOAT = 8;
inline constexpr int KERNEL_NO_OPERATION = -1;  // all ones

// ------------------------------------------------------------ overflow-tested arithmetic

// Each stores the (wrapped) result through the pointer and answers 1 when
// the exact result does not fit, else 0.
inline int mul_check_overflow(int64_t* x, int64_t y) { return __builtin_mul_overflow(*x, y, x) ? 1 : 0; }
inline int mul_checked_u64(uint64_t* x, uint64_t y) { return __builtin_mul_overflow(*x, y, x) ? 1 : 0; }
inline int add_check_overflow(int64_t* x, int64_t y) { return __builtin_add_overflow(*x, y, x) ? 1 : 0; }
inline int subtract_check_overflow(int64_t* x, int64_t y) { return __builtin_sub_overflow(*x, y, x) ? 1 : 0; }

// ------------------------------------------------------------ integer element operations

// Each takes the left value in *left, leaves the result there and answers
// 0, or ELEMENT_OVERFLOW when the exact result does not fit.
int int_add_kernel(int64_t* left, int64_t right, Workspace* ws);
int int_subtract_kernel(int64_t* left, int64_t right, Workspace* ws);
int int_multiply_kernel(int64_t* left, int64_t right, Workspace* ws);
int int_min_kernel(int64_t* left, int64_t right, Workspace* ws);
int int_max_kernel(int64_t* left, int64_t right, Workspace* ws);
// L|R, 0 or of L's sign.
int int_residue_kernel(int64_t* left, int64_t right, Workspace* ws);
// L*R, exact; a negative exponent does not give an integer.
int int_power_kernel(int64_t* left, int64_t right, Workspace* ws);
// L!R for integers of any sign.
int int_binomial_kernel(int64_t* left, int64_t right, Workspace* ws);
// n! from the table for 0 ≤ n ≤ 20, ELEMENT_OVERFLOW above; DOMAIN ERROR
// for n < 0.
int factorial_small(int64_t* n, Workspace* ws);

// The element operation of the primitive whose table offset is given; a
// primitive without one leaves *left alone and answers 0.
int int_dyadic_kernel(uint32_t table_offset, int64_t* left, int64_t right, Workspace* ws);
// The operator loops' form: 4 when the operation succeeded, 0 when it
// overflowed.
int int_kernel_step(uint32_t table_offset, int64_t* left, int64_t right, Workspace* ws);

// ------------------------------------------------------------ float element operations

// 1 when *x is not finite; turns −0 into +0 first.  Every caller raises
// DOMAIN ERROR on 1.
inline int float_result_check(double* x) {
    *x += 0.0;
    return *x - *x == 0.0 ? 0 : 1;
}

double float_pi_times(double x, Workspace* ws);
double float_exp(double x, Workspace* ws);
// DOMAIN ERROR for x ≤ 0.
double float_ln(double x, Workspace* ws);
// A⍟B as ln B ÷ ln A; DOMAIN ERROR for a non-positive argument.  The
// quotient is not checked: the caller's result check decides 1⍟B.
double float_log(double a, double b, Workspace* ws);
double float_power(double a, double b, Workspace* ws);
double float_circle(double a, double b, Workspace* ws);
// A|B, tolerant by ct: 0 when B÷A is tolerantly an integer.
double float_residue(double a, double b, double ct, Workspace* ws);

// ------------------------------------------------------------ Boolean words

inline unsigned bool_bit_at(uint64_t i, const uint64_t* data) { return (data[i >> 6] >> (63 - (i & 63))) & 1; }

// The word operation of the primitive on 64 element pairs, left op right;
// any other primitive gives the left word.
uint64_t bool_word_op(uint32_t table_offset, uint64_t right, uint64_t left, Workspace* ws);

// ------------------------------------------------------------ family kernels

// Packed flags of a kernel call: the execution flags word shifted left by
// 16, the left cursor's flags in bits 8-15, the right cursor's in bits 0-7.
inline constexpr uint32_t PACKED_LEFT_SINGLE = 1u << 15;
inline constexpr uint32_t PACKED_RIGHT_SINGLE = 1u << 7;
inline constexpr int PACKED_EXECUTION_SHIFT = 16;

// A family kernel: (packed flags, table offset, result, left, right data
// pointers, left and right strides in bytes (0: single, read again and
// again), element count, workspace).  It moves the data pointers on as it
// goes (Boolean ones by whole words, a Boolean result left on its partly
// filled last word) and answers KERNEL_DONE, RESTART_IN_FLOAT or
// KERNEL_NO_OPERATION.
using FamilyKernel = int (*)(uint32_t packed, uint32_t table_offset, uint8_t** result, uint8_t** left,
                             uint8_t** right, uint64_t left_stride, uint64_t right_stride, uint64_t count,
                             Workspace* ws);

int bool_bool_to_bool(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int bool_bool_to_int(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int bool_int_to_int(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_bool_to_int(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_int_to_int(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int bool_bool_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int bool_int_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int bool_float_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_bool_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_int_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_float_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int float_bool_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int float_int_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int float_float_to_float(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_int_compare(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int int_bool_compare(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int bool_int_compare(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int float_compare(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int char_char_compare(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);
int char_number_compare(uint32_t, uint32_t, uint8_t**, uint8_t**, uint8_t**, uint64_t, uint64_t, uint64_t, Workspace*);

// ------------------------------------------------------------ monadic loops

// Monadic fast loops: (table offset, destination, source, element count,
// workspace) → KERNEL_DONE, or KERNEL_NO_OPERATION when the primitive has
// no case here.  Both pointers move on as the loop goes.
int monadic_bool_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws);
int monadic_bool_to_float_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count,
                               Workspace* ws);
int monadic_float_loop(uint32_t table_offset, uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws);
// ~ into a Boolean result: a Boolean argument word by word; an integer or
// float argument (the right cursor's type) packed 64 elements at a time,
// DOMAIN ERROR for a value other than 0 and 1.
int monadic_bool_result_loop(uint8_t** result, uint8_t** source, uint64_t count, Workspace* ws);

// ------------------------------------------------------------ reduction rows

// A reduction row kernel folds rows of the argument, seen as outer × n ×
// inner elements, into the result's outer × inner elements in ravel order.
// Each row is folded from its last element toward its first (f/ a b c is
// a f (b f c)).  `last_offset` is (n − 1) × inner; `result_count` is the
// number of result elements to write.  Answers KERNEL_DONE,
// ELEMENT_OVERFLOW (an integer result overflowed: the caller redoes the
// reduction in float) or KERNEL_NO_OPERATION.
int int_reduce_rows(uint64_t last_offset, uint64_t inner, uint64_t n, uint64_t result_count,
                    uint32_t table_offset, int64_t* result, const int64_t* argument, Workspace* ws);
int bool_reduce_to_int(uint64_t last_offset, uint64_t inner, uint64_t n, uint64_t result_count,
                       uint32_t table_offset, int64_t* result, const uint64_t* argument, Workspace* ws);
int bool_reduce_to_bool(uint64_t last_offset, uint64_t inner, uint64_t n, uint64_t result_count,
                        uint32_t table_offset, uint64_t* result, const uint64_t* argument, Workspace* ws);

// ------------------------------------------------------------ scan rows

// Scan row kernels: the argument seen as outer × n × inner elements, each
// of its rows (n elements, inner apart) scanned cumulatively from its first
// element, r[0] = x[0], r[k] = r[k−1] f x[k], for f one of + × ⌈ ⌊.  Answer
// KERNEL_DONE, ELEMENT_OVERFLOW (an integer result overflowed: the caller
// redoes the scan in float) or KERNEL_NO_OPERATION.  The float kernels
// raise DOMAIN ERROR for a result that is not finite.
int int_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, int64_t* result,
                  const int64_t* argument, Workspace* ws);
int float_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, double* result,
                    const double* argument, Workspace* ws);
int int_to_float_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, uint32_t table_offset, double* result,
                           const int64_t* argument, Workspace* ws);
// −\ on integers (or Booleans, `bits`) into integers as running alternating
// sums, which equal the folds from the right of every prefix while each
// sum and element stays within ±2^62; KERNEL_NO_OPERATION when one does
// not (the caller folds each prefix itself).
int minus_scan_rows(uint64_t outer, uint64_t n, uint64_t inner, int64_t* result, const uint8_t* argument,
                    bool bits, Workspace* ws);
// ∧\ ∨\ ≠\ =\ <\ ≤\ >\ ≥\ ⍱\ ⍲\ over `rows` Boolean rows of n bits laid end
// to end (the last axis), a word at a time; KERNEL_NO_OPERATION for any
// other function.
int bool_scan_rows(uint64_t rows, uint64_t n, uint32_t table_offset, uint64_t* result, const uint64_t* argument,
                   Workspace* ws);
