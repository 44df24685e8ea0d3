// New result arrays of the system-function handlers.
#include "engine/sysfns/sysfn_results.h"

#include <vector>

#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"

namespace {

uint8_t* push_shaped(uint8_t type, uint64_t n, const uint64_t* shape, unsigned rank, Workspace* ws) {
    uint64_t* words = alloc_array(int64_t(n), 4 * rank, type, 0, ws);
    for (unsigned axis = 0; axis < rank; ++axis) *words++ = shape[axis];
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    return reinterpret_cast<uint8_t*>(words);
}

}  // namespace

uint8_t* new_result_array(uint8_t type, std::initializer_list<uint64_t> shape, Workspace* ws) {
    uint64_t n = 1;
    for (uint64_t length : shape) {
        if (length != 0 && n > UINT64_MAX / length) ws_full_error(ws);
        n *= length;
    }
    if (n > uint64_t(INT64_MAX)) ws_full_error(ws);
    return push_shaped(type, n, shape.begin(), unsigned(shape.size()), ws);
}

uint8_t* new_result_shaped_like(uint8_t type, uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    unsigned rank = array_rank(ws, b);
    std::vector<uint64_t> shape(array_shape(ws, b), array_shape(ws, b) + rank);
    return push_shaped(type, array_element_count(ws, b), shape.data(), rank, ws);
}
