// The connect dialog: OK is enabled unless the remote choice lacks a host
// or a port.
#include "frontend/app/connect_dlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "frontend/app/app_texts.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/preferences.h"

namespace kovawin {

// Offers three radio buttons with a host and a port field, all filled from Prefs.values. A radio
// click or an edit in a field leads to UpdateOkButton, which decides whether the choice can be
// accepted. The controls are loaded before their signals are connected, so loading them runs no
// slot, and the constructor sets the state of the fields and of the OK button itself. What the
// user enters stays in the controls, and PortNumber reads the port from there.
TAPLConnectDlg::TAPLConnectDlg(QWidget* owner) : TAPLStdDialog(owner) {
    setObjectName("TAPLCONNECTDLG");
    setWindowTitle(CONNECT_CAPTION);
    RadioLocal32 = new QRadioButton(CONNECT_LOCAL32, ContentFrame);
    RadioLocal64 = new QRadioButton(CONNECT_LOCAL64, ContentFrame);
    RadioRemote = new QRadioButton(CONNECT_REMOTE, ContentFrame);
    HostLabel = new QLabel(CONNECT_HOST_LABEL, ContentFrame);
    EditHost = new QLineEdit(ContentFrame);
    HostLabel->setBuddy(EditHost);
    PortLabel = new QLabel(CONNECT_PORT_LABEL, ContentFrame);
    EditPort = new QLineEdit(ContentFrame);
    PortLabel->setBuddy(EditPort);
    // The host and port stand indented under the remote choice they belong
    // to.
    auto* remote_fields = new QFormLayout;
    remote_fields->addRow(HostLabel, EditHost);
    remote_fields->addRow(PortLabel, EditPort);
    remote_fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* layout = new QGridLayout(ContentFrame);
    layout->addWidget(RadioLocal32, 0, 0, 1, 2);
    layout->addWidget(RadioLocal64, 1, 0, 1, 2);
    layout->addWidget(RadioRemote, 2, 0, 1, 2);
    layout->addItem(new QSpacerItem(style()->pixelMetric(QStyle::PM_IndicatorWidth), 0, QSizePolicy::Fixed), 3, 0);
    layout->addLayout(remote_fields, 3, 1);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);
    setTabOrder(RadioLocal32, RadioLocal64);
    setTabOrder(RadioLocal64, RadioRemote);
    setTabOrder(RadioRemote, EditHost);
    setTabOrder(EditHost, EditPort);

    PreferenceRecord& p = Prefs.values;
    if (!IsWow64()) {
        // p is a reference, so this changes the shared preference record and not just the dialog.
        // Without it the disabled 64-bit button would come up checked.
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

// Blanks around the digits are dropped, so " 8080 " gives 8080. An empty text or "abc" makes toInt
// fail and gives -1.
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
    // Blanks alone count as a missing host or port. The content is not judged here: a port of
    // "abc" leaves OK enabled, and PortNumber then answers -1.
    if (RadioRemote->isChecked() && (EditHost->text().trimmed().isEmpty() || EditPort->text().trimmed().isEmpty()))
        OKBtn->setEnabled(false);
}

}  // namespace kovawin
