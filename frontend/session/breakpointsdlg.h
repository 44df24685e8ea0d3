// TAPLBreakpointsDlg: the modal dialog that lists every breakpoint of the
// workspace, one row per stopped line ("F[3]   line text"), and clears some
// or all of them.  The rows the user clears are held back until OK, then
// cleared one by one in the interpreter, and every window of the shell is
// told of each (shell message 401), so that markers follow.
//
// The rows are gathered by an errand of the task's worker (the GUI thread
// never waits for the interpreter) and shown when they arrive.
#pragma once

#include <string>
#include <vector>

#include "frontend/app/apl_std_dialog.h"

class QListView;
class QStringListModel;
class APLShell;

namespace kovawin {

inline constexpr int SM_BREAKPOINTS_CHANGED = 401;
inline constexpr const char* CANNOT_CLEAR_BREAKPOINTS = "Could not clear breakpoints - function not found";
inline constexpr size_t BREAKPOINT_NAME_LIMIT = 100;
inline constexpr int BREAKPOINT_ROW_PREFIX_WIDTH = 14;
inline constexpr int BREAKPOINT_ROW_LIMIT = 200;
inline constexpr const char* BREAKPOINT_MODIFIED_QUESTION =
    "Function '%1' has been modified since it was last fixed in the workspace.\r\nSave the function now?";

// One stopped line: the function's name (the APL character code), the line
// number and
// the row as shown.
struct BreakpointRow {
    std::string name;
    int line = 0;
    QString text;
};

// The row of a stopped line: "name[line] " padded to 14 characters, then
// the line's text, at most 200 characters in all.
QString BreakpointRowText(const QString& name, int line, const QString& line_text);

class TAPLBreakpointsDlg : public TAPLStdDialog {
    Q_OBJECT
public:
    TAPLBreakpointsDlg(QWidget* owner, APLShell* shell);

    void SetRows(std::vector<BreakpointRow> rows);
    void UpdateButtons();
    void ClearBtnClick();
    void ClearAllBtnClick();
    void OKBtnClick();
    // Rows shown, and rows cleared but not yet applied.
    const std::vector<BreakpointRow>& Rows() const { return rows; }
    const std::vector<BreakpointRow>& HeldBack() const { return heldBack; }
    bool RowsArrived() const { return rowsArrived; }

    QListView* ListBoxBreaks;
    QStringListModel* BreaksModel;
    QPushButton* ClearBtn;
    QPushButton* ClearAllBtn;

private:
    void ShowRows();
    // Asks the worker for the rows.
    void Gather();
    // Offers to fix each listed function that an editor holds changed:
    // true when one is being fixed (the rows are then gathered again).
    bool FixModifiedEditors(const std::vector<BreakpointRow>& found);

    APLShell* shell;
    std::vector<BreakpointRow> rows;
    std::vector<BreakpointRow> heldBack;
    bool rowsArrived = false;
    bool editorsAsked = false;
};

// Shows the dialog modally, owned by the window, on the window's shell.
void OpenBreakpointsDialog(QWidget* owner);

}  // namespace kovawin
