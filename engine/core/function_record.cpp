// The line index of defined functions: the offsets of one function's line
// records in line order, so that running a function reaches a line by its
// number instead of walking the chain from the header.  One index is kept,
// for the function last asked about in the workspace last asked about; it
// is rebuilt from the chain whenever the heap's line-chain generation moved
// on (blocks moved, a line or header freed, a chain relinked).
#include "engine/core/function_record.h"

#include <vector>

namespace {

struct LineIndex {
    const Workspace* ws = nullptr;
    uint64_t header = 0;
    uint64_t generation = 0;
    std::vector<uint64_t> records;  // records[n]: line n, the header first
};

thread_local LineIndex line_index;

}  // namespace

void set_next_line_record(Workspace* ws, uint64_t r, uint64_t next) {
    ws_store<uint64_t>(ws, r + LR_NEXT_LINE, next);
    note_line_chains_changed();
}

uint64_t function_line_record(Workspace* ws, uint64_t h, uint64_t n) {
    if (h == 0) return 0;
    LineIndex& index = line_index;
    uint64_t generation = line_chain_generation();
    if (index.ws != ws || index.header != h || index.generation != generation) {
        index.records.clear();
        for (uint64_t r = h; r != 0; r = next_line_record(ws, r)) index.records.push_back(r);
        index.ws = ws;
        index.header = h;
        index.generation = generation;
    }
    return n < index.records.size() ? index.records[n] : 0;
}
