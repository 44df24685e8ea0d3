// TAPLWindowListDialog: the modal list of every window of every task behind
// the Window menu's "More windows..." item.  The user picks a line; the
// caller brings that window to the front by its place in the list, which
// counts the windows as the Window menu does.
#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include "frontend/app/apl_std_dialog.h"

class QListView;

namespace kovawin {

inline constexpr const char* WINDOW_LIST_CAPTION = "Window List";

// The titles of the windows of every shell, in the Window menu's order, as
// they stood when `Refresh` last read them.
class WindowListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void Refresh();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList titles_;
};

class TAPLWindowListDialog : public TAPLStdDialog {
    Q_OBJECT
public:
    explicit TAPLWindowListDialog(QWidget* owner = nullptr);

    WindowListModel* Windows;
    QListView* WindowListBox;

    // Fills the list, shows the dialog and gives the chosen line's index,
    // or -1 when it is cancelled.
    int Run();
    // One line per window, shell by shell in the order they were made,
    // each shell's windows in its list order; the first line selected.
    void FillList();
    // The selected line's index once the dialog ended with OK, else -1.
    int Chosen() const;
    // The selected line's index, -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    void WindowListBoxDblClick();
};

}  // namespace kovawin
