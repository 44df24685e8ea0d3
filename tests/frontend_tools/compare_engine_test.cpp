// The compare window bound to a real engine: two functions of the
// workspace compared side by side, a difference applied and unapplied,
// the list following edits of the destination; two texts with mixed line
// ends; a text whose last lines are missing from the destination.  With
// KOVA_COMPARE_PICTURE set, the window of the two functions is saved there.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "frontend/app/preferences.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/tools/compare_setup.h"
#include "frontend/tools/comparewin.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

// Upper limit in milliseconds for each engine wait. The waits end as soon as their condition
// holds, so the size of this number costs time only when something fails.
constexpr int WAIT_MS = 10000;

// Texts of the message boxes shown since the last clear, in order. The list is shared by all tests
// of the fixture and is compared as a whole, so it has to be emptied before a step whose boxes are
// checked.
QStringList boxes;
// Takes the place of the modal message box through editor_boxes.ask: it keeps the text and answers
// Ok at once, so a test does not hang waiting for a user.
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return QMessageBox::Ok;
}

// A difference cut down to its four numbers: first line and line count in the source, then the
// same in the destination. Lines count from 0, and a count of 0 marks the place where that side
// has no lines: {8, 0, 8, 1} is one destination line, number 8, that the source lacks.
struct Span {
    int ss, sc, ds, dc;
    bool operator==(const Span&) const = default;
};
// gtest finds this operator when an expectation fails and prints the numbers with it, rather than
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "(" << s.ss << "," << s.sc << "," << s.ds << "," << s.dc << ")";
}
// Returns a copy of the list as it stands now, so it has to be called again after an apply, an
// unapply or an edit.
std::vector<Span> Spans(const TAPLCompareWin& window) {
    std::vector<Span> spans;
    for (const Difference& d : window.Differences.items)
        spans.push_back({d.SourceStart, d.SourceCount, d.DestinationStart, d.DestinationCount});
    return spans;
}
// Reads the rows through the list's model, so it checks what the user sees rather than the
// Differences behind it.
QStringList ListTexts(const TAPLCompareWin& window) {
    QStringList texts;
    QAbstractItemModel* model = window.ListBox->model();
    for (int k = 0; k < model->rowCount(); ++k) texts << model->index(k, 0).data().toString();
    return texts;
}

// Gives each test its own engine session and destroys the compare windows the test registered. The
// usual course is to define items with Run, compare them with CompareItems and then look at the
// window returned.
class CompareSession : public ::testing::Test {
protected:
    // The engine window is checked first because the rest depends on it: when an assertion fails
    // here, gtest skips the test body but still calls TearDown. The box hook is in place before
    // the wait, so a box raised during start-up is recorded too.
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        boxes.clear();
        ASSERT_TRUE(WaitForPrompt());
    }
    // The windows go while the session they were created for still exists, since the fixture's
    // members are destroyed after this. Deferred deletions are normally carried out by an event
    // loop, so they are forced here by hand. The hook is removed last, which keeps a box raised
    // during the destruction from waiting for a user.
    void TearDown() override {
        for (TAPLCompareWin* window : windows) DestroyCompareWindow(window);
        windows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        editor_boxes.ask = nullptr;
    }
    // qWaitFor processes events between its checks, which lets the session make progress while the
    // test waits.
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // Waiting for the prompt after the line keeps the next line from being typed while this one
    // still runs. A failed assertion leaves this function only; the calling test is marked as
    // failed but goes on.
    void Run(const char* line) {
        session.Type(line);
        ASSERT_TRUE(WaitForPrompt()) << line;
    }
    // The window is registered at once, so TearDown destroys it even if the test stops early. When
    // a failed start has already released the window, the test must take the pointer out of the
    // list again, or it would be destroyed twice.
    TAPLCompareWin* NewWindow() {
        TAPLCompareWin* window = CreateCompareWindow(*session.task);
        windows.push_back(window);
        return window;
    }
    // Compares two items of the workspace and waits for the window.
    TAPLCompareWin* CompareItems(const char* source, const char* destination, int granularity) {
        TAPLCompareWin* window = NewWindow();
        window->Granularity = granularity;
        // -1 stands for no outcome yet. The result codes waited for are zero or greater, so the
        // wait below can tell that the callback has run.
        int result = -1;
        CompareWorkspaceItems(window, *session.task, source, destination, false,
                              [&result](int code) { result = code; });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result >= 0; }, WAIT_MS));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. The recorded boxes are added to the failure text, as
        // they usually tell why the comparison did not start.
        EXPECT_EQ(result, COMPARE_DONE) << boxes.join(" | ").toStdString();
        // Null tells the caller that there is no window to look at, so callers assert on it before
        // they use the result.
        return result == COMPARE_DONE ? window : nullptr;
    }
    static void TypeAt(MRichEdit* pane, int line, const QString& text) {
        pane->SetSel(pane->LineToChar(line) + pane->LineLength(line), 0);
        pane->ReplaceSel(text);
    }

    EngineWindow session;
    // Windows that TearDown has to destroy; the pointers must still be valid then.
    std::vector<TAPLCompareWin*> windows;
};

TEST_F(CompareSession, TwoFunctionsApplyUnapplyAndEdits) {
    Run("⎕FX 'Z←F R' 'Z←R+1' 'Z←Z×2' 'Z←Z-3' 'Z←Z÷4' 'Z←Z+5' 'Z←Z-6' 'Z←Z×7'");
    Run("⎕FX 'Z←G R' 'Z←R+1' 'Z←Z×9' 'Z←Z-3' 'Z←Z÷4' 'Z←Z+5' 'Z←Z-6' 'Z←Z×7' 'Z←Z+8'");
    TAPLCompareWin* window = CompareItems("F", "G", 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Source->GetLine(2, 80), "Z←Z×2");
    EXPECT_EQ(Spans(*window), (std::vector<Span>{{0, 1, 0, 1}, {2, 1, 2, 1}, {8, 0, 8, 1}}));
    EXPECT_EQ(ListTexts(*window),
              (QStringList{"Nonmatching lines", "Nonmatching lines", "Lines inserted in destination"}));
    EXPECT_EQ(window->LabelDifferenceCount->text(), "3 Differences: 0 Applied, 3 Unapplied");
    // The first difference is selected without any action by the user, and the two buttons follow
    // the selected difference: it is unapplied, so it can be applied but not unapplied.
    EXPECT_EQ(window->ListBox->currentIndex().row(), 0);
    EXPECT_TRUE(window->ButtonApply->isEnabled());
    EXPECT_FALSE(window->ButtonUnapply->isEnabled());
    // The second difference is selected for the picture, and the first one again afterwards, so
    // the checks below start from the same state whether or not a picture is taken.
    if (const char* picture = std::getenv("KOVA_COMPARE_PICTURE")) {
        window->resize(900, 520);
        window->ListBox->setCurrentIndex(window->ListBox->model()->index(1, 0));
        QTest::qWait(50);
        window->grab().save(picture);
        window->ListBox->setCurrentIndex(window->ListBox->model()->index(0, 0));
    }
    // The destination before any change. Unapplying is checked against the whole text, which would
    // also reveal damage outside the lines concerned.
    const QString original = window->Contents->GetText();

    // A changed line: applied, then put back.
    window->ListBox->setCurrentIndex(window->ListBox->model()->index(1, 0));
    window->ButtonApply->click();
    EXPECT_EQ(window->Contents->GetLine(2, 80), "Z←Z×2");
    EXPECT_EQ(window->LabelDifferenceCount->text(), "3 Differences: 1 Applied, 2 Unapplied");
    EXPECT_FALSE(window->ButtonApply->isEnabled());
    EXPECT_TRUE(window->ButtonUnapply->isEnabled());
    window->ButtonUnapply->click();
    EXPECT_EQ(window->Contents->GetText(), original);
    EXPECT_FALSE(window->Differences.items[1].Applied);

    // Lines the source lacks at the end: removed, then brought back.
    window->ListBox->setCurrentIndex(window->ListBox->model()->index(2, 0));
    window->ButtonApply->click();
    EXPECT_EQ(window->Contents->GetLineCount(), 8);
    EXPECT_EQ(Spans(*window)[2], (Span{8, 0, 8, 0}));
    window->ButtonUnapply->click();
    EXPECT_EQ(window->Contents->GetText(), original);
    EXPECT_EQ(Spans(*window), (std::vector<Span>{{0, 1, 0, 1}, {2, 1, 2, 1}, {8, 0, 8, 1}}));

    // Typing on a matching line makes one nonmatching line of it; typing
    // inside a difference adds nothing.
    TypeAt(window->Contents, 5, "0");
    EXPECT_EQ(Spans(*window), (std::vector<Span>{{0, 1, 0, 1}, {2, 1, 2, 1}, {5, 1, 5, 1}, {8, 0, 8, 1}}));
    // The new entry is put in at its place by line number, ahead of the insertion at the end, and
    // not added to the bottom of the list.
    EXPECT_EQ(ListTexts(*window)[2], "Nonmatching lines");
    TypeAt(window->Contents, 2, "0");
    EXPECT_EQ(window->Differences.items.size(), 4u);
    // Enter at the end of a matching line adds a destination line after
    // it and moves the later differences down.
    TypeAt(window->Contents, 6, "\n");
    EXPECT_EQ(Spans(*window),
              (std::vector<Span>{{0, 1, 0, 1}, {2, 1, 2, 1}, {5, 1, 5, 1}, {7, 0, 7, 1}, {8, 0, 9, 1}}));
    EXPECT_EQ(window->LabelDifferenceCount->text(), "5 Differences: 0 Applied, 5 Unapplied");
    window->SetModified(false);
}

TEST_F(CompareSession, IdenticalFunctionsAndMissingOnes) {
    Run("⎕FX 'Z←H R' 'Z←R' '⍝ same'");
    Run("⎕FX 'Z←H2 R' 'Z←R' '⍝ same'");
    TAPLCompareWin* window = CompareItems("H", "H", 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->LabelDifferenceCount->text(), "0 Differences: 0 Applied, 0 Unapplied");
    // With an empty list there is no selected difference that could be applied.
    EXPECT_FALSE(window->ButtonApply->isEnabled());

    TAPLCompareWin* missing = NewWindow();
    int result = -1;
    QPointer<TAPLCompareWin> guard(missing);
    CompareWorkspaceItems(missing, *session.task, "NOSUCHFN", "H", false, [&result](int code) { result = code; });
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result >= 0; }, WAIT_MS));
    EXPECT_EQ(result, COMPARE_NO_ITEM);
    // Comparing the whole list also shows that the failed start raised one box and no second one.
    EXPECT_EQ(boxes, QStringList{"Function NOSUCHFN not found"});
    windows.pop_back();  // released by the failed start
}

// Items of other kinds are refused with the message for their side; two
// members whose attributes differ are compared after a warning.
TEST_F(CompareSession, ItemKindsAndMemberAttributes) {
    // The class takes several lines, each typed at its own prompt. Judging by the attributes
    // expected below, V from the header is private, W is public, and S in its own braces is
    // class-wide.
    for (const char* line :
         {"⎕FX 'Z←H R' 'Z←R'", "NUM←1 2 3", "TXT←2 2⍴'ab'", "∇Pt V {", "V←2 2⍴'ab'", "W←2 2⍴'ab'", "{S←2 2⍴'ac'}", "}"})
        Run(line);
    // textVariables chooses what the names may stand for: functions when false, character
    // variables when true. The numeric NUM is refused both ways, but with a different message for
    // each.
    struct Case {
        const char* source;
        const char* destination;
        bool textVariables;
        int result;
        const char* box;
    } cases[] = {
        {"Pt", "H", false, COMPARE_NO_ITEM, "Could not compare Pt - Item is of wrong type"},
        {"H", "Pt", false, COMPARE_NO_ITEM, "Could not compare Pt - Item is of wrong type"},
        {"NUM", "H", false, COMPARE_NO_ITEM, "Could not open NUM - invalid name or locked function"},
        {"NUM", "TXT", true, COMPARE_NO_ITEM, "Could not open NUM - invalid name or item is of wrong type"},
        {"TXT", "NUM", true, COMPARE_NO_ITEM, "Could not open NUM - invalid name or item is of wrong type"},
        {"Pt.V", "Pt.W", true, COMPARE_DONE,
         "Member attributes differ.\r\n\r\nSource is private read/write instance variable\r\n"
         "Destination is public read/write instance variable"},
        {"Pt.W", "Pt.S", true, COMPARE_DONE,
         "Member attributes differ.\r\n\r\nSource is public read/write instance variable\r\n"
         "Destination is public read/write class-wide variable"},
    };
    // The pairs share one session, and each gets a new window and an empty box list, so a box left
    // from one pair cannot satisfy the next.
    for (const Case& c : cases) {
        boxes.clear();
        TAPLCompareWin* window = NewWindow();
        int result = -1;
        CompareWorkspaceItems(window, *session.task, c.source, c.destination, c.textVariables,
                              [&result](int code) { result = code; });
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result >= 0; }, WAIT_MS)) << c.source;
        EXPECT_EQ(result, c.result) << c.source << " " << c.destination;
        EXPECT_EQ(boxes, QStringList{c.box}) << c.source << " " << c.destination;
        // A refused pair has already lost its window, so its pointer is dropped. A compared pair
        // keeps its window in the list for TearDown, even when there was a warning.
        if (result != COMPARE_DONE)
            windows.pop_back();  // released by the failed start
        else
            window->SetModified(false);
    }
}

TEST_F(CompareSession, TextsWithMixedLineEndsAndAnInsertionAtTheEnd) {
    TAPLCompareWin* window = NewWindow();
    window->SetSourceText("a.txt", "a\r\nb\r\nc\r\nd", COMPARE_TEXT_FILE);
    window->SetDestinationText("b.txt", "a\r\nB\nc", COMPARE_TEXT_FILE);
    // The source uses \r\n throughout, so the one box comes from the destination, where \r\n and a
    // bare \n are mixed.
    EXPECT_EQ(boxes, QStringList{"Line endings are inconsistent"});
    EXPECT_EQ(window->LineEnd, "\r\n");
    window->Granularity = 0;
    // Texts set directly need no engine, so RunComparison returns its result at once instead of
    // through a callback. The differences reach the list with ShowResults, and granularity has to
    // be set before the run.
    ASSERT_EQ(window->RunComparison(), COMPARE_DONE);
    window->ShowResults();
    EXPECT_EQ(Spans(*window), (std::vector<Span>{{1, 1, 1, 1}, {3, 1, 3, 0}}));
    // The missing last line goes in after a new line end, and comes out
    // with it again.
    window->ListBox->setCurrentIndex(window->ListBox->model()->index(1, 0));
    window->ButtonApply->click();
    EXPECT_EQ(window->Contents->GetText(), "a\nB\nc\nd");
    window->ButtonUnapply->click();
    EXPECT_EQ(window->Contents->GetText(), "a\nB\nc");
    window->ListBox->setCurrentIndex(window->ListBox->model()->index(0, 0));
    window->ButtonApply->click();
    // Only b takes the place of B. The line d, unapplied just before, stays out, so the two
    // differences are applied independently of each other.
    EXPECT_EQ(window->Contents->GetText(), "a\nb\nc");
    window->SetModified(false);
}

// The colour the source pane gives the character at a position of a line.
QColor SourceColour(const TAPLCompareWin& window, int line, int position) {
    // Syntax colours are kept as extra formats in the layout of each block and not in the
    // document's own character formats, so they have to be read from there.
    QTextBlock block = window.Source->document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (position >= range.start && position < range.start + range.length) return range.format.foreground().color();
    // A position without a colour gives an invalid QColor, which is equal to no valid class
    // colour, so missing colouring makes the checks fail.
    return {};
}

TEST_F(CompareSession, SourcePaneColouredAsTheEditorsColour) {
    // Preferences are global to the program. They are kept here and put back at the end so the
    // colours do not carry over into other tests.
    const auto saved = Prefs.values;
    Prefs.values.syntax_color_on = true;
    // The three classes get three different colours; with equal ones, a name put into the wrong
    // class would go unnoticed.
    Prefs.values.syntax_localvar_color = 0x008000;
    Prefs.values.syntax_argument_color = 0x800080;
    Prefs.values.syntax_result_color = 0x0000C0;
    Run("⎕FX 'Z←K R;T' 'T←R+1' 'Z←T×2'");
    Run("⎕FX 'Z←K2 R;T' 'T←R+1' 'Z←T×3'");
    TAPLCompareWin* window = CompareItems("K", "K2", 1);
    ASSERT_NE(window, nullptr);
    // "T←R+1": a local, then the argument; "Z←T×2": the result.
    EXPECT_EQ(SourceColour(*window, 1, 0), SyntaxClassColour(SC_LOCAL_VAR));
    // Position 2 of "T←R+1" is R: T is at 0 and the arrow at 1.
    EXPECT_EQ(SourceColour(*window, 1, 2), SyntaxClassColour(SC_ARGUMENT));
    EXPECT_EQ(SourceColour(*window, 2, 0), SyntaxClassColour(SC_RESULT));
    if (const char* picture = std::getenv("KOVA_COMPARE_COLOUR_PICTURE")) {
        window->resize(900, 420);
        QTest::qWait(100);
        window->grab().save(picture);
    }
    // A text file is shown as it is.
    TAPLCompareWin* files = NewWindow();
    files->SetSourceText("a.txt", "Z←R+1", COMPARE_TEXT_FILE);
    // The text would be coloured as a line of a function, so the absence of formats shows that the
    // kind given to SetSourceText decides.
    EXPECT_TRUE(files->Source->document()->firstBlock().layout()->formats().isEmpty());
    Prefs.values = saved;
}

TEST_F(CompareSession, EditCommandsActOnThePaneWithTheFocus) {
    Run("⎕FX 'Z←M R' 'Z←R+1' 'Z←Z×2'");
    Run("⎕FX 'Z←M2 R' 'Z←R+1' 'Z←Z×3'");
    TAPLCompareWin* window = CompareItems("M", "M2", 1);
    ASSERT_NE(window, nullptr);

    window->Source->setFocus();
    // The edit commands act on whatever TextControl returns, so the test stops here if the focus
    // did not arrive; the later checks would concern the wrong pane.
    ASSERT_EQ(window->TextControl(), window->Source);
    // The enabled states and the caption of Find are brought up to date by this call, so it is
    // repeated after a change of selection or focus before they are checked.
    window->EditMenuClick();
    EXPECT_EQ(window->EditFindItem->text(), "&Find...");
    // The source pane cannot be edited, so the items that change text are off. Copy is off for
    // another reason, the lack of a selection, and comes on below after Select All.
    for (QAction* item : {window->EditUndoItem, window->EditCutItem, window->EditPasteItem, window->EditDeleteItem,
                          window->EditCopyItem, window->EditReplaceItem})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(window->EditSelectAllItem->isEnabled());
    EXPECT_TRUE(window->EditFindItem->isEnabled());
    window->EditSelectAllItem->trigger();
    EXPECT_EQ(window->Source->SelLength(), window->Source->TextLength());
    EXPECT_EQ(window->Contents->SelLength(), 0);
    window->EditMenuClick();
    EXPECT_TRUE(window->EditCopyItem->isEnabled());
    EXPECT_TRUE(window->EditCopyUniItem->isEnabled());
    window->EditCopyItem->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), window->Source->GetSelText());

    // Find looks in the source: "Z×2" is not in the destination.
    FindDialog()->EditFind->setText("Z×2");
    // Removes the selection left by Select All, so that the text selected afterwards can only come
    // from the search.
    window->Source->SetSel(0, 0);
    window->EditFindNextItemClick();
    EXPECT_EQ(window->Source->GetSelText(), "Z×2");
    EXPECT_EQ(window->Contents->SelLength(), 0);

    window->Contents->setFocus();
    ASSERT_EQ(window->TextControl(), window->Contents);
    window->EditMenuClick();
    EXPECT_EQ(window->EditFindItem->text(), "&Find/Change...");
    EXPECT_TRUE(window->EditPasteItem->isEnabled()) << "the clipboard holds text";
    window->EditSelectAllItem->trigger();
    EXPECT_EQ(window->Contents->SelLength(), window->Contents->TextLength());
    // "Z×3" occurs in M2 but not in M, so finding it shows that the search followed the focus to
    // the destination.
    FindDialog()->EditFind->setText("Z×3");
    window->Contents->SetSel(0, 0);
    window->EditFindNextItemClick();
    EXPECT_EQ(window->Contents->GetSelText(), "Z×3");
}

// The file is opened without the Text flag, so line ends reach the disk exactly as given. It is
// closed when the function returns, which makes the bytes ready for the comparison that follows.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(CompareSession, TextFilesAndBinaryFiles) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt"), nul = dir.filePath("nul.bin"),
                  nul2 = dir.filePath("nul2.bin"), longer = dir.filePath("longer.bin");
    WriteBytes(a, "a\nb\nc\n");
    WriteBytes(b, "a\nB\nc\nd\n");
    // The length is given because the constructor would otherwise stop at the zero byte and leave
    // just "x".
    WriteBytes(nul, QByteArray("x\0y", 3));
    WriteBytes(nul2, QByteArray("x\0y", 3));
    WriteBytes(longer, QByteArray("x\0yz", 4));

    TAPLCompareWin* window = NewWindow();
    window->Granularity = 0;
    ASSERT_EQ(CompareTextFiles(window, a, b), COMPARE_DONE);
    EXPECT_EQ(Spans(*window), (std::vector<Span>{{1, 1, 1, 1}, {3, 0, 3, 1}}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // Files holding binary bytes are only compared byte for byte.
    struct {
        QString source, destination;
        const char* box;
    } binary[] = {{nul, nul2, "Binary files match"},
                  {nul, longer, "Binary files are different"},
                  {a, nul, "Binary files are different"}};
    for (const auto& c : binary) {
        boxes.clear();
        TAPLCompareWin* other = NewWindow();
        // Binary pairs return the same code whether they match or not, and an unreadable file
        // returns it too, so the outcome is told by the box alone. The window is not released
        // here, unlike after a refused workspace item, and stays registered.
        EXPECT_EQ(CompareTextFiles(other, c.source, c.destination), COMPARE_NO_MEMORY);
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_EQ(other->Differences.items.size(), 0u);
    }
    boxes.clear();
    EXPECT_EQ(CompareTextFiles(NewWindow(), dir.filePath("missing.txt"), a), COMPARE_NO_MEMORY);
    ASSERT_EQ(boxes.size(), 1);
    // Only the beginning is compared; the reason that follows the blank line is left open.
    EXPECT_TRUE(boxes[0].startsWith("Could not open file " + dir.filePath("missing.txt") + "\r\n\r\n"));
    window->SetModified(false);
}

TEST_F(CompareSession, WrittenTextTakesTheGivenLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    ASSERT_EQ(WriteTextToFile(nullptr, path, "a\r\nb\rc\nd\n", "\r\n"), COMPARE_DONE);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each of the three kinds of line end becomes one \r\n. The \r\n after a has to be taken as a
    // unit, or it would come out as two line ends.
    EXPECT_EQ(file.readAll(), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(WriteTextToFile(nullptr, dir.filePath("no/such/dir/x.txt"), "a", "\n"), COMPARE_NO_MEMORY);
}

TEST_F(CompareSession, SetupDialogEnablesCompareAndStartsIt) {
    Run("⎕FX 'Z←P R' 'Z←R' 'Z←Z+1'");
    Run("⎕FX 'Z←Q R' 'Z←R' 'Z←Z+2'");
    TAPLCompareSetupDialog dialog;
    dialog.ShowForShell(session.task);
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    dialog.EditSourceFunction->setText("P");
    // No function p is defined above, yet Compare becomes available: the button depends on the
    // texts of the fields and not on the workspace.
    dialog.EditDestinationFunction->setText("p");
    EXPECT_TRUE(dialog.OKBtn->isEnabled()) << "names differing by case are two functions";
    dialog.PageControl1->setCurrentIndex(PAGE_TEXT_FILES);
    dialog.EditSourceFile->setText("/tmp/A.txt");
    // The blanks around the name are left out of account too, otherwise the two names would count
    // as different.
    dialog.EditDestinationFile->setText(" /tmp/a.txt ");
    EXPECT_FALSE(dialog.OKBtn->isEnabled()) << "file names differing by case are one file";

    // The page shown decides which fields count, so the equal file names no longer hold Compare
    // back.
    dialog.PageControl1->setCurrentIndex(PAGE_FUNCTIONS);
    dialog.EditDestinationFunction->setText("Q");
    dialog.OKBtn->click();
    TAPLCompareWin* window = nullptr;
    // The dialog creates the window itself and returns no pointer, so it is looked for among the
    // windows of the task's shell. The cast gives null for windows of other kinds, and waiting for
    // ResultsShown avoids reading a list that is not filled yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&window, this] {
            for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
                if ((window = qobject_cast<TAPLCompareWin*>(w)) && window->ResultsShown) return true;
            return false;
        },
        WAIT_MS));
    // The window did not come from NewWindow, so it has to be registered here for TearDown to
    // destroy it.
    windows.push_back(window);
    EXPECT_EQ(window->Granularity, 2) << "the list's third choice";
    EXPECT_EQ(Spans(*window), (std::vector<Span>{{0, 3, 0, 3}})) << "one matching line between: joined";

    // Another task's shell empties the item fields; the file fields stay.
    dialog.ShowForShell(nullptr);
    EXPECT_TRUE(dialog.EditSourceFunction->text().isEmpty());
    EXPECT_EQ(dialog.EditSourceFile->text(), "/tmp/A.txt");
}

// Files dropped on the workspace and file fields: the first one's name
// goes in and Compare follows it; a drop of text that names no file is
// left to the field, and the item fields take no files.
TEST(CompareSetup, DroppedFilesFillTheFileFields) {
    // No engine is needed here, but widgets cannot be created without an application object, so
    // this call must precede the dialog.
    engine_window::offscreen_application();
    TAPLCompareSetupDialog dialog;
    // Sends a field the drag and then the drop, and returns whether the drag was accepted. The
    // drop is sent even after a refusal, so the field's text can be checked in both cases. Both
    // events point to the same data object, which has to live until the second has been handled.
    auto drop = [](QLineEdit* field, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &dropped);
        return accepted;
    };
    const QUrl first = QUrl::fromLocalFile("/tmp/first.txt"), second = QUrl::fromLocalFile("/tmp/second.txt");
    struct Case {
        QLineEdit* field;
        QList<QUrl> urls;
        QString expected;
    } cases[] = {
        {dialog.EditSourceFile, {first, second}, "/tmp/first.txt"},
        {dialog.EditDestinationFile, {second}, "/tmp/second.txt"},
        {dialog.EditSourceWorkspace, {QUrl::fromLocalFile("/tmp/saved.aws")}, "/tmp/saved.aws"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(drop(c.field, c.urls)) << c.expected.toStdString();
        EXPECT_EQ(c.field->text(), c.expected);
    }
    dialog.PageControl1->setCurrentIndex(PAGE_TEXT_FILES);
    // The two file fields were filled by drops alone, so this shows that a dropped name updates
    // the button just as a typed one does.
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_FALSE(drop(dialog.EditSourceFunction, {first}));
    EXPECT_TRUE(dialog.EditSourceFunction->text().isEmpty());
}

}  // namespace
