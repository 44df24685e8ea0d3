// The elementary functions on the extended registers, against the library's
// double functions over each reduced range and at the domain edges.
#include "engine/primitives/extended_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "workspace_fixture.h"

namespace {

using Routine = void (*)(Workspace*);

// Drives a routine through the workspace registers: arguments go into A and B, the routine takes
// nothing but the workspace, and the result is read back from R. A refused argument shows up as an
// ExecutorJump with the reason in ws->error_code.
class ExtendedFunctionsTest : public WorkspaceTest {
protected:
    // The types are set along with the values because a routine may look at them too: extended_not
    // refuses a zero marked TYPE_CHAR.
    void set_arguments(double a, double b) {
        ext_a(ws) = double_to_extended(a);
        ext_b(ws) = double_to_extended(b);
        ext_type_a(ws) = ext_type_b(ws) = TYPE_FLOAT;
    }
    // The single argument belongs in B; the 0 put in A is a filler.
    double monadic(Routine f, double b) { return dyadic(f, 0, b); }
    // The result passes through extended_to_double, which drops low mantissa bits without
    // rounding, so an exact comparison suits only results that a double can hold.
    double dyadic(Routine f, double a, double b) {
        set_arguments(a, b);
        f(ws);
        return extended_to_double(ext_r(ws), ws);
    }
    // R is not converted here, so a jump comes from the routine and not from a result too large
    // for a double. A normal return, or a jump with another code, gives false.
    bool domain_fails(Routine f, double a, double b) {
        set_arguments(a, b);
        // Cleared so that an ERR_DOMAIN left by an earlier call cannot be taken for this one.
        ws->error_code = 0;
        try {
            f(ws);
        } catch (const ExecutorJump&) {
            return ws->error_code == ERR_DOMAIN;
        }
        return false;
    }
};

// Relative agreement, or absolute near zero.
testing::AssertionResult close_to(double got, double want, double tolerance = 2e-15) {
    // The allowed difference is absolute up to magnitude 1 and relative above it: 2e-15 for a
    // wanted 0.25, about 2.05e-12 for 1024. A NaN on either side makes the comparison false and so
    // reports a failure.
    double scale = std::fmax(std::fabs(want), 1.0);
    if (std::fabs(got - want) <= tolerance * scale) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << got << ", want " << want;
}

struct MonadicCase {
    const char* name;
    Routine routine;
    double argument;
    double expected;
};

TEST_F(ExtendedFunctionsTest, MonadicFunctionsAgreeWithTheLibrary) {
    // x! is Γ(x+1), hence std::tgamma with an argument one higher: −2.5 is checked against
    // Γ(−1.5), about 2.363. The arguments 700 and 170.5 give results near 1e304 and 1e308, still
    // inside the double range that monadic needs for its conversion.
    const MonadicCase cases[] = {
        {"exp 1", extended_exp, 1, std::exp(1.0)},
        {"exp -1", extended_exp, -1, std::exp(-1.0)},
        {"exp 0.3", extended_exp, 0.3, std::exp(0.3)},
        {"exp 700", extended_exp, 700, std::exp(700.0)},
        {"exp -700", extended_exp, -700, std::exp(-700.0)},
        {"exp 1e-10", extended_exp, 1e-10, std::exp(1e-10)},
        {"ln 2", extended_ln, 2, std::log(2.0)},
        {"ln 10", extended_ln, 10, std::log(10.0)},
        {"ln 0.001", extended_ln, 0.001, std::log(0.001)},
        {"ln 1e300", extended_ln, 1e300, std::log(1e300)},
        {"ln 1.5", extended_ln, 1.5, std::log(1.5)},
        {"pi times 2", extended_pi_times, 2, 2 * std::numbers::pi},
        {"factorial 0.5", extended_factorial, 0.5, std::tgamma(1.5)},
        {"factorial 3.7", extended_factorial, 3.7, std::tgamma(4.7)},
        {"factorial 170.5", extended_factorial, 170.5, std::tgamma(171.5)},
        {"factorial -0.5", extended_factorial, -0.5, std::tgamma(0.5)},
        {"factorial -2.5", extended_factorial, -2.5, std::tgamma(-1.5)},
        {"factorial -0.01", extended_factorial, -0.01, std::tgamma(0.99)},
        {"reciprocal 4", extended_reciprocal, 4, 0.25},
        {"reciprocal -3", extended_reciprocal, -3, -1.0 / 3},
    };
    for (const MonadicCase& c : cases) EXPECT_TRUE(close_to(monadic(c.routine, c.argument), c.expected)) << c.name;
}

// 20! exceeds 2^53 but has 2^18 as a factor, so a double holds it exactly and equality can be
// asked for.
TEST_F(ExtendedFunctionsTest, FactorialsOfIntegersAreExact) {
    EXPECT_EQ(monadic(extended_factorial, 0), 1.0);
    EXPECT_EQ(monadic(extended_factorial, 5), 120.0);
    EXPECT_EQ(monadic(extended_factorial, 20), 2432902008176640000.0);
    EXPECT_EQ(monadic(extended_factorial, 1), 1.0);
}

TEST_F(ExtendedFunctionsTest, MonadicDomainEdges) {
    EXPECT_TRUE(domain_fails(extended_factorial, 0, -1));
    EXPECT_TRUE(domain_fails(extended_factorial, 0, -7));
    EXPECT_TRUE(domain_fails(extended_factorial, 0, 1755));  // beyond the format
    EXPECT_TRUE(domain_fails(extended_ln, 0, 0));
    EXPECT_TRUE(domain_fails(extended_ln, 0, -2));
    EXPECT_TRUE(domain_fails(extended_reciprocal, 0, 0));
    // The limit is set on the argument, not by the format: e^1024 is about 2^1477, far below the
    // largest power the 15-bit exponent holds.
    EXPECT_TRUE(domain_fails(extended_exp, 0, 1024));
    EXPECT_EQ(monadic(extended_exp, -1024), 0.0);
    EXPECT_EQ(monadic(extended_exp, 0), 1.0);
}

TEST_F(ExtendedFunctionsTest, NotTakesOnlyBooleanValues) {
    EXPECT_EQ(monadic(extended_not, 0), 1.0);
    EXPECT_EQ(monadic(extended_not, 1), 0.0);
    EXPECT_TRUE(domain_fails(extended_not, 0, 2));
    EXPECT_TRUE(domain_fails(extended_not, 0, 0.5));
    // A character whose byte reads as zero is still not a number.
    ext_b(ws) = EXTENDED_ZERO;
    // Set by hand, since set_arguments would mark B as TYPE_FLOAT. NOT accepts the value zero as a
    // number, so the type alone causes the error.
    ext_type_b(ws) = TYPE_CHAR;
    ws->error_code = 0;
    EXPECT_THROW(extended_not(ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_DOMAIN);
}

TEST_F(ExtendedFunctionsTest, SignumNegateAndMagnitude) {
    EXPECT_EQ(monadic(extended_signum, -2.5), -1.0);
    EXPECT_EQ(monadic(extended_signum, 0), 0.0);
    EXPECT_EQ(monadic(extended_signum, 1e-300), 1.0);
    EXPECT_EQ(monadic(extended_negate_op, 3), -3.0);
    // The register is tested instead of a double because −0.0 == 0.0 would hide a wrong sign.
    set_arguments(0, 0);
    extended_negate_op(ws);
    EXPECT_TRUE(extended_is_zero(ext_r(ws)));  // never a negative zero
    EXPECT_EQ(monadic(extended_magnitude, -3.5), 3.5);
}

struct DyadicCase {
    const char* name;
    double left;
    double right;
    double expected;
};

TEST_F(ExtendedFunctionsTest, PowerCases) {
    // Rows with a negative base have literal expected values where std::pow would return NaN. An
    // exponent that matches a fraction p/q with q odd has a real result: −32*0.6 is (−2)^3 = −8,
    // and −8*(2/3) is (−2)^2 = 4.
    const DyadicCase cases[] = {
        {"0*0", 0, 0, 1},
        {"0*3", 0, 3, 0},
        {"2*10", 2, 10, 1024},
        {"2*-2", 2, -2, 0.25},
        {"-2*3", -2, 3, -8},
        {"-1*1e15", -1, 1e15, 1},
        {"2*0.5", 2, 0.5, std::sqrt(2.0)},
        {"1e300*0.5", 1e300, 0.5, 1e150},
        {"0.001*0.5", 0.001, 0.5, std::sqrt(0.001)},
        {"3*0.7", 3, 0.7, std::pow(3.0, 0.7)},
        {"10*-2.5", 10, -2.5, std::pow(10.0, -2.5)},
        {"-8*(1/3)", -8, 1.0 / 3, -2},
        {"-8*(-1/3)", -8, -1.0 / 3, -0.5},
        {"-32*0.6", -32, 0.6, -8},       // 3/5: odd over odd
        {"-8*(2/3)", -8, 2.0 / 3, 4},    // even numerator: positive
    };
    for (const DyadicCase& c : cases) EXPECT_TRUE(close_to(dyadic(extended_power, c.left, c.right), c.expected)) << c.name;
}

TEST_F(ExtendedFunctionsTest, PowerDomainEdges) {
    EXPECT_TRUE(domain_fails(extended_power, 0, -1));
    EXPECT_TRUE(domain_fails(extended_power, -8, 0.5));  // denominator 2
    EXPECT_TRUE(domain_fails(extended_power, -8, 1.5));  // 3/2
    EXPECT_TRUE(domain_fails(extended_power, 2, 1e6));   // beyond the format
}

// A logarithm to base A behaves as ln B ÷ ln A. Base 1 makes the divisor zero: for B = 1 this is 0
// ÷ 0, which gives 1, and for B = 2 it is a nonzero number over 0, which fails.
TEST_F(ExtendedFunctionsTest, LogarithmFollowsTheRuleOfDivide) {
    EXPECT_EQ(monadic(extended_ln, 1), 0.0);
    EXPECT_EQ(dyadic(extended_log, 1, 1), 1.0);
    EXPECT_TRUE(domain_fails(extended_log, 1, 2));
    EXPECT_TRUE(close_to(dyadic(extended_log, 10, 1000), 3));
    EXPECT_TRUE(close_to(dyadic(extended_log, 2, 0.125), -3));
    EXPECT_TRUE(domain_fails(extended_log, -2, 4));
    EXPECT_TRUE(domain_fails(extended_log, 2, 0));
}

TEST_F(ExtendedFunctionsTest, DivideSubtractMinimumMaximum) {
    EXPECT_EQ(dyadic(extended_divide_op, 0, 0), 1.0);
    EXPECT_TRUE(domain_fails(extended_divide_op, 1, 0));
    EXPECT_EQ(dyadic(extended_divide_op, 6, 3), 2.0);
    EXPECT_EQ(dyadic(extended_subtract, 2, 5), -3.0);
    EXPECT_EQ(dyadic(extended_minimum, -3, 2), -3.0);
    EXPECT_EQ(dyadic(extended_minimum, -3, -4), -4.0);
    EXPECT_EQ(dyadic(extended_maximum, -3, -4), -3.0);
    EXPECT_EQ(dyadic(extended_maximum, 0.5, 0.25), 0.5);
}

TEST_F(ExtendedFunctionsTest, BinomialCases) {
    // A!B is Γ(B+1) ÷ (Γ(A+1)·Γ(B−A+1)). A pole in the divisor alone gives 0, as in 6!5, where B−A
    // is −1. One pole above and one below leave a finite ratio: 3!−2 is (−2)(−3)(−4) ÷ 6 = −4, and
    // −3!−2 is the limit of Γ(−1) ÷ (Γ(−2)·Γ(2)), which is −2.
    const DyadicCase cases[] = {
        {"2!5", 2, 5, 10},
        {"0!5", 0, 5, 1},
        {"5!5", 5, 5, 1},
        {"6!5", 6, 5, 0},
        {"-1!3", -1, 3, 0},
        {"3!-2", 3, -2, -4},
        {"-3!-2", -3, -2, -2},
        {"-2!-3", -2, -3, 0},  // all three negative integers
        {"10!20", 10, 20, 184756},
        {"2!4.5", 2, 4.5, 4.5 * 3.5 / 2},
        {"0.5!1", 0.5, 1, std::tgamma(2.0) / (std::tgamma(1.5) * std::tgamma(1.5))},
        {"-1.5!0.5", -1.5, 0.5, std::tgamma(1.5) / (std::tgamma(-0.5) * 2)},
        {"2.5!0.5", 2.5, 0.5, 0},  // n − k is the negative integer ¯2
    };
    for (const DyadicCase& c : cases) EXPECT_TRUE(close_to(dyadic(extended_binomial, c.left, c.right), c.expected)) << c.name;
    // Here only the dividend Γ(−1) has a pole, and with nothing to cancel it the result is
    // unbounded.
    EXPECT_TRUE(domain_fails(extended_binomial, 0.5, -2));
}

TEST_F(ExtendedFunctionsTest, CircleFunctionsAgreeWithTheLibrary) {
    const double x = 0.6;
    const double y = 2.5;
    // The left argument picks the function. The argument 1000.25 lies about 159 turns from zero,
    // and 2 and 2.5 lie in the second quadrant, so these rows depend on range reduction and its
    // signs. For 5 of 1e-9 the argument itself is expected, the next term x³/6 being about
    // 1.7e-28.
    const DyadicCase cases[] = {
        {"0", 0, x, std::sqrt(1 - x * x)},
        {"1", 1, x, std::sin(x)},
        {"1 big", 1, 1000.25, std::sin(1000.25)},
        {"1 negative", 1, -4, std::sin(-4.0)},
        {"2", 2, x, std::cos(x)},
        {"2 big", 2, y, std::cos(y)},
        {"3", 3, x, std::tan(x)},
        {"3 second quadrant", 3, 2, std::tan(2.0)},
        {"4", 4, y, std::sqrt(1 + y * y)},
        {"5", 5, x, std::sinh(x)},
        {"5 tiny", 5, 1e-9, 1e-9},
        {"6", 6, y, std::cosh(y)},
        {"7", 7, -x, std::tanh(-x)},
        {"-1", -1, x, std::asin(x)},
        {"-1 negative", -1, -0.9, std::asin(-0.9)},
        {"-1 one", -1, 1, std::asin(1.0)},
        {"-2", -2, -x, std::acos(-x)},
        {"-2 positive", -2, 0.2, std::acos(0.2)},
        {"-3", -3, x, std::atan(x)},
        {"-3 big", -3, -y, std::atan(-y)},
        {"-4", -4, y, std::sqrt(y * y - 1)},
        {"-4 negative", -4, -y, std::sqrt(y * y - 1)},
        {"-5", -5, -y, std::asinh(-y)},
        {"-6", -6, y, std::acosh(y)},
        {"-7", -7, x, std::atanh(x)},
        {"0 of 1", 0, 1, 0},
    };
    for (const DyadicCase& c : cases) EXPECT_TRUE(close_to(dyadic(extended_circle, c.left, c.right), c.expected)) << "circle " << c.name;
}

TEST_F(ExtendedFunctionsTest, CircleDomainEdges) {
    EXPECT_TRUE(domain_fails(extended_circle, 8, 1));
    EXPECT_TRUE(domain_fails(extended_circle, -8, 1));
    EXPECT_TRUE(domain_fails(extended_circle, 1.5, 1));
    // From 2^52 on, doubles are at least a whole unit apart, too coarse to fix a position within a
    // turn.
    EXPECT_TRUE(domain_fails(extended_circle, 1, 4503599627370496.0));  // 2^52
    EXPECT_TRUE(domain_fails(extended_circle, 0, 1.5));
    EXPECT_TRUE(domain_fails(extended_circle, -1, -1.5));
    // The last inverse functions have edges at 1: √(B²−1) and acosh have no real value at 0.5, and
    // atanh is infinite at 1.
    EXPECT_TRUE(domain_fails(extended_circle, -4, 0.5));
    EXPECT_TRUE(domain_fails(extended_circle, -6, 0.5));
    EXPECT_TRUE(domain_fails(extended_circle, -7, 1));
    EXPECT_TRUE(domain_fails(extended_circle, 5, 1000));  // e^1000 is beyond the range
}

}  // namespace
