// Handing work to the GUI thread, and the application's services to the
// task layer (the dispatcher, the error box, the end of the program).
//
// A worker thread runs GUI work by queueing it for the GUI thread's event
// loop and waiting until it has run.  The wait gives way when the GUI
// thread will run no more hand-overs: once the application's event loop
// has ended or the application is gone (`EndGuiThreadHandOvers`), a
// waiting hand-over whose work has not begun is dropped and every later one
// returns at once, so that a worker never waits on a GUI thread that has
// quit.  Work asked for on the GUI thread itself runs at once.  Work that
// the worker need not wait for (an error box, an answer the GUI thread
// asked for) is only queued, so that the worker never waits on a GUI thread
// that may be waiting on it.
#pragma once

#include <functional>

class QString;

namespace kovawin {

// Runs `work` on the GUI thread and returns when it has run: true.  False,
// without running it, when the GUI thread runs no more hand-overs.
bool RunOnGuiThreadBlocking(const std::function<void()>& work);

// From now on no hand-over runs: waiting ones whose work has not begun are
// let go and later ones return at once.  The application calls it when its
// event loop ends and when it is destroyed.
void EndGuiThreadHandOvers();

// Queues `work` for the GUI thread's event loop and returns at once.
void PostToGuiThreadQueued(std::function<void()> work);

// Shows an error box on the GUI thread.  Asked for on the GUI thread it
// returns when the box is closed; on any other thread it returns at once and
// the box is shown when the GUI thread comes to it.
void ShowErrorBox(const QString& caption, const QString& text);

// Fills in the task layer's services: the engine-request dispatcher, GUI
// work, the error box and the end of the program; and ends the hand-overs
// when the application quits.
void InstallFrontEndServices();

// Writes the preference file; run by the worker of the task whose end left
// no task.
void FinishProgram();

}  // namespace kovawin
