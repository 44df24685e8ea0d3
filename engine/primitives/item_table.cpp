// Item hashes and item tables.
//
// An item's hash comes from a walk of the item: its shape, the kind of
// each array, then its elements, items before the items inside them.
// Items that match have the same structure, so their walks meet the same
// values in the same order.  The values are folded into one word, except
// the numbers of a search with floats: each adds a term that mixes its
// bucket with its count among the numbers, so that the hash of an item
// with one number filed under a neighbouring bucket is found by adding the
// change of that number's term.  The word and the terms are added and the
// sum mixed once more at the end.
#include "engine/primitives/item_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/arrays.h"
#include "engine/primitives/element_cursor.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/tolerant.h"
#include "engine/sysfns/sysvars.h"

namespace {

// Values that mark the kind of an array in its item's walk.
constexpr uint64_t KIND_SHAPE = 0x5348415045000000;
constexpr uint64_t KIND_CHAR = 0x4348415200000000;
constexpr uint64_t KIND_NUMBER = 0x4E554D4200000000;
constexpr uint64_t KIND_REF = 0x5245460000000000;
constexpr uint64_t KIND_NESTED = 0x4E45535400000000;

// Entries per item entered, at least; a power of two.
constexpr uint64_t ITEM_TABLE_SPREAD = 2;
constexpr uint64_t ITEM_ENTRY_WORDS = 3;

// Doubles whose magnitude bits lie below this are 0 to match, which
// compares numbers in extended precision (sysfns/extended.h).
constexpr uint64_t MATCH_ZERO_BELOW = uint64_t(1) << 32;

// Ordinals are spread over the word by this odd factor before they meet
// their value.
constexpr uint64_t ORDINAL_FACTOR = 0x9E3779B97F4A7C15;
// The running word takes each value by a multiply and a shift.
constexpr uint64_t FOLD_FACTOR = 0xD6E8FEB86659FD93;
constexpr unsigned FOLD_SHIFT = 32;

uint64_t term(uint64_t ordinal, uint64_t value) { return mix_key(value + ordinal * ORDINAL_FACTOR); }

bool is_hashed_type(uint8_t type) {
    return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT || type == TYPE_CHAR || type == TYPE_REF ||
           type == TYPE_NESTED;
}

// What the hasher must know of the arrays it will meet: whether a float
// array (even an empty one) lies anywhere its walks look, and whether every
// array there has a hash.
struct ItemSurvey {
    bool float_seen = false;
    bool unhashed = false;
};

void survey_items(uint64_t array, unsigned depth, ItemSurvey& s, Workspace* ws) {
    uint8_t type = array_type(ws, array);
    if (type == TYPE_FLOAT) s.float_seen = true;
    if (type != TYPE_NESTED) {
        s.unhashed |= !is_hashed_type(type);
        return;
    }
    if (depth == ITEM_HASH_DEPTH) return;
    uint64_t n = array_element_count(ws, array);
    for (uint64_t i = 0; i < n && !s.unhashed; ++i) survey_items(nested_item(ws, array, i), depth + 1, s, ws);
}

// Works out an item's key.  The shape, the kind of each array, characters,
// references and the numbers of a search without floats are folded into
// one running word in the order of the walk; each number of a search with
// floats adds a term of its own, mixing its bucket with its count among
// the numbers, so that its neighbouring bucket can be put in its place.
struct KeyWalk {
    const ItemHasher& h;
    ItemKey& key;
    Workspace* ws;
    uint64_t folded = 0;
    uint64_t numbers = 0;

    void fold(uint64_t value) {
        folded = (folded ^ value) * FOLD_FACTOR;
        folded ^= folded >> FOLD_SHIFT;
    }

    void number(double x) {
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
                key.crowded = true;
            } else {
                key.moves[key.edges++] = term(numbers, sign | neighbour) - here;
            }
        }
        key.sum += here;
        ++numbers;
    }

    void walk(uint64_t array, unsigned depth) {
        unsigned rank = array_rank(ws, array);
        const uint64_t* shape = array_shape(ws, array);
        fold(KIND_SHAPE + rank);
        uint64_t n = 1;
        for (unsigned axis = 0; axis < rank; ++axis) {
            fold(shape[axis]);
            n *= shape[axis];
        }
        if (n == 0) return;
        uint64_t data = array + array_data_offset(ws, array);
        switch (array_type(ws, array)) {
            case TYPE_CHAR: {
                fold(KIND_CHAR);
                const uint8_t* chars = ws_ptr(ws, data);
                for (uint64_t at = 0; at < n; at += 8) {
                    uint64_t chunk = 0;
                    std::memcpy(&chunk, chars + at, n - at < 8 ? n - at : 8);
                    fold(chunk);
                }
                return;
            }
            case TYPE_BOOL: {
                fold(KIND_NUMBER);
                const unaligned_u64* words = &ws_u64(ws, data);
                for (uint64_t i = 0; i < n; ++i) {
                    if (h.tolerant) {
                        number(double(bool_element(words, i)));
                    } else {
                        fold(uint64_t(bool_element(words, i)));
                    }
                }
                return;
            }
            case TYPE_INT: {
                fold(KIND_NUMBER);
                const unaligned<int64_t>* values = &ws_ref<int64_t>(ws, data);
                // Without floats integers hash by value, so that those no
                // double holds stay apart.
                for (uint64_t i = 0; i < n; ++i) {
                    if (h.tolerant) {
                        number(double(values[i]));
                    } else {
                        fold(uint64_t(int64_t(values[i])));
                    }
                }
                return;
            }
            case TYPE_FLOAT: {
                fold(KIND_NUMBER);
                const unaligned<double>* values = &ws_ref<double>(ws, data);
                for (uint64_t i = 0; i < n; ++i) number(values[i]);
                return;
            }
            case TYPE_REF: {
                fold(KIND_REF);
                for (uint64_t i = 0; i < n; ++i) fold(ws_load<uint64_t>(ws, data + 8 * i));
                return;
            }
            default:
                fold(KIND_NESTED);
                if (depth == ITEM_HASH_DEPTH) return;
                for (uint64_t i = 0; i < n; ++i) walk(nested_item(ws, array, i), depth + 1);
                return;
        }
    }
};

bool identical_at(uint64_t a, uint64_t b, unsigned depth, Workspace* ws) {
    unsigned rank_field = array_rank_field(ws, a);
    uint8_t type = array_type(ws, a);
    if (rank_field != array_rank_field(ws, b) || type != array_type(ws, b)) return false;
    if (std::memcmp(array_shape(ws, a), array_shape(ws, b), 2 * uint64_t(rank_field)) != 0) return false;
    uint64_t n = array_element_count(ws, a);
    if (type != TYPE_NESTED)
        return std::memcmp(ws_ptr(ws, a + array_data_offset(ws, a)), ws_ptr(ws, b + array_data_offset(ws, b)),
                           data_bytes_for(type, n)) == 0;
    if (n == 0 || depth == ITEM_HASH_DEPTH) return false;
    for (uint64_t i = 0; i < n; ++i)
        if (!identical_at(nested_item(ws, a, i), nested_item(ws, b, i), depth + 1, ws)) return false;
    return true;
}

// Places an entry at the end of the probe run of `hash`.
void place_entry(ItemTable& t, uint64_t item, uint64_t hash, uint64_t position) {
    uint64_t s = item_table_start(t, hash);
    while (t.slots[ITEM_ENTRY_WORDS * s + 2] != 0) s = (s + 1) & t.mask;
    uint64_t* e = &t.slots[ITEM_ENTRY_WORDS * s];
    e[0] = item;
    e[1] = hash;
    e[2] = position + 1;
    ++t.filled;
}

}  // namespace

bool item_hasher_open(ItemHasher& h, bool with_left, Workspace* ws) {
    ItemSurvey s;
    for (uint64_t cursor : {LEFT_CURSOR_POS, RIGHT_CURSOR_POS}) {
        if ((cursor == LEFT_CURSOR_POS && !with_left) || cursor_type(ws, cursor) != TYPE_NESTED) continue;
        SearchOperand a = search_operand(cursor, ws);
        for (uint64_t i = 0; i < a.count && !s.unhashed; ++i) survey_items(operand_item(a, i, ws), 0, s, ws);
    }
    if (s.unhashed) return false;
    h = {s.float_seen, 0, 0, 0};
    if (!h.tolerant) return true;
    if (!tolerant_reach(ct_as_double(ws), h.reach)) return false;
    if (h.reach != 0) {
        h.shift = std::min(unsigned(std::bit_width(h.reach)) + ITEM_BUCKET_REACH_BITS, ITEM_BUCKET_MOST_BITS);
        h.offset = uint64_t(1) << (h.shift - 1);
    }
    return true;
}

void item_key(const ItemHasher& h, uint64_t item, ItemKey& key, Workspace* ws) {
    key.sum = 0;
    key.edges = 0;
    key.crowded = false;
    KeyWalk walk{h, key, ws};
    walk.walk(item, 0);
    key.sum += walk.folded;
    key.hash = item_hash_of_sum(key.sum);
}

uint64_t item_hash_of_sum(uint64_t sum) { return mix_key(sum); }

bool items_identical(uint64_t a, uint64_t b, Workspace* ws) { return identical_at(a, b, 0, ws); }

uint64_t item_table_bytes(uint64_t count) {
    return 8 * ITEM_ENTRY_WORDS * std::bit_ceil(ITEM_TABLE_SPREAD * count);
}

bool item_table_open(ItemTable& t, uint64_t count, bool with_left, Workspace* ws) {
    uint64_t bytes = item_table_bytes(count);
    if (free_work_bytes(ws) < bytes || !item_hasher_open(t.hasher, with_left, ws)) return false;
    uint64_t entries = bytes / (8 * ITEM_ENTRY_WORDS);
    t.slots = &ws_u64(ws, ws->heap_top);
    std::memset(t.slots, 0, bytes);
    t.mask = entries - 1;
    t.hash_shift = unsigned(64 - std::countr_zero(entries));
    t.filled = 0;
    t.limit = entries / 4 * 3;
    return true;
}

ItemTableAnswer item_table_enter(ItemTable& t, uint64_t item, const ItemKey& key, uint64_t position, Workspace* ws) {
    bool present = false;
    for (uint64_t s = item_table_start(t, key.hash); t.slots[ITEM_ENTRY_WORDS * s + 2] != 0; s = (s + 1) & t.mask) {
        const uint64_t* e = &t.slots[ITEM_ENTRY_WORDS * s];
        if (e[1] != key.hash || !match_items(e[0], item, ws)) continue;
        // Without floats items that match are identical.  With them, an
        // item that only matches one entered keeps an entry of its own:
        // matching is not transitive.
        if (!t.hasher.tolerant || items_identical(e[0], item, ws)) return ITEM_PRESENT;
        present = true;
        break;
    }
    uint64_t variants = uint64_t(1) << key.edges;
    if (key.crowded || t.filled + variants > t.limit) return ITEM_TABLE_FULL;
    place_entry(t, item, key.hash, position);
    for (uint64_t chosen = 1; chosen < variants; ++chosen) {
        uint64_t sum = key.sum;
        for (unsigned k = 0; k < key.edges; ++k)
            if (chosen >> k & 1) sum += key.moves[k];
        place_entry(t, item, item_hash_of_sum(sum), position);
    }
    return present ? ITEM_PRESENT : ITEM_ENTERED;
}

bool item_table_find(const ItemTable& t, uint64_t item, uint64_t hash, uint64_t& position, Workspace* ws) {
    for (uint64_t s = item_table_start(t, hash); t.slots[ITEM_ENTRY_WORDS * s + 2] != 0; s = (s + 1) & t.mask) {
        const uint64_t* e = &t.slots[ITEM_ENTRY_WORDS * s];
        if (e[1] == hash && match_items(e[0], item, ws)) {
            position = e[2] - 1;
            return true;
        }
    }
    return false;
}

bool item_table_fill(ItemTable& t, const SearchOperand& a, Workspace* ws) {
    bool full = false;
    item_table_walk(t, a, ws, [&](uint64_t i, uint64_t item, const ItemKey& key) {
        if (!full) full = item_table_enter(t, item, key, i, ws) == ITEM_TABLE_FULL;
    });
    return !full;
}
