// Function definition: the ∇ editor and the fixing of a function line by
// line.  Builds and edits the chain of LineRecords that holds a defined
// function (layout in function_record.h): parses and checks the header,
// numbers, stores, replaces and deletes lines, answers the editor's bracket
// commands, displays the function, and when the definition is closed
// finishes it (control-structure slots, fix time, lock, and the check of
// pendent and suspended uses of the function: SI DAMAGE).
//
// Invariants:
// - While a definition is open (`state_flags` bit 2) the function's symbol
//   already holds its header: every line stored is part of the definition
//   at once, and an error only abandons the line in hand.
// - Line numbers are packed decimal, four integer and four fraction digits
//   (line 12.5 is 0x00125000); body lines stay ordered by number while the
//   editor is open and are renumbered 1, 2, 3 … when a function is opened.
// - The tokeniser hands every line over while the editor is open, and the
//   header line that ∇ opens; malformed headers, bracket commands and
//   conflicts with the state indicator are DEFN ERROR through the
//   tokeniser's error exit, which echoes the line.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/tokeniser.h"
#include "engine/runtime/workspace.h"

// Editor state in the workspace record, besides the current line number
// (definition_line_number, tokeniser.h).
inline uint32_t& definition_increment(Workspace* ws) { return ws_ref<uint32_t>(ws, DEFINITION_INCREMENT_POS); }
inline uint64_t& definition_function(Workspace* ws) { return ws_ref<uint64_t>(ws, DEFINITION_FUNCTION_POS); }
inline uint16_t& line_edit_column(Workspace* ws) { return ws_ref<uint16_t>(ws, LINE_EDIT_COLUMN_POS); }
// While a function is fixed from text: the header record of the definition
// its header replaced (owner: this field), 0 for none, and its class.
inline uint64_t& fix_replaced_definition(Workspace* ws) { return ws_ref<uint64_t>(ws, FIX_REPLACED_POS); }
inline uint8_t& fix_replaced_class(Workspace* ws) { return ws_ref<uint8_t>(ws, FIX_REPLACED_CLASS_POS); }

// `definition_flags` bits kept for the whole definition.
enum DefinitionUseFlag : uint16_t {
    DEF_EXECUTING = 1u << 8,         // the function is the one executing
    DEF_ON_SI = 1u << 9,             // the function is on the state indicator
    DEF_HEADER_REPLACED = 1u << 10,  // the header of the executing function was replaced
    DEF_NEW_FUNCTION = 1u << 11,     // ∇ opened a name that had no definition
    DEF_CLASS_MEMBER = 1u << 12,     // ∇ opened a method of the running level's class
};

// Answers of the editor (the tokeniser turns them into its own results).
enum EditorAnswer : int {
    EDITOR_LINE_TEXT = 5,    // the rest of the line is the text of the chosen line
    EDITOR_DONE = 6,         // the line is done; prompt again
    EDITOR_LINE_EDIT = 7,    // a line edit was started: read the edited line
    EDITOR_COMMAND = 8,      // a ")" follows: the rest is a system command
};

// Packed line numbers.
inline constexpr uint32_t LINE_NUMBER_ONE = 0x00010000;
inline constexpr uint32_t LINE_NUMBER_LIMIT = 0x99999999;

// Called by the tokeniser for the line it has finished in
// `line_under_construction` while a definition is open or ∇ opened one on
// this line.  Returns EDITOR_DONE.
int add_definition_line(LineWriter& w, Workspace* ws);

// A bracket command of the editor, the cursor just after the [ .  Returns an
// EditorAnswer; the cursor is left after the commands (at the line's text
// for EDITOR_LINE_TEXT, at the ")" for EDITOR_COMMAND).
int parse_bracket_command(LineWriter& w, CommandCursor& t, Workspace* ws);

// Ends the open definition: control-structure slots, fix time, lock, SI
// damage; clears the editor state.  Returns EDITOR_DONE.
int finish_function_definition(Workspace* ws);

// An error other than DEFN ERROR while the ∇ editor is open at the session
// abandons the definition: an edited function is finished as it stands
// when that needs no room, a new one is given up, so that the workspace is
// as it was and the session prompts at immediate level again.
void abandon_definition_after_error(Workspace* ws);

// Sets the current line number and its increment (the unit of the last
// non-zero fraction digit, 1 for a whole number); adds the increment.
void set_line_number(uint32_t number, Workspace* ws);
void next_line_number(Workspace* ws);
// Packed decimal addition; 99999999 on overflow.
uint32_t add_line_numbers(uint32_t a, uint32_t b);

// The record of line `number` of the function being defined (0: the
// header), 0 when there is none.
uint64_t find_function_line(uint32_t number, Workspace* ws);

// Prints [n]: the integer digits (at least one), and a full stop and the
// fraction digits without trailing zeros when the fraction is not zero.
void print_bracketed_line_number(uint32_t number, Workspace* ws);
// The same padded to five characters; the caller prints the blank after.
void print_line_prompt(uint32_t number, Workspace* ws);

// Prints a line of a display: its number's prompt (0 for the header), a
// blank unless the line is a comment alone, and the line.
void display_function_line(uint64_t record, uint32_t number, Workspace* ws);

// The ∇ (⍫ for a locked function) after the six-blank prompt that begins
// and ends a display.
void print_function_start(uint64_t header, Workspace* ws);

// Gives each body line its control-structure slot and the header its
// deepest slot (−1 when the function uses no control words).
void compute_control_depth(uint64_t header, Workspace* ws);

// Prints "SI DAMAGE" (unless overflow is tolerated) and marks every
// state-indicator level running the function as damaged (line number −1);
// answers whether any was marked.
bool report_si_damage(uint16_t function_token, Workspace* ws);
// The two halves, for a command that replaces or erases several functions
// and reports the damage once.
void print_si_damage(Workspace* ws);
bool mark_si_damage(uint16_t function_token, Workspace* ws);
// A method's definition in its class is replaced or removed: every
// suspended level that runs the function named by `function_token` in an
// object that `runs_in` accepts (the level's object number) is marked as
// damaged, and with `report` "SI DAMAGE" is printed once when one was
// (unless overflow is tolerated).  Pendent levels run on with the lines
// they hold.
bool report_method_si_damage(uint16_t function_token, const std::function<bool(uint64_t object)>& runs_in, bool report,
                             Workspace* ws);

// Closes the definition open in the line editor without finishing it: the
// function it defines is being erased.
void cancel_open_definition(Workspace* ws);

// Writes the clock's two words after the header, growing the record by 8
// bytes when the field does not fit.
void store_fix_time(Workspace* ws);

// Whether the header record at `h` holds a header the editor accepts for
// the name `token`, with the name class `cls` and the header word and local
// count the editor gives it: calls trust them, so a header read from
// outside (a converted image's) must agree.
bool header_record_agrees(uint64_t h, uint16_t token, uint8_t cls, Workspace* ws);

// Fixing a function from lines of text: between these two calls each line
// is handed to tokenise_line in turn, the first being the header.  The end
// finishes the definition when every line was `accepted` and gives the
// function's symbol position; otherwise it drops what was defined, gives a
// definition the header replaced back to its name, and gives 0.
// Whether the symbol at `position` names a defined function that a level
// of the state indicator runs under that name without being suspended
// (pendent, or running), so that fixing it from text is refused.
bool function_pendent_on_si(uint64_t position, Workspace* ws);

void begin_fix_from_text(Workspace* ws);
uint64_t end_fix_from_text(bool accepted, Workspace* ws);
