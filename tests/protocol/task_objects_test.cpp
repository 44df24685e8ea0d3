// The task objects: the task list, the base behaviour, the workspace
// memory and its size, the workspace name, and the poll timer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/char_tables.h"
#include "engine/runtime/task_area.h"
#include "engine/server/task_local.h"
#include "engine/server/task_server.h"
#include "engine/workspace/clear_workspace.h"

namespace {

// A task whose session carries nothing; its end is thrown back to the test.
struct SessionEnded {
    int code;
};
// The overrides give the base class an outside world that does nothing: no output leaves, no input
// or attention arrives. A test that needs more, such as the text sent, derives from this and
// overrides the one call.
struct LocalTask : APLTaskLocal {
    int send_output(const uint8_t*, size_t, int) override { return 0; }
    bool read_line(std::vector<uint8_t>&, uint32_t&) override { return false; }
    bool check_attention() override { return false; }
    std::string read_text() override { return {}; }
    // Callers of end_session rely on it not returning. Throwing keeps that promise and still
    // leaves the test running, with the status code to check.
    [[noreturn]] void end_session(int code) override { throw SessionEnded{code}; }
};

// Takes a snapshot by following next_task from task_list, so later joins and departures don't
// alter a list already taken.
std::vector<EngineTask*> listed_tasks() {
    std::vector<EngineTask*> tasks;
    for (EngineTask* t = task_list; t; t = t->next_task) tasks.push_back(t);
    return tasks;
}

TEST(TaskObjectsTest, TasksJoinTheListInOrderAndLeaveIt) {
    // Compared against whatever is listed beforehand, not against an empty list, so tasks living
    // elsewhere in the process don't matter.
    std::vector<EngineTask*> before = listed_tasks();
    auto first = std::make_unique<LocalTask>();
    auto second = std::make_unique<LocalTask>();
    auto third = std::make_unique<LocalTask>();
    std::vector<EngineTask*> expected = before;
    expected.insert(expected.end(), {first.get(), second.get(), third.get()});
    EXPECT_EQ(listed_tasks(), expected);
    // The middle task goes first, so its neighbours must be joined to each other; the first and
    // last of the three follow.
    second.reset();
    expected.erase(expected.end() - 2);
    EXPECT_EQ(listed_tasks(), expected);
    first.reset();
    third.reset();
    EXPECT_EQ(listed_tasks(), before);
}

TEST(TaskObjectsTest, KindsAndImageNumbers) {
    LocalTask local;
    APLTaskServer server;
    EXPECT_EQ(local.kind, 1u);
    EXPECT_EQ(server.kind, 3u);
    EXPECT_EQ(local.image_number, 0u);
    EXPECT_EQ(server.image_number, 70700000u);
    EXPECT_EQ(server.link.socket, -1);
}

// Nothing buffered sends nothing; the attention flag is kept as set; the
// step mode is the step word.
TEST(TaskObjectsTest, BaseBehaviour) {
    LocalTask task;
    EXPECT_EQ(task.flush_output(), 0) << "nothing buffered, nothing sent";
    task.set_attention(1);
    EXPECT_EQ(task.attention_pending, 1);
    task.set_attention(0);
    EXPECT_EQ(task.attention_pending, 0);
    EXPECT_EQ(task.get_max_path(), 260);
    task.set_step_mode(3);
    EXPECT_EQ(task.step_word, 3u);
}

// The poll timer flushes wherever the output has got to; a line's trailing
// blanks are dropped all the same, while blanks that something follows, and
// those before the flush that ends the output (a prompt's), are sent.
TEST(TaskObjectsTest, TrailingBlanksAreDroppedWhereverAFlushFalls) {
    struct RecordingTask : LocalTask {
        std::string sent;
        int send_output(const uint8_t* text, size_t length, int) override {
            sent.append(reinterpret_cast<const char*>(text), length);
            return 0;
        }
    };
    const char cr = char(APL_CARRIAGE_RETURN);
    // 19 characters, of which 14 are expected: three blanks go before the first return and two
    // before the second, while the final six stay. With split 4 the flush comes after "AB" and two
    // blanks, and those blanks must be held back, since only the later return shows that they are
    // trailing.
    const std::string written = std::string("AB   ") + cr + "C  D  " + cr + "      ";
    const std::string expected = std::string("AB") + cr + "C  D" + cr + "      ";
    // Split 0 flushes an empty buffer. Split 19 is never reached by the inner loop, so that round
    // runs without a timer flush.
    for (size_t split = 0; split <= written.size(); ++split) {
        RecordingTask task;
        for (size_t i = 0; i < written.size(); ++i) {
            if (i == split) task.send_buffered_output();
            task.put_session_char(uint8_t(written[i]));
        }
        task.flush_output();
        EXPECT_EQ(task.sent, expected) << "timer flush before character " << split;
    }
    // A run of blanks longer than the buffer: dropped before a carriage
    // return, kept whole before a character.
    for (char last : {cr, 'X'}) {
        RecordingTask task;
        // Half as long again as the buffer, so the run cannot wait there whole until the character
        // that decides its fate arrives.
        const size_t run = 3 * TASK_OUTPUT_BUFFER / 2;
        for (size_t i = 0; i < run; ++i) task.put_session_char(APL_BLANK);
        task.put_session_char(uint8_t(last));
        task.flush_output();
        EXPECT_EQ(task.sent, last == cr ? std::string(1, cr) : std::string(run, char(APL_BLANK)) + last);
    }
}

TEST(TaskObjectsTest, WorkspaceSizeIsChosenOnceAndCountsTheSlack) {
    LocalTask task;
    // The reported size leaves out 10000 bytes of slack, so without memory it is 0 - 10000. The
    // same rule turns the 61201 below into 51201.
    EXPECT_EQ(task.get_ws_size(), -10000.0);
    // A request must exceed 51200 to be taken; this one is ignored and leaves the choice open for
    // the next call.
    task.set_ws_size(51200);
    EXPECT_EQ(task.workspace_memory, nullptr);
    EXPECT_EQ(task.get_ws_size(), -10000.0);
    task.set_ws_size(51201);
    ASSERT_NE(task.workspace_memory, nullptr);
    EXPECT_EQ(task.workspace_size, 61201u);
    EXPECT_EQ(task.get_ws_size(), 51201.0);
    Workspace* memory = task.workspace_memory;
    task.set_ws_size(1000000);
    EXPECT_EQ(task.workspace_memory, memory);
    EXPECT_EQ(task.get_ws_size(), 51201.0);
    EXPECT_EQ(task.get_state(), 0) << "no workspace until the session starts";
    EXPECT_EQ(task.get_print_width(), 80);
}

std::vector<uint64_t> tried;
uint64_t largest_that_succeeds = 0;
// A non-null address with nothing behind it: it can be handed on and compared, but must not be
// dereferenced.
Workspace* fake_memory = reinterpret_cast<Workspace*>(uintptr_t(64));

Workspace* fake_allocate(uint64_t size) {
    tried.push_back(size);
    return size <= largest_that_succeeds ? fake_memory : nullptr;
}

TEST(TaskObjectsTest, FailedAllocationsTryThreeQuartersInWholeKilobytes) {
    tried.clear();
    largest_that_succeeds = 80000000;
    WorkspaceMemory got = obtain_workspace_memory(100000000, SMALLEST_WS_SIZE, fake_allocate);
    // 100000000 plus the slack fails. Three quarters is 75000000, cut to 73242 whole kilobytes or
    // 74999808, and with the slack 75009808, which fits. The size returned excludes the slack.
    EXPECT_EQ(tried, (std::vector<uint64_t>{100010000, 75009808}));
    EXPECT_EQ(got.memory, fake_memory);
    EXPECT_EQ(got.size, 74999808u);

    tried.clear();
    largest_that_succeeds = 0;
    got = obtain_workspace_memory(100000, SMALLEST_WS_SIZE, fake_allocate);
    // Without slack the sizes are 100000, 74752 and 55296. The next would be 40960, which is under
    // the smallest size, so the search gives up.
    EXPECT_EQ(tried, (std::vector<uint64_t>{110000, 84752, 65296}));
    EXPECT_EQ(got.memory, nullptr);
    EXPECT_EQ(got.size, 0u);

    tried.clear();
    obtain_workspace_memory(51200, SMALLEST_WS_SIZE, fake_allocate);
    EXPECT_TRUE(tried.empty());
    // The lower limit lets 51200 through. After that fails, the next size, 37888, is already too
    // small, hence a single attempt.
    obtain_workspace_memory(51200, SMALLEST_REALLOCATION, fake_allocate);
    EXPECT_EQ(tried, std::vector<uint64_t>{61200});
}

TEST(TaskObjectsTest, ReallocationKeepsTheTaskArea) {
    LocalTask task;
    task.set_ws_size(100000);
    ASSERT_NE(task.workspace_memory, nullptr);
    // A marker value, to show that the area's contents move to the new memory.
    task_area(task.workspace_memory).dump_count = 7;
    // 300000 is cut to 292 whole kilobytes, 299008, even on the first attempt.
    EXPECT_EQ(task.allocate_workspace(300000), 299008);
    ASSERT_NE(task.workspace_memory, nullptr);
    EXPECT_EQ(task.ws, nullptr) << "the session has not started";
    EXPECT_EQ(task.get_ws_size(), 299008.0);
    // The area lies inside the workspace memory, so it is looked up again after the reallocation;
    // its size field must show the new total, slack included.
    TaskArea& area = task_area(task.workspace_memory);
    EXPECT_EQ(area.dump_count, 7u);
    EXPECT_EQ(area.workspace_size, 309008u);

    try {
        task.allocate_workspace(1000);
        ADD_FAILURE() << "no memory, yet the session went on";
    } catch (const SessionEnded& ended) {
        EXPECT_EQ(ended.code, END_STATUS_NO_MEMORY);
    }
    EXPECT_EQ(task.workspace_memory, nullptr);
}

TEST(TaskObjectsTest, WorkspaceNameWithoutFoldersAndExtension) {
    struct Case {
        const char* id;
        const char* name;
    };
    // Only the first entry names Case; that fixes the element type for the bare braces after it.
    // The pair "x.aws" and "ab.aws" marks the shortest name that loses its extension.
    for (Case c : {Case{"C:\\apl\\ws\\demo.aws", "demo"}, {"x.aws", "x.aws"}, {"ab.aws", "ab"}, {"/home/u/Big.AWS", "Big"},
                   {"D:plain", "plain"}, {"CLEAR WS", "CLEAR WS"}, {"folder/", ""}, {"a.aws.bak", "a.aws.bak"}}) {
        LocalTask task;
        task.set_ws_size(100000);
        task.ws = task.workspace_memory;
        std::vector<uint8_t> id = utf8_to_apl(c.id);
        // The full name is stored counted: a length byte, then the characters without a
        // terminator, so "ab.aws" is a 6 and six bytes.
        uint8_t* counted = ws_ptr(task.ws, FULL_ID_POS);
        counted[0] = uint8_t(id.size());
        std::memcpy(counted + 1, id.data(), id.size());
        EXPECT_EQ(task.get_workspace_name(), c.name) << c.id;
    }
    LocalTask none;
    EXPECT_EQ(none.get_workspace_name(), "");
}

TEST(TaskObjectsTest, PrintWidthStaysInTheSessionsRange) {
    LocalTask task;
    // Widths just outside 40 to 390 are ignored, not moved to the nearest limit, so the initial 80
    // remains.
    for (int width : {39, 391, -1, 0}) {
        task.set_print_width(width);
        EXPECT_EQ(task.get_print_width(), 80) << width;
    }
    task.set_print_width(40);
    EXPECT_EQ(task.get_print_width(), 40);
    task.set_print_width(390);
    EXPECT_EQ(task.get_print_width(), 390);
}

// Linux lists one entry per thread of the process in this directory.
size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The server task starts the one timer of the process; it sets every
// task's tick flag again and again (every 200 ms; the limit here only ends a test whose
// timer never ticks).
TEST(TaskObjectsTest, OnePollTimerTicks) {
    APLTaskServer first;
    // Counted once the first server exists, so the timer thread is already included and neither
    // call below may add another.
    size_t threads = thread_count();
    APLTaskServer second;
    start_poll_timer();
    EXPECT_EQ(thread_count(), threads);
    // Clearing the flags and waiting a second time shows that the timer repeats.
    for (int tick = 0; tick < 2; ++tick) {
        first.state_record.tick = false;
        second.state_record.tick = false;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(first.state_record.tick && second.state_record.tick) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(first.state_record.tick) << "tick " << tick;
        EXPECT_TRUE(second.state_record.tick) << "tick " << tick;
    }
}

}  // namespace
