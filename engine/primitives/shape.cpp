// Shape, reshape, ravel and catenate, and the result-building helpers the
// structural primitives share.
//
// Shapes being built are kept in local records of up to 63 lengths; the
// arguments are reached through the argument cursors' slots after any
// allocation.  Runs of elements of one simple type move as blocks; runs
// that change type, or repeat a single element, go through `move_elements`;
// nested items are copied whole behind a nested result in scratch mode.
#include "engine/primitives/shape.h"

#include <algorithm>
#include <cstring>

#include "engine/core/constant_block.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/number_text.h"
#include "engine/primitives/axis.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr const char* UNIT = "aplsrho";
constexpr int LOC_LEFT_RUN_COMPLETES = 7019;

// Item copies keep this many bytes below the scratch area's limit.
constexpr uint64_t ITEM_COPY_RESERVE = 1000;
// Elements between two interrupt polls.
constexpr uint64_t POLL_ELEMENTS = 65536;
// Boolean sources this long repeat as a whole-word pattern.
constexpr uint64_t WORD_PATTERN_PERIODS[] = {1, 2, 4, 8, 16};

struct Shape {
    unsigned rank = 0;
    uint64_t length[MAX_RANK] = {};
};

Shape shape_of(uint64_t b, Workspace* ws) {
    Shape s;
    s.rank = array_rank(ws, b);
    std::copy_n(array_shape(ws, b), s.rank, s.length);
    return s;
}

// Inserts an axis of length 1 before axis `at`.
void insert_unit_axis(Shape& s, uint64_t at, Workspace* ws) {
    if (s.rank >= unsigned(MAX_RANK)) system_limit_error_8(ws);
    std::copy_backward(s.length + at, s.length + s.rank, s.length + s.rank + 1);
    s.length[at] = 1;
    ++s.rank;
}

// The lengths of `s` without axis `skip`, compared with those of `t`.
bool equal_without_axis(const Shape& s, uint64_t skip, const Shape& t) {
    for (unsigned i = 0, j = 0; i < s.rank; ++i) {
        if (i == skip) continue;
        if (s.length[i] != t.length[j++]) return false;
    }
    return true;
}

uint64_t data_start(uint64_t b, Workspace* ws) { return b + array_data_offset(ws, b); }

// Bytes a long copy moves between two polls.
constexpr uint64_t COPY_POLL_BYTES = uint64_t(1) << 20;

// Copies `n` bytes from `from` to `to` a stretch at a time, polling after
// each.
void copy_polled(uint64_t to, uint64_t from, uint64_t n, Workspace* ws) {
    for (uint64_t done = 0; done < n;) {
        uint64_t stretch = std::min(n - done, COPY_POLL_BYTES);
        std::memcpy(ws_ptr(ws, to + done), ws_ptr(ws, from + done), stretch);
        done += stretch;
        check_interrupt_within_line(ws);
    }
}

// Repeats the first `filled` bytes at `to` until `total` bytes are written,
// doubling the copied stretch each time.
void repeat_bytes(uint64_t to, uint64_t filled, uint64_t total, Workspace* ws) {
    while (filled < total) {
        uint64_t n = std::min(filled, total - filled);
        copy_polled(to + filled, to, n, ws);
        filled += n;
    }
}

void repeat_bits(uint64_t to, uint64_t filled, uint64_t total, Workspace* ws) {
    while (filled < total) {
        uint64_t n = std::min(filled, total - filled);
        copy_bits(to, filled, to, 0, n, ws);
        filled += n;
    }
}

// Fills `count` elements at `to` for an empty right argument.
void fill_from_empty(uint64_t to, uint64_t count, uint8_t type, uint64_t right, Workspace* ws) {
    switch (type) {
        case TYPE_CHAR: std::memset(ws_ptr(ws, to), APL_BLANK, count); return;
        case TYPE_REF: nonce_error(ws);
        case TYPE_NESTED: {
            uint64_t prototype = stored_prototype(ws, right);
            if (prototype == 0) nonce_error(ws);
            for (uint64_t i = 0; i < count; ++i) ws_u64(ws, to + 8 * i) = prototype - right;
            return;
        }
        default: std::memset(ws_ptr(ws, to), 0, data_bytes_for(type, count)); return;
    }
}

// A Boolean source of `period` bits (a power of two up to 16) written a
// whole pattern word at a time.
void fill_bool_pattern(uint64_t to, uint64_t count, uint64_t from, uint64_t period, Workspace* ws) {
    uint64_t pattern = fetch_bits(from, 0, unsigned(period), ws);
    uint64_t word = pattern;
    for (uint64_t filled = period; filled < 64; filled *= 2) word |= word >> filled;
    uint64_t words = data_bytes_for(TYPE_BOOL, count) / 8;
    for (uint64_t w = 0; w < words; ++w) ws_store<uint64_t>(ws, to + 8 * w, word);
    if (count % 64) ws_store<uint64_t>(ws, to + 8 * (words - 1), word & top_bits_mask(unsigned(count % 64)));
}

void fill_bool(uint64_t to, uint64_t count, uint64_t from, uint64_t have, Workspace* ws) {
    if (std::find(std::begin(WORD_PATTERN_PERIODS), std::end(WORD_PATTERN_PERIODS), have) !=
        std::end(WORD_PATTERN_PERIODS)) {
        fill_bool_pattern(to, count, from, have, ws);
        return;
    }
    uint64_t first = std::min(count, have);
    copy_bits(to, 0, from, 0, first, ws);
    repeat_bits(to, first, count, ws);
}

// Catenation of two simple vectors (or scalars) of one type that is
// neither Boolean nor nested: two block moves.
void catenate_vectors(uint8_t type, Workspace* ws) {
    uint64_t left_count = cursor_at(ws, LEFT_CURSOR_POS).count;
    uint64_t right_count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    alloc_final_array(int64_t(left_count + right_count), 4, type, 0, ws)[0] = left_count + right_count;
    uint64_t to = data_start(new_array_block(ws), ws);
    uint64_t left_bytes = data_bytes_for(type, left_count);
    copy_polled(to, data_start(cursor_array(ws, LEFT_CURSOR_POS), ws), left_bytes, ws);
    copy_polled(to + left_bytes, data_start(cursor_array(ws, RIGHT_CURSOR_POS), ws), data_bytes_for(type, right_count),
                ws);
}

bool is_char_or_ref(uint8_t type) { return type == TYPE_CHAR || type == TYPE_REF; }

uint8_t catenated_type(uint8_t left, uint8_t right) {
    if (left == right && is_char_or_ref(left)) return left;
    if (is_char_or_ref(left) || is_char_or_ref(right)) return TYPE_NESTED;
    return std::max(left, right);
}

// Moves n elements of the argument of `cursor` into the result; true when
// the result is then complete.
bool catenate_run(uint64_t n, uint64_t cursor, Workspace* ws) {
    uint8_t source_type = cursor_type(ws, cursor);
    uint8_t result_type = cursor_type(ws, RESULT_CURSOR_POS);
    if (source_type == TYPE_NESTED) {
        copy_nested_items(n, cursor, ws);
    } else if (source_type != result_type || source_type == TYPE_BOOL || cursor_at(ws, cursor).stride == 0) {
        move_elements(n, cursor, ws);
    } else {
        ElementCursor& s = cursor_at(ws, cursor);
        ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
        uint64_t bytes = n * element_size_of_type(source_type);
        copy_polled(cursor_array(ws, RESULT_CURSOR_POS) + r.position, cursor_array(ws, cursor) + s.position, bytes, ws);
        s.position += bytes;
        r.position += bytes;
        r.count -= n;
    }
    return cursor_at(ws, RESULT_CURSOR_POS).count == 0;
}

// Writes n copies of `bit` at bit `at` of the words at `to`, up to 64 at
// a time.
void fill_bits(uint64_t to, uint64_t at, bool bit, uint64_t n, Workspace* ws) {
    uint64_t copies = bit ? ~uint64_t(0) : 0;
    for (uint64_t done = 0; done < n; done += 64) {
        unsigned k = unsigned(std::min<uint64_t>(64, n - done));
        store_bits(to, at + done, copies & top_bits_mask(k), k, ws);
    }
}

// Both arguments Boolean: the runs of left_run and right_run bits taken in
// turn move a word at a time; a single element (a cursor of stride 0)
// gives runs of copies of its bit.
void catenate_bits(uint64_t left_run, uint64_t right_run, uint64_t count, Workspace* ws) {
    uint64_t to = data_start(cursor_array(ws, RESULT_CURSOR_POS), ws);
    uint64_t left = data_start(cursor_array(ws, LEFT_CURSOR_POS), ws);
    uint64_t right = data_start(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    bool left_single = cursor_at(ws, LEFT_CURSOR_POS).stride == 0;
    bool right_single = cursor_at(ws, RIGHT_CURSOR_POS).stride == 0;
    bool left_bit = bool_element(&ws_u64(ws, left), 0), right_bit = bool_element(&ws_u64(ws, right), 0);
    uint64_t since_poll = 0;
    for (uint64_t at = 0, from = 0; at < count; from += 1) {
        if (left_single) {
            fill_bits(to, at, left_bit, left_run, ws);
        } else {
            copy_bits(to, at, left, from * left_run, left_run, ws);
        }
        if (right_single) {
            fill_bits(to, at + left_run, right_bit, right_run, ws);
        } else {
            copy_bits(to, at + left_run, right, from * right_run, right_run, ws);
        }
        at += left_run + right_run;
        poll_after_elements(since_poll, left_run + right_run, ws);
    }
}

// The result takes all its elements from one argument: its data area
// whole, its items one by one, or its one element repeated.
void catenate_alone(uint64_t count, uint64_t cursor, Workspace* ws) {
    uint8_t type = cursor_type(ws, cursor);
    if (type == TYPE_NESTED) {
        copy_nested_items(count, cursor, ws);
    } else if (cursor_at(ws, cursor).stride == 0) {
        move_elements(count, cursor, ws);
    } else {
        copy_polled(data_start(cursor_array(ws, RESULT_CURSOR_POS), ws), data_start(cursor_array(ws, cursor), ws),
                    data_bytes_for(type, count), ws);
    }
}

// More than the items a nested catenation copies from the argument at
// `cursor` take in the scratch area: its items once each, or its elements
// as scalar items, or its one element repeated at every entry of the
// result's `count`; an empty result's prototype is no larger.
uint64_t catenated_items_room(uint64_t count, uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    uint64_t n = array_element_count(ws, b);
    uint64_t size = block_size(ws, b);
    if (n == 1) return room_for(count, size + 2 * SCALAR_ITEM_BYTES);
    return size + room_for(n, 2 * SCALAR_ITEM_BYTES);
}

// An empty nested result keeps the right argument's prototype item.
void lay_down_right_prototype(Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
    ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
    uint64_t room = ws->scratch_limit > ws->scratch_next + ITEM_COPY_RESERVE
                        ? ws->scratch_limit - ws->scratch_next - ITEM_COPY_RESERVE
                        : 0;
    uint64_t bytes;
    if (cursor_at(ws, RIGHT_CURSOR_POS).count == 0) {
        uint64_t prototype = stored_prototype(ws, right);
        if (prototype == 0) return;
        bytes = right + block_size(ws, right) - prototype;
        if (bytes > room) ws_full_error(ws);
        std::memmove(ws_ptr(ws, result + r.word), ws_ptr(ws, prototype), bytes);
    } else {
        ws->depth_budget = NESTING_DEPTH_BUDGET;
        bytes = write_item_prototype(result + r.word, nested_item(ws, right, 0), room, ws);
    }
    r.word += bytes;
    ws->scratch_next += bytes;
}

}  // namespace

// ------------------------------------------------------------ shared helpers

uint64_t read_axis_list(uint64_t (&axes)[MAX_RANK], unsigned rank_field, uint32_t flags, uint64_t descriptor,
                        Workspace* ws) {
    uint64_t first = 0;
    uint64_t count = 0;
    parse_axis_list(first, rank_field, count, flags, axes, descriptor, ws);
    return count;
}

uint64_t shape_product(const uint64_t* shape, unsigned rank, Workspace* ws) {
    if (std::find(shape, shape + rank, uint64_t(0)) != shape + rank) return 0;
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; ++i)
        if (mul_checked_u64(&count, shape[i]) || int64_t(count) < 0) ws_full_error(ws);
    return count;
}

uint64_t gathered_result_room(uint64_t count, unsigned rank, uint64_t copies) {
    uint64_t table = new_block_room(ARRAY_SHAPE + 8 * uint64_t(rank) + room_for(count, 16));
    return 2 * table + copies + FINISH_RESERVE;
}

uint64_t repeated_items_room(uint64_t count, unsigned rank, uint64_t source, Workspace* ws) {
    return gathered_result_room(count, rank, room_for(count + 1, block_size(ws, source)));
}

uint64_t parted_items_room(uint64_t count, unsigned rank, uint64_t source, Workspace* ws) {
    uint64_t headers = room_for(count, new_block_room(ARRAY_SHAPE + 8 * uint64_t(MAX_RANK) + 16));
    return gathered_result_room(count, rank, block_size(ws, source) + headers);
}

uint64_t alloc_shaped_result(uint8_t type, unsigned rank, const uint64_t* shape, Workspace* ws) {
    return alloc_shaped_result_in_room(type, rank, shape, ROOM_BEYOND_ANY_WORKSPACE, ws);
}

uint64_t alloc_shaped_result_in_room(uint8_t type, unsigned rank, const uint64_t* shape, uint64_t room,
                                     Workspace* ws) {
    uint64_t count = shape_product(shape, rank, ws);
    if (type == TYPE_NESTED) compact_heap_when_short(room, ws);
    uint64_t* words = alloc_final_array(int64_t(count), 4 * rank, type, 0, ws);
    std::copy_n(shape, rank, words);
    cursor_init_result(ws);
    return count;
}

uint64_t alloc_reshape_result(uint8_t type, unsigned rank, const uint64_t* shape, uint64_t room, Workspace* ws) {
    uint64_t count = alloc_shaped_result_in_room(type, rank, shape, room, ws);
    if (type == TYPE_NESTED) enter_scratch_mode(ws);
    return count;
}

void enter_scratch_mode(Workspace* ws) {
    ws->alloc_flags |= AF_SCRATCH;
    ws->scratch_next = ws->heap_top - 8;
    ws->scratch_limit = ws->stack_top;
}

void leave_scratch_mode(uint64_t result, Workspace* ws) {
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    set_block_size(ws, result, ws->scratch_next - result);
    ws->heap_top = ws->scratch_next + 8;
}

void reshape_fill(uint64_t count, Workspace* ws) {
    if (count == 0) return;
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t from = data_start(right, ws);
    uint64_t to = data_start(cursor_array(ws, RESULT_CURSOR_POS), ws);
    uint8_t type = array_type(ws, right);
    uint64_t have = cursor_at(ws, RIGHT_CURSOR_POS).count;
    if (have == 0) {
        fill_from_empty(to, count, type, right, ws);
        return;
    }
    if (type == TYPE_BOOL) {
        fill_bool(to, count, from, have, ws);
        return;
    }
    uint64_t size = element_size_of_type(type);
    uint64_t first = std::min(count, have) * size;
    copy_polled(to, from, first, ws);
    repeat_bytes(to, first, count * size, ws);
}

void copy_nested_items(uint64_t n, uint64_t source, Workspace* ws) {
    for (uint64_t i = 0; i < n; ++i) {
        ElementCursor& r = cursor_at(ws, RESULT_CURSOR_POS);
        ElementCursor& s = cursor_at(ws, source);
        uint64_t result = cursor_array(ws, RESULT_CURSOR_POS);
        uint64_t from = cursor_array(ws, source);
        uint64_t item = from + ws_u64(ws, from + s.position);
        uint64_t size = block_size(ws, item);
        if (ws->scratch_next + size + ITEM_COPY_RESERVE > ws->scratch_limit) ws_full_error(ws);
        ws_u64(ws, result + r.position) = r.word;
        std::memmove(ws_ptr(ws, result + r.word), ws_ptr(ws, item), size);
        r.word += size;
        ws->scratch_next += size;
        r.position += 8;
        --r.count;
        s.position += s.stride;
    }
}

void copy_bits(uint64_t destination, uint64_t destination_bit, uint64_t source, uint64_t source_bit, uint64_t n,
               Workspace* ws) {
    // The bits up to the destination's next word, then whole destination
    // words (each from at most two source words, every one of which holds
    // bits of the run), then the rest.
    uint64_t done = std::min<uint64_t>((64 - destination_bit % 64) % 64, n);
    if (done != 0)
        store_bits(destination, destination_bit, fetch_bits(source, source_bit, unsigned(done), ws), unsigned(done),
                   ws);
    uint64_t words = (n - done) / 64, p = source_bit + done;
    uint8_t* to = ws_ptr(ws, destination + 8 * ((destination_bit + done) / 64));
    const uint8_t* from = ws_ptr(ws, source + 8 * (p / 64));
    unsigned offset = unsigned(p % 64);
    if (offset == 0) {
        std::memcpy(to, from, 8 * words);
    } else {
        for (uint64_t i = 0; i < words; ++i) {
            uint64_t high, low;
            std::memcpy(&high, from + 8 * i, 8);
            std::memcpy(&low, from + 8 * i + 8, 8);
            uint64_t v = high << offset | low >> (64 - offset);
            std::memcpy(to + 8 * i, &v, 8);
        }
    }
    done += 64 * words;
    if (done < n) {
        unsigned k = unsigned(n - done);
        store_bits(destination, destination_bit + done, fetch_bits(source, source_bit + done, k, ws), k, ws);
    }
}

uint64_t top_bits_mask(unsigned k) { return k == 0 ? 0 : ~uint64_t(0) << (64 - k); }

uint64_t fetch_bits(uint64_t at, uint64_t p, unsigned k, Workspace* ws) {
    uint64_t word_at = at + 8 * (p / 64);
    unsigned offset = unsigned(p % 64);
    uint64_t v = ws_load<uint64_t>(ws, word_at) << offset;
    if (offset != 0 && offset + k > 64) v |= ws_load<uint64_t>(ws, word_at + 8) >> (64 - offset);
    return v & top_bits_mask(k);
}

void store_bits(uint64_t at, uint64_t p, uint64_t v, unsigned k, Workspace* ws) {
    uint64_t word_at = at + 8 * (p / 64);
    unsigned offset = unsigned(p % 64);
    uint64_t mask = top_bits_mask(k);
    if (offset == 0 && k == 64) {
        ws_store<uint64_t>(ws, word_at, v);
        return;
    }
    uint64_t old = ws_load<uint64_t>(ws, word_at);
    ws_store<uint64_t>(ws, word_at, (old & ~(mask >> offset)) | (v >> offset));
    if (offset + k > 64) {
        uint64_t next = ws_load<uint64_t>(ws, word_at + 8);
        ws_store<uint64_t>(ws, word_at + 8, (next & ~(mask << (64 - offset))) | (v << (64 - offset)));
    }
}

void gather_bit_slices(uint64_t to, uint64_t from, uint64_t count, uint64_t run, uint64_t first, uint64_t step,
                       Workspace* ws) {
    uint64_t since_poll = 0;
    if (run >= 64) {
        // The bits after the last run stay 0.
        if (count * run % 64 != 0) ws_store<uint64_t>(ws, to + 8 * (count * run / 64), 0);
        for (uint64_t k = 0; k < count; ++k) {
            copy_bits(to, k * run, from, first + k * step, run, ws);
            poll_after_elements(since_poll, run, ws);
        }
        return;
    }
    // The writer is a local the loops keep in registers.
    BitRunWriter out{&ws_u64(ws, to)};
    if (run == 1) {
        const unaligned_u64* source = &ws_u64(ws, from);
        for (uint64_t k = 0; k < count; k += 64) {
            unsigned m = unsigned(std::min<uint64_t>(64, count - k));
            uint64_t word = 0, p = first + k * step;
            for (unsigned j = 0; j < m; ++j, p += step) word = word << 1 | ((source[p >> 6] >> (~p & 63)) & 1);
            out.put(word << (64 - m), m);
            poll_after_elements(since_poll, m, ws);
        }
    } else {
        for (uint64_t k = 0; k < count; ++k) {
            out.put(fetch_bits(from, first + k * step, unsigned(run), ws), unsigned(run));
            poll_after_elements(since_poll, run, ws);
        }
    }
    out.finish();
}

void poll_after_elements(uint64_t& since_poll, uint64_t n, Workspace* ws) {
    since_poll += n;
    if (since_poll < POLL_ELEMENTS) return;
    since_poll = 0;
    // Every block polls: the countdown of the element counters' polls
    // would leave a thousand blocks between two.
    check_interrupt_within_line(ws);
}

// ------------------------------------------------------------ handlers

void prim_shape(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    unsigned rank = array_rank(ws, right);
    alloc_array(rank, 4, TYPE_INT, 0, ws)[0] = rank;
    uint64_t result = new_array_block(ws);
    std::memcpy(ws_ptr(ws, data_start(result, ws)), array_shape(ws, cursor_array(ws, RIGHT_CURSOR_POS)),
                8 * uint64_t(rank));
}

void prim_reshape(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    if (array_rank(ws, left) > 1) rank_error(ws);
    Shape shape;
    uint64_t n = cursor_at(ws, LEFT_CURSOR_POS).count;
    if (n > uint64_t(MAX_RANK)) system_limit_error_8(ws);
    shape.rank = unsigned(n);
    for (unsigned i = 0; i < shape.rank; ++i) {
        int64_t length = cursor_next_integer(LEFT_CURSOR_POS, ws);
        if (length < 0) domain_error(ws);
        shape.length[i] = uint64_t(length);
    }
    uint8_t type = array_type(ws, right);
    uint64_t room = repeated_items_room(shape_product(shape.length, shape.rank, ws), shape.rank, right, ws);
    uint64_t count = alloc_shaped_result_in_room(type, shape.rank, shape.length, room, ws);
    reshape_fill(count, ws);
    if (type == TYPE_NESTED) finish_nested_from_right(ws);
}

void prim_ravel_table(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    Shape in = shape_of(right, ws);
    Shape out;
    uint64_t axis_count;
    int32_t fraction;
    int64_t axis;
    uint64_t list;
    if (get_axis_info(axis_count, fraction, axis, list, flags, descriptor, ws)) {
        out.rank = 1;
        out.length[0] = array_element_count(ws, right);
    } else if (fraction == 1) {
        uint64_t at = uint64_t(axis + 1);
        if (at > in.rank) axis_error(ws);
        out = in;
        insert_unit_axis(out, at, ws);
    } else {
        uint64_t axes[MAX_RANK];
        uint64_t n = read_axis_list(axes, array_rank_field(ws, right), flags, descriptor, ws);
        out = in;
        if (n == 0) {
            insert_unit_axis(out, in.rank, ws);
        } else {
            for (uint64_t i = 1; i < n; ++i)
                if (axes[i] != axes[i - 1] + 1) axis_error(ws);
            uint64_t first = axes[0];
            out.length[first] = shape_product(in.length + first, unsigned(n), ws);
            std::copy(in.length + first + n, in.length + in.rank, out.length + first + 1);
            out.rank = in.rank - unsigned(n) + 1;
        }
    }

    right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint8_t type = array_type(ws, right);
    uint64_t count = cursor_at(ws, RIGHT_CURSOR_POS).count;
    uint64_t old_start = array_data_offset(ws, right);
    uint64_t bytes = type == TYPE_NESTED ? block_size(ws, right) - old_start : data_bytes_for(type, count);
    uint64_t extra = type == TYPE_NESTED ? bytes - 8 * count : 0;
    std::copy_n(out.length, out.rank, alloc_array(int64_t(count), 4 * out.rank, type, extra, ws));
    uint64_t result = new_array_block(ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t new_start = array_data_offset(ws, result);
    std::memcpy(ws_ptr(ws, result + new_start), ws_ptr(ws, right + old_start), bytes);
    if (type != TYPE_NESTED || new_start == old_start) return;
    // Item offsets count from the block's start: they move with the data.
    for (uint64_t i = 0; i < count; ++i) ws_u64(ws, result + new_start + 8 * i) += new_start - old_start;
}

namespace {

// Spare room given behind a vector that an append moves: half its size,
// and at least this many bytes, while the free space holds it (see
// growth_room_for).
constexpr uint64_t APPEND_SPARE_BYTES = 64;
// Element counts an in-place append leaves to the general path.
constexpr uint64_t APPEND_COUNT_LIMIT = uint64_t(1) << 56;

// Table entries for which a nested array's table gets room when an append
// lays it out anew: room for as many more items as it then holds, and at
// least this many.
constexpr uint64_t SPARE_TABLE_ENTRIES = 4;

bool is_plain_numeric_type(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// The catenation of a `from` array to a non-empty `to` array has `to`'s
// type: for a nested `to`, each item of a nested `from` becomes an item, or
// each element of a simple one a scalar item.
bool appends_without_new_type(uint8_t to, uint8_t from) {
    if (to == TYPE_NESTED) return from == TYPE_NESTED || from == TYPE_CHAR || is_plain_numeric_type(from);
    if (to == TYPE_CHAR) return from == TYPE_CHAR;
    return is_plain_numeric_type(to) && is_plain_numeric_type(from) && from <= to;
}

// A new block of `size` bytes with room behind it for later appends: its
// size covers both until `settle_grown_block` splits the room off.  The
// room shrinks as the free space does, so that a loop filling the
// workspace moves its array a bounded number of times before WS FULL.  0
// when the block would not fit even after a compaction (the general path
// then decides, and reports WS FULL itself when it must).  Every block
// may move.
uint64_t alloc_block_with_room(uint64_t size, Workspace* ws) {
    if (ws->heap_top - ws->freed_bytes + size + HEAP_MARGIN >= room_limit(ws)) return 0;
    return alloc_block(size + growth_room_for(size, APPEND_SPARE_BYTES, ws) - BLOCK_HEADER_BYTES, ws);
}

// Makes block b from alloc_block_with_room, `size` bytes of it filled, the
// value of the entry at `rel` (the old value is freed) and keeps the rest
// as its growth room.
void settle_grown_block(uint64_t b, uint64_t size, uint64_t rel, Workspace* ws) {
    give_block_to_symbol(b, rel, ws);
    if (block_size(ws, b) != size) split_off_growth_room(b, size, ws);
}

// Bytes the m elements of x take as items of a nested array: x's items'
// blocks, or a scalar item for each element of a simple x.  0 when an
// item is missing.
uint64_t appended_item_bytes(uint64_t x, uint64_t m, Workspace* ws) {
    if (array_type(ws, x) != TYPE_NESTED) return m * SCALAR_ITEM_BYTES;
    uint64_t table = x + array_data_offset(ws, x);
    uint64_t total = 0;
    for (uint64_t i = 0; i < m; ++i) {
        uint64_t offset = ws_u64(ws, table + 8 * i);
        if (offset == 0) return 0;
        total += block_size(ws, x + offset);
    }
    return total;
}

// Writes the m elements of x as items of the nested array v from `at` (an
// offset from v's start) on, entered in v's table from entry n on: copies
// of a nested x's items, or scalar items of a simple x's elements, as the
// general catenation lays them down.
void write_appended_items(uint64_t v, uint64_t n, uint64_t at, uint64_t x, uint64_t m, Workspace* ws) {
    uint64_t table = v + array_data_offset(ws, v) + 8 * n;
    uint64_t from = x + array_data_offset(ws, x);
    uint8_t type = array_type(ws, x);
    for (uint64_t i = 0; i < m; ++i) {
        ws_u64(ws, table + 8 * i) = at;
        uint64_t item = v + at;
        if (type == TYPE_NESTED) {
            uint64_t source = x + ws_u64(ws, from + 8 * i);
            uint64_t size = block_size(ws, source);
            std::memcpy(ws_ptr(ws, item), ws_ptr(ws, source), size);
            at += size;
            continue;
        }
        uint64_t word = type == TYPE_BOOL   ? uint64_t(bool_element(&ws_u64(ws, from), i)) << 63
                        : type == TYPE_CHAR ? uint64_t(ws_ref<uint8_t>(ws, from + i))
                                            : ws_load<uint64_t>(ws, from + 8 * i);
        write_scalar_item(item, type, word, ws);
        at += SCALAR_ITEM_BYTES;
    }
}

// Spare item room for a nested array of `total` items laid out anew in a
// block of `size` bytes: room for as many more entries as it holds (at
// least SPARE_TABLE_ENTRIES), as much as the free space gives growth room
// (growth_room_for); 0 when that is less than SPARE_ITEM_ROOM_LEAST.
uint64_t spare_table_bytes(uint64_t size, uint64_t total, Workspace* ws) {
    uint64_t spare = std::min(8 * std::max(total, SPARE_TABLE_ENTRIES),
                              growth_room_for(size, 8 * SPARE_TABLE_ENTRIES, ws));
    return spare >= SPARE_ITEM_ROOM_LEAST ? spare : 0;
}

// Lays the n items of the nested array v, the value of the entry at `rel`,
// out anew in a block with spare item room behind the table (while the
// free space gives it) and room at its end, and appends x's m elements as
// items after them: the items are copied once, in table order.  Returns
// the new block, or 0 with nothing changed.
uint64_t lay_out_with_spare_room(uint64_t rel, uint64_t right_slot, uint64_t n, uint64_t m, uint64_t added,
                                 Workspace* ws) {
    uint64_t v = symbol_at(ws, rel).value;
    uint64_t table = array_data_offset(ws, v);
    uint64_t items = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t offset = ws_u64(ws, v + table + 8 * i);
        if (offset == 0) return 0;
        items += block_size(ws, v + offset);
    }
    uint64_t total = n + m;
    uint64_t entries_end = table + 8 * total;
    uint64_t spare = spare_table_bytes(entries_end + items + added, total, ws);
    uint64_t first = entries_end + spare;
    uint64_t size = first + items + added;
    uint64_t b = alloc_block_with_room(size, ws);
    if (b == 0) return 0;
    v = symbol_at(ws, rel).value;
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA), ws_ptr(ws, v + BLOCK_DATA), table - BLOCK_DATA);
    uint64_t at = first;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t offset = ws_u64(ws, v + table + 8 * i);
        uint64_t item_size = block_size(ws, v + offset);
        std::memcpy(ws_ptr(ws, b + at), ws_ptr(ws, v + offset), item_size);
        ws_u64(ws, b + table + 8 * i) = at;
        at += item_size;
    }
    write_appended_items(b, n, at, ws_u64(ws, right_slot), m, ws);
    if (spare != 0) block_flags(ws, b) |= BF_SPARE_ITEM_ROOM;
    settle_grown_block(b, size, rel, ws);
    return b;
}

// The append that the free space cannot take where V stands, left to the
// general catenation, which makes V's copy beside V: V first gives back
// its spare item room, which no append fills now, so that WS FULL comes
// where it would for V laid out without that room.  Always false.
bool leave_append_for_want_of_room(uint64_t rel, Workspace* ws) {
    close_spare_item_room(symbol_at(ws, rel).value, ws);
    return false;
}

// V←V,X on a nested V: X's elements become items after V's last.  Their
// table entries take the spare item room when it holds them (the items go
// at the block's end, which grows into the room behind it, or moves once
// into a block with room to spare); otherwise V is laid out anew with
// room for as many more entries as it then has, so that a run of appends
// copies V's items a logarithmic number of times.
bool append_items_in_place(uint64_t rel, uint64_t right_slot, uint64_t n, uint64_t m, Workspace* ws) {
    uint64_t added = appended_item_bytes(ws_u64(ws, right_slot), m, ws);
    if (added == 0) return false;
    uint64_t v = symbol_at(ws, rel).value;
    uint64_t room = spare_item_room(ws, v);
    uint64_t entries = 8 * m;
    if (room != entries && room < entries + SPARE_ITEM_ROOM_LEAST) {
        if (lay_out_with_spare_room(rel, right_slot, n, m, added, ws) != 0) return true;
        return leave_append_for_want_of_room(rel, ws);
    }
    uint64_t end = block_size(ws, v);
    if (!grow_block_in_place(v, end + added, ws)) {
        uint64_t moved = alloc_block_with_room(end + added, ws);
        if (moved == 0) return leave_append_for_want_of_room(rel, ws);
        v = symbol_at(ws, rel).value;
        std::memcpy(ws_ptr(ws, moved + BLOCK_DATA), ws_ptr(ws, v + BLOCK_DATA), end - BLOCK_DATA);
        block_flags(ws, moved) |= BF_SPARE_ITEM_ROOM;
        settle_grown_block(moved, end + added, rel, ws);
        v = moved;
    }
    write_appended_items(v, n, end, ws_u64(ws, right_slot), m, ws);
    if (room == entries) block_flags(ws, v) &= uint8_t(~BF_SPARE_ITEM_ROOM);
    return true;
}

// Grows V's block (the value of the entry at `rel`) to `size` bytes where it
// stands, or moves V once into a block with room behind it.  Returns V's
// block, or 0 with nothing changed.
uint64_t grow_named_array(uint64_t rel, uint64_t size, Workspace* ws) {
    uint64_t v = symbol_at(ws, rel).value;
    if (grow_block_in_place(v, size, ws)) return v;
    uint64_t moved = alloc_block_with_room(size, ws);
    if (moved == 0) return 0;
    v = symbol_at(ws, rel).value;
    std::memcpy(ws_ptr(ws, moved + BLOCK_DATA), ws_ptr(ws, v + BLOCK_DATA), block_size(ws, v) - BLOCK_HEADER_BYTES);
    settle_grown_block(moved, size, rel, ws);
    return moved;
}

// The `bytes` bytes of X's elements written behind V's n elements of
// `unit` bytes, V's data starting `data` bytes into its block, and V's
// length made n + m.
[[gnu::always_inline]] inline void write_plain_tail(uint64_t v, uint64_t data, uint64_t n, uint64_t unit, uint64_t x,
                                                    uint64_t m, Workspace* ws) {
    copy_bytes(ws_ptr(ws, v + data + unit * n), array_data(ws, x), unit * m);
    array_shape(ws, v)[0] = n + m;
}

// V←V,X with V a vector of characters, integers or floats and X a scalar
// or vector of V's type, the append of a loop: X's bytes go behind V's
// and V's length grows, nothing else of V changes.
bool append_to_plain_vector(uint64_t rel, uint64_t right_slot, Workspace* ws) {
    uint64_t v = symbol_at(ws, rel).value;
    uint64_t x = ws_u64(ws, right_slot);
    uint64_t n = array_shape(ws, v)[0];
    uint64_t m = array_rank(ws, x) == 0 ? 1 : array_shape(ws, x)[0];
    if (n == 0 || m == 0 || n >= APPEND_COUNT_LIMIT || m >= APPEND_COUNT_LIMIT) return false;
    uint64_t unit = array_type(ws, v) == TYPE_CHAR ? 1 : 8;
    uint64_t data = array_data_offset(ws, v);
    v = grow_named_array(rel, block_size_for(data - BLOCK_DATA + unit * (n + m)), ws);
    if (v == 0) return false;
    // The move may have moved X too.
    write_plain_tail(v, data, n, unit, ws_u64(ws, right_slot), m, ws);
    return true;
}

}  // namespace

void write_appended_elements(uint64_t v, uint64_t n, uint64_t x, uint64_t m, Workspace* ws) {
    uint8_t type = array_type(ws, v);
    uint8_t from = array_type(ws, x);
    uint64_t to_at = v + array_data_offset(ws, v);
    uint64_t from_at = x + array_data_offset(ws, x);
    if (type == from && type != TYPE_BOOL) {
        uint64_t unit = element_size_of_type(type);
        std::memcpy(ws_ptr(ws, to_at + unit * n), ws_ptr(ws, from_at), unit * m);
        return;
    }
    const unaligned_u64* bits = &ws_u64(ws, from_at);
    if (type == TYPE_BOOL) {
        unaligned_u64* words = &ws_u64(ws, to_at);
        for (uint64_t i = 0; i < m; ++i) set_bool_element(words, n + i, bool_element(bits, i));
        uint64_t end = n + m;
        if (end % 64 != 0) words[end / 64] &= ~(~uint64_t(0) >> (end % 64));
        return;
    }
    for (uint64_t i = 0; i < m; ++i) {
        int64_t k = from == TYPE_BOOL ? int64_t(bool_element(bits, i)) : ws_load<int64_t>(ws, from_at + 8 * i);
        if (type == TYPE_FLOAT)
            ws_store<double>(ws, to_at + 8 * (n + i), double(k));
        else
            ws_store<int64_t>(ws, to_at + 8 * (n + i), k);
    }
}

bool append_to_named_array(uint64_t rel, uint64_t right_slot, bool first_axis, Workspace* ws) {
    uint64_t v = symbol_at(ws, rel).value;
    uint64_t x = ws_u64(ws, right_slot);
    uint8_t type = array_type(ws, v);
    unsigned rank = array_rank(ws, v);
    unsigned x_rank = array_rank(ws, x);
    if (rank == 1 && x_rank <= 1 && array_type(ws, x) == type &&
        (type == TYPE_CHAR || type == TYPE_INT || type == TYPE_FLOAT))
        return append_to_plain_vector(rel, right_slot, ws);
    if (rank == 0 || !appends_without_new_type(type, array_type(ws, x))) return false;
    // Along the last axis only a vector grows at the end of its ravel; along
    // the first axis X is one cell (a major cell's shape) or a block of
    // cells with V's cell shape.
    if (rank == 1 ? x_rank > 1 : !first_axis || x_rank + 1 < rank || x_rank > rank) return false;
    const uint64_t* shape = array_shape(ws, v);
    const uint64_t* x_shape = array_shape(ws, x);
    unsigned x_skip = x_rank - (rank - 1);
    for (unsigned k = 1; rank > 1 && k < rank; ++k)
        if (x_shape[x_skip + k - 1] != shape[k]) return false;
    uint64_t rows = rank == 1 || x_rank < rank ? 1 : x_shape[0];
    uint64_t n = array_element_count(ws, v);
    uint64_t m = array_element_count(ws, x);
    if (n == 0 || m == 0 || n >= APPEND_COUNT_LIMIT || m >= APPEND_COUNT_LIMIT) return false;
    if (rank == 1) rows = m;
    if (type == TYPE_NESTED) {
        if (!append_items_in_place(rel, right_slot, n, m, ws)) return false;
        array_shape(ws, symbol_at(ws, rel).value)[0] += rows;
        return true;
    }
    uint64_t total = n + m;
    v = grow_named_array(rel, block_size_for(array_data_offset(ws, v) - BLOCK_DATA + data_bytes_for(type, total)), ws);
    if (v == 0) return false;
    write_appended_elements(v, n, ws_u64(ws, right_slot), m, ws);
    array_shape(ws, v)[0] += rows;
    return true;
}

[[gnu::hot]] bool append_constant_in_place(uint64_t rel, uint64_t type_pos, Workspace* ws) {
    // The constant's type byte is its array's type, characters in double
    // quotes aside.
    static_assert(unsigned(CONST_QUOTED) == TYPE_CHAR && unsigned(CONST_INTEGER) == TYPE_INT &&
                  unsigned(CONST_FLOAT) == TYPE_FLOAT);
    uint64_t v = symbol_at(ws, rel).value;
    uint32_t head = array_header_word(ws, v);
    uint8_t type = header_type(head);
    uint8_t constant = ws_ref<uint8_t>(ws, type_pos);
    if (header_rank_field(head) != 4 || (type != TYPE_CHAR && type != TYPE_INT && type != TYPE_FLOAT) ||
        (constant != type && !(constant == CONST_DOUBLE_QUOTED && type == TYPE_CHAR)))
        return false;
    uint64_t n = array_shape(ws, v)[0];
    // A count's escape stands for more elements than a listed block holds,
    // which pass_constant_block leaves.
    uint64_t m = ws_load<uint16_t>(ws, type_pos - 2);
    if (n == 0 || m == 0 || m == STATEMENT_LONG_ESCAPE || n >= APPEND_COUNT_LIMIT) return false;
    uint64_t unit = type == TYPE_CHAR ? 1 : 8;
    // The constant's block, made and given up as the catenation's in-place
    // road makes and gives it up; between the two, V grows where it stands
    // as it would with the block made, and where it could not (the block
    // would stand right behind it at the heap top, or V must move) the
    // general road is left to make it.
    uint64_t x = pass_constant_block(type, m, type_pos - 2 - unit * m, ws);
    if (x == 0 || (x == ws->heap_top && v + block_size(ws, v) + 8 == x)) return false;
    uint64_t data = ARRAY_SHAPE + 8;
    if (!grow_block_in_place(v, block_size_for(data - BLOCK_DATA + unit * (n + m)), ws)) return false;
    write_plain_tail(v, data, n, unit, x, m, ws);
    return true;
}

void prim_catenate(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_marked_argument(ws);
    uint8_t left_type = array_type(ws, left);
    uint8_t right_type = array_type(ws, right);
    Shape ls = shape_of(left, ws);
    Shape rs = shape_of(right, ws);
    bool any_axis = descriptor_axis(ws, descriptor) || descriptor_fraction(ws, descriptor) || (flags & EF_AXIS_LIST);
    if (left_type == right_type && left_type != TYPE_BOOL && left_type != TYPE_NESTED && ls.rank <= 1 &&
        rs.rank <= 1 && !any_axis) {
        catenate_vectors(left_type, ws);
        return;
    }

    unsigned larger = std::max(ls.rank, rs.rank);
    uint64_t axis_count;
    int32_t fraction;
    int64_t axis;
    uint64_t list;
    bool laminate;
    if (get_axis_info(axis_count, fraction, axis, list, flags, descriptor, ws)) {
        laminate = larger == 0;
        axis = laminate ? -1 : flags & EF_FIRST_AXIS ? 0 : int64_t(larger) - 1;
    } else {
        // A fractional axis below the first (index −1) laminates in front.
        if (fraction == -1 || axis >= int64_t(larger)) axis_error(ws);
        laminate = fraction == 1;
        if (!laminate && axis < 0) axis_error(ws);
    }

    uint64_t a = uint64_t(axis + (laminate ? 1 : 0));
    if (laminate) {
        if (ls.rank != 0 && rs.rank != 0) {
            if (ls.rank != rs.rank) rank_error(ws);
            if (!std::equal(ls.length, ls.length + ls.rank, rs.length)) length_error(ws);
        }
        if (ls.rank == 0 && rs.rank == 0) {
            // Two scalars: a two-element vector.
            ls.rank = rs.rank = 1;
            ls.length[0] = rs.length[0] = 1;
        } else {
            if (ls.rank != 0) insert_unit_axis(ls, a, ws);
            if (rs.rank != 0) insert_unit_axis(rs, a, ws);
        }
    }

    Shape result;
    uint64_t left_along;
    uint64_t right_along;
    if (ls.rank == rs.rank) {
        for (unsigned i = 0; i < ls.rank; ++i)
            if (i != a && ls.length[i] != rs.length[i]) length_error(ws);
        result = ls;
        left_along = ls.length[a];
        right_along = rs.length[a];
        if (left_along + right_along > uint64_t(INT64_MAX)) ws_full_error(ws);
        result.length[a] = left_along + right_along;
    } else {
        bool left_high = ls.rank > rs.rank;
        const Shape& high = left_high ? ls : rs;
        const Shape& low = left_high ? rs : ls;
        if (low.rank != 0) {
            if (high.rank != low.rank + 1) rank_error(ws);
            if (!equal_without_axis(high, a, low)) length_error(ws);
        }
        result = high;
        if (high.length[a] >= uint64_t(INT64_MAX)) ws_full_error(ws);
        result.length[a] = high.length[a] + 1;
        left_along = left_high ? high.length[a] : 1;
        right_along = left_high ? 1 : high.length[a];
    }

    uint8_t type = left_along == 0   ? right_type
                   : right_along == 0 ? left_type
                                      : catenated_type(left_type, right_type);
    uint64_t count = shape_product(result.length, result.rank, ws);
    if (count == 0) type = right_type;
    uint64_t table = new_block_room(ARRAY_SHAPE + 8 * uint64_t(result.rank) + room_for(count, 16));
    uint64_t room = 2 * table + catenated_items_room(count, LEFT_CURSOR_POS, ws) +
                    catenated_items_room(count, RIGHT_CURSOR_POS, ws) + ITEM_COPY_RESERVE;
    count = alloc_reshape_result(type, result.rank, result.length, room, ws);
    uint64_t block = cursor_array(ws, RESULT_CURSOR_POS);

    if (count == 0) {
        if (type == TYPE_NESTED) lay_down_right_prototype(ws);
    } else if (left_along == 0 || right_along == 0) {
        catenate_alone(count, left_along == 0 ? RIGHT_CURSOR_POS : LEFT_CURSOR_POS, ws);
    } else {
        uint64_t cell = 1;
        for (unsigned i = unsigned(a) + 1; i < result.rank; ++i) cell *= result.length[i];
        if (type == TYPE_BOOL && left_type == TYPE_BOOL && right_type == TYPE_BOOL) {
            catenate_bits(left_along * cell, right_along * cell, count, ws);
            return;
        }
        uint64_t since_poll = 0;
        for (;;) {
            if (catenate_run(left_along * cell, LEFT_CURSOR_POS, ws)) system_error_at(UNIT, LOC_LEFT_RUN_COMPLETES, ws);
            if (catenate_run(right_along * cell, RIGHT_CURSOR_POS, ws)) break;
            poll_after_elements(since_poll, (left_along + right_along) * cell, ws);
        }
    }
    if (type == TYPE_NESTED) leave_scratch_mode(block, ws);
}
