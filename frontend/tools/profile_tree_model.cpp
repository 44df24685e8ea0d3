/*
 * Keeps a tree of text rows on the heap and presents it to Qt's views. A valid index carries its
 * node's address, so going from index to node needs no search, and an invalid index stands for the
 * hidden root. Rows enter through AddRow at the end of a parent and leave only as a parent's whole
 * set of children or in a reset, which keeps the stored row numbers right. The callers' references
 * are kept as plain pointers and handed back unread.
 */
#include "frontend/tools/profile_tree_model.h"

#include <vector>

#include "frontend/tools/profile_line_model.h"

namespace kovawin {

struct ProfileTreeModel::Node {
    QStringList cells;
    const void* ref = nullptr;
    bool own = false;
    Node* parent = nullptr;
    int row = 0;
    // Held by pointer so that a node keeps its address while the vector grows: indexes already
    // given to the views point straight at nodes.
    std::vector<std::unique_ptr<Node>> children;
};

ProfileTreeModel::ProfileTreeModel(int columns, QObject* parent)
    : QAbstractItemModel(parent), columns_(columns), root_(std::make_unique<Node>()) {}

ProfileTreeModel::~ProfileTreeModel() = default;

ProfileTreeModel::Node* ProfileTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex ProfileTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only the first column has children, the usual form for Qt's tree models; without this test
    // the same subtree would hang below each cell of a row.
    if (parent.isValid() && parent.column() != 0) return {};
    const Node* p = NodeOf(parent);
    if (column < 0 || column >= columns_ || row < 0 || row >= int(p->children.size())) return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex ProfileTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const Node* p = NodeOf(child)->parent;
    return p == root_.get() ? QModelIndex() : createIndex(p->row, 0, const_cast<Node*>(p));
}

int ProfileTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(NodeOf(parent)->children.size());
}

int ProfileTreeModel::columnCount(const QModelIndex&) const { return columns_; }

QVariant ProfileTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole && index.column() >= PROFILE_FIRST_NUMBER_COLUMN)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const QStringList& cells = NodeOf(index)->cells;
    // A row may have fewer cells than the model has columns; the missing ones show as empty texts.
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

void ProfileTreeModel::SetShortTitles(bool short_titles) {
    short_titles_ = short_titles;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

QVariant ProfileTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (columns_ != PROFILE_COLUMN_COUNT || orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    if (role == Qt::DisplayRole) return ProfileColumnTitle(section, short_titles_);
    if (role == Qt::TextAlignmentRole && section >= PROFILE_FIRST_NUMBER_COLUMN)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QModelIndex ProfileTreeModel::AddRow(const QModelIndex& parent, const QStringList& cells, const void* ref, bool own) {
    // Any column of the parent will do, as the index is moved to the first one; an invalid index
    // stays invalid and so means the root.
    Node* p = NodeOf(parent.siblingAtColumn(0));
    const int row = int(p->children.size());
    beginInsertRows(parent.siblingAtColumn(0), row, row);
    auto node = std::make_unique<Node>();
    node->cells = cells;
    node->ref = ref;
    node->own = own;
    node->parent = p;
    node->row = row;
    p->children.push_back(std::move(node));
    endInsertRows();
    return createIndex(row, 0, p->children.back().get());
}

void ProfileTreeModel::RemoveChildren(const QModelIndex& parent) {
    const QModelIndex first = parent.siblingAtColumn(0);
    Node* p = NodeOf(first);
    // Without children the range below would run from 0 to -1, which is no valid range for
    // beginRemoveRows.
    if (p->children.empty()) return;
    beginRemoveRows(first, 0, int(p->children.size()) - 1);
    p->children.clear();
    endRemoveRows();
}

void ProfileTreeModel::Clear() {
    beginResetModel();
    root_->children.clear();
    endResetModel();
}

const void* ProfileTreeModel::RefOf(const QModelIndex& index) const { return index.isValid() ? NodeOf(index)->ref : nullptr; }

bool ProfileTreeModel::IsOwnRow(const QModelIndex& index) const { return index.isValid() && NodeOf(index)->own; }

}  // namespace kovawin
