// Hashing the items of nested arrays, and the item tables that index of,
// membership, unique, intersection and without lay over a nested argument.
//
// Invariants:
// - Items that match hash alike.  An item's hash mixes its shape, the kind
//   of each array in it (characters, numbers, references, nested) and its
//   elements, down to ITEM_HASH_DEPTH levels of nesting; deeper levels and
//   the data of empty arrays only add their shape.
// - A search first hashes numbers by value.  When a walk meets a float
//   holding any number (down to ITEM_HASH_DEPTH levels) the search starts
//   again with numbers hashed by their bucket: their order bits
//   (tolerant.h) moved by half a bucket and shifted right, the buckets
//   being thousands of times the reach of ⎕CT wide, so that numbers equal
//   within ⎕CT lie in one bucket or, when one of them lies within the reach
//   of a bucket's edge, in neighbouring ones.  An item with such numbers is
//   entered once more under each hash those numbers' neighbouring buckets
//   give it; one with more than ITEM_HASH_EDGES of them cannot be entered.
// - A table is open addressing with linear probing over one word per
//   entry: a fragment of the hash above the entered item's position + 1
//   (0: empty).  It is laid at the heap top like every search table
//   (index_of.h), never more than three quarters full, and holds the items
//   of one operand, which the positions index.  The entries of one hash lie
//   along its probe run in the order they were entered, so the first entry
//   found to match a sought item has the least position among those that
//   match it.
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

// What a key's walk met that its hasher cannot serve.
enum ItemKeyFault : uint8_t {
    ITEM_KEY_SOUND,
    ITEM_KEY_FLOAT,     // a float holding numbers, met while hashing by value
    ITEM_KEY_UNHASHED,  // an array of a type without a hash
};

// An item's hash with what its entry needs: the sum of its terms before
// mixing, and for each number near a bucket's edge how the sum changes when
// the number is taken into the neighbouring bucket.
struct ItemKey {
    uint64_t hash;
    uint64_t sum;
    unsigned edges;
    bool crowded;  // more numbers near an edge than ITEM_HASH_EDGES
    ItemKeyFault fault;
    uint64_t moves[ITEM_HASH_EDGES];
};

// The key of the array `item`.
void item_key(const ItemHasher& h, uint64_t item, ItemKey& key, Workspace* ws);

// The keys of `count` items of the nested `a` from item `from` on.
void item_keys(const ItemHasher& h, const SearchOperand& a, uint64_t from, uint64_t count, ItemKey* keys,
               Workspace* ws);

// The hash of a key's sum of terms.
uint64_t item_hash_of_sum(uint64_t sum);

// Whether two arrays are the same in type, shape and every bit of their
// data down to ITEM_HASH_DEPTH levels (false for a nested empty array and
// deeper items): every array that matches one then matches the other.
bool items_identical(uint64_t a, uint64_t b, Workspace* ws);

// Whether two items match: identical, or equal by match.
bool items_match(uint64_t a, uint64_t b, Workspace* ws);

// A table of the items of `entered`, valid until the next allocation.
struct ItemTable {
    uint64_t* slots;  // one word per entry
    uint64_t mask;    // entries − 1
    unsigned hash_shift;
    uint64_t filled;
    uint64_t limit;
    bool far;  // larger than the caches hold: walks fetch ahead
    SearchOperand entered;
    ItemHasher hasher;
};

// Bytes of the table for `count` items.
uint64_t item_table_bytes(uint64_t count);

// Bits of an entry that hold the position + 1; the hash fragment is above.
inline constexpr unsigned ITEM_POSITION_BITS = 40;
inline constexpr uint64_t ITEM_POSITION_MASK = (uint64_t(1) << ITEM_POSITION_BITS) - 1;

// The fragment of `hash` an entry keeps, in its place in the entry.
inline uint64_t item_entry_fragment(uint64_t hash) { return hash << ITEM_POSITION_BITS; }
inline bool item_entry_has(uint64_t entry, uint64_t hash) {
    return (entry ^ item_entry_fragment(hash)) >> ITEM_POSITION_BITS == 0;
}

enum ItemTableAnswer { ITEM_ENTERED, ITEM_PRESENT, ITEM_TABLE_FULL };

// Enters item `position` of the table's operand, `item`, unless an
// identical item is in.  Answers ITEM_PRESENT when an entered item matches
// it, entered or not, and ITEM_TABLE_FULL when it cannot be entered.
ItemTableAnswer item_table_enter(ItemTable& t, uint64_t item, const ItemKey& key, uint64_t position, Workspace* ws);

// The least position among the entered items that match `item`, of hash
// `hash`; false when none does.
bool item_table_find(const ItemTable& t, uint64_t item, uint64_t hash, uint64_t& position, Workspace* ws);

// How many items ahead the walks work out keys and fetch entries.
inline constexpr uint64_t ITEM_FETCH_DISTANCE = 32;

// The first entry of the probe run of `hash`.
inline uint64_t item_table_start(const ItemTable& t, uint64_t hash) { return hash >> t.hash_shift; }

// How a walk over a table's items ended.
enum ItemWalkEnd {
    ITEM_WALK_DONE,
    ITEM_WALK_TOLERANT,  // a float was met: hash by bucket and start again
    ITEM_WALK_STRAIGHT,  // the table cannot serve: search without it
};

// Calls f(i, item, key) for the items of the nested `a` in order, polling
// for interrupts, until an item's key shows a fault.  Keys are worked
// out ITEM_FETCH_DISTANCE items at a time; in a table larger than the
// caches each item's key is worked out ITEM_FETCH_DISTANCE items ahead and the first entry of its probe run fetched; half way, when that
// entry holds the same hash fragment, the operand's word naming the entered
// item is fetched, and a quarter of the way the item it names.
template <class F>
ItemWalkEnd item_table_walk(const ItemTable& t, const SearchOperand& a, Workspace* ws, F&& f) {
    constexpr uint64_t D = ITEM_FETCH_DISTANCE;
    auto end_of = [](const ItemKey& key) {
        return key.fault == ITEM_KEY_FLOAT ? ITEM_WALK_TOLERANT : ITEM_WALK_STRAIGHT;
    };
    ItemKey ahead[D];
    if (!t.far) {
        for (uint64_t from = 0; from < a.count; from += D) {
            uint64_t count = a.count - from < D ? a.count - from : D;
            item_keys(t.hasher, a, from, count, ahead, ws);
            for (uint64_t k = 0; k < count; ++k) {
                check_interrupt(ws);
                if (ahead[k].fault != ITEM_KEY_SOUND) return end_of(ahead[k]);
                f(from + k, operand_item(a, from + k, ws), ahead[k]);
            }
        }
        return ITEM_WALK_DONE;
    }
    auto prepare = [&](uint64_t i) {
        ItemKey& key = ahead[i % D];
        item_key(t.hasher, operand_item(a, i, ws), key, ws);
        __builtin_prefetch(&t.slots[item_table_start(t, key.hash)]);
    };
    auto entered_word = [&](uint64_t i) -> uint64_t {
        uint64_t hash = ahead[i % D].hash;
        uint64_t e = t.slots[item_table_start(t, hash)];
        return e != 0 && item_entry_has(e, hash) ? t.entered.data + 8 * ((e & ITEM_POSITION_MASK) - 1) : 0;
    };
    for (uint64_t i = 0; i < a.count && i < D; ++i) prepare(i);
    for (uint64_t i = 0; i < a.count; ++i) {
        check_interrupt(ws);
        ItemKey key = ahead[i % D];
        if (key.fault != ITEM_KEY_SOUND) return end_of(key);
        if (i + D < a.count) prepare(i + D);
        if (i + D / 2 < a.count)
            if (uint64_t word = entered_word(i + D / 2)) __builtin_prefetch(ws_ptr(ws, word));
        if (i + D / 4 < a.count)
            if (uint64_t word = entered_word(i + D / 4))
                __builtin_prefetch(ws_ptr(ws, t.entered.block + ws_load<uint64_t>(ws, word)));
        f(i, operand_item(a, i, ws), key);
    }
    return ITEM_WALK_DONE;
}

// Lays an empty table for the items of `entered` at the heap top, hashing
// numbers by bucket when `tolerant`; false when it does not fit or ⎕CT is
// too large for buckets.
bool item_table_open(ItemTable& t, const SearchOperand& entered, bool tolerant, Workspace* ws);

// Enters the items of the table's operand, positions counted from 0.
ItemWalkEnd item_table_fill(ItemTable& t, Workspace* ws);

// Runs search(t) over an empty table of the items of `entered` that hashes
// numbers by value, and when it ends ITEM_WALK_TOLERANT once more over an
// emptied table that hashes them by bucket; search(t) must start its
// answer afresh each time.  False when the table does not fit or cannot
// serve: the straight search must give the answer.
template <class Search>
bool item_table_search(const SearchOperand& entered, Workspace* ws, Search&& search) {
    ItemTable t;
    if (!item_table_open(t, entered, false, ws)) return false;
    ItemWalkEnd end = search(t);
    if (end == ITEM_WALK_TOLERANT) {
        if (!item_table_open(t, entered, true, ws)) return false;
        end = search(t);
    }
    return end == ITEM_WALK_DONE;
}

// Looks up the items of `sought` in a table of the items of `entered`:
// calls begin() as the answer starts, then found(i, hit, position) for each
// sought item in order, `position` the least of the entered items that
// match it when `hit`.  The answer may start again once; false when the
// table cannot give it.
template <class Begin, class Found>
bool item_table_look_up(const SearchOperand& entered, const SearchOperand& sought, Workspace* ws, Begin&& begin,
                        Found&& found) {
    return item_table_search(entered, ws, [&](ItemTable& t) {
        ItemWalkEnd end = item_table_fill(t, ws);
        if (end != ITEM_WALK_DONE) return end;
        begin();
        return item_table_walk(t, sought, ws, [&](uint64_t i, uint64_t item, const ItemKey& key) {
            uint64_t position = 0;
            bool hit = item_table_find(t, item, key.hash, position, ws);
            found(i, hit, position);
        });
    });
}
