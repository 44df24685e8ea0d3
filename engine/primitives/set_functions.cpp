// Unique, union, intersection and without.
//
// Unique and the shared core of intersection and without (`set_keep`)
// allocate their result at the heap top for the largest count, append the
// chosen elements from the front and trim the block in place.  A nested
// result first holds the offsets of the chosen items inside the argument
// they come from and is then finished, the items copied in behind it; the
// heap is compacted before a nested result is started so that the copies
// have the whole free area.  Union is without with its arguments exchanged,
// followed by catenate.
#include "engine/primitives/set_functions.h"

#include <bit>
#include <cstring>
#include <utility>

#include "common/apl_chars.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/index_of.h"
#include "engine/primitives/item_table.h"
#include "engine/primitives/match_find_iota.h"
#include "engine/primitives/ordered_search.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/tolerant.h"

namespace {

// Unique uses a table above this many elements; its integer table has
// this many slots per element.
constexpr uint64_t UNIQUE_TABLE_MIN_COUNT = 70;
constexpr uint64_t UNIQUE_INT_TABLE_SPREAD = 4;
// Intersection and without: the character table is used above this many
// elements of both arguments.
constexpr uint64_t KEEP_CHAR_TABLE_MIN_COUNT = 200;

// ------------------------------------------------------------ results

// Appends chosen elements of one argument to the result being built.
class Appender {
public:
    Appender(const SearchOperand& source, Workspace* ws)
        : source_(source), ws_(ws), out_(cursor_array(ws, RESULT_CURSOR_POS)) {
        out_ += array_data_offset(ws, out_);
        bits_.out = &ws_u64(ws, out_);
    }

    // Element (or item) i of the source.
    void append(uint64_t i) {
        switch (source_.type) {
            case TYPE_BOOL: bits_.put(bool_element(&ws_u64(ws_, source_.data), i)); break;
            case TYPE_CHAR: ws_ref<uint8_t>(ws_, out_ + count_) = ws_ref<uint8_t>(ws_, source_.data + i); break;
            default:
                // Words, and for a nested source the item's offset in its block.
                ws_u64(ws_, out_ + 8 * count_) = ws_load<uint64_t>(ws_, source_.data + 8 * i);
                break;
        }
        ++count_;
    }

    // Element i unless it equals one already appended (exact types only);
    // the comparisons count towards `poll`.
    void append_if_new(uint64_t i, WorkPoll& poll) {
        if (polled_scan(count_, poll, [&](uint64_t k) { return appended_equals(k, i); }) == count_) append(i);
    }

    uint64_t finish() {
        if (source_.type == TYPE_BOOL) bits_.finish();
        return count_;
    }

private:
    bool appended_equals(uint64_t k, uint64_t i) const {
        if (source_.type == TYPE_CHAR) return ws_ref<uint8_t>(ws_, out_ + k) == ws_ref<uint8_t>(ws_, source_.data + i);
        return ws_load<uint64_t>(ws_, out_ + 8 * k) == ws_load<uint64_t>(ws_, source_.data + 8 * i);
    }

    SearchOperand source_;
    Workspace* ws_;
    uint64_t out_;
    uint64_t count_ = 0;
    BitWriter bits_{};
};

// A vector of `type` for n elements, with the result cursor over it.
void alloc_set_result(uint8_t type, uint64_t n, Workspace* ws) {
    alloc_array(int64_t(n), 4, type, 0, ws)[0] = n;
    cursor_init_result(ws);
}

// Trims the result to its first `kept` elements; a nested one is then
// finished from the argument whose items it names.
void trim_set_result(uint64_t kept, uint64_t source_cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, RESULT_CURSOR_POS);
    uint8_t type = array_type(ws, b);
    array_shape(ws, b)[0] = kept;
    shorten_top_array(b, data_bytes_for(type, kept), ws);
    if (type != TYPE_NESTED) return;
    cursor_at(ws, RESULT_CURSOR_POS).word = array_data_offset(ws, b) + 8 * kept;
    ws->alloc_count_copy = kept;
    if (source_cursor == RIGHT_CURSOR_POS) {
        finish_nested_from_right(ws);
    } else {
        finish_nested_from_left(ws);
    }
}

// ------------------------------------------------------------ unique

void unique_bool(Workspace* ws) {
    SearchOperand b = search_operand(RIGHT_CURSOR_POS, ws);
    const uint64_t* words = &ws_u64(ws, b.data);
    uint64_t first_one = b.count, first_zero = b.count;
    for (uint64_t i = 0; i < b.count && (first_one == b.count || first_zero == b.count); ++i) {
        bool v = bool_element(words, i);
        if (v && first_one == b.count) first_one = i;
        if (!v && first_zero == b.count) first_zero = i;
    }
    uint64_t kept = (first_one < b.count) + (first_zero < b.count);
    alloc_set_result(TYPE_BOOL, kept, ws);
    b = search_operand(RIGHT_CURSOR_POS, ws);
    Appender out(b, ws);
    if (first_zero < first_one) {
        out.append(first_zero);
        if (first_one < b.count) out.append(first_one);
    } else if (first_one < b.count) {
        out.append(first_one);
        if (first_zero < b.count) out.append(first_zero);
    }
    out.finish();
}

void unique_ints(const SearchOperand& b, Appender& out, Workspace* ws) {
    uint64_t k = UNIQUE_INT_TABLE_SPREAD * b.count;
    const int64_t* values = &ws_ref<int64_t>(ws, b.data);
    SearchRoom room;
    if (b.count <= UNIQUE_TABLE_MIN_COUNT) {
        k = 0;
    } else if (IntRange range = int_range(values, b.count); direct_table_take(room, range, b.count, 1, ws)) {
        uint8_t* seen = room.bytes();
        std::memset(seen, 0, range.span + 1);
        for_polled_stretches(b.count, ws, [&](uint64_t first, uint64_t end) {
            for (uint64_t i = first; i < end; ++i) {
                uint8_t& s = seen[uint64_t(values[i]) - uint64_t(range.low)];
                if (s) continue;
                s = 1;
                out.append(i);
            }
        });
        return;
    }
    if (k == 0 || !room.take(8 * k, ws)) {
        WorkPoll poll(ws);
        for (uint64_t i = 0; i < b.count; ++i) out.append_if_new(i, poll);
        return;
    }
    uint64_t* keys = room.words();
    std::memset(keys, 0, 8 * k);
    bool zero_seen = false;
    bool far = int_table_far(k);
    for_polled_stretches(b.count, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            int_table_batch(far, values, i, b.count, k, keys);
            uint64_t key = ws_load<uint64_t>(ws, b.data + 8 * i);
            int64_t slot;
            if (key == 0) {
                if (zero_seen) continue;
                zero_seen = true;
            } else if (int_table_probe(key, slot, k, keys)) {
                continue;
            } else {
                keys[slot] = key;
            }
            out.append(i);
        }
    });
}

void unique_chars(const SearchOperand& b, Appender& out, Workspace* ws) {
    SearchRoom room;
    if (b.count <= UNIQUE_TABLE_MIN_COUNT || !room.take(APL_CHAR_CODES, ws)) {
        WorkPoll poll(ws);
        for (uint64_t i = 0; i < b.count; ++i) out.append_if_new(i, poll);
        return;
    }
    uint8_t* seen = room.bytes();
    std::memset(seen, 0, APL_CHAR_CODES);
    const uint8_t* chars = ws_ptr(ws, b.data);
    for_polled_stretches(b.count, ws, [&](uint64_t first, uint64_t end) {
        for (uint64_t i = first; i < end; ++i) {
            if (seen[chars[i]]) continue;
            seen[chars[i]] = 1;
            out.append(i);
        }
    });
}

// Tolerant equality is not transitive: an element goes when it equals any
// earlier element, kept or not.
void unique_floats(const SearchOperand& b, Appender& out, Workspace* ws) {
    double ct = ct_as_double(ws);
    const unaligned<double>* x = &ws_ref<double>(ws, b.data);
    FloatTable laid;
    SearchRoom room;
    if (float_table_pays(b.count, b.count) && float_table_open(laid, b.count, true, room, ws)) {
        const FloatTable t = laid;  // a copy of its own, which the loop keeps in registers
        if (t.reach == 0) {
            // Under ⎕CT 0 an element goes when its double was entered.
            float_table_walk(t, FloatNumbers{x}, b.count, ws, [&](uint64_t i, double v) {
                uint64_t bits = order_bits(v), s = float_table_slot(t, bits);
                if (t.slots[2 * s + 1] != 0) return;
                t.slots[2 * s] = bits;
                t.slots[2 * s + 1] = i + 1;
                out.append(i);
            });
            return;
        }
        float_table_walk(t, FloatNumbers{x}, b.count, ws, [&](uint64_t i, double v) {
            uint64_t bits = order_bits(v);
            auto equal = [&](uint64_t, uint64_t held) { return tolerant_equal_double(std::bit_cast<double>(held), v, ct); };
            if (float_table_first(t, bits, i, equal) == i) out.append(i);
            float_table_insert(t, bits, i, [](uint64_t) { return true; });
        });
        return;
    }
    // Under a ⎕CT too large for buckets: an element stays when the least
    // position among those equal to it is its own.
    OrderedNumbers t;
    if (SearchRoom ordered_room; ordered_due(b, b, ws) && float_table_pays(b.count, b.count) &&
                                 ordered_numbers_over(t, b, ordered_room, ws)) {
        for (uint64_t i = 0; i < b.count; ++i) {
            poll_element_counter(i + 1, ws);
            double v = x[i];
            auto equal = [&](uint64_t, double held) { return tolerant_equal_double(held, v, ct); };
            if (ordered_first(t, v, ct, b.count, equal) == i) out.append(i);
        }
        return;
    }
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < b.count; ++i) {
        double v = x[i];
        if (polled_scan(i, poll, [&](uint64_t j) { return tolerant_equal_double(x[j], v, ct); }) == i) out.append(i);
    }
}

void unique_nested_straight(const SearchOperand& b, Appender& out, Workspace* ws) {
    for (uint64_t i = 0; i < b.count; ++i) {
        check_interrupt_within_line(ws);
        SearchOperand earlier = b;
        earlier.count = i;
        if (find_matching_item(earlier, operand_item(b, i, ws), ws) == i) out.append(i);
    }
}

void unique_nested(const SearchOperand& b, Workspace* ws) {
    Appender out(b, ws);
    const Appender start = out;
    // The rows of numbers first when a float comes early, as look-ups take
    // them (item_table.h).
    auto restart = [&] { out = start; };
    auto keep_first = [&](uint64_t i, bool earlier, uint64_t) {
        if (!earlier) out.append(i);
    };
    auto rows = number_rows_once(b, b, NUMBER_ITEMS_EARLIER, ws, restart, keep_first);
    if (b.count >= UNIQUE_TABLE_MIN_COUNT && ((number_items_float_soon(b, ws) && rows()) ||
                                              item_table_search(b, ws, [&](ItemTable& t) {
            out = start;
            if (t.packed)
                return packed_table_walk(t, b, true, ws, [&](uint64_t i, uint64_t answer) {
                    if (answer == i) out.append(i);
                });
            bool full = false;
            ItemWalkEnd end = item_table_walk(t, b, ws, [&](uint64_t i, uint64_t item, const ItemKey& key) {
                if (full) return;
                ItemTableAnswer answer = item_table_enter(t, item, key, i, true, ws);
                if (answer == ITEM_ENTERED) out.append(i);
                full = answer == ITEM_TABLE_FULL;
            });
            return end == ITEM_WALK_DONE && full ? ITEM_WALK_STRAIGHT : end;
        }, rows))) {
        trim_set_result(out.finish(), RIGHT_CURSOR_POS, ws);
        return;
    }
    out = start;
    // Where no item table serves: an item stays when the least position
    // among the items that match it is its own.
    if (b.count < UNIQUE_TABLE_MIN_COUNT ||
        !scalar_items_search(b, b, ws, [&](uint64_t i, uint64_t position) {
            if (position == i) out.append(i);
        }))
        unique_nested_straight(b, out, ws);
    trim_set_result(out.finish(), RIGHT_CURSOR_POS, ws);
}

// ------------------------------------------------------------ intersection and without

bool is_char_or_ref(uint8_t type) { return type == TYPE_CHAR || type == TYPE_REF; }

bool types_incompatible(Workspace* ws) {
    uint8_t a = cursor_type(ws, LEFT_CURSOR_POS), b = cursor_type(ws, RIGHT_CURSOR_POS);
    if (a == b) return false;
    return (is_char_or_ref(a) && b != TYPE_NESTED) || (is_char_or_ref(b) && a != TYPE_NESTED);
}

bool argument_empty(uint64_t cursor, Workspace* ws) { return cursor_at(ws, cursor).count == 0; }

void reject_matrix_left(Workspace* ws) {
    if (array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) > 1) rank_error(ws);
}

void keep_ints(const SearchOperand& a, const SearchOperand& b, bool keep_found, Appender& out, Workspace* ws) {
    const int64_t* left = &ws_ref<int64_t>(ws, a.data);
    const int64_t* right = &ws_ref<int64_t>(ws, b.data);
    if (IntPresence t; int_presence_open(t, a, b, ws)) {
        for_polled_stretches(a.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i) {
                int_presence_batch(t, left, i, a.count);
                if (int_presence_found(t, left[i]) == keep_found) out.append(i);
            }
        });
        return;
    }
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < a.count; ++i) {
        int64_t sought = left[i];
        if ((polled_scan(b.count, poll, [&](uint64_t j) { return right[j] == sought; }) < b.count) == keep_found)
            out.append(i);
    }
}

void keep_chars(const SearchOperand& a, const SearchOperand& b, bool keep_found, Appender& out, Workspace* ws) {
    const uint8_t* left = ws_ptr(ws, a.data);
    const uint8_t* right = ws_ptr(ws, b.data);
    SearchRoom room;
    if (a.count + b.count > KEEP_CHAR_TABLE_MIN_COUNT && room.take(APL_CHAR_CODES, ws)) {
        uint8_t* present = room.bytes();
        std::memset(present, 0, APL_CHAR_CODES);
        for_polled_stretches(b.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; ++j) present[right[j]] = 1;
        });
        for_polled_stretches(a.count, ws, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; ++i)
                if (bool(present[left[i]]) == keep_found) out.append(i);
        });
        return;
    }
    // Each search counts the bytes it may pass.
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < a.count; ++i) {
        poll.count(b.count + 1);
        if ((std::memchr(right, left[i], b.count) != nullptr) == keep_found) out.append(i);
    }
}

void keep_nested(const SearchOperand& a, const SearchOperand& b, bool keep_found, Appender& out, Workspace* ws) {
    const Appender start = out;
    if (nested_table_pays(b.count, a.count)) {
        if (item_table_look_up(b, a, NUMBER_ITEMS_ANY, ws, [&] { out = start; }, [&](uint64_t i, bool hit, uint64_t) {
                if (hit == keep_found) out.append(i);
            }))
            return;
        out = start;
        if (scalar_items_search(b, a, ws, [&](uint64_t i, uint64_t position) {
                if ((position < b.count) == keep_found) out.append(i);
            }))
            return;
    }
    out = start;
    for (uint64_t i = 0; i < a.count; ++i) {
        check_interrupt_within_line(ws);
        if ((find_matching_item(b, operand_item(a, i, ws), ws) < b.count) == keep_found) out.append(i);
    }
}

// A nested argument against a simple one, through the table of the
// scalars of B; numbers where a float takes part or the types differ,
// through a float table or an ordered search.  False when no table pays
// or finds room.
bool keep_by_table(const SearchOperand& a, const SearchOperand& b, bool keep_found, Appender& out, Workspace* ws) {
    if ((a.type == TYPE_NESTED) != (b.type == TYPE_NESTED))
        return scalar_search(b, a, ws, [&](uint64_t i, uint64_t position) {
            if ((position < b.count) == keep_found) out.append(i);
        });
    if (!numeric_operands(a, b)) return false;
    uint64_t i = 0;
    auto put = [&](bool found) {
        if (found == keep_found) out.append(i);
        ++i;
    };
    if (FloatPresence p; float_presence_open(p, a, b, ws)) {
        float_presence_each(p, a, b, ws, put);
        return true;
    }
    return ordered_presence_each(a, b, ws, put);
}

// More than a nested result of n entries drawn from the items of `source`
// takes above the heap top: the result and its item table, the copies of
// its items (each item of the source at most once) past the reserve that
// finishing keeps, or a simple array gathered from them.  The holes in the
// heap are closed only when the room there may be smaller.
uint64_t nested_result_room(uint64_t n, uint64_t source, Workspace* ws) {
    uint64_t table = new_block_room(ARRAY_SHAPE + 16 + room_for(n, 16));
    return 2 * table + block_size(ws, source) + FINISH_RESERVE;
}

void make_nested_result_room(uint64_t n, uint64_t source, Workspace* ws) {
    compact_heap_unless_room(nested_result_room(n, source, ws), ws);
}

// The elements of a nonempty A that occur (mode 0) or do not occur
// (mode 1) in a nonempty, compatible B, in A's order.
void set_keep(int mode, Workspace* ws) {
    bool keep_found = mode == 0;
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED)
        make_nested_result_room(cursor_at(ws, LEFT_CURSOR_POS).count, cursor_array(ws, LEFT_CURSOR_POS), ws);
    alloc_set_result(cursor_type(ws, LEFT_CURSOR_POS), cursor_at(ws, LEFT_CURSOR_POS).count, ws);
    SearchOperand a = search_operand(LEFT_CURSOR_POS, ws);
    SearchOperand b = search_operand(RIGHT_CURSOR_POS, ws);
    Appender out(a, ws);
    bool a_nested = a.type == TYPE_NESTED, b_nested = b.type == TYPE_NESTED;
    if (a_nested && b_nested) {
        keep_nested(a, b, keep_found, out, ws);
    } else if (a.type == b.type && (a.type == TYPE_INT || a.type == TYPE_REF)) {
        keep_ints(a, b, keep_found, out, ws);
    } else if (a.type == b.type && a.type == TYPE_CHAR) {
        keep_chars(a, b, keep_found, out, ws);
    } else if (!keep_by_table(a, b, keep_found, out, ws)) {
        WorkPoll poll(ws);
        for (uint64_t i = 0; i < a.count; ++i) {
            bool found;
            if (a_nested) {
                uint64_t item = operand_item(a, i, ws);
                poll.count(1);
                found = is_simple_scalar_item(item, ws) && find_scalar_item(b, item, poll, ws) < b.count;
            } else if (b_nested) {
                found = find_among_scalar_items(b, a, i, poll, ws) < b.count;
            } else {
                found = find_simple_element(b, a, i, poll, ws) < b.count;
            }
            if (found == keep_found) out.append(i);
        }
    }
    trim_set_result(out.finish(), LEFT_CURSOR_POS, ws);
}

// The operand-stack item of the right argument while a dyadic handler
// runs with its own result on top.
constexpr uint64_t RIGHT_ITEM_BELOW_RESULT = 48;

// Swaps the left and right argument cursors with their element types.
void exchange_argument_cursors(Workspace* ws) {
    std::swap(cursor_at(ws, LEFT_CURSOR_POS), cursor_at(ws, RIGHT_CURSOR_POS));
    std::swap(cursor_type(ws, LEFT_CURSOR_POS), cursor_type(ws, RIGHT_CURSOR_POS));
}

}  // namespace

uint64_t ravel_left_for_set_op(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_rank(ws, left) > 1) domain_error(ws);
    uint8_t type = array_type(ws, left);
    uint64_t n = array_element_count(ws, left);
    uint64_t old_start = array_data_offset(ws, left);
    uint64_t bytes = type == TYPE_NESTED ? block_size(ws, left) - old_start : data_bytes_for(type, n);
    uint64_t extra = type == TYPE_NESTED ? bytes - 8 * n : 0;
    alloc_array(int64_t(n), 4, type, extra, ws)[0] = n;
    uint64_t result = new_array_block(ws);
    left = cursor_array(ws, LEFT_CURSOR_POS);
    uint64_t new_start = array_data_offset(ws, result);
    std::memcpy(ws_ptr(ws, result + new_start), ws_ptr(ws, left + old_start), bytes);
    // Item offsets count from the block's start: they move with the data.
    if (type == TYPE_NESTED)
        for (uint64_t i = 0; i < n; ++i) ws_u64(ws, result + new_start + 8 * i) += new_start - old_start;
    return result;
}

void prim_unique(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (array_rank(ws, right) > 1) rank_error(ws);
    uint8_t type = array_type(ws, right);
    if (type == TYPE_BOOL) {
        unique_bool(ws);
        return;
    }
    if (type == TYPE_WIDE) nonce_error(ws);
    if (type == TYPE_NESTED) make_nested_result_room(array_element_count(ws, right), right, ws);
    alloc_set_result(type, array_element_count(ws, cursor_array(ws, RIGHT_CURSOR_POS)), ws);
    check_interrupt(ws);
    SearchOperand b = search_operand(RIGHT_CURSOR_POS, ws);
    if (type == TYPE_NESTED) {
        unique_nested(b, ws);
        return;
    }
    Appender out(b, ws);
    switch (type) {
        case TYPE_INT:
        case TYPE_REF: unique_ints(b, out, ws); break;
        case TYPE_CHAR: unique_chars(b, out, ws); break;
        case TYPE_FLOAT: unique_floats(b, out, ws); break;
        default: {
            WorkPoll poll(ws);
            for (uint64_t i = 0; i < b.count; ++i) out.append_if_new(i, poll);
            break;
        }
    }
    trim_set_result(out.finish(), RIGHT_CURSOR_POS, ws);
}

void prim_intersection(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    reject_matrix_left(ws);
    uint8_t type = cursor_type(ws, LEFT_CURSOR_POS);
    if (types_incompatible(ws)) {
        alloc_set_result(type, 0, ws);
        return;
    }
    if (!argument_empty(LEFT_CURSOR_POS, ws) && !argument_empty(RIGHT_CURSOR_POS, ws)) {
        set_keep(0, ws);
        return;
    }
    if (type != TYPE_NESTED) {
        alloc_set_result(type, 0, ws);
        return;
    }
    // An empty nested result carries the left argument's prototype.
    make_nested_result_room(0, cursor_array(ws, LEFT_CURSOR_POS), ws);
    alloc_set_result(TYPE_NESTED, 0, ws);
    ws->alloc_count_copy = 0;
    finish_nested_from_left(ws);
}

void prim_without(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) domain_error(ws);
    reject_axis(flags, descriptor, ws);
    reject_matrix_left(ws);
    if (types_incompatible(ws) || argument_empty(LEFT_CURSOR_POS, ws) || argument_empty(RIGHT_CURSOR_POS, ws)) {
        ravel_left_for_set_op(ws);
        return;
    }
    set_keep(1, ws);
}

void prim_union(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) > 1 ||
        array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS)) > 1)
        rank_error(ws);
    bool left_empty = argument_empty(LEFT_CURSOR_POS, ws), right_empty = argument_empty(RIGHT_CURSOR_POS, ws);
    if (left_empty && right_empty) {
        ravel_left_for_set_op(ws);
        return;
    }
    if (!left_empty && !right_empty && !types_incompatible(ws)) {
        // B~A takes the place of B, and A is joined to it: with a nested B
        // the room is made for both at once.
        if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) {
            uint64_t a = cursor_array(ws, LEFT_CURSOR_POS), b = cursor_array(ws, RIGHT_CURSOR_POS);
            uint64_t na = array_element_count(ws, a), nb = array_element_count(ws, b);
            compact_heap_unless_room(
                nested_result_room(nb, b, ws) + nested_result_room(na + nb, a, ws) + block_size(ws, b), ws);
        }
        uint64_t left_slot = cursor_at(ws, LEFT_CURSOR_POS).slot;
        exchange_argument_cursors(ws);
        prim_without(cursor_array(ws, LEFT_CURSOR_POS), cursor_array(ws, RIGHT_CURSOR_POS), descriptor, flags, ws);
        uint64_t right_item = ws->stack_top + RIGHT_ITEM_BELOW_RESULT;
        StackItem& item = ws_item(ws, right_item);
        uint64_t replaced = item_owns(item) ? item.value : 0;
        item.tag = TAG_OWNS | CLASS_ARRAY;
        adopt_block(right_item, top_item(ws).value, ws);
        ws->stack_top += 16;
        if (replaced != 0) free_block(replaced, ws);
        cursor_init(CHAR_MASK_LEFT, LEFT_CURSOR_POS, left_slot, ws);
        cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, right_item + 8, ws);
    }
    prim_catenate(cursor_array(ws, LEFT_CURSOR_POS), cursor_array(ws, RIGHT_CURSOR_POS), descriptor, flags, ws);
}
