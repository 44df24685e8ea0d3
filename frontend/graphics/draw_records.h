// Reading drawing commands out of array records, and making the records
// that drawing words answer with.  The records are those of
// frontend/core/array_values.h: nested items are stored by offset from the
// record's start, so any item is itself a whole record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/message_format.h"

namespace kovawin {

inline uint8_t RecordTypeOf(const uint8_t* rec) { return rec[RECORD_TYPE]; }
inline unsigned RecordRankOf(const uint8_t* rec) { return load_le16(rec + RECORD_RANK_FIELD) / 4; }
inline uint32_t RecordShapeOf(const uint8_t* rec, unsigned axis) { return load_le32(rec + RECORD_SHAPE + 4 * axis); }
inline uint32_t RecordTotalOf(const uint8_t* rec) { return load_le32(rec + RECORD_TOTAL); }
inline const uint8_t* RecordDataOf(const uint8_t* rec) { return rec + RECORD_SHAPE + 4 * RecordRankOf(rec); }
uint64_t RecordCountOf(const uint8_t* rec);
// Item i of a nested record, as a record.
const uint8_t* RecordItem(const uint8_t* rec, uint32_t i);
bool IsCharVector(const uint8_t* rec);
bool IsNested(const uint8_t* rec);
// The characters of a character scalar, vector or matrix (APL codes).
std::string RecordChars(const uint8_t* rec);

// An array value to make a record of: a simple array of one type, or a
// nested one whose items are values or records made elsewhere.
struct ArrayValue {
    uint8_t type = RECORD_INT;
    std::vector<uint32_t> shape;  // empty: a scalar
    std::vector<int32_t> numbers;  // RECORD_BOOL and RECORD_INT
    std::vector<double> floats;    // RECORD_FLOAT
    std::string chars;             // RECORD_CHAR, APL codes
    std::vector<ArrayValue> items;  // RECORD_NESTED
    std::vector<uint8_t> record;    // a whole record made elsewhere, taken as it is

    static ArrayValue Chars(const std::string& apl);
    static ArrayValue Int(int32_t n);
    static ArrayValue Float(double d);
    static ArrayValue Ints(std::vector<int32_t> v);
    static ArrayValue Floats(std::vector<double> v);
    static ArrayValue IntMatrix(uint32_t rows, uint32_t columns, std::vector<int32_t> v);
    static ArrayValue FloatMatrix(uint32_t rows, uint32_t columns, std::vector<double> v);
    static ArrayValue CharMatrix(uint32_t rows, uint32_t columns, const std::string& apl);
    static ArrayValue Nested(std::vector<ArrayValue> items);
    static ArrayValue Enclose(ArrayValue item);
    static ArrayValue Record(const uint8_t* rec);
};

// The record of a value (its first word 0).
std::vector<uint8_t> EncodeArray(const ArrayValue& value);
// The value of a record (nested items decoded as values).
ArrayValue DecodeArray(const uint8_t* rec);

}  // namespace kovawin
