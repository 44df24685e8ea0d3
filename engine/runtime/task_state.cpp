// The task state's record, the thread's binding to one, and the units'
// parts.
#include "engine/runtime/task_state.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The state of the code that runs outside any session; never destroyed, as
// threads may still run such code while the program exits.
union UnboundState {
    UnboundState() : state() {}
    ~UnboundState() {}
    TaskState state;
};
UnboundState unbound;

}  // namespace

#ifdef KOVA_CHECK_TASK_BINDING
constinit thread_local TaskState* task_state_detail::bound = nullptr;

TaskState& task_state_detail::first_use_unbound() {
    if (::gettid() != ::getpid()) {
        std::fputs("a thread reached the interpreter's task state without binding a task\n", stderr);
        std::abort();
    }
    bound = &unbound.state;
    return *bound;
}
#else
constinit thread_local TaskState* task_state_detail::bound = &unbound.state;
#endif

TaskState::TaskState() : services(NO_TASK_SERVICES) {}

TaskState::~TaskState() {
    for (PartSlot& slot : parts)
        if (slot.part) slot.destroy(slot.part);
}

TaskState* bind_task_state(TaskState* state) {
    TaskState* previous = task_state_detail::bound;
    task_state_detail::bound = state ? state : &unbound.state;
    return previous;
}

void* task_state_detail::make_part(TaskState& state, TaskPart slot, void* (*make)(), void (*destroy)(void*)) {
    TaskState::PartSlot& place = state.parts[slot];
    place.part = make();
    place.destroy = destroy;
    return place.part;
}
