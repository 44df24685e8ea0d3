// The array editor's controller without windows: whether a fix goes to the
// interpreter, where the value goes and how a refusal reads.  The test
// stands in for the task's worker (it runs the errands) and the GUI thread
// runs the answers inline.
#include "frontend/tools/array_editor_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_codes.h"
#include "tests/frontend/controller_task.h"

using namespace kovawin;

namespace {

// A task that records the values fixed back.
class RecordingTask : public ControllerTask {
public:
    int assignAnswer = 0;
    std::vector<std::string> sent;

    int set_value(const char* name, const uint8_t*) override {
        sent.push_back("value " + std::string(name));
        return assignAnswer;
    }
    int set_member_value(const char* name, int instance, const uint8_t*) override {
        sent.push_back("member " + std::string(name) + " " + std::to_string(instance));
        return assignAnswer;
    }
};

class ArrayEditorControllerTest : public ::testing::Test {
protected:
    void SetUp() override { task.Prompt(true, 0); }

    InlineGuiThread gui;
    RecordingTask task;
    ArrayEditorController arrays{[this]() -> APLTask* { return &task; }};
};

// An element editor never fixes; a member goes by the member request with
// its instance, a variable by assignment; a refusal reads by its code.
TEST_F(ArrayEditorControllerTest, FixTargetsAndRefusals) {
    EXPECT_EQ(arrays.DecideFix(false, true), FixDecision::Hold);
    EXPECT_EQ(arrays.DecideFix(false, false), FixDecision::Send);
    task.Prompt(false, 0);
    EXPECT_EQ(arrays.DecideFix(false, false), FixDecision::Busy);
    EXPECT_EQ(arrays.DecideFix(true, false), FixDecision::Send);

    std::vector<int> codes;
    arrays.SendValue({"V", false, 0}, Record{1, 2}, [&](int code) { codes.push_back(code); });
    EXPECT_EQ(arrays.DecideFix(true, false), FixDecision::Hold);
    task.RunErrands();
    task.assignAnswer = ERR_WS_FULL;
    arrays.SendValue({"x", true, 7}, Record{1, 2}, [&](int code) { codes.push_back(code); });
    task.RunErrands();
    EXPECT_EQ(task.sent, (std::vector<std::string>{"value V", "member x 7"}));
    EXPECT_EQ(codes, (std::vector<int>{0, ERR_WS_FULL}));
    EXPECT_FALSE(arrays.FixPending());

    EXPECT_STREQ(ArrayEditorController::FixRefusal(ERR_WS_FULL), ASSIGN_WS_FULL);
    EXPECT_STREQ(ArrayEditorController::FixRefusal(EDIT_NO_OBJECT), ASSIGN_IN_DEL_EDITOR);
    EXPECT_STREQ(ArrayEditorController::FixRefusal(ERR_DOMAIN), ASSIGN_DOMAIN);
}

}  // namespace
