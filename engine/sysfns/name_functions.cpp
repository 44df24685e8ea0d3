// ⎕NC, ⎕EX, ⎕AT, ⎕STOP and ⎕TRACE, and the lookups of names given as text.
#include "engine/sysfns/name_functions.h"

#include <algorithm>

#include "common/apl_chars.h"
#include "engine/core/calls.h"
#include "engine/core/definition.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/object_hooks.h"
#include "engine/core/object_records.h"
#include "engine/core/system_names.h"
#include "engine/core/sysvars.h"
#include "engine/core/tokeniser.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"

namespace {

constexpr uint8_t CLASS_MASK = 0x7F;

// Name classes of symbol classes 0 to 16.
constexpr int NAME_CLASS_OF_SYMBOL_CLASS[] = {3, 3, 3, 2, 1, 2, 2, 2, 5, 3, 3, 4, 4, 4, 4, 0, 9};

// What ⎕NC gives for a text that is no name (¯1), or with ⎕CS bit 1 (4).
constexpr int INVALID_NAME_CLASS = -1;
constexpr int INVALID_NAME_CLASS_COMPATIBLE = 4;
constexpr unsigned CS_INVALID_NAME_BIT = 2;

// ⎕AT's types and the columns of each.
constexpr int64_t AT_TYPE_FIRST = 1;
constexpr int64_t AT_TYPE_LAST = 4;
constexpr uint64_t AT_COLUMNS[] = {0, 3, 7, 4, 2};
// The bytes of a variable's block that are not its data: the header and
// one shape word per axis.
constexpr uint64_t ARRAY_HEADER_BYTES = 16;

// A name text resolved: its symbol class (NC_UNDEFINED when it names
// nothing) and, for a name of the symbol table, its entry.
struct ResolvedName {
    bool valid = false;
    uint8_t symbol_class = NC_UNDEFINED;
    bool in_table = false;
    uint64_t rel = 0;
};

bool is_blank(uint8_t c) { return c == APL_BLANK; }

// A text that begins with ⎕: a stored system variable or a system name.
ResolvedName resolve_system_name(const uint8_t* text, uint64_t n, Workspace* ws) {
    ResolvedName r;
    if (n < 2 || n > SYSTEM_NAME_BYTES) return r;
    uint8_t name[SYSTEM_NAME_BYTES] = {};
    for (uint64_t i = 0; i < n; ++i) {
        if (i > 0 && !is_name_letter(text[i]) && !is_digit_char(text[i])) return r;
        name[i] = text[i];
    }
    if (n <= SHORT_NAME_LIMIT) {
        int64_t position = stored_variable_position(pack_short_name(name, unsigned(n)), ws);
        if (position >= 0) {
            r.valid = true;
            r.symbol_class = NC_PERMANENT;
            return r;
        }
    }
    int index = find_system_name(name);
    if (index < 0) return r;
    r.valid = true;
    r.symbol_class = system_function_flags[index] & SYSFN_FUNCTION ? NC_SYSTEM_FUNCTION : NC_SYSTEM_VARIABLE;
    return r;
}

ResolvedName resolve_name(const std::vector<uint8_t>& row, Workspace* ws) {
    auto first = std::find_if_not(row.begin(), row.end(), is_blank);
    auto last = std::find_if_not(row.rbegin(), row.rend(), is_blank).base();
    if (first >= last) return ResolvedName{};
    if (*first == APL_QUAD) return resolve_system_name(&*first, uint64_t(last - first), ws);
    CommandCursor t{&*first, uint64_t(last - first)};
    uint64_t slot;
    unsigned length;
    ResolvedName r;
    int found = scan_name(t, slot, length, ws);
    r.valid = found != SCAN_NAME_INVALID;
    if (found != SCAN_NAME_FOUND) return r;
    r.in_table = true;
    r.rel = slot;
    r.symbol_class = symbol_at(ws, slot).name_class & CLASS_MASK;
    return r;
}

// A text Name.Member (blanks around it allowed): the object that Name
// holds (0 for none) and the scan of Member, whose symbol is `right` when
// it is found; false when the text is no such pair of names.
bool split_qualified_name(const std::vector<uint8_t>& row, uint64_t& n, int& found, uint64_t& right, Workspace* ws) {
    auto first = std::find_if_not(row.begin(), row.end(), is_blank);
    auto last = std::find_if_not(row.rbegin(), row.rend(), is_blank).base();
    auto dot = std::find(first, last, APL_POINT);
    if (dot == last || std::find(dot + 1, last, APL_POINT) != last || !object_routines.object_of_name) return false;
    uint64_t left;
    unsigned length;
    CommandCursor l{&*first, uint64_t(dot - first)};
    if (dot == first || scan_name(l, left, length, ws) != SCAN_NAME_FOUND) return false;
    if (last == dot + 1) return false;
    CommandCursor r{&*(dot + 1), uint64_t(last - dot - 1)};
    found = scan_name(r, right, length, ws);
    if (found == SCAN_NAME_INVALID) return false;
    n = object_routines.object_of_name(left, ws);
    return true;
}

// The name class of a text Name.Member through the class or object that
// Name holds; nothing (false) when the text is no such pair of names.
bool qualified_name_class(const std::vector<uint8_t>& row, int& name_class, Workspace* ws) {
    uint64_t n;
    int found;
    uint64_t right;
    if (!split_qualified_name(row, n, found, right, ws)) return false;
    // A member name that no symbol has is no member of any class.
    name_class = n == 0                     ? -1
                 : found != SCAN_NAME_FOUND ? MEMBER_NOT_FOUND
                                            : object_routines.member_name_class(n, symbol_token(right), ws);
    return name_class >= 0;
}

bool is_function_or_operator(const ResolvedName& r) { return r.in_table && is_defined_function_class(r.symbol_class); }

uint64_t function_header_of(uint64_t rel, Workspace* ws) { return symbol_at(ws, rel).value; }

// The value block of a variable or label, 0 when it has none.
uint64_t value_block_of(const ResolvedName& r, Workspace* ws) {
    if (!r.in_table || !class_has_value(r.symbol_class)) return 0;
    return symbol_at(ws, r.rel).value;
}

std::vector<uint8_t> row_of(const uint8_t* data, uint64_t width) {
    std::vector<uint8_t> row(data, data + width);
    while (!row.empty() && row.back() == APL_BLANK) row.pop_back();
    return row;
}

// One row of ⎕AT of the given type.
void attribute_row(int64_t type, const ResolvedName& r, int64_t* out, Workspace* ws) {
    std::fill(out, out + AT_COLUMNS[type], 0);
    uint8_t cls = r.symbol_class;
    bool function = is_function_or_operator(r);
    uint64_t h = function ? function_header_of(r.rel, ws) : 0;
    switch (type) {
        case 1:
            if (function && is_operator_class(cls)) {
                out[0] = function_has_result(ws, h);
                out[2] = cls <= NC_DYADIC_OPERATOR_BASE ? 1 : 2;
            } else if (function) {
                out[0] = function_has_result(ws, h);
                out[1] = function_argument_count(ws, h);
            } else if (cls == NC_SYSTEM_FUNCTION) {
                out[0] = 1;
                out[1] = 2;
            } else if (cls >= NC_VARIABLE && cls <= NC_SHARED_VARIABLE) {
                out[0] = 1;
            }
            return;
        case 2: {
            if (!function) return;
            uint64_t at = fix_time_position(ws, h);
            uint32_t milliseconds = ws_load<uint32_t>(ws, at);
            uint32_t date = ws_load<uint32_t>(ws, at + 4);
            if (date == 0) return;
            int64_t stamp[TIME_STAMP_COUNT];
            split_date_time(milliseconds, date, stamp);
            std::copy(stamp, stamp + TIME_STAMP_COUNT, out);
            return;
        }
        case 3:
            if (cls == NC_SYSTEM_FUNCTION) std::fill(out, out + 3, 1);
            else if (function) std::fill(out, out + 4, function_is_locked(ws, h) ? 1 : 0);
            return;
        default: {
            if (function) {
                uint64_t total = 0;
                for (uint64_t line = h; line != 0; line = next_line_record(ws, line)) total += block_size(ws, line);
                out[0] = out[1] = int64_t(total);
            } else if (uint64_t b = value_block_of(r, ws)) {
                out[0] = int64_t(block_size(ws, b) - spare_item_room(ws, b));
                out[1] = out[0] - int64_t(ARRAY_HEADER_BYTES + 8 * uint64_t(array_rank(ws, b)));
            }
            return;
        }
    }
}

// The function that ⎕STOP or ⎕TRACE names: DOMAIN ERROR when the right
// argument names none.
uint64_t named_function_header(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) > 1) domain_error(ws);
    uint64_t h = lookup_function_header(array_data(ws, b), array_element_count(ws, b), ws);
    if (h == 0) domain_error(ws);
    return h;
}

// The numbers of the lines of the function whose `bit` is set.
int line_settings(uint8_t bit, uint64_t h, Workspace* ws) {
    std::vector<int64_t> lines;
    int64_t number = 1;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r), ++number)
        if (block_flags(ws, r) & bit) lines.push_back(number);
    push_integer_vector(lines.data(), lines.size(), ws);
    return STATE_FUNCTION_RESULT;
}

// The method as its class holds it, when the name the right argument gives
// holds the running copy of that method of the current object; else 0.
uint64_t class_method_of_running_copy(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    ResolvedName r =
        resolve_name(std::vector<uint8_t>(array_data(ws, b), array_data(ws, b) + array_element_count(ws, b)), ws);
    if (!is_function_or_operator(r) || ws->current_class == 0 || !object_routines.member_function_header ||
        running_method_record(r.rel, ws) == 0)
        return 0;
    return object_routines.member_function_header(ws->current_class, symbol_token(r.rel), ws);
}

void mark_lines(uint8_t bit, uint64_t h, const std::vector<int64_t>& chosen, Workspace* ws) {
    if (function_is_locked(ws, h)) return;
    int64_t number = 1;
    for (uint64_t r = next_line_record(ws, h); r != 0; r = next_line_record(ws, r), ++number) {
        if (std::find(chosen.begin(), chosen.end(), number) != chosen.end())
            block_flags(ws, r) |= bit;
        else
            block_flags(ws, r) &= uint8_t(~bit);
    }
}

int set_line_settings(uint8_t bit, Workspace* ws) {
    small_integer_list_left(ws);
    uint64_t h = named_function_header(ws);
    uint64_t n = array_element_count(ws, cursor_array(ws, LEFT_CURSOR_POS));
    std::vector<int64_t> chosen;
    for (uint64_t i = 0; i < n; ++i) chosen.push_back(cursor_next_integer(LEFT_CURSOR_POS, ws));
    mark_lines(bit, h, chosen, ws);
    // Set at a method's stopped level on the copy it runs, the settings go
    // to the method in its class as well, for the calls to come.
    if (uint64_t m = class_method_of_running_copy(ws)) mark_lines(bit, m, chosen, ws);
    return line_settings(bit, h, ws);
}

}  // namespace

int name_class_of_symbol_class(uint8_t symbol_class) {
    return symbol_class < std::size(NAME_CLASS_OF_SYMBOL_CLASS) ? NAME_CLASS_OF_SYMBOL_CLASS[symbol_class] : 0;
}

bool lookup_function_name(const uint8_t* text, uint64_t length, uint64_t& rel, Workspace* ws) {
    ResolvedName r = resolve_name(std::vector<uint8_t>(text, text + length), ws);
    rel = r.rel;
    return is_function_or_operator(r);
}

uint64_t lookup_function_header(const uint8_t* text, uint64_t length, Workspace* ws) {
    std::vector<uint8_t> row(text, text + length);
    ResolvedName r = resolve_name(row, ws);
    if (is_function_or_operator(r)) return function_header_of(r.rel, ws);
    uint64_t n;
    int found;
    uint64_t right;
    if (r.valid || !object_routines.member_function_header || !split_qualified_name(row, n, found, right, ws) ||
        n == 0 || found != SCAN_NAME_FOUND)
        return 0;
    return object_routines.member_function_header(n, symbol_token(right), ws);
}

std::vector<std::vector<uint8_t>> right_argument_names(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    unsigned rank = array_rank(ws, b);
    if (rank > 2) rank_error(ws);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    const uint8_t* data = array_data(ws, b);
    if (rank < 2) return {row_of(data, array_element_count(ws, b))};
    uint64_t rows = array_shape(ws, b)[0];
    uint64_t width = array_shape(ws, b)[1];
    std::vector<std::vector<uint8_t>> names;
    for (uint64_t i = 0; i < rows; ++i) names.push_back(row_of(data + i * width, width));
    return names;
}

bool function_on_state_indicator(uint64_t rel, Workspace* ws) {
    uint64_t entry = SYSVAR_TABLE_POS + rel;
    uint64_t frame = newest_si_frame(ws);
    if (frame == 0) return false;
    if (ws->current_function == entry) return true;
    for (; frame != 0; frame = older_si_frame(frame, ws))
        if (ws_load<uint64_t>(ws, frame + SIF_CURRENT_FUNCTION) == entry) return true;
    return false;
}

bool expunge_name(uint64_t rel, Workspace* ws) {
    if (is_defined_function_class(symbol_at(ws, rel).name_class & CLASS_MASK) && function_on_state_indicator(rel, ws))
        return false;
    return expunge_name_in_use(rel, ws);
}

bool expunge_name_in_use(uint64_t rel, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel);
    uint8_t cls = e.name_class & CLASS_MASK;
    bool function = is_defined_function_class(cls);
    if (!function && cls != NC_VARIABLE && cls != NC_SHARED_VARIABLE && cls != NC_OBJECT_REFERENCE) return false;
    uint64_t value = e.value;
    bool shadowed = e.name_class & NC_SHADOWED;
    e.value = 0;
    e.name_class = uint8_t((e.name_class & NC_SHADOWED) | NC_UNDEFINED);
    // A function's use of its name is its header's name token, given back
    // with the header; a variable's value holds a use of its own.
    if (function) {
        free_function_definition(value, ws);
        return true;
    }
    if (cls == NC_SHARED_VARIABLE && value != 0) external_routines.retract_shared_variable(value, ws);
    if (value != 0) free_block(value, ws);
    if (!shadowed) release_shared_value(rel, ws);
    return true;
}

int quad_nc_monadic(Workspace* ws) {
    std::vector<std::vector<uint8_t>> names = right_argument_names(ws);
    int invalid = compatibility_setting(ws) & CS_INVALID_NAME_BIT ? INVALID_NAME_CLASS_COMPATIBLE : INVALID_NAME_CLASS;
    std::vector<int64_t> classes;
    for (const std::vector<uint8_t>& name : names) {
        if (name.empty()) {
            classes.push_back(0);
            continue;
        }
        ResolvedName r = resolve_name(name, ws);
        int qualified;
        // Inside a class or instance its members come first.
        int member = r.in_table && ws->current_class != 0 && object_routines.member_name_class
                         ? object_routines.member_name_class(ws->current_class, symbol_token(r.rel), ws)
                         : -1;
        if (member > 0 && member != MEMBER_NOT_FOUND)
            classes.push_back(member);
        else if (r.valid)
            classes.push_back(name_class_of_symbol_class(r.symbol_class));
        else
            classes.push_back(qualified_name_class(name, qualified, ws) ? qualified : invalid);
    }
    push_integer_vector(classes.data(), classes.size(), ws);
    return STATE_FUNCTION_RESULT;
}

namespace {

// ⎕EX of one name: a function that a level of the state indicator runs
// without being suspended stays; a suspended one goes as )ERASE takes it,
// its levels marked as damaged.
bool expunge_named(uint64_t rel, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, rel);
    if (!is_defined_function_class(e.name_class & CLASS_MASK)) return expunge_name(rel, ws);
    if (function_pendent_on_si(rel, ws)) return false;
    bool damaged =
        !(e.name_class & NC_SHADOWED) && function_on_state_indicator(rel, ws) && mark_si_damage(symbol_token(rel), ws);
    bool erased = expunge_name_in_use(rel, ws);
    if (damaged) print_si_damage(ws);
    return erased;
}

}  // namespace

int quad_ex(Workspace* ws) {
    std::vector<std::vector<uint8_t>> names = right_argument_names(ws);
    std::vector<int64_t> erased;
    for (const std::vector<uint8_t>& name : names) {
        ResolvedName r = resolve_name(name, ws);
        erased.push_back(r.in_table && expunge_named(r.rel, ws));
    }
    push_integer_vector(erased.data(), erased.size(), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_at(Workspace* ws) {
    int64_t type = integer_left_scalar(ws);
    if (type < AT_TYPE_FIRST || type > AT_TYPE_LAST) domain_error(ws);
    bool matrix = array_rank(ws, cursor_array(ws, RIGHT_CURSOR_POS)) == 2;
    std::vector<std::vector<uint8_t>> names = right_argument_names(ws);
    uint64_t columns = AT_COLUMNS[type];
    std::vector<int64_t> rows(names.size() * columns);
    for (size_t i = 0; i < names.size(); ++i) attribute_row(type, resolve_name(names[i], ws), &rows[i * columns], ws);
    if (!matrix) {
        push_integer_vector(rows.data(), columns, ws);
        return STATE_FUNCTION_RESULT;
    }
    push_integer_matrix(names.size(), columns, rows.data(), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_stop_monadic(Workspace* ws) { return line_settings(LINE_STOP, named_function_header(ws), ws); }
int quad_trace_monadic(Workspace* ws) { return line_settings(LINE_TRACE, named_function_header(ws), ws); }
int quad_stop_dyadic(Workspace* ws) { return set_line_settings(LINE_STOP, ws); }
int quad_trace_dyadic(Workspace* ws) { return set_line_settings(LINE_TRACE, ws); }
