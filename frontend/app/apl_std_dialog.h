// TAPLStdDialog: the base of the front end's dialogs: the OK-and-Cancel
// frame, resizable, with a Help button that a dialog with help shows.
#pragma once

#include "frontend/app/ok_bottom_dlg.h"

namespace kovawin {

class TAPLStdDialog : public TOKBottomDlg {
    Q_OBJECT
public:
    explicit TAPLStdDialog(QWidget* owner = nullptr);

    QPushButton* HelpBtn;

public slots:
    void OKBtnClick();
    void CancelBtnClick();
};

}  // namespace kovawin
