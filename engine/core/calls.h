// Defined-function calls and the state indicator.
//
// A call does not recurse on the machine stack: it pushes a state-indicator
// frame that saves the caller's executor registers, localises the names of
// the function's header, its local names and its labels by moving their
// current meaning into 24-byte localisation records below the frame, binds
// the arguments by moving their blocks into the argument names, and returns
// executor state 12.  State 12 copies the function's next line for state 13
// to run; when the lines are used up (or a branch leaves the function) the
// return step places the result, restores the localised names and pops the
// frame.  The chain of frames is the state indicator.
//
// Frame layout (offsets from the frame's start; the frame is the 144 bytes
// below an 8-byte link word, and `si_top` holds the offset of the newest
// link; a link holds the previous frame's link offset, and the word at
// `stack_base` − 8, which ends the chain, holds 0):
//     0 u16 number of records below the frame
//     8 u64 saved error-information block (owner: this field)
//    16 u16,u16 saved event class and subclass; 65535 when none was saved
//    20 22 bytes tab stops of a localised ⎕HT
//    44 12 bytes ⎕CT of a localised ⎕CT
//    56 u64 current_class          64 u64 current_function
//    72 u16 current_function_token 74 u16 state_flags
//    80 u64 current_line (owner: this field)
//    96 16 bytes the result register (a block's owner: this item)
//   112 u64 stack_top             120 i32 line_number
//   124 u32 tokens_read           128 i32 error_statement
//   132 u32 token_position (bit 31: a trace was pending)
//   136 u8 frame kind (the called function's symbol class; 131 executed text)
//   137 u8 execution_of_text_mode 140 u32 the trap word
// Records lie one after another downwards from the frame's start; the
// operand stack of the called level continues below the lowest.
//
// Invariants:
// - Every block a frame or record refers to is owned by that frame field or
//   record (records own their saved value with owner kind 4, slot +8), so
//   compaction keeps them right while the frame lives.
// - `current_function` is the offset of a symbol entry, or of the
//   localisation record that holds the function's own name when the
//   function localises it; either way its value word (+8) holds the offset
//   of the function's header record.
// - A function being executed counts one use of its symbol.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

// ------------------------------------------------------------ frames

// state_flags bits of executed text, character input and evaluated input,
// which a level suspended by clearing no longer runs, and which the
// session's own level (the caller of the oldest frame) never has.
inline constexpr uint16_t TEXT_AND_INPUT_FLAGS = 0xF000;

inline constexpr uint64_t SI_FRAME_BYTES = 144;
inline constexpr uint64_t SI_LINK_BYTES = 8;
inline constexpr uint64_t SI_RECORD_BYTES = 24;

enum SIFrameField : uint64_t {
    SIF_RECORD_COUNT = 0,
    SIF_ERROR_INFO = 8,
    SIF_EVENT_CLASS = 16,
    SIF_EVENT_SUBCLASS = 18,
    SIF_TAB_STOPS = 20,
    SIF_COMPARISON_TOLERANCE = 44,
    SIF_CURRENT_CLASS = 56,
    SIF_CURRENT_FUNCTION = 64,
    SIF_FUNCTION_TOKEN = 72,
    SIF_STATE_FLAGS = 74,
    SIF_CURRENT_LINE = 80,
    SIF_RESULT_REGISTER = 96,
    SIF_STACK_TOP = 112,
    SIF_LINE_NUMBER = 120,
    SIF_TOKENS_READ = 124,
    SIF_ERROR_STATEMENT = 128,
    SIF_TOKEN_POSITION = 132,
    SIF_FRAME_KIND = 136,
    SIF_TEXT_MODE = 137,
    SIF_TRAP_WORD = 140,
};

// Event class saved in a frame that holds no error state.
inline constexpr uint16_t SIF_NO_EVENT = 0xFFFF;
// Bit of the saved token position: a trace was pending at the call.
inline constexpr uint32_t SIF_TRACE_PENDING = 1u << 31;
// Frame kind of an execute frame (executed text or evaluated input).
inline constexpr uint8_t FRAME_KIND_EXECUTE = 131;
inline constexpr uint8_t FRAME_KIND_MASK = 0x7F;
inline constexpr uint8_t FRAME_KIND_TEXT = 3;

// Localisation records (24 bytes): u8 kind, u8 0, u16 symbol token, u64 the
// symbol's previous value (a block owned by the record, kind 4), u8 the
// symbol's previous class byte.  A control-structure slot keeps its owned
// block in the same value word (owner kind 0), and so does the right-operand
// slot of a call that has no right operand, which keeps a line copy for the
// next call made from its level.
enum LocalRecordField : uint64_t {
    LREC_KIND = 0,
    LREC_TOKEN = 2,
    LREC_VALUE = 8,
    LREC_CLASS = 16,
};
enum LocalRecordKind : uint8_t {
    LREC_SYSTEM_VARIABLE = 0,   // a stored system variable (value word saved)
    LREC_RANDOM_LINK = 1,       // ⎕RL: the random link in the value word
    LREC_TOLERANCE = 2,         // ⎕CT: saved in the frame
    LREC_TAB_STOPS = 3,         // ⎕HT: saved in the frame
    LREC_NAME = 127,            // any other name
    LREC_CONTROL = 254,         // a control-structure slot or a kept line copy
    LREC_EMPTY = 255,           // an unused header slot (all ones)
};

// Workspace fields of calls.
// The call descriptor: the symbol tokens of the called function's result,
// left-argument, function, right-argument, left-operand and right-operand
// names (0 when absent), and the number of arguments of the call.
enum CallName : unsigned {
    CALL_RESULT = 0,
    CALL_LEFT = 1,
    CALL_FUNCTION = 2,
    CALL_RIGHT = 3,
    CALL_LEFT_OPERAND = 4,
    CALL_RIGHT_OPERAND = 5,
};
inline constexpr unsigned CALL_NAME_COUNT = 6;
inline uint16_t& call_name(Workspace* ws, CallName which) {
    return ws_ref<uint16_t>(ws, CALL_DESCRIPTOR_POS + 2 * uint64_t(which));
}
inline uint16_t& call_valence(Workspace* ws) { return ws_ref<uint16_t>(ws, CALL_VALENCE_POS); }
inline uint8_t& frame_kind(Workspace* ws) { return ws_ref<uint8_t>(ws, FRAME_KIND_POS); }
inline uint8_t& execution_of_text_mode(Workspace* ws) { return ws_ref<uint8_t>(ws, TEXT_MODE_POS); }

// Bits of `output_flags` that the line stepping uses.
inline constexpr uint8_t OF_TRACE_PENDING = 1u << 3;  // the line about to run is traced
inline constexpr uint8_t OF_RESUMING = 1u << 4;       // the next line skips its stop check

// The function token of a call whose function localises its own name.
inline constexpr uint16_t NO_FUNCTION_TOKEN = 0xFFFF;

// The state indicator: the newest frame's start, 0 when there is none; the
// next older frame's start, 0 at the end.
inline uint64_t newest_si_frame(Workspace* ws) {
    uint64_t link = ws->si_top;
    return ws_u64(ws, link) != 0 ? link - SI_FRAME_BYTES : 0;
}
inline uint64_t older_si_frame(uint64_t frame, Workspace* ws) {
    uint64_t link = ws_u64(ws, frame + SI_FRAME_BYTES);
    return ws_u64(ws, link) != 0 ? link - SI_FRAME_BYTES : 0;
}
inline bool state_indicator_empty(Workspace* ws) { return newest_si_frame(ws) == 0; }

inline uint16_t frame_record_count(Workspace* ws, uint64_t frame) { return ws_load<uint16_t>(ws, frame + SIF_RECORD_COUNT); }
// Record i (0 is the first made, just below the frame).
inline uint64_t frame_record(uint64_t frame, unsigned i) { return frame - SI_RECORD_BYTES * (uint64_t(i) + 1); }
// The record of control-structure slot s of a frame: slots are the lowest
// records, slot 0 the lowest.
inline uint64_t control_slot_record(Workspace* ws, uint64_t frame, unsigned s) {
    return frame - SI_RECORD_BYTES * (uint64_t(frame_record_count(ws, frame)) - s);
}

// The record in which a method's call keeps the own meaning of the name at
// `rel` while the name holds the method's running copy: the newest
// localisation of the name, when it is the last name record of the frame
// of a level that runs the method in a class context.  0 when the name's
// meaning is no running method's copy.  With `outermost`, of the calls of
// the method that localised the name one after the other (a recursion),
// the first, whose record keeps the meaning the name has outside them.
uint64_t running_method_record(uint64_t rel, Workspace* ws, bool outermost = false);

// Header record of the running function (through `current_function`).
inline uint64_t running_function_header(Workspace* ws) { return ws_u64(ws, ws->current_function + 8); }

// Pushes a frame with `records` records below it, after making sure that
// more than `room` + the frame's bytes lie free between the heap top and the
// stack (compacting; WS FULL when that cannot be had).  Saves the registers,
// moves the error state into the frame when a call starts from immediate
// execution or execute-controlled text, and clears `current_line`, the
// result register and `error_statement`; a call made while a trap is in
// force runs without it and without stops.  The records are made empty and
// `stack_top` moves below them.  Returns the frame's start.
uint64_t push_si_frame(uint64_t room, unsigned records, Workspace* ws);

// Restores the registers from the newest frame, gives the saved line, the
// register's block and the saved error information back to their fields,
// and unlinks the frame.  The records are not touched.  Returns the
// restored `current_line`.
uint64_t pop_si_frame(Workspace* ws);

// ------------------------------------------------------------ calls

// Fills the call descriptor for the function item at `item` (a name item of
// a defined function, niladic, monadic or dyadic): true, the descriptor
// holding the header's names.  False for a system function.  A name that is
// neither is SYNTAX ERROR (event 2 4).
bool prepare_function_call(uint64_t item, Workspace* ws);

// Calls the defined function whose item is 16 bytes below the stack top,
// with the call descriptor filled and the arguments in place: for a dyadic
// call the left argument on top and the right argument 32 bytes below it;
// for a monadic call an empty item on top and the argument 32 bytes below;
// for a niladic call an empty item on top and the slot that receives the
// result 32 bytes below.  `caller_tokens` is the caller's `tokens_read` to
// resume with after the return (less one for a monadic or dyadic call,
// whose return counts the result in as the function-result state does).
// Returns state 12.
int call_defined_function(uint32_t caller_tokens, Workspace* ws);

// The items a niladic call leaves on the operand stack below its value.
inline constexpr uint64_t NILADIC_CALL_ITEMS = 3;

// The named-function calls by valence, each answering the executor's next
// state.  Niladic: the name in the result register is called, its value
// replacing it there.  Monadic: the function item on top of the stack
// applied to the argument below it.  Dyadic: the function item second on
// the stack applied to the left argument on top and the right argument
// below it.  A defined function (or a method, or a native function) is
// called here; a system function is run by the system functions' routines
// (SystemFunctionRoutines).
int named_niladic_call(Workspace* ws);
int named_monadic_call(Workspace* ws);
int named_dyadic_call(Workspace* ws);

// Localises the name of `token` into the empty record at `record` of the
// frame at `frame` (see the record kinds above).
void localise_name(uint64_t record, uint16_t token, uint64_t frame, Workspace* ws);

// Undoes the localisation record at `record` of the frame at `frame`.
void restore_localised_name(uint64_t record, uint64_t frame, Workspace* ws);

// The entry (workspace offset of a symbol entry or of a localisation record;
// both hold the value at +8 and the class byte at +16) that holds the
// global meaning of the symbol at `rel_pos` (relative to the
// system-variable table): follows the shadow chain through the frames.
uint64_t find_global_name_entry(uint64_t rel_pos, Workspace* ws);

// State 12: the running function's next line (`line_number` + 1) is copied
// for state 13 (into the copy its level keeps, when it keeps one) and, the
// usual way, started, or, when there is no such line, the function returns.
int next_function_line(Workspace* ws);

// →0 (any target below 1) on a plain function line, its statement given
// up: the line ends and the function returns, without the machine's step
// or the next-line step's tests for a line that is there.
int return_by_branch(Workspace* ws);

// State 12 at the end of a function line: `spare` is the copy of the line
// just ended, already taken from `current_line` and owned by nothing.  The
// next line is copied into it when it fits (a loop's lines then run
// without a block taken and given back per line); otherwise, and whenever
// something may be raised, it is freed first.  When the function returns
// the level it returns to keeps it for its next call, if it keeps none.
int next_function_line_reusing(uint64_t spare, Workspace* ws);
// The same where the state returned goes to the machine's loop at once: a
// line copied the usual way, or after passed end clauses, starts here.
int next_function_line_started(uint64_t spare, Workspace* ws);
// The same where the spare is the copy of the line just ended (not 0).
int next_function_line_after(uint64_t copy, Workspace* ws);
// The same for the line `line` (0 past the last line), number
// `line_number`, that follows the end-clause lines pass_end_clause_lines
// passed, or the one it found it could not pass.
int start_line_after_passed_lines(uint64_t spare, uint64_t line, Workspace* ws);
// The same for a line that is there (not 0) where at least one line was
// passed just before, so that nothing waits to be resumed, stepped over or
// polled, no profiler listens, the line's marker has room on the stack and
// `spare` is a copy of a passed line's size or more.
int start_line_after_quiet_pass(uint64_t spare, uint64_t line, Workspace* ws);

// Whether the error being handled suspends a defined function: one raised
// in a function's line, or in text that a function's line executes
// (through any levels of executed text).  Text typed in immediate execution
// or as evaluated input suspends none, even with functions suspended below.
bool error_suspends_function(Workspace* ws);

// Tells the front end's debugger of a stop of kind `kind` (a StopKind) at
// the running function's line, with the error's report block for an error
// (0 otherwise): the front end's answer, a StopAnswer (STOP_HALT when the
// task has none).
int report_stop_to_debugger(int kind, uint64_t message, Workspace* ws);

// Leaves the newest level: the result name's value becomes the result in
// the slot the call left for it (the no-value item when there is none), the
// localised names are restored, the frame is popped and the call's other
// two items dropped.  The caller's `current_line` must already be freed.
void return_from_function(Workspace* ws);

// Interrupts that execute-controlled text switched off (`trap_flags`
// TRAP_INTERRUPTS_OFF) are switched on again: its result is made, or its
// level is cleared.
void end_controlled_interrupts_off(Workspace* ws);

// Unwinds the state indicator: `levels` levels (counted by their functions,
// as the listing shows them), or all of it for −1.
void clear_state_indicator(int64_t levels, Workspace* ws);

// Leaves the newest level of the state indicator, function or executed
// text: its statement's items and line are given up, its localised names
// restored and its frame popped.
void unwind_newest_level(Workspace* ws);
