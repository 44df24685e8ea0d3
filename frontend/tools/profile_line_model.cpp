/*
 * Turns the line references of a loaded profile into the cells of a table, and fits the columns of
 * such a table to the width at hand. The model holds only a pointer to the profile: data finds the
 * reference of a row through RefAt and hands it to the free cell functions, so no text is stored
 * here. After the profile is replaced SetProfile has to be called, and after its lines are
 * reordered Refresh, or attached views go on showing the old rows.
 */
#include "frontend/tools/profile_line_model.h"

#include <algorithm>

#include "frontend/app/unicode_text.h"
#include "frontend/tools/profiler_controller.h"

namespace kovawin {

// The position is the column number that data and headerData test. From column 2 on the key is
// also the index into ProfileTimes, so it has to lie between 0 and 6.
const ProfileColumn PROFILE_COLUMNS[PROFILE_COLUMN_COUNT] = {
    {"Name", 250, SORT_BY_NAME, 50, nullptr},
    {"Text", 150, PROFILE_NO_KEY, 50, nullptr},
    {"Count", 80, PT_COUNT, 70, nullptr},
    {"Self Only", 150, PT_SELF, 130, nullptr},
    {"Self+Children", 150, PT_SELF_CHILDREN, 130, nullptr},
    {"Average Self", 100, PT_AVERAGE, 70, "Av. Self"},
    {"Maximum", 90, PT_MAXIMUM, 70, "Max"},
    {"Minimum", 90, PT_MINIMUM, 70, "Min"},
};

namespace {
// Room the list keeps beside its columns (the scroll bar and frame).
constexpr int LIST_MARGIN = 25;
constexpr int NAME_MARGIN = 80;
constexpr int NARROWING_STEPS = 20;
}  // namespace

QString ProfileColumnTitle(int column, bool short_titles) {
    const ProfileColumn& c = PROFILE_COLUMNS[column];
    return QString(short_titles && c.short_title ? c.short_title : c.title);
}

// The default widths add up to 1060. With a widest name of 100 and a view of 1000, Name drops to
// 180 and Text grows to 220, which leaves 1060 against a room of 975. One step then gives 180,
// 198, 72, 135, 135, 90, 81 and 81, together 972, and the loop ends.
ProfileColumnFit FitProfileColumns(const std::array<int, PROFILE_COLUMN_COUNT>& widths, int widest_name,
                                   int view_width) {
    ProfileColumnFit fit;
    fit.widths = widths;
    std::array<int, PROFILE_COLUMN_COUNT> minimum;
    for (int i = 0; i < PROFILE_COLUMN_COUNT; ++i) minimum[size_t(i)] = PROFILE_COLUMNS[i].minimum;
    minimum[0] = widest_name + NAME_MARGIN;
    if (fit.widths[0] > minimum[0]) {
        fit.widths[1] += fit.widths[0] - minimum[0];
        fit.widths[0] = minimum[0];
    }
    auto sum = [&fit] {
        int total = 0;
        for (int w : fit.widths) total += w;
        return total;
    };
    const int room = view_width - LIST_MARGIN;
    if (sum() <= room) return fit;
    fit.short_titles = true;
    for (int step = 0; step < NARROWING_STEPS && sum() > room; ++step)
        for (size_t i = 0; i < fit.widths.size(); ++i) fit.widths[i] = std::max(minimum[i], fit.widths[i] * 9 / 10);
    return fit;
}

QString ProfileLineCaption(const ProfileRecord& f, uint32_t line) {
    // The number is filled into the suffix before the name is joined to it, so a percent sign in a
    // name is left alone.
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

void ProfileLineModel::SetShortTitles(bool short_titles) {
    short_titles_ = short_titles;
    emit headerDataChanged(Qt::Horizontal, 0, PROFILE_COLUMN_COUNT - 1);
}

QVariant ProfileLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= PROFILE_COLUMN_COUNT) return {};
    if (role == Qt::DisplayRole) return ProfileColumnTitle(section, short_titles_);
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

// The pointer goes into the profile's own vector and holds only until that vector is next changed.
const ProfileRowRef* ProfileLineModel::RefAt(int row) const {
    if (!profile_ || row < 0 || row >= int(profile_->data.lines.size())) return nullptr;
    return &profile_->data.lines[size_t(row)];
}

// Compares record and line rather than addresses, so a copied reference still finds its row after
// the lines were sorted anew; -1 when no row matches.
int ProfileLineModel::RowOf(const ProfileRowRef& ref) const {
    for (int row = 0; row < rowCount(); ++row) {
        const ProfileRowRef* at = RefAt(row);
        if (at->entry == ref.entry && at->line == ref.line) return row;
    }
    return -1;
}

}  // namespace kovawin
