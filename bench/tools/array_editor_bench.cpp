// The array editor on a 1000 by 1000 float matrix, bound to a real engine
// over TCP: opening it (from ⎕EDIT typed in the session to the first page
// of the grid painted), and fixing it back beside the engine assigning the
// same value from a copy the front end already holds (the record sent as
// it is, with no editor's model in between).
#include <benchmark/benchmark.h>

#include "bench/session/window_session.h"
#include "frontend/core/task.h"
#include "frontend/tools/general_edit.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::EditorSession;
using kovawin::bench::TimeOpening;
using kovawin::bench::WaitFor;

constexpr const char* MAKE_MATRIX = "F←1000 1000⍴0.25+⍳1000000";

struct BigMatrix : EditorSession<TAPLGeneralEditWin> {
    BigMatrix() {
        if (!session.window || !Prompt()) return;
        session.Type(MAKE_MATRIX);
        ready = Prompt();
    }
    TAPLGeneralEditWin* Open() { return EditorSession::Open("⎕EDIT 'F'"); }
};

void BM_ArrayEditorOpenFloat1000x1000(benchmark::State& state) {
    BigMatrix big;
    TimeOpening(state, big);
}
BENCHMARK(BM_ArrayEditorOpenFloat1000x1000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ArrayEditorFixFloat1000x1000(benchmark::State& state) {
    BigMatrix big;
    TAPLGeneralEditWin* editor = big.ready ? big.Open() : nullptr;
    if (!editor || !big.Prompt()) {
        state.SkipWithError("no editor");
        return;
    }
    for (auto _ : state) {
        int result = -2;
        editor->FixInWorkspace([&](int code) { result = code; });
        WaitFor([&] { return result != -2; });
        if (result != 0) state.SkipWithError("the fix failed");
    }
    editor->close();
}
BENCHMARK(BM_ArrayEditorFixFloat1000x1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same value assigned by the engine from the front end's copy of it.
void BM_EngineAssignFloat1000x1000(benchmark::State& state) {
    BigMatrix big;
    TAPLGeneralEditWin* editor = big.ready ? big.Open() : nullptr;
    if (!editor || !big.Prompt()) {
        state.SkipWithError("no editor");
        return;
    }
    const Record record = editor->array.ToRecord();
    editor->close();
    APLTask* task = big.session.task;
    for (auto _ : state) {
        int result = -2;
        task->PostErrand([task, &record, &result] {
            int code = task->set_value("F", record.data());
            PostToGuiThread([&result, code] { result = code; });
        });
        WaitFor([&] { return result != -2; });
        if (result != 0) state.SkipWithError("the assignment failed");
    }
}
BENCHMARK(BM_EngineAssignFloat1000x1000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
