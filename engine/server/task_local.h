// The task operations that concern the task's own workspace: its memory,
// its size and name, its state and print width.
//
// Invariants:
// - The workspace memory is chosen once (set_ws_size) and may be replaced
//   at a new size (allocate_workspace); `workspace_size` counts it with
//   WORKSPACE_SLACK bytes, so get_ws_size answers -WORKSPACE_SLACK while
//   there is none.
// - `ws` is null until the session starts in the memory; from then on the
//   interpreter may replace the memory, and the memory the task owns is the
//   one `ws` names.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/workspace.h"
#include "engine/server/task.h"

inline constexpr uint64_t WORKSPACE_SLACK = 10000;
// set_ws_size tries sizes while they are at least this; allocate_workspace
// while they are at least SMALLEST_REALLOCATION.
inline constexpr uint64_t SMALLEST_WS_SIZE = 51201;
inline constexpr uint64_t SMALLEST_REALLOCATION = 51200;
inline constexpr int MAX_PATH_LENGTH = 260;
// The exit status of a session ended for want of workspace memory.
inline constexpr int END_STATUS_NO_MEMORY = 1;

using WorkspaceAllocator = Workspace* (*)(uint64_t size);

struct WorkspaceMemory {
    Workspace* memory = nullptr;
    uint64_t size = 0;  // without the slack
};

// Workspace memory of `size` bytes and the slack, from `allocate`; after
// each failure three quarters of the size, rounded down to whole
// kilobytes, while the size stays at least `smallest`.  Null and 0 when no
// size could be had.
WorkspaceMemory obtain_workspace_memory(uint64_t size, uint64_t smallest, WorkspaceAllocator allocate);

class APLTaskLocal : public EngineTask {
public:
    APLTaskLocal();
    ~APLTaskLocal() override;

    // Only while there is no workspace memory.
    void set_ws_size(double bytes) override;
    // Replaces the memory by one of `bytes` (whole kilobytes) or the
    // largest smaller size that can be had, keeping the task area; answers
    // the size obtained.  Ends the session when no size can be had.
    int64_t allocate_workspace(int64_t bytes) override;
    double get_ws_size() override;
    // The workspace's name without its folders and ".aws", as host text.
    std::string get_workspace_name() override;
    int get_state() override;
    int get_print_width() override;
    // Widths outside the session's range are ignored.
    void set_print_width(int width) override;
    void set_step_mode(int mode) override;
    int get_max_path() override;

    Workspace* workspace_memory = nullptr;
    uint64_t workspace_size = 0;

protected:
    Workspace* owned_memory() const { return ws ? ws : workspace_memory; }
};

// Starts the session in the task's workspace memory: a fresh task area,
// the memory made the workspace, then the session's clear workspace and
// immediate execution.  Never returns.
[[noreturn]] void init_task_workspace(APLTaskLocal& task);
