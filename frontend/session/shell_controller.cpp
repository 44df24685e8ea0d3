// The task's side of every window of a task.
#include "frontend/session/shell_controller.h"

#include "frontend/app/preferences.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/editor_controller.h"
#include "frontend/session/properties_controller.h"
#include "frontend/session/shell_popup.h"
#include "frontend/session/tool_windows.h"
#include "frontend/session/variable_chooser_controller.h"

namespace kovawin {

namespace {

// Whether the task is still one of the program's: a session may end while
// an answer for it is on its way.
bool task_alive(const APLTask* task) {
    // Only addresses are compared and `task` is never dereferenced, so a pointer to a task that
    // has since ended may be passed.
    for (APLTask* t = APLTask::FirstTask(); t; t = t->next_task)
        if (t == task) return true;
    return false;
}

}  // namespace

// Folds two cases, no shell and a shell without a task, into one null, so callers need a single
// test.
APLTask* ShellController::Task() const { return shell_ ? shell_->task : nullptr; }

bool ShellController::AwaitingInput() const {
    APLTask* task = Task();
    return task && task->IsAwaitingInput();
}

// Task() needs no null test of its own here: AwaitingInput is true only when there is a task.
TaskStatus ShellController::Status() const { return AwaitingInput() ? Task()->Status() : TaskStatus{}; }

bool ShellController::Idle() const { return AwaitingInput() && (Task()->Status().state & TASK_BUSY_STATE_BITS) == 0; }

// Masks other bits than Idle does, so the two can differ at one prompt; AskAboutName applies this
// same mask on the worker.
bool ShellController::IdleForNames() const {
    return AwaitingInput() && (Task()->Status().state & STATE_NO_NAME_COMMANDS) == 0;
}

std::string ShellController::WorkspaceName() const {
    APLTask* task = Task();
    return task ? task->get_workspace_name() : std::string();
}

std::string ShellController::TaskName() const {
    // The cast gives null both for no task and for a task of another class, so one test covers
    // both.
    auto* remote = dynamic_cast<APLTaskRemote*>(Task());
    return remote ? std::string(remote->task_name) : std::string();
}

bool ShellController::AskValueDisplay(const std::string& host_name, int rows, int columns,
                                      std::function<void(const TaskResult<ArrayCopy>&)> answer) const {
    APLTask* task = Task();
    if (!task) return false;
    // The namespace is spelled out because the member of the same name hides the free function.
    // Returning true means only that the question was passed on; success or failure arrives in the
    // answer.
    kovawin::AskValueDisplay(task, host_name, rows, columns, std::move(answer));
    return true;
}

bool ShellController::AskChartValue(
    const std::string& host_name, std::function<void(const std::optional<ArrayCopy>&, int indexOrigin)> answer) const {
    APLTask* task = Task();
    if (!task) return false;
    kovawin::AskChartValue(task, host_name, std::move(answer));
    return true;
}

void ShellController::CopyValueToClipboard(const std::string& host_name) const {
    // Captures a copy of the name and not `this`, because the window may close before the errand
    // runs.
    PostErrand([host_name](APLTask& worker) {
        std::optional<ArrayCopy> value = worker.get_value_by_name_plain(host_name.c_str());
        if (!value) return;
        // The value moves into the closure, while the task travels as a bare pointer that
        // task_alive must check on the GUI thread before it is used.
        PostToGuiThread([task = &worker, record = std::move(*value)] {
            if (task_alive(task)) PutArrayOnClipboard(record, task);
        });
    });
}

void ShellController::Interrupt() const {
    // Called directly and not posted: an errand runs at the prompt, which is too late to interrupt
    // the running line.
    if (APLTask* task = Task()) task->set_attention(true);
}

void ShellController::PostErrand(std::function<void(APLTask&)> errand) const {
    APLTask* task = Task();
    if (!task) return;
    // The task is fixed at posting time, so the errand still goes to it if the window's shell
    // changes meanwhile.
    task->PostErrand([task, errand = std::move(errand)] { errand(*task); });
}

void ShellController::SendMountTable(const PreferenceRecord& preferences) const {
    PostErrand([preferences](APLTask& task) {
        // The text depends on the interpreter's path limit, so it is built on the worker from a
        // copy of the preferences.
        task.set_mount_table(MountTableText(preferences, task.get_max_path()).c_str());
    });
}

void ShellController::SendRetainWhiteSpace(bool retain) {
    // Shells without a task are passed over.
    for (APLShell* s = ShellList; s; s = s->next)
        if (APLTask* task = s->task) task->PostErrand([task, retain] { task->set_retain_white_space(retain); });
}

void ShellController::EditName(const QString& name, int defaultKind, int line) const {
    if (APLTask* task = Task(); task && editor_opening.edit_name) editor_opening.edit_name(*task, name, defaultKind, line);
}

void ShellController::AskProperties(const QString& name, uint32_t item, int nameClass,
                                    std::function<void(const std::vector<ColouredRun>&)> answer) const {
    kovawin::AskProperties(Task(), name, item, nameClass, std::move(answer));
}

void ShellController::OpenCompareSetup() const {
    // Only the hook is tested; a null task is passed on, since the setup also opens for no task.
    if (tool_windows.show_compare_setup) tool_windows.show_compare_setup(Task());
}

}  // namespace kovawin
