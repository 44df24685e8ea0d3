#include "frontend/tools/profilerwin.h"

#include <QDate>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTime>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "frontend/app/main_form.h"
#include "frontend/core/task_remote.h"
#include "frontend/app/unicode_text.h"
#include "frontend/graphics/chart.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/sessionwin.h"
#include "frontend/tools/profile_line_model.h"

namespace kovawin {

namespace {

constexpr int REF_ROLE = Qt::UserRole + 1;     // the row's ProfileRowRef (lists) or record (tree)
constexpr int OWN_ROW_ROLE = Qt::UserRole + 2;  // a call-tree row of the record's own time
constexpr int BAD_KIND = 12;
constexpr int NO_WINDOW = 68;
constexpr double CHART_SHARE = 0.05;
constexpr uint32_t PIE_CLEARED_STYLE = 0x0A;
constexpr uint32_t PIE_LABEL_STYLE = 0x180;
constexpr int SELF_COLUMN = 3;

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

// The columns' titles (the line model has its own), widths and headings.
void set_columns(QStandardItemModel* model, QTreeView* view) {
    if (model) {
        QStringList titles;
        for (const ProfileColumn& c : PROFILE_COLUMNS) titles << c.title;
        model->setHorizontalHeaderLabels(titles);
        for (int i = PROFILE_FIRST_NUMBER_COLUMN; i < PROFILE_COLUMN_COUNT; ++i)
            model->horizontalHeaderItem(i)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int i = 0; i < PROFILE_COLUMN_COUNT; ++i) view->setColumnWidth(i, PROFILE_COLUMNS[i].width);
    view->header()->setSectionsClickable(true);
    view->header()->setSortIndicatorShown(true);
    view->header()->setSortIndicator(-1, Qt::DescendingOrder);
}

// The heading's triangle points down for a descending sort: the header
// draws its down triangle for Qt's ascending order.
Qt::SortOrder indicator_order(int direction) { return direction < 0 ? Qt::AscendingOrder : Qt::DescendingOrder; }

QStandardItem* plain(const QString& text, bool right = false) {
    auto* item = new QStandardItem(text);
    if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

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
    FunctionModel = new QStandardItemModel(this);
    TimeModel = new QStandardItemModel(this);
    LineView = make_list(PageControl1, LineModel, false);
    FunctionView = make_list(PageControl1, FunctionModel, true);
    TimeView = make_list(PageControl1, TimeModel, true);
    TimeView->setHeaderHidden(true);
    TimeView->setIndentation(19);
    set_columns(nullptr, LineView);
    set_columns(FunctionModel, FunctionView);
    PageControl1->addTab(LineView, "By Line");
    PageControl1->addTab(FunctionView, "By Function");
    PageControl1->addTab(TimeView, "By Call Chain");
    PageControl1->addTab(new QWidget, "Graph By Line");
    PageControl1->addTab(new QWidget, "Graph By Function");
    for (int i = 3; i < 5; ++i) new QVBoxLayout(PageControl1->widget(i));
    layout->addWidget(PageControl1, 1);
    LabelDesc = new QLabel(central);
    LabelSummary = new QLabel(central);
    layout->addWidget(LabelDesc);
    layout->addWidget(LabelSummary);
    setCentralWidget(central);

    auto* file_menu = new QMenu("&File", this);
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
    SetTitle(QString::asprintf(PROFILE_TITLE, profile_->data.header.number, "%1").arg(profile_->task_name));
    if (profile_->data.root) {
        function_sort_.column = -1;
        FunctionViewColumnClick(SELF_COLUMN);
        line_sort_.column = -1;
        LineViewColumnClick(SELF_COLUMN);
        FillCallTree(nullptr, profile_->data.root, nullptr);
        BuildLineChart();
        BuildFunctionChart();
    }
    UpdateSummary();
}

void TAPLProfilerWin::UpdateSummary() {
    const ProfileHeader& h = profile_->data.header;
    UnitTexts units = DescribeUnits(h);
    std::string summary = units.unit;
    if (h.resolution * h.factor > 1) summary += "  (Sample resolution approximately " + units.resolution + ")    " + units.total;
    else summary += "  " + units.total;
    LabelSummary->setText(QString::fromStdString(summary));
    QString desc;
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

QList<QStandardItem*> TAPLProfilerWin::TimeRow(const QString& name, const QString& text, const ProfileTimes& t,
                                                const void* ref) {
    const TimeScale scale = profile_->data.Scale();
    QList<QStandardItem*> row{plain(name), plain(text)};
    for (int column = PROFILE_FIRST_NUMBER_COLUMN; column < PROFILE_COLUMN_COUNT; ++column)
        row << plain(ProfileTimeCell(scale, t, column), true);
    row[0]->setData(QVariant::fromValue(reinterpret_cast<quintptr>(ref)), REF_ROLE);
    return row;
}

bool TAPLProfilerWin::SortBy(ProfileSort& state, int column) {
    if (column < 0 || column >= PROFILE_COLUMN_COUNT || !profile_) return false;
    return NextProfileSort(state, column, PROFILE_COLUMNS[column].key);
}

void TAPLProfilerWin::LineViewColumnClick(int column) {
    if (!SortBy(line_sort_, column)) {
        LineView->header()->setSortIndicator(line_sort_.column, indicator_order(line_sort_.direction));
        return;
    }
    const ProfileRowRef* selected = LineModel->RefAt(LineView->currentIndex().row());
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
    data.functions = ProfileData::SortEntryList(data.functions, function_sort_.key, function_sort_.direction);
    FillFunctionView();
}

void TAPLProfilerWin::FillFunctionView() {
    FunctionModel->removeRows(0, FunctionModel->rowCount());
    function_refs_.clear();
    auto ref = [this](uint32_t kind, ProfileRecord* entry, ProfileRecord* owner, uint32_t line) {
        function_refs_.push_back(std::make_unique<ProfileRowRef>(ProfileRowRef{kind, entry, owner, line}));
        return function_refs_.back().get();
    };
    for (ProfileRecord* f = profile_->data.functions; f; f = f->link3) {
        QString name = UnicodeOfHost(f->name) + (f->Locked() ? " (locked)" : "");
        QList<QStandardItem*> row = TimeRow(name, {}, f->totals, ref(ROW_FUNCTION, f, nullptr, 0));
        FunctionModel->appendRow(row);
        if (!f->Locked()) AddFunctionDetails(row[0], f);
    }
    FunctionView->header()->setSortIndicator(function_sort_.column, indicator_order(function_sort_.direction));
    RestoreFunctionExpansion();
}

void TAPLProfilerWin::AddFunctionDetails(QStandardItem* row, ProfileRecord* f) {
    auto ref = [this](uint32_t kind, ProfileRecord* entry, ProfileRecord* owner, uint32_t line) {
        function_refs_.push_back(std::make_unique<ProfileRowRef>(ProfileRowRef{kind, entry, owner, line}));
        return function_refs_.back().get();
    };
    const int key = function_sort_.key, direction = function_sort_.direction;
    std::vector<ProfileRowRef> lines = ProfileData::LineRefs(f);
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const ProfileRowRef& a, const ProfileRowRef& b) { return LineRefBefore(a, b, key, direction); });
    for (const ProfileRowRef& l : lines)
        row->appendRow(TimeRow(ProfileLineCaption(*f, l.line), LineText(*f, l.line), l.Times(), ref(ROW_LINE, f, nullptr, l.line)));
    auto group = [&](const char* title, uint32_t heading, uint32_t kind, ProfileRecord*& list) {
        if (!list) return;
        auto* head = plain(title);
        head->setData(QVariant::fromValue(reinterpret_cast<quintptr>(ref(heading, f, nullptr, 0))), REF_ROLE);
        row->appendRow(head);
        list = ProfileData::SortEntryList(list, key, direction);
        for (ProfileRecord* r = list; r; r = r->link3) {
            const ProfileRecord* own = kind == ROW_CALLER ? f : profile_->data.FunctionOf(*r);
            uint64_t all = own ? own->totals[PT_COUNT] : 0;
            auto* name = plain(UnicodeOfHost(r->name));
            name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(ref(kind, r, f, 0))), REF_ROLE);
            head->appendRow({name, plain({}), plain(QString("%1/%2").arg(r->totals[PT_COUNT]).arg(all), true)});
        }
    };
    group("Called by", ROW_CALLED_BY, ROW_CALLER, f->link1);
    group("Calls", ROW_CALLS, ROW_CALLEE, f->link2);
}

void TAPLProfilerWin::RestoreFunctionExpansion() {
    restoring_ = true;
    for (int r = 0; r < FunctionModel->rowCount(); ++r) {
        QStandardItem* row = FunctionModel->item(r, 0);
        auto* ref = reinterpret_cast<const ProfileRowRef*>(row->data(REF_ROLE).value<quintptr>());
        uint8_t view = ref->entry->view;
        if (!(view & VIEW_EXPANDED)) continue;
        FunctionView->expand(row->index());
        for (int c = 0; c < row->rowCount(); ++c) {
            auto* child = reinterpret_cast<const ProfileRowRef*>(row->child(c, 0)->data(REF_ROLE).value<quintptr>());
            if ((child->kind == ROW_CALLED_BY && (view & VIEW_CALLERS)) || (child->kind == ROW_CALLS && (view & VIEW_CALLEES)))
                FunctionView->expand(row->child(c, 0)->index());
        }
    }
    restoring_ = false;
}

void TAPLProfilerWin::FunctionViewExpansion(const QModelIndex& index, bool expanded) {
    if (restoring_) return;
    auto* ref = reinterpret_cast<const ProfileRowRef*>(FunctionModel->itemFromIndex(index.siblingAtColumn(0))->data(REF_ROLE).value<quintptr>());
    if (!ref) return;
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
        QStandardItem* row = FunctionModel->itemFromIndex(index.siblingAtColumn(0));
        restoring_ = true;
        for (int c = 0; c < row->rowCount(); ++c) FunctionView->collapse(row->child(c, 0)->index());
        restoring_ = false;
    }
}

// One level of the call tree; the top level leaves out the immediate-
// execution and system-function levels (their callees stand in their
// place), and a level below a record holds the record's own row where its
// self time ranks among its callees' times.
void TAPLProfilerWin::FillCallTree(QStandardItem* parent_row, ProfileRecord* first, ProfileRecord* parent) {
    const TimeScale scale = profile_->data.Scale();
    auto add = [&](QStandardItem* item) {
        if (parent_row) parent_row->appendRow(item);
        else TimeModel->appendRow(item);
    };
    auto expandable = [&](QStandardItem* item, bool can) {
        if (can) item->appendRow(new QStandardItem);
    };
    bool own_done = false;
    ProfileRecord* p = first;
    for (;;) {
        while (!parent && p && p->Level()) {
            FillCallTree(parent_row, p->link2, nullptr);
            p = p->link3;
        }
        if (parent && !own_done && (!p || parent->totals[PT_SELF] >= p->totals[PT_INCLUSIVE])) {
            QString text = QString::fromStdString(FormatTime(scale, true, true, true, double(parent->totals[PT_SELF]))) + " " +
                           UnicodeOfHost(parent->name) + " itself" + (parent->Locked() ? " (locked)" : "");
            auto* own = new QStandardItem(text);
            own->setData(QVariant::fromValue(reinterpret_cast<quintptr>(parent)), REF_ROLE);
            own->setData(true, OWN_ROW_ROLE);
            expandable(own, !parent->Locked() && !parent->lines.empty());
            add(own);
            own_done = true;
        }
        if (!p) break;
        QString text = QString::fromStdString(FormatTime(scale, true, true, true, double(p->totals[PT_INCLUSIVE]))) + " " +
                       UnicodeOfHost(p->name) + " and children";
        auto* child = new QStandardItem(text);
        child->setData(QVariant::fromValue(reinterpret_cast<quintptr>(p)), REF_ROLE);
        expandable(child, p->link2 || !p->lines.empty());
        add(child);
        p = p->link3;
    }
}

void TAPLProfilerWin::TimeViewExpanded(const QModelIndex& index) {
    QStandardItem* row = TimeModel->itemFromIndex(index);
    auto* record = reinterpret_cast<ProfileRecord*>(row->data(REF_ROLE).value<quintptr>());
    if (!record) return;
    row->removeRows(0, row->rowCount());
    if (!row->data(OWN_ROW_ROLE).toBool()) {
        FillCallTree(row, record->link2, record);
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
        auto* item = new QStandardItem(text);
        item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(record)), REF_ROLE);
        row->appendRow(item);
    }
}

void TAPLProfilerWin::TimeViewCollapsed(const QModelIndex& index) {
    QStandardItem* row = TimeModel->itemFromIndex(index);
    row->removeRows(0, row->rowCount());
    row->appendRow(new QStandardItem);
}

TAPLProfilerWin::Target TAPLProfilerWin::TargetOf(const QModelIndex& index) const {
    Target t;
    if (!index.isValid()) return t;
    if (index.model() == LineModel) {
        if (const ProfileRowRef* ref = LineModel->RefAt(index.row())) t = {ref->entry, ref->line};
        return t;
    }
    const QModelIndex first = index.siblingAtColumn(0);
    quintptr data = first.data(REF_ROLE).value<quintptr>();
    if (!data) return t;
    if (index.model() == TimeModel) {
        t.record = reinterpret_cast<const ProfileRecord*>(data);
        QString text = first.data().toString();
        qsizetype bracket = text.indexOf('[');
        if (bracket >= 0) t.line = uint32_t(std::max(0, text.mid(bracket + 1).section(']', 0, 0).toInt() - 1));
        return t;
    }
    auto* ref = reinterpret_cast<const ProfileRowRef*>(data);
    t.record = ref->entry;
    t.line = ref->kind == ROW_LINE ? ref->line : 0;
    return t;
}

void TAPLProfilerWin::OpenEditorAt(const QModelIndex& index) {
    const Target t = TargetOf(index);
    if (t.record) controller_->OpenEditor(*t.record, t.line);
}

void TAPLProfilerWin::BuildLineChart() {
    const ProfileData& data = profile_->data;
    if (data.lines.empty()) return;
    auto* chart = new MChart(PageControl1->widget(3));
    chart->title = "By Line";
    chart->subtitle = "Percentage time spent, excluding children";
    chart->chart_type = CHART_PIE;
    chart->style = (chart->style & ~PIE_CLEARED_STYLE) | PIE_LABEL_STYLE;
    chart->background = CHART_TRANSPARENT;
    auto slice = [&](const std::string& name, uint64_t self) {
        auto* s = new MChartSeries;
        s->name = name;
        double p = ProfilePercentage(data.header, self);
        s->y = {std::floor((p + 0.005) * 100) * 0.01};
        chart->AddSeries(s);
    };
    uint64_t other = 0;
    for (const ProfileRowRef& l : data.lines) {
        uint64_t self = l.Times()[PT_SELF];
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
    auto* chart = new MChart(PageControl1->widget(4));
    chart->title = "By Function";
    chart->subtitle = "Percentage time spent, excluding children";
    chart->chart_type = CHART_PIE;
    chart->style = (chart->style & ~PIE_CLEARED_STYLE) | PIE_LABEL_STYLE;
    chart->background = CHART_TRANSPARENT;
    uint64_t other = 0;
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
    int result = WriteHtmlReport(profile_->data, name, detailed, context);
    // The report sorted the function list by self time.
    FillFunctionView();
    return result;
}

int ProfilerRequest(APLTaskRemote& task, const std::string* file_name, int kind) {
    std::unique_ptr<LoadedProfile> loaded = LoadProfile(task);
    int result = NO_WINDOW;
    RunOnGuiThread([&] {
        if (!loaded) {
            FatalError("Can't create profiler window", FATAL_CONTINUE);
            return;
        }
        if (!task.shell || !task.shell->sessionWindow) return;
        auto* window = new TAPLProfilerWin(task.shell->sessionWindow);
        window->shell = task.shell;
        window->Controller()->SetShell(task.shell);
        window->ShowProfile(std::move(loaded));
        if (file_name) {
            result = window->SaveHtmlReport(*file_name, kind);
            window->deleteLater();
            return;
        }
        task.shell->AddWindow(window);
        window->show();
        result = 0;
    });
    return result;
}

}  // namespace kovawin
