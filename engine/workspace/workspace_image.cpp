// Checks of a workspace image before it becomes the active workspace.
#include "engine/workspace/workspace_image.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

#include "common/crc32c.h"
#include "engine/core/calls.h"
#include "engine/core/derived.h"
#include "engine/core/display.h"
#include "engine/core/executor.h"
#include "engine/core/function_record.h"
#include "engine/core/object_hooks.h"
#include "engine/core/object_records.h"
#include "engine/core/system_names.h"
#include "engine/core/sysvars.h"
#include "engine/primitives/enclose.h"
#include "engine/primitives/selective_assignment.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/line_record.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/workspace/commands.h"

namespace {

// Symbol tables the engine can make.
constexpr uint64_t SYMBOL_COUNT_LIMIT = 32022;
constexpr uint64_t STACK_END_WORD = 8;

// What a position of the image holds, for the owner checks.
struct HeapMap {
    std::vector<uint64_t> starts;   // live and free blocks, ascending
    std::vector<uint64_t> sizes;
    std::vector<bool> live;
};

// The block whose data holds the 8 bytes at `pos`, or -1.
int64_t block_holding(const HeapMap& map, uint64_t pos) {
    auto it = std::upper_bound(map.starts.begin(), map.starts.end(), pos);
    if (it == map.starts.begin()) return -1;
    size_t i = size_t(it - map.starts.begin()) - 1;
    uint64_t b = map.starts[i];
    if (!map.live[i] || pos < b + BLOCK_DATA || pos + 8 > b + map.sizes[i]) return -1;
    return int64_t(i);
}

// The index of the live block that starts at `b`, or -1.
int64_t live_block_at(const HeapMap& map, uint64_t b) {
    auto it = std::lower_bound(map.starts.begin(), map.starts.end(), b);
    if (it == map.starts.end() || *it != b) return -1;
    size_t i = size_t(it - map.starts.begin());
    return map.live[i] ? int64_t(i) : -1;
}

struct Bounds {
    uint64_t heap_start;
    uint64_t heap_top;
    uint64_t stack_top;
    uint64_t stack_base;
    uint64_t symbol_end;   // end of the symbol table
};

bool in_range(uint64_t pos, uint64_t low, uint64_t high) { return pos >= low && pos <= high && high - pos >= 8; }

// Walks the heap from its start to its top.
ImageFault map_heap(Workspace* ws, const Bounds& b, HeapMap& map, uint64_t& freed, uint64_t& first_hole) {
    freed = 0;
    first_hole = 0;
    uint64_t at = b.heap_start;
    while (at != b.heap_top) {
        if (at > b.heap_top || b.heap_top - at < BLOCK_HEADER_BYTES) return "a block passes the heap top";
        uint64_t size = block_size(ws, at);
        if (size < BLOCK_HEADER_BYTES || size % 8 != 0 || b.heap_top - at < 8 || size > b.heap_top - at - 8)
            return "a block size is out of bounds";
        bool live = !block_is_free(ws, at);
        if (!live) {
            if (first_hole == 0) first_hole = at;
            freed += size + 8;
        }
        map.starts.push_back(at);
        map.sizes.push_back(size);
        map.live.push_back(live);
        at += size + 8;
    }
    return nullptr;
}

// Where an owner slot may lie: the record below the symbol table, the
// symbol table, a live block's data or the operand stack.
enum SlotPlace { SLOT_BAD, SLOT_ROOT, SLOT_BLOCK };

SlotPlace place_of_slot(const HeapMap& map, const Bounds& b, uint64_t slot, int64_t& parent) {
    parent = -1;
    if (slot + 8 <= b.symbol_end && slot >= 8) return SLOT_ROOT;
    if (in_range(slot, b.stack_top, b.stack_base - STACK_END_WORD)) return SLOT_ROOT;
    if (slot >= b.heap_start && slot < b.heap_top) {
        parent = block_holding(map, slot);
        return parent < 0 ? SLOT_BAD : SLOT_BLOCK;
    }
    return SLOT_BAD;
}

// Every live block's owner names it, and every chain of owners ends at a
// root within as many steps as there are blocks (a cycle never does).
ImageFault check_owners(Workspace* ws, const Bounds& b, const HeapMap& map) {
    size_t n = map.starts.size();
    std::vector<int64_t> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (!map.live[i]) continue;
        uint64_t blk = map.starts[i];
        uint64_t back = block_backref(ws, blk);
        uint64_t slot;
        switch (block_owner_kind(ws, blk)) {
            case OWNER_FIXED: slot = back; break;
            case OWNER_ITEM:
            case OWNER_SYMBOL: slot = back + 8; break;
            case OWNER_DEPENDENT: slot = back + 12; break;
            case OWNER_OBJECT:
            case OWNER_CLASS: {
                // An object is owned through its entry of the object table.
                uint64_t table = ws->object_table;
                uint64_t index = ws_load<uint64_t>(ws, blk + OBJECT_INDEX);
                if (table == 0 || live_block_at(map, table) < 0 || index == 0 ||
                    index >= ws_load<uint64_t>(ws, table + OBJECT_TABLE_CAPACITY))
                    return "an object lies outside the object table";
                slot = object_table_entry_pos(table, index);
                back = 0;
                break;
            }
            default: return "a block has an owner kind this engine cannot hold";
        }
        if (back > b.stack_base) return "an owner lies outside the image";
        SlotPlace where = place_of_slot(map, b, slot, parent[i]);
        if (where == SLOT_BAD) return "an owner lies outside the image";
        if (ws_load<uint64_t>(ws, slot) != blk) return "an owner does not name its block";
        if (parent[i] == int64_t(i)) return "a block owns itself";
    }
    // 0 unvisited, 1 on the current path, 2 rooted.
    std::vector<uint8_t> state(n, 0);
    std::vector<size_t> path;
    for (size_t i = 0; i < n; ++i) {
        if (!map.live[i] || state[i] == 2) continue;
        path.clear();
        int64_t at = int64_t(i);
        while (at >= 0 && state[size_t(at)] == 0) {
            state[size_t(at)] = 1;
            path.push_back(size_t(at));
            at = parent[size_t(at)];
        }
        if (at >= 0 && state[size_t(at)] == 1) return "a chain of blocks runs in a cycle";
        for (size_t p : path) state[p] = 2;
    }
    return nullptr;
}

// A word that names a block owned through it must name a live block.
ImageFault check_reference(const HeapMap& map, uint64_t value) {
    if (value == 0) return nullptr;
    return live_block_at(map, value) < 0 ? "a reference names no block" : nullptr;
}

// A word that owns a block names a live block whose owner is that word
// (the owners' check runs first, so the owner of every live block is
// known to lie inside the image).
bool owns_its_block(Workspace* ws, const HeapMap& map, uint64_t slot) {
    uint64_t value = ws_load<uint64_t>(ws, slot);
    if (value == 0) return true;
    return live_block_at(map, value) >= 0 && owning_slot(value, ws, HEAP_OWN_LOCATION) == slot;
}

// A symbol token held by a line, a frame or a member names an entry of the
// table that has a name (the use it counts keeps the entry).
bool names_entry(Workspace* ws, uint16_t token) {
    uint64_t k = token / 2;
    return k < SYSVAR_ENTRY_COUNT + ws->symbol_count && symbol_at(ws, token_position(token)).length != 0;
}

// An object number held outside the object table (the current object, a
// frame's): 0, or an entry of the table that names an object.
bool valid_object_number(Workspace* ws, uint64_t n) {
    if (n == 0) return true;
    uint64_t table = ws->object_table;
    return table != 0 && n < ws_load<uint64_t>(ws, table + OBJECT_TABLE_CAPACITY) &&
           ws_load<uint64_t>(ws, object_table_entry_pos(table, n)) != 0;
}

ImageFault check_symbols(Workspace* ws, const Bounds& b, const HeapMap& map) {
    uint64_t entries = SYSVAR_ENTRY_COUNT + ws->symbol_count;
    for (uint64_t k = 0; k < entries; ++k) {
        uint64_t pos = SYSVAR_TABLE_POS + 32 * k;
        const SymbolEntry& e = ws_ref<SymbolEntry>(ws, pos);
        if (e.length == 0) continue;
        if (e.length > MAX_NAME_LENGTH) return "a name is too long";
        if (e.length > SHORT_NAME_LIMIT && live_block_at(map, e.name) < 0) return "a long name has no block";
        uint8_t cls = e.name_class & 0x7F;
        if (cls > NC_OBJECT_REFERENCE) return "a name has an unknown class";
        bool system_slot = k < SYSVAR_ENTRY_COUNT;
        // A system name is never given back, whatever uses it.
        if (system_slot && e.name_class != NC_PERMANENT) return "a system name has a class of its own";
        // A system function's or variable's name holds the code field of
        // its row of the system names' table, of the row's kind.
        if (!system_slot && (cls == NC_SYSTEM_FUNCTION || cls == NC_SYSTEM_VARIABLE)) {
            uint64_t row = e.value / 4;
            if (e.value % 4 != 0 || row >= SYSTEM_NAME_COUNT ||
                ((system_function_flags[row] & SYSFN_FUNCTION) != 0) != (cls == NC_SYSTEM_FUNCTION))
                return "a system name's code is out of range";
        }
        bool holds_block = system_slot ? (k == SYSVAR_LX || k == SYSVAR_FC)
                                       : !(cls == NC_UNDEFINED || cls == NC_SYSTEM_FUNCTION ||
                                           cls == NC_SYSTEM_VARIABLE);
        if (!holds_block) continue;
        if (!system_slot && e.value == 0) return "a name's value names no block";
        if (!owns_its_block(ws, map, pos + offsetof(SymbolEntry, value))) return "a name's value names no block";
    }
    (void)b;
    return nullptr;
}

// A nested array whose items are being checked: the items of its item
// table from `next` on, or its stored prototype alone (`count` 1 and no
// table, `table` naming the prototype itself).
struct NestedLevel {
    uint64_t array;
    uint64_t table;
    uint64_t next;
    uint64_t count;
    bool prototype;
};

// Checks the header, shape and data of the array at `h` within a block
// ending at `end`; a nested one with items (or a stored prototype) is
// added to `levels` for its items to be checked after it.
ImageFault check_array_header(Workspace* ws, uint64_t h, uint64_t end, std::vector<NestedLevel>& levels) {
    if (end - h < ARRAY_SHAPE) return "an array passes its block";
    uint8_t type = array_type(ws, h);
    uint64_t rank = array_rank_field(ws, h) / 4;
    if (array_rank_field(ws, h) % 4 != 0 || rank > MAX_RANK) return "an array has a bad rank";
    uint64_t data = h + ARRAY_SHAPE + 8 * rank;
    if (data > end) return "an array passes its block";
    uint64_t n = 1;
    for (uint64_t i = 0; i < rank; ++i) {
        uint64_t d = ws_load<uint64_t>(ws, h + ARRAY_SHAPE + 8 * i);
        if (d != 0 && n > (end - h) * 8 / d)
            n = ~uint64_t(0);
        else
            n *= d;
    }
    uint64_t room = end - data;
    switch (type) {
        case TYPE_BOOL:
        case TYPE_INT:
        case TYPE_FLOAT:
        case TYPE_CHAR:
        case TYPE_WIDE:
            if (n > room * 8 || data_bytes_for(type, n) > room) return "an array passes its block";
            return nullptr;
        case TYPE_IOTA:
            return room < 8 ? "an array passes its block" : nullptr;
        case TYPE_REF: {
            // Object numbers lie inside the object table.
            if (n > room / 8) return "an array passes its block";
            uint64_t capacity =
                ws->object_table != 0 ? ws_load<uint64_t>(ws, ws->object_table + OBJECT_TABLE_CAPACITY) : 1;
            for (uint64_t i = 0; i < n; ++i)
                if (ws_load<uint64_t>(ws, data + 8 * i) >= capacity) return "an object reference is out of bounds";
            return nullptr;
        }
        case TYPE_NESTED:
            if (n > room / 8) return "an array passes its block";
            if (n > 0) {
                levels.push_back(NestedLevel{h, data, 0, n, false});
            } else if (block_size(ws, h) >= data - h + STORED_PROTOTYPE_BYTES) {
                // An empty nested array keeps its prototype item where its
                // item table would start, when its block leaves room for one.
                if (end - data < STORED_PROTOTYPE_BYTES) return "a nested array is out of bounds";
                levels.push_back(NestedLevel{h, data, 0, 1, true});
            }
            return nullptr;
        default:
            return "an array has a type this engine cannot hold";
    }
}

// The items of a nested array are checked in the order they lie, depth
// first, keeping one level per depth of nesting rather than a list of every
// item waiting; arrays that items share are checked once for each, up to
// one visit for each word of the block, so that shared items cannot make
// the walk run on.
ImageFault check_array(Workspace* ws, uint64_t blk, uint64_t size) {
    uint64_t end = blk + size;
    uint64_t visits = size / 8;
    std::vector<NestedLevel> levels;
    if (ImageFault f = check_array_header(ws, blk, end, levels)) return f;
    while (!levels.empty()) {
        NestedLevel& level = levels.back();
        if (level.next == level.count) {
            levels.pop_back();
            continue;
        }
        uint64_t h = level.array, item;
        if (level.prototype) {
            item = level.table;
        } else {
            uint64_t offset = ws_load<uint64_t>(ws, level.table + 8 * level.next);
            uint64_t after = level.table + 8 * level.count - h;
            if (offset != 0 && (offset < after || offset >= end - h || offset % 8 != 0))
                return "a nested array is out of bounds";
            item = offset == 0 ? 0 : h + offset;
        }
        ++level.next;
        if (item == 0) continue;
        if (visits-- == 0) return "a nested array is out of bounds";
        // `level` is not used past here: the push may move it.
        if (ImageFault f = check_array_header(ws, item, end, levels)) return f;
    }
    return nullptr;
}

// A defined function's or operator's meaning is its header record.
ImageFault check_meaning(Workspace* ws, uint8_t cls, uint64_t blk) {
    if (is_defined_function_class(cls) && !(block_flags(ws, blk) & BF_HEADER_RECORD))
        return "a function names no header";
    return nullptr;
}

// A value is an array, never a function's line record.
ImageFault check_value_block(Workspace* ws, uint64_t blk, uint64_t size) {
    if (block_flags(ws, blk) & (BF_HEADER_RECORD | BF_ENCODED_LINE)) return "a value names a function's line";
    return check_array(ws, blk, size);
}

ImageFault check_values(Workspace* ws, const HeapMap& map) {
    uint64_t entries = SYSVAR_ENTRY_COUNT + ws->symbol_count;
    for (uint64_t k = 0; k < entries; ++k) {
        const SymbolEntry& e = ws_ref<SymbolEntry>(ws, SYSVAR_TABLE_POS + 32 * k);
        if (e.length == 0 || e.value == 0) continue;
        uint8_t cls = e.name_class & 0x7F;
        bool array = k < SYSVAR_ENTRY_COUNT ? (k == SYSVAR_LX || k == SYSVAR_FC) : class_has_value(cls);
        if (!array) {
            if (ImageFault f = check_meaning(ws, cls, e.value)) return f;
            continue;
        }
        int64_t i = live_block_at(map, e.value);
        if (i < 0) return "a name's value names no block";
        if (ImageFault f = check_value_block(ws, e.value, map.sizes[size_t(i)])) return f;
    }
    return nullptr;
}

// The statements of a line record lie inside its block, its tokens inside
// their statements, and its names inside the symbol table.
ImageFault check_line_tokens(Workspace* ws, uint64_t blk, uint64_t size) {
    uint64_t end = blk + size;
    if (size < LR_FIRST_STATEMENT) return "a line record passes its block";
    uint16_t label = ws_load<uint16_t>(ws, blk + LR_LABEL);
    // A label is a user name: a call localises it as one.
    if (label != 0 && (label / 2 < SYSVAR_ENTRY_COUNT || !names_entry(ws, label)))
        return "a line names a symbol outside the table";
    uint64_t start = blk + LR_FIRST_STATEMENT;
    for (;;) {
        if (end - start < 2) return "a line record passes its block";
        unsigned header = 2;
        uint64_t length = ws_load<uint16_t>(ws, start);
        if (length == STATEMENT_LONG_ESCAPE) {
            if (end - start < 6) return "a line record passes its block";
            header = 6;
            length = ws_load<uint32_t>(ws, start + 2);
        }
        if (length == 0) return nullptr;
        if (length < header + 1 || length > end - start) return "a statement passes its line record";
        // The executor reads a statement's tokens back to its marker.
        if (ws_ref<uint8_t>(ws, start + header) != TOKEN_STATEMENT) return "a statement has no marker";
        uint64_t first = start + header + 1;
        uint64_t pos = start + length;
        while (pos > first) {
            uint8_t last = ws_ref<uint8_t>(ws, pos - 1);
            uint64_t next = step_token_backward(pos, ws);
            if (next >= pos || next < first) return "a token passes its statement";
            if (is_name_token_end(last) && !names_entry(ws, read_name_token(ws, next)))
                return "a line names a symbol outside the table";
            pos = next;
        }
        start += length;
    }
}

// Blocks that chain to a next block (function lines) name a live one.
ImageFault check_line_chains(Workspace* ws, const HeapMap& map) {
    for (size_t i = 0; i < map.starts.size(); ++i) {
        if (!map.live[i]) continue;
        uint64_t blk = map.starts[i];
        if (!(block_flags(ws, blk) & BF_ENCODED_LINE)) continue;
        if (map.sizes[i] < BLOCK_DATA + 8) return "a line record passes its block";
        if (ImageFault f = check_reference(map, ws_load<uint64_t>(ws, blk + BLOCK_DATA))) return f;
        if (ImageFault f = check_line_tokens(ws, blk, map.sizes[i])) return f;
    }
    return nullptr;
}

// The operand-stack items from `from` up to `to`: an item that owns a
// block is its block's owner, and a class member's item names an object.
ImageFault check_items(Workspace* ws, const HeapMap& map, uint64_t from, uint64_t to) {
    for (uint64_t item = from; item + 16 <= to; item += 16) {
        const StackItem& it = ws_item(ws, item);
        if (item_owns(it) ? !owns_its_block(ws, map, item + offsetof(StackItem, value))
                          : (it.subtag & SUBTAG_CLASS_MEMBER) && !valid_object_number(ws, it.value >> 16))
            return "an operand-stack item is damaged";
    }
    return nullptr;
}

// The state-indicator chain runs strictly upwards from the newest frame to
// the stack's end word; each frame's fields stay inside the stack.
ImageFault check_state_indicator(Workspace* ws, const Bounds& b, const HeapMap& map) {
    uint64_t end = b.stack_base - STACK_END_WORD;
    uint64_t link = ws->si_top;
    uint64_t previous = 0;
    uint64_t items = b.stack_top;
    uint64_t oldest = 0;
    while (link != end) {
        if (link < b.stack_top || link > end || link <= previous || link % 8 != 0)
            return "the state indicator leaves the operand stack";
        if (link - b.stack_top < SI_FRAME_BYTES) return "a frame passes the stack top";
        uint64_t frame = link - SI_FRAME_BYTES;
        uint64_t records = ws_load<uint16_t>(ws, frame + SIF_RECORD_COUNT);
        if (records * SI_RECORD_BYTES > frame - b.stack_top) return "a frame's records pass the stack top";
        for (uint64_t r = 0; r < records; ++r) {
            uint64_t record = frame - SI_RECORD_BYTES * (r + 1);
            uint8_t kind = ws_load<uint8_t>(ws, record + LREC_KIND);
            bool known = kind <= LREC_TAB_STOPS || kind == LREC_NAME || kind == LREC_CONTROL || kind == LREC_EMPTY;
            if (!known) return "a frame holds a record of an unknown kind";
            if (kind != LREC_CONTROL && kind != LREC_EMPTY && !names_entry(ws, ws_load<uint16_t>(ws, record + LREC_TOKEN)))
                return "a frame names a symbol outside the table";
            // A name's saved meaning (when its class keeps a block) and a
            // control slot's block or kept line copy are the record's own.
            uint8_t saved = ws_load<uint8_t>(ws, record + LREC_CLASS) & 0x7F;
            bool owns = kind == LREC_CONTROL || (kind == LREC_NAME && saved != NC_UNDEFINED &&
                                                 saved != NC_SYSTEM_FUNCTION && saved != NC_SYSTEM_VARIABLE &&
                                                 saved != NC_PERMANENT);
            if (kind == LREC_NAME && saved > NC_OBJECT_REFERENCE) return "a frame holds a record of an unknown kind";
            if (owns && !owns_its_block(ws, map, record + LREC_VALUE)) return "a frame's record names no block";
            uint64_t kept = ws_load<uint64_t>(ws, record + LREC_VALUE);
            if (kind == LREC_NAME && owns && kept != 0) {
                if (ImageFault f = saved == NC_VARIABLE ? check_value_block(ws, kept, block_size(ws, kept))
                                                        : check_meaning(ws, saved, kept))
                    return f;
            }
        }
        uint16_t token = ws_load<uint16_t>(ws, frame + SIF_FUNCTION_TOKEN);
        if (token != NO_FUNCTION_TOKEN && !names_entry(ws, token)) return "a frame names a symbol outside the table";
        // A frame is pushed at its caller's stack top.
        uint64_t saved_top = ws_load<uint64_t>(ws, frame + SIF_STACK_TOP);
        if (saved_top != link + SI_LINK_BYTES) return "a frame's stack top lies outside the stack";
        if (!owns_its_block(ws, map, frame + SIF_ERROR_INFO) || !owns_its_block(ws, map, frame + SIF_CURRENT_LINE))
            return "a reference names no block";
        if (ImageFault f = check_items(ws, map, frame + SIF_RESULT_REGISTER, frame + SIF_RESULT_REGISTER + 16)) return f;
        if (ImageFault f = check_items(ws, map, items, frame - SI_RECORD_BYTES * records)) return f;
        items = link + SI_LINK_BYTES;
        if (!valid_object_number(ws, ws_load<uint64_t>(ws, frame + SIF_CURRENT_CLASS)))
            return "a frame names an object outside the object table";
        uint64_t function = ws_load<uint64_t>(ws, frame + SIF_CURRENT_FUNCTION);
        if (function != 0 && !in_range(function, SYSVAR_TABLE_POS, b.symbol_end - 8) &&
            !in_range(function, b.stack_top, end - 8))
            return "a frame's function lies outside the image";
        previous = link;
        oldest = frame;
        link = ws_load<uint64_t>(ws, link);
    }
    // Leaving the oldest frame returns to the session's own level.
    if (oldest != 0 && (ws_load<uint16_t>(ws, oldest + SIF_STATE_FLAGS) & (TEXT_AND_INPUT_FLAGS | SF_IMMEDIATE)) !=
                           SF_IMMEDIATE)
        return "the oldest frame does not return to the session";
    return check_items(ws, map, items, end);
}

// The object table: its entries lie in its block and each names a live
// object record that holds its own number, its member entries inside it;
// the live count is the entries in use plus one.
ImageFault check_object_table(Workspace* ws, const HeapMap& map) {
    uint64_t table = ws->object_table;
    if (table == 0) return nullptr;
    int64_t i = live_block_at(map, table);
    if (i < 0) return "the object table names no block";
    uint64_t size = map.sizes[size_t(i)];
    if (size < OBJECT_TABLE_ENTRIES) return "the object table passes its block";
    uint64_t capacity = ws_load<uint64_t>(ws, table + OBJECT_TABLE_CAPACITY);
    uint64_t live = ws_load<uint64_t>(ws, table + OBJECT_TABLE_LIVE);
    uint64_t first_free = ws_load<uint64_t>(ws, table + OBJECT_TABLE_FIRST_FREE);
    if (capacity == 0 || capacity > (size - OBJECT_TABLE_ENTRIES) / 8 || first_free > capacity)
        return "the object table is out of bounds";
    uint64_t used = 1;
    for (uint64_t n = 1; n < capacity; ++n) {
        uint64_t record = ws_load<uint64_t>(ws, object_table_entry_pos(table, n));
        if (record == 0) continue;
        ++used;
        int64_t r = live_block_at(map, record);
        if (r < 0) return "an object names no block";
        uint8_t owner = block_owner_kind(ws, record);
        uint64_t record_size = map.sizes[size_t(r)];
        uint8_t type = object_type(ws, record);
        bool type_matches = (owner == OWNER_OBJECT && type == OBJECT_TYPE_INSTANCE) ||
                            (owner == OWNER_CLASS && type == OBJECT_TYPE_CLASS);
        if (!type_matches || record_size < OR_MEMBERS || ws_load<uint64_t>(ws, record + OBJECT_INDEX) != n ||
            ws_load<uint64_t>(ws, record + OR_CLASS) >= capacity || ws_load<uint64_t>(ws, record + OR_LINK) >= capacity ||
            ws_ref<uint8_t>(ws, record + OR_ARCHITECTURE) == ARCHITECTURE_NEW)
            return "an object record is damaged";
        uint32_t name = ws_load<uint32_t>(ws, record + OR_NAME);
        if (name % 32 != 0 || name / 32 >= SYSVAR_ENTRY_COUNT + ws->symbol_count)
            return "an object names a symbol outside the table";
        if (type == OBJECT_TYPE_INSTANCE && !owns_its_block(ws, map, record + OR_DISPLAY_FORMAT))
            return "an object record is damaged";
        if (ws_ref<uint8_t>(ws, record + OR_ARCHITECTURE) != ARCHITECTURE_APL) continue;
        uint64_t members = ws_load<uint64_t>(ws, record + OR_MEMBER_COUNT);
        if (members > (record_size - OR_MEMBERS) / MEMBER_ENTRY_BYTES) return "an object record is damaged";
        for (uint64_t m = 0; m < members; ++m) {
            uint64_t e = member_entry(record, m);
            uint8_t kind = ws_ref<uint8_t>(ws, e + ME_KIND);
            uint64_t value = ws_load<uint64_t>(ws, e + ME_VALUE);
            if (!names_entry(ws, ws_load<uint16_t>(ws, e + ME_SYMBOL))) return "a member names a symbol outside the table";
            if (kind == MEMBER_FIELD_EMPTY) continue;
            int64_t v = live_block_at(map, value);
            if (v < 0 || !owns_its_block(ws, map, e + ME_VALUE)) return "a member's value names no block";
            if (kind == MEMBER_FIELD) {
                if (ImageFault f = check_value_block(ws, value, map.sizes[size_t(v)])) return f;
            } else if (!is_defined_function_class(kind)) {
                return "a member has a kind this engine cannot hold";
            } else if (!(block_flags(ws, value) & BF_HEADER_RECORD)) {
                return "a method names no function";
            }
        }
    }
    if (used != live) return "the object table is out of bounds";
    // The next object takes the first free entry.
    if (first_free < capacity && ws_load<uint64_t>(ws, object_table_entry_pos(table, first_free)) != 0)
        return "the object table is out of bounds";
    return nullptr;
}

// Flag bytes of the record and the bits a save never leaves in them: bits
// no routine defines, and bits that only a running listing, error report,
// display, selective assignment or scratch allocation sets, each clearing
// or restoring them before a command can run.  One left set would steer
// the loaded session: its results diverted from it, values stored through
// a pick, new arrays made in scratch space.
struct FlagByteRule {
    uint64_t position;
    uint8_t never_saved;
};

constexpr uint8_t AUX_DEFINED = AUX_PICK_STORE | AUX_CUSTOM_MESSAGE | AUX_CONTROL_AS_BLANKS | AUX_COMPACT_GAPS |
                                AUX_REPORTING_COMMAND | AUX_LINE_WAITING;
constexpr FlagByteRule FLAG_BYTE_RULES[] = {
    {OUTPUT_FLAGS_POS, OF_TO_BUFFER | OF_TARGET_LINE | OF_COUNT_ONLY},
    {OUTPUT_FLAGS_2_POS, uint8_t(~OF2_KEEP_LINE_OPEN)},
    {AUX_FLAGS_POS, uint8_t(~AUX_DEFINED | AUX_PICK_STORE | AUX_CONTROL_AS_BLANKS)},
    {ALLOC_FLAGS_POS, AF_SCRATCH},
};

ImageFault check_flag_bytes(Workspace* ws) {
    for (const FlagByteRule& rule : FLAG_BYTE_RULES)
        if (ws_ref<uint8_t>(ws, rule.position) & rule.never_saved) return "a flag of a running operation is set";
    return nullptr;
}

// The record's own references.
ImageFault check_record(Workspace* ws, const Bounds& b, const HeapMap& map) {
    if (!owns_its_block(ws, map, ERROR_INFO_POS) || !owns_its_block(ws, map, offsetof(Workspace, current_line)))
        return "a reference names no block";
    if (ImageFault f = check_object_table(ws, map)) return f;
    uint64_t function = ws->current_function;
    if (function != 0 && !in_range(function, SYSVAR_TABLE_POS, b.symbol_end - 8) &&
        !in_range(function, b.stack_top, b.stack_base - 16))
        return "the current function lies outside the image";
    uint16_t token = ws->current_function_token;
    if (token != NO_FUNCTION_TOKEN && !names_entry(ws, token))
        return "the current function names a symbol outside the table";
    // Executed text and evaluated input run under a frame of their own,
    // which leaving them pops.
    if ((ws->state_flags & (SF_EXECUTING_TEXT | SF_EVALUATED_INPUT)) &&
        (ws->si_top == b.stack_base - STACK_END_WORD || frame_kind(ws) != FRAME_KIND_EXECUTE))
        return "the state indicator does not match the session's state";
    uint16_t io = uint16_t(sysvar_entry(ws, SYSVAR_IO).value);
    if (io > 1) return "the index origin is out of range";
    if (!valid_object_number(ws, ws->current_class)) return "the current object lies outside the object table";
    // A save refuses an open class definition, and a method call is
    // pending only inside one line: neither is in a saved image.
    if (ws_load<uint64_t>(ws, OPEN_CLASS_POS) != 0) return "a class definition is open";
    for (uint64_t pos = SET_ASIDE_RECORD_POS; pos < SET_ASIDE_RECORD_POS + SET_ASIDE_RECORD_BYTES; pos += 8)
        if (ws_load<uint64_t>(ws, pos) != 0) return "a class definition is open";
    if (pending_method_token(ws) != 0 || ws_load<uint64_t>(ws, PENDING_METHOD_VALUE_POS) != 0)
        return "a method call is pending";
    return check_flag_bytes(ws);
}

// Marks a block free without reading its contents (a line's tokens are
// not followed).
void give_back_unread(uint64_t b, Workspace* ws) {
    block_kind(ws, b) |= KIND_FREE;
    ws->freed_bytes += block_size(ws, b) + 8;
    if (ws->first_hole == 0 || b < ws->first_hole) ws->first_hole = b;
}

// Transient fields of the writer's process; a block one of them owns is
// given back.
void clear_transient_fields(Workspace* ws, const HeapMap& map) {
    ws->jump_main = 0;
    ws->jump_nested = 0;
    uint64_t held = ws->result_register.value;
    if ((ws->result_register.tag & 0x80) && live_block_at(map, held) >= 0 &&
        owning_slot(held, ws, HEAP_OWN_LOCATION) == RESULT_VALUE_POS)
        give_back_unread(held, ws);
    ws->result_register = StackItem{};
    uint64_t line = ws->line_under_construction;
    if (live_block_at(map, line) >= 0 && owning_slot(line, ws, HEAP_OWN_LOCATION) == LINE_UNDER_CONSTRUCTION_POS)
        give_back_unread(line, ws);
    ws->line_under_construction = 0;
    // The records a derived function's application holds while it runs
    // (a defined operator's until its operands are bound, a primitive
    // operand's axis list): no line runs in a saved image, and a word left
    // there would be freed as a block by the next call or error.
    for (uint64_t slot : {OPERATOR_RECORD_POS, AXIS_LIST_RECORD_POS}) {
        uint64_t record = ws_u64(ws, slot);
        if (live_block_at(map, record) >= 0 && owning_slot(record, ws, HEAP_OWN_LOCATION) == slot)
            give_back_unread(record, ws);
        ws_u64(ws, slot) = 0;
    }
    ws->member_object = 0;
    // The image was taken at the session's own level, where no trap runs.
    set_trap_word(ws, 0);
    ws_store<uint16_t>(ws, DEFINED_CLASS_TOKEN_POS, 0);
    ws_ref<uint8_t>(ws, PENDING_METHOD_CLASS_POS) = 0;
    ws_ref<uint8_t>(ws, OBJECT_FLAGS_POS) = 0;
    ws->capture_pointer = 0;
    ws->scratch_next = 0;
    ws->scratch_limit = 0;
    ws->scratch_result = 0;
    ws->new_slot = 0;
    ws->name_area_bottom = 0;
    ws->poll_interval = CLEAR_POLL_INTERVAL;
    ws->poll_countdown = CLEAR_POLL_INTERVAL;
}

// The record's sizes and positions against the file's length, before any
// of them is followed.
ImageFault check_record_bounds(Workspace* ws, uint64_t file_length) {
    if (file_length < sizeof(Workspace) + SYSVAR_ENTRY_COUNT * 32) return "the file is too short";
    uint64_t count = ws->symbol_count;
    if (count == 0 || count > SYMBOL_COUNT_LIMIT || count != uint64_t(SYMBOL_BUCKETS) * ws->bucket_size)
        return "the symbol table size is out of range";
    uint64_t heap_top = ws->heap_top;
    if (heap_top < heap_start(ws) || heap_top > file_length) return "the heap top lies outside the file";
    uint64_t stack_bytes = file_length - heap_top;
    if (ws->stack_top > ws->stack_base || ws->stack_base - ws->stack_top != stack_bytes)
        return "the operand stack does not match the file's length";
    if (stack_bytes < STACK_END_WORD || stack_bytes % 8 != 0) return "the operand stack has no end word";
    if (ws->si_top < ws->stack_top || ws->si_top > ws->stack_base - STACK_END_WORD)
        return "the state indicator lies outside the operand stack";
    return nullptr;
}

Bounds record_bounds(Workspace* ws) {
    Bounds b{};
    b.heap_start = heap_start(ws);
    b.symbol_end = USER_SYMBOL_POS + 32 * uint64_t(ws->symbol_count);
    b.heap_top = ws->heap_top;
    b.stack_top = ws->stack_top;
    b.stack_base = ws->stack_base;
    return b;
}

// Every structure of an image whose operand stack lies at its place.
ImageFault check_structures(Workspace* ws, const Bounds& b, HeapMap& map, uint64_t& freed, uint64_t& first_hole) {
    if (ImageFault f = map_heap(ws, b, map, freed, first_hole)) return f;
    if (ImageFault f = check_owners(ws, b, map)) return f;
    if (ImageFault f = check_symbols(ws, b, map)) return f;
    if (ImageFault f = check_values(ws, map)) return f;
    if (ImageFault f = check_line_chains(ws, map)) return f;
    if (ImageFault f = check_state_indicator(ws, b, map)) return f;
    return check_record(ws, b, map);
}

}  // namespace

uint64_t image_stack_end_needed(const Workspace* image, uint64_t file_length) {
    if (file_length < sizeof(Workspace)) return 0;
    uint64_t stack_bytes = image->stack_base - image->stack_top;
    if (image->stack_top > image->stack_base || stack_bytes <= STACK_END_WORD) return 0;
    return image->stack_base;
}

ImageFault settle_workspace_image(Workspace* ws, uint64_t file_length, uint64_t memory_size) {
    if (ImageFault f = check_record_bounds(ws, file_length)) return f;
    uint64_t stack_bytes = file_length - ws->heap_top;
    Bounds b = record_bounds(ws);

    // The stack goes back to its offsets, or to the end of memory when it
    // holds only its end word.
    uint64_t new_base = stack_bytes == STACK_END_WORD ? memory_size : ws->stack_base;
    if (new_base > memory_size || new_base < b.heap_top + stack_bytes) return "the operand stack does not fit";
    uint64_t new_top = new_base - stack_bytes;
    std::memmove(ws_ptr(ws, new_top), ws_ptr(ws, b.heap_top), stack_bytes);
    if (new_top > b.heap_top) std::memset(ws_ptr(ws, b.heap_top), 0, std::min(stack_bytes, new_top - b.heap_top));
    if (stack_bytes == STACK_END_WORD) ws->si_top = new_top;
    ws->stack_top = new_top;
    ws->stack_base = new_base;
    b.stack_top = new_top;
    b.stack_base = new_base;
    ws_store<uint64_t>(ws, new_base - STACK_END_WORD, 0);

    HeapMap map;
    uint64_t freed = 0, first_hole = 0;
    if (ImageFault f = check_structures(ws, b, map, freed, first_hole)) return f;
    ws->freed_bytes = freed;
    ws->first_hole = first_hole;
    forget_freed_block_lists(ws);
    // The image's holes are on no list of this process.
    for (size_t i = 0; i < map.starts.size(); ++i)
        if (!map.live[i]) block_kind(ws, map.starts[i]) &= uint8_t(~KIND_LISTED);
    clear_transient_fields(ws, map);
    return nullptr;
}

ImageFault check_workspace_before_save(Workspace* ws) {
    if (ws->stack_top > ws->stack_base) return "the operand stack does not match the file's length";
    if (ImageFault f = check_record_bounds(ws, ws->heap_top + (ws->stack_base - ws->stack_top))) return f;
    HeapMap map;
    uint64_t freed = 0, first_hole = 0;
    return check_structures(ws, record_bounds(ws), map, freed, first_hole);
}

ImageFault check_array_block(Workspace* ws, uint64_t blk, uint64_t size) { return check_array(ws, blk, size); }

void continue_image_check(ImageCheckSoFar& so_far, const uint8_t* file, uint64_t file_length, uint64_t filled) {
    // The last bytes may turn out to be the check itself.
    uint64_t end = std::min(filled, file_length - std::min<uint64_t>(file_length, sizeof(ImageCheck)));
    if (end <= so_far.covered) return;
    so_far.crc = crc32c(so_far.crc, file + so_far.covered, end - so_far.covered);
    so_far.covered = end;
}

namespace {

// Whether the process may run on more than one processor: a helper on the
// reader's only processor would slow the load.
bool second_processor_allowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

void follow_read(ImageCheckRun& run) {
    ImageCheckSoFar so_far;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(run.lock);
    for (;;) {
        run.arrived.wait(hold, [&] { return run.ended || run.filled > seen; });
        seen = run.filled;
        bool last = run.ended;
        hold.unlock();
        continue_image_check(so_far, run.file, run.file_length, seen);
        hold.lock();
        if (last) break;
    }
    run.so_far = so_far;
}

// Starts the helper with every signal blocked, so that the signals the
// engine handles (attention, the poll timer's) reach the reader's thread.
// False when no thread can be had: the reader then checks on its own.
bool start_helper(ImageCheckRun& run) {
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        run.helper = std::thread(follow_read, std::ref(run));
    } catch (const std::system_error&) {}
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return run.helper.joinable();
}

}  // namespace

ImageCheckRun::~ImageCheckRun() { end_image_check(*this); }

void advance_image_check(ImageCheckRun& run, uint64_t filled) {
    if (!run.helper.joinable() && (run.so_far.covered > 0 || run.file_length < CHECK_BEHIND_BYTES ||
                                   !second_processor_allowed() || !start_helper(run))) {
        continue_image_check(run.so_far, run.file, run.file_length, filled);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(run.lock);
        run.filled = filled;
    }
    run.arrived.notify_one();
}

ImageCheckSoFar end_image_check(ImageCheckRun& run) {
    if (run.helper.joinable()) {
        {
            std::lock_guard<std::mutex> hold(run.lock);
            run.ended = true;
        }
        run.arrived.notify_one();
        run.helper.join();
    }
    return run.so_far;
}

ImageFault take_image_check(const uint8_t* file, uint64_t& length, ImageCheckSoFar so_far) {
    if (length < sizeof(ImageCheck)) return nullptr;
    ImageCheck check;
    std::memcpy(&check, file + length - sizeof check, sizeof check);
    if (check.mark != IMAGE_CHECK_MARK || check.length != length - sizeof check) return nullptr;
    continue_image_check(so_far, file, length, length);
    length -= sizeof check;
    return so_far.crc == check.crc ? nullptr : "the image does not match its checksum";
}
