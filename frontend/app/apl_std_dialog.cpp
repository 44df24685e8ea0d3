// The standard dialog base: OK ends the dialog accepted, Cancel rejected.
#include "frontend/app/apl_std_dialog.h"

#include <QDialogButtonBox>
#include <QPalette>
#include <QPushButton>

#include "frontend/app/app_texts.h"

namespace kovawin {

// Works on the button row that TOKBottomDlg supplies: it blackens the OK text, adds a hidden Help
// button and routes acceptance and rejection to its own two slots, which end the dialog through
// done.
TAPLStdDialog::TAPLStdDialog(QWidget* owner) : TOKBottomDlg(owner) {
    setWindowTitle(STD_DIALOG_CAPTION);
    setSizeGripEnabled(true);
    QPalette black = OKBtn->palette();
    black.setColor(QPalette::ButtonText, Qt::black);
    OKBtn->setPalette(black);
    HelpBtn = Buttons->addButton(HELP_TEXT, QDialogButtonBox::HelpRole);
    HelpBtn->hide();
    setTabOrder(CancelBtn, HelpBtn);
    // Drops the connections the button box already has to this dialog, so that one click does not
    // run an earlier slot as well. It must come before the two connects, which it would otherwise
    // undo.
    disconnect(Buttons, nullptr, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLStdDialog::OKBtnClick);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TAPLStdDialog::CancelBtnClick);
}

void TAPLStdDialog::OKBtnClick() { done(Accepted); }

void TAPLStdDialog::CancelBtnClick() { done(Rejected); }

}  // namespace kovawin
