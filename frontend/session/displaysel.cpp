// The display selector (see displaysel.h).
#include "frontend/session/displaysel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/displaywin.h"

namespace kovawin {

namespace {

constexpr int CASCADE_STEP = 16;
constexpr int NAME_CLASS_MASK = 0x7F;
constexpr int NAME_CLASS_VARIABLE = 3;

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
    if (c->frame.isValid()) {
        QRect area = WorkArea();
        if (c->frame.top() < area.top() || c->frame.top() > area.bottom() - CASCADE_STEP) c->frame.moveTop(area.top());
        if (c->frame.left() < area.left() || c->frame.left() > area.right() - CASCADE_STEP)
            c->frame.moveLeft(area.left());
    }
    DisplayVariable(c->shell, c->names.takeFirst(), c->frame, [c](int code) {
        if (code == 0 && c->frame.isValid()) c->frame.translate(CASCADE_STEP, CASCADE_STEP);
        display_next(c);
    });
}

}  // namespace

TAPLDisplayDlg::TAPLDisplayDlg(QWidget* owner, APLShell* shell) : TAPLStdDialog(owner), shell_(shell) {
    setWindowTitle(DISPLAY_SELECTOR_TITLE);
    setObjectName("APLDisplayDlg");
    Label1 = new QLabel(DISPLAY_SELECTOR_PROMPT, ContentFrame);
    ListBox1 = new QListWidget(ContentFrame);
    ListBox1->setFont(MainForm ? MainForm->GetDialogFont() : TextWindowFont());
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setSortingEnabled(true);
    ListBox1->setMinimumSize(286, 135);
    auto* column = new QVBoxLayout(ContentFrame);
    column->addWidget(Label1);
    column->addWidget(ListBox1, 1);
    OKBtn->setEnabled(false);
    ListBox1->setFocus();
    disconnect(Buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLDisplayDlg::OKBtnClick);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TAPLDisplayDlg::ListBox1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TAPLDisplayDlg::ListBox1DblClick);
    if (!shell_ || !shell_->task) return;
    APLTask* task = shell_->task;
    QPointer<TAPLDisplayDlg> self(this);
    task->PostErrand([task, self] {
        QStringList names;
        ForEachWorkspaceItem(*task, [task, &names](uint32_t item) {
            if ((task->get_item_class(item) & NAME_CLASS_MASK) == NAME_CLASS_VARIABLE)
                names << UnicodeOfApl(task->get_item_name(item));
        });
        PostToGuiThread([self, names] {
            if (self) self->SetNames(names);
        });
    });
}

void TAPLDisplayDlg::SetNames(const QStringList& names) {
    ListBox1->addItems(names);
    namesArrived_ = true;
}

void TAPLDisplayDlg::ListBox1Click() { OKBtn->setEnabled(!ListBox1->selectedItems().isEmpty()); }

void TAPLDisplayDlg::ListBox1DblClick() { OKBtnClick(); }

void TAPLDisplayDlg::OKBtnClick() {
    auto cascade = std::make_shared<Cascade>();
    cascade->shell = shell_;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) cascade->names << ListBox1->item(i)->text();
    // The windows start from the default window position, when there is
    // one; the preferences stay as they are.
    const PreferenceRecord& p = Prefs.values;
    if (p.watch_win_default_w > 0)
        cascade->frame = QRect(p.watch_win_default_x, p.watch_win_default_y, p.watch_win_default_w, p.watch_win_default_h);
    display_next(cascade);
    accept();
}

}  // namespace kovawin
