// Interrupt polling and the acting on an interrupt.
#include "engine/core/interrupts.h"

#include <exception>

#include "engine/runtime/errors.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_services.h"

namespace {

// The bits of the interrupt-enable word under which the task takes
// attentions.
constexpr uint16_t ATTENTION_BITS = 0x7F;

// The 200 ms poll of the front end: pending output goes out and the link is
// asked, without waiting, whether an attention has arrived.
void poll_front_end_on_tick() {
    const TaskServices& task = task_services();
    task.poll_on_tick(task.task);
}

bool take_attention() {
    const TaskServices& task = task_services();
    return task.take_attention(task.task);
}

// A first interrupt during a line that asked for it to be counted only.
bool deferred(const TaskArea& area, const Workspace* ws) {
    return area.pending_interrupts == 1 && (ws->state_flags & SF_FIRST_INTERRUPT);
}

// Puts the poll summary back up while a flag in force or a counted
// interrupt is left: a deferred first interrupt, an attention kept while
// attentions are off, a tick raised meanwhile.
void keep_summary_for_what_waits(const TaskArea& area) {
    const TaskServices& task = task_services();
    if (task.tick->load(std::memory_order_relaxed) || task.attention->load(std::memory_order_relaxed) ||
        area.pending_interrupts != 0)
        raise_poll_summary(task_state().poll_summary);
}

// What the poll's caller holds: given back before an interrupt is acted on,
// and when a failure of the link's I/O leaves the poll.
class HeldBlock {
public:
    HeldBlock(uint64_t block, GiveBackHeld give_back, Workspace* ws)
        : block_(block), give_back_(give_back), ws_(ws), exceptions_(std::uncaught_exceptions()) {}
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;
    ~HeldBlock() {
        if (std::uncaught_exceptions() > exceptions_) give_back();
    }
    void give_back() {
        if (give_back_ == nullptr) return;
        GiveBackHeld give = give_back_;
        give_back_ = nullptr;
        give(block_, ws_);
    }

private:
    uint64_t block_;
    GiveBackHeld give_back_;
    Workspace* ws_;
    int exceptions_;
};

// The summary is put back up before the interrupt is raised: the polls of
// the error's report then see what is left, as the poll proper does.
[[noreturn]] void act_on_interrupt(TaskArea& area, HeldBlock& held, Workspace* ws) {
    held.give_back();
    area.newline_suppression = 0;
    area.pending_interrupts = 0;
    keep_summary_for_what_waits(area);
    raise_interrupt(ws);
}

void take_interrupt(TaskArea& area, HeldBlock& held, Workspace* ws) {
    poll_front_end_on_tick();
    if (take_attention()) {
        if (area.interrupt_enable == 0) return;
        ws->state_flags |= SF_INTERRUPTED;
        ++area.pending_interrupts;
        if (deferred(area, ws)) return;
        act_on_interrupt(area, held, ws);
    }
    if (area.pending_interrupts != 0 && !deferred(area, ws)) act_on_interrupt(area, held, ws);
}

// However the poll proper ends, a failure of the link's I/O included.
struct SummaryKeeper {
    const TaskArea& area;
    ~SummaryKeeper() { keep_summary_for_what_waits(area); }
};

}  // namespace

void poll_for_interrupt_holding(uint64_t held, GiveBackHeld give_back, Workspace* ws) {
    TaskArea& area = task_area(ws);
    lower_poll_summary(task_state().poll_summary);
    SummaryKeeper keeper{area};
    HeldBlock holding(held, give_back, ws);
    take_interrupt(area, holding, ws);
}

void poll_for_interrupt(Workspace* ws) { poll_for_interrupt_holding(0, nullptr, ws); }

[[gnu::hot]] void poll_at_token_count(Workspace* ws) {
    task_area(ws).token_poll_countdown = TOKEN_POLL_INTERVAL;
    check_interrupt(ws);
}

void poll_for_interrupt_within_line(Workspace* ws) {
    uint16_t first = ws->state_flags & SF_FIRST_INTERRUPT;
    ws->state_flags &= uint16_t(~SF_FIRST_INTERRUPT);
    poll_for_interrupt(ws);
    ws->state_flags |= first;
}

int interrupt_pending() {
    poll_front_end_on_tick();
    return take_attention() ? 1 : 0;
}

void raise_interrupt(Workspace* ws) {
    if (task_state().requests_in_service > 0) throw RequestError{ERR_INTERRUPT};
    uint16_t flags = ws->state_flags;
    ws->output_flags = 0;
    ws->state_flags &= uint16_t(~(SF_TRANSIENT | SF_PICTURE_MODE));
    // The column of a capture cut short is none of the session's: the
    // report starts a line of its own without a blank one above it.
    if (flags & SF_PICTURE_MODE) ws->column = 0;
    ws->poll_countdown = ws->poll_interval;
    if (!(flags & SF_DEFINING)) ws->definition_flags = 0;
    if (flags & SF_EXECUTING) raise_interrupt_error(ws);
    abandon_to_immediate(ws);
}

void raise_interrupt_error(Workspace* ws) { raise_with_event(ERR_INTERRUPT, EVENT_INTERRUPT, ws); }

void set_interrupt_enable(uint16_t v, Workspace* ws) {
    TaskArea& area = task_area(ws);
    area.interrupt_enable = v;
    if (v == INTERRUPTS_OFF) {
        area.pending_interrupts = 0;
        ws->state_flags &= uint16_t(~SF_INTERRUPTED);
    }
    task_services().set_attention_enabled(task_services().task, (v & ATTENTION_BITS) != 0);
}
