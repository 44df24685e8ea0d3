// The class editor window.
#include "frontend/session/classeditwin.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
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

std::function<int(QDialog&)> run_class_dialog = [](QDialog& dialog) { return dialog.exec(); };

namespace {

constexpr int TREE_WIDTH = 105;
constexpr int TREE_INDENT = 19;
constexpr int SPLITTER_WIDTH = 3;
// The member tree's least and greatest share of the window, in percent.
constexpr int SPLITTER_MIN_PERCENT = 10;
constexpr int SPLITTER_MAX_PERCENT = 90;
// The class names of the workspace, in the interpreter's name lists.
constexpr int CLASS_NAME_LIST = LIST_CLASSES;

QStringList class_names(APLTask& task) {
    NameCount count = task.count_names(CLASS_NAME_LIST);
    if (count.count == 0) return {};
    return NamesOfBlock(task.get_text_block(CLASS_NAME_LIST, count.count, count.longest), count.count, count.longest);
}

}  // namespace

// ---- The dialogs ----

TAPLNewMemberDialog::TAPLNewMemberDialog(QWidget* owner) : QDialog(owner) {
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
    blue.setColor(QPalette::Base, blue.color(QPalette::Button));
    EditClassName->setPalette(blue);
    row->addWidget(LabelPrompt);
    row->addWidget(EditClassName, 1);
    LabelInherit = new QLabel("Inherit from:", this);
    ListBoxParent = new QListWidget(this);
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
    ListBoxParent->clear();
    ListBoxParent->addItem(NO_PARENT_ITEM);
    ListBoxParent->setCurrentRow(0);
    for (const QString& name : classes)
        if (name != className) ListBoxParent->addItem(name);
}

QString TAPLCreateClassDialog::Parent() const {
    int row = ListBoxParent->currentRow();
    return row <= 0 ? QString() : ListBoxParent->item(row)->text();
}

int AskCreateClass(APLTask& task, const QString& className) {
    const QStringList classes = class_names(task);
    QString parent;
    bool accepted = false;
    RunOnGuiThreadBlocking([&] {
        APLShell* shell = task.shell;
        if (!shell || !shell->sessionWindow) return;
        TAPLCreateClassDialog dialog(shell->sessionWindow);
        dialog.Setup(className, classes, false);
        accepted = run_class_dialog(dialog) == QDialog::Accepted;
        parent = dialog.Parent();
    });
    if (!accepted) return ERR_INTERRUPT;
    if (task.create_class(HostOfUnicode(className).c_str(), HostOfUnicode(parent).c_str()) == 0) return 0;
    RunOnGuiThreadBlocking([&] {
        if (task.shell && task.shell->sessionWindow)
            AskEditorBox(task.shell->sessionWindow, ERROR_BOX_TITLE, CREATE_CLASS_FAILED, QMessageBox::Ok);
    });
    return ERR_DOMAIN;
}

// ---- The window ----

TAPLClassOrGeneralEditWin::TAPLClassOrGeneralEditWin(QWidget* owner) : TAPLEditWin(owner) {
    memberPane_ = true;
    QWidget* editor = takeCentralWidget();
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(SPLITTER_WIDTH);
    Splitter1->setChildrenCollapsible(false);
    TreeViewObjects = new QTreeWidget(Splitter1);
    TreeViewObjects->setHeaderHidden(true);
    TreeViewObjects->setIndentation(TREE_INDENT);
    TreeViewObjects->setFont(TextWindowFont());
    TreeViewObjects->setToolTip(CLASS_TREE_HINT);
    TreeViewObjects->setContextMenuPolicy(Qt::CustomContextMenu);
    Splitter1->addWidget(TreeViewObjects);
    Splitter1->addWidget(editor);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TREE_WIDTH, width() - TREE_WIDTH});
    setCentralWidget(Splitter1);

    ClassPopupMenu = new QMenu(this);
    PopNewConstructorItem = ClassPopupMenu->addAction("New &Constructor");
    PopNewMethodItem = ClassPopupMenu->addAction("New &Method...");
    PopNewPropertyItem = ClassPopupMenu->addAction("New &Property...");
    connect(TreeViewObjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopNewConstructorItem->setEnabled(!GroupNode(GROUP_CONSTRUCTOR) && TaskIdle());
        PopNewMethodItem->setEnabled(TaskIdle());
        PopNewPropertyItem->setEnabled(TaskIdle());
        ClassPopupMenu->popup(TreeViewObjects->viewport()->mapToGlobal(at));
    });

    NewMemberItem = new QMenu("&New", FileMenu);
    NewConstructorItem = NewMemberItem->addAction("&Constructor");
    NewMethodItem = NewMemberItem->addAction("&Method...", QKeySequence(Qt::CTRL | Qt::Key_M));
    NewPropertyItem = NewMemberItem->addAction("&Property...");
    addAction(NewMethodItem);
    FileMenu->insertMenu(EditFixItem, NewMemberItem);
    ReparentItem = new QAction("&Reparent Class...", FileMenu);
    FileMenu->insertAction(EditFixItem, ReparentItem);
    FileMenu->insertSeparator(EditFixItem);
    EditFixItem->setText("&Save (fix) in Class");
    EraseItem = new QAction("&Erase from Class...", FileMenu);
    FileMenu->insertAction(FileMenu->actions().value(FileMenu->actions().indexOf(EditFixItem) + 1), EraseItem);
    // Printing is a submenu here: the window or the whole class.
    Print2Item = new QMenu("&Print", FileMenu);
    PrintWindow2Item = Print2Item->addAction("Print &Window...", QKeySequence(Qt::CTRL | Qt::Key_P));
    PrintClassItem = Print2Item->addAction("Print &Class...");
    FileMenu->insertMenu(PrintWindowItem, Print2Item);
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
        const bool empty = TreeViewObjects->topLevelItemCount() == 0;
        if (SummaryShown || ExternalShown || PropertyInArrayEditor || empty) EditFixItem->setEnabled(false);
        const bool member = !SummaryShown && !ExternalShown && !PropertyInArrayEditor && !empty;
        InserttextfileItem->setEnabled(member);
        SaveTextFileItem->setEnabled(member);
        PrintWindow2Item->setEnabled(!IsPrintLocked() && !empty);
        const bool idle = TaskIdle();
        NewConstructorItem->setEnabled(idle && !GroupNode(GROUP_CONSTRUCTOR));
        for (QAction* item : {NewMethodItem, NewPropertyItem, ReparentItem}) item->setEnabled(idle);
        EraseItem->setEnabled(idle && !SummaryShown && !empty);
        PrintClassItem->setEnabled(idle && !IsPrintLocked() && !empty);
    });
    // After the editor's own Attributes handler.
    connect(AttributesMenu, &QMenu::aboutToShow, this, [this] {
        if (!TreeViewObjects->currentItem() || SummaryShown || ExternalShown || PropertyInArrayEditor)
            for (QMenu* group : {ScopeItem, AccessItem, StorageItem}) group->setEnabled(false);
        if (ExternalShown && TaskIdle()) {
            ScopeItem->setEnabled(true);
            PrivateItem->setChecked(memberAttributes & MEMBER_PRIVATE);
            PublicItem->setChecked(!(memberAttributes & MEMBER_PRIVATE));
        }
    });
    connect(TreeViewObjects, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem*) { TreeViewObjectsChange(node); });
    StatusHdr->clear();
    SetModified(false);
    WindowKind = KIND_CLASS_EDITOR;
}

void TAPLClassOrGeneralEditWin::ApplyClassTitle() {
    QString task_name = shell && shell->task ? UnicodeOfHost(shell->task->get_workspace_name()) : QString();
    SetTitle(QString(CLASS_TITLE_FORMAT).arg(task_name, EditedClassName));
}

int TAPLClassOrGeneralEditWin::OpenClass(APLShell* owner, const ClassLoad& load) {
    shell = owner;
    EditedClassName = load.name.left(EDIT_NAME_LIMIT);
    objectName = EditedClassName;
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
    if (QTreeWidgetItem* first = TreeViewObjects->topLevelItem(0)) TreeViewObjects->setCurrentItem(first);
    else ShowSelectedMember(nullptr);
    ApplyClassTitle();
    RestorePosition(HostOfUnicode(EditedClassName).c_str());
    shell->AddWindow(this);
    return 0;
}

int TAPLClassOrGeneralEditWin::SplitterPercent() const {
    return width() > 0 ? TreeViewObjects->width() * 100 / width() : 0;
}

void TAPLClassOrGeneralEditWin::SetSplitterPosition(int percent) {
    const int tree = std::clamp(percent, SPLITTER_MIN_PERCENT, SPLITTER_MAX_PERCENT) * width() / 100;
    Splitter1->setSizes({tree, std::max(0, width() - tree - SPLITTER_WIDTH)});
}

QTreeWidgetItem* TAPLClassOrGeneralEditWin::GroupNode(const QString& text) const {
    for (int i = 0; i < TreeViewObjects->topLevelItemCount(); ++i)
        if (TreeViewObjects->topLevelItem(i)->text(0) == text) return TreeViewObjects->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TAPLClassOrGeneralEditWin::FindMemberNode(const QString& name) const {
    for (QTreeWidgetItemIterator it(TreeViewObjects); *it; ++it)
        if ((*it)->parent() && (*it)->text(0) == name) return *it;
    return nullptr;
}

void TAPLClassOrGeneralEditWin::FillMemberTree() {
    const bool kept = std::exchange(SuppressTreeChange, true);
    TreeViewObjects->clear();
    CurrentNode = nullptr;
    auto group = [this](const char* text) {
        QTreeWidgetItem* node = GroupNode(text);
        if (!node) node = new QTreeWidgetItem(TreeViewObjects, QStringList{text});
        return node;
    };
    for (const MemberRow& row : classLoad.rows) {
        // The class's own rows come first: the rest are inherited.
        if (row.className != EditedClassName) break;
        const char* text = nullptr;
        switch (row.kind) {
        case MEMBER_KIND_PROPERTY: text = GROUP_PROPERTIES; break;
        case MEMBER_KIND_METHOD: {
            QString dotted = EditedClassName + u'.' + row.name;
            if (classLoad.unknown.count(dotted)) break;
            text = classLoad.externals.count(dotted) ? GROUP_EXTERNAL : GROUP_METHODS;
            break;
        }
        case MEMBER_KIND_OPERATOR: text = GROUP_METHODS; break;
        case MEMBER_KIND_CONSTRUCTOR: text = GROUP_CONSTRUCTOR; break;
        default: break;
        }
        if (text) new QTreeWidgetItem(group(text), QStringList{row.name});
    }
    TreeViewObjects->sortItems(0, Qt::AscendingOrder);
    TreeViewObjects->expandAll();
    TreeViewObjects->setCurrentItem(nullptr);
    SuppressTreeChange = kept;
}

void TAPLClassOrGeneralEditWin::SelectSilently(QTreeWidgetItem* node) {
    const bool kept = std::exchange(SuppressTreeChange, true);
    TreeViewObjects->setCurrentItem(node);
    SuppressTreeChange = kept;
}

void TAPLClassOrGeneralEditWin::TreeViewObjectsChange(QTreeWidgetItem* node) {
    if (!SuppressTreeChange) ShowSelectedMember(node);
}

void TAPLClassOrGeneralEditWin::ShowSelectedMember(QTreeWidgetItem* node) {
    const bool memberLoaded = !SummaryShown && !ExternalShown && !CurrentMember.isEmpty();
    if (memberLoaded && (GetModified() || attributesChanged)) {
        int answer = editor_boxes.ask
                         ? editor_boxes.ask(this, WARNING_BOX_TITLE, QString(CLOSE_SAVE_QUESTION).arg(objectName),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                         : QMessageBox::warning(this, WARNING_BOX_TITLE,
                                                QString(CLOSE_SAVE_QUESTION).arg(objectName).replace("\r\n", "\n"),
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            SelectSilently(CurrentNode);
            return;
        }
        if (answer == QMessageBox::Yes) {
            // The node is found again by its group and name once the fix
            // is done: the tree may be rebuilt meanwhile.
            QString group = node && node->parent() ? node->parent()->text(0) : QString();
            QString text = node ? node->text(0) : QString();
            const bool none = node == nullptr;
            QPointer<TAPLClassOrGeneralEditWin> self(this);
            FixInWorkspace([self, group, text, none](int code) {
                if (!self) return;
                if (code != 0) {
                    self->SelectSilently(self->CurrentNode);
                    return;
                }
                QTreeWidgetItem* again = nullptr;
                if (!none)
                    for (QTreeWidgetItemIterator it(self->TreeViewObjects); *it && !again; ++it)
                        if ((*it)->text(0) == text && ((*it)->parent() ? (*it)->parent()->text(0) : QString()) == group)
                            again = *it;
                self->SelectSilently(again);
                self->ShowMember(again);
            });
            return;
        }
        SetModified(false);
    }
    ShowMember(node);
}

void TAPLClassOrGeneralEditWin::ShowMember(QTreeWidgetItem* node) {
    attributesChanged = false;
    ClearUndo();
    settled_ = false;
    if (!node) {
        CurrentNode = nullptr;
        ShowClassSummary();
        return;
    }
    CurrentNode = node;
    if (node->childCount() > 0 || !node->parent()) {
        ShowClassSummary();
        return;
    }
    const QString group = node->parent()->text(0);
    if (group == GROUP_EXTERNAL) {
        ShowExternalMethod(node->text(0));
        ApplyClassTitle();
        return;
    }
    if (group != GROUP_METHODS && group != GROUP_CONSTRUCTOR && group != GROUP_PROPERTIES) {
        ShowClassSummary();
        return;
    }
    const bool isProperty = group == GROUP_PROPERTIES;
    CurrentMember = EditedClassName + u'.' + node->text(0);
    APLTask* task = shell ? shell->task : nullptr;
    if (!task) return;
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    QString member = CurrentMember;
    task->PostErrand([task, self, member, isProperty] {
        EditorLoad load = LoadEditorObject(*task, member);
        PostToGuiThread([self, load, member, isProperty] {
            // A later choice wins.
            if (self && self->CurrentMember == member) self->LoadMember(load, isProperty);
        });
    });
}

void TAPLClassOrGeneralEditWin::LoadMember(const EditorLoad& given, bool isProperty) {
    // A property whose value is no character matrix is edited as the value
    // it is, in the array editor of "Class.member"; the pane names it.
    if (isProperty && given.array) {
        ShowPropertyInArrayEditor(given);
        return;
    }
    PropertyInArrayEditor = false;
    EditorLoad load = given;
    // A member not yet defined opens empty: as a header, or as no rows.
    if (load.text.isEmpty() || (load.kind != EDIT_METHOD && load.kind != EDIT_MEMBER_VARIABLE)) {
        load.kind = isProperty ? EDIT_MEMBER_VARIABLE : EDIT_METHOD;
        load.text.clear();
    }
    SummaryShown = false;
    ExternalShown = false;
    Contents->setReadOnly(false);
    LineNums->show();
    breakpoints.clear();
    OpenObject(load, isProperty ? EDIT_CHARACTERS : EDIT_FUNCTION, shell);
    ApplyClassTitle();
    settled_ = true;
    if (afterLoad_) std::exchange(afterLoad_, {})();
}

void TAPLClassOrGeneralEditWin::ShowPropertyInArrayEditor(const EditorLoad& load) {
    SummaryShown = false;
    ExternalShown = false;
    PropertyInArrayEditor = true;
    Contents->setReadOnly(true);
    objectKind = EDIT_CHARACTERS;
    WindowKind = KIND_VARIABLE_EDITOR;
    objectName = CurrentMember;
    loading_ = true;
    Contents->clear();
    AppendColouredText(load.name.mid(load.name.indexOf(u'.') + 1), Qt::blue);
    AppendColouredText("\r\n", Qt::black);
    AppendColouredText(PROPERTY_IN_ARRAY_EDITOR, Qt::black);
    loading_ = false;
    LineNums->hide();
    StatusHdr->setText("Property");
    SetModified(false);
    ApplyClassTitle();
    int result = 0;
    if (shell && shell->task && tool_windows.show_array_editor)
        tool_windows.show_array_editor(*shell->task, load, false, result, nullptr);
    settled_ = true;
    if (afterLoad_) std::exchange(afterLoad_, {})();
}

void TAPLClassOrGeneralEditWin::ShowExternalMethod(const QString& member) {
    SummaryShown = false;
    ExternalShown = true;
    PropertyInArrayEditor = false;
    Contents->setReadOnly(true);
    objectKind = EDIT_CHARACTERS;
    WindowKind = KIND_VARIABLE_EDITOR;
    CurrentMember = objectName = EditedClassName + u'.' + member;
    APLTask* task = shell ? shell->task : nullptr;
    if (!task) return;
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    QString dotted = CurrentMember;
    task->PostErrand([task, self, dotted, member] {
        std::string host = HostOfUnicode(dotted);
        int attributes = task->get_member_attributes(host.c_str());
        DefinitionText text = task->lookup_name(host.c_str(), true);
        QString description = EXTERNAL_METHOD_TEXT;
        if (text.kind != DEFINITION_KIND_NONE) {
            QString definition = UnicodeOfApl(text.text);
            int lamp = static_cast<int>(definition.indexOf(u'⍝'));
            description = lamp < 0 ? QString() : definition.mid(lamp + 1, EXTERNAL_METHOD_TEXT_LIMIT);
        }
        PostToGuiThread([self, dotted, member, attributes, description] {
            if (!self || self->CurrentMember != dotted) return;
            self->memberAttributes = attributes;
            self->attributesChanged = false;
            self->loading_ = true;
            self->Contents->clear();
            self->AppendColouredText(member, Qt::blue);
            self->AppendColouredText("\r\n", Qt::black);
            self->AppendColouredText(description, Qt::black);
            self->loading_ = false;
            self->LineNums->hide();
            self->StatusHdr->setText("External fn");
            self->SetModified(false);
            self->settled_ = true;
        });
    });
}

void TAPLClassOrGeneralEditWin::ShowClassSummary() {
    if (SummaryShown) {
        settled_ = true;
        return;
    }
    CurrentMember.clear();
    ExternalShown = false;
    PropertyInArrayEditor = false;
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
    SummaryShown = CurrentNode != nullptr;
    settled_ = true;
}

void TAPLClassOrGeneralEditWin::FixInWorkspace(std::function<void(int)> done) {
    if (SummaryShown || PropertyInArrayEditor || CurrentMember.isEmpty()) {
        if (done) done(0);
        return;
    }
    if (!ExternalShown) {
        TAPLEditWin::FixInWorkspace(std::move(done));
        return;
    }
    APLTask* task = shell ? shell->task : nullptr;
    if (!attributesChanged || !task) {
        if (done) done(0);
        return;
    }
    attributesChanged = false;
    std::string name = HostOfUnicode(CurrentMember);
    int attributes = memberAttributes;
    task->PostErrand([task, name, attributes, done] {
        int code = task->set_member_attributes(name.c_str(), attributes);
        if (done) PostToGuiThread([done, code] { done(code); });
    });
}

// ---- The commands ----

void TAPLClassOrGeneralEditWin::AddAndSave(const QString& groupText, const QString& name) {
    QTreeWidgetItem* group = GroupNode(groupText);
    const bool kept = std::exchange(SuppressTreeChange, true);
    if (!group) group = new QTreeWidgetItem(TreeViewObjects, QStringList{groupText});
    auto* node = new QTreeWidgetItem(group, QStringList{name});
    TreeViewObjects->sortItems(0, Qt::AscendingOrder);
    TreeViewObjects->expandAll();
    SuppressTreeChange = kept;
    TreeViewObjects->setCurrentItem(node);
    // The member opens once the worker has looked at it; the save
    // follows then.  A new member must reach the class even unchanged.
    const QString member = EditedClassName + u'.' + name;
    afterLoad_ = [this, member] {
        if (CurrentMember != member) return;
        SetModified(true);
        FixInWorkspace();
    };
}

void TAPLClassOrGeneralEditWin::NewConstructorItemClick() {
    if (QTreeWidgetItem* group = GroupNode(GROUP_CONSTRUCTOR)) {
        if (group->childCount() > 0) TreeViewObjects->setCurrentItem(group->child(0));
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
    if (FindMemberNode(name)) return refuse(MEMBER_NAME_IN_USE);
    if (property && name == EditedClassName) return refuse(PROPERTY_NAMED_LIKE_CLASS);
    AddAndSave(property ? GROUP_PROPERTIES : name == EditedClassName ? GROUP_CONSTRUCTOR : GROUP_METHODS, name);
}

void TAPLClassOrGeneralEditWin::EraseItemClick() {
    QTreeWidgetItem* node = TreeViewObjects->currentItem();
    APLTask* task = shell ? shell->task : nullptr;
    if (!node || node->childCount() > 0 || !node->parent() || !task) return;
    QString member = node->text(0);
    QString question = QString(ERASE_MEMBER_QUESTION).arg(member);
    int answer = editor_boxes.ask
                     ? editor_boxes.ask(this, WARNING_BOX_TITLE, question, QMessageBox::Yes | QMessageBox::No)
                     : QMessageBox::warning(this, WARNING_BOX_TITLE, question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    std::string cls = HostOfUnicode(EditedClassName), name = HostOfUnicode(member);
    QString className = EditedClassName;
    task->PostErrand([task, self, cls, name, className, member] {
        int code = task->delete_member(cls.c_str(), name.c_str());
        ClassLoad load = LoadClass(*task, className);
        PostToGuiThread([self, code, load, member] {
            if (!self) return;
            if (code != 0) {
                const char* text = ERASE_MEMBER_FAILED;
                editor_boxes.ask ? editor_boxes.ask(self, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                                 : QMessageBox::critical(self, ERROR_BOX_TITLE, text);
                return;
            }
            self->SummaryShown = false;
            QTreeWidgetItem* gone = self->FindMemberNode(member);
            QTreeWidgetItem* group = gone ? gone->parent() : nullptr;
            self->classLoad = load;
            self->ClassChangeStamp = load.changeStamp;
            if (group) self->TreeViewObjects->setCurrentItem(group);
            // The member is gone: what it showed is not saved.
            if (gone && self->CurrentNode == gone) self->CurrentNode = group;
            const bool kept = std::exchange(self->SuppressTreeChange, true);
            delete gone;
            if (group && group->childCount() == 0) self->FillMemberTree();
            self->SuppressTreeChange = kept;
            self->SummaryShown = false;
            self->ShowMember(self->TreeViewObjects->currentItem());
        });
    });
}

void TAPLClassOrGeneralEditWin::PrintClassItemClick() {
    APLTask* task = shell ? shell->task : nullptr;
    if (!task) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    auto done = [self](int result) {
        QApplication::restoreOverrideCursor();
        if (self) emit self->ClassPrinted(result);
    };
    if (!PrintClassSummary(EditedClassName, Contents, GetTitle(), *task, done)) {
        QApplication::restoreOverrideCursor();
        Ask(WARNING_BOX_TITLE, PRINTER_IN_USE, QMessageBox::Ok);
        emit ClassPrinted(PRINT_PRINTER_IN_USE);
    }
}

void TAPLClassOrGeneralEditWin::ReparentItemClick() {
    APLTask* task = shell ? shell->task : nullptr;
    if (!task) return;
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    task->PostErrand([task, self] {
        QStringList classes = class_names(*task);
        PostToGuiThread([task, self, classes] {
            if (!self) return;
            TAPLCreateClassDialog dialog(self);
            dialog.Setup(self->EditedClassName, classes, true);
            if (run_class_dialog(dialog) != QDialog::Accepted) return;
            std::string cls = HostOfUnicode(self->EditedClassName), parent = HostOfUnicode(dialog.Parent());
            QString className = self->EditedClassName;
            task->PostErrand([task, self, cls, parent, className] {
                int code = task->set_class_parent_by_name(cls.c_str(), parent.c_str());
                ClassLoad load = LoadClass(*task, className);
                PostToGuiThread([self, code, load] {
                    if (!self) return;
                    if (code != 0) {
                        const char* text = code == ERR_DOMAIN ? REPARENT_DESCENDANT : REPARENT_FAILED;
                        editor_boxes.ask ? editor_boxes.ask(self, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                                         : QMessageBox::critical(self, ERROR_BOX_TITLE, text);
                        return;
                    }
                    self->classLoad = load;
                    self->ClassChangeStamp = load.changeStamp;
                    self->SummaryShown = false;
                    self->ShowMember(self->CurrentNode);
                });
            });
        });
    });
}

// ---- Keeping in step with the task ----

void TAPLClassOrGeneralEditWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_SYNTAX_COLOURS:
        if (ExternalShown) break;
        if (SummaryShown) {
            SummaryShown = false;
            ShowClassSummary();
            SummaryShown = true;
        } else {
            TAPLEditWin::ShellMessage(code, argument1, argument2);
        }
        break;
    case SM_NAME_CHANGED: ApplyClassTitle(); break;
    case SM_BUSY:
        TreeViewObjects->setEnabled(false);
        Contents->setEnabled(false);
        break;
    case SM_READY:
    case SM_FIXED: ClassChanged(code, code == SM_FIXED && argument2 == reinterpret_cast<intptr_t>(this)); break;
    default: TAPLEditWin::ShellMessage(code, argument1, argument2); break;
    }
}

void TAPLClassOrGeneralEditWin::ClassChanged(int code, bool fromHere) {
    APLTask* task = shell ? shell->task : nullptr;
    if (!task) return;
    // A fix made here of the member shown under its own name needs no new
    // tree; one that renamed it (its header gave another name) does.
    const int dot = static_cast<int>(objectName.indexOf(u'.'));
    const QString named = fromHere && code == SM_FIXED && dot >= 0 ? objectName.mid(dot + 1) : QString();
    const bool sameName = !named.isEmpty() && CurrentNode && CurrentNode->text(0) == named;
    QPointer<TAPLClassOrGeneralEditWin> self(this);
    QString className = EditedClassName;
    task->PostErrand([task, self, className, fromHere, named, sameName] {
        ClassLoad load = LoadClass(*task, className);
        PostToGuiThread([self, load, fromHere, named, sameName] {
            if (!self) return;
            auto enable = [&] {
                self->TreeViewObjects->setEnabled(true);
                self->Contents->setEnabled(true);
            };
            if (load.nameClass == NAME_CLASS_UNDEFINED) {
                self->SetModified(false);
                self->attributesChanged = false;
                self->close();
                return;
            }
            const ChangeStamp& was = self->ClassChangeStamp;
            const bool same = load.changeStamp.time == was.time && load.changeStamp.date == was.date;
            if ((same && !fromHere) || self->GetModified()) return enable();
            self->ClassChangeStamp = load.changeStamp;
            self->classLoad = load;
            if (sameName) return enable();
            QString text;
            int level = 1;
            if (QTreeWidgetItem* node = self->CurrentNode) {
                text = node->text(0);
                level = node->parent() ? 1 : 0;
            }
            if (!named.isEmpty()) text = named;
            self->SuppressTreeChange = true;
            self->FillMemberTree();
            QTreeWidgetItem* found = nullptr;
            for (QTreeWidgetItemIterator it(self->TreeViewObjects); *it && !found; ++it)
                if ((*it)->text(0) == text && ((*it)->parent() ? 1 : 0) == level) found = *it;
            if (found) {
                self->TreeViewObjects->setCurrentItem(found);
                self->CurrentNode = found;
                self->SuppressTreeChange = false;
                if (level == 0) {
                    self->SummaryShown = false;
                    self->ShowClassSummary();
                }
            } else {
                self->SuppressTreeChange = false;
                if (QTreeWidgetItem* first = self->TreeViewObjects->topLevelItem(0))
                    self->TreeViewObjects->setCurrentItem(first);
                else
                    self->ShowMember(nullptr);
            }
            enable();
        });
    });
}

}  // namespace kovawin
