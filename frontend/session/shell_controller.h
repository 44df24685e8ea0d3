// ShellController: what every window of a task asks of the task, without
// widgets.  A window holds one bound to its `shell` field, so that it sees
// the shell the window is listed in at each call; with no shell, or a shell
// without a task, every question has its empty answer and nothing is sent.
//
// The rules that all text windows share live here: whether the task waits
// at its prompt, whether it is idle (at the prompt and not busy with a
// definition), whether name commands may run, and the errands that carry
// the preferences' effects to the interpreters.  What the interpreter is
// asked goes to the task's worker as an errand (the GUI thread never waits
// for it); what the windows read is the status taken at the last prompt.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/core/task.h"

class APLShell;
struct PreferenceRecord;

namespace kovawin {

struct ColouredRun;

class ShellController {
public:
    explicit ShellController(APLShell* const& shell) : shell_(shell) {}
    virtual ~ShellController() = default;
    ShellController(const ShellController&) = delete;
    ShellController& operator=(const ShellController&) = delete;

    bool HasTask() const { return Task() != nullptr; }
    // The interpreter waits for an input line.
    bool AwaitingInput() const;
    // The status taken at the last prompt; empty while a line runs.
    TaskStatus Status() const;
    // At the prompt and not busy (no definition open in the interpreter):
    // workspace commands may run.
    bool Idle() const;
    // At the prompt and taking name commands (edit, display, chart).
    bool IdleForNames() const;
    // The task's workspace name, empty without a task.
    std::string WorkspaceName() const;
    // The name a task run by an engine of its own goes by, empty for
    // other tasks and without a task.
    std::string TaskName() const;
    // Asks the task's worker for the display of a variable, a character
    // matrix of at most `rows` rows of `columns` characters; the answer
    // runs on the GUI thread.  False, and nothing asked, without a task.
    bool AskValueDisplay(const std::string& host_name, int rows, int columns,
                         std::function<void(const TaskResult<ArrayCopy>&)> answer) const;
    // Asks the task's worker for a variable's value to chart and the index
    // origin; the answer runs on the GUI thread.  False, and nothing
    // asked, without a task.
    bool AskChartValue(const std::string& host_name,
                       std::function<void(const std::optional<ArrayCopy>&, int indexOrigin)> answer) const;
    // Opens the editor of a name (at `line` when above 0) once the task's
    // worker has read it; nothing without a task.
    void EditName(const QString& name, int defaultKind, int line = 0) const;
    // Asks the task's worker for the description of a name the context
    // menu found (see AskProperties); nothing asked without a task.
    void AskProperties(const QString& name, uint32_t item, int nameClass,
                       std::function<void(const std::vector<ColouredRun>&)> answer) const;
    // Asks the task's worker for a variable's value and puts it on the
    // clipboard as an array, if the task is still there when it comes;
    // nothing without a task or a value.
    void CopyValueToClipboard(const std::string& host_name) const;
    // Raises the interrupt, from a menu, a key or a button.
    void Interrupt() const;
    // Hands `errand` to the task's worker (run at its prompt); nothing
    // without a task.
    void PostErrand(std::function<void(APLTask&)> errand) const;
    // New library folders go to this window's interpreter only.
    void SendMountTable(const PreferenceRecord& preferences) const;
    // The white-space preference goes to every task's interpreter.
    static void SendRetainWhiteSpace(bool retain);
    // Opens the compare tool's setup for the task (for none without one).
    void OpenCompareSetup() const;

protected:
    APLTask* Task() const;

private:
    APLShell* const& shell_;
};

}  // namespace kovawin
