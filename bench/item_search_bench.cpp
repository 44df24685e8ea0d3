// Searches over nested arguments whose items are pairs of integers or
// short words: W⍳V, V∊W and ∪V with W the N rows of an N×2 matrix (or of
// an N×6 character matrix) enclosed and V items of W picked by index, at
// 1E4, 1E5 and 1E6 items, typed as lines (the result assigned to a
// variable).  "ordered" holds the pairs 1 2, 3 4, ... with V the items of
// W reversed; "random" holds pairs of random integers and "words" words of
// six random letters, with V picked at random, repeats included.  Beside
// each, a plain C++ loop does the same look-ups over the same pairs (a
// word's six bytes in the first of a pair) in an open-addressing table
// with linear probes that holds each pair and its first position.
// "dates" holds triples of integers that read as dates (a year from 1900
// to 2099, a month and a day), with V picked at random; the plain loop
// keys each as the pair of the year and the month and day in one.
// "flags" holds vectors of 16 random Booleans; the plain loop keys each as
// the pair of their bits and 0.
// "scalars" holds random integer scalars, the first column of the random
// pairs, with a short word for the last item so that W and V stay nested
// (V always picks it); the plain loop keys each scalar as a pair with 0
// and the word as a pair no scalar makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(1536) << 20;
constexpr uint64_t NONE = ~uint64_t(0);
constexpr uint64_t WORD_LETTERS = 6;
constexpr uint64_t FLAG_COUNT = 16;

enum class ItemKind { ORDERED, RANDOM, WORDS, DATES, FLAGS, SCALARS };

// A workspace holding M (N×2 integers, N×3 for dates, N×16 Booleans for flags), K (indices into its rows), W←⊂[2]M
// and V←W[K] for the current size and kind.
class ItemSession : public TypingSession {
public:
    ItemSession() : TypingSession(WORKSPACE_BYTES) {}

    bool prepare(uint64_t n, ItemKind kind) {
        if (n == n_ && kind == kind_) return true;
        n_ = 0;
        std::string size = std::to_string(n);
        bool scalars = kind == ItemKind::SCALARS;
        std::string make = kind == ItemKind::ORDERED ? "M←" + size + " 2⍴⍳2×" + size
                           : kind == ItemKind::WORDS ? "M←⎕A[?" + size + " " + std::to_string(WORD_LETTERS) + "⍴26]"
                           : kind == ItemKind::DATES ? "M←(1899 0 0)+[2]?" + size + " 3⍴200 12 28"
                           : kind == ItemKind::FLAGS ? "M←1=?" + size + " " + std::to_string(FLAG_COUNT) + "⍴2"
                                                     : "M←" + size + " 2⍴?(2×" + size + ")⍴1E9";
        std::string pick = kind == ItemKind::ORDERED ? "K←⌽⍳" + size
                           : scalars                 ? "K←" + size + ",?(" + size + "-1)⍴" + size
                                                     : "K←?" + size + "⍴" + size;
        bool ok = type("⎕RL←16807") && type("⎕IO←1") && type("X←0") && type(make) && type(pick) &&
                  type(scalars ? "W←(¯1↓M[;1]),⊂'ab'" : "W←⊂[2]M") && type("V←W[K]");
        if (!ok) return false;
        const int64_t* k = data<int64_t>("K");
        if (kind == ItemKind::WORDS) {
            const uint8_t* m = data<uint8_t>("M");
            pairs_.assign(2 * n, 0);
            for (uint64_t i = 0; i < n; ++i) std::memcpy(&pairs_[2 * i], m + WORD_LETTERS * i, WORD_LETTERS);
        } else if (kind == ItemKind::FLAGS) {
            // A Boolean matrix's rows of 16 lie in successive pairs of bytes.
            const uint8_t* m = data<uint8_t>("M");
            pairs_.assign(2 * n, 0);
            for (uint64_t i = 0; i < n; ++i) pairs_[2 * i] = int64_t(m[2 * i]) << 8 | m[2 * i + 1];
        } else if (kind == ItemKind::DATES) {
            const int64_t* m = data<int64_t>("M");
            pairs_.assign(2 * n, 0);
            for (uint64_t i = 0; i < n; ++i) {
                pairs_[2 * i] = m[3 * i];
                pairs_[2 * i + 1] = m[3 * i + 1] << 8 | m[3 * i + 2];
            }
        } else if (scalars) {
            const int64_t* m = data<int64_t>("M");
            pairs_.assign(2 * n, 0);
            for (uint64_t i = 0; i + 1 < n; ++i) pairs_[2 * i] = m[2 * i];
            pairs_[2 * n - 1] = 1;
        } else {
            const int64_t* m = data<int64_t>("M");
            pairs_.assign(m, m + 2 * n);
        }
        picks_.resize(n);
        for (uint64_t i = 0; i < n; ++i) picks_[i] = uint64_t(k[i] - 1);
        n_ = n;
        kind_ = kind;
        return true;
    }

    // Row i of M.
    const int64_t* pair(uint64_t i) const { return &pairs_[2 * i]; }
    // The row of M that item j of V holds.
    uint64_t pick(uint64_t j) const { return picks_[j]; }

private:
    template <class T>
    const T* data(const char* name) {
        std::vector<uint8_t> text = utf8_to_apl(name);
        return reinterpret_cast<const T*>(
            array_data(ws_, symbol_at(ws_, find_or_add_symbol(text.data(), unsigned(text.size()), ws_)).value));
    }

    uint64_t n_ = 0;
    ItemKind kind_ = ItemKind::ORDERED;
    std::vector<int64_t> pairs_;
    std::vector<uint64_t> picks_;
};

ItemSession& session() {
    static ItemSession* s = new ItemSession;
    return *s;
}

// Pairs with the position they were first entered at.
class PairTable {
public:
    void open(uint64_t count) {
        unsigned bits = std::max(4u, unsigned(std::bit_width(2 * count - 1)));
        shift_ = 64 - bits;
        mask_ = (uint64_t(1) << bits) - 1;
        slots_.assign(mask_ + 1, Slot{0, 0, NONE});
    }
    // The position of the pair p, entering it at `position` when absent.
    uint64_t enter(const int64_t* p, uint64_t position) {
        Slot& s = slots_[find(p)];
        if (s.position == NONE) s = Slot{p[0], p[1], position};
        return s.position;
    }
    // The position of the pair p, or NONE.
    uint64_t position(const int64_t* p) const { return slots_[find(p)].position; }

private:
    struct Slot {
        int64_t a, b;
        uint64_t position;
    };
    uint64_t find(const int64_t* p) const {
        uint64_t h = (uint64_t(p[0]) * 0x9E3779B97F4A7C15 ^ uint64_t(p[1])) * 0xD6E8FEB86659FD93;
        uint64_t s = h >> shift_;
        while (slots_[s].position != NONE && (slots_[s].a != p[0] || slots_[s].b != p[1])) s = (s + 1) & mask_;
        return s;
    }
    std::vector<Slot> slots_;
    uint64_t mask_ = 0;
    unsigned shift_ = 0;
};

enum class ItemSearch { INDEX_OF, MEMBER, UNIQUE };

void item_search(benchmark::State& state, ItemSearch search, ItemKind kind) {
    uint64_t n = uint64_t(state.range(0));
    ItemSession& s = session();
    if (!s.prepare(n, kind)) {
        state.SkipWithError("the data could not be made");
        return;
    }
    const char* line = search == ItemSearch::INDEX_OF ? "X←W⍳V" : search == ItemSearch::MEMBER ? "X←V∊W" : "X←∪V";
    PairTable table;
    std::vector<int64_t> positions(n);
    std::vector<uint64_t> bits(n / 64 + 1);
    std::vector<int64_t> kept;
    bool ok = true;
    compare_with_plain(
        state, n, [&] { ok = s.type(line) && ok; },
        [&] {
            table.open(n);
            if (search == ItemSearch::UNIQUE) {
                kept.clear();
                for (uint64_t j = 0; j < n; ++j) {
                    const int64_t* p = s.pair(s.pick(j));
                    if (table.enter(p, j) == j) kept.insert(kept.end(), p, p + 2);
                }
                benchmark::DoNotOptimize(kept.data());
                return;
            }
            for (uint64_t i = 0; i < n; ++i) table.enter(s.pair(i), i);
            if (search == ItemSearch::INDEX_OF) {
                for (uint64_t j = 0; j < n; ++j) {
                    uint64_t p = table.position(s.pair(s.pick(j)));
                    positions[j] = 1 + int64_t(p == NONE ? n : p);
                }
                benchmark::DoNotOptimize(positions.data());
                return;
            }
            std::fill(bits.begin(), bits.end(), 0);
            for (uint64_t j = 0; j < n; ++j)
                bits[j / 64] |= uint64_t(table.position(s.pair(s.pick(j))) != NONE) << (63 - j % 64);
            benchmark::DoNotOptimize(bits.data());
        });
    if (!ok) state.SkipWithError("the line failed");
}

const bool registered = [] {
    const std::pair<ItemSearch, const char*> searches[] = {
        {ItemSearch::INDEX_OF, "index_of_"}, {ItemSearch::MEMBER, "member_"}, {ItemSearch::UNIQUE, "unique_"}};
    const std::pair<ItemKind, const char*> kinds[] = {
        {ItemKind::ORDERED, "pairs_ordered"}, {ItemKind::RANDOM, "pairs_random"}, {ItemKind::WORDS, "words_random"},
        {ItemKind::DATES, "dates_random"},     {ItemKind::FLAGS, "flags_random"},
        {ItemKind::SCALARS, "scalars_random"}};
    for (const auto& entry : searches)
        for (const auto& [kind, kind_name] : kinds)
            for (int64_t n : {10'000, 100'000, 1'000'000}) {
                ItemSearch search = entry.first;
                ItemKind k = kind;
                benchmark::RegisterBenchmark((entry.second + std::string(kind_name)).c_str(),
                                             [=](benchmark::State& st) { item_search(st, search, k); })
                    ->Arg(n)
                    ->Iterations(n <= 10'000 ? 200 : n <= 100'000 ? 20 : 4)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace
