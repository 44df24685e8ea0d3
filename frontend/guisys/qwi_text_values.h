// Text values of the text-carrying controls (lists, combos, edit fields):
// character vectors and matrices read out of array records, and texts and
// rows of text written back as records.  The controls hold Unicode text;
// APL values hold the interpreter's character codes, converted on the way
// in and out.  A carriage return (the interpreter's line end) in a value
// stands for one line end of the control.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QwiObj;
class QColor;
class QEvent;
class QTextCursor;
class QTextDocument;
class QWidget;

namespace kovawin {

// The characters of a character scalar, vector or matrix.
struct CharView {
    const uint8_t* chars = nullptr;
    uint32_t rows = 0;
    uint32_t columns = 0;
    bool matrix = false;
};

// 12 for a value that is not a character scalar, vector or matrix.
int ReadCharView(const uint8_t* value, CharView& view);

// Whether a carriage return (the interpreter's line end) read from a value
// stays one or becomes a line end ('\n') of the text.
enum class CarriageReturns : uint8_t { Kept, AsLineEnds };

// The text of a character value by the array readers' rules: at most
// `limit` characters (20 when longer), or of any length.  An absent value
// is 12.
int BoundedText(const uint8_t* value, uint32_t limit, QString& text, CarriageReturns returns = CarriageReturns::Kept);
int WholeText(const uint8_t* value, QString& text, CarriageReturns returns = CarriageReturns::Kept);

// The text of a character value (a scalar, a vector, or a matrix of one
// row) with each carriage return as a line end ('\n'); `limit` characters
// at most, else 20.  A value of another type is 12, a matrix of another
// row count 16.
int ReadControlText(const uint8_t* value, QString& text, uint32_t limit);

// Items of a list: a vector split at carriage returns (an item begun,
// even empty, is kept), or one item per row of a matrix; each cut to
// `item_limit` characters.
QStringList ItemsOfCharView(const CharView& view, qsizetype item_limit);

// A control's text as a character vector, each line end one carriage
// return; a result too large for the area is 4 with the size it needs.
int ControlTextResult(QwiObj& object, QString text, uint8_t* area, uint32_t size);

// Rows as a character matrix as wide as the longest, shorter rows padded
// with blanks; 4 with the size needed when it does not fit.
int RowsResult(QwiObj& object, const QStringList& rows, uint8_t* area, uint32_t size);

// A selection value: the start and, when given, the length (its top bit
// is not read); 16 for an empty vector.
int ReadSelection(const uint8_t* value, int& start, int& length);

// The cursor selecting `length` characters from `start` in its document,
// both kept within the document's text.
QTextCursor ClampedSelection(QTextCursor cursor, int start, int length);

// Keeps a document within `limit` characters after an edit that added
// `added` characters at `at`: as much of the added text as is too much is
// taken out again, from its end.
void TrimEditToLimit(QTextDocument& document, int at, int added, int limit);

// The selection of a text control while it is not focused: in the system's
// inactive highlight when `shown`, else in the control's own colours.
void ShowInactiveSelection(QWidget& editor, bool shown);

// The text and background colours of a text control or item view: a
// default text (COLOUR_DEFAULT) is `default_text`, a default background the
// system's base colour.
void ColourTextControl(QWidget& control, int32_t fore, int32_t back, const QColor& default_text);

// A key press of Enter that a text control does not take (its style says
// so): left for the window, where a default button may take it.  True when
// the event was such a key.
bool LeaveEnterToWindow(QEvent* event);

// An integer vector of the given numbers.
int IntegerVectorResult(QwiObj& object, const int32_t* numbers, uint32_t count, uint8_t* area, uint32_t size);

}  // namespace kovawin
