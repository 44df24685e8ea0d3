// The workspace explorer: the category of each kind of item, the merge of a
// new gathering into the tree (nodes kept, changed ones replaced, empty
// categories gone), and the explorer bound to a real engine, following the
// workspace line by line and showing the selected object, a function in
// its embedded editor, fixed from there.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "frontend/session/editorwin.h"
#include "frontend/session/wsexplorer.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

// The tree as text: "Category: a b c" per category, in tree order.
QStringList TreeText(const QStandardItemModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStandardItem* category = model.item(r);
        QStringList names;
        for (int c = 0; c < category->rowCount(); ++c) names << category->child(c)->text();
        out << category->text() + ": " + names.join(' ');
    }
    return out;
}

QStandardItem* NodeNamed(const QStandardItemModel& model, const QString& name) {
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.item(r)->rowCount(); ++c)
            if (model.item(r)->child(c)->text() == name) return model.item(r)->child(c);
    return nullptr;
}

}  // namespace

TEST(ExplorerCategories, EachItemClassAndFlagGoesToItsCategory) {
    struct Case {
        int item_class, flags, category;
    };
    const Case cases[] = {
        {0, 0, CATEGORY_FUNCTIONS},          {1, 0, CATEGORY_FUNCTIONS},
        {2, ITEM_FLAG_LOCKED, CATEGORY_FUNCTIONS_LOCKED},
        {2, ITEM_FLAG_EXTERNAL | ITEM_FLAG_LOCKED, CATEGORY_EXTERNAL_FUNCTIONS},
        {11, 0, CATEGORY_OPERATORS},         {14, ITEM_FLAG_LOCKED, CATEGORY_OPERATORS_LOCKED},
        {13, ITEM_FLAG_EXTERNAL, CATEGORY_OPERATORS},
        {3, ITEM_FLAG_LOCKED, CATEGORY_VARIABLES}, {7, 0, CATEGORY_SHARED_VARIABLES},
        {8, 0, CATEGORY_GROUPS},             {16, 0, CATEGORY_CLASSES},
        {4, 0, -1}, {5, 0, -1}, {6, 0, -1}, {9, 0, -1}, {10, 0, -1}, {15, 0, -1}, {17, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemCategory(c.item_class, c.flags), c.category) << "class " << c.item_class << " flags " << c.flags;
}

TEST(ExplorerMerge, KeepsUnchangedNodesAndReplacesChangedOnes) {
    QStandardItemModel model;
    std::vector<ExplorerItem> first = {{10, "b", 3, CATEGORY_VARIABLES},
                                       {20, "F", 1, CATEGORY_FUNCTIONS},
                                       {30, "a", 3, CATEGORY_VARIABLES},
                                       {40, "X", 2, CATEGORY_EXTERNAL_FUNCTIONS},
                                       {50, "G", 2, CATEGORY_FUNCTIONS}};
    MergeExplorerItems(model, first, {});
    EXPECT_EQ(TreeText(model), QStringList({"External Functions: X", "Functions: F G", "Variables: a b"}));
    QStandardItem* f = NodeNamed(model, "F");
    QStandardItem* a = NodeNamed(model, "a");
    QStandardItem* x = NodeNamed(model, "X");
    QStandardItem* g = NodeNamed(model, "G");
    QPersistentModelIndex f_index(f->index()), a_index(a->index()), x_index(x->index()), g_index(g->index());

    // b erased, G locked, a new function H, X unchanged: F and a stay,
    // the external function is made again, G moves to its new category
    // and the variable category keeps only a.
    std::vector<ExplorerItem> second = {{20, "F", 1, CATEGORY_FUNCTIONS},
                                        {30, "a", 3, CATEGORY_VARIABLES},
                                        {40, "X", 2, CATEGORY_EXTERNAL_FUNCTIONS},
                                        {50, "G", 2, CATEGORY_FUNCTIONS_LOCKED},
                                        {60, "H", 0, CATEGORY_FUNCTIONS}};
    QModelIndex chosen = MergeExplorerItems(model, second, "H");
    EXPECT_EQ(TreeText(model), QStringList({"External Functions: X", "Functions: F H", "Functions (locked): G",
                                            "Variables: a"}));
    EXPECT_TRUE(f_index.isValid());
    EXPECT_TRUE(a_index.isValid());
    EXPECT_EQ(model.itemFromIndex(f_index), f);
    EXPECT_FALSE(x_index.isValid());
    EXPECT_FALSE(g_index.isValid());
    ASSERT_TRUE(chosen.isValid());
    EXPECT_EQ(chosen.data().toString(), "H");

    // The same handle under a new name is a new node; an empty gathering
    // leaves an empty tree.
    MergeExplorerItems(model, {{20, "F2", 1, CATEGORY_FUNCTIONS}}, {});
    EXPECT_EQ(TreeText(model), QStringList({"Functions: F2"}));
    EXPECT_FALSE(f_index.isValid());
    MergeExplorerItems(model, {}, {});
    EXPECT_EQ(model.rowCount(), 0);
}

namespace {

class EngineExplorer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override { delete explorer; }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // Types a line and waits until the explorer has merged what followed.
    void Line(const std::string& utf8) {
        int before = explorer ? explorer->refreshCount : 0;
        session.Type(utf8);
        ASSERT_TRUE(WaitForPrompt()) << utf8;
        if (explorer) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->refreshCount > before; }, WAIT_MS)) << utf8;
        }
    }
    // Types a line of a definition and waits for the next line's prompt.
    void DefinitionLine(const std::string& utf8, const QString& next_prompt) {
        session.Type(utf8);
        MRichEdit* text = session.window->Contents;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == next_prompt; },
            WAIT_MS))
            << utf8 << " " << text->GetLine(text->GetLineCount() - 1, 80).toStdString();
    }
    // Opens the explorer from the Tools menu; a second opening finds it.
    void Open() {
        session.window->OptionsMenuClick();
        ASSERT_TRUE(session.window->ToolsExplorerItem->isEnabled());
        session.window->ToolsExplorerItem->trigger();
        explorer = ShowExplorer(session.task->shell, nullptr);
        ASSERT_NE(explorer, nullptr);
        ASSERT_EQ(explorer->parent(), session.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->refreshCount > 0; }, WAIT_MS));
    }
    // Selects the named node and waits for the pane.
    void Select(const QString& name) {
        QStandardItem* node = NodeNamed(*explorer->Model, name);
        ASSERT_NE(node, nullptr) << name.toStdString();
        QSignalSpy shown(explorer, &TAPLExplorer::PaneShown);
        explorer->TreeViewObjects->setCurrentIndex(node->index());
        ASSERT_TRUE(shown.wait(WAIT_MS) || shown.count() > 0);
    }

    EngineWindow session;
    QPointer<TAPLExplorer> explorer;
};

}  // namespace

TEST_F(EngineExplorer, TheTreeFollowsTheWorkspaceLineByLine) {
    Line("⎕FX 'R←INC X' 'R←X+1'");
    Line("⎕FX 'R←(F TWICE) X' 'R←F F X'");
    Line("alpha←⍳5");
    Line("beta←'text'");
    Open();
    EXPECT_EQ(TreeText(*explorer->Model),
              QStringList({"Functions: INC", "Operators: TWICE", "Variables: alpha beta"}));
    EXPECT_EQ(explorer->windowTitle().toStdString().rfind("WS Explorer", 0), 0u);

    Select("INC");
    QStandardItem* inc = NodeNamed(*explorer->Model, "INC");
    QPersistentModelIndex inc_index(inc->index());
    EXPECT_TRUE(explorer->Editor->isVisibleTo(explorer));
    EXPECT_FALSE(explorer->Contents->isVisibleTo(explorer));
    EXPECT_EQ(explorer->Editor->Contents->toPlainText(), "R←INC X\nR←X+1");

    // A new variable is added, an erased one goes, the selected function's
    // node is the same node with the same selection.
    Line("gamma←2 2⍴1");
    Line("⎕EX 'beta'");
    EXPECT_EQ(TreeText(*explorer->Model),
              QStringList({"Functions: INC", "Operators: TWICE", "Variables: alpha gamma"}));
    EXPECT_TRUE(inc_index.isValid());
    EXPECT_EQ(explorer->Model->itemFromIndex(inc_index), inc);
    EXPECT_EQ(explorer->TreeViewObjects->currentIndex(), QModelIndex(inc_index));

    // A redefinition is shown again in the pane; erasing the last operator
    // removes its category.
    Line("⎕FX 'R←INC X' 'R←X+2'");
    EXPECT_TRUE(QTest::qWaitFor([&] { return explorer->Editor->Contents->toPlainText().contains("R←X+2"); }, WAIT_MS))
        << explorer->Editor->Contents->toPlainText().toStdString();
    Line("⎕EX 'TWICE'");
    EXPECT_EQ(TreeText(*explorer->Model), QStringList({"Functions: INC", "Variables: alpha gamma"}));

    Select("alpha");
    EXPECT_EQ(explorer->StatusHdr->text(), "Variable");
    EXPECT_TRUE(explorer->Contents->toPlainText().startsWith("alpha: "));
    EXPECT_TRUE(explorer->Contents->isVisibleTo(explorer));
    EXPECT_FALSE(explorer->Editor->isVisibleTo(explorer));
}

// A character variable's pane shows its own letters (the description
// comes as host text).
TEST_F(EngineExplorer, ACharacterVariableShowsItsOwnLetters) {
    Line("Y←'Hello World⍴'");
    Open();
    Select("Y");
    QString pane = explorer->Contents->toPlainText();
    EXPECT_TRUE(pane.startsWith("Y: Character vector, length 12")) << pane.toStdString();
    EXPECT_TRUE(pane.contains("Hello World⍴")) << pane.toStdString();
}

namespace {

QStringList boxes;
int answer = QMessageBox::Ok;
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return answer;
}

}  // namespace

// A function opens in the pane's editor with its line labels; leaving it
// changed asks to save: Cancel stays, No drops the change, Yes fixes it and
// goes on.  A fix in the pane that renames the function selects the node
// of its new name; a category hides the pane.
TEST_F(EngineExplorer, TheFunctionPaneEditsAndFixes) {
    editor_boxes.ask = record_box;
    boxes.clear();
    Line("⎕FX 'R←INC X' 'R←X+1'");
    Line("alpha←1");
    Open();
    Select("INC");
    TAPLEditWin* editor = explorer->Editor;
    ASSERT_TRUE(editor->isVisibleTo(explorer));
    EXPECT_EQ(editor->LineNums->Label(1), "[1]");
    EXPECT_EQ(editor->StatusHdr->text(), "Fn: R←INC X");
    auto change_body = [&](const QString& text) {
        QTextCursor cursor(editor->Contents->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor->GetModified());
    };
    QModelIndex inc = NodeNamed(*explorer->Model, "INC")->index();
    QModelIndex alpha = NodeNamed(*explorer->Model, "alpha")->index();

    change_body("R←X+5");
    answer = QMessageBox::Cancel;
    explorer->TreeViewObjects->setCurrentIndex(alpha);
    EXPECT_EQ(boxes, QStringList{"Save changes to INC?"});
    EXPECT_EQ(explorer->TreeViewObjects->currentIndex(), inc);
    EXPECT_EQ(editor->Contents->GetLine(1, 100), "R←X+5");

    answer = QMessageBox::No;
    Select("alpha");
    EXPECT_EQ(explorer->StatusHdr->text(), "Variable");
    Line("INC 1");
    EXPECT_EQ(session.window->Contents->GetLine(session.window->Contents->GetLineCount() - 2, 80), "2");

    Select("INC");
    change_body("R←X+5");
    answer = QMessageBox::Yes;
    Select("alpha");
    EXPECT_EQ(explorer->StatusHdr->text(), "Variable");
    Line("INC 1");
    EXPECT_EQ(session.window->Contents->GetLine(session.window->Contents->GetLineCount() - 2, 80), "6");
    EXPECT_EQ(boxes.size(), 3);

    // Renamed by its header and fixed with the File menu's item.
    Select("INC");
    QTextCursor header(editor->Contents->document()->findBlockByNumber(0));
    header.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    header.insertText("R←ADD X");
    QCoreApplication::processEvents();
    int before = explorer->refreshCount;
    editor->EditFixItem->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->refreshCount > before && !editor->GetModified(); }, WAIT_MS));
    EXPECT_EQ(TreeText(*explorer->Model), QStringList({"Functions: ADD INC", "Variables: alpha"}));
    EXPECT_EQ(explorer->TreeViewObjects->currentIndex().data().toString(), "ADD");
    EXPECT_EQ(boxes.size(), 3);

    // A category shows nothing.
    explorer->TreeViewObjects->setCurrentIndex(explorer->Model->index(0, 0));
    EXPECT_FALSE(editor->isVisibleTo(explorer));
    EXPECT_FALSE(explorer->Contents->isVisibleTo(explorer));
    editor_boxes.ask = nullptr;
}

TEST_F(EngineExplorer, ALockedFunctionIsListedApartAndDescribed) {
    DefinitionLine("∇R←LK X", "[1] ");
    DefinitionLine("R←X+1", "[2] ");
    Line("⍫");
    Open();
    EXPECT_EQ(TreeText(*explorer->Model), QStringList({"Functions (locked): LK"}));
    Select("LK");
    EXPECT_EQ(explorer->StatusHdr->text(), "Locked fn/op");
    EXPECT_EQ(explorer->Contents->toPlainText(), "LK: Locked monadic function");
    // A clear workspace empties the tree.
    Line(")CLEAR");
    EXPECT_EQ(explorer->Model->rowCount(), 0);
}

namespace {

// A class node's groups as "Group:member,member" joined by "|".
std::string ClassTree(const QStandardItemModel& model, const QString& name) {
    QStandardItem* node = NodeNamed(model, name);
    if (!node) return "no class " + name.toStdString();
    QStringList groups;
    for (int g = 0; g < node->rowCount(); ++g) {
        QStringList members;
        for (int m = 0; m < node->child(g)->rowCount(); ++m) members << node->child(g)->child(m)->text();
        groups << node->child(g)->text() + ":" + members.join(',');
    }
    return groups.join('|').toStdString();
}

QStandardItem* MemberNode(const QStandardItemModel& model, const QString& name, const QString& group,
                          const QString& member) {
    QStandardItem* node = NodeNamed(model, name);
    for (int g = 0; node && g < node->rowCount(); ++g) {
        if (node->child(g)->text() != group) continue;
        if (member.isEmpty()) return node->child(g);
        for (int m = 0; m < node->child(g)->rowCount(); ++m)
            if (node->child(g)->child(m)->text() == member) return node->child(g)->child(m);
    }
    return nullptr;
}

}  // namespace

// A class lists its own members grouped by kind (the inherited ones left
// out); the class node shows the class's summary, a method opens in the
// editor pane, a property shows its default value or that it has none,
// a group shows nothing; a member added later joins its group.
TEST_F(EngineExplorer, AClassListsItsOwnMembersInGroupsAndShowsItsSummary) {
    auto define = [this](std::initializer_list<const char*> lines) {
        int body = 0;
        for (const char* line : lines) {
            const std::string text = line;
            if (text.rfind("∇", 0) == 0 && text != "∇" && text.find('{') == std::string::npos) body = 1;
            else if (text == "∇") body = 0;
            else if (body > 0) ++body;
            DefinitionLine(text, body > 0 ? QString("[%1] ").arg(body) : QString("      "));
        }
    };
    define({"∇Base {", "Size←1", "∇R←Twice", "R←2×Size", "∇", "}"});
    define({"∇Shape: Base {", "Width←3", "Empty", "∇Shape", "Width←4", "∇", "∇R←Area ⍝ the area", "R←Width×Width",
            "∇", "}"});
    Open();
    EXPECT_EQ(ClassTree(*explorer->Model, "Shape"), "Constructor:Shape|Methods:Area|Properties:Empty,Width");
    EXPECT_EQ(ClassTree(*explorer->Model, "Base"), "Methods:Twice|Properties:Size");

    Select("Shape");
    EXPECT_EQ(explorer->StatusHdr->text(), "Class");
    EXPECT_TRUE(explorer->Contents->isVisibleTo(explorer));
    EXPECT_FALSE(explorer->Editor->isVisibleTo(explorer));
    EXPECT_TRUE(explorer->Contents->toPlainText().startsWith(
        "Class Shape : Base \n\nConstructor in Shape:\n  Shape Constructor  Public  Shape\n"
        "\nMethods in Shape:\n  Area  Function     Public  R←Area ⍝ the area\n"))
        << explorer->Contents->toPlainText().toStdString();

    auto choose = [this](QStandardItem* node) {
        ASSERT_NE(node, nullptr);
        QSignalSpy shown(explorer, &TAPLExplorer::PaneShown);
        explorer->TreeViewObjects->setCurrentIndex(node->index());
        ASSERT_TRUE(shown.wait(WAIT_MS) || shown.count() > 0);
    };
    struct Case {
        const char* group;
        const char* member;
        const char* status;
        const char* text;  // the description; null for the editor pane
    } cases[] = {
        {"Methods", "Area", "", nullptr},
        {"Constructor", "Shape", "", nullptr},
        {"Properties", "Empty", "Property", "Empty: \nNo default value in class definition"},
        {"Properties", "Width", "Variable", nullptr},
        {"Methods", "", "", ""},
    };
    for (const Case& c : cases) {
        choose(MemberNode(*explorer->Model, "Shape", c.group, c.member));
        SCOPED_TRACE(std::string(c.group) + " " + c.member);
        if (c.text && !*c.text) {
            // A group shows nothing.
            EXPECT_FALSE(explorer->Contents->isVisibleTo(explorer));
            EXPECT_FALSE(explorer->Editor->isVisibleTo(explorer));
            continue;
        }
        if (std::string(c.status).empty()) {
            EXPECT_TRUE(explorer->Editor->isVisibleTo(explorer));
            EXPECT_EQ(explorer->shownName, QString("Shape.") + c.member);
            EXPECT_FALSE(explorer->Editor->Contents->GetLine(0, 100).isEmpty());
            continue;
        }
        EXPECT_EQ(explorer->StatusHdr->text(), c.status);
        EXPECT_TRUE(explorer->shownName.isEmpty());
        if (c.text)
            EXPECT_EQ(explorer->Contents->toPlainText(), c.text);
        else
            EXPECT_TRUE(explorer->Contents->toPlainText().startsWith("Width: "))
                << explorer->Contents->toPlainText().toStdString();
    }
    choose(MemberNode(*explorer->Model, "Shape", "Methods", "Area"));
    EXPECT_EQ(explorer->Editor->Contents->GetLine(0, 100), "R←Area ⍝ the area");

    // A member added by defining the class again: its group follows.
    define({"∇Shape: Base {", "Height←2", "}"});
    Line("1");
    EXPECT_EQ(ClassTree(*explorer->Model, "Shape"), "Constructor:Shape|Methods:Area|Properties:Empty,Height,Width");
}
