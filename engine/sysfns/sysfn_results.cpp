// New result arrays of the system-function handlers.
#include "engine/sysfns/sysfn_results.h"

#include <cstring>
#include <vector>

#include "engine/core/arrays.h"
#include "engine/core/errors.h"
#include "engine/core/executor.h"
#include "engine/core/stack.h"
#include "engine/primitives/element_cursor.h"

namespace {

// The items a niladic call leaves on the operand stack below its value.
constexpr uint64_t NILADIC_CALL_ITEMS = 3;

}  // namespace

uint8_t* new_result_array(uint8_t type, std::initializer_list<uint64_t> shape, Workspace* ws) {
    uint64_t n = 1;
    for (uint64_t length : shape) {
        if (length != 0 && n > UINT64_MAX / length) ws_full_error(ws);
        n *= length;
    }
    if (n > uint64_t(INT64_MAX)) ws_full_error(ws);
    uint64_t* words = alloc_array(int64_t(n), 4 * unsigned(shape.size()), type, 0, ws);
    for (uint64_t length : shape) *words++ = length;
    return reinterpret_cast<uint8_t*>(words);
}

uint8_t* new_result_shaped_like(uint8_t type, uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    unsigned rank = array_rank(ws, b);
    std::vector<uint64_t> shape(array_shape(ws, b), array_shape(ws, b) + rank);
    uint64_t* words = alloc_array(int64_t(array_element_count(ws, b)), 4 * rank, type, 0, ws);
    for (uint64_t length : shape) *words++ = length;
    return reinterpret_cast<uint8_t*>(words);
}

int function_result(Workspace* ws) {
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return STATE_FUNCTION_RESULT;
}

int niladic_result(Workspace* ws) {
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    pop_into_result(ws);
    drop_items(NILADIC_CALL_ITEMS, ws);
    return STATE_SHIFT;
}

void new_char_vector_result(const uint8_t* chars, uint64_t n, Workspace* ws) {
    uint8_t* data = new_result_array(TYPE_CHAR, {n}, ws);
    if (n != 0) std::memcpy(data, chars, n);
}

void new_int_vector_result(const int64_t* values, uint64_t n, Workspace* ws) {
    uint8_t* data = new_result_array(TYPE_INT, {n}, ws);
    if (n != 0) std::memcpy(data, values, 8 * n);
}

void new_int_scalar_result(int64_t value, Workspace* ws) {
    uint8_t* data = new_result_array(TYPE_INT, {}, ws);
    std::memcpy(data, &value, 8);
}
