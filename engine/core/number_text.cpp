// Number text: decimal digits of doubles and integers in APL characters.
//
// The digits of a double come from its exact decimal expansion (a double is
// m × 2^e, so its expansion is finite: at most 767 significant digits), made
// with a small base-10^9 integer.  Rounding to p digits is exact: a value
// more than half-way to the next p-digit number rounds up (away from zero,
// the sign being written apart); one exactly half-way, or below, rounds
// down, so 0.125 at two digits shows 0.12.
#include "engine/core/number_text.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/sysvars.h"
#include "engine/runtime/extended.h"

namespace {

constexpr uint32_t LIMB_BASE = 1000000000;
constexpr int LIMB_DIGITS = 9;
// 810 digits: room for the longest expansion of any double.
constexpr int MAX_LIMBS = 90;
// Largest factors that keep limb × factor + carry inside 64 bits.
constexpr uint32_t FIVE_TO_13 = 1220703125;
constexpr int FIVE_STEP = 13;
constexpr int TWO_STEP = 30;
// Fixed form is used for 0.d1…dp × 10^q from q = −3 (0.0001) up to q = p.
constexpr int LOWEST_FIXED_POSITION = -3;

// A non-negative integer in base 10^9, least significant limb first.
struct BigDecimal {
    uint32_t limb[MAX_LIMBS];
    int size;
};

void multiply_small(BigDecimal& n, uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < n.size; ++i) {
        uint64_t v = uint64_t(n.limb[i]) * factor + carry;
        n.limb[i] = uint32_t(v % LIMB_BASE);
        carry = v / LIMB_BASE;
    }
    while (carry) {
        n.limb[n.size++] = uint32_t(carry % LIMB_BASE);
        carry /= LIMB_BASE;
    }
}

// The significant digits of a positive finite double (values 0-9, most
// significant first, no trailing zeros) and its position q: the value is
// 0.d1d2… × 10^q.
struct DecimalDigits {
    uint8_t digit[MAX_LIMBS * LIMB_DIGITS];
    int count;
    int position;
};

void exact_digits(double x, DecimalDigits& out) {
    uint64_t bits = std::bit_cast<uint64_t>(x);
    int exponent_field = int(bits >> 52) & 0x7FF;
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e;
    if (exponent_field == 0) {
        e = -1074;
    } else {
        m |= uint64_t(1) << 52;
        e = exponent_field - 1075;
    }
    int shift = std::countr_zero(m);
    m >>= shift;
    e += shift;

    BigDecimal n{};
    n.limb[0] = uint32_t(m % LIMB_BASE);
    n.limb[1] = uint32_t(m / LIMB_BASE % LIMB_BASE);
    n.size = n.limb[1] ? 2 : 1;
    int decimal_scale = 0;
    if (e >= 0) {
        for (int left = e; left > 0; left -= TWO_STEP) multiply_small(n, uint32_t(1) << std::min(left, TWO_STEP));
    } else {
        // m × 2^e = m × 5^−e ÷ 10^−e.
        int left = -e;
        for (; left >= FIVE_STEP; left -= FIVE_STEP) multiply_small(n, FIVE_TO_13);
        uint32_t rest = 1;
        while (left-- > 0) rest *= 5;
        multiply_small(n, rest);
        decimal_scale = e;
    }

    int count = 0;
    uint32_t top = n.limb[n.size - 1];
    uint8_t top_digits[LIMB_DIGITS];
    int top_count = 0;
    do {
        top_digits[top_count++] = uint8_t(top % 10);
        top /= 10;
    } while (top);
    while (top_count) out.digit[count++] = top_digits[--top_count];
    for (int i = n.size - 2; i >= 0; --i) {
        uint32_t v = n.limb[i];
        for (int k = LIMB_DIGITS - 1; k >= 0; --k) {
            out.digit[count + k] = uint8_t(v % 10);
            v /= 10;
        }
        count += LIMB_DIGITS;
    }
    out.position = count + decimal_scale;
    while (out.digit[count - 1] == 0) --count;
    out.count = count;
}

// p digits after rounding; digits past the expansion are zeros.
struct RoundedDigits {
    uint8_t digit[ROUND_TRIP_PRECISION];
    int position;
    int significant;  // digits up to the last non-zero one (at least 1)
};

RoundedDigits round_digits(const DecimalDigits& d, int p) {
    RoundedDigits r{};
    r.position = d.position;
    for (int i = 0; i < p; ++i) r.digit[i] = i < d.count ? d.digit[i] : 0;
    // Trailing zeros are trimmed, so a 5 that is not the last digit has a
    // non-zero digit somewhere after it.
    bool up = d.count > p && (d.digit[p] > 5 || (d.digit[p] == 5 && d.count > p + 1));
    if (up) {
        int i = p - 1;
        while (i >= 0 && r.digit[i] == 9) r.digit[i--] = 0;
        if (i >= 0) {
            ++r.digit[i];
        } else {
            r.digit[0] = 1;
            ++r.position;
        }
    }
    r.significant = p;
    while (r.significant > 1 && r.digit[r.significant - 1] == 0) --r.significant;
    return r;
}

uint8_t digit_char(uint8_t d) { return uint8_t(APL_DIGIT_ZERO + d); }

size_t write_unsigned(uint64_t v, uint8_t* out) {
    uint8_t reversed[20];
    size_t n = 0;
    do {
        reversed[n++] = digit_char(uint8_t(v % 10));
        v /= 10;
    } while (v);
    for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

size_t write_zero(int p, NumberForm form, uint8_t* out) {
    size_t n = 0;
    out[n++] = APL_DIGIT_ZERO;
    if (form == NUMBER_FORM_EXPONENT) {
        if (p > 1) {
            out[n++] = APL_POINT;
            for (int i = 1; i < p; ++i) out[n++] = APL_DIGIT_ZERO;
        }
        out[n++] = APL_EXPONENT_E;
        out[n++] = APL_DIGIT_ZERO;
    }
    return n;
}

}  // namespace

size_t format_integer(int64_t v, uint8_t* out) {
    size_t n = 0;
    uint64_t magnitude = uint64_t(v);
    if (v < 0) {
        out[n++] = APL_HIGH_MINUS;
        magnitude = ~magnitude + 1;
    }
    return n + write_unsigned(magnitude, out + n);
}

namespace {

// Writes the positive or negative x, whose exact digits are `exact`, with
// p significant digits (1 to ROUND_TRIP_PRECISION).
size_t write_digits(bool negative, const DecimalDigits& exact, int p, NumberForm form, uint8_t* out, int* exponent) {
    size_t n = 0;
    if (negative) out[n++] = APL_HIGH_MINUS;
    RoundedDigits r = round_digits(exact, p);
    int q = r.position;

    if (form == NUMBER_FORM_EXPONENT || q < LOWEST_FIXED_POSITION || q > p) {
        out[n++] = digit_char(r.digit[0]);
        int last = form == NUMBER_FORM_EXPONENT ? p : r.significant;
        if (last > 1) {
            out[n++] = APL_POINT;
            for (int i = 1; i < last; ++i) out[n++] = digit_char(r.digit[i]);
        }
        out[n++] = APL_EXPONENT_E;
        int e = q - 1;
        if (e < 0) out[n++] = APL_HIGH_MINUS;
        n += write_unsigned(uint64_t(e < 0 ? -e : e), out + n);
        if (exponent) *exponent = e;
        return n;
    }
    if (q <= 0) {
        out[n++] = APL_DIGIT_ZERO;
        out[n++] = APL_POINT;
        for (int i = q; i < 0; ++i) out[n++] = APL_DIGIT_ZERO;
        for (int i = 0; i < r.significant; ++i) out[n++] = digit_char(r.digit[i]);
        return n;
    }
    for (int i = 0; i < q; ++i) out[n++] = digit_char(r.digit[i]);
    if (r.significant > q) {
        out[n++] = APL_POINT;
        for (int i = q; i < r.significant; ++i) out[n++] = digit_char(r.digit[i]);
    }
    return n;
}

// Whether the number text at `text` (APL characters) reads as exactly x.
bool reads_back_as(const uint8_t* text, size_t n, double x) {
    char ascii[NUMBER_TEXT_MAX];
    for (size_t i = 0; i < n; ++i)
        ascii[i] = text[i] == APL_HIGH_MINUS ? '-' : text[i] == APL_EXPONENT_E ? 'e' : char(text[i]);
    double back = 0;
    auto [end, ec] = std::from_chars(ascii, ascii + n, back);
    return ec == std::errc() && end == ascii + n && std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(x);
}

}  // namespace

size_t format_double(double x, int precision, NumberForm form, uint8_t* out, int* exponent) {
    int p = std::clamp(precision, 1, MAX_PRINT_PRECISION);
    if (exponent) *exponent = 0;
    if (!std::isfinite(x)) x = std::signbit(x) ? -DBL_MAX : DBL_MAX;
    if (x == 0) return write_zero(p, form, out);

    int64_t whole;
    if (form == NUMBER_FORM_CHOOSE && double_words_to_integer(x, whole) && whole != 0)
        return format_integer(whole, out);

    DecimalDigits exact;
    exact_digits(std::fabs(x), exact);
    return write_digits(x < 0, exact, p, form, out, exponent);
}

size_t format_double_round_trip(double x, uint8_t* out) {
    if (!std::isfinite(x)) x = std::signbit(x) ? -DBL_MAX : DBL_MAX;
    if (x == 0) return write_zero(1, NUMBER_FORM_CHOOSE, out);
    int64_t whole;
    if (double_words_to_integer(x, whole) && whole != 0) return format_integer(whole, out);
    DecimalDigits exact;
    exact_digits(std::fabs(x), exact);
    // A normal double's shortest text has at most 15 digits exactly when
    // its 15-digit rounding reads back (a 15-digit unit exceeds two of its
    // units in the last place), so the search starts there; a subnormal
    // has fewer digits of its own and is searched from one.
    int p = std::fabs(x) < DBL_MIN ? 1 : MAX_PRINT_PRECISION;
    for (;; ++p) {
        size_t n = write_digits(x < 0, exact, p, NUMBER_FORM_CHOOSE, out, nullptr);
        if (p == ROUND_TRIP_PRECISION || reads_back_as(out, n, x)) return n;
    }
}

void significant_digits(double x, int precision, uint8_t* digits, int& position) {
    int p = std::clamp(precision, 1, MAX_PRINT_PRECISION);
    DecimalDigits exact;
    exact_digits(std::fabs(x), exact);
    RoundedDigits r = round_digits(exact, p);
    std::memcpy(digits, r.digit, size_t(p));
    position = r.position;
}

int display_precision(Workspace* ws) {
    return (ws->state_flags & SF_TRANSIENT) ? MAX_PRINT_PRECISION : print_precision(ws);
}

int double_to_text(double x, NumberForm form, Workspace* ws) {
    int exponent;
    uint8_t* chars = text_buffer_chars(ws);
    size_t n = format_double(x, display_precision(ws), form, chars, &exponent);
    chars[n] = APL_BLANK;
    text_buffer_length(ws) = uint16_t(n);
    return exponent;
}

uint64_t append_formatted_number(int64_t v, uint64_t destination, Workspace* ws) {
    uint8_t* chars = text_buffer_chars(ws);
    size_t n = format_integer(v, chars);
    chars[n] = APL_BLANK;
    text_buffer_length(ws) = uint16_t(n);
    std::memcpy(ws_ptr(ws, destination), chars, n);
    return destination + n;
}
