// CRC-32C by the processor's instruction or by eight tables.
#include "common/crc32c.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t POLYNOMIAL = 0x82F63B78;  // reflected

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables make_tables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (POLYNOMIAL & (0u - (c & 1)));
        t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables TABLES = make_tables();

uint32_t table_crc(uint32_t crc, const uint8_t* p, size_t n) {
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        word ^= crc;
        crc = TABLES[7][word & 0xFF] ^ TABLES[6][(word >> 8) & 0xFF] ^ TABLES[5][(word >> 16) & 0xFF] ^
              TABLES[4][(word >> 24) & 0xFF] ^ TABLES[3][(word >> 32) & 0xFF] ^ TABLES[2][(word >> 40) & 0xFF] ^
              TABLES[1][(word >> 48) & 0xFF] ^ TABLES[0][word >> 56];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ TABLES[0][(crc ^ *p++) & 0xFF];
    return crc;
}

// The product of two polynomials modulo the CRC's, in the reflected order
// of the register.
constexpr uint32_t multiply_modulo(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ POLYNOMIAL : b >> 1;
    }
    return product;
}

// Three lanes of this many bytes run at once, since the instruction takes
// three cycles but a new one may start every cycle.
constexpr size_t LANE_BYTES = 4096;

// x to the power 8 × LANE_BYTES: multiplying a register by it moves it past
// a lane of zero bytes.
constexpr uint32_t lane_shift() {
    uint32_t power = 1u << 31;  // 1
    uint32_t x8 = 1u << 23;     // x^8
    for (size_t i = 0; i < LANE_BYTES; ++i) power = multiply_modulo(power, x8);
    return power;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("sse4.2"))) uint32_t instruction_crc(uint32_t crc, const uint8_t* p, size_t n) {
    static constexpr uint32_t SHIFT = lane_shift();
    uint64_t c = crc;
    while (n >= 3 * LANE_BYTES) {
        uint64_t c1 = 0, c2 = 0;
        for (size_t i = 0; i < LANE_BYTES; i += 8) {
            uint64_t w0, w1, w2;
            std::memcpy(&w0, p + i, 8);
            std::memcpy(&w1, p + LANE_BYTES + i, 8);
            std::memcpy(&w2, p + 2 * LANE_BYTES + i, 8);
            c = __builtin_ia32_crc32di(c, w0);
            c1 = __builtin_ia32_crc32di(c1, w1);
            c2 = __builtin_ia32_crc32di(c2, w2);
        }
        uint32_t joined = multiply_modulo(SHIFT, uint32_t(c)) ^ uint32_t(c1);
        c = multiply_modulo(SHIFT, joined) ^ uint32_t(c2);
        p += 3 * LANE_BYTES;
        n -= 3 * LANE_BYTES;
    }
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        c = __builtin_ia32_crc32di(c, word);
        p += 8;
        n -= 8;
    }
    uint32_t c32 = uint32_t(c);
    while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}

bool has_instruction() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

}  // namespace

uint32_t crc32c_portable(uint32_t crc, const void* data, size_t length) {
    return ~table_crc(~crc, static_cast<const uint8_t*>(data), length);
}

uint32_t crc32c(uint32_t crc, const void* data, size_t length) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_instruction()) return ~instruction_crc(~crc, static_cast<const uint8_t*>(data), length);
#endif
    return crc32c_portable(crc, data, length);
}
