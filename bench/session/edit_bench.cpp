// The text windows' editing services: scanning a 2,000-line function with
// the interpreter's answers for its names held in the pass's cache, beside
// the same text scanned with no names known; and Find over the text of a
// 100,000-line session, a word that is only at its end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "frontend/session/find_dialog.h"
#include "frontend/session/syntax_scanner.h"

using namespace kovawin;

namespace {

QStringList function_lines() {
    QStringList lines;
    lines << "r←total∆of values;i;sum";
    for (int i = 1; i < 2000; ++i) {
        switch (i % 4) {
        case 0: lines << ":If 0<⍴values ⋄ sum←sum+values[i] ⋄ :EndIf"; break;
        case 1: lines << "i←i+1 ⍝ the next item, " + QString::number(i); break;
        case 2: lines << "r←r,⊂'line ''" + QString::number(i) + "''' ⋄ →(i<10)/loop"; break;
        default: lines << "loop: sum←sum×1.5E¯3+⎕IO"; break;
        }
    }
    return lines;
}

NameClassCache answered(const QStringList& lines) {
    NameClassCache cache;
    int variable = 3;
    for (const QString& line : lines)
        for (const QString& name : NameClassCache::NamesOf(line)) cache.Set(name, variable);
    return cache;
}

void BM_ScanFunctionWithNames(benchmark::State& state) {
    QStringList lines = function_lines();
    NameClassCache cache = answered(lines);
    for (auto _ : state)
        for (const QString& line : lines) benchmark::DoNotOptimize(ScanLine(line, &cache, nullptr));
}
BENCHMARK(BM_ScanFunctionWithNames)->Unit(benchmark::kMillisecond);

void BM_ScanFunctionWithoutNames(benchmark::State& state) {
    QStringList lines = function_lines();
    for (auto _ : state)
        for (const QString& line : lines) benchmark::DoNotOptimize(ScanLine(line, nullptr, nullptr));
}
BENCHMARK(BM_ScanFunctionWithoutNames)->Unit(benchmark::kMillisecond);

void BM_FindInALongSession(benchmark::State& state) {
    QString text;
    for (int i = 0; i < 100000; ++i) text += "      +/⍳" + QString::number(i) + "\n" + QString::number(i * 3) + "\n";
    text += "needle";
    for (auto _ : state) {
        int length = 0;
        benchmark::DoNotOptimize(SearchText(text, "needle", 0, false, false, state.range(0) != 0, false, nullptr, length));
    }
}
BENCHMARK(BM_FindInALongSession)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
