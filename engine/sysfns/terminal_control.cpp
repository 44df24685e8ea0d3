// ⎕CC and ⎕CONF.
//
// ⎕CC with a numeric argument takes its codes in order: ¯1 reads one key
// and 20 the front end's three session numbers (each ends the list and is
// the result); 0 hands the next two numbers to the task as its pending
// value; any other positive code is a session action of the front end
// (engine request 2006), whose error number, when not 0, is raised.  The
// terminal session has no front end: it carries out the new-line action
// (5) itself, reads a key as the first character of the next input line,
// and answers three zeros for the session numbers, as the front end does.
#include "engine/sysfns/terminal_control.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/executor.h"
#include "engine/core/session_output.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_services.h"
#include "engine/sysfns/argument_routines.h"

namespace {

constexpr uint64_t CODE_LIMIT = 50;
constexpr int64_t CODE_READ_KEY = -1;
constexpr int64_t CODE_PENDING_VALUE = 0;
constexpr int64_t CODE_SESSION_INFO = 20;
constexpr uint64_t TABLE_LENGTH = 128;
constexpr uint64_t TEXT_SETTING_LIMIT = 255;
constexpr int64_t LAST_ITEM = 9;
// Item 6: the largest first and second values; the third is kept in the
// top bit of the second's byte.
constexpr int64_t MODE_LIMIT = 4;
constexpr int64_t STYLE_LIMIT = 3;
constexpr uint8_t STYLE_FLAG = 0x80;

enum ConfItem : int64_t {
    CONF_FOLDING = 5,
    CONF_OUTPUT = 6,
    CONF_NUMBER = 7,
    CONF_TEXT = 8,
    CONF_SECOND_SWITCH = 9,
};

// Item 8: the task's text setting, for the life of the task.
std::vector<uint8_t>& text_setting() { return task_part<std::vector<uint8_t>>(PART_TERMINAL_CONTROL); }

uint64_t right_array(Workspace* ws) { return cursor_array(ws, RIGHT_CURSOR_POS); }

// The right argument's elements as integers (DOMAIN ERROR for characters
// and values that are not integers).
std::vector<int64_t> right_integers(Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_type(ws, b) == TYPE_CHAR) domain_error(ws);
    uint64_t n = array_element_count(ws, b);
    std::vector<int64_t> values(n);
    for (uint64_t i = 0; i < n; ++i) values[i] = cursor_next_integer(RIGHT_CURSOR_POS, ws);
    cursor_rewind(RIGHT_CURSOR_POS, ws);
    return values;
}

// A right argument of one element (LENGTH ERROR otherwise): its integer.
int64_t right_single_integer(Workspace* ws) {
    std::vector<int64_t> values = right_integers(ws);
    if (values.size() != 1) length_error(ws);
    return values[0];
}

bool right_boolean(Workspace* ws) {
    int64_t v = right_single_integer(ws);
    if (v != 0 && v != 1) domain_error(ws);
    return v == 1;
}

// A character right argument of rank at most `rank`: its characters.
std::vector<uint8_t> right_text(unsigned rank, Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_type(ws, b) != TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, b) > rank) rank_error(ws);
    const uint8_t* data = array_data(ws, b);
    return std::vector<uint8_t>(data, data + array_element_count(ws, b));
}

void push_character_scalar(uint8_t c, Workspace* ws) { *push_new_array(TYPE_CHAR, 1, {}, ws) = c; }

// The empty integer vector that the session does not display.
void push_shy_empty(Workspace* ws) {
    push_integer_vector(nullptr, 0, ws);
    top_item(ws).subtag |= SUBTAG_ASSIGNED;
}

// One key from the front end, or in the terminal the first character of
// the next input line (a carriage return for an empty line).
uint8_t read_one_key(Workspace* ws) {
    if (FrontEndTools* f = host_routines.front_end()) return uint8_t(f->read_key());
    std::vector<uint8_t> line;
    uint32_t flags = 0;
    if (!task_services().read_line(task_services().task, line, flags)) signal_error(ERR_INTERRUPT, ws);
    ws->column = 0;
    return line.empty() ? APL_CARRIAGE_RETURN : line[0];
}

// The front end's session numbers in the order ⎕CC gives them.
std::vector<int64_t> session_numbers() {
    FrontEndTools* f = host_routines.front_end();
    if (!f) return {0, 0, 0};
    SessionInfo info = f->get_session_info();
    return {info[1], info[0], info[2]};
}

// A session action: its error number (0 when it was carried out).
uint32_t session_action(int64_t code, Workspace* ws) {
    if (FrontEndTools* f = host_routines.front_end()) return uint32_t(f->session_edit_line(int32_t(code)));
    if (code == SESSION_ACTION_NEW_LINE) print_newline(ws);
    return 0;
}

void run_codes(Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_rank(ws, b) > 1) rank_error(ws);
    if (array_element_count(ws, b) > CODE_LIMIT) length_error(ws);
    std::vector<int64_t> codes = right_integers(ws);
    for (size_t i = 0; i < codes.size(); ++i) {
        int64_t code = codes[i];
        if (code == CODE_READ_KEY) {
            push_character_scalar(read_one_key(ws), ws);
            return;
        }
        if (code == CODE_SESSION_INFO) {
            std::vector<int64_t> numbers = session_numbers();
            push_integer_vector(numbers.data(), numbers.size(), ws);
            return;
        }
        if (code == CODE_PENDING_VALUE) {
            if (codes.size() - i < 3) length_error(ws);
            task_services().set_pending_value(task_services().task, int32_t(codes[i + 1]), int32_t(codes[i + 2]));
            i += 2;
            continue;
        }
        if (code < 0) domain_error(ws);
        if (uint32_t error = session_action(code, ws)) signal_error(error, ws);
    }
    push_shy_empty(ws);
}

}  // namespace

int quad_cc(Workspace* ws) {
    uint64_t b = right_array(ws);
    if (array_type(ws, b) == TYPE_CHAR) {
        std::vector<uint8_t> text = right_text(1, ws);
        print_chars(text.data(), text.size(), ws);
        push_shy_empty(ws);
        return STATE_FUNCTION_RESULT;
    }
    run_codes(ws);
    return STATE_FUNCTION_RESULT;
}

int quad_conf(Workspace* ws) {
    uint64_t left = cursor_array(ws, LEFT_CURSOR_POS);
    if (array_type(ws, left) == TYPE_CHAR) domain_error(ws);
    if (array_rank(ws, left) != 0) length_error(ws);
    int64_t item = cursor_next_integer(LEFT_CURSOR_POS, ws);
    if (item < 0 || item > LAST_ITEM) domain_error(ws);
    switch (item) {
    case 3: push_integer_scalar(right_boolean(ws) ? 1 : 0, ws); break;
    case 4: {
        std::vector<uint8_t> c = right_text(1, ws);
        if (c.size() != 1) length_error(ws);
        push_character_scalar(c[0], ws);
        break;
    }
    case CONF_FOLDING: {
        bool fold = right_boolean(ws);
        push_integer_scalar(output_folded(ws) ? 1 : 0, ws);
        ws_ref<uint8_t>(ws, OUTPUT_UNFOLDED_POS) = fold ? 0 : 1;
        break;
    }
    case CONF_OUTPUT: {
        uint64_t b = right_array(ws);
        if (array_rank(ws, b) > 1) rank_error(ws);
        std::vector<int64_t> v = right_integers(ws);
        if (v.size() != 3) length_error(ws);
        if (v[0] < 0 || v[0] > MODE_LIMIT || v[1] < 0 || v[1] > STYLE_LIMIT || v[2] < 0 || v[2] > 1)
            domain_error(ws);
        uint8_t& mode = ws_ref<uint8_t>(ws, CONF_OUTPUT_MODE_POS);
        uint8_t& style = ws_ref<uint8_t>(ws, CONF_OUTPUT_STYLE_POS);
        int64_t previous[3] = {mode, style & ~STYLE_FLAG, (style & STYLE_FLAG) ? 1 : 0};
        push_integer_vector(previous, 3, ws);
        ws_ref<uint8_t>(ws, CONF_OUTPUT_MODE_POS) = uint8_t(v[0]);
        ws_ref<uint8_t>(ws, CONF_OUTPUT_STYLE_POS) = uint8_t(v[1] | (v[2] ? STYLE_FLAG : 0));
        break;
    }
    case CONF_NUMBER: {
        int64_t v = right_single_integer(ws);
        push_integer_scalar(ws_load<int64_t>(ws, CONF_NUMBER_POS), ws);
        ws_store<int64_t>(ws, CONF_NUMBER_POS, v);
        break;
    }
    case CONF_TEXT: {
        std::vector<uint8_t> text = right_text(1, ws);
        if (text.size() > TEXT_SETTING_LIMIT) length_error(ws);
        push_character_vector(text_setting().data(), text_setting().size(), ws);
        text_setting() = std::move(text);
        break;
    }
    case CONF_SECOND_SWITCH: {
        bool on = right_boolean(ws);
        push_integer_scalar(ws_ref<uint8_t>(ws, CONF_SECOND_SWITCH_POS), ws);
        ws_ref<uint8_t>(ws, CONF_SECOND_SWITCH_POS) = on ? 1 : 0;
        break;
    }
    default: {
        std::vector<uint8_t> table = right_text(1, ws);
        if (array_rank(ws, right_array(ws)) != 1) rank_error(ws);
        if (table.size() != TABLE_LENGTH) length_error(ws);
        push_character_vector(table.data(), table.size(), ws);
        break;
    }
    }
    return STATE_FUNCTION_RESULT;
}
