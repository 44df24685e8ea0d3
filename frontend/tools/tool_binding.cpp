/*
 * Adapters through which the session layer reaches the tool windows by way of tool_windows and
 * session_services. InstallToolWindows stores them there, so it must run before the first call
 * that relies on them.
 */
#include "frontend/tools/tool_binding.h"

#include "frontend/app/session_services.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/tool_windows.h"
#include "frontend/tools/compare_setup.h"
#include "frontend/tools/general_edit.h"
#include "frontend/tools/profilersetupdialog.h"
#include "frontend/tools/profilerwin.h"

namespace kovawin {

namespace {

bool show_array_editor(APLTask& task, const EditorLoad& load, bool engineWaits, int& result,
                       std::shared_ptr<std::atomic<bool>>* closed) {
    TAPLGeneralEditWin* window = ShowArrayEditor(task, load, engineWaits, result);
    // The caller gets the closed flag only for EDIT_OPENED; with another result *closed stays
    // untouched, even when a window came back and true is returned.
    if (window && closed && result == EDIT_OPENED) *closed = window->closed;
    return window != nullptr;
}

void show_compare_setup(APLTask* task) { CompareSetupDialog()->ShowForShell(task); }

void compare_setup_name_changed(APLTask* task) {
    TAPLCompareSetupDialog* dialog = ExistingCompareSetupDialog();
    // Retitles the dialog only if it exists and its controller holds this very task, so a name
    // change in another session leaves it alone.
    if (dialog && dialog->Controller()->Task() == task) dialog->UpdateTitle();
}

void session_closed(APLTask& closed, APLTask* next) {
    if (TAPLCompareSetupDialog* dialog = ExistingCompareSetupDialog()) dialog->SessionClosed(closed, next);
}

}  // namespace

void InstallToolWindows() {
    tool_windows.show_array_editor = show_array_editor;
    tool_windows.show_compare_setup = show_compare_setup;
    tool_windows.compare_setup_name_changed = compare_setup_name_changed;
    tool_windows.session_closed = session_closed;
    InstallCompareWindows();
    tool_windows.show_profiler_setup = ProfileSetupLater;
    session_services.profiler = ProfilerRequest;
}

}  // namespace kovawin
