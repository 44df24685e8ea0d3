/*
 * Lists the named items of a source and a destination task, pairs them and describes each pair. A
 * listing is gathered inside an errand of the task, carried as plain data to the GUI thread and
 * put into that side's tree. Comparing then moves the matched pairs out of the two side trees into
 * the third one, so it has to wait until both listings have reported, and a second comparison
 * needs fresh listings. The trees hold bare pointers to item records that the controller's record
 * list owns. Describing a node or opening a pair reads those same records and the link from the
 * source record to its partner.
 */
#include "frontend/tools/compare_results_controller.h"

#include <QPointer>
#include <algorithm>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/tools/compare_tree_model.h"
#include "frontend/tools/compare_windows.h"

namespace kovawin {

namespace {

// Applied to the class number before any test, so bits above the low seven do not matter: 0x83 is
// handled as 3, a variable.
constexpr int ITEM_CLASS_BITS = 0x7F;
constexpr int ITEM_CLASS_VARIABLE_ENTRY = 3;
constexpr int ITEM_CLASS_SHARED = 7;
constexpr int ITEM_CLASS_OBJECT = 16;
constexpr const char* CLASSES_NODE = "Classes";
constexpr const char* CLASS_PARENT_NODE = "Class Parent";
// Stands as the name of the Class Parent record when no row of another class follows the class's
// own, so that such a class still has a record to pair.
constexpr const char* NO_PARENT = "<None>";
// The system variables every workspace listing holds, in this order.
constexpr const char* SYSTEM_VARIABLES[] = {"LX", "IO", "PP", "PW", "RL", "CT", "FC", "PR", "CS"};
constexpr char16_t QUAD = u'\u2395';

// One listed node: under a class's node ("Classes", then the class) in a
// workspace listing, under its category, with its record; a class's node
// alone when the record is missing and the category empty.
struct ListedEntry {
    // Empty for items outside classes and for a listing of one class alone, whose categories then
    // sit at the top of the tree.
    QString classNode;
    QString category;
    std::optional<ItemInfo> item;
};

// A code other than COMPARE_DONE makes ListInto drop the entries altogether, including those
// gathered before the failure; the message is emitted only when it has text.
struct Listing {
    int code = 0;
    QString message;
    std::vector<ListedEntry> entries;
};

// Records keep their names as UTF-8, so a name goes back through QString before it is converted
// here for a request to the task.
std::string host(const QString& text) { return HostOfUnicode(text); }

ItemStamp stamp_of(const DefinitionText& text) {
    DefinitionStamp s = LookupStamp(text);
    return {s.year, s.month, s.day_of_week, s.day, s.hour, s.minute, s.second, s.milliseconds};
}

// The definition text and stamp of a function, operator or method.
void fetch_definition(APLTask& task, ItemInfo& item) {
    DefinitionText text = task.lookup_name(host(QString::fromStdString(item.FullName())).c_str(), true);
    // Without a definition the record keeps the text and stamp it was created with; the item is
    // still listed.
    if (text.kind == DEFINITION_KIND_NONE) return;
    item.Definition = UnicodeOfApl(text.text).toStdU16String();
    item.Stamp = stamp_of(text);
}

// What the task says of each object the item's value refers to, so that
// objects of two tasks can be compared: with the values of the objects of
// the workspace, and of the objects those values refer to without theirs
// (objects met inside the values of objects are not looked into).
void fetch_objects(APLTask& task, ItemInfo& item) {
    // A reference already in the map is not asked about again, which also keeps objects that refer
    // to each other from being followed in circles.
    auto add = [&task, &item](uint32_t ref, bool withValue) {
        if (item.Objects.count(ref)) return;
        ObjectFacts facts;
        const ObjectSerial serial = task.get_object_serial(int(ref));
        facts.SerialHigh = serial.high;
        facts.SerialLow = serial.low;
        TaskResult<std::string> info = task.get_instance_info(int(ref));
        facts.Code = info.code;
        facts.Name = info.value;
        // The members are requested only when the instance request succeeded; otherwise the code
        // alone is recorded and the value stays empty.
        if (withValue && facts.Code == 0)
            if (std::optional<ArrayCopy> members = task.list_members(int(ref))) facts.Value = std::move(*members);
        item.Objects.emplace(ref, std::move(facts));
    };
    const std::vector<uint32_t> outer = ObjectReferences(*item.Value);
    // All direct references are entered with their values before any inner one is looked at. If
    // the item refers to 5 and 9, and 5 refers to 9, then 9 already has its value when it turns up
    // inside 5; in one mixed loop it could be entered first without it.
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
    // fetch_objects dereferences the value, so it may run only when the request returned one.
    if (item.Value) fetch_objects(task, item);
}

// The record keeps a plain pointer to the task and does not own it. PairAt casts it back to
// APLTask later, so the pointer stored has to be of exactly that type.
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
    // A class with an empty member table gets no Class Parent record either, and this counts as
    // success.
    if (rows.empty()) return COMPARE_DONE;
    QString parent = NO_PARENT;
    for (const MemberRow& row : rows) {
        // The first row of another class names the parent and ends the loop, which relies on the
        // class's own rows coming first. For class A with rows A.x, A.y and B.z, x and y are
        // listed, the parent becomes B and z is left out.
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
                // This continues the loop over the rows, so a method whose information cannot be
                // had is left out of the listing without failing it.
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
            // Other kinds of member reach no push below, so the category is set for every entry
            // that is added.
            default: continue;
        }
        out.entries.push_back({classNode, category, std::move(item)});
    }
    // The parent's name is the record's own name and the class is its ClassName; a change of
    // parent therefore shows in the name, and neither value nor definition is fetched.
    out.entries.push_back({classNode, CLASS_PARENT_NODE, new_item(task, parent, className, ITEM_KIND_CLASS_PARENT)});
    return COMPARE_DONE;
}

// On the worker: every named item of the workspace with what its test
// needs, and the system variables.
Listing gather_workspace(APLTask& task) {
    Listing out;
    std::vector<std::pair<QString, uint32_t>> classes;
    // The walk only notes names, kinds and class handles. Definitions, values and class members
    // are requested after it has ended.
    ForEachWorkspaceItem(task, [&task, &out, &classes](uint32_t handle) {
        int itemClass = task.get_item_class(handle) & ITEM_CLASS_BITS;
        QString name = UnicodeOfApl(task.get_item_name(handle));
        QString category;
        int kind = 0, flags = 0;
        if (itemClass <= 2) {
            flags = task.get_item_flags(handle);
            kind = ITEM_KIND_FUNCTION;
            // External is tested before locked, so a function with both flags is listed under
            // External Functions.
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
            // Leaves the callback for this one item; the walk goes on with the next.
            return;
        } else {
            return;
        }
        ItemInfo item = new_item(task, name, {}, kind);
        item.Flags = flags;
        out.entries.push_back({{}, category, std::move(item)});
    });
    task.nop();
    // Each entry has a record at this point, because the entries without one are added only by the
    // class loop below. Moving that loop up would make these dereferences invalid.
    for (ListedEntry& entry : out.entries) {
        if (entry.item->Kind == ITEM_KIND_FUNCTION || entry.item->Kind == ITEM_KIND_OPERATOR)
            fetch_definition(task, *entry.item);
        else
            fetch_value(task, *entry.item);
    }
    for (const auto& [name, handle] : classes) {
        // The entry without a record makes the class's node appear even if the class turns out to
        // have no members.
        out.entries.push_back({name, {}, std::nullopt});
        // Relies on COMPARE_DONE being zero. The first class that fails ends the whole listing,
        // and its code and message become the result.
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
        // The entry is added even when the task returned no value, so the nine system variables
        // are present on both sides for pairing.
        out.entries.push_back({{}, "System Variables", std::move(item)});
    }
    return out;
}

Listing gather_class(APLTask& task, const QString& className) {
    Listing out;
    // A handle of 0 means that the task knows no such name.
    uint32_t handle = task.find_name(host(className).c_str());
    if (handle == 0) {
        out.code = COMPARE_NO_ITEM;
        out.message = QString(COMPARE_CLASS_NOT_FOUND).arg(className);
        return out;
    }
    out.code = list_class_members(task, className, handle, {}, out);
    return out;
}

// The listing's nodes go into the tree once the worker has them.
void fill_tree(CompareTreeModel& tree, const Listing& listing, std::vector<std::unique_ptr<ItemInfo>>& records) {
    for (const ListedEntry& entry : listing.entries) {
        QModelIndex parent;
        if (!entry.classNode.isEmpty()) {
            parent = tree.FindOrAddChild({}, CLASSES_NODE);
            parent = tree.FindOrAddChild(parent, entry.classNode);
        }
        // For an entry without a record the work is done once the class's node exists.
        if (!entry.item) continue;
        parent = tree.FindOrAddChild(parent, entry.category);
        // Each record gets its own allocation because the tree keeps its address: growing the list
        // moves the owning pointers but not the records.
        records.push_back(std::make_unique<ItemInfo>(*entry.item));
        tree.AddItem(parent, QString::fromStdString(entry.item->Name), records.back().get());
    }
}

}  // namespace

// The stored pointer is only compared with the tasks in the list and never followed, so the
// question can be asked after the task has ended.
bool SecondTaskHandle::Live() const {
    if (!task || startFailed) return false;
    for (APLTask* t = APLTask::FirstTask(); t; t = t->next_task)
        if (t == task) return true;
    return false;
}

// Asks the task to end and does not wait for it. The pointer is followed only after Live has
// confirmed it, and the handle is emptied in every case, so a second call does nothing.
void ReleaseSecondTask(SecondTaskHandle& handle) {
    if (handle.Live()) {
        APLTaskRemote* task = handle.task;
        if (!task->end_session_requested) {
            // Read before the request is set, so that it tells what the task was doing beforehand.
            // The request in turn is set before Signal, so that the woken task finds it.
            bool running = !task->IsAwaitingInput();
            task->end_session_requested = true;
            // A task still starting ends at its first prompt.
            if (running && handle.prompted) task->set_attention(true);
            task->Signal();
        }
    }
    handle.task = nullptr;
}

// Either condition is enough: the task awaits input, or at least one state bit of the mask is set.
// StartListing turns down a task that meets neither.
bool TaskCanList(const APLTask& task) {
    return task.IsAwaitingInput() || (task.Status().state & TASK_BUSY_STATE_BITS) != 0;
}

CompareResultsController::CompareResultsController(QObject* parent) : QObject(parent) {
    // The loop variable is a reference to the array element, so the assignment fills trees_
    // itself; the models are children of the controller and go with it.
    for (CompareTreeModel*& tree : trees_) tree = new CompareTreeModel(this);
}

CompareResultsController::~CompareResultsController() {
    if (SecondTask) ReleaseSecondTask(*SecondTask);
}

// The given gather function runs in the task's errand and everything that touches the trees runs
// on the GUI thread. The outcome reaches the caller through `done`, after this function has
// returned.
template <class Gather>
void CompareResultsController::ListInto(int side, APLTask& task, Gather gather, std::function<void(int)> done) {
    QPointer<CompareResultsController> self(this);
    APLTask* t = &task;
    task.PostErrand([t, self, side, gather, done] {
        // Shared ownership lets the posted function be copied without copying the listing.
        auto listing = std::make_shared<Listing>(gather(*t));
        PostToGuiThread([self, side, listing, done] {
            // The controller may have been destroyed while the task was gathering. The listing is
            // then dropped and `done` is not called.
            if (!self) return;
            if (listing->code != COMPARE_DONE) {
                if (!listing->message.isEmpty()) emit self->Error(listing->message);
                done(listing->code);
                return;
            }
            // The tree is filled and sorted before `done` runs, so a caller may start the
            // comparison from there once the other side has reported as well.
            fill_tree(*self->Tree(side), *listing, self->records_);
            self->Tree(side)->Sort();
            done(COMPARE_DONE);
        });
    });
}

bool CompareResultsController::StartListing(int side, const APLTask& task, const QString& busy,
                                            const std::function<void(int)>& done) {
    // Cleared before the check, so a refused listing leaves an empty tree and not the items of an
    // earlier one. On refusal `done` is called at once, before the caller's own call returns.
    Tree(side)->Clear();
    if (TaskCanList(task)) return true;
    emit Error(busy);
    done(COMPARE_BUSY);
    return false;
}

void CompareResultsController::ListWorkspace(int side, APLTask& task, const QString& workspaceName,
                                             std::function<void(int)> done) {
    if (!StartListing(side, task, QString(COMPARE_WS_BUSY).arg(workspaceName), done)) return;
    ListInto(side, task, [](APLTask& t) { return gather_workspace(t); }, std::move(done));
}

void CompareResultsController::ListClass(int side, const QString& className, APLTask& task,
                                         std::function<void(int)> done) {
    if (!StartListing(side, task, QString(COMPARE_CLASS_BUSY).arg(className), done)) return;
    // The class name is captured by value because the errand runs after this call's arguments are
    // gone.
    ListInto(side, task, [className](APLTask& t) { return gather_class(t, className); }, std::move(done));
}

// Takes each source item in turn and pairs it with the first destination item that matches. Items
// without a partner stay in their side trees, which thereby become the "only in" lists. The result
// is COMPARE_DONE even if single items could not be compared; those are reported through Error.
int CompareResultsController::Compare(int compareKind, bool onlyDifferences, bool exact) {
    CompareKind = compareKind;
    CompareTreeModel& both = *Tree(SIDE_BOTH);
    CompareTreeModel& sourceTree = *Tree(SIDE_SOURCE);
    CompareTreeModel& destinationTree = *Tree(SIDE_DESTINATION);
    both.Clear();
    current_ = nullptr;
    ItemCompareSettings settings{Tolerance, compareKind, CaseSensitive, IgnoreExtraSpace};

    auto items = [](const CompareTreeModel& tree) {
        std::vector<QPersistentModelIndex> out;
        // Persistent indexes are needed because nodes are removed while these lists are in use,
        // which shifts the rows of their siblings.
        for (const QPersistentModelIndex& node : tree.AllNodes())
            if (tree.rowCount(node) == 0 && tree.RecordOf(node)) out.push_back(node);
        return out;
    };
    std::vector<QPersistentModelIndex> destinations = items(destinationTree);
    for (const QPersistentModelIndex& sourceNode : items(sourceTree)) {
        ItemInfo* s = sourceTree.RecordOf(sourceNode);
        auto found = std::find_if(destinations.begin(), destinations.end(), [&](const QPersistentModelIndex& node) {
            return ItemsMatch(*s, *destinationTree.RecordOf(node), compareKind);
        });
        if (found == destinations.end()) continue;
        // The record is read before its node is removed, since the index is no longer valid
        // afterwards. The record itself lives on in records_.
        ItemInfo* d = destinationTree.RecordOf(*found);
        destinationTree.RemoveNode(*found);
        // A matched destination leaves the candidates, so it cannot be paired twice.
        destinations.erase(found);
        sourceTree.RemoveNode(sourceNode);
        std::string message;
        // A failed comparison is only reported; the pair goes on with whatever result its source
        // record holds.
        if (CompareItems(*s, *d, exact, settings, message) != COMPARE_DONE && !message.empty())
            emit Error(QString::fromStdString(message));
        // A different print width counts as equal unless the fixed print width preference is on.
        // mid(1) drops the leading quad, and the test has to come before the filter below, which
        // reads Same.
        if (!s->Same && s->Kind == ITEM_KIND_SYSTEM_VARIABLE && QString::fromStdString(s->Name).mid(1) == "PW" &&
            !Prefs.values.fixed_print_width)
            s->Same = true;
        // With onlyDifferences on, an equal pair appears in none of the three trees, as it has
        // already left both side trees.
        if (!(s->Same && onlyDifferences)) AddToBothTree(s, d);
    }
    // Nodes left without items go, pass by pass, until a pass takes no
    // node that had a parent.
    for (CompareTreeModel* tree : {&sourceTree, &destinationTree}) {
        for (bool again = true; again;) {
            again = false;
            for (const QPersistentModelIndex& node : tree->AllNodes()) {
                // An index in the list can have become invalid through a removal earlier in the
                // same pass. Nodes with children or a record are kept.
                if (!node.isValid() || tree->rowCount(node) > 0 || tree->RecordOf(node)) continue;
                // Removing a node may leave its parent empty, so another pass is needed; if
                // Methods was the last child of a class, the class can go next, then Classes.
                // Removing a top node empties nothing.
                again = again || node.parent().isValid();
                tree->RemoveNode(node);
            }
        }
    }
    both.Sort();
    return COMPARE_DONE;
}

// Only the source record is put into the tree; the destination record is reached through its
// Partner. The category is worked out anew from kind and flags, so a locked function listed under
// "Functions (locked)" on its side appears under "Functions" here.
void CompareResultsController::AddToBothTree(ItemInfo* s, ItemInfo* d) {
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
    CompareTreeModel& both = *Tree(SIDE_BOTH);
    QModelIndex parent;
    // When single classes are compared, the class level is left out and the categories are at the
    // top.
    if (member && CompareKind != COMPARE_KIND_CLASSES) {
        parent = both.FindOrAddChild({}, CLASSES_NODE);
        parent = both.FindOrAddChild(parent, QString::fromStdString(s->ClassName));
    }
    parent = both.FindOrAddChild(parent, category);
    both.AddItem(parent, QString::fromStdString(s->Name), s);
}

// Besides returning the texts, this sets the current record, which is null for an invalid node, a
// group or a node without a record.
CompareDescription CompareResultsController::Describe(int side, const QModelIndex& node) {
    CompareDescription out;
    current_ = nullptr;
    if (!node.isValid()) return out;
    const CompareTreeModel& tree = *Tree(side);
    ItemInfo* record = tree.RecordOf(node);
    const bool group = tree.rowCount(node) > 0;
    // In a side tree a group gets no text, and a single item is there because it found no partner.
    if (side != SIDE_BOTH) {
        if (group) return out;
        out.difference1 = side == SIDE_SOURCE ? "In Source only" : "In Destination only";
        current_ = record;
        if (record && record->Kind == ITEM_KIND_CLASS_PARENT) out.difference1 = "Class parent is different";
    } else if (group) {
        out.difference1 = tree.HasDifferences(node) ? "Contains items that have differences" : DIFF_NONE;
    } else if (record) {
        // The comparison's own text comes first; the general wording is used only when there is
        // none.
        out.difference1 = !record->Difference1.empty() ? QString::fromStdString(record->Difference1)
                          : record->Same                ? DIFF_NONE
                                                        : "Items are different";
        out.difference2 = QString::fromStdString(record->Difference2);
        // The age goes into the first free line: the second if the comparison left it empty,
        // otherwise the third. A Newer other than -1 or 1 adds nothing.
        QString& age = record->Difference2.empty() ? out.difference2 : out.difference3;
        if (record->Newer == -1) age = "Source item is newer";
        if (record->Newer == 1) age = "Destination item is newer";
        current_ = record;
    }
    if (current_) {
        // A Class Parent record's name is the parent's, so a fixed text replaces it. Other members
        // get their class in front, as in Stack.Push, unless single classes are compared.
        out.item = QString::fromStdString(current_->Name);
        if (current_->Kind == ITEM_KIND_CLASS_PARENT) out.item = "Class parent";
        else if (!current_->ClassName.empty() && CompareKind != COMPARE_KIND_CLASSES)
            out.item = QString::fromStdString(current_->ClassName) + u'.' + out.item;
    }
    return out;
}

// Has three outcomes: a pair to open, a note saying why it cannot be shown side by side, or
// neither when there is no pair or its source task has ended.
ComparePairOpening CompareResultsController::PairAt(const QModelIndex& bothNode) const {
    ComparePairOpening out;
    ItemInfo* s = Tree(SIDE_BOTH)->RecordOf(bothNode);
    if (!s || !s->Partner) return out;
    ItemInfo* d = s->Partner;
    if (s->ViewMode == VIEW_NONE) {
        out.note = QString(COMPARE_NOT_SIDE_BY_SIDE).arg(QString::fromStdString(s->Difference1));
        return out;
    }
    out.source = static_cast<APLTask*>(const_cast<void*>(s->Task));
    out.destination = static_cast<APLTask*>(const_cast<void*>(d->Task));
    // A source in the second task is checked before the pair is marked open, because that task can
    // end while its records remain.
    if (SecondTask && out.source == SecondTask->task && !SecondTask->Live()) return out;
    out.open = true;
    out.sourceName = QString::fromStdString(s->FullName());
    out.destinationName = QString::fromStdString(d->FullName());
    out.matrices = s->ViewMode == VIEW_CHARACTER_MATRICES;
    // Character matrices are compared exactly, whatever the user's settings: with case ignored and
    // a granularity of 3, a matrix pair still opens with case observed, blanks counted and
    // granularity 0.
    out.caseSensitive = out.matrices || CaseSensitive;
    out.ignoreExtraSpace = !out.matrices && IgnoreExtraSpace;
    out.granularity = out.matrices ? 0 : Granularity;
    return out;
}

QString CompareResultsController::OpenPair(const QModelIndex& bothNode) const {
    const ComparePairOpening pair = PairAt(bothNode);
    // The note may be empty, so an empty result does not by itself mean that a window was opened.
    if (!pair.open) return pair.note;
    QObject* window =
        compare_windows.open_texts(*pair.destination, {pair.caseSensitive, pair.ignoreExtraSpace, pair.granularity});
    compare_windows.compare_items(window, *pair.source, *pair.destination, pair.sourceName, pair.destinationName,
                                  pair.matrices, {});
    return {};
}

}  // namespace kovawin
