// The heap's stress modes themselves: the moving mode finds an offset held
// across an allocation, and a failing allocation anywhere in a statement
// leaves its variables as they were and the workspace usable.
#include "engine/runtime/heap_stress.h"

#ifdef KOVA_HEAP_STRESS

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/heap.h"
#include "tests/unit/workspace_fixture.h"

namespace {

constexpr uint64_t MARKER = 0x1234567890ABCDEFull;

// Puts a block holding MARKER on the operand stack; its item owns it.
uint64_t push_marked_block(Workspace* ws) {
    uint64_t slot = push_new_block_item(8, ws);
    ws_u64(ws, ws_u64(ws, slot) + BLOCK_DATA) = MARKER;
    return slot;
}

// The planted fault: copies the word of the block that `slot` owns into a
// new block, holding the block's offset in a local across the allocation;
// returns the word copied (the new block is freed again).
uint64_t copy_with_offset_held(uint64_t slot, Workspace* ws) {
    uint64_t source = ws_u64(ws, slot);
    uint64_t copy = alloc_block(8, ws);
    uint64_t word = ws_u64(ws, copy + BLOCK_DATA) = ws_u64(ws, source + BLOCK_DATA);
    free_block(copy, ws);
    return word;
}

// The same copy done soundly: the offset is read from its owner after the
// allocation.
uint64_t copy_with_offset_reread(uint64_t slot, Workspace* ws) {
    uint64_t copy = alloc_block(8, ws);
    uint64_t word = ws_u64(ws, copy + BLOCK_DATA) = ws_u64(ws, ws_u64(ws, slot) + BLOCK_DATA);
    free_block(copy, ws);
    return word;
}

// Each test leaves the modes off, whatever it asserted.
class HeapStressTest : public SessionTest {
protected:
    void TearDown() override {
        set_heap_stress(HEAP_STRESS_OFF);
        SessionTest::TearDown();
    }
};

TEST_F(HeapStressTest, MovingModeFindsAnOffsetHeldAcrossAnAllocation) {
    // Unstressed, the fault hides: nothing moves while the heap has room.
    set_heap_stress(HEAP_STRESS_OFF);
    EXPECT_EQ(copy_with_offset_held(push_marked_block(ws), ws), MARKER);

    set_heap_stress(HEAP_STRESS_MOVE);
    uint64_t slot = push_marked_block(ws);
    uint64_t before = ws_u64(ws, slot);
    EXPECT_NE(copy_with_offset_held(slot, ws), MARKER);
    EXPECT_NE(ws_u64(ws, slot), before);
    EXPECT_EQ(copy_with_offset_reread(slot, ws), MARKER);
    EXPECT_EQ(heap_stress_counts().moves, 3u);
}

// Moving every Kth allocation: of the K phases exactly the one whose moves
// fall at the copy's allocation finds the fault (the block's own
// allocation is the first counted, the copy's the second).
TEST_F(HeapStressTest, MovingEveryKthAllocationFindsTheFaultInOnePhase) {
    constexpr uint64_t K = 3;
    // A block already in the heap, for the first allocation's move to move.
    push_marked_block(ws);
    for (uint64_t phase = 0; phase < K; ++phase) {
        set_heap_stress(HEAP_STRESS_MOVE_EVERY, K, phase);
        uint64_t slot = push_marked_block(ws);
        EXPECT_EQ(copy_with_offset_held(slot, ws) != MARKER, phase == 1) << "phase " << phase;
        EXPECT_EQ(heap_stress_counts().moves, phase <= 1 ? 1u : 0u) << "phase " << phase;
        EXPECT_EQ(copy_with_offset_reread(slot, ws), MARKER) << "phase " << phase;
    }
}

TEST_F(HeapStressTest, MovingModeMovesEveryBlockAtEveryAllocation) {
    // The lines' own blocks and the variables all move; the session runs
    // as it does unstressed.
    // Among them the faults it found: a value indexed into itself, monadic
    // format, and a function fixed over an existing one.
    std::vector<std::string> lines = {"A←⍳10", "B←'abc' (2 2⍴⍳4)", "A,←B", "⍴A", "(1↑A),B[2]",
                                      "C←1 2 ⋄ C[2 1]←C ⋄ C", "⍕C 3.5", "⍕C (⊂'de')",
                                      "⎕FX 'R←F' 'R←1'", "⎕FX 'R←F' 'R←2'", "F"};
    std::string plain = run(lines);
    set_heap_stress(HEAP_STRESS_MOVE);
    EXPECT_EQ(run(lines), plain);
    EXPECT_GT(heap_stress_counts().moves, 20u);
}

TEST_F(HeapStressTest, MovingModeMakesAnInstanceThroughItsConstructor) {
    // ⎕NEW copies the constructor's lines into a name one by one, each
    // linked to the line before it: a fault held that line's offset across
    // the next copy's allocation.
    std::vector<std::string> lines = {"∇Box {",      "Side←1", "∇Box N", "Side←N", "Side←Side+1", "Side←Side×2",
                                      "∇",           "}",      "B←⎕NEW 'Box' 3",   "B.Side"};
    std::string plain = run(lines);
    EXPECT_NE(plain.find("\n8\n"), std::string::npos) << plain;
    set_heap_stress(HEAP_STRESS_MOVE);
    EXPECT_EQ(run(lines), plain);
    EXPECT_GT(heap_stress_counts().moves, 10u);
}

TEST_F(HeapStressTest, FailingModeCountsOnlyTheSessionsAllocations) {
    set_heap_stress(HEAP_STRESS_FAIL_AT, 1);
    uint64_t b = alloc_block(8, ws);  // outside the session: not counted, never failed
    free_block(b, ws);
    EXPECT_EQ(heap_stress_counts().allocations, 0u);
    EXPECT_NE(run({"1+⍳3"}).find("WS FULL"), std::string::npos);
    EXPECT_EQ(heap_stress_counts().failures, 1u);
}

// A statement on a variable, failing at each of its allocations in turn:
// WS FULL leaves the variable as it was, and the workspace answers.
struct FailedStatement {
    const char* setup;
    const char* statement;
};

class FailedStatementTest : public HeapStressTest, public ::testing::WithParamInterface<FailedStatement> {};

TEST_P(FailedStatementTest, LeavesTheVariableAsItWas) {
    const FailedStatement& c = GetParam();
    std::string before = last_output({c.setup, "⎕←A"});
    set_heap_stress(HEAP_STRESS_COUNT);
    run({c.statement});
    uint64_t count = heap_stress_counts().allocations;
    ASSERT_GT(count, 0u);
    std::string after = last_output({"⎕←A"});
    for (uint64_t n = 1; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        set_heap_stress(HEAP_STRESS_OFF);
        run({c.setup});
        set_heap_stress(HEAP_STRESS_FAIL_AT, n);
        std::string text = run({c.statement});
        set_heap_stress(HEAP_STRESS_OFF);
        EXPECT_EQ(text.find("SYSTEM ERROR"), std::string::npos) << text;
        std::string now = last_output({"⎕←A"});
        if (text.find("WS FULL") != std::string::npos)
            EXPECT_EQ(now, before) << text;
        else
            EXPECT_EQ(now, after) << text;
        EXPECT_EQ(last_output({"⍴⍳100"}), "100\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statements, FailedStatementTest,
    ::testing::Values(FailedStatement{"A←⍳5", "A←A,⊂'new'"}, FailedStatement{"A←⍳5", "A,←6 7 8"},
                      FailedStatement{"A←'ab' (⍳3) 4", "A[2]←⊂2 2⍴'wxyz'"},
                      FailedStatement{"A←⍳6", "(2↑A)←'xy'"}, FailedStatement{"A←3 3⍴⍳9", "A[;2]←⊂'col'"},
                      FailedStatement{"A←'ab' (⍳3)", "A←⌽¨A"}, FailedStatement{"A←⍳2", "A←A+.×2 4⍴⍳8"},
                      FailedStatement{"A←⍳3", "⍎'A←A,⊂⍳4'"}, FailedStatement{"A←⍳3", "⍎'A,←⊂⍳4'"},
                      FailedStatement{"A←⍳3", "⍎'A←2 3⍴9'"}, FailedStatement{"A←⍳3", "⍎'A←A'"},
                      // A function fixed over another: A is the function.
                      FailedStatement{"⎕FX 'R←A' 'R←1'", "⎕FX 'R←A' 'R←2'"}));

}  // namespace

#endif
