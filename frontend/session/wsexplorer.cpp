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
constexpr std::array<const char*, 15> LOCKED_KINDS = {
    "Locked niladic function", "Locked monadic function", "Locked dyadic function", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "Locked monadic operator", "Locked monadic operator",
    "Locked dyadic operator", "Locked dyadic operator"};

bool IsFunctionClass(int c) { return c >= 0 && c <= 2; }
bool IsOperatorClass(int c) { return c >= 11 && c <= 14; }

QStandardItem* NewNode(const QString& caption) {
    auto* node = new QStandardItem(caption);
    node->setEditable(false);
    node->setData(caption.toCaseFolded() + QChar(0) + caption, SORT_ROLE);
    return node;
}

// What the pane shows for an item: the status, a heading line and a body.
struct PaneText {
    QString status;
    QString heading;
    QString body;
    bool shown = false;
};

// On the worker: the pane's text for an item node.
PaneText PaneFor(TaskQueries& task, int category, int item_class, uint32_t handle, const QString& name) {
    PaneText pane;
    std::string host = HostNameOf(name);
    switch (category) {
    case CATEGORY_VARIABLES: {
        std::optional<ValueDescription> value = task.describe_value(host.c_str(), true);
        if (!value) return pane;
        pane.status = STATUS_VARIABLE;
        pane.heading = name + ": " + UnicodeOfHost(value->kind);
        pane.body = UnicodeOfHost(value->size) + "\n" + UnicodeOfHost(value->preview);
        break;
    }
    case CATEGORY_EXTERNAL_FUNCTIONS: {
        std::optional<std::string> text = task.get_item_text(handle);
        pane.status = STATUS_EXTERNAL;
        pane.heading = name;
        pane.body = text ? UnicodeOfHost(*text) : QString();
        break;
    }
    case CATEGORY_FUNCTIONS_LOCKED:
    case CATEGORY_OPERATORS_LOCKED: {
        if (handle == 0) return pane;
        pane.status = STATUS_LOCKED;
        bool known = item_class >= 0 && size_t(item_class) < LOCKED_KINDS.size() && LOCKED_KINDS[item_class];
        pane.heading = name + ": " + (known ? LOCKED_KINDS[item_class] : "");
        break;
    }
    default: return pane;
    }
    pane.shown = true;
    return pane;
}

// On the worker: the class's own members, those of its member table that
// come before the first row of another defining class.
std::vector<ExplorerMember> ClassMembers(TaskQueries& task, uint32_t handle, const QString& name) {
    std::vector<ExplorerMember> members;
    std::optional<ArrayCopy> table = task.get_value_by_index(handle);
    if (!table) return members;
    for (const MemberRow& row : MemberTableOfRecord(*table)) {
        if (row.className != name) break;
        bool external = false;
        if (row.kind == MEMBER_KIND_METHOD) {
            TaskResult<DefinitionInfo> info = task.get_definition_info(HostNameOf(name + u'.' + row.name).c_str(), false);
            external = info.ok() && (info.value.function_flags & DEFINITION_FLAG_EXTERNAL);
        }
        int group = MemberGroupOf(row.kind, external);
        if (group >= 0) members.push_back({row.name, group});
    }
    return members;
}

// The class node's member groups made to hold exactly `members`: member
// nodes still listed stay, others go, new ones are added; a group left
// empty goes.
void MergeMembers(QStandardItem* class_node, const std::vector<ExplorerMember>& members) {
    for (int group = 0; group < MEMBER_GROUP_COUNT; ++group) {
        QStringList wanted;
        for (const ExplorerMember& member : members)
            if (member.group == group) wanted.push_back(member.name);
        QStandardItem* group_node = nullptr;
        int group_row = -1;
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
        for (int row = group_node->rowCount() - 1; row >= 0; --row) {
            QString caption = group_node->child(row)->text();
            if (!wanted.removeOne(caption)) group_node->removeRow(row);
        }
        for (const QString& name : wanted) group_node->appendRow(NewNode(name));
    }
}

}  // namespace

int MemberGroupOf(int kind, bool external) {
    switch (kind) {
    case MEMBER_KIND_PROPERTY: return MEMBER_GROUP_PROPERTIES;
    case MEMBER_KIND_METHOD: return external ? MEMBER_GROUP_EXTERNAL_METHODS : MEMBER_GROUP_METHODS;
    case MEMBER_KIND_OPERATOR: return MEMBER_GROUP_METHODS;
    case MEMBER_KIND_CONSTRUCTOR: return MEMBER_GROUP_CONSTRUCTOR;
    default: return -1;
    }
}

int ItemCategory(int item_class, int flags) {
    if (IsFunctionClass(item_class)) {
        if (flags & ITEM_FLAG_EXTERNAL) return CATEGORY_EXTERNAL_FUNCTIONS;
        return (flags & ITEM_FLAG_LOCKED) ? CATEGORY_FUNCTIONS_LOCKED : CATEGORY_FUNCTIONS;
    }
    if (IsOperatorClass(item_class)) return (flags & ITEM_FLAG_LOCKED) ? CATEGORY_OPERATORS_LOCKED : CATEGORY_OPERATORS;
    switch (item_class) {
    case ITEM_CLASS_VARIABLE: return CATEGORY_VARIABLES;
    case ITEM_CLASS_SHARED_VARIABLE: return CATEGORY_SHARED_VARIABLES;
    case ITEM_CLASS_GROUP: return CATEGORY_GROUPS;
    case ITEM_CLASS_CLASS: return CATEGORY_CLASSES;
    default: return -1;
    }
}

std::vector<ExplorerItem> GatherExplorerItems(TaskQueries& task) {
    std::vector<ExplorerItem> items;
    ForEachWorkspaceItem(task, [&task, &items](uint32_t handle) {
        int item_class = task.get_item_class(handle) & ITEM_CLASS_MASK;
        bool flagged = IsFunctionClass(item_class) || IsOperatorClass(item_class);
        int category = ItemCategory(item_class, flagged ? task.get_item_flags(handle) : 0);
        if (category >= 0) items.push_back({handle, UnicodeOfApl(task.get_item_name(handle)), item_class, category});
    });
    task.nop();
    // The member tables are asked for once the iteration is over.
    for (ExplorerItem& item : items)
        if (item.category == CATEGORY_CLASSES) item.members = ClassMembers(task, item.handle, item.name);
    return items;
}

QModelIndex MergeExplorerItems(QStandardItemModel& model, const std::vector<ExplorerItem>& items,
                               const QString& select) {
    std::unordered_map<uint32_t, size_t> by_handle;
    for (size_t i = 0; i < items.size(); ++i) by_handle.emplace(items[i].handle, i);
    std::vector<bool> kept(items.size(), false);
    std::array<QStandardItem*, CATEGORY_COUNT> categories{};
    QStandardItem* root = model.invisibleRootItem();
    QStandardItem* chosen = nullptr;
    for (int row = root->rowCount() - 1; row >= 0; --row) {
        QStandardItem* category_node = root->child(row);
        int category = category_node->data(HANDLE_ROLE).toInt();
        for (int child = category_node->rowCount() - 1; child >= 0; --child) {
            QStandardItem* node = category_node->child(child);
            auto found = by_handle.find(node->data(HANDLE_ROLE).toUInt());
            bool stays = found != by_handle.end() && category != CATEGORY_EXTERNAL_FUNCTIONS &&
                         items[found->second].category == category && items[found->second].name == node->text();
            if (!stays) {
                category_node->removeRow(child);
                continue;
            }
            kept[found->second] = true;
            node->setData(items[found->second].item_class, CLASS_ROLE);
            if (category == CATEGORY_CLASSES) MergeMembers(node, items[found->second].members);
            if (!select.isEmpty() && node->text() == select) chosen = node;
        }
        if (category_node->rowCount() == 0)
            root->removeRow(row);
        else
            categories[category] = category_node;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (kept[i]) continue;
        const ExplorerItem& item = items[i];
        QStandardItem*& category_node = categories[item.category];
        if (!category_node) {
            category_node = NewNode(CATEGORY_CAPTIONS[item.category]);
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
    model.setSortRole(SORT_ROLE);
    model.sort(0);
    return chosen ? chosen->index() : QModelIndex();
}

TAPLExplorer::TAPLExplorer(APLShell* owner_shell, QWidget* owner) : TAPLShellWindow(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    shell = owner_shell;
    task = shell ? shell->task : nullptr;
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
    Editor->setWindowFlags(Qt::Widget);
    Editor->setAttribute(Qt::WA_DeleteOnClose, false);
    Editor->embedded = true;
    Editor->menuBar()->clear();
    Editor->menuBar()->hide();
    Editor->removeAction(Editor->MenuBarKey);
    disconnect(Editor->Closewindow, &QAction::triggered, Editor, nullptr);
    connect(Editor->Closewindow, &QAction::triggered, this, &QWidget::close);
    AddMenu(Editor->FileMenu);
    AddMenu(Editor->EditMenu);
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
    connect(TreeViewObjects->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) {
                if (!building) ShowSelection(node);
            });
    HidePane();
    if (shell) shell->AddWindow(this);
    RefreshTree();
}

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
        if (task) SetTitle(EXPLORER_CAPTION + QString(" ") + UnicodeOfHost(task->get_workspace_name()));
        // A new workspace: the tree is built again, unless the pane holds
        // changes not yet fixed.
        if (HoldsChanges()) break;
        if (Model->rowCount() > 0) {
            building = true;
            Model->clear();
            building = false;
            HidePane();
        }
        RefreshTree();
        break;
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

void TAPLExplorer::RefreshTree() {
    if (!task) return;
    // One gathering at a time: messages that arrive meanwhile ask for one
    // more when it is back, so a burst of them costs two.
    if (refreshing) {
        refreshAgain = true;
        return;
    }
    refreshing = true;
    QPointer<TAPLExplorer> self(this);
    APLTask* t = task;
    t->PostErrand([self, t] {
        auto items = GatherExplorerItems(*t);
        PostToGuiThread([self, items = std::move(items)] {
            if (self) self->ApplyItems(items);
        });
    });
}

void TAPLExplorer::ApplyItems(const std::vector<ExplorerItem>& items) {
    refreshing = false;
    QModelIndex shown = TreeViewObjects->currentIndex();
    building = true;
    QModelIndex chosen = MergeExplorerItems(*Model, items, pendingName);
    pendingName.clear();
    if (chosen.isValid()) TreeViewObjects->setCurrentIndex(chosen);
    TreeViewObjects->expandAll();
    building = false;
    QModelIndex now = TreeViewObjects->currentIndex();
    if (!now.isValid() && shown.isValid())
        SelectFirstNode();
    else if (now.isValid() && now.parent().isValid() && !HoldsChanges() && !leaving)
        ShowSelection(now);  // the object may have changed: show it again
    ++refreshCount;
    emit TreeRefreshed();
    if (refreshAgain) {
        refreshAgain = false;
        RefreshTree();
    }
}

void TAPLExplorer::SelectFirstNode() {
    if (Model->rowCount() > 0)
        TreeViewObjects->setCurrentIndex(Model->index(0, 0));
    else
        HidePane();
}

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

bool TAPLExplorer::HoldsChanges() const {
    return Editor->isVisibleTo(this) && (Editor->GetModified() || Editor->attributesChanged);
}

bool TAPLExplorer::LeavePane(const QModelIndex& node) {
    if (!HoldsChanges()) return true;
    QString name = Editor->header.valid() ? Editor->header.name : shownName;
    if (name.isEmpty()) return true;
    if (Editor->InterpreterReady()) {
        int answer = Editor->Ask(WARNING_BOX_TITLE, QString(SEARCH_SAVE_CHANGES).arg(name),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) return true;
        if (answer == QMessageBox::Yes) {
            leaving = true;
            QPointer<TAPLExplorer> self(this);
            QPersistentModelIndex wanted(node);
            Editor->FixInWorkspace([self, wanted](int code) {
                if (!self) return;
                self->leaving = false;
                if (code != 0) {
                    self->BackToLastShown();
                    return;
                }
                QModelIndex next = wanted.isValid() ? QModelIndex(wanted) : self->TreeViewObjects->currentIndex();
                self->building = true;
                self->TreeViewObjects->setCurrentIndex(next);
                self->building = false;
                self->ShowSelection(next);
            });
            return false;
        }
    } else if (Editor->Ask(WARNING_BOX_TITLE, QString(EXPLORER_NOT_SAVED_BUSY).arg(name),
                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
        return true;
    }
    BackToLastShown();
    return false;
}

void TAPLExplorer::BackToLastShown() {
    building = true;
    if (lastShown.isValid()) TreeViewObjects->setCurrentIndex(lastShown);
    building = false;
}

void TAPLExplorer::ShowFunction(const EditorLoad& load) {
    if (load.kind == DEFINITION_KIND_NONE || load.text.isEmpty()) {
        HidePane();
        return;
    }
    // The same definition stays as it is, with its caret and scrolling.
    bool same = Editor->isVisibleTo(this) && Editor->objectName == load.name &&
                Editor->Contents->toPlainText() == load.text;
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
        if (!body.isEmpty()) cursor.insertText("\n", plain);
    }
    cursor.insertText(body, plain);
    Contents->moveCursor(QTextCursor::Start);
    Contents->show();
}

void TAPLExplorer::ShowSelection(const QModelIndex& node) {
    // A fix made here is on its way: its refresh selects the node.
    if (!pendingName.isEmpty() || leaving) return;
    if (!LeavePane(node)) return;
    lastShown = node;
    // Categories have no parent; they show nothing.
    if (!node.isValid() || !node.parent().isValid() || !task) {
        HidePane();
        emit PaneShown();
        return;
    }
    // A class's member group shows nothing; a member has its own pane.
    if (node.parent().parent().isValid()) {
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
    QPointer<TAPLExplorer> self(this);
    APLTask* t = task;
    QPersistentModelIndex asked(node);
    if (category == CATEGORY_CLASSES) {
        t->PostErrand([self, t, asked, name] {
            std::vector<SummaryPiece> pieces = ClassSummaryPieces(LoadClass(*t, name));
            PostToGuiThread([self, asked, pieces] {
                if (!self || asked != self->TreeViewObjects->currentIndex()) return;
                if (pieces.empty())
                    self->HidePane();
                else
                    self->ShowClassSummary(STATUS_CLASS, pieces);
                emit self->PaneShown();
            });
        });
        return;
    }
    if (category == CATEGORY_FUNCTIONS || category == CATEGORY_OPERATORS) {
        t->PostErrand([self, t, asked, name] {
            EditorLoad load = LoadEditorObject(*t, name);
            PostToGuiThread([self, asked, load] {
                if (!self || asked != self->TreeViewObjects->currentIndex()) return;
                self->ShowFunction(load);
                emit self->PaneShown();
            });
        });
        return;
    }
    t->PostErrand([=] {
        PaneText pane = PaneFor(*t, category, item_class, handle, name);
        PostToGuiThread([self, asked, pane] {
            if (!self) return;
            // A later selection has its own answer coming.
            if (asked != self->TreeViewObjects->currentIndex()) return;
            if (pane.shown)
                self->ShowText(pane.status, pane.heading, pane.body);
            else
                self->HidePane();
            emit self->PaneShown();
        });
    });
}

void TAPLExplorer::ShowClassSummary(const QString& status, const std::vector<SummaryPiece>& pieces) {
    Editor->SetModified(false);
    Editor->hide();
    shownName.clear();
    StatusHdr->show();
    StatusHdr->setText(status);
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

void TAPLExplorer::ShowMember(const QModelIndex& node) {
    int group = node.parent().data(GROUP_ROLE).toInt() - 1;
    QString member = node.data(Qt::DisplayRole).toString();
    QString class_name = node.parent().parent().data(Qt::DisplayRole).toString();
    QString dotted = class_name + u'.' + member;
    QPointer<TAPLExplorer> self(this);
    APLTask* t = task;
    QPersistentModelIndex asked(node);
    auto shown = [self, asked](auto show) {
        PostToGuiThread([self, asked, show] {
            if (!self || asked != self->TreeViewObjects->currentIndex()) return;
            show(*self);
            emit self->PaneShown();
        });
    };
    switch (group) {
    case MEMBER_GROUP_METHODS:
    case MEMBER_GROUP_CONSTRUCTOR:
        t->PostErrand([t, dotted, shown] {
            EditorLoad load = LoadEditorObject(*t, dotted);
            shown([load](TAPLExplorer& x) { x.ShowFunction(load); });
        });
        break;
    case MEMBER_GROUP_EXTERNAL_METHODS:
        // The description is the definition's text after its first ⍝.
        t->PostErrand([t, member, dotted, shown] {
            DefinitionText text = t->lookup_name(HostNameOf(dotted).c_str(), false);
            QString body = EXTERNAL_METHOD_TEXT;
            if (text.kind != DEFINITION_KIND_NONE) {
                size_t first = text.text.find(char(APL_LAMP));
                std::string rest = first == std::string::npos ? std::string() : text.text.substr(first + 1);
                body = UnicodeOfApl(rest).left(EXTERNAL_METHOD_TEXT_LIMIT);
            }
            shown([member, body](TAPLExplorer& x) { x.ShowText(STATUS_EXTERNAL, member, body); });
        });
        break;
    default:
        t->PostErrand([t, class_name, member, dotted, shown] {
            std::optional<MemberValue> value =
                t->get_member_value(HostNameOf(class_name).c_str(), HostNameOf(member).c_str());
            if (!value || value->value.empty()) {
                shown([member](TAPLExplorer& x) { x.ShowText(STATUS_PROPERTY, member + ": ", NO_DEFAULT_VALUE); });
                return;
            }
            std::optional<ValueDescription> d = t->describe_value(HostNameOf(dotted).c_str(), true);
            QString heading = member + ": " + (d ? UnicodeOfHost(d->kind) : QString());
            QString body = d ? UnicodeOfHost(d->size) + "\n" + UnicodeOfHost(d->preview) : QString();
            shown([heading, body](TAPLExplorer& x) { x.ShowText(STATUS_VARIABLE, heading, body); });
        });
        break;
    }
}

TAPLExplorer* ShowExplorer(APLShell* shell, QWidget* owner) {
    if (!shell) return nullptr;
    for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
        if (auto* explorer = qobject_cast<TAPLExplorer*>(w)) {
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
