// The task state: everything of an interpreter's working state that is not
// kept in its workspace, in one record per task, so that several sessions
// can run in one process without seeing each other's.
//
// The interpreter reaches the record of the task it serves through one
// pointer per thread, set when a session's thread enters the interpreter
// (bind_task_state) and put back when it leaves.  A thread that no task has
// entered works on the record of the unbound state: code run outside a
// session (the engine program before its task exists, tests of single
// routines).
//
// A unit above the runtime keeps its part of the state in a slot of the
// record, made the first time the unit asks for it and destroyed with the
// record (task_part).  The slots are listed here, one per unit.
//
// What the engine keeps at namespace scope besides is process-wide and
// constant once the program has started (tables of routines installed at
// start, the dispatch of its kernels); engine/process_wide.txt lists it, and
// the build stops at any other writable variable of the engine.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/poll_flags.h"
#include "engine/runtime/task_services.h"

struct Workspace;
// The events of the profiler's hook (see executor.h).
enum ProfileEvent : int;

// The slots of the units' parts, one per unit that keeps one.
enum TaskPart : unsigned {
    PART_SYMBOL_INDEX,
    PART_ERRORS,
    PART_LINE_INDEXES,
    PART_LAST_LINE_ANSWER,
    PART_PLACED_LINE,
    PART_FUNCTION_HEADERS,
    PART_SYSTEM_VARIABLES,
    PART_IMMEDIATE,
    PART_EXTERNAL_OBJECTS,
    PART_EVENT_ARCHITECTURE,
    PART_NATIVE_CALLS,
    PART_NATIVE_ENTRIES,
    PART_NATIVE_LIBRARIES,
    PART_SQL,
    PART_AUX_PROCESSORS,
    PART_PLUGIN_RECORDS,
    PART_BRIDGES,
    PART_SYSTEM_OBJECTS,
    PART_SEARCH_SETTINGS,
    PART_LOGICAL_UNITS,
    PART_GLOBAL_MEMORY,
    PART_REMOTE_FILES,
    PART_FAILED_LISTING,
    PART_PROFILER,
    PART_HOST_SERVICES,
    PART_HOST_CLOCK,
    PART_EXECUTE_FUNCTIONS,
    PART_GUI_FUNCTIONS,
    PART_TERMINAL_CONTROL,
    PART_CLEAR_WORKSPACE,
    PART_WORKSPACE_FILES,
    PART_COMPONENT_FUNCTIONS,
    PART_NATIVE_TIES,
    PART_COMPONENT_TIES,
    TASK_PART_COUNT
};

struct TaskState {
    TaskState();
    ~TaskState();
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    // Up whenever this task's tick or attention may be (see
    // common/poll_flags.h); the interrupt polls' first look.
    PollSummary poll_summary{0};
    // Set by the process's poll timer every 200 ms for each task.
    PollFlag tick{0, &poll_summary};
    // The services through which the interpreter reaches the task.
    TaskServices services;
    // The server's object of the task (null for the unbound state).
    void* task = nullptr;
    // Statements begun since the task started; requests being served
    // (an error then ends the request rather than the line).
    uint64_t statements_started = 0;
    int requests_in_service = 0;
    // Counts the changes of functions' line chains (see heap.h).
    uint64_t chain_generation = 1;
    // The profiler's hook (see executor.h), set only while it collects.
    void (*profile_hook)(ProfileEvent event, Workspace* ws) = nullptr;

    struct PartSlot {
        void* part = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    PartSlot parts[TASK_PART_COUNT];
};

namespace task_state_detail {
extern constinit thread_local TaskState* bound [[gnu::tls_model("initial-exec")]];
void* make_part(TaskState& state, TaskPart slot, void* (*make)(), void (*destroy)(void*));
#ifdef KOVA_CHECK_TASK_BINDING
TaskState& first_use_unbound();
#endif
}  // namespace task_state_detail

// The record of the task this thread serves.  In checked builds (debug and
// sanitizer) a thread starts with no binding at all: the program's main
// thread then takes the unbound state at its first use, and any other
// thread that reaches the state before binding one stops the program, as
// it would otherwise work on the state every such thread shares.
inline TaskState& task_state() {
#ifdef KOVA_CHECK_TASK_BINDING
    if (!task_state_detail::bound) [[unlikely]]
        return task_state_detail::first_use_unbound();
#endif
    return *task_state_detail::bound;
}

// Makes `state` (the unbound state when null) the one this thread serves;
// answers the one it served before.
TaskState* bind_task_state(TaskState* state);

// The unit's part in the slot, made the first time it is asked for.
template <class Part>
Part& task_part(TaskPart slot) {
    TaskState& state = task_state();
    if (void* part = state.parts[slot].part) [[likely]]
        return *static_cast<Part*>(part);
    return *static_cast<Part*>(task_state_detail::make_part(
        state, slot, []() -> void* { return new Part(); }, [](void* part) { delete static_cast<Part*>(part); }));
}

// Keeps the thread on `state` for a scope, then puts back what it served.
class TaskStateBinding {
public:
    explicit TaskStateBinding(TaskState* state) : previous_(bind_task_state(state)) {}
    ~TaskStateBinding() { bind_task_state(previous_); }
    TaskStateBinding(const TaskStateBinding&) = delete;
    TaskStateBinding& operator=(const TaskStateBinding&) = delete;

private:
    TaskState* previous_;
};
