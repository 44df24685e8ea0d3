// Find All over a workspace of 2,000 functions, bound to a real engine over
// TCP (argument 0) or to the in-process interpreter (1): from the search's
// start to the listed matches (the worker fetches every definition over the
// link, the GUI thread searches them and fills the list).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListWidget>

#include <dlfcn.h>

#include "bench/session/window_session.h"
#include "frontend/session/searchresults.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::WaitFor;

constexpr int FUNCTIONS = 2000;

void BM_FindAll2000Functions(benchmark::State& state) {
    bool in_process = state.range(0) == 1;
    if (in_process && !::dlopen(KOVACORE_LIBRARY, RTLD_NOW | RTLD_GLOBAL)) {
        state.SkipWithError("no interpreter library");
        return;
    }
    EngineWindow session(in_process);
    auto prompt = [&] { return WaitFor([&] { return session.AtPrompt(); }); };
    if (!session.window || !prompt()) {
        state.SkipWithError("no engine");
        return;
    }
    // Room for the names, then MK N fixes F1 ... FN, each of two lines that
    // use `total`.
    session.Type(")SYMBOLS 5000");
    prompt();
    session.Type("⎕FX 'MK N;I' 'I←0' 'L:I←I+1' '⎕FX (''R←F'',(⍕I),'' X'') (''R←X+total×'',⍕I)' '→(I<N)/L'");
    prompt();
    session.Type("MK " + std::to_string(FUNCTIONS));
    if (!prompt() || session.window->Contents->GetText().contains("ERROR")) {
        state.SkipWithError("functions not made");
        return;
    }
    size_t matches = 0;
    for (auto _ : state) {
        auto* results = new TAPLSearchResults(session.task->shell, session.window);
        bool done = false;
        QObject::connect(results, &TAPLSearchResults::SearchDone, [&] { done = true; });
        results->Search("total", false, false, false);
        WaitFor([&] { return done; });
        state.PauseTiming();
        matches = results->Matches().size();
        // The first match's object is loaded after the list is shown.
        WaitFor([&] { return results->LoadedItem() != 0; });
        delete results;
        state.ResumeTiming();
    }
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_FindAll2000Functions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
