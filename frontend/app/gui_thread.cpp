// GUI-thread hand-over and the services the task layer calls.
#include "frontend/app/gui_thread.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "frontend/app/app_texts.h"
#include "frontend/app/engine_dispatch.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task.h"

namespace kovawin {

namespace {

bool on_gui_thread() { return !qApp || QThread::currentThread() == qApp->thread(); }

// One worker's hand-over.  The work belongs to the waiting worker: the GUI
// thread runs it only while the worker still waits, and the worker leaves
// only once the work is done or dropped before it began.
enum class HandOverStage { Waiting, Running, Done, Dropped };

// Made once and never destroyed: a worker may still wait on them while the
// process exits, and destroying a condition variable waits for its waiters.
std::mutex& hand_over_lock = *new std::mutex;
std::condition_variable& hand_over_changed = *new std::condition_variable;
bool hand_overs_ended = false;  // the GUI thread runs no more hand-overs
bool watching_application = false;

void show_task_error_box(const char* text) { ShowErrorBox(ERROR_CAPTION, QString::fromLocal8Bit(text)); }

// Ends the program at once: the worker that asked is still waiting for this
// call, so nothing is unwound.
void quit_program() {
    QApplication::quit();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

bool RunOnGuiThreadBlocking(const std::function<void()>& work) {
    if (on_gui_thread()) {
        work();
        return true;
    }
    auto stage = std::make_shared<HandOverStage>(HandOverStage::Waiting);
    std::unique_lock hold(hand_over_lock);
    if (hand_overs_ended || !qApp) return false;
    // Queueing only posts an event; the GUI thread takes the lock when it
    // runs the call, after this worker has begun to wait.
    QMetaObject::invokeMethod(
        qApp,
        [stage, &work] {
            {
                std::lock_guard begin(hand_over_lock);
                if (*stage != HandOverStage::Waiting) return;
                *stage = HandOverStage::Running;
            }
            work();
            {
                std::lock_guard end(hand_over_lock);
                *stage = HandOverStage::Done;
            }
            hand_over_changed.notify_all();
        },
        Qt::QueuedConnection);
    hand_over_changed.wait(hold, [&] {
        return *stage == HandOverStage::Done || (*stage == HandOverStage::Waiting && hand_overs_ended);
    });
    if (*stage == HandOverStage::Done) return true;
    *stage = HandOverStage::Dropped;
    return false;
}

void EndGuiThreadHandOvers() {
    {
        std::lock_guard hold(hand_over_lock);
        hand_overs_ended = true;
    }
    hand_over_changed.notify_all();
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
    front_end_services.run_on_gui_thread = [](const std::function<void()>& work) { RunOnGuiThreadBlocking(work); };
    front_end_services.post_to_gui_thread = PostToGuiThreadQueued;
    front_end_services.show_error_box = show_task_error_box;
    front_end_services.quit = quit_program;
    front_end_services.release_engine_handles = CloseEngineFiles;
    if (qApp && !watching_application) {
        watching_application = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, EndGuiThreadHandOvers);
        QObject::connect(qApp, &QObject::destroyed, EndGuiThreadHandOvers);
    }
}

void FinishProgram() { WritePreferenceFile(); }

}  // namespace kovawin
