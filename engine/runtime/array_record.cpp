// Array blocks to array records and back.
//
// A block is read and written in this machine's order, a record in the
// link's little-endian order.  Converting in place goes through a copy of
// the source, so the record may grow past the block (and the block past the
// record) without overwriting what is still to be read.
#include "engine/runtime/array_record.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <memory>
#include <new>

#include "common/message_format.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"

namespace {

// An overlay block keeps its own total at byte 24 and two words at bytes 80
// and 84, which its record carries at bytes 16 and 20.
constexpr unsigned OVERLAY_TOTAL_POS = 24;
constexpr unsigned OVERLAY_BLOCK_WORDS = 80;
constexpr unsigned OVERLAY_RECORD_WORDS = 16;

// A nested element block is a rank-0 block at the least: its header and
// one data word.
constexpr uint64_t SMALLEST_ELEMENT_BLOCK = 24;

// An exponent field with all bits set marks an infinity or a NaN; finite_double_bits tests for
// exactly that.
constexpr uint64_t DOUBLE_EXPONENT_MASK = 0x7FF0000000000000;
constexpr uint64_t DOUBLE_SIGN_MASK = 0x8000000000000000;

// Going through memcpy lets `p` have any alignment. The value is taken in machine order, which
// suits block fields; record fields go through load_le32 and its kin instead.
template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// A multiple of `unit` stays as it is: 8 to unit 4 gives 8, while 5 gives (5 + 3) / 4 * 4 = 8.
uint64_t round_up(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }

// All three conditions must hold. Both callers test for a nonzero rank first, because a rank-0
// array has data, not a length, where the first shape word would be.
bool is_overlay(uint32_t type_word, uint64_t first_shape_word, uint64_t size) {
    return type_word == OVERLAY_TYPE_WORD && first_shape_word == 0 && size >= OVERLAY_MIN_TOTAL;
}

// The double an infinity or NaN becomes in the engine: the largest finite
// double of its sign.
uint64_t finite_double_bits(uint64_t bits) {
    // Finite values pass through bit for bit. Positive infinity, 0x7FF0000000000000, becomes
    // 0x7FEFFFFFFFFFFFFF; a NaN with the sign bit set becomes the negative of that.
    if ((bits & DOUBLE_EXPONENT_MASK) != DOUBLE_EXPONENT_MASK) return bits;
    return (bits & DOUBLE_SIGN_MASK) | std::bit_cast<uint64_t>(DBL_MAX);
}

// Copies the block's bytes as they stand, zero-fills up to the overlay's own total, then writes
// the record's header fields over the copied ones. That order matters, since the copy would
// otherwise undo the header.
int write_overlay_record(const uint8_t* b, uint64_t size, uint8_t* out, uint64_t room, uint64_t& total) {
    total = load<uint32_t>(b + OVERLAY_TOTAL_POS);
    if (total > RECORD_SIZE_LIMIT) return ERR_SYSTEM_LIMIT;
    // The larger of the two is tested because the copy writes `size` bytes even where `total` is
    // smaller.
    if (std::max(size, total) > room) return ERR_WS_FULL;
    std::memcpy(out, b, size);
    if (total > size) std::memset(out + size, 0, total - size);
    store_le32(out + RECORD_TOTAL, uint32_t(total));
    store_le32(out + RECORD_TYPE, OVERLAY_TYPE_WORD);
    store_le32(out + RECORD_SHAPE, 0);
    // Each word is read from the block, not from the copy in `out`, so clearing its old place in
    // the record cannot lose it.
    for (unsigned k = 0; k < 2; ++k) {
        store_le32(out + OVERLAY_RECORD_WORDS + 4 * k, load<uint32_t>(b + OVERLAY_BLOCK_WORDS + 4 * k));
        store_le32(out + OVERLAY_BLOCK_WORDS + 4 * k, 0);
    }
    return 0;
}

// Writes the record of the block at `b` (which lies within `available`
// bytes) into `room` bytes at `out`; its total goes to `total`.
int write_record(const uint8_t* b, uint64_t available, uint8_t* out, uint64_t room, int depth, uint64_t& total) {
    // The outermost array has depth 0 and each nested element or prototype adds one, which bounds
    // the recursion even for a block whose nesting is very deep.
    if (depth > RECORD_DEPTH_LIMIT) return ERR_SYSTEM_LIMIT;
    if (available < ARRAY_SHAPE) return ERR_DATA_DAMAGED;
    uint64_t size = load<uint64_t>(b + BLOCK_SIZE);
    uint16_t rank_field = load<uint16_t>(b + ARRAY_RANK_FIELD);
    unsigned rank = rank_field / 4;
    uint64_t data_at = ARRAY_SHAPE + 8 * uint64_t(rank);
    // The rank field holds four times the rank, so a rank-2 array has 8 there and 16 bytes of
    // lengths. These tests come before any length is read, so the shape loop stays inside the
    // block.
    if (size > available || rank_field % 4 != 0 || rank > unsigned(MAX_RANK) || data_at > size) return ERR_DATA_DAMAGED;
    uint32_t type_word = load<uint32_t>(b + ARRAY_TYPE);
    if (rank > 0 && is_overlay(type_word, load<uint64_t>(b + ARRAY_SHAPE), size))
        return write_overlay_record(b, size, out, room, total);

    uint64_t header = RECORD_HEADER_BYTES + 4 * uint64_t(rank);
    if (header > room) return ERR_WS_FULL;
    out[RECORD_KIND] = b[BLOCK_KIND];
    std::memset(out + RECORD_KIND + 1, 0, 3);
    store_le32(out + RECORD_TYPE, type_word);
    // Starting at 1 gives a scalar one element. Both the length and the running product are held
    // to the limit at each step, so a product stays below 2^62 and cannot wrap. A later length
    // over the limit is refused even when an earlier one is 0.
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; ++k) {
        uint64_t s = load<uint64_t>(b + ARRAY_SHAPE + 8 * k);
        if (s > RECORD_SIZE_LIMIT) return ERR_SYSTEM_LIMIT;
        n *= s;
        if (n > RECORD_SIZE_LIMIT) return ERR_SYSTEM_LIMIT;
        store_le32(out + RECORD_SHAPE + 4 * k, uint32_t(s));
    }
    uint8_t type = b[ARRAY_TYPE];
    // Types outside this list stop here, before their data size is worked out or any data is
    // written.
    switch (type) {
    case TYPE_BOOL:
    case TYPE_INT:
    case TYPE_FLOAT:
    case TYPE_CHAR:
    case TYPE_REF:
    case TYPE_NESTED:
        break;
    default:
        return ERR_NONCE;
    }
    if (data_at + data_bytes_for(type, n) > size) return ERR_DATA_DAMAGED;

    const uint8_t* src = b + data_at;
    uint8_t* dst = out + header;
    uint64_t end = header;
    switch (type) {
    case TYPE_BOOL: {
        // Records carry Booleans in 32-bit words, blocks in 64-bit words whose upper half comes
        // first. With n = 70 there are 3 record words: the upper and lower halves of the first
        // block word, then the upper half of the second.
        uint64_t words = (n + 31) / 32;
        end += 4 * words;
        if (end > room) return ERR_WS_FULL;
        for (uint64_t i = 0; i < words; ++i) {
            uint64_t pair = load<uint64_t>(src + 8 * (i / 2));
            store_le32(dst + 4 * i, uint32_t(i % 2 == 0 ? pair >> 32 : pair));
        }
        break;
    }
    case TYPE_INT: {
        // One value outside the 32-bit range turns the whole array into doubles, since a record
        // has a single element type. A vector 1 2147483648 therefore takes 16 data bytes, not 8,
        // and integers beyond 2^53 in magnitude may be rounded.
        bool fits = true;
        for (uint64_t i = 0; i < n && fits; ++i) {
            int64_t v = load<int64_t>(src + 8 * i);
            fits = v >= INT32_MIN && v <= INT32_MAX;
        }
        if (fits) {
            end += 4 * n;
            if (end > room) return ERR_WS_FULL;
            for (uint64_t i = 0; i < n; ++i) store_le32(dst + 4 * i, uint32_t(load<int64_t>(src + 8 * i)));
            break;
        }
        // This replaces only the type byte of the type word stored earlier; the reader picks its
        // element width from that byte.
        out[RECORD_TYPE] = TYPE_FLOAT;
        end += 8 * n;
        if (end > room) return ERR_WS_FULL;
        for (uint64_t i = 0; i < n; ++i)
            store_le64(dst + 8 * i, std::bit_cast<uint64_t>(double(load<int64_t>(src + 8 * i))));
        break;
    }
    case TYPE_FLOAT:
        end += 8 * n;
        if (end > room) return ERR_WS_FULL;
        for (uint64_t i = 0; i < n; ++i) store_le64(dst + 8 * i, load<uint64_t>(src + 8 * i));
        break;
    case TYPE_CHAR:
        // Characters are padded with zero bytes to a multiple of 4, so 5 characters take 8 bytes.
        end += round_up(n, 4);
        if (end > room) return ERR_WS_FULL;
        std::memcpy(dst, src, n);
        std::memset(dst + n, 0, round_up(n, 4) - n);
        break;
    case TYPE_REF:
        end += 4 * n;
        if (end > room) return ERR_WS_FULL;
        // Only the low 32 bits of each reference are kept; read_record widens them again with the
        // sign.
        for (uint64_t i = 0; i < n; ++i) store_le32(dst + 4 * i, uint32_t(load<uint64_t>(src + 8 * i)));
        break;
    case TYPE_NESTED: {
        // The offset table comes first and the element records follow it back to back. `end` is
        // both the bytes used so far and the next element's offset from the start of this record.
        end += 4 * n;
        if (end > room) return ERR_WS_FULL;
        uint64_t first_element = data_at + 8 * n;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t at = load<uint64_t>(src + 8 * i);
            // An element must start past the offset table, which also refuses a zero offset. `at >
            // size` is tested before the subtraction, which would otherwise wrap.
            if (at < first_element || at > size || size - at < SMALLEST_ELEMENT_BLOCK) return ERR_DATA_DAMAGED;
            // Tested before the offset is narrowed to 32 bits, so a stored offset is never cut
            // short.
            if (end > RECORD_SIZE_LIMIT) return ERR_SYSTEM_LIMIT;
            store_le32(dst + 4 * i, uint32_t(end));
            uint64_t element_total = 0;
            if (int rc = write_record(b + at, size - at, out + end, room - end, depth + 1, element_total)) return rc;
            end += element_total;
        }
        // An empty nested array has no table, so its prototype, if it keeps one, begins right at
        // the data. With 16 bytes or fewer left there is no prototype to write.
        if (n == 0 && size - data_at > 16) {
            uint64_t prototype_total = 0;
            if (int rc = write_record(src, size - data_at, dst, room - header, depth + 1, prototype_total)) return rc;
            end += prototype_total;
        }
        break;
    }
    }
    if (end > RECORD_SIZE_LIMIT) return ERR_SYSTEM_LIMIT;
    store_le32(out + RECORD_TOTAL, uint32_t(end));
    total = end;
    return 0;
}

// The reverse of write_overlay_record: the size is rounded up to 8, so a total of 92 gives a
// 96-byte block with 4 zero bytes at its end. The header fields and the two words are stored after
// the copy, which would otherwise overwrite them.
int read_overlay_record(const uint8_t* r, uint64_t total, uint8_t* out, uint64_t room, uint64_t& size) {
    size = round_up(total, 8);
    if (size > room) return ERR_WS_FULL;
    uint32_t words[2] = {load_le32(r + OVERLAY_RECORD_WORDS), load_le32(r + OVERLAY_RECORD_WORDS + 4)};
    std::memcpy(out, r, total);
    std::memset(out + total, 0, size - total);
    std::memset(out + BLOCK_KIND + 1, 0, 3);
    store<uint64_t>(out + BLOCK_SIZE, size);
    store<uint32_t>(out + ARRAY_TYPE, OVERLAY_TYPE_WORD);
    store<uint64_t>(out + ARRAY_SHAPE, 0);
    for (unsigned k = 0; k < 2; ++k) store<uint32_t>(out + OVERLAY_BLOCK_WORDS + 4 * k, words[k]);
    return 0;
}

// Writes the block of the checked record at `r` into `room` bytes at `out`;
// its size goes to `size`.
int read_record(const uint8_t* r, uint8_t* out, uint64_t room, uint64_t& size) {
    // The rank, lengths and element offsets are used here without tests of their own;
    // record_to_array must run check_array_record first. Only the room in the destination is
    // checked.
    uint64_t total = load_le32(r + RECORD_TOTAL);
    uint32_t type_word = load_le32(r + RECORD_TYPE);
    uint16_t rank_field = load_le16(r + RECORD_RANK_FIELD);
    unsigned rank = rank_field / 4;
    if (rank > 0 && is_overlay(type_word, load_le32(r + RECORD_SHAPE), total))
        return read_overlay_record(r, total, out, room, size);

    uint64_t header = RECORD_HEADER_BYTES + 4 * uint64_t(rank);
    uint64_t data_at = ARRAY_SHAPE + 8 * uint64_t(rank);
    uint64_t n = 1;
    for (unsigned k = 0; k < rank; ++k) n *= load_le32(r + RECORD_SHAPE + 4 * k);
    uint8_t type = r[RECORD_TYPE];
    const uint8_t* src = r + header;
    uint8_t* dst = out + data_at;
    uint64_t end = data_at;
    if (end > room) return ERR_WS_FULL;
    switch (type) {
    // Two record words make one block word, the first going to the upper half. With 3 words there
    // are 2 pairs, and the missing last word is taken as 0 rather than read past the data.
    case RECORD_BOOL: {
        uint64_t words = (n + 31) / 32;
        uint64_t pairs = (words + 1) / 2;
        end += 8 * pairs;
        if (end > room) return ERR_WS_FULL;
        for (uint64_t j = 0; j < pairs; ++j) {
            uint64_t high = load_le32(src + 8 * j);
            uint64_t low = 2 * j + 1 < words ? load_le32(src + 8 * j + 4) : 0;
            store<uint64_t>(dst + 8 * j, high << 32 | low);
        }
        break;
    }
    case RECORD_INT:
    case RECORD_REF:
        end += 8 * n;
        if (end > room) return ERR_WS_FULL;
        // The cast to int32_t extends the sign, so the record word 0xFFFFFFFF becomes -1 in the
        // 64-bit element.
        for (uint64_t i = 0; i < n; ++i) store<int64_t>(dst + 8 * i, int32_t(load_le32(src + 4 * i)));
        break;
    case RECORD_FLOAT:
        end += 8 * n;
        if (end > room) return ERR_WS_FULL;
        for (uint64_t i = 0; i < n; ++i) store<uint64_t>(dst + 8 * i, finite_double_bits(load_le64(src + 8 * i)));
        break;
    case RECORD_CHAR:
        end += round_up(n, 8);
        if (end > room) return ERR_WS_FULL;
        std::memcpy(dst, src, n);
        std::memset(dst + n, 0, round_up(n, 8) - n);
        break;
    case RECORD_NESTED:
        // Element offsets in the record count from the start of this record, those in the block
        // from the start of this block. Each type's data adds a multiple of 8 bytes, so elements
        // keep 8-byte spacing.
        end += 8 * n;
        if (end > room) return ERR_WS_FULL;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t element_size = 0;
            if (int rc = read_record(r + load_le32(src + 4 * i), out + end, room - end, element_size)) return rc;
            store<uint64_t>(dst + 8 * i, end);
            end += element_size;
        }
        // The prototype lies where the table would be. It is read only when more than a bare
        // record header's bytes remain after this record's header.
        if (n == 0 && total - header > RECORD_HEADER_BYTES) {
            uint64_t prototype_size = 0;
            if (int rc = read_record(src, dst, room - data_at, prototype_size)) return rc;
            end += prototype_size;
        }
        break;
    default:
        return ERR_NONCE;
    }
    // The header is written last, once `end` is known; a failure above returns before the block
    // gets its size and type.
    out[BLOCK_KIND] = r[RECORD_KIND];
    std::memset(out + BLOCK_KIND + 1, 0, 3);
    store<uint64_t>(out + BLOCK_SIZE, end);
    out[ARRAY_TYPE] = type;
    out[ARRAY_TYPE + 1] = 0;
    store<uint16_t>(out + ARRAY_RANK_FIELD, rank_field);
    for (unsigned k = 0; k < rank; ++k) store<uint64_t>(out + ARRAY_SHAPE + 8 * k, load_le32(r + RECORD_SHAPE + 4 * k));
    size = end;
    return 0;
}

// A copy of `bytes` bytes of `source`, or null when there is no memory.
std::unique_ptr<uint8_t[]> copy_of(const uint8_t* source, uint64_t bytes) {
    // The nothrow form gives null instead of an exception, so callers can answer with ERR_WS_FULL
    // and keep to result codes.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes]);
    if (copy) std::memcpy(copy.get(), source, bytes);
    return copy;
}

}  // namespace

// With a destination, the block's own size word is the only bound on reading it. In place, that
// size must also fit in `room`, or the copy would read beyond the caller's buffer.
int array_to_record(uint8_t* block, uint8_t* destination, uint64_t room) {
    uint64_t size = load<uint64_t>(block + BLOCK_SIZE);
    uint64_t total = 0;
    if (destination) return write_record(block, size, destination, room, 0, total);
    if (size > room) return ERR_DATA_DAMAGED;
    std::unique_ptr<uint8_t[]> copy = copy_of(block, size);
    if (!copy) return ERR_WS_FULL;
    return write_record(copy.get(), size, block, room, 0, total);
}

// The check comes first because both paths rely on it, and the in-place path copies as many bytes
// as the record's total says.
int record_to_array(uint8_t* record, uint64_t record_bytes, uint8_t* destination, uint64_t room) {
    if (check_array_record(record, record_bytes)) return ERR_DATA_DAMAGED;
    uint64_t size = 0;
    if (destination) return read_record(record, destination, room, size);
    std::unique_ptr<uint8_t[]> copy = copy_of(record, load_le32(record + RECORD_TOTAL));
    if (!copy) return ERR_WS_FULL;
    return read_record(copy.get(), record, room, size);
}
