// The windows a comparison opens and feeds, as the compare controllers see
// them: the compare window (two texts side by side) and the result window
// (the trees of a workspace or class comparison).  The windows fill this
// table in when the program starts (InstallCompareWindows); the
// controllers decide what is opened, in what order the listings are asked
// for and when a window goes, and call these routines for the rest.  A
// window is known here only as the object it is: each routine is handed
// a window one of the `open_` routines made.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "frontend/tools/compare_lines.h"

class QObject;

namespace kovawin {

class APLTask;
struct SecondTaskHandle;

struct CompareWindows {
    // The title of the task's session window (empty without one).
    QString (*session_title)(APLTask& task) = nullptr;
    // A failure's text in an error box owned by the window (none: no owner).
    void (*report_error)(QObject* window, const QString& text) = nullptr;

    // A compare window for the task's shell, with the options; never null.
    QObject* (*open_texts)(APLTask& task, const CompareOptions& options) = nullptr;
    // Compares two items, the source of `source` and the destination of
    // `destination` (see CompareWorkspaceItems): the window shows them or
    // is released; `done` gets 0, 24 or 112 on the GUI thread.
    void (*compare_items)(QObject* window, APLTask& source, APLTask& destination, const QString& sourceName,
                          const QString& destinationName, bool textVariables, std::function<void(int)> done) = nullptr;
    // Compares two text files in the window: 0 when it shows them, else 68
    // after a box (the window stays for `close_texts`).
    int (*compare_files)(QObject* window, const QString& source, const QString& destination) = nullptr;
    void (*close_texts)(QObject* window) = nullptr;

    // A result window for the task's shell, its pairs opened with the
    // options; null after "Out of memory".
    QObject* (*open_results)(APLTask& task, const CompareOptions& options) = nullptr;
    void (*set_results_title)(QObject* window, const QString& title) = nullptr;
    // The window takes over the second task: it ends with the window.
    void (*keep_second_task)(QObject* window, std::shared_ptr<SecondTaskHandle> second) = nullptr;
    // Fill the Source-only or the Destination-only tree (CompareSide) from
    // the task's worker; `done` gets 0, 24, 68 or 112 on the GUI thread.
    void (*list_class)(QObject* window, int side, const QString& className, APLTask& task,
                       std::function<void(int)> done) = nullptr;
    void (*list_workspace)(QObject* window, int side, APLTask& task, const QString& workspaceName,
                           std::function<void(int)> done) = nullptr;
    // Matches the two listings (CompareResultKind) and fills the Both tree.
    void (*compare_listings)(QObject* window, int kind, bool onlyDifferences, bool exact) = nullptr;
    void (*show_results)(QObject* window) = nullptr;
    // Releases a result window whose comparison failed.
    void (*close_results)(QObject* window) = nullptr;
};
extern CompareWindows compare_windows;

}  // namespace kovawin
