// Session output: the one path of every character the interpreter shows,
// with the column and line keeping, the line breaks at ⎕PW and the routing
// to the session, the capture, the free-workspace buffer or nowhere.
#include "engine/core/session_output.h"

#include <vector>

#include "common/char_tables.h"
#include "engine/core/interrupts.h"
#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_services.h"

const uint8_t SESSION_PROMPT[PROMPT_LENGTH + 1] = {PROMPT_LENGTH, APL_BLANK, APL_BLANK, APL_BLANK,
                                                   APL_BLANK,     APL_BLANK, APL_BLANK};

namespace {

bool prompt_showing(Workspace* ws) { return task_area(ws).prompt_word != 0; }

// Output that is only counted: count-only mode, and every line but the
// target line in target-line mode.
bool only_counted(Workspace* ws) {
    uint8_t flags = ws->output_flags;
    if (flags & OF_COUNT_ONLY) return true;
    return (flags & OF_TARGET_LINE) && int64_t(ws->output_line_count) != int64_t(ws->saved_line);
}

// Ends the line at the print width and indents the continuation.  The column
// is set here whatever the route did with the carriage return (a dropped one
// leaves it untouched), so the indent never meets the width again.
void break_line(Workspace* ws) {
    ++ws->output_line_count;
    emit_char_unwrapped(APL_CARRIAGE_RETURN, ws);
    ws->column = 0;
    print_counted_string(SESSION_PROMPT, ws);
}

}  // namespace

void print_char(uint8_t c, Workspace* ws) {
    if (ws->state_flags & SF_PICTURE_MODE) {
        if (c == APL_CARRIAGE_RETURN) {
            ws->column = 0;
            ++ws->output_line_count;
        } else {
            store_output_char(c, ws);
        }
        return;
    }
    if (c == APL_IGNORED_CHAR) return;
    if (c == APL_CARRIAGE_RETURN) {
        ws->column = 0;
        ++ws->output_line_count;
    } else if (!(ws->output_flags & OF_NO_WRAP) && ws->column >= print_width(ws) && output_folded(ws)) {
        break_line(ws);
    }
    emit_char_unwrapped(c, ws);
}

void emit_char_unwrapped(uint8_t c, Workspace* ws) {
    if (only_counted(ws)) {
        count_output_char(c, ws);
    } else if (ws->output_flags & OF_TO_BUFFER) {
        store_output_char(c, ws);
    } else {
        send_raw_char(c, ws);
    }
}

void print_chars(const uint8_t* text, size_t count, Workspace* ws) {
    for (size_t i = 0; i < count; ++i) print_char(text[i], ws);
}

void print_counted_string(const uint8_t* s, Workspace* ws) { print_chars(s + 1, s[0], ws); }

void print_pending_text(Workspace* ws) {
    uint16_t length = text_buffer_length(ws);
    constexpr uint16_t NO_BREAK_STATES = SF_INTERRUPTED | SF_CAPTURE_OVERFLOWED | SF_PICTURE_MODE;
    // A break at or before the indent would only add an empty line: a text
    // that long is broken inside by print_char instead.
    if (!(ws->state_flags & NO_BREAK_STATES) && !(ws->output_flags & OF_NO_WRAP) && output_folded(ws) &&
        ws->column > PROMPT_LENGTH && int(ws->column) + length >= print_width(ws)) {
        print_newline(ws);
        print_prompt(ws);
    }
    print_chars(text_buffer_chars(ws), length, ws);
}

void print_prompt(Workspace* ws) { print_counted_string(SESSION_PROMPT, ws); }

void print_newline(Workspace* ws) { print_char(APL_CARRIAGE_RETURN, ws); }

void end_line_if_started(Workspace* ws) {
    if (ws->column != 0) print_newline(ws);
}

void print_message_line(const char* text, Workspace* ws) {
    end_line_if_started(ws);
    print_utf8(text, ws);
    print_newline(ws);
}

void print_blank(Workspace* ws) { print_char(APL_BLANK, ws); }

void print_blanks_and_newline(unsigned n, Workspace* ws) {
    for (unsigned i = 0; i < n; ++i) print_blank(ws);
    print_newline(ws);
}

void send_raw_char(uint8_t c, Workspace* ws) {
    if (c == 0) return;
    if (c == APL_CARRIAGE_RETURN && prompt_showing(ws)) return;
    send_session_char(c);
}

bool send_session_char(uint8_t c) {
    const TaskServices& task = task_services();
    return task.send_char(task.task, c);
}

// The column counts characters since the last carriage return, so a stored
// carriage return starts it again like any other route does.
void store_output_char(uint8_t c, Workspace* ws) {
    uint64_t at = ws->capture_pointer;
    uint64_t bytes = (c == APL_QUOTE && (ws->output_flags & OF_DOUBLE_QUOTES)) ? 2 : 1;
    if (at + bytes + CAPTURE_MARGIN < ws->stack_top) {
        for (uint64_t i = 0; i < bytes; ++i) ws_ref<uint8_t>(ws, at + i) = c;
        ws->capture_pointer = at + bytes;
        ws->column = c == APL_CARRIAGE_RETURN ? 0 : uint16_t(ws->column + 1);
        return;
    }
    // Overflow: nothing is written, so the position stays where it was and
    // every later character is dropped there too.
    ws->state_flags |= SF_CAPTURE_OVERFLOWED;
    ws->output_flags |= OF_BUFFER_OVERFLOWED;
    ws->column = 0;
    if ((ws->state_flags & SF_OVERFLOW_TOLERATED) || (ws->output_flags & OF_TO_BUFFER)) return;
    ws->state_flags &= uint16_t(~(SF_CAPTURE_OVERFLOWED | SF_PICTURE_MODE));
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws_full_error(ws);
}

void count_output_char(uint8_t c, Workspace* ws) {
    if (c == APL_CARRIAGE_RETURN) {
        ws->column = 0;
    } else if (c >= FIRST_SPACING_CHAR) {
        ++ws->column;
    }
}

// Picture mode writes into the free workspace, where no flush ever happens,
// so it polls on every call and cannot be stopped by the interrupt bit: a
// picture is a value being made (format's result, a nested display), which
// the user's first interrupt stops with INTERRUPT at once, as any long
// primitive's work.  Session output polls too, so that a long display sees
// the user's interrupt, and stops once one has been seen.
bool output_may_continue(Workspace* ws) {
    if (ws->state_flags & SF_PICTURE_MODE) {
        check_interrupt_within_line(ws);
        ws->poll_countdown = ws->poll_interval;
        return true;
    }
    check_interrupt(ws);
    return !(ws->state_flags & SF_INTERRUPTED);
}

void print_utf8(std::string_view text, Workspace* ws) {
    std::vector<uint8_t> apl = utf8_to_apl(text);
    print_chars(apl.data(), apl.size(), ws);
}
