// Primitive dispatch and the axis routines: the checks in their fixed order
// as typed lines show them, the dispatcher's own refusals on function items
// built by hand (non-primitive tokens, axes, selective-assignment targets,
// non-conforming arguments), and the axis indices of every descriptor form.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/immediate.h"
#include "engine/core/names.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/dispatch.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "workspace_fixture.h"

namespace {

// Checks primitive dispatch at two levels. Typed lines run through a whole session and are
// compared with its transcript, while other tests push the right argument, a function item and
// perhaps a left argument, then call the dispatcher directly and read the error code, the result
// on the stack or the registers it leaves. The second way reaches states that are awkward to type,
// such as arguments without a value. The axis tests bypass dispatch and give the axis routines a
// descriptor written into free workspace memory.
class DispatchTest : public SessionTest {
protected:
    // The error report of one line, as its first line of output.
    std::string error_of_line(const std::string& line) {
        // The transcript starts with the typed line after a six-blank prompt. If it does not, the
        // whole text is returned, so the failed comparison shows what happened instead.
        std::string text = run({line});
        std::string head = "      " + line + "\n";
        if (text.compare(0, head.size(), head) != 0) return text;
        text.erase(0, head.size());
        return text.substr(0, text.find('\n'));
    }

    // Builds an integer array on the stack and returns the position of its item. An empty shape
    // leaves n at 1 and so gives a scalar.
    uint64_t push_ints(const std::vector<int64_t>& v, const std::vector<uint64_t>& shape) {
        uint64_t n = 1;
        for (uint64_t s : shape) n *= s;
        // The rank is passed as four times the number of axes, a scale the axis tests use as well:
        // 8 for a matrix, 12 for rank 3.
        uint64_t* sh = alloc_array(int64_t(n), 4 * unsigned(shape.size()), TYPE_INT, 0, ws);
        for (size_t i = 0; i < shape.size(); ++i) sh[i] = shape[i];
        uint64_t b = new_array_block(ws);
        // The values are repeated until the array is full, so {5} with shape 2 2 gives four fives.
        // The list may be empty only when the shape holds a zero.
        for (uint64_t i = 0; i < n; ++i) ws_store<int64_t>(ws, b + array_data_offset(ws, b) + 8 * i, v[i % v.size()]);
        top_item(ws).subtag = 0;
        return ws->stack_top;
    }

    // Pushes a primitive function item for token index `index`.
    uint64_t push_function(unsigned index, uint8_t modifiers = 0, uint8_t axis = 0, uint8_t fraction = 0) {
        // The token is twice the index plus one, with the axis from bit 16 and the fraction from
        // bit 24. Index 45 gives 91, or 0x5B, and with axis 1 the value is 0x1005B.
        uint64_t value = uint64_t(2 * index + 1) | uint64_t(axis) << 16 | uint64_t(fraction) << 24;
        return push_new_item(CLASS_PRIMITIVE, modifiers, value, ws);
    }

    uint32_t monadic(unsigned index, const std::vector<int64_t>& right, const std::vector<uint64_t>& shape,
                     uint8_t axis = 0) {
        // The right argument goes first and the function on top of it; the dispatcher is given the
        // position of the function item.
        push_ints(right, shape);
        uint64_t f = push_function(index, 0, axis);
        return error_code_of([&] { prim_monadic_dispatch(0, f, ws); });
    }

    uint32_t dyadic(const std::vector<int64_t>& left, const std::vector<uint64_t>& left_shape, unsigned index,
                    const std::vector<int64_t>& right, const std::vector<uint64_t>& right_shape) {
        // Pushed from right to left, as APL evaluates, so the left argument ends on top of the
        // stack with the function between the two.
        push_ints(right, right_shape);
        uint64_t f = push_function(index);
        push_ints(left, left_shape);
        return error_code_of([&] { prim_dyadic_dispatch(0, f, ws); });
    }
};

// Token indices: push_function turns them into item values, and some tests use them to index the
// primitive tables.
constexpr unsigned PLUS = 45, LESS = 35, REVERSE = 18, EACH_TOKEN = 33, JOT = 74, IBEAM = 22;

// ---------------------------------------------------------------- typed lines

struct LineCase {
    const char* line;
    const char* report;
};

// Test names show the case, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class DispatchLineTest : public DispatchTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DispatchLineTest, ReportsTheErrorThatWins) {
    // Several lines have more than one fault, so the report shows which check comes first. In <'A'
    // both the type and the valence are wrong, and DOMAIN ERROR wins.
    EXPECT_EQ(error_of_line(GetParam().line), GetParam().report);
}

const LineCase line_cases[] = {
    {"1⌶2", "NONCE ERROR"},
    {"⌶2", "NONCE ERROR"},           // monadic ⌶ leaves no result: refused
    {"<1", "VALENCE ERROR"},
    {"<'A'", "DOMAIN ERROR"},        // the argument is loaded before valence is tested
    {"'ABC'+1", "DOMAIN ERROR"},
    {"1+'ABC'", "DOMAIN ERROR"},
    {"'A'⌽1 2", "DOMAIN ERROR"},     // ⌽ refuses characters on the left only
    {"1 2+1 2 3", "LENGTH ERROR"},
    {"(1 2)(3 4)<'A'", "DOMAIN ERROR"},
};

INSTANTIATE_TEST_SUITE_P(Dispatch, DispatchLineTest, ::testing::ValuesIn(line_cases));

TEST_F(DispatchTest, TheCaretStandsUnderTheFunction) {
    // The caret column is the six-blank prompt plus the characters ahead of the function: 6 + 5 =
    // 11 blanks for 1 2 3⌶4, and 6 + 4 = 10 for 'AB'+1.
    EXPECT_EQ(run({"1 2 3⌶4"}), "      1 2 3⌶4\nNONCE ERROR\n      1 2 3⌶4\n           ^\n");
    EXPECT_EQ(run({"'AB'+1"}), "      'AB'+1\nDOMAIN ERROR\n      'AB'+1\n          ^\n");
}

TEST_F(DispatchTest, DyadicScalarFunctionsOnSimpleArguments) {
    // Covers a scalar extended on either side, characters accepted by = though not by +, an empty
    // argument whose result prints as a blank line, and integers mixed with a fraction.
    EXPECT_EQ(run({"1 2 3+4", "4+1 2 3", "'AB'=1 2", "''+1", "1 2 3×2.5"}),
              "      1 2 3+4\n5 6 7\n      4+1 2 3\n5 6 7\n      'AB'=1 2\n0 0\n      ''+1\n\n"
              "      1 2 3×2.5\n2.5 5 7.5\n");
}

// ---------------------------------------------------------------- items built by hand

TEST_F(DispatchTest, ATokenThatIsNoPrimitiveIsRefusedBeforeItsArgumentIsLookedAt) {
    for (unsigned index : {EACH_TOKEN, JOT, 62u /* : */, 64u /* ¯ */, 48u /* a digit */}) {
        // The missing value is the point of the test: SYNTAX ERROR has to be raised from the token
        // alone, before anything tries to follow the argument.
        push_new_item(TAG_OWNS | CLASS_ARRAY, 0, 0, ws);  // an argument without a value
        uint64_t f = push_function(index);
        EXPECT_EQ(error_code_of([&] { prim_monadic_dispatch(0, f, ws); }), ERR_SYNTAX) << index;
        EXPECT_EQ(ws->event_class, 2);
        EXPECT_EQ(ws->event_subclass, 3);
    }
}

TEST_F(DispatchTest, ArgumentsAreCheckedForConformity) {
    // Both sides hold four elements, but neither is a single and the ranks differ, so RANK ERROR
    // is expected. The last case has equal ranks and equal counts, and still fails on the lengths
    // of the axes.
    EXPECT_EQ(dyadic({1}, {2, 2}, PLUS, {1, 2, 3, 4}, {4}), ERR_RANK);
    EXPECT_EQ(dyadic({1, 2}, {2}, PLUS, {1, 2, 3}, {3}), ERR_LENGTH);
    EXPECT_EQ(dyadic({1}, {2, 3}, PLUS, {1}, {3, 2}), ERR_LENGTH);
}

TEST_F(DispatchTest, MonadicScalarFunctionsOnSimpleArguments) {
    // The smallest 64-bit integer has no positive counterpart, so negating it has to give a float,
    // shown as 9.223372037E18.
    EXPECT_EQ(run({"-1 2 3", "÷4", "-¯9223372036854775808", "+'A'"}),
              "      -1 2 3\n¯1 ¯2 ¯3\n      ÷4\n0.25\n      -¯9223372036854775808\n9.223372037E18\n"
              "      +'A'\nDOMAIN ERROR\n      +'A'\n      ^\n");
}

TEST_F(DispatchTest, ANestedResultBecomesOneHeapBlockThatCompactionCanMove) {
    // X is created before A and given up after it, which leaves space for compaction to move A
    // into. A must then print unchanged, with its nested parts intact.
    run({"X←1 2 3", "A←-(1 2)(3 (4 5))", "X←0"});
    compact_heap_now(ws);
    EXPECT_EQ(run({"A"}), "      A\n¯1 ¯2  ¯3  ¯4 ¯5\n");
    // The nesting allowance and the scratch mode used while building a nested result must be back
    // at rest, or later allocations would inherit them.
    EXPECT_EQ(ws->depth_budget, 100);
    EXPECT_FALSE(ws->alloc_flags & AF_SCRATCH);
}

TEST_F(DispatchTest, TheResultTakesTheShapeOfTheArgumentThatIsNotSingle) {
    struct Case {
        std::vector<uint64_t> left, right, result;
    };
    // When both arguments are single the higher rank wins: 1 1 with 1 gives 1 1 on either side. A
    // single otherwise takes the shape of the other argument, even a one-element vector against a
    // 2 2 matrix.
    const Case cases[] = {
        {{1, 1}, {1}, {1, 1}}, {{1}, {1, 1}, {1, 1}}, {{}, {1}, {1}},   {{1}, {}, {1}},
        {{3}, {}, {3}},        {{}, {3}, {3}},        {{1}, {2, 2}, {2, 2}}, {{2, 3}, {2, 3}, {2, 3}},
    };
    for (const Case& c : cases) {
        push_ints({5}, c.right);
        uint64_t f = push_function(PLUS);
        push_ints({7}, c.left);
        // A result of one element may already stand where the right
        // argument stood, its three items replaced.
        int next = prim_dyadic_dispatch(0, f, ws);
        ASSERT_TRUE(next == STATE_FUNCTION_RESULT || next == STATE_REDUCE);
        uint64_t r = top_item(ws).value;
        ASSERT_EQ(array_rank(ws, r), c.result.size());
        for (size_t i = 0; i < c.result.size(); ++i) EXPECT_EQ(array_shape(ws, r)[i], c.result[i]);
        EXPECT_EQ(ws_load<int64_t>(ws, r + array_data_offset(ws, r)), 12);
        // The two outcomes leave different stacks: one item if the result has replaced the three
        // operands, four if it lies on top of them.
        drop_items(next == STATE_REDUCE ? 1 : 4, ws);
    }
}

TEST_F(DispatchTest, AnIntegerOverflowRedoesTheWholeResultInFloat) {
    // The first sum overflows while the second, 1 + 1, would fit. A result has one element type,
    // so both come back as floats: 2 to the power 63, and 2.0.
    push_ints({INT64_MAX, 1}, {2});
    uint64_t f = push_function(PLUS);
    push_ints({1}, {});
    ASSERT_EQ(prim_dyadic_dispatch(0, f, ws), STATE_FUNCTION_RESULT);
    uint64_t r = top_item(ws).value;
    ASSERT_EQ(array_type(ws, r), TYPE_FLOAT);
    EXPECT_EQ(ws_load<double>(ws, r + array_data_offset(ws, r)), 9223372036854775808.0);
    EXPECT_EQ(ws_load<double>(ws, r + array_data_offset(ws, r) + 8), 2.0);
    EXPECT_EQ(ws->stack_top + 64, ws->stack_base - 8);  // result, left, function, right: the integer try is gone
}

TEST_F(DispatchTest, AMonadicScalarFunctionTakesNoAxis) {
    // The operator-free plus is given axis 1, which exists in the vector, so the error comes from
    // the function refusing an axis and not from the axis number.
    EXPECT_EQ(monadic(PLUS, {1, 2}, {2}, 1), ERR_AXIS);
}

TEST_F(DispatchTest, AnOuterProductUsedMonadicallyIsAValenceError) {
    push_ints({1}, {});
    uint64_t f = push_function(PLUS, MOD_OUTER_PRODUCT);
    EXPECT_EQ(error_code_of([&] { prim_monadic_dispatch(0, f, ws); }), ERR_VALENCE);
}

TEST_F(DispatchTest, DyadicValenceIsTestedBeforeTheArgumentsAreLoaded) {
    // Monadic-only ⍎ between two arguments, the left one without a value.
    push_ints({1}, {});
    uint64_t f = push_function(24);
    // Loading this argument would fail in its own way, so a VALENCE ERROR shows that the valence
    // was tested first.
    push_new_item(TAG_OWNS | CLASS_ARRAY, 0, 0, ws);
    EXPECT_EQ(error_code_of([&] { prim_dyadic_dispatch(0, f, ws); }), ERR_VALENCE);
}

TEST_F(DispatchTest, OnlySelectingPrimitivesMayTakeAMarkedTarget) {
    struct Case {
        unsigned index;
        uint32_t expected;  // ⌽ passes the check and its handler runs
    };
    for (Case c : {Case{PLUS, ERR_DOMAIN}, Case{REVERSE, ERR_NONE}}) {
        // Puts the workspace in the middle of a selective assignment. The pick flag is set in
        // advance so that the check below can show the dispatcher clears it, whether the function
        // is refused or not.
        assign_flags(ws) = ASSIGN_TARGET_SELECTING | ASSIGN_SELECTED_BY_PICK;
        push_ints({1, 2}, {2});
        top_item(ws).subtag |= ARGUMENT_MARKED_TARGET;
        uint64_t f = push_function(c.index);
        EXPECT_EQ(error_code_of([&] { prim_monadic_dispatch(0, f, ws); }), c.expected) << c.index;
        EXPECT_FALSE(assign_flags(ws) & ASSIGN_SELECTED_BY_PICK);
    }
    // The flags outlive the dispatch calls, so they are reset by hand before the fixture is torn
    // down.
    assign_flags(ws) = 0;
}

TEST_F(DispatchTest, TheDispatcherLeavesTheFlagsAndFunctionCodeForItsHandler) {
    monadic(REVERSE, {1, 2, 3}, {3});
    // The function code is four times the token index, and the argument domain register holds the
    // function's entry from the flags table.
    EXPECT_EQ(function_code(ws), 4u * REVERSE);
    EXPECT_EQ(argument_domain(ws), primitive_flags_table[REVERSE]);
    EXPECT_EQ(cursor_type(ws, LEFT_CURSOR_POS), 0);  // monadic: no left argument
    EXPECT_EQ(cursor_at(ws, RIGHT_CURSOR_POS).count, 3u);

    // The axis-list word of the function's descriptor lies two items above
    // its own: an item whose value is 0 there says "no list".
    push_new_item(0, 0, 0, ws);
    push_ints({1}, {});
    uint64_t f = push_function(LESS);
    push_ints({2}, {});
    // Whether the comparison succeeds does not matter here, so the returned code is dropped; the
    // test is after the flag, which must be merged with the table's entry.
    error_code_of([&] { prim_dyadic_dispatch(EF_AXIS_LIST, f, ws); });
    EXPECT_EQ(argument_domain(ws), primitive_flags_table[LESS] | EF_AXIS_LIST);

    for (auto [index, direction] : {std::pair{16u, 1}, std::pair{17u, 0}}) {  // ⍒ ⍋
        // Both registers start with the opposite of what is expected, so the check passes only if
        // the dispatch really writes them: 1 for ⍒, 0 for ⍋, and no collating sequence in monadic
        // use.
        grade_direction(ws) = uint16_t(1 - direction);
        grade_collating(ws) = 1;
        monadic(index, {3, 1, 2}, {3});
        EXPECT_EQ(grade_direction(ws), direction);
        EXPECT_EQ(grade_collating(ws), 0);
    }
}

TEST_F(DispatchTest, EveryFormThatIsNotScalarReachesAHandler) {
    // Walks the whole table so that a primitive added with a flag but no handler is caught here.
    // Scalar forms are skipped because they need no handler, and so are codes marked as having no
    // operation.
    for (unsigned i = 0; i < PRIMITIVE_COUNT; ++i) {
        uint32_t flags = primitive_flags_table[i];
        if ((flags & EF_MONADIC) && !(flags & EF_MONADIC_SCALAR) && monadic_primitive_codes[i] != CODE_NO_OPERATION) {
            EXPECT_NE(primitive_handler(monadic_primitive_codes[i]), nullptr) << i;
        }
        if ((flags & EF_DYADIC) && !(flags & EF_DYADIC_SCALAR) && dyadic_primitive_codes[i] != CODE_NO_OPERATION) {
            EXPECT_NE(primitive_handler(dyadic_primitive_codes[i]), nullptr) << i;
        }
    }
    EXPECT_EQ(primitive_handler(CODE_NO_STRUCTURAL), nullptr);
    EXPECT_EQ(monadic_primitive_codes[IBEAM], CODE_NO_OPERATION);
}

// ---------------------------------------------------------------- axes

class AxisTest : public DispatchTest {
protected:
    // A descriptor in free memory above the heap, with an axis list of the
    // given numbers held for it when `list` is set.
    uint64_t descriptor(uint8_t axis, uint8_t fraction, const std::vector<uint64_t>* list = nullptr) {
        // The list is held before heap_top is read, so the descriptor's address reflects any
        // change that holding it makes to the heap.
        if (list) hold_axis_list(*list);
        // This memory is not allocated, so a later allocation may overwrite it, and every call
        // uses the same offset. Use a descriptor at once and do not keep two.
        uint64_t d = ws->heap_top + 512;
        ws_ref<uint8_t>(ws, d + DESCRIPTOR_AXIS) = axis;
        ws_ref<uint8_t>(ws, d + DESCRIPTOR_FRACTION) = fraction;
        return d;
    }
    void right_argument(const std::vector<uint64_t>& shape) {
        uint64_t item = push_ints({0}, shape);
        // The cursor is set up from the item's second word, 8 bytes in, which is also the address
        // the stride test passes.
        cursor_init(0, RIGHT_CURSOR_POS, item + 8, ws);
    }
};

TEST_F(AxisTest, OneWholeAxis) {
    right_argument({2, 3});
    struct Case {
        uint8_t axis;
        uint32_t flags;
        uint64_t index;
        uint64_t extent;
    };
    // Typed axes count from 1 and the returned index from 0. Axis 0 means none was given: the last
    // axis is used, or the first when EF_FIRST_AXIS is set. For shape 2 3 that gives extents 3 and
    // 2.
    for (Case c : {Case{1, 0, 0, 2}, Case{2, 0, 1, 3}, Case{0, 0, 1, 3}, Case{0, EF_FIRST_AXIS, 0, 2}}) {
        argument_domain(ws) = c.flags;
        uint64_t extent = 0;
        EXPECT_EQ(get_axis_argument(extent, c.flags, descriptor(c.axis, 0), ws), c.index);
        EXPECT_EQ(extent, c.extent);
    }
    uint64_t extent;
    EXPECT_EQ(error_code_of([&] { get_axis_argument(extent, 0, descriptor(3, 0), ws); }), ERR_AXIS);
    // Axis 1 exists, but the fraction byte is set, and a function that works along one whole axis
    // refuses that.
    EXPECT_EQ(error_code_of([&] { get_axis_argument(extent, 0, descriptor(1, 1), ws); }), ERR_AXIS);

    std::vector<uint64_t> one{2}, two{1, 2};
    // A list of one number is as good as a plain axis; two numbers are refused here.
    EXPECT_EQ(get_axis_argument(extent, EF_AXIS_LIST, descriptor(0, 0, &one), ws), 1u);
    EXPECT_EQ(error_code_of([&] { get_axis_argument(extent, EF_AXIS_LIST, descriptor(0, 0, &two), ws); }), ERR_AXIS);
}

TEST_F(AxisTest, AScalarHasOneAxisOfLengthOne) {
    right_argument({});
    uint64_t extent = 0;
    // The index 5 is far beyond any axis of a scalar, yet it resolves to 0 with extent 1 and no
    // error, so callers can loop over a scalar as over one element.
    EXPECT_EQ(resolve_axis(5, ws, extent), 0u);
    EXPECT_EQ(extent, 1u);
}

TEST_F(AxisTest, AxisInfoForCatenateAndItsKin) {
    uint64_t count = 0, list = 0;
    // Starting at 9, which no case expects, shows that the routine really stores its outputs.
    int32_t fraction = 9;
    int64_t axis = 9;
    // The result is true when no axis was given, leaving the choice of axis to the caller. With an
    // axis it is false and the outputs are filled in.
    EXPECT_TRUE(get_axis_info(count, fraction, axis, list, 0, descriptor(0, 0), ws));
    EXPECT_FALSE(get_axis_info(count, fraction, axis, list, 0, descriptor(2, 0), ws));
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(fraction, 0);
    EXPECT_FALSE(get_axis_info(count, fraction, axis, list, 0, descriptor(0, 1), ws));
    EXPECT_EQ(axis, -1);  // a laminate before the first axis
    EXPECT_EQ(fraction, 1);
    std::vector<uint64_t> one{3}, two{1, 2};
    EXPECT_FALSE(get_axis_info(count, fraction, axis, list, EF_AXIS_LIST, descriptor(0, 0, &one), ws));
    EXPECT_EQ(axis, 2);
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(get_axis_info(count, fraction, axis, list, EF_AXIS_LIST, descriptor(0, 0, &two), ws));
    // Several axes cannot be expressed as one index, so the fraction is set to -1 to say that the
    // list itself has to be read.
    EXPECT_EQ(fraction, -1);
    EXPECT_EQ(ws_u64(ws, list), 2u);
}

TEST_F(AxisTest, AxisListsAreCheckedAgainstTheRank) {
    uint64_t axes[MAX_RANK]{};
    uint64_t first = 0, count = 0;
    std::vector<uint64_t> good{3, 1};
    // For rank 3, passed as 12, the list 3 1 becomes the indices 2 and 0. Their order is kept, and
    // the first is also returned separately.
    parse_axis_list(first, 12, count, EF_AXIS_LIST, axes, descriptor(0, 0, &good), ws);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(axes[1], 0u);

    struct Case {
        std::vector<uint64_t> list;
        uint32_t error;
    };
    // A repeated axis, axis 0 and an axis beyond rank 2 are axis errors. The list of 64 ones also
    // repeats itself, but its length is tested first and gives RANK ERROR.
    for (const Case& c : {Case{{1, 1}, ERR_AXIS}, Case{{0}, ERR_AXIS}, Case{{3}, ERR_AXIS},
                          Case{std::vector<uint64_t>(64, 1), ERR_RANK}}) {
        EXPECT_EQ(error_code_of([&] { parse_axis_list(first, 8, count, EF_AXIS_LIST, axes, descriptor(0, 0, &c.list), ws); }),
                  c.error);
    }
    parse_axis_list(first, 8, count, 0, axes, descriptor(2, 0), ws);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(first, 1u);
    // Without an axis the count is 0 and no error is raised, so the caller can choose its own
    // default.
    parse_axis_list(first, 8, count, 0, axes, descriptor(0, 0), ws);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(error_code_of([&] { parse_axis_list(first, 8, count, 0, axes, descriptor(3, 0), ws); }), ERR_AXIS);
    EXPECT_EQ(error_code_of([&] { parse_axis_list(first, 8, count, 0, axes, descriptor(1, 1), ws); }), ERR_AXIS);
}

TEST_F(AxisTest, StrideIsTheCellSizeBelowTheAxis) {
    uint64_t item = push_ints({0}, {2, 3, 4});
    // The stride is the product of the lengths after the axis: 3 × 4 = 12 for axis 0, 4 for axis
    // 1, and 1 for the last, where nothing follows. A scalar also gives 1.
    EXPECT_EQ(axis_stride(0, item + 8, ws), 12u);
    EXPECT_EQ(axis_stride(1, item + 8, ws), 4u);
    EXPECT_EQ(axis_stride(2, item + 8, ws), 1u);
    uint64_t scalar = push_ints({0}, {});
    EXPECT_EQ(axis_stride(0, scalar + 8, ws), 1u);
}

TEST_F(AxisTest, RejectAxisSeesEveryForm) {
    std::vector<uint64_t> one{1};
    EXPECT_EQ(error_code_of([&] { reject_axis(0, descriptor(0, 0), ws); }), 0u);
    EXPECT_EQ(error_code_of([&] { reject_axis(0, descriptor(1, 0), ws); }), ERR_AXIS);
    EXPECT_EQ(error_code_of([&] { reject_axis(0, descriptor(0, 1), ws); }), ERR_AXIS);
    // The descriptor's own axis and fraction are zero, so the flag for a list is what makes this
    // one be refused.
    EXPECT_EQ(error_code_of([&] { reject_axis(EF_AXIS_LIST, descriptor(0, 0, &one), ws); }), ERR_AXIS);
    EXPECT_EQ(error_code_of([&] { reject_axis(0, descriptor(0, 0, &one), ws); }), 0u);  // no list without flag 18
}

}  // namespace
