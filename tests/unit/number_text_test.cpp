// Number text: digits, rounding, the choice of form, and the text buffer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/char_tables.h"
#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "workspace_fixture.h"

namespace {

// Checks number formatting on two levels: functions that write into an array supplied by the
// caller and return a length, then functions that go through the workspace's text buffer and take
// their precision from a system variable. shown() turns the resulting APL characters back into
// UTF-8 for comparison. The buffer tests depend on their fixture setting up the system variables
// first.
std::string shown(const uint8_t* text, size_t n) { return apl_to_utf8(text, n); }

std::string formatted(double x, int precision, NumberForm form = NUMBER_FORM_CHOOSE) {
    uint8_t out[NUMBER_TEXT_MAX];
    // Only the returned length tells how much of the array is text; the rest is uninitialized.
    return shown(out, format_double(x, precision, form, out));
}

// Precision counts significant digits, but integers such as 1234567890 at precision 1 stay whole;
// 1E16 is already in exponent form. Rounding comes before the choice of form: 99999.51 at 5
// becomes 100000, six digits where five are allowed, so 1E5. The stored double decides what is a
// half: 0.45 lies just above one and gives 0.5, 0.95 just below and gives 0.9.
TEST(NumberTextTest, ChosenForm) {
    struct Case {
        double x;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},
        {-0.0, 10, "0"},
        {1, 10, "1"},
        {-1, 10, "¯1"},
        {0.5, 10, "0.5"},
        {-0.5, 10, "¯0.5"},
        {1.0 / 3, 10, "0.3333333333"},
        {2.0 / 3, 10, "0.6666666667"},
        {2.0 / 3, 5, "0.66667"},
        {2.0 / 3, 15, "0.666666666666667"},
        {123.456, 5, "123.46"},
        {123.456, 10, "123.456"},
        {0.0001, 10, "0.0001"},
        {0.00001, 10, "1E¯5"},
        {0.000015, 10, "1.5E¯5"},
        {1234567890, 1, "1234567890"},
        {123456789012345, 5, "123456789012345"},
        {1e15, 10, "1000000000000000"},
        {3.0000000000000004, 10, "3"},
        {1e16, 10, "1E16"},
        {1.5e16, 10, "1.5E16"},
        {4611686018427387904.0, 10, "4.611686018E18"},
        {99999.99999999, 10, "100000"},
        {99999.99999999, 5, "1E5"},
        {99999.5, 5, "99999"},
        {99999.51, 5, "1E5"},
        {12345.6, 5, "12346"},
        {123456.7, 5, "1.2346E5"},
        {-123456.7, 5, "¯1.2346E5"},
        {1e-300, 10, "1E¯300"},
        {DBL_MAX, 10, "1.797693135E308"},
        {-DBL_MAX, 10, "¯1.797693135E308"},
        // More than one half rounds up, away from zero; exactly one half
        // or less is dropped.
        {0.125, 2, "0.12"},
        {123.5, 3, "123"},
        {-123.5, 3, "¯123"},
        {123.50000000001, 3, "124"},
        {0.0625, 3, "0.0625"},
        {0.0625, 2, "0.062"},
        {0.1875, 2, "0.19"},
        {2.5, 1, "2"},
        {3.5, 1, "3"},
        {2.5000000001, 1, "3"},
        {0.45, 1, "0.5"},
        {0.95, 1, "0.9"},
        {9.5, 1, "9"},
        {9.75, 1, "1E1"},
        {0.96, 1, "1"},
        {0.1 + 0.2, 15, "0.3"},
        // Subnormals keep their true value.
        {std::numeric_limits<double>::denorm_min(), 10, "4.940656458E¯324"},
        {1e-310, 10, "1E¯310"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatted(c.x, c.precision), c.text) << c.x << " at " << c.precision;
}

// The sign bit alone decides the sign shown, even for a NaN.
TEST(NumberTextTest, InfinitiesAndNaNsShowTheLargestDouble) {
    EXPECT_EQ(formatted(INFINITY, 10), "1.797693135E308");
    EXPECT_EQ(formatted(-INFINITY, 10), "¯1.797693135E308");
    EXPECT_EQ(formatted(std::nan(""), 10), "1.797693135E308");
    EXPECT_EQ(formatted(-std::nan(""), 10), "¯1.797693135E308");
}

// One digit stands before the point and precision - 1 after it, zeros included; at precision 1 the
// point goes too. The exponent is that of the rounded value: 9.96 at 2 becomes 10, so 1.
TEST(NumberTextTest, ExponentFormWritesEveryDigit) {
    struct Case {
        double x;
        int precision;
        const char* text;
        int exponent;
    };
    const Case cases[] = {
        {1, 10, "1.000000000E0", 0},
        {0, 10, "0.000000000E0", 0},
        {0, 1, "0E0", 0},
        {0.5, 10, "5.000000000E¯1", -1},
        {123.456, 10, "1.234560000E2", 2},
        {-2, 3, "¯2.00E0", 0},
        {7, 1, "7E0", 0},
        {9.96, 2, "1.0E1", 1},
    };
    for (const Case& c : cases) {
        uint8_t out[NUMBER_TEXT_MAX];
        // No case expects 99, so an exponent left unwritten fails the comparison.
        int exponent = 99;
        size_t n = format_double(c.x, c.precision, NUMBER_FORM_EXPONENT, out, &exponent);
        EXPECT_EQ(shown(out, n), c.text) << c.x;
        EXPECT_EQ(exponent, c.exponent) << c.x;
    }
}

TEST(NumberTextTest, ExponentIsReportedOnlyForTheExponentForm) {
    int exponent = 99;
    uint8_t out[NUMBER_TEXT_MAX];
    format_double(123456.7, 5, NUMBER_FORM_CHOOSE, out, &exponent);
    EXPECT_EQ(exponent, 5);
    format_double(0.00001, 10, NUMBER_FORM_CHOOSE, out, &exponent);
    EXPECT_EQ(exponent, -5);
    // The variable still holds -5 from the call before, so the 0 shows that the plain form stores
    // it. It is not the decimal exponent of 123.456, which is 2.
    format_double(123.456, 10, NUMBER_FORM_CHOOSE, out, &exponent);
    EXPECT_EQ(exponent, 0);
    format_double(42, 10, NUMBER_FORM_CHOOSE, out, &exponent);
    EXPECT_EQ(exponent, 0);
}

TEST(NumberTextTest, LongestTextsFitTheRoom) {
    const double values[] = {-DBL_MAX, -1.2345678901234567e-300, -0.00012345678901234567,
                             -123456789012345.67, -9007199254740991.0};
    for (double x : values) {
        uint8_t out[NUMBER_TEXT_MAX];
        EXPECT_LE(format_double(x, MAX_PRINT_PRECISION, NUMBER_FORM_EXPONENT, out), NUMBER_TEXT_MAX);
        EXPECT_LE(format_double(x, MAX_PRINT_PRECISION, NUMBER_FORM_CHOOSE, out), NUMBER_TEXT_MAX);
    }
}

TEST(NumberTextTest, Integers) {
    uint8_t out[NUMBER_TEXT_MAX];
    EXPECT_EQ(shown(out, format_integer(0, out)), "0");
    EXPECT_EQ(shown(out, format_integer(-45, out)), "¯45");
    // INT64_MIN has no positive counterpart in 64 bits, so plain negation cannot supply its
    // digits.
    EXPECT_EQ(shown(out, format_integer(INT64_MIN, out)), "¯9223372036854775808");
    EXPECT_EQ(shown(out, format_integer(INT64_MAX, out)), "9223372036854775807");
}

class NumberBufferTest : public WorkspaceTest {
protected:
    void SetUp() override {
        // The base class must run first, since ws is used on the next line.
        WorkspaceTest::SetUp();
        init_system_variables(ws);
    }
    std::string buffer_text() { return shown(text_buffer_chars(ws), text_buffer_length(ws)); }
    void set_pp(uint64_t pp) { sysvar_entry(ws, SYSVAR_PP).value = pp; }
};

TEST_F(NumberBufferTest, DoubleToTextUsesPrintPrecision) {
    double_to_text(1.0 / 3, NUMBER_FORM_CHOOSE, ws);
    EXPECT_EQ(buffer_text(), "0.3333333333");
    EXPECT_EQ(text_buffer_chars(ws)[text_buffer_length(ws)], APL_BLANK);
    set_pp(5);
    EXPECT_EQ(double_to_text(123456.7, NUMBER_FORM_CHOOSE, ws), 5);
    EXPECT_EQ(buffer_text(), "1.2346E5");
    EXPECT_EQ(double_to_text(0.5, NUMBER_FORM_EXPONENT, ws), -1);
    EXPECT_EQ(buffer_text(), "5.0000E¯1");
}

TEST_F(NumberBufferTest, FullPrecisionBitOverridesPrintPrecision) {
    set_pp(3);
    // While SF_TRANSIENT is set, 15 digits are written whatever the print precision says.
    ws->state_flags |= SF_TRANSIENT;
    double_to_text(1.0 / 3, NUMBER_FORM_CHOOSE, ws);
    EXPECT_EQ(buffer_text(), "0.333333333333333");
    ws->state_flags &= uint16_t(~SF_TRANSIENT);
    double_to_text(1.0 / 3, NUMBER_FORM_CHOOSE, ws);
    EXPECT_EQ(buffer_text(), "0.333");
}

TEST_F(NumberBufferTest, AppendFormattedNumber) {
    // The destination lies above the heap's top, clear of the blocks in use.
    uint64_t dest = ws->heap_top + 64;
    uint64_t end = append_formatted_number(-1234, dest, ws);
    EXPECT_EQ(end, dest + 5);
    EXPECT_EQ(shown(ws_ptr(ws, dest), 5), "¯1234");
    // The returned end serves as the next destination, so the 7 lands directly behind ¯1234 with
    // no blank between, while the text buffer holds just the last number.
    end = append_formatted_number(7, end, ws);
    EXPECT_EQ(shown(ws_ptr(ws, dest), end - dest), "¯12347");
    EXPECT_EQ(buffer_text(), "7");
}

}  // namespace
