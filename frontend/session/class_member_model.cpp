// The member tree of the class and instance editors.
#include "frontend/session/class_member_model.h"

#include <algorithm>

namespace kovawin {

// Serves a two-level tree to Qt views from a vector of groups sorted by caption, each holding its
// own sorted names. An index carries its group's address for a member and null for a group, and
// index(), parent(), rowCount() and data() tell the levels apart by that pointer. Fill replaces
// the whole tree in one model reset, while Add and Remove announce single rows so that persistent
// indexes follow. GroupPlace gives the insertion point that keeps the captions in order.
void ClassMemberModel::Fill(const std::vector<std::pair<QString, QString>>& members, const QStringList& captions) {
    beginResetModel();
    groups_.clear();
    auto group_of = [this](const QString& caption) {
        auto at = GroupPlace(caption);
        if (at == groups_.end() || (*at)->caption != caption)
            at = groups_.insert(at, std::make_unique<MemberGroup>(MemberGroup{caption, {}}));
        return at;
    };
    for (const QString& caption : captions) group_of(caption);
    for (const auto& [caption, name] : members) {
        QStringList& names = (*group_of(caption))->names;
        // upper_bound puts a repeated name after its equals: names are kept in order, and a name
        // given twice is listed twice.
        names.insert(std::upper_bound(names.begin(), names.end(), name), name);
    }
    endResetModel();
}

std::vector<std::unique_ptr<ClassMemberModel::MemberGroup>>::iterator ClassMemberModel::GroupPlace(
    const QString& caption) {
    return std::lower_bound(groups_.begin(), groups_.end(), caption,
                            [](const std::unique_ptr<MemberGroup>& group, const QString& text) {
                                return group->caption < text;
                            });
}

QModelIndex ClassMemberModel::Add(const QString& group, const QString& name) {
    auto at = GroupPlace(group);
    const int groupRow = int(at - groups_.begin());
    if (at == groups_.end() || (*at)->caption != group) {
        // A new group is announced on its own, before the member: a view must know the parent row
        // before rows are inserted under it.
        beginInsertRows({}, groupRow, groupRow);
        groups_.insert(at, std::make_unique<MemberGroup>(MemberGroup{group, {}}));
        endInsertRows();
    }
    // From here the group is reached by its row, because the insertion above may have invalidated
    // `at`.
    const QModelIndex parent = index(groupRow, 0);
    QStringList& names = groups_[size_t(groupRow)]->names;
    const int row = int(std::upper_bound(names.begin(), names.end(), name) - names.begin());
    beginInsertRows(parent, row, row);
    names.insert(row, name);
    endInsertRows();
    return index(row, 0, parent);
}

void ClassMemberModel::Remove(const QModelIndex& member) {
    // The guard also protects GroupOfIndex below, which gives null for a group's index.
    if (!IsMember(member)) return;
    beginRemoveRows(member.parent(), member.row(), member.row());
    GroupOfIndex(member)->names.removeAt(member.row());
    endRemoveRows();
}

QModelIndex ClassMemberModel::Group(const QString& caption) const {
    for (size_t g = 0; g < groups_.size(); ++g)
        if (groups_[g]->caption == caption) return index(int(g), 0);
    return {};
}

QModelIndex ClassMemberModel::Member(const QString& name) const {
    for (size_t g = 0; g < groups_.size(); ++g)
        if (int row = int(groups_[g]->names.indexOf(name)); row >= 0) return index(row, 0, index(int(g), 0));
    return {};
}

QModelIndex ClassMemberModel::Locate(const QString& group, const QString& name) const {
    const QModelIndex found = Group(group.isEmpty() ? name : group);
    if (group.isEmpty() || !found.isValid()) return found;
    const int row = int(groups_[size_t(found.row())]->names.indexOf(name));
    return row < 0 ? QModelIndex() : index(row, 0, found);
}

QString ClassMemberModel::GroupOf(const QModelIndex& index) {
    return (IsMember(index) ? index.parent() : index).data().toString();
}

QModelIndex ClassMemberModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < int(groups_.size()) ? createIndex(row, 0, nullptr) : QModelIndex();
    // A parent that carries a group pointer is itself a member, and members have no children.
    if (GroupOfIndex(parent) || parent.row() >= int(groups_.size())) return {};
    MemberGroup* group = groups_[size_t(parent.row())].get();
    return row < group->names.size() ? createIndex(row, 0, group) : QModelIndex();
}

QModelIndex ClassMemberModel::parent(const QModelIndex& child) const {
    const MemberGroup* group = child.isValid() ? GroupOfIndex(child) : nullptr;
    if (!group) return {};
    // The group's row is searched for each time instead of being stored, since it shifts when
    // groups are inserted before it.
    for (size_t g = 0; g < groups_.size(); ++g)
        if (groups_[g].get() == group) return createIndex(int(g), 0, nullptr);
    return {};
}

int ClassMemberModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(groups_.size());
    if (GroupOfIndex(parent) || parent.row() >= int(groups_.size())) return 0;
    return int(groups_[size_t(parent.row())]->names.size());
}

int ClassMemberModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ClassMemberModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    if (const MemberGroup* group = GroupOfIndex(index)) return group->names.value(index.row());
    return index.row() < int(groups_.size()) ? QVariant(groups_[size_t(index.row())]->caption) : QVariant();
}

}  // namespace kovawin
