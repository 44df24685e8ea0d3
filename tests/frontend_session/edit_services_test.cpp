// Editing in the text windows with real widgets offscreen: the undo chain
// and its coalescing and trimming, the Edit menu's enabling, the keys the
// control must not act on, clipboard text, find and replace with the one
// find dialog, the syntax scanner and the font-size items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "frontend/app/key_translation.h"
#include "frontend/app/preferences.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/session/text_undo.h"
#include "tests/frontend/quiet_task.h"
#include "tests/frontend_app/qt_test_support.h"

using namespace kovawin;

namespace {

// The process's one application, made by whichever test comes first.
QApplication& application() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static. As locals they would be gone when this function returns and the application would
    // read dead storage.
    static int argc = 1;
    static char name[] = "kova_edit_services_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. If something else linked into the test program
    // has already made one, it is reused instead of constructing a second.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    // The static initializer runs on the first call only. The object is deliberately held by
    // pointer and not deleted, so it outlasts the widgets of each test.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A text window of a shell with a task, recording undo as the editors do.
class TextWindow : public ::testing::Test {
public:
    // The application must exist before the first widget is made. The preferences and the find
    // dialog are shared by the whole process, so each test sets the defaults again and points the
    // dialog at its own window.
    void SetUp() override {
        application();
        SetPreferenceDefaults();
        shell = new ::APLShell(&task);
        shell->Link();
        window = new TAPLShellText;
        window->WindowKind = KIND_FUNCTION_EDITOR;
        shell->AddWindow(window);
        window->SetUndoEnabled(true);
        window->show();
        text()->setFocus();
        FindDialog()->SetTarget(window);
    }
    void TearDown() override {
        // Teardown runs opposite to SetUp: the window goes first, then the shell leaves its list
        // and is deleted. The task is a member of the fixture, so it is destroyed after this and
        // the shell's pointer to it stays valid throughout.
        delete window;
        shell->Unlink();
        delete shell;
    }
    MRichEdit* text() const { return window->Contents; }
    QString shown() const { return text()->GetText(); }
    // Sends one press and release per character with no key code, so the control can go only by
    // the event's text. Separate events matter: the undo tests check that "abc" sent as three
    // changes is joined into one step.
    void type(const QString& s) {
        for (QChar c : s)
            QTest::sendKeyEvent(QTest::KeyAction::Click, text(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // The opposite of type(): the event has a key code and modifiers but empty text, as for
    // Backspace, Delete or a shortcut.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::sendKeyEvent(QTest::KeyAction::Click, text(), k, QString(), m);
    }
    // Sets the starting text and empties the undo chain afterwards, so loading the text is not
    // itself a step. Tests that count steps or check CanUndo() depend on starting from an empty
    // chain.
    void set_text(const QString& s) {
        text()->SetText(s);
        window->ClearUndo();
    }

    QuietTask task;
    ::APLShell* shell = nullptr;
    TAPLShellText* window = nullptr;
};

}  // namespace

// Each case edits a text and then undoes step by step: the texts after
// each Undo.
TEST_F(TextWindow, UndoTakesBackRunsOfTypingAndDeletingAsOneStep) {
    struct Case {
        const char* name;
        const char* start;
        // The edit receives the fixture by reference. This needs the fixture's helpers to be
        // public, because a test class derived from it may not reach protected members through a
        // TextWindow&.
        std::function<void(TextWindow&)> edit;
        // One entry for each expected step, so the length of the list matters too: after the last
        // entry nothing may be left to undo.
        std::vector<const char*> after_each_undo;
    } cases[] = {
        {"typing abc", "x", [](TextWindow& t) { t.text()->SetSel(1, 0); t.type("abc"); }, {"x"}},
        {"ab at the end, then c at the start", "x",
         [](TextWindow& t) {
             // SetSel takes a start and a length, so (1, 0) is a caret after the x. The text grows
             // to "xab", then the caret jumps to 0 and it becomes "cxab". The jump ends the run,
             // so undo goes back in two steps.
             t.text()->SetSel(1, 0);
             t.type("ab");
             t.text()->SetSel(0, 0);
             t.type("c");
         },
         {"xab", "x"}},
        {"three backspaces", "abcdef",
         [](TextWindow& t) {
             // Each Backspace removes the character before the caret, so the changes sit at 5, 4
             // and 3 and leave "abc". Joining them means recognising positions that move
             // downwards.
             t.text()->SetSel(6, 0);
             for (int i = 0; i < 3; ++i) t.key(Qt::Key_Backspace);
         },
         {"abcdef"}},
        {"three deletes", "abcdef",
         [](TextWindow& t) {
             // Delete keeps the caret at 1 while b, c and d are removed, leaving "aef". Here the
             // joined changes share one position, unlike those of Backspace.
             t.text()->SetSel(1, 0);
             for (int i = 0; i < 3; ++i) t.key(Qt::Key_Delete);
         },
         {"abcdef"}},
        {"typing after deleting", "abcd",
         [](TextWindow& t) {
             // "abcd" shrinks to "ab" and grows to "abXY". Typing does not join the deletion
             // though it starts exactly where that ended, so the first undo gives "ab" and the
             // second "abcd".
             t.text()->SetSel(4, 0);
             t.key(Qt::Key_Backspace);
             t.key(Qt::Key_Backspace);
             t.type("XY");
         },
         {"ab", "abcd"}},
        {"a replaced selection is a change of its own", "hello world",
         [](TextWindow& t) {
             t.text()->SetSel(0, 5);
             t.type("HI");
         },
         {"hello world"}},  // the typed I continues the replacement before it
        {"a line end typed", "ab",
         [](TextWindow& t) {
             t.text()->SetSel(1, 0);
             t.key(Qt::Key_Return);
         },
         {"ab"}},
    };
    for (const Case& c : cases) {
        set_text(c.start);
        c.edit(*this);
        for (const char* expected : c.after_each_undo) {
            // An ASSERT leaves the whole test, so a chain that is too short stops here instead of
            // undoing on an empty chain.
            ASSERT_TRUE(window->CanUndo()) << c.name;
            window->EditUndoItemClick();
            EXPECT_EQ(shown(), QString::fromUtf8(expected)) << c.name;
        }
        EXPECT_FALSE(window->CanUndo()) << c.name;
    }
}

TEST_F(TextWindow, UndoOfAPasteRemovesItAndRestoresTheSelection) {
    set_text("one two three");
    // The selected "two" is replaced by four characters, since CR LF has to arrive as a single
    // line end. Undo must then remove four characters, not five, and bring back both the word and
    // its selection at 4 with length 3.
    QApplication::clipboard()->setText("⍴⍳\r\n3");
    text()->SetSel(4, 3);
    window->EditPasteItemClick();
    EXPECT_EQ(shown(), "one ⍴⍳\n3 three");
    window->EditUndoItemClick();
    EXPECT_EQ(shown(), "one two three");
    EXPECT_EQ(text()->SelStart(), 4);
    EXPECT_EQ(text()->SelLength(), 3);
}

// Trimmed in steps of 500: 1,001 changes stay; the 1,002nd frees all
// older than the 501st.
TEST_F(TextWindow, TheChainIsTrimmedInStepsOfFiveHundred) {
    for (int changes : {1001, 1002}) {
        set_text("");
        for (int i = 0; i < changes; ++i) {
            text()->SetSel(0, 0);  // each at the start: no record continues another
            text()->ReplaceSel(i % 2 ? "ab" : "cd");
        }
        // After 1,002 changes the records 1 to 500 are freed and 501 to 1,002 remain, which makes
        // 502. With 1,001 changes nothing has been freed yet.
        EXPECT_EQ(window->Undo()->Count(), changes == 1001 ? 1001 : 502) << changes;
    }
}

TEST_F(TextWindow, NothingIsRecordedReadOnlyOrWithoutATask) {
    set_text("abc");
    text()->setReadOnly(true);
    text()->SetSel(0, 1);
    text()->ReplaceSel("x");
    EXPECT_FALSE(window->CanUndo());
    // The clipboard has text and a character is selected, so Cut, Paste and Delete have what they
    // need and can be disabled only because the text is read-only. Copy changes nothing and stays
    // enabled.
    QApplication::clipboard()->setText("x");
    text()->SetSel(0, 1);
    window->EditMenuClick();
    for (QAction* item : {window->EditUndoItem, window->EditCutItem, window->EditPasteItem, window->EditDeleteItem})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(window->EditCopyItem->isEnabled());
    text()->setReadOnly(false);

    // Taking the window out of the shell leaves it without a task while it is still shown and
    // editable, so the typed q must go unrecorded. The window is added again afterwards so that
    // TearDown finds what SetUp built.
    shell->RemoveWindow(window);
    type("q");
    EXPECT_FALSE(window->CanUndo());
    shell->AddWindow(window);
}

TEST_F(TextWindow, EditMenuEnablesByTheSelectionAndTheSearchText) {
    set_text("abc");
    // The find dialog outlives each test, so a search text left by an earlier one would enable
    // Find Next here.
    FindDialog()->EditFind->clear();
    text()->SetSel(1, 0);
    window->EditMenuClick();
    EXPECT_FALSE(window->EditCutItem->isEnabled());
    EXPECT_FALSE(window->EditCopyUniItem->isEnabled());
    EXPECT_FALSE(window->EditFindSelectionItem->isEnabled());
    EXPECT_FALSE(window->EditFindNextItem->isEnabled());
    EXPECT_FALSE(window->EditUndoItem->isEnabled());
    EXPECT_TRUE(window->EditSelectAllItem->isEnabled());
    // Typing makes an undo record and turns the text into "axbc". With the selection and the
    // search text that follow, each item checked in the second half has its condition met.
    type("x");
    text()->SetSel(0, 2);
    FindDialog()->EditFind->setText("a");
    window->EditMenuClick();
    for (QAction* item : {window->EditUndoItem, window->EditCutItem, window->EditCopyUniItem,
                          window->EditFindSelectionItem, window->EditFindNextItem, window->EditReplaceItem})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    // Only the window kind changes here. The undo record is still there, so this shows that the
    // kind alone can disable Undo.
    window->WindowKind = KIND_SEARCH_RESULTS;
    window->EditMenuClick();
    EXPECT_FALSE(window->EditUndoItem->isEnabled());
}

TEST_F(TextWindow, CtrlRAndShiftInsertDoNothing) {
    set_text("abc");
    // Qt text controls take Shift+Insert as paste. With "zzz" on the clipboard and the caret at
    // the end, a key that got through would show as "abczzz".
    QApplication::clipboard()->setText("zzz");
    text()->SetSel(3, 0);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(shown(), "abc");
}

// Copy as Unicode gives the APL characters; pasting drops a byte-order
// mark, makes each CR LF one line end and takes a Greek look-alike as the
// APL character.
TEST_F(TextWindow, ClipboardTextBothWays) {
    set_text("x←⍴⍳3");
    text()->SetSel(2, 3);
    window->EditCopyUniItemClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "⍴⍳3");
    EXPECT_EQ(GetUnicodeFromClipboard(), "⍴⍳3");
    QApplication::clipboard()->setText(QString::fromUtf8("\xEF\xBB\xBF" "ρι4\r\nA"));
    EXPECT_FALSE(GetUnicodeFromClipboard().startsWith(QChar(0xFEFF)));
    text()->SetSel(2, 3);
    // The pasted text replaces "⍴⍳3". Greek rho and iota, which are different code points from the
    // APL characters, must come out as ⍴ and ⍳, and CR LF as one line end.
    window->EditPasteUniItemClick();
    EXPECT_EQ(shown(), "x←⍴⍳4\nA");
    EXPECT_FALSE(ClipboardHasArrayData());
}

// Whole words by the APL name rule.
TEST(FindText, WholeWordRule) {
    application();
    struct Case {
        const char* text;
        const char* find;
        // The offset of the hit, or -1 for none. A hit needs a boundary on both sides: ¯, _, ∆ and
        // digits continue a name, so "x" is not found in "x¯2". The quad is a boundary before
        // "IO", which is found at 1 in "⎕IO←0", but "⎕IO" directly after A is not a hit.
        int expected;
    } cases[] = {
        {"x←rho y", "rho", 2}, {"rhox", "rho", -1},   {"xrho", "rho", -1}, {"(x)", "x", 1},
        {"x¯2", "x", -1},      {"⎕IO←0", "IO", 1},    {"⎕IO←1", "⎕IO", 0}, {"A⎕IO", "⎕IO", -1},
        {"a_b a", "a", 4},     {"∆x x", "x", 3},      {"x1 x", "x", 3},    {"", "x", -1},
    };
    for (const Case& c : cases) {
        int length = 0;
        // After the start offset the flags are up, case-sensitive, whole word and wrap. The last
        // argument receives the length of the hit, which these cases do not check.
        EXPECT_EQ(SearchText(QString::fromUtf8(c.text), QString::fromUtf8(c.find), 0, false, true, true, false,
                             nullptr, length),
                  c.expected)
            << c.text << " / " << c.find;
    }
}

TEST(FindText, CaseDirectionAndWrap) {
    application();
    struct Case {
        const char* text;
        const char* find;
        // Downwards a hit may begin at the start offset itself: "abab" from 2 gives 2. Upwards
        // from 1 it gives 0. With wrap, "..ab" upwards from 1 finds nothing before the caret and
        // continues from the end to 2.
        int start;
        // Ignoring case does not cover accented letters: "éa" searched from 1 in "éa Éa" gives -1,
        // although "Éa" stands at 3.
        bool up, caseSensitive, wrap;
        int expected;
    } cases[] = {
        {"xx abc", "ABC", 0, false, false, false, 3},   {"AbC", "abc", 0, false, false, false, 0},
        {"abc", "ABC", 0, false, true, false, -1},      {"éa Éa", "éa", 1, false, false, false, -1},
        {"abab", "ab", 2, false, false, false, 2},      {"abab", "ab", 1, true, false, false, 0},
        {"ab..", "ab", 2, false, false, true, 0},       {"ab..", "ab", 2, false, false, false, -1},
        {"..ab", "ab", 1, true, false, true, 2},        {"abc", "abc", 3, false, false, true, 0},
    };
    for (const Case& c : cases) {
        int length = 0;
        EXPECT_EQ(SearchText(QString::fromUtf8(c.text), QString::fromUtf8(c.find), c.start, c.up, c.caseSensitive,
                             false, c.wrap, nullptr, length),
                  c.expected)
            << c.text << " / " << c.find << " from " << c.start;
    }
}

TEST_F(TextWindow, FindAgainReportsWrappingInTheStatus) {
    TAPLFindDialog* d = FindDialog();
    // The options are set one by one because the shared dialog keeps whatever the previous test
    // left in it.
    d->CheckBoxRegex->setChecked(false);
    d->CheckBoxWholeWord->setChecked(false);
    d->RadioButtonDown->setChecked(true);
    d->RadioButtonWrap->setChecked(true);
    set_text("abab");
    d->EditFind->setText("ab");
    // The first hit is already selected, so the search has to go on from its end at 2. Starting
    // from its beginning would find the same hit again and the command would never advance.
    text()->SetSel(0, 2);
    window->EditFindNextItemClick();
    EXPECT_EQ(text()->SelStart(), 2);
    EXPECT_EQ(d->StaticStatus->text(), FIND_DID_NOT_WRAP);
    EXPECT_FALSE(d->StaticStatus->isEnabled());
    window->EditFindNextItemClick();
    EXPECT_EQ(text()->SelStart(), 0);
    EXPECT_EQ(d->StaticStatus->text(), FIND_DID_NOT_WRAP);  // started from 0 after the end
    d->RadioButtonUp->click();
    EXPECT_EQ(d->GroupBoxWrap->title(), FIND_AT_START);
    text()->SetSel(2, 2);
    window->EditFindNextItemClick();
    EXPECT_EQ(text()->SelStart(), 0);
    EXPECT_EQ(d->StaticStatus->text(), FIND_DID_NOT_WRAP);
    set_text("..ab");
    d->EditFind->setText("ab");
    // Searching upwards from 1 in "..ab" meets no hit before the start, so the one at 2 can be
    // reached only by wrapping. This is the case that enables the status label.
    text()->SetSel(1, 0);
    window->EditFindNextItemClick();
    EXPECT_EQ(text()->SelStart(), 2);
    EXPECT_EQ(d->StaticStatus->text(), FIND_WRAPPED);
    EXPECT_TRUE(d->StaticStatus->isEnabled());
    d->RadioButtonDown->click();
    EXPECT_EQ(d->GroupBoxWrap->title(), FIND_AT_END);
    d->RadioButtonStop->setChecked(true);
    // From 3 only "b" is left, and with Stop chosen the search may not go round. A failed search
    // leaves the caret at 3.
    text()->SetSel(3, 0);
    window->EditFindNextItemClick();
    EXPECT_EQ(d->StaticStatus->text(), FIND_NOT_FOUND);
    EXPECT_EQ(text()->SelStart(), 3);
    // Changing the search text resets the status, since the old result no longer describes the new
    // search.
    d->EditFind->setText("b");
    EXPECT_EQ(d->StaticStatus->text(), FIND_DID_NOT_WRAP);
    EXPECT_FALSE(d->StaticStatus->isEnabled());
    d->RadioButtonWrap->setChecked(true);
}

TEST_F(TextWindow, ReplaceWorksOnlyOnASelectedHit) {
    TAPLFindDialog* d = FindDialog();
    d->CheckBoxRegex->setChecked(false);
    d->CheckBoxCaseSensitive->setChecked(false);
    d->RadioButtonDown->setChecked(true);
    d->RadioButtonWrap->setChecked(true);
    set_text("foo Foo foo");
    d->EditFind->setText("foo");
    d->EditReplace->setText("bar");
    text()->SetSel(4, 3);
    // FormActivate compares the current selection with the search text again. The selection was
    // changed from outside the dialog, so the Replace button is checked only after this call.
    d->FormActivate();
    EXPECT_TRUE(d->ReplaceBtn->isEnabled());  // differs only in case
    text()->SetSel(0, 0);
    d->FormActivate();
    EXPECT_FALSE(d->ReplaceBtn->isEnabled());
    window->ReplaceNext();  // nothing selected: nothing replaced, the next hit found
    EXPECT_EQ(shown(), "foo Foo foo");
    // The hit at 0, where the caret stood, is passed over and "Foo" at 4 is selected. The next
    // call replaces that one and moves on to 8.
    EXPECT_EQ(text()->SelStart(), 4);
    window->ReplaceNext();
    EXPECT_EQ(shown(), "foo bar foo");
    EXPECT_EQ(text()->SelStart(), 8);
}

TEST_F(TextWindow, ReplaceAllCountsAndIsOneUndoStep) {
    TAPLFindDialog* d = FindDialog();
    d->CheckBoxRegex->setChecked(false);
    d->CheckBoxWholeWord->setChecked(false);
    d->CheckBoxCaseSensitive->setChecked(true);
    struct Case {
        const char* start;
        const char* find;
        const char* with;
        bool up, wrap;
        // The caret offset from which replacing starts. It matters only without wrap: from 1 in "a
        // b a b" just the a at 4 is changed, while with wrap a caret at the end still reaches each
        // of the three.
        int selection;
        const char* result;
        const char* status;
    } cases[] = {
        {"a b a b a", "a", "x", false, true, 5, "x b x b x", "3 strings replaced"},
        {"a b a", "a", "aa", false, true, 0, "aa b aa", "2 strings replaced"},
        {"a b a", "a", "aa", true, false, 5, "aa b aa", "2 strings replaced"},
        {"a b c", "b", "", false, true, 0, "a  c", "1 string replaced"},
        {"a b c", "q", "z", false, true, 0, "a b c", "0 strings replaced"},
        {"a b a b", "a", "x", false, false, 1, "a b x b", "1 string replaced"},
    };
    for (const Case& c : cases) {
        set_text(c.start);
        d->EditFind->setText(c.find);
        d->EditReplace->setText(c.with);
        (c.up ? d->RadioButtonUp : d->RadioButtonDown)->setChecked(true);
        (c.wrap ? d->RadioButtonWrap : d->RadioButtonStop)->setChecked(true);
        text()->SetSel(c.selection, 0);
        // Replaced text must not be searched again. Replacing a with aa in "a b a" gives two
        // replacements and "aa b aa"; rescanning the result would find new hits without end.
        window->ReplaceAll();
        EXPECT_EQ(shown(), QString::fromUtf8(c.result)) << c.start;
        EXPECT_EQ(d->StaticStatus->text(), c.status) << c.start;
        EXPECT_FALSE(d->ReplaceBtn->isEnabled());
        EXPECT_FALSE(d->ReplaceAllBtn->isEnabled());
        // When nothing was replaced there is no step to undo. Otherwise one undo must bring back
        // the whole starting text, however many strings were changed.
        if (std::string(c.status) != "0 strings replaced") {
            window->EditUndoItemClick();
            EXPECT_EQ(shown(), QString::fromUtf8(c.start)) << c.start;
        }
    }
    // Puts the shared dialog back to the settings that other tests may start from.
    d->RadioButtonDown->setChecked(true);
    d->RadioButtonWrap->setChecked(true);
    d->CheckBoxCaseSensitive->setChecked(false);
}

TEST_F(TextWindow, RegularExpressionsReplaceThroughTemplates) {
    TAPLFindDialog* d = FindDialog();
    d->CheckBoxRegex->setChecked(true);
    d->RadioButtonDown->setChecked(true);
    d->RadioButtonWrap->setChecked(true);
    set_text("x12 y3\nz45");
    d->EditFind->setText("([a-z])(\\d+)");
    // After C++ escaping the template is \2-\0\\, meaning the second group, a dash, the whole
    // match and one backslash. For "x12" this gives 12-x12 followed by a backslash.
    d->EditReplace->setText("\\2-\\0\\\\");
    text()->SetSel(0, 0);
    window->FindNext();
    EXPECT_EQ(text()->GetSelText(), "x12");
    text()->SetSel(0, 2);  // not the match: no replacement
    window->ReplaceNext();
    EXPECT_EQ(shown(), "x12 y3\nz45");
    window->ReplaceAll();
    EXPECT_EQ(shown(), "12-x12\\ 3-y3\\\n45-z45\\");
    EXPECT_EQ(d->StaticStatus->text(), "3 strings replaced");
    // A multi-line pattern: ^ at each line start.
    set_text("ab\nab");
    d->EditFind->setText("^a");
    d->EditReplace->setText("A");
    window->ReplaceAll();
    EXPECT_EQ(shown(), "Ab\nAb");

    // A pattern that does not compile leaves everything as it was.
    set_text("abc");
    text()->SetSel(1, 1);
    // A known status is set so that the failed search can be seen to leave it alone. The signals
    // are blocked next because a changed search text would reset it.
    d->SetStatus(FIND_WRAPPED, true);
    d->EditFind->blockSignals(true);
    d->EditFind->setText("a(b");
    d->EditFind->blockSignals(false);
    QString box;
    // The error box is modal and holds up FindNext until it is answered, so the answer has to be
    // arranged before the call.
    kovawin_test::answer_next_modal([&box](QWidget* modal) {
        if (auto* b = qobject_cast<QMessageBox*>(modal)) {
            box = b->text();
            b->button(QMessageBox::Ok)->click();
        }
    });
    window->FindNext();
    EXPECT_TRUE(box.startsWith("Error in regular expression at position")) << box.toStdString();
    EXPECT_EQ(shown(), "abc");
    EXPECT_EQ(text()->SelStart(), 1);
    EXPECT_EQ(d->StaticStatus->text(), FIND_WRAPPED);
    d->CheckBoxRegex->setChecked(false);
}

TEST_F(TextWindow, ClosingTheTargetLeavesTheDialogWithout) {
    // This window is not added to the shell, so the test can delete it while the fixture's own
    // window stays for TearDown. The next SetUp gives the dialog a live target again.
    auto* other = new TAPLShellText;
    FindDialog()->SetTarget(other);
    FindDialog()->EditFind->setText("a");
    delete other;
    EXPECT_TRUE(FindDialog()->target.isNull());
    FindDialog()->FormActivate();
    EXPECT_FALSE(FindDialog()->OKBtn->isEnabled());
    FindDialog()->OKBtn->click();  // does nothing
}

// The scanner's tokens: start, class and deltas, names by the cache.
TEST(SyntaxScanner, TokensOfALine) {
    application();
    NameClassCache names;
    // The cached number decides the token class: 1 gives a function and 3 a global variable, which
    // the local bit turns into a local one. L, x and Bogus are left out on purpose and must scan
    // as undefined.
    names.Set("foo", 1);
    names.Set("v", 3);
    names.Set("lv", 3 | NAME_CLASS_LOCAL_BIT);
    names.Set("C", NAME_CLASS_CLASS);
    names.Set("⎕IO", 5);
    struct Case {
        const char* text;
        // The expected pieces cover the line without gaps, blanks included. Neighbouring
        // primitives form one token, as "+/" and "⎕←" do; a doubled quote stays inside its string,
        // and an open string runs to the end of the line.
        std::vector<std::pair<const char*, int>> tokens;
    } cases[] = {
        {":EndIf", {{":EndIf", SC_FLOW}}},
        {":endif x", {{":endif", SC_FLOW}, {" ", SC_BLANK}, {"x", SC_UNDEFINED}}},
        {"L:foo", {{"L", SC_UNDEFINED}, {":", SC_LABEL}, {"foo", SC_FUNCTION}}},
        {":Bogus", {{":", SC_LABEL}, {"Bogus", SC_UNDEFINED}}},
        {"3.5E¯2", {{"3", SC_NUMERIC}, {".", SC_PRIMITIVE}, {"5E¯2", SC_NUMERIC}}},
        {"'it''s' ⍝ c", {{"'it''s'", SC_STRING}, {" ", SC_BLANK}, {"⍝ c", SC_COMMENT}}},
        {"'open", {{"'open", SC_STRING}}},
        {"v←lv+/C", {{"v", SC_GLOBAL_VAR}, {"←", SC_PRIMITIVE}, {"lv", SC_LOCAL_VAR}, {"+/", SC_PRIMITIVE},
                     {"C", SC_CLASS}}},
        {"→0⋄⎕IO", {{"→", SC_FLOW}, {"0", SC_NUMERIC}, {"⋄", SC_DIAMOND}, {"⎕IO", SC_QUAD_NAME}}},
        {"⎕←1", {{"⎕←", SC_PRIMITIVE}, {"1", SC_NUMERIC}}},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        std::vector<ScanToken> tokens = ScanLine(text, &names, nullptr);
        // The sizes must agree before the loop indexes both lists together.
        ASSERT_EQ(tokens.size(), c.tokens.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(text.mid(tokens[i].start, tokens[i].end - tokens[i].start), QString::fromUtf8(c.tokens[i].first))
                << c.text << " token " << i;
            EXPECT_EQ(tokens[i].tokenClass, c.tokens[i].second) << c.text << " token " << i;
        }
    }
    ScanToken token;
    // :EndIf carries -1 on its own line and 0 for the next, while :If carries 1 for the next line,
    // so the two cancel out. The token is reused, so each call must overwrite these fields.
    EXPECT_EQ(ClassifyName(":EndIf", 0, token, nullptr, nullptr), -1);
    EXPECT_EQ(token.deltaThis, -1);
    EXPECT_EQ(token.deltaNext, 0);
    ClassifyName(":If x", 0, token, nullptr, nullptr);
    EXPECT_EQ(token.deltaNext, 1);
    // A busy interpreter: names are undefined.
    ClassifyName("foo", 0, token, nullptr, nullptr);
    EXPECT_EQ(token.tokenClass, SC_UNDEFINED);
    // Members of the class being edited.
    MemberTable members{{"Size", "C", 2, 0, false, {}}, {"Run", "C", 3, 0, false, {}}};
    // "Size Run" scans into three tokens with the blank at index 1, so Run is at 2. The members'
    // third fields, 2 and 3, make them a property and a method.
    EXPECT_EQ(ScanLine("Size Run", &names, &members)[0].tokenClass, SC_PROPERTY);
    EXPECT_EQ(ScanLine("Size Run", &names, &members)[2].tokenClass, SC_METHOD);
    // The names a pass asks about: each once, a comment ending its line
    // only, and the members after a name with their prefixes.
    struct Names {
        const char* text;
        // Names come in order of first appearance. "C.m.n" gives each prefix and then the single
        // members m and n, while ⎕IO.x gives ⎕IO and x without a joined name. A dot not followed
        // by a name adds nothing.
        QStringList names;
    } lists[] = {
        {"a←b+a ⎕IO 'c' ⍝ d", {"a", "b", "⎕IO"}},
        {"R←F ⍝ e\nR←G", {"R", "F", "G"}},
        {"C.m.n+⎕IO.x", {"C", "C.m", "C.m.n", "m", "n", "⎕IO", "x"}},
        {"C.1+C.", {"C"}},
    };
    for (const Names& n : lists) EXPECT_EQ(NameClassCache::NamesOf(QString::fromUtf8(n.text)), n.names) << n.text;
}

TEST(FontItems, SizesAt96And120PixelsPerInch) {
    struct Case {
        // At 96 the size equals the item. At 120 it is smaller but not by plain scaling, which
        // would make 16 into 12.8 rather than 14. The two functions must be inverses for these
        // pairs, or the menu could not find the item to check.
        int item, dpi, size;
    } cases[] = {{16, 96, 16}, {16, 120, 14}, {14, 120, 12}, {10, 120, 9}, {8, 96, 8}, {28, 120, 27}};
    for (const Case& c : cases) {
        EXPECT_EQ(FontSizeForItem(c.item, c.dpi), c.size) << c.item << " at " << c.dpi;
        EXPECT_EQ(FontItemForSize(c.size, c.dpi), c.item) << c.size << " at " << c.dpi;
    }
}

TEST_F(TextWindow, AFontItemSizesThisWindowAndIsChecked) {
    for (int dpi : {96, 120}) {
        // The resolution is passed in, so the result does not depend on the screen running the
        // test. The checked item reads "16 point" in both rounds, though at 120 the font is set to
        // 14.
        window->SpecialFontItemClick(16, dpi);
        EXPECT_EQ(text()->font().pointSize(), dpi == 96 ? 16 : 14);
        QAction* checked = nullptr;
        for (QAction* item : window->FontItems)
            if (item->isChecked()) checked = item;
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(checked->text(), "16 point");
    }
}

// Ctrl+N twice returns to the APL keyboard with the layout it had; with
// the APL keyboard off the layout submenu is disabled.
TEST_F(TextWindow, KeyboardModesFromTheToolsMenuAndTheStatus) {
    Prefs.values.apl_keyboard = true;
    Prefs.values.unified_keyboard = true;
    window->SpecialUseAPLKeyboard->trigger();
    EXPECT_FALSE(Prefs.values.apl_keyboard);
    // The trigger changes the preference; the menu texts and enabling are checked after this call,
    // which brings them in line with it.
    window->CheckKeyboardItems();
    EXPECT_EQ(window->SpecialUseAPLKeyboard->text(), "Switch to APL &Keyboard");
    EXPECT_FALSE(window->SpecialKeyboard->isEnabled());
    EXPECT_EQ(window->StatusKB->text(), "KB: Non-APL");
    window->SpecialUseAPLKeyboard->trigger();
    EXPECT_TRUE(Prefs.values.apl_keyboard);
    // Switching the APL keyboard off must leave the layout preference alone, otherwise switching
    // back could not return to the unified layout.
    EXPECT_TRUE(Prefs.values.unified_keyboard);
    window->CheckKeyboardItems();
    EXPECT_EQ(window->SpecialUseAPLKeyboard->text(), "Switch to Non-APL &Keyboard");
    EXPECT_TRUE(window->KeyboardUnifiedItem->isChecked());
    EXPECT_EQ(window->StatusKB->text(), "KB: Uni APL");
    window->KBPopStandardItem->trigger();
    EXPECT_FALSE(Prefs.values.unified_keyboard);
    EXPECT_EQ(window->StatusKB->text(), "KB: Std APL");
    QTest::mouseClick(window->StatusKB, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->KBPopMenu->isVisible(); }, 5000));
    // An open popup takes mouse and keyboard input, so it is closed before the next test sends its
    // own.
    window->KBPopMenu->hide();
}

TEST_F(TextWindow, CtrlFOpensTheFindDialog) {
    Prefs.values.apl_keyboard = true;
    InstallAplKeyboard();
    // An earlier test may have left the shared dialog open, and then the check after the key would
    // pass without the key doing anything.
    FindDialog()->hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(text(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(FindDialog()->isVisible());
    FindDialog()->hide();
}
