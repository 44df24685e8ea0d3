// The window list dialog.
#include "frontend/session/windowlistdialog.h"

#include <QFrame>
#include <QListView>
#include <QVBoxLayout>

#include "frontend/app/main_form.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshellwin.h"

namespace kovawin {

namespace {

// The list shows this many lines before it scrolls, as it first opens.
constexpr int VISIBLE_LINES = 12;

}  // namespace

// The order of this walk gives each line its index, which the caller uses to find the window
// again, so it must match the Window menu's walk. The reset also makes attached views drop their
// current line.
void WindowListModel::Refresh() {
    beginResetModel();
    titles_.clear();
    for (APLShell* s = ShellList; s; s = s->next)
        for (QWidget* w = s->FirstMenuWindow(); w; w = s->NextMenuWindow()) {
            auto* text_window = dynamic_cast<TAPLShellWindow*>(w);
            titles_ << (text_window ? text_window->GetTitle() : w->windowTitle());
        }
    endResetModel();
}

int WindowListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the root has rows, as Qt expects of list models.
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant WindowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= titles_.size() || role != Qt::DisplayRole) return {};
    return titles_[index.row()];
}

TAPLWindowListDialog::TAPLWindowListDialog(QWidget* owner) : TAPLStdDialog(owner) {
    setWindowTitle(WINDOW_LIST_CAPTION);
    ContentFrame->setFrameStyle(QFrame::NoFrame);
    Windows = new WindowListModel(this);
    WindowListBox = new QListView(ContentFrame);
    WindowListBox->setModel(Windows);
    WindowListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WindowListBox->setUniformItemSizes(true);
    // The titles may hold APL characters.
    if (MainForm) WindowListBox->setFont(MainForm->GetDialogFont());
    auto* layout = new QVBoxLayout(ContentFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WindowListBox);
    connect(WindowListBox, &QListView::doubleClicked, this, &TAPLWindowListDialog::WindowListBoxDblClick);
    // Room for a dozen lines of titles of the Window menu's usual width.
    QFontMetrics metrics(WindowListBox->font());
    // The minimum is four lines; the opening size adds 12 - 4 = 8 line heights to the hint, or 128
    // pixels for 16 pixel lines. Three quarters of the work area caps both sides, so 1920 by 1080
    // allows at most 1440 by 810.
    WindowListBox->setMinimumSize(metrics.averageCharWidth() * TITLE_LIMIT / 2, metrics.lineSpacing() * 4);
    QSize wanted(sizeHint().width(), sizeHint().height() + metrics.lineSpacing() * (VISIBLE_LINES - 4));
    resize(wanted.boundedTo(WorkArea().size() * 3 / 4));
}

void TAPLWindowListDialog::FillList() {
    Windows->Refresh();
    // Must follow Refresh, whose reset cleared the current line. An empty list is left with none,
    // and CurrentRow then gives -1.
    if (Windows->rowCount() > 0) SetCurrentRow(0);
}

int TAPLWindowListDialog::CurrentRow() const {
    QModelIndex current = WindowListBox->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TAPLWindowListDialog::SetCurrentRow(int row) { WindowListBox->setCurrentIndex(Windows->index(row)); }

// A cancelled dialog still has a current line, so the result is checked before the line is read.
int TAPLWindowListDialog::Chosen() const { return result() == Accepted ? CurrentRow() : -1; }

// exec blocks until the dialog ends, and the index refers to the titles as read just before it
// opened.
int TAPLWindowListDialog::Run() {
    FillList();
    exec();
    return Chosen();
}

// Ends exec with the same result as OK, so Chosen gives the line clicked.
void TAPLWindowListDialog::WindowListBoxDblClick() { done(Accepted); }

}  // namespace kovawin
