// TAPLWindowListDialog: the modal list of every window of every task behind
// the Window menu's "More windows..." item.  The user picks a line; the
// caller brings that window to the front by its place in the list, which
// counts the windows as the Window menu does.
#pragma once

#include "frontend/app/apl_std_dialog.h"

class QListWidget;

namespace kovawin {

inline constexpr const char* WINDOW_LIST_CAPTION = "Window List";

class TAPLWindowListDialog : public TAPLStdDialog {
    Q_OBJECT
public:
    explicit TAPLWindowListDialog(QWidget* owner = nullptr);

    QListWidget* WindowListBox;

    // Fills the list, shows the dialog and gives the chosen line's index,
    // or -1 when it is cancelled.
    int Run();
    // One line per window, shell by shell in the order they were made,
    // each shell's windows in its list order; the first line selected.
    void FillList();
    // The selected line's index once the dialog ended with OK, else -1.
    int Chosen() const;
    void WindowListBoxDblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kovawin
