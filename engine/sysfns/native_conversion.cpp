// Native-file conversion codes and the conversion of elements to and from
// their file formats.
#include "engine/sysfns/native_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/char_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"

namespace {

// Turns array elements into file bytes one buffer at a time, and file bytes back into array
// elements in place. A code is looked up by magnitude in this table, whose row gives the element
// type and width that steer both directions. Writing first tests the values, then hands them to a
// character, bit or number converter; `remaining` and `written` carry the progress from call to
// call, and the caller moves `first` on. Reading restores the byte order, then widens in the same
// area; UTF-8 has variable length, so it has a decoder of its own that reports how many bytes it
// used.
constexpr NativeFormat NATIVE_FORMATS[] = {
    {0, TYPE_CHAR, 8},    {82, TYPE_CHAR, 8},   {4, TYPE_CHAR, 8},    {8, TYPE_CHAR, 8},
    {5, TYPE_CHAR, 16},   {162, TYPE_CHAR, 16}, {1, TYPE_BOOL, 1},    {11, TYPE_BOOL, 1},
    {163, TYPE_INT, 16},  {2, TYPE_INT, 32},    {323, TYPE_INT, 32},  {7, TYPE_INT, 64},
    {643, TYPE_INT, 64},  {6, TYPE_FLOAT, 32},  {325, TYPE_FLOAT, 32}, {3, TYPE_FLOAT, 64},
    {645, TYPE_FLOAT, 64},
};

// Codes whose characters are 16-bit Unicode units.
bool is_wide_character_code(int64_t code) {
    int64_t m = code < 0 ? -code : code;
    return m == 5 || m == 162;
}

// Somewhat below the largest single float (about 3.4E38), so doubles between the two are refused
// as well.
constexpr double SINGLE_FLOAT_LIMIT = 1E38;
// The one result of double_words_to_integer that integer_element accepts; any other result means
// the double is not usable as an integer.
constexpr int SUCCESS_AS_INTEGER = 4;
constexpr uint16_t MISSING_BLANK = 0x20;
// UTF-8: lead bytes and the limits of the one- and two-byte forms.
constexpr uint32_t UTF8_ONE_BYTE_LIMIT = 0x80;
constexpr uint32_t UTF8_TWO_BYTE_LIMIT = 0x800;
// Three bytes are enough because code_point_of yields 16-bit values, at most 0xFFFF.
constexpr unsigned UTF8_MOST_BYTES = 3;

const int64_t* integers(const uint8_t* p) { return reinterpret_cast<const int64_t*>(p); }
const double* doubles(const uint8_t* p) { return reinterpret_cast<const double*>(p); }
const uint64_t* words(const uint8_t* p) { return reinterpret_cast<const uint64_t*>(p); }

// Element i of a numeric source as an integer; false when it is not one.
bool integer_element(uint8_t type, const uint8_t* source, uint64_t i, int64_t& out) {
    switch (type) {
        case TYPE_BOOL: out = bool_element(words(source), i); return true;
        case TYPE_INT: out = integers(source)[i]; return true;
        case TYPE_FLOAT: return double_words_to_integer(doubles(source)[i], out) == SUCCESS_AS_INTEGER;
        default: return false;
    }
}

// The default branch reads the data as doubles, so callers must have ruled out characters
// beforehand. An integer beyond 2^53 can be rounded here: 2^53+1 becomes 2^53.
double float_element(uint8_t type, const uint8_t* source, uint64_t i) {
    switch (type) {
        case TYPE_BOOL: return bool_element(words(source), i) ? 1.0 : 0.0;
        case TYPE_INT: return double(integers(source)[i]);
        default: return doubles(source)[i];
    }
}

bool fits_width(int64_t v, unsigned bits) {
    if (bits == 16) return v >= INT16_MIN && v <= INT16_MAX;
    if (bits == 32) return v >= INT32_MIN && v <= INT32_MAX;
    // Reached for 64 bits, where any int64_t fits.
    return true;
}

// Whether element i converts to the target (the errors of the table).
bool element_converts(uint8_t source_type, const uint8_t* source, uint64_t i, uint8_t target_type, unsigned bits) {
    int64_t v;
    switch (target_type) {
        case TYPE_BOOL:
            if (source_type == TYPE_BOOL) return true;
            return integer_element(source_type, source, i, v) && (v == 0 || v == 1);
        case TYPE_INT:
            // 0 and 1 fit any width, so only the width itself is tested.
            if (source_type == TYPE_BOOL) return bits == 16 || bits == 32 || bits == 64;
            return integer_element(source_type, source, i, v) && fits_width(v, bits);
        case TYPE_FLOAT:
            // Only a float source can exceed the single-precision limit; the largest 64-bit
            // integer is about 9.2E18. The negated comparison lets NaN through, since comparing
            // NaN with the limit gives false.
            return bits == 64 || source_type != TYPE_FLOAT || !(std::fabs(doubles(source)[i]) > SINGLE_FLOAT_LIMIT);
        default: return false;
    }
}

// Characters convert only to characters, and the three numeric types convert among themselves;
// whether a particular value fits is left to element_converts.
bool combination_allowed(uint8_t source_type, uint8_t target_type) {
    bool numeric = source_type == TYPE_BOOL || source_type == TYPE_INT || source_type == TYPE_FLOAT;
    if (target_type == TYPE_CHAR) return source_type == TYPE_CHAR;
    return (target_type == TYPE_BOOL || target_type == TYPE_INT || target_type == TYPE_FLOAT) && numeric;
}

// Returns the number of bytes put, and needs room for three. For example, 0x2375 gives E2 8D B5:
// the top four bits go into the lead byte and six bits into each of the other two.
unsigned put_utf8(uint32_t c, uint8_t* out) {
    if (c < UTF8_ONE_BYTE_LIMIT) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < UTF8_TWO_BYTE_LIMIT) {
        out[0] = uint8_t(0xC0 | (c >> 6));
        out[1] = uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = uint8_t(0xE0 | (c >> 12));
    out[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    out[2] = uint8_t(0x80 | (c & 0x3F));
    return 3;
}

uint16_t code_point_of(uint8_t c) {
    uint16_t u = apl_to_unicode(c);
    // Character 0 is written as a blank whatever the table gives for it.
    return c == 0 ? MISSING_BLANK : u;
}

// Characters: one unit per element.
void convert_characters(int64_t code, const uint8_t* source, uint64_t first, uint64_t& remaining, uint8_t* out,
                        uint64_t capacity, uint64_t& written) {
    uint64_t at = 0, i = first;
    int64_t m = code < 0 ? -code : code;
    for (; remaining > 0; --remaining, ++i) {
        uint8_t c = source[i];
        if (is_wide_character_code(code)) {
            if (capacity - at < 2) break;
            uint16_t u = code_point_of(c);
            out[at++] = uint8_t(u);
            out[at++] = uint8_t(u >> 8);
        } else if (m == NATIVE_CODE_UTF8) {
            // Room for the longest form is required before the length of this character is known,
            // so the loop stops with two bytes free even if a one-byte character comes next. A
            // buffer under three bytes therefore makes no progress.
            if (capacity - at < UTF8_MOST_BYTES) break;
            at += put_utf8(code_point_of(c), out + at);
        } else {
            if (capacity - at < 1) break;
            out[at++] = m == NATIVE_CODE_ANSI ? AplToAnsi(c) : c;
        }
    }
    written += at;
}

// Bits packed eight to a byte, the first element in bit 7.
void convert_to_bits(uint8_t source_type, const uint8_t* source, uint64_t first, uint64_t& remaining, uint8_t* out,
                     uint64_t capacity, uint64_t& written) {
    uint64_t at = 0, i = first;
    if (source_type == TYPE_BOOL) {
        // Whole words with their bytes reversed; the caller starts at a
        // word boundary.
        while (remaining > 0) {
            // A full word gives eight bytes and the last one only the bytes it needs: with 70
            // elements the first pass writes 8 bytes, and the second writes 1 for the 6 left.
            uint64_t bytes = std::min<uint64_t>(8, (remaining + 7) / 8);
            // A word that does not fit whole is left for the next call. Splitting it would make
            // that call start inside a word, while the read below takes words from their top bit.
            if (capacity - at < 8 && capacity - at < bytes) break;
            uint64_t w = words(source)[i / 64];
            for (uint64_t k = 0; k < bytes; ++k) out[at + k] = uint8_t(w >> (56 - 8 * k));
            at += bytes;
            uint64_t done = std::min<uint64_t>(64, remaining);
            remaining -= done;
            i += done;
        }
    } else {
        while (remaining > 0 && capacity - at >= 1) {
            uint8_t byte = 0;
            // The last group may hold fewer than eight elements; its unused low bits stay zero, so
            // 1 0 1 becomes 0xA0.
            uint64_t n = std::min<uint64_t>(8, remaining);
            for (uint64_t k = 0; k < n; ++k) {
                int64_t v = 0;
                // The result can be ignored because convert_native_file_data has already checked
                // that each element reaching this loop is 0 or 1.
                integer_element(source_type, source, i + k, v);
                byte |= uint8_t(v << (7 - k));
            }
            out[at++] = byte;
            remaining -= n;
            i += n;
        }
    }
    written += at;
}

void convert_numbers(uint8_t source_type, const uint8_t* source, uint64_t first, uint64_t& remaining,
                     uint8_t target_type, unsigned bits, uint8_t* out, uint64_t capacity, uint64_t& written) {
    uint64_t width = bits / 8, at = 0, i = first;
    for (; remaining > 0 && capacity - at >= width; --remaining, ++i, at += width) {
        if (target_type == TYPE_INT) {
            int64_t v = 0;
            integer_element(source_type, source, i, v);
            // Shifting the unsigned form gives the low byte first and keeps two's complement for
            // negatives: ¯2 in 16 bits becomes FE FF.
            uint64_t u = uint64_t(v);
            for (uint64_t k = 0; k < width; ++k) out[at + k] = uint8_t(u >> (8 * k));
        } else if (bits == 32) {
            float f = float(float_element(source_type, source, i));
            std::memcpy(out + at, &f, 4);
        } else {
            double d = float_element(source_type, source, i);
            std::memcpy(out + at, &d, 8);
        }
    }
    written += at;
}

}  // namespace

const NativeFormat* native_format(int64_t code) {
    int64_t m = code < 0 ? -code : code;
    for (const NativeFormat& f : NATIVE_FORMATS)
        if (f.code == m) return &f;
    return nullptr;
}

// The switch uses the signed code, so no negative code is direct, not even ¯82 with its single
// bytes. Boolean codes are absent because their bit order in the file needs the conversion.
bool native_format_is_direct(int64_t code, uint8_t type) {
    switch (code) {
        case 0:
        case 82: return type == TYPE_CHAR;
        case 3:
        case 645: return type == TYPE_FLOAT;
        case 7:
        case 643: return type == TYPE_INT;
        default: return false;
    }
}

uint32_t convert_native_file_data(int64_t code, uint8_t source_type, const uint8_t* source, uint64_t first,
                                  uint64_t& remaining, uint8_t target_type, unsigned target_bits,
                                  uint8_t* destination, uint64_t capacity, uint64_t& written, bool check_all) {
    // The range test relies on the type constants being ordered from TYPE_BOOL to TYPE_CHAR.
    if (target_type < TYPE_BOOL || target_type > TYPE_CHAR || !combination_allowed(source_type, target_type))
        return ERR_DOMAIN;
    // Characters and Boolean-to-Boolean are skipped because no value of theirs can fail. For the
    // rest, the check runs before the first byte is produced, so an error leaves `remaining`,
    // `written` and the buffer unchanged.
    if (target_type != TYPE_CHAR && !(target_type == TYPE_BOOL && source_type == TYPE_BOOL)) {
        // Eight elements per byte is the densest format, so `capacity * 8` covers whatever this
        // call could convert. For wider formats it looks further ahead than the buffer reaches:
        // 100 bytes check up to 800 elements, though only 12 doubles fit.
        uint64_t end = first + (check_all ? remaining : std::min<uint64_t>(remaining, capacity * 8));
        for (uint64_t i = first; i < end; ++i)
            if (!element_converts(source_type, source, i, target_type, target_bits)) return ERR_DOMAIN;
    }
    switch (target_type) {
        case TYPE_CHAR: convert_characters(code, source, first, remaining, destination, capacity, written); break;
        case TYPE_BOOL: convert_to_bits(source_type, source, first, remaining, destination, capacity, written); break;
        default:
            convert_numbers(source_type, source, first, remaining, target_type, target_bits, destination, capacity,
                            written);
    }
    return 0;
}

void reverse_native_elements(uint8_t* data, uint64_t bytes, unsigned width) {
    // Single bytes have no order to reverse, and packed bits arrive here with width 0, which would
    // keep the loop below from advancing. Bytes after the last whole element are left as they are.
    if (width < 2) return;
    for (uint64_t at = 0; at + width <= bytes; at += width) std::reverse(data + at, data + at + width);
}

void widen_native_elements(const NativeFormat& format, bool reversed, uint8_t* data, uint64_t count) {
    unsigned width = format.bits / 8;
    if (reversed) reverse_native_elements(data, count * width, width);
    if (format.type == TYPE_BOOL) {
        // Bits in file order become words whose first element is the top
        // bit; the bytes of the last partial word are already zero padded.
        uint64_t n_words = (count + 63) / 64;
        for (uint64_t w = 0; w < n_words; ++w) {
            uint64_t v = 0;
            // The first file byte ends up in the top byte of the word, the mirror of the shifts in
            // convert_to_bits.
            for (unsigned k = 0; k < 8; ++k) v = (v << 8) | data[8 * w + k];
            std::memcpy(data + 8 * w, &v, 8);
        }
        uint64_t tail = count % 64;
        if (tail != 0) {
            uint64_t& last = reinterpret_cast<uint64_t*>(data)[n_words - 1];
            // Clears the bits past `count`, since the file's last byte may have some set. With 10
            // elements the tail is 10 and the mask keeps the top 10 bits.
            last &= ~uint64_t(0) << (64 - tail);
        }
        return;
    }
    if (format.type == TYPE_CHAR) {
        int64_t m = format.code;
        if (format.bits == 16) {
            // Going upward is right here because characters shrink: element i is written at byte
            // i, and later reads start at byte 2(i+1) or beyond. The low byte comes first, any
            // reversal having been done above.
            for (uint64_t i = 0; i < count; ++i) data[i] = unicode_to_apl(uint32_t(data[2 * i] | data[2 * i + 1] << 8));
        } else if (m == NATIVE_CODE_ANSI) {
            for (uint64_t i = 0; i < count; ++i) data[i] = AnsiToApl(data[i]);
        }
        return;
    }
    // Numbers widen from the last element down, so that no element is
    // overwritten before it is read.
    for (uint64_t i = count; i-- > 0;) {
        const uint8_t* p = data + i * width;
        if (format.type == TYPE_INT) {
            int64_t v;
            if (format.bits == 16) v = int64_t(uint16_t(p[0] | p[1] << 8));
            else if (format.bits == 32) {
                int32_t x;
                std::memcpy(&x, p, 4);
                v = x;
            } else std::memcpy(&v, p, 8);
            std::memcpy(data + 8 * i, &v, 8);
        } else {
            double d;
            if (format.bits == 32) {
                float f;
                std::memcpy(&f, p, 4);
                d = f;
            } else std::memcpy(&d, p, 8);
            std::memcpy(data + 8 * i, &d, 8);
        }
    }
}

namespace {

// The length of the sequence a lead byte begins (0: not a lead byte).
unsigned utf8_sequence_length(uint8_t b) {
    // Gives 0 for continuation bytes (80 to BF) and for F8 and above.
    return b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
}

}  // namespace

size_t utf8_bytes_missing(const uint8_t* bytes, size_t length) {
    // Steps back over continuation bytes to the nearest lead byte, at most four bytes since no
    // sequence is longer. For a buffer ending in E2 82, the lead is found at back = 2 and
    // announces 3 bytes, so 1 is missing.
    for (size_t back = 1; back <= std::min<size_t>(length, 4); ++back) {
        uint8_t b = bytes[length - back];
        if ((b & 0xC0) == 0x80) continue;
        unsigned n = utf8_sequence_length(b);
        return n > back ? n - back : 0;
    }
    return 0;
}

std::vector<uint8_t> decode_native_utf8(const uint8_t* bytes, size_t length, size_t& consumed) {
    std::vector<uint8_t> out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        uint8_t b = bytes[i];
        unsigned n = utf8_sequence_length(b);
        if (n == 0) {
            out.push_back(missing_character());
            ++i;
            continue;
        }
        // Stops before the cut sequence, so `consumed` points at its lead byte and the caller can
        // supply those bytes again with the ones that follow.
        if (i + n > length) break;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six. C3 A9
        // gives 3, then 3 × 64 + 0x29 = 0xE9.
        uint32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        bool whole = true;
        for (unsigned k = 1; k < n; ++k) {
            whole = whole && (bytes[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        if (!whole) {
            out.push_back(missing_character());
            // Only the lead byte is given up, so a good character right after it survives: C3 41
            // followed by more text gives the missing character and then A.
            ++i;
            continue;
        }
        out.push_back(unicode_to_apl(c));
        i += n;
    }
    consumed = i;
    return out;
}
