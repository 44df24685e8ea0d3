// Decimal fields: digit strings rounded for the column formatters and the
// routines that lay them down in a field.
#include "engine/primitives/decimal_fields.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/apl_chars.h"
#include "engine/core/number_text.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"

namespace {

// `position` stays as it is, because dropping zeros at the end does not move the decimal point.
void trim_trailing_zeros(DecimalNumber& d) {
    while (d.count > 0 && d.digit[d.count - 1] == 0) --d.count;
}

// Keeps the first `keep` digits, adding one unit in the last kept place
// when the first dropped digit is 5 or more.
void round_keeping(DecimalNumber& d, int64_t keep) {
    if (keep >= d.count) return;
    // The first digit lies at least one place below the rounding digit, so the value is under half
    // a unit: 0.05 to 0 decimals has `keep` −1 and becomes zero. A `keep` of 0 goes on, as the
    // first digit itself then decides.
    if (keep < 0) {
        d.count = 0;
        return;
    }
    bool up = d.digit[keep] >= 5;
    d.count = int(keep);
    if (up) {
        // The carry turns trailing nines into zeros. If it runs off the front, the number becomes
        // a single 1 one place higher: 9.96 to one decimal keeps 99, carries, and ends as digit 1
        // with position 2, which is 10. With `keep` 0 the same branch turns 0.5 into 1.
        int i = d.count - 1;
        while (i >= 0 && d.digit[i] == 9) d.digit[i--] = 0;
        if (i >= 0) {
            ++d.digit[i];
        } else {
            d.digit[0] = 1;
            d.count = 1;
            ++d.position;
        }
    }
    trim_trailing_zeros(d);
}

uint8_t digit_char(uint8_t d) { return uint8_t(APL_DIGIT_ZERO + d); }

Cell simple_cell(uint64_t b, uint8_t type, uint64_t i, Workspace* ws) {
    uint64_t data = b + array_data_offset(ws, b);
    switch (type) {
        case TYPE_BOOL: return {CELL_INTEGER, bool_element(&ws_u64(ws, data), i), 0, 0, 0};
        case TYPE_INT: return {CELL_INTEGER, ws_load<int64_t>(ws, data + 8 * i), 0, 0, 0};
        case TYPE_FLOAT: return {CELL_FLOAT, 0, ws_load<double>(ws, data + 8 * i), 0, 0};
        case TYPE_CHAR: return {CELL_TEXT, 0, 0, data + i, 1};
        default: domain_error(ws);
    }
}

}  // namespace

void decimal_of_double(double x, DecimalNumber& d, int precision) {
    // The sign is taken before an infinity is replaced by the positive DBL_MAX, which would lose
    // it. Negative zero counts as negative.
    d.negative = std::signbit(x) && !std::isnan(x);
    if (!std::isfinite(x)) x = DBL_MAX;
    if (x == 0) {
        d.count = 0;
        d.position = 0;
        return;
    }
    d.count = std::clamp(precision, 1, MAX_PRINT_PRECISION);
    significant_digits(x, d.count, d.digit, d.position);
    trim_trailing_zeros(d);
}

void decimal_of_integer(int64_t v, DecimalNumber& d) {
    d.negative = v < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit in
    // int64_t.
    uint64_t m = d.negative ? ~uint64_t(v) + 1 : uint64_t(v);
    uint8_t reversed[DECIMAL_DIGITS_MAX];
    int n = 0;
    while (m) {
        reversed[n++] = uint8_t(m % 10);
        m /= 10;
    }
    for (int i = 0; i < n; ++i) d.digit[i] = reversed[n - 1 - i];
    d.count = n;
    // Set from the full digit count, before trimming: 1200 keeps the digits 1 2 with position 4.
    // Zero yields no digits and position 0.
    d.position = n;
    trim_trailing_zeros(d);
}

void round_to_decimals(DecimalNumber& d, int64_t decimals) {
    if (d.count == 0) return;
    // `position` digits stand before the point, so 12.345 to 1 decimal keeps 3 digits, and to −1
    // decimals keeps 1, giving 10.
    round_keeping(d, int64_t(d.position) + decimals);
}

void round_to_significant(DecimalNumber& d, int digits) { round_keeping(d, digits); }

void put_unsigned(uint64_t v, int min_digits, FieldWriter& out) {
    int n = 0;
    // The body runs at least once, so 0 still yields a digit; 5 with `min_digits` 2 gives 05.
    do {
        out.put(digit_char(uint8_t(v % 10)));
        v /= 10;
        ++n;
    } while (v || n < min_digits);
}

void put_fixed(const DecimalNumber& d, int64_t decimals, const FixedStyle& style, FieldWriter& out) {
    // Decimal place k, from 0, is digit `position + k`. For 0.05 the position is −1, so place 0
    // reads index −1, which gives 0, and place 1 reads the 5.
    for (int64_t k = decimals - 1; k >= 0 && !out.overflow; --k) out.put(digit_char(decimal_digit(d, d.position + k)));
    if (decimals > 0 || style.point_always) out.put(style.point);
    int64_t integers = decimal_integer_digits(d);
    if (integers == 0) {
        if (style.leading_zero) out.put(APL_DIGIT_ZERO);
        return;
    }
    for (int64_t i = integers - 1, placed = 0; i >= 0 && !out.overflow; --i, ++placed) {
        // `placed` counts digits from the units up, so the separator goes in only when another
        // digit follows to its left: 123456 gets one, not two.
        if (style.group && placed > 0 && placed % 3 == 0) out.put(style.group);
        out.put(digit_char(decimal_digit(d, i)));
    }
}

void put_mantissa(const DecimalNumber& d, int64_t digits, uint8_t point, FieldWriter& out) {
    for (int64_t k = digits - 1; k >= 1 && !out.overflow; --k) out.put(digit_char(decimal_digit(d, k)));
    if (digits > 1) out.put(point);
    out.put(digit_char(decimal_digit(d, 0)));
}

Cell read_cell(uint64_t b, uint64_t i, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    if (type != TYPE_NESTED) return simple_cell(b, type, i, ws);
    uint64_t item = nested_item(ws, b, i);
    uint8_t item_type = array_type(ws, item);
    // This comes before the element is read, so `simple_cell` below never meets a nested item.
    if (array_rank(ws, item) > 1 || item_type == TYPE_NESTED) domain_error(ws);
    uint64_t n = array_element_count(ws, item);
    // Text may have any length, including none, whereas a numeric item must hold exactly one
    // element, though a one-element vector will do.
    if (item_type == TYPE_CHAR) return {CELL_TEXT, 0, 0, item + array_data_offset(ws, item), n};
    if (n != 1) domain_error(ws);
    return simple_cell(item, item_type, 0, ws);
}

void decimal_of_cell(const Cell& c, DecimalNumber& d) {
    if (c.kind == CELL_INTEGER) decimal_of_integer(c.integer, d);
    else decimal_of_double(c.real, d);
}
