// Reading and making array records for the drawing words.
#include "frontend/graphics/draw_records.h"

#include <cstring>

namespace kovawin {

namespace {

// Converts between flat array records and ArrayValue trees. EncodeArray writes header words, the
// shape and then the data, with nested items appended behind a table of offsets, and DecodeArray
// reads the same layout back; both recurse into nested items. Numbers are stored little-endian and
// the data area is sized in whole 4-byte words, so 5 characters take 8 bytes and 33 booleans also
// take 8.
uint32_t data_bytes(const ArrayValue& v, uint64_t count) {
    switch (v.type) {
    case RECORD_BOOL: return uint32_t((count + 31) / 32 * 4);
    case RECORD_INT: return uint32_t(count * 4);
    case RECORD_FLOAT: return uint32_t(count * 8);
    case RECORD_CHAR: return uint32_t((count + 3) / 4 * 4);
    default: return uint32_t(count * 4);
    }
}

void append_le32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    store_le32(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

// A scalar has no axes, so the product stays 1; an axis of length 0 makes the count 0.
uint64_t RecordCountOf(const uint8_t* rec) {
    uint64_t n = 1;
    for (unsigned a = 0; a < RecordRankOf(rec); ++a) n *= RecordShapeOf(rec, a);
    return n;
}

const uint8_t* RecordItem(const uint8_t* rec, uint32_t i) { return rec + load_le32(RecordDataOf(rec) + 4 * i); }

bool IsCharVector(const uint8_t* rec) { return RecordTypeOf(rec) == RECORD_CHAR && RecordRankOf(rec) == 1; }

bool IsNested(const uint8_t* rec) { return RecordTypeOf(rec) == RECORD_NESTED; }

// A record of another type gives an empty string. The shape is dropped: a 2 by 3 matrix comes back
// as 6 characters in a row.
std::string RecordChars(const uint8_t* rec) {
    if (RecordTypeOf(rec) != RECORD_CHAR) return {};
    return std::string(reinterpret_cast<const char*>(RecordDataOf(rec)), size_t(RecordCountOf(rec)));
}

ArrayValue ArrayValue::Chars(const std::string& apl) {
    ArrayValue v;
    v.type = RECORD_CHAR;
    v.shape = {uint32_t(apl.size())};
    v.chars = apl;
    return v;
}

ArrayValue ArrayValue::Int(int32_t n) {
    ArrayValue v;
    v.numbers = {n};
    return v;
}

ArrayValue ArrayValue::Float(double d) {
    ArrayValue v;
    v.type = RECORD_FLOAT;
    v.floats = {d};
    return v;
}

ArrayValue ArrayValue::Ints(std::vector<int32_t> n) {
    ArrayValue v;
    v.shape = {uint32_t(n.size())};
    v.numbers = std::move(n);
    return v;
}

ArrayValue ArrayValue::Floats(std::vector<double> d) {
    ArrayValue v;
    v.type = RECORD_FLOAT;
    v.shape = {uint32_t(d.size())};
    v.floats = std::move(d);
    return v;
}

ArrayValue ArrayValue::IntMatrix(uint32_t rows, uint32_t columns, std::vector<int32_t> n) {
    ArrayValue v;
    v.shape = {rows, columns};
    v.numbers = std::move(n);
    return v;
}

ArrayValue ArrayValue::FloatMatrix(uint32_t rows, uint32_t columns, std::vector<double> d) {
    ArrayValue v;
    v.type = RECORD_FLOAT;
    v.shape = {rows, columns};
    v.floats = std::move(d);
    return v;
}

ArrayValue ArrayValue::CharMatrix(uint32_t rows, uint32_t columns, const std::string& apl) {
    ArrayValue v;
    v.type = RECORD_CHAR;
    v.shape = {rows, columns};
    v.chars = apl;
    return v;
}

ArrayValue ArrayValue::Nested(std::vector<ArrayValue> items) {
    ArrayValue v;
    v.type = RECORD_NESTED;
    v.shape = {uint32_t(items.size())};
    v.items = std::move(items);
    return v;
}

// The shape stays empty, which makes a nested scalar holding one item.
ArrayValue ArrayValue::Enclose(ArrayValue item) {
    ArrayValue v;
    v.type = RECORD_NESTED;
    v.items.push_back(std::move(item));
    return v;
}

// Copies as many bytes as the record's own total says, so `rec` need not outlive the value. The
// shape and the value lists stay unset, since EncodeArray returns such bytes unchanged.
ArrayValue ArrayValue::Record(const uint8_t* rec) {
    ArrayValue v;
    v.type = RecordTypeOf(rec);
    v.record.assign(rec, rec + RecordTotalOf(rec));
    store_le32(v.record.data(), 0);
    return v;
}

std::vector<uint8_t> EncodeArray(const ArrayValue& v) {
    if (!v.record.empty()) return v.record;
    uint64_t count = 1;
    for (uint32_t s : v.shape) count *= s;
    std::vector<uint8_t> out;
    append_le32(out, 0);
    append_le32(out, 0);
    // The upper half holds the rank times 4, which RecordRankOf divides again: a matrix stores 8.
    append_le32(out, uint32_t(v.type) | uint32_t(v.shape.size() * 4) << 16);
    for (uint32_t s : v.shape) append_le32(out, s);
    size_t data = out.size();
    // Zero filling gives numbers missing from a short list the value 0 and clears the padding
    // after characters.
    out.resize(data + data_bytes(v, count), 0);
    switch (v.type) {
    case RECORD_BOOL:
        // Bits run down from the top of each little-endian word: element 0 is mask 0x80 in byte 3,
        // and element 9 is mask 0x40 in byte 2, which is bit 22 of the word.
        for (uint64_t i = 0; i < count && i < v.numbers.size(); ++i)
            if (v.numbers[i]) out[data + i / 32 * 4 + 3 - i % 32 / 8] |= uint8_t(0x80 >> (i % 8));
        break;
    case RECORD_INT:
        for (uint64_t i = 0; i < count && i < v.numbers.size(); ++i) store_le32(&out[data + 4 * i], uint32_t(v.numbers[i]));
        break;
    case RECORD_FLOAT:
        for (uint64_t i = 0; i < count && i < v.floats.size(); ++i) {
            uint64_t bits;
            std::memcpy(&bits, &v.floats[i], 8);
            store_le32(&out[data + 8 * i], uint32_t(bits));
            store_le32(&out[data + 8 * i + 4], uint32_t(bits >> 32));
        }
        break;
    case RECORD_CHAR: std::memcpy(&out[data], v.chars.data(), std::min<size_t>(count, v.chars.size())); break;
    case RECORD_NESTED:
        for (uint64_t i = 0; i < count && i < v.items.size(); ++i) {
            std::vector<uint8_t> item = EncodeArray(v.items[i]);
            // The offset is the buffer's length before the item is appended. In a two-item vector,
            // 12 header bytes, 4 of shape and 8 of offsets put the first item at 24.
            store_le32(&out[data + 4 * i], uint32_t(out.size()));
            out.insert(out.end(), item.begin(), item.end());
            // Keeps the next item on a word boundary even when a ready-made record has an odd
            // length.
            out.resize((out.size() + 3) / 4 * 4, 0);
        }
        break;
    default: break;
    }
    // The total is known only now, because nested items and their padding have lengthened the
    // buffer.
    store_le32(&out[RECORD_TOTAL], uint32_t(out.size()));
    return out;
}

ArrayValue DecodeArray(const uint8_t* rec) {
    ArrayValue v;
    v.type = RecordTypeOf(rec);
    for (unsigned a = 0; a < RecordRankOf(rec); ++a) v.shape.push_back(RecordShapeOf(rec, a));
    uint64_t count = RecordCountOf(rec);
    const uint8_t* data = RecordDataOf(rec);
    for (uint64_t i = 0; i < count; ++i) {
        switch (v.type) {
        // Undoes the packing of EncodeArray: element 9 is shifted down by 22 and masked to one
        // bit.
        case RECORD_BOOL: v.numbers.push_back(int32_t(load_le32(data + 4 * (i / 32)) >> (31 - i % 32) & 1)); break;
        case RECORD_INT: v.numbers.push_back(int32_t(load_le32(data + 4 * i))); break;
        case RECORD_FLOAT: {
            uint64_t bits = load_le64(data + 8 * i);
            double d;
            std::memcpy(&d, &bits, 8);
            v.floats.push_back(d);
            break;
        }
        case RECORD_CHAR: v.chars += char(data[i]); break;
        case RECORD_NESTED: v.items.push_back(DecodeArray(RecordItem(rec, uint32_t(i)))); break;
        default: break;
        }
    }
    return v;
}

}  // namespace kovawin
