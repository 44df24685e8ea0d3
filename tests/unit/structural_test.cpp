// Structural primitives: shape, reshape, ravel, catenate and laminate, take
// and drop, rotate and reverse, transpose, and the finishing of gathered
// nested results.  Typed lines show results and the error that wins;
// bracketed axes are given on function items built by hand; Boolean and
// character rearrangements are checked against plain reference loops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/immediate.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

constexpr unsigned ROTATE = 18, TRANSPOSE = 19, ROTATE_FIRST = 20, COMMA = 44, RHO = 82, DROP = 85, TAKE = 89,
                   TABLE = 125;

// What a primitive applied by hand gave: the error, or the result's shape
// and display.
struct Applied {
    uint32_t error = 0;
    std::vector<uint64_t> shape;
    std::string text;
};

class StructuralTest : public SessionTest {
protected:
    explicit StructuralTest(uint64_t size = 1 << 20) : SessionTest(size) {}

    // What the line printed, after the setup lines ran.
    std::string output_of(const std::string& line, const std::vector<std::string>& setup = {}) {
        if (!setup.empty()) run(setup);
        std::string text = run({line});
        std::string echo = "      " + line + "\n";
        if (text.compare(0, echo.size(), echo) != 0) return text;
        text.erase(0, echo.size());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // The first line of the last line's output: the error message.
    std::string error_of_line(const std::string& line) {
        std::string text = output_of(line);
        return text.substr(0, text.find('\n'));
    }

    uint16_t token_of(const std::string& name) {
        std::vector<uint8_t> apl = utf8_to_apl(name);
        return symbol_token(find_or_add_symbol(apl.data(), unsigned(apl.size()), ws));
    }

    // Applies the primitive `index`, with axis byte and fraction flag (or,
    // when `axes` is given, with that axis list under execution flag 18),
    // to the values of L (dyadic use) and R, defined by `left` and `right`.
    Applied apply(const char* left, unsigned index, const char* right, uint8_t axis = 0, uint8_t fraction = 0,
                  const std::vector<uint64_t>* axes = nullptr) {
        std::vector<std::string> setup{std::string("R←") + right};
        if (left) setup.push_back(std::string("L←") + left);
        run(setup);
        session.output.clear();
        if (attention_waits) arm_attention();

        push_new_item(CLASS_ARRAY, 0, token_of("R"), ws);
        uint64_t value = uint64_t(2 * index + 1) | uint64_t(axis) << 16 | uint64_t(fraction) << 24;
        uint64_t descriptor = push_new_item(CLASS_PRIMITIVE, 0, value, ws);
        uint32_t flags = 0;
        if (axes) {
            // The axis list held as a derived function's application holds it.
            hold_axis_list(*axes);
            flags = EF_AXIS_LIST;
        }
        if (left) push_new_item(CLASS_ARRAY, 0, token_of("L"), ws);

        Applied a;
        ws->error_code = 0;
        try {
            if (left) {
                prim_dyadic_dispatch(flags, descriptor, ws);
            } else {
                prim_monadic_dispatch(flags, descriptor, ws);
            }
        } catch (const ExecutorJump&) {
            a.error = ws->error_code;
            return a;
        }
        // The result becomes the value of Z, which the session shows.
        uint64_t r = top_item(ws).value;
        a.shape.assign(array_shape(ws, r), array_shape(ws, r) + array_rank(ws, r));
        uint64_t z = token_position(token_of("Z"));
        SymbolEntry& e = symbol_at(ws, z);
        if (e.value != 0) {
            free_block(e.value, ws);
        } else {
            add_symbol_use(z, ws);
        }
        e.value = r;
        e.name_class = NC_VARIABLE;
        block_kind(ws, r) = OWNER_SYMBOL;
        block_backref(ws, r) = SYSVAR_TABLE_POS + z;
        top_item(ws).tag = 0;
        drop_items(4, ws);
        if (show_result) a.text = output_of("Z");
        return a;
    }

    // Before the primitive runs in apply: a line runs, interrupts act at
    // once (no first interrupt waits for the line's end), the element loops'
    // polls are due at every block, and an attention waits.
    void arm_attention() {
        task_area(ws).interrupt_enable = 1;
        ws->state_flags = uint16_t((ws->state_flags | SF_EXECUTING) & ~SF_FIRST_INTERRUPT);
        ws->poll_countdown = 0;
        ws->poll_interval = 0;
        session.attention_pending = 1;
    }
    bool attention_waits = false;
    bool show_result = true;
};

// ---------------------------------------------------------------- typed lines

struct LineCase {
    const char* line;
    const char* output;  // the whole output, or the first line of an error report
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

bool is_error_report(const std::string& text) {
    return text.find("ERROR") != std::string::npos || text == "SYSTEM LIMIT" || text == "WS FULL";
}

class StructuralLineTest : public StructuralTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StructuralLineTest, PrintsItsResultOrError) {
    std::string expected = GetParam().output;
    std::string text = is_error_report(expected) ? error_of_line(GetParam().line) : output_of(GetParam().line);
    EXPECT_EQ(text, expected) << GetParam().line;
}

const LineCase line_cases[] = {
    // shape and reshape
    {"⍴2 3⍴0", "2 3"},
    {"⍴⍴5", "0"},
    {"⍴⍴⍴2 3 4⍴0", "1"},
    {"5⍴1 0", "1 0 1 0 1"},
    {"2 3⍴0⍴0", "0 0 0\n0 0 0"},
    {"⍴2⍴''", "2"},
    {"2.0⍴7", "7 7"},
    {"''⍴5 6", "5"},
    {"2 2⍴'AB' 'C'", "AB C\nAB C"},
    {"3 2⍴1.5 2", "1.5 2\n1.5 2\n1.5 2"},
    {"2.5⍴1", "DOMAIN ERROR"},
    {"¯1⍴1", "DOMAIN ERROR"},
    {"(2 2⍴1)⍴5", "RANK ERROR"},
    {"(64⍴1)⍴5", "SYSTEM LIMIT"},
    {"(2*40)(2*40)⍴5", "WS FULL"},
    {"⍴(2*40)(2*40)0⍴5", "1099511627776 1099511627776 0"},
    // ravel and catenate
    {",2 3⍴1 2 3 4 5 6", "1 2 3 4 5 6"},
    {"⍪2 2⍴'ABCD'", "ABCD"},
    {"⍴,5", "1"},
    {"1 2 3,4 5", "1 2 3 4 5"},
    {"'AB',1", "AB 1"},
    {"⍴'AB',1", "3"},
    {"(2 3⍴0),5 6", "0 0 0 5\n0 0 0 6"},
    {"(2 3⍴0),1 2 3", "LENGTH ERROR"},
    {"(2 3⍴0)⍪1 2 3", "0 0 0\n0 0 0\n1 2 3"},
    {"(2 3⍴0),2 2 2⍴0", "LENGTH ERROR"},
    {"(2 3⍴0),2 2 2 2⍴0", "RANK ERROR"},
    {"(2 2⍴'AB'),'*'", "AB*\nAB*"},
    {"5⍪6", "5 6"},
    {"1 0,1", "1 0 1"},
    {"1 0,2.5", "1 0 2.5"},
    {"(0⍴5),'AB'", "AB"},
    {"⍴(0⍴5),'AB'", "2"},
    {"⍴'AB',0⍴5", "2"},
    {"(2 0⍴5)⍪2 3⍴'ABCDEF'", "LENGTH ERROR"},
    {"(0 3⍴5)⍪2 3⍴'ABCDEF'", "ABC\nDEF"},
    {"(1 2)(3 4),5", "1 2  3 4  5"},
    {"5,(1 2)(3 4)", "5  1 2  3 4"},
    // take and drop
    {"5↑1 2 3", "1 2 3 0 0"},
    {"¯5↑'AB'", "   AB"},
    {"⍴0↑1 2 3", "0"},
    {"⍬↑5", "5"},
    {"2 3↑5", "5 0 0\n0 0 0"},
    {"1↑0⍴0", "0"},
    {"¯2 ¯2↑2 3⍴1 2 3 4 5 6", "2 3\n5 6"},
    {"3 ¯4↑2 2⍴1 2 3 4", "0 0 1 2\n0 0 3 4\n0 0 0 0"},
    {"2↑(1 2)(3 4 5)", "1 2  3 4 5"},
    {"3↑(1 2)(3 4 5)", "1 2  3 4 5  0 0"},
    {"¯3↑'AB' 'CDE'", "   AB CDE"},
    {"1 2↑5 6 7", "LENGTH ERROR"},
    {"1.5↑1 2", "DOMAIN ERROR"},
    {"(64⍴1)↑1 2", "LENGTH ERROR"},
    {"(1 1⍴1)↑1 2", "RANK ERROR"},
    {"(2*40)(2*40)↑5", "WS FULL"},
    {"2↓1 2 3 4", "3 4"},
    {"¯2↓1 2 3 4", "1 2"},
    {"⍴5↓1 2 3", "0"},
    {"1 1↓3 3⍴1 2 3 4 5 6 7 8 9", "5 6\n8 9"},
    {"¯1 ¯1↓3 3⍴1 2 3 4 5 6 7 8 9", "1 2\n4 5"},
    {"1↓(1 2)(3 4 5)", "3 4 5"},
    // rotate and reverse
    {"1⌽1 2 3", "2 3 1"},
    {"¯1⌽1 2 3", "3 1 2"},
    {"7⌽1 2 3", "2 3 1"},
    {"1 2⌽2 3⍴1 2 3 4 5 6", "2 3 1\n6 4 5"},
    {"1 2 3⌽2 3⍴1 2 3 4 5 6", "LENGTH ERROR"},
    {"(1 1⍴1)⌽2 3⍴1 2 3 4 5 6", "2 3 1\n5 6 4"},
    {"(2 1⍴1 2)⌽2 3⍴1 2 3 4 5 6", "RANK ERROR"},
    {"1⊖2 3⍴1 2 3 4 5 6", "4 5 6\n1 2 3"},
    {"0 1 1⊖2 3⍴1 2 3 4 5 6", "1 5 6\n4 2 3"},
    {"1⌽5", "5"},
    {"⌽'ABC'", "CBA"},
    {"⊖3 2⍴1 2 3 4 5 6", "5 6\n3 4\n1 2"},
    {"⌽(1 2)'AB' 3", "3 AB  1 2"},
    // transpose
    {"⍉2 3⍴1 2 3 4 5 6", "1 4\n2 5\n3 6"},
    {"⍉1 2 3", "1 2 3"},
    {"1 1⍉3 3⍴1 2 3 4 5 6 7 8 9", "1 5 9"},
    {"2 1⍉2 3⍴1 2 3 4 5 6", "1 4\n2 5\n3 6"},
    {"1 3⍉3 3⍴1 2 3 4 5 6 7 8 9", "DOMAIN ERROR"},
    {"0 1⍉3 3⍴1 2 3 4 5 6 7 8 9", "DOMAIN ERROR"},
    {"1 2 3⍉2 3⍴1 2 3 4 5 6", "LENGTH ERROR"},
    {"⍬⍉5", "5"},
    {"⍉2 2⍴(1 2) 3 'A' 'BC'", "1 2  A\n  3  BC"},
};

INSTANTIATE_TEST_SUITE_P(Structural, StructuralLineTest, ::testing::ValuesIn(line_cases));

TEST_F(StructuralTest, RanksAboveTheLimitAreASystemLimitOfEventOneEight) {
    EXPECT_EQ(error_of_line("(63⍴1)⍴5"), "5");
    EXPECT_EQ(error_of_line("(64⍴1)⍴5"), "SYSTEM LIMIT");
    EXPECT_EQ(ws->event_class, 1);
    EXPECT_EQ(ws->event_subclass, 8);
}

TEST_F(StructuralTest, IndexOriginZeroCountsTransposeAxesFromZero) {
    EXPECT_EQ(output_of("0 0⍉3 3⍴1 2 3 4 5 6 7 8 9", {"⎕IO←0"}), "1 5 9");
    EXPECT_EQ(output_of("1 0⍉2 3⍴1 2 3 4 5 6", {"⎕IO←0"}), "1 4\n2 5\n3 6");
}

// ---------------------------------------------------------------- nested results

TEST_F(StructuralTest, EmptyNestedArgumentsGiveTheirPrototype) {
    std::vector<std::string> empty{"X←0⍴(1 2)(3 4 5)"};
    EXPECT_EQ(output_of("3⍴X", empty), "0 0  0 0  0 0");
    EXPECT_EQ(output_of("2↑X", empty), "0 0  0 0");
    EXPECT_EQ(output_of("⍴X,X", empty), "0");
    EXPECT_EQ(output_of("2↑0⍴X", empty), "0 0  0 0");
    // An empty result keeps the first item's prototype.
    EXPECT_EQ(output_of("1↑0↑(1 2)(3 4)"), "0 0");
    run({"R←1↑0↑'AB' 1"});
    uint64_t r = value_of("R");
    ASSERT_EQ(array_type(ws, r), TYPE_NESTED);
    uint64_t item = r + ws_u64(ws, r + array_data_offset(ws, r));
    EXPECT_EQ(array_type(ws, item), TYPE_CHAR);
    EXPECT_EQ(apl_to_utf8(array_data(ws, item), array_element_count(ws, item)), "  ");
}

TEST_F(StructuralTest, TakeFillsEachRowWithThePrototypeOfItsFirstItem) {
    // Row 1 holds characters, row 2 numbers.
    Applied a = apply("2 3", TAKE, "2 2⍴'AB' 'C' 1 (2 3)");
    ASSERT_EQ(a.error, 0u);
    EXPECT_EQ(a.text, "AB  C\n 1  2 3   0");
    uint64_t z = value_of("Z");
    uint64_t blanks = z + ws_u64(ws, z + array_data_offset(ws, z) + 16);
    EXPECT_EQ(array_type(ws, blanks), TYPE_CHAR);
    EXPECT_EQ(array_shape(ws, blanks)[0], 2u);
    EXPECT_EQ(apl_to_utf8(array_data(ws, blanks), 2), "  ");
    // A row into which nothing is taken holds the prototype of the first item.
    EXPECT_EQ(output_of("¯3 ¯3↑2 2⍴(1 2)(3 4 5) 6 7"), "0 0  0 0  0 0\n0 0  1 2  3 4 5\n  0    6      7");
}

TEST_F(StructuralTest, ChosenSimpleScalarsOfOneKindBecomeASimpleArray) {
    struct Case {
        const char* line;
        uint8_t type;
    };
    for (Case c : {Case{"R←2↑1 2 3 'A'", TYPE_INT}, Case{"R←2↑1 2.5 'A'", TYPE_FLOAT}, Case{"R←2↓1 'A' 'B'", TYPE_CHAR},
                   Case{"R←2↑1 'A' 3", TYPE_NESTED}, Case{"R←0↑1 'A'", TYPE_BOOL}, Case{"R←0↑(1 2)(3 4)", TYPE_NESTED},
                   Case{"R←⌽⍉2 2⍴1 'A' 3 4", TYPE_NESTED}}) {
        run({c.line});
        EXPECT_EQ(array_type(ws, value_of("R")), c.type) << c.line;
    }
}

TEST_F(StructuralTest, AFinishedResultOwnsCopiesOfItsItems) {
    run({"X←(1 2)(3 4 5)(6 7 8 9)", "R←1↓X"});
    uint64_t r = value_of("R");
    ASSERT_EQ(array_type(ws, r), TYPE_NESTED);
    uint64_t end = r + block_size(ws, r);
    for (uint64_t i = 0; i < 2; ++i) {
        uint64_t item = r + ws_u64(ws, r + array_data_offset(ws, r) + 8 * i);
        EXPECT_GE(item, r + array_data_offset(ws, r) + 16);
        EXPECT_LE(item + block_size(ws, item), end);
    }
    EXPECT_EQ(output_of("R", {"X←0"}), "3 4 5  6 7 8 9");
}

TEST_F(StructuralTest, CommonItemTypeFollowsTheWidestNumberAndRefusesMixtures) {
    // Items: integer, 'A', 'B', a vector, Boolean, 'C', float.
    run({"N←7 'A' 'B' (1 2) 0 'C' 2.5"});
    uint64_t n = value_of("N");
    uint64_t table = n + array_data_offset(ws, n);
    uint64_t entries = ws->heap_top;  // free space: nothing allocates here
    auto type_of = [&](std::vector<uint64_t> items, bool fill_first = false) {
        for (size_t i = 0; i < items.size(); ++i)
            ws_u64(ws, entries + 8 * i) = ws_u64(ws, table + 8 * items[i]) | (i == 0 && fill_first ? FILL_ENTRY : 0);
        return common_item_type(items.size(), entries, n, ws);
    };
    EXPECT_EQ(type_of({0}), TYPE_INT);
    EXPECT_EQ(type_of({4, 0}), TYPE_INT);  // Boolean below integer
    EXPECT_EQ(type_of({0, 6, 4}), TYPE_FLOAT);
    EXPECT_EQ(type_of({1, 2, 5}), TYPE_CHAR);
    EXPECT_EQ(type_of({0, 1}), TYPE_NESTED);
    EXPECT_EQ(type_of({1, 0}), TYPE_NESTED);
    EXPECT_EQ(type_of({0, 3}), TYPE_NESTED);
    EXPECT_EQ(type_of({6, 0}, true), TYPE_FLOAT);  // a fill entry counts as the item it names
    EXPECT_EQ(type_of({}), TYPE_NESTED);
}

TEST_F(StructuralTest, FinishingWithFewerThanAThousandFreeBytesIsWsFullBeforeAnyCopy) {
    run({"X←(1 2)(3 4 5)"});
    cursor_init(0, RIGHT_CURSOR_POS, SYSVAR_TABLE_POS + token_position(token_of("X")) + 8, ws);
    alloc_array(2, 4, TYPE_NESTED, 0, ws)[0] = 2;
    uint64_t r = new_array_block(ws);
    cursor_init_result(ws);
    uint64_t x = value_of("X");
    for (uint64_t i = 0; i < 2; ++i)
        ws_u64(ws, r + 24 + 8 * i) = ws_u64(ws, x + 24 + 8 * i);
    uint64_t size = block_size(ws, r);
    while (ws->stack_top - ws->heap_top >= FINISH_RESERVE) push_new_item(0, 0, 0, ws);
    ws->error_code = 0;
    EXPECT_THROW(finish_nested_from_right(ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_WS_FULL);
    // Nothing was copied: the block and its entries are as they were.
    EXPECT_EQ(block_size(ws, r), size);
    EXPECT_EQ(ws_u64(ws, r + 24), ws_u64(ws, x + 24));
    EXPECT_EQ(ws_u64(ws, r + 32), ws_u64(ws, x + 32));
}

// ---------------------------------------------------------------- appends in a loop

// In this 1 MB workspace an array passes the compaction threshold's share of
// the free space at some ten thousand bytes.  A loop that extends one array
// must still move it a logarithmic number of times, and compact the heap
// only after such a move, not at every line: the count of compactions
// (line_chain_generation changes at each) stays small.  The last case fills
// the workspace: WS FULL comes as soon, with the array whole.
TEST_F(StructuralTest, AppendLoopsCompactTheHeapOnlyWhenTheirArrayMoves) {
    struct Case {
        const char* what;
        const char* start;
        const char* step;
        const char* call;
        const char* check;
        const char* output;
    };
    const Case cases[] = {
        {"numbers", "R←⍬", "R←R,I", "X←F 20000", "X≡⍳20000", "1"},
        {"nested items", "R←⍬", "R←R,⊂'ab'", "X←F 5000", "X≡5000⍴⊂'ab'", "1"},
        {"rows", "R←0 3⍴0", "R←R⍪I I I", "X←F 5000", "X≡⍉3 5000⍴⍳5000", "1"},
        {"nested rows", "R←1 2⍴⊂'ab'", "R←R⍪'cd' I", "X←F 3000", "(⍴X),X[3001;2]≡3000", "3001 2 1"},
        {"numbers until the workspace is full", "R←⍬", "R←R,I", "F 1E9", "(R≡⍳⍴R),(⍴R)>50000", "1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play_line(")CLEAR");
        run({"∇R←F N;I", c.start, ":For I :In ⍳N", c.step, ":EndFor", "∇"});
        uint64_t before = line_chain_generation();
        std::string text = run({c.call});
        uint64_t compactions = line_chain_generation() - before;
        EXPECT_LT(compactions, 40u) << text;
        EXPECT_EQ(last_output({c.check}), std::string(c.output) + "\n");
    }
}

// A loop of R←R,⊂X fills this workspace until WS FULL, R starting from
// vectors of several lengths: the free space left when the append fails
// is that of R starting empty, whatever spare item room the laying out of
// R happened to give it last (it cannot be used now, and R keeps none), and
// R is whole.
TEST_F(StructuralTest, NestedAppendLoopsFillTheWorkspaceAlikeFromAnyStart) {
    for (const char* item : {"⍳0", "⍳3"}) {
        SCOPED_TRACE(item);
        int64_t first_free = 0;
        for (int start : {0, 1, 3, 5, 13, 100}) {
            SCOPED_TRACE(start);
            play_line(")CLEAR");
            // C checks R's items one at a time: no copy of R fits now.
            run({"∇F;I", ":For I :In ⍳1E9", std::string("R←R,⊂") + item, ":EndFor", "∇", "∇Z←C K;I", "Z←1",
                 ":For I :In ⍳⍴R", std::string("Z←Z∧R[I]≡(1+I>K)⊃(⊂I)(⊂") + item + ")", ":EndFor", "∇",
                 "R←⍳" + std::to_string(start)});
            EXPECT_NE(run({"F"}).find("WS FULL"), std::string::npos);
            EXPECT_EQ(spare_item_room(ws, value_of("R")), 0u);
            int64_t free_space = std::stoll(last_output({"⎕WA"}));
            if (start == 0) first_free = free_space;
            EXPECT_LT(std::abs(free_space - first_free), 1024) << free_space << " " << first_free;
            EXPECT_EQ(last_output({"C " + std::to_string(start)}), "1\n");
        }
    }
}

// ---------------------------------------------------------------- axes

TEST_F(StructuralTest, RavelWithAxes) {
    struct Case {
        std::vector<uint64_t> shape;  // of the argument
        uint8_t axis, fraction;
        std::vector<uint64_t> result;  // empty: AXIS ERROR
    };
    const Case cases[] = {
        {{2, 3}, 1, 1, {2, 1, 3}},  // ,[1.5]
        {{2, 3}, 0, 1, {1, 2, 3}},  // ,[0.5]
        {{2, 3}, 2, 1, {2, 3, 1}},  // ,[2.5]
        {{2, 3}, 3, 1, {}},         // ,[3.5]
        {{2, 3}, 2, 0, {2, 3}},     // ,[2]
        {{2, 3}, 3, 0, {}},         // ,[3]
        {{}, 0, 1, {1}},            // ,[0.5] of a scalar
        {{}, 1, 0, {}},             // ,[1] of a scalar
    };
    for (const Case& c : cases) {
        std::string right = "5";
        if (!c.shape.empty()) right = "(" + std::to_string(c.shape[0]) + " " + std::to_string(c.shape[1]) + ")⍴5";
        Applied a = apply(nullptr, COMMA, right.c_str(), c.axis, c.fraction);
        if (c.result.empty()) {
            EXPECT_EQ(a.error, ERR_AXIS) << int(c.axis) << " " << int(c.fraction);
        } else {
            EXPECT_EQ(a.error, 0u);
            EXPECT_EQ(a.shape, c.result) << int(c.axis) << " " << int(c.fraction);
        }
    }
}

TEST_F(StructuralTest, RavelWithAnAxisListMergesConsecutiveAxes) {
    struct Case {
        std::vector<uint64_t> axes;
        std::vector<uint64_t> result;  // empty: AXIS ERROR
    };
    const Case cases[] = {
        {{1, 2}, {6, 4}}, {{2, 3}, {2, 12}}, {{1, 2, 3}, {24}}, {{}, {2, 3, 4, 1}},
        {{1, 3}, {}},     {{2, 1}, {}},      {{1, 1}, {}},      {{4}, {}},
    };
    for (const Case& c : cases) {
        Applied a = apply(nullptr, COMMA, "2 3 4⍴'ABCDEFGHIJKLMNOPQRSTUVWX'", 0, 0, &c.axes);
        if (c.result.empty()) {
            EXPECT_EQ(a.error, ERR_AXIS);
        } else {
            ASSERT_EQ(a.error, 0u);
            EXPECT_EQ(a.shape, c.result);
        }
    }
    std::vector<uint64_t> rows{1, 2};
    Applied nested = apply(nullptr, TABLE, "2 2 2⍴(1 2) 3", 0, 0, &rows);
    EXPECT_EQ(nested.shape, (std::vector<uint64_t>{4, 2}));
    EXPECT_EQ(nested.text, "1 2  3\n1 2  3\n1 2  3\n1 2  3");
}

TEST_F(StructuralTest, LaminateAndCatenateAlongAnAxis) {
    EXPECT_EQ(apply("1 2", COMMA, "3 4", 0, 1).text, "1 2\n3 4");         // ,[0.5]
    EXPECT_EQ(apply("1 2", COMMA, "3 4", 1, 1).text, "1 3\n2 4");         // ,[1.5]
    EXPECT_EQ(apply("5", COMMA, "6", 0, 1).text, "5 6");                  // ,[0.5] of scalars
    EXPECT_EQ(apply("'AB'", COMMA, "'CD'", 0, 1).text, "AB\nCD");
    EXPECT_EQ(apply("9", COMMA, "1 2 3", 1, 1).text, "9 1\n9 2\n9 3");    // the scalar is extended
    EXPECT_EQ(apply("2 3⍴0", COMMA, "2 3⍴1", 1, 1).shape, (std::vector<uint64_t>{2, 2, 3}));
    EXPECT_EQ(apply("2 3⍴0", COMMA, "2 3⍴1", 2, 1).shape, (std::vector<uint64_t>{2, 3, 2}));
    EXPECT_EQ(apply("2 3⍴0", COMMA, "2 3⍴1", 1, 0).shape, (std::vector<uint64_t>{4, 3}));
    EXPECT_EQ(apply("2 3⍴0", TABLE, "2 3⍴1", 2, 0).shape, (std::vector<uint64_t>{2, 6}));
    EXPECT_EQ(apply("5", COMMA, "6", 1, 0).error, ERR_AXIS);              // ,[1]
    EXPECT_EQ(apply("5", COMMA, "6", 1, 1).error, ERR_AXIS);              // ,[1.5]
    EXPECT_EQ(apply("1 2", COMMA, "3 4", 2, 0).error, ERR_AXIS);
    EXPECT_EQ(apply("1 2 3", COMMA, "1 2", 0, 1).error, ERR_LENGTH);
    EXPECT_EQ(apply("2 2⍴0", COMMA, "1 2", 0, 1).error, ERR_RANK);
    EXPECT_EQ(apply("(1 2)(3 4)", COMMA, "'AB' 'CD'", 0, 1).text, "1 2  3 4\nAB   CD");
    std::vector<uint64_t> two{1, 2};
    EXPECT_EQ(apply("1 2", COMMA, "3 4", 0, 0, &two).error, ERR_AXIS);   // several axes
}

TEST_F(StructuralTest, TakeDropRotateAndReverseAlongAnAxis) {
    EXPECT_EQ(apply("2", TAKE, "3 4⍴1 2 3 4 5 6 7 8 9 10 11 12", 2, 0).text, "1  2\n5  6\n9 10");
    EXPECT_EQ(apply("¯1", TAKE, "3 4⍴1 2 3 4 5 6 7 8 9 10 11 12", 1, 0).text, "9 10 11 12");
    EXPECT_EQ(apply("2", TAKE, "3 4⍴1", 1, 1).error, ERR_AXIS);
    EXPECT_EQ(apply("2 1", TAKE, "3 4⍴1", 1, 0).error, ERR_AXIS);
    EXPECT_EQ(apply("1", DROP, "3 3⍴1 2 3 4 5 6 7 8 9", 1, 0).text, "4 5 6\n7 8 9");
    std::vector<uint64_t> both{2, 1};
    EXPECT_EQ(apply("1 ¯1", DROP, "3 3⍴1 2 3 4 5 6 7 8 9", 0, 0, &both).text, "2 3\n5 6");
    std::vector<uint64_t> none;
    EXPECT_EQ(apply("⍬", TAKE, "2 2⍴1 2 3 4", 0, 0, &none).text, "1 2\n3 4");
    EXPECT_EQ(apply("1", ROTATE, "2 3⍴1 2 3 4 5 6", 1, 0).text, "4 5 6\n1 2 3");
    EXPECT_EQ(apply(nullptr, ROTATE, "2 3⍴1 2 3 4 5 6", 1, 0).text, "4 5 6\n1 2 3");
    EXPECT_EQ(apply(nullptr, ROTATE_FIRST, "2 3⍴1 2 3 4 5 6", 2, 0).text, "3 2 1\n6 5 4");
    EXPECT_EQ(apply(nullptr, ROTATE, "2 3⍴1", 1, 1).error, ERR_AXIS);
    EXPECT_EQ(apply(nullptr, ROTATE, "2 3⍴1", 3, 0).error, ERR_AXIS);
    EXPECT_EQ(apply(nullptr, TRANSPOSE, "2 3⍴1", 1, 0).error, ERR_AXIS);
    EXPECT_EQ(apply("2", RHO, "1", 1, 0).error, ERR_AXIS);
    EXPECT_EQ(apply(nullptr, RHO, "1", 1, 0).error, ERR_AXIS);
}

// ---------------------------------------------------------------- against reference loops

// A Boolean vector of n bits from `random` as APL text, and its bits.
std::string bits_text(std::mt19937& random, size_t n, std::vector<int>& bits) {
    std::string text(n == 1 ? "," : "");
    bits.clear();
    for (size_t i = 0; i < n; ++i) {
        bits.push_back(int(random() & 1));
        if (i) text += ' ';
        text += char('0' + bits.back());
    }
    return text;
}

std::vector<int> bits_of(Workspace* ws, uint64_t b) {
    std::vector<int> bits;
    EXPECT_EQ(array_type(ws, b), TYPE_BOOL);
    const uint64_t* words = reinterpret_cast<const uint64_t*>(array_data(ws, b));
    for (uint64_t i = 0; i < array_element_count(ws, b); ++i) bits.push_back(bool_element(words, i));
    return bits;
}

TEST_F(StructuralTest, BooleanReshapeRepeatsEveryPeriod) {
    std::mt19937 random(5);
    std::vector<int> source;
    for (size_t period : {1, 2, 3, 4, 8, 16, 17, 32, 63, 64, 65, 130}) {
        std::string text = bits_text(random, period, source);
        for (size_t count : {1, 15, 64, 65, 200, 1000}) {
            run({"B←" + text, "R←" + std::to_string(count) + "⍴B"});
            std::vector<int> expected;
            for (size_t i = 0; i < count; ++i) expected.push_back(source[i % period]);
            EXPECT_EQ(bits_of(ws, value_of("R")), expected) << period << " " << count;
        }
    }
}

TEST_F(StructuralTest, BooleanTakeDropAndRotateMoveTheRightBits) {
    std::mt19937 random(7);
    std::vector<int> source;
    for (size_t n : {5, 64, 100, 150}) {
        std::string text = bits_text(random, n, source);
        for (int amount : {-149, -70, -64, -3, 0, 1, 63, 99, 130}) {
            std::string a = (amount < 0 ? "¯" : "") + std::to_string(std::abs(amount));
            run({"B←" + text, "T←" + a + "↑B", "D←" + a + "↓B", "R←" + a + "⌽B", "V←⌽B"});
            std::vector<int> take, drop, rotate, reverse;
            size_t size = size_t(std::abs(amount));
            for (size_t i = 0; i < size; ++i) {
                long at = amount >= 0 ? long(i) : long(n) - long(size) + long(i);
                take.push_back(at >= 0 && at < long(n) ? source[size_t(at)] : 0);
            }
            for (size_t i = 0; i + size < n; ++i) drop.push_back(source[amount >= 0 ? i + size : i]);
            for (size_t i = 0; i < n; ++i) {
                rotate.push_back(source[size_t(((long(i) + amount) % long(n) + long(n)) % long(n))]);
                reverse.push_back(source[n - 1 - i]);
            }
            EXPECT_EQ(bits_of(ws, value_of("T")), take) << n << " " << amount;
            EXPECT_EQ(bits_of(ws, value_of("D")), drop) << n << " " << amount;
            EXPECT_EQ(bits_of(ws, value_of("R")), rotate) << n << " " << amount;
            EXPECT_EQ(bits_of(ws, value_of("V")), reverse) << n;
        }
    }
}

TEST_F(StructuralTest, BooleanMatricesTransposeAndRotateAlongTheFirstAxis) {
    std::mt19937 random(11);
    std::vector<int> source;
    const size_t rows = 7, cols = 70;
    std::string text = bits_text(random, rows * cols, source);
    run({"B←7 70⍴" + text, "T←⍉B", "F←3⊖B", "C←2↑[2]B"});
    std::vector<int> transposed, rotated;
    for (size_t j = 0; j < cols; ++j)
        for (size_t i = 0; i < rows; ++i) transposed.push_back(source[i * cols + j]);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j) rotated.push_back(source[((i + 3) % rows) * cols + j]);
    EXPECT_EQ(bits_of(ws, value_of("T")), transposed);
    EXPECT_EQ(bits_of(ws, value_of("F")), rotated);
}

TEST_F(StructuralTest, ThreeAxisTransposeAndDiagonalsOfCharacters) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWX";
    run({"A←2 3 4⍴'" + letters + "'", "T←⍉A", "P←2 3 1⍉A", "D←1 1 2⍉3 3 4⍴'" + letters + "ABCDEFGHIJKL'"});
    auto chars = [&](const char* name) {
        uint64_t b = value_of(name);
        return apl_to_utf8(array_data(ws, b), array_element_count(ws, b));
    };
    std::string t, p, d;
    for (size_t k = 0; k < 4; ++k)
        for (size_t j = 0; j < 3; ++j)
            for (size_t i = 0; i < 2; ++i) t += letters[i * 12 + j * 4 + k];
    // 2 3 1⍉: axis 1 goes to 2, 2 to 3, 3 to 1: result shape 4 2 3.
    for (size_t k = 0; k < 4; ++k)
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 3; ++j) p += letters[i * 12 + j * 4 + k];
    std::string big = letters + letters.substr(0, 12);
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 4; ++k) d += big[i * 12 + i * 4 + k];
    EXPECT_EQ(chars("T"), t);
    EXPECT_EQ(chars("P"), p);
    EXPECT_EQ(chars("D"), d);
    EXPECT_EQ(array_rank(ws, value_of("D")), 2u);
}

TEST_F(StructuralTest, CopyBitsMatchesABitByBitCopyAtEveryAlignment) {
    std::mt19937_64 random(3);
    uint64_t source = ws->heap_top;
    uint64_t destination = source + 16 * 8;
    for (uint64_t i = 0; i < 16; ++i) ws_u64(ws, source + 8 * i) = random();
    for (uint64_t from : {0u, 1u, 31u, 63u, 64u, 100u}) {
        for (uint64_t to : {0u, 5u, 63u, 64u, 77u}) {
            for (uint64_t n : {0u, 1u, 7u, 63u, 64u, 65u, 130u, 250u}) {
                std::vector<uint64_t> before(8);
                for (uint64_t i = 0; i < 8; ++i) ws_u64(ws, destination + 8 * i) = before[i] = random();
                copy_bits(destination, to, source, from, n, ws);
                const uint64_t* s = reinterpret_cast<const uint64_t*>(ws_ptr(ws, source));
                const uint64_t* d = reinterpret_cast<const uint64_t*>(ws_ptr(ws, destination));
                for (uint64_t b = 0; b < 8 * 64; ++b) {
                    bool expected = b >= to && b < to + n ? bool_element(s, from + b - to) : bool_element(before.data(), b);
                    ASSERT_EQ(bool_element(d, b), expected) << from << " " << to << " " << n << " bit " << b;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- interrupts

class StructuralInterruptTest : public StructuralTest {
protected:
    StructuralInterruptTest() : StructuralTest(uint64_t(256) << 20) { show_result = false; }
    void TearDown() override {
        session.attention_pending = 0;
        attention_waits = false;
        StructuralTest::TearDown();
    }
};

// Long structural work and formatting poll as they go, by the elements or
// bytes they handle: with an attention waiting each of these stops with
// INTERRUPT, and without one it runs to its end.
TEST_F(StructuralInterruptTest, LongStructuralWorkTakesAnAttention) {
    constexpr unsigned FORMAT = 25, FIND = 105;
    struct Case {
        const char* left;
        unsigned f;
        const char* right;
    };
    const Case cases[] = {
        {nullptr, FORMAT, "300000 1⍴0.25×⍳300000"},    // a long column measured
        {nullptr, FORMAT, "300000⍴⊂⍬"},                // items that print nothing
        {"12 3", FORMAT, "0.25×⍳300000"},               // a long row
        {"8 0", FORMAT, "300000 1⍴⍳300000"},            // a long column
        {"'5555555'", FORMAT, "⍳300000"},               // a picture
        {nullptr, TRANSPOSE, "700 700⍴⍳490000"},
        {"1 2", TRANSPOSE, "1000 1000⍴⍳1000000"},       // rows kept in order
        {nullptr, ROTATE, "⍳1000000"},
        {"7", ROTATE, "⍳1000000"},
        {nullptr, ROTATE_FIRST, "1000 1000⍴⍳1000000"},
        {"3000000", TAKE, "'abc'"},                     // fill far past the end
        {"¯1000000", TAKE, "⍳1000000"},
        {"1", DROP, "⍳1000000"},
        {"⍳1000000", COMMA, "⍳1000000"},
        {"1000⍴'a'", FIND, "100000⍴'a'"},
    };
    for (const Case& c : cases) {
        std::string name = std::string(c.left ? c.left : "") + " [" + std::to_string(c.f) + "] " + c.right;
        attention_waits = false;
        Applied done = apply(c.left, c.f, c.right);
        EXPECT_EQ(done.error, 0u) << name;
        attention_waits = true;
        EXPECT_EQ(apply(c.left, c.f, c.right).error, uint32_t(ERR_INTERRUPT)) << name;
        session.attention_pending = 0;
        ws->state_flags &= uint16_t(~SF_EXECUTING);
    }
}

// Loops over items that are whole arrays poll by the elements or bytes
// each item takes, not by the items: a thousand items of a thousand
// elements each, or a hundred thousand small ones, stop with INTERRUPT
// when an attention waits and run to their end when none does.
TEST_F(StructuralInterruptTest, LoopsOverNestedItemsTakeAnAttention) {
    constexpr unsigned PLUS = 45, MEMBER = 69, IOTA = 73, DISCLOSE = 88, TAKE = 89, ENCLOSE = 90,
                       MATCH = 103, FIND = 105;
    struct Case {
        const char* left;
        unsigned f;
        uint8_t axis;
        const char* right;
    };
    const char* long_items = "1000⍴⊂⍳1000";
    const char* last_differs = "⊂(⍳999),0";  // compared to the end with every item
    const Case cases[] = {
        {long_items, MATCH, 0, long_items},
        {"100000⍴⊂1 2 3", MATCH, 0, "100000⍴⊂1 2 3"},
        {"1000⍴⊂1000⍴'ab'", MATCH, 0, "1000⍴⊂1000⍴'ab'"},
        {long_items, IOTA, 0, last_differs},               // a straight search
        {last_differs, MEMBER, 0, long_items},
        {"2⍴⊂⍳1000", FIND, 0, long_items},
        {long_items, PLUS, 0, long_items},                 // a scalar function item by item
        {"1000⍴⊂2 500⍴⍳1000", PLUS, 0, "1000⍴⊂2 500⍴⍳1000"},
        {"⍳1000", PLUS, 1, "1000 1000⍴⍳1000000"},          // with an axis, pair by pair
        {nullptr, ENCLOSE, 1, "1000 1000⍴⍳1000000"},
        {nullptr, ENCLOSE, 2, "1000 1000⍴⍳1000000"},
        {nullptr, MEMBER, 0, "100000⍴⊂⍳3"},               // enlist
        {nullptr, MEMBER, 0, "1000⍴⊂0.5×⍳1000"},
        {nullptr, DISCLOSE, 0, long_items},
        {"999", TAKE, 0, long_items},                // the items copied
    };
    for (const Case& c : cases) {
        std::string name = std::string(c.left ? c.left : "") + " [" + std::to_string(c.f) + "/" +
                           std::to_string(c.axis) + "] " + c.right;
        attention_waits = false;
        Applied done = apply(c.left, c.f, c.right, c.axis);
        EXPECT_EQ(done.error, 0u) << name;
        attention_waits = true;
        EXPECT_EQ(apply(c.left, c.f, c.right, c.axis).error, uint32_t(ERR_INTERRUPT)) << name;
        session.attention_pending = 0;
        ws->state_flags &= uint16_t(~SF_EXECUTING);
    }
}

}  // namespace
