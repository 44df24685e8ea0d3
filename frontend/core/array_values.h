// Array values in the front end: the routines that make array records in
// caller-provided memory and read values out of them, the conversions of
// APL-code strings to and from ANSI and UTF-8 text, the check of an APL
// name and the display form of a float.
//
// Every record made here has 0 in its first four bytes, then its total
// bytes, its type word (type in the low byte, 4 × rank from bit 16), one
// shape word per axis and its data.  Results are interpreter error numbers:
// 0 success, 4 the room given is too small, 12 wrong type, 16 wrong rank,
// 20 index or length out of range, 68 no memory.  Indexes are 0-based;
// "character" means the APL character code.
//
// The readers trust the record's layout: they are given records that came
// through the link's checks or that this library made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kovawin {

// Type words of the common records.
inline constexpr uint32_t CHAR_VECTOR_WORD = 0x4000B;
inline constexpr uint32_t CHAR_MATRIX_WORD = 0x8000B;
inline constexpr uint32_t INT_VECTOR_WORD = 0x40007;
inline constexpr uint32_t INT_MATRIX_WORD = 0x80007;
inline constexpr uint32_t FLOAT_VECTOR_WORD = 0x40009;
inline constexpr uint32_t NESTED_VECTOR_WORD = 0x4000F;

// Failure values of GetArrayElement.
inline constexpr int32_t ELEMENT_BIT_OUT_OF_RANGE = 0xDEAF;
inline constexpr int32_t ELEMENT_NOT_FOUND = 0xDEAD;
inline constexpr int32_t ELEMENT_TYPE_UNKNOWN = 0xBEDE;
inline constexpr int32_t ELEMENT_CHARACTER_FOR_NUMBER = 0xCEDE;
inline constexpr int32_t ELEMENT_OUT_OF_32_BITS = 0xBADBAD;
inline constexpr int32_t ELEMENT_FRACTION = 0xFACE;
inline constexpr int32_t ELEMENT_NOT_NUMERIC = 0xFADE;
inline constexpr int32_t ELEMENT_NOT_CHARACTER = 0xFEED;
inline constexpr int32_t ELEMENT_WANTED_TYPE_UNKNOWN = 0xBEEF;

// The type word of a record (type in the low byte, 4 times the rank from
// bit 16).
uint32_t ArrayTypeWord(const uint8_t* rec);

// Makers.
int MakeEmptyMatrix(uint8_t* rec);
int MakeEmptyVector(uint8_t* rec);
int MakeBooleanScalar(uint8_t* rec, bool b);
int MakeIntegerScalar(uint8_t* rec, int32_t v);
int MakeIntegerPair(uint8_t* rec, int32_t a, int32_t b);
int MakeFloatScalar(uint8_t* rec, double d);
int MakeFloatVector(uint8_t* rec, const double* values, uint32_t n, uint32_t room);
int MakeCharVectorFromAnsi(uint8_t* rec, const char* text, uint32_t room);
int MakeCharVector(uint8_t* rec, const char* text, uint32_t room);

// Editing.
void StripLineEnds(uint8_t* rec, bool drop_all);
void SortNestedCharVectors(uint8_t* rec);

// Readers of text.
int ArrayToAnsiString(const uint8_t* rec, char* out, uint32_t max);
int ArrayToRawString(const uint8_t* rec, char* out, uint32_t max);
// The text in a new block (std::malloc) that the caller frees.
int ArrayToNewAnsiString(const uint8_t* rec, char** out);

// Readers of numbers.
int GetArrayInteger(const uint8_t* rec, int32_t* out, uint32_t i);
int GetArrayFloat(const uint8_t* rec, double* out, uint32_t i);
int GetMatrixInteger(const uint8_t* rec, int32_t* out, uint32_t row, uint32_t column);
int GetArrayIntegers(const uint8_t* rec, int32_t* out, uint32_t capacity, uint32_t* count);
int GetArrayFloats(const uint8_t* rec, double* out, uint32_t capacity, uint32_t* count);
int GetArraySingleInteger(const uint8_t* rec, int32_t* out);
int GetArrayBoolean(const uint8_t* rec, int32_t* out);
// The type of element i and its address; -1 when there is none.
int GetArrayElementPointer(uint32_t i, const uint8_t* rec, const uint8_t** address);
double GetArrayElementAsFloat(uint32_t i, const uint8_t* rec, bool* error);
int32_t GetArrayElement(uint32_t i, const uint8_t* rec, int wanted_type, bool* error);

// Text conversions.
char* AplToAnsiString(const char* source, char* destination, size_t size);
// APL-coded text (a name from a listing) in the host form the task's name
// operations take.
std::string AplToHost(const std::string& apl);
char* AnsiToAplString(const char* source, char* destination, size_t size);
bool Utf8ToAplString(const char* source, size_t length, char* destination, size_t size, size_t* count);
size_t AplToUtf8String(const char* source, size_t n, char* destination, size_t size, size_t* needed);

// Names and numbers.
bool IsValidAplName(const char* name, bool allow_dot);
// The display form of d in the ANSI APL font; valid until the next call.
const char* FormatFloat(double d);

}  // namespace kovawin
