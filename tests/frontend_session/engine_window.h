// A session window of kovawin's own classes under the offscreen platform,
// bound to a real engine listening on a loopback port: for the tests and
// benchmarks that drive the window as a person would.  Needs
// KOVA_SERVER_PROGRAM, the engine program's path.
#pragma once

#include <QApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "frontend/app/engine_start.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/app/session_services.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/session_binding.h"
#include "frontend/session/sessionwin.h"
#include "frontend/tools/tool_binding.h"

extern char** environ;

namespace kovawin::engine_window {

inline constexpr const char* PROMPT = "      ";
inline constexpr int CONNECT_ATTEMPTS = 250;
inline constexpr int CONNECT_RETRY_MS = 20;

inline pid_t spawn_program(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

inline int free_port() {
    FILE* p = popen("python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\",0)); "
                    "print(s.getsockname()[1])'", "r");
    int port = 0;
    if (p && std::fscanf(p, "%d", &port) != 1) port = 0;
    if (p) pclose(p);
    return port;
}

// Made once and kept to the end of the process; a program that made its
// own application (on a real X server, say) keeps it.
inline QApplication& offscreen_application() {
    if (auto* own = qobject_cast<QApplication*>(QCoreApplication::instance())) return *own;
    static int argc = 1;
    static char name[] = "kova_engine_window";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The engine and the window; `window` is null when no engine answered.
struct EngineWindow {
    pid_t engine = -1;
    int port = 0;
    APLTaskRemote* task = nullptr;
    TAPLSessionWin* window = nullptr;

    // With `in_process` a session of the interpreter library loaded into
    // this process is bound instead.
    explicit EngineWindow(bool in_process = false) {
        offscreen_application();
        SetPreferenceDefaults();
        CheckPreferences();
        InstallFrontEndServices();
        InstallSessionServices();
        InstallToolWindows();
        if (in_process) {
            task = new APLTaskRemote("", 0);
            Open();
            return;
        }
        port = free_port();
        engine = spawn_program(
            {KOVA_SERVER_PROGRAM, "-port", std::to_string(port), "-stay_alive", "-preferences", "/dev/null"}, nullptr);
        for (int attempt = 0; attempt < CONNECT_ATTEMPTS && !task; ++attempt) {
            auto* made = new APLTaskRemote("127.0.0.1", port);
            try {
                made->Connect();
                task = made;
            } catch (...) {
                delete made;
                std::this_thread::sleep_for(std::chrono::milliseconds(CONNECT_RETRY_MS));
            }
        }
        if (task) Open();
    }
    void Open() {
        task->set_ws_size(double(Prefs.values.wssize) * KILOBYTE);
        session_services.open_session(*task, int(task->get_ws_size() / KILOBYTE), true);
        window = task->shell->sessionWindow;
        task->Resume();
    }
    ~EngineWindow() {
        if (engine > 0) {
            kill(engine, SIGTERM);
            waitpid(engine, nullptr, 0);
        }
    }
    bool AtPrompt() const {
        MRichEdit* text = window->Contents;
        return task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == PROMPT;
    }
    // Types the line at the end of the session and presses Enter.
    void Type(const std::string& utf8) {
        window->Contents->CaretToEnd();
        window->Contents->ReplaceSel(QString::fromStdString(utf8));
        QChar enter = u'\r';
        window->ContentsKeyPress(enter);
    }
};

}  // namespace kovawin::engine_window
