// SHA-256 as the standard gives it (FIPS 180-4) and HMAC over it (RFC 2104).
#include "platform/keyed_hash.h"

#include <cstring>

namespace {

// Computes SHA-256 digests in one call and builds the keyed hash from two of them. sha256 feeds
// the whole 64-byte blocks of its input to compress, then a padded tail, and writes the eight
// state words out as bytes. hmac_sha256 runs sha256 over the padded key and message, then over the
// differently padded key and that first digest. The state lives on the caller's stack, so nothing
// is kept between calls.
constexpr size_t BLOCK_BYTES = 64;
constexpr uint8_t INNER_PAD = 0x36, OUTER_PAD = 0x5c;

constexpr uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t INITIAL_STATE[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value; the callers
// here pass constants from 2 to 25.
uint32_t rotate_right(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Mixes one 64-byte block into the state in place; the block must have 64 readable bytes.
void compress(uint32_t state[8], const uint8_t* block) {
    uint32_t w[64];
    // Words are read with the highest byte first whatever the machine's byte order: 61 62 63 80 in
    // hexadecimal become 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    // Each further word depends on words 2, 7, 15 and 16 places back, so they must be filled in
    // rising order. Sums wrap modulo 2^32, as the algorithm requires.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25)) + ((e & f) ^ (~e & g)) +
                      ROUND_CONSTANTS[i] + w[i];
        uint32_t t2 = (rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move from the last to the first so that each takes its neighbour's old
        // value; e must be set before d is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    uint32_t result[8] = {a, b, c, d, e, f, g, h};
    // Adding to the former state, not replacing it, chains this block to those before it.
    for (int i = 0; i < 8; ++i) state[i] += result[i];
}

}  // namespace

Digest256 sha256(std::string_view data) {
    uint32_t state[8];
    std::memcpy(state, INITIAL_STATE, sizeof state);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    // Rounded down to full blocks: 150 bytes give 128 here and leave 22 for the tail.
    size_t whole = data.size() / BLOCK_BYTES * BLOCK_BYTES;
    for (size_t at = 0; at < whole; at += BLOCK_BYTES) compress(state, bytes + at);
    // The rest, the 0x80 marker and the length in bits take one block or two.
    uint8_t tail[2 * BLOCK_BYTES] = {};
    size_t rest = data.size() - whole;
    std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // A rest of 55 bytes just fits one block (55 + 1 + 8 = 64); with 56 the length no longer fits
    // and a second block is needed.
    size_t tail_length = rest + 1 + 8 <= BLOCK_BYTES ? BLOCK_BYTES : 2 * BLOCK_BYTES;
    uint64_t bits = uint64_t(data.size()) * 8;
    // The bit count fills the last eight bytes, highest byte first; a 3-byte input has 24 bits, so
    // the final byte is 0x18.
    for (int i = 0; i < 8; ++i) tail[tail_length - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t at = 0; at < tail_length; at += BLOCK_BYTES) compress(state, tail + at);
    Digest256 digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[size_t(4 * i + j)] = uint8_t(state[i] >> (24 - 8 * j));
    return digest;
}

Digest256 hmac_sha256(std::string_view key, std::string_view message) {
    std::string block(BLOCK_BYTES, '\0');
    // A key of up to 64 bytes is used as it is and filled up with zero bytes; a longer one is
    // replaced by its 32-byte digest first.
    if (key.size() > BLOCK_BYTES) {
        Digest256 short_key = sha256(key);
        std::memcpy(block.data(), short_key.data(), short_key.size());
    } else {
        std::memcpy(block.data(), key.data(), key.size());
    }
    std::string inner = block, outer = block;
    for (char& c : inner) c = char(uint8_t(c) ^ INNER_PAD);
    for (char& c : outer) c = char(uint8_t(c) ^ OUTER_PAD);
    // append changes inner itself, which is not needed again. The outer hash then covers 64 + 32 =
    // 96 bytes.
    Digest256 inner_digest = sha256(inner.append(message));
    return sha256(outer.append(reinterpret_cast<const char*>(inner_digest.data()), inner_digest.size()));
}

std::string hex_of(const Digest256& digest) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        // The high half of the byte comes first, so 0xa5 is written "a5".
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}
