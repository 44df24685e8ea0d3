// A line whose output is 10,000 lines (⍪⍳10000), from Enter to the prompt
// back: typed into the session window of kovawin's own classes (offscreen),
// bound to a real engine over TCP, beside the same line piped into the
// engine's terminal session.  The counter `ratio` is window ÷ terminal.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/char_tables.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/app/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/session_binding.h"
#include "frontend/session/sessionwin.h"

extern char** environ;

namespace {

using namespace kovawin;
using Clock = std::chrono::steady_clock;

const char* const LINE = "⍪⍳10000";
const char* const PROMPT = "      ";

pid_t spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int free_port() {
    FILE* p = popen("python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\",0)); "
                    "print(s.getsockname()[1])'", "r");
    int port = 0;
    if (p && std::fscanf(p, "%d", &port) != 1) port = 0;
    if (p) pclose(p);
    return port;
}

// The engine's terminal session with pipes on both sides.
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
        pid = spawn({KOVA_SERVER_PROGRAM, "-stdin", "-stdout", "-noecho", "-preferences", "/dev/null"}, &actions);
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
            if (tail.size() >= 7 && tail.compare(tail.size() - 7, 7, std::string("\n") + PROMPT) == 0) return;
        }
    }
    void Run() {
        std::string line = std::string(LINE) + "\n";
        if (write(to_engine, line.data(), line.size()) < 0) return;
        ReadToPrompt();
    }
};

QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_session_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// A session window bound to a listener engine.
struct WindowSession {
    pid_t engine = -1;
    APLTaskRemote* task = nullptr;
    TAPLSessionWin* window = nullptr;

    WindowSession() {
        application();
        SetPreferenceDefaults();
        CheckPreferences();
        InstallFrontEndServices();
        InstallSessionServices();
        int port = free_port();
        engine = spawn({KOVA_SERVER_PROGRAM, "-port", std::to_string(port), "-stay_alive", "-preferences",
                        "/dev/null"},
                       nullptr);
        for (int attempt = 0; attempt < 100 && !task; ++attempt) {
            try {
                task = new APLTaskRemote("127.0.0.1", port);
            } catch (...) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (!task) return;
        session_services.open_session(*task);
        window = task->shell->sessionWindow;
        task->Resume();
        WaitForPrompt();
    }
    ~WindowSession() {
        if (engine > 0) {
            kill(engine, SIGTERM);
            waitpid(engine, nullptr, 0);
        }
    }
    bool AtPrompt() const {
        MRichEdit* text = window->Contents;
        return task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == PROMPT;
    }
    void WaitForPrompt() {
        while (!AtPrompt()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void Run() {
        std::vector<uint8_t> apl = utf8_to_apl(LINE);
        std::string typed;
        for (uint8_t c : apl) typed.push_back(static_cast<char>(AplToAnsi(c)));
        window->Contents->CaretToEnd();
        window->Contents->ReplaceSel(typed);
        uint8_t enter = 13;
        window->ContentsKeyPress(enter);
        QCoreApplication::processEvents();
        WaitForPrompt();
    }
};

double seconds_of(const std::function<void()>& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SessionWindowColumnOf10000(benchmark::State& state) {
    static WindowSession window;
    static TerminalSession terminal;
    if (!window.window || terminal.pid <= 0) {
        state.SkipWithError("no engine");
        return;
    }
    double window_total = 0, terminal_total = 0;
    for (auto _ : state) {
        double w = seconds_of([] { window.Run(); });
        window_total += w;
        terminal_total += seconds_of([] { terminal.Run(); });
        state.SetIterationTime(w);
    }
    state.counters["terminal_ms"] = 1000 * terminal_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = window_total / terminal_total;
}
BENCHMARK(BM_SessionWindowColumnOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
