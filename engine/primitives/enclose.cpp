// Enclose, disclose, first, pick, partition and enlist, and the prototype
// of an array.
//
// Results that hold new items are built in scratch mode behind their own
// block.  Items taken whole from a nested right argument are gathered by
// their offsets in it and finished by `finish_nested_from_right`, which
// copies them, or makes the new item simple when they are all simple
// scalars of one kind.  Nothing moves while scratch mode is on, so block
// offsets read after the result is allocated stay valid until it is left.
#include "engine/primitives/enclose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/rotate_transpose.h"
#include "engine/primitives/selective_assignment.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/tolerant.h"

namespace {

constexpr const char* UNIT_STRUCTURE = "aplsrho";
constexpr int LOC_ENLIST_TYPE = 6161;

// Scratch bytes that must remain behind a scalar item made from an element,
// behind a copied sub-item and behind a fill scalar.
constexpr uint64_t SCALAR_ITEM_RESERVE = 1000;
constexpr uint64_t SUB_ITEM_RESERVE = 500;
constexpr uint64_t FILL_SCALAR_RESERVE = 100;

// The doubles that convert to an int64_t exactly lie in (−2^63, 2^63).
constexpr double INTEGER_RANGE = 9223372036854775808.0;

uint64_t round_up_8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

bool is_numeric(uint8_t type) {
    return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT || type == TYPE_WIDE;
}

uint64_t data_of(Workspace* ws, uint64_t b) { return b + array_data_offset(ws, b); }
uint64_t right_block(Workspace* ws) { return cursor_array(ws, RIGHT_CURSOR_POS); }
uint64_t right_slot(Workspace* ws) { return cursor_at(ws, RIGHT_CURSOR_POS).slot; }

// The strides of a row-major array of `rank` axes.
AxisWords strides_of(const uint64_t* shape, unsigned rank) {
    AxisWords stride{};
    uint64_t s = 1;
    for (unsigned axis = rank; axis-- > 0;) {
        stride[axis] = s;
        s *= shape[axis];
    }
    return stride;
}

// ---------------------------------------------------------------- elements

// Copies element i of the data at `from` to element j of the data at `to`,
// both of `type`.
void copy_element(Workspace* ws, uint8_t type, uint64_t from, uint64_t i, uint64_t to, uint64_t j) {
    switch (type) {
        case TYPE_BOOL: set_bool_element(&ws_u64(ws, to), j, bool_element(&ws_u64(ws, from), i)); return;
        case TYPE_CHAR: ws_ref<uint8_t>(ws, to + j) = ws_ref<uint8_t>(ws, from + i); return;
        case TYPE_WIDE: std::memmove(ws_ptr(ws, to + 16 * j), ws_ptr(ws, from + 16 * i), 16); return;
        default: ws_store<uint64_t>(ws, to + 8 * j, ws_load<uint64_t>(ws, from + 8 * i)); return;
    }
}

// The same into data of the wider numeric type `to_type` (Boolean below
// integer below float).
void copy_converted(Workspace* ws, uint8_t type, uint64_t from, uint64_t i, uint8_t to_type, uint64_t to,
                    uint64_t j) {
    if (type == to_type) {
        copy_element(ws, type, from, i, to, j);
        return;
    }
    int64_t v = type == TYPE_BOOL ? int64_t(bool_element(&ws_u64(ws, from), i)) : ws_load<int64_t>(ws, from + 8 * i);
    if (to_type == TYPE_INT)
        ws_store<int64_t>(ws, to + 8 * j, v);
    else
        ws_store<double>(ws, to + 8 * j, double(v));
}

// Writes the header of an array block that lies inside another block (no
// owner kind).
void write_array_header(Workspace* ws, uint64_t at, uint64_t size, uint8_t type, unsigned rank_field) {
    ws_store<uint32_t>(ws, at, 0);
    set_block_size(ws, at, size);
    array_type(ws, at) = type;
    ws_ref<uint8_t>(ws, at + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, at) = uint16_t(rank_field);
}

// ---------------------------------------------------------------- scratch area

// Takes `bytes` at the scratch area's next free byte, leaving `reserve`
// bytes free behind them.
uint64_t take_scratch(uint64_t bytes, uint64_t reserve, Workspace* ws) {
    uint64_t at = ws->scratch_next;
    if (ws->scratch_limit < at || ws->scratch_limit - at < bytes + reserve) ws_full_error(ws);
    ws->scratch_next = at + bytes;
    return at;
}

uint64_t scratch_room(uint64_t reserve, Workspace* ws) {
    uint64_t used = ws->scratch_next + reserve;
    return ws->scratch_limit > used ? ws->scratch_limit - used : 0;
}

// A scalar item holding element i of the data at `data`.
uint64_t lay_down_scalar(Workspace* ws, uint8_t type, uint64_t data, uint64_t i, uint64_t reserve) {
    uint64_t bytes = SCALAR_ITEM_BYTES + (type == TYPE_WIDE ? 8 : 0);
    uint64_t at = take_scratch(bytes, reserve, ws);
    write_array_header(ws, at, bytes, type, 0);
    std::memset(ws_ptr(ws, at + ARRAY_SHAPE), 0, bytes - ARRAY_SHAPE);
    copy_element(ws, type, data, i, at + ARRAY_SHAPE, 0);
    return at;
}

// A scalar blank or a Boolean 0: the fill of a simple array.
uint64_t lay_down_fill_scalar(Workspace* ws, bool character, uint64_t reserve) {
    uint64_t at = take_scratch(SCALAR_ITEM_BYTES, reserve, ws);
    write_array_header(ws, at, SCALAR_ITEM_BYTES, character ? TYPE_CHAR : TYPE_BOOL, 0);
    ws_store<uint64_t>(ws, at + ARRAY_SHAPE, character ? APL_BLANK : 0);
    return at;
}

// The prototype of `source` laid down in the scratch area.
uint64_t lay_down_prototype(uint64_t source, uint64_t reserve, Workspace* ws) {
    uint64_t at = ws->scratch_next;
    ws->scratch_next = prototype_copy(at, source, scratch_room(reserve, ws), ws);
    return at;
}

// The fill of the positions an item does not cover: the prototype of a
// nested item's first item (of its stored prototype when it is empty), or
// the scalar fill of a simple item.
uint64_t lay_down_fill_for(uint64_t item, Workspace* ws) {
    if (array_type(ws, item) != TYPE_NESTED)
        return lay_down_fill_scalar(ws, array_type(ws, item) == TYPE_CHAR, FILL_SCALAR_RESERVE);
    uint64_t first = array_element_count(ws, item) != 0 ? nested_item(ws, item, 0) : stored_prototype(ws, item);
    if (first == 0) return lay_down_fill_scalar(ws, false, FILL_SCALAR_RESERVE);
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    return lay_down_prototype(first, FILL_SCALAR_RESERVE, ws);
}

// Enters the item just allocated in the scratch area (its entries offsets of
// items of the right argument) as the result cursor's array and finishes it.
void finish_gathered_item(Workspace* ws) {
    cursor_init_result(ws);
    finish_nested_from_right(ws);
}

// ---------------------------------------------------------------- copies

// Bytes that prototype_copy writes for `source`.
uint64_t prototype_bytes(uint64_t source, Workspace* ws) {
    uint8_t type = array_type(ws, source);
    uint64_t n = array_element_count(ws, source);
    uint64_t header = array_data_offset(ws, source);
    switch (type) {
        case TYPE_NESTED: {
            if (n == 0) {
                uint64_t kept = block_size(ws, source) - header;
                return header + (kept >= STORED_PROTOTYPE_BYTES ? kept : 0);
            }
            enter_nesting_level(ws);
            uint64_t bytes = header + 8 * n;
            for (uint64_t i = 0; i < n; ++i) bytes += prototype_bytes(nested_item(ws, source, i), ws);
            leave_nesting_level(ws);
            return bytes;
        }
        case TYPE_CHAR: return header + round_up_8(n);
        case TYPE_REF: return header + 8 * n;
        default: return header + data_bytes_for(TYPE_BOOL, n);
    }
}

void push_enclosed_copy(uint64_t slot, uint64_t offset, Workspace* ws) {
    uint64_t size = block_size(ws, ws_u64(ws, slot) + offset);
    alloc_array(1, 0, TYPE_NESTED, size, ws);
    uint64_t result = new_array_block(ws);
    uint64_t item = result + ARRAY_SHAPE + 8;
    ws_u64(ws, result + ARRAY_SHAPE) = item - result;
    std::memcpy(ws_ptr(ws, item), ws_ptr(ws, ws_u64(ws, slot) + offset), size);
    ws_store<uint32_t>(ws, item, 0);
}

// ---------------------------------------------------------------- enclose

// The one prototype item an empty result of enclose with axes keeps: an
// array of the listed axes' lengths, of blanks for a character argument,
// of prototypes of the argument's stored prototype item for a nested one,
// and of integer zeros otherwise.
void lay_down_enclose_prototype(const AxisWords& item_shape, unsigned k, uint64_t item_count, Workspace* ws) {
    uint64_t right = right_block(ws);
    uint8_t type = array_type(ws, right);
    uint64_t prototype = type == TYPE_NESTED ? stored_prototype(ws, right) : 0;
    uint8_t item_type = prototype ? uint8_t(TYPE_NESTED) : type == TYPE_CHAR ? uint8_t(TYPE_CHAR) : uint8_t(TYPE_INT);
    uint64_t* shape = alloc_array(int64_t(item_count), 4 * k, item_type, 0, ws);
    std::copy_n(item_shape.begin(), k, shape);
    uint64_t item = ws->scratch_result;
    uint64_t data = data_of(ws, item);
    if (prototype) {
        for (uint64_t e = 0; e < item_count; ++e) ws_u64(ws, data + 8 * e) = FILL_ENTRY | (prototype - right);
        finish_gathered_item(ws);
        return;
    }
    std::memset(ws_ptr(ws, data), item_type == TYPE_CHAR ? APL_BLANK : 0, data_bytes_for(item_type, item_count));
}

void enclose_along_axes(const AxisWords& axes, unsigned k, Workspace* ws) {
    uint64_t right = right_block(ws);
    unsigned rank = array_rank(ws, right);
    uint8_t type = array_type(ws, right);
    const uint64_t* shape = array_shape(ws, right);
    AxisWords stride = strides_of(shape, rank);
    std::array<bool, MAX_RANK> listed{};
    AxisWords item_shape{}, item_stride{}, outer_shape{}, outer_stride{};
    for (unsigned j = 0; j < k; ++j) {
        listed[axes[j]] = true;
        item_shape[j] = shape[axes[j]];
        item_stride[j] = stride[axes[j]];
    }
    unsigned outer_rank = 0;
    for (unsigned i = 0; i < rank; ++i) {
        if (listed[i]) continue;
        outer_shape[outer_rank] = shape[i];
        outer_stride[outer_rank++] = stride[i];
    }
    uint64_t item_count = shape_product(item_shape.data(), k, ws);

    // An empty result's prototype holds an item's count of elements.
    uint64_t room = parted_items_room(shape_product(outer_shape.data(), outer_rank, ws), outer_rank, right, ws) +
                    new_block_room(ARRAY_SHAPE + 8 * uint64_t(k) + room_for(item_count, 16));
    uint64_t count = alloc_reshape_result(TYPE_NESTED, outer_rank, outer_shape.data(), room, ws);
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    if (count == 0) {
        lay_down_enclose_prototype(item_shape, k, item_count, ws);
        leave_scratch_mode(result, ws);
        return;
    }
    check_interrupt(ws);
    right = right_block(ws);
    uint64_t source = data_of(ws, right);
    uint64_t table = data_of(ws, result);
    AxisWords outer_counter{};
    uint64_t base = 0;
    // Polled by the elements copied: many items or a few long ones.
    WorkPoll poll(ws);
    for (uint64_t p = 0; p < count; ++p) {
        ws_u64(ws, table + 8 * p) = ws->scratch_next - result;
        uint64_t* shape_words = alloc_array(int64_t(item_count), 4 * k, type, 0, ws);
        std::copy_n(item_shape.begin(), k, shape_words);
        uint64_t item_data = data_of(ws, ws->scratch_result);
        std::memset(ws_ptr(ws, item_data), 0, data_bytes_for(type, item_count));
        AxisWords counter{};
        uint64_t offset = base;
        for (uint64_t e = 0; e < item_count; ++e) {
            if (type == TYPE_NESTED)
                ws_u64(ws, item_data + 8 * e) = ws_u64(ws, source + 8 * offset);
            else
                copy_element(ws, type, source, offset, item_data, e);
            step_odometer(counter, item_shape, item_stride, k, offset);
            poll.count(1);
        }
        if (type == TYPE_NESTED) finish_gathered_item(ws);
        poll.count(1);
        step_odometer(outer_counter, outer_shape, outer_stride, outer_rank, base);
    }
    leave_scratch_mode(result, ws);
}

// ---------------------------------------------------------------- disclose

// The result type of disclose after one more item: nested as soon as a
// nested item or two kinds of simple data meet (characters, references and
// numbers are three kinds), otherwise the wider numeric type.
uint8_t widen_disclose_type(uint8_t type, uint8_t item_type) {
    if (type == item_type) return type;
    if (type == TYPE_NESTED || item_type == TYPE_NESTED) return TYPE_NESTED;
    if (!is_numeric(type) || !is_numeric(item_type)) return TYPE_NESTED;
    return std::max(type, item_type);
}

struct DiscloseLayout {
    uint8_t type = 0;
    unsigned item_rank = 0;
    AxisWords frame{};          // the largest length on each item axis
    unsigned rank = 0;          // of the result
    AxisWords shape{};          // of the result
    AxisWords frame_stride{};   // result stride of each item axis
    AxisWords outer_stride{};   // result stride of each axis of the argument
};

// The items disclose walks: all of them, or the stored prototype of an
// empty argument alone.
std::vector<uint64_t> disclose_items(uint64_t right, Workspace* ws) {
    uint64_t n = array_element_count(ws, right);
    std::vector<uint64_t> items;
    if (n == 0) {
        if (uint64_t prototype = stored_prototype(ws, right)) items.push_back(prototype - right);
        return items;
    }
    items.reserve(n);
    for (uint64_t i = 0; i < n; ++i) items.push_back(nested_item(ws, right, i) - right);
    return items;
}

DiscloseLayout plan_disclose(uint64_t right, const std::vector<uint64_t>& items, Workspace* ws) {
    DiscloseLayout d;
    d.type = TYPE_BOOL;
    bool ranked = false;
    for (size_t q = 0; q < items.size(); ++q) {
        uint64_t item = right + items[q];
        uint8_t item_type = array_type(ws, item);
        d.type = q == 0 ? item_type : widen_disclose_type(d.type, item_type);
        unsigned r = array_rank(ws, item);
        if (r == 0) continue;
        if (ranked && r != d.item_rank) rank_error(ws);
        ranked = true;
        d.item_rank = r;
        for (unsigned j = 0; j < r; ++j) d.frame[j] = std::max(d.frame[j], array_shape(ws, item)[j]);
    }
    return d;
}

// Places the item axes at the given result axes (the last ones when none
// are given) and the argument's axes in the others.
void place_disclose_axes(DiscloseLayout& d, uint64_t right, const AxisWords& given, bool axes_given,
                         Workspace* ws) {
    unsigned outer_rank = array_rank(ws, right);
    if (outer_rank + d.item_rank > unsigned(MAX_RANK)) system_limit_error_8(ws);
    d.rank = outer_rank + d.item_rank;
    std::array<int, MAX_RANK> frame_axis;
    frame_axis.fill(-1);
    for (unsigned j = 0; j < d.item_rank; ++j) {
        uint64_t p = axes_given ? given[j] : outer_rank + j;
        if (p >= d.rank) axis_error(ws);
        frame_axis[p] = int(j);
    }
    unsigned next_outer = 0;
    for (unsigned p = 0; p < d.rank; ++p)
        d.shape[p] = frame_axis[p] >= 0 ? d.frame[unsigned(frame_axis[p])] : array_shape(ws, right)[next_outer++];
    AxisWords stride = strides_of(d.shape.data(), d.rank);
    next_outer = 0;
    for (unsigned p = 0; p < d.rank; ++p) {
        if (frame_axis[p] >= 0)
            d.frame_stride[unsigned(frame_axis[p])] = stride[p];
        else
            d.outer_stride[next_outer++] = stride[p];
    }
}

// One item into a simple result: only the positions it covers (the rest
// holds the prefilled fill).
void disclose_into_simple(const DiscloseLayout& d, uint64_t item, uint64_t base, uint64_t result_data,
                          Workspace* ws) {
    uint8_t type = array_type(ws, item);
    unsigned r = array_rank(ws, item);
    uint64_t n = array_element_count(ws, item);
    uint64_t data = data_of(ws, item);
    AxisWords limits{};
    std::copy_n(array_shape(ws, item), r, limits.begin());
    AxisWords counter{};
    uint64_t at = base;
    for (uint64_t e = 0; e < n; ++e) {
        copy_converted(ws, type, data, e, d.type, result_data, at);
        step_odometer(counter, limits, d.frame_stride, r, at);
    }
}

// One item into a nested result: every frame position, the item's own
// elements where it covers them and its fill elsewhere.
void disclose_into_nested(const DiscloseLayout& d, uint64_t item, uint64_t base, uint64_t result,
                          Workspace* ws) {
    uint64_t table = data_of(ws, result);
    uint8_t type = array_type(ws, item);
    unsigned r = array_rank(ws, item);
    const uint64_t* item_shape = array_shape(ws, item);
    uint64_t data = data_of(ws, item);
    AxisWords counter{};
    uint64_t at = base;
    uint64_t frame_count = 1;
    for (unsigned j = 0; j < d.item_rank; ++j) frame_count *= d.frame[j];
    for (uint64_t f = 0; f < frame_count; ++f) {
        // Position in the item's own row-major order, or none.
        bool inside = true;
        uint64_t e = 0;
        for (unsigned j = 0; j < d.item_rank; ++j) {
            if (r == 0) {
                inside = inside && counter[j] == 0;
            } else {
                inside = inside && counter[j] < item_shape[j];
                e = e * item_shape[j] + counter[j];
            }
        }
        uint64_t laid;
        if (!inside) {
            laid = lay_down_fill_for(item, ws);
        } else if (type == TYPE_NESTED) {
            uint64_t sub = nested_item(ws, item, e);
            uint64_t size = block_size(ws, sub);
            laid = take_scratch(size, SUB_ITEM_RESERVE, ws);
            std::memcpy(ws_ptr(ws, laid), ws_ptr(ws, sub), size);
        } else {
            laid = lay_down_scalar(ws, type, data, e, SCALAR_ITEM_RESERVE);
        }
        ws_u64(ws, table + 8 * at) = laid - result;
        step_odometer(counter, d.frame, d.frame_stride, d.item_rank, at);
    }
}

// ---------------------------------------------------------------- pick

// First and pick tell a selective assignment that its last selection took
// an item, and never enclose what they take.
void note_pick(Workspace* ws) {
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) assign_flags(ws) |= ASSIGN_SELECTED_BY_PICK;
    ws->alloc_flags &= uint8_t(~AF_ENCLOSE_PICKED);
}

// One number of a nested pick step's item: integral within ⎕CT.
int64_t pick_number(Workspace* ws, uint8_t type, uint64_t data, uint64_t i) {
    switch (type) {
        case TYPE_BOOL: return bool_element(&ws_u64(ws, data), i);
        case TYPE_INT: return ws_load<int64_t>(ws, data + 8 * i);
        default: {
            double x = ws_load<double>(ws, data + 8 * i);
            double r = std::nearbyint(x);
            if (!(std::fabs(r) < INTEGER_RANGE) || !tolerant_equal_double(x, r, ct_as_double(ws))) domain_error(ws);
            return int64_t(r);
        }
    }
}

// Index v (counted from ⎕IO) along an axis of length n, counted from 0.
uint64_t pick_axis_index(int64_t v, uint64_t n, Workspace* ws) {
    int64_t i = v - index_origin(ws);
    if (i < 0 || uint64_t(i) >= n) index_error(ws);
    return uint64_t(i);
}

// The element position that pick step s selects in the array `level`.
uint64_t pick_position(uint64_t s, uint64_t left, uint64_t level, Workspace* ws) {
    unsigned rank = array_rank(ws, level);
    const uint64_t* shape = array_shape(ws, level);
    if (array_type(ws, left) != TYPE_NESTED) {
        if (rank != 1) rank_error(ws);
        return pick_axis_index(cursor_next_integer(LEFT_CURSOR_POS, ws), shape[0], ws);
    }
    uint64_t step = nested_item(ws, left, s);
    uint8_t type = array_type(ws, step);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT) domain_error(ws);
    if (array_rank(ws, step) > 1) rank_error(ws);
    if (array_element_count(ws, step) != rank) domain_error(ws);
    uint64_t data = data_of(ws, step);
    uint64_t position = 0;
    for (unsigned j = 0; j < rank; ++j)
        position = position * shape[j] + pick_axis_index(pick_number(ws, type, data, j), shape[j], ws);
    return position;
}

// A scalar of the array's type holding element i (a Boolean bit moves to
// the top of the word).
void push_element_scalar(uint64_t slot, uint64_t offset, uint64_t i, Workspace* ws) {
    uint8_t type = array_type(ws, ws_u64(ws, slot) + offset);
    alloc_array(1, 0, type, 0, ws);
    uint64_t result = new_array_block(ws);
    std::memset(ws_ptr(ws, result + ARRAY_SHAPE), 0, element_size_of_type(type));
    uint64_t array = ws_u64(ws, slot) + offset;
    copy_element(ws, type, data_of(ws, array), i, result + ARRAY_SHAPE, 0);
}

// ---------------------------------------------------------------- partition

struct Partition {
    uint64_t start;
    uint64_t length;
};

// The partitions along an axis of length n: a new one starts at each
// nonzero value greater than the value before it (−1 before the first);
// zeros belong to none.
std::vector<Partition> find_partitions(uint64_t n, Workspace* ws) {
    bool single = cursor_at(ws, LEFT_CURSOR_POS).flags & CF_ONE_ELEMENT;
    std::vector<Partition> parts;
    int64_t previous = -1;
    int64_t v = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (i == 0 || !single) {
            v = cursor_next_integer(LEFT_CURSOR_POS, ws);
            if (v < 0) domain_error(ws);
        }
        if (v != 0) {
            if (v > previous) parts.push_back({i, 0});
            ++parts.back().length;
        }
        previous = v;
    }
    return parts;
}

// ---------------------------------------------------------------- enlist

int leaf_counter(uint8_t type, Workspace* ws) {
    switch (type) {
        case TYPE_BOOL: return 0;
        case TYPE_INT: return 1;
        case TYPE_FLOAT: return 2;
        case TYPE_CHAR: return 3;
        case TYPE_WIDE: return 4;
        case TYPE_REF: return 5;
        default: system_error_at(UNIT_STRUCTURE, LOC_ENLIST_TYPE, ws);
    }
}

// Adds the simple elements of the array, at any depth, to the counter of
// their type (Boolean, integer, float, character, 16-byte, reference).
void count_leaves_by_type(uint64_t (&counters)[6], uint64_t array, WorkPoll& poll, Workspace* ws) {
    uint64_t n = array_element_count(ws, array);
    if (array_type(ws, array) != TYPE_NESTED) {
        if (n != 0) counters[leaf_counter(array_type(ws, array), ws)] += n;
        return;
    }
    poll.count(n);
    enter_nesting_level(ws);
    for (uint64_t i = 0; i < n; ++i) count_leaves_by_type(counters, nested_item(ws, array, i), poll, ws);
    leave_nesting_level(ws);
}

uint8_t enlist_type(const uint64_t (&c)[6]) {
    bool numbers = c[0] || c[1] || c[2] || c[4];
    if (!c[3] && !c[5]) return c[4] ? TYPE_WIDE : c[2] ? TYPE_FLOAT : c[1] ? TYPE_INT : TYPE_BOOL;
    if (!numbers && !c[5]) return TYPE_CHAR;
    if (!numbers && !c[3]) return TYPE_REF;
    return TYPE_NESTED;
}

// Where enlist's next element goes.
struct EnlistTarget {
    uint64_t result;
    uint8_t type;
    uint64_t data;
    uint64_t next;    // elements written
    uint64_t items;   // nested: next free byte of the item area
};

// Appends every simple element of the array, depth first in row-major
// order, converted to the result's type (scalar items for a mixed result).
void copy_array_elements(uint64_t array, EnlistTarget& t, WorkPoll& poll, Workspace* ws) {
    uint8_t type = array_type(ws, array);
    uint64_t n = array_element_count(ws, array);
    if (type == TYPE_NESTED) {
        poll.count(n);
        enter_nesting_level(ws);
        for (uint64_t i = 0; i < n; ++i) copy_array_elements(nested_item(ws, array, i), t, poll, ws);
        leave_nesting_level(ws);
        return;
    }
    if (n == 0) return;
    uint64_t data = data_of(ws, array);
    if (t.type == type && type != TYPE_BOOL) {
        uint64_t size = element_size_of_type(type);
        std::memmove(ws_ptr(ws, t.data + size * t.next), ws_ptr(ws, data), size * n);
        t.next += n;
        poll.count(n);
        return;
    }
    if (t.type == TYPE_BOOL) {
        copy_bits(t.data, t.next, data, 0, n, ws);
        t.next += n;
        poll.count(n / 64);
        return;
    }
    for (uint64_t i = 0; i < n; ++i, ++t.next) {
        poll.count(1);
        if (t.type != TYPE_NESTED) {
            copy_converted(ws, type, data, i, t.type, t.data, t.next);
            continue;
        }
        uint64_t bytes = SCALAR_ITEM_BYTES + (type == TYPE_WIDE ? 8 : 0);
        write_array_header(ws, t.items, bytes, type, 0);
        std::memset(ws_ptr(ws, t.items + ARRAY_SHAPE), 0, bytes - ARRAY_SHAPE);
        copy_element(ws, type, data, i, t.items + ARRAY_SHAPE, 0);
        ws_u64(ws, t.data + 8 * t.next) = t.items - t.result;
        t.items += bytes;
    }
}

}  // namespace

// ---------------------------------------------------------------- interface

void enter_nesting_level(Workspace* ws) {
    if (ws->depth_budget <= 0) system_limit_error_10(ws);
    --ws->depth_budget;
}

uint64_t prototype_copy(uint64_t destination, uint64_t source, uint64_t available, Workspace* ws) {
    uint8_t type = array_type(ws, source);
    unsigned rank_field = array_rank_field(ws, source);
    uint64_t n = array_element_count(ws, source);
    uint64_t header = array_data_offset(ws, source);
    uint64_t end = destination + available;
    uint64_t at = destination;
    auto claim = [&](uint64_t bytes) {
        if (bytes > end - at) ws_full_error(ws);
        uint64_t start = at;
        at += bytes;
        return start;
    };
    claim(header);
    write_array_header(ws, destination, 0, is_numeric(type) ? uint8_t(TYPE_BOOL) : type, rank_field);
    std::memcpy(ws_ptr(ws, destination + ARRAY_SHAPE), ws_ptr(ws, source + ARRAY_SHAPE), header - ARRAY_SHAPE);
    switch (type) {
        case TYPE_NESTED: {
            if (n == 0) {
                uint64_t kept = block_size(ws, source) - header;
                if (kept >= STORED_PROTOTYPE_BYTES)
                    std::memcpy(ws_ptr(ws, claim(kept)), ws_ptr(ws, source + header), kept);
                break;
            }
            uint64_t table = claim(8 * n);
            enter_nesting_level(ws);
            for (uint64_t i = 0; i < n; ++i) {
                ws_u64(ws, table + 8 * i) = at - destination;
                at = prototype_copy(at, nested_item(ws, source, i), end - at, ws);
            }
            leave_nesting_level(ws);
            break;
        }
        case TYPE_CHAR: {
            uint64_t bytes = round_up_8(n);
            std::memset(ws_ptr(ws, claim(bytes)), APL_BLANK, bytes);
            break;
        }
        case TYPE_REF:
            std::memset(ws_ptr(ws, claim(8 * n)), 0, 8 * n);
            break;
        default: {
            uint64_t bytes = data_bytes_for(TYPE_BOOL, n);
            std::memset(ws_ptr(ws, claim(bytes)), 0, bytes);
            break;
        }
    }
    set_block_size(ws, destination, at - destination);
    return at;
}

void copy_block_as_result(uint64_t container_slot, uint64_t item_offset, Workspace* ws) {
    uint64_t item = ws_u64(ws, container_slot) + item_offset;
    uint8_t type = array_type(ws, item);
    unsigned rank_field = array_rank_field(ws, item);
    uint64_t n = array_element_count(ws, item);
    uint64_t size = block_size(ws, item);
    uint64_t extra = type == TYPE_NESTED ? size - array_data_offset(ws, item) - 8 * n : 0;
    alloc_array(int64_t(n), rank_field, type, extra, ws);
    uint64_t result = new_array_block(ws);
    item = ws_u64(ws, container_slot) + item_offset;
    uint64_t bytes = std::min(size, block_size(ws, result)) - ARRAY_TYPE;
    std::memcpy(ws_ptr(ws, result + ARRAY_TYPE), ws_ptr(ws, item + ARRAY_TYPE), bytes);
}

void copy_item_as_result(uint64_t container_slot, uint64_t item_offset, Workspace* ws) {
    uint64_t item = ws_u64(ws, container_slot) + item_offset;
    bool enclose = (ws->alloc_flags & AF_ENCLOSE_PICKED) &&
                   (array_type(ws, item) == TYPE_NESTED || array_rank_field(ws, item) != 0);
    if (enclose)
        push_enclosed_copy(container_slot, item_offset, ws);
    else
        copy_block_as_result(container_slot, item_offset, ws);
}

void push_prototype_of_item(uint64_t container_slot, uint64_t item_offset, Workspace* ws) {
    // Measured first: the measure meets any nesting too deep before
    // anything is allocated, so the copy below cannot fail.
    uint64_t bytes = prototype_bytes(ws_u64(ws, container_slot) + item_offset, ws);
    uint64_t item = push_new_item(0, 0, 0, ws);
    uint64_t b = alloc_block(bytes - BLOCK_HEADER_BYTES, ws);
    prototype_copy(b, ws_u64(ws, container_slot) + item_offset, bytes, ws);
    ws_item(ws, item).tag = TAG_OWNS | CLASS_ARRAY;
    adopt_block(item, b, ws);
}

void prim_enclose(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t count;
    int32_t fraction;
    int64_t axis;
    uint64_t list;
    bool nested = array_type(ws, right) == TYPE_NESTED;
    unsigned rank = array_rank(ws, right);
    if (get_axis_info(count, fraction, axis, list, flags, descriptor, ws)) {
        if (!nested && rank == 0)
            copy_right_argument(ws);
        else
            push_enclosed_copy(right_slot(ws), 0, ws);
        return;
    }
    if (fraction == 1) axis_error(ws);
    AxisWords axes{};
    uint64_t k = 1;
    if (fraction == 0) {
        if (axis < 0 || uint64_t(axis) >= rank) axis_error(ws);
        axes[0] = uint64_t(axis);
    } else {
        uint64_t listed[MAX_RANK];
        k = read_axis_list(listed, 4 * rank, flags, descriptor, ws);
        std::copy_n(listed, k, axes.begin());
        if (k == 0 && !nested) {
            copy_right_argument(ws);
            return;
        }
        if (k == 0 && rank == 0) rank_error(ws);
    }
    enclose_along_axes(axes, unsigned(k), ws);
}

void prim_disclose(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t count;
    int32_t fraction;
    int64_t axis;
    uint64_t list;
    AxisWords given{};
    uint64_t given_count = 0;
    bool axes_given = !get_axis_info(count, fraction, axis, list, flags, descriptor, ws);
    if (axes_given) {
        if (fraction == 1) axis_error(ws);
        if (fraction == 0) {
            if (axis < 0 || axis >= MAX_RANK) axis_error(ws);
            given[0] = uint64_t(axis);
            given_count = 1;
        } else {
            uint64_t listed[MAX_RANK];
            given_count = read_axis_list(listed, 4 * MAX_RANK, flags, descriptor, ws);
            std::copy_n(listed, given_count, given.begin());
        }
    }
    if (array_type(ws, right) != TYPE_NESTED) {
        if (axes_given) axis_error(ws);
        copy_right_argument(ws);
        return;
    }
    std::vector<uint64_t> items = disclose_items(right, ws);
    DiscloseLayout d = plan_disclose(right, items, ws);
    if (axes_given && given_count != d.item_rank) axis_error(ws);
    place_disclose_axes(d, right, given, axes_given, ws);

    unsigned outer_rank = array_rank(ws, right);
    AxisWords outer_shape{};
    std::copy_n(array_shape(ws, right), outer_rank, outer_shape.begin());
    AxisWords outer_counter{};

    if (d.type != TYPE_NESTED) {
        uint64_t n = alloc_shaped_result(d.type, d.rank, d.shape.data(), ws);
        uint64_t result_data = data_of(ws, cursor_array(ws, RESULT_CURSOR_POS));
        std::memset(ws_ptr(ws, result_data), d.type == TYPE_CHAR ? APL_BLANK : 0, data_bytes_for(d.type, n));
        if (n == 0) return;
        check_interrupt(ws);
        right = right_block(ws);
        uint64_t base = 0;
        WorkPoll poll(ws);
        for (uint64_t item : items) {
            disclose_into_simple(d, right + item, base, result_data, ws);
            poll.count(array_element_count(ws, right + item) + 1);
            step_odometer(outer_counter, outer_shape, d.outer_stride, outer_rank, base);
        }
        return;
    }
    // Each entry takes an item of an item, or a fill no larger than one.
    uint64_t room = repeated_items_room(shape_product(d.shape.data(), d.rank, ws), d.rank, right, ws);
    uint64_t n = alloc_reshape_result(TYPE_NESTED, d.rank, d.shape.data(), room, ws);
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    right = right_block(ws);
    if (n == 0) {
        // The prototype: the fill of the first item.
        if (items.empty())
            lay_down_fill_scalar(ws, false, FILL_SCALAR_RESERVE);
        else
            lay_down_fill_for(right + items.front(), ws);
        leave_scratch_mode(result, ws);
        return;
    }
    check_interrupt(ws);
    uint64_t base = 0;
    WorkPoll poll(ws);
    for (uint64_t item : items) {
        uint64_t item_start = ws->scratch_next;
        disclose_into_nested(d, right + item, base, result, ws);
        poll.count(ws->scratch_next - item_start + 1);
        step_odometer(outer_counter, outer_shape, d.outer_stride, outer_rank, base);
    }
    leave_scratch_mode(result, ws);
}

void prim_first(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    note_pick(ws);
    uint8_t type = array_type(ws, right);
    uint64_t n = array_element_count(ws, right);
    if (type != TYPE_NESTED) {
        if (n != 0) {
            push_element_scalar(right_slot(ws), 0, 0, ws);
            return;
        }
        alloc_array(1, 0, type, 0, ws);
        uint64_t result = new_array_block(ws);
        std::memset(ws_ptr(ws, result + ARRAY_SHAPE), 0, block_size(ws, result) - ARRAY_SHAPE);
        if (type == TYPE_CHAR) ws_ref<uint8_t>(ws, result + ARRAY_SHAPE) = APL_BLANK;
        return;
    }
    if (n != 0) {
        copy_item_as_result(right_slot(ws), nested_item(ws, right, 0) - right, ws);
    } else if (uint64_t prototype = stored_prototype(ws, right)) {
        copy_item_as_result(right_slot(ws), prototype - right, ws);
    } else {
        alloc_array(0, 4, TYPE_INT, 0, ws)[0] = 0;
    }
}

void prim_pick(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    note_pick(ws);
    // Inside a selective assignment the pick stores where it lands.
    bool store = ws->aux_flags & AUX_PICK_STORE;
    uint64_t steps = array_element_count(ws, left);
    if (steps == 0) {
        if (store)
            store_picked_element(right, PICK_WHOLE_VALUE, ws);
        else
            copy_block_as_result(right_slot(ws), 0, ws);
        return;
    }
    if (array_rank(ws, left) > 1) rank_error(ws);
    uint64_t level = right;
    for (uint64_t s = 0;; ++s) {
        uint64_t position = pick_position(s, left, level, ws);
        if (s + 1 == steps) {
            if (store)
                store_picked_element(level, position, ws);
            else if (array_type(ws, level) == TYPE_NESTED)
                copy_item_as_result(right_slot(ws), nested_item(ws, level, position) - right, ws);
            else
                push_element_scalar(right_slot(ws), level - right, position, ws);
            return;
        }
        if (array_type(ws, level) != TYPE_NESTED) length_error(ws);
        level = nested_item(ws, level, position);
    }
}

void prim_partition(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    unsigned rank = array_rank(ws, right);
    if (rank == 0) rank_error(ws);
    uint64_t n;
    uint64_t axis = get_axis_argument(n, flags, descriptor, ws);
    if (!(cursor_at(ws, LEFT_CURSOR_POS).flags & CF_ONE_ELEMENT)) {
        if (array_rank(ws, left) != 1) rank_error(ws);
        if (array_shape(ws, left)[0] != n) length_error(ws);
    }
    std::vector<Partition> parts = find_partitions(n, ws);
    uint8_t type = array_type(ws, right);
    uint64_t cell = axis_stride(axis, right_slot(ws), ws);
    AxisWords shape{};
    std::copy_n(array_shape(ws, right), rank, shape.begin());
    shape[axis] = parts.size();

    uint64_t room = parted_items_room(shape_product(shape.data(), rank, ws), rank, right, ws) + FILL_SCALAR_RESERVE;
    uint64_t count = alloc_reshape_result(TYPE_NESTED, rank, shape.data(), room, ws);
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    if (count == 0) {
        if (type == TYPE_NESTED)
            finish_nested_from_right(ws);
        else
            lay_down_fill_scalar(ws, type == TYPE_CHAR, FILL_SCALAR_RESERVE);
        leave_scratch_mode(result, ws);
        return;
    }
    right = right_block(ws);
    uint64_t source = data_of(ws, right);
    uint64_t table = data_of(ws, result);
    uint64_t blocks = count / (parts.size() * cell);
    uint64_t next = 0;
    WorkPoll poll(ws);
    for (uint64_t block = 0; block < blocks; ++block) {
        for (const Partition& part : parts) {
            for (uint64_t c = 0; c < cell; ++c) {
                ws_u64(ws, table + 8 * next++) = ws->scratch_next - result;
                alloc_array(int64_t(part.length), 4, type, 0, ws)[0] = part.length;
                uint64_t item_data = data_of(ws, ws->scratch_result);
                uint64_t first = (block * n + part.start) * cell + c;
                if (cell == 1 && type == TYPE_BOOL) {
                    copy_bits(item_data, 0, source, first, part.length, ws);
                } else if (cell == 1) {
                    uint64_t size = element_size_of_type(type);
                    std::memcpy(ws_ptr(ws, item_data), ws_ptr(ws, source + size * first), size * part.length);
                } else {
                    for (uint64_t j = 0; j < part.length; ++j)
                        copy_element(ws, type, source, first + j * cell, item_data, j);
                }
                if (type == TYPE_NESTED) finish_gathered_item(ws);
                poll.count(part.length + 1);
            }
        }
    }
    leave_scratch_mode(result, ws);
}

void prim_enlist(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    uint8_t type = array_type(ws, right);
    if (type != TYPE_NESTED) {
        uint64_t n = array_element_count(ws, right);
        alloc_array(int64_t(n), 4, type, 0, ws)[0] = n;
        uint64_t result = new_array_block(ws);
        right = right_block(ws);
        std::memcpy(ws_ptr(ws, data_of(ws, result)), ws_ptr(ws, data_of(ws, right)), data_bytes_for(type, n));
        return;
    }
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    uint64_t counters[6] = {};
    // Both walks poll by the arrays and elements they handle.
    WorkPoll poll(ws);
    count_leaves_by_type(counters, right, poll, ws);
    uint64_t total = 0;
    for (uint64_t c : counters) total += c;
    uint8_t result_type = enlist_type(counters);
    uint64_t extra = result_type == TYPE_NESTED ? total * SCALAR_ITEM_BYTES + counters[4] * 8 : 0;
    alloc_array(int64_t(total), 4, result_type, extra, ws)[0] = total;
    uint64_t result = new_array_block(ws);
    EnlistTarget target{result, result_type, data_of(ws, result), 0, data_of(ws, result) + 8 * total};
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    copy_array_elements(right_block(ws), target, poll, ws);
}
