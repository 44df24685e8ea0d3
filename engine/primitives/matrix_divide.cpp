// Matrix divide and inverse.
//
// The fast path keeps n work rows of 2n doubles, [A | B] side by side, and
// runs Gauss-Jordan elimination with scaled partial pivoting: the pivot of
// each column is the remaining entry largest relative to its row's
// magnitude in A.  A pivot that is not clearly above 1E¯13 of its row, or
// a value that is not finite, sends the whole division to the general path
// instead of giving a wrong or infinite answer.
//
// The general path works on W = [A with each column scaled | B] in 12-byte
// extended values: for each column it picks the remaining column of largest
// magnitude (singular when even that is within 1E¯13 of A's largest
// magnitude), brings its largest entry to the diagonal, and applies the
// Householder reflection that clears the column below the diagonal to every
// later column, B's included; back substitution then gives X, which is put
// back in the order of A's columns and unscaled.  Every failing extended
// operation is a DOMAIN ERROR.
#include "engine/primitives/matrix_divide.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/interrupts.h"
#include "engine/primitives/deal.h"
#include "engine/primitives/dispatch.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/extended_functions.h"
#include "engine/primitives/index_of.h"
#include "engine/primitives/shape.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"

namespace {

constexpr double SINGULARITY_FACTOR = 1E-13;
constexpr ExtendedValue EXTENDED_HALF = {0x3FFE, 0x80000000, 0};
// Bytes of one extended value in work storage.
constexpr uint64_t EXTENDED_BYTES = sizeof(ExtendedValue);
// Doubles the fast path's work area holds beyond its n rows of 2n.
constexpr uint64_t FAST_WORK_SPARE = 32;

// An argument taken as a matrix: a scalar is 1×1, a vector of m is m×1.
struct Matrix {
    uint64_t data;  // workspace offset of the first element
    uint8_t type;
    uint64_t rows;
    uint64_t columns;
    bool is_matrix;
};

Matrix matrix_of(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    unsigned rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    return {b + array_data_offset(ws, b), array_type(ws, b), rank == 0 ? 1 : shape[0], rank == 2 ? shape[1] : 1,
            rank == 2};
}

bool is_numeric(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// ------------------------------------------------------------ fast path

// Each loads a rows × columns matrix into the work rows at `to`, which
// skips `gap` doubles after each row.
void rows_bits_to_doubles(double* to, const uint64_t* bits, uint64_t rows, uint64_t columns, uint64_t gap) {
    for (uint64_t i = 0, e = 0; i < rows; ++i, to += gap)
        for (uint64_t j = 0; j < columns; ++j) *to++ = bool_element(bits, e++);
}
void rows_ints_to_doubles(double* to, const int64_t* from, uint64_t rows, uint64_t columns, uint64_t gap) {
    for (uint64_t i = 0; i < rows; ++i, to += gap)
        for (uint64_t j = 0; j < columns; ++j) *to++ = double(*from++);
}
void rows_copy_with_gap(double* to, const double* from, uint64_t rows, uint64_t columns, uint64_t gap) {
    for (uint64_t i = 0; i < rows; ++i, to += columns + gap, from += columns)
        std::memcpy(to, from, 8 * columns);
}
// Copies rows out of the work rows, whose source skips `gap` after each.
void rows_copy_out(double* to, const double* from, uint64_t rows, uint64_t columns, uint64_t gap) {
    for (uint64_t i = 0; i < rows; ++i, to += columns, from += columns + gap)
        std::memcpy(to, from, 8 * columns);
}

void load_rows(double* to, const Matrix& a, uint64_t gap, Workspace* ws) {
    switch (a.type) {
        case TYPE_BOOL: rows_bits_to_doubles(to, &ws_u64(ws, a.data), a.rows, a.columns, gap); return;
        case TYPE_INT: rows_ints_to_doubles(to, &ws_ref<int64_t>(ws, a.data), a.rows, a.columns, gap); return;
        default: rows_copy_with_gap(to, &ws_ref<double>(ws, a.data), a.rows, a.columns, gap); return;
    }
}

// Elimination on n rows of 2n doubles at `w`; `scale` has room for n
// row magnitudes.  0, ERR_DOMAIN (a pivot too small for its row, or a
// value that is not finite) or ERR_INTERRUPT.
int gauss_jordan(double* w, double* scale, uint64_t n) {
    uint64_t width = 2 * n;
    for (uint64_t i = 0; i < n; ++i) {
        scale[i] = 0;
        for (uint64_t j = 0; j < n; ++j) scale[i] = std::fmax(scale[i], std::fabs(w[i * width + j]));
    }
    for (uint64_t k = 0; k < n; ++k) {
        if (interrupt_pending()) return ERR_INTERRUPT;
        uint64_t pivot_row = k;
        double best = 0;
        for (uint64_t i = k; i < n; ++i) {
            double ratio = scale[i] > 0 ? std::fabs(w[i * width + k]) / scale[i] : 0;
            if (ratio > best) {
                best = ratio;
                pivot_row = i;
            }
        }
        if (!(best > SINGULARITY_FACTOR)) return ERR_DOMAIN;
        double* row = w + k * width;
        if (pivot_row != k) {
            std::swap_ranges(row, row + width, w + pivot_row * width);
            std::swap(scale[k], scale[pivot_row]);
        }
        double pivot = row[k];
        for (uint64_t j = k + 1; j < width; ++j) row[j] /= pivot;
        row[k] = 1;
        for (uint64_t i = 0; i < n; ++i) {
            double* other = w + i * width;
            double f = other[k];
            if (i == k || f == 0) continue;
            other[k] = 0;
            for (uint64_t j = k + 1; j < width; ++j) other[j] -= f * row[j];
        }
    }
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = n; j < width; ++j)
            if (!std::isfinite(w[i * width + j])) return ERR_DOMAIN;
    return 0;
}

// B⌹A for two n×n matrices in doubles: 0, or the ErrorCode of the reason
// the general path must take over (ERR_INTERRUPT: an interrupt).
int square_divide_fast(const Matrix& b, const Matrix& a, double* result, uint64_t work, uint64_t work_size,
                       Workspace* ws) {
    if (!a.is_matrix || !b.is_matrix || !is_numeric(a.type) || !is_numeric(b.type)) return ERR_RANK;
    uint64_t n = a.rows;
    if (a.columns != n || b.rows != n || b.columns != n) return ERR_LENGTH;
    if (work_size / 8 < 2 * n * n + n + FAST_WORK_SPARE) return ERR_WS_FULL;
    double* w = &ws_ref<double>(ws, work);
    load_rows(w, a, n, ws);
    load_rows(w + n, b, n, ws);
    if (int answer = gauss_jordan(w, w + 2 * n * n, n)) return answer;
    rows_copy_out(result, w + n, n, n, n);
    return 0;
}

// ------------------------------------------------------------ extended arithmetic

ExtendedValue x_times(const ExtendedValue& x, const ExtendedValue& y, Workspace* ws) {
    ext_a(ws) = x;
    ext_b(ws) = y;
    if (!extended_multiply(ws)) domain_error(ws);
    return ext_r(ws);
}

ExtendedValue x_plus(const ExtendedValue& x, const ExtendedValue& y, Workspace* ws) {
    ext_a(ws) = x;
    ext_b(ws) = y;
    extended_add(ws);
    return ext_r(ws);
}

ExtendedValue x_negated(ExtendedValue v) {
    if (!extended_is_zero(v)) v.sign_exponent ^= EXTENDED_SIGN;
    return v;
}

ExtendedValue x_minus(const ExtendedValue& x, const ExtendedValue& y, Workspace* ws) {
    return x_plus(x, x_negated(y), ws);
}

ExtendedValue x_over(const ExtendedValue& x, const ExtendedValue& y, Workspace* ws) {
    if (extended_is_zero(y)) domain_error(ws);
    ext_a(ws) = x;
    ext_b(ws) = y;
    if (!extended_divide(ws)) domain_error(ws);
    return ext_r(ws);
}

ExtendedValue x_magnitude(ExtendedValue v) {
    v.sign_exponent &= EXTENDED_EXPONENT_MASK;
    return v;
}

// Whether |x| < |y|: by exponent, then high word, then low word.
bool x_magnitude_below(const ExtendedValue& x, const ExtendedValue& y) {
    int ex = extended_biased_exponent(x), ey = extended_biased_exponent(y);
    if (ex != ey) return ex < ey;
    return extended_mantissa(x) < extended_mantissa(y);
}

ExtendedValue x_square_root(const ExtendedValue& v, Workspace* ws) {
    ext_a(ws) = v;
    ext_b(ws) = EXTENDED_HALF;
    extended_power(ws);
    return ext_r(ws);
}

// ------------------------------------------------------------ general path

// The free area above the heap top, taken from the bottom up.
struct WorkArea {
    uint64_t next;
    uint64_t limit;
};

uint64_t take_work_bytes(WorkArea& area, uint64_t bytes, Workspace* ws) {
    bytes = (bytes + 7) & ~uint64_t(7);
    if (area.limit - area.next < bytes) ws_full_error(ws);
    uint64_t at = area.next;
    area.next += bytes;
    return at;
}

uint64_t take_work_extended(WorkArea& area, uint64_t count, Workspace* ws) {
    if (count > (area.limit - area.next) / EXTENDED_BYTES) ws_full_error(ws);
    return take_work_bytes(area, EXTENDED_BYTES * count, ws);
}

// A run of extended values in work storage.
struct ExtendedRun {
    uint64_t base;
    Workspace* ws;
    ExtendedValue& operator[](uint64_t i) const { return ws_ref<ExtendedValue>(ws, base + EXTENDED_BYTES * i); }
};

// Position of the largest of `count` values of `run` (the first of equals).
uint64_t largest_extended(const ExtendedRun& run, uint64_t count) {
    uint64_t at = 0;
    for (uint64_t i = 1; i < count; ++i)
        if (x_magnitude_below(run[at], run[i])) at = i;
    return at;
}

ExtendedValue element_extended(const Matrix& a, uint64_t i, Workspace* ws) {
    element_to_extended(i, a.data, a.type, ws);
    return ext_r(ws);
}

// The work matrix W: m rows of n + p values.
struct WorkMatrix {
    ExtendedRun values;
    uint64_t width;
    ExtendedValue& at(uint64_t i, uint64_t j) const { return values[i * width + j]; }
};

void exchange_columns(const WorkMatrix& w, uint64_t rows, uint64_t j, uint64_t k) {
    for (uint64_t i = 0; i < rows; ++i) std::swap(w.at(i, j), w.at(i, k));
}

void exchange_rows(const WorkMatrix& w, uint64_t i, uint64_t k) {
    for (uint64_t j = 0; j < w.width; ++j) std::swap(w.at(i, j), w.at(k, j));
}

// Triangularises column k: pivoting, then the Householder reflection.
void reflect_column(const WorkMatrix& w, uint64_t k, uint64_t m, uint64_t n, const ExtendedRun& maxima,
                    uint64_t* permutation, const ExtendedValue& tolerance, Workspace* ws) {
    for (uint64_t j = k; j < n; ++j) {
        ExtendedValue largest = EXTENDED_ZERO;
        for (uint64_t i = k; i < m; ++i)
            if (x_magnitude_below(largest, w.at(i, j))) largest = x_magnitude(w.at(i, j));
        maxima[j - k] = largest;
    }
    uint64_t pivot = k + largest_extended(maxima, n - k);
    if (!x_magnitude_below(tolerance, maxima[pivot - k])) domain_error(ws);
    if (pivot != k) {
        exchange_columns(w, m, k, pivot);
        std::swap(permutation[k], permutation[pivot]);
    }
    uint64_t pivot_row = k;
    for (uint64_t i = k + 1; i < m; ++i)
        if (x_magnitude_below(w.at(pivot_row, k), w.at(i, k))) pivot_row = i;
    if (pivot_row != k) exchange_rows(w, k, pivot_row);

    ExtendedValue sigma = EXTENDED_ZERO;
    for (uint64_t i = k; i < m; ++i) sigma = x_plus(sigma, x_times(w.at(i, k), w.at(i, k), ws), ws);
    ExtendedValue s = x_square_root(sigma, ws);
    if (!extended_is_negative(w.at(k, k))) s = x_negated(s);
    ExtendedValue head = x_minus(w.at(k, k), s, ws);  // v's first component
    ExtendedValue beta = x_over(EXTENDED_ONE, x_minus(sigma, x_times(s, w.at(k, k), ws), ws), ws);
    for (uint64_t j = k + 1; j < w.width; ++j) {
        ExtendedValue dot = x_times(head, w.at(k, j), ws);
        for (uint64_t i = k + 1; i < m; ++i) dot = x_plus(dot, x_times(w.at(i, k), w.at(i, j), ws), ws);
        ExtendedValue f = x_times(beta, dot, ws);
        w.at(k, j) = x_minus(w.at(k, j), x_times(f, head, ws), ws);
        for (uint64_t i = k + 1; i < m; ++i) w.at(i, j) = x_minus(w.at(i, j), x_times(f, w.at(i, k), ws), ws);
    }
    w.at(k, k) = s;
}

void solve_general(const Matrix& b, const Matrix& a, double* x, Workspace* ws) {
    uint64_t m = a.rows, n = a.columns, p = b.columns;
    std::memset(x, 0, 8 * n * p);
    WorkArea area{ws->heap_top, ws->heap_top + free_work_bytes(ws)};
    uint64_t* permutation = &ws_u64(ws, take_work_bytes(area, 8 * n, ws));
    ExtendedRun scale{take_work_extended(area, n, ws), ws};
    ExtendedRun maxima{take_work_extended(area, m, ws), ws};
    if (m != 0 && n + p > (area.limit - area.next) / EXTENDED_BYTES / m) ws_full_error(ws);
    WorkMatrix w{{take_work_extended(area, m * (n + p), ws), ws}, n + p};

    // Row maxima, then each column's largest magnitude relative to them.
    ExtendedValue largest = EXTENDED_ZERO;
    for (uint64_t i = 0; i < m; ++i) {
        maxima[i] = EXTENDED_ZERO;
        for (uint64_t j = 0; j < n; ++j) {
            ExtendedValue v = x_magnitude(element_extended(a, i * n + j, ws));
            if (x_magnitude_below(maxima[i], v)) maxima[i] = v;
        }
        if (x_magnitude_below(largest, maxima[i])) largest = maxima[i];
    }
    for (uint64_t j = 0; j < n; ++j) {
        permutation[j] = j;
        scale[j] = EXTENDED_ZERO;
        for (uint64_t i = 0; i < m; ++i) {
            if (extended_is_zero(maxima[i])) continue;
            ExtendedValue relative = x_over(x_magnitude(element_extended(a, i * n + j, ws)), maxima[i], ws);
            if (x_magnitude_below(scale[j], relative)) scale[j] = relative;
        }
        // A column of zeros leaves A singular.
        if (extended_is_zero(scale[j])) domain_error(ws);
    }
    for (uint64_t i = 0; i < m; ++i) {
        for (uint64_t j = 0; j < n; ++j) w.at(i, j) = x_over(element_extended(a, i * n + j, ws), scale[j], ws);
        for (uint64_t q = 0; q < p; ++q) w.at(i, n + q) = element_extended(b, i * p + q, ws);
    }
    ExtendedValue tolerance = x_times(double_to_extended(SINGULARITY_FACTOR), largest, ws);

    for (uint64_t k = 0; k < n; ++k) {
        check_interrupt_within_line(ws);
        reflect_column(w, k, m, n, maxima, permutation, tolerance, ws);
    }

    // Back substitution, from the values already stored.
    for (uint64_t q = 0; q < p; ++q) {
        check_interrupt_within_line(ws);
        for (uint64_t k = n; k-- > 0;) {
            ExtendedValue sum = w.at(k, n + q);
            for (uint64_t j = k + 1; j < n; ++j)
                sum = x_minus(sum, x_times(w.at(k, j), double_to_extended(x[j * p + q]), ws), ws);
            x[k * p + q] = extended_to_double(x_over(sum, w.at(k, k), ws), ws);
        }
    }

    // Rows back in the order of A's columns, unscaled; W's storage holds
    // the solved rows meanwhile.
    double* solved = &ws_ref<double>(ws, w.values.base);
    std::memcpy(solved, x, 8 * n * p);
    for (uint64_t k = 0; k < n; ++k) {
        uint64_t j = permutation[k];
        for (uint64_t q = 0; q < p; ++q)
            x[j * p + q] = extended_to_double(x_over(double_to_extended(solved[k * p + q]), scale[j], ws), ws);
    }
}

// More than B⌹A takes above the heap top: the result, then the work area
// of the fast path or of the general one.  The holes in the heap are closed
// only when the room there may be smaller, so that the same path is taken
// as after closing them.  Each product is below an argument's count
// (A has no fewer rows than columns).
uint64_t divide_room(const Matrix& a, const Matrix& b) {
    uint64_t m = a.rows, n = a.columns, p = b.columns;
    uint64_t result = new_block_room(ARRAY_SHAPE + 16 + 8 * n * p);
    uint64_t fast = 8 * (2 * n * n + n + FAST_WORK_SPARE + 1);
    uint64_t general = 8 * n + EXTENDED_BYTES * (n + m + m * (n + p)) + 64;
    return result + HEAP_MARGIN + std::max(fast, general);
}

}  // namespace

void prim_matrix_divide(uint64_t, uint64_t, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    reject_nested_left(ws);
    if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    reject_axis(flags, descriptor, ws);
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS), right = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned b_rank = array_rank(ws, left), a_rank = array_rank(ws, right);
    if (a_rank > 2 || b_rank > 2) rank_error(ws);
    Matrix a = matrix_of(RIGHT_CURSOR_POS, ws);
    Matrix b = matrix_of(LEFT_CURSOR_POS, ws);
    if (a.rows != b.rows) length_error(ws);
    if (a.rows < a.columns) domain_error(ws);
    compact_heap_unless_room(divide_room(a, b), ws);

    AxisWords shape{};
    unsigned rank = 0;
    if (a_rank == 2) shape[rank++] = a.columns;
    if (b_rank == 2) shape[rank++] = b.columns;
    uint64_t count = alloc_shaped_result(TYPE_FLOAT, rank, shape.data(), ws);
    if (count == 0) return;

    uint64_t result = new_array_block(ws);
    double* x = &ws_ref<double>(ws, result + array_data_offset(ws, result));
    a = matrix_of(RIGHT_CURSOR_POS, ws);
    b = matrix_of(LEFT_CURSOR_POS, ws);
    int answer = square_divide_fast(b, a, x, ws->heap_top, free_work_bytes(ws), ws);
    if (answer == 0) return;
    if (answer == ERR_INTERRUPT) raise_interrupt_error(ws);
    solve_general(b, a, x, ws);
}

void prim_matrix_inverse(uint64_t, uint64_t right, uint64_t descriptor, uint32_t flags, Workspace* ws) {
    if (cursor_type(ws, RIGHT_CURSOR_POS) == TYPE_NESTED) domain_error(ws);
    reject_axis(flags, descriptor, ws);
    // The identity of A's order becomes the left argument, in the place of
    // the monadic placeholder item below it.
    unsigned rank = array_rank(ws, right);
    uint64_t order = rank == 0 ? 1 : array_shape(ws, right)[0];
    AxisWords shape{order, order};
    uint64_t count = shape_product(shape.data(), rank == 0 ? 0 : 2, ws);
    alloc_array(int64_t(count), rank == 0 ? 0 : 8, TYPE_INT, 0, ws);
    uint64_t identity = new_array_block(ws);
    std::memcpy(array_shape(ws, identity), shape.data(), rank == 0 ? 0 : 16);
    int64_t* ones = &ws_ref<int64_t>(ws, identity + array_data_offset(ws, identity));
    std::memset(ones, 0, 8 * count);
    for (uint64_t i = 0; i < order; ++i) ones[i * order + i] = 1;

    uint64_t placeholder = ws->stack_top + 16;
    ws_item(ws, placeholder).tag = TAG_OWNS | CLASS_ARRAY;
    adopt_block(placeholder, identity, ws);
    ws->stack_top += 16;
    cursor_init(CHAR_MASK_LEFT, LEFT_CURSOR_POS, placeholder + 8, ws);
    prim_matrix_divide(identity, cursor_array(ws, RIGHT_CURSOR_POS), descriptor, flags, ws);
}
