// The array editor bound to a real engine over TCP: opened by ⎕EDIT on a
// variable, typed into, an element opened in its own editor, and fixed
// back into the workspace.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>

#include "frontend/session/classeditwin.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/tools/array_text_view.h"
#include "frontend/tools/general_edit.h"
#include "frontend/tools/instance_edit.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

QStringList boxes;
int answer = QMessageBox::Ok;
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return answer;
}

class ArrayEditorSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        boxes.clear();
        answer = QMessageBox::Ok;
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS));
    }
    void TearDown() override {
        for (TAPLGeneralEditWin* editor : Editors()) {
            editor->SetArrayChanged(false);
            editor->close();
        }
        editor_boxes.ask = nullptr;
    }
    void Run(const char* line) {
        session.Type(line);
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS)) << line;
    }
    QString LastOutput() const {
        QStringList lines = session.window->Contents->toPlainText().split(u'\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    }
    std::vector<TAPLGeneralEditWin*> Editors() const {
        std::vector<TAPLGeneralEditWin*> found;
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w)) found.push_back(e);
        return found;
    }
    TAPLGeneralEditWin* Open(const char* name) { return OpenBy(std::string("⎕EDIT '") + name + "'", name); }
    // The editor named `window` once the typed line is done.
    TAPLGeneralEditWin* OpenBy(const std::string& line, const char* window) {
        session.Type(line);
        TAPLGeneralEditWin* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TAPLGeneralEditWin* e : Editors())
                    if (e->objectName == QString::fromUtf8(window)) found = e;
                return session.AtPrompt();
            },
            WAIT_MS);
        return found;
    }
    int Fix(TAPLGeneralEditWin* editor) {
        int result = -2;
        editor->FixInWorkspace([&](int code) { result = code; });
        (void)QTest::qWaitFor([&] { return result != -2; }, WAIT_MS);
        return result;
    }
    // Replaces the text view's text as typing does (the text modified).
    static void Retype(TAPLGeneralEditWin* editor, const QString& text) {
        QTextCursor all(editor->TextView->Contents->document());
        all.select(QTextCursor::Document);
        all.insertText(text);
    }
    static bool Type(TAPLGeneralEditWin* editor, int row, int column, const QString& text) {
        return editor->Model->setData(editor->Model->index(row, column), text, Qt::EditRole);
    }

    EngineWindow session;
};

}  // namespace

// A matrix opens in the grid with its labels; a typed 2.5 makes it a float
// matrix, and the fix puts it in the workspace, where the session shows it.
TEST_F(ArrayEditorSession, OpenTypeAndFix) {
    Run("X←2 3⍴⍳6");
    TAPLGeneralEditWin* editor = Open("X");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTitle(), "Edit CLEAR WS: X");
    EXPECT_EQ(editor->TextRank->text(), "2 (Matrix)");
    EXPECT_EQ(editor->TextShape->text(), "2x3");
    EXPECT_EQ(editor->TextType->text(), "Numeric");
    EXPECT_EQ(editor->Model->rowCount(), 2);
    EXPECT_EQ(editor->Model->data(editor->Model->index(1, 2), Qt::DisplayRole).toString(), "6");
    EXPECT_FALSE(Type(editor, 0, 0, "abc"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Not a valid numeric scalar."));
    EXPECT_FALSE(editor->arrayChanged);
    ASSERT_TRUE(Type(editor, 1, 2, "2.5"));
    ASSERT_TRUE(Type(editor, 0, 0, "¯1"));
    EXPECT_TRUE(editor->arrayChanged);
    EXPECT_EQ(Fix(editor), 0);
    EXPECT_FALSE(editor->arrayChanged);
    Run("X");
    EXPECT_EQ(LastOutput(), " 4 5 2.5");
    Run("⍴X");
    EXPECT_EQ(LastOutput(), "2 3");
    Run("X[1;1]");
    EXPECT_EQ(LastOutput(), "¯1");
}

// Edit Element opens the element of a nested matrix in its own editor; a
// number typed there comes back into the parent when it closes, and the
// status line names the selected element.
TEST_F(ArrayEditorSession, ElementEditorHandsItsArrayBack) {
    Run("N←2 2⍴'ab' (1 2 3) 7 (2 2⍴⍳4)");
    TAPLGeneralEditWin* editor = Open("N");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->TextType->text(), "Nested/Mixed");
    editor->Grid->setCurrentIndex(editor->Model->index(0, 1));
    EXPECT_EQ(editor->StatusHdr->text(), "[1;2]");
    EXPECT_EQ(editor->LabelElementType->text(), "Numeric Vector, length = 3");
    // The element editor opens modal and the call returns at once.
    editor->ButtonElementEditClick();
    {
        TAPLGeneralEditWin* sub = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w); e && e->elementEditor && e->isVisible()) sub = e;
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->GetTitle(), "N[1;2]");
        EXPECT_EQ(sub->StatusHdr->text(), "[1]");
        EXPECT_TRUE(sub->Model->setData(sub->Model->index(0, 1), "2.5", Qt::EditRole));
        sub->close();
    }
    EXPECT_TRUE(editor->arrayChanged);
    EXPECT_EQ(Fix(editor), 0);
    Run("N[1;2]");
    EXPECT_EQ(LastOutput(), "1 2.5 3");
}

// Items a cell cannot hold as a value show their previews: an enclosed
// vector as its kind, the first plane of a rank-3 item, mixed and nested
// vectors item by item, object references as marks.  Enter on such a
// read-only cell opens the element editor, as a double click does.
TEST_F(ArrayEditorSession, NestedItemPreviewsAndEnter) {
    for (const char* line :
         {"∇Dot {", "x←1", "}", "A←⎕NEW 'Dot'",
          "P←(⊂'abc') (2 2⍴⍳4) (2 3 4⍴⍳24) ('a' 1) (1 (2 3)) (2 2⍴'ab') ⎕NULL (A ⎕NULL) 'text' (⊂⊂'abc')"})
        Run(line);
    TAPLGeneralEditWin* editor = Open("P");
    ASSERT_NE(editor, nullptr);
    const char* const previews[] = {
        "<ChrVector> ",
        "1 2 \n3 4 ",
        " 1  2  3  4 \n 5  6  7  8 \n 9 10 11 12 ",
        "a 1 ",
        "1 <IntVector> ",
        "ab\nab",
        "[Null Object] ",
        "[Object] [Null Object] ",
        "text",
        "<NstScalar> ",
    };
    for (int column = 0; column < int(std::size(previews)); ++column)
        EXPECT_EQ(editor->Model->data(editor->Model->index(0, column), Qt::DisplayRole).toString().toStdString(),
                  previews[column])
            << "item " << column + 1;

    // Floats with the high minus; a row cut after 133 integers, a column
    // after 500 rows.
    Run("Q←(¯1.5 2.25) (⍳200) (600 1⍴⍳600)");
    TAPLGeneralEditWin* cut = Open("Q");
    ASSERT_NE(cut, nullptr);
    auto preview = [cut](int column) {
        return cut->Model->data(cut->Model->index(0, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(preview(0), "¯1.5 2.25 ");
    EXPECT_TRUE(preview(1).startsWith("1 2 3 ") && preview(1).endsWith(" 133 ...")) << preview(1).toStdString();
    QStringList rows = preview(2).split(u'\n');
    ASSERT_EQ(rows.size(), 501);
    EXPECT_EQ(rows[0], "  1 ");
    EXPECT_EQ(rows[499], "500 ");
    EXPECT_EQ(rows[500], "...");

    QString opened;
    editor->Grid->setCurrentIndex(editor->Model->index(0, 2));
    QTest::keyClick(editor->Grid, Qt::Key_Return);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w); e && e->elementEditor && e->isVisible()) {
            opened = e->GetTitle();
            e->close();
        }
    EXPECT_EQ(opened, "P[3]");
    EXPECT_FALSE(editor->arrayChanged);
}

// A name no editor edits (a group) is refused with the array editor's
// message, and no window opens.
TEST_F(ArrayEditorSession, UneditableNameRefused) {
    Run("G←1");
    Run(")GROUP GR G");
    EXPECT_EQ(Open("GR"), nullptr);
    EXPECT_EQ(boxes, QStringList{"Can not edit GR - not an editable variable, function or operator"});
    EXPECT_TRUE(Editors().empty());
}

// Views with nothing to show, and arrays the editor refuses.
TEST_F(ArrayEditorSession, EmptyPlanesAndRanks) {
    Run("Z←0 3⍴0 ⋄ C←2 3 4⍴⍳24 ⋄ S←2 2 2 2 2 2⍴1");
    TAPLGeneralEditWin* empty = Open("Z");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->NoDataLabel->text(), ZERO_AXIS_TEXT);
    EXPECT_TRUE(empty->Grid->isHidden());
    EXPECT_FALSE(empty->ButtonElementEdit->isEnabled());
    TAPLGeneralEditWin* cube = Open("C");
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->PlaneTabs.size(), 1u);
    EXPECT_EQ(cube->PlaneTabs[0]->tabText(1), "[2;;]");
    cube->PlaneTabs[0]->setCurrentIndex(1);
    EXPECT_EQ(cube->Model->data(cube->Model->index(0, 0), Qt::DisplayRole).toString(), "13");
    EXPECT_EQ(cube->StatusHdr->text(), "[2;1;1]");
    EXPECT_EQ(Open("S"), nullptr);
    EXPECT_TRUE(boxes.contains("Could not open S - rank is greater than 5"));
}

// While the interpreter reads a line the fix is refused; closing a changed
// window asks, and No drops the changes.
TEST_F(ArrayEditorSession, FixAndCloseFollowTheInterpreter) {
    Run("V←1 0 1");
    TAPLGeneralEditWin* editor = Open("V");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Type(editor, 0, 1, "3"));
    EXPECT_EQ(editor->TextType->text(), "Numeric");
    session.Type("W←⍞");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.task->IsAwaitingInput(); }, WAIT_MS));
    EXPECT_EQ(Fix(editor), FIX_NOT_SENT);
    EXPECT_TRUE(boxes.contains(FIX_REFUSED_EXECUTING));
    Run("typed");
    boxes.clear();
    answer = QMessageBox::No;
    QPointer<TAPLGeneralEditWin> window(editor);
    editor->close();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString(ARRAY_CLOSE_SAVE_QUESTION).arg("V"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, WAIT_MS));
    Run("V");
    EXPECT_EQ(LastOutput(), "1 0 1");
}

// A character array of rank 3 shows its planes as text lines; a typed
// plane is stored before another is shown, and the fix carries both.
TEST_F(ArrayEditorSession, CharacterPlanesAsText) {
    Run("C←2 2 3⍴'abcdefghijkl'");
    TAPLGeneralEditWin* editor = Open("C");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->TextView, nullptr);
    EXPECT_FALSE(editor->TextView->isHidden());
    EXPECT_TRUE(editor->Grid->isHidden());
    EXPECT_TRUE(editor->GroupBoxElement->isHidden());
    EXPECT_EQ(editor->TextView->Contents->toPlainText(), "abc\ndef");
    EXPECT_EQ(editor->StatusHdr->text(), "[1;1;1]");
    Retype(editor, "xyz\nuv");
    editor->PlaneTabs[0]->setCurrentIndex(1);
    EXPECT_TRUE(editor->arrayChanged);
    EXPECT_EQ(editor->TextView->Contents->toPlainText(), "ghi\njkl");
    Retype(editor, "GHI");
    EXPECT_EQ(Fix(editor), 0);
    Run("⍴C");
    EXPECT_EQ(LastOutput(), "2 2 3");
    Run("'/',(∊C),'/'");
    EXPECT_EQ(LastOutput(), "/xyzuv GHI   /");
}

// A character scalar typed to two characters becomes a vector: the labels
// say so as it is typed, and the fix stores the vector.
TEST_F(ArrayEditorSession, CharacterScalarTypedLonger) {
    Run("S←'x'");
    TAPLGeneralEditWin* editor = Open("S");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->TextView, nullptr);
    EXPECT_EQ(editor->TextRank->text(), "0 (Scalar)");
    Retype(editor, "ab");
    EXPECT_EQ(editor->TextRank->text(), "1 (Vector)");
    EXPECT_EQ(editor->LabelShape->text(), "Length:");
    EXPECT_EQ(editor->TextShape->text(), "2");
    EXPECT_EQ(Fix(editor), 0);
    Run("⍴S");
    EXPECT_EQ(LastOutput(), "2");
}

// The headings of the current row and column are blue, the others not.
TEST_F(ArrayEditorSession, CurrentHeadingsAreBlue) {
    Run("M←3 4⍴⍳12");
    TAPLGeneralEditWin* editor = Open("M");
    ASSERT_NE(editor, nullptr);
    editor->Grid->setCurrentIndex(editor->Model->index(2, 1));
    const QColor blue(0, 0, 255);
    EXPECT_EQ(editor->Model->headerData(2, Qt::Vertical, Qt::ForegroundRole).value<QColor>(), blue);
    EXPECT_EQ(editor->Model->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), blue);
    EXPECT_FALSE(editor->Model->headerData(0, Qt::Vertical, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(editor->Model->headerData(2, Qt::Horizontal, Qt::ForegroundRole).isValid());
}

// A class's field and an instance's field open by their dotted names and go
// back by the member request; a name before the point that holds no object
// is refused, and so is a fix while the interpreter reads a line.
TEST_F(ArrayEditorSession, DottedNamesOpenAndFixMembers) {
    for (const char* line : {"∇Point {", "x←1 2 3", "}", "P←⎕NEW 'Point'", "P.x←10 20", "V←5"}) Run(line);
    TAPLGeneralEditWin* field = Open("Point.x");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetTitle(), "Edit CLEAR WS: Point.x");
    EXPECT_EQ(field->Model->data(field->Model->index(0, 2), Qt::DisplayRole).toString(), "3");
    ASSERT_TRUE(Type(field, 0, 1, "7"));
    EXPECT_EQ(Fix(field), 0);
    Run("(⎕NEW 'Point').x");
    EXPECT_EQ(LastOutput(), "1 7 3");

    TAPLGeneralEditWin* member = OpenBy("⎕EDIT 'P.x'", "x");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetTitle(), "Edit CLEAR WS: x");
    EXPECT_TRUE(member->InstanceMember);
    ASSERT_TRUE(Type(member, 0, 0, "5"));
    EXPECT_EQ(Fix(member), 0);
    Run("P.x");
    EXPECT_EQ(LastOutput(), "5 20");

    // Asked for as a variable, a member the class lacks opens empty and is
    // declared by the fix.
    TAPLGeneralEditWin* fresh = OpenBy("1 ⎕EDIT 'Point.y'", "Point.y");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->NoDataLabel->text(), NO_VALUE_TEXT);
    EXPECT_EQ(Fix(fresh), 0);
    Run("⍴(⎕NEW 'Point').y");
    EXPECT_EQ(LastOutput(), "0");

    const size_t open = Editors().size();
    Run("⎕EDIT 'V.x'");
    EXPECT_EQ(Editors().size(), open);
    EXPECT_TRUE(boxes.contains(QString(CLASS_NOT_A_CLASS).arg("V")));
    ASSERT_TRUE(Type(member, 0, 1, "6"));
    session.Type("W←⍞");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.task->IsAwaitingInput(); }, WAIT_MS));
    EXPECT_EQ(Fix(member), FIX_NOT_SENT);
    EXPECT_TRUE(boxes.contains(FIX_REFUSED_EXECUTING));
    Run("typed");
    Run("P.x");
    EXPECT_EQ(LastOutput(), "5 20");
}

// A class's numeric property opens with the attribute bits the class
// holds; those chosen in the Attributes menu go with the next fix.  An
// instance's member has no attributes to change.
TEST_F(ArrayEditorSession, ClassPropertyAttributesRoundTrip) {
    for (const char* line : {"∇Box {", "Size←1 2 3", "}", "B←⎕NEW 'Box'"}) Run(line);
    TAPLGeneralEditWin* member = OpenBy("⎕EDIT 'B.Size'", "Size");
    ASSERT_NE(member, nullptr);
    EXPECT_FALSE(member->AttributesMenu->isEnabled());
    member->close();

    TAPLGeneralEditWin* size = Open("Box.Size");
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->AttributesMenu->isEnabled());
    size->AttributesMenuClick();
    for (QMenu* group : {size->ScopeItem, size->AccessItem, size->StorageItem}) EXPECT_TRUE(group->isEnabled());
    for (QAction* item : {size->PublicItem, size->ReadWriteItem, size->InstanceItem}) EXPECT_TRUE(item->isChecked());
    for (QAction* item : {size->PrivateItem, size->ReadOnlyItem, size->ClassWideItem}) item->trigger();
    EXPECT_TRUE(size->attributesChanged);
    ASSERT_TRUE(Type(size, 0, 0, "9"));
    EXPECT_EQ(Fix(size), 0);
    EXPECT_FALSE(size->attributesChanged);
    Run("⎕MA 1 8⍴'Box.Size'");
    EXPECT_EQ(LastOutput(), "1 1 1");
    EXPECT_TRUE(size->PrivateItem->isChecked());
}

// Edit Instance on a reference opens the instance's writable properties;
// a value typed there is saved in that instance, a class-wide one in the
// class, and leaving a changed property asks first.
TEST_F(ArrayEditorSession, EditInstanceFixesTheInstancesMembers) {
    for (const char* line :
         {"∇Point {", "x←1 2", "{Count←0}", "Fixed←←7", "}", "A←⎕NEW 'Point'", "B←⎕NEW 'Point'", "R←A B ⎕NULL"})
        Run(line);
    TAPLGeneralEditWin* editor = Open("R");
    ASSERT_NE(editor, nullptr);
    editor->Grid->setCurrentIndex(editor->Model->index(0, 2));
    EXPECT_FALSE(editor->ButtonInstanceEdit->isEnabled()) << "the null object";
    editor->Grid->setCurrentIndex(editor->Model->index(0, 0));
    ASSERT_TRUE(editor->ButtonInstanceEdit->isEnabled());
    editor->ButtonInstanceEditClick();
    TAPLInstanceEditWin* instance = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<TAPLInstanceEditWin*>(w); e && e->isVisible()) instance = e;
            return instance != nullptr;
        },
        WAIT_MS));
    EXPECT_EQ(instance->GetTitle(), "Edit R[1]: (Instance of Point)");
    QStringList tree;
    const ClassMemberModel* model = instance->Members;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        for (int m = 0; m < model->rowCount(group); ++m)
            tree << group.data().toString() + ":" + model->index(m, 0, group).data().toString();
    }
    EXPECT_EQ(tree.join(u','), "Classwide Properties:Count,Instance Properties:x");
    EXPECT_TRUE(instance->SummaryShown);

    auto choose = [&](const char* name) {
        instance->TreeViewObjects->setCurrentIndex(instance->FindMemberNode(name));
        const QString member = QString("Point.") + name;
        return QTest::qWaitFor([&] { return instance->Settled() && instance->CurrentMember == member; }, WAIT_MS);
    };
    ASSERT_TRUE(choose("x"));
    EXPECT_EQ(instance->Model->data(instance->Model->index(0, 1), Qt::DisplayRole).toString(), "2");
    ASSERT_TRUE(Type(instance, 0, 1, "9"));
    EXPECT_EQ(Fix(instance), 0);
    Run("A.x");
    EXPECT_EQ(LastOutput(), "1 9");
    Run("B.x");
    EXPECT_EQ(LastOutput(), "1 2");

    ASSERT_TRUE(choose("Count"));
    ASSERT_TRUE(Type(instance, 0, 0, "4"));
    answer = QMessageBox::Yes;
    boxes.clear();
    ASSERT_TRUE(choose("x"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString(ARRAY_CLOSE_SAVE_QUESTION).arg("Count"));
    Run("B.Count");
    EXPECT_EQ(LastOutput(), "4");
    instance->close();
}
