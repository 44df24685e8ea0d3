// TAPLDisplayDlg: the modal "Display Selector".  It lists the workspace's
// variables (its controller asks the task's worker for them) and opens a
// display window for each name selected, each 16 pixels lower and further
// right than the one before.
#pragma once

#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QListView;
class APLShell;

namespace kovawin {

class VariableChooserController;

inline constexpr const char* DISPLAY_SELECTOR_TITLE = "Display Selector";
inline constexpr const char* DISPLAY_SELECTOR_PROMPT = "Select one or more variables to display:";

class TAPLDisplayDlg : public TAPLStdDialog {
    Q_OBJECT

public:
    TAPLDisplayDlg(QWidget* owner, APLShell* shell);

    QLabel* Label1;
    QListView* ListBox1;
    VariableChooserController* Controller;

    // OK is enabled exactly when a line is selected.
    void ListBox1Click();
    void ListBox1DblClick();
    // Opens a window per selected line, then closes the dialog with OK.
    void OKBtnClick();
    bool NamesArrived() const;

private:
    APLShell* shell_;
};

}  // namespace kovawin
