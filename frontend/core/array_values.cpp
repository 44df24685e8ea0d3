// Making and reading array records, text conversions, names and floats.
#include "frontend/core/array_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;
constexpr int WS_FULL = 4;

// Data starts after 12 header bytes plus 4 per axis. The makers write at these fixed offsets and
// `data_of` computes the same ones from the rank, so the two must change together.
constexpr uint32_t SCALAR_DATA = 12;
constexpr uint32_t VECTOR_DATA = 16;
constexpr uint32_t MATRIX_DATA = 20;
// The two limits mirror each other, 1 - 0.000001 and 0.000001, so a value just below a whole
// number and one just above it are accepted alike.
constexpr double NEAR_WHOLE = 0.999999;
constexpr double NEAR_ZERO = 0.000001;
constexpr double FIXED_FORM_LIMIT = 1000000000.0;
constexpr uint8_t CHAR_7_BITS = 0x7F;
constexpr uint8_t APL_DOLLAR_CODE = APL_DOLLAR;
constexpr size_t FLOAT_TEXT_BYTES = 64;

uint8_t type_of(const uint8_t* rec) { return rec[RECORD_TYPE]; }
// The field holds four times the rank: the upper half of INT_MATRIX_WORD (0x80007) is 8, which
// gives rank 2.
unsigned rank_of(const uint8_t* rec) { return load_le16(rec + RECORD_RANK_FIELD) / 4; }
uint32_t shape_of(const uint8_t* rec, unsigned axis) { return load_le32(rec + RECORD_SHAPE + 4 * axis); }
const uint8_t* data_of(const uint8_t* rec) { return rec + RECORD_SHAPE + 4 * rank_of(rec); }

// A scalar has no axes and counts as 1. One axis of length 0 makes the product 0, so a bounds
// check against it then refuses any index.
uint64_t element_count(const uint8_t* rec) {
    uint64_t n = 1;
    for (unsigned a = 0; a < rank_of(rec); ++a) n *= shape_of(rec, a);
    return n;
}

// Fills the first 12 bytes only; the maker calling it still has to store the shape words and the
// data.
void write_header(uint8_t* rec, uint32_t total, uint32_t word) {
    store_le32(rec, 0);
    store_le32(rec + RECORD_TOTAL, total);
    store_le32(rec + RECORD_TYPE, word);
}

// Rounds the record up to a multiple of 4 bytes: 5 characters give (16 + 5 + 3) / 4 * 4 = 24, and
// 4 characters give 20.
uint32_t char_vector_total(uint32_t n) { return (VECTOR_DATA + n + 3) / 4 * 4; }

// Bits are packed into 32-bit words, first element in the highest bit. Element 33 is in word 1 and
// is reached by a shift of 31 - 1 = 30.
bool boolean_bit(const uint8_t* data, uint64_t i) { return (load_le32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1; }

// Goes through an integer and memcpy because float data need not lie on an 8-byte boundary: it
// begins at byte 12 of a scalar and byte 20 of a matrix.
double float_at(const uint8_t* p) {
    uint64_t bits = load_le64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The float-to-integer rule: within the 32-bit range, a fraction within a
// millionth of a whole number is that number; any other fraction fails.
enum class WholeResult { Whole, OutOfRange, Fraction };

WholeResult float_to_integer(double d, int32_t& out) {
    // Written as a negated test so that a NaN, for which both comparisons are false, also ends as
    // OutOfRange and never reaches the cast.
    if (!(d <= 2147483647.0 && d >= -2147483648.0)) return WholeResult::OutOfRange;
    double whole;
    double fraction = std::modf(d, &whole);
    if (fraction > NEAR_WHOLE) whole += 1;
    else if (fraction < -NEAR_WHOLE) whole -= 1;
    else if (fraction < -NEAR_ZERO || fraction > NEAR_ZERO) return WholeResult::Fraction;
    if (whole > 2147483647.0 || whole < -2147483648.0) return WholeResult::OutOfRange;
    out = int32_t(whole);
    return WholeResult::Whole;
}

// The simple numeric view: a scalar, a vector, or a matrix of one row.
int numeric_view(const uint8_t* rec, uint32_t& count, const uint8_t*& data) {
    switch (rank_of(rec)) {
    case 0: count = 1; break;
    case 1: count = shape_of(rec, 0); break;
    case 2:
        // A 1 by 5 matrix reads as 5 elements, while a 5 by 1 matrix is refused.
        if (shape_of(rec, 0) != 1) return RANK;
        count = shape_of(rec, 1);
        break;
    default: return RANK;
    }
    data = data_of(rec);
    return OK;
}

// The data holding element i of the numeric view.
int numeric_element(const uint8_t* rec, uint32_t i, const uint8_t*& data) {
    uint8_t type = type_of(rec);
    // The type is tested before the shape, so character or nested data answers DOMAIN whatever its
    // rank. A scalar has a count of 1 and accepts index 0 alone.
    if (type == RECORD_CHAR || type == RECORD_NESTED) return DOMAIN;
    uint32_t count = 0;
    if (int rc = numeric_view(rec, count, data)) return rc;
    return i < count ? OK : LENGTH;
}

// Element i of simple numeric data of a type, as an integer or a float.
int simple_integer(uint8_t type, const uint8_t* data, uint64_t i, int32_t& out) {
    switch (type) {
    case RECORD_BOOL: out = boolean_bit(data, i); return OK;
    case RECORD_INT: out = int32_t(load_le32(data + 4 * i)); return OK;
    // A fraction and a value beyond 32 bits both come back as DOMAIN; a caller that must tell them
    // apart calls `float_to_integer` itself, as `GetArrayElement` does.
    case RECORD_FLOAT: return float_to_integer(float_at(data + 8 * i), out) == WholeResult::Whole ? OK : DOMAIN;
    default: return DOMAIN;
    }
}

int simple_float(uint8_t type, const uint8_t* data, uint64_t i, double& out) {
    switch (type) {
    case RECORD_BOOL: out = boolean_bit(data, i); return OK;
    case RECORD_INT: out = int32_t(load_le32(data + 4 * i)); return OK;
    case RECORD_FLOAT: out = float_at(data + 8 * i); return OK;
    default: return DOMAIN;
    }
}

template <typename T, typename Read>
int read_elements(const uint8_t* rec, T* out, uint32_t capacity, uint32_t* count, Read read) {
    uint32_t n = 0;
    const uint8_t* data = nullptr;
    if (int rc = numeric_view(rec, n, data)) return rc;
    // The length is checked before anything is stored, so a list that is too long leaves `out`
    // untouched. A bad element further on fails after the earlier ones were stored, and `count` is
    // then not set.
    if (n > capacity) return LENGTH;
    for (uint32_t i = 0; i < n; ++i)
        if (int rc = read(type_of(rec), data, i, out[i])) return rc;
    *count = n;
    return OK;
}

// The characters of a character scalar, vector or one-row matrix; an empty
// vector of another type is empty text when `empty_of_any_type`.
int text_of(const uint8_t* rec, bool empty_of_any_type, const uint8_t*& chars, uint32_t& n) {
    unsigned rank = rank_of(rec);
    // An empty vector is settled before the type test, since empty text may arrive as the integer
    // vector `MakeEmptyVector` builds. `chars` is null in that case, which is harmless to a loop
    // over 0 characters.
    if (rank == 1 && shape_of(rec, 0) == 0 && (empty_of_any_type || type_of(rec) == RECORD_CHAR)) {
        n = 0;
        chars = nullptr;
        return OK;
    }
    if (type_of(rec) != RECORD_CHAR) return DOMAIN;
    if (rank == 0) n = 1;
    else if (rank == 1) n = shape_of(rec, 0);
    else if (rank == 2 && shape_of(rec, 0) == 1) n = shape_of(rec, 1);
    else return RANK;
    chars = data_of(rec);
    return OK;
}

// `max` counts characters without the terminator, so `out` needs max + 1 bytes: with a max of 10
// it needs 11. Nothing is written when the record is refused.
int copy_text(const uint8_t* rec, char* out, uint32_t max, bool empty_of_any_type, bool to_ansi) {
    const uint8_t* chars = nullptr;
    uint32_t n = 0;
    if (int rc = text_of(rec, empty_of_any_type, chars, n)) return rc;
    if (n > max) return LENGTH;
    for (uint32_t i = 0; i < n; ++i) out[i] = char(to_ansi ? AplToAnsi(chars[i]) : chars[i]);
    out[n] = 0;
    return OK;
}

// The element records of a nested vector, by offset.
bool char_vector_less(const uint8_t* a, const uint8_t* b) {
    if (ArrayTypeWord(a) != CHAR_VECTOR_WORD || ArrayTypeWord(b) != CHAR_VECTOR_WORD) return false;
    uint32_t na = shape_of(a, 0), nb = shape_of(b, 0);
    const uint8_t *da = data_of(a), *db = data_of(b);
    for (uint32_t i = 0; i < std::min(na, nb); ++i) {
        // The top bit is ignored in the ordering, so two texts that differ only there compare as
        // equal.
        uint8_t ca = da[i] & CHAR_7_BITS, cb = db[i] & CHAR_7_BITS;
        if (ca != cb) return ca < cb;
    }
    // With a common beginning the shorter text comes first: "AB" before "ABC".
    return na < nb;
}

// Relies on the order of the APL codes: any code from APL_LETTER_A through APL_DELTA may start a
// name. Renumbering the characters would change which names are valid.
bool is_name_start(uint8_t c) { return c >= APL_LETTER_A && c <= APL_DELTA; }

bool is_name_character(uint8_t c) {
    return is_name_start(c) || c == APL_HIGH_MINUS || c == APL_UNDERSCORE || (c >= APL_DIGIT_ZERO && c <= APL_DIGIT_ZERO + 9);
}

// The result of `FormatFloat` lives here so that the returned pointer outlasts the call; each call
// overwrites the text of the one before.
char float_text[FLOAT_TEXT_BYTES];

}  // namespace

// Comparing the whole word with one of the *_WORD constants tests type and rank together.
uint32_t ArrayTypeWord(const uint8_t* rec) { return load_le32(rec + RECORD_TYPE); }

// A 0 by 0 integer matrix without data. Like the other makers that take no `room`, it cannot check
// the space: the caller provides 20 bytes here, 16 for an empty vector or a boolean or integer
// scalar, 20 for a float scalar and 24 for a pair.
int MakeEmptyMatrix(uint8_t* rec) {
    write_header(rec, MATRIX_DATA, INT_MATRIX_WORD);
    store_le32(rec + RECORD_SHAPE, 0);
    store_le32(rec + RECORD_SHAPE + 4, 0);
    return OK;
}

int MakeEmptyVector(uint8_t* rec) {
    write_header(rec, VECTOR_DATA, INT_VECTOR_WORD);
    store_le32(rec + RECORD_SHAPE, 0);
    return OK;
}

int MakeBooleanScalar(uint8_t* rec, bool b) {
    write_header(rec, VECTOR_DATA, RECORD_BOOL);
    // Element 0 is the highest bit of the word, so true is 0x80000000, which is what `boolean_bit`
    // reads back as 1.
    store_le32(rec + SCALAR_DATA, b ? 0x80000000u : 0);
    return OK;
}

int MakeIntegerScalar(uint8_t* rec, int32_t v) {
    write_header(rec, VECTOR_DATA, RECORD_INT);
    store_le32(rec + SCALAR_DATA, uint32_t(v));
    return OK;
}

int MakeIntegerPair(uint8_t* rec, int32_t a, int32_t b) {
    write_header(rec, VECTOR_DATA + 8, INT_VECTOR_WORD);
    store_le32(rec + RECORD_SHAPE, 2);
    store_le32(rec + VECTOR_DATA, uint32_t(a));
    store_le32(rec + VECTOR_DATA + 4, uint32_t(b));
    return OK;
}

int MakeFloatScalar(uint8_t* rec, double d) {
    write_header(rec, SCALAR_DATA + 8, RECORD_FLOAT);
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    store_le64(rec + SCALAR_DATA, bits);
    return OK;
}

int MakeFloatVector(uint8_t* rec, const double* values, uint32_t n, uint32_t room) {
    // A null pointer makes an empty vector whatever `n` says.
    if (!values) n = 0;
    // Computed in 64 bits: for n = 0x20000000 a 32-bit sum would wrap round to 16 and pass the
    // room test.
    uint64_t total = VECTOR_DATA + 8 * uint64_t(n);
    if (total >= room) return WS_FULL;
    write_header(rec, uint32_t(total), FLOAT_VECTOR_WORD);
    store_le32(rec + RECORD_SHAPE, n);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        store_le64(rec + VECTOR_DATA + 8 * i, bits);
    }
    return OK;
}

int MakeCharVectorFromAnsi(uint8_t* rec, const char* text, uint32_t room) {
    // A null text makes an empty vector, as it does in `MakeCharVector`.
    uint32_t n = text ? uint32_t(std::strlen(text)) : 0;
    uint32_t total = char_vector_total(n);
    if (room < VECTOR_DATA || room < total) return WS_FULL;
    write_header(rec, total, CHAR_VECTOR_WORD);
    store_le32(rec + RECORD_SHAPE, n);
    for (uint32_t i = 0; i < n; ++i) rec[VECTOR_DATA + i] = AnsiToApl(uint8_t(text[i]));
    return OK;
}

int MakeCharVector(uint8_t* rec, const char* text, uint32_t room) {
    uint32_t n = text ? uint32_t(std::strlen(text)) : 0;
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (room < VECTOR_DATA || n > room - VECTOR_DATA) return WS_FULL;
    write_header(rec, char_vector_total(n), CHAR_VECTOR_WORD);
    store_le32(rec + RECORD_SHAPE, n);
    // The bytes are stored unchanged, so the text must already be in the APL character code;
    // `MakeCharVectorFromAnsi` is the one that translates.
    if (n) std::memcpy(rec + VECTOR_DATA, text, n);
    return OK;
}

// Works in place on a character vector and leaves any other record, or null, alone. With
// `drop_all` all carriage returns and line feeds go; without it only a line feed directly after a
// carriage return does, so CR LF becomes CR and a lone LF stays.
void StripLineEnds(uint8_t* rec, bool drop_all) {
    if (!rec || ArrayTypeWord(rec) != CHAR_VECTOR_WORD) return;
    uint32_t n = shape_of(rec, 0);
    uint8_t* data = rec + VECTOR_DATA;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t c = data[i];
        if (drop_all && (c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED)) continue;
        // Looking back at data[i - 1] is sound although the text is being compacted: `kept` never
        // runs ahead of `i`, so that byte still has its original value. In CR LF LF the first LF
        // is dropped and the second kept.
        if (!drop_all && c == APL_LINE_FEED && i > 0 && data[i - 1] == APL_CARRIAGE_RETURN) continue;
        data[kept++] = c;
    }
    // Shape and total must both follow the new length. Going from 5 characters to 4 takes the
    // total from 24 to 20.
    store_le32(rec + RECORD_SHAPE, kept);
    store_le32(rec + RECORD_TOTAL, char_vector_total(kept));
}

// Only the offsets are reordered; the element records stay where they are, which works because an
// offset counts from the start of the whole record. Elements that compare equal may end up in
// either order.
void SortNestedCharVectors(uint8_t* rec) {
    if (ArrayTypeWord(rec) != NESTED_VECTOR_WORD) return;
    uint32_t n = shape_of(rec, 0);
    std::vector<uint32_t> offsets(n);
    for (uint32_t i = 0; i < n; ++i) offsets[i] = load_le32(rec + VECTOR_DATA + 4 * i);
    std::sort(offsets.begin(), offsets.end(),
              [rec](uint32_t a, uint32_t b) { return char_vector_less(rec + a, rec + b); });
    for (uint32_t i = 0; i < n; ++i) store_le32(rec + VECTOR_DATA + 4 * i, offsets[i]);
}

// Accepts an empty vector of any type as "" and translates each character to ANSI.
int ArrayToAnsiString(const uint8_t* rec, char* out, uint32_t max) { return copy_text(rec, out, max, true, true); }

// Copies the APL codes untranslated, and unlike `ArrayToAnsiString` answers DOMAIN for an empty
// vector that is not of character type.
int ArrayToRawString(const uint8_t* rec, char* out, uint32_t max) { return copy_text(rec, out, max, false, false); }

int ArrayToNewAnsiString(const uint8_t* rec, char** out) {
    *out = nullptr;
    // Character data of rank 3 or more answers DOMAIN here, where `text_of` would say RANK; a
    // matrix of several rows still gets RANK.
    if (type_of(rec) == RECORD_CHAR && rank_of(rec) > 2) return DOMAIN;
    const uint8_t* chars = nullptr;
    uint32_t n = 0;
    // This first pass only measures the text, to size the block.
    if (int rc = text_of(rec, true, chars, n)) return rc;
    // `copy_text` may write max + 1 bytes and is given a max of n + 1 below, hence n + 2. Asking
    // for at least 2 bytes also keeps empty text from becoming a request for none.
    auto* block = static_cast<char*>(std::malloc(size_t(n) + 2));
    if (!block) return NO_MEMORY;
    *out = block;
    return ArrayToAnsiString(rec, block, n + 1);
}

int GetArrayInteger(const uint8_t* rec, int32_t* out, uint32_t i) {
    const uint8_t* data = nullptr;
    if (int rc = numeric_element(rec, i, data)) return rc;
    return simple_integer(type_of(rec), data, i, *out);
}

int GetArrayFloat(const uint8_t* rec, double* out, uint32_t i) {
    const uint8_t* data = nullptr;
    if (int rc = numeric_element(rec, i, data)) return rc;
    return simple_float(type_of(rec), data, i, *out);
}

// Takes a simple or nested matrix, and answers DOMAIN, not RANK, for any other shape.
int GetMatrixInteger(const uint8_t* rec, int32_t* out, uint32_t row, uint32_t column) {
    if (rank_of(rec) != 2) return DOMAIN;
    uint32_t rows = shape_of(rec, 0), columns = shape_of(rec, 1);
    if (row >= rows || column >= columns) return LENGTH;
    // Elements lie row after row: row 2, column 1 of a 3 by 4 matrix is 2 * 4 + 1 = 9. The product
    // is taken in 64 bits so that it cannot wrap.
    uint64_t index = uint64_t(row) * columns + column;
    if (type_of(rec) != RECORD_NESTED) return simple_integer(type_of(rec), data_of(rec), index, *out);
    // The element's offset counts from the start of the matrix record, not from its data.
    const uint8_t* element = rec + load_le32(data_of(rec) + 4 * index);
    // A nested element has to be a true scalar here; a vector of length 1 is refused, although
    // `GetArrayElementPointer` accepts one.
    if (rank_of(element) != 0) return RANK;
    return simple_integer(type_of(element), data_of(element), 0, *out);
}

int GetArrayIntegers(const uint8_t* rec, int32_t* out, uint32_t capacity, uint32_t* count) {
    return read_elements(rec, out, capacity, count, simple_integer);
}

int GetArrayFloats(const uint8_t* rec, double* out, uint32_t capacity, uint32_t* count) {
    return read_elements(rec, out, capacity, count, simple_float);
}

int GetArraySingleInteger(const uint8_t* rec, int32_t* out) {
    uint32_t count = 0;
    // A capacity of 1 turns longer lists away, and the count test catches an empty one, which
    // reads successfully as 0 elements. All failures are reported as DOMAIN.
    return GetArrayIntegers(rec, out, 1, &count) == OK && count == 1 ? OK : DOMAIN;
}

int GetArrayBoolean(const uint8_t* rec, int32_t* out) {
    if (int rc = GetArraySingleInteger(rec, out)) return rc;
    // The number has already been stored when it turns out to be neither 0 nor 1, so `out` means
    // something only on success.
    return *out == 0 || *out == 1 ? OK : DOMAIN;
}

int GetArrayElementPointer(uint32_t i, const uint8_t* rec, const uint8_t** address) {
    // `i` counts through all elements in storage order, whatever the rank.
    if (i >= element_count(rec)) return -1;
    uint8_t type = type_of(rec);
    const uint8_t* data = data_of(rec);
    switch (type) {
    case RECORD_NESTED: {
        const uint8_t* element = rec + load_le32(data + 4 * uint64_t(i));
        unsigned rank = rank_of(element);
        // A nested element counts as one value if it is a scalar, a vector of length 1 or a 1 by 1
        // matrix; `address` then points into that element's own data.
        bool single = rank == 0 || (rank == 1 && shape_of(element, 0) == 1) ||
                      (rank == 2 && shape_of(element, 0) == 1 && shape_of(element, 1) == 1);
        if (!single) return -1;
        *address = data_of(element);
        return type_of(element);
    }
    case RECORD_INT: *address = data + 4 * uint64_t(i); return type;
    case RECORD_FLOAT: *address = data + 8 * uint64_t(i); return type;
    case RECORD_CHAR: *address = data + i; return type;
    // Simple boolean data ends here too, since a single bit has no address. Callers handle such
    // records before asking for a pointer.
    default: return -1;
    }
}

// `error` is set on failure but not cleared on success, so the caller sets it to false beforehand.
// Character elements count as failures.
double GetArrayElementAsFloat(uint32_t i, const uint8_t* rec, bool* error) {
    if (type_of(rec) == RECORD_BOOL) {
        if (i < element_count(rec)) return boolean_bit(data_of(rec), i);
        *error = true;
        return 0.0;
    }
    const uint8_t* at = nullptr;
    switch (GetArrayElementPointer(i, rec, &at)) {
    case RECORD_BOOL: return boolean_bit(at, 0);
    case RECORD_INT: return int32_t(load_le32(at));
    case RECORD_FLOAT: return float_at(at);
    default: *error = true; return 0.0;
    }
}

// A failure is known by `error`, not by the returned number: 0xDEAD is also a possible integer
// element. The element is first brought to an integer, float or character, then matched against
// the wanted type.
int32_t GetArrayElement(uint32_t i, const uint8_t* rec, int wanted_type, bool* error) {
    *error = false;
    auto fail = [error](int32_t value) {
        *error = true;
        return value;
    };
    int element_type = RECORD_INT;
    int32_t integer = 0;
    double real = 0;
    if (type_of(rec) == RECORD_BOOL) {
        unsigned rank = rank_of(rec);
        // Booleans are read from a scalar or vector only; a boolean matrix fails even for an index
        // within its elements.
        if (rank > 1 || i >= element_count(rec)) return fail(ELEMENT_BIT_OUT_OF_RANGE);
        integer = boolean_bit(data_of(rec), i);
    } else {
        const uint8_t* at = nullptr;
        element_type = GetArrayElementPointer(i, rec, &at);
        switch (element_type) {
        case -1: return fail(ELEMENT_NOT_FOUND);
        // From here on a bit is treated as an ordinary integer, so the conversions below need no
        // boolean case.
        case RECORD_BOOL: integer = boolean_bit(at, 0); element_type = RECORD_INT; break;
        case RECORD_INT: integer = int32_t(load_le32(at)); break;
        case RECORD_FLOAT: real = float_at(at); break;
        case RECORD_CHAR: integer = *at; break;
        default: return fail(ELEMENT_TYPE_UNKNOWN);
        }
    }
    switch (wanted_type) {
    case RECORD_BOOL:
    case RECORD_INT:
        if (element_type == RECORD_CHAR) return fail(ELEMENT_CHARACTER_FOR_NUMBER);
        if (element_type == RECORD_FLOAT) {
            // The same tolerance applies as in the other readers: 0.9999999 is taken as 1, and so
            // is valid for a wanted boolean as well.
            switch (float_to_integer(real, integer)) {
            case WholeResult::OutOfRange: return fail(ELEMENT_OUT_OF_32_BITS);
            case WholeResult::Fraction: return fail(ELEMENT_FRACTION);
            case WholeResult::Whole: break;
            }
        } else if (element_type != RECORD_INT) {
            return fail(ELEMENT_NOT_NUMERIC);
        }
        // An integer such as 2 is still returned when a boolean was wanted, but with `error` set.
        if (wanted_type == RECORD_BOOL && integer != 0 && integer != 1) *error = true;
        return integer;
    case RECORD_CHAR:
        if (element_type != RECORD_CHAR) return fail(ELEMENT_NOT_CHARACTER);
        return integer;
    default: return fail(ELEMENT_WANTED_TYPE_UNKNOWN);
    }
}

char* AplToAnsiString(const char* source, char* destination, size_t size) {
    size_t n = 0;
    // `size` includes the terminator, so at most size - 1 characters are copied and the rest is
    // cut off. The test for a size of 0 comes first because size - 1 would wrap to a huge number.
    for (; size > 0 && n < size - 1 && source[n]; ++n) destination[n] = char(AplToAnsi(uint8_t(source[n])));
    if (size > 0) destination[n] = 0;
    return destination;
}

std::string AplToHost(const std::string& apl) {
    std::string host(apl.size(), '\0');
    // Goes by the string's length, so a zero byte is translated like any other and does not end
    // the text, unlike in `AplToAnsiString`.
    for (size_t i = 0; i < apl.size(); ++i) host[i] = char(AplToAnsi(uint8_t(apl[i])));
    return host;
}

char* AnsiToAplString(const char* source, char* destination, size_t size) {
    size_t n = 0;
    for (; size > 0 && n < size - 1 && source[n]; ++n) destination[n] = char(AnsiToApl(uint8_t(source[n])));
    if (size > 0) destination[n] = 0;
    return destination;
}

// A sequence cut short by the end of the source is read as a malformed
// byte, never past the end.
bool Utf8ToAplString(const char* source, size_t length, char* destination, size_t size, size_t* count) {
    bool clean = true;
    size_t at = 0, written = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    // Keeps one byte free for the terminator. Text that does not fit is cut without changing the
    // result, which reports only characters that could not be translated.
    while (at < length && written + 1 < size) {
        uint8_t lead = s[at];
        // Two-byte and three-byte sequences are recognised. The lead of a four-byte one gets a
        // `follow` of 0 and is malformed, as are its continuation bytes, so such a character
        // yields four missing characters.
        size_t follow = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 0;
        uint32_t cp = 0;
        bool malformed = lead >= 0x80 && (follow == 0 || at + follow >= length);
        if (lead < 0x80) {
            cp = lead;
            at += 1;
        } else if (malformed) {
            // Steps over one byte only, so that a character starting right after the bad byte is
            // still read.
            at += 1;
        } else {
            cp = lead & (follow == 1 ? 0x1F : 0x0F);
            // Each following byte adds six bits: E2 8D 9D gives 0x2, then 0x8D, then 0x235D.
            for (size_t k = 1; k <= follow; ++k) cp = (cp << 6) | (s[at + k] & 0x3F);
            at += follow + 1;
        }
        uint8_t code = malformed ? DEFAULT_MISSING_CHARACTER : unicode_to_apl(cp);
        // The missing character is also a character in its own right. When the source really holds
        // it the text stays clean; the same code standing in for something else does not.
        if (malformed || (code == DEFAULT_MISSING_CHARACTER && cp != AplToUnicodeTable[DEFAULT_MISSING_CHARACTER]))
            clean = false;
        destination[written++] = char(code);
    }
    if (size > 0) destination[written] = 0;
    *count = written;
    return clean;
}

// Writing stops at the first character that does not fit, so the text
// written is always a whole prefix.
size_t AplToUtf8String(const char* source, size_t n, char* destination, size_t size, size_t* needed) {
    size_t written = 0, total = 0;
    bool full = false;
    for (size_t i = 0; i < n; ++i) {
        // Converted one at a time because a character's UTF-8 length varies and no character may
        // be split at the end of the room.
        std::string character = apl_to_utf8(reinterpret_cast<const uint8_t*>(source + i), 1);
        // Counts characters that were not written too, without the terminator. A call with a size
        // of 0 therefore writes nothing and tells how many bytes are needed, to which the caller
        // adds 1.
        total += character.size();
        if (!full && written + character.size() + 1 <= size) {
            std::memcpy(destination + written, character.data(), character.size());
            written += character.size();
        } else {
            // Once set, later characters are skipped even if they are short enough to fit;
            // otherwise the output would have a gap in the middle.
            full = true;
        }
    }
    if (size > 0) destination[written] = 0;
    *needed = total;
    return written;
}

bool IsValidAplName(const char* name, bool allow_dot) {
    size_t n = std::strlen(name);
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        // The top bit is ignored, so a name passes or fails the same with or without it on its
        // characters.
        uint8_t c = uint8_t(name[i]) & CHAR_7_BITS;
        if (c == APL_DOLLAR_CODE) {
            // A dollar sign stands with the two characters after it, which are stepped over
            // unchecked; fewer than two remaining makes the name invalid. Such a group may also
            // open the name.
            if (i + 2 >= n) return false;
            i += 2;
            continue;
        }
        if (i == 0 ? is_name_start(c) : is_name_character(c)) continue;
        // A dot may be neither the first nor the last character.
        if (i > 0 && allow_dot && c == APL_POINT && i + 1 < n) continue;
        return false;
    }
    return true;
}

const char* FormatFloat(double d) {
    char text[FLOAT_TEXT_BYTES];
    double magnitude = std::fabs(d);
    std::string out;
    // Zero and magnitudes from 0.000001 to 1000000000 are written without an exponent; smaller and
    // larger ones take the E form.
    if (d == 0 || (magnitude >= NEAR_ZERO && magnitude <= FIXED_FORM_LIMIT)) {
        std::snprintf(text, sizeof text, "%.10f", d);
        out = text;
        // The decimal point stops the trimming, so zeros of the whole part survive:
        // "100.0000000000" becomes "100." and then "100", and "0.5000000000" becomes "0.5".
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
    } else {
        std::snprintf(text, sizeof text, "%.10E", d);
        std::string s = text;
        size_t e = s.find('E');
        // Mantissa and exponent are trimmed separately: 0.00000015 prints as "1.5000000000E-07"
        // and is reduced to "1.5" and "7", with a high minus put before the 7.
        std::string mantissa = s.substr(0, e);
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        if (mantissa.back() == '.') mantissa.pop_back();
        std::string exponent = s.substr(e + 1);
        bool negative = exponent[0] == '-';
        // Drops the sign, so the plus of "E+10" disappears and 15000000000 reads 1.5E10.
        exponent.erase(0, 1);
        // The minimum leaves at least one digit, even if all of them were zeros.
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        out = mantissa + "E" + (negative ? std::string(1, char(AplToAnsi(APL_HIGH_MINUS))) : "") + exponent;
    }
    // APL writes a negative number with the high minus, as "-" is a function there; it is put in
    // as its ANSI code to match the rest of the text.
    if (out[0] == '-') out[0] = char(AplToAnsi(APL_HIGH_MINUS));
    std::snprintf(float_text, sizeof float_text, "%s", out.c_str());
    return float_text;
}

}  // namespace kovawin
