// Constants, system-variable values, assignment, strands and bracket lists:
// the executor steps that make values from tokens and store values into
// names.
#include "engine/core/names.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/constant_block.h"
#include "engine/core/display.h"
#include "engine/core/execute.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/object_hooks.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr const char* UNIT = "aplssyn";
constexpr int LOC_STRAND_MOVE = 7534;
constexpr int LOC_ELEMENT_MOVE = 12381;

// Selections that a parenthesised target does not take.
constexpr const char* SELECTIVE_DOT_TEXT = "Selective assignment with dot notation not yet supported";
constexpr const char* SELECTIVE_PROPERTY_TEXT = "Selective assignment on properties not yet supported";

constexpr uint64_t SYMBOL_VALUE_FIELD = offsetof(SymbolEntry, value);

// Character input: the free bytes it leaves, and the most characters a line
// may have.
constexpr uint64_t CHARACTER_INPUT_MARGIN = 130;
constexpr uint64_t CHARACTER_INPUT_LIMIT = 30000;

uint8_t name_class(uint64_t rel, Workspace* ws) { return symbol_at(ws, rel).name_class & 0x7F; }

uint64_t item_symbol(uint64_t item, Workspace* ws) { return token_position(uint16_t(ws_item(ws, item).value)); }

// Position of the word that holds the block of a value or name item.
uint64_t item_value_slot(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it)) {
        // A function's own record (a derived function standing where an
        // argument belongs, `A[1]←+/`) is no value: read as an array it
        // would be stored into the target.
        if (it.value == 0 || is_function_class(item_class(it))) raise_with_event(ERR_VALUE, EVENT_ITEM_WITHOUT_VALUE, ws);
        return item + 8;
    }
    // Only a name token refers to a symbol; an item made from any other
    // token (a function standing where an argument belongs) has no value.
    if (!is_name_token_end(uint8_t(it.value))) raise_with_event(ERR_VALUE, EVENT_ITEM_WITHOUT_VALUE, ws);
    // A member of the object whose code runs.
    if ((it.subtag & SUBTAG_CLASS_MEMBER) && ws->current_class != 0 && object_routines.member_value_slot)
        return object_routines.member_value_slot(uint16_t(it.value), ws);
    uint64_t rel = token_position(uint16_t(it.value));
    if (!class_has_value(name_class(rel, ws))) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    return SYSVAR_TABLE_POS + rel + SYMBOL_VALUE_FIELD;
}

// Moves the top item into the result register (which must own nothing).
void take_top_into_register(Workspace* ws) {
    top_item(ws).subtag = 0;
    pop_into_result(ws);
}

// ---------------------------------------------------------------- scalars

// One element of a simple array, in its own type.
struct Scalar {
    uint8_t type;
    uint8_t bytes[16];
};

bool is_simple_type(uint8_t type) {
    return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT || type == TYPE_CHAR || type == TYPE_WIDE ||
           type == TYPE_REF;
}

bool is_numeric_type(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// Element i of the simple array at block b.
Scalar element_scalar(uint64_t b, uint64_t i, Workspace* ws) {
    Scalar s{array_type(ws, b), {}};
    const uint8_t* data = array_data(ws, b);
    switch (s.type) {
        case TYPE_BOOL: s.bytes[0] = bool_element(reinterpret_cast<const uint64_t*>(data), i); break;
        case TYPE_CHAR: s.bytes[0] = data[i]; break;
        case TYPE_WIDE: std::memcpy(s.bytes, data + 16 * i, 16); break;
        default: std::memcpy(s.bytes, data + 8 * i, 8); break;
    }
    return s;
}

int64_t scalar_as_integer(const Scalar& s) {
    if (s.type == TYPE_BOOL) return s.bytes[0];
    int64_t v;
    std::memcpy(&v, s.bytes, 8);
    return v;
}

double scalar_as_float(const Scalar& s) {
    if (s.type != TYPE_FLOAT) return double(scalar_as_integer(s));
    double d;
    std::memcpy(&d, s.bytes, 8);
    return d;
}

// Stores s as element j of the simple array at block b, whose type is at
// least as wide as s's; `unit_line` locates a move that cannot be made.
void store_scalar(uint64_t b, uint64_t j, const Scalar& s, int unit_line, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    uint8_t* data = array_data(ws, b);
    if (type != s.type && !(is_numeric_type(type) && is_numeric_type(s.type) && type > s.type))
        system_error_at(UNIT, unit_line, ws);
    switch (type) {
        case TYPE_BOOL: set_bool_element(reinterpret_cast<uint64_t*>(data), j, s.bytes[0]); break;
        case TYPE_INT: ws_store<int64_t>(ws, ws_offset_of(ws, data + 8 * j), scalar_as_integer(s)); break;
        case TYPE_FLOAT: ws_store<double>(ws, ws_offset_of(ws, data + 8 * j), scalar_as_float(s)); break;
        case TYPE_CHAR: data[j] = s.bytes[0]; break;
        case TYPE_WIDE: std::memcpy(data + 16 * j, s.bytes, 16); break;
        case TYPE_REF: std::memcpy(data + 8 * j, s.bytes, 8); break;
        default: system_error_at(UNIT, unit_line, ws);
    }
}

uint64_t scalar_block_size(uint8_t type) { return block_size_for(4 + element_size_of_type(type)); }

// Writes s as a scalar sub-block (block header of kind 0, no
// back-reference) at `dest` inside a nested array.
void write_scalar_sub_block(uint64_t dest, const Scalar& s, Workspace* ws) {
    uint64_t size = scalar_block_size(s.type);
    std::memset(ws_ptr(ws, dest), 0, size);
    set_block_size(ws, dest, size);
    array_type(ws, dest) = s.type;
    if (s.type == TYPE_BOOL)
        ws_store<uint64_t>(ws, dest + ARRAY_SHAPE, s.bytes[0] ? uint64_t(1) << 63 : 0);
    else
        std::memcpy(ws_ptr(ws, dest + ARRAY_SHAPE), s.bytes, element_size_of_type(s.type));
}

// Copies the whole block (or sub-block) at `source` to `dest` as a sub-block.
void copy_as_sub_block(uint64_t source, uint64_t dest, Workspace* ws) {
    std::memmove(ws_ptr(ws, dest), ws_ptr(ws, source), block_size(ws, source));
    block_kind(ws, dest) = 0;
    block_flags(ws, dest) = 0;
}

uint64_t nested_element_offset(uint64_t b, uint64_t i, Workspace* ws) {
    return ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
}

// ---------------------------------------------------------------- names

// Only variables and undefined names can be assigned.
void check_assignable(uint64_t rel, Workspace* ws) {
    uint8_t cls = name_class(rel, ws);
    if (cls != NC_VARIABLE && cls != NC_UNDEFINED) syntax_error_wrong_kind(ws);
}


// Copies `bytes` bytes of value data from block `source` to block `dest`; a
// scalar's twelve (its header word and its element) as two words.
[[gnu::always_inline]] inline void copy_value_data(uint64_t dest, uint64_t source, uint64_t bytes, Workspace* ws) {
    if (bytes == SCALAR_ITEM_BYTES - BLOCK_DATA) {
        ws_store<uint32_t>(ws, dest + ARRAY_TYPE, array_header_word(ws, source));
        ws_store<uint64_t>(ws, dest + ARRAY_SHAPE, ws_load<uint64_t>(ws, source + ARRAY_SHAPE));
        return;
    }
    std::memcpy(ws_ptr(ws, dest + BLOCK_DATA), ws_ptr(ws, source + BLOCK_DATA), bytes);
}

// Gives the variable or unset name at `rel` a copy of the value whose block
// the slot at `slot` (another entry's) holds.
void copy_value_into_name(uint64_t rel, uint64_t slot, Workspace* ws) {
    uint64_t bytes = block_size(ws, ws_u64(ws, slot)) - BLOCK_HEADER_BYTES;
    // A variable whose value block has the size of the copy takes the copy
    // where it stands: no block is made or freed.
    const SymbolEntry& e = symbol_at(ws, rel);
    if ((e.name_class & 0x7F) == NC_VARIABLE && block_size(ws, e.value) == bytes + BLOCK_HEADER_BYTES &&
        block_flags(ws, e.value) == 0) {
        copy_value_data(e.value, ws_u64(ws, slot), bytes, ws);
        return;
    }
    // Making the copy may compact the heap: the value is found again.  A
    // scalar's, the commonest, is made with its size known.
    constexpr uint64_t SCALAR_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    uint64_t copy = bytes == SCALAR_BYTES                          ? alloc_small_reused_block(SCALAR_BYTES, ws)
                    : block_size_for(bytes) <= LARGEST_LISTED_BLOCK ? alloc_small_reused_block(bytes, ws)
                                                                    : alloc_reused_block(bytes, ws);
    copy_value_data(copy, ws_u64(ws, slot), bytes, ws);
    // The copy has the same layout, spare item room and all.
    block_flags(ws, copy) = block_flags(ws, ws_u64(ws, slot)) & BF_SPARE_ITEM_ROOM;
    give_block_to_symbol(copy, rel, ws);
}

// Stores the value of the item at `value_item` into the entry at `rel`: a
// value item's block is taken over, a named value is copied.
void store_value_in_name(uint64_t rel, uint64_t value_item, Workspace* ws) {
    check_assignable(rel, ws);
    StackItem& v = ws_item(ws, value_item);
    // An item's own array (not a function's record) is taken over.
    if (item_owns(v) && v.value != 0 && !is_function_class(item_class(v))) {
        uint64_t b = v.value;
        v.tag &= uint8_t(~TAG_OWNS);
        give_block_to_symbol(b, rel, ws);
        return;
    }
    uint64_t slot = item_value_slot(value_item, ws);
    if (slot == SYSVAR_TABLE_POS + rel + SYMBOL_VALUE_FIELD) return;
    copy_value_into_name(rel, slot, ws);
}

// Ends an assignment whose value stays on top of the stack as the
// statement's value: not to be shown; the next token is read, and the
// statement ended where it ends there.
int finish_assignment(Workspace* ws) {
    StackItem& top = top_item(ws);
    top.subtag |= SUBTAG_ASSIGNED;
    set_item_token_count(top, ws->tokens_read);
    return reduce_after_assignment(ws);
}

// Replaces the arrow and the value by the assigned name, written at once
// as finish_assignment leaves an assigned value.
[[gnu::always_inline]] inline int finish_name_assignment(uint16_t token, Workspace* ws) {
    uint64_t top = ws->stack_top + 16;
    ws->stack_top = top;
    StackItem& item = ws_item(ws, top);
    item.tag = CLASS_ARRAY;
    item.subtag = SUBTAG_ASSIGNED;
    set_item_token_count(item, ws->tokens_read);
    item.value = token;
    return reduce_after_assignment(ws);
}

// Pushes a new item owning a new block that holds element i of the value
// of the item at `value_item`: a copy of a nested array's item, or a new
// scalar of a simple array's type.
void push_element_item(uint64_t value_item, uint64_t i, Workspace* ws) {
    uint64_t b = item_value_block(value_item, ws);
    uint8_t type = array_type(ws, b);
    if (type == TYPE_NESTED) {
        uint64_t offset = nested_element_offset(b, i, ws);
        if (offset == 0) system_error_at(UNIT, LOC_ELEMENT_MOVE, ws);
        uint64_t bytes = block_size(ws, b + offset) - BLOCK_HEADER_BYTES;
        push_new_block_item(bytes, ws);
        uint64_t copy = top_item(ws).value;
        b = item_value_block(value_item, ws);
        std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, b + offset + BLOCK_DATA), bytes);
        return;
    }
    if (!is_simple_type(type)) system_error_at(UNIT, LOC_ELEMENT_MOVE, ws);
    Scalar s = element_scalar(b, i, ws);
    alloc_array(1, 0, type, 0, ws);
    store_scalar(new_array_block(ws), 0, s, LOC_ELEMENT_MOVE, ws);
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

// Multiple assignment: the n names are on top of the stack, the leftmost
// first, then the arrow and the value.  Every element is made, held by an
// item of its own, before the first name changes, so that a WS FULL on the
// way leaves every name as it was.
int assign_names(unsigned n, Workspace* ws) {
    uint64_t names = ws->stack_top;
    uint64_t value_item = names + 16 * (uint64_t(n) + 1);
    // A named value is copied first: a name of the list may be the value's.
    check_item_value(value_item, ws);
    uint64_t b = item_value_block(value_item, ws);
    uint64_t count = array_element_count(ws, b);
    bool single = count == 1;
    if (!single) {
        if (array_rank(ws, b) != 1) rank_error(ws);
        if (count != n) length_error(ws);
    }
    auto is_member = [ws](uint64_t item) {
        return (ws_item(ws, item).subtag & SUBTAG_CLASS_MEMBER) && ws->current_class != 0 && object_routines.assign_member;
    };
    unsigned fields = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (is_member(names + 16 * i))
            ++fields;
        else
            check_assignable(item_symbol(names + 16 * i, ws), ws);
    }
    for (unsigned i = 0; i < n; ++i) push_element_item(value_item, single ? 0 : i, ws);
    // Element i's item stands 16 (i + 1) bytes below the names.  A field of
    // the current object is checked and its room made before any name
    // changes, then takes the element's block as a name does.
    for (unsigned i = 0; i < n; ++i)
        if (is_member(names + 16 * i))
            object_routines.reserve_member_assignment(uint16_t(ws_item(ws, names + 16 * i).value), fields,
                                                      names - 16 * (uint64_t(i) + 1), ws);
    for (unsigned i = 0; i < n; ++i) {
        uint64_t element_item = names - 16 * (uint64_t(i) + 1);
        if (is_member(names + 16 * i)) {
            object_routines.give_block_to_member(uint16_t(ws_item(ws, names + 16 * i).value), element_item, ws);
            continue;
        }
        StackItem& it = ws_item(ws, element_item);
        it.tag &= uint8_t(~TAG_OWNS);
        give_block_to_symbol(it.value, item_symbol(names + 16 * i, ws), ws);
    }
    // The element items, every block given away, go.
    drop_items(n, ws);
    ws->stack_top = value_item;
    pop_into_result(ws);
    StackItem& r = ws->result_register;
    block_kind(ws, r.value) &= uint8_t(~KIND_CONSTANT);
    r.subtag |= SUBTAG_ASSIGNED;
    return STATE_SHIFT;
}

// A parenthesised target: the register holds its right parenthesis.  The
// names up to the left parenthesis are pushed, leftmost last.
int assign_target_list(Workspace* ws) {
    item_value_block(ws->stack_top + 16, ws);
    unsigned count = 0;
    bool dotted = false;
    for (;;) {
        exec_next_token(ws);
        switch (item_class(ws->result_register)) {
            case CLASS_ARRAY:
                push_item(RESULT_REGISTER_POS, ws);
                ++count;
                continue;
            case CLASS_DOT:
                // The object's name before the dot: the target is a member.
                exec_next_token(ws);
                if (item_class(ws->result_register) != CLASS_ARRAY || item_owns(ws->result_register)) domain_error(ws);
                dotted = true;
                continue;
            case CLASS_PRIMITIVE:
            case CLASS_RIGHT_BRACKET:
            case CLASS_SLASH:
                if (count != 1) domain_error(ws);
                if (dotted) raise_error_with_detail(ERR_DOMAIN, SELECTIVE_DOT_TEXT, ws);
                if ((top_item(ws).subtag & SUBTAG_CLASS_MEMBER) && ws->current_class != 0)
                    raise_error_with_detail(ERR_DOMAIN, SELECTIVE_PROPERTY_TEXT, ws);
                return primitive_routines.begin_selective_assignment(ws);
            case CLASS_LEFT_PAREN:
                if (dotted) syntax_error_invalid_item(ws);
                break;
            case CLASS_EACH: nonce_error(ws);
            default: syntax_error_invalid_item(ws);
        }
        break;
    }
    if (count == 0) syntax_error_misplaced(ws);
    if (assign_flags(ws) & ASSIGN_BRACKET_INDEXED) {
        // (A)[I]←B: the selection is A itself.
        if (count != 1) syntax_error_misplaced(ws);
        return primitive_routines.begin_selective_assignment(ws);
    }
    if (count > 1) return assign_names(count, ws);
    uint16_t token = uint16_t(top_item(ws).value);
    store_value_in_name(token_position(token), ws->stack_top + 32, ws);
    ws->stack_top += 16;
    return finish_name_assignment(token, ws);
}

// Assignment to ⎕ and ⍞ (the value is shown) or to a system variable.
int assign_quad_target(Workspace* ws) {
    const StackItem& r = ws->result_register;
    uint64_t value_item = ws->stack_top + 16;
    if (r.value & 1) {
        uint64_t b = item_value_block(value_item, ws);
        if (uint8_t(r.value) == TOKEN_QUOTE_QUAD) ws->output_flags_2 |= OF2_KEEP_LINE_OPEN;
        display_value(b, ws);
        ws->output_flags_2 &= uint8_t(~OF2_KEEP_LINE_OPEN);
    } else {
        uint16_t token = uint16_t(r.value);
        if (name_class(token_position(token), ws) == NC_SHARED_VARIABLE) {
            external_routines.assign_shared_variable(token_position(token), item_value_block(value_item, ws), ws);
        } else {
            if (token / 2 >= STORED_SYSVAR_COUNT) syntax_error_wrong_kind(ws);
            assign_system_variable(token / 2, item_value_slot(value_item, ws), ws);
        }
    }
    ws->stack_top += 16;
    return finish_assignment(ws);
}

// ---------------------------------------------------------------- strands

// A strand operand: a value that contributes its items (a constant or a
// strand not yet closed by a parenthesis), or one that contributes itself.
struct StrandOperand {
    uint64_t item;
    bool spread;
    uint64_t count;   // items contributed
};

StrandOperand take_strand_operand(uint64_t item, Workspace* ws) {
    uint64_t b = item_value_block(item, ws);
    bool in_progress = item_owns(ws_item(ws, item)) && (block_kind(ws, b) & KIND_CONSTANT);
    if (in_progress) block_kind(ws, b) &= uint8_t(~KIND_CONSTANT);
    bool spread = in_progress && array_rank(ws, b) != 0;
    return {item, spread, spread ? array_element_count(ws, b) : 1};
}

// The common type of two simple scalars, or 0 when the items do not form a
// simple vector.
uint8_t common_simple_type(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) return 0;
    if (is_numeric_type(a) && is_numeric_type(b)) return a > b ? a : b;
    return a == b && (a == TYPE_CHAR || a == TYPE_REF) ? a : 0;
}

// Type of a simple scalar array (sub-)block, or 0 for anything else.
uint8_t scalar_type_of(uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    return array_rank(ws, b) == 0 && is_simple_type(type) ? type : 0;
}

// The common simple type of the items an operand contributes, or 0.
uint8_t operand_simple_type(const StrandOperand& op, Workspace* ws) {
    uint64_t b = item_value_block(op.item, ws);
    if (!op.spread) return scalar_type_of(b, ws);
    uint8_t type = array_type(ws, b);
    if (type != TYPE_NESTED) return is_simple_type(type) ? type : 0;
    uint8_t common = scalar_type_of(b + nested_element_offset(b, 0, ws), ws);
    for (uint64_t i = 1; i < op.count && common; ++i)
        common = common_simple_type(common, scalar_type_of(b + nested_element_offset(b, i, ws), ws));
    return common;
}

// Item i of an operand known to contribute simple scalars.
Scalar operand_scalar(const StrandOperand& op, uint64_t i, Workspace* ws) {
    uint64_t b = item_value_block(op.item, ws);
    if (op.spread && array_type(ws, b) != TYPE_NESTED) return element_scalar(b, i, ws);
    if (op.spread) b += nested_element_offset(b, i, ws);
    return element_scalar(b, 0, ws);
}

// Bytes item i of an operand takes as a sub-block of a nested result.
uint64_t operand_item_size(const StrandOperand& op, uint64_t i, Workspace* ws) {
    uint64_t b = item_value_block(op.item, ws);
    if (!op.spread) return block_size(ws, b);
    if (array_type(ws, b) == TYPE_NESTED) return block_size(ws, b + nested_element_offset(b, i, ws));
    return scalar_block_size(array_type(ws, b));
}

// Writes item i of an operand as a sub-block at `dest`; returns its size.
uint64_t write_operand_item(const StrandOperand& op, uint64_t i, uint64_t dest, Workspace* ws) {
    uint64_t b = item_value_block(op.item, ws);
    if (op.spread && array_type(ws, b) != TYPE_NESTED) {
        Scalar s = element_scalar(b, i, ws);
        write_scalar_sub_block(dest, s, ws);
        return scalar_block_size(s.type);
    }
    uint64_t source = op.spread ? b + nested_element_offset(b, i, ws) : b;
    copy_as_sub_block(source, dest, ws);
    return block_size(ws, dest);
}

void build_simple_strand(const StrandOperand (&ops)[2], uint8_t type, Workspace* ws) {
    uint64_t n = ops[0].count + ops[1].count;
    alloc_array(int64_t(n), 4, type, 0, ws)[0] = n;
    uint64_t result = new_array_block(ws);
    uint64_t j = 0;
    for (const StrandOperand& op : ops)
        for (uint64_t i = 0; i < op.count; ++i) store_scalar(result, j++, operand_scalar(op, i, ws), LOC_STRAND_MOVE, ws);
}

void build_nested_strand(const StrandOperand (&ops)[2], Workspace* ws) {
    uint64_t n = ops[0].count + ops[1].count;
    uint64_t extra = 0;
    for (const StrandOperand& op : ops)
        for (uint64_t i = 0; i < op.count; ++i) extra += operand_item_size(op, i, ws);
    alloc_array(int64_t(n), 4, TYPE_NESTED, extra, ws)[0] = n;
    uint64_t result = new_array_block(ws);
    uint64_t table = result + ws->new_data_offset;
    uint64_t at = ws->new_extra_offset;
    uint64_t j = 0;
    for (const StrandOperand& op : ops) {
        for (uint64_t i = 0; i < op.count; ++i) {
            ws_store<uint64_t>(ws, table + 8 * j++, at);
            at += write_operand_item(op, i, result + at, ws);
        }
    }
}

}  // namespace

uint64_t item_value_block(uint64_t item, Workspace* ws) { return ws_u64(ws, item_value_slot(item, ws)); }

namespace {

// Every constant but a single number: its array built into the register.
[[gnu::noinline]] uint8_t constant_array(uint8_t type, Workspace* ws) {
    if (type == TOKEN_ZILDE) {
        alloc_array(0, 4, TYPE_INT, 0, ws)[0] = 0;
        take_top_into_register(ws);
        return type;
    }
    uint64_t type_pos = ws->current_line + ws->token_position;
    uint64_t count_pos = type_pos;
    uint64_t count = read_u16_backward(ws, count_pos);
    uint64_t payload = skip_constant_backward(type, type_pos, ws) - ws->current_line;
    ws->token_position = uint32_t(payload);
    if (type == CONST_COMMENT) {
        ws->result_register = StackItem{};
        exec_next_token(ws);
        return type;
    }
    uint8_t array_t = constant_array_type(type);
    // The block is made for the register directly (its first owner), the
    // constant's token count staying in the register; its size is final, so
    // a freed block of that size may take it.
    uint64_t data_bytes = constant_data_bytes(array_t, count);
    // A short constant, the commonest in a loop, by the heap's short roads.
    uint64_t b = block_size_for(data_bytes) <= LARGEST_LISTED_BLOCK ? alloc_small_reused_block(data_bytes, ws)
                                                                    : alloc_reused_block(data_bytes, ws);
    StackItem& r = ws->result_register;
    r.tag = TAG_OWNS | CLASS_ARRAY;
    r.subtag = 0;
    adopt_block(RESULT_REGISTER_POS, b, ws);
    block_kind(ws, b) |= constant_block_kind(array_t);
    // Making the block may have moved the line.
    write_constant_array(b, array_t, count, ws->current_line + payload, ws);
    return type;
}

// The kind of a constant's block, which the register owns.
constexpr uint8_t CONSTANT_BLOCK_KIND = OWNER_ITEM | KIND_CONSTANT;

// Writes the single number `v` of constant type `type` into the new
// scalar block b, which the register already owns with the constant's
// kind, and puts it in the register.
[[gnu::always_inline]] inline uint8_t hand_scalar_constant(uint64_t b, uint8_t type, uint64_t v, Workspace* ws) {
    // The type, a zero byte and a rank field of 0, then the number.
    ws_store<uint32_t>(ws, b + ARRAY_TYPE, type);
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE, v);
    StackItem& r = ws->result_register;
    r.tag = TAG_OWNS | CLASS_ARRAY;
    r.subtag = 0;
    r.value = b;
    return type;
}

// A single number's constant whose block the heap's short roads do not
// have: made by alloc_small_reused_block, which may compact the heap.
[[gnu::noinline]] uint8_t scalar_constant_in_general(uint8_t type, uint64_t v, Workspace* ws) {
    uint64_t b = alloc_small_reused_block(SCALAR_ITEM_BYTES - BLOCK_DATA, ws);
    block_kind(ws, b) = CONSTANT_BLOCK_KIND;
    return hand_scalar_constant(b, type, v, ws);
}

}  // namespace

uint8_t constant_value(Workspace* ws) {
    uint8_t type = uint8_t(ws->result_register.value);
    uint64_t type_pos = ws->current_line + ws->token_position;
    // A single number, the commonest constant of a loop: its scalar block
    // is written at once.
    if ((type == CONST_BOOLEAN || type == CONST_INTEGER || type == CONST_FLOAT) &&
        ws_load<uint16_t>(ws, type_pos - 2) == 1) {
        ws->token_position -= 10;
        // Read before the block is made: making it may compact the heap,
        // which moves the line.
        uint64_t v = load_payload_word(ws, type_pos - 10);
        uint64_t b = take_small_block_owned(SCALAR_ITEM_BYTES - BLOCK_DATA, CONSTANT_BLOCK_KIND, RESULT_REGISTER_POS, ws);
        if (b == 0) return scalar_constant_in_general(type, v, ws);
        return hand_scalar_constant(b, type, v, ws);
    }
    return constant_array(type, ws);
}

namespace {

// Character input (⍞): a line read after the text already on the session's
// line, as a character vector (a scalar for one character) in the result
// register.  The line is read into a host buffer, since the front end's
// requests served while it waits may use the free workspace.
int character_input_step(Workspace* ws) {
    uint16_t kept = ws->state_flags & uint16_t(~SF_INTERRUPTED);
    ws->state_flags = kept | SF_CHARACTER_INPUT;
    // The free room sets how long the line may be only while it is below
    // the longest line: past that the holes may stay.
    compact_heap_unless_room(CHARACTER_INPUT_LIMIT + CHARACTER_INPUT_MARGIN, ws);
    uint64_t free_bytes = ws->stack_top - ws->heap_top;
    uint64_t limit = free_bytes > CHARACTER_INPUT_MARGIN ? free_bytes - CHARACTER_INPUT_MARGIN : 0;
    limit = std::min(limit, CHARACTER_INPUT_LIMIT);
    if (limit <= ws->column) {
        ws->state_flags = kept;
        ws_full_error(ws);
    }
    std::vector<uint8_t> line(limit);
    int length = 0;
    int read = host_routines.read_input_for_prompt(line.data(), line.size(), length, ws);
    ws->state_flags = kept;
    // The line typed ends the session's line.
    ws->column = 0;
    if (read != LINE_READ) raise_interrupt_error(ws);
    uint64_t* shape = alloc_array(length, length == 1 ? 0 : 4, TYPE_CHAR, 0, ws);
    if (length != 1) shape[0] = uint64_t(length);
    std::copy(line.begin(), line.begin() + length, array_data(ws, new_array_block(ws)));
    take_top_into_register(ws);
    return STATE_SHIFT;
}

}  // namespace

int system_variable_value(Workspace* ws) {
    const StackItem& r = ws->result_register;
    if (r.value & 1) return uint8_t(r.value) == TOKEN_QUAD ? evaluated_input_step(ws) : character_input_step(ws);
    uint16_t token = uint16_t(r.value);
    if (name_class(token_position(token), ws) == NC_SHARED_VARIABLE) {
        external_routines.reference_shared_variable(token_position(token), ws);
        take_top_into_register(ws);
        return STATE_SHIFT;
    }
    if (token / 2 >= STORED_SYSVAR_COUNT) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    read_system_variable(token / 2, ws);
    return STATE_SHIFT;
}

namespace {

// The short road's assignment of the variable at `source_rel` to the
// unset name `token`: a copy of its value.  A scalar's copy, the commonest
// (a result named from an argument), is written straight into a block from
// the heap's short roads, which never compact, and given to the name as
// give_block_to_symbol gives it; without such a block, copy_value_into_name
// makes it, compacting or reporting WS FULL where it always did.
[[gnu::always_inline]] inline int assign_copy_to_unset_name(uint16_t token, uint64_t source_rel, Workspace* ws) {
    constexpr uint64_t SCALAR_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    uint64_t rel = token_position(token);
    uint64_t source = symbol_at(ws, source_rel).value;
    // The kind byte, the flags byte kept as the copy keeps it, and two zero
    // bytes.
    static_assert(BLOCK_FLAGS == BLOCK_KIND + 1);
    uint32_t kind_word = OWNER_SYMBOL | uint32_t(block_flags(ws, source) & BF_SPARE_ITEM_ROOM) << 8;
    uint64_t copy;
    if (block_size(ws, source) != block_size_for(SCALAR_BYTES) ||
        (copy = take_small_block_owned(SCALAR_BYTES, kind_word, SYSVAR_TABLE_POS + rel, ws)) == 0) {
        copy_value_into_name(rel, SYSVAR_TABLE_POS + source_rel + SYMBOL_VALUE_FIELD, ws);
        return finish_name_assignment(token, ws);
    }
    copy_value_data(copy, source, SCALAR_BYTES, ws);
    SymbolEntry& e = symbol_at(ws, rel);
    uint8_t old_class = e.name_class;
    e.value = copy;
    e.name_class = uint8_t((old_class & NC_SHADOWED) | NC_VARIABLE);
    if (!(old_class & NC_SHADOWED)) add_symbol_use(rel, ws);
    return finish_name_assignment(token, ws);
}

// The short road's handing of the value item `v`'s block, an item's own
// array, to the variable or unset name `token` (at `rel`, its entry `e` of
// name class `cls`), as give_block_to_symbol hands it, the old value freed.
[[gnu::always_inline]] inline int hand_block_to_name(uint16_t token, uint64_t rel, SymbolEntry& e, uint8_t cls,
                                                     StackItem& v, Workspace* ws) {
    uint64_t b = v.value;
    uint64_t old_value = e.value;
    v.tag = CLASS_ARRAY;
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
    e.value = b;
    if (cls == NC_VARIABLE) {
        free_value_block(old_value, ws);
    } else {
        uint8_t old_class = e.name_class;
        e.name_class = uint8_t((old_class & NC_SHADOWED) | NC_VARIABLE);
        if (!(old_class & NC_SHADOWED)) add_symbol_use(rel, ws);
    }
    return finish_name_assignment(token, ws);
}

// The assignment step after its first checks, for every target and value
// but those of the short road.
[[gnu::noinline]] int assign_to_target(Workspace* ws) {
    const StackItem& r = ws->result_register;
    if (r.tag == CLASS_ARRAY && (r.subtag & SUBTAG_CLASS_MEMBER) && ws->current_class != 0 &&
        object_routines.assign_member) {
        uint16_t token = uint16_t(r.value);
        object_routines.assign_member(token, ws->stack_top + 16, ws);
        // The value stays as the statement's value.
        ws->stack_top += 16;
        return finish_assignment(ws);
    }
    if (r.tag == CLASS_ARRAY) {
        uint16_t token = uint16_t(r.value);
        store_value_in_name(token_position(token), ws->stack_top + 16, ws);
        return finish_name_assignment(token, ws);
    }
    switch (item_class(r)) {
        case CLASS_RIGHT_PAREN: return assign_target_list(ws);
        case CLASS_SYSTEM_VARIABLE: return assign_quad_target(ws);
        case CLASS_NILADIC:
            // A system name that is no stored variable is assigned as an
            // object's property; a niladic function cannot be.
            if (name_class(token_position(uint16_t(r.value)), ws) != NC_SYSTEM_VARIABLE) syntax_error_wrong_kind(ws);
            return member_step(ws);
        default: syntax_error_invalid_item(ws);
    }
}

// An array assigned to a name in executed text.  The statement's value may
// become the text's result, which must be a value of its own: it is made
// before the name changes, so that a WS FULL on the way (the copy of a
// named value, or the name's copy) leaves the name as it was.  The value
// item keeps its block as the statement's value and the name is given a
// copy, the one copy a name's value handed out of the text takes anyway.
[[gnu::noinline]] int assign_in_executed_text(Workspace* ws) {
    uint16_t token = uint16_t(ws->result_register.value);
    uint64_t rel = token_position(token);
    check_assignable(rel, ws);
    uint64_t value_item = ws->stack_top + 16;
    check_item_value(value_item, ws);
    copy_value_into_name(rel, item_value_slot(value_item, ws), ws);
    // The value stands as an assigned value, no longer a strand's.
    block_kind(ws, ws_item(ws, value_item).value) &= uint8_t(~KIND_CONSTANT);
    ws->stack_top += 16;
    return finish_assignment(ws);
}

// Whether the assignment is that of an array to a name in executed text.
bool assigns_in_executed_text(Workspace* ws) {
    const StackItem& r = ws->result_register;
    const StackItem& v = ws_item(ws, ws->stack_top + 16);
    return r.tag == CLASS_ARRAY && !(r.subtag & SUBTAG_CLASS_MEMBER) &&
           item_class(v) == CLASS_ARRAY && !(v.subtag & SUBTAG_CLASS_MEMBER);
}

}  // namespace

namespace {

// The assignment's short road for the name `token` read as the target, at
// `rel`, its entry `e` a variable's or an unset name's (of name class
// `cls`), the arrow on top of the stack and the value at `value_item` below
// it: NOT_IN_PLACE, with nothing done, where it does not apply.
[[gnu::always_inline]] inline int assign_name_short_road(uint16_t token, uint64_t rel, SymbolEntry& e, uint8_t cls,
                                                         uint64_t value_item, Workspace* ws) {
    StackItem& v = ws_item(ws, value_item);
    // A variable or an unset name given an item's own array, the commonest
    // assignment of a loop: the block is taken over in line, as
    // give_block_to_symbol takes it, and the old value freed.
    if (v.tag == (TAG_OWNS | CLASS_ARRAY) && v.value != 0) return hand_block_to_name(token, rel, e, cls, v, ws);
    // Another variable's value copied into a variable whose block has
    // its size: in place, as store_value_in_name copies it; into an
    // unset name, as store_value_in_name copies it too.
    if (v.tag == CLASS_ARRAY && is_name_token_end(uint8_t(v.value)) && !(v.subtag & SUBTAG_CLASS_MEMBER)) {
        uint64_t source_rel = token_position(uint16_t(v.value));
        const SymbolEntry& source = symbol_at(ws, source_rel);
        if (source_rel != rel && (source.name_class & 0x7F) == NC_VARIABLE) {
            if (cls == NC_UNDEFINED) return assign_copy_to_unset_name(token, source_rel, ws);
            uint64_t size = block_size(ws, e.value);
            if (block_size(ws, source.value) == size && block_flags(ws, e.value) == 0) {
                copy_value_data(e.value, source.value, size - BLOCK_HEADER_BYTES, ws);
                return finish_name_assignment(token, ws);
            }
        }
    }
    return NOT_IN_PLACE;
}

}  // namespace

int assignment(Workspace* ws) {
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) domain_error(ws);
    if (token_left_is_dot(ws)) return STATE_SHIFT;
    if ((ws->state_flags & SF_EXECUTING_TEXT) && assigns_in_executed_text(ws)) return assign_in_executed_text(ws);
    const StackItem& r = ws->result_register;
    if (r.tag == CLASS_ARRAY && !(r.subtag & SUBTAG_CLASS_MEMBER)) {
        uint16_t token = uint16_t(r.value);
        uint64_t rel = token_position(token);
        SymbolEntry& e = symbol_at(ws, rel);
        uint8_t cls = e.name_class & 0x7F;
        if (cls == NC_VARIABLE || cls == NC_UNDEFINED)
            if (int state = assign_name_short_road(token, rel, e, cls, ws->stack_top + 16, ws); state != NOT_IN_PLACE)
                return state;
    }
    return assign_to_target(ws);
}

int assign_arrow_to_name(uint64_t head, uint64_t token, Workspace* ws) {
    uint64_t top = ws->stack_top - 16;
    uint64_t line = ws->current_line;
    uint32_t end = ws->token_position;
    if (ws->current_class != 0 || (assign_flags(ws) & ASSIGN_TARGET_SELECTING) ||
        (ws->state_flags & SF_EXECUTING_TEXT) || !is_name_token_end(ws_ref<uint8_t>(ws, line + end - 1)) ||
        ws_ref<uint8_t>(ws, line + end - 3) == TOKEN_DOT || !push_room_certain(top, ws))
        return NOT_IN_PLACE;
    uint16_t name = read_name_token(ws, line + end - 2);
    uint64_t rel = token_position(name);
    SymbolEntry& e = symbol_at(ws, rel);
    uint8_t cls = e.name_class & 0x7F;
    if (cls != NC_VARIABLE && cls != NC_UNDEFINED) return NOT_IN_PLACE;
    // The arrow pushed and the name read as the shift pushes and reads them;
    // only the short road leaves the name out of the register.
    ws->stack_top = top;
    ws_store<uint64_t>(ws, top, head);
    ws_store<uint64_t>(ws, top + 8, token);
    uint32_t read = ws->tokens_read + 1;
    ws->tokens_read = read;
    ws->token_position = end - 2;
    if (int state = assign_name_short_road(name, rel, e, cls, top + 16, ws); state != NOT_IN_PLACE) return state;
    ws_store<uint64_t>(ws, RESULT_REGISTER_POS, uint64_t(CLASS_ARRAY) | uint64_t(read) << 32);
    ws_store<uint64_t>(ws, RESULT_VALUE_POS, name);
    return assign_to_target(ws);
}

int append_assignment_in_place(Workspace* ws) {
    if (ws->result_register.tag != CLASS_ASSIGN || ws->current_class != 0 ||
        (assign_flags(ws) & ASSIGN_TARGET_SELECTING))
        return NOT_IN_PLACE;
    uint64_t left = ws->stack_top;
    uint64_t right = left + 32;
    const StackItem& v = ws_item(ws, left);
    const StackItem& function = ws_item(ws, left + 16);
    const StackItem& x = ws_item(ws, right);
    // A catenate or first-axis catenate with no operator, and no axis or
    // the first (the descriptor's axis byte counts from 1, its fraction byte
    // follows).
    uint8_t catenate = uint8_t(function.value);
    uint64_t axis = function.value >> 16;
    if (function.tag != CLASS_PRIMITIVE || function.subtag != 0 ||
        (catenate != TOKEN_CATENATE && catenate != TOKEN_CATENATE_FIRST) || axis > 1)
        return NOT_IN_PLACE;
    if (v.tag != CLASS_LEFT_ARGUMENT || v.subtag != 0) return NOT_IN_PLACE;
    uint16_t token = uint16_t(v.value);
    uint64_t rel = token_position(token);
    if (name_class(rel, ws) != NC_VARIABLE) return NOT_IN_PLACE;
    // The arrow's target is the same name, standing alone (not a member
    // after a dot).
    uint64_t arrow = ws->current_line + ws->token_position;
    if (!is_name_token_end(ws_ref<uint8_t>(ws, arrow - 1)) || read_name_token(ws, arrow - 2) != token ||
        ws_ref<uint8_t>(ws, arrow - 3) == TOKEN_DOT)
        return NOT_IN_PLACE;
    uint64_t right_slot;
    if (x.tag == TAG_VALUE && x.value != 0) {
        right_slot = right + 8;
    } else if (x.tag == CLASS_ARRAY && uint16_t(x.value) != token &&
               name_class(token_position(uint16_t(x.value)), ws) == NC_VARIABLE) {
        right_slot = SYSVAR_TABLE_POS + token_position(uint16_t(x.value)) + SYMBOL_VALUE_FIELD;
    } else {
        return NOT_IN_PLACE;
    }
    if (ws_item(ws, right + 16).tag == TAG_CONTINUATION) return NOT_IN_PLACE;
    bool first_axis = catenate == TOKEN_CATENATE_FIRST || axis == 1;
    if (!primitive_routines.append_to_named_array(rel, right_slot, first_axis, ws)) return NOT_IN_PLACE;

    // The catenation's items give way to the name, as the function-result
    // and assignment steps leave it: the arrow's target, the same name
    // standing alone, read as the register would read it (the append may
    // have moved the line: its place is taken afresh), and the token before
    // it read.
    StackItem& receiver = ws_item(ws, right);
    if (item_owns(receiver)) free_value_block(receiver.value, ws);
    ws->token_position -= 2;
    receiver = StackItem{CLASS_ARRAY, SUBTAG_ASSIGNED, {}, token};
    set_item_token_count(receiver, ++ws->tokens_read);
    ws->stack_top = right;
    exec_next_token(ws);
    return STATE_REDUCE;
}

int strand(Workspace* ws) {
    --ws->tokens_read;
    uint64_t left = ws->stack_top;
    uint64_t right = left + 16;
    const StrandOperand ops[2] = {take_strand_operand(left, ws), take_strand_operand(right, ws)};
    uint8_t type = common_simple_type(operand_simple_type(ops[0], ws), operand_simple_type(ops[1], ws));
    if (type != 0)
        build_simple_strand(ops, type, ws);
    else
        build_nested_strand(ops, ws);
    uint64_t result = new_array_block(ws);
    for (uint64_t item : {left, right})
        if (item_owns(ws_item(ws, item))) free_block(ws_item(ws, item).value, ws);
    ws_item(ws, right) = StackItem{TAG_OWNS | CLASS_ARRAY, 0, {}, result};
    adopt_block(right, result, ws);
    block_kind(ws, result) |= KIND_CONSTANT;
    ws->stack_top = right;
    ++ws->tokens_read;
    return STATE_REDUCE;
}

namespace {

// An index array of fewer bytes is copied into its list as cheaply as the
// statement is recognised.
constexpr uint64_t INDEX_BY_NAME_LEAST_BYTES = 1024;

// Whether the one array of the brackets just closed, a name's value held by
// the item at `index_item`, indexes a variable V named just left of the
// bracket (not after a dot), I being a name holding numbers: the read V[I],
// or the store V[I]← with I another name than V.  Nothing runs between the
// brackets and that read or store, so it may read I's data from I itself,
// and the list needs only I's header.
bool indexes_named_variable(uint64_t index_item, uint64_t terminator_item, Workspace* ws) {
    const StackItem& it = ws_item(ws, index_item);
    if ((ws->alloc_flags & AF_SCRATCH) || ws->current_class != 0 || it.tag != CLASS_ARRAY ||
        (it.subtag & SUBTAG_CLASS_MEMBER))
        return false;
    uint64_t bracket = ws->current_line + ws->token_position;
    if (!is_name_token_end(ws_ref<uint8_t>(ws, bracket - 1)) || ws_ref<uint8_t>(ws, bracket - 3) == TOKEN_DOT)
        return false;
    uint16_t target = read_name_token(ws, bracket - 2);
    if (name_class(token_position(target), ws) != NC_VARIABLE) return false;
    if (ws_item(ws, terminator_item + 16).tag == CLASS_ASSIGN && uint16_t(it.value) == target) return false;
    // Numbers only: the data left out of the list must hold no offsets.
    uint8_t type = array_type(ws, item_value_block(index_item, ws));
    return type == TYPE_INT || type == TYPE_BOOL || type == TYPE_FLOAT;
}

}  // namespace

bool gather_bracket_list(uint8_t terminator, Workspace* ws) {
    bool scratch = ws->alloc_flags & AF_SCRATCH;
    uint64_t first = ws->stack_top;
    uint64_t positions = 1;
    uint64_t extra = 0;
    uint64_t end = first;
    for (;; end += 16) {
        const StackItem& it = ws_item(ws, end);
        uint8_t cls = item_class(it);
        if (cls == terminator && !is_statement_marker(it)) break;
        if (cls == CLASS_SEMICOLON)
            ++positions;
        else if (cls == CLASS_ARRAY || cls == CLASS_LEFT_ARGUMENT)
            extra += block_size(ws, item_value_block(end, ws));
        else
            syntax_error_misplaced(ws);
    }
    // The list takes the room a copy of I would, so that the workspace
    // fills as it would with the copy.
    bool by_name = terminator == CLASS_RIGHT_BRACKET && positions == 1 && end == first + 16 &&
                   extra >= INDEX_BY_NAME_LEAST_BYTES && indexes_named_variable(first, end, ws);
    alloc_array(int64_t(positions), 4, TYPE_NESTED, extra, ws)[0] = positions;
    uint64_t list = new_array_block(ws);
    uint64_t table = list + ws->new_data_offset;
    uint64_t at = ws->new_extra_offset;
    uint64_t p = 0;
    bool elided = false;
    for (uint64_t pos = first; pos != end; pos += 16) {
        StackItem& it = ws_item(ws, pos);
        if (item_class(it) == CLASS_SEMICOLON) {
            ws_store<uint64_t>(ws, table + 8 * p++, 0);
            elided = true;
            continue;
        }
        uint64_t value = item_value_block(pos, ws);
        if (by_name) {
            std::memcpy(ws_ptr(ws, list + at), ws_ptr(ws, value), array_data_offset(ws, value));
            block_kind(ws, list + at) = 0;
            block_flags(ws, list + at) = 0;
        } else {
            copy_as_sub_block(value, list + at, ws);
        }
        ws_store<uint64_t>(ws, table + 8 * p++, at);
        at += block_size(ws, value);
        if (item_owns(it)) {
            free_block(value, ws);
            it.tag &= uint8_t(~TAG_OWNS);
        }
        if (pos + 16 != end && item_class(ws_item(ws, pos + 16)) == CLASS_SEMICOLON) pos += 16;
    }
    if (p < positions) {
        ws_store<uint64_t>(ws, table + 8 * p, 0);
        elided = true;
    }
    StackItem& slot = ws_item(ws, end);
    slot = StackItem{TAG_OWNS | CLASS_ARRAY, 0, {}, list};
    if (by_name) {
        slot.subtag = SUBTAG_INDEX_BY_NAME;
        uint16_t index_name = uint16_t(ws_item(ws, first).value);
        std::memcpy(slot.extra, &index_name, sizeof index_name);
    }
    if (!scratch) adopt_block(end, list, ws);
    ws->stack_top = end;
    return elided;
}

// Makes block b, which nothing else owns any more, the value of the entry
// at `rel`: the old value is freed, and an entry that had no value counts
// one more use (unless it is shadowed by a localisation).
void give_block_to_symbol(uint64_t b, uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    uint8_t old_class = e.name_class;
    uint64_t old_value = e.value;
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
    e.value = b;
    e.name_class = uint8_t((old_class & NC_SHADOWED) | NC_VARIABLE);
    if ((old_class & 0x7F) == NC_VARIABLE)
        free_value_block(old_value, ws);
    else if (!(old_class & NC_SHADOWED))
        add_symbol_use(rel, ws);
}
