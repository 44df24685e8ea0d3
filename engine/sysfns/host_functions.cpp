// ⎕AI, ⎕DL, ⎕HOST, HOST and LIB.
#include "engine/sysfns/host_functions.h"

#include <cstring>
#include <vector>

#include "engine/core/arrays.h"
#include "engine/core/errors.h"
#include "engine/core/executor.h"
#include "engine/core/heap.h"
#include "engine/core/stack.h"
#include "engine/primitives/element_cursor.h"
#include "engine/server/host_services.h"
#include "engine/server/remote_files.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/extended.h"

namespace {

constexpr int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr double SECONDS_PER_MILLISECOND = 0.001;
// ⎕HOST's own failures are reported with this event type.
// A command name of one character filters the names that LIB lists.
constexpr size_t FILTER_NAME_LENGTH = 1;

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

// The seconds of the left argument of ⎕HOST: a non-negative integer.
uint32_t time_out_seconds(Workspace* ws) {
    load_single_number(LEFT_CURSOR_POS, ws);
    int64_t seconds = 0;
    if (extended_is_negative(ext_r(ws)) || !extended_to_integer(ext_r(ws), seconds) || seconds > UINT32_MAX)
        domain_error(ws);
    return uint32_t(seconds);
}

void quad_host(uint32_t seconds, Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t free = ws->stack_top - ws->heap_top + ws->freed_bytes;
    if (free < QUAD_HOST_RESERVE) ws_full_error(ws);
    const uint8_t* text = array_data(ws, b);
    std::vector<uint8_t> command(text, text + array_element_count(ws, b));
    std::vector<uint8_t> output;
    uint32_t failed =
        quad_host_result_text(command.data(), command.size(), output, free - QUAD_HOST_RESERVE, seconds);
    if (failed != 0) raise_with_event(failed, EVENT_RAISED_BY_CODE, ws);
    push_character_vector(output.data(), output.size(), ws);
}

}  // namespace

// The value replaces the call's three items and goes to the result register.
int quad_ai(Workspace* ws) {
    make_account_info_vector(ws);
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
    int64_t waited = wait_delay_interruptible(milliseconds, ws);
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

int cmd_host(const CommandCall& call, Workspace* ws) {
    compact_heap_now(ws);
    CommandCursor rest = call.rest;
    skip_blanks(rest);
    std::vector<uint8_t> command(rest.text, rest.text + rest.left);
    uint32_t failed = host_command_output(command.data(), command.size(), ws->stack_top - ws->heap_top);
    return failed == 0 ? COMMAND_DONE : COMMAND_REJECTED;
}

int cmd_lib(const CommandCall&, Workspace*) {
    list_library(library_folder(0), 0);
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
    if (length == 0) list_library(library_folder(command_library(ws)), flag);
    else list_library(std::vector<uint8_t>(name, name + length), flag);
    return COMMAND_DONE;
}
