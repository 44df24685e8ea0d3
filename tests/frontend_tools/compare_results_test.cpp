// Workspace comparison against real engines: a workspace saved by the test
// is loaded into a second task and compared with the session's own; the
// result window's trees, descriptions and marks; a workspace that does not
// load; the second task ending with the window; the chooser.  With
// KOVA_COMPARE_RESULTS_PICTURE (KOVA_COMPARE_CHOOSER_PICTURE,
// KOVA_COMPARE_SETUP_PICTURE) set, the result window (the chooser, the
// setup dialog's Workspaces page) is saved there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

#include "frontend/tools/compare_setup.h"
#include "frontend/tools/compare_tree_model.h"
#include "frontend/tools/comparechooser.h"
#include "frontend/tools/compareresultlist.h"
#include "frontend/tools/comparewin.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Drives the compare tool through its own dialogs and windows on a live session and reads the
// outcome back from labels and trees. The fixture starts an engine and types APL lines at its
// prompt; CompareWith then fills the setup dialog, starts it and waits for its result code. The
// result window is found through the shell's window list, and selecting a tree node fills the
// description labels that the tests read. Engine work goes on while events are processed, so the
// tests poll for a state, up to this limit, before they look. Message boxes are diverted into one
// shared list that SetUp empties.
constexpr int WAIT_MS = 15000;

QStringList boxes;
// Stands in for the real message box, which would wait for a click that never comes. It answers OK
// at once and keeps the text for the test.
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return QMessageBox::Ok;
}

// Walks the global task list. The number means something only against an earlier count, since the
// session's own task is in it too.
int task_count() {
    int n = 0;
    for (APLTask* t = APLTask::FirstTask(); t; t = t->next_task) ++n;
    return n;
}
int shell_count() {
    int n = 0;
    for (APLShell* s = ShellList; s; s = s->next) ++n;
    return n;
}

// The node under the path of texts in a tree view of the compare tool.
QModelIndex find_node(QTreeView* tree, const QStringList& path) {
    // The cast is unchecked, so this may be used only on trees whose model is a CompareTreeModel.
    // The path runs from the top group down to the node.
    auto* model = static_cast<CompareTreeModel*>(tree->model());
    return model->Find(std::vector<QString>(path.begin(), path.end()));
}

// Lists the nodes without children, depth first, as paths such as "/Variables/A". A group with no
// items would therefore appear as a leaf itself.
QStringList leaves(QTreeView* tree) {
    QStringList out;
    QAbstractItemModel* model = tree->model();
    // A std::function, because the lambda has to call itself. The path is passed by value, so what
    // one branch appends does not reach its siblings.
    std::function<void(const QModelIndex&, QString)> walk = [&](const QModelIndex& node, QString path) {
        path += "/" + node.data().toString();
        if (model->rowCount(node) == 0) out << path;
        for (int k = 0; k < model->rowCount(node); ++k) walk(model->index(k, 0, node), path);
    };
    for (int k = 0; k < model->rowCount(); ++k) walk(model->index(k, 0), "");
    return out;
}

class CompareResults : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests may use
    // session.window without checking it again.
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        boxes.clear();
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override {
        editor_boxes.ask = nullptr;
        // Deletes widgets that are waiting for deleteLater now, while the session still exists;
        // the fixture's members go after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // A failed assertion leaves only this function. The test reports the line and carries on with
    // its next statement.
    void Run(const char* line) {
        session.Type(line);
        ASSERT_TRUE(WaitForPrompt()) << line;
    }
    // Starts the Workspaces page's comparison and waits for its result.
    int CompareWith(TAPLCompareSetupDialog& dialog, const QString& name, bool exact) {
        // Counted before the start, because the comparison adds a task; SecondTaskGone later waits
        // for exactly these numbers.
        tasksBefore = task_count();
        shellsBefore = shell_count();
        dialog.ShowForShell(session.task);
        dialog.PageControl1->setCurrentIndex(PAGE_WORKSPACES);
        dialog.EditSourceWorkspace->setText(name);
        dialog.OnlyListDifferencesWorkspace->setChecked(false);
        dialog.RequireExactMatchWorkspace->setChecked(exact);
        EXPECT_TRUE(dialog.OKBtn->isEnabled());
        EXPECT_EQ(dialog.LabelCurrentWorkspace->text(), session.window->GetTitle()) << "the destination";
        if (const char* picture = std::getenv("KOVA_COMPARE_SETUP_PICTURE")) dialog.grab().save(picture);
        // -1 stands for no answer yet. The wait ends with the first code of 0 or more, and after a
        // timeout the caller gets -1, which matches none of the expected results.
        int result = -1;
        dialog.Start([&result](int code) { result = code; });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result >= 0; }, WAIT_MS));
        return result;
    }
    // Returns the first result window in the shell's list, or null. A test that compares twice has
    // to close the first window before it asks for the second.
    TAPLCompareResultList* ResultWindow() {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* window = qobject_cast<TAPLCompareResultList*>(w)) return window;
        return nullptr;
    }
    // The description box's lines for a node of the Both tree.
    QStringList Describe(TAPLCompareResultList* window, const QStringList& path) {
        QModelIndex node = find_node(window->TreeViewBoth, path);
        // A path that is not in the tree gives a single line naming it, so the failed comparison
        // shows which node was looked for.
        if (!node.isValid()) return {"no node " + path.join("/")};
        // Selecting the node makes the window fill its labels, which are read straight afterwards
        // without a wait.
        window->TreeViewBoth->setCurrentIndex(node);
        return {window->ItemDescription->text(), window->DifferenceDescription1->text(),
                window->DifferenceDescription2->text()};
    }
    // Compares with the counts that CompareWith stored, so it has a meaning only after a call of
    // that. It polls because the task and its shell need not be gone as soon as the window closes.
    bool SecondTaskGone() {
        return QTest::qWaitFor([this] { return task_count() == tasksBefore && shell_count() == shellsBefore; },
                               WAIT_MS);
    }
    int tasksBefore = 0, shellsBefore = 0;

    // The engine's default library is a folder of the test's own.
    QTemporaryDir dir;
    // Member order matters from dir to session: the folder is made, then the variable points to
    // it, then the engine starts and sees it. Destruction runs the other way, so the engine ends
    // before the variable is restored and the folder removed.
    struct DataHome {
        QByteArray before = qgetenv("XDG_DATA_HOME");
        explicit DataHome(const QString& path) { qputenv("XDG_DATA_HOME", path.toLocal8Bit()); }
        ~DataHome() {
            // A null array means that the variable was not set at all, as opposed to set but
            // empty, so the earlier state comes back exactly.
            if (before.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", before);
        }
    } home{dir.path()};
    EngineWindow session;
};

TEST_F(CompareResults, WorkspaceAgainstSavedCopy) {
    // Saved in the engine's default library, named without a folder.
    const QString saved = QString("CMPSOURCE%1").arg(::getpid());
    Run("A←1 ⋄ B←1 ⋄ C←1 ⋄ V←'abcde' ⋄ ONLYSOURCE←1");
    Run("⎕FX 'Z←F R' 'Z←R+1'");
    Run("⎕FX 'Z←G R' 'Z←R+1' 'Z←Z×2'");
    Run((")SAVE " + saved.toStdString()).c_str());
    Run(")CLEAR");
    // Set after )CLEAR, which starts a workspace with default system variables, so the destination
    // alone has this tolerance.
    Run("⎕CT←1E¯13");
    // Each variable aims at one verdict. A is the same number as a float. B is off by 5E¯14,
    // inside the tolerance of 1E¯13, and C by 1E¯12, outside it. V has the same letters but one
    // more axis. B would lie outside the source's 3e-15, so its row also shows that the
    // destination's tolerance applies.
    Run("A←1.5-0.5 ⋄ B←1+5E¯14 ⋄ C←1+1E¯12 ⋄ V←1 5⍴'abcde' ⋄ ONLYDESTINATION←1");
    Run("⎕FX 'Z←F R' 'Z←R+1'");
    Run("⎕FX 'Z←G R' 'Z←R+1' 'Z←Z×3'");

    TAPLCompareSetupDialog dialog;
    ASSERT_EQ(CompareWith(dialog, saved, false), COMPARE_DONE) << boxes.join(" | ").toStdString();
    TAPLCompareResultList* window = ResultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(task_count(), tasksBefore + 1) << "the second task runs while the window lives";
    EXPECT_EQ(window->LabelBoth->text(), "Items in Both Workspaces");
    EXPECT_TRUE(window->GetTitle().startsWith("Compare "));
    EXPECT_EQ(leaves(window->TreeViewSourceOnly), QStringList{"/Variables/ONLYSOURCE"});
    EXPECT_EQ(leaves(window->TreeViewDestinationOnly), QStringList{"/Variables/ONLYDESTINATION"});

    struct Row {
        QStringList path;
        // As many lines as are given here are compared. A group has no item name, so its first
        // line is empty.
        QStringList lines;
    } rows[] = {
        {{"Variables", "A"}, {"A", DIFF_TYPE_CONVERSION, ""}},
        {{"Variables", "B"}, {"B", DIFF_TYPE_CONVERSION, ""}},
        {{"Variables", "C"}, {"C", DIFF_CONTENTS, ""}},
        {{"Variables", "V"},
         {"V", DIFF_RANK, "Source is length 5 character vector, Destination is 1 x 5 character matrix"}},
        {{"Functions", "F"}, {"F", DIFF_NONE}},
        {{"Functions", "G"}, {"G", DIFF_CONTENTS}},
        {{"System Variables", "⎕CT"}, {"⎕CT", DIFF_SAME_SHAPE, "Source is 3e-15; Destination is 1e-13"}},
        {{"System Variables", "⎕IO"}, {"⎕IO", DIFF_NONE, "Source is 1; Destination is 1"}},
        {{"Variables"}, {"", "Contains items that have differences", ""}},
        {{"System Variables"}, {"", "Contains items that have differences", ""}},
    };
    // Two lines given: the third, the age line, follows the clock.
    for (const Row& row : rows)
        EXPECT_EQ(Describe(window, row.path).mid(0, row.lines.size()), row.lines) << row.path.join("/").toStdString();
    // A group answers for its members: G differs, so Functions does too, although F is equal.
    EXPECT_TRUE(window->HasDifferences(find_node(window->TreeViewBoth, {"Functions"})));
    EXPECT_FALSE(window->HasDifferences(find_node(window->TreeViewBoth, {"Functions", "F"})));
    window->TreeViewSourceOnly->setCurrentIndex(find_node(window->TreeViewSourceOnly, {"Variables", "ONLYSOURCE"}));
    EXPECT_EQ(window->DifferenceDescription1->text(), "In Source only");

    if (const char* picture = std::getenv("KOVA_COMPARE_RESULTS_PICTURE")) {
        window->TreeViewBoth->setCurrentIndex(find_node(window->TreeViewBoth, {"Variables", "V"}));
        QTest::qWait(50);
        window->grab().save(picture);
    }

    // A pair that cannot be shown side by side gives the note; two
    // definitions open in a compare window, the source from the second task.
    window->TreeViewBoth->setCurrentIndex(find_node(window->TreeViewBoth, {"Variables", "V"}));
    // Called directly in place of a mouse double click; it acts on the tree's current node, which
    // is why the node is selected first.
    window->TreeViewBothDblClick();
    // value(0) gives an empty text when no box came up, so the check fails cleanly instead of
    // indexing an empty list.
    EXPECT_EQ(boxes.value(0),
              "Sorry, these items cannot be compared side-by-side\r\n\r\nDifferences:  Items differ in rank");
    window->TreeViewBoth->setCurrentIndex(find_node(window->TreeViewBoth, {"Functions", "G"}));
    window->TreeViewBothDblClick();
    TAPLCompareWin* pair = nullptr;
    // The pair window appears and fills while events run, so the wait asks for ResultsShown as
    // well as for the window; its text is read only after that.
    ASSERT_TRUE(QTest::qWaitFor(
        [&pair, this] {
            for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
                if ((pair = qobject_cast<TAPLCompareWin*>(w)) && pair->ResultsShown) return true;
            return false;
        },
        WAIT_MS));
    EXPECT_EQ(pair->Source->GetLine(2, 80), "Z←Z×2");
    EXPECT_EQ(pair->Contents->GetLine(2, 80), "Z←Z×3");
    DestroyCompareWindow(pair);

    // Closing the window ends the second task and its shell.
    window->close();
    EXPECT_TRUE(SecondTaskGone());

    // Exact: integer 1 against float 1 differs in type, and the floats
    // within the tolerance differ.
    ASSERT_EQ(CompareWith(dialog, saved, true), COMPARE_DONE) << boxes.join(" | ").toStdString();
    // Looked up again, because the second comparison shows its result in a window of its own.
    window = ResultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Describe(window, {"Variables", "A"}),
              (QStringList{"A", DIFF_TYPE, "Source is binary scalar, Destination is float scalar"}));
    // B passed as equal apart from type in the tolerant run; with an exact match required the type
    // alone already separates integer 1 from the float.
    EXPECT_EQ(Describe(window, {"Variables", "B"})[1], DIFF_TYPE);
    window->close();
    EXPECT_TRUE(SecondTaskGone());
}

TEST_F(CompareResults, WorkspaceThatDoesNotLoadLeavesNothing) {
    TAPLCompareSetupDialog dialog;
    EXPECT_EQ(CompareWith(dialog, "NOSUCHWORKSPACE", false), COMPARE_NO_MEMORY);
    // Comparing the whole list also shows that the user sees one message and no second one after
    // it.
    EXPECT_EQ(boxes, QStringList{COMPARE_LOAD_FAILED});
    // A window already marked for deletion would still stand in the shell's list, so pending
    // deletions are carried out before the search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ResultWindow(), nullptr);
    EXPECT_TRUE(SecondTaskGone());
}

TEST_F(CompareResults, TwoClassesMemberByMember) {
    // Class definitions are typed line by line, each once the line before
    // it has been taken and the next prompt shown: "[n] " inside a
    // function, six blanks elsewhere.
    auto define = [this](std::initializer_list<const char*> lines) {
        MRichEdit* text = session.window->Contents;
        // 0 outside a function, otherwise the number of the function line that the next prompt
        // asks for.
        int body = 0;
        for (const char* line : lines) {
            // A ∇ followed by a name opens a function unless the line has a brace, which opens a
            // class. So "∇Base {" leaves body at 0, "∇R←Area" expects "[1] ", "R←1" expects "[2]
            // ", and the lone "∇" goes back to six blanks.
            const std::string typed = line;
            if (typed.rfind("∇", 0) == 0 && typed != "∇" && typed.find('{') == std::string::npos)
                body = 1;
            else if (typed == "∇")
                body = 0;
            else if (body > 0)
                ++body;
            const QString prompt = body > 0 ? QString("[%1] ").arg(body) : QString("      ");
            session.Type(typed);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Both conditions are needed: the task must be ready for input, and the last
                    // line must be the bare prompt, which shows that the typed line has been
                    // taken.
                    return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == prompt;
                },
                WAIT_MS))
                << line;
        }
    };
    // The two classes share Area unchanged, differ in the last element of A, and Other alone has
    // Extra, so one comparison covers an equal member, a differing one and a one-sided one.
    define({"∇Base {", "A←1 2 3", "∇R←Area", "R←1", "∇", "}"});
    define({"∇Other {", "A←1 2 4", "∇R←Area", "R←1", "∇", "∇R←Extra", "R←2", "∇", "}"});
    TAPLCompareSetupDialog dialog;
    dialog.ShowForShell(session.task);
    dialog.PageControl1->setCurrentIndex(PAGE_CLASSES);
    dialog.EditSourceClass->setText("Base");
    dialog.EditDestinationClass->setText("Other");
    dialog.OnlyListDifferencesClass->setChecked(false);
    int result = -1;
    dialog.Start([&result](int code) { result = code; });
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result >= 0; }, WAIT_MS));
    ASSERT_EQ(result, COMPARE_DONE) << boxes.join(" | ").toStdString();
    TAPLCompareResultList* window = ResultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->LabelBoth->text(), "Items in Both Classes");
    EXPECT_EQ(window->LabelSourceOnly->text(), "Items only in Source Class (Base)");
    EXPECT_EQ(leaves(window->TreeViewDestinationOnly), QStringList{"/Methods/Extra"});
    EXPECT_EQ(Describe(window, {"Methods", "Area"}).mid(0, 2), (QStringList{"Area", DIFF_NONE}));
    EXPECT_EQ(Describe(window, {"Class Parent", "<None>"}),
              (QStringList{"Class parent", DIFF_NONE, "Source and Destination both inherit from <None>"}));
    // The properties' values are fetched as members: 1 2 3 against 1 2 4.
    EXPECT_EQ(Describe(window, {"Properties", "A"}).mid(0, 2), (QStringList{"A", DIFF_SAME_SHAPE}));
    window->close();
}

TEST_F(CompareResults, ChooserListsTheCandidatesOfItsKind) {
    Run("⎕FX 'Z←F R' 'Z←R'");
    // T is a character matrix and U a character vector; the expected list has T alone, so a plain
    // vector does not count as a text variable. Likewise M is listed from the class and the
    // numeric N is not.
    Run("T←2 3⍴'abcdef' ⋄ U←'abc'");
    for (const char* line : {"∇Txt {", "M←2 2⍴'abcd'", "N←1", "}"}) Run(line);
    TAPLCompareChooser chooser;
    CompareSetupController setup;
    // The controller has to know the task before the chooser is set up with it, as the candidates
    // come from that task's workspace.
    setup.UseTask(session.task);
    struct Case {
        int kind;
        QStringList leaves;
        const char* label;
    } cases[] = {
        {CHOOSE_FUNCTIONS, {"/Functions/F"}, "Select a Function, Operator or Class Method to compare:"},
        {CHOOSE_TEXT_VARIABLES,
         {"/Classes/Txt/Properties of type Text Variable/M", "/Text Variables/T"},
         "Select a Text Variable to compare:"},
        {CHOOSE_CLASSES, {"/Classes/Txt"}, "Select a Class to compare:"},
    };
    for (const Case& c : cases) {
        // The same chooser serves all kinds in turn, so each Setup must also clear the previous
        // tree; a leftover would show up among the leaves.
        chooser.Setup(setup, c.kind);
        // The tree is filled while events run, so reading it before Filled could show a part of
        // the list.
        ASSERT_TRUE(QTest::qWaitFor([&chooser] { return chooser.Filled(); }, WAIT_MS));
        EXPECT_EQ(leaves(chooser.TreeViewObjects), c.leaves) << c.kind;
        EXPECT_EQ(chooser.LabelChoose->text(), c.label);
    }
    chooser.Setup(setup, CHOOSE_FUNCTIONS);
    ASSERT_TRUE(QTest::qWaitFor([&chooser] { return chooser.Filled(); }, WAIT_MS));
    // The first top-level row is a group, and selecting it must leave OK disabled; the item
    // selected next enables it.
    chooser.TreeViewObjects->setCurrentIndex(chooser.TreeViewObjects->model()->index(0, 0));
    EXPECT_FALSE(chooser.OKBtn->isEnabled()) << "a group is no item";
    chooser.TreeViewObjects->setCurrentIndex(find_node(chooser.TreeViewObjects, {"Functions", "F"}));
    EXPECT_TRUE(chooser.OKBtn->isEnabled());
    if (const char* picture = std::getenv("KOVA_COMPARE_CHOOSER_PICTURE")) chooser.grab().save(picture);
    // The dialog was never run modally, so the handler is called directly and the outcome read
    // from ChosenItem and the dialog's result code.
    chooser.OKBtnClick();
    EXPECT_EQ(chooser.ChosenItem, "F");
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

}  // namespace
