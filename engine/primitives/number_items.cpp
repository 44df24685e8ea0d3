// Searches of items that are short rows of numbers.
//
// The room holds, in order: the searched rows and their float marks, the
// sought ones when they are another operand, the table of rows without
// floats (one word per slot: a fragment of the row's hash above the
// position + 1, 0 when empty), the order of the searched items with
// floats and the order of them all (entries by keyed number and position,
// their numbers alone, then room for the tree of least positions, node k
// the least of nodes 2k and 2k + 1), and the answers.  The order of all
// items is made only when a sought item holds floats, and a tree only once
// the runs walked in order outnumber its entries.
#include "engine/primitives/number_items.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/interrupts.h"
#include "engine/primitives/item_table.h"
#include "engine/primitives/ordered_search.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/tolerant.h"

namespace {

// Searched items whose numbers choose the keyed place.
constexpr uint64_t KEYED_SAMPLE = 64;
// Runs of at most this many entries are always walked in order.
constexpr uint64_t SHORT_RUN = 8;
// Rows tried in runs: the search declines, and the item tables serve it,
// once the rows tried outnumber RUN_TRIES_FIRST and RUN_TRIES_PER_ITEM for
// each item sought so far.  Runs are long when many rows share a keyed
// number, as in a grid or where the first few rows alone differ in the
// keyed place, and there the item tables, which bucket every number of a
// row, answer in a time that grows with the items alone.
constexpr uint64_t RUN_TRIES_FIRST = 4096;
constexpr uint64_t RUN_TRIES_PER_ITEM = 32;
// Table slots per searched item, at least: the table is never more than
// half full.
constexpr uint64_t TABLE_SPREAD = 2;
// Look-ups in a table of more slots than this fetch their first slot
// TABLE_FETCH_DISTANCE items ahead.
constexpr uint64_t TABLE_NEAR_SLOTS = uint64_t(1) << 15;
constexpr uint64_t TABLE_FETCH_DISTANCE = 16;
// The bits of a row's hash below those that choose its slot that its
// entry keeps start here.
constexpr unsigned TABLE_TAG_SHIFT = 16;
// Words of bucket marks, a power of two.
constexpr uint64_t MARK_WORDS = 64;

constexpr int64_t EXACT_INTEGER_MOST = int64_t(EXACT_INTEGER_LIMIT);

struct Rows {
    double* numbers;  // count × width
    uint8_t* floats;  // 1 for an item that is a float array
    bool any_float;
};

uint64_t rows_bytes(uint64_t count, uint64_t width) { return 8 * count * width + (count + 15) / 16 * 16; }

uint8_t* lay_rows(Rows& r, uint64_t count, uint64_t width, uint8_t* at) {
    r.numbers = reinterpret_cast<double*>(at);
    r.floats = at + 8 * count * width;
    r.any_float = false;
    return at + rows_bytes(count, width);
}

// Reads the numbers of every item of `a`, each of rank `rank` and of W
// numbers, into rows; false at an item of another type or shape or an
// integer that doubles do not hold.
template <uint64_t W>
bool read_rows(const SearchOperand& a, unsigned rank, Rows& r, Workspace* ws) {
    double* numbers = r.numbers;
    uint8_t* floats = r.floats;
    bool any_float = false;
    for (uint64_t i = 0; i < a.count; ++i) {
        check_interrupt_within_line(ws);
        uint64_t item = operand_item(a, i, ws);
        if (array_rank(ws, item) != rank) return false;
        uint64_t data = item + ARRAY_SHAPE;
        if (rank != 0) {
            if (ws_load<uint64_t>(ws, data) != W) return false;
            data += 8;
        }
        double* row = numbers + i * W;
        uint8_t type = array_type(ws, item);
        floats[i] = type == TYPE_FLOAT;
        if (type == TYPE_FLOAT) {
            any_float = true;
            for (uint64_t k = 0; k < W; ++k) row[k] = std::bit_cast<double>(ws_load<uint64_t>(ws, data + 8 * k));
        } else if (type == TYPE_INT) {
            for (uint64_t k = 0; k < W; ++k) {
                int64_t v = ws_load<int64_t>(ws, data + 8 * k);
                if (v > EXACT_INTEGER_MOST || v < -EXACT_INTEGER_MOST) return false;
                row[k] = double(v);
            }
        } else if (type == TYPE_BOOL) {
            uint64_t bits = ws_load<uint64_t>(ws, data);
            for (uint64_t k = 0; k < W; ++k) row[k] = double(bits >> (63 - k) & 1);
        } else {
            return false;
        }
    }
    r.any_float = any_float;
    return true;
}

// The place whose numbers differ most among the first searched rows, the
// first of those alike.
unsigned keyed_place(const Rows& r, uint64_t count, uint64_t width) {
    uint64_t sample = std::min(count, KEYED_SAMPLE), most = 0;
    unsigned chosen = 0;
    for (unsigned place = 0; place < width; ++place) {
        double numbers[KEYED_SAMPLE];
        for (uint64_t i = 0; i < sample; ++i) numbers[i] = r.numbers[i * width + place];
        std::sort(numbers, numbers + sample);
        uint64_t distinct = uint64_t(std::unique(numbers, numbers + sample) - numbers);
        if (distinct > most) most = distinct, chosen = place;
    }
    return chosen;
}

// ------------------------------------------------------------ the table

struct RowTable {
    uint64_t* slots;
    uint64_t mask;
    unsigned shift;
    bool far;
};

// Each number's high half folded onto its low one before the multiply
// spreads it upwards: the bits of small integers' doubles lie in the high
// half alone.  The table takes the highest bits.
template <uint64_t W>
uint64_t row_hash(const double* row) {
    uint64_t h = W;
    for (uint64_t k = 0; k < W; ++k) {
        uint64_t bits = std::bit_cast<uint64_t>(row[k]);
        h = (h ^ bits ^ bits >> 29) * 0x9E3779B97F4A7C15;
    }
    return h;
}

// Rows without floats hold integers, whose doubles are equal when their
// bits are.
template <uint64_t W>
bool rows_identical(const double* a, const double* b) {
    uint64_t differ = 0;
    for (uint64_t k = 0; k < W; ++k) differ |= std::bit_cast<uint64_t>(a[k]) ^ std::bit_cast<uint64_t>(b[k]);
    return differ == 0;
}

// An entry holds bits of its row's hash above the position + 1, as the
// item tables' entries do, so that a probe reads only the rows whose
// fragment agrees.
uint64_t entry_tag(uint64_t hash) { return item_entry_fragment(hash >> TABLE_TAG_SHIFT); }

// The slot holding the row of `numbers` identical to `row`, or the empty
// one where it would go.
template <uint64_t W>
uint64_t table_slot(const RowTable& t, const double* numbers, const double* row, uint64_t hash) {
    uint64_t s = hash >> t.shift, tag = entry_tag(hash);
    for (uint64_t e; (e = t.slots[s]) != 0; s = (s + 1) & t.mask)
        if ((e & ~ITEM_POSITION_MASK) == tag && rows_identical<W>(numbers + ((e & ITEM_POSITION_MASK) - 1) * W, row))
            break;
    return s;
}

// The position of the row of `numbers` identical to `row`, or
// NUMBER_ITEMS_ABSENT.
template <uint64_t W>
uint64_t table_find(const RowTable& t, const double* numbers, const double* row) {
    uint64_t e = t.slots[table_slot<W>(t, numbers, row, row_hash<W>(row))];
    return e == 0 ? NUMBER_ITEMS_ABSENT : (e & ITEM_POSITION_MASK) - 1;
}

// ------------------------------------------------------------ the orders

// Entries by keyed number and position, their numbers alone beside them
// for the binary searches.  Runs are walked in order until the entries so
// walked outnumber the order's, and then through the tree, built at that
// point: a few long runs do not pay for it.
struct RowOrder {
    OrderedEntry* entries;
    double* values;
    uint64_t count;
    uint64_t* tree;
    uint64_t leaves;
    uint64_t walked;
    bool tree_built;
};

uint64_t order_bytes(uint64_t count) { return (sizeof(OrderedEntry) + 8) * count + 16 * std::bit_ceil(count); }

uint8_t* lay_order(RowOrder& o, uint64_t count, uint8_t* at) {
    o.entries = reinterpret_cast<OrderedEntry*>(at);
    o.values = reinterpret_cast<double*>(at + sizeof(OrderedEntry) * count);
    o.tree = reinterpret_cast<uint64_t*>(o.values + count);
    o.count = 0;
    o.walked = 0;
    o.tree_built = false;
    return at + order_bytes(count);
}

bool entry_before(const OrderedEntry& a, const OrderedEntry& b) {
    return a.value < b.value || (a.value == b.value && a.position < b.position);
}

// Orders the entries, entered by position.  Entries already in order, or
// in the reverse order of their numbers all different, as sorted data is,
// are not sorted.
void finish_order(RowOrder& o, Workspace* ws) {
    check_interrupt(ws);
    OrderedEntry *first = o.entries, *last = o.entries + o.count;
    if (!std::is_sorted(first, last, entry_before)) {
        auto falls = [](const OrderedEntry& a, const OrderedEntry& b) { return !(b.value < a.value); };
        if (std::adjacent_find(first, last, falls) == last) {
            std::reverse(first, last);
        } else {
            std::sort(first, last, entry_before);
        }
    }
    for (uint64_t k = 0; k < o.count; ++k) o.values[k] = o.entries[k].value;
}

// The first of the ordered numbers not below x, by halving without a
// branch on the data.
uint64_t first_not_below(const RowOrder& o, double x) {
    const double* base = o.values;
    uint64_t n = o.count;
    if (n == 0) return 0;
    while (n > 1) {
        uint64_t half = n / 2;
        base = base[half - 1] < x ? base + half : base;
        n -= half;
    }
    return uint64_t(base - o.values) + (*base < x);
}

void build_tree(RowOrder& o) {
    o.leaves = std::bit_ceil(o.count);
    std::fill_n(o.tree, 2 * o.leaves, NUMBER_ITEMS_ABSENT);
    for (uint64_t k = 0; k < o.count; ++k) o.tree[o.leaves + k] = o.entries[k].position;
    for (uint64_t k = o.leaves; k-- > 1;) o.tree[k] = std::min(o.tree[2 * k], o.tree[2 * k + 1]);
    o.tree_built = true;
}

// Marks of the buckets near which the keyed numbers of an order lie: a
// bucket is 2 to the power of `shift` order bits (tolerant.h), more than
// the reach of ⎕CT, so that a number equal to x within ⎕CT lies in x's
// bucket or a neighbour; each number marks its own and both neighbours,
// in bits chosen by a hash of the bucket.  A number whose bucket is not
// marked equals none of the order's numbers: its run is not sought.
// Unusable when ⎕CT has no reach.
struct BucketMarks {
    uint64_t bits[MARK_WORDS];
    unsigned shift;
    bool usable;
};

uint64_t mark_bit(uint64_t bucket) { return bucket * 0x9E3779B97F4A7C15 >> (64 - std::countr_zero(64 * MARK_WORDS)); }

void mark_buckets(BucketMarks& marks, const RowOrder& o, double ct) {
    uint64_t reach;
    marks.usable = tolerant_reach(ct, reach) && reach != 0;
    if (!marks.usable) return;
    marks.shift = unsigned(std::bit_width(reach));
    std::fill_n(marks.bits, MARK_WORDS, uint64_t(0));
    for (uint64_t k = 0; k < o.count; ++k) {
        uint64_t bucket = order_bits(o.values[k]) >> marks.shift;
        for (uint64_t b : {bucket - 1, bucket, bucket + 1}) {
            uint64_t bit = mark_bit(b);
            marks.bits[bit / 64] |= uint64_t(1) << bit % 64;
        }
    }
}

// Numbers so tiny that a test may take them for 0 are always sought: the
// reach bounds numbers of one sign only.
bool bucket_marked(const BucketMarks& marks, double y) {
    if (!marks.usable || !(std::fabs(y) >= TOLERANT_SURE_LEAST)) return true;
    uint64_t bit = mark_bit(order_bits(y) >> marks.shift);
    return (marks.bits[bit / 64] >> bit % 64 & 1) != 0;
}

// The least position below `best` among the entries from `from` to `to`
// that `match` accepts, or, when `any`, the first found; `best` when none
// does.  The first SHORT_RUN entries are tried in order, and the rest too
// while the order's walks stay short of its count; else the rest through
// the tree, whose nodes are each visited by their least position first, a
// node whose least is not below the best found passed over.
template <class Match>
uint64_t first_among(RowOrder& o, uint64_t from, uint64_t to, uint64_t best, bool any, Match&& match) {
    uint64_t k = from;
    uint64_t walk_end = to - from > SHORT_RUN && (o.tree_built || o.walked + (to - from) > o.count)
                            ? from + SHORT_RUN
                            : to;
    if (walk_end == to) o.walked += to - from;
    for (; k < walk_end; ++k) {
        uint64_t p = o.entries[k].position;
        if (p < best && match(p)) {
            best = p;
            if (any) return best;
        }
    }
    if (k == to) return best;
    if (!o.tree_built) build_tree(o);
    uint64_t nodes[4 * 64];
    unsigned depth = 0;
    for (uint64_t l = k + o.leaves, r = to + o.leaves; l < r; l /= 2, r /= 2) {
        if (l & 1) nodes[depth++] = l++;
        if (r & 1) nodes[depth++] = --r;
    }
    while (depth != 0) {
        uint64_t node = nodes[--depth];
        uint64_t least = o.tree[node];
        if (least >= best) continue;
        if (node >= o.leaves) {
            if (match(least)) {
                best = least;
                if (any) break;
            }
            continue;
        }
        bool right_first = o.tree[2 * node + 1] < o.tree[2 * node];
        nodes[depth++] = 2 * node + !right_first;
        nodes[depth++] = 2 * node + right_first;
    }
    return best;
}

// The bounds of the keyed numbers that may equal y within ⎕CT: for y > 0
// those of [y(1−c), y÷(1−c)] widened by a slack far beyond what the
// rounding of the bounds, of the numbers and of the test can move them,
// the factors worked out once; numbers so tiny that a test may take them
// for 0 as ordered searches bound them.
struct RunFactors {
    double low, high;
};
constexpr double RUN_SLACK = 0x1p-40;

RunFactors run_factors(double ct) { return {(1 - ct) * (1 - RUN_SLACK), 1 / (1 - ct) * (1 + RUN_SLACK)}; }

// As first_among over the entries whose keyed number may equal y within
// ct.
template <class Match>
uint64_t first_in_run(RowOrder& o, double y, double ct, const RunFactors& f, uint64_t best, bool any,
                      Match&& match) {
    double m = std::fabs(y);
    if (!(m >= TOLERANT_SURE_LEAST)) {
        OrderedRun run = ordered_outer_run(OrderedNumbers{o.entries, o.count, nullptr, 0}, y, ct);
        return first_among(o, run.from, run.to, best, any, match);
    }
    double low = y < 0 ? -m * f.high : m * f.low, high = y < 0 ? -m * f.low : m * f.high;
    uint64_t from = first_not_below(o, low);
    // Runs are short as a rule, and mostly empty where few rows hold
    // floats: their end is sought past SHORT_RUN entries only.
    if (from == o.count || o.values[from] > high) return best;
    uint64_t to = from + 1;
    while (to != o.count && to - from < SHORT_RUN && o.values[to] <= high) ++to;
    if (to - from == SHORT_RUN)
        to = uint64_t(std::partition_point(o.values + to, o.values + o.count, [&](double v) { return v <= high; }) -
                      o.values);
    return first_among(o, from, to, best, any, match);
}

// The search of rows of W numbers, as number_items_search gives it.
template <uint64_t W>
bool search_rows(const SearchOperand& searched, const SearchOperand& sought, NumberItemsWant want, unsigned rank,
                 NumberItemsSearch& s, Workspace* ws) {
    double ct = ct_as_double(ws);
    uint64_t n = searched.count, m = sought.count;
    bool itself = want == NUMBER_ITEMS_EARLIER;
    uint64_t slots = std::bit_ceil(TABLE_SPREAD * n);
    uint64_t bytes = rows_bytes(n, W) + (itself ? 0 : rows_bytes(m, W)) + 8 * slots + 2 * order_bytes(n) + 8 * m;
    if (!s.room.take(bytes, ws)) return false;
    Rows e, q;
    uint8_t* at = lay_rows(e, n, W, s.room.bytes());
    if (!read_rows<W>(searched, rank, e, ws)) return false;
    if (itself) {
        q = e;
    } else {
        at = lay_rows(q, m, W, at);
        if (!read_rows<W>(sought, rank, q, ws)) return false;
    }

    RowTable table{reinterpret_cast<uint64_t*>(at), slots - 1, unsigned(64 - std::countr_zero(slots)),
                   slots > TABLE_NEAR_SLOTS};
    std::memset(table.slots, 0, 8 * slots);
    at += 8 * slots;
    unsigned keyed = keyed_place(e, n, W);
    RowOrder with_floats, every;
    at = lay_order(every, n, lay_order(with_floats, n, at));
    uint64_t* answers = reinterpret_cast<uint64_t*>(at);
    s.answers = answers;
    // The first position of each row without floats enters the table, each
    // row with floats its order, and every row the other when a sought
    // row holds floats.  In a search of an argument in itself each row
    // without floats keeps the first position of its own as its answer
    // meanwhile.
    for (uint64_t i = 0; i < n; ++i) {
        check_interrupt_within_line(ws);
        if (table.far && i + TABLE_FETCH_DISTANCE < n)
            __builtin_prefetch(&table.slots[row_hash<W>(e.numbers + (i + TABLE_FETCH_DISTANCE) * W) >> table.shift]);
        const double* row = e.numbers + i * W;
        OrderedEntry entry{row[keyed], i};
        if (q.any_float) every.entries[every.count++] = entry;
        if (e.floats[i]) {
            with_floats.entries[with_floats.count++] = entry;
            continue;
        }
        uint64_t hash = row_hash<W>(row);
        uint64_t slot = table_slot<W>(table, e.numbers, row, hash);
        if (table.slots[slot] == 0) table.slots[slot] = entry_tag(hash) | (i + 1);
        if (itself) answers[i] = (table.slots[slot] & ITEM_POSITION_MASK) - 1;
    }
    finish_order(with_floats, ws);
    BucketMarks marks;
    mark_buckets(marks, with_floats, ct);
    if (q.any_float) finish_order(every, ws);

    bool any = want != NUMBER_ITEMS_LEAST;
    RunFactors factors = run_factors(ct);
    uint64_t tries = 0;
    for (uint64_t j = 0; j < m; ++j) {
        check_interrupt_within_line(ws);
        if (table.far && !itself && j + TABLE_FETCH_DISTANCE < m)
            __builtin_prefetch(
                &table.slots[row_hash<W>(q.numbers + (j + TABLE_FETCH_DISTANCE) * W) >> table.shift]);
        const double* y = q.numbers + j * W;
        bool y_floats = q.floats[j];
        // Doubles decide where they surely can, match itself elsewhere.
        auto match = [&](uint64_t p) {
            ++tries;
            const double* x = e.numbers + p * W;
            bool unsure = false;
            for (uint64_t k = 0; k < W; ++k) {
                if (x[k] == y[k]) continue;
                if (!y_floats && !e.floats[p]) return false;
                TolerantAnswer answer = tolerant_equal_sure(x[k], y[k], ct);
                if (answer == TOLERANT_UNEQUAL) return false;
                unsure = unsure || answer == TOLERANT_UNSURE;
            }
            return !unsure || items_match(operand_item(searched, p, ws), operand_item(sought, j, ws), ct, ws);
        };
        uint64_t best = itself ? j : NUMBER_ITEMS_ABSENT;
        if (y_floats) {
            best = first_in_run(every, y[keyed], ct, factors, best, any, match);
        } else {
            best = std::min(best, itself ? answers[j] : table_find<W>(table, e.numbers, y));
            bool sought_on = !any || best == NUMBER_ITEMS_ABSENT || (itself && best == j);
            if (sought_on && bucket_marked(marks, y[keyed]))
                best = first_in_run(with_floats, y[keyed], ct, factors, best, any, match);
        }
        answers[j] = itself && best == j ? NUMBER_ITEMS_ABSENT : best;
        if (tries > RUN_TRIES_FIRST + RUN_TRIES_PER_ITEM * (j + 1)) return false;
    }
    return true;
}

}  // namespace

bool number_items_search(const SearchOperand& searched, const SearchOperand& sought, NumberItemsWant want,
                         NumberItemsSearch& s, Workspace* ws) {
    double ct = ct_as_double(ws);
    if (!(ct > 0 && ct < TOLERANT_SURE_CT_FROM) || searched.count == 0 || sought.count == 0 ||
        searched.count >= ITEM_POSITION_MASK)
        return false;
    uint64_t first = operand_item(searched, 0, ws);
    unsigned rank = array_rank(ws, first);
    uint64_t width = rank == 0 ? 1 : rank == 1 ? ws_load<uint64_t>(ws, first + ARRAY_SHAPE) : 0;
    static_assert(NUMBER_ITEMS_MOST == 4, "a kernel for each width");
    switch (width) {
        case 1: return search_rows<1>(searched, sought, want, rank, s, ws);
        case 2: return search_rows<2>(searched, sought, want, rank, s, ws);
        case 3: return search_rows<3>(searched, sought, want, rank, s, ws);
        case NUMBER_ITEMS_MOST: return search_rows<NUMBER_ITEMS_MOST>(searched, sought, want, rank, s, ws);
        default: return false;
    }
}

bool number_items_float_soon(const SearchOperand& a, Workspace* ws) {
    for (uint64_t i = 0, n = std::min(a.count, NUMBER_ITEMS_PEEK); i < n; ++i)
        if (array_type(ws, operand_item(a, i, ws)) == TYPE_FLOAT) return true;
    return false;
}
