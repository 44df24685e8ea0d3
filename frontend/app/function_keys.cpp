// Function-key texts and matrices.
#include "frontend/app/function_keys.h"

#include <cstring>
#include <mutex>
#include <string>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "frontend/app/keyboard_tables.h"

namespace kovawin {

namespace {

// The high half of a type word is the byte size of the shape, four bytes per dimension: 8 for a
// matrix, 4 for a vector, 0 for a scalar. The character data therefore starts that many bytes
// after RECORD_SHAPE.
constexpr uint32_t CHAR_MATRIX_TYPE_WORD = RECORD_CHAR | (4u * 2) << 16;
constexpr uint32_t CHAR_VECTOR_TYPE_WORD = RECORD_CHAR | (4u * 1) << 16;
constexpr uint32_t CHAR_SCALAR_TYPE_WORD = RECORD_CHAR;

std::mutex matrix_lock;
std::shared_ptr<const FunctionKeyMatrix> matrices[FUNCTION_KEYS];
int cursors[FUNCTION_KEYS];

// Copies the bytes rather than casting the pointer, so a record need not be aligned.
uint32_t word_at(const uint8_t* record, unsigned at) {
    uint32_t w;
    std::memcpy(&w, record + at, sizeof w);
    return w;
}

// Takes a key from 1 to 15, unchecked; null removes the matrix. Readers that already hold the old
// one keep it alive through their shared pointer.
void store_matrix(int key, std::shared_ptr<const FunctionKeyMatrix> matrix) {
    std::lock_guard<std::mutex> hold(matrix_lock);
    matrices[key - 1] = std::move(matrix);
}

}  // namespace

int SetFunctionKey(int key, const uint8_t* record) {
    uint32_t total = word_at(record, RECORD_TOTAL);
    uint32_t type = word_at(record, RECORD_TYPE);
    if (key >= 1 && key <= FUNCTION_KEYS && type == CHAR_MATRIX_TYPE_WORD) {
        auto matrix = std::make_shared<FunctionKeyMatrix>();
        matrix->rows = word_at(record, RECORD_SHAPE);
        matrix->columns = word_at(record, RECORD_SHAPE + 4);
        // Checked before anything is stored, so a refused matrix leaves the key as it was. The
        // product is taken in 64 bits: 65536 rows by 65536 columns would wrap to 0 in 32.
        if (RECORD_SHAPE + 8 + uint64_t(matrix->rows) * matrix->columns > total) return 12;
        const uint8_t* data = record + RECORD_SHAPE + 8;
        matrix->chars.assign(data, data + size_t(matrix->rows) * matrix->columns);
        matrix->record.assign(record, record + total);
        // A matrix displaces two texts, the key's own and the Shift one: for key 3, indexes 2 and
        // 17.
        SetFunctionKeyText(key - 1, {});
        SetFunctionKeyText(key - 1 + FUNCTION_KEYS, {});
        store_matrix(key, std::move(matrix));
        cursors[key - 1] = 0;
        return 0;
    }
    std::string text;
    if (type == CHAR_VECTOR_TYPE_WORD || type == CHAR_SCALAR_TYPE_WORD) {
        uint32_t n = type == CHAR_SCALAR_TYPE_WORD ? 1 : word_at(record, RECORD_SHAPE);
        const uint8_t* data = record + RECORD_SHAPE + (type == CHAR_SCALAR_TYPE_WORD ? 0 : 4);
        // Text beyond the limit is cut without an error.
        for (uint32_t i = 0; i < n && text.size() < FUNCTION_KEY_TEXT_LIMIT; ++i)
            text.push_back(static_cast<char>(AplToAnsi(data[i])));
    } else {
        return 12;
    }
    if (key < 1 || key > FUNCTION_KEY_TEXTS) return 12;
    // Only keys 1-15 have a matrix slot; text for a Shift or Ctrl key leaves the matrices alone.
    if (key <= FUNCTION_KEYS) store_matrix(key, nullptr);
    SetFunctionKeyText(key - 1, std::move(text));
    return 0;
}

int GetFunctionKey(int key, uint8_t* buffer, size_t size) {
    if (key < 1 || key > FUNCTION_KEY_TEXTS) return 12;
    if (auto matrix = FunctionKeyMatrixOf(key)) {
        if (matrix->record.size() >= size) return 4;
        std::memcpy(buffer, matrix->record.data(), matrix->record.size());
        return 0;
    }
    auto text = FunctionKeyText(key - 1);
    // A key without text answers as an empty vector with status 0.
    size_t n = text ? text->size() : 0;
    uint32_t total = static_cast<uint32_t>(RECORD_SHAPE + 4 + n);
    if (total > size) return 4;
    std::memset(buffer, 0, RECORD_SHAPE + 4);
    std::memcpy(buffer + RECORD_TOTAL, &total, 4);
    std::memcpy(buffer + RECORD_TYPE, &CHAR_VECTOR_TYPE_WORD, 4);
    uint32_t length = static_cast<uint32_t>(n);
    std::memcpy(buffer + RECORD_SHAPE, &length, 4);
    for (size_t i = 0; i < n; ++i) buffer[RECORD_SHAPE + 4 + i] = AnsiToApl(static_cast<uint8_t>((*text)[i]));
    return 0;
}

std::shared_ptr<const FunctionKeyMatrix> FunctionKeyMatrixOf(int key) {
    if (key < 1 || key > FUNCTION_KEYS) return nullptr;
    std::lock_guard<std::mutex> hold(matrix_lock);
    // The pointer is copied under the lock, so the caller's matrix outlives a later replacement.
    return matrices[key - 1];
}

int& FunctionKeyCursor(int key) { return cursors[key - 1]; }

// Row cursors keep their values here; storing a matrix sets its key's cursor back to 0.
void ClearFunctionKeys() {
    ClearFunctionKeyTexts();
    std::lock_guard<std::mutex> hold(matrix_lock);
    for (auto& m : matrices) m.reset();
}

}  // namespace kovawin
