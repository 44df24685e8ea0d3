// The chart selector dialog and charting a variable by name (see chartdlg.h).
#include "frontend/session/chartdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/chartwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

constexpr const char* SELECTOR_TITLE = "Chart Selector";
constexpr const char* SELECTOR_PROMPT = "Select one or more variables to chart:";
constexpr const char* CANNOT_CHART = "Cannot chart variable";
constexpr int CASCADE_STEP = 16;
constexpr size_t VARIABLE_NAME_CUT = 100;

// Charts the names one after the other, each window a step further on
// when the one before opened.
struct Cascade {
    APLShell* shell;
    QStringList names;
    QRect frame;
};

void chart_next(std::shared_ptr<Cascade> c) {
    if (c->names.isEmpty()) return;
    std::string name = HostOfUnicode(c->names.takeFirst());
    ChartVariable(c->shell, name, c->frame, [c](bool opened) {
        if (opened && c->frame.isValid()) c->frame.translate(CASCADE_STEP, CASCADE_STEP);
        chart_next(c);
    });
}

}  // namespace

TAPLChartDlg::TAPLChartDlg(QWidget* owner, APLShell* shell) : TAPLStdDialog(owner), shell_(shell) {
    setWindowTitle(SELECTOR_TITLE);
    setObjectName("APLChartDlg");
    Label1 = new QLabel(SELECTOR_PROMPT, ContentFrame);
    ListBox1 = new QListWidget(ContentFrame);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setSortingEnabled(true);
    ListBox1->setMinimumSize(286, 135);
    auto* column = new QVBoxLayout(ContentFrame);
    column->addWidget(Label1);
    column->addWidget(ListBox1, 1);
    OKBtn->setEnabled(false);
    ListBox1->setFocus();
    disconnect(Buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLChartDlg::OKBtnClick);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TAPLChartDlg::ListBox1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TAPLChartDlg::ListBox1DblClick);
    if (!shell_ || !shell_->task) return;
    APLTask* task = shell_->task;
    QPointer<TAPLChartDlg> self(this);
    task->PostErrand([task, self] {
        QStringList names;
        ForEachWorkspaceItem(*task, [task, &names](uint32_t item) {
            if (task->can_chart_item(item)) names << UnicodeOfApl(task->get_item_name(item));
        });
        task->nop();
        PostToGuiThread([self, names] {
            if (self) self->SetNames(names);
        });
    });
}

void TAPLChartDlg::SetNames(const QStringList& names) {
    ListBox1->addItems(names);
    namesArrived_ = true;
}

void TAPLChartDlg::ListBox1Click() { OKBtn->setEnabled(!ListBox1->selectedItems().isEmpty()); }

void TAPLChartDlg::ListBox1DblClick() { OKBtnClick(); }

void TAPLChartDlg::OKBtnClick() {
    auto cascade = std::make_shared<Cascade>();
    cascade->shell = shell_;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) cascade->names << ListBox1->item(i)->text();
    // The windows open from the default window position, when there is
    // one, moved into the work area's corner when it lies within a step
    // of its right or bottom edge.
    const PreferenceRecord& p = Prefs.values;
    if (p.watch_win_default_w > 0) {
        QRect area = WorkArea();
        QRect frame(p.watch_win_default_x, p.watch_win_default_y, p.watch_win_default_w, p.watch_win_default_h);
        if (frame.top() < area.top() || frame.top() > area.bottom() - CASCADE_STEP) frame.moveTop(area.top());
        if (frame.left() < area.left() || frame.left() > area.right() - CASCADE_STEP) frame.moveLeft(area.left());
        cascade->frame = frame;
    }
    chart_next(cascade);
    accept();
}

void ChartVariable(APLShell* shell, const std::string& name, const QRect& frame, std::function<void(bool)> done) {
    std::string cut = name.substr(0, name.find(' ')).substr(0, VARIABLE_NAME_CUT);
    if (cut.empty() || !shell || !shell->task) {
        done(false);
        return;
    }
    APLTask* task = shell->task;
    task->PostErrand([task, shell, cut, frame, done] {
        std::optional<ArrayCopy> value = task->get_value_by_name_plain(cut.c_str());
        int io = task->get_index_origin();
        PostToGuiThread([shell, cut, frame, done, value = std::move(value), io] {
            bool opened = false;
            // The shell may have ended meanwhile.
            for (APLShell* s = ShellList; s && !opened; s = s->next) {
                if (s != shell || !s->sessionWindow || !value || value->empty()) continue;
                auto* window = new (std::nothrow) TAPLChart(s->sessionWindow);
                if (!window) {
                    FatalError(CANNOT_CHART, FATAL_CONTINUE);
                    break;
                }
                window->shell = s;
                if (frame.isValid()) window->SetFrameGeometry(frame);
                if (window->SetChartData(value->data(), nullptr, cut, io) == 0) opened = true;
                else delete window;
            }
            done(opened);
        });
    });
}

void ChartSelectedVariable(TAPLShellText& window) {
    APLShell* shell = window.shell;
    QString selected = window.Contents->GetSelText().trimmed();
    QPointer<TAPLShellText> owner(&window);
    auto open_dialog = [owner, shell] {
        if (!owner) return;
        TAPLChartDlg dialog(owner, shell);
        dialog.exec();
    };
    if (selected.isEmpty() || selected.contains(' ') || selected.contains('\n')) {
        open_dialog();
        return;
    }
    ChartVariable(shell, HostOfUnicode(selected), QRect(), [open_dialog](bool opened) {
        if (!opened) open_dialog();
    });
}

}  // namespace kovawin
