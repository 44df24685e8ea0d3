// The interpreter core's calls into the object model.  The core does not
// know classes and objects: the object model registers its routines in
// this table when the workspace is first laid out, and the core calls them
// through it.  A routine left null means the core goes on as if the
// workspace held no objects.
//
// Also the workspace fields that the core and the object model share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/workspace.h"

struct ObjectRoutines {
    // The compaction pre-pass: frees the objects nothing refers to, when
    // objects were made since the last collection.
    void (*collect_unreachable_objects)(Workspace* ws);
    // The executor's member selection: the object on top of the stack, the
    // dot item and the member item below it.  Returns the next state.
    int (*member_step)(Workspace* ws);
    // A name token read while class code runs: true (with the item class
    // the member gives) when the name is a member of the current object.
    bool (*member_token_class)(uint16_t token, int8_t& item_class, Workspace* ws);
    // A name token read right after a dot whose left is the name token
    // `object`: true (with the item class to read it as) when the name
    // holds one object and `token` is one of its methods that takes an
    // argument; false leaves the name read as any name.
    bool (*member_call_class)(uint16_t object, uint16_t token, int8_t& item_class, Workspace* ws);
    // The word holding the value block of the member named by `token` in
    // the current object; VALUE ERROR for a member without a value.
    uint64_t (*member_value_slot)(uint16_t token, Workspace* ws);
    // Replaces the member name in the result register by an owned copy of
    // its value.
    void (*take_member_value)(Workspace* ws);
    // Assigns the value of the item at `value_item` to the member named by
    // `token` of the current object.
    void (*assign_member)(uint16_t token, uint64_t value_item, Workspace* ws);
    // A multiple assignment naming `fields` members of the current object:
    // first every check of the assignment of the value of `value_item` to
    // member `token` and the room it needs, before any name changes; then
    // the member takes the block that item owns, allocating nothing.
    void (*reserve_member_assignment)(uint16_t token, unsigned fields, uint64_t value_item, Workspace* ws);
    void (*give_block_to_member)(uint16_t token, uint64_t value_item, Workspace* ws);
    // Before a call of a member function or operator: the method's
    // definition is put in its name for the call (see below).  `member` is
    // the member item's value word: the symbol token in its low 16 bits,
    // the object's number above them (0: the current object's chain).
    void (*prepare_method_call)(uint64_t member, Workspace* ws);
    // A method selected over several objects met its arguments (a derived
    // item whose record holds OPERAND_MEMBER, derived.h): valence 1 the
    // item on top of its argument, 2 the left argument on top of it.
    int (*call_member_over_objects)(unsigned valence, Workspace* ws);
    // A continuation of the object model came back to (kind in the record).
    int (*resume_object_continuation)(uint64_t kind, Workspace* ws);
    // Display of a value holding object references: pushes a copy in which
    // every reference is its display text; false when it holds none.
    bool (*push_display_copy)(uint64_t value, Workspace* ws);
    // A typed line while no function is being defined: true when it is a
    // class header or a line of an open class definition, with the
    // tokeniser's result.
    bool (*class_definition_line)(const uint8_t* text, uint64_t length, int& result, Workspace* ws);
    // A method's name is opened for definition while a class definition is
    // open: the name's own meaning waits until the definition closes.
    void (*set_name_aside)(uint64_t rel, Workspace* ws);
    // A function definition closed while a class definition is open: the
    // function named by the symbol at `rel` becomes a method of the class.
    void (*take_method_into_class)(uint64_t rel, Workspace* ws);
    // A definition of the method that the running level runs (its name
    // holding the call's copy) was finished outside a class definition:
    // the method in the class that defines it takes the new definition,
    // and the name a fresh copy of it.
    void (*running_method_fixed)(uint64_t rel, Workspace* ws);
    // At the level of a running method, the header of the method of its
    // class that ∇ opens for the name at `rel`: another method, whose name
    // holds no running copy; 0 when the name opens no member.
    uint64_t (*member_to_edit)(uint64_t rel, Workspace* ws);
    // The name at `rel` takes a copy of that method to edit, its own
    // meaning set aside; closed, the edit goes into the class that held
    // the method (its suspended levels damaged) and the name has its
    // meaning back.
    void (*open_member_in_name)(uint64_t rel, Workspace* ws);
    void (*take_edited_member)(uint64_t rel, Workspace* ws);
    // The end of an immediate-execution line.
    void (*line_ended)(Workspace* ws);
    // The end of a statement after an array that named objects was freed or
    // overwritten (the task area's `dropped_objects`): the objects that lost their last
    // reference are released where anything could tell.
    void (*release_dropped_objects)(Workspace* ws);
    // Whether the name `token` is a member of the current object (its
    // class, its ancestors or the objects mixed into it), which hides the
    // name's own meaning.
    bool (*is_current_member)(uint16_t token, Workspace* ws);
    // A niladic or monadic call of the member item at `function` (subtag
    // SUBTAG_CLASS_MEMBER; the calls ask about no other item), its argument
    // item at `argument` (0 for none): true, with the result pushed, when it
    // names a method of an outside object mixed into the current object,
    // which its own side runs.
    bool (*outside_method_call)(uint64_t function, uint64_t argument, Workspace* ws);
    // Runs the call of the function that ⎕NA marked native, from the call
    // items the named-function dispatch leaves (`valence` 0, 1 or 2);
    // returns the executor's next state.
    int (*call_native_function)(unsigned valence, Workspace* ws);
    // The rows of the class named `name` (APL characters) into `rows`, as
    // ⎕CR gives them; false when the name is no class.
    bool (*class_text_rows)(const std::vector<uint8_t>& name, std::vector<std::vector<uint8_t>>& rows, Workspace* ws);
    // The token of the name of object n's class (n itself for a class);
    // 0 when it has none.
    uint16_t (*class_name_token)(uint64_t n, Workspace* ws);
    // The object that the name at `rel` holds: a class, or one object (a
    // scalar or one-element reference); 0 for none.
    uint64_t (*object_of_name)(uint64_t rel, Workspace* ws);
    // The name class (⎕NC) of member `token` of object n's class: 3 a
    // method, 4 an operator, 10 the constructor, 2 a field (with or without
    // value), MEMBER_NOT_FOUND for no such member; −1 when n is no APL
    // class or instance.
    int (*member_name_class)(uint64_t n, uint16_t token, Workspace* ws);
    // The header record of the method or operator `token` of object n's
    // class, as its class holds it; 0 when there is none.
    uint64_t (*member_function_header)(uint64_t n, uint16_t token, Workspace* ws);
    // The name by which the front end's GUI system knows object n: its
    // system object's name, or "???" when n is none of its objects or its
    // object is gone.
    std::string (*gui_object_name)(uint64_t n, Workspace* ws);
};

extern ObjectRoutines object_routines;

// Continuation kinds of the object model (multiples of 4 beyond the
// operand loops' kinds).
inline constexpr uint64_t CK_MEMBER_LOOP = 56;
inline constexpr uint64_t CK_CONSTRUCTOR_END = 60;

// The set-aside record (workspace_layout.h) holds a name's meaning as a
// localisation record holds it: u16 symbol token at +2, value at +8 (owner
// kind 4, back-reference SET_ASIDE_RECORD_POS), class byte at +16; while the
// ∇ editor has a method open in its name, the symbol token u16 of the class
// that held it at +20.
inline constexpr uint64_t SET_ASIDE_RECORD_BYTES = workspace_field_bytes(SET_ASIDE_RECORD_POS);
inline constexpr uint64_t EDITED_MEMBER_CLASS_POS = SET_ASIDE_RECORD_POS + 20;
inline constexpr uint8_t OBJECT_FLAG_SWEEPING = 0x80;

inline uint16_t& pending_method_token(Workspace* ws) { return ws_ref<uint16_t>(ws, PENDING_METHOD_TOKEN_POS); }

// A method put in its name for a call leaves the name's previous meaning in
// the pending fields; the call takes it into a localisation record of its
// frame (so that the return restores the name), and an error before the
// frame is pushed restores it here.
void restore_pending_method(Workspace* ws);
