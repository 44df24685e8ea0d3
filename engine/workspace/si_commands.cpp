// State-indicator display and clearing.
#include "engine/workspace/si_commands.h"

#include "common/apl_chars.h"
#include "engine/core/calls.h"
#include "engine/core/execute.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/number_text.h"
#include "engine/core/object_hooks.h"
#include "engine/core/session_output.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_services.h"
#include "engine/sysfns/argument_routines.h"

namespace {

constexpr unsigned TAB_STOP = 8;
constexpr uint8_t APL_STAR = 80;
constexpr unsigned PENDING_TEXT_INDENT = 7;
constexpr uint16_t LEVEL_HIDDEN = SF_EXECUTING_TEXT | SF_EVALUATED_INPUT;

// One level: its function, line and state as the record or a frame keeps
// them.
struct SILevel {
    uint64_t function;     // symbol entry or localisation record; 0: immediate
    uint16_t token;
    int32_t line_number;
    uint16_t state_flags;
    uint64_t line;         // the line record it runs
    uint32_t tokens_read;
    uint64_t frame;        // the frame its call pushed (its locals), 0 when none
    uint64_t object;       // the class or instance it runs in, 0 when none
};

uint16_t function_token(uint64_t function, uint16_t token, Workspace* ws) {
    if (token == NO_FUNCTION_TOKEN && function != 0) return ws_load<uint16_t>(ws, function + LREC_TOKEN);
    return token;
}

void print_symbol(uint16_t token, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH];
    unsigned n = symbol_name(token_position(token), name, MAX_NAME_LENGTH, ws);
    print_chars(name, n, ws);
}

void pad_to_tab_stop(Workspace* ws) {
    unsigned column = ws->column;
    unsigned blanks = TAB_STOP - column % TAB_STOP;
    for (unsigned i = 0; i < blanks; ++i) print_blank(ws);
}

void print_heading(const SILevel& level, bool star, Workspace* ws) {
    end_line_if_started(ws);
    // A method is named with its class, as the error report names it.
    if (level.object != 0 && object_routines.class_name_token)
        if (uint16_t token = object_routines.class_name_token(level.object, ws)) {
            print_symbol(token, ws);
            print_char(APL_POINT, ws);
        }
    print_symbol(function_token(level.function, level.token, ws), ws);
    print_char(APL_LEFT_BRACKET, ws);
    uint8_t digits[NUMBER_TEXT_MAX];
    print_chars(digits, format_integer(level.line_number, digits), ws);
    print_char(APL_RIGHT_BRACKET, ws);
    if (star) {
        print_blank(ws);
        print_char(APL_STAR, ws);
    }
    pad_to_tab_stop(ws);
}

void print_local_names(const SILevel& level, Workspace* ws) {
    uint64_t frame = level.frame;
    if (frame == 0) return;
    unsigned count = frame_record_count(ws, frame);
    // A method's call keeps its name's own meaning in its last name record:
    // no local name of the method.
    uint64_t method_record = 0;
    if (level.object != 0) {
        for (unsigned i = 0; i < count; ++i)
            if (ws_load<uint8_t>(ws, frame_record(frame, i) + LREC_KIND) == LREC_NAME)
                method_record = frame_record(frame, i);
        if (method_record != 0 &&
            ws_load<uint16_t>(ws, method_record + LREC_TOKEN) != function_token(level.function, level.token, ws))
            method_record = 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        uint64_t record = frame_record(frame, i);
        uint8_t kind = ws_load<uint8_t>(ws, record + LREC_KIND);
        if (kind == LREC_CONTROL || kind == LREC_EMPTY || record == method_record) continue;
        print_symbol(ws_load<uint16_t>(ws, record + LREC_TOKEN), ws);
        pad_to_tab_stop(ws);
    }
}

// The header record a level runs: the meaning its function's name had at
// that level.  A name localised since (as a newer level's argument, local or
// label, or a method's name given to the method) keeps that meaning in the
// oldest newer frame that localised it; one a function localised itself is
// its own record.  0 when the name no longer holds a function there.
uint64_t level_header(const SILevel& level, Workspace* ws) {
    uint64_t meaning = level.function;
    if (meaning == 0) return 0;
    if (meaning < ws->stack_top) {
        uint16_t token = function_token(level.function, level.token, ws);
        for (uint64_t frame = newest_si_frame(ws); frame != 0 && frame != level.frame;
             frame = older_si_frame(frame, ws)) {
            unsigned count = frame_record_count(ws, frame);
            for (unsigned i = 0; i < count; ++i) {
                uint64_t record = frame_record(frame, i);
                if (ws_load<uint8_t>(ws, record + LREC_KIND) == LREC_NAME &&
                    ws_load<uint16_t>(ws, record + LREC_TOKEN) == token)
                    meaning = record;
            }
        }
    }
    if (!is_defined_function_class(uint8_t(ws_load<uint8_t>(ws, meaning + LREC_CLASS) & ~NC_SHADOWED))) return 0;
    return ws_load<uint64_t>(ws, meaning + LREC_VALUE);
}

void print_marked_line(uint64_t line, uint32_t mark, Workspace* ws) {
    ws->caret_column = 0;
    list_function_line(line, mark, false, ws);
    if (ws->caret_column != 0) {
        for (unsigned i = 0; i < ws->caret_column; ++i) print_blank(ws);
        print_utf8("^", ws);
        print_newline(ws);
    }
}

// A level's line: a pendent level's is the copy its frame keeps, so that a
// function redefined since shows the line as it ran; a suspended level's
// copy is gone, and its line is read from the definition it runs.  Only
// the newest level's error position is known.
void print_level_line(const SILevel& level, bool newest, Workspace* ws) {
    bool suspended = level.state_flags & SF_IMMEDIATE;
    uint64_t line = suspended ? 0 : level.line;
    if (line == 0 && level.line_number >= 1) {
        uint64_t header = level_header(level, ws);
        if (header != 0) line = function_line_record(ws, header, uint64_t(level.line_number));
    }
    if (line == 0) return;
    end_line_if_started(ws);
    print_marked_line(line, newest && suspended ? ws->error_statement : 0, ws);
}

// The text a level was executing when it called the level above it: the
// line typed at the session, or executed or evaluated text.
void print_pending_text(const SILevel& level, Workspace* ws) {
    if (level.line == 0) return;
    end_line_if_started(ws);
    print_char(APL_STAR, ws);
    for (unsigned i = 0; i < PENDING_TEXT_INDENT; ++i) print_blank(ws);
    print_marked_line(level.line, 0, ws);
}

SILevel level_of_frame(uint64_t frame, uint64_t locals, Workspace* ws) {
    SILevel l{};
    l.function = ws_load<uint64_t>(ws, frame + SIF_CURRENT_FUNCTION);
    l.token = ws_load<uint16_t>(ws, frame + SIF_FUNCTION_TOKEN);
    l.line_number = ws_load<int32_t>(ws, frame + SIF_LINE_NUMBER);
    l.state_flags = ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS);
    l.line = ws_load<uint64_t>(ws, frame + SIF_CURRENT_LINE);
    l.tokens_read = ws_load<uint32_t>(ws, frame + SIF_TOKENS_READ);
    l.frame = locals;
    l.object = ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS);
    return l;
}

int limited(const CommandCall& call, unsigned mode, Workspace* ws) {
    display_state_indicator(call.number, mode, ws);
    return COMMAND_DONE;
}

}  // namespace

void display_state_indicator(uint64_t levels, unsigned mode, Workspace* ws) {
    if (levels == 0 || ws->current_function == 0 || state_indicator_empty(ws)) return;
    SILevel level{ws->current_function, ws->current_function_token, ws->line_number,  ws->state_flags, ws->current_line,
                  ws->tokens_read,      newest_si_frame(ws),        ws->current_class};
    bool with_lines = mode & SI_WITH_LINES;
    uint64_t shown = 0;
    for (bool newest = true;; newest = false) {
        bool hidden = level.state_flags & LEVEL_HIDDEN;
        // The newest level's text in hand is the command's own.
        if (with_lines && !newest && (hidden || (level.state_flags & SF_IMMEDIATE))) print_pending_text(level, ws);
        if (!hidden) {
            bool star = (level.state_flags & SF_IMMEDIATE) && !(mode & SI_NO_STAR);
            print_heading(level, star, ws);
            if (mode & SI_NAMES) print_local_names(level, ws);
            end_line_if_started(ws);
            if (with_lines) print_level_line(level, newest, ws);
            if (++shown == levels) return;
        }
        uint64_t frame = level.frame;
        if (frame == 0) return;
        uint64_t older = older_si_frame(frame, ws);
        level = level_of_frame(frame, older, ws);
        if (level.function == 0) {
            // The session line that made the oldest call.
            if (with_lines) print_pending_text(level, ws);
            return;
        }
    }
}

int cmd_si(const CommandCall&, Workspace* ws) {
    display_state_indicator(UINT64_MAX, SI_PLAIN, ws);
    return COMMAND_DONE;
}
int cmd_si_limited(const CommandCall& call, Workspace* ws) { return limited(call, SI_PLAIN, ws); }

int quad_si(Workspace* ws) {
    task_services().start_output_capture(task_services().task);
    display_state_indicator(UINT64_MAX, SI_PLAIN, ws);
    capture_result(ws);
    return niladic_result(ws);
}
int cmd_sis(const CommandCall&, Workspace* ws) {
    display_state_indicator(UINT64_MAX, SI_LINES, ws);
    return COMMAND_DONE;
}
int cmd_sis_limited(const CommandCall& call, Workspace* ws) { return limited(call, SI_LINES, ws); }
int cmd_siv(const CommandCall&, Workspace* ws) {
    display_state_indicator(UINT64_MAX, SI_NAMES, ws);
    return COMMAND_DONE;
}
int cmd_siv_limited(const CommandCall& call, Workspace* ws) { return limited(call, SI_NAMES, ws); }

int cmd_siclear(const CommandCall&, Workspace* ws) {
    task_services().free_output_capture(task_services().task);
    clear_state_indicator(-1, ws);
    return COMMAND_DONE;
}

int cmd_siclear_levels(const CommandCall& call, Workspace* ws) {
    task_services().free_output_capture(task_services().task);
    clear_state_indicator(int64_t(call.number), ws);
    return COMMAND_DONE;
}
