// The quick-chart window (see chartwin.h).
#include "frontend/session/chartwin.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>

#include <algorithm>
#include <memory>

#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/print_services.h"
#include "frontend/session/sessionwin.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;
// Draws one APL value as a chart in a window of its own and lets the menus change how it is drawn.
// `SetChartData` copies the value and builds the chart widget; the menu handlers then alter
// `data_` or the widget and either rebuild the series from that copy or just repaint. Until the
// first successful `SetChartData` there is no widget, which is why the handlers test `chart_`.
// `ShowQuickChart` is the entry for a task's request: it finds the window with the same chart id
// or creates one, fills it, and drops a new window that failed.
constexpr const char* CHART_TITLE = "Chart";
constexpr const char* CAPTION_FORMAT = "Chart %1:%2";
constexpr double QUICK_LEGEND_RATIO = 0.05;
constexpr ChartColour WHITE = 0xFFFFFF;
constexpr ChartColour SILVER = 0xC0C0C0;
constexpr uint32_t GRID_STYLE = CHART_STYLE_GRID_X_MAJOR | CHART_STYLE_GRID_Y_MAJOR;

// These types are drawn without the major grid lines; both `SetChartData` and `SetType` rely on
// this test.
bool gridless(uint8_t type) { return type == CHART_BAR || type == CHART_HORIZ_BAR || type == CHART_PIE; }

QAction* radio(QMenu* menu, QActionGroup* group, const char* caption) {
    QAction* a = menu->addAction(caption);
    a->setCheckable(true);
    // An action group is exclusive by default, so checking one item unchecks the others of its
    // group. The menu code therefore only ever checks the current choice.
    group->addAction(a);
    return a;
}

}  // namespace

TAPLChart::TAPLChart(QWidget* owner) : TAPLShellWindow(owner) {
    // Closing destroys the window, so a pointer to it must not be kept past `close`.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowKind = KIND_CHART;
    SetTitle(CHART_TITLE);
    resize(640, 349);
    setMinimumSize(200, 100);
    const PreferenceRecord& p = Prefs.values;
    // A width of 0 or less means that no default place is set, and the size given above stays. The
    // stored rectangle is the client area, so it is widened by the frame before it is placed.
    if (p.watch_win_default_w > 0)
        SetFrameGeometry(FrameGeometryFor(
            {p.watch_win_default_x, p.watch_win_default_y, p.watch_win_default_w, p.watch_win_default_h}));

    FileMenu = new QMenu("&File", this);
    ChartSave = FileMenu->addAction("&Save As...", QKeySequence("Ctrl+S"), this, &TAPLChart::SaveAs);
    ChartPageSetup = FileMenu->addAction("Page Set&up...", this, [] { RunPageSetup(ApplicationPrinter()); });
    ChartPrint = FileMenu->addAction("&Print...", this, &TAPLChart::PrintChart);
    ChartClose = FileMenu->addAction("&Close", QKeySequence("Ctrl+W"), this, &QWidget::close);
    EditMenu = new QMenu("&Edit", this);
    ChartCopy = EditMenu->addAction("&Copy", QKeySequence("Ctrl+C"), this, [this] {
        // The menu exists before any chart does, so the command has to allow for a null `chart_`.
        if (chart_) chart_->CopyToClipboard();
    });
    ChartMenu = new QMenu("&Chart", this);
    QMenu* series = ChartMenu->addMenu("&Data Series");
    auto* series_group = new QActionGroup(this);
    ChartDataRows = radio(series, series_group, "&Rows");
    ChartDataColumns = radio(series, series_group, "&Columns");
    QMenu* xvalues = ChartMenu->addMenu("X &Values");
    auto* x_group = new QActionGroup(this);
    XValuesFirst = radio(xvalues, x_group, "&First Row");
    XValuesLast = radio(xvalues, x_group, "&Last Row");
    XValuesImplicit = radio(xvalues, x_group, "&Implicit (0,1,2..)");
    QMenu* types = ChartMenu->addMenu("&Type");
    auto* type_group = new QActionGroup(this);
    ChartLine = radio(types, type_group, "&Line");
    ChartScatter = radio(types, type_group, "&Scatter");
    ChartArea = radio(types, type_group, "&Area");
    ChartStair = radio(types, type_group, "&Stair");
    ChartBar = radio(types, type_group, "&Bar");
    ChartHorizontalBar = radio(types, type_group, "&Horizontal Bar");
    ChartPie = radio(types, type_group, "&Pie");
    QMenu* xscale = ChartMenu->addMenu("&X Scale");
    auto* xs_group = new QActionGroup(this);
    ChartXLinear = radio(xscale, xs_group, "L&inear");
    ChartXLog = radio(xscale, xs_group, "L&ogarithmic");
    QMenu* yscale = ChartMenu->addMenu("&Y Scale");
    auto* ys_group = new QActionGroup(this);
    ChartYLinear = radio(yscale, ys_group, "L&inear");
    ChartYLog = radio(yscale, ys_group, "L&ogarithmic");
    AddMenu(FileMenu);
    AddMenu(EditMenu);
    AddMenu(ChartMenu);
    // Check marks and enabled states are worked out each time the menu opens, so the setters below
    // need not keep them up to date.
    connect(ChartMenu, &QMenu::aboutToShow, this, &TAPLChart::ChartChartMenuClick);

    // `triggered` fires when the user picks an item but not on `setChecked`. With `toggled`
    // instead, setting the marks as the menu opens would rebuild the chart.
    connect(ChartDataRows, &QAction::triggered, this, [this] { SetOrientation(true); });
    connect(ChartDataColumns, &QAction::triggered, this, [this] { SetOrientation(false); });
    connect(XValuesFirst, &QAction::triggered, this, [this] { SetXSource(X_FIRST); });
    connect(XValuesLast, &QAction::triggered, this, [this] { SetXSource(X_LAST); });
    connect(XValuesImplicit, &QAction::triggered, this, [this] { SetXSource(X_IMPLICIT); });
    connect(ChartLine, &QAction::triggered, this, [this] { SetType(CHART_LINE); });
    connect(ChartScatter, &QAction::triggered, this, [this] { SetType(CHART_SCATTER); });
    connect(ChartArea, &QAction::triggered, this, [this] { SetType(CHART_AREA); });
    connect(ChartStair, &QAction::triggered, this, [this] { SetType(CHART_STAIR); });
    connect(ChartBar, &QAction::triggered, this, [this] { SetType(CHART_BAR); });
    connect(ChartHorizontalBar, &QAction::triggered, this, [this] { SetType(CHART_HORIZ_BAR); });
    connect(ChartPie, &QAction::triggered, this, [this] { SetType(CHART_PIE); });
    connect(ChartXLinear, &QAction::triggered, this, [this] { SetLog(true, false); });
    connect(ChartXLog, &QAction::triggered, this, [this] { SetLog(true, true); });
    connect(ChartYLinear, &QAction::triggered, this, [this] { SetLog(false, false); });
    connect(ChartYLog, &QAction::triggered, this, [this] { SetLog(false, true); });
}

TAPLChart::~TAPLChart() = default;

int TAPLChart::SetChartData(const uint8_t* value, const uint8_t* options, const std::string& name, int index_origin) {
    if (!IsNumericOrLabelledMatrix(value)) return DOMAIN;
    // Everything is built aside and put in place only when it all worked,
    // so that a failed request leaves a window that was reused as it was.
    QuickChartData data;
    // A reused window keeps its id in the new data, so that later requests with that id can still
    // find it.
    data.chart_id = data_.chart_id;
    data.variable_name = name.substr(0, QUICK_CHART_NAME_LIMIT);
    data.index_origin = index_origin;
    // The smart pointer deletes the widget on every early return below, although the window is
    // already its parent.
    auto chart = std::make_unique<MChart>(this);
    chart->update_off = true;
    try {
        // The window needs its own copy: a later change of orientation or X values builds the
        // series again from it, long after the caller's record may be gone.
        data.value.assign(value, value + RecordTotalOf(value));
    } catch (const std::bad_alloc&) {
        return NO_MEMORY;
    }
    AnalyseChartData(data, *chart);
    // The options are read twice, with 0 before the series exist and with 1 once they are built.
    // An error in any of the three steps returns its code and leaves the window untouched.
    if (int rc = ParseChartOptions(data, *chart, options, 0)) return rc;
    if (int rc = BuildChartSeries(data, *chart)) return rc;
    if (int rc = ParseChartOptions(data, *chart, options, 1)) return rc;
    // The title and legend fonts start as copies of the chart's font and differ only in the face
    // name, so this has to follow the options.
    chart->title_font = std::make_unique<DrawFont>(chart->font);
    chart->title_font->name = UPRIGHT_FONT_NAME;
    chart->legend_font = std::make_unique<DrawFont>(chart->font);
    chart->legend_font->name = UPRIGHT_FONT_NAME;
    chart->legend_ratio = QUICK_LEGEND_RATIO;
    chart->background = WHITE;
    chart->grid_colour = SILVER;
    chart->border = false;
    if (!gridless(chart->chart_type)) chart->style |= GRID_STYLE;

    // Painting is held off while the old widget is swapped for the new one, so no half-built state
    // is drawn.
    setUpdatesEnabled(false);
    data_ = std::move(data);
    // The old chart is taken out and deleted before `chart_` is replaced. On first use there is
    // none, and deleting null does nothing.
    delete takeCentralWidget();
    chart_ = chart.release();
    setCentralWidget(chart_);
    if (shell) shell->AddWindow(this);
    // The window sends itself the name message to make its caption, which works only now that
    // `data_` holds the new name and title.
    ShellMessage(SM_NAME_CHANGED, 0, 0);
    chart_->update_off = false;
    setUpdatesEnabled(true);
    if (isHidden()) show();
    chart_->update();
    return OK;
}

void TAPLChart::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    if (code != SM_NAME_CHANGED) {
        TAPLShellWindow::ShellMessage(code, argument1, argument2);
        return;
    }
    std::string task = shellController.TaskName();
    // A title in the chart data takes precedence over the variable name. For task "WORK" and
    // variable "SALES" the caption becomes "Chart WORK:SALES", which `SetTitle` cuts if it is too
    // long.
    const std::string& title = data_.title.empty() ? data_.variable_name : data_.title;
    SetTitle(QString(CAPTION_FORMAT).arg(QString::fromStdString(task), QString::fromStdString(title)));
}

void TAPLChart::Rebuild() {
    if (!chart_) return;
    // Works from the stored value alone, so the interpreter is not asked again and a later change
    // to the variable does not show.
    BuildChartSeries(data_, *chart_);
    chart_->update();
}

void TAPLChart::SetOrientation(bool rows) {
    if (!chart_) return;
    // `series_from_rows` also decides the wording and the enabled items when the Chart menu next
    // opens.
    data_.series_from_rows = rows;
    Rebuild();
}

void TAPLChart::SetXSource(XValueSource source) {
    if (!chart_) return;
    data_.x_source = source;
    Rebuild();
}

void TAPLChart::SetType(uint8_t type) {
    if (!chart_) return;
    bool pie = type == CHART_PIE;
    if (pie) chart_->style &= ~GRID_STYLE;
    else if (gridless(type)) chart_->style &= ~GRID_STYLE;
    else chart_->style |= GRID_STYLE;
    chart_->chart_type = type;
    // Only going to or from a pie needs other series. Line to bar just changes the type, the grid
    // and the picture; line to pie builds the series anew.
    if (data_.pie != pie) {
        data_.pie = pie;
        BuildChartSeries(data_, *chart_);
    }
    chart_->update();
}

void TAPLChart::SetLog(bool x_axis, bool on) {
    if (!chart_) return;
    (x_axis ? chart_->x_log : chart_->y_log) = on;
    // The scale is a matter of drawing, so a repaint is enough and the series stay as they are.
    chart_->update();
}

void TAPLChart::SaveAs() {
    if (!chart_) return;
    QString selected;
    QStringList filters(std::begin(CHART_SAVE_FILTERS), std::end(CHART_SAVE_FILTERS));
    QString file = QFileDialog::getSaveFileName(this, {}, {}, filters.join(";;"), &selected);
    if (file.isEmpty()) return;
    // The filters stand in the order of the file kinds, counted from 1: the first filter has index
    // 0 and gives kind 1. A filter that is not found gives -1 + 1 = 0, which is saved as EMF
    // below.
    int kind = int(filters.indexOf(selected)) + 1;
    if (QFileInfo(file).suffix().isEmpty()) file += kind == CHART_FILE_BMP ? ".bmp" : kind == CHART_FILE_SVG ? ".svg" : ".emf";
    chart_->SaveToFile(file.toLocal8Bit().toStdString(), kind > 0 ? kind : CHART_FILE_EMF);
}

void TAPLChart::PrintChart() {
    if (!chart_) return;
    // Uses the same printer object as Page Setup, so the settings made there apply; cancelling the
    // dialog prints nothing.
    if (!RunPrintDialog(ApplicationPrinter(), false)) return;
    PrintChartPage(*chart_);
}

void TAPLChart::ChartChartMenuClick() {
    if (!chart_) return;
    QAction* scale_items[] = {ChartXLinear, ChartXLog, ChartYLinear, ChartYLog};
    QAction* data_items[] = {ChartDataRows, ChartDataColumns, XValuesFirst, XValuesLast, XValuesImplicit};
    // A pie has no axes and no choice of series, so those items are disabled and the rest of the
    // method, which would enable them again, is skipped.
    if (data_.pie) {
        for (QAction* a : data_items) a->setEnabled(false);
        for (QAction* a : scale_items) a->setEnabled(false);
        ChartPie->setChecked(true);
        return;
    }
    const uint8_t* v = data_.value.data();
    bool nested = RecordTypeOf(v) == RECORD_NESTED;
    // A nested value can be a pie when either of its first two extents is 2; a plain one needs a
    // single row or column. A 1 by 5 matrix qualifies, a 3 by 4 one does not.
    bool pie_ok = nested ? RecordShapeOf(v, 0) == 2 || RecordShapeOf(v, 1) == 2 : data_.rows == 1 || data_.columns == 1;
    ChartPie->setEnabled(pie_ok);
    bool rows = data_.series_from_rows;
    (rows ? ChartDataRows : ChartDataColumns)->setChecked(true);
    (data_.x_source == X_FIRST ? XValuesFirst : data_.x_source == X_LAST ? XValuesLast : XValuesImplicit)
        ->setChecked(true);
    // The X values come from a line of the same direction as the series, so the wording follows
    // the orientation.
    XValuesFirst->setText(rows ? "&First Row" : "&First Column");
    XValuesLast->setText(rows ? "&Last Row" : "&Last Column");
    // Using a row for X must leave at least one to plot. With 1 row and series from rows, first
    // and last are disabled and only the implicit values remain.
    bool several = rows ? data_.rows > 1 : data_.columns > 1;
    XValuesFirst->setEnabled(several);
    XValuesLast->setEnabled(several);
    // Series from rows need more than one column, or each would have a single point. A 5 by 1
    // value therefore offers only columns.
    ChartDataRows->setEnabled(data_.columns > 1);
    ChartDataColumns->setEnabled(data_.rows > 1);
    XValuesImplicit->setEnabled(true);
    // All scale items are enabled first because the loop only disables. One series is enough to
    // rule out an axis: a logarithm needs values above 0, so a lowest X of 0 turns off the
    // logarithmic X scale.
    for (QAction* a : scale_items) a->setEnabled(true);
    for (const auto& s : chart_->Series()) {
        double low = 0, high = 0;
        if (s->GetXRange(low, high) != OK || low <= 0) ChartXLog->setEnabled(false);
        if (s->GetYRange(low, high) != OK || low <= 0) ChartYLog->setEnabled(false);
    }
    switch (chart_->chart_type) {
        case CHART_SCATTER: ChartScatter->setChecked(true); break;
        case CHART_BAR: ChartBar->setChecked(true); break;
        case CHART_STAIR: ChartStair->setChecked(true); break;
        case CHART_AREA: ChartArea->setChecked(true); break;
        case CHART_HORIZ_BAR: ChartHorizontalBar->setChecked(true); break;
        // Line also stands for any type not listed above; pies have already returned.
        default: ChartLine->setChecked(true); break;
    }
    if (chart_->chart_type == CHART_BAR || chart_->chart_type == CHART_HORIZ_BAR) {
        // Bars use linear scales only. The flags are cleared before the marks are set below, so
        // that the menu shows Linear for both axes.
        chart_->x_log = chart_->y_log = false;
        ChartXLog->setEnabled(false);
        ChartYLog->setEnabled(false);
    }
    (chart_->y_log ? ChartYLog : ChartYLinear)->setChecked(true);
    (chart_->x_log ? ChartXLog : ChartXLinear)->setChecked(true);
}

TAPLChart* FindOrCreateChartWindow(QWidget* owner, APLShell* shell, const uint8_t* options, bool& reused) {
    reused = false;
    // A negative id means the request names no chart, so the search is skipped and it gets a
    // window of its own.
    int32_t id = ChartIdOfOptions(options);
    if (id >= 0 && shell)
        for (TAPLShellWindow* w = shell->FirstWindow(KIND_CHART); w; w = shell->NextWindow(KIND_CHART))
            if (auto* chart = dynamic_cast<TAPLChart*>(w); chart && chart->ChartId() == id) {
                reused = true;
                return chart;
            }
    auto* window = new (std::nothrow) TAPLChart(owner);
    // The shell is only noted here; the window joins the shell's list in `SetChartData`, once it
    // has something to show.
    if (window) window->shell = shell;
    return window;
}

int ShowQuickChart(APLTask& task, const uint8_t* value, const uint8_t* options, const std::string& name,
                   int index_origin) {
    APLShell* shell = task.shell;
    // The session window owns new chart windows, so without one the request is refused.
    if (!shell || !shell->sessionWindow) return NO_MEMORY;
    bool reused = false;
    TAPLChart* window = FindOrCreateChartWindow(shell->sessionWindow, shell, options, reused);
    if (!window) {
        FatalError("Can't create chart window", FATAL_CONTINUE);
        return NO_MEMORY;
    }
    // Whatever is thrown while the chart is built is turned into this result code, so that no
    // exception reaches the caller.
    int rc = NO_MEMORY;
    try {
        rc = window->SetChartData(value, options, name, index_origin);
    } catch (...) {
        rc = NO_MEMORY;
    }
    // A new window that shows nothing goes; a reused one keeps its chart.
    if (rc != OK && !reused) window->deleteLater();
    return rc;
}

}  // namespace kovawin
