// The breakpoints dialog's controller, without its window: the rows it
// gathers, the clears it holds back until OK, the buttons it allows, and
// the offer to fix changed editors before the rows are shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringListModel>
#include <QTest>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/breakpoints_controller.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_breakpoints_controller_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A defined name of the workspace: its class, flags, stopped lines and
// text (lines ended by CR).  The interpreter answers names and texts in
// its character code and takes names as host text.
struct Function {
    const char* name;
    int item_class;
    int flags;
    std::vector<int32_t> stops;
    const char* text;
};

class StopsTask : public QuietTask {
public:
    explicit StopsTask(std::vector<Function> functions) : functions(std::move(functions)) {}
    NameCount count_names(int) override { return {int(functions.size()), WIDTH}; }
    std::string get_text_block(int, int, int) override {
        std::string block;
        for (const Function& f : functions) block += (AplOfUnicode(f.name) + std::string(WIDTH, ' ')).substr(0, WIDTH);
        return block;
    }
    uint32_t find_name(const char* name) override {
        for (size_t i = 0; i < functions.size(); ++i)
            if (functions[i].name == std::string(name)) return uint32_t(i + 1);
        return 0;
    }
    int get_item_class(uint32_t item) override { return functions[item - 1].item_class; }
    int get_item_flags(uint32_t item) override { return functions[item - 1].flags; }
    TaskResult<std::vector<int32_t>> get_stop_lines(const char* name, int) override {
        return {0, functions[find_name(name) - 1].stops};
    }
    DefinitionText lookup_name(const char* name, bool) override {
        return {0, AplOfUnicode(functions[find_name(name) - 1].text), 0, 0};
    }
    int set_stop_line(const char* name, int line, bool on) override {
        if (!on) cleared.emplace_back(name, line);
        return 0;
    }

    static constexpr int WIDTH = 6;
    std::vector<Function> functions;
    std::vector<std::pair<std::string, int>> cleared;
};

const std::vector<Function> WORKSPACE = {
    {"F", 1, 0, {2, 0}, "F\rA←1\rB←2"},
    {"LOCKED", 1, 0x80, {1}, "LOCKED\rX"},
    {"V", 3, 0, {1}, "V"},
    {"G", 2, 0, {}, "A G B\rC"},
    {"OP", 11, 0, {1}, "(F OP)B\rF B"},
};

class BreakpointsControl : public ::testing::Test {
public:
    void SetUp() override {
        application();
        shell = new ::APLShell(&task);
        shell->Link();
    }
    void TearDown() override {
        shell->Unlink();
        delete shell;
    }
    // Runs the worker's errands until the rows are shown.
    void Arrive(BreakpointsController& controller) {
        controller.Gather();
        while (!controller.RowsArrived()) {
            while (task.RunErrand()) {
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return controller.RowsArrived() || task.RunErrand(); }));
        }
    }
    QStringList Shown(const BreakpointsController& controller) { return controller.Model()->stringList(); }

    StopsTask task{WORKSPACE};
    ::APLShell* shell = nullptr;
};

}  // namespace

// The rows: every stopped line of the unlocked functions and operators, in
// line order, each with its line's text; a locked function and a variable
// list nothing.
TEST_F(BreakpointsControl, GathersTheStoppedLinesOfUnlockedDefinitions) {
    BreakpointsController controller(shell);
    Arrive(controller);
    EXPECT_EQ(Shown(controller), (QStringList{BreakpointRowText("F", 0, "F"), BreakpointRowText("F", 2, "B←2"),
                                              BreakpointRowText("OP", 1, "F B")}));
    EXPECT_TRUE(controller.CanClearAll());
    EXPECT_FALSE(BreakpointsController::CanClear(false));
    EXPECT_TRUE(BreakpointsController::CanClear(true));
}

// Clear holds back the selected rows (last first), Clear All the rest in
// order; nothing reaches the interpreter before OK, which clears them in
// the order held back and says of each.
TEST_F(BreakpointsControl, ClearsAreHeldBackUntilApplied) {
    BreakpointsController controller(shell);
    Arrive(controller);
    controller.Clear([](int row) { return row == 0 || row == 2; });
    EXPECT_EQ(Shown(controller), QStringList{BreakpointRowText("F", 2, "B←2")});
    controller.ClearAll();
    EXPECT_TRUE(Shown(controller).isEmpty());
    EXPECT_FALSE(controller.CanClearAll());
    while (task.RunErrand()) {
    }
    EXPECT_TRUE(task.cleared.empty());

    std::vector<std::pair<QString, int>> told;
    QObject::connect(&controller, &BreakpointsController::Cleared,
                     [&told](const QString& name, int line) { told.emplace_back(name, line); });
    EXPECT_TRUE(controller.ApplyClears());
    while (task.RunErrand()) {
    }
    using Cleared = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(task.cleared, (Cleared{{"OP", 1}, {"F", 0}, {"F", 2}}));
    EXPECT_EQ(told, (std::vector<std::pair<QString, int>>{{"OP", 1}, {"F", 0}, {"F", 2}}));
    EXPECT_TRUE(controller.HeldBack().empty());
}

// A held-back row without a name stops OK there: the rows before it are
// cleared, it and the rest stay held back.
TEST_F(BreakpointsControl, ARowWithoutANameStopsTheClears) {
    BreakpointsController controller(shell);
    controller.SetRows({{AplOfUnicode("F"), 0, "F[0]"}, {"", 1, "[1]"}, {AplOfUnicode("OP"), 1, "OP[1]"}});
    controller.ClearAll();
    EXPECT_FALSE(controller.ApplyClears());
    while (task.RunErrand()) {
    }
    EXPECT_EQ(task.cleared, (std::vector<std::pair<std::string, int>>{{"F", 0}}));
    ASSERT_EQ(controller.HeldBack().size(), 2u);
    EXPECT_EQ(controller.HeldBack()[0].name, "");
}

// The first rows to arrive are offered for fixing once: when the window
// fixes one, the rows are gathered again and shown from that gathering;
// when it fixes none, they are shown at once.
TEST_F(BreakpointsControl, ChangedEditorsAreOfferedOnceBeforeTheRowsShow) {
    for (bool fixes : {false, true}) {
        BreakpointsController controller(shell);
        int offers = 0;
        controller.fixModified = [&](const std::vector<BreakpointRow>& found) {
            ++offers;
            EXPECT_EQ(found.size(), 3u);
            if (fixes) task.functions[0].stops = {1};
            return fixes;
        };
        Arrive(controller);
        EXPECT_EQ(offers, 1) << fixes;
        EXPECT_EQ(Shown(controller).value(0), fixes ? BreakpointRowText("F", 1, "A←1") : BreakpointRowText("F", 0, "F"));
        task.functions[0].stops = {2, 0};
    }
}
