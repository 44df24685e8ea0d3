// Control structures: their records, the keyword steps, the end-of-block,
// :Until and :For steps, and the :Try handler search (see control.h).
#include "engine/core/control.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/core/calls.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/interrupts.h"
#include "engine/core/line_structures.h"
#include "engine/core/names.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/tolerant.h"

namespace {

constexpr const char* UNIT = "aplssyn";
constexpr int LOC_MISSING_LINE = 19490;
constexpr int LOC_LEAVE_LINE = 18581;
constexpr int LOC_CONTINUE_LINE = 18806;

constexpr const char* SINGLE_LINE_TRY_TEXT = "Single-line :Try block is not legal";

bool is_one_of(uint8_t t, std::initializer_list<uint8_t> tokens) {
    for (uint8_t k : tokens)
        if (t == k) return true;
    return false;
}

// ------------------------------------------------------------ statements

// A statement record of a line: its offset in the line's block, its length
// (0 past the last statement) and the bytes of its length field.
struct Statement {
    uint64_t record;
    uint32_t length;
    unsigned header;
};

Statement statement_at(uint64_t line, uint64_t record, Workspace* ws) {
    Statement s{record, 0, 0};
    s.length = read_statement_length(ws, line + record, &s.header);
    return s;
}

Statement following(const Statement& s, uint64_t line, Workspace* ws) {
    return statement_at(line, s.record + s.length, ws);
}

// The statement of the current line in which `pos` lies (length 0 when it
// lies in none).
Statement statement_containing(uint64_t pos, Workspace* ws) {
    uint64_t line = ws->current_line;
    Statement s = statement_at(line, LR_FIRST_STATEMENT, ws);
    while (s.length != 0 && pos >= s.record + s.length) s = following(s, line, ws);
    return s;
}

Statement current_statement(Workspace* ws) { return statement_containing(ws->token_position, ws); }

// The tokens of a statement, without its start token.
uint32_t statement_token_count(uint64_t line, const Statement& s, Workspace* ws) {
    uint64_t first = line + s.record + s.header + 1;
    uint32_t n = 0;
    for (uint64_t p = line + s.record + s.length; p > first; p = step_token_backward(p, ws)) ++n;
    return n;
}

// The control word a statement begins with, 0 when it begins with anything
// else.
uint8_t statement_control_word(uint64_t line, const Statement& s, Workspace* ws) {
    return statement_control_word_at(line + s.record, ws);
}

// `tokens_read` at the start of the statement at `record`: each statement
// before it counts its tokens, its start token and one at its start.
uint32_t tokens_before(uint64_t record, Workspace* ws) {
    uint64_t line = ws->current_line;
    uint32_t n = 0;
    for (Statement s = statement_at(line, LR_FIRST_STATEMENT, ws); s.length != 0 && s.record < record;
         s = following(s, line, ws))
        n += statement_token_count(line, s, ws) + 2;
    return n;
}

// Continues at statement `s` of the current line (state 14).
int continue_at_statement(const Statement& s, Workspace* ws) {
    ws->tokens_read = tokens_before(s.record, ws);
    ws->token_position = uint32_t(s.record + s.length);
    statement_keyword(ws) = 0;
    push_statement_marker(ws);
    return STATE_START_STATEMENT;
}

// Continues at statement `s` of the current line, an earlier one that runs
// again: the line does not end while it loops within itself, so interrupts
// are taken here, once the statement's marker is in place.
int loop_at_statement(const Statement& s, Workspace* ws) {
    int state = continue_at_statement(s, ws);
    check_interrupt_within_line(ws);
    return state;
}

// The statement's items go.  The keyword alone on the marker, or with the
// value of its expression, the usual cases, go as discard_to_marker takes
// them, without its walk.
void discard_keyword_items(Workspace* ws) {
    uint64_t top = ws->stack_top;
    if (ws_item(ws, top).tag == CLASS_CONTROL && !item_owns(ws->result_register)) {
        const StackItem& next = ws_item(ws, top + 16);
        if (item_class(next) == CLASS_ARRAY && is_statement_marker(ws_item(ws, top + 32))) {
            ws->stack_top = top + 32;
            if (item_owns(next)) free_value_block(next.value, ws);
            ws->stack_top = top + 48;
            return;
        }
        if (is_statement_marker(next)) {
            ws->stack_top = top + 32;
            return;
        }
    }
    discard_to_marker(ws);
}

// The statement's items are done with: the next statement follows.
int next_statement_step(Workspace* ws) {
    discard_keyword_items(ws);
    return STATE_NEXT_STATEMENT;
}

// A running function line is a copy of the function's record without the
// encoded-line flag; lines typed or executed as text keep it.
bool running_function_line(Workspace* ws) { return !(block_flags(ws, ws->current_line) & BF_ENCODED_LINE); }

// The place of the current statement of a running function line that holds
// structures of its own, whose stored slot is `stored`; kept out of line so
// that the common places, built in registers, never wait on its frame.
[[gnu::noinline]] StatementPlace place_within_own_structures(int stored, Workspace* ws) {
    uint64_t line = ws->current_line;
    uint64_t here = current_statement(ws).record;
    LineStructures ls = line_structures(line, ws);
    auto at = std::find(ls.statements.begin(), ls.statements.end(), here);
    if (at == ls.statements.end()) return StatementPlace{stored, INT_MAX, false};
    std::vector<StatementPlace> places = statement_places(ls, line_entry_depth(ls, stored));
    return places[size_t(at - ls.statements.begin())];
}

// Where the current statement stands among the line's structures.  A line
// typed or executed as text holds all its structures within itself; a
// function line without structures of its own has all its clauses on
// other lines and uses its stored slot throughout.
[[gnu::always_inline]] inline StatementPlace current_place(Workspace* ws) {
    uint64_t line = ws->current_line;
    int stored = line_slot(ws, line);
    bool own = block_flags(ws, line) & BF_CONTROL_COMPLETE;
    if (!running_function_line(ws)) return StatementPlace{stored, own ? INT_MIN : INT_MAX, false};
    if (!own) return StatementPlace{stored, INT_MAX, false};
    return place_within_own_structures(stored, ws);
}

// Whether the structure of the current statement's control word runs
// within the line.
bool structure_in_line(Workspace* ws) {
    StatementPlace p = current_place(ws);
    return p.slot >= p.floor;
}

// ------------------------------------------------------------ records

// The frame whose records serve the running line, found by passing over
// the frames of evaluated input and executed text; 0 at immediate level.
[[gnu::always_inline]] inline uint64_t record_frame(Workspace* ws) {
    uint16_t flags = ws->state_flags;
    uint64_t frame = newest_si_frame(ws);
    while ((flags & SF_EVALUATED_INPUT) && frame != 0) {
        flags = ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS);
        frame = older_si_frame(frame, ws);
    }
    return (flags & SF_IMMEDIATE) ? 0 : frame;
}

bool at_immediate_level(Workspace* ws) { return record_frame(ws) == 0; }

// The record of slot s (the spare record at immediate level); 0 when the
// frame has no such record.
[[gnu::always_inline]] inline uint64_t slot_record(int32_t slot, Workspace* ws) {
    if (slot < 0) return 0;
    uint64_t frame = record_frame(ws);
    if (frame == 0) {
        record_marker(ws, SPARE_CONTROL_RECORD_POS) = CONTROL_RECORD_MARKER;
        return SPARE_CONTROL_RECORD_POS;
    }
    if (unsigned(slot) >= frame_record_count(ws, frame)) return 0;
    uint64_t r = control_slot_record(ws, frame, unsigned(slot));
    return record_marker(ws, r) == CONTROL_RECORD_MARKER ? r : 0;
}

int32_t current_slot(Workspace* ws) { return current_place(ws).slot; }

uint64_t begin_control_record(ControlKind kind, Workspace* ws) {
    uint64_t r = control_record(ws);
    if (r == 0) structured_control_error(ws);
    // Only :For and :Select records own a block.
    if (uint64_t owned = record_owned_block(ws, r)) free_block(owned, ws);
    record_owned_block(ws, r) = 0;
    record_kind(ws, r) = kind;
    record_counter(ws, r) = 0;
    record_start_line(ws, r) = uint16_t(ws->line_number);
    record_start_statement(ws, r) = uint32_t(current_statement(ws).record);
    return r;
}

// The current line's record, which must be of kind `kind`.
uint64_t record_of_kind(ControlKind kind, Workspace* ws) {
    uint64_t r = control_record(ws);
    if (r == 0 || record_kind(ws, r) != kind) structured_control_error(ws);
    return r;
}

// ------------------------------------------------------------ expressions

bool has_expression(Workspace* ws) { return !is_statement_marker(ws_item(ws, ws->stack_top + 16)); }

// Nothing may have been evaluated in the statement besides the keyword's
// own expression.
void require_statement_start(Workspace* ws) {
    if (item_class(ws->result_register) != CLASS_STATEMENT_START) syntax_error_misplaced(ws);
}

// A keyword that takes no expression.
void require_keyword_alone(Workspace* ws) {
    require_statement_start(ws);
    if (has_expression(ws)) syntax_error_misplaced(ws);
}

// The array of a value item or of the variable a name item holds.
uint64_t item_array(uint64_t item, Workspace* ws) {
    if (item_class(ws_item(ws, item)) != CLASS_ARRAY) syntax_error_wrong_kind(ws);
    return item_value_block(item, ws);
}

// The keyword's expression, the only item between it and the marker.
uint64_t control_value(Workspace* ws) {
    require_statement_start(ws);
    uint64_t item = ws->stack_top + 16;
    if (is_statement_marker(ws_item(ws, item)) || !is_statement_marker(ws_item(ws, item + 16)))
        syntax_error_misplaced(ws);
    return item_array(item, ws);
}

// A condition or count: a single number that is an integer.
int64_t control_integer(Workspace* ws) {
    uint64_t b = control_value(ws);
    // A Boolean or integer scalar, the usual condition, is read at once.
    uint8_t type = array_type(ws, b);
    if (array_rank_field(ws, b) == 0 && (type == TYPE_BOOL || type == TYPE_INT)) {
        int64_t v = ws_load<int64_t>(ws, b + ARRAY_SHAPE);
        return type == TYPE_BOOL ? int64_t(uint64_t(v) >> 63) : v;
    }
    unsigned rank = array_rank(ws, b);
    if (rank > 1) rank_error(ws);
    if (rank == 1 && array_shape(ws, b)[0] != 1) length_error(ws);
    return first_item_as_integer(b, ws);
}

// A condition: 0 or 1.
bool control_condition(Workspace* ws) {
    int64_t v = control_integer(ws);
    if (v != 0 && v != 1) domain_error(ws);
    return v == 1;
}

// Gives the array of the item at `item` to the record: the item's own
// block, or a copy of the named value.
void own_value(uint64_t r, uint64_t item, Workspace* ws) {
    uint64_t b = item_array(item, ws);
    StackItem& it = ws_item(ws, item);
    if (item_owns(it)) {
        it.tag &= uint8_t(~TAG_OWNS);
    } else {
        uint64_t bytes = block_size(ws, b) - BLOCK_HEADER_BYTES;
        uint64_t copy = alloc_block(bytes, ws);
        b = item_array(item, ws);
        std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, b + BLOCK_DATA), bytes);
        b = copy;
    }
    block_kind(ws, b) = OWNER_FIXED;
    block_backref(ws, b) = r + CR_OWNED_BLOCK;
    record_owned_block(ws, r) = b;
}

// ------------------------------------------------------------ clauses

// Where the search for a structure's next clause stands: a statement of
// the current line (single-line structures) or a line of the function.
struct ClauseCursor {
    bool single;
    bool checked;
    Statement statement;
    int32_t line;
};

ClauseCursor clause_cursor(Workspace* ws) {
    return ClauseCursor{structure_in_line(ws), false, current_statement(ws), ws->line_number};
}

// In a function line the structures nested in this one, from their opening
// to their closing word, are passed over; in a line typed or executed as
// text a structure may not begin inside another.
uint8_t next_clause_in_line(ClauseCursor& c, Workspace* ws) {
    uint64_t line = ws->current_line;
    bool nesting = running_function_line(ws);
    unsigned nested = 0;
    for (;;) {
        c.statement = following(c.statement, line, ws);
        if (c.statement.length == 0) structured_control_error(ws);
        uint8_t t = statement_control_word(line, c.statement, ws);
        if (opens_control_structure(t)) {
            if (!nesting) structured_control_error(ws);
            ++nested;
        } else if (nested > 0) {
            if (closes_control_structure(t)) --nested;
        } else if ((t >= CW_ELSE && t <= CW_CASELIST) || (t >= CW_END && t <= CW_UNTIL)) {
            return t;
        }
    }
}

uint8_t next_clause_line(ClauseCursor& c, Workspace* ws) {
    if (!c.checked) {
        if (c.line < 1 || following(c.statement, ws->current_line, ws).length != 0 ||
            (ws->state_flags & SF_IMMEDIATE) || current_slot(ws) < 0)
            structured_control_error(ws);
        c.checked = true;
    }
    uint64_t r = function_line_record(ws, running_function_header(ws), uint64_t(c.line));
    if (r == 0) system_error_at(UNIT, LOC_MISSING_LINE, ws);
    int16_t slot = line_slot(ws, r);
    for (int32_t n = c.line + 1; (r = next_line_record(ws, r)) != 0; ++n) {
        if (line_slot(ws, r) != slot) continue;
        c.line = n;
        return statement_control_word(r, statement_at(r, LR_FIRST_STATEMENT, ws), ws);
    }
    structured_control_error(ws);
}

// The control word of the structure's next clause.
uint8_t next_clause(ClauseCursor& c, Workspace* ws) {
    return c.single ? next_clause_in_line(c, ws) : next_clause_line(c, ws);
}

// Continues by running the clause reached (its condition is still to be
// tested).
int run_clause(const ClauseCursor& c, Workspace* ws) {
    discard_keyword_items(ws);
    if (c.single) return continue_at_statement(c.statement, ws);
    ws->line_number = c.line - 1;
    return STATE_END_LINE;
}

// Continues after the clause reached.
int pass_clause(const ClauseCursor& c, Workspace* ws) {
    discard_keyword_items(ws);
    if (!c.single) {
        ws->line_number = c.line;
        return STATE_END_LINE;
    }
    Statement next = following(c.statement, ws->current_line, ws);
    if (next.length == 0) return STATE_END_LINE;
    return continue_at_statement(next, ws);
}

// The clause reached ends the structure.
int end_at_clause(uint64_t r, const ClauseCursor& c, Workspace* ws) {
    release_control_record(r, ws);
    return pass_clause(c, ws);
}

// Skips the rest of a structure whose branch has run: clauses of the kinds
// `passed` are passed over until one of `ends` ends it.
int skip_to_end(uint64_t r, ClauseCursor& c, std::initializer_list<uint8_t> passed,
                std::initializer_list<uint8_t> ends, Workspace* ws) {
    for (;;) {
        uint8_t t = next_clause(c, ws);
        if (is_one_of(t, ends)) return end_at_clause(r, c, ws);
        if (!is_one_of(t, passed)) structured_control_error(ws);
    }
}

// ------------------------------------------------------------ :If

// A condition of the :If family did not hold: its next clause decides.
int if_condition_failed(uint64_t r, Workspace* ws) {
    ClauseCursor c = clause_cursor(ws);
    for (;;) {
        switch (next_clause(c, ws)) {
            case CW_ANDIF: continue;
            case CW_ELSEIF:
            case CW_ORIF: return run_clause(c, ws);
            case CW_ELSE: return pass_clause(c, ws);
            case CW_ENDIF:
            case CW_END: return end_at_clause(r, c, ws);
            default: structured_control_error(ws);
        }
    }
}

int test_if_condition(uint64_t r, Workspace* ws) {
    if (!control_condition(ws)) return if_condition_failed(r, ws);
    record_counter(ws, r) = 1;
    return next_statement_step(ws);
}

int skip_rest_of_if(uint64_t r, Workspace* ws) {
    ClauseCursor c = clause_cursor(ws);
    return skip_to_end(r, c, {CW_ELSEIF, CW_ORIF, CW_ANDIF, CW_ELSE}, {CW_ENDIF, CW_END}, ws);
}

// ------------------------------------------------------------ :Select

// The number of a simple numeric scalar, or element i of a simple numeric
// vector.
double number_at(uint64_t b, uint64_t i, Workspace* ws) {
    uint64_t data = b + array_data_offset(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_BOOL: return bool_element(&ws_u64(ws, data), i);
        case TYPE_INT: return double(ws_load<int64_t>(ws, data + 8 * i));
        default: return ws_load<double>(ws, data + 8 * i);
    }
}

// Whether element i of the simple vector `list` equals the simple scalar
// `value`: characters only characters, references only references, and
// numbers within the comparison tolerance.
bool element_equals(uint64_t list, uint64_t i, uint64_t value, Workspace* ws) {
    uint8_t lt = array_type(ws, list);
    uint8_t vt = array_type(ws, value);
    if ((lt == TYPE_CHAR) != (vt == TYPE_CHAR) || (lt == TYPE_REF) != (vt == TYPE_REF)) return false;
    uint64_t data = list + array_data_offset(ws, list);
    uint64_t v = value + array_data_offset(ws, value);
    if (lt == TYPE_CHAR) return ws_ref<uint8_t>(ws, data + i) == ws_ref<uint8_t>(ws, v);
    if (lt == TYPE_REF || (lt == TYPE_INT && vt == TYPE_INT))
        return ws_load<uint64_t>(ws, data + 8 * i) == ws_load<uint64_t>(ws, v);
    return tolerant_equal_double(number_at(list, i, ws), number_at(value, 0, ws), ct_as_double(ws));
}

bool is_simple_scalar(uint64_t b, Workspace* ws) {
    uint8_t t = array_type(ws, b);
    return array_rank(ws, b) == 0 &&
           (t == TYPE_BOOL || t == TYPE_INT || t == TYPE_FLOAT || t == TYPE_CHAR || t == TYPE_REF);
}

// The match test of :Case: simple scalars compare by value, any other pair
// by the whole-array match.
bool case_matches(uint64_t select_value, uint64_t case_value, Workspace* ws) {
    if (is_simple_scalar(select_value, ws) && is_simple_scalar(case_value, ws))
        return element_equals(case_value, 0, select_value, ws);
    ws->depth_budget = NESTING_DEPTH_BUDGET;
    return primitive_routines.arrays_match(select_value, case_value, ws);
}

// :CaseList: the :Select value matches an item of the vector.  Items of a
// simple vector are scalars, which only a scalar can match.
bool caselist_matches(uint64_t select_value, uint64_t list, Workspace* ws) {
    uint64_t n = array_shape(ws, list)[0];
    if (n == 0) return false;
    if (array_type(ws, list) == TYPE_NESTED) {
        for (uint64_t i = 0; i < n; ++i)
            if (case_matches(select_value, nested_item(ws, list, i), ws)) return true;
        return false;
    }
    if (!is_simple_scalar(select_value, ws)) return false;
    for (uint64_t i = 0; i < n; ++i)
        if (element_equals(list, i, select_value, ws)) return true;
    return false;
}

int case_clause(bool list, Workspace* ws) {
    uint64_t r = record_of_kind(CK_SELECT, ws);
    uint64_t value = control_value(ws);
    unsigned rank = array_rank(ws, value);
    if (list && rank > 1) rank_error(ws);
    if (record_counter(ws, r) == 1) {
        ClauseCursor c = clause_cursor(ws);
        return skip_to_end(r, c, {CW_ELSE, CW_CASE, CW_CASELIST}, {CW_ENDSELECT, CW_END}, ws);
    }
    uint64_t select_value = record_owned_block(ws, r);
    bool matched = list && rank == 1 ? caselist_matches(select_value, value, ws)
                                     : case_matches(select_value, value, ws);
    if (matched) {
        record_counter(ws, r) = 1;
        return next_statement_step(ws);
    }
    ClauseCursor c = clause_cursor(ws);
    switch (next_clause(c, ws)) {
        case CW_CASE:
        case CW_CASELIST: return run_clause(c, ws);
        case CW_ELSE: return pass_clause(c, ws);
        case CW_ENDSELECT:
        case CW_END: return end_at_clause(r, c, ws);
        default: structured_control_error(ws);
    }
}

// ------------------------------------------------------------ :Try

// A :Try written on one line cannot reach its handling clauses: the
// structure is abandoned and the error raised.
[[noreturn]] void single_line_try_error(uint64_t r, Workspace* ws) {
    set_trap_word(ws, uint32_t(record_counter(ws, r)));
    release_control_record(r, ws);
    raise_error_with_detail(ERR_STRUCTURED_CONTROL, SINGLE_LINE_TRY_TEXT, ws);
}

int catch_clause(bool conditional, Workspace* ws) {
    uint64_t r = record_of_kind(CK_TRY, ws);
    if (record_start_line(ws, r) == CATCH_CAUGHT) {
        if (!conditional) {
            if (has_expression(ws)) structured_control_error(ws);
            require_statement_start(ws);
        } else if (!control_condition(ws)) {
            ClauseCursor c = clause_cursor(ws);
            if (c.single) single_line_try_error(r, ws);
            switch (next_clause(c, ws)) {
                case CW_CATCHIF:
                case CW_CATCHALL: return run_clause(c, ws);
                case CW_ENDTRY:
                case CW_END:
                    record_start_line(ws, r) = CATCH_DONE;
                    return end_at_clause(r, c, ws);
                default: structured_control_error(ws);
            }
        }
        record_start_line(ws, r) = CATCH_DONE;
        return next_statement_step(ws);
    }
    // The protected block, or a handler, has run to this clause: the
    // structure ends, and the trap word in force before it comes back.
    record_start_line(ws, r) = CATCH_DONE;
    set_trap_word(ws, uint32_t(record_counter(ws, r)));
    ClauseCursor c = clause_cursor(ws);
    if (c.single) single_line_try_error(r, ws);
    return skip_to_end(r, c, {CW_CATCHIF, CW_CATCHALL}, {CW_ENDTRY, CW_END}, ws);
}

// ------------------------------------------------------------ loops

// The statement that opened a structure begun on the current line; a
// record begun elsewhere (at immediate level, on an earlier line) is
// STRUCTURED CONTROL ERROR.
Statement structure_start(uint64_t r, uint8_t opener, Workspace* ws) {
    uint64_t line = ws->current_line;
    uint64_t start = record_start_statement(ws, r);
    uint64_t here = current_statement(ws).record;
    Statement s = statement_at(line, LR_FIRST_STATEMENT, ws);
    while (s.length != 0 && s.record < start) s = following(s, line, ws);
    if (s.length == 0 || s.record != start || start >= here || statement_control_word(line, s, ws) != opener)
        structured_control_error(ws);
    return s;
}

uint8_t opening_word(uint8_t kind) {
    switch (kind) {
        case CK_FOR: return CW_FOR;
        case CK_WHILE: return CW_WHILE;
        default: return CW_REPEAT;
    }
}

int finish_block(uint64_t r, Workspace* ws) {
    release_control_record(r, ws);
    return next_statement_step(ws);
}

// Loops back to the statement or line that opened the structure (:While,
// whose condition runs again); `in_line` tells whether it runs within the
// current line.
int loop_to_start(uint64_t r, bool in_line, Workspace* ws) {
    if (in_line) {
        Statement s = structure_start(r, opening_word(record_kind(ws, r)), ws);
        discard_keyword_items(ws);
        return loop_at_statement(s, ws);
    }
    discard_keyword_items(ws);
    ws->line_number = int32_t(record_start_line(ws, r)) - 1;
    return STATE_END_LINE;
}

// Loops back to the statement or line after the one that opened the
// structure (:Repeat, :For).
int loop_after_start(uint64_t r, bool in_line, Workspace* ws) {
    if (in_line) {
        Statement s = structure_start(r, opening_word(record_kind(ws, r)), ws);
        Statement body = following(s, ws->current_line, ws);
        if (body.length == 0) structured_control_error(ws);
        discard_keyword_items(ws);
        return loop_at_statement(body, ws);
    }
    discard_keyword_items(ws);
    ws->line_number = record_start_line(ws, r);
    return STATE_END_LINE;
}

// :Repeat's end: a count runs down, finishing the loop at 1.
int repeat_again(uint64_t r, bool in_line, Workspace* ws) {
    int64_t& count = record_counter(ws, r);
    if (count >= 0) {
        if (count == 1) return finish_block(r, ws);
        --count;
    }
    return loop_after_start(r, in_line, ws);
}

// ------------------------------------------------------------ :For

// The data of one element of a simple array: one word, or two for a wide
// character; a character's byte stands first, a Boolean in bit 63.
struct ElementData {
    uint64_t word[2];
};

// Element i of a simple array of `type` (an index-generator vector counts
// up from its first value).
[[gnu::always_inline]] inline ElementData read_element(uint64_t b, uint64_t i, uint8_t type, Workspace* ws) {
    uint64_t data = b + array_data_offset(ws, b);
    ElementData e{};
    switch (type) {
        case TYPE_BOOL: e.word[0] = uint64_t(bool_element(&ws_u64(ws, data), i)) << 63; break;
        case TYPE_CHAR: e.word[0] = ws_ref<uint8_t>(ws, data + i); break;
        case TYPE_WIDE: std::memcpy(e.word, ws_ptr(ws, data + 16 * i), 16); break;
        case TYPE_IOTA: e.word[0] = uint64_t(ws_load<int64_t>(ws, data) + int64_t(i)); break;
        default: e.word[0] = ws_u64(ws, data + 8 * i); break;
    }
    return e;
}

// The array header word's type and rank field, the byte between them left
// out; and the word an array of `type` and `rank` has there.
constexpr uint32_t HEADER_TYPE_AND_RANK = 0xFFFF00FF;
constexpr uint32_t header_of(uint8_t type, unsigned rank) { return type | (4 * rank) << HEADER_RANK_SHIFT; }

// The type of the scalars a loop over an array of `type` assigns.
uint8_t element_type(uint8_t type) { return type == TYPE_IOTA ? uint8_t(TYPE_INT) : type; }


// The loop variable's current value, when it is a scalar of `type` that
// the next element can be stored into.
uint64_t reusable_scalar(uint64_t rel, uint8_t type, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, rel);
    if ((e.name_class & 0x7F) != NC_VARIABLE || e.value == 0) return 0;
    return array_rank_field(ws, e.value) == 0 && array_type(ws, e.value) == type ? e.value : 0;
}

// Stores the element as the data of the scalar of `type` at `scalar`: as
// many bytes as an element of the type has.
[[gnu::always_inline]] inline void store_scalar_element(uint64_t scalar, const ElementData& e, uint8_t type,
                                                        Workspace* ws) {
    uint64_t data = scalar + ARRAY_SHAPE;
    switch (type) {
        case TYPE_CHAR: ws_ref<uint8_t>(ws, data) = uint8_t(e.word[0]); break;
        case TYPE_WIDE: std::memcpy(ws_ptr(ws, data), e.word, 16); break;
        default: ws_u64(ws, data) = e.word[0]; break;
    }
}

// for_step_in_place for a vector, of ⍳N (`iota`) or of integers, whose
// header word is known: the usual loops, whose data follows the vector's
// one length.
[[gnu::always_inline]] inline bool integer_step_in_place(uint64_t r, uint64_t b, bool iota, Workspace* ws) {
    uint64_t i = uint64_t(record_counter(ws, r));
    if (i == 0 || i >= array_shape(ws, b)[0]) return false;
    const SymbolEntry& e = symbol_at(ws, token_position(ws_load<uint16_t>(ws, b + 2)));
    uint64_t scalar = e.value;
    if ((e.name_class & 0x7F) != NC_VARIABLE || scalar == 0 ||
        (array_header_word(ws, scalar) & HEADER_TYPE_AND_RANK) != header_of(TYPE_INT, 0))
        return false;
    uint64_t data = b + ARRAY_SHAPE + 8;
    int64_t item = iota ? ws_load<int64_t>(ws, data) + int64_t(i) : ws_load<int64_t>(ws, data + 8 * i);
    ws_store<int64_t>(ws, scalar + ARRAY_SHAPE, item);
    record_counter(ws, r) = int64_t(i + 1);
    return true;
}

// for_step_in_place for the arrays other than integer vectors and ⍳N.
[[gnu::always_inline]] inline bool other_step_in_place(uint64_t r, Workspace* ws) {
    uint64_t b = record_owned_block(ws, r);
    // A scalar has no item after the first.
    if (array_rank(ws, b) != 1) return false;
    uint64_t count = array_shape(ws, b)[0];
    uint64_t i = uint64_t(record_counter(ws, r));
    uint8_t type = array_type(ws, b);
    if (i == 0 || i >= count || type == TYPE_NESTED) return false;
    uint8_t scalar_type = element_type(type);
    uint64_t scalar = reusable_scalar(token_position(ws_load<uint16_t>(ws, b + 2)), scalar_type, ws);
    if (scalar == 0) return false;
    store_scalar_element(scalar, read_element(b, i, type, ws), scalar_type, ws);
    record_counter(ws, r) = int64_t(i + 1);
    return true;
}

// The values of the usual loops, ⍳N and integer vectors, as their header
// word tells them apart from any other.
enum ForValues { OTHER_VALUES, IOTA_VALUES, INTEGER_VALUES };
[[gnu::always_inline]] inline ForValues for_values(uint64_t b, Workspace* ws) {
    uint32_t head = array_header_word(ws, b) & HEADER_TYPE_AND_RANK;
    return head == header_of(TYPE_IOTA, 1) ? IOTA_VALUES : head == header_of(TYPE_INT, 1) ? INTEGER_VALUES : OTHER_VALUES;
}

// for_step_in_place where the values, the block `b`, are known to be
// `values`.
[[gnu::always_inline]] inline bool step_values_in_place(uint64_t r, uint64_t b, ForValues values, Workspace* ws) {
    switch (values) {
        case IOTA_VALUES: return integer_step_in_place(r, b, true, ws);
        case INTEGER_VALUES: return integer_step_in_place(r, b, false, ws);
        case OTHER_VALUES: break;
    }
    return other_step_in_place(r, ws);
}

// Assigns the loop's next value where that allocates nothing and cannot
// fail: an item after the first, of a simple array, stored into the scalar
// of its type the variable holds.  False, with nothing done, otherwise.
[[gnu::always_inline]] inline bool for_step_in_place(uint64_t r, Workspace* ws) {
    uint64_t b = record_owned_block(ws, r);
    return step_values_in_place(r, b, for_values(b, ws), ws);
}

// Assigns the loop's next value: false when the values are used up.
bool for_step(uint64_t r, Workspace* ws) {
    if (for_step_in_place(r, ws)) return true;
    uint64_t b = record_owned_block(ws, r);
    unsigned rank = array_rank(ws, b);
    if (rank > 1) structured_control_error(ws);
    uint64_t count = rank == 0 ? 1 : array_shape(ws, b)[0];
    uint64_t i = uint64_t(record_counter(ws, r));
    if (i >= count) return false;
    uint64_t rel = token_position(ws_load<uint16_t>(ws, b + 2));
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    if (cls != NC_VARIABLE && cls != NC_UNDEFINED) syntax_error_invalid_item(ws);
    uint8_t type = array_type(ws, b);
    if (type == TYPE_NESTED) {
        uint64_t item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
        uint64_t bytes = block_size(ws, item) - BLOCK_HEADER_BYTES;
        uint64_t copy = alloc_block(bytes, ws);
        b = record_owned_block(ws, r);
        item = b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
        std::memcpy(ws_ptr(ws, copy + BLOCK_DATA), ws_ptr(ws, item + BLOCK_DATA), bytes);
        give_block_to_symbol(copy, rel, ws);
    } else {
        uint8_t scalar_type = element_type(type);
        ElementData element = read_element(b, i, type, ws);
        uint64_t scalar = i == 0 ? 0 : reusable_scalar(rel, scalar_type, ws);
        if (scalar == 0) {
            alloc_array(1, 0, scalar_type, 0, ws);
            scalar = new_array_block(ws);
            ws->stack_top += 16;
            give_block_to_symbol(scalar, rel, ws);
        }
        store_scalar_element(scalar, element, scalar_type, ws);
    }
    record_counter(ws, r) = int64_t(i + 1);
    return true;
}

// ------------------------------------------------------------ :Leave, :Continue

int leave_or_continue(bool leave, Workspace* ws) {
    int64_t target = 0;
    if (has_expression(ws)) {
        target = control_integer(ws);
        if (target < 1) domain_error(ws);
    } else {
        require_keyword_alone(ws);
    }
    StatementPlace place = current_place(ws);
    int32_t slot = place.slot;
    uint64_t loop = 0;
    int32_t loop_slot = slot;
    for (; loop_slot >= 0; --loop_slot) {
        uint64_t r = slot_record(loop_slot, ws);
        if (r == 0) continue;
        uint8_t kind = record_kind(ws, r);
        if ((kind == CK_FOR || kind == CK_WHILE || kind == CK_REPEAT) &&
            (target == 0 || record_start_line(ws, r) == target)) {
            loop = r;
            break;
        }
    }
    if (loop == 0) structured_control_error(ws);

    // A loop that runs within this line ends within it, past the closing
    // words of the structures nested in it around this statement; any other
    // ends on a later line of the function.  In a line typed or executed as
    // text that is a loop begun on this very line.
    bool single = running_function_line(ws)
                      ? loop_slot >= place.floor
                      : place.floor == INT_MIN &&
                            (at_immediate_level(ws) || record_start_line(ws, loop) == uint16_t(ws->line_number));
    if (single) {
        int32_t enclosing = 0;
        if (running_function_line(ws)) {
            for (int32_t s = loop_slot + 1; s <= slot; ++s) release_control_record(slot_record(s, ws), ws);
            enclosing = slot - loop_slot - 1;
        }
        ClauseCursor c{true, false, current_statement(ws), ws->line_number};
        uint8_t t;
        for (;; --enclosing) {
            t = next_clause(c, ws);
            while (enclosing > 0 && !closes_control_structure(t)) t = next_clause(c, ws);
            if (enclosing <= 0) break;
        }
        if (!is_one_of(t, {CW_ENDWHILE, CW_ENDFOR, CW_ENDREPEAT, CW_END, CW_UNTIL})) structured_control_error(ws);
        return leave ? end_at_clause(loop, c, ws) : run_clause(c, ws);
    }
    if (ws->line_number < 1) structured_control_error(ws);
    for (int32_t s = loop_slot + 1; s <= slot; ++s) release_control_record(slot_record(s, ws), ws);
    uint64_t line = function_line_record(ws, running_function_header(ws), uint64_t(ws->line_number));
    if (line == 0) system_error_at(UNIT, leave ? LOC_LEAVE_LINE : LOC_CONTINUE_LINE, ws);
    int32_t n = ws->line_number;
    for (line = next_line_record(ws, line); line != 0 && line_slot(ws, line) != loop_slot;
         line = next_line_record(ws, line))
        ++n;
    if (line == 0) structured_control_error(ws);
    ClauseCursor c{false, true, current_statement(ws), n + 1};
    return leave ? end_at_clause(loop, c, ws) : run_clause(c, ws);
}

// Sets the function line that runs next; at immediate level the line just
// ends, so that the line number of a suspended function is kept.
int continue_at_line(int64_t next, Workspace* ws) {
    discard_keyword_items(ws);
    if (!at_immediate_level(ws)) ws->line_number = int32_t(std::min<int64_t>(next, INT32_MAX)) - 1;
    return STATE_END_LINE;
}

}  // namespace

// ------------------------------------------------------------ interface

uint64_t control_record(Workspace* ws) { return slot_record(current_slot(ws), ws); }

void release_control_record(uint64_t r, Workspace* ws) {
    if (r == 0 || record_marker(ws, r) != CONTROL_RECORD_MARKER) return;
    free_block(record_owned_block(ws, r), ws);
    record_owned_block(ws, r) = 0;
    record_kind(ws, r) = 0;
    record_counter(ws, r) = 0;
}

int64_t first_item_as_integer(uint64_t b, Workspace* ws) {
    uint64_t data = b + array_data_offset(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_BOOL: return int64_t(ws_u64(ws, data) >> 63);
        case TYPE_INT: return ws_load<int64_t>(ws, data);
        case TYPE_FLOAT: {
            int64_t v;
            if (!double_words_to_integer(ws_load<double>(ws, data), v)) domain_error(ws);
            return v;
        }
        default: domain_error(ws);
    }
}

int cs_if(Workspace* ws) {
    uint64_t r = begin_control_record(CK_IF, ws);
    return test_if_condition(r, ws);
}

int cs_elseif(Workspace* ws) {
    uint64_t r = record_of_kind(CK_IF, ws);
    if (record_counter(ws, r) == 1) return skip_rest_of_if(r, ws);
    return test_if_condition(r, ws);
}

int cs_andif(Workspace* ws) {
    uint64_t r = record_of_kind(CK_IF, ws);
    record_counter(ws, r) = 0;
    return test_if_condition(r, ws);
}

int cs_orif(Workspace* ws) {
    uint64_t r = record_of_kind(CK_IF, ws);
    if (record_counter(ws, r) == 1) return next_statement_step(ws);
    return test_if_condition(r, ws);
}

int cs_else(Workspace* ws) {
    require_keyword_alone(ws);
    uint64_t r = control_record(ws);
    if (r == 0) structured_control_error(ws);
    ClauseCursor c = clause_cursor(ws);
    if (!is_one_of(next_clause(c, ws), {CW_ENDIF, CW_END, CW_ENDSELECT})) structured_control_error(ws);
    return end_at_clause(r, c, ws);
}

int cs_while(Workspace* ws) {
    uint64_t r = begin_control_record(CK_WHILE, ws);
    if (control_condition(ws)) return next_statement_step(ws);
    ClauseCursor c = clause_cursor(ws);
    if (!is_one_of(next_clause(c, ws), {CW_ENDWHILE, CW_END, CW_UNTIL})) structured_control_error(ws);
    return end_at_clause(r, c, ws);
}

int cs_repeat(Workspace* ws) {
    uint64_t r = begin_control_record(CK_REPEAT, ws);
    if (!has_expression(ws)) {
        require_statement_start(ws);
        record_counter(ws, r) = -1;
        return next_statement_step(ws);
    }
    int64_t n = control_integer(ws);
    if (n < 0) domain_error(ws);
    if (n > 0) {
        record_counter(ws, r) = n;
        return next_statement_step(ws);
    }
    ClauseCursor c = clause_cursor(ws);
    if (!is_one_of(next_clause(c, ws), {CW_UNTIL, CW_ENDREPEAT, CW_END})) structured_control_error(ws);
    return end_at_clause(r, c, ws);
}

int cs_for_in(Workspace* ws) {
    // The register holds the loop variable, the token right after :For.
    const StackItem& name = ws->result_register;
    if (name.tag != CLASS_ARRAY || ws_ref<uint8_t>(ws, ws->current_line + ws->token_position - 1) != CW_FOR)
        syntax_error_invalid_item(ws);
    uint16_t variable = uint16_t(name.value);
    uint64_t item = ws->stack_top + 16;
    if (is_statement_marker(ws_item(ws, item)) || !is_statement_marker(ws_item(ws, item + 16))) syntax_error_misplaced(ws);
    if (array_rank(ws, item_array(item, ws)) > 1) {
        ws->tokens_read -= 2;
        rank_error(ws);
    }
    uint64_t r = begin_control_record(CK_FOR, ws);
    own_value(r, item, ws);
    ws_store<uint16_t>(ws, record_owned_block(ws, r) + 2, variable);
    if (!for_step(r, ws)) {
        ClauseCursor c = clause_cursor(ws);
        if (!is_one_of(next_clause(c, ws), {CW_ENDFOR, CW_END})) structured_control_error(ws);
        return end_at_clause(r, c, ws);
    }
    // The rest of the statement, :For and the statement start, is not read.
    Statement s = current_statement(ws);
    discard_keyword_items(ws);
    ws->result_register = StackItem{};
    ws->tokens_read += 2;
    ws->token_position = uint32_t(s.record + s.header);
    return STATE_NEXT_STATEMENT;
}

int cs_select(Workspace* ws) {
    control_value(ws);
    uint64_t r = begin_control_record(CK_SELECT, ws);
    own_value(r, ws->stack_top + 16, ws);
    return next_statement_step(ws);
}

int cs_case(Workspace* ws) { return case_clause(false, ws); }
int cs_caselist(Workspace* ws) { return case_clause(true, ws); }

int cs_try(Workspace* ws) {
    require_keyword_alone(ws);
    uint64_t r = begin_control_record(CK_TRY, ws);
    record_start_line(ws, r) = CATCH_PROTECTED;
    record_counter(ws, r) = trap_word(ws);
    // Errors at immediate level are never trapped: only a :Try in a
    // function arms the search.
    if (r != SPARE_CONTROL_RECORD_POS) ws->trap_flags |= TRAP_TRY;
    return next_statement_step(ws);
}

int cs_catchif(Workspace* ws) { return catch_clause(true, ws); }
int cs_catchall(Workspace* ws) { return catch_clause(false, ws); }

int cs_leave(Workspace* ws) { return leave_or_continue(true, ws); }
int cs_continue(Workspace* ws) { return leave_or_continue(false, ws); }

int cs_goto(Workspace* ws) {
    int64_t n = control_integer(ws);
    if (n < 0) domain_error(ws);
    return continue_at_line(n, ws);
}

int cs_return(Workspace* ws) {
    require_keyword_alone(ws);
    return continue_at_line(0, ws);
}

// The statement's place is found once: it gives both the record and
// whether a loop goes back within the line.
int end_of_block(Workspace* ws) {
    require_keyword_alone(ws);
    StatementPlace place = current_place(ws);
    uint64_t r = slot_record(place.slot, ws);
    if (r == 0) structured_control_error(ws);
    bool in_line = place.slot >= place.floor;
    switch (record_kind(ws, r)) {
        case CK_IF:
        case CK_SELECT: return finish_block(r, ws);
        case CK_WHILE: return loop_to_start(r, in_line, ws);
        case CK_REPEAT: return repeat_again(r, in_line, ws);
        case CK_TRY:
            set_trap_word(ws, uint32_t(record_counter(ws, r)));
            return finish_block(r, ws);
        case CK_FOR: return for_step(r, ws) ? loop_after_start(r, in_line, ws) : finish_block(r, ws);
        default: structured_control_error(ws);
    }
}

namespace {

// Whether such a line may be passed in place; the record of its slot, a
// control record when its marker says so, is left in `r`.  The room of the
// keyword statement's two pushes holds the marker of the line started
// after the pass as well.
[[gnu::always_inline]] inline bool passable_slot(uint64_t spare, uint64_t line, Workspace* ws, uint64_t& r) {
    if (spare == 0 || block_size(ws, spare) < block_size(ws, line) ||
        (block_flags(ws, line) & (LINE_STOP | LINE_TRACE | BF_CONTROL_COMPLETE)) || (ws->output_flags & OF_RESUMING) ||
        (ws->step_mode & 1) || interrupt_may_wait() || task_state().profile_hook ||
        !push_room_certain_below(ws->stack_top, 32, ws))
        return false;
    // With no interrupt waiting, the keyword's token polls idly unless the
    // count stands at 0.
    if (task_area(ws).token_poll_countdown == 0) return false;
    // The line is the running function's own, at a level that runs its
    // lines: the record is in the newest frame.  A line without a slot
    // has a negative one, which no frame's count passes.
    uint64_t link = ws->si_top;
    if (ws_u64(ws, link) == 0 || (ws->state_flags & (SF_EVALUATED_INPUT | SF_IMMEDIATE))) return false;
    uint64_t frame = link - SI_FRAME_BYTES;
    uint64_t slot = uint64_t(int64_t(line_slot(ws, line)));
    if (slot >= frame_record_count(ws, frame)) return false;
    r = control_slot_record(ws, frame, unsigned(slot));
    return true;
}

// A control record's marker and kind read as one word, as an active record
// of `kind` has them.
constexpr uint16_t marked_kind(ControlKind kind) { return uint16_t(CONTROL_RECORD_MARKER | kind << 8); }
static_assert(CR_KIND == CR_MARKER + 1);

// What the keyword's statement of a line passed leaves besides: its poll,
// its count, the shift's scratch flag; then line `next` is the next.  The
// index answered the running function, and a line passed allocates and
// frees nothing: its answer holds for the next line, which is returned.
[[gnu::always_inline]] inline uint64_t finish_passed_line(uint64_t next, Workspace* ws) {
    count_polled_tokens(1, ws);
    ++task_state().statements_started;
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws->line_number = int32_t(next);
    return line_of_last_answer(next);
}

// A line passed, line `next`, left in `line`, is the next: true when it is
// another end clause to pass; otherwise false, with the state of its start
// in `state` (past the last line the function returns).  The lines passed
// found nothing to resume, step or poll, and left the spare as it was, so
// the line asks the rest.
[[gnu::always_inline]] inline bool pass_on(uint64_t next, uint64_t spare, uint64_t& line, int& state, Workspace* ws) {
    line = finish_passed_line(next, ws);
    if (line == 0) {
        state = start_line_after_passed_lines(spare, line, ws);
        return false;
    }
    if (!holds_end_clause_alone(line, ws)) {
        state = start_line_after_quiet_pass(spare, line, ws);
        return false;
    }
    return true;
}

// A finished :If's end passed, its record given up: apart, so that the
// passes of loops' ends make no call.
[[gnu::noinline]] int pass_finished_if_line(uint64_t r, uint64_t spare, Workspace* ws) {
    release_control_record(r, ws);
    uint64_t line;
    int state;
    if (!pass_on(uint64_t(ws->line_number) + 1, spare, line, state, ws)) return state;
    return pass_end_clause_lines(spare, line, ws);
}

int pass_other_for_line(uint64_t r, uint64_t spare, uint64_t line, Workspace* ws);

// The pass: a loop over the end-clause lines passed one after another.
// Where `any_values` is false a :For's step over values other than an
// integer vector or ⍳N is taken by pass_other_for_line, which goes on to
// the pass's end, so that the usual loops keep few registers.
template <bool any_values>
[[gnu::always_inline]] inline int pass_lines(uint64_t spare, uint64_t line, Workspace* ws) {
    for (;;) {
        uint64_t r;
        if (!passable_slot(spare, line, ws, r)) return start_line_after_passed_lines(spare, line, ws);
        uint64_t next;
        switch (ws_load<uint16_t>(ws, r + CR_MARKER)) {
            case marked_kind(CK_FOR): {
                // The usual loops' steps are taken in line, each for its values.
                uint64_t b = record_owned_block(ws, r);
                ForValues values = for_values(b, ws);
                if constexpr (!any_values)
                    if (values == OTHER_VALUES) return pass_other_for_line(r, spare, line, ws);
                if (!step_values_in_place(r, b, values, ws)) return start_line_after_passed_lines(spare, line, ws);
                next = uint64_t(record_start_line(ws, r)) + 1;
                break;
            }
            case marked_kind(CK_WHILE):
                next = record_start_line(ws, r);
                break;
            case marked_kind(CK_IF):
                // The block is finished: the line after this one runs next.
                if (record_owned_block(ws, r) != 0) return start_line_after_passed_lines(spare, line, ws);
                return pass_finished_if_line(r, spare, ws);
            default:
                return start_line_after_passed_lines(spare, line, ws);
        }
        line = finish_passed_line(next, ws);
        if (line == 0) return start_line_after_passed_lines(spare, line, ws);
        if (!holds_end_clause_alone(line, ws)) return start_line_after_quiet_pass(spare, line, ws);
    }
}

// A :For's end over values other than an integer vector or ⍳N, whose
// record is `r`; the pass goes on taking every :For's values in line.
[[gnu::noinline]] int pass_other_for_line(uint64_t r, uint64_t spare, uint64_t line, Workspace* ws) {
    if (!other_step_in_place(r, ws)) return start_line_after_passed_lines(spare, line, ws);
    int state;
    if (!pass_on(uint64_t(record_start_line(ws, r)) + 1, spare, line, state, ws)) return state;
    return pass_lines<true>(spare, line, ws);
}

}  // namespace

[[gnu::hot]] int pass_end_clause_lines(uint64_t spare, uint64_t line, Workspace* ws) {
    return pass_lines<false>(spare, line, ws);
}

int until_step(Workspace* ws) {
    StatementPlace place = current_place(ws);
    uint64_t r = slot_record(place.slot, ws);
    if (r == 0) structured_control_error(ws);
    uint8_t kind = record_kind(ws, r);
    if (kind != CK_WHILE && kind != CK_REPEAT) structured_control_error(ws);
    if (control_condition(ws)) return finish_block(r, ws);
    bool in_line = place.slot >= place.floor;
    return kind == CK_WHILE ? loop_to_start(r, in_line, ws) : repeat_again(r, in_line, ws);
}

bool at_first_statement(Workspace* ws) {
    return ws->current_line != 0 && current_statement(ws).record == LR_FIRST_STATEMENT;
}

bool condition_already_decided(Workspace* ws) {
    uint64_t r = control_record(ws);
    if (r == 0 || record_kind(ws, r) != CK_IF || record_counter(ws, r) == 0) return false;
    // The statement keyword is the statement's first byte, which may as
    // well be part of a constant: the statement itself must begin with the
    // keyword.
    Statement s = statement_containing(ws->token_position - 1, ws);
    return s.length != 0 && statement_control_word(ws->current_line, s, ws) == statement_keyword(ws);
}

int skip_decided_condition(Workspace* ws) {
    uint8_t keyword = statement_keyword(ws);
    statement_keyword(ws) = 0;
    // token_position stands at the statement's end: it moves back to its
    // start token, as if the statement had been read.
    Statement s = statement_containing(ws->token_position - 1, ws);
    ws->token_position = uint32_t(s.record + s.header);
    ws->tokens_read = tokens_before(s.record, ws) + statement_token_count(ws->current_line, s, ws) + 2;
    ws->result_register = StackItem{};
    if (keyword == CW_ELSEIF) return cs_elseif(ws);
    return next_statement_step(ws);
}

int32_t find_try_handler(Workspace* ws) {
    ws->trap_flags &= uint8_t(~TRAP_TRY);
    if (at_immediate_level(ws) || ws->line_number < 1) return -1;
    uint64_t failing = function_line_record(ws, running_function_header(ws), uint64_t(ws->line_number));
    if (failing == 0) return -1;
    // The failing statement's place, when the line in hand is the failing
    // function line; otherwise the line's own slot, with nothing in it
    // running within the line.
    StatementPlace place{line_slot(ws, failing), INT_MAX, false};
    if ((block_flags(ws, failing) & BF_CONTROL_COMPLETE) && ws->current_line != 0 && running_function_line(ws))
        place = current_place(ws);
    int32_t slot = place.slot;
    int32_t try_slot = slot;
    uint64_t r = 0;
    for (; try_slot >= 0; --try_slot) {
        r = slot_record(try_slot, ws);
        if (r != 0 && record_kind(ws, r) == CK_TRY && record_start_line(ws, r) == CATCH_PROTECTED) break;
    }
    if (try_slot < 0) return -1;
    record_start_line(ws, r) = CATCH_CAUGHT;
    set_trap_word(ws, uint32_t(record_counter(ws, r)));
    // A :Try on one line with the failing statement has no handling line.
    if (try_slot >= place.floor) return -1;
    for (int32_t s = try_slot + 1; s <= slot; ++s) release_control_record(slot_record(s, ws), ws);
    int32_t n = ws->line_number;
    for (uint64_t line = next_line_record(ws, failing); line != 0; line = next_line_record(ws, line)) {
        ++n;
        if (line_slot(ws, line) == try_slot) return n;
    }
    return -1;
}
