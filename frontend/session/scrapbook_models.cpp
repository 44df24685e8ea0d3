// The scrapbook's item models (see scrapbook_models.h).
#include "frontend/session/scrapbook_models.h"

namespace kovawin {

using textforms::ScrapEntry;

// A name needs at least one character other than a space, so an empty name or "   " is refused.
// Below 128 only codes 32 to 126 pass, so a tab (9) or 127 refuses the whole name, while letters
// from 128 up are accepted.
bool CuttingNameAllowed(const QString& name) {
    bool any = false;
    for (QChar c : name) {
        if (c != u' ') any = true;
        if (c.unicode() < 128 && (c.unicode() < 32 || c.unicode() > 126)) return false;
    }
    return any;
}

// ---- The idiom tree ----

void IdiomTreeModel::Fill(const std::vector<ScrapEntry>& library) {
    // Indexes hold row numbers that the refill makes meaningless, so the whole change sits inside
    // a model reset, which makes views drop the ones they keep.
    beginResetModel();
    nodes_.clear();
    bool inSection = false;
    for (size_t k = 0; k < library.size(); ++k) {
        const ScrapEntry& e = library[k];
        if (e.kind == textforms::SCRAP_PROBLEM) continue;
        // The entry is the position in the library, not a tree row, and skipped problems still
        // count: for section, problem, idiom, the idiom is child row 0 but has entry 2.
        Leaf leaf{QString::fromStdString(e.text), e.kind == textforms::SCRAP_IDIOM ? int(k) : -1};
        // Once a section has been seen, `inSection` stays true, so later idioms go below the last
        // top node, which is then sure to be a section.
        if (e.kind == textforms::SCRAP_SECTION || !inSection) {
            nodes_.push_back({leaf, {}});
            inSection = inSection || e.kind == textforms::SCRAP_SECTION;
        } else {
            nodes_.back().children.push_back(leaf);
        }
    }
    endResetModel();
}

int IdiomTreeModel::EntryOf(const QModelIndex& node) { return node.isValid() ? node.data(Qt::UserRole).toInt() : -1; }

QModelIndex IdiomTreeModel::NodeOf(int entry) const {
    // Sections carry entry -1, so without this test a search for -1 would find the first section.
    if (entry < 0) return {};
    for (size_t row = 0; row < nodes_.size(); ++row) {
        if (nodes_[row].leaf.entry == entry) return index(int(row), 0);
        const std::vector<Leaf>& children = nodes_[row].children;
        for (size_t child = 0; child < children.size(); ++child)
            if (children[child].entry == entry) return createIndex(int(child), 0, quintptr(row + 1));
    }
    return {};
}

QModelIndex IdiomTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < int(nodes_.size()) ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    // The tree has two levels: a parent with a nonzero id is itself a child and has nothing below
    // it.
    if (parent.internalId() != 0 || parent.row() >= int(nodes_.size())) return {};
    return row < int(nodes_[size_t(parent.row())].children.size()) ? createIndex(row, 0, quintptr(parent.row() + 1))
                                                                   : QModelIndex();
}

// Undoes the numbering of `index`: a child with id 3 lies below top row 2. A parent is itself a
// top node, hence its id 0.
QModelIndex IdiomTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int IdiomTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(nodes_.size());
    if (parent.internalId() != 0 || parent.row() >= int(nodes_.size())) return 0;
    return int(nodes_[size_t(parent.row())].children.size());
}

int IdiomTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant IdiomTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole)) return {};
    const Leaf* leaf = nullptr;
    if (index.internalId() == 0) {
        if (index.row() < int(nodes_.size())) leaf = &nodes_[size_t(index.row())].leaf;
    } else if (size_t top = size_t(index.internalId() - 1); top < nodes_.size()) {
        const std::vector<Leaf>& children = nodes_[top].children;
        if (index.row() < int(children.size())) leaf = &children[size_t(index.row())];
    }
    if (!leaf) return {};
    return role == Qt::UserRole ? QVariant(leaf->entry) : QVariant(leaf->text);
}

// ---- The cuttings ----

CuttingListModel::CuttingListModel(std::vector<textforms::ScrapCutting>* cuttings, QObject* parent)
    : QAbstractListModel(parent), cuttings_(cuttings) {}

// The list is kept outside the model, which holds only a pointer to it, so the empty reset is
// enough to make views read the count and names again.
void CuttingListModel::Refresh() {
    beginResetModel();
    endResetModel();
}

int CuttingListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cuttings_->size());
}

QVariant CuttingListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(cuttings_->size()) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return QString::fromStdString((*cuttings_)[size_t(index.row())].name);
}

bool CuttingListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(cuttings_->size())) return false;
    const QString name = value.toString();
    std::string& kept = (*cuttings_)[size_t(index.row())].name;
    if (!CuttingNameAllowed(name)) return false;
    // An unchanged name counts as accepted but sends no signal, so `Renamed` means a real change.
    if (name.toStdString() == kept) return true;
    // The name is stored before the signals go out, so that whoever answers them reads the new
    // one.
    kept = name.toStdString();
    emit dataChanged(index, index);
    emit Renamed(index.row());
    return true;
}

Qt::ItemFlags CuttingListModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

}  // namespace kovawin
