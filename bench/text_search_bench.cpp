// ⎕SS's plain search (Boyer-Moore-Horspool over APL characters) beside the
// C library's memmem, each finding a string placed at the end of 100 MB of
// text that holds many near misses.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "common/textforms/string_search.h"

namespace {

constexpr size_t TEXT_BYTES = 100u << 20;

const std::string& haystack() {
    static const std::string text = [] {
        std::string t(TEXT_BYTES, ' ');
        std::mt19937 random(7);
        for (char& c : t) c = char(225 + random() % 26);  // the APL code's small letters
        return t;
    }();
    return text;
}

std::string needle(size_t length) {
    std::string n(length, char(225));
    for (size_t i = 0; i < length; ++i) n[i] = char(225 + (i * 7) % 26);
    return n;
}

// The text with the needle at its end.
std::string text_with(const std::string& n) {
    std::string t = haystack();
    t.replace(t.size() - n.size(), n.size(), n);
    return t;
}

void BM_PlainSearch(benchmark::State& state) {
    std::string n = needle(size_t(state.range(0)));
    std::string t = text_with(n);
    textforms::PlainSearcher searcher(n, false, t.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(t.data());
    for (auto _ : state) benchmark::DoNotOptimize(searcher.find(p, t.size(), 0, t.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}

void BM_Memmem(benchmark::State& state) {
    std::string n = needle(size_t(state.range(0)));
    std::string t = text_with(n);
    for (auto _ : state) benchmark::DoNotOptimize(memmem(t.data(), t.size(), n.data(), n.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}

BENCHMARK(BM_PlainSearch)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memmem)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
