// The heap's small blocks, as a loop makes and frees scalars: blocks taken
// from and given back to the list of their size while other holes wait,
// beside a plain pool of nodes of one size on a free list.
#include "bench/bench_support.h"

namespace {

constexpr uint64_t SCALAR_DATA_BYTES = 12;
constexpr uint64_t PAIRS = 1000000;

class HeapSession : public TypingSession {
public:
    HeapSession() : TypingSession(uint64_t(16) << 20) {
        // Three holes below live blocks, so that a pair of blocks taken
        // leaves one, and the pair freed waits on its list instead of
        // lowering the heap top.
        for (int i = 0; i < 3; ++i) {
            uint64_t hole = alloc_block(SCALAR_DATA_BYTES, ws_);
            alloc_block(SCALAR_DATA_BYTES, ws_);
            free_block(hole, ws_);
        }
    }
    Workspace* ws() { return ws_; }
};

void BM_HeapSmallBlockPairs(benchmark::State& state) {
    HeapSession session;
    Workspace* ws = session.ws();
    // The plain pool: 32-byte nodes (a link word, a header word and the
    // data), the free list linked through their first word.
    std::vector<uint64_t> pool(4 * 4, 0);
    uint64_t free_head = 0;
    for (uint64_t n = 1; n < 4; ++n) {
        pool[4 * n] = free_head;
        free_head = 4 * n;
    }
    uint64_t checksum = 0;
    compare_with_plain(
        state, PAIRS,
        [&] {
            for (uint64_t i = 0; i < PAIRS; ++i) {
                uint64_t a = alloc_small_reused_block(SCALAR_DATA_BYTES, ws);
                uint64_t b = alloc_small_reused_block(SCALAR_DATA_BYTES, ws);
                ws_store<uint64_t>(ws, a + BLOCK_DATA, i);
                ws_store<uint64_t>(ws, b + BLOCK_DATA, i);
                free_value_block(b, ws);
                free_value_block(a, ws);
            }
            benchmark::DoNotOptimize(ws->freed_bytes);
        },
        [&] {
            for (uint64_t i = 0; i < PAIRS; ++i) {
                uint64_t a = free_head;
                free_head = pool[a];
                uint64_t b = free_head;
                free_head = pool[b];
                pool[a + 1] = 24;
                pool[b + 1] = 24;
                pool[a + 2] = i;
                pool[b + 2] = i;
                pool[b] = free_head;
                free_head = b;
                pool[a] = free_head;
                free_head = a;
            }
            checksum += free_head;
            benchmark::DoNotOptimize(checksum);
        });
}
BENCHMARK(BM_HeapSmallBlockPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
