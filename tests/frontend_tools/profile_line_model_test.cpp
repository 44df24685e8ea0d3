// The profiler lists' columns fitted to the list's width: the Name column
// as wide as its names need, and, when the columns do not fit, the short
// titles and every column narrowed by tenths, never below its minimum.
#include "frontend/tools/profile_line_model.h"

#include <gtest/gtest.h>

#include <array>

using namespace kovawin;

namespace {
using Widths = std::array<int, PROFILE_COLUMN_COUNT>;
constexpr Widths DEFAULT_WIDTHS = {250, 150, 80, 150, 150, 100, 90, 90};
}  // namespace

TEST(ProfileColumns, FittedToTheNamesAndTheListWidth) {
    struct Case {
        Widths widths;
        int widest_name;
        int view_width;
        Widths expected;
        bool short_titles;
    } cases[] = {
        // Name gives what its names do not need to Text; all fit.
        {DEFAULT_WIDTHS, 60, 1200, {140, 260, 80, 150, 150, 100, 90, 90}, false},
        // Exactly the room: still the long titles.
        {DEFAULT_WIDTHS, 60, 1085, {140, 260, 80, 150, 150, 100, 90, 90}, false},
        // One step of nine tenths fits (Name held at its minimum).
        {DEFAULT_WIDTHS, 60, 1000, {140, 234, 72, 135, 135, 90, 81, 81}, true},
        // Too narrow for the minimums: every column at its minimum.
        {DEFAULT_WIDTHS, 60, 600, {140, 50, 70, 130, 130, 70, 70, 70}, true},
        // A Name column narrower than its names is left for a list that
        // fits, and brought up to its minimum when the list is narrowed.
        {{100, 150, 80, 150, 150, 100, 90, 90}, 60, 2000, {100, 150, 80, 150, 150, 100, 90, 90}, false},
        {{100, 150, 80, 150, 150, 100, 90, 90}, 60, 300, {140, 50, 70, 130, 130, 70, 70, 70}, true},
    };
    for (const Case& c : cases) {
        ProfileColumnFit fit = FitProfileColumns(c.widths, c.widest_name, c.view_width);
        EXPECT_EQ(fit.widths, c.expected) << "view " << c.view_width;
        EXPECT_EQ(fit.short_titles, c.short_titles) << "view " << c.view_width;
    }
}

TEST(ProfileColumns, ShortTitlesForTheLastThree) {
    const char* long_titles[] = {"Name",          "Text",         "Count",   "Self Only",
                                 "Self+Children", "Average Self", "Maximum", "Minimum"};
    const char* short_titles[] = {"Name", "Text", "Count", "Self Only", "Self+Children", "Av. Self", "Max", "Min"};
    for (int i = 0; i < PROFILE_COLUMN_COUNT; ++i) {
        EXPECT_EQ(ProfileColumnTitle(i, false), long_titles[i]);
        EXPECT_EQ(ProfileColumnTitle(i, true), short_titles[i]);
    }
}
