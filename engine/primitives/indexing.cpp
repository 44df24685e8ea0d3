// Bracket indexing, the index walk, dyadic ⌷ and the brackets after a
// function.
//
// A selection never converts: the result has the indexed array's type, and
// a nested result first refers to the indexed array's items by their
// offsets and is then finished as a gathered result, which also turns a
// selection of simple scalars into a simple array.
#include "engine/primitives/indexing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/multiversion.h"
#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/indexed_assignment.h"
#include "engine/primitives/marked_positions.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

// A Boolean scalar's element is the top bit of its data word.
constexpr uint64_t FIRST_BIT = uint64_t(1) << 63;

// Axis numbers a bracket after a function may give, counted from 1.
constexpr uint64_t AXIS_LIMIT = 63;
// The file primitives ⍐ ⍗ ⍇ ⍈ take a number up to this in brackets.
constexpr int64_t FILE_UNIT_LIMIT = 32767;
constexpr unsigned FILE_PRIMITIVE_INDICES[] = {7, 9, 11, 12};

// The axis field of a function item: bytes 2 and 3 of its value.
constexpr unsigned AXIS_FIELD_SHIFT = 16;
constexpr uint64_t AXIS_FIELD_MASK = uint64_t(0xFFFF) << AXIS_FIELD_SHIFT;
constexpr uint64_t FRACTION_FLAG = uint64_t(1) << 8;

// ------------------------------------------------------------ index values

bool is_index_type(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// Index value j of a position, less ⎕IO, checked against the axis length.
uint64_t index_value(const IndexPosition& at, uint64_t j, int origin, Workspace* ws) {
    uint64_t value;
    switch (at.type) {
        case 0: return j;
        case TYPE_BOOL:
            value = uint64_t(bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, at.data)), j)) - uint64_t(origin);
            break;
        default: {
            int64_t v;
            if (at.type == TYPE_INT) {
                v = ws_load<int64_t>(ws, at.data + 8 * j);
            } else if (double_words_to_integer(ws_load<double>(ws, at.data + 8 * j), v) == 0) {
                domain_error(ws);
            }
            if (v < 0) index_error(ws);
            value = uint64_t(v) - uint64_t(origin);
            break;
        }
    }
    if (value >= at.length) index_error(ws);
    return value;
}

// ------------------------------------------------------------ selection

bool is_indexable_type(uint8_t type) {
    switch (type) {
        case TYPE_BOOL: case TYPE_INT: case TYPE_FLOAT: case TYPE_CHAR:
        case TYPE_WIDE: case TYPE_REF: case TYPE_NESTED: return true;
        default: return false;
    }
}

// Vector indexed by one integer array: each block of indices is checked by
// its largest position, then moved without a test per element.
template <class T>
void gather_elements(T* result, const T* source, const int64_t* index, uint64_t n, uint64_t length, int origin,
                     Workspace* ws) {
    for (uint64_t k0 = 0; k0 < n; k0 += INDEX_CHECK_BLOCK) {
        uint64_t m = std::min(INDEX_CHECK_BLOCK, n - k0);
        const int64_t* at = index + k0;
        multiversioned(&check_integer_indices)(at, m, length, origin, ws);
        for (uint64_t k = 0; k < m; ++k) result[k0 + k] = source[uint64_t(at[k]) - uint64_t(origin)];
    }
}

// Appends the bits at base + index[k] − origin of `source` for the n
// indices (checked), 64 to a word.  The loop's writer is a local kept in
// registers: a store through the writer's own pointer could otherwise
// change its fields for all the compiler knows.
inline void put_indexed_bits(BitRunWriter& writer, const unaligned_u64* source, uint64_t base, const int64_t* index,
                             uint64_t n, uint64_t origin) {
    BitRunWriter out = writer;
    base -= origin;
    for (uint64_t k = 0; k < n; k += 64) {
        unsigned m = unsigned(std::min<uint64_t>(64, n - k));
        uint64_t word = 0;
        for (unsigned j = 0; j < m; ++j) {
            uint64_t p = base + uint64_t(index[k + j]);
            word = word << 1 | ((source[p >> 6] >> (~p & 63)) & 1);
        }
        out.put(word << (64 - m), m);
    }
    writer = out;
}

// Each index is tested as its bit is read: a pass checking a block of
// indices first, as gather_elements does, costs more than it saves here.
void gather_bits(unaligned_u64* result, const unaligned_u64* source, const int64_t* index, uint64_t n,
                 uint64_t length, int origin, Workspace* ws) {
    uint64_t word = 0;
    for (uint64_t k = 0; k < n; ++k) {
        uint64_t p = uint64_t(index[k]) - uint64_t(origin);
        if (p >= length) index_error(ws);
        word = word << 1 | uint64_t(bool_element(source, p));
        if ((k & 63) == 63) {
            result[k >> 6] = word;
            word = 0;
        }
    }
    if (n & 63) result[n >> 6] = word << (64 - (n & 63));
}

struct Wide {
    uint8_t bytes[16];
};

void gather_fast(uint8_t type, uint8_t* result, const uint8_t* source, const int64_t* index, uint64_t n,
                 uint64_t length, int origin, Workspace* ws) {
    switch (type) {
        case TYPE_BOOL:
            gather_bits(reinterpret_cast<unaligned_u64*>(result), reinterpret_cast<const unaligned_u64*>(source), index,
                        n, length, origin, ws);
            return;
        case TYPE_CHAR: gather_elements(result, source, index, n, length, origin, ws); return;
        case TYPE_WIDE:
            gather_elements(reinterpret_cast<Wide*>(result), reinterpret_cast<const Wide*>(source), index, n, length,
                            origin, ws);
            return;
        default:
            gather_elements(reinterpret_cast<uint64_t*>(result), reinterpret_cast<const uint64_t*>(source), index, n,
                            length, origin, ws);
            return;
    }
}

// Whether the n integers at `index` count up by one from a position
// (returned in `start`) whose run lies within an axis of `length`.
bool counts_up_by_one(const int64_t* index, uint64_t n, uint64_t length, int origin, uint64_t& start) {
    start = uint64_t(index[0]) - uint64_t(origin);
    if (start >= length || length - start < n) return false;
    uint64_t steps = 0;
    for (uint64_t k = 0; k < n; ++k) steps |= (uint64_t(index[k]) - uint64_t(index[0])) ^ k;
    return steps == 0;
}

// The walk taken a run at a time: the elements that the last index
// position gives for one choice of the others.  An elided last position,
// or an integer one that counts up by one, gives a block move, any other
// integer one a checked gather, any other index the values one by one.
template <class T>
void gather_runs(T* result, const T* source, IndexWalk& walk, Workspace* ws) {
    const IndexPosition& end = walk.axes[walk.positions - 1];
    uint64_t run = end.count;
    uint64_t since_poll = 0;
    uint64_t start = 0;
    bool consecutive = end.type == TYPE_INT && run != 0 &&
                       counts_up_by_one(reinterpret_cast<const int64_t*>(ws_ptr(ws, end.data)), run, end.length,
                                        walk.origin, start);
    for (uint64_t k = 0; k < walk.total; k += run) {
        const T* from = source + next_index_run(walk, ws);
        T* to = result + k;
        if (end.type == 0) {
            std::copy_n(from, run, to);
        } else if (consecutive) {
            std::copy_n(from + start, run, to);
        } else if (end.type == TYPE_INT) {
            gather_elements(to, from, reinterpret_cast<const int64_t*>(ws_ptr(ws, end.data)), run, end.length,
                            walk.origin, ws);
        } else {
            for (uint64_t j = 0; j < run; ++j) to[j] = from[index_value(end, j, walk.origin, ws)];
        }
        poll_after_elements(since_poll, run, ws);
    }
}

// The Boolean form of gather_runs, for a last index position that is
// elided or of integers: runs of consecutive bits go as runs (see
// gather_bit_slices when every other position is elided, else a word at a
// time by copy_bits), any other integer indices by reads assembled into
// words.  False, with nothing done, for any other last position.
bool gather_bit_runs(uint8_t* result, const uint8_t* source, IndexWalk& walk, Workspace* ws) {
    const IndexPosition& end = walk.axes[walk.positions - 1];
    if (end.type != 0 && end.type != TYPE_INT) return false;
    uint64_t run = end.count;
    uint64_t start = 0;
    const int64_t* index = end.type == TYPE_INT ? reinterpret_cast<const int64_t*>(ws_ptr(ws, end.data)) : nullptr;
    bool consecutive = end.type == 0 || counts_up_by_one(index, run, end.length, walk.origin, start);
    // With every other position elided the runs start a row apart.
    bool rows_in_order = true;
    for (unsigned k = 0; k + 1 < walk.positions; ++k) rows_in_order = rows_in_order && walk.axes[k].type == 0;
    uint64_t runs = walk.total / run;
    uint64_t to = ws_offset_of(ws, result), from = ws_offset_of(ws, source), since_poll = 0;
    if (consecutive && rows_in_order) {
        gather_bit_slices(to, from, runs, run, start, end.length, ws);
        return true;
    }
    if (consecutive) {
        // The bits after the last element stay 0.
        if (walk.total % 64 != 0) ws_store<uint64_t>(ws, to + 8 * (walk.total / 64), 0);
        for (uint64_t k = 0; k < walk.total; k += run) {
            copy_bits(to, k, from, next_index_run(walk, ws) + start, run, ws);
            poll_after_elements(since_poll, run, ws);
        }
        return true;
    }
    // The other positions' errors for the first run come before the last
    // position's.
    uint64_t row = 0;
    auto next_run = [&] { return rows_in_order ? end.length * row++ : next_index_run(walk, ws); };
    uint64_t first = next_run();
    multiversioned(&check_integer_indices)(index, run, end.length, walk.origin, ws);
    BitRunWriter out{reinterpret_cast<unaligned_u64*>(result)};
    for (uint64_t r = 0; r < runs; ++r) {
        put_indexed_bits(out, reinterpret_cast<const unaligned_u64*>(source), r == 0 ? first : next_run(), index, run,
                         uint64_t(walk.origin));
        poll_after_elements(since_poll, run, ws);
    }
    out.finish();
    return true;
}

// Every result element through the walk.
void gather_walked(uint8_t type, uint8_t* result, const uint8_t* source, IndexWalk& walk, Workspace* ws) {
    uint64_t n = walk.total;
    if (type == TYPE_BOOL && !walk.list_mode && gather_bit_runs(result, source, walk, ws)) return;
    if (type == TYPE_BOOL) {
        uint64_t* words = reinterpret_cast<uint64_t*>(result);
        const uint64_t* bits = reinterpret_cast<const uint64_t*>(source);
        uint64_t word = 0;
        for (uint64_t k = 0; k < n; ++k) {
            poll_element_counter(k + 1, ws);
            word = word << 1 | uint64_t(bool_element(bits, next_index_position(walk, ws)));
            if ((k & 63) == 63) {
                words[k >> 6] = word;
                word = 0;
            }
        }
        if (n & 63) words[n >> 6] = word << (64 - (n & 63));
        return;
    }
    uint64_t size = element_size_of_type(type);
    if (!walk.list_mode && size == 8) {
        gather_runs(reinterpret_cast<uint64_t*>(result), reinterpret_cast<const uint64_t*>(source), walk, ws);
        return;
    }
    if (!walk.list_mode && size == 1) {
        gather_runs(result, source, walk, ws);
        return;
    }
    for (uint64_t k = 0; k < n; ++k) {
        poll_element_counter(k + 1, ws);
        std::memcpy(result + size * k, source + size * next_index_position(walk, ws), size);
    }
}

// Pushes A[list]: the array and the index list are held at the two slots,
// and the list's one index array at `held_index_slot` when that is not 0
// (a list holding the index's header alone, see read_index_from).
void select_by_index_list(uint64_t array_slot, uint64_t list_slot, uint64_t held_index_slot, Workspace* ws) {
    uint64_t a = ws_u64(ws, array_slot);
    uint8_t type = array_type(ws, a);
    if (!is_indexable_type(type)) nonce_error(ws);
    if (array_rank(ws, a) == 0) rank_error(ws);
    IndexWalk walk;
    begin_index_walk(walk, list_slot, array_slot, ws);
    if (held_index_slot != 0) read_index_from(walk, held_index_slot, ws);
    uint64_t* shape = alloc_final_array(int64_t(walk.total), 4 * walk.result_rank, type, 0, ws);
    std::memcpy(shape, walk.result_shape, 8 * uint64_t(walk.result_rank));
    uint64_t result = new_array_block(ws);
    if (type == TYPE_NESTED) cursor_init_result(ws);
    bind_index_walk(walk, ws);
    a = ws_u64(ws, array_slot);
    uint8_t* data = array_data(ws, result);
    const uint8_t* source = array_data(ws, a);
    if (walk.total != 0) {
        const IndexPosition& only = walk.axes[0];
        if (walk.positions == 1 && only.type == TYPE_INT)
            gather_fast(type, data, source, reinterpret_cast<const int64_t*>(ws_ptr(ws, only.data)), walk.total,
                        only.length, walk.origin, ws);
        else
            gather_walked(type, data, source, walk, ws);
    }
    if (type == TYPE_NESTED) finish_nested_result(array_slot, ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// The word that holds the block of a value or name item (VALUE ERROR for
// an item without a value).
uint64_t item_slot(uint64_t item, Workspace* ws) {
    item_value_block(item, ws);
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it)) return item + 8;
    return SYSVAR_TABLE_POS + token_position(uint16_t(it.value)) + offsetof(SymbolEntry, value);
}

// The result on top of the stack takes the place of the item at `slot_item`
// (whose block, if any, was freed); the stack top becomes that item.
void result_into(uint64_t slot_item, uint8_t subtag, Workspace* ws) {
    StackItem result = top_item(ws);
    StackItem& it = ws_item(ws, slot_item);
    it.tag = result.tag;
    it.subtag = subtag;
    it.value = result.value;
    adopt_block(slot_item, result.value, ws);
    ws->stack_top = slot_item;
}

// ------------------------------------------------------------ axes after a function

bool is_file_primitive(const StackItem& function) {
    if (item_class(function) != CLASS_PRIMITIVE) return false;
    unsigned index = (function.value & 0xFF) >> 1;
    for (unsigned f : FILE_PRIMITIVE_INDICES)
        if (f == index) return true;
    return false;
}

// Value j of a bracket after a function as an integer (DOMAIN ERROR when
// it is not one).
int64_t bracket_integer(uint64_t values, uint64_t j, Workspace* ws) {
    const uint8_t* data = array_data(ws, values);
    switch (array_type(ws, values)) {
        case TYPE_BOOL: return bool_element(reinterpret_cast<const uint64_t*>(data), j);
        case TYPE_INT: return ws_load<int64_t>(ws, ws_offset_of(ws, data) + 8 * j);
        case TYPE_FLOAT: {
            int64_t v;
            if (double_words_to_integer(ws_load<double>(ws, ws_offset_of(ws, data) + 8 * j), v) == 0) domain_error(ws);
            return v;
        }
        default: domain_error(ws);
    }
}

// Writes the bracket's values at `list` as an axis list: a count, then each
// value counted from 1.  AXIS ERROR for a value beyond 63.
void write_axis_list(uint64_t list, uint64_t values, Workspace* ws) {
    uint64_t n = array_element_count(ws, values);
    uint64_t shift = index_origin(ws) == 0 ? 1 : 0;
    ws_u64(ws, list) = n;
    for (uint64_t j = 0; j < n; ++j) {
        uint64_t axis = uint64_t(bracket_integer(values, j, ws)) + shift;
        if (axis > AXIS_LIMIT) axis_error(ws);
        ws_u64(ws, list + 8 + 8 * j) = axis;
    }
}

// The values of a bracket after a function (its list's one position).
uint64_t bracket_values(uint64_t list_item, Workspace* ws) {
    uint64_t list = item_value_block(list_item, ws);
    return list + ws_u64(ws, list + array_data_offset(ws, list));
}

// The bracket's values become the axis list of the function item: a derived
// item's record is copied with the list appended after its old end, any
// other function is wrapped in a new record with the list at its end.
void attach_axis_list(uint64_t function_item, uint64_t list_item, Workspace* ws) {
    uint64_t n = array_element_count(ws, bracket_values(list_item, ws));
    uint64_t list_bytes = 8 + 8 * n;
    uint64_t list_at;
    if (item_class(ws_item(ws, function_item)) == CLASS_DERIVED) {
        uint64_t old = ws_item(ws, function_item).value;
        if (ws_u64(ws, old + DR_FUNCTION_AXIS) != 0) axis_error(ws);
        list_at = block_size(ws, old);
        uint64_t record = alloc_block(list_at + list_bytes - BLOCK_HEADER_BYTES, ws);
        old = ws_item(ws, function_item).value;
        std::memcpy(ws_ptr(ws, record + BLOCK_DATA), ws_ptr(ws, old + BLOCK_DATA), list_at - BLOCK_HEADER_BYTES);
        free_block(old, ws);
        adopt_block(function_item, record, ws);
    } else {
        list_at = DR_EMBEDDED;
        make_item_reference_block(function_item, list_bytes, ws);
        ws_item(ws, function_item).subtag = 0;
    }
    uint64_t record = ws_item(ws, function_item).value;
    ws_u64(ws, record + DR_FUNCTION_AXIS) = list_at;
    write_axis_list(record + list_at, bracket_values(list_item, ws), ws);
}

// A single value as the function's axis field.
uint64_t single_axis_field(const StackItem& function, uint64_t values, Workspace* ws) {
    if (is_file_primitive(function)) {
        int64_t v = bracket_integer(values, 0, ws);
        if (v < 0 || v > FILE_UNIT_LIMIT) domain_error(ws);
        return uint64_t(v);
    }
    uint64_t shift = index_origin(ws) == 0 ? 1 : 0;
    int64_t whole;
    uint64_t fraction = 0;
    if (array_type(ws, values) == TYPE_FLOAT) {
        double v = ws_load<double>(ws, values + array_data_offset(ws, values));
        if (v < 0) axis_error(ws);
        if (double_words_to_integer(v, whole) == 0) {
            if (v >= double(AXIS_LIMIT + 1)) axis_error(ws);
            whole = int64_t(v);
            fraction = FRACTION_FLAG;
        }
    } else {
        whole = bracket_integer(values, 0, ws);
    }
    if (whole < 0) axis_error(ws);
    uint64_t axis = uint64_t(whole) + shift;
    if (axis > AXIS_LIMIT) axis_error(ws);
    if (axis == 0 && fraction == 0) axis_error(ws);
    return axis | fraction;
}

// ------------------------------------------------------------ ⌷

// The simple left argument of ⌷ as the position of one element of A.
uint64_t squad_position(uint64_t left, uint64_t a, Workspace* ws) {
    uint64_t n = array_element_count(ws, left);
    unsigned rank = array_rank(ws, a);
    if (array_rank(ws, left) > 1) rank_error(ws);
    if (n > uint64_t(MAX_RANK)) index_error(ws);
    if (n != rank) rank_error(ws);
    int origin = index_origin(ws);
    const uint64_t* shape = array_shape(ws, a);
    uint64_t position = 0;
    for (unsigned k = 0; k < rank; ++k) {
        uint64_t v = uint64_t(bracket_integer(left, k, ws)) - uint64_t(origin);
        if (v >= shape[k]) index_error(ws);
        position = position * shape[k] + v;
    }
    return position;
}

// Pushes a scalar holding element p of the simple array held at the slot.
void push_element(uint64_t array_slot, uint64_t p, Workspace* ws) {
    uint8_t type = array_type(ws, ws_u64(ws, array_slot));
    alloc_array(1, 0, type, 0, ws);
    uint64_t result = new_array_block(ws);
    const uint8_t* source = array_data(ws, ws_u64(ws, array_slot));
    uint8_t* data = array_data(ws, result);
    if (type == TYPE_BOOL) {
        ws_store<uint64_t>(ws, ws_offset_of(ws, data),
                           bool_element(reinterpret_cast<const uint64_t*>(source), p) ? FIRST_BIT : 0);
    } else {
        uint64_t size = element_size_of_type(type);
        std::memcpy(data, source + size * p, size);
    }
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// Builds, as a new item, the index list of I⌷[K]A: A's rank positions, all
// elided except those of K, which take I's items (or elements, as scalars).
void push_axis_index_list(uint64_t left_slot, const uint64_t (&axes)[MAX_RANK], uint64_t count, unsigned rank,
                          Workspace* ws) {
    uint64_t left = ws_u64(ws, left_slot);
    bool nested = array_type(ws, left) == TYPE_NESTED;
    // A simple left whose items do not match one axis one by one is that
    // axis's whole index array: (⍳3)⌷[2]M is M[;⍳3].
    bool whole = !nested && array_element_count(ws, left) != count;
    uint64_t extra = 0;
    for (uint64_t j = 0; j < count; ++j)
        extra += nested ? block_size(ws, nested_item(ws, left, j))
                 : whole ? block_size(ws, left)
                         : SCALAR_ITEM_BYTES;
    alloc_array(rank, 4, TYPE_NESTED, extra, ws)[0] = rank;
    uint64_t list = new_array_block(ws);
    left = ws_u64(ws, left_slot);
    uint64_t table = list + ws->new_data_offset;
    std::memset(ws_ptr(ws, table), 0, 8 * uint64_t(rank));
    uint64_t at = ws->new_extra_offset;
    for (uint64_t j = 0; j < count; ++j) {
        ws_u64(ws, table + 8 * axes[j]) = at;
        if (nested || whole) {
            uint64_t item = nested ? nested_item(ws, left, j) : left;
            uint64_t size = block_size(ws, item);
            std::memmove(ws_ptr(ws, list + at), ws_ptr(ws, item), size);
            block_kind(ws, list + at) = 0;
            at += size;
            continue;
        }
        uint64_t item = list + at;
        std::memset(ws_ptr(ws, item), 0, SCALAR_ITEM_BYTES);
        set_block_size(ws, item, SCALAR_ITEM_BYTES);
        array_type(ws, item) = TYPE_INT;
        ws_store<int64_t>(ws, item + ARRAY_SHAPE, bracket_integer(left, j, ws));
        at += SCALAR_ITEM_BYTES;
    }
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

}  // namespace

// ------------------------------------------------------------ the walk

namespace {

// The OR over m indices at `at` of p | (last - p), p being the index less
// ⎕IO wrapped to unsigned: its top bit is clear exactly when every p is
// at most `last`.  Differences and ORs only, so that the loop vectorises
// where an unsigned largest would not.
inline uint64_t outside_bits(const int64_t* at, uint64_t m, uint64_t origin, uint64_t last) {
    uint64_t outside = 0;
    for (uint64_t k = 0; k < m; ++k) {
        uint64_t p = uint64_t(at[k]) - origin;
        outside |= p | (last - p);
    }
    return outside;
}

}  // namespace

// Whole blocks go through a loop of constant count, which the compiler
// vectorises without a scalar remainder.  A length of 0 makes last - p the
// complement of p, so that every index fails.
KOVA_MULTIVERSION
void check_integer_indices(const int64_t* index, uint64_t n, uint64_t length, int origin, Workspace* ws) {
    uint64_t last = length - 1;
    uint64_t k0 = 0;
    for (; k0 + INDEX_CHECK_BLOCK <= n; k0 += INDEX_CHECK_BLOCK)
        if (outside_bits(index + k0, INDEX_CHECK_BLOCK, uint64_t(origin), last) >> 63) index_error(ws);
    if (outside_bits(index + k0, n - k0, uint64_t(origin), last) >> 63) index_error(ws);
}

const int64_t* integer_index_vector(const IndexWalk& walk, Workspace* ws) {
    if (walk.list_mode || walk.positions != 1 || walk.axes[0].type != TYPE_INT) return nullptr;
    return reinterpret_cast<const int64_t*>(ws_ptr(ws, walk.axes[0].data));
}

void begin_index_walk(IndexWalk& walk, uint64_t list_slot, uint64_t array_slot, Workspace* ws) {
    uint64_t list = ws_u64(ws, list_slot);
    uint64_t a = ws_u64(ws, array_slot);
    unsigned rank = array_rank(ws, a);
    if (array_rank(ws, list) > 1 || array_element_count(ws, list) != rank) rank_error(ws);
    const uint64_t* shape = array_shape(ws, a);
    uint64_t table = list + array_data_offset(ws, list);
    walk.list_slot = list_slot;
    walk.list_mode = false;
    walk.held_index_slot = 0;
    walk.positions = rank;
    walk.origin = index_origin(ws);
    walk.result_rank = 0;
    uint64_t stride = 1;
    for (unsigned k = rank; k-- > 0;) {
        walk.axes[k].stride = stride;
        stride *= shape[k];
    }
    bool empty = false;
    uint64_t total = 1;
    for (unsigned k = 0; k < rank; ++k) {
        IndexPosition& at = walk.axes[k];
        at.item = ws_u64(ws, table + 8 * k);
        at.length = shape[k];
        at.digit = 0;
        const uint64_t* contributed = &shape[k];
        unsigned contributed_rank = 1;
        if (at.item == 0) {
            at.type = 0;
            at.count = shape[k];
        } else {
            uint64_t index = list + at.item;
            at.type = array_type(ws, index);
            at.count = array_element_count(ws, index);
            if (at.count != 0 && !is_index_type(at.type)) index_error(ws);
            contributed = array_shape(ws, index);
            contributed_rank = array_rank(ws, index);
        }
        if (walk.result_rank + contributed_rank > unsigned(MAX_RANK)) system_limit_error_8(ws);
        std::memcpy(walk.result_shape + walk.result_rank, contributed, 8 * uint64_t(contributed_rank));
        walk.result_rank += contributed_rank;
        if (at.count == 0) empty = true;
        if (!empty && __builtin_mul_overflow(total, at.count, &total)) total = ~uint64_t(0);
    }
    if (empty) total = 0;
    if (total > uint64_t(INT64_MAX)) ws_full_error(ws);
    walk.total = total;
    rewind_index_walk(walk, ws);
}

void read_index_from(IndexWalk& walk, uint64_t index_slot, Workspace* ws) {
    walk.held_index_slot = index_slot;
    bind_index_walk(walk, ws);
}

void begin_list_walk(IndexWalk& walk, uint64_t list_slot, uint64_t count, Workspace* ws) {
    walk.list_slot = list_slot;
    walk.list_mode = true;
    walk.held_index_slot = 0;
    walk.positions = 0;
    walk.total = count;
    rewind_index_walk(walk, ws);
}

void bind_index_walk(IndexWalk& walk, Workspace* ws) {
    uint64_t list = ws_u64(ws, walk.list_slot);
    walk.list_data = list + array_data_offset(ws, list);
    for (unsigned k = 0; k < walk.positions; ++k) {
        IndexPosition& at = walk.axes[k];
        if (at.item != 0) at.data = list + at.item + array_data_offset(ws, list + at.item);
    }
    if (walk.held_index_slot != 0) {
        uint64_t held = ws_u64(ws, walk.held_index_slot);
        walk.axes[0].data = held + array_data_offset(ws, held);
    }
}

void rewind_index_walk(IndexWalk& walk, Workspace* ws) {
    walk.taken = 0;
    walk.recompute = true;
    walk.partial = 0;
    for (unsigned k = 0; k < walk.positions; ++k) walk.axes[k].digit = 0;
    bind_index_walk(walk, ws);
}

namespace {

// The sum over all positions but the last for the current run, worked out
// again when the run has changed.
uint64_t run_partial(IndexWalk& walk, Workspace* ws) {
    if (walk.recompute) {
        walk.partial = 0;
        for (unsigned k = 0; k + 1 < walk.positions; ++k) {
            const IndexPosition& at = walk.axes[k];
            walk.partial += index_value(at, at.digit, walk.origin, ws) * at.stride;
        }
        walk.recompute = false;
    }
    return walk.partial;
}

// Moves the positions before the last to the next run.
void advance_run(IndexWalk& walk) {
    walk.recompute = true;
    for (unsigned k = walk.positions - 1; k-- > 0;) {
        if (++walk.axes[k].digit < walk.axes[k].count) break;
        walk.axes[k].digit = 0;
    }
}

}  // namespace

uint64_t next_index_run(IndexWalk& walk, Workspace* ws) {
    uint64_t partial = run_partial(walk, ws);
    advance_run(walk);
    return partial;
}

uint64_t next_index_position(IndexWalk& walk, Workspace* ws) {
    if (walk.list_mode) return ws_u64(ws, walk.list_data + 8 * walk.taken++) & ~POSITION_MARK;
    uint64_t partial = run_partial(walk, ws);
    IndexPosition& end = walk.axes[walk.positions - 1];
    uint64_t position = partial + index_value(end, end.digit, walk.origin, ws) * end.stride;
    if (++end.digit == end.count) {
        end.digit = 0;
        advance_run(walk);
    }
    return position;
}

void validate_index_walk(IndexWalk& walk, Workspace* ws) {
    if (walk.total == 0) return;
    if (const int64_t* index = integer_index_vector(walk, ws)) {
        multiversioned(&check_integer_indices)(index, walk.total, walk.axes[0].length, walk.origin, ws);
        return;
    }
    for (unsigned k = 0; k < walk.positions; ++k) index_value(walk.axes[k], 0, walk.origin, ws);
    uint64_t checked = 0;
    for (unsigned k = 0; k < walk.positions; ++k) {
        const IndexPosition& at = walk.axes[k];
        if (at.type == 0) continue;
        for (uint64_t j = 1; j < at.count; ++j) {
            poll_element_counter(++checked, ws);
            index_value(at, j, walk.origin, ws);
        }
    }
}

// ------------------------------------------------------------ executor steps

uint32_t report_at_item(uint64_t item, Workspace* ws) {
    uint32_t reached = ws->tokens_read;
    uint32_t read_at = item_token_count(ws_item(ws, item));
    if (read_at != 0) ws->tokens_read = read_at;
    return reached;
}


int prim_bracket_index(Workspace* ws) {
    uint64_t a_item = ws->stack_top;
    uint64_t list_item = a_item + 16;
    if (ws_item(ws, list_item + 16).tag == CLASS_ASSIGN) return indexed_assignment(ws);
    uint32_t reached = report_at_item(a_item, ws);
    uint64_t a_slot = item_slot(a_item, ws);
    item_value_block(list_item, ws);
    uint64_t held_index_slot = 0;
    if (const StackItem& list = ws_item(ws, list_item); list.subtag & SUBTAG_INDEX_BY_NAME) {
        uint16_t index_name;
        std::memcpy(&index_name, list.extra, sizeof index_name);
        held_index_slot = SYSVAR_TABLE_POS + token_position(index_name) + offsetof(SymbolEntry, value);
    }
    select_by_index_list(a_slot, list_item + 8, held_index_slot, ws);
    StackItem& a = ws_item(ws, a_item);
    uint8_t mark = a.subtag & ARGUMENT_MARKED_TARGET;
    if (item_owns(a)) free_block(a.value, ws);
    a.tag = 0;
    free_block(ws_item(ws, list_item).value, ws);
    result_into(list_item, mark, ws);
    ws->tokens_read = reached;
    return STATE_REDUCE;
}

void index_item_in_place(uint64_t item, uint64_t list_item, Workspace* ws) {
    item_value_block(list_item, ws);
    select_by_index_list(item + 8, list_item + 8, 0, ws);
    StackItem& it = ws_item(ws, item);
    free_block(it.value, ws);
    it.tag = 0;
    result_into(item, 0, ws);
}

int bind_function_axis(Workspace* ws) {
    uint64_t function_item = ws->stack_top;
    uint64_t list_item = function_item + 16;
    uint64_t list = item_value_block(list_item, ws);
    if (array_element_count(ws, list) != 1) axis_error(ws);
    uint64_t entry = ws_u64(ws, list + array_data_offset(ws, list));
    if (entry == 0) axis_error(ws);
    uint64_t values = list + entry;
    uint8_t type = array_type(ws, values);
    uint64_t n = array_element_count(ws, values);
    if (type == TYPE_NESTED || type == TYPE_REF || type == TYPE_WIDE) axis_error(ws);
    if (type == TYPE_CHAR && n != 0) axis_error(ws);
    StackItem& function = ws_item(ws, function_item);
    if (item_class(function) == CLASS_DERIVED || n != 1) {
        attach_axis_list(function_item, list_item, ws);
    } else {
        if (function.value & AXIS_FIELD_MASK) axis_error(ws);
        function.value |= single_axis_field(function, values, ws) << AXIS_FIELD_SHIFT;
    }
    StackItem bound = ws_item(ws, function_item);
    free_block(ws_item(ws, list_item).value, ws);
    ws_item(ws, list_item) = bound;
    if (item_owns(bound)) adopt_block(list_item, bound.value, ws);
    ws->stack_top = list_item;
    return STATE_REDUCE;
}

void prim_squad(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    uint64_t left_slot = cursor_at(ws, LEFT_CURSOR_POS).slot;
    uint64_t right_slot = cursor_at(ws, RIGHT_CURSOR_POS).slot;
    uint8_t left_type = array_type(ws, left);
    if (left_type == TYPE_CHAR) domain_error(ws);
    unsigned rank = array_rank(ws, right);
    if (descriptor_axis(ws, descriptor) || descriptor_fraction(ws, descriptor) ||
        descriptor_axis_list(flags, ws)) {
        uint64_t axes[MAX_RANK];
        uint64_t count = read_axis_list(axes, array_rank_field(ws, right), flags, descriptor, ws);
        left = ws_u64(ws, left_slot);
        if (array_rank(ws, left) > 1) rank_error(ws);
        bool one_index_array = count == 1 && array_type(ws, left) != TYPE_NESTED;
        if (array_element_count(ws, left) != count && !one_index_array) index_error(ws);
        push_axis_index_list(left_slot, axes, count, rank, ws);
        uint64_t list_item = ws->stack_top;
        select_by_index_list(right_slot, list_item + 8, 0, ws);
        free_block(ws_item(ws, list_item).value, ws);
        result_into(list_item, 0, ws);
        return;
    }
    if (rank == 0) {
        if (array_rank(ws, left) != 1 || array_element_count(ws, left) != 0) rank_error(ws);
        copy_block_as_result(right_slot, 0, ws);
        return;
    }
    if (left_type == TYPE_NESTED) {
        select_by_index_list(right_slot, left_slot, 0, ws);
        return;
    }
    uint64_t p = squad_position(left, right, ws);
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) assign_flags(ws) |= ASSIGN_SELECTED_BY_PICK;
    if (array_type(ws, right) != TYPE_NESTED) {
        push_element(right_slot, p, ws);
        return;
    }
    ws->alloc_flags |= AF_ENCLOSE_PICKED;
    copy_item_as_result(right_slot, ws_u64(ws, right + array_data_offset(ws, right) + 8 * p), ws);
    ws->alloc_flags &= uint8_t(~AF_ENCLOSE_PICKED);
}
