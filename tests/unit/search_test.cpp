// Index of, membership and the set functions down their table paths and
// their straight paths on the same data, across types and sizes: each case
// runs once with the free area roomy and once squeezed just below what its
// table needs, there with no memory outside the workspace and once more
// with the table taken outside, and every answer must equal one computed
// here.  Also the
// spread of the integer table, deal's reproducibility, the stability of
// grade against a stable sort, decode and encode across the integer
// overflow, and matrix divide's two paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/index_of.h"
#include "engine/primitives/item_table.h"
#include "engine/primitives/number_items.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "workspace_fixture.h"

namespace {

// Token indices of the primitives under test.
constexpr unsigned IOTA = 73, EPSILON = 69, CUP = 86, CAP = 67, TILDE = 84, QUERY = 81, GRADE_UP = 17,
                   GRADE_DOWN = 16, UP_TACK = 66, DOWN_TACK = 78, DOMINO = 31;

// ---------------------------------------------------------------- values

// An array as the tests build and read it.
struct Value {
    uint8_t type = TYPE_INT;
    std::vector<uint64_t> shape;        // empty for a scalar
    std::vector<int64_t> ints;          // Boolean and integer
    std::vector<double> floats;
    std::string chars;
    std::vector<Value> items;

    uint64_t count() const {
        uint64_t n = 1;
        for (uint64_t s : shape) n *= s;
        return n;
    }
};

Value ints(std::vector<int64_t> v, uint8_t type = TYPE_INT) {
    Value x;
    x.type = type;
    x.shape = {v.size()};
    x.ints = std::move(v);
    return x;
}
Value bools(std::vector<int64_t> v) { return ints(std::move(v), TYPE_BOOL); }
Value floats(std::vector<double> v) {
    Value x;
    x.type = TYPE_FLOAT;
    x.shape = {v.size()};
    x.floats = std::move(v);
    return x;
}
Value chars(std::string s) {
    Value x;
    x.type = TYPE_CHAR;
    x.shape = {s.size()};
    x.chars = std::move(s);
    return x;
}
Value nested(std::vector<Value> items) {
    Value x;
    x.type = TYPE_NESTED;
    x.shape = {items.size()};
    x.items = std::move(items);
    return x;
}
Value scalar(Value v) {
    v.shape.clear();
    return v;
}
Value reshaped(Value v, std::vector<uint64_t> shape) {
    v.shape = std::move(shape);
    return v;
}

double number(const Value& v, uint64_t i) { return v.type == TYPE_FLOAT ? v.floats[i] : double(v.ints[i]); }

// Equality as the searches have it, for data without near-equal floats.
bool same(const Value& a, const Value& b) {
    if (a.shape != b.shape) return false;
    if (a.type == TYPE_NESTED || b.type == TYPE_NESTED) {
        if (a.type != b.type) return false;
        for (size_t i = 0; i < a.items.size(); ++i)
            if (!same(a.items[i], b.items[i])) return false;
        return true;
    }
    if (a.type == TYPE_CHAR || b.type == TYPE_CHAR) return a.type == b.type && a.chars == b.chars;
    for (uint64_t i = 0; i < a.count(); ++i)
        if (number(a, i) != number(b, i)) return false;
    return true;
}

// Whether element i of a and element j of b are equal; an item of a nested
// array equals a simple element only when it is a simple scalar.
bool elements_equal(const Value& a, uint64_t i, const Value& b, uint64_t j) {
    if (a.type == TYPE_NESTED && b.type == TYPE_NESTED) return same(a.items[i], b.items[j]);
    if (a.type == TYPE_NESTED) return elements_equal(b, j, a, i);
    if (b.type == TYPE_NESTED) {
        const Value& item = b.items[j];
        return item.shape.empty() && item.type != TYPE_NESTED && elements_equal(a, i, item, 0);
    }
    if (a.type == TYPE_CHAR || b.type == TYPE_CHAR) return a.type == b.type && a.chars[i] == b.chars[j];
    return number(a, i) == number(b, j);
}

std::string show(const Value& v) {
    std::string s = "t" + std::to_string(v.type) + "[";
    for (uint64_t d : v.shape) s += std::to_string(d) + " ";
    s += "]";
    if (v.type == TYPE_NESTED) {
        for (const Value& item : v.items) s += "(" + show(item) + ")";
    } else if (v.type == TYPE_CHAR) {
        s += "'" + v.chars + "'";
    } else if (v.type == TYPE_FLOAT) {
        for (double d : v.floats) s += " " + std::to_string(d);
    } else {
        for (int64_t i : v.ints) s += " " + std::to_string(i);
    }
    return s;
}

// ---------------------------------------------------------------- fixture

class SearchTest : public WorkspaceTest {
protected:
    SearchTest() : WorkspaceTest(96 << 20) {}

    uint64_t data_bytes(const Value& v) const {
        if (v.type != TYPE_NESTED) return data_bytes_for(v.type, v.count());
        uint64_t bytes = 8 * v.count();
        for (const Value& item : v.items) bytes += item_block_bytes(item);
        return bytes;
    }
    uint64_t item_block_bytes(const Value& v) const { return block_size_for(4 + 8 * v.shape.size() + data_bytes(v)); }

    // Writes the header, shape and data of `v` into the block at b.
    void write_array(uint64_t b, const Value& v) {
        array_type(ws, b) = v.type;
        array_rank_field(ws, b) = uint16_t(4 * v.shape.size());
        for (size_t i = 0; i < v.shape.size(); ++i) array_shape(ws, b)[i] = v.shape[i];
        uint64_t data = b + array_data_offset(ws, b);
        uint64_t n = v.count();
        switch (v.type) {
            case TYPE_BOOL:
                std::memset(ws_ptr(ws, data), 0, data_bytes_for(TYPE_BOOL, n));
                for (uint64_t i = 0; i < n; ++i) set_bool_element(&ws_u64(ws, data), i, v.ints[i]);
                break;
            case TYPE_INT:
                for (uint64_t i = 0; i < n; ++i) ws_store<int64_t>(ws, data + 8 * i, v.ints[i]);
                break;
            case TYPE_FLOAT:
                for (uint64_t i = 0; i < n; ++i) ws_store<double>(ws, data + 8 * i, v.floats[i]);
                break;
            case TYPE_CHAR: std::memcpy(ws_ptr(ws, data), v.chars.data(), n); break;
            default: {
                uint64_t at = data + 8 * n;
                for (uint64_t i = 0; i < n; ++i) {
                    ws_u64(ws, data + 8 * i) = at - b;
                    ws_store<uint32_t>(ws, at, 0);
                    set_block_size(ws, at, item_block_bytes(v.items[i]));
                    write_array(at, v.items[i]);
                    at += item_block_bytes(v.items[i]);
                }
            }
        }
    }

    void push_value(const Value& v) {
        uint64_t extra = v.type == TYPE_NESTED ? data_bytes(v) - 8 * v.count() : 0;
        alloc_array(int64_t(v.count()), unsigned(4 * v.shape.size()), v.type, extra, ws);
        write_array(new_array_block(ws), v);
        top_item(ws).subtag = 0;
    }

    Value read_array(uint64_t b) {
        Value v;
        v.type = array_type(ws, b);
        for (unsigned i = 0; i < array_rank(ws, b); ++i) v.shape.push_back(array_shape(ws, b)[i]);
        uint64_t data = b + array_data_offset(ws, b);
        for (uint64_t i = 0; i < v.count(); ++i) {
            switch (v.type) {
                case TYPE_BOOL: v.ints.push_back(bool_element(&ws_u64(ws, data), i)); break;
                case TYPE_INT: v.ints.push_back(ws_load<int64_t>(ws, data + 8 * i)); break;
                case TYPE_FLOAT: v.floats.push_back(ws_load<double>(ws, data + 8 * i)); break;
                case TYPE_CHAR: v.chars.push_back(char(ws_ref<uint8_t>(ws, data + i))); break;
                default: v.items.push_back(read_array(b + ws_u64(ws, data + 8 * i))); break;
            }
        }
        return v;
    }

    uint64_t push_function(unsigned index) { return push_new_item(CLASS_PRIMITIVE, 0, 2 * index + 1, ws); }

    // Leaves `keep` bytes between the heap top and the operand stack: a
    // block that nothing frees takes the rest.
    void leave_free(uint64_t keep) {
        uint64_t free_now = ws->stack_top - ws->heap_top;
        ASSERT_GT(free_now, keep + 64);
        uint64_t size = (free_now - keep - 8) & ~uint64_t(7);
        uint64_t b = alloc_block(size - BLOCK_HEADER_BYTES, ws);
        ASSERT_EQ(block_size(ws, b), size);
    }

    struct Outcome {
        uint32_t error = 0;
        Value result;
        bool area_used = false;  // bytes past the result changed: a table was laid there
    };

    static constexpr uint8_t SENTINEL = 0xA5;
    static constexpr uint64_t WATCHED_BYTES = 64;

    // Runs left f right (left absent: monadic) on a fresh stack.  When
    // `squeeze` is set, only `result_bytes` (the result's block with its
    // item) and `table_room` remain free for the primitive, and a table
    // that does not fit there is taken outside the workspace only when
    // `outside` is set (else the straight search runs).
    Outcome run(const Value* left, unsigned f, const Value& right, bool squeeze = false, uint64_t result_bytes = 0,
                uint64_t table_room = 0, bool outside = false) {
        uint64_t stack = ws->stack_top, heap = ws->heap_top;
        push_value(right);
        uint64_t fn = push_function(f);
        if (left) push_value(*left);
        if (squeeze) leave_free(result_bytes + 8 + 16 + HEAP_MARGIN + table_room);
        uint64_t watched = ws->heap_top + result_bytes + 8;
        uint64_t room = std::min<uint64_t>(ws->stack_top - watched, WATCHED_BYTES);
        std::memset(ws_ptr(ws, watched), SENTINEL, room);
        Outcome out;
        ws->error_code = 0;
        search_room_outside() = !squeeze || outside;
        try {
            if (left) {
                prim_dyadic_dispatch(0, fn, ws);
            } else {
                prim_monadic_dispatch(0, fn, ws);
            }
            out.result = read_array(top_item(ws).value);
        } catch (const ExecutorJump&) {
            out.error = ws->error_code;
        }
        search_room_outside() = true;
        for (uint64_t i = 0; i < room; ++i) out.area_used |= ws_ref<uint8_t>(ws, watched + i) != SENTINEL;
        clear_error_info(ws);
        ws->stack_top = stack;
        ws->heap_top = heap;
        ws->first_hole = 0;
        ws->freed_bytes = 0;
        return out;
    }
    Outcome run(const Value& left, unsigned f, const Value& right) { return run(&left, f, right); }

    void set_index_origin(int io) { sysvar_entry(ws, SYSVAR_IO).value = uint64_t(io); }

    // A line executing with interrupts enabled, every poll due, and an
    // attention waiting or not.
    void arm_attention(bool waiting) {
        task_area(ws).interrupt_enable = 1;
        ws->state_flags = uint16_t((ws->state_flags | SF_EXECUTING) & ~SF_FIRST_INTERRUPT);
        ws->poll_countdown = 0;
        ws->poll_interval = 0;
        task.attention_pending = waiting ? 1 : 0;
    }
    void disarm_attention() {
        task.attention_pending = 0;
        ws->state_flags &= uint16_t(~SF_EXECUTING);
    }
};

// ---------------------------------------------------------------- expected answers

uint64_t length(const Value& v) { return v.shape.empty() ? 1 : v.count(); }

Value expected_index_of(const Value& a, const Value& b) {
    std::vector<int64_t> r;
    for (uint64_t j = 0; j < length(b); ++j) {
        uint64_t i = 0;
        while (i < length(a) && !elements_equal(a, i, b, j)) ++i;
        r.push_back(int64_t(i) + 1);
    }
    return reshaped(ints(r), b.shape);
}

Value expected_member(const Value& a, const Value& b) {
    std::vector<int64_t> r;
    for (uint64_t i = 0; i < length(a); ++i) {
        bool found = false;
        for (uint64_t j = 0; j < length(b) && !found; ++j) found = elements_equal(a, i, b, j);
        r.push_back(found);
    }
    return reshaped(bools(r), a.shape);
}

Value pick(const Value& v, const std::vector<uint64_t>& chosen) {
    Value r;
    r.type = v.type;
    r.shape = {chosen.size()};
    for (uint64_t i : chosen) {
        if (v.type == TYPE_NESTED) r.items.push_back(v.items[i]);
        else if (v.type == TYPE_CHAR) r.chars.push_back(v.chars[i]);
        else if (v.type == TYPE_FLOAT) r.floats.push_back(v.floats[i]);
        else r.ints.push_back(v.ints[i]);
    }
    return r;
}

Value expected_unique(const Value& b) {
    std::vector<uint64_t> kept;
    for (uint64_t i = 0; i < length(b); ++i) {
        bool seen = false;
        for (uint64_t k : kept) seen |= elements_equal(b, k, b, i);
        if (!seen) kept.push_back(i);
    }
    return pick(b, kept);
}

Value expected_keep(const Value& a, const Value& b, bool keep_found) {
    std::vector<uint64_t> kept;
    for (uint64_t i = 0; i < length(a); ++i) {
        bool found = false;
        for (uint64_t j = 0; j < length(b) && !found; ++j) found = elements_equal(a, i, b, j);
        if (found == keep_found) kept.push_back(i);
    }
    return pick(a, kept);
}

// A nested vector whose items are all simple scalars, all characters or all
// numbers, as the simple vector that a result of them is rebuilt as.
Value simplified(const Value& v) {
    if (v.type != TYPE_NESTED || v.items.empty()) return v;
    bool all_chars = true, all_numbers = true;
    for (const Value& item : v.items) {
        if (!item.shape.empty() || item.type == TYPE_NESTED) return v;
        all_chars &= item.type == TYPE_CHAR;
        all_numbers &= item.type != TYPE_CHAR;
    }
    if (!all_chars && !all_numbers) return v;
    Value s;
    s.type = all_chars ? TYPE_CHAR : TYPE_FLOAT;
    s.shape = v.shape;
    for (const Value& item : v.items) {
        if (all_chars) s.chars += item.chars;
        else s.floats.push_back(number(item, 0));
    }
    return s;
}

void expect_same(const Value& got, const Value& want, const std::string& what) {
    EXPECT_TRUE(same(got, simplified(want))) << what << "\n got  " << show(got) << "\n want " << show(want);
}

// ---------------------------------------------------------------- data

std::mt19937_64& random_source() {
    static std::mt19937_64 r(16807);
    return r;
}

int64_t draw(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random_source()); }

// Integers with repeats, zeros, negatives and multiples of 65,536.
Value random_ints(uint64_t n, int64_t spread) {
    std::vector<int64_t> v;
    for (uint64_t i = 0; i < n; ++i) {
        switch (draw(0, 5)) {
            case 0: v.push_back(0); break;
            case 1: v.push_back(draw(-spread, spread) * 65536); break;
            default: v.push_back(draw(-spread, spread)); break;
        }
    }
    return ints(v);
}

Value random_bools(uint64_t n, int64_t ones_in_eight) {
    std::vector<int64_t> v;
    for (uint64_t i = 0; i < n; ++i) v.push_back(draw(0, 7) < ones_in_eight);
    return bools(v);
}

Value random_chars(uint64_t n, char from, char to) {
    std::string s;
    for (uint64_t i = 0; i < n; ++i) s.push_back(char(draw(from, to)));
    return chars(s);
}

Value random_floats(uint64_t n) {
    std::vector<double> v;
    for (uint64_t i = 0; i < n; ++i) v.push_back(double(draw(-20, 20)) / 4);
    return floats(v);
}

// Items of every kind that hashes: integer vectors and scalars, Boolean
// vectors equal in value to integer ones, character vectors, nested items.
Value random_items(uint64_t n, bool with_float) {
    std::vector<Value> items;
    for (uint64_t i = 0; i < n; ++i) {
        int64_t a = draw(0, 6), b = draw(0, 1);
        switch (draw(0, 5)) {
            case 0: items.push_back(ints({a, b})); break;
            case 1: items.push_back(bools({b, 1 - b})); break;
            case 2: items.push_back(scalar(ints({a}))); break;
            case 3: items.push_back(chars(std::string(size_t(b + 1), char('A' + a)))); break;
            case 4: items.push_back(nested({ints({a}), chars("X")})); break;
            default: items.push_back(with_float ? floats({double(a) + 0.5}) : ints({a, a, b})); break;
        }
    }
    return nested(items);
}

// ---------------------------------------------------------------- both paths agree

struct SearchCase {
    std::string name;
    Value left, right;
};

// Test names show the case, not its bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// Bytes of the result block a primitive allocates first (without its
// back-reference) and the free bytes below which its table is refused.
struct Room {
    uint64_t result;
    uint64_t table;
};

uint64_t block_bytes(uint8_t type, uint64_t count, unsigned rank) {
    return block_size_for(4 + 8 * uint64_t(rank) + data_bytes_for(type, count));
}

bool numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// Searches of numbers where a float takes part or the types differ go
// through a float table of two slots or more per searched number.
bool float_search(const Value& a, const Value& b) {
    return numeric(a.type) && numeric(b.type) && (a.type != b.type || a.type == TYPE_FLOAT);
}
// Four slots per number while the table fits in a megabyte, else two.
uint64_t float_table_bytes(uint64_t n) {
    uint64_t roomy = 16 * std::bit_ceil(4 * n);
    return roomy <= (1 << 20) ? roomy : 16 * std::bit_ceil(2 * n);
}
bool float_pays(uint64_t searched, uint64_t sought) { return searched * sought > 16 * (searched + sought); }

// The bytes of the integer table over the integer vector v, which has
// `hash_bytes` per element, or of a direct table of `entry_bytes` per value
// of v's range when that range is small enough for one; the smaller of the
// two when both may be laid.
uint64_t int_table_bytes(const Value& v, uint64_t hash_bytes, uint64_t entry_bytes) {
    uint64_t n = v.ints.size();
    uint64_t hash = hash_bytes * n;
    if (n == 0) return hash;
    auto [low, high] = std::minmax_element(v.ints.begin(), v.ints.end());
    uint64_t span = uint64_t(*high) - uint64_t(*low);
    if (span >= 4 * n + 65536 / entry_bytes) return hash;
    return std::min(hash, entry_bytes * (span + 1));
}

// Under a ⎕CT too large for the float tables' buckets, and between a
// nested argument and a simple one, the searched numbers are sorted with
// their positions beside a tree of least positions: 16 bytes per number
// and 16 per leaf.
uint64_t ordered_search_bytes(uint64_t n) { return 16 * n + 16 * std::bit_ceil(n); }

bool nested_against_simple(const Value& a, const Value& b) {
    return (a.type == TYPE_NESTED) != (b.type == TYPE_NESTED);
}

// The table of the scalars of `searched` of the other argument's kind:
// the first position of each character, references sorted with their
// positions, or one ordered search of the Booleans and integers and one
// of the floats; when no float is sought, the Booleans and integers in an
// integer table of two pairs of words per number instead.
uint64_t scalar_table_bytes(const Value& searched, const Value& sought) {
    uint8_t simple = searched.type == TYPE_NESTED ? sought.type : searched.type;
    auto kind = [](uint8_t type) { return type == TYPE_CHAR ? 0 : type == TYPE_REF ? 1 : type == TYPE_NESTED ? 3 : 2; };
    uint64_t counts[2] = {0, 0};
    for (uint64_t i = 0; i < length(searched); ++i) {
        uint8_t type = searched.type;
        if (type == TYPE_NESTED) {
            const Value& item = searched.items[i];
            if (!item.shape.empty()) continue;
            type = item.type;
        }
        if (kind(type) == kind(simple)) ++counts[type == TYPE_FLOAT];
    }
    if (simple == TYPE_CHAR) return 2048;
    if (simple == TYPE_REF) return 16 * counts[0];
    bool floats = sought.type == TYPE_FLOAT ||
                  std::any_of(sought.items.begin(), sought.items.end(),
                              [](const Value& item) { return item.shape.empty() && item.type == TYPE_FLOAT; });
    return (floats ? ordered_search_bytes(counts[0]) : 32 * counts[0]) + ordered_search_bytes(counts[1]);
}

// Where no item table serves two nested arguments, the searched simple
// scalar items of every kind take a table; a squeezed search has room for
// neither.
uint64_t nested_table_bytes(const Value& searched) {
    uint64_t counts[3] = {0, 0, 0};  // references, exact numbers, floats
    for (const Value& item : searched.items) {
        if (!item.shape.empty() || item.type == TYPE_NESTED || item.type == TYPE_CHAR) continue;
        ++counts[item.type == TYPE_REF ? 0 : item.type == TYPE_FLOAT ? 2 : 1];
    }
    uint64_t scalars = 2048 + 16 * counts[0] + ordered_search_bytes(counts[1]) + ordered_search_bytes(counts[2]);
    return std::min(item_table_bytes(length(searched)), scalars);
}

// The integer table of membership and of intersection and without lies
// over the smaller argument.
uint64_t presence_table_bytes(const Value& a, const Value& b) {
    return int_table_bytes(a.ints.size() < b.ints.size() ? a : b, 27, 1);
}

// Membership, intersection and without lay their float table over the
// sought vector, with a slot per element and a mark per slot, when both
// hold floats and it is the smaller; else over the searched one.
uint64_t float_presence_bytes(const Value& a, const Value& b) {
    uint64_t n = length(a), m = length(b);
    if (a.type == TYPE_FLOAT && b.type == TYPE_FLOAT && n < m) return float_table_bytes(n) * 17 / 16 + 8 * n;
    return float_table_bytes(m);
}

Room index_of_room(const Value& a, const Value& b) {
    uint64_t n = length(a);
    uint64_t table = a.type == TYPE_CHAR ? 2048 : a.type == TYPE_NESTED ? nested_table_bytes(a) : 48 * n;
    if (a.type == TYPE_INT && b.type == TYPE_INT) table = int_table_bytes(a, 48, 8);
    if (float_search(a, b)) table = float_table_bytes(n);
    if (nested_against_simple(a, b)) table = scalar_table_bytes(a, b);
    return {block_bytes(TYPE_INT, b.count(), unsigned(b.shape.size())), table};
}

Room member_room(const Value& a, const Value& b) {
    uint64_t n = length(b);
    uint64_t table = a.type == TYPE_CHAR ? 256 : a.type == TYPE_NESTED ? nested_table_bytes(b) : 24 * n;
    if (a.type == TYPE_INT && b.type == TYPE_INT) table = presence_table_bytes(a, b);
    if (float_search(a, b)) table = float_presence_bytes(a, b);
    if (nested_against_simple(a, b)) table = scalar_table_bytes(b, a);
    return {block_bytes(TYPE_BOOL, a.count(), unsigned(a.shape.size())), table};
}

Room unique_room(const Value& b) {
    uint64_t n = length(b);
    uint64_t table = b.type == TYPE_CHAR ? 256 : b.type == TYPE_NESTED ? nested_table_bytes(b) : 32 * n;
    if (b.type == TYPE_INT) table = int_table_bytes(b, 32, 1);
    if (b.type == TYPE_FLOAT) table = float_table_bytes(n);
    return {block_bytes(b.type, n, 1), table};
}

Room keep_room(const Value& a, const Value& b) {
    uint64_t n = length(b);
    uint64_t table = a.type == TYPE_CHAR ? 256 : a.type == TYPE_NESTED ? nested_table_bytes(b) : 24 * n;
    if (a.type == TYPE_INT && b.type == TYPE_INT) table = presence_table_bytes(a, b);
    if (float_search(a, b)) table = float_presence_bytes(a, b);
    if (nested_against_simple(a, b)) table = scalar_table_bytes(b, a);
    return {block_bytes(a.type, length(a), 1), table};
}

class SearchPathsTest : public SearchTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    // Runs the primitive roomy, squeezed and squeezed with its table
    // outside the workspace; all must give `want`.  When
    // `table_due` the roomy run must have laid a table past the result.  A
    // nested set-function result is finished behind its block, where the
    // table would lie: there the room is only looked at, not watched.
    void both_paths(const Value* left, unsigned f, const Value& right, Room room, const Value& want, bool table_due,
                    const std::string& what, bool finished_behind = false) {
        constexpr uint64_t FINISHING_ROOM = 16384;
        uint64_t squeezed_room = room.table - 8;
        if (finished_behind) squeezed_room = std::max(squeezed_room, FINISHING_ROOM);
        Outcome roomy = run(left, f, right);
        Outcome squeezed = run(left, f, right, true, room.result, squeezed_room);
        Outcome outside = run(left, f, right, true, room.result, squeezed_room, true);
        ASSERT_EQ(roomy.error, 0u) << what;
        ASSERT_EQ(squeezed.error, 0u) << what;
        ASSERT_EQ(outside.error, 0u) << what;
        expect_same(roomy.result, want, what + " (table)");
        expect_same(squeezed.result, want, what + " (straight)");
        expect_same(outside.result, want, what + " (table outside)");
        EXPECT_EQ(show(roomy.result), show(squeezed.result)) << what;
        EXPECT_EQ(show(roomy.result), show(outside.result)) << what;
        if (finished_behind) return;
        EXPECT_FALSE(outside.area_used) << what << ": a table taken outside was laid in the free area";
        if (table_due) {
            EXPECT_TRUE(roomy.area_used) << what << ": no table was laid";
        }
        EXPECT_FALSE(squeezed.area_used) << what << ": a table was laid in too little room";
    }
};

bool exact_type(uint8_t type) { return type == TYPE_INT || type == TYPE_CHAR; }

bool pays(uint64_t searched, uint64_t sought) { return (searched + sought) * 100 < (searched / 2) * sought; }
// Membership, intersection and without weigh the smaller argument against the larger.
bool presence_pays(uint64_t n, uint64_t m) { return pays(std::min(n, m), std::max(n, m)); }

TEST_P(SearchPathsTest, IndexOfAndMembershipGiveTheSameAnswersWithAndWithoutTables) {
    const SearchCase& c = GetParam();
    const Value& a = c.left;
    const Value& b = c.right;
    uint64_t n = length(a), m = length(b);
    bool same_type = a.type == b.type;
    bool nested_due = a.type == TYPE_NESTED && n >= 100 && m >= 70 && same_type;
    bool index_table = (float_search(a, b) && float_pays(n, m)) ||
                       (nested_against_simple(a, b) && float_pays(n, m)) ||
                       (same_type && ((a.type == TYPE_INT && pays(n, m)) ||
                                      (a.type == TYPE_CHAR && m + 3 * n + 256 < n * m) || nested_due));
    both_paths(&a, IOTA, b, index_of_room(a, b), expected_index_of(a, b), index_table, c.name + " ⍳");

    bool member_nested_due = a.type == TYPE_NESTED && m >= 100 && n >= 70 && same_type;
    bool member_table = (float_search(a, b) && float_pays(m, n)) || (nested_against_simple(a, b) && float_pays(m, n)) ||
                        (same_type && ((a.type == TYPE_INT && presence_pays(m, n)) || a.type == TYPE_CHAR || member_nested_due));
    if (a.count() != 0) both_paths(&a, EPSILON, b, member_room(a, b), expected_member(a, b), member_table, c.name + " ∊");
}

TEST_P(SearchPathsTest, SetFunctionsGiveTheSameAnswersWithAndWithoutTables) {
    const SearchCase& c = GetParam();
    const Value& a = c.left;
    const Value& b = c.right;
    if (b.shape.size() <= 1 && b.type != TYPE_BOOL && length(b) > 70) {
        bool due = exact_type(b.type) || b.type == TYPE_NESTED || b.type == TYPE_FLOAT;
        both_paths(nullptr, CUP, b, unique_room(b), expected_unique(b), due, c.name + " ∪", b.type == TYPE_NESTED);
    }
    if (a.shape.size() > 1 || length(a) == 0 || length(b) == 0) return;
    uint64_t n = length(a), m = length(b);
    bool same_type = a.type == b.type;
    bool keep_table = (float_search(a, b) && float_pays(m, n)) || (nested_against_simple(a, b) && float_pays(m, n)) ||
                      (same_type && ((a.type == TYPE_INT && presence_pays(m, n)) || (a.type == TYPE_CHAR && n + m > 200) ||
                                     (a.type == TYPE_NESTED && m >= 100 && n >= 70)));
    if ((a.type == TYPE_CHAR) != (b.type == TYPE_CHAR) && a.type != TYPE_NESTED && b.type != TYPE_NESTED) return;
    bool nested_result = a.type == TYPE_NESTED;
    both_paths(&a, CAP, b, keep_room(a, b), expected_keep(a, b, true), keep_table, c.name + " ∩", nested_result);
    both_paths(&a, TILDE, b, keep_room(a, b), expected_keep(a, b, false), keep_table, c.name + " ~", nested_result);
}

std::vector<SearchCase> search_cases() {
    std::vector<SearchCase> cases;
    for (uint64_t n : {3u, 60u, 400u, 1500u}) {
        for (uint64_t m : {5u, 300u, 2000u}) {
            std::string size = std::to_string(n) + "x" + std::to_string(m);
            cases.push_back({"ints" + size, random_ints(n, int64_t(n)), random_ints(m, int64_t(n))});
            cases.push_back({"chars" + size, random_chars(n, 'A', 'Z'), random_chars(m, 'A', '_')});
            cases.push_back({"bools" + size, random_bools(n, 1), random_bools(m, 7)});
        }
    }
    cases.push_back({"only zeros found first", ints(std::vector<int64_t>(1000, 0)), random_ints(500, 3)});
    cases.push_back({"ints in a matrix", random_ints(800, 50), reshaped(random_ints(600, 50), {20, 30})});
    cases.push_back({"all ones sought in zeros", random_bools(200, 0), random_bools(300, 8)});
    cases.push_back({"floats", random_floats(300), random_floats(400)});
    cases.push_back({"floats few", random_floats(20), random_floats(30)});
    cases.push_back({"ints among floats", random_floats(500), random_ints(300, 6)});
    cases.push_back({"floats among ints", random_ints(200, 6), random_floats(700)});
    cases.push_back({"floats among bools", random_bools(100, 4), random_floats(90)});
    cases.push_back({"ints among bools", random_bools(300, 4), random_ints(400, 3)});
    cases.push_back({"bools among ints", random_ints(300, 2), random_bools(500, 4)});
    cases.push_back({"chars among ints", random_ints(300, 70), random_chars(400, 'A', 'Z')});
    cases.push_back({"nested 200 for 100", random_items(200, false), random_items(100, false)});
    cases.push_back({"nested 100 for 200", random_items(100, false), random_items(200, false)});
    cases.push_back({"nested with a float item", random_items(200, true), random_items(100, true)});
    cases.push_back({"nested few", random_items(20, false), random_items(30, false)});
    cases.push_back({"nested against ints", random_items(150, false), random_ints(200, 6)});
    cases.push_back({"ints against nested", random_ints(150, 6), random_items(200, false)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Search, SearchPathsTest, ::testing::ValuesIn(search_cases()),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             std::string name;
                             for (char c : info.param.name) name.push_back(std::isalnum(uint8_t(c)) ? c : '_');
                             return name + "_" + std::to_string(info.index);
                         });

// Searches of simple numbers pass over far-apart pairs in doubles; a nested
// argument's scalar items are always compared in extended precision.  Both
// must judge pairs at the edge of the tolerance alike.
TEST_F(SearchTest, NumbersAtTheEdgeOfTheToleranceAreJudgedAlikeOnEveryPath) {
    std::vector<double> left, right;
    std::vector<int64_t> big_integers;
    for (double base : {1.0, -3.0, 1e6, 9007199254740992.0, 1e300}) {
        for (int k : {0, 1, 5, 14, 15, 16, 29, 30, 31, 59, 60, 61, 1000}) {
            left.push_back(base * (1 + k * 1e-16));
            right.push_back(base * (1 - k * 1e-16));
            right.push_back(base * (1 + (k + 0.5) * 1e-16));
        }
    }
    for (int64_t k : {0, 1, 2, 3, 7, 30, 31}) big_integers.push_back((int64_t(1) << 53) + k);
    for (double ct : {3e-15, 1e-13, 0.0, 1e-20}) {
        ext_ct(ws) = double_to_extended(ct);
        for (const Value& a : {floats(left), ints(big_integers)}) {
            std::vector<Value> items;
            for (double d : right) items.push_back(scalar(floats({d})));
            items.push_back(ints({7, 7}));
            Value straight = run(a, IOTA, floats(right)).result;
            Value itemwise = run(a, IOTA, nested(items)).result;
            itemwise.ints.pop_back();
            itemwise.shape = straight.shape;
            EXPECT_EQ(show(straight), show(itemwise)) << "⎕CT " << ct;
        }
    }
}

// Float tables only choose which pairs the exact test sees: at the edge of
// the tolerance, at ¯0, among denormals and near the largest magnitudes,
// and for integers that doubles cannot hold, every search must answer as
// the straight search does, under every ⎕CT (the last three too large for
// buckets: there an ordered search takes the table's place).
TEST_F(SearchPathsTest, FloatTablesAnswerAsTheStraightSearchAtTheEdgeOfTheTolerance) {
    std::vector<double> near, around;
    for (double base : {1.0, -3.0, 0.1, 1e6, 9007199254740992.0, -1e300, 1.7e308, 1e-300, 2.2e-308, 4.9e-322}) {
        for (int k : {0, 1, 5, 14, 15, 16, 29, 30, 31, 59, 60, 61, 1000, 100000}) {
            near.push_back(base * (1 + k * 1e-16));
            around.push_back(base * (1 - k * 1e-16));
            around.push_back(base * (1 + (k + 0.5) * 1e-16));
        }
    }
    for (double zero : {0.0, -0.0, 5e-324, -5e-324}) {
        near.push_back(zero);
        around.push_back(zero);
    }
    std::vector<int64_t> big_integers;
    for (int64_t k : {0, 1, 2, 3, 7, 30, 31, -1, -2}) {
        big_integers.push_back((int64_t(1) << 53) + k);
        big_integers.push_back(int64_t(uint64_t(INT64_MAX) - 1 - uint64_t(k)));  // wraps past the top for k<0
        big_integers.push_back(INT64_MIN + 2 + k);
        big_integers.push_back(k);
    }
    std::vector<double> integral;
    for (int64_t i : big_integers) integral.push_back(double(i));
    // Runs of consecutive doubles across several buckets, across the binade
    // at 1 and at the top of the range: every few doubles on one side, every
    // double on the other.
    std::vector<double> sparse, dense;
    for (double base : {1.0, -1e300}) {
        double x = base, y = base;
        for (int k = 0; k < 1500; ++k) x = std::nextafter(x, 0.0);
        for (int k = 0; k < 700; ++k) y = std::nextafter(y, 0.0);
        for (int k = 0; k < 3000; ++k, x = std::nextafter(x, 2 * base)) {
            dense.push_back(x);
            if (k % 37 == 0) sparse.push_back(y);
            for (int step = 0; step < 37 && k % 37 == 0; ++step) y = std::nextafter(y, 2 * base);
        }
    }
    const std::pair<Value, Value> pairs[] = {{floats(sparse), floats(dense)},
                                             {floats(dense), floats(sparse)},
                                             {floats(near), floats(around)},
                                             {floats(around), floats(near)},
                                             {ints(big_integers), floats(around)},
                                             {floats(integral), ints(big_integers)},
                                             {ints(big_integers), floats(integral)},
                                             {bools({1, 0, 1}), floats(around)}};
    for (double ct : {3e-15, 1e-13, 0.0, 1e-20, 1e-10, 1e-3, 0.3, 0.5, 1 - 1e-9}) {
        ext_ct(ws) = double_to_extended(ct);
        // Beyond the buckets, where one float takes part, an ordered search
        // of the searched numbers serves.
        auto agree = [&](const Value* left, unsigned f, const Value& right, Room room, bool table_due,
                         const std::string& what) {
            const Value& searched = f == IOTA ? *left : right;
            if (ct >= 0.3 && (left == nullptr || left->type == TYPE_FLOAT || right.type == TYPE_FLOAT))
                room.table = ordered_search_bytes(length(searched));
            Outcome roomy = run(left, f, right, false, room.result);
            Outcome squeezed = run(left, f, right, true, room.result, room.table - 8);
            ASSERT_EQ(roomy.error, 0u) << what;
            EXPECT_EQ(show(roomy.result), show(squeezed.result)) << what << " ⎕CT " << ct;
            EXPECT_EQ(roomy.area_used, table_due) << what << " ⎕CT " << ct;
            EXPECT_FALSE(squeezed.area_used) << what << " ⎕CT " << ct;
        };
        for (const auto& [a, b] : pairs) {
            uint64_t n = length(a), m = length(b);
            std::string name = show(a).substr(0, 2) + " " + show(b).substr(0, 2);
            agree(&a, IOTA, b, index_of_room(a, b), float_pays(n, m), name + " ⍳");
            agree(&a, EPSILON, b, member_room(a, b), float_pays(m, n), name + " ∊");
            agree(&a, CAP, b, keep_room(a, b), float_pays(m, n), name + " ∩");
            agree(&a, TILDE, b, keep_room(a, b), float_pays(m, n), name + " ~");
            if (b.type == TYPE_FLOAT) agree(nullptr, CUP, b, unique_room(b), true, name + " ∪");
        }
    }
}

// Cells answer look-ups in a small float table with many look-ups and pass
// the rest to the table: numbers one double apart share cells, numbers at
// the edge of the tolerance lie within an entry's reach without being
// identical to it, numbers at a bucket's edge mark two cells, integers
// beyond 2*53 can be identical as doubles without being equal, and a
// number equal to an earlier entry is found there first.  With room for
// the cells, for the table alone and for neither, every search answers
// alike.
TEST_F(SearchTest, FloatCellsAnswerAsTheTableAndTheStraightSearch) {
    std::vector<double> searched, sought;
    std::vector<int64_t> searched_integers, sought_integers;
    for (double base : {1.0, -3.0, 0.1, 1e6, 9007199254740992.0, 1e-300, -1e300, 4.9e-322}) {
        double isolated = base * (1 + 1e-8);
        double edge = std::bit_cast<double>(std::bit_cast<uint64_t>(base * (1 + 3e-8)) & ~uint64_t(0xFFFF));
        double close = base * (1 + 5e-8);
        const double entries[] = {base, isolated, edge, std::nextafter(close, 0.0), close, close, 0.0};
        searched.insert(searched.end(), std::begin(entries), std::end(entries));
        for (double x : entries) {
            double y = x;
            for (int k = 0; k < 600; ++k) y = std::nextafter(y, 0.0);
            for (int k = 0; k < 1200; k += 3) {
                sought.push_back(y);
                for (int step = 0; step < 3; ++step) y = std::nextafter(y, 2 * x + 1e-300);
            }
            for (double ct : {3e-15, 1e-13, 1e-10})
                for (double f : {0.999999, 1.000001}) {
                    sought.push_back(x * (1 + ct * f));
                    sought.push_back(x * (1 - ct * f));
                }
        }
    }
    sought.push_back(-0.0);
    for (int64_t k = -40; k <= 40; ++k) {
        searched_integers.push_back((int64_t(1) << 53) + 3 * k);
        for (int64_t j = 0; j < 12; ++j) sought_integers.push_back((int64_t(1) << 53) + 3 * k + j - 6);
    }
    for (int64_t k = 0; k < 2000; ++k) sought_integers.push_back(k % 7 - 3);
    std::vector<double> integral(sought_integers.begin(), sought_integers.end());
    const std::pair<Value, Value> pairs[] = {{floats(searched), floats(sought)},
                                             {floats(searched), ints(sought_integers)},
                                             {ints(searched_integers), floats(integral)},
                                             {ints(searched_integers), floats(sought)},
                                             {floats(searched), bools(std::vector<int64_t>(3000, 1))}};
    for (double ct : {1e-13, 3e-15, 0.0, 1e-10}) {
        ext_ct(ws) = double_to_extended(ct);
        auto agree = [&](const Value& left, unsigned f, const Value& right, Room room, const std::string& what) {
            Outcome cells = run(&left, f, right, false, room.result);
            Outcome table = run(&left, f, right, true, room.result, room.table + 32);
            Outcome straight = run(&left, f, right, true, room.result, room.table - 8);
            ASSERT_EQ(cells.error, 0u) << what;
            EXPECT_EQ(show(cells.result), show(straight.result)) << what << " ⎕CT " << ct;
            EXPECT_EQ(show(table.result), show(straight.result)) << what << " ⎕CT " << ct;
        };
        for (const auto& [a, b] : pairs) {
            std::string name = show(a).substr(0, 2) + " " + show(b).substr(0, 2);
            agree(a, IOTA, b, index_of_room(a, b), name + " ⍳");
            agree(a, EPSILON, b, member_room(a, b), name + " ∊");
            agree(b, EPSILON, a, member_room(b, a), name + " ∊ reversed");
            agree(a, TILDE, b, keep_room(a, b), name + " ~");
            agree(b, CAP, a, keep_room(b, a), name + " ∩ reversed");
        }
    }
}

// Item tables file the numbers inside items by buckets of doubles, which
// meet at points that move with ⎕CT.  Across such points (here for each
// ⎕CT but the largest), at ¯0, among the subnormals that match takes for
// 0 and those it does not, near the largest magnitudes and for integers
// that doubles cannot hold, index of and membership must answer
// as the straight search does, and unique, intersection and without must
// keep what those answers choose.
TEST_F(SearchPathsTest, ItemTablesAnswerAsTheStraightSearchAcrossBuckets) {
    std::vector<Value> dense, sparse;
    auto items_of = [](double x, std::vector<Value>& out) {
        out.push_back(floats({x, 1}));
        out.push_back(nested({floats({x, x}), chars("x")}));
    };
    for (double base : {1 + std::ldexp(1.0, -18), 1 + std::ldexp(1.0, -28), 1 + std::ldexp(1.0, -32),
                        1 + std::ldexp(1.0, -35), -1e300, 0.0, std::bit_cast<double>(uint64_t(1) << 32)}) {
        double x = base;
        for (int k = 0; k < 40; ++k) x = std::nextafter(x, -HUGE_VAL);
        for (int k = 0; k < 80; ++k, x = std::nextafter(x, HUGE_VAL)) {
            items_of(x, dense);
            if (k % 5 == 3) items_of(x, sparse);
        }
    }
    for (int64_t k : {0, 1, 2, 3}) {
        dense.push_back(ints({(int64_t(1) << 60) + k, 1}));
        sparse.push_back(floats({std::ldexp(1.0, 60), 1}));
    }
    auto kept = [](const Value& v, const Value& marks, bool keep) {
        std::vector<Value> items;
        for (uint64_t i = 0; i < length(v); ++i)
            if ((marks.ints[i] != 0) == keep) items.push_back(v.items[i]);
        return nested(items);
    };
    const Value a = nested(dense), b = nested(sparse);
    for (double ct : {3e-15, 1e-13, 1e-10, 0.0, 1e-20}) {
        ext_ct(ws) = double_to_extended(ct);
        for (const auto& [left, right] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            Outcome index = run(left, IOTA, *right);
            Outcome straight = run(left, IOTA, *right, true, index_of_room(*left, *right).result,
                                   index_of_room(*left, *right).table - 8);
            EXPECT_EQ(show(index.result), show(straight.result)) << "⍳ ⎕CT " << ct;
            EXPECT_TRUE(index.area_used) << "⍳ ⎕CT " << ct;
            Outcome member = run(right, EPSILON, *left);
            Outcome straight_member = run(right, EPSILON, *left, true, member_room(*right, *left).result,
                                          member_room(*right, *left).table - 8);
            EXPECT_EQ(show(member.result), show(straight_member.result)) << "∊ ⎕CT " << ct;
            EXPECT_EQ(show(run(right, CAP, *left).result), show(kept(*right, member.result, true))) << "∩ ⎕CT " << ct;
            EXPECT_EQ(show(run(right, TILDE, *left).result), show(kept(*right, member.result, false)))
                << "~ ⎕CT " << ct;
            // An item is unique when the first item it matches is itself.
            Value firsts = run(left, IOTA, *left).result;
            for (uint64_t i = 0; i < length(*left); ++i) firsts.ints[i] = firsts.ints[i] == int64_t(i) + 1;
            EXPECT_EQ(show(run(nullptr, CUP, *left).result), show(kept(*left, firsts, true))) << "∪ ⎕CT " << ct;
        }
    }
}

// Rows of one to four numbers, and scalars, of integers, Booleans and
// floats of both signs, zero and tiny numbers among them, sought moved on
// one place by about ⎕CT times itself, just within and just beyond, and
// found among rows whose places hold numbers of one value in runs: the
// search of rows answers as the straight search does under each ⎕CT, and
// lays its table.
TEST_F(SearchPathsTest, RowsOfNumbersAnswerAsTheStraightSearchAroundTheTolerance) {
    std::mt19937_64 random(15);
    const double bases[] = {1, 3, 7.5, 1000, 123456789, -2, -1000.5, 0, 0x1p52, 1e-300, -0.25};
    const double moves[] = {-1e-6, -0x1p-44, 0, 0x1p-44, 1e-6};
    auto pick = [&](uint64_t n) { return uint64_t(random() % n); };
    for (double ct : {1e-14, 1e-10, 1e-5, 1e-3, 0.1, 0.3}) {
        ext_ct(ws) = double_to_extended(ct);
        // A number of a row sought near x: moved by ⎕CT times itself, one
        // way or the other, with a little more or less.
        auto near = [&](double x) {
            double by = ct * (1 + moves[pick(5)]);
            return pick(2) ? x * (1 - by) : x / (1 - by);
        };
        for (uint64_t width : {0u, 1u, 2u, 3u, 4u}) {
            uint64_t numbers = width == 0 ? 1 : width;
            auto row = [&](std::vector<double> x) {
                bool whole = std::all_of(x.begin(), x.end(), [](double v) { return v == std::floor(v) && std::fabs(v) < 0x1p53; });
                Value v;
                if (whole && pick(3) != 0) {
                    std::vector<int64_t> w(x.begin(), x.end());
                    bool bits = std::all_of(w.begin(), w.end(), [](int64_t k) { return k == 0 || k == 1; });
                    v = bits && pick(2) ? bools(w) : ints(w);
                } else {
                    v = floats(x);
                }
                return width == 0 ? scalar(v) : v;
            };
            std::vector<std::vector<double>> searched_numbers;
            std::vector<Value> searched, sought;
            for (uint64_t i = 0; i < 150; ++i) {
                std::vector<double> x(numbers);
                // The first place runs through a few values, so that runs
                // of one keyed number meet the bounds.
                for (uint64_t k = 0; k < numbers; ++k)
                    x[k] = k == 0 && i % 2 ? bases[i % 4] : bases[pick(11)] + double(pick(3));
                if (pick(4) == 0) x[pick(numbers)] += 0.5;
                searched_numbers.push_back(x);
                searched.push_back(row(x));
            }
            for (uint64_t j = 0; j < 120; ++j) {
                std::vector<double> x = searched_numbers[pick(150)];
                if (pick(4) != 0) {
                    uint64_t k = pick(numbers);
                    x[k] = near(x[k]);
                }
                sought.push_back(row(x));
            }
            const Value a = nested(searched), b = nested(sought);
            std::string what = "⎕CT " + std::to_string(ct) + " width " + std::to_string(width);
            Room index_room = index_of_room(a, b);
            Outcome index = run(&a, IOTA, b);
            Outcome straight = run(&a, IOTA, b, true, index_room.result, index_room.table - 8);
            EXPECT_EQ(show(index.result), show(straight.result)) << "⍳ " << what;
            EXPECT_TRUE(index.area_used) << "⍳ " << what;
            Room member_room_of = member_room(b, a);
            Outcome member = run(&b, EPSILON, a);
            Outcome straight_member =
                run(&b, EPSILON, a, true, member_room_of.result, member_room_of.table - 8);
            EXPECT_EQ(show(member.result), show(straight_member.result)) << "∊ " << what;
            // An item is unique when the first item the straight search
            // finds it matches is itself.
            Room itself_room = index_of_room(b, b);
            Value firsts = run(&b, IOTA, b, true, itself_room.result, itself_room.table - 8).result;
            std::vector<Value> unique;
            for (uint64_t i = 0; i < length(b); ++i)
                if (firsts.ints[i] == int64_t(i) + 1) unique.push_back(b.items[i]);
            // Unique of scalars comes back simple.
            Value want = nested(unique);
            if (width == 0) {
                std::vector<double> x;
                for (const Value& item : unique) x.push_back(number(item, 0));
                want = floats(x);
            }
            Value got = run(nullptr, CUP, b).result;
            if (width == 0 && got.type != TYPE_FLOAT) got = floats(std::vector<double>(got.ints.begin(), got.ints.end()));
            EXPECT_EQ(show(got), show(want)) << "∪ " << what;
        }
    }
}

// Float pairs whose keyed number many pairs share, in a grid and where
// the first place differs among the first pairs alone: the search of rows
// declines once the rows it tries pass its bound, and the item tables give
// the answer; over pairs of distinct keyed numbers it answers itself.
TEST_F(SearchPathsTest, RowsOfNumbersDeclineRunsThatGrowLong) {
    ext_ct(ws) = double_to_extended(1e-10);
    std::vector<Value> grid, first_few, spread;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 40; ++j) grid.push_back(floats({i + 0.5, j + 0.5}));
    for (int i = 0; i < 3000; ++i) {
        first_few.push_back(floats({i < 64 ? double(i) : 1.5, double(i)}));
        spread.push_back(floats({i + 0.5, double(i % 100)}));
    }
    const std::pair<Value, bool> cases[] = {{nested(grid), false}, {nested(first_few), false}, {nested(spread), true}};
    for (const auto& [v, served] : cases) {
        uint64_t stack = ws->stack_top, heap = ws->heap_top;
        push_value(v);
        uint64_t b = top_item(ws).value;
        const SearchOperand a{b, b + array_data_offset(ws, b), array_type(ws, b), array_element_count(ws, b)};
        NumberItemsSearch s;
        EXPECT_EQ(number_items_search(a, a, NUMBER_ITEMS_LEAST, s, ws), served) << show(v.items[100]);
        ws->stack_top = stack;
        ws->heap_top = heap;
        ws->first_hole = 0;
        ws->freed_bytes = 0;
        Room room = index_of_room(v, v);
        Outcome index = run(&v, IOTA, v);
        Outcome straight = run(&v, IOTA, v, true, room.result, room.table - 8);
        EXPECT_EQ(show(index.result), show(straight.result)) << show(v.items[100]);
    }
}

// Each batch kernel packs every item, of its own header or not, into the
// key the general packing gives it: integers at the edges of each field
// width and at the lengths where the packing changes, Booleans, characters,
// and items that do not pack.
TEST_F(SearchTest, EveryPackingKernelKeysItemsAsTheGeneralPackingDoes) {
    const int64_t edges[] = {0,         1,          -1,         127,        128,        -128,
                             -129,      32767,      32768,      -32768,     -32769,     2147483647,
                             2147483648, -2147483648, -2147483649, int64_t(1) << 62, INT64_MAX, INT64_MIN};
    std::vector<Value> items;
    for (uint64_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17}) {
        for (int64_t edge : edges) {
            std::vector<int64_t> v(n);
            for (uint64_t i = 0; i < n; ++i) v[i] = int64_t(i % 3) - 1;
            v[n - 1] = edge;
            items.push_back(ints(v));
            v[n - 1] = 0;
            v[0] = edge;
            items.push_back(ints(v));
        }
        std::vector<int64_t> b(n);
        for (uint64_t i = 0; i < n; ++i) b[i] = int64_t(i % 3 == 1);
        items.push_back(bools(b));
        items.push_back(bools(std::vector<int64_t>(n, 1)));
        items.push_back(chars(std::string(n, 'k')));
        items.push_back(reshaped(ints(std::vector<int64_t>(n, 5)), {1, n}));
    }
    for (int64_t edge : edges) items.push_back(scalar(ints({edge})));
    for (const Value& empty : {ints({}), bools({}), chars(""), floats({})}) items.push_back(empty);
    items.insert(items.end(), {scalar(bools({1})), scalar(chars("a")), floats({1, 2, 3}), scalar(floats({2})),
                               nested({ints({1, 2, 3})}), reshaped(chars("abcdef"), {2, 3})});
    push_value(nested(items));
    uint64_t b = top_item(ws).value;
    uint64_t data = b + array_data_offset(ws, b);
    for (uint64_t f = 0; f < items.size(); ++f) {
        uint64_t first = b + ws_u64(ws, data + 8 * f);
        for (uint64_t i = 0; i < items.size(); ++i) {
            uint64_t item = b + ws_u64(ws, data + 8 * i);
            PackedItem general = pack_item(item, ws), fast = pack_item_like(first, item, ws);
            ASSERT_TRUE(general.low == fast.low && general.high == fast.high && general.head == fast.head &&
                        general.hash == fast.hash)
                << show(items[i]) << " in a batch led by " << show(items[f]);
        }
    }
}

// ---------------------------------------------------------------- the integer table

TEST(IntegerTable, KeysThatDifferOnlyInTheirHighBitsSpreadOverTheTable) {
    constexpr uint64_t KEYS = 10000, SLOTS = 3 * KEYS;
    for (uint64_t step : {uint64_t(65536), uint64_t(1) << 32, uint64_t(1) << 48, uint64_t(1)}) {
        std::vector<uint64_t> table(SLOTS, 0);
        for (uint64_t k = 1; k <= KEYS; ++k) {
            int64_t slot;
            ASSERT_FALSE(int_table_probe(k * step, slot, SLOTS, table.data()));
            ASSERT_GE(slot, 0);
            table[uint64_t(slot)] = k * step;
        }
        // At a third full, runs of filled slots stay short when the keys
        // are spread; keys that all start at one slot make one long run.
        uint64_t longest = 0, run = 0;
        for (uint64_t s = 0; s < SLOTS; ++s) {
            run = table[s] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LT(longest, 100u) << "step " << step;
        for (uint64_t k = 1; k <= KEYS; ++k) {
            int64_t slot;
            EXPECT_TRUE(int_table_probe(k * step, slot, SLOTS, table.data()));
            EXPECT_EQ(table[uint64_t(slot)], k * step);
        }
    }
}

TEST(IntegerTable, AFullTableAnswersNoSlot) {
    std::vector<uint64_t> table = {5, 6, 7};
    int64_t slot;
    EXPECT_FALSE(int_table_probe(8, slot, 3, table.data()));
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(int_table_probe(6, slot, 3, table.data()));
    EXPECT_EQ(table[uint64_t(slot)], 6u);
}

TEST_F(SearchTest, RoomOutsideTheWorkspaceIsBoundedByTheWorkspacesSize) {
    // With the free area too small, a table up to the workspace's size is
    // taken outside it; a larger one is refused, so that its search runs
    // straight, and the room held before is given back.
    leave_free(4096);
    uint64_t size = task_area(ws).workspace_size;
    SearchRoom room;
    EXPECT_TRUE(room.take(8192, ws));
    EXPECT_TRUE(room.take(size, ws));
    EXPECT_FALSE(room.take(size + 16, ws));
    EXPECT_EQ(room.bytes(), nullptr);
}

// ---------------------------------------------------------------- deal

uint32_t lehmer(uint32_t link) { return uint32_t(uint64_t(link) * 16807 % 2147483647); }

TEST_F(SearchTest, TheSameLinkDealsTheSameValuesByEitherMethod) {
    // The shuffle (11 ≤ X, Y ≤ 3,000,000), rejection of a small deal, and
    // rejection from a range too large to shuffle, with its table of held
    // values from 64 values on.
    const int64_t deals[][2] = {{20, 100}, {5, 1000}, {12, 4000000}, {300, 5000000}, {3000, 3000}};
    for (const auto& d : deals) {
        random_link(ws) = 16807;
        Outcome first = run(ints({d[0]}), QUERY, ints({d[1]}));
        uint32_t link_after = random_link(ws);
        random_link(ws) = 16807;
        Outcome again = run(ints({d[0]}), QUERY, ints({d[1]}));
        ASSERT_EQ(first.error, 0u);
        EXPECT_EQ(show(first.result), show(again.result));
        EXPECT_EQ(random_link(ws), link_after);
        ASSERT_EQ(first.result.ints.size(), uint64_t(d[0]));
        std::set<int64_t> distinct(first.result.ints.begin(), first.result.ints.end());
        EXPECT_EQ(distinct.size(), uint64_t(d[0]));
        EXPECT_GE(*distinct.begin(), 1);
        EXPECT_LE(*distinct.rbegin(), d[1]);
    }
    // The shuffle takes one step of the link per value dealt.
    random_link(ws) = 16807;
    run(ints({20}), QUERY, ints({100}));
    uint32_t link = 16807;
    for (int s = 0; s < 20; ++s) link = lehmer(link);
    EXPECT_EQ(random_link(ws), link);
    // Rejection gives the same values whether its table fits or not.
    random_link(ws) = 16807;
    Outcome with_table = run(ints({300}), QUERY, ints({5000000}));
    random_link(ws) = 16807;
    Value count = ints({300});
    Outcome without = run(&count, QUERY, ints({5000000}), true, block_bytes(TYPE_INT, 300, 1), 16 * 300 - 8);
    EXPECT_EQ(show(with_table.result), show(without.result));
}

TEST_F(SearchTest, DealRefusesWhatItCannotDeal) {
    EXPECT_EQ(run(ints({6}), QUERY, ints({5})).error, ERR_DOMAIN);
    EXPECT_EQ(run(ints({-1}), QUERY, ints({5})).error, ERR_DOMAIN);
    EXPECT_EQ(run(floats({2.5}), QUERY, ints({10})).error, ERR_DOMAIN);
    EXPECT_EQ(run(ints({1, 2}), QUERY, ints({10})).error, ERR_RANK);
    EXPECT_EQ(run(nested({ints({1})}), QUERY, ints({10})).error, ERR_DOMAIN);
    set_index_origin(0);
    Outcome r = run(scalar(ints({3})), QUERY, scalar(ints({3})));
    std::vector<int64_t> sorted = r.result.ints;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int64_t>{0, 1, 2}));
}

// ---------------------------------------------------------------- interrupts

// Grades, searches and unique of long arguments poll as they go: with an attention
// waiting and the polls due at every block they stop with INTERRUPT, and
// without one they run to their end.
TEST_F(SearchTest, LongGradesAndSearchesTakeAnAttention) {
    constexpr uint64_t N = 300000;
    std::vector<int64_t> spread(N), dense(N);
    std::vector<double> reals(N);
    for (uint64_t i = 0; i < N; ++i) {
        spread[i] = int64_t((i * 7919) % 1000003) * 1000003;
        dense[i] = int64_t((i * 7919) % N);
        reals[i] = double(spread[i]) / 7.0;
    }
    std::string text;
    for (uint64_t i = 0; i < N / 10; ++i) text += std::string(40, 'a') + char('a' + i % 26);
    const Value wide = ints(spread), narrow = ints(dense), real = floats(reals);
    const Value rows = reshaped(chars(text), {N / 10, 41});
    struct Case {
        const char* name;
        const Value* left;
        unsigned f;
        const Value& right;
    };
    const Case cases[] = {
        {"⍋ of widely spread integers (radix passes)", nullptr, GRADE_UP, wide},
        {"⍒ of floats", nullptr, GRADE_DOWN, real},
        {"⍋ of long character rows (merges)", nullptr, GRADE_UP, rows},
        {"⍳ of widely spread integers (a hash table)", &wide, IOTA, narrow},
        {"⍳ of integers in a short range (a direct table)", &narrow, IOTA, wide},
        {"∪ of widely spread integers", nullptr, CUP, wide},
        {"∪ of integers in a short range", nullptr, CUP, narrow},
    };
    for (const Case& c : cases) {
        arm_attention(false);
        EXPECT_EQ(run(c.left, c.f, c.right).error, 0u) << c.name;
        arm_attention(true);
        EXPECT_EQ(run(c.left, c.f, c.right).error, uint32_t(ERR_INTERRUPT)) << c.name;
    }
    disarm_attention();
}

// Where no table finds room the searches, unique, without and membership
// scan straight, and poll by the positions their inner scans pass, not by
// the elements sought: a few thousand elements sought through a few
// thousand each stop with INTERRUPT when an attention waits, and run to
// their end when none does.  Hashing one item of a million elements polls
// within it.
TEST_F(SearchTest, StraightSearchesTakeAnAttentionWithinTheirScans) {
    constexpr uint64_t N = 3000;
    std::vector<int64_t> spread(N), others(N);
    std::vector<double> reals(N), other_reals(N);
    std::string text, letters;
    for (uint64_t i = 0; i < N; ++i) {
        spread[i] = int64_t(i) * 7919;
        others[i] = -1 - int64_t(i) * 7919;
        reals[i] = double(i) + 0.5;
        other_reals[i] = -double(i) - 0.5;
    }
    for (uint64_t i = 0; i < 40 * N; ++i) text += char(' ' + i % 90);
    for (uint64_t i = 0; i < 300; ++i) letters += char('a' + i % 26);
    const Value wide = ints(spread), foreign = ints(others), real = floats(reals), foreign_real = floats(other_reals);
    const Value many_chars = chars(text), few_chars = chars(letters);
    std::vector<Value> scalar_items;
    for (uint64_t i = 0; i < N; ++i) scalar_items.push_back(scalar(ints({others[i]})));
    const Value items = nested(scalar_items);
    // A nested left argument for ⍳ whose sought items hash a long first item.
    std::vector<int64_t> long_run(1000000);
    for (uint64_t i = 0; i < long_run.size(); ++i) long_run[i] = int64_t(i);
    std::vector<Value> searched_items(100, ints({1, 2, 3})), sought_items(70, ints({4, 5}));
    sought_items[0] = ints(long_run);
    const Value searched = nested(searched_items), sought = nested(sought_items);
    struct Case {
        const char* name;
        const Value* left;
        unsigned f;
        const Value& right;
        Room room;  // the room when squeezed to the straight scan
        bool squeeze;
    };
    const Case cases[] = {
        {"∪ of spread integers", nullptr, CUP, wide, unique_room(wide), true},
        {"∪ of floats", nullptr, CUP, real, unique_room(real), true},
        {"∪ of characters", nullptr, CUP, many_chars, unique_room(many_chars), true},
        {"~ of integers", &wide, TILDE, foreign, keep_room(wide, foreign), true},
        {"~ of floats", &real, TILDE, foreign_real, keep_room(real, foreign_real), true},
        {"~ of characters", &few_chars, TILDE, many_chars, keep_room(few_chars, many_chars), true},
        {"⍳ of integers", &wide, IOTA, foreign, index_of_room(wide, foreign), true},
        {"⍳ of floats", &real, IOTA, foreign_real, index_of_room(real, foreign_real), true},
        {"⍳ of integers among scalar items", &items, IOTA, wide, index_of_room(items, wide), true},
        {"∊ of integers", &wide, EPSILON, foreign, member_room(wide, foreign), true},
        {"∊ of characters", &few_chars, EPSILON, many_chars, member_room(few_chars, many_chars), true},
        {"∊ of integers among scalar items", &wide, EPSILON, items, member_room(wide, items), true},
        {"⍳ hashing a long item", &searched, IOTA, sought, index_of_room(searched, sought), false},
    };
    for (const Case& c : cases) {
        arm_attention(false);
        EXPECT_EQ(run(c.left, c.f, c.right, c.squeeze, c.room.result, c.room.table - 8).error, 0u) << c.name;
        arm_attention(true);
        EXPECT_EQ(run(c.left, c.f, c.right, c.squeeze, c.room.result, c.room.table - 8).error, uint32_t(ERR_INTERRUPT)) << c.name;
    }
    disarm_attention();
}

// One element sought through a long vector, on the straight scan: nothing
// outside the scan polls (a short vector with an attention waiting runs to
// its end), so the INTERRUPT a long one gives is taken inside the scan.
TEST_F(SearchTest, OneSoughtElementTakesAnAttentionInsideItsScan) {
    auto spread = [](uint64_t n) {
        std::vector<int64_t> v(n);
        for (uint64_t i = 0; i < n; ++i) v[i] = int64_t(i) * 7919;
        return ints(v);
    };
    auto halves = [](uint64_t n) {
        std::vector<double> v(n);
        for (uint64_t i = 0; i < n; ++i) v[i] = double(i) + 0.5;
        return floats(v);
    };
    const Value one = ints({-1}), one_real = floats({-0.5});
    for (uint64_t n : {uint64_t(1000), uint64_t(300000)}) {
        const Value searched = spread(n), searched_reals = halves(n);
        struct Case {
            const char* name;
            const Value& left;
            unsigned f;
            const Value& right;
            Room room;
        };
        const Case cases[] = {
            {"⍳ of integers", searched, IOTA, one, index_of_room(searched, one)},
            {"⍳ of floats", searched_reals, IOTA, one_real, index_of_room(searched_reals, one_real)},
            {"∊ of integers", one, EPSILON, searched, member_room(one, searched)},
            {"~ of integers", one, TILDE, searched, keep_room(one, searched)},
        };
        const uint32_t want = n > WORK_POLL_BLOCK ? uint32_t(ERR_INTERRUPT) : 0u;
        for (const Case& c : cases) {
            arm_attention(true);
            EXPECT_EQ(run(&c.left, c.f, c.right, true, c.room.result, c.room.table - 8).error, want) << c.name << " " << n;
        }
    }
    disarm_attention();
}

// ---------------------------------------------------------------- grade

// The permutation that std::stable_sort gives, in ⎕IO 1.
template <class Less>
std::vector<int64_t> stable_order(uint64_t n, Less less) {
    std::vector<int64_t> p(n);
    std::iota(p.begin(), p.end(), 0);
    std::stable_sort(p.begin(), p.end(), [&](int64_t a, int64_t b) { return less(uint64_t(a), uint64_t(b)); });
    for (int64_t& i : p) ++i;
    return p;
}

TEST_F(SearchTest, GradeIsAStableSortInBothDirections) {
    for (uint64_t n : {2u, 7u, 64u, 1000u, 20000u}) {
        Value v = random_ints(n, 5);
        std::vector<int64_t> up = stable_order(n, [&](uint64_t a, uint64_t b) { return v.ints[a] < v.ints[b]; });
        std::vector<int64_t> down = stable_order(n, [&](uint64_t a, uint64_t b) { return v.ints[a] > v.ints[b]; });
        EXPECT_EQ(run(nullptr, GRADE_UP, v).result.ints, up) << n;
        EXPECT_EQ(run(nullptr, GRADE_DOWN, v).result.ints, down) << n;

        Value f = random_floats(n);
        f.floats[0] = -1e300;
        up = stable_order(n, [&](uint64_t a, uint64_t b) { return f.floats[a] < f.floats[b]; });
        down = stable_order(n, [&](uint64_t a, uint64_t b) { return f.floats[a] > f.floats[b]; });
        EXPECT_EQ(run(nullptr, GRADE_UP, f).result.ints, up) << n;
        EXPECT_EQ(run(nullptr, GRADE_DOWN, f).result.ints, down) << n;

        // Keys too wide to share a word with the position, with ties.
        Value wide = ints({});
        for (uint64_t i = 0; i < n; ++i) {
            const int64_t choices[] = {INT64_MIN, INT64_MAX, 0, -1, draw(INT64_MIN / 2, INT64_MAX / 2)};
            wide.ints.push_back(choices[draw(0, 4)]);
        }
        wide.shape = {n};
        up = stable_order(n, [&](uint64_t a, uint64_t b) { return wide.ints[a] < wide.ints[b]; });
        down = stable_order(n, [&](uint64_t a, uint64_t b) { return wide.ints[a] > wide.ints[b]; });
        EXPECT_EQ(run(nullptr, GRADE_UP, wide).result.ints, up) << n;
        EXPECT_EQ(run(nullptr, GRADE_DOWN, wide).result.ints, down) << n;

        Value bits = random_bools(n, 3);
        up = stable_order(n, [&](uint64_t a, uint64_t b) { return bits.ints[a] < bits.ints[b]; });
        EXPECT_EQ(run(nullptr, GRADE_UP, bits).result.ints, up) << n;
    }
}

// Counting (characters, small ranges), radix (wide ranges, floats) and
// merge (rows) sorts when the free area holds their spare arrays, and the
// heap sort when it does not, all give the stable order.
TEST_F(SearchTest, GradeGivesTheStableOrderWithAndWithoutRoomForItsSortsSpareArrays) {
    constexpr uint64_t N = 3000, COLUMNS = 2, SQUEEZED_SLACK = 64;
    std::vector<double> reals;
    for (uint64_t i = 0; i < N; ++i) {
        const double choices[] = {0.0, -0.0, 1e300, -1e300, 5e-324, -5e-324, 1.5, -1.5, double(draw(-1000, 1000)) / 7};
        reals.push_back(choices[draw(0, 8)]);
    }
    std::vector<int64_t> small, wide;
    for (uint64_t i = 0; i < N; ++i) {
        small.push_back(draw(-40, 40));
        const int64_t choices[] = {INT64_MIN, INT64_MAX, 0, draw(-3, 3), draw(INT64_MIN / 2, INT64_MAX / 2)};
        wide.push_back(choices[draw(0, 4)]);
    }
    struct Case {
        std::string name;
        Value v;
        uint64_t table_room;  // bytes of character tables past the result
    };
    const Case cases[] = {{"small integers", ints(small), 0},
                          {"integers over 2^16", random_ints(N, 5), 0},
                          {"wide integers", ints(wide), 0},
                          {"floats", floats(reals), 0},
                          {"characters", random_chars(N, '0', 'z'), 256},
                          {"integer rows", reshaped(random_ints(N * COLUMNS, 2), {N, COLUMNS}), 0},
                          {"character rows", reshaped(random_chars(N * COLUMNS, 'a', 'c'), {N, COLUMNS}), 256}};
    for (const Case& c : cases) {
        const Value& v = c.v;
        uint64_t length = v.shape.size() > 1 ? v.shape[1] : 1;
        auto compare = [&](uint64_t a, uint64_t b) {
            for (uint64_t k = 0; k < length; ++k) {
                uint64_t i = a * length + k, j = b * length + k;
                if (v.type == TYPE_CHAR) {
                    if (v.chars[i] != v.chars[j]) return uint8_t(v.chars[i]) < uint8_t(v.chars[j]) ? -1 : 1;
                } else if (v.type == TYPE_FLOAT) {
                    if (v.floats[i] != v.floats[j]) return v.floats[i] < v.floats[j] ? -1 : 1;
                } else if (v.ints[i] != v.ints[j]) {
                    return v.ints[i] < v.ints[j] ? -1 : 1;
                }
            }
            return 0;
        };
        std::vector<int64_t> up = stable_order(N, [&](uint64_t a, uint64_t b) { return compare(a, b) < 0; });
        std::vector<int64_t> down = stable_order(N, [&](uint64_t a, uint64_t b) { return compare(a, b) > 0; });
        for (bool squeeze : {false, true}) {
            std::string what = c.name + (squeeze ? " (heap sort)" : "");
            uint64_t result = block_bytes(TYPE_INT, N, 1);
            // Squeezed, a few words are left past the tables: too few for any spare array.
            uint64_t room = c.table_room + (squeeze ? SQUEEZED_SLACK : 0);
            EXPECT_EQ(run(nullptr, GRADE_UP, v, squeeze, result, room).result.ints, up) << what;
            EXPECT_EQ(run(nullptr, GRADE_DOWN, v, squeeze, result, room).result.ints, down) << what;
        }
    }
}

// Character vectors over every code, and under collating vectors whose
// missing characters share the last rank and so must keep their order of
// position, in both directions and both origins.
TEST_F(SearchTest, GradeOfCharactersCountsCodesInTheirCollatingOrder) {
    constexpr uint64_t N = 5000;
    constexpr int CODES = 256;
    std::string every_code;
    for (int c = CODES - 1; c >= 0; --c) every_code.push_back(char(c));
    std::string text;
    for (uint64_t i = 0; i < N; ++i) text.push_back(char(draw(0, CODES - 1)));
    struct Case {
        const char* name;
        std::string drawn_from;  // every code when empty
        std::string sequence;    // no collating sequence when empty
    };
    const Case cases[] = {{"every code", "", ""},
                          {"one code", "a", ""},
                          {"several codes, all missing from the sequence", "xyz", "abc"},
                          {"repeated and missing characters", "abcdefgh", "hgfhfa"},
                          {"every code, reversed (the 256th ranks last)", "", every_code},
                          {"every code but two", "", every_code.substr(2)}};
    for (const Case& c : cases) {
        std::string right = text;
        if (!c.drawn_from.empty())
            for (char& ch : right) ch = c.drawn_from[uint8_t(ch) % c.drawn_from.size()];
        int rank_of[CODES];
        for (int ch = 0; ch < CODES; ++ch) {
            size_t at = c.sequence.find(char(ch));
            rank_of[ch] = c.sequence.empty() ? ch : std::min<int>(int(std::min(at, c.sequence.size())), CODES - 1);
        }
        auto key = [&](uint64_t i) { return rank_of[uint8_t(right[i])]; };
        const std::vector<int64_t> up = stable_order(N, [&](uint64_t a, uint64_t b) { return key(a) < key(b); });
        const std::vector<int64_t> down = stable_order(N, [&](uint64_t a, uint64_t b) { return key(a) > key(b); });
        Value sequence = chars(c.sequence);
        const Value* left = c.sequence.empty() ? nullptr : &sequence;
        for (int origin : {0, 1}) {
            set_index_origin(origin);
            auto in_origin = [&](std::vector<int64_t> p) {
                for (int64_t& i : p) i += origin - 1;
                return p;
            };
            EXPECT_EQ(run(left, GRADE_UP, chars(right)).result.ints, in_origin(up)) << c.name << ", ⎕IO " << origin;
            EXPECT_EQ(run(left, GRADE_DOWN, chars(right)).result.ints, in_origin(down)) << c.name << ", ⎕IO " << origin;
        }
    }
}

TEST_F(SearchTest, GradeOrdersRowsColumnByColumn) {
    constexpr uint64_t ROWS = 500, COLUMNS = 3;
    Value m = reshaped(random_ints(ROWS * COLUMNS, 2), {ROWS, COLUMNS});
    auto row_less = [&](uint64_t a, uint64_t b) {
        return std::lexicographical_compare(m.ints.begin() + a * COLUMNS, m.ints.begin() + (a + 1) * COLUMNS,
                                            m.ints.begin() + b * COLUMNS, m.ints.begin() + (b + 1) * COLUMNS);
    };
    EXPECT_EQ(run(nullptr, GRADE_UP, m).result.ints, stable_order(ROWS, row_less));
    EXPECT_EQ(run(nullptr, GRADE_DOWN, m).result.ints,
              stable_order(ROWS, [&](uint64_t a, uint64_t b) { return row_less(b, a); }));

    Value text = reshaped(random_chars(ROWS * COLUMNS, 'a', 'd'), {ROWS, COLUMNS});
    std::string sequence = "dcb";  // 'a' is not in it: it sorts last
    auto rank_of = [&](char c) { size_t at = sequence.find(c); return at == std::string::npos ? 255 : int(at); };
    auto text_less = [&](uint64_t a, uint64_t b) {
        for (uint64_t c = 0; c < COLUMNS; ++c) {
            int x = rank_of(text.chars[a * COLUMNS + c]), y = rank_of(text.chars[b * COLUMNS + c]);
            if (x != y) return x < y;
        }
        return false;
    };
    EXPECT_EQ(run(chars(sequence), GRADE_UP, text).result.ints, stable_order(ROWS, text_less));
}

// ---------------------------------------------------------------- decode and encode

TEST_F(SearchTest, DecodeAndEncodeGoOverToFloatWhenIntegersOverflow) {
    Value r = run(ints({2}), UP_TACK, ints(std::vector<int64_t>(64, 1))).result;
    ASSERT_EQ(r.type, TYPE_FLOAT);
    EXPECT_DOUBLE_EQ(r.floats[0], std::ldexp(1.0, 64) - 1);

    r = run(ints({2}), UP_TACK, ints(std::vector<int64_t>(63, 1))).result;
    ASSERT_EQ(r.type, TYPE_INT);
    EXPECT_EQ(r.ints[0], INT64_MAX);

    // Digits of the extreme integers in 64 binary digits: the most negative
    // integer has no magnitude and is encoded in floating point.
    const int64_t extremes[] = {INT64_MAX, INT64_MIN, INT64_MIN + 1, -1, 0, 12345};
    for (int64_t v : extremes) {
        r = run(ints(std::vector<int64_t>(64, 2)), DOWN_TACK, scalar(ints({v}))).result;
        EXPECT_EQ(r.type, v == INT64_MIN ? TYPE_FLOAT : TYPE_INT) << v;
        ASSERT_EQ(r.count(), 64u);
        uint64_t bits = 0;
        for (uint64_t d = 0; d < 64; ++d) bits = bits << 1 | uint64_t(number(r, d));
        EXPECT_EQ(bits, uint64_t(v)) << v;
    }
    // Decode undoes encode in radices that hold the values.
    struct RoundTrip {
        std::vector<int64_t> radices, values;
    };
    const RoundTrip trips[] = {{{-2, -2, -2, -2, -2, -2}, {5, -3, 17, 0, 1, -9, 42, -21}},
                               {{24, 60, 60}, {0, 1, 3723, 86399}},
                               {{0, 10}, {123, -45, 7}},
                               {{3, -5, 7}, {0, 4, -4, -22, -30}}};
    for (const RoundTrip& t : trips) {
        Outcome digits = run(ints(t.radices), DOWN_TACK, ints(t.values));
        ASSERT_EQ(digits.error, 0u);
        EXPECT_EQ(digits.result.shape, (std::vector<uint64_t>{t.radices.size(), t.values.size()}));
        EXPECT_EQ(run(ints(t.radices), UP_TACK, digits.result).result.ints, t.values);
    }
}

// ---------------------------------------------------------------- matrix divide

std::vector<double> product(const std::vector<double>& a, const std::vector<double>& x, uint64_t rows,
                            uint64_t inner, uint64_t columns) {
    std::vector<double> r(rows * columns, 0);
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t k = 0; k < inner; ++k)
            for (uint64_t j = 0; j < columns; ++j) r[i * columns + j] += a[i * inner + k] * x[k * columns + j];
    return r;
}

TEST_F(SearchTest, BothMatrixDivisionPathsSolveTheSystem) {
    for (uint64_t n : {1u, 2u, 5u, 30u}) {
        std::vector<double> a(n * n);
        for (double& v : a) v = double(draw(-9, 9));
        for (uint64_t i = 0; i < n; ++i) a[i * n + i] += 40;  // dominant diagonal: well conditioned
        Value matrix = reshaped(floats(a), {n, n});
        Value inverse = run(nullptr, DOMINO, matrix).result;
        ASSERT_EQ(inverse.floats.size(), n * n) << n;
        std::vector<double> identity = product(a, inverse.floats, n, n, n);
        for (uint64_t i = 0; i < n; ++i)
            for (uint64_t j = 0; j < n; ++j) EXPECT_NEAR(identity[i * n + j], i == j, 1e-12) << n;
        // A right-hand column that is not a square matrix goes the general
        // way; it must agree with the inverse's first column.
        std::vector<double> e(n, 0);
        e[0] = 1;
        Value column = run(floats(e), DOMINO, matrix).result;
        for (uint64_t i = 0; i < n; ++i) EXPECT_NEAR(column.floats[i], inverse.floats[i * n], 1e-13) << n;
    }
}

TEST_F(SearchTest, SingularMatricesAreRefusedEvenWhenRoundingHidesIt) {
    EXPECT_EQ(run(nullptr, DOMINO, reshaped(ints({1, 2, 2, 4}), {2, 2})).error, ERR_DOMAIN);
    EXPECT_EQ(run(nullptr, DOMINO, reshaped(ints({1, 2, 3, 4, 5, 6, 7, 8, 9}), {3, 3})).error, ERR_DOMAIN);
    EXPECT_EQ(run(nullptr, DOMINO, reshaped(floats({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}), {3, 3})).error,
              ERR_DOMAIN);
    // Least squares: the line through (1,1) (2,2) (3,2).
    Value x = run(floats({1, 2, 2}), DOMINO, reshaped(floats({1, 1, 1, 2, 1, 3}), {3, 2})).result;
    ASSERT_EQ(x.floats.size(), 2u);
    EXPECT_NEAR(x.floats[0], 2.0 / 3, 1e-14);
    EXPECT_NEAR(x.floats[1], 0.5, 1e-14);
}

}  // namespace
