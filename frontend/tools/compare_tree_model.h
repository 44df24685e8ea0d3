// CompareTreeModel: the text trees of the compare tool (the chooser's
// candidates, the result window's three trees).  Each node has a text and,
// for an item, the record it shows; the model owns its nodes, not the
// records.  Nodes are found or added by text under a parent, removed one
// by one, and sorted by text (case-sensitive, stable) at every level.
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

namespace kovawin {

struct ItemInfo;

class CompareTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CompareTreeModel(QObject* parent = nullptr);
    ~CompareTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The child of `parent` with the text, added at the end when missing.
    QModelIndex FindOrAddChild(const QModelIndex& parent, const QString& text);
    // The node under the path of texts from the top, or invalid.
    QModelIndex Find(const std::vector<QString>& path) const;
    // Adds an item's node under `parent`.
    QModelIndex AddItem(const QModelIndex& parent, const QString& text, ItemInfo* record);
    void RemoveNode(const QModelIndex& index);
    void Clear();
    void Sort();

    QString TextOf(const QModelIndex& index) const;
    ItemInfo* RecordOf(const QModelIndex& index) const;
    // Every node in tree order (parents before their children).
    std::vector<QPersistentModelIndex> AllNodes() const;
    // An item that differs, or a node holding one.
    bool HasDifferences(const QModelIndex& index) const;

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;

    std::unique_ptr<Node> root_;
};

}  // namespace kovawin
