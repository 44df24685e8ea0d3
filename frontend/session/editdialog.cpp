// The edit chooser.
#include "frontend/session/editdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>

#include <algorithm>

#include "common/apl_chars.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/main_form.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/editorwin.h"

namespace kovawin {

namespace {

// Lets the user pick existing objects by kind or type names, then opens an editor for each. The
// list is filled asynchronously: choosing a kind empties it, asks the controller and takes only
// the newest answer. The list and the name box follow each other, with `updating` set during
// changes made by code so that the two handlers do not answer one another. OK reads the name box
// alone, so the list's selection counts only through the text it writes there.
constexpr int DIALOG_MIN_WIDTH = 300, DIALOG_MIN_HEIGHT = 220;

}  // namespace

TAPLEditDialog::TAPLEditDialog(QWidget* owner, APLShell* shellOfOwner) : TAPLStdDialog(owner), shell(shellOfOwner) {
    setWindowTitle(EDIT_DIALOG_TITLE);
    // The task is looked up at each use instead of being stored, so the controller sees the
    // shell's current one, or null without a shell.
    Controller = new EditorController([this] { return shell ? shell->task : nullptr; }, this);
    setMinimumSize(DIALOG_MIN_WIDTH, DIALOG_MIN_HEIGHT);
    Label1 = new QLabel("Select  one or more existing objects:", ContentFrame);
    Names = new QStringListModel(this);
    lb_names = new QListView(ContentFrame);
    lb_names->setModel(Names);
    lb_names->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // In this mode a click toggles one name and leaves the others chosen.
    lb_names->setSelectionMode(QAbstractItemView::MultiSelection);
    rb_function = new QRadioButton("&Function/Operator", ContentFrame);
    rb_variable = new QRadioButton("&Variable", ContentFrame);
    rb_class = new QRadioButton("Class", ContentFrame);
    rb_function->setChecked(true);
    Label2 = new QLabel("Or type in a name:", ContentFrame);
    ed_name = new QLineEdit(ContentFrame);
    QFont font = MainForm ? MainForm->GetDialogFont() : TextWindowFont();
    lb_names->setFont(font);
    ed_name->setFont(font);
    auto* grid = new QGridLayout(ContentFrame);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(lb_names, 1, 0, 4, 1);
    grid->addWidget(rb_function, 1, 1);
    grid->addWidget(rb_variable, 2, 1);
    grid->addWidget(rb_class, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(Label2, 5, 0, 1, 2);
    grid->addWidget(ed_name, 6, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // Drops every receiver of `accepted`, so that OKBtnClick alone decides whether the dialog
    // closes.
    disconnect(Buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLEditDialog::OKBtnClick);
    // `clicked` also comes from a button that is already checked; ChooseKind ignores that case,
    // which keeps the list and its selection.
    connect(rb_function, &QRadioButton::clicked, this, [this] { ChooseKind(LIST_FUNCTIONS); });
    connect(rb_variable, &QRadioButton::clicked, this, [this] { ChooseKind(LIST_VARIABLES); });
    connect(rb_class, &QRadioButton::clicked, this, [this] { ChooseKind(LIST_CLASSES); });
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the old one would hear nothing.
    connect(lb_names->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TAPLEditDialog::lb_namesClick);
    connect(lb_names, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // The second click of the pair may have toggled the name off.
        lb_names->selectionModel()->select(index, QItemSelectionModel::Select);
        // The select call above has already run lb_namesClick, so the name box holds the
        // double-clicked name when OK reads it.
        OKBtnClick();
    });
    // textEdited reports the user's typing only, not the setText with which lb_namesClick fills
    // the box.
    connect(ed_name, &QLineEdit::textEdited, this, &TAPLEditDialog::ed_nameChange);
    // From the keyboard: the list first, then the kinds (the arrow keys
    // move among them; Alt+letter types APL symbols here), the name box and
    // the buttons.
    QWidget* const order[] = {lb_names, rb_function, rb_variable, rb_class, ed_name, OKBtn, CancelBtn};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    lb_names->setFocus();
    OKBtn->setEnabled(false);
    FillNameList();
}

void TAPLEditDialog::ChooseKind(int kind) {
    if (kind == listKind) return;
    listKind = kind;
    FillNameList();
}

void TAPLEditDialog::FillNameList() {
    // lb_namesClick ignores changes made now, so emptying the list leaves a typed name in the box.
    updating = true;
    Names->setStringList({});
    updating = false;
    listArrived = false;
    // If the user goes from functions to variables before the first answer is back, that answer
    // carries the older number and is dropped, so functions do not appear under Variable.
    const int mine = ++serial;
    Controller->ListNamesOf(listKind, [this, mine](const QStringList& names) {
        if (serial == mine) SetNames(names);
    });
}

void TAPLEditDialog::SetNames(const QStringList& names) {
    updating = true;
    Names->setStringList(names);
    // The first name is current (not chosen), where the arrow keys and
    // Space start.
    if (!names.isEmpty()) lb_names->selectionModel()->setCurrentIndex(Names->index(0), QItemSelectionModel::NoUpdate);
    updating = false;
    // Set for an empty answer too, so false means that the answer is still awaited.
    listArrived = true;
}

void TAPLEditDialog::lb_namesClick() {
    if (updating) return;
    updating = true;
    QModelIndexList rows = lb_names->selectionModel()->selectedRows();
    // Selected rows need not come in list order; after sorting, choosing row 4 and then row 1
    // still puts row 1's name first.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList chosen;
    for (const QModelIndex& row : rows) chosen << row.data().toString();
    ed_name->setText(chosen.join(u' '));
    // Toggling off the last chosen name empties the box and disables OK again.
    OKBtn->setEnabled(!ed_name->text().isEmpty());
    updating = false;
}

void TAPLEditDialog::ed_nameChange() {
    if (updating) return;
    updating = true;
    // Typing replaces the choice in the list. Without the flag, clearing the selection would run
    // lb_namesClick, which would overwrite the typed text with an empty string.
    lb_names->clearSelection();
    updating = false;
    OKBtn->setEnabled(!ed_name->text().isEmpty());
}

void TAPLEditDialog::OKBtnClick() {
    QString text = ed_name->text();
    // A box of blanks is not empty, so OK is enabled for it; this return keeps the dialog open.
    if (text.trimmed().isEmpty()) return;
    QStringList names;
    // Skipping empty parts makes several blanks count as one: "F  G" gives F and G. The length
    // limit applies to each name, not to the whole text.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) names << word.left(EDIT_DIALOG_NAME_LIMIT);
    // One kind, that of the list shown, applies to all the names, typed ones included.
    const int kind = listKind == LIST_CLASSES     ? EDIT_CLASS
                     : listKind == LIST_VARIABLES ? EDIT_CHARACTERS
                                                  : EDIT_FUNCTION;
    // The editors are requested before accept, while the dialog that owns the controller is still
    // open.
    Controller->EditNames(names, kind);
    accept();
}

}  // namespace kovawin
