// Building, checking and converting link messages and array records.
#include "common/message_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds messages in place and checks received ones, so that readers can then index them freely. A
// sender begins with begin_message_header and adds items at the end, the header's body length
// serving as the write position and its item count advancing with it. On receipt the header is put
// in order first; check_message_items then walks the items and hands the data of each to
// check_item_data, which passes array items on to the recursive walk_record. Conversion and
// checking share one pass, each length being reversed before it is tested. A fault is returned as
// one of the texts below, null meaning sound.
constexpr const char* FAULT_MESSAGE_SHORT = "Malformed message: shorter than its header";
constexpr const char* FAULT_MESSAGE_BODY_LENGTH = "Malformed message: the body length disagrees with the bytes received";
constexpr const char* FAULT_ITEM_PAST_BODY = "Malformed message: an item runs past the message body";
constexpr const char* FAULT_ITEM_SIZE = "Malformed message: an item size below 24 or not a multiple of 8";
constexpr const char* FAULT_ITEM_COUNT = "Malformed message: an item count larger than its data";
constexpr const char* FAULT_ITEM_STRING = "Malformed message: a string without its terminating NUL";
constexpr const char* FAULT_ITEM_KIND = "Malformed message: an item of unknown kind";
constexpr const char* FAULT_MESSAGE_TRAILING = "Malformed message: bytes after the last item";
constexpr const char* FAULT_RECORD_SHORT = "Malformed array record: shorter than its header";
constexpr const char* FAULT_RECORD_TOTAL_BAD = "Malformed array record: its total lies outside the record";
constexpr const char* FAULT_RECORD_RANK = "Malformed array record: a bad rank field";
constexpr const char* FAULT_RECORD_SHAPE_LIMIT = "Malformed array record: a shape over the limit";
constexpr const char* FAULT_RECORD_DATA = "Malformed array record: its data run past its total";
constexpr const char* FAULT_RECORD_ELEMENT = "Malformed array record: an element record out of place";
constexpr const char* FAULT_RECORD_DEPTH = "Malformed array record: nested too deeply";

void swap_bytes(uint8_t* p, unsigned width) { std::reverse(p, p + width); }

void swap_words(uint8_t* p, uint64_t count, unsigned width) {
    for (uint64_t i = 0; i < count; ++i) swap_bytes(p + i * width, width);
}

bool is_record_type(uint8_t type) {
    switch (type) {
    case RECORD_BOOL:
    case RECORD_INT:
    case RECORD_FLOAT:
    case RECORD_CHAR:
    case RECORD_REF:
    case RECORD_NESTED:
        return true;
    default:
        return false;
    }
}

// Width of the words a big-endian sender reversed in the data of a record type.
unsigned swapped_word_width(uint8_t type) {
    switch (type) {
    case RECORD_FLOAT:
        return 8;
    case RECORD_CHAR:
        return 1;
    default:
        // Booleans are reversed in 4-byte words too: record_data_bytes rounds their bits up to
        // whole 32-bit groups, so the data divide evenly.
        return 4;
    }
}

// Checks (and, with `swap`, first converts) the record at `r` within
// `length` bytes; its total goes to `total`.  Element records must follow
// the offset list in element order without overlapping, so that the work
// is linear in the record's size whatever the offsets say.
const char* walk_record(uint8_t* r, uint64_t length, bool swap, int depth, uint64_t& total) {
    if (depth > RECORD_DEPTH_LIMIT) return FAULT_RECORD_DEPTH;
    if (length < RECORD_HEADER_BYTES) return FAULT_RECORD_SHORT;
    // The type byte and the 16-bit rank field share one word and are reversed together: 00 04 00
    // 07 from the sender becomes 07 00 04 00, type 7 with rank field 4. The word at RECORD_KIND is
    // neither converted nor tested.
    if (swap) {
        swap_bytes(r + RECORD_TOTAL, 4);
        swap_bytes(r + RECORD_TYPE, 4);
    }
    total = load_le32(r + RECORD_TOTAL);
    // A total below `length` is accepted, since an element record is given all the room left in
    // its parent.
    if (total < RECORD_HEADER_BYTES || total > length) return FAULT_RECORD_TOTAL_BAD;
    uint8_t type = r[RECORD_TYPE];
    unsigned rank_field = load_le16(r + RECORD_RANK_FIELD);
    // The field holds four times the rank, so 8 means a matrix.
    unsigned rank = rank_field / 4;
    if (rank_field % 4 != 0 || rank > RECORD_MAX_RANK) return FAULT_RECORD_RANK;
    uint64_t header = RECORD_HEADER_BYTES + 4 * uint64_t(rank);
    // The shape words must be known to lie inside the record before they are reversed or read.
    if (header > total) return FAULT_RECORD_TOTAL_BAD;
    if (swap) swap_words(r + RECORD_SHAPE, rank, 4);

    // The type word implies rank 1, so the shape word read here exists. An overlay leaves before
    // the data step, its payload neither checked nor converted; with a smaller total it goes on as
    // an ordinary empty integer vector.
    if (load_le32(r + RECORD_TYPE) == OVERLAY_TYPE_WORD && load_le32(r + RECORD_SHAPE) == 0 &&
        total >= OVERLAY_MIN_TOTAL)
        return nullptr;

    uint64_t n = 1;
    for (unsigned k = 0; k < rank; ++k) {
        uint64_t s = load_le32(r + RECORD_SHAPE + 4 * k);
        // The product cannot wrap: n is at most 0x7FFFFFFF from the round before and s is below
        // 2^32. Each axis is tested by itself as well, because an earlier 0 would keep n at 0
        // whatever follows.
        n *= s;
        if (s > RECORD_SIZE_LIMIT || n > RECORD_SIZE_LIMIT) return FAULT_RECORD_SHAPE_LIMIT;
    }
    if (!is_record_type(type)) return nullptr;
    uint64_t data = record_data_bytes(type, n);
    if (header + data > total) return FAULT_RECORD_DATA;
    if (swap && swapped_word_width(type) > 1) {
        unsigned width = swapped_word_width(type);
        // For a nested record this converts the offset list, which the loop below reads.
        swap_words(r + header, data / width, width);
    }
    if (type != RECORD_NESTED) return nullptr;

    uint64_t next = header + data;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at = load_le32(r + header + 4 * i);
        // Offsets count from the start of this record. With two elements in a vector the header
        // takes 16 bytes and the list 8, so the first offset must be at least 24; if that
        // element's total is 20, the second must be at least 44. Gaps are accepted. Overlap would
        // also reverse the shared bytes twice.
        if (at < next || at >= total) return FAULT_RECORD_ELEMENT;
        uint64_t element_total = 0;
        if (const char* fault = walk_record(r + at, total - at, swap, depth + 1, element_total)) return fault;
        next = at + element_total;
    }
    // An empty nested array has no offset list, so a prototype record stands right after the
    // header. A tail of 12 bytes or fewer is accepted unread.
    if (n == 0 && total - header > RECORD_HEADER_BYTES) {
        uint64_t prototype_total = 0;
        return walk_record(r + header, total - header, swap, depth + 1, prototype_total);
    }
    return nullptr;
}

// Checks (and, with `swap`, first converts) the data of one item.
const char* check_item_data(uint32_t kind, uint32_t count, uint8_t* data, uint64_t room, bool swap) {
    uint64_t total = 0;
    switch (kind) {
    case ITEM_INT32:
    case ITEM_OFFSET:
        // The product is taken in 64 bits: a count of 0x40000000 would give 0 in 32 bits and pass.
        if (4 * uint64_t(count) > room) return FAULT_ITEM_COUNT;
        if (swap) swap_words(data, count, 4);
        return nullptr;
    case ITEM_FLOAT64:
    case ITEM_INT64:
        if (8 * uint64_t(count) > room) return FAULT_ITEM_COUNT;
        if (swap) swap_words(data, count, 8);
        return nullptr;
    case ITEM_STRING:
        // The count plays no part for a string; a NUL anywhere in the item's room, padding
        // included, is enough.
        return std::memchr(data, 0, room) ? nullptr : FAULT_ITEM_STRING;
    case ITEM_ARRAY:
        return walk_record(data, room, swap, 0, total);
    case ITEM_BYTES:
        return count > room ? FAULT_ITEM_COUNT : nullptr;
    case ITEM_ABSENT:
        return nullptr;
    default:
        return FAULT_ITEM_KIND;
    }
}

}  // namespace

// Needs 32 readable bytes whose fields are already little-endian; nothing is checked here.
MessageHeader read_message_header(const uint8_t* m) {
    MessageHeader h;
    h.body_length = load_le32(m + HEADER_BODY_LENGTH);
    h.big_endian = m[HEADER_BYTE_ORDER];
    h.word_size = m[HEADER_WORD_SIZE];
    h.level = m[HEADER_LEVEL];
    h.flags = m[HEADER_FLAGS];
    h.code = load_le16(m + HEADER_CODE);
    h.item_count = load_le16(m + HEADER_ITEM_COUNT);
    h.value = load_le32(m + HEADER_VALUE);
    h.capabilities = load_le32(m + HEADER_CAPABILITIES);
    return h;
}

void write_message_header(uint8_t* m, const MessageHeader& h) {
    std::memset(m, 0, MESSAGE_HEADER_BYTES);
    store_le32(m + HEADER_BODY_LENGTH, h.body_length);
    m[HEADER_BYTE_ORDER] = h.big_endian;
    m[HEADER_WORD_SIZE] = h.word_size;
    m[HEADER_LEVEL] = h.level;
    m[HEADER_FLAGS] = h.flags;
    store_le16(m + HEADER_CODE, h.code);
    store_le16(m + HEADER_ITEM_COUNT, h.item_count);
    store_le32(m + HEADER_VALUE, h.value);
    store_le32(m + HEADER_CAPABILITIES, h.capabilities);
}

// The body length stays 0, so message_total gives 32 and the first item lands right after the
// header. This must come before any item is added, because commit_item reads both counters from
// the buffer.
void begin_message_header(uint8_t* m, uint16_t code, uint8_t word_size) {
    MessageHeader h;
    h.code = code;
    h.word_size = word_size;
    h.level = PROTOCOL_LEVEL;
    h.capabilities = LINK_CAPABILITIES;
    write_message_header(m, h);
}

uint64_t item_size_for(uint64_t data_bytes) {
    // Adding 7 and clearing the low three bits rounds up: 9 data bytes give 32. No data gives 16,
    // which is raised to 24.
    return std::max<uint64_t>(MIN_ITEM_BYTES, (ITEM_HEADER_BYTES + data_bytes + 7) & ~uint64_t(7));
}

// The pointer is not compared with the buffer's end; next_item_room tells how much may be written
// there.
uint8_t* next_item_data(uint8_t* m) { return m + message_total(m) + ITEM_HEADER_BYTES; }

uint64_t next_item_room(const uint8_t* m, uint64_t capacity) {
    uint64_t used = message_total(m) + ITEM_HEADER_BYTES;
    // The comparison keeps the unsigned difference from wrapping when less than an item header is
    // left.
    return capacity > used ? capacity - used : 0;
}

bool commit_item(uint8_t* m, uint64_t capacity, uint32_t kind, uint32_t count, uint64_t data_bytes) {
    uint64_t at = message_total(m);
    uint16_t items = load_le16(m + HEADER_ITEM_COUNT);
    // Refusing data larger than the buffer first keeps the rounding in item_size_for from
    // overflowing.
    if (items == MESSAGE_ITEM_LIMIT || data_bytes > capacity) return false;
    uint64_t size = item_size_for(data_bytes);
    // Testing `at` first keeps capacity - at from wrapping, and the message limit lets the sizes
    // below fit their 32-bit fields.
    if (at > capacity || size > capacity - at || at + size > MESSAGE_SIZE_LIMIT) return false;
    uint8_t* item = m + at;
    store_le32(item + ITEM_KIND_POS, kind);
    store_le32(item + ITEM_SIZE_POS, uint32_t(size));
    store_le32(item + ITEM_COUNT_POS, count);
    store_le32(item + ITEM_COUNT_POS + 4, 0);
    // Three data bytes make an item of 24, so 5 bytes are cleared; an item without data has 8
    // cleared.
    std::memset(item + ITEM_HEADER_BYTES + data_bytes, 0, size - ITEM_HEADER_BYTES - data_bytes);
    // The two counters change last, after every refusal, and this is what makes the item part of
    // the message.
    store_le32(m + HEADER_BODY_LENGTH, uint32_t(at + size - MESSAGE_HEADER_BYTES));
    store_le16(m + HEADER_ITEM_COUNT, uint16_t(items + 1));
    return true;
}

bool append_item(uint8_t* m, uint64_t capacity, uint32_t kind, uint32_t count, const void* data,
                 uint64_t data_bytes) {
    // The room is tested before the copy, since commit_item's own test would come after the bytes
    // were written. commit_item can still refuse when the padding does not fit; the counters then
    // stay as they were.
    if (data_bytes > next_item_room(m, capacity)) return false;
    if (data_bytes > 0) std::memcpy(next_item_data(m), data, data_bytes);
    return commit_item(m, capacity, kind, count, data_bytes);
}

// The byte-order flag is a single byte, readable before this call and unchanged by it, so
// check_message_items still sees that the items need converting. A second call would undo the
// first.
void swap_header_byte_order(uint8_t* header) {
    swap_bytes(header, 4);
    swap_bytes(header + HEADER_BODY_LENGTH, 4);
    swap_bytes(header + HEADER_CODE, 2);
    swap_bytes(header + HEADER_ITEM_COUNT, 2);
    swap_bytes(header + HEADER_VALUE, 4);
    swap_bytes(header + HEADER_CAPABILITIES, 4);
}

const char* check_message_items(uint8_t* m, uint64_t length) {
    if (length < MESSAGE_HEADER_BYTES) return FAULT_MESSAGE_SHORT;
    MessageHeader h = read_message_header(m);
    if (MESSAGE_HEADER_BYTES + uint64_t(h.body_length) != length) return FAULT_MESSAGE_BODY_LENGTH;
    bool swap = h.big_endian != 0;
    uint64_t at = MESSAGE_HEADER_BYTES;
    for (unsigned i = 0; i < h.item_count; ++i) {
        // The difference cannot wrap: `at` grows only by sizes already found to fit in what was
        // left.
        if (length - at < ITEM_HEADER_BYTES) return FAULT_ITEM_PAST_BODY;
        uint8_t* item = m + at;
        if (swap) swap_words(item, 3, 4);
        uint32_t size = load_le32(item + ITEM_SIZE_POS);
        // The lower bound also makes each step advance and keeps size - ITEM_HEADER_BYTES from
        // wrapping.
        if (size < MIN_ITEM_BYTES || size % 8 != 0) return FAULT_ITEM_SIZE;
        if (size > length - at) return FAULT_ITEM_PAST_BODY;
        uint32_t kind = load_le32(item + ITEM_KIND_POS);
        uint32_t count = load_le32(item + ITEM_COUNT_POS);
        if (const char* fault = check_item_data(kind, count, item + ITEM_HEADER_BYTES, size - ITEM_HEADER_BYTES, swap))
            return fault;
        at += size;
    }
    // The item count decides how far the walk goes, so bytes it does not account for are a fault.
    // With no items only a bare 32-byte header is sound.
    return at == length ? nullptr : FAULT_MESSAGE_TRAILING;
}

// Steps over the items before n by their sizes, so the cost grows with n. `data` points into the
// message itself and lasts only as long as its buffer.
MessageItem message_item(uint8_t* m, unsigned n) {
    uint8_t* item = m + MESSAGE_HEADER_BYTES;
    for (unsigned i = 0; i < n; ++i) item += load_le32(item + ITEM_SIZE_POS);
    MessageItem it;
    it.kind = load_le32(item + ITEM_KIND_POS);
    it.size = load_le32(item + ITEM_SIZE_POS);
    it.count = load_le32(item + ITEM_COUNT_POS);
    it.data = item + ITEM_HEADER_BYTES;
    it.data_bytes = it.size - ITEM_HEADER_BYTES;
    return it;
}

// The walk writes only when converting, so a record checked in place is
// left as it was.
const char* check_array_record(const uint8_t* record, uint64_t length) {
    uint64_t total = 0;
    return walk_record(const_cast<uint8_t*>(record), length, false, 0, total);
}

// A fault found midway leaves the part already walked converted and the rest as it came, so a
// refused record is readable in neither order.
const char* swap_array_byte_order(uint8_t* record, uint64_t length) {
    uint64_t total = 0;
    return walk_record(record, length, true, 0, total);
}

uint64_t record_data_bytes(uint8_t type, uint64_t n) {
    switch (type) {
    case RECORD_BOOL:
        // Whole 32-bit groups: 33 booleans take 8 bytes, and none take 0.
        return (n + 31) / 32 * 4;
    case RECORD_INT:
    case RECORD_REF:
    case RECORD_NESTED:
        // For a nested record these are the offsets alone; the element records come after them.
        return 4 * n;
    case RECORD_FLOAT:
        return 8 * n;
    case RECORD_CHAR:
        return n;
    default:
        return 0;
    }
}
