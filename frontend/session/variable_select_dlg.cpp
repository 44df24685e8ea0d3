// The selectors of workspace variables (see variable_select_dlg.h).
#include "frontend/session/variable_select_dlg.h"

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
#include "frontend/session/variable_chooser_controller.h"

namespace kovawin {

namespace {

// Opens the names one after the other, each window a step further on when
// the one before opened.
struct Cascade {
    APLShell* shell;
    QStringList names;
    QRect frame;
    OpenVariableWindow open;
};

// Every callback holds the shared cascade, so the list lives on after OKBtnClick has returned, and
// the next name is taken only once the window before has reported. The list shrinks by one name a
// call, which ends the chain.
void open_next(std::shared_ptr<Cascade> c) {
    if (c->names.isEmpty()) return;
    // A window that would start outside the work area, or within a step of
    // its right or bottom edge, starts at the area's edge instead.
    if (c->frame.isValid()) c->frame = CascadeFrameInArea(c->frame, WorkArea());
    // The frame moves only after a window that opened, so a failure leaves no gap. With three
    // names starting at x 100 and the second failing, the steps of 16 give 100, 116 and again 116.
    // An invalid frame is handed on untouched.
    c->open(c->shell, c->names.takeFirst(), c->frame, [c](bool opened) {
        if (opened && c->frame.isValid()) c->frame.translate(CHOOSER_CASCADE_STEP, CHOOSER_CASCADE_STEP);
        open_next(c);
    });
}

}  // namespace

TAPLVariableSelectDlg::TAPLVariableSelectDlg(QWidget* owner, APLShell* shell, const VariableSelectorKind& kind,
                                             OpenVariableWindow open)
    : TAPLStdDialog(owner), shell_(shell), open_(std::move(open)) {
    setWindowTitle(kind.title);
    setObjectName(kind.object_name);
    Controller = new VariableChooserController(shell_ ? shell_->task : nullptr, kind.chosen, this);
    Label1 = new QLabel(kind.prompt, ContentFrame);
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
    // Removes whatever this dialog had connected to the OK signal, so that OK runs OKBtnClick
    // alone, which calls accept itself.
    disconnect(Buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLVariableSelectDlg::OKBtnClick);
    // The selection model belongs to the model set above; setting another model later would
    // replace it and lose this connection.
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TAPLVariableSelectDlg::ListBox1Click);
    connect(ListBox1, &QListView::doubleClicked, this, &TAPLVariableSelectDlg::ListBox1DblClick);
}

bool TAPLVariableSelectDlg::NamesArrived() const { return Controller->NamesArrived(); }

void TAPLVariableSelectDlg::ListBox1Click() {
    OKBtn->setEnabled(VariableChooserController::CanOpen(*ListBox1->selectionModel()));
}

void TAPLVariableSelectDlg::ListBox1DblClick() { OKBtnClick(); }

// The names, first frame and opening routine are copied into the cascade before accept, so windows
// that open later need nothing from the dialog. An empty selection opens nothing and still closes
// it.
void TAPLVariableSelectDlg::OKBtnClick() {
    auto cascade = std::make_shared<Cascade>();
    cascade->shell = shell_;
    cascade->names = Controller->SelectedNames(*ListBox1->selectionModel());
    cascade->frame = VariableChooserController::FirstFrame(Prefs.values);
    cascade->open = open_;
    open_next(cascade);
    accept();
}

}  // namespace kovawin
