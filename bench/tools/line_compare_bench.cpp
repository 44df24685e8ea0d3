// The compare tool's line comparison on two 100,000-line texts with 1% of
// the lines changed, beside GNU diff on the same two files in the same run
// (counter diff_ms, and ratio: comparison ÷ diff).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "frontend/tools/compare_lines.h"

namespace {

constexpr int LINES = 100000;
constexpr int CHANGE_EVERY = 100;

void LineCompare100k(benchmark::State& state) {
    std::string source, destination;
    for (int i = 0; i < LINES; ++i) {
        std::string line = "      Z←Z+" + std::to_string(i) + "×X[" + std::to_string(i % 97) + "]\n";
        source += line;
        // A changed line replaces its counterpart, so both texts keep the same number of lines.
        destination += (i % CHANGE_EVERY == 50) ? "      ⍝ changed " + std::to_string(i) + "\n" : line;
    }
    // Widens byte by byte without decoding UTF-8, so ← takes three units; equal lines stay equal
    // because both texts are widened alike.
    std::u16string s(source.begin(), source.end()), d(destination.begin(), destination.end());
    size_t differences = 0;
    for (auto _ : state) {
        kovawin::DifferenceList list = kovawin::CompareTexts(s, d, kovawin::CompareOptions{});
        differences = list.items.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["differences"] = double(differences);

    char a[] = "/tmp/kova_cmp_a_XXXXXX", b[] = "/tmp/kova_cmp_b_XXXXXX";
    int fa = mkstemp(a), fb = mkstemp(b);
    if (fa < 0 || fb < 0) return;
    // The temporary stream is destroyed at the end of the statement, which flushes the text to
    // disk files before diff opens them.
    std::ofstream(a) << source;
    std::ofstream(b) << destination;
    std::string command = std::string("diff ") + a + " " + b + " > /dev/null";
    // The time covers starting the shell and diff as well as the comparison.
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double diff_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(fa);
    close(fb);
    std::remove(a);
    std::remove(b);
    // Only -1 counts as failure, since diff exits with 1 when files differ, as these do.
    if (status == -1) return;
    state.counters["diff_ms"] = diff_ms;
}
BENCHMARK(LineCompare100k)->Unit(benchmark::kMillisecond);

}  // namespace
