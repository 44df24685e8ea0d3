#include "frontend/tools/compareresultlist.h"

#include <algorithm>

#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task_remote.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/tools/comparewin.h"

namespace kovawin {

namespace {

constexpr int RECORD_ROLE = Qt::UserRole + 1;
constexpr int ITEM_CLASS_BITS = 0x7F;
constexpr int ITEM_CLASS_VARIABLE_ENTRY = 3;
constexpr int ITEM_CLASS_SHARED = 7;
constexpr int ITEM_CLASS_OBJECT = 16;
constexpr int WINDOW_WIDTH = 952, WINDOW_HEIGHT = 547;
constexpr int PANEL_WIDTH = 313, BOTTOM_HEIGHT = 153, TREE_INDENT = 19;
constexpr const char* CLASSES_NODE = "Classes";
constexpr const char* CLASS_PARENT_NODE = "Class Parent";
constexpr const char* NO_PARENT = "<None>";
// The system variables every workspace listing holds, in this order.
constexpr const char* SYSTEM_VARIABLES[] = {"LX", "IO", "PP", "PW", "RL", "CT", "FC", "PR", "CS"};
constexpr char16_t QUAD = u'\u2395';

int error_box(QWidget* owner, const QString& text) {
    return AskEditorBox(owner, ERROR_BOX_TITLE, text, QMessageBox::Ok);
}

// One listed node: under a class's node ("Classes", then the class) in a
// workspace listing, under its category, with its record; a class's node
// alone when the record is missing and the category empty.
struct ListedEntry {
    QString classNode;
    QString category;
    std::optional<ItemInfo> item;
};

struct Listing {
    int code = 0;
    QString message;
    std::vector<ListedEntry> entries;
};

std::string host(const QString& text) { return HostOfUnicode(text); }

ItemStamp stamp_of(const DefinitionText& text) {
    DefinitionStamp s = LookupStamp(text);
    return {s.year, s.month, s.day_of_week, s.day, s.hour, s.minute, s.second, s.milliseconds};
}

// The definition text and stamp of a function, operator or method.
void fetch_definition(APLTask& task, ItemInfo& item) {
    DefinitionText text = task.lookup_name(host(QString::fromStdString(item.FullName())).c_str(), true);
    if (text.kind == DEFINITION_KIND_NONE) return;
    item.Definition = UnicodeOfApl(text.text).toStdU16String();
    item.Stamp = stamp_of(text);
}

// What the task says of each object the item's value refers to, so that
// objects of two tasks can be compared: with the values of the objects of
// the workspace, and of the objects those values refer to without theirs
// (objects met inside the values of objects are not looked into).
void fetch_objects(APLTask& task, ItemInfo& item) {
    auto add = [&task, &item](uint32_t ref, bool withValue) {
        if (item.Objects.count(ref)) return;
        ObjectFacts facts;
        const ObjectSerial serial = task.get_object_serial(int(ref));
        facts.SerialHigh = serial.high;
        facts.SerialLow = serial.low;
        TaskResult<std::string> info = task.get_instance_info(int(ref));
        facts.Code = info.code;
        facts.Name = info.value;
        if (withValue && facts.Code == 0)
            if (std::optional<ArrayCopy> members = task.list_members(int(ref))) facts.Value = std::move(*members);
        item.Objects.emplace(ref, std::move(facts));
    };
    const std::vector<uint32_t> outer = ObjectReferences(*item.Value);
    for (uint32_t ref : outer) add(ref, true);
    // Adding to the map leaves the values already in it where they are.
    for (uint32_t ref : outer)
        if (const std::optional<ArrayCopy>& value = item.Objects[ref].Value)
            for (uint32_t inner : ObjectReferences(*value)) add(inner, false);
}

// A workspace variable's value by its name; a property's by the member
// request, which the interpreter answers for the class's own member.
void fetch_value(APLTask& task, ItemInfo& item) {
    if (!item.ClassName.empty()) {
        std::string className = host(QString::fromStdString(item.ClassName)), name = host(QString::fromStdString(item.Name));
        if (std::optional<MemberValue> member = task.get_member_value(className.c_str(), name.c_str()))
            item.Value = std::move(member->value);
    } else if (std::optional<ArrayCopy> value =
                   task.get_value_by_name_plain(host(QString::fromStdString(item.FullName())).c_str())) {
        item.Value = std::move(*value);
    }
    if (item.Value) fetch_objects(task, item);
}

ItemInfo new_item(APLTask& task, const QString& name, const QString& className, int kind) {
    ItemInfo item;
    item.Task = &task;
    item.Name = name.toStdString();
    item.ClassName = className.toStdString();
    item.Kind = kind;
    return item;
}

// The members of a class below `classNode`, then its Class Parent record.
int list_class_members(APLTask& task, const QString& className, uint32_t handle, const QString& classNode,
                       Listing& out) {
    std::optional<ArrayCopy> table = task.get_value_by_index(handle);
    if (!table) {
        out.message = QString(COMPARE_NO_MEMBERS).arg(className);
        return COMPARE_NO_ITEM;
    }
    MemberTable rows = MemberTableOfRecord(*table);
    if (rows.empty()) return COMPARE_DONE;
    QString parent = NO_PARENT;
    for (const MemberRow& row : rows) {
        if (row.className != className) {
            parent = row.className;
            break;
        }
        QString category;
        ItemInfo item = new_item(task, row.name, className, row.kind);
        item.Attributes = row.flags;
        item.Access = row.readOnly ? ACCESS_READ_ONLY : 0;
        switch (row.kind) {
            case ITEM_KIND_VARIABLE:
                category = "Properties";
                fetch_value(task, item);
                break;
            case ITEM_KIND_FUNCTION: {
                TaskResult<DefinitionInfo> info = task.get_definition_info(host(className + u'.' + row.name).c_str(), false);
                if (!info.ok()) continue;
                item.Flags = info.value.function_flags & 0xFF;
                category = item.Flags & ITEM_EXTERNAL ? "External Methods" : "Methods";
                fetch_definition(task, item);
                break;
            }
            case ITEM_KIND_OPERATOR:
                category = "Methods";
                fetch_definition(task, item);
                break;
            case ITEM_KIND_CONSTRUCTOR:
                category = "Constructor";
                fetch_definition(task, item);
                break;
            default: continue;
        }
        out.entries.push_back({classNode, category, std::move(item)});
    }
    out.entries.push_back({classNode, CLASS_PARENT_NODE, new_item(task, parent, className, ITEM_KIND_CLASS_PARENT)});
    return COMPARE_DONE;
}

// On the worker: every named item of the workspace with what its test
// needs, and the system variables.
Listing gather_workspace(APLTask& task) {
    Listing out;
    std::vector<std::pair<QString, uint32_t>> classes;
    ForEachWorkspaceItem(task, [&task, &out, &classes](uint32_t handle) {
        int itemClass = task.get_item_class(handle) & ITEM_CLASS_BITS;
        QString name = UnicodeOfApl(task.get_item_name(handle));
        QString category;
        int kind = 0, flags = 0;
        if (itemClass <= 2) {
            flags = task.get_item_flags(handle);
            kind = ITEM_KIND_FUNCTION;
            category = flags & ITEM_EXTERNAL ? "External Functions" : flags & ITEM_LOCKED ? "Functions (locked)" : "Functions";
        } else if (itemClass == ITEM_CLASS_VARIABLE_ENTRY) {
            kind = ITEM_KIND_VARIABLE;
            category = "Variables";
        } else if (itemClass == ITEM_CLASS_SHARED) {
            kind = ITEM_KIND_SHARED_VARIABLE;
            category = "Shared Variables";
        } else if (itemClass >= 11 && itemClass <= 14) {
            flags = task.get_item_flags(handle);
            kind = ITEM_KIND_OPERATOR;
            category = flags & ITEM_LOCKED ? "Operators (locked)" : "Operators";
        } else if (itemClass == ITEM_CLASS_OBJECT) {
            classes.push_back({name, handle});
            return;
        } else {
            return;
        }
        ItemInfo item = new_item(task, name, {}, kind);
        item.Flags = flags;
        out.entries.push_back({{}, category, std::move(item)});
    });
    task.nop();
    for (ListedEntry& entry : out.entries) {
        if (entry.item->Kind == ITEM_KIND_FUNCTION || entry.item->Kind == ITEM_KIND_OPERATOR)
            fetch_definition(task, *entry.item);
        else
            fetch_value(task, *entry.item);
    }
    for (const auto& [name, handle] : classes) {
        out.entries.push_back({name, {}, std::nullopt});
        if (int code = list_class_members(task, name, handle, name, out)) {
            out.code = code;
            return out;
        }
    }
    for (const char* letters : SYSTEM_VARIABLES) {
        QString name = QString(QChar(QUAD)) + letters;
        ItemInfo item = new_item(task, name, {}, ITEM_KIND_SYSTEM_VARIABLE);
        // The interpreter takes a system variable's name in UTF-8.
        if (std::optional<ArrayCopy> value = task.get_ws_settings(name.toStdString().c_str())) item.Value = std::move(*value);
        out.entries.push_back({{}, "System Variables", std::move(item)});
    }
    return out;
}

Listing gather_class(APLTask& task, const QString& className) {
    Listing out;
    uint32_t handle = task.find_name(host(className).c_str());
    if (handle == 0) {
        out.code = COMPARE_NO_ITEM;
        out.message = QString(COMPARE_CLASS_NOT_FOUND).arg(className);
        return out;
    }
    out.code = list_class_members(task, className, handle, {}, out);
    return out;
}

bool task_busy(const APLTask& task) {
    return !task.IsAwaitingInput() && (task.Status().state & TASK_BUSY_STATE_BITS) == 0;
}

// Every node of the tree in tree order.
void walk(QTreeWidgetItem* node, std::vector<QTreeWidgetItem*>& out) {
    out.push_back(node);
    for (int k = 0; k < node->childCount(); ++k) walk(node->child(k), out);
}
std::vector<QTreeWidgetItem*> all_nodes(QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> out;
    for (int k = 0; k < tree->topLevelItemCount(); ++k) walk(tree->topLevelItem(k), out);
    return out;
}

QTreeWidget* new_tree() {
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setIndentation(TREE_INDENT);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return tree;
}

}  // namespace

bool SecondTaskHandle::Live() const {
    if (!task || startFailed) return false;
    for (APLTask* t = APLTask::FirstTask(); t; t = t->next_task)
        if (t == task) return true;
    return false;
}

void ReleaseSecondTask(SecondTaskHandle& handle) {
    if (handle.Live()) {
        APLTaskRemote* task = handle.task;
        if (!task->end_session_requested) {
            bool running = !task->IsAwaitingInput();
            task->end_session_requested = true;
            // A task still starting ends at its first prompt.
            if (running && handle.prompted) task->set_attention(true);
            task->Signal();
        }
    }
    handle.task = nullptr;
}

// ---- drawing the marks

CompareMarkDelegate::CompareMarkDelegate(TAPLCompareResultList* window, QTreeWidget* tree)
    : QStyledItemDelegate(tree), window_(window), tree_(tree) {}

void CompareMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    QTreeWidgetItem* node = tree_->itemFromIndex(index);
    if (!node || !window_->HasDifferences(node)) return;
    int left = tree_->viewport()->width() - COMPARE_MARK_INSET - tree_->horizontalScrollBar()->value();
    if (left < 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::black);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    int top = option.rect.top() + (option.rect.height() - COMPARE_MARK_SIZE) / 2;
    painter->drawEllipse(QRect(left, top, COMPARE_MARK_SIZE, COMPARE_MARK_SIZE));
    painter->restore();
}

// ---- the window

TAPLCompareResultList::TAPLCompareResultList(QWidget* owner) : TAPLShellWindow(owner) {
    WindowKind = KIND_COMPARE_RESULTS;
    setWindowTitle(COMPARE_RESULTS_CAPTION);
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    Splitters = new QSplitter(Qt::Horizontal);
    auto panel = [](QLabel*& label, QTreeWidget*& tree) {
        auto* widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel;
        tree = new_tree();
        layout->addWidget(label);
        layout->addWidget(tree, 1);
        return widget;
    };
    PanelBoth = panel(LabelBoth, TreeViewBoth);
    PanelSourceOnly = panel(LabelSourceOnly, TreeViewSourceOnly);
    PanelDestinationOnly = panel(LabelDestinationOnly, TreeViewDestinationOnly);
    PanelBoth->setMinimumWidth(COMPARE_BOTH_PANEL_SMALLEST);
    PanelSourceOnly->setMinimumWidth(30);
    PanelDestinationOnly->setMinimumWidth(30);
    Splitters->addWidget(PanelBoth);
    Splitters->addWidget(PanelSourceOnly);
    Splitters->addWidget(PanelDestinationOnly);
    Splitters->setChildrenCollapsible(false);
    Splitters->setSizes({PANEL_WIDTH, PANEL_WIDTH, WINDOW_WIDTH - 2 * PANEL_WIDTH});
    column->addWidget(Splitters, 1);

    auto* bottom = new QWidget;
    bottom->setFixedHeight(BOTTOM_HEIGHT);
    auto* grid = new QGridLayout(bottom);
    grid->setContentsMargins(0, 0, 0, 0);
    LabelDescriptionSource = new QLabel;
    DescriptionSource = new QLabel;
    LabelDescriptionDestination = new QLabel;
    DescriptionDestination = new QLabel;
    grid->addWidget(LabelDescriptionSource, 0, 0);
    grid->addWidget(DescriptionSource, 0, 1);
    grid->addWidget(LabelDescriptionDestination, 1, 0);
    grid->addWidget(DescriptionDestination, 1, 1);
    grid->setColumnStretch(1, 1);
    GroupBoxSelectedItem = new QGroupBox("Selected Item");
    auto* box = new QGridLayout(GroupBoxSelectedItem);
    ItemDescription = new QLabel;
    DifferenceDescription1 = new QLabel;
    DifferenceDescription2 = new QLabel;
    DifferenceDescription3 = new QLabel;
    box->addWidget(new QLabel("Item:"), 0, 0);
    box->addWidget(ItemDescription, 0, 1);
    box->addWidget(new QLabel("Difference(s):"), 1, 0, Qt::AlignTop);
    box->addWidget(DifferenceDescription1, 1, 1);
    box->addWidget(DifferenceDescription2, 2, 1);
    box->addWidget(DifferenceDescription3, 3, 1);
    box->setColumnStretch(1, 1);
    grid->addWidget(GroupBoxSelectedItem, 2, 0, 1, 2);
    column->addWidget(bottom);
    setCentralWidget(central);

    const QFont font = MainForm ? MainForm->GetDialogFont() : TextWindowFont();
    for (QWidget* w : std::initializer_list<QWidget*>{TreeViewBoth, TreeViewSourceOnly, TreeViewDestinationOnly,
                                                      ItemDescription, DescriptionSource, DescriptionDestination})
        w->setFont(font);
    TreeViewBoth->setItemDelegate(new CompareMarkDelegate(this, TreeViewBoth));
    for (QTreeWidget* tree : {TreeViewBoth, TreeViewSourceOnly, TreeViewDestinationOnly}) {
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this, tree](QTreeWidgetItem* node) { TreeViewSelectionChange(tree, node); });
        connect(tree, &QTreeWidget::itemClicked, this,
                [this, tree] { TreeViewSelectionChange(tree, tree->currentItem()); });
    }
    connect(TreeViewBoth, &QTreeWidget::itemDoubleClicked, this, &TAPLCompareResultList::TreeViewBothDblClick);
    TreeViewBoth->installEventFilter(this);
    connect(Splitters, &QSplitter::splitterMoved, TreeViewBoth->viewport(), qOverload<>(&QWidget::update));
}

TAPLCompareResultList::~TAPLCompareResultList() {
    TreeViewBoth->removeEventFilter(this);
    for (QTreeWidget* tree : {TreeViewBoth, TreeViewSourceOnly, TreeViewDestinationOnly}) disconnect(tree, nullptr, this, nullptr);
    disconnect(Splitters, nullptr, nullptr, nullptr);
    if (SecondTask) ReleaseSecondTask(*SecondTask);
    SecondTask.reset();
}

ItemInfo* TAPLCompareResultList::RecordOf(QTreeWidgetItem* node) const {
    return node ? reinterpret_cast<ItemInfo*>(node->data(0, RECORD_ROLE).value<quintptr>()) : nullptr;
}

void TAPLCompareResultList::LabelListing(QTreeWidget* tree, const QString& only, const QString& label,
                                         const QString& name) {
    const bool source = tree == TreeViewSourceOnly;
    (source ? LabelSourceOnly : LabelDestinationOnly)->setText(only);
    (source ? LabelDescriptionSource : LabelDescriptionDestination)->setText(label);
    (source ? DescriptionSource : DescriptionDestination)->setText(name);
    tree->clear();
}

void TAPLCompareResultList::SortExpandSelect(QTreeWidget* tree) {
    tree->sortItems(0, Qt::AscendingOrder);
    tree->expandAll();
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

// The listing's nodes go into the tree once the worker has them.
static void fill_tree(QTreeWidget* tree, const Listing& listing,
                      std::vector<std::unique_ptr<ItemInfo>>& records) {
    for (const ListedEntry& entry : listing.entries) {
        QTreeWidgetItem* parent = nullptr;
        if (!entry.classNode.isEmpty()) {
            parent = TAPLCompareResultList::FindOrAddChild(tree, nullptr, CLASSES_NODE);
            parent = TAPLCompareResultList::FindOrAddChild(tree, parent, entry.classNode);
        }
        if (!entry.item) continue;
        parent = TAPLCompareResultList::FindOrAddChild(tree, parent, entry.category);
        records.push_back(std::make_unique<ItemInfo>(*entry.item));
        auto* node = new QTreeWidgetItem(parent, {QString::fromStdString(entry.item->Name)});
        node->setData(0, RECORD_ROLE, QVariant::fromValue(quintptr(records.back().get())));
    }
}

template <class Gather>
void TAPLCompareResultList::ListInto(QTreeWidget* tree, APLTask& task, Gather gather, std::function<void(int)> done) {
    QPointer<TAPLCompareResultList> window(this);
    APLTask* t = &task;
    task.PostErrand([t, window, tree, gather, done] {
        auto listing = std::make_shared<Listing>(gather(*t));
        PostToGuiThread([window, tree, listing, done] {
            if (!window) return;
            if (listing->code != COMPARE_DONE) {
                if (!listing->message.isEmpty()) error_box(window, listing->message);
                done(listing->code);
                return;
            }
            fill_tree(tree, *listing, window->records_);
            SortExpandSelect(tree);
            done(COMPARE_DONE);
        });
    });
}

void TAPLCompareResultList::ListWorkspace(QTreeWidget* tree, APLTask& task, const QString& workspaceName,
                                          std::function<void(int)> done) {
    const bool source = tree == TreeViewSourceOnly;
    LabelListing(tree, source ? "Items only in Source Workspace" : "Items only in Destination Workspace",
                 source ? "Source Workspace:" : "Destination Workspace:", workspaceName);
    if (task_busy(task)) {
        error_box(this, QString(COMPARE_WS_BUSY).arg(workspaceName));
        done(COMPARE_BUSY);
        return;
    }
    ListInto(tree, task, [](APLTask& t) { return gather_workspace(t); }, std::move(done));
}

void TAPLCompareResultList::ListClass(QTreeWidget* tree, const QString& className, APLTask& task,
                                      std::function<void(int)> done) {
    const bool source = tree == TreeViewSourceOnly;
    LabelListing(tree, QString(source ? "Items only in Source Class (%1)" : "Items only in Destination Class (%1)").arg(className),
                 source ? "Source Class:" : "Destination Class:", className);
    if (task_busy(task)) {
        error_box(this, QString(COMPARE_CLASS_BUSY).arg(className));
        done(COMPARE_BUSY);
        return;
    }
    ListInto(tree, task, [className](APLTask& t) { return gather_class(t, className); }, std::move(done));
}

QTreeWidgetItem* TAPLCompareResultList::FindOrAddChild(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                       const QString& text) {
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int k = 0; k < count; ++k) {
        QTreeWidgetItem* child = parent ? parent->child(k) : tree->topLevelItem(k);
        if (child->text(0) == text) return child;
    }
    auto* child = new QTreeWidgetItem(QStringList{text});
    if (parent) parent->addChild(child);
    else tree->addTopLevelItem(child);
    return child;
}

int TAPLCompareResultList::Compare(int compareKind, bool onlyDifferences, bool exact) {
    CompareKind = compareKind;
    LabelBoth->setText(compareKind == 2 ? "Items in Both Classes" : compareKind == 3 ? "Items in Both Workspaces" : "Items in Both");
    TreeViewBoth->clear();
    for (QLabel* label : {ItemDescription, DifferenceDescription1, DifferenceDescription2, DifferenceDescription3})
        label->clear();
    current_ = nullptr;
    ItemCompareSettings settings{Tolerance, compareKind, CaseSensitive, IgnoreExtraSpace};

    std::vector<QTreeWidgetItem*> destinations;
    for (QTreeWidgetItem* node : all_nodes(TreeViewDestinationOnly))
        if (node->childCount() == 0 && RecordOf(node)) destinations.push_back(node);
    std::vector<QTreeWidgetItem*> sources;
    for (QTreeWidgetItem* node : all_nodes(TreeViewSourceOnly))
        if (node->childCount() == 0 && RecordOf(node)) sources.push_back(node);
    for (QTreeWidgetItem* sourceNode : sources) {
        ItemInfo* s = RecordOf(sourceNode);
        auto found = std::find_if(destinations.begin(), destinations.end(),
                                  [&](QTreeWidgetItem* node) { return ItemsMatch(*s, *RecordOf(node), compareKind); });
        if (found == destinations.end()) continue;
        ItemInfo* d = RecordOf(*found);
        delete *found;
        destinations.erase(found);
        delete sourceNode;
        std::string message;
        if (CompareItems(*s, *d, exact, settings, message) != COMPARE_DONE && !message.empty())
            error_box(this, QString::fromStdString(message));
        if (!s->Same && s->Kind == ITEM_KIND_SYSTEM_VARIABLE && QString::fromStdString(s->Name).mid(1) == "PW" &&
            !Prefs.values.fixed_print_width)
            s->Same = true;
        if (!(s->Same && onlyDifferences)) AddToBothTree(s, d);
    }
    // Nodes left without items go, pass by pass, until a pass takes no
    // node that had a parent.
    for (QTreeWidget* tree : {TreeViewSourceOnly, TreeViewDestinationOnly}) {
        for (bool again = true; again;) {
            again = false;
            for (QTreeWidgetItem* node : all_nodes(tree)) {
                if (node->childCount() > 0 || RecordOf(node)) continue;
                again = again || node->parent() != nullptr;
                delete node;
            }
        }
    }
    SortExpandSelect(TreeViewBoth);
    return COMPARE_DONE;
}

void TAPLCompareResultList::AddToBothTree(ItemInfo* s, ItemInfo* d) {
    s->Partner = d;
    const bool member = !s->ClassName.empty();
    QString category;
    switch (s->Kind) {
        case ITEM_KIND_VARIABLE: category = member ? "Properties" : "Variables"; break;
        case ITEM_KIND_FUNCTION:
            if (s->Flags & ITEM_EXTERNAL) category = member ? "External Methods" : "External Functions";
            else category = member ? "Methods" : "Functions";
            break;
        case ITEM_KIND_OPERATOR: category = member ? "Methods" : "Operators"; break;
        case ITEM_KIND_CONSTRUCTOR: category = "Constructor"; break;
        case ITEM_KIND_SYSTEM_VARIABLE: category = "System Variables"; break;
        case ITEM_KIND_CLASS_PARENT: category = CLASS_PARENT_NODE; break;
        default: category = "Unknown"; break;
    }
    QTreeWidgetItem* parent = nullptr;
    if (member && CompareKind != 2) {
        parent = FindOrAddChild(TreeViewBoth, nullptr, CLASSES_NODE);
        parent = FindOrAddChild(TreeViewBoth, parent, QString::fromStdString(s->ClassName));
    }
    parent = FindOrAddChild(TreeViewBoth, parent, category);
    auto* node = new QTreeWidgetItem(parent, {QString::fromStdString(s->Name)});
    node->setData(0, RECORD_ROLE, QVariant::fromValue(quintptr(s)));
}

bool TAPLCompareResultList::HasDifferences(QTreeWidgetItem* node) const {
    if (!node) return false;
    if (node->childCount() == 0) {
        ItemInfo* record = RecordOf(node);
        return record && !record->Same;
    }
    for (int k = 0; k < node->childCount(); ++k)
        if (HasDifferences(node->child(k))) return true;
    return false;
}

void TAPLCompareResultList::TreeViewSelectionChange(QTreeWidget* tree, QTreeWidgetItem* node) {
    for (QLabel* label : {ItemDescription, DifferenceDescription1, DifferenceDescription2, DifferenceDescription3})
        label->clear();
    current_ = nullptr;
    if (!node) return;
    ItemInfo* record = RecordOf(node);
    if (tree != TreeViewBoth) {
        if (node->childCount() > 0) return;
        DifferenceDescription1->setText(tree == TreeViewSourceOnly ? "In Source only" : "In Destination only");
        current_ = record;
        if (record && record->Kind == ITEM_KIND_CLASS_PARENT) DifferenceDescription1->setText("Class parent is different");
    } else if (node->childCount() > 0) {
        DifferenceDescription1->setText(HasDifferences(node) ? "Contains items that have differences" : DIFF_NONE);
    } else if (record) {
        DifferenceDescription1->setText(!record->Difference1.empty() ? QString::fromStdString(record->Difference1)
                                        : record->Same                ? DIFF_NONE
                                                                      : "Items are different");
        DifferenceDescription2->setText(QString::fromStdString(record->Difference2));
        QLabel* age = record->Difference2.empty() ? DifferenceDescription2 : DifferenceDescription3;
        if (record->Newer == -1) age->setText("Source item is newer");
        if (record->Newer == 1) age->setText("Destination item is newer");
        current_ = record;
    }
    if (current_) {
        QString name = QString::fromStdString(current_->Name);
        if (current_->Kind == ITEM_KIND_CLASS_PARENT) name = "Class parent";
        else if (!current_->ClassName.empty() && CompareKind != 2) name = QString::fromStdString(current_->ClassName) + u'.' + name;
        ItemDescription->setText(name);
    }
}

void TAPLCompareResultList::TreeViewBothDblClick() {
    ItemInfo* s = RecordOf(TreeViewBoth->currentItem());
    if (!s || !s->Partner) return;
    ItemInfo* d = s->Partner;
    if (s->ViewMode == VIEW_NONE) {
        QString text = QString(COMPARE_NOT_SIDE_BY_SIDE).arg(QString::fromStdString(s->Difference1));
        if (editor_boxes.ask) editor_boxes.ask(this, COMPARE_NOTE_TITLE, text, QMessageBox::Ok);
        else QMessageBox::information(this, COMPARE_NOTE_TITLE, text.replace("\r\n", "\n"));
        return;
    }
    auto* sourceTask = static_cast<APLTask*>(const_cast<void*>(s->Task));
    auto* destinationTask = static_cast<APLTask*>(const_cast<void*>(d->Task));
    if (SecondTask && sourceTask == SecondTask->task && !SecondTask->Live()) return;
    TAPLCompareWin* window = CreateCompareWindow(*destinationTask);
    if (!window) return;
    const bool matrices = s->ViewMode == VIEW_CHARACTER_MATRICES;
    window->CaseSensitive = matrices || CaseSensitive;
    window->IgnoreExtraSpace = !matrices && IgnoreExtraSpace;
    window->Granularity = matrices ? 0 : Granularity;
    CompareWorkspaceItems(window, *sourceTask, *destinationTask, QString::fromStdString(s->FullName()),
                          QString::fromStdString(d->FullName()), matrices);
}

bool TAPLCompareResultList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeViewBoth && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Plus || key == Qt::Key_Return || key == Qt::Key_Enter) {
            TreeViewBothDblClick();
            return true;
        }
    }
    return TAPLShellWindow::eventFilter(watched, event);
}

void TAPLCompareResultList::resizeEvent(QResizeEvent* event) {
    TAPLShellWindow::resizeEvent(event);
    TreeViewBoth->viewport()->update();
}

}  // namespace kovawin
