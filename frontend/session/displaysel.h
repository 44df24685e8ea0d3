// TAPLDisplayDlg: the modal "Display Selector", the variable selector
// (variable_select_dlg.h) of the workspace's variables, which opens a
// display window for each name selected.
#pragma once

#include "frontend/session/variable_select_dlg.h"

class APLShell;

namespace kovawin {

class TAPLDisplayDlg : public TAPLVariableSelectDlg {
    Q_OBJECT

public:
    TAPLDisplayDlg(QWidget* owner, APLShell* shell);
};

}  // namespace kovawin
