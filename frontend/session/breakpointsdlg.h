// TAPLBreakpointsDlg: the modal dialog that lists every breakpoint of the
// workspace, one row per stopped line ("F[3]   line text"), and clears some
// or all of them.  The rows the user clears are held back until OK, then
// cleared one by one in the interpreter, and every window of the shell is
// told of each (shell message 401), so that markers follow.
//
// Its controller (`BreakpointsController`) gathers the rows by an errand of
// the task's worker (the GUI thread never waits for the interpreter) and
// holds them; the dialog shows them and asks about changed editors.
#pragma once

#include <string>
#include <vector>

#include "frontend/app/apl_std_dialog.h"
#include "frontend/session/breakpoints_controller.h"

class QListView;
class APLShell;

namespace kovawin {

inline constexpr const char* CANNOT_CLEAR_BREAKPOINTS = "Could not clear breakpoints - function not found";
inline constexpr const char* BREAKPOINT_MODIFIED_QUESTION =
    "Function '%1' has been modified since it was last fixed in the workspace.\r\nSave the function now?";

class TAPLBreakpointsDlg : public TAPLStdDialog {
    Q_OBJECT
public:
    TAPLBreakpointsDlg(QWidget* owner, APLShell* shell);

    void UpdateButtons();
    void ClearBtnClick();
    void ClearAllBtnClick();
    void OKBtnClick();
    // Rows shown, and rows cleared but not yet applied.
    const std::vector<BreakpointRow>& Rows() const { return Controller->Rows(); }
    const std::vector<BreakpointRow>& HeldBack() const { return Controller->HeldBack(); }
    bool RowsArrived() const { return Controller->RowsArrived(); }

    BreakpointsController* Controller;
    QListView* ListBoxBreaks;
    QPushButton* ClearBtn;
    QPushButton* ClearAllBtn;

private:
    // Offers to fix each listed function that an editor holds changed:
    // true when one is being fixed.
    bool FixModifiedEditors(const std::vector<BreakpointRow>& found);

    APLShell* shell;
};

// Shows the dialog modally, owned by the window, on the window's shell.
void OpenBreakpointsDialog(QWidget* owner);

}  // namespace kovawin
