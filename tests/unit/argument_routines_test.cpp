// The argument checks and small builders shared by the system functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/argument_routines.h"
#include "workspace_fixture.h"

namespace {

// Runs the argument checks and builders against a real workspace. A test loads an argument through
// ints, reals or text, which all go through load to push an array and set a cursor on it, then
// calls the routine, which finds its argument through that cursor. Routines that refuse an
// argument raise an error, and error_code_of turns it into a code to compare, 0 meaning none was
// raised. One test can load the same cursor again and again, and each check sees the latest array.
class ArgumentRoutinesTest : public WorkspaceTest {
protected:
    // Pushes an array and loads it into `cursor`.
    void load(uint64_t cursor, uint8_t type, const std::vector<uint64_t>& shape, const void* data, size_t bytes) {
        // The array must be on the stack before the cursor is set, since the cursor is given what
        // push_array returns.
        cursor_init(0, cursor, push_array(type, shape, data, bytes), ws);
    }
    // The shape is given apart from the values so that the same numbers can be a scalar ({}), a
    // vector or a matrix. The product of the shape must equal the number of values, because the
    // byte count comes from the values alone.
    void ints(uint64_t cursor, const std::vector<int64_t>& v, const std::vector<uint64_t>& shape) {
        load(cursor, TYPE_INT, shape, v.data(), 8 * v.size());
    }
    // Makes a vector even for one value, so {3.0} arrives as a one-element vector and not as a
    // scalar.
    void reals(uint64_t cursor, const std::vector<double>& v) {
        load(cursor, TYPE_FLOAT, {v.size()}, v.data(), 8 * v.size());
    }
    // The length is taken after translation to the APL character set, where a character such as ⎕
    // no longer has its several UTF-8 bytes.
    void text(uint64_t cursor, const std::string& utf8) {
        std::vector<uint8_t> c = utf8_to_apl(utf8);
        load(cursor, TYPE_CHAR, {c.size()}, c.data(), c.size());
    }
};

// The run is built from consecutive codes, so the expected alphabet also depends on A to Z lying
// side by side in the APL character set. The returned pointer is one past the last code written.
TEST_F(ArgumentRoutinesTest, FillCodeRunBuildsTheAlphabet) {
    uint8_t out[27] = {};
    uint8_t* end = fill_code_run(26, utf8_to_apl("A")[0], out);
    EXPECT_EQ(end, out + 26);
    EXPECT_EQ(apl_to_utf8(out, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// The time is milliseconds since midnight and the date is the decimal number MMDDYY. 45296789 is
// 12 h (43200000), 34 min (2040000), 56 s and 789 ms; 120526 is month 12, day 5, year 26. Years up
// to 90 fall in the 2000s and 91 falls in the 1900s, which the second and third cases pin down
// from both sides.
TEST_F(ArgumentRoutinesTest, SplitDateTimeTurnsTwoDigitYearsAtThePivot) {
    struct Case {
        uint32_t ms, date;
        int64_t expect[TIME_STAMP_COUNT];
    };
    const Case cases[] = {
        {45296789, 120526, {2026, 12, 5, 12, 34, 56, 789}},
        {0, 10190, {2090, 1, 1, 0, 0, 0, 0}},
        {86399999, 123191, {1991, 12, 31, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        int64_t out[TIME_STAMP_COUNT];
        split_date_time(c.ms, c.date, out);
        EXPECT_EQ(std::vector<int64_t>(out, out + TIME_STAMP_COUNT),
                  std::vector<int64_t>(c.expect, c.expect + TIME_STAMP_COUNT))
            << c.date;
    }
}

// A one-element vector passes as a scalar. Two elements give a length error although both are
// Boolean, and the character 1 is refused as not numeric.
TEST_F(ArgumentRoutinesTest, BooleanRightScalar) {
    ints(RIGHT_CURSOR_POS, {1}, {1});
    EXPECT_EQ(error_code_of([&] { EXPECT_EQ(boolean_right_scalar(ws), 1); }), 0u);
    ints(RIGHT_CURSOR_POS, {2}, {});
    EXPECT_EQ(error_code_of([&] { boolean_right_scalar(ws); }), ERR_DOMAIN);
    ints(RIGHT_CURSOR_POS, {1, 1}, {2});
    EXPECT_EQ(error_code_of([&] { boolean_right_scalar(ws); }), ERR_LENGTH);
    text(RIGHT_CURSOR_POS, "1");
    EXPECT_EQ(error_code_of([&] { boolean_right_scalar(ws); }), ERR_DOMAIN);
}

// A float is accepted when its value is whole, so 3.0 gives 3 and 2.5 is a domain error. Two
// elements give a rank error here, where the Boolean check on the right argument gives a length
// error.
TEST_F(ArgumentRoutinesTest, IntegerLeftScalar) {
    reals(LEFT_CURSOR_POS, {3.0});
    EXPECT_EQ(integer_left_scalar(ws), 3);
    reals(LEFT_CURSOR_POS, {2.5});
    EXPECT_EQ(error_code_of([&] { integer_left_scalar(ws); }), ERR_DOMAIN);
    ints(LEFT_CURSOR_POS, {1, 2}, {2});
    EXPECT_EQ(error_code_of([&] { integer_left_scalar(ws); }), ERR_RANK);
    text(LEFT_CURSOR_POS, "1");
    EXPECT_EQ(error_code_of([&] { integer_left_scalar(ws); }), ERR_DOMAIN);
}

// The check passes over the elements, yet the caller must still be able to read them from the
// start. An empty list is valid, a negative element is a domain error, and a 1 by 2 matrix is a
// rank error even though its values are fine.
TEST_F(ArgumentRoutinesTest, SmallIntegerListLeft) {
    ints(LEFT_CURSOR_POS, {3, 0, 7}, {3});
    EXPECT_EQ(error_code_of([&] { small_integer_list_left(ws); }), 0u);
    EXPECT_EQ(cursor_next_integer(LEFT_CURSOR_POS, ws), 3) << "the cursor is back at the first element";
    ints(LEFT_CURSOR_POS, {}, {0});
    EXPECT_EQ(error_code_of([&] { small_integer_list_left(ws); }), 0u);
    ints(LEFT_CURSOR_POS, {1, -1}, {2});
    EXPECT_EQ(error_code_of([&] { small_integer_list_left(ws); }), ERR_DOMAIN);
    ints(LEFT_CURSOR_POS, {1, 2}, {1, 2});
    EXPECT_EQ(error_code_of([&] { small_integer_list_left(ws); }), ERR_RANK);
    text(LEFT_CURSOR_POS, "12");
    EXPECT_EQ(error_code_of([&] { small_integer_list_left(ws); }), ERR_DOMAIN);
}

// Reading ends at a blank, so "123 45" gives 123. A digit run broken by another character gives
// -1, while empty text gives 0 and so cannot be told from a typed 0.
TEST_F(ArgumentRoutinesTest, ReadDecimalFromText) {
    struct Case {
        const char* text;
        int64_t value;
    };
    const Case cases[] = {{"123 45", 123}, {"12x", -1}, {"", 0}, {"7", 7}};
    for (const Case& c : cases) {
        std::vector<uint8_t> t = utf8_to_apl(c.text);
        CommandCursor cursor{t.data(), t.size()};
        EXPECT_EQ(read_decimal_from_text(cursor), c.value) << c.text;
    }
}

// The name is passed through the workspace's name buffer, so put_name_in_buffer must come before
// each lookup; only its length is an argument. A name that is not stored gives -1, and start is
// set to the table's position in that case too.
TEST_F(ArgumentRoutinesTest, FindStoredVariableSlot) {
    struct Case {
        const char* name;
        int64_t position;
    };
    const Case cases[] = {{"⎕LX", 0}, {"⎕IO", 32}, {"⎕MC", 320}, {"⎕XY", -1}, {"ABCDEFGH", -1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> n = utf8_to_apl(c.name);
        put_name_in_buffer(n.data(), unsigned(n.size()), ws);
        uint64_t start = 0;
        EXPECT_EQ(find_stored_variable_slot(unsigned(n.size()), start, ws), c.position) << c.name;
        EXPECT_EQ(start, SYSVAR_TABLE_POS);
    }
}

// The 12 characters hold runs of 2, 4, 0 and 3 between three carriage returns, so the longest is
// 4; the last run counts its blanks. Trimming returns the end of what remains: the blanks at 10
// and 11 go, leaving 10, and a range of nothing but blanks comes back as its own start.
TEST_F(ArgumentRoutinesTest, DelimitedRunsAndTrailingFill) {
    text(RIGHT_CURSOR_POS, "AB\rCDEF\r\rG  ");
    uint64_t fills = 0;
    EXPECT_EQ(longest_delimited_run(fills, FillElement{APL_CARRIAGE_RETURN, 0}, ws), 4u);
    EXPECT_EQ(fills, 3u);
    EXPECT_EQ(trim_trailing_fill(0, 12, FillElement{APL_BLANK, 0}, ws), 10u);
    EXPECT_EQ(trim_trailing_fill(10, 12, FillElement{APL_BLANK, 0}, ws), 10u);
    // The zeros at 1 and 5 leave runs of 1, 3 and 0. The fill count is set afresh by each call,
    // hence 2 and not 5.
    reals(RIGHT_CURSOR_POS, {1, 0, 2.5, 3, 1e-16, 0});
    EXPECT_EQ(longest_delimited_run(fills, FillElement{0, 0}, ws), 3u) << "1E¯16 is not tolerantly 0";
    EXPECT_EQ(fills, 2u);
    EXPECT_EQ(trim_trailing_fill(0, 6, FillElement{0, 0}, ws), 5u) << "1E¯16 is not tolerantly 0";
}

}  // namespace
