// Item hashes and item tables.
//
// An item's hash comes from a walk of the item: its shape with the kind of
// each array, then its elements, items before the items inside them.
// Items that match have the same structure, so their walks meet the same
// values in the same order.  The values are folded into one word, except
// the numbers of a search that hashes them by bucket: each adds a term that
// mixes its bucket with its count among the numbers, so that the hash of
// an item with one number filed under a neighbouring bucket is found by
// adding the change of that number's term.  The word and the terms are
// added and the sum mixed once more at the end.  A search that splits
// leaves the numbers out of the sum, which then hashes the structure
// alone, and adds their terms by value apart, noting the keyed number.
#include "engine/primitives/item_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

#include "engine/core/sysvars.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/ordered_search.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/tolerant.h"

namespace {

// Values that mark the kind of an array in its item's walk; an empty
// array is marked by its shape alone.
constexpr uint64_t KIND_SHAPE = 0x5348415045000000;
constexpr uint64_t KIND_CHAR = 0x4348415200000000;
constexpr uint64_t KIND_NUMBER = 0x4E554D4200000000;
constexpr uint64_t KIND_REF = 0x5245460000000000;
constexpr uint64_t KIND_NESTED = 0x4E45535400000000;
// The first axis's length joins the rank in the array's first value.
constexpr unsigned FIRST_AXIS_SHIFT = 8;

// Entries per item entered, at least; a power of two.
constexpr uint64_t ITEM_TABLE_SPREAD = 2;
// Tables above this many bytes are fetched ahead of their use.
constexpr uint64_t ITEM_TABLE_NEAR_BYTES = uint64_t(1) << 20;

// Doubles whose magnitude bits lie below this are 0 to match, which
// compares numbers in extended precision (runtime/extended.h).
constexpr uint64_t MATCH_ZERO_BELOW = uint64_t(1) << 32;

// Ordinals are spread over the word by this odd factor before they meet
// their value.
constexpr uint64_t ORDINAL_FACTOR = 0x9E3779B97F4A7C15;
// The running word takes each value by a multiply and a shift.
constexpr uint64_t FOLD_FACTOR = 0xD6E8FEB86659FD93;
constexpr unsigned FOLD_SHIFT = 32;

// The bits of an array's header word that hold its type, and its rank
// field two bytes on.
constexpr uint32_t TYPE_AND_RANK = 0xFFFF00FF;

uint64_t term(uint64_t ordinal, uint64_t value) { return mix_key(value + ordinal * ORDINAL_FACTOR); }

// The first `bytes` (1 to 8) bytes of a word read from memory.
uint64_t leading_bytes(uint64_t word, uint64_t bytes) { return word & (~uint64_t(0) >> (64 - 8 * bytes)); }

// Works out an item's key.  The shape, the kind of each array, characters,
// references and numbers hashed by value are folded into one running word
// in the order of the walk; each number hashed by bucket adds a term of its
// own, mixing its bucket with its count among the numbers, so that its
// neighbouring bucket can be put in its place.  Data is read a word at a
// time within the array's block, which holds whole words.
uint64_t fold(uint64_t folded, uint64_t value) {
    folded = (folded ^ value) * FOLD_FACTOR;
    return folded ^ folded >> FOLD_SHIFT;
}

struct KeyWalk {
    const ItemHasher& h;
    ItemKey& key;
    Workspace* ws;
    uint64_t numbers = 0;

    uint64_t exact_sum = 0;

    // A number, and its value as an integer when it is not a float.
    void number(double x, uint64_t value) {
        if (h.split) {
            if (numbers <= h.keyed) key.first = x;
            exact_sum += term(numbers++, value);
            return;
        }
        uint64_t bits = order_bits(x);
        // Match takes the tiniest subnormals, of either sign, for 0.
        if ((bits & ~ORDER_SIGN_BIT) < MATCH_ZERO_BELOW) bits = 0;
        uint64_t sign = bits & ORDER_SIGN_BIT;
        uint64_t moved = (bits & ~ORDER_SIGN_BIT) + h.offset;
        uint64_t bucket = moved >> h.shift;
        uint64_t within = moved - (bucket << h.shift);
        uint64_t width = uint64_t(1) << h.shift;
        uint64_t neighbour = bucket;
        if (within < h.reach && bucket != 0) neighbour = bucket - 1;
        if (width - within <= h.reach) neighbour = bucket + 1;
        uint64_t here = term(numbers, sign | bucket);
        if (neighbour != bucket) {
            if (key.edges == ITEM_HASH_EDGES) {
                key.fault = ITEM_KEY_CROWDED;
            } else if (key.fault == ITEM_KEY_SOUND) {
                key.moves[key.edges++] = term(numbers, sign | neighbour) - here;
            }
        }
        key.sum += here;
        ++numbers;
    }

    // The running word after the first value of an array: its kind and
    // rank with the length of its first axis, then the lengths of the
    // other axes.
    uint64_t head(uint64_t folded, uint64_t kind, uint64_t shape, unsigned rank, uint64_t first) {
        folded = fold(folded, kind + first);
        for (unsigned axis = 1; axis < rank; ++axis) folded = fold(folded, ws_load<uint64_t>(ws, shape + 8 * axis));
        return folded;
    }

    // The running word after the walk of `array`.
    [[gnu::always_inline]] uint64_t walk(uint64_t folded, uint64_t array, unsigned depth) {
        uint32_t header = array_header_word(ws, array);
        uint8_t type = header_type(header);
        uint64_t rank_field = header_rank_field(header);
        unsigned rank = unsigned(rank_field / 4);
        uint64_t shape = array + ARRAY_SHAPE;
        uint64_t data = shape + 2 * rank_field;
        uint64_t n = 1, first = rank;
        if (rank != 0) {
            n = ws_load<uint64_t>(ws, shape);
            first += n << FIRST_AXIS_SHIFT;
            for (unsigned axis = 1; axis < rank; ++axis) n *= ws_load<uint64_t>(ws, shape + 8 * axis);
        }
        if (n == 0) return head(folded, KIND_SHAPE, shape, rank, first);
        if (type == TYPE_CHAR) {
            folded = head(folded, KIND_CHAR, shape, rank, first);
            // Whole words but the last, which keeps 1 to 8 characters.
            for_long_stretches((n - 1) / 8, ws, [&](uint64_t from, uint64_t to) {
                for (uint64_t w = from; w < to; ++w) folded = fold(folded, ws_load<uint64_t>(ws, data + 8 * w));
            });
            uint64_t at = 8 * ((n - 1) / 8);
            return fold(folded, leading_bytes(ws_load<uint64_t>(ws, data + at), n - at));
        }
        if (type == TYPE_INT && !h.tolerant) {
            // Hashed by value, integers no double holds stay apart.
            folded = head(folded, KIND_NUMBER, shape, rank, first);
            for_long_stretches(n, ws, [&](uint64_t from, uint64_t to) {
                for (uint64_t i = from; i < to; ++i) folded = fold(folded, ws_load<uint64_t>(ws, data + 8 * i));
            });
            return folded;
        }
        if (type == TYPE_NESTED) {
            folded = head(folded, KIND_NESTED, shape, rank, first);
            if (depth != ITEM_HASH_DEPTH) return walk_items(folded, array, data, n, depth + 1);
            // Floats may lie deeper, unseen.
            key.floats = true;
            return folded;
        }
        return other(folded, type, data, n, head(folded, type == TYPE_REF ? KIND_REF : KIND_NUMBER, shape, rank, first));
    }

    // The items of a nested array, until one shows a fault.
    [[gnu::noinline]] uint64_t walk_items(uint64_t folded, uint64_t array, uint64_t table, uint64_t n, unsigned depth) {
        for_long_stretches(n, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to && key.fault == ITEM_KEY_SOUND; ++i)
                folded = walk(folded, array + ws_load<uint64_t>(ws, table + 8 * i), depth);
        });
        return folded;
    }

    // Nonempty arrays of the other types; `headed` is the running word
    // after their first value.
    [[gnu::noinline]] uint64_t other(uint64_t folded, uint8_t type, uint64_t data, uint64_t n, uint64_t headed) {
        switch (type) {
            case TYPE_BOOL: {
                const unaligned_u64* words = &ws_u64(ws, data);
                for_long_stretches(n, ws, [&](uint64_t from, uint64_t to) {
                    for (uint64_t i = from; i < to; ++i) {
                        if (h.tolerant) {
                            number(double(bool_element(words, i)), bool_element(words, i));
                        } else {
                            headed = fold(headed, uint64_t(bool_element(words, i)));
                        }
                    }
                });
                return headed;
            }
            case TYPE_INT:
                for_long_stretches(n, ws, [&](uint64_t from, uint64_t to) {
                    for (uint64_t i = from; i < to; ++i) {
                        int64_t v = ws_load<int64_t>(ws, data + 8 * i);
                        number(double(v), uint64_t(v));
                    }
                });
                return headed;
            case TYPE_FLOAT:
                if (!h.tolerant) break;
                key.floats = true;
                for_long_stretches(n, ws, [&](uint64_t from, uint64_t to) {
                    for (uint64_t i = from; i < to; ++i) number(ws_load<double>(ws, data + 8 * i), 0);
                });
                return headed;
            case TYPE_REF:
                for_long_stretches(n, ws, [&](uint64_t from, uint64_t to) {
                    for (uint64_t i = from; i < to; ++i) headed = fold(headed, ws_load<uint64_t>(ws, data + 8 * i));
                });
                return headed;
            default:
                key.fault = ITEM_KEY_UNHASHED;
                return folded;
        }
        key.fault = ITEM_KEY_FLOAT;
        return folded;
    }
};

[[gnu::always_inline]] inline void key_of(const ItemHasher& h, uint64_t item, ItemKey& key, Workspace* ws) {
    key.sum = 0;
    key.edges = 0;
    key.first = 0;
    key.floats = false;
    key.fault = ITEM_KEY_SOUND;
    KeyWalk walk{h, key, ws};
    uint64_t folded = walk.walk(0, item, 0);
    key.sum += folded;
    key.hash = mix_key(key.sum);
    key.exact = mix_key(folded + walk.exact_sum);
}

// Whether `bytes` bytes at two offsets are the same, compared a word at a
// time: both lie at the same place in blocks that hold whole words.
[[gnu::always_inline]] inline bool same_bytes(uint64_t a, uint64_t b, uint64_t bytes, Workspace* ws) {
    uint64_t at = 0;
    // Long runs a poll's block of words at a time.
    while (bytes - at > 8 * WORK_POLL_BLOCK) {
        for (uint64_t end = at + 8 * WORK_POLL_BLOCK; at < end; at += 8)
            if (ws_load<uint64_t>(ws, a + at) != ws_load<uint64_t>(ws, b + at)) return false;
        check_interrupt_within_line(ws);
    }
    for (; bytes - at > 8; at += 8)
        if (ws_load<uint64_t>(ws, a + at) != ws_load<uint64_t>(ws, b + at)) return false;
    return leading_bytes(ws_load<uint64_t>(ws, a + at) ^ ws_load<uint64_t>(ws, b + at), bytes - at) == 0;
}

bool identical_items(uint64_t a, uint64_t b, uint64_t data, uint64_t n, unsigned depth, Workspace* ws);

[[gnu::always_inline]] inline bool identical_at(uint64_t a, uint64_t b, unsigned depth, Workspace* ws) {
    uint32_t header = array_header_word(ws, a);
    if ((header ^ array_header_word(ws, b)) & TYPE_AND_RANK) return false;
    uint8_t type = header_type(header);
    uint64_t rank_field = header_rank_field(header);
    unsigned rank = unsigned(rank_field / 4);
    uint64_t n = 1;
    for (unsigned axis = 0; axis < rank; ++axis) {
        uint64_t length = ws_load<uint64_t>(ws, a + ARRAY_SHAPE + 8 * axis);
        if (length != ws_load<uint64_t>(ws, b + ARRAY_SHAPE + 8 * axis)) return false;
        n *= length;
    }
    uint64_t data = ARRAY_SHAPE + 2 * rank_field;
    if (type != TYPE_NESTED) {
        uint64_t bytes = type == TYPE_CHAR                          ? n
                         : type == TYPE_INT || type == TYPE_FLOAT ? 8 * n
                                                                  : data_bytes_for(type, n);
        return bytes == 0 || same_bytes(a + data, b + data, bytes, ws);
    }
    return n != 0 && depth != ITEM_HASH_DEPTH && identical_items(a, b, data, n, depth + 1, ws);
}

// The items of two nested arrays, from the same place in their blocks.
[[gnu::noinline]] bool identical_items(uint64_t a, uint64_t b, uint64_t data, uint64_t n, unsigned depth,
                                       Workspace* ws) {
    for (uint64_t i = 0; i < n; ++i)
        if (!identical_at(a + ws_load<uint64_t>(ws, a + data + 8 * i), b + ws_load<uint64_t>(ws, b + data + 8 * i),
                          depth, ws))
            return false;
    return true;
}

// ------------------------------------------------------------ packed items

// A packed item's head: the kind of its data, its rank, its element count
// and the width of the field each number takes, in fields from bit 0 on.
// Its element count is at least 1, so every head is at least
// PACKED_LEAST_HEAD.
constexpr uint64_t HEAD_CHAR = 1;
constexpr unsigned HEAD_RANK_SHIFT = 1;
constexpr unsigned HEAD_COUNT_SHIFT = 2;
constexpr unsigned HEAD_WIDTH_SHIFT = 7;
constexpr uint64_t VECTOR_RANK_FIELD = 4;
static_assert(PACKED_MOST_ELEMENTS < uint64_t(1) << (HEAD_WIDTH_SHIFT - HEAD_COUNT_SHIFT));

// Numbers take fields of 8 << code bits.
constexpr uint64_t WIDTH_32 = 2;
constexpr uint64_t WIDTH_64 = 3;

// The factors of the packed items' hash.
constexpr uint64_t PACKED_LOW_FACTOR = 0x9E3779B97F4A7C15;
constexpr uint64_t PACKED_HIGH_FACTOR = 0xD6E8FEB86659FD93;

[[gnu::always_inline]] inline PackedItem packed(uint64_t low, uint64_t high, uint64_t head) {
    uint64_t x = (low ^ head) * PACKED_LOW_FACTOR;
    return {low, high, head, (x ^ x >> 32 ^ high) * PACKED_HIGH_FACTOR};
}

constexpr PackedItem fault(PackedFault why) { return {0, 0, why, 0}; }

// A number's bits below its highest that differs from its sign.
uint64_t magnitude(uint64_t v) { return v ^ uint64_t(int64_t(v) >> 63); }

// Packs n, from 3 to PACKED_MOST_ELEMENTS, numbers given by value(i) into
// the narrowest fields of 8, 16 or 32 bits that hold them all; numbers
// that do not fit in 128 bits so cannot pack.
template <class Value>
PackedItem pack_many(uint64_t n, uint64_t head, Value&& value) {
    uint64_t magnitudes = 0;
    for (uint64_t i = 0; i < n; ++i) magnitudes |= magnitude(value(i));
    unsigned bits = unsigned(std::bit_width(magnitudes)) + 1;  // with the sign
    uint64_t code = bits <= 8 ? 0 : bits <= 16 ? 1 : bits <= 32 ? WIDTH_32 : WIDTH_64;
    bits = 8u << code;
    if (n * bits > 128) return fault(PACKED_NONE);
    uint64_t words[2] = {0, 0};
    uint64_t mask = (uint64_t(1) << bits) - 1;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at = i * bits;
        words[at / 64] |= (value(i) & mask) << (at % 64);
    }
    return packed(words[0], words[1], head | code << HEAD_WIDTH_SHIFT);
}

// Packs n numbers given by value(i): one in a word of its own, two in
// fields of 32 bits when both fit there and else in a word each, more by
// pack_many.  So an item packs into one word or two by its element count
// and width alone, which its head holds.
template <class Value>
[[gnu::always_inline]] inline PackedItem pack_numbers(uint64_t n, uint64_t head, Value&& value) {
    uint64_t first = value(0);
    if (n == 1) return packed(first, 0, head | WIDTH_64 << HEAD_WIDTH_SHIFT);
    if (n > 2) return pack_many(n, head, value);
    uint64_t second = value(1);
    if ((magnitude(first) | magnitude(second)) >> 31 == 0)
        return packed(uint32_t(first) | second << 32, 0, head | WIDTH_32 << HEAD_WIDTH_SHIFT);
    return packed(first, second, head | WIDTH_64 << HEAD_WIDTH_SHIFT);
}

// The packed key of an item that is not a short vector of integers or
// characters.
[[gnu::noinline]] PackedItem pack_other(uint64_t item, Workspace* ws) {
    uint32_t header = array_header_word(ws, item);
    uint8_t type = header_type(header);
    uint64_t rank_field = header_rank_field(header);
    switch (type) {
        case TYPE_BOOL:
        case TYPE_INT:
        case TYPE_CHAR: break;
        case TYPE_NESTED:
        case TYPE_REF: return fault(PACKED_NONE);
        case TYPE_FLOAT: return fault(PACKED_FLOAT);
        default: return fault(PACKED_OTHER);
    }
    uint64_t n = rank_field == 0 ? 1 : ws_load<uint64_t>(ws, item + ARRAY_SHAPE);
    if (type != TYPE_BOOL || rank_field > VECTOR_RANK_FIELD || n == 0 || n > PACKED_MOST_ELEMENTS)
        return fault(PACKED_NONE);
    // Booleans pack as integers of 0 and 1.
    uint64_t head = rank_field / VECTOR_RANK_FIELD << HEAD_RANK_SHIFT | n << HEAD_COUNT_SHIFT;
    uint64_t bits = ws_load<uint64_t>(ws, item + ARRAY_SHAPE + 2 * rank_field);
    return pack_numbers(n, head, [&](uint64_t i) { return bits >> (63 - i) & 1; });
}

// The magnitudes of the numbers I... given by value(i), or'd together.
template <class Value, std::size_t... I>
[[gnu::always_inline]] inline uint64_t magnitudes_of(Value&& value, std::index_sequence<I...>) {
    return (magnitude(value(I)) | ...);
}

// The fields of BITS bits of the numbers I... given by value(i), laid
// out as pack_many lays them.
template <unsigned BITS, class Value, std::size_t... I>
[[gnu::always_inline]] inline PackedItem pack_fields(uint64_t head, uint64_t code, Value&& value,
                                                     std::index_sequence<I...>) {
    constexpr uint64_t per_word = 64 / BITS;
    constexpr uint64_t mask = (uint64_t(1) << BITS) - 1;
    if constexpr (sizeof...(I) > 2 * per_word) {
        return fault(PACKED_NONE);
    } else {
        uint64_t low = ((I < per_word ? (value(I) & mask) << (I % per_word * BITS) : 0) | ...);
        uint64_t high = ((I < per_word ? 0 : (value(I) & mask) << (I % per_word * BITS)) | ...);
        return packed(low, high, head | code << HEAD_WIDTH_SHIFT);
    }
}

// Packs N, from 3 to PACKED_MOST_ELEMENTS, integers given by value(i) into
// the key pack_many gives them, each step of its loops laid out in line.
template <uint64_t N, class Value>
[[gnu::always_inline]] inline PackedItem pack_row(uint64_t head, Value&& value) {
    constexpr auto each = std::make_index_sequence<N>{};
    uint64_t magnitudes = magnitudes_of(value, each);
    // With the sign, the numbers take 8 bits while their magnitudes lie
    // below 2 to the 7, and so on.
    if (magnitudes >> 7 == 0) return pack_fields<8>(head, 0, value, each);
    if (magnitudes >> 15 == 0) return pack_fields<16>(head, 1, value, each);
    if (magnitudes >> 31 == 0) return pack_fields<32>(head, WIDTH_32, value, each);
    return fault(PACKED_NONE);
}

// The 8 Booleans of `byte`, its highest bit first, as bytes of 0 or 1 from
// the lowest byte on: the byte copied into each byte of the word, each
// copy masked to its own bit, and that bit carried to the top of its byte.
uint64_t bool_bytes(uint64_t byte) {
    constexpr uint64_t copies = 0x0101010101010101, own_bit = 0x0102040810204080, carry = 0x7F7F7F7F7F7F7F7F;
    return ((byte * copies & own_bit) + carry) >> 7 & copies;
}

// pack_row with its N found by comparing n with each count from N up to
// PACKED_MOST_ELEMENTS: a search's items mostly have one length, which the
// same compares find each time.
template <uint64_t N, class Value>
[[gnu::always_inline]] inline PackedItem pack_row_of(uint64_t n, uint64_t head, Value&& value) {
    if constexpr (N < PACKED_MOST_ELEMENTS) {
        if (n != N) return pack_row_of<N + 1>(n, head, value);
    }
    return pack_row<N>(head, value);
}

// Integers and characters inline, the rest out of line.
[[gnu::always_inline]] inline PackedItem pack_at(uint64_t item, Workspace* ws) {
    uint32_t header = array_header_word(ws, item);
    uint8_t type = header_type(header);
    uint64_t rank_field = header_rank_field(header);
    // A scalar's data word stands where a vector's length does.
    uint64_t n = rank_field == 0 ? 1 : ws_load<uint64_t>(ws, item + ARRAY_SHAPE);
    if (rank_field > VECTOR_RANK_FIELD || n - 1 >= PACKED_MOST_ELEMENTS) return pack_other(item, ws);
    uint64_t data = item + ARRAY_SHAPE + 2 * rank_field;
    uint64_t head = rank_field / VECTOR_RANK_FIELD << HEAD_RANK_SHIFT | n << HEAD_COUNT_SHIFT;
    if (type == TYPE_INT) return pack_numbers(n, head, [&](uint64_t i) { return ws_load<uint64_t>(ws, data + 8 * i); });
    if (type == TYPE_CHAR) {
        // Read a word at a time within the block, which holds whole words.
        uint64_t low = leading_bytes(ws_load<uint64_t>(ws, data), n < 8 ? n : 8);
        uint64_t high = n > 8 ? leading_bytes(ws_load<uint64_t>(ws, data + 8), n - 8) : 0;
        return packed(low, high, head | HEAD_CHAR);
    }
    return pack_other(item, ws);
}

[[gnu::noinline]] PackedItem pack_apart(uint64_t item, Workspace* ws) { return pack_at(item, ws); }

// The headers of the items that pack_as serves in line: the type and the
// rank field of a scalar or a vector of characters or integers, or of a
// vector of Booleans.
constexpr uint32_t rank_header(uint8_t type, uint64_t rank) {
    return type | uint32_t(rank * VECTOR_RANK_FIELD) << HEADER_RANK_SHIFT;
}
constexpr uint32_t CHAR_SCALAR = rank_header(TYPE_CHAR, 0);
constexpr uint32_t CHAR_VECTOR = rank_header(TYPE_CHAR, 1);
constexpr uint32_t INT_SCALAR = rank_header(TYPE_INT, 0);
constexpr uint32_t INT_VECTOR = rank_header(TYPE_INT, 1);
constexpr uint32_t BOOL_VECTOR = rank_header(TYPE_BOOL, 1);
// The kernel of integer vectors led by one of another length than 2: their
// header with a bit that TYPE_AND_RANK leaves out, so that the kernel of
// pairs keeps to its own few instructions.
constexpr uint32_t INT_ROW = INT_VECTOR | uint32_t(1) << 8;
static_assert((INT_ROW & TYPE_AND_RANK) == INT_VECTOR);

// Two integers packed as pack_numbers packs them.
[[gnu::always_inline]] inline PackedItem pack_pair(uint64_t x, uint64_t y, uint64_t head) {
    // Both lie within 32 bits with the sign when moved up by 2 to the 31.
    constexpr uint64_t half = uint64_t(1) << 31;
    if (((x + half) | (y + half)) >> 32 == 0)
        return packed(uint32_t(x) | y << 32, 0, head | WIDTH_32 << HEAD_WIDTH_SHIFT);
    return packed(x, y, head | WIDTH_64 << HEAD_WIDTH_SHIFT);
}

// The packed key of an item, as pack_at gives it, for walks whose items
// mostly have the header H (H & TYPE_AND_RANK for INT_ROW): a scalar, a
// vector of at most 16 characters or Booleans, or a vector of integers
// (pairs alone but under INT_ROW), of that header packs in line after one
// test of its header, and every other item out of line.
template <uint32_t H>
[[gnu::always_inline]] inline PackedItem pack_as(uint64_t item, Workspace* ws) {
    if ((array_header_word(ws, item) & TYPE_AND_RANK) != (H & TYPE_AND_RANK)) return pack_apart(item, ws);
    // A scalar's data word stands where a vector's length does.
    uint64_t first = ws_load<uint64_t>(ws, item + ARRAY_SHAPE);
    constexpr uint64_t one = uint64_t(1) << HEAD_COUNT_SHIFT;
    uint64_t n = first;
    uint64_t data = item + ARRAY_SHAPE + 8;
    uint64_t head = uint64_t(1) << HEAD_RANK_SHIFT | n << HEAD_COUNT_SHIFT;
    if constexpr (H == CHAR_SCALAR) {
        return packed(uint8_t(first), 0, one | HEAD_CHAR);
    } else if constexpr (H == INT_SCALAR) {
        return packed(first, 0, one | WIDTH_64 << HEAD_WIDTH_SHIFT);
    } else if constexpr (H == CHAR_VECTOR) {
        if (n - 1 >= PACKED_MOST_ELEMENTS) return pack_apart(item, ws);
        uint64_t low = leading_bytes(ws_load<uint64_t>(ws, data), n < 8 ? n : 8);
        uint64_t high = n > 8 ? leading_bytes(ws_load<uint64_t>(ws, data + 8), n - 8) : 0;
        return packed(low, high, head | HEAD_CHAR);
    } else if constexpr (H == BOOL_VECTOR) {
        if (n - 1 >= PACKED_MOST_ELEMENTS) return pack_apart(item, ws);
        // Booleans pack as integers of 0 and 1: more than 2 of them in
        // fields of 8 bits, a byte each.
        uint64_t bits = ws_load<uint64_t>(ws, data);
        if (n <= 2) return pack_numbers(n, head, [&](uint64_t i) { return bits >> (63 - i) & 1; });
        uint64_t low = leading_bytes(bool_bytes(bits >> 56), n < 8 ? n : 8);
        uint64_t high = n > 8 ? leading_bytes(bool_bytes(bits >> 48 & 0xFF), n - 8) : 0;
        return packed(low, high, head);
    } else if constexpr (H == INT_ROW) {
        if (n - 1 >= PACKED_MOST_ELEMENTS) return pack_apart(item, ws);
        if (n == 1) return packed(ws_load<uint64_t>(ws, data), 0, head | WIDTH_64 << HEAD_WIDTH_SHIFT);
        if (n == 2) return pack_pair(ws_load<uint64_t>(ws, data), ws_load<uint64_t>(ws, data + 8), head);
        return pack_row_of<3>(n, head, [&](uint64_t i) { return ws_load<uint64_t>(ws, data + 8 * i); });
    } else {
        static_assert(H == INT_VECTOR);
        if (n != 2) return pack_apart(item, ws);
        return pack_pair(ws_load<uint64_t>(ws, data), ws_load<uint64_t>(ws, data + 8), head);
    }
}

// Calls kernel.operator()<H>() with the header H of the packing kernel
// chosen for items mostly like `first`.
template <class Kernel>
[[gnu::always_inline]] inline auto with_kernel_for(uint64_t first, Workspace* ws, Kernel&& kernel) {
    switch (array_header_word(ws, first) & TYPE_AND_RANK) {
        case CHAR_VECTOR: return kernel.template operator()<CHAR_VECTOR>();
        case CHAR_SCALAR: return kernel.template operator()<CHAR_SCALAR>();
        case INT_SCALAR: return kernel.template operator()<INT_SCALAR>();
        case BOOL_VECTOR: return kernel.template operator()<BOOL_VECTOR>();
        case INT_VECTOR:
            if (ws_load<uint64_t>(ws, first + ARRAY_SHAPE) != 2) return kernel.template operator()<INT_ROW>();
            return kernel.template operator()<INT_VECTOR>();
        default: return kernel.template operator()<INT_VECTOR>();
    }
}

// Places an entry at the end of the probe run of `hash`.
void place_entry(ItemTable& t, uint64_t hash, uint64_t position) {
    uint64_t s = item_table_start(t, hash);
    while (t.slots[s] != 0) s = (s + 1) & t.mask;
    t.slots[s] = item_entry_fragment(hash) | (position + 1);
    ++t.filled;
}

uint64_t entry_item(const ItemTable& t, uint64_t entry, Workspace* ws) {
    return operand_item(t.entered, (entry & ITEM_POSITION_MASK) - 1, ws);
}

}  // namespace

PackedItem pack_item(uint64_t item, Workspace* ws) { return pack_at(item, ws); }

PackedItem pack_item_like(uint64_t first, uint64_t item, Workspace* ws) {
    return with_kernel_for(first, ws, [&]<uint32_t H>() { return pack_as<H>(item, ws); });
}

void item_key(const ItemHasher& h, uint64_t item, ItemKey& key, Workspace* ws) { key_of(h, item, key, ws); }

void item_keys(const ItemHasher& h, const SearchOperand& a, uint64_t from, uint64_t count, ItemKey* keys,
               Workspace* ws) {
    for (uint64_t k = 0; k < count; ++k) key_of(h, operand_item(a, from + k, ws), keys[k], ws);
}

uint64_t item_hash_of_sum(uint64_t sum) { return mix_key(sum); }

bool items_identical(uint64_t a, uint64_t b, Workspace* ws) { return identical_at(a, b, 0, ws); }

namespace {

// Match of two items from their doubles, where both are simple arrays of
// integers or floats of at most PACKED_MOST_ELEMENTS elements: unequal as
// soon as their ranks, their shapes or a pair of numbers differ surely,
// equal when every pair is surely equal, integers with integers exactly;
// unsure otherwise, when match itself must decide.
TolerantAnswer numbers_match_sure(uint64_t a, uint64_t b, double ct, Workspace* ws) {
    uint32_t ha = array_header_word(ws, a), hb = array_header_word(ws, b);
    uint8_t ta = header_type(ha), tb = header_type(hb);
    if ((ta != TYPE_INT && ta != TYPE_FLOAT) || (tb != TYPE_INT && tb != TYPE_FLOAT)) return TOLERANT_UNSURE;
    uint64_t rank_field = header_rank_field(ha);
    if (rank_field != header_rank_field(hb)) return TOLERANT_UNEQUAL;
    uint64_t n = 1;
    for (unsigned axis = 0; axis < rank_field / 4; ++axis) {
        uint64_t length = ws_load<uint64_t>(ws, a + ARRAY_SHAPE + 8 * axis);
        if (length != ws_load<uint64_t>(ws, b + ARRAY_SHAPE + 8 * axis)) return TOLERANT_UNEQUAL;
        n *= length;
    }
    if (n > PACKED_MOST_ELEMENTS) return TOLERANT_UNSURE;
    uint64_t data = ARRAY_SHAPE + 2 * rank_field;
    auto number = [&](uint64_t at, uint8_t type) {
        uint64_t word = ws_load<uint64_t>(ws, at);
        return type == TYPE_FLOAT ? std::bit_cast<double>(word) : double(int64_t(word));
    };
    TolerantAnswer answer = TOLERANT_EQUAL;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at = data + 8 * i;
        if (ta == TYPE_INT && tb == TYPE_INT) {
            if (ws_load<uint64_t>(ws, a + at) != ws_load<uint64_t>(ws, b + at)) return TOLERANT_UNEQUAL;
            continue;
        }
        TolerantAnswer pair = tolerant_equal_sure(number(a + at, ta), number(b + at, tb), ct);
        if (pair == TOLERANT_UNEQUAL) return TOLERANT_UNEQUAL;
        if (pair == TOLERANT_UNSURE) answer = TOLERANT_UNSURE;
    }
    return answer;
}

}  // namespace

bool items_match(uint64_t a, uint64_t b, double ct, Workspace* ws) {
    if (identical_at(a, b, 0, ws)) return true;
    TolerantAnswer sure = numbers_match_sure(a, b, ct, ws);
    if (sure != TOLERANT_UNSURE) return sure == TOLERANT_EQUAL;
    return match_items(a, b, ws);
}

uint64_t item_table_bytes(uint64_t count) { return 8 * std::bit_ceil(ITEM_TABLE_SPREAD * count); }

namespace {

bool sorted_before(const SortedItem& a, const SortedItem& b) {
    if (a.structure != b.structure) return a.structure < b.structure;
    if (a.entry.value != b.entry.value) return a.entry.value < b.entry.value;
    return a.entry.position < b.entry.position;
}

// Orders `s`, its items entered, and lays out its entries and its tree.
void sort_items(SortedItems& s, Workspace* ws) {
    check_interrupt(ws);
    // Items entered in order, as sorted data often is, are left as they are.
    auto before = [](const SortedItem& a, const SortedItem& b) { return sorted_before(a, b); };
    if (!std::is_sorted(s.items, s.items + s.count, before)) std::sort(s.items, s.items + s.count, before);
    for (uint64_t k = 0; k < s.count; ++k) s.entries[k] = s.items[k].entry;
    s.leaves = std::bit_ceil(s.count);
    std::fill_n(s.tree, 2 * s.leaves, ~uint64_t(0));
    for (uint64_t k = 0; k < s.count; ++k) s.tree[s.leaves + k] = s.entries[k].position;
    for (uint64_t k = s.leaves; k-- > 1;) s.tree[k] = std::min(s.tree[2 * k], s.tree[2 * k + 1]);
}

// Bytes of the items in order, for `count`.
uint64_t sorted_bytes(uint64_t count) {
    return (sizeof(SortedItem) + sizeof(OrderedEntry)) * count + 16 * std::bit_ceil(count);
}

// Lays out `s` for up to `count` items at `at`; answers the place after.
uint8_t* lay_sorted(SortedItems& s, uint64_t count, uint8_t* at) {
    s.items = reinterpret_cast<SortedItem*>(at);
    s.entries = reinterpret_cast<OrderedEntry*>(at + sizeof(SortedItem) * count);
    s.tree = reinterpret_cast<uint64_t*>(s.entries + count);
    s.count = 0;
    return at + sorted_bytes(count);
}

// Orders the items of a table that splits, every one and those with
// floats apart; false when an item has no hash.
bool order_items(ItemTable& t, Workspace* ws) {
    const SearchOperand& a = t.entered;
    ItemKey key;
    // The place whose numbers differ most among the sample, the first of
    // those alike.
    uint64_t sample = std::min(a.count, ITEM_KEYED_SAMPLE), most = 0;
    unsigned chosen = 0;
    for (unsigned place = 0; place < ITEM_KEYED_PLACES; ++place) {
        t.hasher.keyed = place;
        double numbers[ITEM_KEYED_SAMPLE];
        for (uint64_t i = 0; i < sample; ++i) {
            key_of(t.hasher, operand_item(a, i, ws), key, ws);
            numbers[i] = key.first;
        }
        std::sort(numbers, numbers + sample);
        uint64_t distinct = uint64_t(std::unique(numbers, numbers + sample) - numbers);
        if (distinct > most) most = distinct, chosen = place;
    }
    t.hasher.keyed = chosen;
    for (uint64_t i = 0; i < a.count; ++i) {
        check_interrupt_within_line(ws);
        key_of(t.hasher, operand_item(a, i, ws), key, ws);
        if (key.fault != ITEM_KEY_SOUND) return false;
        t.keys[i] = {key.exact, key.sum, key.first, key.floats};
        SortedItem item{key.sum, {key.first, i}};
        t.all.items[t.all.count++] = item;
        if (key.floats) t.floats.items[t.floats.count++] = item;
    }
    sort_items(t.all, ws);
    sort_items(t.floats, ws);
    return true;
}

}  // namespace

bool item_table_open(ItemTable& t, const SearchOperand& entered, ItemHashing how, Workspace* ws) {
    uint64_t entries = item_table_bytes(entered.count) / 8;
    t.entry_words = how == ITEM_HASH_NARROW ? 2 : how == ITEM_HASH_PACKED ? 3 : 1;
    uint64_t bytes = 8 * entries * t.entry_words;
    if (entered.count >= ITEM_POSITION_MASK) return false;
    ItemHasher& h = t.hasher;
    h = {how == ITEM_HASH_BUCKET || how == ITEM_HASH_SPLIT, how == ITEM_HASH_SPLIT, 0, 0, 0, 0};
    t.packed = t.entry_words > 1;
    t.ct = ct_as_double(ws);
    if (h.tolerant) {
        if (!tolerant_reach(t.ct, h.reach)) return false;
        if (h.reach != 0) {
            h.shift = std::min(unsigned(std::bit_width(h.reach)) + ITEM_BUCKET_REACH_BITS, ITEM_BUCKET_MOST_BITS);
            h.offset = uint64_t(1) << (h.shift - 1);
            h.split = h.split || h.shift >= ITEM_SPLIT_FROM_BITS;
        }
    }
    uint64_t split_bytes = 2 * sorted_bytes(entered.count) + sizeof(SplitKey) * entered.count;
    if (!t.room.take(bytes + (h.split ? split_bytes : 0), ws)) return false;
    t.slots = t.room.words();
    std::memset(t.slots, 0, bytes);
    t.mask = entries - 1;
    t.hash_shift = unsigned(64 - std::countr_zero(entries));
    t.filled = 0;
    t.limit = entries / 4 * 3;
    t.far = bytes > ITEM_TABLE_NEAR_BYTES;
    t.entered = entered;
    if (!h.split) return true;
    uint8_t* after = lay_sorted(t.floats, entered.count, lay_sorted(t.all, entered.count, t.room.bytes() + bytes));
    t.keys = reinterpret_cast<SplitKey*>(after);
    return order_items(t, ws);
}

namespace {

// The least position below `best` among the entered items along the probe
// run of `hash` that match `item`; `best` when none does.
uint64_t first_along(const ItemTable& t, uint64_t hash, uint64_t item, uint64_t best, Workspace* ws) {
    for (uint64_t s = item_table_start(t, hash), e; (e = t.slots[s]) != 0; s = (s + 1) & t.mask) {
        if (item_entry_has(e, hash) && (e & ITEM_POSITION_MASK) - 1 < best &&
            items_match(entry_item(t, e, ws), item, t.ct, ws))
            return (e & ITEM_POSITION_MASK) - 1;
    }
    return best;
}

// As first_along, over the probe runs of every hash an item of key `key`
// takes with some of its numbers near an edge in their neighbouring
// buckets, its own hash included when `own`.
uint64_t first_along_moves(const ItemTable& t, const ItemKey& key, uint64_t item, uint64_t best, bool own,
                           Workspace* ws) {
    for (uint64_t chosen = own ? 0 : 1; chosen < uint64_t(1) << key.edges; ++chosen) {
        uint64_t sum = key.sum;
        for (unsigned k = 0; k < key.edges; ++k)
            if (chosen >> k & 1) sum += key.moves[k];
        best = first_along(t, item_hash_of_sum(sum), item, best, ws);
    }
    return best;
}

// The least position below `best` among the items of `s` that match
// `item`, of key `key`, which holds floats when `s` holds items without;
// `best` when none does.
uint64_t first_in_order(const ItemTable& t, const SortedItems& s, uint64_t item, const ItemKey& key, uint64_t best,
                        Workspace* ws) {
    // The items of the key's structure: all or none when the first and the
    // last share one, as the items of a search mostly do.
    const SortedItem *low = s.items, *high = s.items + s.count;
    if (s.count == 0 || s.items[0].structure != s.items[s.count - 1].structure) {
        std::tie(low, high) = std::equal_range(low, high, SortedItem{key.sum, {0, 0}},
                                               [](const SortedItem& a, const SortedItem& b) {
                                                   return a.structure < b.structure;
                                               });
    } else if (s.items[0].structure != key.sum) {
        high = low;
    }
    uint64_t base = uint64_t(low - s.items);
    OrderedRun run =
        ordered_outer_run(OrderedNumbers{s.entries + base, uint64_t(high - low), nullptr, 0}, key.first, t.ct);
    // The run's nodes of the tree, each visited by its least position
    // first; a node whose least is not below the best found is passed over.
    uint64_t nodes[4 * 64];
    unsigned depth = 0;
    for (uint64_t l = base + run.from + s.leaves, r = base + run.to + s.leaves; l < r; l /= 2, r /= 2) {
        if (l & 1) nodes[depth++] = l++;
        if (r & 1) nodes[depth++] = --r;
    }
    while (depth != 0) {
        uint64_t node = nodes[--depth];
        uint64_t least = s.tree[node];
        if (least >= best) continue;
        if (node >= s.leaves) {
            if (items_match(operand_item(t.entered, least, ws), item, t.ct, ws)) best = least;
            continue;
        }
        bool right_first = s.tree[2 * node + 1] < s.tree[2 * node];
        nodes[depth++] = 2 * node + !right_first;
        nodes[depth++] = 2 * node + right_first;
    }
    return best;
}

// Enters an item into a table that splits.  An item without floats is
// entered unless one of equal numbers was, which matches whatever it
// matches; the ordered items are there from the start.
ItemTableAnswer enter_split(ItemTable& t, uint64_t item, const ItemKey& key, uint64_t position, bool answering,
                            Workspace* ws) {
    if (key.floats) return answering && first_in_order(t, t.all, item, key, position, ws) != position ? ITEM_PRESENT
                                                                                                       : ITEM_ENTERED;
    if (first_along(t, key.exact, item, position, ws) != position) return ITEM_PRESENT;
    if (t.filled == t.limit) return ITEM_TABLE_FULL;
    place_entry(t, key.exact, position);
    return answering && first_in_order(t, t.floats, item, key, position, ws) != position ? ITEM_PRESENT
                                                                                         : ITEM_ENTERED;
}

}  // namespace

ItemTableAnswer item_table_enter(ItemTable& t, uint64_t item, const ItemKey& key, uint64_t position, bool answering,
                                 Workspace* ws) {
    uint64_t s = item_table_start(t, key.hash);
    if (!t.hasher.tolerant) {
        // Hashed by value, numbers match only when equal, so an item that
        // matches an entered one matches what that one matches.
        for (uint64_t e; (e = t.slots[s]) != 0; s = (s + 1) & t.mask)
            if (item_entry_has(e, key.hash) && items_match(entry_item(t, e, ws), item, t.ct, ws)) return ITEM_PRESENT;
        if (t.filled == t.limit) return ITEM_TABLE_FULL;
        t.slots[s] = item_entry_fragment(key.hash) | (position + 1);
        ++t.filled;
        return ITEM_ENTERED;
    }
    if (t.hasher.split) return enter_split(t, item, key, position, answering, ws);
    bool present = false;
    for (uint64_t e; (e = t.slots[s]) != 0; s = (s + 1) & t.mask) {
        if (!item_entry_has(e, key.hash)) continue;
        uint64_t held = entry_item(t, e, ws);
        if (items_identical(held, item, ws)) return ITEM_PRESENT;
        if (!answering || !items_match(held, item, t.ct, ws)) continue;
        // By bucket, an item that only matches one entered keeps an entry
        // of its own: matching is not transitive.
        present = true;
        break;
    }
    if (answering && !present) present = first_along_moves(t, key, item, position, false, ws) != position;
    if (t.filled == t.limit) return ITEM_TABLE_FULL;
    place_entry(t, key.hash, position);
    return present ? ITEM_PRESENT : ITEM_ENTERED;
}

bool item_table_find(const ItemTable& t, uint64_t item, const ItemKey& key, uint64_t& position, Workspace* ws) {
    constexpr uint64_t none = ~uint64_t(0);
    uint64_t best = none;
    if (!t.hasher.tolerant) {
        best = first_along(t, key.hash, item, none, ws);
    } else if (!t.hasher.split) {
        best = first_along_moves(t, key, item, none, true, ws);
    } else if (key.floats) {
        best = first_in_order(t, t.all, item, key, none, ws);
    } else {
        best = first_along(t, key.exact, item, none, ws);
        best = first_in_order(t, t.floats, item, key, best, ws);
    }
    position = best;
    return best != none;
}

namespace {

// What a batch needs of a packed table, held apart from the table so that
// the stores of its answers leave it in registers.
struct PackedSlots {
    uint64_t* slots;
    uint64_t mask;
    unsigned shift;
    uint64_t filled;
    uint64_t limit;
};

// A packed entry is W words: the item's data (its first word alone when
// W is 2), then its head above the position + 1.  Answers the entry that
// holds `key` or the empty one where it would go.
template <unsigned W>
[[gnu::always_inline]] inline uint64_t* packed_entry(const PackedSlots& t, const PackedItem& key) {
    uint64_t tag = key.head << ITEM_POSITION_BITS;
    for (uint64_t s = key.hash >> t.shift;; s = (s + 1) & t.mask) {
        uint64_t* e = &t.slots[W * s];
        uint64_t differs = (e[0] ^ key.low) | ((e[W - 1] & ~ITEM_POSITION_MASK) ^ tag);
        if constexpr (W == 3) differs |= e[1] ^ key.high;
        if (e[W - 1] == 0 || differs == 0) return e;
    }
}

// Looks up or enters one packed item, item i of its operand, as
// packed_table_batch does.
template <unsigned W>
[[gnu::always_inline]] inline ItemWalkEnd packed_one(PackedSlots& t, const PackedItem& key, uint64_t i,
                                                     bool entering, uint64_t& answer) {
    if (key.head < PACKED_LEAST_HEAD || (W == 2 && key.high != 0)) {
        if (key.head == PACKED_FLOAT) return ITEM_WALK_TOLERANT;
        if (key.head == PACKED_OTHER) return ITEM_WALK_HASHED;
        if (entering) return key.head == PACKED_NONE ? ITEM_WALK_HASHED : ITEM_WALK_WIDE;
        answer = PACKED_ABSENT;
        return ITEM_WALK_DONE;
    }
    uint64_t* e = packed_entry<W>(t, key);
    if (e[W - 1] != 0) {
        answer = (e[W - 1] & ITEM_POSITION_MASK) - 1;
    } else if (!entering) {
        answer = PACKED_ABSENT;
    } else {
        if (t.filled == t.limit) return ITEM_WALK_STRAIGHT;
        e[0] = key.low;
        if constexpr (W == 3) e[1] = key.high;
        e[W - 1] = key.head << ITEM_POSITION_BITS | (i + 1);
        ++t.filled;
        answer = i;
    }
    return ITEM_WALK_DONE;
}

// In a table larger than the caches the batch's keys are worked out first
// and the first entry of each one's probe run fetched.  So too in any
// table for vectors of integers and of Booleans, which take long enough to
// pack that a probe that leaves its run late would otherwise hold up the
// packing of the items after it; characters and scalars pack too quickly
// to gain.
template <unsigned W, uint32_t H>
[[gnu::always_inline]] inline ItemWalkEnd packed_loop(PackedSlots& t, bool far, const SearchOperand& a, uint64_t from,
                                                      uint64_t count, bool entering, uint64_t* answers,
                                                      Workspace* ws) {
    constexpr bool keys_first = H == INT_VECTOR || H == INT_ROW || H == BOOL_VECTOR;
    if (!far && !keys_first) {
        for (uint64_t k = 0; k < count; ++k) {
            PackedItem key = pack_as<H>(operand_item(a, from + k, ws), ws);
            if (ItemWalkEnd end = packed_one<W>(t, key, from + k, entering, answers[k]); end != ITEM_WALK_DONE)
                return end;
        }
        return ITEM_WALK_DONE;
    }
    PackedItem keys[ITEM_FETCH_DISTANCE];
    for (uint64_t k = 0; k < count; ++k) {
        keys[k] = pack_as<H>(operand_item(a, from + k, ws), ws);
        __builtin_prefetch(&t.slots[W * (keys[k].hash >> t.shift)]);
    }
    for (uint64_t k = 0; k < count; ++k)
        if (ItemWalkEnd end = packed_one<W>(t, keys[k], from + k, entering, answers[k]); end != ITEM_WALK_DONE)
            return end;
    return ITEM_WALK_DONE;
}

template <unsigned W, uint32_t H>
ItemWalkEnd packed_batch(ItemTable& table, const SearchOperand& operand, uint64_t from, uint64_t count, bool entering,
                         uint64_t* answers, Workspace* ws) {
    PackedSlots t{table.slots, table.mask, table.hash_shift, table.filled, table.limit};
    const SearchOperand a = operand;
    ItemWalkEnd end = packed_loop<W, H>(t, table.far, a, from, count, entering, answers, ws);
    table.filled = t.filled;
    return end;
}

// The batch's kernel, chosen by the header of its first item.
template <unsigned W>
ItemWalkEnd packed_batch_as_first(ItemTable& t, const SearchOperand& a, uint64_t from, uint64_t count, bool entering,
                                  uint64_t* answers, Workspace* ws) {
    return with_kernel_for(operand_item(a, from, ws), ws, [&]<uint32_t H>() {
        return packed_batch<W, H>(t, a, from, count, entering, answers, ws);
    });
}

}  // namespace

ItemWalkEnd packed_table_batch(ItemTable& t, const SearchOperand& a, uint64_t from, uint64_t count, bool entering,
                               uint64_t* answers, Workspace* ws) {
    return t.entry_words == 2 ? packed_batch_as_first<2>(t, a, from, count, entering, answers, ws)
                              : packed_batch_as_first<3>(t, a, from, count, entering, answers, ws);
}

namespace {

// Enters the items of a table that splits as item_table_enter does, from
// the keys that ordering them worked out: those without floats, unless one
// of equal numbers was.  In a table larger than the caches the first entry
// of each one's probe run is fetched ITEM_FETCH_DISTANCE items ahead.
ItemWalkEnd fill_split(ItemTable& t, Workspace* ws) {
    uint64_t n = t.entered.count;
    for (uint64_t i = 0; i < n; ++i) {
        check_interrupt_within_line(ws);
        if (t.far && i + ITEM_FETCH_DISTANCE < n)
            __builtin_prefetch(&t.slots[item_table_start(t, t.keys[i + ITEM_FETCH_DISTANCE].exact)]);
        const SplitKey& key = t.keys[i];
        if (key.floats || first_along(t, key.exact, operand_item(t.entered, i, ws), i, ws) != i) continue;
        if (t.filled == t.limit) return ITEM_WALK_STRAIGHT;
        place_entry(t, key.exact, i);
    }
    return ITEM_WALK_DONE;
}

}  // namespace

ItemWalkEnd item_table_fill(ItemTable& t, Workspace* ws) {
    if (t.packed) return packed_table_walk(t, t.entered, true, ws, [](uint64_t, uint64_t) {});
    if (t.hasher.split) return fill_split(t, ws);
    bool full = false;
    ItemWalkEnd end = item_table_walk(t, t.entered, ws, [&](uint64_t i, uint64_t item, const ItemKey& key) {
        if (!full) full = item_table_enter(t, item, key, i, false, ws) == ITEM_TABLE_FULL;
    });
    return end == ITEM_WALK_DONE && full ? ITEM_WALK_STRAIGHT : end;
}
