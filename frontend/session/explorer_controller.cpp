// The explorer's dealings with the task (see explorer_controller.h).
#include "frontend/session/explorer_controller.h"

#include <QPointer>

#include <array>

#include "common/apl_chars.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/editor_controller.h"

namespace kovawin {

namespace {

// Gathers and words what the workspace explorer shows, and carries requests between the GUI thread
// and the task's worker. The free functions do the worker's part: they query the task, by handle
// or by a name put through HostNameOf, and sort items and members into categories and groups,
// where -1 means left out. The controller's methods post that work with PostErrand and bring the
// result back with PostToGuiThread, where a QPointer check drops it if the controller is gone. The
// two refresh flags are touched only outside the worker's lambda.
constexpr std::array<const char*, 15> LOCKED_KINDS = {
    "Locked niladic function", "Locked monadic function", "Locked dyadic function", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "Locked monadic operator", "Locked monadic operator",
    "Locked dyadic operator", "Locked dyadic operator"};

// These two ranges, 0 to 2 and 11 to 14, are also the indices at which LOCKED_KINDS has a text;
// the three must be changed together.
bool IsFunctionClass(int c) { return c >= 0 && c <= 2; }
bool IsOperatorClass(int c) { return c >= 11 && c <= 14; }

// On the worker: the class's own members, those of its member table that
// come before the first row of another defining class.
std::vector<ExplorerMember> ClassMembers(TaskQueries& task, uint32_t handle, const QString& name) {
    std::vector<ExplorerMember> members;
    std::optional<ArrayCopy> table = task.get_value_by_index(handle);
    if (!table) return members;
    for (const MemberRow& row : MemberTableOfRecord(*table)) {
        // This relies on the class's own rows coming first in the table. If the first row already
        // names another class, the list stays empty.
        if (row.className != name) break;
        bool external = false;
        if (row.kind == MEMBER_KIND_METHOD) {
            // Only methods are split by the external flag, so only they cost this extra request.
            // If it fails, the method is listed with the ordinary ones.
            TaskResult<DefinitionInfo> info = task.get_definition_info(HostNameOf(name + u'.' + row.name).c_str(), false);
            external = info.ok() && (info.value.function_flags & DEFINITION_FLAG_EXTERNAL);
        }
        int group = MemberGroupOf(row.kind, external);
        if (group >= 0) members.push_back({row.name, group});
    }
    return members;
}

}  // namespace

std::string HostNameOf(const QString& name) {
    std::string apl = AplOfUnicode(name);
    // The extra byte leaves room for the terminator that the conversion writes; the resize below
    // cuts it off again, so the result is as long as the APL text.
    std::string host(apl.size() + 1, '\0');
    AplToAnsiString(apl.c_str(), host.data(), host.size());
    host.resize(apl.size());
    return host;
}

int MemberGroupOf(int kind, bool external) {
    switch (kind) {
    case MEMBER_KIND_PROPERTY: return MEMBER_GROUP_PROPERTIES;
    // The external argument counts for methods alone; operators share the ordinary methods' group
    // whatever it says.
    case MEMBER_KIND_METHOD: return external ? MEMBER_GROUP_EXTERNAL_METHODS : MEMBER_GROUP_METHODS;
    case MEMBER_KIND_OPERATOR: return MEMBER_GROUP_METHODS;
    case MEMBER_KIND_CONSTRUCTOR: return MEMBER_GROUP_CONSTRUCTOR;
    default: return -1;
    }
}

int ItemCategory(int item_class, int flags) {
    if (IsFunctionClass(item_class)) {
        // The external flag is tested before the locked one, so a function with both goes to the
        // external functions and not to the locked ones.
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
        // Flags are requested only for functions and operators, since ItemCategory does not look
        // at them for other classes; those get 0.
        int category = ItemCategory(item_class, flagged ? task.get_item_flags(handle) : 0);
        if (category >= 0) items.push_back({handle, UnicodeOfApl(task.get_item_name(handle)), item_class, category});
    });
    task.nop();
    // The member tables are asked for once the iteration is over.
    for (ExplorerItem& item : items)
        if (item.category == CATEGORY_CLASSES) item.members = ClassMembers(task, item.handle, item.name);
    return items;
}

// The category decides where the text comes from: a variable is described by name, an external
// function is read by handle, and a locked item needs no request. Every early return leaves
// `shown` false, which is also the result for categories without a case here.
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
        // A missing text does not hide the pane: the heading still appears, over an empty body.
        pane.body = text ? UnicodeOfHost(*text) : QString();
        break;
    }
    case CATEGORY_FUNCTIONS_LOCKED:
    case CATEGORY_OPERATORS_LOCKED: {
        if (handle == 0) return pane;
        pane.status = STATUS_LOCKED;
        // The sign is tested before the cast, because a negative class would become a huge index.
        // Class 12 gives "Locked monadic operator"; class 5 is in range but has a null entry, so
        // nothing follows the colon.
        bool known = item_class >= 0 && size_t(item_class) < LOCKED_KINDS.size() && LOCKED_KINDS[item_class];
        pane.heading = name + ": " + (known ? LOCKED_KINDS[item_class] : "");
        break;
    }
    default: return pane;
    }
    pane.shown = true;
    return pane;
}

PaneText MemberPaneFor(TaskQueries& task, int group, const QString& class_name, const QString& member) {
    QString dotted = class_name + u'.' + member;
    if (group == MEMBER_GROUP_EXTERNAL_METHODS) {
        // The description is the definition's text after its first ⍝.
        DefinitionText text = task.lookup_name(HostNameOf(dotted).c_str(), false);
        QString body = EXTERNAL_METHOD_TEXT;
        if (text.kind != DEFINITION_KIND_NONE) {
            size_t first = text.text.find(char(APL_LAMP));
            // A definition without a ⍝ gives an empty body; the fixed text stays only when no
            // definition was found. The limit below is applied after conversion, so it counts
            // QString characters.
            std::string rest = first == std::string::npos ? std::string() : text.text.substr(first + 1);
            body = UnicodeOfApl(rest).left(EXTERNAL_METHOD_TEXT_LIMIT);
        }
        return {STATUS_EXTERNAL, member, body, true};
    }
    std::optional<MemberValue> value = task.get_member_value(HostNameOf(class_name).c_str(), HostNameOf(member).c_str());
    if (!value || value->value.empty()) return {STATUS_PROPERTY, member + ": ", NO_DEFAULT_VALUE, true};
    // The first request only tells whether there is a default value; its kind, size and preview
    // come from this second one, made by the dotted name. If it fails, the pane is shown with the
    // member's name alone.
    std::optional<ValueDescription> d = task.describe_value(HostNameOf(dotted).c_str(), true);
    QString heading = member + ": " + (d ? UnicodeOfHost(d->kind) : QString());
    QString body = d ? UnicodeOfHost(d->size) + "\n" + UnicodeOfHost(d->preview) : QString();
    return {STATUS_VARIABLE, heading, body, true};
}

ExplorerController::ExplorerController(APLTask* t, QObject* parent) : QObject(parent), task(t) {}

// Asks the task directly on the calling thread, unlike the requests below, which go through the
// worker.
QString ExplorerController::WorkspaceName() const {
    return task ? UnicodeOfHost(task->get_workspace_name()) : QString();
}

void ExplorerController::Refresh() {
    if (!task) return;
    if (refreshing) {
        // A flag and not a count: five calls during one gathering lead to a single further one.
        refreshAgain = true;
        return;
    }
    refreshing = true;
    QPointer<ExplorerController> self(this);
    // The worker uses this copy of the pointer, so it never reads a member of the controller,
    // which may be destroyed meanwhile.
    APLTask* t = task;
    t->PostErrand([self, t] {
        auto items = GatherExplorerItems(*t);
        PostToGuiThread([self, items = std::move(items)] {
            if (self) self->Gathered(items);
        });
    });
}

void ExplorerController::Gathered(const std::vector<ExplorerItem>& items) {
    // Cleared before the signal, so that a slot calling Refresh starts a new gathering at once.
    refreshing = false;
    emit ItemsGathered(items);
    if (refreshAgain) {
        // Cleared before the call, because Refresh may set it again when a slot has already
        // started a gathering.
        refreshAgain = false;
        Refresh();
    }
}

namespace {

// Runs `ask` on the task's worker and hands its result to `answer` on the
// GUI thread while the controller lives.
template <typename Result>
void Ask(QObject* controller, APLTask* task, std::function<Result(APLTask&)> ask,
         std::function<void(const Result&)> answer) {
    // Without a task the answer is never called, so a caller must not count on it.
    if (!task) return;
    QPointer<QObject> self(controller);
    // Everything is captured by value, as both lambdas run after this call may have returned.
    task->PostErrand([self, task, ask, answer] {
        Result result = ask(*task);
        PostToGuiThread([self, answer, result] {
            if (self) answer(result);
        });
    });
}

}  // namespace

void ExplorerController::AskItemPane(int category, int item_class, uint32_t handle, const QString& name,
                                     std::function<void(const PaneText&)> answer) {
    // The capture copies the name, although the parameter is a reference that may be gone by the
    // time the worker runs.
    Ask<PaneText>(this, task, [=](APLTask& t) { return PaneFor(t, category, item_class, handle, name); }, answer);
}

void ExplorerController::AskMemberPane(int group, const QString& class_name, const QString& member,
                                       std::function<void(const PaneText&)> answer) {
    Ask<PaneText>(this, task, [=](APLTask& t) { return MemberPaneFor(t, group, class_name, member); }, answer);
}

void ExplorerController::AskClassSummary(const QString& name,
                                         std::function<void(const std::vector<SummaryPiece>&)> answer) {
    // Both the loading of the class and the making of the pieces run on the worker; the GUI thread
    // receives the finished list.
    Ask<std::vector<SummaryPiece>>(
        this, task, [name](APLTask& t) { return ClassSummaryPieces(LoadClass(t, name)); }, answer);
}

void ExplorerController::AskDefinition(const QString& name, std::function<void(const EditorLoad&)> answer) {
    Ask<EditorLoad>(this, task, [name](APLTask& t) { return LoadEditorObject(t, name); }, answer);
}

}  // namespace kovawin
