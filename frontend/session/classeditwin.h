// TAPLClassOrGeneralEditWin: the editor of one class of the workspace.  A
// member tree on the left lists the class's own constructor, methods and
// properties by group; choosing a member loads it into the editor on the
// right (a method as function text, a property as its rows), choosing a
// group or nothing shows the class summary read-only.  Its File menu and
// the tree's context menu add, erase and re-parent members.
//
// Everything the window knows of the class is read by the task's worker
// (`LoadClass`) and applied when the answer comes: the GUI thread never
// waits for the interpreter.
#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>
#include <optional>

#include "frontend/session/class_member_model.h"
#include "frontend/session/class_summary.h"
#include "frontend/session/editorwin.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QStringListModel;

namespace kovawin {

inline constexpr const char* CLASS_TITLE_FORMAT = "Edit %1: Class %2";
inline constexpr const char* CLASS_TREE_HINT = "Click on name to edit, or right-click here for new";
inline constexpr const char* CLASS_INVALID_NAME = "Could not open %1 - invalid name";
inline constexpr const char* CLASS_NOT_A_CLASS = "Cannot edit - %1 is not a class definition";
inline constexpr const char* MEMBER_NAME_NOT_VALID = "Name not valid";
inline constexpr const char* MEMBER_NAME_IN_USE = "Name already in use as a member of this class";
inline constexpr const char* PROPERTY_NAMED_LIKE_CLASS = "A property cannot have the same name as the class";
inline constexpr const char* ERASE_MEMBER_QUESTION =
    "Do you want to erase %1 from the class definition? (This operation cannot be undone)";
inline constexpr const char* ERASE_MEMBER_FAILED = "Error erasing class member";
inline constexpr const char* NO_PARENT_ITEM = "<None>";
inline constexpr const char* CREATE_CLASS_FAILED = "Could not create class";
inline constexpr const char* PROPERTY_IN_ARRAY_EDITOR = "The value is edited in its array editor window.";

// The name of a new method or property.
class TAPLNewMemberDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLNewMemberDialog(QWidget* owner);
    QLabel* LabelEnter;
    QLineEdit* EditMemberName;
};

// The parent of a new class, or the new parent of a class: "<None>" and
// the other classes of the workspace.
class TAPLCreateClassDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLCreateClassDialog(QWidget* owner);
    // Fills the list: "<None>" selected first, then every class name but
    // `className`, in workspace order; `reparent` words the dialog for a
    // new parent.
    void Setup(const QString& className, const QStringList& classes, bool reparent);
    // OK is enabled exactly while there is a class name.
    void EditClassNameChange();
    // The chosen parent; empty for none.
    QString Parent() const;
    QLabel* LabelPrompt;
    QLineEdit* EditClassName;
    QLabel* LabelInherit;
    // "<None>" and the classes offered as the parent.
    QStringListModel* ParentNames;
    QListView* ListBoxParent;
    QPushButton* ButtonOK;
};

// The dialogs AskCreateClass shows on the GUI thread (see
// ClassCreationDialogs), owned by the task's session window: the Create
// New Class dialog for `className`, and the box telling that the class
// could not be created.
std::optional<QString> AskNewClassParent(APLTask& task, const QString& className, const QStringList& classes);
void ReportClassNotCreated(APLTask& task);

// How the window runs its dialogs: exec by default; the tests fill them in.
extern std::function<int(QDialog&)> run_class_dialog;

class TAPLClassOrGeneralEditWin : public TAPLEditWin {
    Q_OBJECT
public:
    explicit TAPLClassOrGeneralEditWin(QWidget* owner = nullptr);

    // Fills the window from the worker's reading of the class: 0, or the
    // interpreter error number of a refusal (already reported).
    int OpenClass(APLShell* shell, const ClassLoad& load);
    void FixInWorkspace(std::function<void(int)> done = {}) override;
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    // The member tree's width as a percentage of the window's width, and
    // that width set from a percentage held to 10..90.
    int SplitterPercent() const override;
    void SetSplitterPosition(int percent) override;
    const MemberTable* NameMembers() const override { return &classLoad.rows; }

    // The commands.
    void NewConstructorItemClick();
    void NewMethodItemClick() { NewMember(false); }
    void NewPropertyItemClick() { NewMember(true); }
    void EraseItemClick();
    void ReparentItemClick();
    // Prints the class's text; reports through `ClassPrinted`.
    void PrintClassItemClick();

    // The first member named `name`; invalid when none.
    QModelIndex FindMemberNode(const QString& name) const;
    QModelIndex GroupNode(const QString& text) const;
    // Set once a member's text or the summary is in place after a change
    // of selection (the tests wait on it).
    bool Settled() const { return settled_; }

    QSplitter* Splitter1;
    QTreeView* TreeViewObjects;
    ClassMemberModel* Members;
    QMenu* ClassPopupMenu;
    QAction* PopNewConstructorItem;
    QAction* PopNewMethodItem;
    QAction* PopNewPropertyItem;
    QMenu* NewMemberItem;
    QAction* NewConstructorItem;
    QAction* NewMethodItem;
    QAction* NewPropertyItem;
    QAction* ReparentItem;
    QAction* EraseItem;
    QMenu* Print2Item;
    QAction* PrintWindow2Item;
    QAction* PrintClassItem;

    QString EditedClassName;
    ClassLoad classLoad;
    bool SummaryShown = false;
    bool ExternalShown = false;
    // The property chosen is no character matrix: the pane shows its
    // value as text, read-only, and its attributes may be changed and
    // fixed here; the value itself is edited in the array editor of
    // "Class.member".
    bool PropertyValueShown = false;
    QString CurrentMember;

signals:
    void ClassPrinted(int result);

private:
    void FillMemberTree();
    void TreeViewObjectsChange(const QModelIndex& node);
    void ShowSelectedMember(const QModelIndex& node);
    void ShowMember(const QModelIndex& node);
    void LoadMember(const EditorLoad& load, bool isProperty);
    void ShowExternalMethod(const QString& member);
    void ShowPropertyValue(const EditorLoad& load);
    // Writes the property's value text into the pane.
    void WritePropertyValue(const QString& member, const QString& value);
    // Reads the property shown again (its array editor fixed it).
    void RefreshPropertyValue();
    void ShowClassSummary();
    void NewMember(bool property);
    // Adds `name` under the group, selects it and saves it at once.
    void AddAndSave(const QString& group, const QString& name);
    void SelectSilently(const QModelIndex& node);
    void ClassChanged(int code, bool fromHere);
    void ApplyClassTitle();
    bool TaskIdle() const { return InterpreterReady(); }

    QPersistentModelIndex CurrentNode;
    bool SuppressTreeChange = false;
    bool settled_ = false;
    // Run once when the next member has loaded.
    std::function<void()> afterLoad_;
    ChangeStamp ClassChangeStamp;
};

}  // namespace kovawin
