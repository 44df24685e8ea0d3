/*
 * Shows one loaded profile as a line list, two trees and two pies, and saves it as a web page.
 * ProfilerRequest loads the profile on the worker, then builds the window on the GUI thread and
 * hands it over through ShowProfile, which sorts, fills and draws in that order. The models hold
 * plain pointers into the profile's records, so rows must go before the records do. Function rows
 * are rebuilt after each sort and regain their expansion from bits in the records, while call-tree
 * levels are filled on expansion and dropped on collapse.
 */
#include "frontend/tools/profilerwin.h"

#include <QDate>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTime>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <new>

#include "frontend/app/app_texts.h"
#include "frontend/app/main_form.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/graphics/chart.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/editor_controller.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/sessionwin.h"
#include "frontend/tools/profile_line_model.h"
#include "frontend/tools/profile_tree_model.h"

namespace kovawin {

namespace {

// Result of SaveHtmlReport for a named file with a kind that is neither summary nor detailed.
constexpr int BAD_KIND = 12;
// Result when there is no profile to save or no window can be made; WriteHtmlReport uses the same
// number for a file it cannot write.
constexpr int NO_WINDOW = 68;
// Smallest share that gets its own slice; smaller times are added up in one "Other" slice.
constexpr double CHART_SHARE = 0.05;
constexpr uint32_t PIE_CLEARED_STYLE = 0x0A;
constexpr uint32_t PIE_LABEL_STYLE = 0x180;
constexpr int SELF_COLUMN = 3;

// The view does not own its model; the window is the parent of both models' and views' trees of
// objects. Uniform row heights spare Qt from measuring each row of a long list.
QTreeView* make_list(QWidget* parent, QAbstractItemModel* model, bool tree) {
    auto* view = new QTreeView(parent);
    view->setModel(model);
    view->setRootIsDecorated(tree);
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(false);
    if (MainForm) view->setFont(MainForm->GetDialogFont());
    return view;
}

// The columns' widths and clickable headings (the models give the titles).
void set_columns(QTreeView* view) {
    for (int i = 0; i < PROFILE_COLUMN_COUNT; ++i) view->setColumnWidth(i, PROFILE_COLUMNS[i].width);
    view->header()->setSectionsClickable(true);
    view->header()->setSortIndicatorShown(true);
    // Section -1 shows no triangle until a first sort has set one.
    view->header()->setSortIndicator(-1, Qt::DescendingOrder);
}

// A pie of the self time, its slices labelled with their names and
// percentages in the APL font (the names are APL names), black.
MChart* new_pie_chart(QWidget* page, const char* title) {
    auto* chart = new MChart(page);
    chart->title = title;
    chart->subtitle = "Percentage time spent, excluding children";
    chart->chart_type = CHART_PIE;
    chart->style = (chart->style & ~PIE_CLEARED_STYLE) | PIE_LABEL_STYLE;
    chart->background = CHART_TRANSPARENT;
    DrawFont label;
    label.name = APL_FONT_FAMILY;
    for (std::unique_ptr<DrawFont>* font : {&chart->legend_font, &chart->axis_font})
        *font = std::make_unique<DrawFont>(label);
    return chart;
}

// The heading's triangle points down for a descending sort: the header
// draws its down triangle for Qt's ascending order.
Qt::SortOrder indicator_order(int direction) { return direction < 0 ? Qt::AscendingOrder : Qt::DescendingOrder; }

}  // namespace

TAPLProfilerWin::TAPLProfilerWin(QWidget* owner)
    : TAPLShellWindow(owner), controller_(new ProfilerController(this)) {
    WindowKind = KIND_PROFILER;
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1098, 569);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    PageControl1 = new QTabWidget(central);
    LineModel = new ProfileLineModel(this);
    FunctionModel = new ProfileTreeModel(PROFILE_COLUMN_COUNT, this);
    TimeModel = new ProfileTreeModel(1, this);
    LineView = make_list(PageControl1, LineModel, false);
    FunctionView = make_list(PageControl1, FunctionModel, true);
    TimeView = make_list(PageControl1, TimeModel, true);
    TimeView->setHeaderHidden(true);
    TimeView->setIndentation(19);
    set_columns(LineView);
    set_columns(FunctionView);
    PageControl1->addTab(LineView, "By Line");
    PageControl1->addTab(FunctionView, "By Function");
    PageControl1->addTab(TimeView, "By Call Chain");
    PageControl1->addTab(new QWidget, "Graph By Line");
    PageControl1->addTab(new QWidget, "Graph By Function");
    // The graph pages, tabs 3 and 4 in the order added above, get empty layouts here because the
    // chart builders later add their chart to the page's layout.
    for (int i = 3; i < 5; ++i) new QVBoxLayout(PageControl1->widget(i));
    layout->addWidget(PageControl1, 1);
    LabelDesc = new QLabel(central);
    LabelSummary = new QLabel(central);
    layout->addWidget(LabelDesc);
    layout->addWidget(LabelSummary);
    setCentralWidget(central);

    auto* file_menu = new QMenu("&File", this);
    // The empty name makes SaveHtmlReport ask for a file, and the filter chosen there then decides
    // the kind in place of the one passed here.
    file_menu->addAction("&Save as Web Page", this, [this] { SaveHtmlReport("", REPORT_SUMMARY); });
    file_menu->addAction("&Close", this, &QWidget::close);
    AddMenu(file_menu);

    connect(LineView->header(), &QHeaderView::sectionClicked, this, &TAPLProfilerWin::LineViewColumnClick);
    connect(FunctionView->header(), &QHeaderView::sectionClicked, this, &TAPLProfilerWin::FunctionViewColumnClick);
    for (QTreeView* v : {LineView, FunctionView, TimeView})
        connect(v, &QTreeView::doubleClicked, this, &TAPLProfilerWin::OpenEditorAt);
    connect(TimeView, &QTreeView::expanded, this, &TAPLProfilerWin::TimeViewExpanded);
    connect(TimeView, &QTreeView::collapsed, this, &TAPLProfilerWin::TimeViewCollapsed);
    connect(FunctionView, &QTreeView::expanded, this, [this](const QModelIndex& i) { FunctionViewExpansion(i, true); });
    connect(FunctionView, &QTreeView::collapsed, this, [this](const QModelIndex& i) { FunctionViewExpansion(i, false); });
}

TAPLProfilerWin::~TAPLProfilerWin() = default;

void TAPLProfilerWin::ShowProfile(std::unique_ptr<LoadedProfile> profile) {
    profile_ = std::move(profile);
    LineModel->SetProfile(profile_.get());
    // Formatted in two steps: asprintf puts in the number and a literal %1 where the name belongs,
    // then arg puts in the Unicode name. Profile 3 passes through "Kova Performance Profile 3:
    // %1".
    SetTitle(QString::asprintf(PROFILE_TITLE, profile_->data.header.number, "%1").arg(profile_->task_name));
    try {
        if (profile_->data.root) {
            // Forgetting the column makes the simulated click count as a first one, so the list
            // starts descending; with column 3 still remembered the click would reverse the order.
            function_sort_.column = -1;
            FunctionViewColumnClick(SELF_COLUMN);
            line_sort_.column = -1;
            LineViewColumnClick(SELF_COLUMN);
            FillCallTree({}, profile_->data.root, nullptr);
            BuildLineChart();
            // Must follow the function sort above, because it takes the first function's self time
            // as the largest.
            BuildFunctionChart();
        }
    } catch (const std::bad_alloc&) {
        // The lists and the charts are left empty; the summary keeps the
        // profile's header.
        LineModel->SetProfile(nullptr);
        FunctionModel->Clear();
        TimeModel->Clear();
        // Freed only after the model is cleared, since its rows point at these references.
        function_refs_.clear();
        const ProfileHeader header = profile_->data.header;
        // Destroys the records, which is why the three models were emptied first.
        profile_->data = ProfileData();
        profile_->data.header = header;
        AskEditorBox(this, ERROR_CAPTION, PROFILE_NO_MEMORY_TEXT, QMessageBox::Ok);
    }
    // Before the first show the views do not have their final width, so showEvent does the fitting
    // then; a profile set later is fitted here.
    if (shown_) FitColumns();
    UpdateSummary();
}

void TAPLProfilerWin::showEvent(QShowEvent* event) {
    TAPLShellWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FitColumns();
}

// Measures the widest first-column text of the line list and lets FitProfileColumns share out the
// view's width. Both lists get the same widths, so the function list follows the line list's
// texts. Short titles, once needed, stay on.
void TAPLProfilerWin::FitColumns() {
    std::array<int, PROFILE_COLUMN_COUNT> widths;
    for (int i = 0; i < PROFILE_COLUMN_COUNT; ++i) widths[size_t(i)] = LineView->columnWidth(i);
    const QFontMetrics metrics(LineView->font());
    int widest = 0;
    for (int row = 0; row < LineModel->rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(LineModel->index(row, 0).data().toString()));
    const ProfileColumnFit fit = FitProfileColumns(widths, widest, LineView->width());
    for (QTreeView* view : {LineView, FunctionView})
        for (int i = 0; i < PROFILE_COLUMN_COUNT; ++i) view->setColumnWidth(i, fit.widths[size_t(i)]);
    if (!fit.short_titles) return;
    LineModel->SetShortTitles(true);
    FunctionModel->SetShortTitles(true);
}

void TAPLProfilerWin::UpdateSummary() {
    const ProfileHeader& h = profile_->data.header;
    UnitTexts units = DescribeUnits(h);
    std::string summary = units.unit;
    if (h.resolution * h.factor > 1) summary += "  (Sample resolution approximately " + units.resolution + ")    " + units.total;
    else summary += "  " + units.total;
    LabelSummary->setText(QString::fromStdString(summary));
    QString desc;
    // The session caption is shown only when it contains a bracket; otherwise the description is
    // just the date and time.
    if (profile_->session_caption.contains('['))
        desc = QString("Profile: %1: %2   ").arg(profile_->session_caption, profile_->task_name);
    QLocale locale;
    desc += QString("Date: %1 %2")
                .arg(locale.toString(QDate(h.year, h.month, h.day), QLocale::ShortFormat),
                     locale.toString(QTime(h.hour, h.minute, h.second), QLocale::ShortFormat));
    LabelDesc->setText(desc);
}

QString TAPLProfilerWin::LineText(const ProfileRecord& f, uint32_t line) const {
    return profile_ ? ProfileLineText(*profile_, f, line) : QString();
}

QStringList TAPLProfilerWin::TimeRow(const QString& name, const QString& text, const ProfileTimes& t) const {
    const TimeScale scale = profile_->data.Scale();
    QStringList row{name, text};
    for (int column = PROFILE_FIRST_NUMBER_COLUMN; column < PROFILE_COLUMN_COUNT; ++column)
        row << ProfileTimeCell(scale, t, column);
    return row;
}

// The range test comes first because the column indexes PROFILE_COLUMNS. On false the sort state
// is unchanged, and the callers use it to put the heading back.
bool TAPLProfilerWin::SortBy(ProfileSort& state, int column) {
    if (column < 0 || column >= PROFILE_COLUMN_COUNT || !profile_) return false;
    return NextProfileSort(state, column, PROFILE_COLUMNS[column].key);
}

void TAPLProfilerWin::LineViewColumnClick(int column) {
    if (!SortBy(line_sort_, column)) {
        // Qt moves the triangle to the clicked heading by itself, so a refused click has to set it
        // back to the column that is really sorted.
        LineView->header()->setSortIndicator(line_sort_.column, indicator_order(line_sort_.direction));
        return;
    }
    const ProfileRowRef* selected = LineModel->RefAt(LineView->currentIndex().row());
    // Copied before the sort, which may put another line where the pointer leads. Afterwards the
    // pointer is only tested for null, and the copy is what finds the line's new row.
    ProfileRowRef kept = selected ? *selected : ProfileRowRef{};
    profile_->data.SortLineList(line_sort_.key, line_sort_.direction);
    FillLineView();
    if (const int row = selected ? LineModel->RowOf(kept) : -1; row >= 0) {
        LineView->setCurrentIndex(LineModel->index(row, 0));
        LineView->scrollTo(LineModel->index(row, 0));
    }
}

void TAPLProfilerWin::FillLineView() {
    LineModel->Refresh();
    LineView->header()->setSortIndicator(line_sort_.column, indicator_order(line_sort_.direction));
}

void TAPLProfilerWin::FunctionViewColumnClick(int column) {
    if (!SortBy(function_sort_, column)) {
        FunctionView->header()->setSortIndicator(function_sort_.column, indicator_order(function_sort_.direction));
        return;
    }
    ProfileData& data = profile_->data;
    // Sorting relinks the list and returns its new first record, so the head must be stored again
    // or the walk over link3 would start in the middle.
    data.functions = ProfileData::SortEntryList(data.functions, function_sort_.key, function_sort_.direction);
    FillFunctionView();
}

// Rebuilds the tree in the list's present order. The rows are cleared before the references they
// point at, and expansion is restored last, when the rows exist.
void TAPLProfilerWin::FillFunctionView() {
    FunctionModel->Clear();
    function_refs_.clear();
    auto ref = [this](uint32_t kind, ProfileRecord* entry, ProfileRecord* owner, uint32_t line) {
        // Each reference is allocated on its own, so its address, kept by the row, stays good
        // while the vector grows.
        function_refs_.push_back(std::make_unique<ProfileRowRef>(ProfileRowRef{kind, entry, owner, line}));
        return function_refs_.back().get();
    };
    for (ProfileRecord* f = profile_->data.functions; f; f = f->link3) {
        QString name = UnicodeOfHost(f->name) + (f->Locked() ? " (locked)" : "");
        const QModelIndex row = FunctionModel->AddRow({}, TimeRow(name, {}, f->totals), ref(ROW_FUNCTION, f, nullptr, 0));
        if (!f->Locked()) AddFunctionDetails(row, f);
    }
    FunctionView->header()->setSortIndicator(function_sort_.column, indicator_order(function_sort_.direction));
    RestoreFunctionExpansion();
}

// Adds a function's lines, then its callers and callees, all in the order the function list is
// sorted by. The caller leaves out locked functions, whose rows therefore have no children.
void TAPLProfilerWin::AddFunctionDetails(const QModelIndex& row, ProfileRecord* f) {
    auto ref = [this](uint32_t kind, ProfileRecord* entry, ProfileRecord* owner, uint32_t line) {
        function_refs_.push_back(std::make_unique<ProfileRowRef>(ProfileRowRef{kind, entry, owner, line}));
        return function_refs_.back().get();
    };
    const int key = function_sort_.key, direction = function_sort_.direction;
    std::vector<ProfileRowRef> lines = ProfileData::LineRefs(f);
    // The stable sort keeps lines with equal keys, such as several with no time, in the order
    // LineRefs gave them.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const ProfileRowRef& a, const ProfileRowRef& b) { return LineRefBefore(a, b, key, direction); });
    for (const ProfileRowRef& l : lines)
        FunctionModel->AddRow(row, TimeRow(ProfileLineCaption(*f, l.line), LineText(*f, l.line), l.Times()),
                              ref(ROW_LINE, f, nullptr, l.line));
    auto group = [&](const char* title, uint32_t heading, uint32_t kind, ProfileRecord*& list) {
        if (!list) return;
        const QModelIndex head = FunctionModel->AddRow(row, {title}, ref(heading, f, nullptr, 0));
        // The parameter is a reference to the record's own link, so the sorted head is written
        // back into the record.
        list = ProfileData::SortEntryList(list, key, direction);
        for (ProfileRecord* r = list; r; r = r->link3) {
            // The count cell reads part/all. If f ran 10 times, 4 of them from A, the row of A
            // under "Called by" reads 4/10; a callee G entered 3 times from f and 20 times in all
            // reads 3/20. A callee without a function record shows 0 after the stroke.
            const ProfileRecord* own = kind == ROW_CALLER ? f : profile_->data.FunctionOf(*r);
            uint64_t all = own ? own->totals[PT_COUNT] : 0;
            FunctionModel->AddRow(head, {UnicodeOfHost(r->name), {}, QString("%1/%2").arg(r->totals[PT_COUNT]).arg(all)},
                                  ref(kind, r, f, 0));
        }
    };
    group("Called by", ROW_CALLED_BY, ROW_CALLER, f->link1);
    group("Calls", ROW_CALLS, ROW_CALLEE, f->link2);
}

void TAPLProfilerWin::RestoreFunctionExpansion() {
    // Expanding a row makes the view signal it; the flag keeps FunctionViewExpansion from treating
    // that as the user's doing.
    restoring_ = true;
    for (int r = 0; r < FunctionModel->rowCount(); ++r) {
        const QModelIndex row = FunctionModel->index(r, 0);
        uint8_t view = RowRefOf(row)->entry->view;
        // The groups of a collapsed function need no look: collapsing it cleared their bits as
        // well.
        if (!(view & VIEW_EXPANDED)) continue;
        FunctionView->expand(row);
        for (int c = 0; c < FunctionModel->rowCount(row); ++c) {
            const QModelIndex childRow = FunctionModel->index(c, 0, row);
            const ProfileRowRef* child = RowRefOf(childRow);
            // Groups are recognised by kind and not by position, because line rows come before
            // them and either group may be absent.
            if ((child->kind == ROW_CALLED_BY && (view & VIEW_CALLERS)) || (child->kind == ROW_CALLS && (view & VIEW_CALLEES)))
                FunctionView->expand(childRow);
        }
    }
    restoring_ = false;
}

void TAPLProfilerWin::FunctionViewExpansion(const QModelIndex& index, bool expanded) {
    if (restoring_) return;
    const QModelIndex row = index.siblingAtColumn(0);
    const ProfileRowRef* ref = RowRefOf(row);
    if (!ref) return;
    // Only function rows and the two group headings have children, so whatever is neither a
    // function nor "Called by" is the "Calls" heading.
    uint8_t bit = ref->kind == ROW_FUNCTION ? VIEW_EXPANDED : ref->kind == ROW_CALLED_BY ? VIEW_CALLERS : VIEW_CALLEES;
    ProfileRecord* f = ref->entry;
    if (expanded) {
        f->view |= bit;
        return;
    }
    f->view &= uint8_t(~bit);
    // Collapsing a function collapses its groups too.
    if (ref->kind == ROW_FUNCTION) {
        f->view &= uint8_t(~(VIEW_CALLERS | VIEW_CALLEES));
        // Collapsing the children signals again; their bits are already cleared, so the nested
        // calls are ignored.
        restoring_ = true;
        for (int c = 0; c < FunctionModel->rowCount(row); ++c) FunctionView->collapse(FunctionModel->index(c, 0, row));
        restoring_ = false;
    }
}

// One level of the call tree; the top level leaves out the immediate-
// execution and system-function levels (their callees stand in their
// place), and a level below a record holds the record's own row where its
// self time ranks among its callees' times.
void TAPLProfilerWin::FillCallTree(const QModelIndex& parent_row, ProfileRecord* first, ProfileRecord* parent) {
    const TimeScale scale = profile_->data.Scale();
    // A row that can be expanded holds a placeholder until it is.
    auto add = [&](const QString& text, ProfileRecord* record, bool own, bool expandable) {
        const QModelIndex row = TimeModel->AddRow(parent_row, {text}, record, own);
        // The empty child gives the row its expansion mark. It has no reference, so a double click
        // on it opens nothing.
        if (expandable) TimeModel->AddRow(row, {});
    };
    bool own_done = false;
    ProfileRecord* p = first;
    for (;;) {
        while (!parent && p && p->Level()) {
            // The level's callees go under the same parent row, at the place where the level
            // stood; a level within a level is resolved by the same recursion.
            FillCallTree(parent_row, p->link2, nullptr);
            p = p->link3;
        }
        // The record's own row goes in before the first callee that takes no more time than its
        // self time, or last when none is left. With a self time of 30 and callees of 50 and 20
        // the rows read 50, 30 itself, 20. On a tie the own row comes first.
        if (parent && !own_done && (!p || parent->totals[PT_SELF] >= p->totals[PT_INCLUSIVE])) {
            QString text = QString::fromStdString(FormatTime(scale, true, true, true, double(parent->totals[PT_SELF]))) + " " +
                           UnicodeOfHost(parent->name) + " itself" + (parent->Locked() ? " (locked)" : "");
            add(text, parent, true, !parent->Locked() && !parent->lines.empty());
            own_done = true;
        }
        // Tested after the own row, so that a record without callees, or with only slower ones,
        // still gets it.
        if (!p) break;
        QString text = QString::fromStdString(FormatTime(scale, true, true, true, double(p->totals[PT_INCLUSIVE]))) + " " +
                       UnicodeOfHost(p->name) + " and children";
        add(text, p, false, p->link2 || !p->lines.empty());
        p = p->link3;
    }
}

void TAPLProfilerWin::TimeViewExpanded(const QModelIndex& index) {
    auto* record = static_cast<ProfileRecord*>(const_cast<void*>(TimeModel->RefOf(index)));
    if (!record) return;
    // Takes away the placeholder before the real rows come in, so it never shows among them.
    TimeModel->RemoveChildren(index);
    if (!TimeModel->IsOwnRow(index)) {
        // Passing the record as parent asks for its own row too and keeps execution levels below
        // it from being skipped.
        FillCallTree(index, record->link2, record);
        return;
    }
    std::vector<ProfileRowRef> lines = ProfileData::LineRefs(record);
    std::stable_sort(lines.begin(), lines.end(), [](const ProfileRowRef& a, const ProfileRowRef& b) {
        return LineRefBefore(a, b, PT_SELF, SORT_DESCENDING);
    });
    const TimeScale scale = profile_->data.Scale();
    const int digits = int(QString::number(record->lines.size()).size());
    for (const ProfileRowRef& l : lines) {
        QString number = QString::number(l.line + 1);
        QString text = QString::fromStdString(FormatTime(scale, true, true, true, double(l.Times()[PT_SELF]))) + " " +
                       ProfileLineCaption(*record, l.line) + QString(digits - int(number.size()), ' ') + " : " +
                       LineText(*record, l.line);
        // The row refers to the record only; the line number survives just in the text, from which
        // TargetOf reads it back.
        TimeModel->AddRow(index, {text}, record);
    }
}

// Drops the filled level and puts a placeholder back, without which the row would lose its
// expansion mark. The next expansion builds the level afresh.
void TAPLProfilerWin::TimeViewCollapsed(const QModelIndex& index) {
    TimeModel->RemoveChildren(index);
    TimeModel->AddRow(index, {});
}

// Turns a row of any of the three views into a record and a line from 0, telling them apart by the
// index's model. The record stays null for an invalid index or a row without a reference.
TAPLProfilerWin::Target TAPLProfilerWin::TargetOf(const QModelIndex& index) const {
    Target t;
    if (!index.isValid()) return t;
    if (index.model() == LineModel) {
        if (const ProfileRowRef* ref = LineModel->RefAt(index.row())) t = {ref->entry, ref->line};
        return t;
    }
    const QModelIndex first = index.siblingAtColumn(0);
    if (index.model() == TimeModel) {
        t.record = static_cast<const ProfileRecord*>(TimeModel->RefOf(first));
        if (!t.record) return t;
        QString text = first.data().toString();
        qsizetype bracket = text.indexOf('[');
        if (bracket >= 0) t.line = uint32_t(std::max(0, text.mid(bracket + 1).section(']', 0, 0).toInt() - 1));
        return t;
    }
    const ProfileRowRef* ref = RowRefOf(first);
    if (!ref) return t;
    t.record = ref->entry;
    t.line = ref->kind == ROW_LINE ? ref->line : 0;
    return t;
}

const ProfileRowRef* TAPLProfilerWin::RowRefOf(const QModelIndex& row) const {
    return static_cast<const ProfileRowRef*>(FunctionModel->RefOf(row));
}

void TAPLProfilerWin::OpenEditorAt(const QModelIndex& index) {
    const Target t = TargetOf(index);
    if (t.record) controller_->OpenEditor(*t.record, t.line);
}

void TAPLProfilerWin::BuildLineChart() {
    const ProfileData& data = profile_->data;
    if (data.lines.empty()) return;
    auto* chart = new_pie_chart(PageControl1->widget(3), "By Line");
    auto slice = [&](const std::string& name, uint64_t self) {
        auto* s = new MChartSeries;
        s->name = name;
        double p = ProfilePercentage(data.header, self);
        // Rounds to two decimals: 66.6667 becomes 66.6717, then 6667 after scaling and flooring,
        // and so 66.67.
        s->y = {std::floor((p + 0.005) * 100) * 0.01};
        chart->AddSeries(s);
    };
    uint64_t other = 0;
    for (const ProfileRowRef& l : data.lines) {
        uint64_t self = l.Times()[PT_SELF];
        // Measured against the whole profile: with a total of 1000, a line of 49 joins the others
        // and one of 60 gets a slice.
        if (double(self) < CHART_SHARE * double(data.header.total)) other += self;
        else slice(l.entry->name + "[" + std::to_string(l.line + 1) + "]", self);
    }
    if (other != 0) slice("Other lines", other);
    PageControl1->widget(3)->layout()->addWidget(chart);
    LineChart = chart;
}

void TAPLProfilerWin::BuildFunctionChart() {
    const ProfileData& data = profile_->data;
    if (!data.functions) return;
    auto* chart = new_pie_chart(PageControl1->widget(4), "By Function");
    uint64_t other = 0;
    // The limit here is a share of the leading function's self time, not of the total: if that
    // function took 400, slices start at 20. This holds only while the list is sorted by
    // descending self time.
    const double top = double(data.functions->totals[PT_SELF]);
    auto slice = [&](const std::string& name, uint64_t self) {
        auto* s = new MChartSeries;
        s->name = name;
        double p = ProfilePercentage(data.header, self);
        s->y = {std::floor((p + 0.005) * 100) * 0.01};
        chart->AddSeries(s);
    };
    for (ProfileRecord* f = data.functions; f; f = f->link3) {
        if (double(f->totals[PT_SELF]) < CHART_SHARE * top) other += f->totals[PT_SELF];
        else slice(f->name, f->totals[PT_SELF]);
    }
    if (other != 0) slice("Other functions", other);
    PageControl1->widget(4)->layout()->addWidget(chart);
    FunctionChart = chart;
}

// An empty name opens the save dialog, and a cancel there returns 0 like a finished save. The kind
// is checked only when a name is given, since the dialog's filter replaces it.
int TAPLProfilerWin::SaveHtmlReport(const std::string& file_name, int kind) {
    if (!profile_) return NO_WINDOW;
    std::string name = file_name;
    bool detailed = kind == REPORT_DETAILED;
    if (name.empty()) {
        QFileDialog dialog(this, {}, QString("Kova Profile %1.html").arg(profile_->data.header.number));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({"Summary Report (*.htm *.html)", "Detailed Report (*.htm *.html)"});
        dialog.setDefaultSuffix("html");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
        name = dialog.selectedFiles().front().toStdString();
        detailed = dialog.selectedNameFilter().startsWith("Detailed");
    } else if (kind != REPORT_SUMMARY && kind != REPORT_DETAILED) {
        return BAD_KIND;
    }
    const ProfileHeader& h = profile_->data.header;
    QLocale locale;
    ReportContext context{profile_->task_name, profile_->session_caption,
                          locale.toString(QDate(h.year, h.month, h.day), QLocale::ShortFormat),
                          locale.toString(QTime(h.hour, h.minute, h.second), QLocale::ShortFormat),
                          [this](const ProfileRecord& f, uint32_t line) { return LineText(f, line); }};
    // The writer reorders and marks the window's own records, not a copy, so the function rows
    // have to be rebuilt afterwards even when writing fails.
    int result = WriteHtmlReport(profile_->data, name, detailed, context);
    // The report sorted the function list by self time.
    FillFunctionView();
    return result;
}

int ProfilerRequest(APLTaskRemote& task, const std::string* file_name, int kind) {
    std::unique_ptr<LoadedProfile> loaded = LoadProfile(task);
    int result = NO_WINDOW;
    // The block works on this function's locals by reference and sets the result returned below,
    // so it relies on RunOnGuiThread returning only after the block has run.
    RunOnGuiThread([&] {
        if (!loaded) {
            FatalError("Can't create profiler window", FATAL_CONTINUE);
            return;
        }
        if (!task.shell || !task.shell->sessionWindow) return;
        auto* window = new TAPLProfilerWin(task.shell->sessionWindow);
        window->shell = task.shell;
        // The shell is captured by value because the opener stays with the window after this
        // request, and its reference to the task, have ended.
        window->Controller()->SetEditorOpener([shell = task.shell](const QString& name, int line) {
            ShellController(shell).EditName(name, EDIT_FUNCTION, line);
        });
        window->ShowProfile(std::move(loaded));
        if (file_name) {
            result = window->SaveHtmlReport(*file_name, kind);
            // With a file name the window only serves to produce the report: it is never added to
            // the shell or shown, and is deleted once the event loop runs again.
            window->deleteLater();
            return;
        }
        task.shell->AddWindow(window);
        ShowWithoutFocus(window);
        result = 0;
    });
    return result;
}

}  // namespace kovawin
