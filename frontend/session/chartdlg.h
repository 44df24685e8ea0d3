// TAPLChartDlg: the modal "Chart Selector" dialog.  It lists the workspace
// variables whose values can be charted (its controller has the task's
// worker ask the interpreter item by item) and opens a quick-chart window for each name
// selected, each 16 pixels lower and further right than the one before.
// Also the Edit menu's and the name menu's ways of charting a variable.
#pragma once

#include <functional>
#include <string>

#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QListView;
class APLShell;

namespace kovawin {

class TAPLShellText;
class VariableChooserController;

class TAPLChartDlg : public TAPLStdDialog {
    Q_OBJECT

public:
    explicit TAPLChartDlg(QWidget* owner, APLShell* shell);

    QLabel* Label1;
    QListView* ListBox1;
    VariableChooserController* Controller;

    // OK is enabled exactly when a line is selected.
    void ListBox1Click();
    void ListBox1DblClick();
    // Opens a chart per selected line, then closes the dialog with OK.
    void OKBtnClick();
    bool NamesArrived() const;

private:
    APLShell* shell_;
};

// Fetches a variable's value on the task's worker and charts it in a new
// quick-chart window of the shell (placed at `frame` when it is valid);
// `done` runs on the GUI thread with whether a chart opened.
void ChartVariable(APLShell* shell, const std::string& name, const QRect& frame, std::function<void(bool)> done);
// The Edit menu's "Chart Variable": the selected name when there is one and
// it charts, else the selector dialog.
void ChartSelectedVariable(TAPLShellText& window);

}  // namespace kovawin
