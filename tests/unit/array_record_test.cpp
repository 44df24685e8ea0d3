// Array blocks and array records: the record of each kind of array, round
// trips of every type (nested included), the limits, and the room.
#include "engine/runtime/array_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/message_format.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "workspace_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A nonzero kind byte for outermost blocks, whose elements keep 0. A conversion that cleared the
// byte, or copied it into the elements, would fail the comparison.
constexpr uint8_t TOP_KIND = 2;

// Appends the low byte first, whatever the byte order of the host, so the expected bytes are the
// same everywhere.
void put64(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bytes because the size field it reads sits at offset 4 of a block, which is not a
// multiple of 8.
uint64_t get64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Data of 8-byte elements. Negative integers are passed as uint64_t(-1) and the like, and Booleans
// are packed from the top bit down, so 0xA000000000000000 begins 1 0 1.
Bytes words(std::initializer_list<uint64_t> values) {
    Bytes b;
    for (uint64_t v : values) put64(b, v);
    return b;
}
// Keeps the exact bits, so that -0.0, infinities and the sign of a NaN reach the conversion
// unchanged.
Bytes doubles(std::initializer_list<double> values) {
    Bytes b;
    for (double v : values) put64(b, std::bit_cast<uint64_t>(v));
    return b;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An engine block: kind byte, size, type, rank field, shape words, data
// padded to 8.
Bytes block(uint8_t type, std::vector<uint64_t> shape, Bytes data, uint8_t kind = 0) {
    // The size follows at offset 4, the type is at 12, the rank field at 14 and the shape starts
    // at 16.
    Bytes b = {kind, 0, 0, 0};
    // Rounds up to a multiple of 8: five characters in a vector take 16 + 8 + 5 = 29 bytes, so the
    // size is 32.
    uint64_t size = (16 + 8 * shape.size() + data.size() + 7) / 8 * 8;
    put64(b, size);
    b.push_back(type);
    b.push_back(0);
    // The rank field counts four for each axis: 0 for a scalar, 4 for a vector, 8 for a matrix.
    b.push_back(uint8_t(4 * shape.size()));
    b.push_back(0);
    for (uint64_t s : shape) put64(b, s);
    b.insert(b.end(), data.begin(), data.end());
    // The padding is zero, and since whole blocks are compared, a conversion must write zeros
    // there too.
    b.resize(size, 0);
    return b;
}

// A nested block: offsets from its start, then the element blocks.
Bytes nested_block(std::vector<uint64_t> shape, const std::vector<Bytes>& elements, uint8_t kind = 0) {
    // The first element starts after the header, the shape and one offset for each element: 16 + 8
    // + 16 = 40 for a vector of two.
    uint64_t at = 16 + 8 * shape.size() + 8 * elements.size();
    Bytes offsets, tail;
    for (const Bytes& e : elements) {
        put64(offsets, at);
        tail.insert(tail.end(), e.begin(), e.end());
        at += e.size();
    }
    // The offsets come first and the element blocks follow in the same order. Each element's size
    // is already a multiple of 8, so every offset stays aligned.
    offsets.insert(offsets.end(), tail.begin(), tail.end());
    return block(TYPE_NESTED, shape, offsets, kind);
}

// Works on records as well as blocks, since both keep the kind in byte 0.
Bytes with_kind(Bytes b, uint8_t kind) {
    b[0] = kind;
    return b;
}

// A record: kind byte 0, total, type word, shape, data.
Bytes record(uint8_t type, std::vector<uint32_t> shape, Bytes data) {
    Bytes r = {0, 0, 0, 0};
    // The total is not rounded, so the caller must pass data already padded to 4 bytes. The header
    // is 12 bytes and each axis takes 4, half of what it takes in a block.
    put32(r, uint32_t(12 + 4 * shape.size() + data.size()));
    r.push_back(type);
    r.push_back(0);
    r.push_back(uint8_t(4 * shape.size()));
    r.push_back(0);
    for (uint32_t s : shape) put32(r, s);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// Takes its own copy, so the caller's block is untouched by whatever the conversion does to its
// source. The output starts as 0xEE, so a byte left unwritten inside the record shows up in a
// comparison. A failure is reported and gives an empty result, which callers test before they
// index it.
Bytes to_record(Bytes b) {
    Bytes out(b.size() * 2 + 64, 0xEE);
    int rc = array_to_record(b.data(), out.data(), out.size());
    EXPECT_EQ(rc, 0);
    if (rc) return {};
    // Cuts the output to the length the record states for itself, so a wrong total makes the
    // comparison fail.
    out.resize(load_le32(out.data() + RECORD_TOTAL));
    return out;
}

// The reverse of to_record. A block is larger than its record because shape words, offsets,
// integers and references grow from 4 to 8 bytes, hence the room of three times the record and 64
// more.
Bytes to_block(Bytes r) {
    Bytes out(r.size() * 3 + 64, 0xEE);
    int rc = record_to_array(r.data(), r.size(), out.data(), out.size());
    EXPECT_EQ(rc, 0);
    if (rc) return {};
    out.resize(get64(out.data() + 4));
    return out;
}

TEST(ArrayRecordTest, RecordsOfEachKind) {
    struct Case {
        const char* what;
        Bytes block;
        Bytes record;
    };
    // The expected bytes are written out by hand. One integer beyond 32 bits turns the whole array
    // into floats, the 3 included. Booleans go out in 32-bit words, the high half of each block
    // word first, so the 33rd is the top bit of the second word. In the nested case the two
    // offsets end at 12 + 4 + 8 = 24, where the first element starts; it takes 16 bytes, so the
    // second is at 40.
    std::vector<Case> cases = {
        {"integer vector that fits", block(TYPE_INT, {3}, words({1, uint64_t(-1), 0x7FFFFFFF})),
         record(7, {3}, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"integer 2147483648 makes floats", block(TYPE_INT, {2}, words({2147483648u, 3})),
         record(9, {2}, doubles({2147483648.0, 3.0}))},
        {"integer scalar", block(TYPE_INT, {}, words({uint64_t(-2)})), record(7, {}, {0xFE, 0xFF, 0xFF, 0xFF})},
        {"33 Booleans: first and last", block(TYPE_BOOL, {33}, words({0x8000000080000000})),
         record(5, {33}, {0, 0, 0, 0x80, 0, 0, 0, 0x80})},
        {"10 Booleans take one word", block(TYPE_BOOL, {10}, words({0xFFC0000000000000})),
         record(5, {10}, {0, 0, 0xC0, 0xFF})},
        {"5 characters", block(TYPE_CHAR, {5}, text("hello")), record(11, {5}, {'h', 'e', 'l', 'l', 'o', 0, 0, 0})},
        {"character matrix", block(TYPE_CHAR, {2, 2}, text("abcd")), record(11, {2, 2}, text("abcd"))},
        {"float", block(TYPE_FLOAT, {1}, doubles({-1.5})), record(9, {1}, doubles({-1.5}))},
        {"references keep their low words", block(TYPE_REF, {2}, words({0x100000005, 6})),
         record(14, {2}, {5, 0, 0, 0, 6, 0, 0, 0})},
        {"nested vector of two scalars",
         nested_block({2}, {block(TYPE_INT, {}, words({7})), block(TYPE_CHAR, {}, text("A"))}),
         record(15, {2}, {24, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0,
                          0, 0, 0, 0, 16, 0, 0, 0, 11, 0, 0, 0, 'A', 0, 0, 0})},
    };
    for (const Case& c : cases) {
        Bytes r = to_record(c.block);
        EXPECT_EQ(r, c.record) << c.what;
    }
    // 12 for the header, 4 for the shape and 5 characters make 21, padded to 24.
    EXPECT_EQ(to_record(block(TYPE_CHAR, {5}, text("hello"))).size(), 24u);
}

// The value 0x42 belongs to no type used here, so it can only arrive by being copied, in both
// directions.
TEST(ArrayRecordTest, RecordsCarryTheBlocksKindByte) {
    Bytes r = to_record(block(TYPE_INT, {}, words({1}), 0x42));
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0], 0x42);
    EXPECT_EQ(to_block(r)[0], 0x42);
}

// Every type, simple and nested, comes back as the block it was.
TEST(ArrayRecordTest, RoundTrips) {
    // A nested array used as an element below, so that the conversions have to go down two levels.
    // Its second element is the Booleans 1 0 1.
    Bytes inner = nested_block({2}, {block(TYPE_FLOAT, {}, doubles({2.25})), block(TYPE_BOOL, {3}, words({0xA000000000000000}))});
    Bytes empty_char = block(TYPE_CHAR, {0}, {});
    struct Case {
        const char* what;
        Bytes block;
    };
    // Integers stay within 32 bits, because larger ones would come back as floats. The Boolean
    // lengths fall on and around word limits: 65 take three 32-bit words, 100 take four. An empty
    // nested array has no offsets; its data is the prototype's block itself, or nothing.
    std::vector<Case> cases = {
        {"Booleans 0", block(TYPE_BOOL, {0}, {})},
        {"Booleans 64", block(TYPE_BOOL, {64}, words({0xDEADBEEFCAFEF00D}))},
        {"Booleans 65", block(TYPE_BOOL, {65}, words({0x0123456789ABCDEF, 0x8000000000000000}))},
        {"Booleans 100", block(TYPE_BOOL, {100}, words({0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFF0000000}))},
        {"Boolean matrix", block(TYPE_BOOL, {2, 3}, words({0xA400000000000000}))},
        {"integers", block(TYPE_INT, {4}, words({1, uint64_t(-1), 0x7FFFFFFF, uint64_t(INT32_MIN)}))},
        {"integer matrix", block(TYPE_INT, {2, 3}, words({1, 2, 3, 4, 5, 6}))},
        {"empty integers", block(TYPE_INT, {0}, {})},
        {"floats", block(TYPE_FLOAT, {3}, doubles({1.5, -0.0, 1e300}))},
        {"float scalar", block(TYPE_FLOAT, {}, doubles({3.25}))},
        {"characters 8", block(TYPE_CHAR, {8}, text("abcdefgh"))},
        {"characters 9", block(TYPE_CHAR, {3, 3}, text("abcdefghi"))},
        {"empty characters", empty_char},
        {"references", block(TYPE_REF, {3}, words({1, 2, 0x7FFFFFFF}))},
        {"nested", nested_block({3}, {block(TYPE_INT, {}, words({9})), block(TYPE_CHAR, {3}, text("xyz")), inner},
                                TOP_KIND)},
        {"nested matrix", nested_block({2, 1}, {empty_char, inner})},
        {"nested scalar", nested_block({}, {inner})},
        {"empty nested with prototype", with_kind(block(TYPE_NESTED, {0}, block(TYPE_INT, {}, words({0}))), TOP_KIND)},
        {"empty nested without prototype", block(TYPE_NESTED, {0}, {})},
        {"empty nested matrix with nested prototype", block(TYPE_NESTED, {0, 2}, inner)},
    };
    for (const Case& c : cases) {
        Bytes r = to_record(c.block);
        // An empty record means to_record has already failed, and to_block has nothing to read.
        ASSERT_FALSE(r.empty()) << c.what;
        EXPECT_EQ(to_block(r), c.block) << c.what;
    }
    // 12 bytes of header and 4 of shape, with nothing after them.
    EXPECT_EQ(to_record(block(TYPE_NESTED, {0}, {})).size(), 16u) << "no prototype bytes, no prototype";
}

// A NaN is also replaced, by its sign bit: nan gives DBL_MAX and -nan gives -DBL_MAX. The record
// is built by hand with the special values in it, so only the way from record to block is tested.
TEST(ArrayRecordTest, NonFiniteFloatsArriveAsTheLargestFiniteOfTheirSign) {
    double inf = std::numeric_limits<double>::infinity();
    double nan = std::numeric_limits<double>::quiet_NaN();
    Bytes b = to_block(record(9, {4}, doubles({inf, -inf, nan, -nan})));
    // The header and one axis take 24 bytes, the four floats 32.
    ASSERT_EQ(b.size(), 24u + 32);
    EXPECT_EQ(b, block(TYPE_FLOAT, {4}, doubles({DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX})));
}

// These records are written by hand, so the way into a block is checked without relying on
// array_to_record.
TEST(ArrayRecordTest, RecordsFromTheFrontEnd) {
    // An odd last Boolean word becomes the high half of the block's word.
    EXPECT_EQ(to_block(record(5, {40}, {0, 0, 0, 0x80, 0, 0, 0, 0x40})),
              block(TYPE_BOOL, {40}, words({0x8000000040000000})));
    // A single 32-bit word fills the high half of the block's word, and the low half must be zero.
    EXPECT_EQ(to_block(record(5, {3}, {0, 0, 0, 0xE0})), block(TYPE_BOOL, {3}, words({0xE000000000000000})));
    // Integers and references are sign-extended.
    EXPECT_EQ(to_block(record(7, {1}, {0xFF, 0xFF, 0xFF, 0xFF})), block(TYPE_INT, {1}, words({uint64_t(-1)})));
    EXPECT_EQ(to_block(record(14, {1}, {0xFF, 0xFF, 0xFF, 0xFF})), block(TYPE_REF, {1}, words({uint64_t(-1)})));
}

// The block looks like an empty integer vector, 24 bytes long, that carries 104 bytes more. As a
// record it keeps its length of 128. Header and shape shrink from 24 bytes to 16, and the freed 8
// bytes at 16 take the words from 80, while the other payload bytes stay where they are.
TEST(ArrayRecordTest, AnOverlayPassesBothWaysWithItsPayload) {
    Bytes payload(104, 0);
    // Gives 104 different byte values, so a word that is moved or swapped cannot pass for another.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 + 1);
    Bytes b = block(TYPE_INT, {0}, payload, TOP_KIND);
    ASSERT_EQ(b.size(), 128u);
    std::memcpy(b.data() + 24, "\x80\0\0\0", 4);  // the overlay's own total: the whole block
    Bytes out(200, 0xEE);
    ASSERT_EQ(array_to_record(b.data(), out.data(), out.size()), 0);
    out.resize(128);
    EXPECT_EQ(load_le32(out.data() + RECORD_TOTAL), 128u);
    EXPECT_EQ(load_le32(out.data() + RECORD_TYPE), OVERLAY_TYPE_WORD);
    EXPECT_EQ(load_le32(out.data() + RECORD_SHAPE), 0u);
    EXPECT_EQ(0, std::memcmp(out.data() + 16, b.data() + 80, 8)) << "the words at 80 and 84 move to 16 and 20";
    // The place the two words left is cleared in the record.
    EXPECT_EQ(load_le64(out.data() + 80), 0u);
    EXPECT_EQ(0, std::memcmp(out.data() + 24, b.data() + 24, 56));
    EXPECT_EQ(0, std::memcmp(out.data() + 88, b.data() + 88, 40));
    // The way back must return the two words to 80 and restore the block's header, shape and kind.
    EXPECT_EQ(to_block(out), b);
}

TEST(ArrayRecordTest, LimitsAndTypes) {
    EXPECT_EQ(to_record(block(TYPE_INT, {0}, {})).size(), 16u);
    Bytes out(4096);
    // The length is one more than the largest signed 32-bit integer. Only two characters are
    // really there, so the refusal has to come from the shape, before the data is read.
    Bytes too_long = block(TYPE_CHAR, {2147483648u}, text("ab"));
    EXPECT_EQ(array_to_record(too_long.data(), out.data(), out.size()), ERR_SYSTEM_LIMIT);
    // Each axis fits, but the product is 2 to the 32nd power, which would wrap to 0 in 32 bits; it
    // must be worked out in a wider type.
    Bytes product = block(TYPE_CHAR, {65536, 65536}, {});
    EXPECT_EQ(array_to_record(product.data(), out.data(), out.size()), ERR_SYSTEM_LIMIT);
    // Wide and iota arrays have no record form, and are refused instead of being converted to
    // another type.
    Bytes wide = block(TYPE_WIDE, {1}, Bytes(16, 1));
    EXPECT_EQ(array_to_record(wide.data(), out.data(), out.size()), ERR_NONCE);
    Bytes iota = block(TYPE_IOTA, {5}, words({1}));
    EXPECT_EQ(array_to_record(iota.data(), out.data(), out.size()), ERR_NONCE);
    // The refusal of an element becomes the result for the whole nested array.
    Bytes nested_wide = nested_block({1}, {wide});
    EXPECT_EQ(array_to_record(nested_wide.data(), out.data(), out.size()), ERR_NONCE);

    Bytes wide_record = record(13, {1}, Bytes(16, 1));
    EXPECT_EQ(record_to_array(wide_record.data(), wide_record.size(), out.data(), out.size()), ERR_NONCE);
    // The shape asks for three integers, 12 bytes, but only 4 follow, although the total agrees
    // with the bytes present.
    Bytes damaged = record(7, {3}, Bytes(4, 0));
    EXPECT_EQ(record_to_array(damaged.data(), damaged.size(), out.data(), out.size()), ERR_DATA_DAMAGED);
    // Here the record is sound and states 20 bytes, but the caller says that only 19 are there.
    Bytes truncated = record(7, {1}, Bytes(4, 0));
    EXPECT_EQ(record_to_array(truncated.data(), truncated.size() - 1, out.data(), out.size()), ERR_DATA_DAMAGED);
}

// Too little room gives WS FULL, and nothing is written past the room.
TEST(ArrayRecordTest, RoomIsNeverExceeded) {
    Bytes inner = nested_block({2}, {block(TYPE_FLOAT, {}, doubles({2.25})), block(TYPE_CHAR, {5}, text("abcde"))});
    // One block for each way of converting: Booleans, integers that fit, integers that become
    // floats, characters, nested arrays and a prototype.
    std::vector<Bytes> blocks = {
        block(TYPE_BOOL, {70}, words({1, 2})), block(TYPE_INT, {3}, words({1, 2, 3})),
        block(TYPE_INT, {2}, words({1, uint64_t(1) << 40})), block(TYPE_CHAR, {5}, text("hello")),
        nested_block({2}, {inner, block(TYPE_INT, {0}, {})}), block(TYPE_NESTED, {0}, inner),
    };
    for (const Bytes& original : blocks) {
        Bytes r = to_record(original);
        ASSERT_FALSE(r.empty());
        // Tries each room from none to one byte short, so the space check before every single
        // write is put to the test.
        for (size_t room = 0; room < r.size(); ++room) {
            // A new copy for each attempt, since an attempt that fails may have changed its
            // source.
            Bytes b = original;
            // The 16 bytes beyond the record also hold 0xEE, so a write past even the full size is
            // seen.
            Bytes out(r.size() + 16, 0xEE);
            EXPECT_EQ(array_to_record(b.data(), out.data(), room), ERR_WS_FULL) << room;
            for (size_t i = room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "record room " << room;
        }
        // The original's size is what the way back needs, also for the integers that became
        // floats, as both types take 8 bytes an element.
        for (size_t room = 0; room < original.size(); ++room) {
            Bytes out(original.size() + 16, 0xEE);
            EXPECT_EQ(record_to_array(r.data(), r.size(), out.data(), room), ERR_WS_FULL) << room;
            for (size_t i = room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "block room " << room;
        }
    }
}

// A null output pointer asks for conversion within the input's own memory, and the room is then
// the size of that whole area.
TEST(ArrayRecordTest, ConversionsInPlace) {
    Bytes inner = nested_block({2}, {block(TYPE_INT, {}, words({5})), block(TYPE_CHAR, {2}, text("ok"))});
    Bytes original = nested_block({2}, {inner, block(TYPE_FLOAT, {}, doubles({0.5}))}, TOP_KIND);
    // Made with a separate output area, so the result in place is compared with that of the
    // ordinary way.
    Bytes expected_record = to_record(original);
    Bytes area = original;
    area.resize(original.size() * 2, 0);
    ASSERT_EQ(array_to_record(area.data(), nullptr, area.size()), 0);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + expected_record.size()), expected_record);

    // The way back grows the data over its own source, so nothing may be overwritten before it has
    // been read. Bytes of the earlier block still lie behind the record, and the padding must come
    // out as zeros all the same.
    ASSERT_EQ(record_to_array(area.data(), expected_record.size(), nullptr, area.size()), 0);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + original.size()), original);
}

// Records damaged at random either convert within the room or are refused;
// nothing is read or written outside them.
TEST(ArrayRecordTest, DamagedRecordsStayInBounds) {
    Bytes inner = nested_block({2}, {block(TYPE_FLOAT, {}, doubles({2.25})), block(TYPE_CHAR, {5}, text("abcde"))});
    // The record holds nested, Boolean, float and character parts and a prototype, so damage can
    // strike totals, types, shapes, offsets or plain data.
    Bytes good = to_record(nested_block({3}, {inner, block(TYPE_BOOL, {40}, words({7})), block(TYPE_NESTED, {0}, inner)}));
    ASSERT_FALSE(good.empty());
    // A fixed seed makes every run try the same damage, so a failing trial can be repeated.
    uint32_t seed = 12345;
    // Steps the seed, then returns it without its low 8 bits, which repeat after few steps in a
    // generator of this kind.
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 8; };
    for (int trial = 0; trial < 20000; ++trial) {
        Bytes r = good;
        // Replaces one to three bytes. A new byte may equal the old one or fall in plain data, so
        // some trials still convert and a result of 0 is allowed.
        for (int k = 0, flips = 1 + int(next() % 3); k < flips; ++k) r[next() % r.size()] = uint8_t(next());
        Bytes out(good.size() * 3 + 16, 0xEE);
        // The room ends 16 bytes before the end of the output, and those bytes must keep their
        // 0xEE.
        size_t room = good.size() * 3;
        int rc = record_to_array(r.data(), r.size(), out.data(), room);
        EXPECT_TRUE(rc == 0 || rc == ERR_WS_FULL || rc == ERR_NONCE || rc == ERR_DATA_DAMAGED) << rc;
        for (size_t i = room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "trial " << trial;
    }
}

// Gives the workspace to the one test that needs the interpreter's allocator; the tests above work
// on plain byte vectors.
class ArrayRecordWorkspaceTest : public WorkspaceTest {};

// An array the interpreter made goes to a record and comes back the same.
TEST_F(ArrayRecordWorkspaceTest, InterpreterArraysRoundTrip) {
    // Asks for three elements and a rank field of 4, which is one axis. The pointer returned is to
    // the shape, which the test fills in itself, with the data following directly.
    uint64_t* shape = alloc_array(3, 4, TYPE_INT, 0, ws);
    shape[0] = 3;
    int64_t values[3] = {-7, 0, 1 << 30};
    std::memcpy(shape + 1, values, sizeof values);
    uint64_t b = new_array_block(ws);
    uint8_t* made = ws_ptr(ws, b);
    // Copies the block out of the workspace by its own size, so that the conversions work on bytes
    // outside it.
    Bytes original(made, made + block_size(ws, b));
    Bytes r = to_record(original);
    // The kind byte is taken from the block, because the interpreter chose it. 1 << 30 is
    // 0x40000000, whose low bytes come first, and -7 begins with 0xF9.
    EXPECT_EQ(r, with_kind(record(7, {3}, {0xF9, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40}), original[0]));
    EXPECT_EQ(to_block(r), original);
}

}  // namespace
