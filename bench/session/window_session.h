// The benchmarks' session window: bound to an engine over loopback (or to the
// interpreter in this process), waited on at its prompts by turning the
// event loop, and a clock for a piece of work.
#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>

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

inline double seconds_of(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kovawin::bench
