// Link messages: the bytes of headers and items, the conversion of a
// big-endian sender's message, and the refusal of damaged messages.
#include "common/message_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// These helpers spell out the bytes in a fixed order, whatever the byte order of the machine
// running the tests. The expectations thus do not rest on the library's own writers, whose errors
// they might otherwise repeat.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A little-endian header of `body` bytes and `items` items.
// The header an engine begins: its capabilities in the first reserved word.
Bytes header(uint16_t code, uint32_t body, uint16_t items, uint8_t flags = 0) {
    // The header takes 32 bytes, with the body length at 4, the flags at 11, the code at 12, the
    // item count at 14, the value at 16 and the capabilities at 20. The tests of damaged messages
    // patch bytes by these offsets.
    return cat({le32(0), le32(body), {0, 8, 3, flags}, {uint8_t(code), uint8_t(code >> 8)},
                {uint8_t(items), uint8_t(items >> 8)}, le32(0), le32(LINK_CAPABILITIES), Bytes(8, 0)});
}

// A little-endian item with its data padded to `size`.
Bytes item(uint32_t kind, uint32_t size, uint32_t count, Bytes data) {
    // size includes the 16-byte item header, so it must be at least 16 plus the data: resize would
    // cut longer data, and a size below 16 would wrap around to a huge length.
    data.resize(size - 16, 0);
    return cat({le32(kind), le32(size), le32(count), le32(0), data});
}

// A little-endian record: kind byte 0, total, type word, shape, data.
Bytes record(uint8_t type, std::vector<uint32_t> shape, Bytes data) {
    // The total covers 12 bytes of header, 4 per axis and the data: a vector of two 32-bit
    // integers gives 12 + 4 + 8 = 24. The rank is stored as 4 times the number of axes, and the
    // single byte used here holds that up to 63 axes (252).
    Bytes out = cat({{0, 0, 0, 0}, le32(uint32_t(12 + 4 * shape.size() + data.size())), {type, 0},
                     {uint8_t(4 * shape.size()), 0}});
    for (uint32_t s : shape) out = cat({out, le32(s)});
    return cat({out, data});
}

// A nested vector: offset list, then the element records in order.
Bytes nested(const std::vector<Bytes>& elements) {
    // Offsets count from the start of the record: 12 bytes of header, 4 for the one axis, then 4
    // per element. With two elements the first is at 24; if it is 24 bytes long, the second is at
    // 48.
    uint32_t at = uint32_t(16 + 4 * elements.size());
    Bytes offsets, tail;
    for (const Bytes& e : elements) {
        offsets = cat({offsets, le32(at)});
        tail = cat({tail, e});
        at += uint32_t(e.size());
    }
    return record(RECORD_NESTED, {uint32_t(elements.size())}, cat({offsets, tail}));
}

Bytes message(uint16_t code, const std::vector<Bytes>& items) {
    Bytes body;
    for (const Bytes& i : items) body = cat({body, i});
    return cat({header(code, uint32_t(body.size()), uint16_t(items.size())), body});
}

// Taken by value, because check_message_items can convert a message in place and the caller's
// bytes must stay as they were. The result is null for a sound message, otherwise a text naming
// the fault; it must not point into the copy, which is gone on return.
const char* check(Bytes m) { return check_message_items(m.data(), m.size()); }

TEST(MessageFormatTest, HeaderBytes) {
    // The 0xEE filler exposes any header byte that the writer fails to set, reserved ones
    // included.
    Bytes m(32, 0xEE);
    begin_message_header(m.data(), REQ_SET_WS_SIZE, ENGINE_WORD_SIZE);
    EXPECT_EQ(m, header(1000, 0, 0));

    MessageHeader h;
    // The four bytes all differ, so a swapped or misplaced one is noticed.
    h.body_length = 0x01020304;
    h.flags = FLAG_ATTENTION;
    // REPLY_VALUE is 3001, or 0x0BB9, so B9 comes first in the bytes expected below.
    h.code = REPLY_VALUE;
    h.item_count = 2;
    h.value = 24;
    h.word_size = 8;
    h.level = 3;
    h.capabilities = 0x0A0B0C0D;
    write_message_header(m.data(), h);
    EXPECT_EQ(m, cat({le32(0), {4, 3, 2, 1}, {0, 8, 3, 1}, {0xB9, 0x0B}, {2, 0}, {24, 0, 0, 0}, {0x0D, 0x0C, 0x0B, 0x0A},
                      Bytes(8, 0)}));
    MessageHeader back = read_message_header(m.data());
    EXPECT_EQ(back.body_length, h.body_length);
    EXPECT_EQ(back.code, 3001);
    EXPECT_EQ(back.item_count, 2);
    EXPECT_EQ(back.value, 24u);
    EXPECT_EQ(back.flags, FLAG_ATTENTION);
    EXPECT_EQ(back.capabilities, 0x0A0B0C0Du);
}

TEST(MessageFormatTest, ItemSizes) {
    struct Case {
        uint64_t data;
        uint64_t size;
    };
    // The size is 16 plus the data, rounded up to a multiple of 8 and at least 24: 17 bytes make
    // 33 and so 40, while 0 bytes still give 24.
    for (Case c : {Case{0, 24}, {1, 24}, {8, 24}, {9, 32}, {16, 32}, {17, 40}, {100, 120}, {1000000, 1000016}})
        EXPECT_EQ(item_size_for(c.data), c.size) << c.data;
}

TEST(MessageFormatTest, ItemBytesOfEveryKind) {
    // Filled with 0xEE and not with zeros, so that the padding after short data has to be written
    // by append_item itself.
    Bytes m(512, 0xEE);
    begin_message_header(m.data(), REPLY_DONE, ENGINE_WORD_SIZE);
    uint8_t int32[] = {0xFB, 0xFF, 0xFF, 0xFF};                         // -5
    uint8_t float64[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};                 // 1.5
    uint8_t int64[] = {1, 2, 3, 4, 5, 6, 7, 0x80};
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_INT32, 1, int32, 4));
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_FLOAT64, 1, float64, 8));
    // The length passed for a string includes its NUL: seven letters make 8 bytes and just fit a
    // 24-byte item, eight letters make 9 and need 32.
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_STRING, 1, "abcdefg", 8));
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_STRING, 1, "abcdefgh", 9));
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_BYTES, 3, "xyz", 3));
    ASSERT_TRUE(commit_item(m.data(), m.size(), ITEM_ABSENT, 1, 0));
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_INT64, 1, int64, 8));
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_OFFSET, 1, "\x10\x27\0\0", 4));

    Bytes expected = message(3000, {
        item(0, 24, 1, {0xFB, 0xFF, 0xFF, 0xFF}),
        item(1, 24, 1, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
        item(2, 24, 1, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}),
        item(2, 32, 1, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0}),
        item(5, 24, 3, {'x', 'y', 'z'}),
        item(6, 24, 1, {}),
        item(7, 24, 1, {1, 2, 3, 4, 5, 6, 7, 0x80}),
        item(4, 24, 1, {0x10, 0x27}),
    });
    // Cuts the buffer to the bytes the message accounts for, 32 + 7 * 24 + 32 = 232, and so drops
    // the filler behind them.
    m.resize(message_total(m.data()));
    EXPECT_EQ(m, expected);
    ASSERT_EQ(check(m), nullptr);

    // Counted from 0, item 3 is the 32-byte string, which starts at 32 + 3 * 24 = 104.
    MessageItem third = message_item(m.data(), 3);
    EXPECT_EQ(third.kind, ITEM_STRING);
    EXPECT_EQ(third.size, 32u);
    EXPECT_STREQ(reinterpret_cast<const char*>(third.data), "abcdefgh");
}

TEST(MessageFormatTest, AnItemThatDoesNotFitChangesNothing) {
    // Room for the header, one 24-byte item and 20 bytes more, which is less than the smallest
    // item.
    Bytes m(32 + 24 + 20, 0);
    begin_message_header(m.data(), REPLY_DONE, ENGINE_WORD_SIZE);
    ASSERT_TRUE(append_item(m.data(), m.size(), ITEM_STRING, 1, "abc", 4));
    Bytes before = m;
    EXPECT_FALSE(append_item(m.data(), m.size(), ITEM_STRING, 1, "abcdefghijklmnopq", 18));
    EXPECT_FALSE(commit_item(m.data(), m.size(), ITEM_ABSENT, 1, 0)) << "20 bytes left: no room for a 24-byte item";
    // The whole buffer is compared, so a refused item may alter neither the count and body length
    // nor the spare bytes.
    EXPECT_EQ(m, before);
}

TEST(MessageFormatTest, TheItemCountIsLimited) {
    // There is room for 65536 items, so the refusal after 65535 can only come from the count, a
    // 16-bit field that would otherwise wrap to 0.
    Bytes m(32 + 24 * 65536, 0);
    begin_message_header(m.data(), REPLY_DONE, ENGINE_WORD_SIZE);
    for (unsigned i = 0; i < 65535; ++i) ASSERT_TRUE(commit_item(m.data(), m.size(), ITEM_ABSENT, 1, 0));
    EXPECT_FALSE(commit_item(m.data(), m.size(), ITEM_ABSENT, 1, 0));
    EXPECT_EQ(read_message_header(m.data()).item_count, 65535);
}

// One message as a big-endian sender writes it and as it must read after
// conversion: header fields, item headers, 32- and 64-bit data and a nested
// array are reversed; strings and byte blocks are not; the item's reserved
// word is left as it came.
TEST(MessageFormatTest, BigEndianSenderIsConverted) {
    // Type and rank share one 32-bit word that is reversed as a whole: 0 4 0 7 has to become 7 0 4
    // 0.
    Bytes be_int_record = cat({{0, 0, 0, 0}, be32(24), {0, 4, 0, 7}, be32(2), be32(1), be32(0xFFFFFFFE)});
    Bytes be_char_record = cat({{0, 0, 0, 0}, be32(20), {0, 4, 0, 11}, be32(3), {'a', 'b', 'c', 0}});
    // The integer record has 24 bytes and the character record 20, so the elements start at 24 and
    // 48 and the total is 68. The item below pads this to 72.
    Bytes be_nested = cat({{0, 0, 0, 0}, be32(24 + 24 + 20), {0, 4, 0, 15}, be32(2), be32(24), be32(48),
                           be_int_record, be_char_record});
    Bytes be_body = cat({
        cat({be32(0), be32(24), be32(1), {9, 9, 9, 9}, be32(0xFFFFFFFB), Bytes(4, 0)}),
        cat({be32(1), be32(24), be32(1), be32(0), {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}}),
        cat({be32(2), be32(24), be32(1), be32(0), {'h', 'i', 0}, Bytes(5, 0)}),
        cat({be32(5), be32(24), be32(2), be32(0), {1, 2}, Bytes(6, 0)}),
        cat({be32(7), be32(24), be32(1), be32(0), {0x80, 7, 6, 5, 4, 3, 2, 1}}),
        cat({be32(3), be32(16 + 72), be32(1), be32(0), be_nested, Bytes(4, 0)}),
    });
    // Byte 8 is 1 here, where the little-endian header has 0. It is still 1 in the expected
    // result, so the conversion does not relabel the message.
    Bytes m = cat({be32(0), be32(uint32_t(be_body.size())), {1, 4, 3, 1}, {0x03, 0xE8}, {0, 6}, be32(7),
                   be32(CAPABILITY_LINE_WIDTHS), Bytes(8, 0), be_body});

    Bytes le_nested = nested({record(7, {2}, cat({le32(1), le32(0xFFFFFFFE)})), record(11, {3}, {'a', 'b', 'c', 0})});
    le_nested = cat({le_nested, Bytes(4, 0)});
    // The first item is written out with cat because the item helper always sets the reserved word
    // to 0.
    Bytes expected_body = cat({
        cat({le32(0), le32(24), le32(1), {9, 9, 9, 9}, le32(0xFFFFFFFB), Bytes(4, 0)}),
        item(1, 24, 1, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
        item(2, 24, 1, {'h', 'i', 0}),
        item(5, 24, 2, {1, 2}),
        item(7, 24, 1, {1, 2, 3, 4, 5, 6, 7, 0x80}),
        item(3, 88, 1, le_nested),
    });
    Bytes expected = cat({le32(0), le32(uint32_t(expected_body.size())), {1, 4, 3, 1}, {0xE8, 0x03}, {6, 0},
                          le32(7), le32(CAPABILITY_LINE_WIDTHS), Bytes(8, 0), expected_body});

    // The header is converted first, since its length and count are needed to walk the body. The
    // check then runs on m itself and not through the check helper, because the converted bytes
    // are compared afterwards.
    swap_header_byte_order(m.data());
    ASSERT_EQ(check_message_items(m.data(), m.size()), nullptr);
    EXPECT_EQ(m, expected);
}

TEST(MessageFormatTest, DamagedMessagesAreRefused) {
    Bytes string_item = item(2, 24, 1, {'o', 'k', 0});
    Bytes good = message(1017, {string_item});
    // The undamaged message has to pass, or the refusals below would prove nothing about the
    // damage.
    ASSERT_EQ(check(good), nullptr);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* fault;  // part of the text that names the fault
    };
    Bytes huge = good;
    // Bytes 4 to 7 become a body length of 0x7FFFFFFF.
    huge[4] = huge[5] = huge[6] = 0xFF;
    huge[7] = 0x7F;
    Bytes past = message(1017, {item(2, 24, 1, {'x', 0})});
    // The first item's size field, 4 bytes into the item, grows from 24 to 32 while the body keeps
    // its 24 bytes.
    past[32 + 4] = 32;
    Bytes fewer_items = good;
    fewer_items[14] = 2;
    Bytes more_items = message(1017, {string_item, string_item});
    more_items[14] = 1;
    // A 24-byte item has room for 8 bytes of data, while 3 integers need 12, 2 floats 16 and 9
    // bytes 9. The rank field 0x0100 is 256, or 64 axes. The shape 65536 by 65536 has 2^32
    // elements, a product that would come out as 0 in 32 bits.
    std::vector<Case> cases = {
        {"short header", Bytes(good.begin(), good.begin() + 20), "shorter than its header"},
        {"huge body length", huge, "body length"},
        {"body length short of the bytes", cat({good, Bytes(8, 0)}), "body length"},
        {"item size past the body", past, "past the message body"},
        {"item size below 24", message(1017, {cat({le32(6), le32(16), le32(1), le32(0)})}), "item size"},
        {"item size not a multiple of 8", message(1017, {cat({le32(6), le32(28), le32(1), le32(0), Bytes(12, 0)})}),
         "item size"},
        {"unknown kind", message(1017, {item(8, 24, 1, {})}), "unknown kind"},
        {"string without NUL", message(1017, {item(2, 24, 1, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'})}), "NUL"},
        {"int count past the data", message(1017, {item(0, 24, 3, {1, 0, 0, 0})}), "count"},
        {"float count past the data", message(1017, {item(1, 24, 2, {})}), "count"},
        {"byte count past the data", message(1017, {item(5, 24, 9, {})}), "count"},
        {"fewer items than counted", fewer_items, "past the message body"},
        {"bytes after the last item", more_items, "after the last item"},
        {"record total past the item", message(1017, {item(3, 32, 1, cat({{0, 0, 0, 0}, le32(40), {7, 0, 0, 0}}))}),
         "total"},
        {"record shorter than its header", message(1017, {item(3, 24, 1, cat({{0, 0, 0, 0}, le32(8)}))}),
         "record: shorter"},
        {"rank field not a multiple of 4",
         message(1017, {item(3, 32, 1, cat({{0, 0, 0, 0}, le32(16), {7, 0, 3, 0}, le32(0)}))}), "rank"},
        {"rank above 63", message(1017, {item(3, 32, 1, cat({{0, 0, 0, 0}, le32(12), {7, 0, 0, 1}}))}), "rank"},
        {"data past the total", message(1017, {item(3, 40, 1, record(7, {3}, le32(1)))}), "data run past"},
        {"shape product over the limit", message(1017, {item(3, 40, 1, record(9, {0x10000, 0x10000}, {}))}),
         "shape"},
    };
    for (const Case& c : cases) {
        const char* fault = check(c.bytes);
        // A null fault has to end the test here, because a std::string must not be built from
        // null.
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
}

// Element records must follow the offset list in element order, each within
// the record, without overlapping.
TEST(MessageFormatTest, BadNestedOffsetsAreRefused) {
    // Each element is a scalar record of 16 bytes, so the sound record has the offsets 24 and 40
    // and a total of 56.
    Bytes a = record(7, {}, le32(1));
    Bytes b = record(7, {}, le32(2));
    Bytes good = nested({a, b});
    ASSERT_EQ(check_array_record(good.data(), good.size()), nullptr);

    auto with_offsets = [&](uint32_t first, uint32_t second) {
        Bytes r = good;
        std::memcpy(r.data() + 16, le32(first).data(), 4);
        std::memcpy(r.data() + 20, le32(second).data(), 4);
        return r;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* fault;
    };
    Bytes short_element = good;
    // The total of the element at 24 becomes 40, so that element would end at 64 in a record of 56
    // bytes.
    std::memcpy(short_element.data() + 24 + 4, le32(40).data(), 4);
    std::vector<Case> cases = {
        {"offset past the total", with_offsets(24, 400), "element"},
        {"offset into the offset list", with_offsets(20, 40), "element"},
        {"offset at the total", with_offsets(24, uint32_t(good.size())), "element"},
        {"elements out of order", with_offsets(40, 24), "element"},
        {"overlapping elements", with_offsets(24, 32), "element"},
        {"the same element twice", with_offsets(24, 24), "element"},
        {"element total past the record", short_element, "total"},
    };
    for (const Case& c : cases) {
        const char* fault = check_array_record(c.bytes.data(), c.bytes.size());
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
}

TEST(MessageFormatTest, NestingIsLimited) {
    auto depth = [](int levels) {
        Bytes r = record(7, {}, le32(5));
        // Each round wraps the record in a nested scalar: with no axes, the single offset sits at
        // 12 and the element at 16.
        for (int i = 0; i < levels; ++i) r = record(RECORD_NESTED, {}, cat({le32(16), r}));
        return r;
    };
    // The limit counts the nested records around the innermost simple one: exactly
    // RECORD_DEPTH_LIMIT of them pass, one more is refused.
    Bytes deepest = depth(RECORD_DEPTH_LIMIT);
    EXPECT_EQ(check_array_record(deepest.data(), deepest.size()), nullptr);
    Bytes too_deep = depth(RECORD_DEPTH_LIMIT + 1);
    EXPECT_NE(check_array_record(too_deep.data(), too_deep.size()), nullptr);
}

TEST(MessageFormatTest, EmptyNestedRecordsAndOverlaysAreSound) {
    // With no elements there is no offset list, and a prototype record follows the shape directly,
    // at 16.
    Bytes prototype = record(RECORD_NESTED, {0}, record(7, {}, le32(0)));
    EXPECT_EQ(check_array_record(prototype.data(), prototype.size()), nullptr);
    // The prototype is still checked: its claimed total of 99 runs past the 32-byte record.
    Bytes bad_prototype = record(RECORD_NESTED, {0}, cat({{0, 0, 0, 0}, le32(99), Bytes(8, 0)}));
    EXPECT_NE(check_array_record(bad_prototype.data(), bad_prototype.size()), nullptr);

    // A vector of length 0 followed by 84 bytes, in all 12 + 4 + 84 = 100. Data beyond what the
    // shape calls for are accepted.
    Bytes overlay = record(7, {0}, Bytes(84, 0x5A));
    ASSERT_EQ(overlay.size(), 100u);
    EXPECT_EQ(check_array_record(overlay.data(), overlay.size()), nullptr);
}

}  // namespace
