// The scrapbook's item models: the idiom library's tree (sections with
// their idioms below them) and the list of the user's text cuttings, whose
// names are edited in place.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractListModel>

#include <vector>

#include "common/textforms/xml_form.h"

namespace kovawin {

// Whether a cutting may be named so: not blank, no control characters.
bool CuttingNameAllowed(const QString& name);

class IdiomTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Replaces the tree by the library's sections and idioms: a section at
    // the top with the idioms after it below it, idioms before any section
    // at the top; the library's problems have no node.
    void Fill(const std::vector<textforms::ScrapEntry>& library);
    // The library index of an idiom's node; -1 for a section's.
    static int EntryOf(const QModelIndex& node);
    // The node of the idiom at this library index; invalid when none.
    QModelIndex NodeOf(int entry) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Leaf {
        QString text;
        int entry = -1;
    };
    struct Node {
        Leaf leaf;
        std::vector<Leaf> children;
    };
    // A child's index holds its parent's row plus one; a top node's 0.
    std::vector<Node> nodes_;
};

// The cuttings' names, read from and renamed in the window's cuttings;
// a name that is not allowed is refused and the old one stays.
class CuttingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    CuttingListModel(std::vector<textforms::ScrapCutting>* cuttings, QObject* parent);

    // The cuttings changed in number or order.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A cutting got a new name.
    void Renamed(int row);

private:
    std::vector<textforms::ScrapCutting>* cuttings_;
};

}  // namespace kovawin
