// The context menu of the text windows: the name found at a click, and,
// against a real engine, the menu built for each class of name and its
// Copy Data to Clipboard, whose array comes back from the clipboard as it
// went.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "frontend/app/context_help.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/watchwin.h"
#include "frontend/session/shell_popup.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

}  // namespace

TEST(NameAtClick, TheNameUnderTheMouse) {
    offscreen_application();
    QString longName(300, u'a');
    struct Case {
        QString text;
        int index;
        QString name;
        bool dotted;
        int lineNumber;
    } cases[] = {
        {"foo ", 3, "foo", false, -1},        // just right of the name
        {"x←foo+1", 3, "foo", false, -1},
        {"A.B.C", 2, "A.B", true, -1},         // the part after the click is dropped
        {"A.B.C", 4, "A.B.C", true, -1},
        {"x.⎕NL 3", 3, "⎕NL", false, -1},
        {")load ws", 2, ")load", false, -1},   // a system command
        {"x←)load", 4, "load", false, -1},     // not at the line start
        {"⎕WI 'Form1' 'caption'", 7, "'Form1", false, -1},
        {"x←'Form1'", 5, "Form1", false, -1},
        {"foo[12]", 1, "foo", false, 12},
        {"x :If y", 3, ":If", false, -1},      // a control keyword with its colon
        {"1 + 2", 1, "1", false, -1},          // a blank: the character before
        {longName, 5, QString(255, u'a'), false, -1},
    };
    for (const Case& c : cases) {
        ClickedName clicked = NameAtIndex(c.text, c.index);
        EXPECT_EQ(clicked.name, c.name) << c.text.toStdString() << " at " << c.index;
        EXPECT_EQ(clicked.dotted, c.dotted) << c.text.toStdString();
        EXPECT_EQ(clicked.lineNumber, c.lineNumber) << c.text.toStdString();
    }
}

class NameMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    void Run(const char* line) {
        session.Type(line);
        ASSERT_TRUE(WaitForPrompt()) << line;
    }
    // Analyses a right click on the character at `index` and sets the
    // menu's items; false when the interpreter did not answer.
    bool ClickAt(int index) {
        MRichEdit* text = session.window->Contents;
        QPoint at = text->PointFromChar(index) + QPoint(2, 2);
        bool ready = false;
        session.window->PopUp->AnalyseClick(at, [&ready] { ready = true; });
        if (!QTest::qWaitFor([&ready] { return ready; }, WAIT_MS)) return false;
        session.window->PopUp->SetItems();
        return true;
    }

    EngineWindow session;
};

TEST_F(NameMenu, EachClassOfNameGetsItsMenu) {
    Run("v←1 2 3");
    Run("⎕FX 'r←f x' 'r←x'");
    Run("⎕FX 'r←(g op) x' 'r←g x'");
    MRichEdit* text = session.window->Contents;
    text->CaretToEnd();
    const QString names = "v f op ⎕IO nothing";
    text->ReplaceSel(names);
    int base = text->TextLength() - static_cast<int>(names.size());
    APLShellPopUp* popup = session.window->PopUp;
    struct Case {
        int offset;
        const char* caption;
        bool display, copy, watch, help;
    } cases[] = {
        {0, "Edit Variable 'v'", true, true, true, false},
        {2, "Edit Function 'f'", false, false, false, false},
        {4, "Edit Operator 'op'", false, false, false, false},
        {7, "Can't edit", false, false, false, true},
        {12, "Edit new function 'nothing'", false, false, false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ClickAt(base + c.offset)) << c.caption;
        EXPECT_EQ(popup->EditPopEditItem->text(), c.caption) << popup->Clicked().name.toStdString();
        // Every name that can be edited opens the editor; a variable opens
        // a display window.
        EXPECT_EQ(popup->EditPopEditItem->isEnabled(), std::string(c.caption) != "Can't edit") << c.caption;
        EXPECT_EQ(popup->EditPopDisplayItem->isEnabled(), c.display) << c.caption;
        EXPECT_EQ(popup->Facts().canDisplay, c.display) << c.caption;
        EXPECT_EQ(popup->EditPopCopyItem->isEnabled(), c.copy) << c.caption;
        EXPECT_EQ(popup->EditPopWatchItem->isEnabled(), c.watch) << c.caption;
        EXPECT_EQ(popup->EditPopHelpItem->isEnabled(), c.help) << c.caption;
        EXPECT_EQ(popup->EditPopBreakpoint->text(), "Set Breakpoint");
        EXPECT_FALSE(popup->EditPopBreakpoint->isEnabled());
        EXPECT_FALSE(popup->EditPopLocaliseItem->isEnabled());
    }
}

// Open Watch Window opens a watch window on the name, and brings that one
// to the front the second time; Show Help opens the name's help page.
TEST_F(NameMenu, WatchAndHelpRunWithoutAnEditor) {
    Run("w←42");
    MRichEdit* text = session.window->Contents;
    text->CaretToEnd();
    text->ReplaceSel("w ⎕IO");
    int base = text->TextLength() - 5;
    APLShellPopUp* popup = session.window->PopUp;
    APLShell* shell = session.window->shell;
    auto watch_windows = [shell] {
        int n = 0;
        for (TAPLShellWindow* w = shell->FirstWindow(KIND_WATCH); w; w = shell->NextWindow(KIND_WATCH)) ++n;
        return n;
    };
    for (int time = 1; time <= 2; ++time) {
        // A new watch window's first evaluation keeps the task a moment.
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.task->IsAwaitingInput(); }, WAIT_MS));
        ASSERT_TRUE(ClickAt(base));
        ASSERT_TRUE(popup->EditPopWatchItem->isEnabled());
        popup->EditPopWatchItem->trigger();
        EXPECT_EQ(watch_windows(), 1) << time;
    }
    auto* watch = static_cast<TAPLWatchWindow*>(shell->FirstWindow(KIND_WATCH));
    EXPECT_EQ(watch->GetExpression(), AplOfUnicode("w"));
    ASSERT_TRUE(QTest::qWaitFor([watch] { return watch->Contents->GetText().contains("42"); }, WAIT_MS));
    watch->close();

    QString opened;
    auto was = OpenHelpPage;
    OpenHelpPage = [&opened](const QString& path) { opened = path; };
    ASSERT_TRUE(ClickAt(base + 3));
    ASSERT_TRUE(popup->EditPopHelpItem->isEnabled());
    popup->EditPopHelpItem->trigger();
    OpenHelpPage = was;
    QString topic;
    ASSERT_TRUE(FindHelpTopic("⎕IO", nullptr, &topic));
    EXPECT_TRUE(opened.endsWith("/" + topic + ".htm") || opened.endsWith("/ch.htm")) << opened.toStdString();
    EXPECT_FALSE(opened.isEmpty());
}

TEST_F(NameMenu, NothingUnderTheMouseDisablesEveryItem) {
    APLShellPopUp* popup = session.window->PopUp;
    bool ready = false;
    session.window->Contents->SetText({});
    popup->AnalyseClick(QPoint(5, 5), [&ready] { ready = true; });
    ASSERT_TRUE(ready);
    popup->SetItems();
    for (QAction* item : popup->EditPopupMenu->actions()) {
        if (item->isSeparator()) continue;
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_EQ(popup->EditPopEditItem->text(), "Can't edit");
    EXPECT_EQ(popup->EditPopBreakpoint->text(), "Set Breakpoint");
}

// Copy Data to Clipboard puts the array as its record and as HTML; the
// "Kova Array" block comes back as the record that went, and goes round
// again unchanged, with the engine's Unicode text of it (a matrix in its
// session display).
TEST_F(NameMenu, CopyDataToClipboardRoundTrip) {
    Run("m←2 3⍴1 2 3 4 5 6");
    Run("s←'it''s ⍴⍳'");
    MRichEdit* text = session.window->Contents;
    text->CaretToEnd();
    text->ReplaceSel("m");
    ASSERT_TRUE(ClickAt(text->TextLength() - 1));
    ASSERT_TRUE(session.window->PopUp->EditPopCopyItem->isEnabled());
    QApplication::clipboard()->clear();
    session.window->PopUp->EditPopCopyItem->trigger();
    auto rendered = [] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasFormat(ARRAY_MIME_TYPE) && data->hasHtml();
    };
    ASSERT_TRUE(QTest::qWaitFor(rendered, WAIT_MS));
    EXPECT_TRUE(ClipboardHasArrayData());
    QString html = QApplication::clipboard()->mimeData()->html();
    EXPECT_TRUE(html.startsWith("<html>") && html.contains("6")) << html.toStdString();
    std::vector<uint8_t> record;
    ASSERT_EQ(GetArrayFromClipboard(record), 0);

    auto value_of = [this](const char* name) {
        std::optional<ArrayCopy> value;
        bool fetched = false;
        session.task->PostErrand([&] {
            value = session.task->get_value_by_name_plain(name);
            PostToGuiThread([&fetched] { fetched = true; });
        });
        EXPECT_TRUE(QTest::qWaitFor([&fetched] { return fetched; }, WAIT_MS));
        return value;
    };
    std::optional<ArrayCopy> m = value_of("m");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(record, *m);

    struct Case {
        std::vector<uint8_t> record;
        int code;
        QString text;
    } cases[] = {
        {record, 0, "1 2 3\r\n4 5 6\r\n"},
        {*value_of("s"), 0, "it's ⍴⍳"},
    };
    for (const Case& c : cases) {
        int code = -1;
        PutArrayOnClipboard(c.record, session.task, [&code](int result) { code = result; });
        ASSERT_TRUE(QTest::qWaitFor([&code] { return code != -1; }, WAIT_MS));
        EXPECT_EQ(code, c.code);
        std::vector<uint8_t> back;
        ASSERT_EQ(GetArrayFromClipboard(back), 0);
        EXPECT_EQ(back, c.record);
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
    }
    // Plain text is no array format of its own, but is read as one.
    QApplication::clipboard()->setText("plain");
    EXPECT_FALSE(ClipboardHasArrayData());
    std::vector<uint8_t> parsed;
    EXPECT_EQ(GetArrayFromClipboard(parsed), 0);
    EXPECT_FALSE(parsed.empty());
    QApplication::clipboard()->setMimeData(new QMimeData);
    std::vector<uint8_t> none;
    EXPECT_EQ(GetArrayFromClipboard(none), CLIPBOARD_NOTHING_USABLE);
}
