// Handing work to the GUI thread, and the application's services to the
// task layer (the dispatcher, the error box, the end of the program).
//
// A worker thread runs GUI work with a blocking queued invocation on the
// application object: the work runs in the GUI thread's event loop and the
// worker waits until it has run.  Work asked for on the GUI thread itself
// runs at once.  Work that the worker need not wait for (an error box, an
// answer the GUI thread asked for) is only queued, so that the worker never
// waits on a GUI thread that may be waiting on it.
#pragma once

#include <functional>

class QString;

namespace kovawin {

// Runs `work` on the GUI thread and returns when it has run.
void RunOnGuiThreadBlocking(const std::function<void()>& work);

// Queues `work` for the GUI thread's event loop and returns at once.
void PostToGuiThreadQueued(std::function<void()> work);

// Shows an error box on the GUI thread.  Asked for on the GUI thread it
// returns when the box is closed; on any other thread it returns at once and
// the box is shown when the GUI thread comes to it.
void ShowErrorBox(const QString& caption, const QString& text);

// Fills in the task layer's services: the engine-request dispatcher, GUI
// work, the error box and the end of the program.
void InstallFrontEndServices();

// Writes the preference file; run by the worker of the task whose end left
// no task.
void FinishProgram();

}  // namespace kovawin
