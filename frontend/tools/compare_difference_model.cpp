/*
 * Serves the difference list as rows and keeps the row count in rows_, so that a view sees the
 * count change only between beginResetModel and endResetModel, when Refresh finds another length.
 */
#include "frontend/tools/compare_difference_model.h"

#include "frontend/tools/compare_lines.h"

namespace kovawin {

DifferenceListModel::DifferenceListModel(const DifferenceList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {}

int DifferenceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant DifferenceListModel::data(const QModelIndex& index, int role) const {
    // rows_ can lag behind the list until Refresh runs, so the row is tested against the list
    // itself.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(list_.items.size())) return {};
    return QString::fromLatin1(DescribeDifference(list_.items[size_t(index.row())]));
}

bool DifferenceListModel::IsApplied(int row) const {
    return row >= 0 && row < int(list_.items.size()) && list_.items[size_t(row)].Applied;
}

void DifferenceListModel::Refresh() {
    const int rows = int(list_.items.size());
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0), index(rows - 1));
    }
}

}  // namespace kovawin
