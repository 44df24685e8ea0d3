// Index of and membership, and the search tables.
//
// Each search has a straight path that compares every sought element with
// the searched ones in order, and, for one exact type on both sides, a
// table path that is taken when the sizes promise a saving and the table
// finds room: in the free area, else outside the workspace.  The table paths keep the straight paths'
// answers: index of keeps the first position of each value, and the key 0,
// which an integer table cannot hold, is kept apart.  Where a float takes
// part, a straight search first passes over pairs too far apart in doubles
// for any tolerance; the comparison in extended precision decides the rest.
// A small float table with many look-ups has cells laid beside it, which
// answer most look-ups without a branch on the data.
#include "engine/primitives/index_of.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "common/apl_chars.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/item_table.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/primitives/ordered_search.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/tolerant.h"

namespace {

// A direct table (one entry per value of the range of the values entered)
// takes the place of an integer table when that range is below this many
// values per element entered plus the entries of this many bytes.
constexpr uint64_t DIRECT_TABLE_SPREAD = 4;
constexpr uint64_t DIRECT_TABLE_MIN_BYTES = 1 << 16;
// The cost ratio of the integer tables' size test.
constexpr unsigned TABLE_COST_FACTOR = 100;
// Float tables have at least this many slots per number entered (twice as
// many while the table stays in the caches, for shorter probe runs), and their
// buckets are at least this many times the reach of the tolerance wide, so
// that most look-ups visit one bucket.  They pay when the straight search
// would make more than this many comparisons per element of either side.
constexpr uint64_t FLOAT_TABLE_SPREAD = 2;
constexpr uint64_t FLOAT_BUCKET_REACHES = 8;
constexpr unsigned FLOAT_TABLE_COST_FACTOR = 16;
// Float tables larger than this many bytes are taken to be out of the
// caches.
constexpr uint64_t FLOAT_TABLE_CACHED_BYTES = uint64_t(1) << 20;
// Float cells: this many per number entered, laid over tables of at most
// this many numbers (so that the cells stay in the caches) when there are
// at least this many look-ups per number.
constexpr uint64_t FLOAT_CELLS_PER_NUMBER = 16;
constexpr uint64_t FLOAT_CELLS_MAX_NUMBERS = 4096;
constexpr uint64_t FLOAT_CELLS_LOOK_UPS_PER_NUMBER = 8;
// An exact float table, whose look-ups are cheaper, has cells laid over it
// only with this many look-ups per number.
constexpr uint64_t FLOAT_EXACT_CELLS_LOOK_UPS_PER_NUMBER = 64;

bool is_exact_number(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT; }
bool is_number(uint8_t type) { return is_exact_number(type) || type == TYPE_FLOAT; }

// Whether no element of the simple type `a` equals one of the simple type
// `b`: a character equals only a character, a reference only a reference.
bool simple_types_never_equal(uint8_t a, uint8_t b) {
    return (a == TYPE_CHAR) != (b == TYPE_CHAR) || (a == TYPE_REF) != (b == TYPE_REF);
}

// The relative error that converting an integer to a double and
// subtracting in doubles may add, with room to spare.
constexpr double CONVERSION_SLACK = 1E-15;

// The first position of `value` in the Boolean vector `a`, skipping whole
// words that cannot hold it; a's length when there is none.
uint64_t first_bit_position(bool value, const SearchOperand& a, Workspace* ws) {
    const uint64_t* words = &ws_u64(ws, a.data);
    uint64_t skip = value ? 0 : ~uint64_t(0);
    uint64_t w = 0;
    while (64 * (w + 1) <= a.count && words[w] == skip) ++w;
    for (uint64_t i = 64 * w; i < a.count; ++i)
        if (bool_element(words, i) == value) return i;
    return a.count;
}

// Enters the n numbers that `x` reads into the float table, fetching
// ahead in a large one; the slot of each number's entry goes to
// entry_of[i] unless entry_of is null.
template <class Numbers>
void enter_numbers(const FloatTable& t, Numbers x, uint64_t n, uint64_t* entry_of, Workspace* ws) {
    float_table_walk(t, x, n, ws, [&](uint64_t i, double v) {
        uint64_t s = float_table_insert(t, order_bits(v), i, [&](uint64_t p) { return x.same(p, i); });
        if (entry_of != nullptr) entry_of[i] = s;
    });
}

// ------------------------------------------------------------ index of

// Writes position answers as ⎕IO-based integers.
struct PositionWriter {
    int64_t* out;
    int64_t origin;
    void put(uint64_t j, uint64_t position) { out[j] = origin + int64_t(position); }
};

void index_of_bool(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    check_interrupt(ws);
    uint64_t first[2] = {~uint64_t(0), ~uint64_t(0)};
    const uint64_t* bits = &ws_u64(ws, b.data);
    for (uint64_t j = 0; j < b.count; ++j) {
        bool v = bool_element(bits, j);
        if (first[v] == ~uint64_t(0)) first[v] = first_bit_position(v, a, ws);
        out.put(j, first[v]);
    }
}

void index_of_chars(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    const uint8_t* left = ws_ptr(ws, a.data);
    const uint8_t* right = ws_ptr(ws, b.data);
    using wide = unsigned __int128;
    SearchRoom room;
    if (wide(b.count) + 3 * wide(a.count) + APL_CHAR_CODES < wide(a.count) * b.count &&
        room.take(8 * APL_CHAR_CODES, ws)) {
        uint64_t* first = room.words();
        for (uint64_t c = 0; c < APL_CHAR_CODES; ++c) first[c] = a.count;
        for (uint64_t i = a.count; i-- > 0;) first[left[i]] = i;
        for (uint64_t j = 0; j < b.count; ++j) out.put(j, first[right[j]]);
        return;
    }
    WorkPoll poll(ws);
    for (uint64_t j = 0; j < b.count; ++j) {
        poll.count(a.count + 1);
        const void* at = std::memchr(left, right[j], a.count);
        out.put(j, at ? uint64_t(static_cast<const uint8_t*>(at) - left) : a.count);
    }
}

void index_of_ints(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    const int64_t* left = &ws_ref<int64_t>(ws, a.data);
    const int64_t* right = &ws_ref<int64_t>(ws, b.data);
    // Counts of their own, which the loops keep in registers.
    const uint64_t m = a.count, n = b.count;
    uint64_t k = INT_TABLE_SPREAD * m;
    SearchRoom room;
    if (!table_pays(m, n)) {
        k = 0;
    } else if (IntRange range = int_range(left, m); direct_table_take(room, range, m, 8, ws)) {
        // Each value's first position, by the value less the least.
        uint64_t* first = room.words();
        std::fill_n(first, range.span + 1, m);
        // From the last position to the first, so that the first stays.
        for_polled_stretches(m, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t t = from; t < to; ++t) first[uint64_t(left[m - 1 - t]) - uint64_t(range.low)] = m - 1 - t;
        });
        for_polled_stretches(n, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; ++j) {
                uint64_t at = uint64_t(right[j]) - uint64_t(range.low);
                out.put(j, at <= range.span ? first[at] : m);
            }
        });
        return;
    }
    if (k != 0 && room.take(16 * k, ws)) {
        // Slots are pairs {key, position}: a look-up that finds its key
        // reads the position from the same line.
        uint64_t* pairs = room.words();
        std::memset(pairs, 0, 16 * k);
        uint64_t zero_position = m;
        for_polled_stretches(m, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i) {
                uint64_t key = uint64_t(left[i]);
                if (key == 0) {
                    if (zero_position == m) zero_position = i;
                    continue;
                }
                uint64_t s = int_pair_slot(key, k, pairs);
                if (pairs[2 * s] == 0) {
                    pairs[2 * s] = key;
                    pairs[2 * s + 1] = i;
                }
            }
        });
        for_polled_stretches(n, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; ++j) {
                uint64_t key = uint64_t(right[j]);
                if (key == 0) {
                    out.put(j, zero_position);
                    continue;
                }
                uint64_t s = int_pair_slot(key, k, pairs);
                out.put(j, pairs[2 * s] == key ? pairs[2 * s + 1] : m);
            }
        });
        return;
    }
    WorkPoll poll(ws);
    for (uint64_t j = 0; j < n; ++j) {
        int64_t sought = right[j];
        out.put(j, polled_scan(m, poll, [&](uint64_t i) { return left[i] == sought; }));
    }
}

void index_of_nested(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    auto put = [&](uint64_t j, uint64_t position) { out.put(j, position); };
    if (nested_table_pays(a.count, b.count) &&
        (item_table_look_up(a, b, NUMBER_ITEMS_LEAST, ws, [] {}, [&](uint64_t j, bool hit, uint64_t position) {
             out.put(j, hit ? position : a.count);
         }) ||
         scalar_items_search(a, b, ws, put)))
        return;
    for (uint64_t j = 0; j < b.count; ++j) {
        check_interrupt_within_line(ws);
        out.put(j, find_matching_item(a, operand_item(b, j, ws), ws));
    }
}

// Numbers where a float takes part or the types differ.
// False when the table does not pay or find room: the straight search follows.
bool index_of_numbers(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    FloatTable laid;
    SearchRoom table_room, cells_room;
    if (!float_table_pays(a.count, b.count) || !float_table_over(laid, a, b, table_room, ws)) return false;
    const FloatTable t = laid;  // a copy of its own, which the loop keeps in registers
    bool exact = float_table_exact(t, a, b);
    FloatCells c;
    c.cells = nullptr;
    if (!exact || b.count / FLOAT_EXACT_CELLS_LOOK_UPS_PER_NUMBER >= a.count)
        float_cells_open(c, t, a.count, b.count, cells_room, table_room, a.type == TYPE_FLOAT && b.type == TYPE_FLOAT,
                         ws);
    if (exact && c.cells == nullptr) {
        float_table_walk(t, FloatNumbers{&ws_ref<double>(ws, b.data)}, b.count, ws, [&](uint64_t j, double v) {
            uint64_t tag = t.slots[2 * float_table_slot(t, order_bits(v)) + 1];
            out.put(j, tag != 0 ? tag - 1 : a.count);
        });
        return true;
    }
    auto first = [&](uint64_t j, double v, uint64_t bits) {
        return float_table_first(t, bits, a.count, [&](uint64_t i, uint64_t held) {
            return float_numbers_equal(a, i, std::bit_cast<double>(held), b, j, v, t.margin, ws);
        });
    };
    with_numbers(b, ws, [&](auto y) {
        if (c.cells != nullptr) {
            float_cells_walk(
                t, c, y, b.count, ws,
                [&](uint64_t j, const FloatCellLook& look) {
                    out.put(j, float_cell_choose(look, look.cell->tag - 1, a.count));
                },
                [&](uint64_t j, double v, uint64_t bits) { out.put(j, first(j, v, bits)); });
            return;
        }
        float_table_walk(t, y, b.count, ws, [&](uint64_t j, double v) { out.put(j, first(j, v, order_bits(v))); });
    });
    return true;
}

// Numbers under a ⎕CT too large for the float tables' buckets; false when
// the search does not pay or finds no room.
bool index_of_ordered(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    uint64_t j = 0;
    return ordered_first_each(b, a, ws, [&](uint64_t position) { out.put(j++, position); });
}

// The searches across types, and those of floats and references.
void index_of_general(const SearchOperand& a, const SearchOperand& b, PositionWriter out, Workspace* ws) {
    bool a_nested = a.type == TYPE_NESTED, b_nested = b.type == TYPE_NESTED;
    if (!a_nested && !b_nested && simple_types_never_equal(a.type, b.type)) {
        std::fill_n(out.out, b.count, out.origin + int64_t(a.count));
        return;
    }
    if (a_nested != b_nested && scalar_search(a, b, ws, [&](uint64_t j, uint64_t position) { out.put(j, position); }))
        return;
    WorkPoll poll(ws);
    for (uint64_t j = 0; j < b.count; ++j) {
        uint64_t position;
        if (b_nested) {
            uint64_t item = operand_item(b, j, ws);
            poll.count(1);
            position = is_simple_scalar_item(item, ws) ? find_scalar_item(a, item, poll, ws) : a.count;
        } else if (a_nested) {
            position = find_among_scalar_items(a, b, j, poll, ws);
        } else {
            position = find_simple_element(a, b, j, poll, ws);
        }
        out.put(j, position);
    }
}

// ------------------------------------------------------------ membership

void member_bool(const SearchOperand& a, const SearchOperand& b, BitWriter& out, Workspace* ws) {
    bool holds[2] = {false, false};
    const uint64_t* words = &ws_u64(ws, b.data);
    uint64_t whole = b.count / 64;
    for (uint64_t w = 0; w <= whole && !(holds[0] && holds[1]); ++w) {
        unsigned used = w < whole ? 64 : unsigned(b.count % 64);
        if (used == 0) break;
        uint64_t mask = used == 64 ? ~uint64_t(0) : ~uint64_t(0) << (64 - used);
        if (words[w] & mask) holds[1] = true;
        if (~words[w] & mask) holds[0] = true;
    }
    const uint64_t* bits = &ws_u64(ws, a.data);
    for (uint64_t i = 0; i < a.count; ++i) out.put(holds[bool_element(bits, i)]);
}

void member_chars(const SearchOperand& a, const SearchOperand& b, BitWriter& out, Workspace* ws) {
    const uint8_t* left = ws_ptr(ws, a.data);
    const uint8_t* right = ws_ptr(ws, b.data);
    if (SearchRoom room; room.take(APL_CHAR_CODES, ws)) {
        uint8_t* present = room.bytes();
        std::memset(present, 0, APL_CHAR_CODES);
        for_polled_stretches(b.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; ++j) present[right[j]] = 1;
        });
        for_polled_stretches(a.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i) out.put(present[left[i]]);
        });
        return;
    }
    // Each search counts the bytes it may pass.
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < a.count; ++i) {
        poll.count(b.count + 1);
        out.put(std::memchr(right, left[i], b.count) != nullptr);
    }
}

void member_words(const SearchOperand& a, const SearchOperand& b, BitWriter& out, Workspace* ws) {
    const uint64_t* left = &ws_u64(ws, a.data);
    const uint64_t* right = &ws_u64(ws, b.data);
    if (IntPresence t; int_presence_open(t, a, b, ws)) {
        const int64_t* values = &ws_ref<int64_t>(ws, a.data);
        BitWriter bits = out;  // a copy of its own, which the loop keeps in registers
        const uint64_t n = a.count;
        for_polled_stretches(n, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i) {
                int_presence_batch(t, values, i, n);
                bits.put(int_presence_found(t, values[i]));
            }
        });
        out = bits;
        return;
    }
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < a.count; ++i) {
        uint64_t sought = left[i];
        out.put(polled_scan(b.count, poll, [&](uint64_t j) { return right[j] == sought; }) < b.count);
    }
}

void member_nested(const SearchOperand& a, const SearchOperand& b, BitWriter& out, Workspace* ws) {
    const BitWriter start = out;
    if (nested_table_pays(b.count, a.count)) {
        if (item_table_look_up(b, a, NUMBER_ITEMS_ANY, ws, [&] { out = start; },
                               [&](uint64_t, bool hit, uint64_t) { out.put(hit); }))
            return;
        out = start;
        if (scalar_items_search(b, a, ws, [&](uint64_t, uint64_t position) { out.put(position < b.count); })) return;
    }
    out = start;
    for (uint64_t i = 0; i < a.count; ++i) {
        check_interrupt_within_line(ws);
        out.put(find_matching_item(b, operand_item(a, i, ws), ws) < b.count);
    }
}

// Numbers where a float takes part or the types differ; false when the
// table does not pay or find room.
bool member_numbers(const SearchOperand& a, const SearchOperand& b, BitWriter& out, Workspace* ws) {
    FloatPresence p;
    BitWriter bits = out;  // a copy of its own, which the loop keeps in registers
    auto put = [&](bool found) { bits.put(found); };
    if (float_presence_open(p, a, b, ws)) {
        float_presence_each(p, a, b, ws, put);
    } else if (!ordered_presence_each(a, b, ws, put)) {
        return false;
    }
    out = bits;
    return true;
}

void member_general(const SearchOperand& a, const SearchOperand& b, BitWriter& out, Workspace* ws) {
    check_interrupt(ws);
    if (a.type != TYPE_NESTED && b.type != TYPE_NESTED && simple_types_never_equal(a.type, b.type)) {
        for (uint64_t i = 0; i < a.count; ++i) out.put(false);
        return;
    }
    if ((a.type == TYPE_NESTED) != (b.type == TYPE_NESTED) &&
        scalar_search(b, a, ws, [&](uint64_t, uint64_t position) { out.put(position < b.count); }))
        return;
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < a.count; ++i) {
        bool found;
        if (a.type == TYPE_NESTED) {
            uint64_t item = operand_item(a, i, ws);
            poll.count(1);
            found = is_simple_scalar_item(item, ws) && find_scalar_item(b, item, poll, ws) < b.count;
        } else if (b.type == TYPE_NESTED) {
            found = find_among_scalar_items(b, a, i, poll, ws) < b.count;
        } else {
            found = find_simple_element(b, a, i, poll, ws) < b.count;
        }
        out.put(found);
    }
}

void reject_wide_arguments(Workspace* ws) {
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_WIDE || cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_WIDE)
        nonce_error(ws);
}

}  // namespace

// ------------------------------------------------------------ working storage

uint64_t free_work_bytes(Workspace* ws) {
    uint64_t top = ws->heap_top + HEAP_MARGIN;
    return ws->stack_top > top ? ws->stack_top - top : 0;
}

namespace {
struct SearchSettings {
    bool room_outside = true;
};
}  // namespace

bool& search_room_outside() { return task_part<SearchSettings>(PART_SEARCH_SETTINGS).room_outside; }

bool SearchRoom::take(uint64_t bytes, Workspace* ws, const SearchRoom* after) {
    outside_.reset();
    uint64_t from = ((after != nullptr && after->end_ != 0 ? after->end_ : ws->heap_top) + 15) & ~uint64_t(15);
    uint64_t free_end = ws->heap_top + free_work_bytes(ws);
    if (from <= free_end && free_end - from >= bytes) {
        at_ = ws_ptr(ws, from);
        end_ = from + bytes;
        return true;
    }
    end_ = 0;
    // Bounded by the workspace's own size: a table for operands that fill a
    // large workspace could otherwise ask the system for several times it.
    if (search_room_outside() && bytes <= task_area(ws).workspace_size)
        outside_.reset(new (std::nothrow) uint64_t[bytes / 8 + 1]);
    at_ = reinterpret_cast<uint8_t*>(outside_.get());
    // A large table is fresh memory that faults in as it is cleared: in
    // huge pages, a fault for every 2 MB in place of every page.
    if (at_ != nullptr) allow_huge_pages(at_, bytes);
    return at_ != nullptr;
}

void shorten_top_array(uint64_t b, uint64_t data_bytes, Workspace* ws) {
    uint64_t size = block_size_for(data_bytes + array_data_offset(ws, b) - BLOCK_HEADER_BYTES);
    set_block_size(ws, b, size);
    ws->heap_top = b + size + 8;
}

// ------------------------------------------------------------ tables

bool int_table_probe(uint64_t key, int64_t& slot, uint64_t k, const uint64_t* table) {
    uint64_t start = int_table_start(key, k);
    uint64_t s = start;
    do {
        uint64_t held = table[s];
        if (held == key || held == 0) {
            slot = int64_t(s);
            return held == key;
        }
        if (++s == k) s = 0;
    } while (s != start);
    slot = -1;
    return false;
}

IntRange int_range(const int64_t* values, uint64_t n) {
    int64_t low = values[0], high = values[0];
    for (uint64_t i = 1; i < n; ++i) {
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
    }
    return {low, uint64_t(high) - uint64_t(low)};
}

bool direct_table_take(SearchRoom& room, IntRange range, uint64_t count, uint64_t entry_bytes, Workspace* ws) {
    if (range.span >= DIRECT_TABLE_SPREAD * count + DIRECT_TABLE_MIN_BYTES / entry_bytes) return false;
    return room.take(entry_bytes * (range.span + 1), ws);
}

bool int_presence_open(IntPresence& t, const SearchOperand& sought, const SearchOperand& searched, Workspace* ws) {
    if (!table_pays(std::min(searched.count, sought.count), std::max(searched.count, sought.count))) return false;
    const int64_t* sought_values = &ws_ref<int64_t>(ws, sought.data);
    const int64_t* searched_values = &ws_ref<int64_t>(ws, searched.data);
    // The table is built over the smaller vector; the other is walked once.
    bool over_sought = sought.count < searched.count;
    const SearchOperand& base = over_sought ? sought : searched;
    const int64_t* base_values = over_sought ? sought_values : searched_values;
    check_interrupt(ws);
    t.range = int_range(base_values, base.count);
    t.direct = direct_table_take(t.room, t.range, base.count, 1, ws);
    if (t.direct) {
        uint8_t* marks = t.room.bytes();
        std::memset(marks, 0, t.range.span + 1);
        // Over the sought vector every value of the range may be marked:
        // a sought value is always within it.
        uint64_t low = uint64_t(t.range.low);
        for_polled_stretches(searched.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; ++j) {
                uint64_t at = uint64_t(searched_values[j]) - low;
                if (at <= t.range.span) marks[at] = 1;
            }
        });
        t.marks = marks;
        return true;
    }
    t.slots = INT_TABLE_SPREAD * base.count;
    if (!t.room.take(9 * t.slots, ws)) return false;
    uint64_t* keys = t.room.words();
    uint8_t* marks = reinterpret_cast<uint8_t*>(keys + t.slots);
    std::memset(keys, 0, 9 * t.slots);
    bool zero_in_base = false;
    bool far = int_table_far(t.slots);
    for_polled_stretches(base.count, ws, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; ++i) {
            int_table_batch(far, base_values, i, base.count, t.slots, keys);
            uint64_t key = uint64_t(base_values[i]);
            int64_t slot;
            if (key == 0) {
                zero_in_base = true;
            } else if (!int_table_probe(key, slot, t.slots, keys)) {
                keys[slot] = key;
                marks[slot] = !over_sought;
            }
        }
    });
    t.holds_zero = zero_in_base && !over_sought;
    if (over_sought) {
        for_polled_stretches(searched.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; ++j) {
                int_table_batch(far, searched_values, j, searched.count, t.slots, keys);
                uint64_t key = uint64_t(searched_values[j]);
                int64_t slot;
                if (key == 0) {
                    t.holds_zero = zero_in_base;
                } else if (int_table_probe(key, slot, t.slots, keys)) {
                    marks[slot] = 1;
                }
            }
        });
    }
    t.keys = keys;
    t.marks = marks;
    return true;
}

bool int_presence_found(const IntPresence& t, int64_t value) {
    if (t.direct) {
        uint64_t at = uint64_t(value) - uint64_t(t.range.low);
        return at <= t.range.span && t.marks[at];
    }
    if (value == 0) return t.holds_zero;
    int64_t slot;
    return int_table_probe(uint64_t(value), slot, t.slots, t.keys) && t.marks[slot];
}

bool float_table_pays(uint64_t searched, uint64_t sought) {
    using wide = unsigned __int128;
    return wide(searched) * sought > (wide(searched) + sought) * FLOAT_TABLE_COST_FACTOR;
}

uint64_t float_table_slots(uint64_t count) {
    uint64_t roomy = std::bit_ceil(2 * FLOAT_TABLE_SPREAD * count);
    return 16 * roomy <= FLOAT_TABLE_CACHED_BYTES ? roomy : std::bit_ceil(FLOAT_TABLE_SPREAD * count);
}

void float_cells_open(FloatCells& c, const FloatTable& t, uint64_t count, uint64_t look_ups, SearchRoom& room,
                      const SearchRoom& table_room, bool exact_doubles, Workspace* ws) {
    c.cells = nullptr;
    c.exact_doubles = exact_doubles;
    if (count > FLOAT_CELLS_MAX_NUMBERS || look_ups / FLOAT_CELLS_LOOK_UPS_PER_NUMBER < count) return;
    uint64_t cells = std::bit_ceil(FLOAT_CELLS_PER_NUMBER * count);
    if (!room.take(sizeof(FloatCell) * cells, ws, &table_room)) return;
    FloatCell* laid = reinterpret_cast<FloatCell*>(room.bytes());
    std::fill_n(laid, cells, FloatCell{FLOAT_CELL_NO_BITS, 0, 0});
    c.hash_shift = unsigned(64 - std::countr_zero(cells));
    for (uint64_t s = 0; s <= t.mask; ++s) {
        if (t.slots[2 * s + 1] == 0) continue;
        uint64_t held = t.slots[2 * s];
        FloatBuckets near = float_buckets_near(t, held);
        for (uint64_t bucket = near.low; bucket <= near.high; ++bucket) {
            FloatCell& cell = laid[float_key_hash(near.sign | bucket, c.hash_shift)];
            if (cell.tag == 0) {
                cell = {held, uint32_t(t.slots[2 * s + 1]), uint32_t(s)};
            } else if (cell.slot != s) {
                cell = {FLOAT_CELL_NO_BITS, FLOAT_CELL_SHARED, 0};
            }
        }
    }
    c.cells = laid;
}

bool float_table_open(FloatTable& t, uint64_t count, bool tolerant, SearchRoom& room, Workspace* ws,
                      uint64_t extra_bytes) {
    uint64_t reach = 0;
    if (tolerant && !tolerant_reach(ct_as_double(ws), reach)) return false;
    uint64_t slots = float_table_slots(count);
    if (!room.take(16 * slots + extra_bytes, ws)) return false;
    t.slots = room.words();
    std::memset(t.slots, 0, 16 * slots);
    t.mask = slots - 1;
    t.hash_shift = unsigned(64 - std::countr_zero(slots));
    t.fetch_ahead = 16 * slots > FLOAT_TABLE_CACHED_BYTES;
    t.shift = reach == 0 ? 0 : unsigned(std::bit_width(FLOAT_BUCKET_REACHES * reach - 1));
    t.reach = reach;
    t.margin = search_margin(ws);
    return true;
}

// ------------------------------------------------------------ arguments and equality

double search_margin(Workspace* ws) { return 2 * ct_as_double(ws) + CONVERSION_SLACK; }

SearchOperand search_operand(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    return {b, b + array_data_offset(ws, b), array_type(ws, b), array_element_count(ws, b)};
}

int64_t integer_element(const SearchOperand& a, uint64_t i, Workspace* ws) {
    if (a.type == TYPE_BOOL) return bool_element(&ws_u64(ws, a.data), i);
    return ws_load<int64_t>(ws, a.data + 8 * i);
}

double number_as_double(const SearchOperand& a, uint64_t i, Workspace* ws) {
    if (a.type == TYPE_FLOAT) return ws_load<double>(ws, a.data + 8 * i);
    return double(integer_element(a, i, ws));
}

bool table_pays(uint64_t searched, uint64_t sought) {
    using wide = unsigned __int128;
    return (wide(searched) + sought) * TABLE_COST_FACTOR < wide(searched / 2) * sought;
}

bool scalar_item_equals(uint64_t item, uint64_t data, uint8_t type, uint64_t i, Workspace* ws) {
    return simple_elements_equal(item + ARRAY_SHAPE, array_type(ws, item), 0, data, type, i, ws);
}

bool simple_elements_equal(uint64_t data, uint8_t type, uint64_t i, uint64_t other_data, uint8_t other_type,
                           uint64_t j, Workspace* ws) {
    if (type == TYPE_CHAR || other_type == TYPE_CHAR)
        return type == other_type && ws_ref<uint8_t>(ws, data + i) == ws_ref<uint8_t>(ws, other_data + j);
    if (type == TYPE_REF || other_type == TYPE_REF)
        return type == other_type &&
               objects_equal(ws_load<uint64_t>(ws, data + 8 * i), ws_load<uint64_t>(ws, other_data + 8 * j), ws);
    if (is_exact_number(type) && is_exact_number(other_type))
        return integer_element({0, data, type, 0}, i, ws) == integer_element({0, other_data, other_type, 0}, j, ws);
    element_to_extended(i, data, type, ws);
    ext_a(ws) = ext_r(ws);
    ext_type_a(ws) = type;
    element_to_extended(j, other_data, other_type, ws);
    ext_b(ws) = ext_r(ws);
    ext_type_b(ws) = other_type;
    return extended_tolerant_equal(ws) == 0;
}

// ------------------------------------------------------------ straight searches and item tables

uint64_t find_simple_element(const SearchOperand& a, const SearchOperand& b, uint64_t j, WorkPoll& poll,
                             Workspace* ws) {
    if (!is_number(a.type) || !is_number(b.type) || (a.type != TYPE_FLOAT && b.type != TYPE_FLOAT))
        return polled_scan(a.count, poll,
                           [&](uint64_t i) { return simple_elements_equal(a.data, a.type, i, b.data, b.type, j, ws); });
    double margin = search_margin(ws);
    double y = number_as_double(b, j, ws);
    return polled_scan(a.count, poll, [&](uint64_t i) {
        return float_numbers_equal(a, i, number_as_double(a, i, ws), b, j, y, margin, ws);
    });
}

bool numeric_operands(const SearchOperand& a, const SearchOperand& b) { return is_number(a.type) && is_number(b.type); }

bool float_table_over(FloatTable& t, const SearchOperand& a, const SearchOperand& b, SearchRoom& room,
                      Workspace* ws) {
    check_interrupt(ws);
    if (!float_table_open(t, a.count, a.type == TYPE_FLOAT || b.type == TYPE_FLOAT, room, ws)) return false;
    with_numbers(a, ws, [&](auto x) { enter_numbers(t, x, a.count, nullptr, ws); });
    return true;
}

bool float_presence_open(FloatPresence& p, const SearchOperand& sought, const SearchOperand& searched,
                         Workspace* ws) {
    p.marks = nullptr;
    p.entry_of = nullptr;
    p.cells.cells = nullptr;
    bool both_floats = sought.type == TYPE_FLOAT && searched.type == TYPE_FLOAT;
    bool over_sought = both_floats && sought.count < searched.count;
    if (!over_sought) {
        if (!float_table_pays(searched.count, sought.count) ||
            !float_table_over(p.table, searched, sought, p.table_room, ws))
            return false;
        if (!float_table_exact(p.table, searched, sought) ||
            sought.count / FLOAT_EXACT_CELLS_LOOK_UPS_PER_NUMBER >= searched.count)
            float_cells_open(p.cells, p.table, searched.count, sought.count, p.cells_room, p.table_room, both_floats,
                             ws);
        return true;
    }
    // The slot of each sought element's entry, then the marks with one
    // more that the cells' look-ups of no entry mark, lie past the table
    // in its room.
    uint64_t slots = float_table_slots(sought.count);
    if (!float_table_pays(sought.count, searched.count) ||
        !float_table_open(p.table, sought.count, true, p.table_room, ws, 8 * sought.count + slots + 1))
        return false;
    const FloatTable t = p.table;  // a copy of its own, which the loops keep in registers
    uint64_t* entry_of = t.slots + 2 * slots;
    uint8_t* marks = reinterpret_cast<uint8_t*>(entry_of + sought.count);
    check_interrupt(ws);
    enter_numbers(p.table, FloatNumbers{&ws_ref<double>(ws, sought.data)}, sought.count, entry_of, ws);
    std::memset(marks, 0, slots + 1);
    FloatCells c;
    c.cells = nullptr;
    bool exact = t.reach == 0;
    if (!exact || searched.count / FLOAT_EXACT_CELLS_LOOK_UPS_PER_NUMBER >= sought.count)
        float_cells_open(c, t, sought.count, searched.count, p.cells_room, p.table_room, true, ws);
    auto mark_equal = [&](uint64_t j, double v, uint64_t bits) {
        float_table_each(t, bits, [&](uint64_t s, uint64_t i, uint64_t held) {
            // Identical floats are equal.
            if (!marks[s] && (held == bits || float_numbers_equal(sought, i, std::bit_cast<double>(held), searched, j,
                                                                  v, t.margin, ws)))
                marks[s] = 1;
        });
    };
    FloatNumbers y{&ws_ref<double>(ws, searched.data)};
    if (c.cells == nullptr && exact) {
        // Under ⎕CT 0 a searched number marks the entry of the same double.
        float_table_walk(t, y, searched.count, ws, [&](uint64_t, double v) {
            uint64_t s = float_table_slot(t, order_bits(v));
            if (t.slots[2 * s + 1] != 0) marks[s] = 1;
        });
    } else if (c.cells != nullptr) {
        float_cells_walk(
            t, c, y, searched.count, ws,
            [&](uint64_t, const FloatCellLook& look) { marks[float_cell_choose(look, look.cell->slot, slots)] = 1; },
            mark_equal);
    } else {
        float_table_walk(t, y, searched.count, ws, [&](uint64_t j, double v) { mark_equal(j, v, order_bits(v)); });
    }
    p.marks = marks;
    p.entry_of = entry_of;
    return true;
}

uint64_t find_scalar_item(const SearchOperand& a, uint64_t item, WorkPoll& poll, Workspace* ws) {
    return polled_scan(a.count, poll, [&](uint64_t i) { return scalar_item_equals(item, a.data, a.type, i, ws); });
}

uint64_t find_among_scalar_items(const SearchOperand& a, const SearchOperand& b, uint64_t j, WorkPoll& poll,
                                 Workspace* ws) {
    return polled_scan(a.count, poll, [&](uint64_t i) {
        uint64_t item = operand_item(a, i, ws);
        return is_simple_scalar_item(item, ws) && scalar_item_equals(item, b.data, b.type, j, ws);
    });
}

bool match_items(uint64_t a, uint64_t b, Workspace* ws) {
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    return arrays_match(a, b, ws);
}

// The comparisons poll by the elements they compare: many items, or a few
// long ones, the same.
uint64_t find_matching_item(const SearchOperand& a, uint64_t item, Workspace* ws) {
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < a.count; ++i) {
        ws->depth_budget = NESTING_DEPTH_BUDGET;
        if (arrays_match(operand_item(a, i, ws), item, poll, ws)) return i;
    }
    return a.count;
}

bool nested_table_pays(uint64_t searched, uint64_t sought) {
    return searched >= NESTED_TABLE_MIN_SEARCHED && sought >= NESTED_TABLE_MIN_SOUGHT;
}

// ------------------------------------------------------------ handlers

void prim_index_of(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    reject_wide_arguments(ws);
    unsigned rank_field = array_rank_field(ws, right);
    uint64_t m = array_element_count(ws, right);
    uint64_t* shape = alloc_array(int64_t(m), rank_field, TYPE_INT, 0, ws);
    std::memcpy(shape, array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS)), 2 * uint64_t(rank_field));
    if (array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) != 1) rank_error(ws);

    uint64_t result = new_array_block(ws);
    PositionWriter out{&ws_ref<int64_t>(ws, result + array_data_offset(ws, result)), index_origin(ws)};
    SearchOperand a = search_operand(LEFT_CURSOR_POS, ws);
    SearchOperand b = search_operand(RIGHT_CURSOR_POS, ws);
    if (a.count == 0 || b.count == 0) {
        for (uint64_t j = 0; j < b.count; ++j) out.put(j, 0);
        return;
    }
    bool numbers = numeric_operands(a, b) && (a.type != b.type || a.type == TYPE_FLOAT);
    if (numbers && (index_of_numbers(a, b, out, ws) || index_of_ordered(a, b, out, ws))) return;
    if (a.type != b.type) {
        index_of_general(a, b, out, ws);
        return;
    }
    switch (a.type) {
        case TYPE_BOOL: index_of_bool(a, b, out, ws); return;
        case TYPE_CHAR: index_of_chars(a, b, out, ws); return;
        // References are equal when they are the same reference: their
        // words compare as integers do.
        case TYPE_INT:
        case TYPE_REF: index_of_ints(a, b, out, ws); return;
        case TYPE_NESTED: index_of_nested(a, b, out, ws); return;
        default: index_of_general(a, b, out, ws); return;
    }
}

void prim_member(uint64_t left, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    reject_wide_arguments(ws);
    unsigned rank_field = array_rank_field(ws, left);
    uint64_t n = array_element_count(ws, left);
    uint64_t* shape = alloc_array(int64_t(n), rank_field, TYPE_BOOL, 0, ws);
    std::memcpy(shape, array_shape(ws, cursor_array(ws, LEFT_CURSOR_POS)), 2 * uint64_t(rank_field));
    if (n == 0) return;

    uint64_t result = new_array_block(ws);
    BitWriter out{&ws_u64(ws, result + array_data_offset(ws, result))};
    SearchOperand a = search_operand(LEFT_CURSOR_POS, ws);
    SearchOperand b = search_operand(RIGHT_CURSOR_POS, ws);
    if (a.type == TYPE_NESTED && b.type == TYPE_NESTED) {
        member_nested(a, b, out, ws);
    } else if (a.type != b.type || a.type == TYPE_FLOAT || a.type == TYPE_NESTED) {
        if (!numeric_operands(a, b) || !member_numbers(a, b, out, ws)) member_general(a, b, out, ws);
    } else if (a.type == TYPE_BOOL) {
        member_bool(a, b, out, ws);
    } else if (a.type == TYPE_CHAR) {
        member_chars(a, b, out, ws);
    } else {
        member_words(a, b, out, ws);
    }
    out.finish();
}
