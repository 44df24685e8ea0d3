// Dyadic format: the column engine behind dyadic ⍕ and dyadic ⍺.
//
// The engine runs in one of four modes: width and precision pairs of ⍕
// (precision first for a single number; a negative precision asks for the
// exponent form), width and precision pairs of ⍺ (width first; a 0 before
// the point of a number below 1), pictures of ⍕ (format by example) and
// pictures of ⍺ (9, Z, point, comma, quoted text).  Each mode first works
// out every column's width from the arguments, then makes the blank result
// and writes it row by row, column by column; a field is written from its
// right end by a FieldWriter straight into the result.
#include "engine/primitives/format_dyadic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/interrupts.h"
#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/decimal_fields.h"
#include "engine/primitives/dispatch.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"

namespace {

// Who drives the engine.
enum FormatMode : uint16_t {
    MODE_WIDTH_PRECISION = 0,    // ⍕ with numbers
    MODE_ALT_WIDTH = 1,          // ⍺ with numbers
    MODE_PICTURE = 65534,        // ⍕ with a picture
    MODE_ALT_PICTURE = 65535,    // ⍺ with pictures
};

// ⎕FC positions.
enum FormatControl : unsigned {
    FC_POINT = 0,
    FC_SEPARATOR = 1,
    FC_FILL = 2,
    FC_OVERFLOW = 3,
    FC_BLANK = 4,
    FC_NEGATIVE = 5,
};

// Places of the exponent form beyond the mantissa's digits: E, a sign
// place and three exponent digits.
constexpr int64_t EXPONENT_PLACES = 5;
constexpr int EXPONENT_DIGITS = 3;
// Widths, precisions and sums stay below this, so that no sum of two
// overflows; a larger one is a DOMAIN ERROR.
constexpr int64_t FORMAT_SIZE_LIMIT = int64_t(1) << 40;

// The right argument seen as a matrix.
struct Layout {
    uint64_t rows;
    uint64_t columns;
};

Layout layout_of(uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    if (rank == 0) return {1, 1};
    const uint64_t* shape = array_shape(ws, b);
    uint64_t rows = 1;
    for (unsigned i = 0; i + 1 < rank; ++i) rows *= shape[i];
    return {rows, shape[rank - 1]};
}

// A whole number of the left argument (DOMAIN ERROR for characters,
// fractions and magnitudes past the size limit).
int64_t whole_number(const Cell& c, Workspace* ws) {
    int64_t v = c.integer;
    if (c.kind == CELL_TEXT || (c.kind == CELL_FLOAT && !double_words_to_integer(c.real, v))) domain_error(ws);
    if (v <= -FORMAT_SIZE_LIMIT || v >= FORMAT_SIZE_LIMIT) domain_error(ws);
    return v;
}

int64_t add_widths(int64_t a, int64_t b, Workspace* ws) {
    if (a + b >= FORMAT_SIZE_LIMIT) domain_error(ws);
    return a + b;
}

// ------------------------------------------------------------ the result

// Makes the blank result: the right argument's shape with its last axis
// `width` (a vector for a scalar); returns the workspace offset of its
// first character.  The right argument is re-read afterwards.
uint64_t alloc_format_result(uint64_t rows, int64_t width, Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = std::max(array_rank(ws, right), 1u);
    if (width != 0 && rows > uint64_t(std::numeric_limits<int64_t>::max()) / uint64_t(width)) ws_full_error(ws);
    uint64_t count = rows * uint64_t(width);
    uint64_t* shape = alloc_array(int64_t(count), 4 * rank, TYPE_CHAR, 0, ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_rank(ws, right) > 0) std::memcpy(shape, array_shape(ws, right), 8 * uint64_t(rank));
    shape[rank - 1] = uint64_t(width);
    uint64_t data = new_array_block(ws) + ARRAY_SHAPE + 8 * uint64_t(rank);
    std::memset(ws_ptr(ws, data), APL_BLANK, count);
    return data;
}

// A field whose number does not fit.
void overflow_field(uint8_t* field, uint64_t width, FormatMode mode, Workspace* ws) {
    uint8_t fill = format_control_char(ws, FC_OVERFLOW);
    if (fill == APL_DIGIT_ZERO) {
        if (mode == MODE_WIDTH_PRECISION || mode == MODE_PICTURE) domain_error(ws);
        fill = APL_STAR;
    }
    std::memset(field, fill, width);
}

// ------------------------------------------------------------ width and precision

struct ColumnSpec {
    int64_t width;
    int64_t precision;
};

// The pairs of a numeric left argument: one for every column, or one.
std::vector<ColumnSpec> read_column_specs(FormatMode mode, uint64_t columns, Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, left) == TYPE_NESTED) domain_error(ws);
    uint64_t n = array_element_count(ws, left);
    std::vector<ColumnSpec> specs;
    if (n == 1) {
        int64_t v = whole_number(read_cell(left, 0, ws), ws);
        if (mode == MODE_WIDTH_PRECISION) {
            specs.push_back({0, v});
        } else {
            if (v < 0) domain_error(ws);
            specs.push_back({v, 0});
        }
        return specs;
    }
    if (array_rank(ws, left) != 1) rank_error(ws);
    if (n % 2 != 0) length_error(ws);
    uint64_t pairs = n / 2;
    if (pairs != 1 && pairs != columns) length_error(ws);
    for (uint64_t j = 0; j < pairs; ++j) {
        int64_t width = whole_number(read_cell(left, 2 * j, ws), ws);
        int64_t precision = whole_number(read_cell(left, 2 * j + 1, ws), ws);
        if (width < 0) domain_error(ws);
        if (mode == MODE_ALT_WIDTH && (precision < 0 || precision > width)) domain_error(ws);
        specs.push_back({width, precision});
    }
    return specs;
}

// Places a number takes at precision p.  A number below 1 has no integer
// digit in ⍕ but a 0 in ⍺.
int64_t measure_number(const Cell& c, int64_t p, FormatMode mode) {
    int64_t sign = cell_is_negative(c) ? 1 : 0;
    if (p < 0) return -p + (p < -1 ? 1 : 0) + EXPONENT_PLACES + sign;
    DecimalNumber d;
    decimal_of_cell(c, d);
    round_to_decimals(d, p);
    int64_t integers = decimal_integer_digits(d);
    if (integers > 0) return integers + 1 + p + sign;
    if (mode == MODE_ALT_WIDTH) return 1 + (p > 0 ? 1 + p : 0) + sign;
    return 1 + p + sign;
}

// The automatic width of column j: one more than the widest of its
// largest negative number, its largest non-negative number and its texts.
int64_t automatic_width(uint64_t right, const Layout& shape, uint64_t j, int64_t p, FormatMode mode, WorkPoll& poll,
                        Workspace* ws) {
    bool have_negative = false, have_positive = false;
    Cell negative{}, positive{};
    int64_t widest = 0;
    for (uint64_t r = 0; r < shape.rows; ++r) {
        poll.count(1);
        Cell c = read_cell(right, r * shape.columns + j, ws);
        if (c.kind == CELL_TEXT) {
            widest = std::max(widest, int64_t(std::min<uint64_t>(c.length, FORMAT_SIZE_LIMIT)));
            continue;
        }
        double magnitude = std::fabs(cell_as_double(c));
        if (cell_is_negative(c)) {
            if (!have_negative || magnitude > std::fabs(cell_as_double(negative))) negative = c;
            have_negative = true;
        } else {
            if (!have_positive || magnitude > cell_as_double(positive)) positive = c;
            have_positive = true;
        }
    }
    if (have_negative) widest = std::max(widest, measure_number(negative, p, mode));
    if (have_positive) widest = std::max(widest, measure_number(positive, p, mode));
    return widest + 1;
}

// Whether every element of column j is text.
bool column_all_text(uint64_t right, const Layout& shape, uint64_t j, WorkPoll& poll, Workspace* ws) {
    if (array_type(ws, right) == TYPE_CHAR) return true;
    if (array_type(ws, right) != TYPE_NESTED) return false;
    for (uint64_t r = 0; r < shape.rows; ++r) {
        poll.count(1);
        if (read_cell(right, r * shape.columns + j, ws).kind != CELL_TEXT) return false;
    }
    return true;
}

struct FormatChars {
    uint8_t point;
    uint8_t negative;
};

// A number in its field: fixed form with p ≥ 0 decimals, exponent form
// with −p significant digits.
void put_number(const Cell& c, int64_t p, FormatMode mode, const FormatChars& chars, FieldWriter& out) {
    if (p >= 0) {
        DecimalNumber d;
        decimal_of_cell(c, d);
        round_to_decimals(d, p);
        put_fixed(d, p, {chars.point, 0, false, mode != MODE_WIDTH_PRECISION || p == 0}, out);
        if (d.negative && !decimal_is_zero(d)) out.put(chars.negative);
        return;
    }
    DecimalNumber d;
    decimal_of_double(cell_as_double(c), d, int(std::min<int64_t>(-p, MAX_PRINT_PRECISION)));
    int e = decimal_exponent(d);
    if (e >= 0) out.put(APL_BLANK);
    put_unsigned(uint64_t(e < 0 ? -e : e), EXPONENT_DIGITS, out);
    if (e < 0) out.put(APL_HIGH_MINUS);
    out.put(APL_EXPONENT_E);
    put_mantissa(d, -p, chars.point, out);
    if (d.negative && !decimal_is_zero(d)) out.put(chars.negative);
}

// A text in its field: from the left when the column is all text and it
// fits, otherwise from the right.
void put_text(const Cell& c, uint8_t* field, uint64_t width, bool left_aligned, FieldWriter& out, Workspace* ws) {
    const uint8_t* text = ws_ptr(ws, c.text);
    if (left_aligned && c.length <= width) {
        std::memcpy(field, text, c.length);
        return;
    }
    for (uint64_t k = c.length; k > 0 && !out.overflow; --k) out.put(text[k - 1]);
}

void format_by_width(FormatMode mode, Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    Layout shape = layout_of(right, ws);
    std::vector<ColumnSpec> specs = read_column_specs(mode, shape.columns, ws);
    std::vector<ColumnSpec> columns(shape.columns);
    std::vector<uint64_t> starts(shape.columns);
    std::vector<bool> all_text(shape.columns);
    int64_t total = 0;
    // The measures and the writing poll by the elements they go through,
    // so that neither a long column nor a long row runs unpolled.
    WorkPoll poll(ws);
    for (uint64_t j = 0; j < shape.columns; ++j) {
        poll.count(1);
        ColumnSpec spec = specs[specs.size() == 1 ? 0 : j];
        if (spec.width == 0) spec.width = automatic_width(right, shape, j, spec.precision, mode, poll, ws);
        columns[j] = spec;
        starts[j] = uint64_t(total);
        all_text[j] = column_all_text(right, shape, j, poll, ws);
        total = add_widths(total, spec.width, ws);
    }

    uint64_t data = alloc_format_result(shape.rows, total, ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    FormatChars chars{format_control_char(ws, FC_POINT), format_control_char(ws, FC_NEGATIVE)};
    for (uint64_t r = 0; r < shape.rows; ++r) {
        poll.count(shape.columns + 1);
        uint8_t* row = ws_ptr(ws, data + r * uint64_t(total));
        for (uint64_t j = 0; j < shape.columns; ++j) {
            uint8_t* field = row + starts[j];
            uint64_t width = uint64_t(columns[j].width);
            FieldWriter out(field, width);
            Cell c = read_cell(right, r * shape.columns + j, ws);
            if (c.kind == CELL_TEXT) put_text(c, field, width, all_text[j], out, ws);
            else put_number(c, columns[j].precision, mode, chars, out);
            if (out.overflow) overflow_field(field, width, mode, ws);
        }
    }
}

// ------------------------------------------------------------ pictures of ⍕

// A field of a picture: its left decorator [left, body), its digits and
// what lies between them [body, body_end), its right decorator
// [body_end, right_end).
struct PictureField {
    uint64_t left;
    uint64_t body;
    uint64_t body_end;
    uint64_t right_end;
};

bool is_digit_char(uint8_t c) { return c >= APL_DIGIT_ZERO && c <= APL_DIGIT_ZERO + 9; }
constexpr uint8_t control_char(int digit) { return uint8_t(APL_DIGIT_ZERO + digit); }

// Divides a picture into its fields: a field begins at a digit and runs to
// the last digit before a blank, or ends after a 6.
std::vector<PictureField> picture_fields(const std::vector<uint8_t>& picture, Workspace* ws) {
    std::vector<PictureField> fields;
    uint64_t n = picture.size();
    uint64_t i = 0;
    while (i < n) {
        if (picture[i] == APL_BLANK) {
            ++i;
            continue;
        }
        uint64_t run_end = i;
        while (run_end < n && picture[run_end] != APL_BLANK) ++run_end;
        uint64_t left = i;
        uint64_t at = i;
        for (;;) {
            while (at < run_end && !is_digit_char(picture[at])) ++at;
            if (at == run_end) break;
            PictureField f{left, at, at + 1, 0};
            for (uint64_t k = at; k < run_end; ++k) {
                if (!is_digit_char(picture[k])) continue;
                if (picture[k] == control_char(7)) nonce_error(ws);
                f.body_end = k + 1;
                if (picture[k] == control_char(6)) break;
            }
            f.right_end = f.body_end;
            while (f.right_end < run_end && !is_digit_char(picture[f.right_end])) ++f.right_end;
            fields.push_back(f);
            left = at = f.right_end;
        }
        i = run_end;
    }
    if (fields.empty()) domain_error(ws);
    return fields;
}

// What the digit controls of a field ask for.
struct FieldControls {
    bool present[10];
    int64_t point;          // index in the body of the decimal point, or −1
    int64_t integer_places;
    int64_t decimals;
};

FieldControls field_controls(const uint8_t* body, uint64_t length) {
    FieldControls fc{};
    fc.point = -1;
    for (uint64_t k = 0; k < length; ++k) {
        uint8_t c = body[k];
        if (c == APL_POINT && fc.point < 0) fc.point = int64_t(k);
        if (!is_digit_char(c)) continue;
        fc.present[c - APL_DIGIT_ZERO] = true;
        if (fc.point < 0) ++fc.integer_places;
        else ++fc.decimals;
    }
    return fc;
}

// Writes one number into a picture field at `span` (the field with its
// decorators).  False when it does not fit.
bool put_picture_number(const Cell& c, const std::vector<uint8_t>& picture, const PictureField& f, uint8_t* span,
                        Workspace* ws) {
    const uint8_t* body = picture.data() + f.body;
    uint64_t length = f.body_end - f.body;
    FieldControls fc = field_controls(body, length);
    bool negative = cell_is_negative(c);
    bool against = fc.present[1] || fc.present[2] || fc.present[3];
    if (negative && (!(fc.present[1] || fc.present[2]) || fc.present[3] || fc.present[4])) return false;
    DecimalNumber d;
    decimal_of_cell(c, d);
    round_to_decimals(d, fc.decimals);
    uint64_t span_length = f.right_end - f.left;
    std::memset(span, APL_BLANK, span_length);
    if (decimal_is_zero(d) && !fc.present[0]) return true;
    int64_t integers = decimal_integer_digits(d);
    if (integers > fc.integer_places) return false;

    // Digits: integer places from the right, decimals from the point.
    uint8_t* out = span + (f.body - f.left);
    int64_t integer_index = 0, decimal_index = 0;
    bool forced = false, significant = false;
    std::vector<int64_t> decimal_places;
    for (uint64_t k = 0; k < length; ++k) {
        uint8_t ch = body[k];
        if (!is_digit_char(ch)) continue;
        int control = ch - APL_DIGIT_ZERO;
        if (fc.point < 0 || int64_t(k) < fc.point) {
            uint8_t digit = decimal_digit(d, integers - fc.integer_places + integer_index);
            ++integer_index;
            forced = forced || control == 0;
            significant = significant || digit != 0;
            if (significant || forced || control == 9) out[k] = uint8_t(APL_DIGIT_ZERO + digit);
        } else {
            out[k] = uint8_t(APL_DIGIT_ZERO + decimal_digit(d, d.position + decimal_index++));
            decimal_places.push_back(int64_t(k));
        }
    }
    // Trailing zero decimals show as blanks, up to a 9 or the last 0 control.
    int64_t last_forced = -1;
    for (int64_t k : decimal_places)
        if (body[k] == control_char(0)) last_forced = k;
    for (auto it = decimal_places.rbegin(); it != decimal_places.rend(); ++it) {
        if (out[*it] != APL_DIGIT_ZERO || body[*it] == control_char(9) || *it <= last_forced) break;
        out[*it] = APL_BLANK;
    }
    // Points, separators, blank positions and copied characters.
    uint8_t blank_char = format_control_char(ws, FC_BLANK);
    bool shown_digit = false;
    for (uint64_t k = 0; k < length; ++k) {
        uint8_t ch = body[k];
        if (is_digit_char(ch)) {
            shown_digit = shown_digit || out[k] != APL_BLANK;
        } else if (ch == blank_char) {
            out[k] = APL_BLANK;
        } else if (int64_t(k) == fc.point) {
            bool any = false;
            for (uint64_t m = k + 1; m < length; ++m) any = any || (is_digit_char(body[m]) && out[m] != APL_BLANK);
            if (any) out[k] = format_control_char(ws, FC_POINT);
        } else if (ch == APL_COMMA) {
            if (shown_digit) out[k] = format_control_char(ws, FC_SEPARATOR);
        } else {
            out[k] = ch;
        }
    }

    // Decorators: in their places, or against the number.
    bool show = fc.present[1] ? negative : fc.present[2] ? !negative : true;
    uint64_t left_length = f.body - f.left, right_length = f.right_end - f.body_end;
    if (show && !against) {
        std::memcpy(span, picture.data() + f.left, left_length);
        std::memcpy(out + length, picture.data() + f.body_end, right_length);
    } else if (show) {
        uint64_t first = 0, last = length;
        while (first < length && out[first] == APL_BLANK) ++first;
        while (last > first && out[last - 1] == APL_BLANK) --last;
        std::memcpy(out + first - left_length, picture.data() + f.left, left_length);
        std::memcpy(out + last, picture.data() + f.body_end, right_length);
    }
    if (fc.present[8]) {
        uint8_t fill = format_control_char(ws, FC_FILL);
        for (uint64_t k = 0; k < length; ++k)
            if (out[k] == APL_BLANK) out[k] = fill;
    }
    return true;
}

std::vector<uint8_t> copy_characters(uint64_t b, Workspace* ws) {
    uint64_t n = array_element_count(ws, b);
    const uint8_t* chars = ws_ptr(ws, b + array_data_offset(ws, b));
    return std::vector<uint8_t>(chars, chars + n);
}

void require_numbers(uint64_t right, Workspace* ws) {
    uint8_t type = array_type(ws, right);
    if (type == TYPE_NESTED || (type == TYPE_CHAR && array_element_count(ws, right) != 0)) domain_error(ws);
}

void format_by_picture(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    require_numbers(right, ws);
    if (array_rank(ws, left) != 1) rank_error(ws);
    if (array_element_count(ws, left) == 0) domain_error(ws);
    std::vector<uint8_t> picture = copy_characters(left, ws);
    std::vector<PictureField> fields = picture_fields(picture, ws);
    Layout shape = layout_of(right, ws);
    bool one_field = fields.size() == 1;
    if (!one_field && fields.size() != shape.columns) length_error(ws);
    int64_t length = int64_t(picture.size());
    int64_t copies = one_field ? int64_t(std::min<uint64_t>(shape.columns, FORMAT_SIZE_LIMIT)) : 1;
    if (length != 0 && copies >= FORMAT_SIZE_LIMIT / length) domain_error(ws);
    int64_t total = length * copies;

    uint64_t data = alloc_format_result(shape.rows, total, ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < shape.rows; ++r) {
        poll.count(shape.columns + 1);
        uint8_t* row = ws_ptr(ws, data + r * uint64_t(total));
        for (int64_t k = 0; k < copies; ++k) std::memcpy(row + k * length, picture.data(), picture.size());
        for (uint64_t j = 0; j < shape.columns; ++j) {
            const PictureField& f = fields[one_field ? 0 : j];
            uint8_t* span = row + (one_field ? j * uint64_t(length) : 0) + f.left;
            if (!put_picture_number(read_cell(right, r * shape.columns + j, ws), picture, f, span, ws))
                overflow_field(span, f.right_end - f.left, MODE_PICTURE, ws);
        }
    }
}

// ------------------------------------------------------------ pictures of ⍺

enum AltPlace : uint8_t {
    ALT_NINE,             // a digit whose zero shows
    ALT_Z,                // a digit whose leading zero shows as a blank
    ALT_FLOOR,            // ⌊: a digit like Z
    ALT_STILE,            // |: a digit like Z whose following digits show zeros
    ALT_POINT,
    ALT_COMMA,
    ALT_LITERAL,
    ALT_NEGATIVE_LITERAL, // quoted text after the digits: only for a negative number
};

struct AltItem {
    AltPlace place;
    uint8_t ch;
};

struct AltPicture {
    std::vector<AltItem> items;
    int64_t integer_places;
    int64_t decimals;
};

bool is_alt_digit(AltPlace p) { return p <= ALT_STILE; }

AltPicture parse_alt_picture(const uint8_t* text, uint64_t n, Workspace* ws) {
    AltPicture p{};
    bool point = false, floor_seen = false, stile_seen = false;
    int64_t last_digit = -1;
    std::vector<bool> quoted;
    for (uint64_t i = 0; i < n; ++i) {
        uint8_t c = text[i];
        AltPlace place = ALT_LITERAL;
        if (c == APL_QUOTE) {
            uint64_t close = i + 1;
            while (close < n && text[close] != APL_QUOTE) ++close;
            if (close == n) domain_error(ws);
            for (uint64_t k = i + 1; k < close; ++k) {
                p.items.push_back({ALT_LITERAL, text[k]});
                quoted.push_back(true);
            }
            i = close;
            continue;
        }
        if (c == control_char(9)) place = ALT_NINE;
        else if (c == APL_LETTER_A + 25) place = ALT_Z;
        else if (c == APL_FLOOR || c == APL_STILE) {
            bool& seen = c == APL_FLOOR ? floor_seen : stile_seen;
            if (seen || point) domain_error(ws);
            seen = true;
            place = c == APL_FLOOR ? ALT_FLOOR : ALT_STILE;
        } else if (c == APL_POINT && !point) {
            point = true;
            place = ALT_POINT;
        } else if (c == APL_COMMA) {
            place = ALT_COMMA;
        }
        if (is_alt_digit(place)) {
            last_digit = int64_t(p.items.size());
            if (point) ++p.decimals;
            else ++p.integer_places;
        }
        p.items.push_back({place, c});
        quoted.push_back(false);
    }
    if (last_digit < 0) domain_error(ws);
    for (uint64_t k = uint64_t(last_digit) + 1; k < p.items.size(); ++k)
        if (quoted[k]) p.items[k].place = ALT_NEGATIVE_LITERAL;
    return p;
}

// The pictures of ⍺'s left argument, separated by semicolons.
std::vector<AltPicture> alt_pictures(Workspace* ws) {
    std::vector<uint8_t> text = copy_characters(cursor_array(ws, LEFT_CURSOR_POS), ws);
    std::vector<AltPicture> pictures;
    uint64_t start = 0;
    for (uint64_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != APL_SEMICOLON) continue;
        pictures.push_back(parse_alt_picture(text.data() + start, i - start, ws));
        start = i + 1;
    }
    return pictures;
}

// False when the number does not fit.
bool put_alt_number(const Cell& c, const AltPicture& p, uint8_t* field, Workspace* ws) {
    DecimalNumber d;
    decimal_of_cell(c, d);
    round_to_decimals(d, p.decimals);
    int64_t integers = decimal_integer_digits(d);
    if (integers > p.integer_places) return false;
    bool negative = cell_is_negative(c);
    int64_t integer_index = integers - p.integer_places, decimal_index = 0;
    bool significant = false, forced = false, shown_digit = false, after_point = false;
    for (uint64_t k = 0; k < p.items.size(); ++k) {
        const AltItem& item = p.items[k];
        uint8_t out = APL_BLANK;
        switch (item.place) {
            case ALT_NINE:
            case ALT_Z:
            case ALT_FLOOR:
            case ALT_STILE: {
                uint8_t digit = after_point ? decimal_digit(d, d.position + decimal_index++)
                                            : decimal_digit(d, integer_index++);
                significant = significant || digit != 0;
                if (after_point || significant || forced || item.place == ALT_NINE)
                    out = uint8_t(APL_DIGIT_ZERO + digit);
                forced = forced || item.place == ALT_STILE;
                shown_digit = shown_digit || out != APL_BLANK;
                break;
            }
            case ALT_POINT:
                after_point = true;
                out = format_control_char(ws, FC_POINT);
                break;
            case ALT_COMMA:
                if (shown_digit) out = format_control_char(ws, FC_SEPARATOR);
                break;
            case ALT_LITERAL: out = item.ch; break;
            case ALT_NEGATIVE_LITERAL:
                if (negative) out = item.ch;
                break;
        }
        field[k] = out;
    }
    return true;
}

void format_by_alt_pictures(Workspace* ws) {
    std::vector<AltPicture> pictures = alt_pictures(ws);
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    require_numbers(right, ws);
    Layout shape = layout_of(right, ws);
    if (pictures.size() != 1 && pictures.size() != shape.columns) length_error(ws);
    std::vector<uint64_t> starts(shape.columns);
    int64_t total = 0;
    for (uint64_t j = 0; j < shape.columns; ++j) {
        starts[j] = uint64_t(total);
        total = add_widths(total, int64_t(pictures[pictures.size() == 1 ? 0 : j].items.size()), ws);
    }

    uint64_t data = alloc_format_result(shape.rows, total, ws);
    right = cursor_array(ws, RIGHT_CURSOR_POS);
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < shape.rows; ++r) {
        poll.count(shape.columns + 1);
        uint8_t* row = ws_ptr(ws, data + r * uint64_t(total));
        for (uint64_t j = 0; j < shape.columns; ++j) {
            const AltPicture& p = pictures[pictures.size() == 1 ? 0 : j];
            if (!put_alt_number(read_cell(right, r * shape.columns + j, ws), p, row + starts[j], ws))
                overflow_field(row + starts[j], p.items.size(), MODE_ALT_PICTURE, ws);
        }
    }
}

}  // namespace

void prim_format_dyadic(uint64_t left, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    if (array_type(ws, left) == TYPE_CHAR) format_by_picture(ws);
    else format_by_width(MODE_WIDTH_PRECISION, ws);
}

void prim_format_dyadic_alt(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    bool text = array_type(ws, left) == TYPE_CHAR;
    if (array_element_count(ws, left) == 0) domain_error(ws);
    if (text && ws_ref<uint8_t>(ws, left + array_data_offset(ws, left)) == APL_SEMICOLON) domain_error(ws);
    if (array_type(ws, right) == TYPE_CHAR && array_element_count(ws, right) != 0) domain_error(ws);
    if (array_rank(ws, left) > 1) rank_error(ws);
    if (text) format_by_alt_pictures(ws);
    else format_by_width(MODE_ALT_WIDTH, ws);
}
