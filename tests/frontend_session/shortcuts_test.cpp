// Every window's keyboard shortcuts, from one table: a key pressed where
// the user types is left by the control to the window's commands, and
// belongs to the one command the menus name for it; no key is claimed
// twice in a window, and no menu has a letter twice.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <map>

#include "frontend/session/debugwin.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/keymapwin.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/searchresults.h"
#include "frontend/session/watchwin.h"
#include "frontend/session/wsexplorer.h"
#include "tests/frontend_session/engine_window.h"

// Texts shown as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

// An upper limit, not a delay: qWaitFor runs the event loop and returns as soon as its condition
// holds.
constexpr int WAIT_MS = 10000;

// A command as its menu item reads, without the mnemonic mark and the key.
QString command_of(const QAction* action) {
    QString text = action->text();
    // All ampersands go, so a doubled one, which Qt draws as a literal ampersand, vanishes too; a
    // command in KEYS has to be written the same way.
    text.remove(u'&');
    // "&Copy\tCtrl+C" has become "Copy\tCtrl+C" by now and is cut to "Copy"; a text without a tab
    // is returned whole.
    return text.section(u'\t', 0, 0);
}

struct KeyRow {
    // Has to be one of the names Open() knows; another one yields a null window and stops the
    // test.
    const char* window;
    QKeyCombination key;
    // Compared in full with command_of(), so a trailing "..." in the menu text belongs here as
    // well.
    const char* command;
};

// Or-ing a modifier with a Qt::Key gives a QKeyCombination; a bare key such as Qt::Key_F3 converts
// to one without modifiers.
constexpr auto CTRL = Qt::ControlModifier;
constexpr auto CTRL_SHIFT = Qt::ControlModifier | Qt::ShiftModifier;

// The text windows' Edit, Tools and Window menus.
#define TEXT_WINDOW_KEYS(W)                                                                                           \
    {W, CTRL | Qt::Key_Z, "Undo"}, {W, CTRL | Qt::Key_X, "Cut"}, {W, CTRL | Qt::Key_C, "Copy"},                       \
        {W, CTRL | Qt::Key_V, "Paste"}, {W, CTRL | Qt::Key_A, "Select All"},                                          \
        {W, CTRL_SHIFT | Qt::Key_C, "Copy as Unicode"}, {W, CTRL_SHIFT | Qt::Key_V, "Paste from Unicode"},            \
        {W, CTRL | Qt::Key_F, "Find/Change..."}, {W, Qt::Key_F3, "Find Again"},                                       \
        {W, CTRL | Qt::Key_F3, "Find Selected Text"}, {W, CTRL | Qt::Key_K, "Replace and Find Next"},                 \
        {W, CTRL_SHIFT | Qt::Key_F, "Search Workspace..."}, {W, CTRL | Qt::Key_E, "Edit Function/Variable/Class..."}, \
        {W, CTRL | Qt::Key_N, "Switch to non-APL Keyboard"}, {                                                        \
        W, CTRL | Qt::Key_L, "Next Window"                                                                            \
    }

// The test groups rows by window name, so their order here has no effect on the order in which
// windows are opened. A key that a window claims but that has no row is still checked for a second
// claim, though not for its command.
const KeyRow KEYS[] = {
    TEXT_WINDOW_KEYS("session"),
    {"session", CTRL | Qt::Key_W, "Close Window"},
    {"session", CTRL | Qt::Key_O, "Open..."},
    {"session", CTRL | Qt::Key_S, "Save"},
    {"session", Qt::Key_F5, "Resume Execution"},
    {"session", CTRL | Qt::Key_D, "Show Debug Window..."},
    TEXT_WINDOW_KEYS("editor"),
    {"editor", CTRL | Qt::Key_W, "Close"},
    {"editor", CTRL | Qt::Key_S, "Save (fix) in Workspace"},
    {"editor", CTRL | Qt::Key_P, "Print Window..."},
    {"editor", CTRL | Qt::Key_I, "Clean up indentation"},
    TEXT_WINDOW_KEYS("debugger"),
    {"debugger", CTRL | Qt::Key_W, "Close"},
    {"debugger", Qt::Key_F5, "Resume Execution"},
    {"debugger", Qt::Key_F10, "Step Over"},
    {"debugger", Qt::Key_F11, "Step In"},
    {"debugger", Qt::Key_F12, "Run to End"},
    TEXT_WINDOW_KEYS("watch"),
    {"watch", CTRL | Qt::Key_W, "Close"},
    {"watch", CTRL | Qt::Key_P, "Print Window..."},
    TEXT_WINDOW_KEYS("scrapbook"),
    {"scrapbook", CTRL | Qt::Key_W, "Close Window"},
    {"scrapbook", CTRL | Qt::Key_P, "Print Window..."},
    {"search results", CTRL | Qt::Key_W, "Close Window"},
    {"search results", CTRL | Qt::Key_L, "Next Window"},
    {"explorer", CTRL | Qt::Key_W, "Close"},
    {"explorer", CTRL | Qt::Key_L, "Next Window"},
    {"keyboard layout", CTRL | Qt::Key_W, "Close Window"},
    {"keyboard layout", CTRL | Qt::Key_N, "Switch to non-APL Keyboard"},
    {"keyboard layout", CTRL | Qt::Key_L, "Next Window"},
};

class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the body can rely on a
        // window and a prompt.
        ASSERT_NE(session.window, nullptr) << "no engine";
        // No idiom library here: its box is answered at once.
        editor_boxes.ask = [](QWidget*, const QString&, const QString&, int) { return int(QMessageBox::Ok); };
        ASSERT_TRUE(WaitForPrompt());
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // W can't be deduced from a lambda passed as the filter, so callers name it. Windows of other
    // classes in the shell's chain are passed over, and null means no match yet, which lets a wait
    // poll this.
    template <class W>
    W* FindWindow(std::function<bool(W*)> wanted = [](W*) { return true; }) {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* found = qobject_cast<W*>(w); found && wanted(found)) return found;
        return nullptr;
    }
    // Each window of the table, opened as the user opens it, with the
    // widget that has the keyboard in it.
    std::pair<TAPLShellWindow*, QWidget*> Open(const std::string& name) {
        APLShell* shell = session.task->shell;
        if (name == "session") return {session.window, session.window->Contents};
        if (name == "editor") {
            // F is defined first so that the editor opens on an existing function, and the prompt
            // has to be back before the next line is typed.
            session.Type("⎕FX 'R←F' 'R←1'");
            EXPECT_TRUE(WaitForPrompt());
            session.Type("⎕EDIT 'F'");
            TAPLEditWin* editor = nullptr;
            auto f = [](TAPLEditWin* e) { return e->objectName == "F" && e->WindowKind == KIND_FUNCTION_EDITOR; };
            // The condition stores the window it finds in editor and also waits for the prompt, so
            // the engine can take input again. A timeout is not fatal here; if no window was
            // found, the null pair returned below stops the test.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return (editor = FindWindow<TAPLEditWin>(f)) && session.AtPrompt(); }, WAIT_MS));
            return {editor, editor ? editor->Contents : nullptr};
        }
        if (name == "debugger") {
            shell->ShowDebugWindow(0, {}, true);
            TAPLDebugWin* debugger = shell->debugWindow;
            return {debugger, debugger ? debugger->Contents : nullptr};
        }
        if (name == "watch") {
            TAPLWatchWindow* watch = OpenWatchWindow(shell, "1");
            return {watch, watch->Contents};
        }
        if (name == "scrapbook") {
            TAPLScrapbook* book = TAPLScrapbook::Open(shell);
            // Kept so that the test can delete the window at its end; the QPointer turns null if
            // the window is destroyed earlier.
            scrapbook = book;
            return {book, book->CuttingsContents};
        }
        if (name == "search results") {
            auto* results = new TAPLSearchResults(shell, session.window);
            return {results, results->ListBoxResults};
        }
        if (name == "explorer") {
            TAPLExplorer* explorer = ShowExplorer(shell, session.window);
            return {explorer, explorer->TreeViewObjects};
        }
        if (name == "keyboard layout") {
            TAPLKeymapWin* keymap = ShowKeyboardLayout(shell);
            // Here the window itself stands in as the typing widget, so the key probes go straight
            // to it.
            return {keymap, keymap};
        }
        ADD_FAILURE() << "no window " << name;
        return {};
    }

    EngineWindow session;
    QPointer<TAPLScrapbook> scrapbook;
};

}  // namespace

TEST_F(Shortcuts, EveryListedKeyReachesItsCommandAndNoKeyIsClaimedTwice) {
    std::map<std::string, std::vector<const KeyRow*>> by_window;
    for (const KeyRow& row : KEYS) by_window[row.window].push_back(&row);
    // The map visits names in sorted order, from "debugger" and "editor" to "watch". Windows
    // opened in earlier rounds are not closed in between.
    for (const auto& [name, rows] : by_window) {
        SCOPED_TRACE(name);
        auto [window, typing] = Open(name);
        // ASSERT leaves the whole test, not just this round, so the windows after this one go
        // unchecked.
        ASSERT_NE(window, nullptr);
        ASSERT_NE(typing, nullptr);
        window->show();
        window->activateWindow();
        // Focus set on a child takes effect once its window is active, so activation is awaited
        // before setFocus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        typing->setFocus();

        // No key is claimed twice, enabled or not, by the commands of this
        // window (not of the windows it owns; an action in no widget is
        // inert).
        auto of_window = [shown = window](QAction* action) {
            // findChildren also returns actions of windows owned by this one. Climbing from the
            // action to the nearest top-level TAPLShellWindow tells whose it is; a chain that runs
            // out ends in null and matches no window.
            QObject* o = action->parent();
            while (o &&
                   !(o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() && qobject_cast<TAPLShellWindow*>(o)))
                o = o->parent();
            return o == shown && !action->associatedObjects().isEmpty();
        };
        // An action with several shortcuts is entered under each of them. Two actions with the
        // same text still count as two claims, since the lists keep duplicates.
        std::map<QKeySequence, QStringList> claims;
        for (QAction* action : window->findChildren<QAction*>())
            if (of_window(action))
                for (const QKeySequence& key : action->shortcuts()) claims[key] << command_of(action);
        for (const auto& [key, commands] : claims)
            EXPECT_EQ(commands.size(), 1) << key.toString().toStdString() << ": " << commands.join(", ").toStdString();

        // For a key nobody claims, claims[key] yields an empty list, which differs from the
        // one-command list expected below and so fails.
        for (const KeyRow* row : rows) {
            QKeySequence key(row->key);
            SCOPED_TRACE(key.toString().toStdString());
            // The control where the user types leaves the key to the
            // window's commands...
            QKeyEvent probe(QEvent::ShortcutOverride, row->key.key(), row->key.keyboardModifiers());
            // A QKeyEvent starts out accepted, so the flag is cleared first; if it is set
            // afterwards, a receiver took the key.
            probe.ignore();
            QCoreApplication::sendEvent(typing, &probe);
            // (Cut, copy, paste and select all are the control's own.)
            const bool own = !(row->key.keyboardModifiers() & Qt::ShiftModifier) &&
                             QList<Qt::Key>{Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_A}.contains(row->key.key());
            // Ctrl+C is exempt from this check but Ctrl+Shift+C is not, because Shift rules out
            // the exemption. Exempt keys still have to be claimed by their listed command.
            if (!own) {
                EXPECT_FALSE(probe.isAccepted()) << "the control takes it";
            }
            // ...where exactly the listed command has it.
            EXPECT_EQ(claims[key], QStringList{row->command});
        }

        // In the Tools menu no two shown items share their underlined letter.
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            // The raw title is compared, mnemonic mark included, so a Tools menu with its mark
            // elsewhere would be passed over.
            if (menu->title() != "&Tools") continue;
            std::map<QChar, QStringList> letters;
            for (QAction* item : menu->actions()) {
                if (!item->isVisible() || item->isSeparator()) continue;
                const QString text = item->text();
                // A doubled ampersand is a literal one and is stepped over by two. In "Find &&
                // &Replace" the search stops at 5, sees another ampersand at 6, goes on from 7 and
                // finds the mark at 8, giving "r". An ampersand at the very end marks nothing.
                for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size();
                     at = text.indexOf(u'&', at + 2))
                    if (text[at + 1] != u'&') {
                        // Mnemonics ignore case, so "&Save" and "Re&start" would clash on "s".
                        letters[text[at + 1].toLower()] << command_of(item);
                        break;
                    }
            }
            for (const auto& [letter, items] : letters)
                EXPECT_EQ(items.size(), 1)
                    << command_of(menu->menuAction()).toStdString() << ": " << items.join(", ").toStdString();
        }
    }
    // Runs while the session still exists, as fixture members are destroyed after the body; a null
    // pointer makes it a no-op.
    delete scrapbook;
}
