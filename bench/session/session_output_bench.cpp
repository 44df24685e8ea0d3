// 100,000 lines of session output in the session window of kovawin's own
// classes (offscreen), with the session's length limit at its default, so
// that the window drops its oldest lines as the output goes on; the same
// lines typed into a window bound to an engine are timed beside the
// terminal in session_bench.cpp.
//
// BM_SessionOutputShown: the window's share alone, without a link: the
// lines handed to the session's output path on the GUI thread in the
// engine's pieces (whole lines, at most 512 characters), the event loop
// turned after each piece as when they come from the link, to the last
// line shown and painted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <vector>

#include "bench/session/window_session.h"
#include "frontend/app/session_services.h"
#include "tests/frontend/quiet_task.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::seconds_of;
using kovawin::bench::WaitFor;

constexpr int LINES = 100000;
constexpr qsizetype ENGINE_PIECE = 512;
const char* const TYPED[] = {"(100000 1)⍴⍳100000", ":For I :In ⍳100000 ⋄ ⎕←I ⋄ :EndFor"};

// The output of the two lines as the engine sends it: the matrix's rows
// right-justified to the widest number, the loop's numbers as they are,
// each line ended by a carriage return, cut into pieces of whole lines.
std::vector<QString> engine_pieces(bool matrix) {
    const int width = static_cast<int>(QString::number(LINES).size());
    std::vector<QString> pieces(1);
    for (int i = 1; i <= LINES; ++i) {
        QString line = (matrix ? QString::number(i).rightJustified(width) : QString::number(i)) + u'\r';
        if (pieces.back().size() + line.size() > ENGINE_PIECE) pieces.emplace_back();
        pieces.back() += line;
    }
    return pieces;
}

void BM_SessionOutputShown(benchmark::State& state) {
    offscreen_application();
    SetPreferenceDefaults();
    CheckPreferences();
    InstallSessionServices();
    static QuietTask task;
    static TAPLSessionWin* window = [] {
        auto* shell = new ::APLShell(&task);
        auto* w = new TAPLSessionWin;
        shell->sessionWindow = w;
        shell->AddWindow(w);
        w->show();
        return w;
    }();
    const std::vector<QString> pieces = engine_pieces(state.range(0) == 0);
    const QString last_line = QString::number(LINES);
    state.SetLabel(TYPED[state.range(0)]);
    MRichEdit* text = window->Contents;
    for (auto _ : state) {
        text->SetText({});
        QCoreApplication::processEvents();
        double w = seconds_of([&] {
            for (const QString& piece : pieces) {
                session_services.session_output(task, piece, false);
                QCoreApplication::processEvents();
            }
            WaitFor([&] { return text->GetLine(text->GetLineCount() - 2, 80) == last_line; });
            text->viewport()->repaint();
        });
        state.SetIterationTime(w);
    }
    state.counters["lines_shown"] = text->GetLineCount();
}
BENCHMARK(BM_SessionOutputShown)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
