// ⎕AI, ⎕DL, ⎕HOST, ⎕PFKEY, ⎕HC, ⎕EDIT, ⎕CHART, HOST and LIB.
#include "engine/sysfns/host_functions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/editor_command.h"
#include "engine/core/executor.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/extended.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/form_results.h"

namespace {

constexpr int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr double SECONDS_PER_MILLISECOND = 0.001;
// ⎕HOST's own failures are reported with this event type.
// A command name of one character filters the names that LIB lists.
constexpr size_t FILTER_NAME_LENGTH = 1;
// The longest label of a chart's labelled matrix.
constexpr unsigned CHART_LABEL_LIMIT = 99;

void finish_result(Workspace* ws) { top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING); }

// The one number of an argument: DOMAIN ERROR for characters, RANK ERROR
// for any count but one; the element is left in R.
void load_single_number(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) == TYPE_CHAR) domain_error(ws);
    if (array_element_count(ws, b) != 1) rank_error(ws);
    if (cursor == RIGHT_CURSOR_POS) load_right_element(0, ws);
    else load_left_element(0, ws);
}

// The one number of an argument, which must be an integer from `low` to
// `high` (DOMAIN ERROR otherwise).
int64_t single_integer(uint64_t cursor, int64_t low, int64_t high, Workspace* ws) {
    load_single_number(cursor, ws);
    int64_t value = 0;
    if (!extended_to_integer(ext_r(ws), value) || value < low || value > high) domain_error(ws);
    return value;
}

// The seconds of the left argument of ⎕HOST: a non-negative integer.
uint32_t time_out_seconds(Workspace* ws) { return uint32_t(single_integer(LEFT_CURSOR_POS, 0, UINT32_MAX, ws)); }

// A function-key number or a printer-echo code.
int front_end_int(uint64_t cursor, Workspace* ws) {
    return int(single_integer(cursor, INT32_MIN, INT32_MAX, ws));
}

// The free room with the holes counted in, none of them closed.
uint64_t free_room_with_holes(Workspace* ws) { return ws->stack_top - ws->heap_top + ws->freed_bytes; }

// A character scalar or vector argument (DOMAIN ERROR, RANK ERROR).
uint64_t text_argument(uint64_t cursor, Workspace* ws) {
    uint64_t b = cursor_array(ws, cursor);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    return b;
}

// A front end's failure code as the function's error.
void raise_front_end_failure(int failed, Workspace* ws) {
    if (failed != 0) raise_with_event(uint32_t(failed), EVENT_RAISED_BY_CODE, ws);
}

// The result of a function that only acts: an empty integer vector that
// the session does not show.
int quiet_empty_result(Workspace* ws) {
    push_new_array(TYPE_INT, 0, {0}, ws);
    top_item(ws).subtag |= SUBTAG_ASSIGNED;
    return STATE_FUNCTION_RESULT;
}

void quad_edit(int64_t mode, Workspace* ws) {
    uint64_t b = text_argument(RIGHT_CURSOR_POS, ws);
    std::vector<uint8_t> name(array_data(ws, b), array_data(ws, b) + array_element_count(ws, b));
    raise_front_end_failure(edit_name_request(name.data(), name.size(), uint16_t(mode), ws), ws);
    push_new_array(TYPE_CHAR, 0, {0, 0}, ws);
}

// The chart's title: the name of the variable whose value is the data, as
// a new character vector on the stack (0 when the data are no variable's).
uint64_t push_chart_title(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (block_owner_kind(ws, b) != OWNER_SYMBOL) return 0;
    uint8_t name[CHART_TEXT_LIMIT];
    unsigned length = symbol_name(block_backref(ws, b) - SYSVAR_TABLE_POS, name, CHART_TEXT_LIMIT, ws);
    if (length == 0) return 0;
    push_character_vector(name, std::min<unsigned>(length, CHART_TEXT_LIMIT), ws);
    return top_item(ws).value;
}

int quad_chart(uint64_t second_cursor, Workspace* ws) {
    uint64_t title = push_chart_title(ws);
    uint64_t second = second_cursor != 0 ? cursor_array(ws, second_cursor) : 0;
    raise_front_end_failure(host_routines.show_chart(ws, cursor_array(ws, RIGHT_CURSOR_POS), second, title), ws);
    if (title != 0) drop_items(1, ws);
    return quiet_empty_result(ws);
}

void quad_host(uint32_t seconds, Workspace* ws) {
    uint64_t b = text_argument(RIGHT_CURSOR_POS, ws);
    uint64_t free = free_room_with_holes(ws);
    if (free < QUAD_HOST_RESERVE) ws_full_error(ws);
    const uint8_t* text = array_data(ws, b);
    std::vector<uint8_t> command(text, text + array_element_count(ws, b));
    std::vector<uint8_t> output;
    uint32_t failed =
        host_routines.host_command_result(command.data(), command.size(), output, free - QUAD_HOST_RESERVE, seconds);
    if (failed != 0) raise_with_event(failed, EVENT_RAISED_BY_CODE, ws);
    push_character_vector(output.data(), output.size(), ws);
}

bool is_numeric_type(uint8_t type) { return type == TYPE_BOOL || type == TYPE_INT || type == TYPE_FLOAT; }

// Elements of a nested array: blocks inside it at offsets from its start.
uint64_t nested_element(Workspace* ws, uint64_t b, uint64_t i) {
    return b + ws_load<uint64_t>(ws, b + array_data_offset(ws, b) + 8 * i);
}

bool is_character_array(Workspace* ws, uint64_t e) { return array_type(ws, e) == TYPE_CHAR; }

bool is_chart_label(Workspace* ws, uint64_t e) {
    if (!is_character_array(ws, e)) return false;
    unsigned rank = array_rank(ws, e);
    if (rank > 2 || (rank == 2 && array_shape(ws, e)[0] != 1)) return false;
    return array_element_count(ws, e) <= CHART_LABEL_LIMIT;
}

bool is_chart_number(Workspace* ws, uint64_t e) {
    if (!is_numeric_type(array_type(ws, e))) return false;
    unsigned rank = array_rank(ws, e);
    return rank == 0 || (rank == 1 && array_shape(ws, e)[0] == 1);
}

bool labelled_matrix_can_be_charted(Workspace* ws, uint64_t b) {
    uint64_t rows = array_shape(ws, b)[0], columns = array_shape(ws, b)[1];
    if (rows < 2 || columns < 2) return false;
    auto at = [&](uint64_t r, uint64_t c) { return nested_element(ws, b, r * columns + c); };
    bool label_row;
    uint64_t line;
    if (is_character_array(ws, at(0, 0))) {
        if (is_character_array(ws, at(0, 1))) label_row = true;
        else if (is_character_array(ws, at(1, 0))) label_row = false;
        else return false;
        line = 0;
    } else if (is_character_array(ws, at(rows - 1, 0)) && is_character_array(ws, at(rows - 1, 1))) {
        label_row = true;
        line = rows - 1;
    } else if (is_character_array(ws, at(0, columns - 1)) && is_character_array(ws, at(1, columns - 1))) {
        label_row = false;
        line = columns - 1;
    } else {
        return false;
    }
    for (uint64_t r = 0; r < rows; ++r) {
        for (uint64_t c = 0; c < columns; ++c) {
            bool on_line = label_row ? r == line : c == line;
            if (on_line ? !is_chart_label(ws, at(r, c)) : !is_chart_number(ws, at(r, c))) return false;
        }
    }
    return true;
}

}  // namespace

bool value_can_be_charted(Workspace* ws, uint64_t b) {
    uint8_t type = array_type(ws, b);
    unsigned rank = array_rank(ws, b);
    uint64_t n = array_element_count(ws, b);
    if (is_numeric_type(type)) {
        if (rank == 1) return n >= 2;
        if (rank != 2) return false;
        uint64_t rows = array_shape(ws, b)[0], columns = array_shape(ws, b)[1];
        return (rows >= 2 && columns >= 2) || ((rows == 1 || columns == 1) && n >= 3);
    }
    return type == TYPE_NESTED && rank == 2 && labelled_matrix_can_be_charted(ws, b);
}

// The value replaces the call's three items and goes to the result register.
int quad_ai(Workspace* ws) {
    host_routines.push_account_info(ws);
    return niladic_result(ws);
}

int quad_dl(Workspace* ws) {
    load_single_number(RIGHT_CURSOR_POS, ws);
    if (extended_is_negative(ext_r(ws))) domain_error(ws);
    // Seconds to whole milliseconds, exactly, the fraction cut off.
    ext_b(ws) = ext_r(ws);
    ext_a(ws) = integer_to_extended(MILLISECONDS_PER_SECOND);
    extended_multiply_checked(ws);
    extended_floor_exact(ws);
    int64_t milliseconds = 0;
    if (!extended_to_integer(ext_b(ws), milliseconds)) domain_error(ws);
    int64_t waited = host_routines.delay(milliseconds, ws);
    uint64_t* shape = alloc_array(1, 0, TYPE_FLOAT, 0, ws);
    *reinterpret_cast<double*>(shape) = double(waited) * SECONDS_PER_MILLISECOND;
    finish_result(ws);
    return STATE_FUNCTION_RESULT;
}

int quad_host_monadic(Workspace* ws) {
    quad_host(QUAD_HOST_SECONDS, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_host_dyadic(Workspace* ws) {
    quad_host(time_out_seconds(ws), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_pfkey_monadic(Workspace* ws) {
    int key = front_end_int(RIGHT_CURSOR_POS, ws);
    uint64_t free = free_room_with_holes(ws);
    if (free < QUAD_PFKEY_RESERVE) ws_full_error(ws);
    std::vector<uint8_t> block(std::min(free - QUAD_PFKEY_RESERVE, QUAD_PFKEY_ROOM));
    raise_front_end_failure(host_routines.get_function_key(key, block.data(), block.size()), ws);
    uint64_t size = 0;
    std::memcpy(&size, block.data() + BLOCK_SIZE, sizeof size);
    if (size < BLOCK_HEADER_BYTES || size > block.size()) raise_with_event(ERR_DOMAIN, EVENT_RAISED_BY_CODE, ws);
    block.resize(size);
    push_array_image(block, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_pfkey_dyadic(Workspace* ws) {
    int key = front_end_int(RIGHT_CURSOR_POS, ws);
    uint64_t text = cursor_array(ws, LEFT_CURSOR_POS);
    raise_front_end_failure(host_routines.set_function_key(key, ws_ptr(ws, text)), ws);
    return quiet_empty_result(ws);
}

int quad_hc(Workspace* ws) {
    int code = front_end_int(RIGHT_CURSOR_POS, ws);
    push_integer_scalar(host_routines.print_request(code), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_edit_monadic(Workspace* ws) {
    quad_edit(0, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_edit_dyadic(Workspace* ws) {
    quad_edit(single_integer(LEFT_CURSOR_POS, 0, QUAD_EDIT_LAST_MODE, ws), ws);
    return STATE_FUNCTION_RESULT;
}

int quad_chart_monadic(Workspace* ws) { return quad_chart(0, ws); }

int quad_chart_dyadic(Workspace* ws) { return quad_chart(LEFT_CURSOR_POS, ws); }

int cmd_host(const CommandCall& call, Workspace* ws) {
    compact_heap_now(ws);
    CommandCursor rest = call.rest;
    skip_blanks(rest);
    std::vector<uint8_t> command(rest.text, rest.text + rest.left);
    uint32_t failed = host_routines.host_command_output(command.data(), command.size(), ws->stack_top - ws->heap_top);
    return failed == 0 ? COMMAND_DONE : COMMAND_REJECTED;
}

int cmd_lib(const CommandCall&, Workspace*) {
    host_routines.list_library(host_routines.library_folder(0), 0);
    return COMMAND_DONE;
}

int cmd_lib_directory(const CommandCall&, Workspace* ws) {
    const uint8_t* name = command_name(ws);
    size_t length = command_name_length(ws);
    uint8_t flag = 0;
    if (length == FILTER_NAME_LENGTH) {
        flag = name[0];
        length = 0;
    }
    if (length == 0) host_routines.list_library(host_routines.library_folder(command_library(ws)), flag);
    else host_routines.list_library(std::vector<uint8_t>(name, name + length), flag);
    return COMMAND_DONE;
}
