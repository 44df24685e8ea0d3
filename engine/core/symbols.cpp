// The symbol table: lookup by first-letter bucket, entry creation with
// packed short names and long-name blocks, use counts, and the workspace
// integrity check.
//
// A lookup scans the whole table on a miss, wrapping round, because entries
// are given back one by one and a name may lie past a freed entry of its
// bucket or in another bucket altogether.
#include "engine/core/symbols.h"

#include <cstring>

#include "engine/core/arrays.h"
#include "engine/core/errors.h"
#include "engine/core/heap.h"

namespace {

constexpr uint8_t FIRST_BUCKET_CHAR = 97;  // A
constexpr uint8_t LAST_BUCKET_CHAR = 123;  // ∆

// Entry 3 lies at 512 + 96 = 608. No position given here is 0, so lookup_symbol can use 0 for "no
// free entry".
uint64_t user_entry_position(uint64_t k) { return 512 + 32 * k; }

// The length test comes first, so the block offset is followed only for an entry whose length
// matches; a free entry, of length 0, never gets that far.
bool long_name_equals(const SymbolEntry& e, const uint8_t* name, unsigned n, Workspace* ws) {
    return e.length == n && std::memcmp(ws_ptr(ws, e.name + BLOCK_DATA), name, n) == 0;
}

bool is_heap_offset(uint64_t v, Workspace* ws) { return v < ws->heap_top; }

bool owned_value_class(uint8_t cls) {
    return cls == 3 || cls == 4 || cls == 7 || cls == 8 || cls == 10 || cls == NC_OBJECT_REFERENCE;
}

}  // namespace

// Codes are folded modulo 128, so 98 and 226 both give bucket 1. A code outside the range shares
// the last bucket.
unsigned symbol_bucket(uint8_t c) {
    unsigned m = c % 128;
    return m >= FIRST_BUCKET_CHAR && m <= LAST_BUCKET_CHAR ? m - FIRST_BUCKET_CHAR : SYMBOL_BUCKETS - 1;
}

// The length fills the top byte and the characters run down from the next one, unused bytes
// staying 0, so one 64-bit comparison checks length and text together. Codes 97, 98 give
// 0x0261620000000000. `n` must not exceed 7, or the shift count would go negative.
uint64_t pack_short_name(const uint8_t* name, unsigned n) {
    uint64_t w = uint64_t(n) << 56;
    for (unsigned i = 0; i < n; ++i) w |= uint64_t(name[i]) << (8 * (6 - i));
    return w;
}

void put_name_in_buffer(const uint8_t* name, unsigned n, Workspace* ws) {
    std::memset(ws->name_buffer, 0, 8);
    std::memcpy(ws->name_buffer, name, n);
}

// The name is read from the name buffer, so put_name_in_buffer must run first. The scan starts at
// the bucket's first entry and meets each entry once; with a bucket size of 10, bucket 2 starts at
// entry 20.
SymbolLookup lookup_symbol(unsigned n, Workspace* ws) {
    const uint8_t* name = ws->name_buffer;
    SymbolLookup r{true, 0, 0};
    uint64_t count = ws->symbol_count;
    uint64_t k = uint64_t(symbol_bucket(name[0])) * ws->bucket_size;
    uint64_t packed = n <= SHORT_NAME_LIMIT ? pack_short_name(name, n) : 0;
    for (uint64_t seen = 0; seen < count; ++seen, k = k + 1 == count ? 0 : k + 1) {
        const SymbolEntry& e = symbol_at(ws, user_entry_position(k));
        bool hit = n <= SHORT_NAME_LIMIT ? e.length != 0 && e.name == packed : long_name_equals(e, name, n, ws);
        if (hit) {
            r.absent = false;
            r.position = user_entry_position(k);
            return r;
        }
        // Keeps the earliest free entry in scan order, so a new name lands as near its bucket's
        // start as it can.
        if (e.length == 0 && r.first_free == 0) r.first_free = user_entry_position(k);
    }
    return r;
}

uint64_t init_symbol_entry(uint64_t position, unsigned n, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, position);
    e.value = 0;
    e.name_class = NC_UNDEFINED;
    e.length = uint8_t(n);
    e.use_count = 0;
    e.reserved = 0;
    e.reserved_wide = 0;
    if (n <= SHORT_NAME_LIMIT) {
        e.name = pack_short_name(ws->name_buffer, n);
        return position;
    }
    // The block goes below the long-name area; it must leave the push margin
    // above the heap top, or the names would overwrite the heap.
    uint64_t size = block_size_for(n);
    uint64_t start = ws->name_area_bottom - size;
    // Compaction can lower the heap top but `start` stays as computed, so the same test is made
    // again afterwards.
    if (start < ws->heap_top + 8 + PUSH_MARGIN && ws->freed_bytes != 0) compact_heap_now(ws);
    if (start < ws->heap_top + 8 + PUSH_MARGIN) {
        // Clearing the entry sets its length back to 0, so the failed name leaves a free entry
        // behind when the error is raised.
        std::memset(&symbol_at(ws, position), 0, sizeof(SymbolEntry));
        ws_full_error(ws);
    }
    // The extra 8 bytes keep blocks size + 8 apart, the stride of the heap walk in
    // check_symbol_table: from a bottom of 10000, a size of 24 gives start 9976 and a new bottom
    // of 9968.
    ws->name_area_bottom = start - 8;
    block_kind(ws, start) = OWNER_FIXED;
    block_flags(ws, start) = 0;
    ws_ref<uint8_t>(ws, start + 2) = 0;
    ws_ref<uint8_t>(ws, start + 3) = 0;
    set_block_size(ws, start, size);
    block_backref(ws, start) = SYSVAR_TABLE_POS + position;
    std::memcpy(ws_ptr(ws, start + BLOCK_DATA), ws->name_buffer, n);
    symbol_at(ws, position).name = start;
    return position;
}

uint64_t find_or_add_symbol(const uint8_t* name, unsigned n, Workspace* ws) {
    put_name_in_buffer(name, n, ws);
    SymbolLookup found = lookup_symbol(n, ws);
    if (!found.absent) return found.position;
    if (found.first_free == 0) symbol_table_full_error(ws);
    // The long-name area starts afresh just under the operand stack for this one name.
    ws->name_area_bottom = ws->stack_top;
    uint64_t pos = init_symbol_entry(found.first_free, n, ws);
    // A long name's block was made above the heap top, while check_symbol_table accepts only name
    // offsets below it.
    if (n > SHORT_NAME_LIMIT) compact_heap_fully(ws);
    return pos;
}

// Returns the full length even when `limit` cuts the copy short, so a caller can tell a truncated
// name. No terminator is written.
unsigned symbol_name(uint64_t rel_pos, uint8_t* out, unsigned limit, Workspace* ws) {
    const SymbolEntry& e = symbol_at(ws, rel_pos);
    unsigned n = e.length;
    unsigned m = n < limit ? n : limit;
    if (n <= SHORT_NAME_LIMIT) {
        for (unsigned i = 0; i < m; ++i) out[i] = uint8_t(e.name >> (8 * (6 - i)));
    } else {
        std::memcpy(out, ws_ptr(ws, e.name + BLOCK_DATA), m);
    }
    return n;
}

void add_symbol_use(uint64_t rel_pos, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel_pos);
    // Tested before the increment, since the 16-bit count would wrap from 65535 to 0.
    if (e.use_count == 0xFFFF) raise_with_event(ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, ws);
    ++e.use_count;
}

// Returns 0 when all tests pass, else the number of the one that failed. The first pass checks
// offsets and names, the second that values point back to their entries, the last walks the heap
// block by block. It also changes the table, freeing undefined entries that have no name.
int check_symbol_table(Workspace* ws) {
    uint64_t count = ws->symbol_count;
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t pos = user_entry_position(k);
        SymbolEntry& e = symbol_at(ws, pos);
        if (e.length == 0) continue;
        uint8_t cls = e.name_class & 0x7F;
        if (cls == NC_UNDEFINED && e.name == 0) {
            e.value = 0;
            e.name_class = 0;
            e.length = 0;
            e.use_count = 0;
            continue;
        }
        if (e.length > MAX_NAME_LENGTH) return 1;
        if (e.length > SHORT_NAME_LIMIT) {
            if (!is_heap_offset(e.name, ws)) return 15;
            uint64_t expected = block_size_for(e.length);
            uint64_t size = block_size(ws, e.name);
            if (size != expected && size != expected - 2) return 3;
        } else {
            if ((e.name >> 56) != e.length) return 2;
            // Lookup compares the whole word, so a stray byte after the name would make it
            // unfindable. For length 2 the low 40 bits must be 0.
            for (unsigned i = e.length; i < SHORT_NAME_LIMIT; ++i)
                if (uint8_t(e.name >> (8 * (6 - i))) != 0) return 4;
        }
        if (cls > NC_OBJECT_REFERENCE) return 7;
        if (owned_value_class(cls)) {
            if (!is_heap_offset(e.value, ws)) return 15;
            if (block_flags(ws, e.value) & BF_ENCODED_LINE) return 13;
        }
    }
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t pos = user_entry_position(k);
        SymbolEntry& e = symbol_at(ws, pos);
        uint8_t cls = e.name_class & 0x7F;
        if (e.length == 0 || cls == NC_UNDEFINED || cls == NC_SYSTEM_FUNCTION || cls == NC_SYSTEM_VARIABLE) continue;
        if (!is_heap_offset(e.value, ws)) return 15;
        if (block_owner_kind(ws, e.value) != OWNER_SYMBOL) return 8;
        if (block_backref(ws, e.value) != SYSVAR_TABLE_POS + pos) return 9;
    }
    uint64_t holes = 0;
    uint64_t b = heap_start(ws);
    // Each step adds size + 8 and must land exactly on the heap top; a wrong size that overshoots
    // it ends in 10.
    while (b != ws->heap_top) {
        if (b > ws->heap_top) return 10;
        uint64_t size = block_size(ws, b);
        if (block_is_free(ws, b)) {
            if (b >= ws->first_hole) holes += size + 8;
        } else {
            uint8_t owner = block_owner_kind(ws, b);
            bool object = owner == OWNER_OBJECT || owner == OWNER_CLASS;
            if ((object && ws->object_table == 0) ||
                (!object && owner != OWNER_FIXED && owner != OWNER_ITEM && owner != OWNER_SYMBOL &&
                 owner != OWNER_DEPENDENT))
                return 11;
            uint64_t slot = owning_slot(b, ws, HEAP_OWN_LOCATION);
            if (slot > ws->stack_base) return 15;
            // Ownership must agree both ways: the slot found from the block has to hold that
            // block's offset.
            if (ws_u64(ws, slot) != b) return 12;
        }
        b += size + 8;
    }
    // Holes are counted with their 8 extra bytes, so sizes 24 and 40 make 80. With no first hole
    // recorded the totals are not compared.
    if (ws->first_hole != 0 && holes != ws->freed_bytes) return 14;
    return 0;
}
