// Argument checks, text readers and small builders shared by the system
// functions.
#include "engine/sysfns/argument_routines.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "common/apl_chars.h"
#include "engine/core/calls.h"
#include "engine/core/executor.h"
#include "engine/core/interrupts.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/tolerant.h"

namespace {

constexpr unsigned FIRST_CENTURY = 1900;
constexpr unsigned CENTURY = 100;
constexpr uint32_t MONTH_UNIT = 10000;
constexpr uint32_t DAY_UNIT = 100;
constexpr uint32_t MILLISECONDS_PER_SECOND = 1000;
constexpr uint32_t SECONDS_PER_MINUTE = 60;
constexpr uint32_t MINUTES_PER_HOUR = 60;
// The bytes of a character vector item besides its characters, counted
// after the block header: the rest of the array header and the shape word.
constexpr uint64_t ITEM_HEADER_BYTES = ARRAY_SHAPE + 8 - BLOCK_HEADER_BYTES;

// The count comes from the array itself, so the cursor does not move and no rewind is needed
// afterwards.
uint64_t argument_count(uint64_t cursor, Workspace* ws) {
    return array_element_count(ws, cursor_array(ws, cursor));
}

bool argument_is_character(uint64_t cursor, Workspace* ws) {
    return array_type(ws, cursor_array(ws, cursor)) == TYPE_CHAR;
}

// Element i of the right argument compared with the fill element:
// characters exactly, numbers tolerantly.
bool is_fill_element(uint64_t i, const FillElement& fill, double ct, Workspace* ws) {
    // The type of the right argument decides which member of `fill` is compared: `character` for
    // text, `number` for the numeric types. The caller must have set the matching one.
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    const uint8_t* data = array_data(ws, b);
    switch (array_type(ws, b)) {
        case TYPE_CHAR: return data[i] == fill.character;
        case TYPE_BOOL: return double(bool_element(reinterpret_cast<const uint64_t*>(data), i)) == fill.number;
        case TYPE_INT: return tolerant_equal_double(double(reinterpret_cast<const int64_t*>(data)[i]), fill.number, ct);
        case TYPE_FLOAT: return tolerant_equal_double(reinterpret_cast<const double*>(data)[i], fill.number, ct);
        // An array of another type, such as a nested one, matches no fill: longest_delimited_run
        // then returns the whole count, and trim_trailing_fill trims nothing.
        default: return false;
    }
}

}  // namespace

uint8_t* fill_code_run(unsigned n, uint8_t first_code, uint8_t* destination) {
    // The codes 65, 66, 67 come from n = 3 and first_code = 65. The sum is cut to a byte, so a run
    // past 255 continues at 0. The caller provides room for n bytes.
    for (unsigned i = 0; i < n; ++i) *destination++ = uint8_t(first_code + i);
    return destination;
}

void split_date_time(uint32_t milliseconds, uint32_t packed_date, int64_t (&out)[TIME_STAMP_COUNT]) {
    // Packed date 123199 leaves 99 here, then gives month 12 by division and day 31 from 1231 %
    // 100.
    uint32_t year = packed_date % DAY_UNIT;
    // The pivot itself belongs to the 1900s: 91 gives 1991, while 90 gives 2090.
    out[0] = FIRST_CENTURY + year + (year < TWO_DIGIT_YEAR_PIVOT ? CENTURY : 0);
    out[1] = packed_date / MONTH_UNIT;
    out[2] = packed_date / DAY_UNIT % DAY_UNIT;
    // For 45296789 ms this is 45296 s, which splits into 12 hours, 34 minutes and 56 seconds, with
    // 789 ms left over.
    uint32_t seconds = milliseconds / MILLISECONDS_PER_SECOND;
    out[3] = seconds / (SECONDS_PER_MINUTE * MINUTES_PER_HOUR);
    out[4] = seconds / SECONDS_PER_MINUTE % MINUTES_PER_HOUR;
    out[5] = seconds % SECONDS_PER_MINUTE;
    out[6] = milliseconds % MILLISECONDS_PER_SECOND;
}

int boolean_right_scalar(Workspace* ws) {
    if (argument_is_character(RIGHT_CURSOR_POS, ws)) domain_error(ws);
    // Only the count is tested, not the rank, so a one-element vector or matrix passes as a
    // scalar.
    if (argument_count(RIGHT_CURSOR_POS, ws) != 1) length_error(ws);
    int64_t v = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    // Rewinding before the value test leaves the cursor at the first element whichever way the
    // test goes.
    cursor_rewind(RIGHT_CURSOR_POS, ws);
    if (v != 0 && v != 1) domain_error(ws);
    return int(v);
}

void small_integer_list_left(Workspace* ws) {
    if (array_rank(ws, cursor_array(ws, LEFT_CURSOR_POS)) > 1) rank_error(ws);
    uint64_t n = argument_count(LEFT_CURSOR_POS, ws);
    // An empty list leaves before the type test, so an empty character vector passes too; an empty
    // matrix has already failed on its rank.
    if (n == 0) return;
    if (argument_is_character(LEFT_CURSOR_POS, ws)) domain_error(ws);
    for (uint64_t i = 0; i < n; ++i)
        if (cursor_next_integer(LEFT_CURSOR_POS, ws) < 0) domain_error(ws);
    // The check has consumed the whole list; the caller reads it again from the start.
    cursor_rewind(LEFT_CURSOR_POS, ws);
}

void left_as_extended(ExtendedValue& out, Workspace* ws) {
    // There is no rewind, so successive calls deliver successive elements; the caller keeps count
    // of them.
    cursor_next_extended(LEFT_CURSOR_POS, ws);
    out = cursor_value(ws, LEFT_CURSOR_POS);
}

int64_t integer_left_scalar(Workspace* ws) {
    if (argument_is_character(LEFT_CURSOR_POS, ws)) domain_error(ws);
    if (argument_count(LEFT_CURSOR_POS, ws) != 1) rank_error(ws);
    int64_t v = cursor_next_integer(LEFT_CURSOR_POS, ws);
    cursor_rewind(LEFT_CURSOR_POS, ws);
    return v;
}

int64_t read_decimal_from_text(CommandCursor& text) {
    int64_t value = 0;
    // The blank is left unread. Empty text, or text starting with a blank, gives 0 just as a
    // written 0 does, so a caller that must tell them apart looks at the text first.
    while (text.left > 0 && text.text[0] != APL_BLANK) {
        // On this return the cursor stays at the offending character, with the digits before it
        // already consumed.
        if (!is_digit_char(text.text[0])) return -1;
        value = value * 10 + (text.text[0] - APL_DIGIT_ZERO);
        ++text.text;
        --text.left;
    }
    return value;
}

int64_t find_stored_variable_slot(unsigned length, uint64_t& table_start, Workspace* ws) {
    // Set before the length test, so the caller gets the table's offset even when the result is
    // −1.
    table_start = SYSVAR_TABLE_POS;
    if (length == 0 || length > SHORT_NAME_LIMIT) return -1;
    return stored_variable_position(pack_short_name(ws->name_buffer, length), ws);
}

uint64_t longest_delimited_run(uint64_t& fills_met, const FillElement& fill, Workspace* ws) {
    double ct = ct_as_double(ws);
    uint64_t n = argument_count(RIGHT_CURSOR_POS, ws);
    uint64_t longest = 0;
    uint64_t run = 0;
    fills_met = 0;
    WorkPoll poll(ws);
    for (uint64_t i = 0; i < n; ++i) {
        poll.count(1);
        if (is_fill_element(i, fill, ct, ws)) {
            ++fills_met;
            run = 0;
        } else if (++run > longest) {
            // The maximum is raised while the run grows, so a last run with no fill after it
            // counts as well. With fill 0, the elements 5 5 0 7 7 7 give 3 and one fill met.
            longest = run;
        }
    }
    return longest;
}

uint64_t trim_trailing_fill(uint64_t first, uint64_t end, const FillElement& fill, Workspace* ws) {
    double ct = ct_as_double(ws);
    while (end > first && is_fill_element(end - 1, fill, ct, ws)) --end;
    // The loop tests `end > first` before it looks at `end - 1`, so an empty range reads nothing
    // and comes back unchanged.
    return end;
}

std::vector<std::vector<uint8_t>> name_list_argument(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    unsigned rank = array_rank(ws, b);
    if (rank > 2) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    // A vector or scalar is handled as a single row holding all n characters.
    uint64_t width = rank == 2 ? array_shape(ws, b)[1] : n;
    const uint8_t* p = array_data(ws, b);
    std::vector<std::vector<uint8_t>> names;
    // Testing the width first keeps a matrix without columns from dividing by zero; it yields no
    // names.
    for (uint64_t row = 0; width != 0 && row < n / width; ++row) {
        std::vector<uint8_t> word;
        // The extra step at i == width closes a word that reaches the end of the row; no character
        // is read there.
        for (uint64_t i = 0; i <= width; ++i) {
            if (i < width && p[row * width + i] != APL_BLANK) {
                word.push_back(p[row * width + i]);
            } else if (!word.empty()) {
                names.push_back(word);
                word.clear();
                // A matrix row gives only its first word: the row "AB CD" yields AB, while the
                // same text as a vector yields both. A blank row yields nothing, so there can be
                // fewer names than rows.
                if (rank == 2) break;
            }
        }
    }
    return names;
}

uint8_t* push_new_array(uint8_t type, uint64_t n, std::initializer_list<uint64_t> shape, Workspace* ws) {
    // The rank is passed as four times the number of dimensions: 0 for a scalar, 4 for a vector, 8
    // for a matrix. `n` must be the product of the shape, which is not checked here.
    uint64_t* words = alloc_array(int64_t(n), unsigned(4 * shape.size()), type, 0, ws);
    for (uint64_t s : shape) *words++ = s;
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
    // After the shape loop `words` stands just past the last dimension, where the data begins; the
    // caller fills it in.
    return reinterpret_cast<uint8_t*>(words);
}

void push_integer_vector(const int64_t* values, uint64_t n, Workspace* ws) {
    uint8_t* data = push_new_array(TYPE_INT, n, {n}, ws);
    // With n = 0 the copy is skipped, so `values` may then be null.
    if (n) std::memcpy(data, values, 8 * n);
}

void push_integer_matrix(uint64_t rows, uint64_t columns, const int64_t* values, Workspace* ws) {
    uint64_t n = rows * columns;
    uint8_t* data = push_new_array(TYPE_INT, n, {rows, columns}, ws);
    if (n) std::memcpy(data, values, 8 * n);
}

void push_integer_scalar(int64_t value, Workspace* ws) {
    std::memcpy(push_new_array(TYPE_INT, 1, {}, ws), &value, 8);
}

void push_character_vector(const uint8_t* text, uint64_t n, Workspace* ws) {
    uint8_t* data = push_new_array(TYPE_CHAR, n, {n}, ws);
    if (n) std::memcpy(data, text, n);
}

void push_character_matrix(uint64_t rows, uint64_t columns, const uint8_t* text, Workspace* ws) {
    uint64_t n = rows * columns;
    uint8_t* data = push_new_array(TYPE_CHAR, n, {rows, columns}, ws);
    if (n) std::memcpy(data, text, n);
}

void push_name_rows(const std::vector<std::vector<uint8_t>>& names, Workspace* ws) {
    uint64_t width = 0;
    for (const auto& n : names) width = std::max<uint64_t>(width, n.size());
    // Blanks are laid down first and the names copied over them: "A" and "BCD" become "A  BCD" at
    // width 3. An empty list makes a 0 by 0 matrix.
    std::vector<uint8_t> text(names.size() * width, APL_BLANK);
    for (size_t i = 0; i < names.size(); ++i) std::copy(names[i].begin(), names[i].end(), text.begin() + int64_t(i * width));
    push_character_matrix(names.size(), width, text.data(), ws);
}

void push_text_vectors(const std::vector<std::vector<uint8_t>>& texts, Workspace* ws) {
    // Both the reservation and the filling loop take sizes from this one function; if they
    // differed, items would run past the reserved space.
    auto item_bytes = [](const std::vector<uint8_t>& t) { return block_size_for(t.size() + ITEM_HEADER_BYTES); };
    uint64_t extra = 0;
    for (const std::vector<uint8_t>& t : texts) extra += item_bytes(t);
    alloc_array(int64_t(texts.size()), 4, TYPE_NESTED, extra, ws)[0] = texts.size();
    // The block is located only after the allocation, and nothing below allocates, so these
    // offsets hold until the end.
    uint64_t result = new_array_block(ws);
    uint64_t table = result + ws->new_data_offset;
    uint64_t at = ws->new_extra_offset;
    for (size_t i = 0; i < texts.size(); ++i) {
        uint64_t item = result + at;
        uint64_t size = item_bytes(texts[i]);
        std::memset(ws_ptr(ws, item), 0, size);
        set_block_size(ws, item, size);
        array_type(ws, item) = TYPE_CHAR;
        array_rank_field(ws, item) = 4;
        array_shape(ws, item)[0] = texts[i].size();
        if (!texts[i].empty()) std::memcpy(array_data(ws, item), texts[i].data(), texts[i].size());
        // The table holds each item's offset from the start of the result block, not its workspace
        // position.
        ws_store<uint64_t>(ws, table + 8 * i, at);
        at += size;
    }
    // The building mark goes last, once every item has its header, its text and its table entry.
    top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING);
}

int niladic_result(Workspace* ws) {
    // The result lies above the call's items on the stack, so it must be taken off before they are
    // dropped.
    pop_into_result(ws);
    drop_items(NILADIC_CALL_ITEMS, ws);
    return STATE_SHIFT;
}
