// CRC-32C: the published check values, the processor's path against the
// table's over lengths around its lanes, and a CRC continued piece by piece.
#include "common/crc32c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(size_t n, uint8_t (*at)(size_t)) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = at(i);
    return b;
}

TEST(Crc32cTest, PublishedCheckValues) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t crc;
    };
    const std::string digits = "123456789";
    const Case cases[] = {
        {"nothing", {}, 0},
        {"the digits", std::vector<uint8_t>(digits.begin(), digits.end()), 0xE3069283},
        {"32 zeros", std::vector<uint8_t>(32, 0), 0x8A9136AA},
        {"32 ones", std::vector<uint8_t>(32, 0xFF), 0x62A8AB43},
        {"0 to 31", bytes_of(32, [](size_t i) { return uint8_t(i); }), 0x46DD794E},
        {"31 to 0", bytes_of(32, [](size_t i) { return uint8_t(31 - i); }), 0x113FDB5C},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crc32c(0, c.bytes.data(), c.bytes.size()), c.crc) << c.what;
        EXPECT_EQ(crc32c_portable(0, c.bytes.data(), c.bytes.size()), c.crc) << c.what;
    }
}

// Lengths below and past the runs that are folded 64 bytes at a time, and
// 256 bytes at a time by the wide multiply, with odd tails: every routine
// this processor runs gives the table's CRC, and each split into two
// pieces anywhere gives the CRC of the whole.
TEST(Crc32cTest, EveryPathAndEverySplitAgree) {
    std::vector<uint8_t> data = bytes_of(40000, [](size_t i) { return uint8_t(i * 2654435761u >> 13); });
    for (size_t n : {size_t(0), size_t(7), size_t(8), size_t(127), size_t(128), size_t(143), size_t(191), size_t(511),
                     size_t(512), size_t(767), size_t(768), size_t(1039), size_t(4095), size_t(12289), size_t(40000)}) {
        uint32_t whole = crc32c_portable(0, data.data(), n);
        EXPECT_EQ(crc32c(0, data.data(), n), whole) << n;
        for (int r = 0; r < CRC32C_ROUTINE_COUNT; ++r) {
            Crc32cRoutine routine = Crc32cRoutine(r);
            if (!crc32c_runs(routine)) continue;
            EXPECT_EQ(crc32c_by(routine, 0, data.data(), n), whole) << n << " by routine " << r;
            for (size_t split : {size_t(0), n / 3, n / 2 + 1, n}) {
                if (split > n) continue;
                uint32_t first = crc32c_by(routine, 0, data.data(), split);
                EXPECT_EQ(crc32c_by(routine, first, data.data() + split, n - split), whole)
                    << n << " split at " << split << " by routine " << r;
            }
        }
    }
}

}  // namespace
