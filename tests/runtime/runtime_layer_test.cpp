// The runtime layer on its own: this program links nothing of the
// interpreter above it, so an upward call breaks its build.  The layer
// reaches what lies above only through the routines installed into it,
// and these tests stand in for the interpreter with routines of their own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

#include "common/char_tables.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_state.h"

namespace {

std::string session;
int cleanups_run = 0;
int prepasses_run = 0;
Workspace* cleared = nullptr;

struct WorkspaceCleared {};

void print_chars(const uint8_t* text, size_t count, Workspace*) { session += apl_to_utf8(text, count); }
void print_utf8(std::string_view text, Workspace*) { session += text; }
void print_newline(Workspace*) { session += '\n'; }
void do_nothing(Workspace*) {}
int32_t no_handler(Workspace*) { return -1; }
bool answer_no(Workspace*) { return false; }
bool answer_yes(Workspace*) { return true; }
int no_state(Workspace*) { return 0; }
[[noreturn]] void clear(Workspace* ws) {
    cleared = ws;
    throw WorkspaceCleared{};
}
void count_cleanup(Workspace*) { ++cleanups_run; }
void count_prepass(Workspace*) { ++prepasses_run; }

constexpr ErrorRoutines STAND_IN{print_chars, print_utf8, print_newline, do_nothing, answer_no,  do_nothing, do_nothing,
                                 do_nothing,  no_handler, do_nothing,    answer_no,  answer_yes, do_nothing, answer_no,
                                 answer_no,   no_state,   do_nothing,    do_nothing, clear};

class RuntimeLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_error_routines(STAND_IN);
        ws = allocate_workspace_image(1 << 20);
        ASSERT_NE(ws, nullptr);
        lay_out_clear_workspace(ws);
        session.clear();
        cleanups_run = prepasses_run = 0;
        cleared = nullptr;
    }
    void TearDown() override {
        set_compaction_prepass(nullptr);
        free_workspace_image(ws);
    }
    Workspace* ws = nullptr;
};

TEST_F(RuntimeLayerTest, AnErrorRunsTheCleanupsAndReportsThroughTheInstalledRoutines) {
    add_error_cleanup(count_cleanup);
    add_error_cleanup(count_cleanup);
    try {
        length_error(ws);
        FAIL() << "the error returned";
    } catch (const ExecutorJump& jump) {
        EXPECT_EQ(jump.value, JUMP_LINE_FINISHED);
    }
    EXPECT_EQ(cleanups_run, 1) << "a cleanup added twice runs once";
    EXPECT_EQ(ws->error_code, ERR_LENGTH);
    EXPECT_EQ(session, "LENGTH ERROR\n");
}

TEST_F(RuntimeLayerTest, ASystemErrorNamesItsPlaceAndClearsTheWorkspaceThroughTheInstalledRoutine) {
    EXPECT_THROW(system_error_at("aplheap", 42, ws), WorkspaceCleared);
    EXPECT_EQ(cleared, ws);
    EXPECT_EQ(session, "SYSTEM ERROR\nLocation: aplheap[42]\n");
}

TEST_F(RuntimeLayerTest, CompactionRunsTheInstalledPrepassAndSlidesLiveBlocksDown) {
    set_compaction_prepass(count_prepass);
    uint64_t first = push_new_item(TAG_OWNS | CLASS_ARRAY, 0, 0, ws);
    uint64_t hole = alloc_block(64, ws);
    adopt_block(first, hole, ws);
    uint64_t second = push_new_item(TAG_OWNS | CLASS_ARRAY, 0, 0, ws);
    adopt_block(second, alloc_block(32, ws), ws);
    ws_store<uint64_t>(ws, ws_item(ws, second).value + BLOCK_DATA, 0x1234);
    free_block(hole, ws);
    ws_item(ws, first) = StackItem{};
    compact_heap_now(ws);
    EXPECT_EQ(prepasses_run, 1);
    EXPECT_EQ(ws_item(ws, second).value, hole) << "the live block slid down into the hole";
    EXPECT_EQ(block_backref(ws, hole), second);
    EXPECT_EQ(ws_load<uint64_t>(ws, hole + BLOCK_DATA), 0x1234u);
}

}  // namespace

// A thread other than the program's own that reaches the task state without
// binding a task would share one record with every such thread; checked
// builds stop it, and a bound thread works on its own record.
TEST(TaskStateBindingTest, AnUnboundThreadStopsInCheckedBuilds) {
#ifndef KOVA_CHECK_TASK_BINDING
    GTEST_SKIP() << "only checked builds trap an unbound thread";
#else
    EXPECT_DEATH(std::thread([] { task_state().tick = true; }).join(), "without binding a task");
    TaskState own;
    bool ticked = false;
    std::thread([&] {
        TaskStateBinding binding(&own);
        task_state().tick = true;
        ticked = own.tick;
    }).join();
    EXPECT_TRUE(ticked);
    task_state().tick = false;
#endif
}
