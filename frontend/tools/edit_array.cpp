/*
 * Reads an array record into an editable value, changes it by cell, row, column, shape or paste,
 * and writes it back as a record. A nested array keeps one complete record per element in items_,
 * while the other types keep packed data in data_; MakeNested and Compact move the elements
 * between the two. Row and column edits build a list of source positions for Gathered and replace
 * the array once the new one is complete. The edits keep no history, so an undo record has to be
 * made from the array before it is changed.
 */
#include "frontend/tools/edit_array.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"

namespace kovawin {

namespace {

uint64_t padded4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

uint64_t element_bytes(uint8_t type) {
    switch (type) {
    case RECORD_FLOAT: return 8;
    case RECORD_CHAR: return 1;
    default: return 4;
    }
}

// Booleans take one bit each in whole 32-bit words, so 33 of them need 8 bytes. The other types
// are rounded up to a multiple of four, so 5 characters also take 8 bytes.
uint64_t data_bytes(uint8_t type, uint64_t n) {
    if (type == RECORD_BOOL) return 4 * ((n + 31) / 32);
    return padded4(element_bytes(type) * n);
}

void append32(Record& r, uint32_t v) {
    for (int k = 0; k < 4; ++k) r.push_back(uint8_t(v >> (8 * k)));
}

// The header and shape of a record of `data` bytes of data, with room
// reserved for the data, which the caller appends.
Record record_header(uint8_t type, const std::vector<uint32_t>& shape, uint64_t data) {
    Record r;
    r.reserve(RECORD_HEADER_BYTES + 4 * shape.size() + data);
    append32(r, 0);
    // The total counts the three header words, the axes and the data: a 2 by 3 integer matrix gets
    // 12 + 8 + 24 = 44. The word after it holds the type in its low half and the byte length of
    // the shape, not the rank, in its high half.
    append32(r, uint32_t(RECORD_HEADER_BYTES + 4 * shape.size() + data));
    append32(r, uint32_t(type) | uint32_t(4 * shape.size()) << 16);
    for (uint32_t axis : shape) append32(r, axis);
    return r;
}

Record record_with_header(uint8_t type, const std::vector<uint32_t>& shape, uint64_t data) {
    Record r = record_header(type, shape, data);
    r.resize(r.size() + data, 0);
    return r;
}

// The field holds the length of the shape in bytes, four for each axis, hence the division.
unsigned rank_of(const uint8_t* r) { return load_le16(r + RECORD_RANK_FIELD) / 4; }
uint32_t axis_of(const uint8_t* r, unsigned a) { return load_le32(r + RECORD_SHAPE + 4 * a); }
const uint8_t* data_of(const uint8_t* r) { return r + RECORD_SHAPE + 4 * rank_of(r); }

// Bits run from the top of each 32-bit word downwards: element 0 is bit 31 of the first word and
// element 33 is bit 30 of the second. set_bit has to use the same order.
bool bit_at(const uint8_t* data, uint64_t i) { return (load_le32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1; }

void set_bit(uint8_t* data, uint64_t i, bool on) {
    uint32_t word = load_le32(data + 4 * (i / 32));
    uint32_t mask = uint32_t(1) << (31 - i % 32);
    store_le32(data + 4 * (i / 32), on ? word | mask : word & ~mask);
}

// The bits pass through an integer and memcpy because the data follows a header of 4-byte words
// and need not be aligned for a double.
double double_at(const uint8_t* p) {
    uint64_t bits = load_le64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void store_double(uint8_t* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    store_le64(p, bits);
}

// A number read from a scalar record of a numeric type.
double scalar_number(const Record& r) {
    const uint8_t* d = data_of(r.data());
    switch (r[RECORD_TYPE]) {
    case RECORD_BOOL: return bit_at(d, 0);
    case RECORD_INT: return int32_t(load_le32(d));
    default: return double_at(d);
    }
}

bool numeric_type(uint8_t type) { return type == RECORD_BOOL || type == RECORD_INT || type == RECORD_FLOAT; }

// The integer a number stands for exactly, if any.
std::optional<int32_t> whole_number(double value) {
    // Written as a negated range test so that a NaN, which fails every comparison, is refused here
    // too. Converting a value outside the range to int32_t would be undefined.
    if (!(value >= INT32_MIN && value <= INT32_MAX)) return std::nullopt;
    int32_t n = int32_t(value);
    if (double(n) != value) return std::nullopt;
    return n;
}

// The record of a typed number: an integer scalar when it is whole.
Record number_record(double value) {
    if (std::optional<int32_t> n = whole_number(value)) return IntegerScalarRecord(*n);
    return FloatScalarRecord(value);
}

bool has_line_break(const uint8_t* codes, uint64_t n) {
    return std::any_of(codes, codes + n, [](uint8_t c) { return c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED; });
}

// The new element count of a shape, none when it does not fit a record.
std::optional<uint64_t> shape_count(const std::vector<uint32_t>& shape) {
    uint64_t n = 1;
    for (uint32_t axis : shape) {
        // Dividing the limit tests the product before it is formed, so n cannot overflow. A zero
        // axis skips the test and makes the count 0, but the axes before it are still held to the
        // limit.
        if (axis != 0 && n > RECORD_SIZE_LIMIT / axis) return std::nullopt;
        n *= axis;
    }
    return n;
}

// Whether a record of `type` and `shape` (`items` bytes of element
// records for a nested one) fits the link's record limit.
bool record_fits(uint8_t type, const std::vector<uint32_t>& shape, uint64_t items) {
    std::optional<uint64_t> n = shape_count(shape);
    if (!n) return false;
    // A nested record has a 4-byte offset for each element in front of the element records, so 10
    // elements cost 40 bytes besides their own sizes.
    uint64_t data = type == RECORD_NESTED ? 4 * *n + items : data_bytes(type, *n);
    return RECORD_HEADER_BYTES + 4 * shape.size() + data <= RECORD_SIZE_LIMIT;
}

// An item's one number (a numeric scalar, or a vector or one-row matrix
// of one element).
std::optional<double> single_number(const Record& item) {
    std::optional<EditArray> a = EditArray::FromRecord(item.data(), item.size());
    if (!a || !a->IsNumeric() || a->Count() != 1 || a->Rank() > 2 || (a->Rank() == 2 && a->Shape()[0] != 1))
        return std::nullopt;
    return a->NumberAt(0);
}

// An item's one character (a scalar, or a vector or one-row matrix of
// one character), blank for anything else.
uint8_t single_character(const Record& item) {
    // Code 0 is also turned into a blank, so a caller cannot tell a missing character from a real
    // blank.
    std::optional<EditArray> a = EditArray::FromRecord(item.data(), item.size());
    if (!a || a->Type() != RECORD_CHAR || a->Count() != 1 || a->Rank() > 2 || (a->Rank() == 2 && a->Shape()[0] != 1) ||
        a->CharacterAt(0) == 0)
        return APL_BLANK;
    return a->CharacterAt(0);
}

Record reference_scalar_record(uint32_t handle) {
    // References and integers both use one 4-byte element, so an integer scalar record only needs
    // its type byte changed.
    Record r = IntegerScalarRecord(int32_t(handle));
    r[RECORD_TYPE] = RECORD_REF;
    return r;
}

}  // namespace

Record IntegerScalarRecord(int32_t value) {
    Record r = record_with_header(RECORD_INT, {}, 4);
    store_le32(r.data() + RECORD_SHAPE, uint32_t(value));
    return r;
}

Record FloatScalarRecord(double value) {
    Record r = record_with_header(RECORD_FLOAT, {}, 8);
    store_double(r.data() + RECORD_SHAPE, value);
    return r;
}

Record BooleanScalarRecord(bool value) {
    Record r = record_with_header(RECORD_BOOL, {}, 4);
    set_bit(r.data() + RECORD_SHAPE, 0, value);
    return r;
}

Record CharScalarRecord(uint8_t code) {
    // The single code still takes a whole word of data; the three bytes after it stay zero.
    Record r = record_with_header(RECORD_CHAR, {}, 4);
    r[RECORD_SHAPE] = code;
    return r;
}

Record CharVectorRecord(const std::string& codes) {
    // The axis holds the exact length and only the data is padded: "abc" gets axis 3 and 4 data
    // bytes. The codes start after that one axis, four bytes past the start of the shape.
    Record r = record_with_header(RECORD_CHAR, {uint32_t(codes.size())}, padded4(codes.size()));
    std::memcpy(r.data() + RECORD_SHAPE + 4, codes.data(), codes.size());
    return r;
}

uint32_t RecordTypeWord(const Record& record) { return ArrayTypeWord(record.data()); }

std::optional<double> ParseCellNumber(const std::string& codes) {
    // Empty text is not a number, so a nested cell stores it as an empty character vector and a
    // numeric array refuses it.
    if (codes.empty() || codes.size() >= NUMBER_TEXT_LIMIT) return std::nullopt;
    std::string text;
    for (uint8_t c : codes) text += c == APL_HIGH_MINUS ? '-' : char(AplToAnsi(c));
    // Only a plain decimal number: the C library would also take names of
    // infinities and hexadecimal forms.
    if (text.find_first_not_of("0123456789+-.eE ") != std::string::npos) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    // Nothing was converted, as with text of blanks only. Blanks after the number are skipped
    // next, and whatever then remains refuses the text: "3 4" stops at the 4 and is no number.
    if (end == begin) return std::nullopt;
    while (*end == ' ') ++end;
    // strtod gives an infinity for a value too large for a double, such as 1e999, and the finite
    // test turns that away.
    if (*end != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string NumberText(double value) {
    std::string codes;
    for (const char* p = FormatFloat(value); *p; ++p) codes += char(AnsiToApl(uint8_t(*p)));
    return codes;
}

// Finds the element shown at a cell of the plane chosen by planes, which holds one subscript for
// each axis before the last two. For shape 2 3 4, plane 1, row 1 and column 2 the result is 1 * 12
// + 1 * 4 + 2 = 18. Negative cells count as 0, and a vector ignores the row.
uint64_t CellToElementIndex(const std::vector<uint32_t>& shape, int row, int column, const std::vector<int>& planes) {
    uint64_t r = uint64_t(std::max(row, 0)), c = uint64_t(std::max(column, 0));
    size_t rank = shape.size();
    if (rank == 0) return 0;
    if (rank == 1) return c;
    uint64_t base = 0, stride = uint64_t(shape[rank - 2]) * shape[rank - 1];
    // Runs from the innermost plane axis outwards; stride starts at the size of one plane and
    // grows by each axis passed. A plane subscript that was not given counts as 0.
    for (size_t k = rank - 2; k-- > 0;) {
        base += uint64_t(k < planes.size() ? planes[k] : 0) * stride;
        stride *= shape[k];
    }
    return r * shape[rank - 1] + c + base;
}

std::string ElementIndexText(const std::vector<uint32_t>& shape, uint64_t element, int origin) {
    if (shape.empty()) return {};
    std::vector<uint64_t> subscripts(shape.size());
    // Takes the subscripts off from the last axis backwards: element 18 of shape 2 3 4 gives 2,
    // then 1, then 1, which with origin 1 reads [2;2;3]. An array with a zero axis has no element
    // to name, so the text is empty.
    for (size_t a = shape.size(); a-- > 0;) {
        if (shape[a] == 0) return {};
        subscripts[a] = element % shape[a];
        element /= shape[a];
    }
    std::string text = "[";
    for (size_t a = 0; a < subscripts.size(); ++a)
        text += std::to_string(subscripts[a] + uint64_t(origin)) + (a + 1 < subscripts.size() ? ";" : "]");
    return text;
}

// Labels one tab at the given level of the plane axes; outer must hold a subscript for each level
// before it. Rank 4, level 1, outer 2, index 0 and origin 1 give [3;1;;], where the axes still
// open are left blank.
std::string PlaneTabLabel(unsigned rank, const std::vector<int>& outer, int level, int index, int origin) {
    std::string text = "[";
    for (int j = 0; j < level; ++j) text += std::to_string(outer[size_t(j)] + origin) + ";";
    text += std::to_string(index + origin);
    for (unsigned j = unsigned(level) + 1; j < rank; ++j) text += ";";
    return text + "]";
}

// A nested element matches no case and gets no prefix, so it is described by its shape alone.
std::string ElementKindText(const Record& element) {
    const uint8_t* r = element.data();
    std::string prefix;
    switch (r[RECORD_TYPE]) {
    case RECORD_BOOL:
    case RECORD_INT:
    case RECORD_FLOAT: prefix = "Numeric "; break;
    case RECORD_CHAR: prefix = "Character "; break;
    case RECORD_REF: prefix = "Object ref, "; break;
    default: break;
    }
    unsigned rank = rank_of(r);
    if (rank == 0) return prefix + "Scalar";
    if (rank == 1) return prefix + (axis_of(r, 0) == 0 ? "Empty Vector" : "Vector, length = " + std::to_string(axis_of(r, 0)));
    if (rank == 2) return prefix + "Matrix, " + std::to_string(axis_of(r, 0)) + " x " + std::to_string(axis_of(r, 1));
    return prefix + "Rank " + std::to_string(rank);
}

std::optional<EditArray> EditArray::FromRecord(const uint8_t* record, uint64_t bytes) {
    // The header length is tested first, then the whole record is checked, so the reads of axes,
    // offsets and item lengths below rest on a record that passed.
    if (!record || bytes < RECORD_HEADER_BYTES || check_array_record(record, bytes) != nullptr) return std::nullopt;
    EditArray a;
    a.type_ = record[RECORD_TYPE];
    if (!numeric_type(a.type_) && a.type_ != RECORD_CHAR && a.type_ != RECORD_REF && a.type_ != RECORD_NESTED)
        return std::nullopt;
    for (unsigned k = 0; k < rank_of(record); ++k) a.shape_.push_back(axis_of(record, k));
    uint64_t n = a.Count();
    const uint8_t* data = data_of(record);
    if (a.type_ == RECORD_NESTED) {
        a.items_.reserve(n);
        for (uint64_t i = 0; i < n; ++i) {
            // The table holds offsets from the start of the whole record, not from the data. Each
            // item carries its own total length, and its bytes are copied, so the array does not
            // depend on the caller's buffer.
            const uint8_t* item = record + load_le32(data + 4 * i);
            a.items_.emplace_back(item, item + load_le32(item + RECORD_TOTAL));
        }
    } else {
        a.data_.assign(data, data + data_bytes(a.type_, n));
    }
    return a;
}

// The data is appended once to the header, never zeroed first: on a large
// array the record is built in one pass over fresh memory.
Record EditArray::ToRecord() const {
    uint64_t n = Count();
    if (type_ != RECORD_NESTED) {
        uint64_t bytes = data_bytes(type_, n);
        Record r = record_header(type_, shape_, bytes);
        uint64_t data = r.size();
        r.insert(r.end(), data_.begin(), data_.end());
        r.resize(data + bytes, 0);
        return r;
    }
    uint64_t total = 4 * n;
    // The item sizes are added up first so that record_header can write the final length and
    // reserve all the room once.
    for (const Record& item : items_) total += item.size();
    Record r = record_header(type_, shape_, total);
    uint64_t table = r.size();
    r.resize(table + 4 * n, 0);
    for (uint64_t i = 0; i < n; ++i) {
        // The current size of the record is the place where the next item will begin, so the
        // offset has to be stored before the item is appended.
        store_le32(r.data() + table + 4 * i, uint32_t(r.size()));
        r.insert(r.end(), items_[i].begin(), items_[i].end());
    }
    return r;
}

uint64_t EditArray::Count() const {
    // A scalar has no axes and keeps the starting 1; one zero axis makes the count 0. The product
    // is not checked here, so a new shape has to pass shape_count or a size test before it is
    // taken over.
    uint64_t n = 1;
    for (uint32_t axis : shape_) n *= axis;
    return n;
}

bool EditArray::IsNumeric() const { return numeric_type(type_); }

bool EditArray::HasZeroAxis() const { return std::find(shape_.begin(), shape_.end(), 0u) != shape_.end(); }

// Only for numeric arrays: any type other than boolean or integer is read as 8-byte floats. The
// index is not checked.
double EditArray::NumberAt(uint64_t i) const {
    switch (type_) {
    case RECORD_BOOL: return bit_at(data_.data(), i);
    case RECORD_INT: return int32_t(load_le32(data_.data() + 4 * i));
    default: return double_at(data_.data() + 8 * i);
    }
}

uint32_t EditArray::HandleAt(uint64_t i) const { return load_le32(data_.data() + 4 * i); }

Record EditArray::ElementRecord(uint64_t i) const {
    switch (type_) {
    case RECORD_NESTED: return items_[i];
    case RECORD_BOOL: return BooleanScalarRecord(NumberAt(i) != 0);
    case RECORD_INT: return IntegerScalarRecord(int32_t(NumberAt(i)));
    case RECORD_FLOAT: return FloatScalarRecord(NumberAt(i));
    case RECORD_CHAR: return CharScalarRecord(data_[i]);
    default: return reference_scalar_record(HandleAt(i));
    }
}

// Stores a number and widens the whole array when its type cannot hold it. A boolean array given 5
// becomes integer, and given 2.5 it becomes float; an integer array given 2.5 becomes float. The
// type is never narrowed again, so a float array stores 3 as a float.
int EditArray::SetNumericElement(double value, uint64_t i) {
    if (!IsNumeric()) return EDIT_DOMAIN;
    std::optional<int32_t> whole = whole_number(value);
    if (type_ == RECORD_BOOL && whole && (*whole == 0 || *whole == 1)) {
        set_bit(data_.data(), i, *whole == 1);
        return EDIT_DONE;
    }
    if (type_ == RECORD_BOOL) Widen(whole ? RECORD_INT : RECORD_FLOAT);
    if (type_ == RECORD_INT && !whole) Widen(RECORD_FLOAT);
    // The integer case has a whole number by now, because the line before has turned the array to
    // float for any other value.
    if (type_ == RECORD_INT) store_le32(data_.data() + 4 * i, uint32_t(*whole));
    else store_double(data_.data() + 8 * i, value);
    return EDIT_DONE;
}

int EditArray::Widen(uint8_t type) {
    // The last test refuses a step to the same or a narrower type, which relies on the type codes
    // rising from boolean to integer to float.
    if ((type_ != RECORD_BOOL && type_ != RECORD_INT) || (type != RECORD_INT && type != RECORD_FLOAT) || type <= type_)
        return EDIT_DOMAIN;
    uint64_t n = Count();
    std::vector<uint8_t> wider(data_bytes(type, n), 0);
    for (uint64_t i = 0; i < n; ++i) {
        double v = NumberAt(i);
        if (type == RECORD_INT) store_le32(wider.data() + 4 * i, uint32_t(int32_t(v)));
        else store_double(wider.data() + 8 * i, v);
    }
    // NumberAt reads data_ according to type_, so both are replaced only after the last element
    // has been converted. An allocation that fails earlier leaves the array as it was.
    data_ = std::move(wider);
    type_ = type;
    return EDIT_DONE;
}

int EditArray::MakeNested() {
    // Reference arrays are refused, and so are arrays already nested, so callers test for a nested
    // array before they call this.
    if (!IsNumeric() && type_ != RECORD_CHAR) return EDIT_DOMAIN;
    uint64_t n = Count();
    items_.clear();
    items_.reserve(n);
    // Booleans become integer scalars here, unlike in ElementRecord, which keeps their type. data_
    // and type_ still describe the old array while the loop reads it, so they change afterwards.
    for (uint64_t i = 0; i < n; ++i)
        items_.push_back(type_ == RECORD_CHAR    ? CharScalarRecord(data_[i])
                         : type_ == RECORD_FLOAT ? FloatScalarRecord(NumberAt(i))
                                                 : IntegerScalarRecord(int32_t(NumberAt(i))));
    data_.clear();
    type_ = RECORD_NESTED;
    return EDIT_DONE;
}

// The array has to be nested already, since items_ is empty for the other types. The element
// replaces the old one whole, whatever its size.
void EditArray::SetItem(uint64_t i, Record element) { items_[i] = std::move(element); }

// Turns a nested array into a simple one when its elements are all character scalars or all
// numeric scalars. The elements 1, 2 and 2.5 give a float array; a character beside a number, a
// vector or a reference leaves the array nested and unchanged.
void EditArray::Compact() {
    if (type_ != RECORD_NESTED) return;
    uint64_t n = Count();
    // Without elements there is no type to find, so an empty nested array becomes an empty integer
    // array of the same shape.
    if (n == 0) {
        type_ = RECORD_INT;
        items_.clear();
        return;
    }
    uint8_t common = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* r = items_[i].data();
        uint8_t t = r[RECORD_TYPE];
        if (rank_of(r) != 0) return;
        if (i == 0) {
            if (t == RECORD_NESTED || t == RECORD_REF) return;
            common = t;
        } else if (common == RECORD_CHAR && t == RECORD_CHAR) {
        } else if (numeric_type(common) && numeric_type(t)) {
            // The greater type code is the wider number type, so one float among integers makes
            // the whole result float.
            common = std::max(common, t);
        } else {
            return;
        }
    }
    // The result is never boolean: elements that are all boolean are stored as integers.
    if (common == RECORD_BOOL) common = RECORD_INT;
    std::vector<uint8_t> data(data_bytes(common, n), 0);
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* d = data_of(items_[i].data());
        if (common == RECORD_CHAR) data[i] = d[0];
        else if (common == RECORD_INT) store_le32(data.data() + 4 * i, uint32_t(int32_t(scalar_number(items_[i]))));
        else store_double(data.data() + 8 * i, scalar_number(items_[i]));
    }
    items_.clear();
    data_ = std::move(data);
    type_ = common;
}

// Gives the text a cell can show and edit in place, none when the element has to be edited as an
// array of its own. That is the case for a matrix, a numeric vector, a nested or reference
// element, and a character vector that is too long or has a line break.
std::optional<std::string> EditArray::CellText(uint64_t i) const {
    if (IsNumeric()) return NumberText(NumberAt(i));
    if (type_ != RECORD_NESTED) return std::nullopt;
    const Record& item = items_[i];
    const uint8_t* d = data_of(item.data());
    // The word holds type and rank together, so it equals RECORD_CHAR only for a character scalar,
    // and its low byte alone is the type.
    uint32_t word = RecordTypeWord(item);
    if (numeric_type(uint8_t(word)) && rank_of(item.data()) == 0) return NumberText(scalar_number(item));
    if (word == RECORD_CHAR) return std::string(1, char(d[0]));
    if (word == CHAR_VECTOR_WORD) {
        uint64_t n = axis_of(item.data(), 0);
        if (n <= CELL_TEXT_LIMIT && !has_line_break(d, n)) return std::string(reinterpret_cast<const char*>(d), n);
    }
    return std::nullopt;
}

// Tests whether there is a text, not whether it has characters: an empty character vector can be
// edited.
bool EditArray::CellEditable(uint64_t i) const { return IsNumeric() || (type_ == RECORD_NESTED && CellText(i)); }

CellStore EditArray::StoreCellText(uint64_t i, const std::string& codes) {
    std::optional<double> number = ParseCellNumber(codes);
    if (IsNumeric()) {
        if (!number) return CellStore::NotANumber;
        SetNumericElement(*number, i);
        return CellStore::Stored;
    }
    if (type_ != RECORD_NESTED) return CellStore::NeedsElementEdit;
    // Text that reads as a number becomes one even where the cell held characters. A single
    // character stays a scalar only if the cell held a character scalar before; otherwise "a" is
    // stored as a vector of length 1, and cleared text as an empty vector.
    if (number) items_[i] = number_record(*number);
    else if (codes.size() == 1 && RecordTypeWord(items_[i]) == RECORD_CHAR) items_[i] = CharScalarRecord(uint8_t(codes[0]));
    else items_[i] = CharVectorRecord(codes);
    return CellStore::Stored;
}

int EditArray::ReplaceElement(uint64_t i, const Record& value) {
    bool simple_number = numeric_type(value[RECORD_TYPE]) && rank_of(value.data()) == 0;
    // A numeric scalar put into a numeric array goes in directly, widening it if needed. Any other
    // value first makes the array nested, so one text stored in an integer array turns all its
    // elements into item records.
    if (type_ != RECORD_NESTED && simple_number && IsNumeric()) return SetNumericElement(scalar_number(value), i);
    if (type_ != RECORD_NESTED && MakeNested() != EDIT_DONE) return EDIT_DOMAIN;
    items_[i] = value;
    return EDIT_DONE;
}

// Finds the element of target that has the same subscripts as element index of source, -1 if there
// is none. The shapes are matched at their last axes. For source 2 3 and target 2 2, index 4 has
// subscripts 1 1 and gives 1 * 2 + 1 = 3, while index 5 has subscripts 1 2 and falls outside.
// Restructure passes the new shape as source and the old one as target.
int64_t MapIndexToShape(uint64_t index, const std::vector<uint32_t>& source, const std::vector<uint32_t>& target) {
    if (target.empty()) return index == 0 ? 0 : -1;
    if (source.empty()) return std::find(target.begin(), target.end(), 0u) == target.end() ? 0 : -1;
    std::vector<uint64_t> subscripts(source.size());
    for (size_t a = source.size(); a-- > 0;) {
        if (source[a] == 0) return -1;
        subscripts[a] = index % source[a];
        index /= source[a];
    }
    // Source axis a meets target axis a + shift; target axes before the
    // first one met are read at 0.
    int64_t shift = int64_t(target.size()) - int64_t(source.size());
    uint64_t result = 0;
    for (size_t t = 0; t < target.size(); ++t) {
        int64_t a = int64_t(t) - shift;
        uint64_t s = a >= 0 ? subscripts[size_t(a)] : 0;
        if (s >= target[t]) return -1;
        result = result * target[t] + s;
    }
    // When source has more axes than target, only the planes at 0 on those extra axes match. A
    // vector taken into 2 rows thus fills the first row, and the second gets -1.
    for (int64_t a = 0; a < -shift; ++a)
        if (subscripts[size_t(a)] != 0) return -1;
    return int64_t(result);
}

std::vector<uint32_t> ProposedShape(const std::vector<uint32_t>& current, unsigned rank) {
    std::vector<uint32_t> shape(rank, 1);
    // Axes are matched from the last one, as in MapIndexToShape, so Take starts from a matching
    // shape. Shape 2 3 4 at rank 2 proposes 3 4, and shape 5 at rank 3 proposes 1 1 5.
    int64_t shift = int64_t(current.size()) - int64_t(rank);
    for (unsigned k = 0; k < rank; ++k)
        if (int64_t(k) + shift >= 0) shape[k] = current[size_t(int64_t(k) + shift)];
    return shape;
}

std::pair<const char*, const char*> FillChoiceTexts(RestructureType type) {
    switch (type) {
    case RESTRUCTURE_CHARACTER: return {"All blanks", "Current contents, then blanks (Take)"};
    case RESTRUCTURE_NUMERIC: return {"All zeroes", "Current contents, then zeroes (Take)"};
    case RESTRUCTURE_REFERENCE: return {"All null objects", "Current contents, then null objects (Take)"};
    default: return {"All empty strings", "Current contents, then empty strings (Take)"};
    }
}

// Returns null when there is nothing to warn of: a change within the same kind, or one to nested,
// where each element can be kept as an item.
const char* RestructureWarning(uint8_t current, RestructureType type) {
    if (numeric_type(current)) {
        if (type == RESTRUCTURE_CHARACTER)
            return "Converting numeric array to character - all existing data will be replaced with blanks.";
        if (type == RESTRUCTURE_REFERENCE)
            return "Converting numeric array to object references - all existing data will be replaced with null "
                   "objects.";
    } else if (current == RECORD_CHAR) {
        if (type == RESTRUCTURE_NUMERIC)
            return "Converting character array to numeric - all existing data will be replaced with zeroes.";
        if (type == RESTRUCTURE_REFERENCE)
            return "Converting character array to object references - all existing data will be replaced with null "
                   "objects.";
    } else if (current == RECORD_REF) {
        if (type == RESTRUCTURE_NUMERIC)
            return "Converting object array to numeric - all existing data will be replaced with zeroes.";
        if (type == RESTRUCTURE_CHARACTER)
            return "Converting object array to character - all existing data will be replaced with blanks.";
    } else if (current == RECORD_NESTED) {
        if (type == RESTRUCTURE_NUMERIC)
            return "Converting nested array to numeric - elements which are not single numbers will be replaced with "
                   "zeroes.";
        if (type == RESTRUCTURE_REFERENCE)
            return "Converting nested array to object references - elements which are not scalar object references "
                   "will be replaced with null objects.";
        if (type == RESTRUCTURE_CHARACTER)
            return "Converting nested array to character - elements which are not single characters will be "
                   "replaced with blanks.";
    }
    return nullptr;
}

// With Columns this lets the row and column edits treat lower ranks as matrices: a scalar is 1 by
// 1 and a vector is one row. Above rank 2 both give the size of one plane.
uint32_t EditArray::Rows() const { return Rank() < 2 ? 1 : shape_[Rank() - 2]; }

uint32_t EditArray::Columns() const { return Rank() == 0 ? 1 : shape_[Rank() - 1]; }

// Builds an array of the same type in which element i comes from position from[i]; from needs one
// entry for each element of shape. An entry of -1 gives the fill: zero, a zero handle or, in a
// nested array, an empty character vector. This array is only read, so callers can assign the
// result back to it.
EditArray EditArray::Gathered(const std::vector<uint32_t>& shape, const std::vector<int64_t>& from) const {
    EditArray a;
    a.type_ = type_;
    a.shape_ = shape;
    uint64_t n = from.size();
    if (type_ == RECORD_NESTED) {
        a.items_.reserve(n);
        for (int64_t j : from) a.items_.push_back(j >= 0 ? items_[uint64_t(j)] : CharVectorRecord(""));
        return a;
    }
    a.data_.assign(data_bytes(type_, n), 0);
    uint64_t width = element_bytes(type_);
    for (uint64_t i = 0; i < n; ++i) {
        if (from[i] < 0) continue;
        uint64_t j = uint64_t(from[i]);
        if (type_ == RECORD_BOOL) set_bit(a.data_.data(), i, bit_at(data_.data(), j));
        else std::memcpy(a.data_.data() + width * i, data_.data() + width * j, width);
    }
    return a;
}

int EditArray::RowEditRefusal(bool deleting, std::initializer_list<int> counts) const {
    if (Rank() > 2) return EDIT_RANK;
    if (std::any_of(counts.begin(), counts.end(), [](int c) { return c < 0; })) return EDIT_NONCE;
    // Character arrays are refused for both edits, while reference arrays are refused for deletion
    // only.
    if (type_ == RECORD_CHAR || (deleting && type_ == RECORD_REF)) return EDIT_NONCE;
    return EDIT_DONE;
}

int EditArray::DeleteRowsOrColumns(int position, int count, bool columns) {
    if (int refused = RowEditRefusal(true, {count}); refused != EDIT_DONE) return refused;
    if (count == 0) return EDIT_DONE;
    uint32_t rows = Rows(), cols = Columns();
    // The range from position on must lie within the axis, because the new extent is an unsigned
    // difference. The result has two axes even when the array was a scalar or a vector.
    uint32_t first = uint32_t(position), gone = uint32_t(count);
    std::vector<uint32_t> shape = {columns ? rows : rows - gone, columns ? cols - gone : cols};
    try {
        std::vector<int64_t> from;
        from.reserve(uint64_t(shape[0]) * shape[1]);
        for (uint32_t r = 0; r < rows; ++r) {
            if (!columns && r >= first && r < first + gone) continue;
            // Keeps the old positions that survive, in order: with 4 columns and column 1 deleted,
            // the first row lists 0, 2, 3.
            for (uint32_t c = 0; c < cols; ++c)
                if (!columns || c < first || c >= first + gone) from.push_back(int64_t(uint64_t(r) * cols + c));
        }
        *this = Gathered(shape, from);
    } catch (const std::bad_alloc&) {
        return EDIT_NO_MEMORY;
    }
    return EDIT_DONE;
}

int EditArray::InsertRowsOrColumns(int row, int rowCount, int column, int columnCount) {
    if (int refused = RowEditRefusal(false, {rowCount, columnCount}); refused != EDIT_DONE) return refused;
    if (rowCount == 0 && columnCount == 0) return EDIT_DONE;
    uint32_t rows = Rows(), cols = Columns();
    // The sums are made in 64 bits so that they cannot wrap. The values capped for shape are not
    // used when a sum is too large, as the test below then refuses the edit.
    uint64_t newRows = uint64_t(rows) + uint32_t(rowCount), newCols = uint64_t(cols) + uint32_t(columnCount);
    std::vector<uint32_t> shape = {uint32_t(std::min<uint64_t>(newRows, UINT32_MAX)),
                                   uint32_t(std::min<uint64_t>(newCols, UINT32_MAX))};
    // An element record of a nested array is at least an empty vector.
    if (newRows > UINT32_MAX || newCols > UINT32_MAX ||
        !record_fits(type_, shape, type_ == RECORD_NESTED ? 16 * newRows * newCols : 0))
        return EDIT_NO_MEMORY;
    // A position past the end is moved to the end, so the new rows or columns are appended.
    uint32_t r0 = uint32_t(std::clamp(row, 0, int(std::min<uint32_t>(rows, INT32_MAX))));
    uint32_t c0 = uint32_t(std::clamp(column, 0, int(std::min<uint32_t>(cols, INT32_MAX))));
    try {
        std::vector<int64_t> from;
        from.reserve(newRows * newCols);
        for (uint64_t r = 0; r < newRows; ++r) {
            // Cells in a new row or new column get -1, and those after the gap are read from where
            // they were. One row inserted at 1 in a 2 by 3 array lists 0 1 2, then three times -1,
            // then 3 4 5. Within a new row oldRow may wrap, but it is not used there.
            bool newRow = r >= r0 && r < r0 + uint32_t(rowCount);
            uint64_t oldRow = r < r0 ? r : r - uint32_t(rowCount);
            for (uint64_t c = 0; c < newCols; ++c) {
                bool newColumn = c >= c0 && c < c0 + uint32_t(columnCount);
                uint64_t oldColumn = c < c0 ? c : c - uint32_t(columnCount);
                from.push_back(newRow || newColumn ? -1 : int64_t(oldRow * cols + oldColumn));
            }
        }
        *this = Gathered(shape, from);
    } catch (const std::bad_alloc&) {
        return EDIT_NO_MEMORY;
    }
    return EDIT_DONE;
}

// Moves one row within the plane that starts at planeStart and leaves the other planes alone.
// False means that nothing was changed.
bool EditArray::MoveRow(uint64_t planeStart, uint32_t from, uint32_t to) {
    uint32_t rows = Rows(), cols = Columns();
    if (Rank() == 0 || from == to || from >= rows || to >= rows) return false;
    std::vector<int64_t> source(Count());
    for (uint64_t i = 0; i < source.size(); ++i) source[i] = int64_t(i);
    std::vector<uint32_t> order(rows);
    for (uint32_t r = 0; r < rows; ++r) order[r] = r;
    // The row is taken out before it is put back, so it ends at index to of the finished order.
    // With 4 rows, moving 0 to 2 gives 1 2 0 3.
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            source[planeStart + uint64_t(r) * cols + c] = int64_t(planeStart + uint64_t(order[r]) * cols + c);
    *this = Gathered(shape_, source);
    return true;
}

bool EditArray::MoveColumn(uint64_t planeStart, uint32_t from, uint32_t to) {
    uint32_t rows = Rows(), cols = Columns();
    if (Rank() == 0 || from == to || from >= cols || to >= cols) return false;
    std::vector<int64_t> source(Count());
    for (uint64_t i = 0; i < source.size(); ++i) source[i] = int64_t(i);
    // The same order is applied to each row of the plane. With 4 columns, moving 3 to 1 gives 0 3
    // 1 2.
    std::vector<uint32_t> order(cols);
    for (uint32_t c = 0; c < cols; ++c) order[c] = c;
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            source[planeStart + uint64_t(r) * cols + c] = int64_t(planeStart + uint64_t(r) * cols + order[c]);
    *this = Gathered(shape_, source);
    return true;
}

int EditArray::Restructure(RestructureType type, const std::vector<uint32_t>& shape, RestructureFill fill,
                           EditArray& result) const {
    std::optional<uint64_t> count = shape_count(shape);
    if (!count) return EDIT_NO_MEMORY;
    uint64_t m = *count, n = Count();
    // A numeric result keeps the type of a numeric array. From characters, references or items it
    // is float, since single numbers found in items may have fractions; with an empty fill there
    // is nothing to keep and integers will do.
    uint8_t t = type == RESTRUCTURE_CHARACTER   ? uint8_t(RECORD_CHAR)
                : type == RESTRUCTURE_REFERENCE ? uint8_t(RECORD_REF)
                : type == RESTRUCTURE_NESTED    ? uint8_t(RECORD_NESTED)
                : fill == FILL_EMPTY            ? uint8_t(RECORD_INT)
                : IsNumeric()                   ? type_
                                                : uint8_t(RECORD_FLOAT);
    // Every element record of a nested array is at least an empty vector.
    if (!record_fits(t, shape, t == RECORD_NESTED ? 16 * m : 0)) return EDIT_NO_MEMORY;
    try {
        // from holds the old element for each new one, -1 for the fill. Take matches subscripts,
        // while the remaining fill repeats the elements in order: 2 elements spread over 5 places
        // give 0 1 0 1 0. An empty array has nothing to repeat and stays at -1.
        std::vector<int64_t> from(m, -1);
        if (fill != FILL_EMPTY)
            for (uint64_t i = 0; i < m; ++i)
                from[i] = fill == FILL_TAKE ? MapIndexToShape(i, shape, shape_) : n ? int64_t(i % n) : -1;
        // The earlier size test used the least an element can need; this one uses real item sizes.
        // For other elements 20 bytes is enough: a float scalar has 12 of header and 8 of data,
        // and the other scalars and the empty vector take 16.
        uint64_t items = 0;
        if (t == RECORD_NESTED)
            for (int64_t j : from) items += j >= 0 && type_ == RECORD_NESTED ? items_[uint64_t(j)].size() : 20;
        if (!record_fits(t, shape, items)) return EDIT_NO_MEMORY;
        EditArray a;
        a.type_ = t;
        a.shape_ = shape;
        if (t == RECORD_NESTED) a.items_.reserve(m);
        else a.data_.assign(data_bytes(t, m), t == RECORD_CHAR ? APL_BLANK : 0);
        for (uint64_t i = 0; i < m; ++i) {
            int64_t j = from[i];
            if (t == RECORD_NESTED) {
                a.items_.push_back(j >= 0 ? ElementRecord(uint64_t(j)) : CharVectorRecord(""));
                continue;
            }
            // The buffer was filled with blanks or zeroes beforehand, so places without a source
            // need no work.
            if (j < 0) continue;
            uint64_t k = uint64_t(j);
            switch (t) {
            // The boolean and integer cases are reached only when this array has that same type,
            // because an integer result of an empty fill has no sources.
            case RECORD_BOOL: set_bit(a.data_.data(), i, NumberAt(k) != 0); break;
            case RECORD_INT: store_le32(a.data_.data() + 4 * i, uint32_t(int32_t(NumberAt(k)))); break;
            case RECORD_FLOAT: {
                std::optional<double> v = IsNumeric()              ? std::optional<double>(NumberAt(k))
                                          : type_ == RECORD_NESTED ? single_number(items_[k])
                                                                   : std::nullopt;
                store_double(a.data_.data() + 8 * i, v.value_or(0));
                break;
            }
            case RECORD_CHAR:
                if (type_ == RECORD_CHAR) a.data_[i] = data_[k];
                else if (type_ == RECORD_NESTED) a.data_[i] = single_character(items_[k]);
                break;
            default:
                // A nested element counts only if it is a scalar reference; for anything else the
                // handle stays zero, the null object.
                if (type_ == RECORD_REF) store_le32(a.data_.data() + 4 * i, HandleAt(k));
                else if (type_ == RECORD_NESTED && RecordTypeWord(items_[k]) == RECORD_REF)
                    store_le32(a.data_.data() + 4 * i, load_le32(data_of(items_[k].data())));
                break;
            }
        }
        // result is written only here, so a refusal or failed allocation leaves the caller's array
        // untouched.
        result = std::move(a);
    } catch (const std::bad_alloc&) {
        return EDIT_NO_MEMORY;
    }
    return EDIT_DONE;
}

std::optional<UndoRecord> EditUndoList::MakeRecord(UndoKind kind, uint64_t index, const EditArray& array,
                                                   bool changed) {
    // If memory runs out, the older undo records are freed and the copy is tried once more. None
    // means that the second try failed too, and by then the history is gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            UndoRecord r;
            r.kind = kind;
            r.index = index;
            r.savedChanged = changed;
            if (kind == UNDO_NUMERIC_ELEMENT) r.oldValue = array.NumberAt(index);
            else if (kind == UNDO_NESTED_ELEMENT) r.savedElement = array.ItemAt(index);
            else r.savedArray = array;
            return r;
        } catch (const std::bad_alloc&) {
            // The history goes before the change is given up.
            FreeUndoList();
        }
    }
    return std::nullopt;
}

bool EditUndoList::PushUndo(UndoKind kind, uint64_t index, const EditArray& array, bool changed) {
    std::optional<UndoRecord> r = MakeRecord(kind, index, array, changed);
    if (!r) return false;
    Push(std::move(*r));
    return true;
}

// Takes back the newest change. If the array no longer has the kind the record expects, the record
// stays on the list and neither the array, index nor changed is altered.
UndoResult EditUndoList::Undo(EditArray& array, uint64_t& index, bool& changed) {
    if (records_.empty()) return UndoResult::Nothing;
    UndoRecord& r = records_.back();
    switch (r.kind) {
    case UNDO_NUMERIC_ELEMENT:
        if (!array.IsNumeric()) return UndoResult::ExpectingNumeric;
        // Only the value returns, not the type: an integer array widened to float by 2.5 stays
        // float after the old 3 is put back.
        array.SetNumericElement(r.oldValue, r.index);
        break;
    case UNDO_NESTED_ELEMENT:
        if (array.Type() != RECORD_NESTED) return UndoResult::ExpectingNested;
        array.SetItem(r.index, std::move(r.savedElement));
        break;
    case UNDO_WHOLE_ARRAY: array = std::move(*r.savedArray); break;
    }
    // r refers to the last record, so its fields are read before pop_back destroys it.
    index = r.index;
    changed = r.savedChanged;
    records_.pop_back();
    return UndoResult::Undone;
}

// Enlarges an array of rank 2 or less to at least the given size and never shrinks it. If it is
// already large enough it keeps its rank; otherwise a scalar or vector becomes a matrix.
int EditArray::grow_to_shape(uint32_t rows, uint32_t columns) {
    if (Rank() > 2) return EDIT_DOMAIN;
    uint32_t old_rows = Rows(), old_columns = Columns();
    if (rows <= old_rows && columns <= old_columns) return EDIT_DONE;
    rows = std::max(rows, old_rows);
    columns = std::max(columns, old_columns);
    uint64_t n = uint64_t(rows) * columns;
    uint64_t bytes = RECORD_HEADER_BYTES + 8;
    if (type_ == RECORD_NESTED) {
        // Each added cell of a nested array costs its offset and an empty vector; the existing
        // items are counted at their own sizes.
        bytes += 4 * n + (n - uint64_t(old_rows) * old_columns) * CharVectorRecord("").size();
        for (const Record& item : items_) bytes += item.size();
    } else {
        bytes += data_bytes(type_, n);
    }
    if (bytes > RECORD_SIZE_LIMIT) return EDIT_LIMIT;
    // Both buffers are filled completely before any item is moved out of items_, so running out of
    // memory here leaves the old array whole.
    std::vector<uint8_t> data;
    std::vector<Record> items;
    if (type_ == RECORD_NESTED) items.assign(n, CharVectorRecord(""));
    else data.assign(data_bytes(type_, n), type_ == RECORD_CHAR ? APL_BLANK : 0);
    uint64_t size = element_bytes(type_);
    for (uint64_t r = 0; r < old_rows; ++r)
        for (uint64_t c = 0; c < old_columns; ++c) {
            // The row length changes, so each element gets a new position: growing 2 by 2 to 3 by
            // 3 moves the element at row 1, column 0 from 2 to 3.
            uint64_t from = r * old_columns + c, to = r * columns + c;
            if (type_ == RECORD_NESTED) items[to] = std::move(items_[from]);
            else if (type_ == RECORD_BOOL) set_bit(data.data(), to, bit_at(data_.data(), from));
            else std::memcpy(data.data() + size * to, data_.data() + size * from, size);
        }
    shape_ = {rows, columns};
    data_ = std::move(data);
    items_ = std::move(items);
    return EDIT_DONE;
}

// Writes source over the cells from row and column on, enlarging the array where its rank allows.
// Above rank 2 the part beyond the plane is dropped and the outcome is Cut.
PasteOutcome EditArray::PasteArray(const EditArray& source, int row, int column, const std::vector<int>& planes) {
    if (source.Rank() > 2) return PasteOutcome::RankTooHigh;
    if (source.Type() == RECORD_REF) return PasteOutcome::WrongType;
    bool text = source.Type() == RECORD_CHAR;
    uint32_t rows = source.Rows(), line = source.Columns();
    // Each row of a character source fills one cell as a character vector, so a 2 by 5 text takes
    // two cells, one below the other.
    uint32_t columns = text ? 1 : line;
    uint64_t top = uint64_t(std::max(row, 0)), left = uint64_t(std::max(column, 0));
    // The array may already have grown when a later step is refused, so this copy is put back on
    // those paths.
    EditArray before = *this;
    PasteOutcome outcome = PasteOutcome::Pasted;
    if (top + rows > Rows() || left + columns > Columns()) {
        if (Rank() > 2) outcome = PasteOutcome::Cut;
        else if (top + rows > UINT32_MAX || left + columns > UINT32_MAX ||
                 grow_to_shape(uint32_t(top + rows), uint32_t(left + columns)) != EDIT_DONE)
            return PasteOutcome::NoRoom;
    }
    // Text and nested items need an array of items, so the whole array is converted before the
    // first cell is written. A reference array cannot be converted and ends here.
    if ((text || source.Type() == RECORD_NESTED) && type_ != RECORD_NESTED && MakeNested() != EDIT_DONE) {
        *this = std::move(before);
        return PasteOutcome::NotNested;
    }
    uint64_t plane_rows = Rows(), plane_columns = Columns();
    for (uint64_t i = 0; i < rows && top + i < plane_rows; ++i)
        for (uint64_t j = 0; j < columns && left + j < plane_columns; ++j) {
            uint64_t element = CellToElementIndex(shape_, int(top + i), int(left + j), planes);
            uint64_t from = i * columns + j;
            if (type_ == RECORD_NESTED) {
                // Text takes the line characters of row i, an item is copied as it is, and a
                // number is wrapped as a scalar, an integer one when it is whole.
                items_[element] = text ? CharVectorRecord(std::string(source.data_.begin() + i * line,
                                                                      source.data_.begin() + (i + 1) * line))
                                  : source.Type() == RECORD_NESTED ? source.items_[from]
                                                                   : number_record(source.NumberAt(from));
            } else if (SetNumericElement(source.NumberAt(from), element) != EDIT_DONE) {
                *this = std::move(before);
                return PasteOutcome::NotStored;
            }
        }
    return outcome;
}

// Copies the cells of one plane, with right and bottom included, into a matrix record. An empty
// selection gives none, and so does a character or reference array. The cells must lie inside the
// array, as only the lower bounds are tested.
std::optional<Record> EditArray::ClipboardBlock(int left, int top, int right, int bottom,
                                                const std::vector<int>& planes) const {
    if (right < left || top > bottom || left < 0 || top < 0) return std::nullopt;
    if (!IsNumeric() && type_ != RECORD_NESTED) return std::nullopt;
    uint32_t rows = uint32_t(bottom + 1 - top), columns = uint32_t(right + 1 - left);
    uint64_t n = uint64_t(rows) * columns;
    std::vector<uint64_t> elements;
    elements.reserve(n);
    for (uint32_t r = 0; r < rows; ++r) {
        // Columns are the last axis, so the cells of a row lie next to each other and only the
        // first needs its index worked out.
        uint64_t first = CellToElementIndex(shape_, top + int(r), left, planes);
        for (uint32_t c = 0; c < columns; ++c) elements.push_back(first + c);
    }
    if (IsNumeric()) {
        // Numbers go out as floats whatever the array's type, so a boolean block also takes 8
        // bytes for each cell.
        Record block = record_with_header(RECORD_FLOAT, {rows, columns}, 8 * n);
        uint8_t* data = block.data() + RECORD_SHAPE + 8;
        for (uint64_t k = 0; k < n; ++k) store_double(data + 8 * k, NumberAt(elements[k]));
        return block;
    }
    uint64_t total = 4 * n;
    for (uint64_t element : elements) total += items_[element].size();
    Record block = record_with_header(RECORD_NESTED, {rows, columns}, total);
    // The offset table follows the two axes and the items follow the table. In a 2 by 2 block the
    // table starts at 12 + 8 = 20 and the first item at 20 + 16 = 36.
    uint64_t table = RECORD_SHAPE + 8, at = table + 4 * n;
    for (uint64_t k = 0; k < n; ++k) {
        const Record& item = items_[elements[k]];
        store_le32(block.data() + table + 4 * k, uint32_t(at));
        std::copy(item.begin(), item.end(), block.begin() + at);
        at += item.size();
    }
    return block;
}

}  // namespace kovawin
