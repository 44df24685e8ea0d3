// The task services of the task served, and the set that reaches no task.
#include "engine/runtime/task_services.h"

#include <cstdlib>

#include "engine/runtime/task_state.h"

namespace {

bool send_nowhere(void*, uint8_t) { return false; }
void do_nothing(void*) {}
bool read_nothing(void*, std::vector<uint8_t>&, uint32_t&) { return false; }
bool no_attention(void*) { return false; }
bool no_capture(void*, const uint8_t*&, size_t&) { return false; }
int default_width(void*) { return DEFAULT_PRINT_WIDTH; }
void keep_no_width(void*, int) {}
Workspace* no_workspace(void*) { return nullptr; }
void keep_no_workspace(void*, Workspace*) {}
void write_nowhere(void*, const char*) {}
void take_no_attentions(void*, bool) {}
void keep_no_value(void*, int32_t, int32_t) {}

// Flags that stay at zero, so the set without a task still has real flags to point at instead of
// null.
constinit const PollFlag never_ticks{0};
constinit const PollFlag never_attends{0};

}  // namespace

// Entries are matched to the fields by position, and several neighbours share a signature, so a
// swapped pair would still compile. Constant initialization fills the set before any constructor
// runs at program start, which the unbound TaskState relies on when it copies it.
constinit const TaskServices NO_TASK_SERVICES{
    nullptr,       send_nowhere,      do_nothing,        read_nothing,  do_nothing,         no_attention,
    do_nothing,    do_nothing,        no_capture,        default_width, keep_no_width,      no_workspace,
    keep_no_workspace, write_nowhere, take_no_attentions, do_nothing,   keep_no_value,      &never_ticks,
    &never_attends};

const TaskServices& task_services() { return task_state().services; }

void set_task_services(const TaskServices& services) {
    TaskState& state = task_state();
    state.services = services;
    raise_poll_summary(state.poll_summary);
}
void clear_task_services() { task_state().services = NO_TASK_SERVICES; }

void end_task_session() {
    task_services().end_session(task_services().task);
    // Reached when end_session returns, as do_nothing does when no task is served.
    std::exit(0);
}
