// The settings commands: ORIGIN, DIGITS, WIDTH and CS show or change a
// stored system variable (⎕IO, ⎕PP, ⎕PW, ⎕CS), SYMBOLS shows the size of
// the symbol table, TABS shows or adds the session's tab stops.
//
// Invariants:
// - A new value is checked against the command's range before anything
//   changes; out of range is "INCORRECT COMMAND" and changes nothing.
// - The value is stored in the variable's slot directly (the commands have
//   ranges of their own), and WIDTH also sets the task's session width.
// - TABS only adds stops: stops set earlier stay set.
#pragma once

#include "engine/runtime/workspace.h"
#include "engine/workspace/commands.h"

int cmd_origin_show(const CommandCall& call, Workspace* ws);
int cmd_origin_set(const CommandCall& call, Workspace* ws);
int cmd_digits_show(const CommandCall& call, Workspace* ws);
int cmd_digits_set(const CommandCall& call, Workspace* ws);
int cmd_width_show(const CommandCall& call, Workspace* ws);
int cmd_width_set(const CommandCall& call, Workspace* ws);
int cmd_cs_show(const CommandCall& call, Workspace* ws);
int cmd_cs_set(const CommandCall& call, Workspace* ws);
// "IS " the size, ", USED " the number of entries that hold a name.
int cmd_symbols_show(const CommandCall& call, Workspace* ws);
int cmd_tabs_show(const CommandCall& call, Workspace* ws);
int cmd_tabs_set(const CommandCall& call, Workspace* ws);

// Prints each set stop and a blank, in increasing order, starting a new
// line before a stop that would pass the print width (the line holds
// `column` characters already), then ends the line; "NOT SET" when no
// stop was ever set.
void show_tab_stops(unsigned column, Workspace* ws);
