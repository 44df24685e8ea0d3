// Classes: their records, fields and methods, and the class-definition
// mode of the session.
//
// A class is an object record of type 6 (block kind 5) whose name is a
// symbol of name class 16 holding a scalar reference to it.  In the
// class-definition mode, opened by a ∇ line whose header ends in { (or {},
// which closes it at once), each typed line declares a field (Name, or
// Name←value; {Name←value} a class-wide one; Name←←value a read-only one),
// a ∇ definition becomes a method, and } alone closes the definition,
// making the names listed in the header after the class name (and the
// parent) private.
//
// Invariants:
// - While the mode is open the field at OPEN_CLASS_POS owns a block that
//   holds the header line's text, and DEFINED_CLASS_TOKEN_POS holds the
//   class name's symbol token.
// - A member entry counts one use of its name's symbol.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"
#include "engine/sysfns/function_text.h"

// The name of the symbol at `rel` (APL characters).
std::vector<uint8_t> name_of_symbol(uint64_t rel, Workspace* ws);

// The class record named by a symbol of name class 16, or 0.
uint64_t class_of_symbol(uint64_t rel, Workspace* ws);
// Makes a class named by the symbol at `rel` with the given parent number
// (0: none); returns its number.
uint64_t make_class(uint64_t rel, uint64_t parent, Workspace* ws);
// The class named by APL text, or 0.
uint64_t find_class_by_name(const uint8_t* name, unsigned length, Workspace* ws);
// The class of an object: itself for a class, an instance's class (0 when
// it is gone); the next class up the chain: a class's parent.
uint64_t class_of_object(uint64_t record, Workspace* ws);
// The token of the name of object n's class (n itself for a class); 0 for
// an object of no named class.
uint16_t class_name_token(uint64_t n, Workspace* ws);
// The class or single object the name at `rel` holds, and the name class
// of a member of an object's class (see ObjectRoutines).
uint64_t object_of_name(uint64_t rel, Workspace* ws);
int member_name_class(uint64_t n, uint16_t token, Workspace* ws);
uint64_t member_function_header(uint64_t n, uint16_t token, Workspace* ws);
uint64_t parent_class(uint64_t class_record, Workspace* ws);
// Gives the class `class_record` the parent `parent_record` (0: none): false,
// changing nothing, when the parent is the class or one of its descendants.
bool set_class_parent(uint64_t class_record, uint64_t parent_record, Workspace* ws);

// The entry of member `token` in the class chain from `class_record` up,
// or 0; `owner` receives the class that defines it.
uint64_t find_class_member(uint16_t token, uint64_t class_record, uint64_t& owner, Workspace* ws);
// The entry of `token` among an instance's own members, or 0.
uint64_t find_own_member(uint16_t token, uint64_t record, Workspace* ws);

// Declares the field `token` of class number n (a method of that name goes)
// and, when `value_item` is not 0, gives it a copy of that item's value as
// its class-wide value.
void set_class_field(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws);
// Gives an instance its own value of field `token`: a copy of the value of
// the item at `value_item`.
void set_instance_field(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws);

// Before a multiple assignment changes any name: when object n (an
// instance, or a class for a class-wide field) has no entry of its own for
// field `token`, room for `more` entries (one for each field the
// assignment names) and, for an instance, for as many uses of the symbol,
// so that give_block_to_field allocates nothing and cannot fail.
void reserve_field_entry(uint64_t n, uint16_t token, bool class_wide, unsigned more, Workspace* ws);
// Field `token` of object n takes the block the stack item at `value_item`
// owns (the item owns it no more), in place of its value or method.
void give_block_to_field(uint64_t n, uint16_t token, bool class_wide, uint64_t value_item, Workspace* ws);

// A name text valid for a class or member: a letter, ∆ or ⍙ first, then
// also digits, ¯ and _; $ takes the next character whatever it is.
bool is_valid_name_text(const uint8_t* text, uint64_t length);

// The entry of `token` among the record's own members, or 0.
uint64_t own_member_entry(uint64_t record, uint16_t token, Workspace* ws);
// Makes room in object n's record for `more` entries past its members,
// growing it once when the room removed members left is short, so that
// adding them allocates nothing; returns the record.
uint64_t reserve_member_entries(uint64_t n, uint64_t more, Workspace* ws);
// Adds an entry for `token` of `kind` at the end of object n's member
// table, in the room a removed member left or else in a record grown by
// one entry, counting one use of the symbol; returns the entry.
uint64_t add_member_entry(uint64_t n, uint16_t token, uint8_t kind, Workspace* ws);
// The entry owns the value block (0 for none) from now on.
void attach_value(uint64_t entry, uint64_t value, Workspace* ws);
// Frees a member's value of the given kind (a function's whole definition).
void free_member_value(uint8_t kind, uint64_t value, Workspace* ws);
// Method `token` of class n is about to be replaced or removed: the
// suspended levels that run it (in an object whose class chain finds it in
// class n) are damaged, and "SI DAMAGE" is printed when one was.
void damage_levels_of_method(uint64_t n, uint16_t token, Workspace* ws);
// A new class record without members, its name word the symbol at `rel`:
// its number (the caller holds collection off until it names it).
uint64_t new_class_record(uint64_t parent, uint64_t rel, Workspace* ws);
// Names class n: the reference scalar owned by the top stack item (pushed
// before the record was made) takes n, leaves the stack and becomes the
// value of the symbol at `rel`, of name class 16.
void name_class_record(uint64_t n, uint64_t rel, Workspace* ws);

// Removes member `token` of class n: 28 when the class has none.  A field
// that no ancestor still defines leaves the instances of the class and of
// its subclasses too.
int erase_class_member(uint64_t n, uint16_t token, Workspace* ws);

// free_block of a class record: re-links its subclasses and instances to
// its parent and frees its members.
void unlink_deleted_class(uint64_t record, Workspace* ws);

// A typed line while no function is being defined: true when it belongs to
// the class-definition mode (a class header, or a line of an open class
// definition), with the tokeniser's result in `result`.
bool class_definition_line(const uint8_t* text, uint64_t length, int& result, Workspace* ws);
// A function definition closed while a class definition is open.
void take_method_into_class(uint64_t rel, Workspace* ws);
// Sets the meaning of the symbol at `rel` aside while a method of that name
// is defined.
void set_name_aside(uint64_t rel, Workspace* ws);
// Whether a class definition typed in the session is open or a name waits
// aside for a method being defined.
bool class_definition_pending(Workspace* ws);
// Fixes the lines (the first the header) as a method of the class: what
// the method's name (the symbol at `name_rel` when not -1, or else the
// name the header gives) means outside the class waits aside while the
// method is defined and has its meaning back afterwards.  The method's symbol
// position, or 0 with `failed_line` the line at fault (the fix's rules).
uint64_t fix_method_of_class(uint64_t class_record, int64_t name_rel, const std::vector<FixLine>& lines,
                             uint64_t& failed_line, Workspace* ws);
// Whether a field line of the class definition is running (its assignment
// sets the class-wide value).
bool class_field_line_running(Workspace* ws);
// The end of an immediate-execution line.
void end_class_field_line(Workspace* ws);
// A field line's assignment of its value to field `token` of class n.
void store_class_field_of_line(uint64_t n, uint16_t token, uint64_t value_item, Workspace* ws);
// An error cleanup: an error of a field line's expression, or of its field's
// store or declaration, is reported as the class definition's error in
// place of the usual report, and the field the line made goes again.
void class_field_line_failed(Workspace* ws);
// n new instances with the class, own member values and display text of
// instance `source` (its mixed-in objects are not copied, and no
// constructor runs); their numbers go into the reference array held by the
// stack item at `result_item`.
void clone_instance(uint64_t source, uint64_t count, uint64_t result_item, Workspace* ws);
