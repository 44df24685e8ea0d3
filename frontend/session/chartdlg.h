// TAPLChartDlg: the modal "Chart Selector" dialog, the variable selector
// (variable_select_dlg.h) of the variables whose values can be charted,
// which opens a quick-chart window for each name selected.  Also the Edit
// menu's and the name menu's ways of charting a variable.
#pragma once

#include <functional>
#include <string>

#include "frontend/session/variable_select_dlg.h"

class QRect;
class APLShell;

namespace kovawin {

class TAPLShellText;

class TAPLChartDlg : public TAPLVariableSelectDlg {
    Q_OBJECT

public:
    TAPLChartDlg(QWidget* owner, APLShell* shell);
};

// Fetches a variable's value on the task's worker and charts it in a new
// quick-chart window of the shell (placed at `frame` when it is valid);
// `done` runs on the GUI thread with whether a chart opened.
void ChartVariable(APLShell* shell, const std::string& name, const QRect& frame, std::function<void(bool)> done);
// The Edit menu's "Chart Variable": the selected name when there is one and
// it charts, else the selector dialog.
void ChartSelectedVariable(TAPLShellText& window);

}  // namespace kovawin
