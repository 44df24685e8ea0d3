#include "frontend/tools/profile_line_model.h"

#include "frontend/app/unicode_text.h"
#include "frontend/tools/profiler_controller.h"

namespace kovawin {

const ProfileColumn PROFILE_COLUMNS[PROFILE_COLUMN_COUNT] = {
    {"Name", 250, SORT_BY_NAME},      {"Text", 150, PROFILE_NO_KEY}, {"Count", 80, PT_COUNT},
    {"Self Only", 150, PT_SELF},      {"Self+Children", 150, PT_SELF_CHILDREN},
    {"Average Self", 100, PT_AVERAGE}, {"Maximum", 90, PT_MAXIMUM}, {"Minimum", 90, PT_MINIMUM},
};

QString ProfileLineCaption(const ProfileRecord& f, uint32_t line) {
    return UnicodeOfHost(f.name) + QString("[%1]").arg(line + 1);
}

QString ProfileLineText(const LoadedProfile& profile, const ProfileRecord& f, uint32_t line) {
    if (f.id < 1) return {};
    auto it = profile.line_texts.find(f.name);
    if (it == profile.line_texts.end() || line >= it->second.size()) return {};
    return it->second[line];
}

QString ProfileTimeCell(const TimeScale& scale, const ProfileTimes& times, int column) {
    const int key = PROFILE_COLUMNS[column].key;
    if (key == PT_COUNT) return QString::number(times[PT_COUNT]);
    // Self and Self+Children show their share of the total as well.
    const bool percent = key == PT_SELF || key == PT_SELF_CHILDREN;
    return QString::fromStdString(FormatTime(scale, false, percent, true, double(times[size_t(key)])));
}

ProfileLineModel::ProfileLineModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProfileLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !profile_ ? 0 : int(profile_->data.lines.size());
}

int ProfileLineModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : PROFILE_COLUMN_COUNT; }

QVariant ProfileLineModel::data(const QModelIndex& index, int role) const {
    const ProfileRowRef* ref = index.isValid() ? RefAt(index.row()) : nullptr;
    if (!ref) return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column >= PROFILE_FIRST_NUMBER_COLUMN ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole) return {};
    if (column == 0) return ProfileLineCaption(*ref->entry, ref->line);
    if (column == 1) return ProfileLineText(*profile_, *ref->entry, ref->line);
    return ProfileTimeCell(profile_->data.Scale(), ref->Times(), column);
}

QVariant ProfileLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= PROFILE_COLUMN_COUNT) return {};
    if (role == Qt::DisplayRole) return QString(PROFILE_COLUMNS[section].title);
    if (role == Qt::TextAlignmentRole && section >= PROFILE_FIRST_NUMBER_COLUMN)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void ProfileLineModel::SetProfile(const LoadedProfile* profile) {
    beginResetModel();
    profile_ = profile;
    endResetModel();
}

void ProfileLineModel::Refresh() {
    beginResetModel();
    endResetModel();
}

const ProfileRowRef* ProfileLineModel::RefAt(int row) const {
    if (!profile_ || row < 0 || row >= int(profile_->data.lines.size())) return nullptr;
    return &profile_->data.lines[size_t(row)];
}

int ProfileLineModel::RowOf(const ProfileRowRef& ref) const {
    for (int row = 0; row < rowCount(); ++row) {
        const ProfileRowRef* at = RefAt(row);
        if (at->entry == ref.entry && at->line == ref.line) return row;
    }
    return -1;
}

}  // namespace kovawin
