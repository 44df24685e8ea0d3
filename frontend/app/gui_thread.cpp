// GUI-thread hand-over and the services the task layer calls.
#include "frontend/app/gui_thread.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <utility>

#include "frontend/app/app_texts.h"
#include "frontend/app/engine_dispatch.h"
#include "frontend/app/preferences.h"
#include "frontend/app/task.h"

namespace kovawin {

namespace {

bool on_gui_thread() { return !qApp || QThread::currentThread() == qApp->thread(); }

void show_task_error_box(const char* text) { ShowErrorBox(ERROR_CAPTION, QString::fromLocal8Bit(text)); }

// Ends the program at once: the worker that asked is still waiting for this
// call, so nothing is unwound.
void quit_program() {
    QApplication::quit();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

void RunOnGuiThreadBlocking(const std::function<void()>& work) {
    if (on_gui_thread()) work();
    else QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

void PostToGuiThreadQueued(std::function<void()> work) {
    if (!qApp) {
        work();
        return;
    }
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

void ShowErrorBox(const QString& caption, const QString& text) {
    if (on_gui_thread()) QMessageBox::critical(nullptr, caption, text);
    else PostToGuiThreadQueued([caption, text] { QMessageBox::critical(nullptr, caption, text); });
}

void InstallFrontEndServices() {
    front_end_services.dispatch_engine_request = DispatchEngineRequest;
    front_end_services.run_on_gui_thread = RunOnGuiThreadBlocking;
    front_end_services.post_to_gui_thread = PostToGuiThreadQueued;
    front_end_services.show_error_box = show_task_error_box;
    front_end_services.quit = quit_program;
    front_end_services.release_engine_handles = CloseEngineFiles;
}

void FinishProgram() { WritePreferenceFile(); }

}  // namespace kovawin
