// The bridge host against the test bridge: the event poll that the event
// wait runs, and the current event's target, name and arguments.
#include <cstdlib>

#include "engine/objects/bridge_host.h"
#include "engine/objects/external_objects.h"
#include "tests/unit/workspace_fixture.h"

namespace {

class BridgeEventsTest : public SessionTest {
protected:
    void SetUp() override {
        ::setenv("KOVA_LIBPATH", KOVA_TEST_FIXTURE_LIBRARY_DIR, 1);
        SessionTest::SetUp();
    }
    void TearDown() override {
        close_all_bridges(ws);
        ::unsetenv("KOVA_LIBPATH");
        SessionTest::TearDown();
    }
};

TEST_F(BridgeEventsTest, NoEventBeforeAnyBridgeIsLoaded) {
    EXPECT_EQ(poll_external_events(), uint32_t(KOVA_ERR_VALUE));
}

TEST_F(BridgeEventsTest, EachQueuedEventIsTakenInTurnThenNoneIsLeft) {
    run({"C←'testbridge' ⎕NEW 'Counter' 5", "D←'testbridge' ⎕NEW 'Counter' 9", "C.Fire 'first'",
         "D.Fire 1 2 3"});
    struct Expected {
        const char* target_value;
        const char* args;
    };
    for (Expected e : {Expected{"5\n", "first\n"}, Expected{"9\n", "1 2 3\n"}}) {
        ASSERT_EQ(poll_external_events(), 0u);
        EXPECT_EQ(last_output({"⎕EVN"}), "Fired\n");
        EXPECT_EQ(last_output({"(⎕EVT).Value"}), e.target_value);
        EXPECT_EQ(last_output({"⎕EVA"}), e.args);
    }
    EXPECT_EQ(poll_external_events(), uint32_t(KOVA_ERR_VALUE));
    // The target is the same object the event came from.
    ASSERT_EQ(last_output({"C.Fire 0"}), "1\n");
    ASSERT_EQ(poll_external_events(), 0u);
    EXPECT_EQ(last_output({"(⎕EVT).Add 1", "C.Value"}), "6\n");
}

TEST_F(BridgeEventsTest, WithoutAnEventTheFunctionsGiveTheirEmptyAnswers) {
    EXPECT_EQ(last_output({"⎕EVT"}), "[NULL OBJECT]\n");
    EXPECT_EQ(last_output({"⍴⎕EVN"}), "0\n");
    EXPECT_EQ(last_output({"⍴⎕EVA"}), "0\n");
}

}  // namespace
