// The wsobj routines for both record forms (see wsobj.h).
#include "common/wsobj.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
// Counts characters taken from the source message; with the terminating NUL the output then fits
// the 256-byte buffer that report_error is given.
constexpr int MESSAGE_LIMIT = 255;

// Where the characters of a text argument lie and how many there are.
struct TextSpan {
    // Points into the caller's record, so a span is usable only as long as that record is.
    const uint8_t* chars = nullptr;
    // keep_translated_text relies on this zero default: for an empty vector it skips find_text and
    // still sizes its buffer from the span.
    uint64_t length = 0;
};

// A character scalar, vector or one-row matrix: 0 and its span, else 16 or 12.
template <class L>
int find_text(const void* data, TextSpan& span) {
    auto* r = static_cast<const uint8_t*>(data);
    // The type word holds type and rank together, so one comparison checks both. Only when all
    // three fail does the type byte alone decide between the rank error and the type error.
    uint32_t type_word = wsobj_type_word<L>(r);
    if (type_word == WSOBJ_CHAR_SCALAR) {
        span = {r + wsobj_data_offset<L>(0), 1};
    } else if (type_word == WSOBJ_CHAR_VECTOR) {
        span = {r + wsobj_data_offset<L>(1), wsobj_axis<L>(r, 0)};
    } else if (type_word == WSOBJ_CHAR_MATRIX) {
        if (wsobj_axis<L>(r, 0) != 1) return KOVA_ERR_RANK;
        span = {r + wsobj_data_offset<L>(2), wsobj_axis<L>(r, 1)};
    } else {
        return wsobj_type<L>(r) == WSOBJ_CHAR ? KOVA_ERR_RANK : KOVA_ERR_DOMAIN;
    }
    return KOVA_OK;
}

// Elements of a scalar, vector or one-row matrix: 0 with the first element
// and the count, else 16.
template <class L>
int find_vector(const void* data, const uint8_t*& first, uint64_t& count) {
    // The element type is not looked at here; callers leave that to the numeric_as_ converters,
    // which reject what they cannot read.
    auto* r = static_cast<const uint8_t*>(data);
    uint32_t rank = wsobj_rank<L>(r);
    if (rank == 0) {
        count = 1;
    } else if (rank == 1) {
        // An empty vector succeeds with count 0, so callers must compare an index with count
        // before they touch first.
        count = wsobj_axis<L>(r, 0);
    } else if (rank == 2 && wsobj_axis<L>(r, 0) == 1) {
        count = wsobj_axis<L>(r, 1);
    } else {
        return KOVA_ERR_RANK;
    }
    first = r + wsobj_data_offset<L>(rank);
    return KOVA_OK;
}

// Booleans are packed one bit each into words, with element 0 in the highest bit. In the 32-bit
// form element 33 is in the word at byte 4, and the shift is 32 - 1 - 1 = 30. The index is not
// checked against the shape, which is the caller's duty.
template <class L>
bool boolean_element(const uint8_t* data, uint64_t i) {
    constexpr uint64_t bits = L::WORD * 8;
    auto word = wsobj_word<L>(data, L::WORD * (i / bits));
    return (word >> (bits - 1 - i % bits)) & 1;
}

// Reads one word at index i without a bounds check. get_indexed_object uses it for object handles
// too, since they are also one word wide.
template <class L>
typename L::Integer integer_element(const uint8_t* data, uint64_t i) {
    typename L::Integer v;
    std::memcpy(&v, data + L::WORD * i, sizeof v);
    return v;
}

// Floats take 8 bytes in both record forms, so this needs no form parameter.
double float_element(const uint8_t* data, uint64_t i) {
    double v;
    std::memcpy(&v, data + 8 * i, sizeof v);
    return v;
}

// A float as a whole number: within the form's range and within 1e-6 of a
// whole number.
template <class L>
bool whole_number(double v, typename L::Integer& out) {
    // Written as a negated conjunction so that a NaN, for which both comparisons are false, is
    // rejected too. The test comes before the cast below because converting an out-of-range double
    // to an integer is undefined.
    if (!(v >= L::INTEGER_LOW && v <= L::INTEGER_HIGH)) return false;
    double whole;
    // modf truncates toward zero and the fraction keeps the sign of v, hence the mirrored
    // branches. 2.9999995 leaves 0.9999995 and becomes 3, 2.0000005 leaves 0.0000005 and stays 2,
    // and 2.5 is refused. Stepping to the next whole number cannot leave the range, because both
    // bounds are whole numbers themselves.
    double fraction = std::modf(v, &whole);
    if (fraction > 0.999999) whole += 1;
    else if (fraction < -0.999999) whole -= 1;
    else if (fraction < -1e-6 || fraction > 1e-6) return false;
    out = typename L::Integer(whole);
    return true;
}

// Element i of a simple numeric block as an integer; false for other types
// and for floats that are not whole numbers.
template <class L>
bool numeric_as_integer(uint8_t type, const uint8_t* data, uint64_t i, typename L::Integer& out) {
    // When this returns false, out has not been written; get_one_integer therefore leaves its
    // caller's value alone on failure.
    switch (type) {
    case WSOBJ_BOOLEAN: out = boolean_element<L>(data, i); return true;
    case WSOBJ_INTEGER: out = integer_element<L>(data, i); return true;
    case WSOBJ_FLOAT: return whole_number<L>(float_element(data, i), out);
    default: return false;
    }
}

// The float counterpart of numeric_as_integer, with the same signature so that read_elements can
// take either one. 64-bit integers beyond 2^53 in magnitude may be rounded by the conversion.
template <class L>
bool numeric_as_float(uint8_t type, const uint8_t* data, uint64_t i, double& out) {
    switch (type) {
    case WSOBJ_BOOLEAN: out = boolean_element<L>(data, i); return true;
    case WSOBJ_INTEGER: out = double(integer_element<L>(data, i)); return true;
    case WSOBJ_FLOAT: out = float_element(data, i); return true;
    default: return false;
    }
}

// Every element of a scalar, vector or one-row matrix through `convert`;
// the count is written only on success.
template <class L, class T>
int read_elements(const void* data, T* dest, int64_t maxlen, int64_t* number_received,
                  bool (*convert)(uint8_t, const uint8_t*, uint64_t, T&)) {
    const uint8_t* first;
    uint64_t count;
    if (int rc = find_vector<L>(data, first, count)) return rc;
    // Checked before the first write, so an array that is too long leaves dest untouched.
    if (count > uint64_t(maxlen)) return KOVA_ERR_LENGTH;
    uint8_t type = wsobj_type<L>(data);
    // An empty vector never reaches convert, so it succeeds with count 0 whatever its type. If an
    // element is refused midway, the elements before it are already in dest.
    for (uint64_t i = 0; i < count; ++i) {
        if (!convert(type, first, i, dest[i])) return KOVA_ERR_DOMAIN;
    }
    *number_received = int64_t(count);
    return KOVA_OK;
}

// Writes a complete rank-0 record: the header, then the value directly after the type word. A
// float in the 32-bit form has its data at offset 12 and a length of 12 + 8 = 20.
template <class L>
void write_scalar(void* result_area, uint8_t type, const void* value, size_t bytes) {
    wsobj_write_header<L>(result_area, wsobj_padded<L>(wsobj_data_offset<L>(0) + bytes), type, 0, nullptr);
    std::memcpy(static_cast<uint8_t*>(result_area) + wsobj_data_offset<L>(0), value, bytes);
    if (bytes < L::WORD) std::memset(static_cast<uint8_t*>(result_area) + wsobj_data_offset<L>(0) + bytes, 0,
                                     L::WORD - bytes);
}

// Characters are copied while fewer than room = wsfree - 32 have been
// copied; a text of room characters or more (or room 0 or less) is 4.
template <class L>
int write_text(void* result_area, const char* string, int64_t wsfree, const _ExportedProcs* exports) {
    auto* r = static_cast<uint8_t*>(result_area);
    uint8_t* out = r + wsobj_data_offset<L>(1);
    // The 32 bytes held back cover the header and the padding. In the 64-bit form these are at
    // most 24 + 7 = 31 bytes, in the 32-bit form 16 + 3 = 19.
    int64_t room = wsfree - 32;
    if (room <= 0) return KOVA_ERR_WS_FULL;
    int64_t n = 0;
    // A null string skips the copy and yields an empty character vector.
    if (string) {
        // A null exports selects the raw copy; return_raw_text depends on this.
        if (exports) {
            for (; n < room && string[n]; ++n) out[n] = uint8_t(exports->host_to_apl_char(uint8_t(string[n])));
        } else {
            for (; n < room && string[n]; ++n) out[n] = uint8_t(string[n]);
        }
        // Reaching room means the terminator was not seen in time. With wsfree 40 the room is 8,
        // so 7 characters pass and 8 fail. The characters copied so far stay in the result area,
        // but no header has been written.
        if (n == room) return KOVA_ERR_WS_FULL;
    }
    // The header comes last because the length and shape are known only after the copy. Seven
    // characters in the 64-bit form give 24 + 7 = 31, padded to 32.
    uint64_t length = wsobj_padded<L>(wsobj_data_offset<L>(1) + n);
    uint64_t shape = n;
    wsobj_write_header<L>(r, length, WSOBJ_CHAR, 1, &shape);
    // Zeroes the padding after the last character, so no leftover bytes of the result area fall
    // within the record's length.
    std::memset(out + n, 0, length - wsobj_data_offset<L>(1) - n);
    return KOVA_OK;
}

}  // namespace

// The record is header only, because a shape of 0 by 0 has no data: 20 bytes in the 32-bit form
// and 32 in the 64-bit form.
template <class L>
int return_empty_matrix(void* result_area) {
    const uint64_t shape[2] = {0, 0};
    wsobj_write_header<L>(result_area, wsobj_data_offset<L>(2), WSOBJ_INTEGER, 2, shape);
    return KOVA_OK;
}

// Header only as well: 16 bytes in the 32-bit form, 24 in the 64-bit form.
template <class L>
int return_empty_vector(void* result_area) {
    const uint64_t shape = 0;
    wsobj_write_header<L>(result_area, wsobj_data_offset<L>(1), WSOBJ_INTEGER, 1, &shape);
    return KOVA_OK;
}

template <class L>
int return_boolean_scalar(void* result_area, uint8_t value) {
    // Any nonzero value becomes 1. The bit goes to the top of the word, where boolean_element
    // looks for element 0; in the 32-bit form the word is 0x80000000.
    typename L::Word w = value ? typename L::Word(1) << (L::WORD * 8 - 1) : 0;
    write_scalar<L>(result_area, WSOBJ_BOOLEAN, &w, sizeof w);
    return KOVA_OK;
}

template <class L>
int return_integer_scalar(void* result_area, typename L::Integer value) {
    write_scalar<L>(result_area, WSOBJ_INTEGER, &value, sizeof value);
    return KOVA_OK;
}

template <class L>
int return_float_scalar(void* result_area, double value) {
    write_scalar<L>(result_area, WSOBJ_FLOAT, &value, sizeof value);
    return KOVA_OK;
}

template <class L>
int return_integer_pair(void* result_area, typename L::Integer value1, typename L::Integer value2) {
    const uint64_t shape = 2;
    auto* r = static_cast<uint8_t*>(result_area);
    // Two whole words need no padding: the length is 16 + 8 = 24 in the 32-bit form and 24 + 16 =
    // 40 in the 64-bit form.
    wsobj_write_header<L>(r, wsobj_data_offset<L>(1) + 2 * L::WORD, WSOBJ_INTEGER, 1, &shape);
    std::memcpy(r + wsobj_data_offset<L>(1), &value1, L::WORD);
    std::memcpy(r + wsobj_data_offset<L>(1) + L::WORD, &value2, L::WORD);
    return KOVA_OK;
}

template <class L>
int return_translated_text(void* result_area, const char* string, int64_t wsfree, const _ExportedProcs* exports) {
    return write_text<L>(result_area, string, wsfree, exports);
}

template <class L>
int return_raw_text(void* result_area, const char* string, int64_t wsfree) {
    return write_text<L>(result_area, string, wsfree, nullptr);
}

template <class L>
int get_translated_text(const void* data, char* dest, int64_t max_len, const _ExportedProcs* exports) {
    TextSpan span;
    if (int rc = find_text<L>(data, span)) return rc;
    // max_len leaves out the terminator, so a text of exactly max_len characters is accepted and
    // its NUL lands in dest[max_len].
    if (span.length > uint64_t(max_len)) return KOVA_ERR_LENGTH;
    for (uint64_t i = 0; i < span.length; ++i) dest[i] = char(exports->apl_to_host_char(span.chars[i]));
    dest[span.length] = 0;
    return KOVA_OK;
}

template <class L>
int get_translated_unicode_text(const void* data, uint16_t* dest, int64_t max_len_in_bytes,
                                int64_t* unicode_length, const _ExportedProcs* exports) {
    *unicode_length = 0;
    TextSpan span;
    if (int rc = find_text<L>(data, span)) return rc;
    // The limit is in bytes while unicode_length counts 16-bit units: 5 characters need a limit of
    // at least 10 and report 5. On every failure unicode_length remains 0.
    if (2 * span.length > uint64_t(max_len_in_bytes)) return KOVA_ERR_LENGTH;
    *unicode_length = int64_t(span.length);
    for (uint64_t i = 0; i < span.length; ++i) dest[i] = uint16_t(exports->apl_char_to_unicode(span.chars[i]));
    return KOVA_OK;
}

template <class L>
int keep_translated_text(const void* data, char** result_ptr, const _ExportedProcs* exports) {
    *result_ptr = nullptr;
    // Tested ahead of find_text, which would refuse an empty numeric vector because of its type.
    bool empty_vector = wsobj_rank<L>(data) == 1 && wsobj_axis<L>(data, 0) == 0;
    TextSpan span;
    if (!empty_vector) {
        if (int rc = find_text<L>(data, span)) return rc;
    }
    // Holds the text and its NUL with one byte to spare. The block comes from malloc, so the
    // caller must release it with free.
    auto* copy = static_cast<char*>(std::malloc(span.length + 2));
    if (!copy) return KOVA_ERR_FILE_IO;
    *result_ptr = copy;
    if (empty_vector) {
        copy[0] = 0;
        return KOVA_OK;
    }
    // Passing length + 1 as the limit matches the allocation, as get_translated_text may use one
    // byte more than its limit, which is length + 2.
    return get_translated_text<L>(data, copy, int64_t(span.length + 1), exports);
}

template <class L>
int get_n_floats(const void* data, double* dest, int64_t maxlen, int64_t* number_received) {
    return read_elements<L>(data, dest, maxlen, number_received, numeric_as_float<L>);
}

// Floats are accepted when whole_number takes them, and booleans are read as 0 or 1.
template <class L>
int get_n_integers(const void* data, typename L::Integer* dest, int64_t maxlen, int64_t* number_received) {
    return read_elements<L>(data, dest, maxlen, number_received, numeric_as_integer<L>);
}

template <class L>
int get_one_integer(const void* data, typename L::Integer* dest) {
    int64_t received = 0;
    // The limit of 1 turns away longer arrays, and the test on received catches the empty vector,
    // which get_n_integers reports as a success with nothing stored.
    if (get_n_integers<L>(data, dest, 1, &received) != KOVA_OK || received != 1) return KOVA_ERR_DOMAIN;
    return KOVA_OK;
}

template <class L>
int get_indexed_integer(const void* data, typename L::Integer* dest, int64_t index) {
    // A scalar counts as 1, the product of no axes, so only index 0 passes. A zero axis makes the
    // count 0 and every index fails.
    if (index < 0 || uint64_t(index) >= wsobj_count<L>(data)) return KOVA_ERR_LENGTH;
    auto* first = static_cast<const uint8_t*>(data) + wsobj_data_offset<L>(wsobj_rank<L>(data));
    return numeric_as_integer<L>(wsobj_type<L>(data), first, uint64_t(index), *dest) ? KOVA_OK : KOVA_ERR_DOMAIN;
}

template <class L>
int get_indexed_float(const void* data, double* dest, int64_t index) {
    const uint8_t* first;
    uint64_t count;
    // Going through find_vector is what limits the accepted shapes here; get_indexed_integer uses
    // wsobj_count instead and so takes any rank.
    if (int rc = find_vector<L>(data, first, count)) return rc;
    if (index < 0 || uint64_t(index) >= count) return KOVA_ERR_LENGTH;
    return numeric_as_float<L>(wsobj_type<L>(data), first, uint64_t(index), *dest) ? KOVA_OK : KOVA_ERR_DOMAIN;
}

template <class L>
int get_indexed_object(const void* data, typename L::Integer* dest, int64_t index) {
    // The type is tested before the index, so an array of another type gives the type error even
    // when the index is also out of range.
    if (wsobj_type<L>(data) != WSOBJ_OBJECT) return KOVA_ERR_DOMAIN;
    if (index < 0 || uint64_t(index) >= wsobj_count<L>(data)) return KOVA_ERR_LENGTH;
    auto* first = static_cast<const uint8_t*>(data) + wsobj_data_offset<L>(wsobj_rank<L>(data));
    *dest = integer_element<L>(first, uint64_t(index));
    return KOVA_OK;
}

// The address returned points into the caller's record; nothing is copied, and the data may be
// unaligned, so read it with memcpy. data_ptr is written only on success.
template <class L>
int get_nth_ptr(int64_t n, const void* arg, const uint8_t** data_ptr) {
    auto* r = static_cast<const uint8_t*>(arg);
    uint8_t type = wsobj_type<L>(r);
    uint32_t rank = wsobj_rank<L>(r);
    if (n < 0) return -1;
    if (type == WSOBJ_NESTED) {
        if (rank != 1 && rank != 2) return -1;
        if (uint64_t(n) >= wsobj_count<L>(r)) return -1;
        // Each data word of a nested array is the byte offset of an item, counted from the start
        // of the outer record. The item is a full record with its own header.
        const uint8_t* item = r + wsobj_word<L>(r, wsobj_data_offset<L>(rank) + L::WORD * uint64_t(n));
        uint32_t item_rank = wsobj_rank<L>(item);
        // An item must hold exactly one element, such as a scalar, a one-element vector or a 1 by
        // 1 matrix. Its type is not restricted, so callers must check the type returned.
        if (item_rank > 2 || wsobj_count<L>(item) != 1) return -1;
        *data_ptr = item + wsobj_data_offset<L>(item_rank);
        return wsobj_type<L>(item);
    }
    if (rank == 0) {
        if (n != 0) return -1;
        *data_ptr = r + wsobj_data_offset<L>(0);
        return type;
    }
    if (rank > 2 || uint64_t(n) >= wsobj_count<L>(r)) return -1;
    // A width of 0 marks types whose elements cannot be addressed here, among them booleans, which
    // are packed as bits. For a 2 by 3 integer matrix in the 32-bit form, element 4 is at 20 + 4 *
    // 4 = 36.
    size_t width = type == WSOBJ_INTEGER ? L::WORD : type == WSOBJ_FLOAT ? 8 : type == WSOBJ_CHAR ? 1 : 0;
    if (width == 0) return -1;
    *data_ptr = r + wsobj_data_offset<L>(rank) + width * uint64_t(n);
    return type;
}

template <class L>
double get_nth_float(int64_t n, const void* arg, uint8_t* failed) {
    auto* r = static_cast<const uint8_t*>(arg);
    uint32_t rank = wsobj_rank<L>(r);
    // Simple booleans are handled first because get_nth_ptr answers -1 for boolean vectors and
    // matrices. Higher ranks fall through to it and fail there.
    if (wsobj_type<L>(r) == WSOBJ_BOOLEAN && rank <= 2) {
        if (n >= 0 && uint64_t(n) < wsobj_count<L>(r) && (rank > 0 || n == 0))
            return boolean_element<L>(r + wsobj_data_offset<L>(rank), uint64_t(n));
        *failed = 1;
        return 0.0;
    }
    const uint8_t* p = nullptr;
    double v;
    switch (get_nth_ptr<L>(n, arg, &p)) {
    // Only a nested array's item can arrive here as a boolean. It has a single element, so bit 0
    // of its data is the value.
    case WSOBJ_BOOLEAN: return boolean_element<L>(p, 0);
    case WSOBJ_INTEGER: return double(integer_element<L>(p, 0));
    case WSOBJ_FLOAT: std::memcpy(&v, p, sizeof v); return v;
    // Covers the -1 of get_nth_ptr as well as types with no numeric reading, such as characters.
    default: *failed = 1; return 0.0;
    }
}

void report_error(const char* msg, char* dest, const _ExportedProcs* exports) {
    if (!dest) return;
    int out = 0;
    // The index i counts source characters and out never runs ahead of it, so at most 255
    // characters are written before the NUL. Longer messages are cut.
    for (int i = 0; i < MESSAGE_LIMIT && msg[i]; ++i) {
        char c = msg[i];
        // A CR LF pair is consumed as one line end, so "a", CR, LF, "b" becomes "a", CR, "b".
        // Looking at msg[i + 1] stays within the string because msg[i] is not the terminator.
        if (c == CR && msg[i + 1] == LF && i + 1 < MESSAGE_LIMIT) {
            ++i;
            dest[out++] = CR;
        } else if (c == CR || c == LF) {
            // Line ends are stored directly as CR and do not pass through host_to_apl_char.
            dest[out++] = CR;
        } else {
            dest[out++] = char(exports->host_to_apl_char(uint8_t(c)));
        }
    }
    dest[out] = 0;
}

// The template bodies live in this source file, so other files can link only to the instances made
// here. A routine added to the header needs its own entry in this list, and a changed signature
// must be changed here too.
#define KOVA_WSOBJ_INSTANTIATE(L)                                                                               \
    template int return_empty_matrix<L>(void*);                                                                 \
    template int return_empty_vector<L>(void*);                                                                 \
    template int return_boolean_scalar<L>(void*, uint8_t);                                                      \
    template int return_integer_scalar<L>(void*, L::Integer);                                                   \
    template int return_float_scalar<L>(void*, double);                                                         \
    template int return_integer_pair<L>(void*, L::Integer, L::Integer);                                         \
    template int return_translated_text<L>(void*, const char*, int64_t, const _ExportedProcs*);                 \
    template int return_raw_text<L>(void*, const char*, int64_t);                                               \
    template int get_translated_text<L>(const void*, char*, int64_t, const _ExportedProcs*);                    \
    template int get_translated_unicode_text<L>(const void*, uint16_t*, int64_t, int64_t*,                      \
                                                const _ExportedProcs*);                                         \
    template int keep_translated_text<L>(const void*, char**, const _ExportedProcs*);                           \
    template int get_n_floats<L>(const void*, double*, int64_t, int64_t*);                                      \
    template int get_n_integers<L>(const void*, L::Integer*, int64_t, int64_t*);                                \
    template int get_one_integer<L>(const void*, L::Integer*);                                                  \
    template int get_indexed_integer<L>(const void*, L::Integer*, int64_t);                                     \
    template int get_indexed_float<L>(const void*, double*, int64_t);                                           \
    template int get_indexed_object<L>(const void*, L::Integer*, int64_t);                                      \
    template double get_nth_float<L>(int64_t, const void*, uint8_t*);                                           \
    template int get_nth_ptr<L>(int64_t, const void*, const uint8_t**);
KOVA_WSOBJ_INSTANTIATE(Wsobj32)
KOVA_WSOBJ_INSTANTIATE(Wsobj64)
