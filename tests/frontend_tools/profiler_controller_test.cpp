// The profiler's decisions without windows: the sort a heading click
// gives, and which rows open an editor.
#include <gtest/gtest.h>

#include "frontend/tools/profile_line_model.h"
#include "frontend/tools/profiler_controller.h"

using namespace kovawin;

namespace {

TEST(ProfilerController, HeadingClicksSortAndTurnRound) {
    struct Click {
        int column;
        int column_after, key_after, direction_after;
        bool sorted;
    } clicks[] = {
        {3, 3, PT_SELF, SORT_DESCENDING, true},         // a time column: descending
        {3, 3, PT_SELF, SORT_ASCENDING, true},          // again: the other way
        {3, 3, PT_SELF, SORT_DESCENDING, true},
        {1, 3, PT_SELF, SORT_DESCENDING, false},        // Text has no key: unchanged
        {0, 0, SORT_BY_NAME, SORT_ASCENDING, true},     // names ascend
        {0, 0, SORT_BY_NAME, SORT_DESCENDING, true},
        {4, 4, PT_SELF_CHILDREN, SORT_DESCENDING, true},  // another column starts afresh
        {-1, 4, PT_SELF_CHILDREN, SORT_DESCENDING, false},
    };
    ProfileSort sort;
    for (const Click& c : clicks) {
        const int key = c.column >= 0 ? PROFILE_COLUMNS[c.column].key : PROFILE_NO_KEY;
        EXPECT_EQ(NextProfileSort(sort, c.column, key), c.sorted) << c.column;
        EXPECT_EQ(sort.column, c.column_after);
        EXPECT_EQ(sort.key, c.key_after);
        EXPECT_EQ(sort.direction, c.direction_after) << c.column;
    }
}

TEST(ProfilerController, OnlyFunctionsOpenAnEditor) {
    struct Case {
        int32_t id;
        bool opens;
    } cases[] = {{5, true}, {1, true}, {IMMEDIATE_LEVEL_ID, false}, {SYSTEM_LEVEL_ID, false}, {-1, false}};
    for (const Case& c : cases) {
        ProfileRecord record;
        record.id = c.id;
        EXPECT_EQ(ProfilerController::CanOpen(&record), c.opens) << c.id;
    }
    EXPECT_FALSE(ProfilerController::CanOpen(nullptr));
    // Without a shell nothing opens (and nothing fails).
    ProfilerController controller;
    ProfileRecord f;
    f.id = 5;
    controller.OpenEditor(f, 0);
}

}  // namespace
