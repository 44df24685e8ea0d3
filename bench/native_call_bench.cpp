// Cost of calling outside the workspace: a :For loop calling a C library
// function declared with ⎕NA beside a plain loop making the same calls
// through a pointer, and the result area a plug-in call gets (as large as
// the free workspace, zeroed) with a small record written into it beside
// the same done with calloc.  The argument is the size in MB of the
// workspace or the area: the time per call must not grow with it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "engine/objects/plugin_records.h"

namespace {

constexpr int64_t CALLS = 10000;

// Points the library search at the folder of the C library, whose file
// name it returns (empty when it is not known).
std::string c_library_in_search_path() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&::labs), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    ::setenv("KOVA_LIBPATH", path.substr(0, slash).c_str(), 1);
    return path.substr(slash + 1);
}

void BM_NativeCallLoop(benchmark::State& state) {
    std::string library = c_library_in_search_path();
    TypingSession session(uint64_t(state.range(0)) << 20);
    bool defined = !library.empty() && session.type("'Abs' ⎕NA '↓I8 " + library + "|labs I8'");
    for (const char* line : {"∇R←F N;I", "R←0", ":For I :In ⍳N", "R←Abs-I", ":EndFor", "∇"})
        defined = defined && session.type(line);
    if (!defined) {
        state.SkipWithError("the native function could not be declared");
        return;
    }
    long (*volatile call)(long) = &::labs;
    compare_with_plain(
        state, 0,
        [&] {
            if (!session.type("X←F " + std::to_string(CALLS))) state.SkipWithError("F failed");
        },
        [&] {
            long r = 0;
            for (long i = 1; i <= CALLS; ++i) r = call(-i);
            benchmark::DoNotOptimize(r);
        });
    state.counters["calls/s"] = benchmark::Counter(double(CALLS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NativeCallLoop)->Arg(16)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int64_t AREAS = 100;

void BM_PluginResultArea(benchmark::State& state) {
    uint64_t bytes = uint64_t(state.range(0)) << 20;
    compare_with_plain(
        state, 0,
        [&] {
            for (int64_t i = 0; i < AREAS; ++i) {
                RecordBuffer area(bytes);
                write_record_header(area.bytes(), WSOBJ_INTEGER, {1}, 8);
                benchmark::DoNotOptimize(area.bytes());
            }
        },
        [&] {
            for (int64_t i = 0; i < AREAS; ++i) {
                auto* area = static_cast<uint8_t*>(std::calloc(bytes, 1));
                if (!area) return;
                write_record_header(area, WSOBJ_INTEGER, {1}, 8);
                benchmark::DoNotOptimize(area);
                std::free(area);
            }
        });
    state.counters["areas/s"] = benchmark::Counter(double(AREAS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PluginResultArea)->Arg(16)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
