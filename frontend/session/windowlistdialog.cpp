// The window list dialog.
#include "frontend/session/windowlistdialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include "frontend/app/main_form.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/mrichedit.h"

namespace kovawin {

namespace {

constexpr int MARGIN = 8;
constexpr int BUTTON_GAP = 6;

}  // namespace

TAPLWindowListDialog::TAPLWindowListDialog(QWidget* owner) : TAPLStdDialog(owner) {
    setWindowTitle(WINDOW_LIST_CAPTION);
    Bevel1->hide();
    WindowListBox = new QListWidget(this);
    // The titles may hold APL characters.
    if (MainForm) WindowListBox->setFont(MainForm->GetDialogFont());
    connect(WindowListBox, &QListWidget::itemDoubleClicked, this, &TAPLWindowListDialog::WindowListBoxDblClick);
    setMinimumSize(196, 150);
    resize(188, 250);
}

void TAPLWindowListDialog::resizeEvent(QResizeEvent* event) {
    TAPLStdDialog::resizeEvent(event);
    int w = event->size().width(), h = event->size().height();
    int button_top = h - MARGIN - CancelBtn->height();
    CancelBtn->move(w - MARGIN - CancelBtn->width(), button_top);
    OKBtn->move(CancelBtn->x() - BUTTON_GAP - OKBtn->width(), button_top);
    WindowListBox->setGeometry(MARGIN, MARGIN, w - 2 * MARGIN, button_top - 2 * MARGIN);
}

void TAPLWindowListDialog::FillList() {
    WindowListBox->clear();
    for (APLShell* s = ShellList; s; s = s->next)
        for (TAPLShellWindow* w = s->FirstMenuWindow(); w; w = s->NextMenuWindow())
            WindowListBox->addItem(TextOfBytes(w->GetTitle()));
    if (WindowListBox->count() > 0) WindowListBox->setCurrentRow(0);
}

int TAPLWindowListDialog::Chosen() const {
    return result() == Accepted ? WindowListBox->currentRow() : -1;
}

int TAPLWindowListDialog::Run() {
    FillList();
    exec();
    return Chosen();
}

void TAPLWindowListDialog::WindowListBoxDblClick() { done(Accepted); }

}  // namespace kovawin
