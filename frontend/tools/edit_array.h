// EditArray: the array editor's own copy of the array it edits, in plain
// C++.  Every edit changes this copy; the workspace sees it only when the
// editor fixes it, as one packed record (ToRecord after Compact).
//
// A simple array keeps its data in the record layout (Booleans 32 to a
// 32-bit word, the first element in bit 31; 32-bit integers; doubles; one
// APL character code per byte; 32-bit object handles).  A nested array
// keeps each element as a record of its own, so that replacing one element
// never copies the others; the element records are packed together only
// when the record is built.
//
// Numbers typed into a simple array widen it (Boolean, then integer, then
// float); a nested array of scalars of one kind compacts back to a simple
// array.  Characters are APL character codes throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovawin {

using Record = std::vector<uint8_t>;

// The deepest rank the editor shows.
inline constexpr unsigned EDIT_RANK_LIMIT = 5;
// A typed number is read from fewer characters than this.
inline constexpr size_t NUMBER_TEXT_LIMIT = 49;
// The longest character vector a cell shows and edits in place.
inline constexpr size_t CELL_TEXT_LIMIT = 255;

// The results of the model's operations (the interpreter's numbering).
inline constexpr int EDIT_DONE = 0;
inline constexpr int EDIT_DOMAIN = 12;
inline constexpr int EDIT_LIMIT = 104;

// What a typed cell text did.
enum class CellStore { Stored, NotANumber, NeedsElementEdit };

// What pasting an array into the grid did: pasted whole; pasted with what
// lay beyond the plane of an array of rank 3 or more left out; refused
// for a source of rank 3 or more, for a source of object references, for
// growth beyond what a record holds, for an array that cannot take nested
// elements (object references), or for a number an array of characters or
// references cannot hold.
enum class PasteOutcome { Pasted, Cut, RankTooHigh, WrongType, NoRoom, NotNested, NotStored };

// Record makers.
Record IntegerScalarRecord(int32_t value);
Record FloatScalarRecord(double value);
Record BooleanScalarRecord(bool value);
Record CharScalarRecord(uint8_t code);
Record CharVectorRecord(const std::string& codes);

// The type word of a record (type in the low byte, 4 times the rank from
// bit 16).
uint32_t RecordTypeWord(const Record& record);

// A typed text (APL codes) read as a number: the high minus stands for
// the minus sign; none for a text of NUMBER_TEXT_LIMIT characters or more,
// an empty one, or anything but a whole decimal number.
std::optional<double> ParseCellNumber(const std::string& codes);

// The display form of a number in APL codes (high minus for negatives).
std::string NumberText(double value);

// The flat element index of a cell: `row` and `column` count the plane's
// data cells from 0, `planes` holds the chosen index of each leading axis
// (rank 3 and more).
uint64_t CellToElementIndex(const std::vector<uint32_t>& shape, int row, int column, const std::vector<int>& planes);

// The bracketed index of an element, each subscript plus `origin`:
// nothing for a scalar, "[3]" for a vector, "[2;1;1]" for rank 3.
std::string ElementIndexText(const std::vector<uint32_t>& shape, uint64_t element, int origin);

// The label of tab `index` of plane level `level` (0 the outermost) of an
// array of `rank`, the outer levels at `outer`: "[1;;]", "[1;2;;]".
std::string PlaneTabLabel(unsigned rank, const std::vector<int>& outer, int level, int index, int origin);

// The element group's description of an element record: "Numeric Scalar",
// "Character Vector, length = 5", "Matrix, 2 x 2".
std::string ElementKindText(const Record& element);

class EditArray {
public:
    // A copy of a record of the front end's layout; none when it does not
    // hold together or is of a type the editor does not know.
    static std::optional<EditArray> FromRecord(const uint8_t* record, uint64_t bytes);
    // The packed record of the array.
    Record ToRecord() const;

    uint8_t Type() const { return type_; }
    unsigned Rank() const { return unsigned(shape_.size()); }
    const std::vector<uint32_t>& Shape() const { return shape_; }
    uint64_t Count() const;
    bool IsNumeric() const;
    bool HasZeroAxis() const;

    // The simple data as the record holds it.
    const std::vector<uint8_t>& Data() const { return data_; }
    // Element i of a Boolean, integer or float array.
    double NumberAt(uint64_t i) const;
    uint8_t CharacterAt(uint64_t i) const { return data_[i]; }
    uint32_t HandleAt(uint64_t i) const;
    // Element i of a nested array.
    const Record& ItemAt(uint64_t i) const { return items_[i]; }
    // Element i as a record of its own (a scalar of a simple array).
    Record ElementRecord(uint64_t i) const;

    // Stores a number into a Boolean, integer or float array, widening it
    // when the number does not fit the type: EDIT_DONE, or EDIT_DOMAIN for
    // any other array.
    int SetNumericElement(double value, uint64_t i);
    // Boolean or integer to integer (7) or float (9); EDIT_DOMAIN otherwise.
    int Widen(uint8_t type);
    // A simple numeric array becomes nested, each element a scalar record.
    int MakeNested();
    // Replaces element i of a nested array by a record.
    void SetItem(uint64_t i, Record element);
    // A nested array whose elements are scalars of one kind becomes a
    // simple array; an empty nested array an empty integer array.
    void Compact();

    // The text a cell offers for editing (APL codes); none for an element
    // that cannot be edited in place.
    std::optional<std::string> CellText(uint64_t i) const;
    // Stores a typed cell text (APL codes) into element i.
    CellStore StoreCellText(uint64_t i, const std::string& codes);
    // Whether element i can be typed into.
    bool CellEditable(uint64_t i) const;
    // A whole element (what an element editor hands back) put in place of
    // element i: a number into a numeric array, anything else makes the
    // array nested.  EDIT_DOMAIN when a number does not fit (an array of
    // object references).
    int ReplaceElement(uint64_t i, const Record& value);

    // Grows a scalar, vector or matrix to a matrix of at least `rows` by
    // `columns`, each value kept at its row and column (a vector is row 0,
    // a scalar cell 0 0); new cells hold 0, a blank character, the null
    // object or, in a nested array, an empty character vector.  Nothing
    // changes when the array already reaches that far.  EDIT_DONE,
    // EDIT_DOMAIN above rank 2, EDIT_LIMIT when the shape is too large for
    // a record.
    int grow_to_shape(uint32_t rows, uint32_t columns);
    // Writes `source` (rank 2 at most; a character array goes as one
    // character vector per row, in one column) into the plane `planes`
    // with its first element at data row `row` and column `column`.  A
    // scalar, vector or matrix grows to take all of it; a higher rank takes
    // what fits.  Numbers widen a simple array; characters or a nested
    // source make it nested.  A refused paste leaves the array as it was.
    PasteOutcome PasteArray(const EditArray& source, int row, int column, const std::vector<int>& planes);
    // The cells from (`top`, `left`) to (`bottom`, `right`) of the plane
    // `planes` as a matrix record for the clipboard: doubles for a
    // numeric array, the element records for a nested one.  None for an
    // empty selection or an array of characters or references.
    std::optional<Record> ClipboardBlock(int left, int top, int right, int bottom, const std::vector<int>& planes) const;
    // Rows and columns of one plane: a scalar is 1 by 1, a vector one row.
    uint32_t PlaneRows() const;
    uint32_t PlaneColumns() const;

private:
    uint8_t type_ = 7;
    std::vector<uint32_t> shape_;
    std::vector<uint8_t> data_;
    std::vector<Record> items_;
};

}  // namespace kovawin
