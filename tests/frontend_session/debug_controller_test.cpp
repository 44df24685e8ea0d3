// The debugger's controller without its window: what a prompt shows, the
// marker's line, the resume, frame-change and reload decisions, the
// stopped dialog's question and answer, and the resume line with its step
// mode.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/debug_controller.h"
#include "tests/frontend/quiet_task.h"
#include "tests/frontend_app/qt_test_support.h"

using namespace kovawin;

namespace {

// A task whose answers are plain fields, so a test can put the session into a state by assignment.
// The tests call RefreshStatus on it after changing the fields and before they question the
// controller.
class StoppedTask : public QuietTask {
public:
    int state = 0;
    // An empty string and no value are different answers: the first means an empty stack and gives
    // DEBUG_VIEW_FINISHED, the second means the listing failed and gives
    // DEBUG_VIEW_WORKSPACE_FULL.
    std::optional<std::string> si_text = std::string();
    bool damaged = false;
    // Starts outside the modes 0 to 3 that the tests pass, so a mode that never reached the task
    // can't be mistaken for mode 0.
    int step_mode_set = -1;

    int get_state() override { return state; }
    std::optional<std::string> get_si_text(int, bool, bool) override { return si_text; }
    bool no_current_line() override { return damaged; }
    void set_step_mode(int mode) override { step_mode_set = mode; }
};

std::string apl(const char* utf8) { return AplOfUnicode(QString::fromUtf8(utf8)); }

class DebugControl : public ::testing::Test {
protected:
    // GoogleTest calls this after the members below are constructed, so their constructors run
    // before this call.
    void SetUp() override { kovawin_test::application(); }
    // The order of these members matters: shell takes the address of task, bound the address of
    // shell, and controller is built from bound. Destruction runs the other way, so the task
    // outlives them all.
    StoppedTask task;
    APLShell shell{&task};
    APLShell* bound = &shell;
    DebugController controller{bound, nullptr};
};

TEST_F(DebugControl, PromptShowsTheStackOrWhyNothingIsDebugged) {
    const std::string cr(1, char(APL_CARRIAGE_RETURN));
    // The text "F[3]", return, "G[1]", return gives two entries, as the closing return adds none.
    // A damaged stack still lists its entry, while a busy task yields no entries although its text
    // holds one.
    struct {
        const char* name;
        int state;
        std::optional<std::string> si_text;
        bool damaged;
        bool refreshed;
        DebugView view;
        size_t entries;
    } cases[] = {
        {"stopped", 0, apl("F[3]") + cr + apl("G[1]") + cr, false, true, DEBUG_VIEW_STOPPED, 2},
        {"nothing suspended", 0, std::string(), false, true, DEBUG_VIEW_FINISHED, 0},
        {"damaged", 0, apl("F[3]") + cr, true, true, DEBUG_VIEW_DAMAGED, 1},
        {"no room to list", 0, std::nullopt, false, true, DEBUG_VIEW_WORKSPACE_FULL, 0},
        {"busy changes nothing", 0x4000, apl("F[3]") + cr, false, false, DEBUG_VIEW_FINISHED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        task.state = c.state;
        task.si_text = c.si_text;
        task.damaged = c.damaged;
        task.RefreshStatus();
        // Made anew for each case, so what is checked after a refused refresh can't be left over
        // from the case before.
        DebugRefresh shown;
        ASSERT_EQ(controller.Refresh(shown), c.refreshed);
        EXPECT_EQ(shown.view, c.view);
        EXPECT_EQ(shown.entries.size(), c.entries);
    }
    APLShell* none = nullptr;
    DebugRefresh shown;
    EXPECT_FALSE(DebugController(none, nullptr).Refresh(shown));
}

TEST_F(DebugControl, StackEntriesAreTheNonEmptyLines) {
    // The pair \r\n and the doubled \r each leave an empty piece, which is dropped, and the last
    // line counts without a line end.
    EXPECT_EQ(DebugController::StackEntries("A[1]\r\nB[2]\r\rC"), (std::vector<std::string>{"A[1]", "B[2]", "C"}));
    EXPECT_TRUE(DebugController::StackEntries("\r\n").empty());
}

TEST_F(DebugControl, MarkerShowsTheChosenResumeLineOnTheTopEntryOnly) {
    struct {
        int entry_line, resume_line, selected, marker;
    } cases[] = {{3, -1, 0, 3}, {3, 7, 0, 7}, {3, 7, 1, 3}, {-1, -1, 2, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(DebugController::MarkerLine(c.entry_line, c.resume_line, c.selected), c.marker);
}

TEST_F(DebugControl, ResumeRefusesADamagedStackAndOffersToFixEdits) {
    const std::string cr(1, char(APL_CARRIAGE_RETURN));
    task.si_text = apl("F[3]") + cr;
    task.RefreshStatus();
    EXPECT_EQ(controller.ResumeQuery(false), RESUME_GOES_ON);
    EXPECT_EQ(controller.ResumeQuery(true), RESUME_ASKS_TO_FIX);
    // Damage outranks edits: the argument that gave RESUME_ASKS_TO_FIX above now gets the refusal
    // too.
    task.damaged = true;
    task.RefreshStatus();
    EXPECT_EQ(controller.ResumeQuery(true), RESUME_REFUSED_DAMAGED);
    EXPECT_EQ(controller.ResumeQuery(false), RESUME_REFUSED_DAMAGED);
}

TEST_F(DebugControl, ResumeLineSetsTheStepModeAndBranches) {
    for (int mode = 0; mode <= 3; ++mode) {
        // One call does two things: it hands the mode to the task and returns the branch character
        // followed by the line number, the same text for each mode.
        EXPECT_EQ(controller.ResumeLine(mode, 12), QString(QChar(UnicodeOfAplCode(APL_BRANCH_CODE))) + "12");
        EXPECT_EQ(task.step_mode_set, mode);
    }
    // Without a shell there is no task to take the mode, and the empty text tells the caller there
    // is nothing to run.
    APLShell* none = nullptr;
    EXPECT_TRUE(DebugController(none, nullptr).ResumeLine(1, 12).isEmpty());
}

TEST_F(DebugControl, FrameChangeAndReloadKeepEdits) {
    // The first argument decides whether to ask at all, the second which question is asked.
    EXPECT_EQ(DebugController::FrameChangeQuery(false, false), FRAME_LOADS);
    EXPECT_EQ(DebugController::FrameChangeQuery(true, true), FRAME_ASKS_TO_FIX);
    EXPECT_EQ(DebugController::FrameChangeQuery(true, false), FRAME_ASKS_TO_ABANDON);
    // The one combination here that reloads. Each of the next three calls changes a single
    // argument, which is enough to prevent it; the last changes the third and fourth together.
    EXPECT_TRUE(DebugController::ReloadAfterFix(false, false, 0, false));
    EXPECT_FALSE(DebugController::ReloadAfterFix(true, false, 0, false));
    EXPECT_FALSE(DebugController::ReloadAfterFix(false, true, 0, false));
    EXPECT_FALSE(DebugController::ReloadAfterFix(false, false, -1, false));
    EXPECT_FALSE(DebugController::ReloadAfterFix(false, false, 1, true));
}

// For an error, action 0 stays without the debugger even when it is open, 1 opens it, and 2 asks
// unless it is already open. A breakpoint with action 0 still asks, so that setting silences
// errors only.
TEST_F(DebugControl, StopAsksOnlyWhereThePreferenceSays) {
    struct {
        int kind, action;
        bool open;
        StopQuestion question;
    } cases[] = {
        {STOP_KIND_ERROR, 0, false, STOP_WITHOUT_DEBUGGER},  {STOP_KIND_ERROR, 0, true, STOP_WITHOUT_DEBUGGER},
        {STOP_KIND_ERROR, 1, false, STOP_OPENS_DEBUGGER},    {STOP_KIND_ERROR, 2, false, STOP_ASKS_USER},
        {STOP_KIND_ERROR, 2, true, STOP_OPENS_DEBUGGER},     {STOP_KIND_BREAKPOINT, 0, false, STOP_ASKS_USER},
        {STOP_KIND_BREAKPOINT, 1, true, STOP_OPENS_DEBUGGER}, {STOP_KIND_STEPPED, 2, false, STOP_OPENS_DEBUGGER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.action << " " << c.open);
        EXPECT_EQ(DebugController::StopQuery(c.kind, c.action, c.open), c.question);
    }
}

// The answer tells the task how to go on, and opens is decided apart from it: an error halts for
// both yes and no, but only no leaves the debugger closed.
TEST_F(DebugControl, StopAnswerFollowsTheDialog) {
    struct {
        int kind, result;
        bool error;
        int answer;
        bool opens;
    } cases[] = {
        {STOP_KIND_BREAKPOINT, STOPPED_YES, false, STOP_AT_BREAK, true},
        {STOP_KIND_BREAKPOINT, STOPPED_NO, false, STOP_HALT, false},
        {STOP_KIND_BREAKPOINT, STOPPED_IGNORE, false, STOP_RUN_ON, false},
        {STOP_KIND_ERROR, STOPPED_YES, true, STOP_HALT, true},
        {STOP_KIND_ERROR, STOPPED_NO, true, STOP_HALT, false},
        // An error is never run past, whatever the dialog answered.
        {STOP_KIND_ERROR, STOPPED_IGNORE, true, STOP_HALT, true},
        {STOP_KIND_STEPPED, STOPPED_YES, false, STOP_AT_BREAK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.result);
        StopOutcome outcome = DebugController::StopAfter(c.kind, c.result, c.error);
        EXPECT_EQ(outcome.answer, c.answer);
        EXPECT_EQ(outcome.opensDebugger, c.opens);
    }
}

}  // namespace
