// Tolerant comparison: the one rule by which every primitive decides whether
// two values are equal, and the relations and the floor and ceiling built on
// it.
//
// Invariants:
// - Boolean, integer and character values compare exactly; the tolerance
//   ⎕CT applies only when a float takes part.  Two floats are equal when they
//   differ by at most ⎕CT times the larger magnitude, so for any ⎕CT below 1
//   zero is equal only to zero, and ⎕CT 0 makes every comparison exact.
// - ⎕CT lives in the workspace as an ExtendedValue (ext_ct); loops convert
//   it to a double once per call, never per element.
// - The register forms read A and B with the element types kept in their
//   register slots (ext_type_a, ext_type_b) and leave A and B as they found
//   them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/runtime/workspace.h"

// ⎕CT as a double.
double ct_as_double(Workspace* ws);

// The tests below combine their parts with & and | rather than && and ||:
// every part is computed (none has side effects or can trap), so loops over
// arrays run without a data-dependent branch per element.
// Floats are never NaN here, so the larger magnitude is chosen by a plain
// comparison, which vectorises, rather than by fmax.
inline bool tolerant_equal_double(double a, double b, double ct) {
    double x = std::fabs(a), y = std::fabs(b);
    double larger = x < y ? y : x;
    return bool(int(a == b) | int(larger * ct >= std::fabs(b - a)));
}

// What doubles tell of the tolerant equality of two numbers that the
// extended registers decide (at least one a float, the other maybe an
// integer or a Boolean converted to a double): equal or unequal where
// |a − b| lies so far from ⎕CT times the larger magnitude that no rounding
// can bring it across, and unsure near that bound, where the extended test
// must decide.  The slack covers the rounding of integers beyond 2^53, of
// ⎕CT to a double and of the test in doubles and in extended precision, all
// below 2^−51 of the larger magnitude or of the bound.  Magnitudes below
// TOLERANT_SURE_LEAST are unsure, as the extended registers take the
// tiniest subnormals for 0, and so is every pair under a ⎕CT of
// TOLERANT_SURE_CT_FROM or more, where numbers of opposite signs, unequal
// there, could lie within the bound.
enum TolerantAnswer : uint8_t { TOLERANT_UNEQUAL, TOLERANT_EQUAL, TOLERANT_UNSURE };
inline constexpr double TOLERANT_SURE_LEAST = 0x1p-500;
inline constexpr double TOLERANT_SURE_CT_FROM = 0.5;
inline constexpr double TOLERANT_SURE_RELATIVE = 0x1p-40;
inline constexpr double TOLERANT_SURE_ABSOLUTE = 0x1p-50;

inline TolerantAnswer tolerant_equal_sure(double a, double b, double ct) {
    double x = std::fabs(a), y = std::fabs(b);
    double larger = x < y ? y : x;
    if (!(larger >= TOLERANT_SURE_LEAST) || !(ct < TOLERANT_SURE_CT_FROM)) return TOLERANT_UNSURE;
    double apart = std::fabs(a - b), bound = larger * ct;
    double slack = bound * TOLERANT_SURE_RELATIVE + larger * TOLERANT_SURE_ABSOLUTE;
    if (apart > bound + slack) return TOLERANT_UNEQUAL;
    if (apart < bound - slack) return TOLERANT_EQUAL;
    return TOLERANT_UNSURE;
}

// The order bits of a double: the bit pattern of its magnitude, with its
// sign in bit 63 and ¯0 taken as 0.  Among doubles of one sign the
// magnitude bits grow with the magnitude, one step per representable value.
inline constexpr uint64_t ORDER_SIGN_BIT = uint64_t(1) << 63;
inline uint64_t order_bits(double x) {
    uint64_t bits = std::bit_cast<uint64_t>(x);
    return (bits & ~ORDER_SIGN_BIT) == 0 ? 0 : bits;
}

// The reach of tolerance ct among doubles: how many representable doubles
// apart two numbers of one sign can lie, once converted to doubles, when
// they are equal within ct, compared either in doubles or exactly (each
// side may have been an integer rounded to a double).  0 when ct is 0:
// equal numbers are then the same double.  False when ct is too large for
// the bound to be of use.
bool tolerant_reach(double ct, uint64_t& reach);

// The float relations under the tolerance ct.  a < b tolerantly when a < b
// and they are not tolerantly equal: then b − a is positive and the larger
// magnitude is the greater of −a and b, so the test needs neither the
// magnitudes of both nor the equality.  ≥ is the negation of <, and > and ≤
// are < and ≥ with the arguments exchanged.
inline bool float_tolerant_less(double a, double b, double ct) {
    double larger = b < -a ? -a : b;
    return bool(int(a < b) & int(larger * ct < b - a));
}
inline bool float_tolerant_greater_equal(double a, double b, double ct) { return !float_tolerant_less(a, b, ct); }
inline bool float_tolerant_greater(double a, double b, double ct) { return float_tolerant_less(b, a, ct); }
inline bool float_tolerant_less_equal(double a, double b, double ct) { return !float_tolerant_less(b, a, ct); }

// The tolerant floor and ceiling of a float: x itself when integral, 0 when
// |x| ≤ ct, and otherwise the neighbouring integer that x is tolerantly equal
// to (within 0.1) before the plain one.
double tolerant_floor_double(double x, double ct);
double float_tolerant_ceiling(double x, double ct);

// 0 when A and B are equal, 4 when not.
int extended_tolerant_equal(Workspace* ws);

// The dyadic extended operations of = ≠ ≥: R = 1 or 0.  The first two
// return extended_tolerant_equal's answer.
int extended_equal_op(Workspace* ws);
int extended_not_equal_op(Workspace* ws);
void extended_ge_op(Workspace* ws);
