// Integers out of arguments, with the tolerant whole-number rule for floats.
#include "engine/sysfns/native_arguments.h"

#include <cmath>
#include <cstring>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"

// Checks type, then rank, then index, and leaves `out` unwritten when one of these fails. Bits are
// unpacked, integers are copied as eight bytes, and floats must pass float_as_whole.
uint32_t get_indexed_integer(uint64_t array, int64_t& out, uint64_t index, Workspace* ws) {
    uint8_t type = array_type(ws, array);
    if (type != TYPE_BOOL && type != TYPE_INT && type != TYPE_FLOAT) return ERR_DOMAIN;
    unsigned rank = array_rank(ws, array);
    // A one-row matrix passes because its elements lie in storage just like a vector's, so `index`
    // counts along the columns.
    if (rank > 2 || (rank == 2 && array_shape(ws, array)[0] != 1)) return ERR_RANK;
    if (index >= array_element_count(ws, array)) return ERR_LENGTH;
    const uint8_t* data = array_data(ws, array);
    if (type == TYPE_BOOL) {
        out = bool_element(reinterpret_cast<const uint64_t*>(data), index);
        return ERR_NONE;
    }
    if (type == TYPE_INT) {
        std::memcpy(&out, data + 8 * index, 8);
        return ERR_NONE;
    }
    double value;
    std::memcpy(&value, data + 8 * index, 8);
    return float_as_whole(value, out) ? ERR_NONE : ERR_DOMAIN;
}
