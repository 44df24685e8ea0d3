// The heap's stress modes, for test builds (the CMake option
// KOVA_HEAP_STRESS): chosen when the program starts by the environment
// variable KOVA_HEAP_STRESS, or by a unit test through set_heap_stress.
//
//   move          every allocation first moves every block of the heap, so
//                 that an offset held across an allocation in a place the
//                 compactor does not rewrite is stale every time
//   move-every:K:P  the allocations numbered P, P + K, P + 2K, … (counted
//                 from 0, armed or not) move every block: a Kth of the
//                 cost, and over the K phases every allocation once
//   fail:N        the Nth allocation raises WS FULL, once
//   fail-every:K  every Kth allocation raises WS FULL
//   count         nothing but counting the allocations
//
// An allocation is a call of alloc_block or alloc_reused_block (the short
// roads of take_small_block give way to alloc_reused_block in every mode).
// The failing modes count only while the session loop runs (an armed
// stretch, HeapStressArmed), so that the workspace a program or a test lays
// out before it takes lines never fails.  When KOVA_HEAP_STRESS_REPORT
// names a file, the counts are written there as the program ends:
//   allocations A
//   failures F
//   moves M
// (A counts the armed allocations, M the allocations that moved the heap).
// The phase P of move-every is chosen by the runs: the transcript runner
// turns it with the transcript and the day, so that from run to run a
// compaction falls at every allocation of every transcript.
//
// Without the option the modes are not compiled and every routine here is
// an empty inline one, so that the released program pays nothing.
#pragma once

#include <cstdint>

struct Workspace;

enum HeapStressMode : uint8_t {
    HEAP_STRESS_OFF,
    HEAP_STRESS_MOVE,
    HEAP_STRESS_MOVE_EVERY,
    HEAP_STRESS_FAIL_AT,
    HEAP_STRESS_FAIL_EVERY,
    HEAP_STRESS_COUNT,
};

#ifdef KOVA_HEAP_STRESS

struct HeapStressCounts {
    uint64_t allocations;  // armed allocations counted
    uint64_t failures;     // WS FULL raised by the failing modes
    uint64_t moves;        // allocations that moved every block
};

// Chooses a mode; `n` is N or K of the failing modes and K of
// move-every, `phase` its P.  The counts start again from 0.
void set_heap_stress(HeapStressMode mode, uint64_t n = 0, uint64_t phase = 0);
HeapStressMode heap_stress_mode();
HeapStressCounts heap_stress_counts();
// Called by every allocation before it takes its block: moves every block,
// or raises WS FULL, as the mode says.
void heap_stress_point(Workspace* ws);
// Whether the short roads that take a block without a call (and without
// counting) must give way to the allocation routines.
bool heap_stress_takes_slow_road();

// Counts and fails allocations while it lives (stretches nest).
class HeapStressArmed {
public:
    HeapStressArmed();
    ~HeapStressArmed();
    HeapStressArmed(const HeapStressArmed&) = delete;
    HeapStressArmed& operator=(const HeapStressArmed&) = delete;
};

// While it lives the modes neither move nor fail an allocation: for a
// routine that made room above the heap top and keeps what it wrote there
// (monadic format's captured characters) until the allocation that takes
// that room, which can then neither compact nor run out.
class HeapStressStill {
public:
    HeapStressStill();
    ~HeapStressStill();
    HeapStressStill(const HeapStressStill&) = delete;
    HeapStressStill& operator=(const HeapStressStill&) = delete;
};

#else

inline void heap_stress_point(Workspace*) {}
class HeapStressStill {
public:
    HeapStressStill() {}
};
inline constexpr bool heap_stress_takes_slow_road() { return false; }
class HeapStressArmed {
public:
    HeapStressArmed() {}
};

#endif
