// The in-process interpreter library's entries: the process's one session
// task, with its link in callback mode, and the tasks refused after it.
#include "engine/server/in_process.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/server/request_dispatch.h"
#include "engine/server/task_server.h"
#include "engine/workspace/command_line.h"

namespace {

constexpr const char* PROGRAM_NAME = "kova64_server";
constexpr const char* SECOND_SESSION =
    "Only one in-process session can run in a program: start further sessions on an engine";
constexpr uint32_t NO_HANDLE = 0;
constexpr uint32_t SESSION_HANDLE = 1;
constexpr uint32_t FIRST_REFUSED_HANDLE = 2;
constexpr int32_t NOT_OVERTYPED = 0;

// The session's task, made by the first DLLInitTask and never destroyed;
// `session_over` once the front end has said so.
APLTaskServer* session_task = nullptr;
bool session_over = false;

// Tasks refused after the first: only their links, to tell their front end.
std::vector<std::unique_ptr<FrontEndLink>> refused_links;

FrontEndLink* refused_link(uint32_t handle) {
    if (handle < FIRST_REFUSED_HANDLE || handle - FIRST_REFUSED_HANDLE >= refused_links.size()) return nullptr;
    return refused_links[handle - FIRST_REFUSED_HANDLE].get();
}

// Preferences as a task process has them: defaults, then the preference
// file.
void load_engine_preferences() {
    parse_command_line({PROGRAM_NAME}, engine_start_up);
    finish_preferences(engine_start_up);
}

uint8_t* serve_session_request(APLTaskServer& task, uint8_t* message) {
    if (session_over) return nullptr;
    if (!message) {
        session_over = true;
        return nullptr;
    }
    try {
        task.link.take_message(message);
        dispatch_request(task, message);
    } catch (const SessionLeft&) {
        // A session that ends before it starts tells its front end nothing
        // (no 2000): the front end meets a failed request, as it would meet
        // a task process that has gone.
        if (!task.session_started) return nullptr;
        task.link.begin_reply(0);
    } catch (const LinkFailure& failure) {
        report_console_error(failure.reason.c_str());
        return nullptr;
    } catch (const char* fault) {
        report_console_error(fault);
        return nullptr;
    }
    return task.link.send_buffer;
}

// A refused task's start shows why and ends its session; it serves nothing
// else.
uint8_t* serve_refused_request(FrontEndLink& link, uint8_t* message) {
    if (!message) return nullptr;
    try {
        link.take_message(message);
        if (read_message_header(message).code != REQ_START_SESSION) {
            link.begin_reply(0);
            link.send_error_reply();
            return link.send_buffer;
        }
        report_console_error(SECOND_SESSION);
        link.begin_message(ENG_SESSION_OUTPUT, 0);
        link.put_item(ITEM_STRING, SECOND_SESSION);
        link.put_item(ITEM_INT32, &NOT_OVERTYPED);
        link.send_and_wait();
        link.begin_message(ENG_SESSION_ENDED, 0);
        link.send_and_wait();
        link.begin_reply(0);
    } catch (const LinkFailure& failure) {
        report_console_error(failure.reason.c_str());
        return nullptr;
    }
    return link.send_buffer;
}

}  // namespace

extern "C" {

uint32_t DLLInitTask(void* context, LinkCallback callback) {
    try {
        if (session_task) {
            auto link = std::make_unique<FrontEndLink>();
            link->bind_callback(callback, context);
            refused_links.push_back(std::move(link));
            return FIRST_REFUSED_HANDLE + uint32_t(refused_links.size() - 1);
        }
        load_engine_preferences();
        auto* task = new APLTaskServer;
        task->link.bind_callback(callback, context);
        set_current_task(task);
        session_task = task;
        return SESSION_HANDLE;
    } catch (const LinkFailure& failure) {
        report_console_error(failure.reason.c_str());
    } catch (const std::exception& fault) {
        report_console_error(fault.what());
    }
    return NO_HANDLE;
}

uint8_t* DLLExecuteCommand(uint32_t handle, uint8_t* message) {
    if (handle == SESSION_HANDLE && session_task) return serve_session_request(*session_task, message);
    if (FrontEndLink* link = refused_link(handle)) return serve_refused_request(*link, message);
    return nullptr;
}

void DLLSetAttentionFlag(uint32_t handle) {
    if (handle == SESSION_HANDLE && session_task) session_task->link.set_attention_flag();
}

}  // extern "C"
