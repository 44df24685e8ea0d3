// Indexed assignment and the stores it shares with selective assignment,
// and the scratch-area copies that rebuild nested values.
//
// The order of work is what keeps a failed assignment harmless: check the
// target, the index list, B and the shapes; check every index; find the
// type the stores need (scanning B) and build any wider or nested value;
// only then store, and install a new value last.  Nothing after the first
// store can raise an error.
#include "engine/primitives/indexed_assignment.h"

#include <cstddef>
#include <cstring>

#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/gather.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr const char* UNIT = "aplsindx";
constexpr int LOC_STORE_TYPE = 2794;   // a converted store into a type that has none

constexpr uint64_t TOP_BIT = uint64_t(1) << 63;

// Bytes kept free behind each item copied while a value is rebuilt.
constexpr uint64_t REBUILD_MARGIN = 500;

// A scalar item block of a 16-byte element.
constexpr uint64_t WIDE_SCALAR_ITEM_BYTES = 32;

bool is_numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

uint64_t slot_array(uint64_t slot, Workspace* ws) { return ws_u64(ws, slot); }

// ------------------------------------------------------------ elements

int64_t integer_element(uint64_t b, uint64_t j, Workspace* ws) {
    uint64_t data = b + array_data_offset(ws, b);
    if (array_type(ws, b) == TYPE_BOOL) return bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, data)), j);
    return ws_load<int64_t>(ws, data + 8 * j);
}

double float_element(uint64_t b, uint64_t j, Workspace* ws) {
    if (array_type(ws, b) != TYPE_FLOAT) return double(integer_element(b, j, ws));
    return ws_load<double>(ws, b + array_data_offset(ws, b) + 8 * j);
}

// The narrowest numeric type that holds every element of B when they are
// stored into an array of `type`: a Boolean target keeps only exact 0 and
// 1, an integer target only whole numbers that fit it.
uint8_t type_for_values(uint8_t type, uint64_t b, Workspace* ws) {
    uint8_t from = array_type(ws, b);
    if (type == TYPE_FLOAT || from == TYPE_BOOL) return type;
    uint64_t n = array_element_count(ws, b);
    if (from == TYPE_INT) {
        if (type != TYPE_BOOL) return type;
        const auto* ints = reinterpret_cast<const int64_t*>(array_data(ws, b));
        for (uint64_t j = 0; j < n; ++j) {
            poll_element_counter(j + 1, ws);
            if (uint64_t(ints[j]) > 1) return TYPE_INT;
        }
        return TYPE_BOOL;
    }
    const auto* floats = reinterpret_cast<const double*>(array_data(ws, b));
    uint8_t need = type;
    for (uint64_t j = 0; j < n; ++j) {
        poll_element_counter(j + 1, ws);
        double d = floats[j];
        if (type == TYPE_BOOL && (d == 0.0 || d == 1.0)) continue;
        int64_t v;
        if (double_words_to_integer(d, v) == 0) return TYPE_FLOAT;
        need = TYPE_INT;
    }
    return need;
}

// ------------------------------------------------------------ stores in place

struct Wide {
    uint8_t bytes[16];
};

// A walk by one integer index vector (already checked) stores without
// stepping the walk: the last store at a repeated index wins either way.
template <class T>
void store_words(T* target, const T* source, uint64_t step, IndexWalk& walk, Workspace* ws) {
    if (const int64_t* index = integer_index_vector(walk, ws)) {
        uint64_t origin = uint64_t(walk.origin);
        if (step == 0) {
            T value = source[0];
            for (uint64_t k = 0; k < walk.total; ++k) target[uint64_t(index[k]) - origin] = value;
        } else {
            for (uint64_t k = 0; k < walk.total; ++k) target[uint64_t(index[k]) - origin] = source[k];
        }
        return;
    }
    for (uint64_t k = 0; k < walk.total; ++k) target[next_index_position(walk, ws)] = source[k * step];
}

// The references a store overwrites may have been their objects' last.
void note_overwritten_references(uint64_t a, IndexWalk& walk, Workspace* ws) {
    const uint8_t* data = array_data(ws, a);
    for (uint64_t k = 0; k < walk.total; ++k) {
        uint64_t n;
        std::memcpy(&n, data + 8 * next_index_position(walk, ws), 8);
        note_dropped_object(n, ws);
    }
    rewind_index_walk(walk, ws);
}

void store_same_type(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws) {
    uint64_t a = slot_array(target_slot, ws);
    uint64_t b = slot_array(value_slot, ws);
    if (array_type(ws, a) == TYPE_REF && ws->object_table != 0) note_overwritten_references(a, walk, ws);
    uint64_t step = array_element_count(ws, b) == 1 ? 0 : 1;
    uint8_t* target = array_data(ws, a);
    const uint8_t* source = array_data(ws, b);
    switch (element_size_of_type(array_type(ws, a))) {
        case 1: store_words(target, source, step, walk, ws); return;
        case 16:
            store_words(reinterpret_cast<Wide*>(target), reinterpret_cast<const Wide*>(source), step, walk, ws);
            return;
        default:
            store_words(reinterpret_cast<uint64_t*>(target), reinterpret_cast<const uint64_t*>(source), step, walk,
                        ws);
            return;
    }
}

// B's numbers into a numeric target that holds them all, at the positions
// of the walk.
void store_converted_walked(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws) {
    uint64_t a = slot_array(target_slot, ws);
    uint64_t b = slot_array(value_slot, ws);
    uint8_t type = array_type(ws, a);
    bool from_float = array_type(ws, b) == TYPE_FLOAT;
    uint64_t step = array_element_count(ws, b) == 1 ? 0 : 1;
    uint64_t data = a + array_data_offset(ws, a);
    for (uint64_t k = 0; k < walk.total; ++k) {
        uint64_t p = next_index_position(walk, ws);
        uint64_t j = k * step;
        switch (type) {
            case TYPE_BOOL:
                set_bool_element(reinterpret_cast<uint64_t*>(ws_ptr(ws, data)), p,
                                 from_float ? float_element(b, j, ws) != 0.0 : integer_element(b, j, ws) != 0);
                break;
            case TYPE_INT: {
                int64_t v = 0;
                if (from_float)
                    double_words_to_integer(float_element(b, j, ws), v);
                else
                    v = integer_element(b, j, ws);
                ws_store<int64_t>(ws, data + 8 * p, v);
                break;
            }
            case TYPE_FLOAT: ws_store<double>(ws, data + 8 * p, float_element(b, j, ws)); break;
            default: system_error_at(UNIT, LOC_STORE_TYPE, ws);
        }
    }
}

// B's numbers into a numeric target that holds them all, at checked
// integer indices: one loop for each pair of types, the value of element j
// of B given by `value`.
template <class T, class Value>
void store_values_at(T* target, const int64_t* index, uint64_t total, uint64_t origin, uint64_t step, Value value) {
    for (uint64_t k = 0; k < total; ++k) target[uint64_t(index[k]) - origin] = value(k * step);
}

template <class Value>
void store_bits_at(uint64_t* target, const int64_t* index, uint64_t total, uint64_t origin, uint64_t step,
                   Value value) {
    for (uint64_t k = 0; k < total; ++k) {
        uint64_t p = uint64_t(index[k]) - origin;
        uint64_t bit = uint64_t(1) << (63 - (p & 63));
        uint64_t word = target[p >> 6] & ~bit;
        target[p >> 6] = word | (value(k * step) ? bit : 0);
    }
}

void store_converted_by_indices(uint64_t target_slot, const int64_t* index, uint64_t total, uint64_t origin,
                                uint64_t value_slot, Workspace* ws) {
    uint64_t a = slot_array(target_slot, ws);
    uint64_t b = slot_array(value_slot, ws);
    uint64_t step = array_element_count(ws, b) == 1 ? 0 : 1;
    uint8_t* target = array_data(ws, a);
    const uint8_t* source = array_data(ws, b);
    const auto* bits = reinterpret_cast<const uint64_t*>(source);
    const auto* ints = reinterpret_cast<const int64_t*>(source);
    const auto* floats = reinterpret_cast<const double*>(source);
    uint8_t from = array_type(ws, b);
    switch (array_type(ws, a)) {
        case TYPE_BOOL: {
            auto* words = reinterpret_cast<uint64_t*>(target);
            if (from == TYPE_BOOL)
                store_bits_at(words, index, total, origin, step, [&](uint64_t j) { return bool_element(bits, j); });
            else if (from == TYPE_INT)
                store_bits_at(words, index, total, origin, step, [&](uint64_t j) { return ints[j] != 0; });
            else
                store_bits_at(words, index, total, origin, step, [&](uint64_t j) { return floats[j] != 0.0; });
            return;
        }
        case TYPE_INT: {
            auto* words = reinterpret_cast<int64_t*>(target);
            if (from == TYPE_BOOL)
                store_values_at(words, index, total, origin, step, [&](uint64_t j) { return int64_t(bool_element(bits, j)); });
            else if (from == TYPE_INT)
                store_values_at(words, index, total, origin, step, [&](uint64_t j) { return ints[j]; });
            else
                store_values_at(words, index, total, origin, step, [&](uint64_t j) {
                    int64_t v = 0;
                    double_words_to_integer(floats[j], v);
                    return v;
                });
            return;
        }
        case TYPE_FLOAT: {
            auto* words = reinterpret_cast<double*>(target);
            if (from == TYPE_BOOL)
                store_values_at(words, index, total, origin, step, [&](uint64_t j) { return double(bool_element(bits, j)); });
            else if (from == TYPE_INT)
                store_values_at(words, index, total, origin, step, [&](uint64_t j) { return double(ints[j]); });
            else
                store_values_at(words, index, total, origin, step, [&](uint64_t j) { return floats[j]; });
            return;
        }
        default: system_error_at(UNIT, LOC_STORE_TYPE, ws);
    }
}

void store_converted(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws) {
    if (const int64_t* index = integer_index_vector(walk, ws)) {
        store_converted_by_indices(target_slot, index, walk.total, uint64_t(walk.origin), value_slot, ws);
        return;
    }
    store_converted_walked(target_slot, walk, value_slot, ws);
}

// Replaces the target by a copy of `type` (wider than its own).
void widen_target(uint64_t target_slot, uint8_t type, Workspace* ws) {
    uint64_t a = slot_array(target_slot, ws);
    unsigned rank_field = array_rank_field(ws, a);
    uint64_t n = array_element_count(ws, a);
    uint64_t* shape = alloc_array(int64_t(n), rank_field, type, 0, ws);
    a = slot_array(target_slot, ws);
    std::memcpy(shape, array_shape(ws, a), 2 * uint64_t(rank_field));
    uint64_t data = new_array_block(ws) + array_data_offset(ws, a);
    for (uint64_t j = 0; j < n; ++j) {
        if (type == TYPE_FLOAT)
            ws_store<double>(ws, data + 8 * j, float_element(a, j, ws));
        else
            ws_store<int64_t>(ws, data + 8 * j, integer_element(a, j, ws));
    }
    install_top_value(target_slot, ws);
}

// ------------------------------------------------------------ scratch copies

// Element j of the simple array `b` as a scalar item block in the scratch area.
uint64_t scalar_item_to_scratch(uint64_t b, uint64_t j, uint64_t margin, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    uint64_t size = type == TYPE_WIDE ? WIDE_SCALAR_ITEM_BYTES : SCALAR_ITEM_BYTES;
    uint64_t at = take_scratch(size, margin, ws);
    std::memset(ws_ptr(ws, at), 0, size);
    set_block_size(ws, at, size);
    array_type(ws, at) = type;
    const uint8_t* data = array_data(ws, b);
    if (type == TYPE_BOOL) {
        ws_store<uint64_t>(ws, at + ARRAY_SHAPE, bool_element(reinterpret_cast<const uint64_t*>(data), j) ? TOP_BIT : 0);
    } else {
        uint64_t element = element_size_of_type(type);
        std::memcpy(ws_ptr(ws, at + ARRAY_SHAPE), data + element * j, element);
    }
    return at;
}

// Ends a nested array laid down in the scratch area: its size covers its
// items, and when they are all simple scalars of one kind it becomes a
// simple array in place.
void finish_scratch_level(uint64_t level, Workspace* ws) {
    set_block_size(ws, level, ws->scratch_next - level);
    uint64_t n = array_element_count(ws, level);
    if (n == 0) return;
    uint8_t type = common_item_type(n, level + array_data_offset(ws, level), level, ws);
    if (type == TYPE_NESTED) return;
    ElementCursor& result = cursor_at(ws, RESULT_CURSOR_POS);
    result.own_slot = level;
    result.slot = RESULT_CURSOR_POS + offsetof(ElementCursor, own_slot);
    gather_with_fill(type, result.slot, ws);
}

void take_depth(Workspace* ws) {
    if (--ws->depth_budget < 0) {
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        system_limit_error_10(ws);
    }
}

// ------------------------------------------------------------ rebuild

// More than rebuild_target takes above the heap top for the target `a`,
// `total` positions and B: the result's header and item table, a's items
// and B's as item blocks (one item of B at every position when B has one
// element), the margin behind the last copy, and a simple array gathered
// from the items.  The holes are closed only when the room there may be
// smaller, so that the whole heap is not slid down for every rebuild.
uint64_t rebuild_room(uint64_t a, uint64_t total, uint64_t b, Workspace* ws) {
    uint64_t count = array_element_count(ws, a);
    uint64_t header = new_block_room(ARRAY_SHAPE + 2 * uint64_t(array_rank_field(ws, a)) + room_for(count, 16));
    uint64_t b_items = array_element_count(ws, b) != 1 ? items_copy_room(b, ws)
                       : array_type(ws, b) == TYPE_NESTED ? room_for(total, block_size(ws, nested_item(ws, b, 0)))
                                                          : room_for(total, WIDE_SCALAR_ITEM_BYTES);
    return 2 * header + items_copy_room(a, ws) + b_items + REBUILD_MARGIN;
}

// The target rebuilt as a nested array: B's items (or elements as scalar
// items) at the walk's positions, the target's own items (or elements) at
// every other position.  With a simple B a result of simple scalars of one
// kind becomes a simple array.
void rebuild_target(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws) {
    uint64_t a = slot_array(target_slot, ws);
    unsigned rank_field = array_rank_field(ws, a);
    uint64_t count = array_element_count(ws, a);
    compact_heap_unless_room(rebuild_room(a, walk.total, slot_array(value_slot, ws), ws), ws);
    a = slot_array(target_slot, ws);
    uint64_t* shape = alloc_array(int64_t(count), rank_field, TYPE_NESTED, 0, ws);
    a = slot_array(target_slot, ws);
    std::memcpy(shape, array_shape(ws, a), 2 * uint64_t(rank_field));
    uint64_t nested = new_array_block(ws);
    cursor_init_result(ws);
    uint64_t table = nested + array_data_offset(ws, nested);
    std::memset(ws_ptr(ws, table), 0, 8 * count);
    rewind_index_walk(walk, ws);
    enter_scratch_mode(ws);
    uint64_t b = slot_array(value_slot, ws);
    uint64_t step = array_element_count(ws, b) == 1 ? 0 : 1;
    for (uint64_t k = 0; k < walk.total; ++k) {
        uint64_t p = next_index_position(walk, ws);
        ws_u64(ws, table + 8 * p) = item_to_scratch(b, k * step, REBUILD_MARGIN, ws) - nested;
    }
    for (uint64_t p = 0; p < count; ++p)
        if (ws_u64(ws, table + 8 * p) == 0) ws_u64(ws, table + 8 * p) = item_to_scratch(a, p, REBUILD_MARGIN, ws) - nested;
    leave_scratch_mode(nested, ws);
    if (array_type(ws, b) != TYPE_NESTED) {
        uint8_t type = common_item_type(count, table, nested, ws);
        if (type != TYPE_NESTED) gather_with_fill(type, cursor_at(ws, RESULT_CURSOR_POS).slot, ws);
    }
    install_top_value(target_slot, ws);
}

// A simple item that a block copy moves whole: no object references.
bool is_plain_item(uint64_t item, Workspace* ws) {
    uint8_t type = array_type(ws, item);
    return is_numeric(type) || type == TYPE_CHAR || type == TYPE_WIDE;
}

// A nested target whose every stored position holds a simple item of the
// same block size as the simple item of the nested B that goes there takes
// B's items where its own stand, which is what the rebuild would give; a
// loop replacing items of a long nested vector then costs the same at
// every step.  False, with nothing stored, otherwise.
bool store_items_in_place(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws) {
    uint64_t a = slot_array(target_slot, ws);
    uint64_t b = slot_array(value_slot, ws);
    if (array_type(ws, a) != TYPE_NESTED || array_type(ws, b) != TYPE_NESTED) return false;
    uint64_t step = array_element_count(ws, b) == 1 ? 0 : 1;
    rewind_index_walk(walk, ws);
    for (uint64_t k = 0; k < walk.total; ++k) {
        uint64_t old = nested_item(ws, a, next_index_position(walk, ws));
        uint64_t fresh = nested_item(ws, b, k * step);
        if (!is_plain_item(old, ws) || !is_plain_item(fresh, ws) || block_size(ws, old) != block_size(ws, fresh))
            return false;
    }
    rewind_index_walk(walk, ws);
    for (uint64_t k = 0; k < walk.total; ++k) {
        uint64_t old = nested_item(ws, a, next_index_position(walk, ws));
        uint64_t fresh = nested_item(ws, b, k * step);
        if (ws->object_table != 0) note_dropped_references(old, ws);
        std::memmove(ws_ptr(ws, old), ws_ptr(ws, fresh), block_size(ws, fresh));
        block_kind(ws, old) = 0;
        block_flags(ws, old) = 0;
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------ the store

void check_assignment_shapes(uint64_t value, unsigned rank, const uint64_t* shape, Workspace* ws) {
    if (array_element_count(ws, value) == 1) return;
    const uint64_t* value_shape = array_shape(ws, value);
    unsigned value_rank = array_rank(ws, value);
    unsigned i = 0;
    unsigned j = 0;
    for (;;) {
        while (i < value_rank && value_shape[i] == 1) ++i;
        while (j < rank && shape[j] == 1) ++j;
        if (i == value_rank || j == rank) break;
        if (value_shape[i++] != shape[j++]) length_error(ws);
    }
    if (i != value_rank || j != rank) rank_error(ws);
}

void store_at_positions(uint64_t target_slot, IndexWalk& walk, uint64_t value_slot, Workspace* ws) {
    if (walk.total == 0) return;
    if (!walk.list_mode) validate_index_walk(walk, ws);
    uint8_t target = array_type(ws, slot_array(target_slot, ws));
    uint8_t value = array_type(ws, slot_array(value_slot, ws));
    if (target == TYPE_NESTED || value == TYPE_NESTED || (target != value && !(is_numeric(target) && is_numeric(value)))) {
        if (store_items_in_place(target_slot, walk, value_slot, ws)) return;
        rebuild_target(target_slot, walk, value_slot, ws);
        return;
    }
    rewind_index_walk(walk, ws);
    if (target == value && target != TYPE_BOOL) {
        store_same_type(target_slot, walk, value_slot, ws);
        return;
    }
    uint8_t need = type_for_values(target, slot_array(value_slot, ws), ws);
    if (need != target) {
        widen_target(target_slot, need, ws);
        rewind_index_walk(walk, ws);
    }
    store_converted(target_slot, walk, value_slot, ws);
}

void install_top_value(uint64_t target_slot, Workspace* ws) {
    StackItem& top = top_item(ws);
    uint64_t fresh = top.value;
    uint64_t old = ws_u64(ws, target_slot);
    block_kind(ws, fresh) = block_kind(ws, old);
    block_backref(ws, fresh) = block_backref(ws, old);
    ws_u64(ws, target_slot) = fresh;
    top.tag = 0;
    ws->stack_top += 16;
    free_block(old, ws);
}

int indexed_assignment(Workspace* ws) {
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) domain_error(ws);
    uint32_t reached = report_at_item(ws->stack_top, ws);
    uint64_t a_item = ws->stack_top;
    bool system_variable = item_class(ws_item(ws, a_item)) == CLASS_SYSTEM_VARIABLE;
    unsigned variable = unsigned(uint16_t(ws_item(ws, a_item).value) / 2);
    if (system_variable) {
        // A copy of the variable's value is assigned into, then given to the
        // variable through its validator.
        StackItem lookahead = ws->result_register;
        ws->result_register = StackItem{};
        read_system_variable(variable, ws);
        push_item(RESULT_REGISTER_POS, ws);
        ws->result_register = lookahead;
    }
    uint64_t target_item = ws->stack_top;
    a_item = target_item + (system_variable ? 16 : 0);
    uint64_t list_item = a_item + 16;
    uint64_t b_item = a_item + 48;
    const StackItem& a = ws_item(ws, target_item);
    uint64_t target_slot = item_owns(a) ? target_item + 8
                                        : SYSVAR_TABLE_POS + token_position(uint16_t(a.value)) + offsetof(SymbolEntry, value);
    uint64_t target = item_value_block(target_item, ws);
    if (array_rank(ws, target) == 0) rank_error(ws);
    item_value_block(list_item, ws);
    IndexWalk walk;
    begin_index_walk(walk, list_item + 8, target_slot, ws);
    if (const StackItem& list = ws_item(ws, list_item); list.subtag & SUBTAG_INDEX_BY_NAME) {
        uint16_t index_name;
        std::memcpy(&index_name, list.extra, sizeof index_name);
        read_index_from(walk, SYSVAR_TABLE_POS + token_position(index_name) + offsetof(SymbolEntry, value), ws);
    }
    if (!system_variable &&
        (item_owns(a) || (symbol_at(ws, token_position(uint16_t(a.value))).name_class & 0x7F) != NC_VARIABLE))
        syntax_error_wrong_kind(ws);

    const StackItem& b = ws_item(ws, b_item);
    if (!system_variable && !item_owns(b) && item_class(b) == CLASS_ARRAY && uint16_t(b.value) == uint16_t(a.value)) {
        // B's own copy of A's value (A[2 1]←A) may move the index list:
        // the walk reads its data offsets again.
        check_item_value(b_item, ws);
        bind_index_walk(walk, ws);
    }
    uint64_t value = item_value_block(b_item, ws);
    uint64_t value_slot = item_owns(ws_item(ws, b_item))
                              ? b_item + 8
                              : SYSVAR_TABLE_POS + token_position(uint16_t(ws_item(ws, b_item).value)) +
                                    offsetof(SymbolEntry, value);
    check_assignment_shapes(value, walk.result_rank, walk.result_shape, ws);
    store_at_positions(target_slot, walk, value_slot, ws);
    if (system_variable) {
        assign_system_variable(variable, target_slot, ws);
        drop_items(1, ws);
    }
    drop_items(3, ws);
    StackItem& result = top_item(ws);
    result.subtag |= SUBTAG_ASSIGNED;
    if (item_owns(result)) block_kind(ws, result.value) &= uint8_t(~KIND_CONSTANT);
    ws->tokens_read = reached;
    return STATE_REDUCE;
}

// ------------------------------------------------------------ rebuilding nested values

uint64_t take_scratch(uint64_t bytes, uint64_t margin, Workspace* ws) {
    uint64_t at = ws->scratch_next;
    if (at + bytes + margin >= ws->scratch_limit) {
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        ws_full_error(ws);
    }
    ws->scratch_next = at + bytes;
    return at;
}

uint64_t copy_block_to_scratch(uint64_t source, uint64_t margin, Workspace* ws) {
    uint64_t size = block_size(ws, source);
    uint64_t at = take_scratch(size, margin, ws);
    std::memmove(ws_ptr(ws, at), ws_ptr(ws, source), size);
    block_kind(ws, at) = 0;
    block_flags(ws, at) = 0;
    return at;
}

uint64_t items_copy_room(uint64_t b, Workspace* ws) {
    if (array_type(ws, b) == TYPE_NESTED) return block_size(ws, b);
    return room_for(array_element_count(ws, b), WIDE_SCALAR_ITEM_BYTES);
}

uint64_t item_to_scratch(uint64_t b, uint64_t j, uint64_t margin, Workspace* ws) {
    if (array_type(ws, b) == TYPE_NESTED) return copy_block_to_scratch(nested_item(ws, b, j), margin, ws);
    return scalar_item_to_scratch(b, j, margin, ws);
}

uint64_t nested_header_to_scratch(uint64_t like, Workspace* ws) {
    unsigned rank_field = array_rank_field(ws, like);
    uint64_t n = array_element_count(ws, like);
    uint64_t bytes = ARRAY_SHAPE + 2 * uint64_t(rank_field) + 8 * n;
    uint64_t at = take_scratch(bytes, 0, ws);
    std::memset(ws_ptr(ws, at), 0, ARRAY_SHAPE);
    array_type(ws, at) = TYPE_NESTED;
    array_rank_field(ws, at) = uint16_t(rank_field);
    std::memcpy(array_shape(ws, at), array_shape(ws, like), 2 * uint64_t(rank_field));
    return at;
}

void begin_scratch_copy(uint64_t room, Workspace* ws) {
    compact_heap_unless_room(room, ws);
    ws->alloc_flags |= AF_SCRATCH;
    ws->scratch_next = ws->heap_top;
    ws->scratch_limit = ws->stack_top;
    ws->depth_budget = NESTING_DEPTH_BUDGET;
}

void install_scratch_copy(uint64_t copy, uint64_t target_slot, Workspace* ws) {
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws->heap_top = ws->scratch_next + 8;
    uint64_t old = ws_u64(ws, target_slot);
    block_kind(ws, copy) = block_kind(ws, old);
    block_backref(ws, copy) = block_backref(ws, old);
    ws_u64(ws, target_slot) = copy;
    free_block(old, ws);
}

uint64_t copy_replacing_item(ItemReplacement& r, uint64_t array, Workspace* ws) {
    if (!r.done && r.entry == 0 && array == r.target) {
        r.done = true;
        return copy_block_to_scratch(slot_array(r.value_slot, ws), 0, ws);
    }
    uint64_t n = array_element_count(ws, array);
    if (n == 0 || array_type(ws, array) != TYPE_NESTED) return copy_block_to_scratch(array, 0, ws);
    uint64_t level = nested_header_to_scratch(array, ws);
    uint64_t table = array_data_offset(ws, array);
    bool scalar_placed = false;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t item = array + ws_u64(ws, array + table + 8 * i);
        uint64_t copy;
        take_depth(ws);
        bool here = !r.done && (r.entry == 0 ? item == r.target : array == r.target && table + 8 * i == r.entry);
        if (here) {
            r.done = true;
            copy = copy_block_to_scratch(slot_array(r.value_slot, ws), 0, ws);
            scalar_placed = array_rank(ws, copy) == 0;
        } else {
            copy = copy_replacing_item(r, item, ws);
        }
        ++ws->depth_budget;
        ws_u64(ws, level + table + 8 * i) = copy - level;
    }
    if (scalar_placed) {
        finish_scratch_level(level, ws);
    } else {
        set_block_size(ws, level, ws->scratch_next - level);
    }
    return level;
}

uint64_t refill_structure(uint64_t array, LeafValues& values, Workspace* ws) {
    uint64_t n = array_element_count(ws, array);
    if (n == 0) return copy_block_to_scratch(array, 0, ws);
    bool nested = array_type(ws, array) == TYPE_NESTED;
    bool deeper = false;
    for (uint64_t i = 0; nested && i < n && !deeper; ++i) {
        uint64_t item = nested_item(ws, array, i);
        deeper = array_type(ws, item) == TYPE_NESTED || array_rank(ws, item) != 0;
    }
    uint64_t source = slot_array(values.slot, ws);
    bool nested_values = array_type(ws, source) == TYPE_NESTED;
    if (!deeper && !nested_values) {
        // A simple part takes the values' type and the next n of them.
        unsigned rank_field = array_rank_field(ws, array);
        uint8_t type = array_type(ws, source);
        uint64_t bytes = ARRAY_SHAPE + 2 * uint64_t(rank_field) + data_bytes_for(type, n);
        uint64_t at = take_scratch(block_size_for(bytes - BLOCK_HEADER_BYTES), 0, ws);
        std::memset(ws_ptr(ws, at), 0, ARRAY_SHAPE);
        set_block_size(ws, at, block_size_for(bytes - BLOCK_HEADER_BYTES));
        array_type(ws, at) = type;
        array_rank_field(ws, at) = uint16_t(rank_field);
        std::memcpy(array_shape(ws, at), array_shape(ws, array), 2 * uint64_t(rank_field));
        uint8_t* to = array_data(ws, at);
        const uint8_t* from = array_data(ws, source);
        if (type == TYPE_BOOL) {
            std::memset(to, 0, data_bytes_for(TYPE_BOOL, n));
            for (uint64_t j = 0; j < n; ++j)
                set_bool_element(reinterpret_cast<uint64_t*>(to), j,
                                 bool_element(reinterpret_cast<const uint64_t*>(from), values.next + j));
        } else {
            uint64_t element = element_size_of_type(type);
            std::memcpy(to, from + element * values.next, element * n);
        }
        values.next += n;
        return at;
    }
    uint64_t level = nested_header_to_scratch(array, ws);
    uint64_t table = level + array_data_offset(ws, level);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t copy;
        if (deeper) {
            take_depth(ws);
            copy = refill_structure(nested_item(ws, array, i), values, ws);
            ++ws->depth_budget;
        } else {
            copy = copy_block_to_scratch(nested_item(ws, source, values.next++), 0, ws);
        }
        ws_u64(ws, table + 8 * i) = copy - level;
    }
    if (deeper) {
        set_block_size(ws, level, ws->scratch_next - level);
    } else {
        finish_scratch_level(level, ws);
    }
    return level;
}
