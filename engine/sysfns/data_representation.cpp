// Dyadic ⎕DR.
#include "engine/sysfns/data_representation.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/executor.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/native_arguments.h"
#include "engine/sysfns/sysfn_results.h"

namespace {

// The representation codes.
enum RepresentationCode : int64_t {
    // Adding a code means extending this enum, is_known_code and the switch in quad_dr_dyadic
    // together. The numeric order matters too: codes up to DR_LAST_SIZED_CODE accept a size and a
    // byte order, and DR_LAST_CODE must stay the largest.
    DR_BITS = 1,
    DR_INTEGERS = 2,
    DR_FLOATS = 3,
    DR_CHARACTERS = 4,
    DR_BYTE_BITS = 11,
    DR_MEMORY_BYTES = 82,
    DR_INT8 = 83,
    DR_INT16 = 163,
    DR_INT32 = 323,
    DR_FLOAT32 = 325,
    DR_INT64 = 643,
    DR_FLOAT64 = 645,
};

constexpr int64_t DR_LAST_CODE = 645;
// Codes up to this one take an element size and a byte order.
constexpr int64_t DR_LAST_SIZED_CODE = 4;
constexpr int64_t DR_ORDER_HIGH_FIRST = 0;
constexpr int64_t DR_LAST_ORDER = 2;
constexpr unsigned DR_MAX_LEFT_ITEMS = 3;
constexpr uint64_t WORD_BYTES = 8;
constexpr uint64_t SINGLE_BYTES = 4;

struct Request {
    int64_t code = 0;
    // A size of 0 survives read_request, so integers, floats and characters_from_elements each
    // replace it with a default before dividing or shifting by it.
    uint64_t size = 0;        // 0: the code's own
    bool high_first = true;   // byte order 0
};

bool is_known_code(int64_t code) {
    switch (code) {
        case DR_BITS: case DR_INTEGERS: case DR_FLOATS: case DR_CHARACTERS: case DR_BYTE_BITS:
        case DR_MEMORY_BYTES: case DR_INT8: case DR_INT16: case DR_INT32: case DR_FLOAT32:
        case DR_INT64: case DR_FLOAT64:
            return true;
        default:
            return false;
    }
}

// The left argument, checked in the order type, rank, length, values.
Request read_request(Workspace* ws) {
    uint64_t a = cursor_array(ws, LEFT_CURSOR_POS);
    uint8_t type = array_type(ws, a);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT) domain_error(ws);
    if (array_rank(ws, a) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, a);
    if (n == 0 || n > DR_MAX_LEFT_ITEMS) length_error(ws);
    // Items not given keep these defaults: size 0 and most significant byte first.
    int64_t items[DR_MAX_LEFT_ITEMS] = {0, 0, DR_ORDER_HIGH_FIRST};
    for (uint64_t i = 0; i < n; ++i)
        if (get_indexed_integer(a, items[i], i, ws) != ERR_NONE) domain_error(ws);
    Request r;
    r.code = items[0] < 0 ? -items[0] : items[0];
    if (r.code < 1 || r.code > DR_LAST_CODE || !is_known_code(r.code)) domain_error(ws);
    // The code is validated first, so an unknown code with extra items is a DOMAIN ERROR, while 83
    // with a size is a LENGTH ERROR.
    if (r.code > DR_LAST_SIZED_CODE && n > 1) length_error(ws);
    // Only a negative size is refused here. The upper limit depends on the code and is checked by
    // the conversion.
    if (items[1] < 0 || items[2] < 0 || items[2] > DR_LAST_ORDER) domain_error(ws);
    r.size = uint64_t(items[1]);
    // Both conditions must hold, so a negative code is least significant first whatever the order
    // item says: ¯2 4 0 reads the same way as 2 4 1.
    r.high_first = items[0] > 0 && items[2] == DR_ORDER_HIGH_FIRST;
    return r;
}

// The right argument's data: its bytes as they are read, and for integers
// and floats also the 64-bit words.
struct Source {
    // The count is in elements of the argument, not bytes. The words are filled only when
    // has_words() is true, so test that before indexing them.
    uint8_t type;
    uint64_t count;
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> words;
    bool has_words() const { return type == TYPE_INT || type == TYPE_FLOAT; }
};

// Copies the data out of the workspace, so the conversions can pad it and create the result array
// without reading the argument again.
Source read_source(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    Source s{array_type(ws, b), array_element_count(ws, b), {}, {}};
    const uint8_t* data = array_data(ws, b);
    switch (s.type) {
        case TYPE_CHAR:
            s.bytes.assign(data, data + s.count);
            break;
        case TYPE_BOOL: {
            // Rounds up to whole bytes: 10 Booleans take 2 bytes, and the mask below for the last
            // one is 0xC0, keeping its top two bits.
            s.bytes.resize((s.count + 7) / 8);
            const uint64_t* words = reinterpret_cast<const uint64_t*>(data);
            // Element 0 is the top bit of a 64-bit word, so bytes are taken from the high end by
            // shifting (56, 48, ... 0). Copying memory directly would reverse them within each
            // word on a little-endian machine.
            for (uint64_t k = 0; k < s.bytes.size(); ++k)
                s.bytes[k] = uint8_t(words[k / 8] >> (56 - 8 * (k % 8)));
            // Bits past the last element are not part of the data.
            if (s.count % 8 != 0) s.bytes.back() &= uint8_t(0xFF << (8 - s.count % 8));
            break;
        }
        case TYPE_INT:
        case TYPE_FLOAT:
            s.bytes.assign(data, data + WORD_BYTES * s.count);
            s.words.resize(s.count);
            std::memcpy(s.words.data(), data, WORD_BYTES * s.count);
            break;
        default:
            domain_error(ws);
    }
    return s;
}

// The bytes cut into elements of `size` bytes: a last partial element of
// eight-byte elements is filled up with zero bytes; for smaller elements
// the bytes must divide evenly.
uint64_t element_count(std::vector<uint8_t>& bytes, uint64_t size, Workspace* ws) {
    // The size must not be 0. Padding changes the caller's vector, which assemble then relies on
    // to read full elements: 12 bytes at size 8 grow to 16 and give 2 elements. Empty data gives 0
    // elements without padding.
    if (bytes.size() % size != 0) {
        if (size != WORD_BYTES) length_error(ws);
        bytes.resize(bytes.size() + size - bytes.size() % size, 0);
    }
    return bytes.size() / size;
}

// Element i of `size` bytes, assembled in the byte order.
uint64_t assemble(const std::vector<uint8_t>& bytes, uint64_t i, uint64_t size, bool high_first) {
    uint64_t v = 0;
    for (uint64_t k = 0; k < size; ++k) {
        uint64_t byte = bytes[i * size + k];
        // Bytes 1 2 at size 2 give 0x0102 = 258 with the high byte first and 0x0201 = 513
        // otherwise.
        v |= byte << (8 * (high_first ? size - 1 - k : k));
    }
    return v;
}

int64_t sign_extend(uint64_t v, uint64_t size) {
    if (size >= WORD_BYTES) return int64_t(v);
    // Moves the element's sign bit to bit 63, and the arithmetic shift back copies it down: 0xFF
    // at size 1 shifts by 56 and becomes ¯1.
    unsigned shift = unsigned(64 - 8 * size);
    return int64_t(v << shift) >> shift;
}

void store_integers(const std::vector<int64_t>& values, Workspace* ws) {
    push_integer_vector(values.data(), values.size(), ws);
}

void store_floats(const std::vector<double>& values, Workspace* ws) {
    // Every value is checked before the result array is made, so a DOMAIN ERROR leaves no
    // half-filled result.
    for (double v : values)
        if (!std::isfinite(v)) domain_error(ws);
    uint8_t* out = new_result_array(TYPE_FLOAT, {values.size()}, ws);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty()) std::memcpy(out, values.data(), WORD_BYTES * values.size());
}

void store_bits(const std::vector<uint8_t>& bytes, Workspace* ws) {
    uint64_t n = 8 * uint64_t(bytes.size());
    uint64_t* words = reinterpret_cast<uint64_t*>(new_result_array(TYPE_BOOL, {n}, ws));
    // Clears whole words, so the unused bits after the last element are zero: 3 bytes give 24 bits
    // in one word.
    std::memset(words, 0, WORD_BYTES * ((n + 63) / 64));
    for (uint64_t i = 0; i < n; ++i) set_bool_element(words, i, (bytes[i / 8] >> (7 - i % 8)) & 1);
}

// Elements of `size` bytes of the byte stream as signed integers.
void integers_from_bytes(Source& s, uint64_t size, bool high_first, Workspace* ws) {
    uint64_t n = element_count(s.bytes, size, ws);
    std::vector<int64_t> values(n);
    for (uint64_t i = 0; i < n; ++i) values[i] = sign_extend(assemble(s.bytes, i, size, high_first), size);
    store_integers(values, ws);
}

void floats_from_bytes(Source& s, uint64_t size, bool high_first, Workspace* ws) {
    uint64_t n = element_count(s.bytes, size, ws);
    std::vector<double> values(n);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t v = assemble(s.bytes, i, size, high_first);
        // Size 4 is widened from single precision, and any other size is taken as a double, so
        // callers pass only 4 or 8. Bytes 0 0 128 63, low byte first, are 0x3F800000 and give 1.
        values[i] = size == SINGLE_BYTES ? double(std::bit_cast<float>(uint32_t(v))) : std::bit_cast<double>(v);
    }
    store_floats(values, ws);
}

void require_characters(const Source& s, Workspace* ws) {
    if (s.type != TYPE_CHAR) domain_error(ws);
}

// The value of element i of a source that is not a byte stream of
// characters: a Boolean's bit, an integer, or a float's whole number.
int64_t element_value(const Source& s, uint64_t i, Workspace* ws) {
    if (s.type == TYPE_BOOL) return (s.bytes[i / 8] >> (7 - i % 8)) & 1;
    if (s.type == TYPE_CHAR) return s.bytes[i];
    if (s.type == TYPE_INT) return int64_t(s.words[i]);
    int64_t v;
    if (!float_as_whole(std::bit_cast<double>(s.words[i]), v)) domain_error(ws);
    return v;
}

// Code 4: `size` bytes of each element in the byte order.  Eight-byte
// elements of integers and floats are their words; smaller ones hold the
// value, which must fit.
void characters_from_elements(const Source& s, const Request& r, Workspace* ws) {
    // Characters and Booleans default to one byte per element, integers and floats to eight.
    uint64_t size = r.size != 0 ? r.size : (s.type == TYPE_CHAR || s.type == TYPE_BOOL ? 1 : WORD_BYTES);
    if (size > WORD_BYTES) domain_error(ws);
    std::vector<uint8_t> out;
    out.reserve(s.count * size);
    for (uint64_t i = 0; i < s.count; ++i) {
        uint64_t v;
        // A float's meaning depends on the size: 1.0 at size 8 gives its bit pattern,
        // 0x3FF0000000000000, but at size 4 the whole number 1, bytes 0 0 0 1.
        if (size == WORD_BYTES && s.has_words()) {
            v = s.words[i];
        } else {
            int64_t value = element_value(s, i, ws);
            if (size < WORD_BYTES) {
                unsigned bits = unsigned(8 * size);
                // The range covers signed and unsigned readings together. One byte accepts ¯128 to
                // 255, so ¯1 and 255 produce the same character.
                int64_t low = -(int64_t(1) << (bits - 1));
                int64_t high = int64_t((uint64_t(1) << bits) - 1);
                if (value < low || value > high) domain_error(ws);
            }
            v = uint64_t(value);
        }
        for (uint64_t k = 0; k < size; ++k) {
            unsigned shift = unsigned(8 * (r.high_first ? size - 1 - k : k));
            out.push_back(uint8_t(v >> shift));
        }
    }
    push_character_vector(out.data(), out.size(), ws);
}

void integers(Source& s, const Request& r, Workspace* ws) {
    uint64_t size = r.size != 0 ? r.size : WORD_BYTES;
    if (size > WORD_BYTES) domain_error(ws);
    if (s.has_words()) {
        // Whole words are reinterpreted, not converted, and the byte order plays no part: the
        // float 1.0 becomes the integer 4607182418800017408.
        if (size != WORD_BYTES) domain_error(ws);
        store_integers(std::vector<int64_t>(s.words.begin(), s.words.end()), ws);
        return;
    }
    integers_from_bytes(s, size, r.high_first, ws);
}

void floats(Source& s, const Request& r, Workspace* ws) {
    uint64_t size = r.size != 0 ? r.size : WORD_BYTES;
    if (size != SINGLE_BYTES && size != WORD_BYTES) domain_error(ws);
    if (s.has_words()) {
        if (size != WORD_BYTES) domain_error(ws);
        std::vector<double> values(s.count);
        for (uint64_t i = 0; i < s.count; ++i) values[i] = std::bit_cast<double>(s.words[i]);
        // Integers pass through here as bit patterns too, so one whose bits form a NaN or an
        // infinity is refused by store_floats.
        store_floats(values, ws);
        return;
    }
    floats_from_bytes(s, size, r.high_first, ws);
}

// Code 82: the bytes as they lie; a character argument keeps its shape.
void memory_bytes(const Source& s, Workspace* ws) {
    if (s.type != TYPE_CHAR) {
        push_character_vector(s.bytes.data(), s.bytes.size(), ws);
        return;
    }
    uint8_t* out = new_result_shaped_like(TYPE_CHAR, RIGHT_CURSOR_POS, ws);
    if (s.count != 0) std::memcpy(out, s.bytes.data(), s.count);
}

}  // namespace

int quad_dr_dyadic(Workspace* ws) {
    // The left argument is checked completely before the right one is looked at, so its errors
    // take precedence.
    Request r = read_request(ws);
    uint8_t right_type = array_type(ws, cursor_array(ws, RIGHT_CURSOR_POS));
    if (right_type == TYPE_NESTED || right_type == TYPE_REF) domain_error(ws);
    Source s = read_source(ws);
    // No default is needed because read_request lets through only the codes listed here. Each
    // branch leaves one result array or signals an error.
    switch (r.code) {
        case DR_BITS:
        case DR_BYTE_BITS: store_bits(s.bytes, ws); break;
        case DR_INTEGERS: integers(s, r, ws); break;
        case DR_FLOATS: floats(s, r, ws); break;
        case DR_CHARACTERS: characters_from_elements(s, r, ws); break;
        case DR_MEMORY_BYTES: memory_bytes(s, ws); break;
        // The fixed-width codes pass a constant low-byte-first order, so their negative forms
        // behave the same as the positive ones.
        case DR_INT8: require_characters(s, ws); integers_from_bytes(s, 1, false, ws); break;
        case DR_INT16: require_characters(s, ws); integers_from_bytes(s, 2, false, ws); break;
        case DR_INT32: require_characters(s, ws); integers_from_bytes(s, 4, false, ws); break;
        case DR_FLOAT32: require_characters(s, ws); floats_from_bytes(s, SINGLE_BYTES, false, ws); break;
        // The eight-byte codes accept numbers and Booleans as well, through their bytes. Data that
        // does not fill the last element is padded with zeros rather than refused.
        case DR_INT64: integers_from_bytes(s, WORD_BYTES, false, ws); break;
        case DR_FLOAT64: floats_from_bytes(s, WORD_BYTES, false, ws); break;
    }
    return STATE_FUNCTION_RESULT;
}
