// DifferenceListModel: the compare window's difference list as rows, one
// per difference with its description.  The list stays the window's; the
// window calls Refresh after every change of it.
#pragma once

#include <QAbstractListModel>

namespace kovawin {

class DifferenceList;

class DifferenceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    DifferenceListModel(const DifferenceList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Whether the row's difference is applied (drawn in italics).
    bool IsApplied(int row) const;
    // The rows follow the list again.
    void Refresh();

private:
    const DifferenceList& list_;
    int rows_ = 0;
};

}  // namespace kovawin
