// A line with a long result, from Enter to the prompt back: typed into the
// session window of kovawin's own classes (offscreen), bound to a real
// engine over TCP, beside the same line piped into the engine's terminal
// session.  The counter `ratio` is window ÷ terminal.  Four lines: ⍪⍳10000
// (monadic ⍪ ravels, so about 700 lines wrapped at the print width),
// 10000 1⍴⍳10000 (10,000 short lines), and 100,000 lines of output with the
// session's length limit at its default, so that the window drops its
// oldest lines as the output goes on: the 100000 by 1 matrix of ⍳100000,
// and a loop that assigns each of ⍳100000 to ⎕ in turn.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <chrono>
#include <functional>
#include <string>

#include "bench/session/window_session.h"

namespace {

using namespace kovawin;
using namespace kovawin::engine_window;
using kovawin::bench::seconds_of;
using kovawin::bench::TerminalSession;
using kovawin::bench::WindowSession;
using Clock = std::chrono::steady_clock;

const char* const LINES[] = {"⍪⍳10000", "10000 1⍴⍳10000", "(100000 1)⍴⍳100000", ":For I :In ⍳100000 ⋄ ⎕←I ⋄ :EndFor"};

void BM_SessionWindowLongResult(benchmark::State& state) {
    const char* line = LINES[state.range(0)];
    state.SetLabel(line);
    static WindowSession window;
    static TerminalSession terminal;
    if (!window.window || terminal.pid <= 0) {
        state.SkipWithError("no engine");
        return;
    }
    double window_total = 0, terminal_total = 0;
    for (auto _ : state) {
        double w = seconds_of([line] { window.Run(line); });
        window_total += w;
        terminal_total += seconds_of([line] { terminal.Run(line); });
        state.SetIterationTime(w);
    }
    state.counters["terminal_ms"] = 1000 * terminal_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = window_total / terminal_total;
}
// 2+2 typed and Enter pressed, to the result shown and the prompt back, in
// a session window bound to the interpreter inside this process (the
// default binding) beside one bound to an engine by -port (a task process
// over loopback TCP).  The counter `ratio` is in-process ÷ port.
void BM_EnterToResultByBinding(benchmark::State& state) {
    static bool library = ::dlopen(KOVACORE_LIBRARY, RTLD_NOW | RTLD_GLOBAL) != nullptr;
    static WindowSession port_window;
    static WindowSession in_process_window(true);
    if (!library || !port_window.window || !in_process_window.window) {
        state.SkipWithError("no interpreter");
        return;
    }
    double in_process_total = 0, port_total = 0;
    for (auto _ : state) {
        double in_process = seconds_of([] { in_process_window.Run("2+2"); });
        in_process_total += in_process;
        port_total += seconds_of([] { port_window.Run("2+2"); });
        state.SetIterationTime(in_process);
    }
    state.counters["port_ms"] = 1000 * port_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = in_process_total / port_total;
}
BENCHMARK(BM_EnterToResultByBinding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A key typed at the prompt of a session that holds 10,000 lines, from the
// key event to its character drawn (the key handled and the text repainted
// at once); to be within one frame (16 ms).
void BM_KeyShownAtThePrompt(benchmark::State& state) {
    static WindowSession window;
    if (!window.window) {
        state.SkipWithError("no engine");
        return;
    }
    if (window.window->Contents->GetLineCount() < 10000) window.Run(LINES[1]);
    MRichEdit* text = window.window->Contents;
    text->CaretToEnd();
    for (auto _ : state) {
        auto start = Clock::now();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(text, &key);
        text->viewport()->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(text, &back);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeyShownAtThePrompt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// 10,000 short lines of output shown by the session window alone (no
// engine), from the emptied session to the text repainted, beside the same
// text put into a plain QPlainTextEdit by one cursor insertion in the output
// colour.  The counter `ratio` is window ÷ plain.
void BM_SessionWindowAppendLines(benchmark::State& state) {
    offscreen_application();
    SetPreferenceDefaults();
    CheckPreferences();
    QString output;
    for (int i = 1; i <= 10000; ++i) output += QString::number(i).rightJustified(5) + "\r\n";
    static TAPLSessionWin* window = [] {
        auto* w = new TAPLSessionWin;
        w->show();
        return w;
    }();
    static QPlainTextEdit* plain = [] {
        auto* p = new QPlainTextEdit;
        p->setLineWrapMode(QPlainTextEdit::NoWrap);
        p->setUndoRedoEnabled(false);
        p->resize(700, 504);
        p->show();
        return p;
    }();
    QString plain_text = WithLineEnds(output);
    double window_total = 0, plain_total = 0;
    for (auto _ : state) {
        window->Contents->SetText({});
        plain->clear();
        QCoreApplication::processEvents();
        double w = seconds_of([&] {
            window->AppendOutput(output);
            window->Contents->viewport()->repaint();
        });
        plain_total += seconds_of([&] {
            QTextCursor cursor = plain->textCursor();
            cursor.movePosition(QTextCursor::End);
            QTextCharFormat format;
            format.setForeground(window->outputColour);
            cursor.insertText(plain_text, format);
            plain->setTextCursor(cursor);
            plain->ensureCursorVisible();
            plain->viewport()->repaint();
        });
        window_total += w;
        state.SetIterationTime(w);
    }
    state.counters["plain_ms"] = 1000 * plain_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = window_total / plain_total;
}
BENCHMARK(BM_SessionWindowAppendLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_SessionWindowLongResult)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
