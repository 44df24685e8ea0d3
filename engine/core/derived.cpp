// Operator binding and derived functions (see derived.h): the steps that
// bind operands into derived-function records, and the application of a
// derived function to its arguments, including the call of a defined
// operator with the binding of its operand names.
#include "engine/core/derived.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/continuations.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/object_hooks.h"
#include "engine/core/primitive_items.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

// The subtag bits that make a derived item a slash operator's.
constexpr uint8_t SLASH_FORM_BITS = SUBTAG_FIRST_AXIS | SUBTAG_SCAN | MOD_REDUCE_SCAN;

// The block an item's value is embedded from: its own block, or the value
// of the variable or derived-function name it holds.
uint64_t embedding_source(const StackItem& it, Workspace* ws) {
    if (item_owns(it)) {
        if (it.value == 0) raise_with_event(ERR_VALUE, EVENT_ITEM_WITHOUT_VALUE, ws);
        return it.value;
    }
    const SymbolEntry& e = symbol_at(ws, token_position(uint16_t(it.value)));
    uint8_t cls = e.name_class & 0x7F;
    if (!(class_has_value(cls) || cls == NC_DERIVED_FUNCTION) || e.value == 0) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    return e.value;
}

constexpr uint8_t MODIFIER_BITS = MOD_REDUCE_SCAN | MOD_EACH | MOD_OUTER_PRODUCT;

// ≡, whose outer product compares nested items.
constexpr unsigned MATCH_PRIMITIVE_INDEX = 103;

uint8_t& record_byte(uint64_t record, uint64_t at, Workspace* ws) { return ws_ref<uint8_t>(ws, record + at); }

void write_slot(uint64_t record, uint64_t slot, uint8_t tag, uint8_t subtag, uint64_t value, Workspace* ws) {
    // A slash token used as a function is the primitive of its token.
    record_byte(record, slot, ws) = tag == CLASS_SLASH ? uint8_t(CLASS_PRIMITIVE) : tag;
    record_byte(record, slot + SLOT_SUBTAG, ws) = subtag;
    ws_store<uint64_t>(ws, record + slot + SLOT_VALUE, value);
}

// The operator item's tag, subtag and token go into the record of a defined
// operator's derived function; a member operator's word keeps its object's
// number above the token.
void record_operator(uint64_t record, const StackItem& op, Workspace* ws) {
    record_byte(record, DR_OPERATOR, ws) = op.tag;
    record_byte(record, DR_OPERATOR + 1, ws) = op.subtag;
    ws_store<uint64_t>(ws, record + DR_OPERATOR_TOKEN, op.subtag & SUBTAG_CLASS_MEMBER ? op.value : uint16_t(op.value));
}

// A new record of DERIVED_RECORD_DATA + `bytes` data bytes, zeroed, owned
// by nothing yet: the caller gives it an owner before anything allocates.
uint64_t new_record(uint64_t bytes, Workspace* ws) {
    uint64_t record = alloc_block(DERIVED_RECORD_DATA + bytes, ws);
    std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
    array_type(ws, record) = TYPE_DERIVED;
    return record;
}

// Copies the block `source` into `dest` inside a record, as an embedded
// value.
void embed_block(uint64_t source, uint64_t dest, Workspace* ws) {
    std::memmove(ws_ptr(ws, dest), ws_ptr(ws, source), block_size(ws, source));
    block_kind(ws, dest) = 0;
    block_flags(ws, dest) = 0;
}

// The block an item of class 1 or 21 contributes when it is embedded: its
// own block or its name's value.
uint64_t value_to_embed(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    if (item_class(it) == CLASS_DERIVED) return derived_record(item, ws);
    return item_value_block(item, ws);
}

bool embeds_value(const StackItem& it) {
    uint8_t cls = item_class(it);
    return cls == CLASS_ARRAY || cls == CLASS_DERIVED;
}

// Frees the block of an operand item that has been embedded.
void drop_embedded_source(const StackItem& it, Workspace* ws) {
    if (!item_owns(it) || it.value == 0) return;
    if (array_type(ws, it.value) != TYPE_DERIVED) array_type(ws, it.value) = TYPE_CHAR;
    free_block(it.value, ws);
}

// The dyadic member operator over several objects at `op` (an item owning
// the objects' record) takes the item at `operand` as its right operand: a
// copy of the record with the operand in its own slot (embedded after the
// objects when it is a value or a derived function) becomes the operand
// item's, as a bound operator's, read where the operator was; the objects'
// record is given up.
void bind_operand_over_objects(uint64_t op, uint64_t operand, Workspace* ws) {
    StackItem fi = ws_item(ws, operand);
    uint32_t read_at = item_token_count(ws_item(ws, op));
    uint64_t old_size = block_size(ws, ws_item(ws, op).value);
    uint64_t value_size = embeds_value(fi) ? block_size(ws, value_to_embed(operand, ws)) : 0;
    uint64_t record = alloc_block(old_size - BLOCK_HEADER_BYTES + value_size, ws);
    std::memcpy(ws_ptr(ws, record + BLOCK_DATA), ws_ptr(ws, ws_item(ws, op).value + BLOCK_DATA),
                old_size - BLOCK_HEADER_BYTES);
    if (value_size != 0) {
        embed_block(value_to_embed(operand, ws), record + old_size, ws);
        write_slot(record, DR_MEMBER_RIGHT, OPERAND_EMBEDDED, fi.subtag, old_size, ws);
        drop_embedded_source(ws_item(ws, operand), ws);
    } else {
        write_slot(record, DR_MEMBER_RIGHT, fi.tag, fi.subtag, fi.value, ws);
    }
    StackItem& o = ws_item(ws, op);
    free_block(o.value, ws);
    o.tag &= uint8_t(~TAG_OWNS);
    o.value = 0;
    StackItem& it = ws_item(ws, operand);
    it.tag = TAG_BOUND_OPERATOR;
    it.subtag = 0;
    // Errors of the loop are reported at the member's name.
    set_item_token_count(it, read_at);
    adopt_block(operand, record, ws);
}

// ------------------------------------------------------------ vectors

bool is_strand_in_progress(const StackItem& it, Workspace* ws) {
    return item_owns(it) && item_class(it) == CLASS_ARRAY && it.value != 0 &&
           (block_kind(ws, it.value) & KIND_CONSTANT) && array_rank(ws, it.value) != 0;
}

// The vector of the item at `item` (n ≥ 2 elements, written as a constant or
// a strand) gives up its first element, which is pushed as a new item; the
// rest stays a vector, still a strand in progress.
void take_first_element(uint64_t item, Workspace* ws) {
    uint64_t slot = item + 8;
    push_array_element(slot, 0, ws);
    uint64_t b = ws_u64(ws, slot);
    uint8_t type = array_type(ws, b);
    uint64_t n = array_element_count(ws, b);
    uint64_t data = b + array_data_offset(ws, b);
    uint64_t extra = 0;
    if (type == TYPE_NESTED)
        for (uint64_t i = 1; i < n; ++i) extra += block_size(ws, b + ws_load<uint64_t>(ws, data + 8 * i));
    alloc_array(int64_t(n - 1), 4, type, extra, ws)[0] = n - 1;
    uint64_t rest = new_array_block(ws);
    uint64_t rest_data = rest + ws->new_data_offset;
    b = ws_u64(ws, slot);
    data = b + array_data_offset(ws, b);
    if (type == TYPE_NESTED) {
        uint64_t at = ws->new_extra_offset;
        for (uint64_t i = 1; i < n; ++i) {
            uint64_t source = b + ws_load<uint64_t>(ws, data + 8 * i);
            ws_store<uint64_t>(ws, rest_data + 8 * (i - 1), at);
            embed_block(source, rest + at, ws);
            at += block_size(ws, source);
        }
    } else if (type == TYPE_BOOL) {
        for (uint64_t i = 1; i < n; ++i)
            set_bool_element(&ws_u64(ws, rest_data), i - 1, bool_element(&ws_u64(ws, data), i));
    } else {
        uint64_t size = element_size_of_type(type);
        std::memmove(ws_ptr(ws, rest_data), ws_ptr(ws, data + size), size * (n - 1));
    }
    block_kind(ws, rest) |= KIND_CONSTANT;
    free_block(b, ws);
    adopt_block(item, rest, ws);
    ws->stack_top += 16;
    // The first element, pushed before the rest was made, is on top again.
}

// A dyadic member operator over several objects on top of its right
// operand, as bind_operator_operand binds one object's: a constant vector
// with no argument after it gives its first element.
int bind_member_operator_operand(Workspace* ws) {
    uint64_t op = ws->stack_top;
    uint64_t operand = op + 16;
    if (is_strand_in_progress(ws_item(ws, operand), ws) && is_statement_marker(ws_item(ws, operand + 16))) {
        // The element is pushed above the operator; bound, it takes the
        // operator's place over the rest of the vector.
        take_first_element(operand, ws);
        check_operator_nesting(ws->stack_top, ws);
        bind_operand_over_objects(op, ws->stack_top, ws);
        StackItem bound = top_item(ws);
        ws_item(ws, op) = bound;
        adopt_block(op, bound.value, ws);
        ws->stack_top = op;
        return STATE_REDUCE;
    }
    check_operator_nesting(operand, ws);
    bind_operand_over_objects(op, operand, ws);
    ws->stack_top = operand;
    return STATE_REDUCE;
}

// ------------------------------------------------------------ applying

// Where the derived step reports its errors and how it leaves the token
// count: errors are reported at the function's token; the function-result
// state that follows the application adds one to the count.
struct TokenCounts {
    uint32_t reached;   // tokens read when the step began
    uint32_t read_at;   // tokens read when the function's token was read (0: unknown)
};

TokenCounts report_at_function(uint64_t function, Workspace* ws) {
    TokenCounts t{ws->tokens_read, item_token_count(ws_item(ws, function))};
    ws->tokens_read = t.read_at != 0 ? t.read_at : t.reached - 1;
    return t;
}

// The count an operator's application leaves for the state it returns: the
// function-result state adds the one back; the dyadic-primitive state (a
// slash operator turned into replicate) accounts for it itself.
int leave_application(int next, const TokenCounts& t, Workspace* ws) {
    ws->tokens_read = next == STATE_DYADIC_PRIMITIVE ? t.reached : t.reached - 1;
    return next;
}

// Gives back the record held at AXIS_LIST_RECORD_POS, if any: after the
// application, or when an error abandons it.
void release_axis_list_record(Workspace* ws) {
    uint64_t& held = ws_u64(ws, AXIS_LIST_RECORD_POS);
    if (held == 0) return;
    uint64_t record = held;
    held = 0;
    free_block(record, ws);
}

[[maybe_unused]] const bool axis_list_cleanup_added = (add_error_cleanup(release_axis_list_record), true);

// A primitive operand applied through its dispatcher.  The derived item
// takes the operand's item (tag, subtag and value word, its token count
// kept) and serves as the descriptor: it lies on the operand stack, which
// no compaction moves, so that the application runs with the heap's holes
// as they are.  An axis list stays in the record, held at
// AXIS_LIST_RECORD_POS for the length of the application; a record without
// one is given back at once when the item owned it.  A record the item
// reaches through an operand name stays the name's and holds no list: an
// operand with a list is bound embedded, and applied through a copy of its
// own.
int dispatch_operand_primitive(int (*dispatch)(uint32_t, uint64_t, Workspace*), uint64_t function,
                               const TokenCounts& t, Workspace* ws) {
    uint64_t record = derived_record(function, ws);
    uint8_t subtag = record_byte(record, DR_FIRST + SLOT_SUBTAG, ws);
    uint64_t value = ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE);
    StackItem& it = ws_item(ws, function);
    if (item_owns(it)) {
        if (ws_load<uint64_t>(ws, record + DR_FUNCTION_AXIS) != 0) {
            ws_u64(ws, AXIS_LIST_RECORD_POS) = record;
            block_kind(ws, record) = OWNER_FIXED;
            block_backref(ws, record) = AXIS_LIST_RECORD_POS;
        } else {
            free_block(record, ws);
        }
    }
    it.tag = CLASS_PRIMITIVE;
    it.subtag = subtag;
    it.value = value;
    uint32_t at_function = t.read_at != 0 ? t.read_at + 1 : t.reached;
    ws->tokens_read = at_function;
    int next = dispatch(EF_AXIS_LIST, function, ws);
    release_axis_list_record(ws);
    ws->tokens_read += t.reached - at_function;
    return next;
}

// A named-function operand: the function item takes the operand's place
// and the named-function dispatch runs.
void take_named_operand(uint64_t function, const TokenCounts& t, Workspace* ws) {
    uint64_t record = derived_record(function, ws);
    if (ws_load<uint64_t>(ws, record + DR_FUNCTION_AXIS) != 0) axis_error(ws);
    uint8_t subtag = record_byte(record, DR_FIRST + SLOT_SUBTAG, ws);
    uint64_t token = ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE);
    StackItem& it = ws_item(ws, function);
    if (item_owns(it)) free_block(it.value, ws);
    it.tag = CLASS_NAMED_FUNCTION;
    it.subtag = subtag;
    it.value = token;
    ws->tokens_read = t.reached;
    ws->member_object = (subtag & SUBTAG_CLASS_MEMBER) ? ws->current_class : 0;
}

// A first operand embedded in the record: the derived item takes a private
// copy of it (with the operator bits it was bound with) and is applied
// again.  An embedded array cannot be applied.
void follow_embedded_operand(uint64_t function, Workspace* ws) {
    uint64_t slot = derived_record_slot(function, ws);
    uint64_t record = ws_u64(ws, slot);
    uint64_t offset = ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE);
    uint8_t subtag = record_byte(record, DR_FIRST + SLOT_SUBTAG, ws);
    if (array_type(ws, record + offset) != TYPE_DERIVED) nonce_error(ws);
    uint64_t bytes = block_size(ws, record + offset) - BLOCK_HEADER_BYTES;
    uint64_t copy = alloc_block(bytes, ws);
    uint64_t source = ws_u64(ws, slot) + offset;
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, source + BLOCK_DATA), bytes);
    StackItem& it = ws_item(ws, function);
    if (item_owns(it)) free_block(it.value, ws);
    it.tag = TAG_DERIVED;
    it.subtag = subtag;
    adopt_block(function, copy, ws);
}

// Gives the derived item at `function` a record of its own when it names
// one through an operand name.
void own_record(uint64_t function, Workspace* ws) {
    if (item_owns(ws_item(ws, function))) return;
    uint64_t slot = derived_record_slot(function, ws);
    uint64_t bytes = block_size(ws, ws_u64(ws, slot)) - BLOCK_HEADER_BYTES;
    uint64_t copy = alloc_block(bytes, ws);
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, ws_u64(ws, slot) + BLOCK_DATA), bytes);
    ws_item(ws, function).tag = TAG_DERIVED;
    adopt_block(function, copy, ws);
}

// An argument of a defined operator's derived function must have a value
// and be an array.
void check_operator_argument(uint64_t item, Workspace* ws) {
    check_item_value(item, ws);
    uint8_t cls = item_class(ws_item(ws, item));
    if (cls != CLASS_ARRAY && cls != CLASS_LEFT_ARGUMENT) syntax_error_misplaced(ws);
}

// Gives the localised operand name of `token` its operand, the record's
// slot at `operand`: a primitive or named function becomes a record of its
// own; an embedded derived function is wrapped in one (keeping its operator
// bits in the slot); an embedded array becomes the name's variable value.
void bind_operand(uint16_t token, uint64_t operand, Workspace* ws) {
    uint64_t record = ws_u64(ws, OPERATOR_RECORD_POS);
    uint8_t tag = record_byte(record, operand, ws);
    uint8_t subtag = record_byte(record, operand + SLOT_SUBTAG, ws);
    uint64_t value = ws_load<uint64_t>(ws, record + operand + SLOT_VALUE);
    uint64_t b;
    uint8_t cls = NC_DERIVED_FUNCTION;
    if (tag != OPERAND_EMBEDDED) {
        b = new_record(0, ws);
        write_slot(b, DR_FIRST, tag, subtag, value, ws);
    } else if (array_type(ws, record + value) == TYPE_DERIVED) {
        b = new_record(block_size(ws, record + value), ws);
        record = ws_u64(ws, OPERATOR_RECORD_POS);
        write_slot(b, DR_FIRST, OPERAND_EMBEDDED, subtag, DR_EMBEDDED, ws);
        embed_block(record + value, b + DR_EMBEDDED, ws);
    } else {
        uint64_t bytes = block_size(ws, record + value) - BLOCK_HEADER_BYTES;
        b = alloc_block(bytes, ws);
        record = ws_u64(ws, OPERATOR_RECORD_POS);
        std::memcpy(ws_ptr(ws, b + BLOCK_DATA), ws_ptr(ws, record + value + BLOCK_DATA), bytes);
        cls = NC_VARIABLE;
    }
    uint64_t rel = token_position(token);
    SymbolEntry& e = symbol_at(ws, rel);
    e.value = b;
    e.name_class = NC_SHADOWED | cls;
    block_kind(ws, b) = OWNER_SYMBOL;
    block_backref(ws, b) = SYSVAR_TABLE_POS + rel;
}

// Calls the defined operator of the derived item at `function` (valence 1:
// the argument below it; 2: the left argument above it and the right one
// below).  The item is replaced by the operator's name for the call, its
// record kept aside until the call's frame holds the operand names, which
// are then bound.  Returns state 12.
int call_defined_operator(uint64_t function, unsigned valence, const TokenCounts& t, Workspace* ws) {
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) domain_error(ws);
    check_interrupt(ws);
    check_operator_argument(function + 16, ws);
    if (valence == 2) check_operator_argument(function - 16, ws);
    own_record(function, ws);
    if (valence == 1) {
        push_new_item(0, 0, 0, ws);
        function = ws->stack_top + 16;
    }
    // The call's own refusals come before the record is set aside, so that
    // they leave it with the item, which the error discards.
    uint64_t record = ws_item(ws, function).value;
    uint64_t word = ws_load<uint64_t>(ws, record + DR_OPERATOR_TOKEN);
    uint16_t token = uint16_t(word);
    // A member operator's definition is put in its name first.
    if (record_byte(record, DR_OPERATOR + 1, ws) & SUBTAG_CLASS_MEMBER) {
        if (!object_routines.prepare_method_call) nonce_error(ws);
        object_routines.prepare_method_call(word, ws);
    }
    const SymbolEntry& op = symbol_at(ws, token_position(token));
    uint8_t cls = op.name_class & 0x7F;
    if (cls == NC_SYSTEM_FUNCTION || cls == NC_SYSTEM_VARIABLE) domain_error(ws);
    if (!is_operator_class(cls)) syntax_error_wrong_kind(ws);
    if (valence == 2 && function_argument_count(ws, op.value) < 2) valence_error(ws);
    uint64_t& kept = ws_u64(ws, OPERATOR_RECORD_POS);
    if (kept != 0) free_block(kept, ws);
    StackItem& it = ws_item(ws, function);
    record = it.value;
    kept = record;
    block_kind(ws, record) = OWNER_FIXED;
    block_backref(ws, record) = OPERATOR_RECORD_POS;
    it.tag = CLASS_NAMED_FUNCTION;
    it.subtag = 0;
    it.value = token;
    prepare_function_call(function, ws);
    call_valence(ws) = uint16_t(valence);
    int next = call_defined_function(t.reached - 1, ws);
    if (uint16_t token = call_name(ws, CALL_LEFT_OPERAND)) bind_operand(token, DR_SECOND, ws);
    if (uint16_t token = call_name(ws, CALL_RIGHT_OPERAND)) bind_operand(token, DR_FIRST, ws);
    free_block(ws_u64(ws, OPERATOR_RECORD_POS), ws);
    ws_u64(ws, OPERATOR_RECORD_POS) = 0;
    return next;
}

// Whether the argument of an operator loop must be made a value of its own
// before the loop starts: any operand that may run APL code could change a
// name the argument refers to.
bool operand_may_run_code(uint64_t record, Workspace* ws) {
    return record_byte(record, DR_FIRST, ws) != CLASS_PRIMITIVE ||
           uint8_t(ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE)) == TOKEN_EXECUTE ||
           ws_load<uint64_t>(ws, record + DR_OPERATOR_TOKEN) != 0;
}

// Whether the outer product's own loops serve its operand: a scalar
// primitive on simple arguments, or ≡ between nested arguments; any other
// operand runs through the operand loop.
bool outer_product_in_place(uint64_t record, Workspace* ws) {
    uint64_t operand = record + DR_FIRST;
    if (record_byte(record, DR_FIRST, ws) != CLASS_PRIMITIVE || ws_load<uint64_t>(ws, record + DR_FUNCTION_AXIS) != 0 ||
        descriptor_axis(ws, operand) != 0 || descriptor_fraction(ws, operand) != 0)
        return false;
    bool left_nested = cursor_type(ws, LEFT_CURSOR_POS) == TYPE_NESTED;
    bool right_nested = cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED;
    unsigned index = descriptor_index(ws, operand);
    if (index == MATCH_PRIMITIVE_INDEX) return left_nested == right_nested;
    return (primitive_routines.flags[index] & EF_DYADIC_SCALAR) && !left_nested && !right_nested;
}

// The slot of an argument's array for a cursor: VALUE ERROR when it has no
// value.
uint64_t argument_slot(uint64_t item, Workspace* ws) {
    item_value_block(item, ws);
    const StackItem& it = ws_item(ws, item);
    if (item_owns(it)) return item + 8;
    return SYSVAR_TABLE_POS + token_position(uint16_t(it.value)) + offsetof(SymbolEntry, value);
}

// How deep derived-function records nest in `record`, itself counted.
unsigned operator_nesting(uint64_t record, Workspace* ws) {
    unsigned deepest = 0;
    bool over_objects = record_byte(record, DR_FIRST, ws) == OPERAND_MEMBER;
    for (uint64_t slot : {uint64_t(DR_FIRST), uint64_t(DR_SECOND), uint64_t(DR_MEMBER_RIGHT)}) {
        if (slot == DR_MEMBER_RIGHT && !over_objects) continue;
        if (record_byte(record, slot, ws) != OPERAND_EMBEDDED) continue;
        uint64_t embedded = record + ws_load<uint64_t>(ws, record + slot + SLOT_VALUE);
        if (array_type(ws, embedded) == TYPE_DERIVED) deepest = std::max(deepest, operator_nesting(embedded, ws));
    }
    return deepest + 1;
}

}  // namespace

void check_operator_nesting(uint64_t item, Workspace* ws) {
    if (item_class(ws_item(ws, item)) != CLASS_DERIVED) return;
    if (operator_nesting(derived_record(item, ws), ws) >= OPERATOR_NESTING_LIMIT) system_limit_error_10(ws);
}

uint64_t derived_record_slot(uint64_t item, Workspace* ws) {
    const StackItem& it = ws_item(ws, item);
    uint64_t slot = item_owns(it) ? item + 8
                                  : SYSVAR_TABLE_POS + token_position(uint16_t(it.value)) + offsetof(SymbolEntry, value);
    uint64_t record = ws_u64(ws, slot);
    if (record == 0 || array_type(ws, record) != TYPE_DERIVED) syntax_error_invalid_item(ws);
    return slot;
}

uint64_t derived_record(uint64_t item, Workspace* ws) { return ws_u64(ws, derived_record_slot(item, ws)); }

int dot_operator(Workspace* ws) {
    uint64_t f = ws->stack_top;
    uint64_t dot = f + 16;
    uint64_t g = f + 32;
    check_operator_nesting(f, ws);
    check_operator_nesting(g, ws);
    StackItem fi = ws_item(ws, f);
    if (fi.tag == CLASS_PRIMITIVE && uint8_t(fi.value) == TOKEN_JOT) {
        if (uint16_t(ws_item(ws, dot).value >> 16) != 0) axis_error(ws);
        const StackItem& gi = ws_item(ws, g);
        if (item_class(gi) != CLASS_DERIVED || gi.subtag != 0) make_item_reference_block(g, 0, ws);
        ws_item(ws, g).subtag = MOD_OUTER_PRODUCT;
        ws->stack_top = g;
        return STATE_REDUCE;
    }
    // f.g: g in the first slot, f in the second (embedded when derived).
    bool f_derived = item_class(fi) == CLASS_DERIVED;
    uint64_t f_bytes = f_derived ? block_size(ws, derived_record(f, ws)) : 0;
    uint64_t record = make_item_reference_block(g, f_bytes, ws);
    record_byte(record, DR_OPERATOR, ws) = INNER_PRODUCT_MARK;
    if (f_derived) {
        uint64_t at = record_byte(record, DR_FIRST, ws) == OPERAND_EMBEDDED
                          ? DR_EMBEDDED + block_size(ws, record + DR_EMBEDDED)
                          : uint64_t(DR_EMBEDDED);
        embed_block(derived_record(f, ws), record + at, ws);
        write_slot(record, DR_SECOND, OPERAND_EMBEDDED, fi.subtag, at, ws);
        // The allocation may have moved f's record: read the item again.
        drop_embedded_source(ws_item(ws, f), ws);
    } else {
        write_slot(record, DR_SECOND, fi.tag, fi.subtag, fi.value, ws);
    }
    ws->stack_top = g;
    return STATE_REDUCE;
}

int bind_left_operand(Workspace* ws) {
    uint64_t f = ws->stack_top;
    uint64_t op = f + 16;
    check_operator_nesting(f, ws);
    StackItem fi = ws_item(ws, f);
    StackItem oi = ws_item(ws, op);
    if (!item_owns(oi)) {
        // A monadic defined operator: f is its left operand.
        uint64_t record = make_item_reference_block(f, 0, ws);
        std::memmove(ws_ptr(ws, record + DR_SECOND), ws_ptr(ws, record + DR_FIRST), 16);
        std::memset(ws_ptr(ws, record + DR_FIRST), 0, 16);
        record_operator(record, oi, ws);
        StackItem& it = ws_item(ws, op);
        it.tag = TAG_DERIVED;
        it.subtag = 0;
        adopt_block(op, record, ws);
        ws->stack_top = op;
        return STATE_REDUCE;
    }
    // A dyadic defined operator whose right operand is bound.
    if (!embeds_value(fi)) {
        write_slot(oi.value, DR_SECOND, fi.tag, fi.subtag, fi.value, ws);
        ws_item(ws, op).tag = TAG_DERIVED;
        ws->stack_top = op;
        return STATE_REDUCE;
    }
    uint64_t old_size = block_size(ws, oi.value);
    uint64_t value_size = block_size(ws, value_to_embed(f, ws));
    uint64_t value_word = push_new_block_item(old_size - BLOCK_HEADER_BYTES + value_size, ws);
    uint64_t record = ws_u64(ws, value_word);
    std::memcpy(ws_ptr(ws, record + BLOCK_DATA), ws_ptr(ws, ws_item(ws, op).value + BLOCK_DATA),
                old_size - BLOCK_HEADER_BYTES);
    embed_block(value_to_embed(f, ws), record + old_size, ws);
    write_slot(record, DR_SECOND, OPERAND_EMBEDDED, fi.subtag, old_size, ws);
    drop_embedded_source(ws_item(ws, f), ws);
    free_block(ws_item(ws, op).value, ws);
    StackItem& it = ws_item(ws, op);
    it.tag = TAG_DERIVED;
    it.subtag = 0;
    adopt_block(op, record, ws);
    ws->stack_top = op;
    return STATE_REDUCE;
}

int bind_operator_operand(Workspace* ws) {
    if (top_item(ws).tag == TAG_OPERATOR_OVER_OBJECTS) return bind_member_operator_operand(ws);
    StackItem op = top_item(ws);
    ws->stack_top += 16;
    uint64_t operand = ws->stack_top;
    // A constant vector with no argument after it: its first element is the
    // operand and the rest the argument.
    if (is_strand_in_progress(top_item(ws), ws) && is_statement_marker(ws_item(ws, operand + 16))) {
        take_first_element(operand, ws);
        operand = ws->stack_top;
    }
    check_operator_nesting(operand, ws);
    uint64_t record = make_item_reference_block(operand, 0, ws);
    record_operator(record, op, ws);
    ws_item(ws, operand).tag = TAG_BOUND_OPERATOR;
    return STATE_REDUCE;
}

int bind_slash_operand(Workspace* ws) {
    uint64_t operand = ws->stack_top;
    uint64_t slash = operand + 16;
    uint64_t token = ws_item(ws, slash).value;
    check_operator_nesting(operand, ws);
    uint64_t record = make_item_reference_block(operand, 0, ws);
    ws_store<uint64_t>(ws, record + DR_SLASH_AXIS, (token >> 16) & 0xFF);
    uint8_t form = uint8_t(token);
    uint8_t subtag = MOD_REDUCE_SCAN;
    if (form == TOKEN_SLASH_FIRST || form == TOKEN_BACKSLASH_FIRST) subtag |= SUBTAG_FIRST_AXIS;
    if (form == TOKEN_BACKSLASH || form == TOKEN_BACKSLASH_FIRST) subtag |= SUBTAG_SCAN;
    StackItem& it = ws_item(ws, slash);
    it.tag = TAG_DERIVED;
    it.subtag = subtag;
    adopt_block(slash, record, ws);
    ws->stack_top = slash;
    return STATE_REDUCE;
}

int split_strand_head(Workspace* ws) {
    if (!is_strand_in_progress(top_item(ws), ws)) return STATE_SHIFT;
    take_first_element(ws->stack_top, ws);
    StackItem op = ws->result_register;
    if (op.tag == TAG_OPERATOR_OVER_OBJECTS) {
        bind_operand_over_objects(RESULT_REGISTER_POS, ws->stack_top, ws);
    } else {
        uint64_t record = make_item_reference_block(ws->stack_top, 0, ws);
        record_operator(record, op, ws);
    }
    // The bound operator becomes the lookahead; the rest of the strand is
    // joined with the array below it.
    ws->result_register = StackItem{};
    pop_into_result(ws);
    ws->result_register.tag = TAG_BOUND_OPERATOR;
    set_item_token_count(ws->result_register, item_token_count(op));
    return STATE_REDUCE;
}

int shift_operator_over_operand(Workspace* ws) {
    uint64_t array = ws->stack_top;
    uint32_t count = item_token_count(top_item(ws));
    push_item(array, ws);
    set_item_token_count(top_item(ws), count);
    StackItem& paren = ws_item(ws, array);
    paren.tag = CLASS_RIGHT_PAREN;
    paren.subtag = 0;
    paren.value = TOKEN_RIGHT_PAREN;
    count = item_token_count(ws->result_register);
    push_item(RESULT_REGISTER_POS, ws);
    set_item_token_count(top_item(ws), count != 0 ? count : ws->tokens_read);
    ws->result_register = StackItem{CLASS_LEFT_PAREN, 0, {}, TOKEN_LEFT_PAREN};
    return STATE_REDUCE;
}

int derived_monadic(Workspace* ws) {
    uint64_t function = ws->stack_top;
    uint64_t argument = function + 16;
    TokenCounts t = report_at_function(function, ws);
    for (;;) {
        uint64_t record = derived_record(function, ws);
        uint8_t operators = ws_item(ws, function).subtag & MODIFIER_BITS;
        if (operators == 0) {
            if (record_byte(record, DR_OPERATOR, ws) == INNER_PRODUCT_MARK) valence_error(ws);
            if (ws_load<uint64_t>(ws, record + DR_OPERATOR_TOKEN) != 0) return call_defined_operator(function, 1, t, ws);
            switch (record_byte(record, DR_FIRST, ws)) {
                case CLASS_PRIMITIVE: return dispatch_operand_primitive(primitive_routines.monadic_dispatch, function, t, ws);
                case OPERAND_EMBEDDED: follow_embedded_operand(function, ws); continue;
                case CLASS_NAMED_FUNCTION:
                    take_named_operand(function, t, ws);
                    return named_monadic_call(ws);
                case OPERAND_MEMBER:
                    if (!object_routines.call_member_over_objects) nonce_error(ws);
                    return leave_application(object_routines.call_member_over_objects(1, ws), t, ws);
                default: nonce_error(ws);
            }
        }
        clear_left_cursor(ws);
        if (operand_may_run_code(record, ws)) check_item_value(argument, ws);
        argument_domain(ws) = EF_RIGHT_REFS | EF_LEFT_REFS;
        cursor_init(0, RIGHT_CURSOR_POS, argument_slot(argument, ws), ws);
        push_new_item(0, 0, 0, ws);
        record = derived_record(function, ws);
        if (operators & MOD_EACH) return leave_application(begin_element_loop(ws), t, ws);
        if (operators & MOD_REDUCE_SCAN)
            return leave_application(primitive_routines.apply_reduce_scan(record, ws_item(ws, function).subtag, ws), t, ws);
        valence_error(ws);
    }
}

int derived_dyadic(Workspace* ws) {
    uint64_t left = ws->stack_top;
    uint64_t function = left + 16;
    uint64_t right = left + 32;
    TokenCounts t = report_at_function(function, ws);
    for (;;) {
        uint64_t record = derived_record(function, ws);
        uint8_t operators = ws_item(ws, function).subtag & MODIFIER_BITS;
        bool inner = record_byte(record, DR_OPERATOR, ws) == INNER_PRODUCT_MARK;
        if (operators == 0 && !inner) {
            if (ws_load<uint64_t>(ws, record + DR_OPERATOR_TOKEN) != 0) return call_defined_operator(function, 2, t, ws);
            switch (record_byte(record, DR_FIRST, ws)) {
                case CLASS_PRIMITIVE: return dispatch_operand_primitive(primitive_routines.dyadic_dispatch, function, t, ws);
                case OPERAND_EMBEDDED: follow_embedded_operand(function, ws); continue;
                case CLASS_NAMED_FUNCTION:
                    take_named_operand(function, t, ws);
                    return named_dyadic_call(ws);
                case OPERAND_MEMBER:
                    if (!object_routines.call_member_over_objects) nonce_error(ws);
                    return leave_application(object_routines.call_member_over_objects(2, ws), t, ws);
                default: nonce_error(ws);
            }
        }
        argument_domain(ws) = EF_RIGHT_REFS | EF_LEFT_REFS;
        if (operand_may_run_code(record, ws)) {
            check_item_value(left, ws);
            check_item_value(right, ws);
        }
        cursor_init(0, LEFT_CURSOR_POS, argument_slot(left, ws), ws);
        cursor_init(0, RIGHT_CURSOR_POS, argument_slot(right, ws), ws);
        record = derived_record(function, ws);
        int next;
        if (operators & MOD_OUTER_PRODUCT)
            next = outer_product_in_place(record, ws) ? primitive_routines.scalar_outer_product(record + DR_FIRST, ws)
                                                       : outer_product_loop_setup(ws);
        else if (operators & MOD_EACH)
            next = begin_operator_loop(ws);
        else if (operators & MOD_REDUCE_SCAN)
            next = primitive_routines.apply_nwise_reduce(record, ws_item(ws, function).subtag, ws);
        else
            next = primitive_routines.inner_product(record, ws);
        return leave_application(next, t, ws);
    }
}

uint64_t make_item_reference_block(uint64_t item, uint64_t extra, Workspace* ws) {
    StackItem it = ws_item(ws, item);
    uint8_t cls = item_class(it);
    bool embed = cls == CLASS_ARRAY || cls == CLASS_DERIVED;
    uint64_t embedded = embed ? block_size(ws, embedding_source(it, ws)) : 0;
    uint64_t record = alloc_block(DERIVED_RECORD_DATA + extra + embedded, ws);
    std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
    array_type(ws, record) = TYPE_DERIVED;
    ws_ref<uint8_t>(ws, record + DR_FIRST + SLOT_SUBTAG) = it.subtag;
    if (embed) {
        // The allocation may have moved an owned source: read the item again.
        uint64_t source = embedding_source(ws_item(ws, item), ws);
        std::memcpy(ws_ptr(ws, record + DR_EMBEDDED), ws_ptr(ws, source), embedded);
        block_kind(ws, record + DR_EMBEDDED) = 0;
        block_flags(ws, record + DR_EMBEDDED) = 0;
        ws_ref<uint8_t>(ws, record + DR_FIRST) = OPERAND_EMBEDDED;
        ws_store<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE, DR_EMBEDDED);
        if (item_owns(it)) {
            // The references an array holds now belong to the copy.
            if (array_type(ws, source) != TYPE_DERIVED) array_type(ws, source) = TYPE_CHAR;
            free_block(source, ws);
        }
    } else {
        // A slash token used as a function is the primitive of its token.
        ws_ref<uint8_t>(ws, record + DR_FIRST) = cls == CLASS_SLASH ? 0 : it.tag;
        ws_store<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE, it.value);
    }
    StackItem& wrapped = ws_item(ws, item);
    wrapped.tag = TAG_DERIVED;
    wrapped.subtag = 0;
    adopt_block(item, record, ws);
    return record;
}

int make_item_value_reference(Workspace* ws) {
    uint64_t function = ws->stack_top;
    check_operator_nesting(function, ws);
    uint64_t record = make_item_reference_block(function, 0, ws);
    uint64_t slot = function + 16;
    StackItem& each = ws_item(ws, slot);
    each.tag = TAG_DERIVED;
    each.subtag = SUBTAG_VALUE_REFERENCE;
    adopt_block(slot, record, ws);
    ws->stack_top = slot;
    return 9;
}

void copy_value_to_item(Workspace* ws) {
    uint64_t top = ws->stack_top;
    uint64_t below = top + 16;
    uint64_t record = ws_item(ws, below).value;
    uint64_t value = record + ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE);
    uint64_t bytes = block_size(ws, value) - BLOCK_HEADER_BYTES;
    uint64_t copy = alloc_block(bytes, ws);
    record = ws_item(ws, below).value;
    value = record + ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE);
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, value + BLOCK_DATA), bytes);
    StackItem& array = top_item(ws);
    free_item_block(array, ws);
    array.tag = TAG_OWNS | CLASS_ARRAY;
    array.subtag = 0;
    adopt_block(top, copy, ws);

    StackItem& function = ws_item(ws, below);
    uint8_t form = function.subtag;
    // The replicate or expand primitive the slash stands for.
    uint8_t token = form & SUBTAG_FIRST_AXIS ? (form & SUBTAG_SCAN ? TOKEN_BACKSLASH_FIRST : TOKEN_SLASH_FIRST)
                                             : (form & SUBTAG_SCAN ? TOKEN_BACKSLASH : TOKEN_SLASH);
    uint64_t axis = ws_load<uint64_t>(ws, record + DR_SLASH_AXIS) & 0xFF;
    free_block(record, ws);
    function.tag = 0;
    function.subtag = uint8_t(form & ~SLASH_FORM_BITS);
    function.value = token | axis << 16;
}
