// The function editor on a 2,000-line function, bound to a real engine over
// TCP: opening it (from ⎕EDIT typed in the session to the painted window),
// one keystroke in it (the change handled, its line recoloured and the
// window repainted), and fixing it beside ⎕FX of the same lines typed in
// the session.
#include <benchmark/benchmark.h>

#include <QTest>

#include "bench/session/window_session.h"
#include "frontend/session/editorwin.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::EditorSession;
using kovawin::bench::TimeOpening;
using kovawin::bench::WaitFor;

constexpr const char* MAKE_LINES = "LINES←(⊂'Z←BIG R;T'),2000⍴⊂'T←R+Z×2 ⍝ a line of BIG'";

struct BigFunction : EditorSession<TAPLEditWin> {
    BigFunction() {
        if (!session.window || !Prompt()) return;
        for (const char* line : {MAKE_LINES, "⎕FX LINES"}) {
            session.Type(line);
            if (!Prompt()) return;
        }
        ready = true;
    }
    TAPLEditWin* Open() { return EditorSession::Open("⎕EDIT 'BIG'"); }
};

void BM_EditorOpen2000Lines(benchmark::State& state) {
    BigFunction big;
    TimeOpening(state, big);
}
BENCHMARK(BM_EditorOpen2000Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EditorKeystroke2000Lines(benchmark::State& state) {
    BigFunction big;
    TAPLEditWin* editor = big.ready ? big.Open() : nullptr;
    if (!editor || !big.Prompt()) {
        state.SkipWithError("no editor");
        return;
    }
    editor->show();
    editor->Contents->SetSel(editor->Contents->LineToChar(1000) + 2, 0);
    editor->Contents->setFocus();
    int i = 0;
    for (auto _ : state) {
        QTest::keyClick(editor->Contents, ++i % 2 ? Qt::Key_X : Qt::Key_Backspace);
        QCoreApplication::processEvents();
        editor->Contents->viewport()->repaint();
        editor->LineNums->repaint();
    }
    state.counters["lines_recoloured"] = editor->lastColouredLines;
    editor->SetModified(false);
    editor->close();
}
BENCHMARK(BM_EditorKeystroke2000Lines)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_EditorFix2000Lines(benchmark::State& state) {
    BigFunction big;
    TAPLEditWin* editor = big.ready ? big.Open() : nullptr;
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
}
BENCHMARK(BM_EditorFix2000Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same lines fixed by ⎕FX typed in the session.
void BM_SessionQuadFX2000Lines(benchmark::State& state) {
    BigFunction big;
    if (!big.ready) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        big.session.Type("⎕FX LINES");
        big.Prompt();
    }
}
BENCHMARK(BM_SessionQuadFX2000Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
