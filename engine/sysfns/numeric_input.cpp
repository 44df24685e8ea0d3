// ⎕VI and ⎕FI.
#include "engine/sysfns/numeric_input.h"

#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/executor.h"
#include "engine/core/number_scan.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/sysfn_results.h"

namespace {

// ⎕VI and ⎕FI need this much free workspace.
constexpr uint64_t NUMERIC_INPUT_MINIMUM_FREE = 116;

// Tabs separate fields just as blanks do, and a row of several separators makes no empty fields.
bool is_field_blank(uint8_t c) { return c == APL_BLANK || c == APL_TAB; }

struct Field {
    // When this is false, value has no meaning and both functions give 0 for the field.
    bool valid;
    bool is_float;
    double value;
};

// The number the whole field stands for, if it is one.
Field read_field(const uint8_t* text, uint64_t length, Workspace* ws) {
    // The field is never empty, since read_fields starts each one at a character that is not a
    // separator, so text[0] can be read.
    if (!continues_number(text[0])) return {false, false, 0};
    // scan_number gets the first character as an argument of its own, so the cursor starts at the
    // second.
    CommandCursor t{text + 1, length - 1};
    ScannedNumber n = scan_number(text[0], 0, t, ws);
    // All three conditions are needed: the scan reached the field's end, it met a digit, and it
    // was not stopped on the way.
    bool valid = n.at_end && (n.flags & NF_DIGIT) && !(n.flags & NF_STOPPED);
    return {valid, (n.flags & NF_FLOAT) != 0, n.value};
}

std::vector<Field> read_fields(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    if (ws->stack_top - ws->heap_top + ws->freed_bytes < NUMERIC_INPUT_MINIMUM_FREE) ws_full_error(ws);
    uint64_t n = array_element_count(ws, b);
    // The scan works on a copy of the text outside the workspace.
    std::vector<uint8_t> text(array_data(ws, b), array_data(ws, b) + n);
    std::vector<Field> fields;
    for (uint64_t i = 0; i < n;) {
        if (is_field_blank(text[i])) {
            ++i;
            continue;
        }
        // For "12  3" the fields run over positions 0 to 1 and 4 to 4; end is one past the last
        // character.
        uint64_t end = i;
        while (end < n && !is_field_blank(text[end])) ++end;
        fields.push_back(read_field(text.data() + i, end - i, ws));
        i = end;
    }
    return fields;
}

}  // namespace

int quad_vi(Workspace* ws) {
    std::vector<Field> fields = read_fields(ws);
    uint64_t* words = reinterpret_cast<uint64_t*>(new_result_array(TYPE_BOOL, {fields.size()}, ws));
    // Booleans are packed 64 to a word, and whole words are cleared: 65 fields clear 2 words, or
    // 16 bytes.
    std::memset(words, 0, 8 * ((fields.size() + 63) / 64));
    for (uint64_t i = 0; i < fields.size(); ++i) set_bool_element(words, i, fields[i].valid);
    return STATE_FUNCTION_RESULT;
}

int quad_fi(Workspace* ws) {
    std::vector<Field> fields = read_fields(ws);
    bool floats = false;
    // Only valid fields decide the type, so a rejected field cannot turn an integer result into
    // floats.
    for (const Field& f : fields) floats |= f.valid && f.is_float;
    uint8_t* data = new_result_array(floats ? TYPE_FLOAT : TYPE_INT, {fields.size()}, ws);
    for (uint64_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (floats) {
            double v = f.valid ? f.value : 0.0;
            std::memcpy(data + 8 * i, &v, 8);
        } else {
            int64_t v = f.valid ? int64_t(f.value) : 0;
            std::memcpy(data + 8 * i, &v, 8);
        }
    }
    return STATE_FUNCTION_RESULT;
}
