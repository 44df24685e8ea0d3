// The tables behind ⎕ES and ⎕ERS: error numbers to ErrorCodes, and error
// numbers to the event types they are signalled with.
#include <gtest/gtest.h>

#include "engine/runtime/errors.h"
#include "engine/sysfns/error_functions.h"

namespace {

// Each test walks a table of literal cases with non-fatal checks, so one wrong row does not hide
// the rest, and the number streamed after a check names the row.
TEST(ErrorFunctionsTest, ErrorNumbersGiveTheirCodes) {
    struct Case {
        int32_t number;
        uint32_t code;
    };
    // Zero and negative numbers are a case apart from positive ones without a code of their own: 0
    // and -3 expect ERR_NO_STANDARD_MESSAGE, 99 expects ERR_UNKNOWN.
    const Case cases[] = {
        {1, ERR_WS_FULL},  {2, ERR_SYNTAX},        {11, ERR_DOMAIN},  {16, ERR_NONCE},
        {10, ERR_SYSTEM_LIMIT}, {43, ERR_STRUCTURED_CONTROL}, {42, ERR_LOGICAL_UNIT_NOT_FOUND},
        {15, ERR_UNKNOWN}, {99, ERR_UNKNOWN},      {0, ERR_NO_STANDARD_MESSAGE}, {-3, ERR_NO_STANDARD_MESSAGE},
    };
    for (const Case& c : cases) EXPECT_EQ(error_code_of_number(c.number), c.code) << c.number;
}

TEST(ErrorFunctionsTest, ErrorNumbersGiveTheFirstEventTypeOfTheTable) {
    struct Case {
        int32_t number;
        bool found;
        uint16_t event_class, event_subclass;
    };
    // Having a code does not imply having an event type: 16 gives ERR_NONCE above but is not found
    // here.
    const Case cases[] = {
        {11, true, 5, 4}, {10, true, 1, 8}, {2, true, 2, 2},  {6, true, 3, 1},
        {15, true, 0, 1}, {42, true, 6, 14}, {16, false, 0, 0}, {0, false, 0, 0}, {99, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Zeroed afresh for each case, so a number that is not found must leave 0 0, not the
        // previous row's pair.
        uint16_t event_class = 0, event_subclass = 0;
        EXPECT_EQ(event_type_of_number(c.number, event_class, event_subclass), c.found) << c.number;
        EXPECT_EQ(event_class, c.event_class) << c.number;
        EXPECT_EQ(event_subclass, c.event_subclass) << c.number;
    }
}

}  // namespace
