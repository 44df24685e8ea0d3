// The text control: Unicode text in the APL font.
#include "frontend/session/mrichedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <utility>

#include "frontend/app/key_translation.h"
#include "frontend/app/unicode_text.h"

namespace kovawin {

namespace {

// Keeps text as a document whose lines end in one LF, and offers it to its owner by character
// position and line number. Typed and pasted text is converted, then goes through ReplaceSel and
// InsertText, which turn CRs into line ends and apply the current colour and style. CursorFor
// turns a start and length into a clamped cursor for selecting, colouring and cutting. The owner
// takes part through optional callbacks, which see keys and pastes before the text changes. While
// SetRedraw is off, neither painting nor OnSelectionChange happens.
constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
constexpr char16_t CTRL_C = 3;
constexpr QChar LINE_END = u'\n';

}  // namespace

QColor ColourFromPreference(int32_t value) {
    // The lowest byte is red, then green, then blue, and the top byte is ignored: 0x00FF8000 gives
    // red 0, green 128, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString WithLineEnds(const QString& text) {
    if (!text.contains(QChar(CR))) return text;
    QString lines = text;
    // Pairs go first; replacing single CRs first would turn each CR LF into two line ends.
    lines.replace(QStringLiteral("\r\n"), QString(LINE_END));
    lines.replace(QChar(CR), LINE_END);
    return lines;
}

QString PastedText(const QString& text) {
    constexpr char32_t BYTE_ORDER_MARK = 0xFEFF;
    QString shown;
    shown.reserve(text.size());
    bool first = true;
    for (char32_t c : text.toUcs4()) {
        // exchange clears the flag whatever the character is, so a byte order mark is dropped only
        // at the very start.
        if (std::exchange(first, false) && c == BYTE_ORDER_MARK) continue;
        uint32_t refused = 0;
        QString one = QString::fromUcs4(&c, 1);
        if (c == QChar::ParagraphSeparator) shown += LINE_END;
        else if (c == CR || c == LF || FirstCharWithoutApl(one, refused)) shown += one;
        else shown += UnicodeOfAplCode(AplOfChar(one[0]));
    }
    return WithLineEnds(shown);
}

MRichEdit::MRichEdit(QWidget* owner) : QPlainTextEdit(owner) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &MRichEdit::SelectionChanged);
    connect(this, &QPlainTextEdit::selectionChanged, this, &MRichEdit::SelectionChanged);
    connect(document(), &QTextDocument::contentsChange, this, [this](int start, int removed, int added) {
        if (OnChange) OnChange(start, removed, added);
    });
}

void MRichEdit::SelectionChanged() {
    if (redraw_ && OnSelectionChange) OnSelectionChange();
}

// Qt counts the closing paragraph separator as a character, so an empty text has a count of 1 and
// a length of 0.
int MRichEdit::TextLength() const { return document()->characterCount() - 1; }

QString MRichEdit::GetText() const { return document()->toPlainText(); }

QString MRichEdit::GetTextCopy() const {
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Line ends are two characters here and one in the document, so positions in this copy
        // don't match the control's: a, line end, b is 4 long here and 3 there.
        if (block != document()->begin()) text += u"\r\n";
        text += block.text();
    }
    return text;
}

void MRichEdit::SetText(const QString& text) {
    setPlainText(WithLineEnds(text));
    SetTextColour(0, -1, new_colour_);
}

int MRichEdit::SelStart() const { return textCursor().selectionStart(); }
int MRichEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }

QTextCursor MRichEdit::CursorFor(int start, int length) const {
    QTextCursor cursor(document());
    int end = TextLength();
    // QTextCursor refuses positions out of range, so they are clamped. In a text of 10, start 8
    // with length 5 selects 8 to 10; a negative length reaches to the end.
    start = std::clamp(start, 0, end);
    cursor.setPosition(start);
    cursor.setPosition(length < 0 ? end : std::clamp(start + length, start, end), QTextCursor::KeepAnchor);
    return cursor;
}

void MRichEdit::SetSel(int start, int length) { setTextCursor(CursorFor(start, length)); }
void MRichEdit::SelectAll() { SetSel(0, -1); }
void MRichEdit::CaretToEnd() { SetSel(TextLength(), 0); }

QString MRichEdit::GetSelText() const {
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, LINE_END);
    return text;
}

void MRichEdit::ReplaceSel(const QString& text) {
    QTextCursor cursor = textCursor();
    InsertText(cursor, text);
    setTextCursor(cursor);
}

// The format is built afresh from new_colour_ and new_style_, so inserted text doesn't take on the
// look of its neighbours. A selection held by the cursor is replaced.
void MRichEdit::InsertText(QTextCursor& cursor, const QString& text) const {
    QTextCharFormat format;
    format.setForeground(new_colour_);
    if (new_style_ & STYLE_BOLD) format.setFontWeight(QFont::Bold);
    if (new_style_ & STYLE_ITALIC) format.setFontItalic(true);
    if (new_style_ & STYLE_UNDERLINE) format.setFontUnderline(true);
    cursor.insertText(WithLineEnds(text), format);
}

void MRichEdit::SetNewStyle(unsigned style, bool on) {
    if (on)
        new_style_ |= style;
    else
        new_style_ &= ~style;
}

int MRichEdit::GetLineCount() const { return document()->blockCount(); }

int MRichEdit::LineToChar(int line) const {
    QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

int MRichEdit::LineLength(int line) const {
    QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.length() - 1 : 0;
}

int MRichEdit::CharToLineNum(int position) const { return document()->findBlock(position).blockNumber(); }
int MRichEdit::CharToLineStart(int position) const { return document()->findBlock(position).position(); }

QString MRichEdit::GetLine(int line, int size) const {
    QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid() || size <= 0) return {};
    // size is one more than the longest text returned: 5 gives at most 4 characters.
    return block.text().left(size - 1);
}

void MRichEdit::AddLine(const QString& text) {
    // An empty text already has one empty line; filling it avoids a blank line above the first one
    // added.
    if (TextLength() == 0 && GetLineCount() == 1) {
        InsertAt(0, text);
        return;
    }
    AppendLine(text);
}

void MRichEdit::AppendLine(const QString& text) {
    CaretToEnd();
    ReplaceSel(QString(LINE_END) + text);
}

void MRichEdit::DeleteLine(int line) {
    QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    QTextCursor cursor(document());
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        // The last line has no separator after it, so only its text goes and an empty line stays
        // behind.
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void MRichEdit::InsertAt(int position, const QString& text) {
    QTextCursor cursor = CursorFor(position, 0);
    QTextCharFormat format;
    format.setForeground(palette().color(QPalette::Text));
    cursor.insertText(WithLineEnds(text), format);
}

void MRichEdit::TruncateLine(int line, int length) {
    // A missing line has length 0 and so stops here for a length of 0 or more, before LineToChar's
    // -1 could be used as a position.
    if (LineLength(line) <= length) return;
    QTextCursor cursor = CursorFor(LineToChar(line) + length, LineLength(line) - length);
    cursor.removeSelectedText();
}

QString MRichEdit::GetWordAt(int position, int size) const {
    if (position < 0) return {};
    QString text = GetText();
    auto delimiter = [&](int i) { return IsDelimiter ? IsDelimiter(text, i) : !text[i].isLetterOrNumber(); };
    if (position >= static_cast<int>(text.size())) return {};
    // s is the first character and e one past the last; a delimiter is returned alone. Otherwise
    // the word grows by at most 30 each way: in foo+bar, position 5 gives s = 4, e = 7 and so bar.
    // A word longer than size - 1 gives an empty result, not a cut one.
    int s = position, e = position + 1;
    if (!delimiter(position)) {
        e = position;
        while (s > position - 30 && s >= 1 && !delimiter(s - 1)) --s;
        while (e < position + 30 && e < static_cast<int>(text.size()) && !delimiter(e)) ++e;
    }
    if (s == e || e - s > size - 1) return {};
    return text.mid(s, e - s);
}

void MRichEdit::SetNewColour(const QColor& colour) {
    new_colour_ = colour;
    QTextCharFormat format;
    format.setForeground(colour);
    // Also recolours any selected text, as Qt applies the merge to the selection.
    mergeCurrentCharFormat(format);
}

void MRichEdit::SetTextColour(int start, int length, const QColor& colour) {
    QTextCursor cursor = CursorFor(start, length);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

QColor MRichEdit::ColourAt(int position) const {
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // position asked for.
    QTextCursor cursor = CursorFor(position + 1, 0);
    return cursor.charFormat().foreground().color();
}

bool MRichEdit::SetRedraw(bool on) {
    bool was = redraw_;
    if (on != redraw_) {
        redraw_ = on;
        viewport()->setUpdatesEnabled(on);
        if (on) viewport()->update();
    }
    return was;
}

void MRichEdit::SetFontSize(int points) {
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    document()->setDefaultFont(f);
    viewport()->update();
}

int MRichEdit::GetTextWidth(const QString& text) const {
    return fontMetrics().horizontalAdvance(text);
}

QSize MRichEdit::GetTextExtent() const {
    int longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    // The width is the longest line's character count times the width of M, exact only when the
    // characters are all that wide.
    int width = fontMetrics().horizontalAdvance(u'M');
    return {longest * width, GetLineCount() * fontMetrics().height()};
}

int MRichEdit::CharFromPoint(int x, int y) const { return cursorForPosition(QPoint(x, y)).position(); }

QPoint MRichEdit::PointFromChar(int position) const {
    if (position < 0) return {-1, -1};
    return cursorRect(CursorFor(position, 0)).topLeft();
}

std::vector<std::pair<int, int>> MRichEdit::VisibleLines() const {
    std::vector<std::pair<int, int>> lines;
    QTextBlock block = firstVisibleBlock();
    QPointF offset = contentOffset();
    int height = viewport()->height();
    while (block.isValid()) {
        int top = static_cast<int>(blockBoundingGeometry(block).translated(offset).top());
        if (top > height) break;
        lines.emplace_back(block.blockNumber(), top);
        block = block.next();
    }
    return lines;
}

int MRichEdit::GetFirstVisibleLine() const { return firstVisibleBlock().blockNumber(); }

int MRichEdit::GetLastVisibleLine() const {
    return cursorForPosition(QPoint(0, viewport()->height() - 1)).blockNumber();
}

// QPlainTextEdit's vertical scroll bar counts lines, not pixels; a negative number scrolls up, and
// the bar clamps to its range.
void MRichEdit::ScrollBy(int lines) { verticalScrollBar()->setValue(verticalScrollBar()->value() + lines); }

void MRichEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText()) return;
    QString text = PastedText(source->text());
    // TakePaste sees the converted text and, by returning true, keeps it out of the control.
    // OnPaste runs before the text changes.
    if (TakePaste && TakePaste(text)) return;
    if (OnPaste) OnPaste();
    ReplaceSel(text);
    ensureCursorVisible();
}

bool MRichEdit::event(QEvent* event) {
    // With the control's own undo off, Ctrl+Z and its redo keys belong to
    // the window's menu (its own undo), not to the control.
    if (event->type() == QEvent::ShortcutOverride && !isUndoRedoEnabled()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return false;
        }
    }
    return QPlainTextEdit::event(event);
}

void MRichEdit::keyPressEvent(QKeyEvent* event) {
    uint16_t key = VirtualKeyOf(*event);
    if (key != 0 && OnKeyDown) {
        OnKeyDown(key, event->modifiers());
        // The key was not 0 before the call, so 0 here means the handler cleared it to take the
        // key over.
        if (key == 0) return;
    }
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QString text = event->text();
    bool typed = enter || (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0] != QChar(0x7F) &&
                           !(event->modifiers() & Qt::ControlModifier));
    if (!typed) {
        if (text == QChar(CTRL_C) && OnKeyPress) {
            QChar c = CTRL_C;
            OnKeyPress(c);
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A typed character shows as a pasted one does: a look-alike as the APL
    // character it stands for.
    text = enter ? QString(QChar(CR)) : PastedText(text);
    for (QChar c : text) {
        if (OnKeyPress) OnKeyPress(c);
        // OnKeyPress can swallow a character by making it null. Enter arrives here as CR and
        // becomes a line end in ReplaceSel.
        if (c.isNull()) continue;
        ReplaceSel(QString(c));
    }
    ensureCursorVisible();
}

}  // namespace kovawin
