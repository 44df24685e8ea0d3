// Display of values: arrays built directly in a workspace, checked against
// the exact text the session shows.
#include "engine/core/display.h"

#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "workspace_fixture.h"

namespace {

// An array as the bytes of a block (kind 0, size, array header, data):
// the form of a nested array's items, and the contents of a heap block.
using Image = std::vector<uint8_t>;

// Builds the bytes in block order: header, one 8-byte word per axis, data, then zero padding to a
// multiple of 8. The rank field holds 4 times the rank, so a matrix stores 8. The size is written
// last because it counts the padding too; nested() relies on that when it lays items end to end.
Image block_image(uint8_t type, const std::vector<uint64_t>& shape, const Image& data) {
    Image b(ARRAY_SHAPE + 8 * shape.size(), 0);
    b[ARRAY_TYPE] = type;
    uint16_t rank_field = uint16_t(4 * shape.size());
    std::memcpy(&b[ARRAY_RANK_FIELD], &rank_field, 2);
    if (!shape.empty()) std::memcpy(&b[ARRAY_SHAPE], shape.data(), 8 * shape.size());
    b.insert(b.end(), data.begin(), data.end());
    b.resize((b.size() + 7) & ~size_t(7), 0);
    uint64_t size = b.size();
    std::memcpy(&b[BLOCK_SIZE], &size, 8);
    return b;
}

// Copies raw 8-byte elements, so T must be a trivially copyable type of exactly 8 bytes, as
// int64_t, double and uint64_t are here. The empty case skips the copy because an empty vector's
// data() may be null.
template <class T>
Image words(const std::vector<T>& values) {
    Image data(8 * values.size());
    if (!values.empty()) std::memcpy(data.data(), values.data(), data.size());
    return data;
}

// The product of the shape must equal the number of values; nothing here compares them, and
// place() takes the element count from the shape alone.
Image ints(std::vector<uint64_t> shape, std::vector<int64_t> values) {
    return block_image(TYPE_INT, shape, words(values));
}
Image int_scalar(int64_t v) { return ints({}, {v}); }
Image floats(std::vector<uint64_t> shape, std::vector<double> values) {
    return block_image(TYPE_FLOAT, shape, words(values));
}
Image float_scalar(double v) { return floats({}, {v}); }
// Element 0 goes into the highest bit of the first word: 1 0 0 1 becomes 0x9000000000000000. The
// word count is rounded up, so 70 elements take two words and element 64 lands in the top bit of
// the second.
Image bools(std::vector<uint64_t> shape, const std::vector<int>& bits) {
    std::vector<uint64_t> packed((bits.size() + 63) / 64, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) packed[i / 64] |= uint64_t(1) << (63 - i % 64);
    return block_image(TYPE_BOOL, shape, words(packed));
}
Image chars(std::vector<uint64_t> shape, std::string_view utf8) {
    return block_image(TYPE_CHAR, shape, utf8_to_apl(utf8));
}
// The length is counted after conversion to the APL character set, one byte per character. The
// UTF-8 length would be too large for a character such as ⍴, which takes three bytes there.
Image text(std::string_view utf8) { return chars({utf8_to_apl(utf8).size()}, utf8); }
Image char_scalar(std::string_view utf8) { return chars({}, utf8); }

// The data part is a table of 8-byte offsets followed by the item blocks. Offsets count from the
// start of the nested block, so the first is header + shape + table. With two items in a vector
// that is ARRAY_SHAPE + 8 + 16, and the second offset is larger by the first item's size. Item
// sizes are multiples of 8, which keeps each following item aligned.
Image nested(std::vector<uint64_t> shape, const std::vector<Image>& items) {
    Image data(8 * items.size());
    uint64_t offset = ARRAY_SHAPE + 8 * shape.size() + data.size();
    for (size_t i = 0; i < items.size(); ++i) {
        std::memcpy(&data[8 * i], &offset, 8);
        offset += items[i].size();
    }
    for (const Image& item : items) data.insert(data.end(), item.begin(), item.end());
    return block_image(TYPE_NESTED, shape, data);
}
// An empty shape makes a nested scalar: one offset, one item.
Image enclose(const Image& item) { return nested({}, {item}); }

// Gives 1 to n, counting from one, so the value at index i is i + 1.
std::vector<int64_t> iota(int64_t n) {
    std::vector<int64_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

// Fixture for the display tests: a test describes a value as an Image, place() turns it into a
// real block on the operand stack, and display() returns the session text it produces. That text
// accumulates over the displays of one test, so a test that loops over cases has to flush and
// clear the output before each of them.
class DisplayTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The base set-up comes first because the system variables are initialised in its
        // workspace. Widths and compatibility bits set by a test are written over these initial
        // values.
        init_system_variables(ws);
    }

    // Makes the array as a new operand-stack item; returns its block.
    uint64_t place(const Image& image) {
        // Header fields are read with memcpy because the image is a plain byte vector, not a
        // sequence of typed objects.
        uint16_t rank_field;
        std::memcpy(&rank_field, &image[ARRAY_RANK_FIELD], 2);
        // Starting from 1 gives a scalar, which has no axes, its one element; a zero length on
        // some axis makes the count 0.
        uint64_t count = 1;
        for (unsigned axis = 0; axis < rank_field / 4u; ++axis) {
            uint64_t length;
            std::memcpy(&length, &image[ARRAY_SHAPE + 8 * axis], 8);
            count *= length;
        }
        uint8_t type = image[ARRAY_TYPE];
        // Twice the rank field is 8 bytes per axis, so this is where the offset table of a nested
        // array ends. What the image holds beyond it is the items' storage, which the allocator
        // cannot derive from the element count and has to be told as extra bytes.
        uint64_t items_end = ARRAY_SHAPE + 2 * uint64_t(rank_field) + 8 * count;
        uint64_t extra = type == TYPE_NESTED ? image.size() - items_end : 0;
        alloc_array(int64_t(count), rank_field, type, extra, ws);
        uint64_t b = new_array_block(ws);
        // The allocator must arrive at the same size as block_image(), otherwise the copy below
        // would not match the block it fills.
        EXPECT_EQ(block_size(ws, b), image.size());
        // The copy starts at the type byte, so the bytes in front of it stay as the allocator
        // wrote them. Offsets inside a nested image need no adjustment, since they are relative to
        // the block.
        std::memcpy(ws_ptr(ws, b + ARRAY_TYPE), image.data() + ARRAY_TYPE, image.size() - ARRAY_TYPE);
        return b;
    }

    // The session text of displaying the array, carriage returns shown as
    // line feeds.
    std::string display(const Image& image) {
        display_value(place(image), ws);
        return shown();
    }

    // Reads all session text since the last clear, not just that of the latest display; some tests
    // depend on this to see two displays joined on one line.
    std::string shown() {
        std::string s = session_text();
        for (char& c : s)
            if (c == '\r') c = '\n';
        return s;
    }

    void set_print_width(int width) { sysvar_entry(ws, SYSVAR_PW).value = uint64_t(width); }
    void set_compatibility(unsigned bits) { sysvar_entry(ws, SYSVAR_CS).value = bits; }

    // Cuts the character data into rows of the matrix's width, one byte per character, and ends
    // each with a bar so that trailing blanks are visible. Rows A and BC of a width 2 matrix give
    // "A |BC|"; a width of 0 leaves just the bars.
    std::string matrix_rows(uint64_t matrix) {
        uint64_t rows = array_shape(ws, matrix)[0];
        uint64_t width = array_shape(ws, matrix)[1];
        std::string out;
        for (uint64_t r = 0; r < rows; ++r) {
            out += apl_to_utf8(array_data(ws, matrix) + r * width, width);
            out += '|';
        }
        return out;
    }
};

// ---------------------------------------------------------------------------
// Scalars and vectors

TEST_F(DisplayTest, ScalarsAndVectors) {
    struct Case {
        const char* what;
        Image value;
        const char* expected;
    };
    // Negative numbers show the high minus ¯, not a hyphen. Empty vectors, numeric or text, still
    // produce their line end, unlike the empty matrix in SimpleMatrices.
    const Case cases[] = {
        {"integer scalar", int_scalar(42), "42\n"},
        {"negative integer", int_scalar(-7), "¯7\n"},
        {"float scalar", float_scalar(2.5), "2.5\n"},
        {"integer vector", ints({3}, {1, -2, 300}), "1 ¯2 300\n"},
        {"float vector", floats({3}, {1.5, -0.25, 1e20}), "1.5 ¯0.25 1E20\n"},
        {"boolean vector", bools({4}, {1, 0, 0, 1}), "1 0 0 1\n"},
        {"character vector", text("Hello, world"), "Hello, world\n"},
        {"character scalar", char_scalar("⍴"), "⍴\n"},
        {"empty vector", ints({0}, {}), "\n"},
        {"empty text", text(""), "\n"},
    };
    for (const Case& c : cases) {
        // Flushing before clearing pushes out text still waiting from the previous case; cleared
        // in the other order, it would turn up in this case's result.
        flush_output();
        task.output.clear();
        EXPECT_EQ(display(c.value), c.expected) << c.what;
    }
}

TEST_F(DisplayTest, BooleansAcrossWords) {
    // Seventy digits with blanks between take 139 columns, so a width of 200 keeps them on one
    // line.
    set_print_width(200);
    std::vector<int> bits(70);
    std::string expected;
    for (size_t i = 0; i < bits.size(); ++i) {
        // 64 is not a multiple of 3, so it is set separately: a one in the first bit of the second
        // word shows that reading moves on to that word correctly.
        bits[i] = i % 3 == 0 || i == 64;
        expected += (i ? " " : "") + std::to_string(bits[i]);
    }
    EXPECT_EQ(display(bools({70}, bits)), expected + "\n");
}

TEST_F(DisplayTest, LongVectorBreaksBeforeANumberThatWouldReachTheWidth) {
    std::string out = display(ints({200}, iota(200)));
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_GE(all.size(), 2u);

    // 30 would end exactly at column 80: it starts the second line.
    std::string first;
    // The numbers 1 to 29 have 9 + 40 = 49 digits and 28 blanks between them, 77 characters; " 30"
    // would bring the line to 80.
    for (int i = 1; i <= 29; ++i) first += (i > 1 ? " " : "") + std::to_string(i);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1].substr(0, 11), "      30 31");

    std::vector<int64_t> seen;
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_LT(all[k].size(), 80u) << "line " << k;
        if (k > 0) {
            EXPECT_EQ(all[k].substr(0, 6), "      ") << "line " << k;
            // Together with the check above, this fixes the indent of a continuation line at
            // exactly six blanks.
            EXPECT_NE(all[k][6], ' ') << "line " << k;
        }
        std::istringstream numbers(all[k]);
        int64_t n;
        while (numbers >> n) seen.push_back(n);
        // The next number would not have fitted on this line.
        if (k + 1 < all.size()) {
            // Because the values are consecutive, the first number of the next line is the last
            // one read plus one. On the first line that gives 77 + 1 + 2 = 80, which is not below
            // the width.
            std::string next = std::to_string(seen.back() + 1);
            EXPECT_GE(all[k].size() + 1 + next.size(), 80u) << "line " << k;
        }
    }
    EXPECT_EQ(seen, iota(200));
}

TEST_F(DisplayTest, UnsupportedElementTypeIsANonceError) {
    // Rank field 4 means one axis. The allocator does not get the axis length, so it is stored by
    // hand before the display looks at the shape.
    alloc_array(2, 4, TYPE_WIDE, 0, ws);
    uint64_t b = new_array_block(ws);
    array_shape(ws, b)[0] = 2;
    EXPECT_THROW(display_value(b, ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_NONCE);
}

TEST_F(DisplayTest, ControlCharactersShowAsBlanksForTheFormatPrimitive) {
    // The codes are given as raw bytes: 97, 98 and 99 show as A, B and C, while 5 and 130 are the
    // control characters expected to become blanks.
    uint8_t codes[] = {97, 5, 98, 130, 99};
    Image value = block_image(TYPE_CHAR, {5}, Image(codes, codes + 5));
    ws->aux_flags |= AUX_CONTROL_AS_BLANKS;
    EXPECT_EQ(display(value), "A B C\n");
}

// ---------------------------------------------------------------------------
// Matrices and higher ranks

TEST_F(DisplayTest, SimpleMatrices) {
    struct Case {
        const char* what;
        Image value;
        const char* expected;
    };
    // Each column takes the width of its widest number: 1 ¯20 3 over 400 5 6 gives widths 3, 3 and
    // 1, with one blank between columns. One value needing an exponent puts its whole column into
    // exponent form, here 1E20 above ¯3.5, while the neighbouring column stays plain. Between
    // planes there is one blank line, and two where the fourth axis from the end advances.
    const Case cases[] = {
        {"integers right-aligned per column", ints({2, 3}, {1, -20, 3, 400, 5, 6}),
         "  1 ¯20 3\n400   5 6\n"},
        {"floats aligned on the point", floats({2, 2}, {1.5, 2, 10.25, -3}), " 1.5   2\n10.25 ¯3\n"},
        {"exponent column", floats({2, 2}, {1, 1e20, 2, -3.5}), "1  1.000000000E20\n2 ¯3.500000000E0\n"},
        {"booleans", bools({2, 3}, {1, 0, 1, 0, 1, 1}), "1 0 1\n0 1 1\n"},
        {"characters", chars({2, 3}, "abcdef"), "abc\ndef\n"},
        {"planes separated by a blank line", ints({2, 2, 2}, iota(8)), "1 2\n3 4\n\n5 6\n7 8\n"},
        {"each further axis adds a line", ints({2, 1, 2, 1}, iota(4)), "1\n2\n\n\n3\n4\n"},
        {"empty matrix prints nothing", ints({2, 0}, {}), ""},
    };
    for (const Case& c : cases) {
        flush_output();
        task.output.clear();
        EXPECT_EQ(display(c.value), c.expected) << c.what;
    }
}

TEST_F(DisplayTest, ColumnsPastTheLayoutTablesAreMeasuredToo) {
    struct Case {
        const char* what;
        Image value;
        const char* first_row_end;
        const char* second_row_end;
    };
    // All columns are zero except the last, whose widest value is 12345. The 1 below it must
    // therefore be padded to five characters, which shows that this far column was measured over
    // both rows.
    std::vector<int64_t> wide_ints(2 * 4098, 0);
    wide_ints[4097] = 12345;
    wide_ints[2 * 4098 - 1] = 1;
    // Here the last column must align on the decimal point: 1.5 gets a leading blank to sit under
    // the same point as 10.25.
    std::vector<double> wide_floats(2 * 2050, 0.0);
    wide_floats[2049] = 1.5;
    wide_floats[2 * 2050 - 1] = 10.25;
    const Case cases[] = {
        {"integers", ints({2, 4098}, wide_ints), "0 12345", "0     1"},
        {"floats", floats({2, 2050}, wide_floats), "0  1.5", "0 10.25"},
    };
    for (const Case& c : cases) {
        // A display under OF_NO_WRAP leaves its last line open, so the line of the previous case
        // is ended here and then discarded with the other output.
        print_newline(ws);
        flush_output();
        task.output.clear();
        // Rows of thousands of characters have to stay on one line for the comparison of their
        // ends. The flag is set per case because a display clears it.
        ws->output_flags |= OF_NO_WRAP;
        std::string out = display(c.value);
        size_t line_end = out.find('\n');
        ASSERT_NE(line_end, std::string::npos) << c.what;
        std::string first = out.substr(0, line_end);
        // The last row has no line end under OF_NO_WRAP, so the rest of the text ends directly
        // with the row's digits.
        std::string second = out.substr(line_end + 1);
        EXPECT_TRUE(first.ends_with(c.first_row_end)) << c.what;
        EXPECT_TRUE(second.ends_with(c.second_row_end)) << c.what;
    }
}

TEST_F(DisplayTest, MatrixStartsOnAFreshLine) {
    // Leaves an unfinished line holding the A. A matrix has to end that line first, or its first
    // row would be shifted against the others.
    print_char(97, ws);
    EXPECT_EQ(display(ints({1, 2}, {1, 2})), "A\n1 2\n");
}

TEST_F(DisplayTest, EmptyMatrixPrintsNoLineOfItsOwn) {
    print_char(97, ws);
    // The open line is ended, as it is before any matrix, but with no rows to show nothing follows
    // it.
    display_value(place(ints({0, 3}, {})), ws);
    EXPECT_EQ(ws->column, 0);
    EXPECT_EQ(shown(), "A\n");
}

TEST_F(DisplayTest, PictureOfASimpleArrayHasOneLinePerRow) {
    // The format primitive's capture of a simple array: planes are not
    // separated, every line is one row.
    uint64_t value = place(ints({2, 2, 2}, iota(8)));
    // In picture mode the characters go to the workspace at capture_pointer instead of to the
    // session. The capture starts at the heap top, so it overwrites no block.
    uint64_t start = ws->heap_top;
    ws->capture_pointer = start;
    ws->state_flags |= SF_PICTURE_MODE;
    ws->output_line_count = 1;
    ws->column = 0;
    EXPECT_EQ(display_array(value, ws), 0);
    // The count starts at 1 for the first line, and the three line changes between the four rows
    // bring it to 4. No line ends are stored: the capture is 4 rows of 3 characters, 12 in all.
    EXPECT_EQ(ws->output_line_count, 4u);
    EXPECT_EQ(apl_to_utf8(ws_ptr(ws, start), ws->capture_pointer - start), "1 23 45 67 8");
    EXPECT_EQ(shown(), "");
}

TEST_F(DisplayTest, UniformColumnsUnderCompatibilitySetting) {
    set_compatibility(CS_UNIFORM_COLUMNS);
    struct Case {
        const char* what;
        Image value;
        const char* expected;
    };
    // In the integer case the widest number has 3 digits, so each field is 3 + 1 = 4 wide, the
    // leading blank included. In the decimal case the points come after 6 and after 24 characters,
    // 18 apart, which is the field width.
    const Case cases[] = {
        {"one width for all integers", ints({2, 2}, {1, 100, 20, 3}), "   1 100\n  20   3\n"},
        {"booleans with a leading blank", bools({1, 2}, {1, 0}), " 1 0\n"},
        // The smallest number, 1.5, puts the point 5 + 1 characters in; each
        // field is ⎕PP + 8 wide.
        {"decimal layout", floats({1, 2}, {1.5, 20.25}), "     1.5              20.25\n"},
        // 123.5 has 3 digits before the point, at least the 5 − 2 that the
        // smallest number allows: exponent form throughout.
        {"exponent layout", floats({1, 2}, {0.001, -123.5}),
         "  1.000000000E¯3   ¯1.235000000E2\n"},
    };
    for (const Case& c : cases) {
        flush_output();
        task.output.clear();
        EXPECT_EQ(display(c.value), c.expected) << c.what;
    }
}

TEST_F(DisplayTest, WideMatrixRowsWrapBetweenNumbers) {
    set_print_width(40);
    // Twelve numbers to a row: eight fill 8 × 4 + 7 = 39 columns, and the other four go to a line
    // indented by six blanks. Each matrix row wraps on its own, so the second row starts at the
    // margin again.
    std::vector<int64_t> values(24, 1234);
    std::string row = "1234 1234 1234 1234 1234 1234 1234 1234";   // 39 characters
    std::string rest = "      1234 1234 1234 1234";
    EXPECT_EQ(display(ints({2, 12}, values)),
              row + "\n" + rest + "\n" + row + "\n" + rest + "\n");
}

TEST_F(DisplayTest, InterruptStopsTheDisplay) {
    // A task that reports the user's interrupt as soon as output reaches the
    // front end.
    struct InterruptingTask : CollectingTask {
        int send_output(const uint8_t* t, size_t n, int flag) override {
            ws->state_flags |= SF_INTERRUPTED;
            return CollectingTask::send_output(t, n, flag);
        }
    } interrupting;
    // The override sets its flag through this pointer, so it must be in place before the task
    // receives any output.
    interrupting.ws = ws;
    set_current_task(&interrupting);
    display_value(place(ints({1000}, iota(1000))), ws);
    // Text still buffered has to go to the interrupting task, so the flush comes before the
    // fixture's task is made current again. That switch in turn must happen before the local task
    // goes out of scope.
    flush_output();
    set_current_task(&task);
    EXPECT_FALSE(interrupting.output.empty());
    EXPECT_EQ(interrupting.output.find("1000"), std::string::npos);
    // The complete vector would need more than 3800 characters, so staying under 1000 shows that
    // formatting stopped early rather than just losing its last number.
    EXPECT_LT(interrupting.output.size(), 1000u);
}

// An interrupt counted earlier in the line stops every later display at
// once: none of them leaves an empty line, while an empty vector shown
// without one still shows its empty line.
TEST_F(DisplayTest, ADisplayStoppedBeforeItStartsLeavesNoLine) {
    EXPECT_EQ(display(ints({0}, {})), "\n");
    ws->state_flags |= SF_INTERRUPTED;
    display_value(place(int_scalar(1)), ws);
    display_value(place(ints({0}, {})), ws);
    // The expected line end is the one from the first display, still in the accumulated text.
    EXPECT_EQ(shown(), "\n") << "nothing after the first empty line";
    ws->state_flags &= uint16_t(~SF_INTERRUPTED);
}

TEST_F(DisplayTest, LineEndingFlags) {
    ws->output_flags_2 |= OF2_KEEP_LINE_OPEN;
    EXPECT_EQ(display(ints({2}, {1, 2})), "1 2");
    // The test takes this flag off itself; OF_NO_WRAP, in contrast, is expected to be cleared by
    // the display that used it. The first line was left open, so AB continues it directly.
    ws->output_flags_2 = 0;
    ws->output_flags |= OF_NO_WRAP;
    display_value(place(text("AB")), ws);
    EXPECT_EQ(shown(), "1 2AB");
    EXPECT_FALSE(ws->output_flags & OF_NO_WRAP);
}

// ---------------------------------------------------------------------------
// Nested and mixed arrays

TEST_F(DisplayTest, NestedArrays) {
    struct Case {
        const char* what;
        Image value;
        const char* expected;
    };
    // The blanks between neighbours depend on what they are: none between character scalars, one
    // between a number and a text, two between numeric vectors, three beside a matrix and four
    // beside a rank-3 item. Lower lines of a tall item are padded under its shorter neighbour, so
    // 7 8 starts in column 5, below 5 6.
    const Case cases[] = {
        {"number and text: gap 1", nested({2}, {int_scalar(1), text("abc")}), "1 abc\n"},
        {"two numeric vectors: gap 2", nested({2}, {ints({2}, {1, 2}), ints({2}, {3, 4})}), "1 2  3 4\n"},
        {"character scalars close up", nested({3}, {char_scalar("a"), char_scalar("b"), int_scalar(1)}), "ab 1\n"},
        {"matrix item: gap 3, top-aligned", nested({2}, {int_scalar(1), ints({2, 2}, {5, 6, 7, 8})}),
         "1   5 6\n    7 8\n"},
        {"nested item counts as a numeric scalar", nested({2}, {nested({2}, {int_scalar(1), ints({2}, {2, 3})}), int_scalar(4)}),
         "1  2 3  4\n"},
        {"rank-3 item keeps its blank line", nested({2}, {int_scalar(1), ints({2, 2, 2}, iota(8))}),
         "1    1 2\n     3 4\n\n     5 6\n     7 8\n"},
        {"enclosed vector", enclose(ints({3}, {1, 2, 3})), "1 2 3\n"},
        {"empty nested vector", nested({0}, {}), "\n"},
    };
    for (const Case& c : cases) {
        flush_output();
        task.output.clear();
        EXPECT_EQ(display(c.value), c.expected) << c.what;
    }
}

TEST_F(DisplayTest, NestedMatrices) {
    struct Case {
        const char* what;
        Image value;
        const char* expected;
    };
    // Column layout spans the scalars of all rows: 1.5, 100 and ¯2.25 need three places before the
    // point, so 1.5 gets two leading blanks and ¯2.25 one. Text is left-aligned unless its column
    // also holds a number, as b below 100 shows.
    const Case cases[] = {
        {"rows of matrices are separated by a blank line",
         nested({2, 1}, {ints({2, 2}, {1, 2, 3, 4}), ints({2, 2}, {5, 6, 7, 8})}), "1 2\n3 4\n\n5 6\n7 8\n"},
        {"numbers of a column share the decimal point",
         nested({2, 2}, {float_scalar(1.5), text("ab"), float_scalar(10.25), char_scalar("c")}),
         " 1.5  ab\n10.25 c\n"},
        {"integers and floats of a column line up",
         nested({3, 1}, {float_scalar(1.5), int_scalar(100), float_scalar(-2.25)}), "  1.5\n100\n ¯2.25\n"},
        {"text right-aligned in a column holding a number",
         nested({2, 2}, {int_scalar(100), char_scalar("a"), char_scalar("b"), text("xyz")}),
         "100 a\n  b xyz\n"},
        {"planes of a nested array", nested({2, 1, 2}, {int_scalar(1), text("a"), int_scalar(2), text("b")}),
         "1 a\n\n2 b\n"},
        {"exponent column of scalars",
         nested({2, 2}, {float_scalar(1e20), text("x"), int_scalar(3), text("y")}),
         " 1.000000000E20    x\n 3.000000000E0     y\n"},
    };
    for (const Case& c : cases) {
        flush_output();
        task.output.clear();
        EXPECT_EQ(display(c.value), c.expected) << c.what;
    }
}

TEST_F(DisplayTest, TrailingGapOfAFullLineDoesNotWrap) {
    set_print_width(40);
    // The line is 20 + 1 + 19 = 40 characters, exactly the print width. A gap counted after the
    // last item would be the 41st character and would bring out a stray continuation line.
    EXPECT_EQ(display(nested({2}, {text(std::string(20, 'x')), text(std::string(19, 'y'))})),
              std::string(20, 'x') + " " + std::string(19, 'y') + "\n");
}

TEST_F(DisplayTest, CompactGapsForTheFormatPrimitive) {
    ws->aux_flags |= AUX_COMPACT_GAPS;
    // The same value as the first case of NestedMatrices, where a blank line separates the two
    // items; the flag removes it.
    EXPECT_EQ(display(nested({2, 1}, {ints({2, 2}, {1, 2, 3, 4}), ints({2, 2}, {5, 6, 7, 8})})),
              "1 2\n3 4\n5 6\n7 8\n");
}

TEST_F(DisplayTest, NestedDisplayRestoresTheSessionState) {
    print_char(97, ws);
    // An arbitrary starting count: the two lines shown must be added to it, giving 9, although the
    // picture is built with line counting of its own.
    ws->output_line_count = 7;
    display_value(place(nested({2}, {int_scalar(1), ints({2, 2}, {5, 6, 7, 8})})), ws);
    // A nested vector continues the open line, unlike a matrix, and its second line is not shifted
    // by the A already there.
    EXPECT_EQ(shown(), "A1   5 6\n    7 8\n");
    EXPECT_EQ(ws->output_line_count, 9u);
    EXPECT_EQ(ws->column, 0);
    EXPECT_FALSE(ws->state_flags & SF_PICTURE_MODE);
    EXPECT_FALSE(ws->alloc_flags & AF_SCRATCH);
}

TEST_F(DisplayTest, NestedValueSurvivesCompaction) {
    // This block of 4000 integers, 32000 bytes of data, lies below the value and later becomes the
    // hole that compaction can close.
    alloc_array(4000, 4, TYPE_INT, 0, ws);
    uint64_t garbage_item = ws->stack_top;
    uint64_t garbage_slot = ws->new_slot;
    place(nested({2}, {text("ab"), int_scalar(7)}));
    // The slot is kept rather than the block offset, because the offset is looked up again after
    // the filler has been allocated.
    uint64_t value_slot = ws->new_slot;
    // A filler above the value leaves less room above the heap top than
    // the picture could take: the holes below the value are closed.
    alloc_array(int64_t(room_limit(ws) - ws->heap_top - 20000), 4, TYPE_CHAR, 0, ws);
    uint64_t value = ws_u64(ws, value_slot);
    free_block(ws_u64(ws, garbage_slot), ws);
    // The stack item that referred to the freed block is emptied, so nothing on the stack points
    // at it when blocks are moved.
    ws_item(ws, garbage_item) = StackItem{};
    // These two conditions make the test meaningful: there is enough freed space to be worth
    // closing, and the picture does not fit without it.
    ASSERT_GT(ws->freed_bytes, ws->compaction_threshold);
    ASSERT_GT(nested_picture_room(value, ws), room_limit(ws) - ws->heap_top);
    display_value(value, ws);
    // No freed bytes remain, so compaction did run during the display; the correct text below
    // shows that the value was followed to its new place.
    EXPECT_EQ(ws->freed_bytes, 0u);
    EXPECT_EQ(shown(), "ab 7\n");
}

TEST_F(DisplayTest, NestingDepthBudget) {
    Image deep = ints({2}, {1, 2});
    // Enclosing the vector as many times as the budget allows must still display. The extra
    // enclose further down is the first level beyond it.
    for (int level = 0; level < DISPLAY_DEPTH_BUDGET; ++level) deep = enclose(deep);
    EXPECT_EQ(display(deep), "1 2\n");

    flush_output();
    task.output.clear();
    uint64_t too_deep = place(enclose(deep));
    EXPECT_THROW(display_value(too_deep, ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_SYSTEM_LIMIT);
    EXPECT_EQ(ws->event_class, 1);
    EXPECT_EQ(ws->event_subclass, 10);
    EXPECT_FALSE(ws->state_flags & SF_PICTURE_MODE);
    EXPECT_FALSE(ws->alloc_flags & AF_SCRATCH);
    // Just the error report reaches the session, with no part of the value's picture, and the
    // flags checked above are off again after the jump.
    EXPECT_EQ(shown(), "SYSTEM LIMIT\n");
}

TEST_F(DisplayTest, PictureThatWouldReachTheStackIsWsFull) {
    // Room for the nested picture's header, not for an item picture.
    uint64_t value = place(nested({2}, {int_scalar(1), ints({3}, {1, 2, 3})}));
    // The formatter is called directly here, so the test sets up by hand the mode, the scratch
    // flag and the depth budget it runs under.
    ws->state_flags |= SF_PICTURE_MODE;
    ws->alloc_flags |= AF_SCRATCH;
    ws->depth_budget = DISPLAY_DEPTH_BUDGET;
    // Placing the capture 520 bytes below the operand stack leaves the shortage to appear while
    // the picture is being built, and the error exit must still turn off both flags.
    ws->capture_pointer = ws->stack_top - 520;
    EXPECT_THROW(format_nested_display(value, ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_WS_FULL);
    EXPECT_FALSE(ws->state_flags & SF_PICTURE_MODE);
    EXPECT_FALSE(ws->alloc_flags & AF_SCRATCH);
}

// ---------------------------------------------------------------------------
// Report texts as matrices

TEST_F(DisplayTest, ReportTextAsThreeRowMatrix) {
    struct Case {
        const char* text;
        const char* rows;
    };
    // The result has three rows whatever the text: one line goes to the middle row, two lines to
    // the last two. A fourth line is dropped and does not count for the width, so DDDD leaves it
    // at 2. A carriage return at the end adds no row.
    const Case cases[] = {
        {"DOMAIN", "      |DOMAIN|      |"},
        {"A\rBC", "  |A |BC|"},
        {"A\rB\rC\r", "A|B|C|"},
        {"A\rBB\rC\rDDDD", "A |BB|C |"},
        {"", "|||"},
    };
    for (const Case& c : cases) {
        place(text(c.text));
        // The value word lies 8 bytes into the top stack item; the conversion takes this slot, not
        // the block offset that place() returns.
        uint64_t slot = ws->stack_top + 8;
        uint64_t matrix = text_to_char_matrix(slot, ws);
        EXPECT_EQ(array_rank(ws, matrix), 2u);
        EXPECT_EQ(array_shape(ws, matrix)[0], 3u);
        EXPECT_EQ(matrix_rows(matrix), c.rows) << c.text;
    }
}

}  // namespace
