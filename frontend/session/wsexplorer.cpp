/*
 * Shows a task's workspace as a sorted tree beside a pane, and keeps both in step with answers
 * that arrive later. RefreshTree asks the controller for the items; ApplyItems merges them into
 * the model and shows the current node again. A change of current node goes to ShowSelection,
 * which first has LeavePane settle unfixed edits, then asks for the node's content and shows the
 * answer only while that node is still current. Shared state keeps this in order: `building` mutes
 * selection changes made by code, `leaving` marks a fix on the way to another node, and
 * `pendingName` is the name the next merge selects.
 */
#include "frontend/session/wsexplorer.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <unordered_map>

#include "common/apl_chars.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/breakpointsdlg.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/searchresults.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

// The role the tree is sorted by: the caption without case, then the
// caption, so that names differing in case only keep a fixed order.
constexpr int SORT_ROLE = Qt::UserRole + 3;
// The sort key is set only here, so a node's caption must not be changed afterwards: a renamed
// object needs a new node. "Foo" gets the key "foo", a null character, then "Foo"; the null sorts
// before every other character, so "foo" and "Foo" both stay ahead of "foobar".
QStandardItem* NewNode(const QString& caption) {
    auto* node = new QStandardItem(caption);
    node->setEditable(false);
    node->setData(caption.toCaseFolded() + QChar(0) + caption, SORT_ROLE);
    return node;
}

// The class node's member groups made to hold exactly `members`: member
// nodes still listed stay, others go, new ones are added; a group left
// empty goes.
void MergeMembers(QStandardItem* class_node, const std::vector<ExplorerMember>& members) {
    for (int group = 0; group < MEMBER_GROUP_COUNT; ++group) {
        // The names still to be placed in this group. Each existing node that matches takes its
        // name off the list, so what is left at the end is exactly what must be added.
        QStringList wanted;
        for (const ExplorerMember& member : members)
            if (member.group == group) wanted.push_back(member.name);
        QStandardItem* group_node = nullptr;
        int group_row = -1;
        // The stored group is one higher than the real one, because a node without the role reads
        // as 0 and would otherwise pass for group 0.
        for (int row = 0; row < class_node->rowCount() && !group_node; ++row)
            if (class_node->child(row)->data(GROUP_ROLE).toInt() == group + 1) {
                group_node = class_node->child(row);
                group_row = row;
            }
        if (wanted.isEmpty()) {
            if (group_node) class_node->removeRow(group_row);
            continue;
        }
        if (!group_node) {
            group_node = NewNode(GROUP_CAPTIONS[group]);
            group_node->setData(group + 1, GROUP_ROLE);
            class_node->appendRow(group_node);
        }
        // Runs from the last row up, since removing a row shifts the ones below it.
        for (int row = group_node->rowCount() - 1; row >= 0; --row) {
            QString caption = group_node->child(row)->text();
            // removeOne both tests and consumes the name: with wanted {A, B} and nodes A and C, A
            // stays and leaves the list, C goes, and B is added below.
            if (!wanted.removeOne(caption)) group_node->removeRow(row);
        }
        for (const QString& name : wanted) group_node->appendRow(NewNode(name));
    }
}

}  // namespace

// Works in two passes: the first walks the existing nodes and drops or updates them, the second
// adds the items that no node stood for. Kept nodes are never recreated, which is what preserves
// their selection. When several items bear the name `select`, the last one met is chosen.
QModelIndex MergeExplorerItems(QStandardItemModel& model, const std::vector<ExplorerItem>& items,
                               const QString& select) {
    std::unordered_map<uint32_t, size_t> by_handle;
    for (size_t i = 0; i < items.size(); ++i) by_handle.emplace(items[i].handle, i);
    std::vector<bool> kept(items.size(), false);
    std::array<QStandardItem*, CATEGORY_COUNT> categories{};
    QStandardItem* root = model.invisibleRootItem();
    QStandardItem* chosen = nullptr;
    // Both loops run backwards so that a removal does not disturb the rows still to be visited.
    for (int row = root->rowCount() - 1; row >= 0; --row) {
        QStandardItem* category_node = root->child(row);
        int category = category_node->data(HANDLE_ROLE).toInt();
        for (int child = category_node->rowCount() - 1; child >= 0; --child) {
            QStandardItem* node = category_node->child(child);
            auto found = by_handle.find(node->data(HANDLE_ROLE).toUInt());
            // The name must match as well as the handle, because the caption and sort key of a
            // kept node are not rewritten. An object renamed under the same handle therefore loses
            // its node here and gets a new one in the second pass.
            bool stays = found != by_handle.end() && category != CATEGORY_EXTERNAL_FUNCTIONS &&
                         items[found->second].category == category && items[found->second].name == node->text();
            if (!stays) {
                category_node->removeRow(child);
                continue;
            }
            kept[found->second] = true;
            // The item class can differ although handle, category and name are the same, so it is
            // written again; ShowSelection passes it on when it asks for the pane.
            node->setData(items[found->second].item_class, CLASS_ROLE);
            if (category == CATEGORY_CLASSES) MergeMembers(node, items[found->second].members);
            if (!select.isEmpty() && node->text() == select) chosen = node;
        }
        // A category may be emptied here and come back below. External functions do this on every
        // merge, as none of their nodes are kept. Removed categories stay null in `categories`,
        // which tells the second pass to make them again.
        if (category_node->rowCount() == 0)
            root->removeRow(row);
        else
            categories[category] = category_node;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (kept[i]) continue;
        const ExplorerItem& item = items[i];
        // A reference to the array slot, so that a category made for this item is found by the
        // later items of the same category.
        QStandardItem*& category_node = categories[item.category];
        if (!category_node) {
            category_node = NewNode(CATEGORY_CAPTIONS[item.category]);
            // On a category node this role holds the category number, on an item node the handle.
            // Readers tell them apart by depth: a category has no parent.
            category_node->setData(item.category, HANDLE_ROLE);
            root->appendRow(category_node);
        }
        QStandardItem* node = NewNode(item.name);
        node->setData(item.handle, HANDLE_ROLE);
        node->setData(item.item_class, CLASS_ROLE);
        category_node->appendRow(node);
        if (item.category == CATEGORY_CLASSES) MergeMembers(node, item.members);
        if (!select.isEmpty() && item.name == select) chosen = node;
    }
    // Sorting on the model reaches every level, so new nodes can simply be appended above.
    model.setSortRole(SORT_ROLE);
    model.sort(0);
    // The index is taken only now, from the item pointer, because removals, additions and the sort
    // all move rows.
    return chosen ? chosen->index() : QModelIndex();
}

// Builds the tree, the read-only text and the embedded editor, then connects them. The order
// matters towards the end: the selection model exists only after setModel, HidePane needs all the
// pane's widgets, and the first refresh comes last, when everything that receives its answer is in
// place.
TAPLExplorer::TAPLExplorer(APLShell* owner_shell, QWidget* owner) : TAPLShellWindow(owner) {
    // The window deletes itself on closing, which is why the callbacks of a fix hold it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    shell = owner_shell;
    Controller = new ExplorerController(shell ? shell->task : nullptr, this);
    connect(Controller, &ExplorerController::ItemsGathered, this, &TAPLExplorer::ApplyItems);
    SetTitle(EXPLORER_CAPTION);
    resize(EXPLORER_WIDTH, EXPLORER_HEIGHT);
    Model = new QStandardItemModel(this);
    TreeViewObjects = new QTreeView;
    TreeViewObjects->setModel(Model);
    TreeViewObjects->setHeaderHidden(true);
    TreeViewObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewObjects->setIndentation(19);
    StatusHdr = new QLabel;
    Contents = new QPlainTextEdit;
    Contents->setReadOnly(true);
    Contents->setLineWrapMode(QPlainTextEdit::NoWrap);
    Contents->setFont(TextWindowFont());
    auto* pane = new QWidget;
    auto* pane_layout = new QVBoxLayout(pane);
    pane_layout->setContentsMargins(0, 0, 0, 0);
    pane_layout->addWidget(StatusHdr);
    pane_layout->addWidget(Contents, 1);
    // The function editor, a part of this window: its File and Edit menus
    // are this window's, its own menu bar goes, and closing it closes the
    // explorer.
    Editor = new TAPLEditWin(pane);
    // Makes the editor an ordinary child widget of the pane instead of a window of its own.
    Editor->setWindowFlags(Qt::Widget);
    // The explorer keeps using the Editor pointer for its whole life, so a close of the editor
    // must not delete it; its parent pane does that.
    Editor->setAttribute(Qt::WA_DeleteOnClose, false);
    Editor->embedded = true;
    Editor->menuBar()->clear();
    Editor->menuBar()->hide();
    Editor->removeAction(Editor->MenuBarKey);
    // The editor's own reaction to the close command is cut first, so that the command closes the
    // explorer alone and not the embedded widget.
    disconnect(Editor->Closewindow, &QAction::triggered, Editor, nullptr);
    connect(Editor->Closewindow, &QAction::triggered, this, &QWidget::close);
    // The keys of the editor's Window menu, not shown, are this window's
    // own; Ctrl+W is the File menu's Close.
    for (QAction* item : Editor->WindowMenu->actions()) item->setShortcut({});
    WindowCloseItem->setShortcut({});
    AddMenu(Editor->FileMenu);
    AddMenu(Editor->EditMenu);
    // While the pane shows something other than the editor, these commands would act on a hidden
    // text, so they are disabled each time the menu opens.
    connect(Editor->FileMenu, &QMenu::aboutToShow, this, [this] {
        if (Editor->isVisibleTo(this)) return;
        for (QAction* item : {Editor->EditFixItem, Editor->InserttextfileItem, Editor->SaveTextFileItem,
                              Editor->PrintWindowItem})
            item->setEnabled(false);
    });
    pane_layout->addWidget(Editor, 1);
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->addWidget(TreeViewObjects);
    Splitter1->addWidget(pane);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({EXPLORER_TREE_WIDTH, EXPLORER_WIDTH - EXPLORER_TREE_WIDTH});
    setCentralWidget(Splitter1);
    WindowKind = KIND_FUNCTION_EDITOR;
    // Setting the current node from code fires this as well; callers that do not want the pane to
    // follow set `building` around the change.
    connect(TreeViewObjects->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) {
                if (!building) ShowSelection(node);
            });
    HidePane();
    if (shell) shell->AddWindow(this);
    RefreshTree();
}

// A message can pass through both switches: SM_FIXED, for example, reaches the editor first and
// then refreshes the tree. Codes without a case in the second switch go on to the base class,
// including those already handed to the editor.
void TAPLExplorer::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    // The editor pane hears what an editor window hears.
    switch (code) {
    case SM_SYNTAX_COLOURS:
    case SM_KEYBOARD_MODE:
    case SM_TEXT_FONT:
    case SM_BUSY:
    case SM_READY:
    case SM_FIXED:
    case SM_BREAKPOINTS_CHANGED: Editor->ShellMessage(code, argument1, argument2); break;
    default: break;
    }
    switch (code) {
    case SM_NAME_CHANGED:
        if (Controller->HasTask()) SetTitle(EXPLORER_CAPTION + QString(" ") + Controller->WorkspaceName());
        // A new workspace: the tree is built again, unless the pane holds
        // changes not yet fixed.
        if (HoldsChanges()) break;
        if (Model->rowCount() > 0) {
            // Guards the clearing, so that no selection change it causes is taken for a choice by
            // the user.
            building = true;
            Model->clear();
            building = false;
            HidePane();
        }
        RefreshTree();
        break;
    // No other node can be picked while the task is executing; SM_READY enables the tree again and
    // catches up with what the execution changed.
    case SM_BUSY: TreeViewObjects->setEnabled(false); break;
    case SM_READY:
        TreeViewObjects->setEnabled(true);
        RefreshTree();
        break;
    case SM_FIXED:
        // A fix in the pane: the object's node under the name it has now.
        if (argument2 == reinterpret_cast<intptr_t>(Editor) && !leaving) SelectAfterRefresh(Editor->objectName);
        RefreshTree();
        break;
    default: TAPLShellWindow::ShellMessage(code, argument1, argument2);
    }
}

// Returns before the tree has changed: the items arrive through ItemsGathered, which runs
// ApplyItems. Code that needs the new tree waits for TreeRefreshed.
void TAPLExplorer::RefreshTree() { Controller->Refresh(); }

// Merges with selection changes muted, then decides once what the pane should show. If a current
// node existed and none is left, the first node is selected; if an object is current and nothing
// is unfixed, it is shown again. Unfixed changes leave the pane alone, so a refresh never raises
// the save question.
void TAPLExplorer::ApplyItems(const std::vector<ExplorerItem>& items) {
    QModelIndex shown = TreeViewObjects->currentIndex();
    building = true;
    QModelIndex chosen = MergeExplorerItems(*Model, items, pendingName);
    // Must be cleared before ShowSelection below, which returns at once while a name is pending.
    // It is cleared even when no node bore the name, so it cannot affect a later merge.
    pendingName.clear();
    if (chosen.isValid()) TreeViewObjects->setCurrentIndex(chosen);
    TreeViewObjects->expandAll();
    building = false;
    QModelIndex now = TreeViewObjects->currentIndex();
    if (!now.isValid() && shown.isValid())
        SelectFirstNode();
    else if (now.isValid() && now.parent().isValid() && !HoldsChanges() && !leaving)
        ShowSelection(now);  // the object may have changed: show it again
    // Raised before the signal, so that a receiver already reads the new count.
    ++refreshCount;
    emit TreeRefreshed();
}

// The first row at the top level is a category, so the pane ends up empty either way. With an
// empty tree there is no node to select and the pane is cleared directly.
void TAPLExplorer::SelectFirstNode() {
    if (Model->rowCount() > 0)
        TreeViewObjects->setCurrentIndex(Model->index(0, 0));
    else
        HidePane();
}

// Drops whatever the editor holds without asking, so callers must have settled unfixed changes
// first. Resetting both change marks keeps the discarded object from raising the save question
// later.
void TAPLExplorer::HidePane() {
    StatusHdr->clear();
    StatusHdr->show();
    Contents->clear();
    Contents->hide();
    Editor->SetModified(false);
    Editor->attributesChanged = false;
    Editor->hide();
    shownName.clear();
}

// Only an editor on display counts. isVisibleTo asks whether it would be seen if the explorer
// were, so the answer holds while the explorer itself is hidden.
bool TAPLExplorer::HoldsChanges() const {
    return Editor->isVisibleTo(this) && (Editor->GetModified() || Editor->attributesChanged);
}

// Returns true when the caller may replace the pane at once. On Yes it returns false and the move
// to `node` is finished by the callback after the fix; on Cancel it returns false with the old
// node selected again.
bool TAPLExplorer::LeavePane(const QModelIndex& node) {
    if (!HoldsChanges()) return true;
    // The name in the edited header comes first, so the question names the object as it would be
    // fixed now; the name it was opened under serves when the header cannot be read.
    QString name = Editor->header.valid() ? Editor->header.name : shownName;
    if (name.isEmpty()) return true;
    if (Editor->InterpreterReady()) {
        int answer = Editor->Ask(WARNING_BOX_TITLE, QString(SEARCH_SAVE_CHANGES).arg(name),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) return true;
        if (answer == QMessageBox::Yes) {
            // From here until the answer, ShowSelection ignores selection changes and refreshes
            // leave the pane as it is.
            leaving = true;
            QPointer<TAPLExplorer> self(this);
            // The fix also refreshes the tree, which can move or remove the target row. A
            // persistent index follows the node, and turns invalid if it is removed; the current
            // node is then used instead.
            QPersistentModelIndex wanted(node);
            Editor->FixInWorkspace([self, wanted](int code) {
                if (!self) return;
                self->leaving = false;
                // A refused fix leaves the text in the pane, so the selection goes back to the
                // object it belongs to.
                if (code != 0) {
                    self->BackToLastShown();
                    return;
                }
                QModelIndex next = wanted.isValid() ? QModelIndex(wanted) : self->TreeViewObjects->currentIndex();
                // The selection is muted and the pane shown by an explicit call, because
                // setCurrentIndex signals nothing when the node is already current.
                self->building = true;
                self->TreeViewObjects->setCurrentIndex(next);
                self->building = false;
                self->ShowSelection(next);
            });
            return false;
        }
    } else if (Editor->Ask(WARNING_BOX_TITLE, QString(EXPLORER_NOT_SAVED_BUSY).arg(name),
                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
        // While APL executes nothing can be fixed, so the only choice is to abandon the changes or
        // stay.
        return true;
    }
    // The tree has already moved to the new node by the time the question is asked, so staying
    // means moving it back.
    BackToLastShown();
    return false;
}

void TAPLExplorer::BackToLastShown() {
    // Without the guard, going back would run ShowSelection and ask about the same changes again.
    building = true;
    if (lastShown.isValid()) TreeViewObjects->setCurrentIndex(lastShown);
    building = false;
}

void TAPLExplorer::ShowFunction(const EditorLoad& load) {
    // The object may be gone or have no definition by the time the answer comes; the pane is then
    // emptied.
    if (load.kind == DEFINITION_KIND_NONE || load.text.isEmpty()) {
        HidePane();
        return;
    }
    // The same definition stays as it is, with its caret and scrolling.
    bool same = Editor->isVisibleTo(this) && Editor->objectName == load.name &&
                Editor->Contents->toPlainText() == load.text;
    // OpenObject is called only for a different definition. Refreshes after each return to the
    // prompt come this way too, and would otherwise reset the caret every time.
    if (!same && Editor->OpenObject(load, EDIT_FUNCTION, shell) != EDIT_OPENED) {
        HidePane();
        return;
    }
    shownName = load.name;
    StatusHdr->clear();
    StatusHdr->hide();
    Contents->clear();
    Contents->hide();
    Editor->show();
}

// A fix takes time, so Yes refuses this close and closes again from the callback once the fix has
// succeeded; after a refusal the window stays open with its text. No, or agreeing to abandon the
// changes, goes on to the base class.
void TAPLExplorer::closeEvent(QCloseEvent* event) {
    // The end of the session (which has taken the window from its shell)
    // closes at once.
    if (shell && HoldsChanges()) {
        if (Editor->InterpreterReady()) {
            int answer = Editor->Ask(WARNING_BOX_TITLE, QString(CLOSE_SAVE_QUESTION).arg(Editor->objectName),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel) {
                event->ignore();
                return;
            }
            if (answer == QMessageBox::Yes) {
                event->ignore();
                QPointer<TAPLExplorer> self(this);
                // The window may be gone when the answer arrives, hence the check of `self` before
                // the code.
                Editor->FixInWorkspace([self](int code) {
                    if (self && code == 0) self->close();
                });
                return;
            }
        } else if (Editor->Ask(WARNING_BOX_TITLE, QString(EXPLORER_NOT_SAVED_BUSY).arg(Editor->objectName),
                               QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            event->ignore();
            return;
        }
    }
    TAPLShellWindow::closeEvent(event);
}

// Replaces the editor with read-only text. As with HidePane, unfixed changes must have been
// settled before.
void TAPLExplorer::ShowText(const QString& status, const QString& heading, const QString& body) {
    Editor->SetModified(false);
    Editor->hide();
    shownName.clear();
    StatusHdr->show();
    StatusHdr->setText(status);
    Contents->clear();
    QTextCursor cursor(Contents->document());
    QTextCharFormat blue, plain;
    blue.setForeground(QColor(0, 0, 255));
    plain.setForeground(QColor(0, 0, 0));
    if (!heading.isEmpty()) {
        cursor.insertText(heading, blue);
        // The line break belongs between the two parts only: a heading without a body ends without
        // an empty line.
        if (!body.isEmpty()) cursor.insertText("\n", plain);
    }
    cursor.insertText(body, plain);
    // Puts the caret at the top, so a long text is shown from its beginning.
    Contents->moveCursor(QTextCursor::Start);
    Contents->show();
}

// Routes a node by its depth: category, then item, then member group, then member. Contents come
// from the worker, so each request carries a test that drops the answer if another node has become
// current. PaneShown follows once the pane is settled, at once for nodes that show nothing and
// after the answer for the others.
void TAPLExplorer::ShowSelection(const QModelIndex& node) {
    // A fix made here is on its way: its refresh selects the node.
    if (!pendingName.isEmpty() || leaving) return;
    if (!LeavePane(node)) return;
    // Recorded only after LeavePane agreed, so that on Cancel it still points at the node whose
    // object is in the pane.
    lastShown = node;
    // Categories have no parent; they show nothing.
    if (!node.isValid() || !node.parent().isValid() || !Controller->HasTask()) {
        HidePane();
        emit PaneShown();
        return;
    }
    // A class's member group shows nothing; a member has its own pane.
    if (node.parent().parent().isValid()) {
        // Having children is enough to tell a group from a member, because MergeMembers removes
        // groups that are empty.
        if (!Model->hasChildren(node)) {
            ShowMember(node);
            return;
        }
        HidePane();
        emit PaneShown();
        return;
    }
    int category = node.parent().data(HANDLE_ROLE).toInt();
    uint32_t handle = node.data(HANDLE_ROLE).toUInt();
    int item_class = node.data(CLASS_ROLE).toInt();
    QString name = node.data(Qt::DisplayRole).toString();
    // A merge may move rows before the answer comes; the persistent index keeps pointing at the
    // same node, where a plain one could not be relied on.
    QPersistentModelIndex asked(node);
    // A later selection has its own answer coming.
    auto current = [this, asked] { return asked == TreeViewObjects->currentIndex(); };
    if (category == CATEGORY_CLASSES) {
        Controller->AskClassSummary(name, [this, current](const std::vector<SummaryPiece>& pieces) {
            if (!current()) return;
            if (pieces.empty())
                HidePane();
            else
                ShowClassSummary(STATUS_CLASS, pieces);
            emit PaneShown();
        });
        return;
    }
    // Only these two categories open in the editor. Their locked counterparts are categories of
    // their own and fall through to the described items below.
    if (category == CATEGORY_FUNCTIONS || category == CATEGORY_OPERATORS) {
        Controller->AskDefinition(name, [this, current](const EditorLoad& load) {
            if (!current()) return;
            ShowFunction(load);
            emit PaneShown();
        });
        return;
    }
    Controller->AskItemPane(category, item_class, handle, name, [this, current](const PaneText& pane) {
        if (!current()) return;
        ShowPane(pane);
        emit PaneShown();
    });
}

void TAPLExplorer::ShowPane(const PaneText& pane) {
    if (pane.shown)
        ShowText(pane.status, pane.heading, pane.body);
    else
        HidePane();
}

// Like ShowText, but each piece brings its own colour.
void TAPLExplorer::ShowClassSummary(const QString& status, const std::vector<SummaryPiece>& pieces) {
    Editor->SetModified(false);
    Editor->hide();
    shownName.clear();
    StatusHdr->show();
    StatusHdr->setText(status);
    // Holds back repainting while the pieces go in one by one; it must be switched on again below
    // or the pane would stay stale.
    Contents->setUpdatesEnabled(false);
    Contents->clear();
    QTextCursor cursor(Contents->document());
    for (const SummaryPiece& piece : pieces) {
        QTextCharFormat format;
        format.setForeground(SummaryColourValue(piece.colour));
        QString text = piece.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cursor.insertText(text, format);
    }
    Contents->moveCursor(QTextCursor::Start);
    Contents->setUpdatesEnabled(true);
    Contents->show();
}

// The class is two levels up, above the member's group. Methods and constructors are asked for by
// their full name: member Deposit of class Account becomes "Account.Deposit". Properties and
// external methods get a description instead.
void TAPLExplorer::ShowMember(const QModelIndex& node) {
    // Undoes the offset of one that MergeMembers adds when it stores the group.
    int group = node.parent().data(GROUP_ROLE).toInt() - 1;
    QString member = node.data(Qt::DisplayRole).toString();
    QString class_name = node.parent().parent().data(Qt::DisplayRole).toString();
    QPersistentModelIndex asked(node);
    auto current = [this, asked] { return asked == TreeViewObjects->currentIndex(); };
    if (group == MEMBER_GROUP_METHODS || group == MEMBER_GROUP_CONSTRUCTOR) {
        Controller->AskDefinition(class_name + u'.' + member, [this, current](const EditorLoad& load) {
            if (!current()) return;
            ShowFunction(load);
            emit PaneShown();
        });
        return;
    }
    Controller->AskMemberPane(group, class_name, member, [this, current](const PaneText& pane) {
        if (!current()) return;
        ShowPane(pane);
        emit PaneShown();
    });
}

// Keeps to one explorer per shell by searching the shell's window list before making a new one.
// Gives null only when there is no shell.
TAPLExplorer* ShowExplorer(APLShell* shell, QWidget* owner) {
    if (!shell) return nullptr;
    for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
        if (auto* explorer = qobject_cast<TAPLExplorer*>(w)) {
            // Restored first, since show and raise alone do not bring a minimized window back to
            // its normal size.
            if (explorer->isMinimized()) explorer->showNormal();
            explorer->show();
            explorer->raise();
            explorer->activateWindow();
            return explorer;
        }
    }
    auto* explorer = new TAPLExplorer(shell, owner);
    explorer->show();
    explorer->SelectFirstNode();
    return explorer;
}

}  // namespace kovawin
