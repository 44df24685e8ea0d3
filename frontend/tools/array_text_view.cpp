/*
 * Turns a character array into lines of text for editing and builds an array back from the edited
 * lines. Show cuts one plane into lines, converts them from APL codes to Unicode and leaves the
 * document unmodified; StoreInto goes the other way, and only when the document has been modified
 * since. TextPlaneStart links the two: Show records it and StoreInto writes to that place, so
 * typed text must be stored before another plane is shown.
 */
#include "frontend/tools/array_text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

#include "common/apl_chars.h"
#include "common/message_format.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"

namespace kovawin {

namespace {

// Appends the value lowest byte first, whatever the machine's byte order: 0x01020304 becomes 04 03
// 02 01.
void append32(Record& r, uint32_t v) {
    for (int k = 0; k < 4; ++k) r.push_back(uint8_t(v >> (8 * k)));
}

// A character array record of a shape and its characters.
EditArray character_array(const std::vector<uint32_t>& shape, const std::string& codes) {
    // Rounds the character bytes up to a multiple of four. Five codes take 8 bytes, and the resize
    // below adds the 3 zero bytes that the length word already counts.
    uint64_t data = (codes.size() + 3) & ~uint64_t(3);
    Record r;
    append32(r, 0);
    append32(r, uint32_t(RECORD_HEADER_BYTES + 4 * shape.size() + data));
    // The type sits in the low half and the byte length of the shape in the high half, so a matrix
    // has 8 there and a scalar 0.
    append32(r, uint32_t(RECORD_CHAR) | uint32_t(4 * shape.size()) << 16);
    for (uint32_t axis : shape) append32(r, axis);
    r.insert(r.end(), codes.begin(), codes.end());
    r.resize(r.size() + (data - codes.size()), 0);
    return *EditArray::FromRecord(r.data(), r.size());
}

// Outside the rows and columns of a plane the text shows silver.
const QColor OUTSIDE_PLANE_COLOUR(192, 192, 192);

// `from` and `count` are in elements, which are also bytes because a character takes one. The
// caller keeps the range inside the data.
std::string characters_of(const EditArray& array, uint64_t from, uint64_t count) {
    return std::string(reinterpret_cast<const char*>(array.Data().data()) + from, count);
}

}  // namespace

std::vector<std::string> SplitViewText(const std::string& codes) {
    std::vector<std::string> lines;
    std::string line;
    // True once the current line holds a character. It tells "A" CR, which is one line, from "A"
    // CR "B", which is two; an empty line between two line ends is still pushed in the loop.
    bool open = false;
    for (size_t i = 0; i < codes.size(); ++i) {
        uint8_t c = uint8_t(codes[i]);
        if (c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED) {
            if (c == APL_CARRIAGE_RETURN && i + 1 < codes.size() && uint8_t(codes[i + 1]) == APL_LINE_FEED) ++i;
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line.push_back(char(c));
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

std::vector<std::string> CharacterViewLines(const EditArray& array, uint64_t planeStart) {
    if (array.Rank() < 2) return SplitViewText(characters_of(array, 0, array.Count()));
    const std::vector<uint32_t>& shape = array.Shape();
    uint32_t rows = shape[shape.size() - 2], columns = shape.back();
    std::vector<std::string> lines;
    lines.reserve(rows);
    // Rows lie one after another from the plane's start: with 3 columns and a start of 6, they
    // begin at 6 and 9. The cast keeps the product in 64 bits.
    for (uint32_t r = 0; r < rows; ++r) lines.push_back(characters_of(array, planeStart + uint64_t(r) * columns, columns));
    return lines;
}

EditArray ArrayOfViewLines(const EditArray& array, const std::vector<std::string>& lines, uint64_t planeStart) {
    if (array.Rank() >= 3) {
        const std::vector<uint32_t>& shape = array.Shape();
        uint32_t rows = shape[shape.size() - 2], columns = shape.back();
        // Starts from a copy of the whole array, so the other planes keep their characters; lines
        // beyond the plane's rows are dropped.
        std::string all = characters_of(array, 0, array.Count());
        for (uint32_t r = 0; r < rows; ++r) {
            // With 4 columns "ABCDEF" is cut to "ABCD" and "AB" gets two blanks, so the replace
            // never changes the total length.
            std::string row = r < lines.size() ? lines[r].substr(0, columns) : std::string();
            row.resize(columns, char(APL_BLANK));
            all.replace(planeStart + uint64_t(r) * columns, columns, row);
        }
        return character_array(shape, all);
    }
    if (array.Rank() == 2) {
        // The lines "AB" and "CDE" make a 2 by 3 matrix whose first row ends in a blank. With no
        // lines at all the result is 0 by 0.
        size_t longest = 0;
        for (const std::string& line : lines) longest = std::max(longest, line.size());
        std::string all;
        all.reserve(lines.size() * longest);
        for (const std::string& line : lines) {
            all += line;
            all.append(longest - line.size(), char(APL_BLANK));
        }
        return character_array({uint32_t(lines.size()), uint32_t(longest)}, all);
    }
    // The lines "AB" and "C" make a vector of 4, the CR included. A line end typed after the last
    // line is not kept, because SplitViewText starts no line for it.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text.push_back(char(APL_CARRIAGE_RETURN));
        text += lines[i];
    }
    if (array.Rank() == 0 && text.size() == 1) return character_array({}, text);
    return character_array({uint32_t(text.size())}, text);
}

// The text control of a plane: the part of the control below the plane's
// last row and right of its last column is painted silver.
class PlaneTextEdit : public MRichEdit {
public:
    using MRichEdit::MRichEdit;
    // The plane's rows and columns; none below rank 3.
    int rows = 0, columns = 0;

protected:
    // The base class draws the text first and the silver goes over it, so characters typed beyond
    // the plane are covered. Both sizes are 0 below rank 3, which turns this off.
    void paintEvent(QPaintEvent* event) override {
        MRichEdit::paintEvent(event);
        if (rows <= 0 && columns <= 0) return;
        const QTextBlock first = firstVisibleBlock();
        const QRectF line = blockBoundingGeometry(first).translated(contentOffset());
        const int lineHeight = fontMetrics().lineSpacing();
        const int bottom = int(line.top()) + (rows - first.blockNumber()) * lineHeight;
        const int left = int(document()->documentMargin()) - horizontalScrollBar()->value();
        // Takes each column to be as wide as an "m", which fits the text only in a fixed-pitch
        // font.
        const int right = left + columns * fontMetrics().horizontalAdvance(u'm');
        const QRect area = viewport()->rect();
        QPainter painter(viewport());
        if (bottom < area.height()) painter.fillRect(QRect(0, bottom, area.width(), area.height() - bottom), OUTSIDE_PLANE_COLOUR);
        if (right < area.width()) painter.fillRect(QRect(right, 0, area.width() - right, area.height()), OUTSIDE_PLANE_COLOUR);
    }
};

ArrayTextView::ArrayTextView(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Contents = plane_ = new PlaneTextEdit(this);
    Contents->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Typing undoes in the control before the array's own changes.
    Contents->setUndoRedoEnabled(true);
    LineNums = new LineNumberMargin(Contents, this);
    row->addWidget(LineNums);
    row->addWidget(Contents, 1);
    connect(Contents, &QPlainTextEdit::cursorPositionChanged, this, &ArrayTextView::caretMoved);
    // Deleting the character after the caret changes the text but not the caret position, so both
    // signals are passed on.
    connect(Contents, &QPlainTextEdit::textChanged, this, &ArrayTextView::caretMoved);
}

void ArrayTextView::Show(const EditArray& array, uint64_t planeStart) {
    TextPlaneStart = planeStart;
    const std::vector<uint32_t>& shape = array.Shape();
    const bool plane = array.Rank() >= 3;
    plane_->rows = plane ? int(shape[shape.size() - 2]) : 0;
    plane_->columns = plane ? int(shape.back()) : 0;
    QStringList shown;
    for (const std::string& line : CharacterViewLines(array, planeStart)) shown << UnicodeOfApl(line);
    QFont font = TextWindowFont();
    Contents->setFont(font);
    LineNums->setFont(font);
    {
        // Keeps the control's signals back while text and caret are replaced; listeners get one
        // caretMoved at the end, when everything agrees.
        const QSignalBlocker quiet(Contents);
        Contents->setPlainText(shown.join(u'\n'));
        Contents->moveCursor(QTextCursor::Start);
    }
    // Undo must not reach back into the text of another plane, and the cleared flag is what
    // IsModified and StoreInto go by.
    Contents->document()->clearUndoRedoStacks();
    Contents->document()->setModified(false);
    LineNums->SizeToLines();
    emit caretMoved();
}

bool ArrayTextView::IsModified() const { return Contents->document()->isModified(); }

bool ArrayTextView::StoreInto(EditArray& array) {
    if (!IsModified()) return false;
    std::string codes = AplOfUnicode(Contents->toPlainText());
    array = ArrayOfViewLines(array, SplitViewText(codes), TextPlaneStart);
    // Later calls store nothing until more is typed. The text is not refilled here, so a line cut
    // to the plane's width still shows as typed.
    Contents->document()->setModified(false);
    return true;
}

// The caret and the plane indices count from 0 and `origin` is added to each. In a vector a line
// end counts as one position: before the "C" of "AB" CR "C" with origin 1 the text is [4].
QString ArrayTextView::CaretIndexText(const EditArray& array, const std::vector<int>& planes, int origin) const {
    QTextCursor caret = Contents->textCursor();
    if (array.Rank() < 2) return QString("[%1]").arg(caret.position() + origin);
    QString text = "[";
    for (int plane : planes) text += QString("%1;").arg(plane + origin);
    return text + QString("%1;%2]").arg(caret.blockNumber() + origin).arg(caret.positionInBlock() + origin);
}

int ArrayTextView::LineCount() const {
    // Counts the lines StoreInto would store, so an empty text gives 0 although the document still
    // has one block.
    return int(SplitViewText(AplOfUnicode(Contents->toPlainText())).size());
}

int ArrayTextView::LongestLine() const {
    int longest = 0;
    // A block's length includes its separator, hence the 1 taken off.
    for (QTextBlock b = Contents->document()->begin(); b.isValid(); b = b.next()) longest = std::max(longest, int(b.length()) - 1);
    return longest;
}

int ArrayTextView::TextLength() const { return int(Contents->toPlainText().size()); }

}  // namespace kovawin
