// The OK-and-Cancel dialog frame.  Enter ends it with OK (the default
// button), Escape with Cancel.
#include "frontend/app/ok_bottom_dlg.h"

#include <QFrame>
#include <QPushButton>

#include "frontend/app/app_texts.h"

namespace kovawin {

namespace {
constexpr int DIALOG_FONT_PIXELS = 11;
}  // namespace

TOKBottomDlg::TOKBottomDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(OK_BOTTOM_CAPTION);
    // The dialogs are laid out for an 11-pixel font.
    QFont small = font();
    small.setPixelSize(DIALOG_FONT_PIXELS);
    setFont(small);
    setFixedSize(313, 214);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 297, 161);
    OKBtn = new QPushButton(OK_TEXT, this);
    OKBtn->setGeometry(79, 180, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(CANCEL_TEXT, this);
    CancelBtn->setGeometry(159, 180, 75, 25);
    setTabOrder(OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace kovawin
