// The chart selector dialog and charting a variable by name (see chartdlg.h).
#include "frontend/session/chartdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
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
#include "frontend/session/variable_chooser_controller.h"

namespace kovawin {

namespace {

constexpr const char* SELECTOR_TITLE = "Chart Selector";
constexpr const char* SELECTOR_PROMPT = "Select one or more variables to chart:";
constexpr const char* CANNOT_CHART = "Cannot chart variable";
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
        if (opened && c->frame.isValid()) c->frame.translate(CHOOSER_CASCADE_STEP, CHOOSER_CASCADE_STEP);
        chart_next(c);
    });
}

}  // namespace

TAPLChartDlg::TAPLChartDlg(QWidget* owner, APLShell* shell) : TAPLStdDialog(owner), shell_(shell) {
    setWindowTitle(SELECTOR_TITLE);
    setObjectName("APLChartDlg");
    Controller = new VariableChooserController(shell_ ? shell_->task : nullptr, CHOOSE_CHARTABLE, this);
    Label1 = new QLabel(SELECTOR_PROMPT, ContentFrame);
    ListBox1 = new QListView(ContentFrame);
    ListBox1->setModel(Controller->Model());
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setMinimumSize(286, 135);
    auto* column = new QVBoxLayout(ContentFrame);
    column->addWidget(Label1);
    column->addWidget(ListBox1, 1);
    OKBtn->setEnabled(false);
    ListBox1->setFocus();
    disconnect(Buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLChartDlg::OKBtnClick);
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TAPLChartDlg::ListBox1Click);
    connect(ListBox1, &QListView::doubleClicked, this, &TAPLChartDlg::ListBox1DblClick);
}

bool TAPLChartDlg::NamesArrived() const { return Controller->NamesArrived(); }

void TAPLChartDlg::ListBox1Click() {
    OKBtn->setEnabled(VariableChooserController::CanOpen(*ListBox1->selectionModel()));
}

void TAPLChartDlg::ListBox1DblClick() { OKBtnClick(); }

void TAPLChartDlg::OKBtnClick() {
    auto cascade = std::make_shared<Cascade>();
    cascade->shell = shell_;
    cascade->names = Controller->SelectedNames(*ListBox1->selectionModel());
    // The windows open from the default window position, when there is
    // one, moved into the work area's corner when it lies within a step
    // of its right or bottom edge.
    QRect frame = VariableChooserController::FirstFrame(Prefs.values);
    if (frame.isValid()) cascade->frame = CascadeFrameInArea(frame, WorkArea());
    chart_next(cascade);
    accept();
}

void ChartVariable(APLShell* shell, const std::string& name, const QRect& frame, std::function<void(bool)> done) {
    std::string cut = name.substr(0, name.find(' ')).substr(0, VARIABLE_NAME_CUT);
    ShellController controller(shell);
    if (cut.empty() || !controller.HasTask()) {
        done(false);
        return;
    }
    controller.AskChartValue(cut, [shell, cut, frame, done](const std::optional<ArrayCopy>& value, int io) {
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
