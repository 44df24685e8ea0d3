// TAPLConnectDlg: the choice of the interpreter for a new task: the
// in-process interpreter library, the 64-bit engine on this machine, or an
// engine on another machine by host name and TCP port.  It only presents
// and checks the choice; the code that shows it reads the controls.
#pragma once

#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace kovawin {

class TAPLConnectDlg : public TAPLStdDialog {
    Q_OBJECT
public:
    // Reads the preferences `default_apl`, `host` and `port`; where the
    // 64-bit engine cannot run, a `default_apl` of 1 becomes 0.
    explicit TAPLConnectDlg(QWidget* owner = nullptr);

    QLabel* HostLabel;
    QLabel* PortLabel;
    QRadioButton* RadioLocal32;
    QRadioButton* RadioLocal64;
    QRadioButton* RadioRemote;
    QLineEdit* EditHost;
    QLineEdit* EditPort;

    // EditPort's text as a port number, -1 when it is not one.
    int PortNumber() const;

public slots:
    void RadioClicked();
    void EditFieldChanged();
    void UpdateOkButton();
};

}  // namespace kovawin
