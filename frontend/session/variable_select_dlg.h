// TAPLVariableSelectDlg: the modal selectors of workspace variables that
// the chart and display selectors are (TAPLChartDlg, TAPLDisplayDlg).  It
// lists the variables of one kind (its controller has the task's worker ask
// the interpreter item by item) and, on OK or a double click, opens a window
// for each name selected through the routine it was made with, each 16
// pixels lower and further right than the one before, starting from the
// default window position and kept inside the work area.
#pragma once

#include <QRect>
#include <QString>
#include <functional>

#include "frontend/app/apl_std_dialog.h"
#include "frontend/session/variable_chooser_controller.h"

class QLabel;
class QListView;
class APLShell;

namespace kovawin {

// Opens the window of one variable (at `frame` when it is valid) and calls
// `done` on the GUI thread with whether a window opened.
using OpenVariableWindow =
    std::function<void(APLShell* shell, const QString& name, const QRect& frame, std::function<void(bool)> done)>;

struct VariableSelectorKind {
    const char* title;
    const char* prompt;
    const char* object_name;
    ChosenVariables chosen;
};

class TAPLVariableSelectDlg : public TAPLStdDialog {
    Q_OBJECT

public:
    TAPLVariableSelectDlg(QWidget* owner, APLShell* shell, const VariableSelectorKind& kind, OpenVariableWindow open);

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
    OpenVariableWindow open_;
};

}  // namespace kovawin
