// The controller of the display and chart selectors (see
// variable_chooser_controller.h).
#include "frontend/session/variable_chooser_controller.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"

namespace kovawin {

namespace {

// Runs questions about workspace variables on the task's worker and brings the answers back to the
// GUI thread. The controller posts one errand when it is made: chosen_names walks the workspace
// items, and SetNames puts the result into the source model, which the sorted proxy presents to
// the list. AskValueDisplay and AskChartValue follow the same path for a single variable. The
// remaining functions work out the selection and the window frames without asking the task.
constexpr int NAME_CLASS_MASK = 0x7F;
constexpr int NAME_CLASS_VARIABLE = 3;

// On the worker: the names of the items of that kind, in the
// interpreter's order.
QStringList chosen_names(APLTask& task, ChosenVariables kind) {
    QStringList found;
    ForEachWorkspaceItem(task, [&task, &found, kind](uint32_t item) {
        // The mask drops the bit for localised names, so local variables are listed as well.
        bool wanted = kind == CHOOSE_CHARTABLE ? task.can_chart_item(item)
                                               : (task.get_item_class(item) & NAME_CLASS_MASK) == NAME_CLASS_VARIABLE;
        if (wanted) found << UnicodeOfApl(task.get_item_name(item));
    });
    // The chart selector ends its walk with an exchange that does nothing.
    if (kind == CHOOSE_CHARTABLE) task.nop();
    return found;
}

}  // namespace

// Returns at once; the name and the callback are captured by copy because the errand outlives the
// caller's arguments. The answer comes after a failure too, so the callback must check the result.
void AskValueDisplay(APLTask* task, const std::string& host_name, int rows, int columns,
                     std::function<void(const TaskResult<ArrayCopy>&)> answer) {
    task->PostErrand([task, host_name, rows, columns, answer] {
        TaskResult<ArrayCopy> display = task->get_value_display(host_name.c_str(), rows, columns);
        PostToGuiThread([answer, display = std::move(display)] { answer(display); });
    });
}

void AskChartValue(APLTask* task, const std::string& host_name,
                   std::function<void(const std::optional<ArrayCopy>&, int indexOrigin)> answer) {
    task->PostErrand([task, host_name, answer] {
        std::optional<ArrayCopy> value = task->get_value_by_name_plain(host_name.c_str());
        int io = task->get_index_origin();
        // The callback runs even when there is no value. Nothing here checks that the asker still
        // exists, so a callback bound to an object needs its own guard, like the QPointer in the
        // constructor.
        PostToGuiThread([answer, value = std::move(value), io] { answer(value, io); });
    });
}

// Each axis is tested on its own and the size is kept. In an area with left 0 and right 999, a
// frame at left 983 stays, and one at 984 moves to 0.
QRect CascadeFrameInArea(QRect frame, const QRect& area) {
    if (frame.top() < area.top() || frame.top() > area.bottom() - CHOOSER_CASCADE_STEP) frame.moveTop(area.top());
    if (frame.left() < area.left() || frame.left() > area.right() - CHOOSER_CASCADE_STEP) frame.moveLeft(area.left());
    return frame;
}

VariableChooserController::VariableChooserController(APLTask* task, ChosenVariables kind, QObject* parent)
    : QObject(parent), names(new QStringListModel(this)), sorted(new QSortFilterProxyModel(this)) {
    sorted->setSourceModel(names);
    // Sorting is set up while the model is still empty; the proxy then sorts the names when
    // SetNames fills its source.
    sorted->sort(0);
    if (!task) return;
    // The dialog may close before the worker answers; the pointer is then null and the names are
    // dropped.
    QPointer<VariableChooserController> self(this);
    task->PostErrand([task, kind, self] {
        QStringList found = chosen_names(*task, kind);
        PostToGuiThread([self, found] {
            if (self) self->SetNames(found);
        });
    });
}

QAbstractItemModel* VariableChooserController::Model() const { return sorted; }

void VariableChooserController::SetNames(const QStringList& found) {
    names->setStringList(found);
    // Set before the signal, so that a slot calling NamesArrived already sees true.
    namesArrived = true;
    emit NamesChanged();
}

bool VariableChooserController::CanOpen(const QItemSelectionModel& selection) { return selection.hasSelection(); }

// The selection must belong to the model from Model(), since its rows are those of the sorted
// proxy.
QStringList VariableChooserController::SelectedNames(const QItemSelectionModel& selection) const {
    QStringList chosen;
    for (int row = 0; row < sorted->rowCount(); ++row)
        if (selection.isRowSelected(row)) chosen << sorted->index(row, 0).data().toString();
    return chosen;
}

QRect VariableChooserController::FirstFrame(const PreferenceRecord& p) {
    if (p.watch_win_default_w <= 0) return {};
    return QRect(p.watch_win_default_x, p.watch_win_default_y, p.watch_win_default_w, p.watch_win_default_h);
}

}  // namespace kovawin
