// Text values of the text-carrying controls (see qwi_text_values.h).
#include "frontend/guisys/qwi_text_values.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/apl_chars.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;

constexpr uint32_t VECTOR_DATA = 16;
constexpr uint32_t MATRIX_DATA = 20;

// The sum is formed in 64 bits, so rounding up to whole words cannot wrap before the final
// narrowing: 21 bytes become 24, and 24 stay 24.
uint32_t padded(uint64_t bytes) { return uint32_t((bytes + 3) / 4 * 4); }

// The result functions below call this before they write, so on TOO_SMALL the caller's area is
// unchanged and the size to retry with is in the system object. The size is cut to INT32_MAX
// because the field is signed.
int too_large(QwiObj& object, uint64_t needed) {
    QwiSystem* system = object.System();
    system->tooLarge = true;
    system->neededSize = int32_t(std::min<uint64_t>(needed, INT32_MAX));
    return TOO_SMALL;
}

QString text_of_codes(const uint8_t* chars, size_t n) {
    return UnicodeOfApl(std::string_view(reinterpret_cast<const char*>(chars), n));
}

}  // namespace

int ReadCharView(const uint8_t* value, CharView& view) {
    if (!value || value[RECORD_TYPE] != RECORD_CHAR) return DOMAIN;
    // The rank field holds four times the rank, so a stored 8 is a matrix.
    unsigned rank = load_le16(value + RECORD_RANK_FIELD) / 4;
    view = CharView{};
    switch (rank) {
        case 0:
            view.rows = 1;
            view.columns = 1;
            // A scalar has no shape words, so its one character stands where a vector's length
            // would be. The view points into the record and must not outlive it.
            view.chars = value + RECORD_SHAPE;
            return OK;
        case 1:
            view.rows = 1;
            view.columns = load_le32(value + RECORD_SHAPE);
            view.chars = value + VECTOR_DATA;
            return OK;
        case 2:
            view.matrix = true;
            view.rows = load_le32(value + RECORD_SHAPE);
            view.columns = load_le32(value + RECORD_SHAPE + 4);
            view.chars = value + MATRIX_DATA;
            return OK;
        default: return DOMAIN;
    }
}

int BoundedText(const uint8_t* value, uint32_t limit, QString& text, CarriageReturns returns) {
    if (!value) return DOMAIN;
    // The buffer starts zero-filled and has one byte more than `limit`, which leaves room for a
    // zero after the longest text.
    std::vector<char> buffer(size_t(limit) + 1);
    if (int rc = ArrayToRawString(value, buffer.data(), limit)) return rc;
    text = UnicodeOfApl(buffer.data());
    if (returns == CarriageReturns::AsLineEnds) text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return OK;
}

int WholeText(const uint8_t* value, QString& text, CarriageReturns returns) {
    if (!value) return DOMAIN;
    uint32_t bytes = 0;
    // The word at offset 4 is the record's total size in bytes. The characters are part of those
    // bytes, so it is a limit that no text in the record can exceed, and BoundedText never refuses
    // one for its length.
    std::memcpy(&bytes, value + 4, sizeof bytes);
    return BoundedText(value, bytes, text, returns);
}

int ReadControlText(const uint8_t* value, QString& text, uint32_t limit) {
    CharView view;
    if (int rc = ReadCharView(value, view)) return rc;
    if (view.matrix && view.rows != 1) return RANK;
    // The limit counts the codes in the value, before a CR LF pair shrinks to one line end.
    if (view.columns > limit) return LENGTH;
    text = text_of_codes(view.chars, view.columns);
    // A CR LF pair is one line end, as is a CR or an LF alone.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // This must follow the pair replacement: done first, it would turn one CR LF into two line
    // ends.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return OK;
}

QStringList ItemsOfCharView(const CharView& view, qsizetype item_limit) {
    QStringList items;
    if (view.matrix) {
        items.reserve(view.rows);
        // Rows are not trimmed, so trailing blanks stay in the items, and a matrix without columns
        // gives one empty item per row.
        for (uint32_t r = 0; r < view.rows; ++r)
            items.append(text_of_codes(view.chars + size_t(r) * view.columns,
                                       std::min<size_t>(view.columns, size_t(item_limit))));
        return items;
    }
    // An empty vector gives no items at all, while a lone carriage return gives two empty ones.
    if (view.columns == 0) return items;
    const uint8_t* begin = view.chars;
    const uint8_t* end = view.chars + view.columns;
    for (const uint8_t* start = begin;;) {
        const uint8_t* stop = std::find(start, end, APL_CARRIAGE_RETURN);
        items.append(text_of_codes(start, std::min<size_t>(size_t(stop - start), size_t(item_limit))));
        // The test comes after the append, so the piece behind the last carriage return counts
        // too: A, CR, B, CR gives "A", "B" and an empty item.
        if (stop == end) break;
        start = stop + 1;
    }
    return items;
}

int ControlTextResult(QwiObj& object, QString text, uint8_t* area, uint32_t size) {
    // Paragraph separators become line ends first, so that the next line turns both kinds into
    // carriage returns.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    std::string codes = AplOfUnicode(text);
    // Five codes make 16 + 5 = 21 bytes and a record total of 24.
    uint32_t total = padded(VECTOR_DATA + uint64_t(codes.size()));
    if (uint64_t(VECTOR_DATA) + codes.size() > size) return too_large(object, total);
    store_le32(area, 0);
    store_le32(area + RECORD_TOTAL, total);
    store_le32(area + RECORD_TYPE, CHAR_VECTOR_WORD);
    store_le32(area + RECORD_SHAPE, uint32_t(codes.size()));
    if (!codes.empty()) std::memcpy(area + VECTOR_DATA, codes.data(), codes.size());
    return OK;
}

int ReadSelection(const uint8_t* value, int& start, int& length) {
    int32_t pair[2] = {};
    uint32_t count = 0;
    if (int rc = GetArrayIntegers(value, pair, 2, &count)) return rc;
    // One number alone is a start with length 0, a caret without a selection.
    if (count == 0) return LENGTH;
    start = pair[0];
    length = count == 2 ? int(uint32_t(pair[1]) & 0x7FFFFFFF) : 0;
    return OK;
}

QTextCursor ClampedSelection(QTextCursor cursor, int start, int length) {
    // A document's character count includes its closing paragraph separator, which is not text, so
    // an empty document gives end 0.
    int end = cursor.document()->characterCount() - 1;
    int first = std::clamp(start, 0, end);
    cursor.setPosition(first);
    // The sum is taken in 64 bits because a length may be as large as 0x7FFFFFFF. In a text of 10,
    // start 8 and length 5 select 8 to 10. Only the upper end is bounded, so `length` must not be
    // negative.
    cursor.setPosition(int(std::min<int64_t>(int64_t(first) + length, end)), QTextCursor::KeepAnchor);
    return cursor;
}

void TrimEditToLimit(QTextDocument& document, int at, int added, int limit) {
    int length = document.characterCount() - 1;
    if (limit <= 0 || length <= limit || added <= 0) return;
    // No more than the added text is removed, even if the document was over the limit before. With
    // limit 10, length 13 and 5 characters added at 4, the excess is 3 and positions 6 to 9 go.
    int excess = std::min(length - limit, added);
    QTextCursor cursor(&document);
    cursor.setPosition(at + added - excess);
    cursor.setPosition(at + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void ShowInactiveSelection(QWidget& editor, bool shown) {
    QPalette palette = editor.palette();
    QPalette system = QApplication::palette();
    // When hidden, the selection is painted in the control's present text and base colours. They
    // are copied, so this has to be called again after the colours change.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     shown ? system.color(QPalette::Inactive, QPalette::Highlight)
                           : palette.color(QPalette::Active, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     shown ? system.color(QPalette::Inactive, QPalette::HighlightedText)
                           : palette.color(QPalette::Active, QPalette::Text));
    editor.setPalette(palette);
}

void ColourTextControl(QWidget& control, int32_t fore, int32_t back, const QColor& default_text) {
    QPalette palette = control.palette();
    // Setting a role without naming a group sets it for active, inactive and disabled alike.
    palette.setColor(QPalette::Text, fore == COLOUR_DEFAULT ? default_text : ColourOfNumber(fore));
    palette.setColor(QPalette::Base,
                     back == COLOUR_DEFAULT ? QApplication::palette().color(QPalette::Base) : ColourOfNumber(back));
    control.setPalette(palette);
}

bool LeaveEnterToWindow(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // An ignored key event is passed on by Qt to the parent widget; true tells the caller to leave
    // it alone as well.
    event->ignore();
    return true;
}

int RowsResult(QwiObj& object, const QStringList& rows, uint8_t* area, uint32_t size) {
    qsizetype width = 0;
    for (const QString& row : rows) width = std::max(width, row.size());
    uint64_t bytes = uint64_t(MATRIX_DATA) + uint64_t(rows.size()) * uint64_t(width);
    // The 4 spare bytes cover the padding, which is 3 at most. Rows of 2 and 5 characters give 20
    // + 2 * 5 = 30 bytes, a record total of 32 and a needed size of 36.
    if (bytes + 4 > size) return too_large(object, padded(bytes) + 4);
    store_le32(area, 0);
    store_le32(area + RECORD_TOTAL, padded(bytes));
    store_le32(area + RECORD_TYPE, CHAR_MATRIX_WORD);
    store_le32(area + RECORD_SHAPE, uint32_t(rows.size()));
    store_le32(area + RECORD_SHAPE + 4, uint32_t(width));
    uint8_t* out = area + MATRIX_DATA;
    for (const QString& row : rows) {
        // Each QChar gives exactly one code, so the width measured in QChars is also the width in
        // bytes.
        for (QChar c : row) *out++ = AplOfChar(c);
        std::memset(out, APL_BLANK, size_t(width - row.size()));
        out += width - row.size();
    }
    return OK;
}

int IntegerVectorResult(QwiObj& object, const int32_t* numbers, uint32_t count, uint8_t* area, uint32_t size) {
    // The size is computed in 64 bits so that a large count cannot wrap past the check. It is a
    // multiple of 4 already and needs no padding.
    uint64_t bytes = uint64_t(VECTOR_DATA) + 4 * uint64_t(count);
    if (bytes > size) return too_large(object, bytes);
    store_le32(area, 0);
    store_le32(area + RECORD_TOTAL, uint32_t(bytes));
    store_le32(area + RECORD_TYPE, INT_VECTOR_WORD);
    store_le32(area + RECORD_SHAPE, count);
    if (count) std::memcpy(area + VECTOR_DATA, numbers, 4 * size_t(count));
    return OK;
}

}  // namespace kovawin
