// Binding tasks to their shells and session windows.
#include "frontend/session/session_binding.h"

#include <QApplication>

#include "frontend/app/key_translation.h"
#include "frontend/app/session_services.h"
#include "frontend/app/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/printer_echo.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

constexpr int READ_LINE_CHARS = 77;

TAPLSessionWin* session_of(APLTask& task) { return task.shell ? task.shell->sessionWindow : nullptr; }

void open_session(APLTask& task, int workspace_kb) {
    auto* shell = new APLShell(&task);
    shell->Link();
    if (auto* remote = dynamic_cast<APLTaskRemote*>(&task)) remote->session_number = shell->number;
    auto* window = new TAPLSessionWin;
    shell->sessionWindow = window;
    shell->AddWindow(window);
    window->ShellMessage(SM_PREFERENCES, 0, 0);
    APLShell::OpenDesktopFiles();
    window->RestoreSessionPosition();
    window->show();
    window->Contents->setFocus();
    shell->StartSession(workspace_kb);
}

// On the GUI thread: the window shows what gathered soon; without a window
// it is dropped.
void schedule_output(APLTask& task) {
    APLShell* shell = task.shell;
    if (!shell) return;
    if (TAPLSessionWin* window = shell->sessionWindow) {
        window->ScheduleOutputFlush();
        return;
    }
    std::lock_guard<std::mutex> hold(shell->outputLock);
    shell->pendingOutput.clear();
    shell->pendingBytes = 0;
    shell->outputPosted = false;
}

// On the worker: ordinary output joins the run before it; the GUI thread is
// asked to show what gathers once, and again when a batch has gathered.
void session_output(APLTask& task, const QString& text, bool overtype) {
    APLShell* shell = task.shell;
    if (!shell) return;
    bool post;
    {
        std::lock_guard<std::mutex> hold(shell->outputLock);
        auto& runs = shell->pendingOutput;
        if (!overtype && !runs.empty() && !runs.back().overtype)
            runs.back().text += text;
        else
            runs.push_back({text, overtype});
        size_t before = shell->pendingBytes;
        shell->pendingBytes += static_cast<size_t>(text.size());
        post = !shell->outputPosted ||
               (before < OUTPUT_BATCH_BYTES && shell->pendingBytes >= OUTPUT_BATCH_BYTES);
        shell->outputPosted = true;
    }
    if (post) QMetaObject::invokeMethod(qApp, [&task] { schedule_output(task); }, Qt::QueuedConnection);
}

void ready_for_input(APLTask& task) {
    if (!task.shell) return;
    if (task.first_prompt_pending) task.shell->SendShellMessage(KIND_NONE, SM_NAME_CHANGED, 0, 0);
    task.shell->SendShellMessage(KIND_NONE, SM_READY, 0, 0);
}

void name_changed(APLTask& task) {
    if (task.shell) task.shell->SendShellMessage(KIND_NONE, SM_NAME_CHANGED, 0, 0);
}

void error_output(APLTask& task, bool error) {
    if (TAPLSessionWin* window = session_of(task)) window->SetErrorOutput(error);
}

int read_key(APLTask& task) {
    TAPLSessionWin* window = session_of(task);
    return window ? window->ReadInputChar() : 0;
}

QString read_line(APLTask& task) {
    TAPLSessionWin* window = session_of(task);
    if (!window) return {};
    window->FlushOutput();
    MRichEdit* text = window->Contents;
    return text->GetLine(text->CharToLineNum(text->SelStart()), READ_LINE_CHARS);
}

void events_polled(APLTask& task, bool served) {
    if (TAPLSessionWin* window = session_of(task)) window->EventsPolled(served);
}

void line_supplied(APLTask& task) {
    if (task.shell) task.shell->SendShellMessage(KIND_NONE, SM_BUSY, 0, 0);
}

void tear_down_windows(APLTask& task) {
    EndSessionPrinterEcho(task);
    APLShell* shell = task.shell;
    if (!shell) return;
    if (shell->sessionWindow) shell->sessionWindow->SaveSessionPosition();
    while (TAPLShellWindow* window = shell->firstWindow) {
        shell->RemoveWindow(window);
        window->close();
    }
    shell->Unlink();
    task.shell = nullptr;
    delete shell;
}

bool shell_exists() { return ShellList != nullptr; }

}  // namespace

void InstallSessionServices() {
    InstallAplKeyboard();
    session_services.open_session = open_session;
    session_services.session_output = session_output;
    session_services.ready_for_input = ready_for_input;
    session_services.name_changed = name_changed;
    session_services.error_output = error_output;
    session_services.read_key = read_key;
    session_services.read_line = read_line;
    session_services.events_polled = events_polled;
    session_services.printer_echo = SetSessionPrinterEcho;
    front_end_services.line_supplied = line_supplied;
    front_end_services.tear_down_windows = tear_down_windows;
    front_end_services.shell_exists = shell_exists;
}

}  // namespace kovawin
