// The store of function-key texts and matrices that the interpreter sets
// and reads (engine requests 2014 and 2015), one for the whole program.
// Keys are numbered from 1: keys 1-15 are F1-F15, 16-30 Shift+F1-F15 and
// 31-45 Ctrl+F1-F15 (the texts of keyboard_tables.h, index key - 1).  Keys
// 1-15 may instead hold a character matrix whose rows the session window
// types one at a time; each such key has a row cursor.
//
// A stored text or matrix is replaced whole, so a reader on the GUI thread
// sees either the old or the new one while a worker stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovawin {

inline constexpr int FUNCTION_KEY_TEXT_LIMIT = 499;
// Room for the record that reading a key answers with.
inline constexpr size_t FUNCTION_KEY_RECORD_ROOM = 65536;

struct FunctionKeyMatrix {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<uint8_t> chars;   // row by row, APL character code
    std::vector<uint8_t> record;  // the record as received
};

// Status 0, 12 for a key out of range or a value that is not text, 68 when
// memory runs out.
int SetFunctionKey(int key, const uint8_t* record);
// Writes the key's matrix record, or its text as a character vector, into
// the buffer: 0, 4 when the buffer is too small, 12 for a key out of range.
int GetFunctionKey(int key, uint8_t* buffer, size_t size);

// The matrix of key 1-15, null when it has none.
std::shared_ptr<const FunctionKeyMatrix> FunctionKeyMatrixOf(int key);
// The row cursor of key 1-15: low seven bits the row, bit 7 set when the
// last step went backwards.  GUI thread only.
int& FunctionKeyCursor(int key);
inline constexpr int FUNCTION_KEY_BACKWARDS = 0x80;

// Empties the texts and matrices (a session starts).
void ClearFunctionKeys();

}  // namespace kovawin
