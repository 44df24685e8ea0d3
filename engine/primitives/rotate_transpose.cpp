// Rotate, reverse and transpose, and the unchanged copy of the right
// argument.
//
// All three rearrange whole elements along computed positions: a vector
// along an axis is a run of elements `stride` apart, and transpose walks
// its result in row-major order with an odometer over the result axes
// whose source position is the sum of each counter times its summed
// stride.  The element moves are typed loops (block moves where both runs
// are contiguous; Boolean data bit by bit or as bit runs); the planes of a
// transpose go in square tiles, Boolean ones as 64 by 64 bit squares
// transposed within words.
#include "engine/primitives/rotate_transpose.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/multiversion.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"

namespace {

// Bytes along one side of a tile of a transposed plane: each of the tile's
// rows in the result and each of the source lines it reads is about one
// cache line, so a tile's reads and writes stay in the first-level cache.
constexpr uint64_t TRANSPOSE_TILE_BYTES = 64;
// Elements along one side of the blocks that the tiles are grouped in.
constexpr uint64_t TRANSPOSE_BLOCK = 256;
// A word plane of at least this many bytes is written past the caches, on
// processors whose stores can do that.
constexpr uint64_t TRANSPOSE_STREAM_BYTES = uint64_t(4) << 20;
#if defined(__SSE2__)
constexpr bool STORES_PAST_CACHES = true;
#else
constexpr bool STORES_PAST_CACHES = false;
#endif
// Boolean planes go in squares of 64 by 64 bits, one word per row.
constexpr unsigned BIT_TILE = 64;

struct Wide {
    uint64_t word[2];
};

// The data areas of the right argument and of the result, of one type.
struct Areas {
    uint64_t from;
    uint64_t to;
    uint8_t type;
};

template <class T>
void copy_strided(uint64_t to, uint64_t j, int64_t j_step, uint64_t from, uint64_t i, int64_t i_step, uint64_t n,
                  Workspace* ws) {
    if (i_step == 1 && j_step == 1) {
        std::memmove(ws_ptr(ws, to + j * sizeof(T)), ws_ptr(ws, from + i * sizeof(T)), n * sizeof(T));
        return;
    }
    T* d = reinterpret_cast<T*>(ws_ptr(ws, to));
    const T* s = reinterpret_cast<const T*>(ws_ptr(ws, from));
    if (i_step == 1 && j_step == -1) {
        // A reversed run: the compiler vectorises the loop with both
        // positions counted from its start.
        const T* source = s + i;
        T* last = d + j;
        for (uint64_t k = 0; k < n; ++k) *(last - k) = source[k];
        return;
    }
    for (uint64_t k = 0; k < n; ++k, i += uint64_t(i_step), j += uint64_t(j_step)) d[j] = s[i];
}

// The 64 bits of v in the opposite order.
inline uint64_t reversed_bits(uint64_t v) {
    v = __builtin_bswap64(v);
    v = (v >> 4 & 0x0F0F0F0F0F0F0F0F) | (v & 0x0F0F0F0F0F0F0F0F) << 4;
    v = (v >> 2 & 0x3333333333333333) | (v & 0x3333333333333333) << 2;
    return (v >> 1 & 0x5555555555555555) | (v & 0x5555555555555555) << 1;
}

// Copies n elements: source element i, i + i_step, ... to result element
// j, j + j_step, ...
void copy_elements(const Areas& a, uint64_t i, int64_t i_step, uint64_t j, int64_t j_step, uint64_t n,
                   Workspace* ws) {
    if (n == 0) return;
    if (a.type == TYPE_BOOL) {
        if (i_step == 1 && j_step == 1) {
            copy_bits(a.to, j, a.from, i, n, ws);
            return;
        }
        if (i_step == 1 && j_step == -1) {
            // A reversed run: up to 64 source bits at a time, reversed in
            // a word, end at result element j − k.
            for (uint64_t k = 0; k < n; k += 64) {
                unsigned c = unsigned(std::min<uint64_t>(64, n - k));
                store_bits(a.to, j - k - (c - 1), reversed_bits(fetch_bits(a.from, i + k, c, ws)) << (64 - c), c, ws);
            }
            return;
        }
        const uint64_t* s = reinterpret_cast<const uint64_t*>(ws_ptr(ws, a.from));
        uint64_t* d = reinterpret_cast<uint64_t*>(ws_ptr(ws, a.to));
        for (uint64_t k = 0; k < n; ++k, i += uint64_t(i_step), j += uint64_t(j_step))
            set_bool_element(d, j, bool_element(s, i));
        return;
    }
    switch (element_size_of_type(a.type)) {
        case 1: copy_strided<uint8_t>(a.to, j, j_step, a.from, i, i_step, n, ws); return;
        case 16: copy_strided<Wide>(a.to, j, j_step, a.from, i, i_step, n, ws); return;
        default: copy_strided<uint64_t>(a.to, j, j_step, a.from, i, i_step, n, ws); return;
    }
}

// Copies as copy_elements does, a poll's block at a time, counting the
// elements towards the next poll: for runs as long as the data makes them,
// and for many short ones.
void copy_elements_polled(const Areas& a, uint64_t i, int64_t i_step, uint64_t j, int64_t j_step, uint64_t n,
                          WorkPoll& poll, Workspace* ws) {
    while (n > 0) {
        uint64_t k = std::min(n, WORK_POLL_BLOCK);
        copy_elements(a, i, i_step, j, j_step, k, ws);
        poll.count(k);
        i += k * uint64_t(i_step);
        j += k * uint64_t(j_step);
        n -= k;
    }
}

// The data areas after the result has been allocated; a Boolean result's
// last word is cleared, since its elements are set one by one.
Areas areas_of_result(uint64_t count, Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    Areas a{right + array_data_offset(ws, right), result + array_data_offset(ws, result), array_type(ws, result)};
    if (a.type == TYPE_BOOL && count != 0) ws_store<uint64_t>(ws, a.to + data_bytes_for(TYPE_BOOL, count) - 8, 0);
    return a;
}

// A result like the right argument (type, shape, item area), its shape
// copied; returns the element count.
uint64_t alloc_same_as_right(Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank_field = array_rank_field(ws, right);
    uint64_t count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    uint64_t result = alloc_like_right(count, rank_field, array_type(ws, right), ws);
    std::memcpy(array_shape(ws, result), array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS)),
                2 * uint64_t(rank_field));
    return count;
}

// Four words and sixteen bytes held in one vector register each (two
// halves of one without AVX2), moved in and out with memcpy, since data in
// the workspace is aligned only to its element.
typedef uint64_t Words4 __attribute__((vector_size(32)));
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Element (i, j) of a square of TRANSPOSE_TILE_BYTES / 8 words at `to`
// (rows `to_step` apart) is element (j, i) of the square at `from` (rows
// `from_step` apart), the square taken as 4 by 4 words in registers: pairs
// of rows are interleaved within each half of a register, then the halves
// are exchanged.  Streamed, the rows are written past the caches: each row
// of the square must then be one whole cache line.
template <bool STREAM>
inline void transpose_word_square(uint64_t* to, uint64_t to_step, const uint64_t* from, uint64_t from_step) {
    constexpr uint64_t side = 4;
    for (uint64_t i0 = 0; i0 < TRANSPOSE_TILE_BYTES / 8; i0 += side) {
        for (uint64_t j0 = 0; j0 < TRANSPOSE_TILE_BYTES / 8; j0 += side) {
            const uint64_t* s = from + j0 * from_step + i0;
            Words4 a, b, c, d;
            std::memcpy(&a, s, sizeof a);
            std::memcpy(&b, s + from_step, sizeof b);
            std::memcpy(&c, s + 2 * from_step, sizeof c);
            std::memcpy(&d, s + 3 * from_step, sizeof d);
            Words4 ab_even = __builtin_shufflevector(a, b, 0, 4, 2, 6);
            Words4 ab_odd = __builtin_shufflevector(a, b, 1, 5, 3, 7);
            Words4 cd_even = __builtin_shufflevector(c, d, 0, 4, 2, 6);
            Words4 cd_odd = __builtin_shufflevector(c, d, 1, 5, 3, 7);
            Words4 row[side] = {__builtin_shufflevector(ab_even, cd_even, 0, 1, 4, 5),
                                __builtin_shufflevector(ab_odd, cd_odd, 0, 1, 4, 5),
                                __builtin_shufflevector(ab_even, cd_even, 2, 3, 6, 7),
                                __builtin_shufflevector(ab_odd, cd_odd, 2, 3, 6, 7)};
            uint64_t* t = to + i0 * to_step + j0;
            for (uint64_t i = 0; i < side; ++i) {
#if defined(__SSE2__)
                if constexpr (STREAM) {
                    _mm_stream_si128(reinterpret_cast<__m128i*>(t + i * to_step),
                                     __m128i(__builtin_shufflevector(row[i], row[i], 0, 1)));
                    _mm_stream_si128(reinterpret_cast<__m128i*>(t + i * to_step + 2),
                                     __m128i(__builtin_shufflevector(row[i], row[i], 2, 3)));
                    continue;
                }
#endif
                std::memcpy(t + i * to_step, &row[i], sizeof row[i]);
            }
        }
    }
}

// One round of the byte square's transpose: row k interleaved with row
// k + 8 into rows 2k and 2k + 1.
inline void interleave_byte_rows(Bytes16* to, const Bytes16* from) {
#pragma GCC unroll 8
    for (uint64_t k = 0; k < 8; ++k) {
        to[2 * k] = __builtin_shufflevector(from[k], from[k + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7,
                                            23);
        to[2 * k + 1] = __builtin_shufflevector(from[k], from[k + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                                14, 30, 15, 31);
    }
}

// The same for bytes, 16 by 16 at a time: four rounds that interleave row
// k with row k + 8 into rows 2k and 2k + 1 each rotate an element's row
// and column bits by one place, and four such rotations exchange them.
inline void transpose_byte_square(uint8_t* to, uint64_t to_step, const uint8_t* from, uint64_t from_step) {
    constexpr uint64_t side = 16;
    for (uint64_t i0 = 0; i0 < TRANSPOSE_TILE_BYTES; i0 += side) {
        for (uint64_t j0 = 0; j0 < TRANSPOSE_TILE_BYTES; j0 += side) {
            Bytes16 x[side], y[side];
#pragma GCC unroll 16
            for (uint64_t k = 0; k < side; ++k) std::memcpy(&x[k], from + (j0 + k) * from_step + i0, sizeof x[k]);
#pragma GCC unroll 2
            for (unsigned round = 0; round < 2; ++round) {
                interleave_byte_rows(y, x);
                interleave_byte_rows(x, y);
            }
#pragma GCC unroll 16
            for (uint64_t k = 0; k < side; ++k) std::memcpy(to + (i0 + k) * to_step + j0, &x[k], sizeof x[k]);
        }
    }
}

// Rows r1 up to r_end of one plane of a transpose whose last axis steps
// through the source: result element (r, c), at r × columns + c of `to`,
// is source element r × row_step + c × column_step of `from`.  The band
// goes in blocks of TRANSPOSE_BLOCK columns, whose source rows stay within
// a few hundred pages while the block is written, each block in square
// tiles of a side fixed at compile time; the tiles at the plane's right
// and lower edges are cut to fit.  A whole tile of bytes whose source rows
// are runs (row step 1) is transposed in registers, any other one element
// by element, the compiler unrolling a whole tile's moves.
template <class T, bool ROW_STEP_ONE>
inline void transpose_band(T* to, const T* from, uint64_t r1, uint64_t r_end, uint64_t columns, uint64_t row_step,
                           uint64_t column_step) {
    constexpr uint64_t side = std::max<uint64_t>(TRANSPOSE_TILE_BYTES / sizeof(T), 4);
    static_assert(TRANSPOSE_BLOCK % side == 0);
    for (uint64_t c1 = 0; c1 < columns; c1 += TRANSPOSE_BLOCK) {
        uint64_t c_end = std::min(columns, c1 + TRANSPOSE_BLOCK);
        for (uint64_t r0 = r1; r0 < r_end; r0 += side) {
            uint64_t height = std::min(side, r_end - r0);
            for (uint64_t c0 = c1; c0 < c_end; c0 += side) {
                uint64_t width = std::min(side, c_end - c0);
                T* d = to + r0 * columns + c0;
                const T* s = from + r0 * row_step + c0 * column_step;
                if (height == side && width == side) {
                    if constexpr (ROW_STEP_ONE) {
                        transpose_byte_square(d, columns, s, column_step);
                    } else {
                        for (uint64_t i = 0; i < side; ++i)
                            for (uint64_t j = 0; j < side; ++j) d[i * columns + j] = s[i * row_step + j * column_step];
                    }
                } else {
                    for (uint64_t i = 0; i < height; ++i)
                        for (uint64_t j = 0; j < width; ++j) d[i * columns + j] = s[i * row_step + j * column_step];
                }
            }
        }
    }
}

// Whole squares of the columns c_begin up to c_end of the first
// `rows` rows (both whole numbers of squares) of a word plane whose source
// rows are runs (row step 1), a strip of squares at a time from the top
// down: the strip reads its source lines each from its start to its end.
KOVA_MULTIVERSION_FLATTEN
void transpose_word_strips(uint64_t* to, const uint64_t* from, uint64_t rows, uint64_t columns, uint64_t c_begin,
                           uint64_t c_end, uint64_t column_step, bool streaming) {
    constexpr uint64_t side = TRANSPOSE_TILE_BYTES / 8;
    for (uint64_t c0 = c_begin; c0 < c_end; c0 += side) {
        for (uint64_t r0 = 0; r0 < rows; r0 += side) {
            uint64_t* d = to + r0 * columns + c0;
            const uint64_t* s = from + r0 + c0 * column_step;
            if (streaming) {
                transpose_word_square<true>(d, columns, s, column_step);
            } else {
                transpose_word_square<false>(d, columns, s, column_step);
            }
        }
    }
}

KOVA_MULTIVERSION_FLATTEN
void transpose_byte_band(uint8_t* to, const uint8_t* from, uint64_t r1, uint64_t r_end, uint64_t columns,
                         uint64_t column_step) {
    transpose_band<uint8_t, true>(to, from, r1, r_end, columns, 1, column_step);
}

// Result elements r_begin ≤ r < r_end, c_begin ≤ c < c_end of a plane,
// one by one (see transpose_band).
template <class T>
void transpose_rectangle(T* to, const T* from, uint64_t r_begin, uint64_t r_end, uint64_t c_begin, uint64_t c_end,
                         uint64_t columns, uint64_t row_step, uint64_t column_step) {
    for (uint64_t r = r_begin; r < r_end; ++r)
        for (uint64_t c = c_begin; c < c_end; ++c) to[r * columns + c] = from[r * row_step + c * column_step];
}

// A word plane whose source rows are runs (row step 1), in strips of
// squares (see transpose_word_strips).  When every result row is a whole
// number of squares the strips start at the first column whose rows begin
// cache lines, and a large plane's squares are streamed: each of their
// rows is one whole line that nothing reads soon.  The columns before and
// after the strips and the rows below them go one by one.
void transpose_word_plane(uint64_t* to, const uint64_t* from, uint64_t rows, uint64_t columns,
                          uint64_t column_step, uint64_t& since_poll, Workspace* ws) {
    constexpr uint64_t side = TRANSPOSE_TILE_BYTES / 8;
    bool whole_lines = columns % side == 0;
    uint64_t c_begin = 0;
    if (whole_lines) c_begin = (side - reinterpret_cast<uintptr_t>(to) / 8 % side) % side;
    c_begin = std::min(c_begin, columns);
    uint64_t c_end = c_begin + (columns - c_begin) / side * side;
    uint64_t full_rows = rows / side * side;
    bool streaming = STORES_PAST_CACHES && whole_lines && rows * columns * 8 >= TRANSPOSE_STREAM_BYTES;
    for (uint64_t c1 = c_begin; c1 < c_end; c1 += TRANSPOSE_BLOCK) {
        uint64_t c2 = std::min(c_end, c1 + TRANSPOSE_BLOCK);
        multiversioned(&transpose_word_strips)(to, from, full_rows, columns, c1, c2, column_step, streaming);
        poll_after_elements(since_poll, full_rows * (c2 - c1), ws);
    }
#if defined(__SSE2__)
    if (streaming) _mm_sfence();
#endif
    transpose_rectangle(to, from, 0, rows, 0, c_begin, columns, 1, column_step);
    transpose_rectangle(to, from, 0, rows, c_end, columns, columns, 1, column_step);
    transpose_rectangle(to, from, full_rows, rows, c_begin, c_end, columns, 1, column_step);
    poll_after_elements(since_poll, rows * columns - full_rows * (c_end - c_begin), ws);
}

// One plane of a transpose (see transpose_band), a band of
// TRANSPOSE_BLOCK rows at a time.
template <class T>
void transpose_plane(T* to, const T* from, uint64_t rows, uint64_t columns, uint64_t row_step, uint64_t column_step,
                     uint64_t& since_poll, Workspace* ws) {
    if constexpr (std::is_same_v<T, uint64_t>) {
        if (row_step == 1) {
            transpose_word_plane(to, from, rows, columns, column_step, since_poll, ws);
            return;
        }
    }
    for (uint64_t r1 = 0; r1 < rows; r1 += TRANSPOSE_BLOCK) {
        uint64_t r_end = std::min(rows, r1 + TRANSPOSE_BLOCK);
        if constexpr (std::is_same_v<T, uint8_t>) {
            if (row_step == 1) {
                multiversioned(&transpose_byte_band)(to, from, r1, r_end, columns, column_step);
            } else {
                transpose_band<T, false>(to, from, r1, r_end, columns, row_step, column_step);
            }
        } else {
            transpose_band<T, false>(to, from, r1, r_end, columns, row_step, column_step);
        }
        poll_after_elements(since_poll, (r_end - r1) * columns, ws);
    }
}

// Exchanges, in every pair of rows k and k + J (k with bit J clear), the
// bits that `mask` picks from row k's lower half of each 2J-bit block with
// those of row k + J's upper half: rows J apart are runs of J words, taken
// four at a time in a vector register when J allows.
template <unsigned J>
inline void swap_bit_blocks(uint64_t (&m)[BIT_TILE], uint64_t mask) {
    for (unsigned base = 0; base < BIT_TILE; base += 2 * J) {
        if constexpr (J % 4 == 0) {
            for (unsigned k = base; k < base + J; k += 4) {
                Words4 low, high;
                std::memcpy(&low, &m[k], sizeof low);
                std::memcpy(&high, &m[k + J], sizeof high);
                Words4 t = (low ^ (high >> J)) & mask;
                low ^= t;
                high ^= t << J;
                std::memcpy(&m[k], &low, sizeof low);
                std::memcpy(&m[k + J], &high, sizeof high);
            }
        } else {
            for (unsigned k = base; k < base + J; ++k) {
                uint64_t t = (m[k] ^ (m[k + J] >> J)) & mask;
                m[k] ^= t;
                m[k + J] ^= t << J;
            }
        }
    }
}

// Transposes the 64 by 64 bit matrix whose row i is word i (column j is
// bit 63 − j): the two off-diagonal blocks are swapped at every scale,
// from halves down to single bits.
inline void transpose_bit_square(uint64_t (&m)[BIT_TILE]) {
    swap_bit_blocks<32>(m, 0x00000000FFFFFFFF);
    swap_bit_blocks<16>(m, 0x0000FFFF0000FFFF);
    swap_bit_blocks<8>(m, 0x00FF00FF00FF00FF);
    swap_bit_blocks<4>(m, 0x0F0F0F0F0F0F0F0F);
    swap_bit_blocks<2>(m, 0x3333333333333333);
    swap_bit_blocks<1>(m, 0x5555555555555555);
}

// The 64 bits from bit p of `words` (all within them), the first on top.
inline uint64_t whole_word_at(const uint64_t* words, uint64_t p) {
    uint64_t w = p / 64;
    unsigned offset = unsigned(p % 64);
    if (offset == 0) return words[w];
    return words[w] << offset | words[w + 1] >> (64 - offset);
}

// Writes the 64 bits of v at bit p of `words`, keeping the bits around
// them.
inline void put_whole_word_at(uint64_t* words, uint64_t p, uint64_t v) {
    uint64_t w = p / 64;
    unsigned offset = unsigned(p % 64);
    if (offset == 0) {
        words[w] = v;
        return;
    }
    uint64_t kept = ~uint64_t(0) >> offset;
    words[w] = (words[w] & ~kept) | v >> offset;
    words[w + 1] = (words[w + 1] & kept) | v << (64 - offset);
}

// `count` whole squares side by side (see transpose_bit_plane): the first
// reads its source runs from bit `first` on, runs `column_step` apart,
// and writes its result runs from bit `target` on, runs `columns` apart.
KOVA_MULTIVERSION_FLATTEN
void transpose_bit_squares(uint64_t* to, const uint64_t* from, uint64_t first, uint64_t target, uint64_t count,
                           uint64_t columns, uint64_t column_step) {
    uint64_t m[BIT_TILE];
    for (uint64_t q = 0; q < count; ++q, first += BIT_TILE * column_step, target += BIT_TILE) {
        for (unsigned j = 0; j < BIT_TILE; ++j) m[j] = whole_word_at(from, first + j * column_step);
        transpose_bit_square(m);
        for (unsigned i = 0; i < BIT_TILE; ++i) put_whole_word_at(to, target + i * columns, m[i]);
    }
}

// A Boolean plane whose rows are runs of consecutive source bits (row step
// 1): 64 source runs are read into a square of words, transposed and
// written out as 64 result runs.  A band's whole squares go together (see
// transpose_bit_squares), the squares cut by the plane's edges through the
// general bit moves.  Bit positions are counted from the data areas of
// `a`.
void transpose_bit_plane(const Areas& a, uint64_t plane, uint64_t origin, uint64_t rows, uint64_t columns,
                         uint64_t column_step, uint64_t& since_poll, Workspace* ws) {
    uint64_t m[BIT_TILE];
    const uint64_t* from = reinterpret_cast<const uint64_t*>(ws_ptr(ws, a.from));
    uint64_t* to = reinterpret_cast<uint64_t*>(ws_ptr(ws, a.to));
    for (uint64_t r0 = 0; r0 < rows; r0 += BIT_TILE) {
        unsigned height = unsigned(std::min<uint64_t>(BIT_TILE, rows - r0));
        uint64_t whole = height == BIT_TILE ? columns / BIT_TILE : 0;
        multiversioned(&transpose_bit_squares)(to, from, origin + r0, plane + r0 * columns, whole, columns,
                                               column_step);
        for (uint64_t c0 = whole * BIT_TILE; c0 < columns; c0 += BIT_TILE) {
            unsigned width = unsigned(std::min<uint64_t>(BIT_TILE, columns - c0));
            uint64_t first = origin + r0 + c0 * column_step;
            uint64_t target = plane + r0 * columns + c0;
            for (unsigned j = 0; j < BIT_TILE; ++j)
                m[j] = j < width ? fetch_bits(a.from, first + j * column_step, height, ws) : 0;
            transpose_bit_square(m);
            for (unsigned i = 0; i < height; ++i) store_bits(a.to, target + i * columns, m[i], width, ws);
        }
        poll_after_elements(since_poll, height * columns, ws);
    }
}

// One transposed plane of any type (see transpose_plane); `plane` and
// `origin` count elements from the data areas of `a`.
void transpose_plane_of(const Areas& a, uint64_t plane, uint64_t origin, uint64_t rows, uint64_t columns,
                        uint64_t row_step, uint64_t column_step, uint64_t& since_poll, Workspace* ws) {
    if (a.type == TYPE_BOOL) {
        if (row_step == 1) {
            transpose_bit_plane(a, plane, origin, rows, columns, column_step, since_poll, ws);
        } else {
            for (uint64_t r = 0; r < rows; ++r)
                copy_elements(a, origin + r * row_step, int64_t(column_step), plane + r * columns, 1, columns, ws);
            poll_after_elements(since_poll, rows * columns, ws);
        }
        return;
    }
    auto typed = [&](auto* t) {
        using T = std::remove_pointer_t<decltype(t)>;
        transpose_plane(reinterpret_cast<T*>(ws_ptr(ws, a.to)) + plane, reinterpret_cast<const T*>(ws_ptr(ws, a.from)) + origin,
                        rows, columns, row_step, column_step, since_poll, ws);
    };
    switch (element_size_of_type(a.type)) {
        case 1: typed(static_cast<uint8_t*>(nullptr)); return;
        case 16: typed(static_cast<Wide*>(nullptr)); return;
        default: typed(static_cast<uint64_t*>(nullptr)); return;
    }
}

// The residue of v modulo n (0 to n − 1, also for negative v).
uint64_t residue(int64_t v, uint64_t n) {
    int64_t r = v % int64_t(n);
    return uint64_t(r < 0 ? r + int64_t(n) : r);
}

// The general transpose: result axis j has the smallest length among the
// right argument's axes that `map` sends to it, and steps through the
// right argument by the sum of their strides.  The result is written in
// row-major order of its planes, an odometer counting the axes before the
// last two.
void transpose_by_map(const uint64_t* map, unsigned rank, unsigned result_rank, Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    const uint64_t* shape = array_shape(ws, right);
    uint64_t stride[MAX_RANK];
    uint64_t length[MAX_RANK];
    uint64_t step[MAX_RANK];
    std::fill_n(length, result_rank, ~uint64_t(0));
    std::fill_n(step, result_rank, 0);
    uint64_t s = 1;
    for (unsigned i = rank; i-- > 0;) {
        stride[i] = s;
        s *= shape[i];
    }
    for (unsigned i = 0; i < rank; ++i) {
        length[map[i]] = std::min(length[map[i]], shape[i]);
        step[map[i]] += stride[i];
    }

    uint8_t type = array_type(ws, right);
    // Each item of a nested argument goes to one entry at most.
    uint64_t room = gathered_result_room(shape_product(length, result_rank, ws), result_rank, block_size(ws, right));
    uint64_t count = alloc_shaped_result_in_room(type, result_rank, length, room, ws);
    if (count != 0) {
        Areas a = areas_of_result(count, ws);
        if (result_rank == 1) {
            WorkPoll poll(ws);
            copy_elements_polled(a, 0, int64_t(step[0]), 0, 1, count, poll, ws);
        } else {
            // Plane by plane over the last two result axes: rows that keep
            // the source's order are block moves, the others go in tiles.
            unsigned last = result_rank - 1;
            unsigned row_axis = last - 1;
            uint64_t rows = length[row_axis];
            uint64_t columns = length[last];
            uint64_t counter[MAX_RANK] = {};
            uint64_t since_poll = 0;
            for (uint64_t plane = 0; plane < count; plane += rows * columns) {
                uint64_t origin = 0;
                for (unsigned k = 0; k < row_axis; ++k) origin += counter[k] * step[k];
                if (step[last] == 1) {
                    // Rows of the source's order: block moves polled as
                    // they go, however long the plane.
                    WorkPoll poll(ws);
                    for (uint64_t r = 0; r < rows; ++r)
                        copy_elements_polled(a, origin + r * step[row_axis], 1, plane + r * columns, 1, columns, poll,
                                             ws);
                } else {
                    transpose_plane_of(a, plane, origin, rows, columns, step[row_axis], step[last], since_poll, ws);
                }
                for (unsigned k = row_axis; k-- > 0;) {
                    if (++counter[k] < length[k]) break;
                    counter[k] = 0;
                }
            }
        }
    }
    if (type == TYPE_NESTED) finish_nested_from_right(ws);
}

}  // namespace

uint64_t alloc_like_right(uint64_t count, unsigned rank_field, uint8_t type, Workspace* ws) {
    uint64_t extra = 0;
    uint64_t item_area = 0;
    if (type == TYPE_NESTED) {
        uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
        item_area = array_data_offset(ws, right) + 8 * cursor_at(ws, RIGHT_CURSOR_POS).count;
        extra = block_size(ws, right) - item_area;
    }
    alloc_final_array(int64_t(count), rank_field, type, extra, ws);
    uint64_t result = new_array_block(ws);
    if (extra != 0)
        std::memcpy(ws_ptr(ws, result + ws->new_extra_offset),
                    ws_ptr(ws, cursor_array(ws, RIGHT_CURSOR_POS) + item_area), extra);
    cursor_init_result(ws);
    return result;
}

unsigned copy_right_argument(Workspace* ws) {
    uint64_t count = alloc_same_as_right(ws);
    Areas a = areas_of_result(count, ws);
    for_polled_stretches(data_bytes_for(a.type, count), ws, [&](uint64_t from, uint64_t to) {
        std::memcpy(ws_ptr(ws, a.to + from), ws_ptr(ws, a.from + from), to - from);
    });
    return array_rank_field(ws, cursor_array(ws, RESULT_CURSOR_POS));
}

void prim_reverse(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t n;
    uint64_t axis = get_axis_argument(n, flags, descriptor, ws);
    uint64_t stride = axis_stride(axis, cursor_at(ws, RIGHT_CURSOR_POS).slot, ws);
    uint64_t count = alloc_same_as_right(ws);
    if (count == 0) return;
    Areas a = areas_of_result(count, ws);
    WorkPoll poll(ws);
    for (uint64_t block = 0; block < count; block += n * stride) {
        if (stride > 1) {
            // Along an earlier axis whole rows of `stride` elements move.
            for (uint64_t k = 0; k < n; ++k)
                copy_elements_polled(a, block + k * stride, 1, block + (n - 1 - k) * stride, 1, stride, poll, ws);
            continue;
        }
        copy_elements_polled(a, block, 1, block + n - 1, -1, n, poll, ws);
    }
}

void prim_rotate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    uint64_t n;
    uint64_t axis = get_axis_argument(n, flags, descriptor, ws);
    bool single = cursor_at(ws, LEFT_CURSOR_POS).flags & CF_SINGLE;
    if (!single) {
        unsigned rank = array_rank(ws, right);
        unsigned left_rank = array_rank(ws, left);
        if (left_rank + 1 != rank) rank_error(ws);
        const uint64_t* left_shape = array_shape(ws, left);
        const uint64_t* right_shape = array_shape(ws, right);
        for (unsigned i = 0, j = 0; i < rank; ++i)
            if (i != axis && right_shape[i] != left_shape[j++]) length_error(ws);
    }
    uint64_t stride = axis_stride(axis, cursor_at(ws, RIGHT_CURSOR_POS).slot, ws);
    uint64_t count = alloc_same_as_right(ws);
    if (count == 0) return;
    Areas a = areas_of_result(count, ws);
    int64_t s = int64_t(stride);
    uint64_t r = single ? residue(cursor_next_integer(LEFT_CURSOR_POS, ws), n) : 0;
    WorkPoll poll(ws);
    for (uint64_t block = 0; block < count; block += n * stride) {
        if (single) {
            // One amount for the whole block: two runs of whole rows move.
            copy_elements_polled(a, block + r * stride, 1, block, 1, (n - r) * stride, poll, ws);
            copy_elements_polled(a, block, 1, block + (n - r) * stride, 1, r * stride, poll, ws);
            continue;
        }
        for (uint64_t o = 0; o < stride; ++o) {
            if (!single) r = residue(cursor_next_integer(LEFT_CURSOR_POS, ws), n);
            // Element k goes to (k − r) mod n.
            uint64_t first = block + o;
            copy_elements_polled(a, first + r * stride, s, first, s, n - r, poll, ws);
            copy_elements_polled(a, first, s, first + (n - r) * stride, s, r, poll, ws);
        }
    }
}

void prim_transpose_monadic(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    unsigned rank = array_rank(ws, right);
    if (rank <= 1) {
        copy_right_argument(ws);
        return;
    }
    uint64_t map[MAX_RANK];
    for (unsigned i = 0; i < rank; ++i) map[i] = rank - 1 - i;
    transpose_by_map(map, rank, rank, ws);
}

void prim_transpose_dyadic(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    reject_axis(flags, descriptor, ws);
    if (array_rank(ws, left) > 1) rank_error(ws);
    unsigned rank = array_rank(ws, right);
    if (cursor_at(ws, LEFT_CURSOR_POS).count != rank) length_error(ws);
    if (rank == 0) {
        copy_right_argument(ws);
        return;
    }
    // Every result axis 0..m must be named; repeats make diagonals.
    uint64_t map[MAX_RANK];
    uint64_t named = 0;
    uint64_t largest = 0;
    int origin = index_origin(ws);
    for (unsigned i = 0; i < rank; ++i) {
        int64_t v = cursor_next_integer(LEFT_CURSOR_POS, ws);
        if (v < origin) domain_error(ws);
        uint64_t axis = uint64_t(v - origin);
        if (axis >= rank) domain_error(ws);
        map[i] = axis;
        named |= uint64_t(1) << axis;
        largest = std::max(largest, axis);
    }
    if (named != (~uint64_t(0) >> (63 - largest))) domain_error(ws);
    if (rank == 1) {
        copy_right_argument(ws);
        return;
    }
    transpose_by_map(map, rank, unsigned(largest) + 1, ws);
}
