// The name commands: FNS, VARS, OPS, GRPS, CLASSES and NMS list the names
// of the active workspace by kind, sorted, in columns, optionally from a
// first name up to a last; GROUP makes a group (a named list of names), GRP
// lists a group's members, ERASE removes names, groups with their members,
// the names held in character variables ("(name)") and class members
// (Class.member), and REPARENT gives a class another parent.
//
// Invariants:
// - A group is a symbol of class 8 whose value is a character vector of
//   its member names, each followed by one blank.
// - A listing prints nothing for an empty selection; names are ordered by
//   their character codes.
// - A function that is running or suspended is never erased: its lines are
//   still in use by the state indicator.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"

using NameText = std::vector<uint8_t>;

// The report of names asked for that do not exist.
inline constexpr const char* NOT_FOUND_TEXT = "NOT FOUND: ";
inline constexpr const char* NOT_COPIED_TEXT = "NOT COPIED: ";

// One item of a command's list of names: a word, or "(name)".
struct ListItem {
    bool parenthesised = false;
    NameText word;
};
// The items of a list the parser has checked, from `c` to the line's end.
std::vector<ListItem> command_list_items(CommandCursor c);

// The symbol of a name text in `ws`: true with `rel` set when the whole
// text is a name that has an entry.
bool find_symbol(const NameText& name, uint64_t& rel, Workspace* ws);

// The names a character variable of rank 0, 1 or 2 holds, one per row
// (a scalar or vector is one row): the characters before the row's first
// blank.  0 with `names` set, or the ErrorCode of a missing variable
// (VALUE), a variable that is not of character type (DOMAIN) or one of
// rank above 2 (RANK).
uint32_t names_held_by(const NameText& variable, std::vector<NameText>& names, Workspace* ws);

// The members of a group's value block, in their order.
std::vector<NameText> group_members(uint64_t value, Workspace* ws);

// Prints `label` (host text) once on a new line, then each name followed
// by a blank, and ends the line; nothing for no names.
void report_names(const char* label, const std::vector<NameText>& names, Workspace* ws);

// Removes the value of a variable or group entry, which then has none.
void drop_value(uint64_t rel, Workspace* ws);
// The value test of the front end's editors for the symbol at `rel`: a
// variable (unless its value is an overlay), a name without value, an
// object reference, or a defined function that is not locked.
bool symbol_has_value(Workspace* ws, uint64_t rel);

int cmd_fns(const CommandCall& call, Workspace* ws);
int cmd_vars(const CommandCall& call, Workspace* ws);
int cmd_ops(const CommandCall& call, Workspace* ws);
int cmd_grps(const CommandCall& call, Workspace* ws);
int cmd_classes(const CommandCall& call, Workspace* ws);
int cmd_nms(const CommandCall& call, Workspace* ws);
int cmd_fns_from(const CommandCall& call, Workspace* ws);
int cmd_vars_from(const CommandCall& call, Workspace* ws);
int cmd_ops_from(const CommandCall& call, Workspace* ws);
int cmd_grps_from(const CommandCall& call, Workspace* ws);
int cmd_classes_from(const CommandCall& call, Workspace* ws);
int cmd_nms_from(const CommandCall& call, Workspace* ws);
int cmd_group(const CommandCall& call, Workspace* ws);
int cmd_grp(const CommandCall& call, Workspace* ws);
int cmd_erase(const CommandCall& call, Workspace* ws);
// REPARENT c p: the class c takes the class p as its parent.
int cmd_reparent(const CommandCall& call, Workspace* ws);
