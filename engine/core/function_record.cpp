// The line indexes of defined functions: the offsets of one function's
// line records in line order, so that running a function reaches a line by
// its number instead of walking the chain from the header, its labels with
// their line numbers, so that a call localises them without walking the
// lines, and the names of its header, read once instead of at every call.
// A few indexes are kept, for the functions last asked about, so that a
// caller and the functions it calls keep theirs; each is rebuilt
// from the chain whenever the heap's line-chain generation moved on (blocks
// moved, a line or header freed, a chain relinked).
#include "engine/core/function_record.h"

#include <array>
#include <vector>

namespace {

struct LineIndex {
    const Workspace* ws = nullptr;
    uint64_t header = 0;
    uint64_t generation = 0;
    std::vector<uint64_t> records;     // records[n]: line n, the header first
    std::vector<FunctionLabel> labels;  // in line order
    bool names_read = false;           // whether `names` holds the header's names
    FunctionCallNames names;
};

constexpr unsigned LINE_INDEXES = 4;

struct LineIndexes {
    std::array<LineIndex, LINE_INDEXES> entries;
    unsigned last = 0;  // the entry asked about last
};


LineIndex& remember_answer(LineIndex& index) {
    line_index_detail::last_answer() = {index.ws,
                                        index.header,
                                        index.generation,
                                        index.records.data(),
                                        index.records.size(),
                                        index.labels.size(),
                                        index.records.size() > 1 ? index.records[1] : 0,
                                        &index,
                                        index.names_read ? &index.names : nullptr,
                                        index.names_read ? index.header : ~uint64_t(0)};
    return index;
}

// The index of the function whose header is `h` from the entries, built
// when none holds it as the chains stand now (in place of the entry after
// the last used).
[[gnu::noinline]] LineIndex& find_line_index(Workspace* ws, uint64_t h, uint64_t generation) {
    LineIndexes& indexes = task_part<LineIndexes>(PART_LINE_INDEXES);
    auto holds = [&](const LineIndex& index) {
        return index.ws == ws && index.header == h && index.generation == generation;
    };
    for (unsigned i = 0; i < LINE_INDEXES; ++i) {
        if (holds(indexes.entries[i])) {
            indexes.last = i;
            return remember_answer(indexes.entries[i]);
        }
    }
    indexes.last = (indexes.last + 1) % LINE_INDEXES;
    LineIndex& index = indexes.entries[indexes.last];
    index.records.clear();
    index.labels.clear();
    index.names_read = false;
    index.names.local_tokens.clear();
    uint32_t n = 0;
    for (uint64_t r = h; r != 0; r = next_line_record(ws, r), ++n) {
        index.records.push_back(r);
        uint16_t label = n == 0 ? 0 : line_label_token(ws, r);
        if (label != 0) index.labels.push_back({n, label});
    }
    index.ws = ws;
    index.header = h;
    index.generation = generation;
    return remember_answer(index);
}

// The index of the function whose header is `h`.
LineIndex& line_index_of(Workspace* ws, uint64_t h) {
    uint64_t generation = line_chain_generation();
    const line_index_detail::LastAnswer& last_answer = line_index_detail::last_answer();
    if (last_answer.index != nullptr && last_answer.ws == ws && last_answer.header == h && last_answer.generation == generation)
        return *static_cast<LineIndex*>(last_answer.index);
    return find_line_index(ws, h, generation);
}

}  // namespace

void set_next_line_record(Workspace* ws, uint64_t r, uint64_t next) {
    ws_store<uint64_t>(ws, r + LR_NEXT_LINE, next);
    note_line_chains_changed();
}

uint64_t function_line_record_from_index(Workspace* ws, uint64_t h, uint64_t n) {
    if (h == 0) return 0;
    const std::vector<uint64_t>& records = line_index_of(ws, h).records;
    return n < records.size() ? records[n] : 0;
}

unsigned function_label_count_from_index(Workspace* ws, uint64_t h) {
    return unsigned(line_index_of(ws, h).labels.size());
}

FunctionLabel function_label(Workspace* ws, uint64_t h, unsigned i) {
    return line_index_of(ws, h).labels[i];
}

const FunctionCallNames& function_call_names_from_index(Workspace* ws, uint64_t h) {
    LineIndex& index = line_index_of(ws, h);
    if (!index.names_read) {
        FunctionHeaderNames names = read_function_header_names(h, ws);
        index.names.header = names;
        index.names.header.first_local = 0;
        index.names.local_tokens.clear();
        for (unsigned i = 0; i < names.local_count; ++i)
            index.names.local_tokens.push_back(read_name_token(ws, names.first_local + 3 * uint64_t(i) + 1));
        index.names_read = true;
        remember_answer(index);
    }
    return index.names;
}
