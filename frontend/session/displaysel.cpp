// The display selector (see displaysel.h).
#include "frontend/session/displaysel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/displaywin.h"
#include "frontend/session/variable_chooser_controller.h"

namespace kovawin {

namespace {

// Displays the names one after the other, each window a step further on
// when the one before opened.
struct Cascade {
    APLShell* shell;
    QStringList names;
    QRect frame;
};

void display_next(std::shared_ptr<Cascade> c) {
    if (c->names.isEmpty()) return;
    // A window that would start outside the work area, or within a step of
    // its right or bottom edge, starts at the area's edge instead.
    if (c->frame.isValid()) c->frame = CascadeFrameInArea(c->frame, WorkArea());
    DisplayVariable(c->shell, c->names.takeFirst(), c->frame, [c](int code) {
        if (code == 0 && c->frame.isValid()) c->frame.translate(CHOOSER_CASCADE_STEP, CHOOSER_CASCADE_STEP);
        display_next(c);
    });
}

}  // namespace

TAPLDisplayDlg::TAPLDisplayDlg(QWidget* owner, APLShell* shell) : TAPLStdDialog(owner), shell_(shell) {
    setWindowTitle(DISPLAY_SELECTOR_TITLE);
    setObjectName("APLDisplayDlg");
    Controller = new VariableChooserController(shell_ ? shell_->task : nullptr, CHOOSE_DISPLAYABLE, this);
    Label1 = new QLabel(DISPLAY_SELECTOR_PROMPT, ContentFrame);
    ListBox1 = new QListView(ContentFrame);
    ListBox1->setModel(Controller->Model());
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setFont(MainForm ? MainForm->GetDialogFont() : TextWindowFont());
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setMinimumSize(286, 135);
    auto* column = new QVBoxLayout(ContentFrame);
    column->addWidget(Label1);
    column->addWidget(ListBox1, 1);
    OKBtn->setEnabled(false);
    ListBox1->setFocus();
    disconnect(Buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLDisplayDlg::OKBtnClick);
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TAPLDisplayDlg::ListBox1Click);
    connect(ListBox1, &QListView::doubleClicked, this, &TAPLDisplayDlg::ListBox1DblClick);
}

bool TAPLDisplayDlg::NamesArrived() const { return Controller->NamesArrived(); }

void TAPLDisplayDlg::ListBox1Click() {
    OKBtn->setEnabled(VariableChooserController::CanOpen(*ListBox1->selectionModel()));
}

void TAPLDisplayDlg::ListBox1DblClick() { OKBtnClick(); }

void TAPLDisplayDlg::OKBtnClick() {
    auto cascade = std::make_shared<Cascade>();
    cascade->shell = shell_;
    cascade->names = Controller->SelectedNames(*ListBox1->selectionModel());
    // The windows start from the default window position, when there is
    // one; the preferences stay as they are.
    cascade->frame = VariableChooserController::FirstFrame(Prefs.values);
    display_next(cascade);
    accept();
}

}  // namespace kovawin
