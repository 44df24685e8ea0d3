// Axis routines: from the axis fields of a function descriptor to axis
// indices of the right argument.  They only read the descriptor and the
// right argument; errors are AXIS ERROR, and RANK ERROR for a list of more
// axes than any array can have.
#include "engine/primitives/axis.h"

#include "engine/primitives/dispatch.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"

uint64_t resolve_axis(uint64_t number, Workspace* ws, uint64_t& extent) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, b);
    // Returning here, ahead of the range check, keeps `rank - 1` below from wrapping round, and it
    // means a scalar accepts whatever axis number was given.
    if (rank == 0) {
        extent = 1;
        return 0;
    }
    uint64_t index;
    if (number == 0) {
        index = argument_domain(ws) & EF_FIRST_AXIS ? 0 : rank - 1;
    } else {
        if (number > rank) axis_error(ws);
        index = number - 1;
    }
    extent = array_shape(ws, b)[index];
    return index;
}

uint64_t get_axis_argument(uint64_t& extent, uint32_t flags, uint64_t descriptor, Workspace* ws) {
    uint64_t number;
    // An axis list takes precedence over the descriptor's axis byte. Its first word is the count,
    // and the numbers follow in 8-byte words.
    if (uint64_t list = descriptor_axis_list(flags, ws)) {
        if (ws_u64(ws, list) != 1) axis_error(ws);
        number = ws_u64(ws, list + 8);
    } else {
        if (descriptor_fraction(ws, descriptor)) axis_error(ws);
        number = descriptor_axis(ws, descriptor);
    }
    return resolve_axis(number, ws, extent);
}

bool get_axis_info(uint64_t& count, int32_t& fraction, int64_t& axis, uint64_t& list, uint32_t flags,
                   uint64_t descriptor, Workspace* ws) {
    fraction = 0;
    list = descriptor_axis_list(flags, ws);
    if (list) {
        count = ws_u64(ws, list);
        if (count == 1) {
            axis = int64_t(ws_u64(ws, list + 8)) - 1;
        } else {
            // An empty list comes here too, so a caller seeing −1 must still allow for a count of
            // 0.
            fraction = -1;
        }
        return false;
    }
    axis = 0;
    uint8_t number = descriptor_axis(ws, descriptor);
    bool fractional = descriptor_fraction(ws, descriptor);
    // Number 0 means no axis only without the fraction flag. With it, the axis lies before the
    // first one, so `axis` becomes −1. `count` is not set when true is returned.
    if (number == 0 && !fractional) return true;
    fraction = fractional ? 1 : 0;
    axis = int64_t(number) - 1;
    count = 1;
    return false;
}

void parse_axis_list(uint64_t& first_axis, unsigned rank_field, uint64_t& count, uint32_t flags,
                     uint64_t (&axes)[MAX_RANK], uint64_t descriptor, Workspace* ws) {
    // `rank_field` holds four times the rank, so 12 stands for rank 3.
    uint64_t rank = rank_field / 4;
    if (uint64_t list = descriptor_axis_list(flags, ws)) {
        count = ws_u64(ws, list);
        if (count == 0) return;
        // This must come before the loop, since `axes` has room for only MAX_RANK entries.
        if (count > uint64_t(MAX_RANK)) rank_error(ws);
        uint64_t seen = 0;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t v = ws_u64(ws, list + 8 * (i + 1));
            if (v < 1 || v > rank) axis_error(ws);
            // One bit per axis records those already named. The range check above keeps the shift
            // within the word. For the list 2 1 2 the bits are 2, then 1, then 2 again, which is
            // an error.
            uint64_t bit = uint64_t(1) << (v - 1);
            if (seen & bit) axis_error(ws);
            seen |= bit;
            axes[i] = v - 1;
        }
        first_axis = axes[0];
        return;
    }
    if (descriptor_fraction(ws, descriptor)) axis_error(ws);
    uint8_t number = descriptor_axis(ws, descriptor);
    if (number == 0) {
        count = 0;
        return;
    }
    if (uint64_t(number) - 1 >= rank) axis_error(ws);
    first_axis = uint64_t(number) - 1;
    axes[0] = first_axis;
    count = 1;
}

uint64_t axis_stride(uint64_t axis, uint64_t slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, slot);
    unsigned rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    uint64_t n = 1;
    // For shape 2 3 4, axis 0 gives 12 and axis 2 gives 1.
    for (uint64_t i = axis + 1; i < rank; ++i) n *= shape[i];
    return n;
}
