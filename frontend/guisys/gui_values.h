// Values of GUI members as array records: colour pairs, font styles, and
// the records of several items (nested vectors, floating matrices) that
// the members answer.  Results follow the array readers' codes: 0, 4 the
// area is too small, 12 domain, 16 rank, 20 length.
#pragma once

#include <QColor>

#include <cstdint>
#include <string>
#include <vector>

class QByteArray;
class QImage;

namespace kovawin {

using Record = std::vector<uint8_t>;

// A colour that a value does not give.
inline constexpr int32_t COLOUR_NOT_GIVEN = -3;
// Font style bits.
inline constexpr int FONT_BOLD = 1;
inline constexpr int FONT_ITALIC = 2;
inline constexpr int FONT_UNDERLINE = 4;
inline constexpr int FONT_STRIKE_OUT = 16;

// One integer, or one 0 or 1, from the value of a member set: 12 (domain)
// for an absent value or any other, leaving `out` as it was.
int ReadOneInteger(const uint8_t* value, int32_t& out);
int ReadOneBoolean(const uint8_t* value, bool& out);

// One or two colours from a numeric value: a colour number, two colour
// numbers, red green blue, or two triples; an absent value gives none.
int ParseColourPair(const uint8_t* value, int32_t& first, int32_t& second);
// The colour of a colour number (red + 256 × green + 65536 × blue), and
// the number of a colour.
QColor ColourOfNumber(int32_t number);
int32_t NumberOfColour(const QColor& colour);

// Records of single values, to be items of a nested result.
Record CharRecord(const std::string& apl_text);
Record IntegerRecord(int32_t value);
Record FloatRecord(double value);
Record FloatVectorRecord(const std::vector<double>& values);
// A record copied out of a value.
Record CopyRecord(const uint8_t* value);

// Writes a record, a nested vector of items, or a floating matrix of
// `rows` rows into the area.
int WriteRecord(const Record& record, uint8_t* area, uint32_t size);
Record NestedRecord(const std::vector<Record>& items);
// A nested vector of character vectors in the interpreter's order of
// names, its items laid out in that order (the link takes the items of a
// record only in the order of its table).
Record SortedNamesRecord(const std::vector<Record>& names);
Record FloatMatrixRecord(const std::vector<double>& values, uint32_t rows, uint32_t columns);
// A nested matrix of `rows` rows, its items in row order.
Record NestedMatrixRecord(const std::vector<Record>& items, uint32_t rows, uint32_t columns);

// Pictures as integer matrices of colour numbers, one row per line from
// the top.  An integer or Boolean matrix of only 0 and 1 is black (0) and
// white (1); any other integer matrix holds colour numbers.  0, 12 not
// such a matrix, 16 not a matrix.
int ImageOfMatrix(const uint8_t* value, QImage& image);
Record MatrixOfImage(const QImage& image);

// Bytes as an integer vector, four to an element in memory order, the
// last element padded with zero bytes; and back: the bytes of an integer
// vector (empty for any other value).
Record IntegerVectorOfBytes(const QByteArray& bytes);
QByteArray BytesOfIntegerVector(const uint8_t* value);

// The character a key gives in the active keyboard table, with the
// modifiers held: the interpreter's code, or with `interpreter_code` false
// the ANSI code of the APL font; 0 when the key gives none.  Escape, Tab,
// Clear, Return, Space and the keypad's keys give fixed codes; Ctrl
// without Alt gives the control character.
uint8_t VirtualKeyToAplChar(uint16_t key, bool interpreter_code, bool shift, bool alt, bool ctrl);

// The items of a value: a character vector is one item, a nested vector
// gives its items, anything else none.
std::vector<const uint8_t*> ItemsOf(const uint8_t* value);

}  // namespace kovawin
