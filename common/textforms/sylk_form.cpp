// SYLK records: writing, reading and the character escapes.
#include "common/textforms/sylk_form.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/textforms/csv_form.h"

namespace textforms {

namespace {

// Turns an array into SYLK record text and reads such text back into a matrix image. Both
// directions share one table, built on first use, that gives the text of an interpreter character:
// slk_export looks it up by character code, decode_text searches it for the escape sequence at
// hand. The importer splits the bytes into records, lets parse_field cut a record into fields, and
// keeps a current row and column that later records build on. Values wait in a list until the
// whole input is read, because the matrix size may be known only then.
constexpr uint8_t ESC = 0x1B, CR = 13, LF = 10;
constexpr uint8_t SECOND_CARRIAGE_RETURN = 141, SECOND_LINE_FEED = 138;
constexpr uint64_t ESCAPE_SKIP = 3;

struct Accent {
    uint16_t code_point;
    char accent;
    char base;
};
// Accented letters: the accent letter (A grave, B acute, C circumflex,
// D tilde, H diaeresis, J ring, K cedilla) and the base letter.
constexpr Accent ACCENTS[] = {
    {0xC0, 'A', 'A'}, {0xC1, 'B', 'A'}, {0xC2, 'C', 'A'}, {0xC3, 'D', 'A'}, {0xC4, 'H', 'A'}, {0xC5, 'J', 'A'},
    {0xC7, 'K', 'C'}, {0xC8, 'A', 'E'}, {0xC9, 'B', 'E'}, {0xCA, 'C', 'E'}, {0xCB, 'H', 'E'}, {0xCC, 'A', 'I'},
    {0xCD, 'B', 'I'}, {0xCE, 'C', 'I'}, {0xCF, 'H', 'I'}, {0xD1, 'D', 'N'}, {0xD2, 'A', 'O'}, {0xD3, 'B', 'O'},
    {0xD4, 'C', 'O'}, {0xD5, 'D', 'O'}, {0xD6, 'H', 'O'}, {0xD9, 'A', 'U'}, {0xDA, 'B', 'U'}, {0xDB, 'C', 'U'},
    {0xDC, 'H', 'U'}, {0xDD, 'B', 'Y'}, {0xE0, 'A', 'a'}, {0xE1, 'B', 'a'}, {0xE2, 'C', 'a'}, {0xE3, 'D', 'a'},
    {0xE4, 'H', 'a'}, {0xE5, 'J', 'a'}, {0xE7, 'K', 'c'}, {0xE8, 'A', 'e'}, {0xE9, 'B', 'e'}, {0xEA, 'C', 'e'},
    {0xEB, 'H', 'e'}, {0xEC, 'A', 'i'}, {0xED, 'B', 'i'}, {0xEE, 'C', 'i'}, {0xEF, 'H', 'i'}, {0xF1, 'D', 'n'},
    {0xF2, 'A', 'o'}, {0xF3, 'B', 'o'}, {0xF4, 'C', 'o'}, {0xF5, 'D', 'o'}, {0xF6, 'H', 'o'}, {0xF9, 'A', 'u'},
    {0xFA, 'B', 'u'}, {0xFB, 'C', 'u'}, {0xFC, 'H', 'u'}, {0xFD, 'B', 'y'}, {0xFF, 'H', 'y'},
};
struct Special {
    uint16_t code_point;
    const char* text;  // after the escape
};
constexpr Special SPECIALS[] = {
    {0xF7, "/7"}, {0xD7, "-7"}, {0xA8, "NH "}, {0xA3, "N#"}, {0x152, "Nj"}, {0x153, "Nz"}, {0xC6, "Na"},
    {0xE6, "Nq"}, {0xD8, "Ni"},  {0xF8, "Ny"},  {0xBF, "N?"}, {0xA1, "N!"}, {0xDF, "N{"},  {0x20AC, "(0"},
};

// The text each interpreter character is written as (empty: "?").
using CharTable = std::array<std::string, 256>;

// Fills the table in layers, where a later assignment replaces an earlier one: printable ASCII,
// accented letters, specials, then the fixed entries for the high minus and the line ends. Codes
// that get no entry stay empty.
CharTable build_table() {
    CharTable t;
    const std::string esc(1, char(ESC));
    for (int c = 0; c < 256; ++c) {
        uint16_t u = AplToUnicodeTable[c];
        // A semicolon starts a field, so one inside text is doubled.
        if (u >= 0x20 && u <= 0x7E) t[c] = u == ';' ? ";;" : std::string(1, char(u));
        // Example: 0xC9 has accent B and base E, so it is written as the escape followed by "NBE".
        for (const Accent& a : ACCENTS)
            if (u == a.code_point) t[c] = esc + "N" + a.accent + a.base;
        for (const Special& s : SPECIALS)
            if (u == s.code_point) t[c] = esc + s.text;
    }
    t[APL_HIGH_MINUS] = "-";
    t[APL_LINE_FEED] = esc + " :";
    // This text begins with the whole text of SECOND_CARRIAGE_RETURN. decode_text takes the lowest
    // matching code, so the pair is read as one character only while APL_CARRIAGE_RETURN has a
    // lower code than 141.
    t[APL_CARRIAGE_RETURN] = esc + " =" + esc + " :";
    t[SECOND_CARRIAGE_RETURN] = esc + " =";
    t[SECOND_LINE_FEED] = esc + " :";
    return t;
}

const CharTable& slk_char_table() {
    static const CharTable table = build_table();
    return table;
}

void put_char(std::string& out, uint8_t c) {
    const std::string& s = slk_char_table()[c];
    out += s.empty() ? std::string("?") : s;
}

void put_line(std::string& out, const std::string& record) {
    out += record;
    out += "\r\n";
}

// The row number is written only with column 1, and later cells of the row rely on it. Cells must
// therefore go out row by row, column 1 first: row 2 gives "C;Y2;X1;K", then "C;X2;K".
std::string cell_prefix(uint64_t row, uint64_t column) {
    return column == 1 ? "C;Y" + std::to_string(row) + ";X1;K" : "C;X" + std::to_string(column) + ";K";
}

void put_number(std::string& out, const ArrayImage& a, uint64_t i) {
    // The number text is in 8-bit host codes while put_char expects APL codes, so each character
    // is converted first.
    for (char c : element_export_text(a, i)) put_char(out, AnsiToApl(uint8_t(c)));
}

// One field of a record: its letter (lower case), its number when it is
// numeric, else its text (from `text` to `text_end`).
struct Field {
    // Stays 0 when the record ends right after the ";", which matches none of the letters
    // slk_import tests for.
    char letter = 0;
    bool numeric = false;
    double number = -1;
    // Points into the caller's bytes, still escaped and quoted; decode_text does the decoding.
    const uint8_t* text = nullptr;
    const uint8_t* text_end = nullptr;
};

bool record_end(const uint8_t* p, const uint8_t* end) { return p >= end || *p == CR || *p == LF; }
// A ";" followed by another is an escaped semicolon and does not end a field. Callers must step
// over such a pair as a whole, or its second half would look like a separator.
bool lone_semicolon(const uint8_t* p, const uint8_t* end) { return p < end && *p == ';' && !(p + 1 < end && p[1] == ';'); }

// Parses the field at `p` (which stands at its ";"); moves `p` past it.
Field parse_field(const uint8_t*& p, const uint8_t* end) {
    Field f;
    ++p;
    if (record_end(p, end)) return f;
    uint8_t c = *p++;
    f.letter = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    f.text = p;
    const uint8_t* stop;
    // The conversion is skipped for an empty field, which leaves `stop` unset; the next test
    // repeats the same checks before it reads `stop`.
    double v = record_end(p, end) || *p == ';' ? 0 : text_to_number(p, end, stop);
    // A number counts only if it fills the field: "12" before ";X3" is numeric, while "12AB" and
    // "12;;3" are text.
    if (!record_end(p, end) && *p != ';' && stop != p && (record_end(stop, end) || lone_semicolon(stop, end))) {
        f.numeric = true;
        f.number = v;
        p = stop;
        f.text_end = p;
        return f;
    }
    while (!record_end(p, end) && !lone_semicolon(p, end)) p += (*p == ';') ? 2 : 1;
    // Here p stands at the next field's ";" or at the record's end, which is what the loop in
    // slk_import needs to go on.
    f.text_end = p;
    return f;
}

// Decodes a text value: ";;" is ";", an escape sequence the character of
// the first table entry it matches ("?" and three bytes when none does).
void decode_text(const uint8_t* p, const uint8_t* end, std::vector<uint8_t>& out) {
    // Quotes are dropped only as an outer pair. The length test keeps a single quote character
    // from counting as both ends.
    if (end - p >= 2 && *p == '"' && end[-1] == '"') {
        ++p;
        --end;
    }
    const CharTable& table = slk_char_table();
    while (p < end) {
        if (*p == ';' && p + 1 < end && p[1] == ';') {
            out.push_back(AnsiToApl(';'));
            p += 2;
        } else if (*p == ESC) {
            int found = -1;
            for (int c = 0; c < 256 && found < 0; ++c) {
                const std::string& s = table[c];
                // Only entries that start with the escape are compared, and the size test comes
                // first so that memcmp stays within the text.
                if (!s.empty() && uint8_t(s[0]) == ESC && size_t(end - p) >= s.size() &&
                    std::memcmp(p, s.data(), s.size()) == 0)
                    found = c;
            }
            if (found >= 0) {
                out.push_back(uint8_t(found));
                p += table[found].size();
            } else {
                out.push_back(AnsiToApl('?'));
                // The minimum keeps p from passing the end when the unknown sequence is cut short.
                p += std::min<uint64_t>(ESCAPE_SKIP, uint64_t(end - p));
            }
        } else {
            out.push_back(AnsiToApl(*p++));
        }
    }
}

FormStatus damaged(const char* message) { return FormStatus::fail(FORM_DATA_DAMAGED, message); }

}  // namespace

// Builds the records in a local string and fills `out` only at the end, so a refused array or a
// failing formatter leaves `out` as it was.
FormStatus slk_export(const ArrayImage& a, const DisplayFormatter& format, std::vector<uint8_t>& out) {
    if (a.rank() > 2) return FormStatus::fail(FORM_RANK, "SLK format cannot represent arrays of more than 2 dimensions");
    if (!a.is_numeric() && !a.is_char() && !a.is_nested())
        return FormStatus::fail(FORM_DOMAIN, "SLK format cannot represent arrays of this type");
    uint64_t rows = a.rows(), columns = a.columns();
    std::string text;
    put_line(text, "ID;PKOVA;N;E");
    put_line(text, "P;PGeneral");
    // A character row becomes one quoted cell, so a character matrix of 2 rows and 5 columns is
    // announced as Y2 and X1.
    put_line(text, "B;Y" + std::to_string(rows) + ";X" + std::to_string(a.is_char() ? 1 : columns));
    for (uint64_t r = 0; r < rows; ++r) {
        if (a.is_char()) {
            text += cell_prefix(r + 1, 1) + "\"";
            for (uint64_t c = 0; c < columns; ++c) put_char(text, a.data()[r * columns + c]);
            put_line(text, "\"");
            continue;
        }
        for (uint64_t c = 0; c < columns; ++c) {
            uint64_t i = r * columns + c;
            text += cell_prefix(r + 1, c + 1);
            if (a.is_numeric()) {
                put_number(text, a, i);
            } else {
                ArrayImage item = a.item(i);
                if (item.is_numeric() && item.rank() == 0) {
                    put_number(text, item, 0);
                } else if (item.is_char() && item.rank() <= 1) {
                    text += "\"";
                    for (uint64_t k = 0; k < item.count(); ++k) put_char(text, item.data()[k]);
                    text += "\"";
                } else {
                    // Whatever is neither a single number nor simple text of rank 1 or less is
                    // stored as its session display, with the rows joined into one cell.
                    DisplayMatrix m;
                    FormStatus s = display_item(item, format, m);
                    if (!s.ok()) return s;
                    text += "\"";
                    for (uint64_t k = 0; k < m.rows; ++k) {
                        // The break goes between rows only, and as an escape sequence; a raw CR or
                        // LF would end the record for the reader.
                        if (k) put_char(text, APL_CARRIAGE_RETURN);
                        for (uint64_t j = 0; j < m.width; ++j) put_char(text, m.chars[k * m.width + j]);
                    }
                    text += "\"";
                }
            }
            put_line(text, "");
        }
    }
    put_line(text, "E");
    out.assign(text.begin(), text.end());
    return FormStatus{};
}

FormStatus slk_import(const uint8_t* bytes, uint64_t length, std::vector<uint8_t>& image) {
    const uint8_t* end = bytes + length;
    // Input ends at the first zero byte, if there is one. The length test avoids calling memchr on
    // an empty input.
    if (const void* nul = length ? std::memchr(bytes, 0, length) : nullptr) end = static_cast<const uint8_t*>(nul);
    struct Value {
        uint64_t row, column;
        SheetCell cell;
    };
    std::vector<Value> values;
    Sheet sheet;
    // A bound of -1 means that no size was given. The origins are subtracted from cell positions
    // as they are read, so a data range affects only the cells after its B record.
    int64_t bound_rows = -1, bound_columns = -1, origin_row = 0, origin_column = 0;
    int64_t largest_row = 0, largest_column = 0, row = 0, column = 0;
    bool any_value = false;
    const uint8_t* p = bytes;
    while (p < end) {
        const uint8_t* line = p;
        while (!record_end(p, end)) ++p;
        const uint8_t* line_end = p;
        while (p < end && (*p == CR || *p == LF)) ++p;
        if (line == line_end) continue;
        // Setting bit 32 folds the record letter to lower case. F records are read too, because
        // their X and Y fields move the current position; other kinds, E included, are skipped
        // without ending the loop.
        char kind = char(*line | 32);
        if (kind != 'b' && kind != 'c' && kind != 'f') continue;
        const uint8_t* q = line + 1;
        int64_t y = -1, x = -1;
        while (q < line_end && *q == ';') {
            Field f = parse_field(q, line_end);
            if (kind == 'b') {
                if (f.letter == 'y' && f.numeric) y = int64_t(f.number);
                else if (f.letter == 'x' && f.numeric) x = int64_t(f.number);
                else if (f.letter == 'd') {
                    std::string d(f.text, f.text_end);
                    long long r0, c0, r1, c1;
                    // The range is checked against Y and X, so these must come earlier in the
                    // record. With Y5, X4 and "2 1 4 3" the size becomes 3 by 3 and the origin 2,
                    // 1, so the cell at Y3, X2 lands in row 1, column 1.
                    if (y < 0 || x < 0 || std::sscanf(d.c_str(), "%lld %lld %lld %lld", &r0, &c0, &r1, &c1) != 4 ||
                        r0 < 0 || c0 < 0 || r1 < r0 || c1 < c0 || r1 >= y || c1 >= x)
                        return damaged("Unexpected data range in Bounds record");
                    y = r1 - r0 + 1;
                    x = c1 - c0 + 1;
                    origin_row = r0;
                    origin_column = c0;
                }
                continue;
            }
            if (f.letter == 'y' && f.numeric) row = int64_t(f.number) - origin_row;
            else if (f.letter == 'x' && f.numeric) column = int64_t(f.number) - origin_column;
            else if (f.letter == 'k' && kind == 'c') {
                Value v{0, 0, {}};
                // A value takes the position current at its K field, so X and Y must precede K.
                // Both start at 0, so a value before any position is refused here; the upper limit
                // is checked once the size is settled.
                if (row < 1 || column < 1) return damaged("Cell row/column out of range");
                v.row = uint64_t(row);
                v.column = uint64_t(column);
                if (f.numeric) {
                    sheet.set_number(v.cell, f.number);
                } else {
                    v.cell.kind = SheetCell::TEXT;
                    // The cell keeps an offset rather than a pointer, since sheet.text may move as
                    // it grows.
                    v.cell.text_start = sheet.text.size();
                    decode_text(f.text, f.text_end, sheet.text);
                    v.cell.text_length = sheet.text.size() - v.cell.text_start;
                }
                values.push_back(v);
                any_value = true;
                largest_row = std::max(largest_row, row);
                largest_column = std::max(largest_column, column);
            }
        }
        if (kind == 'b') {
            // The last B record decides, and a dimension it does not give goes back to -1.
            bound_rows = y;
            bound_columns = x;
        }
    }
    // Without a stated bound, the farthest cell that holds a value sets the size.
    int64_t rows = bound_rows >= 0 ? bound_rows : largest_row;
    int64_t columns = bound_columns >= 0 ? bound_columns : largest_column;
    if (rows < 1 || columns < 1) return damaged("Could not determine bounds of array");
    if (!any_value) return damaged("Unexpected cell data type");
    sheet.rows = uint64_t(rows);
    sheet.columns = uint64_t(columns);
    // Must come before the resize: the bounds are taken from the file and can be huge even when
    // few cells have values.
    if (!sheet_fits(sheet.rows, sheet.columns, values.size()))
        return FormStatus::fail(FORM_FILE_IO, "Could not allocate memory for array");
    sheet.cells.resize(sheet.rows * sheet.columns);
    for (const Value& v : values) {
        if (v.row > sheet.rows || v.column > sheet.columns) return damaged("Cell row/column out of range");
        // Cells lie row by row: row 2, column 3 of 4 columns is index 6. When a position occurs
        // twice the later value wins, and positions without a value keep the default cell.
        sheet.cells[(v.row - 1) * sheet.columns + v.column - 1] = v.cell;
    }
    return sheet.image(image, true);
}

}  // namespace textforms
