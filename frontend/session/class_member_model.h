// ClassMemberModel: the member tree of the class editor and the instance
// editor, and the class tree of the control browser, two levels deep:
// groups ("Methods", "Properties"...) in order of their captions, each with
// the names of its members in order (as the captions compare, case
// counting).
#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace kovawin {

class ClassMemberModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Replaces the tree by these members, each a group caption and a name;
    // the groups of `captions` are there even without members.
    void Fill(const std::vector<std::pair<QString, QString>>& members, const QStringList& captions = {});
    // Adds a member in its place, its group made when missing: its index.
    QModelIndex Add(const QString& group, const QString& name);
    // Removes a member; its group stays, empty or not.
    void Remove(const QModelIndex& member);
    // The group of the caption; invalid when there is none.
    QModelIndex Group(const QString& caption) const;
    // The first member of the name, groups taken in order; invalid when
    // there is none.
    QModelIndex Member(const QString& name) const;
    // The member `name` of group `group`, or the group `name` when `group`
    // is empty; invalid when there is none.
    QModelIndex Locate(const QString& group, const QString& name) const;
    // A member's group caption, or a group's own.
    static QString GroupOf(const QModelIndex& index);
    static bool IsMember(const QModelIndex& index) { return index.isValid() && index.parent().isValid(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct MemberGroup {
        QString caption;
        QStringList names;
    };
    // Where the caption's group is, or would go.
    std::vector<std::unique_ptr<MemberGroup>>::iterator GroupPlace(const QString& caption);
    // The group of a member's index; null for a group's.
    static MemberGroup* GroupOfIndex(const QModelIndex& index) {
        return static_cast<MemberGroup*>(index.internalPointer());
    }
    // A member's index points at its group, which stays where it is while
    // groups come and go: a kept index of a member follows it.
    std::vector<std::unique_ptr<MemberGroup>> groups_;
};

}  // namespace kovawin
