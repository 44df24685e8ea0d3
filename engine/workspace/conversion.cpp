// Workspace formats, and the conversion of 32-bit images.
//
// A 32-bit image is copied out of the loading memory and a clear 64-bit
// workspace is laid out there; each name of the image is then entered and
// its meaning rebuilt: variables from their portable records (checked as
// they are read), functions by widening their records' lines, and the
// object table with its classes and instances record by record, keeping
// every object's number.  Nothing of the 32-bit layout is trusted beyond
// the bounds checked here, and the result passes the same check as a
// workspace about to be saved before it may become the active one.
#include "engine/workspace/conversion.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "common/array_record.h"
#include "engine/core/definition.h"
#include "engine/core/function_record.h"
#include "engine/core/object_records.h"
#include "engine/core/system_names.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/workspace/old_records.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_image.h"

namespace {

constexpr const char* BIG_ENDIAN_REFUSED = "CONVERSION FROM BIG-ENDIAN WORKSPACE FORMAT NOT IMPLEMENTED";
constexpr const char* NOT_SUPPORTED = "WORKSPACE FORMAT NOT SUPPORTED IN THIS VERSION OF KOVA";
constexpr const char* NO_ROOM = "WSFULL DURING CONVERSION OF 32-BIT WORKSPACE";
constexpr const char* WITH_SI = "WS WAS SAVED WITH )SI - CANNOT CONVERT TO NEW FORMAT";
constexpr const char* OTHER_ORDER_WITH_SI = "CANNOT LOAD WS SAVED UNDER DIFFERENT BYTE ORDER WITH )SI";
constexpr const char* NOT_32BIT_BODY = "the image does not match its 32-bit format";
constexpr const char* BAD_VALUE = "a value record does not hold together";
constexpr const char* BAD_NAME = "a name of the symbol table does not hold together";
constexpr const char* BAD_TOKEN = "a line names no entry of the symbol table";
constexpr const char* NAME_TWICE = "a name has two entries in the symbol table";
constexpr const char* BAD_HEADER = "a function's header disagrees with its record or its name";
constexpr const char* BAD_OBJECT = "an object record does not hold together";

// The 32-bit layout.
constexpr uint64_t OLD_VERSION = 0;
constexpr uint16_t OBJECTS_VERSION = 700;
constexpr uint64_t OLD_SAVE_TIME = 312;
constexpr uint64_t OLD_SAVE_DATE = 316;
constexpr uint64_t OLD_SI_DEPTH = 332;
constexpr uint64_t OLD_CT_EXPONENT = 378;
constexpr uint64_t OLD_CT_HIGH = 380;
constexpr uint64_t OLD_CT_LOW = 384;
constexpr uint64_t OLD_RANDOM_LINK = 404;
constexpr uint64_t OLD_HEAP_TOP = 408;
constexpr uint64_t OLD_INTERRUPT_ENABLE = 438;
constexpr uint64_t OLD_OBJECT_TABLE = 984;
constexpr uint64_t OLD_SYMBOL_SIZE = 1012;
constexpr uint64_t OLD_SYMBOL_GROUPS = 1014;
constexpr uint64_t OLD_GROUP_ENTRIES = 27;
constexpr uint64_t OLD_SYMBOLS = 1016;
constexpr uint64_t OLD_SYSTEM_SLOTS = 16;
constexpr unsigned OLD_INLINE_NAME = 3;
constexpr uint64_t OLD_NAME_TEXT = 8;
// Room the conversion needs beyond twice the image.
constexpr uint64_t CONVERSION_MARGIN = 100000;
// Record conversion: first room as a multiple of the record, and the limit.
constexpr uint64_t FIRST_ROOM_FACTOR = 4;
constexpr uint64_t ROOM_FACTOR_LIMIT = 64;
constexpr uint64_t ROOM_SLACK = 4096;
// Flag of the object table: objects were made since the last collection.
constexpr uint8_t TABLE_FLAG_COLLECT = 1u << 0;

[[noreturn]] void damaged(const char* message) { throw OldImageFault{message}; }
[[noreturn]] void refused(const char* message) { throw OldImageFault{message, true}; }

// The name of the entry at `entry` (APL text), or false when it does not
// lie inside.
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

// A block of `bytes` (header included) at the heap top; WSFULL when the
// heap would come within the margin of the stack.
uint64_t room_for_block(uint64_t bytes, Workspace* ws) {
    uint64_t size = block_size_for(bytes - BLOCK_HEADER_BYTES);
    if (ws->heap_top + size + CONVERSION_MARGIN >= ws->stack_top) refused(NO_ROOM);
    uint64_t b = alloc_block(bytes - BLOCK_HEADER_BYTES, ws);
    std::memset(ws_ptr(ws, b + BLOCK_DATA), 0, block_size(ws, b) - BLOCK_DATA);
    return b;
}

// The word that owns a block being made, found again after every
// allocation, and how it owns it.
struct Owner {
    std::function<uint64_t()> slot;
    uint8_t kind;  // OWNER_SYMBOL (a symbol's value word) or OWNER_FIXED
};

void give_to_owner(uint64_t b, const Owner& owner, Workspace* ws) {
    uint64_t slot = owner.slot();
    block_kind(ws, b) = owner.kind;
    block_backref(ws, b) = owner.kind == OWNER_SYMBOL ? slot - 8 : slot;
    ws_u64(ws, slot) = b;
}

Owner symbol_owner(uint64_t rel) {
    return {[rel] { return SYSVAR_TABLE_POS + rel + offsetof(SymbolEntry, value); }, OWNER_SYMBOL};
}

// Rebuilds the array whose portable record the value word names, as a block
// given to `owner`.
void convert_value(const OldImage& old, uint32_t value, const Owner& owner, Workspace* ws) {
    if (value < 4 || !old.fits(value, 0)) damaged(BAD_VALUE);
    uint64_t bytes = old.u32(value - 4);
    if (!old.fits(value, bytes)) damaged(BAD_VALUE);
    std::vector<uint8_t> record(old.data(value), old.data(value) + bytes);
    if (old.swapped() && !swap_value_record(record.data(), bytes)) damaged(BAD_VALUE);
    std::vector<uint8_t> block;
    int result = ERR_WS_FULL;
    for (uint64_t factor = FIRST_ROOM_FACTOR; result == ERR_WS_FULL && factor <= ROOM_FACTOR_LIMIT; factor *= 2) {
        block.assign(factor * bytes + ROOM_SLACK, 0);
        result = record_to_array(record.data(), bytes, block.data(), block.size());
    }
    if (result == ERR_WS_FULL) refused(NO_ROOM);
    if (result != 0) damaged(BAD_VALUE);
    uint64_t size = ws_load<uint64_t>(reinterpret_cast<Workspace*>(block.data()), BLOCK_SIZE);
    if (size < ARRAY_SHAPE || size > block.size()) damaged(BAD_VALUE);
    uint64_t b = room_for_block(size, ws);
    uint64_t kept = block_size(ws, b);
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA), block.data() + BLOCK_DATA, size - BLOCK_DATA);
    block_flags(ws, b) = 0;
    set_block_size(ws, b, kept);
    give_to_owner(b, owner, ws);
}

// Places a widened function as a chain of line records, the header given to
// `owner`; counts the uses of the names its lines hold and gives its lines
// their control-structure slots.
void place_function(const WidenedFunction& f, uint16_t token, uint8_t cls, const Owner& owner, Workspace* ws) {
    // A header is never labelled.
    if (f.lines.front().label != 0) damaged(BAD_HEADER);
    uint32_t number = 0;
    uint64_t previous_count = 0;
    uint64_t last = 0;  // the record placed last
    for (const WidenedLine& line : f.lines) {
        bool header = previous_count == 0;
        uint64_t end = LR_FIRST_STATEMENT + line.statements.size();
        uint64_t fix_time = (end + 3) & ~uint64_t(3);
        uint64_t generation = line_chain_generation();
        uint64_t b = room_for_block(header ? fix_time + 2 * sizeof(uint32_t) : end, ws);
        std::memcpy(ws_ptr(ws, b + LR_FIRST_STATEMENT), line.statements.data(), line.statements.size());
        ws_store<uint16_t>(ws, b + LR_LABEL, line.label);
        if (header) {
            block_flags(ws, b) = uint8_t(BF_ENCODED_LINE | BF_HEADER_RECORD | (f.locked ? BF_LOCKED_HEADER : 0));
            ws_store<uint16_t>(ws, b + FH_HEADER_WORD, f.header_word);
            ws_store<uint16_t>(ws, b + FH_LOCAL_COUNT, f.local_count);
            ws_store<uint32_t>(ws, b + fix_time, f.fix_time);
            ws_store<uint32_t>(ws, b + fix_time + sizeof(uint32_t), f.fix_date);
            give_to_owner(b, owner, ws);
        } else {
            uint8_t marks = f.locked ? 0 : line.flags & (LINE_STOP | LINE_TRACE);
            block_flags(ws, b) = uint8_t(BF_ENCODED_LINE | marks);
            number = add_line_numbers(number, LINE_NUMBER_ONE);
            ws_store<uint32_t>(ws, b + FL_NUMBER, number);
            // Where the allocation moved blocks, the last record is found
            // again from the owner.
            if (line_chain_generation() != generation) {
                last = ws_u64(ws, owner.slot());
                for (uint64_t i = 1; i < previous_count; ++i) last = next_line_record(ws, last);
            }
            block_kind(ws, b) = OWNER_DEPENDENT;
            block_backref(ws, b) = last;
            set_next_line_record(ws, last, b);
        }
        last = b;
        ++previous_count;
    }
    uint64_t h = ws_u64(ws, owner.slot());
    for (uint64_t r = h; r != 0; r = next_line_record(ws, r)) add_line_symbols(r, ws);
    if (!header_record_agrees(h, token, cls, ws)) damaged(BAD_HEADER);
    compute_control_depth(h, ws);
}

// The conversion of one image: the tokens of its entries in this
// workspace, made before anything else so that no later step enters a
// name.
class Converter {
public:
    Converter(const OldImage& old, uint64_t entries, Workspace* ws) : old_(old), entries_(entries), ws_(ws) {
        tokens_.assign(entries, 0);
        for (uint64_t k = 0; k < OLD_SYSTEM_SLOTS; ++k) tokens_[k] = uint16_t(2 * k);
    }

    // Enters the name of every entry of the 32-bit table: a system name as
    // the tokeniser makes it, any other as an undefined name.
    void enter_names() {
        std::vector<uint8_t> name;
        for (uint64_t k = OLD_SYSTEM_SLOTS; k < entries_; ++k) {
            uint64_t entry = entry_at(k);
            if (old_.u8(entry + 9) == 0) continue;
            if (!entry_name(old_, entry, name)) damaged(BAD_NAME);
            uint8_t cls = old_.u8(entry + 8) & 0x7F;
            uint64_t rel = find_or_add_symbol(name.data(), unsigned(name.size()), ws_);
            if (cls == NC_SYSTEM_FUNCTION || cls == NC_SYSTEM_VARIABLE) {
                uint8_t buffer[16] = {};
                for (size_t i = 0; i < name.size() && i < sizeof buffer; ++i) buffer[i] = name[i];
                int index = find_system_name(buffer);
                if (index < 0) damaged(BAD_NAME);
                SymbolEntry& e = symbol_at(ws_, rel);
                if ((e.name_class & 0x7F) == NC_UNDEFINED) {
                    e.name_class =
                        system_function_flags[index] & SYSFN_FUNCTION ? NC_SYSTEM_FUNCTION : NC_SYSTEM_VARIABLE;
                    e.value = 4 * uint64_t(index);
                }
            }
            tokens_[k] = symbol_token(rel);
        }
    }

    uint16_t token(uint16_t old_token) const {
        uint64_t k = old_token / 2;
        if (old_token % 2 != 0 || k >= entries_ || tokens_[k] == 0) damaged(BAD_TOKEN);
        return tokens_[k];
    }
    OldTokenMap token_map() const {
        return [this](uint16_t t) { return token(t); };
    }

    void convert_system_slot(uint64_t k) {
        uint64_t entry = entry_at(k);
        if (old_.u8(entry + 9) == 0) return;
        uint32_t value = old_.u32(entry + 4);
        SymbolEntry& e = sysvar_entry(ws_, unsigned(k));
        if (k == SYSVAR_LX || k == SYSVAR_FC) {
            if (value != 0) convert_value(old_, value, symbol_owner(sysvar_entry_pos(unsigned(k))), ws_);
            return;
        }
        if (k == SYSVAR_IO && value > 1) refused(NOT_SUPPORTED);
        if (k == SYSVAR_IO || k == SYSVAR_PP || k == SYSVAR_PR || k == SYSVAR_CS || k == SYSVAR_MC)
            e.value = uint64_t(int64_t(int32_t(value))) & 0xFFFF;
    }

    void convert_user_entry(uint64_t k) {
        uint64_t entry = entry_at(k);
        if (old_.u8(entry + 9) == 0) return;
        uint8_t cls = old_.u8(entry + 8) & 0x7F;
        bool function = is_defined_function_class(cls);
        if (cls != NC_VARIABLE && cls != NC_OBJECT_REFERENCE && !function) return;
        uint64_t rel = token_position(tokens_[k]);
        if ((symbol_at(ws_, rel).name_class & 0x7F) != NC_UNDEFINED) damaged(NAME_TWICE);
        uint32_t value = old_.u32(entry + 4);
        if (function)
            place_function(widened_function(value), tokens_[k], cls, symbol_owner(rel), ws_);
        else
            convert_value(old_, value, symbol_owner(rel), ws_);
        symbol_at(ws_, rel).name_class = cls;
        add_symbol_use(rel, ws_);
    }

    // The object table and every record it names, each object keeping its
    // number.
    void convert_objects() {
        // Images written before version 700 have no object table.
        uint16_t version = old_.u16(OLD_VERSION);
        uint32_t table = version != 0 && version < OBJECTS_VERSION ? 0 : old_.u32(OLD_OBJECT_TABLE);
        if (table == 0) return;
        uint64_t capacity = old_.u32(table + OLD_TABLE_CAPACITY);
        if (capacity == 0 || !old_.fits(table, OLD_TABLE_ENTRIES) ||
            (old_.size() - table - OLD_TABLE_ENTRIES) / 4 < capacity)
            damaged(BAD_OBJECT);
        uint64_t b = room_for_block(OBJECT_TABLE_ENTRIES + 8 * capacity, ws_);
        block_kind(ws_, b) = OWNER_FIXED;
        block_backref(ws_, b) = OBJECT_TABLE_POS;
        ws_->object_table = b;
        array_type(ws_, b) = TYPE_OBJECT_TABLE;
        ws_ref<uint8_t>(ws_, b + OR_FLAGS) = TABLE_FLAG_COLLECT;
        ws_store<uint64_t>(ws_, b + OBJECT_TABLE_CAPACITY, capacity);
        uint64_t live = 1, first_free = capacity;
        for (uint64_t n = 1; n < capacity; ++n) {
            uint32_t record = old_.u32(table + OLD_TABLE_ENTRIES + 4 * n);
            if (record == 0) {
                if (first_free == capacity) first_free = n;
                continue;
            }
            convert_object(n, record, capacity);
            ++live;
        }
        ws_store<uint64_t>(ws_, ws_->object_table + OBJECT_TABLE_LIVE, live);
        ws_store<uint64_t>(ws_, ws_->object_table + OBJECT_TABLE_FIRST_FREE, first_free);
        ws_store<uint32_t>(ws_, OBJECT_SERIAL_POS, uint32_t(serial_ >> 32));
        ws_store<uint32_t>(ws_, OBJECT_SERIAL_POS + 4, uint32_t(serial_));
    }

    // Gives back the names entered that nothing in the workspace uses.
    void give_back_unused_names() {
        for (uint64_t k = OLD_SYSTEM_SLOTS; k < entries_; ++k) {
            if (tokens_[k] == 0) continue;
            uint64_t rel = token_position(tokens_[k]);
            const SymbolEntry& e = symbol_at(ws_, rel);
            uint8_t cls = e.name_class & 0x7F;
            bool meaningless = cls == NC_UNDEFINED || cls == NC_SYSTEM_FUNCTION || cls == NC_SYSTEM_VARIABLE;
            if (e.length != 0 && e.use_count == 0 && meaningless) release_shared_value(rel, ws_);
        }
    }

private:
    uint64_t entry_at(uint64_t k) const { return OLD_SYMBOLS + OLD_ENTRY_BYTES * k; }

    WidenedFunction widened_function(uint32_t record) const { return ovpack_copy_tokens(old_, record, token_map()); }

    // A symbol position of the 32-bit table (16 × index) as one of this
    // workspace; 0 stays 0.
    uint32_t position(uint32_t old_position) const {
        if (old_position == 0) return 0;
        if (old_position % OLD_ENTRY_BYTES != 0 || old_position / 8 > UINT16_MAX) damaged(BAD_OBJECT);
        return uint32_t(token_position(token(uint16_t(old_position / 8))));
    }

    uint64_t record_of(uint64_t n) const {
        return ws_load<uint64_t>(ws_, object_table_entry_pos(ws_->object_table, n));
    }

    void convert_object(uint64_t n, uint32_t record, uint64_t capacity) {
        if (!old_.fits(record, OLD_OR_MEMBERS)) damaged(BAD_OBJECT);
        uint8_t type = old_.u8(record + OLD_OR_TYPE);
        uint8_t architecture = old_.u8(record + OLD_OR_ARCHITECTURE);
        bool external = architecture != ARCHITECTURE_APL;
        uint64_t members = external ? 0 : old_.u32(record + OLD_OR_MEMBER_COUNT);
        uint32_t of_class = old_.u32(record + OLD_OR_CLASS), link = old_.u32(record + OLD_OR_LINK);
        if ((type != OBJECT_TYPE_CLASS && type != OBJECT_TYPE_INSTANCE) || architecture == ARCHITECTURE_NEW ||
            old_.u32(record + OLD_OR_NUMBER) != n || of_class >= capacity || link >= capacity ||
            (old_.size() - record - OLD_OR_MEMBERS) / OLD_MEMBER_BYTES < members)
            damaged(BAD_OBJECT);
        if (external) type = OBJECT_TYPE_INSTANCE;
        uint64_t b = room_for_block(OR_MEMBERS + MEMBER_ENTRY_BYTES * members, ws_);
        block_kind(ws_, b) = type == OBJECT_TYPE_CLASS ? OWNER_CLASS : OWNER_OBJECT;
        block_backref(ws_, b) = 0;
        ws_store<uint64_t>(ws_, object_table_entry_pos(ws_->object_table, n), b);
        ws_ref<uint8_t>(ws_, b + OR_ARCHITECTURE) = architecture;
        ws_ref<uint8_t>(ws_, b + OR_TYPE) = type;
        ws_store<uint64_t>(ws_, b + OR_NUMBER, n);
        ws_store<uint64_t>(ws_, b + OR_CLASS, of_class);
        ws_store<uint64_t>(ws_, b + OR_LINK, link);
        ws_store<uint32_t>(ws_, b + OR_NAME, position(old_.u32(record + OLD_OR_NAME)));
        ws_store<uint32_t>(ws_, b + OR_CHANGE_TIME, old_.u32(record + OLD_OR_CHANGE_TIME));
        ws_store<uint32_t>(ws_, b + OR_CHANGE_DATE, old_.u32(record + OLD_OR_CHANGE_DATE));
        uint32_t high = old_.u32(record + OLD_OR_SERIAL_HIGH), low = old_.u32(record + OLD_OR_SERIAL_LOW);
        ws_store<uint32_t>(ws_, b + OR_SERIAL_HIGH, high);
        ws_store<uint32_t>(ws_, b + OR_SERIAL_LOW, low);
        serial_ = std::max(serial_, uint64_t(high) << 32 | low);
        if (external) return;
        if (type == OBJECT_TYPE_INSTANCE) {
            if (uint32_t format = old_.u32(record + OLD_OR_DISPLAY_FORMAT))
                convert_value(old_, format, {[this, n] { return record_of(n) + OR_DISPLAY_FORMAT; }, OWNER_FIXED}, ws_);
        }
        for (uint64_t m = 0; m < members; ++m) {
            uint64_t from = record + OLD_OR_MEMBERS + OLD_MEMBER_BYTES * m;
            uint16_t token = this->token(old_.u16(from));
            uint8_t kind = old_.u8(from + OLD_ME_KIND);
            uint32_t value = old_.u32(from + OLD_ME_VALUE);
            uint64_t e = member_entry(record_of(n), m);
            ws_store<uint16_t>(ws_, e + ME_SYMBOL, token);
            ws_ref<uint8_t>(ws_, e + ME_KIND) = kind;
            ws_ref<uint8_t>(ws_, e + ME_ATTRIBUTES) = old_.u8(from + OLD_ME_ATTRIBUTES);
            ws_store<uint64_t>(ws_, record_of(n) + OR_MEMBER_COUNT, m + 1);
            add_symbol_use(token_position(token), ws_);
            Owner owner{[this, n, m] { return member_entry(record_of(n), m) + ME_VALUE; }, OWNER_FIXED};
            if (kind == MEMBER_FIELD)
                convert_value(old_, value, owner, ws_);
            else if (is_defined_function_class(kind))
                place_function(widened_function(value), token, kind, owner, ws_);
            else if (kind != MEMBER_FIELD_EMPTY)
                damaged(BAD_OBJECT);
        }
    }

    const OldImage& old_;
    uint64_t entries_;
    Workspace* ws_;
    std::vector<uint16_t> tokens_;
    uint64_t serial_ = 0;
};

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
        Converter c(old, entries, ws);
        for (uint64_t k = 0; k < OLD_SYSTEM_SLOTS; ++k) c.convert_system_slot(k);
        c.enter_names();
        for (uint64_t k = OLD_SYSTEM_SLOTS; k < entries; ++k) c.convert_user_entry(k);
        c.convert_objects();
        c.give_back_unused_names();
    } catch (const OldImageFault& fault) {
        r.refused = fault.refused;
        r.message = fault.message;
        return r;
    } catch (const ExecutorJump&) {
        r.message = NO_ROOM;
        return r;
    }
    set_compaction_threshold(ws);
    if (ImageFault fault = check_workspace_before_save(ws)) {
        r.refused = false;
        r.message = fault;
        return r;
    }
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
