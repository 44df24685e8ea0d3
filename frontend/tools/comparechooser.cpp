#include "frontend/tools/comparechooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/app/main_form.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/tools/compare_items.h"
#include "frontend/tools/compareresultlist.h"

namespace kovawin {

namespace {

constexpr int CHOOSER_WIDTH = 345, CHOOSER_HEIGHT = 370, CHOOSER_MIN_WIDTH = 300, CHOOSER_MIN_HEIGHT = 220;
constexpr int TREE_INDENT = 19;
constexpr int ITEM_CLASS_BITS = 0x7F;
constexpr int RECORD_TYPE_WORD = 8;
constexpr const char* CLASSES_GROUP = "Classes";

const char* label_for(int kind) {
    switch (kind) {
        case CHOOSE_FUNCTIONS: return "Select a Function, Operator or Class Method to compare:";
        case CHOOSE_TEXT_VARIABLES: return "Select a Text Variable to compare:";
        case CHOOSE_CLASSES: return "Select a Class to compare:";
        default: return "Select an item to compare:";
    }
}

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
    auto add = [&](const char* group, const QString& member) {
        if (!classNode) out.push_back({CLASSES_GROUP, className});
        classNode = true;
        if (group) out.push_back({CLASSES_GROUP, className, group, member});
    };
    for (const MemberRow& row : MemberTableOfRecord(*table)) {
        if (row.className != className) break;
        const std::string dotted = HostOfUnicode(className + u'.' + row.name);
        if (kind == CHOOSE_TEXT_VARIABLES && row.kind == ITEM_KIND_VARIABLE) {
            std::optional<MemberValue> value =
                task.get_member_value(HostOfUnicode(className).c_str(), HostOfUnicode(row.name).c_str());
            if (value && character_matrix(value->value)) add("Properties of type Text Variable", row.name);
        } else if (kind == CHOOSE_FUNCTIONS && row.kind == ITEM_KIND_FUNCTION) {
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
            classes.push_back({handle, name});
        }
    });
    task.nop();
    for (const auto& [handle, name] : classes) add_class_members(task, handle, name, kind, out);
    return out;
}

}  // namespace

TAPLCompareChooser::TAPLCompareChooser(QWidget* owner) : QDialog(owner) {
    setWindowTitle(COMPARE_CHOOSER_CAPTION);
    resize(CHOOSER_WIDTH, CHOOSER_HEIGHT);
    setMinimumSize(CHOOSER_MIN_WIDTH, CHOOSER_MIN_HEIGHT);
    auto* layout = new QVBoxLayout(this);
    LabelChoose = new QLabel;
    TreeViewObjects = new QTreeWidget;
    TreeViewObjects->setHeaderHidden(true);
    TreeViewObjects->setIndentation(TREE_INDENT);
    TreeViewObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewObjects->setFont(MainForm ? MainForm->GetDialogFont() : TextWindowFont());
    layout->addWidget(LabelChoose);
    layout->addWidget(TreeViewObjects, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK");
    CancelBtn = new QPushButton("Cancel");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TAPLCompareChooser::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeViewObjects, &QTreeWidget::currentItemChanged, this, &TAPLCompareChooser::TreeViewObjectsClick);
    connect(TreeViewObjects, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        if (node && node->childCount() == 0) OKBtnClick();
        else OKBtn->setEnabled(false);
    });
    TreeViewObjectsClick();
}

void TAPLCompareChooser::Setup(APLTask* task, int kind) {
    task_ = task;
    ChosenItem.clear();
    LabelChoose->setText(label_for(kind));
    TreeViewObjects->clear();
    filled_ = false;
    TreeViewObjectsClick();
    if (!task) return;
    const int generation = ++generation_;
    QPointer<TAPLCompareChooser> dialog(this);
    task->PostErrand([task, kind, dialog, generation] {
        auto paths = std::make_shared<std::vector<Path>>(gather(*task, kind));
        PostToGuiThread([dialog, generation, paths] {
            if (!dialog || dialog->generation_ != generation) return;
            QTreeWidget* tree = dialog->TreeViewObjects;
            for (const Path& path : *paths) {
                QTreeWidgetItem* node = nullptr;
                for (const QString& text : path) node = TAPLCompareResultList::FindOrAddChild(tree, node, text);
            }
            tree->sortItems(0, Qt::AscendingOrder);
            tree->expandAll();
            if (tree->topLevelItemCount() > 0) tree->scrollToItem(tree->topLevelItem(0));
            dialog->filled_ = true;
            dialog->TreeViewObjectsClick();
        });
    });
}

void TAPLCompareChooser::TreeViewObjectsClick() {
    QTreeWidgetItem* node = TreeViewObjects->currentItem();
    OKBtn->setEnabled(node && node->childCount() == 0);
}

void TAPLCompareChooser::OKBtnClick() {
    QTreeWidgetItem* node = TreeViewObjects->currentItem();
    if (!node) {
        reject();
        return;
    }
    ChosenItem = node->text(0);
    QTreeWidgetItem* parent = node->parent();
    QTreeWidgetItem* grand = parent ? parent->parent() : nullptr;
    QTreeWidgetItem* great = grand ? grand->parent() : nullptr;
    if (great && great->text(0) == CLASSES_GROUP && !great->parent()) ChosenItem = grand->text(0) + u'.' + node->text(0);
    accept();
}

}  // namespace kovawin
