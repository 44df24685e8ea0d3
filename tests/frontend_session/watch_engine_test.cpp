// Watch windows bound to a real engine over TCP: evaluated at every prompt,
// the prompt cut from their output, "Modified" only for a changed value,
// their titles, and an expression being edited never evaluated.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frontend/app/preferences.h"
#include "frontend/session/watchwin.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/scratch_file.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

class WatchSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    // At the prompt with every window told of it.
    bool Ready() const {
        return session.AtPrompt() && session.window->StatusTask->text() == TASK_WAITING_TEXT;
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return Ready(); }, WAIT_MS);
    }
    bool Run(const std::string& line) {
        session.Type(line);
        return WaitForPrompt();
    }
    bool WaitForText(TAPLWatchWindow* w, const QString& text) {
        return QTest::qWaitFor([&] { return Ready() && w->Contents->toPlainText() == text; }, WAIT_MS);
    }

    EngineWindow session;
};

}  // namespace

TEST_F(WatchSession, ReevaluatedAtEachPromptAndMarkedWhenChanged) {
    ASSERT_TRUE(Run("X←1 2 3"));
    TAPLWatchWindow* w = OpenWatchWindow(session.task->shell, "X");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForText(w, "1 2 3"));
    EXPECT_EQ(w->GetTitle(), "Watch Window: X");
    EXPECT_FALSE(w->Modified->isVisible());
    TAPLWatchWindow* sum = OpenWatchWindow(session.task->shell, "+/X");
    ASSERT_TRUE(WaitForText(sum, "6"));
    EXPECT_EQ(sum->GetTitle(), WATCH_TITLE_EXPRESSION);

    struct Step {
        const char* line;
        const char* shown;
        const char* summed;
        bool modified;
    } steps[] = {
        {"X←4 5", "4 5", "9", true},
        {"1+1", "4 5", "9", false},
        {"X←4 5", "4 5", "9", false},
        {"X←'ab'", "ab", "DOMAIN ERROR\n      +/X\n       ^", true},
    };
    // Each window's text and mark come at its own turn of the cycle, one
    // prompt apart: the state is awaited whole.
    for (const Step& s : steps) {
        ASSERT_TRUE(Run(s.line)) << s.line;
        bool reached = QTest::qWaitFor(
            [&] {
                return Ready() && w->Contents->toPlainText() == s.shown && w->Modified->isVisibleTo(w) == s.modified &&
                       sum->Contents->toPlainText() == s.summed;
            },
            WAIT_MS);
        EXPECT_TRUE(reached) << s.line << ": " << w->Contents->toPlainText().toStdString()
                             << (w->Modified->isVisibleTo(w) ? " (modified)" : "") << " / "
                             << sum->Contents->toPlainText().toStdString();
    }
    // The evaluations leave nothing in the session.
    EXPECT_FALSE(session.window->Contents->toPlainText().contains("DOMAIN ERROR"));
    EXPECT_TRUE(session.window->Contents->toPlainText().endsWith("1+1\n2\n      X←4 5\n      X←'ab'\n      "))
        << session.window->Contents->toPlainText().toStdString();
}

// "Modified" is shown whole, also in a window shrunk to a short value.
TEST_F(WatchSession, TheModifiedMarkIsShownWhole) {
    Prefs.values.watch_win_default_shrink = true;
    ASSERT_TRUE(Run("X←1"));
    TAPLWatchWindow* w = OpenWatchWindow(session.task->shell, "X");
    ASSERT_TRUE(WaitForText(w, "1"));
    ASSERT_TRUE(Run("X←2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && w->Modified->isVisible(); }, WAIT_MS));
    QCoreApplication::processEvents();
    EXPECT_GE(w->Modified->width(), w->Modified->sizeHint().width());
    EXPECT_GE(w->Modified->height(), w->Modified->sizeHint().height());
    if (const char* picture = std::getenv("KOVA_WATCH_PICTURE")) w->grab().save(picture);
    Prefs.values.watch_win_default_shrink = false;
    w->close();
}

// The expression evaluated is the one stored when the user left the field,
// not the field's text meanwhile; a closed watch window's turn ends.
TEST_F(WatchSession, AnExpressionBeingEditedIsNotEvaluated) {
    ASSERT_TRUE(Run("Y←7"));
    TAPLWatchWindow* w = OpenWatchWindow(session.task->shell, "Y");
    ASSERT_TRUE(WaitForText(w, "7"));
    w->Expression->setText("Y←Y+1");
    ASSERT_TRUE(Run("Y"));
    ASSERT_TRUE(Run("Y"));
    EXPECT_TRUE(session.window->Contents->toPlainText().endsWith("Y\n7\n      Y\n7\n      "))
        << session.window->Contents->toPlainText().toStdString();
    w->ExpressionExit();
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_EQ(w->GetTitle(), WATCH_TITLE_EXPRESSION);
    w->close();
    ASSERT_TRUE(Run("Y"));
    ASSERT_TRUE(Run("Y"));
    ASSERT_TRUE(session.window->Contents->toPlainText().endsWith("\n      "));
    EXPECT_EQ(session.task->shell->firstWatch, nullptr);
}

// All expressions go to the engine together, yet each window shows only
// its own expression's value or error report: an error (also one that
// suspends a function), an undefined name or an assignment between them
// spoils nothing before or after it, and the session shows none of it.
TEST_F(WatchSession, OneExpressionsErrorLeavesTheOthersAlone) {
    // A stop in a function reports without the stopped dialog.
    struct ErrorAction {
        int held = Prefs.values.function_error_action;
        ErrorAction() { Prefs.values.function_error_action = 0; }
        ~ErrorAction() { Prefs.values.function_error_action = held; }
    } quiet;
    ASSERT_TRUE(Run("Z←2 4"));
    ASSERT_TRUE(Run("⎕FX 'R←FAIL' 'R←÷0'"));
    struct Case {
        const char* expression;
        const char* shown;
    } cases[] = {
        {"Z", "2 4"},
        {"1÷0", "DOMAIN ERROR\n      1÷0\n       ^"},
        {"Z×10", "20 40"},
        {"FAIL", "DOMAIN ERROR\nFAIL[1] R←÷0\n          ^"},
        {"NOSUCHNAME", "VALUE ERROR\n      NOSUCHNAME\n      ^"},
        {"W←Z", "      "},
        {"⍴Z", "2"},
    };
    std::vector<TAPLWatchWindow*> windows;
    for (const Case& c : cases) {
        windows.push_back(OpenWatchWindow(session.task->shell, QString::fromUtf8(c.expression)));
        ASSERT_NE(windows.back(), nullptr);
        ASSERT_TRUE(WaitForPrompt());
    }
    ASSERT_TRUE(Run("Z←Z"));
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_TRUE(WaitForText(windows[i], QString::fromUtf8(cases[i].shown)))
            << cases[i].expression << ": " << windows[i]->Contents->toPlainText().toStdString();
    QString shown = session.window->Contents->toPlainText();
    EXPECT_FALSE(shown.contains("ERROR")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("      Z←Z\n      ")) << shown.toStdString();
}

// The value is formatted to the window's width, not the session's: a resize
// re-evaluates it to the new width, and the batch at later prompts keeps
// to it; the session's print width stays its own.
TEST_F(WatchSession, AResizeFormatsTheValueToTheNewWidth) {
    ASSERT_TRUE(Run("L←⍳40"));
    // The line the session shows last, before its prompt.
    auto last_shown = [this] {
        QStringList shown = session.window->Contents->toPlainText().split('\n');
        return shown.size() < 2 ? QString() : shown[shown.size() - 2];
    };
    ASSERT_TRUE(Run("⎕PW"));
    QString session_width = last_shown();
    TAPLWatchWindow* w = OpenWatchWindow(session.task->shell, "L");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && w->Contents->toPlainText().startsWith("1 2 3"); }, WAIT_MS));
    // Every line within the window's width, the first filling it.
    auto fits = [&](int lines) {
        QStringList shown = w->Contents->toPlainText().split('\n');
        int width = w->PrintWidth();
        if (shown.size() != lines || shown[0].size() < width - 3) return false;
        return std::all_of(shown.begin(), shown.end(), [width](const QString& l) { return l.size() <= width; });
    };
    w->resize(1400, w->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && w->Contents->toPlainText().split('\n').size() == 1; }, WAIT_MS))
        << w->PrintWidth() << ": " << w->Contents->toPlainText().toStdString();
    w->resize(w->width() * 2 / 5, w->height());
    int narrow = w->PrintWidth();
    ASSERT_LT(narrow, 110);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ready() && w->Contents->toPlainText().split('\n').size() > 1; }, WAIT_MS));
    int lines = int(w->Contents->toPlainText().split('\n').size());
    EXPECT_TRUE(fits(lines)) << narrow << ": " << w->Contents->toPlainText().toStdString();
    EXPECT_FALSE(w->Modified->isVisibleTo(w));
    // The next prompt's batch formats it to the same width; the session
    // keeps its own.
    ASSERT_TRUE(Run("⎕PW"));
    EXPECT_EQ(last_shown(), session_width);
    EXPECT_TRUE(fits(lines)) << w->Contents->toPlainText().toStdString();
    EXPECT_FALSE(w->Modified->isVisibleTo(w));
    ScratchFile narrow_shot("kova_watch_narrow.png");
    w->grab().save(QString::fromStdString(narrow_shot.path));
    w->close();
}

TEST(WatchTitles, ByTheExpression) {
    struct Case {
        const char* expression;
        QString title;
    } cases[] = {
        {"", WATCH_TITLE_EMPTY},
        {"ABC", "Watch Window: ABC"},
        {"  A_B¯1  ", "Watch Window: A_B¯1"},
        {"X+1", WATCH_TITLE_EXPRESSION},
        {"1X", WATCH_TITLE_EXPRESSION},
        {"A B", WATCH_TITLE_EXPRESSION},
    };
    for (const Case& c : cases) EXPECT_EQ(WatchTitle(QString::fromUtf8(c.expression)), c.title) << c.expression;
}

// A resize that settles in the same turn as a typed line is handed to the
// task asks for its refit while the line runs: the refit waits for the
// prompt after the line and evaluates then; the line's output stays in the
// session.  TICK counts its evaluations: every evaluation a window hands
// to the task is followed by the cycle's turn at its prompt, so the
// opening gives 2, the line's prompt 3, and the held refit 4 and 5.
TEST_F(WatchSession, ARefitAskedWhileALineRunsWaitsForThePrompt) {
    ASSERT_TRUE(Run("N←0"));
    ASSERT_TRUE(Run("⎕FX 'R←TICK' 'N←N+1' 'R←N'"));
    TAPLWatchWindow* w = OpenWatchWindow(session.task->shell, "TICK");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitForText(w, "2")) << w->Contents->toPlainText().toStdString();
    session.Type("'typed'");
    w->ReevaluateNow();
    ASSERT_TRUE(WaitForText(w, "5")) << w->Contents->toPlainText().toStdString();
    ASSERT_TRUE(Run("N"));
    EXPECT_TRUE(session.window->Contents->toPlainText().endsWith("'typed'\ntyped\n      N\n5\n      "))
        << session.window->Contents->toPlainText().toStdString();
    // At the prompt a refit runs at once.
    ASSERT_TRUE(WaitForText(w, "6"));
    w->ReevaluateNow();
    ASSERT_TRUE(WaitForText(w, "8")) << w->Contents->toPlainText().toStdString();
}

// With `watch_win_default_shrink` the first value sizes the window to its
// text (never larger than without it); the File menu prints the window.
TEST_F(WatchSession, ShrinksToItsFirstValueWhenAskedAndPrintsFromItsFileMenu) {
    ASSERT_TRUE(Run("S←'ab'"));
    TAPLWatchWindow* plain = OpenWatchWindow(session.task->shell, "S");
    ASSERT_TRUE(WaitForText(plain, "ab"));
    Prefs.values.watch_win_default_shrink = 1;
    TAPLWatchWindow* shrunk = OpenWatchWindow(session.task->shell, "S");
    ASSERT_TRUE(WaitForText(shrunk, "ab"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shrunk->width() < plain->width(); }, WAIT_MS))
        << shrunk->width() << " " << plain->width();
    Prefs.values.watch_win_default_shrink = 0;
    EXPECT_EQ(shrunk->FilePrintwindowItem->text(), "&Print Window...");
    EXPECT_EQ(shrunk->FilePrintwindowItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    shrunk->FileMenu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shrunk->FileMenu->isVisible(); }, WAIT_MS));
    ScratchFile menu_shot("kova_watch_file_menu.png");
    shrunk->FileMenu->grab().save(QString::fromStdString(menu_shot.path));
    shrunk->FileMenu->close();
    shrunk->close();
    plain->close();
}
