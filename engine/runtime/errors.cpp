// Error signalling, unwinding and the error report.
//
// Every error of the interpreter passes through signal_error and
// handle_error; control leaves them only by throwing ExecutorJump (the
// executor's restart point), TaskRestart (the task's own restart point) or,
// for an internal inconsistency, by clearing the workspace.  The report is
// printed into a capture area above the heap top, so that its text can be
// kept as the error-information block and then shown.
#include "engine/runtime/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_services.h"
#include "engine/runtime/task_state.h"

namespace {

ErrorRoutines above;

void print_char(uint8_t c, Workspace* ws) { above.print_chars(&c, 1, ws); }

struct ErrorEntry {
    const char* message;
    int32_t event_number;
};

// Indexed by ErrorCode ÷ 4.
constexpr ErrorEntry ERROR_TABLE[] = {
    {nullptr, 0},
    {"WS FULL", 1},
    {"SYNTAX ERROR", 2},
    {"DOMAIN ERROR", 11},
    {"RANK ERROR", 4},
    {"LENGTH ERROR", 5},
    {"NONCE ERROR", 16},
    {"VALUE ERROR", 6},
    {"INDEX ERROR", 3},
    {"UNAUTHORIZED FILE ACCESS", 19},
    {"FILE NOT IN SYSTEM", 18},
    {"COMPONENT NOT IN FILE", 20},
    {"FILE ALLOCATION EXCEEDED", 21},
    {"FILE OR COMPONENT HELD", 24},
    {"FILE MAINTENANCE IN PROGRESS", 23},
    {"USER ALLOCATION EXCEEDED", 28},
    {"FILE IN EXISTENCE", 29},
    {"FILE I/O ERROR", 17},
    {"DISK FULL", 40},
    {"USER NOT IN SYSTEM", 27},
    {"DATA DAMAGED", 26},
    {"FILE LOCKED", 41},
    {"LOGICAL UNIT NOT FOUND", 42},
    {"VALENCE ERROR", 7},
    {"AXIS ERROR", 8},
    {"SYSTEM ERROR", 9},
    {"SYSTEM LIMIT", 10},
    {"SYMBOL TABLE FULL", 12},
    {"DEFN ERROR", 14},
    {"UNKNOWN ERROR TYPE", 15},
    {"INTERRUPT", 13},
    {"INCORRECT COMMAND", 25},
    {"STRUCTURED CONTROL ERROR", 43},
};
static_assert(sizeof ERROR_TABLE / sizeof ERROR_TABLE[0] == ERROR_CODE_LIMIT / 4);

constexpr int32_t UNKNOWN_EVENT_NUMBER = 15;
constexpr const char* LOCATION_FORMAT = "Location: %s[%d]";
constexpr const char* UNTRAPPED_ERROR_TEXT = "COULD NOT TRAP ERROR. MISMATCHED :TRY BLOCK?";
constexpr size_t LOCATION_LIMIT = 200;
constexpr uint16_t CARET = 0x5E;
constexpr uint16_t EXECUTE_SYMBOL = 0x234E;
constexpr uint64_t CAPTURE_HEADER = 24;

// Prints the three lines of the report: message, failing line, caret.
void print_report_lines(uint32_t code, uint32_t message_length, const uint8_t* message, Workspace* ws) {
    if (ws->aux_flags & AUX_CUSTOM_MESSAGE) {
        ws->aux_flags &= uint8_t(~AUX_CUSTOM_MESSAGE);
        above.print_chars(message, message_length, ws);
        above.print_newline(ws);
    } else if (error_message(code) && (code != ERR_INTERRUPT || (ws->state_flags & SF_EXECUTING))) {
        if ((ws->state_flags & SF_EXECUTING_TEXT) &&
            !(ws->trap_flags & (TRAP_EXECUTE_ALTERNATE | TRAP_EXECUTE_CONTROLLED))) {
            print_char(unicode_to_apl(EXECUTE_SYMBOL), ws);
            print_char(APL_BLANK, ws);
        }
        above.print_utf8(error_message(code), ws);
        above.print_newline(ws);
    }
    if (!above.list_current_line(ws)) return;
    above.print_newline(ws);
    if ((ws->state_flags & SF_EXECUTING) && ws->caret_column != 0) {
        for (unsigned i = 0; i < ws->caret_column; ++i) print_char(APL_BLANK, ws);
        print_char(unicode_to_apl(CARET), ws);
        above.print_newline(ws);
    }
}

// Prints the report into the capture area above the heap top; true when it
// fitted there.  The overflow mark the capture may set is the capture's own:
// left set, it would stop the session's line breaks and fail the next
// boxed display.
bool capture_error_report(uint32_t code, uint32_t message_length, const uint8_t* message, Workspace* ws) {
    uint8_t saved_output = ws->output_flags;
    uint16_t saved_column = ws->column;
    uint16_t saved_overflow = ws->state_flags & SF_CAPTURE_OVERFLOWED;
    ws->capture_pointer = ws->heap_top + CAPTURE_HEADER;
    ws->output_flags = uint8_t((ws->output_flags | OF_TO_BUFFER | OF_NO_WRAP) & ~(OF_DOUBLE_QUOTES | OF_BUFFER_OVERFLOWED));
    ws->column = 0;
    print_report_lines(code, message_length, message, ws);
    bool overflowed = ws->output_flags & OF_BUFFER_OVERFLOWED;
    ws->output_flags = saved_output;
    ws->column = saved_column;
    ws->state_flags = uint16_t((ws->state_flags & ~SF_CAPTURE_OVERFLOWED) | saved_overflow);
    return !overflowed;
}

// Prints the report into the capture area; when it fits, its text becomes
// the error-information block, otherwise it goes directly to the session.
// Holes past the compaction threshold are closed only when the report does
// not fit above the heap top as it stands: the capture is then undone and
// made again where it would have been made with the holes closed first.
void print_error_report(uint32_t code, uint32_t message_length, const uint8_t* message, Workspace* ws) {
    // Every report replaces the last one: an error that a trap took into
    // executed text and gave back is reported again at the line that ran
    // the text, once the text's level has gone.
    clear_error_info(ws);
    compact_heap_when_short(0, ws);
    uint32_t saved_lines = ws->output_line_count;
    uint8_t saved_aux = ws->aux_flags;
    bool fitted = capture_error_report(code, message_length, message, ws);
    if (!fitted && ws->freed_bytes != 0 && holes_pass_threshold(ws)) {
        ws->output_line_count = saved_lines;
        ws->aux_flags = saved_aux;
        compact_heap(ws);
        fitted = capture_error_report(code, message_length, message, ws);
    }
    if (!fitted) {
        ws->aux_flags = saved_aux;
        print_report_lines(code, message_length, message, ws);
        return;
    }
    uint64_t b = ws->heap_top;
    uint64_t length = ws->capture_pointer - (b + CAPTURE_HEADER);
    uint64_t size = block_size_for(length + CAPTURE_HEADER - BLOCK_HEADER_BYTES);
    block_kind(ws, b) = OWNER_FIXED;
    block_flags(ws, b) = 0;
    ws_ref<uint8_t>(ws, b + 2) = 0;
    ws_ref<uint8_t>(ws, b + 3) = 0;
    set_block_size(ws, b, size);
    block_backref(ws, b) = ERROR_INFO_POS;
    array_type(ws, b) = TYPE_CHAR;
    ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
    array_rank_field(ws, b) = 4;
    array_shape(ws, b)[0] = length;
    ws->heap_top = b + size + 8;
    ws->error_info = b;
}

// Shows the error-information block in the session.
void display_error_info(Workspace* ws) {
    if (ws->error_info == 0) return;
    above.end_line_if_started(ws);
    uint64_t b = ws->error_info;
    above.print_chars(array_data(ws, b), array_shape(ws, b)[0], ws);
}

void free_line_in_hand(Workspace* ws) {
    if (ws->current_line == 0) return;
    free_block(ws->current_line, ws);
    ws->current_line = 0;
    discard_to_marker(ws);
}

// The last jump to an error-trap line: the function and its frame, the
// line, the error it took and the statement count when it was taken.
struct TrapJump {
    uint64_t function = 0;
    uint64_t frame = 0;
    uint32_t line = 0;
    uint32_t code = 0;
    uint64_t statements = 0;
    bool taken = false;
};

// The task's trap state.
struct TrapState {
    TrapJump last_trap_jump;
    // Set while the trap path polls (see interrupts_trap_handling).
    bool trap_path_polling = false;
    // Set once a trap has left such an INTERRUPT to the user, until the
    // next error: raised again in a caller, from a function called while a
    // trap was in force, it is taken by no trap there either, neither the
    // error-trap line of a function suspended below nor a :Try, and so
    // stops the work.
    bool interrupt_leaves_traps = false;
};
TrapState& trap_state() { return task_part<TrapState>(PART_ERRORS); }

// Whether the error-trap line of the current function, taken for the same
// error, failed with it again before it got past its first statement:
// taking it again would do the same for ever (a line that runs out of room
// at its first push in a full workspace, for instance, or one whose first
// statement calls a function that fails so).  The statements of the
// functions it calls are no progress of the trap line's own.
bool trap_line_fails_again(uint32_t code, uint32_t line, Workspace* ws) {
    const TrapJump& t = trap_state().last_trap_jump;
    if (!t.taken || t.function != ws->current_function || t.line != line || t.code != code) return false;
    return task_state().statements_started - t.statements <= 1 ||
           (ws->line_number == int32_t(line) && above.at_first_statement(ws));
}

// Whether an INTERRUPT is the user's wish to leave a trap's handling: one
// found by the trap path's own poll, as it is about to take the trap again,
// or one raised while the function runs on from the trap line it jumped to,
// in the same call: the trap line itself or a line it leads to, which may
// fail again and take the trap again.  The trap does not take it, so that
// an attention always stops a function whose trap keeps being taken,
// however the trap line and the lines after it fail.
bool interrupts_trap_handling(uint32_t code, uint32_t line, bool from_trap_path, Workspace* ws) {
    if (code != ERR_INTERRUPT) return false;
    const TrapJump& t = trap_state().last_trap_jump;
    return from_trap_path ||
           (t.taken && t.function == ws->current_function && t.frame == ws->si_top && t.line == line);
}

// The trap path: the report goes into the error-information block only.
// ⎕EA and ⎕EC take the error in their text; otherwise execution continues
// at the handling line of :Try or the error-trap line of the function that
// executed the text.  Returns, after saying so, when no line can take the
// error, and when the error-trap line is not taken again (it failed again
// without progress, or an attention stops its handling).
void trap_error(uint32_t code, uint32_t message_length, const uint8_t* message, Workspace* ws) {
    TrapState& traps = trap_state();
    bool from_trap_path = std::exchange(traps.trap_path_polling, false);
    ws->state_flags |= SF_REPORTING;
    print_error_report(code, message_length, message, ws);
    if (code == ERR_INTERRUPT && traps.interrupt_leaves_traps) return;
    if (ws->trap_flags & (TRAP_EXECUTE_ALTERNATE | TRAP_EXECUTE_CONTROLLED)) {
        // An INTERRUPT that ⎕EA or ⎕EC takes has been acted on: its result
        // and the lines after it show their output again.
        if (code == ERR_INTERRUPT) ws->state_flags &= uint16_t(~SF_INTERRUPTED);
        above.execute_trap(ws);
    }
    while (ws->state_flags & SF_EXECUTING_TEXT) above.leave_executed_text_level(ws);
    // A :Try that cannot take the error gives back the trap word it saved,
    // under which an enclosing :Try may.
    int32_t line = -1;
    while (line < 0 && (ws->trap_flags & TRAP_TRY)) line = above.find_try_handler(ws);
    bool trap_line = line < 0 && trap_word(ws) != 0;
    if (trap_line) {
        line = int32_t(trap_line_number(ws));
        // Not taken again: the error is reported and the function suspended.
        bool fails_again = trap_line_fails_again(code, uint32_t(line), ws);
        if (fails_again || interrupts_trap_handling(code, uint32_t(line), from_trap_path, ws)) {
            traps.interrupt_leaves_traps = !fails_again;
            traps.last_trap_jump.taken = false;
            return;
        }
    }
    if (line >= 0) {
        // A trap that keeps being taken still answers an attention, with an
        // INTERRUPT that suspends the function where it failed.
        if (trap_line) traps.trap_path_polling = true;
        above.check_interrupt(ws);
        traps.trap_path_polling = false;
        traps.last_trap_jump = {ws->current_function, ws->si_top, uint32_t(line), code,
                                task_state().statements_started, trap_line};
        free_line_in_hand(ws);
        ws->line_number = line - 1;
        // An INTERRUPT taken here has been acted on: the lines that handle
        // it show their output again.
        ws->state_flags &= uint16_t(~(SF_REPORTING | SF_IMMEDIATE | SF_INTERRUPTED));
        throw ExecutorJump{JUMP_TRAP_LINE};
    }
    print_message_text(UNTRAPPED_ERROR_TEXT, ws);
}

// Leaves the function in which the error happened, a locked function or
// one called while a trap was in force, with any text it was executing, so
// that the error is raised again in its caller; `locked` tells which it
// was.  False when there is no function to leave.
bool leave_locked_function(bool& locked, Workspace* ws) {
    while (ws->state_flags & SF_EXECUTING_TEXT) above.leave_executed_text_level(ws);
    if (ws->state_flags & SF_IMMEDIATE) return false;
    locked = above.running_function_locked(ws);
    free_line_in_hand(ws);
    above.return_from_function(ws);
    clear_error_info(ws);
    ws->error_line = uint16_t(ws->line_number);
    return true;
}

[[noreturn]] void end_error_handling(Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_REPORTING);
    // Executed text ends with the error; the function that executed it is
    // suspended, or evaluated input asks again.
    if (ws->state_flags & SF_EXECUTING_TEXT) above.unwind_executed_text(ws);
    if (ws->state_flags & SF_EVALUATED_INPUT) throw ExecutorJump{above.evaluated_input_loop(ws) + 1};
    ws->state_flags |= SF_IMMEDIATE;
    ws->step_mode = 0;
    abandon_to_immediate(ws);
}

}  // namespace

const char* error_message(uint32_t code) {
    return code < ERROR_CODE_LIMIT ? ERROR_TABLE[code / 4].message : nullptr;
}

int32_t error_event_number(uint32_t code) {
    return code < ERROR_CODE_LIMIT ? ERROR_TABLE[code / 4].event_number : UNKNOWN_EVENT_NUMBER;
}

void raise_with_event(uint32_t code, EventType event, Workspace* ws) {
    set_event(ws, event);
    signal_error(code, ws);
}

void ws_full_error(Workspace* ws) { raise_with_event(ERR_WS_FULL, EVENT_WS_FULL, ws); }
void syntax_error_missing_argument(Workspace* ws) { raise_with_event(ERR_SYNTAX, EVENT_SYNTAX_MISSING_ARGUMENT, ws); }
void syntax_error_misplaced(Workspace* ws) { raise_with_event(ERR_SYNTAX, EVENT_SYNTAX_MISPLACED, ws); }
void syntax_error_invalid_item(Workspace* ws) { raise_with_event(ERR_SYNTAX, EVENT_SYNTAX_INVALID_ITEM, ws); }
void syntax_error_wrong_kind(Workspace* ws) { raise_with_event(ERR_SYNTAX, EVENT_SYNTAX_WRONG_KIND, ws); }
void domain_error(Workspace* ws) { raise_with_event(ERR_DOMAIN, EVENT_DOMAIN, ws); }
void rank_error(Workspace* ws) { raise_with_event(ERR_RANK, EVENT_RANK, ws); }
void length_error(Workspace* ws) { raise_with_event(ERR_LENGTH, EVENT_LENGTH, ws); }
void nonce_error(Workspace* ws) { raise_with_event(ERR_NONCE, EVENT_NONCE, ws); }
void value_error(Workspace* ws) { raise_with_event(ERR_VALUE, EVENT_ITEM_WITHOUT_VALUE, ws); }
void index_error(Workspace* ws) { raise_with_event(ERR_INDEX, EVENT_INDEX, ws); }
void valence_error(Workspace* ws) { raise_with_event(ERR_VALENCE, EVENT_VALENCE, ws); }
void axis_error(Workspace* ws) { raise_with_event(ERR_AXIS, EVENT_AXIS, ws); }
void system_limit_error_8(Workspace* ws) { raise_with_event(ERR_SYSTEM_LIMIT, EVENT_LIMIT_SIZE, ws); }
void system_limit_error_10(Workspace* ws) { raise_with_event(ERR_SYSTEM_LIMIT, EVENT_LIMIT_DEPTH, ws); }
void symbol_table_full_error(Workspace* ws) { raise_with_event(ERR_SYMBOL_TABLE_FULL, EVENT_SYMBOL_TABLE_FULL, ws); }
void structured_control_error(Workspace* ws) { raise_with_event(ERR_STRUCTURED_CONTROL, EVENT_STRUCTURED_CONTROL, ws); }

namespace {

constexpr size_t ERROR_CLEANUP_LIMIT = 6;
ErrorCleanup error_cleanups[ERROR_CLEANUP_LIMIT];
size_t error_cleanup_count = 0;

void run_error_cleanups(Workspace* ws) {
    for (size_t i = 0; i < error_cleanup_count; ++i) error_cleanups[i](ws);
}

}  // namespace

void install_error_routines(const ErrorRoutines& routines) { above = routines; }

void add_error_cleanup(ErrorCleanup cleanup) {
    for (size_t i = 0; i < error_cleanup_count; ++i)
        if (error_cleanups[i] == cleanup) return;
    if (error_cleanup_count == ERROR_CLEANUP_LIMIT) std::abort();
    error_cleanups[error_cleanup_count++] = cleanup;
}

void signal_error(uint32_t code, Workspace* ws) {
    signal_numbered_error(code, error_event_number(code & ~uint32_t(3)), 0, nullptr, ws);
}

void signal_numbered_error(uint32_t code, int32_t error_number, uint32_t message_length, const uint8_t* message,
                           Workspace* ws) {
    if (task_state().requests_in_service > 0) throw RequestError{code & ~uint32_t(3)};
    // The error abandons any value being laid down in the scratch area:
    // what runs next, up to the next token the executor shifts, allocates
    // on the heap.
    ws->alloc_flags &= uint8_t(~(AF_SCRATCH | AF_EXECUTE_STARTING | AF_EXECUTE_CONTROLLED));
    ws->state_flags &= uint16_t(~SF_PICTURE_MODE);
    ws->output_flags_2 &= uint8_t(~OF2_KEEP_LINE_OPEN);
    ws->aux_flags &= uint8_t(~AUX_CUSTOM_MESSAGE);
    run_error_cleanups(ws);
    code &= ~uint32_t(3);
    ws->error_line = uint16_t(ws->line_number);
    ws->member_object = 0;
    ws->error_code = uint16_t(code);
    clear_error_info(ws);
    task_services().free_output_capture(task_services().task);
    ws->event_number = error_number;
    if (message) ws->aux_flags |= AUX_CUSTOM_MESSAGE;
    trap_state().interrupt_leaves_traps = false;
    handle_error(code, message_length, code, message, ws);
}

bool leave_function_for_caller(Workspace* ws) {
    if (ws->state_flags & (SF_IMMEDIATE | SF_EXECUTING_TEXT)) return false;
    if ((ws->trap_flags & TRAP_TRY) || above.state_indicator_empty(ws)) return false;
    free_line_in_hand(ws);
    above.return_from_function(ws);
    return true;
}

void handle_error(uint32_t code, uint32_t message_length, uint32_t first_code, const uint8_t* message,
                  Workspace* ws) {
    StackItem& top = top_item(ws);
    if (ws->stack_top < ws->stack_base - 8 && (top.subtag & SUBTAG_BUILDING)) {
        if (item_owns(top) && top.value != 0) {
            uint8_t& type = array_type(ws, top.value);
            if (type == TYPE_REF || type == TYPE_NESTED) type = TYPE_INT;
        }
        top.subtag &= uint8_t(~SUBTAG_BUILDING);
    }
    for (;;) {
        ws->state_flags &= uint16_t(~(SF_TRANSIENT | SF_FIRST_INTERRUPT));
        ws->alloc_flags_2 &= uint8_t(~3);
        if (ws->alloc_flags & AF_RESET_ON_ERROR) reset_execution_state(code, ws);
        if (((ws->state_flags & SF_EXECUTING_TEXT) || !(ws->state_flags & SF_IMMEDIATE)) && trap_word(ws) != 0)
            trap_error(code, message_length, message, ws);
        // Errors never suspend a locked function, nor one called while a
        // trap was in force: they are raised again in the caller, where a
        // trap may take them.  A locked function's caller sees DOMAIN ERROR
        // (or INTERRUPT).
        // Leaving the function gives back its caller's error state: the
        // error's event type is kept across.
        uint16_t event_class = ws->event_class;
        uint16_t event_subclass = ws->event_subclass;
        bool locked = false;
        if (!(ws->state_flags & SF_LOCKED) || !leave_locked_function(locked, ws)) break;
        code = first_code;
        ws->event_class = event_class;
        ws->event_subclass = event_subclass;
        if (locked && first_code != ERR_INTERRUPT) {
            code = ERR_DOMAIN;
            set_event(ws, EVENT_DOMAIN);
        }
        ws->error_code = uint16_t(code);
        ws->event_number = error_event_number(code);
    }

    if (!(ws->state_flags & SF_IMMEDIATE)) ws->error_statement = uint16_t(ws->tokens_read);
    ws->output_flags = 0;
    ws->output_flags_2 = 0;
    if (!(ws->state_flags & SF_REPORTING)) {
        ws->state_flags |= SF_REPORTING;
        print_error_report(code, message_length, message, ws);
    }
    // An error that suspends a function goes to the front end's debugger
    // first, which may take its report.
    if (ws->error_info == 0 || !above.debugger_took_error(ws)) display_error_info(ws);
    free_line_in_hand(ws);
    end_error_handling(ws);
}

void print_message_text(const char* text, Workspace* ws) {
    if (!text || !*text || trap_word(ws) != 0) return;
    uint16_t saved = ws->state_flags & SF_REPORTING;
    ws->state_flags |= SF_REPORTING;
    above.print_utf8(text, ws);
    above.print_newline(ws);
    ws->state_flags = uint16_t((ws->state_flags & ~SF_REPORTING) | saved);
}

void print_error_message(uint32_t code, Workspace* ws) {
    uint16_t saved = ws->state_flags & SF_REPORTING;
    ws->state_flags |= SF_REPORTING;
    above.end_line_if_started(ws);
    if (const char* m = error_message(code)) above.print_utf8(m, ws);
    above.print_newline(ws);
    ws->state_flags = uint16_t((ws->state_flags & ~SF_REPORTING) | saved);
}

int cmd_incorrect_command(Workspace* ws) {
    print_error_message(ERR_INCORRECT_COMMAND, ws);
    ws->aux_flags &= uint8_t(~AUX_REPORTING_COMMAND);
    return 0;
}

void raise_error_with_detail(uint32_t code, const char* text, Workspace* ws) {
    print_message_text(text, ws);
    switch (code) {
        case ERR_WS_FULL: ws_full_error(ws);
        case ERR_SYNTAX: syntax_error_wrong_kind(ws);
        case ERR_RANK: rank_error(ws);
        case ERR_LENGTH: length_error(ws);
        case ERR_NONCE: nonce_error(ws);
        case ERR_VALUE: value_error(ws);
        case ERR_INDEX: index_error(ws);
        case ERR_VALENCE: valence_error(ws);
        case ERR_AXIS: axis_error(ws);
        case ERR_SYSTEM_LIMIT: system_limit_error_8(ws);
        case ERR_SYMBOL_TABLE_FULL: symbol_table_full_error(ws);
        case ERR_STRUCTURED_CONTROL: structured_control_error(ws);
        default: raise_with_event(code, EVENT_RAISED_BY_CODE, ws);
    }
}

uint64_t clear_error_info(Workspace* ws) {
    uint64_t old = ws->error_info;
    if (old) free_block(old, ws);
    ws->error_info = 0;
    return old;
}

void abandon_to_immediate(Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_EXECUTING);
    above.end_line_if_started(ws);
    throw ExecutorJump{JUMP_LINE_FINISHED};
}

void reset_execution_state(uint32_t code, Workspace* ws) {
    ws->alloc_flags &= uint8_t(~(AF_EXECUTE_STARTING | AF_EXECUTE_CONTROLLED | AF_RESET_ON_ERROR));
    ws->definition_flags = 0;
    set_trap_word(ws, 0);
    ws->state_flags &= uint16_t(~(SF_EXECUTING | SF_DEFINING | SF_FIRST_INTERRUPT | (1u << 10) | SF_PICTURE_MODE |
                                  SF_EXECUTING_TEXT));
    ws->state_flags |= SF_IMMEDIATE;
    clear_error_info(ws);
    set_event(ws, EVENT_NONE);
    ws->result_register = StackItem{};
    free_block(ws->current_line, ws);
    ws->current_line = 0;
    discard_to_marker(ws);
    print_error_message(code == ERR_WS_FULL || code == ERR_SYMBOL_TABLE_FULL ? code : ERR_DATA_DAMAGED, ws);
    ws->aux_flags &= uint8_t(~AUX_REPORTING_COMMAND);
    above.end_line_if_started(ws);
    above.close_open_stream(ws);
    throw TaskRestart{};
}

void system_error_at(const char* unit, int line, Workspace* ws) {
    char location[LOCATION_LIMIT + 1];
    const char* slash = std::strrchr(unit, '\\');
    std::snprintf(location, sizeof location, LOCATION_FORMAT, slash ? slash + 1 : unit, line);
    size_t n = std::strlen(location);
    std::memcpy(ws->name_buffer, location, n < sizeof ws->name_buffer ? n : sizeof ws->name_buffer);

    above.write_workspace_dump(ws);

    ws->state_flags |= SF_REPORTING;
    above.end_line_if_started(ws);
    above.print_utf8(error_message(ERR_SYSTEM), ws);
    above.print_newline(ws);
    above.print_utf8(location, ws);
    above.print_newline(ws);
    above.clear_workspace(ws);
    std::abort();
}
