// The flags that other threads, and a signal handler, raise for the
// interpreter's interrupt polls (a task's attention, the poll timer's
// tick), and the process's one byte that says whether any may be up.
//
// The interpreter polls many times a line and nearly always finds nothing:
// the summary makes finding nothing one load.  Raising a flag raises the
// summary after it; a poll that finds the summary up takes it down before
// it reads the flags and puts it up again for whatever it leaves waiting.
// A flag raised while the flags are read thus leaves the summary up for the
// next poll, and none is lost.  Every change of the summary is an exchange,
// so that a poll taking it down sees every flag raised before any raising
// it finds, its own putting up again included.  The summary may be up with
// nothing waiting (another task's attention, a flag taken by a poll that
// did not look at the summary): that costs one look at the flags.
//
// Both are lock-free bytes, safe to write from a signal handler.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<uint8_t> poll_summary{0};
static_assert(std::atomic<uint8_t>::is_always_lock_free, "a signal handler raises the summary");

inline void raise_poll_summary() { poll_summary.exchange(1, std::memory_order_release); }

// Whether a flag may be up: the polls' first look.
inline bool poll_summary_up() { return poll_summary.load(std::memory_order_relaxed) != 0; }

// Takes the summary down before the flags are read.
inline void lower_poll_summary() { poll_summary.exchange(0, std::memory_order_acquire); }

// A byte flag of the polls: storing anything but 0 raises the summary.
class PollFlag {
public:
    constexpr explicit PollFlag(uint8_t value = 0) : value_(value) {}
    PollFlag(const PollFlag&) = delete;
    PollFlag& operator=(const PollFlag&) = delete;

    void store(uint8_t value, std::memory_order order = std::memory_order_seq_cst) {
        value_.store(value, order);
        if (value != 0) raise_poll_summary();
    }
    uint8_t load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
    PollFlag& operator=(uint8_t value) {
        store(value);
        return *this;
    }
    operator uint8_t() const { return load(); }

private:
    std::atomic<uint8_t> value_;
};
