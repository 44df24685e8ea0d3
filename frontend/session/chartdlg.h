// TAPLChartDlg: the modal "Chart Selector" dialog.  It lists the workspace
// variables whose values can be charted (the task's worker asks the
// interpreter item by item) and opens a quick-chart window for each name
// selected, each 16 pixels lower and further right than the one before.
// Also the Edit menu's and the name menu's ways of charting a variable.
#pragma once

#include <QStringList>

#include <functional>
#include <string>

#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QListWidget;
class APLShell;

namespace kovawin {

class TAPLShellText;

class TAPLChartDlg : public TAPLStdDialog {
    Q_OBJECT

public:
    explicit TAPLChartDlg(QWidget* owner, APLShell* shell);

    QLabel* Label1;
    QListWidget* ListBox1;

    void ListBox1Click();
    void ListBox1DblClick();
    void OKBtnClick();
    // The names the worker found (sorted here); the list is filled once.
    void SetNames(const QStringList& names);
    bool NamesArrived() const { return namesArrived_; }

private:
    APLShell* shell_;
    bool namesArrived_ = false;
};

// Fetches a variable's value on the task's worker and charts it in a new
// quick-chart window of the shell (placed at `frame` when it is valid);
// `done` runs on the GUI thread with whether a chart opened.
void ChartVariable(APLShell* shell, const std::string& name, const QRect& frame, std::function<void(bool)> done);
// The Edit menu's "Chart Variable": the selected name when there is one and
// it charts, else the selector dialog.
void ChartSelectedVariable(TAPLShellText& window);

}  // namespace kovawin
