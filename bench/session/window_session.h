// The benchmarks' session window: bound to an engine over loopback (or to the
// interpreter in this process), waited on at its prompts by turning the
// event loop, and a clock for a piece of work.
#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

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

inline double seconds_of(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kovawin::bench
