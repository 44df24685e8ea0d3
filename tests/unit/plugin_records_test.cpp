// Records written by plug-ins: the checks that keep a faulty record out of
// the workspace, adoption as a temporary array, and the record helpers.
#include "engine/objects/plugin_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "workspace_fixture.h"

namespace {

// A record built field by field, as a plug-in would write it.
struct Built {
    // The 256 bytes start as zeros, so fields a test leaves unset, such as the rank field of a
    // scalar, read as zero. The buffer must be declared before `r`, which is initialised from it.
    RecordBuffer buffer{256};
    uint8_t* r = buffer.bytes();
    void set_u64(uint64_t at, uint64_t v) { std::memcpy(r + at, &v, 8); }
    uint64_t get_u64(uint64_t at) const {
        uint64_t v;
        std::memcpy(&v, r + at, 8);
        return v;
    }
    // The rank field holds four times the rank: 0 for a scalar, 4 for a vector, 8 for a matrix.
    // The shape words start at offset 16 and the data follows them, so a vector's data begins at
    // 24.
    void header(uint64_t length, uint8_t type, uint16_t rank4) {
        set_u64(WSOBJ_LENGTH, length);
        r[WSOBJ_TYPE] = type;
        std::memcpy(r + WSOBJ_RANK4, &rank4, 2);
    }
};

// A nested vector of scalars written at `r`: integer 5, Boolean 1, float 2.5
// (or a character in place of the float).
void nested_scalars(Built& b, bool with_character) {
    // The sum is 120 bytes: 24 for header and shape, 24 for three item offsets, 72 for three
    // scalars of 24 bytes. Offsets count from the start of the record, giving 48, 72 and 96.
    b.header(24 + 3 * 8 + 3 * 24, WSOBJ_NESTED, 4);
    b.set_u64(16, 3);
    for (uint64_t i = 0; i < 3; ++i) b.set_u64(24 + 8 * i, 48 + 24 * i);
    uint8_t* item = b.r + 48;
    // A scalar has no shape words, so its value sits directly after the 16 header bytes.
    auto scalar = [&](uint8_t* at, uint8_t type, uint64_t value) {
        uint64_t length = 24;
        std::memcpy(at + WSOBJ_LENGTH, &length, 8);
        at[WSOBJ_TYPE] = type;
        std::memcpy(at + 16, &value, 8);
    };
    scalar(item, WSOBJ_INTEGER, 5);
    // The first Boolean is the highest bit of its data word, so a lone 1 is bit 63.
    scalar(item + 24, WSOBJ_BOOLEAN, uint64_t(1) << 63);
    double d = 2.5;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    if (with_character) scalar(item + 48, WSOBJ_CHAR, 97);
    else scalar(item + 48, WSOBJ_FLOAT, bits);
}

}  // namespace

TEST(PluginRecords, FaultyRecordsAreRefused) {
    // Each case breaks one rule and has to give the same domain error. `room` is the space passed
    // to the check, separate from the length the record claims: the first case claims 32 bytes in
    // a room of 24.
    struct Case {
        const char* what;
        uint64_t length;
        uint8_t type;
        uint16_t rank4;
        uint64_t shape;
        uint64_t room;
    };
    const Case cases[] = {
        {"length beyond the room", 32, WSOBJ_CHAR, 4, 8, 24},
        {"length below a header", 8, WSOBJ_CHAR, 0, 0, 256},
        {"unknown type", 24, 13, 0, 0, 256},
        {"object references outside a bridge", 24, WSOBJ_OBJECT, 0, 0, 256},
        {"rank field not four times a rank", 24, WSOBJ_INTEGER, 3, 1, 256},
        {"shape beyond the data", 32, WSOBJ_INTEGER, 4, 3, 256},
        {"shape that overflows", 40, WSOBJ_CHAR, 8, uint64_t(1) << 40, 256},
    };
    for (const Case& c : cases) {
        Built b;
        b.header(c.length, c.type, c.rank4);
        b.set_u64(16, c.shape);
        // Offset 24 is the second axis of a matrix but data in a vector. In the last case both
        // axes are 2^40, and their product 2^80 wraps to 0 in 64 bits, so an unchecked
        // multiplication would make the shape seem to fit.
        b.set_u64(24, c.shape);
        EXPECT_EQ(check_wsobj_record(b.r, c.room, false), uint32_t(KOVA_ERR_DOMAIN)) << c.what;
    }
}

TEST(PluginRecords, NestedItemsMustLieInsideTheirRecord) {
    // The offsets run from the record's own header (0), through the offset table at 24 to 47, to
    // 200, which is inside the room but past the record's 120 bytes. The last has a plausible 48
    // in its low bits, so truncating it would hide the fault.
    const uint64_t bad_offsets[] = {0, 24, 28, 200, uint64_t(1) << 63 | 48};
    for (uint64_t at : bad_offsets) {
        Built b;
        nested_scalars(b, false);
        b.set_u64(24, at);
        EXPECT_EQ(check_wsobj_record(b.r, 256, false), uint32_t(KOVA_ERR_DOMAIN)) << at;
    }
    Built inner_too_long;
    nested_scalars(inner_too_long, false);
    // The first item starts at 48, so a length of 200 ends it at 248. That fits the room of 256
    // but not the enclosing record of 120 bytes, which is the limit that counts.
    inner_too_long.set_u64(48 + WSOBJ_LENGTH, 200);
    EXPECT_EQ(check_wsobj_record(inner_too_long.r, 256, false), uint32_t(KOVA_ERR_DOMAIN));
}

TEST(PluginRecords, CheckRoundsLengthsClearsSpareBitsAndMakesFloatsFinite) {
    Built text;
    // Three characters after 24 bytes make 27. The check rewrites the record in place and rounds
    // the length up to a multiple of 8.
    text.header(27, WSOBJ_CHAR, 4);
    text.set_u64(16, 3);
    ASSERT_EQ(check_wsobj_record(text.r, 256, false), 0u);
    EXPECT_EQ(text.get_u64(WSOBJ_LENGTH), 32u);

    Built bits;
    bits.header(32, WSOBJ_BOOLEAN, 4);
    bits.set_u64(16, 3);
    // Three elements use only the top three bits of the word. The other 61 are set here and must
    // come back cleared, leaving 7 shifted up by 61.
    bits.set_u64(24, ~uint64_t(0));
    ASSERT_EQ(check_wsobj_record(bits.r, 256, false), 0u);
    EXPECT_EQ(bits.get_u64(24), uint64_t(7) << 61);

    Built floats;
    floats.header(48, WSOBJ_FLOAT, 4);
    floats.set_u64(16, 3);
    double in[3] = {-0.0, -INFINITY, NAN};
    std::memcpy(floats.r + 24, in, 24);
    ASSERT_EQ(check_wsobj_record(floats.r, 256, false), 0u);
    double out[3];
    std::memcpy(out, floats.r + 24, 24);
    // Negative zero compares equal to zero, so only the sign bit shows that it was replaced.
    EXPECT_FALSE(std::signbit(out[0]));
    EXPECT_EQ(out[1], -std::numeric_limits<double>::max());
    EXPECT_EQ(out[2], std::numeric_limits<double>::max());
}

TEST(PluginRecords, BooleansTakeABitEachAndAPrototypeIsChecked) {
    // Sixty-four Booleans fill one data word.
    Built bits;
    bits.header(32, WSOBJ_BOOLEAN, 4);
    bits.set_u64(16, 64);
    EXPECT_EQ(check_wsobj_record(bits.r, 256, false), 0u);
    // The length of 32 leaves 8 data bytes after the shape, so the 65th element would need a
    // second word.
    bits.set_u64(16, 65);
    EXPECT_EQ(check_wsobj_record(bits.r, 256, false), uint32_t(KOVA_ERR_DOMAIN));

    // An empty nested vector keeping the prototype item 'a' after its shape.
    Built empty;
    // With no items there is no offset table: the 24-byte prototype starts at 24, straight after
    // the shape, which makes 48 bytes.
    empty.header(48, WSOBJ_NESTED, 4);
    empty.set_u64(16, 0);
    empty.set_u64(24 + WSOBJ_LENGTH, 24);
    empty.r[24 + WSOBJ_TYPE] = WSOBJ_CHAR;
    empty.r[24 + 16] = 'a';
    EXPECT_EQ(check_wsobj_record(empty.r, 256, false), 0u);
    empty.r[24 + WSOBJ_TYPE] = 99;
    EXPECT_EQ(check_wsobj_record(empty.r, 256, false), uint32_t(KOVA_ERR_DOMAIN));
}

class PluginAdoption : public WorkspaceTest {};

TEST_F(PluginAdoption, NestedNumericScalarsArriveAsASimpleVector) {
    Built b;
    nested_scalars(b, false);
    ASSERT_EQ(check_wsobj_record(b.r, 256, false), 0u);
    // Adoption follows a successful check and leaves the new array as the top item. An integer, a
    // Boolean and a float share no narrower type than float, so all three values are widened.
    adopt_wsobj_result(b.r, ws);
    uint64_t a = top_item(ws).value;
    ASSERT_EQ(array_type(ws, a), TYPE_FLOAT);
    ASSERT_EQ(array_element_count(ws, a), 3u);
    const double* d = reinterpret_cast<const double*>(array_data(ws, a));
    EXPECT_EQ(d[0], 5);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(d[2], 2.5);
}

TEST_F(PluginAdoption, MixedScalarsStayNested) {
    Built b;
    nested_scalars(b, true);
    ASSERT_EQ(check_wsobj_record(b.r, 256, false), 0u);
    adopt_wsobj_result(b.r, ws);
    uint64_t a = top_item(ws).value;
    EXPECT_EQ(array_type(ws, a), TYPE_NESTED);
    // The character prevents merging into one numeric type, so the block keeps the 120 bytes of
    // the record built.
    EXPECT_EQ(block_size(ws, a), 120u);
}

TEST(PluginHelpers, RawTextByShape) {
    struct Case {
        uint8_t type;
        std::vector<uint64_t> shape;
        uint32_t answer;
    };
    // A one-row matrix counts as text, but three axes do not even when the leading ones are 1. The
    // type matters for an empty array too, and six characters exceed the limit of five.
    const Case cases[] = {
        {WSOBJ_CHAR, {1, 5}, 0},
        {WSOBJ_CHAR, {2, 5}, KOVA_ERR_RANK},
        {WSOBJ_CHAR, {1, 1, 5}, KOVA_ERR_RANK},
        {WSOBJ_INTEGER, {5}, KOVA_ERR_DOMAIN},
        {WSOBJ_INTEGER, {0}, KOVA_ERR_DOMAIN},
        {WSOBJ_CHAR, {6}, KOVA_ERR_LENGTH},
    };
    for (const Case& c : cases) {
        RecordBuffer r(256);
        uint8_t* data = write_record_header(r.bytes(), c.type, c.shape, 16);
        std::memcpy(data, "abcdefghij", 10);
        // Five characters and the terminating null that the string comparison relies on.
        char text[6];
        EXPECT_EQ(get_raw_text(r.bytes(), text, 5), c.answer);
        if (c.answer == 0) {
            EXPECT_STREQ(text, "abcde");
        }
    }
}

TEST(PluginHelpers, CarriageReturnLineFeedFolds) {
    RecordBuffer r(64);
    uint8_t* data = write_record_header(r.bytes(), WSOBJ_CHAR, {3}, 3);
    // Only the line feed directly after the carriage return is dropped, so 13, 10, 10 becomes 13,
    // 10.
    data[0] = 13, data[1] = 10, data[2] = 10;
    fold_crlf_to_cr(r.bytes());
    EXPECT_EQ(record_shape(r.bytes(), 0), 2u);
    EXPECT_EQ(data[0], 13);
    EXPECT_EQ(data[1], 10);
    RecordBuffer empty(64);
    write_record_header(empty.bytes(), WSOBJ_CHAR, {0}, 0);
    fold_crlf_to_cr(empty.bytes());
    EXPECT_EQ(record_length(empty.bytes()), 24u);
}

TEST(PluginHelpers, TextResultsNeedRoomForTheirVector) {
    RecordBuffer r(64);
    // Raw text needs exactly 24 + 10 = 34 bytes. Translated text needs 40, the same sum rounded up
    // to whole words.
    EXPECT_EQ(return_raw_text(r.bytes(), "0123456789", 34), 0u);
    EXPECT_EQ(return_raw_text(r.bytes(), "0123456789", 33), uint32_t(KOVA_ERR_WS_FULL));
    EXPECT_EQ(return_translated_text(r.bytes(), "0123456789", 39), uint32_t(KOVA_ERR_WS_FULL));
    EXPECT_EQ(return_translated_text(r.bytes(), "0123456789", 40), 0u);
    EXPECT_EQ(record_shape(r.bytes(), 0), 10u);
}

TEST(PluginHelpers, OneInteger) {
    struct Case {
        uint8_t type;
        std::vector<uint64_t> shape;
        double value;
        uint32_t answer;
        int64_t expected;
    };
    // A float must be close to a whole number: 3.0000001 gives 3 but 2.5 is refused. Rank does not
    // matter as long as there is exactly one element.
    const Case cases[] = {
        {WSOBJ_FLOAT, {}, 3.0000001, 0, 3},
        {WSOBJ_FLOAT, {}, 2.5, KOVA_ERR_DOMAIN, 0},
        {WSOBJ_INTEGER, {0}, 0, KOVA_ERR_DOMAIN, 0},
        {WSOBJ_INTEGER, {2}, 0, KOVA_ERR_DOMAIN, 0},
        {WSOBJ_BOOLEAN, {1}, 1, 0, 1},
        {WSOBJ_INTEGER, {1, 1}, 7, 0, 7},
        {WSOBJ_CHAR, {}, 0, KOVA_ERR_DOMAIN, 0},
    };
    for (const Case& c : cases) {
        RecordBuffer r(64);
        uint8_t* data = write_record_header(r.bytes(), c.type, c.shape, 8);
        if (c.type == WSOBJ_FLOAT) std::memcpy(data, &c.value, 8);
        if (c.type == WSOBJ_INTEGER) {
            int64_t v = int64_t(c.value);
            std::memcpy(data, &v, 8);
        }
        // Byte 7 holds the top bits of a little-endian word, where the first Boolean lives.
        if (c.type == WSOBJ_BOOLEAN && c.value != 0) data[7] = 0x80;
        // No case expects -1, so an answer of 0 that left `out` unwritten would fail.
        int64_t out = -1;
        EXPECT_EQ(get_one_integer(r.bytes(), out), c.answer) << c.value;
        if (c.answer == 0) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

// A plug-in may read all of its result area: every byte is zero, however
// large the area, even where an area of the same size given back before was
// written all over; an area replaced by another is given back whole.
TEST(PluginRecords, ResultAreasReadAsZerosEvenAfterReuse) {
    const uint64_t sizes[] = {8, (uint64_t(256) << 10) - 16, uint64_t(256) << 10, (uint64_t(4) << 20) + 3};
    for (uint64_t size : sizes) {
        // The first round's area is filled with 0xA5 and given back when its scope ends, so the
        // second round asks for the same size right after it.
        for (int round = 0; round < 2; ++round) {
            RecordBuffer area(size);
            ASSERT_GE(area.size(), size);
            const uint8_t* bytes = area.bytes();
            // Eight bytes past the stated size also belong to the area and must be zero.
            EXPECT_EQ(std::count(bytes, bytes + area.size() + 8, 0), std::ptrdiff_t(area.size() + 8))
                << size << " round " << round;
            std::memset(area.bytes(), 0xA5, area.size() + 8);
        }
        RecordBuffer replaced(size);
        replaced = RecordBuffer(64);
        EXPECT_EQ(replaced.size(), 64u);
    }
}
