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
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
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
inline constexpr int EDIT_RANK = 16;
inline constexpr int EDIT_NONCE = 24;
inline constexpr int EDIT_NO_MEMORY = 68;

// The choices of the restructure dialog: the new kind of array and how
// it is filled.
enum RestructureType { RESTRUCTURE_CHARACTER, RESTRUCTURE_NUMERIC, RESTRUCTURE_NESTED, RESTRUCTURE_REFERENCE };
enum RestructureFill { FILL_EMPTY, FILL_TAKE, FILL_RESHAPE };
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

// The flat index in `target` of the element whose subscripts, aligned on
// the last axis, are those of element `index` of `source`: -1 when there
// is none (a subscript outside the target, or a leading source axis
// without a counterpart read at anything but 0).
int64_t MapIndexToShape(uint64_t index, const std::vector<uint32_t>& source, const std::vector<uint32_t>& target);

// The shape the restructure dialog proposes for `rank`: the current
// shape aligned on its last axis, 1 for the axes it does not reach.
std::vector<uint32_t> ProposedShape(const std::vector<uint32_t>& current, unsigned rank);

// The two type-worded fill choices of the restructure dialog (the third,
// Reshape, is RESHAPE_FILL_TEXT).
inline constexpr const char* RESHAPE_FILL_TEXT = "Current contents, then wrap (Reshape)";
std::pair<const char*, const char*> FillChoiceTexts(RestructureType type);

// The warning before a restructure of an array of `current` type to
// `type` replaces data: null when there is none to give.
const char* RestructureWarning(uint8_t current, RestructureType type);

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

    // Rows and columns as a matrix sees them: a scalar is 1 by 1, a vector
    // of n one row of n, a higher rank one plane.
    uint32_t Rows() const;
    uint32_t Columns() const;
    // Removes `count` rows (or columns) from `position` of an array of rank
    // 2 or less, which becomes a matrix.  EDIT_DONE (also for a count of
    // 0, which changes nothing), EDIT_RANK above rank 2, EDIT_NONCE for a
    // negative count or a character or object-reference array.  The range
    // lies inside the array.
    int DeleteRowsOrColumns(int position, int count, bool columns);
    // Puts `rowCount` new rows before row `row` and `columnCount` new
    // columns before column `column` (a position at the end appends) into
    // an array of rank 2 or less, which becomes a matrix.  New cells are 0,
    // null references or, in a nested array, empty character vectors.
    // EDIT_RANK, EDIT_NONCE (negative count, character array), or
    // EDIT_NO_MEMORY.
    int InsertRowsOrColumns(int row, int rowCount, int column, int columnCount);
    // Moves row (column) `from` of the plane whose first element is
    // `planeStart` to `to`, the rows between shifting by one: in a 4-row
    // matrix, row 2 moved to 0 gives the order 2 0 1 3.  False when nothing
    // moves (equal rows, a scalar, a row outside the plane).
    bool MoveRow(uint64_t planeStart, uint32_t from, uint32_t to);
    bool MoveColumn(uint64_t planeStart, uint32_t from, uint32_t to);
    // The array the restructure dialog makes of this one: the new type,
    // shape and filling.  EDIT_NO_MEMORY when the array cannot be made
    // (also when its element count or record size does not fit a record).
    int Restructure(RestructureType type, const std::vector<uint32_t>& shape, RestructureFill fill,
                    EditArray& result) const;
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

private:
    // An array of this type and `shape` whose element i is element
    // from[i] of this one, or the fill where from[i] is negative.
    EditArray Gathered(const std::vector<uint32_t>& shape, const std::vector<int64_t>& from) const;
    // Refusals of a change of rows or columns.
    int RowEditRefusal(bool deleting, std::initializer_list<int> counts) const;

    uint8_t type_ = 7;
    std::vector<uint32_t> shape_;
    std::vector<uint8_t> data_;
    std::vector<Record> items_;
};

// One change of the edited array, as undo puts it back.
enum UndoKind { UNDO_NUMERIC_ELEMENT = 1, UNDO_NESTED_ELEMENT = 2, UNDO_WHOLE_ARRAY = 3 };

struct UndoRecord {
    UndoKind kind = UNDO_WHOLE_ARRAY;
    // The element changed, or the element selected when the whole array
    // changed (selected again by undo).
    uint64_t index = 0;
    bool savedChanged = false;
    double oldValue = 0;              // a numeric element
    Record savedElement;              // an element of a nested array
    std::optional<EditArray> savedArray;  // the whole array
};

// What undo did.
enum class UndoResult { Undone, Nothing, ExpectingNumeric, ExpectingNested };

// The editor's undo records, newest first.  There is no redo.
class EditUndoList {
public:
    // The record of a change of `kind` about to be made at `index` of
    // `array` (changed flag `changed`); none when no memory is left for it
    // even after the list is dropped.
    std::optional<UndoRecord> MakeRecord(UndoKind kind, uint64_t index, const EditArray& array, bool changed);
    // Records the state before a change: false when no memory was left.
    bool PushUndo(UndoKind kind, uint64_t index, const EditArray& array, bool changed);
    void Push(UndoRecord record) { records_.push_back(std::move(record)); }
    // Drops the newest record, of a change that did not happen.
    void DropNewest() { records_.pop_back(); }
    // Puts the newest change back into `array`; `index` and `changed` get
    // the record's element and changed flag.  A record that does not
    // match the array's form is refused and kept.
    UndoResult Undo(EditArray& array, uint64_t& index, bool& changed);
    bool Empty() const { return records_.empty(); }
    size_t Size() const { return records_.size(); }
    const UndoRecord& Newest() const { return records_.back(); }
    void FreeUndoList() { records_.clear(); }

private:
    std::vector<UndoRecord> records_;
};

}  // namespace kovawin
