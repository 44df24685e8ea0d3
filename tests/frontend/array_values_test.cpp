// Array values in the front end: the record makers, the editing of
// character records, the readers of text and numbers with their error
// numbers and the float-to-integer rule, the element readers, the text
// conversions, names and the display form of floats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"

namespace {

using namespace kovawin;
using Words = std::vector<uint32_t>;

// A record built word by word: kind 0, total, type word, shape, data.
struct Record {
    // Owns the storage that get() points into. A temporary Record lives to the end of the full
    // expression, so its get() may be passed straight to a reader but not kept.
    std::vector<uint8_t> bytes;
    const uint8_t* get() const { return bytes.data(); }
};

// The header takes 12 bytes and 4 for each axis, and resize leaves the kind word 0. The total is
// stored last because it includes the padding to a multiple of 4: the character vector abc has 16
// + 3 = 19 bytes and a total of 20.
Record record(uint32_t type_word, Words shape, const std::vector<uint8_t>& data) {
    Record r;
    r.bytes.resize(12 + 4 * shape.size());
    store_le32(r.bytes.data() + 8, type_word);
    for (size_t a = 0; a < shape.size(); ++a) store_le32(r.bytes.data() + 12 + 4 * a, shape[a]);
    r.bytes.insert(r.bytes.end(), data.begin(), data.end());
    while (r.bytes.size() % 4) r.bytes.push_back(0);
    store_le32(r.bytes.data() + 4, uint32_t(r.bytes.size()));
    return r;
}

// Stores the values as little-endian words. It also supplies the data of Boolean records, whose
// bits are packed into such words from the top bit down.
std::vector<uint8_t> ints(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> d(4 * values.size());
    size_t i = 0;
    for (int32_t v : values) store_le32(d.data() + 4 * i++, uint32_t(v));
    return d;
}

// The bits are copied into an integer first, so the byte order in the record does not depend on
// the host.
std::vector<uint8_t> floats(std::initializer_list<double> values) {
    std::vector<uint8_t> d(8 * values.size());
    size_t i = 0;
    for (double v : values) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        store_le64(d.data() + 8 * i++, bits);
    }
    return d;
}

// Copies the bytes unchanged; text that must be in the APL code has to go through apl() first.
std::vector<uint8_t> chars(const std::string& s) { return {s.begin(), s.end()}; }

// UTF-8 text in the APL character code.
std::string apl(const std::string& utf8) {
    std::vector<uint8_t> codes = utf8_to_apl(utf8);
    return {codes.begin(), codes.end()};
}

// Puts the type in the low byte and four times the rank in the upper half: an integer vector is
// 0x40007 and an integer matrix 0x80007.
uint32_t rank_word(uint8_t type, unsigned rank) { return type | (4u * rank) << 16; }

Record int_vector(std::initializer_list<int32_t> v) { return record(rank_word(7, 1), {uint32_t(v.size())}, ints(v)); }
Record float_scalar(double d) { return record(9, {}, floats({d})); }
Record char_vector(const std::string& s) { return record(rank_word(11, 1), {uint32_t(s.size())}, chars(s)); }

// A nested vector of element records.
Record nested(uint32_t type_word, Words shape, const std::vector<Record>& elements) {
    // The first element starts after the header, the axes and one offset word for each element. A
    // vector of two one-element integer vectors has its elements at 24 and 44, since each is 20
    // bytes long.
    size_t header = 12 + 4 * shape.size() + 4 * elements.size();
    std::vector<uint8_t> data(4 * elements.size());
    uint32_t at = uint32_t(header);
    std::vector<uint8_t> tail;
    for (size_t i = 0; i < elements.size(); ++i) {
        // Offsets count from the start of the outer record, so the bytes can be copied elsewhere
        // without changing them.
        store_le32(data.data() + 4 * i, at);
        tail.insert(tail.end(), elements[i].bytes.begin(), elements[i].bytes.end());
        at += uint32_t(elements[i].bytes.size());
    }
    data.insert(data.end(), tail.begin(), tail.end());
    return record(type_word, shape, data);
}

// The makers answer 0, or 4 when the record does not fit in the given room. They share one buffer,
// so the words must be checked before the next maker overwrites them.
TEST(ArrayValuesTest, Makers) {
    uint8_t rec[64];
    double values[2] = {1.5, -2};
    auto words = [&](unsigned n) {
        Words w;
        for (unsigned i = 0; i < n; ++i) w.push_back(load_le32(rec + 4 * i));
        return w;
    };
    EXPECT_EQ(MakeEmptyMatrix(rec), 0);
    EXPECT_EQ(words(5), (Words{0, 20, 0x80007, 0, 0}));
    EXPECT_EQ(MakeEmptyVector(rec), 0);
    EXPECT_EQ(words(4), (Words{0, 16, 0x40007, 0}));
    EXPECT_EQ(MakeBooleanScalar(rec, true), 0);
    // The first Boolean element is the top bit of the data word.
    EXPECT_EQ(words(4), (Words{0, 16, 5, 0x80000000u}));
    EXPECT_EQ(MakeIntegerScalar(rec, -7), 0);
    EXPECT_EQ(words(4), (Words{0, 16, 7, uint32_t(-7)}));
    EXPECT_EQ(MakeIntegerPair(rec, 3, 4), 0);
    EXPECT_EQ(words(6), (Words{0, 24, 0x40007, 2, 3, 4}));
    EXPECT_EQ(MakeFloatScalar(rec, 2.5), 0);
    EXPECT_EQ(words(3), (Words{0, 20, 9}));
    double d;
    std::memcpy(&d, rec + 12, 8);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(MakeFloatVector(rec, values, 2, 64), 0);
    EXPECT_EQ(words(4), (Words{0, 32, 0x40009, 2}));
    // The record takes 16 + 2 * 8 = 32 bytes, and a room of exactly 32 is refused. MakeCharVector
    // below differs: it accepts an exact fit of 20.
    EXPECT_EQ(MakeFloatVector(rec, values, 2, 32), 4) << "the total must be below the room";
    // Without values the count of 5 is ignored and an empty vector is made.
    EXPECT_EQ(MakeFloatVector(rec, nullptr, 5, 64), 0);
    EXPECT_EQ(words(4), (Words{0, 16, 0x40009, 0}));

    // The text is built in ANSI so that the checks below can see each character turned into its
    // APL code.
    std::string ansi = {char(AplToAnsi(APL_DELTA)), 'A', 'b'};
    EXPECT_EQ(MakeCharVectorFromAnsi(rec, ansi.c_str(), 64), 0);
    EXPECT_EQ(words(4), (Words{0, 20, 0x4000B, 3}));
    EXPECT_EQ(rec[16], APL_DELTA);
    EXPECT_EQ(rec[17], APL_LETTER_A);
    EXPECT_EQ(rec[18], APL_SMALL_A + 1);
    EXPECT_EQ(MakeCharVectorFromAnsi(rec, nullptr, 64), 0);
    EXPECT_EQ(words(4), (Words{0, 16, 0x4000B, 0}));
    EXPECT_EQ(MakeCharVectorFromAnsi(rec, "abc", 16), 4);
    EXPECT_EQ(MakeCharVector(rec, "abcd", 20), 0);
    EXPECT_EQ(words(4), (Words{0, 20, 0x4000B, 4}));
    EXPECT_EQ(std::memcmp(rec + 16, "abcd", 4), 0) << "unchanged bytes";
    EXPECT_EQ(MakeCharVector(rec, "abcde", 20), 4);
    // Even an empty vector needs 16 bytes for its header.
    EXPECT_EQ(MakeCharVector(rec, "", 15), 4);
}

// With drop_all each carriage return and line feed goes. Without it only the line feed after a
// carriage return goes, so the pair shrinks to one character while a lone line feed stays.
TEST(ArrayValuesTest, StripLineEnds) {
    const std::string cr(1, char(APL_CARRIAGE_RETURN)), lf(1, char(APL_LINE_FEED));
    struct Case {
        std::string text;
        bool drop_all;
        std::string result;
    } cases[] = {
        {cr + lf + "x" + cr + lf, true, "x"},
        {cr + lf + "x" + cr + lf, false, cr + "x" + cr},
        {lf + "x" + cr, false, lf + "x" + cr},
        {"ab", true, "ab"},
    };
    for (const Case& c : cases) {
        Record r = char_vector(c.text);
        StripLineEnds(r.bytes.data(), c.drop_all);
        uint32_t n = load_le32(r.get() + 12);
        EXPECT_EQ(std::string(r.get() + 16, r.get() + 16 + n), c.result);
        // The total must shrink with the text and stay a multiple of 4: for one character, 16 + 1
        // rounds up to 20.
        EXPECT_EQ(load_le32(r.get() + 4), (16 + n + 3) / 4 * 4);
    }
    Record numbers = int_vector({13, 10});
    StripLineEnds(numbers.bytes.data(), true);
    EXPECT_EQ(load_le32(numbers.get() + 12), 2u) << "only character vectors";
    // A null record must be accepted and ignored.
    StripLineEnds(nullptr, true);
}

// APL capitals and small letters differ only in bit 7, so they sort
// together.
TEST(ArrayValuesTest, SortNestedCharVectorsIgnoresBitSeven) {
    // Without bit 7 the texts compare as BC, B, AB and BA. The shorter B sorts before BA, which
    // gives the order checked below.
    Record r = nested(rank_word(15, 1), {4},
                      {char_vector(apl("BC")), char_vector(apl("b")), char_vector(apl("aB")), char_vector(apl("Ba"))});
    SortNestedCharVectors(r.bytes.data());
    std::vector<std::string> order;
    for (unsigned i = 0; i < 4; ++i) {
        // Elements are found through the offset words, so the check holds whether the sort moves
        // the offsets or the records.
        const uint8_t* e = r.get() + load_le32(r.get() + 16 + 4 * i);
        order.emplace_back(e + 16, e + 16 + load_le32(e + 12));
    }
    EXPECT_EQ(order, (std::vector<std::string>{apl("aB"), apl("b"), apl("Ba"), apl("BC")}));
}

// The two readers differ on an empty integer vector: the ANSI reader takes it as empty text, the
// raw one answers 12. Both accept a scalar, a vector or a matrix of one row, and answer 16 for two
// rows or rank 3.
TEST(ArrayValuesTest, TextReaders) {
    struct Case {
        Record rec;
        int ansi;
        std::string ansi_text;
        int raw;
    } cases[] = {
        {int_vector({}), 0, "", 12},
        {char_vector(""), 0, "", 0},
        {char_vector(apl("∆A")), 0, std::string{char(AplToAnsi(APL_DELTA)), 'A'}, 0},
        {record(11, {}, chars(apl("A"))), 0, "A", 0},
        {record(rank_word(11, 2), {1, 3}, chars(apl("abc"))), 0, "abc", 0},
        {record(rank_word(11, 2), {2, 3}, chars("abcdef")), 16, "", 16},
        {record(rank_word(11, 3), {1, 1, 1}, chars("a")), 16, "", 16},
        {record(7, {}, ints({5})), 12, "", 12},
        {char_vector("toolong"), 20, "", 20},
    };
    for (const Case& c : cases) {
        // One byte more than the 6 passed as the limit, for the terminator. The text of 7
        // characters is therefore refused with 20.
        char out[7] = {};
        EXPECT_EQ(ArrayToAnsiString(c.rec.get(), out, 6), c.ansi) << c.ansi_text;
        if (c.ansi == 0) {
            EXPECT_EQ(std::string(out), c.ansi_text);
        }
        EXPECT_EQ(ArrayToRawString(c.rec.get(), out, 6), c.raw) << c.ansi_text;
    }
    // Starts as a non-null value so the check can see that a failed call sets the pointer to null.
    char* text = reinterpret_cast<char*>(1);
    // Rank 3 answers 12 here, where ArrayToAnsiString answers 16.
    EXPECT_EQ(ArrayToNewAnsiString(record(rank_word(11, 3), {1, 1, 1}, chars("a")).get(), &text), 12);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(ArrayToNewAnsiString(char_vector(apl("hello world")).get(), &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "hello world");
    // The text is allocated for the caller, who must release it with free.
    std::free(text);
}

// A float counts as an integer when it is very close to one: 2.9999995 reads as 3, but 2.5 answers
// 12. So does 3000000000, which is beyond 32 bits, while the lowest 32-bit value is still
// accepted. An index past the end answers 20, and a matrix of two rows 16.
TEST(ArrayValuesTest, IntegerAndFloatReaders) {
    struct Case {
        Record rec;
        uint32_t index;
        int result;
        int32_t integer;
    } cases[] = {
        {float_scalar(2.9999995), 0, 0, 3},
        {float_scalar(2.5), 0, 12, 0},
        {float_scalar(-1.9999995), 0, 0, -2},
        {float_scalar(3000000000.0), 0, 12, 0},
        {float_scalar(-2147483648.0), 0, 0, INT32_MIN},
        {float_scalar(4.0000001), 0, 0, 4},
        {int_vector({1, 2, 3}), 2, 0, 3},
        {int_vector({1, 2, 3}), 3, 20, 0},
        {record(rank_word(5, 1), {3}, ints({int32_t(0x40000000)})), 1, 0, 1},
        {record(rank_word(7, 2), {1, 2}, ints({8, 9})), 1, 0, 9},
        {record(rank_word(7, 2), {2, 1}, ints({8, 9})), 0, 16, 0},
        {char_vector("ab"), 0, 12, 0},
        {nested(rank_word(15, 1), {1}, {int_vector({1})}), 0, 12, 0},
    };
    for (const Case& c : cases) {
        int32_t out = 0;
        EXPECT_EQ(GetArrayInteger(c.rec.get(), &out, c.index), c.result) << load_le32(c.rec.get() + 8);
        if (c.result == 0) {
            // The output is compared only after success; a failed read promises nothing about it
            // here.
            EXPECT_EQ(out, c.integer);
        }
    }
    double d = 0;
    EXPECT_EQ(GetArrayFloat(float_scalar(2.5).get(), &d, 0), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(GetArrayFloat(record(rank_word(5, 1), {2}, ints({int32_t(0x80000000)})).get(), &d, 0), 0);
    EXPECT_EQ(d, 1.0);

    int32_t many[4];
    double many_floats[4];
    // Starts at 99 so that the 0 stored for an empty array is seen to be written.
    uint32_t count = 99;
    EXPECT_EQ(GetArrayIntegers(char_vector("").get(), many, 4, &count), 0) << "no elements, whatever the type";
    EXPECT_EQ(count, 0u);
    // Five elements do not fit the four places, which is refused instead of cut short.
    EXPECT_EQ(GetArrayIntegers(int_vector({1, 2, 3, 4, 5}).get(), many, 4, &count), 20);
    // The second element, 2.5, is not whole, so the integer reader refuses the vector that the
    // float reader accepts next.
    EXPECT_EQ(GetArrayIntegers(record(rank_word(9, 1), {2}, floats({1, 2.5})).get(), many, 4, &count), 12);
    EXPECT_EQ(GetArrayFloats(record(rank_word(9, 1), {2}, floats({1, 2.5})).get(), many_floats, 4, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(many_floats[1], 2.5);
    int32_t one = 0;
    // Exactly one element is wanted; two answer 12.
    EXPECT_EQ(GetArraySingleInteger(int_vector({1, 2}).get(), &one), 12);
    EXPECT_EQ(GetArraySingleInteger(int_vector({7}).get(), &one), 0);
    EXPECT_EQ(one, 7);
    // Only 0 and 1 can pass as Boolean, so the integer 2 is refused and 1 accepted.
    EXPECT_EQ(GetArrayBoolean(int_vector({2}).get(), &one), 12);
    EXPECT_EQ(GetArrayBoolean(int_vector({1}).get(), &one), 0);
}

// Elements lie row by row: row 1, column 2 of three columns is element 1 * 3 + 2 = 5, the value 6.
// Column 3 of row 0 is refused although element 3 exists, so row and column are checked
// separately. A nested element must be a scalar; a vector of one element answers 16.
TEST(ArrayValuesTest, MatrixReader) {
    Record m = record(rank_word(7, 2), {2, 3}, ints({1, 2, 3, 4, 5, 6}));
    Record n = nested(rank_word(15, 2), {1, 2}, {record(7, {}, ints({41})), int_vector({1})});
    struct Case {
        const Record* rec;
        uint32_t row, column;
        int result;
        int32_t value;
    } cases[] = {
        {&m, 1, 2, 0, 6}, {&m, 2, 0, 20, 0}, {&m, 0, 3, 20, 0}, {&n, 0, 0, 0, 41}, {&n, 0, 1, 16, 0},
    };
    for (const Case& c : cases) {
        int32_t out = 0;
        EXPECT_EQ(GetMatrixInteger(c.rec->get(), &out, c.row, c.column), c.result) << c.row << "," << c.column;
        if (c.result == 0) {
            EXPECT_EQ(out, c.value);
        }
    }
    int32_t out;
    EXPECT_EQ(GetMatrixInteger(int_vector({1}).get(), &out, 0, 0), 12) << "a vector is no matrix";
}

// A failed read returns a marker value and sets the flag. The flag decides, not the value: asking
// for a Boolean from the element 9 still returns 9, but with the flag set. A vector of one element
// serves as a single value, one of two elements does not.
TEST(ArrayValuesTest, ElementReaders) {
    Record mixed = nested(rank_word(15, 1), {5},
                          {record(5, {}, ints({int32_t(0x80000000)})), int_vector({9}), float_scalar(2.5),
                           char_vector(apl("a")), int_vector({1, 2})});
    struct Case {
        const Record* rec;
        uint32_t index;
        int wanted;
        int32_t value;
        bool error;
    };
    Record bits = record(rank_word(5, 1), {3}, ints({int32_t(0x40000000)}));
    // The first value is close enough to 3 to be read as an integer, and 5e10 does not fit in 32
    // bits.
    Record whole = record(rank_word(9, 1), {2}, floats({3.0000001, 5e10}));
    Case cases[] = {
        {&bits, 1, 7, 1, false},
        {&bits, 3, 7, 0xDEAF, true},
        {&mixed, 0, 5, 1, false},
        {&mixed, 1, 7, 9, false},
        {&mixed, 1, 5, 9, true},
        {&mixed, 2, 7, 0xFACE, true},
        {&mixed, 3, 11, APL_SMALL_A, false},
        {&mixed, 3, 7, 0xCEDE, true},
        {&mixed, 1, 11, 0xFEED, true},
        {&mixed, 4, 7, 0xDEAD, true},
        {&mixed, 5, 7, 0xDEAD, true},
        {&mixed, 1, 9, 0xBEEF, true},
        {&whole, 0, 7, 3, false},
        {&whole, 1, 7, 0xBADBAD, true},
    };
    for (const Case& c : cases) {
        // Reset for each case, since it is the reader's setting of the flag that is tested.
        bool error = false;
        EXPECT_EQ(GetArrayElement(c.index, c.rec->get(), c.wanted, &error), c.value) << c.index << " " << c.wanted;
        EXPECT_EQ(error, c.error) << c.index << " " << c.wanted;
    }
    bool error = false;
    EXPECT_EQ(GetArrayElementAsFloat(2, mixed.get(), &error), 2.5);
    EXPECT_EQ(GetArrayElementAsFloat(0, mixed.get(), &error), 1.0);
    EXPECT_EQ(GetArrayElementAsFloat(1, bits.get(), &error), 1.0);
    // One check covers the three reads above, as none of them may set the flag.
    EXPECT_FALSE(error);
    EXPECT_EQ(GetArrayElementAsFloat(3, mixed.get(), &error), 0.0);
    EXPECT_TRUE(error);
    const uint8_t* at = nullptr;
    // Booleans are packed eight to a byte, so one element has no address of its own.
    EXPECT_EQ(GetArrayElementPointer(0, bits.get(), &at), -1) << "a Boolean record has no element addresses";
    // Kept in a variable because the pointer found next goes into its bytes and is read after the
    // call has ended.
    auto four_five = int_vector({4, 5});
    EXPECT_EQ(GetArrayElementPointer(1, four_five.get(), &at), 7);
    EXPECT_EQ(load_le32(at), 5u);
}

TEST(ArrayValuesTest, TextConversions) {
    // This local hides the helper function of the same name, so the conversions here go through
    // utf8_to_apl directly.
    std::string apl;
    for (uint8_t c : utf8_to_apl("⍳∆a")) apl.push_back(char(c));
    char buffer[16];
    size_t needed = 0;
    // The characters take 3 + 3 + 1 = 7 bytes, which with the terminator just fills a room of 8.
    EXPECT_EQ(AplToUtf8String(apl.c_str(), 3, buffer, 8, &needed), 7u);
    EXPECT_EQ(needed, 7u);
    EXPECT_EQ(std::string(buffer), "⍳∆a");
    std::string three;
    for (uint8_t c : utf8_to_apl("⍳⍴⍵")) three.push_back(char(c));
    // Only whole characters are written: the third would need bytes 7 to 9 and there is room for
    // 7. The needed size still reports the full 9.
    EXPECT_EQ(AplToUtf8String(three.c_str(), 3, buffer, 8, &needed), 6u) << "two of three 3-byte characters";
    EXPECT_EQ(needed, 9u);
    EXPECT_EQ(std::string(buffer), "⍳⍴");

    // Code 81 is what a question mark converts to, and it also stands in for what cannot be
    // converted. Only the returned flag tells the two apart. A whole character without an APL code
    // gives one 81, while the cut-off sequence gives one for each of its two bytes.
    struct Case {
        std::string utf8;
        bool clean;
        std::string apl;
    } cases[] = {
        {"⍳∆a", true, apl},
        {"?", true, std::string(1, char(81))},
        {"中", false, std::string(1, char(81))},
        {"\xFF" "A", false, std::string{char(81), char(APL_LETTER_A)}},
        {"\xE2\x8D", false, std::string{char(81), char(81)}},
    };
    for (const Case& c : cases) {
        size_t count = 0;
        EXPECT_EQ(Utf8ToAplString(c.utf8.c_str(), c.utf8.size(), buffer, sizeof buffer, &count), c.clean) << c.utf8;
        EXPECT_EQ(std::string(buffer, count), c.apl) << c.utf8;
    }
    size_t count = 0;
    Utf8ToAplString("abcdef", 6, buffer, 4, &count);
    EXPECT_EQ(count, 3u) << "room for three and the terminator";

    char ansi[8], back[8];
    // A room of 3 takes two characters and the terminator, so the third character is dropped and
    // the way back gives only the first two.
    AplToAnsiString(apl.c_str(), ansi, 3);
    EXPECT_EQ(std::strlen(ansi), 2u);
    AnsiToAplString(ansi, back, sizeof back);
    EXPECT_EQ(std::string(back), apl.substr(0, 2));
}

TEST(ArrayValuesTest, AplNames) {
    auto apl = [](const std::string& utf8) {
        std::string s;
        for (uint8_t c : utf8_to_apl(utf8)) s.push_back(char(c));
        return s;
    };
    // A dot is allowed only on request and not at the end. Digits, the underscore and the high
    // minus may follow but not begin a name. After a dollar sign two letters pass, as in $AB and
    // X$AB, while the single one in X$A does not.
    struct Case {
        std::string name;
        bool allow_dot;
        bool valid;
    } cases[] = {
        {"", true, false},        {"A", false, true},      {"A1", false, true},   {"1A", false, false},
        {"A.B", false, false},    {"A.B", true, true},     {"A.", true, false},   {"∆x_¯", false, true},
        {"⍙Y", false, true},      {"$AB", false, true},    {"X$AB", false, true}, {"X$A", false, false},
        {"A B", false, false},    {"_A", false, false},    {"abc", false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidAplName(apl(c.name).c_str(), c.allow_dot), c.valid) << c.name;
}

TEST(ArrayValuesTest, FormatFloat) {
    // The minus sign of both number and exponent is the APL high minus, here in its ANSI code
    // because that is the code of the formatted text.
    std::string high_minus(1, char(AplToAnsi(APL_HIGH_MINUS)));
    // Whole numbers up to 1e9 and the small 0.000001 are written out, whereas 1.5e9 and 2.5e-7 get
    // an exponent, written with a capital E and no plus sign.
    struct Case {
        double d;
        std::string text;
    } cases[] = {
        {0, "0"},
        {2.5, "2.5"},
        {100, "100"},
        {-0.25, high_minus + "0.25"},
        {1e9, "1000000000"},
        {1.5e9, "1.5E9"},
        {1.5e10, "1.5E10"},
        {2.5e-7, "2.5E" + high_minus + "7"},
        {-3e20, high_minus + "3E20"},
        {0.000001, "0.000001"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(FormatFloat(c.d)), c.text) << c.d;
}

}  // namespace
