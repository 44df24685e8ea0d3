// The editor command and its request to the front end.
#include "engine/core/editor_command.h"
#include "engine/core/command_call.h"
#include "engine/core/upper_routines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/session_output.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/task_area.h"

namespace {

// Argument forms the front end's editor knows.
constexpr uint16_t LAST_EDIT_FORM = 2;

// The immediate-level flag of the request: 0, or all ones inside a function.
constexpr int FROM_IMMEDIATE_LEVEL = 0;
constexpr int FROM_FUNCTION = -1;

constexpr const char* EDIT_ERROR_PREFIX = "ERROR IN )EDIT: ";

// "ERROR IN )EDIT: " and the message of `code` on a line of their own,
// unless a trap is in force.
void report_edit_error(int code, Workspace* ws) {
    if (trap_word(ws) != 0) return;
    uint16_t saved = ws->state_flags & SF_REPORTING;
    ws->state_flags |= SF_REPORTING;
    end_line_if_started(ws);
    std::string text = EDIT_ERROR_PREFIX;
    if (const char* message = error_message(uint32_t(code))) text += message;
    std::vector<uint8_t> apl = utf8_to_apl(text);
    print_chars(apl.data(), apl.size(), ws);
    print_newline(ws);
    ws->state_flags = uint16_t((ws->state_flags & ~SF_REPORTING) | saved);
}

// Runs the request and reports a refusal; the front end's error code.  The
// front end's requests served while the request waits may print time stamps,
// which set the record's time-format word; the command leaves it as it was.
int edit_and_report(const uint8_t* name, size_t length, uint16_t form, Workspace* ws) {
    uint16_t preserved = ws_load<uint16_t>(ws, TIME_FORMAT_POS);
    int code = edit_name_request(name, length, form, ws);
    ws_store<uint16_t>(ws, TIME_FORMAT_POS, preserved);
    if (code != 0) report_edit_error(code, ws);
    ws->aux_flags &= uint8_t(~AUX_REPORTING_COMMAND);
    return code;
}

}  // namespace

int edit_name_request(const uint8_t* name, size_t length, uint16_t form, Workspace* ws) {
    uint8_t* buffer = task_area(ws).editor_request;
    std::string host = apl_to_host(name, std::min(length, EDIT_NAME_LIMIT));
    size_t n = std::min(host.size(), sizeof(TaskArea::editor_request) - 1);
    std::copy_n(host.begin(), n, buffer);
    buffer[n] = 0;
    int flag = (ws->state_flags & SF_IMMEDIATE) ? FROM_IMMEDIATE_LEVEL : FROM_FUNCTION;
    return host_routines.open_editor(reinterpret_cast<const char*>(buffer), form, flag);
}

int cmd_edit_plain(const CommandCall&, Workspace* ws) {
    return edit_and_report(nullptr, 0, 0, ws) == 0 ? COMMAND_DONE : COMMAND_REJECTED;
}

int cmd_edit(const CommandCall&, Workspace* ws) {
    uint16_t form = ws_ref<uint16_t>(ws, EDIT_FORM_POS);
    if (form > LAST_EDIT_FORM) {
        cmd_incorrect_command(ws);
        return COMMAND_REJECTED;
    }
    const uint8_t* name = ws_ptr(ws, EDIT_NAME_POS + 1);
    size_t length = ws_ref<uint8_t>(ws, EDIT_NAME_POS);
    return edit_and_report(name, length, form, ws) == 0 ? COMMAND_DONE : COMMAND_REJECTED;
}
