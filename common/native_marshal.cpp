// The native-call marshaller: declarations parsed and calls made.
//
// The descriptor grammar keeps its 32-bit model of types; on this platform
// each type maps onto a libffi type of its own width (U1/I1 to uint8/sint8,
// U2/I2 and W to uint16/sint16, U4/I4 to uint32/sint32, U8/I8 to
// uint64/sint64, C and CU to uint8, F4 to float, D8 to double) and every
// argument passed by address, every structure and every result with a
// direction mark to a pointer, so that the System V convention puts each
// value in the register or stack slot its type asks for.
//
// A declaration is parsed, and its libffi call interface prepared, once for
// the task: both are kept by the declaration's text and depend on nothing
// else, so a function declared anew, edited, erased, loaded or cleared
// finds the text it now holds or parses it afresh.  The library and entry
// that the text names are still found through the task's entries, which a
// declaration, a clear and a load make the calls look up again.
#include "common/native_marshal.h"

#include <ffi.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/array_records.h"
#include "common/char_tables.h"
#include "common/error_codes.h"

namespace {

// Type numbers of the grammar.
enum NativeType : int {
    // The numbers index ELEMENT_BYTES and FFI_TYPES, so the three must keep one order, and
    // is_integer_type relies on the integers coming first. T_NONE and T_UNKNOWN lie outside both
    // tables and must not be used as indexes.
    T_U1, T_I1, T_U2, T_I2, T_U4, T_I4, T_U8, T_I8, T_C, T_CU, T_W, T_F4, T_D8, T_P, T_PU,
    T_NONE = 16, T_UNKNOWN = 18,
};

struct TypeName {
    std::string_view name;
    NativeType type;
};
// Several spellings share a type. A code is compared whole, so the order of the rows does not
// matter and U cannot match the start of U4.
constexpr TypeName TYPE_NAMES[] = {
    {"U1", T_U1}, {"I1", T_I1}, {"U2", T_U2}, {"I2", T_I2}, {"U4", T_U4}, {"U", T_U4}, {"I4", T_I4},
    {"I", T_I4},  {"U8", T_U8}, {"I8", T_I8}, {"C", T_C},   {"CT", T_C},  {"CU", T_CU}, {"W", T_W},
    {"F4", T_F4}, {"F", T_F4},  {"D4", T_F4}, {"D8", T_D8}, {"D", T_D8},  {"F8", T_D8}, {"P", T_P},
    {"PT", T_P},  {"PU", T_PU},
};

// Element bytes of each type.
constexpr unsigned ELEMENT_BYTES[] = {1, 1, 2, 2, 4, 4, 8, 8, 1, 1, 2, 4, 8, 1, 1};

ffi_type* const FFI_TYPES[] = {
    &ffi_type_uint8, &ffi_type_sint8,  &ffi_type_uint16, &ffi_type_sint16, &ffi_type_uint32,
    &ffi_type_sint32, &ffi_type_uint64, &ffi_type_sint64, &ffi_type_uint8,  &ffi_type_uint8,
    &ffi_type_uint16, &ffi_type_float,  &ffi_type_double, &ffi_type_pointer, &ffi_type_pointer,
};

// How far a float's fraction may be from a whole number.
constexpr double WHOLE_TOLERANCE = 0.000001;

// Both marks are negative because a count that was read lies between 0 and INT32_MAX.
// convert_buffer also takes a negative count to mean up to the terminator.
constexpr int64_t NO_COUNT = -1;
constexpr int64_t STAR_COUNT = -2;
// Stands in for the count of a marked P or PU result without one. The count byte says at most 255,
// so this limit cuts nothing off.
constexpr int64_t LENGTH_PREFIXED_DEFAULT = 256;
// No element is wider than 8 bytes, so this packing leaves each one its natural alignment.
constexpr unsigned DEFAULT_PACKING = 8;

// Carries an error code out of the parser and the converters; marshal_native_call catches it and
// returns the code.
struct NativeError {
    uint32_t code;
};
[[noreturn]] void fail(uint32_t code) { throw NativeError{code}; }

bool is_character_type(int t) { return t == T_C || t == T_CU || t == T_W; }
bool is_float_type(int t) { return t == T_F4 || t == T_D8; }
bool is_prefixed_type(int t) { return t == T_P || t == T_PU; }
bool is_integer_type(int t) { return t <= T_I8; }

// The count is never STAR_COUNT, since read_structure refuses it; lay_out_structure fills in the
// offset.
struct Member {
    int type = T_UNKNOWN;
    int64_t count = NO_COUNT;
    uint64_t offset = 0;
};

struct Descriptor {
    char mark = 0;  // 0 by value, '<' in, '>' out, '=' in and out
    int type = T_UNKNOWN;
    int64_t count = NO_COUNT;
    bool structure = false;
    std::vector<Member> members;
    uint64_t structure_bytes = 0;
};

struct Declaration {
    Descriptor result;  // type T_NONE: no result
    std::string library;
    // Applies to each structure among the arguments.
    unsigned packing = DEFAULT_PACKING;
    std::string function;
    std::vector<Descriptor> arguments;
};

// ------------------------------------------------------------ parsing

struct Text {
    // Held by reference, so the text must outlive the cursor.
    const std::string& s;
    size_t i = 0;
    bool end() const { return i >= s.size(); }
    // Giving 0 at the end lets the parser test the next character without a bounds check of its
    // own.
    char peek() const { return end() ? 0 : s[i]; }
    void skip_blanks() {
        while (peek() == ' ') ++i;
    }
};

bool ends_type_code(char c) { return c == 0 || c == ' ' || c == '[' || c == '}'; }

// A type code at the cursor: its number (the cursor past it), or T_UNKNOWN
// (the cursor unmoved).
int read_type_code(Text& t) {
    size_t j = t.i;
    while (j < t.s.size() && std::isalnum(uint8_t(t.s[j]))) ++j;
    // The character after the letters and digits decides as well. In "I4|F" the code is followed
    // by '|', so it is no type and I4 is read as the library's name.
    if (!ends_type_code(j < t.s.size() ? t.s[j] : 0)) return T_UNKNOWN;
    std::string_view code(t.s.data() + t.i, j - t.i);
    for (const TypeName& n : TYPE_NAMES)
        if (code == n.name) {
            t.i = j;
            return n.type;
        }
    return T_UNKNOWN;
}

// An optional [n] or [*].
int64_t read_count(Text& t) {
    if (t.peek() != '[') return NO_COUNT;
    ++t.i;
    t.skip_blanks();
    int64_t n = 0;
    bool star = false, digits = false;
    if (t.peek() == '*') {
        star = true;
        ++t.i;
    } else {
        while (std::isdigit(uint8_t(t.peek()))) {
            // The cap is applied at each digit, so a long run cannot overflow: [99999999999] reads
            // as 2147483647.
            n = std::min<int64_t>(n * 10 + (t.peek() - '0'), INT32_MAX);
            digits = true;
            ++t.i;
        }
    }
    t.skip_blanks();
    // A text that stops inside the brackets is a syntax error, a wrong character there a
    // definition error.
    if (t.peek() != ']') fail(t.end() ? ERR_SYNTAX : ERR_DEFN);
    ++t.i;
    // [] is refused here, while [0] is a valid count.
    if (!star && !digits) fail(ERR_DEFN);
    return star ? STAR_COUNT : n;
}

bool is_mark(char c) { return c == '<' || c == '>' || c == '='; }

// Gives each member the next offset that suits its alignment. With packing 8, U1 I4 P[3] lie at 0,
// 4 and 8; the last takes a count byte and 3 characters, ending at 12, and the structure becomes
// 16 bytes. With packing 1 the offsets are 0, 1 and 5.
void lay_out_structure(Descriptor& d, unsigned packing) {
    uint64_t end = 0;
    for (Member& m : d.members) {
        unsigned bytes = ELEMENT_BYTES[m.type];
        // A count byte followed by characters needs no alignment.
        unsigned align = is_prefixed_type(m.type) ? 1 : std::min(bytes, packing);
        m.offset = (end + align - 1) / align * align;
        uint64_t n = m.count == NO_COUNT ? 1 : uint64_t(m.count);
        end = m.offset + n * bytes + (is_prefixed_type(m.type) ? 1 : 0);
    }
    d.structure_bytes = (end + 7) & ~uint64_t(7);
}

// Called with the cursor on the opening brace; leaves it past the closing one.
Descriptor read_structure(Text& t, char mark, unsigned packing) {
    Descriptor d;
    d.mark = mark;
    d.structure = true;
    ++t.i;
    for (;;) {
        t.skip_blanks();
        char c = t.peek();
        if (c == 0) fail(ERR_DEFN);
        if (c == '}') {
            ++t.i;
            break;
        }
        // A structure within a structure is refused, as the members form one flat list.
        if (c == '{') fail(ERR_NONCE);
        if (is_mark(c)) fail(ERR_DEFN);
        Member m;
        m.type = read_type_code(t);
        if (m.type == T_UNKNOWN) fail(ERR_DEFN);
        m.count = read_count(t);
        // The offsets are fixed when the declaration is parsed, before any argument is seen, so a
        // member cannot take its size from one.
        if (m.count == STAR_COUNT) fail(ERR_DEFN);
        // A float member that the call reads must state its count, [1] for a single one; in a
        // structure marked '>' it may go without.
        if (mark != '>' && m.count == NO_COUNT && is_float_type(m.type)) fail(ERR_NONCE);
        d.members.push_back(m);
    }
    lay_out_structure(d, packing);
    return d;
}

// The caller has skipped blanks and found more text, so the cursor stands on the argument's first
// character.
Descriptor read_argument(Text& t, unsigned packing) {
    char c = t.peek();
    if (c == '[' || c == '{') fail(ERR_NONCE);
    if (c == '}') fail(ERR_DEFN);
    Descriptor d;
    if (is_mark(c)) {
        d.mark = c;
        ++t.i;
        if (t.peek() == '{') return read_structure(t, d.mark, packing);
    }
    d.type = read_type_code(t);
    if (d.type == T_UNKNOWN) fail(ERR_DEFN);
    // A counted string exists only in memory, so it can be passed only by address, under a mark.
    if (d.mark == 0 && is_prefixed_type(d.type)) fail(ERR_NONCE);
    d.count = read_count(t);
    if (d.count != NO_COUNT && d.mark == 0) fail(ERR_DEFN);
    // [*] sizes the buffer from the supplied item, which only a purely incoming argument can do:
    // what comes back is converted by a count from the declaration.
    if (d.count == STAR_COUNT && d.mark != '<') fail(ERR_DEFN);
    if ((d.mark == '<' || d.mark == '=') && d.count == NO_COUNT && is_float_type(d.type)) fail(ERR_NONCE);
    // Only a blank or the end may follow, so a second count such as I4[2][3] is refused.
    if (!ends_type_code(t.peek()) || t.peek() == '[') fail(ERR_DEFN);
    if (t.peek() == '}') fail(ERR_DEFN);
    return d;
}

// Reads, in order, an optional result, the library, an optional packing, '|', the function and the
// arguments. From ">C[*] lib.C32{a=4}|Fn U4 <C[*]" come a terminated text as result, library lib,
// packing 4, function Fn, one value and one incoming text.
Declaration parse_declaration(const std::string& s) {
    Declaration decl;
    Text t{s};
    decl.result.type = T_NONE;
    // A second cursor tries for a result type. When there is none, the main cursor is still at the
    // start, and what was tried becomes part of the library's name.
    Text probe{s};
    char mark = is_mark(probe.peek()) && probe.peek() != '<' ? probe.peek() : 0;
    if (mark) ++probe.i;
    int type = read_type_code(probe);
    if (type != T_UNKNOWN) {
        decl.result.mark = mark;
        decl.result.type = type;
        if (mark) {
            decl.result.count = read_count(probe);
            // Without a count only a terminator can end the result, and only character types are
            // read up to one.
            if (decl.result.count == STAR_COUNT && !is_character_type(type)) fail(ERR_DEFN);
            if (decl.result.count == NO_COUNT && is_prefixed_type(type)) decl.result.count = LENGTH_PREFIXED_DEFAULT;
        } else if (is_prefixed_type(type)) {
            fail(ERR_DEFN);
        }
        t.i = probe.i;
    }
    t.skip_blanks();
    // The name runs to '{' or '|', so blanks inside it are kept; trailing ones are removed below.
    size_t start = t.i;
    while (!t.end() && t.peek() != '{' && t.peek() != '|') ++t.i;
    decl.library = s.substr(start, t.i - start);
    for (const char* cut : {".C32", ".c32"}) {
        // The suffix goes together with whatever follows it in the name.
        size_t at = decl.library.find(cut);
        if (at != std::string::npos) decl.library.resize(at);
    }
    while (!decl.library.empty() && decl.library.back() == ' ') decl.library.pop_back();
    if (t.peek() == '{') {
        // The length is tested first, so the four characters after the brace can be indexed.
        // Setting bit 0x20 accepts A as well as a.
        if (t.i + 4 >= s.size() || (s[t.i + 1] | 0x20) != 'a' || s[t.i + 2] != '=' || s[t.i + 4] != '}')
            fail(ERR_DEFN);
        char n = s[t.i + 3];
        if (n != '1' && n != '2' && n != '4' && n != '8') fail(ERR_DEFN);
        decl.packing = unsigned(n - '0');
        t.i += 5;
    }
    if (t.peek() != '|') fail(ERR_DEFN);
    ++t.i;
    start = t.i;
    while (!t.end() && t.peek() != ' ') ++t.i;
    decl.function = s.substr(start, t.i - start);
    for (;;) {
        t.skip_blanks();
        if (t.end()) break;
        // The limit is also the size of the fixed arrays argument_types and values, which are
        // filled without further tests.
        if (decl.arguments.size() == NATIVE_ARGUMENT_LIMIT) fail(ERR_SYSTEM_LIMIT);
        decl.arguments.push_back(read_argument(t, decl.packing));
    }
    return decl;
}

// ------------------------------------------------------------ kept declarations

// A declaration as parsed and the libffi types of its result and
// arguments; the call interface over them is prepared at the first call
// that reaches it, in the record's place in the table so that the
// interface's pointer to the argument types stays good.
struct PreparedCall {
    Declaration decl;
    ffi_type* result_type = nullptr;
    ffi_type* argument_types[NATIVE_ARGUMENT_LIMIT] = {};
    ffi_cif cif{};
    // Set once ffi_prep_cif has succeeded; after a failure the next call tries again.
    bool cif_ready = false;
};

using PreparedCalls = std::unordered_map<std::string, PreparedCall>;

// The kept declaration of `text`, parsed and kept when new; a text that
// does not parse is not kept and gives its error at every call.
PreparedCall& prepared_call(PreparedCalls& prepared_calls, const std::string& text) {
    auto found = prepared_calls.find(text);
    if (found != prepared_calls.end()) return found->second;
    // Parsing comes before the insertion, so an error thrown here leaves no half-made entry in the
    // table.
    Declaration decl = parse_declaration(text);
    // A full table starts afresh and keeps the declarations called after.
    if (prepared_calls.size() >= NATIVE_PREPARED_CALL_LIMIT) prepared_calls.clear();
    // An unordered_map does not move its elements when it grows, so this reference, and the
    // pointer to argument_types kept in the cif, hold until the entry is removed.
    PreparedCall& call = prepared_calls[text];
    call.decl = std::move(decl);
    const Descriptor& r = call.decl.result;
    // A marked result is a pointer whatever type it points to; the type matters again only when
    // the result is converted.
    call.result_type = r.type == T_NONE ? &ffi_type_void : r.mark ? &ffi_type_pointer : FFI_TYPES[r.type];
    for (size_t k = 0; k < call.decl.arguments.size(); ++k) {
        const Descriptor& d = call.decl.arguments[k];
        call.argument_types[k] = d.mark == 0 ? FFI_TYPES[d.type] : &ffi_type_pointer;
    }
    return call;
}

// ------------------------------------------------------------ APL values

// A run of elements of a record: the whole record, or one element of it.
struct Source {
    const uint8_t* record = nullptr;
    uint64_t first = 0;
    uint64_t count = 0;
    // False for a single element or a slice of a simple array, whose record's rank says nothing
    // about the argument.
    bool whole = true;
};

Source whole_record(const uint8_t* r) { return Source{r, 0, record_count(r), true}; }

// Element i of a record as a number (false for characters, references
// and items of more than one element).
bool element_number(const uint8_t* r, uint64_t i, double& d, int64_t& whole, bool& is_float) {
    uint8_t type = record_type(r);
    const uint8_t* data = record_data(r);
    is_float = false;
    switch (type) {
        // Elements fill each 64-bit little-endian word from its highest bit down. Element 0 is bit
        // 7 of byte 7, element 9 is bit 6 of byte 6, and element 64 begins the next word at byte
        // 15.
        case WSOBJ_BOOLEAN: whole = (data[8 * (i / 64) + 7 - (i % 64) / 8] >> (7 - i % 8)) & 1; d = double(whole); return true;
        case WSOBJ_INTEGER: std::memcpy(&whole, data + 8 * i, 8); d = double(whole); return true;
        // `whole` is left unset for a float, so callers must look at is_float before using it.
        case WSOBJ_FLOAT: std::memcpy(&d, data + 8 * i, 8); is_float = true; return true;
        // Looks one level down only: an item counts as a number when it is itself simple and has
        // one element.
        case WSOBJ_NESTED: {
            const uint8_t* item = record_item(r, i);
            if (record_type(item) == WSOBJ_NESTED || record_count(item) != 1) return false;
            return element_number(item, 0, d, whole, is_float);
        }
        default: return false;
    }
}

bool element_integer(const uint8_t* r, uint64_t i, int64_t& out) {
    double d;
    bool is_float;
    if (!element_number(r, i, d, out, is_float)) return false;
    // A float stands for an integer only when float_as_whole finds it close enough to one, which
    // also fills `out`.
    return !is_float || float_as_whole(d, out);
}

bool element_double(const uint8_t* r, uint64_t i, double& out) {
    int64_t whole;
    bool is_float;
    return element_number(r, i, out, whole, is_float);
}

bool element_char(const uint8_t* r, uint64_t i, uint8_t& out) {
    if (record_type(r) == WSOBJ_CHAR) {
        out = record_data(r)[i];
        return true;
    }
    if (record_type(r) != WSOBJ_NESTED) return false;
    const uint8_t* item = record_item(r, i);
    return record_type(item) == WSOBJ_CHAR && record_count(item) == 1 && element_char(item, 0, out);
}

// One element converted to the native type at `at`; false when it cannot
// stand for that type.
bool store_element(int type, const uint8_t* r, uint64_t i, uint8_t* at) {
    if (is_integer_type(type)) {
        int64_t v;
        if (!element_integer(r, i, v)) return false;
        // The low-order bytes are copied without a range test, so 300 stored as U1 becomes 44 and
        // -1 as U4 becomes 0xFFFFFFFF.
        std::memcpy(at, &v, ELEMENT_BYTES[type]);
        return true;
    }
    if (is_float_type(type)) {
        double d;
        if (!element_double(r, i, d)) return false;
        if (type == T_F4) {
            float f = float(d);
            std::memcpy(at, &f, 4);
        } else {
            std::memcpy(at, &d, 8);
        }
        return true;
    }
    uint8_t c;
    if (!element_char(r, i, c)) return false;
    // W widens the character to its Unicode unit, CU and PU take the byte as it is, and C and P
    // pass it through AplToAnsi.
    if (type == T_W) {
        uint16_t unit = apl_to_unicode(c);
        std::memcpy(at, &unit, 2);
    } else {
        *at = (type == T_CU || type == T_PU) ? c : AplToAnsi(c);
    }
    return true;
}

// Fills a buffer of `n` elements (`n` characters and the count byte for
// P and PU) from a source.  Outside structures a character buffer keeps
// room for its terminator; inside one it takes all n characters.
bool fill_buffer(int type, int64_t n, const Source& src, uint8_t* at, bool in_structure) {
    unsigned bytes = ELEMENT_BYTES[type];
    // A short source leaves the rest of the buffer as it was, which is zero because the caller
    // cleared it.
    uint64_t take = std::min<uint64_t>(src.count, uint64_t(n));
    bool text = is_character_type(type) || is_prefixed_type(type);
    // C[4] given ABCD stores ABC and leaves the fourth byte 0; given ABC it loses nothing.
    if (text && !in_structure && take == uint64_t(n) && n > 0) --take;
    uint8_t* data = is_prefixed_type(type) ? at + 1 : at;
    for (uint64_t i = 0; i < take; ++i)
        if (!store_element(type, src.record, src.first + i, data + i * bytes)) return false;
    // One byte holds the count, so it stops at 255 even when more characters were stored.
    if (is_prefixed_type(type)) at[0] = uint8_t(std::min<uint64_t>(take, 255));
    return true;
}

// ------------------------------------------------------------ results

// A result item under construction: its type and elements.
struct ResultItem {
    uint8_t type = WSOBJ_INTEGER;
    // Rank 0 when set, else a vector. Only the vector that matches `type` is filled, and count
    // reads that one.
    bool scalar = false;
    std::vector<int64_t> integers;
    std::vector<double> floats;
    std::vector<uint8_t> chars;
    std::vector<ResultItem> members;  // a structure's items
    uint64_t count() const {
        return type == WSOBJ_CHAR ? chars.size() : type == WSOBJ_FLOAT ? floats.size()
                                                  : type == WSOBJ_NESTED ? members.size() : integers.size();
    }
};

// Must agree with write_item byte for byte, since the result area is taken by this length. A
// nested item is a vector: header, one shape word, one offset per member, then the members'
// records.
uint64_t item_length(const ResultItem& item) {
    unsigned rank = item.scalar ? 0 : 1;
    if (item.type != WSOBJ_NESTED) return simple_record_length(item.type, rank, item.count());
    uint64_t n = WSOBJ_SHAPE + 8 + 8 * item.members.size();
    for (const ResultItem& m : item.members) n += item_length(m);
    return n;
}

void write_item(const ResultItem& item, uint8_t* at) {
    std::vector<uint64_t> shape;
    if (!item.scalar) shape.push_back(item.count());
    if (item.type != WSOBJ_NESTED) {
        uint8_t* data = write_record_header(at, item.type, shape, item.type == WSOBJ_CHAR ? item.chars.size() : 8 * item.count());
        if (item.type == WSOBJ_CHAR) std::copy(item.chars.begin(), item.chars.end(), data);
        else if (item.type == WSOBJ_FLOAT && !item.floats.empty()) std::memcpy(data, item.floats.data(), 8 * item.floats.size());
        else if (!item.integers.empty()) std::memcpy(data, item.integers.data(), 8 * item.integers.size());
        return;
    }
    uint8_t* words = write_record_header(at, WSOBJ_NESTED, shape, 8 * item.members.size());
    // Offsets count from the start of the nested record, so the first member begins right after
    // the offset list. With two members that is WSOBJ_SHAPE + 8 + 16.
    uint64_t offset = WSOBJ_SHAPE + 8 + 8 * item.members.size();
    for (size_t i = 0; i < item.members.size(); ++i) {
        std::memcpy(words + 8 * i, &offset, 8);
        write_item(item.members[i], at + offset);
        offset += item_length(item.members[i]);
    }
    // The offset has passed the last member and now equals item_length(item), so it serves as the
    // length of the record with its members.
    std::memcpy(at + WSOBJ_LENGTH, &offset, 8);
}

uint8_t item_type_of(int type) {
    if (is_character_type(type) || is_prefixed_type(type)) return WSOBJ_CHAR;
    return is_float_type(type) ? WSOBJ_FLOAT : WSOBJ_INTEGER;
}

// Converts `n` native elements at `at` (n < 0: up to the terminator, for
// character types) into a result item.
ResultItem convert_buffer(int type, int64_t n, const uint8_t* at) {
    ResultItem item;
    item.type = item_type_of(type);
    // A null pointer returned by the function gives an empty vector of the declared type.
    if (!at) return item;
    if (is_prefixed_type(type)) {
        // The smaller of the count byte and the declared count wins: a count byte of 10 under P[4]
        // gives 4 characters.
        uint64_t length = std::min<uint64_t>(at[0], n < 0 ? 255 : uint64_t(n));
        for (uint64_t i = 0; i < length; ++i) item.chars.push_back(type == T_PU ? at[1 + i] : AnsiToApl(at[1 + i]));
        return item;
    }
    // Stops at a NUL even when fewer than n characters were read. The limit is tested before the
    // byte is, so nothing past n is touched.
    if (type == T_C || type == T_CU) {
        for (int64_t i = 0; (n < 0 || i < n) && at[i] != 0; ++i)
            item.chars.push_back(type == T_CU ? at[i] : AnsiToApl(at[i]));
        return item;
    }
    // Here the unit is read before the limit is tested, so one unit past the n-th is touched. The
    // 2 spare bytes of buffer_bytes and the 2 that structure_result adds to its copy cover that
    // read.
    if (type == T_W) {
        for (int64_t i = 0;; ++i) {
            uint16_t unit;
            std::memcpy(&unit, at + 2 * i, 2);
            if ((n >= 0 && i >= n) || unit == 0) break;
            item.chars.push_back(unicode_to_apl(unit));
        }
        return item;
    }
    // Numbers have no terminator, so a negative n yields an empty item.
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* e = at + i * ELEMENT_BYTES[type];
        if (type == T_F4 || type == T_D8) {
            float f;
            double d;
            if (type == T_F4) std::memcpy(&f, e, 4), d = f;
            else std::memcpy(&d, e, 8);
            item.floats.push_back(d);
            continue;
        }
        // Each width is read with its own sign before it is widened: the byte 0xFF gives 255 as U1
        // and -1 as I1.
        int64_t v = 0;
        switch (type) {
            case T_U1: v = *e; break;
            case T_I1: v = int8_t(*e); break;
            case T_U2: { uint16_t x; std::memcpy(&x, e, 2); v = x; break; }
            case T_I2: { int16_t x; std::memcpy(&x, e, 2); v = x; break; }
            case T_U4: { uint32_t x; std::memcpy(&x, e, 4); v = x; break; }
            case T_I4: { int32_t x; std::memcpy(&x, e, 4); v = x; break; }
            // U8 and I8 share the signed 64-bit word, so a U8 of 2^63 or more comes out negative.
            default: std::memcpy(&v, e, 8); break;
        }
        item.integers.push_back(v);
    }
    return item;
}

// The return value of a call without a direction mark, as a scalar.
ResultItem convert_return_value(int type, const uint8_t* value) {
    ResultItem item = convert_buffer(type, 1, value);
    // A NUL stops convert_buffer before it stores anything, yet a scalar needs its one element, so
    // it is put in here.
    if (is_character_type(type) && item.chars.empty()) item.chars.push_back(type == T_CU ? 0 : AnsiToApl(0));
    item.scalar = true;
    return item;
}

// ------------------------------------------------------------ the call

// Storage for one argument: a by-value slot or a buffer.
struct Argument {
    uint64_t value = 0;
    // Whole 64-bit words, so that the buffer is aligned for the widest element.
    std::vector<uint64_t> buffer;
    // libffi takes the address of each argument's value. For a buffer that value is a pointer, so
    // it needs this variable to live in.
    void* address = nullptr;
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(buffer.data()); }
};

// Integers reserve 8 bytes each whatever their width. C[*] with 5 characters supplied takes 6 + 2
// = 8 bytes, I2[3] takes 24 + 2 = 26, and P[10] takes 10 + 1 + 2 = 13.
uint64_t buffer_bytes(const Descriptor& d, uint64_t supplied) {
    if (d.structure) return d.structure_bytes;
    uint64_t n = d.count == NO_COUNT ? 1 : d.count == STAR_COUNT ? supplied + 1 : uint64_t(d.count);
    uint64_t element = is_integer_type(d.type) ? 8 : ELEMENT_BYTES[d.type];
    return n * element + (is_prefixed_type(d.type) ? 1 : 0) + 2;
}

// The source of argument k for a descriptor that reads its item.
Source argument_item(const uint8_t* right, size_t k, size_t descriptors) {
    if (!right) fail(ERR_LENGTH);
    if (record_type(right) == WSOBJ_NESTED) {
        if (k >= record_count(right)) fail(ERR_LENGTH);
        const uint8_t* item = record_item(right, k);
        // A lone descriptor takes a nested array of several items as its own list of elements; a
        // one-item array gives it that item.
        if (descriptors == 1 && record_count(right) != 1) return whole_record(right);
        return whole_record(item);
    }
    if (descriptors == 1) return whole_record(right);
    if (k >= record_count(right)) fail(ERR_LENGTH);
    // Several descriptors share a simple array element by element: with U4 U4 and 3 4, the first
    // gets 3 and the second 4.
    return Source{right, k, 1, false};
}

// The structure's value is item k of a nested right argument; a nested scalar can serve only the
// first descriptor.
void fill_structure(const Descriptor& d, const uint8_t* right, size_t k, uint8_t* at) {
    if (!right || record_type(right) != WSOBJ_NESTED) fail(ERR_DOMAIN);
    if (record_rank(right) == 0) {
        if (k != 0) fail(ERR_RANK);
    } else if (record_rank(right) > 1) {
        fail(ERR_RANK);
    } else if (k >= record_count(right)) {
        fail(ERR_LENGTH);
    }
    const uint8_t* value = record_item(right, record_rank(right) == 0 ? 0 : k);
    // A nested value gives one item to each member, and surplus items are ignored. A simple one is
    // dealt out along the members in order.
    bool nested = record_type(value) == WSOBJ_NESTED;
    if (nested && record_rank(value) > 1) fail(ERR_RANK);
    if (nested && record_count(value) < d.members.size()) fail(ERR_LENGTH);
    uint64_t next = 0;
    for (size_t m = 0; m < d.members.size(); ++m) {
        const Member& member = d.members[m];
        int64_t n = member.count == NO_COUNT ? 1 : member.count;
        Source src = nested ? whole_record(record_item(value, m)) : Source{value, next, 0, false};
        if (!nested) {
            // Members I4[2] and U1 take 1 2 and then 3 from the value 1 2 3. When the value runs
            // out the inner min keeps the difference from wrapping; the count becomes 0 and the
            // member stays zero.
            src.count = std::min<uint64_t>(uint64_t(n), record_count(value) - std::min(next, record_count(value)));
            next += uint64_t(n);
        }
        if (!fill_buffer(member.type, n, src, at + member.offset, true)) fail(ERR_DOMAIN);
    }
}

// The result is nested even for a single member, with one item for each.
ResultItem structure_result(const Descriptor& d, const uint8_t* at) {
    ResultItem item;
    item.type = WSOBJ_NESTED;
    for (const Member& m : d.members) {
        int64_t n = m.count == NO_COUNT ? 1 : m.count;
        if (is_character_type(m.type)) {
            // Converting W looks one unit past the count, which in place would be the next member
            // or the end of the structure. The copy ends in two zero bytes instead.
            std::vector<uint8_t> copy(at + m.offset, at + m.offset + n * ELEMENT_BYTES[m.type]);
            copy.resize(copy.size() + 2, 0);
            item.members.push_back(convert_buffer(m.type, n, copy.data()));
        } else {
            item.members.push_back(convert_buffer(m.type, n, at + m.offset));
        }
    }
    return item;
}

}  // namespace

struct NativeCallTable::Calls {
    PreparedCalls calls;
};

NativeCallTable::NativeCallTable() : calls_(std::make_unique<Calls>()) {}
// Defined after Calls, because deleting the table needs its complete type.
NativeCallTable::~NativeCallTable() = default;
size_t NativeCallTable::size() const { return calls_->calls.size(); }

bool float_as_whole(double value, int64_t& out) {
    // Written as a negated comparison so that NaN is refused too. The limit must be tested before
    // the cast, which is undefined for values outside int64_t.
    if (!(std::fabs(value) <= NATIVE_WHOLE_LIMIT)) return false;
    double whole = std::trunc(value);
    double fraction = value - whole;
    int64_t n = int64_t(whole);
    // Truncation can land one short of the nearest whole number. 2.9999999 leaves 0.9999999 and
    // becomes 3, and -2.9999999 becomes -3 in the next branch; 2.0000001 stays 2 and 2.5 is
    // refused.
    if (fraction > 1 - WHOLE_TOLERANCE) ++n;
    else if (fraction < WHOLE_TOLERANCE - 1) --n;
    else if (std::fabs(fraction) > WHOLE_TOLERANCE) return false;
    out = n;
    return true;
}

uint32_t marshal_native_call(NativeCallTable& table, const std::string& text, const uint8_t* right, uint64_t size,
                             NativeEntryFinder find_entry, NativeResultArea& result) {
    try {
        if (size < NATIVE_AREA_MARGIN) return ERR_WS_FULL;
        // An error in the declaration is reported before the arguments are looked at.
        PreparedCall& call = prepared_call(table.calls_->calls, text);
        const Declaration& decl = call.decl;
        size_t count = decl.arguments.size();
        // Given its full size at once and not resized, because `values` keeps pointers into its
        // elements until the call is made.
        std::vector<Argument> args(count);
        void* values[NATIVE_ARGUMENT_LIMIT];
        // The buffers live in vectors, but their bytes are counted against `size` together with
        // the result's.
        uint64_t buffers = 0;
        for (size_t k = 0; k < count; ++k) {
            const Descriptor& d = decl.arguments[k];
            Argument& a = args[k];
            if (d.mark == 0) {
                Source src = argument_item(right, k, count);
                if (!store_element(d.type, src.record, src.first, reinterpret_cast<uint8_t*>(&a.value)))
                    fail(ERR_DOMAIN);
                values[k] = &a.value;
                continue;
            }
            Source src;
            // Output arguments read nothing, and structures fetch their own item in
            // fill_structure. Still, k counts every descriptor, so an output argument keeps its
            // place in the right argument and the next one reads the item after it.
            if (!d.structure && d.mark != '>') {
                src = argument_item(right, k, count);
                if (d.count != NO_COUNT && src.whole && record_rank(src.record) > 1) fail(ERR_RANK);
            }
            uint64_t bytes = buffer_bytes(d, src.count);
            buffers += (bytes + 7) & ~uint64_t(7);
            if (buffers + NATIVE_AREA_MARGIN > size) fail(ERR_WS_FULL);
            // Rounded to at least the bytes needed: 26 bytes take 4 words. The zeros provide the
            // terminators and the elements that were not supplied.
            a.buffer.assign(bytes / 8 + 1, 0);
            if (d.structure) {
                if (d.mark != '>') fill_structure(d, right, k, a.bytes());
            } else if (d.mark != '>') {
                // fill_buffer holds back one place for a terminator, so [*] asks for one more than
                // was supplied: 5 characters give n = 6 and all 5 are stored.
                int64_t n = d.count == NO_COUNT ? 1 : d.count == STAR_COUNT ? int64_t(src.count) + 1 : d.count;
                if (!fill_buffer(d.type, n, src, a.bytes(), false)) fail(ERR_DOMAIN);
            }
            // Taken after the assign above, which may allocate the buffer anew.
            a.address = a.bytes();
            values[k] = &a.address;
        }

        void* entry;
        // The entry is looked up after the arguments are converted, so a faulty argument is
        // reported before a missing library or function.
        if (uint32_t missing = find_entry(decl.library, decl.function, entry)) return missing;
        if (!call.cif_ready) {
            // The interface keeps a pointer to call.argument_types, not a copy of it, so the
            // record must stay where it is.
            if (ffi_prep_cif(&call.cif, FFI_DEFAULT_ABI, unsigned(count), call.result_type, call.argument_types) != FFI_OK)
                return ERR_NONCE;
            call.cif_ready = true;
        }
        const Descriptor& r = decl.result;
        uint64_t returned[2] = {0, 0};
        ffi_call(&call.cif, FFI_FN(entry), returned, values);

        std::vector<ResultItem> items;
        if (r.type != T_NONE) {
            if (!r.mark) {
                // libffi widens an integer return value to a whole word.
                uint8_t value[8];
                int64_t widened = int64_t(returned[0]);
                if (is_integer_type(r.type) || is_character_type(r.type)) std::memcpy(value, &widened, 8);
                else std::memcpy(value, returned, 8);
                items.push_back(convert_return_value(r.type, value));
            } else {
                // The function returned an address; the elements there are copied out and the
                // memory is not freed here.
                const uint8_t* at = reinterpret_cast<const uint8_t*>(returned[0]);
                bool terminated = r.count == STAR_COUNT || (r.count == NO_COUNT && (r.type == T_C || r.type == T_CU));
                // A numeric result without a count gives no elements. For W, NO_COUNT is passed
                // on, and being negative it makes the conversion run to the terminator, as C and
                // CU do.
                int64_t n = terminated ? -1 : r.count == NO_COUNT && r.type != T_W ? 0 : r.count;
                items.push_back(convert_buffer(r.type, n, at));
            }
        }
        // The outgoing arguments follow the return value in the order they were declared.
        for (size_t k = 0; k < count; ++k) {
            const Descriptor& d = decl.arguments[k];
            if (d.mark != '>' && d.mark != '=') continue;
            if (d.structure) {
                items.push_back(structure_result(d, args[k].bytes()));
                continue;
            }
            // The count cannot be STAR_COUNT, which only '<' arguments may have, so the conversion
            // stays within the declared elements.
            int64_t n = d.count == NO_COUNT ? 1 : d.count;
            items.push_back(convert_buffer(d.type, n, args[k].bytes()));
        }

        // A call that yields nothing still gives a value, an integer matrix of 0 rows and 0
        // columns.
        if (items.empty()) {
            uint64_t length = simple_record_length(WSOBJ_INTEGER, 2, 0);
            if (buffers + length + NATIVE_AREA_MARGIN > size) return ERR_WS_FULL;
            uint8_t* at = result.take(length);
            if (!at) return ERR_WS_FULL;
            write_record_header(at, WSOBJ_INTEGER, {0, 0}, 0);
            return 0;
        }
        ResultItem whole;
        // A single item is the result itself; two or more become the items of a nested vector.
        if (items.size() == 1) {
            whole = std::move(items[0]);
        } else {
            whole.type = WSOBJ_NESTED;
            whole.members = std::move(items);
        }
        uint64_t length = item_length(whole);
        // The length is known only after the conversion, so ERR_WS_FULL can be returned here
        // although the function has already run and its effects stand.
        if (length + buffers + NATIVE_AREA_MARGIN > size) return ERR_WS_FULL;
        uint8_t* at = result.take(length);
        if (!at) return ERR_WS_FULL;
        write_item(whole, at);
        return 0;
    } catch (const NativeError& e) {
        // Each fail above comes before the result area is taken, so no part of a result has been
        // written when the code is returned.
        return e.code;
    }
}

