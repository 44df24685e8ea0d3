// Conversion of values between the interpreter's records and managed objects.
#include "plugins/dotnet/net_conversion.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/wsobj.h"
#include "plugins/dotnet/net_runtime.h"

namespace {

using L = Wsobj64;

// Copies values both ways between flat 64-bit records and managed objects. net_to_apl_array asks
// the managed side for a value's kind and writes a scalar, text or array record, or a handle when
// no other form fits; write_array calls it again for the items of a nested result.
// apl_array_to_net goes the other way, with element calling it again for nested items. Both
// directions must agree on the bit order of booleans and on item offsets counted from the start of
// the enclosing record.
constexpr int64_t CONVERSION_RESERVE = 256;
constexpr size_t MESSAGE_LIMIT = 255;
constexpr uint16_t LINE_FEED = 10;

uint64_t header_bytes(uint32_t rank) { return wsobj_data_offset<L>(rank); }

// Bytes of the data of `count` elements of a simple kind.
uint64_t data_bytes(int kind, uint64_t count) {
    switch (kind) {
    case NET_KIND_BOOLEAN:
        // Booleans are packed 64 to a word and take whole words: 65 of them give (65 + 63) / 64 *
        // 8 = 16 bytes, and none give 0.
        return (count + 63) / 64 * 8;
    case NET_KIND_CHARACTER:
        return wsobj_padded<L>(count);
    default:
        return count * 8;
    }
}

// Makes no room check of its own: net_to_apl_array has already made sure of CONVERSION_RESERVE
// bytes, and other callers must provide the space themselves. The area is cleared first so that
// the padding behind the data is zero.
void write_scalar(uint8_t* area, uint8_t type, const void* data, size_t bytes) {
    uint64_t length = wsobj_padded<L>(header_bytes(0) + bytes);
    std::memset(area, 0, length);
    wsobj_write_header<L>(area, length, type, 0, nullptr);
    std::memcpy(area + header_bytes(0), data, bytes);
}

// A character vector of UTF-16 text; 4 when it does not fit.
int write_text(uint8_t* area, int64_t room, const uint16_t* units, uint64_t count, const _ExportedProcs* procs) {
    uint64_t length = wsobj_padded<L>(header_bytes(1) + count);
    if (int64_t(length) > room) return KOVA_ERR_WS_FULL;
    std::memset(area, 0, length);
    wsobj_write_header<L>(area, length, WSOBJ_CHAR, 1, &count);
    uint8_t* chars = area + header_bytes(1);
    // Each UTF-16 unit is converted alone, so a character written as a surrogate pair takes two
    // elements.
    for (uint64_t i = 0; i < count; ++i) chars[i] = uint8_t(procs->unicode_to_apl_char(units[i]));
    return KOVA_OK;
}

int call_kind(NetOp op, MonoObject* value) {
    return int(net_unbox_integer(net_call(op, nullptr, {value})));
}

// An array with zero lower bounds, in its own shape.
int write_array(MonoObject* array, uint8_t* area, int64_t room, const _ExportedProcs* procs, int return_flags) {
    int kind = call_kind(VALUES_ELEMENT_KIND, array);
    auto* shape_array = reinterpret_cast<MonoArray*>(net_call(VALUES_SHAPE, nullptr, {array}));
    auto rank = uint32_t(mono_array_length(shape_array));
    std::vector<uint64_t> shape(rank);
    // Starting from 1 makes this the product of the axes; a single axis of length 0 brings it to
    // 0, and the record then has a shape but no elements.
    uint64_t count = 1;
    for (uint32_t a = 0; a < rank; ++a) {
        shape[a] = uint64_t(mono_array_get(shape_array, int32_t, a));
        count *= shape[a];
    }
    uint64_t at = header_bytes(rank);
    uint64_t length = at + data_bytes(kind, count);
    // Covers the header and the fixed data only. For a nested array that is the table of offsets;
    // the items check their own room as they are written.
    if (int64_t(length) > room) return KOVA_ERR_WS_FULL;
    std::memset(area, 0, length);
    uint8_t* data = area + at;
    switch (kind) {
    case NET_KIND_BOOLEAN: {
        auto* flat = reinterpret_cast<MonoArray*>(net_call(VALUES_BOOLEANS, nullptr, {array}));
        for (uint64_t i = 0; i < count; ++i) {
            if (!mono_array_get(flat, MonoBoolean, i)) continue;
            // The first element is the highest bit of its word: element 65 lies in the word at
            // byte 8, at bit 63 - 1 = 62. False elements need no write because the area was
            // cleared.
            uint64_t word = wsobj_word<L>(data, i / 64 * 8) | (uint64_t(1) << (63 - i % 64));
            wsobj_set_word<L>(data, i / 64 * 8, word);
        }
        break;
    }
    case NET_KIND_CHARACTER: {
        auto* flat = reinterpret_cast<MonoArray*>(net_call(VALUES_CHARACTERS, nullptr, {array}));
        for (uint64_t i = 0; i < count; ++i) data[i] = uint8_t(procs->unicode_to_apl_char(mono_array_get(flat, uint16_t, i)));
        break;
    }
    case NET_KIND_INTEGER: {
        auto* flat = reinterpret_cast<MonoArray*>(net_call(VALUES_INTEGERS, nullptr, {array}));
        if (count) std::memcpy(data, mono_array_addr_with_size(flat, 8, 0), count * 8);
        break;
    }
    case NET_KIND_FLOAT: {
        auto* flat = reinterpret_cast<MonoArray*>(net_call(VALUES_FLOATS, nullptr, {array}));
        if (count) std::memcpy(data, mono_array_addr_with_size(flat, 8, 0), count * 8);
        break;
    }
    default: {
        auto* flat = reinterpret_cast<MonoArray*>(net_call(VALUES_ITEMS, nullptr, {array}));
        for (uint64_t i = 0; i < count; ++i) {
            // The offset of an item is the length of the record so far. If the first item starts
            // at 64 and is 48 bytes long, the second starts at 112.
            wsobj_set_word<L>(data, i * 8, length);
            // The call takes CONVERSION_RESERVE off again, so even a small item needs 256 bytes
            // left: with room 1200 and length 1000 it gets 200 and the whole array ends in
            // KOVA_ERR_WS_FULL.
            int rc = net_to_apl_array(net_array_get(flat, i), area + length, room - int64_t(length), procs,
                                      return_flags);
            if (rc) return rc;
            length += wsobj_length<L>(area + length);
        }
        kind = WSOBJ_NESTED;
        break;
    }
    }
    static constexpr uint8_t RECORD_TYPE[] = {0, 0, 0, 0, WSOBJ_BOOLEAN, WSOBJ_CHAR, WSOBJ_INTEGER, WSOBJ_FLOAT};
    // Nested is tested before the table is used, since the table is indexed by the simple kinds
    // and its order must follow their numbering.
    uint8_t type = kind == WSOBJ_NESTED ? uint8_t(WSOBJ_NESTED) : RECORD_TYPE[kind];
    // The header comes last because the length of a nested record is known only after its items
    // are written.
    wsobj_write_header<L>(area, length, type, rank, shape.data());
    return KOVA_OK;
}

// --- records to managed values -------------------------------------------

const uint8_t* item_record(const uint8_t* nested, uint64_t index) {
    uint32_t rank = wsobj_rank<L>(nested);
    // Reads back the offset that write_array stores, counted from the start of the nested record
    // and not from its data.
    return nested + wsobj_word<L>(nested, header_bytes(rank) + index * 8);
}

int64_t integer_element(const uint8_t* data, uint8_t type, uint64_t i) {
    // Element 65 is read from the word at byte 8, shifted right by 62, the same bit order as in
    // write_array.
    if (type == WSOBJ_BOOLEAN) return (wsobj_word<L>(data, i / 64 * 8) >> (63 - i % 64)) & 1;
    return int64_t(wsobj_word<L>(data, i * 8));
}

double float_element(const uint8_t* data, uint64_t i) {
    double d;
    std::memcpy(&d, data + i * 8, 8);
    return d;
}

uint16_t char_unit(const uint8_t* data, uint64_t i, const _ExportedProcs* procs) {
    return uint16_t(procs->apl_char_to_unicode(data[i]));
}

// Element `i` of a simple or nested record, boxed; null for a type that has
// no managed form.
MonoObject* element(const uint8_t* record, uint64_t i, const _ExportedProcs* procs) {
    uint8_t type = wsobj_type<L>(record);
    const uint8_t* data = record + header_bytes(wsobj_rank<L>(record));
    switch (type) {
    case WSOBJ_BOOLEAN:
    case WSOBJ_INTEGER:
        return net_box_integer(integer_element(data, type, i));
    case WSOBJ_FLOAT:
        return net_box_float(float_element(data, i));
    case WSOBJ_CHAR:
        // A character inside an array becomes a boxed char, while a character scalar of its own
        // becomes a one-character string in apl_array_to_net.
        return net_box_char(char_unit(data, i, procs));
    case WSOBJ_OBJECT:
        return net_handle_target(reinterpret_cast<void*>(wsobj_word<L>(data, i * 8)));
    case WSOBJ_NESTED:
        return apl_array_to_net(item_record(record, i), procs);
    default:
        return nullptr;
    }
}

bool holds_values(uint8_t type) { return type == WSOBJ_BOOLEAN || type == WSOBJ_INTEGER || type == WSOBJ_FLOAT || type == WSOBJ_CHAR; }

}  // namespace

void write_object_scalar(uint8_t* result_area, void* handle) {
    auto word = uint64_t(reinterpret_cast<uintptr_t>(handle));
    write_scalar(result_area, WSOBJ_OBJECT, &word, 8);
}

int net_to_apl_array(MonoObject* value, uint8_t* result_area, int64_t ws_free, const _ExportedProcs* procs,
                     int return_flags) {
    // The reserve is what lets the scalar branches below write without checking room again; text
    // and arrays compare their full length with what remains.
    int64_t room = ws_free - CONVERSION_RESERVE;
    if (room < 0) return KOVA_ERR_WS_FULL;
    if (!value) {
        write_object_scalar(result_area, nullptr);
        return KOVA_OK;
    }
    // Tested before the kind, so with this flag even a number or a string comes back as a handle.
    // Arrays therefore reach write_array only with the flag clear, and their items are converted
    // by value.
    if (return_flags & KOVA_RETURN_REFERENCE) {
        write_object_scalar(result_area, net_new_handle(value));
        return KOVA_OK;
    }
    switch (call_kind(VALUES_KIND, value)) {
    case NET_KIND_NONE:
        write_object_scalar(result_area, nullptr);
        return KOVA_OK;
    case NET_KIND_TEXT: {
        auto* text = reinterpret_cast<MonoString*>(value);
        return write_text(result_area, room, mono_string_chars(text), uint64_t(mono_string_length(text)), procs);
    }
    case NET_KIND_ENUMERATION:
    case NET_KIND_INTEGER: {
        int64_t n = net_unbox_integer(net_call(VALUES_AS_INTEGER, nullptr, {value}));
        write_scalar(result_area, WSOBJ_INTEGER, &n, 8);
        return KOVA_OK;
    }
    case NET_KIND_ARRAY:
        return write_array(value, result_area, room, procs, return_flags);
    case NET_KIND_BOOLEAN:
        return return_boolean_scalar<L>(result_area, *static_cast<MonoBoolean*>(mono_object_unbox(value)));
    case NET_KIND_CHARACTER: {
        auto c = uint8_t(procs->unicode_to_apl_char(*static_cast<uint16_t*>(mono_object_unbox(value))));
        write_scalar(result_area, WSOBJ_CHAR, &c, 1);
        return KOVA_OK;
    }
    case NET_KIND_FLOAT:
        return return_float_scalar<L>(result_area, net_unbox_float(net_call(VALUES_AS_FLOAT, nullptr, {value})));
    default:
        write_object_scalar(result_area, net_new_handle(value));
        return KOVA_OK;
    }
}

MonoObject* apl_array_to_net(const uint8_t* arg, const _ExportedProcs* procs) {
    uint8_t type = wsobj_type<L>(arg);
    uint32_t rank = wsobj_rank<L>(arg);
    const uint8_t* data = arg + header_bytes(rank);
    if (rank == 0) {
        if (type == WSOBJ_CHAR) {
            uint16_t unit = char_unit(data, 0, procs);
            return reinterpret_cast<MonoObject*>(net_string(&unit, 1));
        }
        return element(arg, 0, procs);
    }
    // Null here, as for a type without a managed form, means the record was not converted.
    if (rank > 3) return nullptr;
    uint64_t count = wsobj_count<L>(arg);
    // Only a character vector turns into a string; character arrays of rank 2 or 3 go on as arrays
    // of chars.
    if (rank == 1 && type == WSOBJ_CHAR) {
        std::vector<uint16_t> units(count);
        for (uint64_t i = 0; i < count; ++i) units[i] = char_unit(data, i, procs);
        return reinterpret_cast<MonoObject*>(net_string(units.data(), count));
    }
    if (!holds_values(type) && type != WSOBJ_OBJECT && type != WSOBJ_NESTED) return nullptr;
    bool values = holds_values(type);
    // Simple vectors get a value array. Nested and object vectors, and the flat list that a higher
    // rank is built from, get an object array.
    MonoArray* flat = values && rank == 1 ? net_value_array(count) : net_object_array(count);
    for (uint64_t i = 0; i < count; ++i) net_array_set(flat, i, element(arg, i, procs));
    if (rank == 1) return reinterpret_cast<MonoObject*>(flat);
    MonoArray* shape = net_int32_array(rank);
    for (uint32_t a = 0; a < rank; ++a) mono_array_set(shape, int32_t, a, int32_t(wsobj_axis<L>(arg, a)));
    // A 2 by 3 integer matrix arrives as six boxed elements, the shape 2 3 and true here. The flag
    // is passed by address, so it needs a variable that lives through the call.
    MonoBoolean value_elements = values;
    return net_call(VALUES_SHAPED, nullptr, {flat, shape, &value_elements});
}

void net_message_text(MonoObject* exception, const _ExportedProcs* procs, char* dest) {
    auto* message = reinterpret_cast<MonoString*>(net_call(VALUES_MESSAGE_OF, nullptr, {exception}));
    size_t out = 0;
    if (message) {
        const uint16_t* units = mono_string_chars(message);
        // The limit applies before line feeds are dropped: 300 units with 5 line feeds among the
        // first 255 give 250 characters. The destination must hold 256 bytes, the ending zero
        // included.
        size_t n = std::min<size_t>(size_t(mono_string_length(message)), MESSAGE_LIMIT);
        for (size_t i = 0; i < n; ++i) {
            if (units[i] != LINE_FEED) dest[out++] = char(procs->unicode_to_apl_char(units[i]));
        }
    }
    dest[out] = 0;
}

void report_net_error(MonoObject* bridge, MonoObject* exception, const _ExportedProcs* procs, char* errmsg) {
    // The text is optional, but the exception is handed to the bridge in either case.
    if (errmsg) net_message_text(exception, procs, errmsg);
    net_call(NET_SET_LAST_EXCEPTION, bridge, {exception});
}
