// Function definition: header parsing, the placing of lines by number, the
// bracket commands, displays and the finishing of a definition.
#include "engine/core/definition.h"
#include "engine/core/object_hooks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"

#include "engine/core/calls.h"
#include "engine/core/function_record.h"
#include "engine/core/line_structures.h"
#include "engine/core/listing.h"
#include "engine/core/number_text.h"
#include "engine/core/session_output.h"
#include "engine/core/system_names.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr const char* SI_DAMAGE_MESSAGE = "SI DAMAGE";

// The prompt word while a line edit shows the line being edited.
constexpr uint16_t PROMPT_EDITOR = 1;

// Packed decimal: eight 4-bit digits, the last four the fraction.
constexpr unsigned INTEGER_DIGITS = 4;
constexpr unsigned FRACTION_DIGITS = 4;
constexpr unsigned PROMPT_WIDTH = 5;

// The records every call makes first: result, left argument, right
// argument, left operand, right operand.
constexpr unsigned HEADER_SLOTS = 5;

[[noreturn]] void defn_error(LineWriter& w, uint64_t position, Workspace* ws) {
    tokeniser_error(w, ERR_DEFN, EVENT_DEFINITION, position, ws);
}

uint8_t symbol_class(uint64_t position, Workspace* ws) { return symbol_at(ws, position).name_class & 0x7F; }

uint64_t symbol_slot(uint64_t position) { return SYSVAR_TABLE_POS + position; }

bool fixing_from_text(Workspace* ws) { return ws->state_flags & SF_FIXING_FROM_TEXT; }

uint32_t line_number_of(uint64_t record, Workspace* ws) { return ws_load<uint32_t>(ws, record + FL_NUMBER); }

// The header record of the function being defined (0 when none).
uint64_t defined_header(Workspace* ws) {
    uint64_t f = definition_function(ws);
    return f == 0 ? 0 : symbol_at(ws, f).value;
}

// ------------------------------------------------------------ header tokens

struct HeaderToken {
    uint64_t start;
    uint8_t last;      // the token's last byte
    uint16_t name;     // the symbol token of a name
};

// Reads the header's tokens into `tokens` (its earlier contents dropped),
// in order, without a trailing comment.
void read_header_tokens(uint64_t record, std::vector<HeaderToken>& tokens, Workspace* ws) {
    unsigned header;
    uint64_t statement = record + LR_FIRST_STATEMENT;
    uint32_t length = read_statement_length(ws, statement, &header);
    uint64_t first = statement + header + 1;
    tokens.clear();
    // The tokens are stepped through from the last.
    for (uint64_t e = statement + length; e > first;) {
        uint64_t start = step_token_backward(e, ws);
        uint8_t last = ws_ref<uint8_t>(ws, e - 1);
        tokens.push_back({start, last, is_name_token_end(last) ? read_name_token(ws, start) : uint16_t(0)});
        e = start;
    }
    std::reverse(tokens.begin(), tokens.end());
    if (!tokens.empty() && tokens.back().last == CONST_COMMENT) tokens.pop_back();
}

std::vector<HeaderToken> header_tokens(uint64_t record, Workspace* ws) {
    std::vector<HeaderToken> tokens;
    read_header_tokens(record, tokens, ws);
    return tokens;
}

// A header's form, as parse_header_form reads it.
struct HeaderForm {
    FunctionHeaderNames names;
    uint8_t name_class;   // the class the function's symbol gets
    uint16_t header_word;
    size_t tokens;        // tokens before a trailing comment
};

bool is_name(const HeaderToken& t) { return is_name_token_end(t.last); }

// Reads header tokens into `form`; false when they are no header.  System
// names (classes 6 and 9) may not appear; stored system variables (class
// 5) only as local names.
bool parse_header_form(const std::vector<HeaderToken>& tokens, HeaderForm& form, Workspace* ws) {
    form = HeaderForm{};
    form.tokens = tokens.size();
    size_t n = tokens.size();
    auto plain_name = [&](size_t i) {
        if (i >= n || !is_name(tokens[i])) return false;
        uint8_t cls = symbol_class(token_position(tokens[i].name), ws);
        return cls != NC_PERMANENT && cls != NC_SYSTEM_VARIABLE && cls != NC_SYSTEM_FUNCTION;
    };
    size_t i = 0;
    if (n >= 2 && tokens[1].last == TOKEN_ASSIGN) {
        if (!plain_name(0)) return false;
        form.names.result = tokens[0].name;
        i = 2;
    }
    size_t part_end = i;
    while (part_end < n && tokens[part_end].last != TOKEN_SEMICOLON) ++part_end;

    // Locals: ; name, each a single name; stored system variables allowed.
    uint16_t locals = 0;
    for (size_t k = part_end; k < n; k += 2) {
        if (tokens[k].last != TOKEN_SEMICOLON || k + 1 >= n || !is_name(tokens[k + 1])) return false;
        uint8_t cls = symbol_class(token_position(tokens[k + 1].name), ws);
        if (cls == NC_SYSTEM_VARIABLE || cls == NC_SYSTEM_FUNCTION) return false;
        ++locals;
    }
    form.names.local_count = locals;
    form.names.first_local = locals != 0 ? tokens[part_end].start : 0;

    size_t parts = part_end - i;
    unsigned arguments;
    bool has_group = false;
    for (size_t k = i; k < part_end; ++k) has_group |= tokens[k].last == TOKEN_LEFT_PAREN;
    if (!has_group) {
        if (parts == 0 || parts > 3) return false;
        for (size_t k = i; k < part_end; ++k)
            if (!plain_name(k)) return false;
        arguments = unsigned(parts - 1);
        if (parts == 1) form.names.function = tokens[i].name;
        if (parts == 2) {
            form.names.function = tokens[i].name;
            form.names.right = tokens[i + 1].name;
        }
        if (parts == 3) {
            form.names.left = tokens[i].name;
            form.names.function = tokens[i + 1].name;
            form.names.right = tokens[i + 2].name;
        }
        form.name_class = uint8_t(arguments);
    } else {
        // [left] ( operand operator [operand] ) right
        size_t k = i;
        if (plain_name(k) && k + 1 < part_end && tokens[k + 1].last == TOKEN_LEFT_PAREN) form.names.left = tokens[k++].name;
        if (k >= part_end || tokens[k].last != TOKEN_LEFT_PAREN) return false;
        size_t group = k + 1;
        size_t close = group;
        while (close < part_end && tokens[close].last != TOKEN_RIGHT_PAREN) ++close;
        size_t members = close - group;
        if (close + 2 != part_end || members < 2 || members > 3) return false;
        for (size_t m = group; m < close; ++m)
            if (!plain_name(m)) return false;
        if (!plain_name(close + 1)) return false;
        form.names.left_operand = tokens[group].name;
        form.names.function = tokens[group + 1].name;
        if (members == 3) form.names.right_operand = tokens[group + 2].name;
        form.names.right = tokens[close + 1].name;
        arguments = form.names.left != 0 ? 2 : 1;
        form.name_class = uint8_t((members == 2 ? NC_MONADIC_OPERATOR_BASE : NC_DYADIC_OPERATOR_BASE) + arguments);
    }
    form.header_word = uint16_t(arguments | (form.names.result != 0 ? HEADER_RESULT_BIT : 0));
    return true;
}

// ------------------------------------------------------------ the chain

void link_after(uint64_t previous, uint64_t record, Workspace* ws) {
    set_next_line_record(ws, previous, record);
    block_kind(ws, record) = uint8_t((block_kind(ws, record) & ~KIND_OWNER_MASK) | OWNER_DEPENDENT);
    block_backref(ws, record) = previous;
}

// Points the record after `record` back at it (or nothing when it is last).
void relink_next(uint64_t record, Workspace* ws) {
    if (uint64_t next = next_line_record(ws, record)) block_backref(ws, next) = record;
}

// Makes the header at `h` the value of the symbol at `position`.
void give_header_to_symbol(uint64_t h, uint64_t position, uint8_t cls, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, position);
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | cls);
    e.value = h;
    block_kind(ws, h) = uint8_t((block_kind(ws, h) & ~KIND_OWNER_MASK) | OWNER_SYMBOL);
    block_backref(ws, h) = symbol_slot(position);
}

void renumber_lines(uint64_t h, Workspace* ws) {
    uint32_t number = 0;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) {
        number = add_line_numbers(number, LINE_NUMBER_ONE);
        ws_store<uint32_t>(ws, r + FL_NUMBER, number);
    }
}

uint32_t last_line_number(uint64_t h, Workspace* ws) {
    uint32_t number = 0;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) number = line_number_of(r, ws);
    return number;
}

// The line record store_body_line placed last, in the chain of `header`,
// while the chains stay as they were then: lines given in ascending order,
// as a fix from text gives them, are each placed from there in one step
// instead of a walk from the header.
struct LastPlacedLine {
    uint64_t header;
    uint64_t record;
    uint64_t generation;
};
LastPlacedLine& last_placed_line() { return task_part<LastPlacedLine>(PART_PLACED_LINE); }

// Places the record in `line_under_construction` as line `number`.
void store_body_line(uint32_t number, Workspace* ws) {
    uint64_t r = ws->line_under_construction;
    ws->line_under_construction = 0;
    ws_store<uint32_t>(ws, r + FL_NUMBER, number);
    uint64_t header = defined_header(ws);
    uint64_t previous = header;
    LastPlacedLine& last = last_placed_line();
    if (last.header == header && last.generation == line_chain_generation() &&
        line_number_of(last.record, ws) < number)
        previous = last.record;
    uint64_t current = next_line_record(ws, previous);
    while (current != 0 && line_number_of(current, ws) < number) {
        previous = current;
        current = next_line_record(ws, current);
    }
    uint64_t replaced = 0;
    if (current != 0 && line_number_of(current, ws) == number) {
        replaced = current;
        current = next_line_record(ws, current);
        set_next_line_record(ws, replaced, 0);
    }
    set_next_line_record(ws, r, current);
    relink_next(r, ws);
    link_after(previous, r, ws);
    if (replaced != 0) free_block(replaced, ws);
    last = {header, r, line_chain_generation()};
}

void delete_line(uint32_t number, Workspace* ws) {
    uint64_t previous = defined_header(ws);
    for (uint64_t r = next_line_record(ws, previous); r != 0; previous = r, r = next_line_record(ws, r)) {
        if (line_number_of(r, ws) != number) continue;
        set_next_line_record(ws, previous, next_line_record(ws, r));
        relink_next(previous, ws);
        set_next_line_record(ws, r, 0);
        free_block(r, ws);
        return;
    }
}

// ------------------------------------------------------------ the state indicator

// One level of the state indicator: the function it runs, its state flags
// and where its line number is kept.  The newest level's registers are the
// workspace's own; each older level's were saved in the frame of the call
// made from it.
struct SiLevel {
    uint16_t function_token;
    uint16_t state_flags;
    uint64_t line_number_pos;
    unsigned depth;        // 0 for the newest level
    uint64_t object;       // the class or instance it runs in, 0 when none
};

// A function that localises its own name is named through the localisation
// record that `current_function` then points at.
uint16_t level_function_token(uint16_t token, uint64_t current_function, Workspace* ws) {
    if (token == NO_FUNCTION_TOKEN && current_function >= ws->stack_top)
        return ws_load<uint16_t>(ws, current_function + LREC_TOKEN);
    return token;
}

template <class F>
void for_each_si_level(Workspace* ws, F f) {
    uint64_t frame = newest_si_frame(ws);
    SiLevel level{level_function_token(ws->current_function_token, ws->current_function, ws), ws->state_flags,
                  offsetof(Workspace, line_number), 0, ws->current_class};
    for (;;) {
        f(level);
        if (frame == 0) return;
        level.function_token = level_function_token(ws_load<uint16_t>(ws, frame + SIF_FUNCTION_TOKEN),
                                                    ws_load<uint64_t>(ws, frame + SIF_CURRENT_FUNCTION), ws);
        level.state_flags = ws_load<uint16_t>(ws, frame + SIF_STATE_FLAGS);
        level.line_number_pos = frame + SIF_LINE_NUMBER;
        level.object = ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS);
        frame = older_si_frame(frame, ws);
        ++level.depth;
    }
}

bool level_is_suspended(const SiLevel& level) { return level.state_flags & SF_IMMEDIATE; }

// Marks the definition flags for the levels that run the function at
// `position` under its name; false when one of them is not suspended
// (pendent, or the running level), unless overflow is tolerated.
bool check_si_for_editing(uint64_t position, Workspace* ws) {
    uint16_t token = symbol_token(position);
    bool ok = true;
    for_each_si_level(ws, [&](const SiLevel& level) {
        if (level.function_token != token) return;
        if (!level_is_suspended(level) && !(ws->state_flags & SF_OVERFLOW_TOLERATED)) ok = false;
        ws->definition_flags |= DEF_ON_SI;
        if (level.depth == 0) ws->definition_flags |= DEF_EXECUTING;
    });
    return ok;
}

// Whether the name at `position` holds the copy a method's call runs (not
// set aside while the method is fixed into its class).
bool name_holds_running_method(uint64_t position, Workspace* ws) {
    return is_defined_function_class(symbol_class(position, ws)) && running_method_record(position, ws) != 0;
}

// Fixing from text may replace a suspended function, as the editor may,
// but not a running or pendent one, unless a level has localised its name
// since: the text then defines the local name.  A method's own call is no
// such level: its running copy is checked as the function itself.
bool check_si_for_fixing(uint64_t position, Workspace* ws) {
    if ((symbol_at(ws, position).name_class & NC_SHADOWED) && !name_holds_running_method(position, ws)) return true;
    return check_si_for_editing(position, ws);
}

// The label records of the newest frame: the localisation records after its
// five header slots and its local names that hold names, up to its
// control-structure slots.
std::vector<uint64_t> executing_label_records(uint64_t h, Workspace* ws) {
    std::vector<uint64_t> records;
    uint64_t frame = newest_si_frame(ws);
    if (frame == 0) return records;
    unsigned count = frame_record_count(ws, frame);
    for (unsigned i = HEADER_SLOTS + function_local_count(ws, h); i < count; ++i) {
        uint64_t record = frame_record(frame, i);
        if (ws_ref<uint8_t>(ws, record + LREC_KIND) != LREC_NAME) break;
        records.push_back(record);
    }
    // A method's call keeps its name's own meaning in the record after its
    // labels: no label of the function.
    uint16_t running = level_function_token(ws->current_function_token, ws->current_function, ws);
    if (!records.empty() && ws->current_class != 0 && ws_load<uint16_t>(ws, records.back() + LREC_TOKEN) == running)
        records.pop_back();
    return records;
}

// Compares the labels of the edited function with those its running level
// localised.  A different label, or a different number of them, damages the
// level (false); a label that moved gets its new line number.  `moved` tells
// whether any did.
bool labels_still_match(uint64_t h, bool& moved, Workspace* ws) {
    moved = false;
    std::vector<uint64_t> records = executing_label_records(h, ws);
    size_t next = 0;
    int64_t number = 0;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) {
        ++number;
        uint16_t label = line_label_token(ws, r);
        if (label == 0) continue;
        if (next == records.size() || ws_load<uint16_t>(ws, records[next] + LREC_TOKEN) != label) return false;
        ++next;
        uint64_t value = symbol_at(ws, token_position(label)).value;
        if (value == 0 || array_type(ws, value) != TYPE_INT) continue;
        int64_t& stored = ws_ref<int64_t>(ws, value + array_data_offset(ws, value));
        if (stored != number) {
            stored = number;
            moved = true;
        }
    }
    return next == records.size();
}

// Whether the control-structure slots of the edited function, header `h`,
// are records of the newest frame: a function fixed with structures
// nested deeper than the frame was made for cannot run in it.
bool control_slots_fit(uint64_t h, Workspace* ws) {
    int deepest = function_deepest_slot(ws, h);
    if (deepest < 0) return true;
    uint64_t frame = newest_si_frame(ws);
    unsigned slots = unsigned(deepest) + 1;
    unsigned below_slots = HEADER_SLOTS + function_local_count(ws, h) + unsigned(function_label_count(ws, h));
    if (frame == 0 || frame_record_count(ws, frame) < below_slots + slots) return false;
    for (unsigned s = 0; s < slots; ++s)
        if (ws_load<uint8_t>(ws, control_slot_record(ws, frame, s) + LREC_KIND) != LREC_CONTROL) return false;
    return true;
}

// Whether two header records read alike, token by token.
bool same_header(uint64_t a, uint64_t b, Workspace* ws) {
    if (a == 0 || b == 0) return false;
    std::vector<HeaderToken> x = header_tokens(a, ws);
    std::vector<HeaderToken> y = header_tokens(b, ws);
    return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                      [](const HeaderToken& p, const HeaderToken& q) { return p.last == q.last && p.name == q.name; });
}

// ------------------------------------------------------------ the header

void close_definition(Workspace* ws) {
    ws->state_flags &= uint16_t(~SF_DEFINING);
    ws->definition_flags = 0;
    definition_line_number(ws) = 0;
    definition_function(ws) = 0;
}

void open_definition(uint64_t position, uint32_t number, Workspace* ws) {
    definition_function(ws) = position;
    set_line_number(number, ws);
    ws->state_flags |= SF_DEFINING;
}

// The header record in `line_under_construction` becomes the header of the
// function at `position`, taking over the lines of `old` (0 for none),
// which is freed.
void install_header(uint64_t position, uint64_t old, const HeaderForm& form, Workspace* ws) {
    uint64_t h = ws->line_under_construction;
    ws->line_under_construction = 0;
    block_flags(ws, h) |= BF_HEADER_RECORD;
    if (ws->definition_flags & DEF_LOCKED) block_flags(ws, h) |= BF_LOCKED_HEADER;
    ws_store<uint16_t>(ws, h + FH_HEADER_WORD, form.header_word);
    ws_store<uint16_t>(ws, h + FH_LOCAL_COUNT, form.names.local_count);
    ws_store<int16_t>(ws, h + FH_DEEPEST_SLOT, -1);
    if (old != 0) {
        set_next_line_record(ws, h, next_line_record(ws, old));
        set_next_line_record(ws, old, 0);
        relink_next(h, ws);
        free_block(old, ws);
    }
    give_header_to_symbol(h, position, form.name_class, ws);
}

// ∇ opened a definition on this line: a new function, or an existing one
// opened for editing when the header is its name alone.
void open_by_del(LineWriter& w, const HeaderForm& form, Workspace* ws) {
    uint64_t position = token_position(form.names.function);
    // At a method's level the name of another method of its class opens
    // that method, which the class gets back when the definition closes.
    // No level runs it (its name would hold the call's copy), so none is
    // checked here.
    if (uint64_t member = object_routines.member_to_edit ? object_routines.member_to_edit(position, ws) : 0) {
        if (form.tokens != 1 || function_is_locked(ws, member)) defn_error(w, 0, ws);
        object_routines.open_member_in_name(position, ws);
        uint64_t h = symbol_at(ws, position).value;
        renumber_lines(h, ws);
        open_definition(position, add_line_numbers(last_line_number(h, ws), LINE_NUMBER_ONE), ws);
        ws->definition_flags |= DEF_CLASS_MEMBER;
        return;
    }
    uint8_t cls = symbol_class(position, ws);
    if (is_defined_function_class(cls)) {
        uint64_t h = symbol_at(ws, position).value;
        if (form.tokens != 1 || function_is_locked(ws, h)) defn_error(w, 0, ws);
        if (!check_si_for_editing(position, ws)) defn_error(w, 0, ws);
        renumber_lines(h, ws);
        open_definition(position, add_line_numbers(last_line_number(h, ws), LINE_NUMBER_ONE), ws);
        return;
    }
    if (cls != NC_UNDEFINED || (ws->definition_flags & DEF_BRACKET)) defn_error(w, 0, ws);
    install_header(position, 0, form, ws);
    open_definition(position, LINE_NUMBER_ONE, ws);
    ws->definition_flags |= DEF_NEW_FUNCTION;
}

// The header entered again as line 0 of an open definition: the same name
// replaces the header, another (undefined) name renames the function.
void replace_header(LineWriter& w, const HeaderForm& form, Workspace* ws) {
    uint64_t position = token_position(form.names.function);
    uint64_t current = definition_function(ws);
    uint64_t old = defined_header(ws);
    if (position != current) {
        if (symbol_class(position, ws) != NC_UNDEFINED) defn_error(w, 0, ws);
        SymbolEntry& e = symbol_at(ws, current);
        e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
        e.value = 0;
    } else if (ws->definition_flags & DEF_EXECUTING) {
        ws->definition_flags |= DEF_HEADER_REPLACED;
    }
    install_header(position, old, form, ws);
    open_definition(position, LINE_NUMBER_ONE, ws);
}

// A header fixed from text starts a new definition of the name.
void fix_header_from_text(LineWriter& w, const HeaderForm& form, Workspace* ws) {
    uint64_t position = token_position(form.names.function);
    uint8_t cls = symbol_class(position, ws);
    if (!(cls == NC_UNDEFINED || is_defined_function_class(cls)) || !check_si_for_fixing(position, ws))
        defn_error(w, 0, ws);
    uint64_t old = cls == NC_UNDEFINED ? 0 : symbol_at(ws, position).value;
    // The suspended level resumes only under the header it was called with.
    if ((ws->definition_flags & DEF_EXECUTING) && !same_header(old, ws->line_under_construction, ws))
        ws->definition_flags |= DEF_HEADER_REPLACED;
    symbol_at(ws, position).value = 0;
    // The definition replaced is kept until the whole text is fixed, so
    // that a text that fails leaves it as it was.
    if (old != 0) {
        block_kind(ws, old) = uint8_t((block_kind(ws, old) & ~KIND_OWNER_MASK) | OWNER_FIXED);
        block_backref(ws, old) = FIX_REPLACED_POS;
        fix_replaced_definition(ws) = old;
        fix_replaced_class(ws) = cls;
    }
    install_header(position, 0, form, ws);
    open_definition(position, LINE_NUMBER_ONE, ws);
}

void parse_function_header(LineWriter& w, Workspace* ws) {
    uint64_t r = ws->line_under_construction;
    if (ws_load<uint16_t>(ws, r + LR_LABEL) != 0) defn_error(w, 0, ws);
    unsigned header;
    uint32_t first = read_statement_length(ws, r + LR_FIRST_STATEMENT, &header);
    if (read_statement_length(ws, r + LR_FIRST_STATEMENT + first, &header) != 0) defn_error(w, 0, ws);
    std::vector<HeaderToken> tokens = header_tokens(r, ws);
    if (!tokens.empty() && (tokens.back().last == TOKEN_LEFT_BRACE || tokens.back().last == TOKEN_RIGHT_BRACE))
        tokeniser_error(w, ERR_NONCE, EVENT_NONCE, 0, ws);  // class definitions are not part of the engine yet
    HeaderForm form;
    if (!parse_header_form(tokens, form, ws)) defn_error(w, 0, ws);
    // A method of a class being defined is a new definition: what its name
    // means outside the class is set aside while it is defined.
    if (class_being_defined(ws) && !(ws->state_flags & SF_DEFINING) && object_routines.set_name_aside &&
        symbol_class(token_position(form.names.function), ws) != NC_UNDEFINED)
        object_routines.set_name_aside(token_position(form.names.function), ws);

    if (!(ws->state_flags & SF_DEFINING))
        open_by_del(w, form, ws);
    else if (definition_function(ws) != 0)
        replace_header(w, form, ws);
    else
        fix_header_from_text(w, form, ws);
}

// ------------------------------------------------------------ bracket commands

// Reads a line number: up to four integer digits, then optionally a full
// stop and fraction digits (the first four kept).  False on a fifth integer
// digit or a second full stop, or when no digit comes.
bool parse_line_number(CommandCursor& t, uint32_t& number) {
    number = 0;
    unsigned integer = 0;
    unsigned fraction = 0;
    bool point = false;
    bool any = false;
    while (t.left != 0) {
        uint8_t c = *t.text;
        if (c == APL_POINT) {
            if (point) return false;
            point = true;
        } else if (is_digit_char(c)) {
            any = true;
            unsigned d = c - APL_DIGIT_ZERO;
            if (!point) {
                if (++integer > INTEGER_DIGITS) return false;
                number = (number & 0xFFFF0000u) << 4 | d << 16;
            } else if (fraction < FRACTION_DIGITS) {
                number |= d << (4 * (FRACTION_DIGITS - 1 - fraction++));
            }
        } else {
            break;
        }
        ++t.text;
        --t.left;
    }
    skip_blanks(t);
    return any;
}

enum BracketKind : uint8_t { BRACKET_NUMBER, BRACKET_DELETE, BRACKET_DISPLAY, BRACKET_LINE_DISPLAY, BRACKET_EDIT };

struct BracketCommand {
    BracketKind kind;
    uint32_t n;   // the line number (display: the first line shown)
    uint32_t m;   // a line edit's cursor column
};

// One command after its [ ; the cursor ends after the ] .  False when
// malformed; `t` then stands at the fault.
bool parse_one_command(CommandCursor& t, BracketCommand& cmd) {
    cmd = BracketCommand{BRACKET_NUMBER, 0, 0};
    skip_blanks(t);
    if (t.left == 0) return false;
    if (*t.text == APL_DELTA) {
        ++t.text;
        --t.left;
        skip_blanks(t);
        cmd.kind = BRACKET_DELETE;
        if (!parse_line_number(t, cmd.n) || cmd.n == 0) return false;
    } else if (*t.text == APL_QUAD) {
        ++t.text;
        --t.left;
        skip_blanks(t);
        cmd.kind = BRACKET_DISPLAY;
        if (t.left != 0 && *t.text != APL_RIGHT_BRACKET && !parse_line_number(t, cmd.n)) return false;
    } else {
        if (!parse_line_number(t, cmd.n)) return false;
        if (t.left != 0 && *t.text == APL_QUAD) {
            ++t.text;
            --t.left;
            skip_blanks(t);
            cmd.kind = BRACKET_LINE_DISPLAY;
            if (t.left != 0 && *t.text != APL_RIGHT_BRACKET) {
                uint32_t m;
                if (!parse_line_number(t, m) || (m & 0xFFFF) != 0) return false;
                cmd.kind = BRACKET_EDIT;
                cmd.m = m;
            }
        }
    }
    if (t.left == 0 || *t.text != APL_RIGHT_BRACKET) return false;
    ++t.text;
    --t.left;
    return true;
}

// The decimal value of a packed whole number.
unsigned packed_to_unsigned(uint32_t packed) {
    unsigned v = 0;
    for (int digit = 7; digit >= 4; --digit) v = v * 10 + ((packed >> (4 * digit)) & 0xF);
    return v;
}

void display_function(uint32_t from, Workspace* ws) {
    uint64_t h = defined_header(ws);
    if (from == 0) {
        print_function_start(h, ws);
        list_function_line(h, 0, false, ws);
    }
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r))
        if (line_number_of(r, ws) >= from) display_function_line(r, line_number_of(r, ws), ws);
    print_function_start(h, ws);
    uint32_t time = 0, date = 0;
    if (function_fix_time(ws, h, time, date)) {
        print_blank(ws);
        print_blank(ws);
        workspace_routines.print_stamp(time, date, ws);
    }
    print_newline(ws);
}

// [n⎕m]: shows line n after its prompt with the prompt word set, so that
// its closing carriage return is not sent, and leaves column m for the
// front end.  False when there is no line n or text is being executed.
bool start_line_edit(const BracketCommand& cmd, Workspace* ws) {
    uint64_t r = find_function_line(cmd.n, ws);
    if (r == 0 || (ws->state_flags & SF_EXECUTING_TEXT)) return false;
    line_edit_column(ws) = uint16_t(packed_to_unsigned(cmd.m));
    set_line_number(cmd.n, ws);
    uint8_t saved_output = ws->output_flags;
    ws->output_flags |= OF_NO_WRAP;
    task_area(ws).prompt_word = PROMPT_EDITOR;
    display_function_line(r, cmd.n, ws);
    ws->output_flags = saved_output;
    return true;
}

bool shows_or_edits(BracketKind kind) {
    return kind == BRACKET_DISPLAY || kind == BRACKET_LINE_DISPLAY || kind == BRACKET_EDIT;
}

}  // namespace

// ------------------------------------------------------------ line numbers

uint32_t add_line_numbers(uint32_t a, uint32_t b) {
    uint32_t sum = 0;
    unsigned carry = 0;
    for (unsigned digit = 0; digit < INTEGER_DIGITS + FRACTION_DIGITS; ++digit) {
        unsigned d = ((a >> (4 * digit)) & 0xF) + ((b >> (4 * digit)) & 0xF) + carry;
        carry = d >= 10;
        sum |= uint32_t(carry ? d - 10 : d) << (4 * digit);
    }
    return carry ? LINE_NUMBER_LIMIT : sum;
}

void set_line_number(uint32_t number, Workspace* ws) {
    definition_line_number(ws) = number;
    uint32_t increment = LINE_NUMBER_ONE;
    for (unsigned digit = 0; digit < FRACTION_DIGITS; ++digit) {
        if ((number >> (4 * digit)) & 0xF) {
            increment = 1u << (4 * digit);
            break;
        }
    }
    definition_increment(ws) = increment;
}

void next_line_number(Workspace* ws) {
    definition_line_number(ws) = add_line_numbers(definition_line_number(ws), definition_increment(ws));
}

uint64_t find_function_line(uint32_t number, Workspace* ws) {
    uint64_t h = defined_header(ws);
    if (number == 0 || h == 0) return h;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r)) {
        uint32_t n = line_number_of(r, ws);
        if (n == number) return r;
        if (n > number) break;
    }
    return 0;
}

// ------------------------------------------------------------ printing

void print_bracketed_line_number(uint32_t number, Workspace* ws) {
    print_char(APL_LEFT_BRACKET, ws);
    bool started = false;
    for (int digit = 7; digit >= 4; --digit) {
        unsigned d = (number >> (4 * digit)) & 0xF;
        if (d != 0 || started || digit == 4) {
            print_char(uint8_t(APL_DIGIT_ZERO + d), ws);
            started = true;
        }
    }
    if (uint32_t fraction = number & 0xFFFF; fraction != 0) {
        print_char(APL_POINT, ws);
        for (int digit = 3; digit >= 0 && (fraction & ((1u << (4 * (digit + 1))) - 1)) != 0; --digit)
            print_char(uint8_t(APL_DIGIT_ZERO + ((fraction >> (4 * digit)) & 0xF)), ws);
    }
    print_char(APL_RIGHT_BRACKET, ws);
}

void print_line_prompt(uint32_t number, Workspace* ws) {
    uint16_t start = ws->column;
    print_bracketed_line_number(number, ws);
    while (ws->column < start + PROMPT_WIDTH) print_blank(ws);
}

void display_function_line(uint64_t record, uint32_t number, Workspace* ws) {
    print_line_prompt(number, ws);
    if (!is_comment_only_line(record, ws)) print_blank(ws);
    list_function_line(record, 0, true, ws);
}

void print_function_start(uint64_t header, Workspace* ws) {
    print_prompt(ws);
    print_char(function_is_locked(ws, header) ? APL_DEL_TILDE : APL_DEL, ws);
}

// ------------------------------------------------------------ the editor

int add_definition_line(LineWriter& w, Workspace* ws) {
    if (!(ws->state_flags & SF_DEFINING)) {
        definition_line_number(ws) = 0;
        parse_function_header(w, ws);
    } else {
        uint64_t r = ws->line_under_construction;
        unsigned header;
        uint32_t length = read_statement_length(ws, r + LR_FIRST_STATEMENT, &header);
        bool empty = ws_load<uint16_t>(ws, r + LR_LABEL) == 0 && length == header + 1;
        if (!empty || fixing_from_text(ws)) {
            uint32_t number = definition_line_number(ws);
            if (number == 0) {
                parse_function_header(w, ws);
            } else {
                store_body_line(number, ws);
                next_line_number(ws);
            }
        }
    }
    if ((ws->definition_flags & DEF_CLOSED) && (ws->state_flags & SF_DEFINING)) finish_function_definition(ws);
    return EDITOR_DONE;
}

int parse_bracket_command(LineWriter& w, CommandCursor& t, Workspace* ws) {
    std::vector<BracketCommand> commands;
    for (;;) {
        BracketCommand cmd;
        if (!parse_one_command(t, cmd)) defn_error(w, uint64_t(t.text - w.text), ws);
        commands.push_back(cmd);
        skip_blanks(t);
        if (t.left == 0 || *t.text != APL_LEFT_BRACKET) break;
        ++t.text;
        --t.left;
    }
    bool closes = t.left != 0 && (*t.text == APL_DEL || *t.text == APL_DEL_TILDE);
    bool command = t.left != 0 && *t.text == APL_RIGHT_PAREN;
    bool text = t.left != 0 && !closes && !command;
    const BracketCommand& last = commands.back();
    if (text && last.kind != BRACKET_NUMBER) defn_error(w, uint64_t(t.text - w.text), ws);
    bool locks = closes && *t.text == APL_DEL_TILDE;
    if (closes) {
        CommandCursor after{t.text + 1, t.left - 1};
        if (!skip_blanks(after)) defn_error(w, uint64_t(after.text - w.text), ws);
    }
    for (const BracketCommand& cmd : commands)
        if (shows_or_edits(cmd.kind) && (locks || (ws->definition_flags & DEF_LOCKED))) defn_error(w, 0, ws);
    if (locks) ws->definition_flags |= DEF_LOCKED;

    int answer = EDITOR_DONE;
    for (const BracketCommand& cmd : commands) {
        switch (cmd.kind) {
            case BRACKET_NUMBER: set_line_number(cmd.n, ws); break;
            case BRACKET_DELETE: delete_line(cmd.n, ws); break;
            case BRACKET_DISPLAY:
                display_function(cmd.n, ws);
                set_line_number(add_line_numbers(last_line_number(defined_header(ws), ws), LINE_NUMBER_ONE), ws);
                break;
            case BRACKET_LINE_DISPLAY:
                set_line_number(cmd.n, ws);
                if (uint64_t r = find_function_line(cmd.n, ws)) display_function_line(r, cmd.n, ws);
                break;
            case BRACKET_EDIT:
                if (start_line_edit(cmd, ws)) answer = EDITOR_LINE_EDIT;
                break;
        }
    }
    if (closes) {
        finish_function_definition(ws);
        return EDITOR_DONE;
    }
    if (command) return EDITOR_COMMAND;
    if (text) return EDITOR_LINE_TEXT;
    return answer;
}

void compute_control_depth(uint64_t header, Workspace* ws) {
    int depth = 0;
    int deepest = 0;
    bool uses_control = false;
    for (uint64_t r = next_line_record(ws, header); r != 0; r = next_line_record(ws, r)) {
        block_flags(ws, r) &= uint8_t(~BF_CONTROL_COMPLETE);
        LineStructures ls = line_structures(r, ws);
        uses_control |= ls.has_word;
        // A line that holds a structure opened and closed within it runs
        // that structure statement by statement.
        if (ls.has_pair) block_flags(ws, r) |= BF_CONTROL_COMPLETE;
        LineDepth d = line_depth(ls, depth);
        ws_store<int16_t>(ws, r + FL_SLOT, int16_t(d.level));
        depth = d.after;
        deepest = std::max(deepest, d.deepest);
    }
    ws_store<int16_t>(ws, header + FH_DEEPEST_SLOT, int16_t(uses_control ? deepest : -1));
}

// Whether the header record `h` holds its fix time without growing.
bool fix_time_fits(uint64_t h, Workspace* ws) { return fix_time_position(ws, h) - h + 8 <= block_size(ws, h); }

void store_fix_time(Workspace* ws) {
    uint64_t h = defined_header(ws);
    uint64_t field = fix_time_position(ws, h) - h;
    if (!fix_time_fits(h, ws)) {
        uint64_t size = block_size(ws, h);
        uint64_t grown = alloc_block(field + 8 - BLOCK_HEADER_BYTES, ws);
        h = defined_header(ws);
        std::memcpy(ws_ptr(ws, grown + BLOCK_SIZE + 8), ws_ptr(ws, h + BLOCK_SIZE + 8), size - BLOCK_SIZE - 8);
        block_kind(ws, grown) = block_kind(ws, h);
        block_flags(ws, grown) = block_flags(ws, h);
        ws_store<uint16_t>(ws, grown + LR_NESTING, ws_load<uint16_t>(ws, h + LR_NESTING));
        block_backref(ws, grown) = block_backref(ws, h);
        symbol_at(ws, definition_function(ws)).value = grown;
        relink_next(grown, ws);
        // The copy holds the header's name tokens now: the old block goes
        // without giving back their uses.
        block_flags(ws, h) &= uint8_t(~BF_ENCODED_LINE);
        free_block(h, ws);
        h = grown;
    }
    uint32_t milliseconds;
    uint32_t date;
    host_routines.read_clock(milliseconds, date);
    ws_store<uint32_t>(ws, h + field, milliseconds);
    ws_store<uint32_t>(ws, h + field + 4, date);
}

void print_si_damage(Workspace* ws) {
    end_line_if_started(ws);
    for (const char* c = SI_DAMAGE_MESSAGE; *c; ++c) print_char(unicode_to_apl(uint8_t(*c)), ws);
    print_newline(ws);
}

bool report_si_damage(uint16_t function_token, Workspace* ws) {
    if (!(ws->state_flags & SF_OVERFLOW_TOLERATED)) print_si_damage(ws);
    return mark_si_damage(function_token, ws);
}

bool mark_si_damage(uint16_t function_token, Workspace* ws) {
    bool marked = false;
    for_each_si_level(ws, [&](const SiLevel& level) {
        if (level.function_token != function_token) return;
        ws_store<int32_t>(ws, level.line_number_pos, -1);
        marked = true;
    });
    return marked;
}

bool report_method_si_damage(uint16_t function_token, const std::function<bool(uint64_t object)>& runs_in, bool report,
                             Workspace* ws) {
    bool marked = false;
    for_each_si_level(ws, [&](const SiLevel& level) {
        if (level.function_token != function_token || level.object == 0 || !level_is_suspended(level) ||
            !runs_in(level.object))
            return;
        ws_store<int32_t>(ws, level.line_number_pos, -1);
        marked = true;
    });
    if (marked && report && !(ws->state_flags & SF_OVERFLOW_TOLERATED)) print_si_damage(ws);
    return marked;
}

int finish_function_definition(Workspace* ws) {
    uint64_t h = defined_header(ws);
    if (h == 0) {
        // A text being fixed whose header was refused: nothing was defined.
        close_definition(ws);
        return EDITOR_DONE;
    }
    compute_control_depth(h, ws);
    store_fix_time(ws);
    h = defined_header(ws);
    if (ws->definition_flags & DEF_LOCKED) {
        block_flags(ws, h) |= BF_LOCKED_HEADER;
        for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r))
            block_flags(ws, r) &= uint8_t(~(LINE_STOP | LINE_TRACE));
    }

    uint16_t flags = ws->definition_flags;
    uint16_t token = symbol_token(definition_function(ws));
    if (flags & DEF_HEADER_REPLACED) {
        if (flags & DEF_EXECUTING) ws->line_number = -1;
        report_si_damage(token, ws);
    } else if (flags & DEF_EXECUTING) {
        bool moved;
        if (!labels_still_match(h, moved, ws) || !control_slots_fit(h, ws)) {
            ws->line_number = -1;
            report_si_damage(token, ws);
        } else if (moved) {
            report_si_damage(token, ws);
        }
    } else if (flags & DEF_ON_SI) {
        report_si_damage(token, ws);
    }
    // The stopped line's error position was a position in the line as it
    // ran, which the new definition may have changed.
    if (flags & DEF_EXECUTING) ws->error_statement = 0;

    uint64_t position = definition_function(ws);
    // A native function edited without its declaration on its first line
    // is an ordinary defined function from now on, of the valence and
    // result its header line gives; one whose declaration stays takes the
    // marks of the declaration as it now reads.
    if ((block_flags(ws, h) & BF_NATIVE_CALL) && !external_routines.renew_native_marks(position, h, ws)) {
        h = defined_header(ws);
        block_flags(ws, h) &= uint8_t(~BF_NATIVE_CALL);
        HeaderForm form;
        parse_header_form(header_tokens(h, ws), form, ws);
        ws_store<uint16_t>(ws, h + FH_HEADER_WORD, form.header_word);
        SymbolEntry& e = symbol_at(ws, position);
        e.name_class = uint8_t((e.name_class & NC_SHADOWED) | form.name_class);
    }
    // The method a suspended level runs, fixed there, is fixed in its class
    // too: the level's copy alone would be lost at the return.
    bool running_method =
        (flags & DEF_EXECUTING) && !class_being_defined(ws) && name_holds_running_method(position, ws);
    close_definition(ws);
    // A function defined while a class definition is open is its method.
    if (class_being_defined(ws) && object_routines.take_method_into_class)
        object_routines.take_method_into_class(position, ws);
    else if (flags & DEF_CLASS_MEMBER)
        object_routines.take_edited_member(position, ws);
    else if (running_method && object_routines.running_method_fixed)
        object_routines.running_method_fixed(position, ws);
    return EDITOR_DONE;
}

void abandon_definition_after_error(Workspace* ws) {
    constexpr uint16_t NOT_AT_SESSION = SF_FIXING_FROM_TEXT | SF_EXECUTING_TEXT;
    if (!(ws->state_flags & SF_DEFINING) || (ws->state_flags & NOT_AT_SESSION)) return;
    uint64_t position = definition_function(ws);
    uint64_t h = defined_header(ws);
    if (h != 0 && !(ws->definition_flags & DEF_NEW_FUNCTION) && fix_time_fits(h, ws)) {
        finish_function_definition(ws);
        return;
    }
    if (h != 0 && (ws->definition_flags & DEF_NEW_FUNCTION)) {
        SymbolEntry& e = symbol_at(ws, position);
        e.value = 0;
        e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
        free_function_definition(h, ws);
    } else if (h != 0) {
        // A header given again as line 0 has no room for its fix time:
        // the lines stay as edited, their structures counted.
        compute_control_depth(h, ws);
    }
    bool member = ws->definition_flags & DEF_CLASS_MEMBER;
    close_definition(ws);
    if (member) object_routines.take_edited_member(position, ws);
}

namespace {
[[maybe_unused]] const bool definition_cleanup_added = (add_error_cleanup(abandon_definition_after_error), true);
}  // namespace

FunctionHeaderNames read_function_header_names(uint64_t h, Workspace* ws) {
    // Every call reads its function's header.  The names depend on the
    // bytes of the header's statement alone, so the last header read is
    // remembered by its bytes, with its first local's position taken
    // relative to the header (the task's memo).
    struct Memo {
        std::vector<uint8_t> statement;
        FunctionHeaderNames names;
        std::vector<HeaderToken> tokens;  // room kept from one read to the next
    };
    Memo& memo = task_part<Memo>(PART_FUNCTION_HEADERS);
    unsigned header;
    uint64_t statement = h + LR_FIRST_STATEMENT;
    uint32_t length = read_statement_length(ws, statement, &header);
    const uint8_t* bytes = ws_ptr(ws, statement);
    if (memo.statement.size() != length || !std::equal(bytes, bytes + length, memo.statement.begin())) {
        read_header_tokens(h, memo.tokens, ws);
        HeaderForm form;
        parse_header_form(memo.tokens, form, ws);
        memo.statement.assign(bytes, bytes + length);
        memo.names = form.names;
        if (form.names.local_count != 0) memo.names.first_local -= h;
    }
    FunctionHeaderNames names = memo.names;
    if (names.local_count != 0) names.first_local += h;
    return names;
}

void free_function_definition(uint64_t h, Workspace* ws) {
    while (h != 0) {
        uint64_t next = next_line_record(ws, h);
        set_next_line_record(ws, h, 0);
        free_block(h, ws);
        h = next;
    }
}

void begin_fix_from_text(Workspace* ws) {
    close_definition(ws);
    fix_replaced_definition(ws) = 0;
    ws->state_flags |= SF_DEFINING | SF_FIXING_FROM_TEXT;
}

namespace {

// The text being fixed is given up: the partial definition goes and the
// definition it replaced, if any, is the name's again.
void abandon_fix_from_text(uint64_t position, Workspace* ws) {
    if (position != 0) {
        SymbolEntry& e = symbol_at(ws, position);
        uint64_t partial = e.value;
        e.value = 0;
        e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
        // The replaced header still holds a use of the name, so the
        // entry outlives the partial definition's.
        free_function_definition(partial, ws);
        if (uint64_t replaced = fix_replaced_definition(ws))
            give_header_to_symbol(replaced, position, fix_replaced_class(ws), ws);
    }
    fix_replaced_definition(ws) = 0;
    close_definition(ws);
    ws->state_flags &= uint16_t(~(SF_DEFINING | SF_FIXING_FROM_TEXT));
}

}  // namespace

uint64_t end_fix_from_text(bool accepted, Workspace* ws) {
    uint64_t position = definition_function(ws);
    free_block(ws->line_under_construction, ws);
    ws->line_under_construction = 0;
    if (!accepted || position == 0) {
        abandon_fix_from_text(position, ws);
        return 0;
    }
    // The replaced definition keeps its owner, FIX_REPLACED_POS, until the
    // new one is finished (an allocation meanwhile may move it), and the
    // header takes the room of its fix time first, the one allocation of
    // the finish: a WS FULL there gives the text up with nothing changed.
    if (defined_header(ws) != 0) {
        try {
            store_fix_time(ws);
        } catch (...) {
            abandon_fix_from_text(position, ws);
            throw;
        }
    }
    finish_function_definition(ws);
    uint64_t replaced = fix_replaced_definition(ws);
    fix_replaced_definition(ws) = 0;
    free_function_definition(replaced, ws);
    ws->state_flags &= uint16_t(~(SF_DEFINING | SF_FIXING_FROM_TEXT));
    return position;
}

void cancel_open_definition(Workspace* ws) { close_definition(ws); }

bool function_pendent_on_si(uint64_t position, Workspace* ws) {
    if (!is_defined_function_class(symbol_class(position, ws))) return false;
    uint16_t flags = ws->definition_flags;
    bool refused = !check_si_for_fixing(position, ws);
    ws->definition_flags = flags;
    return refused;
}

bool header_record_agrees(uint64_t h, uint16_t token, uint8_t cls, Workspace* ws) {
    HeaderForm form;
    if (!parse_header_form(header_tokens(h, ws), form, ws)) return false;
    return form.names.function == token && form.name_class == cls && form.header_word == function_header_word(ws, h) &&
           form.names.local_count == function_local_count(ws, h);
}
