// CSV and tab-separated text: writing, reading and number text.
#include "common/textforms/csv_form.h"

#include <cmath>
#include <cstring>

#include "common/apl_chars.h"
#include "common/char_tables.h"

namespace textforms {

namespace {

// Turns arrays into comma- or tab-separated text and such text back into array images. Export
// walks the array row by row, writing numbers bare and everything else in double quotes. Import
// reads cell by cell, trying a number first, then a quoted string, then plain text, and gathers
// the cells with their row lengths. It then squares the rows up into a Sheet, whose image method
// picks a numeric or a nested array. Cell text is kept in one shared buffer, and the cells hold
// offsets into it.
constexpr uint8_t QUOTE = '"', CR = 13, LF = 10, TAB = 9, BLANK = ' ';
// Up to 18 digits fit the two 9-digit halves that text_to_number gathers; later digits affect just
// the scale.
constexpr int SIGNIFICANT_DIGITS = 18;
// The sum of the exponents in the table below, 1 + 2 + 4 up to 256, so a clamped scale never
// indexes past its nine entries.
constexpr int MAX_DECIMAL_EXPONENT = 511;
constexpr double POWERS_OF_TEN[] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
// Integral values beyond this are kept as floats.
constexpr double INTEGER_LIMIT = 9.2233720368547758e18;
// A sheet may be padded with missing cells up to this many cells, or to a
// few times the cells actually read.
constexpr uint64_t SHEET_PADDED_LIMIT = uint64_t(1) << 24;
constexpr uint64_t PADDING_FACTOR = 4;

uint8_t separator_of(int form) { return form == FORM_TSV ? TAB : ','; }

// Writes one 8-bit character: a double quote doubled, the high minus as
// "-", a carriage return followed by a line feed.
void put_char(std::vector<uint8_t>& out, uint8_t c) {
    if (c == host_high_minus()) c = '-';
    out.push_back(c);
    if (c == QUOTE) out.push_back(QUOTE);
    if (c == CR) out.push_back(LF);
}

void put_quoted(std::vector<uint8_t>& out, const uint8_t* apl, uint64_t n) {
    out.push_back(QUOTE);
    // Translation comes before put_char, which tests host characters, not APL codes.
    for (uint64_t i = 0; i < n; ++i) put_char(out, AplToAnsi(apl[i]));
    out.push_back(QUOTE);
}

void put_text(std::vector<uint8_t>& out, const std::string& s) {
    for (char c : s) put_char(out, uint8_t(c));
}

void line_end(std::vector<uint8_t>& out) {
    out.push_back(CR);
    out.push_back(LF);
}

// In tab-separated text a tab ends a cell, so skipping it as a blank would lose empty cells.
bool blank(uint8_t c, uint8_t separator) { return c == BLANK || (c == TAB && separator != TAB); }

}  // namespace

FormStatus csv_export(const ArrayImage& a, int form, const DisplayFormatter& format, std::vector<uint8_t>& out) {
    out.clear();
    // Higher ranks must be refused first, as rows() and columns() describe a matrix at most. A
    // scalar or vector is written as one row.
    if (a.rank() > 2) return FormStatus::fail(FORM_RANK, "CSV format cannot represent arrays of more than 2 dimensions");
    if (!a.is_numeric() && !a.is_char() && !a.is_nested())
        return FormStatus::fail(FORM_DOMAIN, "CSV format cannot represent arrays of this type");
    uint8_t separator = separator_of(form);
    uint64_t rows = a.rows(), columns = a.columns();
    // Each row of a character array becomes a single quoted cell, not one cell per character.
    if (a.is_char()) {
        for (uint64_t r = 0; r < rows; ++r) {
            put_quoted(out, a.data() + r * columns, columns);
            line_end(out);
        }
        return FormStatus{};
    }
    for (uint64_t r = 0; r < rows; ++r) {
        for (uint64_t c = 0; c < columns; ++c) {
            // The separator goes before each cell but the first, so a row has no trailing one,
            // which import would read as an extra empty cell.
            if (c) out.push_back(separator);
            uint64_t i = r * columns + c;
            if (a.is_numeric()) {
                put_text(out, element_export_text(a, i));
                continue;
            }
            ArrayImage item = a.item(i);
            if (item.is_numeric() && item.rank() == 0) {
                put_text(out, element_export_text(item, 0));
            } else if (item.is_char() && item.rank() <= 1) {
                put_quoted(out, item.data(), item.count());
            } else {
                // Other items, such as numeric vectors, matrices and nested arrays, are written as
                // their display, with line ends between the display rows inside one quoted cell.
                DisplayMatrix m;
                FormStatus s = display_item(item, format, m);
                // The output then holds the rows written so far, so callers must test the status
                // before using it.
                if (!s.ok()) return s;
                out.push_back(QUOTE);
                for (uint64_t k = 0; k < m.rows; ++k) {
                    if (k) line_end(out);
                    for (uint64_t j = 0; j < m.width; ++j) put_char(out, AplToAnsi(m.chars[k * m.width + j]));
                }
                out.push_back(QUOTE);
            }
        }
        line_end(out);
    }
    return FormStatus{};
}

double text_to_number(const uint8_t* p, const uint8_t* end, const uint8_t*& stop) {
    const uint8_t* start = p;
    // Stays here if no digit is found, which is how the caller tells "no number" from a real 0.
    stop = start;
    while (p < end && (*p == BLANK || *p == TAB || *p == CR || *p == LF)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t lead = 0, last = 0;
    // The digits form a whole number and scale is the power of ten still to apply: 12.5 gives 125
    // with scale -1.
    int digits = 0, scale = 0, last_digits = 0;
    bool any = false, point = false;
    for (; p < end; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        any = true;
        int d = *p - '0';
        // Leading zeros use up no significant digits, but those after the point still shift the
        // scale: 0.05 ends as 5 with scale -2.
        if (digits == 0 && d == 0) {
            if (point) --scale;
            continue;
        }
        if (digits < SIGNIFICANT_DIGITS) {
            // The first nine digits go to lead and the next nine to last.
            if (digits < SIGNIFICANT_DIGITS - 9) {
                lead = lead * 10 + uint64_t(d);
            } else {
                last = last * 10 + uint64_t(d);
                ++last_digits;
            }
            ++digits;
            if (point) --scale;
        } else if (!point) {
            // A whole-part digit past the 18th is dropped, but its place still counts as a factor
            // of ten. Dropped decimals need no such step.
            ++scale;
        }
    }
    if (!any) return 0;
    // Each half is exact in a double, so precision can be lost just in joining them.
    double value = double(lead) * std::pow(10.0, last_digits) + double(last);
    if (p < end && (*p == 'E' || *p == 'e')) {
        const uint8_t* q = p + 1;
        bool exponent_negative = false;
        if (q < end && (*q == '-' || *q == '+')) exponent_negative = *q++ == '-';
        // The exponent is taken only if a digit follows; "5E" stops at the E, and import then sees
        // the cell as text.
        if (q < end && *q >= '0' && *q <= '9') {
            int exponent = 0;
            // Growth stops at six digits so the int cannot overflow, yet the remaining digits are
            // still consumed.
            for (; q < end && *q >= '0' && *q <= '9'; ++q)
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            scale += exponent_negative ? -exponent : exponent;
            p = q;
        }
    }
    if (scale > MAX_DECIMAL_EXPONENT) scale = MAX_DECIMAL_EXPONENT;
    if (scale < -MAX_DECIMAL_EXPONENT) scale = -MAX_DECIMAL_EXPONENT;
    // Zero is left out because a very large power overflows to infinity, and zero times infinity
    // is NaN.
    if (value != 0 && scale != 0) {
        unsigned e = unsigned(std::abs(scale));
        double power = 1;
        // Each set bit of the exponent picks one table entry: 13 is 1 + 4 + 8, so the power is 1e1
        // * 1e4 * 1e8.
        for (unsigned bit = 0; e != 0; ++bit, e >>= 1)
            if (e & 1) power *= POWERS_OF_TEN[bit];
        // Dividing by the positive power avoids inexact factors such as 0.1: 125 / 10 gives
        // exactly 12.5.
        value = scale < 0 ? value / power : value * power;
    }
    stop = p;
    return negative ? -value : value;
}

bool sheet_fits(uint64_t rows, uint64_t columns, uint64_t cells) {
    // Dividing the limit avoids a product that could wrap; with 3 columns, 5592405 rows pass and
    // one more fails.
    if (columns != 0 && rows > SHEET_PADDED_LIMIT / columns) return false;
    uint64_t total = rows * columns;
    return total <= SHEET_PADDED_LIMIT || total <= PADDING_FACTOR * cells;
}

void Sheet::set_number(SheetCell& cell, double value) {
    // 3.0 is stored as the integer 3, while 2.5 and 1e19 stay floats. The limit is 2^63, so the
    // cast stays in range; NaN fails the equality and is kept as a float.
    if (std::nearbyint(value) == value && std::fabs(value) < INTEGER_LIMIT) {
        cell.kind = SheetCell::INTEGER;
        cell.integer = int64_t(value);
    } else {
        cell.kind = SheetCell::FLOAT;
        cell.number = value;
    }
}

// Expects at least rows * columns cells in row order. One text cell, or a missing one not taken as
// zero, makes the whole result nested; otherwise a single float makes it all float.
FormStatus Sheet::image(std::vector<uint8_t>& out, bool missing_as_zero) const {
    bool all_integers = true, all_numbers = true;
    for (const SheetCell& c : cells) {
        if (c.kind == SheetCell::TEXT || (c.kind == SheetCell::MISSING && !missing_as_zero)) all_numbers = false;
        if (c.kind == SheetCell::FLOAT) all_integers = false;
    }
    uint64_t n = rows * columns;
    ImageBuilder b;
    if (all_numbers) {
        uint64_t at = b.begin(all_integers ? IMAGE_INT : IMAGE_FLOAT, {rows, columns}, 8 * n);
        // This pointer holds through the loop because nothing is appended to the builder
        // meanwhile.
        uint8_t* d = b.data(at);
        for (uint64_t i = 0; i < n; ++i) {
            const SheetCell& c = cells[i];
            if (all_integers) {
                std::memcpy(d + 8 * i, &c.integer, 8);
            } else {
                // Integer cells are widened here, so 1 and 2.5 become the floats 1.0 and 2.5.
                double v = c.kind == SheetCell::FLOAT ? c.number : double(c.integer);
                std::memcpy(d + 8 * i, &v, 8);
            }
        }
        b.end(at);
    } else {
        uint64_t at = b.begin(IMAGE_NESTED, {rows, columns}, 8 * n);
        if (n == 0) b.character_vector(nullptr, 0);
        for (uint64_t i = 0; i < n; ++i) {
            // Must come right before the item is appended, since it records the buffer's current
            // end as the item's start.
            b.item_here(at, i);
            const SheetCell& c = cells[i];
            switch (c.kind) {
                case SheetCell::INTEGER: b.integer_scalar(c.integer); break;
                case SheetCell::FLOAT: b.float_scalar(c.number); break;
                case SheetCell::TEXT: b.character_vector(text.data() + c.text_start, c.text_length); break;
                default: b.character_vector(nullptr, 0);
            }
        }
        b.end(at);
    }
    out = std::move(b.bytes());
    return FormStatus{};
}

FormStatus csv_import(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image) {
    const uint8_t* end = bytes + length;
    // A zero byte ends the text early. The length test keeps memchr from being given a null
    // pointer for empty input.
    if (const void* nul = length ? std::memchr(bytes, 0, length) : nullptr) end = static_cast<const uint8_t*>(nul);
    uint8_t separator = separator_of(form);
    Sheet sheet;
    std::vector<uint64_t> row_lengths;  // cells read in each row
    std::vector<SheetCell> cells;
    const uint8_t* p = bytes;
    auto at_line_end = [&](const uint8_t* q) { return q == end || *q == CR || *q == LF; };
    for (;;) {
        // One row.
        uint64_t in_row = 0;
        for (;;) {
            while (p < end && blank(*p, separator)) ++p;
            SheetCell cell;
            const uint8_t* stop = p;
            // text_to_number skips line ends and tabs itself, so without this test an empty cell
            // would take the number of a later cell or row.
            double value = at_line_end(p) || *p == separator ? 0 : text_to_number(p, end, stop);
            const uint8_t* after = stop;
            while (after < end && blank(*after, separator)) ++after;
            // A number counts only if it fills the cell. In "12 Main St" the M follows, so p stays
            // at the 1 and the whole cell is read as text.
            if (stop != p && (at_line_end(after) || *after == separator)) {
                sheet.set_number(cell, value);
                p = after;
            } else if (p < end && *p == QUOTE) {
                cell.kind = SheetCell::TEXT;
                // An offset, not a pointer, because the text buffer moves as it grows.
                cell.text_start = sheet.text.size();
                for (++p; p < end; ++p) {
                    if (*p == QUOTE) {
                        // Steps to the second quote of a pair, which is then stored once below; a
                        // lone quote closes the string.
                        if (p + 1 < end && p[1] == QUOTE) ++p;
                        else break;
                    } else if (*p == CR && p + 1 < end && p[1] == LF) {
                        ++p;
                        // Undoes the CR LF that export writes for a carriage return inside a
                        // string.
                        sheet.text.push_back(APL_CARRIAGE_RETURN);
                        continue;
                    }
                    sheet.text.push_back(AnsiToApl(*p));
                }
                // Steps over the closing quote; at the end of the text there is none to skip.
                if (p < end) ++p;
                while (p < end && blank(*p, separator)) ++p;
                if (!at_line_end(p) && *p != separator)
                    return FormStatus::fail(FORM_DATA_DAMAGED,
                                            "Invalid CSV file, quoted string not followed by comma or end-of-line");
                cell.text_length = sheet.text.size() - cell.text_start;
            } else {
                // An empty cell also comes here and becomes text of length 0, so "1,,2" gives a
                // nested array.
                cell.kind = SheetCell::TEXT;
                cell.text_start = sheet.text.size();
                for (; !at_line_end(p) && *p != separator; ++p) sheet.text.push_back(AnsiToApl(*p));
                cell.text_length = sheet.text.size() - cell.text_start;
            }
            cells.push_back(cell);
            ++in_row;
            if (p < end && *p == separator) {
                ++p;
                // Another cell always follows a separator, so "1," is a row of two cells, the
                // second empty.
                continue;
            }
            break;
        }
        row_lengths.push_back(in_row);
        // CR LF, CR alone and LF alone each end one row.
        if (p < end && *p == CR) ++p;
        if (p < end && *p == LF) ++p;
        const uint8_t* rest = p;
        while (rest < end && (*rest == BLANK || *rest == TAB || *rest == CR || *rest == LF)) ++rest;
        // Blank lines at the end add no rows, but one between rows is read as a row with one empty
        // cell. Even empty input gives one row.
        if (rest == end) break;
    }
    sheet.rows = row_lengths.size();
    for (uint64_t n : row_lengths) sheet.columns = std::max(sheet.columns, n);
    if (!sheet_fits(sheet.rows, sheet.columns, cells.size()))
        return FormStatus::fail(FORM_FILE_IO, "Could not allocate memory for array");
    // No row is longer than columns, so equal totals mean that every row is full and the cells
    // already lie in row order.
    if (sheet.rows * sheet.columns == cells.size()) {
        sheet.cells = std::move(cells);
    } else {
        // Rows of 3 and 1 cells make a 2 by 3 sheet: the fourth cell read goes to index 3, and 4
        // and 5 keep their default state.
        sheet.cells.resize(sheet.rows * sheet.columns);
        uint64_t from = 0;
        for (uint64_t r = 0; r < sheet.rows; ++r)
            for (uint64_t c = 0; c < row_lengths[r]; ++c) sheet.cells[r * sheet.columns + c] = cells[from++];
    }
    return sheet.image(image, false);
}

}  // namespace textforms
