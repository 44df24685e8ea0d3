// Integers read from arguments: the tolerant whole-number rule for floats
// and the indexed read with its error numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/sysfns/native_arguments.h"
#include "workspace_fixture.h"

TEST(FloatAsWhole, WholeNumbersWithinAMillionth) {
    struct Case {
        double value;
        bool whole;
        int64_t expected;
    };
    // The tolerance takes 3.0000001 as 3, while 3.5 is refused. Size matters too: 2 to the 53rd is
    // accepted, but 1E16 and the next double below minus 2 to the 53rd are refused although whole.
    const Case cases[] = {
        {3.0000001, true, 3},  {2.9999995, true, 3},  {-2.9999995, true, -3}, {3.5, false, 0},
        {-0.0000005, true, 0}, {1E16, false, 0},      {9007199254740992.0, true, 9007199254740992},
        {-9007199254740994.0, false, 0},
    };
    for (const Case& c : cases) {
        int64_t out = 0;
        EXPECT_EQ(float_as_whole(c.value, out), c.whole) << c.value;
        // A refused value leaves its output unchecked, so the expected 0 in those rows is only a
        // filler.
        if (c.whole) {
            EXPECT_EQ(out, c.expected) << c.value;
        }
    }
}

class IndexedIntegerTest : public WorkspaceTest {
protected:
    // The array owned by the word at `slot`.
    uint32_t read(uint64_t slot, uint64_t index, int64_t& out) {
        return get_indexed_integer(ws_u64(ws, slot), out, index, ws);
    }
};

TEST_F(IndexedIntegerTest, ScalarsVectorsAndOneRowMatrices) {
    int64_t out = 0;
    const int64_t row[] = {4, 5, 6};
    uint64_t one_row = push_array(TYPE_INT, {1, 3}, row, sizeof row);
    EXPECT_EQ(read(one_row, 2, out), ERR_NONE);
    EXPECT_EQ(out, 6);
    // Indexes count from 0, so 2 reads the last of three columns and 3 is one past the end.
    EXPECT_EQ(read(one_row, 3, out), ERR_LENGTH);

    const int64_t six[] = {1, 2, 3, 4, 5, 6};
    // Index 0 would be in range, so the error comes from the two rows.
    EXPECT_EQ(read(push_array(TYPE_INT, {2, 3}, six, sizeof six), 0, out), ERR_RANK);

    // Booleans are packed from the highest bit down: bit 63 is element 0 and bit 62 element 1.
    const uint64_t bits[] = {uint64_t(1) << 62};  // 0 1
    EXPECT_EQ(read(push_array(TYPE_BOOL, {2}, bits, sizeof bits), 1, out), ERR_NONE);
    EXPECT_EQ(out, 1);

    const double floats[] = {2.0000001, 2.5};
    uint64_t f = push_array(TYPE_FLOAT, {2}, floats, sizeof floats);
    EXPECT_EQ(read(f, 0, out), ERR_NONE);
    EXPECT_EQ(out, 2);
    // The tolerance applies per element read, so 2.5 fails only when index 1 asks for it.
    EXPECT_EQ(read(f, 1, out), ERR_DOMAIN);

    // Characters are refused before the shape is looked at.
    const uint8_t chars[] = {97, 98, 99, 100};
    EXPECT_EQ(read(push_array(TYPE_CHAR, {2, 2}, chars, sizeof chars), 0, out), ERR_DOMAIN);
}
