// Clearing the active workspace and the session loop it returns to.
#include "engine/workspace/clear_workspace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/immediate.h"
#include "engine/core/interrupts.h"
#include "engine/core/session_output.h"
#include "engine/core/sysvars.h"
#include "engine/core/upper_routines.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_services.h"
#include "engine/workspace/commands.h"
#include "engine/workspace/file_ties.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/library_containers.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_system_functions.h"
#include "platform/host_system.h"

namespace {

constexpr uint64_t KILOBYTE = uint64_t(1) << 10;
constexpr uint64_t MEGABYTE = uint64_t(1) << 20;
// Sizes from here on are shown as whole megabytes.
constexpr uint64_t WHOLE_MEGABYTES_FROM = 100 * MEGABYTE;
// A failed allocation is tried again at three quarters of the size, whole
// kilobytes, while the size stays at least this.
constexpr uint64_t SMALLEST_TRY = 50 * KILOBYTE;

void print_size_line(uint64_t size) {
    char line[64];
    if (size < MEGABYTE)
        std::snprintf(line, sizeof line, "WS Size = %lluKB\r\n", static_cast<unsigned long long>(size / KILOBYTE));
    else if (size >= WHOLE_MEGABYTES_FROM)
        std::snprintf(line, sizeof line, "WS Size = %lluMB\r\n", static_cast<unsigned long long>(size / MEGABYTE));
    else
        std::snprintf(line, sizeof line, "WS Size = %1.1fMB\r\n", double(size) / double(MEGABYTE));
    task_services().write_output_text(task_services().task, line);
}

// The parts of the session's state that a clear gives up before the
// workspace memory itself is reset.
void give_up_session_state(Workspace* ws) {
    external_routines.retract_all_shared_variables(ws);
    task_services().free_output_capture(task_services().task);
    close_all_ties();
}

}  // namespace

namespace {

// The start workspace, until the session's first clear takes it.
StartWorkspace& starting_with() { return task_part<StartWorkspace>(PART_CLEAR_WORKSPACE); }

// The first clear of a session started with a workspace: no message and
// no name for the front end; the load line, if any, runs first.
[[noreturn]] void enter_for_start_workspace(Workspace* ws) {
    StartWorkspace start = std::exchange(starting_with(), StartWorkspace{});
    set_interrupt_enable(INTERRUPTS_ON, ws);
    if (!start.load_line.empty()) queue_immediate_line(start.load_line.data(), start.load_line.size());
    throw WorkspaceReplaced{};
}

}  // namespace

void clear_workspace(Workspace* ws) {
    set_interrupt_enable(INTERRUPTS_OFF, ws);
    external_routines.forget_native_entries();
    lay_out_clear_workspace(ws);
    std::fill(ws->ws_id + 1 + ws->ws_id[0], ws->ws_id + 1 + SHORT_ID_LIMIT, APL_BLANK);
    std::memcpy(ws_ptr(ws, FULL_ID_POS), ws->ws_id, 1 + ws->ws_id[0]);
    task_services().set_workspace(task_services().task, ws);
    init_system_variables(ws);
    ws->interrupt_setting = INTERRUPTS_ON;
    TaskArea& area = task_area(ws);
    area.pending_interrupts = 0;
    area.extension_tag = EXTENSION_WORKSPACE;
    set_compaction_threshold(ws);
    if (starting_with().named) enter_for_start_workspace(ws);

    check_interrupt(ws);
    print_chars(ws->ws_id + 1, ws->ws_id[0], ws);
    set_interrupt_enable(INTERRUPTS_ON, ws);
    print_newline(ws);
    // The front end shows the workspace's name: a clear workspace that
    // replaces a named one renames the session.
    host_routines.tell_workspace_name();
    throw WorkspaceReplaced{};
}

int cmd_clear(const CommandCall&, Workspace* ws) {
    external_routines.close_all_bridges(ws);
    give_up_session_state(ws);
    clear_workspace(ws);
}

int cmd_clear_size(const CommandCall& call, Workspace* ws) {
    if (call.number == 0) cmd_clear(call, ws);
    if (call.number > physical_memory_bytes()) {
        cmd_incorrect_command(ws);
        return COMMAND_REJECTED;
    }
    external_routines.close_all_bridges(ws);
    give_up_session_state(ws);
    if (resize_workspace(call.number) == 0) end_task_session();
    clear_workspace(task_workspace());
}

uint64_t resize_workspace(uint64_t bytes) {
    uint64_t size = std::max(bytes, MIN_CLEAR_SIZE);
    Workspace* fresh = allocate_workspace_image(size);
    while (!fresh) {
        size = size / 4 * 3 / KILOBYTE * KILOBYTE;
        if (size < SMALLEST_TRY) {
            report_out_of_memory(WORKSPACE_MEMORY);
            return 0;
        }
        fresh = allocate_workspace_image(size);
    }
    // The task data below the base moves with the workspace; only the
    // memory's own size is the new one's.
    TaskArea& area = task_area(fresh);
    TaskArea kept = task_area(task_workspace());
    kept.memory_end = area.memory_end;
    kept.workspace_size = area.workspace_size;
    area = kept;
    free_workspace_image(task_workspace());
    task_services().set_workspace(task_services().task, fresh);
    print_size_line(size);
    return size;
}

void run_session(StartWorkspace start) {
    alloc_file_tables();
    starting_with() = std::move(start);
    bool cleared = false;
    for (;;) {
        try {
            if (!cleared) {
                cleared = true;
                clear_workspace(task_workspace());
            }
            immediate_execution_loop(task_workspace());
        } catch (const WorkspaceReplaced&) {
        } catch (const TaskRestart&) {
        }
    }
}

namespace {

[[maybe_unused]] const bool workspace_routines_installed = (install_workspace_routines(WorkspaceRoutines{
    parse_system_command,
    clear_workspace,
    close_open_stream,
    write_workspace_dump,
    print_stamp,
    stamp_current_time,
    time_stamp_text,
}), install_workspace_system_functions(), install_library_containers(), true);

}  // namespace
