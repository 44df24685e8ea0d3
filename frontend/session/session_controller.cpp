// The session window's side of its task: the menus' rules, the close and
// replace decisions, and what the window sends the task.
#include "frontend/session/session_controller.h"

#include <QPointer>

#include <algorithm>

#include "frontend/app/engine_start.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/print_services.h"
#include "frontend/session/printer_echo.h"
#include "frontend/session/session_history.h"
#include "frontend/session/tool_windows.h"

namespace kovawin {

namespace {

bool work_at_risk(APLTask& task) {
    if (!Prefs.values.safety) return false;
    // The test stops at a task that is not at its prompt, so the status is read only from one that
    // is waiting.
    return !task.IsAwaitingInput() || task.Status().workspace_changed;
}

// At its prompt the worker sends the end request, and the teardown that
// follows closes the windows and, after the last task, ends the program; a
// task running a line is interrupted so that it comes to its prompt.
void end_task_session(APLTask& task) {
    // A second request has no effect, so a running line is not interrupted twice.
    if (task.end_session_requested) return;
    // Read before the request is made known, since the worker may change state from then on. The
    // flag is set ahead of the interrupt and the signal, so that the worker finds it when it
    // wakes.
    bool running = !task.IsAwaitingInput();
    task.end_session_requested = true;
    if (running) task.set_attention(true);
    task.Signal();
}

}  // namespace

SessionController::SessionController(APLShell* const& shell, QObject* parent)
    : QObject(parent), ShellController(shell) {}

// The values go into the struct by position: workspaceCommands first, then leave. The order of the
// fields must not change without this line.
FileMenuRules SessionController::FileMenu() const { return {Idle(), AwaitingInput()}; }

// The status is read once, so the rules agree with each other. While a line runs, only Interrupt
// is allowed. At a prompt with a stack and neither the busy nor the suspended bit set, the result
// is false, true, true; the suspended bit turns Interrupt on there too.
DebugMenuRules SessionController::DebugMenu() const {
    bool awaiting = AwaitingInput();
    TaskStatus status = Status();
    bool idle = awaiting && !(status.state & TASK_BUSY_STATE_BITS);
    return {!awaiting || (status.state & TASK_SUSPENDED_STATE_BIT) != 0, idle, idle && status.has_stack};
}

bool SessionController::CanStep() const { return Idle() && Status().has_stack; }

bool SessionController::ProfilingOn() const {
    APLTask* task = Task();
    // The namespace is needed: the bare name would find this method, which takes no argument.
    return task && kovawin::ProfilingOn(task->profile_status);
}

bool SessionController::WorkAtRisk() const {
    APLTask* task = Task();
    return task && work_at_risk(*task);
}

// Unlike WorkAtRisk, this does not count a running line by itself as a risk; the workspace must be
// marked as changed.
bool SessionController::RecentLoadAtRisk() const {
    APLTask* task = Task();
    return task && Prefs.values.safety && task->Status().workspace_changed;
}

bool SessionController::SaveNeedsName() const { return HasTask() && WorkspaceName() == CLEAR_WORKSPACE_NAME; }

SessionCloseDecision SessionController::CloseQuery() const {
    APLTask* task = Task();
    if (!task || task->end_session_requested) return CLOSE_GOES_ON;
    // The quit handler is tried only while a line runs, and before the user is asked. If it is not
    // installed or declines, the decision falls to work_at_risk, which asks the user when `safety`
    // is on.
    if (!task->IsAwaitingInput() && front_end_services.quit_menu && front_end_services.quit_menu(*task))
        return CLOSE_TAKEN_BY_PROGRAM;
    return work_at_risk(*task) ? CLOSE_ASKS_USER : CLOSE_GOES_ON;
}

void SessionController::EndSession() const {
    if (APLTask* task = Task()) end_task_session(*task);
}

// Sessions already asked to end are passed over, so a call after EndSession moves on to the next
// one at risk.
APLShell* SessionController::FirstShellWithWorkAtRisk() {
    for (APLShell* s = ShellList; s; s = s->next)
        if (s->task && !s->task->end_session_requested && work_at_risk(*s->task)) return s;
    return nullptr;
}

void SessionController::EndSession(APLShell& shell) {
    if (shell.task) end_task_session(*shell.task);
}

void SessionController::SupplyLine(const QString& line, const QString& echoed, const QColor& colour) const {
    APLTask* task = Task();
    if (!task) return;
    // Echoed before the line is supplied, since the worker may start on it at once and its output
    // has to follow the line on the printer.
    EchoSessionTextToPrinter(*task, echoed + "\r\n", colour);
    task->supply_input_line(AplOfUnicode(line).c_str());
}

QString SessionController::WorkspaceCommand(const QString& command, const std::string& path) const {
    APLTask* task = Task();
    if (!task) return {};
    task->workspace_file_path = path;
    QString quoted = QString::fromStdString(path);
    // A quote within the path is doubled so that it does not end the name: )SLOAD with /tmp/it's
    // becomes )SLOAD '/tmp/it''s'. The path kept in the task stays unquoted.
    quoted.replace(u'\'', QStringLiteral("''"));
    return command + u'\'' + quoted + u'\'';
}

int SessionController::PrinterEcho() const {
    APLTask* task = Task();
    return task ? task->printer_echo : 0;
}

bool SessionController::OutputSuppressed() const {
    APLTask* task = Task();
    return task && SessionOutputSuppressed(*task);
}

void SessionController::EchoToPrinter(const QString& text, const QColor& colour) const {
    if (APLTask* task = Task()) EchoSessionTextToPrinter(*task, text, colour);
}

int SessionController::UpdatePrintWidth(int columns, bool force) const {
    const PreferenceRecord& p = Prefs.values;
    APLTask* task = Task();
    if ((p.fixed_print_width && !force) || !task) return 0;
    // A window 30 columns wide sends 40 and one of 500 sends 390. With a fixed width, reached here
    // only when forced, the columns are ignored and the preference is held to the same range.
    int width = std::clamp(p.fixed_print_width ? p.quad_pw : columns, PRINT_WIDTH_MIN, PRINT_WIDTH_MAX);
    task->set_print_width(width);
    return width;
}

bool SessionController::AttentionPending() const {
    APLTask* task = Task();
    // A missing task counts as attention, so that a wait for a key ends.
    return !task || task->attention_pending;
}

bool SessionController::PollEvents() const {
    // Null without a prompt as well as for a task of another kind, so the test below covers both.
    auto* remote = AwaitingInput() ? dynamic_cast<APLTaskRemote*>(Task()) : nullptr;
    if (!remote || !remote->Link().IsInProcess()) return false;
    remote->RequestEventPoll();
    return true;
}

void SessionController::SaveAsExecutable(const QString& file) {
    APLTask* task = Task();
    if (!task) return;
    // The answer comes after this call has returned, when the controller may be gone. The pointer
    // turns null in that case, and it is tested on the GUI thread just before the signal.
    QPointer<SessionController> self(this);
    std::string path = HostOfUnicode(file);
    // The checks run on the worker, and the first that fails gives the result, so packaging starts
    // only with a clear stack and a latent expression.
    task->PostErrand([self, task, path] {
        int result;
        // A listing the interpreter had no room for cannot show it clear.
        std::optional<std::string> listed = task->get_si_text(PACKAGE_SI_LEVELS, false, false);
        if (!listed || !listed->empty())
            result = PACKAGE_SI_NOT_CLEAR;
        else if (!task->has_latent_expression())
            result = PACKAGE_NO_LATENT_EXPRESSION;
        else if (auto* remote = dynamic_cast<APLTaskRemote*>(task))
            result = remote->PackageWorkspace(path.c_str());
        else
            result = PACKAGE_NO_RUNTIME;
        PostToGuiThread([self, result] {
            if (self) emit self->ExecutableSaveDone(result);
        });
    });
}

void SessionController::AskTimeFormat(std::function<void(const std::string&)> answer) const {
    // A task busy with a line cannot be asked before the line ends.
    if (!AwaitingInput()) {
        // Here the answer runs before this method returns, in the other case some time after; a
        // caller must be ready for both.
        answer(DEFAULT_TIME_FORMAT);
        return;
    }
    // The callback is captured by value in both steps, since each of them outlives this call.
    PostErrand([answer](APLTask& task) {
        std::string format = task.get_time_format();
        PostToGuiThread([answer, format] { answer(format); });
    });
}

bool SessionController::PrintListing(QWidget* text, std::function<void(int)> done) const {
    APLTask* task = Task();
    // False is kept for a printer in use, so a missing task gives true, and `done` is not called
    // then.
    return !task || PrintGathered(*task, text, WorkspaceListingLines, LISTING_TITLE, std::move(done));
}

bool SessionController::OpenProfilerSetup(QWidget* owner, std::function<void(int)> status) const {
    APLTask* task = Task();
    if (!task || !tool_windows.show_profiler_setup) return false;
    tool_windows.show_profiler_setup(*task, owner, std::move(status));
    return true;
}

std::string SessionController::SessionCaption() const {
    APLTask* task = Task();
    return task ? task->get_session_caption() : std::string();
}

// A task that fails on the way ends with its worker, leaving nothing made.
void SessionController::StartNewSession(APLTaskRemote& task, bool start_engine, double workspace_bytes,
                                        std::function<void()> failed,
                                        std::function<bool(std::optional<int64_t> workspace_kb)> open) {
    PrepareSessionStart(task, start_engine, workspace_bytes, std::move(failed), std::move(open));
    // Comes last: the callbacks are handed over before the task goes on.
    task.Resume();
}

}  // namespace kovawin
