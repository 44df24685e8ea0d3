// The in-process interpreter library's entries: the library's sessions,
// each a task with its link in callback mode and its own interpreter state.
#include "engine/server/in_process.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/server/request_dispatch.h"
#include "engine/server/task_server.h"
#include "engine/workspace/command_line.h"

namespace {

constexpr const char* PROGRAM_NAME = "kova64_server";
constexpr uint32_t NO_HANDLE = 0;

// A session of the library: its task, whether the front end has said that
// it is over, and the calls into it under way.  The task is destroyed once
// the session is over and no call is under way.
struct InProcessSession {
    std::unique_ptr<APLTaskServer> task;
    bool over = false;
    unsigned calls = 0;
};

// The library's sessions, by handle (the index plus 1), and the lock under
// which the table and the sessions' counts change.  A closed session's row
// stays, empty, so that a handle never names another session.  The table
// is never destroyed: at the program's exit, sessions its front end has not
// ended may still have threads inside the library.
std::mutex sessions_lock;
union SessionTable {
    SessionTable() : rows() {}
    ~SessionTable() {}
    std::vector<InProcessSession> rows;
};
SessionTable session_table;
std::vector<InProcessSession>& sessions = session_table.rows;

// Preferences as a task process has them: defaults, then the preference
// file; read once, by the first session's start.
std::once_flag preferences_read;
void load_engine_preferences() {
    parse_command_line({PROGRAM_NAME}, engine_start_up);
    finish_preferences(engine_start_up);
}

// One call into a session: binds the calling thread to the task's state
// while the call lasts, and destroys the task when the call was the last
// of a session that is over.
class SessionCall {
public:
    explicit SessionCall(uint32_t handle) {
        std::lock_guard<std::mutex> hold(sessions_lock);
        if (handle == NO_HANDLE || handle > sessions.size()) return;
        InProcessSession& session = sessions[handle - 1];
        if (!session.task || session.over) return;
        index_ = handle - 1;
        task_ = session.task.get();
        ++session.calls;
        previous_ = bind_task_state(&task_->state_record);
    }
    ~SessionCall() {
        if (!task_) return;
        bind_task_state(previous_);
        std::unique_ptr<APLTaskServer> ended;
        {
            std::lock_guard<std::mutex> hold(sessions_lock);
            InProcessSession& session = sessions[index_];
            if (--session.calls == 0 && session.over) ended = std::move(session.task);
        }
        if (ended) {
            TaskStateBinding ending(&ended->state_record);
            ended.reset();
        }
    }
    SessionCall(const SessionCall&) = delete;
    SessionCall& operator=(const SessionCall&) = delete;

    APLTaskServer* task() const { return task_; }
    // The front end's word that the session is over.
    void end() {
        std::lock_guard<std::mutex> hold(sessions_lock);
        sessions[index_].over = true;
    }

private:
    size_t index_ = 0;
    APLTaskServer* task_ = nullptr;
    TaskState* previous_ = nullptr;
};

uint8_t* serve_session_request(APLTaskServer& task, uint8_t* message) {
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

}  // namespace

extern "C" {

uint32_t DLLInitTask(void* context, LinkCallback callback) {
    try {
        std::call_once(preferences_read, load_engine_preferences);
        auto task = std::make_unique<APLTaskServer>();
        task->link.bind_callback(callback, context);
        {
            // The task's services are set in its state once, here.
            TaskStateBinding making(nullptr);
            set_current_task(task.get());
        }
        std::lock_guard<std::mutex> hold(sessions_lock);
        sessions.push_back(InProcessSession{std::move(task)});
        return uint32_t(sessions.size());
    } catch (const LinkFailure& failure) {
        report_console_error(failure.reason.c_str());
    } catch (const std::exception& fault) {
        report_console_error(fault.what());
    }
    return NO_HANDLE;
}

uint8_t* DLLExecuteCommand(uint32_t handle, uint8_t* message) {
    SessionCall call(handle);
    if (!call.task()) return nullptr;
    if (!message) {
        call.end();
        return nullptr;
    }
    return serve_session_request(*call.task(), message);
}

void DLLSetAttentionFlag(uint32_t handle) {
    std::lock_guard<std::mutex> hold(sessions_lock);
    if (handle == NO_HANDLE || handle > sessions.size()) return;
    InProcessSession& session = sessions[handle - 1];
    if (session.task && !session.over) session.task->link.set_attention_flag();
}

}  // extern "C"
