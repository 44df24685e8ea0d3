// The Grid's cells as APL code reads and writes them: the cell form of the
// cell-addressed members, the texts and numbers of cells with their
// picture formats, and the insertion and deletion of rows and columns
// (see qwi_grid.h).
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/qwi_grid.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// ReadCells writes these words at RECORD_TYPE: this one on the outer record that holds the cells,
// the two scalar words on single number items. A scalar's word is just its bare type code.
constexpr uint32_t NESTED_MATRIX_WORD = 0x8000F;
constexpr uint32_t INT_SCALAR_WORD = RECORD_INT;
constexpr uint32_t FLOAT_SCALAR_WORD = RECORD_FLOAT;
// How near an integer a float must be to count as one.
constexpr double WHOLE_TOLERANCE = 0.000001;
// Digits of the general form of a number.
constexpr int GENERAL_DIGITS = 15;

bool is_numeric(uint8_t type) { return type == RECORD_BOOL || type == RECORD_INT || type == RECORD_FLOAT; }

// A number that must be whole: within the tolerance of an integer.
bool whole(double d, int32_t& out) {
    // Rounds first and measures the distance after, so 2.9999999 gives 3 while 2.5 is refused. The
    // range is tested on the double, before the cast to int32_t, and `out` is left alone on a
    // refusal.
    double r = std::round(d);
    if (std::fabs(d - r) > WHOLE_TOLERANCE || r < INT32_MIN || r > INT32_MAX) return false;
    out = int32_t(r);
    return true;
}

// The error flag is dropped, so callers test the record with is_numeric before they ask for an
// element.
double element(const uint8_t* rec, uint32_t i) {
    bool error = false;
    return GetArrayElementAsFloat(i, rec, &error);
}

// The numbers of a scalar, a vector or a one-row matrix.
int line_numbers(const uint8_t* rec, std::vector<double>& out) {
    if (!is_numeric(RecordTypeOf(rec))) return DOMAIN;
    unsigned rank = RecordRankOf(rec);
    // A one-row matrix is read like a vector; a column matrix of several rows gives RANK even
    // though its numbers lie in the same order.
    if (rank > 2 || (rank == 2 && RecordShapeOf(rec, 0) != 1)) return RANK;
    uint64_t n = RecordCountOf(rec);
    out.resize(size_t(n));
    for (uint32_t i = 0; i < n; ++i) out[i] = element(rec, i);
    return OK;
}

// A text out of the interpreter's characters: each CR, alone or before an
// LF, is one line break; a line break counts two towards the limit.
QString cell_text(const uint8_t* chars, size_t n) {
    QString text = UnicodeOfApl(std::string_view(reinterpret_cast<const char*>(chars), n));
    // The pairs must go before the lone CRs: in the other order a CR LF would become two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A character costs at most 2, so a text of up to 1023 characters can't pass the limit of 2046
    // and skips the count.
    if (text.size() > GRID_TEXT_LIMIT / 2) {
        int stored = 0;
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            int cost = text.at(i) == QLatin1Char('\n') ? 2 : 1;
            // Tested before the character is added, so a line break that would take the count from
            // 2045 to 2047 is left out whole, and the text is cut in front of it.
            if (stored + cost > GRID_TEXT_LIMIT) break;
            stored += cost;
        }
        text.truncate(i);
    }
    return text;
}

// The value of a nested item: a number, or a text.
int given_item(const uint8_t* item, GridValue& out) {
    uint8_t type = RecordTypeOf(item);
    unsigned rank = RecordRankOf(item);
    if (is_numeric(type)) {
        // Any rank will do as long as there is exactly one number; several numbers, or none, can't
        // be the value of one cell.
        if (RecordCountOf(item) != 1) return RANK;
        out.number = element(item, 0);
        return OK;
    }
    if (type == RECORD_CHAR) {
        if (rank > 2 || (rank == 2 && RecordShapeOf(item, 0) != 1)) return RANK;
        out.isText = true;
        out.text = cell_text(RecordDataOf(item), size_t(RecordCountOf(item)));
        return OK;
    }
    return RANK;
}

// The value of element k of the values given (see SetCells).
int given_at(const uint8_t* values, uint32_t k, GridValue& out) {
    out = GridValue{};
    uint8_t type = RecordTypeOf(values);
    unsigned rank = RecordRankOf(values);
    // A scalar has a single element, which serves every cell addressed, so `k` counts only for
    // vectors and matrices.
    if (type == RECORD_NESTED) return given_item(RecordItem(values, rank == 0 ? 0 : k), out);
    if (type == RECORD_CHAR) {
        out.isText = true;
        // A character vector is one text and ignores `k`; a character matrix hands out one
        // character per cell, and a character scalar gives its one character to each cell.
        if (rank == 1) out.text = cell_text(RecordDataOf(values), RecordShapeOf(values, 0));
        else out.text = cell_text(RecordDataOf(values) + (rank == 0 ? 0 : k), 1);
        return OK;
    }
    if (!is_numeric(type)) return DOMAIN;
    out.number = element(values, rank == 0 ? 0 : k);
    return OK;
}

// Up to 15 significant digits with no trailing zeros: 0.1 gives "0.1" and 1e20 gives "1e+20".
// to_chars ignores the locale and writes a point, which is then exchanged for `decimal`.
QString general_number(double value, QChar decimal) {
    char digits[64];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, GENERAL_DIGITS);
    QString text = error == std::errc() ? QString::fromLatin1(digits, end - digits) : QString();
    if (decimal != QLatin1Char('.')) {
        qsizetype at = text.indexOf(QLatin1Char('.'));
        if (at >= 0) text[at] = decimal;
    }
    return text;
}

// Cell answers, written into one record sized before it is filled.
struct Answer {
    enum Kind { Integer, Float, Text } kind = Integer;
    int32_t integer = 0;
    double number = 0;
    std::string chars;
    // The size ReadCells reserves for an item, which must agree with what it writes there. A text
    // has 16 bytes in front of its characters, which are padded to a multiple of four: 5
    // characters take 16 + 8 = 24 bytes.
    uint32_t Bytes() const {
        if (kind == Integer) return 16;
        if (kind == Float) return 20;
        return uint32_t(16 + (chars.size() + 3) / 4 * 4);
    }
};

}  // namespace

// Picture formats.

QString FormatGridNumber(double value, const QString& picture, QChar decimal, QChar thousands) {
    if (picture.isEmpty()) return general_number(value, decimal);
    // The sections, split at semicolons outside quotes.
    QStringList sections(QString{});
    QChar quote;
    for (QChar c : picture) {
        // The quote marks stay in the section, since the scan of the chosen section needs them to
        // recognise literal text. Only the same kind of mark closes a quote, so "'" can stand
        // inside double quotes.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    QString section = sections.at(0);
    bool own_sign = false;
    // A missing or empty section falls back on the first one. The negative section brings its own
    // marking of the sign, so no minus is added: -5 by "0;(0)" shows "(5)", but by "0" alone "-5".
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        own_sign = true;
    } else if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }
    // The picture of the number between its literal prefix and suffix.
    QString prefix, suffix;
    int int_zeros = 0, int_places = 0, dec_zeros = 0, dec_places = 0, exp_digits = 0;
    bool point = false, grouping = false, exponent = false, digits_seen = false;
    QChar exp_letter, exp_sign;
    for (qsizetype i = 0; i < section.size(); ++i) {
        QChar c = section.at(i);
        // Literal text goes in front of the number until the first placeholder or decimal point
        // has been met, and behind it from then on.
        QString& literal = digits_seen ? suffix : prefix;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = section.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the section.
            if (end < 0) end = section.size();
            literal += section.mid(i + 1, end - i - 1);
            // Leaves `i` on the closing mark, which the loop's own step then passes.
            i = end;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !exponent && digits_seen &&
                   i + 1 < section.size() && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
            exponent = true;
            exp_letter = c;
            exp_sign = section.at(++i);
            while (i + 1 < section.size() && (section.at(i + 1) == QLatin1Char('0') || section.at(i + 1) == QLatin1Char('#'))) {
                if (section.at(++i) == QLatin1Char('0')) ++exp_digits;
            }
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !exponent) {
            digits_seen = true;
            if (point) {
                ++dec_places;
                // Holds the position of the last 0, not the number of zeros, so a # in front of a
                // 0 is padded as well: ".#0" always shows two decimals.
                if (c == QLatin1Char('0')) dec_zeros = dec_places;
            } else {
                ++int_places;
                if (c == QLatin1Char('0')) ++int_zeros;
            }
        } else if (c == QLatin1Char('.') && !point && !exponent) {
            point = true;
            digits_seen = true;
        } else if (c == QLatin1Char(',') && !exponent) {
            // Where the comma stands doesn't matter: one anywhere before the exponent turns on
            // grouping by threes.
            grouping = true;
        } else {
            literal += c;
        }
    }
    // Without a placeholder or point the section is pure literal text, and neither the number nor
    // a minus is shown.
    if (!digits_seen) return prefix + suffix;
    double magnitude = std::fabs(value);
    int power = 0;
    if (exponent && magnitude != 0) {
        int places = std::max(int_places, 1);
        // Chooses the power that leaves as many digits before the point as the picture has places
        // there. For 12345 by "0.00E+00" it is 4 - 0 = 4, and the result is "1.23E+04".
        power = int(std::floor(std::log10(magnitude))) - (places - 1);
        double mantissa = magnitude / std::pow(10.0, power);
        // Rounding to the shown decimals can carry into one more digit. For 9.996 by "0.00E+00",
        // 999.6 rounds to 1000, which reaches 10^3, so the power goes up to 1 and "1.00E+01"
        // appears instead of "10.00E+00".
        if (std::round(mantissa * std::pow(10.0, dec_places)) >= std::pow(10.0, places + dec_places)) ++power;
        magnitude = magnitude / std::pow(10.0, power);
    }
    // Rounds to every decimal place the picture offers; zeros that only # places asked for are cut
    // from the fraction afterwards. 2.5 by "0.00#" goes from "2.500" to "2.50".
    QString fixed = QString::number(magnitude, 'f', dec_places);
    qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString whole_part = dot < 0 ? fixed : fixed.left(dot);
    QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    while (fraction.size() > dec_zeros && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    // With no 0 before the point a lone zero vanishes: 0.5 by "#.##" gives ".5", and 0 by "#"
    // gives an empty number.
    if (whole_part == QLatin1String("0") && int_zeros == 0) whole_part.clear();
    while (whole_part.size() < int_zeros) whole_part.prepend(QLatin1Char('0'));
    // Works from the right, so the positions still to come aren't shifted by a separator already
    // put in: 1234567 gets one at 4, then one at 1. Zeros added as padding are grouped too.
    if (grouping)
        for (qsizetype at = whole_part.size() - 3; at > 0; at -= 3) whole_part.insert(at, thousands);
    QString number = whole_part;
    // The decimal separator appears only with decimals behind it, so 3 by "0.##" is "3" and not
    // "3.".
    if (!fraction.isEmpty()) number += decimal + fraction;
    if (exponent) {
        QString digits = QString::number(std::abs(power));
        while (digits.size() < exp_digits) digits.prepend(QLatin1Char('0'));
        number += exp_letter;
        // A negative power shows its minus under either exponent form; E+ also marks the others
        // with a plus, E- leaves them bare.
        if (power < 0) number += QLatin1Char('-');
        else if (exp_sign == QLatin1Char('+')) number += QLatin1Char('+');
        number += digits;
    }
    // Looks at the digits as rounded, so -0.001 by "0.00" shows "0.00" without a minus.
    bool shows_nonzero = std::any_of(number.begin(), number.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    QString sign = value < 0 && !own_sign && shows_nonzero ? QStringLiteral("-") : QString();
    // The minus stands before the literal prefix: -5 by "$0" is "-$5".
    return sign + prefix + number + suffix;
}

// `value` is written only on success, so the caller's number survives a text that can't be read.
bool ReadGridNumber(const QString& typed, QChar decimal, double& value) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return false;
    if (decimal != QLatin1Char('.')) {
        // With another separator in force a point is refused rather than taken as a decimal one;
        // "1,5" becomes "1.5" for the C locale, while a typed "1.5" fails.
        if (text.contains(QLatin1Char('.'))) return false;
        text.replace(decimal, QLatin1Char('.'));
    }
    QLocale c = QLocale::c();
    // Otherwise the C locale would accept commas as thousands separators.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double number = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(number)) return false;
    value = number;
    return true;
}

// The cell form.

int QwiGrid::CellMember(int member, const uint8_t* value) {
    // The argument is a vector of row, column and, when setting, a value. A simple numeric one
    // names a single cell, as in 2 3 or 2 3 7.5; a nested one can hold lists of rows and columns,
    // which address every crossing of the two.
    if (RecordRankOf(value) != 1) return RANK;
    uint32_t count = RecordShapeOf(value, 0);
    if (count < 2) return LENGTH;
    uint8_t type = RecordTypeOf(value);
    if (!is_numeric(type) && type != RECORD_NESTED) return DOMAIN;
    if (count > 3) return LENGTH;
    std::vector<int> rows, columns;
    const uint8_t* values = nullptr;
    if (type != RECORD_NESTED) {
        int32_t r = 0, c = 0;
        if (!whole(element(value, 0), r) || !whole(element(value, 1), c)) return DOMAIN;
        int row = ControlRow(r), column = ControlColumn(c);
        if (row < 0 || column < 0) return INDEX;
        rows = {row};
        columns = {column};
    } else {
        // Both lists are checked for type and shape before any number is looked up, so a malformed
        // column list is reported ahead of a row that doesn't exist.
        std::vector<double> numbers[2];
        for (uint32_t axis = 0; axis < 2; ++axis)
            if (int rc = line_numbers(RecordItem(value, axis), numbers[axis])) return rc;
        for (uint32_t axis = 0; axis < 2; ++axis)
            for (double d : numbers[axis]) {
                int32_t n = 0;
                if (!whole(d, n)) return DOMAIN;
                int at = axis == 0 ? ControlRow(n) : ControlColumn(n);
                if (at < 0) return INDEX;
                (axis == 0 ? rows : columns).push_back(at);
            }
        if (count == 3) values = RecordItem(value, 2);
    }
    // Two elements ask for the cells, three set them.
    if (count == 2) return ReadCells(member, rows, columns);
    // The values must fit the cells addressed.
    size_t nr = rows.size(), nc = columns.size();
    bool matrix = false;
    if (values) {
        unsigned rank = RecordRankOf(values);
        if (rank > 2) return RANK;
        if (rank == 1) {
            uint32_t n = RecordShapeOf(values, 0);
            bool text = RecordTypeOf(values) == RECORD_CHAR;
            // A text goes whole to every cell; numbers and nested items
            // run along the one row or down the one column addressed.
            if (!text && !(nr == 1 && n == nc) && !(nc == 1 && n == nr)) return LENGTH;
        } else if (rank == 2) {
            if (RecordShapeOf(values, 0) != nr || RecordShapeOf(values, 1) != nc) return LENGTH;
            matrix = true;
        }
    }
    // This member can only be read. The refusal comes after the shape tests, so values that don't
    // fit are reported first.
    if (member == MEMBER_VALID) return DOMAIN;
    // NumberText, which SetCell calls, uses the separators stored by this call, so they are
    // fetched once before the loop.
    TakeSeparators();
    // Cells are set row by row up to the first failure. Those set before it keep their new
    // contents, which is why the repaint below also runs when an error is returned.
    int rc = OK;
    GridValue given;
    for (size_t i = 0; i < nr && rc == OK; ++i)
        for (size_t j = 0; j < nc; ++j) {
            // For a vector of values one of `i` and `j` stays 0, so their sum is the position
            // along the row or column. A matrix is read in row order: row 1, column 2 of three
            // columns is element 5.
            if (values) rc = given_at(values, uint32_t(matrix ? i * nc + j : i + j), given);
            else given.number = element(value, 2);
            if (rc == OK) rc = SetCell(member, rows[i], columns[j], given);
            if (rc != OK) break;
        }
    // Whatever was changed is shown anew.
    int top = *std::min_element(rows.begin(), rows.end()), bottom = *std::max_element(rows.begin(), rows.end());
    int left = *std::min_element(columns.begin(), columns.end());
    int right = *std::max_element(columns.begin(), columns.end());
    cells->Repaint(top, left, bottom, right);
    return rc;
}

// Changes one cell's stored state without painting it; CellMember repaints the whole block when
// its loop ends.
int QwiGrid::SetCell(int member, int row, int column, const GridValue& given) {
    GridSlot& slot = cells->At(row, column);
    switch (member) {
        case MEMBER_TEXT:
            if (!given.isText) return DOMAIN;
            // Only the shown text changes. A number cell keeps its number, and reading
            // MEMBER_VALUE still gives that.
            slot.text = given.text;
            return OK;
        case MEMBER_VALUE:
            if (given.isText) {
                slot.text = given.text;
                // A text makes this a text cell but leaves its colours, alignment and other
                // attributes in place; a cell without a record isn't given one.
                if (slot.hasRecord) slot.record.number = false;
                return OK;
            } else {
                GridCell& record = cells->Record(row, column);
                record.number = true;
                record.value = given.number;
                record.valid = true;
                // The shown text is derived from the number, so it has to be made again whenever
                // the number or the format changes.
                slot.text = NumberText(record);
                return OK;
            }
        case MEMBER_FORMAT: {
            if (!given.isText) return DOMAIN;
            GridCell& record = cells->Record(row, column);
            record.number = true;
            record.format = given.text.left(GRID_FORMAT_LIMIT);
            // A format makes a number cell even of one that has no number yet. Such a cell keeps
            // its text, and reads as not valid until it is given a number.
            if (record.valid) slot.text = NumberText(record);
            return OK;
        }
        default: break;
    }
    int32_t n = 0;
    if (given.isText || !whole(given.number, n)) return DOMAIN;
    GridCell& record = cells->Record(row, column);
    switch (member) {
        case MEMBER_COLORTEXT: record.textColour = n; break;
        case MEMBER_COLORBACK: record.backColour = n; break;
        case MEMBER_FONTSTYLE: record.fontStyle = n; break;
        // -1 stands for the default, which the record stores as 0.
        case MEMBER_TEXTALIGN: record.alignment = n == -1 ? 0 : n; break;
        // This flag and the next are stored inverted, so that a new record, with both false, means
        // selectable and protected, just as having no record does.
        case MEMBER_ALLOWSELECTION: record.noSelect = n == 0; break;
        case MEMBER_PROTECT: record.unprotected = n == 0; break;
        default: return DOMAIN;
    }
    return OK;
}

// Works in two passes: it first collects the answers and adds up their size, then writes them into
// one record of exactly that size. Nothing is handed over if a step fails.
int QwiGrid::ReadCells(int member, const std::vector<int>& rows, const std::vector<int>& columns) {
    std::vector<Answer> answers;
    answers.reserve(rows.size() * columns.size());
    // Starts with the 20 bytes in front of the item offsets. Each answer adds its own bytes and 4
    // for its offset, in 64 bits so that the sum can be compared with the limit before it is
    // narrowed.
    uint64_t total = 20;
    for (int row : rows)
        for (int column : columns) {
            const GridSlot& slot = cells->At(row, column);
            // Reading makes no records: a cell without one answers with the start values of
            // GridCell.
            const GridCell* record = slot.hasRecord ? &slot.record : nullptr;
            Answer answer;
            auto text = [&](const QString& t) {
                answer.kind = Answer::Text;
                QString shown = t;
                // The reverse of cell_text: line breaks go back to APL code as CR.
                shown.replace(QLatin1Char('\n'), QLatin1Char('\r'));
                answer.chars = AplOfUnicode(shown);
            };
            switch (member) {
                case MEMBER_TEXT: text(slot.text); break;
                case MEMBER_VALUE:
                    if (record && record->number) {
                        answer.kind = Answer::Float;
                        answer.number = record->valid ? record->value : conversionErrorValue;
                    } else {
                        text(slot.text);
                    }
                    break;
                case MEMBER_FORMAT: text(record ? record->format : QString()); break;
                case MEMBER_COLORTEXT: answer.integer = record ? record->textColour : -1; break;
                case MEMBER_COLORBACK: answer.integer = record ? record->backColour : -1; break;
                case MEMBER_FONTSTYLE: answer.integer = record ? record->fontStyle : -1; break;
                case MEMBER_TEXTALIGN: answer.integer = cells->Alignment(row, column); break;
                case MEMBER_ALLOWSELECTION: answer.integer = record && record->noSelect ? 0 : 1; break;
                case MEMBER_PROTECT: answer.integer = record && record->unprotected ? 0 : 1; break;
                // Text cells count as valid; 0 is answered only by a number cell that has no valid
                // number.
                case MEMBER_VALID: answer.integer = record && record->number && !record->valid ? 0 : 1; break;
                default: return DOMAIN;
            }
            total += 4 + answer.Bytes();
            answers.push_back(std::move(answer));
        }
    if (total > RECORD_SIZE_LIMIT) return 68;
    // Zero-filled, so the padding behind a text needs no writing.
    std::vector<uint8_t> record(size_t(total), 0);
    uint8_t* base = record.data();
    store_le32(base + RECORD_TOTAL, uint32_t(total));
    store_le32(base + RECORD_TYPE, NESTED_MATRIX_WORD);
    store_le32(base + RECORD_SHAPE, uint32_t(rows.size()));
    store_le32(base + RECORD_SHAPE + 4, uint32_t(columns.size()));
    // Items follow the offset table, and offsets count from the start of the record. With two
    // integer cells the table ends at 20 + 8 = 28, so the items lie at 28 and 44.
    uint32_t at = uint32_t(20 + 4 * answers.size());
    for (size_t k = 0; k < answers.size(); ++k) {
        const Answer& answer = answers[k];
        store_le32(base + 20 + 4 * k, at);
        uint8_t* item = base + at;
        store_le32(item + RECORD_TOTAL, answer.Bytes());
        switch (answer.kind) {
            case Answer::Integer:
                store_le32(item + RECORD_TYPE, INT_SCALAR_WORD);
                // A scalar has no shape, so its value stands where the shape would begin.
                store_le32(item + RECORD_SHAPE, uint32_t(answer.integer));
                break;
            case Answer::Float:
                store_le32(item + RECORD_TYPE, FLOAT_SCALAR_WORD);
                std::memcpy(item + RECORD_SHAPE, &answer.number, sizeof answer.number);
                break;
            case Answer::Text:
                store_le32(item + RECORD_TYPE, CHAR_VECTOR_WORD);
                store_le32(item + RECORD_SHAPE, uint32_t(answer.chars.size()));
                if (!answer.chars.empty()) std::memcpy(item + 16, answer.chars.data(), answer.chars.size());
                break;
        }
        at += answer.Bytes();
    }
    SetPendingResult(std::move(record));
    return OK;
}

// Rows and columns.

namespace {

// The indices of a row operation: a numeric scalar, vector or 1-by-1
// matrix.
int line_indices(const uint8_t* value, std::vector<double>& out) {
    if (!is_numeric(RecordTypeOf(value))) return DOMAIN;
    unsigned rank = RecordRankOf(value);
    // Narrower than line_numbers: a one-row matrix of several columns is DOMAIN here, though it
    // passes there.
    if (rank == 2) {
        if (RecordShapeOf(value, 0) > 1) return RANK;
        if (RecordShapeOf(value, 1) != 1) return DOMAIN;
    } else if (rank > 2) {
        return DOMAIN;
    }
    uint64_t n = RecordCountOf(value);
    out.resize(size_t(n));
    for (uint32_t i = 0; i < n; ++i) out[i] = element(value, i);
    return OK;
}

}  // namespace

// Every refusal comes before the editor is closed or a slot is moved, so a failed call leaves the
// grid as it was. Heading lines can be named as well, by their negative numbers.
int QwiGrid::DeleteLines(bool rows, const uint8_t* value) {
    std::vector<double> indices;
    if (int rc = line_indices(value, indices)) return rc;
    int n = rows ? cells->Rows() : cells->Columns();
    std::vector<bool> gone(size_t(n), false);
    for (double d : indices) {
        int32_t k = 0;
        if (!whole(d, k)) return DOMAIN;
        int at = rows ? ControlRow(k) : ControlColumn(k);
        if (at < 0) return INDEX;
        gone[size_t(at)] = true;
    }
    // A line named twice goes once; the grid keeps at least one data line.
    int m = int(std::count(gone.begin(), gone.end(), true));
    int head = rows ? cells->HeadRows() : cells->HeadColumns();
    // With 5 rows, 1 of them heading, deleting 3 leaves 2 and is allowed; deleting 4 leaves 1,
    // which isn't more than the heading count, and is refused.
    if (n - m <= head) return DOMAIN;
    // Text being typed is dropped, not stored; the editor must not outlive the layout its cell
    // belongs to.
    view->CloseEditor();
    int kept_rows = rows ? n - m : cells->Rows(), kept_columns = rows ? cells->Columns() : n - m;
    std::vector<GridSlot> laid_out(size_t(kept_rows) * size_t(kept_columns));
    int target = 0;
    for (int source = 0; source < n; ++source) {
        if (gone[size_t(source)]) continue;
        int other = rows ? cells->Columns() : cells->Rows();
        for (int k = 0; k < other; ++k) {
            int r = rows ? target : k, c = rows ? k : target;
            // The new position is computed with the new column count, while At still uses the old
            // one. Slots are moved out, so the old cells are spent until Rebuild replaces them.
            laid_out[size_t(r) * size_t(kept_columns) + size_t(c)] =
                std::move(rows ? cells->At(source, k) : cells->At(k, source));
        }
        ++target;
    }
    cells->Rebuild(std::move(laid_out), kept_rows, kept_columns);
    return OK;
}

int QwiGrid::InsertLines(bool rows, const uint8_t* value) {
    std::vector<double> indices;
    if (int rc = line_indices(value, indices)) return rc;
    int n = rows ? cells->Rows() : cells->Columns();
    int head = rows ? cells->HeadRows() : cells->HeadColumns();
    std::vector<int> places;
    for (double d : indices) {
        // Rounded up: 2.5 inserts before line 3.
        int32_t k = 0;
        if (!whole(d, k)) {
            double up = std::ceil(d);
            if (up < INT32_MIN || up > INT32_MAX) return INDEX;
            k = int32_t(up);
        }
        // Numbers skip 0, so data lines need the extra step back: with one heading line, 1 gives
        // position 1 and ¯1 gives 0. Position `n`, just past the last line, is accepted and
        // appends.
        int at = k > 0 ? head + k - 1 : head + k;
        if (k == 0 || at < 0 || at > n) return INDEX;
        places.push_back(at);
    }
    view->CloseEditor();
    // Each entry names the old line shown at that position; -1 a new one.
    constexpr int NEW_LINE = -1;
    std::vector<int> table(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) table[size_t(i)] = i;
    for (int at : places) {
        auto found = std::find(table.begin(), table.end(), at);
        table.insert(found, NEW_LINE);
    }
    int total = n + int(places.size());
    int new_rows = rows ? total : cells->Rows(), new_columns = rows ? cells->Columns() : total;
    std::vector<GridSlot> laid_out(size_t(new_rows) * size_t(new_columns));
    int other = rows ? cells->Columns() : cells->Rows();
    for (int target = 0; target < total; ++target) {
        int source = table[size_t(target)];
        // The slots of a new line stay as constructed: empty text and no record.
        if (source == NEW_LINE) continue;
        for (int k = 0; k < other; ++k) {
            int r = rows ? target : k, c = rows ? k : target;
            laid_out[size_t(r) * size_t(new_columns) + size_t(c)] =
                std::move(rows ? cells->At(source, k) : cells->At(k, source));
        }
    }
    cells->Rebuild(std::move(laid_out), new_rows, new_columns);
    return OK;
}
