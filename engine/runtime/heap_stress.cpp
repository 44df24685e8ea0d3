// The heap's stress modes (heap_stress.h).
#include "engine/runtime/heap_stress.h"

#ifdef KOVA_HEAP_STRESS

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"

namespace {

constexpr const char* MODE_VARIABLE = "KOVA_HEAP_STRESS";
constexpr const char* REPORT_VARIABLE = "KOVA_HEAP_STRESS_REPORT";

// One set for the process: the stress runs drive one interpreter at a time.
struct HeapStress {
    HeapStressMode mode = HEAP_STRESS_OFF;
    uint64_t n = 0;
    uint64_t phase = 0;
    uint64_t seen = 0;  // allocations of move-every, armed or not
    int armed = 0;
    int still = 0;
    HeapStressCounts counts{};
};
HeapStress stress;

void write_report() {
    const char* path = std::getenv(REPORT_VARIABLE);
    if (path == nullptr || *path == 0) return;
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "allocations %llu\nfailures %llu\nmoves %llu\n",
                     static_cast<unsigned long long>(stress.counts.allocations),
                     static_cast<unsigned long long>(stress.counts.failures),
                     static_cast<unsigned long long>(stress.counts.moves));
        std::fclose(f);
    }
}

// The number after `prefix` in `text`, or 0 when text does not start so.
uint64_t number_after(const char* text, const char* prefix) {
    size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0) return 0;
    char* end = nullptr;
    unsigned long long n = std::strtoull(text + length, &end, 10);
    return end != text + length && *end == 0 ? n : 0;
}

// K and P of "move-every:K:P" in `text` (P may be left out: 0); false
// when text is no such mode or K is 0 or P not below K.
bool move_every_after(const char* text, uint64_t& k, uint64_t& p) {
    constexpr const char* PREFIX = "move-every:";
    size_t length = std::strlen(PREFIX);
    if (std::strncmp(text, PREFIX, length) != 0) return false;
    char* end = nullptr;
    k = std::strtoull(text + length, &end, 10);
    if (end == text + length) return false;
    p = 0;
    if (*end == ':') {
        const char* from = end + 1;
        p = std::strtoull(from, &end, 10);
        if (end == from) return false;
    }
    return *end == 0 && k != 0 && p < k;
}

// Reads the mode from the environment as the program loads; a value it
// does not know stops the program, so that a mistyped run does not pass
// unstressed.
struct ModeFromEnvironment {
    ModeFromEnvironment() {
        const char* text = std::getenv(MODE_VARIABLE);
        if (text == nullptr || *text == 0) return;
        uint64_t n, phase;
        if (std::strcmp(text, "move") == 0) {
            set_heap_stress(HEAP_STRESS_MOVE);
        } else if (move_every_after(text, n, phase)) {
            set_heap_stress(HEAP_STRESS_MOVE_EVERY, n, phase);
        } else if (std::strcmp(text, "count") == 0) {
            set_heap_stress(HEAP_STRESS_COUNT);
        } else if ((n = number_after(text, "fail:")) != 0) {
            set_heap_stress(HEAP_STRESS_FAIL_AT, n);
        } else if ((n = number_after(text, "fail-every:")) != 0) {
            set_heap_stress(HEAP_STRESS_FAIL_EVERY, n);
        } else {
            std::fprintf(stderr, "%s: unknown mode '%s' (move, move-every:K:P, count, fail:N, fail-every:K)\n", MODE_VARIABLE, text);
            std::exit(2);
        }
        std::atexit(write_report);
    }
};
ModeFromEnvironment mode_from_environment;

}  // namespace

void set_heap_stress(HeapStressMode mode, uint64_t n, uint64_t phase) {
    stress.mode = mode;
    stress.n = n;
    stress.phase = phase;
    stress.seen = 0;
    stress.counts = {};
}

HeapStressMode heap_stress_mode() { return stress.mode; }

HeapStressCounts heap_stress_counts() { return stress.counts; }

bool heap_stress_takes_slow_road() { return stress.mode != HEAP_STRESS_OFF; }

void heap_stress_point(Workspace* ws) {
    if (stress.mode == HEAP_STRESS_OFF || stress.still) return;
    if (stress.mode == HEAP_STRESS_MOVE ||
        (stress.mode == HEAP_STRESS_MOVE_EVERY && stress.seen++ % stress.n == stress.phase)) {
        if (move_every_block(ws)) ++stress.counts.moves;
        if (stress.armed) ++stress.counts.allocations;
        return;
    }
    if (stress.mode == HEAP_STRESS_MOVE_EVERY) {
        if (stress.armed) ++stress.counts.allocations;
        return;
    }
    if (!stress.armed) return;
    uint64_t count = ++stress.counts.allocations;
    bool fail = (stress.mode == HEAP_STRESS_FAIL_AT && count == stress.n) ||
                (stress.mode == HEAP_STRESS_FAIL_EVERY && count % stress.n == 0);
    if (!fail) return;
    ++stress.counts.failures;
    ws_full_error(ws);
}

HeapStressArmed::HeapStressArmed() { ++stress.armed; }

HeapStressArmed::~HeapStressArmed() { --stress.armed; }

HeapStressStill::HeapStressStill() { ++stress.still; }

HeapStressStill::~HeapStressStill() { --stress.still; }

#endif
