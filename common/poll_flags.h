// The flags that other threads, and a signal handler, raise for the
// interpreter's interrupt polls (a task's attention, the poll timer's
// tick), and the summary byte that says whether any of a task's may be up.
//
// The interpreter polls many times a line and nearly always finds nothing:
// the summary makes finding nothing one load.  Raising a flag raises the
// summary after it; a poll that finds the summary up takes it down before
// it reads the flags and puts it up again for whatever it leaves waiting.
// A flag raised while the flags are read thus leaves the summary up for the
// next poll, and none is lost.  Every change of the summary is an exchange,
// so that a poll taking it down sees every flag raised before any raising
// it finds, its own putting up again included.  The summary may be up with
// nothing waiting (a flag taken by a poll that did not look at the
// summary): that costs one look at the flags.
//
// Both are lock-free bytes, safe to write from a signal handler.
#pragma once

#include <atomic>
#include <cstdint>

// A summary byte: each task of the interpreter has its own.
using PollSummary = std::atomic<uint8_t>;
static_assert(PollSummary::is_always_lock_free, "a signal handler raises the summary");

inline void raise_poll_summary(PollSummary& summary) { summary.exchange(1, std::memory_order_release); }

// Whether a flag may be up: the polls' first look.
inline bool poll_summary_up(const PollSummary& summary) { return summary.load(std::memory_order_relaxed) != 0; }

// Takes the summary down before the flags are read.
inline void lower_poll_summary(PollSummary& summary) { summary.exchange(0, std::memory_order_acquire); }

// A byte flag of the polls: storing anything but 0 raises its summary (when
// it has one).
class PollFlag {
public:
    constexpr explicit PollFlag(uint8_t value = 0, PollSummary* summary = nullptr) : value_(value), summary_(summary) {}
    PollFlag(const PollFlag&) = delete;
    PollFlag& operator=(const PollFlag&) = delete;

    void store(uint8_t value, std::memory_order order = std::memory_order_seq_cst) {
        value_.store(value, order);
        if (value != 0 && summary_) raise_poll_summary(*summary_);
    }
    uint8_t load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
    PollFlag& operator=(uint8_t value) {
        store(value);
        return *this;
    }
    operator uint8_t() const { return load(); }

private:
    std::atomic<uint8_t> value_;
    PollSummary* summary_;
};
