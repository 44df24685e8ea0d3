// The control browser (see control_browser.h).
#include "frontend/guisys/control_browser.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "frontend/app/context_help.h"
#include "frontend/guisys/control_preview.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/class_member_model.h"

namespace kovawin {

namespace {

constexpr int BROWSER_WIDTH = 704;
constexpr int BROWSER_HEIGHT = 412;
constexpr int BROWSER_MIN_WIDTH = 340;
constexpr int BROWSER_MIN_HEIGHT = 300;
// Only the starting width: the right side gets the remaining 704 - 185 = 519 pixels, and the user
// can move the divider.
constexpr int TREE_WIDTH = 185;
constexpr int HEADER_HEIGHT = 80;
// The starting height of the tab pages; half of it, 96, is their minimum, and the entry details
// start with 412 - 80 - 192 = 140.
constexpr int PAGES_HEIGHT = 192;

// The pages, in order.
enum Page { PAGE_PROPERTIES, PAGE_ARRAY_PROPERTIES, PAGE_METHODS, PAGE_EVENTS, PAGE_CONSTANTS };

// A read-only edit instead of a label lets the user select and copy the text. It takes the button
// colour as background and has no frame, so that it blends with the header.
QLineEdit* header_edit(bool bold) {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setFrame(false);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, Qt::blue);
    edit->setPalette(p);
    if (bold) {
        QFont f = edit->font();
        f.setBold(true);
        edit->setFont(f);
    }
    return edit;
}

QListView* page_list(QStringListModel* entries, QColor colour) {
    auto* list = new QListView;
    // A view does not own its model; the browser is the parent of these models and deletes them.
    list->setModel(entries);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = list->palette();
    p.setColor(QPalette::Text, colour);
    list->setPalette(p);
    return list;
}

}  // namespace

TAPLControlBrowser::TAPLControlBrowser(APLShell* owner_shell, QWidget* owner) : TAPLShellWindow(owner) {
    shell = owner_shell;
    setWindowTitle(QString::fromLatin1(CONTROL_BROWSER_CAPTION));
    resize(BROWSER_WIDTH, BROWSER_HEIGHT);
    setMinimumSize(BROWSER_MIN_WIDTH, BROWSER_MIN_HEIGHT);

    ControlClasses = new ClassMemberModel(this);
    // The tree is filled before the view exists and before any signal is connected, so filling it
    // cannot trigger TreeViewControlsChange.
    AddClasses();
    TreeViewControls = new QTreeView;
    TreeViewControls->setModel(ControlClasses);
    TreeViewControls->setHeaderHidden(true);
    TreeViewControls->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewControls->setMinimumWidth(1);

    // The widgets here are made without a parent; adding them to a layout, splitter or tab widget
    // below hands over their ownership.
    LabelNameHeader = new QLabel("Name:");
    LabelProgIDHeader = new QLabel("ProgID:");
    LabelCLSIDHeader = new QLabel("Class ID:");
    LabelDescHeader = new QLabel("Details:");
    EditControlName = header_edit(true);
    EditProgID = header_edit(false);
    EditCLSID = header_edit(false);
    EditControlDesc = header_edit(false);
    ButtonHelp = new QPushButton("Show &Help");
    ButtonPreview = new QPushButton("&Preview...");
    auto* header = new QWidget;
    header->setFixedHeight(HEADER_HEIGHT);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    // The two arrays run in parallel: a label and the edit at the same position share a grid row.
    QLabel* labels[] = {LabelNameHeader, LabelProgIDHeader, LabelCLSIDHeader, LabelDescHeader};
    QLineEdit* edits[] = {EditControlName, EditProgID, EditCLSID, EditControlDesc};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(labels[row], row, 0);
        grid->addWidget(edits[row], row, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonHelp);
    buttons->addWidget(ButtonPreview);
    // The buttons take the third column across rows 0 and 1, so they do not stretch the single
    // rows of the header.
    grid->addLayout(buttons, 0, 2, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 1);

    PageControl1 = new QTabWidget;
    PageControl1->setMinimumHeight(PAGES_HEIGHT / 2);
    Properties = new QStringListModel(this);
    ArrayProperties = new QStringListModel(this);
    Methods = new QStringListModel(this);
    Events = new QStringListModel(this);
    ListBoxProperties = page_list(Properties, QColor(128, 0, 0));
    ListBoxArrayProperties = page_list(ArrayProperties, QColor(128, 0, 128));
    ListBoxMethods = page_list(Methods, QColor(0, 0, 128));
    ListBoxEvents = page_list(Events, palette().color(QPalette::Text));
    TreeViewConstants = new QTreeView;
    TreeViewConstants->setHeaderHidden(true);
    QPalette green = TreeViewConstants->palette();
    green.setColor(QPalette::Text, QColor(0, 102, 0));
    TreeViewConstants->setPalette(green);
    // The tabs must be added in the order of the Page enum, because its values are used as tab
    // positions when pages are hidden, chosen or handled on a change.
    PageControl1->addTab(ListBoxProperties, "Properties");
    PageControl1->addTab(ListBoxArrayProperties, "Array Properties");
    PageControl1->addTab(ListBoxMethods, "Methods");
    PageControl1->addTab(ListBoxEvents, "Events");
    PageControl1->addTab(TreeViewConstants, "Constants");

    LabelItemName = new QLabel("Name");
    LabelItemSyntax = new QLabel("Syntax");
    LabelItemDesc = new QLabel("Desc");
    LabelItemDesc->setWordWrap(true);
    LabelItemDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* details = new QWidget;
    // Without this a plain child widget would not paint its own background, and the tooltip colour
    // set below would not show.
    details->setAutoFillBackground(true);
    QPalette tip = details->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    details->setPalette(tip);
    auto* lines = new QVBoxLayout(details);
    lines->addWidget(LabelItemName);
    lines->addWidget(LabelItemSyntax);
    lines->addWidget(LabelItemDesc, 1);

    auto* lower = new QSplitter(Qt::Vertical);
    lower->addWidget(PageControl1);
    lower->addWidget(details);
    lower->setSizes({PAGES_HEIGHT, BROWSER_HEIGHT - HEADER_HEIGHT - PAGES_HEIGHT});
    auto* right = new QWidget;
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header);
    column->addWidget(lower, 1);
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(TreeViewControls);
    split->addWidget(right);
    split->setSizes({TREE_WIDTH, BROWSER_WIDTH - TREE_WIDTH});
    // Only the right side has a stretch factor, so the tree keeps its width when the window is
    // resized.
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    EditControlName->clear();
    EditControlDesc->clear();
    EditProgID->clear();
    for (QLabel* l : labels) l->setEnabled(false);
    ButtonPreview->setEnabled(false);
    ButtonHelp->setEnabled(false);
    // A hidden tab keeps its position, so the Page values of the tabs after it remain right.
    PageControl1->setTabVisible(PAGE_ARRAY_PROPERTIES, false);
    PageControl1->setTabVisible(PAGE_CONSTANTS, false);

    // The connections to selection models have to follow setModel, which gives a view a new
    // selection model; one connected earlier would no longer report anything.
    connect(TreeViewControls->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) { TreeViewControlsChange(node); });
    // Following the current row rather than clicks covers the keyboard too. The flag keeps the
    // handlers quiet while ChooseFirstEntries sets a row in all three lists, which would otherwise
    // write the details several times.
    connect(ListBoxProperties->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!choosing_) ListBoxPropertiesClick();
    });
    connect(ListBoxMethods->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!choosing_) ListBoxMethodsClick();
    });
    connect(ListBoxEvents->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!choosing_) ListBoxEventsClick();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { PageControl1Change(page); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    // The shell may be null, and the window then works without being registered.
    if (shell) shell->AddWindow(this);
}

TAPLControlBrowser::~TAPLControlBrowser() = default;

// The four groups; one node per built-in class, the first of its names.
void TAPLControlBrowser::AddClasses() {
    const QString activeX = QString::fromLatin1(ACTIVEX_GROUP), builtIn = QString::fromLatin1(BUILT_IN_GROUP),
                  insertable = QString::fromLatin1(INSERTABLE_GROUP), server = QString::fromLatin1(SERVER_GROUP);
    std::vector<std::pair<QString, QString>> classes;
    auto table = GuiClassTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // Synonyms follow each other with the same id, so comparing with the entry before is
        // enough: ids 3, 3, 4 give two nodes, named by the first and third entries.
        if (i > 0 && table[i].id == table[i - 1].id) continue;
        classes.emplace_back(builtIn, QString::fromLatin1(table[i].name));
    }
    // The remaining groups come from the registered classes; the flag of ListControlClasses
    // separates the insertable controls from the others.
    for (const std::string& progid : ListAutomationClasses())
        classes.emplace_back(server, QString::fromStdString(progid));
    for (const std::string& progid : ListControlClasses(false))
        classes.emplace_back(activeX, QString::fromStdString(progid));
    for (const std::string& progid : ListControlClasses(true))
        classes.emplace_back(insertable, QString::fromStdString(progid));
    // The group list fixes the order of the top nodes independently of the order in which the
    // classes were collected above.
    ControlClasses->Fill(classes, {activeX, builtIn, insertable, server});
    // The group indexes are read only after Fill has built the nodes. TreeViewControlsChange
    // compares a chosen node's parent with them to decide how to describe the class.
    activeXNode = ControlClasses->Group(activeX);
    builtInNode = ControlClasses->Group(builtIn);
    insertableNode = ControlClasses->Group(insertable);
    serverNode = ControlClasses->Group(server);
}

void TAPLControlBrowser::ResetDisplay() {
    for (QLineEdit* e : {EditControlName, EditProgID, EditCLSID, EditControlDesc}) e->clear();
    for (QLabel* l : {LabelItemName, LabelItemSyntax, LabelItemDesc}) l->clear();
    for (QLabel* l : {LabelNameHeader, LabelProgIDHeader, LabelCLSIDHeader, LabelDescHeader}) l->setEnabled(false);
    // Emptying the lists also matters to TreeViewControlsChange, which counts their rows to learn
    // whether an automation class showed any members.
    for (QStringListModel* entries : {Properties, ArrayProperties, Methods, Events}) entries->setStringList({});
    ButtonPreview->setEnabled(false);
    ButtonHelp->setEnabled(false);
}

void TAPLControlBrowser::TreeViewControlsChange(const QModelIndex& node) {
    // The old description goes first, so nothing can ask it for details while the display is being
    // changed.
    classInfo.reset();
    ResetDisplay();
    // A group node or an invalid index names no class, so the cleared display is left as it is.
    if (!ClassMemberModel::IsMember(node)) return;
    const QString name = node.data().toString();
    const QModelIndex group = node.parent();
    EditControlName->setText(name);
    if (group == serverNode || group == activeXNode || group == insertableNode) {
        ShowAutomationClass(name);
        // Zero rows mean that the class could not be read or that none of its members is visible;
        // both leave nothing worth previewing.
        bool members = Properties->rowCount() + Methods->rowCount() + Events->rowCount() > 0;
        // Only the group of ordinary controls can be previewed; insertable controls and server
        // objects never enable the button.
        ButtonPreview->setEnabled(group == activeXNode && members);
        return;
    }
    if (group != builtInNode) return;
    classInfo = std::make_unique<MDescribeControlBuiltIn>(name.toStdString());
    PageControl1->setTabVisible(PAGE_ARRAY_PROPERTIES, false);
    PageControl1->setTabVisible(PAGE_CONSTANTS, false);
    LabelNameHeader->setEnabled(true);
    LabelDescHeader->setEnabled(true);
    if (classInfo->description) EditControlDesc->setText(QString::fromLatin1(classInfo->description));
    FillLists();
    // Depends on the topic alone: OLEContainer, class 48, has a description but a null topic and
    // leaves the button disabled.
    ButtonHelp->setEnabled(classInfo->helpTopic != nullptr);
    // Has to follow FillLists, because it can only choose rows that exist.
    ChooseFirstEntries();
}

// An automation object's members under the names APL code gives them.
void TAPLControlBrowser::ShowAutomationClass(const QString& progid) {
    // Held locally until its members are known to be readable; classInfo stays null otherwise, and
    // ShowEntry then shows no details.
    auto info = std::make_unique<MDescribeControlOCX>(progid.toStdString());
    PageControl1->setTabVisible(PAGE_ARRAY_PROPERTIES, false);
    PageControl1->setTabVisible(PAGE_CONSTANTS, false);
    LabelProgIDHeader->setEnabled(true);
    EditProgID->setText(progid);
    // Shown before the test on the members, so a registered class whose library cannot be loaded
    // still displays its identifier.
    if (!info->classId.empty()) {
        LabelCLSIDHeader->setEnabled(true);
        EditCLSID->setText(QString::fromStdString(info->classId));
        // Puts the cursor at the start so that a long identifier is shown from its beginning in a
        // narrow field.
        EditCLSID->setCursorPosition(0);
    }
    // A class whose members cannot be read (its library or server is not
    // there) has nothing to show.
    if (info->kind != DESCRIBE_AUTOMATION) {
        EditControlDesc->setText(QString::fromLatin1(NO_DETAILS_TEXT));
        LabelItemSyntax->setText(QString::fromLatin1(NO_SYNTAX_TEXT));
        // The lists are still empty from ResetDisplay, which is how the caller finds that there
        // are no members to preview.
        return;
    }
    // Must come before FillLists, which reads the members from classInfo. After the move, info is
    // null and must not be used again.
    classInfo = std::move(info);
    LabelNameHeader->setEnabled(true);
    LabelDescHeader->setEnabled(true);
    // Read as UTF-8 because the automation description was converted with toStdString, while the
    // built-in texts are Latin-1 literals.
    if (classInfo->description) EditControlDesc->setText(QString::fromUtf8(classInfo->description));
    FillLists();
    ChooseFirstEntries();
}

void TAPLControlBrowser::ChooseFirstEntries() {
    choosing_ = true;
    // Each list gets a current row now, so that switching to its page later has an entry to
    // describe at once; an empty list is left without one.
    for (QListView* l : {ListBoxProperties, ListBoxMethods, ListBoxEvents})
        if (l->model()->rowCount() > 0) l->setCurrentIndex(l->model()->index(0, 0));
    choosing_ = false;
    {
        // Blocked so that returning to the first page does not run PageControl1Change; the page
        // itself still switches, and the call below writes the details exactly once.
        QSignalBlocker quiet(PageControl1);
        PageControl1->setCurrentIndex(PAGE_PROPERTIES);
    }
    // With no properties the detail lines stay empty, although the other lists may have a chosen
    // row.
    if (Properties->rowCount() > 0) ListBoxPropertiesClick();
}

// The lists of the class's members, each in order of their texts (case
// counting); an automation object's with their prefixes.  Each row keeps
// the index of its member for the entry's details.
void TAPLControlBrowser::FillLists() {
    bool automation = classInfo->kind == DESCRIBE_AUTOMATION;
    // A property "Value" is listed as "xValue", a method "Go" as "XGo" and an event "Done" as
    // "onXDone"; built-in names are listed unchanged.
    QString property = automation ? "x" : "", method = automation ? "X" : "", event = automation ? "onX" : "";
    using Rows = std::vector<std::pair<QString, int>>;
    Rows properties, methods, events;
    DescribeItem* item = nullptr;
    // The answer decides when to stop and the name decides whether to list, so nameless records
    // are passed over without ending the loop. The text is copied into a QString at once because
    // the next query reuses the record.
    for (int i = 0; classInfo->GetPropertyInfo(i, &item) == DESCRIBE_OK; ++i)
        if (item->memberName) properties.emplace_back(property + QString::fromLatin1(item->memberName), i);
    DescribeFunction* function = nullptr;
    // Here i is the index in the describer's own list, including the hidden entries, and not a
    // count of the rows collected.
    for (int i = 0; classInfo->GetMethodInfo(i, &function) == DESCRIBE_OK; ++i)
        if (!function->hidden && function->memberName)
            methods.emplace_back(method + QString::fromLatin1(function->memberName), i);
    for (int i = 0; classInfo->GetEventInfo(i, &function) == DESCRIBE_OK; ++i)
        if (!function->hidden && function->memberName)
            events.emplace_back(event + QString::fromLatin1(function->memberName), i);
    // Ties each model to its rows and to the index list that ShowAutomationEntry uses, so all
    // three pages go through the same steps.
    const std::tuple<QStringListModel*, Rows*, std::vector<int>*> pages[] = {{Properties, &properties, &propertyIndex_},
                                                                             {Methods, &methods, &methodIndex_},
                                                                             {Events, &events, &eventIndex_}};
    for (auto [entries, rows, index] : pages) {
        // Comparison is by character code, so "Z" comes before "a"; entries with equal texts keep
        // the order of their members.
        std::stable_sort(rows->begin(), rows->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList names;
        index->clear();
        for (const auto& [name, i] : *rows) {
            names << name;
            // Row and index are pushed together so the lists stay parallel: members 0 "Width" and
            // 1 "Height" are shown as Height, Width with the indexes 1, 0.
            index->push_back(i);
        }
        // Done after the index list is complete, so the rows never appear before the indexes that
        // belong to them.
        entries->setStringList(names);
    }
}

// A built-in class's entries have no syntax line of their own.
void TAPLControlBrowser::ShowEntry(QListView* list, const char* format) {
    // Cleared before the checks below, so an empty list or a missing description leaves no text of
    // an earlier entry behind.
    for (QLabel* l : {LabelItemName, LabelItemSyntax, LabelItemDesc}) l->clear();
    const QModelIndex chosen = list->currentIndex();
    if (!chosen.isValid() || !classInfo) return;
    // The format turns the row's text into a title: "Width" with "%1 property" gives "Width
    // property". Automation entries keep the prefix they are listed with.
    LabelItemName->setText(QString::fromLatin1(format).arg(chosen.data().toString()));
    if (classInfo->kind == DESCRIBE_AUTOMATION)
        ShowAutomationEntry(list);
    else
        LabelItemDesc->setText(QString::fromLatin1(SEE_HELP_TEXT));
}

// The member is asked for again by its index; one that no longer answers
// leaves the lines empty.
void TAPLControlBrowser::ShowAutomationEntry(QListView* list) {
    const int row = list->currentIndex().row();
    // A row outside the list gives -1, which the queries answer with DESCRIBE_END, so the error
    // paths below handle it without a separate check.
    auto index_of = [row](const std::vector<int>& rows) { return row < int(rows.size()) ? rows[size_t(row)] : -1; };
    std::string syntax;
    const char* doc = nullptr;
    if (list == ListBoxProperties) {
        DescribeItem* item = nullptr;
        if (classInfo->GetPropertyInfo(index_of(propertyIndex_), &item) != DESCRIBE_OK) {
            // ShowEntry has already written the name, so it must be taken back when the member
            // does not answer.
            LabelItemName->clear();
            return;
        }
        syntax = PropertySyntax(*item);
        // Only borrowed from the record; it remains valid to the end of this function because no
        // further property query is made before it is used.
        doc = item->docString;
    } else {
        // The properties list was handled above, so a list that is not the methods list is taken
        // to be the events list.
        const bool method = list == ListBoxMethods;
        DescribeFunction* function = nullptr;
        int rc = method ? classInfo->GetMethodInfo(index_of(methodIndex_), &function)
                        : classInfo->GetEventInfo(index_of(eventIndex_), &function);
        if (rc != DESCRIBE_OK) {
            LabelItemName->clear();
            return;
        }
        // The second argument adds the direction marks for methods; events are written without
        // them.
        syntax = FunctionSyntax(*function, method);
        doc = function->docString;
    }
    LabelItemSyntax->setText(QString::fromStdString(syntax));
    if (doc) LabelItemDesc->setText(QString::fromUtf8(doc));
}

// These three run both when a row is chosen and when a page is opened, so the shared detail lines
// always describe the list in front.
void TAPLControlBrowser::ListBoxPropertiesClick() { ShowEntry(ListBoxProperties, "%1 property"); }
void TAPLControlBrowser::ListBoxMethodsClick() { ShowEntry(ListBoxMethods, "%1 method"); }
void TAPLControlBrowser::ListBoxEventsClick() { ShowEntry(ListBoxEvents, "%1 event"); }

void TAPLControlBrowser::PageControl1Change(int page) {
    switch (page) {
        case PAGE_PROPERTIES: ListBoxPropertiesClick(); break;
        case PAGE_METHODS: ListBoxMethodsClick(); break;
        case PAGE_EVENTS: ListBoxEventsClick(); break;
        // The array property and constant pages have no entry details, so the lines of the page
        // left behind are cleared.
        default:
            for (QLabel* l : {LabelItemName, LabelItemSyntax, LabelItemDesc}) l->clear();
            break;
    }
}

void TAPLControlBrowser::ButtonHelpClick() {
    // Checked again here because classInfo is null whenever no class is described, and the topic
    // of a described class may be null as well.
    if (classInfo && classInfo->helpTopic) ShowHelpTopic(QString::fromLatin1(classInfo->helpTopic));
}

void TAPLControlBrowser::ButtonPreviewClick() {
    // Takes the ProgID from the header field, which ShowAutomationClass fills; the button is
    // enabled only for a class that passed through it.
    ShowControlPreview(shell, EditProgID->text(), EditControlName->text());
}

TAPLControlBrowser* ShowControlBrowser(APLShell* shell, QWidget* owner) {
    if (shell) {
        // An open browser is brought back instead of opening a second one for the same shell.
        // Without a shell there is no list to search, and each call makes a new window.
        for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
            // The chain links shell windows through their base class, so the cast picks out the
            // browser and gives null for other kinds.
            if (auto* browser = dynamic_cast<TAPLControlBrowser*>(w)) {
                // Restored first, since showing or raising a minimized window does not bring it
                // back to its normal size.
                if (browser->isMinimized()) browser->showNormal();
                browser->show();
                browser->raise();
                browser->activateWindow();
                return browser;
            }
        }
    }
    auto* browser = new TAPLControlBrowser(shell, owner);
    browser->show();
    return browser;
}

}  // namespace kovawin
