// Reduce and scan, inner and outer products, replicate and expand, and the
// scalar functions with an axis and on nested arguments, driven through
// their entries with hand-built arguments and derived-function records:
// results (type, shape and elements) and the errors that win.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/products.h"
#include "engine/primitives/reduce_scan.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/boxed_display.h"
#include "engine/sysfns/char_functions.h"
#include "workspace_fixture.h"

namespace {

// A simple array as the tests write it: numbers (Boolean, integer, float)
// or characters.
struct Value {
    uint8_t type;
    std::vector<uint64_t> shape;
    // Elements of all three numeric types are held as doubles, so a large integer is kept exactly
    // only if it fits a 53-bit mantissa: 2^62 does, 2^62 + 1 does not. A character array leaves
    // this empty and uses chars instead.
    std::vector<double> numbers;
    std::string chars;

    // The type takes part, so an integer 1, a Boolean 1 and a float 1 are three different results.
    // The numbers are compared with ==, which takes −0 and 0 as equal; a test that cares about the
    // sign of a zero has to ask for it separately.
    bool operator==(const Value& o) const {
        return type == o.type && shape == o.shape && numbers == o.numbers && chars == o.chars;
    }
};

// Used by the EXPECT macros to print both sides when a comparison fails; without it a mismatch
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const Value& v) {
    out << "type " << int(v.type) << " shape";
    for (uint64_t s : v.shape) out << ' ' << s;
    out << " :";
    for (double d : v.numbers) out << ' ' << d;
    if (!v.chars.empty()) out << " '" << v.chars << "'";
    return out;
}

// A single number without a shape stays a scalar, since the empty shape is left as it is; any
// other count becomes a vector. So ints({10}) has rank 0 and ints({1, 2}) has shape 2. A
// one-element vector has to be written with vec or with an explicit shape.
Value ints(std::vector<double> n, std::vector<uint64_t> shape = {}) {
    if (shape.empty() && n.size() != 1) shape = {n.size()};
    return {TYPE_INT, shape, n, ""};
}
// Rank 1 even for one element, where ints would give a scalar.
Value vec(uint8_t type, std::vector<double> n) { return {type, {n.size()}, n, ""}; }
Value scalar(uint8_t type, double n) { return {type, {}, {n}, ""}; }
Value chars(std::string s) { return {TYPE_CHAR, {s.size()}, {}, s}; }
// The product of the shape must equal the number of elements given, because push_array counts its
// elements from the shape and indexes n by that count.
Value shaped(uint8_t type, std::vector<uint64_t> shape, std::vector<double> n) { return {type, shape, n, ""}; }

constexpr unsigned PLUS = SCALAR_PLUS, MINUS = SCALAR_MINUS, TIMES = SCALAR_TIMES, DIVIDE = SCALAR_DIVIDE;
constexpr unsigned FLOOR = SCALAR_FLOOR, CEILING = SCALAR_CEILING, AND = SCALAR_AND, OR = SCALAR_OR;
constexpr unsigned POWER = SCALAR_POWER, RESIDUE = SCALAR_RESIDUE, LESS = SCALAR_LESS, EQUAL = SCALAR_EQUAL, NOT_EQUAL = SCALAR_NOT_EQUAL;
constexpr unsigned GREATER_EQUAL = SCALAR_GREATER_EQUAL, NAND = SCALAR_NAND;
constexpr unsigned LESS_EQUAL = SCALAR_LESS_EQUAL, GREATER = SCALAR_GREATER, NOR = SCALAR_NOR;
constexpr unsigned REPLICATE = 47, EXPAND = 63, REPLICATE_FIRST = 27;

constexpr uint8_t REDUCE = MOD_REDUCE_SCAN;
// The forms are bit sets over one base value: the scan bit chooses scan over reduction and the
// first-axis bit turns the default axis from the last to the first. They serve both as the item's
// subtag and as the form argument of the entries.
constexpr uint8_t REDUCE_FIRST = MOD_REDUCE_SCAN | SUBTAG_FIRST_AXIS;
constexpr uint8_t SCAN = MOD_REDUCE_SCAN | SUBTAG_SCAN;
constexpr uint8_t SCAN_FIRST = MOD_REDUCE_SCAN | SUBTAG_SCAN | SUBTAG_FIRST_AXIS;

// 2^62 is exact as a double and as a 64-bit integer, and twice it is 2^63, one more than the
// largest 64-bit integer. Adding it to itself is therefore the smallest doubling that forces a
// float result.
constexpr double TWO_62 = 4611686018427387904.0;

class ReduceTest : public WorkspaceTest {
protected:
    ReduceTest() : WorkspaceTest(1 << 22) {}

    // take_result unwinds to this marker, so it has to lie on the stack before the first argument
    // is pushed.
    void SetUp() override {
        WorkspaceTest::SetUp();
        push_statement_marker(ws);
    }

    uint64_t push_array(const Value& v) {
        // The empty product is 1, so a scalar gets one element, and any axis of length 0 gives
        // none.
        uint64_t n = 1;
        for (uint64_t s : v.shape) n *= s;
        uint64_t* shape = alloc_array(int64_t(n), 4 * unsigned(v.shape.size()), v.type, 0, ws);
        std::copy(v.shape.begin(), v.shape.end(), shape);
        uint64_t b = new_array_block(ws);
        uint64_t data = b + array_data_offset(ws, b);
        // Boolean elements are packed and set one at a time below, so the words are cleared first;
        // the bits after the last element are then 0 and not leftovers of an earlier block.
        std::memset(ws_ptr(ws, data), 0, data_bytes_for(v.type, n));
        for (uint64_t i = 0; i < n; ++i) {
            switch (v.type) {
            case TYPE_BOOL:
                set_bool_element(reinterpret_cast<uint64_t*>(ws_ptr(ws, data)), i, v.numbers[i] != 0);
                break;
            // The double must lie in the range from −2^63 to below 2^63, since the conversion of
            // anything else is undefined. The test data reaches −2^63 but stays below 2^63.
            case TYPE_INT: ws_store<int64_t>(ws, data + 8 * i, int64_t(v.numbers[i])); break;
            case TYPE_FLOAT: ws_store<double>(ws, data + 8 * i, v.numbers[i]); break;
            case TYPE_CHAR: ws_ref<uint8_t>(ws, data + i) = uint8_t(v.chars[i]); break;
            }
        }
        // What goes back is the stack offset of the item, not the array block. load adds 8 to it
        // to reach the value slot, and record_of turns such an offset into the block.
        top_item(ws).subtag = 0;
        return ws->stack_top;
    }

    // Takes the block, not the stack item, and copies everything out, so the Value stays usable
    // after the stack is dropped. Integers come back as doubles and round there in the same way as
    // an expected value written as a double.
    Value read(uint64_t b) {
        Value v{array_type(ws, b), {}, {}, ""};
        for (unsigned k = 0; k < array_rank(ws, b); ++k) v.shape.push_back(array_shape(ws, b)[k]);
        uint64_t n = array_element_count(ws, b);
        uint64_t data = b + array_data_offset(ws, b);
        for (uint64_t i = 0; i < n; ++i) {
            switch (v.type) {
            case TYPE_BOOL:
                v.numbers.push_back(bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, data)), i));
                break;
            case TYPE_INT: v.numbers.push_back(double(ws_load<int64_t>(ws, data + 8 * i))); break;
            case TYPE_FLOAT: v.numbers.push_back(ws_load<double>(ws, data + 8 * i)); break;
            case TYPE_CHAR: v.chars += char(ws_ref<uint8_t>(ws, data + i)); break;
            }
        }
        return v;
    }

    // The result on top of the stack, then the stack back to the marker.
    Value take_result() {
        // The copy has to be made before the stack is dropped, as the result block is held by the
        // top item. The drop takes the marker with it, so a new one is pushed and the next call in
        // the same test starts from the same state.
        Value v = read(top_item(ws).value);
        discard_to_marker(ws);
        push_statement_marker(ws);
        return v;
    }

    // A derived-function item for a primitive operand (and a second one for
    // an inner product) with the subtag `form`.
    uint64_t push_derived(unsigned first, uint8_t form, uint64_t slash_axis = 0, unsigned second = 0) {
        // The new item's slot holds the record; the fields are reached as offsets from the record,
        // while the item itself gets its tag and form at the end.
        uint64_t slot = push_new_block_item(DERIVED_RECORD_DATA, ws);
        uint64_t record = ws_u64(ws, slot);
        // Fields not set below have to read as 0: that is how a record without a second operand or
        // without an axis is told from one that has them.
        std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
        array_type(ws, record) = TYPE_DERIVED;
        // A primitive is stored as twice its index plus 1, so the value is odd; push_function uses
        // the same encoding. Index 47 becomes 95.
        ws_u64(ws, record + DR_FIRST + SLOT_VALUE) = 2 * first + 1;
        ws_u64(ws, record + DR_SLASH_AXIS) = slash_axis;
        // 0 means that there is no second operand, so the function with index 0 cannot be passed
        // here.
        if (second) {
            ws_ref<uint8_t>(ws, record + DR_OPERATOR) = INNER_PRODUCT_MARK;
            ws_u64(ws, record + DR_SECOND + SLOT_VALUE) = 2 * second + 1;
        }
        // The item was pushed as a plain block item; retagging it makes it a derived function,
        // with the form of the slash in its subtag.
        StackItem& it = top_item(ws);
        it.tag = TAG_DERIVED;
        it.subtag = form;
        return ws->stack_top;
    }

    // The axis sits above the low 16 bits of the encoded function: index 47 with axis 1 gives 95 +
    // 65536 = 65631. Axis 0 leaves those bits clear, which the tests use for a function without an
    // axis.
    uint64_t push_function(unsigned index, uint8_t modifiers = 0, uint8_t axis = 0) {
        return push_new_item(CLASS_PRIMITIVE, modifiers, uint64_t(2 * index + 1) | uint64_t(axis) << 16, ws);
    }

    // Sets up what an entry expects to find when it is called directly: a cursor on each
    // argument's value slot, 8 bytes into its item. A left_item of 0 means that there is no left
    // argument, and the left cursor is then only cleared.
    void load(uint64_t left_item, uint64_t right_item) {
        argument_domain(ws) = EF_LEFT_REFS | EF_RIGHT_REFS;
        // Has to come before the left cursor is set, or it would wipe it out; for a one-argument
        // call it removes the cursor that an earlier call left behind.
        clear_left_cursor(ws);
        if (left_item) cursor_init(CHAR_MASK_LEFT, LEFT_CURSOR_POS, left_item + 8, ws);
        cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, right_item + 8, ws);
    }

    uint64_t record_of(uint64_t item) { return ws_item(ws, item).value; }

    // f/ B (or any other slash form) as the derived-function step runs it.
    Value reduce(unsigned f, uint8_t form, const Value& right, uint64_t axis = 0) {
        // Right argument, function, left argument: the stack is built in the order in which a
        // right-to-left evaluation would leave it. Scans go through here too, since the form alone
        // tells the entry which of the two to do.
        uint64_t a = push_array(right);
        uint64_t d = push_derived(f, form, axis);
        load(0, a);
        // An empty item takes the place where nwise pushes the left argument, so the function's
        // item lies equally deep in both kinds of call.
        push_new_item(0, 0, 0, ws);
        EXPECT_EQ(apply_reduce_scan(record_of(d), form, ws), STATE_FUNCTION_RESULT);
        return take_result();
    }
    // Gives 0 when no error is raised, which the interrupt tests rely on. The pushed items are not
    // dropped here, so a caller with large arguments has to unwind to the marker itself.
    uint32_t reduce_error(unsigned f, uint8_t form, const Value& right, uint64_t axis = 0) {
        uint64_t a = push_array(right);
        uint64_t d = push_derived(f, form, axis);
        load(0, a);
        push_new_item(0, 0, 0, ws);
        return error_code_of([&] { apply_reduce_scan(record_of(d), form, ws); });
    }

    // n f/ B.
    Value nwise(const Value& left, unsigned f, const Value& right, uint8_t form = REDUCE) {
        // The left argument goes on last, above the function, and takes the place of the empty
        // item that reduce pushes.
        uint64_t a = push_array(right);
        uint64_t d = push_derived(f, form);
        uint64_t l = push_array(left);
        load(l, a);
        EXPECT_EQ(apply_nwise_reduce(record_of(d), form, ws), STATE_FUNCTION_RESULT);
        return take_result();
    }
    uint32_t nwise_error(const Value& left, unsigned f, const Value& right) {
        uint64_t a = push_array(right);
        uint64_t d = push_derived(f, REDUCE);
        uint64_t l = push_array(left);
        load(l, a);
        return error_code_of([&] { apply_nwise_reduce(record_of(d), REDUCE, ws); });
    }

    // A f.g B.
    Value inner(const Value& left, unsigned f, unsigned g, const Value& right) {
        uint64_t a = push_array(right);
        // The operands go in crosswise: the right one, g, is the record's first function and f is
        // the second. For +.× the first slot holds × and the second holds +. Swapping them would
        // test ×.+ without any other sign of it.
        uint64_t d = push_derived(g, 0, 0, f);
        uint64_t l = push_array(left);
        load(l, a);
        EXPECT_EQ(inner_product(record_of(d), ws), STATE_FUNCTION_RESULT);
        return take_result();
    }
    uint32_t inner_error(const Value& left, unsigned f, unsigned g, const Value& right) {
        uint64_t a = push_array(right);
        uint64_t d = push_derived(g, 0, 0, f);
        uint64_t l = push_array(left);
        load(l, a);
        return error_code_of([&] { inner_product(record_of(d), ws); });
    }

    // A f B through the dyadic dispatcher, the function item carrying
    // `modifiers` and an axis.
    Value dyadic(const Value& left, unsigned f, const Value& right, uint8_t modifiers = 0, uint8_t axis = 0) {
        // The dispatcher is given only the function's item, so no cursors are loaded here; the
        // arguments must lie around that item on the stack, the right one below it and the left
        // one above.
        push_array(right);
        uint64_t fn = push_function(f, modifiers, axis);
        push_array(left);
        EXPECT_EQ(prim_dyadic_dispatch(0, fn, ws), STATE_FUNCTION_RESULT);
        return take_result();
    }
    uint32_t dyadic_error(const Value& left, unsigned f, const Value& right, uint8_t modifiers = 0,
                          uint8_t axis = 0) {
        push_array(right);
        uint64_t fn = push_function(f, modifiers, axis);
        push_array(left);
        return error_code_of([&] { prim_dyadic_dispatch(0, fn, ws); });
    }
};

// ------------------------------------------------------------ reduce

struct ReduceCase {
    const char* name;
    unsigned f;
    uint8_t form;
    // 0 leaves the choice to the form: last axis for /, first for ⌿. Any other value counts axes
    // from 1 and overrides the form, so +⌿[2] on a matrix sums its rows.
    uint64_t axis;
    Value right;
    Value result;
};

TEST_F(ReduceTest, ReductionsAlongEitherAxisAndWithAnAxis) {
    // With different lengths and sums the two axes cannot be mistaken for each other: the rows
    // give 1+2+3 = 6 and 4+5+6 = 15, the columns give 5 7 9.
    Value m23 = ints({1, 2, 3, 4, 5, 6}, {2, 3});
    // Folds go from the right: 1-(2-3) = 2, 8÷(4÷2) = 4, and 1<(0<1) is 1<1, so 0. An empty axis
    // gives the function's identity, 0 for + and 1 for ×, once for each remaining position: shape
    // 2 0 gives two items, shape 0 3 gives none. A single element is returned untouched, which is
    // why + accepts one character but not two.
    const ReduceCase cases[] = {
        {"+/ vector", PLUS, REDUCE, 0, ints({1, 2, 3, 4}), ints({10})},
        {"-/ folds from the right", MINUS, REDUCE, 0, ints({1, 2, 3}), ints({2})},
        {"÷/ gives floats", DIVIDE, REDUCE, 0, ints({8, 4, 2}), scalar(TYPE_FLOAT, 4)},
        {"+/ rows", PLUS, REDUCE, 0, m23, ints({6, 15})},
        {"+⌿ columns", PLUS, REDUCE_FIRST, 0, m23, ints({5, 7, 9})},
        {"+/[1]", PLUS, REDUCE, 1, m23, ints({5, 7, 9})},
        {"+⌿[2]", PLUS, REDUCE_FIRST, 2, m23, ints({6, 15})},
        {"-⌿ columns", MINUS, REDUCE_FIRST, 0, ints({1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 3}), ints({4, 5, 6})},
        {"⌈/ floats", CEILING, REDUCE, 0, vec(TYPE_FLOAT, {1.5, -2, 7.25}), scalar(TYPE_FLOAT, 7.25)},
        {"-⌿ floats", MINUS, REDUCE_FIRST, 0, shaped(TYPE_FLOAT, {3, 1}, {1.5, 2, 4}), vec(TYPE_FLOAT, {3.5})},
        {"+/ Booleans count", PLUS, REDUCE, 0, vec(TYPE_BOOL, {1, 0, 1, 1}), ints({3})},
        {"-/ Booleans", MINUS, REDUCE, 0, vec(TYPE_BOOL, {1, 0, 1}), ints({2})},
        {"∧/ Booleans", AND, REDUCE, 0, vec(TYPE_BOOL, {1, 1, 0}), scalar(TYPE_BOOL, 0)},
        {"≠/ parity", NOT_EQUAL, REDUCE, 0, vec(TYPE_BOOL, {1, 1, 1, 0}), scalar(TYPE_BOOL, 1)},
        {"=/ four bits", EQUAL, REDUCE, 0, vec(TYPE_BOOL, {1, 0, 0, 1}), scalar(TYPE_BOOL, 1)},
        {"</ Booleans", LESS, REDUCE, 0, vec(TYPE_BOOL, {1, 0, 1}), scalar(TYPE_BOOL, 0)},
        {"∨⌿ Boolean columns", OR, REDUCE_FIRST, 0, shaped(TYPE_BOOL, {2, 2}, {0, 1, 0, 0}), vec(TYPE_BOOL, {0, 1})},
        {"=/ characters", EQUAL, REDUCE, 0, chars("aab"), scalar(TYPE_BOOL, 0)},
        {"overflow redone in float", PLUS, REDUCE, 0, ints({TWO_62, TWO_62}), scalar(TYPE_FLOAT, 2 * TWO_62)},
        {"one element keeps its type", PLUS, REDUCE, 0, chars("a"), {TYPE_CHAR, {}, {}, "a"}},
        {"a scalar", TIMES, REDUCE, 0, ints({5}), ints({5})},
        {"+/⍳0", PLUS, REDUCE, 0, ints({}, {0}), ints({0})},
        {"×/⍳0", TIMES, REDUCE, 0, ints({}, {0}), ints({1})},
        {"⌊/⍳0", FLOOR, REDUCE, 0, ints({}, {0}), scalar(TYPE_FLOAT, DBL_MAX)},
        {"⌈/⍳0", CEILING, REDUCE, 0, ints({}, {0}), scalar(TYPE_FLOAT, -DBL_MAX)},
        {"≥/⍳0", GREATER_EQUAL, REDUCE, 0, ints({}, {0}), scalar(TYPE_BOOL, 1)},
        {"∧/ on an empty axis", AND, REDUCE, 0, shaped(TYPE_BOOL, {2, 0}, {}), vec(TYPE_BOOL, {1, 1})},
        {"an empty result", PLUS, REDUCE, 0, shaped(TYPE_INT, {0, 3}, {}), ints({}, {0})},
    };
    for (const ReduceCase& c : cases) EXPECT_EQ(reduce(c.f, c.form, c.right, c.axis), c.result) << c.name;
}

TEST_F(ReduceTest, LongBooleanAndFloatRowsFoldWhole) {
    // 200 bits fill three 64-bit words and 8 bits of a fourth, so both whole words and a partial
    // last word are folded. Each float is 0.5, whose sums are exact here, so the total of 75000
    // does not depend on the order of the additions.
    std::vector<double> bits(200, 1), floats(150000, 0.5);
    // One 0 in the first word is enough to make ∧ give 0 although all later words are ones. It
    // leaves 199 ones, an odd number, so the parity is 1.
    bits[3] = 0;
    EXPECT_EQ(reduce(AND, REDUCE, vec(TYPE_BOOL, bits)), scalar(TYPE_BOOL, 0));
    EXPECT_EQ(reduce(PLUS, REDUCE, vec(TYPE_BOOL, bits)), ints({199}));
    EXPECT_EQ(reduce(NOT_EQUAL, REDUCE, vec(TYPE_BOOL, bits)), scalar(TYPE_BOOL, 1));
    EXPECT_EQ(reduce(PLUS, REDUCE, vec(TYPE_FLOAT, floats)), scalar(TYPE_FLOAT, 75000));
}

TEST_F(ReduceTest, ReductionErrors) {
    // An empty axis needs an identity, and ⍲ has none to give, unlike ≥, which gives 1.
    EXPECT_EQ(reduce_error(NAND, REDUCE, ints({}, {0})), ERR_DOMAIN);
    EXPECT_EQ(reduce_error(PLUS, REDUCE, chars("ab")), ERR_DOMAIN);
    // A matrix has axes 1 and 2 only, so 3 is refused as an axis and not as a length or a rank.
    EXPECT_EQ(reduce_error(PLUS, REDUCE, ints({1, 2, 3, 4}, {2, 2}), 3), ERR_AXIS);
    // The product would be 1e600, beyond the largest double; the reduction reports this and does
    // not return infinity.
    EXPECT_EQ(reduce_error(TIMES, REDUCE, vec(TYPE_FLOAT, {1e300, 1e300})), ERR_DOMAIN);
    EXPECT_EQ(reduce_error(DIVIDE, REDUCE, ints({1, 0})), ERR_DOMAIN);
}

// ------------------------------------------------------------ n-wise

TEST_F(ReduceTest, WindowedReductions) {
    // A window of n over a length of m gives m - n + 1 items: 4 - 2 + 1 = 3 sums.
    EXPECT_EQ(nwise(ints({2}), PLUS, ints({1, 2, 3, 4})), ints({3, 5, 7}));
    // A negative n reverses each window before the fold, so the first item is 2-1 = 1 where the
    // positive width below gives 1-2 = -1. A commutative function would not show the difference.
    EXPECT_EQ(nwise(ints({-2}), MINUS, ints({1, 2, 3, 4})), ints({1, 1, 1}));
    EXPECT_EQ(nwise(ints({2}), MINUS, ints({1, 2, 3, 4})), ints({-1, -1, -1}));
    // The width may exceed the length by one: 4 - 5 + 1 = 0 windows, an empty result. One more, as
    // in WindowErrors, is a LENGTH ERROR.
    EXPECT_EQ(nwise(ints({5}), PLUS, ints({1, 2, 3, 4})), ints({}, {0}));
    // Width 0 gives 3 - 0 + 1 = 4 empty windows, each of them the identity of +.
    EXPECT_EQ(nwise(ints({0}), PLUS, ints({1, 2, 3})), ints({0, 0, 0, 0}));
    // A window of one element applies the function nowhere, so characters pass through +
    // unchanged.
    EXPECT_EQ(nwise(ints({1}), PLUS, chars("ab")), chars("ab"));
    // The windows slide down the columns of a 3 by 2 matrix: 1+3, 2+4, 3+5 and 4+6.
    EXPECT_EQ(nwise(ints({2}), PLUS, ints({1, 2, 3, 4, 5, 6}, {3, 2}), REDUCE_FIRST), ints({4, 6, 8, 10}, {2, 2}));
    // A one-element vector serves as the width as well as a scalar does, and a float is accepted
    // if it is whole; 1.5 is a DOMAIN ERROR below.
    EXPECT_EQ(nwise(vec(TYPE_FLOAT, {3}), TIMES, ints({1, 2, 3, 4})), ints({6, 24}));
}

TEST_F(ReduceTest, WindowErrors) {
    // 4 - 6 + 1 would be -1 windows.
    EXPECT_EQ(nwise_error(ints({6}), PLUS, ints({1, 2, 3, 4})), ERR_LENGTH);
    EXPECT_EQ(nwise_error(chars("a"), PLUS, ints({1, 2, 3})), ERR_DOMAIN);
    // The width must be a single number: two elements fail by length, while the matrix on the next
    // line already fails by rank.
    EXPECT_EQ(nwise_error(ints({1, 2}), PLUS, ints({1, 2, 3})), ERR_LENGTH);
    EXPECT_EQ(nwise_error(ints({1, 2, 3, 4}, {2, 2}), PLUS, ints({1, 2, 3})), ERR_RANK);
    EXPECT_EQ(nwise_error(scalar(TYPE_FLOAT, 1.5), PLUS, ints({1, 2, 3})), ERR_DOMAIN);
    // Width 0 needs an identity for each of its empty windows, and ⍲ has none.
    EXPECT_EQ(nwise_error(ints({0}), NAND, ints({1, 2, 3})), ERR_DOMAIN);
}

// ------------------------------------------------------------ scan

TEST_F(ReduceTest, Scans) {
    const ReduceCase cases[] = {
        {"+\\", PLUS, SCAN, 0, ints({1, 2, 3}), ints({1, 3, 6})},
        {"-\\ reduces each prefix", MINUS, SCAN, 0, ints({1, 2, 3}), ints({1, -1, 2})},
        {"÷\\", DIVIDE, SCAN, 0, ints({8, 4, 2}), vec(TYPE_FLOAT, {8, 2, 4})},
        {"<\\ keeps the first 1", LESS, SCAN, 0, vec(TYPE_BOOL, {0, 1, 1, 0, 1}), vec(TYPE_BOOL, {0, 1, 0, 0, 0})},
        {"<⍀ down the columns", LESS, SCAN_FIRST, 0, shaped(TYPE_BOOL, {3, 2}, {0, 1, 1, 1, 1, 0}),
         shaped(TYPE_BOOL, {3, 2}, {0, 1, 1, 0, 0, 0})},
        {"≠\\ on Booleans", NOT_EQUAL, SCAN, 0, vec(TYPE_BOOL, {1, 0, 1, 1}), vec(TYPE_BOOL, {1, 1, 0, 1})},
        {"∧\\", AND, SCAN, 0, vec(TYPE_BOOL, {1, 1, 0, 1}), vec(TYPE_BOOL, {1, 1, 0, 0})},
        {"+⍀", PLUS, SCAN_FIRST, 0, ints({1, 2, 3, 4, 5, 6}, {2, 3}), ints({1, 2, 3, 5, 7, 9}, {2, 3})},
        {"+\\[1]", PLUS, SCAN, 1, ints({1, 2, 3, 4, 5, 6}, {2, 3}), ints({1, 2, 3, 5, 7, 9}, {2, 3})},
        {"⌈\\ floats", CEILING, SCAN, 0, vec(TYPE_FLOAT, {1, 3.5, 2}), vec(TYPE_FLOAT, {1, 3.5, 3.5})},
        {"×\\ overflow", TIMES, SCAN, 0, ints({TWO_62, 2}), vec(TYPE_FLOAT, {TWO_62, 2 * TWO_62})},
        {"<\\ on integers keeps the first element", LESS, SCAN, 0, ints({3, 1, 2}), ints({3, 0, 0})},
        {"=\\ on integers", EQUAL, SCAN, 0, ints({2, 2, 1}), ints({2, 1, 0})},
        {"one element", MINUS, SCAN, 0, chars("a"), chars("a")},
        {"empty", MINUS, SCAN, 0, ints({}, {0}), ints({}, {0})},
    };
    for (const ReduceCase& c : cases) EXPECT_EQ(reduce(c.f, c.form, c.right, c.axis), c.result) << c.name;
    // The first item would be the character itself and the second the number 0 or 1. A lone
    // character has no second item and scans without an error.
    EXPECT_EQ(reduce_error(EQUAL, SCAN, chars("ab")), ERR_DOMAIN);
}

// The scan kernels against the definition of a scan, r[k] = the fold from
// the right of x[0] … x[k], computed here element by element in 128-bit
// integers (an integer result that leaves 64 bits at any step makes the
// whole result float), in doubles, or bit by bit.  Rows of lengths around
// a word and a block, along either axis, on random data and on integers at
// the edges of the fast paths' ranges.
class ScanDefinitionTest : public ReduceTest {
protected:
    using Wide = __int128;
    // The limits of a 64-bit integer, kept in 128 bits so that a step beyond them can be computed
    // and seen. A product of two values within the limits still fits 128 bits.
    static constexpr Wide INT_LOW = -(Wide(1) << 63), INT_HIGH = (Wide(1) << 63) - 1;

    // (rows × n) elements scanned along each row, and whether any step of
    // any fold left the 64-bit range: the exact values where none did, else
    // the folds in doubles (as the float restart computes them).
    static std::vector<double> int_definition(unsigned f, const std::vector<double>& x, uint64_t rows, uint64_t n,
                                              uint64_t inner, bool& overflow) {
        // Generic, so that the same rules run on the 128-bit integers and on the doubles. e is the
        // element on the left and acc is the fold of everything to its right, which matters for −.
        auto apply = [f](auto e, auto acc) {
            switch (f) {
            case PLUS: return e + acc;
            case MINUS: return e - acc;
            case TIMES: return e * acc;
            case CEILING: return std::max(e, acc);
            default: return std::min(e, acc);
            }
        };
        std::vector<Wide> exact(x.size());
        std::vector<double> folded(x.size());
        overflow = false;
        for (uint64_t row = 0; row < rows; ++row) {
            // The first element of this row in the flat data; inner is the distance between
            // neighbours in a row, 1 for rows scanned across and the number of rows for a scan
            // down. Row 2 of 3 with n = 65 starts at 130 across, and at 2 down, followed by 5, 8
            // and so on.
            uint64_t base = (row / inner) * n * inner + row % inner;
            for (uint64_t k = 0; k < n; ++k) {
                Wide acc = Wide(int64_t(x[base + k * inner]));
                double real = x[base + k * inner];
                // Runs j from k-1 down to 0 and not at all for k = 0; the test before the
                // decrement keeps the unsigned index from wrapping round.
                for (uint64_t j = k; j-- > 0;) {
                    real = apply(x[base + j * inner], real);
                    // After the first overflow the exact fold is given up for the rest of the
                    // array, since the whole answer then comes from the doubles. The double fold
                    // above goes on, because every item of it is needed.
                    if (overflow) continue;
                    acc = apply(Wide(int64_t(x[base + j * inner])), acc);
                    overflow = acc < INT_LOW || acc > INT_HIGH;
                }
                exact[base + k * inner] = acc;
                folded[base + k * inner] = real;
            }
        }
        if (overflow) return folded;
        // Rounds each exact integer to a double in the same way as read does for the result, so
        // the two sides can be compared for equality.
        for (uint64_t i = 0; i < x.size(); ++i) folded[i] = double(exact[i]);
        return folded;
    }

    static std::vector<double> float_definition(unsigned f, const std::vector<double>& x, uint64_t rows, uint64_t n,
                                                uint64_t inner) {
        // Sums and products are accumulated from the left, and this order is part of what is
        // expected: products of the test's floats round, so a different grouping could differ in
        // the last bit. Only − is folded afresh for each prefix.
        std::vector<double> r(x.size());
        for (uint64_t row = 0; row < rows; ++row) {
            uint64_t base = (row / inner) * n * inner + row % inner;
            double acc = 0;
            for (uint64_t k = 0; k < n; ++k) {
                double e = x[base + k * inner];
                if (f == MINUS) {  // each prefix folded afresh
                    acc = e;
                    for (uint64_t j = k; j-- > 0;) acc = x[base + j * inner] - acc;
                } else if (k == 0) {
                    acc = e;
                } else {  // associative: cumulative from the left
                    acc = f == PLUS ? acc + e : f == TIMES ? acc * e : f == CEILING ? std::max(acc, e) : std::min(acc, e);
                }
                // Adding 0.0 turns a −0 into +0 and leaves every other value as it is.
                r[base + k * inner] = acc + 0.0;
            }
        }
        return r;
    }

    // e f acc for a function with Boolean results, on numbers.
    static double compare(unsigned f, double e, double acc) {
        // For the logical functions any nonzero number counts as true; the relations compare the
        // values as they are. ≠ is the default case.
        switch (f) {
        case AND: return double(e != 0 && acc != 0);
        case OR: return double(e != 0 || acc != 0);
        case NAND: return double(!(e != 0 && acc != 0));
        case NOR: return double(!(e != 0 || acc != 0));
        case LESS: return double(e < acc);
        case LESS_EQUAL: return double(e <= acc);
        case EQUAL: return double(e == acc);
        case GREATER_EQUAL: return double(e >= acc);
        case GREATER: return double(e > acc);
        default: return double(e != acc);
        }
    }

    // Every prefix folded afresh from its right.
    static std::vector<double> compare_definition(unsigned f, const std::vector<double>& x, uint64_t rows, uint64_t n,
                                                  uint64_t inner) {
        std::vector<double> r(x.size());
        for (uint64_t row = 0; row < rows; ++row) {
            uint64_t base = (row / inner) * n * inner + row % inner;
            for (uint64_t k = 0; k < n; ++k) {
                // The fold starts from the element itself, so the first item of a row is never
                // turned into 0 or 1. The functions are not associative in general, so no prefix
                // can be derived from the one before and the cost is quadratic in n.
                double acc = x[base + k * inner];
                for (uint64_t j = k; j-- > 0;) acc = compare(f, x[base + j * inner], acc);
                r[base + k * inner] = acc;
            }
        }
        return r;
    }
};

TEST_F(ScanDefinitionTest, ScansOfIntegersFloatsAndBooleans) {
    // A fixed seed gives the same data in each run. Values are drawn with % and not with the
    // library's distributions, whose sequences may differ between standard libraries.
    std::mt19937_64 random(16807);
    const double big = TWO_62;
    // Shapes (rows, n) scanned along the last axis and, transposed, the first.
    const std::vector<std::pair<uint64_t, uint64_t>> shapes = {{1, 2}, {1, 63}, {1, 64}, {1, 65}, {1, 130},
                                                               {3, 65}, {2, 64}, {4, 3}, {1, 1030}};
    // Integer data: small, around 2^31, and at ±2^62 where the alternating
    // sums leave their range and sums overflow.
    auto small = [&](uint64_t) { return double(int64_t(random() % 2001) - 1000); };
    auto near_limit = [&](uint64_t i) {
        // The doubles just below 2^62 are 512 apart, so 2^62 - 1024 is exact. 3 × 2^62 / 2 still
        // fits 64 bits, but adding 2^62 to it does not.
        const double edges[] = {big, -big, big - 1024, -big + 1024, 3 * big / 2, 1, -1, 0, 2147483648.0, -2147483648.0};
        // One edge value in three, the rest from -3 to 3, so that sums linger near a limit and do
        // not leave it at once.
        return i % 3 == 0 ? edges[random() % 10] : double(int64_t(random() % 7) - 3);
    };
    // With these, products keep their size and sums stay within n of 0, so no function overflows
    // on them.
    auto one_or_minus_one = [&](uint64_t) { return random() % 2 ? 1.0 : -1.0; };
    // Products stay within the float range: mostly ±1, now and then a
    // factor of 2^31 or 3.
    auto factors = [&](uint64_t i) { return i % 97 == 5 ? (i % 2 ? 2147483648.0 : 3.0) : one_or_minus_one(i); };
    for (auto [rows, n] : shapes) {
        for (bool first_axis : {false, true}) {
            std::vector<uint64_t> shape = first_axis ? std::vector<uint64_t>{n, rows} : std::vector<uint64_t>{rows, n};
            // The same rows are laid out across or down; the reference functions need only this
            // stride to find their elements.
            uint64_t inner = first_axis ? rows : 1;
            uint8_t form = first_axis ? SCAN_FIRST : SCAN;
            std::string where = std::to_string(rows) + " rows of " + std::to_string(n) + (first_axis ? " down" : " across");
            for (unsigned f : {PLUS, MINUS, TIMES, CEILING, FLOOR}) {
                // Three kinds of data for each function. For × the first two kinds are the
                // factors: the long row meets 2^31 at 5, 3 at 102 and 2^31 at 199, and their
                // product of 3 × 2^62 passes 2^63, so it goes over to float, while the shorter
                // rows stay integers.
                for (int data = 0; data < 3; ++data) {
                    std::vector<double> x(rows * n);
                    double scale = 0;
                    for (uint64_t i = 0; i < x.size(); ++i) {
                        x[i] = f == TIMES && data < 2 ? factors(i)
                               : data == 0            ? small(i)
                               : data == 1            ? near_limit(i)
                                                      : one_or_minus_one(i);
                        // A bound on the size of any partial sum, n times the largest element. The
                        // tolerance below needs it where large terms cancel and the wanted item
                        // itself is near 0.
                        scale = std::max(scale, std::fabs(x[i]) * double(n));
                    }
                    bool overflow;
                    std::vector<double> want = int_definition(f, x, rows, n, inner, overflow);
                    Value got = reduce(f, form, shaped(TYPE_INT, shape, x));
                    // A single overflow in any row makes the whole array float. This is an ASSERT
                    // because comparing elements is pointless once the type is wrong.
                    ASSERT_EQ(got.type, overflow ? TYPE_FLOAT : TYPE_INT) << f << ' ' << where << " data " << data;
                    for (uint64_t i = 0; i < x.size(); ++i) {
                        // Float sums depend on the order of the additions, so an overflowed result
                        // is compared with a tolerance; an integer result must match exactly.
                        if (overflow)
                            EXPECT_NEAR(got.numbers[i], want[i], (std::fabs(want[i]) + scale) * 1e-9)
                                << f << ' ' << where << ' ' << i;
                        else
                            EXPECT_EQ(got.numbers[i], want[i]) << f << ' ' << where << ' ' << i;
                    }
                }
                // For × the factors lie within about 0.9 to 1.1, so 1030 of them stay in range.
                // The others are multiples of 1/64 up to about 156, whose sums are exact, so only
                // × really depends on the order of the steps.
                std::vector<double> y(rows * n);
                for (double& v : y)
                    v = f == TIMES ? 1 + double(int64_t(random() % 201) - 100) / 1024.0
                                   : double(int64_t(random() % 20001) - 10000) / 64.0;
                EXPECT_EQ(reduce(f, form, shaped(TYPE_FLOAT, shape, y)),
                          shaped(TYPE_FLOAT, shape, float_definition(f, y, rows, n, inner)))
                    << f << ' ' << where;
            }
            for (unsigned f : {AND, OR, NOT_EQUAL, EQUAL, LESS, LESS_EQUAL, GREATER, GREATER_EQUAL, NOR, NAND}) {
                for (unsigned density : {2u, 16u, 1000u}) {
                    // Rare zeros and rare ones: the first of the rare value
                    // decides most of these scans.
                    for (double rare : {0.0, 1.0}) {
                        std::vector<double> b(rows * n);
                        // On average one element in density is the rare value: half of them at 2,
                        // about one in the row of 1030 at 1000, so that long runs of equal words
                        // lead up to it.
                        for (double& v : b) v = random() % density == 0 ? rare : 1 - rare;
                        EXPECT_EQ(reduce(f, form, shaped(TYPE_BOOL, shape, b)),
                                  shaped(TYPE_BOOL, shape, compare_definition(f, b, rows, n, inner)))
                            << f << ' ' << where << " density " << density << " rare " << rare;
                    }
                }
            }
            // Comparisons of integers and floats: the first item is the
            // element itself, every other 0 or 1.
            for (unsigned f : {LESS, LESS_EQUAL, EQUAL, GREATER_EQUAL, GREATER, NOT_EQUAL}) {
                // Both sets contain 0 and 1, the values that a comparison yields, so an element
                // can be equal to the result of the fold to its right. The floats run from -0.75
                // to 1.25 in quarters.
                std::vector<double> small_ints(rows * n), floats(rows * n);
                for (double& v : small_ints) v = double(int64_t(random() % 5) - 2);
                for (double& v : floats) v = double(int64_t(random() % 9) - 3) / 4.0;
                EXPECT_EQ(reduce(f, form, shaped(TYPE_INT, shape, small_ints)),
                          shaped(TYPE_INT, shape, compare_definition(f, small_ints, rows, n, inner)))
                    << f << ' ' << where << " integers";
                // Only the numbers are compared here, not the type, unlike the integer case above.
                Value got = reduce(f, form, shaped(TYPE_FLOAT, shape, floats));
                EXPECT_EQ(got.numbers, compare_definition(f, floats, rows, n, inner)) << f << ' ' << where << " floats";
            }
        }
    }
}

// Float scans whose results leave the float range are DOMAIN ERROR, in the
// first block, at a block's end and along the first axis.
TEST_F(ScanDefinitionTest, FloatScansRefuseResultsOutOfRange) {
    // Ones carry the first factor unchanged to the far end. With 1e200 at both ends only the last
    // item, 1e400, leaves the range, so an early check alone would miss it.
    std::vector<double> x(1030, 1.0);
    x[0] = 1e200;
    x[1029] = 1e200;
    EXPECT_EQ(reduce_error(TIMES, SCAN, vec(TYPE_FLOAT, x)), ERR_DOMAIN);
    x[1029] = 1.0;
    // 1e200 × 1e300 leaves the range at item 1024 already, and the ones after it do not bring it
    // back.
    x[1024] = 1e300;
    EXPECT_EQ(reduce_error(TIMES, SCAN, vec(TYPE_FLOAT, x)), ERR_DOMAIN);
    // The first column adds 1.7e308 to itself, 3.4e308, beyond the largest double; the second
    // column alone would be fine.
    EXPECT_EQ(reduce_error(PLUS, SCAN_FIRST, shaped(TYPE_FLOAT, {2, 2}, {1.7e308, 1, 1.7e308, 1})), ERR_DOMAIN);
    // -1 × 0 is −0 in floating point, and times 5 it stays so. == cannot tell that from 0, so the
    // next line asks for the sign: the scan must return a plain zero.
    EXPECT_EQ(reduce(TIMES, SCAN, vec(TYPE_FLOAT, {-1, 0, 5})), vec(TYPE_FLOAT, {-1, 0, 0}));
    EXPECT_FALSE(std::signbit(reduce(TIMES, SCAN, vec(TYPE_FLOAT, {-1, 0, 5})).numbers[2]));
}

// −\ and ÷\ run in one pass along each row; their items must be what the
// folds of the definition give.  The reference folds every prefix from the
// right with the float kernels' rules (0÷0 is 1, any other ÷0 and any
// result out of range DOMAIN ERROR) and adds up the magnitudes of the
// steps, which bound how far the fold's own rounding can move an item.
class AlternatingScanTest : public ScanDefinitionTest {
protected:
    struct Folded {
        // Once this is set the fold stops, so items and steps are incomplete and must not be read.
        bool domain_error = false;
        std::vector<double> items;
        std::vector<double> steps;  // Σ|step| of each item's fold
    };

    static Folded fold_definition(unsigned f, const std::vector<double>& x, uint64_t rows, uint64_t n,
                                  uint64_t inner) {
        Folded out;
        out.items.resize(x.size());
        out.steps.resize(x.size());
        for (uint64_t row = 0; row < rows; ++row) {
            uint64_t base = (row / inner) * n * inner + row % inner;
            for (uint64_t k = 0; k < n; ++k) {
                double acc = x[base + k * inner], steps = std::fabs(acc);
                for (uint64_t j = k; j-- > 0;) {
                    double e = x[base + j * inner];
                    // Division by zero has one defined case, 0÷0 = 1, after which the fold goes on
                    // from 1. A nonzero e over 0 ends the whole scan with DOMAIN ERROR, even if
                    // the other prefixes are fine.
                    if (f == DIVIDE && acc == 0) {
                        if (e != 0) out.domain_error = true;
                        acc = 1;
                    } else {
                        acc = f == DIVIDE ? e / acc : e - acc;
                    }
                    // An overflow counts at any step of any prefix, not only in the finished item,
                    // as a later step could hide it: 1 divided by infinity is 0.
                    if (!std::isfinite(acc)) out.domain_error = true;
                    if (out.domain_error) return out;
                    // After a step of −, the rounding error is at most half a unit in the last
                    // place of that step, so the sum of the magnitudes bounds the error of the
                    // whole fold.
                    steps += std::fabs(acc);
                }
                out.items[base + k * inner] = acc + 0.0;
                out.steps[base + k * inner] = steps;
            }
        }
        return out;
    }

    // f\ of `x` (shaped rows × n, or n × rows scanned down) against its
    // folds: DOMAIN ERROR alike, and each item equal to the fold's or, when
    // `exact` is false, within the fold's rounding of it.
    void expect_folds(unsigned f, uint8_t type, const std::vector<double>& x, uint64_t rows, uint64_t n,
                      bool first_axis, bool exact, const std::string& what) {
        std::vector<uint64_t> shape = first_axis ? std::vector<uint64_t>{n, rows} : std::vector<uint64_t>{rows, n};
        uint8_t form = first_axis ? SCAN_FIRST : SCAN;
        Folded want = fold_definition(f, x, rows, n, first_axis ? rows : 1);
        // A fold that fails anywhere means there is no result to compare, only the error code.
        if (want.domain_error) {
            EXPECT_EQ(reduce_error(f, form, shaped(type, shape, x)), ERR_DOMAIN) << what;
            return;
        }
        Value got = reduce(f, form, shaped(type, shape, x));
        ASSERT_EQ(got.type, TYPE_FLOAT) << what;
        for (uint64_t i = 0; i < x.size(); ++i) {
            if (exact) {
                EXPECT_EQ(got.numbers[i], want.items[i]) << what << " item " << i;
                continue;
            }
            // The errors of ÷ are relative and grow with the number of steps: for n = 1030 the
            // slack is about 4.6e-13 of the item. Those of − are absolute and follow the size of
            // the steps, so an item that nearly cancels to 0 may be off by more than its own last
            // place.
            double slack = f == DIVIDE ? 2 * double(n) * DBL_EPSILON * std::fabs(want.items[i])
                                       : 2 * DBL_EPSILON * want.steps[i];
            EXPECT_LE(std::fabs(got.numbers[i] - want.items[i]), slack) << what << " item " << i;
        }
    }
};

TEST_F(AlternatingScanTest, ItemsAreTheFoldsOfTheirPrefixes) {
    std::mt19937_64 random(48271);
    auto uniform = [&](double low, double high) {
        // The shift leaves 53 random bits, as many as a double holds, and the factor 2^−53 brings
        // them into the range from 0 to below 1.
        return low + (high - low) * double(random() >> 11) * 0x1.0p-53;
    };
    auto power_of_two = [&](int low, int high) {
        // The exponent runs from low to high, both included: -40 and 40 give 81 values. Quotients
        // of powers of two only add and subtract exponents, so nothing rounds.
        double v = std::ldexp(1.0, low + int(random() % uint64_t(high - low + 1)));
        return random() % 2 ? v : -v;
    };
    const std::vector<std::pair<uint64_t, uint64_t>> shapes = {{1, 2}, {1, 65}, {3, 40}, {1, 1030}};
    for (auto [rows, n] : shapes) {
        for (bool first_axis : {false, true}) {
            std::string where = std::to_string(rows) + " rows of " + std::to_string(n) + (first_axis ? " down" : " across");
            std::vector<double> x(rows * n);
            // Folds without rounding: binary fractions for −, powers of two
            // for ÷, small integers for both.
            for (double& v : x) v = double(int64_t(random() % 4001) - 2000) / 256.0;
            // Multiples of 1/256 below 8 in size: 1030 of them add up to less than 2^14 with 8
            // fraction bits, far within the 53 bits of a double.
            expect_folds(MINUS, TYPE_FLOAT, x, rows, n, first_axis, true, "− binary fractions " + where);
            for (double& v : x) v = power_of_two(-40, 40);
            // The exponents wander as the row gets longer and may leave the range in the long one;
            // expect_folds then asks for DOMAIN ERROR in place of items.
            expect_folds(DIVIDE, TYPE_FLOAT, x, rows, n, first_axis, true, "÷ powers of two " + where);
            for (double& v : x) v = power_of_two(0, 3);
            // The elements are 1, 2, 4 or 8 with either sign, pushed as integers, and the result
            // must still be float.
            expect_folds(DIVIDE, TYPE_INT, x, rows, n, first_axis, true, "÷ integers " + where);
            // Folds that round at every step.
            for (double& v : x) v = uniform(-100, 100);
            expect_folds(MINUS, TYPE_FLOAT, x, rows, n, first_axis, false, "− floats " + where);
            for (double& v : x) v = uniform(0.5, 2) * (random() % 2 ? 1 : -1);
            expect_folds(DIVIDE, TYPE_FLOAT, x, rows, n, first_axis, false, "÷ floats " + where);
            for (double& v : x) v = double(1 + random() % 1000);
            expect_folds(DIVIDE, TYPE_INT, x, rows, n, first_axis, false, "÷ integers " + where);
        }
    }
}

// Each item is the exact alternating sum or product of its prefix rounded
// once, where the fold rounds at every step: within an ulp of a sum made
// exact in 128-bit integers (the elements, of 1 to 100, are multiples of
// 2^−46) and of a product made in extended precision.
TEST_F(AlternatingScanTest, ItemsAreRoundedOnce) {
    std::mt19937_64 random(69621);
    const uint64_t n = 1030;
    std::vector<double> x(n);
    std::vector<Wide> units(n);
    for (uint64_t i = 0; i < n; ++i) {
        // From 2^46 to just below 100 × 2^46, so less than 2^53. The integer therefore converts to
        // a double without rounding, and x[i] and units[i] stand for the same value.
        int64_t u = int64_t((uint64_t(1) << 46) + random() % (uint64_t(99) << 46));
        units[i] = random() % 2 ? u : -u;
        x[i] = std::ldexp(double(units[i]), -46);
    }
    // The distance from a value to the next larger double, the error allowed for each item.
    auto ulp = [](double v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); };
    Value got = reduce(MINUS, SCAN, vec(TYPE_FLOAT, x));
    Wide sum = 0;
    for (uint64_t k = 0; k < n; ++k) {
        // Removing the parentheses from the fold gives alternating signs: 1-(2-3) = 1-2+3. The
        // running total is exact in integers, so one addition for each item is enough and only the
        // conversion below rounds.
        sum += k & 1 ? -units[k] : units[k];
        double exact = std::ldexp(double(sum), -46);
        EXPECT_LE(std::fabs(got.numbers[k] - exact), ulp(exact)) << "− item " << k;
    }
    for (double& v : x) v = (0.5 + double(random() % 1000) / 1000) * (random() % 2 ? 1 : -1);
    got = reduce(DIVIDE, SCAN, vec(TYPE_FLOAT, x));
    long double product = 1;
    for (uint64_t k = 0; k < n; ++k) {
        // The same holds for ÷, as a÷(b÷c) = a÷b×c: even places multiply and odd places divide.
        // The divisors are at least 0.5 in size, so 0 never occurs.
        product = k & 1 ? product / x[k] : product * x[k];
        EXPECT_LE(std::fabs((long double)got.numbers[k] - product), ulp(got.numbers[k])) << "÷ item " << k;
    }
}

// The edges where a fold meets DOMAIN ERROR, or comes near it and is then
// folded as the definition says: 0s of ÷ before and after other elements,
// products and quotients of powers of two about the ends of the float
// range, sums about the largest double.  Every fold here is exact, so the
// items must equal the folds'.
TEST_F(AlternatingScanTest, DomainErrorComesWhereAFoldRaisesIt) {
    // The largest double is just below 2^1024. Two of huge add up to 2^1023 and fit, while huge ÷
    // 0.25 is 2^1024 and does not; big ÷ (1÷big) would be 2^2000.
    const double big = std::ldexp(1.0, 1000), huge = std::ldexp(1.0, 1022), tiny = std::ldexp(1.0, -1000);
    // Leading 0s are harmless: 0 0 2 4 gives 0, 0÷0 = 1, 0÷(0÷2) = 1 and again 1. A 0 with a
    // nonzero element just before it is not: 1 0 ends in 1÷0, and so does 0 1 0, whose fold starts
    // with 1÷0.
    const struct {
        const char* name;
        unsigned f;
        uint8_t type;
        std::vector<double> x;
    } cases[] = {
        {"÷ one leading 0", DIVIDE, TYPE_INT, {0, 3, 5}},
        {"÷ leading 0s then others", DIVIDE, TYPE_INT, {0, 0, 0, 2, 4, 8}},
        {"÷ an even run of 0s", DIVIDE, TYPE_INT, {0, 0, 2, 4}},
        {"÷ only 0s", DIVIDE, TYPE_BOOL, {0, 0, 0, 0, 0}},
        {"÷ 0 after a 1", DIVIDE, TYPE_BOOL, {1, 0}},
        {"÷ 0 after 0 and 1", DIVIDE, TYPE_BOOL, {0, 1, 0}},
        {"÷ 0 at the end", DIVIDE, TYPE_FLOAT, {2, 4, 8, 0}},
        {"÷ 0 after leading 0s and others", DIVIDE, TYPE_INT, {0, 0, 4, 0}},
        {"÷ Booleans without 0", DIVIDE, TYPE_BOOL, {1, 1, 1}},
        {"÷ a quotient beyond the range", DIVIDE, TYPE_FLOAT, {big, 1 / big, 2}},
        {"÷ a product beyond the range", DIVIDE, TYPE_FLOAT, {big, 1, big}},
        {"÷ quotients at the top of the range", DIVIDE, TYPE_FLOAT, {huge, 0.5, 2, 0.5, 3}},
        {"÷ quotients into the subnormals", DIVIDE, TYPE_FLOAT, {tiny, std::ldexp(1.0, 60), 4, 0.25}},
        {"÷ a quotient that underflows to 0", DIVIDE, TYPE_FLOAT, {1, tiny, 1, std::ldexp(1.0, 100), 5}},
        {"÷ near the range after leading 0s", DIVIDE, TYPE_FLOAT, {0, huge, 0.25, 2}},
        {"− sums at the largest doubles", MINUS, TYPE_FLOAT, {huge, -huge, huge / 2, 1}},
        {"− a sum beyond the range", MINUS, TYPE_FLOAT, {huge, -huge, -huge, huge, huge}},
        {"− sums near the range, then small", MINUS, TYPE_FLOAT, {huge / 2, -huge / 4, 1, 2, 3}},
    };
    // Each case is a single row scanned across and compared exactly; the reference fold decides
    // whether an error or items are expected, so the table lists only the data.
    for (const auto& c : cases) expect_folds(c.f, c.type, c.x, 1, c.x.size(), false, true, c.name);
}

// −\ of integers: an integer result while every step of every fold stays
// within 64 bits, the steps of the odd places negated (so one sum may reach
// −2^63 but not 2^63); else the whole result in float.
TEST_F(AlternatingScanTest, IntegerItemsStayIntegersWithinSixtyFourBits) {
    const double two_63 = 2 * TWO_62;
    // -2^62 - 2^62 is -2^63 and fits, while 2^62 + 2^62 is 2^63 and does not. For 0 0 and -2^63
    // the last item would fit, but its fold passes through 0-(-2^63) = 2^63, so the result is
    // float: the steps count, not just the items.
    const struct {
        const char* name;
        std::vector<double> x;
    } cases[] = {
        {"a sum reaches −2^63", {-TWO_62, TWO_62}},
        {"a sum reaches 2^63", {TWO_62, -TWO_62}},
        {"an odd step reaches 2^63", {0, -two_63}},
        {"an even step reaches −2^63", {0, 0, -two_63}},
        {"sums far apart, each within 64 bits", {TWO_62, -TWO_62 / 2, 0, TWO_62 / 2 + 1, -TWO_62, 7}},
        {"sums outside ±2^62 but within 64 bits", {TWO_62, -TWO_62 / 2, 3, -TWO_62 / 4, 5}},
    };
    for (const auto& c : cases) {
        bool overflow;
        // The reference decides the expected type as well as the values, and hands back the folds
        // in doubles once a step has left 64 bits.
        std::vector<double> want = int_definition(MINUS, c.x, 1, c.x.size(), 1, overflow);
        Value got = reduce(MINUS, SCAN, ints(c.x));
        EXPECT_EQ(got, vec(overflow ? TYPE_FLOAT : TYPE_INT, want)) << c.name;
    }
}

// ------------------------------------------------------------ interrupts

// Loops whose length the data decides poll as they go, whatever the lengths
// of their rows: with an attention waiting and the element loops' polls due
// at every wrap of their counters, each of these stops with INTERRUPT, and
// without one it runs to its end.
class InterruptedLoopTest : public ReduceTest {
protected:
    // The attention and the flag are taken back before the base class cleans up, so that neither
    // its work nor a later test is stopped by them.
    void TearDown() override {
        task.attention_pending = 0;
        ws->state_flags &= uint16_t(~SF_EXECUTING);
        ReduceTest::TearDown();
    }
    // A line runs, interrupts act at once (no first interrupt waits for the
    // line's end), and an attention waits when `waiting`.
    void arm(bool waiting) {
        task_area(ws).interrupt_enable = 1;
        // Sets the flag for a running line and clears the one for a first interrupt in a single
        // store, leaving the other state bits alone.
        ws->state_flags = uint16_t((ws->state_flags | SF_EXECUTING) & ~SF_FIRST_INTERRUPT);
        ws->poll_countdown = 0;
        ws->poll_interval = 0;
        // The polling is set up in the same way in both cases and only the attention differs, so
        // an INTERRUPT can be put down to it alone.
        task.attention_pending = waiting ? 1 : 0;
    }
    // The error code of a system function applied to `right`.
    uint32_t system_function_error(int (*function)(Workspace*), const Value& right) {
        // The function takes its argument through the right cursor, so no function item is pushed.
        uint64_t a = push_array(right);
        load(0, a);
        return error_code_of([&] { function(ws); });
    }
};

// An arithmetic sequence computed from the index, so no error builds up along it; a step of 0
// gives n equal values.
std::vector<double> counting(uint64_t n, double from, double step) {
    std::vector<double> v(n);
    for (uint64_t i = 0; i < n; ++i) v[i] = from + double(i) * step;
    return v;
}

TEST_F(InterruptedLoopTest, ScansReductionsProductsAndDisplaysTakeAnAttention) {
    // 1000 floats: one row whose prefixes are folded afresh, half a million
    // applications.  A Boolean matrix scanned down its two long columns
    // element by element; Boolean bits a word at a time; comparisons of
    // integers through the composition of their maps.
    const Value floats = vec(TYPE_FLOAT, counting(1000, 1.5, 0.25));
    std::vector<double> bits(200000);
    // Makes runs of three 0s and three 1s: i = 0 to 8 gives 0 0 0 1 1 1 0 0 0. With two columns,
    // neighbours in a column are two places apart in this pattern.
    for (uint64_t i = 0; i < bits.size(); ++i) bits[i] = double((i * 7 / 3) % 2);
    const Value columns = shaped(TYPE_BOOL, {100000, 2}, bits);
    // 5 million bits are 78125 words of 64, so the loop is still long when it takes a whole word
    // at a time.
    const Value long_row = vec(TYPE_BOOL, std::vector<double>(5000000, 0.0));
    const Value integers = ints(counting(200000, 0, 1));
    const Value square = shaped(TYPE_FLOAT, {300, 300}, counting(90000, 0.5, 0.001));
    struct Case {
        const char* name;
        // Each case is run twice, so it is kept as a callable that pushes its arguments anew and
        // returns the error code, 0 for none.
        std::function<uint32_t()> run;
    };
    const Case cases[] = {
        {"|\\ folds each prefix", [&] { return reduce_error(RESIDUE, SCAN, floats); }},
        {"≥⍀ down Boolean columns", [&] { return reduce_error(GREATER_EQUAL, SCAN_FIRST, columns); }},
        {"⍱\\ along a Boolean row", [&] { return reduce_error(NOR, SCAN, long_row); }},
        {"<\\ of integers", [&] { return reduce_error(LESS, SCAN, integers); }},
        {"÷/ of one long row", [&] { return reduce_error(DIVIDE, REDUCE, vec(TYPE_FLOAT, counting(200000, 1, 0))); }},
        {"500 ÷/ windows", [&] { return nwise_error(scalar(TYPE_INT, 500), DIVIDE, floats); }},
        {"+.× of float matrices, a row at a time",
         [&] { return inner_error(square, PLUS, TIMES, square); }},
        {"+.× of one row with a long inner axis, a pass at a time",
         [&] { return inner_error(shaped(TYPE_FLOAT, {1, 200000}, counting(200000, 0.5, 0.001)), PLUS, TIMES,
                                  shaped(TYPE_FLOAT, {200000, 1}, counting(200000, 0.25, 0.001))); }},
        {"⎕DISPLAY of a long empty matrix",
         [&] { return system_function_error(quad_display, {TYPE_CHAR, {100000, 0}, {}, ""}); }},
        {"⎕BOX of a long empty matrix",
         [&] { return system_function_error(quad_box_monadic, shaped(TYPE_BOOL, {200000, 0}, {})); }},
        {"⎕BOX of a long vector", [&] { return system_function_error(quad_box_monadic, chars(std::string(300000, 'a'))); }},
    };
    for (const Case& c : cases) {
        arm(false);
        // The run without an attention has to succeed first: it shows that the arguments are valid
        // and that polling alone does not stop the loop.
        EXPECT_EQ(c.run(), 0u) << c.name;
        // The error helpers leave their items on the stack, and these arguments are large, so they
        // are dropped after each run and the marker is put back.
        discard_to_marker(ws);
        push_statement_marker(ws);
        arm(true);
        EXPECT_EQ(c.run(), ERR_INTERRUPT) << c.name;
        discard_to_marker(ws);
        push_statement_marker(ws);
    }
}

// ------------------------------------------------------------ inner product

TEST_F(ReduceTest, InnerProducts) {
    // The item at row i and column j folds row i of a with column j of b: 1×1 + 2×3 + 3×5 = 22.
    // The shared axis of 3 disappears and 2 by 2 is left.
    Value a = ints({1, 2, 3, 4, 5, 6}, {2, 3}), b = ints({1, 2, 3, 4, 5, 6}, {3, 2});
    EXPECT_EQ(inner(a, PLUS, TIMES, b), ints({22, 28, 49, 64}, {2, 2}));
    EXPECT_EQ(inner(shaped(TYPE_FLOAT, {2, 3}, {1, 2, 3, 4, 5, 6.5}), PLUS, TIMES, b),
              shaped(TYPE_FLOAT, {2, 2}, {22, 28, 51.5, 67}));
    // The scalar is paired with each of the three elements: 5 + 10 + 15 = 30.
    EXPECT_EQ(inner(ints({1, 2, 3}), PLUS, TIMES, ints({5})), ints({30}));
    // The shared axis is empty, so no product is formed, and each of the 2 by 3 items is the
    // identity of +. With × on the left, two lines down, each is 1.
    EXPECT_EQ(inner(shaped(TYPE_INT, {2, 0}, {}), PLUS, TIMES, shaped(TYPE_INT, {0, 3}, {})),
              ints({0, 0, 0, 0, 0, 0}, {2, 3}));
    EXPECT_EQ(inner(shaped(TYPE_INT, {2, 0}, {}), TIMES, PLUS, shaped(TYPE_INT, {0, 3}, {})),
              ints({1, 1, 1, 1, 1, 1}, {2, 3}));
    EXPECT_EQ(inner(ints({TWO_62, TWO_62}), PLUS, TIMES, ints({1, 1})), scalar(TYPE_FLOAT, 2 * TWO_62));
    // 3×5 - 4×6 = 15 - 24 = -9, which also shows that g makes the pairs and f folds them.
    EXPECT_EQ(inner(ints({3, 4}), MINUS, TIMES, ints({5, 6})), ints({-9}));
    EXPECT_EQ(inner(chars("ABC"), AND, EQUAL, chars("ABC")), scalar(TYPE_BOOL, 1));
    // Only the last pair differs. The fold starts from the right and so meets the deciding 0
    // first.
    EXPECT_EQ(inner(chars("ABC"), AND, EQUAL, chars("ABD")), scalar(TYPE_BOOL, 0));
    EXPECT_EQ(inner(vec(TYPE_BOOL, {1, 0}), OR, AND, vec(TYPE_BOOL, {1, 1})), scalar(TYPE_BOOL, 1));
    EXPECT_EQ(inner(vec(TYPE_FLOAT, {1, 2}), CEILING, DIVIDE, ints({4, 1})), scalar(TYPE_FLOAT, 2));
    // ∧ and ∨ stop early only on Boolean pair values; one pair is g's value.
    EXPECT_EQ(inner(ints({5}), OR, POWER, ints({7})), ints({78125}));
    // With one pair nothing is folded, so ∧ never sees 0.5 and does not object to it.
    EXPECT_EQ(inner(ints({2}), AND, DIVIDE, ints({4})), scalar(TYPE_FLOAT, 0.5));
    // The pairs are 6 and 0. The 0 would settle ∧ on its own, but 6 is not Boolean, and this must
    // be found and not skipped.
    EXPECT_EQ(inner_error(ints({2, 0}), AND, TIMES, ints({3, 0})), ERR_DOMAIN);
    EXPECT_EQ(inner_error(ints({5, 6}), OR, POWER, ints({7, 1})), ERR_DOMAIN);
    // × of Booleans gives only 0 and 1, so ∨ accepts the pairs, and the result is Boolean.
    EXPECT_EQ(inner(vec(TYPE_BOOL, {0, 0, 1}), OR, TIMES, vec(TYPE_BOOL, {1, 1, 1})), scalar(TYPE_BOOL, 1));
    EXPECT_EQ(inner_error(ints({1, 2, 3}), PLUS, TIMES, ints({4, 5})), ERR_LENGTH);
    EXPECT_EQ(inner_error(chars("ab"), PLUS, TIMES, ints({4, 5})), ERR_DOMAIN);
}

// ------------------------------------------------------------ outer product

TEST_F(ReduceTest, OuterProducts) {
    // The shape is the left shape followed by the right one, and row r holds the r-th left element
    // with each right one.
    EXPECT_EQ(dyadic(ints({1, 2}), PLUS, ints({1, 2, 3}), MOD_OUTER_PRODUCT), ints({2, 3, 4, 3, 4, 5}, {2, 3}));
    // Boolean rows of 3 bits are joined behind each other.
    EXPECT_EQ(dyadic(ints({1, 2, 3}), EQUAL, ints({1, 2, 3}), MOD_OUTER_PRODUCT),
              shaped(TYPE_BOOL, {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // 70 bits to a row, so the first row crosses a word boundary and the second starts at bit 70,
    // in the middle of a word.
    std::vector<double> seventy(70), expected;
    for (int i = 0; i < 70; ++i) seventy[i] = i;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 70; ++i) expected.push_back(i < r + 30);
    EXPECT_EQ(dyadic(ints({30, 31}), SCALAR_GREATER, ints(seventy), MOD_OUTER_PRODUCT),
              shaped(TYPE_BOOL, {2, 70}, expected));
    EXPECT_EQ(dyadic(vec(TYPE_BOOL, {1, 0}), LESS, ints({0, 1, 2}), MOD_OUTER_PRODUCT),
              shaped(TYPE_BOOL, {2, 3}, {0, 0, 1, 0, 1, 1}));
    // Only 2^62 + 2^62 overflows, yet both items become float. 2^62 + 1 rounds to 2^62 in a
    // double, on both sides of the comparison.
    EXPECT_EQ(dyadic(ints({TWO_62, 1}), PLUS, ints({TWO_62}), MOD_OUTER_PRODUCT),
              vec(TYPE_FLOAT, {2 * TWO_62, TWO_62 + 1}));
    // = between a character and a number is plain 0 and not an error, unlike + two lines further
    // on.
    EXPECT_EQ(dyadic(chars("ab"), EQUAL, ints({1, 2}), MOD_OUTER_PRODUCT), shaped(TYPE_BOOL, {2, 2}, {0, 0, 0, 0}));
    // The empty left argument gives no rows, but the shape keeps the 2 and the type stays integer.
    EXPECT_EQ(dyadic(ints({}, {0}), PLUS, ints({1, 2}), MOD_OUTER_PRODUCT), shaped(TYPE_INT, {0, 2}, {}));
    EXPECT_EQ(dyadic_error(chars("a"), PLUS, ints({1}), MOD_OUTER_PRODUCT), ERR_DOMAIN);
}

// ------------------------------------------------------------ replicate and expand

TEST_F(ReduceTest, CompressAcrossWordBoundaries) {
    // 130 bits are two words and 2 bits. The mask has single ones at the multiples of 7 and a
    // solid run from 121 to 129 that crosses the boundary at 128; 27 elements are kept.
    std::vector<double> mask(130, 0), data(130), kept;
    for (int i = 0; i < 130; ++i) {
        data[i] = i % 3 == 0;
        if (i % 7 == 0 || i > 120) mask[i] = 1;
        if (mask[i]) kept.push_back(data[i]);
    }
    EXPECT_EQ(dyadic(vec(TYPE_BOOL, mask), REPLICATE, vec(TYPE_BOOL, data)), vec(TYPE_BOOL, kept));
    // The same selection from 8-byte elements must pick the same positions as from packed bits.
    std::vector<double> as_ints(data.begin(), data.end()), kept_ints(kept.begin(), kept.end());
    EXPECT_EQ(dyadic(vec(TYPE_BOOL, mask), REPLICATE, vec(TYPE_INT, as_ints)), vec(TYPE_INT, kept_ints));
}

TEST_F(ReduceTest, ReplicateAndExpand) {
    Value m = ints({1, 2, 3, 4, 5, 6}, {3, 2});
    EXPECT_EQ(dyadic(ints({1, 0, 1}), REPLICATE_FIRST, m), ints({1, 2, 5, 6}, {2, 2}));
    // The plain form with axis 1 does what the first-axis form does without one: rows 1 and 3 are
    // kept.
    EXPECT_EQ(dyadic(ints({1, 0, 1}), REPLICATE, m, 0, 1), ints({1, 2, 5, 6}, {2, 2}));
    // The first column is doubled and the second replaced by a single fill: 1 2 becomes 1 1 0, so
    // the last axis grows from 2 to 3.
    EXPECT_EQ(dyadic(ints({2, -1}), REPLICATE, m), ints({1, 1, 0, 3, 3, 0, 5, 5, 0}, {3, 3}));
    EXPECT_EQ(dyadic(ints({1, 0, 1}), EXPAND, vec(TYPE_BOOL, {1, 1})), vec(TYPE_BOOL, {1, 0, 1}));
    // A 1 takes the next element and -2 puts in two fills: 1, 0 0, 2. A 0, as in the line above,
    // puts in one.
    EXPECT_EQ(dyadic(ints({1, -2, 1}), EXPAND, ints({1, 2})), ints({1, 0, 0, 2}));
    // The fill follows the type of the right argument, a blank for characters where numbers get 0.
    EXPECT_EQ(dyadic(ints({1, 0, 1}), EXPAND, chars("ab")), chars("a b"));
    EXPECT_EQ(dyadic(ints({-3}), REPLICATE, ints({}, {0})), ints({}, {0}));
    // Two negative counts give 1 + 2 = 3 fills although there is no element to take, while the
    // single -3 above gives nothing on the same empty vector.
    EXPECT_EQ(dyadic(ints({-1, -2}), REPLICATE, ints({}, {0})), ints({0, 0, 0}));
    EXPECT_EQ(dyadic_error(ints({1, 1, 0, 1}), REPLICATE, ints({1, 2, 3})), ERR_LENGTH);
    EXPECT_EQ(dyadic_error(ints({1, 1, 1, 1}, {2, 2}), REPLICATE, ints({1, 2})), ERR_RANK);
    EXPECT_EQ(dyadic_error(scalar(TYPE_FLOAT, 1.5), REPLICATE, ints({3})), ERR_DOMAIN);
    // Expand has to use up the right argument exactly: two 1s take two elements, and there are
    // three.
    EXPECT_EQ(dyadic_error(ints({1, 1}), EXPAND, ints({1, 2, 3})), ERR_LENGTH);
    EXPECT_EQ(dyadic_error(ints({1, 0, 1}), REPLICATE, m, 0, 3), ERR_AXIS);
}

// ------------------------------------------------------------ scalar functions with an axis

TEST_F(ReduceTest, ScalarFunctionsWithAnAxis) {
    // Adding to zeros shows directly how the vector is laid along the chosen axis.
    Value zeros = ints({0, 0, 0, 0, 0, 0}, {2, 3});
    // Axis 1 has length 2, so each left element goes to a whole row; the 3-element vector on the
    // next line goes along axis 2 and is repeated in each row.
    EXPECT_EQ(dyadic(ints({1, 2}), PLUS, zeros, 0, 1), ints({1, 1, 1, 2, 2, 2}, {2, 3}));
    EXPECT_EQ(dyadic(ints({1, 2, 3}), PLUS, zeros, 0, 2), ints({1, 2, 3, 1, 2, 3}, {2, 3}));
    // The vector may be the right argument too, and the operands keep their sides: 0-1 = -1, not
    // 1.
    EXPECT_EQ(dyadic(zeros, MINUS, ints({1, 2}), 0, 1), ints({-1, -1, -1, -2, -2, -2}, {2, 3}));
    // A scalar is accepted with axis 1 of a vector, but with axis 1 of a matrix, further down, it
    // is an AXIS ERROR.
    EXPECT_EQ(dyadic(ints({10}), PLUS, ints({1, 2, 3}), 0, 1), ints({11, 12, 13}));
    EXPECT_EQ(dyadic(vec(TYPE_FLOAT, {0.5, 1}), PLUS, zeros, 0, 1),
              shaped(TYPE_FLOAT, {2, 3}, {0.5, 0.5, 0.5, 1, 1, 1}));
    // Row 1 gets 2^62 + 2^62 = 2^63 in its first item, so all four items come out as floats.
    EXPECT_EQ(dyadic(ints({TWO_62, 1}), PLUS, ints({TWO_62, 0, 0, 0}, {2, 2}), 0, 1),
              shaped(TYPE_FLOAT, {2, 2}, {2 * TWO_62, TWO_62, 1, 1}));
    EXPECT_EQ(dyadic(ints({1, 0}), EQUAL, ints({1, 1, 0, 0}, {2, 2}), 0, 1), shaped(TYPE_BOOL, {2, 2}, {1, 1, 1, 1}));
    EXPECT_EQ(dyadic_error(ints({10}), PLUS, zeros, 0, 1), ERR_AXIS);
    // The axis exists, but its length is 3 and the vector has 2 elements. Axis 3 on the next line
    // does not exist at all, hence the different error.
    EXPECT_EQ(dyadic_error(ints({1, 2}), PLUS, ints({0, 0, 0, 0, 0, 0}, {3, 2}), 0, 1), ERR_LENGTH);
    EXPECT_EQ(dyadic_error(ints({1, 2}), PLUS, zeros, 0, 3), ERR_AXIS);
}

}  // namespace
