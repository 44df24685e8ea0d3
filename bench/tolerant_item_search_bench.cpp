// Searches over nested arguments whose items are pairs of integers with
// some pairs of floats among them, under a ⎕CT of 1E¯5, 1E¯3 or 0.1: W⍳V,
// V∊W and ∪V with W the N pairs 1 2, 3 4, ... of which every 64th is moved
// up by 0.25 (floats), and V the items of W reversed, at 1E3, 1E4 and 1E5
// items, typed as lines.  Beside each, a plain C++ loop gives the same
// answers: the integer pairs in an open-addressing table of first
// positions, and every pair in a list sorted by its first number, whose run
// of numbers within ⎕CT of a float pair's first number is compared pair by
// pair; an integer pair is also compared with the float pairs of that run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(512) << 20;
constexpr uint64_t NONE = ~uint64_t(0);
constexpr uint64_t FLOAT_EVERY = 64;
constexpr double FLOAT_MOVE = 0.25;

struct Pair {
    double x, y;
    bool floats;
};

// Pair j of W.
Pair pair_of(uint64_t j) {
    double move = (j + 1) % FLOAT_EVERY == 0 ? FLOAT_MOVE : 0;
    return {double(2 * j + 1) + move, double(2 * j + 2) + move, move != 0};
}

bool numbers_equal(double a, double b, bool tolerant, double ct) {
    if (!tolerant) return a == b;
    return std::fabs(a - b) <= ct * std::max(std::fabs(a), std::fabs(b));
}

bool pairs_equal(const Pair& a, const Pair& b, double ct) {
    bool tolerant = a.floats || b.floats;
    return numbers_equal(a.x, b.x, tolerant, ct) && numbers_equal(a.y, b.y, tolerant, ct);
}

struct Ranked {
    double first;
    uint64_t position;
};

// The pairs of one argument: the integer pairs by value, every pair and
// the float pairs alone sorted by their first number.
class PlainSearch {
public:
    void open(const std::vector<Pair>& pairs, double ct) {
        pairs_ = &pairs;
        ct_ = ct;
        unsigned bits = std::max(4u, unsigned(std::bit_width(2 * pairs.size() - 1)));
        shift_ = 64 - bits;
        mask_ = (uint64_t(1) << bits) - 1;
        slots_.assign(mask_ + 1, NONE);
        all_.clear();
        floats_.clear();
        for (uint64_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            all_.push_back({p.x, i});
            if (p.floats) {
                floats_.push_back({p.x, i});
                continue;
            }
            uint64_t s = slot(p);
            if (slots_[s] == NONE) slots_[s] = i;
        }
        auto by_first = [](const Ranked& a, const Ranked& b) {
            return a.first < b.first || (a.first == b.first && a.position < b.position);
        };
        std::sort(all_.begin(), all_.end(), by_first);
        std::sort(floats_.begin(), floats_.end(), by_first);
    }

    // The first position of a pair equal to p, or NONE.
    uint64_t first(const Pair& p) const {
        uint64_t best = NONE;
        if (!p.floats) best = slots_[slot(p)];
        const std::vector<Ranked>& run = p.floats ? all_ : floats_;
        // The numbers are positive: those within ⎕CT of x lie in
        // [x(1−ct), x÷(1−ct)], widened a little for rounding.
        double low = p.x * (1 - ct_) * (1 - 1E-12), high = p.x / (1 - ct_) * (1 + 1E-12);
        auto at = std::partition_point(run.begin(), run.end(), [&](const Ranked& r) { return r.first < low; });
        for (; at != run.end() && at->first <= high; ++at)
            if (at->position < best && pairs_equal((*pairs_)[at->position], p, ct_)) best = at->position;
        return best;
    }

private:
    uint64_t slot(const Pair& p) const {
        uint64_t h = (uint64_t(p.x) * 0x9E3779B97F4A7C15 ^ uint64_t(p.y)) * 0xD6E8FEB86659FD93;
        uint64_t s = h >> shift_;
        while (slots_[s] != NONE) {
            const Pair& q = (*pairs_)[slots_[s]];
            if (q.x == p.x && q.y == p.y) break;
            s = (s + 1) & mask_;
        }
        return s;
    }

    const std::vector<Pair>* pairs_ = nullptr;
    double ct_ = 0;
    std::vector<uint64_t> slots_;
    uint64_t mask_ = 0;
    unsigned shift_ = 0;
    std::vector<Ranked> all_, floats_;
};

// A workspace holding W and V for the current size.
class PairSession : public TypingSession {
public:
    PairSession() : TypingSession(WORKSPACE_BYTES) {}

    bool prepare(uint64_t n) {
        if (n == n_) return true;
        n_ = 0;
        std::string size = std::to_string(n);
        bool ok = type("⎕IO←1") && type("X←0") && type("W←⊂[2]" + size + " 2⍴⍳2×" + size) &&
                  type("F←" + std::to_string(FLOAT_EVERY) + "×⍳⌊" + size + "÷" + std::to_string(FLOAT_EVERY)) &&
                  type("W[F]←W[F]+0.25") && type("V←⌽W");
        if (!ok) return false;
        w_.resize(n);
        v_.resize(n);
        for (uint64_t j = 0; j < n; ++j) w_[j] = pair_of(j);
        for (uint64_t j = 0; j < n; ++j) v_[j] = w_[n - 1 - j];
        n_ = n;
        return true;
    }

    const std::vector<Pair>& w() const { return w_; }
    const std::vector<Pair>& v() const { return v_; }

private:
    uint64_t n_ = 0;
    std::vector<Pair> w_, v_;
};

PairSession& session() {
    static PairSession* s = new PairSession;
    return *s;
}

enum class PairSearch { INDEX_OF, MEMBER, UNIQUE };

void tolerant_search(benchmark::State& state, PairSearch search, const char* ct_text, double ct) {
    uint64_t n = uint64_t(state.range(0));
    PairSession& s = session();
    if (!s.prepare(n) || !s.type(std::string("⎕CT←") + ct_text)) {
        state.SkipWithError("the data could not be made");
        return;
    }
    const char* line = search == PairSearch::INDEX_OF ? "X←W⍳V" : search == PairSearch::MEMBER ? "X←V∊W" : "X←∪V";
    PlainSearch plain;
    std::vector<uint64_t> answers(n);
    bool ok = true;
    compare_with_plain(
        state, n, [&] { ok = s.type(line) && ok; },
        [&] {
            const std::vector<Pair>& searched = search == PairSearch::UNIQUE ? s.v() : s.w();
            plain.open(searched, ct);
            for (uint64_t j = 0; j < n; ++j) {
                uint64_t p = plain.first(s.v()[j]);
                answers[j] = search == PairSearch::INDEX_OF ? (p == NONE ? n : p)
                             : search == PairSearch::MEMBER ? uint64_t(p != NONE)
                                                            : uint64_t(p == j);
            }
            benchmark::DoNotOptimize(answers.data());
        });
    if (!ok) state.SkipWithError("the line failed");
}

const bool registered = [] {
    const std::pair<PairSearch, const char*> searches[] = {{PairSearch::INDEX_OF, "index_of_"},
                                                           {PairSearch::MEMBER, "member_"},
                                                           {PairSearch::UNIQUE, "unique_"}};
    struct Tolerance {
        const char* text;
        const char* name;
        double ct;
    };
    const Tolerance tolerances[] = {{"1E¯5", "ct1e-5", 1E-5}, {"1E¯3", "ct1e-3", 1E-3}, {"0.1", "ct0.1", 0.1}};
    for (const auto& entry : searches)
        for (const Tolerance& t : tolerances)
            for (int64_t n : {1'000, 10'000, 100'000}) {
                PairSearch search = entry.first;
                Tolerance tolerance = t;
                std::string name = std::string("tolerant_") + entry.second + "pairs_floats_" + t.name;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [=](benchmark::State& st) {
                                                 tolerant_search(st, search, tolerance.text, tolerance.ct);
                                             })
                    ->Arg(n)
                    ->Iterations(n <= 1'000 ? 50 : n <= 10'000 ? 10 : 2)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace
