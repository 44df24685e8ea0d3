// The session window bound to a real engine over TCP: error reports shown
// in the error colour and the output around them in the output colour, and
// the text of a character-input prompt found on the input line, and a busy
// engine that never holds the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

class EngineSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // The last line of the session whose text is `utf8`, or -1.
    int LineOf(const std::string& utf8) const {
        MRichEdit* text = session.window->Contents;
        QString wanted = QString::fromStdString(utf8);
        for (int line = text->GetLineCount() - 1; line >= 0; --line)
            if (text->GetLine(line, 200) == wanted) return line;
        return -1;
    }
    QColor ColourOfLine(int line) const {
        MRichEdit* text = session.window->Contents;
        return text->ColourAt(text->LineToChar(line) + text->LineLength(line) - 1);
    }

    EngineWindow session;
};

}  // namespace

TEST_F(EngineSession, AnErrorReportIsShownInTheErrorColour) {
    session.Type("1+1");
    ASSERT_TRUE(WaitForPrompt());
    session.Type("1 2+1 2 3");
    ASSERT_TRUE(WaitForPrompt());
    session.Type("3+4");
    ASSERT_TRUE(WaitForPrompt());
    QColor error = ColourFromPreference(Prefs.values.session_error_message_color);
    QColor output = ColourFromPreference(Prefs.values.session_apl_output_color);
    ASSERT_NE(error, output);
    struct Case {
        const char* line;
        QColor colour;
    } cases[] = {
        {"2", output},
        {"LENGTH ERROR", error},
        {"      1 2+1 2 3", error},
        {"         ^", error},
        {"7", output},
    };
    for (const Case& c : cases) {
        int line = LineOf(c.line);
        ASSERT_GE(line, 0) << c.line << "\n" << session.window->Contents->toPlainText().toStdString();
        EXPECT_EQ(ColourOfLine(line), c.colour) << c.line;
    }
    int prompt = session.window->Contents->GetLineCount() - 1;
    EXPECT_NE(session.window->Contents->ColourAt(session.window->Contents->LineToChar(prompt)), error);
}

// The prompt written just before the read is on the input line when the
// engine asks for it: it becomes blanks in what was typed after it.
TEST_F(EngineSession, CharacterInputFindsItsPromptOnTheLine) {
    session.Type("⍞←'ab' ⋄ X←⍞");
    MRichEdit* text = session.window->Contents;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == "ab";
    }, WAIT_MS)) << text->toPlainText().toStdString();
    text->CaretToEnd();
    text->ReplaceSel("cd");
    QChar enter = u'\r';
    session.window->ContentsKeyPress(enter);
    ASSERT_TRUE(WaitForPrompt());
    session.Type("'[',X,']'");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_GE(LineOf("[  cd]"), 0) << text->toPlainText().toStdString();
}

// A result far longer than one batch of output is shown whole and in order,
// though the window takes it in several edits while the engine writes it.
TEST_F(EngineSession, ALongResultIsShownWholeAndInOrder) {
    session.Type("10000 1⍴⍳10000");
    ASSERT_TRUE(WaitForPrompt());
    MRichEdit* text = session.window->Contents;
    int typed = LineOf("      10000 1⍴⍳10000");
    ASSERT_GE(typed, 0) << text->toPlainText().toStdString();
    ASSERT_EQ(text->GetLineCount() - 1, typed + 10001);
    for (int i = 1; i <= 10000; ++i) {
        ASSERT_EQ(text->GetLine(typed + i, 80), QString::number(i).rightJustified(5)) << "line " << i;
    }
}

// While the engine runs a long line the GUI thread goes on turning: a menu
// opens (with the items a running line allows), the window resizes and
// takes typed keys, the status bar says the task is busy; the interrupt
// ends the line and the typed line runs after it.
TEST_F(EngineSession, ABusyEngineNeverHoldsTheWindow) {
    TAPLSessionWin* window = session.window;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    session.Type("⎕DL 1000");
    ASSERT_FALSE(session.task->IsAwaitingInput());
    ticker.start();
    EXPECT_EQ(window->StatusTask->text(), TASK_BUSY_TEXT);

    window->FileMenu->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->FileMenu->isVisible(); }, WAIT_MS));
    EXPECT_FALSE(window->FileOpenItem->isEnabled()) << "no workspace command while a line runs";
    window->FileMenu->close();
    window->DebugMenu->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DebugMenu->isVisible(); }, WAIT_MS));
    EXPECT_TRUE(window->DebugInterruptItem->isEnabled());
    window->DebugMenu->close();

    QSize before = window->size();
    window->resize(before.width() + 120, before.height() + 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() != before; }, WAIT_MS));

    window->Contents->setFocus();
    QTest::keyClicks(window->Contents, "12 34");
    QTest::keyClick(window->Contents, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 50; }, WAIT_MS)) << "the event loop stood still";
    EXPECT_FALSE(session.task->IsAwaitingInput()) << "the engine was busy all along";
    EXPECT_EQ(LineOf("      12 34"), -1) << "typed keys wait for the prompt";

    window->DebugInterruptItem->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineOf("12 34") >= 0; }, WAIT_MS))
        << session.window->Contents->toPlainText().toStdString();
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_GE(LineOf("      12 34"), 0) << "the typed line was replayed";
    EXPECT_EQ(window->StatusTask->text(), TASK_WAITING_TEXT);
}
