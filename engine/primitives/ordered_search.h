// Searches of numbers through their order: the searched numbers sorted by
// value, each look-up a few binary searches.  They serve where the float
// tables cannot: under a ⎕CT too large for their buckets, and for the
// simple scalar items of a nested argument (whose Booleans and integers an
// integer table serves instead when no float is sought).
//
// Invariants:
// - Two numbers are equal within a tolerance c below 1 only when they are
//   of one sign and the smaller magnitude is at least 1 − c times the
//   larger; zero equals zero alone, and numbers so tiny that a test may
//   take them for zero are left to that test.  So the numbers equal to y > 0 are
//   those of [y(1−c), y÷(1−c)]: one run of the sorted numbers, and
//   likewise for y < 0.  Under c = 0 the run is y's own value.
// - The bounds are worked out in doubles from numbers that may have been
//   rounded to doubles, and the straight test rounds too, its error on a
//   bound growing as 1 ÷ (1 − c); so a number lying within a slack of a
//   bound (relative, ORDERED_SLACK ÷ (1 − c), and a few of the least
//   subnormals absolute) may fall either
//   way: the caller's own equality test, the straight search's, decides
//   those.  Every number further inside the run is equal by any test, and
//   the least position among them comes from a tree of least positions.
// - Of identical numbers only the first position is kept: every test
//   answers alike for them.
// - The entries and the tree lie in a search room (index_of.h).
#pragma once

#include <cstdint>

#include "engine/primitives/index_of.h"
#include "engine/runtime/workspace.h"

struct OrderedEntry {
    double value;
    uint64_t position;
};

struct OrderedNumbers {
    OrderedEntry* entries;  // by value, then position
    uint64_t count;
    uint64_t* tree;   // least positions, the leaves from `leaves` on
    uint64_t leaves;  // a power of two, at least the count
};

// Bytes of a search of `capacity` entries, a multiple of 16.
uint64_t ordered_bytes(uint64_t capacity);

// Lays a search of no entry, for up to `capacity`, at `at`.
void ordered_lay(OrderedNumbers& t, uint64_t capacity, uint8_t* at);

// Enters a number at a position; positions may come in any order.
inline void ordered_add(OrderedNumbers& t, double value, uint64_t position) {
    t.entries[t.count++] = {value, position};
}

// Sorts the entries, keeps the first position of each number and builds
// the tree.  Doubles identical beyond the exact integers stand for one
// number only when `floats` (every entry was a float); else each is kept.
void ordered_finish(OrderedNumbers& t, bool floats, Workspace* ws);

// The entries that may equal y within c: those from `from` to `to`,
// of which those from `inner_from` to `inner_to` surely do.
struct OrderedRun {
    uint64_t from, inner_from, inner_to, to;
};
OrderedRun ordered_run(const OrderedNumbers& t, double y, double c);

// The entries that may equal y within c, as ordered_run gives them, for a
// caller that tests each: the inner run is left empty at `to`.
OrderedRun ordered_outer_run(const OrderedNumbers& t, double y, double c);

// The least position among the entries from `from` to `to` (exclusive);
// all ones when there is none.
uint64_t ordered_least(const OrderedNumbers& t, uint64_t from, uint64_t to);

// The least position p below `none` whose number equals y within c, where
// equal(p, x) is the test for the number x at p near the run's ends;
// `none` when there is none.
template <class Equal>
uint64_t ordered_first(const OrderedNumbers& t, double y, double c, uint64_t none, Equal&& equal) {
    OrderedRun run = ordered_run(t, y, c);
    uint64_t best = none;
    if (run.inner_from < run.inner_to) {
        uint64_t least = ordered_least(t, run.inner_from, run.inner_to);
        if (least < best) best = least;
    }
    auto edge = [&](uint64_t from, uint64_t to) {
        for (uint64_t k = from; k < to; ++k) {
            const OrderedEntry& e = t.entries[k];
            if (e.position < best && equal(e.position, e.value)) best = e.position;
        }
    };
    edge(run.from, run.inner_from);
    edge(run.inner_to, run.to);
    return best;
}

// Lays the search in `room` and enters every element of the numeric
// operand `a`; false when it finds no room.
bool ordered_numbers_over(OrderedNumbers& t, const SearchOperand& a, SearchRoom& room, Workspace* ws);

// The tolerance between elements of the numeric operands a and b: ⎕CT
// when either holds floats, else 0.
double ordered_tolerance(const SearchOperand& a, const SearchOperand& b, Workspace* ws);

// Whether a search of the numeric a and b is tolerant under a ⎕CT too
// large for the float tables' buckets: ordered searches serve it.
bool ordered_due(const SearchOperand& a, const SearchOperand& b, Workspace* ws);

// Calls put(position) for each element of the numeric `sought` in order,
// position being the first in the numeric `searched` that the straight
// search's test finds, or the count of `searched` when there is none;
// false, before any call, when an ordered search is not due, does not pay
// or finds no room.
template <class Put>
bool ordered_first_each(const SearchOperand& sought, const SearchOperand& searched, Workspace* ws, Put&& put) {
    OrderedNumbers t;
    SearchRoom room;
    if (!ordered_due(sought, searched, ws) || !float_table_pays(searched.count, sought.count) ||
        !ordered_numbers_over(t, searched, room, ws))
        return false;
    double c = ordered_tolerance(sought, searched, ws), margin = search_margin(ws);
    with_numbers(sought, ws, [&](auto y) {
        for (uint64_t i = 0; i < sought.count; ++i) {
            poll_element_counter(i + 1, ws);
            double v = y(i);
            put(ordered_first(t, v, c, searched.count, [&](uint64_t p, double x) {
                return float_numbers_equal(searched, p, x, sought, i, v, margin, ws);
            }));
        }
    });
    return true;
}

// As ordered_first_each, calling put(found) with whether each element of
// `sought` occurs in `searched`.
template <class Put>
bool ordered_presence_each(const SearchOperand& sought, const SearchOperand& searched, Workspace* ws, Put&& put) {
    return ordered_first_each(sought, searched, ws, [&](uint64_t position) { put(position < searched.count); });
}

// ------------------------------------------------------------ scalar tables

// An element of a simple operand, or an item of a nested one, as the
// straight searches compare it with simple elements: simple data of
// `type` at `data`, element `index`; TYPE_NESTED for an item that is not
// a simple scalar.
struct ScalarView {
    uint64_t data;
    uint8_t type;
    uint64_t index;
};
ScalarView scalar_view(const SearchOperand& a, uint64_t k, Workspace* ws);

// The kinds of simple scalars that can equal one another; a bit each in
// the kinds a table holds.
enum ScalarKind : uint8_t { SCALAR_KIND_OTHER, SCALAR_KIND_CHAR, SCALAR_KIND_REF, SCALAR_KIND_NUMBER };
ScalarKind scalar_kind(uint8_t type);
inline constexpr unsigned SCALAR_KINDS_ALL =
    1u << SCALAR_KIND_CHAR | 1u << SCALAR_KIND_REF | 1u << SCALAR_KIND_NUMBER;

struct RefEntry {
    uint64_t word;
    uint64_t position;
};

// A table of the elements, or simple scalar items, of one operand, of the
// kinds it holds: characters by their code, references sorted by their
// word, the floats in an ordered search, and the Booleans and integers,
// which compare exactly among themselves, in another, or, when no float is
// sought, in an integer table of pairs {value, first position} (index_of.h),
// the value 0 kept apart: no look-up then reads a searched item.
struct ScalarTable {
    unsigned kinds;
    const uint64_t* char_first;  // per character code
    const RefEntry* refs;        // by word, then position
    uint64_t ref_count;
    bool hashed;             // the Booleans and integers lie in the pairs
    const uint64_t* pairs;   // `slots` pairs
    uint64_t slots;
    bool far;                // the pairs outgrow the caches: walks fetch ahead
    uint64_t zero_position;  // the first 0, or the count searched
    OrderedNumbers exact, floats;
    double ct;
    SearchRoom room;
};

// Whether a float may be sought among the scalars of a table: an element
// of the simple `sought`, or a simple scalar item of the nested one.
bool floats_sought(const SearchOperand& sought, Workspace* ws);

// Lays the table of the scalars of `searched` of the `kinds`, its Booleans
// and integers in pairs when `hashed` (no float is sought); false when it
// finds no room or meets a simple scalar of no kind.
bool scalar_table_open(ScalarTable& t, const SearchOperand& searched, unsigned kinds, bool hashed, Workspace* ws);

// The least position among the scalars of `searched`, entered in t, that
// the straight search finds equal to y, a simple scalar of a kind the
// table holds; searched.count when none.
uint64_t scalar_table_first(const ScalarTable& t, const SearchOperand& searched, const ScalarView& y,
                            Workspace* ws);

// Fetches the pair at which a look-up of y in the far pairs of t starts,
// the look-ups INT_TABLE_BATCH ahead of the one made, so that their misses
// overlap.
inline void scalar_table_fetch(const ScalarTable& t, const ScalarView& y, Workspace* ws) {
    if (y.type != TYPE_INT && y.type != TYPE_BOOL) return;
    uint64_t key = uint64_t(integer_element({0, y.data, y.type, 0}, y.index, ws));
    __builtin_prefetch(&t.pairs[2 * int_table_start(key, t.slots)]);
}

// Whether the scalar y can be looked up in t: one of its kinds.
inline bool scalar_table_holds(const ScalarTable& t, const ScalarView& y) {
    return (t.kinds >> scalar_kind(y.type) & 1) != 0;
}

// Looks up each element of `sought` among those of `searched`, one of the
// two nested and the other simple, calling found(j, position) in order,
// `position` the first equal or searched.count; false, before any call,
// when a table does not pay or finds no room.  A simple scalar item of no
// kind the table holds is searched for straight.
template <class Found>
bool scalar_search(const SearchOperand& searched, const SearchOperand& sought, Workspace* ws, Found&& found) {
    ScalarTable t;
    ScalarKind kind = scalar_kind(searched.type == TYPE_NESTED ? sought.type : searched.type);
    if (!float_table_pays(searched.count, sought.count) ||
        !scalar_table_open(t, searched, 1u << kind, !floats_sought(sought, ws), ws))
        return false;
    WorkPoll poll(ws);
    for (uint64_t j = 0; j < sought.count; ++j) {
        poll_element_counter(j + 1, ws);
        if (t.far && j + INT_TABLE_BATCH < sought.count)
            scalar_table_fetch(t, scalar_view(sought, j + INT_TABLE_BATCH, ws), ws);
        ScalarView y = scalar_view(sought, j, ws);
        uint64_t position = searched.count;
        if (scalar_table_holds(t, y)) {
            position = scalar_table_first(t, searched, y, ws);
        } else if (y.type != TYPE_NESTED && searched.type != TYPE_NESTED) {
            position = find_scalar_item(searched, operand_item(sought, j, ws), poll, ws);
        }
        found(j, position);
    }
    return true;
}

// Looks up each item of the nested `sought` among those of the nested
// `searched` where no item table serves: a simple scalar item through a
// table of the searched simple scalars, any other by the straight search.
// Calls found(j, position) in order; false, before any call, when the
// table does not pay or finds no room.
template <class Found>
bool scalar_items_search(const SearchOperand& searched, const SearchOperand& sought, Workspace* ws, Found&& found) {
    ScalarTable t;
    if (!float_table_pays(searched.count, sought.count) ||
        !scalar_table_open(t, searched, SCALAR_KINDS_ALL, false, ws))
        return false;
    for (uint64_t j = 0; j < sought.count; ++j) {
        check_interrupt_within_line(ws);
        ScalarView y = scalar_view(sought, j, ws);
        found(j, scalar_table_holds(t, y) ? scalar_table_first(t, searched, y, ws)
                                          : find_matching_item(searched, operand_item(sought, j, ws), ws));
    }
    return true;
}
