// The wsobj routines: how a plug-in reads the arrays it is given and writes
// the one array it returns.
//
// Every routine works in place on the caller's memory, keeps no state and
// reaches the host only through the character entries of `_ExportedProcs`;
// only `keep_translated_text` allocates.  Each routine exists for both record
// forms: `Wsobj32` (4-byte words, as the 32-bit plug-ins see them) and
// `Wsobj64` (8-byte words, as the 64-bit engine and its plug-ins see them).
// Routines answer 0 or an error number: 4 the result does not fit, 12 wrong
// type or not a whole number, 16 wrong rank or shape, 20 too long or index
// out of range, 68 no memory.  Fixed-size writers do not look at the free
// size: the host never passes a result area of fewer than 256 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/plugin_abi.h"

// The 32-bit record form.
struct Wsobj32 {
    using Word = uint32_t;
    using Integer = int32_t;
    static constexpr size_t WORD = 4;
    static constexpr size_t TYPE_OFFSET = 8;
    static constexpr size_t SHAPE_OFFSET = 12;
    // Floats that may be read as integers lie within these bounds.
    static constexpr double INTEGER_LOW = -2147483648.0;
    static constexpr double INTEGER_HIGH = 2147483647.0;
};

// The 64-bit record form.
struct Wsobj64 {
    using Word = uint64_t;
    using Integer = int64_t;
    static constexpr size_t WORD = 8;
    static constexpr size_t TYPE_OFFSET = 12;
    static constexpr size_t SHAPE_OFFSET = 16;
    static constexpr double INTEGER_LOW = -9007199254740992.0;
    static constexpr double INTEGER_HIGH = 9007199254740992.0;
};

// --- record access -------------------------------------------------------
// Fields are read and written with memcpy: records are not aligned (a float
// scalar's value sits at offset 12 in the 32-bit form).

template <class L>
inline typename L::Word wsobj_word(const void* record, size_t offset) {
    typename L::Word w;
    std::memcpy(&w, static_cast<const uint8_t*>(record) + offset, sizeof w);
    return w;
}

template <class L>
inline void wsobj_set_word(void* record, size_t offset, typename L::Word w) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &w, sizeof w);
}

template <class L>
inline uint32_t wsobj_type_word(const void* record) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(record) + L::TYPE_OFFSET, 4);
    return w;
}

template <class L>
inline uint8_t wsobj_type(const void* record) {
    return static_cast<const uint8_t*>(record)[L::TYPE_OFFSET];
}

template <class L>
inline uint32_t wsobj_rank(const void* record) {
    return wsobj_type_word<L>(record) >> 18;
}

template <class L>
inline uint64_t wsobj_length(const void* record) {
    return wsobj_word<L>(record, 4);
}

template <class L>
inline void wsobj_set_length(void* record, uint64_t length) {
    wsobj_set_word<L>(record, 4, typename L::Word(length));
}

template <class L>
inline uint64_t wsobj_axis(const void* record, uint32_t axis) {
    return wsobj_word<L>(record, L::SHAPE_OFFSET + L::WORD * axis);
}

// Offset of the data of a record of this rank.
template <class L>
constexpr size_t wsobj_data_offset(uint32_t rank) {
    return L::SHAPE_OFFSET + L::WORD * rank;
}

// Product of the shape.
template <class L>
inline uint64_t wsobj_count(const void* record) {
    uint64_t n = 1;
    for (uint32_t a = 0, r = wsobj_rank<L>(record); a < r; ++a) n *= wsobj_axis<L>(record, a);
    return n;
}

// Length rounded up to the form's word.
template <class L>
constexpr uint64_t wsobj_padded(uint64_t length) {
    return (length + L::WORD - 1) & ~uint64_t(L::WORD - 1);
}

// Writes kind word 0, the length, the type word and the shape.
template <class L>
inline void wsobj_write_header(void* record, uint64_t length, uint8_t type, uint32_t rank,
                               const uint64_t* shape) {
    auto* r = static_cast<uint8_t*>(record);
    std::memset(r, 0, L::TYPE_OFFSET);
    wsobj_set_length<L>(r, length);
    uint32_t type_word = WSOBJ_TYPE_WORD(type, rank);
    std::memcpy(r + L::TYPE_OFFSET, &type_word, 4);
    for (uint32_t a = 0; a < rank; ++a) wsobj_set_word<L>(r, L::SHAPE_OFFSET + L::WORD * a, typename L::Word(shape[a]));
}

// --- the routines --------------------------------------------------------

template <class L> int return_empty_matrix(void* result_area);
template <class L> int return_empty_vector(void* result_area);
template <class L> int return_boolean_scalar(void* result_area, uint8_t value);
template <class L> int return_integer_scalar(void* result_area, typename L::Integer value);
template <class L> int return_float_scalar(void* result_area, double value);
template <class L> int return_integer_pair(void* result_area, typename L::Integer value1, typename L::Integer value2);

// A character vector of NUL-ended host text, translated through
// `host_to_apl_char`; 4 when it needs more than `wsfree` less 32 bytes.
template <class L> int return_translated_text(void* result_area, const char* string, int64_t wsfree,
                                              const _ExportedProcs* exports);
// The same with the bytes taken as interpreter characters.
template <class L> int return_raw_text(void* result_area, const char* string, int64_t wsfree);

// Host text of a character scalar, vector or one-row matrix, translated
// through `apl_to_host_char` and NUL-ended: `dest` holds `max_len` + 1 bytes.
template <class L> int get_translated_text(const void* data, char* dest, int64_t max_len,
                                           const _ExportedProcs* exports);
// UTF-16 text of the same, not NUL-ended; its length in `unicode_length`.
template <class L> int get_translated_unicode_text(const void* data, uint16_t* dest, int64_t max_len_in_bytes,
                                                   int64_t* unicode_length, const _ExportedProcs* exports);
// A heap copy of the host text (the caller frees it); an empty vector of any
// type is the empty text.  The pointer is set even when translation fails.
template <class L> int keep_translated_text(const void* data, char** result_ptr, const _ExportedProcs* exports);

// Every element of a numeric scalar, vector or one-row matrix.
template <class L> int get_n_floats(const void* data, double* dest, int64_t maxlen, int64_t* number_received);
template <class L> int get_n_integers(const void* data, typename L::Integer* dest, int64_t maxlen,
                                      int64_t* number_received);
// Exactly one integer; 12 for every failure.
template <class L> int get_one_integer(const void* data, typename L::Integer* dest);
// Element `index` in row-major order: integers of any rank, floats of a
// scalar, vector or one-row matrix, object handles of any rank.
template <class L> int get_indexed_integer(const void* data, typename L::Integer* dest, int64_t index);
template <class L> int get_indexed_float(const void* data, double* dest, int64_t index);
template <class L> int get_indexed_object(const void* data, typename L::Integer* dest, int64_t index);

// The `n`-th element of a simple numeric array, or of a nested array's
// `n`-th item, as a double; on failure 0.0 with `*failed` set to 1 (never
// cleared).
template <class L> double get_nth_float(int64_t n, const void* arg, uint8_t* failed);
// Address of the `n`-th element's data and its type byte; -1 when there is
// none.
template <class L> int get_nth_ptr(int64_t n, const void* arg, const uint8_t** data_ptr);

// Copies a host message into a 256-byte message buffer in interpreter
// characters, every line end a single CR; nothing when `dest` is null.
void report_error(const char* msg, char* dest, const _ExportedProcs* exports);
