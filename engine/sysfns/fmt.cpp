// ⎕FMT: the phrase parser, the two-pass layout and the phrase writers.
//
// The pattern is copied out of the workspace and parsed once into phrase
// records (texts are kept as ranges of that copy).  The first pass walks
// the phrases, again from the start of the pattern until every column has
// had its data phrase, and records where each data field and each text
// goes; the largest position reached is the row width.  The second pass
// writes each placement into every row of the blank result.  A field is
// built right to left in a scratch buffer of its own width, then copied
// into the row right- or left-justified over its background.
#include "engine/sysfns/fmt.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/number_text.h"
#include "engine/primitives/decimal_fields.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"

namespace {

constexpr uint8_t letter(char c) { return uint8_t(APL_LETTER_A + (c - 'A')); }

enum PhraseType : uint8_t { PHRASE_A, PHRASE_E, PHRASE_F, PHRASE_G, PHRASE_I, PHRASE_T, PHRASE_X, PHRASE_TEXT };

struct PhraseLetter {
    uint8_t ch;
    PhraseType type;
};
constexpr PhraseLetter PHRASE_LETTERS[] = {
    {letter('A'), PHRASE_A}, {letter('E'), PHRASE_E}, {letter('F'), PHRASE_F}, {letter('G'), PHRASE_G},
    {letter('I'), PHRASE_I}, {letter('T'), PHRASE_T}, {letter('X'), PHRASE_X},
};

enum Qualifier : uint8_t { QUAL_B = 1, QUAL_Z = 2, QUAL_C = 4, QUAL_L = 8, QUAL_K = 16 };
struct QualifierLetter {
    uint8_t ch;
    uint8_t bit;
};
constexpr QualifierLetter QUALIFIER_LETTERS[] = {
    {letter('B'), QUAL_B}, {letter('Z'), QUAL_Z}, {letter('C'), QUAL_C}, {letter('L'), QUAL_L}};
constexpr uint8_t SCALE_LETTER = letter('K');
constexpr uint8_t SUBSTITUTE_LETTER = letter('S');

enum Decorator : unsigned { DECOR_R, DECOR_M, DECOR_N, DECOR_P, DECOR_Q, DECORATOR_COUNT };
constexpr uint8_t DECORATOR_LETTERS[DECORATOR_COUNT] = {letter('R'), letter('M'), letter('N'), letter('P'),
                                                        letter('Q')};

// The standard symbols, in the order of their slots.
enum Symbol : unsigned {
    SYM_ZERO,
    SYM_POINT,
    SYM_EXPONENT,
    SYM_SEPARATOR,
    SYM_NINE,
    SYM_Z,
    SYM_OVERFLOW,
    SYM_NEGATIVE,
    SYMBOL_COUNT
};
constexpr uint8_t STANDARD_SYMBOLS[SYMBOL_COUNT] = {
    APL_DIGIT_ZERO, APL_POINT, APL_EXPONENT_E, APL_COMMA, APL_DIGIT_ZERO + 9, letter('Z'), APL_STAR, APL_HIGH_MINUS};
// Longest S text: a pair for each symbol.
constexpr uint64_t SUBSTITUTION_MAX = 2 * SYMBOL_COUNT;

struct Delimiters {
    uint8_t open;
    uint8_t close;
};
constexpr Delimiters TEXT_DELIMITERS[] = {
    {APL_LESS, APL_GREATER}, {APL_LEFT_SHOE, APL_RIGHT_SHOE}, {APL_DIERESIS, APL_DIERESIS},
    {APL_QUAD, APL_QUAD},    {APL_QUOTE_QUAD, APL_QUOTE_QUAD},
};

// Scale magnitudes below this are accepted.
constexpr int64_t SCALE_LIMIT = 309;
// Numbers of the pattern are held up to this; positions past it cannot be
// made and are WS FULL.
constexpr int64_t PATTERN_NUMBER_CAP = int64_t(1) << 40;
constexpr int64_t POSITION_LIMIT = int64_t(1) << 48;
// Places of the exponent part of E: the letter, a sign and three digits.
constexpr uint64_t EXPONENT_PART = 5;

struct TextRange {
    uint64_t start;
    uint64_t length;
};

struct Phrase {
    PhraseType type;
    uint8_t qualifiers;
    int64_t repeat;
    int64_t width;  // A, E, F, I: the field width; T: the position; X: the count
    int64_t decimals;
    int64_t scale;
    TextRange text;  // a text phrase's text, or G's picture
    TextRange decorator[DECORATOR_COUNT];
    bool decorated[DECORATOR_COUNT];
    uint8_t symbol[SYMBOL_COUNT];
};

bool is_data_phrase(PhraseType t) { return t <= PHRASE_I; }

// ------------------------------------------------------------ parser

class PatternParser {
public:
    PatternParser(const std::vector<uint8_t>& text, Workspace* ws) : text_(text), ws_(ws) {}

    std::vector<Phrase> parse() {
        std::vector<Phrase> phrases;
        skip_blanks();
        if (at_end()) domain_error(ws_);
        for (;;) {
            phrases.push_back(phrase());
            skip_blanks();
            if (at_end()) break;
            if (peek() != APL_COMMA) domain_error(ws_);
            ++at_;
            skip_blanks();
            if (at_end()) domain_error(ws_);
        }
        return phrases;
    }

private:
    bool at_end() const { return at_ == text_.size(); }
    uint8_t peek() const { return text_[at_]; }
    void skip_blanks() {
        while (!at_end() && peek() == APL_BLANK) ++at_;
    }
    bool at_digit() const { return !at_end() && peek() >= APL_DIGIT_ZERO && peek() <= APL_DIGIT_ZERO + 9; }

    // An unsigned number; DOMAIN ERROR when there is none.
    int64_t number() {
        skip_blanks();
        if (!at_digit()) domain_error(ws_);
        int64_t v = 0;
        while (at_digit()) v = std::min(PATTERN_NUMBER_CAP, v * 10 + (text_[at_++] - APL_DIGIT_ZERO));
        return v;
    }

    // A number with an optional negative sign (¯ or -).
    int64_t signed_number() {
        skip_blanks();
        bool negative = !at_end() && (peek() == APL_HIGH_MINUS || peek() == APL_MINUS);
        if (negative) ++at_;
        int64_t v = number();
        return negative ? -v : v;
    }

    const Delimiters* opening_delimiter() const {
        if (at_end()) return nullptr;
        for (const Delimiters& d : TEXT_DELIMITERS)
            if (d.open == peek()) return &d;
        return nullptr;
    }

    TextRange delimited_text() {
        skip_blanks();
        const Delimiters* d = opening_delimiter();
        if (!d) domain_error(ws_);
        uint64_t start = ++at_;
        while (!at_end() && peek() != d->close) ++at_;
        if (at_end()) domain_error(ws_);
        return {start, at_++ - start};
    }

    void substitute(Phrase& p) {
        TextRange t = delimited_text();
        if (t.length % 2 != 0 || t.length > SUBSTITUTION_MAX) domain_error(ws_);
        for (uint64_t k = 0; k < t.length; k += 2) {
            const uint8_t* standard = std::find(STANDARD_SYMBOLS, STANDARD_SYMBOLS + SYMBOL_COUNT, text_[t.start + k]);
            if (standard == STANDARD_SYMBOLS + SYMBOL_COUNT) domain_error(ws_);
            p.symbol[standard - STANDARD_SYMBOLS] = text_[t.start + k + 1];
        }
        if (p.symbol[SYM_NINE] == p.symbol[SYM_Z]) domain_error(ws_);
    }

    // One qualifier, decorator or substitution; false at the phrase letter.
    bool modifier(Phrase& p) {
        uint8_t c = peek();
        for (const QualifierLetter& q : QUALIFIER_LETTERS) {
            if (q.ch != c) continue;
            if (p.qualifiers & q.bit) domain_error(ws_);
            p.qualifiers |= q.bit;
            ++at_;
            return true;
        }
        if (c == SCALE_LETTER) {
            ++at_;
            p.scale = signed_number();
            if (p.scale <= -SCALE_LIMIT || p.scale >= SCALE_LIMIT) domain_error(ws_);
            p.qualifiers |= QUAL_K;
            return true;
        }
        for (unsigned k = 0; k < DECORATOR_COUNT; ++k) {
            if (DECORATOR_LETTERS[k] != c) continue;
            ++at_;
            p.decorator[k] = delimited_text();
            p.decorated[k] = true;
            return true;
        }
        if (c == SUBSTITUTE_LETTER) {
            ++at_;
            substitute(p);
            return true;
        }
        return false;
    }

    void parameters(Phrase& p) {
        switch (p.type) {
            case PHRASE_A:
            case PHRASE_I: p.width = number(); return;
            case PHRASE_E:
            case PHRASE_F:
                p.width = number();
                skip_blanks();
                if (at_end() || peek() != APL_POINT) domain_error(ws_);
                ++at_;
                p.decimals = number();
                return;
            case PHRASE_G: p.text = delimited_text(); return;
            case PHRASE_T:
                p.width = number();
                if (p.width == 0) domain_error(ws_);
                return;
            case PHRASE_X: p.width = signed_number(); return;
            case PHRASE_TEXT: p.text = delimited_text(); return;
        }
    }

    void check_combinations(const Phrase& p) {
        if (p.type == PHRASE_G) {
            if (p.qualifiers & (QUAL_Z | QUAL_C | QUAL_L)) domain_error(ws_);
            bool digit = false;
            for (uint64_t k = 0; k < p.text.length; ++k) {
                uint8_t c = text_[p.text.start + k];
                digit = digit || c == p.symbol[SYM_NINE] || c == p.symbol[SYM_Z];
            }
            if (!digit) domain_error(ws_);
        }
        if (p.type == PHRASE_A && (p.qualifiers & QUAL_K)) domain_error(ws_);
    }

    Phrase phrase() {
        Phrase p{};
        p.repeat = 1;
        std::memcpy(p.symbol, STANDARD_SYMBOLS, SYMBOL_COUNT);
        if (at_digit()) {
            p.repeat = number();
            if (p.repeat == 0) domain_error(ws_);
            skip_blanks();
        }
        bool group = !at_end() && peek() == APL_LEFT_PAREN;
        if (group) ++at_;
        for (;;) {
            skip_blanks();
            if (at_end()) domain_error(ws_);
            if (modifier(p)) continue;
            if (opening_delimiter()) {
                p.type = PHRASE_TEXT;
                break;
            }
            const PhraseLetter* found = std::find_if(std::begin(PHRASE_LETTERS), std::end(PHRASE_LETTERS),
                                                     [&](const PhraseLetter& l) { return l.ch == peek(); });
            if (found == std::end(PHRASE_LETTERS)) domain_error(ws_);
            p.type = found->type;
            ++at_;
            break;
        }
        parameters(p);
        skip_blanks();
        if (!at_end() && peek() == APL_RIGHT_PAREN) {
            if (!group) domain_error(ws_);
            ++at_;
        } else if (group) {
            domain_error(ws_);
        }
        check_combinations(p);
        return p;
    }

    const std::vector<uint8_t>& text_;
    uint64_t at_ = 0;
    Workspace* ws_;
};

// ------------------------------------------------------------ layout

// A data field (column) or a text written `count` times side by side.
struct Placement {
    uint64_t phrase;
    uint64_t column;
    uint64_t count;
    int64_t position;
};
constexpr uint64_t TEXT_PLACEMENT = ~uint64_t(0);

int64_t field_width(const Phrase& p) { return p.type == PHRASE_G ? int64_t(p.text.length) : p.width; }

// A move of `step` places `repeat` times; WS FULL past the position limit.
int64_t repeated_move(int64_t step, int64_t repeat, Workspace* ws) {
    int64_t magnitude = step < 0 ? -step : step;
    if (magnitude != 0 && repeat > POSITION_LIMIT / magnitude) ws_full_error(ws);
    return step * repeat;
}

// The columns one whole pass over the phrases takes, or 0 when the count
// does not fit.
uint64_t columns_per_pass(const std::vector<Phrase>& phrases) {
    uint64_t total = 0;
    for (const Phrase& p : phrases)
        if (is_data_phrase(p.type) && __builtin_add_overflow(total, uint64_t(p.repeat), &total)) return 0;
    return total;
}

// Skips whole passes over the phrases when no row is written.  From the
// third pass on, every whole pass is the one before it moved by the same
// step (0 once a T phrase fixes where a pass ends), so all but the last
// whole pass can be skipped: the row width and any error are those of the
// passes that are still laid out.  A pass's positions lie within the limit
// of its start, so a start moved past twice the limit either way fails at
// its first check exactly as the true start would.
void skip_repeated_passes(uint64_t per_pass, int64_t step, uint64_t columns, uint64_t& column,
                          int64_t& position) {
    if (per_pass == 0 || (columns - column) / per_pass < 2) return;
    uint64_t skipped = (columns - column) / per_pass - 1;
    column += skipped * per_pass;
    constexpr int64_t FAR = 2 * POSITION_LIMIT;
    uint64_t magnitude = uint64_t(step < 0 ? -step : step);
    if (magnitude != 0 && skipped > uint64_t(FAR) / magnitude) position = step < 0 ? -FAR : FAR;
    else position = std::clamp<int64_t>(position + step * int64_t(skipped), -FAR, FAR);
}

// The first pass: the placements and the row width.  With no rows the
// placements are not kept, and the passes that repeat are skipped, so that
// an empty matrix costs no time per column.
int64_t lay_out(const std::vector<Phrase>& phrases, uint64_t columns, uint64_t rows,
                std::vector<Placement>& placements, Workspace* ws) {
    if (std::none_of(phrases.begin(), phrases.end(), [](const Phrase& p) { return is_data_phrase(p.type); }))
        domain_error(ws);
    int64_t position = 0, width = 0;
    uint64_t column = 0;
    uint64_t per_pass = rows == 0 ? columns_per_pass(phrases) : 0;
    int64_t pass_starts[2] = {0, 0};
    unsigned passes = 0;
    do {
        if (rows == 0) {
            if (passes >= 2) {
                if (passes == 2) skip_repeated_passes(per_pass, position - pass_starts[1], columns, column, position);
            } else {
                pass_starts[passes] = position;
            }
            ++passes;
        }
        for (uint64_t i = 0; i < phrases.size(); ++i) {
            const Phrase& p = phrases[i];
            uint64_t repeat = uint64_t(p.repeat);
            switch (p.type) {
                case PHRASE_T: position = p.width - 1; break;
                case PHRASE_X: position += repeated_move(p.width, p.repeat, ws); break;
                case PHRASE_TEXT:
                    if (rows != 0) placements.push_back({i, TEXT_PLACEMENT, repeat, position});
                    position += repeated_move(int64_t(p.text.length), p.repeat, ws);
                    break;
                default:
                    for (uint64_t k = 0; k < repeat && column < columns; ++k) {
                        if (rows != 0) placements.push_back({i, column, 1, position});
                        ++column;
                        position += field_width(p);
                        if (position >= POSITION_LIMIT) ws_full_error(ws);
                    }
                    break;
            }
            if (position < 0) domain_error(ws);
            if (position >= POSITION_LIMIT) ws_full_error(ws);
            width = std::max(width, position);
        }
    } while (column < columns);
    return width;
}

// ------------------------------------------------------------ phrase writers

struct FieldText {
    FieldWriter out;
    bool blank;  // nothing to write over the background (B and a zero)
};

// The prefix and suffix of a number: M and N for a negative one (M by
// default the negative sign), P and Q for any other.
struct Signs {
    const uint8_t* prefix;
    uint64_t prefix_length;
    const uint8_t* suffix;
    uint64_t suffix_length;
};

Signs signs_of(const Phrase& p, bool negative, const uint8_t* pattern) {
    unsigned before = negative ? DECOR_M : DECOR_P, after = negative ? DECOR_N : DECOR_Q;
    Signs s{nullptr, 0, nullptr, 0};
    if (p.decorated[before]) {
        s.prefix = pattern + p.decorator[before].start;
        s.prefix_length = p.decorator[before].length;
    } else if (negative) {
        s.prefix = &p.symbol[SYM_NEGATIVE];
        s.prefix_length = 1;
    }
    if (p.decorated[after]) {
        s.suffix = pattern + p.decorator[after].start;
        s.suffix_length = p.decorator[after].length;
    }
    return s;
}

void put_chars(const uint8_t* chars, uint64_t n, FieldWriter& out) {
    for (uint64_t k = n; k > 0 && !out.overflow; --k) out.put(chars[k - 1]);
}

// The value's digits after K and the phrase's rounding.
DecimalNumber scaled_decimal(const Phrase& p, const Cell& c) {
    DecimalNumber d;
    if (p.type == PHRASE_E) {
        int digits = int(std::clamp<int64_t>(p.decimals, 1, MAX_PRINT_PRECISION));
        decimal_of_double(cell_as_double(c), d, digits);
    } else {
        decimal_of_cell(c, d);
    }
    if (d.count != 0) d.position += int(p.scale);
    switch (p.type) {
        case PHRASE_F: round_to_decimals(d, p.decimals); break;
        case PHRASE_I:
        case PHRASE_G: round_to_decimals(d, 0); break;
        default: break;
    }
    return d;
}

// The exponent part of E: the letter, the sign of a negative exponent and
// the digits, padded with blanks on the right to five places.
void put_exponent_part(const Phrase& p, int exponent, FieldWriter& out) {
    uint8_t part[EXPONENT_PART + 8];
    FieldWriter digits(part, sizeof part);
    put_unsigned(uint64_t(exponent < 0 ? -exponent : exponent), 1, digits);
    if (exponent < 0) digits.put(p.symbol[SYM_NEGATIVE]);
    digits.put(p.symbol[SYM_EXPONENT]);
    uint64_t used = sizeof part - digits.free_places();
    for (uint64_t k = used; k < EXPONENT_PART; ++k) out.put(APL_BLANK);
    put_chars(digits.at, used, out);
}

// G: the rounded integer's digits fill the picture's digit positions from
// the right; Z positions before the first significant digit, and the
// characters among them, are left to the background.
void put_picture(const Phrase& p, const DecimalNumber& d, const Signs& s, const uint8_t* pattern, FieldWriter& out) {
    const uint8_t* picture = pattern + p.text.start;
    uint64_t n = p.text.length;
    std::vector<uint8_t> shown(picture, picture + n);
    int64_t digits = decimal_integer_digits(d);
    int64_t next = digits - 1;
    for (uint64_t k = n; k > 0; --k) {
        uint8_t c = picture[k - 1];
        if (c == p.symbol[SYM_NINE] || c == p.symbol[SYM_Z])
            shown[k - 1] = uint8_t(APL_DIGIT_ZERO + decimal_digit(d, next--));
    }
    if (next >= 0) {
        out.overflow = true;
        return;
    }
    uint64_t first = 0;
    for (; first < n; ++first) {
        uint8_t c = picture[first];
        if (c == p.symbol[SYM_NINE] || (c == p.symbol[SYM_Z] && shown[first] != APL_DIGIT_ZERO)) break;
    }
    put_chars(s.suffix, s.suffix_length, out);
    put_chars(shown.data() + first, n - first, out);
    put_chars(s.prefix, s.prefix_length, out);
}

// Builds the text of a data phrase for one value.
FieldText phrase_text(const Phrase& p, const Cell& c, uint8_t* scratch, const uint8_t* pattern, Workspace* ws) {
    uint64_t width = uint64_t(field_width(p));
    FieldText t{FieldWriter(scratch, width), false};
    FieldWriter& out = t.out;
    if (p.type == PHRASE_A) {
        if (c.kind != CELL_TEXT) out.overflow = true;
        else out.put(*ws_ptr(ws, c.text));
        return t;
    }
    if (c.kind == CELL_TEXT) {
        out.overflow = true;
        return t;
    }
    DecimalNumber d = scaled_decimal(p, c);
    bool zero = decimal_is_zero(d);
    if (zero && (p.qualifiers & QUAL_B)) {
        t.blank = true;
        return t;
    }
    Signs s = signs_of(p, d.negative && !zero, pattern);
    if (p.type == PHRASE_G) {
        put_picture(p, d, s, pattern, out);
        return t;
    }
    put_chars(s.suffix, s.suffix_length, out);
    uint8_t separator = (p.qualifiers & QUAL_C) ? p.symbol[SYM_SEPARATOR] : 0;
    if (p.type == PHRASE_E) {
        int64_t digits = std::max<int64_t>(p.decimals, 1);
        put_exponent_part(p, decimal_exponent(d), out);
        put_mantissa(d, digits, p.symbol[SYM_POINT], out);
    } else if (p.type == PHRASE_F) {
        put_fixed(d, p.decimals, {p.symbol[SYM_POINT], separator, true, true}, out);
    } else {
        put_fixed(d, 0, {p.symbol[SYM_POINT], separator, false, true}, out);
    }
    if (p.qualifiers & QUAL_Z)
        while (!out.overflow && out.free_places() > s.prefix_length) out.put(p.symbol[SYM_ZERO]);
    put_chars(s.prefix, s.prefix_length, out);
    return t;
}

void fill_background(const Phrase& p, const uint8_t* pattern, uint8_t* field, uint64_t width) {
    const TextRange& r = p.decorator[DECOR_R];
    if (!p.decorated[DECOR_R] || r.length == 0) {
        std::memset(field, APL_BLANK, width);
        return;
    }
    for (uint64_t k = 0; k < width; ++k) field[k] = pattern[r.start + k % r.length];
}

void write_field(const Phrase& p, const Cell& c, uint8_t* field, uint8_t* scratch, const uint8_t* pattern,
                 Workspace* ws) {
    uint64_t width = uint64_t(field_width(p));
    fill_background(p, pattern, field, width);
    FieldText t = phrase_text(p, c, scratch, pattern, ws);
    if (t.blank) return;
    if (t.out.overflow) {
        std::memset(field, p.symbol[SYM_OVERFLOW], width);
        return;
    }
    uint64_t used = width - t.out.free_places();
    uint8_t* to = (p.qualifiers & QUAL_L) ? field : field + width - used;
    std::memcpy(to, t.out.at, used);
}

struct ArrayShape {
    uint64_t rows;
    uint64_t columns;
};

ArrayShape shape_of(uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    if (rank == 0) return {1, 1};
    if (rank == 1) return {shape[0], 1};
    return {shape[0], shape[1]};
}

std::vector<uint8_t> pattern_text(Workspace* ws) {
    uint64_t b = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    const uint8_t* chars = ws_ptr(ws, b + array_data_offset(ws, b));
    return std::vector<uint8_t>(chars, chars + n);
}

}  // namespace

int sysfn_fmt(Workspace* ws) {
    std::vector<uint8_t> pattern = pattern_text(ws);
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_rank(ws, right) > 2) rank_error(ws);
    std::vector<Phrase> phrases = PatternParser(pattern, ws).parse();
    ArrayShape shape = shape_of(right, ws);
    std::vector<Placement> placements;
    int64_t width = lay_out(phrases, shape.columns, shape.rows, placements, ws);

    if (width != 0 && shape.rows > uint64_t(POSITION_LIMIT) / uint64_t(width)) ws_full_error(ws);
    // The result is the one block made; the holes are closed only when the
    // room above the heap top may be too small for it.
    compact_heap_unless_room(new_block_room(ARRAY_SHAPE + 16 + shape.rows * uint64_t(width)), ws);
    uint64_t* result_shape = alloc_array(int64_t(shape.rows * uint64_t(width)), 8, TYPE_CHAR, 0, ws);
    result_shape[0] = shape.rows;
    result_shape[1] = uint64_t(width);
    uint64_t data = new_array_block(ws) + ARRAY_SHAPE + 16;
    std::memset(ws_ptr(ws, data), APL_BLANK, shape.rows * uint64_t(width));
    right = cursor_array(ws, RIGHT_CURSOR_POS);

    int64_t widest = 0;
    for (const Phrase& p : phrases) widest = std::max(widest, field_width(p));
    std::vector<uint8_t> scratch(uint64_t(widest) + 1);
    // Polled by the fields written, whether the placements are many and the
    // rows few or the other way round.
    WorkPoll poll(ws);
    for (const Placement& at : placements) {
        const Phrase& p = phrases[at.phrase];
        for (uint64_t r = 0; r < shape.rows; ++r) {
            poll.count(at.column == TEXT_PLACEMENT ? at.count + 1 : 1);
            uint8_t* row = ws_ptr(ws, data + r * uint64_t(width)) + at.position;
            if (at.column == TEXT_PLACEMENT) {
                for (uint64_t k = 0; k < at.count; ++k)
                    std::memcpy(row + k * p.text.length, pattern.data() + p.text.start, p.text.length);
            } else {
                write_field(p, read_cell(right, r * shape.columns + at.column, ws), row, scratch.data(),
                            pattern.data(), ws);
            }
        }
    }
    return STATE_FUNCTION_RESULT;
}
