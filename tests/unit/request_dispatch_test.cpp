// The request table: every code of the front end's range has a routine,
// families never serve a code twice, and the codes no family serves reach
// the one NONCE ERROR answer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/server/request_dispatch.h"

namespace {

void first_routine(APLTaskServer&) {}
void second_routine(APLTaskServer&) {}

TEST(RequestTableTest, FamiliesFillTheirCodesAndTheRestAnswerNonceError) {
    const RequestRow rows[] = {{REQ_NOP, first_routine}, {REQ_LAST, second_routine}};
    const RequestFamily families[] = {rows};
    RequestTable table{};
    ASSERT_TRUE(build_request_table(families, table));
    EXPECT_EQ(table[REQ_NOP - REQ_FIRST], first_routine);
    EXPECT_EQ(table[REQ_LAST - REQ_FIRST], second_routine);
    EXPECT_EQ(table[0], reply_not_served);
    EXPECT_EQ(table[REQ_ATTENTION - REQ_FIRST], reply_not_served);
}

TEST(RequestTableTest, ACodeServedTwiceOrOutsideTheRangeIsRefused) {
    struct Case {
        const char* what;
        std::vector<RequestRow> first, second;
    };
    std::vector<Case> cases = {
        {"the same code in two families", {{REQ_NOP, first_routine}}, {{REQ_NOP, second_routine}}},
        {"the same code twice in one family", {{REQ_NOP, first_routine}, {REQ_NOP, first_routine}}, {}},
        {"below the range", {{REQ_FIRST - 1, first_routine}}, {}},
        {"above the range", {{REQ_LAST + 1, first_routine}}, {}},
        {"the attention code", {{REQ_ATTENTION, first_routine}}, {}},
    };
    for (const Case& k : cases) {
        const RequestFamily families[] = {k.first, k.second};
        RequestTable table{};
        EXPECT_FALSE(build_request_table(families, table)) << k.what;
    }
}

// The engine's own table: every code has a routine, and the session's
// requests are served rather than refused.
TEST(RequestTableTest, TheEnginesTableCoversEveryCode) {
    const RequestTable& table = request_table();
    for (size_t i = 0; i < REQUEST_COUNT; ++i) EXPECT_NE(table[i], nullptr) << REQ_FIRST + i;
    for (uint16_t code : {REQ_SET_WS_SIZE, REQ_START_SESSION, REQ_END_SESSION, REQ_INPUT_LINE, REQ_LOOKUP_NAME,
                          REQ_GET_VALUE, REQ_SET_EDIT_RESULT, REQ_SET_PROFILE_RESULT})
        EXPECT_NE(table[code - REQ_FIRST], reply_not_served) << code;
    EXPECT_EQ(table[REQ_ATTENTION - REQ_FIRST], reply_not_served);
}

}  // namespace
