// Enclose, disclose, first, pick, partition, enlist, depth, match, find,
// the index generator, monadic format and the fill elements: axes given by
// hand-built function items, the nesting-depth limit, the skip-table search
// against a plain scan, the prototype and fill routines on real arrays, and
// monadic format against the session display of the same values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/immediate.h"
#include "engine/core/session_output.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/fill.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

constexpr unsigned ENCLOSE = 90, DISCLOSE = 88, FIND = 105, IOTA = 73;

class NestingTest : public SessionTest {
protected:
    NestingTest() : SessionTest(4 << 20) {}

    // The output of the lines, without their echoes: "\n" for each line end.
    std::string output_of(const std::vector<std::string>& lines) {
        std::string all = play(lines);
        std::string text;
        size_t at = 0;
        for (const std::string& line : lines) {
            std::string echo = "      " + line + "\r";
            size_t found = all.find(echo, at);
            if (found == std::string::npos) break;
            text += all.substr(at, found - at);
            at = found + echo.size();
        }
        text += all.substr(at);
        if (text.size() >= 6 && text.compare(text.size() - 6, 6, "      ") == 0) text.resize(text.size() - 6);
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }

    // The first line of the output of a line that fails: its error message.
    std::string error_of(const std::string& line) {
        std::string text = output_of({line});
        return text.substr(0, text.find('\n'));
    }

    // Pushes a copy of a variable's value as an argument item.
    void push_value(const std::string& name) {
        copy_block_as_result(value_slot(name), 0, ws);
        top_item(ws).subtag = 0;
    }

    uint64_t push_function(unsigned index, uint8_t axis = 0, uint8_t fraction = 0) {
        uint64_t value = uint64_t(2 * index + 1) | uint64_t(axis) << 16 | uint64_t(fraction) << 24;
        return push_new_item(CLASS_PRIMITIVE, 0, value, ws);
    }

    // Applies the primitive with an axis to the variable `right` (and
    // `left`); 0 and the result left on top, or the error code.
    uint32_t apply_with_axis(const std::string& left, unsigned index, uint8_t axis, uint8_t fraction,
                             const std::string& right) {
        push_value(right);
        uint64_t f = push_function(index, axis, fraction);
        if (left.empty()) return error_code_of([&] { prim_monadic_dispatch(0, f, ws); });
        push_value(left);
        return error_code_of([&] { prim_dyadic_dispatch(0, f, ws); });
    }

    // The same with an axis list, held as a derived function's application
    // holds it.
    uint32_t apply_with_axis_list(unsigned index, const std::vector<uint64_t>& axes, const std::string& right) {
        push_value(right);
        uint64_t f = push_function(index);
        hold_axis_list(axes);
        return error_code_of([&] { prim_monadic_dispatch(EF_AXIS_LIST, f, ws); });
    }

    // Whether the result on top matches the value of `expected`.
    bool result_matches(const std::string& expected) {
        ws->depth_budget = MATCH_DEPTH_BUDGET;
        return arrays_match(top_item(ws).value, value_of(expected), ws);
    }
};

// ---------------------------------------------------------------- axes

struct AxisCase {
    const char* left;        // empty for monadic use
    unsigned index;
    uint8_t axis;
    uint8_t fraction;
    const char* right;
    const char* expected;    // an expression for the result, or null for an error
    uint32_t error;
};

// Test names show the case, not its bytes.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.left << " [" << c.index << "] axis " << int(c.axis) << " " << c.right; }

class NestingAxisTest : public NestingTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(NestingAxisTest, GivesTheResultOrTheError) {
    const AxisCase& c = GetParam();
    std::vector<std::string> setup = {"M←2 3⍴⍳6", "C←2 3⍴'ABCDEF'", "N←2 2⍴1 'A' (2 3) 'B'",
                                      "V←(1 2)(3 4)", "E←3 0⍴⊂'AB'", "L←1 0 1",
                                      "P←3 2⍴1 'A' 2 'B' 3 'C'", "B←3 2⍴1 0 1 1 0 0", "K←1 1 0"};
    if (c.expected) setup.push_back(std::string("X←") + c.expected);
    output_of(setup);
    uint32_t error = apply_with_axis(c.left, c.index, c.axis, c.fraction, c.right);
    EXPECT_EQ(error, c.error);
    if (c.expected && error == 0) {
        EXPECT_TRUE(result_matches("X"));
    }
}

const AxisCase axis_cases[] = {
    // Enclose along axes: columns, rows, the empty result's prototype.
    {"", ENCLOSE, 1, 0, "M", "(1 4)(2 5)(3 6)", 0},
    {"", ENCLOSE, 2, 0, "M", "(1 2 3)(4 5 6)", 0},
    {"", ENCLOSE, 1, 0, "C", "'AD' 'BE' 'CF'", 0},
    {"", ENCLOSE, 1, 0, "N", "(1 (2 3))('A' 'B')", 0},
    {"", ENCLOSE, 2, 0, "N", "(1 'A')((2 3) 'B')", 0},
    {"", ENCLOSE, 1, 1, "M", nullptr, ERR_AXIS},
    {"", ENCLOSE, 3, 0, "M", nullptr, ERR_AXIS},
    {"", ENCLOSE, 1, 0, "L", "⊂1 0 1", 0},
    {"", ENCLOSE, 1, 0, "B", "(1 1 0)(0 1 0)", 0},
    // Disclose with an axis puts the item axis there.
    {"", DISCLOSE, 1, 0, "V", "2 2⍴1 3 2 4", 0},
    {"", DISCLOSE, 2, 0, "V", "2 2⍴1 2 3 4", 0},
    {"", DISCLOSE, 3, 0, "V", nullptr, ERR_AXIS},
    {"", DISCLOSE, 1, 0, "M", nullptr, ERR_AXIS},
    {"", DISCLOSE, 1, 1, "V", nullptr, ERR_AXIS},
    // Partition along the first axis.
    {"L", ENCLOSE, 2, 0, "M", "2 2⍴(,1)(,3)(,4)(,6)", 0},
    {"L", ENCLOSE, 1, 0, "P", "2 2⍴(,1)(,'A')(,3)(,'C')", 0},
    {"K", ENCLOSE, 1, 0, "B", "1 2⍴(1 1)(0 1)", 0},
    {"L", ENCLOSE, 3, 0, "M", nullptr, ERR_AXIS},
    // The index generator takes no axis.
    {"", IOTA, 1, 0, "L", nullptr, ERR_AXIS},
};

INSTANTIATE_TEST_SUITE_P(Nesting, NestingAxisTest, ::testing::ValuesIn(axis_cases));

struct AxisListCase {
    unsigned index;
    std::vector<uint64_t> axes;   // counted from 1
    const char* right;
    const char* expected;
    uint32_t error;
};

TEST_F(NestingTest, AxisListsOfEncloseAndDisclose) {
    const AxisListCase cases[] = {
        {ENCLOSE, {1, 2}, "M", "⊂M", 0},
        {ENCLOSE, {2, 1}, "M", "⊂⍉M", 0},
        {ENCLOSE, {}, "M", "M", 0},
        {ENCLOSE, {}, "V", "(⊂1 2)(⊂3 4)", 0},
        {ENCLOSE, {}, "S", nullptr, ERR_RANK},
        {ENCLOSE, {1, 1}, "M", nullptr, ERR_AXIS},
        {DISCLOSE, {1}, "V", "2 2⍴1 3 2 4", 0},
        {DISCLOSE, {1, 2}, "V", nullptr, ERR_AXIS},
        {DISCLOSE, {2, 3}, "W", "2 2 2⍴⍳8", 0},
        {DISCLOSE, {1, 2}, "W", "2 2 2⍴1 5 2 6 3 7 4 8", 0},
        {DISCLOSE, {3, 2}, "W", "2 2 2⍴1 3 2 4 5 7 6 8", 0},
        {DISCLOSE, {}, "S", nullptr, ERR_AXIS},
    };
    output_of({"M←2 3⍴⍳6", "V←(1 2)(3 4)", "S←⊂'AB'", "W←(2 2⍴⍳4)(2 2⍴5 6 7 8)"});
    for (const AxisListCase& c : cases) {
        if (c.expected) output_of({std::string("X←") + c.expected});
        uint32_t error = apply_with_axis_list(c.index, c.axes, c.right);
        EXPECT_EQ(error, c.error) << c.right << " " << c.axes.size();
        if (error == 0 && c.expected) {
            EXPECT_TRUE(result_matches("X")) << c.expected;
            drop_items(4, ws);
        }
    }
}

TEST_F(NestingTest, PartitionAlongTheFirstAxisTakesRows) {
    output_of({"R←3 2⍴⍳6", "L←1 0 1", "X←1 2⍴(1 2⍴1 2)(1 2⍴5 6)"});
    // 1 0 1⊂[1] R: the first and the last row, each a 1-row slice along the axis.
    ASSERT_EQ(apply_with_axis("L", ENCLOSE, 1, 0, "R"), 0u);
    uint64_t r = top_item(ws).value;
    ASSERT_EQ(array_rank(ws, r), 2u);
    EXPECT_EQ(array_shape(ws, r)[0], 2u);
    EXPECT_EQ(array_shape(ws, r)[1], 2u);
    output_of({"Y←2 2⍴(,1)(,2)(,5)(,6)"});
    EXPECT_TRUE(result_matches("Y"));
}

TEST_F(NestingTest, AnEmptyEncloseAlongAnAxisKeepsAPrototypeOfTheListedShape) {
    output_of({"E←3 0⍴⊂'AB'", "X←3⍴⊂'  '"});
    ASSERT_EQ(apply_with_axis("", ENCLOSE, 1, 0, "E"), 0u);
    uint64_t r = top_item(ws).value;
    ASSERT_EQ(array_element_count(ws, r), 0u);
    uint64_t prototype = stored_prototype(ws, r);
    ASSERT_NE(prototype, 0u);
    ws->depth_budget = MATCH_DEPTH_BUDGET;
    EXPECT_TRUE(arrays_match(prototype, value_of("X"), ws));
}

// ---------------------------------------------------------------- lines

struct LineCase {
    const char* line;
    const char* output;
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class NestingLineTest : public NestingTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(NestingLineTest, ShowsTheResult) { EXPECT_EQ(output_of({GetParam().line}), GetParam().output); }

const LineCase line_cases[] = {
    // Mixed kinds never convert into each other in a disclosed matrix.
    {"⊃'AB' (1 2)", "A B\n1 2\n"},
    {"⍴⊃'AB' (1 2)", "2 2\n"},
    {"⊃(1 2)(3.5)", "1   2\n3.5 0\n"},
    // The prototype of an empty disclosed result is the fill of its first item.
    {"⍴↑⊃(0⍴⊂'AB')(0⍴⊂'CD')", "2\n"},
    {"↑↑0⍴⊂(1 2)(3 4)", "0 0\n"},
    {"⍴⊃'' ⍬", "2 0\n"},
    // Partition results whose items are all simple scalars of one kind are simple.
    {"≡2⊃1 1 0 1⊂1 'A' 2 3", "1\n"},
    // Enlist picks the narrowest type that holds every element.
    {"∊(1 0)(1 1)", "1 0 1 1\n"},
    {"∊(0 1)(2.5)", "0 1 2.5\n"},
    {"≡∊1 'A' (2 3)", "1\n"},
    // Pick steps: a nested step item names one index per axis.
    {"(2 (1 2))⊃(1 2)(2 2⍴⍳4)", "2\n"},
    {"(⊂1.000000000000001 2)⊃2 2⍴⍳4", "2\n"},
    {"(⊂2 1 1)⊃2 2⍴⍳4", "DOMAIN ERROR\n      (⊂2 1 1)⊃2 2⍴⍳4\n              ^\n"},
    {"(⊂1 3)⊃2 2⍴⍳4", "INDEX ERROR\n      (⊂1 3)⊃2 2⍴⍳4\n            ^\n"},
    // Depth counts an empty nested array's prototype.
    {"≡0⍴⊂⊂'AB'", "3\n"},
    {"≡⍬", "1\n"},
    // Match: Boolean against integer and float data, and the word masks.
    {"(65⍴1 0)≡65⍴1 0", "1\n"},
    {"(65⍴1 0)≡(64⍴1 0),1", "1\n"},
    {"(65⍴1 0)≡(64⍴1 0),0", "0\n"},
    {"1 0 1≡1 0 1.0", "1\n"},
    {"(2 2⍴1)≡,2 2⍴1", "0\n"},
    {"(0⍴⊂'AB')≡0⍴⊂'CD'", "1\n"},
    {"(0⍴⊂'AB')≡0⍴⊂1 2", "0\n"},
    {"(0⍴⊂'AB')≡''", "0\n"},
    // Find in nested arrays and on matrices.
    {"(⊂'AB')⍷'AB' 'C' 'AB'", "1 0 1\n"},
    {"'AB'⍷2 3⍴'ABCABX'", "1 0 0\n1 0 0\n"},
    {"(1 2⍴'BC')⍷2 3⍴'ABCABC'", "0 1 0\n0 1 0\n"},
    {"(2 2⍴⍳4)⍷1 2 3", "0 0 0\n"},
    {"1 2⍷1 2.0 1 2", "1 0 1 0\n"},
    {"'1'⍷1 2", "0 0\n"},
    // The index generator is lazy only as the whole right of :In.
    {":For I :In ⍳1000000000000 ⋄ I ⋄ :Leave ⋄ :EndFor", "1\n"},
    {":For I :In 1+⍳3 ⋄ I ⋄ :EndFor", "2\n3\n4\n"},
    {"⍳1000000000000", "WS FULL\n      ⍳1000000000000\n      ^\n"},
    // Fill and identity.
    {"⍴⊣'A'", "0 0\n"},
};

INSTANTIATE_TEST_SUITE_P(Nesting, NestingLineTest, ::testing::ValuesIn(line_cases));

// ---------------------------------------------------------------- depth limit

TEST_F(NestingTest, NestingDeeperThanTheBudgetIsASystemLimit) {
    // X has depth 100 (a vector enclosed 99 times), Y 101 and Z 102.  Depth
    // spends one level on the simple array at the bottom as well, the other
    // walks only on nested levels.
    output_of({"X←,5 ⋄ :For I :In ⍳99 ⋄ X←⊂X ⋄ :EndFor", "Y←⊂X", "Z←⊂Y"});
    EXPECT_EQ(output_of({"≡X"}), "100\n");
    EXPECT_EQ(output_of({"X≡X"}), "1\n");
    EXPECT_EQ(output_of({"Y≡Y"}), "1\n");
    EXPECT_EQ(output_of({"∊Y"}), "5\n");
    EXPECT_EQ(error_of("≡Y"), "SYSTEM LIMIT");
    for (const char* line : {"Z≡Z", "∊Z", "⍕Z", "↑0⍴⊂Z"}) EXPECT_EQ(error_of(line), "SYSTEM LIMIT") << line;
}

// ---------------------------------------------------------------- find

TEST_F(NestingTest, TheSkipTableSearchFindsWhatAPlainScanFinds) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        size_t length = 101 + random() % 200;
        size_t m = 3 + random() % 4;
        std::string text, pattern;
        for (size_t i = 0; i < length; ++i) text += "AB"[random() % 2];
        for (size_t i = 0; i < m; ++i) pattern += "AB"[random() % 2];

        auto push_text = [&](const std::string& s) {
            alloc_array(int64_t(s.size()), 4, TYPE_CHAR, 0, ws)[0] = s.size();
            std::vector<uint8_t> apl = utf8_to_apl(s);
            std::copy(apl.begin(), apl.end(), ws_ptr(ws, new_array_block(ws) + ARRAY_SHAPE + 8));
            top_item(ws).subtag = 0;
        };
        push_text(text);
        uint64_t f = push_function(FIND);
        push_text(pattern);
        ASSERT_EQ(prim_dyadic_dispatch(0, f, ws), STATE_FUNCTION_RESULT);
        uint64_t r = top_item(ws).value;
        const uint64_t* bits = &ws_u64(ws, r + ARRAY_SHAPE + 8);
        for (size_t i = 0; i < length; ++i) {
            bool expected = i + m <= length && text.compare(i, m, pattern) == 0;
            ASSERT_EQ(bool_element(bits, i), expected) << pattern << " in " << text << " at " << i;
        }
        drop_items(4, ws);
    }
}

// ---------------------------------------------------------------- prototypes and fills

TEST_F(NestingTest, APrototypeTurnsNumbersIntoBooleanZerosAndCharactersIntoBlanks) {
    output_of({"A←(1 2.5)('ABC')(⊂1 'A')(0⍴⊂'XY')", "P←(0 0)('   ')(⊂0 ' ')(0⍴⊂'  ')"});
    uint64_t source = value_of("A");
    uint64_t at = ws->heap_top;
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    uint64_t end = prototype_copy(at, source, ws->stack_top - at, ws);
    EXPECT_EQ(block_size(ws, at), end - at);
    ws->depth_budget = MATCH_DEPTH_BUDGET;
    EXPECT_TRUE(arrays_match(at, value_of("P"), ws));
    EXPECT_EQ(array_type(ws, nested_item(ws, at, 0)), TYPE_BOOL);
    // The stored prototype of the empty item is kept.
    uint64_t empty = nested_item(ws, at, 3);
    ASSERT_NE(stored_prototype(ws, empty), 0u);
    // Too little room is WS FULL.
    EXPECT_EQ(error_code_of([&] { prototype_copy(at, source, end - at - 8, ws); }), ERR_WS_FULL);
}

TEST_F(NestingTest, FillElementsOfEveryKindOfArray) {
    struct Case {
        const char* value;
        const char* element;   // make_fill_element
        const char* scalar;    // make_fill_scalar at the first element
    };
    const Case cases[] = {
        {"'ABC'", "' '", "' '"},
        {"''", "' '", "' '"},
        {"⍳0", "0", "0"},
        {"2.5 3", "0", "0"},
        {"(1 2)('AB')", "0 0", "1 2"},
        {"0⍴⊂'AB'", "'  '", "'  '"},
        {"(⊂'AB' (1 2))3", "⊂'  ' (0 0)", "⊂'AB' (1 2)"},
    };
    for (const Case& c : cases) {
        output_of({std::string("A←") + c.value, std::string("F←") + c.element, std::string("S←") + c.scalar});
        cursor_init(0, RIGHT_CURSOR_POS, value_slot("A"), ws);
        make_fill_element(RIGHT_CURSOR_POS, ws);
        EXPECT_TRUE(result_matches("F")) << c.value;
        drop_items(1, ws);
        cursor_init(0, RIGHT_CURSOR_POS, value_slot("A"), ws);
        make_fill_scalar(RIGHT_CURSOR_POS, ws);
        EXPECT_TRUE(result_matches("S")) << c.value;
        drop_items(1, ws);
    }
}

TEST_F(NestingTest, APickedItemIsEnclosedWhenAskedUnlessItIsASimpleScalar) {
    output_of({"A←(1 2)3", "X←⊂1 2"});
    uint64_t a = value_of("A");
    ws->alloc_flags |= AF_ENCLOSE_PICKED;
    copy_item_as_result(value_slot("A"), nested_item(ws, a, 0) - a, ws);
    EXPECT_TRUE(result_matches("X"));
    copy_item_as_result(value_slot("A"), nested_item(ws, a, 1) - a, ws);
    EXPECT_EQ(array_type(ws, top_item(ws).value), TYPE_INT);
    EXPECT_EQ(array_rank(ws, top_item(ws).value), 0u);
    ws->alloc_flags &= uint8_t(~AF_ENCLOSE_PICKED);
    drop_items(2, ws);
}

// ---------------------------------------------------------------- monadic format

// The session display of each value and of its format are the same lines
// (the display drops the blanks that end a line).
TEST_F(NestingTest, FormatGivesExactlyWhatTheSessionShows) {
    const char* values[] = {
        "123", "¯1.5", "1 2 3", "2.5 ¯3 1E20", "0 1 1 0", "⍳0", "2 3⍴⍳6", "2 2⍴1.5 10.25 ¯2 3",
        "2 3 4⍴⍳24", "2 2⍴1E20 1 2 3", "(1 2)(3 4)", "1 (2 2⍴5)", "1 'A' 2", "(2 2⍴1)(3 3⍴2)",
        "⊂'AB'", "2 2⍴(1 2)'AB' 3 (2 2⍴'X')", "(1 2)((3 4)(5 6))", "0⍴⊂'AB'", "'AB' (⊂'C' 'D')",
        "2 2 2⍴(1 2)'A'",
    };
    for (const char* value : values) {
        std::string shown = output_of({value});
        std::string formatted = output_of({std::string("⍕") + value});
        // Trailing blanks of each line of the format's result.
        std::string trimmed;
        size_t start = 0;
        while (start < formatted.size()) {
            size_t end = formatted.find('\n', start);
            std::string line = formatted.substr(start, end - start);
            line.erase(line.find_last_not_of(' ') + 1);
            trimmed += line + "\n";
            start = end + 1;
        }
        EXPECT_EQ(trimmed, shown) << value;
    }
}

struct ShapeCase {
    const char* line;
    const char* shape;
};

// Test names show the case, not its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.line; }

class FormatShapeTest : public NestingTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(FormatShapeTest, GivesTheShape) { EXPECT_EQ(output_of({GetParam().line}), GetParam().shape); }

const ShapeCase shape_cases[] = {
    {"⍴⍕123", "3\n"},
    {"⍴⍕⍳0", "0\n"},
    {"⍴⍕2 3⍴⍳6", "2 5\n"},
    {"⍴⍕2 3 4⍴⍳24", "2 3 11\n"},
    {"⍴⍕0 3⍴0", "0 3\n"},
    {"⍴⍕2 3⍴'ABCDEF'", "2 3\n"},
    {"⍴⍴⍕1 (2 2⍴5)", "2\n"},
    {"⍴⍕1 (2 2⍴5)", "2 8\n"},
    {"⍴⍴⍕(1 2)(3 4)", "1\n"},
    {"⍴⍴⍕⊂⊂2 2⍴5", "2\n"},
    {"⍴⍕0⍴⊂'AB'", "0\n"},
};

INSTANTIATE_TEST_SUITE_P(Nesting, FormatShapeTest, ::testing::ValuesIn(shape_cases));

TEST_F(NestingTest, FormatShowsControlCharactersOfNestedItemsAsBlanks) {
    // A carriage return inside an item would otherwise break the picture's
    // line in two.
    output_of({"A←1 'AXB'"});
    uint64_t text = nested_item(ws, value_of("A"), 1);
    ws_ref<uint8_t>(ws, text + ARRAY_SHAPE + 8 + 1) = APL_CARRIAGE_RETURN;
    EXPECT_EQ(output_of({"⍴⍕A"}), "6\n");
}

}  // namespace
