// The class editor window.
#include "frontend/session/classeditwin.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

#include "common/error_codes.h"
#include "frontend/core/array_values.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/print_lock.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/editdialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/tool_windows.h"

namespace kovawin {

// Shows a class as a member tree beside the editor pane and keeps the two in step with the
// workspace. A selection passes through ShowSelectedMember, which settles unsaved edits, to
// ShowMember, which picks the display: an editable member, a property's value, an external method
// or the class summary. SummaryShown, ExternalShown and PropertyValueShown record which one is up,
// and fixing, menus and messages branch on them. Member loads come back in callbacks that check
// CurrentMember, so a late answer cannot overwrite a later choice. ClassChanged reloads the class
// after fixes and ready messages.
std::function<int(QDialog&)> run_class_dialog = [](QDialog& dialog) { return dialog.exec(); };

namespace {

// In pixels: both the tree's first width and the least that OpenClass gives it.
constexpr int TREE_WIDTH = 105;
constexpr int TREE_INDENT = 19;
constexpr int SPLITTER_WIDTH = 3;
// The member tree's least and greatest share of the window, in percent.
constexpr int SPLITTER_MIN_PERCENT = 10;
constexpr int SPLITTER_MAX_PERCENT = 90;

}  // namespace

// ---- The dialogs ----

TAPLNewMemberDialog::TAPLNewMemberDialog(QWidget* owner) : QDialog(owner) {
    // The dialog takes any text; NewMember checks the name once the dialog has been accepted.
    setWindowTitle("Create new member");
    resize(265, 181);
    auto* column = new QVBoxLayout(this);
    LabelEnter = new QLabel("Enter name for new member:", this);
    EditMemberName = new QLineEdit(this);
    EditMemberName->setFont(TextWindowFont());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(LabelEnter);
    column->addWidget(EditMemberName);
    column->addStretch(1);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TAPLCreateClassDialog::TAPLCreateClassDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Create New Class");
    resize(329, 307);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    LabelPrompt = new QLabel("Create new class ", this);
    EditClassName = new QLineEdit(this);
    EditClassName->setReadOnly(true);
    EditClassName->setFrame(false);
    EditClassName->setFont(TextWindowFont());
    QPalette blue = EditClassName->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    // The field is read-only and frameless, and with the button colour as its background it reads
    // as part of the prompt rather than as a box to type in.
    blue.setColor(QPalette::Base, blue.color(QPalette::Button));
    EditClassName->setPalette(blue);
    row->addWidget(LabelPrompt);
    row->addWidget(EditClassName, 1);
    LabelInherit = new QLabel("Inherit from:", this);
    ParentNames = new QStringListModel(this);
    ListBoxParent = new QListView(this);
    ListBoxParent->setModel(ParentNames);
    ListBoxParent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxParent->setFont(TextWindowFont());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ButtonOK = buttons->button(QDialogButtonBox::Ok);
    column->addLayout(row);
    column->addWidget(LabelInherit);
    column->addWidget(ListBoxParent, 1);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(EditClassName, &QLineEdit::textChanged, this, &TAPLCreateClassDialog::EditClassNameChange);
    // textChanged fires only when the text changes, so this call sets the first state: OK stays
    // disabled until Setup supplies a name.
    EditClassNameChange();
}

void TAPLCreateClassDialog::EditClassNameChange() { ButtonOK->setEnabled(!EditClassName->text().isEmpty()); }

void TAPLCreateClassDialog::Setup(const QString& className, const QStringList& classes, bool reparent) {
    EditClassName->setText(className);
    if (reparent) {
        LabelPrompt->setText("Reparent");
        LabelInherit->setText("Select new parent:");
        setWindowTitle("Reparent class");
    }
    // The "no parent" entry has to be row 0, because Parent() recognises it by its row. The class
    // itself is left out, as it cannot be its own parent.
    QStringList offered{NO_PARENT_ITEM};
    for (const QString& name : classes)
        if (name != className) offered << name;
    ParentNames->setStringList(offered);
    ListBoxParent->setCurrentIndex(ParentNames->index(0));
}

QString TAPLCreateClassDialog::Parent() const {
    const QModelIndex chosen = ListBoxParent->currentIndex();
    // No selection (row -1) and the first entry (row 0) both give an empty parent. With classes A
    // and B offered for a new class A, the list is the first entry and B, so row 1 gives "B".
    return chosen.row() <= 0 ? QString() : chosen.data().toString();
}

std::optional<QString> AskNewClassParent(APLTask& task, const QString& className, const QStringList& classes) {
    APLShell* shell = task.shell;
    // Without a session window there is nothing to own the dialog. The unset result is kept apart
    // from an empty one, which means that the user chose no parent.
    if (!shell || !shell->sessionWindow) return std::nullopt;
    TAPLCreateClassDialog dialog(shell->sessionWindow);
    dialog.Setup(className, classes, false);
    if (run_class_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.Parent();
}

void ReportClassNotCreated(APLTask& task) {
    if (task.shell && task.shell->sessionWindow)
        AskEditorBox(task.shell->sessionWindow, ERROR_BOX_TITLE, CREATE_CLASS_FAILED, QMessageBox::Ok);
}

// ---- The window ----

TAPLClassOrGeneralEditWin::TAPLClassOrGeneralEditWin(QWidget* owner) : TAPLEditWin(owner) {
    memberPane_ = true;
    // takeCentralWidget gives up the base editor's widget without deleting it, so it can be moved
    // into the splitter, which then becomes the central widget.
    QWidget* editor = takeCentralWidget();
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
    TreeViewObjects->setToolTip(CLASS_TREE_HINT);
    TreeViewObjects->setContextMenuPolicy(Qt::CustomContextMenu);
    // A label is never cut short: a tree too narrow for it scrolls.
    TreeViewObjects->setTextElideMode(Qt::ElideNone);
    // The only column must not stretch to the view: sized to its contents it can grow wider than
    // the tree, and that is what makes a narrow tree scroll.
    TreeViewObjects->header()->setStretchLastSection(false);
    TreeViewObjects->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Splitter1->addWidget(TreeViewObjects);
    Splitter1->addWidget(editor);
    // Only the editor stretches, so widening the window leaves the tree's width alone.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TREE_WIDTH, width() - TREE_WIDTH});
    setCentralWidget(Splitter1);

    ClassPopupMenu = new QMenu(this);
    PopNewConstructorItem = ClassPopupMenu->addAction("New &Constructor");
    PopNewMethodItem = ClassPopupMenu->addAction("New &Method...");
    PopNewPropertyItem = ClassPopupMenu->addAction("New &Property...");
    connect(TreeViewObjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // States are set just before the menu pops up, since the task may have become busy since
        // the last time. A class has one constructor at most, so the item is off once the
        // Constructor group exists.
        PopNewConstructorItem->setEnabled(!GroupNode(GROUP_CONSTRUCTOR).isValid() && TaskIdle());
        PopNewMethodItem->setEnabled(TaskIdle());
        PopNewPropertyItem->setEnabled(TaskIdle());
        ClassPopupMenu->popup(TreeViewObjects->viewport()->mapToGlobal(at));
    });

    NewMemberItem = new QMenu("&New", FileMenu);
    NewConstructorItem = NewMemberItem->addAction("&Constructor");
    NewMethodItem = NewMemberItem->addAction("&Method...", QKeySequence(Qt::CTRL | Qt::Key_M));
    NewPropertyItem = NewMemberItem->addAction("&Property...");
    // Registered with the window as well, so that the shortcut does not depend on the menu that
    // holds the item.
    addAction(NewMethodItem);
    FileMenu->insertMenu(EditFixItem, NewMemberItem);
    ReparentItem = new QAction("&Reparent Class...", FileMenu);
    FileMenu->insertAction(EditFixItem, ReparentItem);
    FileMenu->insertSeparator(EditFixItem);
    EditFixItem->setText("&Save (fix) in Class");
    EraseItem = new QAction("&Erase from Class...", FileMenu);
    // insertAction places an item before another one, so Erase goes before whatever follows
    // EditFixItem. If nothing followed, value() would give null and the item would be appended.
    FileMenu->insertAction(FileMenu->actions().value(FileMenu->actions().indexOf(EditFixItem) + 1), EraseItem);
    // Printing is a submenu here: the window or the whole class.
    Print2Item = new QMenu("&Print", FileMenu);
    PrintWindow2Item = Print2Item->addAction("Print &Window...", QKeySequence(Qt::CTRL | Qt::Key_P));
    PrintClassItem = Print2Item->addAction("Print &Class...");
    FileMenu->insertMenu(PrintWindowItem, Print2Item);
    // The base editor's item is hidden, not removed; the submenu's Print Window runs the same
    // handler, PrintWindowItemClick.
    PrintWindowItem->setVisible(false);
    addAction(PrintWindow2Item);
    connect(PrintWindow2Item, &QAction::triggered, this, &TAPLEditWin::PrintWindowItemClick);
    connect(PrintClassItem, &QAction::triggered, this, &TAPLClassOrGeneralEditWin::PrintClassItemClick);
    for (QAction* item : {NewConstructorItem, PopNewConstructorItem})
        connect(item, &QAction::triggered, this, &TAPLClassOrGeneralEditWin::NewConstructorItemClick);
    for (QAction* item : {NewMethodItem, PopNewMethodItem})
        connect(item, &QAction::triggered, this, &TAPLClassOrGeneralEditWin::NewMethodItemClick);
    for (QAction* item : {NewPropertyItem, PopNewPropertyItem})
        connect(item, &QAction::triggered, this, &TAPLClassOrGeneralEditWin::NewPropertyItemClick);
    connect(EraseItem, &QAction::triggered, this, &TAPLClassOrGeneralEditWin::EraseItemClick);
    connect(ReparentItem, &QAction::triggered, this, &TAPLClassOrGeneralEditWin::ReparentItemClick);
    // After the editor's own File-menu handler.
    connect(FileMenu, &QMenu::aboutToShow, this, [this] {
        // Slots run in the order they were connected, so the states set here override those of the
        // base class. EditFixItem is only turned off here: a state the base left disabled stays
        // so.
        const bool empty = Members->rowCount() == 0;
        // A property shown as its value fixes its attributes only.
        if (SummaryShown || ExternalShown || empty) EditFixItem->setEnabled(false);
        // True just for text that can be edited. A property shown as its value is read-only, so no
        // file can be inserted into it or saved from it.
        const bool member = !SummaryShown && !ExternalShown && !PropertyValueShown && !empty;
        InserttextfileItem->setEnabled(member);
        SaveTextFileItem->setEnabled(member);
        PrintWindow2Item->setEnabled(!IsPrintLocked() && !empty);
        const bool idle = TaskIdle();
        NewConstructorItem->setEnabled(idle && !GroupNode(GROUP_CONSTRUCTOR).isValid());
        for (QAction* item : {NewMethodItem, NewPropertyItem, ReparentItem}) item->setEnabled(idle);
        EraseItem->setEnabled(idle && !SummaryShown && !empty);
        PrintClassItem->setEnabled(idle && !IsPrintLocked() && !empty);
    });
    // After the editor's own Attributes handler.
    connect(AttributesMenu, &QMenu::aboutToShow, this, [this] {
        if (!TreeViewObjects->currentIndex().isValid() || SummaryShown || ExternalShown)
            for (QMenu* group : {ScopeItem, AccessItem, StorageItem}) group->setEnabled(false);
        // For an external method the scope alone is turned on again; access and storage stay off.
        if (ExternalShown && TaskIdle()) {
            ScopeItem->setEnabled(true);
            PrivateItem->setChecked(memberAttributes & MEMBER_PRIVATE);
            PublicItem->setChecked(!(memberAttributes & MEMBER_PRIVATE));
        }
    });
    // The selection model is created by setModel, so this must come after it. Giving the view
    // another model later would create a new selection model and lose this connection.
    connect(TreeViewObjects->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TAPLClassOrGeneralEditWin::TreeViewObjectsChange);
    StatusHdr->clear();
    SetModified(false);
    WindowKind = KIND_CLASS_EDITOR;
}

void TAPLClassOrGeneralEditWin::ApplyClassTitle() {
    SetTitle(QString(CLASS_TITLE_FORMAT).arg(Controller->WorkspaceName(), EditedClassName));
}

int TAPLClassOrGeneralEditWin::OpenClass(APLShell* owner, const ClassLoad& load) {
    shell = owner;
    EditedClassName = load.name.left(EDIT_NAME_LIMIT);
    objectName = EditedClassName;
    // Both refusals return before AddWindow, so a window that was refused is not added to the
    // shell. When editor_boxes.ask is set it answers in place of the message box, here as in the
    // window's other questions.
    if (!IsValidAplName(AplOfUnicode(EditedClassName).c_str(), false)) {
        editor_boxes.ask ? editor_boxes.ask(this, ERROR_BOX_TITLE, QString(CLASS_INVALID_NAME).arg(EditedClassName),
                                            QMessageBox::Ok)
                         : QMessageBox::critical(this, ERROR_BOX_TITLE, QString(CLASS_INVALID_NAME).arg(EditedClassName));
        return EDIT_NO_OBJECT;
    }
    if (load.nameClass != NAME_CLASS_CLASS) {
        QString text = QString(CLASS_NOT_A_CLASS).arg(EditedClassName);
        editor_boxes.ask ? editor_boxes.ask(this, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                         : QMessageBox::critical(this, ERROR_BOX_TITLE, text);
        return ERR_DOMAIN;
    }
    classLoad = load;
    ClassChangeStamp = load.changeStamp;
    FillMemberTree();
    // Selecting the first row fires currentChanged, which shows the summary because a top-level
    // row is a group. An empty tree fires nothing, so the summary is asked for directly. classLoad
    // must be filled by now, as the summary is written from it.
    if (QModelIndex first = Members->index(0, 0); first.isValid()) TreeViewObjects->setCurrentIndex(first);
    else ShowSelectedMember({});
    ApplyClassTitle();
    // The tree is as wide as its widest label, within its share's bounds,
    // unless a share kept with the window's place says otherwise.
    const QAbstractItemView* view = TreeViewObjects;
    // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView, hence the base
    // pointer.
    const int labels = view->sizeHintForColumn(0) + 2 * TreeViewObjects->frameWidth() + TREE_INDENT;
    // In a window 600 wide the bounds are 105 and 540: labels of 130 give 130, labels of 60 give
    // 105. The inner max matters below a width of about 117, where 90 percent is less than 105 and
    // std::clamp would get its bounds reversed.
    const int tree = std::clamp(labels, TREE_WIDTH, std::max(TREE_WIDTH, width() * SPLITTER_MAX_PERCENT / 100));
    Splitter1->setSizes({tree, std::max(0, width() - tree - SPLITTER_WIDTH)});
    // Comes after the sizes computed above, so that a share kept for this class replaces them.
    RestorePosition(HostOfUnicode(EditedClassName).c_str());
    shell->AddWindow(this);
    return 0;
}

int TAPLClassOrGeneralEditWin::SplitterPercent() const {
    // Rounds down: a tree of 130 in a window of 600 gives 21. A window without width gives 0
    // rather than a division by zero.
    return width() > 0 ? TreeViewObjects->width() * 100 / width() : 0;
}

void TAPLClassOrGeneralEditWin::SetSplitterPosition(int percent) {
    // A share out of range is pulled to the nearest bound: 5 percent in a window of 600 becomes 10
    // percent, or 60 pixels. TREE_WIDTH is not a lower limit here.
    const int tree = std::clamp(percent, SPLITTER_MIN_PERCENT, SPLITTER_MAX_PERCENT) * width() / 100;
    Splitter1->setSizes({tree, std::max(0, width() - tree - SPLITTER_WIDTH)});
}

QModelIndex TAPLClassOrGeneralEditWin::GroupNode(const QString& text) const { return Members->Group(text); }

QModelIndex TAPLClassOrGeneralEditWin::FindMemberNode(const QString& name) const { return Members->Member(name); }

void TAPLClassOrGeneralEditWin::FillMemberTree() {
    // The reset and the cleared selection below must not count as the user's choice. The former
    // value is put back rather than false, because EraseItemClick and ClassChanged call this with
    // the flag already set. Nothing is selected afterwards; the caller picks the node.
    const bool kept = std::exchange(SuppressTreeChange, true);
    CurrentNode = QModelIndex();
    std::vector<std::pair<QString, QString>> members;
    for (const MemberRow& row : classLoad.rows) {
        // The class's own rows come first: the rest are inherited.
        if (row.className != EditedClassName) break;
        const char* text = nullptr;
        switch (row.kind) {
        case MEMBER_KIND_PROPERTY: text = GROUP_PROPERTIES; break;
        case MEMBER_KIND_METHOD: {
            QString dotted = EditedClassName + u'.' + row.name;
            // Leaves the switch with no group text, so a method whose definition could not be
            // looked up gets no node in the tree.
            if (classLoad.unknown.count(dotted)) break;
            text = classLoad.externals.count(dotted) ? GROUP_EXTERNAL : GROUP_METHODS;
            break;
        }
        case MEMBER_KIND_OPERATOR: text = GROUP_METHODS; break;
        case MEMBER_KIND_CONSTRUCTOR: text = GROUP_CONSTRUCTOR; break;
        default: break;
        }
        if (text) members.emplace_back(text, row.name);
    }
    Members->Fill(members);
    TreeViewObjects->expandAll();
    TreeViewObjects->setCurrentIndex({});
    SuppressTreeChange = kept;
}

void TAPLClassOrGeneralEditWin::SelectSilently(const QModelIndex& node) {
    // Moves the highlight without loading anything, for callers that have the right member in the
    // pane already or show it themselves.
    const bool kept = std::exchange(SuppressTreeChange, true);
    TreeViewObjects->setCurrentIndex(node);
    SuppressTreeChange = kept;
}

void TAPLClassOrGeneralEditWin::TreeViewObjectsChange(const QModelIndex& node) {
    if (!SuppressTreeChange) ShowSelectedMember(node);
}

void TAPLClassOrGeneralEditWin::ShowSelectedMember(const QModelIndex& node) {
    // A property shown as its value counts as loaded too: its text is read-only, but its
    // attributes may have been changed.
    const bool memberLoaded = !SummaryShown && !ExternalShown && !CurrentMember.isEmpty();
    if (memberLoaded && (GetModified() || attributesChanged)) {
        int answer = editor_boxes.ask
                         ? editor_boxes.ask(this, WARNING_BOX_TITLE, QString(CLOSE_SAVE_QUESTION).arg(objectName),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                         : QMessageBox::warning(this, WARNING_BOX_TITLE,
                                                QString(CLOSE_SAVE_QUESTION).arg(objectName).replace("\r\n", "\n"),
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            // The view has already moved to the new node, so the highlight is put back on the one
            // still shown.
            SelectSilently(CurrentNode);
            return;
        }
        if (answer == QMessageBox::Yes) {
            // The node is found again by its group and name once the fix
            // is done: the tree may be rebuilt meanwhile.
            QString group = ClassMemberModel::IsMember(node) ? ClassMemberModel::GroupOf(node) : QString();
            QString text = node.data().toString();
            const bool none = !node.isValid();
            // The fix ends later, and the window may have been closed by then.
            QPointer<TAPLClassOrGeneralEditWin> self(this);
            FixInWorkspace([self, group, text, none](int code) {
                if (!self) return;
                if (code != 0) {
                    // A failed fix keeps the member and its unsaved text in the pane, so the
                    // highlight returns to it.
                    self->SelectSilently(self->CurrentNode);
                    return;
                }
                QModelIndex again;
                // For a group node `group` is empty, and Locate then takes the text as a group
                // caption. With no node chosen, `again` stays invalid and ShowMember falls back to
                // the summary.
                if (!none) again = self->Members->Locate(group, text);
                self->SelectSilently(again);
                self->ShowMember(again);
            });
            return;
        }
        // The user declined to save: the mark is dropped so that the same question is not asked
        // again. ShowMember clears the attribute mark.
        SetModified(false);
    }
    ShowMember(node);
}

void TAPLClassOrGeneralEditWin::ShowMember(const QModelIndex& node) {
    attributesChanged = false;
    ClearUndo();
    // False while a display is under way; the summary, the member, the value or the external
    // method sets it again once it is in place.
    settled_ = false;
    CurrentNode = node;
    // A group node and an invalid index both show the class as a whole.
    if (!ClassMemberModel::IsMember(node)) {
        ShowClassSummary();
        return;
    }
    const QString group = ClassMemberModel::GroupOf(node);
    if (group == GROUP_EXTERNAL) {
        ShowExternalMethod(node.data().toString());
        ApplyClassTitle();
        return;
    }
    if (group != GROUP_METHODS && group != GROUP_CONSTRUCTOR && group != GROUP_PROPERTIES) {
        ShowClassSummary();
        return;
    }
    const bool isProperty = group == GROUP_PROPERTIES;
    // Set before the request, because the answer is compared with it. If Foo.A is chosen and then
    // Foo.B before the first answer, the text of Foo.A finds "Foo.B" here and is dropped.
    CurrentMember = EditedClassName + u'.' + node.data().toString();
    const QString member = CurrentMember;
    Controller->LoadMember(member, [this, member, isProperty](const EditorLoad& load) {
        // A later choice wins.
        if (CurrentMember == member) LoadMember(load, isProperty);
    });
}

void TAPLClassOrGeneralEditWin::LoadMember(const EditorLoad& given, bool isProperty) {
    // A property whose value is no character matrix is edited as the value
    // it is, in the array editor of "Class.member"; the pane shows it.
    if (isProperty && given.array) {
        ShowPropertyValue(given);
        return;
    }
    PropertyValueShown = false;
    EditorLoad load = given;
    // A member not yet defined opens empty: as a header, or as no rows.
    if (load.text.isEmpty() || (load.kind != EDIT_METHOD && load.kind != EDIT_MEMBER_VARIABLE)) {
        load.kind = isProperty ? EDIT_MEMBER_VARIABLE : EDIT_METHOD;
        load.text.clear();
    }
    SummaryShown = false;
    ExternalShown = false;
    // The display before this one may have been read-only and without line numbers, so both are
    // undone for a member that can be edited.
    Contents->setReadOnly(false);
    LineNums->show();
    breakpoints.clear();
    OpenObject(load, isProperty ? EDIT_CHARACTERS : EDIT_FUNCTION, shell);
    ApplyClassTitle();
    settled_ = true;
    // The waiting action is taken out before it runs, so it runs once, even if it starts another
    // load.
    if (afterLoad_) std::exchange(afterLoad_, {})();
}

void TAPLClassOrGeneralEditWin::ShowPropertyValue(const EditorLoad& load) {
    SummaryShown = false;
    ExternalShown = false;
    PropertyValueShown = true;
    Contents->setReadOnly(true);
    objectKind = EDIT_CHARACTERS;
    WindowKind = KIND_VARIABLE_EDITOR;
    objectName = CurrentMember;
    // Its scope, access and storage are changed here and go with a fix.
    isClassMember = true;
    memberAttributes = load.attributes;
    attributesChanged = false;
    AttributesMenu->setEnabled(true);
    LineNums->hide();
    StatusHdr->setText("Property");
    // Shows the name and the notice at once, with no value yet; the value's text is fetched below
    // and the pane is then written again.
    WritePropertyValue(CurrentMember, QString());
    ApplyClassTitle();
    int result = 0;
    Controller->OpenArrayEditor(load, result);
    const QString member = CurrentMember;
    Controller->LoadValueText(load.value.value_or(ArrayCopy{}), [this, member](const QString& text) {
        // Both tests are needed: the same member may meanwhile be shown as editable text, which
        // this answer must not overwrite.
        if (CurrentMember != member || !PropertyValueShown) return;
        WritePropertyValue(member, text);
        settled_ = true;
        if (afterLoad_) std::exchange(afterLoad_, {})();
    });
}

void TAPLClassOrGeneralEditWin::WritePropertyValue(const QString& member, const QString& value) {
    loading_ = true;
    Contents->clear();
    // Drops the class: "Foo.Bar" gives "Bar". Without a dot indexOf gives -1, and mid(0) keeps the
    // whole name.
    AppendColouredText(member.mid(member.indexOf(u'.') + 1), Qt::blue);
    AppendColouredText("\r\n", Qt::black);
    if (!value.isEmpty()) {
        AppendColouredText(value, Qt::black);
        // A line end is added only when the value lacks one, so that exactly one blank line is
        // added between the value and the notice either way: "ab" and "ab\r\n" give the same text.
        if (!value.endsWith(u'\n')) AppendColouredText("\r\n", Qt::black);
    }
    AppendColouredText("\r\n", Qt::black);
    AppendColouredText(PROPERTY_IN_ARRAY_EDITOR, Qt::darkGray);
    loading_ = false;
    Contents->SetSel(0, 0);
    Contents->verticalScrollBar()->setValue(0);
    // The pane was filled by the program; without this the user would be asked to save a value
    // never edited.
    SetModified(false);
}

void TAPLClassOrGeneralEditWin::RefreshPropertyValue() {
    const QString member = CurrentMember;
    // Two requests in a row, the member and then its value's text, and the choice is checked after
    // each since it may change during either. Unlike ShowPropertyValue this opens no array editor,
    // so a fix made in that editor does not bring it up again.
    Controller->LoadMember(member, [this, member](const EditorLoad& load) {
        if (CurrentMember != member || !PropertyValueShown || !load.array) return;
        Controller->LoadValueText(load.value.value_or(ArrayCopy{}), [this, member](const QString& text) {
            if (CurrentMember == member && PropertyValueShown) WritePropertyValue(member, text);
        });
    });
}

void TAPLClassOrGeneralEditWin::ShowExternalMethod(const QString& member) {
    SummaryShown = false;
    ExternalShown = true;
    PropertyValueShown = false;
    Contents->setReadOnly(true);
    objectKind = EDIT_CHARACTERS;
    WindowKind = KIND_VARIABLE_EDITOR;
    CurrentMember = objectName = EditedClassName + u'.' + member;
    const QString dotted = CurrentMember;
    Controller->LoadExternalMethod(dotted, [this, dotted, member](int attributes, const QString& description) {
        // The pane keeps its former text until this answer arrives, and an answer for a method no
        // longer chosen changes nothing.
        if (CurrentMember != dotted) return;
        memberAttributes = attributes;
        attributesChanged = false;
        loading_ = true;
        Contents->clear();
        AppendColouredText(member, Qt::blue);
        AppendColouredText("\r\n", Qt::black);
        AppendColouredText(description, Qt::black);
        loading_ = false;
        LineNums->hide();
        StatusHdr->setText("External fn");
        SetModified(false);
        settled_ = true;
    });
}

void TAPLClassOrGeneralEditWin::ShowClassSummary() {
    // The summary is the same for every group, so moving between groups draws nothing. Code that
    // replaces classLoad must clear SummaryShown first, or the old summary stays.
    if (SummaryShown) {
        settled_ = true;
        return;
    }
    // An empty CurrentMember is what makes FixInWorkspace and ShowSelectedMember treat the pane as
    // having nothing to save.
    CurrentMember.clear();
    ExternalShown = false;
    PropertyValueShown = false;
    objectName = EditedClassName;
    objectKind = EDIT_CHARACTERS;
    isClassMember = false;
    breakpoints.clear();
    LineNums->hide();
    Contents->setReadOnly(true);
    WindowKind = KIND_CLASS_EDITOR;
    loading_ = true;
    Contents->clear();
    for (const SummaryPiece& piece : ClassSummaryPieces(classLoad))
        AppendColouredText(piece.text, SummaryColourValue(piece.colour));
    loading_ = false;
    Contents->SetSel(0, 0);
    Contents->verticalScrollBar()->setValue(0);
    StatusHdr->setText("Class");
    SetModified(false);
    ClearUndo();
    // Stays false when no node is selected, as with an empty tree, so the next call writes the
    // summary again.
    SummaryShown = CurrentNode.isValid();
    settled_ = true;
}

void TAPLClassOrGeneralEditWin::FixInWorkspace(std::function<void(int)> done) {
    if (SummaryShown || CurrentMember.isEmpty()) {
        // Nothing to save counts as success, so a caller waiting to go on, such as
        // ShowSelectedMember, goes on.
        if (done) done(0);
        return;
    }
    if (!ExternalShown && !PropertyValueShown) {
        TAPLEditWin::FixInWorkspace(std::move(done));
        return;
    }
    // An external method or a property shown as its value: only its
    // attributes are saved here.
    if (!attributesChanged || !Controller->HasTask()) {
        if (done) done(0);
        return;
    }
    // Cleared before the request goes out, so that a change made while it is under way sets the
    // mark again by itself.
    attributesChanged = false;
    const QString member = CurrentMember;
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    Controller->SetMemberAttributes(member, memberAttributes, [self, member, done = std::move(done)](int code) {
        // A refusal must not mark another member as changed when the user has moved on. `done`
        // runs in any case, even when the window is gone.
        if (self && self->CurrentMember == member) {
            // Refused, the change is still to be saved; taken, the class
            // is read again for the summary.
            if (code != 0)
                self->attributesChanged = true;
            else
                self->ClassChanged(SM_FIXED, true);
        }
        if (done) done(code);
    });
}

// ---- The commands ----

void TAPLClassOrGeneralEditWin::AddAndSave(const QString& groupText, const QString& name) {
    // The row is added silently because inserting or expanding is no choice of the user.
    // Suppression ends before the selection below, which has to fire in order to load the new
    // member.
    const bool kept = std::exchange(SuppressTreeChange, true);
    const QModelIndex node = Members->Add(groupText, name);
    TreeViewObjects->expandAll();
    SuppressTreeChange = kept;
    TreeViewObjects->setCurrentIndex(node);
    // The member opens once the worker has looked at it; the save
    // follows then.  A new member must reach the class even unchanged.
    const QString member = EditedClassName + u'.' + name;
    // Set after the selection, and so relies on the load answering later than this line.
    // LoadMember takes the action out at the next load; if that load is for another member, the
    // name test drops it without saving.
    afterLoad_ = [this, member] {
        if (CurrentMember != member) return;
        SetModified(true);
        FixInWorkspace();
    };
}

void TAPLClassOrGeneralEditWin::NewConstructorItemClick() {
    // An existing constructor is selected instead of making a second one. A new one is named like
    // its class: class Foo gets Foo.Foo.
    if (QModelIndex group = GroupNode(GROUP_CONSTRUCTOR); group.isValid()) {
        if (Members->rowCount(group) > 0) TreeViewObjects->setCurrentIndex(Members->index(0, 0, group));
        return;
    }
    AddAndSave(GROUP_CONSTRUCTOR, EditedClassName);
}

void TAPLClassOrGeneralEditWin::NewMember(bool property) {
    TAPLNewMemberDialog dialog(this);
    dialog.setWindowTitle(property ? "Create new property" : "Create new method");
    dialog.LabelEnter->setText(property ? "Enter name for new property:" : "Enter name for new method:");
    if (run_class_dialog(dialog) != QDialog::Accepted) return;
    QString name = dialog.EditMemberName->text().left(EDIT_NAME_LIMIT);
    auto refuse = [this](const char* text) {
        editor_boxes.ask ? editor_boxes.ask(this, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                         : QMessageBox::critical(this, ERROR_BOX_TITLE, text);
    };
    if (name.isEmpty() || !IsValidAplName(AplOfUnicode(name).c_str(), false)) return refuse(MEMBER_NAME_NOT_VALID);
    // Looks through all groups, so a method and a property cannot share a name. Inherited members
    // are not in the tree, and a name found only in an ancestor is accepted.
    if (FindMemberNode(name).isValid()) return refuse(MEMBER_NAME_IN_USE);
    if (property && name == EditedClassName) return refuse(PROPERTY_NAMED_LIKE_CLASS);
    // A method named like the class is its constructor: in class Foo, "Foo" goes to the
    // Constructor group and "Bar" to Methods. If the class has a constructor already, the test for
    // a name in use has refused it.
    AddAndSave(property ? GROUP_PROPERTIES : name == EditedClassName ? GROUP_CONSTRUCTOR : GROUP_METHODS, name);
}

void TAPLClassOrGeneralEditWin::EraseItemClick() {
    const QModelIndex node = TreeViewObjects->currentIndex();
    if (!ClassMemberModel::IsMember(node) || !Controller->HasTask()) return;
    const QString member = node.data().toString();
    QString question = QString(ERASE_MEMBER_QUESTION).arg(member);
    int answer = editor_boxes.ask
                     ? editor_boxes.ask(this, WARNING_BOX_TITLE, question, QMessageBox::Yes | QMessageBox::No)
                     : QMessageBox::warning(this, WARNING_BOX_TITLE, question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    Controller->EraseMember(EditedClassName, member, [this, member](int code, const ClassLoad& load) {
        if (code != 0) {
            const char* text = ERASE_MEMBER_FAILED;
            editor_boxes.ask ? editor_boxes.ask(this, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                             : QMessageBox::critical(this, ERROR_BOX_TITLE, text);
            return;
        }
        // Forces the summary to be written again when the group is selected below; otherwise
        // ShowClassSummary could return early and still list the erased member.
        SummaryShown = false;
        // Looked up afresh, since the tree may have been rebuilt while the worker was erasing.
        // Persistent indexes are used because they stay correct when rows are removed.
        const QPersistentModelIndex gone = FindMemberNode(member);
        const QPersistentModelIndex group = gone.parent();
        // Replaced before the group is selected, as that selection writes the summary from
        // classLoad.
        classLoad = load;
        ClassChangeStamp = load.changeStamp;
        if (group.isValid()) TreeViewObjects->setCurrentIndex(group);
        // The member is gone: what it showed is not saved.
        if (gone.isValid() && CurrentNode == gone) CurrentNode = group;
        const bool kept = std::exchange(SuppressTreeChange, true);
        Members->Remove(gone);
        // Remove leaves the group in place, so an emptied one goes by rebuilding the tree from the
        // new load. For the constructor this matters: New Constructor is offered only while its
        // group does not exist.
        if (group.isValid() && Members->rowCount(group) == 0) FillMemberTree();
        SuppressTreeChange = kept;
        SummaryShown = false;
        // After a rebuild no node is current and the summary is shown for none; otherwise it is
        // shown for the member's group.
        ShowMember(TreeViewObjects->currentIndex());
    });
}

void TAPLClassOrGeneralEditWin::PrintClassItemClick() {
    if (!Controller->HasTask()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    // The override cursor belongs to the application and is stacked, so each set needs one
    // restore. It is restored here even when the window has gone; only the signal needs the
    // window.
    auto done = [self](int result) {
        QApplication::restoreOverrideCursor();
        if (self) emit self->ClassPrinted(result);
    };
    // A false result means that printing did not start. This branch then restores the cursor
    // itself, which relies on `done` not being called in that case.
    if (!Controller->PrintClass(EditedClassName, Contents, GetTitle(), done)) {
        QApplication::restoreOverrideCursor();
        Ask(WARNING_BOX_TITLE, PRINTER_IN_USE, QMessageBox::Ok);
        emit ClassPrinted(PRINT_PRINTER_IN_USE);
    }
}

void TAPLClassOrGeneralEditWin::ReparentItemClick() {
    // The class names are fetched first and the dialog opens in the answer, so the list it offers
    // is up to date.
    Controller->ListClasses([this](const QStringList& classes) {
        TAPLCreateClassDialog dialog(this);
        dialog.Setup(EditedClassName, classes, true);
        if (run_class_dialog(dialog) != QDialog::Accepted) return;
        Controller->Reparent(EditedClassName, dialog.Parent(), [this](int code, const ClassLoad& load) {
            if (code != 0) {
                const char* text = EditorController::ReparentRefusal(code);
                editor_boxes.ask ? editor_boxes.ask(this, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                                 : QMessageBox::critical(this, ERROR_BOX_TITLE, text);
                return;
            }
            classLoad = load;
            ClassChangeStamp = load.changeStamp;
            // The sections of inherited members change with the parent, so the summary has to be
            // written anew. The tree is left as it is, since it lists the class's own members
            // only.
            SummaryShown = false;
            ShowMember(CurrentNode);
        });
    });
}

// ---- Keeping in step with the task ----

void TAPLClassOrGeneralEditWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_SYNTAX_COLOURS:
        // An external method's text has no syntax colours, so there is nothing to recolour.
        if (ExternalShown) break;
        if (SummaryShown) {
            // Cleared so that ShowClassSummary does not return early; the pieces are written again
            // with the new colours from the classLoad already held.
            SummaryShown = false;
            ShowClassSummary();
            SummaryShown = true;
        } else {
            TAPLEditWin::ShellMessage(code, argument1, argument2);
        }
        break;
    case SM_NAME_CHANGED: ApplyClassTitle(); break;
    case SM_BUSY:
        // Stays disabled until ClassChanged, run on SM_READY or SM_FIXED, gets its answer and
        // calls `enable`.
        TreeViewObjects->setEnabled(false);
        Contents->setEnabled(false);
        break;
    case SM_READY:
    case SM_FIXED: {
        // The second argument is the window that made the fix. A window's own fix is told apart so
        // that it does not reload what it has just saved.
        const bool fromHere = code == SM_FIXED && argument2 == reinterpret_cast<intptr_t>(this);
        ClassChanged(code, fromHere);
        // The property shown may have been fixed in its array editor.
        if (code == SM_FIXED && !fromHere && PropertyValueShown && !attributesChanged) RefreshPropertyValue();
        break;
    }
    default: TAPLEditWin::ShellMessage(code, argument1, argument2); break;
    }
}

void TAPLClassOrGeneralEditWin::ClassChanged(int code, bool fromHere) {
    if (!Controller->HasTask()) return;
    // A fix made here of the member shown under its own name needs no new
    // tree; one that renamed it (its header gave another name) does.
    const int dot = static_cast<int>(objectName.indexOf(u'.'));
    // The name as it stands after the fix. If the node reads "Bar" and the header was changed to
    // "Baz", objectName is "Foo.Baz", `named` is "Baz" and sameName is false. For any other
    // message `named` is empty.
    const QString named = fromHere && code == SM_FIXED && dot >= 0 ? objectName.mid(dot + 1) : QString();
    const bool sameName = !named.isEmpty() && CurrentNode.isValid() && CurrentNode.data().toString() == named;
    Controller->ReloadClass(EditedClassName, [this, fromHere, named, sameName](const ClassLoad& load) {
        auto enable = [this] {
            TreeViewObjects->setEnabled(true);
            Contents->setEnabled(true);
        };
        switch (EditorController::DecideClassReload(load, ClassChangeStamp, fromHere, GetModified(), sameName)) {
        case ClassReload::CloseWindow:
            // Both marks are cleared before close(), so that closing finds no unsaved change to
            // ask about.
            SetModified(false);
            attributesChanged = false;
            close();
            return;
        case ClassReload::Keep: return enable();
        case ClassReload::Adopt:
            // Adopt takes the new data and leaves tree and pane alone; Rebuild goes on below to
            // fill the tree again.
            ClassChangeStamp = load.changeStamp;
            classLoad = load;
            return enable();
        case ClassReload::Rebuild: break;
        }
        ClassChangeStamp = load.changeStamp;
        classLoad = load;
        QString text;
        // Level 0 stands for a group and 1 for a member. Group and member names are looked up
        // apart, since a method may be called "Methods" too.
        int level = 1;
        if (CurrentNode.isValid()) {
            text = CurrentNode.data().toString();
            level = ClassMemberModel::IsMember(CurrentNode) ? 1 : 0;
        }
        // After a rename the node still has the old name, so the new one is looked for instead.
        if (!named.isEmpty()) text = named;
        // Set here as well as in FillMemberTree, which puts back the value it found; suppression
        // therefore lasts until the node is selected again.
        SuppressTreeChange = true;
        FillMemberTree();
        const QModelIndex found = level == 0 ? Members->Group(text) : Members->Member(text);
        if (found.isValid()) {
            // Selected silently: a member that is still there keeps its text, edits and caret in
            // the pane, and only CurrentNode is pointed at the new row. A group has its summary
            // written again.
            TreeViewObjects->setCurrentIndex(found);
            CurrentNode = found;
            SuppressTreeChange = false;
            if (level == 0) {
                SummaryShown = false;
                ShowClassSummary();
            }
        } else {
            SuppressTreeChange = false;
            // The node shown is gone. Suppression is already off, so selecting the first group
            // shows the summary in the usual way; an empty tree has nothing to select and is shown
            // directly.
            if (QModelIndex first = Members->index(0, 0); first.isValid()) TreeViewObjects->setCurrentIndex(first);
            else ShowMember({});
        }
        enable();
    });
}

}  // namespace kovawin
