// The tokeniser: one pass over a line, writing each token straight into the
// LineRecord at the heap top, with one space check per token against
// `name_area_bottom` (a fixed-size token never overruns the margin; strings,
// comments and numbers check as they grow).
//
// Names are entered through the symbol table's lookup and entry creation;
// long names wait below `name_area_bottom` until the record is finished and
// are then absorbed into the heap, because nothing may be allocated while
// the record is open at the heap top.
#include "engine/core/object_hooks.h"
#include "engine/core/tokeniser.h"

#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/definition.h"
#include "engine/core/number_scan.h"
#include "engine/core/session_output.h"
#include "engine/core/system_names.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_services.h"

namespace {

constexpr uint8_t CHAR_CARET = 41;
constexpr uint8_t FIRST_TOKEN_CHAR = 7;
constexpr uint8_t FIRST_HIGH_GLYPH = 167;     // ≡ … ⌷
constexpr uint8_t LAST_HIGH_GLYPH = 175;

constexpr unsigned CONTROL_WORD_LETTERS = 11;
constexpr unsigned SYSTEM_NAME_LETTERS = SYSTEM_NAME_BYTES - 1;
constexpr uint16_t STATE_FLAGS_8_TO_12 = 0x1F00;
// Room that must stay below the names being made beside a kept line text.
constexpr uint64_t KEPT_TEXT_ROOM = 100;

// Name classes that never become labels.
bool is_system_class(uint8_t cls) {
    return cls == NC_PERMANENT || cls == NC_SYSTEM_VARIABLE || cls == NC_SYSTEM_FUNCTION;
}

uint64_t text_offset(const LineWriter& w, const CommandCursor& t) { return uint64_t(t.text - w.text); }

bool fixing_from_text(Workspace* ws) { return ws->state_flags & SF_FIXING_FROM_TEXT; }

uint64_t statement_empty_length(const LineWriter& w) {
    return w.long_form ? LONG_STATEMENT_EMPTY : SHORT_STATEMENT_EMPTY;
}

uint64_t statement_length(const LineWriter& w, Workspace* ws) {
    return w.long_form ? ws_load<uint32_t>(ws, w.statement + 2) : ws_load<uint16_t>(ws, w.statement);
}

void set_statement_length(const LineWriter& w, uint64_t length, Workspace* ws) {
    if (w.long_form) ws_store<uint32_t>(ws, w.statement + 2, uint32_t(length));
    else ws_store<uint16_t>(ws, w.statement, uint16_t(length));
}

// Writes an empty statement (its length field and marker) at the write
// position and makes it the current one.
void begin_statement(LineWriter& w, Workspace* ws) {
    w.statement = w.write_pos;
    if (w.long_form) {
        ws_store<uint16_t>(ws, w.write_pos, STATEMENT_LONG_ESCAPE);
        ws_store<uint32_t>(ws, w.write_pos + 2, LONG_STATEMENT_EMPTY);
    } else {
        ws_store<uint16_t>(ws, w.write_pos, SHORT_STATEMENT_EMPTY);
    }
    w.write_pos += statement_empty_length(w);
    ws_ref<uint8_t>(ws, w.write_pos - 1) = TOKEN_STATEMENT;
}

bool in_first_statement(const LineWriter& w) { return w.statement == w.record + LR_FIRST_STATEMENT; }

bool statement_empty(const LineWriter& w, Workspace* ws) {
    return statement_length(w, ws) == statement_empty_length(w);
}

uint16_t line_label(const LineWriter& w, Workspace* ws) { return ws_load<uint16_t>(ws, w.record + LR_LABEL); }

// Nothing written on the line yet: no label and an empty first statement.
bool line_still_empty(const LineWriter& w, Workspace* ws) {
    return line_label(w, ws) == 0 && in_first_statement(w) && statement_empty(w, ws);
}

// The line so far is exactly one name token.
bool line_is_one_name(const LineWriter& w, Workspace* ws) {
    return in_first_statement(w) && statement_length(w, ws) == statement_empty_length(w) + 2 &&
           is_name_token_end(ws_ref<uint8_t>(ws, w.write_pos - 1));
}

void ensure_room(LineWriter& w, uint64_t bytes, Workspace* ws) {
    if (w.write_pos + bytes + TOKEN_MARGIN >= token_space_limit(ws))
        tokeniser_error(w, ERR_WS_FULL, EVENT_WS_FULL, w.token_start, ws);
}

void write_one_byte_token(LineWriter& w, uint8_t token, Workspace* ws) {
    ws_ref<uint8_t>(ws, w.write_pos) = token;
    append_token_bytes(w, 1, ws);
}

// Count and type byte after a payload of n bytes already at the write
// position; adds the whole constant to the statement.
void close_text_constant(LineWriter& w, uint64_t n, uint8_t type, Workspace* ws) {
    uint64_t pos = w.write_pos + n;
    uint64_t tail;
    if (n < SHORT_COUNT_LIMIT) {
        ws_store<uint16_t>(ws, pos, uint16_t(n));
        tail = 2;
    } else {
        ws_store<uint32_t>(ws, pos, uint32_t(n));
        ws_store<uint16_t>(ws, pos + 4, STATEMENT_LONG_ESCAPE);
        tail = 6;
    }
    ws_ref<uint8_t>(ws, pos + tail) = type;
    append_token_bytes(w, n + tail + 1, ws);
}

// Adds one use of the entry for a name token (SYSTEM LIMIT at 65,535).
void add_token_use(LineWriter& w, uint64_t position, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, position);
    if (e.use_count == USE_COUNT_LIMIT) tokeniser_error(w, ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, w.token_start, ws);
    ++e.use_count;
}

void write_name_token_at_end(LineWriter& w, uint64_t position, Workspace* ws) {
    write_name_token(ws, w.write_pos, symbol_token(position));
    append_token_bytes(w, 2, ws);
}

// The entry of the name of length n in `name_buffer`, made when absent
// (class 15 by the symbol table; the caller may give it another meaning).
// `made` tells whether it is new.
uint64_t enter_symbol(LineWriter& w, unsigned n, bool& made, Workspace* ws) {
    SymbolLookup found = lookup_symbol(n, ws);
    made = found.absent;
    if (!found.absent) return found.position;
    if (found.first_free == 0) tokeniser_error(w, ERR_SYMBOL_TABLE_FULL, EVENT_SYMBOL_TABLE_FULL, w.token_start, ws);
    // A long name's block goes below name_area_bottom; the tokens still to
    // come need their margin above the write position.
    if (n > SHORT_NAME_LIMIT &&
        ws->name_area_bottom < w.write_pos + 2 + TOKEN_MARGIN + block_size_for(n) + 8)
        tokeniser_error(w, ERR_WS_FULL, EVENT_WS_FULL, w.token_start, ws);
    return init_symbol_entry(found.first_free, n, ws);
}

// A name beginning with `first` (already taken): name letters, digits, ¯
// and _, and a $ with the character after it while two characters remain.
// The first 30 characters are kept.
void read_name(uint8_t first, CommandCursor& t, uint8_t* name, unsigned& kept) {
    kept = 0;
    auto keep = [&](uint8_t ch) {
        if (kept < MAX_NAME_LENGTH) name[kept++] = ch;
    };
    keep(first);
    if (first == APL_DOLLAR) {
        uint8_t ch = 0;
        next_text_char(t, ch);
        keep(ch);
    }
    while (t.left != 0) {
        uint8_t ch = *t.text;
        if (is_name_letter(ch) || is_digit_char(ch) || ch == APL_HIGH_MINUS || ch == APL_UNDERSCORE) {
            next_text_char(t, ch);
            keep(ch);
        } else if (ch == APL_DOLLAR && t.left >= 2) {
            next_text_char(t, ch);
            keep(ch);
            next_text_char(t, ch);
            keep(ch);
        } else {
            break;
        }
    }
}

void tokenise_name(uint8_t first, LineWriter& w, CommandCursor& t, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH];
    unsigned n;
    read_name(first, t, name, n);
    put_name_in_buffer(name, n, ws);
    bool made;
    uint64_t position = enter_symbol(w, n, made, ws);
    add_token_use(w, position, ws);
    write_name_token_at_end(w, position, ws);
}

// A quoted text up to the closing quote (doubled quotes stand for one; the
// end of the line closes it too).
void tokenise_string(uint8_t quote, uint8_t type, LineWriter& w, CommandCursor& t, Workspace* ws) {
    uint64_t n = 0;
    uint8_t ch;
    while (next_text_char(t, ch)) {
        if (ch == quote) {
            if (t.left == 0 || *t.text != quote) break;
            next_text_char(t, ch);
        }
        ensure_room(w, n + 1 + 7, ws);
        ws_ref<uint8_t>(ws, w.write_pos + n++) = ch;
    }
    close_text_constant(w, n, type, ws);
}

// A comment: the rest of the line after ⍝, without trailing blanks, led by
// a 0 byte and the count of blanks that stood before the ⍝.
void tokenise_comment(LineWriter& w, CommandCursor& t, Workspace* ws) {
    uint64_t lamp = w.token_start;
    w.kept_end = lamp;
    uint64_t blanks = 0;
    if (!statement_empty(w, ws) || fixing_from_text(ws))
        while (blanks < lamp && w.text[lamp - 1 - blanks] == APL_BLANK) ++blanks;
    if (blanks > 0xFFFF) blanks = 0xFFFF;
    uint64_t end = w.length;
    while (end > lamp + 1 && w.text[end - 1] == APL_BLANK) --end;
    w.length = end;
    uint64_t chars = end - (lamp + 1);
    ensure_room(w, chars + 3 + 7, ws);
    ws_ref<uint8_t>(ws, w.write_pos) = 0;
    ws_ref<uint8_t>(ws, w.write_pos + 1) = uint8_t(blanks >> 8);
    ws_ref<uint8_t>(ws, w.write_pos + 2) = uint8_t(blanks);
    std::memcpy(ws_ptr(ws, w.write_pos + 3), w.text + lamp + 1, chars);
    close_text_constant(w, chars + 3, CONST_COMMENT, ws);
    t.text += t.left;
    t.left = 0;
}

// After ⎕: a stored system variable or a system name becomes a name token
// (true); otherwise nothing is consumed (false).
bool tokenise_system_name(LineWriter& w, CommandCursor& t, Workspace* ws) {
    unsigned letters = 0;
    while (letters < t.left && letters <= SYSTEM_NAME_LETTERS &&
           (is_name_letter(t.text[letters]) || is_digit_char(t.text[letters])))
        ++letters;
    if (letters > SYSTEM_NAME_LETTERS) return false;

    uint8_t name[SYSTEM_NAME_BYTES] = {APL_QUAD};
    for (unsigned i = 0; i < letters; ++i) name[i + 1] = t.text[i] & 0x7F;
    unsigned n = letters + 1;
    if (n <= SHORT_NAME_LIMIT) {
        int64_t position = stored_variable_position(pack_short_name(name, n), ws);
        if (position >= 0) {
            write_name_token_at_end(w, uint64_t(position), ws);
            t.text += letters;
            t.left -= letters;
            return true;
        }
    }
    // ⎕a alone keeps its small letter: ⎕a and ⎕A are different names.
    if (letters == 1 && t.text[0] == APL_SMALL_A) name[1] = APL_SMALL_A;
    int index = find_system_name(name);
    if (index < 0) return false;

    put_name_in_buffer(name, n, ws);
    bool made;
    uint64_t position = enter_symbol(w, n, made, ws);
    if (made) {
        SymbolEntry& e = symbol_at(ws, position);
        e.name_class = system_function_flags[index] & SYSFN_FUNCTION ? NC_SYSTEM_FUNCTION : NC_SYSTEM_VARIABLE;
        e.value = 4 * uint64_t(index);
    }
    add_token_use(w, position, ws);
    write_name_token_at_end(w, position, ws);
    t.text += letters;
    t.left -= letters;
    return true;
}

// After a colon: a control word when the letters that follow name one.
bool tokenise_control_word(LineWriter& w, CommandCursor& t, Workspace* ws) {
    unsigned letters = 0;
    while (letters < t.left && is_name_letter(t.text[letters])) ++letters;
    if (letters == 0 || letters > CONTROL_WORD_LETTERS) return false;
    for (unsigned k = 0; k < CONTROL_WORD_COUNT; ++k) {
        const char* word = CONTROL_WORD_NAMES[k];
        if (std::strlen(word) != letters) continue;
        bool same = true;
        for (unsigned i = 0; i < letters && same; ++i) {
            char up = word[i] >= 'a' ? char(word[i] - 'a' + 'A') : word[i];
            same = (t.text[i] & 0x7F) == uint8_t(up - 'A' + 97);
        }
        if (same) {
            write_one_byte_token(w, control_word_token(k), ws);
            t.text += letters;
            t.left -= letters;
            return true;
        }
    }
    return false;
}

void tokenise_colon(LineWriter& w, CommandCursor& t, Workspace* ws) {
    bool one_name = line_is_one_name(w, ws);
    if (!one_name && tokenise_control_word(w, t, ws)) return;
    if (one_name && line_label(w, ws) == 0) {
        uint16_t token = read_name_token(ws, w.write_pos - 2);
        if (!is_system_class(symbol_at(ws, token_position(token)).name_class & 0x7F)) {
            ws_store<uint16_t>(ws, w.record + LR_LABEL, token);
            w.write_pos -= 2;
            set_statement_length(w, statement_length(w, ws) - 2, ws);
            return;
        }
    }
    write_one_byte_token(w, TOKEN_COLON, ws);
}

// ⋄: a new statement, unless nothing follows, another ⋄ or a comment
// follows, or the statement is still empty.
void tokenise_diamond(LineWriter& w, CommandCursor& t, Workspace* ws) {
    CommandCursor ahead = t;
    if (skip_blanks(ahead)) {
        t = ahead;
        return;
    }
    uint8_t next = *ahead.text;
    if (next == APL_DIAMOND || next == APL_LAMP || statement_empty(w, ws)) return;
    begin_statement(w, ws);
}

// Absorbs the long names made for the line into the heap.
void absorb_long_names(Workspace* ws) {
    if (ws->name_area_bottom != 0 && ws->name_area_bottom < ws->stack_top) compact_heap_fully(ws);
    ws->name_area_bottom = 0;
}

// A line of a function fixed from text (not its header) keeps its typed
// text when the task asks for that and the text, with room to spare, fits
// below the names being made.
bool keeps_source_text(const LineWriter& w, Workspace* ws) {
    return task_area(ws).keep_source_text != 0 && fixing_from_text(ws) && definition_line_number(ws) != 0 &&
           w.write_pos + w.kept_end + KEPT_TEXT_ROOM < token_space_limit(ws);
}

void finish_line(LineWriter& w, Workspace* ws) {
    finish_line_record(w, keeps_source_text(w, ws), ws);
    absorb_long_names(ws);
}

// ∇ or ⍫: opens a definition at the start of a line, closes one opened on
// this line.
void tokenise_del(uint8_t c, LineWriter& w, CommandCursor& t, Workspace* ws) {
    if (fixing_from_text(ws) && !class_being_defined(ws)) tokeniser_error(w, ERR_DEFN, EVENT_DEFINITION, w.token_start, ws);
    if (ws->definition_flags & DEF_OPENED) {
        if (!skip_blanks(t)) tokeniser_error(w, ERR_DEFN, EVENT_DEFINITION, text_offset(w, t), ws);
        ws->definition_flags |= DEF_CLOSED | (c == APL_DEL_TILDE ? DEF_LOCKED : 0);
        return;
    }
    if (!line_still_empty(w, ws)) tokeniser_error(w, ERR_DEFN, EVENT_DEFINITION, w.token_start, ws);
    ws->definition_flags |= DEF_OPENED | (c == APL_DEL_TILDE ? DEF_LOCKED : 0);
}

// [ : on the line that ∇ opens, it ends the header, and the rest of the
// line (from the [ , where the cursor is put back) is a bracket command of
// the editor; true then.  Elsewhere it is a token.
bool tokenise_left_bracket(LineWriter& w, CommandCursor& t, Workspace* ws) {
    if ((ws->definition_flags & DEF_OPENED) && !(ws->state_flags & SF_DEFINING)) {
        if (fixing_from_text(ws) && !class_being_defined(ws))
            tokeniser_error(w, ERR_DEFN, EVENT_DEFINITION, w.token_start, ws);
        ws->definition_flags |= DEF_BRACKET;
        --t.text;
        ++t.left;
        return true;
    }
    write_one_byte_token(w, TOKEN_LEFT_BRACKET, ws);
    return false;
}

// A bracket command at the start of a line while the editor is open.  The
// command is parsed with the (empty) record finished, since closing the
// definition may allocate.  True when the rest of the line is the text of
// the chosen line: a new record is then started for it.  Otherwise false
// with the line's result.
bool tokenise_bracket_command(LineWriter& w, CommandCursor& t, int& result, Workspace* ws) {
    if (fixing_from_text(ws)) tokeniser_error(w, ERR_DEFN, EVENT_DEFINITION, w.token_start, ws);
    finish_line(w, ws);
    ++t.text;
    --t.left;
    switch (parse_bracket_command(w, t, ws)) {
        case EDITOR_LINE_TEXT:
            free_block(ws->line_under_construction, ws);
            ws->line_under_construction = 0;
            compact_heap_between_lines(ws);
            w.token_start = text_offset(w, t);
            start_line_record(w, ws);
            return true;
        case EDITOR_LINE_EDIT: result = TOKENISE_READ_NEXT; break;
        case EDITOR_COMMAND: result = workspace_routines.parse_system_command(t.text, t.left, ws); break;
        default: result = TOKENISE_NOTHING; break;
    }
    return false;
}

void tokenise_other_character(uint8_t c, LineWriter& w, Workspace* ws) {
    if (c >= 128) {
        uint8_t token = TOKEN_OTHER_CHARACTER;
        if (c >= FIRST_HIGH_GLYPH && c <= LAST_HIGH_GLYPH) token = high_glyph_token(c);
        else if (c == APL_ZILDE) token = TOKEN_ZILDE;
        write_one_byte_token(w, token, ws);
    } else if (c >= FIRST_TOKEN_CHAR && c != APL_BACKSPACE && c != APL_LINE_FEED && c != APL_CARRIAGE_RETURN) {
        write_one_byte_token(w, one_byte_token(c), ws);
    }
}

// Tokenises the rest of the line; true when it stopped at a bracket command
// on the ∇ line (see tokenise_left_bracket).
bool tokenise_tokens(LineWriter& w, CommandCursor& t, Workspace* ws) {
    uint8_t c = 0;
    bool have_char = false;
    for (;;) {
        if (!have_char) {
            if (skip_blanks(t)) return false;
            w.token_start = text_offset(w, t);
            next_text_char(t, c);
        }
        have_char = false;
        ensure_room(w, 0, ws);

        if (is_digit_char(c) || c == APL_POINT || c == APL_HIGH_MINUS) {
            ScanOutcome r = scan_numeric_constant(c, t, &w, 0, ws);
            if (r.kind == SCAN_TEXT_ENDED) return false;
            if (r.kind == SCAN_STRAY_CHAR) {
                w.token_start = text_offset(w, t) - 1;
                write_one_byte_token(w, one_byte_token(r.c), ws);
                continue;
            }
            w.token_start = text_offset(w, t) - 1;
            c = r.c;
            have_char = true;
            continue;
        }
        if (c == APL_DOLLAR && t.left == 0) {
            write_one_byte_token(w, TOKEN_DOLLAR_AT_END, ws);
        } else if (is_name_letter(c) || c == APL_DOLLAR) {
            tokenise_name(c, w, t, ws);
        } else if (c == APL_DOUBLE_QUOTE) {
            tokenise_string(c, CONST_DOUBLE_QUOTED, w, t, ws);
        } else if (c == APL_QUOTE) {
            tokenise_string(c, CONST_QUOTED, w, t, ws);
        } else if (c == APL_DEL || c == APL_DEL_TILDE) {
            tokenise_del(c, w, t, ws);
        } else if (c == APL_LAMP) {
            tokenise_comment(w, t, ws);
        } else if (c == APL_LEFT_BRACKET) {
            if (tokenise_left_bracket(w, t, ws)) return true;
        } else if (c == APL_COLON) {
            tokenise_colon(w, t, ws);
        } else if (c == APL_QUAD) {
            if (t.left == 0 || !tokenise_system_name(w, t, ws)) {
                if (t.left != 0 && (ws->alloc_flags & AF_RESET_ON_ERROR) && fixing_from_text(ws) &&
                    !(ws->state_flags & SF_DEFINING))
                    tokenise_name(APL_DELTA_UNDERBAR, w, t, ws);
                else
                    write_one_byte_token(w, TOKEN_QUAD, ws);
            }
        } else if (c == APL_DIAMOND) {
            tokenise_diamond(w, t, ws);
        } else {
            tokenise_other_character(c, w, ws);
        }
    }
}

}  // namespace

int scan_name(CommandCursor& t, uint64_t& slot, unsigned& length, Workspace* ws) {
    slot = 0;
    length = 0;
    uint8_t c;
    if (skip_blanks(t) || !is_name_letter(*t.text)) return SCAN_NAME_INVALID;
    uint8_t name[MAX_NAME_LENGTH];
    unsigned kept = 0;
    while (next_text_char(t, c)) {
        if (is_blank_char(c)) break;
        if (!(is_name_letter(c) || is_digit_char(c) || c == APL_HIGH_MINUS || c == APL_UNDERSCORE))
            return SCAN_NAME_INVALID;
        if (kept < MAX_NAME_LENGTH) name[kept++] = c;
    }
    if (!skip_blanks(t)) return SCAN_NAME_INVALID;
    put_name_in_buffer(name, kept, ws);
    length = kept;
    SymbolLookup found = lookup_symbol(kept, ws);
    slot = found.absent ? found.first_free : found.position;
    return found.absent ? SCAN_NAME_NEW : SCAN_NAME_FOUND;
}

void start_line_record(LineWriter& w, Workspace* ws) {
    uint64_t r = ws->heap_top;
    w.record = r;
    w.write_pos = r + LR_FIRST_STATEMENT;
    ws->name_area_bottom = ws->stack_top;
    ensure_room(w, LONG_STATEMENT_EMPTY, ws);
    block_backref(ws, r) = LINE_UNDER_CONSTRUCTION_POS;
    std::memset(ws_ptr(ws, r), 0, LR_FIRST_STATEMENT);
    block_kind(ws, r) = OWNER_FIXED;
    block_flags(ws, r) = LR_FLAGS_STARTED;
    ws->line_under_construction = r;
    begin_statement(w, ws);
}

void append_token_bytes(LineWriter& w, uint64_t n, Workspace* ws) {
    uint64_t length = statement_length(w, ws) + n;
    if (!w.long_form && length > SHORT_STATEMENT_LIMIT)
        tokeniser_error(w, ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, w.token_start, ws);
    set_statement_length(w, length, ws);
    w.write_pos += n;
}

void finish_line_record(LineWriter& w, bool keep_text, Workspace* ws) {
    uint64_t r = w.record;
    uint64_t end = w.statement + statement_length(w, ws);
    ws_store<uint16_t>(ws, end, 0);
    end += 2;
    if (keep_text) {
        uint64_t n = w.kept_end;
        ws_ref<uint8_t>(ws, end) = SOURCE_TEXT_MARK;
        // An empty line keeps an empty text, which may have no characters at all.
        if (n) std::memcpy(ws_ptr(ws, end + 1), w.text, n);
        ws_ref<uint8_t>(ws, end + 1 + n) = 0;
        end += n + 2;
        block_flags(ws, r) |= BF_SOURCE_KEPT;
    }
    uint64_t size = (end - r + 7) & ~uint64_t(7);
    set_block_size(ws, r, size);
    ws->heap_top = r + size + 8;
    ws_u64(ws, r + size) = 0;
    compact_heap_between_lines(ws);
}

void tokeniser_error(LineWriter& w, uint32_t code, EventType event, uint64_t position,
                     Workspace* ws) {
    uint64_t r = ws->line_under_construction;
    if (r != 0 && r == w.record && block_size(ws, r) == 0) finish_line_record(w, false, ws);
    absorb_long_names(ws);
    clear_error_info(ws);
    ws->error_code = uint16_t(code);
    set_event(ws, event);
    ws->event_number = error_event_number(code);

    uint16_t sf = ws->state_flags;
    bool traps = trap_word(ws) != 0;
    bool quiet = traps || (!(sf & SF_OVERFLOW_TOLERATED) && (sf & (SF_FIXING_FROM_TEXT | SF_PICTURE_MODE)));
    if (!quiet) print_error_message(code, ws);
    // A full symbol table shows the whole line, its first word's failure
    // too: the name that found no room may be any of the line's, and the
    // user must see which line it was.
    bool whole_line = code == ERR_SYMBOL_TABLE_FULL && w.length != 0;
    if ((position != 0 || whole_line) && !traps && !(sf & STATE_FLAGS_8_TO_12)) {
        // The caret goes on a line of its own under the error position
        // (session output shows a line feed as a blank, not as a new line).
        print_chars(w.text, whole_line ? w.length : position, ws);
        print_newline(ws);
        for (uint64_t i = 0; i < position; ++i) print_blank(ws);
        print_char(CHAR_CARET, ws);
        print_newline(ws);
    }

    if (ws->state_flags & SF_DEFINING)
        ws->definition_flags &= uint16_t(~(DEF_BRACKET | DEF_CLOSED | DEF_LINE_MARK));
    else
        ws->definition_flags = 0;
    if (code != ERR_DEFN) abandon_definition_after_error(ws);
    if (ws->alloc_flags & AF_RESET_ON_ERROR) reset_execution_state(code, ws);
    throw TokeniserJump{};
}

int tokenise_line(const uint8_t* text, uint64_t length, Workspace* ws) {
    // A text inside workspace memory (an executed character vector) would
    // move if the heap were compacted below: tokenise a copy of it.
    std::vector<uint8_t> copy;
    auto at = reinterpret_cast<uintptr_t>(text);
    if (at >= reinterpret_cast<uintptr_t>(ws_base(ws)) && at < reinterpret_cast<uintptr_t>(ws_ptr(ws, ws->stack_base))) {
        copy.assign(text, text + length);
        text = copy.data();
    }
    CommandCursor t{text, length};
    if (skip_blanks(t) && (!fixing_from_text(ws) || definition_line_number(ws) == 0)) return TOKENISE_NOTHING;

    free_block(ws->line_under_construction, ws);
    ws->line_under_construction = 0;
    compact_heap_between_lines(ws);
    ws->definition_flags &= uint16_t(~(DEF_BRACKET | DEF_CLOSED | DEF_LINE_MARK));

    if (t.left != 0 && *t.text == APL_RIGHT_PAREN && !fixing_from_text(ws))
        return workspace_routines.parse_system_command(t.text, t.left, ws);

    LineWriter w{};
    w.text = text;
    w.length = length;
    w.kept_end = length;
    w.long_form = (ws->state_flags & SF_EXECUTING_TEXT) && !fixing_from_text(ws);
    for (;;) {
        w.token_start = text_offset(w, t);
        start_line_record(w, ws);
        int result;
        if ((ws->state_flags & SF_DEFINING) && t.left != 0 && *t.text == APL_LEFT_BRACKET &&
            !tokenise_bracket_command(w, t, result, ws))
            return result;
        bool bracket_follows = tokenise_tokens(w, t, ws);
        finish_line(w, ws);

        if (!(ws->state_flags & SF_DEFINING) && !(ws->definition_flags & DEF_LINE_FLAGS)) return TOKENISE_READY;
        add_definition_line(w, ws);
        if (!bracket_follows || !(ws->state_flags & SF_DEFINING)) return TOKENISE_NOTHING;
        // The header is taken; the bracket command starts a line of its own.
        free_block(ws->line_under_construction, ws);
        ws->line_under_construction = 0;
        compact_heap_between_lines(ws);
    }
}

int tokenise_typed_line(const uint8_t* text, uint64_t length, Workspace* ws) {
    if (length > INPUT_LINE_LIMIT) {
        LineWriter w{};
        w.text = text;
        tokeniser_error(w, ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, 0, ws);
    }
    // A class header, or a line of an open class definition.
    int result;
    if (!(ws->state_flags & (SF_DEFINING | SF_EXECUTING_TEXT)) && object_routines.class_definition_line &&
        object_routines.class_definition_line(text, length, result, ws))
        return result;
    return tokenise_line(text, length, ws);
}
