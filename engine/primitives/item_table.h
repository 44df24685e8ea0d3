// Hashing the items of nested arrays, and the item tables that index of,
// membership, unique, intersection and without lay over a nested argument.
//
// Invariants:
// - Items that match hash alike.  An item's hash mixes its shape, the kind
//   of each array in it (characters, numbers, references, nested) and its
//   elements, down to ITEM_HASH_DEPTH levels of nesting; deeper levels and
//   the data of empty arrays only add their shape.
// - A search hashes numbers by value when neither argument holds a float
//   anywhere the hash looks.  Otherwise a number hashes by its bucket: its
//   order bits (tolerant.h) moved by half a bucket and shifted right, the
//   buckets being thousands of times the reach of ⎕CT wide, so that
//   numbers equal within ⎕CT lie in one bucket or, when one of them lies
//   within the reach of a bucket's edge, in neighbouring ones.  An item
//   with such numbers is entered once more under each hash those
//   numbers' neighbouring buckets give it; one with more than
//   ITEM_HASH_EDGES of them cannot be entered.
// - A table is open addressing with linear probing over entries {item,
//   hash, position + 1} (0: empty), laid at the heap top like every search
//   table (index_of.h) and never more than three quarters full.  The
//   entries of one hash lie along its probe run in the order they were
//   entered, so the first entry found to match a sought item has the least
//   position among those that match it.
#pragma once

#include <cstdint>

#include "engine/core/interrupts.h"
#include "engine/core/workspace.h"
#include "engine/primitives/index_of.h"

// Levels of nesting an item's hash looks into.
inline constexpr unsigned ITEM_HASH_DEPTH = 16;
// Numbers near a bucket's edge an entered item may hold.
inline constexpr unsigned ITEM_HASH_EDGES = 2;
// A number's bucket is 2 to the power of this many bits wider than the
// reach of ⎕CT, rounded up to a power of two, and at most 2 to the power
// of ITEM_BUCKET_MOST_BITS wide: always at least twice the reach.
inline constexpr unsigned ITEM_BUCKET_REACH_BITS = 14;
inline constexpr unsigned ITEM_BUCKET_MOST_BITS = 62;

// How one search hashes the numbers inside items.
struct ItemHasher {
    bool tolerant;    // by bucket, else by value
    unsigned shift;   // of the bucket
    uint64_t offset;  // added to the order bits before the shift
    uint64_t reach;
};

// An item's hash with what its entry needs: the sum of its terms before
// mixing, and for each number near a bucket's edge how the sum changes when
// the number is taken into the neighbouring bucket.
struct ItemKey {
    uint64_t hash;
    uint64_t sum;
    unsigned edges;
    bool crowded;  // more numbers near an edge than ITEM_HASH_EDGES
    uint64_t moves[ITEM_HASH_EDGES];
};

// Chooses how the items of a search's nested arguments are hashed: the
// right argument's, and the left one's too when `with_left`.  False when an
// item holds a type without a hash or ⎕CT is too large for buckets.
bool item_hasher_open(ItemHasher& h, bool with_left, Workspace* ws);

// The key of the array `item`.
void item_key(const ItemHasher& h, uint64_t item, ItemKey& key, Workspace* ws);

// The hash of a key's sum of terms.
uint64_t item_hash_of_sum(uint64_t sum);

// Whether two arrays are the same in type, shape and every bit of their
// data down to ITEM_HASH_DEPTH levels (false for a nested empty array and
// deeper items): every array that matches one then matches the other.
bool items_identical(uint64_t a, uint64_t b, Workspace* ws);

// A table of items, valid until the next allocation.
struct ItemTable {
    uint64_t* slots;  // three words per entry
    uint64_t mask;    // entries − 1
    unsigned hash_shift;
    uint64_t filled;
    uint64_t limit;
    ItemHasher hasher;
};

// Bytes of the table for `count` items.
uint64_t item_table_bytes(uint64_t count);

// Lays an empty table for `count` items at the heap top, its hasher for
// the arguments as in item_hasher_open; false when it does not fit or the
// items cannot be hashed.
bool item_table_open(ItemTable& t, uint64_t count, bool with_left, Workspace* ws);

enum ItemTableAnswer { ITEM_ENTERED, ITEM_PRESENT, ITEM_TABLE_FULL };

// Enters `item` with `position` unless an identical item is in.  Answers
// ITEM_PRESENT when an entered item matches it, entered or not, and
// ITEM_TABLE_FULL when it cannot be entered.
ItemTableAnswer item_table_enter(ItemTable& t, uint64_t item, const ItemKey& key, uint64_t position, Workspace* ws);

// The least position among the entered items that match `item`, of hash
// `hash`; false when none does.
bool item_table_find(const ItemTable& t, uint64_t item, uint64_t hash, uint64_t& position, Workspace* ws);

// How many items ahead the walks work out keys and fetch entries.
inline constexpr uint64_t ITEM_FETCH_DISTANCE = 16;

// The first entry of the probe run of `hash`.
inline uint64_t item_table_start(const ItemTable& t, uint64_t hash) { return hash >> t.hash_shift; }

// Calls f(i, item, key) for the items of the nested `a` in order, polling
// for interrupts.  Each item's key is worked out ITEM_FETCH_DISTANCE items
// ahead and the first entry of its probe run fetched into the caches; half
// way, when that entry holds the same hash, the item it names is fetched
// too.  So a table and an argument larger than the caches are read while
// earlier items are served.
template <class F>
void item_table_walk(const ItemTable& t, const SearchOperand& a, Workspace* ws, F&& f) {
    constexpr uint64_t D = ITEM_FETCH_DISTANCE;
    ItemKey ahead[D];
    auto prepare = [&](uint64_t i) {
        ItemKey& key = ahead[i % D];
        item_key(t.hasher, operand_item(a, i, ws), key, ws);
        __builtin_prefetch(&t.slots[3 * item_table_start(t, key.hash)]);
    };
    for (uint64_t i = 0; i < a.count && i < D; ++i) prepare(i);
    for (uint64_t i = 0; i < a.count; ++i) {
        check_interrupt(ws);
        ItemKey key = ahead[i % D];
        if (i + D < a.count) prepare(i + D);
        if (i + D / 2 < a.count) {
            uint64_t hash = ahead[(i + D / 2) % D].hash;
            const uint64_t* e = &t.slots[3 * item_table_start(t, hash)];
            if (e[1] == hash) __builtin_prefetch(ws_ptr(ws, e[0]));
        }
        f(i, operand_item(a, i, ws), key);
    }
}

// Enters the items of the nested `a`, positions counted from 0; false when
// the table filled up.
bool item_table_fill(ItemTable& t, const SearchOperand& a, Workspace* ws);
