// The OK-and-Cancel dialog frame.  Enter ends it with OK (the default
// button), Escape with Cancel.
#include "frontend/app/ok_bottom_dlg.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "frontend/app/app_texts.h"

namespace kovawin {

// Builds the skeleton that derived dialogs fill: a content frame that takes the spare height and,
// below it, a button box whose accepted and rejected signals run QDialog's accept and reject. Both
// of those end in the virtual done(), where a derived dialog can still refuse to close. The first
// show then places the dialog.
TOKBottomDlg::TOKBottomDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(OK_BOTTOM_CAPTION);
    ContentFrame = new QFrame(this);
    ContentFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Buttons = new QDialogButtonBox(this);
    OKBtn = Buttons->addButton(OK_TEXT, QDialogButtonBox::AcceptRole);
    OKBtn->setDefault(true);
    CancelBtn = Buttons->addButton(CANCEL_TEXT, QDialogButtonBox::RejectRole);
    setTabOrder(OKBtn, CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentFrame, 1);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TOKBottomDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore after minimising, must not move a dialog the user has
    // placed.
    if (event->spontaneous() || (parentWidget() && parentWidget()->isVisible())) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace kovawin
