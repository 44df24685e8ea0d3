// Depth, match, find, the index generator and identity.
//
// Elements of different arrays are compared through one rule
// (`values_equal`): characters only with characters, references only with
// references, numbers exactly unless a float takes part, when the extended
// registers decide within ⎕CT.  The registers A, B and R are put back after
// each such comparison, since the callers may be stepping argument cursors
// whose current values live there.
#include "engine/primitives/match_find_iota.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/rotate_transpose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/tolerant.h"

void push_boolean_scalar(bool value, Workspace* ws) {
    alloc_array(1, 0, TYPE_BOOL, 0, ws);
    ws_store<uint64_t>(ws, new_array_block(ws) + ARRAY_SHAPE, uint64_t(value) << 63);
}

namespace {

// A character vector at least this long is searched with a skip table for
// a pattern of at least this many characters.
constexpr uint64_t SKIP_SEARCH_MIN_TEXT = 101;
constexpr uint64_t SKIP_SEARCH_MIN_PATTERN = 3;

// One element as the comparisons see it: a simple value (its type, the
// data it lies in and its index there) or an item that is nested or not a
// scalar (type 15, `data` its block).  A simple scalar item is taken as its
// value.
struct Element {
    uint8_t type;
    uint64_t data;
    uint64_t index;
};

Element element_of(Workspace* ws, uint64_t array, uint64_t i) {
    uint8_t type = array_type(ws, array);
    if (type != TYPE_NESTED) return {type, array + array_data_offset(ws, array), i};
    uint64_t item = nested_item(ws, array, i);
    uint8_t item_type = array_type(ws, item);
    if (item_type != TYPE_NESTED && array_rank_field(ws, item) == 0)
        return {item_type, item + array_data_offset(ws, item), 0};
    return {TYPE_NESTED, item, 0};
}

uint8_t char_at(Workspace* ws, const Element& e) { return ws_ref<uint8_t>(ws, e.data + e.index); }
uint64_t word_at(Workspace* ws, const Element& e) { return ws_load<uint64_t>(ws, e.data + 8 * e.index); }

// Boolean or integer element as an integer.
int64_t integer_at(Workspace* ws, const Element& e) {
    if (e.type == TYPE_BOOL) return bool_element(&ws_u64(ws, e.data), e.index);
    return ws_load<int64_t>(ws, e.data + 8 * e.index);
}

// A number as a double.
double double_at(Workspace* ws, const Element& e) {
    if (e.type == TYPE_FLOAT) return ws_load<double>(ws, e.data + 8 * e.index);
    return double(integer_at(ws, e));
}

// Two numbers, at least one of them a float, compared within ⎕CT: in
// doubles where they decide, else in extended precision.
bool numbers_equal_extended(Workspace* ws, const Element& a, const Element& b) {
    TolerantAnswer sure = tolerant_equal_sure(double_at(ws, a), double_at(ws, b), ct_as_double(ws));
    if (sure != TOLERANT_UNSURE) return sure == TOLERANT_EQUAL;
    constexpr size_t SLOT_BYTES = 16;
    std::array<uint8_t, 3 * SLOT_BYTES> saved;
    std::memcpy(saved.data(), ws_ptr(ws, EXT_A_POS), saved.size());
    element_to_extended(a.index, a.data, a.type, ws);
    ExtendedValue left = ext_r(ws);
    element_to_extended(b.index, b.data, b.type, ws);
    ext_a(ws) = left;
    ext_type_a(ws) = a.type;
    ext_b(ws) = ext_r(ws);
    ext_type_b(ws) = b.type;
    bool equal = extended_tolerant_equal(ws) == 0;
    std::memcpy(ws_ptr(ws, EXT_A_POS), saved.data(), saved.size());
    return equal;
}

bool values_equal(Workspace* ws, const Element& a, const Element& b, WorkPoll& poll) {
    if (a.type == TYPE_NESTED || b.type == TYPE_NESTED) {
        if (a.type != b.type) return false;
        ws->depth_budget = MATCH_DEPTH_BUDGET;
        return arrays_match(a.data, b.data, poll, ws);
    }
    if (a.type == TYPE_CHAR || b.type == TYPE_CHAR)
        return a.type == b.type && char_at(ws, a) == char_at(ws, b);
    if (a.type == TYPE_REF || b.type == TYPE_REF)
        return a.type == b.type && objects_equal(word_at(ws, a), word_at(ws, b), ws);
    if (a.type == TYPE_BOOL || a.type == TYPE_INT) {
        if (b.type == TYPE_BOOL || b.type == TYPE_INT) return integer_at(ws, a) == integer_at(ws, b);
    }
    return numbers_equal_extended(ws, a, b);
}

// Both Boolean: whole words, the last under the mask of its used bits.
bool booleans_match(Workspace* ws, uint64_t left, uint64_t right, uint64_t n) {
    const uint64_t* a = &ws_u64(ws, left);
    const uint64_t* b = &ws_u64(ws, right);
    uint64_t whole = n / 64;
    if (std::memcmp(a, b, 8 * whole) != 0) return false;
    unsigned rest = unsigned(n % 64);
    if (rest == 0) return true;
    uint64_t mask = ~uint64_t(0) << (64 - rest);
    return ((a[whole] ^ b[whole]) & mask) == 0;
}

// Whether the bytes at the two offsets are equal, compared a poll's block
// at a time and counted as they are: one array may fill the workspace.
bool bytes_match(Workspace* ws, uint64_t left, uint64_t right, uint64_t bytes, WorkPoll& poll) {
    for (uint64_t done = 0; done < bytes;) {
        uint64_t stretch = std::min(bytes - done, WORK_POLL_BLOCK);
        if (std::memcmp(ws_ptr(ws, left + done), ws_ptr(ws, right + done), stretch) != 0) return false;
        done += stretch;
        poll.count(stretch);
    }
    return true;
}

// Two non-empty simple arrays of the same shape, neither nested.
bool simple_data_match(Workspace* ws, uint64_t left, uint64_t right, uint64_t n, WorkPoll& poll) {
    uint8_t lt = array_type(ws, left), rt = array_type(ws, right);
    uint64_t ld = left + array_data_offset(ws, left);
    uint64_t rd = right + array_data_offset(ws, right);
    if (lt == TYPE_CHAR) return bytes_match(ws, ld, rd, n, poll);
    if (lt == TYPE_BOOL && rt == TYPE_BOOL) {
        poll.count(n / 64 + 1);
        return booleans_match(ws, ld, rd, n);
    }
    if (lt == TYPE_INT && rt == TYPE_INT) return bytes_match(ws, ld, rd, 8 * n, poll);
    if ((lt == TYPE_REF) != (rt == TYPE_REF)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        poll.count(1);
        if (!values_equal(ws, {lt, ld, i}, {rt, rd, i}, poll)) return false;
    }
    return true;
}

bool match_at_level(uint64_t left, uint64_t right, WorkPoll& poll, Workspace* ws) {
    enter_nesting_level(ws);
    bool match = arrays_match(left, right, poll, ws);
    leave_nesting_level(ws);
    return match;
}

// ---------------------------------------------------------------- find

// The Boolean result of find: bit i set.
void set_result_bit(Workspace* ws, uint64_t result_data, uint64_t i) {
    set_bool_element(&ws_u64(ws, result_data), i, true);
}

// Straight scan of a character vector for a pattern starting with its
// first character.  The searches poll by the characters a position may
// compare, so that a long pattern in a long text is polled as often as a
// short one.
void scan_chars(Workspace* ws, const uint8_t* pattern, uint64_t m, uint64_t text, uint64_t length,
                uint64_t result_data) {
    WorkPoll poll(ws);
    for (uint64_t at = 0; at + m <= length; ++at) {
        poll.count(m);
        const uint8_t* t = ws_ptr(ws, text);
        if (t[at] == pattern[0] && std::memcmp(t + at + 1, pattern + 1, m - 1) == 0) set_result_bit(ws, result_data, at);
    }
}

// The skip-table search: the pattern is compared from its last character
// back; after a match the search goes on one position further, so
// overlapping occurrences are all found.
void skip_search_chars(Workspace* ws, const uint8_t* pattern, uint64_t m, uint64_t text, uint64_t length,
                       uint64_t result_data) {
    std::array<uint64_t, 256> skip;
    skip.fill(m);
    for (uint64_t j = 0; j + 1 < m; ++j) skip[pattern[j]] = m - 1 - j;
    uint64_t at = 0;
    WorkPoll poll(ws);
    while (at + m <= length) {
        poll.count(m);
        const uint8_t* t = ws_ptr(ws, text) + at;
        uint64_t k = m;
        while (k > 0 && t[k - 1] == pattern[k - 1]) --k;
        if (k == 0) {
            set_result_bit(ws, result_data, at);
            ++at;
        } else {
            at += skip[t[m - 1]];
        }
    }
}

// The general case: every start position of the right argument (row-major)
// against the whole left argument, whose shape is padded with leading unit
// axes to the right argument's rank.
struct FindShapes {
    unsigned rank;
    AxisWords right;
    AxisWords left;
    AxisWords stride;   // of the right argument
};

// Whether the whole left argument matches the right argument at `start`.
bool find_at(uint64_t start, const FindShapes& s, uint64_t left, uint64_t right, WorkPoll& poll, Workspace* ws) {
    AxisWords counter{};
    uint64_t offset = 0;
    uint64_t i = 0;
    do {
        poll.count(1);
        if (!values_equal(ws, element_of(ws, left, i), element_of(ws, right, start + offset), poll)) return false;
        ++i;
    } while (step_odometer(counter, s.left, s.stride, s.rank, offset));
    return true;
}

void find_general(uint64_t left, uint64_t right, uint64_t result_data, Workspace* ws) {
    FindShapes s;
    s.rank = array_rank(ws, right);
    unsigned left_rank = array_rank(ws, left);
    AxisWords starts;
    for (unsigned axis = 0; axis < s.rank; ++axis) {
        s.right[axis] = array_shape(ws, right)[axis];
        s.left[axis] = axis < s.rank - left_rank ? 1 : array_shape(ws, left)[axis - (s.rank - left_rank)];
        if (s.left[axis] > s.right[axis]) return;
        starts[axis] = s.right[axis] - s.left[axis] + 1;
    }
    uint64_t stride = 1;
    for (unsigned axis = s.rank; axis-- > 0;) {
        s.stride[axis] = stride;
        stride *= s.right[axis];
    }
    AxisWords counter{};
    uint64_t start = 0;
    WorkPoll poll(ws);
    do {
        poll.count(1);
        if (find_at(start, s, left, right, poll, ws)) set_result_bit(ws, result_data, start);
    } while (step_odometer(counter, starts, s.stride, s.rank, start));
}

// Whether ⍳ stands alone to the right of :In: the lookahead is the :In
// control word and nothing but the statement marker lies beyond the
// argument.
bool iota_feeds_for_loop(Workspace* ws) {
    const StackItem& lookahead = ws->result_register;
    return lookahead.tag == CLASS_CONTROL && uint8_t(lookahead.value) == CW_IN && stack_entry_is_plain(3, ws);
}

void match_handler(bool negate, uint32_t flags, uint64_t descriptor, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    ws->depth_budget = MATCH_DEPTH_BUDGET;
    bool match = arrays_match(cursor_array(ws, LEFT_CURSOR_POS), cursor_array(ws, RIGHT_CURSOR_POS), ws);
    push_boolean_scalar(match != negate, ws);
}

}  // namespace

uint64_t array_depth(uint64_t array, Workspace* ws) {
    check_interrupt_within_line(ws);
    enter_nesting_level(ws);
    uint64_t depth;
    if (array_type(ws, array) != TYPE_NESTED) {
        depth = array_rank_field(ws, array) == 0 ? 0 : 1;
    } else if (uint64_t n = array_element_count(ws, array); n != 0) {
        uint64_t deepest = 0;
        for (uint64_t i = 0; i < n; ++i) deepest = std::max(deepest, array_depth(nested_item(ws, array, i), ws));
        depth = 1 + deepest;
    } else {
        // An empty nested array is at least a non-scalar array.
        uint64_t prototype = stored_prototype(ws, array);
        depth = 1 + (prototype ? array_depth(prototype, ws) : 0);
    }
    leave_nesting_level(ws);
    return depth;
}

bool arrays_match(uint64_t left, uint64_t right, Workspace* ws) {
    WorkPoll poll(ws);
    return arrays_match(left, right, poll, ws);
}

bool arrays_match(uint64_t left, uint64_t right, WorkPoll& poll, Workspace* ws) {
    poll.count(1);
    unsigned rank_field = array_rank_field(ws, left);
    if (rank_field != array_rank_field(ws, right)) return false;
    if (std::memcmp(array_shape(ws, left), array_shape(ws, right), 2 * uint64_t(rank_field)) != 0) return false;
    uint8_t lt = array_type(ws, left), rt = array_type(ws, right);
    uint64_t n = array_element_count(ws, left);
    if (lt == TYPE_NESTED) {
        if (rt != TYPE_NESTED) return false;
        if (n == 0) {
            uint64_t lp = stored_prototype(ws, left), rp = stored_prototype(ws, right);
            if (lp == 0 || rp == 0) return lp == rp;
            return match_at_level(lp, rp, poll, ws);
        }
        for (uint64_t i = 0; i < n; ++i)
            if (!match_at_level(nested_item(ws, left, i), nested_item(ws, right, i), poll, ws)) return false;
        return true;
    }
    if (rt == TYPE_NESTED) return false;
    if ((lt == TYPE_CHAR) != (rt == TYPE_CHAR)) return false;
    if (n == 0) return true;
    return simple_data_match(ws, left, right, n, poll);
}

// References are equal when they are the same number; references to
// objects of an external architecture come with the object table.
bool objects_equal(uint64_t left, uint64_t right, Workspace*) { return left == right; }

bool stack_entry_is_plain(uint64_t n, Workspace* ws) {
    return is_statement_marker(ws_item(ws, ws->stack_top + 16 * n));
}

void prim_depth(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    ws->depth_budget = MATCH_DEPTH_BUDGET;
    uint64_t depth = array_depth(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    alloc_array(1, 0, TYPE_INT, 0, ws);
    ws_store<uint64_t>(ws, new_array_block(ws) + ARRAY_SHAPE, depth);
}

void prim_match(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    match_handler(false, flags, descriptor, ws);
}

void prim_not_match(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    match_handler(true, flags, descriptor, ws);
}

void prim_find(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (array_rank_field(ws, right) == 0) {
        prim_match(left, right, descriptor, flags, ws);
        return;
    }
    unsigned rank_field = array_rank_field(ws, right);
    uint64_t n = array_element_count(ws, right);
    uint64_t* shape = alloc_array(int64_t(n), rank_field, TYPE_BOOL, 0, ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    left = cursor_array(ws, LEFT_CURSOR_POS);
    std::memcpy(shape, array_shape(ws, right), 2 * uint64_t(rank_field));
    uint64_t result = new_array_block(ws);
    uint64_t result_data = result + array_data_offset(ws, result);
    std::memset(ws_ptr(ws, result_data), 0, data_bytes_for(TYPE_BOOL, n));

    uint8_t lt = array_type(ws, left), rt = array_type(ws, right);
    uint64_t m = array_element_count(ws, left);
    if (n == 0 || m == 0 || array_rank_field(ws, left) > rank_field) return;
    if (rt != TYPE_NESTED && (lt == TYPE_NESTED || (lt == TYPE_CHAR) != (rt == TYPE_CHAR))) return;
    if (lt == TYPE_CHAR && rt == TYPE_CHAR && rank_field == 4) {
        if (m > n) return;
        // The pattern is copied out: it is read at every position.
        std::vector<uint8_t> pattern(ws_ptr(ws, left + array_data_offset(ws, left)),
                                     ws_ptr(ws, left + array_data_offset(ws, left)) + m);
        uint64_t text = right + array_data_offset(ws, right);
        if (m >= SKIP_SEARCH_MIN_PATTERN && n >= SKIP_SEARCH_MIN_TEXT)
            skip_search_chars(ws, pattern.data(), m, text, n, result_data);
        else
            scan_chars(ws, pattern.data(), m, text, n, result_data);
        return;
    }
    find_general(left, right, result_data, ws);
}

bool single_index_count(uint64_t b, int64_t& n, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    unsigned rank_field = array_rank_field(ws, b);
    if (rank_field > 4 || (rank_field == 4 && array_shape(ws, b)[0] != 1)) return false;
    uint64_t data = b + ARRAY_SHAPE + 2 * uint64_t(rank_field);
    if (type == TYPE_BOOL) {
        n = int64_t(ws_u64(ws, data) >> 63);
        return true;
    }
    if (type != TYPE_INT) return false;
    n = ws_load<int64_t>(ws, data);
    return n >= 0;
}

void push_index_vector(int64_t n, uint64_t donor, Workspace* ws) {
    int64_t origin = index_origin(ws);
    if (n != 0 && iota_feeds_for_loop(ws)) {
        // Its length in the shape word, its first value as its one data word.
        alloc_array(1, 4, TYPE_IOTA, 0, ws)[0] = uint64_t(n);
        ws_store<int64_t>(ws, new_array_block(ws) + ARRAY_SHAPE + 8, origin);
        return;
    }
    if (n == 1) {
        push_single_result_over(donor, 0, 1, TYPE_INT, uint64_t(origin), ws);
        return;
    }
    alloc_array(n, 4, TYPE_INT, 0, ws)[0] = uint64_t(n);
    uint64_t data = new_array_block(ws) + ARRAY_SHAPE + 8;
    for (int64_t i = 0; i < n; ++i) {
        poll_element_counter(uint64_t(i) + 1, ws);
        ws_store<int64_t>(ws, data + 8 * uint64_t(i), origin + i);
    }
}

void prim_iota(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    uint8_t type = cursor_type(ws, RIGHT_CURSOR_POS);
    if (type == TYPE_NESTED || type == TYPE_REF || type == TYPE_CHAR) domain_error(ws);
    if (!(cursor_at(ws, RIGHT_CURSOR_POS).flags & CF_ONE_ELEMENT)) rank_error(ws);
    int64_t n = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    if (n < 0) domain_error(ws);
    push_index_vector(n, 0, ws);
}

void prim_right_monadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    copy_right_argument(ws);
}

void prim_right_dyadic(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    copy_right_argument(ws);
}
