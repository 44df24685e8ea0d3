// MRichEdit: the text control of every text pane.  It holds single-byte
// text in the font code (ANSI form of the APL font) and shows each byte
// through the character tables as its APL glyph.  Positions are 0-based
// character indices over the whole text, where a line end counts as one
// character; lines are numbered from 0.
//
// Every change of the text, typed or made through the operations below,
// goes through the document and is announced once, with its range, through
// `OnChange`; owners colour and protect text from that one notice.
// While redraw is off the control neither repaints nor calls
// `OnSelectionChange`, so owners can rewrite text without their selection
// handlers running.
#pragma once

#include <QColor>
#include <QPlainTextEdit>

#include <cstdint>
#include <functional>
#include <string>

namespace kovawin {

// A colour preference (0x00BBGGRR) as a colour.
QColor ColourFromPreference(int32_t value);

// Pasted Unicode text as the control shows it (see `insertFromMimeData`):
// each character that has a font-code byte as that byte's glyph (so that a
// look-alike shows as the APL character it stands for), line ends kept, and
// a character without one kept as it is, so that the line holding it is
// refused by name rather than changed.
QString PastedText(const QString& text);

// The font-code byte of a character shown in the control, and back.
uint8_t ByteOfChar(QChar c);
QChar CharOfByte(uint8_t byte);
QString TextOfBytes(std::string_view bytes);
std::string BytesOfText(const QString& text);

// The first character of the text that has no byte of its own in the font
// code (no APL character, or one the font code cannot show): its code
// point; false when every character has one.  Such a character would
// become another one on its way to the interpreter.
bool FirstCharWithoutByte(const QString& text, uint32_t& code_point);

class MRichEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MRichEdit(QWidget* owner = nullptr);

    // Key-down with the virtual-key code: setting the key to 0 swallows it.
    std::function<void(uint16_t& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // A typed character in font code (13 for Enter): setting it to 0
    // swallows it.
    std::function<void(uint8_t& key)> OnKeyPress;
    std::function<void()> OnSelectionChange;
    // A change of the text: where, characters removed, characters added.
    std::function<void(int start, int removed, int added)> OnChange;
    // Just before pasted text replaces the selection: the owner may set the
    // colour of the text inserted next.
    std::function<void()> OnPaste;

    int TextLength() const;
    std::string GetText() const;
    // The whole text with carriage return and line feed between lines.
    std::string GetTextCopy() const;
    void SetText(std::string_view bytes);

    int SelStart() const;
    int SelLength() const;
    void SetSel(int start, int length);
    void SelectAll();
    std::string GetSelText() const;
    // Replaces the selection by the text (CR LF, CR or LF end a line) in
    // the new-text colour and puts the caret after it.
    void ReplaceSel(std::string_view bytes);
    void ReplaceSelText(const QString& text);
    void CaretToEnd();

    int GetLineCount() const;
    int LineToChar(int line) const;
    int LineLength(int line) const;
    int CharToLineNum(int position) const;
    int CharToLineStart(int position) const;
    // At most size - 1 characters of the line, without its line end.
    std::string GetLine(int line, int size) const;
    void AddLine(std::string_view bytes);
    void AppendLine(std::string_view bytes);
    void DeleteLine(int line);
    void InsertAt(int position, std::string_view bytes);
    void TruncateLine(int line, int length);
    // The word around a position (a delimiter alone), at most size - 1
    // characters; empty when none.
    std::string GetWordAt(int position, int size) const;
    std::function<bool(const std::string& text, int index)> IsDelimiter;

    // The colour of text typed or inserted next.
    void SetNewColour(const QColor& colour);
    QColor NewColour() const { return new_colour_; }
    // Colours a range (length -1: to the end) and keeps the selection.
    void SetTextColour(int start, int length, const QColor& colour);
    QColor ColourAt(int position) const;

    bool SetRedraw(bool on);
    bool Redraw() const { return redraw_; }
    void SetFontSize(int points);
    int GetTextWidth(std::string_view bytes) const;
    QSize GetTextExtent() const;
    int CharFromPoint(int x, int y) const;
    QPoint PointFromChar(int position) const;
    int GetFirstVisibleLine() const;
    int GetLastVisibleLine() const;
    void ScrollBy(int lines);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Pasted text comes as Unicode, as the control's own copy writes it:
    // each character becomes the font-code byte of the glyph it is (a
    // look-alike the byte of the APL character it stands for), a leading
    // byte-order mark is left out, and it replaces the selection through
    // `ReplaceSel`.
    void insertFromMimeData(const QMimeData* source) override;

private:
    void SelectionChanged();
    QTextCursor CursorFor(int start, int length) const;

    QColor new_colour_{Qt::black};
    bool redraw_ = true;
};

}  // namespace kovawin
