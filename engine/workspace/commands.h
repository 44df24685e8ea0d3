// System commands: the parser of a session line that begins with ")", the
// 46-entry command table it searches, the character scanners it shares with
// the command handlers, and the parse results it leaves in the workspace.
//
// Invariants:
// - A command is known by the first four characters of its word (bit 7 of
//   each cleared, so underbarred letters match capitals); nothing after the
//   fourth character is looked at.
// - Every malformed line prints "INCORRECT COMMAND" and runs no handler.
// - Every workspace-name command clears the command lock, library number,
//   name and editor kind before parsing, so a handler sees this line's
//   values or zeros; the listing range is cleared only for commands without
//   argument; the command word stays in the text buffer until a handler
//   reuses it.
// - Handlers are reached only through the routine table indexed by handler
//   code; they get the line through cursors into the parser's own copy of
//   the line, so an allocation that moves the heap never moves the text.
#pragma once

#include <cstdint>

#include "common/apl_chars.h"
#include "engine/core/command_call.h"
#include "engine/core/number_text.h"
#include "engine/runtime/workspace.h"

// Argument-form bits of a table entry.
enum CommandFlag : uint16_t {
    CMDF_NO_OPEN_DEFINITION = 0x0001,  // refused while a definition is open
    CMDF_TOKEN = 0x0002,               // one word
    CMDF_NAMES_AFTER_WS = 0x0004,      // names may follow the workspace name
    CMDF_WS_NAME = 0x0008,             // a workspace name
    CMDF_NAME_LIST = 0x0010,           // a list of names
    CMDF_NUMBER = 0x0020,              // one unsigned number
    CMDF_SILENT = 0x0040,              // no confirmation is printed
    CMDF_NUMBER_LIST = 0x0080,         // one or more non-zero numbers
    CMDF_LIBRARY_ONLY = 0x0100,        // a library number alone will do
    CMDF_EDIT = 0x0200,                // optional kind number, then one word
    CMDF_NO_LATENT = 0x0400,           // load without the latent expression
    CMDF_TRANSFER = 0x0800,            // names after the file may be system names
    CMDF_HOST = 0x1000,                // the rest of the line is a host command
    CMDF_GROUPS = 0x2000,              // list items may be "(name)"
    CMDF_SIZE = 0x4000,                // a size with an optional k, m or g
    // Reused at run time in the command-flags word.
    CMDF_LIBRARY_GIVEN = 0x4000,       // a library number preceded the name
    CMDF_PATH = 0x8000,                // the name is a path, not a library name
};

// Handler codes, one per handler; CMD_INCORRECT marks a form that is not
// allowed.
enum CommandCode : uint32_t {
    CMD_HOST = 1281,
    CMD_INCORRECT,
    CMD_CLEAR,
    CMD_SAVE,
    CMD_ORIGIN_SHOW,
    CMD_DIGITS_SHOW,
    CMD_TABS_SHOW,
    CMD_SYMBOLS_SHOW,
    CMD_WIDTH_SHOW,
    CMD_WSID_SHOW,
    CMD_FNS,
    CMD_VARS,
    CMD_GRPS,
    CMD_SI,
    CMD_SIV,
    CMD_SICLEAR,
    CMD_LIB,
    CMD_OFF,
    CMD_CONTINUE,
    CMD_EDIT,
    CMD_CS_SHOW,
    CMD_TIME,
    CMD_OPS,
    CMD_NMS,
    CMD_SIS,
    CMD_CLEAR_SIZE,
    CMD_ORIGIN_SET,
    CMD_DIGITS_SET,
    CMD_SYMBOLS_SET,
    CMD_WIDTH_SET,
    CMD_SICLEAR_LEVELS,
    CMD_SI_LIMITED,
    CMD_SIV_LIMITED,
    CMD_SIS_LIMITED,
    CMD_CS_SET,
    CMD_TABS_SET,
    CMD_EDIT_NAME,
    CMD_LIB_DIRECTORY,
    CMD_SAVE_AS,
    CMD_DROP,
    CMD_LOAD,
    CMD_COPY,
    CMD_PCOPY,
    CMD_WSID_SET,
    CMD_IN,
    CMD_OUT,
    CMD_COPY_NAMES,
    CMD_PCOPY_NAMES,
    CMD_IN_NAMES,
    CMD_OUT_NAMES,
    CMD_DISPLAY,
    CMD_GRP,
    CMD_GROUP,
    CMD_ERASE,
    CMD_FNS_FROM,
    CMD_VARS_FROM,
    CMD_GRPS_FROM,
    CMD_OPS_FROM,
    CMD_NMS_FROM,
    CMD_CLASSES,
    CMD_CLASSES_FROM,
    CMD_REPARENT,
    CMD_CODE_END,
};

// One entry of the command table (20 bytes).
struct SystemCommandEntry {
    uint8_t key[4];      // first four characters, APL code; short words padded
    uint32_t flags;      // CommandFlag bits
    uint32_t code_none;  // handler when no argument follows
    uint32_t code_one;   // handler for one argument
    uint32_t code_list;  // handler for a list of names
};
static_assert(sizeof(SystemCommandEntry) == 20);

inline constexpr unsigned SYSTEM_COMMAND_COUNT = 46;
extern const SystemCommandEntry system_command_table[SYSTEM_COMMAND_COUNT];

// Runs a line that begins with ")": `text` points at the ")" and `length`
// counts it.  Result COMMAND_DONE, COMMAND_NO_PROMPT or COMMAND_REJECTED;
// a one-argument handler's own result is passed on.
int parse_system_command(const uint8_t* text, uint64_t length, Workspace* ws);

// The routine of a handler code.
CommandHandler command_handler(uint32_t code);

// OFF: gives up the session's state and ends the task.
[[noreturn]] int end_task_and_shut_down(const CommandCall& call, Workspace* ws);

// SYMBOLS n: resizes the symbol table to n entries rounded up to a multiple
// of 27, while no user name exists.  Result 0, or 12 after "INCORRECT COMMAND".
int cmd_symbols_set(const CommandCall& call, Workspace* ws);

// Scans a word (a name letter, then name letters, digits, "_", high minus
// or ".") into the text buffer: at most 60 characters are stored, further
// ones consumed, and a blank is written after it.  Returns the character
// that stopped the scan, a blank at the end of the line.
uint8_t scan_command_word(CommandCursor& c, unsigned& length, Workspace* ws);
// The same word, ended by a zero byte instead of the blank.
uint8_t scan_command_token(CommandCursor& c, unsigned& length, Workspace* ws);
// The same as scan_command_word, but a quad may also begin the word.
uint8_t scan_command_name(CommandCursor& c, unsigned& length, Workspace* ws);
// Decimal digits up to a blank or the end of the line; false on any other
// character, on no digit, or when the number passes 2^63 − 1.
bool scan_command_number(CommandCursor& c, uint64_t& n);

// The 8-byte command lock of a key (the first eight characters count).
void scramble_lock_key(const uint8_t* key, unsigned length, uint8_t lock[8]);
