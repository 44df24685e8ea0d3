// The shared preference table and the engine's rows of it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/preference_syntax.h"
#include "common/preference_table.h"
#include "engine/workspace/preferences.h"
#include "tests/preference_rows.h"

namespace {

TEST(SharedPreferenceTable, NamesNoRowTwiceAndEveryRowHasAReader) {
    std::set<std::string> keys;
    for (const PreferenceDefinition& row : PREFERENCE_DEFINITIONS) {
        // `insert` reports false in `second` when the key is already in the set.
        EXPECT_TRUE(keys.insert(row.key).second) << "named twice: " << row.key;
        EXPECT_TRUE(preference_read_by(row, READ_BY_ENGINE) || preference_read_by(row, READ_BY_FRONT_END)) << row.key;
    }
    // A row read by both programs counts in both totals, so they need not add up to the table's
    // length. Adding or removing a row means changing these numbers.
    EXPECT_EQ(preference_row_count(READ_BY_ENGINE), 91u);
    EXPECT_EQ(preference_row_count(READ_BY_FRONT_END), 116u);
}

TEST(SharedPreferenceTable, EveryDefaultReadsAsItsType) {
    for (const PreferenceDefinition& row : PREFERENCE_DEFINITIONS) {
        int32_t number = 0;
        bool flag = false;
        // Any text is valid for a string row, so only numbers and Booleans are parsed.
        bool reads = row.type == PreferenceType::Int       ? read_preference_int(row.default_text, number)
                     : row.type == PreferenceType::Boolean ? read_preference_boolean(row.default_text, flag)
                                                           : true;
        EXPECT_TRUE(reads) << row.key;
    }
}

TEST(SharedPreferenceTable, TheEngineFindsItsRows) {
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // faults found.
    EXPECT_EQ(preference_row_faults(READ_BY_ENGINE, PREFERENCE_TABLE), std::vector<std::string>{});
}

}  // namespace
