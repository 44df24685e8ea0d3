/*
 * Gathers the workspace items of one kind into a tree and turns a chosen node back into an item
 * name. Setup empties the model on the GUI thread and posts the gathering to the task's worker;
 * the worker touches no model, but sends back plain paths of texts, which the GUI thread inserts
 * and sorts before Filled is emitted. Each request takes a number from generation_, and an answer
 * whose number is no longer current is dropped.
 */
#include "frontend/tools/compare_chooser_controller.h"

#include <QPointer>

#include <memory>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/tools/compare_items.h"
#include "frontend/tools/compare_tree_model.h"

namespace kovawin {

namespace {

// Keeps the low seven bits of an item class, so 0x83 is compared as 3.
constexpr int ITEM_CLASS_BITS = 0x7F;
constexpr int RECORD_TYPE_WORD = 8;
constexpr const char* CLASSES_GROUP = "Classes";

// Reads the four bytes at offset 8, lowest first, after checking that the record has at least 12.
// A missing or shorter value counts as no matrix.
bool character_matrix(const std::optional<ArrayCopy>& value) {
    if (!value || value->size() < RECORD_TYPE_WORD + 4) return false;
    const uint8_t* p = value->data() + RECORD_TYPE_WORD;
    uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return word == CHAR_MATRIX_WORD;
}

// A path of node texts from a group down to a candidate; a class's node
// alone is a path of two.
using Path = std::vector<QString>;

void add_class_members(APLTask& task, uint32_t handle, const QString& className, int kind, std::vector<Path>& out) {
    std::optional<ArrayCopy> table = task.get_value_by_index(handle);
    if (!table) return;
    bool classNode = false;
    // Adds the class's own node the first time something qualifies, so a class without a match
    // does not appear. A null group asks for the class node alone.
    auto add = [&](const char* group, const QString& member) {
        if (!classNode) out.push_back({CLASSES_GROUP, className});
        classNode = true;
        if (group) out.push_back({CLASSES_GROUP, className, group, member});
    };
    for (const MemberRow& row : MemberTableOfRecord(*table)) {
        // Stops at the first row of another class instead of skipping it, so the class's own rows
        // must come first in the table.
        if (row.className != className) break;
        const std::string dotted = HostOfUnicode(className + u'.' + row.name);
        if (kind == CHOOSE_TEXT_VARIABLES && row.kind == ITEM_KIND_VARIABLE) {
            std::optional<MemberValue> value =
                task.get_member_value(HostOfUnicode(className).c_str(), HostOfUnicode(row.name).c_str());
            if (value && character_matrix(value->value)) add("Properties of type Text Variable", row.name);
        } else if (kind == CHOOSE_FUNCTIONS && row.kind == ITEM_KIND_FUNCTION) {
            // The class appears for any function it has, even when the method itself is then left
            // out as external or because its definition info failed.
            add(nullptr, row.name);
            TaskResult<DefinitionInfo> info = task.get_definition_info(dotted.c_str(), false);
            if (info.ok() && !(info.value.function_flags & ITEM_EXTERNAL)) add("Methods", row.name);
        } else if (kind == CHOOSE_FUNCTIONS && row.kind == ITEM_KIND_OPERATOR) {
            add("Methods", row.name);
        } else if (kind == CHOOSE_FUNCTIONS && row.kind == ITEM_KIND_CONSTRUCTOR) {
            add("Constructor", row.name);
        }
    }
}

// On the worker: the candidates of the kind.
std::vector<Path> gather(APLTask& task, int kind) {
    std::vector<Path> out;
    std::vector<std::pair<uint32_t, QString>> classes;
    ForEachWorkspaceItem(task, [&task, kind, &out, &classes](uint32_t handle) {
        int itemClass = task.get_item_class(handle) & ITEM_CLASS_BITS;
        QString name = UnicodeOfApl(task.get_item_name(handle));
        if (itemClass <= 2 && kind == CHOOSE_FUNCTIONS) {
            if (!(task.get_item_flags(handle) & (ITEM_EXTERNAL | ITEM_LOCKED))) out.push_back({"Functions", name});
        } else if (itemClass == 3 && kind == CHOOSE_TEXT_VARIABLES) {
            if (character_matrix(task.get_value_plain(handle))) out.push_back({"Text Variables", name});
        } else if (itemClass >= 11 && itemClass <= 14 && kind == CHOOSE_FUNCTIONS) {
            if (!(task.get_item_flags(handle) & ITEM_LOCKED)) out.push_back({"Operators", name});
        } else if (itemClass == 16 && kind == CHOOSE_CLASSES) {
            out.push_back({CLASSES_GROUP, name});
        } else if (itemClass == 16 && (kind == CHOOSE_FUNCTIONS || kind == CHOOSE_TEXT_VARIABLES)) {
            // Classes are only noted during the walk; their members are read after it has ended.
            classes.push_back({handle, name});
        }
    });
    task.nop();
    for (const auto& [handle, name] : classes) add_class_members(task, handle, name, kind, out);
    return out;
}

}  // namespace

CompareChooserController::CompareChooserController(QObject* parent)
    : QObject(parent), model_(new CompareTreeModel(this)) {}

QString CompareChooserController::LabelFor(int kind) {
    switch (kind) {
        case CHOOSE_FUNCTIONS: return "Select a Function, Operator or Class Method to compare:";
        case CHOOSE_TEXT_VARIABLES: return "Select a Text Variable to compare:";
        case CHOOSE_CLASSES: return "Select a Class to compare:";
        default: return "Select an item to compare:";
    }
}

void CompareChooserController::Setup(APLTask* task, int kind) {
    model_->Clear();
    filled_ = false;
    if (!task) return;
    const int generation = ++generation_;
    // The worker may finish after the controller is gone, so the guarded pointer is carried along
    // and tested only on the GUI thread.
    QPointer<CompareChooserController> self(this);
    task->PostErrand([task, kind, self, generation] {
        auto paths = std::make_shared<std::vector<Path>>(gather(*task, kind));
        PostToGuiThread([self, generation, paths] {
            // If Setup runs twice in a row, the first answer arrives with number 1 while
            // generation_ is 2, and its paths are not mixed into the newer tree.
            if (!self || self->generation_ != generation) return;
            for (const Path& path : *paths) {
                // An invalid index stands for the root. Paths with a common start share nodes:
                // "Classes", "Stack" is extended by "Classes", "Stack", "Methods", "Push".
                QModelIndex node;
                for (const QString& text : path) node = self->model_->FindOrAddChild(node, text);
            }
            self->model_->Sort();
            self->filled_ = true;
            emit self->Filled();
        });
    });
}

bool CompareChooserController::CanChoose(const QModelIndex& node) const {
    // Only leaves can be chosen; a node with children is a group or a class with members listed.
    return node.isValid() && model_->rowCount(node) == 0;
}

QString CompareChooserController::ChosenItemOf(const QModelIndex& node) const {
    if (!node.isValid()) return {};
    const QModelIndex parent = node.parent();
    const QModelIndex grand = parent.parent();
    const QModelIndex great = grand.parent();
    // Holds only for a node exactly four levels deep under Classes, where `grand` is the class and
    // `parent` the member group. Classes > Stack > Methods > Push gives "Stack.Push", while
    // Functions > Foo gives "Foo" and Classes > Stack gives "Stack".
    if (great.isValid() && !great.parent().isValid() && model_->TextOf(great) == CLASSES_GROUP)
        return model_->TextOf(grand) + u'.' + model_->TextOf(node);
    return model_->TextOf(node);
}

}  // namespace kovawin
