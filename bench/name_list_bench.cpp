// ⎕NL 2 over a workspace of 1E3, 1E4 and 3E4 variables beside a plain
// C++ list of the same names sorted with std::sort and written out as the
// rows of a blank-padded matrix.  The time per name should grow no faster
// than log n: the ratio (⎕NL ÷ plain) should not climb with n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(256) << 20;

void name_list_sort(benchmark::State& state) {
    int64_t n = state.range(0);
    TypingSession session(WORKSPACE_BYTES);
    if (!session.type(")SYMBOLS 32000") || !session.type("∇F N;I") || !session.type(":For I :In ⍳N") ||
        !session.type("⍎'V',(⍕I),'←I'") || !session.type(":EndFor") || !session.type("∇") ||
        !session.type("F " + std::to_string(n))) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<std::string> names;
    for (int64_t i = 1; i <= n; ++i) names.push_back("V" + std::to_string(i));
    size_t width = names.back().size();
    std::vector<char> rows(names.size() * width);
    compare_with_plain(
        state, uint64_t(n), [&] { session.type("L←⎕NL 2"); },
        [&] {
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end());
            std::fill(rows.begin(), rows.end(), ' ');
            for (size_t i = 0; i < sorted.size(); ++i) std::memcpy(&rows[i * width], sorted[i].data(), sorted[i].size());
            benchmark::DoNotOptimize(rows.data());
        });
}

BENCHMARK(name_list_sort)->Arg(1000)->Arg(10000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
