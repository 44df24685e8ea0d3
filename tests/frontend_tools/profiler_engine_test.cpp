// The profiler window bound to a real engine: a small recursive workspace
// profiled with ⎕PROFILE, the window opened by ⎕PROFILE 'show', its lists,
// its call tree and its charts; the report written by ⎕PROFILE 'save'.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "frontend/app/app_texts.h"
#include "frontend/app/main_form.h"
#include "frontend/graphics/chart.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/tools/profile_line_model.h"
#include "frontend/tools/profile_tree_model.h"
#include "frontend/tools/profilersetupdialog.h"
#include "frontend/tools/profilerwin.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/scratch_file.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

// The upper limit of a wait, in milliseconds. A wait ends as soon as its condition holds, so a
// high value costs time only when a test fails.
constexpr int WAIT_MS = 20000;

// Gives each test a session window on an engine, with the functions F, G and MAIN defined in it. A
// test profiles MAIN through Profile() or starts profiling by itself, then finds the resulting
// windows with Windows(). Typed lines alternate with WaitForPrompt(), so that one line is finished
// before the next is entered.
class ProfilerSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
        // The report is a file; the engine, not started by the front end,
        // has it written only because the user allows it.
        Prefs.values.allow_remote_host_access = 1;
        // Counts expected further down rest on these functions: F has three lines, G one and MAIN
        // three, seven together. F 6 calls itself down to F 1, which makes six calls, five of them
        // from F. The argument 200000 is what makes G the slowest.
        for (const char* line : {"⎕FX 'R←F N' 'R←N' '→(N≤1)/0' 'R←N+F N-1'", "⎕FX 'R←G N' 'R←+/⍳N'",
                                 "⎕FX 'R←MAIN' 'R←F 6' 'R←R+G 200000' 'R←R+G 10'"}) {
            session.Type(line);
            ASSERT_TRUE(WaitForPrompt()) << line;
        }
    }
    // Profiling is still on when this returns, which the test of the session's label relies on.
    void Profile() {
        for (const char* line : {"⎕PROFILE 'on'", "MAIN"}) {
            session.Type(line);
            ASSERT_TRUE(WaitForPrompt()) << line;
        }
    }
    void TearDown() override {
        // The preference outlives the fixture, so it is put back for the tests that follow.
        // Closing a window may only queue its deletion; sending the deferred deletes here destroys
        // such windows while the session member still exists.
        Prefs.values.allow_remote_host_access = 0;
        for (TAPLProfilerWin* w : Windows()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // Hidden windows are passed over, so a profiler window that exists but was not shown leaves
    // the result empty, as the test of 'save' expects.
    std::vector<TAPLProfilerWin*> Windows() const {
        std::vector<TAPLProfilerWin*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TAPLProfilerWin*>(w); p && p->isVisible()) found.push_back(p);
        return found;
    }
    QString Cell(QAbstractItemModel* m, int row, int column) const { return m->index(row, column).data().toString(); }

    EngineWindow session;
};

}  // namespace

TEST_F(ProfilerSession, ShowsTheProfileSortedBySelfTime) {
    Profile();
    session.Type("⎕PROFILE 'show'");
    ASSERT_TRUE(WaitForPrompt());
    // The prompt can return before the window is on the screen, so the window gets a wait of its
    // own.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Windows().empty(); }, WAIT_MS));
    TAPLProfilerWin* w = Windows().front();
    EXPECT_EQ(w->windowTitle(), "Kova Performance Profile 1: CLEAR WS");

    // By Line: every line of the three functions, by self time, descending.
    QAbstractItemModel* lines = w->LineModel;
    ASSERT_EQ(lines->rowCount(), 3 + 1 + 3);
    const ProfileData* data = w->Data();
    ASSERT_NE(data, nullptr);
    // Neighbours are compared by their recorded times, because the cells hold formatted text. The
    // times differ from run to run, so the order is checked and not the values.
    for (int r = 1; r < lines->rowCount(); ++r)
        EXPECT_GE(data->lines[size_t(r - 1)].Times()[PT_SELF], data->lines[size_t(r)].Times()[PT_SELF]);
    EXPECT_EQ(Cell(lines, 0, 0), "G[1]") << "the sum of 200000 numbers takes the most time";
    EXPECT_EQ(Cell(lines, 0, 1), "R←+/⍳N");
    EXPECT_TRUE(Cell(lines, 0, 3).contains('%'));
    EXPECT_EQ(w->LineSortColumn(), 3);
    EXPECT_EQ(w->LineSortDirection(), SORT_DESCENDING);
    // The heading toggles; the Text heading changes nothing.
    w->LineView->header()->sectionClicked(3);
    EXPECT_EQ(w->LineSortDirection(), SORT_ASCENDING);
    EXPECT_NE(Cell(lines, 0, 0), "G[1]");
    w->LineView->header()->sectionClicked(1);
    EXPECT_EQ(w->LineSortColumn(), 3);
    w->LineView->header()->sectionClicked(0);
    EXPECT_EQ(Cell(lines, 0, 0), "F[1]") << "by name, ascending, lines in order";
    EXPECT_EQ(Cell(lines, 1, 0), "F[2]");
    if (const char* picture = std::getenv("KOVA_PROFILER_LINES_PICTURE")) w->grab().save(picture);

    // By Function: one row per function; F was called 6 times, 5 by itself.
    QAbstractItemModel* functions = w->FunctionModel;
    ASSERT_EQ(functions->rowCount(), 3);
    EXPECT_EQ(Cell(functions, 0, 0), "G");
    int f_row = -1;
    // F and MAIN may come in either order by time, so F's row is looked up by name.
    for (int r = 0; r < 3; ++r)
        if (Cell(functions, r, 0) == "F") f_row = r;
    ASSERT_GE(f_row, 0);
    EXPECT_EQ(Cell(functions, f_row, 2), "6");
    const QModelIndex f = functions->index(f_row, 0);
    ASSERT_EQ(functions->rowCount(f), 3 + 2) << "three lines, Called by and Calls";
    EXPECT_EQ(functions->index(3, 0, f).data().toString(), "Called by");
    EXPECT_EQ(functions->index(4, 0, f).data().toString(), "Calls");
    QStringList callers;
    const QModelIndex called_by = functions->index(3, 0, f);
    // Each caller's name is joined to its Count cell, which gives the calls from that caller out
    // of the total: 5 of F's 6 calls come from F and 1 from MAIN. Sorting the strings makes the
    // comparison independent of the row order.
    for (int c = 0; c < functions->rowCount(called_by); ++c)
        callers << functions->index(c, 0, called_by).data().toString() + " " +
                       functions->index(c, 2, called_by).data().toString();
    callers.sort();
    EXPECT_EQ(callers, QStringList({"F 5/6", "MAIN 1/6"}));
    // Expansion is kept across a re-sort.
    w->FunctionView->expand(f);
    w->FunctionView->header()->sectionClicked(0);
    // Sorting by name brings F to row 0, so its index is fetched again. The expansion has to
    // follow the function, not the row number.
    ASSERT_EQ(Cell(functions, 0, 0), "F");
    EXPECT_TRUE(w->FunctionView->isExpanded(functions->index(0, 0)));

    // The call tree: MAIN at the top (no row for the session level); its
    // level holds G, F and MAIN's own row.
    QAbstractItemModel* tree = w->TimeModel;
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_TRUE(Cell(tree, 0, 0).endsWith(" MAIN and children")) << Cell(tree, 0, 0).toStdString();
    // A level gets its real rows when it is expanded, so this has to come before the rows below
    // MAIN are counted.
    w->TimeView->expand(tree->index(0, 0));
    const QModelIndex main = tree->index(0, 0);
    // The texts begin with figures that change from run to run, which is why the checks look at
    // how they end.
    auto text = [tree](const QModelIndex& parent, int row) { return tree->index(row, 0, parent).data().toString(); };
    ASSERT_EQ(tree->rowCount(main), 3) << "F, G (called twice: one node) and MAIN itself";
    bool own = false;
    for (int c = 0; c < tree->rowCount(main); ++c) own = own || text(main, c).endsWith(" MAIN itself");
    EXPECT_TRUE(own);
    EXPECT_TRUE(text(main, 0).endsWith(" G and children"));
    // Line rows of G's own row, padded, with the line's text.
    const QModelIndex g = tree->index(0, 0, main);
    w->TimeView->expand(g);
    QModelIndex g_itself;
    for (int c = 0; c < tree->rowCount(g); ++c)
        if (text(g, c).endsWith(" G itself")) g_itself = tree->index(c, 0, g);
    ASSERT_TRUE(g_itself.isValid());
    w->TimeView->expand(g_itself);
    ASSERT_EQ(tree->rowCount(g_itself), 1);
    EXPECT_TRUE(text(g_itself, 0).endsWith(" G[1] : R←+/⍳N")) << text(g_itself, 0).toStdString();
    // The row shows G[1], counted from 1, while the target's line is counted from 0.
    TAPLProfilerWin::Target target = w->TargetOf(tree->index(0, 0, g_itself));
    EXPECT_EQ(target.record->name, "G");
    EXPECT_EQ(target.line, 0u);
    // KOVA_PROFILER_PAGE_PICTURE holds %1 for the page's number.
    if (const char* picture = std::getenv("KOVA_PROFILER_PAGE_PICTURE"))
        for (int page : {1, 2}) {
            w->PageControl1->setCurrentIndex(page);
            w->grab().save(QString(picture).arg(page));
        }

    // The charts: slices of 5% and more.
    ASSERT_NE(w->FunctionChart, nullptr);
    EXPECT_EQ(w->FunctionChart->chart_type, CHART_PIE);
    ASSERT_FALSE(w->FunctionChart->Series().empty());
    EXPECT_EQ(w->FunctionChart->Series().front()->name, "G");
    double sum = 0;
    for (const auto& s : w->FunctionChart->Series()) sum += s->y.at(0);
    EXPECT_NEAR(sum, 100.0, 0.1);
    // Their labels are drawn in the APL font.
    for (MChart* chart : {w->LineChart, w->FunctionChart}) {
        ASSERT_NE(chart, nullptr);
        // The fonts are held by unique_ptr, which cannot be copied, so the loop runs over their
        // addresses.
        for (const std::unique_ptr<DrawFont>* font : {&chart->legend_font, &chart->axis_font}) {
            ASSERT_NE(*font, nullptr);
            EXPECT_EQ((*font)->name, APL_FONT_FAMILY);
        }
    }

    // Narrowed below what the columns need: short titles in both lists and
    // no column under its minimum; the Name column as wide as its names.
    w->PageControl1->setCurrentIndex(0);
    // The seven columns after Name need 590 at their minimums (50, 70, 130, 130, 70, 70 and 70),
    // more than this width. Events are processed next so that the new size reaches the lists
    // before FitColumns uses it.
    w->resize(500, w->height());
    QCoreApplication::processEvents();
    w->FitColumns();
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(w->LineModel), static_cast<QAbstractItemModel*>(w->FunctionModel)}) {
        EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), "Av. Self");
        EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), "Max");
        EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), "Min");
    }
    // (A shown list stretches its last column to its edge.)
    for (int i = 1; i < PROFILE_COLUMN_COUNT; ++i) {
        EXPECT_GE(w->LineView->columnWidth(i), PROFILE_COLUMNS[i].minimum) << i;
        if (i < PROFILE_COLUMN_COUNT - 1) {
            EXPECT_EQ(w->FunctionView->columnWidth(i), w->LineView->columnWidth(i)) << i;
        }
    }
    int widest = 0;
    for (int r = 0; r < lines->rowCount(); ++r)
        widest = std::max(widest, QFontMetrics(w->LineView->font()).horizontalAdvance(Cell(lines, r, 0)));
    // A Name column brought down to its minimum is its widest name, measured in the list's own
    // font, plus 80.
    EXPECT_EQ(w->LineView->columnWidth(0), widest + 80);
}

TEST_F(ProfilerSession, SavesTheReportOrRefusesABadKind) {
    Profile();
    ScratchFile report("engine_profile.html");
    const std::string& path = report.path;
    // Removes what an earlier run may have left, so that the text read below comes from this save.
    std::remove(path.c_str());
    session.Type("⎕PROFILE 'save' '" + path + "' 1");
    ASSERT_TRUE(WaitForPrompt());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<H1>Kova Performance Profile 1: CLEAR WS</H1>\r\n"), std::string::npos);
    EXPECT_NE(text.str().find("<P>Report type: Detailed</P>\r\n"), std::string::npos);
    EXPECT_NE(text.str().find("<CODE>R&#8592;+/&#9075;N</CODE>"), std::string::npos) << "APL characters as references";
    ScratchFile refused("bad_kind.html");
    const std::string& bad = refused.path;
    std::remove(bad.c_str());
    // The last argument is the kind of report: 1 above gave the detailed one, while 7 is refused
    // with an error in the session and leaves no file behind.
    session.Type("⎕PROFILE 'save' '" + bad + "' 7");
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_TRUE(session.window->Contents->toPlainText().contains("DOMAIN ERROR"));
    EXPECT_FALSE(std::ifstream(bad).good()) << "no file";
    EXPECT_TRUE(Windows().empty()) << "the report's window is not shown";
}

// Clocks the engine lacks cannot be chosen; the current clock is checked.
TEST(ProfilerSetupDialog, DisablesMissingClocks) {
    offscreen_application();
    ProfileTotals totals;
    totals.selected_clock = 2;
    // Clocks 0 and 1 keep their default pair, which is how the dialog knows that the engine lacks
    // them; their buttons are the two disabled below.
    for (int c = 2; c < PROFILE_CLOCK_COUNT; ++c) totals.pairs[size_t(c)] = {100, 1};
    TAPLProfilerSetupDlg dialog(nullptr, totals);
    EXPECT_FALSE(dialog.RadioProcessCPUCycles->isEnabled());
    EXPECT_FALSE(dialog.RadioThreadCPUCycles->isEnabled());
    EXPECT_TRUE(dialog.RadioProcessTime->isChecked());
    EXPECT_EQ(dialog.ChosenClock(), 2);
    dialog.RadioElapsedTime->setChecked(true);
    EXPECT_EQ(dialog.ChosenClock(), 4);
    totals.selected_clock = 9;
    TAPLProfilerSetupDlg none(nullptr, totals);
    EXPECT_EQ(none.ChosenClock(), 4) << "no button checked: elapsed time";
}

// OK starts profiling; the run that follows opens the profile, whose
// line opens the editor on a double-click.
TEST_F(ProfilerSession, SetupThenARunOpensTheWindow) {
    QTimer press;
    // A timer presses OK, because the dialog may run an event loop of its own and keep the test
    // from going on. It looks for a visible dialog every 20 ms, so it does not matter whether the
    // dialog appears during the call below or in the wait after it.
    QObject::connect(&press, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TAPLProfilerSetupDlg*>(w); d && d->isVisible()) {
                d->RadioElapsedTime->setChecked(true);
                d->OKBtn->click();
            }
    });
    press.start(20);
    ProfileSetupLater(*session.task, session.window);
    ASSERT_TRUE(QTest::qWaitFor([this] { return session.task->profiling_state == 1; }, WAIT_MS));
    press.stop();
    session.Type("MAIN");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Windows().empty(); }, WAIT_MS));
    ASSERT_TRUE(WaitForPrompt());
    TAPLProfilerWin* w = Windows().front();
    EXPECT_EQ(w->windowTitle(), "Kova Performance Profile 1: CLEAR WS");
    EXPECT_EQ(session.task->profiling_state, 2) << "paused, the profile kept";
    EXPECT_EQ(w->LineModel->rowCount(), 7);
    // A double-click on G[1] opens G's editor.
    QModelIndex g;
    // The row is found by its name, as its place depends on the times. The index is taken in
    // column 1, so the double-click falls on the Text cell and must still lead to G.
    for (int r = 0; r < w->LineModel->rowCount(); ++r)
        if (Cell(w->LineModel, r, 0) == "G[1]") g = w->LineModel->index(r, 1);
    ASSERT_TRUE(g.isValid());
    emit w->LineView->doubleClicked(g);
    TAPLEditWin* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<TAPLEditWin*>(top); e && e->isVisible()) editor = e;
            return editor != nullptr;
        },
        WAIT_MS));
    EXPECT_TRUE(editor->Contents->toPlainText().contains("R←+/⍳N"));
    // TearDown closes profiler windows and no others, so the editor is closed here.
    editor->close();
}

// The session's "Profiling On" label shows while the interpreter profiles;
// a profile the setup started that the engine gave up is reported at the
// next prompt, and the label goes.
TEST_F(ProfilerSession, TheSessionShowsProfilingAndReportsAnAbortedProfile) {
    QLabel* label = session.window->LabelProfileOn;
    // isHidden reads the label's own state, so the check does not depend on whether its parents
    // are shown.
    EXPECT_TRUE(label->isHidden());
    Profile();
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), PROFILING_ON_TEXT);
    ScratchFile shot("kova_profiling_on.png");
    session.window->grab().save(QString::fromStdString(shot.path));

    APLTask* task = session.task;
    bool stopped = false;
    // The engine's profiler is stopped and the task's state then set back to started, so the two
    // disagree; the next prompt has to notice this. The errand runs when the task gets to it,
    // hence the wait for the flag, and the flag has to stay alive until then.
    task->PostErrand([task, &stopped] {
        task->control_profiler(PROFILE_ACTION_STOP, 0);
        task->profiling_state = PROFILE_ACTION_START;
        stopped = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, WAIT_MS));
    QString reported;
    QTimer answering;
    // The modal box would hold the test until someone answers it, so a timer does so from within
    // the event loop. The text is taken before done(), after which the box may be gone.
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            reported = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    answering.start(20);
    session.Type("1+1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, WAIT_MS));
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_EQ(reported, PROFILING_ABORTED_TEXT);
    EXPECT_EQ(task->profiling_state, PROFILE_STATUS_ABORTED);
    EXPECT_TRUE(label->isHidden());
}
