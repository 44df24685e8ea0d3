// The driver's host text: UTF-8, the narrow text that the call-level
// interface and its drivers speak on this platform.  Interpreter characters
// go to UTF-8 through their code points (`apl_char_to_unicode`) and come
// back through `unicode_to_apl_char`, so that text outside ASCII reaches the
// database as the characters the user typed.
#include <cstring>
#include <string_view>
#include <vector>

#include "common/char_tables.h"
#include "plugins/sql/sql_driver.h"

namespace {

constexpr uint64_t VECTOR_DATA = wsobj_data_offset<Layout>(1);
// What a code point without a character of the basic plane, or a malformed
// sequence, is handed to the interpreter as: it has no character for it.
constexpr uint16_t REPLACEMENT_CHARACTER = 0xFFFD;
// Room `return_host_text` leaves, as the wsobj text writers do.
constexpr int64_t TEXT_MARGIN = 32;

}  // namespace

uint64_t host_to_apl_in_place(uint8_t* text, uint64_t length, const _ExportedProcs* procs) {
    std::string_view bytes(reinterpret_cast<const char*>(text), length);
    uint64_t count = 0;
    for (size_t pos = 0; pos < length;) {
        uint32_t code_point = decode_utf8(bytes, pos);
        if (code_point > 0xFFFF) code_point = REPLACEMENT_CHARACTER;
        text[count++] = uint8_t(procs->unicode_to_apl_char(int(code_point)));
    }
    return count;
}

std::string apl_to_host_text(const uint8_t* chars, uint64_t count, const _ExportedProcs* procs) {
    std::string out;
    out.reserve(count);
    for (uint64_t i = 0; i < count; ++i) append_utf8(out, uint16_t(procs->apl_char_to_unicode(chars[i])));
    return out;
}

int return_host_text(uint8_t* result_area, const char* text, int64_t wsfree, const _ExportedProcs* procs) {
    uint64_t bytes = text ? std::strlen(text) : 0;
    int64_t room = wsfree - TEXT_MARGIN - int64_t(VECTOR_DATA);
    if (room <= 0 || int64_t(bytes) >= room) return KOVA_ERR_WS_FULL;
    uint8_t* out = result_area + VECTOR_DATA;
    if (bytes) std::memmove(out, text, bytes);
    uint64_t count = host_to_apl_in_place(out, bytes, procs);
    uint64_t length = wsobj_padded<Layout>(VECTOR_DATA + count);
    wsobj_write_header<Layout>(result_area, length, WSOBJ_CHAR, 1, &count);
    std::memset(out + count, 0, length - VECTOR_DATA - count);
    return KOVA_OK;
}

int get_host_text(const void* data, std::string& out, int64_t max_chars, const _ExportedProcs* procs) {
    std::vector<uint16_t> units(size_t(max_chars) + 1);
    int64_t count = 0;
    if (int rc = get_translated_unicode_text<Layout>(data, units.data(), 2 * max_chars, &count, procs)) return rc;
    out.clear();
    for (int64_t i = 0; i < count; ++i) append_utf8(out, units[size_t(i)]);
    return KOVA_OK;
}
