// Index of (dyadic ⍳) and membership (dyadic ∊), with the search tables
// they share with the set functions and the working storage that the
// search, sort and solve primitives borrow above the heap top.
//
// Invariants:
// - A search chooses between a straight search and a search through a
//   temporary table by the argument types and their sizes, and takes the
//   straight search for want of room only when no memory can be had; the
//   answer never depends on the path taken.
// - Tables lie in the free area between the heap top and the operand-stack
//   top, laid down after the result has been allocated, or, when the free
//   area cannot hold one, in memory taken outside the workspace for the
//   primitive's run (SearchRoom).  They are never allocated in the
//   workspace: nothing may allocate while one is in use, and each is
//   abandoned when its primitive returns.  A table that finds no room is
//   never an error: the straight search is used.
// - Boolean, integer and character elements compare exactly; a float on
//   either side compares within ⎕CT; a character never equals a number.
//   A reference equals only itself: references search as integers do.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/interrupts.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/tolerant.h"
#include "engine/runtime/workspace.h"

// ------------------------------------------------------------ working storage

// Bytes that a primitive may use above the heap top without allocating.
uint64_t free_work_bytes(Workspace* ws);

// Whether SearchRoom may take memory outside the workspace (the task's
// setting, on at first); the tests that compare the table paths with the
// straight ones turn it off.
bool& search_room_outside();

// Room for a search's table: in the free area above the heap top (past
// the room `after` when that lies there too) when the free area holds it,
// else in memory taken outside the workspace, so that a search in a nearly
// full workspace still has its table in place of comparing every pair.
// Outside, no more than the workspace's own size is taken.
// That memory never shows in ⎕WA; it is given back when the room is taken
// again or goes out of scope, an error unwinding the search included.

class SearchRoom {
public:
    // Takes `bytes` at a 16-byte boundary in place of the room held
    // before; false when neither place has them.
    bool take(uint64_t bytes, Workspace* ws, const SearchRoom* after = nullptr);
    uint8_t* bytes() const { return at_; }
    uint64_t* words() const { return reinterpret_cast<uint64_t*>(at_); }

private:
    std::unique_ptr<uint64_t[]> outside_;
    uint8_t* at_ = nullptr;
    uint64_t end_ = 0;  // the workspace offset past the room in the free area; 0 outside it
};

// Shortens the array block `b`, the last block below the heap top, to hold
// `data_bytes` of data after its shape, and moves the heap top back to just
// after it.  The shape words are the caller's.
void shorten_top_array(uint64_t b, uint64_t data_bytes, Workspace* ws);

// ------------------------------------------------------------ integer tables

// The finaliser of a 64-bit mixing generator: every bit of the key moves
// every bit of the result.
inline uint64_t mix_key(uint64_t key) {
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9;
    key ^= key >> 27;
    key *= 0x94D049BB133111EB;
    key ^= key >> 31;
    return key;
}

// An integer table is k slots of one 64-bit key each; 0 marks an empty
// slot, so the key 0 is never entered (the searches keep it apart).
// Looks the non-zero `key` up: true with its slot when present; false with
// the empty slot where it would go, or with slot −1 when the table is full.
// The start slot mixes every bit of the key, so that keys which differ only
// in their high bits spread over the table.
bool int_table_probe(uint64_t key, int64_t& slot, uint64_t k, const uint64_t* table);

// The first slot of the probe run of `key` in an integer table of k slots.
inline uint64_t int_table_start(uint64_t key, uint64_t k) {
    return uint64_t((static_cast<unsigned __int128>(mix_key(key)) * k) >> 64);
}

// Integer tables have this many slots per element entered.
inline constexpr uint64_t INT_TABLE_SPREAD = 3;

// The slot of the non-zero `key` in an integer table of k pairs {key,
// position}, or the empty slot where it would go: the table is never full.
inline uint64_t int_pair_slot(uint64_t key, uint64_t k, const uint64_t* pairs) {
    uint64_t s = int_table_start(key, k);
    while (pairs[2 * s] != key && pairs[2 * s] != 0)
        if (++s == k) s = 0;
    return s;
}

// Loops over an integer table larger than this many bytes read the first
// slots of a batch of this many keys before they use them.
inline constexpr uint64_t INT_TABLE_CACHED_BYTES = uint64_t(1) << 20;
inline constexpr uint64_t INT_TABLE_BATCH = 32;

inline bool int_table_far(uint64_t k) { return 8 * k > INT_TABLE_CACHED_BYTES; }

// Reads the first slot of the probe run of each of the n keys at `values`
// (and, unless `marks` is null, the mark beside it): loads that do not wait
// on each other, so that their misses overlap, where fetch hints were seen
// to be dropped.  The loads are kept by an empty statement that takes their
// combined value.
inline void int_table_touch(const int64_t* values, uint64_t n, uint64_t k, const uint64_t* table,
                            const uint8_t* marks = nullptr) {
    uint64_t touched = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t s = int_table_start(uint64_t(values[i]), k);
        touched |= table[s] | (marks != nullptr ? marks[s] : 0);
    }
    asm volatile("" : : "r"(touched));
}

// Touches the batch of keys that begins at element i of the n at `values`
// when i begins a batch and the table of k slots is far.
inline void int_table_batch(bool far, const int64_t* values, uint64_t i, uint64_t n, uint64_t k,
                            const uint64_t* table, const uint8_t* marks = nullptr) {
    if (far && i % INT_TABLE_BATCH == 0)
        int_table_touch(values + i, n - i < INT_TABLE_BATCH ? n - i : INT_TABLE_BATCH, k, table, marks);
}

// ------------------------------------------------------------ arguments

// An argument as the searches read it: its block, the workspace offset of
// its first element, its type and element count.  Valid until the next
// allocation.
struct SearchOperand {
    uint64_t block;
    uint64_t data;
    uint8_t type;
    uint64_t count;
};
SearchOperand search_operand(uint64_t cursor, Workspace* ws);

// ------------------------------------------------------------ integer presence

// The range of n ≥ 1 integers: their least value and the distance from it
// to the greatest.
struct IntRange {
    int64_t low;
    uint64_t span;
};
IntRange int_range(const int64_t* values, uint64_t n);

// Takes room for a direct table of `entry_bytes` per value of `range`
// when one pays for `count` elements entered; false when it does not pay
// or finds no room.
bool direct_table_take(SearchRoom& room, IntRange range, uint64_t count, uint64_t entry_bytes, Workspace* ws);

// Whether each element of one integer vector occurs in another, answered
// through a table in a search room over the smaller of the two: a byte
// per value of its range when that range is small, else an integer table
// with a mark per slot (an element of the searched vector entered, or an
// element of the sought one that some searched element hits).
struct IntPresence {
    bool direct;
    IntRange range;
    const uint8_t* marks;  // per value of the range, or per slot
    const uint64_t* keys;  // the integer table's slots
    uint64_t slots;
    bool holds_zero;
    SearchRoom room;
};

// Lays the table for the elements of `sought` looked up in `searched`
// (both integer vectors); false when none pays or finds room.
bool int_presence_open(IntPresence& t, const SearchOperand& sought, const SearchOperand& searched, Workspace* ws);

// Whether `value` (an element of `sought`) occurs in `searched`.
bool int_presence_found(const IntPresence& t, int64_t value);

// Touches the table's slots and marks for the batch of sought values that
// begins at element i of the n at `values` (int_table_batch).
inline void int_presence_batch(const IntPresence& t, const int64_t* values, uint64_t i, uint64_t n) {
    if (!t.direct) int_table_batch(int_table_far(t.slots), values, i, n, t.slots, t.keys, t.marks);
}

// Element i of a Boolean or integer operand.
int64_t integer_element(const SearchOperand& a, uint64_t i, Workspace* ws);

// Element i of a Boolean, integer or float operand as a double.
double number_as_double(const SearchOperand& a, uint64_t i, Workspace* ws);

// Block offset of item i of a nested operand.
inline uint64_t operand_item(const SearchOperand& a, uint64_t i, Workspace* ws) {
    return a.block + ws_load<uint64_t>(ws, a.data + 8 * i);
}

// Whether a table over `searched` elements pays for `sought` look-ups:
// (searched + sought) × 100 < (searched div 2) × sought.
bool table_pays(uint64_t searched, uint64_t sought);

// Collects Boolean result elements into whole words at `out`, first
// element in bit 63; `finish` writes the last, partial word.
struct BitWriter {
    uint64_t* out;
    uint64_t word = 0;
    unsigned filled = 0;
    void put(bool bit) {
        word = word << 1 | uint64_t(bit);
        if (++filled == 64) {
            *out++ = word;
            word = 0;
            filled = 0;
        }
    }
    void finish() {
        if (filled != 0) *out = word << (64 - filled);
    }
};

// ------------------------------------------------------------ float tables

// A float table holds the numbers of a simple numeric operand (Boolean,
// integer or float) for look-ups by tolerant equality.  A number is filed
// under the bucket of its order bits (tolerant.h): its sign and its
// magnitude bits shifted right by `shift`, buckets being at least twice the
// reach of the tolerance wide, so that every number equal to a sought one
// lies in the sought one's bucket or in a neighbouring one, which is
// visited only when the sought number lies within the reach of the
// boundary between them.  Within those buckets an entry further than the
// reach from the sought number, counted in representable doubles, is
// passed over by one integer test; the caller's own equality test decides
// the rest.  Under ⎕CT 0 the reach is 0 and the buckets are the numbers
// themselves: an exact hash.  Slots are pairs {order bits, position + 1}
// (0: empty) in open addressing on the bucket; the entries of one bucket
// lie along its probe run in the order they were entered.  A number
// identical to one entered before is not entered again, so every entry
// keeps the first position of its value.
struct FloatTable {
    uint64_t* slots;
    uint64_t mask;  // slot count − 1
    unsigned shift;
    unsigned hash_shift;  // 64 − log2 of the slot count
    uint64_t reach;
    // The distance, relative to the larger magnitude, beyond which two
    // numbers are passed over before the exact test.
    double margin;
    // The table outgrows the caches: loops fetch the slots of the numbers
    // ahead of the one they look up.
    bool fetch_ahead;
};

// How many numbers ahead a walk over a large table fetches the first
// slot of each number's probe run, and the slot this many further, which
// lies in the next line unless the run starts a line: most runs that pass
// the end of their first line end in the next.
inline constexpr uint64_t FLOAT_FETCH_DISTANCE = 16;
inline constexpr uint64_t FLOAT_RUN_FETCH = 3;

// Whether a float table over `searched` numbers pays for `sought` look-ups.
bool float_table_pays(uint64_t searched, uint64_t sought);

// The slots of a float table for `count` numbers.
uint64_t float_table_slots(uint64_t count);

// Lays an empty table for `count` numbers in `room`, followed by
// `extra_bytes` for the caller, its reach that of ⎕CT when `tolerant`
// (else 0, for exact numbers only); false when it finds no room or ⎕CT is
// too large for buckets.
bool float_table_open(FloatTable& t, uint64_t count, bool tolerant, SearchRoom& room, Workspace* ws,
                      uint64_t extra_bytes = 0);

// The bucket of the number of order bits `bits`.
inline uint64_t float_bucket_of(const FloatTable& t, uint64_t bits) {
    return (bits & ORDER_SIGN_BIT) | ((bits & ~ORDER_SIGN_BIT) >> t.shift);
}

// The first slot of the probe run of bucket `key`: the high bits of a
// multiplicative hash, its high half folded in first so that buckets that
// differ only in their high bits spread too.
inline constexpr uint64_t FLOAT_HASH_FACTOR = 0x9E3779B97F4A7C15;
inline uint64_t float_key_hash(uint64_t key, unsigned hash_shift) {
    return ((key ^ key >> 32) * FLOAT_HASH_FACTOR) >> hash_shift;
}
inline uint64_t float_bucket_start(const FloatTable& t, uint64_t key) { return float_key_hash(key, t.hash_shift); }

// Whether the numbers of order bits `held` and `bits` are of one sign and
// at most the reach apart: pairs outside can never be equal.  The two
// magnitudes are below 2^63 − reach apart, so the one unsigned test also
// refuses a pair of opposite signs.
inline bool float_within_reach(const FloatTable& t, uint64_t held, uint64_t bits) {
    return held - bits + t.reach <= 2 * t.reach;
}

// Enters the number of order bits `bits` at position i unless an identical
// one is in: `same(p)` tells whether the number entered at p, identical in
// doubles, is the same number (integers beyond 2^53 can share a double).
// Answers the slot of the entry that holds the number.
template <class Same>
uint64_t float_table_insert(const FloatTable& t, uint64_t bits, uint64_t i, Same&& same) {
    uint64_t s = float_bucket_start(t, float_bucket_of(t, bits));
    for (; t.slots[2 * s + 1] != 0; s = (s + 1) & t.mask)
        if (t.slots[2 * s] == bits && same(t.slots[2 * s + 1] - 1)) return s;
    t.slots[2 * s] = bits;
    t.slots[2 * s + 1] = i + 1;
    return s;
}

// Whether the entry of order bits `held` files under bucket `key`.
inline bool float_entry_in_bucket(const FloatTable& t, uint64_t held, uint64_t key) {
    return float_bucket_of(t, held) == key;
}

// The buckets that may hold numbers equal to the number of order bits
// `bits`: from `low` to `high` under the sign `sign`.
struct FloatBuckets {
    uint64_t sign, low, high;
};
inline FloatBuckets float_buckets_near(const FloatTable& t, uint64_t bits) {
    uint64_t magnitude = bits & ~ORDER_SIGN_BIT;
    return {bits & ORDER_SIGN_BIT, (magnitude > t.reach ? magnitude - t.reach : 0) >> t.shift,
            (magnitude + t.reach) >> t.shift};
}

// The least position p below `none` for which equal(p, held) holds among
// the entries within the reach of the number of order bits `bits`, `held`
// being the order bits of the number entered at p; `none` when there is
// none.
template <class Equal>
uint64_t float_table_first(const FloatTable& t, uint64_t bits, uint64_t none, Equal&& equal) {
    FloatBuckets near = float_buckets_near(t, bits);
    uint64_t best = none;
    for (uint64_t bucket = near.low; bucket <= near.high; ++bucket) {
        uint64_t key = near.sign | bucket;
        for (uint64_t s = float_bucket_start(t, key); t.slots[2 * s + 1] != 0; s = (s + 1) & t.mask) {
            uint64_t held = t.slots[2 * s];
            if (!float_entry_in_bucket(t, held, key)) continue;
            uint64_t position = t.slots[2 * s + 1] - 1;
            if (position >= best) break;
            if (float_within_reach(t, held, bits) && equal(position, held)) {
                best = position;
                break;
            }
        }
    }
    return best;
}

// Whether the float table t over the numeric `searched` for look-ups of
// the numeric `sought` is exact between floats: under ⎕CT 0 two floats are
// equal only when they are the same double, so that a look-up needs only
// compare order bits along its probe run (float_table_find).
inline bool float_table_exact(const FloatTable& t, const SearchOperand& searched, const SearchOperand& sought) {
    return t.reach == 0 && searched.type == TYPE_FLOAT && sought.type == TYPE_FLOAT;
}

// The slot of the entry of order bits `bits` in an exact table, or the
// empty slot where it would go.
inline uint64_t float_table_slot(const FloatTable& t, uint64_t bits) {
    uint64_t s = float_bucket_start(t, bits);
    while (t.slots[2 * s + 1] != 0 && t.slots[2 * s] != bits) s = (s + 1) & t.mask;
    return s;
}

// Calls visit(s, p, held) for every entry within the reach of the number
// of order bits `bits`, s being its slot, p its position and `held` its
// order bits.
template <class Visit>
void float_table_each(const FloatTable& t, uint64_t bits, Visit&& visit) {
    FloatBuckets near = float_buckets_near(t, bits);
    for (uint64_t bucket = near.low; bucket <= near.high; ++bucket) {
        uint64_t key = near.sign | bucket;
        for (uint64_t s = float_bucket_start(t, key); t.slots[2 * s + 1] != 0; s = (s + 1) & t.mask) {
            uint64_t held = t.slots[2 * s];
            if (float_entry_in_bucket(t, held, key) && float_within_reach(t, held, bits))
                visit(s, t.slots[2 * s + 1] - 1, held);
        }
    }
}

// ------------------------------------------------------------ float cells

// Cells answer most look-ups in a float table small enough to stay in the
// caches without a branch that depends on the data.  Each bucket hashes to
// one of many more cells than the table has entries, and every entry marks
// the cells of the buckets its reach touches (one or two).  A cell marked
// by one entry holds that entry's order bits, position and slot; a cell
// marked by more is shared.  Every entry within the reach of a number marks
// the cell of the number's bucket, so a number whose cell is empty, or
// holds an entry beyond its reach, equals no entry, and a number identical
// to its cell's entry equals that entry and no other.  Every other look-up
// is rare: a shared cell, a number within the reach of its cell's entry
// but not identical to it, and, unless both sides hold floats, a magnitude
// beyond the doubles' exact integers, where identical doubles may stand
// for different numbers.  The float table answers those.
struct FloatCell {
    uint64_t bits;  // the entry's order bits; FLOAT_CELL_NO_BITS when empty or shared
    uint32_t tag;   // the entry's position + 1; 0 when empty; FLOAT_CELL_SHARED
    uint32_t slot;  // the entry's slot in the float table
};
inline constexpr uint32_t FLOAT_CELL_SHARED = ~uint32_t(0);
// The bits of a NaN: never a number's order bits.
inline constexpr uint64_t FLOAT_CELL_NO_BITS = 0x7FF8000000000000;
// Doubles hold every integer up to this magnitude.
inline constexpr double EXACT_INTEGER_LIMIT = 9007199254740992.0;

struct FloatCells {
    const FloatCell* cells;  // null when none were laid
    unsigned hash_shift;     // 64 − log2 of the cell count
    bool exact_doubles;      // both sides hold floats: identical doubles are one number
};

// Lays the cells of the float table t, which holds the numbers of
// `count` elements, for `look_ups` look-ups, in `room` past the table's
// room `table_room`; c.cells stays null when they do not pay or find no
// room.
void float_cells_open(FloatCells& c, const FloatTable& t, uint64_t count, uint64_t look_ups, SearchRoom& room,
                      const SearchRoom& table_room, bool exact_doubles, Workspace* ws);

// The cell of the number y of order bits `bits`, whether y is identical
// to the cell's entry, and whether the look-up is rare (the cell cannot
// answer it).
struct FloatCellLook {
    const FloatCell* cell;
    bool identical;
    bool rare;
};
inline FloatCellLook float_cell_look(const FloatCells& c, const FloatTable& t, double y, uint64_t bits) {
    uint64_t key = float_bucket_of(t, bits);
    const FloatCell* cell = &c.cells[float_key_hash(key, c.hash_shift)];
    bool identical = cell->bits == bits;
    bool near = float_within_reach(t, cell->bits, bits);
    bool inexact = !c.exact_doubles && !(std::fabs(y) <= EXACT_INTEGER_LIMIT);
    return {cell, identical, bool(int(cell->tag == FLOAT_CELL_SHARED) | (int(!identical) & int(near)) | int(inexact))};
}

// The numbers of a numeric operand as doubles, read straight from its data.
// A search chooses the reader once, so that its loops make no call and no
// choice of type per element.  same(p, i) tells whether elements p and i,
// identical as doubles, are the same number.
struct FloatNumbers {
    const unaligned<double>* values;
    double operator()(uint64_t i) const { return values[i]; }
    bool same(uint64_t, uint64_t) const { return true; }
};
struct IntNumbers {
    const unaligned<int64_t>* values;
    double operator()(uint64_t i) const { return double(values[i]); }
    bool same(uint64_t p, uint64_t i) const { return values[p] == values[i]; }
};
struct BoolNumbers {
    const unaligned_u64* words;
    double operator()(uint64_t i) const { return double(bool_element(words, i)); }
    bool same(uint64_t, uint64_t) const { return true; }
};

// Calls f with the reader of the numeric operand `a`.
template <class F>
decltype(auto) with_numbers(const SearchOperand& a, Workspace* ws, F&& f) {
    switch (a.type) {
        case TYPE_FLOAT: return f(FloatNumbers{&ws_ref<double>(ws, a.data)});
        case TYPE_INT: return f(IntNumbers{&ws_ref<int64_t>(ws, a.data)});
        default: return f(BoolNumbers{&ws_u64(ws, a.data)});
    }
}

// Calls f(i, x(i)) for i from 0 to n − 1, polling for interrupts.  In a
// table that outgrows the caches each step first fetches the probe run of
// the number FLOAT_FETCH_DISTANCE ahead, and the first slot of the
// neighbouring bucket when the number's reach touches it, so that the
// misses of many numbers overlap while the walk goes on.
template <class Numbers, class F>
void float_table_walk(const FloatTable& t, const Numbers& x, uint64_t n, Workspace* ws, F&& f) {
    if (!t.fetch_ahead) {
        for (uint64_t i = 0; i < n; ++i) {
            poll_element_counter(i + 1, ws);
            f(i, x(i));
        }
        return;
    }
    constexpr uint64_t D = FLOAT_FETCH_DISTANCE;
    for (uint64_t i = 0; i < n; ++i) {
        if (i + D < n) {
            FloatBuckets near = float_buckets_near(t, order_bits(x(i + D)));
            uint64_t s = float_bucket_start(t, near.sign | near.low);
            __builtin_prefetch(&t.slots[2 * s]);
            __builtin_prefetch(&t.slots[2 * ((s + FLOAT_RUN_FETCH) & t.mask)]);
            if (near.high != near.low) __builtin_prefetch(&t.slots[2 * float_bucket_start(t, near.sign | near.high)]);
        }
        poll_element_counter(i + 1, ws);
        f(i, x(i));
    }
}

// `when` if the look-up found a number identical to its cell's entry, else
// `otherwise`, chosen by a mask: a branch on it would be mispredicted as
// often as numbers are found and not.
inline uint64_t float_cell_choose(const FloatCellLook& look, uint64_t when, uint64_t otherwise) {
    uint64_t mask = -uint64_t(look.identical);
    return otherwise ^ ((when ^ otherwise) & mask);
}

// For i from 0 to n − 1, with y = x(i) and `bits` its order bits, calls
// rare(i, y, bits) when the cells cannot answer y, taken to be unlikely,
// and otherwise answer(i, look) with y's look-up in the cells; polls for
// interrupts.
template <class Numbers, class Answer, class Rare>
void float_cells_walk(const FloatTable& t, const FloatCells& c, const Numbers& x, uint64_t n, Workspace* ws,
                      Answer&& answer, Rare&& rare) {
    for (uint64_t i = 0; i < n; ++i) {
        poll_element_counter(i + 1, ws);
        double y = x(i);
        uint64_t bits = order_bits(y);
        FloatCellLook look = float_cell_look(c, t, y, bits);
        if (__builtin_expect(look.rare, false)) {
            rare(i, y, bits);
        } else {
            answer(i, look);
        }
    }
}

// Whether element i of (data, type) and element j of (other_data,
// other_type), both simple, are equal by the rule of tolerant comparison.
bool simple_elements_equal(uint64_t data, uint8_t type, uint64_t i, uint64_t other_data, uint8_t other_type,
                           uint64_t j, Workspace* ws);

// The relative distance beyond which two numbers are never equal within
// ⎕CT, with room for their rounding to doubles.
double search_margin(Workspace* ws);

// Whether element i of the numeric `a` (x as a double) equals element j of
// the numeric `b` (y as a double) by the rule of tolerant comparison: the
// same double standing for the same number on both sides is taken, and
// pairs too far apart in doubles for any tolerance are passed over, in line
// before the exact test in extended precision.
inline bool float_numbers_equal(const SearchOperand& a, uint64_t i, double x, const SearchOperand& b, uint64_t j,
                                double y, double margin, Workspace* ws) {
    double ax = std::fabs(x), ay = std::fabs(y);
    if (x == y && (ax <= EXACT_INTEGER_LIMIT || (a.type == TYPE_FLOAT && b.type == TYPE_FLOAT))) return true;
    if (std::fabs(x - y) > (ax > ay ? ax : ay) * margin) return false;
    return simple_elements_equal(a.data, a.type, i, b.data, b.type, j, ws);
}

// Lays a float table in `room` over the elements of the numeric `a` for
// look-ups of elements of the numeric `b`, tolerant when either holds
// floats; false when it finds no room.
bool float_table_over(FloatTable& t, const SearchOperand& a, const SearchOperand& b, SearchRoom& room,
                      Workspace* ws);

// Whether each element of one numeric vector occurs in another (where a
// float takes part or the types differ), through a float table: over the
// searched vector, or, when both hold floats and the sought vector is the
// smaller, over the sought one, with a mark per slot for the entries that
// some searched element equals and for each sought element the slot of
// the entry that holds its number.  Cells over a table small beside the
// other vector answer most of its look-ups.
struct FloatPresence {
    FloatTable table;
    FloatCells cells;  // over a table of the searched vector, or null
    const uint8_t* marks;      // per slot, or null
    const uint64_t* entry_of;  // per element of the sought vector
    SearchRoom table_room, cells_room;
};

// Lays the table; false when none pays or finds room.
bool float_presence_open(FloatPresence& p, const SearchOperand& sought, const SearchOperand& searched,
                         Workspace* ws);

// Calls put(found) for each element of `sought` in order, found telling
// whether it occurs in `searched`.
template <class Put>
void float_presence_each(const FloatPresence& p, const SearchOperand& sought, const SearchOperand& searched,
                         Workspace* ws, Put&& put) {
    if (p.marks != nullptr) {
        for (uint64_t i = 0; i < sought.count; ++i) put(p.marks[p.entry_of[i]] != 0);
        return;
    }
    const FloatTable t = p.table;  // a copy of its own, which the loop keeps in registers
    if (p.cells.cells == nullptr && float_table_exact(t, searched, sought)) {
        float_table_walk(t, FloatNumbers{&ws_ref<double>(ws, sought.data)}, sought.count, ws,
                         [&](uint64_t, double y) { put(t.slots[2 * float_table_slot(t, order_bits(y)) + 1] != 0); });
        return;
    }
    auto found = [&](uint64_t i, double y, uint64_t bits) {
        return float_table_first(t, bits, searched.count, [&](uint64_t e, uint64_t held) {
                   return float_numbers_equal(searched, e, std::bit_cast<double>(held), sought, i, y, t.margin, ws);
               }) < searched.count;
    };
    with_numbers(sought, ws, [&](auto x) {
        if (p.cells.cells != nullptr) {
            float_cells_walk(
                t, p.cells, x, sought.count, ws, [&](uint64_t, const FloatCellLook& look) { put(look.identical); },
                [&](uint64_t i, double y, uint64_t bits) { put(found(i, y, bits)); });
            return;
        }
        float_table_walk(t, x, sought.count, ws, [&](uint64_t i, double y) { put(found(i, y, order_bits(y))); });
    });
}

// ------------------------------------------------------------ element equality

// Whether the simple scalar item `item` equals element i of the simple
// array data at `data` of `type`, by the rule of tolerant comparison.
bool scalar_item_equals(uint64_t item, uint64_t data, uint8_t type, uint64_t i, Workspace* ws);

// Whether the nested-array item `item` is a simple scalar.
inline bool is_simple_scalar_item(uint64_t item, Workspace* ws) {
    return array_rank_field(ws, item) == 0 && array_type(ws, item) != TYPE_NESTED;
}

// ------------------------------------------------------------ straight searches

// Each answers the position in `a` of the first element or item found
// equal, or a's element count when there is none; those that take a
// WorkPoll count the positions they compare towards it (polled_scan).

// Element j of the simple `b` among the elements of the simple `a`.
uint64_t find_simple_element(const SearchOperand& a, const SearchOperand& b, uint64_t j, WorkPoll& poll,
                             Workspace* ws);
// The simple scalar item `item` among the elements of the simple `a`.
uint64_t find_scalar_item(const SearchOperand& a, uint64_t item, WorkPoll& poll, Workspace* ws);
// Element j of the simple `b` among the simple scalar items of the nested
// `a` (its other items never match).
uint64_t find_among_scalar_items(const SearchOperand& a, const SearchOperand& b, uint64_t j, WorkPoll& poll,
                                 Workspace* ws);
// Whether two arrays match (≡), with a fresh budget of nesting levels.
bool match_items(uint64_t a, uint64_t b, Workspace* ws);
// The item `item` among the items of the nested `a`, by the match test.
uint64_t find_matching_item(const SearchOperand& a, uint64_t item, Workspace* ws);

// Whether both operands are simple and numeric: Boolean, integer or float.
bool numeric_operands(const SearchOperand& a, const SearchOperand& b);

// Nested tables (item_table.h) are built over at least this many searched
// items for at least this many sought ones.
inline constexpr uint64_t NESTED_TABLE_MIN_SEARCHED = 100;
inline constexpr uint64_t NESTED_TABLE_MIN_SOUGHT = 70;
bool nested_table_pays(uint64_t searched, uint64_t sought);

// ------------------------------------------------------------ handlers

// A ⍳ B (dispatch.h convention).
void prim_index_of(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
// A ∊ B.
void prim_member(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws);
