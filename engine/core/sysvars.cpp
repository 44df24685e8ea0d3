// The stored system variables: initial entries, validators, readers and the
// task-wide copies that outlive a clear.
//
// Every validator reads the assigned array through its owning slot and
// raises its error before it touches the variable; the two that keep a copy
// (⎕LX, ⎕FC) make the copy first, so that a WS FULL also leaves the old
// value in place.
#include "engine/core/sysvars.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "engine/core/number_text.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_services.h"
#include "engine/runtime/tolerant.h"

namespace {

// Sets up, assigns and reads the stored system variables by slot number, through one table of
// validators and one of readers. A validator checks the assigned array and then writes to the
// symbol entry, a workspace field or the task's state. A reader builds a new array on the stack
// and moves it to the result register. Assigning ⎕PW, ⎕PR or ⎕MC also updates a copy outside the
// entry, while init_system_variables fills ⎕PW and ⎕PR from the task's side. The order of the
// slots must therefore agree in the initial entries and both function tables.
constexpr uint8_t SYSVAR_NAME_LENGTH = 3;
constexpr int64_t MAX_RANDOM_LINK = 2147483646;
constexpr int64_t MAX_COMPATIBILITY_SETTING = 7;
// The stored variables' table: its entries and their size.
constexpr unsigned STORED_VARIABLE_ENTRIES = 16;
constexpr uint64_t STORED_VARIABLE_ENTRY_BYTES = 32;
constexpr double CLEAR_COMPARISON_TOLERANCE = 3e-15;
constexpr int64_t MAX_INDEX_ORIGIN = 1;

// Packed name word of ⎕ followed by two capital letters: the characters
// reversed from byte 6 down, the length in byte 7.
constexpr uint64_t packed_quad_name(char first, char second) {
    // For ⎕IO the bytes from the top are 3, 76, 105 and 111, followed by four zero bytes.
    return uint64_t(SYSVAR_NAME_LENGTH) << 56 | uint64_t(APL_QUAD) << 48 |
           uint64_t(APL_LETTER_A + (first - 'A')) << 40 | uint64_t(APL_LETTER_A + (second - 'A')) << 32;
}

// The length is stored twice, in the packed name and in its own field; stored_variable_position
// tests the field before it compares names.
constexpr SymbolEntry initial_entry(char first, char second, uint64_t value) {
    return SymbolEntry{packed_quad_name(first, second), value, NC_PERMANENT, SYSVAR_NAME_LENGTH, 0, 0, 0};
}

// The entries a clear copies into the system-variable table, in slot order.
constexpr SymbolEntry INITIAL_SYSVAR_ENTRIES[STORED_SYSVAR_COUNT] = {
    initial_entry('L', 'X', 0),  initial_entry('I', 'O', 1), initial_entry('P', 'P', 10),
    initial_entry('P', 'W', 80), initial_entry('R', 'L', 0), initial_entry('C', 'T', 0),
    initial_entry('H', 'T', 0),  initial_entry('F', 'C', 0), initial_entry('P', 'R', 0),
    initial_entry('C', 'S', 0),  initial_entry('M', 'C', DEFAULT_MISSING_CHARACTER),
};

// The task's prompt replacement and tab stops.
struct SystemVariableState {
    uint16_t prompt_replacement = APL_BLANK;
    TabStops tab_stops{};
};
SystemVariableState& system_variable_state() { return task_part<SystemVariableState>(PART_SYSTEM_VARIABLES); }

// Lets push_copy_of_array read a stored variable through the same kind of slot as an assigned
// value.
uint64_t entry_value_slot(unsigned slot) { return sysvar_entry_pos(slot) + offsetof(SymbolEntry, value); }

uint64_t data_pos(uint64_t b, Workspace* ws) { return b + array_data_offset(ws, b); }

// A scalar has no axes and passes, as does a 1 by 1 matrix; an empty vector fails on its axis of
// 0.
bool every_axis_is_one(uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    const uint64_t* shape = array_shape(ws, b);
    for (unsigned i = 0; i < rank; ++i)
        if (shape[i] != 1) return false;
    return true;
}

// Element i of a numeric array as an integer: Booleans as 0 and 1, floats
// only when integral; any other type is a DOMAIN ERROR.
int64_t element_as_integer(uint64_t b, uint64_t i, Workspace* ws) {
    uint64_t data = data_pos(b, ws);
    switch (array_type(ws, b)) {
        case TYPE_BOOL:
            return bool_element(&ws_u64(ws, data), i);
        case TYPE_INT:
            return ws_load<int64_t>(ws, data + 8 * i);
        case TYPE_IOTA:
            // Only the first value is stored, so with 5 stored, element 2 is 7.
            return ws_load<int64_t>(ws, data) + int64_t(i);
        case TYPE_FLOAT: {
            int64_t v;
            if (!double_words_to_integer(ws_load<double>(ws, data + 8 * i), v)) domain_error(ws);
            return v;
        }
        default:
            domain_error(ws);
    }
}

// The non-negative integer of a one-element value.
int64_t one_element_integer(uint64_t value_slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, value_slot);
    // Comes before the element is read, because an empty array has no element 0.
    if (!every_axis_is_one(b, ws)) length_error(ws);
    int64_t v = element_as_integer(b, 0, ws);
    if (v < 0) domain_error(ws);
    return v;
}

// One-element integer from `low` to `high`.
int64_t integer_in_range(uint64_t value_slot, int64_t low, int64_t high, Workspace* ws) {
    int64_t v = one_element_integer(value_slot, ws);
    if (v < low || v > high) domain_error(ws);
    return v;
}

// The character of a character value whose axes are all 1, or −1 when an
// axis is 0 (no character).
int single_character(uint64_t value_slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, value_slot);
    // The type is tested before the count, so an empty numeric array is a DOMAIN ERROR and not "no
    // character".
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    // Must precede the axis test, which would turn an empty value into a LENGTH ERROR.
    if (array_element_count(ws, b) == 0) return -1;
    if (!every_axis_is_one(b, ws)) length_error(ws);
    return ws_ref<uint8_t>(ws, data_pos(b, ws));
}

// Pushes a new owning item holding a copy of the simple array in
// `value_slot`; returns the copy's block.
uint64_t push_copy_of_array(uint64_t value_slot, Workspace* ws) {
    // The elements are copied as plain bytes, so the array must not hold blocks of its own; the
    // callers' type checks see to that.
    uint64_t b = ws_u64(ws, value_slot);
    uint8_t type = array_type(ws, b);
    unsigned rank_field = array_rank_field(ws, b);
    // An index-generator vector keeps only its first value.
    uint64_t n = type == TYPE_IOTA ? 1 : array_element_count(ws, b);
    alloc_array(int64_t(n), rank_field, type, 0, ws);
    // The allocation can move blocks, so the source offset is read again from its slot.
    b = ws_u64(ws, value_slot);
    uint64_t copy = new_array_block(ws);
    // Shape and data are copied in one run. The rank field is 4 times the rank, so twice the field
    // gives 8 bytes an axis: 16 for a matrix. An index generator's full length survives in the
    // shape although n is 1.
    std::memcpy(ws_ptr(ws, copy + ARRAY_SHAPE), ws_ptr(ws, b + ARRAY_SHAPE),
                2 * uint64_t(rank_field) + data_bytes_for(type, n));
    top_item(ws).subtag = 0;
    return copy;
}

// Replaces the value block of ⎕LX or ⎕FC by a copy of the assigned value.
void store_copy_in_entry(unsigned slot, uint64_t value_slot, Workspace* ws) {
    uint64_t copy = push_copy_of_array(value_slot, ws);
    // Ownership passes from the stack item to the entry, so the flag is cleared before the item is
    // dropped; the block has to outlive it.
    top_item(ws).tag &= uint8_t(~TAG_OWNS);
    drop_items(1, ws);
    SymbolEntry& e = sysvar_entry(ws, slot);
    // Read after the allocation, so that it is the current offset of the old block.
    uint64_t old = e.value;
    e.value = copy;
    e.name_class = NC_PERMANENT;
    // Changes only the owner bits of the kind byte; together with the back reference they make the
    // entry the block's owner.
    block_kind(ws, copy) = uint8_t((block_kind(ws, copy) & ~KIND_OWNER_MASK) | OWNER_SYMBOL);
    block_backref(ws, copy) = sysvar_entry_pos(slot);
    // Freed last, when the entry already points to the copy. Zero means that no block was held.
    if (old) free_block(old, ws);
}

// The new array on the top of the stack becomes the result.
void finish_result(Workspace* ws) {
    top_item(ws).subtag = 0;
    pop_into_result(ws);
}

// Returns the position of the first data byte and leaves the array on the stack, so the caller
// fills it and then calls finish_result. Only a vector's shape is written here; a scalar has none.
uint64_t new_result_array(int64_t n, unsigned rank, uint8_t type, Workspace* ws) {
    uint64_t* shape = alloc_array(n, 4 * rank, type, 0, ws);
    if (rank == 1) shape[0] = uint64_t(n);
    return data_pos(new_array_block(ws), ws);
}

void new_char_vector(const uint8_t* chars, unsigned n, Workspace* ws) {
    uint64_t data = new_result_array(n, 1, TYPE_CHAR, ws);
    // The empty case passes a null pointer, so the copy is skipped.
    if (n) std::memcpy(ws_ptr(ws, data), chars, n);
    finish_result(ws);
}

void sysvar_word_value(unsigned slot, Workspace* ws) {
    uint64_t data = new_result_array(1, 0, TYPE_INT, ws);
    // ⎕IO goes through index_origin, which reads the low 16 bits as signed; the other slots read
    // them as unsigned.
    int64_t v = slot == SYSVAR_IO ? index_origin(ws) : uint16_t(sysvar_entry(ws, slot).value);
    ws_store<int64_t>(ws, data, v);
    finish_result(ws);
}

void sysvar_rl_value(unsigned, Workspace* ws) {
    uint64_t data = new_result_array(1, 0, TYPE_INT, ws);
    ws_store<int64_t>(ws, data, random_link(ws));
    finish_result(ws);
}

void sysvar_ct_value(unsigned, Workspace* ws) {
    double ct = comparison_tolerance(ws);
    uint64_t data = new_result_array(1, 0, TYPE_FLOAT, ws);
    ws_store<double>(ws, data, ct);
    finish_result(ws);
}

// Counts the bits first to size the vector, then walks the columns upward. Stops set as 11 3 3
// therefore read back as 3 11.
void sysvar_bitset_count(unsigned, Workspace* ws) {
    const TabStops& set = system_variable_state().tab_stops;
    int64_t count = 0;
    if (set.any)
        for (uint8_t byte : set.columns) count += std::popcount(byte);
    uint64_t data = new_result_array(count, 1, TYPE_INT, ws);
    // With no stops the loop is skipped and the result is an empty vector.
    for (unsigned column = 1; count && column <= TAB_STOP_COLUMNS; ++column) {
        if (!is_tab_stop(column, set)) continue;
        ws_store<int64_t>(ws, data, column);
        data += 8;
    }
    finish_result(ws);
}

// ⎕LX and ⎕FC: a copy of the stored array, or the default when none is.
void sysvar_stored_value(unsigned slot, Workspace* ws) {
    // An empty array that was assigned still has a block, so it is read back as empty and not as
    // the default.
    if (sysvar_entry(ws, slot).value != 0) {
        push_copy_of_array(entry_value_slot(slot), ws);
        finish_result(ws);
    } else if (slot == SYSVAR_FC) {
        new_char_vector(QUAD_FC_DEFAULT, QUAD_FC_LENGTH, ws);
    } else {
        new_char_vector(nullptr, 0, ws);
    }
}

void sysvar_char_vector_value(unsigned slot, Workspace* ws) {
    uint16_t code = uint16_t(sysvar_entry(ws, slot).value);
    uint8_t c = uint8_t(code);
    // The code for no replacement gives an empty vector, any other code a vector of one character.
    new_char_vector(&c, code == NO_PROMPT_REPLACEMENT ? 0 : 1, ws);
}

void sysvar_char_value(unsigned slot, Workspace* ws) {
    uint64_t data = new_result_array(1, 0, TYPE_CHAR, ws);
    ws_ref<uint8_t>(ws, data) = uint8_t(sysvar_entry(ws, slot).value);
    finish_result(ws);
}

using SysvarValidator = void (*)(uint64_t value_slot, Workspace* ws);
using SysvarReader = void (*)(unsigned slot, Workspace* ws);

// Indexed by SysvarSlot. The functions share one signature, so a wrong order would still compile.
constexpr SysvarValidator SYSVAR_VALIDATORS[STORED_SYSVAR_COUNT] = {
    set_quad_lx, set_quad_io, set_quad_pp, set_quad_pw, set_quad_rl, set_quad_ct,
    set_quad_ht, set_quad_fc, set_quad_pr, set_quad_cs, set_quad_mc,
};

constexpr SysvarReader SYSVAR_READERS[STORED_SYSVAR_COUNT] = {
    sysvar_stored_value, sysvar_word_value,    sysvar_word_value,        sysvar_word_value,
    sysvar_rl_value,     sysvar_ct_value,      sysvar_bitset_count,      sysvar_stored_value,
    sysvar_char_vector_value, sysvar_word_value, sysvar_char_value,
};

}  // namespace

double comparison_tolerance(Workspace* ws) { return ct_as_double(ws); }

// `position` must be below 6, the size of the default table. With two characters stored, position
// 1 comes from the block and position 2 gives the default 80.
uint8_t format_control_char(Workspace* ws, unsigned position) {
    uint64_t b = sysvar_entry(ws, SYSVAR_FC).value;
    if (b && position < array_element_count(ws, b)) return ws_ref<uint8_t>(ws, data_pos(b, ws) + position);
    return QUAD_FC_DEFAULT[position];
}

uint16_t prompt_replacement() { return system_variable_state().prompt_replacement; }
// Changes only the task's copy; the ⎕PR entry takes it over at the next init_system_variables.
void set_prompt_replacement(uint16_t code) { system_variable_state().prompt_replacement = code; }
// Hands out the live set, so changes made through the reference take effect at once.
TabStops& tab_stops() { return system_variable_state().tab_stops; }

void set_tab_stop(unsigned column, TabStops& set) {
    if (column < 1 || column > TAB_STOP_COLUMNS) return;
    // Column 10 is bit 1 of byte 1, and column 160 is bit 7 of byte 19.
    set.columns[(column - 1) / 8] |= uint8_t(1u << ((column - 1) % 8));
    set.any = 1;
}

bool is_tab_stop(unsigned column, const TabStops& set) {
    if (column < 1 || column > TAB_STOP_COLUMNS) return false;
    return (set.columns[(column - 1) / 8] >> ((column - 1) % 8)) & 1;
}

// Overwrites whole entries without freeing any block, so it must run when ⎕LX and ⎕FC have no
// block left to release.
void init_system_variables(Workspace* ws) {
    for (unsigned slot = 0; slot < STORED_SYSVAR_COUNT; ++slot)
        sysvar_entry(ws, slot) = INITIAL_SYSVAR_ENTRIES[slot];
    // Replaces the 80 from the initial entries, which only holds the place until here.
    sysvar_entry(ws, SYSVAR_PW).value = uint16_t(task_services().print_width(task_services().task));
    sysvar_entry(ws, SYSVAR_PR).value = system_variable_state().prompt_replacement;
    random_link(ws) = CLEAR_RANDOM_LINK;
    ext_ct(ws) = double_to_extended(CLEAR_COMPARISON_TOLERANCE);
    // Keeps the copy outside the entry in step with the ⎕MC value just restored.
    set_missing_character(DEFAULT_MISSING_CHARACTER);
}

void set_quad_lx(uint64_t value_slot, Workspace* ws) {
    uint8_t type = array_type(ws, ws_u64(ws, value_slot));
    // Nested and reference arrays are refused because the copy is made byte by byte. Numeric
    // arrays and any rank are accepted.
    if (type == TYPE_NESTED || type == TYPE_REF) domain_error(ws);
    store_copy_in_entry(SYSVAR_LX, value_slot, ws);
}

void set_quad_io(uint64_t value_slot, Workspace* ws) {
    sysvar_entry(ws, SYSVAR_IO).value = uint64_t(integer_in_range(value_slot, 0, MAX_INDEX_ORIGIN, ws));
}

void set_quad_pp(uint64_t value_slot, Workspace* ws) {
    int64_t v = integer_in_range(value_slot, 1, INT64_MAX, ws);
    // A value above the maximum is lowered to it without an error, whereas 0 is a DOMAIN ERROR.
    sysvar_entry(ws, SYSVAR_PP).value = uint64_t(std::min<int64_t>(v, MAX_PRINT_PRECISION));
}

void set_quad_pw(uint64_t value_slot, Workspace* ws) {
    // The range is checked before either store, so a refused width changes neither the entry nor
    // the task.
    int64_t v = integer_in_range(value_slot, MIN_PRINT_WIDTH, MAX_PRINT_WIDTH, ws);
    sysvar_entry(ws, SYSVAR_PW).value = uint64_t(v);
    task_services().set_print_width(task_services().task, int(v));
}

void set_quad_rl(uint64_t value_slot, Workspace* ws) {
    random_link(ws) = uint32_t(integer_in_range(value_slot, 1, MAX_RANDOM_LINK, ws));
}

void set_quad_ct(uint64_t value_slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, value_slot);
    if (!every_axis_is_one(b, ws)) length_error(ws);
    if (array_type(ws, b) != TYPE_FLOAT) {
        // The tolerance must be below 1, so 0 is the only integer that qualifies.
        if (element_as_integer(b, 0, ws) != 0) domain_error(ws);
        ext_ct(ws) = EXTENDED_ZERO;
        return;
    }
    double d = ws_load<double>(ws, data_pos(b, ws));
    // Tests the sign bit and not d < 0, so negative zero is refused as well.
    if (std::signbit(d)) domain_error(ws);
    ExtendedValue v = double_to_extended(d);
    // An exponent at or above the bias means a value of 1 or more: 0.5 lies one below it and
    // passes, 1.0 is refused. Infinities and NaNs have the largest exponent and fail too. Zero is
    // let through by the first test.
    if (v.sign_exponent != 0 && extended_biased_exponent(v) >= EXTENDED_BIAS) domain_error(ws);
    ext_ct(ws) = v;
}

void set_quad_ht(uint64_t value_slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, value_slot);
    if (array_rank(ws, b) >= 2 && !every_axis_is_one(b, ws)) rank_error(ws);
    uint8_t type = array_type(ws, b);
    // Needed for an empty character array, which has no elements for element_as_integer to reject.
    if (type == TYPE_CHAR || type == TYPE_REF) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    // Stops are gathered in a local set, so an error at a later element leaves the task's stops
    // unchanged.
    TabStops set{};
    for (uint64_t i = 0; i < n; ++i) {
        int64_t column = element_as_integer(b, i, ws);
        if (column < 0) domain_error(ws);
        // Compared before narrowing to unsigned, or 4294967301 would wrap to column 5. Columns
        // beyond 160 are dropped silently, and set_tab_stop ignores 0.
        if (column <= int64_t(TAB_STOP_COLUMNS)) set_tab_stop(unsigned(column), set);
    }
    // Replaces the whole set, so an empty array clears all stops.
    system_variable_state().tab_stops = set;
}

void set_quad_fc(uint64_t value_slot, Workspace* ws) {
    uint64_t b = ws_u64(ws, value_slot);
    // The value must be a vector: a single character held as a scalar is a DOMAIN ERROR. An empty
    // vector is accepted and leaves every position at its default.
    if (array_type(ws, b) != TYPE_CHAR || array_rank(ws, b) != 1) domain_error(ws);
    if (array_element_count(ws, b) > QUAD_FC_LENGTH) length_error(ws);
    store_copy_in_entry(SYSVAR_FC, value_slot, ws);
}

void set_quad_pr(uint64_t value_slot, Workspace* ws) {
    int c = single_character(value_slot, ws);
    // 65535 lies outside the range of a one-byte character, so it cannot be mistaken for one.
    uint16_t code = c < 0 ? NO_PROMPT_REPLACEMENT : uint16_t(c);
    sysvar_entry(ws, SYSVAR_PR).value = code;
    system_variable_state().prompt_replacement = code;
}

void set_quad_cs(uint64_t value_slot, Workspace* ws) {
    sysvar_entry(ws, SYSVAR_CS).value = uint64_t(integer_in_range(value_slot, 0, MAX_COMPATIBILITY_SETTING, ws));
}

void set_quad_mc(uint64_t value_slot, Workspace* ws) {
    // The missing character stands in for characters that cannot be shown,
    // so it must be a character: an empty value is refused.
    int c = single_character(value_slot, ws);
    if (c < 0) length_error(ws);
    sysvar_entry(ws, SYSVAR_MC).value = uint64_t(c);
    set_missing_character(uint8_t(c));
}

void assign_system_variable(unsigned slot, uint64_t value_slot, Workspace* ws) {
    // `slot` is not checked here and must be below STORED_SYSVAR_COUNT.
    SYSVAR_VALIDATORS[slot](value_slot, ws);
}

// The slot is passed on because several variables share a reader.
void read_system_variable(unsigned slot, Workspace* ws) { SYSVAR_READERS[slot](slot, ws); }

int64_t stored_variable_position(uint64_t key, Workspace* ws) {
    for (unsigned i = 0; i < STORED_VARIABLE_ENTRIES; ++i) {
        const SymbolEntry& e = symbol_at(ws, STORED_VARIABLE_ENTRY_BYTES * i);
        // Entries of length 0 are skipped, since the table has room for 16 while only 11 are set
        // up. The position is 32 times the slot, so ⎕HT gives 192.
        if (e.length != 0 && e.name == key) return int64_t(STORED_VARIABLE_ENTRY_BYTES * i);
    }
    return -1;
}
