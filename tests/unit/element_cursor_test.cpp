// Element cursors: reading every element type in ravel order, the Boolean
// word layout at word boundaries, the integer test on floats, storing into
// each result type with the restart in float, moving runs with conversion,
// and the checks made when a cursor is set over an argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/primitives/dispatch.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "workspace_fixture.h"

namespace {

// Fixture for the cursor tests. The array makers push an item and return the offset of its value
// word, which is what cursor_init() takes and through which word_at() finds the block again. A
// test sets a cursor over an argument, lets result() place the result cursor over a new array
// where it needs one, and then reads, stores or moves elements and checks the words that were
// written.
class ElementCursorTest : public WorkspaceTest {
protected:
    // Pushes a new array item of `type` and `shape` with `bytes` of data;
    // returns the item's value-word offset (the array's slot).
    uint64_t make_array(uint8_t type, const std::vector<uint64_t>& shape, const void* data, size_t bytes) {
        // An empty shape leaves the product at 1, so a scalar gets its one element.
        uint64_t n = 1;
        for (uint64_t s : shape) n *= s;
        // The rank is passed as 4 times the number of axes. The allocator returns the place of the
        // axis lengths, which are filled in right here, before anything reads the shape.
        uint64_t* sh = alloc_array(int64_t(n), 4 * unsigned(shape.size()), type, 0, ws);
        for (size_t i = 0; i < shape.size(); ++i) sh[i] = shape[i];
        uint64_t b = new_array_block(ws);
        // With no bytes to copy the source pointer may be null, so the copy is skipped.
        if (bytes) std::memcpy(array_data(ws, b), data, bytes);
        top_item(ws).subtag = 0;
        return ws->stack_top + 8;
    }
    uint64_t ints(const std::vector<int64_t>& v, std::vector<uint64_t> shape = {}) {
        // An empty shape stands for a vector of all the values, so this helper cannot make a
        // scalar; the tests that need one call make_array().
        if (shape.empty()) shape = {v.size()};
        return make_array(TYPE_INT, shape, v.data(), 8 * v.size());
    }
    uint64_t floats(const std::vector<double>& v) { return make_array(TYPE_FLOAT, {v.size()}, v.data(), 8 * v.size()); }
    uint64_t chars(const std::string& s) { return make_array(TYPE_CHAR, {s.size()}, s.data(), s.size()); }
    // The element count is given separately because the last word may be partly used: 65 elements
    // come in two words.
    uint64_t bools(const std::vector<uint64_t>& words, uint64_t n) {
        return make_array(TYPE_BOOL, {n}, words.data(), 8 * words.size());
    }

    // A result array set up under the result cursor.
    uint64_t result(uint8_t type, uint64_t n, uint64_t extra = 0) {
        uint64_t* sh = alloc_array(int64_t(n), 4, type, extra, ws);
        // The length must be stored before the cursor is set over the array. For a nested result,
        // extra reserves the room for the items behind the offsets.
        sh[0] = n;
        cursor_init_result(ws);
        return ws->stack_top + 8;
    }

    // The 8 bytes after ARRAY_SHAPE are the single axis length, so this works for vectors only.
    // The block is looked up through the slot at each call.
    uint64_t word_at(uint64_t slot, uint64_t i) { return ws_u64(ws, ws_u64(ws, slot) + ARRAY_SHAPE + 8 + 8 * i); }

    // Reading leaves the element in the cursor's own extended value, which is then converted, so
    // the same helper serves Boolean and integer arrays.
    double next_double(uint64_t cursor) {
        cursor_next_extended(cursor, ws);
        return extended_to_double(cursor_value(ws, cursor), ws);
    }
};

TEST_F(ElementCursorTest, BooleanVectorOf65TakesItsLastElementFromTheTopOfTheSecondWord) {
    // The digit A is 1010, so the elements at even positions are ones, counted from the top bit.
    // Element 64 is the highest bit of the second word.
    uint64_t slot = bools({0xAAAAAAAAAAAAAAAAull, 0x8000000000000000ull}, 65);
    cursor_init(0, RIGHT_CURSOR_POS, slot, ws);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 1);
    EXPECT_EQ(cursor_type(ws, RIGHT_CURSOR_POS), TYPE_BOOL);
    EXPECT_EQ(ext_type_b(ws), TYPE_BOOL);  // the right cursor's type is B's
}

TEST_F(ElementCursorTest, SingleElementsAreReadAgainAndAgain) {
    struct Case {
        uint8_t type;
        std::vector<uint64_t> shape;
        // The raw data word; for a Boolean the single element is its top bit, hence 1ull << 63.
        uint64_t word;
        double expected;
    };
    for (const Case& c : {Case{TYPE_BOOL, {}, 0x8000000000000000ull, 1.0}, Case{TYPE_BOOL, {1}, 1ull << 63, 1.0},
                          Case{TYPE_INT, {}, uint64_t(-7), -7.0}, Case{TYPE_INT, {1, 1}, 42, 42.0}}) {
        uint64_t slot = make_array(c.type, c.shape, &c.word, 8);
        cursor_init(0, LEFT_CURSOR_POS, slot, ws);
        const ElementCursor& cur = cursor_at(ws, LEFT_CURSOR_POS);
        // With a stride of 0 the cursor does not move on, so one element can be paired with an
        // argument of any length. Scalar, one-element vector and 1 by 1 matrix are treated alike.
        EXPECT_EQ(cur.stride, 0u);
        EXPECT_TRUE(cur.flags & CF_SINGLE);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(next_double(LEFT_CURSOR_POS), c.expected);
        // The left cursor's value is also what ext_a() shows; comparing the mantissa checks that
        // the conversion went there.
        EXPECT_EQ(ext_a(ws).mantissa_high, integer_to_extended(int64_t(c.expected)).mantissa_high);
    }
}

TEST_F(ElementCursorTest, FloatsCountAsIntegersOnlyWithinTheTolerance) {
    struct Case {
        double value;
        bool integral;
        int64_t integer;
    };
    // The tolerance lies between 1e-15, which counts as 0, and 1e-13, which does not. Size matters
    // as well: 4503599627370495, which is 2 to the 52nd minus 1, is accepted, while 2 to the 53rd
    // is refused although it is a whole number.
    const Case cases[] = {{3.0, true, 3},          {-3.0, true, -3}, {1e-15, true, 0},
                          {0.5, false, 0},         {1e-13, false, 0}, {9007199254740992.0, false, 0},
                          {4503599627370495.0, true, 4503599627370495}};
    for (const Case& c : cases) {
        uint64_t slot = floats({c.value});
        cursor_init(0, RIGHT_CURSOR_POS, slot, ws);
        int64_t got = 0;
        // A code of 0 means no error was raised. The integer is assigned only when the read
        // returns, so it is compared just for the accepted values.
        uint32_t code = error_code_of([&] { got = cursor_next_integer(RIGHT_CURSOR_POS, ws); });
        if (c.integral) {
            EXPECT_EQ(code, 0u) << c.value;
            EXPECT_EQ(got, c.integer) << c.value;
        } else {
            EXPECT_EQ(code, ERR_DOMAIN) << c.value;
        }
    }
    uint64_t text = chars("A");
    cursor_init(0, RIGHT_CURSOR_POS, text, ws);
    EXPECT_EQ(error_code_of([&] { cursor_next_integer(RIGHT_CURSOR_POS, ws); }), ERR_DOMAIN);
}

TEST_F(ElementCursorTest, CursorInitRefusesByTypeAndMask) {
    // Characters are refused when the domain flag is on, the caller passes the mask for that side
    // and the array has elements. The steps below drop one condition at a time: an empty text
    // passes, and so does a mask of 0.
    argument_domain(ws) = EF_NO_CHAR;
    uint64_t empty_text = chars("");
    EXPECT_EQ(error_code_of([&] { cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, empty_text, ws); }), 0u);
    EXPECT_TRUE(cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_EMPTY);

    uint64_t text = chars("AB");
    EXPECT_EQ(error_code_of([&] { cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, text, ws); }), ERR_DOMAIN);
    text = chars("AB");
    EXPECT_EQ(error_code_of([&] { cursor_init(0, RIGHT_CURSOR_POS, text, ws); }), 0u);
    // This flag concerns the left side alone, so the same text passes with the right mask and
    // fails with the left one.
    argument_domain(ws) = EF_NO_CHAR_LEFT;
    EXPECT_EQ(error_code_of([&] { cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, text, ws); }), 0u);
    EXPECT_EQ(error_code_of([&] { cursor_init(CHAR_MASK_LEFT, LEFT_CURSOR_POS, text, ws); }), ERR_DOMAIN);

    uint64_t refs_word = 5;
    uint64_t refs = make_array(TYPE_REF, {1}, &refs_word, 8);
    argument_domain(ws) = EF_RIGHT_REFS;
    // Cleared first, so that the flag found afterwards must come from cursor_init(). References
    // are admitted on the right only, and the left cursor refuses the same array.
    ws->alloc_flags = 0;
    EXPECT_EQ(error_code_of([&] { cursor_init(0, RIGHT_CURSOR_POS, refs, ws); }), 0u);
    EXPECT_TRUE(ws->alloc_flags & AF_NO_FAST_PATH);
    EXPECT_EQ(error_code_of([&] { cursor_init(0, LEFT_CURSOR_POS, refs, ws); }), ERR_DOMAIN);

    uint64_t iota_first = 1;
    // The array claims 3 elements but carries one word of data, so a cursor cannot step through it
    // as through stored integers; setting one is refused with a nonce error.
    uint64_t lazy = make_array(TYPE_IOTA, {3}, &iota_first, 8);
    EXPECT_EQ(error_code_of([&] { cursor_init(0, RIGHT_CURSOR_POS, lazy, ws); }), ERR_NONCE);
}

TEST_F(ElementCursorTest, BooleanResultOf65WritesTheLastBitAtTheTopOfItsWord) {
    uint64_t slot = result(TYPE_BOOL, 65);
    for (int i = 0; i < 65; ++i) {
        // Ones at even positions give 1010 repeated, the digit A, and the 65th value is a one
        // again. The store reports completion at that last element and not when the first word is
        // full.
        ext_r(ws) = i % 2 == 0 ? EXTENDED_ONE : EXTENDED_ZERO;
        ASSERT_EQ(cursor_store_extended(ws), i == 64 ? STORE_COMPLETE : STORE_MORE) << i;
    }
    EXPECT_EQ(word_at(slot, 0), 0xAAAAAAAAAAAAAAAAull);
    EXPECT_EQ(word_at(slot, 1), 0x8000000000000000ull);
}

TEST_F(ElementCursorTest, StoresIntoEveryResultType) {
    uint64_t int_slot = result(TYPE_INT, 2);
    ext_r(ws) = integer_to_extended(-5);
    EXPECT_EQ(cursor_store_extended(ws), STORE_MORE);
    // A whole number held as a float is stored as an integer without a restart; the next test
    // shows what a fraction does.
    ext_r(ws) = double_to_extended(7.0);
    EXPECT_EQ(cursor_store_extended(ws), STORE_COMPLETE);
    EXPECT_EQ(int64_t(word_at(int_slot, 0)), -5);
    EXPECT_EQ(int64_t(word_at(int_slot, 1)), 7);

    uint64_t float_slot = result(TYPE_FLOAT, 1);
    ext_r(ws) = double_to_extended(2.5);
    EXPECT_EQ(cursor_store_extended(ws), STORE_COMPLETE);
    double d;
    uint64_t w = word_at(float_slot, 0);
    std::memcpy(&d, &w, 8);
    EXPECT_EQ(d, 2.5);

    uint64_t char_slot = result(TYPE_CHAR, 1);
    ext_r(ws) = EXTENDED_ZERO;
    // For a character result the code is taken from the sign_exponent field, not from the
    // mantissa.
    ext_r(ws).sign_exponent = 'Q';
    EXPECT_EQ(cursor_store_extended(ws), STORE_COMPLETE);
    EXPECT_EQ(ws_ref<uint8_t>(ws, ws_u64(ws, char_slot) + ARRAY_SHAPE + 8), 'Q');
}

TEST_F(ElementCursorTest, AFractionStoredIntoAnIntegerResultRestartsInFloat) {
    uint64_t left = ints({1, 2});
    uint64_t right = ints({3, 4});
    cursor_init(0, LEFT_CURSOR_POS, left, ws);
    cursor_init(0, RIGHT_CURSOR_POS, right, ws);
    // Both cursors are moved off their first element, so that the checks below can tell a rewind
    // from a cursor that never moved.
    cursor_next_extended(LEFT_CURSOR_POS, ws);
    cursor_next_extended(RIGHT_CURSOR_POS, ws);
    // Taken before the result is pushed: equality afterwards means that the partial result was
    // removed and the arguments were left in place.
    uint64_t depth = ws->stack_top;
    argument_domain(ws) = EF_DYADIC;
    result(TYPE_INT, 2);
    ext_r(ws) = double_to_extended(2.5);
    uint32_t flags = 0;
    // The failed store prepares a second pass: the float flag goes into the caller's flags and the
    // argument domain, the result is dropped and both cursors return to their start. The caller
    // then has to allocate a new result, whose type comes out as float though both arguments are
    // integers.
    EXPECT_EQ(store_result_and_advance(flags, ws), STORE_NOT_INTEGER);
    EXPECT_TRUE(flags & EF_FLOAT_RESULT);
    EXPECT_EQ(argument_domain(ws), flags);
    EXPECT_EQ(ws->stack_top, depth);  // the partial result is gone
    const ElementCursor& l = cursor_at(ws, LEFT_CURSOR_POS);
    const ElementCursor& r = cursor_at(ws, RIGHT_CURSOR_POS);
    EXPECT_EQ(l.position, l.start);
    EXPECT_EQ(r.position, r.start);
    EXPECT_EQ(scalar_result_type(flags, ws), TYPE_FLOAT);
}

TEST_F(ElementCursorTest, MovesFloatsIntoABooleanResult) {
    uint64_t source = floats({1.0, 0.0, 1.0});
    cursor_init(0, RIGHT_CURSOR_POS, source, ws);
    uint64_t slot = result(TYPE_BOOL, 3);
    EXPECT_EQ(move_elements(3, RIGHT_CURSOR_POS, ws), STORE_COMPLETE);
    // Shifting by 61 keeps the top three bits, where elements 0 to 2 of the result lie.
    EXPECT_EQ(word_at(slot, 0) >> 61, 0b101u);
}

TEST_F(ElementCursorTest, MovesRunsWithConversion) {
    uint64_t b = bools({0xA000000000000000ull}, 3);  // 1 0 1
    cursor_init(0, RIGHT_CURSOR_POS, b, ws);
    // The result of 4 is filled by three moves from two sources. Both the source and the result
    // position carry over between calls, and completion is reported when the result is full, not
    // when a source is used up.
    uint64_t to_int = result(TYPE_INT, 4);
    EXPECT_EQ(move_elements(2, RIGHT_CURSOR_POS, ws), STORE_MORE);
    EXPECT_EQ(move_elements(1, RIGHT_CURSOR_POS, ws), STORE_MORE);
    uint64_t seven = ints({7}, {1});
    cursor_init(0, LEFT_CURSOR_POS, seven, ws);
    EXPECT_EQ(move_elements(1, LEFT_CURSOR_POS, ws), STORE_COMPLETE);
    const int64_t expected_ints[] = {1, 0, 1, 7};
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(int64_t(word_at(to_int, i)), expected_ints[i]);

    uint64_t i3 = ints({-2, 0, 5});
    cursor_init(0, RIGHT_CURSOR_POS, i3, ws);
    uint64_t to_float = result(TYPE_FLOAT, 3);
    EXPECT_EQ(move_elements(3, RIGHT_CURSOR_POS, ws), STORE_COMPLETE);
    const double expected_floats[] = {-2, 0, 5};
    for (uint64_t i = 0; i < 3; ++i) {
        uint64_t w = word_at(to_float, i);
        double d;
        std::memcpy(&d, &w, 8);
        EXPECT_EQ(d, expected_floats[i]);
    }

    // Floats go back into an integer result as long as they are whole numbers, the negative one
    // included.
    uint64_t f = floats({3.0, -4.0});
    cursor_init(0, RIGHT_CURSOR_POS, f, ws);
    uint64_t back = result(TYPE_INT, 2);
    EXPECT_EQ(move_elements(2, RIGHT_CURSOR_POS, ws), STORE_COMPLETE);
    EXPECT_EQ(int64_t(word_at(back, 1)), -4);
}

TEST_F(ElementCursorTest, MovingCharactersIntoANestedResultMakesScalarItems) {
    uint64_t text = chars("XYZ");
    cursor_init(0, RIGHT_CURSOR_POS, text, ws);
    // Each character becomes a block of its own of 24 bytes, so three of them need 72 bytes behind
    // the offset table.
    uint64_t slot = result(TYPE_NESTED, 3, 3 * 24);
    EXPECT_EQ(move_elements(3, RIGHT_CURSOR_POS, ws), STORE_COMPLETE);
    uint64_t nested = ws_u64(ws, slot);
    for (uint64_t i = 0; i < 3; ++i) {
        // Offsets are relative to the start of the nested block. An item is a scalar with no axis
        // lengths, so its character sits directly at ARRAY_SHAPE.
        uint64_t item = nested + word_at(slot, i);
        EXPECT_EQ(block_size(ws, item), 24u);
        EXPECT_EQ(array_type(ws, item), TYPE_CHAR);
        EXPECT_EQ(array_rank_field(ws, item), 0);
        EXPECT_EQ(ws_ref<uint8_t>(ws, item + ARRAY_SHAPE), uint8_t("XYZ"[i]));
    }
    EXPECT_EQ(word_at(slot, 1) - word_at(slot, 0), 24u);
}

TEST_F(ElementCursorTest, MovingPastTheEndOfTheResultIsAnInternalError) {
    uint64_t source = ints({1, 2, 3});
    cursor_init(0, RIGHT_CURSOR_POS, source, ws);
    // The result has room for two elements while three are moved.
    result(TYPE_INT, 2);
    // A system error reports its location and clears the workspace, which
    // leaves through the task's restart.
    EXPECT_ANY_THROW(move_elements(3, RIGHT_CURSOR_POS, ws));
    EXPECT_NE(session_text().find("Location: aploptim["), std::string::npos);
}

TEST_F(ElementCursorTest, SkipAndSeekOnBooleans) {
    // Element 65 is the second bit of the second word, 65 − 64 = 1 place below the top, which is
    // the 4 in the leading digit.
    std::vector<uint64_t> words{0, 0x4000000000000000ull};  // element 65 is 1
    uint64_t slot = bools(words, 128);
    cursor_init(0, RIGHT_CURSOR_POS, slot, ws);
    cursor_skip(65, RIGHT_CURSOR_POS, ws);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 1);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 0);
    // Seeking counts from the first element, starting at 0, wherever the cursor stands; here it
    // goes back after two reads. Skipping, in contrast, goes forward from the current place.
    cursor_seek(65, RIGHT_CURSOR_POS, ws);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 1);
    cursor_seek(64, RIGHT_CURSOR_POS, ws);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 0);

    uint64_t numbers = ints({10, 20, 30, 40});
    cursor_init(0, RIGHT_CURSOR_POS, numbers, ws);
    cursor_skip(2, RIGHT_CURSOR_POS, ws);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 30);
    cursor_seek(1, RIGHT_CURSOR_POS, ws);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 20);
}

TEST_F(ElementCursorTest, EnteringAnElementMakesTheCursorSingle) {
    uint64_t numbers = ints({10, 20, 30});
    cursor_init(0, RIGHT_CURSOR_POS, numbers, ws);
    // The read moves the cursor from 10 to 20, and entering then fixes it on the element at that
    // place, so further reads repeat 20.
    cursor_next_integer(RIGHT_CURSOR_POS, ws);
    cursor_enter_item(0, RIGHT_CURSOR_POS, RIGHT_ARGUMENT_SLOT_POS, ws);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 20);
    EXPECT_TRUE(cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_ENTERED);

    // An entered element counts as a scalar: a result like it is a scalar.
    argument_domain(ws) = 0;
    clear_left_cursor(ws);
    // The returned value is the rank field, and 0 means a scalar even though the argument is a
    // vector of three.
    EXPECT_EQ(alloc_result_like(RIGHT_CURSOR_POS, 0, ws), 0u);
    EXPECT_EQ(ws->new_count, 1u);
}

TEST_F(ElementCursorTest, AllocResultLikeCopiesTheShapeAndChoosesTheType) {
    uint64_t m = ints({1, 2, 3, 4, 5, 6}, {2, 3});
    cursor_init(0, RIGHT_CURSOR_POS, m, ws);
    // With the left cursor cleared the result type depends on the right argument alone, as for a
    // monadic function.
    clear_left_cursor(ws);
    struct Case {
        uint32_t flags;
        uint8_t type;
    };
    for (Case c : {Case{0, TYPE_INT}, Case{EF_FLOAT_RESULT, TYPE_FLOAT}, Case{EF_BOOL_RESULT, TYPE_BOOL}}) {
        // Two axes give a rank field of 8. The result cursor is set up by the same call, with 2 ×
        // 3 = 6 elements to fill.
        EXPECT_EQ(alloc_result_like(RIGHT_CURSOR_POS, c.flags, ws), 8u);
        uint64_t r = new_array_block(ws);
        EXPECT_EQ(array_type(ws, r), c.type);
        EXPECT_EQ(array_shape(ws, r)[0], 2u);
        EXPECT_EQ(array_shape(ws, r)[1], 3u);
        EXPECT_EQ(cursor_at(ws, RESULT_CURSOR_POS).count, 6u);
        EXPECT_EQ(cursor_type(ws, RESULT_CURSOR_POS), c.type);
    }
    uint64_t f = floats({1.5});
    cursor_init(0, RIGHT_CURSOR_POS, f, ws);
    EXPECT_EQ(scalar_result_type(0, ws), TYPE_FLOAT);
    EXPECT_EQ(scalar_result_type(EF_INTEGER_RESULT, ws), TYPE_INT);  // monadic ⌊ of a float
    uint64_t i = ints({1});
    cursor_init(0, LEFT_CURSOR_POS, i, ws);
    EXPECT_EQ(scalar_result_type(EF_INTEGER_RESULT, ws), TYPE_FLOAT);  // dyadic: no such case
}

TEST_F(ElementCursorTest, PacksZerosAndOnesIntoAWord) {
    uint64_t slot = ints({1, 0, 1, 1});
    cursor_init(0, RIGHT_CURSOR_POS, slot, ws);
    uint64_t data = cursor_data(ws, RIGHT_CURSOR_POS);
    // The arguments are a step of 8 bytes and 4 elements. The bits 1 0 1 1 are packed from the top
    // of the word, giving the digit B, and the data offset moves on by 4 × 8 = 32.
    EXPECT_EQ(pack_bits_from_right(8, 4, data, ws), 0xB000000000000000ull);
    EXPECT_EQ(data, cursor_data(ws, RIGHT_CURSOR_POS) + 32);

    uint64_t one = bools({1ull << 63}, 1);
    cursor_init(0, LEFT_CURSOR_POS, one, ws);
    data = cursor_data(ws, LEFT_CURSOR_POS);
    // A step of 0 repeats the single element, and a one fills the whole word, not just the 10 bits
    // asked for.
    EXPECT_EQ(pack_bits_from_left(0, 10, data, ws), ~uint64_t(0));

    uint64_t two = floats({1.0, 2.0});
    cursor_init(0, RIGHT_CURSOR_POS, two, ws);
    data = cursor_data(ws, RIGHT_CURSOR_POS);
    // Packing accepts zeros and ones alone, so the 2.0 is a domain error.
    EXPECT_EQ(error_code_of([&] { pack_bits_from_right(8, 2, data, ws); }), ERR_DOMAIN);
}

TEST_F(ElementCursorTest, TheSaveStackRestoresTheRightCursorWithItsTypeAndSlot) {
    // The save area lies between the heap top and a point 512 bytes below the operand stack. Saved
    // cursors are taken from its upper end, so saving lowers scratch_limit and restoring brings it
    // back.
    ws->scratch_next = ws->heap_top;
    ws->scratch_limit = ws->stack_top - 512;
    uint64_t limit = ws->scratch_limit;
    uint64_t numbers = ints({4, 5, 6});
    cursor_init(0, RIGHT_CURSOR_POS, numbers, ws);
    cursor_next_integer(RIGHT_CURSOR_POS, ws);
    right_argument_slot(ws) = 1234;
    save_right_cursor(ws);
    EXPECT_LT(ws->scratch_limit, limit);

    uint64_t text = chars("A");
    cursor_init(0, RIGHT_CURSOR_POS, text, ws);
    // The type, the position and the slot are all changed after the save, so each of the checks
    // below can succeed only through the restore. Reading 5 next shows that the position after the
    // 4 was kept.
    right_argument_slot(ws) = 99;
    restore_right_cursor(ws);
    EXPECT_EQ(ws->scratch_limit, limit);
    EXPECT_EQ(cursor_type(ws, RIGHT_CURSOR_POS), TYPE_INT);
    EXPECT_EQ(right_argument_slot(ws), 1234u);
    EXPECT_EQ(cursor_next_integer(RIGHT_CURSOR_POS, ws), 5);

    // With 8 bytes left between the two ends a cursor does not fit, and the save reports WS FULL.
    ws->scratch_limit = ws->scratch_next + 8;
    EXPECT_EQ(error_code_of([&] { save_result_cursor(ws); }), ERR_WS_FULL);
}

TEST_F(ElementCursorTest, IndexCountersWalkRowsBlockByBlock) {
    // A 2 by 3 by 2 array walked along its middle axis (stride 2, length 3).
    uint64_t a = ints(std::vector<int64_t>(12, 0), {2, 3, 2});
    cursor_init(0, RIGHT_CURSOR_POS, a, ws);
    IndexCounters c{4, 0, 0, 4};
    // The first row's start is recorded before any step, because a step already moves to the next
    // row; it returns true when no row is left. The 12 elements form 12 / 3 = 4 rows. Rows 0 and 1
    // lie side by side in the first block of 2 × 3 = 6 elements, so the next start is 6, not 2.
    std::vector<uint64_t> firsts{c.first};
    while (!step_index_counters(2, c, ws)) firsts.push_back(c.first);
    EXPECT_EQ(firsts, (std::vector<uint64_t>{0, 1, 6, 7}));
}

}  // namespace
