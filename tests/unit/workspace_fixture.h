// A laid-out workspace for unit tests, with a task that collects session
// output as UTF-8 text, and sessions whose typed lines come from a script.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/core/derived.h"
#include "engine/core/immediate.h"
#include "engine/core/sysvars.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/runtime/symbols.h"
#include "engine/runtime/task_area.h"
#include "engine/server/task.h"
#include "engine/workspace/clear_workspace.h"

class CollectingTask : public EngineTask {
public:
    int send_output(const uint8_t* text, size_t length, int) override {
        output += apl_to_utf8(text, length);
        return 0;
    }
    bool read_line(std::vector<uint8_t>&, uint32_t&) override { return false; }
    bool check_attention() override { return false; }
    // Nothing stands on the session's line before a read.
    std::string read_text() override { return {}; }
    [[noreturn]] void end_session(int) override { throw SessionEnded{}; }

    struct SessionEnded {};
    std::string output;
};

// A session whose lines come from a script; each line read is echoed after
// the prompt as a terminal shows it (unless `echo` is off), and the session
// ends when the script runs out.
class ScriptedTask : public CollectingTask {
public:
    bool read_line(std::vector<uint8_t>& line, uint32_t&) override {
        flush_output();
        if (script.empty()) {
            // One read fails (as an interrupted read does) before the end.
            if (fail_next_read) {
                fail_next_read = false;
                return false;
            }
            throw SessionEnded{};
        }
        if (echo) output += script.front() + "\r";
        line = utf8_to_apl(script.front());
        script.pop_front();
        return true;
    }
    bool check_attention() override { return attention_arrives; }

    std::deque<std::string> script;
    bool echo = true;
    bool fail_next_read = false;
    bool attention_arrives = false;
};

class WorkspaceTest : public ::testing::Test {
protected:
    explicit WorkspaceTest(uint64_t size = 1 << 20) : size_(size) {}

    void SetUp() override {
        ws = allocate_workspace_image(size_);
        ASSERT_NE(ws, nullptr);
        lay_out_clear_workspace(ws);
        task.ws = ws;
        set_current_task(&task);
        init_system_variables(ws);
    }
    // The workspace goes while its task is served, so that the task's
    // state forgets what it kept of it.
    void TearDown() override {
        free_workspace_image(ws);
        set_current_task(nullptr);
    }

    // Everything sent to the session so far (flushed first).
    std::string session_text() {
        flush_output();
        return task.output;
    }

    // The error code raised by f, or 0 when it returned.
    template <class F>
    uint32_t error_code_of(F&& f) {
        ws->error_code = 0;
        try {
            f();
        } catch (const ExecutorJump&) {
            return ws->error_code;
        }
        return 0;
    }

    // Pushes a new array and returns the position of its owning word.
    uint64_t push_array(uint8_t type, const std::vector<uint64_t>& shape, const void* data, size_t bytes) {
        uint64_t n = 1;
        for (uint64_t s : shape) n *= s;
        uint64_t* s = alloc_array(int64_t(n), unsigned(4 * shape.size()), type, 0, ws);
        for (size_t i = 0; i < shape.size(); ++i) s[i] = shape[i];
        if (bytes) std::memcpy(array_data(ws, new_array_block(ws)), data, bytes);
        top_item(ws).subtag = 0;
        return ws->stack_top + 8;
    }

    // Holds a derived-function record carrying the axis list `axes` (counted
    // from 1) where the dispatcher reads the list of a function applied under
    // EF_AXIS_LIST, as the application of a derived function holds it; a
    // record held before is given back.
    void hold_axis_list(const std::vector<uint64_t>& axes) {
        uint64_t& held = ws_u64(ws, AXIS_LIST_RECORD_POS);
        if (held != 0) free_block(held, ws);
        held = 0;
        uint64_t record = alloc_block(DERIVED_RECORD_DATA + 8 * (axes.size() + 1), ws);
        std::memset(ws_ptr(ws, record + BLOCK_DATA), 0, DERIVED_RECORD_DATA);
        array_type(ws, record) = TYPE_DERIVED;
        ws_u64(ws, record + DR_FUNCTION_AXIS) = DR_EMBEDDED;
        ws_u64(ws, record + DR_EMBEDDED) = axes.size();
        for (size_t i = 0; i < axes.size(); ++i) ws_u64(ws, record + DR_EMBEDDED + 8 * (i + 1)) = axes[i];
        block_kind(ws, record) = OWNER_FIXED;
        block_backref(ws, record) = AXIS_LIST_RECORD_POS;
        held = record;
    }

    Workspace* ws = nullptr;
    CollectingTask task;

private:
    uint64_t size_;
};

// A workspace whose current task is a scripted session: lines run through
// the immediate-execution loop until the script runs out.
class SessionTest : public WorkspaceTest {
protected:
    explicit SessionTest(uint64_t size = 1 << 20) : WorkspaceTest(size) {}

    void SetUp() override {
        WorkspaceTest::SetUp();
        session.ws = ws;
        set_current_task(&session);
    }

    // Runs the lines in a fresh session; returns everything it sent, line
    // ends as "\r" and the final prompt left in.
    std::string play(const std::vector<std::string>& lines) {
        session.output.clear();
        session.script.assign(lines.begin(), lines.end());
        EXPECT_THROW(immediate_execution_loop(ws), CollectingTask::SessionEnded);
        return session.output;
    }

    // Runs one line and returns what it sent; a load or a clear carries on
    // in the workspace that replaced this one.
    std::string play_line(const std::string& text) {
        session.output.clear();
        session.script.assign(1, text);
        try {
            immediate_execution_loop(ws);
        } catch (const CollectingTask::SessionEnded&) {
        } catch (const WorkspaceReplaced&) {
            ws = session.ws;
        }
        flush_output();
        return session.output;
    }

    // The session's transcript of the lines: prompts, echoed lines and
    // output, one "\n" per line end, without the final prompt.
    std::string run(const std::vector<std::string>& lines) {
        std::string text = play(lines);
        for (char& c : text)
            if (c == '\r') c = '\n';
        if (text.size() >= 6 && text.compare(text.size() - 6, 6, "      ") == 0) text.resize(text.size() - 6);
        return text;
    }

    // Runs the lines, the last in a session of its own; returns its output
    // without its echo.
    std::string last_output(const std::vector<std::string>& lines) {
        if (lines.size() > 1) run(std::vector<std::string>(lines.begin(), lines.end() - 1));
        std::string text = run({lines.back()});
        std::string echo = "      " + lines.back() + "\n";
        return text.compare(0, echo.size(), echo) == 0 ? text.substr(echo.size()) : text;
    }

    // The symbol-table position of a name, entered if new.
    uint64_t symbol(const std::string& name) {
        std::vector<uint8_t> n = utf8_to_apl(name);
        return find_or_add_symbol(n.data(), unsigned(n.size()), ws);
    }
    // The workspace word holding the value block of a variable.
    uint64_t value_slot(const std::string& name) {
        return SYSVAR_TABLE_POS + symbol(name) + offsetof(SymbolEntry, value);
    }
    uint64_t value_of(const std::string& name) { return ws_u64(ws, value_slot(name)); }

    ScriptedTask session;
};
