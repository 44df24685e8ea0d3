#include "frontend/tools/edit_array.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/app/array_values.h"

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

uint64_t data_bytes(uint8_t type, uint64_t n) {
    if (type == RECORD_BOOL) return 4 * ((n + 31) / 32);
    return padded4(element_bytes(type) * n);
}

void append32(Record& r, uint32_t v) {
    for (int k = 0; k < 4; ++k) r.push_back(uint8_t(v >> (8 * k)));
}

Record record_with_header(uint8_t type, const std::vector<uint32_t>& shape, uint64_t data) {
    Record r;
    r.reserve(RECORD_HEADER_BYTES + 4 * shape.size() + data);
    append32(r, 0);
    append32(r, uint32_t(RECORD_HEADER_BYTES + 4 * shape.size() + data));
    append32(r, uint32_t(type) | uint32_t(4 * shape.size()) << 16);
    for (uint32_t axis : shape) append32(r, axis);
    r.resize(r.size() + data, 0);
    return r;
}

unsigned rank_of(const uint8_t* r) { return load_le16(r + RECORD_RANK_FIELD) / 4; }
uint32_t axis_of(const uint8_t* r, unsigned a) { return load_le32(r + RECORD_SHAPE + 4 * a); }
const uint8_t* data_of(const uint8_t* r) { return r + RECORD_SHAPE + 4 * rank_of(r); }

bool bit_at(const uint8_t* data, uint64_t i) { return (load_le32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1; }

void set_bit(uint8_t* data, uint64_t i, bool on) {
    uint32_t word = load_le32(data + 4 * (i / 32));
    uint32_t mask = uint32_t(1) << (31 - i % 32);
    store_le32(data + 4 * (i / 32), on ? word | mask : word & ~mask);
}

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
    Record r = record_with_header(RECORD_CHAR, {}, 4);
    r[RECORD_SHAPE] = code;
    return r;
}

Record CharVectorRecord(const std::string& codes) {
    Record r = record_with_header(RECORD_CHAR, {uint32_t(codes.size())}, padded4(codes.size()));
    std::memcpy(r.data() + RECORD_SHAPE + 4, codes.data(), codes.size());
    return r;
}

uint32_t RecordTypeWord(const Record& record) { return load_le32(record.data() + RECORD_TYPE); }

std::optional<double> ParseCellNumber(const std::string& codes) {
    if (codes.empty() || codes.size() >= NUMBER_TEXT_LIMIT) return std::nullopt;
    std::string text;
    for (uint8_t c : codes) text += c == APL_HIGH_MINUS ? '-' : char(AplToAnsi(c));
    // Only a plain decimal number: the C library would also take names of
    // infinities and hexadecimal forms.
    if (text.find_first_not_of("0123456789+-.eE ") != std::string::npos) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string NumberText(double value) {
    std::string codes;
    for (const char* p = FormatFloat(value); *p; ++p) codes += char(AnsiToApl(uint8_t(*p)));
    return codes;
}

uint64_t CellToElementIndex(const std::vector<uint32_t>& shape, int row, int column, const std::vector<int>& planes) {
    uint64_t r = uint64_t(std::max(row, 0)), c = uint64_t(std::max(column, 0));
    size_t rank = shape.size();
    if (rank == 0) return 0;
    if (rank == 1) return c;
    uint64_t base = 0, stride = uint64_t(shape[rank - 2]) * shape[rank - 1];
    for (size_t k = rank - 2; k-- > 0;) {
        base += uint64_t(k < planes.size() ? planes[k] : 0) * stride;
        stride *= shape[k];
    }
    return r * shape[rank - 1] + c + base;
}

std::string ElementIndexText(const std::vector<uint32_t>& shape, uint64_t element, int origin) {
    if (shape.empty()) return {};
    std::vector<uint64_t> subscripts(shape.size());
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

std::string PlaneTabLabel(unsigned rank, const std::vector<int>& outer, int level, int index, int origin) {
    std::string text = "[";
    for (int j = 0; j < level; ++j) text += std::to_string(outer[size_t(j)] + origin) + ";";
    text += std::to_string(index + origin);
    for (unsigned j = unsigned(level) + 1; j < rank; ++j) text += ";";
    return text + "]";
}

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
            const uint8_t* item = record + load_le32(data + 4 * i);
            a.items_.emplace_back(item, item + load_le32(item + RECORD_TOTAL));
        }
    } else {
        a.data_.assign(data, data + data_bytes(a.type_, n));
    }
    return a;
}

Record EditArray::ToRecord() const {
    uint64_t n = Count();
    if (type_ != RECORD_NESTED) {
        Record r = record_with_header(type_, shape_, data_bytes(type_, n));
        std::copy(data_.begin(), data_.end(), r.begin() + RECORD_SHAPE + 4 * shape_.size());
        return r;
    }
    uint64_t total = 4 * n;
    for (const Record& item : items_) total += item.size();
    Record r = record_with_header(type_, shape_, total);
    uint64_t table = RECORD_SHAPE + 4 * shape_.size(), at = table + 4 * n;
    for (uint64_t i = 0; i < n; ++i) {
        store_le32(r.data() + table + 4 * i, uint32_t(at));
        std::copy(items_[i].begin(), items_[i].end(), r.begin() + at);
        at += items_[i].size();
    }
    return r;
}

uint64_t EditArray::Count() const {
    uint64_t n = 1;
    for (uint32_t axis : shape_) n *= axis;
    return n;
}

bool EditArray::IsNumeric() const { return numeric_type(type_); }

bool EditArray::HasZeroAxis() const { return std::find(shape_.begin(), shape_.end(), 0u) != shape_.end(); }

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
    default: {
        Record r = IntegerScalarRecord(int32_t(HandleAt(i)));
        r[RECORD_TYPE] = RECORD_REF;
        return r;
    }
    }
}

int EditArray::SetNumericElement(double value, uint64_t i) {
    if (!IsNumeric()) return EDIT_DOMAIN;
    std::optional<int32_t> whole = whole_number(value);
    if (type_ == RECORD_BOOL && whole && (*whole == 0 || *whole == 1)) {
        set_bit(data_.data(), i, *whole == 1);
        return EDIT_DONE;
    }
    if (type_ == RECORD_BOOL) Widen(whole ? RECORD_INT : RECORD_FLOAT);
    if (type_ == RECORD_INT && !whole) Widen(RECORD_FLOAT);
    if (type_ == RECORD_INT) store_le32(data_.data() + 4 * i, uint32_t(*whole));
    else store_double(data_.data() + 8 * i, value);
    return EDIT_DONE;
}

int EditArray::Widen(uint8_t type) {
    if ((type_ != RECORD_BOOL && type_ != RECORD_INT) || (type != RECORD_INT && type != RECORD_FLOAT) || type <= type_)
        return EDIT_DOMAIN;
    uint64_t n = Count();
    std::vector<uint8_t> wider(data_bytes(type, n), 0);
    for (uint64_t i = 0; i < n; ++i) {
        double v = NumberAt(i);
        if (type == RECORD_INT) store_le32(wider.data() + 4 * i, uint32_t(int32_t(v)));
        else store_double(wider.data() + 8 * i, v);
    }
    data_ = std::move(wider);
    type_ = type;
    return EDIT_DONE;
}

int EditArray::MakeNested() {
    if (!IsNumeric() && type_ != RECORD_CHAR) return EDIT_DOMAIN;
    uint64_t n = Count();
    items_.clear();
    items_.reserve(n);
    for (uint64_t i = 0; i < n; ++i)
        items_.push_back(type_ == RECORD_CHAR    ? CharScalarRecord(data_[i])
                         : type_ == RECORD_FLOAT ? FloatScalarRecord(NumberAt(i))
                                                 : IntegerScalarRecord(int32_t(NumberAt(i))));
    data_.clear();
    type_ = RECORD_NESTED;
    return EDIT_DONE;
}

void EditArray::SetItem(uint64_t i, Record element) { items_[i] = std::move(element); }

void EditArray::Compact() {
    if (type_ != RECORD_NESTED) return;
    uint64_t n = Count();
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
            common = std::max(common, t);
        } else {
            return;
        }
    }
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

std::optional<std::string> EditArray::CellText(uint64_t i) const {
    if (IsNumeric()) return NumberText(NumberAt(i));
    if (type_ != RECORD_NESTED) return std::nullopt;
    const Record& item = items_[i];
    const uint8_t* d = data_of(item.data());
    uint32_t word = RecordTypeWord(item);
    if (numeric_type(uint8_t(word)) && rank_of(item.data()) == 0) return NumberText(scalar_number(item));
    if (word == RECORD_CHAR) return std::string(1, char(d[0]));
    if (word == CHAR_VECTOR_WORD) {
        uint64_t n = axis_of(item.data(), 0);
        if (n <= CELL_TEXT_LIMIT && !has_line_break(d, n)) return std::string(reinterpret_cast<const char*>(d), n);
    }
    return std::nullopt;
}

bool EditArray::CellEditable(uint64_t i) const { return IsNumeric() || (type_ == RECORD_NESTED && CellText(i)); }

CellStore EditArray::StoreCellText(uint64_t i, const std::string& codes) {
    std::optional<double> number = ParseCellNumber(codes);
    if (IsNumeric()) {
        if (!number) return CellStore::NotANumber;
        SetNumericElement(*number, i);
        return CellStore::Stored;
    }
    if (type_ != RECORD_NESTED) return CellStore::NeedsElementEdit;
    if (number) items_[i] = number_record(*number);
    else if (codes.size() == 1 && RecordTypeWord(items_[i]) == RECORD_CHAR) items_[i] = CharScalarRecord(uint8_t(codes[0]));
    else items_[i] = CharVectorRecord(codes);
    return CellStore::Stored;
}

int EditArray::ReplaceElement(uint64_t i, const Record& value) {
    bool simple_number = numeric_type(value[RECORD_TYPE]) && rank_of(value.data()) == 0;
    if (type_ != RECORD_NESTED && simple_number && IsNumeric()) return SetNumericElement(scalar_number(value), i);
    if (type_ != RECORD_NESTED && MakeNested() != EDIT_DONE) return EDIT_DOMAIN;
    items_[i] = value;
    return EDIT_DONE;
}

uint32_t EditArray::PlaneRows() const { return Rank() < 2 ? 1 : shape_[Rank() - 2]; }

uint32_t EditArray::PlaneColumns() const { return Rank() == 0 ? 1 : shape_[Rank() - 1]; }

int EditArray::grow_to_shape(uint32_t rows, uint32_t columns) {
    if (Rank() > 2) return EDIT_DOMAIN;
    uint32_t old_rows = PlaneRows(), old_columns = PlaneColumns();
    if (rows <= old_rows && columns <= old_columns) return EDIT_DONE;
    rows = std::max(rows, old_rows);
    columns = std::max(columns, old_columns);
    uint64_t n = uint64_t(rows) * columns;
    uint64_t bytes = RECORD_HEADER_BYTES + 8;
    if (type_ == RECORD_NESTED) {
        bytes += 4 * n + (n - uint64_t(old_rows) * old_columns) * CharVectorRecord("").size();
        for (const Record& item : items_) bytes += item.size();
    } else {
        bytes += data_bytes(type_, n);
    }
    if (bytes > RECORD_SIZE_LIMIT) return EDIT_LIMIT;
    std::vector<uint8_t> data;
    std::vector<Record> items;
    if (type_ == RECORD_NESTED) items.assign(n, CharVectorRecord(""));
    else data.assign(data_bytes(type_, n), type_ == RECORD_CHAR ? APL_BLANK : 0);
    uint64_t size = element_bytes(type_);
    for (uint64_t r = 0; r < old_rows; ++r)
        for (uint64_t c = 0; c < old_columns; ++c) {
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

PasteOutcome EditArray::PasteArray(const EditArray& source, int row, int column, const std::vector<int>& planes) {
    if (source.Rank() > 2) return PasteOutcome::RankTooHigh;
    if (source.Type() == RECORD_REF) return PasteOutcome::WrongType;
    bool text = source.Type() == RECORD_CHAR;
    uint32_t rows = source.PlaneRows(), line = source.PlaneColumns();
    uint32_t columns = text ? 1 : line;
    uint64_t top = uint64_t(std::max(row, 0)), left = uint64_t(std::max(column, 0));
    EditArray before = *this;
    PasteOutcome outcome = PasteOutcome::Pasted;
    if (top + rows > PlaneRows() || left + columns > PlaneColumns()) {
        if (Rank() > 2) outcome = PasteOutcome::Cut;
        else if (top + rows > UINT32_MAX || left + columns > UINT32_MAX ||
                 grow_to_shape(uint32_t(top + rows), uint32_t(left + columns)) != EDIT_DONE)
            return PasteOutcome::NoRoom;
    }
    if ((text || source.Type() == RECORD_NESTED) && type_ != RECORD_NESTED && MakeNested() != EDIT_DONE) {
        *this = std::move(before);
        return PasteOutcome::NotNested;
    }
    uint64_t plane_rows = PlaneRows(), plane_columns = PlaneColumns();
    for (uint64_t i = 0; i < rows && top + i < plane_rows; ++i)
        for (uint64_t j = 0; j < columns && left + j < plane_columns; ++j) {
            uint64_t element = CellToElementIndex(shape_, int(top + i), int(left + j), planes);
            uint64_t from = i * columns + j;
            if (type_ == RECORD_NESTED) {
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

std::optional<Record> EditArray::ClipboardBlock(int left, int top, int right, int bottom,
                                                const std::vector<int>& planes) const {
    if (right < left || top > bottom || left < 0 || top < 0) return std::nullopt;
    if (!IsNumeric() && type_ != RECORD_NESTED) return std::nullopt;
    uint32_t rows = uint32_t(bottom + 1 - top), columns = uint32_t(right + 1 - left);
    uint64_t n = uint64_t(rows) * columns;
    std::vector<uint64_t> elements;
    elements.reserve(n);
    for (uint32_t r = 0; r < rows; ++r) {
        uint64_t first = CellToElementIndex(shape_, top + int(r), left, planes);
        for (uint32_t c = 0; c < columns; ++c) elements.push_back(first + c);
    }
    if (IsNumeric()) {
        Record block = record_with_header(RECORD_FLOAT, {rows, columns}, 8 * n);
        uint8_t* data = block.data() + RECORD_SHAPE + 8;
        for (uint64_t k = 0; k < n; ++k) store_double(data + 8 * k, NumberAt(elements[k]));
        return block;
    }
    uint64_t total = 4 * n;
    for (uint64_t element : elements) total += items_[element].size();
    Record block = record_with_header(RECORD_NESTED, {rows, columns}, total);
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
