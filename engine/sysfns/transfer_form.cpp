// The transfer form ⎕TF.
#include "engine/sysfns/transfer_form.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/names.h"
#include "engine/core/number_scan.h"
#include "engine/core/number_text.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/primitives/enclose.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/execute_functions.h"
#include "engine/sysfns/function_text.h"
#include "engine/sysfns/name_functions.h"

namespace {

using Text = std::vector<uint8_t>;

// Characters of the forms (APL character code).
constexpr uint8_t LETTER_C = 99;
constexpr uint8_t LETTER_N = 110;
constexpr uint8_t LETTER_F = 102;
constexpr uint8_t LETTER_A = 97;
constexpr uint8_t LEFT_ARROW = 91;
constexpr uint8_t RHO = 82;
constexpr uint8_t ENCLOSE = 90;
constexpr const char* QUAD_FX = "⎕FX";

constexpr uint64_t FREE_BYTES_NEEDED = 500;
// An operand-stack item that owns an array value.
constexpr uint8_t VALUE_ITEM_TAG = 0x81;
constexpr int NESTING_LIMIT = 100;
constexpr int FIXED_FORM_FUNCTION = 2;
// Doubles below this magnitude convert to 64-bit integers.
constexpr double WHOLE_NUMBER_LIMIT = 9223372036854775808.0;

struct NoForm {};  // the object has no transfer form

// A number read from a form: an integer is also kept whole.
struct ReadNumber {
    double value;
    int64_t integer;
};

void append_number(int64_t v, Text& out) {
    uint8_t digits[NUMBER_TEXT_MAX];
    out.insert(out.end(), digits, digits + format_integer(v, digits));
}

void append_double(double x, Text& out) {
    uint8_t digits[NUMBER_TEXT_MAX];
    out.insert(out.end(), digits, digits + format_double_round_trip(x, digits));
}

// Element i of a simple numeric array as text.
void append_element(uint64_t b, uint64_t i, Text& out, Workspace* ws) {
    const uint8_t* data = array_data(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_BOOL: append_number(bool_element(reinterpret_cast<const uint64_t*>(data), i), out); return;
        case TYPE_INT: append_number(reinterpret_cast<const int64_t*>(data)[i], out); return;
        case TYPE_FLOAT: append_double(reinterpret_cast<const double*>(data)[i], out); return;
        case TYPE_IOTA: append_number(*reinterpret_cast<const int64_t*>(data) + int64_t(i), out); return;
        default: throw NoForm{};
    }
}

void append_numbers(uint64_t b, Text& out, Workspace* ws) {
    uint64_t n = array_element_count(ws, b);
    for (uint64_t i = 0; i < n; ++i) {
        if (i > 0) out.push_back(APL_BLANK);
        append_element(b, i, out, ws);
    }
}

void append_quoted(const uint8_t* text, uint64_t n, Text& out) {
    out.push_back(APL_QUOTE);
    for (uint64_t i = 0; i < n; ++i) {
        out.push_back(text[i]);
        if (text[i] == APL_QUOTE) out.push_back(APL_QUOTE);
    }
    out.push_back(APL_QUOTE);
}

bool is_simple(uint8_t type) { return type != TYPE_NESTED && type != TYPE_REF; }

// The value expression of the extended form.
void append_value_expression(uint64_t b, int depth, Text& out, Workspace* ws) {
    if (depth > NESTING_LIMIT) system_limit_error_8(ws);
    uint8_t type = array_type(ws, b);
    unsigned rank = array_rank(ws, b);
    uint64_t n = array_element_count(ws, b);
    if (type == TYPE_REF || type == TYPE_WIDE) throw NoForm{};
    // A vector of one element is shaped too: without it the text would
    // make a scalar.
    if (rank >= 2 || (rank == 1 && n == 1)) {
        for (unsigned a = 0; a < rank; ++a) {
            if (a > 0) out.push_back(APL_BLANK);
            append_number(int64_t(array_shape(ws, b)[a]), out);
        }
        out.push_back(RHO);
    } else if (rank == 1 && n == 0 && type != TYPE_CHAR) {
        out.push_back(APL_DIGIT_ZERO);
        out.push_back(RHO);
    }
    uint64_t prototype = type == TYPE_NESTED && n == 0 ? stored_prototype(ws, b) : 0;
    if (type == TYPE_CHAR) {
        append_quoted(array_data(ws, b), n, out);
    } else if (prototype != 0) {
        // An empty nested array is its prototype enclosed and reshaped.
        out.push_back(ENCLOSE);
        append_value_expression(prototype, depth + 1, out, ws);
    } else if (n == 0) {
        out.push_back(APL_DIGIT_ZERO);
    } else if (type != TYPE_NESTED) {
        append_numbers(b, out, ws);
    } else if (n == 1) {
        out.push_back(ENCLOSE);
        append_value_expression(nested_item(ws, b, 0), depth + 1, out, ws);
    } else {
        for (uint64_t i = 0; i < n; ++i) {
            if (i > 0) out.push_back(APL_BLANK);
            out.push_back(APL_LEFT_PAREN);
            append_value_expression(nested_item(ws, b, i), depth + 1, out, ws);
            out.push_back(APL_RIGHT_PAREN);
        }
    }
}

// The fixed form of a simple value: letter, name, rank, axes, data.
Text fixed_value_form(const Text& name, uint64_t b, Workspace* ws) {
    uint8_t type = array_type(ws, b);
    if (!is_simple(type) || type == TYPE_WIDE) throw NoForm{};
    Text out{type == TYPE_CHAR ? LETTER_C : LETTER_N};
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(APL_BLANK);
    unsigned rank = array_rank(ws, b);
    append_number(rank, out);
    out.push_back(APL_BLANK);
    for (unsigned a = 0; a < rank; ++a) {
        append_number(int64_t(array_shape(ws, b)[a]), out);
        out.push_back(APL_BLANK);
    }
    if (type == TYPE_CHAR) {
        const uint8_t* data = array_data(ws, b);
        out.insert(out.end(), data, data + array_element_count(ws, b));
    } else {
        append_numbers(b, out, ws);
    }
    return out;
}

Text extended_function_form(const std::vector<Text>& lines) {
    Text out = utf8_to_apl(QUAD_FX);
    for (const Text& line : lines) {
        out.push_back(APL_BLANK);
        append_quoted(line.data(), line.size(), out);
    }
    return out;
}

Text fixed_function_form(const Text& name, const std::vector<Text>& lines) {
    size_t width = 0;
    for (const Text& line : lines) width = std::max(width, line.size());
    Text out{LETTER_F};
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(APL_BLANK);
    append_number(FIXED_FORM_FUNCTION, out);
    out.push_back(APL_BLANK);
    append_number(int64_t(lines.size()), out);
    out.push_back(APL_BLANK);
    append_number(int64_t(width), out);
    out.push_back(APL_BLANK);
    for (const Text& line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        out.insert(out.end(), width - line.size(), APL_BLANK);
    }
    return out;
}

// The stored system variable of a name, or −1.
int stored_slot_of(const Text& name, Workspace* ws) {
    if (name.size() > SHORT_NAME_LIMIT) return -1;
    put_name_in_buffer(name.data(), unsigned(name.size()), ws);
    uint64_t table = 0;
    int64_t position = find_stored_variable_slot(unsigned(name.size()), table, ws);
    return position < 0 ? -1 : int(uint64_t(position) / SYSVAR_ENTRY_BYTES);
}

// A numeric scalar's form: N, the name, rank 0, the number; or name←number.
Text scalar_number_form(const Text& name, int mode, bool for_file, const Text& number) {
    Text out;
    if (mode == 1 || for_file) {
        out.push_back(LETTER_N);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(APL_BLANK);
        out.push_back(APL_DIGIT_ZERO);
        out.push_back(APL_BLANK);
    } else {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(LEFT_ARROW);
    }
    out.insert(out.end(), number.begin(), number.end());
    return out;
}

Text value_form(const Text& name, uint64_t b, int mode, bool for_file, Workspace* ws);

// The form of a stored system variable; the others have none.
// The form of a system variable holding an empty character vector.
Text empty_text_form(const Text& name, int mode, bool for_file) {
    Text empty{LETTER_C};
    empty.insert(empty.end(), name.begin(), name.end());
    Text tail = utf8_to_apl(" 1 0 ");
    empty.insert(empty.end(), tail.begin(), tail.end());
    if (mode == 1 || for_file) return empty;
    Text out(name);
    out.push_back(LEFT_ARROW);
    out.push_back(APL_QUOTE);
    out.push_back(APL_QUOTE);
    return out;
}

// ⎕HT: the tab-stop columns, an integer vector.
Text tab_stops_form(const Text& name, int mode, bool for_file) {
    std::vector<int64_t> columns;
    const TabStops& set = tab_stops();
    for (unsigned column = 1; set.any && column <= TAB_STOP_COLUMNS; ++column)
        if (is_tab_stop(column, set)) columns.push_back(column);
    Text out;
    if (mode == 1 || for_file) {
        out.push_back(LETTER_N);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(APL_BLANK);
        append_number(1, out);
        out.push_back(APL_BLANK);
        append_number(int64_t(columns.size()), out);
        out.push_back(APL_BLANK);
    } else {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(LEFT_ARROW);
        if (columns.empty()) {
            Text empty = utf8_to_apl("0⍴0");
            out.insert(out.end(), empty.begin(), empty.end());
        }
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i != 0) out.push_back(APL_BLANK);
        append_number(columns[i], out);
    }
    return out;
}

Text system_variable_form(const Text& name, int mode, bool for_file, Workspace* ws) {
    int slot = stored_slot_of(name, ws);
    Text number;
    switch (slot) {
        case SYSVAR_IO:
        case SYSVAR_PP:
        case SYSVAR_PW:
        case SYSVAR_CS: append_number(int16_t(sysvar_entry(ws, unsigned(slot)).value), number); break;
        case SYSVAR_RL: append_number(random_link(ws), number); break;
        case SYSVAR_CT: append_double(comparison_tolerance(ws), number); break;
        case SYSVAR_PR:
        case SYSVAR_MC: {
            // One character, or for ⎕PR none at all.
            uint16_t code = uint16_t(sysvar_entry(ws, unsigned(slot)).value);
            if (slot == SYSVAR_PR && code == NO_PROMPT_REPLACEMENT) return empty_text_form(name, mode, for_file);
            Text out;
            if (mode == 1 || for_file) {
                out.push_back(LETTER_C);
                out.insert(out.end(), name.begin(), name.end());
                Text tail = utf8_to_apl(" 0 ");
                out.insert(out.end(), tail.begin(), tail.end());
                out.push_back(uint8_t(code));
                return out;
            }
            out = name;
            out.push_back(LEFT_ARROW);
            out.push_back(APL_QUOTE);
            out.push_back(uint8_t(code));
            if (uint8_t(code) == APL_QUOTE) out.push_back(APL_QUOTE);
            out.push_back(APL_QUOTE);
            return out;
        }
        case SYSVAR_HT: return tab_stops_form(name, mode, for_file);
        case SYSVAR_LX:
        case SYSVAR_FC: {
            uint64_t b = sysvar_entry(ws, unsigned(slot)).value;
            if (b != 0) return value_form(name, b, mode, for_file, ws);
            return empty_text_form(name, mode, for_file);
        }
        default: return {};
    }
    return scalar_number_form(name, mode, for_file, number);
}


Text value_form(const Text& name, uint64_t b, int mode, bool for_file, Workspace* ws) {
    if (mode == 1 || (for_file && is_simple(array_type(ws, b)))) return fixed_value_form(name, b, ws);
    Text out;
    if (for_file) out.push_back(LETTER_A);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(LEFT_ARROW);
    append_value_expression(b, 0, out, ws);
    return out;
}

Text form_of_name(const Text& name, int mode, bool for_file, Workspace* ws) {
    if (name[0] == APL_QUAD) {
        return system_variable_form(name, mode, for_file, ws);
    }
    uint64_t rel;
    CommandCursor t{name.data(), name.size()};
    unsigned length = 0;
    if (scan_name(t, rel, length, ws) != SCAN_NAME_FOUND || length != name.size()) return {};
    const SymbolEntry& e = symbol_at(ws, rel);
    uint8_t cls = e.name_class & 0x7F;
    if (is_defined_function_class(cls)) {
        if ((mode == 1 && is_operator_class(cls)) || function_is_locked(ws, e.value)) return {};
        std::vector<Text> lines = function_lines(e.value, ws);
        if (mode == 1) return fixed_function_form(name, lines);
        Text out;
        if (for_file) {
            out.push_back(LETTER_F);
            out.insert(out.end(), name.begin(), name.end());
            out.push_back(APL_BLANK);
        }
        Text fx = extended_function_form(lines);
        out.insert(out.end(), fx.begin(), fx.end());
        return out;
    }
    if ((cls != NC_VARIABLE && cls != NC_LABEL) || e.value == 0) return {};
    return value_form(name, e.value, mode, for_file, ws);
}

// ------------------------------------------------------------ reading

Text take_word(CommandCursor& c) {
    Text word;
    while (c.left > 0 && *c.text != APL_BLANK) {
        word.push_back(*c.text++);
        --c.left;
    }
    return word;
}

void skip_one_blank(CommandCursor& c) {
    if (c.left > 0 && *c.text == APL_BLANK) {
        ++c.text;
        --c.left;
    }
}

// A decimal number followed by a blank (or the end); −1 when invalid.
int64_t take_decimal(CommandCursor& c) {
    int64_t n = read_decimal_from_text(c);
    skip_one_blank(c);
    return n;
}

bool valid_user_name(const Text& name, Workspace* ws) {
    CommandCursor t{name.data(), name.size()};
    uint64_t rel;
    unsigned length = 0;
    return scan_name(t, rel, length, ws) != SCAN_NAME_INVALID && length == name.size();
}

Text define_function_from(const std::vector<FixLine>& lines, Workspace* ws) {
    uint64_t failed = 0;
    uint64_t rel = fix_definition_from_lines(lines, failed, ws);
    if (rel == 0) return {};
    Text name(MAX_NAME_LENGTH);
    name.resize(symbol_name(rel, name.data(), MAX_NAME_LENGTH, ws));
    return name;
}

// The whole number that the digits from `p` to `end` (after an optional
// high minus) spell, when they spell one that fits 64 bits.
std::optional<int64_t> whole_number(const uint8_t* p, const uint8_t* end) {
    bool negative = p < end && *p == APL_HIGH_MINUS;
    if (negative) ++p;
    if (p == end) return std::nullopt;
    uint64_t magnitude = 0;
    for (; p < end; ++p) {
        if (*p < APL_DIGIT_ZERO || *p > APL_DIGIT_ZERO + 9) return std::nullopt;
        if (!accumulate_digit(unsigned(*p - APL_DIGIT_ZERO), magnitude)) return std::nullopt;
    }
    return negative ? -int64_t(magnitude) : int64_t(magnitude);
}

// The numbers of a fixed N form: exactly `count`, else false.
bool scan_numbers(CommandCursor c, uint64_t count, std::vector<ReadNumber>& values, uint32_t& run_flags, Workspace* ws) {
    run_flags = 0;
    bool all_whole = true;
    while (!skip_blanks(c)) {
        const uint8_t* start = c.text;
        uint8_t first = *c.text++;
        --c.left;
        ScannedNumber n = scan_number(first, run_flags, c, ws);
        if (!(n.flags & NF_STARTED) || (!n.at_end && n.next != APL_BLANK)) return false;
        run_flags = n.flags & NF_RUN_FLAGS;
        // The scanner's double holds 53 bits: a whole number is read
        // again from its digits.
        std::optional<int64_t> whole = whole_number(start, n.at_end ? c.text : c.text - 1);
        bool in_range = std::fabs(n.value) < WHOLE_NUMBER_LIMIT;
        values.push_back({n.value, whole ? *whole : in_range ? int64_t(n.value) : 0});
        all_whole = all_whole && whole;
        if (values.size() > count) return false;
    }
    // Whole numbers past 2^53 are integers still.
    if (all_whole) run_flags &= ~uint32_t(NF_FLOAT);
    return values.size() == count;
}

// Builds a simple array in a new unowned block: the rank's axes, then the
// characters or numbers.
uint64_t build_simple_array(const std::vector<uint64_t>& shape, uint8_t type, const Text& chars,
                            const std::vector<ReadNumber>& numbers, Workspace* ws) {
    uint64_t n = 1;
    for (uint64_t s : shape) n *= s;
    uint64_t bytes = ARRAY_SHAPE + 8 * shape.size() + data_bytes_for(type, n);
    if (bytes + FREE_BYTES_NEEDED > ws->stack_top - ws->heap_top) ws_full_error(ws);
    uint64_t b = alloc_block(bytes - BLOCK_DATA, ws);
    array_type(ws, b) = type;
    array_rank_field(ws, b) = uint16_t(4 * shape.size());
    std::copy(shape.begin(), shape.end(), array_shape(ws, b));
    uint8_t* data = array_data(ws, b);
    std::fill(data, data + data_bytes_for(type, n), 0);
    for (uint64_t i = 0; i < n; ++i) {
        switch (type) {
            case TYPE_CHAR: data[i] = chars[i]; break;
            case TYPE_BOOL: set_bool_element(reinterpret_cast<uint64_t*>(data), i, numbers[i].value != 0); break;
            case TYPE_INT: reinterpret_cast<int64_t*>(data)[i] = numbers[i].integer; break;
            default: reinterpret_cast<double*>(data)[i] = numbers[i].value; break;
        }
    }
    return b;
}

// Gives a new value to a user name; the old object goes only now, after
// the new one is complete.  False when the name's object cannot be
// replaced (a function the state indicator runs, or a system name).
bool assign_user_value(const Text& name, const std::vector<uint64_t>& shape, uint8_t type, const Text& chars,
                       const std::vector<ReadNumber>& numbers, Workspace* ws) {
    uint64_t rel = find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    bool function = is_defined_function_class(cls);
    if (function && function_on_state_indicator(rel, ws)) return false;
    if (!function && cls != NC_VARIABLE && cls != NC_UNDEFINED) return false;
    uint64_t b = build_simple_array(shape, type, chars, numbers, ws);
    if (function) expunge_name(rel, ws);
    give_block_to_symbol(b, rel, ws);
    return true;
}

bool assign_system_value(const Text& name, const std::vector<uint64_t>& shape, uint8_t type, const Text& chars,
                         const std::vector<ReadNumber>& numbers, Workspace* ws) {
    int slot = stored_slot_of(name, ws);
    if (slot < 0) return false;
    uint64_t b = build_simple_array(shape, type, chars, numbers, ws);
    // The block is held by a stack item while the validator reads it (and
    // copies it, which may move it: the item is its owner).
    uint64_t item = push_new_item(VALUE_ITEM_TAG, 0, 0, ws);
    adopt_block(item, b, ws);
    assign_system_variable(unsigned(slot), item + offsetof(StackItem, value), ws);
    drop_items(1, ws);
    return true;
}

Text read_fixed_form(const Text& text, Workspace* ws) {
    CommandCursor c{text.data(), text.size()};
    Text word = take_word(c);
    skip_one_blank(c);
    uint8_t letter = word[0];
    Text name(word.begin() + 1, word.end());
    if (name.size() > MAX_NAME_LENGTH) name.resize(MAX_NAME_LENGTH);
    if (letter == LETTER_F) {
        if (take_decimal(c) != FIXED_FORM_FUNCTION) return {};
        int64_t rows = take_decimal(c);
        int64_t columns = take_decimal(c);
        if (rows < 1 || columns < 1 || name.empty() || uint64_t(rows) > c.left / uint64_t(columns)) return {};
        std::vector<FixLine> lines;
        for (int64_t r = 0; r < rows; ++r) {
            Text line(c.text + r * columns, c.text + (r + 1) * columns);
            while (!line.empty() && line.back() == APL_BLANK) line.pop_back();
            lines.emplace_back(std::move(line));
        }
        return define_function_from(lines, ws);
    }
    if (letter != LETTER_C && letter != LETTER_N) return {};
    int64_t rank = take_decimal(c);
    if (rank < 0) return {};
    if (rank > MAX_RANK) system_limit_error_8(ws);
    std::vector<uint64_t> shape;
    uint64_t count = 1;
    for (int64_t a = 0; a < rank; ++a) {
        int64_t length = take_decimal(c);
        if (length < 0) return {};
        shape.push_back(uint64_t(length));
        if (length != 0 && count > (ws->stack_top - ws->heap_top) / uint64_t(length)) ws_full_error(ws);
        count *= uint64_t(length);
    }
    Text chars;
    std::vector<ReadNumber> numbers;
    uint8_t type = TYPE_BOOL;
    if (letter == LETTER_C) {
        if (c.left < count) return {};
        chars.assign(c.text, c.text + count);
        type = TYPE_CHAR;
    } else if (count > 0) {
        uint32_t flags = 0;
        if (!scan_numbers(c, count, numbers, flags, ws)) return {};
        type = (flags & NF_FLOAT) ? TYPE_FLOAT : (flags & NF_NOT_BOOLEAN) ? TYPE_INT : TYPE_BOOL;
    }
    bool done = name.size() > 0 && name[0] == APL_QUAD ? assign_system_value(name, shape, type, chars, numbers, ws)
                : valid_user_name(name, ws)            ? assign_user_value(name, shape, type, chars, numbers, ws)
                                                       : false;
    return done ? name : Text{};
}

// The first word of an extended-form text and what follows it.
enum ExtendedKind { EXTENDED_NAME, EXTENDED_ASSIGNMENT, EXTENDED_EXPRESSION, EXTENDED_NONE };

ExtendedKind classify_extended(const Text& text) {
    size_t i = 0;
    while (i < text.size() && text[i] != APL_BLANK) {
        if (text[i] == LEFT_ARROW) return EXTENDED_ASSIGNMENT;
        if (text[i] == APL_QUOTE) return EXTENDED_EXPRESSION;
        ++i;
    }
    while (i < text.size() && text[i] == APL_BLANK) ++i;
    if (i == text.size()) return EXTENDED_NAME;
    if (text[i] == LEFT_ARROW) return EXTENDED_ASSIGNMENT;
    if (text[i] == APL_QUOTE) return EXTENDED_EXPRESSION;
    return EXTENDED_NONE;
}

Text first_word(const Text& text) {
    Text word;
    for (uint8_t ch : text) {
        if (ch == APL_BLANK || ch == LEFT_ARROW) break;
        word.push_back(ch);
    }
    if (word.size() > MAX_NAME_LENGTH) word.resize(MAX_NAME_LENGTH);
    return word;
}

}  // namespace

bool value_expression_text(uint64_t b, std::vector<uint8_t>& out, Workspace* ws) {
    Text text;
    try {
        append_value_expression(b, 0, text, ws);
    } catch (const NoForm&) {
        return false;
    }
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

std::vector<uint8_t> transfer_form_of(const std::vector<uint8_t>& name, int mode, bool for_file, Workspace* ws) {
    Text cut(name.begin(), name.begin() + ptrdiff_t(std::min<size_t>(name.size(), MAX_NAME_LENGTH)));
    if (cut.empty()) return {};
    try {
        return form_of_name(cut, mode, for_file, ws);
    } catch (const NoForm&) {
        return {};
    }
}

namespace {

constexpr uint8_t LETTER_X = 120;

// A quoted text from `i` (at the opening quote), its doubled quotes made
// single; `i` moves past the closing quote.  False when it does not close.
bool take_quoted(const Text& text, size_t& i, Text& out) {
    for (++i; i < text.size(); ++i) {
        if (text[i] != APL_QUOTE) {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == APL_QUOTE) {
            out.push_back(APL_QUOTE);
            ++i;
        } else {
            ++i;
            return true;
        }
    }
    return false;
}

size_t skip_blanks_at(const Text& text, size_t i) {
    while (i < text.size() && text[i] == APL_BLANK) ++i;
    return i;
}

// ⎕FX followed by the function's lines, each quoted.
Text read_fx_form(const Text& text, size_t i, Workspace* ws) {
    std::vector<FixLine> lines;
    for (i = skip_blanks_at(text, i); i < text.size(); i = skip_blanks_at(text, i)) {
        Text line;
        if (text[i] != APL_QUOTE || !take_quoted(text, i, line)) return {};
        lines.emplace_back(std::move(line));
    }
    if (lines.empty()) return {};
    return define_function_from(lines, ws);
}

// A value read from an extended form, before it becomes an array.
struct ReadValue {
    uint8_t type = TYPE_BOOL;
    std::vector<uint64_t> shape;
    Text chars;
    std::vector<ReadNumber> numbers;
    std::vector<ReadValue> items;
};

// A text that is not one of the value expressions this engine writes: it
// would have to be executed.
struct NeedsExecution {};

// Reads the value expressions of the extended form: an optional shape and
// ⍴, then quoted characters, numbers, ⊂ and one value, or values each in
// parentheses.
class ValueReader {
public:
    ValueReader(const Text& text, size_t at, Workspace* ws) : text_(text), i_(at), ws_(ws) {}

    ReadValue value(int depth) {
        if (depth > NESTING_LIMIT) system_limit_error_8(ws_);
        i_ = skip_blanks_at(text_, i_);
        std::vector<uint64_t> shape;
        bool shaped = take_shape(shape);
        if (i_ == text_.size()) throw NeedsExecution{};
        ReadValue v;
        uint64_t given = 0;
        uint8_t ch = text_[i_];
        if (ch == ENCLOSE) {
            ++i_;
            v.type = TYPE_NESTED;
            v.items.push_back(value(depth + 1));
            given = 1;
        } else if (ch == APL_LEFT_PAREN) {
            v.type = TYPE_NESTED;
            while (i_ < text_.size() && text_[i_] == APL_LEFT_PAREN) {
                ++i_;
                v.items.push_back(value(depth + 1));
                i_ = skip_blanks_at(text_, i_);
                if (i_ == text_.size() || text_[i_] != APL_RIGHT_PAREN) throw NeedsExecution{};
                i_ = skip_blanks_at(text_, i_ + 1);
            }
            given = v.items.size();
            if (!shaped) shape.push_back(given);
            shaped = true;
        } else if (ch == APL_QUOTE) {
            if (!take_quoted(text_, i_, v.chars)) throw NeedsExecution{};
            v.type = TYPE_CHAR;
            given = v.chars.size();
        } else {
            size_t end = std::find(text_.begin() + ptrdiff_t(i_), text_.end(), APL_RIGHT_PAREN) - text_.begin();
            for (size_t j = skip_blanks_at(text_, i_); j < end;) {
                size_t word = std::find(text_.begin() + ptrdiff_t(j), text_.begin() + ptrdiff_t(end), APL_BLANK) -
                              text_.begin();
                ++given;
                j = skip_blanks_at(text_, word);
            }
            uint32_t flags = 0;
            if (given == 0 || !scan_numbers(CommandCursor{text_.data() + i_, end - i_}, given, v.numbers, flags, ws_))
                throw NeedsExecution{};
            v.type = (flags & NF_FLOAT) ? TYPE_FLOAT : (flags & NF_NOT_BOOLEAN) ? TYPE_INT : TYPE_BOOL;
            i_ = end;
        }
        if (!shaped && given != 1 && v.type != TYPE_NESTED) shape.push_back(given);
        v.shape = shape;
        reshape(v, given);
        make_simple_if_it_is(v);
        return v;
    }

    bool at_end() { return skip_blanks_at(text_, i_) == text_.size(); }

private:
    // Whole numbers followed by ⍴.
    bool take_shape(std::vector<uint64_t>& shape) {
        size_t rho = i_;
        while (rho < text_.size() && (text_[rho] == APL_BLANK || is_digit(text_[rho]))) ++rho;
        if (rho == text_.size() || text_[rho] != RHO || rho == i_) return false;
        CommandCursor c{text_.data() + i_, rho - i_};
        while (!skip_blanks(c)) {
            int64_t length = take_decimal(c);
            if (length < 0) return false;
            shape.push_back(uint64_t(length));
        }
        if (shape.empty()) return false;
        if (shape.size() > MAX_RANK) system_limit_error_8(ws_);
        i_ = rho + 1;
        return true;
    }

    static bool is_digit(uint8_t ch) { return ch >= APL_DIGIT_ZERO && ch <= APL_DIGIT_ZERO + 9; }

    // The elements given, taken in order as often as the shape needs.
    void reshape(ReadValue& v, uint64_t given) {
        uint64_t count = 1;
        for (uint64_t length : v.shape) {
            if (length != 0 && count > (ws_->stack_top - ws_->heap_top) / length) ws_full_error(ws_);
            count *= length;
        }
        if (count > 0 && given == 0) throw NeedsExecution{};
        for (uint64_t k = given; k < count; ++k) {
            if (v.type == TYPE_CHAR) v.chars.push_back(v.chars[k % given]);
            else if (v.type == TYPE_NESTED) v.items.push_back(v.items[k % given]);
            else v.numbers.push_back(v.numbers[k % given]);
        }
        v.chars.resize(v.type == TYPE_CHAR ? count : 0);
        v.items.resize(v.type == TYPE_NESTED ? count : 0);
        v.numbers.resize(v.type == TYPE_CHAR || v.type == TYPE_NESTED ? 0 : count);
        // An empty nested array keeps its prototype, which execution makes.
        if (count == 0 && v.type == TYPE_NESTED) throw NeedsExecution{};
    }

    // Items that are all simple scalars of one kind make a simple array,
    // as they do in APL (an enclosed simple scalar is the scalar itself).
    static void make_simple_if_it_is(ReadValue& v) {
        if (v.type != TYPE_NESTED || v.items.empty()) return;
        bool characters = v.items[0].type == TYPE_CHAR;
        uint8_t widest = TYPE_BOOL;
        for (const ReadValue& item : v.items) {
            if (!item.shape.empty() || item.type == TYPE_NESTED || (item.type == TYPE_CHAR) != characters) return;
            if (item.type == TYPE_FLOAT || (item.type == TYPE_INT && widest != TYPE_FLOAT)) widest = item.type;
        }
        v.type = characters ? uint8_t(TYPE_CHAR) : widest;
        for (const ReadValue& item : v.items) {
            if (characters) v.chars.push_back(item.chars[0]);
            else v.numbers.push_back(item.numbers[0]);
        }
        v.items.clear();
    }

    const Text& text_;
    size_t i_;
    Workspace* ws_;
};

// Appends the array block of `v` (its own size in its header, nested
// elements as offsets from its start).
void append_block(const ReadValue& v, std::vector<uint8_t>& out) {
    size_t start = out.size();
    uint64_t n = 1;
    for (uint64_t length : v.shape) n *= length;
    out.resize(start + ARRAY_SHAPE + 8 * v.shape.size(), 0);
    out[start + ARRAY_TYPE] = v.type;
    uint16_t rank_field = uint16_t(4 * v.shape.size());
    std::memcpy(&out[start + ARRAY_RANK_FIELD], &rank_field, sizeof rank_field);
    if (!v.shape.empty()) std::memcpy(&out[start + ARRAY_SHAPE], v.shape.data(), 8 * v.shape.size());
    if (v.type == TYPE_NESTED) {
        size_t table = out.size();
        out.resize(table + 8 * n, 0);
        for (uint64_t k = 0; k < n; ++k) {
            uint64_t offset = out.size() - start;
            std::memcpy(&out[table + 8 * k], &offset, sizeof offset);
            append_block(v.items[k], out);
        }
    } else {
        size_t at = out.size();
        // Padded to whole words, so the next item's block starts aligned.
        out.resize(at + ((data_bytes_for(v.type, n) + 7) & ~uint64_t(7)), 0);
        uint8_t* data = &out[at];
        for (uint64_t k = 0; k < n; ++k) {
            switch (v.type) {
                case TYPE_CHAR: data[k] = v.chars[k]; break;
                case TYPE_BOOL: set_bool_element(reinterpret_cast<uint64_t*>(data), k, v.numbers[k].value != 0); break;
                case TYPE_INT: std::memcpy(data + 8 * k, &v.numbers[k].integer, 8); break;
                default: std::memcpy(data + 8 * k, &v.numbers[k].value, 8); break;
            }
        }
    }
    uint64_t size = out.size() - start;
    std::memcpy(&out[start + BLOCK_SIZE], &size, sizeof size);
}

// Gives a nested value to a user name, the old object kept until the new
// value is whole.
bool assign_nested_value(const Text& name, const ReadValue& v, Workspace* ws) {
    std::vector<uint8_t> bytes;
    append_block(v, bytes);
    if (bytes.size() + FREE_BYTES_NEEDED > ws->stack_top - ws->heap_top) ws_full_error(ws);
    uint64_t rel = find_or_add_symbol(name.data(), unsigned(name.size()), ws);
    uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
    bool function = is_defined_function_class(cls);
    if (function && function_on_state_indicator(rel, ws)) return false;
    if (!function && cls != NC_VARIABLE && cls != NC_UNDEFINED) return false;
    uint64_t b = alloc_block(bytes.size() - BLOCK_DATA, ws);
    std::memcpy(ws_ptr(ws, b) + BLOCK_DATA, bytes.data() + BLOCK_DATA, bytes.size() - BLOCK_DATA);
    if (function) expunge_name(rel, ws);
    give_block_to_symbol(b, rel, ws);
    return true;
}

// name←value; nothing when the value is not one this engine writes.
std::optional<Text> read_assignment(const Text& text, Workspace* ws) {
    size_t arrow = std::find(text.begin(), text.end(), LEFT_ARROW) - text.begin();
    Text name(text.begin(), text.begin() + ptrdiff_t(arrow));
    while (!name.empty() && name.back() == APL_BLANK) name.pop_back();
    ReadValue v;
    try {
        ValueReader reader(text, arrow + 1, ws);
        v = reader.value(0);
        if (!reader.at_end()) throw NeedsExecution{};
    } catch (const NeedsExecution&) {
        return std::nullopt;
    }
    bool system = !name.empty() && name[0] == APL_QUAD;
    bool done = false;
    if (v.type == TYPE_NESTED) done = !system && valid_user_name(name, ws) && assign_nested_value(name, v, ws);
    else if (system) done = assign_system_value(name, v.shape, v.type, v.chars, v.numbers, ws);
    else done = valid_user_name(name, ws) && assign_user_value(name, v.shape, v.type, v.chars, v.numbers, ws);
    return done ? name : Text{};
}

// The extended forms this engine writes, read without executing them: a
// ⎕FX call of quoted lines and the assignment of a value expression.
// Nothing for any other text, which has to be executed.
std::optional<Text> read_written_extended_form(const Text& text, Workspace* ws) {
    size_t i = skip_blanks_at(text, 0);
    if (text.size() - i >= 3 && text[i] == APL_QUAD && text[i + 1] == LETTER_F && text[i + 2] == LETTER_X)
        return read_fx_form(text, i + 3, ws);
    if (std::find(text.begin(), text.end(), LEFT_ARROW) == text.end()) return std::nullopt;
    return read_assignment(Text(text.begin() + ptrdiff_t(i), text.end()), ws);
}

// Before an extended form that has to be executed runs: the name an
// assignment gives must be valid (false otherwise); an object of that name
// other than a variable is expunged first, since a value cannot be
// assigned over it (a variable is kept until the assignment replaces it,
// so a failing text leaves it).
bool prepare_extended_run(const Text& text, bool assignment, Workspace* ws) {
    if (!assignment) return true;
    Text name = first_word(text);
    name.erase(std::find(name.begin(), name.end(), LEFT_ARROW), name.end());
    if (!name.empty() && name[0] == APL_QUAD) return true;
    if (!valid_user_name(name, ws)) return false;
    uint64_t rel = 0;
    CommandCursor t{name.data(), name.size()};
    unsigned length = 0;
    if (scan_name(t, rel, length, ws) == SCAN_NAME_FOUND) {
        uint8_t cls = symbol_at(ws, rel).name_class & 0x7F;
        if (cls != NC_VARIABLE && cls != NC_UNDEFINED) expunge_name(rel, ws);
    }
    return true;
}

// Runs an extended form that has to be executed, as execute-controlled
// text whose outcome becomes ⎕TF's result.
int execute_extended_form(const Text& text, bool assignment, Workspace* ws) {
    if (!prepare_extended_run(text, assignment, ws)) {
        push_character_vector(nullptr, 0, ws);
        return STATE_FUNCTION_RESULT;
    }
    return run_text_for_transfer_form(ws);
}

// Reads an extended form as 2 ⎕TF does, from a system command: a form
// that has to be executed runs in a nested run of the executor.  True when
// ⎕TF's result would not be empty.
bool read_extended_form(Text text, Workspace* ws) {
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), [](uint8_t ch) { return ch != APL_BLANK; }));
    if (text.empty()) return false;
    if (text[0] >= APL_DIGIT_ZERO && text[0] <= APL_DIGIT_ZERO + 1) return run_transfer_form_text_nested(text, ws);
    ExtendedKind kind = classify_extended(text);
    if (kind == EXTENDED_NONE) return false;
    if (kind == EXTENDED_NAME) return !transfer_form_of(first_word(text), 2, false, ws).empty();
    if (std::optional<Text> read = read_written_extended_form(text, ws)) return !read->empty();
    return prepare_extended_run(text, kind == EXTENDED_ASSIGNMENT, ws) && run_transfer_form_text_nested(text, ws);
}

}  // namespace

bool define_from_transfer_form(const std::vector<uint8_t>& text, int mode, Workspace* ws) {
    if (mode == 1) return !read_fixed_form(text, ws).empty();
    return read_extended_form(text, ws);
}

int sysfn_tf(Workspace* ws) {
    uint64_t right = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, right) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, right) > 1) rank_error(ws);
    if (ws->stack_top - ws->heap_top < FREE_BYTES_NEEDED) ws_full_error(ws);
    const uint8_t* data = array_data(ws, right);
    Text text(data, data + array_element_count(ws, right));
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), [](uint8_t ch) { return ch != APL_BLANK; }));
    int64_t mode = integer_left_scalar(ws);
    if (mode != 1 && mode != 2) domain_error(ws);
    Text result;
    if (!text.empty()) {
        if (mode == 1) {
            CommandCursor c{text.data(), text.size()};
            Text word = take_word(c);
            result = skip_blanks(c) ? transfer_form_of(word, 1, false, ws) : read_fixed_form(text, ws);
        } else if (text[0] >= APL_DIGIT_ZERO && text[0] <= APL_DIGIT_ZERO + 1) {
            return execute_extended_form(text, false, ws);
        } else {
            ExtendedKind kind = classify_extended(text);
            if (kind == EXTENDED_NAME) {
                result = transfer_form_of(first_word(text), 2, false, ws);
            } else if (kind != EXTENDED_NONE) {
                std::optional<Text> read = read_written_extended_form(text, ws);
                if (!read) return execute_extended_form(text, kind == EXTENDED_ASSIGNMENT, ws);
                result = *read;
            }
        }
    }
    push_character_vector(result.data(), result.size(), ws);
    return STATE_FUNCTION_RESULT;
}
