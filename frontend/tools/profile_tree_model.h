// ProfileTreeModel: the profiler's trees (By Function, By Call Chain).
// Each row has its cells' texts, the profile record or line reference it
// stands for (none for a placeholder), and whether it is a call-tree row
// of a record's own time.  Number columns (from the third) are right-
// aligned.  The window adds rows as it fills a tree and replaces the rows
// below a node when the node is expanded or collapsed.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>

namespace kovawin {

class ProfileTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // A model of `columns` columns, with the lists' headings when more
    // than one.
    explicit ProfileTreeModel(int columns, QObject* parent = nullptr);
    ~ProfileTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends a row under `parent`; its first column's index.
    QModelIndex AddRow(const QModelIndex& parent, const QStringList& cells, const void* ref = nullptr,
                       bool own = false);
    void RemoveChildren(const QModelIndex& parent);
    void Clear();
    // What the row stands for (any column of it).
    const void* RefOf(const QModelIndex& index) const;
    bool IsOwnRow(const QModelIndex& index) const;
    void SetShortTitles(bool short_titles);

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;

    int columns_;
    bool short_titles_ = false;
    std::unique_ptr<Node> root_;
};

}  // namespace kovawin
