// Display of values: simple arrays printed element by element with their
// column layout, nested arrays laid out as pictures in the free workspace
// and then printed.
#include "engine/core/display.h"
#include "engine/core/object_hooks.h"
#include "engine/runtime/stack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/core/interrupts.h"
#include "engine/core/number_text.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"

namespace {

// display_array's answer for an empty array of rank 2 or more.
constexpr int EMPTY_MATRIX = 4;

// Columns of a matrix whose layout is worked out before the first row; the
// columns past them are measured when they are reached.
constexpr uint64_t INTEGER_FORMAT_COLUMNS = 4096;
constexpr uint64_t FLOAT_FORMAT_COLUMNS = 2048;

// Room an item picture keeps below the operand stack before its characters
// are written (they then go through the output buffer's own margin).
constexpr uint64_t ITEM_PICTURE_MARGIN = 500;

// Exponent-form fields are this much wider than the print precision.
constexpr int EXPONENT_FIELD_EXTRA = 8;
// The uniform float layout places the point this far in, adjusted by the
// smallest number's text.
constexpr int UNIFORM_POINT_BASE = 5;

// The text buffer's room, keeping the blank after the counted characters.
constexpr int TEXT_ROOM = int(NAME_BUFFER_POS + sizeof(Workspace::name_buffer) - TEXT_BUFFER_CHARS_POS) - 1;

// ---------------------------------------------------------------------------
// Elements and the text buffer

int64_t int_element(Workspace* ws, uint64_t data, uint64_t i) { return ws_load<int64_t>(ws, data + 8 * i); }
double float_element(Workspace* ws, uint64_t data, uint64_t i) { return ws_load<double>(ws, data + 8 * i); }
uint64_t float_bits(Workspace* ws, uint64_t data, uint64_t i) { return ws_load<uint64_t>(ws, data + 8 * i); }
bool bit_element(Workspace* ws, uint64_t data, uint64_t i) {
    return (ws_load<uint64_t>(ws, data + 8 * (i >> 6)) >> (63 - (i & 63))) & 1;
}
uint8_t char_element(Workspace* ws, uint64_t data, uint64_t i) { return ws_ref<uint8_t>(ws, data + i); }

bool is_digit(uint8_t c) { return c >= APL_DIGIT_ZERO && c < APL_DIGIT_ZERO + 10; }

void set_text_length(int n, Workspace* ws) {
    text_buffer_length(ws) = uint16_t(n);
    text_buffer_chars(ws)[n] = APL_BLANK;
}

void format_bit_text(bool bit, Workspace* ws) {
    text_buffer_chars(ws)[0] = uint8_t(APL_DIGIT_ZERO + bit);
    set_text_length(1, ws);
}

void insert_blank_before_text(Workspace* ws) {
    int n = text_buffer_length(ws);
    if (n >= TEXT_ROOM) return;
    uint8_t* t = text_buffer_chars(ws);
    std::memmove(t + 1, t, size_t(n));
    t[0] = APL_BLANK;
    set_text_length(n + 1, ws);
}

void insert_blanks_before_text(int count, Workspace* ws) {
    for (int i = 0; i < count; ++i) insert_blank_before_text(ws);
}

void pad_text_to(int width, Workspace* ws) {
    int n = text_buffer_length(ws);
    width = std::min(width, TEXT_ROOM);
    uint8_t* t = text_buffer_chars(ws);
    while (n < width) t[n++] = APL_BLANK;
    set_text_length(n, ws);
}

void pad_exponential_text(Workspace* ws) { pad_text_to(display_precision(ws) + EXPONENT_FIELD_EXTRA, ws); }

bool text_has_no_exponent(Workspace* ws) {
    return std::memchr(text_buffer_chars(ws), APL_EXPONENT_E, text_buffer_length(ws)) == nullptr;
}

// Characters before the decimal point (all of them when there is none).
int chars_before_point(Workspace* ws) {
    const uint8_t* t = text_buffer_chars(ws);
    int n = text_buffer_length(ws);
    const void* point = std::memchr(t, APL_POINT, size_t(n));
    return point ? int(static_cast<const uint8_t*>(point) - t) : n;
}

// An exponent-form number without a minus sign (its second character is
// not a digit) gets a blank in front, so that its digits line up with those
// of negative numbers.
void blank_before_unsigned_exponent(Workspace* ws) {
    int n = text_buffer_length(ws);
    if (n < 2 || !is_digit(text_buffer_chars(ws)[1])) insert_blank_before_text(ws);
}

void align_exponent_text(Workspace* ws) {
    blank_before_unsigned_exponent(ws);
    pad_exponential_text(ws);
}

// The text of element i of simple numeric data in the text buffer.
void number_text(uint8_t type, uint64_t data, uint64_t i, NumberForm form, Workspace* ws) {
    switch (type) {
        case TYPE_BOOL:
            if (form == NUMBER_FORM_CHOOSE) format_bit_text(bit_element(ws, data, i), ws);
            else double_to_text(bit_element(ws, data, i), form, ws);
            return;
        case TYPE_INT:
            if (form == NUMBER_FORM_CHOOSE) format_integer_to_buffer(int_element(ws, data, i), ws);
            else double_to_text(double(int_element(ws, data, i)), form, ws);
            return;
        default:
            double_to_text(float_element(ws, data, i), form, ws);
            return;
    }
}

bool is_numeric_type(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

void print_blanks(uint64_t n, Workspace* ws) {
    for (uint64_t i = 0; i < n; ++i) print_blank(ws);
}

// Leaves picture building before an error is raised in it, so that the
// report goes to the session from a fresh line and nothing allocated
// afterwards lands in the scratch area.
void leave_picture_building(Workspace* ws) {
    if (!(ws->state_flags & SF_PICTURE_MODE)) return;
    ws->state_flags &= uint16_t(~SF_PICTURE_MODE);
    ws->alloc_flags &= uint8_t(~AF_SCRATCH);
    ws->column = 0;
}

[[noreturn]] void no_display_for_type(Workspace* ws) {
    leave_picture_building(ws);
    nonce_error(ws);
}

// Blank lines after row `row` of an array whose shape is at `shape_pos`:
// one for each axis before the last two whose sub-array ends there.
unsigned blank_lines_after_row(Workspace* ws, uint64_t shape_pos, unsigned rank, uint64_t row) {
    unsigned lines = 0;
    uint64_t span = 1;
    for (unsigned axis = rank - 2; axis >= 1; --axis) {
        span *= ws_load<uint64_t>(ws, shape_pos + 8 * axis);
        if ((row + 1) % span != 0) break;
        ++lines;
    }
    return lines;
}

// Ends a row and prints the separating blank lines; in a picture they are
// blank-filled to the row's width so that the picture stays rectangular.
void separate_rows(unsigned blank_lines, Workspace* ws) {
    uint16_t width = ws->column;
    bool fill = ws->state_flags & SF_PICTURE_MODE;
    print_newline(ws);
    for (unsigned i = 0; i < blank_lines; ++i) {
        if (fill) print_blanks(width, ws);
        print_newline(ws);
    }
}

// ---------------------------------------------------------------------------
// Scalars and vectors

void display_scalar_row(uint64_t data, uint64_t count, uint8_t type, Workspace* ws) {
    if (type == TYPE_CHAR) {
        for (uint64_t i = 0; i < count; ++i) {
            if (!output_may_continue(ws)) return;
            print_char(display_char(char_element(ws, data, i), ws), ws);
        }
        return;
    }
    if (!is_numeric_type(type)) no_display_for_type(ws);
    for (uint64_t i = 0; i < count; ++i) {
        if (!output_may_continue(ws)) return;
        if (i != 0) print_blank(ws);
        number_text(type, data, i, NUMBER_FORM_CHOOSE, ws);
        print_pending_text(ws);
    }
}

// ---------------------------------------------------------------------------
// Matrices and higher ranks

// Layout of a float column: characters before the point and from the point
// on, or exponent form for every number of the column.
struct FloatFormat {
    int before = 0;
    int after = 0;
    bool exponent = false;
};

// Widens a column format to hold the number text in the buffer.
void widen_float_format(FloatFormat& f, Workspace* ws) {
    if (!text_has_no_exponent(ws)) f.exponent = true;
    int before = chars_before_point(ws);
    f.before = std::max(f.before, before);
    f.after = std::max(f.after, int(text_buffer_length(ws)) - before);
}

// A number of a column in that column's layout.
void align_in_float_column(const FloatFormat& f, uint8_t type, uint64_t data, uint64_t i, Workspace* ws) {
    if (f.exponent) {
        number_text(type, data, i, NUMBER_FORM_EXPONENT, ws);
        align_exponent_text(ws);
        return;
    }
    number_text(type, data, i, NUMBER_FORM_CHOOSE, ws);
    insert_blanks_before_text(f.before - chars_before_point(ws), ws);
    pad_text_to(f.before + f.after, ws);
}

// The measures of a column poll as they go: a long column is measured
// before anything is printed, and printing is where the display polls.
unsigned integer_column_width(Workspace* ws, uint64_t data, uint64_t stride, uint64_t column, uint64_t rows) {
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    for_polled_stretches(rows, ws, [&](uint64_t from, uint64_t to) {
        for (uint64_t r = from; r < to; ++r) {
            int64_t v = int_element(ws, data, r * stride + column);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    });
    return std::max(integer_digit_count(low), integer_digit_count(high));
}

FloatFormat float_column_format(Workspace* ws, uint64_t data, uint64_t stride, uint64_t column, uint64_t rows) {
    FloatFormat f;
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < rows; ++r) {
        double_to_text(float_element(ws, data, r * stride + column), NUMBER_FORM_CHOOSE, ws);
        widen_float_format(f, ws);
        poll.count(1);
    }
    return f;
}

// How the rows of one simple array of rank 2 or more are laid out.
struct MatrixLayout {
    uint8_t type;
    uint64_t data;
    uint64_t columns;   // length of the last axis
    uint64_t rows;      // product of the other axes
    bool uniform;       // ⎕CS: one layout for the whole array
    unsigned uniform_width = 0;
    bool uniform_exponent = false;
    int uniform_point = 0;
    std::array<uint8_t, INTEGER_FORMAT_COLUMNS> integer_widths;
    std::array<FloatFormat, FLOAT_FORMAT_COLUMNS> float_formats;
};

unsigned integer_width_of_column(const MatrixLayout& m, uint64_t column, Workspace* ws) {
    if (column < INTEGER_FORMAT_COLUMNS) return m.integer_widths[column];
    return integer_column_width(ws, m.data, m.columns, column, m.rows);
}

FloatFormat float_format_of_column(const MatrixLayout& m, uint64_t column, Workspace* ws) {
    if (column < FLOAT_FORMAT_COLUMNS) return m.float_formats[column];
    return float_column_format(ws, m.data, m.columns, column, m.rows);
}

// The uniform float layout: exponent form throughout, or decimal form with
// the point at one position, decided from the smallest and the largest
// magnitude (numbers whose high word is zero are left out of the choice).
void plan_uniform_floats(MatrixLayout& m, Workspace* ws) {
    constexpr uint64_t MAGNITUDE_BITS = ~(uint64_t(1) << 63);
    uint64_t count = m.rows * m.columns;
    uint64_t smallest = 0, largest = 0;
    uint64_t smallest_bits = UINT64_MAX, largest_bits = 0;
    bool found = false;
    for_polled_stretches(count, ws, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; ++i) {
            uint64_t bits = float_bits(ws, m.data, i) & MAGNITUDE_BITS;
            if ((bits >> 32) == 0) continue;
            found = true;
            if (bits < smallest_bits) smallest_bits = bits, smallest = i;
            if (bits > largest_bits) largest_bits = bits, largest = i;
        }
    });
    double low = found ? float_element(ws, m.data, smallest) : 0.0;
    double high = found ? float_element(ws, m.data, largest) : 0.0;

    double_to_text(low, NUMBER_FORM_CHOOSE, ws);
    if (!text_has_no_exponent(ws)) {
        m.uniform_exponent = true;
        return;
    }
    const uint8_t* t = text_buffer_chars(ws);
    int n = text_buffer_length(ws);
    if (n >= 2 && t[0] == APL_DIGIT_ZERO && t[1] == APL_POINT) {
        int zeros = 0;
        while (2 + zeros < n && t[2 + zeros] == APL_DIGIT_ZERO) ++zeros;
        m.uniform_point = UNIFORM_POINT_BASE - zeros;
    } else {
        m.uniform_point = UNIFORM_POINT_BASE + chars_before_point(ws);
    }
    double_to_text(high, NUMBER_FORM_CHOOSE, ws);
    m.uniform_exponent = !text_has_no_exponent(ws) || chars_before_point(ws) >= m.uniform_point;
}

void align_uniform_float(const MatrixLayout& m, uint64_t i, Workspace* ws) {
    if (m.uniform_exponent) {
        double_to_text(float_element(ws, m.data, i), NUMBER_FORM_EXPONENT, ws);
        blank_before_unsigned_exponent(ws);
        insert_blank_before_text(ws);
        pad_exponential_text(ws);
        return;
    }
    double_to_text(float_element(ws, m.data, i), NUMBER_FORM_CHOOSE, ws);
    insert_blanks_before_text(m.uniform_point - chars_before_point(ws), ws);
    pad_exponential_text(ws);
}

void plan_matrix(MatrixLayout& m, Workspace* ws) {
    if (m.type == TYPE_INT) {
        if (m.uniform) {
            m.uniform_width = integer_column_width(ws, m.data, 1, 0, m.rows * m.columns);
            return;
        }
        uint64_t measured = std::min(m.columns, INTEGER_FORMAT_COLUMNS);
        for (uint64_t j = 0; j < measured; ++j)
            m.integer_widths[j] = uint8_t(integer_column_width(ws, m.data, m.columns, j, m.rows));
    } else if (m.type == TYPE_FLOAT) {
        if (m.uniform) {
            plan_uniform_floats(m, ws);
            return;
        }
        uint64_t measured = std::min(m.columns, FLOAT_FORMAT_COLUMNS);
        for (uint64_t j = 0; j < measured; ++j) m.float_formats[j] = float_column_format(ws, m.data, m.columns, j, m.rows);
    }
}

// Prints one row; false when output was stopped by an interrupt.
bool print_row(const MatrixLayout& m, uint64_t row, Workspace* ws) {
    uint64_t first = row * m.columns;
    for (uint64_t j = 0; j < m.columns; ++j) {
        if (!output_may_continue(ws)) return false;
        uint64_t i = first + j;
        if (m.type == TYPE_CHAR) {
            print_char(display_char(char_element(ws, m.data, i), ws), ws);
            continue;
        }
        // The blank between two numbers goes out on its own, so that a row
        // broken at the print width ends its line with it.
        bool uniform_float = m.uniform && m.type == TYPE_FLOAT;
        if (!uniform_float && (j != 0 || m.uniform)) print_blank(ws);
        switch (m.type) {
            case TYPE_BOOL:
                format_bit_text(bit_element(ws, m.data, i), ws);
                break;
            case TYPE_INT: {
                int width = int(m.uniform ? m.uniform_width : integer_width_of_column(m, j, ws));
                format_integer_to_buffer(int_element(ws, m.data, i), ws);
                insert_blanks_before_text(width - text_buffer_length(ws), ws);
                break;
            }
            default:
                if (uniform_float) align_uniform_float(m, i, ws);
                else align_in_float_column(float_format_of_column(m, j, ws), TYPE_FLOAT, m.data, i, ws);
                break;
        }
        print_pending_text(ws);
    }
    return true;
}

// Planes are separated by blank lines in the session and inside the picture
// of a nested value; a picture of a simple array alone (the format
// primitive's) leaves them to its taker, so that it has one line per row.
void print_array_rows(const MatrixLayout& m, unsigned rank, uint64_t shape_pos, Workspace* ws) {
    bool separate_planes = !(ws->state_flags & SF_PICTURE_MODE) || (ws->alloc_flags & AF_SCRATCH);
    for (uint64_t r = 0; r < m.rows; ++r) {
        if (!print_row(m, r, ws)) return;
        if (r + 1 == m.rows) break;
        separate_rows(separate_planes ? blank_lines_after_row(ws, shape_pos, rank, r) : 0, ws);
    }
}

// ---------------------------------------------------------------------------
// Pictures of nested values

void ensure_picture_room(uint64_t bytes, uint64_t margin, Workspace* ws) {
    if (ws->capture_pointer + bytes + margin < ws->stack_top) return;
    leave_picture_building(ws);
    ws_full_error(ws);
}

// Bounds of the width and the height of the text of `value` in a nested
// picture.
struct PictureBounds {
    uint64_t width;
    uint64_t height;
};

// The bounds of `value`: a simple array's cells side by side, its lines
// with the blank ones between its planes; a nested array's items' bounds
// added (side by side, and one above the other) with the gaps and blank
// lines between them.  Both are ROOM_BEYOND_ANY_WORKSPACE when an item's
// text has no such bound (references, wide elements) or the nesting is
// deeper than the display goes.  The walk visits every item once, as the
// display does.
PictureBounds picture_bounds(uint64_t value, int16_t depth, Workspace* ws) {
    constexpr PictureBounds unbounded{ROOM_BEYOND_ANY_WORKSPACE, ROOM_BEYOND_ANY_WORKSPACE};
    uint8_t type = array_type(ws, value);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT && type != TYPE_CHAR && type != TYPE_NESTED)
        return unbounded;
    unsigned rank = array_rank(ws, value);
    uint64_t lines = 1;
    for (unsigned axis = 0; axis + 1 < rank; ++axis) lines = room_for(lines, array_shape(ws, value)[axis]);
    uint64_t count = array_element_count(ws, value);
    PictureBounds b{8 + 8 * uint64_t(rank), room_for(lines, rank + 1) + 2};
    if (type != TYPE_NESTED) {
        b.width += room_for(count, NUMBER_CELL_BYTES);
        return b;
    }
    if (depth == 0) return unbounded;
    b.width += room_for(count, 2);
    uint64_t items = value + array_data_offset(ws, value);
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < count && b.width < ROOM_BEYOND_ANY_WORKSPACE && b.height < ROOM_BEYOND_ANY_WORKSPACE; ++i) {
        poll.count(1);
        uint64_t item = value + ws_load<uint64_t>(ws, items + 8 * i);
        PictureBounds bounds = picture_bounds(item, int16_t(depth - 1), ws);
        b.width += bounds.width;
        b.height += bounds.height;
    }
    if (b.width >= ROOM_BEYOND_ANY_WORKSPACE || b.height >= ROOM_BEYOND_ANY_WORKSPACE) return unbounded;
    return b;
}

uint64_t round_up_8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// Starts an item picture at `capture_pointer`; its characters follow, written
// in picture mode from a first line at column 0.
uint64_t begin_item_picture(unsigned rank, bool numeric, bool numeric_scalar, Workspace* ws) {
    ensure_picture_room(PICTURE_HEADER_BYTES, ITEM_PICTURE_MARGIN, ws);
    uint64_t at = ws->capture_pointer;
    ws_store<uint16_t>(ws, at + PICTURE_ITEM_RANK, uint16_t(rank));
    ws_ref<uint8_t>(ws, at + PICTURE_NUMERIC) = numeric;
    ws_ref<uint8_t>(ws, at + PICTURE_NUMERIC_SCALAR) = numeric_scalar;
    ws_ref<uint8_t>(ws, at + ARRAY_TYPE) = TYPE_CHAR;
    ws_ref<uint8_t>(ws, at + ARRAY_TYPE + 1) = 0;
    ws_store<uint16_t>(ws, at + ARRAY_RANK_FIELD, 8);
    ws->capture_pointer = at + PICTURE_HEADER_BYTES;
    ws->output_line_count = 1;
    ws->column = 0;
    return at;
}

// Rows are the lines written, width the characters per line.
void finish_item_picture(uint64_t at, Workspace* ws) {
    uint64_t chars = ws->capture_pointer - (at + PICTURE_HEADER_BYTES);
    uint64_t rows = ws->output_line_count;
    uint64_t size = round_up_8(PICTURE_HEADER_BYTES + chars);
    ws_store<uint64_t>(ws, at + PICTURE_SIZE, size);
    ws_store<uint64_t>(ws, at + PICTURE_ROWS, rows);
    ws_store<uint64_t>(ws, at + PICTURE_WIDTH, chars / rows);
    ws->capture_pointer = at + size;
}

bool is_numeric_scalar(Workspace* ws, uint64_t item) {
    return array_rank_field(ws, item) == 0 && is_numeric_type(array_type(ws, item));
}

void lay_out_simple_item(uint64_t item, Workspace* ws) {
    uint8_t type = array_type(ws, item);
    unsigned rank = array_rank(ws, item);
    bool numeric = type != TYPE_CHAR;
    uint64_t at = begin_item_picture(rank, numeric, numeric && rank == 0 && is_numeric_type(type), ws);
    display_array(item, ws);
    finish_item_picture(at, ws);
}

// A numeric scalar in a matrix cell: its text aligned on its column's
// decimal point, padded to the column's full width so that the alignment
// survives the right-alignment of the cell.
void lay_out_number_item(uint64_t item, const FloatFormat& format, Workspace* ws) {
    uint64_t at = begin_item_picture(0, true, true, ws);
    align_in_float_column(format, array_type(ws, item), item + array_data_offset(ws, item), 0, ws);
    print_chars(text_buffer_chars(ws), text_buffer_length(ws), ws);
    finish_item_picture(at, ws);
}

// A nested item is laid out, printed at once into a character picture, and
// that picture takes the nested one's place.
void lay_out_nested_item(uint64_t item, Workspace* ws) {
    uint64_t nested = format_nested_display(item, ws);
    uint64_t at = begin_item_picture(0, true, false, ws);
    display_simple_array(nested, ws);
    finish_item_picture(at, ws);
    uint64_t size = ws->capture_pointer - at;
    std::memmove(ws_ptr(ws, nested), ws_ptr(ws, at), size);
    ws->capture_pointer = nested + size;
}

// Decimal layouts of the numeric scalars of each column of a nested matrix.
std::vector<FloatFormat> measure_scalar_columns(uint64_t value, uint64_t count, uint64_t columns, Workspace* ws) {
    std::vector<FloatFormat> formats(columns);
    uint64_t items = value + array_data_offset(ws, value);
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < count; ++i) {
        poll.count(1);
        uint64_t item = value + ws_load<uint64_t>(ws, items + 8 * i);
        if (!is_numeric_scalar(ws, item)) continue;
        number_text(array_type(ws, item), item + array_data_offset(ws, item), 0, NUMBER_FORM_CHOOSE, ws);
        widen_float_format(formats[i % columns], ws);
    }
    return formats;
}

// One item of a nested picture, as read for printing.
struct PictureItem {
    unsigned rank;
    bool numeric;
    bool numeric_scalar;
    uint64_t rows;
    uint64_t width;
    uint64_t chars;
};

PictureItem picture_item(Workspace* ws, uint64_t picture, uint64_t table, uint64_t i) {
    uint64_t at = picture + ws_load<uint64_t>(ws, table + 8 * i);
    return {ws_load<uint16_t>(ws, at + PICTURE_ITEM_RANK),
            ws_ref<uint8_t>(ws, at + PICTURE_NUMERIC) != 0,
            ws_ref<uint8_t>(ws, at + PICTURE_NUMERIC_SCALAR) != 0,
            ws_load<uint64_t>(ws, at + PICTURE_ROWS),
            ws_load<uint64_t>(ws, at + PICTURE_WIDTH),
            at + PICTURE_HEADER_BYTES};
}

// Writes the lines of a picture.  Outside picture mode a line's blanks are
// held back until something follows them, so that trailing blanks (which
// the session drops anyway) never wrap at the print width into an empty
// continuation line; in picture mode every blank is written, to keep the
// picture rectangular.
struct PictureLineWriter {
    Workspace* ws;
    bool hold_blanks;
    uint64_t held = 0;

    explicit PictureLineWriter(Workspace* w) : ws(w), hold_blanks(!(w->state_flags & SF_PICTURE_MODE)) {}
    void blanks(uint64_t n) {
        if (hold_blanks) held += n;
        else print_blanks(n, ws);
    }
    void put(uint8_t c) {
        if (c == APL_BLANK) {
            blanks(1);
            return;
        }
        print_blanks(held, ws);
        held = 0;
        print_char(c, ws);
    }
    void drop_held() { held = 0; }
    // A number of `length` characters follows: when it would reach the
    // print width, the line is broken before it (as between the numbers of
    // a simple array), so that no number is split across two lines.
    void start_number(uint64_t length) {
        if (!hold_blanks || (ws->output_flags & OF_NO_WRAP) || ws->column <= PROMPT_LENGTH) return;
        if (ws->column + held + length < uint64_t(print_width(ws))) return;
        held = 0;
        print_newline(ws);
        print_prompt(ws);
    }
};

void print_item_line(const PictureItem& it, uint64_t line, uint64_t width, bool right, PictureLineWriter& out) {
    if (line >= it.rows) {
        out.blanks(width);
        return;
    }
    uint64_t pad = width - it.width;
    if (right) out.blanks(pad);
    uint64_t from = it.chars + line * it.width;
    auto char_at = [&](uint64_t k) { return ws_ref<uint8_t>(out.ws, from + k); };
    for (uint64_t k = 0; k < it.width; ++k) {
        if (it.numeric && char_at(k) != APL_BLANK && (k == 0 || char_at(k - 1) == APL_BLANK)) {
            uint64_t end = k;
            while (end < it.width && char_at(end) != APL_BLANK) ++end;
            out.start_number(end - k);
        }
        out.put(char_at(k));
    }
    if (!right) out.blanks(pad);
}

void print_item_picture(uint64_t picture, Workspace* ws) {
    uint64_t rows = ws_load<uint64_t>(ws, picture + PICTURE_ROWS);
    uint64_t width = ws_load<uint64_t>(ws, picture + PICTURE_WIDTH);
    bool lead = ws_ref<uint8_t>(ws, picture + PICTURE_NUMERIC) != 0;
    uint64_t chars = picture + PICTURE_HEADER_BYTES;
    PictureLineWriter out(ws);
    for (uint64_t r = 0; r < rows; ++r) {
        if (!output_may_continue(ws)) return;
        if (r != 0) {
            out.drop_held();
            print_newline(ws);
        }
        if (lead) out.blanks(1);
        for (uint64_t k = 0; k < width; ++k) out.put(ws_ref<uint8_t>(ws, chars + r * width + k));
    }
}

void print_nested_picture(uint64_t picture, Workspace* ws) {
    unsigned rank = array_rank(ws, picture);
    uint64_t count = array_element_count(ws, picture);
    if (count == 0) return;
    uint64_t shape_pos = picture + ARRAY_SHAPE;
    uint64_t table = shape_pos + 8 * uint64_t(rank);
    uint64_t columns = rank == 0 ? 1 : ws_load<uint64_t>(ws, shape_pos + 8 * (rank - 1));
    uint64_t rows = count / columns;
    bool compact = ws->aux_flags & AUX_COMPACT_GAPS;
    auto weight = [compact](const PictureItem& it) { return (compact ? 1u : it.rank) + it.numeric; };

    // Column widths, the gaps after them, and which columns hold a number.
    std::vector<uint64_t> width(columns, 0);
    std::vector<uint64_t> gap(columns, 0);
    std::vector<bool> holds_number(columns, false);
    WorkPoll poll(ws);
    for (uint64_t r = 0; r < rows; ++r) {
        poll.count(columns);
        for (uint64_t j = 0; j < columns; ++j) {
            PictureItem it = picture_item(ws, picture, table, r * columns + j);
            width[j] = std::max(width[j], it.width);
            if (it.numeric_scalar) holds_number[j] = true;
            if (j + 1 < columns) {
                PictureItem next = picture_item(ws, picture, table, r * columns + j + 1);
                gap[j] = std::max<uint64_t>(gap[j], std::max(weight(it), weight(next)));
            }
        }
    }
    gap[columns - 1] = 1;

    PictureLineWriter out(ws);
    for (uint64_t r = 0; r < rows; ++r) {
        if (!output_may_continue(ws)) return;
        uint64_t height = 0;
        unsigned row_rank = 0;
        for (uint64_t j = 0; j < columns; ++j) {
            PictureItem it = picture_item(ws, picture, table, r * columns + j);
            height = std::max(height, it.rows);
            row_rank = std::max(row_rank, it.rank);
        }
        for (uint64_t line = 0; line < height; ++line) {
            if (line != 0) {
                out.drop_held();
                print_newline(ws);
            }
            for (uint64_t j = 0; j < columns; ++j) {
                PictureItem it = picture_item(ws, picture, table, r * columns + j);
                bool right = it.numeric_scalar || (!it.numeric && it.rank <= 1 && holds_number[j]);
                print_item_line(it, line, width[j], right, out);
                out.blanks(gap[j]);
            }
        }
        if (r + 1 == rows) break;
        out.drop_held();

        // Items of rank 2 or more in either row leave (largest rank − 1)
        // empty lines between the rows.
        unsigned largest = row_rank;
        for (uint64_t j = 0; j < columns; ++j)
            largest = std::max(largest, picture_item(ws, picture, table, (r + 1) * columns + j).rank);
        unsigned blank_lines = (!compact && largest >= 2) ? largest - 1 : 0;
        if (rank >= 3) blank_lines += blank_lines_after_row(ws, shape_pos, rank, r);
        separate_rows(blank_lines, ws);
    }
}

// Clears the flags of picture building however the building ends.  A
// picture shows control characters as blanks, as formatting does: a
// carriage return in a character item would otherwise break the picture's
// rows in the middle.
struct PictureBuilding {
    Workspace* ws;
    uint8_t aux;
    explicit PictureBuilding(Workspace* w) : ws(w), aux(w->aux_flags) {
        ws->state_flags |= SF_PICTURE_MODE;
        ws->alloc_flags |= AF_SCRATCH;
        ws->aux_flags |= AUX_CONTROL_AS_BLANKS;
    }
    ~PictureBuilding() {
        ws->state_flags &= uint16_t(~SF_PICTURE_MODE);
        ws->alloc_flags &= uint8_t(~AF_SCRATCH);
        ws->aux_flags = uint8_t((ws->aux_flags & ~AUX_CONTROL_AS_BLANKS) | (aux & AUX_CONTROL_AS_BLANKS));
    }
    PictureBuilding(const PictureBuilding&) = delete;
    PictureBuilding& operator=(const PictureBuilding&) = delete;
};

void display_nested_value(uint64_t value, Workspace* ws) {
    uint64_t slot = owning_slot(value, ws, HEAP_OWN_LOCATION);
    compact_heap_when_short(nested_picture_room(value, ws), ws);
    value = ws_u64(ws, slot);
    uint16_t column = ws->column;
    uint32_t lines = ws->output_line_count;
    uint64_t picture;
    {
        PictureBuilding building(ws);
        ws->depth_budget = DISPLAY_DEPTH_BUDGET;
        ws->capture_pointer = ws->heap_top;
        picture = format_nested_display(value, ws);
    }
    ws->column = column;
    ws->output_line_count = lines;
    display_simple_array(picture, ws);
}

}  // namespace

uint64_t nested_picture_room(uint64_t value, Workspace* ws) {
    PictureBounds b = picture_bounds(value, DISPLAY_DEPTH_BUDGET, ws);
    return 4 * room_for(b.width + 64, b.height + 64) + 4 * b.width + ITEM_PICTURE_MARGIN + CAPTURE_MARGIN;
}

// ---------------------------------------------------------------------------

void display_value(uint64_t value, Workspace* ws) {
    uint8_t type = array_type(ws, value);
    if ((type == TYPE_REF || type == TYPE_NESTED) && object_routines.push_display_copy &&
        object_routines.push_display_copy(value, ws)) {
        // References are shown by the text the object model gives them.
        display_value(top_item(ws).value, ws);
        drop_items(1, ws);
        return;
    }
    if (array_type(ws, value) == TYPE_NESTED) {
        display_nested_value(value, ws);
    } else if (display_array(value, ws) == EMPTY_MATRIX) {
        ws->output_flags &= uint8_t(~OF_NO_WRAP);
        return;
    }
    bool keep_line_open = (ws->output_flags & OF_NO_WRAP) || (ws->output_flags_2 & OF2_KEEP_LINE_OPEN);
    ws->output_flags &= uint8_t(~OF_NO_WRAP);
    // A display stopped by an interrupt before it showed anything leaves
    // no empty line behind; one stopped within a line ends that line.
    bool stopped_unseen = (ws->state_flags & SF_INTERRUPTED) && ws->column == 0;
    if (!keep_line_open && !stopped_unseen) print_newline(ws);
}

int display_array(uint64_t value, Workspace* ws) {
    unsigned rank = array_rank(ws, value);
    uint8_t type = array_type(ws, value);
    uint64_t data = value + array_data_offset(ws, value);
    if (rank <= 1) {
        display_scalar_row(data, rank == 0 ? 1 : array_shape(ws, value)[0], type, ws);
        return 0;
    }
    if (ws->column != 0 && !(ws->state_flags & SF_PICTURE_MODE)) print_newline(ws);
    uint64_t count = array_element_count(ws, value);
    if (count == 0) return EMPTY_MATRIX;
    if (type != TYPE_CHAR && !is_numeric_type(type)) no_display_for_type(ws);

    MatrixLayout m;
    m.type = type;
    m.data = data;
    m.columns = array_shape(ws, value)[rank - 1];
    m.rows = count / m.columns;
    m.uniform = compatibility_setting(ws) & CS_UNIFORM_COLUMNS;
    plan_matrix(m, ws);
    print_array_rows(m, rank, value + ARRAY_SHAPE, ws);
    return 0;
}

uint64_t format_nested_display(uint64_t value, Workspace* ws) {
    uint64_t record = ws->capture_pointer;
    if (array_type(ws, value) != TYPE_NESTED) {
        lay_out_simple_item(value, ws);
        return record;
    }
    if (ws->depth_budget <= 0) {
        leave_picture_building(ws);
        system_limit_error_10(ws);
    }
    --ws->depth_budget;

    unsigned rank = array_rank(ws, value);
    uint64_t count = array_element_count(ws, value);
    uint64_t header_bytes = ARRAY_SHAPE + 8 * uint64_t(rank);
    ensure_picture_room(header_bytes + 8 * count, CAPTURE_MARGIN, ws);
    std::memset(ws_ptr(ws, record), 0, ARRAY_TYPE);
    std::memcpy(ws_ptr(ws, record + ARRAY_TYPE), ws_ptr(ws, value + ARRAY_TYPE), header_bytes - ARRAY_TYPE);
    uint64_t table = record + header_bytes;
    ws->capture_pointer = table + 8 * count;

    uint64_t columns = rank == 0 ? 1 : array_shape(ws, value)[rank - 1];
    // An empty array's last axis can be of any length: the layouts are
    // measured only when there are items, so there are never more columns
    // than items the workspace holds.
    std::vector<FloatFormat> formats;
    if (rank >= 2 && count != 0) formats = measure_scalar_columns(value, count, columns, ws);
    uint64_t items = value + array_data_offset(ws, value);
    // Items that print nothing (empty ones) leave the output's polls
    // untouched: the items are counted.
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < count; ++i) {
        poll.count(1);
        ws_store<uint64_t>(ws, table + 8 * i, ws->capture_pointer - record);
        uint64_t item = value + ws_load<uint64_t>(ws, items + 8 * i);
        if (rank >= 2 && is_numeric_scalar(ws, item)) {
            lay_out_number_item(item, formats[i % columns], ws);
        } else if (array_type(ws, item) == TYPE_NESTED) {
            lay_out_nested_item(item, ws);
        } else {
            lay_out_simple_item(item, ws);
        }
    }
    uint64_t size = round_up_8(ws->capture_pointer - record);
    ws_store<uint64_t>(ws, record + PICTURE_SIZE, size);
    ws->capture_pointer = record + size;
    ++ws->depth_budget;
    return record;
}

void display_simple_array(uint64_t picture, Workspace* ws) {
    if (array_type(ws, picture) == TYPE_NESTED) {
        print_nested_picture(picture, ws);
    } else {
        print_item_picture(picture, ws);
    }
}

DisplayCapture begin_display_capture(uint64_t at, Workspace* ws) {
    DisplayCapture saved{ws->column, ws->output_line_count, uint8_t(ws->output_flags & OF_DOUBLE_QUOTES)};
    ws->output_flags &= uint8_t(~OF_DOUBLE_QUOTES);
    ws->state_flags |= SF_PICTURE_MODE;
    ws->capture_pointer = at;
    ws->output_line_count = 1;
    ws->column = 0;
    return saved;
}

uint32_t end_display_capture(const DisplayCapture& saved, Workspace* ws) {
    uint32_t lines = ws->output_line_count;
    ws->state_flags &= uint16_t(~SF_PICTURE_MODE);
    ws->output_flags |= saved.double_quotes;
    ws->column = saved.column;
    ws->output_line_count = saved.lines;
    return lines;
}

size_t format_integer_text(int64_t n, uint8_t* buffer) {
    size_t length = format_integer(n, buffer);
    buffer[length] = APL_BLANK;
    return length;
}

void format_integer_to_buffer(int64_t n, Workspace* ws) {
    text_buffer_length(ws) = uint16_t(format_integer_text(n, text_buffer_chars(ws)));
}

unsigned integer_digit_count(int64_t n) {
    static constexpr uint64_t POWERS_OF_TEN[] = {
        10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
        1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
        100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
        1000000000000000000ull};
    uint64_t magnitude = n < 0 ? ~uint64_t(n) + 1 : uint64_t(n);
    unsigned digits = 1;
    for (uint64_t power : POWERS_OF_TEN) {
        if (magnitude < power) break;
        ++digits;
    }
    return digits + (n < 0);
}

uint8_t display_char(uint8_t c, Workspace* ws) {
    if (!(ws->aux_flags & AUX_CONTROL_AS_BLANKS)) return c;
    bool control = c <= 6 || c == 8 || c == 10 || c == APL_CARRIAGE_RETURN || (c >= 128 && c <= 143);
    return control ? APL_BLANK : c;
}

uint64_t text_to_char_matrix(uint64_t text_slot, Workspace* ws) {
    constexpr unsigned REPORT_ROWS = 3;
    struct Line {
        uint64_t start = 0;
        uint64_t length = 0;
    };
    uint64_t text = ws_u64(ws, text_slot);
    uint64_t n = array_element_count(ws, text);
    uint64_t data_offset = array_data_offset(ws, text);

    // The first three lines; a carriage return at the very end ends the
    // last line rather than starting another.
    std::array<Line, REPORT_ROWS> kept{};
    unsigned lines = 0;
    for (uint64_t start = 0; start < n && lines < REPORT_ROWS;) {
        uint64_t end = start;
        while (end < n && ws_ref<uint8_t>(ws, text + data_offset + end) != APL_CARRIAGE_RETURN) ++end;
        kept[lines++] = {start, end - start};
        start = end + 1;
    }
    uint64_t width = 0;
    for (unsigned i = 0; i < lines; ++i) width = std::max(width, kept[i].length);

    // Rows of the matrix: a lone line between blank rows, two lines under one.
    std::array<const Line*, REPORT_ROWS> rows{};
    unsigned first = (lines == 1 || lines == 2) ? 1 : 0;
    for (unsigned i = 0; i < lines; ++i) rows[first + i] = &kept[i];

    uint64_t* shape = alloc_array(int64_t(REPORT_ROWS * width), 8, TYPE_CHAR, 0, ws);
    shape[0] = REPORT_ROWS;
    shape[1] = width;
    uint64_t result = new_array_block(ws);
    text = ws_u64(ws, text_slot);
    uint8_t* out = array_data(ws, result);
    std::memset(out, APL_BLANK, REPORT_ROWS * width);
    for (unsigned r = 0; r < REPORT_ROWS; ++r) {
        if (!rows[r]) continue;
        std::memcpy(out + r * width, ws_ptr(ws, text + data_offset + rows[r]->start), rows[r]->length);
    }
    return result;
}
