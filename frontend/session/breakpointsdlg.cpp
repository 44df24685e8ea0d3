// The breakpoints dialog: its rows, the clears held back, and OK.
#include "frontend/session/breakpointsdlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>

#include <set>

#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/editorwin.h"

namespace kovawin {

// Shows the controller's rows in a list and turns button clicks into calls on the controller. The
// constructor wires everything first and asks for the rows last; they arrive later through the
// model, and `RowsChanged` then sets the buttons. On the first arrival the controller calls back
// into `FixModifiedEditors`, which walks the shell's window list and asks about changed editors.
// OK sends the held-back clears, and each `Cleared` signal is passed on as a shell message.
TAPLBreakpointsDlg::TAPLBreakpointsDlg(QWidget* owner, APLShell* shell_of_owner)
    : TAPLStdDialog(owner), shell(shell_of_owner) {
    setWindowTitle("Breakpoints");
    setMinimumSize(320, 240);
    Controller = new BreakpointsController(shell, this);
    Controller->fixModified = [this](const std::vector<BreakpointRow>& found) { return FixModifiedEditors(found); };
    ListBoxBreaks = new QListView(ContentFrame);
    ListBoxBreaks->setModel(Controller->Model());
    ListBoxBreaks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxBreaks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxBreaks->setFont(TextWindowFont());
    ClearBtn = new QPushButton("&Clear", ContentFrame);
    ClearAllBtn = new QPushButton("C&lear All", ContentFrame);
    auto* grid = new QGridLayout(ContentFrame);
    grid->addWidget(ListBoxBreaks, 0, 0, 3, 1);
    grid->addWidget(ClearBtn, 0, 1);
    grid->addWidget(ClearAllBtn, 1, 1);
    grid->setRowStretch(2, 1);
    // Drops whatever is already connected to the signal, so that OK runs `OKBtnClick` alone and
    // the dialog can stay open after a failure.
    disconnect(Buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLBreakpointsDlg::OKBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TAPLBreakpointsDlg::ClearBtnClick);
    connect(ClearAllBtn, &QPushButton::clicked, this, &TAPLBreakpointsDlg::ClearAllBtnClick);
    // `setModel` gives the view a new selection model, so this connection has to come after it.
    connect(ListBoxBreaks->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TAPLBreakpointsDlg::UpdateButtons);
    // Replacing the string list resets the selection without a `selectionChanged` signal; this
    // connection is what disables Clear again afterwards.
    connect(Controller, &BreakpointsController::RowsChanged, this, &TAPLBreakpointsDlg::UpdateButtons);
    connect(Controller, &BreakpointsController::Cleared, this, [this](QString name, int line) {
        // The message carries the address of the lambda's own copy of the name, which ends with
        // this call. A receiver must copy the string, not keep the pointer.
        if (shell) shell->SendShellMessage(KIND_NONE, SM_BREAKPOINTS_CHANGED, line, reinterpret_cast<intptr_t>(&name));
    });
    UpdateButtons();
    Controller->Gather();
}

bool TAPLBreakpointsDlg::FixModifiedEditors(const std::vector<BreakpointRow>& found) {
    if (!shell) return false;
    bool fixing = false;
    std::set<std::string> asked;
    for (const BreakpointRow& row : found) {
        if (!asked.insert(row.name).second) continue;
        QString name = UnicodeOfApl(row.name);
        for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
            auto* editor = qobject_cast<TAPLEditWin*>(w);
            int kind = w->WindowKind;
            if (!editor || (kind != KIND_FUNCTION_EDITOR && kind != KIND_SEARCH_RESULTS && kind != KIND_DEBUGGER) ||
                editor->objectName != name || !editor->GetModified())
                continue;
            if (AskEditorBox(this, WARNING_BOX_TITLE, QString(BREAKPOINT_MODIFIED_QUESTION).arg(name),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                editor->FixInWorkspace();
                fixing = true;
            }
            // One matching editor settles the name, even when the answer was No.
            break;
        }
    }
    return fixing;
}

void TAPLBreakpointsDlg::UpdateButtons() {
    ClearAllBtn->setEnabled(Controller->CanClearAll());
    ClearBtn->setEnabled(BreakpointsController::CanClear(ListBoxBreaks->selectionModel()->hasSelection()));
}

void TAPLBreakpointsDlg::ClearBtnClick() {
    QItemSelectionModel* selection = ListBoxBreaks->selectionModel();
    // The selection can be read throughout, because the controller resets the model only after its
    // loop.
    Controller->Clear([selection](int row) { return selection->isRowSelected(row); });
}

void TAPLBreakpointsDlg::ClearAllBtnClick() { Controller->ClearAll(); }

void TAPLBreakpointsDlg::OKBtnClick() {
    // Clears already sent have left the held-back list, so pressing OK again does not repeat them.
    if (!Controller->ApplyClears()) {
        QMessageBox::critical(this, ERROR_BOX_TITLE, CANNOT_CLEAR_BREAKPOINTS);
        return;
    }
    done(Accepted);
}

void OpenBreakpointsDialog(QWidget* owner) {
    // An owner that is no shell window gives a null shell; the dialog then opens with an empty
    // list, as `Gather` returns at once.
    auto* window = dynamic_cast<TAPLShellWindow*>(owner);
    TAPLBreakpointsDlg dialog(owner, window ? window->shell : nullptr);
    dialog.exec();
}

}  // namespace kovawin
