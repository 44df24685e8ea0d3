// The connect dialog: OK is enabled unless the remote choice lacks a host
// or a port.
#include "frontend/app/connect_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "frontend/app/app_texts.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/preferences.h"

namespace kovawin {

TAPLConnectDlg::TAPLConnectDlg(QWidget* owner) : TAPLStdDialog(owner) {
    setObjectName("TAPLCONNECTDLG");
    setWindowTitle(CONNECT_CAPTION);
    move(262, 168);
    Label1 = new QLabel(CONNECT_HOST_LABEL, this);
    Label1->setGeometry(64, 99, 40, 13);
    Label2 = new QLabel(CONNECT_PORT_LABEL, this);
    Label2->setGeometry(65, 131, 115, 13);
    RadioLocal32 = new QRadioButton(CONNECT_LOCAL32, this);
    RadioLocal32->setGeometry(32, 24, 280, 17);
    RadioLocal64 = new QRadioButton(CONNECT_LOCAL64, this);
    RadioLocal64->setGeometry(32, 48, 280, 17);
    RadioRemote = new QRadioButton(CONNECT_REMOTE, this);
    RadioRemote->setGeometry(32, 72, 280, 17);
    EditHost = new QLineEdit(this);
    EditHost->setGeometry(120, 96, 145, 21);
    EditPort = new QLineEdit(this);
    EditPort->setGeometry(184, 128, 81, 21);
    setTabOrder(RadioLocal32, RadioLocal64);
    setTabOrder(RadioLocal64, RadioRemote);
    setTabOrder(RadioRemote, EditHost);
    setTabOrder(EditHost, EditPort);

    PreferenceRecord& p = Prefs.values;
    if (!IsWow64()) {
        if (p.default_apl == 1) p.default_apl = 0;
        RadioLocal64->setEnabled(false);
    }
    if (p.default_apl == 0) RadioLocal32->setChecked(true);
    else if (p.default_apl == 1) RadioLocal64->setChecked(true);
    else RadioRemote->setChecked(true);
    EditHost->setText(QString::fromStdString(p.host));
    EditPort->setText(QString::number(p.port));
    EditHost->setEnabled(RadioRemote->isChecked());
    EditPort->setEnabled(RadioRemote->isChecked());

    for (QRadioButton* radio : {RadioLocal32, RadioLocal64, RadioRemote})
        connect(radio, &QRadioButton::clicked, this, &TAPLConnectDlg::RadioClicked);
    connect(EditHost, &QLineEdit::textChanged, this, &TAPLConnectDlg::EditFieldChanged);
    connect(EditPort, &QLineEdit::textChanged, this, &TAPLConnectDlg::EditFieldChanged);
    UpdateOkButton();
    if (RadioRemote->isChecked() && EditHost->text().isEmpty()) EditHost->setFocus();
}

int TAPLConnectDlg::PortNumber() const {
    bool ok = false;
    int port = EditPort->text().trimmed().toInt(&ok);
    return ok ? port : -1;
}

void TAPLConnectDlg::RadioClicked() {
    bool remote = RadioRemote->isChecked();
    EditHost->setEnabled(remote);
    EditPort->setEnabled(remote);
    UpdateOkButton();
    if (remote) EditHost->setFocus();
}

void TAPLConnectDlg::EditFieldChanged() { UpdateOkButton(); }

void TAPLConnectDlg::UpdateOkButton() {
    OKBtn->setEnabled(true);
    if (RadioRemote->isChecked() && (EditHost->text().trimmed().isEmpty() || EditPort->text().trimmed().isEmpty()))
        OKBtn->setEnabled(false);
}

}  // namespace kovawin
