// Packing, listing and unpacking overlays.
#include "engine/workspace/overlays.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/message_format.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/names.h"
#include "engine/core/tokeniser.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "common/array_record.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/function_text.h"

namespace {

// The overlay's fields, from the block's start.
constexpr uint64_t OV_FIELDS = 24;            // after the empty vector's header and shape
// Offsets count from the block's start, bytes 0 to 23 included, so one offset serves both the
// image built in pack and the finished block in the workspace. The fields abut: the banner runs
// from 40 to 79, the account follows at 80, the count at 84 and the first object at 88.
constexpr uint64_t OV_TIME = 32;
constexpr uint64_t OV_DATE = 36;
constexpr uint64_t OV_BANNER = 40;
constexpr uint64_t OV_BANNER_BYTES = 40;
constexpr uint64_t OV_ACCOUNT = 80;
constexpr uint64_t OV_COUNT = 84;
constexpr uint64_t OV_OBJECTS = 88;
// Compared with the whole block in pack: header, fields, and every object with its padding.
constexpr uint64_t OV_SIZE_LIMIT = 16777212;
constexpr const char* OV_BANNER_TEXT = "Kova 64-bit APL overlay";
// The smallest block of an empty integer vector that the front end's views
// take for an overlay.
constexpr uint64_t OVERLAY_BLOCK_MIN = 41;
// An object: class byte, three zero bytes, u32 name length, u64 payload
// length, the name and the payload each padded to 8 bytes.
constexpr uint64_t OBJECT_HEAD = 16;
// An object's class byte is the name class without its top bit. On unpacking, this value leads to
// define_variable and any other to define_function.
constexpr uint8_t KIND_VARIABLE = NC_VARIABLE;

// The left argument's accepted range is OV_PACK to OV_LIST; the values between them define the
// objects.
constexpr int64_t OV_PACK = 0;
constexpr int64_t OV_LIST = 3;
constexpr uint64_t NAME_BYTES = 256;
// The first room tried is twice the source's bytes plus this slack, so that a tiny value still
// starts with a few thousand bytes.
constexpr uint64_t RECORD_SLACK = 4096;
// Counts the tries, the first included: the last one has 32 times the first room.
constexpr int ROOM_DOUBLINGS = 6;

// Rounds up to a multiple of 8: 13 gives 16, 16 stays 16 and 0 stays 0, so an empty part takes no
// space.
uint64_t padded(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// Fields go in and out by memcpy in the machine's own byte order. The offset need not be aligned,
// which function payloads rely on: after a first line of 5 characters the next length lies at 13.
void put32(std::vector<uint8_t>& out, uint64_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
void put64(std::vector<uint8_t>& out, uint64_t at, uint64_t v) { std::memcpy(out.data() + at, &v, 8); }
uint32_t get32(const std::vector<uint8_t>& in, uint64_t at) {
    uint32_t v;
    std::memcpy(&v, in.data() + at, 4);
    return v;
}
uint64_t get64(const std::vector<uint8_t>& in, uint64_t at) {
    uint64_t v;
    std::memcpy(&v, in.data() + at, 8);
    return v;
}

// One object between the workspace and the overlay's bytes. The payload is a portable array record
// for a variable and the counted lines of text for a function; name and payload are held without
// their padding.
struct PackedObject {
    uint8_t kind;
    std::vector<uint8_t> name;
    std::vector<uint8_t> payload;
};

// The size of the record is not known beforehand, so the conversion is tried with growing room. A
// block of 1000 bytes gets 6096 bytes first and 195072 at the last try, after which WS FULL is
// signalled.
std::vector<uint8_t> record_of(uint64_t block, Workspace* ws) {
    std::vector<uint8_t> record;
    uint64_t room = 2 * block_size(ws, block) + RECORD_SLACK;
    for (int i = 0; i < ROOM_DOUBLINGS; ++i, room *= 2) {
        record.assign(room, 0);
        int rc = array_to_record(ws_ptr(ws, block), record.data(), room);
        if (rc == 0) {
            // The record states its own length; cutting to it drops the unused room, which would
            // otherwise be packed too.
            uint32_t total;
            std::memcpy(&total, record.data() + RECORD_TOTAL, 4);
            record.resize(total);
            return record;
        }
        // Only WS FULL is worth another try with more room; any other code is reported at once.
        if (rc != ERR_WS_FULL) signal_error(uint32_t(rc), ws);
    }
    ws_full_error(ws);
}

// The lines of a function as one payload: u32 count, then each line as a
// u32 length and its characters.
std::vector<uint8_t> text_of_function(uint64_t header, Workspace* ws) {
    // Lines of 3 and 5 characters give 4 + (4 + 3) + (4 + 5) = 20 bytes; nothing inside the
    // payload is padded.
    std::vector<std::vector<uint8_t>> lines = function_lines(header, ws);
    std::vector<uint8_t> out(4);
    put32(out, 0, uint32_t(lines.size()));
    for (const auto& l : lines) {
        uint64_t at = out.size();
        out.resize(at + 4 + l.size());
        put32(out, at, uint32_t(l.size()));
        std::copy(l.begin(), l.end(), out.begin() + int64_t(at + 4));
    }
    return out;
}

// The inverse of text_of_function. A payload too short for its count gives no lines, and a line
// that runs past the end stops the reading, with the lines before it kept.
std::vector<FixLine> lines_of_payload(const std::vector<uint8_t>& payload) {
    std::vector<FixLine> lines;
    if (payload.size() < 4) return lines;
    uint32_t n = get32(payload, 0);
    uint64_t at = 4;
    for (uint32_t i = 0; i < n && at + 4 <= payload.size(); ++i) {
        uint32_t length = get32(payload, at);
        at += 4;
        if (at + length > payload.size()) break;
        lines.emplace_back(std::vector<uint8_t>(payload.begin() + int64_t(at), payload.begin() + int64_t(at + length)));
        at += length;
    }
    return lines;
}

// Works in two stages: the named objects are first gathered outside the workspace, then laid out
// in one image whose size is known before the block is requested. Names that are well formed but
// have nothing to pack are passed over silently; an ill-formed name or an object reference is a
// DOMAIN ERROR for the whole call.
void pack(Workspace* ws) {
    std::vector<std::vector<uint8_t>> names = name_list_argument(ws);
    std::vector<PackedObject> objects;
    for (const auto& name : names) {
        CommandCursor t{name.data(), name.size()};
        uint64_t slot = 0;
        unsigned length = 0;
        int found = scan_name(t, slot, length, ws);
        if (found == SCAN_NAME_INVALID) domain_error(ws);
        if (found != SCAN_NAME_FOUND) continue;
        const SymbolEntry& e = symbol_at(ws, slot);
        uint8_t cls = e.name_class & 0x7F;
        if (cls == NC_OBJECT_REFERENCE) domain_error(ws);
        PackedObject o;
        uint8_t text[NAME_BYTES];
        // The name is taken from the symbol table, not from the argument's text.
        unsigned n = symbol_name(slot, text, NAME_BYTES, ws);
        o.name.assign(text, text + n);
        o.kind = cls;
        if (cls == NC_VARIABLE) {
            if (e.value == 0) continue;
            o.payload = record_of(e.value, ws);
        } else if (is_defined_function_class(cls)) {
            o.payload = text_of_function(e.value, ws);
            // A function that yields no lines could not be fixed again, so it is left out.
            if (lines_of_payload(o.payload).empty()) continue;
        } else {
            continue;
        }
        objects.push_back(std::move(o));
    }
    uint64_t total = OV_OBJECTS;
    // A name of 2 bytes with a payload of 40 adds 16 + 8 + 40 = 64, so an overlay of that one
    // object takes 152 bytes.
    for (const PackedObject& o : objects) total += OBJECT_HEAD + padded(o.name.size()) + padded(o.payload.size());
    if (total > OV_SIZE_LIMIT) system_limit_error_8(ws);
    // Zero filling supplies the three bytes after each class byte and the padding after names and
    // payloads, which are not written below.
    std::vector<uint8_t> image(total, 0);
    const LocalTimeStamp now = local_time_stamp();
    put32(image, OV_TIME, now.time_of_day);
    put32(image, OV_DATE, now.date);
    // The banner is blank-padded to its full 40 bytes and has no ending zero.
    std::memset(image.data() + OV_BANNER, ' ', OV_BANNER_BYTES);
    std::memcpy(image.data() + OV_BANNER, OV_BANNER_TEXT, std::strlen(OV_BANNER_TEXT));
    put32(image, OV_ACCOUNT, uint32_t(host_routines.account_number()));
    put32(image, OV_COUNT, uint32_t(objects.size()));
    uint64_t at = OV_OBJECTS;
    for (const PackedObject& o : objects) {
        image[at] = o.kind;
        put32(image, at + 4, uint32_t(o.name.size()));
        put64(image, at + 8, o.payload.size());
        at += OBJECT_HEAD;
        std::copy(o.name.begin(), o.name.end(), image.begin() + int64_t(at));
        at += padded(o.name.size());
        std::copy(o.payload.begin(), o.payload.end(), image.begin() + int64_t(at));
        at += padded(o.payload.size());
    }
    // The block: an empty integer vector with the overlay behind it.
    uint64_t slot = push_new_block_item(total - BLOCK_HEADER_BYTES, ws);
    uint64_t b = ws_u64(ws, slot);
    // The image's first 24 bytes are left behind: they are zeros and would wipe out the new
    // block's header. Type, rank and shape are set singly below.
    std::memcpy(ws_ptr(ws, b + OV_FIELDS), image.data() + OV_FIELDS, total - OV_FIELDS);
    array_type(ws, b) = TYPE_INT;
    ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
    // The rank field holds four times the rank, so 4 means a vector. With a length of 0 the array
    // has no elements, and the overlay's bytes show only in the block's size.
    array_rank_field(ws, b) = 4;
    array_shape(ws, b)[0] = 0;
    StackItem& it = top_item(ws);
    it.tag = TAG_OWNS | CLASS_ARRAY;
    it.subtag = 0;
}

// The overlay of the right argument, copied out of the workspace (the
// objects it defines move the heap); DOMAIN ERROR for any other value.
std::vector<uint8_t> overlay_argument(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    uint64_t size = block_size(ws, b);
    // The block must reach the first object's position, since objects_of reads the count without a
    // check of its own.
    if (array_type(ws, b) != TYPE_INT || array_rank(ws, b) != 1 || array_shape(ws, b)[0] != 0 || size < OV_OBJECTS)
        domain_error(ws);
    return std::vector<uint8_t>(ws_ptr(ws, b), ws_ptr(ws, b) + size);
}

// Takes the whole image apart before anything is defined, so an overlay refused here leaves the
// workspace's names as they were.
std::vector<PackedObject> objects_of(const std::vector<uint8_t>& image, Workspace* ws) {
    std::vector<PackedObject> objects;
    uint32_t count = get32(image, OV_COUNT);
    uint64_t at = OV_OBJECTS;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + OBJECT_HEAD > image.size()) domain_error(ws);
        PackedObject o;
        o.kind = image[at];
        uint64_t name_length = get32(image, at + 4), payload_length = get64(image, at + 8);
        at += OBJECT_HEAD;
        if (name_length > image.size() - at || payload_length > image.size() - at - padded(name_length))
            domain_error(ws);
        o.name.assign(image.begin() + int64_t(at), image.begin() + int64_t(at + name_length));
        at += padded(name_length);
        o.payload.assign(image.begin() + int64_t(at), image.begin() + int64_t(at + payload_length));
        at += padded(payload_length);
        objects.push_back(std::move(o));
    }
    return objects;
}

// The class a name has now: NC_UNDEFINED for a name not in the table, −1
// for a text that is not a name.
int present_class(const std::vector<uint8_t>& name, Workspace* ws) {
    CommandCursor t{name.data(), name.size()};
    uint64_t slot = 0;
    unsigned length = 0;
    int found = scan_name(t, slot, length, ws);
    if (found == SCAN_NAME_INVALID) return -1;
    return found == SCAN_NAME_FOUND ? symbol_at(ws, slot).name_class & 0x7F : NC_UNDEFINED;
}

// Gives false, defining nothing, when the name is ill-formed or now belongs to something other
// than a variable; an existing variable gets the new value. A record that cannot be converted
// raises an error instead.
bool define_variable(const PackedObject& o, Workspace* ws) {
    int cls = present_class(o.name, ws);
    if (cls != NC_VARIABLE && cls != NC_UNDEFINED) return false;
    std::vector<uint8_t> block;
    int rc = ERR_WS_FULL;
    uint64_t room = 2 * o.payload.size() + RECORD_SLACK;
    std::vector<uint8_t> record = o.payload;
    for (int i = 0; i < ROOM_DOUBLINGS && rc == ERR_WS_FULL; ++i, room *= 2) {
        block.assign(room, 0);
        rc = record_to_array(record.data(), record.size(), block.data(), block.size());
    }
    if (rc != 0) raise_with_event(uint32_t(rc), EventType{0, 1}, ws);
    uint64_t size;
    std::memcpy(&size, block.data() + BLOCK_SIZE, 8);
    // The size comes from the converted block itself; it must cover the array's fixed part and
    // stay inside the buffer before it governs the copy below.
    if (size < ARRAY_SHAPE || size > block.size()) raise_with_event(ERR_DOMAIN, EventType{0, 1}, ws);
    // The symbol is entered only after the conversion has succeeded, so a bad record adds no name.
    uint64_t rel = find_or_add_symbol(o.name.data(), unsigned(o.name.size()), ws);
    uint64_t b = alloc_block(size - BLOCK_HEADER_BYTES, ws);
    // Copying starts at BLOCK_DATA so that the header written by the allocator stays in place.
    std::memcpy(ws_ptr(ws, b + BLOCK_DATA), block.data() + BLOCK_DATA, size - BLOCK_DATA);
    give_block_to_symbol(b, rel, ws);
    return true;
}

// The object's name serves only to check what the name is now; the definition is made from the
// payload's lines. False when the name is in other use or the lines cannot be fixed.
bool define_function(const PackedObject& o, Workspace* ws) {
    int cls = present_class(o.name, ws);
    if (cls < 0 || (!is_defined_function_class(uint8_t(cls)) && cls != NC_UNDEFINED)) return false;
    uint64_t failed = 0;
    return fix_definition_from_lines(lines_of_payload(o.payload), failed, ws) != 0;
}

}  // namespace

// Judges by form alone, without looking at the banner or the count. A block of 41 to 87 bytes
// passes here, while overlay_argument asks for at least 88.
bool is_overlay_block(Workspace* ws, uint64_t b) {
    return array_type(ws, b) == TYPE_INT && array_rank(ws, b) == 1 && array_shape(ws, b)[0] == 0 &&
           block_size(ws, b) >= OVERLAY_BLOCK_MIN;
}

int quad_ov_dyadic(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, a) == TYPE_CHAR) domain_error(ws);
    // Any shape will do as long as it holds exactly one element.
    if (array_element_count(ws, a) != 1) length_error(ws);
    int64_t mode = cursor_next_integer(LEFT_CURSOR_POS, ws);
    if (mode < OV_PACK || mode > OV_LIST) domain_error(ws);
    if (mode == OV_PACK) {
        pack(ws);
        return STATE_FUNCTION_RESULT;
    }
    std::vector<uint8_t> image = overlay_argument(ws);
    std::vector<PackedObject> objects = objects_of(image, ws);
    std::vector<std::vector<uint8_t>> names;
    for (const PackedObject& o : objects) {
        // Listing defines nothing and reports every object; otherwise the result names only the
        // objects that were really defined. Objects are taken in the overlay's order, and nothing
        // here undoes earlier ones if a later one raises an error.
        bool defined = mode == OV_LIST || (o.kind == KIND_VARIABLE ? define_variable(o, ws) : define_function(o, ws));
        if (defined) names.push_back(o.name);
    }
    push_name_rows(names, ws);
    return STATE_FUNCTION_RESULT;
}
