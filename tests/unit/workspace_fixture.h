// A laid-out workspace for unit tests, with a task that collects session
// output as UTF-8 text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/heap.h"
#include "engine/core/task_area.h"
#include "engine/server/task.h"
#include "engine/sysfns/sysvars.h"

class CollectingTask : public EngineTask {
public:
    int send_output(const uint8_t* text, size_t length, int) override {
        output += apl_to_utf8(text, length);
        return 0;
    }
    bool read_line(std::vector<uint8_t>&, uint32_t&) override { return false; }
    bool check_attention() override { return false; }
    [[noreturn]] void end_session(int) override { throw SessionEnded{}; }

    struct SessionEnded {};
    std::string output;
};

class WorkspaceTest : public ::testing::Test {
protected:
    explicit WorkspaceTest(uint64_t size = 1 << 20) : size_(size) {}

    void SetUp() override {
        ws = allocate_workspace_image(size_);
        ASSERT_NE(ws, nullptr);
        lay_out_clear_workspace(ws);
        task.ws = ws;
        current_task = &task;
        init_system_variables(ws);
    }
    void TearDown() override {
        current_task = nullptr;
        free_workspace_image(ws);
    }

    // Everything sent to the session so far (flushed first).
    std::string session_text() {
        flush_output();
        return task.output;
    }

    Workspace* ws = nullptr;
    CollectingTask task;

private:
    uint64_t size_;
};
