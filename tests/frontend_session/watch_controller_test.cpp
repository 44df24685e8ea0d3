// The watch window's controller without widgets: when it hands its
// expression to the task (and at which width), what it tells the window to
// show after a prompt (the prompt cut off, the "Modified" mark, the first
// showing), and a refit held until a prompt the windows were told of.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/watch_controller.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

namespace {

QCoreApplication& application() {
    if (QCoreApplication* own = QCoreApplication::instance()) return *own;
    static int argc = 1;
    static char name[] = "kova_watch_controller_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A task that records the lines handed to it (APL code) with their widths.
class WatchedTask : public QuietTask {
public:
    struct Line {
        std::string text;
        int32_t width;
    };
    std::vector<Line> lines;
    int state = 0;

    void supply_input_line(const char* line) override {
        lines.push_back({line, next_line_width});
        next_line_width = 0;
        awaiting_input = false;
    }
    int get_state() override { return state; }
    // At a prompt, with the state it had there.
    void Prompt(int at_state = 0) {
        state = at_state;
        RefreshStatus();
        awaiting_input = true;
    }
};

class WatchControllerTest : public ::testing::Test {
protected:
    WatchControllerTest() : shell(&task) { application(); }

    // A controller whose window is 50 characters wide, opened with the
    // task at a prompt the windows were told of.
    WatchController& Opened() {
        task.Prompt();
        controller.Opened(false);
        return controller;
    }
    // The expression's output arrives and the prompt after it.
    WatchShow Evaluated(const QString& output) {
        controller.AppendOutput(output);
        task.Prompt();
        return controller.Ready();
    }

    WatchedTask task;
    ::APLShell shell;
    int width = 50;
    WatchController controller{nullptr, [this] { return &shell; }, [this] { return width; }};
};

}  // namespace

// A new expression goes to the task at once only at a prompt with no line
// handed over since; it always carries the window's width.
TEST_F(WatchControllerTest, ANewExpressionRunsAtOnceOnlyAtAPrompt) {
    struct Case {
        const char* name;
        bool awaiting;
        int state;
        bool busy_since;  // a line went to the task after the prompt (202)
        bool runs;
    } cases[] = {
        {"at a prompt", true, 0, false, true},
        {"a line running", false, 0, false, false},
        {"line handed over", true, 0, true, false},
        {"reading quote-quad input", true, 0x4000, false, false},
        {"in the editor", true, 0x0004, false, false},
    };
    for (const Case& c : cases) {
        WatchedTask t;
        ::APLShell s(&t);
        WatchController w(nullptr, [&s] { return &s; }, [] { return 72; });
        t.Prompt(c.state);
        t.awaiting_input = c.awaiting;
        w.Opened(false);
        if (c.busy_since) w.Busy();
        WatchExpressionChange change = w.ExpressionLeft(QString::fromUtf8("  X+1 "));
        EXPECT_EQ(change.title, WATCH_TITLE_EXPRESSION) << c.name;
        EXPECT_FALSE(change.cleared) << c.name;
        EXPECT_TRUE(w.HasExpression()) << c.name;
        ASSERT_EQ(t.lines.size(), c.runs ? 1u : 0u) << c.name;
        if (c.runs) {
            EXPECT_EQ(t.lines[0].text, AplOfUnicode("X+1")) << c.name;
            EXPECT_EQ(t.lines[0].width, 72) << c.name;
        }
    }
}

TEST_F(WatchControllerTest, AnEmptyFieldWatchesNothingAndAClosingWindowIgnoresItsField) {
    Opened().ExpressionLeft("A");
    WatchExpressionChange change = controller.ExpressionLeft(" \t ");
    EXPECT_TRUE(change.cleared);
    EXPECT_EQ(change.title, WATCH_TITLE_EMPTY);
    EXPECT_FALSE(controller.HasExpression());
    controller.Closing();
    EXPECT_TRUE(controller.ExpressionLeft("B").ignored);
    EXPECT_FALSE(controller.HasExpression());
    EXPECT_EQ(task.lines.size(), 1u);
}

// The prompt is cut from the output; "Modified" is shown for a changed
// value only, never for the first one or a refit's; the window is shown
// once, at its first value.
TEST_F(WatchControllerTest, WhatAPromptShows) {
    Opened().ExpressionLeft("X");
    Prefs.values.watch_win_default_shrink = true;
    WatchShow first = Evaluated("1 2 3\r\n      ");
    Prefs.values.watch_win_default_shrink = false;
    EXPECT_TRUE(first.enabled);
    EXPECT_EQ(first.text, QString("1 2 3"));
    EXPECT_EQ(first.modified, false);
    EXPECT_TRUE(first.firstShow);
    EXPECT_TRUE(first.shrink);

    struct Step {
        const char* output;
        std::optional<QString> text;
        bool modified;
    } steps[] = {
        {"1 2 3\r\n      ", std::nullopt, false},
        {"4 5\r\n      ", QString("4 5"), true},
        {"4 5\r\n      ", std::nullopt, false},
        {"no prompt", QString("no prompt"), true},
    };
    for (const Step& s : steps) {
        WatchShow shown = Evaluated(s.output);
        EXPECT_EQ(shown.text, s.text) << s.output;
        EXPECT_EQ(shown.modified, s.modified) << s.output;
        EXPECT_FALSE(shown.firstShow) << s.output;
    }
    // A refit's value leaves the mark alone.
    controller.Reevaluate();
    WatchShow refit = Evaluated("no\nprompt\r\n      ");
    EXPECT_EQ(refit.text, QString("no\nprompt"));
    EXPECT_FALSE(refit.modified.has_value());
    // No output at all clears the window.
    task.Prompt();
    EXPECT_EQ(controller.Ready().text, QString());
}

TEST_F(WatchControllerTest, APromptInsideAnInputReadDisablesTheWindowOnly) {
    Opened().ExpressionLeft("X");
    controller.AppendOutput("1");
    task.Prompt(0x2000);
    WatchShow shown = controller.Ready();
    EXPECT_FALSE(shown.ignored);
    EXPECT_FALSE(shown.enabled);
    EXPECT_FALSE(shown.text.has_value());
    EXPECT_FALSE(shown.firstShow);
    ::APLShell orphan(nullptr);
    WatchController without_task(nullptr, [&orphan] { return &orphan; }, [] { return 80; });
    EXPECT_TRUE(without_task.Ready().ignored);
}

// A resize while a line runs is held; the prompt the windows are told of
// next runs it, at the width the window has then.
TEST_F(WatchControllerTest, ARefitWaitsForAPromptAndTakesTheNewWidth) {
    Opened().ExpressionLeft("V");
    ASSERT_EQ(task.lines.size(), 1u);
    EXPECT_EQ(task.lines[0].width, 50);
    controller.Busy();
    width = 41;
    controller.Reevaluate();
    EXPECT_EQ(task.lines.size(), 1u);
    Evaluated("1 2\r\n      ");
    EXPECT_EQ(task.lines.size(), 1u);
    QCoreApplication::processEvents();
    ASSERT_EQ(task.lines.size(), 2u);
    EXPECT_EQ(task.lines[1].text, AplOfUnicode("V"));
    EXPECT_EQ(task.lines[1].width, 41);
    // At a prompt the refit runs at once.
    Evaluated("1\r\n2\r\n      ");
    width = 90;
    controller.Reevaluate();
    ASSERT_EQ(task.lines.size(), 3u);
    EXPECT_EQ(task.lines[2].width, 90);
}
