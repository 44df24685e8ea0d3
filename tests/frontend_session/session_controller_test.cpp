// The session window's controller without its window: the menus' enabling
// by the task's state, the close and replace decisions, the end of a
// session, the print width, workspace commands and the answers of the
// task's worker (Save As an executable, the time format).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

#include "frontend/app/preferences.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/session_controller.h"
#include "frontend/session/session_history.h"
#include "tests/frontend/quiet_task.h"
#include "tests/frontend_app/qt_test_support.h"

using namespace kovawin;

namespace {

// A task whose state, state indicator and workspace the test sets, as the
// worker would find them at the prompt.
class StatedTask : public QuietTask {
public:
    // Zero is the plain prompt state. The menu table also sets 0x0004 and 0x2000 here and expects
    // fewer commands for each.
    int state = 0;
    std::string si_text;
    bool changed = false;
    bool latent = true;
    std::string time_format = "T";
    // Keeps one entry per set_print_width call, so a test can tell one call from none or from two.
    std::vector<int> widths;
    std::vector<std::string> lines;

    int get_state() override { return state; }
    // The arguments are ignored: whatever depth or form is asked for, the caller gets the same
    // text.
    std::optional<std::string> get_si_text(int, bool, bool) override { return si_text; }
    bool ws_not_clear() override { return changed; }
    bool has_latent_expression() override { return latent; }
    std::string get_time_format() override { return time_format; }
    void set_print_width(int width) override { widths.push_back(width); }
    std::string get_workspace_name() override { return "CLEAR WS"; }
    void supply_input_line(const char* line) override { lines.emplace_back(line); }

    // The prompt: awaiting input with the status taken now; or a line
    // running.
    void at_prompt() {
        // The status is taken from the fields as they stand at this call, so a test sets state,
        // si_text and changed before at_prompt().
        RefreshStatus();
        awaiting_input = true;
    }
    // Only the flag changes; a status taken by an earlier at_prompt() is not taken again.
    void running() { awaiting_input = false; }
    // Stands in for the worker: runs every errand asked for.
    void run_errands() {
        // RunErrand() returns false once nothing is left, so an errand queued by another errand is
        // run too.
        while (RunErrand()) {}
        // An answer posted back as an event arrives only when events are processed; without this a
        // test could look at its results too early.
        QCoreApplication::processEvents();
    }
};

class SessionControl : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        // Tests change Prefs.values freely; setting the defaults before each one keeps those
        // changes from reaching the next.
        SetPreferenceDefaults();
    }
    StatedTask task;
    // The order of these members matters: shell takes the address of task, bound that of shell,
    // and controller is built on bound. They are constructed from top to bottom and destroyed in
    // reverse.
    APLShell shell{&task};
    APLShell* bound = &shell;
    SessionController controller{bound, nullptr};
};

// The task's states, each with what the menus allow.
struct MenuCase {
    const char* name;
    bool has_task;
    bool awaiting;
    int state;
    const char* si_text;
    FileMenuRules file;
    DebugMenuRules debug;
    bool can_step;
};

TEST_F(SessionControl, MenusFollowTheTaskState) {
    // The three rows with "F[2]\r" hold the same suspended line at the prompt and differ in state:
    // stepping is allowed at 0 and refused at 0x0004 and 0x2000.
    const MenuCase cases[] = {
        {"no task", false, false, 0, "", {false, false}, {true, false, false}, false},
        {"running a line", true, false, 0, "", {false, false}, {true, false, false}, false},
        {"idle, nothing suspended", true, true, 0, "", {true, true}, {false, true, false}, false},
        {"idle, a suspended line", true, true, 0, "F[2]\r", {true, true}, {false, true, true}, true},
        {"a definition open", true, true, 0x0004, "F[2]\r", {false, true}, {false, false, false}, false},
        {"suspended and busy", true, true, 0x2000, "F[2]\r", {false, true}, {true, false, false}, false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own task, shell and controller, so nothing set for one row is left
        // over for the next.
        StatedTask stated;
        APLShell stated_shell(c.has_task ? &stated : nullptr);
        APLShell* pointer = &stated_shell;
        SessionController control(pointer, nullptr);
        stated.state = c.state;
        stated.si_text = c.si_text;
        stated.at_prompt();
        // The status is taken for a running row as well, and then the flag is cleared, so the row
        // shows that a line running overrules a status that would allow commands.
        if (!c.awaiting) stated.running();
        FileMenuRules file = control.FileMenu();
        DebugMenuRules debug = control.DebugMenu();
        EXPECT_EQ(file.workspaceCommands, c.file.workspaceCommands);
        EXPECT_EQ(file.leave, c.file.leave);
        EXPECT_EQ(debug.interrupt, c.debug.interrupt);
        EXPECT_EQ(debug.tools, c.debug.tools);
        EXPECT_EQ(debug.stack, c.debug.stack);
        EXPECT_EQ(control.CanStep(), c.can_step);
    }
}

TEST_F(SessionControl, ControllerFollowsTheWindowsShell) {
    APLShell* pointer = nullptr;
    // The controller is built on a null pointer and must follow the variable itself: the
    // assignment to pointer further down gives it a task without building it again.
    SessionController control(pointer, nullptr);
    EXPECT_FALSE(control.HasTask());
    EXPECT_EQ(control.WorkspaceCommand(")LOAD ", "/w.aws"), QString());
    // Without a task there is nothing to end; the call has to return harmlessly, and the test
    // going on is the check.
    control.EndSession();
    pointer = &shell;
    EXPECT_TRUE(control.HasTask());
    EXPECT_EQ(control.WorkspaceName(), "CLEAR WS");
}

// Work at risk, and what a close of the session window does.
struct CloseCase {
    const char* name;
    bool safety;
    bool awaiting;
    bool changed;
    bool ending;
    bool program_takes_quit;
    bool at_risk;
    SessionCloseDecision close;
};

// At namespace scope because quit_handler is a plain function that receives only the task and has
// no other way to learn what the current row wants.
bool program_takes_quit = false;
bool quit_handler(APLTask&) { return program_takes_quit; }

TEST_F(SessionControl, CloseAsksOnlyWhenWorkMayBeLost) {
    // Work is at risk when safety is on and the workspace is changed or a line is running. The
    // close goes on if nothing is at risk or the session is already ending. Otherwise a running
    // program's quit handler may take it, and failing that the user is asked.
    const CloseCase cases[] = {
        {"safety off, changed", false, true, true, false, false, false, CLOSE_GOES_ON},
        {"clear workspace", true, true, false, false, false, false, CLOSE_GOES_ON},
        {"changed workspace", true, true, true, false, false, true, CLOSE_ASKS_USER},
        {"running line counts as changed", true, false, false, false, false, true, CLOSE_ASKS_USER},
        {"already ending", true, true, true, true, false, true, CLOSE_GOES_ON},
        {"the program's quit handler", true, false, false, false, true, true, CLOSE_TAKEN_BY_PROGRAM},
        {"quit handler ignored at the prompt", true, true, true, false, true, true, CLOSE_ASKS_USER},
    };
    // The services are shared by the whole test program, so the handler is put back after the
    // loop. The loop uses EXPECT, not ASSERT, so a failing row cannot return before that.
    auto saved = front_end_services.quit_menu;
    front_end_services.quit_menu = quit_handler;
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs.values.safety = c.safety;
        task.changed = c.changed;
        task.at_prompt();
        if (!c.awaiting) task.running();
        task.end_session_requested = c.ending;
        program_takes_quit = c.program_takes_quit;
        EXPECT_EQ(controller.WorkAtRisk(), c.at_risk);
        EXPECT_EQ(controller.CloseQuery(), c.close);
    }
    front_end_services.quit_menu = saved;
    task.end_session_requested = false;
}

TEST_F(SessionControl, RecentLoadAndSaveDecisions) {
    Prefs.values.safety = true;
    task.changed = true;
    task.at_prompt();
    EXPECT_TRUE(controller.RecentLoadAtRisk());
    // The preference is read at the call: the same changed workspace stops being at risk as soon
    // as safety is off.
    Prefs.values.safety = false;
    EXPECT_FALSE(controller.RecentLoadAtRisk());
    // The task's workspace has no name: Save is Save As.
    EXPECT_TRUE(controller.SaveNeedsName());
}

TEST_F(SessionControl, EndingARunningSessionInterruptsItOnce) {
    task.at_prompt();
    // Takes away signals left from before, so that the one found after EndSession() can only come
    // from it.
    while (task.TakeSignal()) {}
    controller.EndSession();
    EXPECT_TRUE(task.end_session_requested);
    // A task waiting at its prompt is only signalled to wake; attention is raised for a running
    // line, as the busy task below shows.
    EXPECT_FALSE(task.attention_pending);
    EXPECT_TRUE(task.TakeSignal());

    StatedTask busy;
    APLShell busy_shell(&busy);
    busy.running();
    SessionController::EndSession(busy_shell);
    EXPECT_TRUE(busy.end_session_requested);
    EXPECT_TRUE(busy.attention_pending);
    // Taking the signal also removes it, which is what lets the last check prove that the second
    // request sent none.
    EXPECT_TRUE(busy.TakeSignal());
    // A second request sends nothing more.
    SessionController::EndSession(busy_shell);
    EXPECT_FALSE(busy.TakeSignal());
}

TEST_F(SessionControl, PrintWidthFollowsTheWindowOrThePreference) {
    struct {
        bool fixed;
        int quad_pw;
        int columns;
        bool force;
        // 0 means that no width is sent. A window of 100 columns sends 100, while 10 and 1000 are
        // brought to the limits. With a fixed width the columns are ignored: nothing goes out
        // unless forced, and then 120 is sent as it is and 20 is raised to the minimum.
        int sent;
    } cases[] = {
        {false, 80, 100, false, 100}, {false, 80, 10, false, PRINT_WIDTH_MIN}, {false, 80, 1000, false, PRINT_WIDTH_MAX},
        {true, 120, 100, false, 0},   {true, 120, 100, true, 120},             {true, 20, 100, true, PRINT_WIDTH_MIN},
    };
    for (const auto& c : cases) {
        Prefs.values.fixed_print_width = c.fixed;
        Prefs.values.quad_pw = c.quad_pw;
        task.widths.clear();
        EXPECT_EQ(controller.UpdatePrintWidth(c.columns, c.force), c.sent);
        // The task must have received exactly one call with the returned width, or no call when 0
        // was returned.
        EXPECT_EQ(task.widths, c.sent ? std::vector<int>{c.sent} : std::vector<int>{});
    }
}

TEST_F(SessionControl, WorkspaceCommandQuotesThePathAndKeepsIt) {
    // Inside the quotes an apostrophe is doubled, so o'brien becomes o''brien; the path kept in
    // the task stays as it was given.
    EXPECT_EQ(controller.WorkspaceCommand(")LOAD ", "/home/o'brien/w.aws"), QString(")LOAD '/home/o''brien/w.aws'"));
    EXPECT_EQ(task.workspace_file_path, "/home/o'brien/w.aws");
}

TEST_F(SessionControl, SaveAsExecutableChecksOnTheWorker) {
    std::vector<int> results;
    QObject::connect(&controller, &SessionController::ExecutableSaveDone, [&](int r) { results.push_back(r); });
    task.si_text = "F[1]\r";
    controller.SaveAsExecutable("/tmp/w.exe");
    // The call only queues the check; no answer may come before the worker has run its errand.
    EXPECT_TRUE(results.empty());
    task.run_errands();
    // Each round removes the obstacle that the round before reported, so the next check is
    // reached: first the state indicator, then the latent expression, then the runtime.
    task.si_text.clear();
    task.latent = false;
    controller.SaveAsExecutable("/tmp/w.exe");
    task.run_errands();
    // A task with no engine process has no launcher to package with.
    task.latent = true;
    controller.SaveAsExecutable("/tmp/w.exe");
    task.run_errands();
    EXPECT_EQ(results, (std::vector<int>{PACKAGE_SI_NOT_CLEAR, PACKAGE_NO_LATENT_EXPRESSION, PACKAGE_NO_RUNTIME}));
}

TEST_F(SessionControl, TimeFormatComesFromTheTaskAtItsPrompt) {
    std::vector<std::string> formats;
    auto keep = [&](const std::string& f) { formats.push_back(f); };
    task.running();
    controller.AskTimeFormat(keep);
    task.at_prompt();
    controller.AskTimeFormat(keep);
    // Two requests but one answer so far: the running task gave the default at once, while the
    // request made at the prompt waits for its errand.
    EXPECT_EQ(formats, std::vector<std::string>{DEFAULT_TIME_FORMAT});
    task.run_errands();
    EXPECT_EQ(formats, (std::vector<std::string>{DEFAULT_TIME_FORMAT, "T"}));
}

TEST_F(SessionControl, LinesGoToTheTaskAndInterruptsRaiseAttention) {
    controller.SupplyLine("1+1", "1+1", Qt::black);
    ASSERT_EQ(task.lines.size(), 1u);
    // Three characters: the line reaches the task without a line end added.
    EXPECT_EQ(task.lines[0].size(), 3u);
    EXPECT_FALSE(controller.AttentionPending());
    controller.Interrupt();
    EXPECT_TRUE(controller.AttentionPending());
    // With no task the worker's read of a key ends at once.
    APLShell* none = nullptr;
    EXPECT_TRUE(SessionController(none, nullptr).AttentionPending());
}

}  // namespace
