// A ⎕WI property round trip, from the interpreter to the widget and back:
// a defined function runs 'F' ⎕WI 'caption' (a get) and ⎕WI 'F' 'caption'
// 'Hello' (a set) 1,000 times in a session bound to the interpreter inside
// this process and in one bound to an engine over loopback TCP, beside the
// same 1,000 reads and writes of the window title by plain calls.  The
// counters: gets_per_second and sets_per_second through ⎕WI, and `ratio`,
// the time of one ⎕WI call ÷ one plain call.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <string>

#include <QWidget>

#include "frontend/guisys/gui_system.h"
#include "bench/session/window_session.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::seconds_of;

constexpr int CALLS = 1000;

struct GuiSession : kovawin::bench::WindowSession {
    explicit GuiSession(bool in_process) : WindowSession(in_process) {
        InstallGuiSystem();
        if (!window) return;
        for (const char* line : {"⎕WI 'F' 'New' 'Form' ('caption' 'Hello')",
                                 "⎕FX 'G N' 'L:→(0>N←N-1)/0' 'X←''F'' ⎕WI ''caption''' '→L'",
                                 "⎕FX 'S N' 'L:→(0>N←N-1)/0' '⎕WI ''F'' ''caption'' ''Hello''' '→L'"})
            Run(line);
    }
};

// The plain calls: the same reads or writes of a window's title.
double plain_seconds(bool set) {
    static QWidget* form = [] {
        auto* w = new QWidget(nullptr, Qt::Window);
        w->setWindowTitle("Hello");
        return w;
    }();
    return seconds_of([set] {
        for (int i = 0; i < CALLS; ++i) {
            if (set) form->setWindowTitle(QStringLiteral("Hello"));
            else benchmark::DoNotOptimize(form->windowTitle());
        }
    });
}

// Argument 0: in-process (0) or over TCP (1); argument 1: get (0) or set (1).
void BM_WiRoundTrip(benchmark::State& state) {
    bool tcp = state.range(0) != 0, set = state.range(1) != 0;
    state.SetLabel(std::string(tcp ? "tcp " : "in-process ") + (set ? "set" : "get"));
    static bool library = ::dlopen(KOVACORE_LIBRARY, RTLD_NOW | RTLD_GLOBAL) != nullptr;
    static GuiSession in_process(true);
    static GuiSession port(false);
    GuiSession& session = tcp ? port : in_process;
    if (!library || !session.window) {
        state.SkipWithError("no interpreter");
        return;
    }
    std::string line = std::string(set ? "S " : "G ") + std::to_string(CALLS);
    double wi_total = 0, plain_total = 0;
    for (auto _ : state) {
        double t = seconds_of([&] { session.Run(line.c_str()); });
        wi_total += t;
        plain_total += plain_seconds(set);
        state.SetIterationTime(t);
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters[set ? "sets_per_second" : "gets_per_second"] = CALLS * iterations / wi_total;
    state.counters["ratio"] = wi_total / plain_total;
}
BENCHMARK(BM_WiRoundTrip)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
