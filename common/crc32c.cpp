// CRC-32C by the processor's carry-less multiply and CRC instructions, or
// by eight tables.
#include "common/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && defined(__GNUC__)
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

// x to the power n modulo the CRC's polynomial, in the register's order.
constexpr uint32_t x_power(unsigned n) {
    uint32_t power = 1u << 31;  // 1
    for (unsigned i = 0; i < n; ++i) power = multiply_modulo(power, 1u << 30);
    return power;
}

// The carry-less multipliers that move a 64-bit half of a 128-bit lane
// `bits` further on: the earlier half (the lane's low quadword, of higher
// degree) by x^(bits+32), the later by x^(bits-32); each shifted by one for
// the reflected order of the product.
constexpr uint64_t fold_multiplier(unsigned power) { return uint64_t(x_power(power)) << 1; }
constexpr uint64_t FOLD_512_EARLY = fold_multiplier(512 + 32), FOLD_512_LATE = fold_multiplier(512 - 32);
constexpr uint64_t FOLD_128_EARLY = fold_multiplier(128 + 32), FOLD_128_LATE = fold_multiplier(128 - 32);
constexpr uint64_t FOLD_256_EARLY = fold_multiplier(256 + 32), FOLD_256_LATE = fold_multiplier(256 - 32);
constexpr uint64_t FOLD_384_EARLY = fold_multiplier(384 + 32), FOLD_384_LATE = fold_multiplier(384 - 32);
constexpr uint64_t FOLD_2048_EARLY = fold_multiplier(2048 + 32), FOLD_2048_LATE = fold_multiplier(2048 - 32);

__attribute__((target("sse4.2"))) uint32_t instruction_crc(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = crc;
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

// Folds a 128-bit lane `x` over the distance the multipliers `k` move it.
__attribute__((target("sse4.2,pclmul"))) inline __m128i fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x10), _mm_clmulepi64_si128(x, k, 0x01));
}

// The lane `x` folded forward over the `n` bytes (fewer than 64) at `p`
// that follow it, 16 at a time, and the CRC of what is left.
__attribute__((target("sse4.2,pclmul"))) uint32_t finish_lane(__m128i x, const uint8_t* p, size_t n) {
    const __m128i by_one = _mm_set_epi64x(int64_t(FOLD_128_EARLY), int64_t(FOLD_128_LATE));
    while (n >= 16) {
        x = _mm_xor_si128(fold(x, by_one), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        n -= 16;
    }
    uint8_t lane[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), x);
    return instruction_crc(instruction_crc(0, lane, sizeof lane), p, n);
}

// Long runs: four lanes folded forward 64 bytes at a time by carry-less
// multiplication, which the processor does faster than its CRC
// instruction, then folded into one; the CRC instruction takes the lane
// left (whose CRC from zero is that of everything folded into it) and the
// tail.
__attribute__((target("sse4.2,pclmul"))) uint32_t folding_crc(uint32_t crc, const uint8_t* p, size_t n) {
    if (n < 128) return instruction_crc(crc, p, n);
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const __m128i by_four = _mm_set_epi64x(int64_t(FOLD_512_EARLY), int64_t(FOLD_512_LATE));
    const __m128i by_one = _mm_set_epi64x(int64_t(FOLD_128_EARLY), int64_t(FOLD_128_LATE));
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = _mm_xor_si128(fold(x0, by_four), load(p));
        x1 = _mm_xor_si128(fold(x1, by_four), load(p + 16));
        x2 = _mm_xor_si128(fold(x2, by_four), load(p + 32));
        x3 = _mm_xor_si128(fold(x3, by_four), load(p + 48));
        p += 64;
        n -= 64;
    }
    x1 = _mm_xor_si128(fold(x0, by_one), x1);
    x2 = _mm_xor_si128(fold(x1, by_one), x2);
    x3 = _mm_xor_si128(fold(x2, by_one), x3);
    return finish_lane(x3, p, n);
}

__attribute__((target("avx512f"))) inline __m512i load_wide(const uint8_t* at) { return _mm512_loadu_si512(at); }

// Folds each of the four lanes of `x` over the distance the multipliers `k`
// (the same in every lane) move it.
__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i fold_wide(__m512i x, __m512i k) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x10), _mm512_clmulepi64_epi128(x, k, 0x01));
}

// Long runs where the processor multiplies four lanes in one instruction:
// four 64-byte registers of four lanes each folded forward 256 bytes at a
// time, then folded into one register and its four lanes into one.
__attribute__((target("sse4.2,pclmul,avx512f,vpclmulqdq"))) uint32_t wide_folding_crc(uint32_t crc, const uint8_t* p,
                                                                                      size_t n) {
    if (n < 512) return folding_crc(crc, p, n);
    const auto early = int64_t(FOLD_2048_EARLY), late = int64_t(FOLD_2048_LATE);
    const __m512i by_sixteen = _mm512_set_epi64(early, late, early, late, early, late, early, late);
    const auto early4 = int64_t(FOLD_512_EARLY), late4 = int64_t(FOLD_512_LATE);
    const __m512i by_four = _mm512_set_epi64(early4, late4, early4, late4, early4, late4, early4, late4);
    __m512i x0 = _mm512_xor_si512(load_wide(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(crc))));
    __m512i x1 = load_wide(p + 64), x2 = load_wide(p + 128), x3 = load_wide(p + 192);
    p += 256;
    n -= 256;
    while (n >= 256) {
        x0 = _mm512_xor_si512(fold_wide(x0, by_sixteen), load_wide(p));
        x1 = _mm512_xor_si512(fold_wide(x1, by_sixteen), load_wide(p + 64));
        x2 = _mm512_xor_si512(fold_wide(x2, by_sixteen), load_wide(p + 128));
        x3 = _mm512_xor_si512(fold_wide(x3, by_sixteen), load_wide(p + 192));
        p += 256;
        n -= 256;
    }
    x1 = _mm512_xor_si512(fold_wide(x0, by_four), x1);
    x2 = _mm512_xor_si512(fold_wide(x1, by_four), x2);
    x3 = _mm512_xor_si512(fold_wide(x2, by_four), x3);
    const __m128i by_three = _mm_set_epi64x(int64_t(FOLD_384_EARLY), int64_t(FOLD_384_LATE));
    const __m128i by_two = _mm_set_epi64x(int64_t(FOLD_256_EARLY), int64_t(FOLD_256_LATE));
    const __m128i by_one = _mm_set_epi64x(int64_t(FOLD_128_EARLY), int64_t(FOLD_128_LATE));
    uint8_t lanes[64];
    _mm512_storeu_si512(lanes, x3);
    auto lane_at = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 16 * i)); };
    __m128i lane = _mm_xor_si128(_mm_xor_si128(fold(lane_at(0), by_three), fold(lane_at(1), by_two)),
                                 _mm_xor_si128(fold(lane_at(2), by_one), lane_at(3)));
    return finish_lane(lane, p, n);
}

bool has_instruction() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}

bool has_wide_carry_less_multiply() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}

bool has_carry_less_multiply() {
    static const bool has = __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul");
    return has;
}
#endif

}  // namespace

uint32_t crc32c_portable(uint32_t crc, const void* data, size_t length) {
    return crc32c_by(CRC32C_TABLE, crc, data, length);
}

bool crc32c_runs(Crc32cRoutine routine) {
#if defined(__x86_64__) && defined(__GNUC__)
    switch (routine) {
        case CRC32C_WIDE_FOLDING:
            return has_carry_less_multiply() && has_wide_carry_less_multiply();
        case CRC32C_FOLDING:
            return has_carry_less_multiply();
        case CRC32C_INSTRUCTION:
            return has_instruction();
        default:
            break;
    }
#endif
    return routine == CRC32C_TABLE;
}

uint32_t crc32c_by(Crc32cRoutine routine, uint32_t crc, const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__) && defined(__GNUC__)
    switch (routine) {
        case CRC32C_WIDE_FOLDING:
            return ~wide_folding_crc(~crc, p, length);
        case CRC32C_FOLDING:
            return ~folding_crc(~crc, p, length);
        case CRC32C_INSTRUCTION:
            return ~instruction_crc(~crc, p, length);
        default:
            break;
    }
#endif
    return ~table_crc(~crc, p, length);
}

uint32_t crc32c(uint32_t crc, const void* data, size_t length) {
    static const Crc32cRoutine fastest = [] {
        int r = 0;
        while (!crc32c_runs(Crc32cRoutine(r))) ++r;
        return Crc32cRoutine(r);
    }();
    return crc32c_by(fastest, crc, data, length);
}
