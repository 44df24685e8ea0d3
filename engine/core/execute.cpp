// Execution of text and evaluated input (see execute.h): the execute frame,
// tokenising a text under it, the ends of executed text, the traps of ⎕EA
// and ⎕EC, the three-item result of execute-controlled text, and the loop
// that reads evaluated input.
#include "engine/core/execute.h"

#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/calls.h"
#include "engine/core/definition.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/names.h"
#include "engine/core/primitive_items.h"
#include "engine/core/session_output.h"
#include "engine/core/tokeniser.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_services.h"

namespace {

// The execute frame: heap room kept when it is pushed, and its one
// (empty) record.
constexpr uint64_t EXECUTE_FRAME_ROOM = 100;
constexpr unsigned EXECUTE_FRAME_RECORDS = 1;

constexpr uint64_t TEXT_LENGTH_LIMIT = 2147483647;
// No character of a text makes more than this many bytes of its encoded
// line (a one-digit number makes its 8 bytes and its constant's count and
// type, a diamond a statement's header) or of the long names it enters.
constexpr uint64_t TOKENISED_BYTES_PER_CHAR = 64;
// The record's header and the margins the tokeniser keeps.
constexpr uint64_t TOKENISING_MARGIN = 1024;
constexpr uint8_t APL_RIGHT_PAREN = token_character(TOKEN_RIGHT_PAREN);
constexpr const char* EVALUATED_INPUT_PROMPT = "⎕:";

// Task-area words while evaluated input is prompted for.
constexpr uint16_t PROMPT_SESSION = 2;
constexpr uint16_t NEWLINE_SUPPRESSED = 2;

// `assign_flags` bits that a failed tokenising of a text clears.
constexpr uint8_t ASSIGN_RESTRICTIONS = 3;

// The sub-blocks of the execute-controlled result: an integer scalar, the
// event type (an integer vector of two), an empty integer matrix and an
// empty character vector.
constexpr uint64_t INT_SCALAR_BYTES = 24;
constexpr uint64_t EVENT_PAIR_BYTES = 40;
constexpr uint64_t EMPTY_MATRIX_BYTES = 32;
constexpr uint64_t EMPTY_TEXT_BYTES = 24;
constexpr unsigned EC_RESULT_ITEMS = 3;

// ------------------------------------------------------------ the outcome

StackItem& outcome_value(Workspace* ws) { return ws_item(ws, EC_VALUE_POS); }

void set_outcome_event(uint16_t event_class, uint16_t event_subclass, Workspace* ws) {
    ws_store<uint16_t>(ws, EC_EVENT_POS, event_class);
    ws_store<uint16_t>(ws, EC_EVENT_POS + 2, event_subclass);
}

// The outcome's value or report: block `b`, which no one else owns now.  An
// outcome still kept from earlier text, whose result could not be made (WS
// FULL), is freed first.
void keep_outcome_block(uint64_t b, Workspace* ws) {
    if (outcome_value(ws).value != 0) free_block(outcome_value(ws).value, ws);
    outcome_value(ws) = StackItem{TAG_OWNS, 0, {}, 0};
    adopt_block(EC_VALUE_POS, b, ws);
}

// The error of execute-controlled text becomes its outcome: the event type
// and the captured report.
void keep_error_outcome(Workspace* ws) {
    set_outcome_event(ws->event_class, ws->event_subclass, ws);
    set_event(ws, EVENT_NONE);
    if (ws->error_info != 0) {
        keep_outcome_block(ws->error_info, ws);
        ws->error_info = 0;
    }
}

// Writes a sub-block of the result at `at`, its shape and data zero.
void write_sub_block(uint64_t at, uint64_t size, uint8_t type, uint16_t rank_field, Workspace* ws) {
    std::memset(ws_ptr(ws, at), 0, size);
    set_block_size(ws, at, size);
    array_type(ws, at) = type;
    array_rank_field(ws, at) = rank_field;
}

void write_int_scalar(uint64_t at, int64_t v, Workspace* ws) {
    write_sub_block(at, INT_SCALAR_BYTES, TYPE_INT, 0, ws);
    ws_store<int64_t>(ws, at + ARRAY_SHAPE, v);
}

// The end of execute-controlled text, its outcome kept and its result slot
// dropped: the executor's next state.
int end_of_controlled_text(Workspace* ws) {
    outcome_value(ws) = StackItem{};
    top_item(ws).subtag = 0;
    ws->alloc_flags &= uint8_t(~AF_EXECUTE_CONTROLLED);
    return ws->result_register.tag == TAG_NESTED_RUN ? STATE_DONE : STATE_FUNCTION_RESULT;
}

// ⎕TF's result from the outcome of its text (see RESULT_SLOT_TRANSFER_FORM);
// the call's right argument, the text, lies 32 bytes above the stack top.
int make_transfer_form_result(unsigned code, Workspace* ws) {
    uint64_t kept = outcome_value(ws).value;
    // The result is the one block made: a copy of the value, or the name
    // the text assigned, which is no longer than the text.
    bool named = code == EC_ASSIGNED_VALUE || code == EC_NO_VALUE;
    uint64_t result_bytes = code == EC_VALUE && kept != 0 ? block_size(ws, kept)
                            : named ? ARRAY_SHAPE + 8 + array_element_count(ws, item_value_block(ws->stack_top + 32, ws))
                                    : ARRAY_SHAPE + 8;
    compact_heap_when_short(new_block_room(result_bytes), ws);
    kept = outcome_value(ws).value;
    if (code == EC_VALUE && kept != 0) {
        uint64_t bytes = block_size(ws, kept) - BLOCK_HEADER_BYTES;
        push_new_block_item(bytes, ws);
        uint64_t b = top_item(ws).value;
        std::memcpy(ws_ptr(ws, b + BLOCK_DATA), ws_ptr(ws, outcome_value(ws).value + BLOCK_DATA), bytes);
    } else {
        std::vector<uint8_t> name;
        if (named) {
            uint64_t text = item_value_block(ws->stack_top + 32, ws);
            const uint8_t* c = array_data(ws, text);
            uint64_t n = array_element_count(ws, text), i = 0;
            while (i < n && c[i] == APL_BLANK) ++i;
            for (; i < n && c[i] != APL_BLANK && c[i] != token_character(TOKEN_ASSIGN); ++i) name.push_back(c[i]);
        }
        uint64_t* shape = alloc_array(name.size(), 4, TYPE_CHAR, 0, ws);
        shape[0] = name.size();
        if (!name.empty()) std::memcpy(array_data(ws, new_array_block(ws)), name.data(), name.size());
    }
    if (outcome_value(ws).value != 0) free_block(outcome_value(ws).value, ws);
    return end_of_controlled_text(ws);
}

// Builds the three-item result of execute-controlled text with return code
// `code` in place of the result slot on top of the stack.
int make_ec_result(unsigned code, int64_t line, Workspace* ws) {
    end_controlled_interrupts_off(ws);
    if (code != EC_ERROR) set_outcome_event(0, 0, ws);
    bool transfer_form = top_item(ws).subtag == RESULT_SLOT_TRANSFER_FORM;
    drop_items(1, ws);
    if (transfer_form) return make_transfer_form_result(code, ws);
    uint64_t kept = outcome_value(ws).value;
    uint64_t third = code == EC_BRANCH                          ? INT_SCALAR_BYTES
                     : code == EC_NO_VALUE || code == EC_ESCAPE ? EMPTY_MATRIX_BYTES
                     : kept != 0                               ? block_size(ws, kept)
                                                               : EMPTY_TEXT_BYTES;
    // The result is the one block made.
    compact_heap_when_short(
        new_block_room(ARRAY_SHAPE + 8 + 8 * EC_RESULT_ITEMS + INT_SCALAR_BYTES + EVENT_PAIR_BYTES + third), ws);
    alloc_array(EC_RESULT_ITEMS, 4, TYPE_NESTED, INT_SCALAR_BYTES + EVENT_PAIR_BYTES + third, ws)[0] = EC_RESULT_ITEMS;
    uint64_t result = new_array_block(ws);
    uint64_t table = result + ws->new_data_offset;
    uint64_t at = ws->new_extra_offset;
    uint64_t offsets[EC_RESULT_ITEMS] = {at, at + INT_SCALAR_BYTES, at + INT_SCALAR_BYTES + EVENT_PAIR_BYTES};
    for (unsigned i = 0; i < EC_RESULT_ITEMS; ++i) ws_store<uint64_t>(ws, table + 8 * i, offsets[i]);

    write_int_scalar(result + offsets[0], code, ws);
    uint64_t pair = result + offsets[1];
    write_sub_block(pair, EVENT_PAIR_BYTES, TYPE_INT, 4, ws);
    ws_store<uint64_t>(ws, pair + ARRAY_SHAPE, 2);
    ws_store<int64_t>(ws, pair + ARRAY_SHAPE + 8, ws_load<uint16_t>(ws, EC_EVENT_POS));
    ws_store<int64_t>(ws, pair + ARRAY_SHAPE + 16, ws_load<uint16_t>(ws, EC_EVENT_POS + 2));

    uint64_t value = result + offsets[2];
    kept = outcome_value(ws).value;
    if (code == EC_BRANCH) {
        write_int_scalar(value, line, ws);
    } else if (code == EC_NO_VALUE || code == EC_ESCAPE) {
        write_sub_block(value, EMPTY_MATRIX_BYTES, TYPE_INT, 8, ws);
    } else if (kept != 0) {
        std::memcpy(ws_ptr(ws, value), ws_ptr(ws, kept), block_size(ws, kept));
        block_kind(ws, value) = 0;
        block_flags(ws, value) = 0;
    } else {
        write_sub_block(value, EMPTY_TEXT_BYTES, TYPE_CHAR, 4, ws);
    }
    if (kept != 0) free_block(kept, ws);
    return end_of_controlled_text(ws);
}

// ------------------------------------------------------------ levels

void finish_open_definition(Workspace* ws) {
    if (ws->state_flags & SF_DEFINING) finish_function_definition(ws);
}

// Leaves levels of executed text down to and including the newest one run
// in `mode`.
void unwind_to_text_of_mode(uint8_t mode, Workspace* ws) {
    while (ws->state_flags & SF_EXECUTING_TEXT) {
        uint8_t running = execution_of_text_mode(ws);
        finish_open_definition(ws);
        leave_executed_text_level(ws);
        if (running == mode) return;
    }
}

// The result on top of the stack takes the place of the result slot below it.
void place_over_result_slot(Workspace* ws) {
    uint64_t slot = ws->stack_top + 16;
    if (item_owns(ws_item(ws, slot)) && ws_item(ws, slot).value != 0) free_block(ws_item(ws, slot).value, ws);
    pop_item_over_next(ws);
}

// Text that ran nothing (empty, a comment, a system command): its result is
// the session output it made, or for execute-controlled text return code 3.
int finish_without_value(uint8_t mode, Workspace* ws) {
    if (mode == EXECUTE_CONTROLLED) return make_ec_result(EC_NO_VALUE, 0, ws);
    capture_result(ws);
    place_over_result_slot(ws);
    return STATE_FUNCTION_RESULT;
}

// ------------------------------------------------------------ running text

void run_text(uint64_t argument, Workspace* ws);


// Tokenising the text failed (the tokeniser has reported, unless a trap is
// in force): the frame is popped, and the error either runs the alternate
// of ⎕EA, makes ⎕EC's result, or is raised again where the text was
// executed.
[[noreturn]] void tokenising_failed(Workspace* ws) {
    finish_open_definition(ws);
    free_block(ws->line_under_construction, ws);
    ws->line_under_construction = 0;
    ws->error_line = uint16_t(ws->line_number);
    ws->alloc_flags &= uint8_t(~(AF_EXECUTE_STARTING | AF_EXECUTE_CONTROLLED));
    assign_flags(ws) &= uint8_t(~ASSIGN_RESTRICTIONS);
    ws->state_flags &= uint16_t(~(SF_TRANSIENT | SF_PICTURE_MODE));
    uint8_t traps = ws->trap_flags;
    uint8_t mode = execution_of_text_mode(ws);
    uint16_t event_class = ws->event_class;
    uint16_t event_subclass = ws->event_subclass;
    pop_si_frame(ws);
    clear_error_info(ws);
    ws->event_class = event_class;
    ws->event_subclass = event_subclass;
    if (traps & TRAP_EXECUTE_ALTERNATE) {
        if (mode != EXECUTE_ALTERNATE) unwind_to_text_of_mode(EXECUTE_ALTERNATE, ws);
        throw AlternateJump{};
    }
    if (!(traps & TRAP_EXECUTE_CONTROLLED)) {
        // The report has been shown by the tokeniser.
        ws->state_flags |= SF_REPORTING;
        handle_error(ws->error_code, 0, ws->error_code, nullptr, ws);
    }
    keep_error_outcome(ws);
    if (mode != EXECUTE_CONTROLLED) unwind_to_text_of_mode(EXECUTE_CONTROLLED, ws);
    throw ExecutorJump{make_ec_result(EC_ERROR, 0, ws) + 1};
}

bool starts_with_command(uint64_t text, uint64_t length, Workspace* ws) {
    const uint8_t* c = array_data(ws, text);
    uint64_t i = 0;
    while (i < length && is_blank_char(c[i])) ++i;
    return i < length && c[i] == APL_RIGHT_PAREN;
}

// Runs the character argument at `argument` (the steps after the check of
// its type): the text is tokenised under a new execute frame and left
// waiting for the function-result state.
void run_text(uint64_t argument, Workspace* ws) {
    uint64_t text = item_value_block(argument, ws);
    if (array_rank(ws, text) > 1) rank_error(ws);
    uint64_t length = array_element_count(ws, text);
    if (length > TEXT_LENGTH_LIMIT) system_limit_error_8(ws);
    uint8_t mode = execute_mode(ws);
    if (length == 0) {
        finish_without_value(mode, ws);
        return;
    }
    // Interrupts are not taken inside execute-controlled text.
    if (mode == EXECUTE_CONTROLLED && ws->interrupt_setting != 0) {
        ws->trap_flags |= TRAP_INTERRUPTS_OFF;
        ws->interrupt_setting = 0;
    }
    // The output of a system command executed for a value is that value.
    if (mode == EXECUTE_PRIMITIVE && starts_with_command(text, length, ws) &&
        item_class(ws->result_register) != CLASS_STATEMENT_START)
        task_services().start_output_capture(task_services().task);
    caller_line_index(ws) =
        class_being_defined(ws) || ws->current_line == 0 ? 0 : ws_load<uint16_t>(ws, ws->current_line + LR_NESTING);

    ws->alloc_flags |= AF_EXECUTE_STARTING;
    uint32_t traps = trap_word(ws);
    uint16_t flags = push_execute_frame(ws);
    uint64_t frame_link = ws->si_top;
    set_trap_word(ws, traps);
    ws->alloc_flags &= uint8_t(~(AF_EXECUTE_STARTING | AF_EXECUTE_CONTROLLED));
    execution_of_text_mode(ws) = mode;
    if (mode == EXECUTE_ALTERNATE)
        ws->trap_flags = uint8_t((ws->trap_flags | TRAP_EXECUTE_ALTERNATE) & ~TRAP_EXECUTE_CONTROLLED);
    else if (mode == EXECUTE_CONTROLLED)
        ws->trap_flags = uint8_t((ws->trap_flags | TRAP_EXECUTE_CONTROLLED) & ~TRAP_EXECUTE_ALTERNATE);
    ws->state_flags = uint16_t(flags | SF_EXECUTING_TEXT);

    int tokenised = TOKENISE_NOTHING;
    try {
        text = item_value_block(argument, ws);
        tokenised = tokenise_line(array_data(ws, text), length, ws);
    } catch (const TokeniserJump&) {
        tokenising_failed(ws);
    }
    if (tokenised == TOKENISE_READY) {
        ws_store<uint16_t>(ws, ws->line_under_construction + LR_NESTING, caller_line_index(ws));
        ws->aux_flags |= AUX_LINE_WAITING;
        return;
    }
    finish_open_definition(ws);
    free_block(ws->line_under_construction, ws);
    ws->line_under_construction = 0;
    // A command that cleared the state indicator (SIC, RESET) took this
    // frame with it, and the statement that executed the text: nothing is
    // left to give a result to, and the line is over.
    if (ws->si_top != frame_link) abandon_to_immediate(ws);
    execute_done(ws);
}

// ------------------------------------------------------------ evaluated input

void prompt_for_input(Workspace* ws) {
    if (ws->state_flags & SF_DEFINING) {
        print_bracketed_line_number(definition_line_number(ws), ws);
        print_blank(ws);
        return;
    }
    end_line_if_started(ws);
    std::vector<uint8_t> prompt = utf8_to_apl(EVALUATED_INPUT_PROMPT);
    print_chars(prompt.data(), prompt.size(), ws);
    print_newline(ws);
    TaskArea& area = task_area(ws);
    area.newline_suppression = NEWLINE_SUPPRESSED;
    area.prompt_word = PROMPT_SESSION;
    print_prompt(ws);
}

bool read_input(std::vector<uint8_t>& line, Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_INTERRUPTED);
    const TaskServices& task = task_services();
    task.flush_output(task.task);
    uint32_t flags = 0;
    line.clear();
    bool read = task.read_line(task.task, line, flags);
    TaskArea& area = task_area(ws);
    area.prompt_word = 0;
    area.newline_suppression = 0;
    if (read && line.size() > INPUT_LINE_READ_LIMIT) line.resize(INPUT_LINE_READ_LIMIT);
    return read;
}

}  // namespace

void run_alternate(Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_REPORTING);
    ws->trap_flags &= uint8_t(~TRAP_EXECUTE_ALTERNATE);
    execute_mode(ws) = EXECUTE_PRIMITIVE;
    uint64_t left = ws->stack_top + 16;
    if (array_type(ws, item_value_block(left, ws)) != TYPE_CHAR) domain_error(ws);
    run_text(left, ws);
}

uint16_t push_execute_frame(Workspace* ws) {
    ws->member_object = ws->current_class;
    push_si_frame(EXECUTE_FRAME_ROOM, EXECUTE_FRAME_RECORDS, ws);
    frame_kind(ws) = FRAME_KIND_EXECUTE;
    ws->current_function_token = NO_FUNCTION_TOKEN;
    execution_of_text_mode(ws) = 0;
    ws->state_flags = uint16_t((ws->state_flags | SF_EVALUATED_INPUT | SF_IMMEDIATE) &
                               ~(SF_EXECUTING_TEXT | SF_FIRST_INTERRUPT));
    return ws->state_flags;
}

void execute_text(uint64_t argument, Workspace* ws) {
    task_services().free_output_capture(task_services().task);
    if (assign_flags(ws) & ASSIGN_TARGET_SELECTING) domain_error(ws);
    if (array_type(ws, item_value_block(argument, ws)) == TYPE_CHAR) {
        run_text(argument, ws);
        return;
    }
    // Not a text: the argument is the result.
    StackItem& value = ws_item(ws, argument);
    StackItem& slot = top_item(ws);
    slot.tag = value.tag;
    slot.subtag = value.subtag;
    slot.value = value.value;
    if (item_owns(value)) adopt_block(ws->stack_top, value.value, ws);
    value.tag = 0;
}

void execute_text_nested(uint64_t argument, Workspace* ws) { run_text(argument, ws); }

void compact_heap_for_text(uint64_t argument, Workspace* ws) {
    uint64_t text = item_value_block(argument, ws);
    uint64_t chars = array_element_count(ws, text);
    // A system command may need any room: for it the holes are closed as
    // before any text.
    if (array_type(ws, text) == TYPE_CHAR && starts_with_command(text, chars, ws)) {
        compact_heap(ws);
        return;
    }
    compact_heap_when_short(room_for(chars, TOKENISED_BYTES_PER_CHAR) + TOKENISING_MARGIN, ws);
}

void prim_execute(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (array_type(ws, right) == TYPE_NESTED) domain_error(ws);
    push_new_item(0, 0, 0, ws);
    compact_heap_for_text(ws->stack_top + 48, ws);
    ws->alloc_flags &= uint8_t(~AF_EXECUTE_CONTROLLED);
    execute_mode(ws) = EXECUTE_PRIMITIVE;
    execute_text(ws->stack_top + 48, ws);
}

int evaluated_input_step(Workspace* ws) {
    if (ws->trap_flags & TRAP_EXECUTE_CONTROLLED) value_error(ws);
    ws->state_flags &= uint16_t(~SF_INTERRUPTED);
    push_execute_frame(ws);
    ws->state_flags &= uint16_t(~SF_LOCKED);
    execution_of_text_mode(ws) = EXECUTE_EVALUATED_INPUT;
    return evaluated_input_loop(ws);
}

int end_of_executed_text(Workspace* ws) {
    uint64_t top = ws->stack_top;
    if (item_class(top_item(ws)) != CLASS_ARRAY || !is_statement_marker(ws_item(ws, top + 16))) syntax_error_misplaced(ws);
    // A name's value is taken now: the name may mean something else where
    // the value goes.
    if (!item_owns(top_item(ws))) check_item_value(top, ws);
    StackItem value = top_item(ws);
    bool has_value = item_owns(value) && value.value != 0;
    uint16_t flags = ws->state_flags;
    uint8_t mode = execution_of_text_mode(ws);
    if (mode == EXECUTE_CONTROLLED && has_value) {
        keep_outcome_block(value.value, ws);
        top_item(ws).tag = 0;
    }
    free_block(ws->current_line, ws);
    ws->current_line = 0;
    pop_si_frame(ws);

    if (!(ws->state_flags & SF_IMMEDIATE) && ws->line_number < 0) {
        // The function that executed the text was redefined meanwhile: its
        // statement is given up and it ends.
        if (mode != EXECUTE_CONTROLLED && has_value) free_block(value.value, ws);
        discard_to_marker(ws);
        free_block(ws->current_line, ws);
        ws->current_line = 0;
        return STATE_END_LINE;
    }
    if (!(flags & SF_EXECUTING_TEXT)) {
        ws->result_register = StackItem{value.tag, value.subtag, {}, value.value};
        if (has_value) adopt_block(RESULT_REGISTER_POS, value.value, ws);
        return STATE_SHIFT;
    }
    if (mode == EXECUTE_CONTROLLED) {
        unsigned code = !has_value ? EC_NO_VALUE : value.subtag & SUBTAG_ASSIGNED ? EC_ASSIGNED_VALUE : EC_VALUE;
        return make_ec_result(code, 0, ws);
    }
    StackItem& slot = top_item(ws);
    slot.tag = value.tag;
    slot.subtag = value.subtag;
    slot.value = value.value;
    if (has_value) adopt_block(ws->stack_top, value.value, ws);
    return STATE_FUNCTION_RESULT;
}

int execute_done(Workspace* ws) {
    if (!(ws->state_flags & SF_EXECUTING_TEXT)) return evaluated_input_loop(ws);
    uint8_t mode = execution_of_text_mode(ws);
    pop_si_frame(ws);
    return finish_without_value(mode, ws);
}

int evaluated_input_loop(Workspace* ws) {
    std::vector<uint8_t> line;
    while (!(ws->state_flags & SF_EXECUTING_TEXT)) {
        if (!(ws->state_flags & SF_EVALUATED_INPUT)) return STATE_DONE;
        prompt_for_input(ws);
        int outcome;
        do {
            if (!read_input(line, ws)) {
                pop_si_frame(ws);
                raise_with_event(ERR_INTERRUPT, EVENT_INTERRUPT, ws);
            }
            ws->column = 0;
            try {
                outcome = tokenise_typed_line(line.data(), line.size(), ws);
            } catch (const TokeniserJump&) {
                outcome = TOKENISE_NOTHING;
            }
            if (outcome == TOKENISE_READY) return STATE_START_LINE;
        } while (outcome == TOKENISE_READ_NEXT);
    }
    domain_error(ws);
}

void leave_executed_text_level(Workspace* ws) {
    // The level's items lie above its statement marker, pushed when its
    // line starts; a WS FULL on pushing that marker leaves nothing above
    // the frame's records, and the marker found below would be the
    // caller's, past the frame.  A system command the text runs as it is
    // read works before the line starts, so what it has pushed stands on
    // the records with no marker under it.
    uint64_t frame = ws->si_top - SI_FRAME_BYTES;
    uint64_t records = frame - SI_RECORD_BYTES * ws_load<uint16_t>(ws, frame + SIF_RECORD_COUNT);
    if (ws->stack_top < records) discard_to_marker_above(records, ws);
    free_block(ws->current_line, ws);
    ws->current_line = 0;
    pop_si_frame(ws);
}

void unwind_executed_text(Workspace* ws) {
    task_services().free_output_capture(task_services().task);
    finish_open_definition(ws);
    while (ws->state_flags & SF_EXECUTING_TEXT) {
        pop_si_frame(ws);
        discard_to_marker(ws);
        free_block(ws->current_line, ws);
        ws->current_line = 0;
        ws->state_flags &= uint16_t(~(SF_FIRST_INTERRUPT | SF_REPORTING));
        finish_open_definition(ws);
    }
}

void execute_trap(Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_REPORTING);
    if (ws->trap_flags & TRAP_EXECUTE_ALTERNATE) {
        unwind_to_text_of_mode(EXECUTE_ALTERNATE, ws);
        throw AlternateJump{};
    }
    keep_error_outcome(ws);
    unwind_to_text_of_mode(EXECUTE_CONTROLLED, ws);
    throw ExecutorJump{make_ec_result(EC_ERROR, 0, ws) + 1};
}

bool branch_out_of_executed_text(int64_t target, int& state, Workspace* ws) {
    while (ws->state_flags & SF_EVALUATED_INPUT) {
        if (!(ws->state_flags & SF_EXECUTING_TEXT)) {
            // The branch took its statement's marker: the no-value result
            // stands on a new one, as a statement's value does.
            push_statement_marker(ws);
            push_new_item(TAG_VALUE, SUBTAG_NO_VALUE, 0, ws);
            state = STATE_END_STATEMENT;
            return true;
        }
        uint8_t mode = execution_of_text_mode(ws);
        finish_open_definition(ws);
        free_block(ws->current_line, ws);
        ws->current_line = 0;
        pop_si_frame(ws);
        if (mode == EXECUTE_CONTROLLED) {
            state = make_ec_result(EC_BRANCH, target, ws);
            return true;
        }
        discard_to_marker(ws);
        if (state_indicator_empty(ws)) {
            state = STATE_END_LINE;
            return true;
        }
    }
    return false;
}

int ec_result_escape(Workspace* ws) {
    unwind_to_text_of_mode(EXECUTE_CONTROLLED, ws);
    return make_ec_result(EC_ESCAPE, 0, ws);
}

void capture_result(Workspace* ws) {
    const TaskServices& task = task_services();
    const uint8_t* text = nullptr;
    size_t n = 0;
    if (!task.captured_output(task.task, text, n)) {
        alloc_array(0, 4, TYPE_INT, 0, ws)[0] = 0;
        top_item(ws).subtag = 0;
        return;
    }
    if (n != 0 && text[n - 1] == APL_CARRIAGE_RETURN) --n;
    alloc_array(int64_t(n), 4, TYPE_CHAR, 0, ws)[0] = n;
    // The allocation leaves the task's capture where it was.
    std::memcpy(array_data(ws, new_array_block(ws)), text, n);
    top_item(ws).subtag = 0;
    task.free_output_capture(task.task);
}
