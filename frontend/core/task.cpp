// The front end's task object: its thread, the task list, the teardown at
// the end of a session and the reporting of fatal errors.
#include "frontend/core/task.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace kovawin {

namespace {

constexpr int FATAL_EXIT_STATUS = -1;

APLTask* task_list_head = nullptr;
thread_local APLTask* current_task = nullptr;

void show_on_standard_error(const char* text) { std::fprintf(stderr, "%s: %s\n", ERROR_BOX_TITLE, text); }

}  // namespace

FrontEndServices front_end_services;
ChildTaskServices child_task_services;
std::atomic<int> APLTask::running_threads{0};

void RunOnGuiThread(const std::function<void()>& work) {
    if (front_end_services.run_on_gui_thread) front_end_services.run_on_gui_thread(work);
    else work();
}

void PostToGuiThread(std::function<void()> work) {
    if (front_end_services.post_to_gui_thread) front_end_services.post_to_gui_thread(std::move(work));
    else work();
}

APLTask* CurrentTask() { return current_task; }

APLTask* APLTask::FirstTask() { return task_list_head; }

void ForEachWorkspaceItem(TaskQueries& task, const std::function<void(uint32_t)>& visit) {
    int limit = task.get_symbol_count();
    task.reset_iteration();
    for (int i = 0; i < limit; ++i) {
        uint32_t handle = task.next_item();
        if (handle == 0) break;
        visit(handle);
    }
}

APLTask::APLTask() {
    current_task = nullptr;
    // Walks the links themselves, not the tasks: with A and B listed, `at` ends on B's
    // `next_task`, so the new task is appended without a special case for an empty list.
    APLTask** at = &task_list_head;
    while (*at && *at != this) at = &(*at)->next_task;
    if (!*at) *at = this;
}

// A thread cannot join itself, so the worker that deletes its own task in `Execute` detaches. A
// thread left joinable would terminate the process when `thread_` is destroyed.
APLTask::~APLTask() {
    Unlink();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

// Harmless when repeated: after `CloseSession` the destructor's call finds no match. It clears
// `next_task`, so a walk over the list must read the link before it unlinks a task.
void APLTask::Unlink() {
    for (APLTask** at = &task_list_head; *at; at = &(*at)->next_task) {
        if (*at == this) {
            *at = next_task;
            break;
        }
    }
    next_task = nullptr;
}

void APLTask::Resume() {
    // Counted before the thread exists, so that a waiter cannot see zero while a worker is about
    // to start.
    running_threads.fetch_add(1);
    thread_ = std::thread([this] {
        resumed_.acquire();
        Execute();
    });
    resumed_.release();
}

// The task frees itself when its session is over.
void APLTask::Execute() {
    current_task = this;
    try {
        // When `before_session` returns false the session is skipped, but the releases below still
        // run.
        if (!before_session || before_session()) start_session(workspace_to_load.c_str());
    } catch (...) {
        // A failed link, a fatal error or the end of the interpreter ends
        // the session alike; what failed has been said where it failed.
    }
    if (front_end_services.release_engine_handles) front_end_services.release_engine_handles(*this);
    // Through the application's service this returns only when the work has run, so the task is
    // still alive while `ended` uses it.
    if (child_task && child_task_services.ended) RunOnGuiThread([this] { child_task_services.ended(*this); });
    current_task = nullptr;
    // The worker owns its task: nothing else holds it once the session is
    // over (the shell and the GUI system let go of it above).
    delete this;
    // The counter is static and so outlives the task; lowering it after the delete means that zero
    // implies the destructors have finished.
    running_threads.fetch_sub(1);
    running_threads.notify_all();
}

TaskStatus APLTask::Status() const {
    std::lock_guard hold(status_lock_);
    return status_;
}

// The interpreter is queried into a local, and the lock covers only the copy, so a window calling
// `Status` never waits for a request. In a busy state the listing is not asked for and `si_text`
// stays empty.
void APLTask::RefreshStatus() {
    TaskStatus now;
    now.state = get_state();
    if ((now.state & TASK_BUSY_STATE_BITS) == 0) {
        std::optional<std::string> listed = get_si_text(STATUS_SI_LEVELS, 0, 0);
        now.si_unlisted = !listed;
        now.si_text = listed.value_or("");
    }
    now.has_stack = !now.si_text.empty();
    now.si_damaged = now.has_stack && no_current_line();
    now.workspace_changed = ws_not_clear();
    std::lock_guard hold(status_lock_);
    status_ = now;
}

void APLTask::PostErrand(std::function<void()> errand) {
    {
        std::lock_guard hold(errand_lock_);
        errands_.push_back(std::move(errand));
    }
    // Signalled after the push, so that a worker woken by it finds the errand queued.
    Signal();
}

bool APLTask::RunErrand() {
    std::function<void()> errand;
    {
        std::lock_guard hold(errand_lock_);
        if (errands_.empty()) return false;
        // Moved out and run after the lock is released, so that an errand may itself call
        // `PostErrand` without deadlocking.
        errand = std::move(errands_.front());
        errands_.pop_front();
    }
    errand();
    return true;
}

void APLTask::CloseSession() {
    if (front_end_services.release_gui_system) front_end_services.release_gui_system(*this);
    if (front_end_services.tear_down_windows) front_end_services.tear_down_windows(*this);
    shell = nullptr;
    Unlink();
}

void FatalErrorBox(const char* text) {
    if (front_end_services.show_error_box) front_end_services.show_error_box(text);
    else show_on_standard_error(text);
}

// Text beyond 500 characters is cut in the box, while `FatalFailure` carries the caller's text
// unformatted. FATAL_CONTINUE matches neither test and returns.
void APLTask::ReportFatal(const char* text, int severity) {
    char message[FATAL_MESSAGE_LIMIT + 1];
    std::snprintf(message, sizeof message, FATAL_ERROR_FORMAT, text);
    FatalErrorBox(message);
    if (severity == FATAL_EXIT) std::exit(FATAL_EXIT_STATUS);
    if (severity == FATAL_THROW) throw FatalFailure(text);
}

void FatalError(const char* text, int severity) {
    bool shell_exists = front_end_services.shell_exists && front_end_services.shell_exists();
    if (!shell_exists || !task_list_head) std::exit(FATAL_EXIT_STATUS);
    task_list_head->ReportFatal(text, severity);
}

}  // namespace kovawin
