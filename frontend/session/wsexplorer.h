// TAPLExplorer: the workspace explorer of a task's shell.  A tree on the
// left shows every object of the workspace under its category (functions,
// locked functions, external functions, operators, locked operators,
// variables, shared variables, groups, classes); the
// pane on the right shows the selected object: a function's definition, a
// variable's description, a locked or external function's note, a class's
// summary.  Under a class its own members are grouped by kind; a method or
// constructor opens in the editor pane as "Class.member", a property is
// described by its default value, an external method by its definition.
//
// The tree follows the workspace: whenever the task returns to its prompt
// (shell message 203), an editor fixes an object (204) or the workspace is
// replaced (201), the task's worker gathers the workspace's items
// (`GatherExplorerItems`) and the GUI thread merges them into the model
// (`MergeExplorerItems`): nodes whose item is unchanged are kept, with
// their selection and expansion, others are removed and new ones added.
// A function or operator opens in the pane's embedded function editor,
// where it is edited and fixed (Ctrl+S, or Yes to the question asked when
// another node is chosen); a fix that renames it selects its new node.
// Other items are described read-only; categories show nothing.
//
// The GUI thread never asks the interpreter itself; its controller sends
// every question to the worker as an errand and the answer comes back
// queued.
#pragma once

#include <QPointer>
#include <QStandardItemModel>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/class_summary.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/explorer_controller.h"

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTreeView;

namespace kovawin {

class APLTask;

inline constexpr std::array<const char*, CATEGORY_COUNT> CATEGORY_CAPTIONS = {
    "Functions", "Functions (locked)", "Variables", "Operators", "Operators (locked)",
    "External Functions", "Shared Variables", "Groups", "Classes"};

// Window texts.
inline constexpr const char* EXPLORER_CAPTION = "WS Explorer";
inline constexpr const char* EXPLORER_CREATE_FAILED = "Can't create explorer window";
inline constexpr const char* EXPLORER_MENU_CAPTION = "&Workspace Explorer";
inline constexpr const char* STATUS_CLASS = "Class";
inline constexpr const char* EXPLORER_NOT_SAVED_BUSY =
    "%1 not saved\r\n\r\n%1 cannot be saved while APL is executing\r\nAbandon changes?";
inline constexpr int EXPLORER_WIDTH = 567;
inline constexpr int EXPLORER_HEIGHT = 418;
inline constexpr int EXPLORER_TREE_WIDTH = 152;
// The data role that holds an item node's handle.
inline constexpr int HANDLE_ROLE = Qt::UserRole + 1;
// The data role that holds an item node's item class.
inline constexpr int CLASS_ROLE = Qt::UserRole + 2;
// The data role that holds a member group node's group.
inline constexpr int GROUP_ROLE = Qt::UserRole + 4;

inline constexpr std::array<const char*, MEMBER_GROUP_COUNT> GROUP_CAPTIONS = {GROUP_PROPERTIES, GROUP_METHODS,
                                                                               GROUP_EXTERNAL, GROUP_CONSTRUCTOR};

// Merges the items into the model: an item node stays when its handle is
// still there with the same category and name (an external function never
// stays: its text may have changed), is removed otherwise; categories left
// empty are removed, new items are added, and every level is sorted by caption.  Under
// each class node its members are grouped ("Properties", "Methods",
// "External Methods", "Constructor"): member nodes still there stay, the
// others are removed, new ones added, and empty groups removed.  Gives the
// node of the item named `select` (the name an object has after a fix made
// here), or an invalid index.
QModelIndex MergeExplorerItems(QStandardItemModel& model, const std::vector<ExplorerItem>& items,
                               const QString& select);

class TAPLEditWin;
struct EditorLoad;

class TAPLExplorer : public TAPLShellWindow {
    Q_OBJECT
public:
    explicit TAPLExplorer(APLShell* owner_shell, QWidget* owner = nullptr);

    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    // Asks the worker for the workspace's items; the tree is merged when
    // they come back.
    void RefreshTree();
    void SelectFirstNode();
    // The workspace name (host text) the next merge selects, once.
    void SelectAfterRefresh(const QString& name) { pendingName = name; }

    QStandardItemModel* Model;
    QTreeView* TreeViewObjects;
    QSplitter* Splitter1;
    QLabel* StatusHdr;
    // The pane of a description (variables, locked and external
    // functions, classes).
    QPlainTextEdit* Contents;
    // The pane of a function or operator.
    TAPLEditWin* Editor;
    // The name of the object in the editor pane; empty for any other pane.
    QString shownName;
    // Merges done, for those who wait for a refresh.
    int refreshCount = 0;
    ExplorerController* Controller;

signals:
    void TreeRefreshed();
    void PaneShown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyItems(const std::vector<ExplorerItem>& items);
    void ShowSelection(const QModelIndex& node);
    void ShowText(const QString& status, const QString& heading, const QString& body);
    // The description the worker made, or nothing when it made none.
    void ShowPane(const PaneText& pane);
    void ShowClassSummary(const QString& status, const std::vector<SummaryPiece>& pieces);
    // The pane of a member node (level 3).
    void ShowMember(const QModelIndex& node);
    void ShowFunction(const EditorLoad& load);
    void HidePane();
    // Whether the editor pane holds changes not fixed.
    bool HoldsChanges() const;
    // Before the pane leaves its object for `node`: the changes are fixed
    // (the node is shown after), dropped or kept.  False when the pane
    // stays as it is for now.
    bool LeavePane(const QModelIndex& node);
    // Selects the node the pane shows again.
    void BackToLastShown();

    QString pendingName;
    bool building = false;
    // Set while the pane's object is fixed on the way to another node.
    bool leaving = false;
    QPersistentModelIndex lastShown;
};

// Shows the shell's explorer, making it first when there is none.
TAPLExplorer* ShowExplorer(APLShell* shell, QWidget* owner);

}  // namespace kovawin
