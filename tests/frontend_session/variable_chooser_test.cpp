// The display and chart selectors' controller, without their windows: the
// names it asks the worker for, the order it lists them in, when OK may
// open them and where the first window goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

#include <vector>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/variable_chooser_controller.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_variable_chooser_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A workspace of a few items: a name, its class and whether it charts.
struct Item {
    const char* name;
    int item_class;
    bool chartable;
};

class ItemsTask : public QuietTask {
public:
    explicit ItemsTask(std::vector<Item> items) : items(std::move(items)) {}
    int get_symbol_count() override { return int(items.size()); }
    void reset_iteration() override { next = 0; }
    uint32_t next_item() override { return next < items.size() ? uint32_t(++next) : 0; }
    std::string get_item_name(uint32_t item) override { return AplOfUnicode(items[item - 1].name); }
    int get_item_class(uint32_t item) override { return items[item - 1].item_class; }
    bool can_chart_item(uint32_t item) override { return items[item - 1].chartable; }
    void nop() override { ++nops; }

    std::vector<Item> items;
    size_t next = 0;
    int nops = 0;
};

QStringList Listed(const VariableChooserController& controller) {
    QStringList names;
    for (int row = 0; row < controller.Model()->rowCount(); ++row)
        names << controller.Model()->index(row, 0).data().toString();
    return names;
}

// Runs the worker's errands and waits for their answers.
void Gathered(ItemsTask& task, const VariableChooserController& controller) {
    while (task.RunErrand()) {
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.NamesArrived(); }));
}

const std::vector<Item> WORKSPACE = {
    {"ZED", 3, true}, {"F", 1, false}, {"abc", 3, false}, {"Abc", 3 | 0x80, true}, {"M", 3, true}, {"G", 16, false}};

}  // namespace

// Each kind lists its own names, sorted by name with case (capitals
// first), whatever the interpreter's order; the chart's walk ends with an
// empty exchange.
TEST(VariableChooser, ListsTheVariablesOfItsKindSorted) {
    application();
    struct Case {
        ChosenVariables kind;
        QStringList listed;
        int nops;
    } cases[] = {{CHOOSE_DISPLAYABLE, {"Abc", "M", "ZED", "abc"}, 0}, {CHOOSE_CHARTABLE, {"Abc", "M", "ZED"}, 1}};
    for (const Case& c : cases) {
        ItemsTask task(WORKSPACE);
        VariableChooserController controller(&task, c.kind);
        EXPECT_FALSE(controller.NamesArrived());
        Gathered(task, controller);
        EXPECT_EQ(Listed(controller), c.listed) << c.kind;
        EXPECT_EQ(task.nops, c.nops) << c.kind;
    }
}

// OK waits for a selection; the selection opens in the list's order,
// whatever order it was chosen in.
TEST(VariableChooser, OpensTheSelectionInTheListsOrder) {
    application();
    ItemsTask task(WORKSPACE);
    VariableChooserController controller(&task, CHOOSE_DISPLAYABLE);
    Gathered(task, controller);
    QItemSelectionModel selection(controller.Model());
    EXPECT_FALSE(VariableChooserController::CanOpen(selection));
    EXPECT_TRUE(controller.SelectedNames(selection).isEmpty());
    for (int row : {3, 0, 2}) selection.select(controller.Model()->index(row, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(VariableChooserController::CanOpen(selection));
    EXPECT_EQ(controller.SelectedNames(selection), (QStringList{"Abc", "ZED", "abc"}));
}

// The first window takes the default window position when there is one;
// a frame outside the work area or within a step of its right or bottom
// edge moves to the area's edge.
TEST(VariableChooser, PlacesTheFirstWindow) {
    PreferenceRecord preferences;
    EXPECT_FALSE(VariableChooserController::FirstFrame(preferences).isValid());
    preferences.watch_win_default_x = 40;
    preferences.watch_win_default_y = 50;
    preferences.watch_win_default_w = 300;
    preferences.watch_win_default_h = 200;
    EXPECT_EQ(VariableChooserController::FirstFrame(preferences), QRect(40, 50, 300, 200));

    const QRect area(10, 20, 1000, 800);  // right 1009, bottom 819
    struct Case {
        QPoint at, placed;
    } cases[] = {{{40, 50}, {40, 50}},   {{5, 50}, {10, 50}},    {{40, 15}, {40, 20}},
                 {{993, 803}, {993, 803}}, {{994, 804}, {10, 20}}, {{2000, 50}, {10, 50}}};
    for (const Case& c : cases)
        EXPECT_EQ(CascadeFrameInArea(QRect(c.at, QSize(300, 200)), area).topLeft(), c.placed)
            << c.at.x() << "," << c.at.y();
}
