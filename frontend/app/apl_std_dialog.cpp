// The standard dialog base: OK ends the dialog accepted, Cancel rejected.
#include "frontend/app/apl_std_dialog.h"

#include <QPalette>
#include <QPushButton>

#include "frontend/app/app_texts.h"

namespace kovawin {

TAPLStdDialog::TAPLStdDialog(QWidget* owner) : TOKBottomDlg(owner) {
    setWindowTitle(STD_DIALOG_CAPTION);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(323, 234);
    OKBtn->move(150, 180);
    QPalette black = OKBtn->palette();
    black.setColor(QPalette::ButtonText, Qt::black);
    OKBtn->setPalette(black);
    CancelBtn->move(230, 180);
    HelpBtn = new QPushButton(HELP_TEXT, this);
    HelpBtn->setGeometry(54, 180, 75, 25);
    HelpBtn->hide();
    setTabOrder(CancelBtn, HelpBtn);
    disconnect(OKBtn, nullptr, this, nullptr);
    disconnect(CancelBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, &TAPLStdDialog::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TAPLStdDialog::CancelBtnClick);
}

void TAPLStdDialog::OKBtnClick() { done(Accepted); }

void TAPLStdDialog::CancelBtnClick() { done(Rejected); }

}  // namespace kovawin
