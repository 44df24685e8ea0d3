// The class editor: the summary text laid out from a member table (a
// table of cases), and the window bound to a real engine over TCP, opened
// by ⎕EDIT and by the edit chooser, with its member tree, its loaded
// members and its structure commands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QStringListModel>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/session/classeditwin.h"
#include "frontend/session/editdialog.h"
#include "frontend/session/ini_file.h"
#include "frontend/tools/general_edit.h"
#include "tests/frontend_session/engine_window.h"

// Texts shown as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

QString joined(const std::vector<SummaryPiece>& pieces) {
    QString text;
    for (const SummaryPiece& p : pieces) text += p.text;
    return text;
}

MemberRow row(const char* name, const char* owner, int kind, int flags = 0, bool readOnly = false,
              const char* description = "") {
    return MemberRow{name, owner, kind, flags, readOnly, description};
}

ClassLoad load_of(const char* definition, MemberTable rows) {
    ClassLoad load;
    load.name = "C";
    load.handle = 1;
    load.nameClass = NAME_CLASS_CLASS;
    load.definition = definition;
    load.rows = std::move(rows);
    load.haveTable = !load.rows.empty();
    return load;
}

}  // namespace

TEST(ClassSummary, LaysOutSectionsAndPaddedMemberLines) {
    struct Case {
        const char* what;
        ClassLoad load;
        const char* text;
    } cases[] = {
        {"properties only: no constructor or method headings",
         load_of("C: P {\rX←1\r}", {row("X", "C", 2), row("Yes", "C", 2, MEMBER_SHARED, true, "a constant")}),
         "Class C: P \r\n\r\nProperties in C:\r\n  X   R/W Instance Public  \r\n  Yes R/O Class    Public  a constant"
         "\r\n"},
        {"two ancestors, names padded to the longest of all rows",
         load_of("C;x", {row("C", "C", 10), row("Go", "C", 3, MEMBER_PRIVATE, false, "runs"), row("Op", "C", 4),
                         row("Longest", "P", 3), row("Q", "G", 3), row("W", "P", 2, MEMBER_SHARED)}),
         "Class C\r\n\r\nConstructor in C:\r\n  C       Constructor  Public  "
         "\r\n\r\nMethods in C:\r\n  Go      Function     Private runs\r\n  Op      Operator     Public  "
         "\r\n\r\nMethods inherited from P:\r\n  Longest Function     Public  "
         "\r\n\r\nMethods inherited from G:\r\n  Q       Function     Public  "
         "\r\n\r\nProperties inherited from P:\r\n  W       R/W Class    Public  \r\n"},
        {"no member table: the header alone", load_of("C{", {}), "Class C\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(joined(ClassSummaryPieces(c.load)).toStdString(), c.text) << c.what;

    // An external method shows no description; a class without text
    // shows nothing.
    ClassLoad external = load_of("C", {row("Ext", "C", 3, 0, false, "hidden")});
    external.externals.insert("C.Ext");
    EXPECT_EQ(joined(ClassSummaryPieces(external)).toStdString(), "Class C\r\n\r\nMethods in C:\r\n  Ext External     Public  \r\n");
    EXPECT_TRUE(ClassSummaryPieces(load_of("", {row("X", "C", 2)})).empty());

    // The colours of a member line's pieces, and the grey last change.
    ClassLoad dated = load_of("C", {row("M", "C", 3, 0, false, "d")});
    dated.stamp.year = 2024;
    dated.stamp.month = 5;
    dated.stamp.day = 6;
    std::vector<SummaryPiece> pieces = ClassSummaryPieces(dated);
    std::vector<SummaryColour> colours;
    for (const SummaryPiece& p : pieces) colours.push_back(p.colour);
    EXPECT_EQ(colours, (std::vector<SummaryColour>{SUMMARY_PLAIN, SUMMARY_CLASS, SUMMARY_PLAIN, SUMMARY_CLASS,
                                                   SUMMARY_PLAIN, SUMMARY_PLAIN, SUMMARY_METHOD, SUMMARY_COLUMN,
                                                   SUMMARY_COLUMN, SUMMARY_COMMENT, SUMMARY_GREY, SUMMARY_GREY,
                                                   SUMMARY_PLAIN}));
    EXPECT_TRUE(pieces[10].text.startsWith("\r\n\r\nClass last modified "));
}

namespace {

QStringList boxes;
int answer = QMessageBox::Yes;
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return answer;
}
// What the dialogs are given: the new member's name, the parent's row.
QString typed_name;
QStringList parents_offered;
QString parent_chosen;
// The create-class dialog's answer and its words: caption, prompt, name,
// list label.
int class_dialog_answer = QDialog::Accepted;
QString class_dialog_words;

class ClassEditorSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        boxes.clear();
        answer = QMessageBox::Yes;
        class_dialog_answer = QDialog::Accepted;
        class_dialog_words.clear();
        run_class_dialog = [](QDialog& dialog) {
            if (auto* named = qobject_cast<TAPLNewMemberDialog*>(&dialog)) named->EditMemberName->setText(typed_name);
            if (auto* parent = qobject_cast<TAPLCreateClassDialog*>(&dialog)) {
                parents_offered = parent->ParentNames->stringList();
                EXPECT_EQ(parent->ListBoxParent->currentIndex().row(), 0);
                if (int found = int(parents_offered.indexOf(parent_chosen)); found >= 0)
                    parent->ListBoxParent->setCurrentIndex(parent->ParentNames->index(found));
                class_dialog_words = QStringList{parent->windowTitle(), parent->LabelPrompt->text(),
                                                 parent->EditClassName->text(), parent->LabelInherit->text()}
                                         .join(u'|');
                // With KOVA_CREATE_CLASS_PICTURE set, the dialog is saved there.
                if (const char* picture = std::getenv("KOVA_CREATE_CLASS_PICTURE")) {
                    parent->show();
                    QCoreApplication::processEvents();
                    parent->grab().save(picture);
                }
                return class_dialog_answer;
            }
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w;) {
            TAPLShellWindow* next = w->nextWindow;
            if (auto* e = qobject_cast<TAPLEditWin*>(w)) {
                e->SetModified(false);
                e->close();
            }
            w = next;
        }
        editor_boxes.ask = nullptr;
        run_class_dialog = [](QDialog& dialog) { return dialog.exec(); };
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    void Line(const std::string& utf8, const QString& next = "      ") {
        session.Type(utf8);
        MRichEdit* text = session.window->Contents;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == next; },
            WAIT_MS))
            << utf8;
    }
    QString LastOutput() const {
        QStringList lines = session.window->Contents->toPlainText().split(u'\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    }
    TAPLClassOrGeneralEditWin* Find(const QString& name) const {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<TAPLClassOrGeneralEditWin*>(w); e && e->EditedClassName == name) return e;
        return nullptr;
    }
    TAPLClassOrGeneralEditWin* Open(const char* name) {
        session.Type(std::string("⎕EDIT '") + name + "'");
        TAPLClassOrGeneralEditWin* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = Find(name)) && found->Settled() && session.AtPrompt(); },
                              WAIT_MS);
        return found;
    }
    // The tree as "Group:member,member" lines joined by "|".
    static std::string Tree(TAPLClassOrGeneralEditWin* editor) {
        QStringList lines;
        const ClassMemberModel* model = editor->Members;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex group = model->index(i, 0);
            QStringList members;
            for (int k = 0; k < model->rowCount(group); ++k) members << model->index(k, 0, group).data().toString();
            lines << group.data().toString() + ":" + members.join(',');
        }
        return lines.join('|').toStdString();
    }
    static bool Choose(TAPLClassOrGeneralEditWin* editor, const QString& member) {
        editor->TreeViewObjects->setCurrentIndex(editor->FindMemberNode(member));
        return QTest::qWaitFor([&] { return editor->Settled(); }, WAIT_MS);
    }
    // Lines of class definitions, a method's body lines answered with
    // its line-number prompts.
    void Define(std::initializer_list<const char*> lines) {
        int body = 0;
        for (const char* line : lines) {
            const std::string text = line;
            if (text.rfind("∇", 0) == 0 && text != "∇" && text.find('{') == std::string::npos) body = 1;
            else if (text == "∇") body = 0;
            else if (body > 0) ++body;
            Line(text, body > 0 ? QString("[%1] ").arg(body) : QString("      "));
        }
    }
    void DefineShapes() {
        Define({"∇Base {", "Size←1", "∇R←Twice", "R←2×Size", "∇", "}"});
        Define({"∇Shape: Base {", "Width←3", "Rows←2 2⍴'abcd'", "∇Shape", "Width←4", "∇", "∇R←Area ⍝ the area",
                "R←Width×Width", "∇", "}"});
        Line("∇Square: Shape {}");
    }

    EngineWindow session;
};

}  // namespace

// ⎕EDIT of a class opens the class editor: its own members in sorted
// groups (the inherited ones left out), the summary while a group is
// chosen, a method as its text and a property as its rows.
TEST_F(ClassEditorSession, OpensOnTheClassWithSortedGroupsAndSummary) {
    DefineShapes();
    TAPLClassOrGeneralEditWin* editor = Open("Shape");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Tree(editor), "Constructor:Shape|Methods:Area|Properties:Rows,Width");
    EXPECT_EQ(editor->GetTitle(), "Edit CLEAR WS: Class Shape");
    EXPECT_TRUE(editor->SummaryShown);
    EXPECT_EQ(editor->WindowKind, KIND_CLASS_EDITOR);
    QString summary = editor->Contents->toPlainText();
    EXPECT_TRUE(summary.startsWith("Class Shape : Base \n\nConstructor in Shape:\n  Shape Constructor  Public  Shape\n"
                                   "\nMethods in Shape:\n  Area  Function     Public  R←Area ⍝ the area\n"
                                   "\nMethods inherited from Base:\n  Twice Function     Public  R←Twice\n"
                                   "\nProperties in Shape:\n  Rows  R/W Instance Public  \n  Width R/W Instance Public  \n"
                                   "\nProperties inherited from Base:\n  Size  R/W Instance Public  \n"
                                   "\nClass last modified "))
        << summary.toStdString();
    EXPECT_TRUE(editor->Contents->isReadOnly());

    ASSERT_TRUE(Choose(editor, "Area"));
    EXPECT_FALSE(editor->SummaryShown);
    EXPECT_EQ(editor->objectKind, EDIT_METHOD);
    EXPECT_EQ(editor->Contents->toPlainText().toStdString(), "R←Area ⍝ the area\nR←Width×Width");
    EXPECT_EQ(editor->WindowKind, KIND_FUNCTION_EDITOR);
    ASSERT_TRUE(Choose(editor, "Rows"));
    EXPECT_EQ(editor->objectKind, EDIT_MEMBER_VARIABLE);
    EXPECT_EQ(editor->Contents->toPlainText().toStdString(), "ab\ncd");

    // A change kept, then the save question answered Cancel: the member
    // stays chosen.
    editor->Contents->CaretToEnd();
    editor->Contents->ReplaceSel("x");
    answer = QMessageBox::Cancel;
    editor->TreeViewObjects->setCurrentIndex(editor->GroupNode(GROUP_METHODS));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(editor->TreeViewObjects->currentIndex().data().toString().toStdString(), "Rows");
    EXPECT_EQ(editor->Contents->toPlainText().toStdString(), "ab\ncdx");
    editor->SetModified(false);

    // The chooser opens a class in the class editor too (the same window
    // is brought forward).
    EditNamesLater(*session.task, {"Square"}, EDIT_FUNCTION);
    TAPLClassOrGeneralEditWin* square = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (square = Find("Square")) && square->Settled(); }, WAIT_MS));
    EXPECT_EQ(Tree(square), "");
    EXPECT_TRUE(square->Contents->toPlainText().startsWith("Class Square : Shape \n\nConstructor inherited from Shape:"));
}

// New members: a method saved into the class at once, one named like the
// class placed under "Constructor", a name already used refused, a
// property named like the class refused; erase of a group's last member
// takes the group away; re-parenting refused for a descendant.
TEST_F(ClassEditorSession, StructureCommandsChangeTheClass) {
    DefineShapes();
    TAPLClassOrGeneralEditWin* editor = Open("Shape");
    ASSERT_NE(editor, nullptr);

    typed_name = "Grow";
    editor->NewMethodItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->GetModified() && editor->FindMemberNode("Grow").isValid(); }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->Controller->FixPending() && editor->Settled(); }, WAIT_MS));
    EXPECT_EQ(editor->Contents->toPlainText().toStdString(), "Grow\n");
    Line("∨/(Shape.⎕NL 3)∧.=5↑'Grow'");
    EXPECT_EQ(LastOutput().toStdString(), "1") << boxes.join('|').toStdString();
    EXPECT_EQ(Tree(editor), "Constructor:Shape|Methods:Area,Grow|Properties:Rows,Width");

    const struct {
        bool property;
        const char* name;
        const char* refusal;
    } refused[] = {
        {false, "Area", MEMBER_NAME_IN_USE},
        {true, "Width", MEMBER_NAME_IN_USE},
        {true, "Shape", MEMBER_NAME_IN_USE},
        {false, "2x", MEMBER_NAME_NOT_VALID},
        {false, "A.B", MEMBER_NAME_NOT_VALID},
    };
    for (const auto& r : refused) {
        boxes.clear();
        typed_name = r.name;
        r.property ? editor->NewPropertyItemClick() : editor->NewMethodItemClick();
        EXPECT_EQ(boxes.join('|').toStdString(), r.refusal) << r.name;
    }
    // A name used only by an inherited member is accepted.
    typed_name = "Size";
    editor->NewPropertyItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->FindMemberNode("Size").isValid() && !editor->Controller->FixPending() && editor->Settled(); },
                                WAIT_MS));

    // Erase, answered Yes: the member leaves the class; the last member
    // of a group takes the group with it.
    boxes.clear();
    answer = QMessageBox::Yes;
    ASSERT_TRUE(Choose(editor, "Shape"));
    editor->EraseItemClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].toStdString(), "Do you want to erase Shape from the class definition? (This operation cannot be undone)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->GroupNode(GROUP_CONSTRUCTOR).isValid(); }, WAIT_MS));
    EXPECT_EQ(Tree(editor), "Methods:Area,Grow|Properties:Rows,Size,Width");
    Line("+/(Shape.⎕NL 3)[;1]='S'");
    EXPECT_EQ(LastOutput().toStdString(), "0");
    // With no constructor, a property named like the class is refused
    // for that reason.
    boxes.clear();
    typed_name = "Shape";
    editor->NewPropertyItemClick();
    EXPECT_EQ(boxes.join('|').toStdString(), PROPERTY_NAMED_LIKE_CLASS);

    // A method named like the class goes under "Constructor".
    typed_name = "Shape";
    editor->NewMethodItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->GroupNode(GROUP_CONSTRUCTOR).isValid() && !editor->Controller->FixPending(); }, WAIT_MS));
    EXPECT_EQ(Tree(editor).substr(0, 17), "Constructor:Shape");

    // Re-parent: the list offers "<None>" first and never the class; a
    // descendant is refused with its own text.
    boxes.clear();
    parent_chosen = "Square";
    editor->ReparentItemClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(parents_offered.join('|').toStdString(), "<None>|Base|Square");
    EXPECT_EQ(boxes.join('|').toStdString(), REPARENT_DESCENDANT);
    Line("Shape.⎕PARENT");
    EXPECT_EQ(LastOutput().toStdString(), "{Base}");
}

// A numeric property is shown in the pane as its value's text and edited
// as the number it is, in the array editor of "Class.member": fixed from
// there it stays a number, and the pane follows.  Its scope, access and
// storage are changed in the class editor and fixed from there.
TEST_F(ClassEditorSession, NumericPropertyIsEditedAsItsValue) {
    DefineShapes();
    TAPLClassOrGeneralEditWin* editor = Open("Shape");
    ASSERT_NE(editor, nullptr);
    // The tree shows its labels whole ("Properties" among them).
    const QAbstractItemView* tree = editor->TreeViewObjects;
    EXPECT_LE(tree->sizeHintForColumn(0), editor->TreeViewObjects->viewport()->width());
    ASSERT_TRUE(Choose(editor, "Width"));
    EXPECT_TRUE(editor->PropertyValueShown);
    EXPECT_TRUE(editor->Contents->isReadOnly());
    const QString note = QString("\n\n") + PROPERTY_IN_ARRAY_EDITOR;
    EXPECT_EQ(editor->Contents->toPlainText(), "Width\n3" + note);
    auto arrayEditor = [&] {
        TAPLGeneralEditWin* array = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TAPLShellWindow* w = session.task->shell->firstWindow; w && !array; w = w->nextWindow)
                    if (auto* a = qobject_cast<TAPLGeneralEditWin*>(w); a && a->objectName == "Shape.Width") array = a;
                return array != nullptr;
            },
            WAIT_MS);
        return array;
    };
    TAPLGeneralEditWin* array = arrayEditor();
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->DottedName);
    // It opens beside the class editor, not over it.
    EXPECT_NE(array->pos(), editor->pos());
    if (const char* picture = std::getenv("KOVA_CLASS_PROPERTY_PICTURE")) {
        editor->grab().save(QString(picture) + "-class.png");
        array->grab().save(QString(picture) + "-array.png");
    }
    EXPECT_EQ(array->Model->DisplayText(0).toStdString(), "3");
    ASSERT_TRUE(array->StoreCellText(array->Model->index(0, 0), "9"));
    int fixed = -1;
    array->FixInWorkspace([&](int code) { fixed = code; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixed != -1; }, WAIT_MS));
    EXPECT_EQ(fixed, 0);
    array->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->Contents->toPlainText() == "Width\n9" + note; }, WAIT_MS))
        << editor->Contents->toPlainText().toStdString();
    Line("Shape.Width+1");
    EXPECT_EQ(LastOutput().toStdString(), "10");

    // The attributes: all three groups offered, as the class holds them;
    // changed, they go with the next fix and come back when the property
    // is chosen again.
    emit editor->AttributesMenu->aboutToShow();
    EXPECT_TRUE(editor->AttributesMenu->isEnabled());
    for (QMenu* group : {editor->ScopeItem, editor->AccessItem, editor->StorageItem}) EXPECT_TRUE(group->isEnabled());
    for (QAction* item : {editor->PublicItem, editor->ReadWriteItem, editor->InstanceItem})
        EXPECT_TRUE(item->isChecked());
    for (QAction* item : {editor->PrivateItem, editor->ReadOnlyItem, editor->ClassWideItem}) item->trigger();
    EXPECT_TRUE(editor->attributesChanged);
    emit editor->FileMenu->aboutToShow();
    EXPECT_TRUE(editor->EditFixItem->isEnabled());
    int saved = -1;
    editor->FixInWorkspace([&](int code) { saved = code; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved != -1; }, WAIT_MS));
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(editor->attributesChanged);
    Line("⎕MA 1 11⍴'Shape.Width'");
    EXPECT_EQ(LastOutput().toStdString(), "1 1 1");

    // Back to a character matrix: edited as its rows in the pane.
    ASSERT_TRUE(Choose(editor, "Rows"));
    EXPECT_FALSE(editor->PropertyValueShown);
    EXPECT_EQ(editor->Contents->toPlainText().toStdString(), "ab\ncd");
    ASSERT_TRUE(Choose(editor, "Width"));
    emit editor->AttributesMenu->aboutToShow();
    for (QAction* item : {editor->PrivateItem, editor->ReadOnlyItem, editor->ClassWideItem})
        EXPECT_TRUE(item->isChecked());
    if (TAPLGeneralEditWin* again = arrayEditor()) again->close();
    // The summary reads the class again.
    editor->TreeViewObjects->setCurrentIndex(editor->GroupNode(GROUP_PROPERTIES));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->Settled() && editor->SummaryShown; }, WAIT_MS));
    EXPECT_TRUE(editor->Contents->toPlainText().contains("  Width R/O Class    Private"))
        << editor->Contents->toPlainText().toStdString();
}

// The chooser's class kind: a name not in use asks for the class first
// (cancelled, nothing is made or opened; accepted, the class is made and
// its editor opens); a name of another kind and an invalid name are
// refused with the class editor's own texts.
TEST_F(ClassEditorSession, TheChoosersClassKindMakesAndEditsTheClass) {
    Define({"∇Base {", "Size←1", "}"});
    Line("Plain←3");
    class_dialog_answer = QDialog::Rejected;
    EditNamesLater(*session.task, {"Kite"}, EDIT_CLASS);
    Line("⎕NC 'Kite'");
    EXPECT_EQ(class_dialog_words.toStdString(), "Create New Class|Create new class |Kite|Inherit from:");
    EXPECT_EQ(LastOutput(), "0");
    EXPECT_EQ(Find("Kite"), nullptr);

    class_dialog_answer = QDialog::Accepted;
    parent_chosen = "Base";
    TAPLEditDialog chooser(session.window, session.task->shell);
    chooser.rb_class->click();
    EXPECT_EQ(chooser.listKind, LIST_CLASSES);
    chooser.ed_name->setText("Kite");
    chooser.OKBtnClick();
    TAPLClassOrGeneralEditWin* kite = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (kite = Find("Kite")) && kite->Settled(); }, WAIT_MS));
    EXPECT_EQ(kite->GetTitle(), "Edit CLEAR WS: Class Kite");
    EXPECT_EQ(Tree(kite), "");
    Line("Kite.⎕PARENT");
    EXPECT_EQ(LastOutput(), "{Base}");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    EditNamesLater(*session.task, {"Plain", "2x"}, EDIT_CLASS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, WAIT_MS));
    EXPECT_EQ(boxes, (QStringList{QString(CLASS_NOT_A_CLASS).arg("Plain"), QString(CLASS_INVALID_NAME).arg("2x")}));
}

// Editing a member of a class not in use asks for the class first:
// cancelled, nothing is made or opened; accepted, the class is made with
// the parent chosen and the member opens as a new method, from ⎕EDIT and
// from the edit commands alike.
TEST_F(ClassEditorSession, MemberOfAClassNotInUseCreatesTheClassFirst) {
    Define({"∇Base {", "Size←1", "}"});
    auto editorOf = [this](const QString& name) -> TAPLEditWin* {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
            if (auto* e = qobject_cast<TAPLEditWin*>(w); e && e->objectName == name) return e;
        return nullptr;
    };
    class_dialog_answer = QDialog::Rejected;
    Line("⎕EDIT 'NewC.go'");
    EXPECT_EQ(class_dialog_words.toStdString(), "Create New Class|Create new class |NewC|Inherit from:");
    EXPECT_EQ(editorOf("NewC.go"), nullptr);
    Line("⎕NC 'NewC'");
    EXPECT_EQ(LastOutput(), "0");

    class_dialog_answer = QDialog::Accepted;
    parent_chosen = "Base";
    session.Type("⎕EDIT 'NewC.go'");
    TAPLEditWin* method = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (method = editorOf("NewC.go")) && session.AtPrompt(); }, WAIT_MS));
    EXPECT_EQ(parents_offered, (QStringList{NO_PARENT_ITEM, "Base"}));
    EXPECT_EQ(method->objectKind, EDIT_METHOD);
    EXPECT_EQ(method->Contents->toPlainText().toStdString(), "go\n");
    Line("NewC.⎕PARENT");
    EXPECT_EQ(LastOutput(), "{Base}");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    parent_chosen.clear();
    EditNamesLater(*session.task, {"Other.x"}, EDIT_FUNCTION);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorOf("Other.x") != nullptr; }, WAIT_MS));
    Line("⎕NC 'Other'");
    EXPECT_EQ(LastOutput(), "9");
}

// The member tree's share of the window is kept with the window's place
// and given back when the class opens again; a kept share outside 10..90
// is held to the nearer bound.
TEST_F(ClassEditorSession, TheTreeShareIsKeptWithThePlace) {
    const std::string file = ::testing::TempDir() + "kova_class_splitter.ini";
    std::filesystem::remove(file);
    DesktopFile = std::make_unique<IniFile>(file);
    const bool keptSetting = std::exchange(Prefs.values.save_window_positions, true);
    DefineShapes();
    const std::string section = session.task->get_workspace_name() + ":Shape";
    TAPLClassOrGeneralEditWin* editor = Open("Shape");
    ASSERT_NE(editor, nullptr);
    editor->SetSplitterPosition(40);
    QCoreApplication::processEvents();
    EXPECT_NEAR(editor->SplitterPercent(), 40, 1);
    editor->close();
    EXPECT_NEAR(IniFile(file).ReadInteger(section, "splitter", 0), 40, 1);

    // The share shown when the class opens with `kept` in the file (0:
    // what the close wrote).
    auto shownAfter = [&](int kept) {
        if (kept != 0) DesktopFile->WriteInteger(section, "splitter", kept);
        TAPLClassOrGeneralEditWin* opened = Open("Shape");
        if (!opened) return -1;
        QCoreApplication::processEvents();
        const int shown = opened->SplitterPercent();
        opened->close();
        return shown;
    };
    EXPECT_NEAR(shownAfter(0), 40, 1);
    EXPECT_NEAR(shownAfter(25), 25, 1);
    EXPECT_NEAR(shownAfter(10), 10, 1);
    EXPECT_EQ(shownAfter(5), shownAfter(10));
    // The editor's side keeps its least width: 90 % is as much as it gives.
    EXPECT_EQ(shownAfter(95), shownAfter(90));
    Prefs.values.save_window_positions = keptSetting;
    DesktopFile.reset();
    std::filesystem::remove(file);
}

// The Edit menu names a selected member of the class by the class that
// defines it, in the summary and in a member's text alike; a name that is
// no member is named as the interpreter knows it.
TEST_F(ClassEditorSession, EditMenuNamesASelectedMemberByItsClass) {
    DefineShapes();
    TAPLClassOrGeneralEditWin* editor = Open("Shape");
    ASSERT_NE(editor, nullptr);
    struct Case {
        const char* member;  // chosen in the tree; null for the summary
        const char* selected;
        const char* caption;
    } cases[] = {
        {nullptr, "Twice", "&Edit Function: Base.Twice"},
        {nullptr, "Rows", "&Edit Variable: Shape.Rows"},
        {"Area", "Width", "&Edit Variable: Shape.Width"},
        {"Area", "Area", "&Edit Function: Shape.Area"},
        {nullptr, "Base", "&Edit Class: Base"},
    };
    for (const Case& c : cases) {
        if (c.member) ASSERT_TRUE(Choose(editor, c.member)) << c.selected;
        else editor->TreeViewObjects->setCurrentIndex(editor->GroupNode(GROUP_METHODS));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->Settled(); }, WAIT_MS));
        int at = int(editor->Contents->toPlainText().indexOf(QString::fromUtf8(c.selected)));
        ASSERT_GE(at, 0) << c.selected;
        editor->Contents->SetSel(at, int(strlen(c.selected)));
        emit editor->EditMenu->aboutToShow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->EditNameKey->text() == c.caption; }, WAIT_MS))
            << c.selected << ": " << editor->EditNameKey->text().toStdString();
    }
}
