// The debugger and the watch windows bound to a real engine over TCP: the
// debugger opening on an error 50 calls deep (from the line typed to the
// stopped function's text shown), and the time a prompt takes with 20
// watch expressions to re-evaluate beside one without any.
#include <benchmark/benchmark.h>

#include <QLabel>
#include <QStringListModel>

#include "bench/session/window_session.h"
#include "frontend/session/debugwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/watchwin.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::WaitFor;

constexpr int WATCH_WINDOWS = 20;

struct DebugSession {
    EngineWindow session;
    bool ready = false;
    DebugSession() {
        Prefs.values.function_error_action = 1;
        if (!session.window || !Prompt()) return;
        session.Type("⎕FX 'R←D N' '→(N>0)/3' 'R←÷0' 'R←D N-1'");
        ready = Prompt();
    }
    ~DebugSession() { Prefs.values.function_error_action = 2; }
    bool Ready() const { return session.AtPrompt() && session.window->StatusTask->text() == TASK_WAITING_TEXT; }
    bool Prompt() {
        return WaitFor([&] { return Ready(); });
    }
    TAPLDebugWin* Debugger() const { return session.task->shell->debugWindow; }
};

void BM_DebuggerOpens50Deep(benchmark::State& state) {
    DebugSession d;
    if (!d.ready) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        d.session.Type("D 49");
        bool shown = WaitFor([&] {
            TAPLDebugWin* w = d.Debugger();
            return d.Ready() && w && w->CallStackModel->rowCount() == STATUS_SI_LEVELS &&
                   w->Contents->toPlainText().startsWith("R←D N") && w->MarkerLine == 2;
        });
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("no debugger");
            return;
        }
        d.Debugger()->repaint();
        d.Debugger()->Quit();
        WaitFor([&] { return d.Ready() && !d.Debugger(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DebuggerOpens50Deep)->Unit(benchmark::kMillisecond)->Iterations(20);

// A line at the prompt with `state.range(0)` watch windows, each with its
// own expression, evaluated in the cycle before the prompt shows.
void BM_PromptWithWatchWindows(benchmark::State& state) {
    DebugSession d;
    if (!d.ready) {
        state.SkipWithError("no engine");
        return;
    }
    d.session.Type("X←⍳10");
    d.Prompt();
    std::vector<TAPLWatchWindow*> windows;
    for (int i = 0; i < state.range(0); ++i) {
        windows.push_back(OpenWatchWindow(d.session.task->shell, QString("X+%1").arg(i)));
        d.Prompt();
    }
    WaitFor([&] { return d.Ready(); });
    for (auto _ : state) {
        d.session.Type("1+1");
        if (!d.Prompt()) state.SkipWithError("no prompt");
    }
    for (TAPLWatchWindow* w : windows) w->close();
}
BENCHMARK(BM_PromptWithWatchWindows)->Arg(0)->Arg(WATCH_WINDOWS)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
