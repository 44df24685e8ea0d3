// Member lookup and access.
#include "engine/objects/members.h"

#include <cstring>

#include "engine/core/calls.h"
#include "engine/core/continuations.h"
#include "engine/core/derived.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/core/object_hooks.h"
#include "engine/objects/bridge_host.h"
#include "engine/objects/classes.h"
#include "engine/objects/external_objects.h"
#include "engine/objects/member_table.h"
#include "engine/objects/mixins.h"
#include "engine/objects/object_functions.h"
#include "engine/objects/object_model.h"
#include "engine/primitives/fill.h"
#include "engine/primitives/name_list.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/sysfn_dispatch.h"

namespace {

constexpr const char* PRIVATE_MESSAGE = "Cannot access private class member from outside the class";
constexpr const char* NOT_A_PROPERTY = "Cannot assign to class member - not a property";
constexpr const char* READ_ONLY = "Cannot assign to read-only property";
constexpr const char* NO_INSTANCE = "Cannot assign to property without an instance of the class";
constexpr const char* CLASS_DELETED = "Cannot assign to property - class has been deleted";

// The pending method's name is held as a localisation record would hold
// it: its value word at +8 and its class byte at +16 of this position.
constexpr uint64_t PENDING_RECORD_POS = PENDING_METHOD_VALUE_POS - 8;
static_assert(PENDING_METHOD_CLASS_POS == PENDING_RECORD_POS + 16);

// A member found for an object.
struct Member {
    uint64_t entry = 0;    // its entry (0: not found)
    uint8_t kind = MEMBER_NOT_FOUND;
    uint8_t attributes = 0;
    bool own = false;      // the instance's own value
};

Member find_member(uint16_t token, uint64_t record, Workspace* ws) {
    Member m;
    // An outside object's members live on its own side (its record has no
    // member table).
    if (is_external_record(record, ws)) return m;
    uint64_t owner;
    // An instance's own value keeps the attributes its class declares.
    uint64_t declared = find_class_member(token, class_of_object(record, ws), owner, ws);
    if (declared != 0) m.attributes = ws_ref<uint8_t>(ws, declared + ME_ATTRIBUTES) & MEMBER_ATTRIBUTE_BITS;
    if (uint64_t e = find_own_member(token, record, ws)) {
        m.entry = e;
        m.own = true;
    } else {
        m.entry = declared;
        if (m.entry == 0) return m;
    }
    m.kind = ws_ref<uint8_t>(ws, m.entry + ME_KIND);
    return m;
}

// Functions and operators are methods.
bool is_method_kind(uint8_t kind) { return is_defined_function_class(kind); }

// The item class a method of kind `kind` is read as.
int8_t method_item_class(uint8_t kind) {
    if (kind == NC_NILADIC_FUNCTION) return CLASS_NILADIC;
    if (kind <= NC_DYADIC_FUNCTION) return CLASS_NAMED_FUNCTION;
    return kind <= NC_MONADIC_OPERATOR_BASE + 2 ? CLASS_MONADIC_OPERATOR : CLASS_DYADIC_OPERATOR;
}

// Which object of a mixin chain answers for a member.
enum class ChainAnswer {
    // The first object that has the member in any form: the owner that the
    // dot reads, assigns and calls.
    first_holder,
    // The first that has it with a value (or as a method), else the first
    // that declares it without one: names in class code.
    first_value,
};

// The object of n's mixin chain (n first, then each object mixed into it)
// that answers for member `token`; n itself when none has it.
uint64_t member_owner(uint16_t token, uint64_t n, ChainAnswer rule, Workspace* ws) {
    uint64_t declared = 0;
    uint64_t steps = ws->object_table != 0 ? ws_load<uint64_t>(ws, ws->object_table + OBJECT_TABLE_CAPACITY) : 0;
    for (uint64_t m = n; m != 0 && steps-- != 0;) {
        uint64_t r = lookup_object(m, ws);
        if (r == 0) break;
        // An outside object answers for the names it was found to have
        // when it was mixed in.
        if (is_external_record(r, ws)) {
            if (kept_member_kind(m, token, ws) != 0) return m;
            m = next_mixed_in_object(r, ws);
            continue;
        }
        Member found = find_member(token, r, ws);
        if (found.kind != MEMBER_NOT_FOUND) {
            if (rule == ChainAnswer::first_holder || found.kind != MEMBER_FIELD_EMPTY) return m;
            if (declared == 0) declared = m;
        }
        m = next_mixed_in_object(r, ws);
    }
    return declared != 0 ? declared : n;
}

uint64_t current_object(Workspace* ws) { return lookup_object(ws->current_class, ws); }

// The object of the current object's chain that answers for `token` in
// class code, when it is an outside or system object mixed in; else 0.
uint64_t outside_owner(uint16_t token, Workspace* ws) {
    uint64_t owner = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    return owner != ws->current_class && is_external_record(lookup_object(owner, ws), ws) ? owner : 0;
}

// Whether the item on top of the stack, to the right of a name being read,
// is a value that a method of that name takes as its argument.
bool value_on_top(Workspace* ws) {
    uint8_t cls = item_class(top_item(ws));
    return cls == CLASS_ARRAY || cls == CLASS_CONSTANT || cls == CLASS_NILADIC || cls == CLASS_SYSTEM_VARIABLE;
}

// Copies the function definition of `entry` (re-found by token in object
// n's chain after every allocation) into the symbol at `rel`; the copy's
// last line is found again from the symbol after every allocation too.
void copy_method_into_name(uint64_t n, uint16_t token, uint64_t rel, Workspace* ws) {
    ObjectNumberHold held(n, ws);
    for (unsigned line = 0;; ++line) {
        uint64_t source = ws_load<uint64_t>(ws, find_method(token, lookup_object(n, ws), ws) + ME_VALUE);
        for (unsigned i = 0; i < line && source != 0; ++i) source = next_line_record(ws, source);
        if (source == 0) return;
        uint64_t size = block_size(ws, source);
        uint64_t copy = alloc_block(size - BLOCK_HEADER_BYTES, ws);
        source = ws_load<uint64_t>(ws, find_method(token, lookup_object(n, ws), ws) + ME_VALUE);
        for (unsigned i = 0; i < line; ++i) source = next_line_record(ws, source);
        std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, source + BLOCK_DATA), size - BLOCK_DATA);
        block_flags(ws, copy) = block_flags(ws, source);
        // The line's control slot (the header's deepest slot) lies in the
        // block header, which the copy of the data leaves out.
        ws_store<uint16_t>(ws, copy + LR_NESTING, ws_load<uint16_t>(ws, source + LR_NESTING));
        set_next_line_record(ws, copy, 0);
        if (line == 0) {
            block_kind(ws, copy) = OWNER_SYMBOL;
            block_backref(ws, copy) = SYSVAR_TABLE_POS + rel;
            symbol_at(ws, rel).value = copy;
        } else {
            uint64_t previous = symbol_at(ws, rel).value;
            for (unsigned i = 1; i < line; ++i) previous = next_line_record(ws, previous);
            block_kind(ws, copy) = OWNER_DEPENDENT;
            block_backref(ws, copy) = previous;
            set_next_line_record(ws, previous, copy);
        }
        if (block_flags(ws, copy) & BF_ENCODED_LINE) add_line_symbols(copy, ws);
    }
}

[[noreturn]] void private_member_error(Workspace* ws) { raise_error_with_detail(ERR_DOMAIN, PRIVATE_MESSAGE, ws); }

// The object whose own entry takes a store of the value of `value_item`
// into member `token` of object n, after every check the store makes: the
// class that declares a class-wide field (`class_wide` set), else the
// owner in n's mixin chain.
uint64_t store_target(uint64_t n, uint16_t token, uint64_t value_item, bool outside, bool& class_wide, Workspace* ws) {
    n = member_owner(token, n, ChainAnswer::first_holder, ws);
    // An outside object's member takes its value through the bridge, one
    // store at a time: it has no entry to make room in beforehand.
    if (is_external_record(lookup_object(n, ws), ws)) domain_error(ws);
    outside = outside && n != ws->current_class;
    uint64_t record = lookup_object(n, ws);
    Member m = find_member(token, record, ws);
    if (m.kind == MEMBER_NOT_FOUND) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    if (!is_field_kind(m.kind)) raise_error_with_detail(ERR_DOMAIN, NOT_A_PROPERTY, ws);
    if (m.attributes & MEMBER_READONLY) raise_error_with_detail(ERR_DOMAIN, READ_ONLY, ws);
    if (outside && (m.attributes & MEMBER_PRIVATE)) private_member_error(ws);
    class_wide = m.attributes & MEMBER_SHARED;
    if (class_wide) {
        uint64_t owner;
        find_class_member(token, class_of_object(record, ws), owner, ws);
        if (array_holds_object_references(item_value_block(value_item, ws), ws)) {
            print_message_text("Cannot assign array containing an object reference to a class-wide property", ws);
            domain_error(ws);
        }
        return ws_load<uint64_t>(ws, owner + OR_NUMBER);
    }
    if (is_class_record(ws, record)) raise_error_with_detail(ERR_SYNTAX, NO_INSTANCE, ws);
    if (class_of_object(record, ws) == 0) raise_error_with_detail(ERR_VALUE, CLASS_DELETED, ws);
    return n;
}

// Stores the value of `value_item` into member `token` of object n (the
// owner in its mixin chain).
void store_member(uint64_t n, uint16_t token, uint64_t value_item, bool outside, Workspace* ws) {
    uint64_t owner = member_owner(token, n, ChainAnswer::first_holder, ws);
    if (is_external_record(lookup_object(owner, ws), ws)) {
        assign_outside_member(owner, token, value_item, ws);
        return;
    }
    bool class_wide = false;
    uint64_t target = store_target(n, token, value_item, outside, class_wide, ws);
    if (class_wide)
        set_class_field(target, token, value_item, ws);
    else
        set_instance_field(target, token, value_item, ws);
}

// The object whose entry takes an assignment of the value of `value_item`
// to member `token` of the current object.
uint64_t assignment_target(uint16_t token, uint64_t value_item, bool& class_wide, Workspace* ws) {
    check_item_value(value_item, ws);
    // The field line of a class declares a field of the class itself.
    class_wide = class_field_line_running(ws);
    if (class_wide) return ws->current_class;
    return store_target(ws->current_class, token, value_item, false, class_wide, ws);
}

// The object number held by the item at `item`: SYNTAX ERROR for a value
// that holds no references, VALUE ERROR for the null or a gone object.
uint64_t object_of_item(uint64_t item, Workspace* ws) {
    int64_t n = single_reference(item_value_block(item, ws), false, ws);
    if (n < 0) syntax_error_wrong_kind(ws);
    if (n == 0 || lookup_object(uint64_t(n), ws) == 0) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    return uint64_t(n);
}

// Puts the lookahead token back, to be read again after the step.
void unread_lookahead(Workspace* ws) {
    uint8_t low = uint8_t(ws->result_register.value);
    ws->token_position += is_name_token_end(low) ? 2 : 1;
    --ws->tokens_read;
    ws->result_register = StackItem{};
}

bool is_reference_array(uint64_t b, Workspace* ws);
int system_value_over(uint16_t code, uint64_t object_item, uint64_t member_item, uint32_t reached, Workspace* ws);
int system_call_over(const SystemFunctionCodes& codes, uint64_t object_item, uint64_t argument, uint32_t reached,
                     Workspace* ws);

// obj.⎕name argument for object n (0 the null object), the argument item
// at `argument`: the result pushed; false when the name takes no argument
// after the dot.
bool push_system_call(const SystemFunctionCodes& codes, uint64_t n, uint64_t argument, Workspace* ws) {
    if (n > 0 && is_external_record(lookup_object(n, ws), ws) && push_external_call(codes.monadic, n, argument, ws))
        return true;
    if (codes.monadic == CODE_QUAD_NL_MONADIC || codes.monadic == CODE_QUAD_DESC_MONADIC) {
        uint32_t mask = name_class_bits(item_value_block(argument, ws), ws);
        push_object_names_by_kind(mask, n, ws);
    } else if (codes.monadic == CODE_QUAD_STATE_MONADIC) {
        push_object_state(n, true, argument, ws);
    } else if (codes.monadic == CODE_QUAD_UNMIX_MONADIC) {
        unmix(n, true, argument, ws);
    } else if (codes.monadic == CODE_QUAD_DF_MONADIC) {
        set_display_format(n, argument, ws);
    } else if (codes.monadic == CODE_QUAD_CLONE_MONADIC) {
        clone_object(n, true, argument, ws);
    } else {
        return false;
    }
    return true;
}

// obj.⎕name and obj.⎕name argument: the object system names with the
// object before the dot; the null object is allowed.
int system_member_step(uint16_t token, uint32_t reached, Workspace* ws) {
    uint64_t object_item = ws->stack_top;
    uint64_t member_item = object_item + 32;
    uint32_t code_field;
    sysfn_table_entry(token_position(token), code_field, ws);
    const SystemFunctionCodes& codes = system_function_codes[code_field / 4];
    uint64_t below = member_item + 16;
    bool argument = below < ws->stack_base - 8 && item_class(ws_item(ws, below)) == CLASS_ARRAY;
    if (is_reference_array(item_value_block(object_item, ws), ws)) {
        if (argument) return system_call_over(codes, object_item, below, reached, ws);
        return system_value_over(codes.niladic, object_item, member_item, reached, ws);
    }
    int64_t n = single_reference(item_value_block(object_item, ws), false, ws);
    if (n < 0) domain_error(ws);
    uint64_t last = member_item;
    if (argument && codes.monadic == CODE_QUAD_MIXIN_MONADIC) {
        // The new object's reference is the call's result, made when its
        // constructor returns: the dot, the name and the argument stand for
        // the call's three items.
        free_owned(object_item, ws);
        ws->stack_top = object_item + 16;
        ws_item(ws, ws->stack_top).tag = 0;
        return mix_in(uint64_t(n), true, below, reached - 1, ws);
    }
    if (argument && push_system_call(codes, uint64_t(n), below, ws))
        last = below;
    else if (!push_object_value(codes.niladic, uint64_t(n), true, ws))
        syntax_error_wrong_kind(ws);
    ws->tokens_read = reached;
    return result_over_items(object_item, last, ws);
}

// ------------------------------------------------------------ several objects
//
// A member selected over an array of references other than a scalar gives
// one result per object, in the array's shape: a field is read from each
// object at once; a method is called on each in turn through the member
// loop below; an assignment gives each object its item of the value (a
// single item goes to every object).
//
// A method selected over several objects is a derived-function item whose
// record (derived.h) holds the member mark in its first operand slot, the
// member's kind in that slot's subtag byte, its symbol token in the slot's
// value word, and a copy of the array of references embedded at
// DR_EMBEDDED.
//
// The member loop's record is the operand loops' record (continuations.h),
// of kind CK_MEMBER_LOOP, its own fields where those loops keep their
// cursors; below it lie a copy of the objects (owned), the placeholder of a
// niladic or monadic call or the left argument, the member function, and
// the right argument (owned) or the slot a niladic call's result goes to.

constexpr uint64_t ML_OBJECTS = CR_CALL_LEFT;
constexpr uint64_t ML_LEFT = CR_CALL_FUNCTION;
constexpr uint64_t ML_FUNCTION = CR_CALL_RIGHT;  // the member function (its derived item)
constexpr uint64_t ML_RIGHT = CR_CALL_RIGHT + 16;
constexpr uint64_t ML_VALENCE = CR_EXTRA;
constexpr uint64_t ML_TOKENS = CR_RESULT;              // a niladic loop's tokens_read to come back with
constexpr uint64_t ML_MEMBER = CR_LEFT_CURSOR;         // the member's token
constexpr uint64_t ML_READ_AT = CR_LEFT_CURSOR + 16;   // the member's token count
constexpr uint64_t ML_SINGLE = CR_LEFT_CURSOR + 32;    // bit 0: the right argument is one item; bit 1: the left
constexpr uint64_t ML_NO_VALUE = CR_LEFT_CURSOR + 48;  // a call gave no value

uint64_t& loop_field(uint64_t k, uint64_t f, Workspace* ws) { return continuation_field(ws, k, f); }

// Whether the value block `b` is an array of references that names several
// objects (any but a scalar: a one-item vector gives a one-item result).
bool is_reference_array(uint64_t b, Workspace* ws) { return array_type(ws, b) == TYPE_REF && array_rank(ws, b) != 0; }

uint64_t object_in_array(uint64_t b, uint64_t i, Workspace* ws) {
    return ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
}

ResultShape shape_of(uint64_t b, Workspace* ws) {
    ResultShape shape;
    shape.rank = array_rank(ws, b);
    for (unsigned i = 0; i < shape.rank; ++i) shape.words[i] = array_shape(ws, b)[i];
    return shape;
}

// An argument of several objects: one item, which each object takes, or
// an array of the objects' rank (RANK ERROR) and shape (LENGTH ERROR).
// True for one item.
bool conforms_to_objects(uint64_t argument, uint64_t objects, Workspace* ws) {
    if (array_element_count(ws, argument) == 1) return true;
    unsigned rank = array_rank(ws, objects);
    if (array_rank(ws, argument) != rank) rank_error(ws);
    for (unsigned i = 0; i < rank; ++i)
        if (array_shape(ws, argument)[i] != array_shape(ws, objects)[i]) length_error(ws);
    return false;
}

// The object i of the array: VALUE ERROR for the null object or one gone.
uint64_t live_object(uint64_t b, uint64_t i, Workspace* ws) {
    uint64_t n = object_in_array(b, i, ws);
    if (n == 0 || lookup_object(n, ws) == 0) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    return n;
}

// The member's kind for the objects of array b: that of the first object
// whose class has it; with none, a method when a value stands to its right
// (the item at `right`, 0 for none), else a field.
uint8_t member_kind_over(uint16_t token, uint64_t b, uint64_t right, Workspace* ws) {
    for (uint64_t i = 0, count = array_element_count(ws, b); i < count; ++i) {
        uint64_t n = object_in_array(b, i, ws);
        if (n == 0 || lookup_object(n, ws) == 0) continue;
        uint64_t owner = member_owner(token, n, ChainAnswer::first_holder, ws);
        uint64_t record = lookup_object(owner, ws);
        if (is_external_record(record, ws)) continue;
        Member m = find_member(token, record, ws);
        if (m.kind != MEMBER_NOT_FOUND) return m.kind;
    }
    uint8_t cls = right != 0 && right < ws->stack_base - 8 ? item_class(ws_item(ws, right)) : 0;
    bool value = cls == CLASS_ARRAY || cls == CLASS_SLASH || cls == CLASS_NILADIC || cls == CLASS_EACH ||
                 cls == CLASS_MONADIC_OPERATOR || cls == CLASS_DYADIC_OPERATOR;
    return value ? uint8_t(NC_MONADIC_FUNCTION) : uint8_t(MEMBER_FIELD);
}

// Pushes the value of field `token` of object n (the owner in its mixin
// chain): a copy of an APL object's value, or an outside object's answer.
void push_field_value(uint64_t n, uint16_t token, Workspace* ws) {
    uint64_t owner = member_owner(token, n, ChainAnswer::first_holder, ws);
    if (is_external_record(lookup_object(owner, ws), ws)) {
        push_outside_member(owner, token, 0, ws);
        return;
    }
    Member m = find_member(token, lookup_object(owner, ws), ws);
    if (m.kind == MEMBER_NOT_FOUND) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    if (owner != ws->current_class && (m.attributes & MEMBER_PRIVATE)) private_member_error(ws);
    if (!is_field_kind(m.kind)) syntax_error_wrong_kind(ws);
    if (m.kind == MEMBER_FIELD_EMPTY || ws_load<uint64_t>(ws, m.entry + ME_VALUE) == 0)
        raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    uint64_t bytes = block_size(ws, ws_load<uint64_t>(ws, m.entry + ME_VALUE)) - BLOCK_HEADER_BYTES;
    CollectionHold hold(ws);
    push_new_block_item(bytes, ws);
    uint64_t copy = top_item(ws).value;
    m = find_member(token, lookup_object(owner, ws), ws);
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, ws_load<uint64_t>(ws, m.entry + ME_VALUE) + BLOCK_DATA),
                bytes);
    top_item(ws).subtag = 0;
}

// The new array on top of the stack takes the place of the items from
// `first` down to `last` (their values freed), as the value of the slot
// at `last`.
void place_over_items(uint64_t first, uint64_t last, Workspace* ws) {
    StackItem value = top_item(ws);
    for (uint64_t item = first; item <= last; item += 16) free_owned(item, ws);
    value.subtag = 0;
    ws_item(ws, last) = value;
    adopt_block(last, value.value, ws);
    ws->stack_top = last;
}

// Gathers the results pushed for each of `count` objects, from the item
// below `first` on, in the objects' shape; no objects give an empty
// integer array.
void gather_over_objects(uint64_t first, uint64_t count, uint64_t object_item, Workspace* ws) {
    if (count == 0) {
        alloc_array(1, 0, TYPE_INT, 0, ws);
        first = ws->stack_top;
    }
    gather_result_items(first, count, shape_of(item_value_block(object_item, ws), ws), ws);
}

// obj.field over several objects: the objects' values, gathered.
int read_field_over(uint64_t object_item, uint64_t member_item, uint16_t token, Workspace* ws) {
    uint64_t count = array_element_count(ws, item_value_block(object_item, ws));
    uint64_t first = ws->stack_top - 16;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t n = live_object(item_value_block(object_item, ws), i, ws);
        ObjectNumberHold held(n, ws);
        push_field_value(n, token, ws);
    }
    gather_over_objects(first, count, object_item, ws);
    place_over_items(object_item, member_item, ws);
    return STATE_REDUCE;
}

// obj.⎕name over several objects: each object's value of the system name
// (the null object allowed), gathered.
int system_value_over(uint16_t code, uint64_t object_item, uint64_t member_item, uint32_t reached, Workspace* ws) {
    uint64_t count = array_element_count(ws, item_value_block(object_item, ws));
    uint64_t first = ws->stack_top - 16;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t n = object_in_array(item_value_block(object_item, ws), i, ws);
        ObjectNumberHold held(n, ws);
        if (!push_object_value(code, n, true, ws)) syntax_error_wrong_kind(ws);
    }
    gather_over_objects(first, count, object_item, ws);
    ws->tokens_read = reached;
    return result_over_items(object_item, member_item, ws);
}

// Whether member `token` of every live object of array b is an outside
// object's (its owner in the object's mixin chain is one), at least one
// object being live.
bool outside_members_only(uint16_t token, uint64_t b, Workspace* ws) {
    bool any = false;
    for (uint64_t i = 0, count = array_element_count(ws, b); i < count; ++i) {
        uint64_t n = object_in_array(b, i, ws);
        if (n == 0 || lookup_object(n, ws) == 0) continue;
        if (!is_external_record(lookup_object(member_owner(token, n, ChainAnswer::first_holder, ws), ws), ws))
            return false;
        any = true;
    }
    return any;
}

// obj.member argument over several outside objects: as for one, the
// member with a value to its right is called with it on the outside side
// and answers a value (a left array beside it is not an argument: an
// outside method takes one argument or none); each object takes its item
// of the argument, or its one item, and the answers are gathered.
int call_outside_over(uint64_t object_item, uint64_t argument_item, uint16_t token, uint32_t reached, Workspace* ws) {
    check_item_value(argument_item, ws);
    if (!item_owns(ws_item(ws, argument_item))) copy_name_value_to_item(argument_item, ws);
    uint64_t count = array_element_count(ws, item_value_block(object_item, ws));
    bool single = conforms_to_objects(item_value_block(argument_item, ws), item_value_block(object_item, ws), ws);
    uint64_t first = ws->stack_top - 16;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t n = live_object(item_value_block(object_item, ws), i, ws);
        ObjectNumberHold held(n, ws);
        push_array_element(argument_item + 8, single ? 0 : i, ws);
        uint64_t argument = ws->stack_top;
        push_outside_member(member_owner(token, n, ChainAnswer::first_holder, ws), token, argument, ws);
        free_owned(argument, ws);
        pop_item_over_next(ws);
    }
    gather_over_objects(first, count, object_item, ws);
    ws->tokens_read = reached;
    return result_over_items(object_item, argument_item, ws);
}

// obj.⎕name argument over several objects: each object's result of the
// system name with the whole argument (a name-class list or a count is
// one argument, not one item per object), gathered in the objects' shape;
// the null object allowed.  A name that takes no argument after the dot
// reads its value over the objects, as for one object.  ⎕MIXIN, which
// runs the new object's constructor, takes one object at a time.
int system_call_over(const SystemFunctionCodes& codes, uint64_t object_item, uint64_t argument, uint32_t reached,
                     Workspace* ws) {
    if (codes.monadic == CODE_QUAD_MIXIN_MONADIC) nonce_error(ws);
    check_item_value(argument, ws);
    uint64_t count = array_element_count(ws, item_value_block(object_item, ws));
    uint64_t first = ws->stack_top - 16;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t n = object_in_array(item_value_block(object_item, ws), i, ws);
        ObjectNumberHold held(n, ws);
        if (!push_system_call(codes, n, argument, ws)) {
            // Nothing pushed yet: the name is read as a value instead.
            if (i == 0) return system_value_over(codes.niladic, object_item, object_item + 32, reached, ws);
            syntax_error_wrong_kind(ws);
        }
    }
    gather_over_objects(first, count, object_item, ws);
    ws->tokens_read = reached;
    return result_over_items(object_item, argument, ws);
}

// obj.field←value over several objects: each object's field takes its item
// of the value, or the value's one item.
void assign_field_over(uint64_t object_item, uint16_t token, uint64_t value_item, Workspace* ws) {
    uint64_t objects = item_value_block(object_item, ws);
    bool single = conforms_to_objects(item_value_block(value_item, ws), objects, ws);
    if (!item_owns(ws_item(ws, value_item))) copy_name_value_to_item(value_item, ws);
    for (uint64_t i = 0, count = array_element_count(ws, objects); i < count; ++i) {
        uint64_t n = live_object(item_value_block(object_item, ws), i, ws);
        ObjectNumberHold held(n, ws);
        push_array_element(value_item + 8, single ? 0 : i, ws);
        store_member(n, token, ws->stack_top, true, ws);
        free_owned(ws->stack_top, ws);
        ws->stack_top += 16;
    }
}

// Replaces the item at `item` by the derived item of method `token` of kind
// `kind` over the objects of array b (the member loop's function).
void make_member_function(uint64_t item, uint64_t objects_item, uint16_t token, uint8_t kind, Workspace* ws) {
    uint64_t embedded = block_size(ws, item_value_block(objects_item, ws));
    uint64_t record = alloc_block(DERIVED_RECORD_DATA + embedded, ws);
    std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
    array_type(ws, record) = TYPE_DERIVED;
    ws_ref<uint8_t>(ws, record + DR_FIRST) = OPERAND_MEMBER;
    ws_ref<uint8_t>(ws, record + DR_FIRST + SLOT_SUBTAG) = kind;
    ws_store<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE, token);
    uint64_t b = item_value_block(objects_item, ws);
    std::memcpy(ws_ptr(ws, record + DR_EMBEDDED), ws_ptr(ws, b), embedded);
    block_kind(ws, record + DR_EMBEDDED) = 0;
    block_flags(ws, record + DR_EMBEDDED) = 0;
    StackItem& f = ws_item(ws, item);
    uint32_t read_at = item_token_count(f);
    f = StackItem{};
    f.tag = TAG_DERIVED;
    set_item_token_count(f, read_at);
    adopt_block(item, record, ws);
}

// Pushes the derived function of the loop at k's member operator bound to
// object n alone: a copy of the loop's record, its operands as bound, that
// names the operator of n, as one object's member operator is bound: the
// objects' mark gives way to a dyadic operator's right operand.
void push_operator_for_object(uint64_t k, uint16_t token, uint64_t n, uint8_t operator_class, Workspace* ws) {
    uint64_t bytes = block_size(ws, derived_record(k + ML_FUNCTION, ws)) - BLOCK_HEADER_BYTES;
    push_new_block_item(bytes, ws);
    uint64_t record = top_item(ws).value;
    std::memcpy(ws_ptr(ws, record + BLOCK_DATA), ws_ptr(ws, derived_record(k + ML_FUNCTION, ws) + BLOCK_DATA), bytes);
    std::memset(ws_ptr(ws, record + DR_FIRST), 0, SLOT_VALUE + 8);
    if (operator_class == CLASS_DYADIC_OPERATOR) {
        std::memcpy(ws_ptr(ws, record + DR_FIRST), ws_ptr(ws, record + DR_MEMBER_RIGHT), SLOT_VALUE + 8);
        std::memset(ws_ptr(ws, record + DR_MEMBER_RIGHT), 0, SLOT_VALUE + 8);
    }
    ws_ref<uint8_t>(ws, record + DR_OPERATOR) = operator_class;
    ws_ref<uint8_t>(ws, record + DR_OPERATOR + 1) = SUBTAG_CLASS_MEMBER;
    ws_store<uint64_t>(ws, record + DR_OPERATOR_TOKEN, uint64_t(token) | n << MEMBER_OBJECT_SHIFT);
    StackItem& f = top_item(ws);
    f.tag = TAG_DERIVED;
    f.subtag = 0;
    set_item_token_count(f, uint32_t(loop_field(k, ML_READ_AT, ws)));
}

// Pushes, over the pointer of the loop at k, the application of the member
// to object i: an APL object's method is left to the executor (its state
// returned); an outside object's side answers at once, its result pushed
// (-1 returned).
int push_member_application(uint64_t k, uint64_t i, Workspace* ws) {
    uint64_t valence = loop_field(k, ML_VALENCE, ws);
    uint64_t member = loop_field(k, ML_MEMBER, ws);
    uint16_t token = uint16_t(member);
    uint64_t single = loop_field(k, ML_SINGLE, ws);
    uint64_t n = live_object(ws_item(ws, k + ML_OBJECTS).value, i, ws);
    ObjectNumberHold held(n, ws);
    // A niladic call's return counts its token once more, as it goes on
    // reading; a monadic or dyadic call's count comes back as it was.
    if (valence == 0) ws->tokens_read = uint32_t(loop_field(k, ML_TOKENS, ws));
    push_scratch_item(k, ws);
    uint64_t owner = member_owner(token, n, ChainAnswer::first_holder, ws);
    if (is_external_record(lookup_object(owner, ws), ws)) {
        // An outside method takes a right argument or none: the refusal is
        // reported at the member's name.
        if (valence == 2) {
            ws->tokens_read = uint32_t(loop_field(k, ML_READ_AT, ws));
            valence_error(ws);
        }
        uint64_t argument = 0;
        if (valence == 1) {
            push_array_element(k + ML_RIGHT + 8, (single & 1) ? 0 : i, ws);
            argument = ws->stack_top;
        }
        push_outside_member(owner, token, argument, ws);
        if (argument != 0) {
            free_owned(argument, ws);
            pop_item_over_next(ws);
        }
        return -1;
    }
    Member m = find_member(token, lookup_object(owner, ws), ws);
    if (m.kind == MEMBER_NOT_FOUND) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    if (owner != ws->current_class && (m.attributes & MEMBER_PRIVATE)) private_member_error(ws);
    // A member of another kind than the loop's (a method where an operator
    // was bound, an operator taking other operands) is refused at its name.
    uint8_t loop_kind = ws_ref<uint8_t>(ws, derived_record(k + ML_FUNCTION, ws) + DR_FIRST + SLOT_SUBTAG);
    if (!is_method_kind(m.kind) || is_operator_class(m.kind) != is_operator_class(loop_kind) ||
        (is_operator_class(m.kind) && method_item_class(m.kind) != method_item_class(loop_kind))) {
        ws->tokens_read = uint32_t(loop_field(k, ML_READ_AT, ws));
        syntax_error_wrong_kind(ws);
    }
    if (is_operator_class(m.kind)) {
        push_array_element(k + ML_RIGHT + 8, (single & 1) ? 0 : i, ws);
        push_operator_for_object(k, token, owner, uint8_t(method_item_class(m.kind)), ws);
        if (valence == 1) return STATE_APPLY_MONADIC;
        push_array_element(k + ML_LEFT + 8, (single & 2) ? 0 : i, ws);
        return STATE_APPLY_DYADIC;
    }
    StackItem function{};
    function.tag = valence == 0 ? CLASS_NILADIC : CLASS_NAMED_FUNCTION;
    function.subtag = SUBTAG_CLASS_MEMBER;
    function.value = uint64_t(token) | owner << MEMBER_OBJECT_SHIFT;
    set_item_token_count(function, uint32_t(loop_field(k, ML_READ_AT, ws)));
    ws->member_object = ws->current_class;
    if (valence == 0) {
        ws->result_register = function;
        return named_niladic_call(ws);
    }
    push_array_element(k + ML_RIGHT + 8, (single & 1) ? 0 : i, ws);
    ws_item(ws, push_new_item(0, 0, 0, ws)) = function;
    if (valence == 1) return STATE_APPLY_MONADIC;
    push_array_element(k + ML_LEFT + 8, (single & 2) ? 0 : i, ws);
    return STATE_APPLY_DYADIC;
}

// The array on top of the stack (or the no-value item) is the loop's
// result: it takes the place of the objects' copy, under the call's items,
// which the function-result state gives up.  A niladic method's value is
// read as a niladic function's is, like a value token: it goes to the
// register with the call's items given up here.
int place_member_result(uint64_t objects_item, unsigned valence, Workspace* ws) {
    StackItem result = top_item(ws);
    free_owned(objects_item, ws);
    uint64_t slot = objects_item;
    if (valence == 0) {
        slot = objects_item + 48;
        for (uint64_t item = objects_item + 16; item <= slot; item += 16) free_owned(item, ws);
    }
    StackItem& it = ws_item(ws, slot);
    it.tag = result.tag;
    it.subtag = result.subtag & SUBTAG_NO_VALUE;
    adopt_block(slot, result.value, ws);
    ws->stack_top = slot;
    if (valence != 0) return STATE_FUNCTION_RESULT;
    pop_into_result(ws);
    return STATE_SHIFT;
}

// The results of the loop at k, gathered in the objects' shape; a call that
// gave no value leaves none.
int finish_member_loop(uint64_t k, Workspace* ws) {
    uint64_t count = loop_field(k, CR_COUNT, ws);
    if (loop_field(k, ML_VALENCE, ws) == 0) ws->tokens_read = uint32_t(loop_field(k, ML_TOKENS, ws));
    if (loop_field(k, ML_NO_VALUE, ws) != 0) {
        for (uint64_t j = 0; j < count; ++j) free_owned(k - 16 * (j + 1), ws);
        push_new_item(TAG_VALUE, SUBTAG_NO_VALUE, 0, ws);
        return place_member_result(k + ML_OBJECTS, unsigned(loop_field(k, ML_VALENCE, ws)), ws);
    }
    gather_result_items(k - 16, count, shape_of(ws_item(ws, k + ML_OBJECTS).value, ws), ws);
    return place_member_result(k + ML_OBJECTS, unsigned(loop_field(k, ML_VALENCE, ws)), ws);
}

// The applications from the loop's position on, until one is left to the
// executor or the objects are done.
int next_member_application(uint64_t k, Workspace* ws) {
    for (;;) {
        uint64_t done = loop_field(k, CR_POSITION, ws);
        if (done == loop_field(k, CR_COUNT, ws)) return finish_member_loop(k, ws);
        int state = push_member_application(k, done, ws);
        if (state >= 0) return state;
        pop_item_over_next(ws);
        ++loop_field(k, CR_POSITION, ws);
    }
}

// The call's items (the placeholder or left argument on top, the member
// function, the right argument or a niladic call's slot) start the loop.
int start_member_loop(unsigned valence, Workspace* ws) {
    uint64_t left = ws->stack_top;
    uint64_t function = left + 16;
    uint64_t right = left + 32;
    uint64_t tokens = ws->tokens_read;
    uint32_t read_at = item_token_count(ws_item(ws, function));
    // An operator's derived function, as one object's, takes arrays alone:
    // a function missing its right argument is misplaced.
    uint8_t kind = ws_ref<uint8_t>(ws, derived_record(function, ws) + DR_FIRST + SLOT_SUBTAG);
    for (uint64_t item : {right, left}) {
        if (item == left ? valence < 2 : valence < 1) continue;
        check_item_value(item, ws);
        uint8_t cls = item_class(ws_item(ws, item));
        if (is_operator_class(kind) && cls != CLASS_ARRAY && cls != CLASS_LEFT_ARGUMENT) syntax_error_misplaced(ws);
        if (!item_owns(ws_item(ws, item))) copy_name_value_to_item(item, ws);
    }
    uint64_t record = derived_record(function, ws);
    uint16_t token = uint16_t(ws_load<uint64_t>(ws, record + DR_FIRST + SLOT_VALUE));
    uint64_t bytes = block_size(ws, record + DR_EMBEDDED) - BLOCK_HEADER_BYTES;
    push_new_block_item(bytes, ws);
    uint64_t objects_item = ws->stack_top;
    record = derived_record(function, ws);
    std::memcpy(ws_ptr(ws, top_item(ws).value + BLOCK_DATA), ws_ptr(ws, record + DR_EMBEDDED + BLOCK_DATA), bytes);
    top_item(ws).subtag = 0;
    uint64_t objects = top_item(ws).value;
    uint64_t single = 0;
    if (valence >= 1 && conforms_to_objects(ws_item(ws, right).value, objects, ws)) single |= 1;
    if (valence == 2 && conforms_to_objects(ws_item(ws, left).value, objects, ws)) single |= 2;
    uint64_t count = array_element_count(ws, objects);
    if (count == 0) {
        // No objects: an empty array of their shape, whose prototype is
        // that of the right argument's items (a number without one).
        if (valence >= 1) {
            argument_domain(ws) = EF_RIGHT_REFS | EF_LEFT_REFS;
            cursor_init(0, RIGHT_CURSOR_POS, right + 8, ws);
            make_fill_element(RIGHT_CURSOR_POS, ws);
        } else {
            alloc_array(1, 0, TYPE_INT, 0, ws);
        }
        gather_result_items(ws->stack_top, 0, shape_of(ws_item(ws, objects_item).value, ws), ws);
        return place_member_result(objects_item, valence, ws);
    }
    uint64_t k = save_executor_registers(CK_MEMBER_LOOP, count, valence, ws);
    loop_field(k, ML_TOKENS, ws) = tokens;
    loop_field(k, ML_MEMBER, ws) = token;
    loop_field(k, ML_READ_AT, ws) = read_at;
    loop_field(k, ML_SINGLE, ws) = single;
    loop_field(k, ML_NO_VALUE, ws) = 0;
    return next_member_application(k, ws);
}

// A member operator over several objects: the record of the loop's
// function, held by an operator item that takes its operands from the
// register as one object's operator does.  A monadic operator's item is
// that of a dyadic operator whose right operand is bound (the record's
// second slot receives the left operand); a dyadic operator's is a dyadic
// operator owning the record, which binds its right operand into the
// record's slot beside the objects' mark.  Applied, the record runs the
// loop, which binds the operands to each object's operator in turn.
int member_operator_over(uint64_t object_item, uint64_t member_item, uint16_t token, uint8_t kind, uint32_t reached,
                         Workspace* ws) {
    ws->tokens_read = reached;
    uint32_t read_at = item_token_count(ws_item(ws, member_item));
    make_member_function(member_item, object_item, token, kind, ws);
    free_owned(object_item, ws);
    unread_lookahead(ws);
    bool monadic = method_item_class(kind) == CLASS_MONADIC_OPERATOR;
    ws_item(ws, member_item).tag = monadic ? TAG_BOUND_OPERATOR : TAG_OPERATOR_OVER_OBJECTS;
    ws->stack_top = member_item;
    pop_into_result(ws);
    set_item_token_count(ws->result_register, read_at);
    return STATE_SHIFT;
}

// The member selected over several objects (the object item on top, the
// dot, the member item): read, assigned, or made the method of the loop.
int member_step_over(uint64_t object_item, uint64_t member_item, uint16_t token, uint32_t reached, Workspace* ws) {
    uint64_t next = member_item + 16;
    if (next < ws->stack_base - 8 && (ws_item(ws, next).tag & TAG_CLASS_MASK) == CLASS_ASSIGN) {
        uint64_t value_item = next + 16;
        check_item_value(value_item, ws);
        assign_field_over(object_item, token, value_item, ws);
        return assigned_over_member(object_item, value_item, reached, ws);
    }
    if (next < ws->stack_base - 8 && item_class(ws_item(ws, next)) == CLASS_ARRAY &&
        outside_members_only(token, item_value_block(object_item, ws), ws))
        return call_outside_over(object_item, next, token, reached, ws);
    uint8_t kind = member_kind_over(token, item_value_block(object_item, ws), next, ws);
    if (is_field_kind(kind)) {
        int state = read_field_over(object_item, member_item, token, ws);
        ws->tokens_read = reached;
        return state;
    }
    if (is_operator_class(kind)) return member_operator_over(object_item, member_item, token, kind, reached, ws);
    ws->tokens_read = reached;
    make_member_function(member_item, object_item, token, kind, ws);
    free_owned(object_item, ws);
    if (kind != NC_NILADIC_FUNCTION) {
        ws_item(ws, member_item).tag = TAG_DERIVED;
        ws->stack_top = member_item;
        return STATE_REDUCE;
    }
    // A niladic method runs on each object at once, as a niladic name does
    // when it is read: the token read ahead is read again after it.  The
    // function goes between a placeholder and the slot of its result.
    unread_lookahead(ws);
    StackItem function = ws_item(ws, member_item);
    uint64_t dot = member_item - 16;
    ws_item(ws, dot) = function;
    adopt_block(dot, function.value, ws);
    ws_item(ws, member_item) = StackItem{};
    ws_item(ws, object_item) = StackItem{};
    ws->stack_top = object_item;
    return start_member_loop(0, ws);
}

}  // namespace

int result_over_items(uint64_t first, uint64_t last, Workspace* ws) {
    place_over_items(first, last, ws);
    return STATE_REDUCE;
}

int assigned_over_member(uint64_t object_item, uint64_t value_item, uint32_t reached, Workspace* ws) {
    free_owned(object_item, ws);
    ws->stack_top = value_item;
    top_item(ws).subtag |= SUBTAG_ASSIGNED;
    ws->tokens_read = reached;
    return STATE_REDUCE;
}

int resume_member_loop(Workspace* ws) {
    uint64_t k = ws_item(ws, ws->stack_top + 16).value;
    const StackItem& result = top_item(ws);
    if (!item_owns(result) || result.value == 0) {
        // A method without a result: the loop gives none.
        loop_field(k, ML_NO_VALUE, ws) = 1;
        ws_item(ws, ws->stack_top + 16) = StackItem{};
        ws->stack_top += 16;
    } else {
        pop_item_over_next(ws);
    }
    ++loop_field(k, CR_POSITION, ws);
    return next_member_application(k, ws);
}

int call_member_over_objects(unsigned valence, Workspace* ws) {
    if (valence == 1) push_new_item(0, 0, 0, ws);
    return start_member_loop(valence, ws);
}

void free_owned(uint64_t item, Workspace* ws) {
    StackItem& it = ws_item(ws, item);
    if (item_owns(it) && it.value != 0) free_block(it.value, ws);
    it.tag &= uint8_t(~TAG_OWNS);
}

uint64_t find_method(uint16_t token, uint64_t record, Workspace* ws) {
    uint64_t owner;
    uint64_t e = find_class_member(token, class_of_object(record, ws), owner, ws);
    return e != 0 && is_method_kind(ws_ref<uint8_t>(ws, e + ME_KIND)) ? e : 0;
}

bool member_token_class(uint16_t token, int8_t& item_class, Workspace* ws) {
    if (current_object(ws) == 0) return false;
    const SymbolEntry& s = symbol_at(ws, token_position(token));
    if (s.name_class & NC_SHADOWED) return false;
    // A member of an outside object mixed in: its properties and events
    // are read as values; a method is called with the value to its right
    // as its argument, or without one.
    if (uint64_t outside = outside_owner(token, ws)) {
        bool method = kept_member_kind(outside, token, ws) == KEPT_METHOD;
        if (!method)
            item_class = CLASS_ARRAY;
        else
            item_class = value_on_top(ws) ? CLASS_NAMED_FUNCTION : CLASS_NILADIC;
        return true;
    }
    uint64_t owner = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    Member m = find_member(token, lookup_object(owner, ws), ws);
    if (m.kind == MEMBER_NOT_FOUND) return false;
    if (owner != ws->current_class && (m.attributes & MEMBER_PRIVATE)) private_member_error(ws);
    if (is_field_kind(m.kind))
        item_class = CLASS_ARRAY;
    else if (is_method_kind(m.kind))
        item_class = method_item_class(m.kind);
    else
        return false;
    return true;
}

namespace {

// Whether a function stands to the right of a name being read, on top or
// below a value on top (F ⍳3, F 1+2): there the name's kind decides the
// reading.
bool function_to_the_right(Workspace* ws) {
    auto is_function = [](uint8_t cls) {
        return cls == CLASS_PRIMITIVE || cls == CLASS_NAMED_FUNCTION || cls == CLASS_DERIVED;
    };
    uint8_t top = item_class(top_item(ws));
    if (is_function(top)) return true;
    return (top == CLASS_ARRAY || top == CLASS_CONSTANT) && ws->stack_top + 16 < ws->stack_base - 8 &&
           is_function(item_class(ws_item(ws, ws->stack_top + 16)));
}

}  // namespace

// The member's kind comes from the object the name before the dot holds:
// a method read as a function takes the whole expression to its right as
// its argument (S.F ⍳3 is S.F (⍳3), S.F 1+2 is S.F 3).  An outside
// object's member is asked of its side only where the reading depends on
// it, a function to the right of the name; its lists are then kept.
bool member_call_class(uint16_t object, uint16_t token, int8_t& read_as, Workspace* ws) {
    if (ws->object_table == 0 || uint64_t(object) * 16 >= USER_SYMBOL_POS - SYSVAR_TABLE_POS + 32 * ws->symbol_count)
        return false;
    if (ws->current_class != 0 && is_current_member(object, ws)) return false;
    const SymbolEntry& s = symbol_at(ws, token_position(object));
    if (s.length == 0 || !class_has_value(s.name_class & 0x7F) || s.value == 0 || s.value >= ws->heap_top)
        return false;
    if (is_reference_array(s.value, ws)) {
        // Several outside objects: the first live one's side answers, as
        // one object's does.
        if (outside_members_only(token, s.value, ws)) {
            if (!function_to_the_right(ws)) return false;
            uint64_t first = 0;
            for (uint64_t i = 0; first == 0; ++i)
                if (uint64_t m = object_in_array(s.value, i, ws); m != 0 && lookup_object(m, ws) != 0) first = m;
            uint64_t owner = member_owner(token, first, ChainAnswer::first_holder, ws);
            if (!kept_member_names(owner, ws)) keep_member_names(owner, ws);
            if (kept_member_kind(owner, token, ws) != KEPT_METHOD) return false;
            read_as = CLASS_NAMED_FUNCTION;
            return true;
        }
        // Several objects: the member's kind is that of the first whose
        // class has it.
        uint8_t kind = member_kind_over(token, s.value, 0, ws);
        if (!is_method_kind(kind) || method_item_class(kind) != CLASS_NAMED_FUNCTION) return false;
        read_as = CLASS_NAMED_FUNCTION;
        return true;
    }
    int64_t n = single_reference(s.value, false, ws);
    if (n <= 0 || lookup_object(uint64_t(n), ws) == 0) return false;
    uint64_t owner = member_owner(token, uint64_t(n), ChainAnswer::first_holder, ws);
    uint64_t record = lookup_object(owner, ws);
    if (is_external_record(record, ws)) {
        if (!function_to_the_right(ws)) return false;
        if (!kept_member_names(owner, ws)) keep_member_names(owner, ws);
        if (kept_member_kind(owner, token, ws) != KEPT_METHOD) return false;
    } else {
        Member m = find_member(token, record, ws);
        if (!is_method_kind(m.kind) || method_item_class(m.kind) != CLASS_NAMED_FUNCTION) return false;
    }
    read_as = CLASS_NAMED_FUNCTION;
    return true;
}

bool is_current_member(uint16_t token, Workspace* ws) {
    uint64_t owner = member_owner(token, ws->current_class, ChainAnswer::first_holder, ws);
    uint64_t record = lookup_object(owner, ws);
    if (record != 0 && is_external_record(record, ws)) return kept_member_kind(owner, token, ws) != 0;
    return record != 0 && find_member(token, record, ws).kind != MEMBER_NOT_FOUND;
}

uint64_t member_value_slot(uint16_t token, Workspace* ws) {
    uint64_t owner = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    Member m = find_member(token, lookup_object(owner, ws), ws);
    if (m.kind != MEMBER_FIELD || ws_load<uint64_t>(ws, m.entry + ME_VALUE) == 0)
        raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    return m.entry + ME_VALUE;
}

void take_member_value(Workspace* ws) {
    StackItem name = ws->result_register;
    if (uint64_t outside = outside_owner(uint16_t(name.value), ws)) {
        push_outside_member(outside, uint16_t(name.value), 0, ws);
        ws->result_register = StackItem{};
        pop_into_result(ws);
        StackItem& r = ws->result_register;
        r.tag = uint8_t(r.tag | CLASS_ARRAY);
        r.subtag = 0;
        set_item_token_count(r, item_token_count(name));
        return;
    }
    uint64_t slot = member_value_slot(uint16_t(name.value), ws);
    uint64_t bytes = block_size(ws, ws_u64(ws, slot)) - BLOCK_HEADER_BYTES;
    CollectionHold hold(ws);
    uint64_t copy = alloc_block(bytes, ws);
    slot = member_value_slot(uint16_t(name.value), ws);
    std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, ws_u64(ws, slot) + BLOCK_DATA), bytes);
    StackItem& r = ws->result_register;
    r.tag = TAG_OWNS | CLASS_ARRAY;
    r.subtag = 0;
    r.value = copy;
}

void assign_member(uint16_t token, uint64_t value_item, Workspace* ws) {
    check_item_value(value_item, ws);
    if (class_field_line_running(ws)) {
        store_class_field_of_line(ws->current_class, token, value_item, ws);
        return;
    }
    store_member(ws->current_class, token, value_item, false, ws);
}

void reserve_member_assignment(uint16_t token, unsigned fields, uint64_t value_item, Workspace* ws) {
    bool class_wide = false;
    uint64_t target = assignment_target(token, value_item, class_wide, ws);
    reserve_field_entry(target, token, class_wide, fields, ws);
}

void give_block_to_member(uint16_t token, uint64_t value_item, Workspace* ws) {
    bool class_wide = false;
    uint64_t target = assignment_target(token, value_item, class_wide, ws);
    give_block_to_field(target, token, class_wide, value_item, ws);
}

void prepare_method_call(uint64_t member, Workspace* ws) {
    restore_pending_method(ws);
    uint16_t token = uint16_t(member);
    uint64_t n = member >> 16;
    if (n == 0) n = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    uint64_t record = lookup_object(n, ws);
    // An outside method takes a right argument or none (see
    // outside_method_call).
    if (record != 0 && is_external_record(record, ws)) valence_error(ws);
    uint64_t e = record != 0 ? find_method(token, record, ws) : 0;
    if (e == 0) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    uint64_t rel = token_position(token);
    ws->member_object = n;
    // The name's own meaning waits in the pending fields.
    SymbolEntry& s = symbol_at(ws, rel);
    add_symbol_use(rel, ws);
    ws_store<uint64_t>(ws, PENDING_METHOD_VALUE_POS, s.value);
    ws_ref<uint8_t>(ws, PENDING_METHOD_CLASS_POS) = s.name_class;
    uint8_t cls = s.name_class & 0x7F;
    if (s.value != 0 && cls != NC_UNDEFINED && cls != NC_SYSTEM_FUNCTION && cls != NC_SYSTEM_VARIABLE &&
        cls != NC_PERMANENT)
        block_backref(ws, s.value) = PENDING_RECORD_POS;
    s.value = 0;
    s.name_class = uint8_t(NC_SHADOWED | kind);
    pending_method_token(ws) = token;
    CollectionHold hold(ws);
    copy_method_into_name(n, token, rel, ws);
}

void running_method_fixed(uint64_t rel, Workspace* ws) {
    uint16_t token = symbol_token(rel);
    uint64_t n = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    uint64_t record = lookup_object(n, ws);
    if (record == 0 || is_external_record(record, ws) || find_method(token, record, ws) == 0) return;
    // Room for the copy the name keeps, so that nothing is changed when it
    // cannot be made.
    uint64_t bytes = 0;
    for (uint64_t line = symbol_at(ws, rel).value; line != 0; line = next_line_record(ws, line))
        bytes += block_size(ws, line);
    compact_heap_unless_room(bytes + HEAP_MARGIN, ws);
    if (ws->stack_top < ws->heap_top + bytes + HEAP_MARGIN) ws_full_error(ws);
    ObjectNumberHold held(n, ws);
    // The entry takes the name's new definition, the old one freed; the
    // name, whose meaning the level's frame restores at the return, runs a
    // copy of it.
    record = lookup_object(n, ws);
    uint64_t owner;
    uint64_t e = find_class_member(token, class_of_object(record, ws), owner, ws);
    SymbolEntry& s = symbol_at(ws, rel);
    uint8_t kind = s.name_class & 0x7F;
    uint64_t definition = s.value;
    s.value = 0;
    uint64_t old = ws_load<uint64_t>(ws, e + ME_VALUE);
    uint8_t old_kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    ws_ref<uint8_t>(ws, e + ME_KIND) = kind;
    attach_value(e, definition, ws);
    free_member_value(old_kind, old, ws);
    stamp_class_change(owner, ws);
    CollectionHold hold(ws);
    copy_method_into_name(n, token, rel, ws);
}

namespace {

// The object whose class holds the method that the name at `rel` would
// call at the running level, when that is a defined method of an APL class
// the name does not hold a running copy of; else 0.
uint64_t owner_of_member_to_edit(uint64_t rel, Workspace* ws) {
    if (ws->current_class == 0 || class_definition_pending(ws) || (symbol_at(ws, rel).name_class & NC_SHADOWED))
        return 0;
    uint16_t token = symbol_token(rel);
    uint64_t n = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    uint64_t record = lookup_object(n, ws);
    if (record == 0 || is_external_record(record, ws)) return 0;
    uint64_t e = find_method(token, record, ws);
    if (e == 0 || !is_defined_function_class(ws_ref<uint8_t>(ws, e + ME_KIND)) ||
        ws_load<uint64_t>(ws, e + ME_VALUE) == 0)
        return 0;
    return n;
}

}  // namespace

bool level_runs_method_of(uint64_t rel, uint64_t class_record, Workspace* ws) {
    uint16_t token = symbol_token(rel);
    if (ws->current_class == 0 || running_function_token(ws) != token || running_method_record(rel, ws) == 0)
        return false;
    uint64_t record = lookup_object(member_owner(token, ws->current_class, ChainAnswer::first_value, ws), ws);
    if (record == 0 || is_external_record(record, ws) || find_method(token, record, ws) == 0) return false;
    uint64_t owner;
    find_class_member(token, class_of_object(record, ws), owner, ws);
    return owner == class_record;
}

uint64_t member_to_edit(uint64_t rel, Workspace* ws) {
    uint64_t n = owner_of_member_to_edit(rel, ws);
    return n != 0 ? ws_load<uint64_t>(ws, find_method(symbol_token(rel), lookup_object(n, ws), ws) + ME_VALUE) : 0;
}

void open_member_in_name(uint64_t rel, Workspace* ws) {
    uint64_t n = owner_of_member_to_edit(rel, ws);
    if (n == 0) return;
    uint16_t token = symbol_token(rel);
    // Room for the copy first, so that nothing is changed when it cannot
    // be made.
    uint64_t bytes = 0;
    for (uint64_t line = member_to_edit(rel, ws); line != 0; line = next_line_record(ws, line))
        bytes += block_size(ws, line);
    compact_heap_unless_room(bytes + HEAP_MARGIN, ws);
    if (ws->stack_top < ws->heap_top + bytes + HEAP_MARGIN) ws_full_error(ws);
    ObjectNumberHold held(n, ws);
    uint64_t owner;
    find_class_member(token, class_of_object(lookup_object(n, ws), ws), owner, ws);
    uint16_t class_token = symbol_token(uint64_t(ws_load<uint32_t>(ws, owner + OR_NAME)));
    uint8_t kind = ws_ref<uint8_t>(ws, find_method(token, lookup_object(n, ws), ws) + ME_KIND);
    set_name_aside(rel, ws);
    ws_store<uint16_t>(ws, EDITED_MEMBER_CLASS_POS, class_token);
    SymbolEntry& s = symbol_at(ws, rel);
    s.name_class = uint8_t((s.name_class & NC_SHADOWED) | kind);
    CollectionHold hold(ws);
    copy_method_into_name(n, token, rel, ws);
}

void take_edited_member(uint64_t rel, Workspace* ws) {
    // The class that held the method takes the definition as a class
    // definition would; a class erased meanwhile leaves the edit nowhere
    // to go, and the name has its meaning back either way.
    uint16_t& defined = ws_ref<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS);
    uint16_t kept = defined;
    defined = ws_load<uint16_t>(ws, EDITED_MEMBER_CLASS_POS);
    try {
        take_method_into_class(rel, ws);
    } catch (...) {
        defined = kept;
        throw;
    }
    ws_ref<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS) = kept;
}

bool outside_method_call(uint64_t function, uint64_t argument, Workspace* ws) {
    const StackItem& f = ws_item(ws, function);
    if (!(f.subtag & SUBTAG_CLASS_MEMBER) || ws->current_class == 0) return false;
    uint16_t token = uint16_t(f.value);
    uint64_t n = f.value >> 16;
    if (n == 0) n = member_owner(token, ws->current_class, ChainAnswer::first_value, ws);
    if (!is_external_record(lookup_object(n, ws), ws)) return false;
    push_outside_member(n, token, argument, ws);
    return true;
}

int object_member_step(Workspace* ws) {
    uint64_t object_item = ws->stack_top;
    uint64_t member_item = object_item + 32;
    const StackItem& mi = ws_item(ws, member_item);
    if (item_owns(mi) || !is_name_token_end(uint8_t(mi.value))) syntax_error_invalid_item(ws);
    uint16_t token = uint16_t(mi.value);
    // Errors are reported at the member's name.
    uint32_t reached = ws->tokens_read;
    if (uint32_t at = item_token_count(mi)) ws->tokens_read = at;
    SymbolEntry& s = symbol_at(ws, token_position(token));
    uint8_t scls = s.name_class & 0x7F;
    if (scls == NC_SYSTEM_FUNCTION || scls == NC_SYSTEM_VARIABLE) {
        int state = system_member_step(token, reached, ws);
        return state;
    }
    bool reference = mi.subtag & SUBTAG_REFERENCE_SUFFIX;
    if (is_reference_array(item_value_block(object_item, ws), ws)) {
        if (reference) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
        return member_step_over(object_item, member_item, token, reached, ws);
    }
    uint64_t n = object_of_item(object_item, ws);
    ObjectNumberHold held(n, ws);
    if (is_external_record(lookup_object(n, ws), ws)) return external_member_step(n, token, reference, reached, ws);
    // A member of an outside object mixed into n is read, assigned and
    // called on that object.
    uint64_t owner = member_owner(token, n, ChainAnswer::first_holder, ws);
    if (owner != n && is_external_record(lookup_object(owner, ws), ws))
        return external_member_step(owner, token, reference, reached, ws);
    // An APL object's members hold their values as they are: none answers
    // a name written with the suffix ⎕REF.
    if (reference) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    uint64_t next = member_item + 16;
    if (next < ws->stack_base - 8 && (ws_item(ws, next).tag & TAG_CLASS_MASK) == CLASS_ASSIGN) {
        uint64_t value_item = next + 16;
        check_item_value(value_item, ws);
        store_member(n, token, value_item, true, ws);
        return assigned_over_member(object_item, value_item, reached, ws);
    }
    n = member_owner(token, n, ChainAnswer::first_holder, ws);
    bool outside = n != ws->current_class;
    Member m = find_member(token, lookup_object(n, ws), ws);
    if (m.kind == MEMBER_NOT_FOUND) raise_with_event(ERR_VALUE, EVENT_NAME_WITHOUT_VALUE, ws);
    if (outside && (m.attributes & MEMBER_PRIVATE)) private_member_error(ws);
    if (is_field_kind(m.kind)) {
        CollectionHold hold(ws);
        push_field_value(n, token, ws);
        uint64_t copy = top_item(ws).value;
        free_owned(object_item, ws);
        ws_item(ws, member_item) = top_item(ws);
        adopt_block(member_item, copy, ws);
        ws->stack_top = member_item;
        ws->tokens_read = reached;
        return STATE_REDUCE;
    }
    if (!is_method_kind(m.kind)) nonce_error(ws);
    ws->tokens_read = reached;
    free_owned(object_item, ws);
    StackItem function{};
    function.tag = uint8_t(method_item_class(m.kind));
    function.subtag = SUBTAG_CLASS_MEMBER;
    function.value = uint64_t(token) | n << 16;
    set_item_token_count(function, item_token_count(ws_item(ws, member_item)));
    if (m.kind == NC_NILADIC_FUNCTION || is_operator_class(m.kind)) {
        // A niladic method runs as a niladic name read in the register; an
        // operator binds from the register as its name would, so that an
        // array right operand is taken before the function below it.
        unread_lookahead(ws);
        ws->stack_top = member_item + 16;
        ws->result_register = function;
        return STATE_SHIFT;
    }
    ws_item(ws, member_item) = function;
    ws->stack_top = member_item;
    return STATE_REDUCE;
}
