// Cost of the scans of an associative primitive over nested items: +\ and
// ⌈\ of 5,000, 10,000 and 20,000 two-item vectors, beside a plain loop of
// the running sums of the same pairs.  Each result is the one before it
// plus the next item, so the time grows with the count, as the simple
// scans' does.  The lines are typed into a session (the assignment keeps
// the result from being shown); every benchmark reports its time and the
// counters plain_ms and ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(64) << 20;

TypingSession& session() {
    static TypingSession* s = new TypingSession(WORKSPACE_BYTES);
    return *s;
}

// Times `line` with V the n pairs (i, 2×i), beside `plain` over the same
// numbers.
template <class Plain>
void nested_scan_line(benchmark::State& state, const std::string& line, Plain plain) {
    uint64_t n = uint64_t(state.range(0));
    TypingSession& s = session();
    std::string count = std::to_string(n);
    if (!s.type("V←(⍳" + count + "),¨2×⍳" + count)) {
        state.SkipWithError("the argument could not be made");
        return;
    }
    std::vector<double> values(2 * n), out(2 * n);
    for (uint64_t i = 0; i < n; ++i) {
        values[2 * i] = double(i + 1);
        values[2 * i + 1] = 2 * double(i + 1);
    }
    bool done = true;
    compare_with_plain(
        state, n, [&] { done = done && s.type(line); },
        [&] {
            plain(values, out);
            benchmark::DoNotOptimize(out.data());
        });
    if (!done) state.SkipWithError("the line failed");
}

void nested_plus_scan(benchmark::State& state) {
    nested_scan_line(state, "R←+\\V", [](const std::vector<double>& x, std::vector<double>& r) {
        double a = 0, b = 0;
        for (size_t k = 0; k < x.size(); k += 2) {
            r[k] = a += x[k];
            r[k + 1] = b += x[k + 1];
        }
    });
}

void nested_maximum_scan(benchmark::State& state) {
    nested_scan_line(state, "R←⌈\\V", [](const std::vector<double>& x, std::vector<double>& r) {
        double a = x[0], b = x[1];
        for (size_t k = 0; k < x.size(); k += 2) {
            r[k] = a = std::max(a, x[k]);
            r[k + 1] = b = std::max(b, x[k + 1]);
        }
    });
}

}  // namespace

BENCHMARK(nested_plus_scan)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(nested_maximum_scan)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
