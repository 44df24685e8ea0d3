#include "frontend/tools/compare_setup_controller.h"

#include <QPointer>
#include <QTimer>

#include <cstring>

#include "frontend/app/gui_thread.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/tools/compare_results_controller.h"

namespace kovawin {

namespace {

// How often the GUI thread looks whether the second task waits for input.
constexpr int SECOND_TASK_POLL_MS = 20;
constexpr const char* TOLERANCE_NAME = "\u2395ct";

}  // namespace

std::shared_ptr<SecondTaskHandle> CreateCompareTask(APLTask& like, CompareErrorReport error) {
    auto* remote = dynamic_cast<APLTaskRemote*>(&like);
    // The in-process interpreter holds one session: the second task then
    // talks to the local engine, started when none answers.
    const bool startEngine = !remote || remote->Link().IsInProcess();
    APLTaskRemote* task = nullptr;
    try {
        task = startEngine ? new APLTaskRemote(LOCAL_HOST, Prefs.values.port)
                           : new APLTaskRemote(remote->Host().c_str(), remote->Port());
    } catch (...) {
        task = nullptr;
    }
    if (!task) {
        error(COMPARE_OUT_OF_MEMORY_TEXT);
        return nullptr;
    }
    auto* shell = new APLShell(task);
    task->shell = shell;
    task->session_number = shell->number;
    shell->Link();
    auto handle = std::make_shared<SecondTaskHandle>();
    handle->task = task;
    const double bytes = double(Prefs.values.wssize) * KILOBYTE;
    // The worker binds the task and sets its workspace as for a session; a
    // task that cannot be bound or gets too small a workspace is taken off
    // its shell on the GUI thread and ends.
    auto refuse = [task, handle, error] {
        handle->startFailed = true;
        task->CloseSession();
        PostToGuiThread([error] { error(COMPARE_OUT_OF_MEMORY_TEXT); });
    };
    PrepareSessionStart(
        *task, startEngine, bytes, [refuse] { RunOnGuiThreadBlocking(refuse); },
        [refuse](std::optional<int64_t> workspace_kb) {
            if (workspace_kb && *workspace_kb >= COMPARE_SMALLEST_WS_KB) return true;
            refuse();
            return false;
        });
    task->Resume();
    return handle;
}

void LoadSourceWorkspace(QObject* owner, std::shared_ptr<SecondTaskHandle> task, const QString& name,
                         CompareErrorReport error, std::function<void(int)> done) {
    QString line = QString(LOAD_WORKSPACE_LINE).arg(name).left(LOAD_LINE_LIMIT);
    auto* timer = new QTimer(owner);
    // Waiting for the first prompt, then for the one after the line.
    auto lineGiven = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, task, line, lineGiven, error, done] {
        if (!task->Live()) {
            timer->deleteLater();
            if (!task->startFailed) error(COMPARE_LOAD_FAILED);
            done(COMPARE_NO_MEMORY);
            return;
        }
        if (!task->task->IsAwaitingInput()) return;
        task->prompted = true;
        if (!*lineGiven) {
            *lineGiven = true;
            task->task->supply_input_line(AplOfUnicode(line).c_str());
            return;
        }
        timer->deleteLater();
        if (task->task->get_workspace_name() == CLEAR_WORKSPACE_NAME) {
            error(COMPARE_LOAD_FAILED);
            done(COMPARE_NO_MEMORY);
            return;
        }
        done(COMPARE_DONE);
    });
    timer->start(SECOND_TASK_POLL_MS);
}

void FetchTolerance(APLTask& task, QObject* receiver, std::function<void(double)> known) {
    // The tolerance is read by the task's worker; it arrives before the
    // listings, which the worker serves after it.
    QPointer<QObject> target(receiver);
    APLTask* t = &task;
    task.PostErrand([t, target, known] {
        std::optional<ArrayCopy> value = t->get_ws_settings(TOLERANCE_NAME);
        double tolerance = 0;
        bool found = false;
        if (value && value->size() >= 20 && (*value)[8] == 9) {
            std::memcpy(&tolerance, value->data() + 12 + 4 * ((*value)[10] / 4), sizeof tolerance);
            found = (*value)[10] == 0;
        }
        if (found)
            PostToGuiThread([target, known, tolerance] {
                if (target) known(tolerance);
            });
    });
}

CompareSetupController::CompareSetupController(QObject* parent) : QObject(parent) {}

bool CompareSetupController::UseTask(APLTask* task) {
    task_ = task;
    const bool other = task != lastTask_;
    lastTask_ = task;
    return other;
}

bool CompareSetupController::CanListItems() const { return task_ && TaskCanList(*task_); }

bool CompareSetupController::CompareEnabled(int page, const QString& source, const QString& destination) {
    const QString a = source.trimmed(), b = destination.trimmed();
    if (page == PAGE_WORKSPACES) return !a.isEmpty();
    const Qt::CaseSensitivity cs = page == PAGE_TEXT_FILES ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, cs) != 0;
}

std::shared_ptr<SecondTaskHandle> CompareSetupController::StartSecondTask(CompareErrorReport error) const {
    return task_ ? CreateCompareTask(*task_, std::move(error)) : nullptr;
}

QString CompareSetupController::SourceWorkspaceName(const SecondTaskHandle& second, const QString& fallback) {
    return second.Live() ? UnicodeOfHost(second.task->get_workspace_name()) : fallback;
}

}  // namespace kovawin
