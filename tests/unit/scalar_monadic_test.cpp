// The monadic scalar functions over real arrays, run as the dispatcher's
// monadic scalar path runs them: the fast loops by argument and result
// type, the extended path, the restart in float, and the pervasion into
// nested arrays with its prototypes and depth limit.
#include "engine/primitives/scalar_monadic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/scalar.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "workspace_fixture.h"

namespace {

// Its negation, 2^63, is one more than the largest int64_t, so integer negation or magnitude
// cannot hold it. The tests use it to force a float result.
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

// A value to build: a simple array of one type (Boolean, integer, float or
// character, given as words or as text), or a nested array of items.
struct Value {
    uint8_t type = TYPE_INT;
    std::vector<uint64_t> shape;  // empty for a scalar
    // Which of the next members counts depends on type. The others stay empty, and elements are
    // given in the array's storage order.
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::string text;             // characters, or 0s and 1s for Booleans
    std::vector<Value> items;     // nested: the items; empty nested: the prototype item
};

// The builders fill the members in declaration order: type, shape, ints, floats, text, items.
// These make one-axis arrays, while the scalar builders leave the shape empty.
Value ints(std::vector<int64_t> v) { return {TYPE_INT, {v.size()}, v, {}, {}, {}}; }
Value int_scalar(int64_t v) { return {TYPE_INT, {}, {v}, {}, {}, {}}; }
Value floats(std::vector<double> v) { return {TYPE_FLOAT, {v.size()}, {}, v, {}, {}}; }
Value chars(std::string s) { return {TYPE_CHAR, {s.size()}, {}, {}, s, {}}; }
Value bools(std::string s) { return {TYPE_BOOL, {s.size()}, {}, {}, s, {}}; }
Value nested(std::vector<Value> items) { return {TYPE_NESTED, {items.size()}, {}, {}, {}, items}; }
Value nested_scalar(Value item) { return {TYPE_NESTED, {}, {}, {}, {}, {item}}; }
// The count is 0 although items holds one entry. Code that sizes or writes a nested value must
// therefore go by items.size() for the blocks and by the count for the table.
Value empty_nested(Value prototype) { return {TYPE_NESTED, {0}, {}, {}, {}, {prototype}}; }

// An empty shape leaves the product at 1, which is the element count of a scalar. An axis of
// length 0 makes the count 0.
uint64_t count_of(const Value& v) {
    uint64_t n = 1;
    for (uint64_t s : v.shape) n *= s;
    return n;
}
uint64_t header_bytes(const Value& v) { return ARRAY_SHAPE + 8 * v.shape.size(); }
// A nested array has one 8-byte offset per element here, and its items' blocks are counted by
// block_bytes. Simple data is rounded up to whole words, so 3 bytes take 8 and 8 bytes stay 8.
uint64_t table_and_data_bytes(const Value& v) {
    if (v.type == TYPE_NESTED) return 8 * count_of(v);
    return (data_bytes_for(v.type, count_of(v)) + 7) & ~uint64_t(7);
}
// Size of the whole block with its items inside it at every depth. The loop runs over items, not
// over the count, so the prototype of an empty nested array is included.
uint64_t block_bytes(const Value& v) {
    uint64_t bytes = header_bytes(v) + table_and_data_bytes(v);
    for (const Value& item : v.items) bytes += block_bytes(item);
    return bytes;
}

// Writes the array's data (and, for a nested array, its items behind the
// table) into the block at b, whose header is already written.
void write_contents(const Value& v, uint64_t b, Workspace* ws) {
    uint64_t data = b + header_bytes(v);
    uint64_t n = count_of(v);
    switch (v.type) {
    // The test on n keeps memcpy from being called with the pointer of an empty vector, which may
    // be null.
    case TYPE_INT: if (n) std::memcpy(ws_ptr(ws, data), v.ints.data(), n * sizeof(int64_t)); break;
    case TYPE_FLOAT: if (n) std::memcpy(ws_ptr(ws, data), v.floats.data(), n * sizeof(double)); break;
    case TYPE_CHAR: std::copy_n(v.text.begin(), n, ws_ptr(ws, data)); break;
    case TYPE_BOOL:
        // Booleans are packed 64 to a word with the first element in the highest bit. Element 0 is
        // bit 63 of word 0, element 63 is bit 0 of that word, and element 64 is bit 63 of word 1.
        for (uint64_t i = 0; i < n; ++i)
            if (v.text[i] == '1') ws_u64(ws, data + 8 * (i / 64)) |= uint64_t(1) << (63 - i % 64);
        break;
    default: {
        // The first item starts right behind the table of n offsets. With n = 0 there is no table,
        // so the prototype starts at the data address itself.
        uint64_t at = data + 8 * n;
        for (uint64_t i = 0; i < v.items.size(); ++i) {
            // Offsets count from the start of the enclosing block, not from the table, and item()
            // adds the same base back. A prototype gets no entry, since i < n fails for it.
            if (i < n) ws_u64(ws, data + 8 * i) = at - b;
            const Value& item = v.items[i];
            uint64_t bytes = block_bytes(item);
            std::memset(ws_ptr(ws, at), 0, bytes);
            set_block_size(ws, at, bytes);
            array_type(ws, at) = item.type;
            // The rank field holds four times the number of axes, so a matrix stores 8. make
            // passes alloc_array a rank scaled the same way.
            array_rank_field(ws, at) = uint16_t(4 * item.shape.size());
            std::copy(item.shape.begin(), item.shape.end(), array_shape(ws, at));
            write_contents(item, at, ws);
            at += bytes;
        }
    }
    }
}

class ScalarMonadicTest : public WorkspaceTest {
protected:
    // The value as a new array on the operand stack; returns its slot.
    uint64_t make(const Value& v) {
        // alloc_array is given the element count, which covers the offset table only. The bytes of
        // the nested items are added up here and requested as extra room in the same block.
        uint64_t extra = 0;
        for (const Value& item : v.items) extra += block_bytes(item);
        alloc_array(int64_t(count_of(v)), unsigned(4 * v.shape.size()), v.type, extra, ws);
        uint64_t b = new_array_block(ws);
        std::copy(v.shape.begin(), v.shape.end(), array_shape(ws, b));
        // Clears everything from the data offset to the end of the block, items included, as
        // write_contents relies on zeroed words for Booleans.
        std::memset(array_data(ws, b), 0, block_size(ws, b) - array_data_offset(ws, b));
        write_contents(v, b, ws);
        return ws->new_slot;
    }

    // Sets the state both application paths read: the function's flags, its code as four times the
    // index, no left argument, and the right cursor on the argument's slot. It must come before
    // alloc_result_like, which is passed the domain set here.
    void start(unsigned index, uint64_t slot) {
        argument_domain(ws) = primitive_flags_table[index];
        function_code(ws) = 4 * index;
        clear_left_cursor(ws);
        cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, slot, ws);
    }

    // The simple path: allocate, apply, redo in float on request.
    uint64_t apply(unsigned index, const Value& v) {
        start(index, make(v));
        for (;;) {
            // The result is allocated anew on each pass, with the domain read again, because a
            // restart can change the result type. A nonzero return from monadic_scalar_apply asks
            // for that restart; 0 means the newest block is the finished result.
            alloc_result_like(RIGHT_CURSOR_POS, argument_domain(ws), ws);
            if (monadic_scalar_apply(ws) == 0) return new_array_block(ws);
            restart_in_float(ws);
        }
    }

    // The nested path: the result allocated like the argument, its items
    // laid down in the scratch area behind it.
    uint64_t apply_nested(unsigned index, const Value& v) {
        start(index, make(v));
        alloc_result_like(RIGHT_CURSOR_POS, argument_domain(ws), ws);
        // The slot is kept, and the block address is read from it only after the items have been
        // laid down.
        uint64_t result_slot = ws->new_slot;
        ws->alloc_flags |= AF_SCRATCH;
        // The scratch position runs 8 bytes below the heap top. Adding 8 back after the
        // application turns the final position into the new heap top, so the items become part of
        // the used heap.
        ws->scratch_next = ws->heap_top - 8;
        ws->scratch_limit = ws->stack_top;
        // Set afresh for each application. The depth test depends on this figure: 100 levels of
        // nesting pass and 102 do not.
        ws->depth_budget = 100;
        monadic_scalar_nested(argument_domain(ws), ws);
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        ws->heap_top = ws->scratch_next + 8;
        return ws_u64(ws, result_slot);
    }

    // The error code raised by f, or 0.  An error ends a nested
    // application's scratch mode, as the executor's next shift does.
    template <class F>
    uint32_t error_of(F&& f) {
        // Cleared first so that a code left by an earlier failure cannot be taken for this one's.
        ws->error_code = 0;
        try {
            f();
        } catch (const ExecutorJump&) {
            ws->alloc_flags &= uint8_t(~AF_SCRATCH);
            return ws->error_code;
        }
        return 0;
    }

    std::vector<int64_t> int_data(uint64_t b) {
        EXPECT_EQ(array_type(ws, b), TYPE_INT);
        auto* p = reinterpret_cast<int64_t*>(array_data(ws, b));
        return {p, p + array_element_count(ws, b)};
    }
    std::vector<double> float_data(uint64_t b) {
        EXPECT_EQ(array_type(ws, b), TYPE_FLOAT);
        auto* p = reinterpret_cast<double*>(array_data(ws, b));
        return {p, p + array_element_count(ws, b)};
    }
    std::string bool_data(uint64_t b) {
        EXPECT_EQ(array_type(ws, b), TYPE_BOOL);
        auto* p = reinterpret_cast<uint64_t*>(array_data(ws, b));
        std::string s;
        for (uint64_t i = 0; i < array_element_count(ws, b); ++i) s += bool_element(p, i) ? '1' : '0';
        return s;
    }
    // Address of item i, from its offset relative to b. For items deeper down, call it again with
    // the inner block, since each table counts from its own block.
    uint64_t item(uint64_t b, uint64_t i) { return b + ws_u64(ws, b + array_data_offset(ws, b) + 8 * i); }

    void set_ct(double ct) { ext_ct(ws) = double_to_extended(ct); }
};

// ------------------------------------------------------------ simple arguments

TEST_F(ScalarMonadicTest, FloorAndCeilingGiveIntegers) {
    // Rounding goes toward minus infinity, not toward zero: -0.5 gives -1 and -2.5 gives -3.
    EXPECT_EQ(int_data(apply(SCALAR_FLOOR, floats({2.5, -0.5, -2.5, 3}))), (std::vector<int64_t>{2, -1, -3, 3}));
    EXPECT_EQ(int_data(apply(SCALAR_CEILING, floats({2.5, -0.5, 2.3}))), (std::vector<int64_t>{3, 0, 3}));
    // Beyond the integers the whole application is redone in float.
    EXPECT_EQ(float_data(apply(SCALAR_FLOOR, floats({1.5, 1e19}))), (std::vector<double>{1, 1e19}));
}

TEST_F(ScalarMonadicTest, FloorIsTolerantByTheComparisonTolerance) {
    // The value lies 1e-14 below 3. Under the starting tolerance it floors to 2; once the
    // tolerance is 1e-13 it counts as equal to 3. The ceiling below shows the same from the other
    // side, with 2 plus 1e-14 giving 2.
    EXPECT_EQ(int_data(apply(SCALAR_FLOOR, floats({2.99999999999999}))), (std::vector<int64_t>{2}));
    set_ct(1e-13);
    EXPECT_EQ(int_data(apply(SCALAR_FLOOR, floats({2.99999999999999}))), (std::vector<int64_t>{3}));
    EXPECT_EQ(int_data(apply(SCALAR_CEILING, floats({2.00000000000001}))), (std::vector<int64_t>{2}));
}

TEST_F(ScalarMonadicTest, SignumOfFloatsGivesIntegers) {
    // With one argument the times function gives the sign, so even a float argument has an integer
    // result.
    EXPECT_EQ(int_data(apply(SCALAR_TIMES, floats({-2.5, 0, 3.1}))), (std::vector<int64_t>{-1, 0, 1}));
    EXPECT_EQ(int_data(apply(SCALAR_TIMES, ints({-7, 0, 9}))), (std::vector<int64_t>{-1, 0, 1}));
}

TEST_F(ScalarMonadicTest, ReciprocalExponentialLogarithmAndPiTimesGiveFloats) {
    EXPECT_EQ(float_data(apply(SCALAR_DIVIDE, ints({2, -4}))), (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(float_data(apply(SCALAR_CIRCLE, ints({1}))), (std::vector<double>{std::numbers::pi}));
    EXPECT_EQ(float_data(apply(SCALAR_LOG, ints({1}))), (std::vector<double>{0}));
    // * of an integer is first tried as an integer.
    EXPECT_EQ(int_data(apply(SCALAR_POWER, ints({0}))), (std::vector<int64_t>{1}));
    // The 0 alone would give integer 1, as above, but e for the second element is no integer. The
    // redo covers the whole array, so the first element comes back as float 1.
    EXPECT_EQ(float_data(apply(SCALAR_POWER, ints({0, 1}))), (std::vector<double>{1, std::exp(1.0)}));
    EXPECT_EQ(float_data(apply(SCALAR_DIVIDE, floats({0.5}))), (std::vector<double>{2}));
    EXPECT_EQ(error_of([&] { apply(SCALAR_DIVIDE, ints({1, 0})); }), ERR_DOMAIN);
    EXPECT_EQ(error_of([&] { apply(SCALAR_LOG, ints({-1})); }), ERR_DOMAIN);
    // The largest double is about 1.8e308, so the exponential overflows for arguments above
    // roughly 709. The overflow is reported as a domain error instead of yielding infinity.
    EXPECT_EQ(error_of([&] { apply(SCALAR_POWER, ints({1000})); }), ERR_DOMAIN);
}

TEST_F(ScalarMonadicTest, NegationAndMagnitude) {
    EXPECT_EQ(int_data(apply(SCALAR_MINUS, ints({5, -5, 0}))), (std::vector<int64_t>{-5, 5, 0}));
    std::vector<double> negated = float_data(apply(SCALAR_MINUS, floats({1.5, 0.0})));
    EXPECT_EQ(negated, (std::vector<double>{-1.5, 0}));
    // The comparison above cannot tell the two zeros apart, since -0.0 == 0.0 holds, so the sign
    // bit is checked separately.
    EXPECT_FALSE(std::signbit(negated[1]));  // −0 is stored as 0
    EXPECT_EQ(float_data(apply(SCALAR_RESIDUE, floats({-3.5}))), (std::vector<double>{3.5}));
    // The most negative integer has no integer negation or magnitude.
    EXPECT_EQ(float_data(apply(SCALAR_MINUS, ints({1, MIN}))), (std::vector<double>{-1, 9223372036854775808.0}));
    EXPECT_EQ(float_data(apply(SCALAR_RESIDUE, ints({MIN}))), (std::vector<double>{9223372036854775808.0}));
}

TEST_F(ScalarMonadicTest, FactorialFromTheTableThenInFloat) {
    // 20 factorial is about 2.4e18 and fits below 2^63, about 9.2e18. 21 factorial is about 5.1e19
    // and does not, so in the next case 3 factorial is delivered as a float as well.
    EXPECT_EQ(int_data(apply(SCALAR_BINOMIAL, ints({0, 5, 20}))), (std::vector<int64_t>{1, 120, 2432902008176640000}));
    std::vector<double> r = float_data(apply(SCALAR_BINOMIAL, ints({3, 21})));
    EXPECT_EQ(r[0], 6);
    EXPECT_DOUBLE_EQ(r[1], 51090942171709440000.0);
    // For a fraction the factorial is the gamma function of the argument plus one: gamma of 1.5 is
    // half the square root of pi.
    EXPECT_NEAR(float_data(apply(SCALAR_BINOMIAL, floats({0.5})))[0], 0.886226925452758, 1e-15);
    EXPECT_EQ(error_of([&] { apply(SCALAR_BINOMIAL, ints({-1})); }), ERR_DOMAIN);
}

TEST_F(ScalarMonadicTest, NotTakesBooleanValuesOfAnyNumericType) {
    EXPECT_EQ(bool_data(apply(SCALAR_NOT, bools("101"))), "010");
    EXPECT_EQ(bool_data(apply(SCALAR_NOT, ints({1, 0}))), "01");
    EXPECT_EQ(bool_data(apply(SCALAR_NOT, floats({1, 0}))), "01");
    // With 65 elements the last one falls into a second word. Making it the only 0 shows that the
    // result is right across the word boundary.
    std::string many(65, '1');
    many[64] = '0';
    EXPECT_EQ(bool_data(apply(SCALAR_NOT, bools(many))), std::string(64, '0') + "1");
    EXPECT_EQ(error_of([&] { apply(SCALAR_NOT, ints({1, 0, 2})); }), ERR_DOMAIN);
    EXPECT_EQ(error_of([&] { apply(SCALAR_NOT, chars("a")); }), ERR_DOMAIN);
}

TEST_F(ScalarMonadicTest, CharactersAreRefusedExceptByNotAndTheZeroFunction) {
    EXPECT_EQ(error_of([&] { apply(SCALAR_MINUS, chars("ab")); }), ERR_DOMAIN);
    EXPECT_EQ(int_data(apply(SCALAR_ZERO, chars("ab"))), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(int_data(apply(SCALAR_ZERO, floats({1.5}))), (std::vector<int64_t>{0}));
}

TEST_F(ScalarMonadicTest, BooleanArguments) {
    EXPECT_EQ(int_data(apply(SCALAR_MINUS, bools("10"))), (std::vector<int64_t>{-1, 0}));
    EXPECT_EQ(int_data(apply(SCALAR_POWER, bools("0"))), (std::vector<int64_t>{1}));
    EXPECT_EQ(float_data(apply(SCALAR_LOG, bools("1"))), (std::vector<double>{0}));
    EXPECT_EQ(error_of([&] { apply(SCALAR_LOG, bools("10")); }), ERR_DOMAIN);
    // A roll of 1 has a single possible outcome, so the result is fixed whatever the random link
    // holds.
    EXPECT_EQ(int_data(apply(SCALAR_ROLL, bools("11"))), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(error_of([&] { apply(SCALAR_ROLL, bools("0")); }), ERR_DOMAIN);
}

TEST_F(ScalarMonadicTest, RollRepeatsWithTheSameLinkAndAdvancesIt) {
    std::vector<int64_t> first = int_data(apply(SCALAR_ROLL, ints({6, 6, 6, 6, 6, 6, 6, 6})));
    uint32_t after = random_link(ws);
    // Putting the link back to its starting value must reproduce the same eight rolls.
    random_link(ws) = CLEAR_RANDOM_LINK;
    EXPECT_EQ(int_data(apply(SCALAR_ROLL, ints({6, 6, 6, 6, 6, 6, 6, 6}))), first);
    uint32_t link = CLEAR_RANDOM_LINK;
    // Each element rolled advances the link once, by multiplying by 16807 modulo 2^31 - 1. The
    // product needs 64 bits, since a 31-bit link times 16807 overflows 32.
    for (int i = 0; i < 8; ++i) link = uint32_t(uint64_t(link) * 16807 % 2147483647);
    EXPECT_EQ(after, link);
    // A float that is an integer rolls on the extended path.
    random_link(ws) = CLEAR_RANDOM_LINK;
    EXPECT_EQ(int_data(apply(SCALAR_ROLL, floats({6, 6, 6, 6, 6, 6, 6, 6}))), first);
    EXPECT_EQ(error_of([&] { apply(SCALAR_ROLL, floats({2.5})); }), ERR_DOMAIN);
}

TEST_F(ScalarMonadicTest, EmptyArgumentGivesAnEmptyResultOfTheRulesType) {
    // There is no element to look at, so the result type has to follow from the function and the
    // argument's type alone.
    uint64_t r = apply(SCALAR_DIVIDE, ints({}));
    EXPECT_EQ(array_type(ws, r), TYPE_FLOAT);
    EXPECT_EQ(array_element_count(ws, r), 0u);
    EXPECT_EQ(array_type(ws, apply(SCALAR_FLOOR, floats({}))), TYPE_INT);
    EXPECT_EQ(array_type(ws, apply(SCALAR_NOT, ints({}))), TYPE_BOOL);
}

TEST_F(ScalarMonadicTest, ABooleanScalarIsReadAgainAfterARestartInFloat) {
    // *1 is tried as an integer on the element path, which takes the
    // Boolean's word; the float pass must still see the 1.
    Value one{TYPE_BOOL, {}, {}, {}, "1", {}};
    uint64_t r = apply(SCALAR_POWER, one);
    EXPECT_EQ(float_data(r), (std::vector<double>{std::exp(1.0)}));
}

TEST_F(ScalarMonadicTest, ScalarArgumentGivesAScalar) {
    uint64_t r = apply(SCALAR_MINUS, int_scalar(5));
    EXPECT_EQ(array_rank(ws, r), 0u);
    EXPECT_EQ(int_data(r), (std::vector<int64_t>{-5}));
}

// ------------------------------------------------------------ nested arguments

TEST_F(ScalarMonadicTest, NegationPervadesAndKeepsTheStructure) {
    uint64_t r = apply_nested(SCALAR_MINUS, nested({ints({1, 2}), nested({int_scalar(3), ints({4, 5})})}));
    EXPECT_EQ(array_type(ws, r), TYPE_NESTED);
    EXPECT_EQ(int_data(item(r, 0)), (std::vector<int64_t>{-1, -2}));
    uint64_t inner = item(r, 1);
    EXPECT_EQ(array_type(ws, inner), TYPE_NESTED);
    EXPECT_EQ(int_data(item(inner, 0)), (std::vector<int64_t>{-3}));
    EXPECT_EQ(array_rank(ws, item(inner, 0)), 0u);
    EXPECT_EQ(int_data(item(inner, 1)), (std::vector<int64_t>{-4, -5}));
    // The result block covers all its items, and the heap continues behind it.
    EXPECT_EQ(r + block_size(ws, r) + 8, ws->heap_top);
}

TEST_F(ScalarMonadicTest, EachItemGetsItsOwnResultType) {
    uint64_t r = apply_nested(SCALAR_MINUS, nested({ints({1, 2}), floats({1.5, 2}), ints({MIN}), ints({3})}));
    EXPECT_EQ(int_data(item(r, 0)), (std::vector<int64_t>{-1, -2}));
    EXPECT_EQ(float_data(item(r, 1)), (std::vector<double>{-1.5, -2}));
    EXPECT_EQ(float_data(item(r, 2)), (std::vector<double>{9223372036854775808.0}));
    EXPECT_EQ(int_data(item(r, 3)), (std::vector<int64_t>{-3}));  // the restart held for one item only
}

TEST_F(ScalarMonadicTest, NestedScalarArgument) {
    uint64_t r = apply_nested(SCALAR_FLOOR, nested_scalar(floats({1.5, -1.5})));
    EXPECT_EQ(array_rank(ws, r), 0u);
    EXPECT_EQ(int_data(item(r, 0)), (std::vector<int64_t>{1, -2}));
}

TEST_F(ScalarMonadicTest, ACharacterItemIsADomainError) {
    // The first item is valid, so the error arises after the application has begun, while scratch
    // mode is on.
    EXPECT_EQ(error_of([&] { apply_nested(SCALAR_MINUS, nested({ints({1}), chars("a")})); }), ERR_DOMAIN);
    EXPECT_EQ(error_of([&] { apply_nested(SCALAR_NOT, nested({ints({1}), chars("a")})); }), ERR_DOMAIN);
}

TEST_F(ScalarMonadicTest, EmptyNestedArgumentKeepsThePrototypesStructure) {
    Value matrix{TYPE_INT, {2, 3}, {1, 2, 3, 4, 5, 6}, {}, {}, {}};
    uint64_t r = apply_nested(SCALAR_MINUS, empty_nested(nested({matrix, ints({7, 8})})));
    EXPECT_EQ(array_type(ws, r), TYPE_NESTED);
    EXPECT_EQ(array_element_count(ws, r), 0u);
    // An empty nested result has no offset table, so its prototype starts directly at the data
    // offset and item() cannot be used to reach it.
    uint64_t prototype = r + array_data_offset(ws, r);
    ASSERT_EQ(array_type(ws, prototype), TYPE_NESTED);
    // Both blocks must end at the same address: the outer size includes the prototype with all of
    // its items.
    EXPECT_EQ(r + block_size(ws, r), prototype + block_size(ws, prototype));
    uint64_t first = item(prototype, 0), second = item(prototype, 1);
    // The prototype keeps shape and nesting but not type or values. The 2 by 3 integer matrix
    // becomes six Boolean zeros.
    EXPECT_EQ(bool_data(first), "000000");
    EXPECT_EQ(array_rank(ws, first), 2u);
    EXPECT_EQ(array_shape(ws, first)[0], 2u);
    EXPECT_EQ(array_shape(ws, first)[1], 3u);
    EXPECT_EQ(bool_data(second), "00");
}

TEST_F(ScalarMonadicTest, EmptyNestedArgumentWithASimplePrototypeKeepsItsShape) {
    uint64_t r = apply_nested(SCALAR_MINUS, empty_nested(ints({1, 2, 3})));
    uint64_t prototype = r + array_data_offset(ws, r);
    EXPECT_EQ(bool_data(prototype), "000");
    EXPECT_EQ(array_rank(ws, prototype), 1u);
}

TEST_F(ScalarMonadicTest, NestingDeeperThanTheBudgetIsASystemLimit) {
    Value deep = int_scalar(1);
    // Each pass wraps the value in one more nested scalar, so 102 levels stand above the simple 1,
    // beyond the budget of 100.
    for (int i = 0; i < 102; ++i) deep = nested_scalar(deep);
    EXPECT_EQ(error_of([&] { apply_nested(SCALAR_MINUS, deep); }), ERR_SYSTEM_LIMIT);

    Value fits = int_scalar(1);
    for (int i = 0; i < 100; ++i) fits = nested_scalar(fits);
    uint64_t r = apply_nested(SCALAR_MINUS, fits);
    // Goes down through all 100 levels to the simple scalar, to show that the function was applied
    // at the bottom.
    for (int i = 0; i < 100; ++i) r = item(r, 0);
    EXPECT_EQ(int_data(r), (std::vector<int64_t>{-1}));
}

TEST_F(ScalarMonadicTest, BuildPrototypeNeedsRoomForEveryBlock) {
    uint64_t slot = make(nested({ints({1, 2}), chars("abc")}));
    uint64_t at = ws->heap_top;
    ws->depth_budget = 100;
    uint64_t space = 1000;
    // build_prototype moves at past what it writes and returns the space left over. The heap top
    // does not move, so the distance from it to at is the number of bytes written and must equal
    // the space used.
    uint64_t left = build_prototype(space, at, ws_u64(ws, slot), ws);
    uint64_t written = at - ws->heap_top;
    EXPECT_EQ(space - left, written);
    EXPECT_EQ(bool_data(item(ws->heap_top, 1)), "000");
    at = ws->heap_top;
    // Starting again from the same address with 8 bytes less than the first run used must fail, so
    // the space check is exact to the word.
    EXPECT_EQ(error_of([&] { build_prototype(written - 8, at, ws_u64(ws, slot), ws); }), ERR_WS_FULL);
}

}  // namespace
