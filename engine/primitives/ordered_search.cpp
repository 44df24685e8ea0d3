// Ordered searches of numbers.
//
// The run of the numbers equal to y has four bounds: the bounds widened by
// the slack, within which the straight test decides, and the bounds
// narrowed by it, within which every number is equal.  A binary search
// finds the first; each other is found from the one before by steps that
// double, the runs being short as a rule.  The
// tree of least positions is an array of 2 × leaves words, node k the
// least of nodes 2k and 2k + 1, read bottom-up for a range.
#include "engine/primitives/ordered_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/apl_chars.h"

#include "engine/core/interrupts.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/tolerant.h"

namespace {

// The relative error that rounding both numbers to doubles and working out
// a bound in doubles may bring, many times over: within it of a bound the
// straight test decides.  The straight test's own rounding, a few units in
// the last place of the larger number, weighs on a bound 1 − c times as
// much, so the slack of a run grows as 1 ÷ (1 − c).
constexpr double ORDERED_SLACK = 0x1p-49;
// The same in absolute terms, for bounds among the subnormals, where
// rounding is absolute: sixteen of the least subnormals.
constexpr double ORDERED_TINY_SLACK = 0x1p-1070;
// Numbers of smaller magnitude may be taken for zero: extended precision
// holds the tiniest subnormals as 0, and products in doubles round to 0.
// The straight test decides for them.
constexpr double ORDERED_TINY = 0x1p-1000;
// Doubles hold every integer up to this magnitude.
constexpr double EXACT_INTEGERS = 0x1p53;

constexpr uint64_t NO_POSITION = ~uint64_t(0);

// Slots of a scalar table's integer pairs per Boolean or integer entered.
constexpr uint64_t SCALAR_PAIR_SPREAD = 2;

// The first entry from `from` on for which below(value) fails, found by
// steps that double from `from` and a binary search within the last: the
// bounds of a run lie close to one another, most often in the same line.
template <class Below>
uint64_t first_from(const OrderedNumbers& t, uint64_t from, Below&& below) {
    uint64_t low = from, step = 1;
    while (low + step <= t.count && below(t.entries[low + step - 1].value)) {
        low += step;
        step *= 2;
    }
    const OrderedEntry* e = t.entries;
    uint64_t high = std::min(low + step, t.count);
    return uint64_t(
        std::partition_point(e + low, e + high, [&](const OrderedEntry& v) { return below(v.value); }) - e);
}

// The first entry not below x, and the first above x, from `from` on.
uint64_t first_not_below(const OrderedNumbers& t, double x, uint64_t from) {
    return first_from(t, from, [&](double v) { return v < x; });
}
uint64_t first_above(const OrderedNumbers& t, double x, uint64_t from) {
    return first_from(t, from, [&](double v) { return v <= x; });
}

}  // namespace

uint64_t ordered_bytes(uint64_t capacity) { return sizeof(OrderedEntry) * capacity + 16 * std::bit_ceil(capacity); }

void ordered_lay(OrderedNumbers& t, uint64_t capacity, uint8_t* at) {
    t.entries = reinterpret_cast<OrderedEntry*>(at);
    t.tree = reinterpret_cast<uint64_t*>(t.entries + capacity);
    t.count = 0;
}

void ordered_finish(OrderedNumbers& t, bool floats, Workspace* ws) {
    check_interrupt(ws);
    std::sort(t.entries, t.entries + t.count, [](const OrderedEntry& x, const OrderedEntry& y) {
        return x.value < y.value || (x.value == y.value && x.position < y.position);
    });
    check_interrupt(ws);
    uint64_t kept = 0;
    for (uint64_t k = 0; k < t.count; ++k) {
        const OrderedEntry& e = t.entries[k];
        if (kept != 0 && t.entries[kept - 1].value == e.value && (floats || std::fabs(e.value) < EXACT_INTEGERS))
            continue;
        t.entries[kept++] = e;
    }
    t.count = kept;
    t.leaves = std::bit_ceil(kept);
    std::fill_n(t.tree, 2 * t.leaves, NO_POSITION);
    for (uint64_t k = 0; k < kept; ++k) t.tree[t.leaves + k] = t.entries[k].position;
    for (uint64_t k = t.leaves; k-- > 1;) t.tree[k] = std::min(t.tree[2 * k], t.tree[2 * k + 1]);
}

namespace {

// The bounds of the run of numbers that may equal y within c, outer, and
// of those that surely do, inner.
struct RunBounds {
    double outer_low, inner_low, inner_high, outer_high;
};

RunBounds run_bounds(double y, double c) {
    double m = std::fabs(y), keep = 1 - c, slack = ORDERED_SLACK / keep;
    double low = m * keep, high = m / keep;
    double outer_low = std::max(low * (1 - slack) - ORDERED_TINY_SLACK, 0.0);
    double outer_high = high * (1 + slack) + ORDERED_TINY_SLACK;
    double inner_low = std::max(low * (1 + slack) + ORDERED_TINY_SLACK, ORDERED_TINY);
    // A slack of 1 or more leaves no number surely equal: the inner run is
    // empty, its bounds inside the outer ones (and an infinite high bound
    // meets no product with 0).
    double inner_high = slack < 1 ? high * (1 - slack) - ORDERED_TINY_SLACK : low;
    if (m < ORDERED_TINY) {
        // Zero and the tiniest numbers of either sign are left to the
        // straight test, except that zeros are equal to zero.
        outer_high = std::max(outer_high, ORDERED_TINY);
        outer_low = -outer_high;
        inner_low = y == 0 ? 0 : outer_high;
        inner_high = y == 0 ? 0 : outer_low;
    } else if (y < 0) {
        std::swap(outer_low, outer_high);
        std::swap(inner_low, inner_high);
        outer_low = -outer_low, outer_high = -outer_high, inner_low = -inner_low, inner_high = -inner_high;
    }
    return {outer_low, inner_low, inner_high, outer_high};
}

uint64_t first_not_below_all(const OrderedNumbers& t, double x) {
    const OrderedEntry* e = t.entries;
    return uint64_t(std::partition_point(e, e + t.count, [&](const OrderedEntry& v) { return v.value < x; }) - e);
}

}  // namespace

OrderedRun ordered_run(const OrderedNumbers& t, double y, double c) {
    RunBounds b = run_bounds(y, c);
    uint64_t from = first_not_below_all(t, b.outer_low);
    uint64_t inner_from = first_not_below(t, b.inner_low, from);
    uint64_t inner_to = first_above(t, b.inner_high, inner_from);
    uint64_t to = first_above(t, b.outer_high, inner_to);
    if (inner_from == inner_to) inner_from = inner_to = to;
    return {from, inner_from, inner_to, to};
}

OrderedRun ordered_outer_run(const OrderedNumbers& t, double y, double c) {
    RunBounds b = run_bounds(y, c);
    uint64_t from = first_not_below_all(t, b.outer_low);
    uint64_t to = first_above(t, b.outer_high, from);
    return {from, to, to, to};
}

uint64_t ordered_least(const OrderedNumbers& t, uint64_t from, uint64_t to) {
    uint64_t least = NO_POSITION;
    for (uint64_t l = from + t.leaves, r = to + t.leaves; l < r; l /= 2, r /= 2) {
        if (l & 1) least = std::min(least, t.tree[l++]);
        if (r & 1) least = std::min(least, t.tree[--r]);
    }
    return least;
}

bool ordered_numbers_over(OrderedNumbers& t, const SearchOperand& a, SearchRoom& room, Workspace* ws) {
    if (!room.take(ordered_bytes(a.count), ws)) return false;
    ordered_lay(t, a.count, room.bytes());
    with_numbers(a, ws, [&](auto x) {
        for (uint64_t i = 0; i < a.count; ++i) ordered_add(t, x(i), i);
    });
    ordered_finish(t, a.type == TYPE_FLOAT, ws);
    return true;
}

double ordered_tolerance(const SearchOperand& a, const SearchOperand& b, Workspace* ws) {
    return a.type == TYPE_FLOAT || b.type == TYPE_FLOAT ? ct_as_double(ws) : 0;
}

bool ordered_due(const SearchOperand& a, const SearchOperand& b, Workspace* ws) {
    uint64_t reach;
    return ordered_tolerance(a, b, ws) != 0 && !tolerant_reach(ct_as_double(ws), reach);
}

// ------------------------------------------------------------ scalar tables

ScalarView scalar_view(const SearchOperand& a, uint64_t k, Workspace* ws) {
    if (a.type != TYPE_NESTED) return {a.data, a.type, k};
    uint64_t item = operand_item(a, k, ws);
    if (!is_simple_scalar_item(item, ws)) return {0, TYPE_NESTED, 0};
    return {item + ARRAY_SHAPE, array_type(ws, item), 0};
}

ScalarKind scalar_kind(uint8_t type) {
    switch (type) {
        case TYPE_BOOL:
        case TYPE_INT:
        case TYPE_FLOAT: return SCALAR_KIND_NUMBER;
        case TYPE_CHAR: return SCALAR_KIND_CHAR;
        case TYPE_REF: return SCALAR_KIND_REF;
        default: return SCALAR_KIND_OTHER;
    }
}

bool floats_sought(const SearchOperand& sought, Workspace* ws) {
    if (sought.type != TYPE_NESTED) return sought.type == TYPE_FLOAT;
    for (uint64_t j = 0; j < sought.count; ++j)
        if (scalar_view(sought, j, ws).type == TYPE_FLOAT) return true;
    return false;
}

bool scalar_table_open(ScalarTable& t, const SearchOperand& searched, unsigned kinds, bool hashed, Workspace* ws) {
    t.kinds = kinds;
    t.hashed = hashed;
    t.ct = ct_as_double(ws);
    check_interrupt(ws);
    // Of references, exact numbers and floats.
    uint64_t counts[3] = {0, 0, 0};
    for (uint64_t i = 0; i < searched.count; ++i) {
        ScalarView v = scalar_view(searched, i, ws);
        if (v.type == TYPE_NESTED) continue;
        ScalarKind kind = scalar_kind(v.type);
        if (kind == SCALAR_KIND_OTHER) return false;
        if (kinds >> kind & 1) ++counts[kind == SCALAR_KIND_REF ? 0 : v.type == TYPE_FLOAT ? 2 : 1];
    }
    bool chars = kinds >> SCALAR_KIND_CHAR & 1;
    uint64_t char_bytes = chars ? 8 * APL_CHAR_CODES : 0;
    uint64_t ref_bytes = sizeof(RefEntry) * counts[0];
    t.slots = hashed ? SCALAR_PAIR_SPREAD * counts[1] : 0;
    // Beside the pairs the ordered search of exact numbers stays empty, but
    // its finish still writes its tree's two words: they follow the pairs.
    uint64_t exact_bytes = hashed ? 16 * t.slots + ordered_bytes(0) : ordered_bytes(counts[1]);
    if (!t.room.take(char_bytes + ref_bytes + exact_bytes + ordered_bytes(counts[2]), ws)) return false;
    uint8_t* at = t.room.bytes();
    auto* first = reinterpret_cast<uint64_t*>(at);
    auto* refs = reinterpret_cast<RefEntry*>(at + char_bytes);
    auto* pairs = reinterpret_cast<uint64_t*>(at + char_bytes + ref_bytes);
    ordered_lay(t.exact, hashed ? 0 : counts[1], at + char_bytes + ref_bytes + 16 * t.slots);
    ordered_lay(t.floats, counts[2], at + char_bytes + ref_bytes + exact_bytes);
    if (chars) std::fill_n(first, APL_CHAR_CODES, searched.count);
    std::memset(pairs, 0, 16 * t.slots);
    t.ref_count = 0;
    t.zero_position = searched.count;
    t.pairs = pairs;
    t.far = 16 * t.slots > INT_TABLE_CACHED_BYTES;
    // From the last to the first, so that the first position of each
    // value is the one left.
    for (uint64_t i = searched.count; i-- > 0;) {
        if (t.far && i >= INT_TABLE_BATCH) scalar_table_fetch(t, scalar_view(searched, i - INT_TABLE_BATCH, ws), ws);
        ScalarView v = scalar_view(searched, i, ws);
        ScalarKind kind = scalar_kind(v.type);
        if (v.type == TYPE_NESTED || !(kinds >> kind & 1)) continue;
        if (kind == SCALAR_KIND_CHAR) {
            first[ws_ref<uint8_t>(ws, v.data + v.index)] = i;
        } else if (kind == SCALAR_KIND_REF) {
            refs[t.ref_count++] = {ws_load<uint64_t>(ws, v.data + 8 * v.index), i};
        } else if (v.type == TYPE_FLOAT || !hashed) {
            ordered_add(v.type == TYPE_FLOAT ? t.floats : t.exact, number_as_double({0, v.data, v.type, 0}, v.index, ws),
                        i);
        } else if (uint64_t key = uint64_t(integer_element({0, v.data, v.type, 0}, v.index, ws)); key == 0) {
            t.zero_position = i;
        } else {
            uint64_t s = int_pair_slot(key, t.slots, pairs);
            pairs[2 * s] = key;
            pairs[2 * s + 1] = i;
        }
    }
    check_interrupt(ws);
    std::sort(refs, refs + t.ref_count, [](const RefEntry& x, const RefEntry& y) {
        return x.word < y.word || (x.word == y.word && x.position < y.position);
    });
    ordered_finish(t.exact, false, ws);
    ordered_finish(t.floats, true, ws);
    t.char_first = first;
    t.refs = refs;
    return true;
}

uint64_t scalar_table_first(const ScalarTable& t, const SearchOperand& searched, const ScalarView& y,
                            Workspace* ws) {
    uint64_t none = searched.count;
    switch (scalar_kind(y.type)) {
        case SCALAR_KIND_CHAR: return t.char_first[ws_ref<uint8_t>(ws, y.data + y.index)];
        case SCALAR_KIND_REF: {
            uint64_t word = ws_load<uint64_t>(ws, y.data + 8 * y.index);
            const RefEntry* end = t.refs + t.ref_count;
            const RefEntry* at = std::partition_point(t.refs, end, [&](const RefEntry& e) { return e.word < word; });
            return at != end && at->word == word ? at->position : none;
        }
        default: break;
    }
    // In the straight search's order: the item first.
    bool items_searched = searched.type == TYPE_NESTED;
    auto equal = [&](uint64_t p, double) {
        ScalarView x = scalar_view(searched, p, ws);
        const ScalarView& first = items_searched ? x : y;
        const ScalarView& second = items_searched ? y : x;
        return simple_elements_equal(first.data, first.type, first.index, second.data, second.type, second.index,
                                     ws);
    };
    if (!t.hashed) {
        double v = number_as_double({0, y.data, y.type, 0}, y.index, ws);
        uint64_t first = ordered_first(t.floats, v, t.ct, none, equal);
        return ordered_first(t.exact, v, y.type == TYPE_FLOAT ? t.ct : 0, first, equal);
    }
    // An exact number: equal to the Booleans and integers of its value alone.
    uint64_t key = uint64_t(integer_element({0, y.data, y.type, 0}, y.index, ws));
    uint64_t first = none;
    if (key == 0) {
        first = t.zero_position;
    } else if (t.slots != 0) {
        uint64_t s = int_pair_slot(key, t.slots, t.pairs);
        if (t.pairs[2 * s] == key) first = t.pairs[2 * s + 1];
    }
    if (t.floats.count == 0) return first;
    return ordered_first(t.floats, double(int64_t(key)), t.ct, first, equal);
}
