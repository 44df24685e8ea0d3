// The wsobj routines in both record forms: readers of texts and numbers,
// the element walkers, the result writers and the message copy.
#include "common/wsobj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/wsobj_records.h"

namespace {

using namespace wsobj_test;

// An empty fixture: each TYPED_TEST below is compiled and run once with L as Wsobj32 and once as
// Wsobj64. Expected values that depend on the word size must therefore be written through L::WORD
// or the wsobj offset helpers, not as plain numbers.
template <class L>
class WsobjForms : public ::testing::Test {};
using Forms = ::testing::Types<Wsobj32, Wsobj64>;
TYPED_TEST_SUITE(WsobjForms, Forms);

TYPED_TEST(WsobjForms, TextReadersAcceptScalarVectorAndOneRowMatrix) {
    using L = TypeParam;
    using R = Records<L>;
    struct Case {
        const char* what;
        typename R::Bytes record;
        int result;
        const char* text;
    };
    // Both rejected shapes hold few enough characters to fit (10 and 2), so their result comes
    // from the rank and not the length. The only matrix taken here is one with a single row.
    const Case cases[] = {
        {"scalar", R::chars("Q", {}), 0, "Q"},
        {"vector", R::text("Hello"), 0, "Hello"},
        {"one-row matrix", R::chars("ABCDE", {1, 5}), 0, "ABCDE"},
        {"two-row matrix", R::chars("ABCDEFGHIJ", {2, 5}), KOVA_ERR_RANK, ""},
        {"rank 3", R::chars("AB", {1, 1, 2}), KOVA_ERR_RANK, ""},
        {"integers", R::integers({1, 2}, {2}), KOVA_ERR_DOMAIN, ""},
        {"empty numeric", R::integers({}, {0}), KOVA_ERR_DOMAIN, ""},
        {"too long", R::text("ABCDEFGHIJK"), KOVA_ERR_LENGTH, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte larger than the limit of 10 passed below, which leaves room for the terminating
        // zero. The 11 letters of the last case exceed that limit.
        char dest[11] = "";
        EXPECT_EQ((get_translated_text<L>(c.record.data(), dest, 10, &PROCS)), c.result);
        if (c.result == 0) {
            EXPECT_STREQ(dest, c.text);
        }
    }
}

TYPED_TEST(WsobjForms, KeptTextTakesAnyEmptyVectorAndIsFreedByTheCaller) {
    using L = TypeParam;
    using R = Records<L>;
    char* kept = nullptr;
    // An empty integer vector counts as empty text here, while get_translated_text refuses the
    // same record with a domain error.
    EXPECT_EQ(keep_translated_text<L>(R::integers({}, {0}).data(), &kept, &PROCS), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept, "");
    std::free(kept);
    EXPECT_EQ(keep_translated_text<L>(R::chars("ABC", {1, 3}).data(), &kept, &PROCS), 0);
    EXPECT_STREQ(kept, "ABC");
    std::free(kept);
    EXPECT_EQ(keep_translated_text<L>(R::integers({1}, {1}).data(), &kept, &PROCS), KOVA_ERR_DOMAIN);
    // Before this call the pointer still held the block freed above. A failing call must reset it
    // to null, so that a caller who frees it unconditionally does not free a block twice.
    EXPECT_EQ(kept, nullptr);
}

TYPED_TEST(WsobjForms, UnicodeTextGivesUnitsAndItsLength) {
    using L = TypeParam;
    using R = Records<L>;
    uint16_t units[4];
    int64_t length = 9;
    // The limit of 8 is in bytes, the size of the four units, while the length comes back in
    // units. "Ab" needs 4 bytes and reports 2; "Abcde" needs 10 bytes and is refused, though 5
    // would pass if the limit counted units.
    EXPECT_EQ(get_translated_unicode_text<L>(R::text("Ab").data(), units, 8, &length, &PROCS), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[1], u'b');
    EXPECT_EQ(get_translated_unicode_text<L>(R::text("Abcde").data(), units, 8, &length, &PROCS), KOVA_ERR_LENGTH);
    // Failure sets the length to 0, unlike get_n_integers, which leaves its count as it was.
    EXPECT_EQ(length, 0);
}

TYPED_TEST(WsobjForms, IntegerReadersTakeNearWholeFloats) {
    using L = TypeParam;
    using R = Records<L>;
    const bool wide = L::WORD == 8;
    struct Case {
        const char* what;
        typename R::Bytes record;
        int result;
        std::vector<int64_t> values;
    };
    // The accepted floats lie within 5e-7 of a whole number and are rounded to it, not truncated:
    // 2.9999995 gives 3. 2147483648 is 2 to the 31st, one more than a 4-byte integer holds, so
    // only the wide form takes it. 9007199254740994 is whole and would fit 8 bytes, yet both forms
    // refuse it.
    const Case cases[] = {
        {"just below 3", R::floats({2.9999995}, {}), 0, {3}},
        {"just above -2", R::floats({-2.0000004}, {1}), 0, {-2}},
        {"a half", R::floats({2.5}, {}), KOVA_ERR_DOMAIN, {}},
        {"above the 32-bit range", R::floats({2147483648.0}, {}), wide ? 0 : KOVA_ERR_DOMAIN, {2147483648}},
        {"above 2*53", R::floats({9007199254740994.0}, {}), KOVA_ERR_DOMAIN, {}},
        {"Booleans", R::booleans({1, 0, 1}, {3}), 0, {1, 0, 1}},
        {"integers of a one-row matrix", R::integers({4, 5}, {1, 2}), 0, {4, 5}},
        {"two-row matrix", R::integers({4, 5}, {2, 1}), KOVA_ERR_RANK, {}},
        {"characters", R::text("AB"), KOVA_ERR_DOMAIN, {}},
        {"too many", R::integers({1, 2, 3, 4, 5}, {5}), KOVA_ERR_LENGTH, {}},
        {"empty", R::integers({}, {0}), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        typename L::Integer dest[4];
        // No successful call can report -1, so the check after a failure shows that the count was
        // left untouched.
        int64_t received = -1;
        EXPECT_EQ((get_n_integers<L>(c.record.data(), dest, 4, &received)), c.result);
        if (c.result != 0) {
            EXPECT_EQ(received, -1);
            continue;
        }
        // A fatal check, because with a wrong count the loop could compare elements of dest that
        // were never written.
        ASSERT_EQ(received, int64_t(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(int64_t(dest[i]), c.values[i]);
    }
}

TYPED_TEST(WsobjForms, OneIntegerRefusesEveryOtherCountWithDomain) {
    using L = TypeParam;
    using R = Records<L>;
    typename L::Integer v = 0;
    // A wrong count is a domain error here, where get_n_integers accepts an empty vector and
    // reports too many elements as a length error.
    EXPECT_EQ(get_one_integer<L>(R::integers({}, {0}).data(), &v), KOVA_ERR_DOMAIN);
    EXPECT_EQ(get_one_integer<L>(R::integers({1, 2}, {2}).data(), &v), KOVA_ERR_DOMAIN);
    EXPECT_EQ(get_one_integer<L>(R::booleans({1}, {1, 1}).data(), &v), 0);
    EXPECT_EQ(v, 1);
}

TYPED_TEST(WsobjForms, FloatReadersConvertEveryNumericType) {
    using L = TypeParam;
    using R = Records<L>;
    double dest[3];
    int64_t received = 0;
    EXPECT_EQ(get_n_floats<L>(R::integers({-7, 8}, {2}).data(), dest, 3, &received), 0);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(dest[1], 8.0);
    EXPECT_EQ(get_n_floats<L>(R::booleans({0, 1}, {2}).data(), dest, 3, &received), 0);
    EXPECT_EQ(dest[1], 1.0);
    EXPECT_EQ(get_n_floats<L>(R::text("A").data(), dest, 3, &received), KOVA_ERR_DOMAIN);
}

TYPED_TEST(WsobjForms, IndexedReadersCheckTheIndex) {
    using L = TypeParam;
    using R = Records<L>;
    typename L::Integer i = 0;
    double d = 0;
    auto cube = R::integers({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2});
    // The index starts at 0 and runs over the elements in storage order whatever the rank, so 7 is
    // the last of the 2 by 2 by 2 elements. The float reader below is stricter and refuses the
    // same cube for its rank.
    EXPECT_EQ(get_indexed_integer<L>(cube.data(), &i, 7), 0);
    EXPECT_EQ(i, 8);
    EXPECT_EQ(get_indexed_integer<L>(cube.data(), &i, 8), KOVA_ERR_LENGTH);
    EXPECT_EQ(get_indexed_float<L>(cube.data(), &d, 0), KOVA_ERR_RANK);
    EXPECT_EQ(get_indexed_float<L>(R::floats({1.5, 2.5}, {1, 2}).data(), &d, 1), 0);
    EXPECT_EQ(d, 2.5);
    auto handles = R::objects({11, 0, 13}, {3});
    EXPECT_EQ(get_indexed_object<L>(handles.data(), &i, 2), 0);
    EXPECT_EQ(i, 13);
    EXPECT_EQ(get_indexed_object<L>(handles.data(), &i, 3), KOVA_ERR_LENGTH);
    EXPECT_EQ(get_indexed_object<L>(cube.data(), &i, 0), KOVA_ERR_DOMAIN);
}

TYPED_TEST(WsobjForms, NthElementOfSimpleAndNestedArguments) {
    using L = TypeParam;
    using R = Records<L>;
    auto nested = R::nested({R::floats({1.25}, {}), R::integers({1, 2, 3}, {3}), R::integers({9}, {1, 1}),
                             R::booleans({1}, {1})});
    // The position is 0-based, and a nested item qualifies only if it holds exactly one element,
    // whatever its rank: the 1 by 1 matrix passes, the three-element vector gives -1. Booleans
    // also give -1, since they are packed as bits and an element has no address of its own.
    const uint8_t* p = nullptr;
    EXPECT_EQ(get_nth_ptr<L>(0, nested.data(), &p), WSOBJ_FLOAT);
    EXPECT_EQ(get_nth_ptr<L>(1, nested.data(), &p), -1);
    EXPECT_EQ(get_nth_ptr<L>(2, nested.data(), &p), WSOBJ_INTEGER);
    EXPECT_EQ(get_nth_ptr<L>(4, nested.data(), &p), -1);
    EXPECT_EQ(get_nth_ptr<L>(1, R::booleans({1, 0}, {2}).data(), &p), -1);
    // Kept in a variable because p points into its bytes and is read after the call; a temporary
    // record would already be gone.
    auto text = R::text("AB");
    EXPECT_EQ(get_nth_ptr<L>(1, text.data(), &p), WSOBJ_CHAR);
    EXPECT_EQ(*p, uint8_t(apl("B")[0]));

    struct Case {
        int64_t n;
        const typename R::Bytes* arg;
        double value;
        bool fails;
    };
    auto bits = R::booleans({0, 1, 1}, {3});
    auto scalar_bit = R::booleans({1}, {});
    // Unlike get_nth_ptr, the float reader does take Booleans, both as a nested item and from a
    // packed vector. Failing cases expect the value 0, which an element may also hold, so only the
    // flag tells the two apart.
    const Case cases[] = {
        {0, &nested, 1.25, false}, {2, &nested, 9, false},       {3, &nested, 1, false},
        {1, &nested, 0, true},     {1, &bits, 1, false},         {3, &bits, 0, true},
        {0, &scalar_bit, 1, false}, {1, &scalar_bit, 0, true},   {0, &text, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        uint8_t failed = 0;
        EXPECT_EQ(get_nth_float<L>(c.n, c.arg->data(), &failed), c.value);
        EXPECT_EQ(failed, c.fails ? 1 : 0);
    }
}

TYPED_TEST(WsobjForms, FixedWritersLayTheirRecords) {
    using L = TypeParam;
    uint8_t area[64];
    const uint64_t scalar = wsobj_data_offset<L>(0);
    return_empty_matrix<L>(area);
    EXPECT_EQ(wsobj_length<L>(area), wsobj_data_offset<L>(2));
    // Matrix and vector differ only in the rank part of this word, 0x80007 against 0x40007. The
    // empty vector shares its word with the integer pair below, so it is an integer vector.
    EXPECT_EQ(wsobj_type_word<L>(area), 0x80007u);
    EXPECT_EQ(wsobj_axis<L>(area, 1), 0u);
    return_empty_vector<L>(area);
    EXPECT_EQ(wsobj_length<L>(area), wsobj_data_offset<L>(1));
    EXPECT_EQ(wsobj_type_word<L>(area), 0x40007u);
    return_boolean_scalar<L>(area, 3);
    EXPECT_EQ(wsobj_length<L>(area), scalar + L::WORD);
    // The argument 3 is stored as a single true bit, the highest of the data word: 0x80000000 in
    // the 32-bit form.
    EXPECT_EQ(wsobj_word<L>(area, scalar), typename L::Word(1) << (8 * L::WORD - 1));
    return_integer_scalar<L>(area, -5);
    EXPECT_EQ(typename L::Integer(wsobj_word<L>(area, scalar)), -5);
    return_float_scalar<L>(area, 0.5);
    EXPECT_EQ(wsobj_length<L>(area), wsobj_padded<L>(scalar + 8));
    double d;
    // Copied out because a byte array promises no alignment for a double.
    std::memcpy(&d, area + scalar, 8);
    EXPECT_EQ(d, 0.5);
    return_integer_pair<L>(area, 3, -4);
    EXPECT_EQ(wsobj_type_word<L>(area), 0x40007u);
    EXPECT_EQ(typename L::Integer(wsobj_word<L>(area, wsobj_data_offset<L>(1) + L::WORD)), -4);
}

TYPED_TEST(WsobjForms, TextResultsKeep32BytesOfTheirArea) {
    using L = TypeParam;
    uint8_t area[64];
    // The text must be shorter than the area size less 32, in both forms. With 40 that leaves 8:
    // the 7 letters of "Seventh" fit and the 8 characters of "Eighth!!" do not. With 32 even an
    // empty text is refused.
    EXPECT_EQ(return_translated_text<L>(area, "Seventh", 40, &PROCS), 0);
    EXPECT_EQ(wsobj_length<L>(area), wsobj_padded<L>(wsobj_data_offset<L>(1) + 7));
    EXPECT_EQ(wsobj_type_word<L>(area), 0x4000bu);
    EXPECT_EQ(wsobj_axis<L>(area, 0), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area) + wsobj_data_offset<L>(1), 7), apl("Seventh"));
    EXPECT_EQ(return_translated_text<L>(area, "Eighth!!", 40, &PROCS), KOVA_ERR_WS_FULL);
    EXPECT_EQ(return_raw_text<L>(area, "", 32), KOVA_ERR_WS_FULL);
    EXPECT_EQ(return_raw_text<L>(area, "ab", 40), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area) + wsobj_data_offset<L>(1), 2), "ab");
}

TEST(WsobjMessages, LineEndsBecomeOneCarriageReturn) {
    char dest[256];
    report_error("a\r\nb\nc\rd", dest, &PROCS);
    // The pieces are translated one by one because the carriage returns between them are expected
    // as they are. The pair "\r\n" gives one of them, as do a lone "\n" and a lone "\r".
    EXPECT_EQ(std::string(dest), apl("a") + "\r" + apl("b") + "\r" + apl("c") + "\r" + apl("d"));
    std::string long_message(300, 'x');
    report_error(long_message.c_str(), dest, &PROCS);
    // A long message is cut to the 255 characters that leave room for the terminating zero, so
    // dest must offer 256 bytes.
    EXPECT_EQ(std::string(dest).size(), 255u);
    // Passes if the call returns: a null destination must be tolerated.
    report_error("ignored", nullptr, &PROCS);
}

}  // namespace
