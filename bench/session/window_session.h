// The benchmarks' session window: bound to an engine over loopback (or to the
// interpreter in this process), waited on at its prompts by turning the
// event loop, and a clock for a piece of work.
#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "tests/frontend_session/engine_window.h"

namespace kovawin::bench {

struct WindowSession : engine_window::EngineWindow {
    explicit WindowSession(bool in_process = false) : EngineWindow(in_process) {
        if (window) WaitForPrompt();
    }
    void WaitForPrompt() {
        while (!AtPrompt()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void Run(const char* line) {
        Type(line);
        QCoreApplication::processEvents();
        WaitForPrompt();
    }
};

// Serves the GUI thread's events until `done` holds; false when a minute
// passed first.
template <class Done>
bool WaitFor(Done done) {
    constexpr int WAIT_MS = 60000;
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > WAIT_MS) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A session and the editor window of class `Window` that a typed line opens
// in it; `ready` once the value to edit is made.
template <class Window>
struct EditorSession {
    engine_window::EngineWindow session;
    bool ready = false;
    bool Prompt() {
        return WaitFor([&] { return session.AtPrompt(); });
    }
    Window* Editor() const {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<Window*>(w)) return e;
        return nullptr;
    }
    // The window opened by `line`, painted once, or null.
    Window* Open(const char* line) {
        session.Type(line);
        Window* editor = nullptr;
        WaitFor([&] { return (editor = Editor()) != nullptr; });
        if (editor) editor->repaint();
        return editor;
    }
};

// Times opening the holder's editor (an EditorSession with an `Open()` of
// no arguments); each window is closed, untimed, before the next opens.
template <class Holder>
void TimeOpening(benchmark::State& state, Holder& holder) {
    if (!holder.ready) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        auto* editor = holder.Open();
        state.PauseTiming();
        if (!editor) {
            state.SkipWithError("no editor");
            return;
        }
        editor->close();
        QCoreApplication::processEvents();
        holder.Prompt();
        state.ResumeTiming();
    }
}

inline double seconds_of(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kovawin::bench
