// The instance editor window.
#include "frontend/tools/instance_edit.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>

#include "common/error_codes.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/classeditwin.h"
#include "frontend/session/editorwin.h"

namespace kovawin {

namespace {

// Also stands in for the tree's width in FillMemberTree while the splitter is not visible yet.
constexpr int TREE_WIDTH = 105;
constexpr int TREE_INDENT = 19;
// Room beside the tree's widest row.
constexpr int TREE_MARGIN = 8;
constexpr int SPLITTER_WIDTH = 3;
// The tree of an instance is pale yellow.
constexpr QRgb INSTANCE_TREE_COLOUR = qRgb(255, 255, 224);

}  // namespace

// Moves the array editor built by the base class into the right half of a splitter.
// takeCentralWidget releases that widget first; setCentralWidget would otherwise delete it along
// with the old layout. The empty page is added to the stack first, so it is the one showing until
// a property is loaded.
TAPLInstanceEditWin::TAPLInstanceEditWin(QWidget* owner) : TAPLGeneralEditWin(owner) {
    EditingInstance = true;
    memberSide_ = takeCentralWidget();
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(SPLITTER_WIDTH);
    Splitter1->setChildrenCollapsible(false);
    Members = new ClassMemberModel(this);
    TreeViewObjects = new QTreeView(Splitter1);
    TreeViewObjects->setModel(Members);
    TreeViewObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewObjects->setHeaderHidden(true);
    TreeViewObjects->setIndentation(TREE_INDENT);
    TreeViewObjects->setFont(TextWindowFont());
    QPalette pale = TreeViewObjects->palette();
    pale.setColor(QPalette::Base, QColor(INSTANCE_TREE_COLOUR));
    TreeViewObjects->setPalette(pale);
    sides_ = new QStackedWidget(Splitter1);
    emptySide_ = new QPlainTextEdit(sides_);
    emptySide_->setReadOnly(true);
    sides_->addWidget(emptySide_);
    sides_->addWidget(memberSide_);
    Splitter1->addWidget(TreeViewObjects);
    Splitter1->addWidget(sides_);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TREE_WIDTH, width() - TREE_WIDTH});
    setCentralWidget(Splitter1);
    EditFixItem->setText("&Save in Instance");
    // After the editor's own File-menu handler: nothing to save while no
    // property is shown.
    connect(FileMenu, &QMenu::aboutToShow, this, [this] {
        if (CurrentMember.isEmpty()) EditFixItem->setEnabled(false);
    });
    // Needs the model to be set already, because setModel gives the view a new selection model and
    // this connection would stay with the old one.
    connect(TreeViewObjects->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) {
                if (!SuppressTreeChange) ShowSelectedMember(node);
            });
    StatusHdr->clear();
}

// Checks the class before anything else is stored or listed, so a refused load leaves the tree
// empty and the handle unset.
int TAPLInstanceEditWin::OpenInstance(const QString& title, const ClassLoad& load, APLShell* owner, int handle) {
    shell = owner;
    EditedClassName = load.name.left(EDIT_NAME_LIMIT);
    if (load.nameClass != NAME_CLASS_CLASS) {
        AskEditorBox(this, ERROR_BOX_TITLE, QString(CLASS_NOT_A_CLASS).arg(EditedClassName), QMessageBox::Ok);
        return ERR_DOMAIN;
    }
    InstanceHandle = handle;
    classLoad = load;
    FillMemberTree();
    // Making the first row current reaches ShowSelectedMember through currentChanged. An empty
    // tree sends no such signal, so the call is made directly; without it the window would never
    // settle.
    if (QModelIndex first = Members->index(0, 0); first.isValid()) TreeViewObjects->setCurrentIndex(first);
    else ShowSelectedMember({});
    SetTitle(QString(INSTANCE_TITLE_FORMAT).arg(title, EditedClassName));
    return EDIT_OPENED;
}

QModelIndex TAPLInstanceEditWin::FindMemberNode(const QString& name) const { return Members->Member(name); }

// Rebuilds the tree from classLoad with the selection handler muted, then leaves no row current,
// so that choosing the first row afterwards counts as a change.
void TAPLInstanceEditWin::FillMemberTree() {
    const bool kept = std::exchange(SuppressTreeChange, true);
    CurrentNode = QModelIndex();
    // Every property the instance can be given a value of, its class's own
    // and inherited ones alike; a read-only one is not listed.
    std::vector<std::pair<QString, QString>> members;
    std::set<QString> listed;
    for (const MemberRow& row : classLoad.rows) {
        // The name is recorded last, so a row skipped for its kind or for being read-only does not
        // block a later writable row of the same name. Among writable duplicates the first wins.
        if (row.kind != MEMBER_KIND_PROPERTY || row.readOnly || !listed.insert(row.name).second) continue;
        members.emplace_back(row.flags & MEMBER_SHARED ? GROUP_CLASSWIDE_PROPERTIES : GROUP_INSTANCE_PROPERTIES,
                             row.name);
    }
    Members->Fill(members);
    TreeViewObjects->expandAll();
    TreeViewObjects->setCurrentIndex({});
    SuppressTreeChange = kept;
    // The tree and the window widen to show the group captions whole.
    TreeViewObjects->resizeColumnToContents(0);
    // With a column of 150 and a frame of 1, need is 150 + 2 + 8 = 160. A tree of 105 then widens
    // the window by 55, and the right side keeps its width.
    int need = TreeViewObjects->columnWidth(0) + 2 * TreeViewObjects->frameWidth() + TREE_MARGIN;
    int tree = Splitter1->isVisible() ? Splitter1->sizes().value(0) : TREE_WIDTH;
    if (tree < need) {
        resize(width() + need - tree, height());
        Splitter1->setSizes({need, width() - need});
    }
}

// Moves the tree's current row without starting another member change. The old flag is put back
// rather than cleared, so a call made while the handler is already muted leaves it muted.
void TAPLInstanceEditWin::SelectSilently(const QModelIndex& node) {
    const bool kept = std::exchange(SuppressTreeChange, true);
    TreeViewObjects->setCurrentIndex(node);
    SuppressTreeChange = kept;
}

// Every change of the tree's row passes through here. The property shown is left only once its
// edits are stored and, if changed, saved or given up; a refused edit, Cancel or a failed save
// puts the tree back on CurrentNode and keeps the edits.
void TAPLInstanceEditWin::ShowSelectedMember(const QModelIndex& chosen) {
    // The node is found again after a fix: the tree may change meanwhile.
    const QPersistentModelIndex node = chosen;
    if (!CurrentMember.isEmpty()) {
        // Done before arrayChanged is tested, so that a cell edit still open is taken in before
        // the question is decided.
        if (!Grid->CommitPendingEdit()) {
            SelectSilently(CurrentNode);
            return;
        }
        StoreTextIntoEditArray();
    }
    if (!CurrentMember.isEmpty() && arrayChanged) {
        // Drops the class from the name: "Account.Balance" asks about "Balance".
        const QString member = CurrentMember.mid(CurrentMember.indexOf(u'.') + 1);
        int answer = AskEditorBox(this, WARNING_BOX_TITLE, QString(ARRAY_CLOSE_SAVE_QUESTION).arg(member),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            SelectSilently(CurrentNode);
            return;
        }
        if (answer == QMessageBox::Yes) {
            // The window may be gone by the time the save reports back; the pointer is then null
            // and the callback does nothing. The new member is shown only from the callback, after
            // the save succeeded.
            QPointer<TAPLInstanceEditWin> self(this);
            FixInWorkspace([self, node](int code) {
                if (!self) return;
                if (code != 0) {
                    self->SelectSilently(self->CurrentNode);
                    return;
                }
                self->ShowMember(node);
            });
            return;
        }
    }
    ShowMember(node);
}

// Starts showing a node. A group is settled at once, a property only when its value arrives; until
// then the right side keeps what it had.
void TAPLInstanceEditWin::ShowMember(const QModelIndex& node) {
    settled_ = false;
    CurrentNode = node;
    if (!ClassMemberModel::IsMember(node)) {
        ShowEmptySide();
        return;
    }
    // Set before the value is requested, as it also identifies the request: if B is chosen while A
    // is still being read, A's answer no longer matches and is dropped.
    CurrentMember = EditedClassName + u'.' + node.data().toString();
    const QString member = CurrentMember;
    Controller->ReadInstanceMember(node.data().toString(), InstanceHandle,
                                   [this, member](const std::optional<ArrayCopy>& value) {
                                       // A later choice wins.
                                       if (CurrentMember == member) LoadMember(member, value);
                                   });
}

// Undo steps and the changed mark belong to the previous property, so both are cleared before the
// new value opens. A value that cannot be opened falls back to the empty side.
void TAPLInstanceEditWin::LoadMember(const QString& member, const std::optional<ArrayCopy>& value) {
    UndoList.FreeUndoList();
    SetArrayChanged(false);
    sides_->setCurrentWidget(memberSide_);
    if (OpenArray(member, value, indexOrigin, shell) != EDIT_OPENED) {
        ShowEmptySide();
        return;
    }
    SummaryShown = false;
    EditFixItem->setEnabled(true);
    settled_ = true;
}

// Clearing CurrentMember does more than blank the name: it keeps Save disabled when the File menu
// opens, lets ShowSelectedMember skip the save question, and makes a late answer for an earlier
// property miss its match.
void TAPLInstanceEditWin::ShowEmptySide() {
    CurrentMember.clear();
    objectName.clear();
    UndoList.FreeUndoList();
    SetArrayChanged(false);
    sides_->setCurrentWidget(emptySide_);
    StatusHdr->clear();
    EditFixItem->setEnabled(false);
    SummaryShown = true;
    settled_ = true;
}

}  // namespace kovawin
