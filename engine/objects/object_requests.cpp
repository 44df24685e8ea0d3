// The front end's requests on classes and objects.
#include "engine/objects/object_requests.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/apl_chars.h"
#include "common/array_records.h"
#include "common/char_tables.h"
#include "common/textforms/array_image.h"
#include "engine/core/function_record.h"
#include "engine/core/listing.h"
#include "engine/core/names.h"
#include "engine/objects/class_text.h"
#include "engine/objects/classes.h"
#include "engine/objects/member_table.h"
#include "engine/objects/object_functions.h"
#include "engine/objects/object_model.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/host_functions.h"
#include "engine/sysfns/name_functions.h"
#include "engine/workspace/name_commands.h"
#include "engine/workspace/overlays.h"

namespace {

using Text = std::vector<uint8_t>;
using textforms::ImageBuilder;

// Answers requests that name variables, classes, members or objects in the host's characters or by
// number: summaries and images of values, definition texts, and requests that create, change or
// erase. A host name becomes APL text, the text a symbol, the symbol a class record, and a member
// is found by its symbol's token. A dotted name is split at its first dot for a class's own
// member, and at its last dot where the part before it may lead through several objects. Requests
// that store a value or make an object here check the room first and refuse with an error code.
constexpr unsigned ROW_LIMIT = 5;
constexpr unsigned FULL_ROW_LIMIT = 500;
constexpr unsigned TIP_WIDTH = 50;
constexpr unsigned NESTED_WIDTH = 11;
constexpr unsigned NESTED_TIP_ITEMS = 4;
constexpr unsigned REFERENCE_TEXT_LIMIT = 99;
constexpr size_t INSTANCE_TEXT_LIMIT = 100;
// Free bytes a request that allocates needs.
constexpr uint64_t REQUEST_ROOM = 4096;

// Elements shown per row by type: without and with the full flag.
struct RowLength {
    uint8_t type;
    unsigned tip, full;
};
constexpr RowLength ROW_LENGTHS[] = {
    {TYPE_BOOL, 25, 666}, {TYPE_INT, 20, 133}, {TYPE_FLOAT, 20, 100}, {TYPE_CHAR, 50, 2000},
    {TYPE_WIDE, 1, 1},    {TYPE_REF, 20, 133}, {TYPE_NESTED, 10, 100},
};

// Symbol lookups through the name buffer, which the interpreter may be
// using where it waits: the buffer is put back afterwards.
struct KeptNameBuffer {
    explicit KeptNameBuffer(Workspace* w) : ws(w) { std::memcpy(kept, ws->name_buffer, sizeof kept); }
    ~KeptNameBuffer() { std::memcpy(ws->name_buffer, kept, sizeof kept); }
    KeptNameBuffer(const KeptNameBuffer&) = delete;
    KeptNameBuffer& operator=(const KeptNameBuffer&) = delete;
    Workspace* ws;
    uint8_t kept[sizeof(Workspace::name_buffer)];
};

Text apl_name(const char* host) { return host ? host_to_apl(host) : Text{}; }

// The symbol of a name in the table, or -1.
int64_t symbol_of_name(const Text& name, Workspace* ws) {
    // The length is tested before the name is put in the fixed name buffer. KeptNameBuffer
    // restores the buffer's former content when the function returns.
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return -1;
    KeptNameBuffer kept(ws);
    put_name_in_buffer(name.data(), unsigned(name.size()), ws);
    SymbolLookup found = lookup_symbol(unsigned(name.size()), ws);
    return found.absent ? -1 : int64_t(found.position);
}

uint64_t class_named(const Text& name, Workspace* ws) {
    int64_t rel = symbol_of_name(name, ws);
    return rel < 0 ? 0 : class_of_symbol(uint64_t(rel), ws);
}

uint64_t number_of(uint64_t record, Workspace* ws) { return ws_load<uint64_t>(ws, record + OR_NUMBER); }

// The record of object n as the front end names it, or 0: numbers it
// gives are checked against the table before anything is read.
uint64_t record_of_number(int64_t n, Workspace* ws) {
    // The sign is tested before the conversion to unsigned, which would turn −1 into a huge
    // number. The capacity test is needed because lookup_object raises a system error for a number
    // past the table, where a request wants 0.
    if (n <= 0 || ws->object_table == 0 || uint64_t(n) >= ws_load<uint64_t>(ws, ws->object_table + OBJECT_TABLE_CAPACITY))
        return 0;
    return lookup_object(uint64_t(n), ws);
}

// ------------------------------------------------------------ summaries

std::string host(const Text& apl) { return apl_to_host(apl.data(), apl.size()); }

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    // vsnprintf cuts a longer result to 127 characters and a closing zero. That bounds the width
    // bare_text can give a float: 1E300 printed with %f would take 308 characters.
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The host form of the high minus in place of every minus sign.
std::string with_high_minus(std::string text) {
    const std::string minus = apl_to_host(&APL_HIGH_MINUS, 1);
    std::string out;
    // Each minus sign is replaced, that of an exponent as well: −1.5E−07 changes in two places.
    // The callers replace after padding, so a host form of several bytes does not disturb the
    // column.
    for (char c : text) out += c == '-' ? minus : std::string(1, c);
    return out;
}

std::string reference_text(uint64_t n, Workspace* ws) {
    Text form;
    object_display_text(n, form, ws);
    // Cut while still in APL characters, one byte each, so that no host character is cut in two.
    if (form.size() > REFERENCE_TEXT_LIMIT) form.resize(REFERENCE_TEXT_LIMIT);
    return host(form);
}

int64_t int_at(const uint8_t* data, uint64_t i) {
    int64_t v;
    std::memcpy(&v, data + 8 * i, 8);
    return v;
}

double float_at(const uint8_t* data, uint64_t i) {
    double v;
    std::memcpy(&v, data + 8 * i, 8);
    return v;
}

// The text of a simple element i of the array at b, at the width given.
std::string element_text(uint64_t b, uint64_t i, int width, Workspace* ws) {
    const uint8_t* data = array_data(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_BOOL: return printed("%*d ", width, int(bool_element(reinterpret_cast<const unaligned_u64*>(data), i)));
        // The width pads on the left and one blank ends each element: width 4 gives −12 as a
        // blank, the high minus, 12 and a blank.
        case TYPE_INT: return with_high_minus(printed("%*" PRId64 " ", width, int_at(data, i)));
        case TYPE_FLOAT: return with_high_minus(printed("%*.6G ", width, float_at(data, i)));
        case TYPE_CHAR: {
            // Codes below the blank are shown as a blank, so each character fills one position.
            // Padding is added by hand since a host character may take several bytes, and width 0
            // lets the characters of a vector run together without blanks.
            uint8_t c = data[i] < APL_BLANK ? uint8_t(APL_BLANK) : data[i];
            std::string t = apl_to_host(&c, 1);
            if (width > 1) t = std::string(size_t(width) - 1, ' ') + t;
            return width > 0 ? t + " " : t;
        }
        case TYPE_REF: return reference_text(uint64_t(int_at(data, i)), ws) + " ";
        default: return "?? ";
    }
}

// Unpadded text of an element, for the column width.
std::string bare_text(uint64_t b, uint64_t i, Workspace* ws) {
    const uint8_t* data = array_data(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_INT: return printed("%" PRId64, int_at(data, i));
        // Measured with %f although element_text prints with six significant digits, so a column
        // may be wider than its numbers: 0.5 measures 8 characters as 0.500000 and prints as 0.5.
        case TYPE_FLOAT: return printed("%f", float_at(data, i));
        case TYPE_REF: return reference_text(uint64_t(int_at(data, i)), ws);
        default: return " ";
    }
}

const char* type_word(uint8_t type) {
    switch (type) {
        case TYPE_BOOL: return "Bin";
        case TYPE_INT: return "Int";
        case TYPE_FLOAT: return "Flt";
        case TYPE_CHAR: return "Chr";
        case TYPE_REF: return "Obj";
        case TYPE_NESTED: return "Nst";
        default: return "???";
    }
}

bool is_simple_scalar(uint64_t item, Workspace* ws) {
    return array_rank(ws, item) == 0 && array_type(ws, item) != TYPE_NESTED;
}

// An item that is no simple scalar is shown by type and shape instead of by value. For an integer
// vector that is 1 + 3 + 7 = 11 characters and a blank; a number padded to NESTED_WIDTH takes 11
// and a blank too, so the columns agree.
std::string nested_item_text(uint64_t item, int width, Workspace* ws) {
    if (is_simple_scalar(item, ws)) return element_text(item, 0, width, ws);
    unsigned rank = array_rank(ws, item);
    std::string shape = rank == 0 ? "Scalar> " : rank == 1 ? "Vector> " : rank == 2 ? "Matrix> " : printed("Rank%u>  ", rank);
    return std::string("<") + type_word(array_type(ws, item)) + shape;
}

}  // namespace

// Fills texts with a heading, the rows of elements and a size line. A rank above MAX_RANK is
// refused before the shape is read, and only that gives false; an overlay gets a form of its own
// before its elements are counted.
bool value_summary_text(uint64_t b, bool full, std::string (&texts)[3], Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    if (rank > MAX_RANK) return false;
    uint8_t type = array_type(ws, b);
    uint64_t size = block_size(ws, b);
    if (is_overlay_block(ws, b)) {
        texts[0] = "Overlay";
        texts[1].clear();
        texts[2] = printed("Total size %" PRIu64 " bytes", size);
        return true;
    }
    uint64_t count = array_element_count(ws, b);
    uint64_t item_table = type == TYPE_NESTED ? b + array_data_offset(ws, b) : 0;
    auto item = [&](uint64_t i) { return b + ws_load<uint64_t>(ws, item_table + 8 * i); };
    bool mixed = type == TYPE_NESTED;
    // The search stops at the first item that is no simple scalar, so mixed stays true only when
    // every item is one. An empty nested array has no item to stop at and is therefore headed
    // Mixed.
    for (uint64_t i = 0; mixed && i < count; ++i) mixed = is_simple_scalar(item(i), ws);
    const char* kind = type == TYPE_BOOL ? "Binary " : type == TYPE_INT ? "Integer " : type == TYPE_FLOAT ? "Float "
                       : type == TYPE_CHAR ? "Character " : type == TYPE_WIDE ? "Complex " : type == TYPE_REF ? "Object  "
                       : mixed ? "Mixed " : "Nested ";
    std::string header = kind;
    header += rank == 0 ? "scalar " : rank == 1 ? "vector, length " : rank == 2 ? "matrix, dimensions " : "array, dimensions ";
    for (unsigned k = 0; k < rank; ++k) header += (k ? " " : "") + std::to_string(array_shape(ws, b)[k]);
    texts[0] = header;

    // Only the first plane of a higher array is shown: for shape 2 3 4 there are 4 columns and 3
    // rows, and the elements 0 to 11 of 24 are reached.
    uint64_t columns = rank == 0 ? 1 : array_shape(ws, b)[rank - 1];
    uint64_t rows_there = rank <= 1 ? 1 : array_shape(ws, b)[rank - 2];
    uint64_t rows = std::min<uint64_t>(rows_there, full ? FULL_ROW_LIMIT : ROW_LIMIT);
    // With shape 0 2 3 there are 2 rows of 3 columns but no elements; setting rows to 0 keeps the
    // loops from reading past the data.
    if (count == 0) rows = 0;
    unsigned per_row = 1;
    for (const RowLength& r : ROW_LENGTHS)
        if (r.type == type) per_row = full ? r.full : r.tip;
    uint64_t shown = std::min<uint64_t>(columns, per_row);
    int width = 0;
    // Columns are aligned only when several rows are shown, and the width is measured over just
    // the rows and columns that may be seen. With one row the width stays 0 and the elements are
    // printed unpadded.
    if (rows > 1 && (type == TYPE_INT || type == TYPE_FLOAT || type == TYPE_REF || mixed)) {
        size_t widest = 0;
        for (uint64_t r = 0; r < rows; ++r)
            for (uint64_t c = 0; c < shown; ++c) {
                uint64_t i = r * columns + c;
                widest = std::max(widest, mixed ? bare_text(item(i), 0, ws).size() : bare_text(b, i, ws).size());
            }
        width = int(widest);
    } else if (rows > 1 && type == TYPE_NESTED) {
        width = NESTED_WIDTH;
    }
    // Shortens the rows of the brief form: 20 integers 12 wide would need 240 characters, so 50 /
    // 12 = 4 are shown. A width of 60 gives 0, raised to 1. Nested items at width 11 pass 50 from
    // the fifth on, so 4 remain.
    if (!full && width > 0 && uint64_t(width) * shown > TIP_WIDTH)
        shown = std::max<uint64_t>(1, type == TYPE_NESTED && !mixed ? NESTED_TIP_ITEMS : TIP_WIDTH / uint64_t(width));
    std::string body;
    for (uint64_t r = 0; r < rows; ++r) {
        for (uint64_t c = 0; c < shown; ++c) {
            uint64_t i = r * columns + c;
            body += type == TYPE_NESTED ? nested_item_text(item(i), width, ws) : element_text(b, i, width, ws);
        }
        body += " ";
        if (shown < columns) body += "...";
        body += "\r\n";
    }
    if (rows < rows_there && count != 0) body += "...\r\n";
    texts[1] = body;
    texts[2] = count == 0   ? printed("Empty, total size %" PRIu64 " bytes", size)
               : count == 1 ? printed("1 element, total size %" PRIu64 " bytes", size)
                            : printed("%" PRIu64 " elements, total size %" PRIu64 " bytes", count, size);
    return true;
}

bool describe_variable(const char* name, bool full, std::string (&texts)[3], Workspace* ws) {
    int64_t rel = symbol_of_name(apl_name(name), ws);
    if (rel < 0) return false;
    const SymbolEntry& e = symbol_at(ws, uint64_t(rel));
    uint8_t cls = e.name_class & 0x7F;
    if ((cls != NC_VARIABLE && cls != NC_OBJECT_REFERENCE) || e.value == 0) return false;
    return value_summary_text(e.value, full, texts, ws);
}

std::vector<uint8_t> class_member_table_image(uint32_t entry, Workspace* ws) {
    // The entry position is tested in three ways before it is used: it must not lie below the
    // table, which would wrap the subtraction, it must fall on the start of an entry, and it must
    // lie within the system variables and the user symbols counted by symbol_count.
    if (entry < SYSVAR_TABLE_POS) return {};
    uint64_t rel = entry - SYSVAR_TABLE_POS;
    if (rel % sizeof(SymbolEntry) != 0 || rel >= USER_SYMBOL_POS - SYSVAR_TABLE_POS + sizeof(SymbolEntry) * ws->symbol_count)
        return {};
    uint64_t c = class_of_symbol(rel, ws);
    if (c == 0) return {};
    bool short_of_space = false;
    std::vector<MemberRow> rows = object_member_rows(number_of(c, ws), false, ws, &short_of_space);
    // An incomplete list is not given out: when space ran short, the answer is as empty as that
    // for no class.
    if (short_of_space) return {};
    return member_table_image(rows);
}

std::vector<uint8_t> object_field_list_image(int64_t n, bool class_values, Workspace* ws) {
    uint64_t r = record_of_number(n, ws);
    if (r == 0 || is_class_record(ws, r) || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return {};
    return field_list_image(instance_field_values(r, class_values, ws), ws);
}

namespace {

// The symbol of `name`, added when absent, with the room of a request
// that allocates: 0, or the error that leaves no room.
int symbol_with_room(const Text& name, uint64_t& rel, Workspace* ws) {
    // The holes are closed only when the room above the heap top is short
    // of the request's room: a request just after a hole does not slide the
    // whole heap down.
    compact_heap_unless_room(REQUEST_ROOM, ws);
    // Tested again after the compaction, which may not have won enough. The free room is the gap
    // between the heap top and the stack top above it.
    if (ws->stack_top < ws->heap_top + REQUEST_ROOM) return ERR_WS_FULL;
    KeptNameBuffer kept(ws);
    put_name_in_buffer(name.data(), unsigned(name.size()), ws);
    SymbolLookup lookup = lookup_symbol(unsigned(name.size()), ws);
    if (lookup.absent && lookup.first_free == 0) return ERR_SYMBOL_TABLE_FULL;
    rel = find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    return 0;
}

}  // namespace

int create_named_instance(const char* name, const char* class_name, Workspace* ws) {
    Text target = apl_name(name), cls = apl_name(class_name);
    if (target.size() > MAX_NAME_LENGTH || !is_valid_name_text(target.data(), target.size())) return ERR_DOMAIN;
    uint64_t c = 0;
    // An empty class name asks for an instance without a class, with cn 0; a name that is given
    // must be that of a class.
    if (!cls.empty() && (c = class_named(cls, ws)) == 0) return ERR_DOMAIN;
    // Taken now because the compaction in symbol_with_room may move the record at c.
    uint64_t cn = c != 0 ? number_of(c, ws) : 0;
    int64_t found = symbol_of_name(target, ws);
    if (found >= 0) {
        const SymbolEntry& e = symbol_at(ws, uint64_t(found));
        uint8_t symbol_class = e.name_class & 0x7F;
        // A variable that already holds one instance of the same class counts as success and is
        // left as it is. With no class asked for, cn is 0 and matches an instance that has none.
        if (symbol_class == NC_VARIABLE && e.value != 0) {
            int64_t m = single_reference(e.value, false, ws);
            uint64_t r = m > 0 ? lookup_object(uint64_t(m), ws) : 0;
            return r != 0 && !is_class_record(ws, r) && ws_load<uint64_t>(ws, r + OR_CLASS) == cn ? 0 : int(ERR_DOMAIN);
        }
        if (symbol_class != NC_UNDEFINED) return ERR_DOMAIN;
    }
    uint64_t rel;
    if (int code = symbol_with_room(target, rel, ws)) return code;
    // Until the new number stands in the symbol's value the object may be unreachable, and a
    // collection would free it.
    CollectionHold hold(ws);
    // The reference is made first, with number 0, so that no allocation is needed between the new
    // record and the filled reference. The stack item keeps track of the array while the record's
    // allocation may move it, which is why b is read only afterwards.
    push_object_reference(0, ws);
    uint64_t n = new_object_record(OR_MEMBERS, ws);
    uint64_t r = lookup_object(n, ws);
    ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) = ARCHITECTURE_APL;
    ws_store<uint64_t>(ws, r + OR_CLASS, cn);
    ws_store<uint32_t>(ws, r + OR_NAME, cn != 0 ? ws_load<uint32_t>(ws, lookup_object(cn, ws) + OR_NAME) : 0);
    uint64_t b = top_item(ws).value;
    ws_store<uint64_t>(ws, b + ARRAY_SHAPE, n);
    // Ownership is taken off the item before it is dropped, as the block passes to the symbol and
    // must not go with the item.
    top_item(ws).tag &= uint8_t(~TAG_OWNS);
    ws->stack_top += 16;
    give_block_to_symbol(b, rel, ws);
    return 0;
}

int create_named_class(const char* name, const char* parent_name, Workspace* ws) {
    Text target = apl_name(name), parent = apl_name(parent_name);
    if (target.size() > MAX_NAME_LENGTH || !is_valid_name_text(target.data(), target.size())) return ERR_DOMAIN;
    uint64_t p = 0;
    // Here a missing parent gives a value error, where create_named_instance gives a domain error
    // for a missing class; a name in use is refused whatever it holds.
    if (!parent.empty() && (p = class_named(parent, ws)) == 0) return ERR_VALUE;
    if (int64_t found = symbol_of_name(target, ws);
        found >= 0 && (symbol_at(ws, uint64_t(found)).name_class & 0x7F) != NC_UNDEFINED)
        return ERR_DOMAIN;
    uint64_t rel;
    if (int code = symbol_with_room(target, rel, ws)) return code;
    make_class(rel, p != 0 ? number_of(p, ws) : 0, ws);
    return 0;
}

std::vector<uint8_t> class_member_value_image(const char* class_name, const char* member, int& kind, Workspace* ws) {
    kind = MEMBER_NOT_FOUND;
    uint64_t c = class_named(apl_name(class_name), ws);
    int64_t rel = symbol_of_name(apl_name(member), ws);
    if (c == 0 || rel < 0) return {};
    // Only the class's own members are searched, not those it inherits. kind is set even where the
    // image is empty, which tells a method or a field without a value from a missing member.
    uint64_t e = own_member_entry(c, symbol_token(uint64_t(rel)), ws);
    if (e == 0) return {};
    kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
    return kind == MEMBER_FIELD && value != 0 ? block_image(value, ws) : std::vector<uint8_t>{};
}

std::vector<uint8_t> object_field_image(const char* member, int64_t n, Workspace* ws) {
    int64_t rel = symbol_of_name(apl_name(member), ws);
    uint64_t r = record_of_number(n, ws);
    if (rel < 0 || r == 0 || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return {};
    uint16_t token = symbol_token(uint64_t(rel));
    uint64_t e = find_own_member(token, r, ws);
    uint64_t owner;
    // The object's own entry comes first; only when it has none is the class searched, so a field
    // without an entry in the instance shows the class's value.
    if (e == 0) e = find_class_member(token, class_of_object(r, ws), owner, ws);
    if (e == 0 || ws_ref<uint8_t>(ws, e + ME_KIND) != MEMBER_FIELD) return {};
    uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
    return value != 0 ? block_image(value, ws) : std::vector<uint8_t>{};
}

namespace {

// The class and member of a name "Class.member": false when the name has no
// dot; `class_record` 0 when the class is missing or the member part is no
// name.
bool class_member_parts(const char* name, uint64_t& class_record, Text& member, Workspace* ws) {
    Text text = apl_name(name);
    // The first dot divides the name, so in A.B.C the class is A and B.C has to pass the name test
    // as a member. True with class_record 0 still means that the name was dotted, and the callers
    // then answer as for a missing class.
    auto dot = std::find(text.begin(), text.end(), uint8_t(APL_POINT));
    if (dot == text.end()) return false;
    member.assign(dot + 1, text.end());
    class_record = class_named(Text(text.begin(), dot), ws);
    if (member.size() > MAX_NAME_LENGTH || !is_valid_name_text(member.data(), member.size())) class_record = 0;
    return true;
}

// The class's own entry of the member, or 0.
uint64_t own_member_named(uint64_t class_record, const Text& member, Workspace* ws) {
    int64_t rel = symbol_of_name(member, ws);
    return rel < 0 ? 0 : own_member_entry(class_record, symbol_token(uint64_t(rel)), ws);
}

}  // namespace

// b must be a character array of rank 2, as two shape words are read. The name is the first line
// and each row follows a carriage return; under the name AB, a row of x and two blanks and a row
// of three blanks give AB, x and an empty line.
std::string character_matrix_text(const std::vector<uint8_t>& name, uint64_t b, Workspace* ws) {
    std::string text(name.begin(), name.end());
    uint64_t rows = array_shape(ws, b)[0];
    uint64_t columns = array_shape(ws, b)[1];
    const char* data = reinterpret_cast<const char*>(array_data(ws, b));
    for (uint64_t i = 0; i < rows; ++i) {
        std::string_view row(data + i * columns, columns);
        size_t end = row.find_last_not_of(char(APL_BLANK));
        text += char(APL_CARRIAGE_RETURN);
        text += row.substr(0, end == std::string_view::npos ? 0 : end + 1);
    }
    return text;
}

bool class_change_stamp(const char* name, int32_t& time, int32_t& date, Workspace* ws) {
    Text cls = apl_name(name);
    uint64_t c = find_class_by_name(cls.data(), unsigned(cls.size()), ws);
    if (c == 0) return false;
    time = int32_t(ws_load<uint32_t>(ws, c + OR_CHANGE_TIME));
    date = int32_t(ws_load<uint32_t>(ws, c + OR_CHANGE_DATE));
    return true;
}

bool class_definition_text(const char* name, DefinitionText& text, Workspace* ws) {
    std::vector<Text> rows;
    if (!class_text_rows(apl_name(name), rows, ws)) return false;
    text = DefinitionText{};
    text.kind = DEFINITION_KIND_OBJECT;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k > 0) text.text += char(APL_CARRIAGE_RETURN);
        text.text.append(rows[k].begin(), rows[k].end());
    }
    class_change_stamp(name, text.time, text.date, ws);
    return true;
}

// False only says that the name has no dot. For a dotted name the result is true, and
// DEFINITION_KIND_NONE tells that nothing can be opened, as for a missing class, a field whose
// value is no character matrix, or a locked function without allow_locked.
bool member_definition_text(const char* name, bool allow_locked, DefinitionText& text, Workspace* ws) {
    uint64_t c = 0;
    Text member;
    if (!class_member_parts(name, c, member, ws)) return false;
    text = DefinitionText{};
    text.kind = DEFINITION_KIND_NONE;
    if (c == 0) return true;
    uint64_t e = own_member_named(c, member, ws);
    if (e == 0) {
        // A member the class does not have yet opens as a new method.
        text.kind = DEFINITION_KIND_MEMBER_FUNCTION;
        return true;
    }
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
    if (is_field_kind(kind)) {
        if (kind == MEMBER_FIELD && value != 0 && (array_type(ws, value) != TYPE_CHAR || array_rank(ws, value) != 2))
            return true;
        text.text = kind == MEMBER_FIELD && value != 0 ? character_matrix_text(member, value, ws)
                                                       : std::string(member.begin(), member.end());
        text.kind = DEFINITION_KIND_MEMBER_VARIABLE;
        return true;
    }
    if (!is_defined_function_class(kind) || value == 0) return true;
    if ((block_flags(ws, value) & BF_LOCKED_HEADER) && !allow_locked) return true;
    std::string listed;
    if (!listed_function_text(value, ws, listed)) return true;
    if (!listed.empty() && listed.back() == char(APL_CARRIAGE_RETURN)) listed.pop_back();
    uint32_t time = 0, date = 0;
    if (function_fix_time(ws, value, time, date)) text.time = int32_t(time), text.date = int32_t(date);
    text.text = std::move(listed);
    text.kind = DEFINITION_KIND_MEMBER_FUNCTION;
    return true;
}

bool fix_class_member_method(const char* name, const std::vector<FixLine>& lines, int& code, uint64_t& failed_line,
                             Workspace* ws) {
    uint64_t c = 0;
    Text member;
    if (!class_member_parts(name, c, member, ws)) return false;
    failed_line = 0;
    code = 0;
    if (c == 0) {
        code = ERR_VALUE;
        return true;
    }
    // A class definition typed in the session holds the names set aside.
    if (class_definition_pending(ws)) {
        code = ERR_DEFN;
        return true;
    }
    // A member name not yet in the symbol table goes in as −1. A result of 0 is a failure and
    // becomes a syntax error.
    if (fix_method_of_class(c, symbol_of_name(member, ws), lines, failed_line, ws) == 0) code = ERR_SYNTAX;
    return true;
}

bool fix_class_member_matrix(const char* name, const std::vector<FixLine>& rows, int& code, Workspace* ws) {
    uint64_t c = 0;
    Text member;
    if (!class_member_parts(name, c, member, ws)) return false;
    code = 0;
    if (c == 0) {
        code = ERR_VALUE;
        return true;
    }
    uint64_t e = own_member_named(c, member, ws);
    if (e != 0 && !is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND))) {
        code = ERR_DOMAIN;
        return true;
    }
    uint64_t width = 0;
    // The matrix is as wide as the longest row. A null row counts as 0 and later stays blank, as
    // do the ends of shorter rows: rows of 5, 0 and 2 characters make a 3 by 5 matrix of 15 bytes.
    for (const FixLine& row : rows) width = std::max<uint64_t>(width, row ? row->size() : 0);
    uint64_t count = rows.size();
    // Length as alloc_block takes it: two shape words of 8 bytes and one byte per character, with
    // BLOCK_DATA taken off because the block's start is not counted as data.
    uint64_t bytes = ARRAY_SHAPE + 2 * 8 + count * width - BLOCK_DATA;
    compact_heap_unless_room(bytes + REQUEST_ROOM, ws);
    if (ws->stack_top < ws->heap_top + bytes + REQUEST_ROOM) {
        code = ERR_WS_FULL;
        return true;
    }
    uint16_t token;
    {
        KeptNameBuffer kept(ws);
        put_name_in_buffer(member.data(), unsigned(member.size()), ws);
        SymbolLookup lookup = lookup_symbol(unsigned(member.size()), ws);
        if (lookup.absent && lookup.first_free == 0) {
            code = ERR_SYMBOL_TABLE_FULL;
            return true;
        }
        token = symbol_token(find_or_add_symbol(member.data(), unsigned(member.size()), ws));
    }
    uint64_t n = number_of(c, ws);
    ObjectNumberHold held(n, ws);
    uint64_t b = alloc_block(bytes, ws);
    array_type(ws, b) = TYPE_CHAR;
    array_rank_field(ws, b) = 8;
    array_shape(ws, b)[0] = count;
    array_shape(ws, b)[1] = width;
    uint8_t* data = array_data(ws, b);
    std::memset(data, APL_BLANK, count * width);
    for (uint64_t i = 0; i < count; ++i)
        if (rows[i]) std::copy(rows[i]->begin(), rows[i]->end(), data + i * width);
    block_kind(ws, b) = OWNER_FIXED;
    e = own_member_entry(lookup_object(n, ws), token, ws);
    if (e == 0) e = add_member_entry(n, token, MEMBER_FIELD, ws);
    // The old value is read before the entry is rewritten and freed only after the new one is
    // attached, so the entry does not name a freed block at any time.
    uint64_t old = ws_load<uint64_t>(ws, e + ME_VALUE);
    ws_ref<uint8_t>(ws, e + ME_KIND) = MEMBER_FIELD;
    attach_value(e, b, ws);
    if (old != 0) free_block(old, ws);
    stamp_class_change(lookup_object(n, ws), ws);
    return true;
}

bool class_method_definition(const char* name, uint64_t& header, Workspace* ws) {
    uint64_t c = 0;
    Text member;
    header = 0;
    if (!class_member_parts(name, c, member, ws)) return false;
    uint64_t e = c == 0 ? 0 : own_member_named(c, member, ws);
    if (e != 0 && is_defined_function_class(ws_ref<uint8_t>(ws, e + ME_KIND))) header = ws_load<uint64_t>(ws, e + ME_VALUE);
    return true;
}

int member_attributes_by_name(const char* name, Workspace* ws) {
    uint64_t c = 0;
    Text member;
    if (!class_member_parts(name, c, member, ws) || c == 0) return 0;
    uint64_t e = own_member_named(c, member, ws);
    // 0 is also the answer for a name without a dot, a missing class and a missing member, so it
    // does not prove that the member exists.
    return e == 0 ? 0 : ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES) & MEMBER_ATTRIBUTE_BITS;
}

int set_class_parent_by_names(const char* class_name, const char* parent_name, Workspace* ws) {
    uint64_t c = class_named(apl_name(class_name), ws);
    // An empty parent name takes the class's parent away.
    const bool none = parent_name[0] == 0;
    uint64_t p = none ? 0 : class_named(apl_name(parent_name), ws);
    if (c == 0 || (p == 0 && !none)) return ERR_VALUE;
    return set_class_parent(c, p, ws) ? 0 : int(ERR_DOMAIN);
}

int erase_class_member_by_names(const char* class_name, const char* member, Workspace* ws) {
    Text cls = apl_name(class_name), name = apl_name(member);
    if (cls.size() > MAX_NAME_LENGTH || name.size() > MAX_NAME_LENGTH) return ERR_DOMAIN;
    uint64_t c = class_named(cls, ws);
    int64_t rel = symbol_of_name(name, ws);
    if (c == 0 || rel < 0) return ERR_VALUE;
    return erase_class_member(number_of(c, ws), symbol_token(uint64_t(rel)), ws);
}

int set_member_attributes_by_name(const char* name, int attributes, Workspace* ws) {
    Text text = apl_name(name);
    auto dot = std::find(text.begin(), text.end(), uint8_t(APL_POINT));
    if (dot == text.end()) return ERR_DOMAIN;
    Text member(dot + 1, text.end());
    if (member.size() > MAX_NAME_LENGTH) return ERR_LENGTH;
    uint64_t c = class_named(Text(text.begin(), dot), ws);
    uint64_t e = c == 0 ? 0 : own_member_named(c, member, ws);
    if (e == 0) return ERR_VALUE;
    uint8_t& a = ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES);
    // Only the bits under MEMBER_ATTRIBUTE_BITS change; other bits of the byte are kept, and other
    // bits of the request are ignored.
    a = uint8_t((a & ~MEMBER_ATTRIBUTE_BITS) | (attributes & MEMBER_ATTRIBUTE_BITS));
    stamp_class_change(c, ws);
    return 0;
}

namespace {

// The APL object a (possibly dotted) name stands for: a class name, or a
// variable (or a field of such an object) holding one reference; 0 when
// it stands for none.
uint64_t object_named(const Text& name, Workspace* ws) {
    // The last dot divides the name and the part before it is resolved first: A.B.C looks up A.B,
    // which looks up A. The reverse iterator's base() lies just after the dot, so base() - 1 ends
    // the owner's text without it.
    auto dot = std::find(name.rbegin(), name.rend(), uint8_t(APL_POINT));
    if (dot == name.rend()) {
        int64_t rel = symbol_of_name(name, ws);
        if (rel < 0) return 0;
        const SymbolEntry& e = symbol_at(ws, uint64_t(rel));
        uint8_t cls = e.name_class & 0x7F;
        if (cls == NC_OBJECT_REFERENCE) return class_of_symbol(uint64_t(rel), ws);
        if (cls != NC_VARIABLE || e.value == 0) return 0;
        int64_t n = single_reference(e.value, false, ws);
        return n > 0 ? lookup_object(uint64_t(n), ws) : 0;
    }
    uint64_t owner = object_named(Text(name.begin(), dot.base() - 1), ws);
    int64_t rel = symbol_of_name(Text(dot.base(), name.end()), ws);
    if (owner == 0 || rel < 0 || ws_ref<uint8_t>(ws, owner + OR_ARCHITECTURE) != ARCHITECTURE_APL) return 0;
    uint16_t token = symbol_token(uint64_t(rel));
    uint64_t e = find_own_member(token, owner, ws), defined_in;
    if (e == 0) e = find_class_member(token, class_of_object(owner, ws), defined_in, ws);
    if (e == 0 || ws_ref<uint8_t>(ws, e + ME_KIND) != MEMBER_FIELD) return 0;
    uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
    int64_t n = value != 0 ? single_reference(value, false, ws) : -1;
    return n > 0 ? lookup_object(uint64_t(n), ws) : 0;
}

void plain_definition_info(const Text& name, DefinitionInfo& info, uint64_t& value, Workspace* ws) {
    info.qualified_name = host(name);
    int64_t found = symbol_of_name(name, ws);
    // A name not in the table yet can be opened as a new definition.
    if (found < 0) {
        info.editable = true;
        return;
    }
    uint64_t rel = uint64_t(found);
    const SymbolEntry& e = symbol_at(ws, rel);
    uint8_t cls = e.name_class & 0x7F;
    info.name_class = cls;
    info.entry_flags = e.name_class;
    // An undefined name can be opened unless NC_SHADOWED is set in its class byte; a name in use
    // needs a value.
    info.editable = cls == NC_UNDEFINED ? !(e.name_class & NC_SHADOWED) : symbol_has_value(ws, rel);
    if (is_defined_function_class(cls) && e.value != 0) {
        info.kind = DEFINITION_KIND_FUNCTION;
        info.function_flags = block_flags(ws, e.value);
        uint32_t time = 0, date = 0;
        if (function_fix_time(ws, e.value, time, date)) info.time = int32_t(time), info.date = int32_t(date);
    } else if (cls == NC_OBJECT_REFERENCE) {
        info.kind = DEFINITION_KIND_OBJECT;
        uint64_t c = class_of_symbol(rel, ws);
        info.object = c != 0 ? int64_t(number_of(c, ws)) : -1;
    } else if (cls == NC_VARIABLE && e.value != 0) {
        value = e.value;
        info.chartable = value_can_be_charted(ws, value);
        // A variable counts as an object only when its one reference leads to a live record; a
        // null reference or several references leave it a variable, with value set in either case.
        int64_t n = single_reference(value, false, ws);
        bool object = n > 0 && lookup_object(uint64_t(n), ws) != 0;
        info.kind = object ? DEFINITION_KIND_OBJECT : DEFINITION_KIND_VARIABLE;
        if (object) info.object = n;
    }
}

}  // namespace

int definition_info(const char* name, DefinitionInfo& info, uint64_t& value, Workspace* ws) {
    info = DefinitionInfo{};
    info.name_class = NC_UNDEFINED;
    info.kind = DEFINITION_KIND_NONE;
    info.object = -1;
    value = 0;
    Text text = apl_name(name);
    auto dot = std::find(text.rbegin(), text.rend(), uint8_t(APL_POINT));
    // Without a dot base() is the start of the text, so member is the whole name and the same test
    // covers both forms.
    Text member(dot.base(), text.end());
    if (!is_valid_name_text(member.data(), member.size()) || member.size() > MAX_NAME_LENGTH) return ERR_DOMAIN;
    if (dot == text.rend()) {
        plain_definition_info(text, info, value, ws);
        return 0;
    }
    uint64_t r = object_named(Text(text.begin(), dot.base() - 1), ws);
    int64_t rel = symbol_of_name(member, ws);
    if (r == 0 || rel < 0 || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return ERR_VALUE;
    uint16_t token = symbol_token(uint64_t(rel));
    uint64_t defined_in = 0;
    uint64_t declared = find_class_member(token, class_of_object(r, ws), defined_in, ws);
    uint64_t own = is_class_record(ws, r) ? 0 : find_own_member(token, r, ws);
    // The object's own entry supplies kind and value, while the attributes below come from the
    // class's declaration where there is one.
    uint64_t e = own != 0 ? own : declared;
    if (e == 0) return ERR_VALUE;
    uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
    uint64_t block = ws_load<uint64_t>(ws, e + ME_VALUE);
    info.object = int64_t(number_of(r, ws));
    info.entry_flags = ws_ref<uint8_t>(ws, (declared != 0 ? declared : e) + ME_ATTRIBUTES) & MEMBER_ATTRIBUTE_BITS;
    if (defined_in == 0) defined_in = class_of_object(r, ws);
    // The name is qualified with the class that declares the member, not with the path typed: X.F
    // becomes Q.F when Q is the class in which the search found F.
    Text qualified = defined_in != 0 ? name_of_symbol(ws_load<uint32_t>(ws, defined_in + OR_NAME), ws) : Text{};
    qualified.push_back(APL_POINT);
    qualified.insert(qualified.end(), member.begin(), member.end());
    info.qualified_name = host(qualified);
    if (is_field_kind(kind)) {
        info.name_class = kind == MEMBER_FIELD ? NC_VARIABLE : NC_UNDEFINED;
        info.kind = DEFINITION_KIND_MEMBER_VARIABLE;
        if (kind == MEMBER_FIELD && block != 0) {
            value = block;
            info.chartable = value_can_be_charted(ws, block);
        }
        return 0;
    }
    info.name_class = kind;
    info.kind = DEFINITION_KIND_MEMBER_FUNCTION;
    if (block != 0) {
        info.function_flags = block_flags(ws, block);
        info.editable = !(info.function_flags & BF_LOCKED_HEADER);
        uint32_t time = 0, date = 0;
        if (function_fix_time(ws, block, time, date)) info.time = int32_t(time), info.date = int32_t(date);
    }
    return 0;
}

namespace {

// The token of a member name for an entry about to be added, the name put
// in the symbol table when it is not there yet: false with `code` set when
// the table or the name's use count is full.
bool member_token_for_entry(const Text& member, uint16_t& token, int& code, Workspace* ws) {
    KeptNameBuffer kept(ws);
    put_name_in_buffer(member.data(), unsigned(member.size()), ws);
    SymbolLookup lookup = lookup_symbol(unsigned(member.size()), ws);
    if (lookup.absent && lookup.first_free == 0) {
        code = ERR_SYMBOL_TABLE_FULL;
        return false;
    }
    uint64_t rel = find_or_add_symbol(member.data(), unsigned(member.size()), ws);
    if (symbol_at(ws, rel).use_count + 1u > USE_COUNT_LIMIT) {
        code = ERR_SYSTEM_LIMIT;
        return false;
    }
    token = symbol_token(rel);
    return true;
}

}  // namespace

int assign_member_value(const char* name, int64_t object, const uint8_t* block, Workspace* ws) {
    Text text = apl_name(name);
    auto dot = std::find(text.rbegin(), text.rend(), uint8_t(APL_POINT));
    Text member(dot.base(), text.end());
    if (member.empty() || member.size() > MAX_NAME_LENGTH || !is_valid_name_text(member.data(), member.size()))
        return ERR_DOMAIN;
    // A plain name is no member: its value goes by the variable request.
    if (object == 0 && dot == text.rend()) return ERR_DOMAIN;
    // A number given by the caller takes the place of the path: only the part after the last dot
    // is then used.
    uint64_t r = object != 0 ? record_of_number(object, ws) : object_named(Text(text.begin(), dot.base() - 1), ws);
    if (r == 0 || ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE) != ARCHITECTURE_APL) return ERR_VALUE;
    uint64_t target = r;
    uint16_t token = 0;
    bool named = false;
    bool class_wide = is_class_record(ws, r);
    if (class_wide) {
        // A class's own field, declared when the class has no such member.
        int64_t rel = symbol_of_name(member, ws);
        uint64_t e = rel < 0 ? 0 : own_member_entry(r, symbol_token(uint64_t(rel)), ws);
        if (e != 0 && !is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND))) return ERR_DOMAIN;
        named = rel >= 0;
        if (named) token = symbol_token(uint64_t(rel));
    } else {
        // An instance's field as an assignment from outside reaches it: a
        // class-wide one is the declaring class's, a read-only one is
        // refused.
        int64_t rel = symbol_of_name(member, ws);
        if (rel < 0 || class_of_object(r, ws) == 0) return ERR_VALUE;
        token = symbol_token(uint64_t(rel));
        named = true;
        uint64_t owner = 0;
        uint64_t declared = find_class_member(token, class_of_object(r, ws), owner, ws);
        uint64_t own = find_own_member(token, r, ws);
        // Here the class's declaration comes first, as its attributes decide whether the field may
        // be set and where its value lies.
        uint64_t e = declared != 0 ? declared : own;
        if (e == 0) return ERR_VALUE;
        if (!is_field_kind(ws_ref<uint8_t>(ws, e + ME_KIND))) return ERR_DOMAIN;
        uint8_t attributes = ws_ref<uint8_t>(ws, e + ME_ATTRIBUTES);
        if (attributes & MEMBER_READONLY) return ERR_DOMAIN;
        if (declared != 0 && (attributes & MEMBER_SHARED)) {
            // A shared field has one value, in the class that declares it, so the write and the
            // change stamp move to that class.
            target = owner;
            class_wide = true;
        }
    }
    uint64_t bytes = record_length(block) - BLOCK_HEADER_BYTES;
    // The target's whole size is included because room for a new member entry may mean a longer
    // copy of the record, and the old and the new one stand side by side until the old one is
    // freed.
    uint64_t needed = bytes + block_size(ws, target) + MEMBER_ENTRY_BYTES + REQUEST_ROOM;
    compact_heap_unless_room(needed, ws);
    if (ws->stack_top < ws->heap_top + needed) return ERR_WS_FULL;
    uint64_t n = number_of(target, ws);
    ObjectNumberHold held(n, ws);
    // Without a symbol the token is not known, so named is tested first. An instance whose field
    // stands only in its class gets an entry of its own here, and the class's value is left alone.
    if (!named || own_member_entry(lookup_object(n, ws), token, ws) == 0) {
        int code = 0;
        if (!member_token_for_entry(member, token, code, ws)) return code;
        // The entry's room first: the value block is not moved by a grown
        // record once it is made.
        reserve_member_entries(n, 1, ws);
    }
    uint64_t b = alloc_block(bytes, ws);
    std::memcpy(ws_ptr(ws, b + BLOCK_HEADER_BYTES), block + BLOCK_HEADER_BYTES, bytes);
    block_kind(ws, b) = OWNER_FIXED;
    uint64_t e = own_member_entry(lookup_object(n, ws), token, ws);
    if (e == 0) e = add_member_entry(n, token, MEMBER_FIELD, ws);
    uint64_t old = ws_load<uint64_t>(ws, e + ME_VALUE);
    ws_ref<uint8_t>(ws, e + ME_KIND) = MEMBER_FIELD;
    attach_value(e, b, ws);
    if (old != 0) free_block(old, ws);
    // An instance's own value is no change of its class, so only class-wide writes set the stamp.
    if (class_wide) stamp_class_change(lookup_object(n, ws), ws);
    return 0;
}

int describe_object(int64_t n, std::string& text, Workspace* ws) {
    uint64_t r = record_of_number(n, ws);
    if (r == 0) {
        text = "null object";
        // The result is otherwise the object's architecture byte, 0 to 255, so −1 cannot be
        // mistaken for one.
        return -1;
    }
    Text form;
    object_display_text(uint64_t(n), form, ws, true);
    // The display form without its opening bracket, up to its first blank
    // or closing bracket.
    Text name;
    // For a display form [Box 12], index 0 is passed over, B, o and x are taken and the blank ends
    // the name; an empty or one-character form gives an empty name.
    for (size_t i = 1; i < form.size() && name.size() < INSTANCE_TEXT_LIMIT; ++i) {
        uint8_t c = form[i];
        if (c == APL_BLANK || c == APL_RIGHT_BRACKET || c == token_character(TOKEN_RIGHT_BRACE)) break;
        name.push_back(c);
    }
    text = host(name);
    return ws_ref<uint8_t>(ws, r + OR_ARCHITECTURE);
}

uint64_t object_serial(int64_t n, Workspace* ws) {
    uint64_t r = record_of_number(n, ws);
    if (r == 0) return 0;
    // The two halves are joined as next_serial made them: high 1 and low 5 give 4294967296 + 5 =
    // 4294967301.
    return uint64_t(ws_load<uint32_t>(ws, r + OR_SERIAL_HIGH)) << 32 | ws_load<uint32_t>(ws, r + OR_SERIAL_LOW);
}

std::vector<uint8_t> block_image(uint64_t b, Workspace* ws) {
    std::vector<uint8_t> image(ws_ptr(ws, b), ws_ptr(ws, b) + block_size(ws, b));
    // The image is the whole block with its header; kind and flags are cleared because they
    // describe the block's owner and state in this heap, which a copy outside it does not have.
    image[BLOCK_KIND] = 0;
    image[BLOCK_FLAGS] = 0;
    return image;
}
