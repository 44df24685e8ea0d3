// The task operations by which the front end's editors define functions
// and character matrices from text (requests 1014 and 1039).
//
// Texts arrive in the APL character code, as the definition texts the
// front end is given; names in host text.  Nothing here raises an
// interpreter error: every outcome is a code for the front end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/core/definition.h"
#include "engine/core/names.h"
#include "engine/core/tokeniser.h"
#include "engine/objects/object_requests.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"
#include "engine/server/task_local.h"
#include "engine/sysfns/function_text.h"
#include "engine/workspace/commands.h"

namespace {

// The modes of a definition from text.
constexpr int DEFINE_FUNCTION = 0;
constexpr int DEFINE_MATRIX = 1;
constexpr int DEFINE_FUNCTION_TOO = 3;
constexpr int DEFINE_MEMBER_MATRIX = 4;
// Codes besides the error codes: a mode or a name that cannot be taken.
constexpr int DEFINE_REFUSED = 12;
// A function that the state indicator runs, pendent, cannot be replaced.
constexpr int FIX_ON_SI = 12;
// Room kept free beyond a matrix the front end defines.
constexpr uint64_t DEFINE_MARGIN = 1024;
constexpr uint64_t MATRIX_HEADER_BYTES = ARRAY_SHAPE + 16;

// The lines an engine array block outside the workspace holds: the rows of
// a character matrix, the lines of a character vector, or the items of a
// nested vector of character vectors.  False for anything else.
bool block_lines(const uint8_t* block, std::vector<FixLine>& lines) {
    uint8_t type = block[ARRAY_TYPE];
    unsigned rank = load_le16(block + ARRAY_RANK_FIELD) / 4;
    const uint8_t* shape = block + ARRAY_SHAPE;
    const uint8_t* data = shape + 8 * rank;
    if (type == TYPE_CHAR && rank == 1) {
        lines = lines_of_text(data, load_le64(shape), true);
        return true;
    }
    if (type == TYPE_CHAR && rank == 2) {
        uint64_t rows = load_le64(shape);
        uint64_t width = load_le64(shape + 8);
        for (uint64_t i = 0; i < rows; ++i) {
            uint64_t n = width;
            while (n > 0 && data[i * width + n - 1] == APL_BLANK) --n;
            lines.emplace_back(std::vector<uint8_t>(data + i * width, data + i * width + n));
        }
        return true;
    }
    if (type != TYPE_NESTED || rank != 1) return false;
    for (uint64_t i = 0; i < load_le64(shape); ++i) {
        const uint8_t* item = block + load_le64(data + 8 * i);
        unsigned item_rank = load_le16(item + ARRAY_RANK_FIELD) / 4;
        if (item[ARRAY_TYPE] != TYPE_CHAR || item_rank > 1) return false;
        uint64_t n = item_rank == 0 ? 1 : load_le64(item + ARRAY_SHAPE);
        const uint8_t* chars = item + ARRAY_SHAPE + 8 * item_rank;
        lines.emplace_back(std::vector<uint8_t>(chars, chars + n));
    }
    return true;
}

// Whether the signature of a header line (up to its locals or comment)
// names a defined function that the state indicator runs without its being
// suspended: such a header is refused because the function is pendent.
bool header_names_running_function(const std::vector<uint8_t>& header, Workspace* ws) {
    auto in_name = [](uint8_t c) {
        return is_name_letter(c) || is_digit_char(c) || c == APL_UNDERSCORE || c == APL_HIGH_MINUS;
    };
    size_t end = 0;
    while (end < header.size() && header[end] != APL_SEMICOLON && header[end] != APL_LAMP) ++end;
    for (size_t at = 0; at < end;) {
        if (!is_name_letter(header[at])) {
            ++at;
            continue;
        }
        size_t from = at;
        while (at < end && in_name(header[at])) ++at;
        CommandCursor t{header.data() + from, at - from};
        uint64_t slot = 0;
        unsigned length = 0;
        if (scan_name(t, slot, length, ws) == SCAN_NAME_FOUND && function_pendent_on_si(slot, ws)) return true;
    }
    return false;
}

// Fixes the lines as a function: 0, or SYNTAX ERROR with the line at fault
// (the header is line 0).  DEFN ERROR is kept for a workspace that cannot
// take a definition at all, so that an editor can tell the two apart.
int fix_lines(const std::vector<FixLine>& lines, int& line, Workspace* ws) {
    uint64_t failed = 0;
    if (fix_definition_from_lines(lines, failed, ws) != 0) return 0;
    line = int(failed);
    if (failed == 0 && !lines.empty() && lines[0] && header_names_running_function(*lines[0], ws)) return FIX_ON_SI;
    return ERR_SYNTAX;
}

// A character matrix of the lines after the first, named by the first.
int define_matrix(const std::vector<FixLine>& lines, Workspace* ws) {
    if (lines.size() < 2) return ERR_SYNTAX;
    const std::vector<uint8_t>& name = *lines[0];
    CommandCursor t{name.data(), name.size()};
    uint64_t rel;
    unsigned length;
    if (name.empty() || scan_name(t, rel, length, ws) == SCAN_NAME_INVALID) return DEFINE_REFUSED;
    uint64_t rows = lines.size() - 1;
    uint64_t width = 0;
    for (size_t i = 1; i < lines.size(); ++i) width = std::max<uint64_t>(width, lines[i]->size());
    uint64_t bytes = MATRIX_HEADER_BYTES + rows * width - BLOCK_DATA;
    if (ws->stack_top - ws->heap_top < bytes + DEFINE_MARGIN) return ERR_WS_FULL;
    uint8_t scanned[MAX_NAME_LENGTH];
    std::memcpy(scanned, ws->name_buffer, length);
    rel = find_or_add_symbol(scanned, length, ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    if (cls != NC_VARIABLE && cls != NC_UNDEFINED) return DEFINE_REFUSED;
    uint64_t b = alloc_block(bytes, ws);
    array_type(ws, b) = TYPE_CHAR;
    array_rank_field(ws, b) = 8;
    array_shape(ws, b)[0] = rows;
    array_shape(ws, b)[1] = width;
    uint8_t* data = array_data(ws, b);
    std::memset(data, APL_BLANK, rows * width);
    for (size_t i = 1; i < lines.size(); ++i) std::copy(lines[i]->begin(), lines[i]->end(), data + (i - 1) * width);
    give_block_to_symbol(b, rel, ws);
    return 0;
}

}  // namespace

DefineResult APLTaskLocal::define_from_text(const char* text, int mode, const char* name) {
    if (!ws || (ws->state_flags & SF_DEFINING)) return {ERR_DEFN, 0};
    std::string given = text ? text : "";
    // A member variable of a class: the lines are its rows.
    if (mode == DEFINE_MEMBER_MATRIX) {
        DefineResult result{DEFINE_REFUSED, 0};
        std::vector<FixLine> rows = lines_of_text(reinterpret_cast<const uint8_t*>(given.data()), given.size(), true);
        fix_class_member_matrix(name ? name : "", rows, result.code, ws);
        return result;
    }
    if (mode == DEFINE_MATRIX) {
        std::vector<uint8_t> apl_name = utf8_to_apl(name ? name : "");
        given = std::string(apl_name.begin(), apl_name.end()) + char(APL_CARRIAGE_RETURN) + given;
    }
    if (given.empty()) return {ERR_LENGTH, 0};
    std::vector<FixLine> lines = lines_of_text(reinterpret_cast<const uint8_t*>(given.data()), given.size(), true);
    DefineResult result;
    uint64_t failed = 0;
    if ((mode == DEFINE_FUNCTION || mode == DEFINE_FUNCTION_TOO) &&
        fix_class_member_method(name ? name : "", lines, result.code, failed, ws))
        result.line = result.code != 0 ? int(failed) : 0;
    else if (mode == DEFINE_FUNCTION || mode == DEFINE_FUNCTION_TOO) result.code = fix_lines(lines, result.line, ws);
    else if (mode == DEFINE_MATRIX) result.code = define_matrix(lines, ws);
    else result.code = DEFINE_REFUSED;
    return result;
}

int APLTaskLocal::fix_definition(const char*, uint8_t* text, int) {
    if (!ws || (ws->state_flags & SF_DEFINING)) return ERR_DEFN;
    std::vector<FixLine> lines;
    if (!text || !block_lines(text, lines)) return ERR_FILE_IO;
    int line = 0;
    return fix_lines(lines, line, ws);
}

int APLTaskLocal::set_value(const char* name, uint8_t* block, uint64_t room) {
    if (!ws || (ws->state_flags & SF_DEFINING)) return ERR_DEFN;
    // Object numbers are the workspace's own: a value from outside never
    // names one.
    if (check_wsobj_record(block, room, false) != 0) return DEFINE_REFUSED;
    std::vector<uint8_t> apl_name = utf8_to_apl(name ? name : "");
    CommandCursor t{apl_name.data(), apl_name.size()};
    uint64_t rel;
    unsigned length;
    if (apl_name.empty() || scan_name(t, rel, length, ws) == SCAN_NAME_INVALID) return DEFINE_REFUSED;
    uint8_t scanned[MAX_NAME_LENGTH];
    std::memcpy(scanned, ws->name_buffer, length);
    uint64_t bytes = record_length(block) - BLOCK_HEADER_BYTES;
    compact_heap_unless_room(bytes + DEFINE_MARGIN, ws);
    if (ws->stack_top - ws->heap_top < bytes + DEFINE_MARGIN) return ERR_WS_FULL;
    rel = find_or_add_symbol(scanned, length, ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    if (cls != NC_VARIABLE && cls != NC_UNDEFINED) return DEFINE_REFUSED;
    uint64_t b = alloc_block(bytes, ws);
    std::memcpy(ws_ptr(ws, b + BLOCK_HEADER_BYTES), block + BLOCK_HEADER_BYTES, bytes);
    give_block_to_symbol(b, rel, ws);
    return 0;
}

int APLTaskLocal::set_member_value(const char* name, int64_t object, uint8_t* block, uint64_t room) {
    if (!ws || (ws->state_flags & SF_DEFINING)) return ERR_DEFN;
    if (check_wsobj_record(block, room, false) != 0) return DEFINE_REFUSED;
    return assign_member_value(name ? name : "", object, block, ws);
}
