// ProfileLineModel: the profiler's By Line list, one row per line of the
// profile in the profile's present line order, with the name, the text,
// the count and the five times.  The rows refer to the profile's line
// references; Refresh follows a new order or a new profile.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>

#include "frontend/tools/profile_data.h"

namespace kovawin {

struct LoadedProfile;

// The columns of the profiler's lists: title, width, sort key, the
// narrowest the columns are fitted to, and the title of a narrowed list.
struct ProfileColumn {
    const char* title;
    int width;
    int key;
    int minimum;
    const char* short_title;
};
inline constexpr int PROFILE_COLUMN_COUNT = 8;
extern const ProfileColumn PROFILE_COLUMNS[PROFILE_COLUMN_COUNT];
QString ProfileColumnTitle(int column, bool short_titles);

// The columns fitted to a list `view_width` wide whose widest Name is
// `widest_name` wide: Name as wide as its names need (Text takes what it
// gives up); when they do not fit, short titles and every column narrowed
// by a tenth at a time, at most 20 times, never below its minimum.
struct ProfileColumnFit {
    std::array<int, PROFILE_COLUMN_COUNT> widths;
    bool short_titles = false;
};
ProfileColumnFit FitProfileColumns(const std::array<int, PROFILE_COLUMN_COUNT>& widths, int widest_name,
                                   int view_width);
// The columns from this one on hold numbers (right-aligned).
inline constexpr int PROFILE_FIRST_NUMBER_COLUMN = 2;

// The cells of a row of the lists: "F[3]" for a line, the line's text
// (empty when unknown), and the count and times of a row by column.
QString ProfileLineCaption(const ProfileRecord& f, uint32_t line);
QString ProfileLineText(const LoadedProfile& profile, const ProfileRecord& f, uint32_t line);
QString ProfileTimeCell(const TimeScale& scale, const ProfileTimes& times, int column);

class ProfileLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProfileLineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetProfile(const LoadedProfile* profile);
    void Refresh();
    const ProfileRowRef* RefAt(int row) const;
    int RowOf(const ProfileRowRef& ref) const;
    void SetShortTitles(bool short_titles);

private:
    const LoadedProfile* profile_ = nullptr;
    bool short_titles_ = false;
};

}  // namespace kovawin
