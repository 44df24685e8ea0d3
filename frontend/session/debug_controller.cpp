// The debugger window's side of its task.
#include "frontend/session/debug_controller.h"

#include "common/apl_chars.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/session/editor_controller.h"

namespace kovawin {

// Answers the debugger window's questions about its task and prepares what the window sends back.
// Refresh turns the task's status into a view and a list of stack entries. The static queries
// decide from their arguments alone, so the window must pass in its current state; StopQuery comes
// before the dialog and StopAfter turns its result into an outcome. ReadFunction works on the
// task's worker and hands its answer to the GUI thread.
DebugController::DebugController(APLShell* const& shell, QObject* parent) : QObject(parent), ShellController(shell) {}

std::vector<std::string> DebugController::StackEntries(const std::string& si_text) {
    std::vector<std::string> entries;
    for (size_t at = 0; at < si_text.size();) {
        size_t end = si_text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = si_text.size();
        // The empty piece between a carriage return and a line feed is skipped here, so both kinds
        // of line end work.
        if (end > at) entries.push_back(si_text.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

bool DebugController::Refresh(DebugRefresh& shown) const {
    APLTask* task = Task();
    if (!task) return false;
    TaskStatus status = task->Status();
    // `shown` is left untouched for a busy task.
    if (status.state & TASK_BUSY_STATE_BITS) return false;
    shown.entries = StackEntries(status.si_text);
    // The order matters: a damaged or unlisted indicator with no entries would otherwise read as
    // finished.
    shown.view = status.si_damaged      ? DEBUG_VIEW_DAMAGED
                 : status.si_unlisted   ? DEBUG_VIEW_WORKSPACE_FULL
                 : shown.entries.empty() ? DEBUG_VIEW_FINISHED
                                         : DEBUG_VIEW_STOPPED;
    return true;
}

int DebugController::MarkerLine(int entry_line, int resume_line, int selected) {
    return resume_line == -1 || selected != 0 ? entry_line : resume_line;
}

ResumeDecision DebugController::ResumeQuery(bool modified) const {
    APLTask* task = Task();
    // Damage is tested before edits, so no fix is offered when resuming is refused.
    if (task && task->Status().si_damaged) return RESUME_REFUSED_DAMAGED;
    return modified ? RESUME_ASKS_TO_FIX : RESUME_GOES_ON;
}

FrameChangeDecision DebugController::FrameChangeQuery(bool modified, bool ready) {
    if (!modified) return FRAME_LOADS;
    return ready ? FRAME_ASKS_TO_FIX : FRAME_ASKS_TO_ABANDON;
}

bool DebugController::ReloadAfterFix(bool by_this_window, bool resume_pending, int selected, bool modified) {
    return !by_this_window && !resume_pending && selected >= 0 && !modified;
}

StopQuestion DebugController::StopQuery(int kind, int function_error_action, bool debugger_open) {
    if (kind == STOP_KIND_ERROR && function_error_action == 0) return STOP_WITHOUT_DEBUGGER;
    bool asked = kind == STOP_KIND_BREAKPOINT || (kind == STOP_KIND_ERROR && function_error_action == 2);
    return asked && !debugger_open ? STOP_ASKS_USER : STOP_OPENS_DEBUGGER;
}

StopOutcome DebugController::StopAfter(int kind, int dialog_result, bool error) {
    if (dialog_result == STOPPED_NO) return {STOP_HALT, false};
    // Ignore runs on only at a breakpoint; at other stops it opens the debugger as Yes does.
    if (dialog_result == STOPPED_IGNORE && kind == STOP_KIND_BREAKPOINT) return {STOP_RUN_ON, false};
    return {error ? STOP_HALT : STOP_AT_BREAK, true};
}

QString DebugController::ResumeLine(int mode, int line) const {
    APLTask* task = Task();
    if (!task) return {};
    task->set_step_mode(mode);
    return QChar(UnicodeOfAplCode(APL_BRANCH_CODE)) + QString::number(line);
}

void DebugController::ReadFunction(const std::string& name, bool loaded, int32_t time, int32_t date,
                                   FunctionShown shown) const {
    PostErrand([name, loaded, time, date, shown](APLTask& task) {
        DefinitionText stamp = task.lookup_name(AplToHost(name).c_str(), false);
        // Both time and date must match, and a name that is no longer a function counts as
        // changed.
        bool same = loaded && stamp.kind == DEFINITION_KIND_FUNCTION && stamp.time == time && stamp.date == date;
        EditorLoad load;
        if (!same) load = LoadEditorObject(task, UnicodeOfApl(name));
        PostToGuiThread([shown, same, load, stamp] { shown(!same, load, stamp.time, stamp.date); });
    });
}

}  // namespace kovawin
