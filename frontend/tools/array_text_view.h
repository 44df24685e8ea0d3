// The text view of the array editor: a character array shown as lines of
// text instead of a grid.  A scalar or a vector is its text (a carriage
// return in it starts a new line), a matrix one line per row, and an array
// of rank 3 to 5 one plane at a time, the plane chosen by the editor's
// plane tabs.  What is typed goes back into the edited array only when the
// editor asks (before a fix, a plane change or the close): a matrix takes
// the shape of the lines, a plane of a higher rank keeps its shape.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "frontend/tools/edit_array.h"

class QLabel;

namespace kovawin {

class LineNumberMargin;
class MRichEdit;
class PlaneTextEdit;

// The lines (APL codes) that show the plane starting at element
// `planeStart` of a character array: the text of a scalar or vector cut
// at its line ends, the rows of a matrix or plane.
std::vector<std::string> CharacterViewLines(const EditArray& array, uint64_t planeStart);

// The lines of a typed text (APL codes): CR LF counts as one line end, a
// lone CR or LF as one; a line end at the very end starts no line, and an
// empty text has no lines.
std::vector<std::string> SplitViewText(const std::string& codes);

// The array that typed lines make of a character array: a scalar stays a
// scalar only for one character, a vector takes the lines joined by CR, a
// matrix becomes (lines) by (longest line) padded with blanks, and the
// plane of a higher rank starting at `planeStart` is overwritten row by
// row (cut or padded with blanks; missing rows blank).
EditArray ArrayOfViewLines(const EditArray& array, const std::vector<std::string>& lines, uint64_t planeStart);

// The text control and its line numbers, for the editor's plane area.
class ArrayTextView : public QWidget {
    Q_OBJECT
public:
    explicit ArrayTextView(QWidget* parent);

    // Fills the text from the plane starting at `planeStart`; the view is
    // then not modified.
    void Show(const EditArray& array, uint64_t planeStart);
    // Whether the text was typed into since it was shown or stored.
    bool IsModified() const;
    // Puts the typed text into `array` (nothing when unchanged): true when
    // it changed the array.
    bool StoreInto(EditArray& array);
    // The caret's index text for the status line: "[%d]" below rank 2,
    // else the plane tabs' indices then line and column.
    QString CaretIndexText(const EditArray& array, const std::vector<int>& planes, int origin) const;
    // The number of lines and the longest line's length of the text.
    int LineCount() const;
    int LongestLine() const;
    int TextLength() const;

    MRichEdit* Contents;
    LineNumberMargin* LineNums;
    uint64_t TextPlaneStart = 0;

private:
    // `Contents`, which paints outside the plane of an array of rank 3
    // and more.
    PlaneTextEdit* plane_;

signals:
    // The caret moved or the text changed.
    void caretMoved();
};

}  // namespace kovawin
