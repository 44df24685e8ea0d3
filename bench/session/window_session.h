// The benchmarks' session window: bound to an engine over loopback (or to the
// interpreter in this process), waited on at its prompts by turning the
// event loop; the engine's terminal session beside it; and a clock for a
// piece of work.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>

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

// The engine's terminal session with pipes on both sides: a typed line
// written, its output read to the prompt.
struct TerminalSession {
    pid_t pid = -1;
    int to_engine = -1;
    int from_engine = -1;

    TerminalSession() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid = engine_window::spawn_program(
            {KOVA_SERVER_PROGRAM, "-stdin", "-stdout", "-noecho", "-preferences", "/dev/null"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_engine = in[1];
        from_engine = out[0];
        ReadToPrompt();
    }
    ~TerminalSession() {
        if (to_engine >= 0) close(to_engine);
        if (from_engine >= 0) close(from_engine);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // Reads until the output ends with a line that is the prompt.
    void ReadToPrompt() {
        std::string tail;
        char buffer[65536];
        for (;;) {
            ssize_t n = read(from_engine, buffer, sizeof buffer);
            if (n <= 0) return;
            tail.append(buffer, static_cast<size_t>(n));
            if (tail.size() > 64) tail.erase(0, tail.size() - 64);
            if (tail.size() >= 7 && tail.compare(tail.size() - 7, 7, std::string("\n") + engine_window::PROMPT) == 0)
                return;
        }
    }
    void Run(const char* typed_line) {
        std::string line = std::string(typed_line) + "\n";
        if (write(to_engine, line.data(), line.size()) < 0) return;
        ReadToPrompt();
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
