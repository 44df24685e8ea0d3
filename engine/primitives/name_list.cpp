// ⎕NL and the row sort.  The symbol table is walked twice: once to size the
// result, once to fill it; nothing allocates in between, so the result's
// data stays where it was made.
#include "engine/primitives/name_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/number_text.h"
#include "engine/core/object_hooks.h"
#include "engine/core/system_names.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"

namespace {

// Characters: the first alphabet and ∆ (the letters a name list may ask
// for), and where the second alphabet's indices start.
constexpr uint8_t FIRST_LETTER = 97;
constexpr uint8_t LAST_ASKABLE_LETTER = 123;
constexpr uint8_t SECOND_ALPHABET_BASE = 128 + 70;
constexpr int LETTER_COUNT = 54;

// Name classes a name list may ask for, and the class each symbol class
// (0-16) lists under; 0 is never listed.
constexpr int NAME_CLASS_LIMIT = 10;
constexpr uint8_t NAME_CLASS_OF_SYMBOL[] = {3, 3, 3, 2, 1, 2, 2, 2, 5, 3, 3, 4, 4, 4, 4, 0, 9};
constexpr bool is_listable_class(int64_t c) { return (c >= 1 && c <= 5) || c == 9 || c == 10; }
constexpr uint8_t CLASS_BITS = 0x7F;

constexpr unsigned MATRIX_RANK_FIELD = 8;

struct Selection {
    bool all_letters = false;
    std::array<bool, LETTER_COUNT> letters{};
    std::array<bool, NAME_CLASS_LIMIT + 1> classes{};
};

uint64_t user_entry_position(uint64_t k) { return USER_SYMBOL_POS - SYSVAR_TABLE_POS + sizeof(SymbolEntry) * k; }

uint8_t name_class_of(const SymbolEntry& e) {
    uint8_t cls = e.name_class & CLASS_BITS;
    return cls < std::size(NAME_CLASS_OF_SYMBOL) ? NAME_CLASS_OF_SYMBOL[cls] : 0;
}

// True when the user entry at `rel_pos` is listed; its name's length in
// `length`.
bool name_list_select(unsigned& length, const Selection& selection, uint64_t rel_pos, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, rel_pos);
    if (e.length == 0) return false;
    uint8_t cls = name_class_of(e);
    if (cls == 0 || !selection.classes[cls]) return false;
    // In class code a member hides the name it shares.
    if (ws->current_class != 0 && object_routines.is_current_member &&
        object_routines.is_current_member(symbol_token(rel_pos), ws))
        return false;
    uint8_t first;
    symbol_name(rel_pos, &first, 1, ws);
    if (first == APL_QUAD) return false;
    int letter = letter_index(first);
    if (letter < 0 || !(selection.all_letters || selection.letters[std::size_t(letter)])) return false;
    length = e.length;
    return true;
}

void finish_result(Workspace* ws) { top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING); }

}  // namespace

int letter_index(uint8_t c) {
    int index = c < 128 ? int(c) - FIRST_LETTER : int(c) - SECOND_ALPHABET_BASE;
    return index >= 0 && index < LETTER_COUNT ? index : -1;
}

void sort_rows(uint64_t count, uint64_t width, uint64_t data, Workspace* ws) {
    if (count < 2 || width == 0 || width > SORT_ROW_WIDTH_LIMIT) return;
    // Rows in the order of their bytes: equal rows are alike, so the
    // matrix comes out the same whatever sort puts them in order.
    uint8_t* rows = ws_ptr(ws, data);
    std::vector<const uint8_t*> order(count);
    for (uint64_t i = 0; i < count; ++i) order[i] = rows + i * width;
    std::sort(order.begin(), order.end(),
              [width](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, width) < 0; });
    std::vector<uint8_t> sorted(count * width);
    for (uint64_t i = 0; i < count; ++i) std::memcpy(sorted.data() + i * width, order[i], width);
    std::memcpy(rows, sorted.data(), count * width);
}

void list_names(int64_t letter_count, const uint8_t* letters, Workspace* ws) {
    uint64_t classes = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, classes) == TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, classes) > 1) rank_error(ws);

    Selection selection;
    selection.all_letters = letter_count < 0;
    for (int64_t i = 0; i < letter_count; ++i) {
        uint8_t c = letters[i];
        if (c < FIRST_LETTER || c > LAST_ASKABLE_LETTER) domain_error(ws);
        selection.letters[std::size_t(letter_index(c))] = true;
    }
    uint64_t class_count = array_element_count(ws, classes);
    for (uint64_t i = 0; i < class_count; ++i) {
        int64_t c = cursor_next_integer(RIGHT_CURSOR_POS, ws);
        if (!is_listable_class(c)) domain_error(ws);
        selection.classes[std::size_t(c)] = true;
    }

    uint64_t rows = 0;
    uint64_t width = 0;
    for (uint64_t k = 0; k < ws->symbol_count; ++k) {
        unsigned length;
        if (!name_list_select(length, selection, user_entry_position(k), ws)) continue;
        ++rows;
        if (length > width) width = length;
    }

    uint64_t* shape = alloc_array(int64_t(rows * width), MATRIX_RANK_FIELD, TYPE_CHAR, 0, ws);
    shape[0] = rows;
    shape[1] = width;
    uint64_t data = ws_offset_of(ws, shape + 2);
    std::memset(ws_ptr(ws, data), APL_BLANK, rows * width);
    uint64_t row = data;
    for (uint64_t k = 0; k < ws->symbol_count; ++k) {
        unsigned length;
        if (!name_list_select(length, selection, user_entry_position(k), ws)) continue;
        symbol_name(user_entry_position(k), ws_ptr(ws, row), unsigned(width), ws);
        row += width;
    }
    sort_rows(rows, width, data, ws);
    finish_result(ws);
}

int list_names_monadic(Workspace* ws) {
    list_names(-1, nullptr, ws);
    return STATE_FUNCTION_RESULT;
}

int list_names_dyadic(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, left) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, left) > 1) rank_error(ws);
    list_names(int64_t(array_element_count(ws, left)), array_data(ws, left), ws);
    return STATE_FUNCTION_RESULT;
}
