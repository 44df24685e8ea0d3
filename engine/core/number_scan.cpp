// Number scanning: the look-ahead classification of a numeric run, the
// integer path, the general decimal path and the closing of the constant.
//
// The general path keeps the decimal mantissa (below 2^63) and exponent of
// each number because they decide the constant's type; the value is parsed
// from the number's full decimal text, so that every literal gives the
// nearest double however many digits it has.
#include "engine/core/number_scan.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/line_record.h"

namespace {

constexpr uint64_t MANTISSA_LIMIT = uint64_t(1) << 63;
constexpr unsigned EXPONENT_DIGIT_LIMIT = 400;
constexpr uint64_t INTEGER_LIMIT_TENTH = 922337203685477580;  // (2^63 − 1) ÷ 10
constexpr uint32_t NUMBER_BYTES = 8;

bool is_exponent_letter(uint8_t c) { return c == APL_EXPONENT_E || c == CHAR_SMALL_E; }

void store_big_endian(Workspace* ws, uint64_t pos, uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) ws_ref<uint8_t>(ws, pos + i) = uint8_t(v);
}
uint64_t load_big_endian(Workspace* ws, uint64_t pos) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | ws_ref<uint8_t>(ws, pos + i);
    return v;
}
uint64_t double_bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
double bits_double(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Where the numbers of one run go and how far they may reach.
struct RunWriter {
    LineWriter* line;    // null in the values-only mode
    uint64_t payload;    // first value
    uint64_t count;
    uint32_t flags;      // run flags
    uint64_t position;   // text offset of the run's first character, for the caret

    uint64_t end() const { return payload + count * NUMBER_BYTES; }
    bool short_counts_only() const { return line != nullptr && !line->long_form; }
};

// Errors of a token go through the tokeniser's error exit; in the
// values-only mode, where only running out of space can happen, through the
// general WS FULL raiser.
[[noreturn]] void run_error(RunWriter& r, uint32_t code, EventType event, Workspace* ws) {
    if (r.line) tokeniser_error(*r.line, code, event, r.position, ws);
    ws_full_error(ws);
}

uint8_t run_type(uint32_t flags) {
    if (flags & NF_FLOAT) return CONST_FLOAT;
    if (flags & NF_NOT_BOOLEAN) return CONST_INTEGER;
    return CONST_BOOLEAN;
}

// Writes the count and type byte after a payload of `payload_bytes` and
// adds the constant to the statement; in the values-only mode leaves count,
// type and start in the workspace instead.
void write_constant_tail(RunWriter& r, uint64_t payload_bytes, uint8_t type, Workspace* ws) {
    if (!r.line) {
        scan_count(ws) = r.count;
        scan_type(ws) = type;
        scan_payload(ws) = r.payload;
        return;
    }
    uint64_t pos = r.payload + payload_bytes;
    uint64_t tail;
    if (r.count < SHORT_COUNT_LIMIT) {
        ws_store<uint16_t>(ws, pos, uint16_t(r.count));
        tail = 2;
    } else {
        ws_store<uint32_t>(ws, pos, uint32_t(r.count));
        ws_store<uint16_t>(ws, pos + 4, STATEMENT_LONG_ESCAPE);
        tail = 6;
    }
    ws_ref<uint8_t>(ws, pos + tail) = type;
    append_token_bytes(*r.line, payload_bytes + tail + 1, ws);
}

// Converts the stored doubles to the run's type in place and ends the
// constant.
void close_numeric_constant(RunWriter& r, Workspace* ws) {
    if (r.count == 0) return;
    uint8_t type = run_type(r.flags);
    uint64_t payload_bytes = r.count * NUMBER_BYTES;
    if (type == CONST_INTEGER) {
        for (uint64_t i = 0; i < r.count; ++i) {
            uint64_t at = r.payload + i * NUMBER_BYTES;
            int64_t v = int64_t(bits_double(load_big_endian(ws, at)));
            store_big_endian(ws, at, uint64_t(v));
        }
    } else if (type == CONST_BOOLEAN) {
        uint64_t words = (r.count + 63) / 64;
        for (uint64_t w = 0; w < words; ++w) {
            uint64_t bits = 0;
            for (uint64_t k = 0; k < 64; ++k) {
                uint64_t i = w * 64 + k;
                if (i < r.count && ws_ref<uint8_t>(ws, r.payload + i * NUMBER_BYTES) != 0)
                    bits |= uint64_t(1) << (63 - k);
            }
            // Word w lands on values already read: its own first value lies
            // at 64 w × 8 bytes, at or past w × 8.
            store_big_endian(ws, r.payload + w * NUMBER_BYTES, bits);
        }
        payload_bytes = words * NUMBER_BYTES;
    }
    write_constant_tail(r, payload_bytes, type, ws);
}

// Room for one more value; the constant is closed before the error so that
// the record stays readable.
void ensure_number_room(RunWriter& r, Workspace* ws) {
    if (r.end() + NUMBER_BYTES + TOKEN_MARGIN < token_space_limit(ws)) return;
    close_numeric_constant(r, ws);
    run_error(r, ERR_WS_FULL, EVENT_WS_FULL, ws);
}

void count_stored_number(RunWriter& r, Workspace* ws) {
    ++r.count;
    if (r.count == SHORT_COUNT_LIMIT && r.short_counts_only()) {
        close_numeric_constant(r, ws);
        run_error(r, ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, ws);
    }
}

void store_scanned_number(RunWriter& r, double value, Workspace* ws) {
    ensure_number_room(r, ws);
    if (value == 0) value = 0.0;  // no negative zero
    store_big_endian(ws, r.end(), double_bits(value));
    count_stored_number(r, ws);
}

ScanOutcome finish_run(RunWriter& r, ScanEnd kind, uint8_t c, Workspace* ws) {
    close_numeric_constant(r, ws);
    return {kind, c};
}

// The integer path: false (nothing counted, the cursor untouched) when the
// run is not a run of 64-bit integers each led by at most one high minus.
// The integers are written in their final form: the type byte alone makes
// them a constant of type 7.
bool scan_integer_run(uint8_t first, CommandCursor& t, RunWriter& r, ScanOutcome& out, Workspace* ws) {
    CommandCursor c = t;
    uint8_t ch = first;
    uint64_t count = 0;
    for (;;) {
        bool negative = ch == APL_HIGH_MINUS;
        if (negative && !next_text_char(c, ch)) return false;
        if (!is_digit_char(ch)) return false;
        uint64_t v = 0;
        bool at_end = false;
        for (;;) {
            unsigned d = ch - APL_DIGIT_ZERO;
            if (v > INTEGER_LIMIT_TENTH || (v == INTEGER_LIMIT_TENTH && d > (negative ? 8u : 7u))) return false;
            v = v * 10 + d;
            if (!next_text_char(c, ch)) {
                at_end = true;
                break;
            }
            if (!is_digit_char(ch)) break;
        }
        if (r.payload + (count + 1) * NUMBER_BYTES + TOKEN_MARGIN >= token_space_limit(ws)) return false;
        if (count + 1 == SHORT_COUNT_LIMIT && r.short_counts_only()) {
            t = c;
            r.count = count;
            write_constant_tail(r, count * NUMBER_BYTES, CONST_INTEGER, ws);
            run_error(r, ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, ws);
        }
        store_big_endian(ws, r.payload + count * NUMBER_BYTES, negative ? uint64_t(0) - v : v);
        ++count;
        ScanEnd end = SCAN_NEXT_CHAR;
        if (at_end) {
            end = SCAN_TEXT_ENDED;
        } else if (is_blank_char(ch)) {
            if (skip_blanks(c)) {
                end = SCAN_TEXT_ENDED;
            } else {
                next_text_char(c, ch);
                if (is_digit_char(ch) || ch == APL_HIGH_MINUS) continue;
            }
        } else if (ch == APL_HIGH_MINUS) {
            return false;
        }
        t = c;
        r.count = count;
        r.flags = NF_NOT_BOOLEAN;
        write_constant_tail(r, count * NUMBER_BYTES, CONST_INTEGER, ws);
        out = {end, end == SCAN_NEXT_CHAR ? ch : uint8_t(0)};
        return true;
    }
}

}  // namespace

bool continues_number(uint8_t c) { return is_digit_char(c) || c == APL_POINT || c == APL_HIGH_MINUS; }

bool accumulate_digit(unsigned d, uint64_t& mantissa) {
    if (mantissa > (MANTISSA_LIMIT - 1 - d) / 10) return false;
    mantissa = mantissa * 10 + d;
    return true;
}

int32_t combine_exponent(int32_t typed, int32_t digit_exponent, uint32_t& flags) {
    int32_t sum = (flags & NF_NEGATIVE_EXPONENT ? -typed : typed) + digit_exponent;
    flags |= NF_FLOAT;
    if (sum < std::numeric_limits<int16_t>::min() || sum > std::numeric_limits<int16_t>::max())
        flags |= NF_EXPONENT_OVERFLOW;
    return sum;
}

uint8_t classify_numeric_run(const uint8_t* text, uint64_t length) {
    uint8_t type = CONST_BOOLEAN;
    bool at_start = true;
    bool seen_one = false;
    for (uint64_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (is_blank_char(c)) {
            at_start = true;
            seen_one = false;
            continue;
        }
        if (c == APL_HIGH_MINUS) {
            if (!at_start) return CONST_FLOAT;
            type = CONST_INTEGER;
            at_start = false;
            continue;
        }
        if (is_digit_char(c)) {
            unsigned d = c - APL_DIGIT_ZERO;
            if (d >= 2 || (seen_one && d <= 1)) type = CONST_INTEGER;
            if (d == 1) seen_one = true;
            at_start = false;
            continue;
        }
        if (c == APL_POINT) return CONST_FLOAT;
        if (is_exponent_letter(c) && i > 0 && is_digit_char(text[i - 1]) && i + 1 < length &&
            (text[i + 1] == APL_HIGH_MINUS || is_digit_char(text[i + 1])))
            return CONST_FLOAT;
        return type;
    }
    return type;
}

double decimal_to_extended(uint32_t& flags, uint64_t mantissa, int64_t exponent, std::string_view decimal,
                           Workspace* ws) {
    uint32_t high = uint32_t(mantissa >> 32);
    uint32_t low = uint32_t(mantissa);
    bool fits_int32 = high == 0 && (low < 0x80000000u || (low == 0x80000000u && (flags & NF_NEGATIVE)));
    if (!fits_int32 || (flags & NF_EXPONENT_OVERFLOW)) flags |= NF_FLOAT;
    if (mantissa > 1) flags |= NF_NOT_BOOLEAN;

    double value = 0;
    auto [end, ec] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // The decimal magnitude is about 10^(digits + exponent − 1): beyond
        // the doubles above, below them under.
        unsigned digits = 0;
        for (uint64_t m = mantissa; m != 0; m /= 10) ++digits;
        bool overflow = mantissa != 0 && int64_t(digits) + exponent > 0;
        value = overflow ? (flags & NF_NEGATIVE ? -DBL_MAX : DBL_MAX) : 0.0;
    }
    ext_r(ws) = double_to_extended(value);
    return value;
}

ScannedNumber scan_number(uint8_t c, uint32_t run_flags, CommandCursor& t, Workspace* ws) {
    ScannedNumber out{run_flags & NF_RUN_FLAGS, 0, false, 0};
    uint32_t& flags = out.flags;
    uint64_t mantissa = 0;
    int64_t exponent = 0;
    std::string decimal;
    auto stop = [&](uint8_t ch) {
        flags |= NF_STOPPED;
        out.next = ch;
    };
    auto take = [&](uint8_t& ch) {
        if (next_text_char(t, ch)) return true;
        out.at_end = true;
        return false;
    };

    for (;;) {
        if (c == APL_HIGH_MINUS) {
            bool digit_follows = t.left != 0 && (is_digit_char(t.text[0]) ||
                                                 (t.text[0] == APL_POINT && t.left >= 2 && is_digit_char(t.text[1])));
            if ((flags & NF_STARTED) || !digit_follows) {
                stop(c);
                break;
            }
            flags |= NF_NEGATIVE | NF_STARTED | NF_NOT_BOOLEAN;
            decimal += '-';
            take(c);
            continue;
        }
        if (c == APL_POINT) {
            if ((flags & NF_POINT) || (!(flags & NF_DIGIT) && (t.left == 0 || !is_digit_char(t.text[0])))) {
                stop(c);
                break;
            }
            flags |= NF_POINT | NF_STARTED | NF_FLOAT;
            decimal += '.';
            if (!take(c)) break;
            continue;
        }
        if (is_exponent_letter(c)) {
            uint64_t sign = t.left != 0 && t.text[0] == APL_HIGH_MINUS ? 1 : 0;
            if (!(flags & NF_DIGIT) || t.left <= sign || !is_digit_char(t.text[sign])) {
                out.next = c;  // the number ends before the letter, which begins a name
                break;
            }
            if (sign) {
                flags |= NF_NEGATIVE_EXPONENT;
                ++t.text;
                --t.left;
            }
            int32_t typed = 0;
            while (t.left != 0 && is_digit_char(t.text[0])) {
                unsigned d = *t.text++ - APL_DIGIT_ZERO;
                --t.left;
                if (unsigned(typed) < EXPONENT_DIGIT_LIMIT) typed = typed * 10 + int32_t(d);
                else flags |= NF_EXPONENT_OVERFLOW;
            }
            exponent = combine_exponent(typed, int32_t(exponent), flags);
            decimal += sign ? "e-" : "e";
            decimal += std::to_string(typed);
            // The exponent completes the number: a point or high minus after
            // it cannot continue it, anything else simply follows it.
            if (take(c)) {
                if (c == APL_POINT || c == APL_HIGH_MINUS) stop(c);
                else out.next = c;
            }
            break;
        }
        if (is_digit_char(c)) {
            unsigned d = c - APL_DIGIT_ZERO;
            flags |= NF_DIGIT | NF_STARTED;
            decimal += char('0' + d);
            if (d == 0 && !(flags & NF_SIGNIFICANT)) {
                if (flags & NF_POINT) --exponent;
            } else {
                flags |= NF_SIGNIFICANT;
                if (accumulate_digit(d, mantissa)) {
                    if (flags & NF_POINT) --exponent;
                } else if (!(flags & NF_POINT)) {
                    ++exponent;
                }
            }
            if (!take(c)) break;
            continue;
        }
        out.next = c;
        break;
    }
    if (flags & NF_STARTED) out.value = decimal_to_extended(flags, mantissa, exponent, decimal, ws);
    return out;
}

ScanOutcome scan_numeric_constant(uint8_t first, CommandCursor& t, LineWriter* line, uint64_t write_pos,
                                  Workspace* ws) {
    RunWriter r{line, line ? line->write_pos : write_pos, 0, 0, line ? line->token_start : 0};
    if (classify_numeric_run(t.text - 1, t.left + 1) == CONST_INTEGER) {
        ScanOutcome out;
        if (scan_integer_run(first, t, r, out, ws)) return out;
    }
    uint8_t c = first;
    for (;;) {
        ScannedNumber n = scan_number(c, r.flags, t, ws);
        r.flags = n.flags & NF_RUN_FLAGS;
        if (n.flags & NF_STOPPED) {
            if (n.flags & NF_STARTED) store_scanned_number(r, n.value, ws);
            return finish_run(r, SCAN_STRAY_CHAR, n.next, ws);
        }
        store_scanned_number(r, n.value, ws);
        if (n.at_end) return finish_run(r, SCAN_TEXT_ENDED, 0, ws);
        if (!is_blank_char(n.next)) return finish_run(r, SCAN_NEXT_CHAR, n.next, ws);
        if (skip_blanks(t)) return finish_run(r, SCAN_TEXT_ENDED, 0, ws);
        next_text_char(t, c);
        if (!continues_number(c)) return finish_run(r, SCAN_NEXT_CHAR, c, ws);
    }
}
