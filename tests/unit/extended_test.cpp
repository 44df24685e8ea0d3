// Word-level results of the extended-precision arithmetic: the registers,
// the tolerant operations and the conversions.
#include "engine/runtime/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "workspace_fixture.h"

namespace {

// The three words of a register, in the order of ExtendedValue. The top bit of sign_exponent is
// the sign, the other 15 are an exponent biased by 0x3FFF, and the mantissa carries its leading
// one explicitly. So {0x4000, 0xC0000000, 0} is 1.5·2^1 = 3.
struct Words {
    uint16_t sign_exponent;
    uint32_t mantissa_high;
    uint32_t mantissa_low;
};

ExtendedValue ev(Words w) { return {w.sign_exponent, w.mantissa_high, w.mantissa_low}; }

// Compares bit for bit, without tolerance, so a wrong last bit or a signed zero fails. The words
// are printed in hex because a decimal rendering would not show such differences.
testing::AssertionResult has_words(const ExtendedValue& v, Words w) {
    if (v.sign_exponent == w.sign_exponent && v.mantissa_high == w.mantissa_high &&
        v.mantissa_low == w.mantissa_low)
        return testing::AssertionSuccess();
    char text[120];
    std::snprintf(text, sizeof text, "got %04X %08X %08X, want %04X %08X %08X", v.sign_exponent,
                  v.mantissa_high, v.mantissa_low, w.sign_exponent, w.mantissa_high, w.mantissa_low);
    return testing::AssertionFailure() << text;
}

testing::AssertionResult same_value(const ExtendedValue& v, const ExtendedValue& w) {
    return has_words(v, {w.sign_exponent, w.mantissa_high, w.mantissa_low});
}

// Comparing bits instead of values tells −0.0 from +0.0 and exposes a difference of one unit in
// the last place.
uint64_t bits_of(double d) { return std::bit_cast<uint64_t>(d); }

ExtendedValue dx(double d) { return double_to_extended(d); }
ExtendedValue ix(int64_t i) { return integer_to_extended(i); }

// Gives each test a comparison tolerance of 3e-15 and wraps the register calls: operands go into A
// and B, the routine runs, and R is returned by value so that a later call cannot change it.
class ExtendedTest : public WorkspaceTest {
protected:
    void SetUp() override {
        // The base class goes first because the next line already needs ws.
        WorkspaceTest::SetUp();
        ext_ct(ws) = dx(3e-15);
    }

    ExtendedValue add(const ExtendedValue& a, const ExtendedValue& b) {
        ext_a(ws) = a;
        ext_b(ws) = b;
        extended_add(ws);
        return ext_r(ws);
    }
    // A one-argument routine reads B only. The type matters as much as the value, since a B that
    // is not TYPE_FLOAT comes back unrounded; the tolerance is whatever ext_ct holds at the time
    // of the call.
    ExtendedValue floor_of(double b, uint8_t type = TYPE_FLOAT) {
        ext_b(ws) = dx(b);
        ext_type_b(ws) = type;
        extended_floor(ws);
        return ext_r(ws);
    }
    ExtendedValue ceiling_of(double b) {
        ext_b(ws) = dx(b);
        ext_type_b(ws) = TYPE_FLOAT;
        extended_ceiling(ws);
        return ext_r(ws);
    }
    ExtendedValue residue(const ExtendedValue& a, const ExtendedValue& b) {
        ext_a(ws) = a;
        ext_b(ws) = b;
        ext_type_a(ws) = ext_type_b(ws) = TYPE_FLOAT;
        extended_residue(ws);
        return ext_r(ws);
    }
};

constexpr Words ONE = {0x3FFF, 0x80000000, 0};
constexpr Words ZERO = {0, 0, 0};

TEST_F(ExtendedTest, AddDropsTwoLowBitsAndTruncatesDown) {
    // At exponent 0x3FFF the lowest mantissa bit is worth 2^−63. With two bits dropped the adder
    // works in steps of 2^−61, which is 4 in the low word. An addend of −1.5·2^−61 is −6 units;
    // truncated toward −∞ it becomes −8, which gives 1 − 2^−60. The bypass for a distant or zero
    // operand skips these steps and keeps all 64 bits of the other one.
    struct Case {
        Words a, b, r;
    } cases[] = {
        // 1 + 2^−62: the addend vanishes with the dropped bits.
        {ONE, {0x3FFF - 62, 0x80000000, 0}, ONE},
        // 1 + 2^−61 survives.
        {ONE, {0x3FFF - 61, 0x80000000, 0}, {0x3FFF, 0x80000000, 4}},
        // 1 + (−1) is a clean zero.
        {ONE, {0xBFFF, 0x80000000, 0}, ZERO},
        // 1 + (−1.5·2^−61) = 1 − 2^−60: the negative addend is truncated toward −∞.
        {ONE, {0x8000 | (0x3FFF - 61), 0xC0000000, 0}, {0x3FFE, 0xFFFFFFFF, 0xFFFFFFF0}},
        // Low bits of the larger operand are lost when the sum goes through the adder...
        {{0x3FFF, 0x80000000, 3}, {0x3FFF - 61, 0x80000000, 0}, {0x3FFF, 0x80000000, 4}},
        // ...but an operand 62 binary places below is ignored and the larger returned word for word.
        {{0x3FFF, 0x80000000, 3}, {0x3FFF - 62, 0xFFFFFFFF, 0xFFFFFFFF}, {0x3FFF, 0x80000000, 3}},
        {{0x3FFF - 62, 0xFFFFFFFF, 0xFFFFFFFF}, {0x3FFF, 0x80000000, 3}, {0x3FFF, 0x80000000, 3}},
        // A zero operand gives the other exactly.
        {ZERO, {0xC123, 0x80000000, 0x0000000F}, {0xC123, 0x80000000, 0x0000000F}},
        // Signs: (−3) + 1 = −2; 1 + (−3) = −2; (−1) + (−1) = −2.
        {{0xC000, 0xC0000000, 0}, ONE, {0xC000, 0x80000000, 0}},
        {ONE, {0xC000, 0xC0000000, 0}, {0xC000, 0x80000000, 0}},
        {{0xBFFF, 0x80000000, 0}, {0xBFFF, 0x80000000, 0}, {0xC000, 0x80000000, 0}},
        // 1.5 + 1.5 carries into a new exponent.
        {{0x3FFF, 0xC0000000, 0}, {0x3FFF, 0xC0000000, 0}, {0x4000, 0xC0000000, 0}},
        // (2^63 − 1) + 1: the 1 lies 62 places below and is lost.
        {{0x403D, 0xFFFFFFFF, 0xFFFFFFFE}, ONE, {0x403D, 0xFFFFFFFF, 0xFFFFFFFE}},
    };
    for (const Case& c : cases) EXPECT_TRUE(has_words(add(ev(c.a), ev(c.b)), c.r));
}

TEST_F(ExtendedTest, AddOfDoublesIsExactWhenTheResultFits) {
    // Each sum is a double itself, even 1e16 + 2, where doubles are 2 apart, so the truncating
    // conversion loses nothing.
    const double pairs[][2] = {{2.5, -0.5}, {-7.25, 3.0}, {1e16, 2.0}, {-1e300, 1e300}, {0.375, -0.5}};
    for (auto& p : pairs) {
        ExtendedValue r = add(dx(p[0]), dx(p[1]));
        // Adding 0.0 turns a sum of −0.0 into +0.0, the zero that extended_to_double gives, since
        // bits are compared here.
        EXPECT_EQ(bits_of(extended_to_double(r, ws)), bits_of(p[0] + p[1] + 0.0)) << p[0] << " + " << p[1];
    }
}

TEST_F(ExtendedTest, MultiplyKeepsTheUpperProductWithoutRounding) {
    // The upper 64 bits of the product are taken before normalising. For 3 × (1÷3) they are 2^63 −
    // 1, with the top bit clear; the shift by one place brings in a zero, so the low word ends in
    // E and not F. In the square the top bit is already set and no shift is needed. A zero operand
    // gives the unsigned zero whatever the other sign.
    struct Case {
        Words a, b, r;
    } cases[] = {
        // 3 × (1÷3) is just below 1.
        {{0x4000, 0xC0000000, 0}, {0x3FFD, 0xAAAAAAAA, 0xAAAAAAAA}, {0x3FFE, 0xFFFFFFFF, 0xFFFFFFFE}},
        {{0x4000, 0x80000000, 0}, {0x4000, 0xC0000000, 0}, {0x4001, 0xC0000000, 0}},
        {{0xC000, 0x80000000, 0}, {0x4000, 0xC0000000, 0}, {0xC001, 0xC0000000, 0}},
        {{0xC000, 0x80000000, 0}, {0xC000, 0xC0000000, 0}, {0x4001, 0xC0000000, 0}},
        // (2 − 2^−63)²: the product's low half is dropped.
        {{0x3FFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0x3FFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0x4000, 0xFFFFFFFF, 0xFFFFFFFE}},
        {ZERO, {0x4000, 0xC0000000, 0}, ZERO},
        {{0xC000, 0xC0000000, 0}, ZERO, ZERO},
    };
    for (const Case& c : cases) {
        ext_a(ws) = ev(c.a);
        ext_b(ws) = ev(c.b);
        // The routine reports success as 4 and failure as 0, not as 1 and 0.
        EXPECT_EQ(extended_multiply(ws), 4);
        EXPECT_TRUE(has_words(ext_r(ws), c.r));
    }
}

TEST_F(ExtendedTest, MultiplyFailsBeyondTheLargestExponent) {
    // Exponent 0x7FFF is an ordinary one here, with no code for infinity, so this is 2^16384.
    // Doubling it would need exponent 0x8000, which does not fit beside the sign bit.
    ext_a(ws) = ev({0x7FFF, 0x80000000, 0});
    ext_b(ws) = ev({0x4000, 0x80000000, 0});
    EXPECT_EQ(extended_multiply(ws), 0);
    ext_b(ws) = ev({0x3FFF, 0xFFFFFFFF, 0xFFFFFFFF});  // 2 − 2^−63: the product stays in range
    EXPECT_EQ(extended_multiply(ws), 4);
    EXPECT_TRUE(has_words(ext_r(ws), {0x7FFF, 0xFFFFFFFF, 0xFFFFFFFE}));
}

TEST_F(ExtendedTest, DivideTruncatesTheQuotient) {
    // The quotient is cut off, not rounded: the mantissa of 2 ÷ 3 would continue with more A
    // digits, and rounding to nearest would end it in AB.
    struct Case {
        Words a, b, r;
    } cases[] = {
        {ONE, {0x4000, 0xC0000000, 0}, {0x3FFD, 0xAAAAAAAA, 0xAAAAAAAA}},                // 1 ÷ 3
        {{0x4000, 0x80000000, 0}, {0x4000, 0xC0000000, 0}, {0x3FFE, 0xAAAAAAAA, 0xAAAAAAAA}},  // 2 ÷ 3
        {{0x4001, 0xC0000000, 0}, {0x4000, 0xC0000000, 0}, {0x4000, 0x80000000, 0}},     // 6 ÷ 3
        {{0xBFFF, 0x80000000, 0}, {0x4001, 0x80000000, 0}, {0xBFFD, 0x80000000, 0}},     // −1 ÷ 4
        {{0xBFFF, 0x80000000, 0}, {0xC001, 0x80000000, 0}, {0x3FFD, 0x80000000, 0}},     // −1 ÷ −4
        // The dividend's lowest bit is shifted out before dividing.
        {{0x3FFF, 0x80000000, 1}, ONE, ONE},
        {ZERO, {0x4000, 0xC0000000, 0}, ZERO},
    };
    for (const Case& c : cases) {
        ext_a(ws) = ev(c.a);
        ext_b(ws) = ev(c.b);
        EXPECT_EQ(extended_divide(ws), 4);
        EXPECT_TRUE(has_words(ext_r(ws), c.r));
    }
}

TEST_F(ExtendedTest, DivideFailsOnOverflowAndOnAZeroDivisor) {
    // A recognisable value is put into R first, so that the last check can show that neither
    // failed division wrote to it.
    ext_r(ws) = ev({0x1234, 0x80000000, 0});
    ext_a(ws) = ev({0x7FFF, 0x80000000, 0});
    // Dividing by 2^−1 doubles 2^16384, one step past the largest exponent.
    ext_b(ws) = ev({0x3FFE, 0x80000000, 0});
    EXPECT_EQ(extended_divide(ws), 0);
    ext_a(ws) = ev(ONE);
    ext_b(ws) = ev(ZERO);
    EXPECT_EQ(extended_divide(ws), 0);
    EXPECT_TRUE(has_words(ext_r(ws), {0x1234, 0x80000000, 0}));
}

TEST_F(ExtendedTest, CompareIsSignedAndStrict) {
    // less is 4 when A is strictly below B and 0 otherwise, equality included. No tolerance
    // applies: 1 and 1 + 2^−63 differ only in the lowest bit and still compare as less. With both
    // signs negative the order of the mantissas is reversed.
    struct Case {
        ExtendedValue a, b;
        int less;
    } cases[] = {
        {dx(-2), dx(1), 4},      {dx(1), dx(-2), 0},         {dx(-3), dx(-2), 4},
        {dx(-2), dx(-3), 0},     {dx(0), dx(1e-300), 4},     {dx(-1e-300), dx(0), 4},
        {dx(0), dx(0), 0},       {dx(5), dx(5), 0},          {dx(0.5), dx(2), 4},
        {dx(-0.5), dx(-2), 0},   {ev(ONE), ev({0x3FFF, 0x80000000, 1}), 4},
        {ev({0xBFFF, 0x80000000, 1}), ev({0xBFFF, 0x80000000, 0}), 4},
    };
    for (const Case& c : cases) {
        ext_a(ws) = c.a;
        ext_b(ws) = c.b;
        EXPECT_EQ(extended_compare(ws), c.less);
        // The variant that takes its operands as parameters must agree with the one that reads the
        // registers.
        EXPECT_EQ(extended_less_by_value(c.a, c.b), c.less);
    }
}

TEST_F(ExtendedTest, CompareSameExponentComparesEveryWord) {
    ext_a(ws) = ev({0x4000, 0xC0000000, 7});
    ext_b(ws) = ev({0x4000, 0xC0000000, 7});
    EXPECT_EQ(extended_compare_same_exponent(ws), 0);
    // A is now the larger, and the result is still 4: this routine answers whether the words
    // differ, not which operand is less.
    ext_b(ws).mantissa_low = 6;
    EXPECT_EQ(extended_compare_same_exponent(ws), 4);
    // A difference in the sign alone counts too.
    ext_b(ws) = ev({0xC000, 0xC0000000, 7});
    EXPECT_EQ(extended_compare_same_exponent(ws), 4);
}

// Negation works on B in place. Flipping the sign bit of a zero would give words that no longer
// match ZERO, so zero is left as it is.
TEST_F(ExtendedTest, NegateLeavesZeroAlone) {
    ext_b(ws) = dx(2.5);
    extended_negate(ws);
    EXPECT_TRUE(same_value(ext_b(ws), dx(-2.5)));
    ext_b(ws) = EXTENDED_ZERO;
    extended_negate(ws);
    EXPECT_TRUE(has_words(ext_b(ws), ZERO));
}

TEST_F(ExtendedTest, AlignOrdersByMagnitudeIgnoringSigns) {
    // The operands come back with their signs, though only magnitudes decide the order.
    // larger_is_left records which register supplied the larger one, so a caller can still tell A
    // from B after the swap.
    ext_a(ws) = dx(-5);
    ext_b(ws) = dx(3);
    AlignedOperands out;
    extended_align_operands(ws, out);
    EXPECT_TRUE(out.larger_is_left);
    EXPECT_TRUE(same_value(out.larger, dx(-5)));
    EXPECT_TRUE(same_value(out.smaller, dx(3)));
    ext_b(ws) = dx(5);
    extended_align_operands(ws, out);
    EXPECT_TRUE(out.larger_is_left);  // equal magnitudes: A counts as the larger
    ext_b(ws) = dx(5.5);
    extended_align_operands(ws, out);
    EXPECT_FALSE(out.larger_is_left);
    EXPECT_TRUE(same_value(out.larger, dx(5.5)));
}

TEST_F(ExtendedTest, ExactFloorClearsFractionBitsTowardMinusInfinity) {
    // The routine reads R, writes the floor to B and returns 1 if fraction bits were cleared. It
    // knows no tolerance, so −1e−20 goes down to −1. At exponent 0x403E the lowest mantissa bit is
    // worth exactly 1, hence nothing is left to clear from there on.
    struct Case {
        ExtendedValue r, floor;
        int fraction;
    } cases[] = {
        {dx(2.5), dx(2), 1},      {dx(-2.5), dx(-3), 1},   {dx(3), dx(3), 0},
        {dx(-3), dx(-3), 0},      {dx(0.5), dx(0), 1},     {dx(-0.5), dx(-1), 1},
        {dx(0), dx(0), 0},        {dx(-1e-20), dx(-1), 1}, {dx(1e300), dx(1e300), 0},
        {dx(-4503599627370495.5), dx(-4503599627370496.0), 1},
        // 2^63 + 2^1: exponent 16446 has no fraction bits.
        {ev({0x403E, 0x80000000, 2}), ev({0x403E, 0x80000000, 2}), 0},
    };
    for (const Case& c : cases) {
        ext_r(ws) = c.r;
        EXPECT_EQ(extended_floor_exact(ws), c.fraction);
        EXPECT_TRUE(same_value(ext_b(ws), c.floor));
    }
}

TEST_F(ExtendedTest, TolerantFloorAndCeiling) {
    // With a tolerance of 3e-15, 3 − 4.4e−16 counts as 3 for both functions, while 3 − 1e−14 lies
    // outside even 3 × 3e-15 = 9e−15 and has floor 2. Values close to zero are drawn to 0 from
    // either side. At 10^15 the same factor amounts to 3.
    struct Case {
        double b;
        int64_t floor, ceiling;
    } cases[] = {
        {2.9999999999999996, 3, 3},
        {2.99999999999999, 2, 3},
        {3.0000000000000004, 3, 3},
        {3.00000000000001, 3, 4},
        {1e-15, 0, 0},
        {-1e-15, 0, 0},
        // Near 10^15 the tolerance exceeds one half: floor and ceiling cross.
        {1000000000000000.5, 1000000000000001, 1000000000000000},
        {2.5, 2, 3},
        {-2.5, -3, -2},
        {-2.9999999999999996, -3, -3},
        {0.5, 0, 1},
        {-0.5, -1, 0},
        {7, 7, 7},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same_value(floor_of(c.b), ix(c.floor))) << "floor " << c.b;
        EXPECT_TRUE(same_value(ceiling_of(c.b), ix(c.ceiling))) << "ceiling " << c.b;
    }
}

TEST_F(ExtendedTest, TolerantFloorWithZeroTolerance) {
    // With no tolerance the neighbouring doubles of 3 are ordinary fractions: the one below has
    // floor 2 and the one above has ceiling 4.
    ext_ct(ws) = EXTENDED_ZERO;
    EXPECT_TRUE(same_value(floor_of(2.9999999999999996), ix(2)));
    EXPECT_TRUE(same_value(ceiling_of(3.0000000000000004), ix(4)));
    EXPECT_TRUE(same_value(floor_of(1e-15), ix(0)));
}

// A fractional value is deliberately paired with an integer or Boolean type: if 2.5 comes back
// unchanged, the type alone decided that no rounding takes place.
TEST_F(ExtendedTest, FloorOfNonFloatTypesIsTheValueItself) {
    EXPECT_TRUE(same_value(floor_of(2.5, TYPE_INT), dx(2.5)));
    EXPECT_TRUE(same_value(floor_of(-2.5, TYPE_BOOL), dx(-2.5)));
}

TEST_F(ExtendedTest, ResidueIsTolerantAndKeepsItsOperands) {
    // The result is b − a × floor(b ÷ a) and takes the sign of the modulus: for −3|7.5 the floor
    // of −2.5 is −3, giving 7.5 − 9 = −1.5. A modulus of 0 returns b. The floor is tolerant, so
    // 0.1|0.3 is 0 although neither decimal is exact in binary.
    struct Case {
        double a, b, r;
    } cases[] = {
        {3, 7.5, 1.5},   {-3, 7.5, -1.5}, {3, -7.5, 1.5}, {0.1, 0.3, 0},  {0, 5.5, 5.5},
        {5, 0, 0},       {2, 7, 1},       {-2, 7, -1},    {7, 7, 0},      {0.25, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same_value(residue(dx(c.a), dx(c.b)), dx(c.r))) << c.a << "|" << c.b;
        // The floor routines take or leave their operand in B, so the residue has to put A, B and
        // the type back. The saved modulus and value must match the original operands as well.
        EXPECT_TRUE(same_value(ext_residue_modulus(ws), dx(c.a)));
        EXPECT_TRUE(same_value(ext_residue_value(ws), dx(c.b)));
        EXPECT_TRUE(same_value(ext_a(ws), dx(c.a)));
        EXPECT_TRUE(same_value(ext_b(ws), dx(c.b)));
        EXPECT_EQ(ext_type_b(ws), TYPE_FLOAT);
    }
}

TEST_F(ExtendedTest, IntegerToExtendedIsExactAndNormalised) {
    // The magnitude is shifted up until its top bit is set. For 2^40 + 1 the exponent is 0x3FFF +
    // 40 = 0x4027 and the final 1 lands on bit 63 − 40 = 23, which is 0x00800000. The minimum
    // int64_t has a magnitude of 2^63 that no positive int64_t can hold.
    struct Case {
        int64_t v;
        Words w;
    } cases[] = {
        {0, ZERO},
        {1, ONE},
        {-1, {0xBFFF, 0x80000000, 0}},
        {255, {0x4006, 0xFF000000, 0}},
        {std::numeric_limits<int64_t>::min(), {0xC03E, 0x80000000, 0}},
        {std::numeric_limits<int64_t>::max(), {0x403D, 0xFFFFFFFF, 0xFFFFFFFE}},
        {-3, {0xC000, 0xC0000000, 0}},
        {(int64_t(1) << 40) + 1, {0x4027, 0x80000000, 0x00800000}},
    };
    for (const Case& c : cases) EXPECT_TRUE(has_words(ix(c.v), c.w)) << c.v;
}

TEST_F(ExtendedTest, DoubleToExtended) {
    // The 53 significant bits move up 11 places, so the last digits of a converted double are
    // zeros, as in 0.1. Zero is recognised by the upper 32 bits without the sign, which also
    // catches the tiniest subnormals; 2^−1030 has its bit in the upper half and is converted
    // exactly.
    struct Case {
        double d;
        Words w;
    } cases[] = {
        {1.0, ONE},
        {-2.0, {0xC000, 0x80000000, 0}},
        {0.1, {0x3FFB, 0xCCCCCCCC, 0xCCCCD000}},
        {std::numeric_limits<double>::max(), {0x43FE, 0xFFFFFFFF, 0xFFFFF800}},
        {0.0, ZERO},
        {-0.0, ZERO},
        {std::numeric_limits<double>::denorm_min(), ZERO},   // upper 32 bits 0
        {-std::numeric_limits<double>::denorm_min(), ZERO},  // upper 32 bits the sign alone
        {std::ldexp(1.0, -1030), {0x3FFF - 1030, 0x80000000, 0}},  // a subnormal, exactly
        {std::numeric_limits<double>::min(), {0x3FFF - 1022, 0x80000000, 0}},
    };
    for (const Case& c : cases) EXPECT_TRUE(has_words(dx(c.d), c.w)) << c.d;
    // double_bits_to_extended makes no such test for zero: the smallest subnormal becomes 2^−1074.
    // An infinity is taken as an ordinary number with exponent 2047 − 1023 = 1024, which gives
    // 0x43FF plus the sign bit.
    EXPECT_TRUE(has_words(double_bits_to_extended(std::numeric_limits<double>::denorm_min()),
                          {0x3FFF - 1074, 0x80000000, 0}));
    EXPECT_TRUE(has_words(double_bits_to_extended(-std::numeric_limits<double>::infinity()),
                          {0xC3FF, 0x80000000, 0}));
}

TEST_F(ExtendedTest, ExtendedToDoubleTruncates) {
    // The low 11 of the 64 mantissa bits are cut off, so magnitudes move toward zero for either
    // sign. Results below 2^−1022 are not made subnormal but become +0, even from a negative
    // value.
    struct Case {
        Words w;
        uint64_t bits;
    } cases[] = {
        {{0x3FFD, 0xAAAAAAAA, 0xAAAAAAAA}, 0x3FD5555555555555},  // 1 ÷ 3: the nearest double
        {{0x3FFE, 0xFFFFFFFF, 0xFFFFFFFF}, 0x3FEFFFFFFFFFFFFF},  // truncated, not rounded up to 1
        {{0xBFFE, 0xFFFFFFFF, 0xFFFFFFFF}, 0xBFEFFFFFFFFFFFFF},
        {{0x43FE, 0xFFFFFFFF, 0xFFFFFFFF}, 0x7FEFFFFFFFFFFFFF},
        {{0x3FFF - 1022, 0x80000000, 0}, 0x0010000000000000},    // the smallest normal double
        {{0x3FFF - 1023, 0x80000000, 0}, 0},                     // 2^−1023 → +0
        {{0xBFFF - 1023, 0xC0000000, 0}, 0},                     // −1.5·2^−1023 → +0
        {{0x3FFF - 1030, 0x80000000, 0}, 0},
        {ZERO, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(extended_to_double(ev(c.w), ws)), c.bits);
}

TEST_F(ExtendedTest, DoubleRoundTripsThroughExtended) {
    const double values[] = {1.0, -1.0, 0.1, 1e-300, -3.5e250, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), 123456789.123, -0.0};
    // The 64-bit mantissa has room for all 53 bits of a double, so nothing is lost on the way
    // back. −0.0 is the exception: it returns as +0.0, and the expected side is adjusted for that.
    for (double d : values) EXPECT_EQ(bits_of(extended_to_double(dx(d), ws)), bits_of(d == 0 ? 0.0 : d));
}

TEST_F(ExtendedTest, ExtendedToIntegerToleranceWindows) {
    // The window around an integer is closed above and open below: 3 + 2^−43 is accepted and 3 −
    // 2^−43 refused, while one unit nearer passes. At exponent 1 a unit is 2^−62, so 2^19 units
    // make 2^−43. At exponent 40 a unit is 2^−23, and 0x800 of them make 2^−12. Magnitudes from
    // 2^53 on are refused even when they are integers.
    struct Case {
        Words w;
        int ok;
        int64_t v;
    } cases[] = {
        {{0x3FFF - 47, 0x80000000, 0}, 4, 0},         // 2^−47 → 0
        {{0x3FFF - 46, 0x80000000, 0}, 0, 0},         // 2^−46 fails
        {{0x3FFE, 0x80000000, 0}, 0, 0},              // 0.5
        {{0x3FFF + 52, 0x80000000, 0}, 4, int64_t(1) << 52},
        {{0x3FFF + 53, 0x80000000, 0}, 0, 0},         // 2^53
        {{0xC033, 0xFFFFFFFF, 0xFFFFF800}, 4, -(int64_t(1) << 53) + 1},
        {{0x3FFF + 52, 0x80000000, 0x00000400}, 0, 0},  // 2^52 + 0.5: no tolerance left
        // e ≤ 32: tolerance 2^19 units of 2^−(63−e).
        {{0x4000, 0xC0000000, 0x00040000}, 4, 3},     // 3 + 2^−44
        {{0x4000, 0xBFFFFFFF, 0xFFFC0000}, 4, 3},     // 3 − 2^−44
        {{0x4000, 0xC0000000, 0x00080000}, 4, 3},     // 3 + 2^−43
        {{0x4000, 0xC0000000, 0x00080001}, 0, 0},     // just above 3 + 2^−43
        {{0x4000, 0xBFFFFFFF, 0xFFF80000}, 0, 0},     // 3 − 2^−43
        {{0x4000, 0xBFFFFFFF, 0xFFF80001}, 4, 3},     // one unit less below
        {{0xC000, 0xC0000000, 0x00040000}, 4, -3},    // −3 − 2^−44
        {{0x4000, 0xFFFFFFFF, 0xFFFFF000}, 4, 4},     // 4 − 2^−50: rounding carries into a new exponent
        // e = 40: tolerance 2^−12 in absolute size.
        {{0x4027, 0x80000000, 0x00000800}, 4, int64_t(1) << 40},  // 2^40 + 2^−12
        {{0x4027, 0x80000000, 0x00000801}, 0, 0},
        {{0x4027, 0x80000000, 0x007FF801}, 4, (int64_t(1) << 40) + 1},  // 2^40 + 1 − (2^−12 − 2^−23)
        {{0x4027, 0x80000000, 0x007FF800}, 0, 0},                        // 2^40 + 1 − 2^−12
        {ZERO, 4, 0},
    };
    for (const Case& c : cases) {
        ExtendedValue v = ev(c.w);
        // out is compared only after a success, so these checks fix nothing about what a failed
        // conversion leaves in it.
        int64_t out = 12345;
        EXPECT_EQ(extended_to_integer(v, out), c.ok)
            << std::hex << c.w.sign_exponent << " " << c.w.mantissa_high << " " << c.w.mantissa_low;
        if (c.ok) {
            EXPECT_EQ(out, c.v);
        }
    }
}

TEST_F(ExtendedTest, DoubleWordsToInteger) {
    // The windows are those of extended_to_integer: 1e−15 is below 2^−47 (about 7.1e−15) and
    // becomes 0, whereas 1e−13 is above 2^−46 and fails. An infinity fails like any value of 2^53
    // or more.
    struct Case {
        double d;
        int ok;
        int64_t v;
    } cases[] = {
        {3.0, 4, 3},       {-7.0, 4, -7},     {1e-15, 4, 0},     {0.5, 0, 0},
        {1e-13, 0, 0},     {9007199254740992.0, 0, 0},  {9007199254740991.0, 4, 9007199254740991},
        {-0.0, 4, 0},      {0.0, 4, 0},       {std::numeric_limits<double>::denorm_min(), 4, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},   {2.9999999999999996, 4, 3},
    };
    for (const Case& c : cases) {
        int64_t out = 12345;
        EXPECT_EQ(double_words_to_integer(c.d, out), c.ok) << c.d;
        if (c.ok) {
            EXPECT_EQ(out, c.v) << c.d;
        }
    }
}

TEST_F(ExtendedTest, SplitDoubleForDisplayTruncatesTo53Bits) {
    // Truncation differs from an ordinary cast, which rounds to nearest by default: the largest
    // int64_t gives 2^63 − 1024 and not 2^63.
    struct Case {
        int64_t v;
        double d;
    } cases[] = {
        {0, 0.0},
        {123, 123.0},
        {-123, -123.0},
        {(int64_t(1) << 53) + 1, 9007199254740992.0},
        {std::numeric_limits<int64_t>::max(), 9223372036854774784.0},
        {std::numeric_limits<int64_t>::min(), -9223372036854775808.0},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(split_double_for_display(c.v)), bits_of(c.d)) << c.v;
}

TEST_F(ExtendedTest, NormaliseMantissaStopsAtExponentZero) {
    // Each shift to the left costs one from the exponent. A mantissa of 1 needs 63 shifts, so
    // 16446 becomes 16383, the exponent of 1.0.
    uint64_t m = 1;
    EXPECT_EQ(normalise_mantissa(16446, m), 16383);
    EXPECT_EQ(m, uint64_t(1) << 63);
    // A zero mantissa has no top bit to find; exponent 0 is returned directly.
    m = 0;
    EXPECT_EQ(normalise_mantissa(16446, m), 0);
    // Only five shifts are possible before the exponent reaches 0, leaving 1 << 5 = 32, a mantissa
    // that is not normalised.
    m = 1;
    EXPECT_EQ(normalise_mantissa(5, m), 0);
    EXPECT_EQ(m, uint64_t(32));
    m = uint64_t(3) << 62;
    EXPECT_EQ(normalise_mantissa(100, m), 100);
}

// Decimal scaling by the power-of-ten table, greedily from the largest
// entry, as number scanning does it.
class PowerOfTenTest : public ExtendedTest {
protected:
    // Computes 10^k by multiplying 1 by table entries, or dividing by them for a negative k. An
    // entry is used again as long as it fits into what is left, so the table must run from large
    // to small and end in 10^1 for left to reach 0. Each step may truncate, and the number of
    // steps therefore affects the last bits.
    double scaled_one(int k) {
        ext_r(ws) = EXTENDED_ONE;
        int left = k < 0 ? -k : k;
        for (const PowerOfTen& p : POWERS_OF_TEN) {
            while (left >= p.power) {
                ext_a(ws) = ext_r(ws);
                ext_b(ws) = p.value;
                EXPECT_EQ(k > 0 ? extended_multiply(ws) : extended_divide(ws), 4);
                left -= p.power;
            }
        }
        return extended_to_double(ext_r(ws), ws);
    }
};

TEST_F(PowerOfTenTest, ExactEntriesAreTheIntegers) {
    int64_t power = 1;
    for (int k = 1; k <= 10; ++k) {
        power *= 10;
        // The table need not contain every exponent; one without an entry is simply not checked.
        for (const PowerOfTen& p : POWERS_OF_TEN)
            if (p.power == k) {
                EXPECT_TRUE(same_value(p.value, ix(power))) << k;
            }
    }
}

TEST_F(PowerOfTenTest, ScalingMatchesTheScannersResults) {
    // 10^22 is the largest power of ten that a double holds exactly.
    EXPECT_EQ(bits_of(scaled_one(22)), bits_of(1e22));
    // In 1 ÷ 10 the mantissa is an endless row of C digits. Cutting it twice, in the division and
    // in the conversion, ends in 99, where the nearest double would end in 9A.
    EXPECT_EQ(bits_of(scaled_one(-1)), 0x3FB9999999999999u);   // one unit below the nearest 0.1
    // Truncations from several multiplications add up here, leaving the result slightly below
    // 1e308.
    EXPECT_EQ(bits_of(scaled_one(308)), bits_of(9.999999999999998e307));
    // 1e−308 is below the smallest normal double, about 2.2e−308, so the conversion gives +0.
    EXPECT_EQ(bits_of(scaled_one(-308)), 0u);
}

TEST_F(ExtendedTest, ElementIntOrBit) {
    // Scratch words in the workspace, 64 bytes beyond the current heap top. data is an offset for
    // ws_store and not a pointer.
    uint64_t data = ws->heap_top + 64;
    ws_store<int64_t>(ws, data, -5);
    ws_store<int64_t>(ws, data + 8, 0x4000000000000000);
    ext_type_b(ws) = TYPE_INT;
    EXPECT_EQ(element_int_or_bit(0, data, ws, 0), -5);
    EXPECT_EQ(element_int_or_bit(1, data, ws, 0), 0x4000000000000000);
    // With the bit flag, or a Boolean B, the same words are read as bits.
    EXPECT_EQ(element_int_or_bit(0, data, ws, 1), 1);   // −5 has its top bit set
    EXPECT_EQ(element_int_or_bit(1, data, ws, 1), 1);
    EXPECT_EQ(element_int_or_bit(2, data, ws, 1), 1);
    EXPECT_EQ(element_int_or_bit(60, data, ws, 1), 1);
    // Bits are numbered from the top of each 64-bit word. −5 ends in binary 1011, so its only zero
    // is bit 2, which has index 63 − 2 = 61.
    EXPECT_EQ(element_int_or_bit(61, data, ws, 1), 0);
    ext_type_b(ws) = TYPE_BOOL;
    // Index 65 is the second bit from the top of the second word, the one set in
    // 0x4000000000000000; index 64 is the clear bit above it.
    EXPECT_EQ(element_int_or_bit(65, data, ws, 0), 1);
    EXPECT_EQ(element_int_or_bit(64, data, ws, 0), 0);
}

// Failures raise DOMAIN ERROR through the interpreter's error routine, whose
// report needs the system variables of a clear workspace.
class ExtendedErrorTest : public ExtendedTest {
protected:
    void SetUp() override {
        // ws and its tolerance must be in place before the system variables are initialised in it.
        ExtendedTest::SetUp();
        init_system_variables(ws);
    }

    // Takes a callable so that the failing operation runs inside error_code_of; an outcome with
    // another error code counts as false.
    template <class F>
    bool raises_domain_error(F f) {
        return error_code_of(f) == ERR_DOMAIN;
    }
};

// Each case crosses an exponent limit: the sum of two 2^16384 needs exponent 0x8000, and so does
// the product. The residue divides by a tiny modulus, and the quotient's exponent would be 0x7FF0
// − 0x0010 + 0x3FFF = 0xBFDF.
TEST_F(ExtendedErrorTest, OverflowsRaiseDomainError) {
    EXPECT_TRUE(raises_domain_error([&] {
        add(ev({0x7FFF, 0x80000000, 0}), ev({0x7FFF, 0x80000000, 0}));
    }));
    // extended_multiply returns 0 on this same product; the checked form turns that failure into a
    // raised error.
    EXPECT_TRUE(raises_domain_error([&] {
        ext_a(ws) = ev({0x7FFF, 0x80000000, 0});
        ext_b(ws) = ev({0x4000, 0x80000000, 0});
        extended_multiply_checked(ws);
    }));
    // 0x43FF stands for 2^1024, the first power of two beyond the double range. The infinity in
    // the next check converts to the same words.
    EXPECT_TRUE(raises_domain_error([&] { extended_to_double(ev({0x43FF, 0x80000000, 0}), ws); }));
    EXPECT_TRUE(raises_domain_error([&] { extended_to_double(double_bits_to_extended(INFINITY), ws); }));
    // The residue's quotient overflows.
    EXPECT_TRUE(raises_domain_error([&] { residue(ev({0x0010, 0x80000000, 0}), ev({0x7FF0, 0x80000000, 0})); }));
}

}  // namespace
