// The symbol table at 1E3, 1E4 and 3E4 names, in a table of 2,000 entries
// more (at most 32,022), short names and long ones: 1,000 further names are looked up
// while absent, made, found and given back, beside a plain C++ hash map of
// the same names doing the same.  The time per name should not grow with
// the table: the ratio (engine ÷ plain) should stay level as n climbs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "engine/runtime/shared_values.h"
#include "engine/runtime/symbols.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(64) << 20;
constexpr int64_t NAMES_TIMED = 1000;

// Names that all begin with A, so that they share one first letter;
// `long_names` makes them longer than a packed name.
std::vector<std::vector<uint8_t>> make_names(int64_t first, int64_t count, bool long_names) {
    std::vector<std::vector<uint8_t>> names;
    for (int64_t i = first; i < first + count; ++i)
        names.push_back(utf8_to_apl((long_names ? "ALONGNAME" : "A") + std::to_string(i)));
    return names;
}

// A session whose workspace the benchmark reaches directly.
class NameSession : public TypingSession {
public:
    using TypingSession::TypingSession;
    Workspace* workspace() const { return ws_; }
};

void symbol_table_names(benchmark::State& state) {
    int64_t n = state.range(0);
    bool long_names = state.range(1) != 0;
    NameSession session(WORKSPACE_BYTES);
    int64_t entries = std::min<int64_t>(n + 2000, 32022);
    if (!session.type(")SYMBOLS " + std::to_string(entries))) {
        state.SkipWithError("set-up failed");
        return;
    }
    Workspace* ws = session.workspace();
    std::vector<std::vector<uint8_t>> present = make_names(0, n, long_names);
    std::vector<std::vector<uint8_t>> timed = make_names(n, NAMES_TIMED, long_names);
    for (const std::vector<uint8_t>& name : present) find_or_add_symbol(name.data(), unsigned(name.size()), ws);

    std::unordered_map<std::string, uint64_t> plain;
    for (const std::vector<uint8_t>& name : present) plain.emplace(std::string(name.begin(), name.end()), plain.size());
    std::vector<std::string> plain_timed;
    for (const std::vector<uint8_t>& name : timed) plain_timed.emplace_back(name.begin(), name.end());

    std::vector<uint64_t> made(timed.size());
    uint64_t found = 0;
    compare_with_plain(
        state, uint64_t(NAMES_TIMED),
        [&] {
            for (const std::vector<uint8_t>& name : timed) {
                put_name_in_buffer(name.data(), unsigned(name.size()), ws);
                found += lookup_symbol(unsigned(name.size()), ws).absent;
            }
            for (size_t i = 0; i < timed.size(); ++i)
                made[i] = find_or_add_symbol(timed[i].data(), unsigned(timed[i].size()), ws);
            for (const std::vector<uint8_t>& name : timed) found += find_or_add_symbol(name.data(), unsigned(name.size()), ws);
            for (uint64_t pos : made) release_shared_value(pos, ws);
            benchmark::DoNotOptimize(found);
        },
        [&] {
            for (const std::string& name : plain_timed) found += plain.count(name) == 0;
            for (const std::string& name : plain_timed) plain.emplace(name, plain.size());
            for (const std::string& name : plain_timed) found += plain.find(name)->second;
            for (const std::string& name : plain_timed) plain.erase(name);
            benchmark::DoNotOptimize(found);
        });
}

BENCHMARK(symbol_table_names)
    ->ArgsProduct({{1000, 10000, 30000}, {0, 1}})
    ->ArgNames({"names", "long"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
