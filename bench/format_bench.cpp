// Cost of formatting numbers into columns: dyadic ⍕ with a width and
// precision, and ⎕FMT with an F phrase, of a 100000 by 5 float matrix,
// each beside snprintf writing the same fields ("%10.2f") in a plain C++
// loop.  The lines are typed into a session (the assignment keeps the
// result from being shown); every benchmark reports its time and the
// counters plain_ms (the snprintf loop) and ratio (engine ÷ loop).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(256) << 20;
constexpr uint64_t ROWS = 100000;
constexpr uint64_t COLUMNS = 5;
constexpr int FIELD_WIDTH = 10;

class Session : public TypingSession {
public:
    Session() : TypingSession(WORKSPACE_BYTES) {
        ok_ = type("M←100000 5⍴(⍳500000)÷7");
        const double* data = reinterpret_cast<const double*>(array_data(ws_, value_of("M")));
        values_.assign(data, data + ROWS * COLUMNS);
    }

    bool ok() const { return ok_; }
    const std::vector<double>& values() const { return values_; }

private:
    uint64_t value_of(const char* name) {
        std::vector<uint8_t> text = utf8_to_apl(name);
        return symbol_at(ws_, find_or_add_symbol(text.data(), unsigned(text.size()), ws_)).value;
    }

    bool ok_;
    std::vector<double> values_;
};

Session& session() {
    static Session* s = new Session;
    return *s;
}

void format_line(benchmark::State& state, const char* line) {
    Session& s = session();
    if (!s.ok()) {
        state.SkipWithError("the matrix could not be made");
        return;
    }
    std::vector<char> text(ROWS * COLUMNS * FIELD_WIDTH + 1);
    bool done = true;
    compare_with_plain(
        state, ROWS * COLUMNS, [&] { done = done && s.type(line); },
        [&] {
            char* at = text.data();
            for (double v : s.values()) at += std::snprintf(at, FIELD_WIDTH + 1, "%10.2f", v);
            benchmark::DoNotOptimize(text.data());
        });
    if (!done) state.SkipWithError("the line failed");
}

void format_width_precision(benchmark::State& state) { format_line(state, "R←10 2⍕M"); }
void fmt_fixed_phrase(benchmark::State& state) { format_line(state, "R←'F10.2' ⎕FMT M"); }

}  // namespace

BENCHMARK(format_width_precision)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fmt_fixed_phrase)->UseManualTime()->Unit(benchmark::kMillisecond);
