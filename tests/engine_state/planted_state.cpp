// Variables planted for the test of the engine's state check: one that is
// mutable state, one listed as process-wide, and constants, which it
// never reports.
#include <array>
#include <cstddef>

namespace {

int planted_count = 0;
const std::array<int, 3> FIXED_TABLE = {1, 2, 3};

}  // namespace

int planted_listed_table[4];

int planted_read(int i) { return FIXED_TABLE[std::size_t(i) % FIXED_TABLE.size()] + planted_listed_table[i & 3] + ++planted_count; }
