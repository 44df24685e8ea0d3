// CompareSetupController: what the compare setup dialog decides and asks
// its task, apart from the dialog: the task it works for, when Compare is
// enabled, whether the task can list its items now, the session title the
// dialog shows, and the comparison itself: which windows it opens (through
// compare_windows), in what order the listings are asked for, when a
// window goes again and the code the caller hears; a workspace comparison
// starts a second task, hands it the source workspace and asks its name.
// Failures are told in error boxes through compare_windows.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "frontend/tools/compare_windows.h"

namespace kovawin {

class APLTask;
class CompareChooserController;
struct SecondTaskHandle;

inline constexpr const char* LOAD_WORKSPACE_LINE = ")xload '%1'";
// The line that loads the source workspace holds at most this many characters.
inline constexpr int LOAD_LINE_LIMIT = 1020;
// A second task's workspace below this many kilobytes is refused.
inline constexpr int COMPARE_SMALLEST_WS_KB = 100;
// The page numbers of the dialog.
enum ComparePage : int {
    PAGE_FUNCTIONS = 0,
    PAGE_TEXT_VARIABLES = 1,
    PAGE_CLASSES = 2,
    PAGE_WORKSPACES = 3,
    PAGE_TEXT_FILES = 4
};

using CompareErrorReport = std::function<void(const QString& text)>;

// What the dialog's fields say when Compare is pressed: the page, the two
// names as typed (the Workspaces page has no destination name but the
// label of the current workspace), the Classes or Workspaces page's check
// boxes and the compare options.
struct CompareRequest {
    int page = PAGE_FUNCTIONS;
    QString source;
    QString destination;
    QString currentWorkspace;
    bool onlyDifferences = true;
    bool exact = false;
    CompareOptions options;
};

// Starts a second task bound as `like` is, with its own shell and no
// session window; null after `error` ("Out of memory").  A task that
// cannot be bound or gets too small a workspace ends, with the same
// report.
std::shared_ptr<SecondTaskHandle> CreateCompareTask(APLTask& like, CompareErrorReport error);
// Hands the task the line that loads the workspace and waits, without
// holding the GUI thread, until it waits for input again: `done` gets 0,
// or 68 after "Could not load source workspace".  The wait lives as long
// as `owner`.
void LoadSourceWorkspace(QObject* owner, std::shared_ptr<SecondTaskHandle> task, const QString& name,
                         CompareErrorReport error, std::function<void(int)> done);
// Asks the task's worker for the comparison tolerance (⎕CT) of its
// workspace; `known` hears it on the GUI thread, while `receiver` lives,
// when the workspace has one.
void FetchTolerance(APLTask& task, QObject* receiver, std::function<void(double)> known);

class CompareSetupController : public QObject {
    Q_OBJECT
public:
    explicit CompareSetupController(QObject* parent = nullptr);

    // The dialog works for the task from now on: true when it is not the
    // task of the last call (the item fields are then emptied).
    bool UseTask(APLTask* task);
    APLTask* Task() const { return task_; }
    // The task can list its items for the chooser now.
    bool CanListItems() const;
    // Starts the second task of a workspace comparison, bound as the
    // dialog's task is (CreateCompareTask); null without a task or after
    // `error`.
    std::shared_ptr<SecondTaskHandle> StartSecondTask(CompareErrorReport error) const;
    // The title of the task's session, which names the destination of a
    // workspace comparison; empty without a task or its session window.
    QString SessionTitle() const;
    // Asks the task's worker for the chooser's candidates of the kind.
    void AskCandidates(CompareChooserController& chooser, int kind) const;
    // Runs the comparison of the request (names trimmed) for the task;
    // nothing without one or without the compare windows.  `done`, when
    // given, gets 0 or the failure's code on the GUI thread: 68 when a
    // window could not be made, a second task did not start or load, the
    // files could not be read or are binary, or the result window was
    // closed before its listings came; 24 or 112 from a listing or an
    // item comparison.  A window made for a comparison that failed is
    // released by then.
    void Start(const CompareRequest& request, std::function<void(int)> done);
    // Compare is enabled with these fields (trimmed) on the page.
    static bool CompareEnabled(int page, const QString& source, const QString& destination);
    // The options a window gets from the request: the Text Variables page
    // compares case sensitively, keeps extra space and joins no
    // differences.
    static CompareOptions OptionsFor(const CompareRequest& request);
    // The second task's workspace name, or `fallback` when it has gone.
    static QString SourceWorkspaceName(const SecondTaskHandle& second, const QString& fallback);

private:
    APLTask* task_ = nullptr;
    APLTask* lastTask_ = nullptr;
};

}  // namespace kovawin
