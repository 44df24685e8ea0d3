// The session window bound to a real engine over TCP: error reports shown
// in the error colour and the output around them in the output colour, and
// the text of a character-input prompt found on the input line, and a busy
// engine that never holds the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "frontend/session/edit_menu_names.h"
#include "frontend/session/ini_file.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/scratch_file.h"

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

// The interpreter's session operations (⎕CC) act on the session's text:
// each line clears the session first, so the text after it is what the
// operations left, followed by the next prompt.
TEST_F(EngineSession, SessionOperationsEditTheSessionText) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"'before-clear' ⋄ ⎕CC 1", "      "},
        // Up to line 0 column 2, then the rest of the line deleted.
        {"⎕CC 1 ⋄ 'abcdef' ⋄ ⎕CC 4 7 7 10", "ab\n      "},
        // From the start of line 2 to the end of the text.
        {"⎕CC 1 ⋄ 'one' ⋄ 'two' ⋄ 'six' ⋄ ⎕CC 4 11", "one\ntwo\n      "},
        {"⎕CC 1 ⋄ 'one' ⋄ 'two' ⋄ ⎕CC 4 4 16", "two\n      "},
        // A space inserted before the caret's character, that character
        // deleted, then an empty line above padded to the caret's column.
        {"⎕CC 1 ⋄ 'abc' ⋄ ⎕CC 4 19 7 18 17", " \n bc\n      "},
        // Caret to the start, right twice, left once: column 1 of line 0.
        {"⎕CC 1 ⋄ 'abc' ⋄ 'def' ⋄ 2↑⎕CC 2 7 7 6 20", "abc\ndef\n0 1\n      "},
        // Down past the end makes the lines; right past a line's end pads it.
        {"⎕CC 1 ⋄ 'ab' ⋄ ⎕CC 5 5 7 7 ⋄ 2↑⎕CC 20", "ab\n\n\n  3 2\n      "},
        {"⎕CC 1 ⋄ 'ab' ⋄ ⎕CC 3 7 7 7 7 ⋄ 2↑⎕CC 20", "ab\n    1 4\n      "},
        // Left from column 0 goes to the end of the line above.
        {"⎕CC 1 ⋄ 'abc' ⋄ ⎕CC 6 ⋄ 2↑⎕CC 20", "abc\n0 3\n      "},
    };
    for (const Case& c : cases) {
        session.Type(c.line);
        ASSERT_TRUE(WaitForPrompt()) << c.line;
        EXPECT_EQ(session.window->Contents->toPlainText().toStdString(), c.text) << c.line;
    }
}

// ⎕CC 20 gives the caret's line and column and the columns shown; colour,
// bold, italic and underline codes change the output after them.
TEST_F(EngineSession, SessionOperationsSetTheOutputsLook) {
    MRichEdit* text = session.window->Contents;
    session.Type("⎕CC 1 ⋄ ⎕CC 20");
    ASSERT_TRUE(WaitForPrompt());
    int columns = text->viewport()->width() / text->fontMetrics().horizontalAdvance(u'm') - 1;
    EXPECT_EQ(text->GetLine(0, 80), QString("0 0 %1").arg(columns));

    session.Type("⎕CC 103 36 38 29 ⋄ 'styled' ⋄ ⎕CC 101 37 39 30 ⋄ 'plain'");
    ASSERT_TRUE(WaitForPrompt());
    int styled = LineOf("styled"), plain = LineOf("plain");
    ASSERT_GE(styled, 0);
    ASSERT_GE(plain, 0);
    auto format_of = [&](int line) {
        QTextCursor cursor(text->document());
        cursor.setPosition(text->LineToChar(line) + 1);
        return cursor.charFormat();
    };
    EXPECT_EQ(ColourOfLine(styled), QColor(Qt::red));
    EXPECT_EQ(format_of(styled).fontWeight(), QFont::Bold);
    EXPECT_TRUE(format_of(styled).fontItalic());
    EXPECT_TRUE(format_of(styled).fontUnderline());
    EXPECT_EQ(ColourOfLine(plain), QColor(Qt::black));
    EXPECT_NE(format_of(plain).fontWeight(), QFont::Bold);
    EXPECT_FALSE(format_of(plain).fontItalic());
    EXPECT_FALSE(format_of(plain).fontUnderline());
}

// The Edit menu names the selected object once the interpreter has said
// what it is, lists the objects whose editors saved their places (newest
// first, the ones the workspace no longer has left out), and offers no
// command on names, and none that changes or searches the text, while a
// line runs.
TEST_F(EngineSession, EditMenuNamesTheSelectionAndTheRecentObjects) {
    std::string file = ::testing::TempDir() + "kova_edit_recent.ini";
    DesktopFile = std::make_unique<IniFile>(file);
    std::string prefix = session.task->get_workspace_name() + ":";
    for (const char* name : {"F", "GONE", "V"}) DesktopFile->WriteInteger(prefix + name, "top", 1);
    session.Type("V←2 3⍴⍳6");
    ASSERT_TRUE(WaitForPrompt());
    session.Type("⎕FX 'R←F X' 'R←X'");
    ASSERT_TRUE(WaitForPrompt());
    session.Type("⍝ V  F");
    ASSERT_TRUE(WaitForPrompt());
    TAPLSessionWin* window = session.window;
    MRichEdit* text = window->Contents;
    struct Case {
        const char* selection;
        const char* edit;
        const char* display;
        const char* chart;
    } cases[] = {
        {" V ", "&Edit Variable: V", "Display &Variable: V", "C&hart Variable: V"},
        {"F", "&Edit Function: F", "Display &Variable...", "C&hart Variable..."},
        {"V←2", "&Edit Function/Variable/Class...", "Display &Variable...", "C&hart Variable..."},
    };
    for (const Case& c : cases) {
        int at = int(text->toPlainText().indexOf(QString::fromUtf8(c.selection)));
        ASSERT_GE(at, 0) << c.selection;
        text->SetSel(at, int(QString::fromUtf8(c.selection).size()));
        window->EditMenuClick();
        EXPECT_TRUE(window->EditNameKey->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->EditRecentItems[0]->isEnabled(); }, WAIT_MS)) << c.selection;
        EXPECT_EQ(window->EditNameKey->text().toStdString(), c.edit);
        EXPECT_EQ(window->EditDisplayItem->text().toStdString(), c.display);
        EXPECT_EQ(window->EditChartItem->text().toStdString(), c.chart);
    }
    EXPECT_EQ(window->EditRecentItems[0]->text(), "V");
    EXPECT_EQ(window->EditRecentItems[1]->text(), "F");
    EXPECT_FALSE(window->EditRecentItems[2]->isVisible());
    // The menus as the user sees them, kept for a look.
    text->SetSel(int(text->toPlainText().indexOf(" V ")) + 1, 1);
    window->EditMenu->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->EditMenu->isVisible() && window->EditRecentItems[0]->isEnabled(); }, WAIT_MS));
    ScratchFile edit_shot("kova_edit_menu.png");
    window->EditMenu->grab().save(QString::fromStdString(edit_shot.path));
    window->EditRecentMenu->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->EditRecentMenu->isVisible(); }, WAIT_MS));
    ScratchFile recent_shot("kova_edit_recent.png");
    window->EditRecentMenu->grab().save(QString::fromStdString(recent_shot.path));
    window->EditRecentMenu->close();
    window->EditMenu->close();

    session.Type("⎕DL 1000");
    window->EditMenuClick();
    for (QAction* item : {window->EditNameKey, window->EditDisplayItem, window->EditChartItem,
                          window->EditRecentMenu->menuAction(), window->EditPasteUniItem, window->EditPasteArrayItem,
                          window->EditFindItem})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    EXPECT_EQ(window->EditRecentItems[0]->text(), EDIT_RECENT_EMPTY);
    window->DebugInterruptItem->trigger();
    ASSERT_TRUE(WaitForPrompt());
    DesktopFile.reset();
    std::remove(file.c_str());
}
