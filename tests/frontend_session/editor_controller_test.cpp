// The function and class editors' controller without windows: what it
// decides from the task's state and the window's facts, and what it sends.
// The test stands in for the task's worker (it runs the errands) and the
// GUI thread runs the answers inline.
#include "frontend/session/editor_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "tests/frontend/controller_task.h"

using namespace kovawin;

namespace {

// A task that records the requests that change the workspace.
class RecordingTask : public ControllerTask {
public:
    DefineResult defineAnswer;
    std::vector<std::string> sent;

    DefineResult define_from_text(const char* text, int mode, const char* name) override {
        sent.push_back("define " + std::string(name) + " " + std::to_string(mode) + " " + text);
        return defineAnswer;
    }
    int set_stop_line(const char* name, int line, bool on) override {
        sent.push_back("stop " + std::string(name) + " " + std::to_string(line) + (on ? " on" : " off"));
        return 0;
    }
    int set_member_attributes(const char* name, int attributes) override {
        sent.push_back("attributes " + std::string(name) + " " + std::to_string(attributes));
        return 0;
    }
};

class EditorControllerTest : public ::testing::Test {
protected:
    void SetUp() override { task.Prompt(true, 0); }

    InlineGuiThread gui;
    RecordingTask task;
    bool hasTask = true;
    EditorController controller{[this]() -> APLTask* { return hasTask ? &task : nullptr; }};
};

// Whether the interpreter can take a request: at its prompt with none of
// the busy bits, or waiting for this very editor whatever its state.
TEST_F(EditorControllerTest, InterpreterTakesRequestsOnlyWhenIdleOrWaitingForTheEditor) {
    struct Case {
        bool awaiting;
        int state;
        bool engineWaits;
        bool canSend;
    } cases[] = {
        {true, 0, false, true},        {true, 0x0004, false, false}, {true, 0x2000, false, false},
        {true, 0x4000, false, false},  {true, 0x0001, false, true},  {false, 0, false, false},
        {false, 0x0004, true, true},   {true, 0x2000, true, true},
    };
    for (const Case& c : cases) {
        task.Prompt(c.awaiting, c.state);
        EXPECT_EQ(controller.CanSend(c.engineWaits), c.canSend)
            << "awaiting " << c.awaiting << " state " << c.state << " waits " << c.engineWaits;
        EXPECT_EQ(controller.DecideFix(c.engineWaits), c.canSend ? FixDecision::Send : FixDecision::Busy);
        EXPECT_EQ(controller.DecideClose(true, c.engineWaits),
                  c.canSend ? CloseDecision::AskSave : CloseDecision::AskAbandon);
        EXPECT_EQ(controller.DecideClose(false, c.engineWaits), CloseDecision::Close);
    }
    hasTask = false;
    EXPECT_EQ(controller.DecideFix(true), FixDecision::Hold);
    EXPECT_EQ(controller.DecideClose(true, false), CloseDecision::Close) << "no task: nothing could be saved";
    EXPECT_TRUE(controller.WorkspaceName().isEmpty());
}

TEST_F(EditorControllerTest, BreakpointDecisions) {
    struct Case {
        const char* what;
        BreakpointFacts facts;
        bool idle;
        BreakpointDecision decision;
    } cases[] = {
        {"a line of a function", {true, 2, 5, false, true, false}, true, BreakpointDecision::Toggle},
        {"the header line", {true, 0, 5, false, true, false}, true, BreakpointDecision::Ignore},
        {"past the last line", {true, 5, 5, false, true, false}, true, BreakpointDecision::Ignore},
        {"a character matrix", {false, 2, 5, false, true, false}, true, BreakpointDecision::Ignore},
        {"running", {true, 2, 5, false, true, false}, false, BreakpointDecision::Busy},
        {"running, waiting for the editor", {true, 2, 5, true, true, false}, false, BreakpointDecision::Toggle},
        {"invalid header", {true, 2, 5, false, false, false}, true, BreakpointDecision::HeaderInvalid},
        {"running before the header", {true, 2, 5, false, false, false}, false, BreakpointDecision::Busy},
        {"changed text", {true, 2, 5, false, true, true}, true, BreakpointDecision::SaveFirst},
    };
    for (const Case& c : cases) {
        task.Prompt(c.idle, 0);
        EXPECT_EQ(controller.DecideBreakpoint(c.facts), c.decision) << c.what;
    }
    hasTask = false;
    EXPECT_EQ(controller.DecideBreakpoint(cases[0].facts), BreakpointDecision::Ignore);
}

// A fix sends the definition; only a definition taken gets its stops and
// its attributes.  While it is on its way a second fix is held.
TEST_F(EditorControllerTest, FixSendsStopsAndAttributesOnlyWhenTaken) {
    FixRequest request;
    request.text = "F";
    request.name = "C.F";
    request.mode = EDIT_METHOD;
    request.stops = {1, 3};
    request.attributes = 2;
    std::vector<std::pair<int, int>> answers;
    controller.SendFix(request, [&](int code, int line) { answers.emplace_back(code, line); });
    EXPECT_TRUE(controller.FixPending());
    EXPECT_EQ(controller.DecideFix(false), FixDecision::Hold);
    EXPECT_EQ(task.RunErrands(), 1);
    EXPECT_FALSE(controller.FixPending());
    EXPECT_EQ(task.sent, (std::vector<std::string>{"define C.F 3 F", "stop C.F 1 on", "stop C.F 3 on", "attributes C.F 2"}));
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{0, 0}}));

    task.sent.clear();
    task.defineAnswer = {ERR_SYNTAX, 4};
    controller.SendFix(request, [&](int code, int line) { answers.emplace_back(code, line); });
    task.RunErrands();
    EXPECT_EQ(task.sent, std::vector<std::string>{"define C.F 3 F"});
    EXPECT_EQ(answers.back(), std::make_pair(int(ERR_SYNTAX), 4));
}

// An answer that comes after its editor is gone reaches nobody; the
// request itself is still made.
TEST_F(EditorControllerTest, AnswerAfterTheWindowIsGoneIsDropped) {
    auto owned = std::make_unique<EditorController>([this]() -> APLTask* { return &task; });
    bool answered = false;
    owned->SendFix(FixRequest{"F", "F", EDIT_FUNCTION, {}, -1}, [&](int, int) { answered = true; });
    owned.reset();
    EXPECT_EQ(task.RunErrands(), 1);
    EXPECT_EQ(task.sent.size(), 1u);
    EXPECT_FALSE(answered);
}

// Closing wakes the worker only for an interpreter that waits for the
// editor; a breakpoint goes as its own request.
TEST_F(EditorControllerTest, CloseWakesOnlyAWaitingInterpreter) {
    controller.Closed(false);
    EXPECT_EQ(task.RunErrands(), 0);
    controller.Closed(true);
    EXPECT_EQ(task.RunErrands(), 1);
    controller.SetStop("F", 2, false);
    task.RunErrands();
    EXPECT_EQ(task.sent, std::vector<std::string>{"stop F 2 off"});
}

// The edit chooser's names go to the editor windows with the controller's
// own task; without a task nothing is opened.
TEST_F(EditorControllerTest, EditNamesOpensThroughTheEditorWindowsWithItsTask) {
    static APLTask* openedFor;
    static QStringList openedNames;
    static int openedKind;
    openedFor = nullptr;
    openedNames.clear();
    openedKind = -1;
    const EditorOpening kept = editor_opening;
    editor_opening.edit_names = [](APLTask& t, const QStringList& names, int kind) {
        openedFor = &t;
        openedNames = names;
        openedKind = kind;
    };
    controller.EditNames({"F", "V"}, EDIT_CHARACTERS);
    EXPECT_EQ(openedFor, &task);
    EXPECT_EQ(openedNames, QStringList({"F", "V"}));
    EXPECT_EQ(openedKind, EDIT_CHARACTERS);
    openedFor = nullptr;
    hasTask = false;
    controller.EditNames({"G"}, EDIT_FUNCTION);
    EXPECT_EQ(openedFor, nullptr);
    editor_opening = kept;
}

TEST(EditorControllerDecisions, ClassReload) {
    ClassLoad load;
    load.nameClass = NAME_CLASS_CLASS;
    load.changeStamp = {10, 20};
    const ChangeStamp same{10, 20}, older{9, 20};
    struct Case {
        const char* what;
        ChangeStamp held;
        bool fromHere, modified, sameName;
        ClassReload reload;
    } cases[] = {
        {"nothing changed", same, false, false, false, ClassReload::Keep},
        {"changed elsewhere", older, false, false, false, ClassReload::Rebuild},
        {"changes in the window", older, false, true, false, ClassReload::Keep},
        {"fixed here, renamed", same, true, false, false, ClassReload::Rebuild},
        {"fixed here, same name", same, true, false, true, ClassReload::Adopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorController::DecideClassReload(load, c.held, c.fromHere, c.modified, c.sameName), c.reload)
            << c.what;
    load.nameClass = NAME_CLASS_UNDEFINED;
    EXPECT_EQ(EditorController::DecideClassReload(load, same, false, true, false), ClassReload::CloseWindow);
    EXPECT_STREQ(EditorController::ReparentRefusal(ERR_DOMAIN), REPARENT_DESCENDANT);
    EXPECT_STREQ(EditorController::ReparentRefusal(ERR_VALUE), REPARENT_FAILED);
}

}  // namespace
