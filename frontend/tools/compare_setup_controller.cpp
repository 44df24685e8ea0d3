/*
 * Runs the comparisons the setup dialog asks for, reaching the windows through the routines in
 * compare_windows. Start picks a path by page: items and files go to a text window, while classes
 * and workspaces are listed side by side into a result window. Those listings are asynchronous, so
 * each step runs in the callback of the one before and first checks that its window still exists.
 * A workspace comparison also creates a second task with its own shell, polls it from the GUI
 * thread until the source workspace is loaded, and lists that task before the dialog's own.
 */
#include "frontend/tools/compare_setup_controller.h"

#include <QPointer>
#include <QTimer>
#include <cstring>

#include "frontend/app/engine_start.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/tools/compare_chooser_controller.h"
#include "frontend/tools/compare_results_controller.h"

namespace kovawin {

// Shared table of window routines. Start takes an empty open_texts as the sign that the table has
// not been filled.
CompareWindows compare_windows;

namespace {

// How often the GUI thread looks whether the second task waits for input.
constexpr int SECOND_TASK_POLL_MS = 20;
constexpr const char* TOLERANCE_NAME = "\u2395ct";
constexpr const char* COMPARE_CLASSES_TITLE = "Compare Classes %1 and %2";
constexpr const char* COMPARE_WORKSPACES_TITLE = "Compare %1 and %2";

// A failure's text in a box owned by the window while it lives.
CompareErrorReport error_box(QObject* window) {
    // The guarded pointer turns null when the window is destroyed, so a late failure is still
    // reported, only without an owner.
    QPointer<QObject> owner(window);
    return [owner](const QString& text) { compare_windows.report_error(owner, text); };
}

// The code a caller hears from a step that failed, or whose window went
// before it could go on.
int failure(int code) { return code ? code : COMPARE_NO_MEMORY; }

// Source and destination classes listed in turn into the result window.
void compare_classes(QObject* window, APLTask* task, const QString& source, const QString& destination,
                     bool onlyDifferences, bool exact, std::function<void(int)> done) {
    compare_windows.set_results_title(window, QString(COMPARE_CLASSES_TITLE).arg(source, destination));
    QPointer<QObject> target(window);
    // The destination is asked for only after the source has arrived, so both sides are present
    // when compare_listings runs.
    compare_windows.list_class(window, SIDE_SOURCE, source, *task, [=](int code) {
        // A code of 0 can still end here when the window has gone; failure() then turns it into
        // COMPARE_NO_MEMORY, so the caller never takes an abandoned comparison for a finished one.
        if (!target || code != COMPARE_DONE) return done(failure(code));
        compare_windows.list_class(target, SIDE_DESTINATION, destination, *task, [=](int code2) {
            if (!target || code2 != COMPARE_DONE) return done(failure(code2));
            compare_windows.compare_listings(target, COMPARE_KIND_CLASSES, onlyDifferences, exact);
            compare_windows.show_results(target);
            done(COMPARE_DONE);
        });
    });
}

// The source workspace loaded into a second task, listed there, then the
// task's own workspace listed.
void compare_workspaces(QObject* window, std::shared_ptr<SecondTaskHandle> second, APLTask* task, const QString& name,
                        const QString& title, bool onlyDifferences, bool exact, std::function<void(int)> done) {
    // The window is given the handle before loading begins, so the second task is tied to it
    // during the whole wait.
    compare_windows.keep_second_task(window, second);
    QPointer<QObject> target(window);
    LoadSourceWorkspace(window, second, name, error_box(window), [=](int code) {
        // The second task may have ended between its last prompt and this step, and it must be
        // live before its pointer is dereferenced for the listing.
        if (!target || code != COMPARE_DONE || !second->Live()) return done(failure(code));
        compare_windows.list_workspace(target, SIDE_SOURCE, *second->task, name, [=](int code2) {
            if (!target || code2 != COMPARE_DONE) return done(failure(code2));
            compare_windows.list_workspace(target, SIDE_DESTINATION, *task, title, [=](int code3) {
                if (!target || code3 != COMPARE_DONE) return done(failure(code3));
                compare_windows.compare_listings(target, COMPARE_KIND_WORKSPACES, onlyDifferences, exact);
                // The title uses the name the loaded workspace reports; the typed name serves only
                // when the second task has gone meanwhile.
                const QString workspace = CompareSetupController::SourceWorkspaceName(*second, name);
                compare_windows.set_results_title(target, QString(COMPARE_WORKSPACES_TITLE).arg(workspace, title));
                compare_windows.show_results(target);
                done(COMPARE_DONE);
            });
        });
    });
}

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
        // A constructor that throws is treated like a task that could not be made: the null
        // pointer leads to the report and a null handle below.
        task = nullptr;
    }
    if (!task) {
        error(COMPARE_OUT_OF_MEMORY_TEXT);
        return nullptr;
    }
    // Task and shell are made to refer to each other, and the start callbacks are set, before the
    // task is resumed at the end.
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
        // Set before the session closes, so that the polling in LoadSourceWorkspace, on finding
        // the task gone, does not show a second box for the same failure.
        handle->startFailed = true;
        task->CloseSession();
        // The report is posted rather than made here, so a blocking call that runs this lambda
        // does not wait for the box to be dismissed.
        PostToGuiThread([error] { error(COMPARE_OUT_OF_MEMORY_TEXT); });
    };
    PrepareSessionStart(
        *task, startEngine, bytes, [refuse] { RunOnGuiThreadBlocking(refuse); },
        [refuse](std::optional<int64_t> workspace_kb) {
            // A missing size is refused as well as a small one: 99 is turned down, 100 passes.
            if (workspace_kb && *workspace_kb >= COMPARE_SMALLEST_WS_KB) return true;
            refuse();
            return false;
        });
    task->Resume();
    return handle;
}

void LoadSourceWorkspace(QObject* owner, std::shared_ptr<SecondTaskHandle> task, const QString& name,
                         CompareErrorReport error, std::function<void(int)> done) {
    // The fixed part of the line takes 9 characters, so names of up to 1011 characters fit whole
    // within the limit of 1020.
    QString line = QString(LOAD_WORKSPACE_LINE).arg(name).left(LOAD_LINE_LIMIT);
    auto* timer = new QTimer(owner);
    // Waiting for the first prompt, then for the one after the line.
    auto lineGiven = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, task, line, lineGiven, error, done] {
        // A task that ended by itself is reported here; one refused at its start has already been
        // reported, and only the code is passed on.
        if (!task->Live()) {
            timer->deleteLater();
            if (!task->startFailed) error(COMPARE_LOAD_FAILED);
            done(COMPARE_NO_MEMORY);
            return;
        }
        if (!task->task->IsAwaitingInput()) return;
        task->prompted = true;
        // The first prompt seen sends the load line and returns; a prompt seen on a later tick
        // means the line has been dealt with, and the result is judged below.
        if (!*lineGiven) {
            *lineGiven = true;
            task->task->supply_input_line(AplOfUnicode(line).c_str());
            return;
        }
        timer->deleteLater();
        // The interpreter gives no code for the load, so a workspace still bearing the clear name
        // is taken as a failed load.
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
        // With byte 10 zero the double starts at offset 12 and ends at 20, which is why at least
        // 20 bytes are required. Any other value in byte 10 leaves found false, and known is not
        // called.
        if (value && value->size() >= 20 && (*value)[8] == 9) {
            std::memcpy(&tolerance, value->data() + 12 + 4 * ((*value)[10] / 4), sizeof tolerance);
            found = (*value)[10] == 0;
        }
        if (found)
            PostToGuiThread([target, known, tolerance] {
                // Checked on the GUI thread, because the receiver may be destroyed while the call
                // is queued.
                if (target) known(tolerance);
            });
    });
}

CompareSetupController::CompareSetupController(QObject* parent) : QObject(parent) {}

// Compares with the previous call's task: calls with A, A, B return true, false, true. The
// remembered task starts as null, so a first call with null returns false.
bool CompareSetupController::UseTask(APLTask* task) {
    task_ = task;
    const bool other = task != lastTask_;
    lastTask_ = task;
    return other;
}

bool CompareSetupController::CanListItems() const { return task_ && TaskCanList(*task_); }

QString CompareSetupController::SessionTitle() const {
    return task_ && compare_windows.session_title ? compare_windows.session_title(*task_) : QString();
}

void CompareSetupController::AskCandidates(CompareChooserController& chooser, int kind) const {
    chooser.Setup(task_, kind);
}

CompareOptions CompareSetupController::OptionsFor(const CompareRequest& request) {
    return request.page == PAGE_TEXT_VARIABLES ? CompareOptions{true, false, 0} : request.options;
}

void CompareSetupController::Start(const CompareRequest& request, std::function<void(int)> done) {
    APLTask* task = task_;
    // This return does not call done, so a caller must not rely on hearing back when there is no
    // task.
    if (!task || !compare_windows.open_texts) return;
    auto report = [done](int code) {
        if (done) done(code);
    };
    const QString source = request.source.trimmed(), destination = request.destination.trimmed();
    const CompareOptions options = OptionsFor(request);
    switch (request.page) {
        case PAGE_CLASSES:
        case PAGE_WORKSPACES: {
            QObject* window = compare_windows.open_results(*task, options);
            if (!window) return report(COMPARE_NO_MEMORY);
            QPointer<QObject> target(window);
            // Shared ending of both result window pages: on failure the window is closed first, if
            // it still exists, and then the caller hears the code.
            auto finish = [target, report](int code) {
                if (code != COMPARE_DONE && target) compare_windows.close_results(target);
                report(code);
            };
            if (request.page == PAGE_CLASSES)
                return compare_classes(window, task, source, destination, request.onlyDifferences, request.exact,
                                       finish);
            // The box gets no owner, since a failed start makes finish close the result window.
            std::shared_ptr<SecondTaskHandle> second = StartSecondTask(error_box(nullptr));
            if (!second) return finish(COMPARE_NO_MEMORY);
            return compare_workspaces(window, second, task, source, request.currentWorkspace, request.onlyDifferences,
                                      request.exact, finish);
        }
        case PAGE_FUNCTIONS:
        case PAGE_TEXT_VARIABLES: {
            QObject* window = compare_windows.open_texts(*task, options);
            // Both names are looked up in the same task, hence it is passed twice.
            return compare_windows.compare_items(window, *task, *task, source, destination,
                                                 request.page == PAGE_TEXT_VARIABLES, report);
        }
        // Takes the text files page and any unknown page number. The file comparison returns its
        // code directly, so the window can be closed before reporting.
        default: {
            QObject* window = compare_windows.open_texts(*task, options);
            const int code = compare_windows.compare_files(window, source, destination);
            if (code != COMPARE_DONE) compare_windows.close_texts(window);
            return report(code);
        }
    }
}

// Workspaces need only a source, as the destination is the task's own. Elsewhere both names must
// be filled and differ: functions Foo and foo may be compared, but files A.txt and a.txt count as
// the same.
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
