// The workspace explorer's controller, without its window: one gathering
// at a time however many refreshes are asked, and the pane's descriptions
// the worker makes from the interpreter's answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "frontend/app/unicode_text.h"
#include "frontend/session/explorer_controller.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_explorer_controller_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// One variable V and an external function X; every value is described
// alike and a member's default value is there when `has_default` says.
class WorkspaceTask : public QuietTask {
public:
    int get_symbol_count() override { return 2; }
    void reset_iteration() override {
        next = 0;
        ++walks;
    }
    uint32_t next_item() override { return next < 2 ? ++next : 0; }
    std::string get_item_name(uint32_t item) override { return AplOfUnicode(item == 1 ? "V" : "X"); }
    int get_item_class(uint32_t item) override { return item == 1 ? 3 : 1; }
    int get_item_flags(uint32_t item) override { return item == 2 ? 0x20 : 0; }
    std::optional<std::string> get_item_text(uint32_t) override { return std::string("libm.so|cos"); }
    std::optional<ValueDescription> describe_value(const char*, bool) override {
        return ValueDescription{"Numeric vector", "1 2 3", "[3]"};
    }
    std::optional<MemberValue> get_member_value(const char*, const char*) override {
        if (!has_default) return std::nullopt;
        MemberValue value;
        value.value = {1};
        return value;
    }
    DefinitionText lookup_name(const char*, bool) override {
        return {0, AplOfUnicode("R←COS X ⍝ the cosine"), 0, 0};
    }

    uint32_t next = 0;
    int walks = 0;
    bool has_default = true;
};

}  // namespace

// Refreshes asked while a gathering is out cost one more gathering, not
// one each.
TEST(ExplorerControl, ABurstOfRefreshesCostsTwoGatherings) {
    application();
    WorkspaceTask task;
    ExplorerController controller(&task);
    std::vector<std::vector<ExplorerItem>> gathered;
    QObject::connect(&controller, &ExplorerController::ItemsGathered,
                     [&](const std::vector<ExplorerItem>& items) { gathered.push_back(items); });
    for (int i = 0; i < 3; ++i) controller.Refresh();
    EXPECT_TRUE(controller.Refreshing());
    // The worker's errands and their answers, until none is left.
    for (int turn = 0; turn < 100 && controller.Refreshing(); ++turn) {
        while (task.RunErrand()) {
        }
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(controller.Refreshing());
    EXPECT_FALSE(task.RunErrand());
    ASSERT_EQ(gathered.size(), 2u);
    EXPECT_EQ(task.walks, 2);
    ASSERT_EQ(gathered[1].size(), 2u);
    EXPECT_EQ(gathered[1][0].name, "V");
    EXPECT_EQ(gathered[1][0].category, CATEGORY_VARIABLES);
    EXPECT_EQ(gathered[1][1].category, CATEGORY_EXTERNAL_FUNCTIONS);
}

// The pane's descriptions by category and by member group.
TEST(ExplorerControl, ThePaneDescribesItemsAndMembers) {
    WorkspaceTask task;
    struct Case {
        PaneText pane;
        const char* status;
        const char* heading;
        const char* body;
        bool shown;
    } cases[] = {
        {PaneFor(task, CATEGORY_VARIABLES, 3, 1, "V"), "Variable", "V: Numeric vector", "[3]\n1 2 3", true},
        {PaneFor(task, CATEGORY_EXTERNAL_FUNCTIONS, 1, 2, "X"), "External fn", "X", "libm.so|cos", true},
        {PaneFor(task, CATEGORY_FUNCTIONS_LOCKED, 2, 5, "L"), "Locked fn/op", "L: Locked dyadic function", "", true},
        {PaneFor(task, CATEGORY_OPERATORS_LOCKED, 13, 0, "L"), "", "", "", false},
        {PaneFor(task, CATEGORY_GROUPS, 8, 5, "G"), "", "", "", false},
        {MemberPaneFor(task, MEMBER_GROUP_EXTERNAL_METHODS, "C", "COS"), "External fn", "COS", " the cosine", true},
        {MemberPaneFor(task, MEMBER_GROUP_PROPERTIES, "C", "P"), "Variable", "P: Numeric vector", "[3]\n1 2 3", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pane.status, c.status) << c.heading;
        EXPECT_EQ(c.pane.heading, QString::fromUtf8(c.heading));
        EXPECT_EQ(c.pane.body, QString::fromUtf8(c.body)) << c.heading;
        EXPECT_EQ(c.pane.shown, c.shown) << c.heading;
    }
    task.has_default = false;
    PaneText none = MemberPaneFor(task, MEMBER_GROUP_PROPERTIES, "C", "P");
    EXPECT_EQ(none.heading, "P: ");
    EXPECT_EQ(none.body, NO_DEFAULT_VALUE);
}
