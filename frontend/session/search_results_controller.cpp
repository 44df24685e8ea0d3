// The search results window's controller and its matches' model (see
// search_results_controller.h).
#include "frontend/session/search_results_controller.h"

#include <QBrush>
#include <QPointer>

#include "common/apl_chars.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"
#include "frontend/session/editor_controller.h"
#include "frontend/session/explorer_controller.h"

namespace kovawin {

namespace {

constexpr char APL_LINE_END = 13;
// The name class of the interpreter's name lists that holds the defined
// functions and operators.
constexpr int NAMES_OF_DEFINITIONS = 0;
// ... and the one that holds the classes.
constexpr int NAMES_OF_CLASSES = 2;
// The definition flag of a method outside the interpreter.
constexpr int EXTERNAL_METHOD_FLAG = 0x20;
// Defining from text: the lines make a function or operator.
constexpr int DEFINE_FUNCTION_TEXT = 0;

// The pane's text as the interpreter takes it: lines in the APL character
// code ended by carriage returns.
std::string AplDefinition(const QString& text) {
    std::string apl;
    for (const QString& line : text.split(u'\n')) {
        apl += AplOfUnicode(line);
        apl += APL_LINE_END;
    }
    return apl;
}

}  // namespace

SearchObject LoadObjectText(TaskQueries& task, const QString& name) {
    SearchObject object;
    object.name = name;
    DefinitionText definition = task.lookup_name(HostNameOf(name).c_str(), false);
    if (definition.kind < 0 || definition.text.empty()) {
        object.status = LOAD_NOT_OPENED;
        return object;
    }
    std::string_view apl = definition.text;
    QStringList lines;
    size_t start = 0;
    while (start < apl.size()) {
        size_t end = apl.find(APL_LINE_END, start);
        if (end == std::string_view::npos) end = apl.size();
        if (end - start >= size_t(DEFINITION_LINE_LIMIT)) {
            object.status = LOAD_LINE_TOO_WIDE;
            return object;
        }
        QString line = UnicodeOfApl(apl.substr(start, end - start));
        lines << (line.isEmpty() ? QStringLiteral(" ") : line);
        start = end + 1;
    }
    object.text = lines.join(u'\n');
    return object;
}

namespace {

// The names of one of the interpreter's name lists: they come in one
// block, one row each.
QStringList ListedNames(TaskQueries& task, int kind) {
    QStringList listed;
    NameCount names = task.count_names(kind);
    if (names.count <= 0 || names.longest <= 0) return listed;
    std::string block = task.get_text_block(kind, names.count, names.longest);
    for (int r = 0; r < names.count; ++r) {
        size_t start = size_t(r) * size_t(names.longest);
        if (start >= block.size()) break;
        std::string name = block.substr(start, size_t(names.longest));
        name = name.substr(0, name.find(char(APL_BLANK)));
        if (!name.empty()) listed << UnicodeOfApl(name);
    }
    return listed;
}

}  // namespace

// The defined functions and operators, then the methods of each class
// ("Class.method"): those a class defines itself, not those it inherits.
// A locked definition gives no text and is not searched, nor is an
// external method.
std::vector<SearchObject> GatherSearchObjects(TaskQueries& task) {
    std::vector<SearchObject> objects;
    // False once a definition's line is too wide: the gathering stops.
    auto add = [&](const QString& name, uint32_t classItem) {
        SearchObject object = LoadObjectText(task, name);
        if (object.status == LOAD_NOT_OPENED) return true;
        object.item = uint32_t(objects.size() + 1);
        object.classItem = classItem;
        objects.push_back(std::move(object));
        return objects.back().status == LOAD_OK;
    };
    for (const QString& name : ListedNames(task, NAMES_OF_DEFINITIONS))
        if (!add(name, 0)) return objects;
    for (const QString& className : ListedNames(task, NAMES_OF_CLASSES)) {
        uint32_t handle = task.find_name(HostNameOf(className).c_str());
        std::optional<ArrayCopy> table = handle != 0 ? task.get_value_by_index(handle) : std::nullopt;
        if (!table) continue;
        for (const MemberRow& row : MemberTableOfRecord(*table)) {
            if (row.className != className || !row.IsMethod()) continue;
            QString name = className + u'.' + row.name;
            TaskResult<DefinitionInfo> info = task.get_definition_info(HostNameOf(name).c_str(), false);
            if (info.code == 0 && (info.value.function_flags & EXTERNAL_METHOD_FLAG)) continue;
            if (!add(name, handle)) return objects;
        }
    }
    return objects;
}

int SearchMatchesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines.size());
}

QVariant SearchMatchesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines.size()) return {};
    if (role == Qt::DisplayRole) return lines[index.row()];
    if (role == Qt::ForegroundRole && size_t(index.row()) < matches.size() && matches[size_t(index.row())].edited)
        return QBrush(Qt::gray);
    return {};
}

void SearchMatchesModel::Reset(std::vector<SearchMatch> found, QStringList shown) {
    beginResetModel();
    matches = std::move(found);
    lines = std::move(shown);
    endResetModel();
}

void SearchMatchesModel::Repaint(int row) {
    if (row < 0 || row >= lines.size()) return;
    emit dataChanged(index(row), index(row), {Qt::ForegroundRole});
}

SearchResultsController::SearchResultsController(APLTask* t, QObject* parent)
    : QObject(parent), task(t), model(new SearchMatchesModel(this)) {}

bool SearchResultsController::CanFix() const {
    return task && task->IsAwaitingInput() && (task->Status().state & TASK_BUSY_STATE_BITS) == 0;
}

void SearchResultsController::Gather(std::function<void(const std::vector<SearchObject>&)> answer) {
    if (!task) return;
    QPointer<SearchResultsController> self(this);
    APLTask* t = task;
    t->PostErrand([self, t, answer] {
        auto objects = GatherSearchObjects(*t);
        PostToGuiThread([self, answer, objects = std::move(objects)] {
            if (self) answer(objects);
        });
    });
}

void SearchResultsController::Load(
    const QString& name, std::function<void(const SearchObject&, const NameClassCache&, const MemberTable&)> answer) {
    if (!task) return;
    QPointer<SearchResultsController> self(this);
    APLTask* t = task;
    t->PostErrand([self, t, name, answer] {
        SearchObject object = LoadObjectText(*t, name);
        // The classes of the definition's names, for its colours.
        NameClassCache names;
        MemberTable members;
        if (object.status == LOAD_OK) {
            members = OwnerClassMembers(*t, name);
            names.Fill(*t, NameClassCache::NamesOf(object.text));
        }
        PostToGuiThread([self, answer, object, names, members] {
            if (self) answer(object, names, members);
        });
    });
}

void SearchResultsController::AskNameClasses(const QStringList& names,
                                             std::function<void(const NameClassCache&)> answer) {
    if (!task || names.isEmpty()) return;
    QPointer<SearchResultsController> self(this);
    APLTask* t = task;
    t->PostErrand([self, t, names, answer] {
        NameClassCache fresh;
        fresh.Fill(*t, names);
        PostToGuiThread([self, answer, fresh] {
            if (self) answer(fresh);
        });
    });
}

void SearchResultsController::Fix(const QString& text, const QString& name,
                                  std::function<void(const DefineResult&)> answer) {
    if (!task) return;
    QPointer<SearchResultsController> self(this);
    APLTask* t = task;
    std::string apl = AplDefinition(text);
    std::string host = HostNameOf(name);
    t->PostErrand([self, t, apl, host, answer] {
        DefineResult result = t->define_from_text(apl.c_str(), DEFINE_FUNCTION_TEXT, host.c_str());
        PostToGuiThread([self, answer, result] {
            if (self) answer(result);
        });
    });
}

}  // namespace kovawin
