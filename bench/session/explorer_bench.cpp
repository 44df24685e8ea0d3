// The workspace explorer's refresh in a workspace of 10,000 names, bound to
// a real engine over TCP: from the request to the merged tree (the worker
// gathers every item over the link, the GUI thread merges them), with one
// name changed before each refresh as after a typed line.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench/session/window_session.h"
#include "frontend/session/wsexplorer.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::WaitFor;

void BM_ExplorerRefresh10000Names(benchmark::State& state) {
    EngineWindow session;
    auto prompt = [&] { return WaitFor([&] { return session.AtPrompt(); }); };
    if (!session.window || !prompt()) {
        state.SkipWithError("no engine");
        return;
    }
    session.Type("⍎¨'V',¨(⍕¨⍳10000),¨⊂'←0'");
    if (!prompt()) {
        state.SkipWithError("names not made");
        return;
    }
    TAPLExplorer* explorer = ShowExplorer(session.task->shell, session.window);
    WaitFor([&] { return explorer->refreshCount > 0; });
    int names = explorer->Model->rowCount() ? explorer->Model->item(0)->rowCount() : 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.Type(round++ % 2 ? "⎕EX 'EXTRA'" : "EXTRA←1");
        prompt();
        WaitFor([&] { return explorer->refreshCount >= round + 1; });
        int before = explorer->refreshCount;
        state.ResumeTiming();
        explorer->RefreshTree();
        WaitFor([&] { return explorer->refreshCount > before; });
    }
    state.counters["names"] = names;
}
BENCHMARK(BM_ExplorerRefresh10000Names)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
