// Decode and encode.  Rows of the left argument and columns of the right
// are walked by streams: an index into the argument's data that moves by a
// fixed step at each read (0 on a length-1 axis, which is so repeated), so
// no row or column is copied.  Nothing is allocated once the result is, so
// data offsets taken then hold to the end.
#include "engine/primitives/decode_encode.h"

#include <cstring>

#include "engine/core/interrupts.h"
#include "engine/primitives/deal.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/scalar_kernels.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"

namespace {

// A walk along one row or column of an argument.
struct Stream {
    uint64_t data;  // workspace offset of the argument's first element
    uint8_t type;
    uint64_t index;
    int64_t step;
};

Stream stream_over(uint64_t cursor, uint64_t index, int64_t step, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    return {b + array_data_offset(ws, b), array_type(ws, b), index, step};
}

// The Boolean or integer element at the stream's index; the index moves on.
int64_t stream_next_integer(Stream& s, Workspace* ws) {
    int64_t v = s.type == TYPE_BOOL ? int64_t(bool_element(&ws_u64(ws, s.data), s.index))
                                    : ws_load<int64_t>(ws, s.data + 8 * s.index);
    s.index += uint64_t(s.step);
    return v;
}

// The same element as an extended value.
ExtendedValue stream_next_extended(Stream& s, Workspace* ws) {
    element_to_extended(s.index, s.data, s.type, ws);
    s.index += uint64_t(s.step);
    return ext_r(ws);
}

ExtendedValue extended_times(const ExtendedValue& x, const ExtendedValue& y, Workspace* ws) {
    ext_a(ws) = x;
    ext_b(ws) = y;
    if (!extended_multiply(ws)) domain_error(ws);
    return ext_r(ws);
}

ExtendedValue extended_plus(const ExtendedValue& x, const ExtendedValue& y, Workspace* ws) {
    ext_a(ws) = x;
    ext_b(ws) = y;
    extended_add(ws);
    return ext_r(ws);
}

bool is_float_argument(uint64_t cursor, Workspace* ws) { return cursor_type(ws, cursor) == TYPE_FLOAT; }

void check_arguments(uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_axis(flags, descriptor, ws);
    reject_nested_left(ws);
    if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
}

// Allocates the result of `shape` and sets the result cursor over it;
// returns its first data byte.
uint64_t alloc_result(uint8_t type, const AxisWords& shape, unsigned rank, Workspace* ws) {
    uint64_t count = shape_product(shape.data(), rank, ws);
    uint64_t* at = alloc_array(int64_t(count), 4 * rank, type, 0, ws);
    std::memcpy(at, shape.data(), 8 * uint64_t(rank));
    cursor_init_result(ws);
    uint64_t b = new_array_block(ws);
    return b + array_data_offset(ws, b);
}

uint64_t product(const uint64_t* lengths, unsigned n) {
    uint64_t p = 1;
    for (unsigned i = 0; i < n; ++i) p *= lengths[i];
    return p;
}

// ------------------------------------------------------------ decode

struct DecodeShape {
    uint64_t rows;     // vectors along the left argument's last axis
    uint64_t columns;  // vectors along the right argument's first axis
    uint64_t n;        // the left argument's last axis (1 for a scalar)
    uint64_t m;        // the right argument's first axis (1 for a scalar)
    uint64_t length;   // digits combined
    bool empty;        // either argument empty
};

// One element of an integer result; false when it overflowed.
bool decode_integer(Stream x, Stream y, uint64_t length, int64_t& v, Workspace* ws) {
    v = stream_next_integer(y, ws);
    for (uint64_t k = 1; k < length; ++k) {
        if (mul_check_overflow(&v, stream_next_integer(x, ws))) return false;
        if (add_check_overflow(&v, stream_next_integer(y, ws))) return false;
    }
    return true;
}

double decode_float(Stream x, Stream y, uint64_t length, Workspace* ws) {
    ExtendedValue v = stream_next_extended(y, ws);
    for (uint64_t k = 1; k < length; ++k) {
        v = extended_times(v, stream_next_extended(x, ws), ws);
        v = extended_plus(v, stream_next_extended(y, ws), ws);
    }
    return extended_to_double(v, ws);
}

// Fills the result; false when an integer overflowed.
bool decode_into(uint64_t out, bool integer, const DecodeShape& s, Workspace* ws) {
    int64_t x_step = s.n == 1 ? 0 : 1;
    int64_t y_step = s.m == 1 ? 0 : int64_t(s.columns);
    uint64_t j = 0;
    for (uint64_t r = 0; r < s.rows; ++r) {
        for (uint64_t c = 0; c < s.columns; ++c, ++j) {
            check_interrupt_within_line(ws);
            // The first radix of each row plays no part.
            Stream x = stream_over(LEFT_CURSOR_POS, r * s.n + uint64_t(x_step), x_step, ws);
            Stream y = stream_over(RIGHT_CURSOR_POS, c, y_step, ws);
            if (integer) {
                int64_t v;
                if (!decode_integer(x, y, s.length, v, ws)) return false;
                ws_store<int64_t>(ws, out + 8 * j, v);
            } else {
                ws_store<double>(ws, out + 8 * j, decode_float(x, y, s.length, ws));
            }
        }
    }
    return true;
}

// ------------------------------------------------------------ encode

struct EncodeShape {
    uint64_t rows;     // L: digits per value
    uint64_t columns;  // C: radix columns
    uint64_t values;   // V: elements of the right argument
};

// The digits of one value in one radix column; false when an integer
// overflowed.
bool encode_integer(Stream radix, int64_t v, uint64_t out, uint64_t stride, uint64_t rows, Workspace* ws) {
    for (uint64_t d = rows; d-- > 0;) {
        int64_t r = stream_next_integer(radix, ws);
        int64_t digit = v;
        if (r == 0) {
            v = 0;
        } else if (v != 0) {
            digit = r;
            if (int_residue_kernel(&digit, v, ws) != 0) return false;
            if (d != 0) {
                if (subtract_check_overflow(&v, digit)) return false;
                if (r == -1 && v == INT64_MIN) return false;
                v /= r;
            }
        }
        ws_store<int64_t>(ws, out + 8 * stride * d, digit);
    }
    return true;
}

void encode_float(Stream radix, ExtendedValue v, uint64_t out, uint64_t stride, uint64_t rows, Workspace* ws) {
    for (uint64_t d = rows; d-- > 0;) {
        ExtendedValue r = stream_next_extended(radix, ws);
        ExtendedValue digit = v;
        if (extended_is_zero(r)) {
            v = EXTENDED_ZERO;
        } else if (!extended_is_zero(v)) {
            ext_a(ws) = r;
            ext_b(ws) = v;
            extended_residue(ws);
            digit = ext_r(ws);
            if (d != 0) {
                // The next value from the operands the residue kept.
                ExtendedValue negated = digit;
                if (!extended_is_zero(negated)) negated.sign_exponent ^= EXTENDED_SIGN;
                ext_a(ws) = extended_plus(ext_residue_value(ws), negated, ws);
                ext_b(ws) = ext_residue_modulus(ws);
                if (!extended_divide(ws)) domain_error(ws);
                v = ext_r(ws);
            }
        }
        ws_store<double>(ws, out + 8 * stride * d, extended_to_double(digit, ws));
    }
}

bool encode_into(uint64_t out, bool integer, const EncodeShape& s, Workspace* ws) {
    uint64_t stride = s.columns * s.values;
    for (uint64_t j = 0; j < s.columns; ++j) {
        for (uint64_t i = 0; i < s.values; ++i) {
            check_interrupt_within_line(ws);
            // Digits from the least significant radix, the last row, up.
            Stream radix = stream_over(LEFT_CURSOR_POS, (s.rows - 1) * s.columns + j, -int64_t(s.columns), ws);
            Stream value = stream_over(RIGHT_CURSOR_POS, i, 0, ws);
            uint64_t at = out + 8 * (j * s.values + i);
            if (integer) {
                if (!encode_integer(radix, stream_next_integer(value, ws), at, stride, s.rows, ws)) return false;
            } else {
                encode_float(radix, stream_next_extended(value, ws), at, stride, s.rows, ws);
            }
        }
    }
    return true;
}

}  // namespace

void prim_decode(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    check_arguments(descriptor, flags, ws);
    unsigned x_rank = array_rank(ws, left), y_rank = array_rank(ws, right);
    const uint64_t* x_shape = array_shape(ws, left);
    const uint64_t* y_shape = array_shape(ws, right);
    DecodeShape s;
    s.n = x_rank == 0 ? 1 : x_shape[x_rank - 1];
    s.m = y_rank == 0 ? 1 : y_shape[0];
    if (s.n != s.m && s.n != 1 && s.m != 1) length_error(ws);
    s.length = s.n == 1 ? s.m : s.n;
    s.empty = array_element_count(ws, left) == 0 || array_element_count(ws, right) == 0;

    AxisWords shape{};
    unsigned x_kept = x_rank == 0 ? 0 : x_rank - 1;
    unsigned y_kept = y_rank == 0 ? 0 : y_rank - 1;
    if (x_kept + y_kept > MAX_RANK) system_limit_error_8(ws);
    std::memcpy(shape.data(), x_shape, 8 * uint64_t(x_kept));
    std::memcpy(shape.data() + x_kept, y_shape + 1, 8 * uint64_t(y_kept));
    s.rows = product(x_shape, x_kept);
    s.columns = product(y_shape + 1, y_kept);
    unsigned rank = x_kept + y_kept;

    bool integer = !is_float_argument(LEFT_CURSOR_POS, ws) && !is_float_argument(RIGHT_CURSOR_POS, ws);
    for (;;) {
        uint64_t out = alloc_result(integer ? TYPE_INT : TYPE_FLOAT, shape, rank, ws);
        uint64_t count = cursor_at(ws, RESULT_CURSOR_POS).count;
        if (count == 0) return;
        if (s.empty) {
            std::memset(ws_ptr(ws, out), 0, 8 * count);
            return;
        }
        if (decode_into(out, integer, s, ws)) return;
        restart_in_float(ws);
        integer = false;
    }
}

void prim_encode(uint64_t left, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    check_arguments(descriptor, flags, ws);
    unsigned x_rank = array_rank(ws, left), y_rank = array_rank(ws, right);
    if (x_rank + y_rank > MAX_RANK) system_limit_error_8(ws);
    AxisWords shape{};
    std::memcpy(shape.data(), array_shape(ws, left), 8 * uint64_t(x_rank));
    std::memcpy(shape.data() + x_rank, array_shape(ws, right), 8 * uint64_t(y_rank));
    EncodeShape s;
    s.rows = x_rank == 0 ? 1 : shape[0];
    s.columns = x_rank == 0 ? 1 : product(shape.data() + 1, x_rank - 1);
    s.values = array_element_count(ws, right);
    unsigned rank = x_rank + y_rank;

    bool integer = !is_float_argument(LEFT_CURSOR_POS, ws) && !is_float_argument(RIGHT_CURSOR_POS, ws);
    for (;;) {
        uint64_t out = alloc_result(integer ? TYPE_INT : TYPE_FLOAT, shape, rank, ws);
        if (cursor_at(ws, RESULT_CURSOR_POS).count == 0) return;
        if (encode_into(out, integer, s, ws)) return;
        restart_in_float(ws);
        integer = false;
    }
}
