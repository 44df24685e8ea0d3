// The function lister.  Tokens are stored to be read backwards, so a
// statement is listed by first collecting the start of each token, walking
// back from the statement's end, and then printing them in text order.
#include "engine/core/listing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/error_codes.h"
#include "engine/core/calls.h"
#include "engine/core/function_record.h"
#include "engine/core/number_text.h"
#include "engine/core/object_hooks.h"
#include "engine/core/session_output.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr unsigned INDENT_PER_LEVEL = 2;
// Bytes left free between what the workspace holds and captured text.
constexpr uint64_t LISTING_MARGIN = 24;

// One statement being listed: the token starts in text order.
struct Statement {
    std::vector<uint64_t> starts;
    uint64_t end;
    uint64_t stop(size_t k) const { return k + 1 < starts.size() ? starts[k + 1] : end; }
};

Statement collect_tokens(uint64_t first, uint64_t end, Workspace* ws) {
    Statement s;
    s.end = end;
    for (uint64_t e = end; e > first;) {
        e = step_token_backward(e, ws);
        s.starts.push_back(e);
    }
    std::vector<uint64_t> ordered(s.starts.rbegin(), s.starts.rend());
    s.starts.swap(ordered);
    return s;
}

void print_name(uint16_t token, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH];
    unsigned n = symbol_name(token_position(token), name, MAX_NAME_LENGTH, ws);
    print_chars(name, n < MAX_NAME_LENGTH ? n : MAX_NAME_LENGTH, ws);
}

uint64_t read_big_endian_word(uint64_t pos, Workspace* ws) {
    uint64_t v = 0;
    for (unsigned k = 0; k < 8; ++k) v = v << 8 | ws_ref<uint8_t>(ws, pos + k);
    return v;
}

// Numbers of a constant, separated by blanks; each integer and float goes
// through the text buffer so that a long constant breaks before a number.
void print_numbers(uint8_t type, uint64_t payload, uint64_t count, Workspace* ws) {
    for (uint64_t i = 0; i < count; ++i) {
        if (i != 0) print_blank(ws);
        if (type == CONST_BOOLEAN) {
            uint64_t word = read_big_endian_word(payload + i / 64 * 8, ws);
            print_char(uint8_t(APL_DIGIT_ZERO + ((word >> (63 - i % 64)) & 1)), ws);
            continue;
        }
        uint64_t v = read_big_endian_word(payload + 8 * i, ws);
        if (type == CONST_INTEGER) {
            uint8_t* chars = text_buffer_chars(ws);
            text_buffer_length(ws) = uint16_t(format_integer(int64_t(v), chars));
        } else {
            double d;
            std::memcpy(&d, &v, sizeof d);
            double_to_text(d, NUMBER_FORM_CHOOSE, ws);
        }
        print_pending_text(ws);
    }
}

void print_quoted(uint8_t quote, uint64_t payload, uint64_t count, Workspace* ws) {
    print_char(quote, ws);
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t c = ws_ref<uint8_t>(ws, payload + i);
        if (c == quote) print_char(quote, ws);
        print_char(c, ws);
    }
    print_char(quote, ws);
}

void print_constant(uint64_t type_pos, Workspace* ws) {
    uint8_t type = ws_ref<uint8_t>(ws, type_pos);
    uint64_t count_pos = type_pos;
    uint64_t count = read_u16_backward(ws, count_pos);
    uint64_t payload = skip_constant_backward(type, type_pos, ws);
    if (type == CONST_QUOTED)
        print_quoted(APL_QUOTE, payload, count, ws);
    else if (type == CONST_DOUBLE_QUOTED)
        print_quoted(APL_DOUBLE_QUOTE, payload, count, ws);
    else
        print_numbers(type, payload, count, ws);
}

// Payload start and end of the comment whose type byte is at `type_pos`,
// and the blanks stored before its ⍝ (none when not stored).
struct CommentText {
    uint64_t text;
    uint64_t end;
    bool has_blanks;
    unsigned blanks;
};

CommentText comment_text(uint64_t type_pos, Workspace* ws) {
    uint64_t count_pos = type_pos;
    uint64_t count = read_u16_backward(ws, count_pos);
    uint64_t payload = skip_constant_backward(CONST_COMMENT, type_pos, ws);
    CommentText c{payload, payload + count, false, 0};
    if (count >= 3 && ws_ref<uint8_t>(ws, payload) == 0) {
        c.has_blanks = true;
        c.blanks = unsigned(ws_ref<uint8_t>(ws, payload + 1)) << 8 | ws_ref<uint8_t>(ws, payload + 2);
        c.text = payload + 3;
    }
    return c;
}

// The type byte's position of the comment that ends the line's last
// statement, or 0 when it ends without one.
uint64_t trailing_comment(uint64_t line, Workspace* ws) {
    unsigned header;
    uint64_t last_statement = line + LR_FIRST_STATEMENT;
    for (uint64_t s = last_statement; uint32_t length = read_statement_length(ws, s, &header); s += length)
        last_statement = s;
    uint64_t end = last_statement + read_statement_length(ws, last_statement, &header);
    return end > last_statement + header + 1 && ws_ref<uint8_t>(ws, end - 1) == CONST_COMMENT ? end - 1 : 0;
}

void print_comment_body(const CommentText& c, Workspace* ws) {
    print_char(APL_LAMP, ws);
    for (uint64_t p = c.text; p < c.end; ++p) print_char(ws_ref<uint8_t>(ws, p), ws);
}

// A comment: its stored blanks, shown only in picture mode or after another
// token of the statement; one blank after a token when none are stored.
void print_comment(uint64_t type_pos, bool first_in_statement, Workspace* ws) {
    CommentText c = comment_text(type_pos, ws);
    if (c.has_blanks) {
        if (!first_in_statement || (ws->state_flags & SF_PICTURE_MODE))
            for (unsigned i = 0; i < c.blanks; ++i) print_blank(ws);
    } else if (!first_in_statement) {
        print_blank(ws);
    }
    print_comment_body(c, ws);
}

int control_word_index(uint8_t token) {
    for (unsigned k = 0; k < CONTROL_WORD_COUNT; ++k)
        if (control_word_token(k) == token) return int(k);
    return -1;
}

void print_control_word(unsigned word, Workspace* ws) {
    print_char(APL_COLON, ws);
    for (const char* c = CONTROL_WORD_NAMES[word]; *c; ++c) print_char(unicode_to_apl(uint8_t(*c)), ws);
}

void save_caret(Workspace* ws) {
    ws->caret_column = ws->column;
    ws->saved_line = int16_t(ws->output_line_count);
}

// Prints token k of the statement and answers whether a following name or
// constant needs a separating blank.
bool list_token(const Statement& s, size_t k, bool blank_before, bool marked, Workspace* ws) {
    uint64_t stop = s.stop(k);
    uint8_t last = ws_ref<uint8_t>(ws, stop - 1);
    size_t n = s.starts.size();
    if (is_name_token_end(last)) {
        if (blank_before) print_blank(ws);
        if (marked) save_caret(ws);
        print_name(read_name_token(ws, s.starts[k]), ws);
        return true;
    }
    if (last == CONST_COMMENT) {
        print_comment(stop - 1, k == 0, ws);
        return true;
    }
    if (is_constant_type(last)) {
        if (blank_before) print_blank(ws);
        if (marked) save_caret(ws);
        print_constant(stop - 1, ws);
        return true;
    }
    if (int word = control_word_index(last); word >= 0) {
        if (k != 0) print_blank(ws);
        if (marked) save_caret(ws);
        print_control_word(unsigned(word), ws);
        bool next_is_comment = k + 1 < n && ws_ref<uint8_t>(ws, s.stop(k + 1) - 1) == CONST_COMMENT;
        if (k + 1 < n && !next_is_comment) print_blank(ws);
        return false;
    }
    if (marked) save_caret(ws);
    print_char(last == TOKEN_ZILDE ? APL_ZILDE : token_character(last), ws);
    return last == TOKEN_QUAD;
}

// Lists the statements of the record at `line` (label included) without
// ending the output line; `tokens_mark` is the executor's token count.
void list_statements(uint64_t line, uint32_t tokens_mark, Workspace* ws) {
    if (uint16_t label = ws_load<uint16_t>(ws, line + LR_LABEL); label != 0) {
        print_name(label, ws);
        print_char(APL_COLON, ws);
    }
    // The executor counts one more token at each statement start and one
    // for the statement marker it reads last.
    int64_t counted = 0;
    uint64_t record = line + LR_FIRST_STATEMENT;
    unsigned header;
    for (uint32_t length; (length = read_statement_length(ws, record, &header)) != 0; record += length) {
        if (record != line + LR_FIRST_STATEMENT) {
            print_blank(ws);
            print_char(APL_DIAMOND, ws);
            print_blank(ws);
        }
        Statement s = collect_tokens(record + header + 1, record + length, ws);
        size_t n = s.starts.size();
        int64_t mark = tokens_mark == 0 ? 0 : int64_t(tokens_mark) - counted - 1;
        bool blank_before = false;
        for (size_t k = 0; k < n; ++k) {
            bool marked = mark >= 1 && uint64_t(mark) <= n && k == n - uint64_t(mark);
            blank_before = list_token(s, k, blank_before, marked, ws);
        }
        counted += int64_t(n) + 2;
    }
}

void indent_for_level(uint64_t line, Workspace* ws) {
    if ((block_flags(ws, line) & BF_HEADER_RECORD) || is_comment_only_line(line, ws)) return;
    int level = ws_load<int16_t>(ws, line + LR_NESTING);
    for (int i = 0; i < int(INDENT_PER_LEVEL) * level; ++i) print_blank(ws);
}

void print_decimal(int64_t v, Workspace* ws) {
    uint8_t text[NUMBER_TEXT_MAX];
    print_chars(text, format_integer(v, text), ws);
}

// Runs `list` with the listing bit set, restoring the bit afterwards.
template <class F>
void while_listing(Workspace* ws, F list) {
    uint16_t listing = ws->state_flags & SF_TRANSIENT;
    ws->state_flags |= SF_TRANSIENT;
    list();
    ws->state_flags = uint16_t((ws->state_flags & ~SF_TRANSIENT) | listing);
}

}  // namespace

bool is_comment_only_line(uint64_t line, Workspace* ws) {
    if (ws_load<uint16_t>(ws, line + LR_LABEL) != 0) return false;
    unsigned header;
    uint64_t record = line + LR_FIRST_STATEMENT;
    uint32_t length = read_statement_length(ws, record, &header);
    uint64_t first = record + header + 1;
    uint64_t end = record + length;
    return end > first && ws_ref<uint8_t>(ws, end - 1) == CONST_COMMENT && step_token_backward(end, ws) == first;
}

bool trailing_comment_text(uint64_t line, Workspace* ws, uint64_t& text, uint64_t& end) {
    uint64_t comment = trailing_comment(line, ws);
    if (comment == 0) return false;
    CommentText c = comment_text(comment, ws);
    text = c.text;
    end = c.end;
    return true;
}

void list_function_line(uint64_t record, uint32_t mark, bool use_kept_text, Workspace* ws) {
    if (use_kept_text && list_kept_text(record, ws)) return;
    while_listing(ws, [&] {
        indent_for_level(record, ws);
        list_statements(record, mark, ws);
        print_newline(ws);
    });
}

bool list_kept_text(uint64_t record, Workspace* ws) {
    if (!(block_flags(ws, record) & BF_SOURCE_KEPT) || (block_flags(ws, record) & BF_HEADER_RECORD)) return false;
    uint64_t end_marker = record + line_record_size(record, ws);
    uint64_t limit = record + block_size(ws, record);
    if (ws_load<uint16_t>(ws, end_marker) != 0 || end_marker + 2 >= limit ||
        ws_ref<uint8_t>(ws, end_marker + 2) != SOURCE_TEXT_MARK)
        return false;
    uint64_t text = end_marker + 3;
    uint64_t stop = text;
    while (stop < limit && ws_ref<uint8_t>(ws, stop) != 0) ++stop;
    if (stop == limit) return false;
    print_chars(ws_ptr(ws, text), stop - text, ws);
    // The comment is a token, not part of the kept text.
    if (uint64_t comment = trailing_comment(record, ws)) print_comment_body(comment_text(comment, ws), ws);
    print_newline(ws);
    return true;
}

uint16_t running_function_token(Workspace* ws) {
    uint16_t token = ws->current_function_token;
    if (token == NO_FUNCTION_TOKEN && ws->current_function != 0)
        token = ws_load<uint16_t>(ws, ws->current_function + LREC_TOKEN);
    return token;
}

void print_si_line_prefix(Workspace* ws) {
    end_line_if_started(ws);
    if (ws->current_class != 0 && object_routines.class_name_token) {
        if (uint16_t token = object_routines.class_name_token(ws->current_class, ws)) {
            print_name(token, ws);
            print_char(APL_POINT, ws);
        }
    }
    print_name(running_function_token(ws), ws);
    print_char(APL_LEFT_BRACKET, ws);
    print_decimal(ws->line_number, ws);
    print_char(APL_RIGHT_BRACKET, ws);
    print_blank(ws);
}

void print_si_prefix_unless(Workspace* ws) {
    if (ws->state_flags & SF_IMMEDIATE)
        print_prompt(ws);
    else
        print_si_line_prefix(ws);
}

namespace {

// The line a function was about to start when an interrupt was taken
// between its lines, before its copy was made; 0 at any other time.
uint64_t line_interrupted_before_start(Workspace* ws) {
    constexpr uint16_t NOT_FUNCTION_LINE = SF_IMMEDIATE | SF_EXECUTING_TEXT | SF_EVALUATED_INPUT;
    if (ws->error_code != ERR_INTERRUPT || (ws->state_flags & NOT_FUNCTION_LINE) || ws->line_number < 1 ||
        ws->current_function == 0)
        return 0;
    uint8_t cls = ws_load<uint8_t>(ws, ws->current_function + LREC_CLASS);
    if (!is_defined_function_class(uint8_t(cls & ~NC_SHADOWED))) return 0;
    return function_line_record(ws, running_function_header(ws), uint64_t(ws->line_number));
}

}  // namespace

bool list_line_for_report(Workspace* ws) {
    ws->caret_column = 0;
    uint64_t line = ws->current_line;
    uint32_t mark = ws->tokens_read;
    if (line == 0) {
        line = line_interrupted_before_start(ws);
        mark = 0;
    }
    if (line == 0) return false;
    bool function_line = !(ws->state_flags & SF_IMMEDIATE);
    uint16_t start = 0;
    while_listing(ws, [&] {
        print_si_prefix_unless(ws);
        if (function_line) indent_for_level(line, ws);
        start = ws->column;
        list_statements(line, mark, ws);
    });
    // An interrupt that stopped a function where its line starts, before
    // the line or as it starts again, marks the line's start.
    if (ws->caret_column == 0 && function_line && ws->error_code == ERR_INTERRUPT) ws->caret_column = start;
    return true;
}

bool printed_text(Workspace* ws, const std::function<void()>& print, std::string& text) {
    uint8_t saved_output = ws->output_flags;
    uint8_t saved_output_2 = ws->output_flags_2;
    uint16_t saved_state = ws->state_flags;
    uint16_t saved_column = ws->column;
    uint32_t saved_lines = ws->output_line_count;
    uint64_t saved_pointer = ws->capture_pointer;
    // Text the interpreter is collecting in the free workspace stays.
    uint64_t in_use = (saved_output & OF_TO_BUFFER) ? std::max(ws->heap_top, saved_pointer) : ws->heap_top;
    uint64_t start = in_use + LISTING_MARGIN;
    ws->capture_pointer = start;
    ws->output_flags = OF_TO_BUFFER | OF_NO_WRAP;
    ws->state_flags &= uint16_t(~SF_PICTURE_MODE);
    ws->column = 0;
    print();
    bool fitted = !(ws->output_flags & OF_BUFFER_OVERFLOWED) && ws->capture_pointer >= start;
    if (fitted) text.assign(reinterpret_cast<const char*>(ws_ptr(ws, start)), ws->capture_pointer - start);
    ws->output_flags = saved_output;
    ws->output_flags_2 = saved_output_2;
    ws->state_flags = saved_state;
    ws->column = saved_column;
    ws->output_line_count = saved_lines;
    ws->capture_pointer = saved_pointer;
    return fitted;
}

bool listed_function_text(uint64_t header, Workspace* ws, std::string& text) {
    return printed_text(ws, [&] {
        for (uint64_t r = header; r != 0; r = next_line_record(ws, r)) list_function_line(r, 0, true, ws);
    }, text);
}
