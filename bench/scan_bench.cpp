// Cost of scans whose items are not simply the running result of one
// pass over numbers.  The scans of − and ÷, whose items are the folds from
// the right of every prefix, at 10,000, 20,000 and 40,000 items: −\ of
// integers and of floats and ÷\ of integers, each beside a plain loop of
// the running alternating sum or product (no checks, one rounding a step),
// and, for comparison, |\ of 2,500, 5,000 and 10,000 integers, whose
// prefixes are folded afresh, beside a plain loop folding them too.  The
// scans of + and ⌈ over 5,000, 10,000 and 20,000 nested items (two-item
// vectors), which run through the operand loop one application an item,
// beside a plain loop of the running sums or maxima of the same pairs.
// The time of all but |\ grows with the count, that of |\ with its
// square.  The lines are typed into a session (the assignment keeps the
// result from being shown); every benchmark reports its time and the
// counters plain_ms and ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// Times `line` after `setup` has made V, beside `plain` over `values`, the
// numbers of V.
template <class Plain>
void time_scan(benchmark::State& state, const std::string& setup, const std::string& line,
               const std::vector<double>& values, Plain plain) {
    TypingSession& s = session();
    if (!s.type(setup)) {
        state.SkipWithError("the argument could not be made");
        return;
    }
    std::vector<double> out(values.size());
    bool done = true;
    compare_with_plain(
        state, uint64_t(state.range(0)), [&] { done = done && s.type(line); },
        [&] {
            plain(values, out);
            benchmark::DoNotOptimize(out.data());
        });
    if (!done) state.SkipWithError("the line failed");
}

// Times `line` with V the n items ⍳n (plus `offset`).
template <class Plain>
void scan_line(benchmark::State& state, const std::string& line, double offset, Plain plain) {
    uint64_t n = uint64_t(state.range(0));
    std::vector<double> values(n);
    for (uint64_t i = 0; i < n; ++i) values[i] = offset + double(i + 1);
    time_scan(state, "V←" + std::to_string(offset) + "+⍳" + std::to_string(n), line, values, plain);
}

// Times `line` with V the n pairs (i, 2×i).
template <class Plain>
void nested_scan_line(benchmark::State& state, const std::string& line, Plain plain) {
    uint64_t n = uint64_t(state.range(0));
    std::vector<double> values(2 * n);
    for (uint64_t i = 0; i < n; ++i) {
        values[2 * i] = double(i + 1);
        values[2 * i + 1] = 2 * double(i + 1);
    }
    std::string count = std::to_string(n);
    time_scan(state, "V←(⍳" + count + "),¨2×⍳" + count, line, values, plain);
}

void alternating_sum(const std::vector<double>& x, std::vector<double>& r) {
    double acc = 0;
    for (size_t k = 0; k < x.size(); ++k) r[k] = acc += k & 1 ? -x[k] : x[k];
}

void alternating_minus_scan_integers(benchmark::State& state) { scan_line(state, "R←-\\V", 0, alternating_sum); }
void alternating_minus_scan_floats(benchmark::State& state) { scan_line(state, "R←-\\V", 0.5, alternating_sum); }

void alternating_divide_scan_integers(benchmark::State& state) {
    scan_line(state, "R←÷\\V", 0, [](const std::vector<double>& x, std::vector<double>& r) {
        double acc = 1;
        for (size_t k = 0; k < x.size(); ++k) r[k] = acc = k & 1 ? acc / x[k] : acc * x[k];
    });
}

// The plain loop folds each prefix too: x[j] | acc of positive integers.
void folded_residue_scan_integers(benchmark::State& state) {
    scan_line(state, "R←|\\V", 0, [](const std::vector<double>& x, std::vector<double>& r) {
        for (size_t k = 0; k < x.size(); ++k) {
            double acc = x[k];
            for (size_t j = k; j-- > 0;) acc = std::fmod(acc, x[j]);
            r[k] = acc;
        }
    });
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

BENCHMARK(alternating_minus_scan_integers)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(alternating_minus_scan_floats)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(alternating_divide_scan_integers)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(folded_residue_scan_integers)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(nested_plus_scan)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(nested_maximum_scan)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
