// Searches that compared every pair before they had tables of their own,
// typed as lines at 1E4, 1E5 and 1E6 elements, each beside a plain C++
// loop over the same numbers:
// - nested against simple: W⍳V and V∊W, W the random integers S behind
//   one item 1 2, V integers of which half are in S; beside a
//   std::unordered_map of S's first positions.
// - floats under ⎕CT 0.2, too large for the float tables' buckets: F⍳G
//   and G∊F, F random positive floats, G items of F of which half are
//   negated (never found); beside std::sort of F's numbers with their
//   positions and the two binary searches per look-up that bound the run
//   of the numbers equal to it (without the least position in the run,
//   which the primitive finds too).
// - nested against nested under ⎕CT 0.2, where no item table serves: the
//   same floats as items, each side behind one item 1 2; beside the same
//   plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(1536) << 20;
constexpr double WIDE_TOLERANCE = 0.2;

enum class Pairing { NESTED_SIMPLE, WIDE_TOLERANCE, NESTED_WIDE_TOLERANCE };

// A workspace holding S, W and V (nested against simple), or F and G and
// W and V of them (floats), for the current size and pairing.
class ScalarSession : public TypingSession {
public:
    ScalarSession() : TypingSession(WORKSPACE_BYTES) {}

    bool prepare(uint64_t n, Pairing pairing) {
        if (n == n_ && pairing == pairing_) return true;
        n_ = 0;
        std::string size = std::to_string(n);
        bool ok = type("⎕RL←16807") && type("⎕IO←1") && type("⎕CT←1E¯14") && type("X←0") && type("W←V←F←G←0");
        if (pairing == Pairing::NESTED_SIMPLE) {
            ok = ok && type("S←?" + size + "⍴1E9") && type("W←(⊂1 2),S") &&
                 type("V←(S,?" + size + "⍴1E9)[?" + size + "⍴2×" + size + "]");
        } else {
            ok = ok && type("F←0.5+?" + size + "⍴1E9") && type("G←F[?" + size + "⍴" + size + "]×" + size + "⍴1 ¯1") &&
                 type("W←(⊂1 2),F") && type("V←(⊂1 2),G") && type("⎕CT←" + std::to_string(WIDE_TOLERANCE));
        }
        if (!ok) return false;
        n_ = n;
        pairing_ = pairing;
        return true;
    }

    template <class T>
    const T* data(const char* name) {
        std::vector<uint8_t> text = utf8_to_apl(name);
        return reinterpret_cast<const T*>(
            array_data(ws_, symbol_at(ws_, find_or_add_symbol(text.data(), unsigned(text.size()), ws_)).value));
    }

private:
    uint64_t n_ = 0;
    Pairing pairing_ = Pairing::NESTED_SIMPLE;
};

ScalarSession& session() {
    static ScalarSession* s = new ScalarSession;
    return *s;
}

void scalar_search(benchmark::State& state, Pairing pairing, bool index_of) {
    uint64_t n = uint64_t(state.range(0));
    ScalarSession& s = session();
    if (!s.prepare(n, pairing)) {
        state.SkipWithError("the data could not be made");
        return;
    }
    bool nested = pairing == Pairing::NESTED_SIMPLE;
    const char* line = pairing == Pairing::WIDE_TOLERANCE ? (index_of ? "X←F⍳G" : "X←G∊F")
                                                           : (index_of ? "X←W⍳V" : "X←V∊W");
    std::vector<int64_t> answers(n);
    std::unordered_map<int64_t, int64_t> first;
    std::vector<std::pair<double, uint64_t>> sorted;
    bool ok = true;
    compare_with_plain(
        state, n, [&] { ok = s.type(line) && ok; },
        [&] {
            if (nested) {
                const int64_t* keys = s.data<int64_t>("S");
                const int64_t* probes = s.data<int64_t>("V");
                first.clear();
                first.reserve(n);
                for (uint64_t i = n; i-- > 0;) first[keys[i]] = int64_t(i) + 2;
                for (uint64_t j = 0; j < n; ++j) {
                    auto at = first.find(probes[j]);
                    answers[j] = at == first.end() ? int64_t(n) + 2 : at->second;
                }
            } else {
                const double* keys = s.data<double>("F");
                const double* probes = s.data<double>("G");
                sorted.resize(n);
                for (uint64_t i = 0; i < n; ++i) sorted[i] = {keys[i], i};
                std::sort(sorted.begin(), sorted.end());
                auto below = [](const std::pair<double, uint64_t>& e, double v) { return e.first < v; };
                for (uint64_t j = 0; j < n; ++j) {
                    double y = probes[j];
                    auto from = std::lower_bound(sorted.begin(), sorted.end(), y * (1 - WIDE_TOLERANCE), below);
                    auto to = std::lower_bound(from, sorted.end(), y / (1 - WIDE_TOLERANCE), below);
                    answers[j] = to - from;
                }
            }
            benchmark::DoNotOptimize(answers.data());
        });
    if (!ok) state.SkipWithError("the line failed");
}

const bool registered = [] {
    const std::pair<Pairing, const char*> pairings[] = {{Pairing::NESTED_SIMPLE, "nested_simple"},
                                                        {Pairing::WIDE_TOLERANCE, "floats_wide_tolerance"},
                                                        {Pairing::NESTED_WIDE_TOLERANCE, "nested_wide_tolerance"}};
    for (const auto& entry : pairings)
        for (bool index_of : {true, false})
            for (int64_t n : {10'000, 100'000, 1'000'000}) {
                Pairing pairing = entry.first;
                std::string name = std::string(index_of ? "index_of_" : "member_") + entry.second;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [=](benchmark::State& st) { scalar_search(st, pairing, index_of); })
                    ->Arg(n)
                    ->Iterations(n <= 10'000 ? 100 : n <= 100'000 ? 10 : 3)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace
