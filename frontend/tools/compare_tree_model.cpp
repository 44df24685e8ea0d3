/*
 * Holds the compare result tree as a Qt item model with one column. Nodes own their children, and
 * each model index carries a pointer to its node, while an invalid index stands for the hidden
 * root. Items are appended under a parent, optionally with a record telling whether the two sides
 * agree, and can then be sorted, searched by path or removed. Changes are wrapped in Qt's begin
 * and end notifications so that views and persistent indexes stay in step.
 */
#include "frontend/tools/compare_tree_model.h"

#include <algorithm>

#include "frontend/tools/compare_items.h"

namespace kovawin {

// Children are held by pointer, so a node keeps its address when siblings are added, sorted or
// erased, and the pointers inside indexes stay good until the node itself is deleted.
struct CompareTreeModel::Node {
    QString text;
    // Not owned: removing a node or clearing the tree leaves the record alone. Null for nodes made
    // only to group others.
    ItemInfo* record = nullptr;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // Found by a linear search among the siblings, so it follows every sort and removal. Must not
    // be called on the root, which has no parent.
    int Row() const {
        const auto& siblings = parent->children;
        auto at = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
        return int(at - siblings.begin());
    }
};

CompareTreeModel::CompareTreeModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

// Defined here because destroying the root needs the complete Node type.
CompareTreeModel::~CompareTreeModel() = default;

CompareTreeModel::Node* CompareTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex CompareTreeModel::IndexOf(const Node* node) const {
    if (!node || node == root_.get()) return {};
    return createIndex(node->Row(), 0, const_cast<Node*>(node));
}

QModelIndex CompareTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* p = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex CompareTreeModel::parent(const QModelIndex& child) const {
    return child.isValid() ? IndexOf(NodeOf(child)->parent) : QModelIndex();
}

int CompareTreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(NodeOf(parent)->children.size());
}

int CompareTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CompareTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return NodeOf(index)->text;
}

// The match is exact and case sensitive. An existing child is returned with its record unchanged;
// a new one gets none.
QModelIndex CompareTreeModel::FindOrAddChild(const QModelIndex& parent, const QString& text) {
    Node* p = NodeOf(parent);
    for (size_t k = 0; k < p->children.size(); ++k)
        if (p->children[k]->text == text) return createIndex(int(k), 0, p->children[k].get());
    return AddItem(parent, text, nullptr);
}

// An empty path ends at the root and so yields an invalid index, the same answer as a path that is
// not found.
QModelIndex CompareTreeModel::Find(const std::vector<QString>& path) const {
    const Node* node = root_.get();
    for (const QString& text : path) {
        auto at = std::find_if(node->children.begin(), node->children.end(),
                               [&text](const auto& n) { return n->text == text; });
        if (at == node->children.end()) return {};
        node = at->get();
    }
    return IndexOf(node);
}

QModelIndex CompareTreeModel::AddItem(const QModelIndex& parent, const QString& text, ItemInfo* record) {
    Node* p = NodeOf(parent);
    const int row = int(p->children.size());
    // The new row goes last, so first and last row are both the old child count; views must be
    // told before the vector changes.
    beginInsertRows(parent, row, row);
    auto node = std::make_unique<Node>();
    node->text = text;
    node->record = record;
    node->parent = p;
    p->children.push_back(std::move(node));
    endInsertRows();
    return createIndex(row, 0, p->children.back().get());
}

void CompareTreeModel::RemoveNode(const QModelIndex& index) {
    if (!index.isValid()) return;
    Node* node = NodeOf(index);
    const int row = node->Row();
    beginRemoveRows(index.parent(), row, row);
    // Erasing the owning pointer deletes the node with its whole subtree.
    node->parent->children.erase(node->parent->children.begin() + row);
    endRemoveRows();
}

void CompareTreeModel::Clear() {
    beginResetModel();
    root_->children.clear();
    endResetModel();
}

void CompareTreeModel::Sort() {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<Node*> kept;
    // Rows are about to change but nodes stay put, so persistent indexes are remembered by node
    // and rebuilt afterwards. With children b, a, an index on b moves from row 0 to row 1.
    for (const QModelIndex& index : before) kept.push_back(NodeOf(index));
    auto sort = [](auto& self, Node& node) -> void {
        // Ordered by case sensitive text; equal texts keep the order in which they were added.
        std::stable_sort(node.children.begin(), node.children.end(),
                         [](const auto& a, const auto& b) { return QString::compare(a->text, b->text) < 0; });
        for (auto& child : node.children) self(self, *child);
    };
    sort(sort, *root_);
    QModelIndexList after;
    for (Node* node : kept) after << IndexOf(node);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

QString CompareTreeModel::TextOf(const QModelIndex& index) const { return index.isValid() ? NodeOf(index)->text : QString(); }

ItemInfo* CompareTreeModel::RecordOf(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->record : nullptr;
}

// Parents come before their children. The indexes are persistent, so a caller may remove nodes
// while going through the list; entries of removed nodes become invalid.
std::vector<QPersistentModelIndex> CompareTreeModel::AllNodes() const {
    std::vector<QPersistentModelIndex> out;
    auto walk = [this, &out](auto& self, const QModelIndex& parent) -> void {
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = index(row, 0, parent);
            out.push_back(child);
            self(self, child);
        }
    };
    walk(walk, {});
    return out;
}

bool CompareTreeModel::HasDifferences(const QModelIndex& index) const {
    if (!index.isValid()) return false;
    const Node* node = NodeOf(index);
    // Only leaves are judged by their record, and a leaf without one counts as no difference. A
    // node with children ignores its own record and differs when some descendant leaf does.
    if (node->children.empty()) return node->record && !node->record->Same;
    for (int row = 0; row < int(node->children.size()); ++row)
        if (HasDifferences(this->index(row, 0, index))) return true;
    return false;
}

}  // namespace kovawin
