// Selective assignment: the frame that starts it, the completion at the
// selection's left parenthesis, and the store of a pick written directly
// on the name.
//
// The stores are those of indexed assignment, in list mode: the positions
// come from the selection's value.  A marked structure numbers A's simple
// elements, so its stores go into A's enlisted elements, from which A's
// structure is then refilled.
#include "engine/primitives/selective_assignment.h"

#include <cstddef>
#include <cstring>

#include "engine/core/continuations.h"
#include "engine/core/executor.h"
#include "engine/core/names.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/indexed_assignment.h"
#include "engine/primitives/indexing.h"
#include "engine/primitives/marked_positions.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr const char* UNIT = "aplsindx";
constexpr int LOC_NO_FRAME = 3719;  // a pick store with no selective assignment in progress

constexpr uint8_t SELECTION_FLAGS =
    ASSIGN_TARGET_SELECTING | ASSIGN_SELECTED_BY_PICK | ASSIGN_DEFERRED | ASSIGN_DIRECT_PICK;

uint64_t name_slot(uint64_t item, Workspace* ws) {
    return SYSVAR_TABLE_POS + token_position(uint16_t(ws_item(ws, item).value)) + offsetof(SymbolEntry, value);
}

// The word holding the block of a value or name item.
uint64_t value_slot_of(uint64_t item, Workspace* ws) {
    item_value_block(item, ws);
    return item_owns(ws_item(ws, item)) ? item + 8 : name_slot(item, ws);
}

// B's slot: a B named like A is first copied into a block of its own, so
// that it does not change while A is written.
uint64_t frame_value_slot(uint64_t name_item, uint64_t value_item, Workspace* ws) {
    const StackItem& b = ws_item(ws, value_item);
    if (!item_owns(b) && item_class(b) == CLASS_ARRAY && uint16_t(b.value) == uint16_t(ws_item(ws, name_item).value))
        check_item_value(value_item, ws);
    return value_slot_of(value_item, ws);
}

// ------------------------------------------------------------ looking left

// The token that ends at `end` (a workspace offset in the current line):
// its last byte, and its start through `start`.
uint8_t token_before(uint64_t end, uint64_t& start, Workspace* ws) {
    start = step_token_backward(end, ws);
    return ws_ref<uint8_t>(ws, end - 1);
}

uint64_t function_token_start(Workspace* ws) { return ws->current_line + ws->token_position; }

// ⊃ with a left argument of names and constants, and nothing but that
// between it and the selection's left parenthesis: a pick written directly
// on the name.
bool pick_written_on_name(Workspace* ws) {
    uint64_t end = function_token_start(ws);
    int depth = 0;
    bool argument = false;
    for (;;) {
        uint64_t start;
        uint8_t last = token_before(end, start, ws);
        if (is_name_token_end(last)) {
            uint8_t cls = symbol_at(ws, token_position(read_name_token(ws, start))).name_class & 0x7F;
            if (cls != NC_VARIABLE) return false;
        } else if (last == TOKEN_RIGHT_PAREN) {
            ++depth;
        } else if (last == TOKEN_LEFT_PAREN) {
            if (depth == 0) return argument;
            --depth;
        } else if (!is_constant_type(last) && last != TOKEN_ZILDE) {
            return false;
        }
        argument = true;
        end = start;
    }
}

// Whether ↑ is itself the argument of a function: past right parentheses
// and bracketed lists, the next token is a primitive, a slash or each.
bool first_feeds_function(Workspace* ws) {
    uint64_t end = function_token_start(ws);
    int brackets = 0;
    for (;;) {
        uint64_t start;
        uint8_t last = token_before(end, start, ws);
        end = start;
        if (last == TOKEN_STATEMENT) return false;
        if (brackets > 0) {
            if (last == TOKEN_LEFT_BRACKET) --brackets;
            if (last == TOKEN_RIGHT_BRACKET) ++brackets;
            continue;
        }
        if (last == TOKEN_RIGHT_PAREN) continue;
        if (last == TOKEN_RIGHT_BRACKET) {
            brackets = 1;
            continue;
        }
        if (is_name_token_end(last)) return false;
        return last == TOKEN_EACH || primitive_flags_table[last >> 1] != 0;
    }
}

// ------------------------------------------------------------ completion

// The continuation record of the innermost selective assignment: the first
// pointer below the stack top.  A pick store outside a selective assignment
// is an internal inconsistency.
uint64_t frame_record(Workspace* ws) {
    for (uint64_t item = ws->stack_top; item < ws->stack_base - 8; item += 16) {
        if (ws_item(ws, item).tag != TAG_CONTINUATION) continue;
        uint64_t record = ws_item(ws, item).value;
        if (continuation_field(ws, record, CR_CONTINUATION_KIND) == CK_SELECTIVE_ASSIGNMENT) return record;
        break;
    }
    system_error_at(UNIT, LOC_NO_FRAME, ws);
}

// DOMAIN ERROR unless every element of the selection's value is a marked
// position of A (an empty value is accepted).
void check_marked_positions(uint64_t value, uint64_t bound, Workspace* ws) {
    uint64_t n = array_element_count(ws, value);
    if (n == 0) return;
    if (array_type(ws, value) != TYPE_INT) domain_error(ws);
    uint64_t data = value + array_data_offset(ws, value);
    for (uint64_t j = 0; j < n; ++j) {
        uint64_t word = ws_u64(ws, data + 8 * j);
        if (!(word & POSITION_MARK) || word >= bound) domain_error(ws);
    }
}

// Pushes a nested scalar holding a copy of the array held at `slot`.
void push_enclosed(uint64_t slot, Workspace* ws) {
    uint64_t size = block_size(ws, ws_u64(ws, slot));
    alloc_array(1, 0, TYPE_NESTED, size, ws);
    uint64_t result = new_array_block(ws);
    uint64_t at = ws->new_extra_offset;
    ws_u64(ws, result + ws->new_data_offset) = at;
    std::memmove(ws_ptr(ws, result + at), ws_ptr(ws, ws_u64(ws, slot)), size);
    block_kind(ws, result + at) = 0;
    block_flags(ws, result + at) = 0;
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// Pushes ∊ of the array held at `slot`, applied as its primitive.
void push_enlisted(uint64_t slot, Workspace* ws) {
    unsigned index = TOKEN_ENLIST >> 1;
    uint32_t flags = primitive_flags_table[index];
    argument_domain(ws) = flags;
    function_code(ws) = 4 * index;
    ws_item(ws, ENLIST_DESCRIPTOR_POS) = StackItem{CLASS_PRIMITIVE, 0, {}, TOKEN_ENLIST};
    clear_left_cursor(ws);
    cursor_init(CHAR_MASK_RIGHT, RIGHT_CURSOR_POS, slot, ws);
    prim_enlist(0, ws_u64(ws, slot), ENLIST_DESCRIPTOR_POS, flags, ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// Drops the frame above B (and an index list below it), leaves B as the
// statement's value and reads the token to the left of the selection's
// parenthesis.
int finish_selective_assignment(uint64_t record, Workspace* ws) {
    bool indexed = assign_flags(ws) & ASSIGN_BRACKET_INDEXED;
    abandon_selective_assignment(ws);
    drop_items((record + CR_CALL_FUNCTION - ws->stack_top) / 16 + 1, ws);
    if (indexed) {
        StackItem& list = ws_item(ws, ws->stack_top + 16);
        free_block(list.value, ws);
        list.tag = 0;
        pop_item_over_next(ws);
    }
    StackItem& b = top_item(ws);
    b.subtag |= SUBTAG_ASSIGNED;
    if (item_owns(b)) block_kind(ws, b.value) &= uint8_t(~KIND_CONSTANT);
    exec_next_token(ws);
    return STATE_REDUCE;
}

// ------------------------------------------------------------ pick store

bool is_numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

double number_at(uint64_t b, uint64_t j, Workspace* ws) {
    uint64_t data = b + array_data_offset(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_BOOL: return bool_element(reinterpret_cast<const uint64_t*>(ws_ptr(ws, data)), j);
        case TYPE_INT: return double(ws_load<int64_t>(ws, data + 8 * j));
        default: return ws_load<double>(ws, data + 8 * j);
    }
}

// Stores the one element of the simple scalar `b` as element p of the
// simple array `a`, whose type holds it.
void put_element(uint64_t a, uint64_t p, uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, a);
    uint64_t data = a + array_data_offset(ws, a);
    switch (type) {
        case TYPE_BOOL:
            set_bool_element(reinterpret_cast<uint64_t*>(ws_ptr(ws, data)), p, number_at(b, 0, ws) != 0);
            return;
        case TYPE_INT:
            ws_store<int64_t>(ws, data + 8 * p,
                              array_type(ws, b) == TYPE_BOOL ? int64_t(number_at(b, 0, ws))
                                                             : ws_load<int64_t>(ws, b + ARRAY_SHAPE));
            return;
        case TYPE_FLOAT: ws_store<double>(ws, data + 8 * p, number_at(b, 0, ws)); return;
        default: {
            uint64_t size = element_size_of_type(type);
            std::memcpy(ws_ptr(ws, data + size * p), ws_ptr(ws, b + ARRAY_SHAPE), size);
            return;
        }
    }
}

// Pushes a new container of B's type and the container's shape, B's
// element at p and the container's numbers, widened, elsewhere.
void push_widened_container(uint64_t a_slot, uint64_t container_at, uint64_t p, uint64_t b_slot, Workspace* ws) {
    uint64_t container = ws_u64(ws, a_slot) + container_at;
    unsigned rank_field = array_rank_field(ws, container);
    uint64_t n = array_element_count(ws, container);
    uint8_t type = array_type(ws, ws_u64(ws, b_slot));
    uint64_t* shape = alloc_array(int64_t(n), rank_field, type, 0, ws);
    container = ws_u64(ws, a_slot) + container_at;
    std::memcpy(shape, array_shape(ws, container), 2 * uint64_t(rank_field));
    uint64_t result = new_array_block(ws);
    uint64_t data = result + array_data_offset(ws, result);
    for (uint64_t j = 0; j < n; ++j) {
        if (j == p) continue;
        if (type == TYPE_FLOAT)
            ws_store<double>(ws, data + 8 * j, number_at(container, j, ws));
        else
            ws_store<int64_t>(ws, data + 8 * j, int64_t(number_at(container, j, ws)));
    }
    put_element(result, p, ws_u64(ws, b_slot), ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// Pushes a nested container of the container's shape: B's block as item p,
// the container's elements as scalar items elsewhere.
void push_nested_container(uint64_t a_slot, uint64_t container_at, uint64_t p, uint64_t b_slot, Workspace* ws) {
    uint64_t container = ws_u64(ws, a_slot) + container_at;
    unsigned rank_field = array_rank_field(ws, container);
    uint64_t n = array_element_count(ws, container);
    // The holes are closed only when the room above the heap top may be
    // smaller than the new container and its items take.
    uint64_t header = new_block_room(ARRAY_SHAPE + 2 * uint64_t(rank_field) + room_for(n, 8));
    compact_heap_unless_room(header + items_copy_room(container, ws) + block_size(ws, ws_u64(ws, b_slot)), ws);
    uint64_t* shape = alloc_array(int64_t(n), rank_field, TYPE_NESTED, 0, ws);
    container = ws_u64(ws, a_slot) + container_at;
    std::memcpy(shape, array_shape(ws, container), 2 * uint64_t(rank_field));
    uint64_t result = new_array_block(ws);
    uint64_t table = result + array_data_offset(ws, result);
    enter_scratch_mode(ws);
    for (uint64_t j = 0; j < n; ++j) {
        uint64_t at = j == p ? copy_block_to_scratch(ws_u64(ws, b_slot), 0, ws) : item_to_scratch(container, j, 0, ws);
        ws_u64(ws, table + 8 * j) = at - result;
    }
    leave_scratch_mode(result, ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// A rebuilt with one item replaced by the value held at `value_slot`.
void replace_item_of_target(uint64_t a_slot, uint64_t target_at, uint64_t entry, uint64_t value_slot,
                            Workspace* ws) {
    // The copy holds A's blocks once and the new item once; a level whose
    // items become simple scalars is gathered into one more block no larger.
    begin_scratch_copy(2 * (block_size(ws, ws_u64(ws, a_slot)) + block_size(ws, ws_u64(ws, value_slot))) + HEAP_MARGIN, ws);
    uint64_t a = ws_u64(ws, a_slot);
    ItemReplacement r{a + target_at, entry, value_slot, false};
    uint64_t copy = copy_replacing_item(r, a, ws);
    install_scratch_copy(copy, a_slot, ws);
}

// The container's new value, on top of the stack, takes its place.
void install_container(uint64_t a_slot, uint64_t container_at, Workspace* ws) {
    if (container_at == 0) {
        install_top_value(a_slot, ws);
        return;
    }
    replace_item_of_target(a_slot, container_at, 0, ws->stack_top + 8, ws);
    drop_items(1, ws);
}

void store_in_simple_container(uint64_t a_slot, uint64_t container_at, uint64_t p, uint64_t b_slot,
                               Workspace* ws) {
    uint64_t container = ws_u64(ws, a_slot) + container_at;
    uint64_t b = ws_u64(ws, b_slot);
    uint8_t to = array_type(ws, container);
    uint8_t from = array_type(ws, b);
    bool scalar = array_rank(ws, b) == 0 && from != TYPE_NESTED;
    if (scalar && (from == to || (is_numeric(from) && is_numeric(to) && from < to))) {
        put_element(container, p, b, ws);
        return;
    }
    if (scalar && ((is_numeric(from) && is_numeric(to)) || array_element_count(ws, container) == 1)) {
        push_widened_container(a_slot, container_at, p, b_slot, ws);
    } else {
        push_nested_container(a_slot, container_at, p, b_slot, ws);
    }
    install_container(a_slot, container_at, ws);
}

void store_in_nested_container(uint64_t a_slot, uint64_t container_at, uint64_t p, uint64_t b_slot,
                               Workspace* ws) {
    uint64_t container = ws_u64(ws, a_slot) + container_at;
    uint64_t b = ws_u64(ws, b_slot);
    uint64_t entry = array_data_offset(ws, container) + 8 * p;
    uint64_t item = container + ws_u64(ws, container + entry);
    uint64_t size = block_size(ws, b);
    uint64_t room = block_size(ws, item);
    bool simple_scalar = array_rank(ws, b) == 0 && array_type(ws, b) != TYPE_NESTED;
    // A simple scalar item may leave the container all simple scalars,
    // which the rebuild turns into a simple array.
    if (!simple_scalar && size <= room && size + 16 >= room) {
        std::memmove(ws_ptr(ws, item), ws_ptr(ws, b), size);
        block_kind(ws, item) = 0;
        block_flags(ws, item) = 0;
        return;
    }
    replace_item_of_target(a_slot, container_at, entry, b_slot, ws);
}

}  // namespace

int begin_selective_assignment(Workspace* ws) {
    const StackItem& function = ws->result_register;
    bool primitive = item_class(function) == CLASS_PRIMITIVE;
    uint8_t token = uint8_t(function.value);
    uint64_t name_item = ws->stack_top;
    uint64_t a_slot = value_slot_of(name_item, ws);
    if ((symbol_at(ws, token_position(uint16_t(ws_item(ws, name_item).value))).name_class & 0x7F) != NC_VARIABLE)
        syntax_error_wrong_kind(ws);
    ws->aux_flags &= uint8_t(~AUX_PICK_STORE);
    assign_flags(ws) = uint8_t((assign_flags(ws) & ~SELECTION_FLAGS) | ASSIGN_TARGET_SELECTING);
    bool direct_pick = primitive && token == TOKEN_PICK && !(assign_flags(ws) & ASSIGN_BRACKET_INDEXED) &&
                       pick_written_on_name(ws);
    argument_domain(ws) |= EF_LEFT_REFS;
    cursor_init(0, LEFT_CURSOR_POS, a_slot, ws);
    uint64_t record = save_executor_registers(CK_SELECTIVE_ASSIGNMENT, 0, 0, ws);
    push_scratch_item(record, ws);
    push_new_item(CLASS_RIGHT_PAREN, 0, TOKEN_RIGHT_PAREN, ws);
    if (direct_pick) {
        ws->aux_flags |= AUX_PICK_STORE;
        assign_flags(ws) |= ASSIGN_DIRECT_PICK;
        push_new_item(CLASS_ARRAY, ARGUMENT_MARKED_TARGET, ws_item(ws, name_item).value, ws);
    } else {
        bool nested = array_type(ws, ws_u64(ws, a_slot)) == TYPE_NESTED;
        bool structure = nested && primitive &&
                         (token == TOKEN_ENLIST || token == TOKEN_PICK || (token == TOKEN_FIRST && first_feeds_function(ws)));
        uint64_t bound;
        if (structure) {
            assign_flags(ws) |= ASSIGN_DEFERRED;
            bound = build_marked_structure(ws);
        } else {
            bound = build_marked_positions(ws);
        }
        continuation_field(ws, record, CR_COUNT) = bound;
        top_item(ws).subtag |= ARGUMENT_MARKED_TARGET;
    }
    set_item_token_count(top_item(ws), ws->tokens_read);
    return item_class(ws->result_register) == CLASS_LEFT_PAREN ? STATE_REDUCE : STATE_SHIFT;
}

int begin_indexed_selection(Workspace* ws) {
    uint64_t top = ws->stack_top;
    StackItem list = ws_item(ws, top);
    StackItem arrow = ws_item(ws, top + 16);
    StackItem b = ws_item(ws, top + 32);
    ws_item(ws, top + 32) = list;
    adopt_block(top + 32, list.value, ws);
    ws_item(ws, top + 16) = b;
    if (item_owns(b) && b.value != 0) adopt_block(top + 16, b.value, ws);
    ws_item(ws, top) = arrow;
    assign_flags(ws) |= ASSIGN_BRACKET_INDEXED;
    return assignment(ws);
}

int complete_selective_assignment(Workspace* ws) {
    uint64_t value_item = ws->stack_top;
    uint64_t record = ws_item(ws, value_item + 32).value;
    uint8_t flags = assign_flags(ws);
    StackItem& v = ws_item(ws, value_item);
    if (!(flags & ASSIGN_DIRECT_PICK) && item_owns(v) && v.value == 0) raise_with_event(ERR_VALUE, EVENT_ITEM_WITHOUT_VALUE, ws);
    if (continuation_field(ws, record, CR_CONTINUATION_KIND) != CK_SELECTIVE_ASSIGNMENT) syntax_error_misplaced(ws);
    assign_flags(ws) = uint8_t(flags & ~ASSIGN_TARGET_SELECTING);
    if (flags & ASSIGN_DIRECT_PICK) {
        // The pick stored B itself, unless the selection made no pick.
        if (ws->aux_flags & AUX_PICK_STORE) {
            abandon_selective_assignment(ws);
            domain_error(ws);
        }
        return finish_selective_assignment(record, ws);
    }
    if (!(v.subtag & ARGUMENT_MARKED_TARGET)) domain_error(ws);
    v.subtag &= uint8_t(~ARGUMENT_MARKED_TARGET);
    if (flags & ASSIGN_BRACKET_INDEXED) {
        // The brackets select elements of the selection, never a whole item.
        index_item_in_place(value_item, record + CR_CALL_RIGHT + 16, ws);
        flags &= uint8_t(~ASSIGN_SELECTED_BY_PICK);
    }
    uint64_t value_slot = value_slot_of(value_item, ws);
    uint64_t value = ws_u64(ws, value_slot);
    check_marked_positions(value, continuation_field(ws, record, CR_COUNT), ws);

    uint64_t name_item = record + CR_CALL_LEFT;
    uint64_t a_slot = name_slot(name_item, ws);
    uint64_t b_slot = frame_value_slot(name_item, record + CR_CALL_RIGHT, ws);
    if ((flags & ASSIGN_SELECTED_BY_PICK) && array_rank(ws, ws_u64(ws, b_slot)) != 0) {
        push_enclosed(b_slot, ws);
        b_slot = ws->stack_top + 8;
    }
    value = ws_u64(ws, value_slot);
    uint64_t n = array_element_count(ws, value);
    check_assignment_shapes(ws_u64(ws, b_slot), array_rank(ws, value), array_shape(ws, value), ws);

    IndexWalk walk;
    begin_list_walk(walk, value_slot, n, ws);
    if (flags & ASSIGN_DEFERRED) {
        push_enlisted(a_slot, ws);
        uint64_t leaves_slot = ws->stack_top + 8;
        store_at_positions(leaves_slot, walk, b_slot, ws);
        // A's structure once (each simple part rounded up by at most a word
        // of its own header) and every leaf value once, with room for the
        // gathered blocks no larger than their levels.
        begin_scratch_copy(4 * block_size(ws, ws_u64(ws, a_slot)) + 2 * block_size(ws, ws_u64(ws, leaves_slot)) + HEAP_MARGIN, ws);
        LeafValues leaves{leaves_slot, 0};
        uint64_t copy = refill_structure(ws_u64(ws, a_slot), leaves, ws);
        install_scratch_copy(copy, a_slot, ws);
    } else {
        store_at_positions(a_slot, walk, b_slot, ws);
    }
    return finish_selective_assignment(record, ws);
}

void store_picked_element(uint64_t container, uint64_t index, Workspace* ws) {
    ws->aux_flags &= uint8_t(~AUX_PICK_STORE);
    uint64_t record = frame_record(ws);
    uint64_t name_item = record + CR_CALL_LEFT;
    uint64_t a_slot = name_slot(name_item, ws);
    uint64_t container_at = container - ws_u64(ws, a_slot);
    uint64_t b_slot = frame_value_slot(name_item, record + CR_CALL_RIGHT, ws);
    if (index == PICK_WHOLE_VALUE) {
        copy_block_as_result(b_slot, 0, ws);
        install_top_value(a_slot, ws);
    } else if (array_type(ws, ws_u64(ws, a_slot) + container_at) == TYPE_NESTED) {
        store_in_nested_container(a_slot, container_at, index, b_slot, ws);
    } else {
        store_in_simple_container(a_slot, container_at, index, b_slot, ws);
    }
    push_new_item(TAG_OWNS | CLASS_ARRAY, 0, 0, ws);
}

void abandon_selective_assignment(Workspace* ws) {
    assign_flags(ws) &= uint8_t(~(SELECTION_FLAGS | ASSIGN_BRACKET_INDEXED));
    ws->aux_flags &= uint8_t(~AUX_PICK_STORE);
}

// An error forgets the selective assignment it abandons.
namespace {
[[maybe_unused]] const bool cleanup_added = (add_error_cleanup(abandon_selective_assignment), true);
}  // namespace
