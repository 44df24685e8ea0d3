// Values crossing the .NET bridge, through its entry points as the engine
// calls them: a managed double[], int[] and string of 1,000,000 elements
// converted into a result area (Unbox), beside a plain copy of the same
// bytes (and, for the string, the same character translation loop); and a
// float vector of 1,000,000 elements passed to a managed method, beside a
// plain loop over the same numbers.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/plugin_abi.h"
#include "tests/wsobj_records.h"

namespace {

using namespace wsobj_test;
using L = Wsobj64;
using R = Records<L>;
using Bytes = R::Bytes;

// Elements in each value that crosses the bridge, and the items counted per iteration, so the
// items per second of every benchmark here can be compared directly.
constexpr int64_t COUNT = 1000000;
// Eight bytes for each element, the widest case being doubles, and 4096 more for what surrounds
// them: 8,004,096 bytes in all.
constexpr int64_t AREA_BYTES = COUNT * 8 + 4096;

// The bridge's entry points and the buffers its calls share. A non-null `open` also means that the
// bridge is usable, so a benchmark tests it before touching the other pointers or `arch`.
struct Bridge {
    KOVAObj_Open_fn open = nullptr;
    KOVAObj_New_fn make = nullptr;
    KOVAObj_ObjectQuery_fn unbox = nullptr;
    KOVAObj_Call_fn call = nullptr;
    void* arch = nullptr;
    std::vector<uint8_t> area = std::vector<uint8_t>(AREA_BYTES);
    char message[KOVA_MESSAGE_BYTES] = {};

    Bridge() {
        // The library stays loaded for the life of the process, since the function pointers taken
        // from it are kept.
        void* library = dlopen(KOVA_NET_BRIDGE, RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        open = reinterpret_cast<KOVAObj_Open_fn>(dlsym(library, "KOVAObj_Open"));
        make = reinterpret_cast<KOVAObj_New_fn>(dlsym(library, "KOVAObj_New"));
        unbox = reinterpret_cast<KOVAObj_ObjectQuery_fn>(dlsym(library, "KOVAObj_Unbox"));
        call = reinterpret_cast<KOVAObj_Call_fn>(dlsym(library, "KOVAObj_Call"));
        int version = 0;
        // A library that loads but reports failure ends in the same state as one that did not
        // load: `open` is null and the benchmarks skip.
        if (open(&arch, &version) != 0) open = nullptr;
    }
    // A new managed object from the class name and constructor arguments.
    void* object(std::vector<Bytes> items) {
        Bytes args = R::nested(items);
        void* handle = nullptr;
        make(arch, &handle, reinterpret_cast<wsobj*>(args.data()), &PROCS, message);
        return handle;
    }
    // Returns 0 on success; otherwise the callers show `message` as the reason for stopping. Each
    // call writes to the same area, so a result lasts only until the next one.
    int unbox_into_area(void* handle) {
        return unbox(arch, handle, 0, reinterpret_cast<wsobj*>(area.data()), AREA_BYTES, &PROCS, message);
    }
};

// Built at the first call, which the benchmarks make before their timed loop, so loading and
// opening the bridge is never part of a measurement.
Bridge& bridge() {
    static Bridge b;
    return b;
}

void unbox_array(benchmark::State& state, const char* type) {
    Bridge& b = bridge();
    if (!b.open) return state.SkipWithError("the .NET bridge did not open");
    // The array is made once, with COUNT as the constructor's length argument, so the loop times
    // the conversion alone and not the allocation of the managed array.
    void* array = b.object({R::text(type), R::integers({COUNT}, {})});
    for (auto _ : state) {
        if (b.unbox_into_area(array) != 0) return state.SkipWithError(b.message);
        benchmark::DoNotOptimize(b.area.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_NetDoubleArrayToApl(benchmark::State& state) { unbox_array(state, "System.Double[]"); }
void BM_NetInt32ArrayToApl(benchmark::State& state) { unbox_array(state, "System.Int32[]"); }

void BM_CopyOfTheSameFloats(benchmark::State& state) {
    std::vector<double> source(COUNT, 0.5);
    std::vector<uint8_t> area(AREA_BYTES);
    for (auto _ : state) {
        // The copy starts 24 bytes into the area and ends at byte 8,000,024, inside the 8,004,096
        // available.
        std::memcpy(area.data() + 24, source.data(), COUNT * 8);
        benchmark::DoNotOptimize(area.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_NetStringToApl(benchmark::State& state) {
    Bridge& b = bridge();
    if (!b.open) return state.SkipWithError("the .NET bridge did not open");
    // This is the .NET string constructor that takes a character and a repeat count, giving COUNT
    // copies of x.
    void* text = b.object({R::text("System.String"), R::chars("x", {}), R::integers({COUNT}, {})});
    for (auto _ : state) {
        if (b.unbox_into_area(text) != 0) return state.SkipWithError(b.message);
        benchmark::DoNotOptimize(b.area.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_TranslationOfTheSameText(benchmark::State& state) {
    std::u16string source(COUNT, u'x');
    std::vector<uint8_t> area(AREA_BYTES);
    for (auto _ : state) {
        // Calls the translation through the same PROCS table that the bridge is handed, one UTF-16
        // unit to one byte.
        for (int64_t i = 0; i < COUNT; ++i) area[24 + i] = uint8_t(PROCS.unicode_to_apl_char(source[i]));
        benchmark::DoNotOptimize(area.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_AplFloatsToNetMethod(benchmark::State& state) {
    Bridge& b = bridge();
    if (!b.open) return state.SkipWithError("the .NET bridge did not open");
    std::vector<double> values(COUNT, 0.5);
    // The only 2 stands last, so a search from the front must pass the 999,999 values of 0.5
    // before it matches at index 999,999.
    values.back() = 2;
    Bytes args = R::nested({R::text("System.Array.IndexOf"), R::floats(values, {uint64_t(COUNT)}), R::floats({2}, {})});
    for (auto _ : state) {
        // The call takes a mutable pointer, so each iteration passes a fresh copy of the records.
        // That copy of about 8 MB is inside the timing, and BM_SearchOfTheSameFloats copies its
        // vector in the loop for the same reason.
        Bytes copy = args;
        if (b.call(b.arch, reinterpret_cast<wsobj*>(copy.data()), reinterpret_cast<wsobj*>(b.area.data()), AREA_BYTES,
                   &PROCS, b.message, 0) != 0)
            return state.SkipWithError(b.message);
        benchmark::DoNotOptimize(b.area.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_SearchOfTheSameFloats(benchmark::State& state) {
    std::vector<double> values(COUNT, 0.5);
    values.back() = 2;
    for (auto _ : state) {
        std::vector<double> copy = values;
        benchmark::DoNotOptimize(std::find(copy.begin(), copy.end(), 2.0));
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}

// No ratio is computed here: each plain loop is registered after the bridge benchmarks it stands
// beside, and their rows are compared by eye.
BENCHMARK(BM_NetDoubleArrayToApl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetInt32ArrayToApl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfTheSameFloats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetStringToApl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslationOfTheSameText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AplFloatsToNetMethod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOfTheSameFloats)->Unit(benchmark::kMillisecond);

}  // namespace
