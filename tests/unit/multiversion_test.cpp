// Calls of multiversioned functions: an error raised inside one unwinds
// through a caller in the same unit, running the caller's cleanups.

#include "common/multiversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct KernelStopped {};

// A marked kernel that gives up part way through its loop, as the engine's
// kernels do on a DOMAIN ERROR or an interrupt.
KOVA_MULTIVERSION int64_t sum_to_first_negative(const int64_t* values, uint64_t n) {
    int64_t sum = 0;
    for (uint64_t k = 0; k < n; ++k) {
        if (values[k] < 0) throw KernelStopped{};
        sum += values[k];
    }
    return sum;
}

// Something the caller holds while the kernel runs.
struct Holding {
    bool& released;
    ~Holding() { released = true; }
};

// The caller sees the kernel's definition, as the engine's callers of their
// own unit's kernels do.
int64_t sum_holding(const std::vector<int64_t>& values, bool& released) {
    Holding held{released};
    return multiversioned(&sum_to_first_negative)(values.data(), values.size());
}

TEST(MultiversionTest, ErrorInsideMarkedKernelUnwindsThroughItsCaller) {
    std::vector<int64_t> values(1000, 1);
    bool released = false;
    EXPECT_EQ(sum_holding(values, released), 1000);
    EXPECT_TRUE(released);

    values[700] = -1;
    released = false;
    EXPECT_THROW(sum_holding(values, released), KernelStopped);
    EXPECT_TRUE(released);
}

}  // namespace
