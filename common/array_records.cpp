// Array records in process memory.
#include "common/array_records.h"

#include <cstring>

namespace {

void store_u64(uint8_t* at, uint64_t v) { std::memcpy(at, &v, 8); }

}  // namespace

uint64_t simple_data_bytes(uint8_t type, uint64_t n) {
    // Bits fill whole 64-bit words, so 65 Booleans take (65 + 63) / 64 = 2 words, 16 bytes.
    if (type == WSOBJ_BOOLEAN) return 8 * ((n + 63) / 64);
    if (type == WSOBJ_CHAR) return n;
    return 8 * n;
}

// The product of the axis lengths: a rank-0 record skips the loop and counts 1, and a zero axis
// gives 0.
uint64_t record_count(const uint8_t* r) {
    uint64_t n = 1;
    for (unsigned a = 0, rank = record_rank(r); a < rank; ++a) n *= record_shape(r, a);
    return n;
}

const uint8_t* record_item(const uint8_t* r, uint64_t i) {
    uint64_t at;
    std::memcpy(&at, record_data(r) + 8 * i, 8);
    // The word is an offset from the start of the record, not of its data; its top bit is not part
    // of the offset.
    return r + (at & ~(uint64_t(1) << 63));
}

uint64_t simple_record_length(uint8_t type, unsigned rank, uint64_t n) {
    return WSOBJ_SHAPE + 8 * uint64_t(rank) + record_padded(simple_data_bytes(type, n));
}

uint8_t* write_record_header(uint8_t* r, uint8_t type, const std::vector<uint64_t>& shape, uint64_t data_bytes) {
    uint64_t header = WSOBJ_SHAPE + 8 * shape.size();
    // Clears padding and unset header fields too, so `r` needs room for the whole padded record.
    std::memset(r, 0, header + record_padded(data_bytes));
    store_u64(r + WSOBJ_LENGTH, header + record_padded(data_bytes));
    r[WSOBJ_TYPE] = type;
    // Stored as four times the rank, which record_rank divides back: 3 axes store 12.
    uint16_t rank4 = uint16_t(4 * shape.size());
    std::memcpy(r + WSOBJ_RANK4, &rank4, 2);
    for (size_t a = 0; a < shape.size(); ++a) store_u64(r + WSOBJ_SHAPE + 8 * a, shape[a]);
    return r + header;
}
