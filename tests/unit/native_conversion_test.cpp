// Native-file conversion: elements converted a buffer at a time stop at a
// whole unit and resume where they stopped; a value that does not fit is
// found before anything is converted; UTF-8 cut short at the end of a piece.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/native_conversion.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Converts all of `n` elements through a buffer of `capacity` bytes, piece
// by piece as the native-file layer does.
Bytes convert_in_pieces(int64_t code, uint8_t type, const void* data, uint64_t n, unsigned capacity) {
    const NativeFormat* f = native_format(code);
    Bytes out, buffer(capacity);
    uint64_t remaining = n;
    bool first = true;
    while (remaining > 0) {
        uint64_t written = 0;
        EXPECT_EQ(convert_native_file_data(code, type, static_cast<const uint8_t*>(data), n - remaining, remaining,
                                           f->type, f->bits, buffer.data(), buffer.size(), written, first),
                  0u);
        EXPECT_GT(written, 0u) << "a buffer of one unit always makes progress";
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
        first = false;
    }
    return out;
}

TEST(NativeConversionTest, PiecesEndAtWholeUnits) {
    const int64_t integers[] = {1, -2, 3};
    EXPECT_EQ(convert_in_pieces(2, TYPE_INT, integers, 3, 5), (Bytes{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}));
    std::vector<uint8_t> text = utf8_to_apl("a⍴b");
    EXPECT_EQ(convert_in_pieces(8, TYPE_CHAR, text.data(), 3, 4), (Bytes{'a', 0xE2, 0x8D, 0xB4, 'b'}))
        << "each character whole in its piece";
    // 70 Booleans: a whole word of 8 bytes, then the last 6 bits in a byte.
    uint64_t words[2] = {0x8000000000000001ull, 0xFC00000000000000ull};
    Bytes bits = convert_in_pieces(1, TYPE_BOOL, words, 70, 8);
    EXPECT_EQ(bits, (Bytes{0x80, 0, 0, 0, 0, 0, 0, 1, 0xFC}));
    const int64_t flags[] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(convert_in_pieces(1, TYPE_INT, flags, 10, 1), (Bytes{0xB0, 0xC0}));
}

TEST(NativeConversionTest, ABadValueAfterTheFirstBufferIsFoundFirst) {
    const int64_t values[] = {1, 2, 3, 70000};
    uint64_t remaining = 4, written = 0;
    uint8_t buffer[4];
    EXPECT_EQ(convert_native_file_data(163, TYPE_INT, reinterpret_cast<const uint8_t*>(values), 0, remaining, TYPE_INT,
                                       16, buffer, sizeof buffer, written, true),
              uint32_t(ERR_DOMAIN));
    EXPECT_EQ(written, 0u);
}

TEST(NativeConversionTest, CodesAndTheirFormats) {
    struct Case {
        int64_t code;
        uint8_t type;
        unsigned bits;
    } cases[] = {{0, TYPE_CHAR, 8},   {-5, TYPE_CHAR, 16}, {11, TYPE_BOOL, 1},  {-163, TYPE_INT, 16},
                 {323, TYPE_INT, 32}, {-643, TYPE_INT, 64}, {325, TYPE_FLOAT, 32}, {-3, TYPE_FLOAT, 64}};
    for (const Case& c : cases) {
        const NativeFormat* f = native_format(c.code);
        ASSERT_NE(f, nullptr) << c.code;
        EXPECT_EQ(f->type, c.type) << c.code;
        EXPECT_EQ(f->bits, c.bits) << c.code;
    }
    for (int64_t bad : {9, 10, 164, 646, -646}) EXPECT_EQ(native_format(bad), nullptr) << bad;
}

TEST(NativeConversionTest, Utf8CutShortAtTheEnd) {
    const Bytes rho = {'a', 0xE2, 0x8D, 0xB4};
    EXPECT_EQ(utf8_bytes_missing(rho.data(), 4), 0u);
    EXPECT_EQ(utf8_bytes_missing(rho.data(), 3), 1u);
    EXPECT_EQ(utf8_bytes_missing(rho.data(), 2), 2u);
    EXPECT_EQ(utf8_bytes_missing(rho.data(), 1), 0u);
    size_t used = 0;
    EXPECT_EQ(decode_native_utf8(rho.data(), 3, used).size(), 1u);
    EXPECT_EQ(used, 1u) << "the cut sequence is left over";
}

}  // namespace
