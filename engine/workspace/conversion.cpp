// Workspace formats, and the conversion of 32-bit images.
//
// A 32-bit image is copied out of the loading memory and a clear 64-bit
// workspace is laid out there; each name of the image is then entered and
// its value rebuilt by the engine's own routines (variables from their
// portable records, which are checked as they are read), so nothing of the
// 32-bit layout is trusted beyond the bounds checked here.
#include "engine/workspace/conversion.h"

#include <cstring>
#include <vector>

#include "engine/core/sysvars.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/workspace/workspace_files.h"

namespace {

constexpr const char* BIG_ENDIAN_REFUSED = "CONVERSION FROM BIG-ENDIAN WORKSPACE FORMAT NOT IMPLEMENTED";
constexpr const char* NOT_SUPPORTED = "WORKSPACE FORMAT NOT SUPPORTED IN THIS VERSION OF KOVA";
constexpr const char* NO_ROOM = "WSFULL DURING CONVERSION OF 32-BIT WORKSPACE";
constexpr const char* WITH_SI = "WS WAS SAVED WITH )SI - CANNOT CONVERT TO NEW FORMAT";
constexpr const char* OTHER_ORDER_WITH_SI = "CANNOT LOAD WS SAVED UNDER DIFFERENT BYTE ORDER WITH )SI";
constexpr const char* NOT_32BIT_BODY = "the image does not match its 32-bit format";

// The 32-bit layout.
constexpr uint64_t OLD_SAVE_TIME = 312;
constexpr uint64_t OLD_SAVE_DATE = 316;
constexpr uint64_t OLD_SI_DEPTH = 332;
constexpr uint64_t OLD_CT_EXPONENT = 378;
constexpr uint64_t OLD_CT_HIGH = 380;
constexpr uint64_t OLD_CT_LOW = 384;
constexpr uint64_t OLD_RANDOM_LINK = 404;
constexpr uint64_t OLD_HEAP_TOP = 408;
constexpr uint64_t OLD_INTERRUPT_ENABLE = 438;
constexpr uint64_t OLD_SYMBOL_SIZE = 1012;
constexpr uint64_t OLD_SYMBOL_GROUPS = 1014;
constexpr uint64_t OLD_GROUP_ENTRIES = 27;
constexpr uint64_t OLD_SYMBOLS = 1016;
constexpr uint64_t OLD_ENTRY_BYTES = 16;
constexpr uint64_t OLD_SYSTEM_SLOTS = 16;
constexpr unsigned OLD_INLINE_NAME = 3;
constexpr uint64_t OLD_NAME_TEXT = 8;
// Room the conversion needs beyond twice the image.
constexpr uint64_t CONVERSION_MARGIN = 100000;
// Record conversion: first room as a multiple of the record, and the limit.
constexpr uint64_t FIRST_ROOM_FACTOR = 4;
constexpr uint64_t ROOM_FACTOR_LIMIT = 64;
constexpr uint64_t ROOM_SLACK = 4096;

// A 32-bit image being read, in either byte order, with every read checked.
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
    uint8_t* data(uint64_t at) { return b_.data() + at; }
    bool swapped() const { return swapped_; }

private:
    std::vector<uint8_t> b_;
    bool swapped_;
};

// Why a conversion stopped.
struct Stop {
    const char* message;
};

// The name of entry k (APL text), or false when it does not lie inside.
bool entry_name(const OldImage& old, uint64_t entry, std::vector<uint8_t>& name) {
    unsigned length = old.u8(entry + 9);
    if (length == 0 || length > MAX_NAME_LENGTH) return false;
    name.clear();
    if (length <= OLD_INLINE_NAME) {
        uint32_t word = old.u32(entry);
        for (unsigned i = 0; i < length; ++i) name.push_back(uint8_t(word >> (8 * i)));
        return true;
    }
    uint64_t at = uint64_t(old.u32(entry)) + OLD_NAME_TEXT;
    if (!old.fits(at, length)) return false;
    for (unsigned i = 0; i < length; ++i) name.push_back(old.u8(at + i));
    return true;
}

// A block of `bytes` (header included) at the heap top, or 0 when the heap
// would come within the margin of the stack.
uint64_t room_for_block(uint64_t bytes, Workspace* ws) {
    uint64_t size = block_size_for(bytes - BLOCK_HEADER_BYTES);
    if (ws->heap_top + size + CONVERSION_MARGIN >= ws->stack_top) return 0;
    return alloc_block(bytes - BLOCK_HEADER_BYTES, ws);
}

// Rebuilds the array whose portable record the value word names, as a block
// owned by the word at `slot` (a symbol entry's value word).
void convert_value(OldImage& old, uint32_t value, uint64_t slot, Workspace* ws) {
    if (old.swapped()) throw Stop{NOT_SUPPORTED};
    if (value < 4 || !old.fits(value, 0)) throw Stop{NOT_SUPPORTED};
    uint64_t bytes = old.u32(value - 4);
    if (!old.fits(value, bytes)) throw Stop{NOT_SUPPORTED};
    std::vector<uint8_t> block;
    int result = ERR_WS_FULL;
    for (uint64_t factor = FIRST_ROOM_FACTOR; result == ERR_WS_FULL && factor <= ROOM_FACTOR_LIMIT; factor *= 2) {
        block.assign(factor * bytes + ROOM_SLACK, 0);
        result = record_to_array(old.data(value), bytes, block.data(), block.size());
    }
    if (result == ERR_WS_FULL) throw Stop{NO_ROOM};
    if (result != 0) throw Stop{NOT_SUPPORTED};
    uint64_t size = ws_load<uint64_t>(reinterpret_cast<Workspace*>(block.data()), BLOCK_SIZE);
    if (size < ARRAY_SHAPE || size > block.size()) throw Stop{NOT_SUPPORTED};
    uint64_t b = room_for_block(size, ws);
    if (b == 0) throw Stop{NO_ROOM};
    uint64_t kept = block_size(ws, b);
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA), block.data() + BLOCK_DATA, size - BLOCK_DATA);
    block_kind(ws, b) = OWNER_SYMBOL;
    block_flags(ws, b) = 0;
    set_block_size(ws, b, kept);
    block_backref(ws, b) = slot - 8;
    ws_u64(ws, slot) = b;
}

bool is_function_class(uint8_t cls) {
    return cls <= NC_DYADIC_FUNCTION || (cls >= NC_MONADIC_OPERATOR_BASE && cls <= NC_DYADIC_OPERATOR_BASE + 2);
}

void convert_system_slot(OldImage& old, uint64_t k, uint64_t entry, Workspace* ws) {
    if (old.u8(entry + 9) == 0) return;
    uint32_t value = old.u32(entry + 4);
    SymbolEntry& e = sysvar_entry(ws, unsigned(k));
    if (k == SYSVAR_LX || k == SYSVAR_FC) {
        if (value != 0) convert_value(old, value, sysvar_entry_pos(unsigned(k)) + 8, ws);
        return;
    }
    if (k == SYSVAR_IO && value > 1) throw Stop{NOT_SUPPORTED};
    if (k == SYSVAR_IO || k == SYSVAR_PP || k == SYSVAR_PR || k == SYSVAR_CS || k == SYSVAR_MC)
        e.value = uint64_t(int64_t(int32_t(value))) & 0xFFFF;
}

void convert_user_entry(OldImage& old, uint64_t entry, Workspace* ws) {
    std::vector<uint8_t> name;
    if (old.u8(entry + 9) == 0) return;
    uint8_t cls = old.u8(entry + 8) & 0x7F;
    if (cls != NC_VARIABLE && cls != NC_OBJECT_REFERENCE && !is_function_class(cls)) return;
    if (!entry_name(old, entry, name)) throw Stop{NOT_SUPPORTED};
    // Function records keep the 32-bit token encoding; they are not
    // converted.
    if (cls != NC_VARIABLE) throw Stop{NOT_SUPPORTED};
    uint64_t rel = find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    uint64_t slot = SYSVAR_TABLE_POS + rel + offsetof(SymbolEntry, value);
    convert_value(old, old.u32(entry + 4), slot, ws);
    SymbolEntry& e = symbol_at(ws, rel);
    e.name_class = NC_VARIABLE;
    add_symbol_use(rel, ws);
}

void convert_fields(const OldImage& old, Workspace* ws) {
    ws_store<uint32_t>(ws, SAVE_TIME_POS, old.u32(OLD_SAVE_TIME));
    ws_store<uint32_t>(ws, SAVE_DATE_POS, old.u32(OLD_SAVE_DATE));
    ExtendedValue& ct = ext_ct(ws);
    ct.sign_exponent = old.u16(OLD_CT_EXPONENT);
    ct.mantissa_high = old.u32(OLD_CT_HIGH);
    ct.mantissa_low = old.u32(OLD_CT_LOW);
    uint32_t link = old.u32(OLD_RANDOM_LINK);
    if (link != 0 && link < 2147483647u) random_link(ws) = link;
    ws->interrupt_setting = old.u16(OLD_INTERRUPT_ENABLE);
}

// Converts the 32-bit image of `length` bytes at the base of `ws`.
ConversionResult convert_32bit_workspace(Workspace* ws, uint64_t length, uint64_t memory, bool swapped) {
    ConversionResult r;
    OldImage old(std::vector<uint8_t>(ws_base(ws), ws_base(ws) + length), swapped);
    // The body must be a 32-bit image: a symbol table of whole groups that
    // lies in the file, and a heap top past it and within the file (a
    // 64-bit body under a 32-bit header has neither).
    uint64_t size = old.u16(OLD_SYMBOL_SIZE);
    uint64_t entries = size + OLD_SYSTEM_SLOTS;
    uint64_t symbols_end = OLD_SYMBOLS + entries * OLD_ENTRY_BYTES;
    uint64_t heap_top = old.u32(OLD_HEAP_TOP);
    if (size == 0 || size != OLD_GROUP_ENTRIES * old.u16(OLD_SYMBOL_GROUPS) || !old.fits(0, symbols_end) ||
        heap_top < symbols_end || heap_top > length) {
        r.message = NOT_32BIT_BODY;
        return r;
    }
    r.refused = true;
    if (old.u16(OLD_SI_DEPTH) != 0) {
        r.message = swapped ? OTHER_ORDER_WITH_SI : WITH_SI;
        return r;
    }
    if (memory < 2 * length + CONVERSION_MARGIN) {
        r.message = NO_ROOM;
        return r;
    }
    std::memset(ws_base(ws), 0, length);
    lay_out_clear_workspace(ws);
    init_system_variables(ws);
    try {
        convert_fields(old, ws);
        for (uint64_t k = 0; k < entries; ++k) {
            uint64_t entry = OLD_SYMBOLS + OLD_ENTRY_BYTES * k;
            if (k < OLD_SYSTEM_SLOTS) convert_system_slot(old, k, entry, ws);
            else convert_user_entry(old, entry, ws);
        }
    } catch (const Stop& stop) {
        r.message = stop.message;
        return r;
    } catch (const ExecutorJump&) {
        r.message = NO_ROOM;
        return r;
    }
    set_compaction_threshold(ws);
    r.refused = false;
    r.laid_out = true;
    r.length = ws->heap_top;
    return r;
}

}  // namespace

ConversionResult convert_workspace_format(Workspace* image, uint64_t length, uint64_t memory) {
    ConversionResult r;
    r.length = length;
    if (length < IMAGE_PROBE_BYTES) {
        r.message = "the file is too short";
        return r;
    }
    uint8_t letter = ws_load<uint8_t>(image, IMAGE_LETTERS_POS);
    uint16_t mark = ws_load<uint16_t>(image, IMAGE_MARK_POS);
    if (letter == LETTERS_64_PLAIN || letter == LETTERS_64_OBJECTS) {
        if (mark != IMAGE_BYTE_ORDER_MARK) {
            r.refused = true;
            r.message = BIG_ENDIAN_REFUSED;
        }
        return r;
    }
    if (letter == LETTERS_32 || letter == LETTERS_32_OLD) {
        if (mark == IMAGE_BYTE_ORDER_MARK || mark == IMAGE_SWAPPED_MARK)
            return convert_32bit_workspace(image, length, memory, mark == IMAGE_SWAPPED_MARK);
    }
    r.refused = true;
    r.message = NOT_SUPPORTED;
    return r;
}
