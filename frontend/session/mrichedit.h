// MRichEdit: the text control of every text pane.  It holds Unicode text;
// the APL character code and host text meet it only at the link, where the
// session's messages are read and built (frontend/app/unicode_text.h).
// Positions are 0-based character indices over the whole text, where a line
// end counts as one character; lines are numbered from 0.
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
#include <utility>
#include <vector>

namespace kovawin {

// A colour preference (0x00BBGGRR) as a colour.
QColor ColourFromPreference(int32_t value);

// Pasted text as the control shows it (see `insertFromMimeData`): a leading
// byte-order mark left out, each line end (CR LF, CR or LF) one, each
// character the interpreter can take as its APL character's glyph (so that
// a look-alike shows as the APL character it stands for), and a character
// it cannot take kept as it is, so that the line holding it is refused by
// name rather than changed.
QString PastedText(const QString& text);

// Text with each CR LF, lone CR or lone LF as the control's one line end.
QString WithLineEnds(const QString& text);

class MRichEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MRichEdit(QWidget* owner = nullptr);

    // Key-down with the virtual-key code: setting the key to 0 swallows it.
    std::function<void(uint16_t& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // A typed character (a carriage return for Enter, 3 for Ctrl+C):
    // setting it to 0 swallows it.
    std::function<void(QChar& key)> OnKeyPress;
    std::function<void()> OnSelectionChange;
    // A change of the text: where, characters removed, characters added.
    std::function<void(int start, int removed, int added)> OnChange;
    // Just before pasted text replaces the selection: the owner may set the
    // colour of the text inserted next.
    std::function<void()> OnPaste;
    // Given pasted text first: true when it took the text (the session
    // window holds it as type-ahead while a line runs), so that the
    // control leaves it out.
    std::function<bool(const QString&)> TakePaste;

    int TextLength() const;
    QString GetText() const;
    // The whole text with carriage return and line feed between lines.
    QString GetTextCopy() const;
    void SetText(const QString& text);

    int SelStart() const;
    int SelLength() const;
    void SetSel(int start, int length);
    void SelectAll();
    QString GetSelText() const;
    // Replaces the selection by the text (CR LF, CR or LF end a line) in
    // the new-text colour and puts the caret after it.
    void ReplaceSel(const QString& text);
    // Inserts the text (line ends as `ReplaceSel` takes them) at a cursor
    // of the document in the new-text colour and style, leaving the cursor
    // after it and the caret where it was.
    void InsertText(QTextCursor& cursor, const QString& text) const;
    void CaretToEnd();

    int GetLineCount() const;
    int LineToChar(int line) const;
    int LineLength(int line) const;
    int CharToLineNum(int position) const;
    int CharToLineStart(int position) const;
    // At most size - 1 characters of the line, without its line end.
    QString GetLine(int line, int size) const;
    void AddLine(const QString& text);
    void AppendLine(const QString& text);
    void DeleteLine(int line);
    void InsertAt(int position, const QString& text);
    void TruncateLine(int line, int length);
    // The word around a position (a delimiter alone), at most size - 1
    // characters; empty when none.
    QString GetWordAt(int position, int size) const;
    std::function<bool(const QString& text, int index)> IsDelimiter;

    // The colour of text typed or inserted next.
    void SetNewColour(const QColor& colour);
    QColor NewColour() const { return new_colour_; }
    // The style of text inserted next by `ReplaceSel` (the interpreter's
    // session operations turn these on and off).
    enum NewStyle : unsigned { STYLE_BOLD = 1, STYLE_ITALIC = 2, STYLE_UNDERLINE = 4 };
    void SetNewStyle(unsigned style, bool on);
    unsigned NewStyleFlags() const { return new_style_; }
    // Colours a range (length -1: to the end) and keeps the selection.
    void SetTextColour(int start, int length, const QColor& colour);
    QColor ColourAt(int position) const;

    bool SetRedraw(bool on);
    bool Redraw() const { return redraw_; }
    void SetFontSize(int points);
    int GetTextWidth(const QString& text) const;
    QSize GetTextExtent() const;
    int CharFromPoint(int x, int y) const;
    QPoint PointFromChar(int position) const;
    int GetFirstVisibleLine() const;
    // The lines shown, each with the top of its row in the viewport.
    std::vector<std::pair<int, int>> VisibleLines() const;
    int GetLastVisibleLine() const;
    void ScrollBy(int lines);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Pasted text replaces the selection as `PastedText` shows it.
    void insertFromMimeData(const QMimeData* source) override;

private:
    void SelectionChanged();
    QTextCursor CursorFor(int start, int length) const;

    QColor new_colour_{Qt::black};
    unsigned new_style_ = 0;
    bool redraw_ = true;
};

}  // namespace kovawin
