// The function editor bound to a real engine over TCP: opened by ⎕EDIT
// from the session, edited, fixed, refused with the line at fault, on a
// new name and on a locked function; breakpoints set from the margin and
// kept across a fix that moves their lines; localising in the header.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringListModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <map>

#include "frontend/app/unicode_text.h"
#include "frontend/session/breakpointsdlg.h"
#include "frontend/session/editdialog.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/print_services.h"
#include "frontend/session/shell_popup.h"
#include "frontend/tools/general_edit.h"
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

    // The context menu's analysis of a click on the character at `line`,
    // `column`, its items set as for showing.
    static void Analyse(TAPLEditWin* editor, int line, int column) {
        QTextCursor cursor(editor->Contents->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        QRect at = editor->Contents->cursorRect(cursor);
        int half = editor->Contents->fontMetrics().horizontalAdvance(u'm') / 2;
        bool ready = false;
        editor->PopUp->AnalyseClick(QPoint(at.left() + half, at.center().y()), [&] { ready = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, WAIT_MS));
        editor->PopUp->SetItems();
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

// Names defined, assigned or erased after the editor opened take their new
// class: at the prompt after the line that changed them, and at once after
// another editor's fix.  Only the lines holding such a name are recoloured.
TEST_F(EditorSession, NamesRecolouredWhenTheWorkspaceChanges) {
    Run("⎕FX 'H' 'HELPER 1' 'COUNT←2' 'Z←3'");
    TAPLEditWin* editor = Open("H");
    ASSERT_NE(editor, nullptr);
    const QColor undefined = ColourFromPreference(Prefs.values.syntax_undefined_color);
    ASSERT_EQ(ColourOf(editor, 1, 0), undefined);
    ASSERT_EQ(ColourOf(editor, 2, 0), undefined);

    TAPLEditWin* helper = Open("HELPER");
    ASSERT_NE(helper, nullptr);
    ReplaceLine(helper, 0, "R←HELPER X");
    ReplaceLine(helper, 1, "R←X");
    editor->lastColouredLines = -1;
    ASSERT_EQ(Fix(helper), 0);

    struct Step {
        const char* line;  // run in the session; none: the fix above
        int row;
        int32_t colour;
    };
    const Step steps[] = {
        {nullptr, 1, Prefs.values.syntax_function_color},
        {"COUNT←5", 2, Prefs.values.syntax_globalvar_color},
        {")ERASE HELPER", 1, Prefs.values.syntax_undefined_color},
    };
    for (const Step& step : steps) {
        if (step.line) {
            editor->lastColouredLines = -1;
            Run(step.line);
        }
        QColor wanted = ColourFromPreference(step.colour);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ColourOf(editor, step.row, 0) == wanted; }, WAIT_MS))
            << (step.line ? step.line : "the fix");
        EXPECT_EQ(editor->lastColouredLines, 1) << (step.line ? step.line : "the fix");
    }
    EXPECT_FALSE(editor->GetModified());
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

// A function of 5,000 lines opens with its stops beyond the first 4,095
// lines marked, scrolls to its end and fixes keeping them.
TEST_F(EditorSession, FiveThousandLines) {
    Run("⎕FX (⊂'Z←BIG R'),5000⍴⊂'Z←R+1 ⍝ one of many'");
    Run("3 4095 4096 4500 ⎕STOP 'BIG'");
    TAPLEditWin* editor = Open("BIG");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Contents->GetLineCount(), 5001);
    EXPECT_EQ(editor->breakpoints, (std::set<int>{3, 4095, 4096, 4500}));
    editor->GoToLine(5000);
    QCoreApplication::processEvents();
    EXPECT_GE(editor->Contents->GetLastVisibleLine(), 4999);
    ReplaceLine(editor, 5000, "Z←R+2");
    ASSERT_EQ(Fix(editor), 0);
    Run("⎕STOP 'BIG'");
    EXPECT_EQ(LastOutput(), "3 4095 4096 4500");
    Run("(⍳0) ⎕STOP 'BIG'");
    Run("BIG 1");
    EXPECT_EQ(LastOutput(), "3");
}

// The context menu in an editor offers to localise a name of the body that
// the header does not name, to unlocalise a local, neither for an
// argument; its breakpoint item follows the clicked line's marker and is
// off on the header.
TEST_F(EditorSession, NameMenuLocalisesAndSetsBreakpoints) {
    Run("⎕FX 'Z←G R;X' 'X←R' 'Y←X+R' 'Z←Y'");
    TAPLEditWin* editor = Open("G");
    ASSERT_NE(editor, nullptr);
    APLShellPopUp* menu = editor->PopUp;
    struct Case {
        int line, column;
        const char* caption;
        bool enabled;
    };
    const Case cases[] = {
        {1, 0, "Unlocalize", true},  // X, a local
        {2, 0, "Localize", true},    // Y, not yet local
        {2, 4, "Localize", false},   // R, the argument
        {0, 6, "Unlocalize", true},  // X in the header itself
        {0, 4, "Localize", false},   // G, the function's own name on line 0
    };
    for (const Case& c : cases) {
        Analyse(editor, c.line, c.column);
        EXPECT_EQ(menu->EditPopLocaliseItem->text(), c.caption) << c.line << "," << c.column;
        EXPECT_EQ(menu->EditPopLocaliseItem->isEnabled(), c.enabled) << c.line << "," << c.column;
        EXPECT_EQ(menu->EditPopBreakpoint->isEnabled(), c.line > 0) << c.line;
    }

    // Localize on Y writes it into the header; the window is modified.
    Analyse(editor, 2, 0);
    menu->EditPopLocaliseItem->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Contents->GetLine(0, 100), "Z←G R;X;Y");
    ASSERT_EQ(Fix(editor), 0);

    // Set Breakpoint on line 2, then the same item reads Clear Breakpoint.
    Analyse(editor, 2, 2);
    EXPECT_EQ(menu->EditPopBreakpoint->text(), "Set Breakpoint");
    menu->EditPopBreakpoint->trigger();
    EXPECT_TRUE(editor->IsLineMarked(2));
    Run("⎕STOP 'G'");
    EXPECT_EQ(LastOutput(), "2");
    Analyse(editor, 2, 2);
    EXPECT_EQ(menu->EditPopBreakpoint->text(), "Clear Breakpoint");
    menu->EditPopBreakpoint->trigger();
    EXPECT_FALSE(editor->IsLineMarked(2));
}

// The edit chooser lists the functions, and the variables on its second
// kind; chosen names make the text, typing clears the choice; OK opens
// each name not yet open 16 pixels right of and below the last and
// brings an open one forward; the preferred place is left as it was.
TEST_F(EditorSession, EditChooserOpensTheNames) {
    Run("⎕FX 'G' 'X←1'");
    Run("⎕FX 'H' 'X←2'");
    Run("V←2 3⍴'abcdef'");
    TAPLEditWin* f = Open("F");
    ASSERT_NE(f, nullptr);
    Prefs.values.edit_win_default_x = 40;
    Prefs.values.edit_win_default_y = 50;
    TAPLEditDialog dialog(session.window, session.task->shell);
    EXPECT_EQ(dialog.windowTitle(), "Edit Select");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.ListArrived(); }, WAIT_MS));
    QStringList listed = dialog.Names->stringList();
    EXPECT_TRUE(listed.contains("F") && listed.contains("G") && listed.contains("H")) << listed.join(' ').toStdString();
    EXPECT_FALSE(listed.contains("V"));
    EXPECT_FALSE(dialog.OKBtn->isEnabled());

    for (const char* name : {"H", "F"})
        dialog.lb_names->selectionModel()->select(dialog.Names->index(int(listed.indexOf(name))),
                                                  QItemSelectionModel::Select);
    EXPECT_EQ(dialog.ed_name->text(), "F H");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    QTest::keyClicks(dialog.ed_name, " G NEWONE");
    EXPECT_FALSE(dialog.lb_names->selectionModel()->hasSelection());
    EXPECT_EQ(dialog.ed_name->text(), "F H G NEWONE");

    dialog.OKBtnClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Editors().size() == 4; }, WAIT_MS));
    std::map<QString, TAPLEditWin*> by_name;
    for (TAPLEditWin* e : Editors()) by_name[e->objectName] = e;
    ASSERT_EQ(by_name.size(), 4u);
    for (const char* name : {"F", "G", "H", "NEWONE"}) ASSERT_NE(by_name[name], nullptr) << name;
    EXPECT_EQ(by_name["F"], f);
    EXPECT_EQ(by_name["H"]->pos(), QPoint(40, 50));
    EXPECT_EQ(by_name["G"]->pos(), QPoint(56, 66));
    EXPECT_EQ(by_name["NEWONE"]->pos(), QPoint(72, 82));
    EXPECT_EQ(by_name["NEWONE"]->Contents->toPlainText(), "NEWONE\n");
    EXPECT_EQ(Prefs.values.edit_win_default_x, 40);
    EXPECT_EQ(Prefs.values.edit_win_default_y, 50);

    // The variables: V alone, opened as a character matrix.
    TAPLEditDialog variables(session.window, session.task->shell);
    variables.show();
    variables.rb_variable->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return variables.ListArrived(); }, WAIT_MS));
    ASSERT_EQ(variables.Names->stringList(), QStringList{"V"});
    QTest::mouseClick(variables.lb_names->viewport(), Qt::LeftButton, {},
                      variables.lb_names->visualRect(variables.Names->index(0)).center());
    EXPECT_EQ(variables.ed_name->text(), "V");
    variables.OKBtnClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Editors().size() == 5; }, WAIT_MS))
        << variables.ed_name->text().toStdString() << " " << boxes.join('|').toStdString();
    for (TAPLEditWin* e : Editors())
        if (e->objectName == "V") {
            EXPECT_EQ(e->objectKind, EDIT_CHARACTERS);
        }
}

// Rows of the interpreter's name list: each name ends at its first blank
// and is cut to 100 characters.
TEST(EditChooser, NamesOfTheListRows) {
    std::string block = AplOfUnicode("F    GH   ∆A1_¯");
    EXPECT_EQ(NamesOfBlock(block, 3, 5), (QStringList{"F", "GH", "∆A1_¯"}));
    EXPECT_EQ(NamesOfBlock(AplOfUnicode(QString(120, u'A')), 1, 120), QStringList{QString(100, u'A')});
    EXPECT_TRUE(NamesOfBlock("", 0, 0).isEmpty());
}

namespace {

QString chosen_file, proposed_file;
QString choose_test_file(QWidget*, bool, const QString& proposed) {
    proposed_file = proposed;
    return chosen_file;
}

}  // namespace

// Save as Text File proposes the object's name and writes the lines;
// Insert Text File puts a file's lines at the caret (any line ends), and
// a file that cannot be read says so; Print Window prints the numbered
// lines to the printer (a PDF file here).
TEST_F(EditorSession, TextFilesAndPrinting) {
    TAPLEditWin* editor = Open("F");
    ASSERT_NE(editor, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    editor_boxes.chooseFile = choose_test_file;
    chosen_file = folder.filePath("F.txt");
    editor->SaveTextFileItemClick();
    EXPECT_EQ(proposed_file, "F");
    QFile saved(chosen_file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), "Z←F R\nZ←R+1\nZ←Z×2\nZ←Z-3");
    EXPECT_FALSE(editor->GetModified());

    QFile lines(folder.filePath("in.txt"));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    lines.write(QString("A←1\r\nB←2\n").toUtf8());
    lines.close();
    chosen_file = lines.fileName();
    editor->Contents->SetSel(editor->Contents->LineToChar(2), 0);
    editor->InserttextfileItemClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Contents->toPlainText(), "Z←F R\nZ←R+1\nA←1\nB←2\nZ←Z×2\nZ←Z-3");
    EXPECT_TRUE(editor->GetModified());
    chosen_file = folder.filePath("missing.txt");
    editor->InserttextfileItemClick();
    EXPECT_EQ(boxes.value(0), "Cannot read " + chosen_file);

    QPrinter& printer = ApplicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("F.pdf"));
    PrintDialogRunner kept = RunPrintDialog;
    RunPrintDialog = [](QPrinter&, bool) { return true; };
    Prefs.values.print_line_numbers = true;
    editor->PrintWindowItemClick();
    RunPrintDialog = kept;
    Prefs.values.print_line_numbers = false;
    printer.setOutputFileName(QString());
    QProcess text;
    text.start("pdftotext", {"-layout", folder.filePath("F.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(WAIT_MS));
    QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QRegularExpression("\\[0\\]\\s+Z←F R"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QRegularExpression("\\[3\\]\\s+B←2"))) << printed.toStdString();
    editor_boxes.chooseFile = nullptr;
}

// With Shrink to fit on, a short function's editor is narrower and lower
// than the default window.
TEST_F(EditorSession, ShrinkToText) {
    Prefs.values.edit_win_default_shrink = true;
    TAPLEditWin* editor = Open("F");
    Prefs.values.edit_win_default_shrink = false;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->width() < 640; }, WAIT_MS));
    EXPECT_LT(editor->height(), 438);
    EXPECT_GE(editor->Contents->viewport()->width(), editor->Contents->GetTextExtent().width());
}

// A function suspended on the state indicator is fixed in place and goes
// on with its new line from →⎕LC; the function pendent under it cannot be
// replaced, and the refusal is shown with the state indicator's message
// at the header.
TEST_F(EditorSession, SuspendedFunctionIsFixedAndResumes) {
    Run("⎕FX 'S' 'X←1' '÷0' '⎕←X'");
    Run("⎕FX 'P' 'S' '⎕←''P ends'''");
    // The error suspends S without asking about the debugger.
    int action = std::exchange(Prefs.values.function_error_action, 0);
    Run("P");
    Prefs.values.function_error_action = action;

    TAPLEditWin* pendent = Open("P");
    ASSERT_NE(pendent, nullptr);
    ReplaceLine(pendent, 2, "⎕←'P changed'");
    EXPECT_NE(Fix(pendent), 0);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), "Cannot fix object - Function is on )SI stack or invalid line 0");
    EXPECT_TRUE(pendent->GetModified());
    boxes.clear();

    TAPLEditWin* editor = Open("S");
    ASSERT_NE(editor, nullptr);
    ReplaceLine(editor, 2, "X←X+1");
    EXPECT_EQ(Fix(editor), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_FALSE(editor->GetModified());
    Run("→⎕LC");
    QStringList lines = session.window->Contents->toPlainText().split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], "2");
    EXPECT_EQ(lines[lines.size() - 2], "P ends");
    Run("⎕CR 'S'");
    EXPECT_EQ(LastOutput(), "⎕←X");
}

// A breakpoint cleared by the breakpoints dialog (shell message 401) takes
// the marker off an unchanged editor of that function only.
TEST_F(EditorSession, BreakpointClearedElsewhere) {
    TAPLEditWin* editor = Open("F");
    ASSERT_NE(editor, nullptr);
    editor->ToggleBreakpoint(2);
    editor->ToggleBreakpoint(3);
    struct Case {
        const char* name;
        int line;
        bool modified;
        bool markedAfter;
    };
    const Case cases[] = {{"G", 2, false, true}, {"F", 2, true, true}, {"F", 1, false, true}, {"F", 2, false, false}};
    for (const Case& c : cases) {
        editor->SetModified(c.modified);
        QString name = QString::fromUtf8(c.name);
        session.task->shell->SendShellMessage(KIND_NONE, SM_BREAKPOINTS_CHANGED, c.line,
                                              reinterpret_cast<intptr_t>(&name));
        EXPECT_EQ(editor->IsLineMarked(2), c.markedAfter) << c.name << c.line << c.modified;
        EXPECT_TRUE(editor->IsLineMarked(3));
    }
    editor->SetModified(false);
}

namespace {

// Types a line of a class or method definition and waits for the prompt
// that follows it ("[n] " inside a method, the session's prompt else).
void DefinitionLine(EngineWindow& session, const std::string& utf8, const QString& next) {
    session.Type(utf8);
    MRichEdit* text = session.window->Contents;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == next; }, WAIT_MS))
        << utf8;
}

}  // namespace

// A method of a class opened by its dotted name: its class's members and
// Class.member names coloured by what they are, the Attributes menu for
// its scope only, the fix putting the method back into its class with the
// attributes chosen; a member variable opens as rows, with all three
// attribute groups.
TEST_F(EditorSession, ClassMembersEditedAndFixed) {
    const QString prompt = "      ";
    for (const char* line : {"∇Shape {", "Width←3", "Rows←2 2⍴'abcd'"}) DefinitionLine(session, line, prompt);
    DefinitionLine(session, "∇R←Area", "[1] ");
    DefinitionLine(session, "R←Width×Shape.Width", "[2] ");
    DefinitionLine(session, "∇", prompt);
    DefinitionLine(session, "}", prompt);

    TAPLEditWin* editor = Open("Shape.Area");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectKind, EDIT_METHOD);
    EXPECT_TRUE(editor->isClassMember);
    EXPECT_EQ(editor->Contents->toPlainText(), "R←Area\nR←Width×Shape.Width");
    EXPECT_EQ(ColourOf(editor, 1, 8), ColourFromPreference(Prefs.values.syntax_class_color)) << "as opened";
    EXPECT_EQ(ColourOf(editor, 1, 14), ColourFromPreference(Prefs.values.syntax_property_color)) << "as opened";
    EXPECT_EQ(editor->GetTitle(), "Edit CLEAR WS: Shape.Area");
    EXPECT_EQ(editor->LineLabel(1), "[1]");
    EXPECT_EQ(ColourOf(editor, 0, 2), ColourFromPreference(Prefs.values.syntax_method_color)) << "its own name";
    EXPECT_EQ(ColourOf(editor, 1, 2), ColourFromPreference(Prefs.values.syntax_property_color)) << "a member";

    // A Class.member name: the class, then the member by the
    // interpreter's answer about it.
    ReplaceLine(editor, 1, "R←Width×Shape.Width+Shape.Nothing");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ColourOf(editor, 1, 26) == ColourFromPreference(Prefs.values.syntax_undefined_color); }, WAIT_MS));
    EXPECT_EQ(ColourOf(editor, 1, 8), ColourFromPreference(Prefs.values.syntax_class_color));
    EXPECT_EQ(ColourOf(editor, 1, 13), ColourFromPreference(Prefs.values.syntax_property_color)) << "the dot";
    EXPECT_EQ(ColourOf(editor, 1, 14), ColourFromPreference(Prefs.values.syntax_property_color));

    ReplaceLine(editor, 1, "R←Width×10");
    ASSERT_EQ(Fix(editor), 0);
    Run("(⎕NEW 'Shape').Area");
    EXPECT_EQ(LastOutput(), "30");

    // The scope alone for a method; Private is sent with the next fix.
    editor->AttributesMenuClick();
    EXPECT_TRUE(editor->ScopeItem->isEnabled());
    EXPECT_FALSE(editor->AccessItem->isEnabled());
    EXPECT_TRUE(editor->PublicItem->isChecked());
    editor->PrivateItem->trigger();
    EXPECT_TRUE(editor->attributesChanged);
    EXPECT_TRUE(editor->PrivateItem->isChecked());
    ASSERT_EQ(Fix(editor), 0);
    EXPECT_FALSE(editor->attributesChanged);
    Run("⎕MA 1 10⍴'Shape.Area'");
    EXPECT_EQ(LastOutput(), "1 0 0");
    editor->close();

    // A member variable: its rows, labels from 1, every attribute group.
    EditNameLater(*session.task, "Shape.Rows", EDIT_FUNCTION);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Editors().size() == 1; }, WAIT_MS));
    TAPLEditWin* rows = Editors()[0];
    EXPECT_EQ(rows->objectKind, EDIT_MEMBER_VARIABLE);
    EXPECT_EQ(rows->Contents->toPlainText(), "ab\ncd");
    EXPECT_EQ(rows->LineLabel(0), "1:");
    rows->AttributesMenuClick();
    EXPECT_TRUE(rows->AccessItem->isEnabled());
    EXPECT_TRUE(rows->StorageItem->isEnabled());
    rows->ReadOnlyItem->trigger();
    ReplaceLine(rows, 1, "cdef");
    ASSERT_EQ(Fix(rows), 0);
    Run("⍴Shape.Rows");
    EXPECT_EQ(LastOutput(), "2 4");
    Run("⎕MA 1 10⍴'Shape.Rows'");
    EXPECT_EQ(LastOutput(), "0 0 1");
}

// In a method's editor another member of its class is named by the class:
// the context menu edits Sh.Perim (an editor on the method, no new global
// function) and offers no Localize; a name that is no member still can
// be localised.
TEST_F(EditorSession, NameMenuQualifiesTheClassMembers) {
    const QString prompt = "      ";
    for (const char* line : {"∇Sh {", "Width←3"}) DefinitionLine(session, line, prompt);
    DefinitionLine(session, "∇R←Area", "[1] ");
    DefinitionLine(session, "R←Perim×Width+other", "[2] ");
    DefinitionLine(session, "∇", prompt);
    DefinitionLine(session, "∇R←Perim", "[1] ");
    DefinitionLine(session, "R←4", "[2] ");
    DefinitionLine(session, "∇", prompt);
    DefinitionLine(session, "}", prompt);

    TAPLEditWin* editor = Open("Sh.Area");
    ASSERT_NE(editor, nullptr);
    APLShellPopUp* menu = editor->PopUp;
    struct Case {
        int column;
        const char* caption;
        bool localise;
    } cases[] = {
        {3, "Edit 'Sh.Perim'", false},
        {9, "Edit 'Sh.Width'", false},
        {15, "Edit 'other'", true},
    };
    for (const Case& c : cases) {
        Analyse(editor, 1, c.column);
        EXPECT_EQ(menu->EditPopEditItem->text(), c.caption);
        EXPECT_TRUE(menu->EditPopEditItem->isEnabled()) << c.caption;
        EXPECT_EQ(menu->EditPopLocaliseItem->isEnabled(), c.localise) << c.caption;
    }

    Analyse(editor, 1, 3);
    menu->EditPopEditItem->trigger();
    TAPLEditWin* perim = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (TAPLEditWin* e : Editors())
                if (e != editor) perim = e;
            return perim != nullptr;
        },
        WAIT_MS));
    EXPECT_EQ(perim->objectName, "Sh.Perim");
    EXPECT_EQ(perim->objectKind, EDIT_METHOD);
    EXPECT_EQ(perim->Contents->toPlainText(), "R←Perim\nR←4");
}

// A name with delta keeps it in the title (the caption writes it as menus
// do), and Ctrl+W closes the function editor and the array editor alike:
// one action holds the key in each.
TEST_F(EditorSession, DeltaTitleAndCtrlWClosesEachEditor) {
    Run("⎕FX 'R←∆F' 'R←1'");
    Run("∆V←1 2 3");
    auto closes_by_ctrl_w = [](QMainWindow* window) {
        QPointer<QMainWindow> open(window);
        window->activateWindow();
        if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }, WAIT_MS)) return false;
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_W, Qt::ControlModifier);
        return QTest::qWaitFor([&] { return !open || !open->isVisible(); }, WAIT_MS);
    };
    TAPLEditWin* editor = Open("∆F");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTitle(), "Edit CLEAR WS: ∆F");
    EXPECT_EQ(editor->windowTitle(), "Edit CLEAR WS: ^F");
    EXPECT_TRUE(closes_by_ctrl_w(editor)) << "function editor";

    session.Type("⎕EDIT '∆V'");
    TAPLGeneralEditWin* array = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (TAPLShellWindow* w = session.task->shell->firstWindow; w && !array; w = w->nextWindow)
                array = qobject_cast<TAPLGeneralEditWin*>(w);
            return array && session.AtPrompt();
        },
        WAIT_MS));
    EXPECT_EQ(array->GetTitle(), "Edit CLEAR WS: ∆V");
    EXPECT_TRUE(closes_by_ctrl_w(array)) << "array editor";
}
