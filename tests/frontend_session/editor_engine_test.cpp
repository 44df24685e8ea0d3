// The function editor bound to a real engine over TCP: opened by ⎕EDIT
// from the session, edited, fixed, refused with the line at fault, on a
// new name and on a locked function; breakpoints set from the margin and
// kept across a fix that moves their lines; localising in the header.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "frontend/app/unicode_text.h"
#include "frontend/session/editorwin.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

// The boxes the editor showed, answered with `answer`.
QStringList boxes;
int answer = QMessageBox::Ok;
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return answer;
}

class EditorSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        boxes.clear();
        answer = QMessageBox::Ok;
        Prefs.values.syntax_color_on = true;
        ASSERT_TRUE(WaitForPrompt());
        Run("⎕FX 'Z←F R' 'Z←R+1' 'Z←Z×2' 'Z←Z-3'");
    }
    void TearDown() override {
        for (TAPLEditWin* editor : Editors()) {
            editor->SetModified(false);
            editor->close();
        }
        editor_boxes.ask = nullptr;
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    void Run(const char* line) {
        session.Type(line);
        ASSERT_TRUE(WaitForPrompt()) << line;
    }
    // The session's last answer line.
    QString LastOutput() const {
        QStringList lines = session.window->Contents->toPlainText().split(u'\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    }
    std::vector<TAPLEditWin*> Editors() const {
        std::vector<TAPLEditWin*> found;
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<TAPLEditWin*>(w)) found.push_back(e);
        return found;
    }
    TAPLEditWin* Open(const char* name) {
        session.Type(std::string("⎕EDIT '") + name + "'");
        TAPLEditWin* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TAPLEditWin* e : Editors())
                    if (e->objectName == QString::fromUtf8(name)) found = e;
                return found && session.AtPrompt();
            },
            WAIT_MS);
        return found;
    }
    // Fixes and waits for the answer: the fix's result.
    int Fix(TAPLEditWin* editor) {
        int result = -2;
        editor->FixInWorkspace([&](int code) { result = code; });
        (void)QTest::qWaitFor([&] { return result != -2; }, WAIT_MS);
        return result;
    }
    static void ReplaceLine(TAPLEditWin* editor, int line, const QString& text) {
        QTextCursor cursor(editor->Contents->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        QCoreApplication::processEvents();
    }
    static QColor ColourOf(TAPLEditWin* editor, int line, int column) {
        QTextBlock block = editor->Contents->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
        return {};
    }

    EngineWindow session;
};

}  // namespace

// ⎕EDIT opens the function: its lines, its labels from [0], the header in
// the status line, names coloured by their class; an edit makes the window
// modified, a fix changes the workspace and clears the flag.
TEST_F(EditorSession, OpenEditAndFix) {
    TAPLEditWin* editor = Open("F");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Contents->toPlainText(), "Z←F R\nZ←R+1\nZ←Z×2\nZ←Z-3");
    EXPECT_EQ(editor->LineLabel(0), "[0]");
    EXPECT_EQ(editor->StatusHdr->text(), "Fn: Z←F R");
    EXPECT_EQ(editor->GetTitle(), "Edit CLEAR WS: F");
    EXPECT_FALSE(editor->GetModified());
    EXPECT_EQ(ColourOf(editor, 1, 0), ColourFromPreference(Prefs.values.syntax_result_color));
    EXPECT_EQ(ColourOf(editor, 1, 2), ColourFromPreference(Prefs.values.syntax_argument_color));
    EXPECT_EQ(ColourOf(editor, 1, 4), ColourFromPreference(Prefs.values.syntax_numeric_color));

    // Editing a body line recolours that line only.
    ReplaceLine(editor, 2, "Z←Z×10");
    EXPECT_TRUE(editor->GetModified());
    EXPECT_EQ(editor->lastColouredLines, 1);
    ASSERT_EQ(Fix(editor), 0);
    EXPECT_FALSE(editor->GetModified());
    Run("F 1");
    EXPECT_EQ(LastOutput(), "17");

    // A second ⎕EDIT of the name brings the same window forward.
    EXPECT_EQ(Open("F"), editor);
    EXPECT_EQ(Editors().size(), 1u);

    // Ctrl+E on a name in the session opens its editor.
    editor->close();
    ASSERT_TRUE(Editors().empty());
    MRichEdit* text = session.window->Contents;
    text->CaretToEnd();
    text->ReplaceSel("F 3");
    text->SetSel(text->TextLength() - 3, 0);
    session.window->EditNameKey->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Editors().size() == 1; }, WAIT_MS));
    EXPECT_EQ(Editors()[0]->objectName, "F");
    EXPECT_EQ(Editors()[0]->Contents->GetLine(2, 100), "Z←Z×10");
}

// A line the interpreter refuses: the box names the line, its label turns
// red and the caret goes to it; the next change clears the mark.  Nothing
// in the workspace changed.
TEST_F(EditorSession, RefusedFixMarksTheLine) {
    TAPLEditWin* editor = Open("F");
    ASSERT_NE(editor, nullptr);
    ReplaceLine(editor, 3, "Z←Z∇");
    ASSERT_NE(Fix(editor), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Cannot fix object - DOMAIN ERROR at line 3");
    EXPECT_EQ(editor->errorLine, 3);
    EXPECT_EQ(editor->Contents->CharToLineNum(editor->Contents->SelStart()), 3);
    EXPECT_TRUE(editor->GetModified());
    ReplaceLine(editor, 3, "Z←Z-4");
    EXPECT_EQ(editor->errorLine, -1);
    Run("F 1");
    EXPECT_EQ(LastOutput(), "1");

    // Closing the changed window asks; Cancel keeps it, No drops the
    // changes.
    QPointer<TAPLEditWin> alive(editor);
    answer = QMessageBox::Cancel;
    editor->close();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(boxes.last().startsWith("F not saved\r\n\r\nChanges made to F will be discarded"));
    answer = QMessageBox::No;
    editor->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive; }, WAIT_MS));
    Run("F 1");
    EXPECT_EQ(LastOutput(), "1");
}

// A name with no definition opens as its header and an empty line with
// the caret on line 1; a locked function does not open.
TEST_F(EditorSession, NewAndLockedNames) {
    TAPLEditWin* editor = Open("NEWFN");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Contents->toPlainText(), "NEWFN\n");
    EXPECT_EQ(editor->Contents->CharToLineNum(editor->Contents->SelStart()), 1);
    EXPECT_EQ(editor->StatusHdr->text(), "Fn: NEWFN");
    editor->Contents->ReplaceSel("⎕←6×7");
    QCoreApplication::processEvents();
    ASSERT_EQ(Fix(editor), 0);
    Run("NEWFN");
    EXPECT_EQ(LastOutput(), "42");

    // A function locked as the line editor closes it.
    const std::pair<const char*, const char*> lines[] = {{"∇R←LK X", "[1] "}, {"R←X+1", "[2] "}, {"⍫", PROMPT}};
    for (const auto& step : lines) {
        const char* line = step.first;
        QString prompt = QString::fromUtf8(step.second);
        session.Type(line);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                MRichEdit* text = session.window->Contents;
                return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == prompt;
            },
            WAIT_MS))
            << line;
    }
    size_t before = Editors().size();
    session.Type("⎕EDIT 'LK'");
    ASSERT_TRUE(WaitForPrompt());
    ASSERT_TRUE(QTest::qWaitFor([] { return !boxes.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(boxes.last(), "Could not open LK - invalid name or locked function");
    EXPECT_EQ(Editors().size(), before);
}

// A breakpoint set from the margin reaches the interpreter; it moves down
// with an inserted line, the fix sets it at its new line, and a line
// replaced whole loses it.
TEST_F(EditorSession, BreakpointsFollowTheirLinesAcrossAFix) {
    TAPLEditWin* editor = Open("F");
    ASSERT_NE(editor, nullptr);
    editor->ToggleBreakpoint(2);
    EXPECT_TRUE(editor->IsLineMarked(2));
    Run("⎕STOP 'F'");
    EXPECT_EQ(LastOutput(), "2");

    editor->Contents->SetSel(editor->Contents->LineToChar(1), 0);
    editor->Contents->ReplaceSel("Z←0\n");
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->IsLineMarked(2));
    EXPECT_TRUE(editor->IsLineMarked(3));
    ASSERT_EQ(Fix(editor), 0);
    Run("⎕STOP 'F'");
    EXPECT_EQ(LastOutput(), "3");

    // Deleting line 3 whole takes its marker with it.
    int start = editor->Contents->LineToChar(3);
    editor->Contents->SetSel(start, editor->Contents->LineToChar(4) - start);
    editor->Contents->ReplaceSel("");
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->breakpoints.empty());

    // A click on a modified window's label asks to fix first.
    answer = QMessageBox::Cancel;
    editor->ToggleBreakpoint(1);
    EXPECT_FALSE(editor->IsLineMarked(1));
    EXPECT_TRUE(boxes.last().startsWith("Can't modify breakpoints unless F is saved first"));
}

// Enter after a line holding :If indents the new line; localising writes
// the name into the header before its comment and recolours its uses.
TEST_F(EditorSession, IndentOnEnterAndLocalise) {
    Run("⎕FX 'G R ⍝ note' ':If R' 'X←1' ':EndIf'");
    TAPLEditWin* editor = Open("G");
    ASSERT_NE(editor, nullptr);
    editor->Contents->SetSel(editor->Contents->LineToChar(1) + editor->Contents->LineLength(1), 0);
    editor->Contents->ReplaceSel("\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Contents->GetLine(2, 100), "  ");
    EXPECT_EQ(editor->Contents->SelStart(), editor->Contents->LineToChar(2) + 2);

    editor->LocaliseName("X");
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Contents->GetLine(0, 100), "G R ;X⍝ note");
    EXPECT_EQ(editor->header.locals, QStringList{"X"});
    EXPECT_EQ(ColourOf(editor, 3, 0), ColourFromPreference(Prefs.values.syntax_localvar_color));
    editor->UnlocaliseName("X");
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Contents->GetLine(0, 100), "G R ⍝ note");
}

// Fixing while the interpreter runs a line is refused without a request.
TEST_F(EditorSession, NoFixWhileExecuting) {
    TAPLEditWin* editor = Open("F");
    ASSERT_NE(editor, nullptr);
    session.Type("⎕DL 600");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.task->IsAwaitingInput(); }, WAIT_MS));
    EXPECT_EQ(Fix(editor), FIX_NOT_SENT);
    EXPECT_EQ(boxes.value(0), "Error fixing object - function executing");
    session.task->set_attention(true);
    ASSERT_TRUE(WaitForPrompt());
}

// ⎕EDIT in a running function: the interpreter waits for the editor, whose
// fix is served while it waits; closing the editor lets the function go on.
TEST_F(EditorSession, TheInterpreterWaitsForItsEditor) {
    Run("⎕FX 'EDITF' '⎕EDIT ''F''' '⎕←''after'''");
    session.Type("EDITF");
    TAPLEditWin* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            editor = Editors().empty() ? nullptr : Editors()[0];
            return editor != nullptr;
        },
        WAIT_MS));
    EXPECT_TRUE(editor->engineWaits);
    EXPECT_FALSE(session.task->IsAwaitingInput());
    ReplaceLine(editor, 1, "Z←R+100");
    ASSERT_EQ(Fix(editor), 0);
    editor->close();
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_EQ(LastOutput(), "after");
    Run("F 0");
    EXPECT_EQ(LastOutput(), "197");
}

// A line of 1,997 characters and its line end open; one of 1,998 is
// refused with the limit's message.
TEST_F(EditorSession, LineLengthLimit) {
    Run("⎕FX 'LONG' ('⍝',1996⍴'x') 'X←1'");
    TAPLEditWin* editor = Open("LONG");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Contents->LineLength(1), 1997);
    ASSERT_EQ(Fix(editor), 0);
    Run("⎕FX 'WIDE' ('⍝',1997⍴'x') 'X←1'");
    size_t before = Editors().size();
    session.Type("⎕EDIT 'WIDE'");
    ASSERT_TRUE(QTest::qWaitFor([] { return !boxes.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(boxes.last(), "Could not open WIDE - line too wide");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_EQ(Editors().size(), before);
}

// A function of 5,000 lines opens, scrolls to its end and fixes.
TEST_F(EditorSession, FiveThousandLines) {
    Run("⎕FX (⊂'Z←BIG R'),5000⍴⊂'Z←R+1 ⍝ one of many'");
    TAPLEditWin* editor = Open("BIG");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Contents->GetLineCount(), 5001);
    editor->GoToLine(5000);
    QCoreApplication::processEvents();
    EXPECT_GE(editor->Contents->GetLastVisibleLine(), 4999);
    ReplaceLine(editor, 5000, "Z←R+2");
    ASSERT_EQ(Fix(editor), 0);
    Run("BIG 1");
    EXPECT_EQ(LastOutput(), "3");
}
