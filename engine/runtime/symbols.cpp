// The symbol table: lookup through an index of the names, entry creation
// with packed short names and long-name blocks, use counts, and the
// workspace integrity check.
//
// Entries are given back one by one, so a name may lie past a freed entry
// of its bucket or in another bucket altogether.  A lookup therefore goes
// through an index kept beside the workspace (not in its image): an open
// hash from the whole name to entry numbers, and a bitmap of the free
// entries.  A hit is always checked against the entry itself, so a slot
// left by an entry given back or made anew under another name only costs a
// probe; a miss is trusted because every entry made is entered.  Whatever
// rewrites the table wholesale forgets the index, and the next lookup
// builds it again from the table.  A new entry still takes the first free
// entry from its bucket's start, wrapping round, as a scan of the table
// would find it.
#include "engine/runtime/symbols.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/apl_chars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"

namespace {

constexpr uint8_t FIRST_BUCKET_CHAR = 97;  // A
constexpr uint8_t LAST_BUCKET_CHAR = 123;  // ∆
constexpr uint64_t USER_ENTRY_REL = USER_SYMBOL_POS - SYSVAR_TABLE_POS;
constexpr uint64_t HASH_MULTIPLIER = 0x9E3779B97F4A7C15;
constexpr unsigned SMALLEST_INDEX_BITS = 6;

uint64_t user_entry_position(uint64_t k) { return USER_ENTRY_REL + sizeof(SymbolEntry) * k; }
uint64_t user_entry_number(uint64_t position) { return (position - USER_ENTRY_REL) / sizeof(SymbolEntry); }

bool long_name_equals(const SymbolEntry& e, const uint8_t* name, unsigned n, Workspace* ws) {
    return e.length == n && std::memcmp(ws_ptr(ws, e.name + BLOCK_DATA), name, n) == 0;
}

bool is_heap_offset(uint64_t v, Workspace* ws) { return v < ws->heap_top; }

bool owned_value_class(uint8_t cls) {
    return cls == 3 || cls == 4 || cls == 7 || cls == 8 || cls == 10 || cls == NC_OBJECT_REFERENCE;
}

// The hash of a name: its packed word when short, else its characters
// taken eight at a time, the last eight ending at its end (whole loads
// only, never past the name).  The top bits of the result choose the slot.
uint64_t short_name_hash(uint64_t packed) { return packed * HASH_MULTIPLIER; }

uint64_t load_word(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

uint64_t long_name_hash(const uint8_t* name, unsigned n) {
    uint64_t h = n;
    for (unsigned i = 0; i + 8 < n; i += 8) h = (h ^ load_word(name + i)) * HASH_MULTIPLIER;
    return (h ^ load_word(name + n - 8)) * HASH_MULTIPLIER;
}

// The index of one workspace's table.  A slot holds an entry number + 1
// in its low half (0 is an empty slot) and 16 more bits of the name's hash
// in its high half, so that a probe reads an entry only when those agree.
// There are at least twice as many slots as entries, and the index is
// built again once a quarter of them are taken by slots whose entries have
// since been given back or made anew under other names.  Bit k of
// `free_words` is set while entry k is free; bit w of `free_groups` while
// word w of `free_words` has a bit set.
struct SymbolIndex {
    const Workspace* ws = nullptr;  // the workspace described; null: none
    uint16_t count = 0;             // its symbol_count and bucket_size then
    uint16_t bucket_size = 0;
    unsigned shift = 0;             // 64 − log2 of the slot count
    uint32_t mask = 0;              // slot count − 1
    uint32_t filled = 0;            // slots that are not empty
    uint32_t fill_limit = 0;
    uint64_t free_count = 0;  // entries free
    std::vector<uint32_t> slots;
    std::vector<uint64_t> free_words;
    std::vector<uint64_t> free_groups;
};

// One index per task, like the workspace it describes: whichever thread
// serves the task at a moment (the interpreter's, or an in-process front
// end's calling in for a request) sees the names the other made.
SymbolIndex& task_symbol_index() { return task_part<SymbolIndex>(PART_SYMBOL_INDEX); }

bool index_describes(const SymbolIndex& index, const Workspace* ws) {
    return index.ws == ws && index.count == ws->symbol_count && index.bucket_size == ws->bucket_size;
}

void mark_free(SymbolIndex& index, uint64_t k) {
    uint64_t& word = index.free_words[k / 64];
    if (!((word >> (k % 64)) & 1)) ++index.free_count;
    word |= uint64_t(1) << (k % 64);
    index.free_groups[k / 4096] |= uint64_t(1) << (k / 64 % 64);
}

void mark_taken(SymbolIndex& index, uint64_t k) {
    uint64_t& word = index.free_words[k / 64];
    if ((word >> (k % 64)) & 1) --index.free_count;
    word &= ~(uint64_t(1) << (k % 64));
    if (word == 0) index.free_groups[k / 4096] &= ~(uint64_t(1) << (k / 64 % 64));
}

// The hash of the name of the live entry e; false when a long name's block
// lies outside the workspace memory (a damaged entry no lookup can match).
bool entry_name_hash(const SymbolEntry& e, Workspace* ws, uint64_t& h) {
    if (e.length <= SHORT_NAME_LIMIT) {
        h = short_name_hash(e.name);
        return true;
    }
    uint64_t memory = task_area(ws).memory_end;
    if (e.name >= memory || memory - e.name < BLOCK_DATA + e.length) return false;
    h = long_name_hash(ws_ptr(ws, e.name + BLOCK_DATA), e.length);
    return true;
}

// The high half of the slots of names whose hash is h.
uint32_t slot_tag(const SymbolIndex& index, uint64_t h) { return uint32_t(h >> (index.shift - 16)) << 16; }

void enter_slot(SymbolIndex& index, uint64_t h, uint64_t k) {
    uint32_t i = uint32_t(h >> index.shift);
    while (index.slots[i] != 0) i = (i + 1) & index.mask;
    index.slots[i] = slot_tag(index, h) | uint32_t(k + 1);
    ++index.filled;
}

void build_index(SymbolIndex& index, Workspace* ws) {
    uint64_t count = ws->symbol_count;
    unsigned bits = std::max<unsigned>(SMALLEST_INDEX_BITS, unsigned(std::bit_width(2 * count)));
    // The index claims no workspace until its tables are whole: a failed
    // allocation leaves it describing none.
    index.ws = nullptr;
    index.shift = 64 - bits;
    index.mask = (uint32_t(1) << bits) - 1;
    index.filled = 0;
    index.free_count = 0;
    index.fill_limit = (index.mask + 1) / 4 * 3;
    index.slots.assign(size_t(index.mask) + 1, 0);
    index.free_words.assign((count + 63) / 64, 0);
    index.free_groups.assign((count + 4095) / 4096, 0);
    for (uint64_t k = 0; k < count; ++k) {
        const SymbolEntry& e = symbol_at(ws, user_entry_position(k));
        uint64_t h;
        if (e.length == 0)
            mark_free(index, k);
        else if (entry_name_hash(e, ws, h))
            enter_slot(index, h, k);
    }
    index.count = ws->symbol_count;
    index.bucket_size = ws->bucket_size;
    index.ws = ws;
}

SymbolIndex& index_of(Workspace* ws) {
    SymbolIndex& index = task_symbol_index();
    if (!index_describes(index, ws)) build_index(index, ws);
    return index;
}

// The first free entry at or after entry k, or `count` when there is none.
uint64_t free_entry_from(const SymbolIndex& index, uint64_t k) {
    uint64_t count = index.count;
    if (k >= count) return count;
    uint64_t w = k / 64;
    uint64_t bits = index.free_words[w] & (~uint64_t(0) << (k % 64));
    if (bits != 0) return 64 * w + uint64_t(std::countr_zero(bits));
    uint64_t next = w + 1;
    for (uint64_t g = next / 64; g < index.free_groups.size(); ++g) {
        uint64_t groups = index.free_groups[g];
        if (g == next / 64) groups &= ~uint64_t(0) << (next % 64);
        if (groups == 0) continue;
        uint64_t word = 64 * g + uint64_t(std::countr_zero(groups));
        return 64 * word + uint64_t(std::countr_zero(index.free_words[word]));
    }
    return count;
}

// The position of the first free entry from the start of the bucket of a
// name beginning with c, wrapping round; 0 when the table is full.
uint64_t first_free_entry(const SymbolIndex& index, uint8_t c) {
    uint64_t start = uint64_t(symbol_bucket(c)) * index.bucket_size;
    uint64_t k = free_entry_from(index, start);
    if (k == index.count) k = free_entry_from(index, 0);
    return k < index.count ? user_entry_position(k) : 0;
}

// Enters the entry just made at `position` into the index, when the index
// describes this workspace.
void note_entry_made(uint64_t position, Workspace* ws) {
    SymbolIndex& index = task_symbol_index();
    if (!index_describes(index, ws)) return;
    uint64_t k = user_entry_number(position);
    uint64_t h;
    if (index.filled >= index.fill_limit || !entry_name_hash(symbol_at(ws, position), ws, h)) {
        index.ws = nullptr;
        return;
    }
    mark_taken(index, k);
    enter_slot(index, h, k);
}

// Whether the index agrees with the table: every entry's free bit, and
// every live entry reached from its name's slot.
bool index_agrees(const SymbolIndex& index, Workspace* ws) {
    uint32_t filled = 0;
    for (uint32_t s : index.slots) filled += s != 0;
    if (filled != index.filled) return false;
    for (uint64_t k = 0; k < index.count; ++k) {
        const SymbolEntry& e = symbol_at(ws, user_entry_position(k));
        bool free = (index.free_words[k / 64] >> (k % 64)) & 1;
        bool group = (index.free_groups[k / 4096] >> (k / 64 % 64)) & 1;
        if (free != (e.length == 0) || group != (index.free_words[k / 64] != 0)) return false;
        uint64_t h;
        if (e.length == 0 || !entry_name_hash(e, ws, h)) continue;
        uint32_t slot = slot_tag(index, h) | uint32_t(k + 1);
        uint32_t i = uint32_t(h >> index.shift);
        while (index.slots[i] != 0 && index.slots[i] != slot) i = (i + 1) & index.mask;
        if (index.slots[i] == 0) return false;
    }
    return true;
}

}  // namespace

unsigned symbol_bucket(uint8_t c) {
    unsigned m = c % 128;
    return m >= FIRST_BUCKET_CHAR && m <= LAST_BUCKET_CHAR ? m - FIRST_BUCKET_CHAR : SYMBOL_BUCKETS - 1;
}

uint64_t pack_short_name(const uint8_t* name, unsigned n) {
    uint64_t w = uint64_t(n) << 56;
    for (unsigned i = 0; i < n; ++i) w |= uint64_t(name[i]) << (8 * (6 - i));
    return w;
}

void put_name_in_buffer(const uint8_t* name, unsigned n, Workspace* ws) {
    std::memset(ws->name_buffer, 0, 8);
    std::memcpy(ws->name_buffer, name, n);
}

SymbolLookup lookup_symbol(unsigned n, Workspace* ws) {
    const uint8_t* name = ws->name_buffer;
    const SymbolIndex& index = index_of(ws);
    bool is_short = n <= SHORT_NAME_LIMIT;
    uint64_t packed = is_short ? pack_short_name(name, n) : 0;
    uint64_t h = is_short ? short_name_hash(packed) : long_name_hash(name, n);
    uint32_t tag = slot_tag(index, h);
    for (uint32_t i = uint32_t(h >> index.shift); index.slots[i] != 0; i = (i + 1) & index.mask) {
        if ((index.slots[i] & 0xFFFF0000u) != tag) continue;
        uint64_t position = user_entry_position((index.slots[i] & 0xFFFFu) - 1u);
        const SymbolEntry& e = symbol_at(ws, position);
        if (is_short ? e.length != 0 && e.name == packed : long_name_equals(e, name, n, ws)) return {false, position, 0};
    }
    if (name[0] != APL_QUAD && index.free_count <= system_name_reserve(index.count)) return {true, 0, 0};
    return {true, 0, first_free_entry(index, name[0])};
}

void forget_symbol_index(const Workspace* ws) {
    SymbolIndex& index = task_symbol_index();
    if (index.ws == ws) index.ws = nullptr;
}

void note_symbol_entry_freed(uint64_t position, Workspace* ws) {
    SymbolIndex& index = task_symbol_index();
    if (index_describes(index, ws)) mark_free(index, user_entry_number(position));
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
        note_entry_made(position, ws);
        return position;
    }
    // The block goes below the long-name area; it must leave the push margin
    // above the heap top, or the names would overwrite the heap.
    uint64_t size = block_size_for(n);
    uint64_t start = ws->name_area_bottom - size;
    if (start < ws->heap_top + 8 + PUSH_MARGIN && ws->freed_bytes != 0) compact_heap_now(ws);
    if (start < ws->heap_top + 8 + PUSH_MARGIN) {
        std::memset(&symbol_at(ws, position), 0, sizeof(SymbolEntry));
        ws_full_error(ws);
    }
    ws->name_area_bottom = start - 8;
    block_kind(ws, start) = OWNER_FIXED;
    block_flags(ws, start) = 0;
    ws_ref<uint8_t>(ws, start + 2) = 0;
    ws_ref<uint8_t>(ws, start + 3) = 0;
    set_block_size(ws, start, size);
    block_backref(ws, start) = SYSVAR_TABLE_POS + position;
    std::memcpy(ws_ptr(ws, start + BLOCK_DATA), ws->name_buffer, n);
    symbol_at(ws, position).name = start;
    note_entry_made(position, ws);
    return position;
}

uint64_t find_or_add_symbol(const uint8_t* name, unsigned n, Workspace* ws) {
    put_name_in_buffer(name, n, ws);
    SymbolLookup found = lookup_symbol(n, ws);
    if (!found.absent) return found.position;
    if (found.first_free == 0) symbol_table_full_error(ws);
    // Outside a line being tokenised the name area is opened for this name
    // alone and closed again: a bottom left behind would name whatever the
    // stack leaves there later (frames popped by )SIC) as long names.
    bool own_area = ws->name_area_bottom == 0;
    if (own_area) ws->name_area_bottom = ws->stack_top;
    uint64_t pos = init_symbol_entry(found.first_free, n, ws);
    if (own_area) {
        if (n > SHORT_NAME_LIMIT)
            compact_heap_fully(ws);
        else
            ws->name_area_bottom = 0;
    }
    return pos;
}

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
    check_symbol_uses(rel_pos, 1, ws);
    ++symbol_at(ws, rel_pos).use_count;
}

void check_symbol_uses(uint64_t rel_pos, unsigned more, Workspace* ws) {
    if (symbol_at(ws, rel_pos).use_count + more > USE_COUNT_LIMIT)
        raise_with_event(ERR_SYSTEM_LIMIT, EVENT_LIMIT_USE_COUNT, ws);
}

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
            note_symbol_entry_freed(pos, ws);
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
            if (ws_u64(ws, slot) != b) return 12;
        }
        b += size + 8;
    }
    if (ws->first_hole != 0 && holes != ws->freed_bytes) return 14;
    const SymbolIndex& index = task_symbol_index();
    if (index_describes(index, ws) && !index_agrees(index, ws)) return 16;
    return 0;
}
