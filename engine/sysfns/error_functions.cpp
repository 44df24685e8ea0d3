// ⎕ES, ⎕ERS, ⎕ERX, ⎕EM, ⎕ERM, ⎕ET, ⎕LER and the event-type table.
#include "engine/sysfns/error_functions.h"

#include <algorithm>
#include <vector>

#include "common/apl_chars.h"
#include "engine/core/executor.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/argument_routines.h"

namespace {

struct EventEntry {
    uint16_t event_class;
    uint16_t event_subclass;
    int32_t error_number;
};

// Event types and their error numbers.  ⎕ES looks an event type up here,
// ⎕ERS an error number (the first entry after the empty one wins).  NONCE
// ERROR (16) has no entry: ⎕ERS 16 gives event type 0 1, while the
// interpreter's own NONCE ERROR carries 2 4 (errors.cpp).
constexpr EventEntry EVENT_TABLE[] = {
    {0, 0, 0},   {0, 1, 15},  {0, 2, 14},  {1, 1, 13},  {1, 2, 9},   {1, 3, 1},   {1, 4, 12},  {1, 8, 10},
    {1, 5, 10},  {1, 6, 10},  {1, 7, 10},  {1, 9, 10},  {1, 10, 10}, {1, 11, 10}, {1, 12, 10}, {1, 13, 10},
    {2, 2, 2},   {2, 1, 2},   {2, 3, 2},   {2, 4, 2},   {2, 5, 2},   {2, 10, 43}, {3, 1, 6},   {3, 2, 6},
    {5, 1, 7},   {5, 2, 4},   {5, 3, 5},   {5, 4, 11},  {5, 5, 3},   {5, 6, 8},   {6, 1, 19},  {6, 2, 18},
    {6, 3, 20},  {6, 4, 21},  {6, 5, 24},  {6, 6, 23},  {6, 7, 28},  {6, 8, 29},  {6, 9, 17},  {6, 10, 40},
    {6, 11, 27}, {6, 12, 26}, {6, 13, 41}, {6, 14, 42},
};
static_assert(std::size(EVENT_TABLE) == 44);

// The error number of a message given without an event.
constexpr int32_t USER_ERROR_NUMBER = 15;
// The error-branch line is a 24-bit field.
constexpr int64_t ERROR_BRANCH_LIMIT = 1 << 24;
constexpr uint32_t TRAP_LINE_MASK = 0xFFFFFF;
// What an empty message points at.
constexpr uint8_t NO_TEXT = 0;
// Rows of ⎕EM when there is no error information.
constexpr uint64_t EMPTY_REPORT_ROWS = 3;

uint64_t right_array(Workspace* ws) { return cursor_array(ws, RIGHT_CURSOR_POS); }
uint64_t left_array(Workspace* ws) { return cursor_array(ws, LEFT_CURSOR_POS); }

bool right_is_empty(Workspace* ws) { return array_element_count(ws, right_array(ws)) == 0; }
bool right_is_character(Workspace* ws) { return array_type(ws, right_array(ws)) == TYPE_CHAR; }

// The text of a character scalar or vector, copied out of the workspace.
std::vector<uint8_t> argument_text(uint64_t b, Workspace* ws) {
    const uint8_t* data = array_data(ws, b);
    return std::vector<uint8_t>(data, data + array_element_count(ws, b));
}

// The left argument as a message: a character scalar or vector.
std::vector<uint8_t> left_message(Workspace* ws) {
    uint64_t a = left_array(ws);
    if (array_type(ws, a) != TYPE_CHAR && array_element_count(ws, a) != 0) domain_error(ws);
    if (array_rank(ws, a) > 1) rank_error(ws);
    return argument_text(a, ws);
}

// The right argument as an event-type pair: a vector of two integers.
void right_event_pair(uint16_t& event_class, uint16_t& event_subclass, Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_rank(ws, b) != 1) rank_error(ws);
    if (array_element_count(ws, b) != 2) length_error(ws);
    int64_t first = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    int64_t second = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    if (first < 0 || first > UINT16_MAX || second < 0 || second > UINT16_MAX) domain_error(ws);
    event_class = uint16_t(first);
    event_subclass = uint16_t(second);
}

const EventEntry* find_event(uint16_t event_class, uint16_t event_subclass) {
    for (const EventEntry& e : EVENT_TABLE)
        if (e.event_class == event_class && e.event_subclass == event_subclass) return &e;
    return nullptr;
}

// Clears the event type, the error number and line and the error
// information; the result is an empty integer vector.
int clear_error_fields(Workspace* ws) {
    set_event(ws, EVENT_NONE);
    ws->event_number = 0;
    ws->error_line = 0;
    clear_error_info(ws);
    push_integer_vector(nullptr, 0, ws);
    return STATE_FUNCTION_RESULT;
}

int no_error(Workspace* ws) {
    push_integer_vector(nullptr, 0, ws);
    return STATE_FUNCTION_RESULT;
}

[[noreturn]] void signal_with_event(uint16_t event_class, uint16_t event_subclass, int32_t error_number,
                                    const std::vector<uint8_t>* message, Workspace* ws) {
    ws->event_class = event_class;
    ws->event_subclass = event_subclass;
    if (message) signal_user_error(error_number, uint32_t(message->size()), message->data() ? message->data() : &NO_TEXT, ws);
    signal_user_error(error_number, 0, nullptr, ws);
}

// ⎕ERS: the error number is the first element of the right argument.
int quad_ers_core(const std::vector<uint8_t>* message, Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_type(ws, b) == TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    if (array_element_count(ws, b) == 0) return no_error(ws);
    int64_t number = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    if (number < INT32_MIN || number > INT32_MAX) domain_error(ws);
    if (number == 0) return clear_error_fields(ws);
    uint16_t event_class = EVENT_RAISED_BY_CODE.event_class;
    uint16_t event_subclass = EVENT_RAISED_BY_CODE.event_subclass;
    event_type_of_number(int32_t(number), event_class, event_subclass);
    signal_with_event(event_class, event_subclass, int32_t(number), message, ws);
}

// The error-information text with its final line end taken off.
std::vector<uint8_t> report_text(Workspace* ws) {
    if (ws->error_info == 0) return {};
    std::vector<uint8_t> text = argument_text(ws->error_info, ws);
    if (!text.empty() && text.back() == APL_CARRIAGE_RETURN) text.pop_back();
    return text;
}

}  // namespace

uint32_t error_code_of_number(int32_t error_number) {
    if (error_number <= 0) return ERR_NO_STANDARD_MESSAGE;
    for (uint32_t code = ERR_WS_FULL; code < ERROR_CODE_LIMIT; code += 4)
        if (error_event_number(code) == error_number) return code;
    return ERR_UNKNOWN;
}

bool event_type_of_number(int32_t error_number, uint16_t& event_class, uint16_t& event_subclass) {
    for (size_t i = 1; i < std::size(EVENT_TABLE); ++i) {
        if (EVENT_TABLE[i].error_number != error_number) continue;
        event_class = EVENT_TABLE[i].event_class;
        event_subclass = EVENT_TABLE[i].event_subclass;
        return true;
    }
    return false;
}

void signal_user_error(int32_t error_number, uint32_t message_length, const uint8_t* message, Workspace* ws) {
    if (error_number == 0) domain_error(ws);
    // The message may lie in the workspace, which leaving the function and
    // reporting may compact.
    std::vector<uint8_t> text;
    if (message) text.assign(message, message + message_length);
    leave_function_for_caller(ws);
    // An empty message is still a message: the report shows an empty line.
    signal_numbered_error(error_code_of_number(error_number), error_number, message_length,
                          message ? (text.empty() ? &NO_TEXT : text.data()) : nullptr, ws);
}

int quad_es_monadic(Workspace* ws) {
    if (right_is_empty(ws)) return no_error(ws);
    if (right_is_character(ws)) {
        if (array_rank(ws, right_array(ws)) > 1) rank_error(ws);
        std::vector<uint8_t> message = argument_text(right_array(ws), ws);
        signal_with_event(EVENT_RAISED_BY_CODE.event_class, EVENT_RAISED_BY_CODE.event_subclass, USER_ERROR_NUMBER, &message, ws);
    }
    uint16_t event_class, event_subclass;
    right_event_pair(event_class, event_subclass, ws);
    if (event_class == 0 && event_subclass == 0) return clear_error_fields(ws);
    const EventEntry* entry = find_event(event_class, event_subclass);
    if (entry) signal_with_event(event_class, event_subclass, entry->error_number, nullptr, ws);
    ws->event_class = event_class;
    ws->event_subclass = event_subclass;
    leave_function_for_caller(ws);
    signal_numbered_error(ERR_NO_STANDARD_MESSAGE, 0, 0, nullptr, ws);
}

int quad_es_dyadic(Workspace* ws) {
    if (right_is_empty(ws)) return no_error(ws);
    if (right_is_character(ws)) domain_error(ws);
    std::vector<uint8_t> message = left_message(ws);
    uint16_t event_class, event_subclass;
    right_event_pair(event_class, event_subclass, ws);
    if (event_class == 0 && event_subclass == 0) return clear_error_fields(ws);
    signal_with_event(event_class, event_subclass, USER_ERROR_NUMBER, &message, ws);
}

int quad_ers_monadic(Workspace* ws) { return quad_ers_core(nullptr, ws); }

int quad_ers_dyadic(Workspace* ws) {
    std::vector<uint8_t> message = left_message(ws);
    return quad_ers_core(&message, ws);
}

int quad_erx(Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_type(ws, b) == TYPE_CHAR) domain_error(ws);
    if (array_element_count(ws, b) != 1) rank_error(ws);
    if (ws->state_flags & SF_IMMEDIATE) domain_error(ws);
    int64_t line = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    if (line < 0 || line >= ERROR_BRANCH_LIMIT) domain_error(ws);
    uint32_t previous = trap_line_number(ws);
    set_trap_word(ws, (trap_word(ws) & ~TRAP_LINE_MASK) | uint32_t(line));
    push_integer_scalar(previous, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_em(Workspace* ws) {
    std::vector<uint8_t> text = report_text(ws);
    if (ws->error_info == 0) {
        push_character_matrix(EMPTY_REPORT_ROWS, 0, nullptr, ws);
        return niladic_result(ws);
    }
    std::vector<std::vector<uint8_t>::const_iterator> ends;
    uint64_t width = 0;
    auto start = text.cbegin();
    for (;;) {
        auto end = std::find(start, text.cend(), APL_CARRIAGE_RETURN);
        width = std::max<uint64_t>(width, uint64_t(end - start));
        ends.push_back(end);
        if (end == text.cend()) break;
        start = end + 1;
    }
    std::vector<uint8_t> matrix(ends.size() * width, APL_BLANK);
    start = text.cbegin();
    for (size_t row = 0; row < ends.size(); ++row) {
        std::copy(start, ends[row], matrix.begin() + ptrdiff_t(row * width));
        if (ends[row] != text.cend()) start = ends[row] + 1;
    }
    push_character_matrix(ends.size(), width, matrix.data(), ws);
    return niladic_result(ws);
}

int quad_erm(Workspace* ws) {
    std::vector<uint8_t> text = report_text(ws);
    push_character_vector(text.data(), text.size(), ws);
    return niladic_result(ws);
}

int quad_et(Workspace* ws) {
    const int64_t event[] = {ws->event_class, ws->event_subclass};
    push_integer_vector(event, std::size(event), ws);
    return niladic_result(ws);
}

int quad_ler(Workspace* ws) {
    const int64_t numbers[] = {ws->event_number, ws->error_line};
    push_integer_vector(numbers, std::size(numbers), ws);
    return niladic_result(ws);
}
