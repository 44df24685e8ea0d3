// The tokeniser: turns a line of APL characters into a LineRecord at the
// heap top (format in line_record.h); and scan_name, the reading of a text
// that is one name, which the system functions share.
//
// Invariants:
// - While a line is tokenised its record lies at the heap top, above
//   `heap_top`, owned by `line_under_construction`; nothing allocates until
//   the record is finished, so its offsets stay valid throughout.  New long
//   names wait below `name_area_bottom` and are absorbed into the heap once
//   the record is finished.
// - A statement's length counts only whole tokens: a token is written first
//   and then added, so a record cut short by an error is always readable.
// - Errors leave through the tokeniser's error exit, which finishes the
//   record, reports with a caret under the failing character and throws
//   TokeniserJump (or resets the interpreter while a transfer form is read).
#pragma once

#include <cstdint>

#include "common/apl_chars.h"
#include "engine/core/command_call.h"
#include "engine/core/number_text.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/workspace.h"

// Results of tokenise_line (any other value is the system-command parser's).
inline constexpr int TOKENISE_NOTHING = 0;    // nothing to run
inline constexpr int TOKENISE_READY = 4;      // a LineRecord waits in line_under_construction
inline constexpr int TOKENISE_READ_NEXT = 8;  // the ∇ editor asks for the next line

// `state_flags` bit: a function is being fixed from text, line by line.
inline constexpr uint16_t SF_FIXING_FROM_TEXT = 1u << 10;

// `definition_flags` bits that describe the line being tokenised.
enum DefinitionFlag : uint16_t {
    DEF_OPENED = 1u << 0,     // ∇ or ⍫ opened a definition on this line
    DEF_CLOSED = 1u << 1,     // ∇ or ⍫ closed it
    DEF_LOCKED = 1u << 2,     // opened or closed with ⍫
    DEF_BRACKET = 1u << 3,    // a bracket command on the ∇ line
    DEF_LINE_MARK = 1u << 7,  // per-line mark of function definition
};
inline constexpr uint16_t DEF_LINE_FLAGS = DEF_OPENED | DEF_CLOSED | DEF_LOCKED | DEF_BRACKET;

// The number of the function line being defined (packed decimal, four
// integer and four fraction digits; 0 for the header), kept by function
// definition in the record's free area.
inline uint32_t& definition_line_number(Workspace* ws) { return ws_ref<uint32_t>(ws, DEFINITION_LINE_NUMBER_POS); }

// Whether a class definition is open (the objects layer's field).
inline bool class_being_defined(Workspace* ws) { return ws_u64(ws, OPEN_CLASS_POS) != 0; }

// Character codes the scanners act on besides those of number text.
inline constexpr uint8_t CHAR_SMALL_E = 229;

// Token bytes kept free below `name_area_bottom` before every token.
inline constexpr uint64_t TOKEN_MARGIN = 50;

// Thrown by the error exit to the restart point that guards tokenising (the
// workspace's `jump_nested`): whoever tokenises a line catches it and treats
// the line as abandoned.
struct TokeniserJump {};

// Results of scan_name.
inline constexpr int SCAN_NAME_INVALID = 0;
inline constexpr int SCAN_NAME_NEW = 4;
inline constexpr int SCAN_NAME_FOUND = 8;

// Reads a text that is a single name (blanks around it allowed): a name
// letter, then name letters, digits, _ or ¯, of which the first 30 are kept
// in `name_buffer`.  Returns SCAN_NAME_INVALID, SCAN_NAME_NEW (`slot` is
// then the first free symbol entry, 0 when there is none) or
// SCAN_NAME_FOUND (`slot` is the entry); `slot` is a position relative to
// the system-variable table.
int scan_name(CommandCursor& t, uint64_t& slot, unsigned& length, Workspace* ws);

// The record being written.
struct LineWriter {
    const uint8_t* text;   // the line
    uint64_t length;       // its length
    uint64_t record;       // the LineRecord's offset
    uint64_t statement;    // offset of the current statement's length field
    uint64_t write_pos;    // where the next token byte goes
    uint64_t token_start;  // offset in the text of the token being read
    uint64_t kept_end;     // end of the text kept with the record: the line without a trailing comment
    bool long_form;        // statements with 32-bit lengths
};

// Tokenises `length` characters of `text` into a new LineRecord; returns one
// of the results above or the system-command parser's result.
int tokenise_line(const uint8_t* text, uint64_t length, Workspace* ws);

// A line typed in the session or at evaluated input, tokenised as above.
// One longer than a typed line may be (its reader keeps one character more
// than that to tell) is not run: SYSTEM LIMIT, event 1 13, as for a
// statement too long.
int tokenise_typed_line(const uint8_t* text, uint64_t length, Workspace* ws);

// Writes the fixed fields of a record at the heap top and its first
// statement; the writer then points at the first token position.
void start_line_record(LineWriter& w, Workspace* ws);

// Ends the record after its last whole statement: the end marker, the kept
// source text when asked for, the size; the heap top moves past it, and the
// heap is compacted when the holes have passed the threshold.
void finish_line_record(LineWriter& w, bool keep_text, Workspace* ws);

// Adds n token bytes, already written at the write position, to the current
// statement (SYSTEM LIMIT when a short statement would reach 65,535 bytes).
void append_token_bytes(LineWriter& w, uint64_t n, Workspace* ws);

// The token write limit: `name_area_bottom`, or the operand-stack top when
// no long names are waiting.
inline uint64_t token_space_limit(const Workspace* ws) {
    return ws->name_area_bottom != 0 ? ws->name_area_bottom : ws->stack_top;
}

// The tokeniser's error exit (see the unit comment); `position` is the
// offset in the text where the caret goes.
[[noreturn]] void tokeniser_error(LineWriter& w, uint32_t code, EventType event,
                                  uint64_t position, Workspace* ws);
