// The session window with real widgets, bound to a scripted task: typing
// and submitting lines, the APL keyboard, type-ahead, overtype, trimming,
// error colour, re-entry of earlier lines, history, function-key rows,
// print width, menu enabling, recent workspaces, titles and word rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/app/context_help.h"
#include "frontend/app/function_keys.h"
#include "frontend/app/key_translation.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/preferences.h"
#include "frontend/app/prefs_dialog.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/debugwin.h"
#include "frontend/session/displaywin.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/keymapwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/windowlistdialog.h"
#include "tests/frontend/quiet_task.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/scratch_file.h"

using namespace kovawin;

namespace {

// Made once and kept to the end of the process: destroying it among the
// static objects would run after the devices it owns are gone.
QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_session_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A task that records what the window asks of it.
class ScriptedTask : public QuietTask {
public:
    std::vector<std::string> lines;  // as UTF-8 for reading
    int state = 0;
    int print_width = 0;
    std::optional<std::string> si_text = std::string();
    bool not_clear = false;
    std::string mount_table;
    int retain_white_space = -1;

    void supply_input_line(const char* line) override {
        lines.push_back(apl_to_utf8(reinterpret_cast<const uint8_t*>(line), std::strlen(line)));
        awaiting_input = false;
    }
    int get_state() override { return state; }
    void set_print_width(int width) override { print_width = width; }
    int get_print_width() override { return print_width; }
    std::string get_workspace_name() override { return "CLEAR WS"; }
    std::string get_session_caption() override { return "Kova Session 1"; }
    std::optional<std::string> get_si_text(int, bool, bool) override { return si_text; }
    bool ws_not_clear() override { return not_clear; }
    bool poll_r_events() override { return false; }
    int get_max_path() override { return 12; }
    void set_mount_table(const char* text) override { mount_table = text; }
    void set_retain_white_space(bool retain) override { retain_white_space = retain; }
    // Whether the worker's semaphore was released (taken, so each call
    // tells of new releases only).
    bool signalled() { return TakeSignal(); }
};

// Answers the next message box with `answer`, keeping its text.
void answer_next_box(QString& text, QMessageBox::StandardButton answer) {
    kovawin_test::answer_next_modal([&text, answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return;
        text = box->text();
        box->button(answer)->click();
    });
}

class SessionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        SetPreferenceDefaults();
        Prefs.values.apl_keyboard = true;
        Prefs.values.unified_keyboard = true;
        Keyboard.united_kingdom = false;
        InstallAplKeyboard();
        shell = new ::APLShell(&task);
        window = new TAPLSessionWin;
        shell->sessionWindow = window;
        shell->AddWindow(window);
        window->show();
        window->Contents->setFocus();
    }
    void TearDown() override {
        delete window;
        delete shell;
    }

    // The interpreter's prompt: six blanks and the ready notice.
    void prompt() {
        window->AppendOutput(EMPTY_PROMPT);
        task.RefreshStatus();
        task.awaiting_input = true;
        window->ShellMessage(SM_READY, 0, 0);
    }
    void type_unicode(const QString& text) {
        for (QChar c : text) QTest::sendKeyEvent(QTest::KeyAction::Click, window->Contents, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, QString text = {}) {
        QTest::sendKeyEvent(QTest::KeyAction::Click, window->Contents, k, text, m);
    }
    QString shown() const { return window->Contents->toPlainText(); }

    ScriptedTask task;
    ::APLShell* shell = nullptr;
    TAPLSessionWin* window = nullptr;
};

}  // namespace

TEST_F(SessionWindow, TypedLineGoesToTheTaskAndOutputFollows) {
    prompt();
    QTest::keyClicks(window->Contents, "1");
    key(Qt::Key_Equal, Qt::ShiftModifier, "+");
    QTest::keyClicks(window->Contents, "1");
    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 1u);
    EXPECT_EQ(task.lines[0], "      1+1");
    window->AppendOutput("2\r\n");
    prompt();
    EXPECT_EQ(shown(), "      1+1\n2\n      ");
    EXPECT_EQ(window->Contents->ColourAt(6), ColourFromPreference(Prefs.values.session_user_input_color));
}

TEST_F(SessionWindow, AplKeyboardTypesIotaInBothLayoutsAndWithCapsLock) {
    struct Case {
        bool unified;
        Qt::KeyboardModifiers modifiers;
        QString key_text;
        QString expected;
    } cases[] = {
        {true, Qt::AltModifier, "i", "⍳"},
        {false, Qt::ShiftModifier, "I", "⍳"},
        {false, Qt::NoModifier, "I", "I"},  // Caps Lock on: a capital without Shift
        {true, Qt::NoModifier, "I", "I"},
        {true, Qt::NoModifier, "i", "i"},
        {false, Qt::NoModifier, "i", "I"},
    };
    for (const Case& c : cases) {
        Prefs.values.unified_keyboard = c.unified;
        window->Contents->SetText({});
        prompt();
        key(Qt::Key_I, c.modifiers, c.key_text);
        EXPECT_EQ(shown(), "      " + c.expected) << c.unified << " " << c.key_text.toStdString();
    }
    Prefs.values.unified_keyboard = true;
    window->Contents->SetText({});
    prompt();
    key(Qt::Key_I, Qt::AltModifier, "i");
    QTest::keyClicks(window->Contents, "5");
    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 1u);
    EXPECT_EQ(task.lines[0], "      ⍳5");
}

TEST_F(SessionWindow, KeysTypedWhileBusyAreReplayedUpToTheFirstEnter) {
    prompt();
    QTest::keyClicks(window->Contents, "7");
    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 1u);
    QTest::keyClicks(window->Contents, "1");
    key(Qt::Key_Equal, Qt::ShiftModifier, "+");
    QTest::keyClicks(window->Contents, "1");
    key(Qt::Key_Return);
    QTest::keyClicks(window->Contents, "2");
    EXPECT_EQ(shown(), "      7\n");
    window->AppendOutput("7\r\n");
    prompt();
    ASSERT_EQ(task.lines.size(), 2u);
    EXPECT_EQ(task.lines[1], "      1+1");
    window->AppendOutput("2\r\n");
    prompt();
    EXPECT_EQ(shown(), "      7\n7\n      1+1\n2\n      2");
    EXPECT_EQ(task.lines.size(), 2u);
}

// The task waits for input before the window has its ready message: a key
// typed between the two goes behind the keys held while the line ran, and
// so do those after a replayed line's Enter until that line's prompt.
TEST_F(SessionWindow, KeysTypedBeforeTheReadyMessageFollowTheHeldOnes) {
    task.awaiting_input = false;
    QTest::keyClicks(window->Contents, "12");
    window->AppendOutput(EMPTY_PROMPT);
    task.awaiting_input = true;
    QTest::keyClicks(window->Contents, "3");
    EXPECT_EQ(shown(), "      ");
    window->ShellMessage(SM_READY, 0, 0);
    QTest::keyClicks(window->Contents, "4");
    EXPECT_EQ(shown(), "      1234");

    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 1u);
    QTest::keyClicks(window->Contents, "5");
    key(Qt::Key_Return);
    QTest::keyClicks(window->Contents, "6");
    window->AppendOutput("1234\r\n");
    prompt();
    ASSERT_EQ(task.lines.size(), 2u);
    EXPECT_EQ(task.lines[1], "      5");
    window->AppendOutput("5\r\n");
    window->AppendOutput(EMPTY_PROMPT);
    task.awaiting_input = true;
    QTest::keyClicks(window->Contents, "7");
    window->ShellMessage(SM_READY, 0, 0);
    EXPECT_EQ(shown(), "      1234\n1234\n      5\n5\n      67");
}

TEST_F(SessionWindow, TypeAheadHoldsAHundredKeys) {
    task.awaiting_input = false;
    for (int i = 0; i < TYPE_AHEAD_LIMIT + 5; ++i) QTest::keyClicks(window->Contents, "x");
    EXPECT_EQ(shown(), "");
    prompt();
    EXPECT_EQ(shown().size(), 6 + TYPE_AHEAD_LIMIT);
}

TEST_F(SessionWindow, KeyReadTakesTypeAheadThenStopsAtAnAttention) {
    task.awaiting_input = false;
    QTest::keyClicks(window->Contents, "ab");
    // The key goes to the engine in the APL character code.
    EXPECT_EQ(AplOfChar(QChar(window->ReadInputChar())), unicode_to_apl(u'a'));
    EXPECT_EQ(AplOfChar(QChar(window->ReadInputChar())), unicode_to_apl(u'b'));
    task.set_attention(1);
    EXPECT_EQ(window->ReadInputChar(), 0);
}

TEST_F(SessionWindow, OvertypeReplacesTheRestOfTheLineAsFarAsItReaches) {
    const struct {
        QString output;
        QString expected;
    } cases[] = {{"xy", "abxyef"}, {"wxyz12", "abwxyz12"}};
    for (const auto& c : cases) {
        window->Contents->SetText("abcdef");
        window->Contents->SetSel(2, 0);
        window->overtype = true;
        window->AppendOutput(c.output);
        window->overtype = false;
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(SessionWindow, LongSessionLosesItsOldestThirdAtALineStart) {
    Prefs.values.session_length = 2000;
    QString lines;
    for (int i = 0; i < 200; ++i) lines += "line " + QString::number(1000 + i) + "\r\n";  // 10 in the control
    window->AppendOutput(lines);
    int before = window->Contents->TextLength();
    ASSERT_GT(before, 1900);
    window->AppendOutput("end");
    EXPECT_TRUE(shown().startsWith("line 1066\n"));
    EXPECT_EQ(window->Contents->TextLength(), before - (before / 3 / 10) * 10 + 3);
}

// Output that would take the session well past its limit is trimmed with
// it in one edit: what stays is about two thirds of the limit in whole
// lines, newest last, in the output's colour; the session's older text
// goes first.
TEST_F(SessionWindow, OutputPastTheLimitKeepsTheNewestWholeLines) {
    Prefs.values.session_length = 2000;
    const int limit = Prefs.values.session_length - TRIM_MARGIN;
    auto lines = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i) text += "line " + QString::number(1000 + i) + "\r";  // 10 in the control
        return text;
    };
    const QColor error = ColourFromPreference(Prefs.values.session_error_message_color);
    struct Case {
        const char* what;
        QString before;  // set as the session's text, untrimmed
        QString output;
        bool error;
        QString last;
    } cases[] = {
        {"an output far longer than the limit", "old\npartial ", lines(900), true, "line 1899\n"},
        {"a session left far past its limit", lines(600), "end", false, "line 1599\nend"},
    };
    for (const Case& c : cases) {
        window->Contents->SetText(c.before);
        window->SetErrorOutput(c.error);
        window->AppendOutput(c.output);
        window->SetErrorOutput(false);
        const QString text = shown();
        EXPECT_TRUE(text.startsWith("line ")) << c.what;
        EXPECT_TRUE(text.endsWith(c.last)) << c.what;
        EXPECT_GE(text.size(), limit / 2) << c.what;
        EXPECT_LE(text.size(), limit) << c.what;
        EXPECT_EQ(window->Contents->GetLine(0, 80).size(), 9) << c.what;
        if (c.error) {
            EXPECT_EQ(window->Contents->ColourAt(0), error) << c.what;
        }
    }
}

TEST_F(SessionWindow, ErrorOutputShowsInTheErrorColour) {
    window->SetErrorOutput(true);
    window->AppendOutput("DOMAIN ERROR\r\n");
    window->SetErrorOutput(false);
    window->AppendOutput("ok");
    EXPECT_EQ(window->Contents->ColourAt(0), ColourFromPreference(Prefs.values.session_error_message_color));
    EXPECT_EQ(window->Contents->ColourAt(13), ColourFromPreference(Prefs.values.session_apl_output_color));
}

TEST_F(SessionWindow, EnterOnAnEarlierLineRestoresItAndSubmitsItsTextAtTheEnd) {
    prompt();
    QTest::keyClicks(window->Contents, "3");
    key(Qt::Key_Return);
    window->AppendOutput("3\r\n");
    prompt();
    const QColor prompt_colour = window->Contents->ColourAt(0), input = window->Contents->ColourAt(6);
    ASSERT_NE(prompt_colour, input);
    window->Contents->SetSel(6, 0);  // onto the earlier line
    QTest::keyClicks(window->Contents, "4");
    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 2u);
    EXPECT_EQ(task.lines[1], "      43");
    EXPECT_EQ(shown(), "      3\n3\n      43\n");
    // The earlier line is as it was, its prompt and its input each in
    // their colour.
    EXPECT_EQ(window->Contents->ColourAt(0), prompt_colour);
    EXPECT_EQ(window->Contents->ColourAt(6), input);
}

TEST_F(SessionWindow, HistoryRecallsLinesNewestFirst) {
    for (const char* line : {"1", "2"}) {
        prompt();
        QTest::keyClicks(window->Contents, line);
        key(Qt::Key_Return);
    }
    prompt();
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(shown().endsWith("      2"));
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(shown().endsWith("      1"));
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(shown().endsWith("      2"));
}

TEST_F(SessionWindow, FunctionKeyRowsStepForwardAndBack) {
    std::vector<uint8_t> record(12 + 8 + 6, 0);
    uint32_t total = static_cast<uint32_t>(record.size()), type = 11 | (8u << 16), rows = 3, columns = 2;
    std::memcpy(&record[4], &total, 4);
    std::memcpy(&record[8], &type, 4);
    std::memcpy(&record[12], &rows, 4);
    std::memcpy(&record[16], &columns, 4);
    for (int r = 0; r < 3; ++r) record[20 + 2 * r] = static_cast<uint8_t>(unicode_to_apl(u'A' + r));
    ASSERT_EQ(SetFunctionKey(3, record.data()), 0);
    const struct {
        Qt::KeyboardModifiers modifiers;
        QChar row;
    } presses[] = {{Qt::NoModifier, 'A'}, {Qt::NoModifier, 'B'},    {Qt::NoModifier, 'C'},
                   {Qt::NoModifier, 'A'}, {Qt::ShiftModifier, 'A'}, {Qt::ShiftModifier, 'C'},
                   {Qt::NoModifier, 'A'}};
    for (const auto& p : presses) {
        window->Contents->SetText({});
        prompt();
        key(Qt::Key_F3, p.modifiers);
        EXPECT_EQ(shown(), QString("      ") + p.row);
    }
    ClearFunctionKeys();
}

TEST_F(SessionWindow, PrintWidthFollowsTheWidthOnlyWhenNotFixed) {
    prompt();
    Prefs.values.fixed_print_width = false;
    window->resize(400, 300);
    QApplication::processEvents();
    int narrow = task.print_width;
    window->resize(1200, 300);
    QApplication::processEvents();
    EXPECT_GT(task.print_width, narrow);
    EXPECT_GE(narrow, PRINT_WIDTH_MIN);
    Prefs.values.fixed_print_width = true;
    Prefs.values.quad_pw = 77;
    window->resize(500, 300);
    QApplication::processEvents();
    EXPECT_NE(task.print_width, 77);
    window->ShellMessage(SM_PRINT_WIDTH, 0, 0);
    EXPECT_EQ(task.print_width, 77);
}

TEST_F(SessionWindow, MenusEnableByTaskState) {
    task.awaiting_input = false;
    window->FileMenuClick();
    window->DebugMenuClick();
    EXPECT_FALSE(window->FileOpenItem->isEnabled());
    EXPECT_FALSE(window->FileExitItem->isEnabled());
    EXPECT_TRUE(window->DebugInterruptItem->isEnabled());
    EXPECT_FALSE(window->DebugResumeItem->isEnabled());
    prompt();
    window->FileMenuClick();
    window->DebugMenuClick();
    EXPECT_TRUE(window->FileOpenItem->isEnabled());
    EXPECT_FALSE(window->DebugInterruptItem->isEnabled());
    EXPECT_FALSE(window->DebugResumeItem->isEnabled());
    task.si_text = "F[2]";
    prompt();
    window->DebugMenuClick();
    EXPECT_TRUE(window->DebugResumeItem->isEnabled());
    task.state = 0x0004;
    prompt();
    window->FileMenuClick();
    EXPECT_FALSE(window->FileOpenItem->isEnabled());
    EXPECT_TRUE(window->FileExitItem->isEnabled());
    window->Contents->SetText("abc");
    window->Contents->SetSel(0, 0);
    window->EditMenuClick();
    EXPECT_FALSE(window->EditCopyItem->isEnabled());
    window->Contents->SetSel(0, 2);
    window->EditMenuClick();
    EXPECT_TRUE(window->EditCopyItem->isEnabled());
}

// A state indicator the interpreter had no room to list shows as a full
// workspace in the debugger, an empty one as finished execution.
TEST_F(SessionWindow, TheDebuggerTellsAnUnlistedStateIndicatorFromAnEmptyOne) {
    struct Case {
        std::optional<std::string> listed;
        const char* entry;
        const char* reason;
    } cases[] = {{std::nullopt, WORKSPACE_FULL_ENTRY, WORKSPACE_FULL_TEXT},
                 {std::string(), NO_SI_ENTRY, EXECUTION_FINISHED_TEXT}};
    for (const Case& c : cases) {
        task.si_text = c.listed;
        prompt();
        shell->ShowDebugWindow(2, {}, true);
        TAPLDebugWin* debugger = shell->debugWindow;
        ASSERT_NE(debugger, nullptr);
        debugger->ShellMessage(SM_READY, 0, 0);
        EXPECT_EQ(task.Status().si_unlisted, !c.listed.has_value());
        EXPECT_EQ(debugger->CallStackModel->stringList(), QStringList{c.entry});
        EXPECT_EQ(debugger->ErrorMsg->text(), QString("\n") + c.reason);
        EXPECT_FALSE(debugger->BtnRun->isEnabled());
    }
    shell->debugWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SessionWindow, ResumeAndClearStackSendTheirLines) {
    prompt();
    window->DebugResumeItem->trigger();
    prompt();
    window->DebugSIClearItem->trigger();
    ASSERT_EQ(task.lines.size(), 2u);
    EXPECT_EQ(task.lines[0], "→⎕CL");
    EXPECT_EQ(task.lines[1], ")SICL");
    EXPECT_EQ(shown(), "");  // the empty prompts were removed
}

TEST_F(SessionWindow, RecentWorkspacesKeepFiveDistinctPaths) {
    auto folder = std::filesystem::temp_directory_path() / ("kova_recent_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    AppDataFile = std::make_unique<IniFile>((folder / "kova.ini").string());
    for (const char* p : {"/a/one.aws", "/a/two.aws", "/a/three.aws", "/a/four.aws", "/a/five.aws", "/b/x.aws",
                          "/a/two.aws"})
        window->AddRecentWorkspace(p);
    auto entries = IniFile((folder / "kova.ini").string()).ReadSection(RECENT_SECTION);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].second, "/a/two.aws");
    EXPECT_EQ(entries[1].second, "/b/x.aws");
    EXPECT_EQ(entries[4].second, "/a/three.aws");
    EXPECT_EQ(window->FileRecentItems[0]->text(), "two");
    EXPECT_EQ(window->FileRecentItems[1]->text(), "x.aws");
    window->AddRecentWorkspace("/c/x.aws");
    EXPECT_EQ(window->FileRecentItems[0]->text(), "/c/x.aws");
    EXPECT_EQ(window->FileRecentItems[2]->text(), "/b/x.aws");
    AppDataFile.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(SessionWindow, CaptionShowsTheSessionAndWorkspace) {
    window->ShellMessage(SM_NAME_CHANGED, 0, 0);
    EXPECT_EQ(window->windowTitle(), "Kova Session 1: CLEAR WS");
}

// The clipboard holds Unicode: what is pasted becomes the APL characters
// it shows or stands for (a Greek rho is ⍴), a byte-order mark is dropped,
// and in the session it takes the input colour; a copy gives the glyphs.
TEST_F(SessionWindow, PasteAndCopyGoThroughTheCharacterTables) {
    prompt();
    QApplication::clipboard()->setText(QString::fromUtf8("\xEF\xBB\xBF\xCF\x81\xE2\x8D\xB3" "3\r\n\xC2\xAF" "1+\xE2\x8E\x95IO"));
    window->EditMenuClick();
    ASSERT_TRUE(window->EditPasteItem->isEnabled());
    window->EditPasteItem->trigger();
    EXPECT_EQ(shown(), "      ⍴⍳3\n¯1+⎕IO");
    EXPECT_EQ(window->Contents->ColourAt(6), ColourFromPreference(Prefs.values.session_user_input_color));
    window->Contents->SetSel(6, 3);
    window->EditMenuClick();
    ASSERT_TRUE(window->EditCopyItem->isEnabled());
    window->EditCopyItem->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "⍴⍳3");
}

// Text pasted while a line runs is type-ahead, by each way of pasting:
// nothing shows until the prompt, then it is typed, a line end as Enter.
TEST_F(SessionWindow, PasteWhileBusyIsTypeAhead) {
    task.awaiting_input = false;
    QApplication::clipboard()->setText("1+2\r\n");
    window->EditPasteItemClick();
    QApplication::clipboard()->setText("X");
    window->EditPasteUniItemClick();
    QApplication::clipboard()->setText("Y");
    window->Contents->paste();
    EXPECT_EQ(shown(), "");
    prompt();
    ASSERT_EQ(task.lines.size(), 1u);
    EXPECT_EQ(task.lines[0], "      1+2");
    window->AppendOutput("3\r\n");
    prompt();
    EXPECT_EQ(shown(), "      1+2\n3\n      XY");
}

// A line is sent whole, however long: the interpreter refuses one that is
// too long for it (SYSTEM LIMIT) rather than run a part of it.
TEST_F(SessionWindow, ALongLineIsSentWhole) {
    prompt();
    std::string ones;
    for (int i = 0; i < 3000; ++i) ones += " 1";
    QApplication::clipboard()->setText(QString::fromStdString("+/" + ones));
    window->EditPasteItem->trigger();
    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 1u);
    EXPECT_EQ(task.lines[0], "      +/" + ones);

    window->AppendOutput("\r\n");
    prompt();
    QApplication::clipboard()->setText(QString::fromStdString("⍴'" + std::string(600, 'b') + "'"));
    window->EditPasteItem->trigger();
    key(Qt::Key_Return);
    ASSERT_EQ(task.lines.size(), 2u);
    EXPECT_EQ(task.lines[1], "      ⍴'" + std::string(600, 'b') + "'");
}

// A character that has no APL character would reach the interpreter as
// another one (the roll, for ⍨): the line is refused with a message that
// names it, the prompt comes back, and nothing is sent.  Look-alikes that
// the character tables give are taken (a Greek alpha is ⍺).
TEST_F(SessionWindow, ALineWithACharacterOutsideTheAplSetIsRefused) {
    struct Case {
        const char* pasted;
        const char* shown;    // the pasted text as the window shows it
        const char* refused;  // the message, or null when the line is sent
    } cases[] = {
        {"2 ⍴⍨ 3", "2 ⍴⍨ 3", "Character U+2368 is not in the APL character set: the line was not run"},
        {"'αβγ'", "'⍺ßγ'", "Character U+03B3 is not in the APL character set: the line was not run"},
        {"'a😀'", "'a😀'", "Character U+1F600 is not in the APL character set: the line was not run"},
        {"'αβ' ρ", "'⍺ß' ⍴", nullptr},
    };
    for (const Case& k : cases) {
        task.lines.clear();
        window->Contents->SetText({});
        prompt();
        QApplication::clipboard()->setText(QString::fromUtf8(k.pasted));
        window->EditPasteItem->trigger();
        QString line = QString::fromUtf8("      ") + QString::fromUtf8(k.shown);
        EXPECT_EQ(shown(), line) << k.pasted;
        key(Qt::Key_Return);
        if (!k.refused) {
            ASSERT_EQ(task.lines.size(), 1u) << k.pasted;
            EXPECT_EQ(task.lines[0], line.toStdString());
            continue;
        }
        EXPECT_TRUE(task.lines.empty()) << k.pasted;
        EXPECT_EQ(shown(), line + "\n" + k.refused + "\n      ") << k.pasted;
        EXPECT_TRUE(task.IsAwaitingInput());
    }
}

// Closing the window asks about unsaved work (with `safety` on and a
// workspace that is not clear), then asks the task to end its session and
// stays open until the teardown closes it; Cancel leaves all as it was.
TEST_F(SessionWindow, ClosingEndsTheSessionAfterAskingAboutUnsavedWork) {
    struct Case {
        bool safety;
        bool not_clear;
        QMessageBox::StandardButton answer;  // NoButton: no question
        bool ends;
    } cases[] = {
        {true, true, QMessageBox::Cancel, false},
        {true, true, QMessageBox::Ok, true},
        {true, false, QMessageBox::NoButton, true},
        {false, true, QMessageBox::NoButton, true},
    };
    for (const Case& k : cases) {
        task.end_session_requested = false;
        Prefs.values.safety = k.safety;
        task.not_clear = k.not_clear;
        prompt();
        QString asked;
        if (k.answer != QMessageBox::NoButton) answer_next_box(asked, k.answer);
        window->CloseSessionItem->trigger();
        QApplication::processEvents();
        EXPECT_EQ(!asked.isEmpty(), k.answer != QMessageBox::NoButton);
        if (!asked.isEmpty()) {
            EXPECT_EQ(asked, CLOSE_WARNING);
        }
        EXPECT_EQ(task.end_session_requested, k.ends);
        EXPECT_TRUE(window->isVisible()) << "the teardown closes it";
        if (k.ends) {
            EXPECT_TRUE(task.signalled());
        }
    }
    // The teardown takes the window from its shell and closes it.
    shell->RemoveWindow(window);
    window->close();
    EXPECT_FALSE(window->isVisible());
    shell->AddWindow(window);
}

// Clear and Open ask before they replace work (with `safety` on and a
// workspace that is not clear); Cancel sends nothing and opens no file
// dialog.
TEST_F(SessionWindow, ClearAndOpenAskBeforeReplacingWork) {
    struct Case {
        bool safety;
        bool not_clear;
        QMessageBox::StandardButton answer;  // NoButton: no question
        bool clears;
    } cases[] = {
        {true, true, QMessageBox::Cancel, false},
        {true, true, QMessageBox::Ok, true},
        {true, false, QMessageBox::NoButton, true},
        {false, true, QMessageBox::NoButton, true},
    };
    for (const Case& k : cases) {
        Prefs.values.safety = k.safety;
        task.not_clear = k.not_clear;
        prompt();
        task.lines.clear();
        QString asked;
        if (k.answer != QMessageBox::NoButton) answer_next_box(asked, k.answer);
        window->FileNewItem->trigger();
        QApplication::processEvents();
        EXPECT_EQ(asked, k.answer != QMessageBox::NoButton ? QString(ERASE_WARNING) : QString());
        EXPECT_EQ(task.lines.size() == 1 && task.lines[0].ends_with(")CLEAR"), k.clears);
    }
    Prefs.values.safety = true;
    task.not_clear = true;
    prompt();
    QString asked;
    answer_next_box(asked, QMessageBox::Cancel);
    window->FileOpenItem->trigger();
    QApplication::processEvents();
    EXPECT_EQ(asked, OVERWRITE_WARNING);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The save dialogs add the workspace extension when none was typed.
TEST(SessionFiles, SaveAsAddsTheWorkspaceExtension) {
    struct Case {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/home/u/saveas1", "/home/u/saveas1.aws"},
        {"/home/u/saveas1.aws", "/home/u/saveas1.aws"},
        {"/home/u/v1.2/name", "/home/u/v1.2/name.aws"},
        {"/home/u/name.ws", "/home/u/name.ws"},
    };
    for (const Case& k : cases) EXPECT_EQ(WithWorkspaceExtension(k.chosen), k.saved) << k.chosen;
}

// With no recent workspaces the File menu shows none of their items.
TEST_F(SessionWindow, AnEmptyRecentListShowsNoItems) {
    window->FileMenuClick();
    for (QAction* item : window->FileRecentItems) EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(window->RecentFilesSeparator->isVisible());
}

// Twelve windows of two tasks: the Window menu numbers the first ten and
// offers the list dialog, which holds all twelve in the menu's order.
TEST_F(SessionWindow, MoreWindowsListsEveryWindowOfEveryTask) {
    ScriptedTask second_task;
    ::APLShell second(&second_task);
    shell->Link();
    second.Link();
    std::vector<std::unique_ptr<TAPLShellWindow>> editors;
    for (int i = 0; i < 11; ++i) {
        editors.push_back(std::make_unique<TAPLShellWindow>());
        editors.back()->WindowKind = KIND_FUNCTION_EDITOR;
        editors.back()->SetTitle(QString("F%1").arg(i));
        (i < 5 ? shell : &second)->AddWindow(editors.back().get());
    }
    window->SetTitle("Kova Session 1: CLEAR WS");
    window->WindowMenuClick();
    EXPECT_TRUE(window->WindowsMoreWindows->isVisible());
    EXPECT_TRUE(window->WindowsMoreWindows->isEnabled());
    EXPECT_EQ(window->WindowItems[0]->text(), "Kova Session 1: CLEAR WS");
    EXPECT_EQ(window->WindowItems[9]->text(), "  F8");

    TAPLWindowListDialog dialog(window);
    dialog.FillList();
    ASSERT_EQ(dialog.Windows->rowCount(), 12);
    EXPECT_EQ(dialog.Windows->index(0).data().toString(), "Kova Session 1: CLEAR WS");
    EXPECT_EQ(dialog.Windows->index(6).data().toString(), "F5");
    EXPECT_EQ(dialog.Windows->index(11).data().toString(), "F10");
    EXPECT_EQ(dialog.CurrentRow(), 0);
    dialog.SetCurrentRow(11);
    dialog.WindowListBoxDblClick();
    EXPECT_EQ(dialog.Chosen(), 11);
    dialog.reject();
    EXPECT_EQ(dialog.Chosen(), -1);

    editors.clear();
    second.Unlink();
    shell->Unlink();
    window->WindowMenuClick();
    EXPECT_FALSE(window->WindowsMoreWindows->isVisible());
}

TEST(ShellWindow, TitlesAndTileGrid) {
    EXPECT_EQ(CutTitle(QString(50, 'x')), QString(47, 'x') + "...");
    EXPECT_EQ(CutTitle(QString(49, 'x')), QString(49, 'x'));
    const struct {
        int n, rows, columns;
    } grids[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2}, {5, 2, 3}, {9, 3, 3}, {12, 3, 4}, {50, 8, 7}};
    for (const auto& g : grids) {
        QSize size = TileGrid(g.n);
        EXPECT_EQ(size.height(), g.rows) << g.n;
        EXPECT_EQ(size.width(), g.columns) << g.n;
    }
    EXPECT_EQ(WsSizeLine(1023, 5, 1, 0), "WS Size = 1023KB, Version = 5.1.0 ");
    EXPECT_EQ(WsSizeLine(1024, 5, 1, 0), "WS Size = 1.0MB, Version = 5.1.0 ");
    EXPECT_EQ(WsSizeLine(102400, 5, 1, 0), "WS Size = 100MB, Version = 5.1.0 ");
}

TEST(ShellWindow, WordDelimiters) {
    const struct {
        const char16_t* text;
        int index;
        bool delimiter;
    } cases[] = {{u" :EndIf", 1, false}, {u":EndIf", 0, true}, {u"x:y", 1, true}, {u"2:y", 1, true}, {u"¯3", 0, false},
                 {u"my_name", 2, false}, {u"A⎕IO", 0, true}, {u"A⎕IO", 1, false}, {u"a+b", 1, true},
                 {u"ab", -1, true},      {u"ab", 2, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWordDelimiter(QString::fromUtf16(c.text), c.index), c.delimiter) << c.index;
}

namespace {

QRect work_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Windows of one shell, shown, each of the form's size.
struct ShellWindows {
    explicit ShellWindows(int count) : shell(&task) {
        shell.Link();
        for (int i = 0; i < count; ++i) {
            windows.push_back(std::make_unique<TAPLShellText>());
            windows.back()->WindowKind = KIND_FUNCTION_EDITOR;
            shell.AddWindow(windows.back().get());
            windows.back()->show();
        }
        QCoreApplication::processEvents();
    }
    ~ShellWindows() {
        windows.clear();
        shell.Unlink();
    }
    ScriptedTask task;
    ::APLShell shell;
    std::vector<std::unique_ptr<TAPLShellText>> windows;
};

// A session window in the shell of its own task, shown; it leaves the shell
// before either goes.
struct ShellSession {
    ShellSession() : shell(&task) {
        shell.sessionWindow = &window;
        shell.AddWindow(&window);
        window.show();
        QCoreApplication::processEvents();
    }
    ~ShellSession() { shell.RemoveWindow(&window); }
    ScriptedTask task;
    ::APLShell shell;
    TAPLSessionWin window;
};

// The placement tests start from the default preferences.
class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        SetPreferenceDefaults();
    }
};

}  // namespace

// Tile and Cascade keep every window, frame and title bar included, inside
// the screen's work area: one tiled window fills it, and a cascade that
// would run past the bottom makes the windows shorter instead.
TEST_F(Placement, TileAndCascadeStayInsideTheWorkArea) {
    QRect area = work_area();
    {
        ShellWindows one(1);
        one.windows[0]->move(area.left() + 40, area.top() + 40);
        one.windows[0]->WindowTileItemClick();
        EXPECT_EQ(one.windows[0]->frameGeometry(), area);
        EXPECT_GE(one.windows[0]->geometry().top(), area.top());
    }
    for (int count : {2, 4}) {
        ShellWindows some(count);
        some.windows[0]->WindowTileItemClick();
        for (auto& w : some.windows) EXPECT_TRUE(area.contains(w->frameGeometry())) << count;
    }
    ShellWindows many(4);
    for (auto& w : many.windows) w->resize(area.size());
    QCoreApplication::processEvents();
    many.windows[0]->WindowCascadeItemClick();
    for (size_t i = 0; i < many.windows.size(); ++i) {
        QRect frame = many.windows[i]->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << i;
        EXPECT_EQ(frame.topLeft(), area.topLeft() + QPoint(16, 16) * int(i));
        EXPECT_EQ(frame.bottom(), area.bottom());
    }
}

// The session window of the form's size fits the work area at any scale
// (at scale factor 2 on a screen 1000 pixels high the form is higher than
// the screen) and stands in its middle.
TEST_F(Placement, TheSessionWindowFitsTheWorkArea) {
    TAPLSessionWin window;
    window.show();
    QCoreApplication::processEvents();
    QRect area = work_area();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    // Centred as the frame was known before the window was first shown.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - area.center().x()), 8);
    Prefs.values.session_win_default_x = -300;
    Prefs.values.session_win_default_y = area.bottom() - 20;
    Prefs.values.session_win_default_w = area.width() * 2;
    Prefs.values.session_win_default_h = 400;
    window.ShellMessage(SM_PREFERENCES, 0, 0);
    EXPECT_TRUE(area.contains(window.frameGeometry()));
}

// A session window's place and size go to the desktop file when its session
// ends and come back for the next session that starts in the same
// workspace; a place that would put the window off the work area is moved
// into it, and with `save_window_positions` off nothing is restored.
TEST_F(Placement, TheSessionPlaceGoesThroughTheDesktopFile) {
    std::string path = (std::filesystem::temp_directory_path() / "kova_placement_desktop").string();
    std::filesystem::remove(path);
    DesktopFile = std::make_unique<IniFile>(path);
    QRect area = work_area();
    QRect placed(area.left() + 30, area.top() + 40, 420, 260);
    {
        ShellSession session;
        session.window.SetFrameGeometry(placed);
        QCoreApplication::processEvents();
        session.window.SaveSessionPosition();
    }
    ASSERT_TRUE(IniFile(path).SectionExists("CLEAR WS:Session"));

    auto restored = [&](bool save_positions) {
        Prefs.values.save_window_positions = save_positions;
        DesktopFile = std::make_unique<IniFile>(path);
        ShellSession session;
        session.window.RestoreSessionPosition();
        return session.window.frameGeometry();
    };
    EXPECT_EQ(restored(true), placed);
    EXPECT_NE(restored(false), placed);

    IniFile edited(path);
    edited.WriteInteger("CLEAR WS:Session", "top", area.bottom() - 30);
    edited.WriteInteger("CLEAR WS:Session", "height", area.height() * 3);
    edited.Save();
    QRect moved = restored(true);
    EXPECT_EQ(moved.top(), area.top());
    EXPECT_TRUE(area.contains(moved));
    DesktopFile.reset();
    std::filesystem::remove(path);
}

// F10 opens the first menu of the menu bar; Alt+letter still types APL
// symbols; a function key with a text of its own types the text instead.
TEST_F(SessionWindow, F10OpensTheMenuBar) {
    prompt();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    key(Qt::Key_F10);
    ASSERT_NE(window->menuBar()->activeAction(), nullptr);
    EXPECT_EQ(window->menuBar()->activeAction()->menu(), window->FileMenu);
    EXPECT_TRUE(window->FileMenu->isVisible());
    window->FileMenu->close();
    window->Contents->setFocus();
    key(Qt::Key_I, Qt::AltModifier, "i");
    EXPECT_TRUE(shown().endsWith(QString::fromUtf8("⍳")));
    SetFunctionKeyText(9, "2+2");
    key(Qt::Key_F10);
    EXPECT_TRUE(shown().endsWith(QString::fromUtf8("⍳2+2")));
    ClearFunctionKeyTexts();
}

// The scrapbook is in no shell's window list, yet hears the shell it
// serves: Ctrl+N in the session changes its keyboard status, and a font
// change reaches it; another shell's messages do not.
TEST_F(SessionWindow, ShellMessagesReachTheScrapbookOfTheShell) {
    // No idiom library is installed beside the tests: its box is answered.
    editor_boxes.ask = [](QWidget*, const QString&, const QString&, int) { return int(QMessageBox::Ok); };
    TAPLScrapbook* book = TAPLScrapbook::Open(shell);
    editor_boxes.ask = nullptr;
    // Ctrl+N tells every shell of the program.
    shell->Link();
    EXPECT_EQ(book->StatusKB->text(), "KB: Uni APL");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    key(Qt::Key_N, Qt::ControlModifier, "\x0e");
    EXPECT_FALSE(Prefs.values.apl_keyboard);
    EXPECT_EQ(book->StatusKB->text(), "KB: Non-APL");
    key(Qt::Key_N, Qt::ControlModifier, "\x0e");
    EXPECT_EQ(book->StatusKB->text(), "KB: Uni APL");

    ScriptedTask other_task;
    ::APLShell other(&other_task);
    Prefs.values.text_font_size = 23;
    other.SendShellMessage(KIND_NONE, SM_TEXT_FONT, 0, 0);
    EXPECT_NE(book->Contents->font().pointSize(), TextWindowFont().pointSize());
    shell->SendShellMessage(KIND_SCRAPBOOK, SM_TEXT_FONT, 0, 0);
    EXPECT_EQ(book->Contents->font().pointSize(), TextWindowFont().pointSize());
    shell->Unlink();
    delete book;
}

// The window list dialog at the platform's font and at 20 points: no label
// or button cut, the list above the buttons.
TEST(Layouts, TheWindowListIsLaidOutByItsContents) {
    application();
    for (double points : {QApplication::font().pointSizeF(), 20.0}) {
        kovawin_test::FontSize font(points);
        TAPLWindowListDialog dialog;
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(dialog.devicePixelRatioF(), kovawin_test::scale_factor());
        EXPECT_EQ(kovawin_test::clipped_texts(&dialog).join("; ").toStdString(), "") << points;
        EXPECT_LE(dialog.WindowListBox->mapTo(&dialog, QPoint(0, dialog.WindowListBox->height())).y(),
                  dialog.OKBtn->mapTo(&dialog, QPoint(0, 0)).y());
        EXPECT_TRUE(work_area().contains(dialog.frameGeometry()));
    }
}

TEST_F(SessionWindow, PreferencesOkRepaintsAndWritesTheFileKeepingItsComments) {
    QString file = QDir::temp().filePath(QString("kova_prefs_dialog_%1.ini").arg(::getpid()));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("! my preferences\n*port: 1200\n");
    }
    Prefs.preference_file = file.toStdString();
    ASSERT_EQ(ParsePreferenceLine("*port: 1200"), 0);
    Prefs.as_loaded = Prefs.values;
    window->AppendOutput("text");
    shell->Link();

    for (bool ok : {false, true}) {
        kovawin_test::answer_next_modal([ok](QWidget* modal) {
            auto* dialog = qobject_cast<TAPLPreferencesDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(Prefs.values.apl_keyboard);  // off while the dialog is shown
            dialog->ChooseColour = [](const QColor&) { return std::optional<QColor>(QColor(0x20, 0x30, 0x40)); };
            dialog->EditColour(dialog->ColourRows[0]);
            dialog->EditPort->setText("1300");
            dialog->LibEdit[1]->setText("/lib/one");
            (ok ? dialog->OKBtn : dialog->CancelBtn)->click();
        });
        window->OptionsPreferencesItem->trigger();
        // What the interpreter is told goes through the worker's errands.
        while (task.RunErrand()) {
        }
        EXPECT_EQ(task.retain_white_space, ok ? int(Prefs.values.retain_white_space) : -1);
        EXPECT_EQ(task.mount_table, ok ? std::string(12, ' ') + "/lib/one" + std::string(100, ' ') : "");
        QColor background = window->Contents->palette().color(QPalette::Base);
        EXPECT_TRUE(Prefs.values.apl_keyboard);
        EXPECT_TRUE(Prefs.values.unified_keyboard);
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray written = in.readAll();
        if (!ok) {
            EXPECT_EQ(Prefs.values.port, 1200);
            EXPECT_NE(background, QColor(0x20, 0x30, 0x40));
            EXPECT_EQ(written, "! my preferences\n*port: 1200\n");
            continue;
        }
        EXPECT_EQ(Prefs.values.port, 1300);
        EXPECT_EQ(Prefs.values.session_background_color, 0x403020);
        EXPECT_EQ(background, QColor(0x20, 0x30, 0x40));
        EXPECT_EQ(written.toStdString(),
                  "! my preferences\n*library1: /lib/one\n*port: 1300\n*session_background_color: 0x403020\n");
    }
    shell->Unlink();
    QFile::remove(file);
    Prefs.preference_file.clear();
}

TEST_F(SessionWindow, F1OpensThePageOfTheSymbolOrNameAtTheCaret) {
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    ASSERT_TRUE(WriteHelpPages(install.path() + "/help/HTML"));
    ::setenv("KOVA_PATH", install.path().toLocal8Bit().constData(), 1);
    QStringList opened;
    auto keep = OpenHelpPage;
    OpenHelpPage = [&opened](const QString& path) { opened << QFileInfo(path).fileName(); };
    struct Case {
        QString line;
        int caret_back;  // characters before the end
        QString page;
    } cases[] = {{QString::fromUtf8("⍴⍳5"), 3, "ch_010_030_010.htm"},
                 {QString::fromUtf8("X←⎕IO"), 1, "ch_030_030_050.htm"},
                 {"NOTHING", 2, "ch.htm"}};
    for (const Case& c : cases) {
        window->Contents->SetText({});
        prompt();
        type_unicode(c.line);
        for (int i = 0; i < c.caret_back; ++i) key(Qt::Key_Left);
        opened.clear();
        key(Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1) << c.line.toStdString();
        EXPECT_EQ(opened[0], c.page);
    }
    OpenHelpPage = keep;
    ::unsetenv("KOVA_PATH");
}

// Every text window answers F1 with the page of the selection or of the
// word at the caret, and Shift+F1 with the keyboard map; its Help menu
// says which item it would look up.
TEST_F(SessionWindow, F1AndShiftF1InEveryTextWindow) {
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    ASSERT_TRUE(WriteHelpPages(install.path() + "/help/HTML"));
    ::setenv("KOVA_PATH", install.path().toLocal8Bit().constData(), 1);
    QStringList opened;
    auto keep = OpenHelpPage;
    OpenHelpPage = [&opened](const QString& path) { opened << QFileInfo(path).fileName(); };
    QString caption;
    ASSERT_TRUE(FindHelpTopic("F.caption", nullptr, &caption));
    std::vector<TAPLShellText*> windows = {new TAPLEditWin, new TAPLDebugWin, new TAPLDisplay, window};
    for (TAPLShellText* w : windows) {
        SCOPED_TRACE(w->metaObject()->className());
        if (w != window) shell->AddWindow(w);
        w->Contents->SetText(QString::fromUtf8("X←⍴Y ⋄ Form1.caption"));
        w->Contents->SetSel(2, 0);
        w->HelpMenuClick();
        EXPECT_EQ(w->HelpContextItem->text(), QString(HELP_AT_CURSOR_CAPTION) + "\tF1");
        opened.clear();
        QTest::sendKeyEvent(QTest::KeyAction::Click, w->Contents, Qt::Key_F1, QString(), Qt::NoModifier);
        w->Contents->SetSel(7, 13);
        w->HelpMenuClick();
        EXPECT_EQ(w->HelpContextItem->text(), QString(HELP_ON_SELECTION_CAPTION) + "\tF1");
        EXPECT_TRUE(w->HelpContextItem->isEnabled());
        QTest::sendKeyEvent(QTest::KeyAction::Click, w->Contents, Qt::Key_F1, QString(), Qt::NoModifier);
        EXPECT_EQ(opened, QStringList({"ch_010_030_010.htm", caption + ".htm"}));
        if (w == window) {
            w->HelpMenu->popup(QPoint(0, 0));
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->HelpMenu->isVisible(); }, 5000));
            ScratchFile shot("kova_help_menu.png");
            w->HelpMenu->grab().save(QString::fromStdString(shot.path));
            w->HelpMenu->close();
        }
        QTest::sendKeyEvent(QTest::KeyAction::Click, w->Contents, Qt::Key_F1, QString(), Qt::ShiftModifier);
        auto* keymap = static_cast<TAPLKeymapWin*>(shell->FirstWindow(KIND_KEYMAP));
        ASSERT_NE(keymap, nullptr);
        EXPECT_TRUE(keymap->isVisible());
        delete keymap;
    }
    for (TAPLShellText* w : windows)
        if (w != window) delete w;
    OpenHelpPage = keep;
    ::unsetenv("KOVA_PATH");
}
