// The request table and the routines it holds.
#include "engine/server/request_dispatch.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

constexpr const char* CONSOLE_ERROR = "KOVA Error: %s\r\n";
constexpr int END_STATUS_LINK_FAILED = 1;

using RequestRoutine = void (*)(APLTaskServer& task);

void reply_done(APLTaskServer& task) {
    task.link.begin_reply(0);
    task.link.send_reply();
}

void reply_int(APLTaskServer& task, int32_t value) {
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &value);
    task.link.send_reply();
}

void serve_set_ws_size(APLTaskServer& task) {
    task.set_ws_size(task.link.get_float_item());
    reply_done(task);
}

void serve_get_ws_size(APLTaskServer& task) {
    double size = task.get_ws_size();
    task.link.begin_reply(0);
    task.link.put_item(ITEM_FLOAT64, &size);
    task.link.send_reply();
}

// The reply goes first: from the start of the session on, the engine's own
// requests follow it.  A session runs once; a second start is refused.
void serve_start_session(APLTaskServer& task) {
    if (task.ws) {
        task.link.send_error_reply();
        return;
    }
    const char* name = task.link.get_string_item(0);
    std::string workspace = name ? name : "";
    bool local = task.link.get_int_item(1) != 0;
    reply_done(task);
    if (local) task.is_local = 1;
    task.start_session(workspace.c_str());
}

void serve_get_state(APLTaskServer& task) { reply_int(task, task.get_state()); }

void serve_get_print_width(APLTaskServer& task) { reply_int(task, task.get_print_width()); }

void serve_set_print_width(APLTaskServer& task) {
    task.set_print_width(task.link.get_int_item(0));
    reply_done(task);
}

void serve_nop(APLTaskServer& task) {
    task.nop();
    reply_done(task);
}

void serve_get_max_path(APLTaskServer& task) { reply_int(task, task.get_max_path()); }

constexpr size_t REQUEST_COUNT = REQ_LAST - REQ_FIRST + 1;

constexpr std::array<RequestRoutine, REQUEST_COUNT> make_request_table() {
    std::array<RequestRoutine, REQUEST_COUNT> table{};
    table[REQ_SET_WS_SIZE - REQ_FIRST] = serve_set_ws_size;
    table[REQ_GET_WS_SIZE - REQ_FIRST] = serve_get_ws_size;
    table[REQ_START_SESSION - REQ_FIRST] = serve_start_session;
    table[REQ_GET_STATE - REQ_FIRST] = serve_get_state;
    table[REQ_GET_PRINT_WIDTH - REQ_FIRST] = serve_get_print_width;
    table[REQ_SET_PRINT_WIDTH - REQ_FIRST] = serve_set_print_width;
    table[REQ_NOP - REQ_FIRST] = serve_nop;
    table[REQ_GET_MAX_PATH - REQ_FIRST] = serve_get_max_path;
    return table;
}

constexpr std::array<RequestRoutine, REQUEST_COUNT> REQUEST_TABLE = make_request_table();

[[noreturn]] void end_task_process(const char* fault) {
    std::fprintf(stderr, CONSOLE_ERROR, fault);
    std::exit(END_STATUS_LINK_FAILED);
}

}  // namespace

void dispatch_request(APLTaskServer& task, uint8_t* message) {
    uint16_t code = read_message_header(message).code;
    RequestRoutine routine = code >= REQ_FIRST && code <= REQ_LAST ? REQUEST_TABLE[code - REQ_FIRST] : nullptr;
    if (!routine) {
        task.link.begin_reply(0);
        task.link.send_error_reply();
        return;
    }
    routine(task);
}

void serve_front_end(APLTaskServer& task) {
    try {
        for (;;) dispatch_request(task, task.link.next_message());
    } catch (const LinkFailure& failure) {
        end_task_process(failure.reason.c_str());
    } catch (const char* fault) {
        end_task_process(fault);
    } catch (const std::exception& fault) {
        end_task_process(fault.what());
    }
}
