// The conversion of APL data to and from the byte formats of native files:
// the table of conversion codes, the writing side that turns the elements
// of a simple array into the file's representation one buffer at a time,
// and the reading side that widens the file's bytes into the elements of a
// workspace array.
//
// Invariants:
// - A negative code is the format of its magnitude in the reverse byte
//   order of each element; the magnitude alone decides the format.
// - Booleans travel in file order: the first element is the high bit of
//   the first byte, whatever the word layout of the workspace.
// - The writing side never writes a partial unit into a buffer, and with
//   its check-all flag it finds a value that cannot be converted before the
//   caller has written anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One conversion code: the workspace type it stands for (5, 7, 9 or 11)
// and the bits of one element in the file.
struct NativeFormat {
    int16_t code;
    uint8_t type;
    uint8_t bits;
};

// Codes with a meaning of their own besides their width.
inline constexpr int64_t NATIVE_CODE_ANSI = 4;
inline constexpr int64_t NATIVE_CODE_UTF8 = 8;
inline constexpr int64_t NATIVE_CODE_BOOLEAN_BYTES = 11;
inline constexpr int64_t NATIVE_CODE_LIMIT = 645;

// The format of a code (either sign), or null for a code that has none.
const NativeFormat* native_format(int64_t code);

// True when an array of `type` is written under `code` as its own bytes.
bool native_format_is_direct(int64_t code, uint8_t type);

// Converts elements of a simple array (its type and data) into
// `destination`, starting at element `first` of `remaining` elements not
// yet converted, until they are done or the buffer has no room for the
// next unit.  `remaining` is left with the elements not converted and
// `written` grows by the bytes produced.  With `check_all` the elements
// that did not fit are still checked.  0, or the error code (DOMAIN ERROR)
// for a value or combination that cannot be converted.  Byte order is the
// engine's (little-endian); the caller reverses elements for a negative
// code (reverse_native_elements).
uint32_t convert_native_file_data(int64_t code, uint8_t source_type, const uint8_t* source, uint64_t first,
                                  uint64_t& remaining, uint8_t target_type, unsigned target_bits,
                                  uint8_t* destination, uint64_t capacity, uint64_t& written, bool check_all);

// Reverses the bytes of each element of `width` bytes in place.
void reverse_native_elements(uint8_t* data, uint64_t bytes, unsigned width);

// Widens `count` elements read under a fixed-width code (not UTF-8), held
// at the start of `data`, into the workspace form of the code's type in
// the same area (which has room for the widened elements).
void widen_native_elements(const NativeFormat& format, bool reversed, uint8_t* data, uint64_t count);

// UTF-8 bytes as APL characters; `consumed` receives the bytes that made
// whole characters (a sequence cut short at the end is left over).  A byte
// that cannot begin a sequence becomes the missing character.
std::vector<uint8_t> decode_native_utf8(const uint8_t* bytes, size_t length, size_t& consumed);
// The bytes that would complete a UTF-8 sequence cut short at the end of
// `length` bytes (0 when the last sequence is whole).
size_t utf8_bytes_missing(const uint8_t* bytes, size_t length);
