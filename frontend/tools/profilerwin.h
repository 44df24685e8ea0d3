// TAPLProfilerWin: the window in which a user studies one performance
// profile: every line (By Line), every function with its lines, callers
// and callees (By Function), the call chains as a tree (By Call Chain) and
// two pie charts of the self time; below them the unit, the total and the
// date.  A heading click sorts (again: the other way), a double-click opens
// the function's editor at the line, and the File menu saves the profile
// as a web page.  The profile and the text of its lines are read by the
// task's worker before the window is made, so the window never asks the
// engine anything; its controller decides the sorts and opens editors.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

#include "frontend/session/baseshellwin.h"
#include "frontend/tools/profile_data.h"
#include "frontend/tools/profile_report.h"
#include "frontend/tools/profiler_controller.h"

class QLabel;
class QModelIndex;
class QTabWidget;
class QTreeView;

namespace kovawin {

class APLTaskRemote;
class MChart;
class ProfileLineModel;
class ProfileTreeModel;

inline constexpr int KIND_PROFILER = 0x8000;

class TAPLProfilerWin : public TAPLShellWindow {
    Q_OBJECT
public:
    explicit TAPLProfilerWin(QWidget* owner = nullptr);
    ~TAPLProfilerWin() override;

    // Shows the profile; the window keeps it.
    void ShowProfile(std::unique_ptr<LoadedProfile> profile);
    // 0 written (or the dialog cancelled), 12 a bad kind, 68 no file.  An
    // empty name asks the user with the save dialog.
    int SaveHtmlReport(const std::string& file_name, int kind);

    QTabWidget* PageControl1;
    QTreeView* LineView;
    QTreeView* FunctionView;
    QTreeView* TimeView;
    QLabel* LabelDesc;
    QLabel* LabelSummary;
    MChart* LineChart = nullptr;
    MChart* FunctionChart = nullptr;
    ProfileLineModel* LineModel;
    ProfileTreeModel* FunctionModel;
    ProfileTreeModel* TimeModel;

    ProfilerController* Controller() const { return controller_; }

    // Column clicks of the two lists (also the heading's click).
    void LineViewColumnClick(int column);
    void FunctionViewColumnClick(int column);
    const ProfileData* Data() const { return profile_ ? &profile_->data : nullptr; }
    int LineSortColumn() const { return line_sort_.column; }
    int LineSortDirection() const { return line_sort_.direction; }
    // The record and line a double-click on a row opens (record null:
    // nothing), for every view.
    struct Target {
        const ProfileRecord* record = nullptr;
        uint32_t line = 0;
    };
    Target TargetOf(const QModelIndex& index) const;
    // Name as wide as the names need; when the columns do not fit the
    // list, short titles and narrower columns (FitProfileColumns), in
    // both lists.
    void FitColumns();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillLineView();
    void FillFunctionView();
    void AddFunctionDetails(const QModelIndex& row, ProfileRecord* f);
    void FillCallTree(const QModelIndex& parent_row, ProfileRecord* first, ProfileRecord* parent);
    void TimeViewExpanded(const QModelIndex& index);
    void TimeViewCollapsed(const QModelIndex& index);
    void FunctionViewExpansion(const QModelIndex& index, bool expanded);
    void RestoreFunctionExpansion();
    void BuildLineChart();
    void BuildFunctionChart();
    void UpdateSummary();
    void OpenEditorAt(const QModelIndex& index);
    QString LineText(const ProfileRecord& f, uint32_t line) const;
    // The cells of a list row: name, text, count and times.
    QStringList TimeRow(const QString& name, const QString& text, const ProfileTimes& t) const;
    // The line reference a row of the By Function tree stands for.
    const ProfileRowRef* RowRefOf(const QModelIndex& row) const;
    bool SortBy(ProfileSort& state, int column);

    std::unique_ptr<LoadedProfile> profile_;
    ProfilerController* controller_;
    ProfileSort line_sort_, function_sort_;
    std::vector<std::unique_ptr<ProfileRowRef>> function_refs_;
    bool restoring_ = false;
    bool shown_ = false;
};

// The engine's profiler requests: show the profile (no file name), or
// write its report.  On the worker; the result goes to the interpreter.
int ProfilerRequest(APLTaskRemote& task, const std::string* file_name, int kind);

}  // namespace kovawin
