// The printing lock.
#include "frontend/app/print_lock.h"

#include <atomic>

namespace kovawin {

namespace {
// A lock that never blocks: a refused caller gets false at once.
std::atomic<bool> print_locked{false};
}

bool AcquirePrintLock() {
    bool free = false;
    // Test and set are one step, so two simultaneous callers cannot both win.
    return print_locked.compare_exchange_strong(free, true);
}

bool IsPrintLocked() { return print_locked.load(); }

void ReleasePrintLock() { print_locked = false; }

}  // namespace kovawin
