// Values of GUI members as array records (see gui_values.h).
#include "frontend/guisys/gui_values.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstring>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/preferences.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;

// The high half of the type word is four times the rank and the low byte is the element type:
// 0x80009 is 8 / 4 = rank 2, type 9.
constexpr uint32_t FLOAT_MATRIX_WORD = 0x80009;
constexpr uint32_t NESTED_MATRIX_WORD = 0x8000F;
constexpr double NEAR_INTEGER = 1e-6;
constexpr int32_t COLOUR_PART_LIMIT = 255;
// Room for the records of single values.
constexpr uint32_t SCALAR_ROOM = 32;

// Copied byte by byte because a record is a plain byte array; a cast to a word pointer would
// assume an alignment that nothing here promises.
uint32_t word_at(const uint8_t* record, uint32_t at) {
    uint32_t word = 0;
    std::memcpy(&word, record + at, sizeof word);
    return word;
}

void put_word(Record& record, uint32_t at, uint32_t word) { std::memcpy(record.data() + at, &word, sizeof word); }

// Element i of a numeric record as an integer, floats within a millionth
// of one taken as that integer.
int near_integer(const uint8_t* data, uint8_t type, uint32_t i, int32_t& out) {
    switch (type) {
        case RECORD_BOOL: {
            uint32_t bits = word_at(data, 4 * (i / 32));
            // Booleans are packed 32 to a word with the first element in the top bit: element 33
            // is in word 1, shifted down by 30.
            out = int32_t((bits >> (31 - i % 32)) & 1);
            return OK;
        }
        case RECORD_INT: std::memcpy(&out, data + 4 * i, 4); return OK;
        case RECORD_FLOAT: {
            double d = 0;
            std::memcpy(&d, data + 8 * size_t(i), 8);
            double whole = std::round(d);
            // 2.0000001 is taken as 2 and 2.5 is refused. The magnitude is tested before the cast,
            // since casting a double beyond the integer range is undefined; this also refuses
            // -2147483648.
            if (std::fabs(d - whole) > NEAR_INTEGER || std::fabs(whole) > INT32_MAX) return DOMAIN;
            out = int32_t(whole);
            return OK;
        }
        default: return DOMAIN;
    }
}

// Red is the lowest byte: 255, 128, 0 gives 255 + 256 × 128 = 33023. The parts must already lie in
// 0 to 255, or they would run into each other.
int32_t rgb(const int32_t* parts) { return parts[0] + 256 * parts[1] + 65536 * parts[2]; }

}  // namespace

int ReadOneInteger(const uint8_t* value, int32_t& out) {
    if (!value) return DOMAIN;
    int32_t n = 0;
    // Reading into a local keeps `out` untouched on failure, and whatever error the reader answers
    // becomes DOMAIN.
    if (GetArraySingleInteger(value, &n) != OK) return DOMAIN;
    out = n;
    return OK;
}

int ReadOneBoolean(const uint8_t* value, bool& out) {
    if (!value) return DOMAIN;
    int32_t n = 0;
    if (GetArrayBoolean(value, &n) != OK) return DOMAIN;
    out = n != 0;
    return OK;
}

int ParseColourPair(const uint8_t* value, int32_t& first, int32_t& second) {
    // Both are reset before any check, so after a refusal, or when just one colour is given, the
    // caller finds COLOUR_NOT_GIVEN rather than an old number.
    first = second = COLOUR_NOT_GIVEN;
    if (!value) return OK;
    uint32_t word = word_at(value, 8);
    uint8_t type = uint8_t(word & 0xFF);
    uint32_t rank = (word >> 16) / 4;
    if (type == RECORD_CHAR || type == RECORD_NESTED) return DOMAIN;
    uint32_t count = 1;
    if (rank == 1) {
        count = word_at(value, RECORD_HEADER_BYTES);
        // These lengths also keep `count` within the six places of `numbers`; an empty vector is
        // refused here as well.
        if (count != 1 && count != 2 && count != 3 && count != 6) return LENGTH;
    } else if (rank == 2) {
        // A 1 by 1 matrix passes as a single colour number, with `count` still 1.
        if (word_at(value, RECORD_HEADER_BYTES) != 1 || word_at(value, RECORD_HEADER_BYTES + 4) != 1) return RANK;
    } else if (rank != 0) {
        return RANK;
    }
    // One word per dimension stands between the header and the data, so a scalar's data follow the
    // header at once and a vector's come 4 bytes later.
    const uint8_t* data = value + RECORD_HEADER_BYTES + 4 * rank;
    int32_t numbers[6] = {};
    for (uint32_t i = 0; i < count; ++i)
        if (int rc = near_integer(data, type, i, numbers[i])) return rc;
    // Just the parts of triples are held to 0 to 255. Colour numbers pass as they are, negative
    // ones too, so the pair -3, 255 leaves the first colour not given and sets the second.
    if (count == 3 || count == 6)
        for (uint32_t i = 0; i < count; ++i)
            if (numbers[i] < 0 || numbers[i] > COLOUR_PART_LIMIT) return DOMAIN;
    switch (count) {
        case 1: first = numbers[0]; break;
        case 2: first = numbers[0]; second = numbers[1]; break;
        case 3: first = rgb(numbers); break;
        default: first = rgb(numbers); second = rgb(numbers + 3); break;
    }
    return OK;
}

// Only the low 24 bits count, so 33023 gives 255, 128, 0. A caller must test for COLOUR_NOT_GIVEN
// first: -3 would come out as the colour 253, 255, 255.
QColor ColourOfNumber(int32_t number) {
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

int32_t NumberOfColour(const QColor& colour) { return colour.red() + 256 * colour.green() + 65536 * colour.blue(); }

// The room allows 16 bytes before the text and 4 spare after it. The record is then cut to the
// total length stored at byte 4, because NestedRecord and WriteRecord go by the size of the
// vector.
Record CharRecord(const std::string& apl_text) {
    Record record(16 + apl_text.size() + 4);
    MakeCharVector(record.data(), apl_text.c_str(), uint32_t(record.size()));
    record.resize(word_at(record.data(), 4));
    return record;
}

Record IntegerRecord(int32_t value) {
    Record record(SCALAR_ROOM);
    MakeIntegerScalar(record.data(), value);
    record.resize(word_at(record.data(), 4));
    return record;
}

Record FloatRecord(double value) {
    Record record(SCALAR_ROOM);
    MakeFloatScalar(record.data(), value);
    record.resize(word_at(record.data(), 4));
    return record;
}

Record FloatVectorRecord(const std::vector<double>& values) {
    Record record(16 + 8 * values.size() + 8);
    MakeFloatVector(record.data(), values.data(), uint32_t(values.size()), uint32_t(record.size()));
    record.resize(word_at(record.data(), 4));
    return record;
}

Record IntegerVectorOfBytes(const QByteArray& bytes) {
    // Rounded up to whole elements: 5 bytes make 2 elements and a record of 24 bytes, whose last 3
    // bytes stay zero from the initial fill.
    uint32_t count = uint32_t((bytes.size() + 3) / 4);
    Record record(16 + 4 * size_t(count), 0);
    uint32_t header[4] = {0, uint32_t(record.size()), INT_VECTOR_WORD, count};
    std::memcpy(record.data(), header, sizeof header);
    if (!bytes.isEmpty()) std::memcpy(record.data() + 16, bytes.constData(), size_t(bytes.size()));
    return record;
}

// The padding comes back with the bytes, so 5 bytes stored by IntegerVectorOfBytes return as 8;
// the true length must be known some other way.
QByteArray BytesOfIntegerVector(const uint8_t* value) {
    if (!value || word_at(value, 8) != INT_VECTOR_WORD) return {};
    return QByteArray(reinterpret_cast<const char*>(value + 16), qsizetype(word_at(value, 12)) * 4);
}

namespace {

// Keys that give the same code in every keyboard.
struct FixedKey {
    uint16_t key;
    uint8_t code;
};
constexpr FixedKey FIXED_KEYS[] = {{27, 27}, {9, 9},    {12, 8},   {13, 13},  {43, 13},  {32, 32},
                                   {106, 42}, {107, 43}, {109, 45}, {110, 46}, {111, 47}};
constexpr uint16_t KEYPAD_0 = 96, KEYPAD_9 = 105;
constexpr uint16_t FIRST_CHARACTER_KEY = 32;
constexpr uint8_t CONTROL_CHARACTER_MASK = 31;
constexpr uint8_t ANSI_CONTROL_OFFSET = 128;

}  // namespace

uint8_t VirtualKeyToAplChar(uint16_t key, bool interpreter_code, bool shift, bool alt, bool ctrl) {
    // Looked up before the modifiers, so Shift, Alt, Ctrl and `interpreter_code` make no
    // difference to these keys.
    for (const FixedKey& fixed : FIXED_KEYS)
        if (fixed.key == key) return fixed.code;
    if (key >= KEYPAD_0 && key <= KEYPAD_9) return uint8_t('0' + (key - KEYPAD_0));
    if (key < FIRST_CHARACTER_KEY) return 0;
    // Key 65 with Ctrl gives 65 & 31 = 1, or 129 when the ANSI code is asked for. With Alt held as
    // well, the key goes on to the table.
    if (ctrl && !alt) return uint8_t((key & CONTROL_CHARACTER_MASK) + (interpreter_code ? 0 : ANSI_CONTROL_OFFSET));
    const PreferenceRecord& p = Prefs.values;
    // The standard table serves only when the APL keyboard is on and the unified one is off; the
    // other combinations use the unified table.
    const KeyboardTableRow* table =
        p.apl_keyboard && !p.unified_keyboard ? CurrentStandardKeymap : CurrentUnifiedKeymap;
    // A row with key 0 ends the table. Key 0 itself can't be asked for here, as keys below
    // FIRST_CHARACTER_KEY have already returned.
    for (const KeyboardTableRow* row = table; row->key != 0; ++row) {
        if (row->key != key) continue;
        uint16_t word = shift ? (alt ? row->shift_alt : row->shift) : alt ? row->alt : row->plain;
        auto c = uint8_t(word & 0xFF);
        return interpreter_code ? c : AplToAnsi(c);
    }
    return 0;
}

// The length is the record's own word at byte 4, so `value` must be non-null and the start of a
// whole record.
Record CopyRecord(const uint8_t* value) { return Record(value, value + word_at(value, 4)); }

int WriteRecord(const Record& record, uint8_t* area, uint32_t size) {
    // The size is tested before copying, so an area that is too small is left unwritten.
    if (record.size() > size) return TOO_SMALL;
    std::memcpy(area, record.data(), record.size());
    return OK;
}

// A table of offsets, counted from the start of the record, follows the 16-byte head, and each
// item starts on a multiple of 4. Items of 18 and 20 bytes start at 24 and 44, and the total is
// 64. An item that is itself nested needs no change, as its offsets count from its own start.
Record NestedRecord(const std::vector<Record>& items) {
    auto padded = [](size_t n) { return (n + 3) & ~size_t(3); };
    size_t total = 16 + 4 * items.size();
    for (const Record& item : items) total += padded(item.size());
    Record record(total, 0);
    put_word(record, 4, uint32_t(total));
    put_word(record, 8, NESTED_VECTOR_WORD);
    put_word(record, 12, uint32_t(items.size()));
    size_t at = 16 + 4 * items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        put_word(record, uint32_t(16 + 4 * i), uint32_t(at));
        std::memcpy(record.data() + at, items[i].data(), items[i].size());
        at += padded(items[i].size());
    }
    return record;
}

Record SortedNamesRecord(const std::vector<Record>& names) {
    Record sorted = NestedRecord(names);
    SortNestedCharVectors(sorted.data());
    std::vector<Record> items;
    // ItemsOf follows the sorted offset table, and its pointers lead into `sorted`, so the items
    // are copied out before the second NestedRecord lays their bytes in the new order.
    for (const uint8_t* item : ItemsOf(sorted.data())) items.push_back(CopyRecord(item));
    return NestedRecord(items);
}

// Laid out as in NestedRecord, with a 20-byte head for the two dimensions. The caller must give
// rows × columns items, because the offset table is sized by the items alone.
Record NestedMatrixRecord(const std::vector<Record>& items, uint32_t rows, uint32_t columns) {
    auto padded = [](size_t n) { return (n + 3) & ~size_t(3); };
    size_t total = 20 + 4 * items.size();
    for (const Record& item : items) total += padded(item.size());
    Record record(total, 0);
    put_word(record, 4, uint32_t(total));
    put_word(record, 8, NESTED_MATRIX_WORD);
    put_word(record, 12, rows);
    put_word(record, 16, columns);
    size_t at = 20 + 4 * items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        put_word(record, uint32_t(20 + 4 * i), uint32_t(at));
        std::memcpy(record.data() + at, items[i].data(), items[i].size());
        at += padded(items[i].size());
    }
    return record;
}

int ImageOfMatrix(const uint8_t* value, QImage& image) {
    if (!value) return DOMAIN;
    uint32_t word = 0;
    std::memcpy(&word, value + 8, sizeof word);
    if ((word >> 16) != 8) return RANK;
    uint8_t type = uint8_t(word & 0xFF);
    if (type != RECORD_INT && type != RECORD_BOOL) return DOMAIN;
    uint32_t rows = 0, columns = 0;
    std::memcpy(&rows, value + 12, sizeof rows);
    std::memcpy(&columns, value + 16, sizeof columns);
    std::vector<int32_t> cells(size_t(rows) * columns);
    const uint8_t* data = value + 20;
    bool two_colours = true;
    for (size_t i = 0; i < cells.size(); ++i) {
        uint32_t w = 0;
        // Boolean cells run on from row to row without a gap, so the cell's index over the whole
        // matrix finds its word and bit.
        std::memcpy(&w, data + 4 * (type == RECORD_BOOL ? i / 32 : i), sizeof w);
        cells[i] = type == RECORD_BOOL ? int32_t((w >> (31 - i % 32)) & 1) : int32_t(w);
        // Decided over the whole matrix before a pixel is drawn: a single 2 anywhere makes a cell
        // of 1 the colour number 1, almost black, instead of white.
        two_colours = two_colours && (cells[i] == 0 || cells[i] == 1);
    }
    image = QImage(int(columns), int(rows), QImage::Format_RGB32);
    // A matrix with no rows or no columns rightly gives a null image and still answers OK; a null
    // image for other sizes means that it could not be made.
    if (rows != 0 && columns != 0 && image.isNull()) return DOMAIN;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            int32_t n = cells[size_t(r) * columns + c];
            QRgb pixel = two_colours ? (n ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                                     : qRgb(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
            image.setPixel(int(c), int(r), pixel);
        }
    return OK;
}

Record MatrixOfImage(const QImage& picture) {
    // Converting first gives one QRgb per pixel, which the scan line cast below relies on.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    uint32_t rows = uint32_t(image.height()), columns = uint32_t(image.width());
    Record record(20 + 4 * size_t(rows) * columns, 0);
    put_word(record, 4, uint32_t(record.size()));
    put_word(record, 8, INT_MATRIX_WORD);
    put_word(record, 12, rows);
    put_word(record, 16, columns);
    for (uint32_t r = 0; r < rows; ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(r)));
        for (uint32_t c = 0; c < columns; ++c) {
            QRgb p = line[c];
            // QRgb keeps blue in its lowest byte, so the number is rebuilt with red lowest. White
            // comes out as 16777215, so a matrix of 0 and 1 shown by ImageOfMatrix doesn't come
            // back as 0 and 1.
            put_word(record, 20 + 4 * (r * columns + c), uint32_t(qRed(p) + 256 * qGreen(p) + 65536 * qBlue(p)));
        }
    }
    return record;
}

// `values` must hold rows × columns numbers in row order. They start at byte 20, which is no
// multiple of 8, so a reader should copy each one out as near_integer does.
Record FloatMatrixRecord(const std::vector<double>& values, uint32_t rows, uint32_t columns) {
    Record record(20 + 8 * values.size(), 0);
    put_word(record, 4, uint32_t(record.size()));
    put_word(record, 8, FLOAT_MATRIX_WORD);
    put_word(record, 12, rows);
    put_word(record, 16, columns);
    if (!values.empty()) std::memcpy(record.data() + 20, values.data(), 8 * values.size());
    return record;
}

// The pointers lead into `value` and hold only while it lives unchanged.
std::vector<const uint8_t*> ItemsOf(const uint8_t* value) {
    std::vector<const uint8_t*> items;
    if (!value) return items;
    uint32_t word = word_at(value, 8);
    if (word == CHAR_VECTOR_WORD) {
        items.push_back(value);
    } else if (word == NESTED_VECTOR_WORD) {
        uint32_t n = word_at(value, RECORD_HEADER_BYTES);
        for (uint32_t i = 0; i < n; ++i) items.push_back(value + word_at(value, 16 + 4 * i));
    }
    return items;
}

}  // namespace kovawin
