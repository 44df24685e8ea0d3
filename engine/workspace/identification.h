// The small workspace commands: DROP and SDROP, WSID and SWSID, TIME, and
// the time-stamp printer that they, SAVE and LOAD share; also the
// identification of the active workspace and how the commands read the
// workspace name they were given.
//
// Invariants:
// - The identification is three fields of the record kept together: the
//   library number, the full name (as typed, without the library folder)
//   and the short name (its last component, at most 11 characters), plus
//   the lock.
// - A time stamp is printed in the task's time and date style.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"
#include "engine/workspace/workspace_files.h"

// The time and date styles of a 16-bit time-format word (low byte time
// style, bit 7 date first; high byte date style) applied to a stamp.
std::string format_time_stamp(uint32_t time_of_day, uint32_t date, uint16_t format);
// The record's time stamp (save time and date fields) in the task's
// styles, as UTF-8 text; and printed.
std::string time_stamp_text(Workspace* ws);
// Prints a time stamp in the task's styles.
void print_stamp(uint32_t time_of_day, uint32_t date, Workspace* ws);
void print_time_stamp(Workspace* ws);
// Takes the local time into the record's time-stamp fields.
void stamp_current_time(Workspace* ws);

// The identification as WSID shows it: the library number when not 0 and
// a blank, then the full identification (APL text).
std::string identification_text(Workspace* ws);
void print_identification(Workspace* ws);
// True in a clear workspace (the identification is CLEAR WS).
bool is_clear_identification(Workspace* ws);

// Copies the command's library number, name and lock into the
// identification; unless silent the front end is told the new name.
void set_workspace_identification(uint16_t flags, Workspace* ws);

// The file the command names (library, name, path flag) for the task's
// extension tag.
FilePlace command_file_place(Workspace* ws);

int cmd_drop(const CommandCall& call, Workspace* ws);
int cmd_wsid_show(const CommandCall& call, Workspace* ws);
int cmd_wsid_set(const CommandCall& call, Workspace* ws);
int cmd_time(const CommandCall& call, Workspace* ws);
