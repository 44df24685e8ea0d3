// The dyadic scalar functions: the overflow answers of the integer
// kernels, the float element rules, the family kernels on raw data, the
// reduction rows, tolerant comparison, and the driver over real arrays.
#include "engine/primitives/scalar_dyadic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/multiversion.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/scalar.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/tolerant.h"
#include "workspace_fixture.h"

namespace {

// Exercises the two-argument scalar functions from the bottom up: single-element kernels called on
// plain integers and doubles, family kernels run over raw buffers, reductions along an axis,
// tolerant comparison, and finally the driver over arrays allocated in a workspace. The lower
// layers are reached through one fixture that wraps vectors as raw operands, the top layer through
// a derived fixture that builds arrays, sets up cursors and repeats the work in float when the
// driver asks for it. Both share the workspace, whose registers for ⎕CT, operand types and
// operands must be filled before a kernel or register operation reads them. Expected values are
// either worked out by hand or computed by a slow definition beside the kernel.
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
// Lies between the two differences used throughout: at magnitude 1 a gap of 1e-15 falls inside
// this tolerance and a gap of 1e-14 falls outside it.
constexpr double CLEAR_CT = 3e-15;

// Kernels take the operation as the index times 4, while primitive_flags_table is subscripted with
// the plain index; passing one where the other is expected selects a different operation.
uint32_t offset_of(ScalarIndex index) { return uint32_t(index) * 4; }

// Boolean words from a string of 0s and 1s, first element in bit 63.
std::vector<uint64_t> bits(const std::string& text) {
    // One word more than the text needs is allocated, so even an empty string yields a readable
    // zero word. Code that copies the result elsewhere must work out the real word count itself.
    std::vector<uint64_t> words((text.size() + 63) / 64 + 1, 0);
    // Element 0 goes to bit 63 of word 0, and element 65 to bit 62 of word 1.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1') words[i / 64] |= uint64_t(1) << (63 - i % 64);
    return words;
}

// Only the first n elements are looked at, so whatever a kernel leaves in the unused bits of the
// last word does not affect a test.
std::string bit_text(const std::vector<uint64_t>& words, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += bool_bit_at(i, words.data()) ? '1' : '0';
    return text;
}

// Field by field: the record's padding bytes carry nothing and may differ.
bool same_extended(const ExtendedValue& a, const ExtendedValue& b) {
    return a.sign_exponent == b.sign_exponent && a.mantissa_high == b.mantissa_high &&
           a.mantissa_low == b.mantissa_low;
}

// Adds to the workspace fixture the two things the raw kernels need: a way to set the comparison
// tolerance and a call wrapper that turns typed vectors into the untyped pointers of a family
// kernel.
class ScalarDyadicTest : public WorkspaceTest {
protected:
    // The tolerance is held in extended form in the workspace and stays in force for later calls
    // in the same test until it is set again.
    void set_ct(double ct) { ext_ct(ws) = double_to_extended(ct); }

    // A family kernel over raw data; the element types of the operands are
    // set in the registers, where the kernels that serve several types
    // read them.
    template <class R, class L, class Rt>
    int run_kernel(FamilyKernel kernel, ScalarIndex index, std::vector<R>& result, std::vector<L>& left,
                   std::vector<Rt>& right, uint64_t left_stride, uint64_t right_stride, uint64_t count,
                   uint8_t left_type = 0, uint8_t right_type = 0) {
        // Both type registers are written on every call, so a call that leaves out the types
        // resets them to 0 instead of inheriting those of the call before. Kernels that serve
        // several operand types therefore need them passed explicitly.
        ext_type_a(ws) = left_type;
        ext_type_b(ws) = right_type;
        // The kernel receives the addresses of these pointers and may move them; they are local
        // copies, so the vectors can be used again for the next call.
        auto* r = reinterpret_cast<uint8_t*>(result.data());
        auto* l = reinterpret_cast<uint8_t*>(left.data());
        auto* rt = reinterpret_cast<uint8_t*>(right.data());
        // The first kernel argument carries the primitive's flags shifted up to their place in the
        // packed word.
        uint32_t packed = primitive_flags_table[index] << PACKED_EXECUTION_SHIFT;
        // Strides are in bytes: 8 for integers and doubles, 1 for characters, and 0 for a single
        // operand that is read again for each element. A Boolean row is packed in bits but is
        // still passed with 8, which here just marks it as not single.
        return kernel(packed, offset_of(index), &r, &l, &rt, left_stride, right_stride, count, ws);
    }
};

// ------------------------------------------------------------ overflow-tested arithmetic

TEST_F(ScalarDyadicTest, OverflowTestedArithmetic) {
    struct Case {
        // The first operand is replaced by the result and the return value is 1 on overflow, 0
        // otherwise.
        int (*op)(int64_t*, int64_t);
        int64_t a, b;
        int overflow;
        int64_t result;
    };
    // The pairs sit on both sides of the range limit. 3037000499 squared is 9223372030926249001,
    // still below MAX, while 3037000500 squared is 9223372037000250000, above it. Minus 2*62 times
    // 2 is exactly MIN and must not be reported as overflow, whereas MIN times ¯1 would be 2*63
    // and must be.
    const Case cases[] = {
        {add_check_overflow, MAX - 1, 1, 0, MAX},
        {add_check_overflow, MAX, 1, 1, MIN},
        {add_check_overflow, MIN, -1, 1, MAX},
        {subtract_check_overflow, MIN + 1, 1, 0, MIN},
        {subtract_check_overflow, MIN, 1, 1, MAX},
        {subtract_check_overflow, 0, MIN, 1, MIN},
        {mul_check_overflow, 3037000499, 3037000499, 0, 9223372030926249001},
        {mul_check_overflow, 3037000500, 3037000500, 1, int64_t(uint64_t(3037000500) * 3037000500)},
        {mul_check_overflow, MIN, -1, 1, MIN},
        {mul_check_overflow, -4611686018427387904, 2, 0, MIN},
    };
    for (const Case& c : cases) {
        int64_t x = c.a;
        EXPECT_EQ(c.op(&x, c.b), c.overflow) << c.a << " " << c.b;
        // The stored value is checked for overflowing cases too: these operations leave the result
        // wrapped modulo 2*64, as with MAX plus 1 giving MIN.
        EXPECT_EQ(x, c.result) << c.a << " " << c.b;
    }
    // The unsigned multiply has the full 64 bits: 2*32 times 2*31 is 2*63, which fits although it
    // is beyond the signed maximum, and doubling that reaches 2*64 and overflows.
    uint64_t u = uint64_t(1) << 32;
    EXPECT_EQ(mul_checked_u64(&u, uint64_t(1) << 31), 0);
    EXPECT_EQ(u, uint64_t(1) << 63);
    EXPECT_EQ(mul_checked_u64(&u, 2), 1);
}

// ------------------------------------------------------------ integer element kernels

TEST_F(ScalarDyadicTest, IntegerElementKernels) {
    struct Case {
        // The left argument is passed by address and overwritten by the result; the right one is
        // passed by value. An answer of 0 means the result stands, and 4 means the integer kernel
        // cannot deliver it.
        int (*kernel)(int64_t*, int64_t, Workspace*);
        int64_t left, right;
        int answer;
        int64_t result;  // meaningful when the answer is 0
    };
    // The left argument of residue is the modulus, so 7 against ¯3 is ¯3 plus 7, or 4. An answer
    // of 4 is wider than overflow: 2 to the power ¯1 is no integer, and ¯1 to the power 63 is
    // declined although ¯1 would fit. Binomials extend to negative arguments: 3 against ¯2 is (¯2
    // × ¯3 × ¯4) ÷ 6, or ¯4. 30 of 70 is about 5.5e19, too large for 64 bits.
    const Case cases[] = {
        {int_add_kernel, MAX, 1, 4, 0},
        {int_add_kernel, -5, 3, 0, -2},
        {int_subtract_kernel, MIN, 1, 4, 0},
        {int_subtract_kernel, 3, 5, 0, -2},
        {int_multiply_kernel, MAX, 2, 4, 0},
        {int_min_kernel, 3, -4, 0, -4},
        {int_max_kernel, 3, -4, 0, 3},
        // Residue: 0 or of the left argument's sign.
        {int_residue_kernel, 7, -3, 0, 4},
        {int_residue_kernel, -7, 3, 0, -4},
        {int_residue_kernel, 3, -7, 0, 2},
        {int_residue_kernel, -7, -3, 0, -3},
        {int_residue_kernel, 3, 9, 0, 0},
        {int_residue_kernel, 0, 5, 0, 5},
        {int_residue_kernel, 5, 0, 0, 0},
        {int_residue_kernel, MIN, 5, 4, 0},
        {int_residue_kernel, 5, MIN, 4, 0},
        // Power.
        {int_power_kernel, 2, 62, 0, int64_t(1) << 62},
        {int_power_kernel, 2, 63, 4, 0},
        {int_power_kernel, 8, 20, 0, int64_t(1) << 60},
        {int_power_kernel, 8, 21, 4, 0},
        {int_power_kernel, 3, 39, 0, 4052555153018976267},
        {int_power_kernel, 3, 40, 4, 0},
        {int_power_kernel, -1, 62, 0, 1},
        {int_power_kernel, -1, 63, 4, 0},
        {int_power_kernel, -3, 3, 0, -27},
        {int_power_kernel, 5, 0, 0, 1},
        {int_power_kernel, 0, 0, 0, 1},
        {int_power_kernel, 1, 1000, 0, 1},
        {int_power_kernel, 2, -1, 4, 0},
        // Binomial, left ! right.
        {int_binomial_kernel, 2, 5, 0, 10},
        {int_binomial_kernel, 40, 50, 0, 10272278170},
        {int_binomial_kernel, 30, 70, 4, 0},
        {int_binomial_kernel, -1, 3, 0, 0},
        {int_binomial_kernel, 3, -2, 0, -4},
        {int_binomial_kernel, -3, -2, 0, -2},
        {int_binomial_kernel, -2, -3, 0, 0},
        {int_binomial_kernel, 5, 3, 0, 0},
        {int_binomial_kernel, 0, 7, 0, 1},
        {int_binomial_kernel, 7, 7, 0, 1},
        {int_binomial_kernel, 62, 124, 4, 0},
    };
    for (const Case& c : cases) {
        int64_t v = c.left;
        EXPECT_EQ(c.kernel(&v, c.right, ws), c.answer) << c.left << " " << c.right;
        // After an answer of 4 the contents of v are not part of the contract tested here, so they
        // are not compared.
        if (c.answer == 0) {
            EXPECT_EQ(v, c.result) << c.left << " " << c.right;
        }
    }
}

// 20 is the last argument whose factorial fits in 64 signed bits; 21 answers 4 so that the caller
// can go on in float. A negative argument is different: it signals a DOMAIN ERROR, since float
// could not help there.
TEST_F(ScalarDyadicTest, FactorialFromTheTable) {
    int64_t n = 20;
    EXPECT_EQ(factorial_small(&n, ws), 0);
    EXPECT_EQ(n, 2432902008176640000);
    n = 21;
    EXPECT_EQ(factorial_small(&n, ws), 4);
    n = -1;
    EXPECT_EQ(error_code_of([&] { factorial_small(&n, ws); }), ERR_DOMAIN);
}

// Selects an element kernel at run time by the scaled function code instead of by its name.
TEST_F(ScalarDyadicTest, IntegerKernelByCode) {
    int64_t v = 17;
    EXPECT_EQ(int_dyadic_kernel(offset_of(SCALAR_ZERO), &v, 3, ws), 0);
    EXPECT_EQ(v, 0);
    v = 17;
    // A comparison has no integer result to compute here: the call answers 0 and leaves the left
    // value as it was, so 0 must not be read as "17 equals 3 was evaluated".
    EXPECT_EQ(int_dyadic_kernel(offset_of(SCALAR_EQUAL), &v, 3, ws), 0);
    EXPECT_EQ(v, 17);
    // The step form answers the other way round from the kernels themselves: 0 when the operation
    // did not fit, and 4 when the result was stored and a loop may go on. MAX plus 1 therefore
    // gives 0, and 1 plus 1 gives 4 with 2 stored.
    v = MAX;
    EXPECT_EQ(int_kernel_step(offset_of(SCALAR_PLUS), &v, 1, ws), 0);
    v = 1;
    EXPECT_EQ(int_kernel_step(offset_of(SCALAR_PLUS), &v, 1, ws), 4);
    EXPECT_EQ(v, 2);
}

// ------------------------------------------------------------ float element operations

TEST_F(ScalarDyadicTest, FloatResultCheck) {
    double x = -0.0;
    EXPECT_EQ(float_result_check(&x), 0);
    // Minus zero compares equal to zero, so only the sign bit can show that the check has replaced
    // it with plain 0.
    EXPECT_FALSE(std::signbit(x));
    // Infinities and NaNs answer 1, which leaves it to the caller to refuse them; a finite value
    // passes through unchanged.
    x = std::numeric_limits<double>::infinity();
    EXPECT_EQ(float_result_check(&x), 1);
    x = std::nan("");
    EXPECT_EQ(float_result_check(&x), 1);
    x = -2.5;
    EXPECT_EQ(float_result_check(&x), 0);
    EXPECT_EQ(x, -2.5);
}

TEST_F(ScalarDyadicTest, FloatResidue) {
    struct Case {
        double a, b, result;
    };
    // The first number is the modulus and the result takes its sign: 3 against ¯1 gives 2, and ¯3
    // against 1 gives ¯2. In doubles 0.3 ÷ 0.1 falls just short of 3, but within the tolerance it
    // counts as 3, so nothing remains. At 1e300 a double has no fraction left, so a modulus of 1
    // gives 0.
    const Case cases[] = {{0, 5, 5}, {3, 0, 0}, {0.1, 0.3, 0}, {3, -1, 2}, {-3, 1, -2}, {2.5, 7, 2}, {1, 1e300, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(float_residue(c.a, c.b, CLEAR_CT, ws), c.result) << c.a << "|" << c.b;
    // With no tolerance 0.1|0.3 is what the division leaves.
    EXPECT_GT(float_residue(0.1, 0.3, 0.0, ws), 0.09);
}

TEST_F(ScalarDyadicTest, FloatCircle) {
    // The function number need not be an exact integer: a value 1e-13 above 1 selects function 1.
    // The error list below shows that a value as far below 1 is refused.
    EXPECT_EQ(float_circle(1.0000000000001, 0, ws), 0.0);
    EXPECT_EQ(float_circle(0, 1, ws), 0.0);
    EXPECT_DOUBLE_EQ(float_circle(2, 0, ws), 1.0);
    EXPECT_DOUBLE_EQ(float_circle(-3, 1, ws), std::atan(1.0));
    // ¯4 on ¯2 yields the positive root of 2 squared minus 1; the sign of the argument does not
    // carry over.
    EXPECT_DOUBLE_EQ(float_circle(-4, -2, ws), std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(float_circle(-7, 0.5, ws), std::atanh(0.5));
    // A large negative argument of ¯5 keeps its value instead of cancelling.
    EXPECT_NEAR(float_circle(-5, -1e10, ws), -std::asinh(1e10), 1e-9);
    // These pairs are refused for different reasons: function numbers that are not accepted (1.5,
    // or ¯8 and 8 with 1), arguments outside the domain (arcsine of 2, inverse hyperbolic cosine
    // of 0.5, the root of 1 minus 4), a sine argument as large as 3e15, and results that are not
    // finite (inverse hyperbolic tangent of 1, hyperbolic sine of 1000).
    for (std::pair<double, double> c : {std::pair{0.9999999999999, 0.0}, {8.0, 1.0}, {-8.0, 1.0}, {1.5, 1.0},
                                        {1.0, 3e15}, {-6.0, 0.5}, {-1.0, 2.0}, {-7.0, 1.0}, {0.0, 2.0}, {5.0, 1000.0}})
        EXPECT_EQ(error_code_of([&] { float_circle(c.first, c.second, ws); }), ERR_DOMAIN) << c.first << "○" << c.second;
}

// Power reports results it cannot represent itself: 10 to the 400 exceeds the largest double, and
// ¯8 to the 0.5 has no real value. Both end in a DOMAIN ERROR and not in an infinity or NaN.
TEST_F(ScalarDyadicTest, FloatPowerAndLogarithm) {
    EXPECT_DOUBLE_EQ(float_power(2, 0.5, ws), std::sqrt(2.0));
    EXPECT_EQ(float_power(0, 0, ws), 1.0);
    EXPECT_EQ(float_power(2, 10, ws), 1024.0);
    EXPECT_EQ(error_code_of([&] { float_power(10, 400, ws); }), ERR_DOMAIN);
    EXPECT_EQ(error_code_of([&] { float_power(-8, 0.5, ws); }), ERR_DOMAIN);
    // A negative base with an odd root goes through extended precision.
    EXPECT_NEAR(float_power(-8, 1.0 / 3, ws), -2.0, 1e-12);
    // The base comes first, so this is the logarithm of 8 to base 2.
    EXPECT_DOUBLE_EQ(float_log(2, 8, ws), 3.0);
    EXPECT_TRUE(std::isnan(float_log(1, 1, ws)));  // the caller's check refuses it
    // A zero base, a negative argument and the logarithm of 0 are signalled inside the functions,
    // unlike base 1 of 1 above, where 0 ÷ 0 is passed back as a NaN.
    EXPECT_EQ(error_code_of([&] { float_log(0, 2, ws); }), ERR_DOMAIN);
    EXPECT_EQ(error_code_of([&] { float_log(2, -1, ws); }), ERR_DOMAIN);
    EXPECT_EQ(error_code_of([&] { float_ln(0, ws); }), ERR_DOMAIN);
}

// ------------------------------------------------------------ family kernels

TEST_F(ScalarDyadicTest, IntegerVectorLoopsRestartAtTheFirstOverflow) {
    // The overflow lies in the second block of the vector loop.
    std::vector<int64_t> left(3000, 1), right(3000, 2), result(3000);
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_PLUS, result, left, right, 8, 8, 3000), 0);
    EXPECT_EQ(result[2999], 3);
    // A single overflowing element, MAX plus 2, makes the whole call answer that it must be
    // repeated in float, even though the 2999 other sums fit.
    left[1500] = MAX;
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_PLUS, result, left, right, 8, 8, 3000), RESTART_IN_FLOAT);
    // MIN minus 2 and MIN times 2 both leave the range, so one planted value serves subtraction
    // and multiplication.
    left[1500] = MIN;
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_MINUS, result, left, right, 8, 8, 3000), RESTART_IN_FLOAT);
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_TIMES, result, left, right, 8, 8, 3000), RESTART_IN_FLOAT);
    // The smaller of two integers always fits, so the same data that stopped the arithmetic runs
    // to the end here.
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_FLOOR, result, left, right, 8, 8, 3000), 0);
    EXPECT_EQ(result[1500], MIN);
    EXPECT_EQ(result[0], 1);
}

TEST_F(ScalarDyadicTest, SingleOperandsAreReadAgainAndAgain) {
    // A stride of 0 keeps the kernel on the same element: with the single 10 on the left the
    // differences are 9 8 7, and with it on the right ¯9 ¯8 ¯7. Both orders are needed because
    // subtraction would expose swapped operands.
    std::vector<int64_t> one{10}, many{1, 2, 3}, result(3);
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_MINUS, result, one, many, 0, 8, 3), 0);
    EXPECT_EQ(result, (std::vector<int64_t>{9, 8, 7}));
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_MINUS, result, many, one, 8, 0, 3), 0);
    EXPECT_EQ(result, (std::vector<int64_t>{-9, -8, -7}));
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_RESIDUE, result, one, many, 0, 8, 3), 0);
    EXPECT_EQ(result, (std::vector<int64_t>{1, 2, 3}));
    // A single Boolean against integers: the bit is the integer 0 or 1.
    std::vector<uint64_t> bit = bits("1");
    EXPECT_EQ(run_kernel(bool_int_to_int, SCALAR_MINUS, result, bit, many, 0, 8, 3), 0);
    EXPECT_EQ(result, (std::vector<int64_t>{0, -1, -2}));
    std::vector<uint64_t> row = bits("101");
    // The exponents come from packed bits: 1 to the 1, 2 to the 0 and 3 to the 1 give 1 1 3.
    EXPECT_EQ(run_kernel(int_bool_to_int, SCALAR_POWER, result, many, row, 8, 8, 3), 0);
    EXPECT_EQ(result, (std::vector<int64_t>{1, 1, 3}));
}

TEST_F(ScalarDyadicTest, FloatKernelsKeepResultsFinite) {
    std::vector<double> left{0, 6, -1, 1e300}, right{0, 3, 0, 1}, result(4);
    // The zero divisor under ¯1 is first replaced by 2 so that the run can finish, then put back
    // to provoke the error. The 0 ÷ 0 in the first position stays in both runs and is legal.
    right[2] = 2;
    EXPECT_EQ(run_kernel(float_float_to_float, SCALAR_DIVIDE, result, left, right, 8, 8, 4), 0);
    EXPECT_EQ(result, (std::vector<double>{1, 2, -0.5, 1e300}));  // 0÷0 is 1
    right[2] = 0;
    EXPECT_EQ(error_code_of([&] { run_kernel(float_float_to_float, SCALAR_DIVIDE, result, left, right, 8, 8, 4); }),
              ERR_DOMAIN);
    // Float has no wider type to restart in, so a product beyond the largest double is a DOMAIN
    // ERROR instead of a restart request.
    std::vector<double> big{1e300};
    EXPECT_EQ(error_code_of([&] { run_kernel(float_float_to_float, SCALAR_TIMES, result, big, big, 0, 0, 1); }),
              ERR_DOMAIN);
    // IEEE multiplication of 0 by ¯2.5 gives minus zero; the kernel must hand back plain 0, which
    // only the sign bit can confirm.
    std::vector<double> zero{0.0}, negative{-2.5};
    EXPECT_EQ(run_kernel(float_float_to_float, SCALAR_TIMES, result, zero, negative, 0, 0, 1), 0);
    EXPECT_FALSE(std::signbit(result[0]));
    // ÷ of integers is always a float.
    std::vector<int64_t> six{6}, three{3};
    EXPECT_EQ(run_kernel(int_int_to_float, SCALAR_DIVIDE, result, six, three, 0, 0, 1), 0);
    EXPECT_EQ(result[0], 2.0);
    std::vector<uint64_t> row = bits("10");
    std::vector<double> two{2.0};
    EXPECT_EQ(run_kernel(bool_float_to_float, SCALAR_POWER, result, row, two, 8, 0, 2), 0);
    EXPECT_EQ(result[0], 1.0);
    EXPECT_EQ(result[1], 0.0);
}

// A family kernel that does not implement the requested function says so with an answer distinct
// from success and from a restart, so the caller has to compute the result by another route.
// Binomial on floats and logic on integers are such cases, and the driver tests below obtain
// results for them.
TEST_F(ScalarDyadicTest, KernelsWithoutTheOperationAnswerAllOnes) {
    std::vector<double> f{2.0}, fr(1);
    std::vector<int64_t> i{2}, ir(1);
    std::vector<uint64_t> br(1);
    EXPECT_EQ(run_kernel(float_float_to_float, SCALAR_BINOMIAL, fr, f, f, 0, 0, 1), KERNEL_NO_OPERATION);
    EXPECT_EQ(run_kernel(int_int_compare, SCALAR_AND, br, i, i, 0, 0, 1), KERNEL_NO_OPERATION);
    EXPECT_EQ(run_kernel(float_compare, SCALAR_OR, br, f, f, 0, 0, 1, TYPE_FLOAT, TYPE_FLOAT),
              KERNEL_NO_OPERATION);
    EXPECT_EQ(run_kernel(int_int_to_int, SCALAR_DIVIDE, ir, i, i, 0, 0, 1), KERNEL_NO_OPERATION);
    EXPECT_EQ(ir[0], 0);  // untouched
}

TEST_F(ScalarDyadicTest, ComparisonsFillWholeBooleanWords) {
    // 65 results: one full word and the top bit of a second.
    std::vector<int64_t> left(65), right(65, 32), scalar{64};
    // The left side counts from 0 to 64 while each element on the right is 32, so exactly the
    // first 32 results of "less" are ones.
    for (int i = 0; i < 65; ++i) left[i] = i;
    std::vector<uint64_t> result(2);
    EXPECT_EQ(run_kernel(int_int_compare, SCALAR_LESS, result, left, right, 8, 8, 65), 0);
    EXPECT_EQ(bit_text(result, 65), std::string(32, '1') + std::string(33, '0'));
    // Only element 64 matches, which is the lone bit in the second result word; a loop that
    // handled whole words only would miss it.
    EXPECT_EQ(run_kernel(int_int_compare, SCALAR_EQUAL, result, left, scalar, 8, 0, 65), 0);
    EXPECT_EQ(bit_text(result, 65), std::string(64, '0') + "1");
    EXPECT_EQ(run_kernel(int_int_compare, SCALAR_GREATER_EQUAL, result, scalar, left, 0, 8, 65), 0);
    EXPECT_EQ(bit_text(result, 65), std::string(65, '1'));
}

TEST_F(ScalarDyadicTest, FloatComparisonIsTolerant) {
    // The pairs differ by 1e-15, by 1e-14, not at all, and by 1e-300 from zero. The last is
    // unequal at both tolerances used here, because the allowed difference scales with the larger
    // magnitude and so shrinks along with it.
    std::vector<double> left{1, 1, 3, 0}, right{1 + 1e-15, 1 + 1e-14, 3, 1e-300};
    std::vector<uint64_t> result(1);
    // No tolerance has been set yet, so this run uses the one the workspace starts with: it
    // accepts the gap of 1e-15 and rejects that of 1e-14.
    EXPECT_EQ(run_kernel(float_compare, SCALAR_EQUAL, result, left, right, 8, 8, 4, TYPE_FLOAT, TYPE_FLOAT), 0);
    EXPECT_EQ(bit_text(result, 4), "1010");
    set_ct(1e-13);
    EXPECT_EQ(run_kernel(float_compare, SCALAR_EQUAL, result, left, right, 8, 8, 4, TYPE_FLOAT, TYPE_FLOAT), 0);
    EXPECT_EQ(bit_text(result, 4), "1110");
    // "Less" excludes tolerantly equal pairs, so 1 against 1 plus 1e-14 no longer counts at 1e-13,
    // and only 0 against 1e-300 remains.
    EXPECT_EQ(run_kernel(float_compare, SCALAR_LESS, result, left, right, 8, 8, 4, TYPE_FLOAT, TYPE_FLOAT), 0);
    EXPECT_EQ(bit_text(result, 4), "0001");
    EXPECT_EQ(run_kernel(float_compare, SCALAR_GREATER_EQUAL, result, left, right, 8, 8, 4, TYPE_FLOAT, TYPE_FLOAT),
              0);
    EXPECT_EQ(bit_text(result, 4), "1110");
    // An integer compared with a float is compared tolerantly.
    std::vector<int64_t> one{1};
    EXPECT_EQ(run_kernel(float_compare, SCALAR_NOT_EQUAL, result, one, right, 0, 8, 4, TYPE_INT, TYPE_FLOAT), 0);
    EXPECT_EQ(bit_text(result, 4), "0011");
}

TEST_F(ScalarDyadicTest, CharacterComparisons) {
    std::string abc = "abc", abd = "abd";
    std::vector<uint8_t> left(abc.begin(), abc.end()), right(abd.begin(), abd.end());
    std::vector<uint64_t> result(1);
    EXPECT_EQ(run_kernel(char_char_compare, SCALAR_EQUAL, result, left, right, 1, 1, 3), 0);
    EXPECT_EQ(bit_text(result, 3), "110");
    EXPECT_EQ(run_kernel(char_char_compare, SCALAR_NOT_EQUAL, result, left, right, 1, 1, 3), 0);
    EXPECT_EQ(bit_text(result, 3), "001");
    // These are the codes of a, b and c. A character and a number are unequal even when the code
    // matches, whichever side the character is on.
    std::vector<int64_t> numbers{97, 98, 99};
    EXPECT_EQ(run_kernel(char_number_compare, SCALAR_EQUAL, result, left, numbers, 1, 8, 3, TYPE_CHAR, TYPE_INT), 0);
    EXPECT_EQ(bit_text(result, 3), "000");
    EXPECT_EQ(run_kernel(char_number_compare, SCALAR_NOT_EQUAL, result, numbers, left, 8, 1, 3, TYPE_INT, TYPE_CHAR),
              0);
    EXPECT_EQ(bit_text(result, 3), "111");
}

// Every comparison kernel against the per-element definition, on random and
// adversarial values (equal within ⎕CT and just outside it, ¯0, the largest
// and smallest doubles, integers beyond 2*53 against floats), for each pair
// of operand types, each side single or not, and lengths around whole
// Boolean words.
TEST_F(ScalarDyadicTest, ComparisonKernelsMatchTheElementDefinition) {
    constexpr double BIG = std::numeric_limits<double>::max(), TINY = std::numeric_limits<double>::denorm_min();
    // Several values are placed against the tolerance 2*¯40 used below. 1 minus 2*¯40 differs from
    // 1 by exactly the allowed amount, which the power of two keeps free of rounding, and must be
    // equal; 1 minus 2*¯39 is twice as far away and must not be.
    const double float_pool[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, 1 + 1e-14, 1 - 1e-14, 1 + 1e-10, 1 - std::ldexp(1.0, -40), 1 + std::ldexp(1.0, -40), 1 - std::ldexp(1.0, -39), 1e308, -1e308,
                                 BIG, -BIG, TINY, -TINY, std::numeric_limits<double>::min(), 9007199254740992.0,
                                 9007199254740994.0, 9.2e18, -9.2e18, 1000.0};
    // 9007199254740993 is 2*53 plus 1 and has no double of its own. Integer kernels must tell it
    // from its neighbour 9007199254740992, while against a float it is first rounded to that
    // neighbour.
    const int64_t int_pool[] = {0, 1, -1, 3, -7, 1000, 9007199254740992, 9007199254740993, MAX, MIN, MAX - 1};
    const ScalarIndex relations[] = {SCALAR_EQUAL, SCALAR_NOT_EQUAL, SCALAR_LESS,
                                     SCALAR_LESS_EQUAL, SCALAR_GREATER_EQUAL, SCALAR_GREATER};
    // The fixed seed makes the generated operands repeatable, so a failing element can be
    // reproduced.
    std::mt19937_64 random(1234);
    auto pick = [&](size_t n) { return size_t(random() % n); };

    // The definition: exact for integers and Booleans; with a float, on
    // doubles, equal when the difference is at most ⎕CT times the larger
    // magnitude.
    auto expected = [](ScalarIndex index, double a, double b, double ct) {
        // With a tolerance below 1, numbers of opposite sign need no test of their own: their
        // difference is at least the larger magnitude and so exceeds the bound.
        bool eq = a == b || std::fmax(std::fabs(a), std::fabs(b)) * ct >= std::fabs(a - b);
        switch (index) {
        case SCALAR_EQUAL: return eq;
        case SCALAR_NOT_EQUAL: return !eq;
        case SCALAR_LESS: return a < b && !eq;
        case SCALAR_LESS_EQUAL: return a < b || eq;
        case SCALAR_GREATER_EQUAL: return a > b || eq;
        default: return a > b && !eq;
        }
    };
    // Kept apart from the tolerant definition because going through doubles would merge large
    // integers such as 2*53 and 2*53 plus 1.
    auto expected_exact = [](ScalarIndex index, int64_t a, int64_t b) {
        switch (index) {
        case SCALAR_EQUAL: return a == b;
        case SCALAR_NOT_EQUAL: return a != b;
        case SCALAR_LESS: return a < b;
        case SCALAR_LESS_EQUAL: return a <= b;
        case SCALAR_GREATER_EQUAL: return a >= b;
        default: return a > b;
        }
    };

    // One operand: its values as the kernel stores them.
    struct Side {
        // The type decides which one of the three vectors holds the values; the other two stay
        // empty.
        uint8_t type;
        std::vector<double> floats;
        std::vector<int64_t> ints;
        std::vector<uint64_t> words;
        size_t count;
        // An integer is rounded to the nearest double here, which is part of the definition when
        // the other side is a float.
        double real(size_t i) const {
            return type == TYPE_FLOAT ? floats[i] : type == TYPE_INT ? double(ints[i]) : double(bool_bit_at(i, words.data()));
        }
        // Valid only for integer and Boolean sides: a float side would fall through to the empty
        // Boolean words. The exact definition, its one caller, runs only when neither side is a
        // float.
        int64_t integer(size_t i) const { return type == TYPE_INT ? ints[i] : int64_t(bool_bit_at(i, words.data())); }
        // The pointer belongs to the vector inside this object, so the side must outlive the
        // kernel call.
        uint8_t* data() {
            return type == TYPE_FLOAT ? reinterpret_cast<uint8_t*>(floats.data())
                   : type == TYPE_INT ? reinterpret_cast<uint8_t*>(ints.data())
                                      : reinterpret_cast<uint8_t*>(words.data());
        }
    };
    // Values of `type`; a float side near `partner` (a float side's values)
    // lies within a few tolerances of it or next to that.
    auto make_side = [&](uint8_t type, size_t n, const Side* partner, double ct) {
        // The words of a Boolean side are allocated at once and filled by setting bits, whereas
        // the other types grow by appending.
        Side s{type, {}, {}, {}, n};
        if (type == TYPE_BOOL) s.words.assign((n + 63) / 64, 0);
        for (size_t i = 0; i < n; ++i) {
            if (type == TYPE_BOOL) {
                if (random() & 1) s.words[i / 64] |= uint64_t(1) << (63 - i % 64);
            } else if (type == TYPE_INT) {
                // A third of the integers are small, from ¯3 to 3, so that equal pairs turn up
                // often; the rest come from the pool of extremes.
                s.ints.push_back(random() % 3 == 0 ? int64_t(random() % 7) - 3 : int_pool[pick(std::size(int_pool))]);
            } else if (partner && random() % 2 == 0) {
                // The subscript wraps round the partner's length, so a long side can also be
                // generated near a single value.
                double p = partner->real(i % partner->count);
                // The steps are multiples of the tolerance: half a step lies inside the bound, a
                // whole one about on it, and one and a half outside. With a tolerance of 0 they
                // all give the partner's value itself.
                const double steps[] = {-1.5, -1, -0.5, 0, 0.5, 1, 1.5};
                double v = p * (1 + steps[pick(std::size(steps))] * ct);
                // Moving to the adjacent double a third of the time probes the last bit on either
                // side of the bound.
                if (random() % 3 == 0) v = std::nextafter(v, random() & 1 ? BIG : -BIG);
                s.floats.push_back(v);
            } else {
                s.floats.push_back(float_pool[pick(std::size(float_pool))] * (random() % 4 == 0 ? -1 : 1));
            }
        }
        return s;
    };

    const uint8_t types[] = {TYPE_BOOL, TYPE_INT, TYPE_FLOAT};
    // Lengths fall just below, on and just above multiples of 64, where the last result word is
    // partly filled, full, or newly started.
    const size_t lengths[] = {1, 63, 64, 65, 127, 130};
    for (double ct : {0.0, 1e-14, 1e-10, std::ldexp(1.0, -40)}) {
        set_ct(ct);
        for (uint8_t lt : types)
            for (uint8_t rt : types) {
                // Two Boolean operands go through whole-word logic instead, which has a test of
                // its own.
                if (lt == TYPE_BOOL && rt == TYPE_BOOL) continue;
                bool tolerant = lt == TYPE_FLOAT || rt == TYPE_FLOAT;
                // One float on either side makes the comparison tolerant and sends it to the
                // kernel that reads the operand types from the registers. Without a float, the
                // kernel is chosen by the pair of types.
                FamilyKernel kernel = tolerant ? float_compare
                                      : lt == TYPE_INT && rt == TYPE_INT ? int_int_compare
                                      : lt == TYPE_INT ? int_bool_compare
                                                       : bool_int_compare;
                for (size_t n : lengths)
                    for (int shape = 0; shape < 3; ++shape) {  // both arrays, left single, right single
                        size_t ln = shape == 1 ? 1 : n, rn = shape == 2 ? 1 : n;
                        // The right side must be built first, because the left one takes its
                        // near-equal values from it.
                        Side right = make_side(rt, rn, nullptr, ct);
                        Side left = make_side(lt, ln, &right, ct);
                        for (ScalarIndex index : relations) {
                            std::vector<uint64_t> result((n + 63) / 64);
                            auto* r = reinterpret_cast<uint8_t*>(result.data());
                            uint8_t* l = left.data();
                            uint8_t* rd = right.data();
                            // The call is spelled out here because a side yields an untyped
                            // pointer, while the fixture's wrapper expects typed vectors; the
                            // registers and the packed flags therefore have to be prepared by
                            // hand.
                            ext_type_a(ws) = lt;
                            ext_type_b(ws) = rt;
                            uint32_t packed = primitive_flags_table[index] << PACKED_EXECUTION_SHIFT;
                            ASSERT_EQ(kernel(packed, offset_of(index), &r, &l, &rd, shape == 1 ? 0 : 8, shape == 2 ? 0 : 8,
                                             n, ws),
                                      KERNEL_DONE);
                            for (size_t i = 0; i < n; ++i) {
                                // A single side supplies its element 0 for every position,
                                // mirroring the stride of 0 given to the kernel.
                                size_t li = shape == 1 ? 0 : i, ri = shape == 2 ? 0 : i;
                                bool want = tolerant ? expected(index, left.real(li), right.real(ri), ct)
                                                     : expected_exact(index, left.integer(li), right.integer(ri));
                                ASSERT_EQ(bool(bool_bit_at(i, result.data())), want)
                                    << "index " << int(index) << " types " << int(lt) << "," << int(rt) << " n " << n
                                    << " shape " << shape << " element " << i << ": " << left.real(li) << " vs "
                                    << right.real(ri) << " ct " << ct;
                            }
                        }
                    }
            }
    }
}

TEST_F(ScalarDyadicTest, CharacterComparisonsOverWholeWords) {
    std::mt19937_64 random(99);
    for (size_t n : {1, 63, 64, 65, 127, 200})
        for (int shape = 0; shape < 3; ++shape) {
            std::vector<uint8_t> left(shape == 1 ? 1 : n), right(shape == 2 ? 1 : n);
            // Only three letters are used, so that both matches and mismatches are frequent within
            // one word.
            for (uint8_t& c : left) c = uint8_t('a' + random() % 3);
            for (uint8_t& c : right) c = uint8_t('a' + random() % 3);
            for (ScalarIndex index : {SCALAR_EQUAL, SCALAR_NOT_EQUAL}) {
                std::vector<uint64_t> result((n + 63) / 64);
                // Characters take one byte, so the stride is 1 for an array and 0 for a single
                // character.
                ASSERT_EQ(run_kernel(char_char_compare, index, result, left, right, shape == 1 ? 0 : 1,
                                     shape == 2 ? 0 : 1, n),
                          KERNEL_DONE);
                for (size_t i = 0; i < n; ++i) {
                    bool same = left[shape == 1 ? 0 : i] == right[shape == 2 ? 0 : i];
                    ASSERT_EQ(bool(bool_bit_at(i, result.data())), index == SCALAR_EQUAL ? same : !same)
                        << "n " << n << " shape " << shape << " element " << i;
                }
            }
        }
}

TEST_F(ScalarDyadicTest, BooleanWordOperations) {
    struct Case {
        ScalarIndex index;
        const char* table;  // results for (0,0) (0,1) (1,0) (1,1)
    };
    const Case cases[] = {
        {SCALAR_OR, "0111"}, {SCALAR_AND, "0001"}, {SCALAR_NAND, "1110"}, {SCALAR_NOR, "1000"},
        {SCALAR_EQUAL, "1001"}, {SCALAR_NOT_EQUAL, "0110"}, {SCALAR_LESS, "0100"},
        {SCALAR_LESS_EQUAL, "1101"}, {SCALAR_GREATER, "0010"}, {SCALAR_GREATER_EQUAL, "1011"},
    };
    // Read in parallel, the two rows run through (0,0) (0,1) (1,0) (1,1), so the four result bits
    // are the truth table in the order listed above.
    std::vector<uint64_t> left = bits("0011"), right = bits("0101"), result(2);
    for (const Case& c : cases) {
        EXPECT_EQ(run_kernel(bool_bool_to_bool, c.index, result, left, right, 8, 8, 4), 0);
        EXPECT_EQ(bit_text(result, 4), c.table) << int(c.index);
        // The word operation takes the right operand before the left. The order matters for the
        // unsymmetric relations: "less" is true only for (0,1), giving 0100. Bits beyond the four
        // are not compared.
        EXPECT_EQ(bit_text({bool_word_op(offset_of(c.index), right[0], left[0], ws)}, 4), c.table);
    }
    // A single Boolean is spread over the whole word.
    std::vector<uint64_t> one = bits("1"), row = bits("1010011");
    EXPECT_EQ(run_kernel(bool_bool_to_bool, SCALAR_AND, result, row, one, 8, 0, 7), 0);
    EXPECT_EQ(bit_text(result, 7), "1010011");
    EXPECT_EQ(run_kernel(bool_bool_to_bool, SCALAR_NOR, result, one, row, 0, 8, 7), 0);
    EXPECT_EQ(bit_text(result, 7), "0000000");
}

// ------------------------------------------------------------ reduction rows

TEST_F(ScalarDyadicTest, IntegerReductionRows) {
    struct Case {
        ScalarIndex index;
        std::vector<int64_t> row;
        int answer;
        int64_t result;
    };
    // Reduction folds from the right: 1 minus (2 minus 3) is 2, and 2 to the power (3 to the power
    // 2) is 512. The order also decides about overflow: in ¯1, MAX, 1 the step MAX plus 1 comes
    // first and fails, although the full sum would fit.
    const Case cases[] = {
        {SCALAR_MINUS, {1, 2, 3}, 0, 2},
        {SCALAR_PLUS, {MAX, 1}, 4, 0},
        {SCALAR_PLUS, {MAX, 1, -1}, 0, MAX},  // folded from the right, the sum never leaves the range
        {SCALAR_PLUS, {-1, MAX, 1}, 4, 0},
        {SCALAR_TIMES, {MAX, 2}, 4, 0},
        {SCALAR_TIMES, {-2, 3, 4}, 0, -24},
        {SCALAR_CEILING, {3, -9, 7}, 0, 7},
        {SCALAR_FLOOR, {3, -9, 7}, 0, -9},
        {SCALAR_RESIDUE, {3, 10}, 0, 1},
        {SCALAR_POWER, {2, 3, 2}, 0, 512},
        {SCALAR_BINOMIAL, {2, 5}, 0, 10},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> row = c.row;
        int64_t result = 0;
        uint64_t n = row.size();
        // The arguments before the function code are the distance from the first item of a fold to
        // its last, the distance between neighbouring items, the number of items, and the number
        // of results.
        EXPECT_EQ(multiversioned(&int_reduce_rows)(n - 1, 1, n, 1, offset_of(c.index), &result, row.data(), ws),
                  c.answer)
            << int(c.index);
        if (c.answer == 0) {
            EXPECT_EQ(result, c.result) << int(c.index);
        }
    }
    std::vector<int64_t> row{2};
    int64_t result = 0;
    // A function without an integer reduction is turned down even for a row of one element, where
    // there would be nothing to compute.
    EXPECT_EQ(multiversioned(&int_reduce_rows)(0, 1, 1, 1, offset_of(SCALAR_DIVIDE), &result, row.data(), ws),
              KERNEL_NO_OPERATION);
}

TEST_F(ScalarDyadicTest, LongSumsAndColumnReductions) {
    // Long rows are summed in blocks; a row with large elements takes the
    // checked path and must come to the same sum.
    std::vector<int64_t> row(5000);
    int64_t expected = 0;
    // The sum is taken before two elements are replaced, so the check below has to remove their
    // old contributions.
    for (int i = 0; i < 5000; ++i) expected += row[i] = (i % 7 - 3) * 1000003;
    // The two large values cancel each other, leaving only the removal of the originals: elements
    // 2500 and 2501 were ¯2 and ¯1 times 1000003, so the sum rises by 3000009.
    row[2500] = int64_t(1) << 60;
    row[2501] = -(int64_t(1) << 60);
    int64_t sum = 0;
    EXPECT_EQ(multiversioned(&int_reduce_rows)(4999, 1, 5000, 1, offset_of(SCALAR_PLUS), &sum, row.data(), ws), 0);
    EXPECT_EQ(sum, expected - (2500 % 7 - 3) * 1000003 - (2501 % 7 - 3) * 1000003);
    // Along the first axis of a 2 × 3 matrix: three column results.
    std::vector<int64_t> matrix{1, 2, 3, 10, 20, 30}, columns(3);
    // The last item of a column lies 3 elements after the first and neighbours are 3 apart; the
    // three folds give 1 minus 10, 2 minus 20 and 3 minus 30.
    EXPECT_EQ(multiversioned(&int_reduce_rows)(3, 3, 2, 3, offset_of(SCALAR_MINUS), columns.data(), matrix.data(), ws),
              0);
    EXPECT_EQ(columns, (std::vector<int64_t>{-9, -18, -27}));
    // Along the last axis of a 3 × 2 matrix.
    std::vector<int64_t> rows(3);
    // The same six numbers are now read as the rows 1 2, 3 10 and 20 30, so the items of a fold
    // are adjacent and the sums are 3, 13 and 50.
    EXPECT_EQ(multiversioned(&int_reduce_rows)(1, 1, 2, 3, offset_of(SCALAR_PLUS), rows.data(), matrix.data(), ws), 0);
    EXPECT_EQ(rows, (std::vector<int64_t>{3, 13, 50}));
}

TEST_F(ScalarDyadicTest, BooleanReductionRows) {
    struct Case {
        ScalarIndex index;
        const char* row;
        int64_t result;
    };
    // Although the input is Boolean, the result is an integer and may exceed 1: minus over 1 0 1
    // is 1 minus (0 minus 1), or 2.
    const Case cases[] = {
        {SCALAR_PLUS, "1011", 3}, {SCALAR_TIMES, "110", 0}, {SCALAR_CEILING, "00", 0},
        {SCALAR_FLOOR, "111", 1}, {SCALAR_MINUS, "101", 2}, {SCALAR_POWER, "01", 0},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> row = bits(c.row);
        uint64_t n = std::string(c.row).size();
        // Starting from ¯1, which is not among the expected results, shows up a kernel that
        // answers 0 without storing anything.
        int64_t result = -1;
        EXPECT_EQ(bool_reduce_to_int(n - 1, 1, n, 1, offset_of(c.index), &result, row.data(), ws), 0) << c.row;
        EXPECT_EQ(result, c.result) << c.row;
    }
    // Bits across words: +/ of 130 ones starting in the middle of a word.
    std::vector<uint64_t> ones = bits(std::string(200, '1'));
    int64_t count = 0;
    // 130 bits cover two full words and two bits of a third, so the count has to combine whole
    // words with a remainder.
    EXPECT_EQ(bool_reduce_to_int(129, 1, 130, 1, offset_of(SCALAR_PLUS), &count, ones.data(), ws), 0);
    EXPECT_EQ(count, 130);

    // ∧/ of 100 bits with a single 0 at position 1, and ∨/ of zeros.
    std::string text(100, '1');
    text[1] = '0';
    std::vector<uint64_t> row = bits(text), result(1);
    EXPECT_EQ(bool_reduce_to_bool(99, 1, 100, 1, offset_of(SCALAR_AND), result.data(), row.data(), ws), 0);
    EXPECT_EQ(bit_text(result, 1), "0");
    EXPECT_EQ(bool_reduce_to_bool(99, 1, 100, 1, offset_of(SCALAR_OR), result.data(), row.data(), ws), 0);
    EXPECT_EQ(bit_text(result, 1), "1");
    // ≠/ is the parity of the 99 ones; =/ of 100 bits flips it.
    EXPECT_EQ(bool_reduce_to_bool(99, 1, 100, 1, offset_of(SCALAR_NOT_EQUAL), result.data(), row.data(), ws), 0);
    EXPECT_EQ(bit_text(result, 1), "1");
    EXPECT_EQ(bool_reduce_to_bool(99, 1, 100, 1, offset_of(SCALAR_EQUAL), result.data(), row.data(), ws), 0);
    EXPECT_EQ(bit_text(result, 1), "0");
    // "Less" has no Boolean reduction here and is declined, with the same answer that an
    // unsupported family kernel gives.
    EXPECT_EQ(bool_reduce_to_bool(99, 1, 100, 1, offset_of(SCALAR_LESS), result.data(), row.data(), ws),
              KERNEL_NO_OPERATION);

    // 70 rows of two: results collected 64 to a word.
    std::string pairs;
    // Every third pair is 1 1 and the others are 1 0, so the expected ones fall at 0, 3, 6 and so
    // on. The 70 results need a second result word of which only six bits are used.
    for (int i = 0; i < 70; ++i) pairs += i % 3 == 0 ? "11" : "10";
    std::vector<uint64_t> matrix = bits(pairs), rows(2);
    EXPECT_EQ(bool_reduce_to_bool(1, 1, 2, 70, offset_of(SCALAR_AND), rows.data(), matrix.data(), ws), 0);
    std::string expected;
    for (int i = 0; i < 70; ++i) expected += i % 3 == 0 ? '1' : '0';
    EXPECT_EQ(bit_text(rows, 70), expected);
}

// The Boolean reductions along either axis against the fold by definition
// (from the last row up), for rows and columns that are not whole words,
// several blocks, and more columns than one stretch of folded words holds.
TEST_F(ScalarDyadicTest, BooleanReductionsMatchTheFold) {
    std::mt19937_64 random(77);
    struct Shape {
        // The data are read as a three-axis array and the fold runs along the middle axis. An
        // inner length of 1 therefore means reduction of rows, and a larger one reduction of
        // columns.
        uint64_t outer, n, inner;
    };
    const Shape shapes[] = {{1, 1, 1}, {3, 65, 1}, {2, 3, 2}, {1, 2, 63}, {3, 3, 64}, {2, 5, 65}, {2, 4, 130},
                            {1, 3, 4100}, {70, 2, 1}};
    const ScalarIndex to_bool[] = {SCALAR_AND, SCALAR_OR, SCALAR_NOT_EQUAL, SCALAR_EQUAL};
    const ScalarIndex to_int[] = {SCALAR_PLUS, SCALAR_TIMES, SCALAR_FLOOR, SCALAR_CEILING};
    // On single bits times and minimum are the same as "and", and maximum is the same as "or".
    // Plus is missing because its running total outgrows one bit; the fold handles it separately.
    auto apply = [](ScalarIndex index, unsigned a, unsigned b) -> int64_t {
        switch (index) {
        case SCALAR_AND: case SCALAR_TIMES: case SCALAR_FLOOR: return a & b;
        case SCALAR_OR: case SCALAR_CEILING: return a | b;
        case SCALAR_NOT_EQUAL: return a ^ b;
        default: return a == b;
        }
    };
    for (const Shape& shape : shapes) {
        uint64_t total = shape.outer * shape.n * shape.inner, count = shape.outer * shape.inner;
        std::vector<uint64_t> x((total + 63) / 64);
        for (uint64_t& w : x) w = random() & random();  // ones a quarter of the time: ∧ not always 0
        auto bit = [&](uint64_t o, uint64_t k, uint64_t j) { return bool_bit_at((o * shape.n + k) * shape.inner + j, x.data()); };
        // Starts with the last item and works towards the first. The loop decrements before use,
        // so it runs from the second-last item down to 0 and not at all when there is one item,
        // whose bit is then the result.
        auto fold = [&](ScalarIndex index, uint64_t o, uint64_t j) {
            int64_t acc = bit(o, shape.n - 1, j);
            for (uint64_t k = shape.n - 1; k-- > 0;)
                acc = index == SCALAR_PLUS ? bit(o, k, j) + acc : apply(index, bit(o, k, j), unsigned(acc));
            return acc;
        };
        // Distance in elements from the first item of a fold to its last: 4 for 5 items in a row,
        // 260 for 5 items that are 65 apart.
        uint64_t last = (shape.n - 1) * shape.inner;
        for (ScalarIndex index : to_bool) {
            std::vector<uint64_t> r((count + 63) / 64);
            ASSERT_EQ(bool_reduce_to_bool(last, shape.inner, shape.n, count, offset_of(index), r.data(), x.data(), ws), 0);
            // Results are ordered by outer index and then by column, so result i belongs to the
            // quotient and remainder of i by the inner length.
            for (uint64_t i = 0; i < count; ++i)
                ASSERT_EQ(int64_t(bool_bit_at(i, r.data())), fold(index, i / shape.inner, i % shape.inner))
                    << int(index) << " shape " << shape.outer << "x" << shape.n << "x" << shape.inner << " at " << i;
        }
        for (ScalarIndex index : to_int) {
            // The fill value ¯5 cannot be a result of these reductions, so an element the kernel
            // skipped is noticed.
            std::vector<int64_t> r(count, -5);
            ASSERT_EQ(bool_reduce_to_int(last, shape.inner, shape.n, count, offset_of(index), r.data(), x.data(), ws), 0);
            for (uint64_t i = 0; i < count; ++i)
                ASSERT_EQ(r[i], fold(index, i / shape.inner, i % shape.inner))
                    << int(index) << " shape " << shape.outer << "x" << shape.n << "x" << shape.inner << " at " << i;
        }
    }
}

// ------------------------------------------------------------ tolerant comparison

TEST_F(ScalarDyadicTest, TolerantEqualityOfDoubles) {
    struct Case {
        double a, b, ct;
        bool equal;
    };
    // Zero equals nothing but itself, even at a tolerance of 0.9, and numbers of opposite sign
    // stay unequal as well. A tolerance of 0 still accepts values that are exactly the same.
    const Case cases[] = {
        {1, 1 + 1e-15, CLEAR_CT, true}, {1, 1 + 1e-14, CLEAR_CT, false}, {1, 1 + 1e-14, 1e-13, true},
        {0, 1e-300, CLEAR_CT, false},   {0, 1e-300, 0.9, false},          {3, 2.5 + 0.5, 0, true},
        {1, 1 + 1e-15, 0, false},       {-1, -1 - 1e-15, CLEAR_CT, true}, {-1, 1, 0.9, false},
    };
    for (const Case& c : cases) EXPECT_EQ(tolerant_equal_double(c.a, c.b, c.ct), c.equal) << c.a << " " << c.b;
    // The ordering relations must agree with tolerant equality: at 1e-13 the pair counts as equal,
    // so "greater or equal" holds although 1 is the smaller number, and "less" does not.
    EXPECT_TRUE(float_tolerant_greater_equal(1, 1 + 1e-14, 1e-13));
    EXPECT_FALSE(float_tolerant_less(1, 1 + 1e-14, 1e-13));
    EXPECT_TRUE(float_tolerant_less(1, 1 + 1e-14, CLEAR_CT));
    EXPECT_TRUE(float_tolerant_less_equal(1 + 1e-15, 1, CLEAR_CT));
    EXPECT_FALSE(float_tolerant_greater(1 + 1e-15, 1, CLEAR_CT));
}

// Where doubles answer the tolerant equality of two numbers they answer as
// the extended registers do: around the bound of every ⎕CT, just inside and
// just outside it, for floats and for integers beyond the doubles' exact
// ones, of both signs, and for magnitudes so small the registers take them
// for 0; clear cases are answered without the registers.
TEST_F(ScalarDyadicTest, TolerantEqualityInDoublesAnswersAsTheRegisters) {
    const double cts[] = {0, 1e-14, CLEAR_CT, 1e-10, 1e-5, 1e-3, 0.1, 0.125, 0.45, 0.7};
    const double bases[] = {1, 3, 7, -2.5, 1000.5, 1e10, 0x1p53 + 2, 0x1p62, -0x1p60, 1e-300, 0x1p-500, 1e-320, 0};
    // Each move is a multiple of the tolerance, so 0.99999 and 1.00001 land closely inside and
    // outside the bound.
    const double moves[] = {-2, -1.00001, -1, -0.99999, -0.5, 0, 0.5, 0.99999, 1, 1.00001, 2};
    auto load = [](double x, bool integer) {
        return integer ? integer_to_extended(int64_t(x)) : double_to_extended(x);
    };
    // Counts how often the doubles decide. An answer of "unsure" is skipped below, so without this
    // count an implementation that was unsure every time would pass.
    uint64_t sure = 0, asked = 0;
    for (double ct : cts) {
        set_ct(ct);
        for (double a : bases) {
            for (double move : moves) {
                // With a tolerance of 0 the spread falls back to 1e-15, so that the candidates are
                // still a few neighbouring doubles and not all the same number.
                double near = a * (1 + move * std::max(ct, 1e-15));
                for (double b : {near, std::nextafter(near, -1e300), std::nextafter(near, 1e300), near + 1, -near}) {
                    for (bool integer : {false, true}) {
                        // The integer side, when it has one, is a, exactly.
                        if (integer && (a != std::floor(a) || std::fabs(a) >= 0x1p63)) continue;
                        // The registers must hold the same pair as the doubles, including the
                        // operand types, since the register comparison reads both from the
                        // workspace.
                        ext_a(ws) = load(a, integer);
                        ext_b(ws) = load(b, false);
                        ext_type_a(ws) = integer ? TYPE_INT : TYPE_FLOAT;
                        ext_type_b(ws) = TYPE_FLOAT;
                        TolerantAnswer answer = tolerant_equal_sure(a, b, ct_as_double(ws));
                        ++asked;
                        // "Unsure" makes no claim about the pair; it tells the caller to ask the
                        // registers.
                        if (answer == TOLERANT_UNSURE) continue;
                        ++sure;
                        // The register comparison answers 0 for equal and 4 for unequal, hence the
                        // comparison with 0.
                        EXPECT_EQ(answer == TOLERANT_EQUAL, extended_tolerant_equal(ws) == 0)
                            << a << (integer ? " (integer) " : " ") << b << " ct " << ct;
                    }
                }
            }
        }
    }
    // Integers that no double holds, beside the floats nearest them.
    const int64_t integers[] = {(int64_t(1) << 53) + 1, (int64_t(1) << 62) + 1, -((int64_t(1) << 60) + 3),
                                std::numeric_limits<int64_t>::max()};
    for (double ct : cts) {
        set_ct(ct);
        for (int64_t i : integers) {
            // The conversion rounds: 2*53 plus 1 becomes 2*53, and MAX becomes 2*63. The doubles
            // judge the rounded number while the registers hold the exact integer, and a definite
            // answer must still agree.
            double x = double(i);
            for (double b : {x, std::nextafter(x, 0.0), std::nextafter(x, 2 * x), x * (1 + ct), x * (1 - ct)}) {
                ext_a(ws) = integer_to_extended(i);
                ext_b(ws) = double_to_extended(b);
                ext_type_a(ws) = TYPE_INT;
                ext_type_b(ws) = TYPE_FLOAT;
                TolerantAnswer answer = tolerant_equal_sure(x, b, ct_as_double(ws));
                if (answer == TOLERANT_UNSURE) continue;
                EXPECT_EQ(answer == TOLERANT_EQUAL, extended_tolerant_equal(ws) == 0) << i << " " << b << " ct " << ct;
            }
        }
    }
    // More than half of the pairs must be settled in doubles, although most were deliberately put
    // near the bound.
    EXPECT_GT(sure, asked / 2);
    struct Clear {
        double a, b, ct;
        TolerantAnswer answer;
    };
    // 1 and 1.05 differ by 0.05 where 0.105 is allowed; 1 and 1.2 differ by 0.2 where 0.12 is
    // allowed. Some simple-looking pairs are left to the registers all the same: those with a
    // tolerance of 0, with one of 0.7, or with a magnitude as small as 1e-320.
    const Clear clear[] = {
        {1, 1.05, 0.1, TOLERANT_EQUAL},        {1, 1.2, 0.1, TOLERANT_UNEQUAL},
        {-1, 1, 0.1, TOLERANT_UNEQUAL},        {2, 2, 0.1, TOLERANT_EQUAL},
        {1, 1 + 1e-15, CLEAR_CT, TOLERANT_EQUAL}, {1, 1 + 1e-13, CLEAR_CT, TOLERANT_UNEQUAL},
        {0, 1, 0.1, TOLERANT_UNEQUAL},         {1e-320, 0, 0.1, TOLERANT_UNSURE},
        {1, 1, 0, TOLERANT_UNSURE},            {1, 1.5, 0.7, TOLERANT_UNSURE},
    };
    for (const Clear& c : clear) EXPECT_EQ(tolerant_equal_sure(c.a, c.b, c.ct), c.answer) << c.a << " " << c.b;
}

TEST_F(ScalarDyadicTest, TolerantFloorAndCeiling) {
    struct Case {
        double x, ct, floor, ceiling;
    };
    // 2.99999999999999 is 1e-14 short of 3, so its floor is 3 at 1e-13 but 2 at 3e-15. Near zero
    // these functions are more generous than tolerant equality: both give 0 for 1e-15 and for
    // ¯1e-15, although neither would be equal to 0.
    const Case cases[] = {
        {2.99999999999999, 1e-13, 3, 3},   {2.99999999999999, 0, 2, 3},
        {2.99999999999999, CLEAR_CT, 2, 3}, {2.00000000000001, 1e-13, 2, 2},
        {2.00000000000001, CLEAR_CT, 2, 3}, {-2.99999999999999, 1e-13, -3, -3},
        {-2.99999999999999, CLEAR_CT, -3, -2}, {-0.5, CLEAR_CT, -1, 0},
        {2.3, CLEAR_CT, 2, 3},             {1e-15, CLEAR_CT, 0, 0},
        {-1e-15, CLEAR_CT, 0, 0},          {7, CLEAR_CT, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolerant_floor_double(c.x, c.ct), c.floor) << c.x << " ct " << c.ct;
        EXPECT_EQ(float_tolerant_ceiling(c.x, c.ct), c.ceiling) << c.x << " ct " << c.ct;
    }
}

TEST_F(ScalarDyadicTest, TolerantEqualityOfRegisters) {
    struct Operand {
        uint8_t type;
        double value;  // a character code for TYPE_CHAR
    };
    struct Case {
        Operand a, b;
        double ct;
        bool equal;
    };
    // Tolerance applies only if at least one operand is a float. The integer 4 and the Boolean 1
    // differ by 3, which 0.9 times 4 would allow, yet they are unequal. Among the floats, 1 and
    // 2.5 differ by 1.5: at 0.7 the bound is 1.75 and they are equal, at 0.5 it is 1.25 and they
    // are not.
    const Case cases[] = {
        {{TYPE_INT, 1}, {TYPE_FLOAT, 1 + 1e-15}, CLEAR_CT, true},
        {{TYPE_INT, 1}, {TYPE_FLOAT, 1 + 1e-14}, CLEAR_CT, false},
        {{TYPE_FLOAT, 1}, {TYPE_FLOAT, 1 + 1e-14}, 1e-13, true},
        {{TYPE_INT, 3}, {TYPE_INT, 3}, CLEAR_CT, true},
        {{TYPE_INT, 4}, {TYPE_BOOL, 1}, 0.9, false},  // no float: exact
        {{TYPE_FLOAT, 0}, {TYPE_FLOAT, 1e-300}, 0.9, false},
        {{TYPE_FLOAT, 1}, {TYPE_FLOAT, 2.5}, 0.7, true},  // distant exponents, large tolerance
        {{TYPE_FLOAT, 1}, {TYPE_FLOAT, 2.5}, 0.5, false},
        {{TYPE_FLOAT, -1}, {TYPE_FLOAT, 1}, 0.9, false},
        {{TYPE_CHAR, 97}, {TYPE_INT, 97}, CLEAR_CT, false},
        {{TYPE_CHAR, 97}, {TYPE_CHAR, 97}, CLEAR_CT, true},
        {{TYPE_CHAR, 97}, {TYPE_CHAR, 98}, CLEAR_CT, false},
    };
    // A character is not converted to a number: its code is placed directly in the sign and
    // exponent field, and the type register tells the comparison how to read it.
    auto load = [](const Operand& o) {
        if (o.type != TYPE_CHAR) return double_to_extended(o.value);
        ExtendedValue v = EXTENDED_ZERO;
        v.sign_exponent = uint16_t(o.value);
        return v;
    };
    for (const Case& c : cases) {
        set_ct(c.ct);
        ext_a(ws) = load(c.a);
        ext_b(ws) = load(c.b);
        ext_type_a(ws) = c.a.type;
        ext_type_b(ws) = c.b.type;
        // Copies of the operands are kept so that they can be compared once the operations have
        // run.
        ExtendedValue a = ext_a(ws), b = ext_b(ws);
        EXPECT_EQ(extended_tolerant_equal(ws), c.equal ? 0 : 4) << c.a.value << " " << c.b.value << " " << c.ct;
        EXPECT_EQ(extended_equal_op(ws), c.equal ? 0 : 4);
        // The relation leaves its truth value in the result register, zero meaning false, in
        // addition to the answer it returns.
        EXPECT_EQ(extended_is_zero(ext_r(ws)), !c.equal);
        // Runs on the operands still in the registers, so it depends on the preceding operation
        // having left them alone.
        extended_not_equal_op(ws);
        EXPECT_EQ(extended_is_zero(ext_r(ws)), c.equal);
        // The operands are left as they were.
        EXPECT_TRUE(same_extended(a, ext_a(ws)));
        EXPECT_TRUE(same_extended(b, ext_b(ws)));
    }
}

TEST_F(ScalarDyadicTest, ExtendedRelations) {
    struct Case {
        uint32_t code;
        double a, b, ct;
        bool result;
    };
    const Case cases[] = {
        {EXT_GREATER_EQUAL, 1, 1 + 1e-14, 1e-13, true},  {EXT_LESS, 1, 1 + 1e-14, 1e-13, false},
        {EXT_LESS, 1, 1 + 1e-14, CLEAR_CT, true},         {EXT_GREATER, 1 + 1e-14, 1, CLEAR_CT, true},
        {EXT_GREATER, 1 + 1e-14, 1, 1e-13, false},        {EXT_LESS_EQUAL, 1 + 1e-15, 1, CLEAR_CT, true},
        {EXT_GREATER_EQUAL, -3, 2, CLEAR_CT, false},
    };
    for (const Case& c : cases) {
        set_ct(c.ct);
        ext_a(ws) = double_to_extended(c.a);
        ext_b(ws) = double_to_extended(c.b);
        ext_type_a(ws) = ext_type_b(ws) = TYPE_FLOAT;
        // The function is selected by its extended code, and its truth value is read from the
        // result register. The check on the left operand afterwards confirms that it survives the
        // operation.
        dyadic_extended_operation(c.code, ws);
        EXPECT_EQ(!extended_is_zero(ext_r(ws)), c.result) << c.code << " " << c.a << " " << c.b;
        EXPECT_EQ(extended_to_double(ext_a(ws), ws), c.a);
    }
    // Logical functions take exactly 0 and 1.
    ext_a(ws) = integer_to_extended(2);
    ext_b(ws) = EXTENDED_ONE;
    EXPECT_EQ(error_code_of([&] { dyadic_extended_operation(EXT_AND, ws); }), ERR_DOMAIN);
    // Both operands are set again to proper truth values after the refused 2. The two operations
    // that follow share them, and both "nand" and "or" of 1 and 0 give 1.
    ext_a(ws) = EXTENDED_ONE;
    ext_b(ws) = EXTENDED_ZERO;
    dyadic_extended_operation(EXT_NAND, ws);
    EXPECT_FALSE(extended_is_zero(ext_r(ws)));
    dyadic_extended_operation(EXT_OR, ws);
    EXPECT_FALSE(extended_is_zero(ext_r(ws)));
}

// ------------------------------------------------------------ the driver over arrays

class ScalarDriverTest : public ScalarDyadicTest {
protected:
    // A vector argument on the operand stack; returns its slot.
    uint64_t vector(uint8_t type, uint64_t n) {
        // The shape is not filled in by this call; it is written directly afterwards, and the
        // element count of the vector depends on it.
        alloc_array(int64_t(n), 4, type, 0, ws);
        *array_shape(ws, new_array_block(ws)) = n;
        // The slot is handed out rather than the block, so users look up the current block through
        // the slot whenever they need its data.
        return ws->new_slot;
    }
    uint64_t ints(std::vector<int64_t> v) {
        uint64_t slot = vector(TYPE_INT, v.size());
        std::copy(v.begin(), v.end(), reinterpret_cast<int64_t*>(array_data(ws, ws_u64(ws, slot))));
        return slot;
    }
    uint64_t floats(std::vector<double> v) {
        uint64_t slot = vector(TYPE_FLOAT, v.size());
        std::copy(v.begin(), v.end(), reinterpret_cast<double*>(array_data(ws, ws_u64(ws, slot))));
        return slot;
    }
    uint64_t booleans(const std::string& text) {
        uint64_t slot = vector(TYPE_BOOL, text.size());
        std::vector<uint64_t> words = bits(text);
        // Copies only the words the array has room for; the packed text carries one spare word
        // that must not be written behind it.
        std::memcpy(array_data(ws, ws_u64(ws, slot)), words.data(), 8 * ((text.size() + 63) / 64));
        return slot;
    }
    uint64_t chars(const std::string& text) {
        uint64_t slot = vector(TYPE_CHAR, text.size());
        std::memcpy(array_data(ws, ws_u64(ws, slot)), text.data(), text.size());
        return slot;
    }

    // Applies the primitive as the dispatcher's scalar path does, the
    // result shaped like the longer argument; returns the result's block.
    uint64_t apply(ScalarIndex index, uint64_t left, uint64_t right) {
        // The flags and the function code have to be in the workspace before the loop below, where
        // the result type is derived from the flags on each pass.
        argument_domain(ws) = primitive_flags_table[index];
        function_code(ws) = offset_of(index);
        ws->alloc_flags &= uint8_t(~AF_NO_FAST_PATH);
        // The cursors come before the counts, which are read from them.
        cursor_init(CHAR_MASK_LEFT, LEFT_CURSOR_POS, left, ws);
        cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, right, ws);
        uint64_t left_count = cursor_at(ws, LEFT_CURSOR_POS).count;
        uint64_t right_count = cursor_at(ws, RIGHT_CURSOR_POS).count;
        // An empty side makes the result empty even against a single element; otherwise the longer
        // side decides, so 3 elements against 1 give 3. Unequal lengths are not checked here, so
        // callers pass equal lengths or a single element.
        uint64_t n = left_count == 0 || right_count == 0 ? 0 : std::max(left_count, right_count);
        for (;;) {
            // The result is allocated anew on each pass because a restart changes its type. Its
            // cursor must be set up after that, as it has to describe the array just created.
            vector(scalar_result_type(argument_domain(ws), ws), n);
            cursor_init_result(ws);
            // Zero means the result is complete. Otherwise the operation is switched to float and
            // begins again from the first element; for 1 and MAX plus 1 the first pass is given up
            // and the second delivers both sums as doubles.
            if (scalar_dyadic_driver(ws) == 0) return new_array_block(ws);
            restart_in_float(ws);
        }
    }

    std::vector<int64_t> int_result(uint64_t b) {
        // The type is checked first, because the elements are then read as that type without any
        // conversion.
        EXPECT_EQ(array_type(ws, b), TYPE_INT);
        auto* p = reinterpret_cast<int64_t*>(array_data(ws, b));
        return {p, p + array_element_count(ws, b)};
    }
    std::vector<double> float_result(uint64_t b) {
        EXPECT_EQ(array_type(ws, b), TYPE_FLOAT);
        auto* p = reinterpret_cast<double*>(array_data(ws, b));
        return {p, p + array_element_count(ws, b)};
    }
    std::string bool_result(uint64_t b) {
        EXPECT_EQ(array_type(ws, b), TYPE_BOOL);
        auto* p = reinterpret_cast<uint64_t*>(array_data(ws, b));
        uint64_t n = array_element_count(ws, b);
        // Whole words are copied, rounded up, and the text is then cut to the real number of
        // elements.
        return bit_text({p, p + (n + 63) / 64}, n);
    }
};

TEST_F(ScalarDriverTest, ArithmeticOnIntegers) {
    EXPECT_EQ(int_result(apply(SCALAR_PLUS, ints({1, 2, 3}), ints({4}))), (std::vector<int64_t>{5, 6, 7}));
    EXPECT_EQ(int_result(apply(SCALAR_RESIDUE, ints({7, -7}), ints({-3, 3}))), (std::vector<int64_t>{4, -4}));
    EXPECT_EQ(int_result(apply(SCALAR_BINOMIAL, ints({40, 3}), ints({50, -2}))),
              (std::vector<int64_t>{10272278170, -4}));
    EXPECT_EQ(int_result(apply(SCALAR_POWER, ints({2}), ints({62}))), (std::vector<int64_t>{int64_t(1) << 62}));
}

TEST_F(ScalarDriverTest, OverflowRedoesTheWholeApplicationInFloat) {
    // The first sum would fit in an integer, but it too is delivered as a float: a result array
    // has one type. MAX plus 1 is 2*63, which a double holds exactly.
    EXPECT_EQ(float_result(apply(SCALAR_PLUS, ints({1, MAX}), ints({1}))),
              (std::vector<double>{2, 9223372036854775808.0}));
    // 30!70 does not fit and is computed again on floats (generic path).
    std::vector<double> r = float_result(apply(SCALAR_BINOMIAL, ints({30}), ints({70})));
    // The margin looks wide but is tiny in relation to the value: doubles near 5.5e19 are 8192
    // apart, so 1e6 allows for roughly 120 such steps.
    EXPECT_NEAR(r[0], 5.5347740058143507128e19, 1e6);
}

TEST_F(ScalarDriverTest, DivisionAndFloats) {
    EXPECT_EQ(float_result(apply(SCALAR_DIVIDE, ints({0, 6}), ints({0, 3}))), (std::vector<double>{1, 2}));
    EXPECT_EQ(error_code_of([&] { apply(SCALAR_DIVIDE, ints({1}), ints({0})); }), ERR_DOMAIN);
    EXPECT_EQ(error_code_of([&] { apply(SCALAR_TIMES, floats({1e300}), floats({1e300})); }), ERR_DOMAIN);
    // The remainder comes out as exactly 0 because the workspace's tolerance reaches this path as
    // well; without it nearly 0.1 would be left.
    EXPECT_EQ(float_result(apply(SCALAR_RESIDUE, floats({0.1}), floats({0.3}))), (std::vector<double>{0}));
}

TEST_F(ScalarDriverTest, ComparisonsAndLogic) {
    EXPECT_EQ(bool_result(apply(SCALAR_EQUAL, chars("abc"), chars("abd"))), "110");
    EXPECT_EQ(bool_result(apply(SCALAR_EQUAL, chars("a"), ints({97}))), "0");
    EXPECT_EQ(bool_result(apply(SCALAR_NOT_EQUAL, chars("a"), ints({97}))), "1");
    EXPECT_EQ(bool_result(apply(SCALAR_EQUAL, ints({1}), floats({1 + 1e-15}))), "1");
    EXPECT_EQ(bool_result(apply(SCALAR_EQUAL, ints({1}), floats({1 + 1e-14}))), "0");
    EXPECT_EQ(bool_result(apply(SCALAR_AND, booleans("101"), booleans("110"))), "100");
    EXPECT_EQ(bool_result(apply(SCALAR_OR, booleans("101"), booleans("0"))), "101");
    // An integer against a single Boolean compares as integers; logic on
    // them takes the generic path, which refuses a 2.
    EXPECT_EQ(bool_result(apply(SCALAR_LESS, ints({0, 1, 2}), booleans("1"))), "100");
    EXPECT_EQ(bool_result(apply(SCALAR_AND, ints({1, 0}), booleans("1"))), "10");
    // Logic accepts 0 and 1 in any numeric type and refuses other values, so the integer 2 and the
    // float 0.5 both end in a DOMAIN ERROR, while the floats 0 and 1 are accepted below.
    EXPECT_EQ(error_code_of([&] { apply(SCALAR_AND, ints({2}), booleans("1")); }), ERR_DOMAIN);
    EXPECT_EQ(error_code_of([&] { apply(SCALAR_OR, floats({0.5}), booleans("1")); }), ERR_DOMAIN);
    EXPECT_EQ(bool_result(apply(SCALAR_NOR, floats({0, 1}), ints({0, 0}))), "10");
}

TEST_F(ScalarDriverTest, RefusedAndEmptyArguments) {
    // Arithmetic on a character is refused outright, in contrast to equality, which simply finds a
    // character and a number different.
    EXPECT_EQ(error_code_of([&] { apply(SCALAR_PLUS, chars("a"), ints({1})); }), ERR_DOMAIN);
    // An empty argument gives an empty result without running a kernel.
    EXPECT_TRUE(int_result(apply(SCALAR_PLUS, ints({}), ints({4}))).empty());
    // Even without elements the result has the type the operands call for, float in this case; the
    // helper checks that before it finds the array empty.
    EXPECT_TRUE(float_result(apply(SCALAR_PLUS, floats({}), ints({4}))).empty());
}

}  // namespace
