// Number scanning: the type a run gets, the values it holds (correctly
// rounded, with the range limits), where a run stops, and the run limits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/number_scan.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/line_record.h"
#include "workspace_fixture.h"

namespace {

// Feeds APL texts to the number scanner and compares the types, counts and bit patterns it leaves
// in the workspace. scan() converts UTF-8 to APL characters, passes the first one separately and
// the rest through a cursor, and records how many were taken. The results stay in the workspace
// for word(), integers() and floats() to decode, so a test reads them before it scans again. Other
// tests call the classifier and the digit, exponent and decimal helpers directly.
class NumberScanTest : public WorkspaceTest {
protected:
    // Scans `utf8` in the values-only mode; returns how the run ended.
    ScanOutcome scan(const std::string& utf8) {
        // The text must not be empty: text[0] is read at once and size() - 1 would wrap round. It
        // is a member because the cursor points into it.
        text = utf8_to_apl(utf8);
        CommandCursor t{text.data() + 1, text.size() - 1};
        ScanOutcome r = scan_numeric_constant(text[0], t, nullptr, ws->heap_top + 8, ws);
        // The first character counts as taken although the cursor never held it: for 12+3 one
        // character is left, so 4 - 1 = 3.
        consumed = text.size() - t.left;
        return r;
    }

    uint64_t word(uint64_t i) {
        uint64_t v = 0;
        // Payload words are stored highest byte first; shifting makes the result independent of
        // the host's byte order.
        for (int k = 0; k < 8; ++k) v = v << 8 | ws_ref<uint8_t>(ws, scan_payload(ws) + 8 * i + k);
        return v;
    }
    std::vector<int64_t> integers() {
        std::vector<int64_t> out;
        // Reads one word per element, so it does not suit a Boolean run, which packs 64 elements
        // into a word.
        for (uint64_t i = 0; i < scan_count(ws); ++i) out.push_back(int64_t(word(i)));
        return out;
    }
    std::vector<double> floats() {
        std::vector<double> out;
        for (uint64_t i = 0; i < scan_count(ws); ++i) {
            uint64_t bits = word(i);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            out.push_back(d);
        }
        return out;
    }

    std::vector<uint8_t> text;
    uint64_t consumed = 0;
};

TEST_F(NumberScanTest, BooleanRunIsPackedFirstElementHighest) {
    scan("0 1 1 0");
    EXPECT_EQ(scan_type(ws), CONST_BOOLEAN);
    EXPECT_EQ(scan_count(ws), 4u);
    EXPECT_EQ(word(0), 0x6000000000000000u);

    std::string run;
    // Ones fall on elements 0, 3, 6 and so on. Elements 64 to 69 spill into the second word as
    // 001001, hence 0x24 in its top byte.
    for (int i = 0; i < 70; ++i) run += i % 3 == 0 ? "1 " : "0 ";
    scan(run);
    EXPECT_EQ(scan_type(ws), CONST_BOOLEAN);
    EXPECT_EQ(scan_count(ws), 70u);
    EXPECT_EQ(word(0), 0x9249249249249249u);
    EXPECT_EQ(word(1), 0x2400000000000000u);  // 6 elements, then zero padding
}

// One element other than an unsigned 0 or 1 makes the whole run integer; the sign is enough, as ¯0
// shows. 9007199254740993 is 2^53 + 1, which would come back changed if it passed through a
// double. The magnitude 2^63 fits only with a minus sign; without one the run is float.
TEST_F(NumberScanTest, IntegerRuns) {
    struct Case {
        const char* text;
        std::vector<int64_t> values;
    } cases[] = {
        {"0 1 2", {0, 1, 2}},
        {"10", {10}},
        {"11", {11}},
        {"¯0", {0}},
        {"¯1 007", {-1, 7}},
        {"3000000000", {3000000000}},
        {"9007199254740993", {9007199254740993}},
        {"9223372036854775807", {std::numeric_limits<int64_t>::max()}},
        {"¯9223372036854775808", {std::numeric_limits<int64_t>::min()}},
    };
    for (const Case& c : cases) {
        scan(c.text);
        EXPECT_EQ(scan_type(ws), CONST_INTEGER) << c.text;
        EXPECT_EQ(integers(), c.values) << c.text;
    }
}

// A point or an exponent makes the whole run float, so 1 2.5 gives 1.0 and 2.5. Values too large
// are clamped to the largest double, keeping their sign.
TEST_F(NumberScanTest, FloatRunsAreCorrectlyRounded) {
    struct Case {
        const char* text;
        std::vector<double> values;
    } cases[] = {
        {"1.0", {1.0}},
        {"1E0", {1.0}},
        {"2e¯3", {0.002}},
        {".5 ¯.25", {0.5, -0.25}},
        {"0.1 0.2 0.3", {0.1, 0.2, 0.3}},
        {"1 2.5", {1.0, 2.5}},
        {"9223372036854775808", {9223372036854775808.0}},
        {"12345678901234567890123", {12345678901234567890123.0}},
        // Just above the midpoint of 2^53 and 2^53 + 2: digits past the
        // 19th decide the rounding.
        {"9007199254740993.0000000000000001", {9007199254740994.0}},
        {"2.2250738585072014E¯308", {DBL_MIN}},
        {"1.7976931348623157E308", {DBL_MAX}},
        {"4.9406564584124654E¯300", {4.9406564584124654E-300}},
        {"1E309", {DBL_MAX}},
        {"¯1E309", {-DBL_MAX}},
        {"1E99999", {DBL_MAX}},
        {"1E¯330", {0.0}},
        {"1E¯310", {1e-310}},
        {"4.9406564584124654E¯324", {4.9406564584124654E-324}},
        {"0E999", {0.0}},
        {"¯0.0", {0.0}},
    };
    for (const Case& c : cases) {
        scan(c.text);
        EXPECT_EQ(scan_type(ws), CONST_FLOAT) << c.text;
        std::vector<double> got = floats();
        ASSERT_EQ(got.size(), c.values.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.values[i]) << c.text;
            // -0.0 compares equal to 0.0, so the sign bit needs its own check; ¯0.0 must give
            // positive zero.
            EXPECT_FALSE(std::signbit(got[i]) && got[i] == 0) << c.text;
        }
    }
}

// An E with no digits after it is not part of the number: 1E¯x yields 1 and returns the E with 2
// characters taken, so the characters examined beyond it stay in the text. A point or high minus
// that cannot continue the run is reported as stray.
TEST_F(NumberScanTest, WhereARunEnds) {
    struct Case {
        const char* text;
        ScanEnd kind;
        const char* stop;      // the character returned, as UTF-8
        uint64_t consumed;     // characters taken from the text
        uint64_t count;
    } cases[] = {
        {"1 2 3", SCAN_TEXT_ENDED, "", 5, 3},
        {"1 2 ", SCAN_TEXT_ENDED, "", 4, 2},
        {"12+3", SCAN_NEXT_CHAR, "+", 3, 1},
        {"1 2 X", SCAN_NEXT_CHAR, "X", 5, 2},
        {"1E", SCAN_NEXT_CHAR, "E", 2, 1},
        {"1Ex", SCAN_NEXT_CHAR, "E", 2, 1},
        {"1E¯x", SCAN_NEXT_CHAR, "E", 2, 1},
        {"1.5.3", SCAN_STRAY_CHAR, ".", 4, 1},
        {"1¯2", SCAN_STRAY_CHAR, "¯", 2, 1},
        {"1 ¯", SCAN_STRAY_CHAR, "¯", 3, 1},
        {"1 ¯ 2", SCAN_STRAY_CHAR, "¯", 3, 1},
        {".×", SCAN_STRAY_CHAR, ".", 1, 0},
        {"1E5.3", SCAN_STRAY_CHAR, ".", 4, 1},
    };
    for (const Case& c : cases) {
        ScanOutcome r = scan(c.text);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        if (c.kind != SCAN_TEXT_ENDED) {
            EXPECT_EQ(apl_to_utf8(&r.c, 1), c.stop) << c.text;
        }
        EXPECT_EQ(consumed, c.consumed) << c.text;
        // A count of 0 marks the case where no number was completed; the stored count is not
        // checked then.
        if (c.count) {
            EXPECT_EQ(scan_count(ws), c.count) << c.text;
        }
    }
}

TEST_F(NumberScanTest, StrayCharacterClosesTheRunSoFar) {
    scan("1.5.3");
    EXPECT_EQ(scan_type(ws), CONST_FLOAT);
    EXPECT_EQ(floats(), std::vector<double>{1.5});
    scan("1¯2");
    EXPECT_EQ(scan_type(ws), CONST_BOOLEAN);
    EXPECT_EQ(word(0) >> 63, 1u);
    scan("1E5.3");
    EXPECT_EQ(floats(), std::vector<double>{1e5});
}

// The classifier works from the characters alone, without a workspace. Leading zeros leave 01
// Boolean while 10 is integer, and the + in 1 2+3.5 ends the run before the point could make it
// float.
TEST_F(NumberScanTest, Classification) {
    struct Case {
        const char* text;
        uint8_t type;
    } cases[] = {
        {"0", CONST_BOOLEAN},   {"1", CONST_BOOLEAN},  {"00", CONST_BOOLEAN},  {"01", CONST_BOOLEAN},
        {"0 1 1 0", CONST_BOOLEAN}, {"10", CONST_INTEGER}, {"11", CONST_INTEGER}, {"2", CONST_INTEGER},
        {"¯1", CONST_INTEGER},  {"1¯", CONST_FLOAT},   {"1.0", CONST_FLOAT},   {"1 2.", CONST_FLOAT},
        {"1E5", CONST_FLOAT},   {"1e¯5", CONST_FLOAT}, {"1E", CONST_BOOLEAN},  {"2Ex", CONST_INTEGER},
        {"1 2+3.5", CONST_INTEGER},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> t = utf8_to_apl(c.text);
        EXPECT_EQ(classify_numeric_run(t.data(), t.size()), c.type) << c.text;
    }
}

// The limits are those of 32-bit integers: 0x7FFFFFFF is the largest positive mantissa without
// NF_FLOAT, 0x80000000 the largest negative one. Scanned integer runs reach 64 bits all the same.
TEST_F(NumberScanTest, DecimalFlagRules) {
    struct Case {
        uint64_t mantissa;
        uint32_t flags_in;
        uint32_t flags_out;  // bits 6 and 7
    } cases[] = {
        {0, 0, 0},
        {1, 0, 0},
        {2, 0, NF_NOT_BOOLEAN},
        {0x7FFFFFFF, 0, NF_NOT_BOOLEAN},
        {0x80000000, 0, NF_NOT_BOOLEAN | NF_FLOAT},
        {0x80000000, NF_NEGATIVE, NF_NOT_BOOLEAN},
        {0x80000001, NF_NEGATIVE, NF_NOT_BOOLEAN | NF_FLOAT},
        {uint64_t(1) << 32, 0, NF_NOT_BOOLEAN | NF_FLOAT},
        {1, NF_EXPONENT_OVERFLOW, NF_FLOAT},
    };
    for (const Case& c : cases) {
        uint32_t flags = c.flags_in;
        std::string text = std::to_string(c.mantissa);
        decimal_to_extended(flags, c.mantissa, 0, text, ws);
        EXPECT_EQ(flags & NF_RUN_FLAGS, c.flags_out) << c.mantissa;
    }
}

TEST_F(NumberScanTest, DecimalValueIsLeftInR) {
    uint32_t flags = 0;
    double v = decimal_to_extended(flags, 25, -1, "2.5", ws);
    EXPECT_EQ(v, 2.5);
    const ExtendedValue& r = ext_r(ws);
    EXPECT_EQ(r.sign_exponent, EXTENDED_BIAS + 1);
    // 2.5 is 1.25 × 2^1, so the exponent is the bias plus 1. The leading 1 is stored: binary 1.01
    // puts 1010, or 0xA, in the top four bits.
    EXPECT_EQ(extended_mantissa(r), uint64_t(0xA) << 60);
}

TEST_F(NumberScanTest, DigitAndExponentHelpers) {
    uint64_t m = 922337203685477580;
    EXPECT_TRUE(accumulate_digit(7, m));
    EXPECT_EQ(m, uint64_t(std::numeric_limits<int64_t>::max()));
    uint64_t full = 922337203685477580;
    // A 7 gives exactly 2^63 - 1; an 8 would pass it, so the digit is refused and the mantissa
    // stays as it was.
    EXPECT_FALSE(accumulate_digit(8, full));
    EXPECT_EQ(full, 922337203685477580u);

    uint32_t flags = NF_NEGATIVE_EXPONENT;
    // The flag negates the first argument before the second is added: -3 + -2 = -5.
    EXPECT_EQ(combine_exponent(3, -2, flags), -5);
    EXPECT_EQ(flags & (NF_FLOAT | NF_EXPONENT_OVERFLOW), NF_FLOAT);
    flags = 0;
    combine_exponent(32767, 1, flags);
    EXPECT_TRUE(flags & NF_EXPONENT_OVERFLOW);
}

TEST_F(NumberScanTest, RunsLongerThanAShortCountInValuesOnlyMode) {
    std::string run;
    // 65536 is one more than an unsigned 16-bit count can hold. At 64 elements a word, the last
    // word is number 1023.
    for (int i = 0; i < 65536; ++i) run += "1 ";
    scan(run);
    EXPECT_EQ(scan_type(ws), CONST_BOOLEAN);
    EXPECT_EQ(scan_count(ws), 65536u);
    EXPECT_EQ(word(1023), ~uint64_t(0));
}

TEST_F(NumberScanTest, ValuesOnlyModeRunsOutOfSpaceWithWsFull) {
    std::string run;
    // The 2s force an integer run at 8 bytes an element, 1,600,000 bytes in all; ones would be
    // packed into bits.
    for (int i = 0; i < 200000; ++i) run += "2 ";
    EXPECT_THROW(scan(run), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_WS_FULL);
}

}  // namespace
