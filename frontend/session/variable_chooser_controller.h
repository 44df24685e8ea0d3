// VariableChooserController: what the display and chart selectors decide,
// apart from their windows; and the questions the display and chart
// windows ask of the task for a variable.  It asks the task's worker for the workspace's
// variables of one kind (those the display shows, or those a chart can
// take), holds them in a model sorted by name, says when the dialog may
// open what is selected, and where the first of the windows it opens goes.
//
// The names are asked once, when the controller is made; the model fills
// when the worker's answer is back, and the GUI thread never waits.
#pragma once

#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

#include "common/apl_task.h"

class QAbstractItemModel;
class QItemSelectionModel;
class QSortFilterProxyModel;
class QStringListModel;
struct PreferenceRecord;

namespace kovawin {

class APLTask;

// The variables a chooser lists.
enum ChosenVariables : int { CHOOSE_DISPLAYABLE, CHOOSE_CHARTABLE };

// The step each window of a cascade is placed right of and below the one
// before.
inline constexpr int CHOOSER_CASCADE_STEP = 16;

// On the task's worker: the display of the variable (a character matrix
// of at most `rows` rows of `columns` characters) or the value to chart
// and the index origin.  The answers run on the GUI thread.
void AskValueDisplay(APLTask* task, const std::string& host_name, int rows, int columns,
                     std::function<void(const TaskResult<ArrayCopy>&)> answer);
void AskChartValue(APLTask* task, const std::string& host_name,
                   std::function<void(const std::optional<ArrayCopy>&, int indexOrigin)> answer);

// A frame moved to the area's edge where it starts outside the area or
// within a step of its right or bottom edge.
QRect CascadeFrameInArea(QRect frame, const QRect& area);

class VariableChooserController : public QObject {
    Q_OBJECT
public:
    VariableChooserController(APLTask* task, ChosenVariables kind, QObject* parent = nullptr);

    // The names, sorted as the list shows them.
    QAbstractItemModel* Model() const;
    bool NamesArrived() const { return namesArrived; }
    // The names the worker found; the list is filled once.
    void SetNames(const QStringList& names);
    // OK opens the selected names: it is enabled exactly when one is.
    static bool CanOpen(const QItemSelectionModel& selection);
    // The selected names in the order the list shows them.
    QStringList SelectedNames(const QItemSelectionModel& selection) const;
    // The frame of the first window: the default window position when the
    // preferences hold one (invalid otherwise).
    static QRect FirstFrame(const PreferenceRecord& preferences);

signals:
    void NamesChanged();

private:
    QStringListModel* names;
    QSortFilterProxyModel* sorted;
    bool namesArrived = false;
};

}  // namespace kovawin
