// The text control: font-code bytes shown through the character tables.
#include "frontend/session/mrichedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <array>
#include <utility>

#include "common/char_tables.h"
#include "frontend/app/key_translation.h"

namespace kovawin {

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr QChar LINE_END = u'\n';

// The glyph of every byte and the byte of every glyph, for the host-text
// tables in force when they were built.
struct Glyphs {
    const uint8_t* built_for = nullptr;
    std::array<QChar, 256> of_byte{};
    std::array<uint8_t, 65536> of_char{};
};

const Glyphs& glyphs() {
    static Glyphs g;
    if (g.built_for != AplToAnsiTable) {
        g.of_char.fill(0);
        for (int b = 255; b >= 0; --b) {
            uint16_t u = apl_to_unicode(AnsiToApl(static_cast<uint8_t>(b)));
            g.of_byte[b] = QChar(u == 0 ? u' ' : u);
        }
        for (int code = 255; code >= 0; --code) {
            uint16_t u = apl_to_unicode(static_cast<uint8_t>(code));
            if (u != 0) g.of_char[u] = AplToAnsi(static_cast<uint8_t>(code));
        }
        for (int b = 0; b < 128; ++b)
            if (g.of_byte[b] == QChar(b)) g.of_char[b] = static_cast<uint8_t>(b);
        g.built_for = AplToAnsiTable;
    }
    return g;
}

}  // namespace

QColor ColourFromPreference(int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool FirstCharWithoutByte(const QString& text, uint32_t& code_point) {
    for (char32_t c : text.toUcs4()) {
        if (c == LINE_END.unicode() || c == QChar::ParagraphSeparator || c == CR) continue;
        uint8_t code = 0;
        if (!unicode_apl_code(c, code) || AnsiToApl(AplToAnsi(code)) != code) {
            code_point = c;
            return true;
        }
    }
    return false;
}

uint8_t ByteOfChar(QChar c) {
    if (c == LINE_END || c == QChar::ParagraphSeparator) return CR;
    uint8_t b = glyphs().of_char[c.unicode()];
    return b != 0 ? b : AplToAnsi(unicode_to_apl(c.unicode()));
}

QChar CharOfByte(uint8_t byte) { return byte == CR || byte == LF ? LINE_END : glyphs().of_byte[byte]; }

QString TextOfBytes(std::string_view bytes) {
    const Glyphs& g = glyphs();
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b == CR || b == LF) {
            text += LINE_END;
            if (b == CR && i + 1 < bytes.size() && bytes[i + 1] == LF) ++i;
        } else {
            text += g.of_byte[b];
        }
    }
    return text;
}

std::string BytesOfText(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) bytes.push_back(static_cast<char>(ByteOfChar(c)));
    return bytes;
}

QString PastedText(const QString& text) {
    constexpr char32_t BYTE_ORDER_MARK = 0xFEFF;
    QString shown;
    shown.reserve(text.size());
    bool first = true;
    char32_t before = 0;
    for (char32_t c : text.toUcs4()) {
        char32_t previous = std::exchange(before, c);
        if (std::exchange(first, false) && c == BYTE_ORDER_MARK) continue;
        if (c == LF && previous == CR) continue;
        uint32_t refused = 0;
        QString one = QString::fromUcs4(&c, 1);
        if (c == CR || c == LF) shown += LINE_END;
        else if (FirstCharWithoutByte(one, refused)) shown += one;
        else shown += CharOfByte(ByteOfChar(one[0]));
    }
    return shown;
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

int MRichEdit::TextLength() const { return document()->characterCount() - 1; }

std::string MRichEdit::GetText() const { return BytesOfText(document()->toPlainText()); }

std::string MRichEdit::GetTextCopy() const {
    std::string text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) text += "\r\n";
        text += BytesOfText(block.text());
    }
    return text;
}

void MRichEdit::SetText(std::string_view bytes) {
    setPlainText(TextOfBytes(bytes));
    SetTextColour(0, -1, new_colour_);
}

int MRichEdit::SelStart() const { return textCursor().selectionStart(); }
int MRichEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }

QTextCursor MRichEdit::CursorFor(int start, int length) const {
    QTextCursor cursor(document());
    int end = TextLength();
    start = std::clamp(start, 0, end);
    cursor.setPosition(start);
    cursor.setPosition(length < 0 ? end : std::clamp(start + length, start, end), QTextCursor::KeepAnchor);
    return cursor;
}

void MRichEdit::SetSel(int start, int length) { setTextCursor(CursorFor(start, length)); }
void MRichEdit::SelectAll() { SetSel(0, -1); }
void MRichEdit::CaretToEnd() { SetSel(TextLength(), 0); }

std::string MRichEdit::GetSelText() const {
    QString text = textCursor().selectedText();
    return BytesOfText(text);
}

void MRichEdit::ReplaceSel(std::string_view bytes) { ReplaceSelText(TextOfBytes(bytes)); }

void MRichEdit::ReplaceSelText(const QString& text) {
    QTextCursor cursor = textCursor();
    QTextCharFormat format;
    format.setForeground(new_colour_);
    cursor.insertText(text, format);
    setTextCursor(cursor);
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

std::string MRichEdit::GetLine(int line, int size) const {
    QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid() || size <= 0) return {};
    return BytesOfText(block.text().left(size - 1));
}

void MRichEdit::AddLine(std::string_view bytes) {
    if (TextLength() == 0 && GetLineCount() == 1) {
        InsertAt(0, bytes);
        return;
    }
    AppendLine(bytes);
}

void MRichEdit::AppendLine(std::string_view bytes) {
    CaretToEnd();
    ReplaceSel("\r\n");
    ReplaceSel(bytes);
}

void MRichEdit::DeleteLine(int line) {
    QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    QTextCursor cursor(document());
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void MRichEdit::InsertAt(int position, std::string_view bytes) {
    QTextCursor cursor = CursorFor(position, 0);
    QTextCharFormat format;
    format.setForeground(palette().color(QPalette::Text));
    cursor.insertText(TextOfBytes(bytes), format);
}

void MRichEdit::TruncateLine(int line, int length) {
    if (LineLength(line) <= length) return;
    QTextCursor cursor = CursorFor(LineToChar(line) + length, LineLength(line) - length);
    cursor.removeSelectedText();
}

std::string MRichEdit::GetWordAt(int position, int size) const {
    if (position < 0) return {};
    std::string text = GetText();
    auto delimiter = [&](int i) {
        return IsDelimiter ? IsDelimiter(text, i) : !(std::isalnum(static_cast<unsigned char>(text[i])));
    };
    if (position >= static_cast<int>(text.size())) return {};
    int s = position, e = position + 1;
    if (!delimiter(position)) {
        e = position;
        while (s > position - 30 && s >= 1 && !delimiter(s - 1)) --s;
        while (e < position + 30 && e < static_cast<int>(text.size()) && !delimiter(e)) ++e;
    }
    if (s == e || e - s > size - 1) return {};
    return text.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
}

void MRichEdit::SetNewColour(const QColor& colour) {
    new_colour_ = colour;
    QTextCharFormat format;
    format.setForeground(colour);
    mergeCurrentCharFormat(format);
}

void MRichEdit::SetTextColour(int start, int length, const QColor& colour) {
    QTextCursor cursor = CursorFor(start, length);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

QColor MRichEdit::ColourAt(int position) const {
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

int MRichEdit::GetTextWidth(std::string_view bytes) const {
    return fontMetrics().horizontalAdvance(TextOfBytes(bytes));
}

QSize MRichEdit::GetTextExtent() const {
    int longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    int width = fontMetrics().horizontalAdvance(u'M');
    return {longest * width, GetLineCount() * fontMetrics().height()};
}

int MRichEdit::CharFromPoint(int x, int y) const { return cursorForPosition(QPoint(x, y)).position(); }

QPoint MRichEdit::PointFromChar(int position) const {
    if (position < 0) return {-1, -1};
    return cursorRect(CursorFor(position, 0)).topLeft();
}

int MRichEdit::GetFirstVisibleLine() const { return firstVisibleBlock().blockNumber(); }

int MRichEdit::GetLastVisibleLine() const {
    return cursorForPosition(QPoint(0, viewport()->height() - 1)).blockNumber();
}

void MRichEdit::ScrollBy(int lines) { verticalScrollBar()->setValue(verticalScrollBar()->value() + lines); }

void MRichEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText()) return;
    QString text = PastedText(source->text());
    if (OnPaste) OnPaste();
    ReplaceSelText(text);
    ensureCursorVisible();
}

void MRichEdit::keyPressEvent(QKeyEvent* event) {
    uint16_t key = VirtualKeyOf(*event);
    if (key != 0 && OnKeyDown) {
        OnKeyDown(key, event->modifiers());
        if (key == 0) return;
    }
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QString text = event->text();
    bool typed = enter || (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0] != QChar(0x7F) &&
                           !(event->modifiers() & Qt::ControlModifier));
    if (!typed) {
        if (text == QChar(3) && OnKeyPress) {
            uint8_t c = 3;
            OnKeyPress(c);
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (enter) text = QString(LINE_END);
    for (QChar c : text) {
        uint8_t byte = ByteOfChar(c);
        if (OnKeyPress) OnKeyPress(byte);
        if (byte == 0) continue;
        char one = static_cast<char>(byte);
        ReplaceSel(std::string_view(&one, 1));
    }
    ensureCursorVisible();
}

}  // namespace kovawin
