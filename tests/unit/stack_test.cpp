// Operand-stack items and the result register: ownership moves, dropping,
// discarding, and name items turned into values.
#include <gtest/gtest.h>

#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "workspace_fixture.h"

namespace {

using StackTest = WorkspaceTest;

// Makes a rank 0 integer array and returns its block offset. With no axes the shape area has zero
// length, so the pointer alloc_array returns is already where the single element goes. The new
// item stays on top of the stack as the block's owner.
uint64_t push_int_scalar(Workspace* ws, int64_t v) {
    uint64_t* shape = alloc_array(1, 0, TYPE_INT, 0, ws);
    *reinterpret_cast<int64_t*>(shape) = v;
    top_item(ws).subtag = 0;
    return new_array_block(ws);
}

int64_t int_scalar(Workspace* ws, uint64_t b) { return *reinterpret_cast<int64_t*>(array_data(ws, b)); }

TEST_F(StackTest, RegisterCopyLeavesOneOwnerThatCompactionUpdates) {
    // Allocated before the scalar so that it lies lower in the heap. Registering it as the line
    // under construction gives it a valid owner until it is freed.
    uint64_t hole = alloc_block(32, ws);
    ws->line_under_construction = hole;
    block_kind(ws, hole) = OWNER_FIXED;
    block_backref(ws, hole) = LINE_UNDER_CONSTRUCTION_POS;
    push_int_scalar(ws, 42);
    pop_into_result(ws);
    EXPECT_EQ(block_backref(ws, ws->result_register.value), RESULT_REGISTER_POS);

    uint64_t item = push_result_register(ws);
    // Ownership moved rather than being shared: the register gives it up and the block's back
    // reference names the stack item, which is how compaction finds the value to update.
    EXPECT_FALSE(item_owns(ws->result_register));
    EXPECT_EQ(block_backref(ws, ws_item(ws, item).value), item);

    free_block(hole, ws);
    // Cleared before compaction, because the scalar slides down into this very offset and the old
    // reference would then name a block it does not own.
    ws->line_under_construction = 0;
    compact_heap_now(ws);
    EXPECT_EQ(ws_item(ws, item).value, hole);
    EXPECT_EQ(int_scalar(ws, hole), 42);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

TEST_F(StackTest, PopIntoOwningRegisterIsNonceAndKeepsTheStack) {
    push_int_scalar(ws, 1);
    pop_into_result(ws);
    push_int_scalar(ws, 2);
    uint64_t depth = ws->stack_top;
    // The register still owns the block of 1, so the second pop is refused and the item holding 2
    // stays on the stack.
    EXPECT_THROW(pop_into_result(ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_NONCE);
    EXPECT_EQ(ws->stack_top, depth);
}

TEST_F(StackTest, DiscardStopsAtTheMarker) {
    push_int_scalar(ws, 1);
    push_statement_marker(ws);
    // The stack grows downward in 16-byte items, so this is the level before the marker was
    // pushed. Discarding removes the marker too, but leaves the scalar 1 beneath it.
    uint64_t below = ws->stack_top + 16;
    discard_to_marker(ws);
    EXPECT_EQ(ws->stack_top, below);

    push_statement_marker(ws);
    uint64_t a = push_int_scalar(ws, 2);
    push_int_scalar(ws, 3);
    discard_to_marker(ws);
    EXPECT_EQ(ws->stack_top, below);
    EXPECT_EQ(ws->heap_top, a);  // freed in reverse order: no holes remain
    EXPECT_EQ(ws->freed_bytes, 0u);
}

TEST_F(StackTest, DropFreesOnlyOwnedBlocks) {
    uint64_t a = push_int_scalar(ws, 1);
    uint8_t name[] = {97};
    uint64_t pos = find_or_add_symbol(name, 1, ws);
    push_new_item(CLASS_ARRAY, 0, symbol_token(pos), ws);
    uint64_t c = push_int_scalar(ws, 3);
    EXPECT_EQ(drop_items(3, ws), a);
    // A block freed at the end of the heap may just lower heap_top instead of staying behind as a
    // free block, so either outcome passes.
    EXPECT_TRUE(block_is_free(ws, c) || ws->heap_top <= c);
    EXPECT_EQ(ws->heap_top, a);
    EXPECT_EQ(symbol_at(ws, pos).length, 1);
}

TEST_F(StackTest, NameItemsAndEmptySlots) {
    uint8_t name[] = {97, 98};
    uint64_t pos = find_or_add_symbol(name, 2, ws);
    uint64_t value = push_int_scalar(ws, 7);
    SymbolEntry& e = symbol_at(ws, pos);
    e.name_class = NC_VARIABLE;
    e.value = value;
    block_kind(ws, value) = OWNER_SYMBOL;
    block_backref(ws, value) = SYSVAR_TABLE_POS + pos;
    // Takes the item off without freeing its block, which now belongs to the symbol.
    ws->stack_top += 16;

    uint64_t item = push_new_item(CLASS_LEFT_ARGUMENT, 0, symbol_token(pos), ws);
    check_item_value(item, ws);
    const StackItem& it = ws_item(ws, item);
    EXPECT_EQ(it.tag, TAG_OWNS | CLASS_ARRAY);
    // The name item became an owner of its own copy, so dropping it later cannot free the
    // variable's block.
    EXPECT_NE(it.value, value);
    EXPECT_EQ(int_scalar(ws, it.value), 7);
    EXPECT_EQ(block_backref(ws, it.value), item);

    uint64_t empty = push_new_item(TAG_OWNS | CLASS_ARRAY, 1, 0, ws);
    EXPECT_THROW(check_item_value(empty, ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_VALUE);
    EXPECT_EQ(ws->event_class, 3);
    EXPECT_EQ(ws->event_subclass, 2);

    // Only the first byte of the name is used, which makes a different symbol with no value. This
    // gives subclass 1, where the empty slot above gave 2.
    ws->result_register = StackItem{CLASS_ARRAY, 0, {}, symbol_token(find_or_add_symbol(name, 1, ws))};
    EXPECT_THROW(push_result_register(ws), ExecutorJump);
    EXPECT_EQ(ws->event_subclass, 1);
}

TEST_F(StackTest, PushWithNoRoomIsWsFullAndOwnsNothingTwice) {
    // Leaves at most 300 bytes, room for no more than 18 items of 16 bytes, so the endless loop
    // below must soon throw.
    uint64_t filler = alloc_block(ws->stack_top - ws->heap_top - 300, ws);
    ws->line_under_construction = filler;
    block_kind(ws, filler) = OWNER_FIXED;
    block_backref(ws, filler) = LINE_UNDER_CONSTRUCTION_POS;
    push_int_scalar(ws, 5);
    pop_into_result(ws);
    uint64_t depth = ws->stack_top;
    EXPECT_THROW(for (;;) push_result_register(ws), ExecutorJump);
    EXPECT_EQ(ws->error_code, ERR_WS_FULL);
    EXPECT_GE(ws->stack_top, ws->heap_top);
    EXPECT_LE(ws->stack_top, depth);
    EXPECT_EQ(check_symbol_table(ws), 0);
}

// Pushes fill the gap above a block that leaves `gap` bytes below the
// stack at the level `state_flags` sets; the push that brings the heap within
// the push margin of the room limit (the stack itself at the immediate
// level, the session reserve below it in a function's line) is WS FULL, and
// none before it.
void expect_push_room_ends_at_limit(Workspace* ws, uint16_t state_flags, uint64_t gap) {
    // The filler is allocated at the immediate level, where no session reserve is held back; the
    // level under test is set afterwards.
    ws->state_flags = SF_IMMEDIATE;
    uint64_t filler = alloc_block(ws->stack_top - ws->heap_top - BLOCK_HEADER_BYTES - gap, ws);
    ws->line_under_construction = filler;
    block_kind(ws, filler) = OWNER_FIXED;
    block_backref(ws, filler) = LINE_UNDER_CONSTRUCTION_POS;
    ws->state_flags = state_flags;
    // With no freed bytes in the heap, compaction could not gain room and shift the expected
    // limit.
    ASSERT_EQ(ws->freed_bytes, 0u);
    uint64_t reserve = (state_flags & SF_IMMEDIATE) ? 0 : SESSION_RESERVE;
    for (int pushes = 0;; ++pushes) {
        // Predicts the next push by counting its 16 bytes first; equality already counts as full.
        // With a gap of exactly reserve + margin + 40 in a function's line, 24 and then 8 bytes
        // remain beyond the margin, so two pushes succeed and the third throws.
        bool full = ws->heap_top + PUSH_MARGIN >= ws->stack_top - 16 - reserve;
        if (!full) {
            push_new_item(CLASS_RIGHT_PAREN, 0, 0, ws);
            continue;
        }
        EXPECT_THROW(push_new_item(CLASS_RIGHT_PAREN, 0, 0, ws), ExecutorJump) << pushes;
        EXPECT_EQ(ws->error_code, ERR_WS_FULL);
        return;
    }
}

TEST_F(StackTest, PushRoomEndsAtTheLimitOfEachLevel) {
    struct Case {
        uint16_t flags;
        uint64_t gap;
    };
    // Gaps on either side of the margin and the reserve, so that the first
    // pushes come from both far from and near to the heap.
    for (Case c : {Case{SF_IMMEDIATE, 300}, Case{SF_IMMEDIATE, SESSION_RESERVE + PUSH_MARGIN + 40},
                   Case{0, SESSION_RESERVE + PUSH_MARGIN + 40}, Case{0, 2 * SESSION_RESERVE}}) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " gap " << c.gap);
        // Each case needs a fresh workspace, since the one before leaves its heap and stack nearly
        // touching. The fixture's own final TearDown then ends the last one.
        WorkspaceTest::TearDown();
        WorkspaceTest::SetUp();
        expect_push_room_ends_at_limit(ws, c.flags, c.gap);
    }
}

}  // namespace
