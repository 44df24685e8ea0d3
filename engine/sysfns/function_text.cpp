// ⎕CR and ⎕FX.
#include "engine/sysfns/function_text.h"

#include <algorithm>
#include <string>

#include "common/apl_chars.h"
#include "engine/core/definition.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/interrupts.h"
#include "engine/core/listing.h"
#include "engine/core/object_hooks.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/name_functions.h"

namespace {

// The lengths of ⎕FX's left argument: one element, or four.
constexpr uint64_t FIX_LEFT_LONG_FORM = 4;

// Only the matrix form has its own empty result, 0 by 0. The vector and nested forms both give an
// empty character vector.
void push_empty_text(TextForm form, Workspace* ws) {
    if (form == TEXT_MATRIX) push_character_matrix(0, 0, nullptr, ws);
    else push_character_vector(nullptr, 0, ws);
}

std::vector<uint8_t> trimmed(const uint8_t* text, uint64_t n);

// ⎕CR of the right argument in `form`.
int canonical_representation(TextForm form, Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    // Rank is the only thing that raises an error here. An argument that is not character fails
    // both tests below and ends in the empty result.
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t h = 0;
    std::vector<std::vector<uint8_t>> class_rows;
    // The class hook is asked first, so a name it answers for never reaches the function lookup.
    // The hook may be unset, and it gets the name without trailing blanks, while the lookup gets
    // the text as it stands.
    if (array_type(ws, b) == TYPE_CHAR && object_routines.class_text_rows &&
        object_routines.class_text_rows(trimmed(array_data(ws, b), array_element_count(ws, b)), class_rows, ws))
        push_text_lines(class_rows, form, ws);
    else if (array_type(ws, b) == TYPE_CHAR &&
             (h = lookup_function_header(array_data(ws, b), array_element_count(ws, b), ws)) != 0)
        function_definition_text(h, form, ws);
    else
        push_empty_text(form, ws);
    return STATE_FUNCTION_RESULT;
}

// Only trailing blanks go, since leading ones belong to the line. A row of blanks becomes an empty
// line and keeps its place in the count.
std::vector<uint8_t> trimmed(const uint8_t* text, uint64_t n) {
    while (n > 0 && text[n - 1] == APL_BLANK) --n;
    return std::vector<uint8_t>(text, text + n);
}

// The lines ⎕FX's right argument gives.
std::vector<FixLine> lines_of_argument(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, b);
    uint8_t type = array_type(ws, b);
    uint64_t n = array_element_count(ws, b);
    if (type == TYPE_CHAR) {
        if (rank == 0 || rank > 2) rank_error(ws);
        if (rank == 1) return lines_of_text(array_data(ws, b), n, false);
        uint64_t rows = array_shape(ws, b)[0];
        uint64_t width = array_shape(ws, b)[1];
        std::vector<FixLine> lines;
        // Row i starts at i * width: with width 10, row 2 starts at element 20. Trimming takes off
        // the blanks that pad short rows to the matrix's width.
        for (uint64_t i = 0; i < rows; ++i) lines.emplace_back(trimmed(array_data(ws, b) + i * width, width));
        return lines;
    }
    if (type != TYPE_NESTED) domain_error(ws);
    if (rank > 1) rank_error(ws);
    std::vector<FixLine> lines;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t item = nested_item(ws, b, i);
        // An unsuitable item becomes an empty optional instead of an error. It holds its place, so
        // the fix stops there and reports that item's index. Text items are taken whole, without
        // the trimming that matrix rows get.
        if (array_type(ws, item) != TYPE_CHAR || array_rank(ws, item) > 1) lines.emplace_back();
        else lines.emplace_back(std::vector<uint8_t>(array_data(ws, item), array_data(ws, item) + array_element_count(ws, item)));
    }
    return lines;
}

// ⎕FX's result, the function's name, pushed before the function replaces
// what the name meant: WS FULL on it leaves the name as it was.
void push_fixed_name(uint64_t position, Workspace* ws) {
    uint8_t name[MAX_NAME_LENGTH];
    // The length is capped at the buffer's size, so the push cannot read past `name`.
    unsigned n = std::min(symbol_name(position, name, MAX_NAME_LENGTH, ws), MAX_NAME_LENGTH);
    push_character_vector(name, n, ws);
}

int fix_function_from_text(Workspace* ws) {
    std::vector<FixLine> lines = lines_of_argument(ws);
    uint64_t failed_line = 0;
    uint64_t position = fix_definition_from_lines(lines, failed_line, ws, push_fixed_name);
    // Fixed, the name is on the stack already.
    if (position == 0) push_integer_scalar(int64_t(failed_line) + index_origin(ws), ws);
    return STATE_FUNCTION_RESULT;
}

}  // namespace

std::vector<std::vector<uint8_t>> function_lines(uint64_t header, Workspace* ws) {
    std::string listed;
    if (!listed_function_text(header, ws, listed)) ws_full_error(ws);
    std::vector<std::vector<uint8_t>> lines;
    size_t start = 0;
    // A carriage return ends a line here, so one at the end of the listing adds no empty line,
    // unlike in lines_of_text. Two in a row still give an empty line between them.
    while (start < listed.size()) {
        size_t end = listed.find(char(APL_CARRIAGE_RETURN), start);
        if (end == std::string::npos) end = listed.size();
        lines.emplace_back(listed.begin() + ptrdiff_t(start), listed.begin() + ptrdiff_t(end));
        start = end + 1;
    }
    return lines;
}

void function_definition_text(uint64_t header, TextForm form, Workspace* ws) {
    if (function_is_locked(ws, header)) {
        push_character_matrix(0, 0, nullptr, ws);
        return;
    }
    push_text_lines(function_lines(header, ws), form, ws);
}

void push_text_lines(const std::vector<std::vector<uint8_t>>& lines, TextForm form, Workspace* ws) {
    if (form == TEXT_NESTED) {
        push_text_vectors(lines, ws);
        return;
    }
    if (form == TEXT_VECTOR) {
        std::vector<uint8_t> text;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The separator goes before each line but the first, so none trails: lines AB and C
            // give four characters, with the return third.
            if (i > 0) text.push_back(APL_CARRIAGE_RETURN);
            text.insert(text.end(), lines[i].begin(), lines[i].end());
        }
        push_character_vector(text.data(), text.size(), ws);
        return;
    }
    uint64_t width = 0;
    // The longest line sets the width, and no lines at all give a 0-by-0 matrix.
    for (const std::vector<uint8_t>& line : lines) width = std::max<uint64_t>(width, line.size());
    // The matrix starts all blank, so copying each line to the start of its row leaves the padding
    // in place. Lines AB and C make width 2, with C at offset 2 and a blank after it.
    std::vector<uint8_t> matrix(lines.size() * width, APL_BLANK);
    for (size_t i = 0; i < lines.size(); ++i) std::copy(lines[i].begin(), lines[i].end(), matrix.begin() + ptrdiff_t(i * width));
    push_character_matrix(lines.size(), width, matrix.data(), ws);
}

std::vector<FixLine> lines_of_text(const uint8_t* text, uint64_t length, bool at_line_feeds) {
    std::vector<FixLine> lines;
    const uint8_t* end = text + length;
    // Separators stand between lines, so n of them give n + 1 lines. Empty text gives one empty
    // line, and text ending in a separator gives an empty last line.
    for (;;) {
        const uint8_t* stop = std::find_if(text, end, [at_line_feeds](uint8_t c) {
            return c == APL_CARRIAGE_RETURN || (at_line_feeds && c == APL_LINE_FEED);
        });
        lines.emplace_back(std::vector<uint8_t>(text, stop));
        // This test must come before the step past the separator, which at the end of the text
        // would go beyond it.
        if (stop == end) return lines;
        text = stop + 1;
    }
}

uint64_t fix_definition_from_lines(const std::vector<FixLine>& lines, uint64_t& failed_line, Workspace* ws,
                                   BeforeFixFinish before_finish) {
    failed_line = 0;
    // This return comes before the fix is begun, so there is nothing to end or restore.
    if (lines.empty()) return 0;
    // A refused line may set the error fields, so they are saved before the fix begins and put
    // back once it ends. An error thrown out of this function skips the restoring and keeps the
    // fields it set.
    uint16_t event_class = ws->event_class;
    uint16_t event_subclass = ws->event_subclass;
    int32_t event_number = ws->event_number;
    uint16_t error_code = ws->error_code;
    begin_fix_from_text(ws);
    bool accepted = true;
    // The caller's `failed_line` is the loop counter itself, so each break leaves it at the line
    // that stopped the fix. After a full pass it equals lines.size().
    for (; failed_line < lines.size(); ++failed_line) {
        const FixLine& line = lines[failed_line];
        // An interrupt stops the fix at the line it came to.
        if (!line || interrupt_pending()) {
            accepted = false;
            break;
        }
        try {
            tokenise_line(line->data(), line->size(), ws);
        } catch (const TokeniserJump&) {
            accepted = false;
            break;
        } catch (...) {
            // An error that leaves the fix (WS FULL) gives the text up,
            // so that the session is not left defining.
            end_fix_from_text(false, ws);
            throw;
        }
        // A line can also fail without a throw, leaving no function under definition. That counts
        // as a refusal at this line.
        if (definition_function(ws) == 0) {
            accepted = false;
            break;
        }
    }
    if (accepted && before_finish != nullptr && definition_function(ws) != 0) {
        try {
            before_finish(definition_function(ws), ws);
        } catch (...) {
            // The fix is still open while the callback runs, so it must be ended as not accepted
            // before the error goes on.
            end_fix_from_text(false, ws);
            throw;
        }
    }
    // Once begun, a fix is ended exactly once on every way out, here or in a catch block above.
    uint64_t position = end_fix_from_text(accepted, ws);
    ws->event_class = event_class;
    ws->event_subclass = event_subclass;
    ws->event_number = event_number;
    ws->error_code = error_code;
    return position;
}

int canonical_representation_of_name(Workspace* ws) { return canonical_representation(TEXT_MATRIX, ws); }

int canonical_representation_dyadic(Workspace* ws) {
    int64_t form = integer_left_scalar(ws);
    // The range is checked on the full integer before the cast, so only 0, 1 and 2 become a
    // TextForm.
    if (form < TEXT_MATRIX || form > TEXT_NESTED) domain_error(ws);
    return canonical_representation(TextForm(form), ws);
}

int quad_fx_monadic(Workspace* ws) { return fix_function_from_text(ws); }

int quad_fx_dyadic(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, a) == TYPE_CHAR) domain_error(ws);
    uint64_t n = array_element_count(ws, a);
    // One element passes whatever its rank. Otherwise rank is tested before length: a 2-by-2
    // matrix is a RANK ERROR though it has four elements, and a three-element vector a LENGTH
    // ERROR.
    if (n != 1) {
        if (array_rank(ws, a) != 1) rank_error(ws);
        if (n != FIX_LEFT_LONG_FORM) length_error(ws);
    }
    int64_t mode = cursor_next_integer(LEFT_CURSOR_POS, ws);
    if (mode != 0 && mode != 1) domain_error(ws);
    return fix_function_from_text(ws);
}
