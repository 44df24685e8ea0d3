// TAPLInstanceEditWin: the editor of one object instance, opened by Edit
// Instance of an array editor on a cell holding a reference.  A member tree
// on the left lists the properties of the instance's class that can be
// written, under "Classwide Properties" and "Instance Properties"; choosing
// one loads its value as the instance reads it into the array editor on the
// right, and Save in Instance fixes it back into the instance (a class-wide
// property into its class).  A group chosen, or nothing, leaves the right
// side empty.
//
// The class is read by the task's worker before the window is made, and
// each property's value when it is chosen: the GUI thread never waits for
// the interpreter.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

#include "frontend/session/class_member_model.h"
#include "frontend/session/class_summary.h"
#include "frontend/tools/general_edit.h"

class QPlainTextEdit;
class QSplitter;
class QStackedWidget;

namespace kovawin {

inline constexpr const char* INSTANCE_TITLE_FORMAT = "Edit %1: (Instance of %2)";
inline constexpr const char* GROUP_CLASSWIDE_PROPERTIES = "Classwide Properties";
inline constexpr const char* GROUP_INSTANCE_PROPERTIES = "Instance Properties";

class TAPLInstanceEditWin : public TAPLGeneralEditWin {
    Q_OBJECT
public:
    explicit TAPLInstanceEditWin(QWidget* owner);

    // Lists the properties of the class the worker read for instance
    // `handle`, titled with `title` (the opener's element name): 0, or
    // DOMAIN ERROR after its message when the class is none.
    int OpenInstance(const QString& title, const ClassLoad& load, APLShell* owner, int handle);
    // The first member named `name`; invalid when none.
    QModelIndex FindMemberNode(const QString& name) const;
    // Set once the right side shows what the tree's selection asked for
    // (the tests wait on it).
    bool Settled() const { return settled_; }

    QSplitter* Splitter1;
    QTreeView* TreeViewObjects;
    ClassMemberModel* Members;
    QString EditedClassName;
    ClassLoad classLoad;
    // "Class.member" of the property shown; empty while a group is.
    QString CurrentMember;
    bool SummaryShown = false;

private:
    void FillMemberTree();
    // Leaves the property shown (its changes stored, saved or dropped as
    // the user answers) and shows the node's.
    void ShowSelectedMember(const QModelIndex& node);
    void ShowMember(const QModelIndex& node);
    void LoadMember(const QString& member, const std::optional<ArrayCopy>& value);
    void ShowEmptySide();
    void SelectSilently(const QModelIndex& node);

    QStackedWidget* sides_;
    QPlainTextEdit* emptySide_;
    QWidget* memberSide_;
    QPersistentModelIndex CurrentNode;
    bool SuppressTreeChange = false;
    bool settled_ = false;
};

}  // namespace kovawin
