// The per-task shell and the list of all shells.
#include "frontend/session/aplshell.h"

#include <QApplication>
#include <cstdio>

#include "frontend/app/file_services.h"
#include "frontend/app/function_keys.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/debugwin.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/tool_windows.h"
#include "frontend/session/watchwin.h"
#include "platform/user_files.h"

namespace kovawin {

// Threads every shell into one list through `next`, and every window of a shell into another
// through `nextWindow`; messages, menu walks and window cycling all follow these links. A starting
// session loads the keyboard maps, prints its banner if one is due and opens the two ini files
// that the whole program shares. Session output meant for a watch window gathers under
// `outputLock` and is handed over by `DeliverTargetOutput`.
APLShell* ShellList = nullptr;
std::unique_ptr<IniFile> DesktopFile;
std::unique_ptr<IniFile> AppDataFile;

namespace {

// Counts up with each shell constructed, from 1, so a number is not given out again after its
// shell has gone.
int shell_counter = 1;
constexpr const char* APPDATA_FILE_NAME = "kova.ini";
constexpr const char* SECOND_BANNER_LINE = "Copyright Kova developers; APL on Qt for Linux";
constexpr double KB = 1024.0;

}  // namespace

std::vector<QWidget*> (*GuiSystemForms)(APLTask& task) = nullptr;

void ActivateForm(QWidget* window) {
    if (!window) return;
    // `show` alone would leave a minimized window minimized.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void ShowWithoutFocus(QWidget* window) {
    if (!window) return;
    // The attribute also tells a window manager not to focus it.
    const bool quiet_before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    // Qt reads the attribute while it shows the window, so it is set before the first show and put
    // back after the last; a later ordinary show then behaves as before.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet_before);
}

std::string WsSizeLine(int kb, int major, int minor, int release) {
    char line[128];
    // 1023 prints as 1023KB, 1536 as 1.5MB (1536 / 1024.0), and from 102400 up whole megabytes are
    // cut, not rounded: 103000 prints as 100MB.
    if (kb < 1024)
        std::snprintf(line, sizeof line, "WS Size = %dKB, Version = %d.%d.%d %s", kb, major, minor, release, "");
    else if (kb < 102400)
        std::snprintf(line, sizeof line, "WS Size = %1.1fMB, Version = %d.%d.%d %s", kb / KB, major, minor,
                      release, "");
    else
        std::snprintf(line, sizeof line, "WS Size = %dMB, Version = %d.%d.%d %s", kb / 1024, major, minor,
                      release, "");
    return line;
}

}  // namespace kovawin

using namespace kovawin;

// Sets the task's back link but does not join `ShellList`; that takes a call of `Link`.
APLShell::APLShell(APLTask* owner) : task(owner), number(shell_counter++) {
    if (task) task->shell = this;
}

void APLShell::Link() {
    // Walking the links themselves, not the shells, makes an empty list no special case. A shell
    // already listed is found on the way and left where it is.
    APLShell** at = &ShellList;
    while (*at && *at != this) at = &(*at)->next;
    if (!*at) *at = this;
}

void APLShell::Unlink() {
    for (APLShell** at = &ShellList; *at; at = &(*at)->next)
        if (*at == this) {
            *at = next;
            // Cleared so that a later `Link` puts this shell at the end without dragging its old
            // followers along.
            next = nullptr;
            return;
        }
}

void APLShell::AddWindow(TAPLShellWindow* window) {
    TAPLShellWindow** at = &firstWindow;
    // The search for the end also catches a window listed already. A window has a single
    // `nextWindow`, so it must leave another shell's list before it is added here.
    for (; *at; at = &(*at)->nextWindow)
        if (*at == window) return;
    *at = window;
    window->nextWindow = nullptr;
    window->shell = this;
}

void APLShell::RemoveWindow(TAPLShellWindow* window) {
    if (window == debugWindow) debugWindow = nullptr;
    // Output for the closing window is dropped from here on, not sent to the session, until
    // `SetOutputWindow` chooses again. `DiscardOutput` takes `outputLock`, which is not recursive,
    // so the caller must not hold it.
    if (window == outputTarget) DiscardOutput();
    // The slot is nulled, not erased, so the other windows keep their places in the batch.
    for (TAPLWatchWindow*& watch : watchBatch)
        if (watch == window) watch = nullptr;
    // The window is still linked at this point, so the search for the next watch window has to
    // skip it.
    if (window == firstWatch) {
        firstWatch = nullptr;
        for (TAPLShellWindow* w = firstWindow; w && !firstWatch; w = w->nextWindow)
            if (w != window && w->WindowKind == KIND_WATCH) firstWatch = static_cast<TAPLWatchWindow*>(w);
    }
    for (TAPLShellWindow** at = &firstWindow; *at; at = &(*at)->nextWindow)
        if (*at == window) {
            *at = window->nextWindow;
            window->nextWindow = nullptr;
            window->shell = nullptr;
            // A `FirstWindow`/`NextWindow` walk standing on this window ends here: the next call
            // returns null.
            if (cursor_ == window) cursor_ = nullptr;
            return;
        }
}

TAPLShellWindow* APLShell::FirstWindow(int kind) {
    // Each shell has one cursor, so a second walk started inside the first takes over its place.
    cursor_ = firstWindow;
    while (cursor_ && kind != KIND_NONE && cursor_->WindowKind != kind) cursor_ = cursor_->nextWindow;
    return cursor_;
}

TAPLShellWindow* APLShell::NextWindow(int kind) {
    if (!cursor_) return nullptr;
    // Moves on at least once, so the window returned last time is not returned again.
    do cursor_ = cursor_->nextWindow;
    while (cursor_ && kind != KIND_NONE && cursor_->WindowKind != kind);
    return cursor_;
}

QWidget* APLShell::FirstMenuWindow() {
    // The walk runs over a copy of the pointers, so a window added during it is not seen, and one
    // destroyed during it must not be reached.
    menuWindows_.clear();
    for (TAPLShellWindow* w = firstWindow; w; w = w->nextWindow) menuWindows_.push_back(w);
    if (GuiSystemForms && task)
        for (QWidget* form : GuiSystemForms(*task)) menuWindows_.push_back(form);
    menuCursor_ = 0;
    return NextMenuWindow();
}

QWidget* APLShell::NextMenuWindow() {
    return menuCursor_ < menuWindows_.size() ? menuWindows_[menuCursor_++] : nullptr;
}

TAPLShellWindow* APLShell::WindowAt(int index) {
    // For index 1 the tests see 1 and then 0, stopping on the second window with the index at -1.
    // Too large an index runs off the list and gives null; a negative one gives the first window.
    TAPLShellWindow* w = firstWindow;
    while (w && index-- > 0) w = w->nextWindow;
    return index < 0 || !w ? w : nullptr;
}

void APLShell::ActivateWindow(int index, QWidget* current) {
    if (index >= 0) {
        ActivateForm(WindowAt(index));
        return;
    }
    // Kept for wrapping round. With A and B in one shell and C in the next, B leads to C and C
    // back to A; a `current` that is not listed also leads to A.
    QWidget* first = nullptr;
    bool after_current = false;
    for (APLShell* s = ShellList; s; s = s->next)
        for (QWidget* w = s->FirstMenuWindow(); w; w = s->NextMenuWindow()) {
            if (!first) first = w;
            if (after_current) {
                ActivateForm(w);
                return;
            }
            after_current = w == current;
        }
    ActivateForm(first);
}

void APLShell::ActivateWindowFromMenu(int index) {
    // The index counts from 0 through all shells in turn, in the order `FirstMenuWindow` gives;
    // one past the end activates nothing.
    for (APLShell* s = ShellList; s; s = s->next)
        for (QWidget* w = s->FirstMenuWindow(); w; w = s->NextMenuWindow())
            if (index-- == 0) {
                ActivateForm(w);
                return;
            }
}

void APLShell::SendShellMessage(int kind, int code, intptr_t argument1, intptr_t argument2) {
    for (TAPLShellWindow* w = firstWindow; w;) {
        // Read before the call, since a window that leaves the list while handling the message
        // loses its `nextWindow`.
        TAPLShellWindow* following = w->nextWindow;
        if (kind == KIND_NONE || w->WindowKind == kind) w->ShellMessage(code, argument1, argument2);
        w = following;
    }
    // The two windows the whole program shares are in no shell's list: each
    // hears the shell it serves.
    TAPLScrapbook* scrapbook = TAPLScrapbook::Instance();
    if (scrapbook && scrapbook->shell == this && (kind == KIND_NONE || scrapbook->WindowKind == kind))
        scrapbook->ShellMessage(code, argument1, argument2);
    if (code == SM_NAME_CHANGED && tool_windows.compare_setup_name_changed)
        tool_windows.compare_setup_name_changed(task);
}

void APLShell::LoadKeyboardMaps() {
    const std::string* files[2] = {&Prefs.values.std_keymap, &Prefs.values.unified_keymap};
    for (int unified = 0; unified < 2; ++unified) {
        // Put in place first, so an unset or unreadable file leaves the built-in map in use.
        UseBuiltInKeymap(unified);
        const std::string& file = *files[unified];
        if (file.empty() || !IsFileReadable(file)) continue;
        if (auto bytes = ReadWholeFile(file)) UseKeymapFile(unified, std::vector<uint8_t>(bytes->begin(), bytes->end()));
    }
}

void APLShell::StartSession(int kb) {
    LoadKeyboardMaps();
    ClearFunctionKeys();
    if (sessionWindow && !Prefs.start_workspace) {
        auto* remote = dynamic_cast<APLTaskRemote*>(task);
        std::string banner;
        // A task that is not an `APLTaskRemote` counts as local.
        if (!remote || remote->IsLocal()) {
            banner = task->peer_is_64_bit ? "Kova64" : "Kova";
            banner += " for Linux\r\n";
            banner += SECOND_BANNER_LINE;
            banner += "\r\n";
        } else {
            banner = std::string("Kova Client for Linux\r\n") + SECOND_BANNER_LINE + "\r\nConnected to " +
                     remote->Host() + "\r\n";
        }
        const ProgramVersion& version = GetProgramVersion();
        banner += WsSizeLine(kb, version.words[0], version.words[1], version.words[2]) + "\r\n";
        sessionWindow->AppendOutput(QString::fromStdString(banner));
    }
    OpenDesktopFiles();
}

void APLShell::OpenDesktopFiles() {
    // The pointers belong to the program, so later sessions find the files open. An empty path
    // leaves its pointer null, and the next session tries again.
    if (!DesktopFile && !Prefs.desktop_file.empty()) DesktopFile = std::make_unique<IniFile>(Prefs.desktop_file);
    if (!AppDataFile && !Prefs.appdata_folder.empty()) {
        // The folder is this program's own, made open to others by earlier
        // versions.
        make_private_folders(Prefs.appdata_folder);
        make_folder_private(Prefs.appdata_folder);
        AppDataFile = std::make_unique<IniFile>(Prefs.appdata_folder + "/" + APPDATA_FILE_NAME);
    }
}

void APLShell::ShowDebugWindow(int kind, const QString& error_text, bool activate) {
    if (!debugWindow) {
        debugWindow = new TAPLDebugWin(sessionWindow);
        AddWindow(debugWindow);
    }
    // Set before the window is shown, and for a debugger already open too, so it comes up with the
    // current stop.
    debugWindow->SetStopReason(kind, error_text);
    if (activate)
        ActivateForm(debugWindow);
    else
        ShowWithoutFocus(debugWindow);
}

void APLShell::SetOutputWindow(TAPLWatchWindow* window) {
    std::lock_guard<std::mutex> hold(outputLock);
    outputTarget = window;
    discardOutput = false;
    // Text gathered for the earlier target is dropped, so it cannot turn up in the new one.
    targetOutput.clear();
}

void APLShell::DiscardOutput() {
    std::lock_guard<std::mutex> hold(outputLock);
    outputTarget = nullptr;
    discardOutput = true;
    targetOutput.clear();
}

void APLShell::DeliverTargetOutput() {
    QString text;
    TAPLWatchWindow* window;
    {
        std::lock_guard<std::mutex> hold(outputLock);
        window = outputTarget;
        // Taken under the lock but appended after its release, so the thread that receives output
        // does not wait for the widget.
        text.swap(targetOutput);
    }
    if (window && !text.isEmpty()) window->AppendOutput(text);
}
