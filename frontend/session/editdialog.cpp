// The edit chooser.
#include "frontend/session/editdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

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

constexpr int DIALOG_MIN_WIDTH = 300, DIALOG_MIN_HEIGHT = 220;

}  // namespace

QStringList NamesOfBlock(const std::string& block, int rows, int width) {
    QStringList names;
    if (rows <= 0 || width <= 0) return names;
    for (int r = 0; r < rows; ++r) {
        size_t start = size_t(r) * size_t(width);
        if (start >= block.size()) break;
        std::string row = block.substr(start, std::min<size_t>(size_t(width), EDIT_DIALOG_NAME_LIMIT));
        row = row.substr(0, row.find(char(APL_BLANK)));
        if (!row.empty()) names << UnicodeOfApl(row);
    }
    return names;
}

TAPLEditDialog::TAPLEditDialog(QWidget* owner, APLShell* shellOfOwner) : TAPLStdDialog(owner), shell(shellOfOwner) {
    setWindowTitle(EDIT_DIALOG_TITLE);
    setMinimumSize(DIALOG_MIN_WIDTH, DIALOG_MIN_HEIGHT);
    Label1 = new QLabel("Select  one or more existing objects:", ContentFrame);
    lb_names = new QListWidget(ContentFrame);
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

    disconnect(Buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLEditDialog::OKBtnClick);
    connect(rb_function, &QRadioButton::clicked, this, [this] { ChooseKind(LIST_FUNCTIONS); });
    connect(rb_variable, &QRadioButton::clicked, this, [this] { ChooseKind(LIST_VARIABLES); });
    connect(rb_class, &QRadioButton::clicked, this, [this] { ChooseKind(LIST_CLASSES); });
    connect(lb_names, &QListWidget::itemSelectionChanged, this, &TAPLEditDialog::lb_namesClick);
    connect(lb_names, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The second click of the pair may have toggled the name off.
        if (!item->isSelected()) item->setSelected(true);
        OKBtnClick();
    });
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
    updating = true;
    lb_names->clear();
    updating = false;
    listArrived = false;
    APLTask* task = shell ? shell->task : nullptr;
    if (!task) return;
    int mine = ++serial;
    int kind = listKind;
    QPointer<TAPLEditDialog> self(this);
    task->PostErrand([task, kind, self, mine] {
        NameCount count = task->count_names(kind);
        QStringList names;
        if (count.count > 0 && count.longest > 0)
            names = NamesOfBlock(task->get_text_block(kind, count.count, count.longest), count.count, count.longest);
        PostToGuiThread([self, mine, names] {
            if (self && self->serial == mine) self->SetNames(names);
        });
    });
}

void TAPLEditDialog::SetNames(const QStringList& names) {
    updating = true;
    lb_names->clear();
    lb_names->addItems(names);
    // The first name is current (not chosen), where the arrow keys and
    // Space start.
    if (!names.isEmpty()) lb_names->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    updating = false;
    listArrived = true;
}

void TAPLEditDialog::lb_namesClick() {
    if (updating) return;
    updating = true;
    QStringList chosen;
    for (int row = 0; row < lb_names->count(); ++row)
        if (lb_names->item(row)->isSelected()) chosen << lb_names->item(row)->text();
    ed_name->setText(chosen.join(u' '));
    OKBtn->setEnabled(!ed_name->text().isEmpty());
    updating = false;
}

void TAPLEditDialog::ed_nameChange() {
    if (updating) return;
    updating = true;
    lb_names->clearSelection();
    updating = false;
    OKBtn->setEnabled(!ed_name->text().isEmpty());
}

void TAPLEditDialog::OKBtnClick() {
    QString text = ed_name->text();
    if (text.trimmed().isEmpty()) return;
    QStringList names;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) names << word.left(EDIT_DIALOG_NAME_LIMIT);
    if (shell && shell->task)
        EditNamesLater(*shell->task, names, listKind == LIST_VARIABLES ? EDIT_CHARACTERS : EDIT_FUNCTION);
    accept();
}

}  // namespace kovawin
