// The debugger, the watch window and the breakpoints dialog bound to a real
// engine over TCP: a function suspended three calls deep, resumed at a
// line, stepped and cleared; watch expressions re-evaluated at each prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "frontend/app/unicode_text.h"
#include "frontend/session/breakpointsdlg.h"
#include "frontend/session/debugwin.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/watchwin.h"
#include "frontend/session/wsexplorer.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

// The line whose row of the margin shows the green marker, as painted;
// -1 when no row shows it.
int PaintedMarkerLine(TAPLDebugWin* debugger) {
    debugger->resize(600, 400);
    QImage margin = debugger->LineNums->grab().toImage();
    int lineHeight = debugger->Contents->fontMetrics().height();
    int offset = debugger->Contents->viewport()->y();
    for (auto [line, top] : debugger->Contents->VisibleLines())
        for (int y = top + offset; y < top + offset + lineHeight && y < margin.height(); ++y)
            for (int x = 0; x < margin.width(); ++x) {
                QColor c = margin.pixelColor(x, y);
                if (c.green() > 90 && c.red() < 60 && c.blue() < 60) return line;
            }
    return -1;
}

// The boxes the debugger and its editor showed, answered with `answer`.
QStringList boxes;
int answer = QMessageBox::Yes;
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return answer;
}

class DebugSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        Prefs.values.function_error_action = 1;
        boxes.clear();
        answer = QMessageBox::Yes;
        ASSERT_TRUE(WaitForPrompt());
        for (const char* line : {"⎕FX ,¨'F' 'G'", "⎕FX (,'G') 'A←1' 'H'", "⎕FX (,'H') 'B←2' 'B÷0' 'B←3' 'B←4'"}) {
            session.Type(line);
            ASSERT_TRUE(WaitForPrompt());
        }
    }
    void TearDown() override {
        Prefs.values.function_error_action = 2;
        editor_boxes.ask = nullptr;
        if (Debugger()) Debugger()->SetModified(false);
    }
    // At the prompt with every window told of it.
    bool Ready() const {
        return session.AtPrompt() && session.window->StatusTask->text() == TASK_WAITING_TEXT;
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return Ready(); }, WAIT_MS);
    }
    TAPLDebugWin* Debugger() const { return session.task->shell->debugWindow; }
    QStringList Stack() const { return Debugger()->CallStackModel->stringList(); }
    // Runs the line and waits for the debugger to show a stack whose top
    // entry begins with `top`.
    ::testing::AssertionResult RunTo(const std::string& line, const QString& top) {
        session.Type(line);
        return WaitForTop(top);
    }
    // What the test saw, for a failure's message.
    std::string Seen() const {
        std::string seen = session.window->Contents->toPlainText().toStdString();
        seen += "\nboxes: " + boxes.join("|").toStdString();
        seen += "\nSI:";
        for (unsigned char c : session.task->Status().si_text) seen += " " + std::to_string(c);
        if (Debugger()) seen += "\nstack: " + Stack().join("|").toStdString() + "\ntext: " +
                                Debugger()->Contents->toPlainText().toStdString();
        return seen;
    }
    ::testing::AssertionResult WaitForTop(const QString& top) {
        if (QTest::qWaitFor(
            [&] {
                return Ready() && Debugger() && !Stack().isEmpty() && Stack()[0].startsWith(top) &&
                       Debugger()->Contents->toPlainText().startsWith(top.left(top.indexOf(u'[')));
            },
            WAIT_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Seen();
    }

    EngineWindow session;
};

}  // namespace

// An error three calls deep opens the debugger without the dialog (action
// 1): the whole stack, the error's function shown, its line marked; a
// resume at another line submits that branch once and the function runs
// to its end.
TEST_F(DebugSession, AnErrorOpensTheDebuggerAndResumeAtALineRunsOn) {
    ASSERT_TRUE(RunTo("F", "H[2]"));
    TAPLDebugWin* debugger = Debugger();
    ASSERT_EQ(Stack().size(), 3) << Stack().join("|").toStdString();
    EXPECT_TRUE(Stack()[1].startsWith("G[2]"));
    EXPECT_TRUE(Stack()[2].startsWith("F[1]"));
    EXPECT_EQ(debugger->MarkerLine, 2);
    EXPECT_EQ(debugger->ResumeLine, 2);
    EXPECT_EQ(debugger->LineSpinEdit->value(), 2);
    EXPECT_EQ(debugger->ShownFunctionName, AplOfUnicode("H"));
    EXPECT_TRUE(debugger->BtnStep->isEnabled());
    EXPECT_FALSE(debugger->BtnStop->isEnabled());
    EXPECT_EQ(PaintedMarkerLine(debugger), 2);

    debugger->LineSpinEdit->setFocus();
    debugger->LineSpinEdit->setValue(3);
    debugger->LineSpinEditExit();
    EXPECT_EQ(debugger->ResumeLine, 3);
    debugger->BtnRun->click();
    EXPECT_EQ(session.task->input_line, AplOfUnicode(QStringLiteral("→3")));
    // A second click before the task reports back submits nothing more.
    debugger->ResumeLine = 4;
    debugger->BtnRun->click();
    EXPECT_EQ(session.task->input_line, AplOfUnicode(QStringLiteral("→3")));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Ready() && Debugger() && Stack() == QStringList{NO_SI_ENTRY}; }, WAIT_MS));
    EXPECT_TRUE(Debugger()->ErrorMsg->text().endsWith(EXECUTION_FINISHED_TEXT));
    EXPECT_EQ(Debugger()->Contents->toPlainText(), NO_FUNCTION_TEXT);
    for (QToolButton* b : {debugger->BtnRun, debugger->BtnStep, debugger->BtnQuit, debugger->BtnStop})
        EXPECT_FALSE(b->isEnabled());
    session.Type("B");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_GE(session.window->Contents->toPlainText().indexOf("\n4\n"), 0);
}

// A lower entry of the stack is shown read-only in grey with its own line
// marked; Step moves the top function on by one line; Quit clears the
// state indicator and closes the window.
TEST_F(DebugSession, LowerEntriesStepAndQuit) {
    ASSERT_TRUE(RunTo("F", "H[2]"));
    TAPLDebugWin* debugger = Debugger();
    debugger->CallStack->setCurrentIndex(debugger->CallStackModel->index(1));
    debugger->LoadSelectedFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return debugger->Contents->toPlainText().startsWith("G"); }, WAIT_MS));
    EXPECT_EQ(debugger->MarkerLine, 2);
    EXPECT_FALSE(debugger->BtnStep->isEnabled());
    EXPECT_FALSE(debugger->LineSpinEdit->isEnabled());
    EXPECT_EQ(debugger->Contents->palette().color(QPalette::Base), ColourFromPreference(LOWER_FRAME_COLOUR));
    EXPECT_TRUE(debugger->Contents->isReadOnly());
    EXPECT_EQ(PaintedMarkerLine(debugger), 2);
    debugger->CallStack->setCurrentIndex(debugger->CallStackModel->index(0));
    debugger->LoadSelectedFrame();
    EXPECT_TRUE(debugger->BtnStep->isEnabled());
    EXPECT_FALSE(debugger->Contents->isReadOnly());
    EXPECT_EQ(debugger->Contents->palette().color(QPalette::Base),
              ColourFromPreference(Prefs.values.syntax_background_color));

    debugger->LineSpinEdit->setValue(3);
    debugger->LineSpinEditExit();
    debugger->BtnStep->click();
    ASSERT_TRUE(WaitForTop("H[4]"));
    EXPECT_TRUE(Debugger()->ErrorMsg->text().endsWith(STEPPED_TEXT));

    QPointer<TAPLDebugWin> alive(Debugger());
    Debugger()->BtnQuit->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && !alive; }, WAIT_MS));
    EXPECT_FALSE(session.task->Status().has_stack);
}

// A stop set with ⎕STOP opens the debugger at that line as a breakpoint;
// the breakpoints dialog lists it and clears it only on OK.
TEST_F(DebugSession, BreakpointsAreListedAndClearedOnOk) {
    session.Type("1 ⎕STOP 'H'");
    ASSERT_TRUE(WaitForPrompt());
    // At a breakpoint the stopped dialog asks; Ignore runs on to the error
    // on the next line, which opens the debugger without asking (action 1).
    QString where, why;
    int answer = STOPPED_IGNORE;
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TAPLStoppedDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        where = dialog->StoppedWhere->text();
        why = dialog->StoppedWhy->text();
        dialog->done(answer);
    });
    answering.start();
    ASSERT_TRUE(RunTo("H", "H[2]"));
    EXPECT_EQ(where, "Stopped at H line number 1");
    EXPECT_EQ(why, BREAKPOINT_HIT_TEXT);
    Debugger()->Quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && !Debugger(); }, WAIT_MS));
    answer = STOPPED_YES;
    ASSERT_TRUE(RunTo("H", "H[1]"));
    EXPECT_TRUE(Debugger()->ErrorMsg->text().endsWith(BREAKPOINT_HIT_TEXT)) << Debugger()->ErrorMsg->text().toStdString();
    answering.stop();
    Debugger()->Quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && !Debugger(); }, WAIT_MS));

    {
        TAPLBreakpointsDlg dialog(session.window, session.task->shell);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.RowsArrived(); }, WAIT_MS));
        ASSERT_EQ(dialog.Rows().size(), 1u);
        EXPECT_EQ(dialog.Rows()[0].text, BreakpointRowText("H", 1, "B←2"));
        EXPECT_TRUE(dialog.ClearAllBtn->isEnabled());
        EXPECT_FALSE(dialog.ClearBtn->isEnabled());
        dialog.ClearAllBtnClick();
        EXPECT_TRUE(dialog.Rows().empty());
        EXPECT_FALSE(dialog.ClearAllBtn->isEnabled());
        dialog.reject();
    }
    session.Type("⎕STOP 'H'");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_TRUE(session.window->Contents->toPlainText().endsWith("\n1\n      ")) << "Cancel cleared a stop";
    {
        TAPLBreakpointsDlg dialog(session.window, session.task->shell);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.RowsArrived(); }, WAIT_MS));
        dialog.ClearAllBtnClick();
        dialog.OKBtnClick();
    }
    session.Type("⍴⎕STOP 'H'");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_TRUE(session.window->Contents->toPlainText().endsWith("\n0\n      "));
}

// Every stop the engine reports asks again, also one at the line where
// the function already stood, reached by a line that is no branch: the
// dialog shows the place and the report, and No leaves the report in the
// session and the debugger closed.
TEST_F(DebugSession, AStopAtTheSameLineAsksAgain) {
    Prefs.values.function_error_action = 2;
    QStringList asked;
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TAPLStoppedDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        asked << dialog->StoppedWhere->text() + "|" + dialog->StoppedWhy->text();
        EXPECT_FALSE(dialog->IgnoreBtn->isEnabled()) << "an error cannot be ignored";
        dialog->done(STOPPED_NO);
    });
    answering.start();
    const QString stop = "Stopped at H line number 2|DOMAIN ERROR\nH[2] B÷0\n      ^\n";
    session.Type("H");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && asked.size() == 1; }, WAIT_MS)) << Seen();
    EXPECT_EQ(asked[0].toStdString(), stop.toStdString());
    session.Type("⍎'→2'");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && asked.size() == 2; }, WAIT_MS)) << Seen();
    EXPECT_EQ(asked[1].toStdString(), stop.toStdString());
    answering.stop();
    EXPECT_EQ(session.task->Status().si_text, AplOfUnicode(QStringLiteral("H[2] *\r")));
    EXPECT_EQ(Debugger(), nullptr);
    EXPECT_EQ(session.window->Contents->toPlainText().count("DOMAIN ERROR"), 2) << "No shows each report";
}

// A suspended function whose header is replaced damages the state
// indicator: the debugger shows nothing to resume, and a resume asked of
// it (the session's Debug menu) warns and submits nothing.
TEST_F(DebugSession, ADamagedStateIndicatorCannotBeResumed) {
    ASSERT_TRUE(RunTo("H", "H[2]"));
    session.Type("∇H[0]R←H");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session.task->IsAwaitingInput() && session.window->Contents->toPlainText().endsWith("[1] "); },
        WAIT_MS)) << Seen();
    session.Type("∇");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Ready() && Debugger() && Stack() == QStringList{SI_DAMAGED_ENTRY}; }, WAIT_MS)) << Seen();
    EXPECT_TRUE(Debugger()->ErrorMsg->text().endsWith(SI_DAMAGED_TEXT));
    EXPECT_EQ(Debugger()->Contents->toPlainText(), NO_FUNCTION_TEXT);
    EXPECT_FALSE(Debugger()->BtnRun->isEnabled());
    QString warned;
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        warned = box->text();
        box->done(QMessageBox::Ok);
    });
    answering.start();
    std::string before = session.task->input_line;
    Debugger()->ShellMessage(SM_STEP_OVER, 0, 0);
    answering.stop();
    EXPECT_EQ(warned, RESUME_DAMAGED_TEXT);
    EXPECT_EQ(session.task->input_line, before) << "nothing submitted";
}

// The stopped function is edited in the debugger itself: a refresh at a
// prompt keeps the edit (the function's time stamp has not moved).  Resume
// asks to fix it first; resuming without the fix runs the function as it
// is and drops the edit; with the fix, the stopped line runs as corrected
// and the calls run to their end.
TEST_F(DebugSession, ResumeOffersToFixTheEditedFunction) {
    editor_boxes.ask = record_box;
    ASSERT_TRUE(RunTo("F", "H[2]"));
    TAPLDebugWin* debugger = Debugger();
    ASSERT_FALSE(debugger->Contents->isReadOnly());
    EXPECT_EQ(debugger->WindowKind, KIND_DEBUGGER);
    auto correct = [&] {
        QTextCursor line2(Debugger()->Contents->document()->findBlockByNumber(2));
        line2.movePosition(QTextCursor::EndOfBlock);
        line2.deletePreviousChar();
        line2.insertText("1");
    };
    correct();
    ASSERT_TRUE(debugger->GetModified());
    session.Type("1+1");
    ASSERT_TRUE(WaitForTop("H[2]"));
    // The stamp check of the refresh went to the worker and back.
    session.Type("2+2");
    ASSERT_TRUE(WaitForTop("H[2]"));
    EXPECT_EQ(debugger->Contents->GetLine(2, 100), "B÷1") << "a refresh kept the edit";
    EXPECT_TRUE(debugger->GetModified());

    answer = QMessageBox::No;
    debugger->BtnStep->click();
    EXPECT_EQ(session.task->input_line, AplOfUnicode(QStringLiteral("→2")));
    ASSERT_TRUE(WaitForTop("H[2]"));
    // The given-up edit goes: the function is shown as it runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Debugger()->Contents->GetLine(2, 100) == "B÷0"; }, WAIT_MS));
    EXPECT_FALSE(Debugger()->GetModified());

    correct();
    boxes.clear();
    answer = QMessageBox::Yes;
    Debugger()->BtnRun->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready() && Debugger() && Stack() == QStringList{NO_SI_ENTRY}; }, WAIT_MS))
        << Seen();
    ASSERT_EQ(boxes.size(), 1) << Seen();
    EXPECT_EQ(boxes[0], QString(RESUME_EDIT_WARNING).arg("H"));
    EXPECT_EQ(session.task->input_line, AplOfUnicode(QStringLiteral("→2")));
    EXPECT_GE(session.window->Contents->toPlainText().indexOf("\n2\n"), 0) << Seen();
    session.Type("B");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_GE(session.window->Contents->toPlainText().lastIndexOf("\n4\n"), 0) << Seen();
}

// A change of the stopped function elsewhere (the line editor may change a
// suspended function) moves its time stamp: the debugger loads its text
// again.  Edit on the function opens an editor of its own; an edit
// abandoned by a click on a lower entry is dropped.
TEST_F(DebugSession, ANewStampReloadsAndALowerEntryAbandonsEdits) {
    editor_boxes.ask = record_box;
    ASSERT_TRUE(RunTo("F", "H[2]"));
    TAPLDebugWin* debugger = Debugger();
    session.Type("∇H[3]B←30∇");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Ready() && debugger->Contents->GetLine(3, 100) == "B←30"; }, WAIT_MS)) << Seen();
    EXPECT_EQ(Stack()[0].left(4), "H[2]");
    EXPECT_FALSE(debugger->GetModified());

    EditNameLater(*session.task, "H", EDIT_FUNCTION);
    TAPLEditWin* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
                if (w->WindowKind == KIND_FUNCTION_EDITOR) editor = qobject_cast<TAPLEditWin*>(w);
            return editor != nullptr;
        },
        WAIT_MS));
    EXPECT_NE(editor, debugger) << "the debugger is no editor of its function for Edit";
    editor->close();

    QTextCursor line4(debugger->Contents->document()->findBlockByNumber(4));
    line4.movePosition(QTextCursor::EndOfBlock);
    line4.insertText("0");
    answer = QMessageBox::No;
    debugger->CallStack->setCurrentIndex(debugger->CallStackModel->index(1));
    debugger->CallStackClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString(FRAME_SAVE_QUESTION).arg("H"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return debugger->Contents->toPlainText().startsWith("G"); }, WAIT_MS));
    debugger->CallStack->setCurrentIndex(debugger->CallStackModel->index(0));
    debugger->CallStackClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return debugger->Contents->toPlainText().startsWith("H"); }, WAIT_MS));
    EXPECT_EQ(debugger->Contents->GetLine(4, 100), "B←4") << "the abandoned edit is gone";
}

TEST(BreakpointRows, NameLinePaddedThenText) {
    EXPECT_EQ(BreakpointRowText("F", 3, "X←1"), "F[3]          X←1");
    EXPECT_EQ(BreakpointRowText("LONGFUNCTIONNAME", 12, "Y"), "LONGFUNCTIONNAME[12] Y");
    EXPECT_EQ(BreakpointRowText("F", 0, QString(300, u'x')).size(), BREAKPOINT_ROW_LIMIT);
}

TEST(StackEntries, NameAndBracketedLine) {
    struct Case {
        const char* entry;
        const char* name;
        int line;
    } cases[] = {{"H[2] *", "H", 2}, {"G[12]", "G", 12}, {"⍎", "⍎", -1}, {"F2[0]", "F2", 0}};
    for (const Case& c : cases) {
        StackEntry e = ParseStackEntry(AplOfUnicode(QString::fromUtf8(c.entry)));
        EXPECT_EQ(e.name, AplOfUnicode(QString::fromUtf8(c.name))) << c.entry;
        EXPECT_EQ(e.line, c.line) << c.entry;
    }
}

// The breakpoints dialog offers to fix a listed function that an editor
// holds changed, and lists the lines of the fixed text; the explorer's
// pane warns on a fix when an editor holds the same object.
TEST_F(DebugSession, ChangedEditorsAreFixedBeforeTheirBreakpointsAreListed) {
    editor_boxes.ask = record_box;
    session.Type("2 ⎕STOP 'H'");
    ASSERT_TRUE(WaitForPrompt());
    EditNameLater(*session.task, "H", EDIT_FUNCTION);
    TAPLEditWin* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<TAPLEditWin*>(w); e && e->objectName == "H") editor = e;
        return editor != nullptr;
    }, WAIT_MS));
    QTextCursor line2(editor->Contents->document()->findBlockByNumber(2));
    line2.movePosition(QTextCursor::EndOfBlock);
    line2.deletePreviousChar();
    line2.insertText("5");
    ASSERT_TRUE(editor->GetModified());
    {
        TAPLBreakpointsDlg dialog(session.window, session.task->shell);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.RowsArrived(); }, WAIT_MS)) << Seen();
        ASSERT_EQ(boxes.size(), 1) << Seen();
        EXPECT_EQ(boxes[0], QString(BREAKPOINT_MODIFIED_QUESTION).arg("H"));
        ASSERT_EQ(dialog.Rows().size(), 1u);
        EXPECT_EQ(dialog.Rows()[0].text, BreakpointRowText("H", 2, "B÷5"));
        EXPECT_FALSE(editor->GetModified());
        dialog.reject();
    }

    TAPLExplorer* explorer = ShowExplorer(session.task->shell, session.window);
    explorer->Editor->shell = session.task->shell;
    explorer->Editor->objectName = "H";
    explorer->Editor->Contents->SetText(editor->Contents->toPlainText());
    boxes.clear();
    explorer->Editor->FixInWorkspace();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], EXPLORER_ALREADY_EDITED_WARNING);
    ASSERT_TRUE(WaitForPrompt());
    explorer->Editor->SetModified(false);
    explorer->close();
    editor->close();
}
