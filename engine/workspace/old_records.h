// The records of 32-bit workspace images that hold more than values:
// function records and the object table with its class and instance
// records, read in either byte order, and the widening of a function
// record's encoded lines into this engine's line records.
//
// A 32-bit image keeps the 64-bit record's structures with every offset,
// size and link narrowed to 32 bits.  Offsets are from the image's base;
// 16- and 32-bit fields are in the writer's byte order (the image's mark
// tells); name tokens and numeric payloads are big-endian in both orders,
// as in this engine's lines.
//
// Function record (the value word of a function's symbol, or of a method's
// member entry, names its first block):
//    0 u8  block kind            1 u8  flags: bit 7 locked
//    2 u16 deepest nesting       4 u32 block size in bytes
//    8 u32 next block of the record, 0 for none
//   12 u16 header word (argument names, bit 15 result)
//   14 u16 local names          16 u32, u32 fix time and date
//   24     the lines, the header line first; a u16 0 ends them
// A further block: kind, flags and nesting as above (unused), u32 size,
// u32 next block at 8, its lines from 12, a u16 0 ending them.
//
// A line: u16 length of the whole line (65535: a u32 length follows, and
// the whole is counted from the first of the six bytes), u8 flags (bits 3
// and 4 the stop and trace marks), u8 0, u16 label (twice the symbol index
// of the label, 0 for none), then the statements framed as in this engine's
// lines and a u16 0 after them.  Tokens are this engine's, except that an
// integer constant (type 7) holds 4-byte elements, and a name token is
// twice the index of a 16-byte entry of the 32-bit symbol table.
//
// Object table (the record's word at 984 names it):
//    0 u8 block kind   4 u32 block size   8 u32 capacity
//   12 u32 × capacity: entry i, the offset of object i's record, 0 when free
//
// Object record:
//    0 u8  block kind            2 u8  architecture: 0 an APL object
//    4 u32 block size            8 u8  type: 6 class, 8 instance
//   12 u32 own number           16 u32 instance: its class's number
//   20 u32 class: its parent's number; instance: the next mixed-in object
//   24 u32 class: its name's entry position (16 × index, 0 when deleted);
//          instance: a copy
//   28 u32, u32 change time and date        36 u32, u32 serial high, low
//   44 u32 instance: its display format's value, 0 for none
//   48 u32 number of member entries
//   56     member entries of 16 bytes: u16 name token, u8 kind (the name
//          class: a function's, 3 a field with a value, 15 one without),
//          u8 attributes, u32 value (a field's value, a method's function
//          record), 8 bytes unused
// An object of another architecture has no member table; it converts to
// an external object whose handle is gone.
//
// A value (a variable's, a field's, a display format) is the portable
// record of the array (common/array_record.h) with a u32 size word before
// it; the value word names the record.  Its 16-, 32- and 64-bit fields
// (sizes, rank, shape, elements, item offsets) are in the writer's order.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// A 32-bit image being read, in either byte order; a read that does not
// lie inside gives 0 (the callers check the bounds that matter first).
class OldImage {
public:
    OldImage(std::vector<uint8_t> bytes, bool swapped) : b_(std::move(bytes)), swapped_(swapped) {}
    uint64_t size() const { return b_.size(); }
    bool fits(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    uint8_t u8(uint64_t at) const { return fits(at, 1) ? b_[at] : 0; }
    uint16_t u16(uint64_t at) const {
        if (!fits(at, 2)) return 0;
        uint16_t v = uint16_t(b_[at] | b_[at + 1] << 8);
        return swapped_ ? uint16_t(v >> 8 | v << 8) : v;
    }
    uint32_t u32(uint64_t at) const {
        if (!fits(at, 4)) return 0;
        uint32_t v;
        std::memcpy(&v, b_.data() + at, 4);
        return swapped_ ? __builtin_bswap32(v) : v;
    }
    // A big-endian u16 (a name token), whatever the writer's order.
    uint16_t token(uint64_t at) const { return fits(at, 2) ? uint16_t(b_[at] << 8 | b_[at + 1]) : 0; }
    const uint8_t* data(uint64_t at) const { return b_.data() + at; }
    bool swapped() const { return swapped_; }

private:
    std::vector<uint8_t> b_;
    bool swapped_;
};

// Why a conversion stopped: the message printed after WS DAMAGED, or a
// refusal of its own when `refused`.
struct OldImageFault {
    const char* message;
    bool refused = false;
};

// A line of a converted function: its flags, its label's token in this
// workspace, and the bytes from its first statement to its end marker
// included.
struct WidenedLine {
    uint8_t flags = 0;
    uint16_t label = 0;
    std::vector<uint8_t> statements;
};

// A function record read from a 32-bit image.
struct WidenedFunction {
    bool locked = false;
    uint16_t header_word = 0;
    uint16_t local_count = 0;
    uint32_t fix_time = 0;
    uint32_t fix_date = 0;
    std::vector<WidenedLine> lines;  // the header line first
};

// Maps a name token of the 32-bit image to this workspace's token; throws
// OldImageFault for a token that names no entry.
using OldTokenMap = std::function<uint16_t(uint16_t)>;

// Reads the function record whose first block is at `record` and widens its
// lines: each line's statements are walked from their ends as the executor
// reads them, every integer constant is widened to 64 bits (sign-extended),
// every name token and label is mapped, and every other token is kept.
// Throws OldImageFault for a record that does not hold together.
WidenedFunction ovpack_copy_tokens(const OldImage& old, uint32_t record, const OldTokenMap& map);

// Turns the portable record of `bytes` bytes at `record`, written in the
// other byte order, into this order in place, items and all; false when it
// does not hold together.
bool swap_value_record(uint8_t* record, uint64_t bytes);

// Bytes of the 32-bit layout that the conversion reads.
inline constexpr uint64_t OLD_FUNCTION_FLAGS = 1;
inline constexpr uint8_t OLD_FUNCTION_LOCKED = 0x80;
inline constexpr uint64_t OLD_BLOCK_SIZE = 4;
inline constexpr uint64_t OLD_BLOCK_NEXT = 8;
inline constexpr uint64_t OLD_FUNCTION_HEADER_WORD = 12;
inline constexpr uint64_t OLD_FUNCTION_LOCALS = 14;
inline constexpr uint64_t OLD_FUNCTION_FIX_TIME = 16;
inline constexpr uint64_t OLD_FUNCTION_FIX_DATE = 20;
inline constexpr uint64_t OLD_FUNCTION_LINES = 24;
inline constexpr uint64_t OLD_FURTHER_LINES = 12;

inline constexpr uint64_t OLD_TABLE_CAPACITY = 8;
inline constexpr uint64_t OLD_TABLE_ENTRIES = 12;

inline constexpr uint64_t OLD_OR_ARCHITECTURE = 2;
inline constexpr uint64_t OLD_OR_TYPE = 8;
inline constexpr uint64_t OLD_OR_NUMBER = 12;
inline constexpr uint64_t OLD_OR_CLASS = 16;
inline constexpr uint64_t OLD_OR_LINK = 20;
inline constexpr uint64_t OLD_OR_NAME = 24;
inline constexpr uint64_t OLD_OR_CHANGE_TIME = 28;
inline constexpr uint64_t OLD_OR_CHANGE_DATE = 32;
inline constexpr uint64_t OLD_OR_SERIAL_HIGH = 36;
inline constexpr uint64_t OLD_OR_SERIAL_LOW = 40;
inline constexpr uint64_t OLD_OR_DISPLAY_FORMAT = 44;
inline constexpr uint64_t OLD_OR_MEMBER_COUNT = 48;
inline constexpr uint64_t OLD_OR_MEMBERS = 56;
inline constexpr uint64_t OLD_MEMBER_BYTES = 16;
inline constexpr uint64_t OLD_ME_KIND = 2;
inline constexpr uint64_t OLD_ME_ATTRIBUTES = 3;
inline constexpr uint64_t OLD_ME_VALUE = 4;
inline constexpr uint64_t OLD_ENTRY_BYTES = 16;
