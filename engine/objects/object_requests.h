// What the front end's workspace views ask of classes and objects: value
// summaries, member tables and lists, member values, the class of a name,
// instance and serial information, and the few changes its class browser
// makes (a named empty instance, a class's parent, a member removed).
//
// Invariants:
// - Nothing here raises an interpreter error: each routine answers a code
//   (0, or an interpreter error number) or an empty result, since the
//   requests are served while the interpreter waits.
// - Names arrive as host text and are translated to APL characters; the
//   symbol lookups keep the name buffer as the interpreter left it.
// - Array results are images in host memory, valid until the next call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "engine/runtime/workspace.h"
#include "engine/sysfns/function_text.h"

// The three texts of a value summary (host text): a header naming the type
// and shape, the first rows of values, and the size.  False for a rank
// above 63.
bool value_summary_text(uint64_t value, bool full, std::string (&texts)[3], Workspace* ws);
// The summary of the variable named: false when the name holds no value.
bool describe_variable(const char* name, bool full, std::string (&texts)[3], Workspace* ws);

// The member table of the class named by the symbol entry at workspace
// offset `entry`; empty when the entry names no class or the table cannot
// be built.
std::vector<uint8_t> class_member_table_image(uint32_t entry, Workspace* ws);
// The fields and values of instance n (with `class_values`, the class-wide
// ones it does not hide too) as a two-column matrix; empty when n is no
// APL instance.
std::vector<uint8_t> object_field_list_image(int64_t n, bool class_values, Workspace* ws);

// A new empty instance of the class named (none for an empty name) under a
// new or undefined name; 0 as well when the name already refers to an
// instance of that class; 12 when the name is not valid, the class is
// missing, or the name holds anything else; 4 or 108 when there is no room.
int create_named_instance(const char* name, const char* class_name, Workspace* ws);
// A new empty class under a name not in use, with the class named
// `parent_name` as its parent (none for an empty name): 0; 12 when the
// name is not valid or in use, 28 when the parent is no class; 4 or 108
// when there is no room.
int create_named_class(const char* name, const char* parent_name, Workspace* ws);
// The value of member `member` of the class named (empty unless a field
// holding a value) and the member's kind byte (255 when there is none).
std::vector<uint8_t> class_member_value_image(const char* class_name, const char* member, int& kind, Workspace* ws);
// The value of field `member` of object n as the object reads it: its own
// value, else its classes'; empty when there is none.
std::vector<uint8_t> object_field_image(const char* member, int64_t n, Workspace* ws);
// The text of a character matrix for an editor: the name, then each row
// without its trailing blanks, after a carriage return.
std::string character_matrix_text(const std::vector<uint8_t>& name, uint64_t b, Workspace* ws);
// The definition of a class member named "Class.member" for an editor:
// false when the name has no dot.  Kind 3 with the listed text for a
// method (a locked one only when `allow_locked`), and with no text for a
// name the class does not have yet; kind 4 for a field empty or holding a
// character matrix (the member's name, then its rows); -1 when the class
// is missing or the member is something else.
bool member_definition_text(const char* name, bool allow_locked, DefinitionText& text, Workspace* ws);
// The text of the class a name names, as ⎕CR gives it (rows ended by
// carriage returns), with the class's last-change stamp: false when the
// name is no class.
bool class_definition_text(const char* name, DefinitionText& text, Workspace* ws);
// The last-change stamp of the class a name names: false when it is no class.
bool class_change_stamp(const char* name, int32_t& time, int32_t& date, Workspace* ws);
// Fixes the lines as a method of the class a "Class.member" name names:
// false when the name has no dot.  `code` 0, 28 when the class is missing,
// 112 while a class definition typed in the session is open, else 8 with
// `failed_line` the line at fault.
bool fix_class_member_method(const char* name, const std::vector<FixLine>& lines, int& code, uint64_t& failed_line,
                             Workspace* ws);
// Makes the rows a character matrix (blank-padded to the longest) and the
// class-wide value of the field a "Class.member" name names, declaring the
// field when the class has no such member: false when the name has no
// dot.  `code` 0, 28 when the class is missing, 12 when the member is a
// method, 4 when there is no room.
bool fix_class_member_matrix(const char* name, const std::vector<FixLine>& rows, int& code, Workspace* ws);
// The definition (its header record) of the method a "Class.member" name
// names, 0 when the class has no such method of its own: false when the
// name has no dot.
bool class_method_definition(const char* name, uint64_t& header, Workspace* ws);
// The attribute bits (private 1, class-wide 2, read-only 4) of a class's
// own member named "Class.member"; 0 for any other name.
int member_attributes_by_name(const char* name, Workspace* ws);
// Gives the class named `class_name` the parent named: 28 when either is
// missing, 12 when the parent is the class or one of its descendants.
int set_class_parent_by_names(const char* class_name, const char* parent_name, Workspace* ws);
// Removes a member of a class by names: 12 for a name over 30 characters,
// 28 when the class or the member is missing.
int erase_class_member_by_names(const char* class_name, const char* member, Workspace* ws);
// Sets the attribute bits (private 1, class-wide 2, read-only 4) of the
// member named "Class.member" to the low three bits of `attributes`: 12
// when the name has no dot, 20 for a member name over 30 characters, 28
// when the class is missing or has no such member of its own.
int set_member_attributes_by_name(const char* name, int attributes, Workspace* ws);

// What the editors learn of a name (common/apl_task.h's record): a plain
// name, or Object.member where Object is a class name or a variable holding
// an instance (Object may itself be such a dotted name).  0, or 12 for a
// text that is no name, 28 when a dotted name's object or member is
// missing or the object is not an APL object.  `value` receives the value
// block of a variable or field (0 for none).
int definition_info(const char* name, DefinitionInfo& info, uint64_t& value, Workspace* ws);

// Makes a copy of an array block (engine layout, outside the workspace)
// the value of a member: with `object` 0, of the member a dotted name names
// (Object.member, Object a class or a name holding an instance, as for
// definition_info); otherwise of member `name` of object n, a dotted name
// naming it by its part after the last point.  A class takes it as its own
// field, declaring one of that name when it has none; an instance as an
// assignment from outside gives it (a class-wide field's value is its
// declaring class's).  0; 12 for a text that is no member name, a plain
// name with no object, a method, or a read-only field of an instance; 28
// when the object or the instance's member is missing; 4 when there is no
// room, 104 or 108 when the name cannot be counted or added.
int assign_member_value(const char* name, int64_t object, const uint8_t* block, Workspace* ws);

// The class name of object n (at most 100 characters, host text) and its
// architecture; "null object" and -1 for none.
int describe_object(int64_t n, std::string& text, Workspace* ws);
// The serial of object n; 0 when n is not above 0 or names no object.
uint64_t object_serial(int64_t n, Workspace* ws);

// The image of a value block as the front end is given it: the block's
// bytes with its kind and flag bytes cleared.
std::vector<uint8_t> block_image(uint64_t b, Workspace* ws);
