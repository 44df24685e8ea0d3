// Workspace layout, heap allocation and freeing, compaction with owners of
// every kind, and the array allocator.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "engine/core/passed_block.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "workspace_fixture.h"

namespace {

using HeapTest = WorkspaceTest;

// Makes an integer vector owned by a new stack item holding `values`.
uint64_t push_int_vector(Workspace* ws, std::initializer_list<int64_t> values) {
    uint64_t* shape = alloc_array(int64_t(values.size()), 4, TYPE_INT, 0, ws);
    shape[0] = values.size();
    auto* data = reinterpret_cast<int64_t*>(shape + 1);
    for (int64_t v : values) *data++ = v;
    return new_array_block(ws);
}

std::vector<int64_t> int_values(Workspace* ws, uint64_t b) {
    auto* data = reinterpret_cast<int64_t*>(array_data(ws, b));
    return {data, data + array_element_count(ws, b)};
}

uint32_t raised_code(Workspace* ws, const std::function<void()>& f) {
    try {
        f();
    } catch (const ExecutorJump& j) {
        EXPECT_EQ(j.value, JUMP_LINE_FINISHED);
        return ws->error_code;
    }
    ADD_FAILURE() << "no error was raised";
    return 0;
}

TEST_F(HeapTest, ClearLayout) {
    EXPECT_EQ(ws->symbol_count, 1026);
    EXPECT_EQ(ws->bucket_size, 38);
    EXPECT_EQ(ws->heap_top, 39952u);
    EXPECT_EQ(heap_start(ws), 39952u);
    EXPECT_EQ(ws->stack_base, task_area(ws).memory_end);
    EXPECT_EQ(ws->stack_top, ws->stack_base - 8);
    EXPECT_EQ(ws->si_top, ws->stack_base - 8);
    EXPECT_EQ(ws_u64(ws, ws->stack_base - 8), 0u);
    EXPECT_EQ(ws->state_flags, SF_IMMEDIATE);
    EXPECT_EQ(ws->compaction_threshold, (ws->stack_top - ws->heap_top) / 100);
    EXPECT_EQ(apl_to_utf8(ws->ws_id + 1, ws->ws_id[0]), "CLEAR WS");
}

TEST_F(HeapTest, FreeingTopBlockLowersHeapTop) {
    uint64_t top = ws->heap_top;
    uint64_t b = alloc_block(20, ws);
    EXPECT_EQ(b, top);
    EXPECT_EQ(block_size(ws, b), 32u);
    EXPECT_EQ(ws->heap_top, top + 40);
    EXPECT_EQ(block_backref(ws, b), RESULT_REGISTER_POS);
    free_block(b, ws);
    EXPECT_EQ(ws->heap_top, top);
    EXPECT_EQ(ws->freed_bytes, 0u);

    ws->state_flags |= SF_DEFINING;
    b = alloc_block(20, ws);
    free_block(b, ws);
    EXPECT_EQ(ws->heap_top, top + 40);
    EXPECT_EQ(ws->first_hole, b);
    EXPECT_EQ(ws->freed_bytes, 40u);
    free_block(0, ws);
    EXPECT_EQ(ws->freed_bytes, 40u);
}

TEST_F(HeapTest, LowestHoleIsRemembered) {
    for (bool ascending : {true, false}) {
        uint64_t a = ws_u64(ws, push_new_block_item(8, ws));
        uint64_t b = ws_u64(ws, push_new_block_item(8, ws));
        push_new_block_item(8, ws);
        free_block(ascending ? a : b, ws);
        free_block(ascending ? b : a, ws);
        ws_item(ws, ws->stack_top + 16).tag = 0;
        ws_item(ws, ws->stack_top + 32).tag = 0;
        EXPECT_EQ(ws->first_hole, a);
        EXPECT_EQ(ws->freed_bytes, 2 * (block_size_for(8) + 8));
        compact_heap_now(ws);
        EXPECT_EQ(ws->freed_bytes, 0u);
        EXPECT_EQ(ws->first_hole, 0u);
    }
}

TEST_F(HeapTest, OnlyFlaglessValueBlocksTakeTheShortRoadWhenFreed) {
    // A small block below the heap top, with a hole already waiting: the
    // short road lists the block of a slot, an item or a symbol that has no
    // flag, and leaves every other kind to free_block, doing nothing.
    struct Case {
        uint8_t kind;
        uint8_t flags;
        bool listed;
    };
    const Case cases[] = {
        {OWNER_FIXED, 0, true},
        {OWNER_ITEM, 0, true},
        {OWNER_SYMBOL, 0, true},
        {OWNER_ITEM | KIND_CONSTANT, 0, true},
        {OWNER_OBJECT, 0, false},
        {3, 0, false},
        {OWNER_CLASS, 0, false},
        {6, 0, false},
        {OWNER_DEPENDENT, 0, false},
        {OWNER_ITEM | KIND_FREE, 0, false},
        {OWNER_ITEM, BF_SPARE_ITEM_ROOM, false},
        {OWNER_FIXED, BF_LOCKED_HEADER, false},
    };
    for (const Case& c : cases) {
        lay_out_clear_workspace(ws);
        uint64_t hole = alloc_block(8, ws);
        alloc_block(8, ws);
        free_block(hole, ws);
        uint64_t b = alloc_block(8, ws);
        alloc_block(8, ws);
        block_kind(ws, b) = c.kind;
        block_flags(ws, b) = c.flags;
        uint64_t freed = ws->freed_bytes;
        EXPECT_EQ(free_small_value_block(b, ws), c.listed) << "kind " << int(c.kind) << " flags " << int(c.flags);
        EXPECT_EQ(ws->freed_bytes, c.listed ? freed + block_size_for(8) + 8 : freed);
        EXPECT_EQ(block_kind(ws, b), c.listed ? uint8_t(c.kind | KIND_FREE | KIND_LISTED) : c.kind);
    }
}

TEST_F(HeapTest, ShortRoadListsEachListedSizeOnItsOwnList) {
    // A block below the heap top, with a hole already waiting: the short
    // road lists the sizes of the lists, the first and the last among
    // them, at the head of the list of their size, and leaves the next size
    // up to free_block.
    for (uint64_t size : {block_size_for(0), block_size_for(8), LARGEST_LISTED_BLOCK - 8, LARGEST_LISTED_BLOCK,
                          LARGEST_LISTED_BLOCK + 8}) {
        lay_out_clear_workspace(ws);
        uint64_t hole = alloc_block(8, ws);
        alloc_block(8, ws);
        free_block(hole, ws);
        uint64_t b = alloc_block(size - BLOCK_HEADER_BYTES, ws);
        alloc_block(8, ws);
        bool listed = size <= LARGEST_LISTED_BLOCK;
        uint64_t freed = ws->freed_bytes;
        const TaskArea& area = task_area(ws);
        EXPECT_EQ(free_small_value_block(b, ws), listed) << "size " << size;
        EXPECT_EQ(ws->freed_bytes, listed ? freed + size + 8 : freed) << "size " << size;
        for (unsigned c = 0; c < FREED_SIZE_CLASSES; ++c) {
            uint64_t expected = listed && c == size / 8 - 2 ? b : c == block_size_for(8) / 8 - 2 ? hole : 0;
            EXPECT_EQ(area.freed_lists[c], expected) << "size " << size << " list " << c;
        }
        if (listed) {
            EXPECT_EQ(block_backref(ws, b), size == block_size_for(8) ? hole : 0u) << "size " << size;
        }
    }
}

TEST_F(HeapTest, SmallBlockShortRoadTakesOnlyAnIntactListHead) {
    // One listed hole of 24 bytes under a live block: the short road takes
    // it off its list; a head it cannot trust gives 0 with nothing changed,
    // and while no holes are counted the head counts for nothing and the
    // block comes from the heap top.
    constexpr uint64_t SIZE = block_size_for(8);
    constexpr unsigned CLASS = unsigned(SIZE / 8 - 2);
    enum Damage { NONE, NOT_LISTED, OTHER_SIZE, FEWER_BYTES_COUNTED, NO_HOLES_COUNTED, BELOW_HEAP, AT_HEAP_TOP };
    struct Case {
        Damage damage;
        bool from_list;
        bool from_top;
    };
    const Case cases[] = {
        {NONE, true, false},
        {NOT_LISTED, false, false},
        {OTHER_SIZE, false, false},
        {FEWER_BYTES_COUNTED, false, false},
        {NO_HOLES_COUNTED, false, true},
        {BELOW_HEAP, false, false},
        {AT_HEAP_TOP, false, false},
    };
    for (const Case& c : cases) {
        lay_out_clear_workspace(ws);
        uint64_t hole = alloc_block(8, ws);
        alloc_block(8, ws);
        free_block(hole, ws);
        uint64_t& head = task_area(ws).freed_lists[CLASS];
        ASSERT_EQ(head, hole);
        ASSERT_EQ(ws->freed_bytes, SIZE + 8);
        switch (c.damage) {
        case NONE: break;
        case NOT_LISTED: block_kind(ws, hole) &= uint8_t(~KIND_LISTED); break;
        case OTHER_SIZE: set_block_size(ws, hole, SIZE + 8); break;
        case FEWER_BYTES_COUNTED: ws->freed_bytes = SIZE; break;
        case NO_HOLES_COUNTED: ws->freed_bytes = 0; break;
        case BELOW_HEAP: head = heap_start(ws) - 8; break;
        case AT_HEAP_TOP: head = ws->heap_top; break;
        }
        uint64_t listed = head, freed = ws->freed_bytes, top = ws->heap_top;
        uint64_t b = take_small_block(8, ws);
        SCOPED_TRACE(int(c.damage));
        EXPECT_EQ(b, c.from_list ? hole : c.from_top ? top : 0);
        EXPECT_EQ(head, c.from_list ? 0 : listed);
        EXPECT_EQ(ws->freed_bytes, c.from_list ? 0 : freed);
        EXPECT_EQ(ws->heap_top, c.from_top ? top + SIZE + 8 : top);
        if (c.from_list) {
            EXPECT_EQ(ws->first_hole, 0u);
        }
        if (b != 0) {
            EXPECT_EQ(block_kind(ws, b), OWNER_ITEM);
        }
    }
}

TEST_F(HeapTest, CompactionRewritesEveryOwner) {
    // A hole at the bottom, then blocks owned by a stack item, a symbol
    // entry, the result register and a nested array with items inside it.
    uint64_t doomed = push_int_vector(ws, {0, 0, 0, 0});
    uint64_t doomed_item = ws->stack_top;
    uint64_t stack_owned = push_int_vector(ws, {1, 2, 3});
    (void)stack_owned;
    uint64_t stack_item = ws->stack_top;

    uint8_t name[] = {97, 98};  // AB
    uint64_t entry = find_or_add_symbol(name, 2, ws);
    push_int_vector(ws, {40, 50});
    SymbolEntry& e = symbol_at(ws, entry);
    e.value = top_item(ws).value;
    e.name_class = NC_VARIABLE;
    e.use_count = 1;
    block_kind(ws, e.value) = OWNER_SYMBOL;
    block_backref(ws, e.value) = SYSVAR_TABLE_POS + entry;
    top_item(ws) = StackItem{};
    ws->stack_top += 16;

    push_int_vector(ws, {7});
    pop_into_result(ws);

    // A nested vector of two integer scalars built inside one block.
    uint64_t* shape = alloc_array(2, 4, TYPE_NESTED, 2 * 24, ws);
    shape[0] = 2;
    uint64_t nested = new_array_block(ws);
    uint64_t table = nested + ws->new_data_offset;
    for (int i = 0; i < 2; ++i) {
        uint64_t item = nested + ws->new_extra_offset + 24 * uint64_t(i);
        ws_store<uint8_t>(ws, item, 0);
        set_block_size(ws, item, 24);
        array_type(ws, item) = TYPE_INT;
        array_rank_field(ws, item) = 0;
        ws_u64(ws, item + 16) = uint64_t(100 + i);
        ws_u64(ws, table + 8 * uint64_t(i)) = item - nested;
    }
    uint64_t nested_item = ws->stack_top;

    // Free the first block: it is not at the top, so it becomes a hole.
    free_block(doomed, ws);
    ws_item(ws, doomed_item).tag = 0;
    ASSERT_EQ(ws->first_hole, doomed);
    compact_heap_now(ws);

    EXPECT_EQ(ws->freed_bytes, 0u);
    EXPECT_EQ(ws_item(ws, stack_item).value, doomed);
    EXPECT_EQ(int_values(ws, ws_item(ws, stack_item).value), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(int_values(ws, symbol_at(ws, entry).value), (std::vector<int64_t>{40, 50}));
    EXPECT_EQ(int_values(ws, ws->result_register.value), (std::vector<int64_t>{7}));
    uint64_t moved = ws_item(ws, nested_item).value;
    for (int i = 0; i < 2; ++i) {
        uint64_t item = moved + ws_u64(ws, moved + array_data_offset(ws, moved) + 8 * uint64_t(i));
        EXPECT_EQ(int_values(ws, item), (std::vector<int64_t>{100 + i}));
    }
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(HeapTest, AllocationCompactsWhenShortAndFailsWhenFull) {
    uint64_t room = ws->stack_top - ws->heap_top;
    // Fill most of the space with one block, free a block below it, then ask
    // for more than the space left but less than the space plus the hole.
    uint64_t low = alloc_block(room / 4, ws);
    uint64_t high = alloc_block(room / 2, ws);
    (void)high;
    block_backref(ws, high) = LINE_UNDER_CONSTRUCTION_POS;
    block_kind(ws, high) = OWNER_FIXED;
    ws->line_under_construction = high;
    free_block(low, ws);
    uint64_t left = ws->stack_top - ws->heap_top;
    uint64_t b = alloc_block(left, ws);
    EXPECT_EQ(ws->freed_bytes, 0u);
    EXPECT_EQ(ws->line_under_construction, low);
    free_block(b, ws);

    EXPECT_EQ(raised_code(ws, [&] { alloc_block(2 * room, ws); }), ERR_WS_FULL);
    EXPECT_EQ(ws->event_class, 1);
    EXPECT_EQ(ws->event_subclass, 3);
}

TEST_F(HeapTest, CompactingFullyWithoutNewNamesChangesNothing) {
    uint64_t a = ws_u64(ws, push_new_block_item(16, ws));
    push_new_block_item(16, ws);
    free_block(a, ws);
    uint64_t top = ws->heap_top;
    uint64_t freed = ws->freed_bytes;
    ws->name_area_bottom = ws->stack_top;
    compact_heap_fully(ws);
    EXPECT_EQ(ws->heap_top, top);
    EXPECT_EQ(ws->freed_bytes, freed);
    EXPECT_EQ(ws->first_hole, a);
}

TEST_F(HeapTest, ArrayAllocationRecordsWhatItMade) {
    struct Case {
        int64_t count;
        uint8_t type;
        unsigned rank;
        uint64_t block_bytes;
    };
    for (const Case& c : {Case{0, TYPE_BOOL, 1, 24}, Case{64, TYPE_BOOL, 1, 32}, Case{65, TYPE_BOOL, 1, 40},
                          Case{1, TYPE_INT, 0, 24}, Case{3, TYPE_INT, 1, 48}, Case{5, TYPE_CHAR, 2, 40},
                          Case{1, TYPE_IOTA, 1, 32}}) {
        uint64_t depth = ws->stack_top;
        alloc_array(c.count, 4 * c.rank, c.type, 0, ws);
        uint64_t b = new_array_block(ws);
        EXPECT_EQ(ws->stack_top, depth - 16);
        EXPECT_EQ(top_item(ws).tag, TAG_OWNS | CLASS_ARRAY);
        EXPECT_EQ(block_backref(ws, b), ws->stack_top);
        EXPECT_EQ(block_size(ws, b), c.block_bytes) << int(c.type) << " " << c.count;
        EXPECT_EQ(ws->new_data_offset, 16 + 8 * c.rank);
        EXPECT_EQ(ws->new_count, uint64_t(c.count));
        EXPECT_EQ(ws->new_element_size, c.type == TYPE_CHAR ? 1 : 8);
        drop_items(1, ws);
    }
}

TEST_F(HeapTest, ArrayAllocationErrors) {
    EXPECT_EQ(raised_code(ws, [&] { alloc_array(-1, 4, TYPE_INT, 0, ws); }), ERR_WS_FULL);
    EXPECT_EQ(raised_code(ws, [&] { alloc_array(1, 4, 6, 0, ws); }), ERR_NONCE);
    EXPECT_EQ(raised_code(ws, [&] { alloc_array(int64_t(1) << 60, 4, TYPE_FLOAT, 0, ws); }), ERR_WS_FULL);
    // The items pushed for the failed arrays own nothing: discarding them
    // leaves an empty stack and a consistent heap.
    discard_to_marker(ws);
    EXPECT_EQ(ws->stack_top, ws->stack_base - 8);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(HeapTest, ScratchAllocationPushesNothing) {
    ws->alloc_flags |= AF_SCRATCH;
    ws->scratch_next = ws->heap_top + 8;
    ws->scratch_limit = ws->stack_top;
    uint64_t depth = ws->stack_top;
    alloc_array(3, 4, TYPE_INT, 0, ws);
    EXPECT_EQ(ws->stack_top, depth);
    EXPECT_EQ(ws->new_slot, SCRATCH_RESULT_POS);
    EXPECT_EQ(ws->scratch_result, ws->heap_top + 8);
    EXPECT_EQ(ws->scratch_next, ws->heap_top + 8 + 48);
}

TEST_F(HeapTest, PrototypeInPlace) {
    uint64_t* shape = alloc_array(6, 8, TYPE_CHAR, 0, ws);
    shape[0] = 2;
    shape[1] = 3;
    std::memcpy(shape + 2, "\x61\x62\x63\x64\x65\x66", 6);
    uint64_t chars = new_array_block(ws);
    ws->depth_budget = 100;
    make_prototype_in_place(chars, ws);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(array_data(ws, chars)), 6), "      ");
    EXPECT_EQ(array_shape(ws, chars)[1], 3u);

    // A nested vector of a number and a character becomes 0 and a blank.
    shape = alloc_array(2, 4, TYPE_NESTED, 48, ws);
    shape[0] = 2;
    uint64_t nested = new_array_block(ws);
    const uint8_t types[] = {TYPE_INT, TYPE_CHAR};
    for (int i = 0; i < 2; ++i) {
        uint64_t item = nested + ws->new_extra_offset + 24 * uint64_t(i);
        set_block_size(ws, item, 24);
        array_type(ws, item) = types[i];
        array_rank_field(ws, item) = 0;
        ws_u64(ws, item + 16) = 0x6161616161616161;
        ws_u64(ws, nested + ws->new_data_offset + 8 * uint64_t(i)) = item - nested;
    }
    make_prototype_in_place(nested, ws);
    uint64_t first = nested + ws_u64(ws, nested + 24);
    uint64_t second = nested + ws_u64(ws, nested + 32);
    EXPECT_EQ(ws_u64(ws, first + 16), 0u);
    EXPECT_EQ(ws_ref<uint8_t>(ws, second + 16), 32);
    EXPECT_EQ(ws->depth_budget, 100);
}

// ------------------------------------------------------------ reuse of freed blocks

// Blocks named by letters in the order they are made, each owned by its own
// stack item and filled with its letter, so that a block moved or
// overwritten shows.
class HeapReuseTest : public HeapTest {
protected:
    struct Owned {
        uint64_t item = 0;  // 0: the letter names no block (any more)
        uint64_t bytes = 0;
        uint64_t made_at = 0;
    };
    Owned owned[26];
    int next_letter = 0;

    void start_over() {
        lay_out_clear_workspace(ws);
        for (Owned& o : owned) o = {};
        next_letter = 0;
    }
    uint64_t& block_of(char name) { return ws_item(ws, owned[name - 'A'].item).value; }

    // Pushes a stack item that owns block b; its position.
    uint64_t own_by_item(uint64_t b) {
        ws->stack_top -= 16;
        StackItem& it = ws_item(ws, ws->stack_top);
        it.tag = 0x81;
        it.subtag = 2;
        it.value = b;
        block_kind(ws, b) = OWNER_ITEM;
        block_backref(ws, b) = ws->stack_top;
        return ws->stack_top;
    }

    char make(uint64_t bytes, bool reuse) {
        uint64_t b = reuse ? alloc_reused_block(bytes, ws) : alloc_block(bytes, ws);
        own_by_item(b);
        char name = char('A' + next_letter++);
        owned[name - 'A'] = {ws->stack_top, bytes, b};
        std::memset(ws_ptr(ws, b + BLOCK_DATA), name, bytes);
        return name;
    }
    void free_named(char name) {
        free_block(block_of(name), ws);
        ws_item(ws, owned[name - 'A'].item).tag = 0;
        owned[name - 'A'].item = 0;
    }

    // The task area and every byte of the workspace below the stack top.
    std::vector<uint8_t> image() const {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(&task_area(ws));
        return std::vector<uint8_t>(from, from + sizeof(TaskArea) + ws->stack_top);
    }
    // Writes a scalar integer's type and element into block b.
    void write_integer(uint64_t b, uint64_t value) {
        ws_store<uint32_t>(ws, b + ARRAY_TYPE, TYPE_INT);
        ws_store<uint64_t>(ws, b + ARRAY_SHAPE, value);
    }

    // One step of a script: "a20" makes the next letter's block of 20 data
    // bytes at the heap top, "r20" the same through reuse, "fA" frees A,
    // "c" compacts with the threshold 0, "l" compacts as between lines, "F"
    // as at the start of a function's line, "gA64" grows A in place to 64
    // bytes, "nA64" expects that refused, "sA32" splits A to 32 bytes, "wA32"
    // the same keeping the rest as A's growth room.
    void step(const std::string& s) {
        char op = s[0];
        switch (op) {
            case 'a':
            case 'r': make(std::stoull(s.substr(1)), op == 'r'); return;
            case 'c': compact_heap_now(ws); return;
            case 'l': compact_heap_between_lines(ws); return;
            case 'F':
                if (holes_pass_threshold(ws)) compact_heap_between_function_lines(ws);
                return;
            default: break;
        }
        char name = s[1];
        uint64_t n = s.size() > 2 ? std::stoull(s.substr(2)) : 0;
        switch (op) {
            case 'f': free_named(name); break;
            case 'g':
            case 'n': {
                uint64_t before = ws->heap_top;
                EXPECT_EQ(grow_block_in_place(block_of(name), n, ws), op == 'g') << s;
                if (op == 'n') {
                    EXPECT_EQ(ws->heap_top, before) << s;
                }
                break;
            }
            case 's':
            case 'w':
                if (op == 's')
                    split_off_freed_tail(block_of(name), n, ws);
                else
                    split_off_growth_room(block_of(name), n, ws);
                owned[name - 'A'].bytes = std::min(owned[name - 'A'].bytes, n - BLOCK_HEADER_BYTES);
                break;
            default: FAIL() << "bad step " << s;
        }
    }

    // The bytes of the growth rooms, found by a walk of the heap.
    uint64_t room_bytes_in_heap() {
        uint64_t rooms = 0;
        for (uint64_t b = heap_start(ws); b < ws->heap_top; b += block_size(ws, b) + 8)
            if (block_is_free(ws, b) && (block_kind(ws, b) & KIND_ROOM)) rooms += block_size(ws, b) + 8;
        return rooms;
    }

    // The heap's account of its holes and rooms against a walk of the heap,
    // the lists against the holes, and every live block's contents.
    void expect_consistent(const std::string& after) {
        SCOPED_TRACE("after " + after);
        uint64_t holes = 0, lowest = 0, marked = 0;
        for (uint64_t b = heap_start(ws); b < ws->heap_top; b += block_size(ws, b) + 8) {
            if (!block_is_free(ws, b)) continue;
            holes += block_size(ws, b) + 8;
            if (lowest == 0) lowest = b;
            if (block_kind(ws, b) & KIND_LISTED) ++marked;
        }
        EXPECT_EQ(ws->freed_bytes, holes);
        if (holes != 0) {
            EXPECT_EQ(task_area(ws).heap_room_bytes, room_bytes_in_heap());
        }
        if (holes == 0) {
            EXPECT_EQ(ws->first_hole, 0u);
        } else {
            EXPECT_NE(ws->first_hole, 0u);
            EXPECT_LE(ws->first_hole, lowest);
        }
        EXPECT_EQ(check_symbol_table(ws), 0);

        uint64_t listed = 0;
        TaskArea& area = task_area(ws);
        for (unsigned c = 0; c < FREED_SIZE_CLASSES && holes != 0; ++c) {
            for (uint64_t b = area.freed_lists[c]; b != 0; b = block_backref(ws, b), ++listed) {
                ASSERT_LT(b, ws->heap_top);
                ASSERT_EQ(block_kind(ws, b) & (KIND_FREE | KIND_LISTED), KIND_FREE | KIND_LISTED);
                ASSERT_EQ(block_size(ws, b), 8 * (c + 2));
            }
        }
        for (uint64_t b = area.large_freed_list; b != 0 && holes != 0; b = block_backref(ws, b), ++listed) {
            ASSERT_LT(b, ws->heap_top);
            ASSERT_EQ(block_kind(ws, b) & (KIND_FREE | KIND_LISTED), KIND_FREE | KIND_LISTED);
            ASSERT_GE(block_size(ws, b), SMALLEST_LARGE_BLOCK);
        }
        EXPECT_EQ(listed, marked);

        for (int i = 0; i < 26; ++i) {
            if (owned[i].item == 0) continue;
            uint64_t b = ws_item(ws, owned[i].item).value;
            for (uint64_t k = 0; k < owned[i].bytes; ++k)
                ASSERT_EQ(ws_ref<uint8_t>(ws, b + BLOCK_DATA + k), 'A' + i) << "block " << char('A' + i);
        }
    }

    // Runs the steps from a clear heap and checks where the last block made
    // stands: where block `place_of` stood, '-' at the heap top of before,
    // '+' right behind the block made before it.
    void run_and_check_place(const char* what, std::initializer_list<std::string> steps, char place_of) {
        SCOPED_TRACE(what);
        start_over();
        uint64_t top = 0;
        for (const std::string& s : steps) {
            top = ws->heap_top;
            step(s);
            expect_consistent(s);
        }
        uint64_t expected = top;
        if (place_of == '+') {
            const Owned& before = owned[next_letter - 2];
            expected = before.made_at + block_size_for(before.bytes) + 8;
        } else if (place_of != '-') {
            expected = owned[place_of - 'A'].made_at;
        }
        EXPECT_EQ(owned[next_letter - 1].made_at, expected);
    }

    // Runs the steps from a fresh heap; the last step must neither take nor
    // give workspace.  Answers the heap top before the last step.
    uint64_t run_keeping_free_space(std::initializer_list<std::string> steps) {
        start_over();
        uint64_t top = 0, free_space = 0;
        for (const std::string& s : steps) {
            top = ws->heap_top;
            free_space = ws->freed_bytes + (ws->stack_top - ws->heap_top);
            step(s);
            expect_consistent(s);
        }
        EXPECT_EQ(ws->freed_bytes + (ws->stack_top - ws->heap_top), free_space);
        return top;
    }

    void run(std::initializer_list<std::string> steps) {
        for (const std::string& s : steps) {
            step(s);
            expect_consistent(s);
        }
    }
    // Starts over and runs `steps`; where `room` is not 0, a last block
    // then leaves that many bytes (a multiple of 8) under the room limit,
    // its back-reference and header, and its owning item on the stack,
    // taken into account.
    void lay_out(std::initializer_list<std::string> steps, uint64_t room) {
        start_over();
        run(steps);
        if (room == 0) return;
        make(room_limit(ws) - ws->heap_top - room - 8 - BLOCK_HEADER_BYTES - 16, false);
        ASSERT_EQ(room_limit(ws) - ws->heap_top, room);
    }
};

TEST_F(HeapReuseTest, FreedBlocksAreReusedByExactSize) {
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        char place_of;  // the last block made stands where this one stood; '-': at the heap top
    };
    const Case cases[] = {
        {"a hole of the size", {"a20", "a8", "fA", "r20"}, 'A'},
        {"the hole freed last first", {"a20", "a8", "a20", "a8", "fA", "fC", "r20"}, 'C'},
        {"no hole of another size", {"a20", "a8", "fA", "r28"}, '-'},
        {"a block made at the top takes no hole", {"a20", "a8", "fA", "a20"}, '-'},
        {"a hole too large for a list", {"a600", "a8", "fA", "r600"}, '-'},
        {"the largest listed size", {"a500", "a8", "fA", "r500"}, 'A'},
        {"no hole left after compaction", {"a20", "a8", "fA", "c", "r20"}, '-'},
        {"a split tail is kept for its block", {"a60", "sA24", "a8", "r24"}, '-'},
    };
    for (const Case& c : cases) run_and_check_place(c.what, c.steps, c.place_of);
}

TEST_F(HeapReuseTest, LargeBlocksTakeTheSmallestHoleThatHoldsThem) {
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        char place_of;
    };
    const Case cases[] = {
        {"a hole of the size", {"a10000", "a8", "fA", "r10000"}, 'A'},
        {"a larger hole, split", {"a20000", "a8", "fA", "r10000"}, 'A'},
        {"the split tail taken next", {"a20000", "a8", "fA", "r10000", "r9000"}, '+'},
        {"the smallest of the holes that hold it", {"a30000", "a8", "a12000", "a8", "a20000", "a8", "fC", "fA", "fE", "r11000"}, 'C'},
        {"a hole too small by less than a block", {"a10008", "a8", "fA", "r10000"}, '-'},
        {"no hole large enough", {"a10000", "a8", "fA", "r30000"}, '-'},
        {"a block below the large size takes no large hole", {"a10000", "a8", "fA", "r5000"}, '-'},
        {"a large block freed before a large hole takes it in", {"a10000", "a10000", "a8", "fB", "fA", "r20000"}, 'A'},
        {"and before an unlisted hole", {"a10000", "a1000", "a8", "fB", "fA", "r11000"}, 'A'},
        {"but not a hole on a list of its size", {"a10000", "a20", "a8", "fB", "fA", "r20"}, 'B'},
        {"holes taken in up to the heap top lower it", {"a10000", "a10000", "a8", "fB", "fC", "fA", "a8"}, 'A'},
        {"no hole left after compaction", {"a20000", "a8", "fA", "r10000", "c", "r10000"}, '-'},
    };
    for (const Case& c : cases) run_and_check_place(c.what, c.steps, c.place_of);
}

TEST_F(HeapReuseTest, SteadyLoopKeepsTheHeapTop) {
    // Each round copies a line, makes two scalars and keeps the second as a
    // variable's new value, dropping the old one and the line: once every
    // size has a hole, the heap top climbs no more.
    start_over();
    run({"a40", "a12"});
    char value = 'B';
    uint64_t top = 0;
    for (int round = 0; round < 40; ++round) {
        char line = make(88, true);
        char scratch = make(12, true);
        char fresh = make(12, true);
        free_named(scratch);
        free_named(value);
        free_named(line);
        value = fresh;
        expect_consistent("round " + std::to_string(round));
        if (round < 2) {
            top = std::max(top, ws->heap_top);
        } else {
            EXPECT_LE(ws->heap_top, top) << round;
        }
        if (next_letter > 22) {
            // Letters run out: start the names again, keeping the blocks.
            Owned kept = owned[value - 'A'];
            Owned first = owned[0];
            for (Owned& o : owned) o = {};
            owned[0] = first;
            owned[1] = kept;
            value = 'B';
            next_letter = 2;
        }
    }
    EXPECT_LE(ws->freed_bytes, 3 * (block_size_for(88) + 8));
}

TEST_F(HeapReuseTest, EveryConsumerOfHolesKeepsTheListsSound) {
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
    };
    const Case cases[] = {
        // The lowest hole reused: compaction starts below every hole left and
        // must leave the live blocks before them where they are.
        {"compaction after the lowest hole is reused", {"a20", "a20", "a20", "a8", "fC", "fA", "r20", "c"}},
        {"compaction with listed and unlisted holes",
         {"a20", "a600", "a20", "a8", "fA", "fB", "fC", "r20", "c", "r20"}},
        {"a listed hole behind a block is not grown into", {"a20", "a20", "a8", "fB", "nA48"}},
        {"growing into a split tail", {"a100", "sA32", "a8", "gA64", "nA96"}},
        {"growing at the top, then reuse", {"a20", "gA200", "a8", "fA", "r20", "r188"}},
        {"the top block freed above a listed hole", {"a20", "a20", "fA", "fB", "r20", "r20"}},
        {"blocks freed while a definition is built", {"a20", "a20", "fB", "r20"}},
        {"large blocks freed while a definition is built", {"a10000", "a10000", "fB", "fA", "r10000"}},
        {"a large listed hole behind a block is grown into", {"a20", "a10000", "a8", "fB", "gA5000", "r4000"}},
        {"a large hole split, then compaction", {"a20", "a30000", "a20", "a8", "fB", "fA", "r10000", "r600", "c", "r10000"}},
        {"a waiting hole closed when a block needs its room", {"r300000", "r300000", "a8", "fA", "l", "l", "a600000"}},
        {"a waiting hole split, then compaction between lines", {"r20000", "a8", "fA", "l", "r12000", "l", "l", "l", "r20000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        if (std::string(c.what).find("definition") != std::string::npos) ws->state_flags |= SF_DEFINING;
        run(c.steps);
        ws->state_flags &= uint16_t(~SF_DEFINING);
    }
}

TEST_F(HeapReuseTest, LargeHolesWaitBetweenLinesForABlockOfTheirSize) {
    // Each case ends with the compaction between lines; the holes either
    // wait there or are all closed.
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        bool waits;
    };
    const Case cases[] = {
        {"a hole of the size last asked for", {"r20000", "r20000", "a8", "fA", "l", "l"}, true},
        {"for the line after the one that freed it only", {"r20000", "r20000", "a8", "fA", "l", "l", "l"}, false},
        {"a hole that holds the size with a hole behind it", {"a30000", "a8", "r20000", "fA", "l"}, true},
        {"a hole more than twice as large", {"a50000", "a8", "r20000", "fA", "l"}, false},
        {"a hole that cannot hold it", {"a12000", "a8", "r20000", "fA", "l"}, false},
        {"a hole when no large block was asked for", {"a20000", "a8", "fA", "l"}, false},
        {"a hole of a size asked for before", {"r50000", "r20000", "a8", "fA", "l"}, true},
        {"but not four other sizes before", {"r50000", "r10000", "r12000", "r14000", "r16000", "a8", "fA", "l"}, false},
        {"other holes past the threshold", {"r20000", "a8", "a5000", "a8", "a5000", "a8", "a5000", "a8", "fA", "fC", "fE", "fG", "l"}, false},
        {"other holes within it", {"r20000", "a8", "a5000", "a8", "fA", "fC", "l"}, true},
        {"room above the heap top as large as the hole", {"r300000", "r300000", "a8", "fA", "l"}, true},
        {"less room above the heap top", {"r300000", "r300000", "a8", "a150000", "fA", "l"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t top = run_keeping_free_space(c.steps);
        if (c.waits) {
            EXPECT_EQ(ws->heap_top, top);
        } else {
            EXPECT_EQ(ws->freed_bytes, 0u);
        }
    }
}

TEST_F(HeapReuseTest, HolesCloseBetweenFunctionLinesUnlessALargeOneWaits) {
    // Each case ends at the start of a function's line; the holes either
    // stay or are all closed.
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        bool stay;
    };
    const Case cases[] = {
        {"middle-size holes past the threshold", {"a5000", "a8", "a5000", "a8", "a5000", "a8", "a5000", "a8", "fA", "fC", "fE", "fG", "F"}, false},
        {"middle-size holes within it", {"a5000", "a8", "fA", "F"}, true},
        {"a large hole of a size asked for lately, however many lines after", {"r20000", "r20000", "a8", "fA", "F", "F", "F", "F"}, true},
        {"a large hole of no size asked for", {"a20000", "a8", "fA", "F"}, false},
        {"a large hole waiting, and middle-size holes past the threshold", {"r20000", "a8", "a5000", "a8", "a5000", "a8", "a5000", "a8", "fA", "fC", "fE", "fG", "F"}, false},
        {"less room above the heap top than the waiting hole", {"r300000", "r300000", "a8", "a150000", "fA", "F"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t top = run_keeping_free_space(c.steps);
        if (c.stay) {
            EXPECT_EQ(ws->heap_top, top);
            EXPECT_NE(ws->freed_bytes, 0u);
        } else {
            EXPECT_EQ(ws->freed_bytes, 0u);
        }
    }
}

TEST_F(HeapReuseTest, GrowthRoomsStayBehindTheirArraysWhileTheFreeSpaceHoldsThem) {
    // Block A is an array given growth room ("w"); at the end the room is
    // kept right behind A (less what A grew by since), closed with every
    // other hole, or a plain hole once A is freed.
    enum Outcome { KEPT, CLOSED, PLAIN };
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        Outcome outcome;
        uint64_t grown = 0;
    };
    const Case cases[] = {
        {"a room does not count towards the threshold", {"a100000", "wA40000", "a8", "F", "l"}, KEPT},
        {"a room stays behind its array when the holes are closed between function lines",
         {"a20000", "a100000", "wB40000", "a8", "fA", "F"}, KEPT},
        {"and between lines", {"a20000", "a100000", "wB40000", "a8", "fA", "l"}, KEPT},
        {"an array grows into its room", {"a100000", "wA40000", "a8", "gA60000"}, KEPT, 20000},
        {"and keeps the rest through a compaction", {"a20000", "a100000", "wB40000", "a8", "gB50000", "fA", "F"}, KEPT, 10000},
        {"rooms holding as much as is left above the heap top are closed",
         {"a700000", "wA100000", "a8", "a20000", "a8", "fC", "F"}, CLOSED},
        {"rooms holding less stay", {"a300000", "wA100000", "a8", "a20000", "a8", "fC", "F"}, KEPT},
        {"a compaction for room closes the rooms", {"a100000", "wA40000", "a8", "c"}, CLOSED},
        {"a room behind a small array freed", {"a200", "wA104", "a8", "fA"}, PLAIN},
        {"a room behind a middle-size array freed", {"a4000", "wA2000", "a8", "fA"}, PLAIN},
        {"a room behind a large array freed, taken into its hole", {"a100000", "wA40000", "a8", "fA"}, PLAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        uint64_t room = 0;
        char array = 0;
        for (const std::string& s : c.steps) {
            step(s);
            expect_consistent(s);
            if (s[0] != 'w') continue;
            array = s[1];
            uint64_t b = block_of(array);
            room = block_size(ws, b + block_size(ws, b) + 8) + 8;
        }
        if (c.outcome == CLOSED) {
            EXPECT_EQ(ws->freed_bytes, 0u);
            continue;
        }
        if (c.outcome == PLAIN) {
            EXPECT_NE(ws->freed_bytes, 0u);
            EXPECT_EQ(task_area(ws).heap_room_bytes, 0u);
            continue;
        }
        uint64_t b = block_of(array);
        uint64_t behind = b + block_size(ws, b) + 8;
        ASSERT_LT(behind, ws->heap_top);
        EXPECT_EQ(block_kind(ws, behind), KIND_FREE | KIND_ROOM);
        EXPECT_EQ(block_size(ws, behind) + 8, room - c.grown);
        EXPECT_EQ(ws->freed_bytes, room - c.grown);
        EXPECT_FALSE(holes_pass_threshold(ws));
    }
}

TEST_F(HeapReuseTest, GrowthRoomIsHalfTheBlockWhileTheFreeSpaceGivesIt) {
    start_over();
    const uint64_t free_space = room_limit(ws) - ws->heap_top - HEAP_MARGIN;
    EXPECT_EQ(growth_room_for(1000, 64, ws), 496u);
    EXPECT_EQ(growth_room_for(40, 64, ws), 64u);
    // Half of what is left once the block is made, and nothing where that
    // holds no hole.
    uint64_t large = free_space / 2;
    EXPECT_EQ(growth_room_for(large, 64, ws), ((free_space - large) / 2) & ~uint64_t(7));
    EXPECT_EQ(growth_room_for(free_space - 40, 64, ws), 0u);
    EXPECT_EQ(growth_room_for(free_space, 64, ws), 0u);
    // Holes count as free space.
    run({"a400000", "a8", "fA"});
    const uint64_t live_top = heap_start(ws) + block_size_for(8) + 8;
    EXPECT_EQ(growth_room_for(large, 64, ws), ((room_limit(ws) - live_top - HEAP_MARGIN - large) / 2) & ~uint64_t(7));
}

TEST_F(HeapReuseTest, SteadyLargeResultsStayWhereTheyAre) {
    // A variable given a new large value at every line, among small blocks
    // made and dropped: from the third line on, each value takes the place
    // of the value two lines before (a hole, or the heap top that the
    // value freed there lowered), the heap top climbs no more and nothing
    // moves.
    start_over();
    run({"a40", "r20000", "a12"});
    char value = 'B';
    std::vector<uint64_t> places;
    uint64_t top = 0;
    for (int line = 0; line < 12; ++line) {
        step("l");
        char scratch = make(12, true);
        char fresh = make(20000, true);
        step("l");
        free_named(scratch);
        free_named(value);
        value = fresh;
        places.push_back(owned[fresh - 'A'].made_at);
        expect_consistent("line " + std::to_string(line));
        if (line < 2) top = std::max(top, ws->heap_top);
        if (line >= 2) {
            EXPECT_LE(ws->heap_top, top) << line;
            EXPECT_EQ(places[line], places[line - 2]) << line;
        }
        if (next_letter > 22) {
            Owned kept = owned[value - 'A'];
            Owned first = owned[0];
            for (Owned& o : owned) o = {};
            owned[0] = first;
            owned[1] = kept;
            value = 'B';
            next_letter = 2;
        }
    }
}

TEST_F(HeapReuseTest, TheListOfLargeHolesStaysShort) {
    // Seventy large holes between live blocks: the list keeps at most 64,
    // so taking a block from it walks no further; the others stay unlisted
    // holes, counted and reclaimed by compaction.
    start_over();
    std::vector<uint64_t> items;
    for (int i = 0; i < 140; ++i) items.push_back(own_by_item(alloc_block(i % 2 == 0 ? SMALLEST_LARGE_BLOCK : 8, ws)));
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        free_block(ws_item(ws, items[i]).value, ws);
        ws_item(ws, items[i]).tag = 0;
    }
    expect_consistent("seventy holes");
    int listed = 0;
    for (uint64_t b = task_area(ws).large_freed_list; b != 0; b = block_backref(ws, b)) ++listed;
    EXPECT_EQ(listed, 64);
    uint64_t top = ws->heap_top;
    own_by_item(alloc_reused_block(SMALLEST_LARGE_BLOCK, ws));
    EXPECT_EQ(ws->heap_top, top);
    expect_consistent("a hole taken");
}

TEST_F(HeapReuseTest, ListsLeftFromBeforeMeanNothing) {
    // The heap put back by hand with its holes cleared (as a caller that
    // runs a primitive and restores the heap does): no hole of before is
    // handed out, and a block freed afterwards starts the lists anew.
    start_over();
    uint64_t top = ws->heap_top;
    uint64_t stack = ws->stack_top;
    run({"a20", "a8", "fA"});
    ws->heap_top = top;
    ws->stack_top = stack;
    ws->first_hole = 0;
    ws->freed_bytes = 0;
    for (Owned& o : owned) o = {};
    run({"r20", "a8", "a20", "a8", "fE", "fC", "r20", "r20", "r20"});
    EXPECT_EQ(owned[6].made_at, owned[2].made_at);
    EXPECT_EQ(owned[7].made_at, owned[4].made_at);

    // Absorbing new long names while the holes are few keeps them, and
    // keeps them listed.
    start_over();
    run({"a20", "a8", "fA"});
    ws->name_area_bottom = ws->stack_top;
    compact_heap_fully(ws);
    run({"r20"});
    EXPECT_EQ(owned[2].made_at, owned[0].made_at);
}

// A block made and given up at once: where pass_small_block takes the
// block, the task area and every byte of the workspace below the stack top
// come out as take_small_block, the caller's writes and free_value_block
// leave them; where it does not, it has changed nothing.  `room` leaves
// that many bytes (a multiple of 8) under the room limit, a last block
// made to fill the rest.
TEST_F(HeapReuseTest, ABlockPassedLeavesTheWorkspaceAsMakingAndFreeingIt) {
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        bool passes;
        uint64_t room = 0;
        bool defining = false;
    };
    const Case cases[] = {
        {"at the top of a clear heap", {"a8"}, true},
        {"at the top, a hole of another size waiting", {"a40", "a8", "a40", "a8", "fA", "fC"}, true},
        {"a list left from before the holes were closed", {"a12", "a8", "fA", "c"}, true},
        {"the head of its list, another hole waiting", {"a12", "a8", "a12", "a8", "fC", "fA"}, true},
        {"the head of its list, other holes of its size", {"a12", "a8", "a12", "a8", "fA", "fC"}, true},
        {"its list's one hole and the only hole", {"a12", "a8", "fA"}, false},
        {"its list's head ending at the heap top", {"a12", "a8", "a12", "a12", "fA", "fC", "fD"}, false},
        {"at the top with the room for it", {"a8"}, true, 24 + HEAP_MARGIN + 4},
        {"at the top without the room for it", {"a8"}, false, 24 + HEAP_MARGIN - 4},
        {"at the top while a definition is built", {"a8"}, false, 0, true},
    };
    constexpr uint64_t DATA_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    constexpr uint8_t KIND = OWNER_ITEM | KIND_CONSTANT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(lay_out(c.steps, c.room));
        if (c.defining) ws->state_flags |= SF_DEFINING;
        std::vector<uint8_t> before = image();
        uint64_t passed = pass_small_block(DATA_BYTES, KIND, ws->stack_top - 16, ws);
        EXPECT_EQ(passed != 0, c.passes);
        if (passed == 0) {
            EXPECT_TRUE(image() == before);
        } else {
            write_integer(passed, 0x0123456789ABCDEFu);
            std::vector<uint8_t> after_pass = image();
            std::memcpy(&task_area(ws), before.data(), before.size());
            uint64_t b = take_small_block(DATA_BYTES, ws);
            ASSERT_EQ(b, passed);
            write_integer(b, 0x0123456789ABCDEFu);
            block_kind(ws, b) = KIND;
            block_backref(ws, b) = ws->stack_top - 16;
            free_value_block(b, ws);
            EXPECT_TRUE(image() == after_pass);
            expect_consistent(c.what);
        }
        ws->state_flags &= uint16_t(~SF_DEFINING);
    }
}

// Two blocks made, the second while the first is held, then the first
// given up (the second given up as well): where block_passed_after_take
// finds the second's block before pass_small_block takes the first, and
// pass_small_block_at makes the second there, the task area and every byte
// of the workspace below the stack top come out as the take, the second's
// pass, the writes and the free leave them; where it finds none, the pass
// after the take finds none either, or finds one only with the stack as it
// stands, not `stack_drop` bytes lower.
TEST_F(HeapReuseTest, TwoBlocksPassedLeaveTheWorkspaceAsTakingOneAroundThePass) {
    struct Case {
        const char* what;
        std::initializer_list<std::string> steps;
        bool first_passes;
        bool second_passes;
        uint64_t room = 0;
        uint64_t stack_drop = 0;
        // Both are listed holes, which pass_list_head_and_next passes.
        bool both_listed = false;
    };
    const Case cases[] = {
        {"both at the top of a clear heap", {"a8"}, true, true},
        {"both at the top, a hole of another size waiting", {"a40", "a8", "a40", "a8", "fA", "fC"}, true, true},
        {"both from their list", {"a12", "a8", "a12", "a8", "a12", "a8", "fA", "fC", "fE"}, true, true, 0, 0, true},
        {"the first from its list, the second at the top", {"a40", "a8", "a12", "a8", "fA", "fC"}, true, true},
        {"the second's hole ending at the heap top", {"a12", "a8", "a12", "a12", "fC", "fA", "fD"}, true, false},
        {"the second's hole the last one counted", {"a12", "a8", "a12", "a8", "fC", "fA"}, true, false},
        {"room at the top for the first alone", {"a8"}, true, false, 24 + HEAP_MARGIN + 4},
        {"room at the top for both", {"a8"}, true, true, 2 * 24 + 8 + HEAP_MARGIN + 4},
        {"room for both, not with the stack lower", {"a8"}, true, false, 2 * 24 + 8 + HEAP_MARGIN + 4, 32},
        {"its list's one hole and the only hole", {"a12", "a8", "fA"}, false, true},
    };
    constexpr uint64_t DATA_BYTES = SCALAR_ITEM_BYTES - BLOCK_DATA;
    constexpr uint8_t KIND = OWNER_ITEM | KIND_CONSTANT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(lay_out(c.steps, c.room));
        uint64_t first_owner = ws->stack_top - 16;
        uint64_t second_owner = ws->stack_top - 48;
        std::vector<uint8_t> before = image();
        uint64_t second = block_passed_after_take(DATA_BYTES, c.stack_drop, ws);
        EXPECT_TRUE(image() == before);
        EXPECT_EQ(second != 0, c.second_passes);
        uint64_t first = pass_small_block(DATA_BYTES, OWNER_ITEM, first_owner, ws);
        ASSERT_EQ(first != 0, c.first_passes);
        if (first == 0) continue;
        if (second != 0) {
            pass_small_block_at(second, DATA_BYTES, KIND, second_owner, ws);
            write_integer(second, 1);
        }
        write_integer(first, 2);
        std::vector<uint8_t> after_passes = image();
        std::memcpy(&task_area(ws), before.data(), before.size());
        uint64_t head = 0, next = 0;
        bool both_listed = pass_list_head_and_next(DATA_BYTES, OWNER_ITEM, KIND, head, next, ws);
        EXPECT_EQ(both_listed, c.both_listed);
        if (both_listed) {
            EXPECT_EQ(head, first);
            EXPECT_EQ(next, second);
            write_integer(next, 1);
            write_integer(head, 2);
            EXPECT_TRUE(image() == after_passes);
        } else {
            EXPECT_TRUE(image() == before);
        }
        std::memcpy(&task_area(ws), before.data(), before.size());
        uint64_t b = take_small_block_owned(DATA_BYTES, OWNER_ITEM, first_owner, ws);
        ASSERT_EQ(b, first);
        uint64_t passed = pass_small_block(DATA_BYTES, KIND, second_owner, ws);
        if (second == 0 && c.stack_drop != 0) {
            // Only the lower stack would stop the pass.
            EXPECT_NE(passed, 0u);
            continue;
        }
        ASSERT_EQ(passed, second);
        if (passed != 0) write_integer(passed, 1);
        write_integer(b, 2);
        free_value_block(b, ws);
        EXPECT_TRUE(image() == after_passes);
        expect_consistent(c.what);
    }
}

// Pages given back above the heap top stop being resident and read as
// zeros, the page holding the first byte kept: near the base, and far into
// a large workspace, where huge pages may back the memory.
TEST(WorkspacePagesTest, PagesGivenBackLeaveResidentMemory) {
    const uint64_t mb = uint64_t(1) << 20;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    Workspace* ws = allocate_workspace_image(256 * mb);
    ASSERT_NE(ws, nullptr);
    auto* base = reinterpret_cast<uint8_t*>(ws);
    auto resident_pages = [&](uint64_t from, uint64_t to) {
        std::vector<unsigned char> flags((to - from) / page);
        EXPECT_EQ(mincore(base + from, to - from, flags.data()), 0);
        uint64_t count = 0;
        for (unsigned char f : flags) count += f & 1;
        return count;
    };
    for (uint64_t near : {uint64_t(1), 96 * mb}) {
        // Offsets of whole pages from here on.
        uint64_t from = ((reinterpret_cast<uintptr_t>(base) + near + page - 1) & ~(page - 1)) - reinterpret_cast<uintptr_t>(base);
        uint64_t to = from + 8 * mb;
        std::memset(base + from, 0x5A, to - from);
        EXPECT_EQ(resident_pages(from, to), (to - from) / page) << near;
        release_workspace_pages(ws, from + 8, to);
        EXPECT_EQ(resident_pages(from + page, to), 0u) << near;
        EXPECT_EQ(base[from + page - 1], 0x5A) << near;
        EXPECT_EQ(base[from + page], 0) << near;
        EXPECT_EQ(base[to - 1], 0) << near;
    }
    free_workspace_image(ws);
}

}  // namespace
