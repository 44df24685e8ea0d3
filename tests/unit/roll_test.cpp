// The random link, roll over every argument range, and the integer and
// Boolean-word monadic loops.
#include "engine/primitives/roll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/sysvars.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/primitives/scalar_monadic.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "workspace_fixture.h"

namespace {

// Every test drives the workspace's one random link, which each draw replaces, so the order of
// calls decides the numbers and the final link shows how many steps were taken. A workspace starts
// with link 16807 and index origin 1, and tests put 16807 back to replay the same sequence.
// Extended rolls take their limit in ext_b and leave the result in ext_r. A refused argument shows
// up as an ExecutorJump with the reason in error_code, whereas the integer loops report overflow
// through their return status.
class RollTest : public WorkspaceTest {
protected:
    void set_index_origin(int io) { sysvar_entry(ws, SYSVAR_IO).value = uint64_t(io); }

    // Clearing error_code first keeps a code left by an earlier failure from counting. The answer
    // is false both when nothing is thrown and when the jump carries some other code.
    bool fails_with_domain_error(int64_t n) {
        ws->error_code = 0;
        try {
            roll_one(n, ws);
        } catch (const ExecutorJump&) {
            return ws->error_code == ERR_DOMAIN;
        }
        return false;
    }
    bool extended_roll_fails(double b) {
        ext_b(ws) = double_to_extended(b);
        ws->error_code = 0;
        try {
            roll_extended(ws);
        } catch (const ExecutorJump&) {
            return ws->error_code == ERR_DOMAIN;
        }
        return false;
    }
    // Usable only for limits whose roll fits an int64_t, since the extended result is converted
    // back exactly.
    int64_t extended_roll(double b) {
        ext_b(ws) = double_to_extended(b);
        roll_extended(ws);
        int64_t n = 0;
        EXPECT_TRUE(extended_to_integer(ext_r(ws), n));
        return n;
    }
};

// The generator's own sequence from the clear-workspace link, computed
// independently of the code under test.
uint32_t lehmer(uint32_t link) { return uint32_t(uint64_t(link) * 16807 % 2147483647); }

TEST_F(RollTest, LinkAdvancesByTheLehmerStep) {
    EXPECT_EQ(random_link(ws), 16807u);
    // 16807 × 16807 = 282475249 is still below the modulus 2147483647, so this step needs no
    // reduction; the next one is the first that wraps.
    EXPECT_EQ(next_random(ws), 282475249u);
    EXPECT_EQ(next_random(ws), 1622650073u);
    EXPECT_EQ(next_random(ws), 984943658u);
    EXPECT_EQ(random_link(ws), 984943658u);
    // The largest link, one below the modulus. It acts as −1, so the step gives 2147483647 − 16807
    // = 2147466840.
    random_link(ws) = 2147483646;
    EXPECT_EQ(next_random(ws), lehmer(2147483646));
    random_link(ws) = 0;  // a link of 0 stays 0
    EXPECT_EQ(next_random(ws), 0u);
}

TEST_F(RollTest, DrawBelowALimitUsesOneOrTwoSteps) {
    // One step: link × N ÷ 2^31.
    EXPECT_EQ(random_below(10, ws), 282475249LL * 10 >> 31);
    EXPECT_EQ(random_link(ws), 282475249u);
    random_link(ws) = 16807;
    // The largest limit served by one step: the link moves once, and the result is 282475248.
    EXPECT_EQ(random_below(2147483647, ws), 282475249LL * 2147483647 >> 31);
    EXPECT_EQ(random_link(ws), 282475249u);
    // Two steps above 2^31 − 1, joined by a bitwise or.
    random_link(ws) = 16807;
    int64_t limit = int64_t(1) << 40;
    int64_t x = int64_t(282475249LL * 2147483647LL | 1622650073LL);
    EXPECT_EQ(random_below(limit, ws), x % limit);
    EXPECT_EQ(random_link(ws), 1622650073u);
}

TEST_F(RollTest, RollOfOneFromTheClearLink) {
    // The draw below 1 is 0 and the index origin adds 1. The link still advances although only one
    // answer is possible.
    EXPECT_EQ(roll_one(1, ws), 1);
    EXPECT_EQ(random_link(ws), 282475249u);
}

TEST_F(RollTest, SameLinkSameNumbers) {
    std::vector<int64_t> first, second;
    for (int i = 0; i < 20; ++i) first.push_back(roll_one(6, ws));
    random_link(ws) = 16807;
    for (int i = 0; i < 20; ++i) second.push_back(roll_one(6, ws));
    EXPECT_EQ(first, second);
    for (int64_t v : first) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 6);
    }
    // A generator stuck on one number would pass the equality and range checks above, so some
    // spread is required too.
    EXPECT_GT(std::set<int64_t>(first.begin(), first.end()).size(), 3u);
}

TEST_F(RollTest, IndexOriginZeroGivesZeroToNMinusOne) {
    set_index_origin(0);
    std::set<int64_t> seen;
    // The starting link is fixed, so these 200 draws are the same on each run and seeing all ten
    // values does not depend on luck.
    for (int i = 0; i < 200; ++i) seen.insert(roll_one(10, ws));
    EXPECT_EQ(seen, (std::set<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RollTest, ArgumentsBelowOneAreDomainErrors) {
    EXPECT_TRUE(fails_with_domain_error(0));
    EXPECT_TRUE(fails_with_domain_error(-5));
    EXPECT_TRUE(fails_with_domain_error(INT64_MIN));
}

TEST_F(RollTest, LargeLimitsTakeTwoSteps) {
    // 2^31 goes through extended precision: two steps of the link.
    int64_t n = int64_t(1) << 31;
    int64_t v = roll_one(n, ws);
    EXPECT_GE(v, 1);
    EXPECT_LE(v, n);
    EXPECT_EQ(random_link(ws), 1622650073u);

    // 2^53 and above: the two links joined as r1 × 2^32 + 2 × r2.
    random_link(ws) = 16807;
    int64_t big = int64_t(1) << 60;
    // Doubling the second link keeps it below 2^32, so the two parts share no bits. The first link
    // exceeds 2^28 = 268435456, which puts x above 2^60 and makes the remainder below do real
    // work.
    int64_t x = int64_t(uint64_t(282475249) << 32 | uint64_t(1622650073) << 1);
    EXPECT_EQ(roll_one(big, ws), x % big + 1);
    EXPECT_EQ(random_link(ws), 1622650073u);
}

TEST_F(RollTest, ExtendedRollRefusesAllButPositiveIntegers) {
    EXPECT_TRUE(extended_roll_fails(2.5));
    EXPECT_TRUE(extended_roll_fails(0));
    EXPECT_TRUE(extended_roll_fails(-3));
    EXPECT_TRUE(extended_roll_fails(0.5));
    EXPECT_TRUE(extended_roll_fails(1e-20));
    EXPECT_TRUE(extended_roll_fails(2147483648.5));
    EXPECT_TRUE(extended_roll_fails(1099511627776.5));  // 2^40 + 0.5
    EXPECT_EQ(random_link(ws), 16807u);                // a refused roll draws nothing
}

TEST_F(RollTest, ExtendedRollOfIntegersStaysInRange) {
    EXPECT_EQ(extended_roll(1), 1);
    EXPECT_EQ(random_link(ws), 282475249u);
    // 2147483647 and 2147483648 sit on either side of the one-step limit. The link is not reset
    // between limits.
    for (double limit : {3.0, 2147483647.0, 2147483648.0, 1e10, 1e15}) {
        int64_t n = extended_roll(limit);
        EXPECT_GE(n, 1) << limit;
        EXPECT_LE(double(n), limit) << limit;
    }
    // Beyond the integers: an integral value of at least 1 and below the limit.
    ext_b(ws) = double_to_extended(1e300);
    // A roll this large need not fit an int64_t, so the result is checked in extended form instead
    // of through extended_roll.
    roll_extended(ws);
    ExtendedValue r = ext_r(ws);
    ext_r(ws) = r;
    EXPECT_EQ(extended_floor_exact(ws), 0);
    // ext_a holds the rolled value for both comparisons; only ext_b changes, from the limit to
    // one.
    ext_a(ws) = r;
    ext_b(ws) = double_to_extended(1e300);
    EXPECT_EQ(extended_compare(ws), 4);
    ext_b(ws) = EXTENDED_ONE;
    EXPECT_EQ(extended_compare(ws), 0);
    set_index_origin(0);
    random_link(ws) = 16807;
    EXPECT_EQ(extended_roll(1), 0);
}

// The integer loop, by primitive.
struct IntLoopCase {
    unsigned index;
    std::vector<int64_t> argument;
    std::vector<int64_t> expected;
};

TEST_F(RollTest, IntegerLoopCases) {
    // With one argument, SCALAR_TIMES gives the sign, SCALAR_RESIDUE the magnitude and
    // SCALAR_BINOMIAL the factorial. The extremes are the last that fit: 20! and the negation of
    // INT64_MAX.
    const IntLoopCase cases[] = {
        {SCALAR_PLUS, {3, -4, 0}, {3, -4, 0}},
        {SCALAR_FLOOR, {3, -4, 0}, {3, -4, 0}},
        {SCALAR_CEILING, {INT64_MIN, INT64_MAX}, {INT64_MIN, INT64_MAX}},
        {SCALAR_TIMES, {7, -7, 0, INT64_MIN}, {1, -1, 0, -1}},
        {SCALAR_MINUS, {5, -5, 0, INT64_MAX}, {-5, 5, 0, -INT64_MAX}},
        {SCALAR_RESIDUE, {5, -5, 0}, {5, 5, 0}},
        {SCALAR_BINOMIAL, {0, 1, 5, 20}, {1, 1, 120, 2432902008176640000}},
        {SCALAR_ZERO, {9, -9}, {0, 0}},
        {SCALAR_ROLL, {1, 1, 1}, {1, 1, 1}},
    };
    for (const IntLoopCase& c : cases) {
        // 99 is no case's expected value, so an element the loop skips is noticed.
        std::vector<int64_t> result(c.argument.size(), 99);
        // The loop receives the addresses of r and s, so each case makes new pointers and the
        // outcome is read from the vector.
        uint8_t* r = reinterpret_cast<uint8_t*>(result.data());
        uint8_t* s = reinterpret_cast<uint8_t*>(const_cast<int64_t*>(c.argument.data()));
        EXPECT_EQ(monadic_int_loop(4 * c.index, &r, &s, c.argument.size(), ws), KERNEL_DONE) << c.index;
        EXPECT_EQ(result, c.expected) << c.index;
    }
}

TEST_F(RollTest, IntegerLoopLeavesOverflowToFloat) {
    // The negation and magnitude of INT64_MIN are 2^63, one more than INT64_MAX, and 21! is about
    // 5.1 × 10^19, also too large.
    const std::pair<unsigned, int64_t> overflows[] = {
        {SCALAR_MINUS, INT64_MIN}, {SCALAR_RESIDUE, INT64_MIN}, {SCALAR_BINOMIAL, 21}};
    for (auto [index, value] : overflows) {
        // The leading 1 is valid for all three primitives, so the overflow comes from the second
        // element.
        int64_t argument[2] = {1, value};
        int64_t result[2];
        uint8_t* r = reinterpret_cast<uint8_t*>(result);
        uint8_t* s = reinterpret_cast<uint8_t*>(argument);
        EXPECT_EQ(monadic_int_loop(4 * index, &r, &s, 2, ws), ELEMENT_OVERFLOW) << index;
    }
    int64_t argument[1] = {1};
    int64_t result[1];
    uint8_t* r = reinterpret_cast<uint8_t*>(result);
    uint8_t* s = reinterpret_cast<uint8_t*>(argument);
    // Division has no integer loop at all, so even 1, whose reciprocal is an integer, is turned
    // down.
    EXPECT_EQ(monadic_int_loop(4 * SCALAR_DIVIDE, &r, &s, 1, ws), KERNEL_NO_OPERATION);
}

TEST_F(RollTest, IntegerLoopDomainErrors) {
    for (auto [index, value] : {std::pair<unsigned, int64_t>{SCALAR_ROLL, 0}, {SCALAR_BINOMIAL, -1}}) {
        int64_t argument[1] = {value};
        int64_t result[1];
        uint8_t* r = reinterpret_cast<uint8_t*>(result);
        uint8_t* s = reinterpret_cast<uint8_t*>(argument);
        ws->error_code = 0;
        // Unlike overflow, a domain error leaves the loop by a jump, so there is no status to
        // test.
        EXPECT_THROW(monadic_int_loop(4 * index, &r, &s, 1, ws), ExecutorJump);
        EXPECT_EQ(ws->error_code, ERR_DOMAIN);
    }
}

TEST_F(RollTest, NotWordsComplementEveryWordOfA65ElementVector) {
    // Elements are packed from the high bit down, so 65 of them fill one word and the top bit of a
    // second.
    uint64_t argument[2] = {0xF0F0F0F0F0F0F0F0u, uint64_t(1) << 63};
    uint64_t result[2] = {0, 0};
    uint8_t* r = reinterpret_cast<uint8_t*>(result);
    uint8_t* s = reinterpret_cast<uint8_t*>(argument);
    EXPECT_EQ(bool_not_words(&r, &s, 65), KERNEL_DONE);
    EXPECT_EQ(result[0], 0x0F0F0F0F0F0F0F0Fu);
    // The shift drops the other 63 bits, which lie past the vector's end.
    EXPECT_EQ(result[1] >> 63, 0u);  // the 65th element
}

}  // namespace
