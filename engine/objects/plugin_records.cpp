// Plug-in records: the callback table, argument copies, result checks and
// adoption, and the record helpers.
#include "engine/objects/plugin_records.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/interrupts.h"
#include "engine/core/session_output.h"
#include "engine/core/upper_routines.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/native_arguments.h"

namespace {

// Answers of the task callbacks when no front end is linked.
constexpr int NO_KEY = 3;
constexpr int NO_TASK_ANSWER = 88;
// Nesting levels a plug-in's result may take.
constexpr int RECORD_DEPTH_LIMIT = 100;
constexpr uint32_t NO_TEXT_LENGTH = 0;
// Records of at least this many bytes are mappings of their own: clearing
// fewer costs less than mapping them.
constexpr uint64_t MAPPED_RECORD_BYTES = uint64_t(256) << 10;

// The workspace of the plug-in call now running in this task. The callbacks get no workspace
// argument, so this slot is how they find it; PluginCallScope sets and restores it, and the
// printing callbacks do nothing while it is null.
Workspace*& call_workspace() { return task_part<Workspace*>(PART_PLUGIN_RECORDS); }

int host_to_apl_char(int c) { return AnsiToApl(uint8_t(c)); }
int apl_to_host_char(int c) { return AplToAnsi(uint8_t(c)); }
int poll_interrupt() { return interrupt_pending(); }

int task_service() {
    FrontEndTools* t = host_routines.front_end();
    return t ? t->read_key() : NO_KEY;
}

// Keeps the low byte of c whole, where put_text drops the top bit of each character.
void put_char(int c) {
    if (Workspace* ws = call_workspace()) print_char(uint8_t(c), ws);
}

// Prints up to the terminating zero, with each byte cut to seven bits. A carriage return, a line
// feed or the pair in that order gives one new line, but a line feed followed by a carriage return
// gives two.
void put_text(const char* text) {
    if (!call_workspace() || !text) return;
    for (const char* p = text; *p; ++p) {
        uint8_t c = uint8_t(*p) & 0x7F;
        // Looking at p[1] stays inside the text, since *p is not the terminator. Only the line
        // feed is skipped; c still holds the carriage return, so the next line prints the newline
        // once.
        if (c == APL_CARRIAGE_RETURN && (uint8_t(p[1]) & 0x7F) == APL_LINE_FEED) ++p;
        if (c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED) print_newline(call_workspace());
        else print_char(c, call_workspace());
    }
}

int task_request_int(int value) {
    FrontEndTools* t = host_routines.front_end();
    if (!t) return NO_TASK_ANSWER;
    return t->session_edit_line(value);
}

int task_request_int2(int value1, int value2) {
    FrontEndTools* t = host_routines.front_end();
    if (!t) return NO_TASK_ANSWER;
    return t->set_session_caret(value1, value2);
}

// Only the low 16 bits count, so a caller passes one UTF-16 unit at a time.
int unicode_to_apl_char(int unit) { return unicode_to_apl(uint32_t(unit) & 0xFFFF); }
int apl_char_to_unicode(int c) { return apl_to_unicode(uint8_t(c)); }

void store_u64(uint8_t* at, uint64_t v) { std::memcpy(at, &v, 8); }

// The element count of a record whose shape lies inside `length`, or false
// when the product overflows.
bool checked_count(const uint8_t* r, uint64_t& n) {
    // Reads the shape words without a bounds test, so the caller must first know that the header
    // fits. A scalar has no axes and counts as 1.
    n = 1;
    for (unsigned a = 0, rank = record_rank(r); a < rank; ++a)
        if (__builtin_mul_overflow(n, record_shape(r, a), &n)) return false;
    return true;
}

// Checks one record and, for a nested one, its items by recursion, giving 0 or KOVA_ERR_DOMAIN. It
// also normalises in place (padded length, cleared leading bytes, tidy Boolean tail, finite
// floats), so the record must be writable, and a refused one may already be partly changed.
uint32_t check_record(uint8_t* r, uint64_t room, bool references, int depth) {
    // The outermost record has depth 0, so depth 100 still passes and 101 is refused. The room
    // test comes first because the header is read next.
    if (depth > RECORD_DEPTH_LIMIT || room < WSOBJ_HEADER_BYTES) return KOVA_ERR_DOMAIN;
    uint64_t length = record_length(r);
    if (length < WSOBJ_HEADER_BYTES || length > room) return KOVA_ERR_DOMAIN;
    // Padding can push a length that fitted past the room, hence the second test. The padded
    // length is stored back so that later readers see the same size.
    length = record_padded(length);
    if (length > room) return KOVA_ERR_DOMAIN;
    store_u64(r + WSOBJ_LENGTH, length);
    uint8_t type = record_type(r);
    uint16_t rank4 = uint16_t(r[WSOBJ_RANK4] | (r[WSOBJ_RANK4 + 1] << 8));
    bool known = type == WSOBJ_BOOLEAN || type == WSOBJ_INTEGER || type == WSOBJ_FLOAT || type == WSOBJ_CHAR ||
                 type == WSOBJ_NESTED || (references && type == WSOBJ_OBJECT);
    // The rank field holds four times the rank: 8 means rank 2, which adds 16 bytes of shape to
    // the header.
    if (!known || r[WSOBJ_TYPE + 1] != 0 || rank4 % 4 != 0 || rank4 / 4 > MAX_RANK) return KOVA_ERR_DOMAIN;
    uint64_t header = WSOBJ_SHAPE + 2 * uint64_t(rank4);
    if (header > length) return KOVA_ERR_DOMAIN;
    uint64_t n;
    // A Boolean element takes a bit, a character a byte, any other a word.
    uint64_t room_for = type == WSOBJ_BOOLEAN ? (length - header) * 8 : type == WSOBJ_CHAR ? length - header : (length - header) / 8;
    // Bounding n by the room before any size is worked out keeps products such as 8 * n below from
    // overflowing.
    if (!checked_count(r, n) || n > room_for) return KOVA_ERR_DOMAIN;
    if (simple_data_bytes(type, n) > length - header) return KOVA_ERR_DOMAIN;
    uint8_t* data = r + header;
    r[0] = r[1] = r[2] = r[3] = 0;
    if (type == WSOBJ_BOOLEAN && n % 64 != 0) {
        uint64_t last;
        std::memcpy(&last, data + 8 * (n / 64), 8);
        // Elements fill a word from its top bit down, so the unused bits are the low ones. With n
        // = 70, the second word holds 6 elements, the shift is 58 and only the top 6 bits survive.
        last &= ~uint64_t(0) << (64 - n % 64);
        store_u64(data + 8 * (n / 64), last);
    }
    if (type == WSOBJ_FLOAT)
        for (uint64_t i = 0; i < n; ++i) {
            double v;
            std::memcpy(&v, data + 8 * i, 8);
            // Negative zero compares equal to zero and becomes plain zero. An infinity or a NaN
            // becomes the largest finite number with the same sign bit.
            if (v == 0) v = 0;
            else if (!std::isfinite(v)) v = std::copysign(std::numeric_limits<double>::max(), v);
            std::memcpy(data + 8 * i, &v, 8);
        }
    if (type != WSOBJ_NESTED) return 0;
    uint64_t items_start = header + 8 * n;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at;
        std::memcpy(&at, data + 8 * i, 8);
        // Offsets count from the start of the record that holds them. An item must start beyond
        // the offset words, so each level moves forward and has less room, and no item can lead
        // back to a record around it.
        if (at < items_start || at % 8 != 0 || at >= length) return KOVA_ERR_DOMAIN;
        if (uint32_t e = check_record(r + at, length - at, references, depth + 1)) return e;
    }
    // An empty nested array keeps its prototype item where its items would
    // start, when its block leaves room for one.
    if (n == 0 && length - header >= STORED_PROTOTYPE_BYTES)
        return check_record(r + header, length - header, references, depth + 1);
    return 0;
}

// The one kind a nested record's items share when every item is a simple
// scalar: characters, references, or the widest number; 15 otherwise.
uint8_t common_scalar_kind(const uint8_t* r, uint64_t n) {
    uint8_t kind = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* item = record_item(r, i);
        uint8_t t = record_type(item);
        if (record_rank(item) != 0 || t == WSOBJ_NESTED) return WSOBJ_NESTED;
        bool numeric = t == WSOBJ_BOOLEAN || t == WSOBJ_INTEGER || t == WSOBJ_FLOAT;
        bool kind_numeric = kind == WSOBJ_BOOLEAN || kind == WSOBJ_INTEGER || kind == WSOBJ_FLOAT;
        // The maximum picks the widest number because the type codes rise from Boolean through
        // integer to float: a Boolean and a float together give float. A number beside a character
        // gives nested instead.
        if (kind == 0 || (numeric && kind_numeric)) kind = std::max(kind, t);
        else if (t != kind) return WSOBJ_NESTED;
    }
    return kind;
}

// The simple record that a nested record of scalars of one kind stands for.
RecordBuffer simple_from_scalars(const uint8_t* r, uint8_t kind) {
    uint64_t n = record_count(r);
    unsigned rank = record_rank(r);
    RecordBuffer out(simple_record_length(kind, rank, n));
    std::vector<uint64_t> shape;
    for (unsigned a = 0; a < rank; ++a) shape.push_back(record_shape(r, a));
    uint8_t* data = write_record_header(out.bytes(), kind, shape, simple_data_bytes(kind, n));
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* item = record_item(r, i);
        const uint8_t* v = record_data(item);
        uint8_t t = record_type(item);
        if (kind == WSOBJ_CHAR) {
            data[i] = v[0];
            continue;
        }
        if (kind == WSOBJ_OBJECT) {
            std::memcpy(data + 8 * i, v, 8);
            continue;
        }
        int64_t whole = 0;
        // A Boolean scalar's element is the top bit of its word, which lies in byte 7 in
        // little-endian order.
        if (t == WSOBJ_BOOLEAN) whole = v[7] >> 7;
        else if (t == WSOBJ_INTEGER) std::memcpy(&whole, v, 8);
        if (kind == WSOBJ_BOOLEAN) {
            // The new record starts zeroed, so only ones are written. Element 10 goes to byte 6 of
            // the first word, under mask 0x20.
            if (whole) data[8 * (i / 64) + 7 - (i % 64) / 8] |= uint8_t(0x80 >> (i % 8));
        } else if (kind == WSOBJ_INTEGER) {
            std::memcpy(data + 8 * i, &whole, 8);
        } else {
            double d = double(whole);
            if (t == WSOBJ_FLOAT) std::memcpy(&d, v, 8);
            std::memcpy(data + 8 * i, &d, 8);
        }
    }
    return out;
}

}  // namespace

// Filled by position, so the order must match the fields of _ExportedProcs. put_text serves two
// slots.
const _ExportedProcs exported_procs = {
    KOVA_EXPORTED_PROCS_LEADING_WORD,
    host_to_apl_char,
    apl_to_host_char,
    poll_interrupt,
    task_service,
    put_char,
    put_text,
    put_text,
    task_request_int,
    task_request_int2,
    windows_apl_to_ansi_table(),
    windows_ansi_to_apl_table(),
    unicode_to_apl_char,
    apl_char_to_unicode,
};

// Saves the workspace already in the slot, so that a plug-in call made inside another gives the
// outer one its own back when it ends. Scopes must therefore end in reverse order of their start.
PluginCallScope::PluginCallScope(Workspace* ws) : previous_(call_workspace()) { call_workspace() = ws; }
PluginCallScope::~PluginCallScope() { call_workspace() = previous_; }

// Allocates zeroed words, rounded up with one to spare: 24 bytes take 4 words, and a request for 0
// still takes one. Either kind of allocation failing leaves storage_ empty and ends in
// std::bad_alloc.
RecordBuffer::RecordBuffer(uint64_t bytes) : words_((bytes + 7) / 8 + 1) {
    uint64_t length = 8 * words_;
    if (length < MAPPED_RECORD_BYTES) {
        storage_.reset(static_cast<uint64_t*>(std::calloc(words_, sizeof(uint64_t))));
    } else {
        // Reserved without swap: the untouched pages never need any.
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            storage_.reset(static_cast<uint64_t*>(p));
            // The deleter needs this length to unmap; RecordRelease takes a zero here to mean
            // memory from calloc.
            storage_.get_deleter().mapped_bytes = length;
        }
    }
    if (!storage_) throw std::bad_alloc();
}

void RecordRelease::operator()(uint64_t* p) const {
    if (mapped_bytes != 0) ::munmap(p, mapped_bytes);
    else std::free(p);
}

RecordBuffer copy_array_out(uint64_t b, Workspace* ws) {
    uint64_t length = block_size(ws, b);
    RecordBuffer copy(length);
    std::memcpy(copy.bytes(), ws_ptr(ws, b), length);
    copy.bytes()[0] = copy.bytes()[1] = copy.bytes()[2] = copy.bytes()[3] = 0;
    return copy;
}

// room is the number of bytes the record may occupy from r. With references false, object records
// are refused at every level.
uint32_t check_wsobj_record(uint8_t* r, uint64_t room, bool references) {
    return check_record(r, room, references, 0);
}

// Pushes the record as a new array on the operand stack. It tests no bounds, so the record must
// have passed check_wsobj_record. A nested record whose items are all simple scalars of one kind
// is stored as a simple array.
void adopt_wsobj_result(const uint8_t* record, Workspace* ws) {
    // Declared out here because record may come to point into it and is read until the copy below.
    RecordBuffer simple;
    if (record_type(record) == WSOBJ_NESTED) {
        uint64_t n = record_count(record);
        // With no items common_scalar_kind would return 0, which is no type, so an empty nested
        // array stays nested.
        uint8_t kind = n != 0 ? common_scalar_kind(record, n) : uint8_t(WSOBJ_NESTED);
        if (kind != WSOBJ_NESTED) {
            simple = simple_from_scalars(record, kind);
            record = simple.bytes();
        }
    }
    uint64_t length = record_length(record);
    push_new_block_item(length - BLOCK_HEADER_BYTES, ws);
    uint64_t b = top_item(ws).value;
    // The copy starts after the block header, so the header that the allocation gave the new block
    // is kept.
    std::memcpy(ws_ptr(ws, b + BLOCK_HEADER_BYTES), record + BLOCK_HEADER_BYTES, length - BLOCK_HEADER_BYTES);
    top_item(ws).subtag = 0;
}

void raise_plugin_error(uint32_t code, const char* message, Workspace* ws) {
    // The cap stops the scan at the end of a message field that has no terminator. A null message
    // counts as empty.
    size_t n = message ? strnlen(message, KOVA_MESSAGE_BYTES - 1) : NO_TEXT_LENGTH;
    std::string text = apl_to_utf8(reinterpret_cast<const uint8_t*>(message), n);
    raise_error_with_detail(code, text.c_str(), ws);
}

// Takes a character scalar, a vector or a one-row matrix. The terminator follows the text, so the
// buffer needs limit + 1 bytes.
uint32_t get_raw_text(const uint8_t* record, char* buffer, uint64_t limit) {
    if (record_type(record) != WSOBJ_CHAR) return KOVA_ERR_DOMAIN;
    unsigned rank = record_rank(record);
    if (rank > 2 || (rank == 2 && record_shape(record, 0) != 1)) return KOVA_ERR_RANK;
    uint64_t n = rank == 0 ? 1 : record_shape(record, rank - 1);
    if (n > limit) return KOVA_ERR_LENGTH;
    std::memcpy(buffer, record_data(record), n);
    buffer[n] = 0;
    return 0;
}

// Works in place on a character vector and leaves null or any other record alone. The write
// position never passes the read position, so no unread character is lost: A, CR, LF, B becomes A,
// CR, B and the count drops from 4 to 3.
void fold_crlf_to_cr(uint8_t* record) {
    if (!record || (record_type(record) | (uint32_t(record_rank(record)) << 18)) != WSOBJ_CHAR_VECTOR) return;
    uint8_t* data = const_cast<uint8_t*>(record_data(record));
    uint64_t n = record_shape(record, 0), out = 0;
    for (uint64_t i = 0; i < n; ++i) {
        data[out++] = data[i];
        if (data[i] == APL_CARRIAGE_RETURN && i + 1 < n && data[i + 1] == APL_LINE_FEED) ++i;
    }
    store_u64(record + WSOBJ_SHAPE, out);
    store_u64(record + WSOBJ_LENGTH, WSOBJ_SHAPE + 8 + record_padded(out));
}

uint32_t return_raw_text(uint8_t* result, const char* text, int64_t size) {
    uint64_t n = std::strlen(text);
    if (size < 24 || n > uint64_t(size - 24)) return KOVA_ERR_WS_FULL;
    std::memcpy(write_record_header(result, WSOBJ_CHAR, {n}, n), text, n);
    return 0;
}

// A null text counts as empty. Below 24 bytes nothing is written; otherwise the header goes in
// before the full size is tested, so on KOVA_ERR_WS_FULL the length field tells the caller how
// much room the text needs.
uint32_t return_translated_text(uint8_t* result, const char* text, int64_t size) {
    if (!text) text = "";
    uint64_t n = std::strlen(text);
    uint64_t length = WSOBJ_SHAPE + 8 + record_padded(n);
    if (size < 24) return KOVA_ERR_WS_FULL;
    uint16_t rank4 = 4;
    std::memset(result, 0, 24);
    store_u64(result + WSOBJ_LENGTH, length);
    result[WSOBJ_TYPE] = WSOBJ_CHAR;
    std::memcpy(result + WSOBJ_RANK4, &rank4, 2);
    store_u64(result + WSOBJ_SHAPE, n);
    if (uint64_t(size) < length) return KOVA_ERR_WS_FULL;
    std::memset(result + 24, 0, record_padded(n));
    for (uint64_t i = 0; i < n; ++i) result[24 + i] = AnsiToApl(uint8_t(text[i]));
    return 0;
}

// Accepts one element of rank 2 at most; a float passes only when float_as_whole can turn it into
// an integer.
uint32_t get_one_integer(const uint8_t* record, int64_t& out) {
    unsigned rank = record_rank(record);
    if (rank > 2 || record_count(record) != 1) return KOVA_ERR_DOMAIN;
    const uint8_t* v = record_data(record);
    switch (record_type(record)) {
        case WSOBJ_BOOLEAN: out = v[7] >> 7; return 0;
        case WSOBJ_INTEGER: std::memcpy(&out, v, 8); return 0;
        case WSOBJ_FLOAT: {
            double d;
            std::memcpy(&d, v, 8);
            return float_as_whole(d, out) ? 0 : KOVA_ERR_DOMAIN;
        }
        default: return KOVA_ERR_DOMAIN;
    }
}

int ansi_char_to_internal(int c) { return host_to_apl_char(c); }
int internal_char_to_ansi(int c) { return apl_to_host_char(c); }

char* internal_text_to_ansi(const char* text, char* buffer, uint64_t size) {
    uint64_t i = 0;
    // Testing size against 0 first keeps size - 1 from wrapping round. A size of 4 takes 3
    // characters and the terminator; a size of 0 writes nothing.
    for (; size != 0 && i < size - 1 && text[i]; ++i) buffer[i] = char(AplToAnsi(uint8_t(text[i])));
    if (size != 0) buffer[i] = 0;
    return buffer;
}
