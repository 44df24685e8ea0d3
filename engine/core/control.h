// Control structures: the records that keep the state of :If, :For, :While,
// :Repeat, :Select and :Try while their clauses run, the keyword steps that
// test conditions and choose the clause to continue at, the end-of-block
// and :Until steps that finish or loop, and the search for the handling
// clause of an error raised inside a :Try block.
//
// Invariants:
// - A structure's record is chosen by the slot number of the line that runs
//   (the 16-bit field at byte 2 of the LineRecord): in a defined function a
//   record of its state-indicator frame, at immediate level the workspace's
//   spare record.  Records never move, so their positions stay valid across
//   allocations.
// - A record owns at most one block (:For's values, :Select's value), owner
//   kind 0 with the record's owned-block field as back-reference; releasing
//   the record frees it.
// - Every step discards the statement's items before it continues; a step
//   that continues at another statement of the line leaves `token_position`
//   at that statement's end, a fresh statement marker on the stack and
//   `tokens_read` counting every token before the statement, as if the line
//   had run up to it.
// - A line whose flag bit 1 is set holds its structures complete within
//   itself: clauses are statements of that line.  Otherwise clauses are the
//   lines of the function with the same slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/line_record.h"
#include "engine/runtime/workspace.h"

// ControlRecord (24 bytes; offsets from the record's position).
inline constexpr uint64_t CR_MARKER = 0;           // u8: CONTROL_RECORD_MARKER
inline constexpr uint64_t CR_KIND = 1;             // u8: ControlKind while active, 0 when released
inline constexpr uint64_t CR_START_LINE = 2;       // u16: line_number at the start; :Try's catch state
inline constexpr uint64_t CR_START_STATEMENT = 4;  // u32: offset in the line of the opening statement
inline constexpr uint64_t CR_OWNED_BLOCK = 8;      // u64: owned block, 0 when none
inline constexpr uint64_t CR_COUNTER = 16;         // i64: branch taken, count, next index, saved trap word
inline constexpr uint64_t CONTROL_RECORD_SIZE = 24;
inline constexpr uint8_t CONTROL_RECORD_MARKER = 254;

enum ControlKind : uint8_t {
    CK_IF = 48,
    CK_FOR = 49,
    CK_WHILE = 50,
    CK_REPEAT = 51,
    CK_SELECT = 52,
    CK_TRY = 53,
};

// Catch states of a :Try record (its start-line field).
enum CatchState : uint16_t {
    CATCH_PROTECTED = 0,  // the protected block runs
    CATCH_CAUGHT = 1,     // an error was caught; a handler is being chosen
    CATCH_DONE = 2,       // a handler was chosen, or the block ended
};


inline uint8_t& record_marker(Workspace* ws, uint64_t r) { return ws_ref<uint8_t>(ws, r + CR_MARKER); }
inline uint8_t& record_kind(Workspace* ws, uint64_t r) { return ws_ref<uint8_t>(ws, r + CR_KIND); }
inline uint16_t& record_start_line(Workspace* ws, uint64_t r) { return ws_ref<uint16_t>(ws, r + CR_START_LINE); }
inline uint32_t& record_start_statement(Workspace* ws, uint64_t r) {
    return ws_ref<uint32_t>(ws, r + CR_START_STATEMENT);
}
inline uint64_t& record_owned_block(Workspace* ws, uint64_t r) { return ws_u64(ws, r + CR_OWNED_BLOCK); }
inline int64_t& record_counter(Workspace* ws, uint64_t r) { return ws_ref<int64_t>(ws, r + CR_COUNTER); }

// The record of the current line's slot (the spare record, marked, at
// immediate level); 0 when the line has no slot or the frame no such
// record.
uint64_t control_record(Workspace* ws);

// Frees the record's owned block and clears its kind and counter.
void release_control_record(uint64_t record, Workspace* ws);

// The first item of a condition, count or branch target as an integer: a
// Boolean, an integer, or a float that is integral within the comparison
// tolerance; DOMAIN ERROR for anything else.
int64_t first_item_as_integer(uint64_t array, Workspace* ws);

// The keyword steps, called by the control-keyword dispatch with the
// keyword item on top of the stack and its expression, if any, below it.
// Each returns the next executor state: 16 the next statement, 15 the end
// of the line (line_number chooses the next line), 14 the statement whose
// end is at token_position.
int cs_if(Workspace* ws);
int cs_elseif(Workspace* ws);
int cs_andif(Workspace* ws);
int cs_orif(Workspace* ws);
int cs_else(Workspace* ws);
int cs_while(Workspace* ws);
int cs_repeat(Workspace* ws);
int cs_for_in(Workspace* ws);
int cs_select(Workspace* ws);
int cs_case(Workspace* ws);
int cs_caselist(Workspace* ws);
int cs_try(Workspace* ws);
int cs_catchif(Workspace* ws);
int cs_catchall(Workspace* ws);
int cs_leave(Workspace* ws);
int cs_continue(Workspace* ws);
int cs_goto(Workspace* ws);
int cs_return(Workspace* ws);
// The end clauses (:End, :EndIf, :EndFor, :EndWhile, :EndRepeat,
// :EndSelect, :EndTry) and :Until.
int end_of_block(Workspace* ws);
int until_step(Workspace* ws);
// The four end clauses a line may pass (:EndFor, :EndWhile, :EndIf, :End)
// differ from :End only in the bits this mask leaves out, and no other
// keyword matches :End in the bits it keeps: one masked test tells them.
inline constexpr uint8_t PASSED_END_MASK =
    uint8_t(~((CW_END ^ CW_ENDIF) | (CW_END ^ CW_ENDFOR) | (CW_END ^ CW_ENDWHILE)));
static_assert([] {
    for (unsigned k = 0; k < 256; ++k)
        if (((k & PASSED_END_MASK) == (CW_END & PASSED_END_MASK)) !=
            (k == CW_END || k == CW_ENDIF || k == CW_ENDFOR || k == CW_ENDWHILE))
            return false;
    return true;
}());
// Whether a function line holds one statement, an end clause alone that
// may loop back or finish an :If (:EndFor, :EndWhile, :EndIf, :End).  The
// statement's start token and its keyword are read as one word.
[[gnu::always_inline]] inline bool holds_end_clause_alone(uint64_t line, Workspace* ws) {
    constexpr uint16_t KEYWORD_ALONE_LENGTH = 4;  // the length word, the start token, the keyword
    constexpr uint16_t START_AND_KEYWORD_MASK = uint16_t(0xFF | PASSED_END_MASK << 8);
    constexpr uint16_t START_AND_END = uint16_t(TOKEN_STATEMENT | (CW_END & PASSED_END_MASK) << 8);
    uint64_t at = line + LR_FIRST_STATEMENT;
    if (ws_load<uint16_t>(ws, at) != KEYWORD_ALONE_LENGTH) return false;
    return (ws_load<uint16_t>(ws, at + 2) & START_AND_KEYWORD_MASK) == START_AND_END &&
           ws_load<uint16_t>(ws, at + KEYWORD_ALONE_LENGTH) == 0;
}
// The function line `line`, such a line, about to start as the next line
// (number `line_number`) with `spare` as its copy: where running it would
// only loop back or finish an :If (the copy fits it, nothing stops,
// traces, profiles or polls at its start, its two pushes find room, its
// keyword's token poll would not act, and the step allocates, frees and
// raises nothing: a :While, an :If, or a :For whose next item is stored
// into the variable's scalar in place), the step is taken as end_of_block
// takes it and the token polls count the keyword; the line is neither
// copied nor run, and the line that runs next is treated the same way.
// `line` is the one the line index last answered.
// The first line not passed (past the last line, the function returns),
// whose number `line_number` then holds, starts as
// start_line_after_passed_lines starts it: its state is returned.
int pass_end_clause_lines(uint64_t spare, uint64_t line, Workspace* ws);

// At the start of a statement that begins with :ElseIf or :OrIf: true when
// its :If has already taken a branch, so the condition is not evaluated.
bool condition_already_decided(Workspace* ws);
// Passes over such a statement: :ElseIf skips to the end of its structure,
// :OrIf goes on with the next statement.
int skip_decided_condition(Workspace* ws);

// Whether the running line is at its first statement (the token position
// lies in it): where a line that failed at once, or in a function its first
// statement called, stands.
bool at_first_statement(Workspace* ws);

// The search for the handling clause of an error raised inside a :Try
// block (trap_flags has TRAP_TRY): clears that bit, marks the innermost
// active :Try as caught and restores the trap word it saved.  Returns the
// number of the line of its first :CatchIf, :CatchAll or :EndTry, or -1
// when there is no handler.
int32_t find_try_handler(Workspace* ws);
