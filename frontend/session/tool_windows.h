// The tool windows the session layer opens: the array editor and the
// compare tool live in the tools layer above, which fills this table when
// the program starts (InstallToolWindows).  Without it the session and
// editor windows work alone and offer no tool.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace kovawin {

class APLTask;
struct EditorLoad;

inline constexpr const char* PROFILE_MENU_CAPTION = "P&erformance Profiling...";

struct ToolWindows {
    // Opens the array editor of a variable read by the worker (or brings
    // an open one of the name forward): true when a window shows it;
    // `result` says why not, after its message.  With `engineWaits` the
    // flag `closed` is set while the window stays open.
    bool (*show_array_editor)(APLTask& task, const EditorLoad& load, bool engineWaits, int& result,
                              std::shared_ptr<std::atomic<bool>>* closed) = nullptr;
    // Shows the compare tool's setup dialog for a session's task (null for
    // none).
    void (*show_compare_setup)(APLTask* task) = nullptr;
    // A session's workspace name changed: the compare tool's setup dialog,
    // when open for that task, shows the new name.
    void (*compare_setup_name_changed)(APLTask* task) = nullptr;
    // A session's task has ended (its object is about to go): a tool that
    // served it goes on with `next`, the first session's task, or with
    // none.
    void (*session_closed)(APLTask& closed, APLTask* next) = nullptr;
    // Asks whether to start profiling a task; `started` gets the
    // profiler's status once it runs.
    void (*show_profiler_setup)(APLTask& task, QWidget* owner, std::function<void(int status)> started) = nullptr;
};

extern ToolWindows tool_windows;

}  // namespace kovawin
