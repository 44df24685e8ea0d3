// Reading and writing array records (the plug-in layout of common/plugin_abi.h)
// in process memory: the engine's plug-in calls and the native-call
// marshaller that the engine and the front end share.
#pragma once

#include <cstdint>
#include <vector>

#include "common/plugin_abi.h"

// A length rounded up to the records' 8-byte word.
constexpr uint64_t record_padded(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// Record field readers.
inline uint64_t record_length(const uint8_t* r) {
    uint64_t v;
    __builtin_memcpy(&v, r + WSOBJ_LENGTH, 8);
    return v;
}
inline uint8_t record_type(const uint8_t* r) { return r[WSOBJ_TYPE]; }
inline unsigned record_rank(const uint8_t* r) { return unsigned(r[WSOBJ_RANK4] | (r[WSOBJ_RANK4 + 1] << 8)) / 4; }
inline uint64_t record_shape(const uint8_t* r, unsigned axis) {
    uint64_t v;
    __builtin_memcpy(&v, r + WSOBJ_SHAPE + 8 * axis, 8);
    return v;
}
inline const uint8_t* record_data(const uint8_t* r) { return r + WSOBJ_SHAPE + 8 * record_rank(r); }
uint64_t record_count(const uint8_t* r);
// Item i of a nested record.
const uint8_t* record_item(const uint8_t* r, uint64_t i);

// Writes a record header (kind 0) with the shape given, and returns the
// address of its data; `length` is the record's full length.
uint8_t* write_record_header(uint8_t* r, uint8_t type, const std::vector<uint64_t>& shape, uint64_t data_bytes);

// Bytes of the data of n elements of `type` (Booleans packed in words).
uint64_t simple_data_bytes(uint8_t type, uint64_t n);

// Bytes of a simple record of n elements of `type` with `rank` axes.
uint64_t simple_record_length(uint8_t type, unsigned rank, uint64_t n);
