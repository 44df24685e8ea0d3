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
//   of a bucket's edge, in neighbouring ones.  An item is entered once,
//   under its own hash; a look-up tries each hash that taking some of the
//   item's numbers near an edge into their neighbouring buckets gives it.
//   An item with more than ITEM_HASH_EDGES of them starts the search again
//   split as below.
// - Under a ⎕CT so large that those buckets span 2 to the power of
//   ITEM_SPLIT_FROM_BITS order bits or more, whole ranges of numbers would
//   share one, so the search splits instead.  Items without floats match
//   one another only when their numbers are equal: they are entered in a
//   table by a hash of their values.  Every item, and apart the items with
//   floats, are also ordered by the hash of their structure (shapes, kinds,
//   characters and references) and then by one of their numbers: the one
//   at the place among the first ITEM_KEYED_PLACES, or the last when an item
//   has fewer, whose values differ most among the first ITEM_KEYED_SAMPLE
//   items entered.  An item without floats is looked up in the table and
//   among the items with floats, an item with floats among all items: in
//   the run of those of its structure whose keyed number may equal its own
//   within ⎕CT (ordered_search.h), compared by match in the order of their
//   positions until one matches, which a tree of least positions gives.
//   An item nested deeper than ITEM_HASH_DEPTH counts as holding floats.
// - A search first tries a packed table: when every item it enters is a
//   short simple item (characters, Booleans or integers, a scalar or a
//   nonempty vector of at most PACKED_MOST_ELEMENTS elements: up to 16
//   characters, up to 2 integers, and up to 4, 8 or 16 integers that each
//   fit in 4, 2 or 1 bytes), the item itself is kept in its entry, packed
//   into one word or two with a head of its kind, rank, length and the
//   width of its numbers, which tell how many words it takes.  Items that
//   match pack alike and items that pack alike match, so a look-up
//   compares the words and never reads the entered item.  Entries are two
//   words while every item entered packs into one, else three.  An item of
//   another kind that could still match a packed one (a float, an array of
//   an unusual type) starts the search again hashing items as below.
// - A table is open addressing with linear probing over one word per
//   entry: a fragment of the hash above the entered item's position + 1
//   (0: empty).  It lies in a search room like every search table
//   (index_of.h), never more than three quarters full, and holds the items
//   of one operand, which the positions index.  The entries of one hash lie
//   along its probe run in the order they were entered, so the first entry
//   found to match a sought item has the least position among those that
//   match it.
#pragma once

#include <cstdint>

#include "engine/core/interrupts.h"
#include "engine/primitives/index_of.h"
#include "engine/primitives/number_items.h"
#include "engine/primitives/ordered_search.h"
#include "engine/runtime/workspace.h"

// Levels of nesting an item's hash looks into.
inline constexpr unsigned ITEM_HASH_DEPTH = 16;
// Numbers near a bucket's edge an item may hold.
inline constexpr unsigned ITEM_HASH_EDGES = 2;
// Buckets this many order bits wide, as a power of two, or wider split the
// search.
inline constexpr unsigned ITEM_SPLIT_FROM_BITS = 48;
// Places of the number a split search orders items by, and the items whose
// numbers choose it.
inline constexpr unsigned ITEM_KEYED_PLACES = 4;
inline constexpr uint64_t ITEM_KEYED_SAMPLE = 64;
// A number's bucket is 2 to the power of this many bits wider than the
// reach of ⎕CT, rounded up to a power of two, and at most 2 to the power
// of ITEM_BUCKET_MOST_BITS wide: always at least twice the reach.
inline constexpr unsigned ITEM_BUCKET_REACH_BITS = 14;
inline constexpr unsigned ITEM_BUCKET_MOST_BITS = 62;

// How a table keys its items: packed in one word or in two, hashed with
// numbers by value or by bucket, or split.
enum ItemHashing : uint8_t { ITEM_HASH_NARROW, ITEM_HASH_PACKED, ITEM_HASH_VALUE, ITEM_HASH_BUCKET, ITEM_HASH_SPLIT };

// Elements a packed item holds at most.
inline constexpr uint64_t PACKED_MOST_ELEMENTS = 16;

// A packed item: its data in two words (the second 0 when the first holds
// it all), its head and its hash.  A head below PACKED_LEAST_HEAD tells
// why the item was not packed.
struct PackedItem {
    uint64_t low, high, head, hash;
};
enum PackedFault : uint64_t {
    PACKED_NONE,   // it matches no item that packs
    PACKED_FLOAT,  // a float, which may match one within ⎕CT
    PACKED_OTHER,  // another type, which only a hash of its values serves
};
inline constexpr uint64_t PACKED_LEAST_HEAD = 4;

// The packed key of the array `item`.
PackedItem pack_item(uint64_t item, Workspace* ws);

// The same key as pack_item(item) gives, worked out by the kernel that a
// batch whose first item is `first` packs its items with.
PackedItem pack_item_like(uint64_t first, uint64_t item, Workspace* ws);

// How one search hashes the numbers inside items.
struct ItemHasher {
    bool tolerant;    // by bucket, else by value
    bool split;       // not by bucket: by value and by one number
    unsigned keyed;   // when it splits: that number's place, or the last's when fewer
    unsigned shift;   // of the bucket
    uint64_t offset;  // added to the order bits before the shift
    uint64_t reach;
};

// What a key's walk met that its hasher cannot serve.
enum ItemKeyFault : uint8_t {
    ITEM_KEY_SOUND,
    ITEM_KEY_FLOAT,     // a float holding numbers, met while hashing by value
    ITEM_KEY_UNHASHED,  // an array of a type without a hash
    ITEM_KEY_CROWDED,   // more numbers near a bucket's edge than ITEM_HASH_EDGES
};

// An item's hash with what its look-ups need: the sum of its terms before
// mixing, and for each number near a bucket's edge how the sum changes when
// the number is taken into the neighbouring bucket.  When the hasher
// splits, the sum is the hash of the item's structure alone, and `exact`
// and `first` serve instead.
struct ItemKey {
    uint64_t hash;
    uint64_t sum;
    uint64_t exact;  // by the numbers' values
    double first;    // the number the hasher keys, 0 when none
    bool floats;     // a float holding numbers was met, or nesting too deep
    unsigned edges;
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

// Whether two items match under ⎕CT `ct` (as a double): identical, or
// equal by match, which doubles decide for short simple numeric items
// where they leave no doubt.
bool items_match(uint64_t a, uint64_t b, double ct, Workspace* ws);

// Items in order of the hash of their structure, then of their keyed
// number, then of their position; `entries` holds their numbers and
// positions alike in order, and `tree` the least positions over them, the
// leaves from `leaves` on (as in ordered_search.h).
struct SortedItem {
    uint64_t structure;
    OrderedEntry entry;
};
struct SortedItems {
    SortedItem* items;
    OrderedEntry* entries;
    uint64_t* tree;
    uint64_t leaves;
    uint64_t count;
};

// An entered item's key as a table that splits keeps it: its hash by the
// values of its numbers, the hash of its structure, its keyed number and
// whether it holds floats.
struct SplitKey {
    uint64_t exact;
    uint64_t structure;
    double first;
    bool floats;
};

// A table of the items of `entered`, valid until the next allocation.
struct ItemTable {
    uint64_t* slots;  // one word per entry, or three when packed
    uint64_t mask;    // entries − 1
    unsigned hash_shift;
    uint64_t filled;
    uint64_t limit;
    bool far;  // larger than the caches hold: walks fetch ahead
    // When the hasher splits the slots hold the items without floats, by
    // the hash of their values, and these every item and the items with
    // floats.
    SortedItems all, floats;
    // And by position, each item's key as ordering them worked it out.
    SplitKey* keys;
    double ct;
    unsigned entry_words;  // 1 when hashed, 2 or 3 when packed
    bool packed;
    SearchOperand entered;
    ItemHasher hasher;
    SearchRoom room;
};

// Bytes of the hashed table for `count` items; a packed one takes two or
// three times as many.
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
// it, entered or not, and ITEM_TABLE_FULL when it cannot be entered; when
// not `answering`, ITEM_ENTERED may stand for ITEM_PRESENT.
ItemTableAnswer item_table_enter(ItemTable& t, uint64_t item, const ItemKey& key, uint64_t position, bool answering,
                                 Workspace* ws);

// The least position among the entered items that match `item`, of key
// `key`; false when none does.
bool item_table_find(const ItemTable& t, uint64_t item, const ItemKey& key, uint64_t& position, Workspace* ws);

// How many items ahead the walks work out keys and fetch entries.
inline constexpr uint64_t ITEM_FETCH_DISTANCE = 32;

// The first entry of the probe run of `hash`.
inline uint64_t item_table_start(const ItemTable& t, uint64_t hash) { return hash >> t.hash_shift; }

// How a walk over a table's items ended.
enum ItemWalkEnd {
    ITEM_WALK_DONE,
    ITEM_WALK_TOLERANT,  // a float was met: hash by bucket and start again
    ITEM_WALK_STRAIGHT,  // the table cannot serve: search without it
    ITEM_WALK_HASHED,    // an item does not pack: hash items and start again
    ITEM_WALK_WIDE,      // an item packs into two words: start again with room for them
    ITEM_WALK_CROWDED,   // an item is crowded: split and start again
};

// An answer of a packed table: no entered item matches.
inline constexpr uint64_t PACKED_ABSENT = ~uint64_t(0);

// Looks up `count` (at most ITEM_FETCH_DISTANCE) items of the nested `a`
// from item `from` on in a packed table, entering each when `entering`:
// answers[k] is the least position among the entered items that match item
// from + k (its own when it is entered now), or PACKED_ABSENT.  Ends
// ITEM_WALK_DONE unless an item cannot take part: an item that matches no
// packed item takes part only when sought.
ItemWalkEnd packed_table_batch(ItemTable& t, const SearchOperand& a, uint64_t from, uint64_t count, bool entering,
                               uint64_t* answers, Workspace* ws);

// Calls f(i, answer) for the items of the nested `a` in order with their
// answers from packed_table_batch, polling for interrupts, until an item
// cannot take part.
template <class F>
ItemWalkEnd packed_table_walk(ItemTable& t, const SearchOperand& a, bool entering, Workspace* ws, F&& f) {
    constexpr uint64_t D = ITEM_FETCH_DISTANCE;
    uint64_t answers[D];
    for (uint64_t from = 0; from < a.count; from += D) {
        check_interrupt_within_line(ws);
        uint64_t count = a.count - from < D ? a.count - from : D;
        if (ItemWalkEnd end = packed_table_batch(t, a, from, count, entering, answers, ws); end != ITEM_WALK_DONE)
            return end;
        for (uint64_t k = 0; k < count; ++k) f(from + k, answers[k]);
    }
    return ITEM_WALK_DONE;
}

// Calls f(i, item, key) for the items of the nested `a` in order, polling
// for interrupts, until an item's key shows a fault (not in a packed
// table: packed_table_walk serves those).  Keys are worked
// out ITEM_FETCH_DISTANCE items at a time; in a table larger than the
// caches each item's key is worked out ITEM_FETCH_DISTANCE items ahead and the first entry of its probe run fetched; half way, when that
// entry holds the same hash fragment, the operand's word naming the entered
// item is fetched, and a quarter of the way the item it names.  A walk over
// the very items a table that splits was opened over reads back the keys
// ordering them worked out, fetching the first entry of each one's probe
// run in a table larger than the caches ITEM_FETCH_DISTANCE items ahead.
template <class F>
ItemWalkEnd item_table_walk(const ItemTable& t, const SearchOperand& a, Workspace* ws, F&& f) {
    constexpr uint64_t D = ITEM_FETCH_DISTANCE;
    if (t.hasher.split && a.data == t.entered.data && a.count == t.entered.count) {
        // The items the table was opened over: their keys are kept.
        ItemKey key{};
        for (uint64_t i = 0; i < a.count; ++i) {
            check_interrupt_within_line(ws);
            if (t.far && i + D < a.count) __builtin_prefetch(&t.slots[item_table_start(t, t.keys[i + D].exact)]);
            const SplitKey& kept = t.keys[i];
            key.sum = kept.structure;
            key.hash = item_hash_of_sum(kept.structure);
            key.exact = kept.exact;
            key.first = kept.first;
            key.floats = kept.floats;
            f(i, operand_item(a, i, ws), key);
        }
        return ITEM_WALK_DONE;
    }
    auto end_of = [](const ItemKey& key) {
        return key.fault == ITEM_KEY_FLOAT     ? ITEM_WALK_TOLERANT
               : key.fault == ITEM_KEY_CROWDED ? ITEM_WALK_CROWDED
                                               : ITEM_WALK_STRAIGHT;
    };
    ItemKey ahead[D];
    if (!t.far) {
        for (uint64_t from = 0; from < a.count; from += D) {
            uint64_t count = a.count - from < D ? a.count - from : D;
            item_keys(t.hasher, a, from, count, ahead, ws);
            for (uint64_t k = 0; k < count; ++k) {
                check_interrupt_within_line(ws);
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
        check_interrupt_within_line(ws);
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

// Lays an empty table for the items of `entered` in its room, keyed
// `how`, with the items in order when it splits; false when it finds no
// room, ⎕CT is too large for buckets or an item has no hash.
bool item_table_open(ItemTable& t, const SearchOperand& entered, ItemHashing how, Workspace* ws);

// Enters the items of the table's operand, positions counted from 0.
ItemWalkEnd item_table_fill(ItemTable& t, Workspace* ws);

// Runs search(t) over an empty packed table of the items of `entered` when
// its first item packs and the table finds room, with entries for items packed
// in one word when it packs so and once more with entries for two words
// when that ends ITEM_WALK_WIDE; when that ends ITEM_WALK_HASHED, over a
// table that hashes numbers by value; and when
// either ends ITEM_WALK_TOLERANT, first rows() (a search of rows of
// numbers, number_items.h), which answers whether it gave the answer, and
// when it did not once more over a table that hashes them by bucket, and
// when that ends ITEM_WALK_CROWDED, over one that splits.  search(t) and
// rows() must start their answer afresh each time.  False when the table
// finds no room or cannot serve: the straight search must give the answer.
template <class Search, class Rows>
bool item_table_search(const SearchOperand& entered, Workspace* ws, Search&& search, Rows&& rows) {
    ItemTable t;
    ItemWalkEnd end = ITEM_WALK_HASHED;
    if (entered.count != 0) {
        PackedItem first = pack_item(operand_item(entered, 0, ws), ws);
        if (first.head == PACKED_FLOAT) end = ITEM_WALK_TOLERANT;
        if (first.head >= PACKED_LEAST_HEAD) end = first.high == 0 ? ITEM_WALK_DONE : ITEM_WALK_WIDE;
        if (end == ITEM_WALK_DONE)
            end = item_table_open(t, entered, ITEM_HASH_NARROW, ws) ? search(t) : ITEM_WALK_WIDE;
        if (end == ITEM_WALK_WIDE) end = item_table_open(t, entered, ITEM_HASH_PACKED, ws) ? search(t) : ITEM_WALK_HASHED;
    }
    if (end == ITEM_WALK_HASHED) {
        if (!item_table_open(t, entered, ITEM_HASH_VALUE, ws)) return false;
        end = search(t);
    }
    if (end == ITEM_WALK_TOLERANT) {
        if (rows()) return true;
        if (!item_table_open(t, entered, ITEM_HASH_BUCKET, ws)) return false;
        end = search(t);
    }
    if (end == ITEM_WALK_CROWDED) {
        if (!item_table_open(t, entered, ITEM_HASH_SPLIT, ws)) return false;
        end = search(t);
    }
    return end == ITEM_WALK_DONE;
}

// Looks up the items of `sought` in a table of the items of `entered`:
// calls begin() as the answer starts, then found(i, hit, position) for each
// sought item in order, `position` the least of the entered items that
// match it when `hit` (any of them, when `want` is NUMBER_ITEMS_ANY).
// The answer may start again; false when the table cannot give it.
// The search by rows of numbers, as a step tried at most once: calls
// begin() and found(i, hit, position) as item_table_look_up does and gives
// true, or gives false when the rows decline or were tried before.
template <class Begin, class Found>
auto number_rows_once(const SearchOperand& entered, const SearchOperand& sought, NumberItemsWant want,
                      Workspace* ws, Begin& begin, Found& found) {
    return [&entered, &sought, want, ws, &begin, &found, tried = false]() mutable {
        if (tried) return false;
        tried = true;
        NumberItemsSearch s;
        if (!number_items_search(entered, sought, want, s, ws)) return false;
        begin();
        for (uint64_t i = 0; i < sought.count; ++i) found(i, s.answers[i] != NUMBER_ITEMS_ABSENT, s.answers[i]);
        return true;
    };
}

template <class Begin, class Found>
bool item_table_look_up(const SearchOperand& entered, const SearchOperand& sought, NumberItemsWant want,
                        Workspace* ws, Begin&& begin, Found&& found) {
    auto rows = number_rows_once(entered, sought, want, ws, begin, found);
    // A float among the first items sends the search to the rows before
    // any table is opened; once declined the rows are not tried again.
    if ((number_items_float_soon(entered, ws) || number_items_float_soon(sought, ws)) && rows()) return true;
    return item_table_search(entered, ws, [&](ItemTable& t) {
        ItemWalkEnd end = item_table_fill(t, ws);
        if (end != ITEM_WALK_DONE) return end;
        begin();
        if (t.packed)
            return packed_table_walk(t, sought, false, ws, [&](uint64_t i, uint64_t answer) {
                found(i, answer != PACKED_ABSENT, answer);
            });
        return item_table_walk(t, sought, ws, [&](uint64_t i, uint64_t item, const ItemKey& key) {
            uint64_t position = 0;
            bool hit = item_table_find(t, item, key, position, ws);
            found(i, hit, position);
        });
    }, rows);
}
