// ⎕UCS, ⎕AF, ⎕TR, monadic ⎕DR, ⎕1421, ⎕DBR and ⎕BOX.
#include "engine/sysfns/char_functions.h"

#include <array>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/sysfn_results.h"

namespace {

// The largest code point ⎕UCS converts to a character.
constexpr int64_t UCS_LAST_CODE_POINT = 65535;
// The largest character code ⎕AF accepts.
constexpr int64_t AF_LAST_CODE = 255;

// ⎕TR's directions.
constexpr int64_t TR_HOST_TO_APL = 1;
constexpr int64_t TR_APL_TO_HOST = -1;

// Monadic ⎕DR's codes beyond those computed from the type.
constexpr int64_t DR_OBJECT_REFERENCE = 7;
constexpr int64_t DR_SIXTEEN_BYTE = 5;
// An empty integer vector's block holds only this much (block header and
// one shape word); a larger block reports the sixteen-byte code.
constexpr uint64_t EMPTY_INT_VECTOR_BLOCK = 24;

// ⎕1421: eight hexadecimal digits for each four bytes, a blank after each
// group and a carriage return after every eighth.
constexpr uint64_t DUMP_GROUP_BYTES = 4;
constexpr uint64_t DUMP_GROUP_CHARS = 9;
constexpr uint64_t DUMP_GROUPS_PER_LINE = 8;
constexpr std::array<uint8_t, 16> HEX_DIGITS = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 97, 98, 99, 100, 101, 102};

// ⎕DBR needs this much free workspace.
constexpr uint64_t DBR_MINIMUM_FREE = 300;

uint64_t right_array(Workspace* ws) { return cursor_array(ws, RIGHT_CURSOR_POS); }

// The right argument's characters through `convert`, as integers.
template <typename Convert>
void codes_of_characters(Convert convert, Workspace* ws) {
    uint8_t* out = new_result_shaped_like(TYPE_INT, RIGHT_CURSOR_POS, ws);
    uint64_t b = right_array(ws);
    uint64_t n = array_element_count(ws, b);
    const uint8_t* chars = array_data(ws, b);
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = convert(chars[i]);
        std::memcpy(out + 8 * i, &v, 8);
    }
}

// The right argument's numbers (integers, DOMAIN ERROR otherwise) through
// `convert`, as characters.
template <typename Convert>
void characters_of_codes(Convert convert, Workspace* ws) {
    uint64_t n = array_element_count(ws, right_array(ws));
    uint8_t* out = new_result_shaped_like(TYPE_CHAR, RIGHT_CURSOR_POS, ws);
    for (uint64_t i = 0; i < n; ++i) out[i] = convert(cursor_next_integer(RIGHT_CURSOR_POS, ws));
}

// A character scalar or vector on the given side: DOMAIN ERROR for another
// type, RANK ERROR above rank 1.
void check_text_argument(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
}

// Copies the text with blanks squeezed: leading and trailing blanks go,
// blanks before a character are kept (or one, after a blank delimiter),
// blanks around any other delimiter go.
std::vector<uint8_t> delete_blanks(const uint8_t* text, uint64_t n, const std::array<bool, 256>& delimiter) {
    std::vector<uint8_t> out;
    uint64_t i = 0;
    while (i < n && text[i] == APL_BLANK) ++i;
    uint64_t held = 0;
    auto skip_blanks = [&] {
        while (i < n && text[i] == APL_BLANK) ++i;
    };
    while (i < n) {
        uint8_t c = text[i++];
        if (c == APL_BLANK) {
            if (delimiter[APL_BLANK]) {
                skip_blanks();
                held = 1;
            } else {
                ++held;
            }
        } else if (delimiter[c]) {
            held = 0;
            out.push_back(c);
            skip_blanks();
        } else {
            out.insert(out.end(), held, APL_BLANK);
            held = 0;
            out.push_back(c);
        }
    }
    return out;
}

int dbr(const std::array<bool, 256>& delimiter, Workspace* ws) {
    if (ws->stack_top - ws->heap_top + ws->freed_bytes < DBR_MINIMUM_FREE) ws_full_error(ws);
    uint64_t b = right_array(ws);
    std::vector<uint8_t> text(array_data(ws, b), array_data(ws, b) + array_element_count(ws, b));
    std::vector<uint8_t> squeezed = delete_blanks(text.data(), text.size(), delimiter);
    push_character_vector(squeezed.data(), squeezed.size(), ws);
    return STATE_FUNCTION_RESULT;
}

// ⎕BOX's elements: characters by their codes, numbers as integers or
// floats by the array's type.
struct BoxElement {
    int64_t integer = 0;
    double number = 0;
};

BoxElement box_element(Workspace* ws, uint64_t b, uint64_t i) {
    const uint8_t* data = array_data(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_CHAR: return {data[i], double(data[i])};
        case TYPE_BOOL: {
            int64_t bit = bool_element(reinterpret_cast<const uint64_t*>(data), i);
            return {bit, double(bit)};
        }
        case TYPE_INT: {
            int64_t v;
            std::memcpy(&v, data + 8 * i, 8);
            return {v, double(v)};
        }
        default: {
            double v;
            std::memcpy(&v, data + 8 * i, 8);
            return {0, v};
        }
    }
}

// The larger of two types on the scale Boolean, integer, float.
uint8_t wider_type(uint8_t a, uint8_t b) { return a > b ? a : b; }

struct BoxRequest {
    uint8_t type;          // of the result
    BoxElement delimiter;
    BoxElement fill;
    FillElement delimiter_fill;  // the delimiter as a fill element, and the fill
    FillElement fill_fill;
};

FillElement as_fill(uint8_t type, const BoxElement& e) {
    return {uint8_t(type == TYPE_CHAR ? e.integer : 0), e.number};
}

// Writes element `e` as element i of a result of `type`.
void put_box_element(uint8_t type, uint8_t* data, uint64_t i, const BoxElement& e) {
    switch (type) {
        case TYPE_CHAR: data[i] = uint8_t(e.integer); return;
        case TYPE_BOOL: set_bool_element(reinterpret_cast<uint64_t*>(data), i, e.integer != 0); return;
        case TYPE_INT: std::memcpy(data + 8 * i, &e.integer, 8); return;
        default: std::memcpy(data + 8 * i, &e.number, 8); return;
    }
}

// Numbers are written in the result's type: an integer element of a float
// result as its float.
BoxElement in_type(uint8_t type, BoxElement e, uint8_t source_type) {
    if (type == TYPE_FLOAT && source_type != TYPE_FLOAT) e.number = double(e.integer);
    return e;
}

BoxRequest box_request(bool dyadic, Workspace* ws) {
    uint64_t b = right_array(ws);
    uint8_t type = array_type(ws, b);
    bool characters = type == TYPE_CHAR;
    BoxRequest r{type, {}, {}, {}, {}};
    BoxElement blank{APL_BLANK, double(APL_BLANK)};
    r.delimiter = characters ? blank : BoxElement{};
    r.fill = r.delimiter;
    if (dyadic) {
        uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
        uint64_t n = array_element_count(ws, a);
        if (n > 2) length_error(ws);
        if (n != 0) {
            uint8_t left_type = array_type(ws, a);
            if ((left_type == TYPE_CHAR) != characters) domain_error(ws);
            if (!characters) r.type = wider_type(type, left_type);
            r.delimiter = in_type(r.type, box_element(ws, a, 0), left_type);
            if (n == 2) r.fill = in_type(r.type, box_element(ws, a, 1), left_type);
        }
    }
    if (array_rank(ws, b) > 2) rank_error(ws);
    r.delimiter_fill = as_fill(type, r.delimiter);
    r.fill_fill = as_fill(type, r.fill);
    return r;
}

// The right argument's element i in the result's type.
BoxElement box_source_element(const BoxRequest& r, uint64_t i, Workspace* ws) {
    uint64_t b = right_array(ws);
    return in_type(r.type, box_element(ws, b, i), array_type(ws, b));
}

// A vector cut at its delimiters into rows padded with the fill, written
// straight from the argument into the result.
void box_vector(const BoxRequest& r, Workspace* ws) {
    uint64_t delimiters = 0;
    uint64_t width = longest_delimited_run(delimiters, r.delimiter_fill, ws);
    uint64_t n = array_element_count(ws, right_array(ws));
    uint8_t* data = new_result_array(r.type, {delimiters + 1, width}, ws);
    uint64_t size = (delimiters + 1) * width;
    if (r.type == TYPE_BOOL) std::memset(data, 0, 8 * ((size + 63) / 64));
    WorkPoll poll(ws);
    for (uint64_t k = 0; k < size; ++k) {
        put_box_element(r.type, data, k, r.fill);
        poll.count(1);
    }
    uint64_t row = 0, column = 0;
    for (uint64_t i = 0; i < n; ++i) {
        poll.count(1);
        if (trim_trailing_fill(i, i + 1, r.delimiter_fill, ws) == i) {
            ++row;
            column = 0;
            continue;
        }
        put_box_element(r.type, data, row * width + column++, box_source_element(r, i, ws));
    }
}

// A matrix's rows without their trailing fill, joined by the delimiter:
// the length first, then the elements straight from the argument into the
// result.
void box_matrix(const BoxRequest& r, Workspace* ws) {
    uint64_t b = right_array(ws);
    uint64_t rows = array_shape(ws, b)[0];
    uint64_t columns = array_shape(ws, b)[1];
    WorkPoll poll(ws);
    auto row_end = [&](uint64_t row) {
        poll.count(columns + 1);
        return trim_trailing_fill(row * columns, (row + 1) * columns, r.fill_fill, ws);
    };
    uint64_t length = rows == 0 ? 0 : rows - 1;
    // The delimiters alone may not fit: WS FULL before the rows are read.
    require_outside_room(data_bytes_for(r.type, length), ws);
    // Rows of no columns add nothing but their delimiters.
    if (columns != 0)
        for (uint64_t row = 0; row < rows; ++row) length += row_end(row) - row * columns;
    uint8_t* data = new_result_array(r.type, {length}, ws);
    if (r.type == TYPE_BOOL) std::memset(data, 0, 8 * ((length + 63) / 64));
    uint64_t at = 0;
    for (uint64_t row = 0; row < rows; ++row) {
        if (row != 0) put_box_element(r.type, data, at++, r.delimiter);
        uint64_t end = row_end(row);
        for (uint64_t i = row * columns; i < end; ++i) put_box_element(r.type, data, at++, box_source_element(r, i, ws));
    }
}

int box(bool dyadic, Workspace* ws) {
    BoxRequest r = box_request(dyadic, ws);
    if (array_rank(ws, right_array(ws)) == 2) box_matrix(r, ws);
    else box_vector(r, ws);
    return STATE_FUNCTION_RESULT;
}

}  // namespace

int quad_box_monadic(Workspace* ws) { return box(false, ws); }

int quad_box_dyadic(Workspace* ws) { return box(true, ws); }

int quad_ucs(Workspace* ws) {
    if (array_type(ws, right_array(ws)) == TYPE_CHAR) {
        codes_of_characters([](uint8_t c) { return int64_t(apl_to_unicode(c)); }, ws);
    } else {
        characters_of_codes(
            [](int64_t v) {
                return v >= 0 && v <= UCS_LAST_CODE_POINT ? unicode_to_apl(uint32_t(v)) : UCS_UNCONVERTIBLE;
            },
            ws);
    }
    return STATE_FUNCTION_RESULT;
}

int quad_af(Workspace* ws) {
    if (array_type(ws, right_array(ws)) == TYPE_CHAR) {
        codes_of_characters([](uint8_t c) { return int64_t(c); }, ws);
        return STATE_FUNCTION_RESULT;
    }
    // Every code is checked before the result is made.
    uint64_t n = array_element_count(ws, right_array(ws));
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = cursor_next_integer(RIGHT_CURSOR_POS, ws);
        if (v < 0 || v > AF_LAST_CODE) domain_error(ws);
    }
    cursor_rewind(RIGHT_CURSOR_POS, ws);
    characters_of_codes([](int64_t v) { return uint8_t(v); }, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_tr(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, a) == TYPE_CHAR) domain_error(ws);
    if (array_element_count(ws, a) != 1) length_error(ws);
    int64_t direction = cursor_next_integer(LEFT_CURSOR_POS, ws);
    if (direction != TR_HOST_TO_APL && direction != TR_APL_TO_HOST) domain_error(ws);
    const uint8_t* table = direction == TR_HOST_TO_APL ? AnsiToAplTable : AplToAnsiTable;
    uint64_t b = right_array(ws);
    uint64_t n = array_element_count(ws, b);
    if (array_type(ws, b) == TYPE_CHAR) {
        uint8_t* out = new_result_shaped_like(TYPE_CHAR, RIGHT_CURSOR_POS, ws);
        const uint8_t* chars = array_data(ws, right_array(ws));
        for (uint64_t i = 0; i < n; ++i) out[i] = table[chars[i]];
        return STATE_FUNCTION_RESULT;
    }
    std::vector<uint8_t> codes(n);
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = cursor_next_integer(RIGHT_CURSOR_POS, ws);
        if (v < 0 || v > AF_LAST_CODE) domain_error(ws);
        codes[i] = table[v];
    }
    uint8_t* out = new_result_shaped_like(TYPE_CHAR, RIGHT_CURSOR_POS, ws);
    if (n != 0) std::memcpy(out, codes.data(), n);
    return STATE_FUNCTION_RESULT;
}

int quad_dr_monadic(Workspace* ws) {
    uint64_t b = right_array(ws);
    uint8_t type = array_type(ws, b);
    int64_t code = (int64_t(type) - 3) / 2;
    if (type == TYPE_REF) code = DR_OBJECT_REFERENCE;
    if (type == TYPE_INT && array_rank(ws, b) == 1 && array_element_count(ws, b) == 0 &&
        block_size(ws, b) > EMPTY_INT_VECTOR_BLOCK)
        code = DR_SIXTEEN_BYTE;
    push_integer_scalar(code, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_block_dump(Workspace* ws) {
    std::vector<uint8_t> laid_out;
    std::span<const uint8_t> block = block_bytes_without_spare_room(ws, right_array(ws), laid_out);
    uint64_t groups = block.size() / DUMP_GROUP_BYTES;
    std::vector<uint8_t> bytes(block.begin(), block.begin() + groups * DUMP_GROUP_BYTES);
    uint8_t* out = new_result_array(TYPE_CHAR, {groups * DUMP_GROUP_CHARS}, ws);
    for (uint64_t g = 0; g < groups; ++g) {
        for (uint64_t k = 0; k < DUMP_GROUP_BYTES; ++k) {
            uint8_t byte = bytes[g * DUMP_GROUP_BYTES + k];
            *out++ = HEX_DIGITS[byte >> 4];
            *out++ = HEX_DIGITS[byte & 15];
        }
        *out++ = (g + 1) % DUMP_GROUPS_PER_LINE == 0 ? APL_CARRIAGE_RETURN : APL_BLANK;
    }
    return STATE_FUNCTION_RESULT;
}

int quad_dbr_monadic(Workspace* ws) {
    check_text_argument(RIGHT_CURSOR_POS, ws);
    std::array<bool, 256> delimiter{};
    delimiter[APL_BLANK] = true;
    return dbr(delimiter, ws);
}

int quad_dbr_dyadic(Workspace* ws) {
    check_text_argument(RIGHT_CURSOR_POS, ws);
    check_text_argument(LEFT_CURSOR_POS, ws);
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    std::array<bool, 256> delimiter{};
    uint64_t n = array_element_count(ws, a);
    for (uint64_t i = 0; i < n; ++i) {
        uint8_t c = array_data(ws, a)[i];
        if (delimiter[c]) domain_error(ws);
        delimiter[c] = true;
    }
    return dbr(delimiter, ws);
}
