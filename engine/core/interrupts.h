// Interrupts: the interpreter never waits for the user's attention; it
// polls.  The task's timer sets the tick flag every 200 ms and the link sets
// the task's attention byte; the checks here read and clear both, and either
// ignore an attention (interrupts disabled), count it (a first interrupt
// while a line runs that may finish it), or act on it.
//
// Invariants:
// - The tick flag and the attention bytes are single bytes written by other
//   threads; they are only set there and only cleared here, so a lost race
//   delays an interrupt to the next poll and loses none.
// - The task's poll summary (common/poll_flags.h) is up whenever its tick,
//   its attention or the pending-interrupt count is: setting a flag raises
//   it, setting the task's services raises it, and the poll proper puts it
//   back up for what it leaves waiting.
// - The pending-interrupt count is 0 whenever an interrupt has been acted on.
#pragma once

#include <cstdint>

#include "common/poll_flags.h"
#include "engine/runtime/task_area.h"
#include "engine/runtime/task_state.h"
#include "engine/runtime/workspace.h"

// The poll proper, for when a tick, an attention or a counted interrupt may
// wait: takes the poll summary down, then acts on an interrupt by raising
// INTERRUPT (a line is executing) or abandoning the input line (none is);
// returns only when there is nothing to act on.
void poll_for_interrupt(Workspace* ws);

// The poll proper for a caller holding `held`, a block nothing owns:
// `give_back(held, ws)` runs only when the poll acts, before the interrupt
// is raised.  A poll that finds a tick alone then leaves the heap as it
// found it, so what the caller does with the block next is the same whether
// a tick waited or not, and the free workspace does not depend on when the
// timer fired.
using GiveBackHeld = void (*)(uint64_t held, Workspace* ws);
void poll_for_interrupt_holding(uint64_t held, GiveBackHeld give_back, Workspace* ws);

// Whether a tick, an attention or a counted interrupt may wait: the poll
// proper then has something to look at.
[[gnu::always_inline]] inline bool interrupt_may_wait() { return poll_summary_up(task_state().poll_summary); }

// Polls.  With no tick, no attention and no interrupt counted (the common
// case) it costs one load.
inline void check_interrupt(Workspace* ws) {
    if (interrupt_may_wait()) poll_for_interrupt(ws);
}

// Tokens the executor reads between two polls: few enough that an
// attention is taken within microseconds, many enough that the poll costs
// one count per token.
inline constexpr uint16_t TOKEN_POLL_INTERVAL = 32;

// The executor's poll on every token read: checks once every
// TOKEN_POLL_INTERVAL tokens, and says whether it did.
// The count set back to its interval and the check is out of line, so
// that the count on every token is one decrement of memory and a jump.
void poll_at_token_count(Workspace* ws);
inline bool check_interrupt_by_token_count(Workspace* ws) {
    if (--task_area(ws).token_poll_countdown != 0) return false;
    poll_at_token_count(ws);
    return true;
}

// Whether the executor's reading of `tokens` more tokens would leave its
// polls with nothing to act on: none falls among them, or one does while
// no interrupt waits.  A short road that takes those tokens without the
// executor's reading asks this first, and counts them with
// count_polled_tokens.
[[gnu::always_inline]] inline bool token_polls_idle(uint16_t tokens, Workspace* ws) {
    uint16_t countdown = task_area(ws).token_poll_countdown;
    return countdown > tokens || (countdown != 0 && !interrupt_may_wait());
}

// The poll countdown as that reading leaves it, a poll setting it back to
// its interval as it reaches 0.  Neither the count nor `tokens` passes the
// interval, so their difference is small and signed.
[[gnu::always_inline]] inline void count_polled_tokens(uint16_t tokens, Workspace* ws) {
    uint16_t& countdown = task_area(ws).token_poll_countdown;
    int16_t left = int16_t(countdown - tokens);
    countdown = uint16_t(left > 0 ? left : left + TOKEN_POLL_INTERVAL);
}

// The poll proper with a first interrupt taken at once rather than counted
// until the line's end.
void poll_for_interrupt_within_line(Workspace* ws);

// Polls like check_interrupt, taking a first interrupt at once: for work
// that keeps its line from ending for long, a line that runs again within
// itself (a branch to its own line, a loop of single-line structures), a
// primitive's long loop or an operator's applications.  Waiting for the
// line's end would leave the user's interrupt untaken for as long as the
// work runs.
inline void check_interrupt_within_line(Workspace* ws) {
    if (interrupt_may_wait()) poll_for_interrupt_within_line(ws);
}

// Polls like check_interrupt without ever acting: 1 when an attention was
// pending (it is consumed), else 0.  For long operations that stop
// themselves and for plug-ins.
int interrupt_pending();

// Acts on an interrupt; never returns.
[[noreturn]] void raise_interrupt(Workspace* ws);

// INTERRUPT as an error (event 1 1).
[[noreturn]] void raise_interrupt_error(Workspace* ws);

// The element loops' poll: called with the running element counter, it
// checks for an interrupt every (poll_interval + 1)th time the counter's low
// 16 bits wrap to 0.
inline void poll_element_counter(uint64_t counter, Workspace* ws) {
    if ((counter & 0xFFFF) != 0) return;
    if (ws->poll_countdown != 0) {
        --ws->poll_countdown;
        return;
    }
    check_interrupt_within_line(ws);
    ws->poll_countdown = ws->poll_interval;
}

// Units of work (elements, characters, applications) a loop does between
// two polls through WorkPoll: at a few nanoseconds each, a block takes well
// under a millisecond, and the poll costs one load per block.
inline constexpr uint64_t WORK_POLL_BLOCK = 65536;

// The poll of a loop by the work it has done rather than by its steps:
// it counts the units each step handles, whatever the lengths of the rows,
// items or prefixes they come in, and polls once every WORK_POLL_BLOCK of
// them.  For loops whose steps do data-dependent amounts of work, where a
// poll every so many steps would leave a long row, a long prefix or many
// short ones unpolled.
class WorkPoll {
public:
    explicit WorkPoll(Workspace* ws) : ws_(ws) {}
    void count(uint64_t units) {
        counted_ += units;
        if (counted_ < WORK_POLL_BLOCK) return;
        counted_ = 0;
        check_interrupt_within_line(ws_);
    }

private:
    Workspace* ws_;
    uint64_t counted_ = 0;
};

// The first i in 0 … n − 1 for which `found(i)` holds, or n: a straight
// scan inside a loop, which counts the positions it looks at (one at
// least) towards `poll` and polls within a scan longer than a block, so
// that many short scans and a few long ones are polled alike.
template <class Found>
uint64_t polled_scan(uint64_t n, WorkPoll& poll, Found found) {
    uint64_t i = 0;
    for (;;) {
        uint64_t from = i, end = n - i > WORK_POLL_BLOCK ? i + WORK_POLL_BLOCK : n;
        while (i < end && !found(i)) ++i;
        poll.count(i - from + 1);
        if (i < end || end == n) return i;
    }
}

// Runs `stretch(first, end)` over 0 … n − 1 in stretches of WORK_POLL_BLOCK
// items, polling between two: for a loop inside one step of a polled loop
// (the elements of one item), which polls only when that step is long and
// otherwise costs one comparison.
template <class Stretch>
[[gnu::always_inline]] inline void for_long_stretches(uint64_t n, Workspace* ws, Stretch stretch) {
    uint64_t first = 0;
    for (; n - first > WORK_POLL_BLOCK; first += WORK_POLL_BLOCK) {
        stretch(first, first + WORK_POLL_BLOCK);
        check_interrupt_within_line(ws);
    }
    stretch(first, n);
}

// Runs `stretch(first, end)` over 0 … n − 1 in stretches of WORK_POLL_BLOCK
// items, polling after each: for a plain loop over n items whose body
// stays free of the poll's count.
template <class Stretch>
void for_polled_stretches(uint64_t n, Workspace* ws, Stretch stretch) {
    for (uint64_t first = 0; first < n;) {
        uint64_t end = n - first > WORK_POLL_BLOCK ? first + WORK_POLL_BLOCK : n;
        stretch(first, end);
        first = end;
        check_interrupt_within_line(ws);
    }
}

// Stores the interrupt-enable word; 0 also forgets pending interrupts.  The
// task takes attentions while the low seven bits are not all 0.
inline constexpr uint16_t INTERRUPTS_ON = 1;
inline constexpr uint16_t INTERRUPTS_OFF = 0;
void set_interrupt_enable(uint16_t v, Workspace* ws);
