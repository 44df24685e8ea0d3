// The properties window's description, without the window: what each kind
// of name is described as from the worker's answers, and the question
// asked of the worker only when there is a task and a name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "frontend/session/properties_controller.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_properties_controller_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Item 1 is a local name, item 2 an external function, item 3 a locked
// one; every variable is a 2 by 3 numeric matrix.
class NamesTask : public QuietTask {
public:
    int get_item_class(uint32_t item) override { return item == 1 ? 0x80 | 3 : 1; }
    int get_item_flags(uint32_t item) override { return item == 2 ? 0x20 : item == 3 ? 0x80 : 0; }
    std::optional<std::string> get_item_text(uint32_t) override { return std::string("libm.so|cos"); }
    std::optional<ValueDescription> describe_value(const char*, bool) override {
        return ValueDescription{"Numeric matrix", "1 2 3", " [2 3]"};
    }
};

}  // namespace

TEST(PropertiesDescription, EachKindOfNameIsDescribed) {
    struct Case {
        const char* name;
        uint32_t item;
        int name_class;
        const char* text;
    } cases[] = {
        {"V", 0, 3, "V Variable: Numeric matrix\n1 2 3 [2 3]"},
        {"L", 1, 3, "L Local variable: Numeric matrix\n1 2 3 [2 3]"},
        {"C.P", 0, 3, "C.P Property: Numeric matrix\n1 2 3 [2 3]"},
        {"LAB", 0, 4, "LAB Label: Numeric matrix\n1 2 3 [2 3]"},
        {"EXT", 2, 1, "EXT External Monadic function\nlibm.so|cos"},
        {"LOCK", 3, 13, "LOCK Locked Dyadic operator"},
        {"F", 0, 2, "F  Dyadic function"},
        {"SV", 0, 7, "SV Shared variable"},
        {"GRP", 0, 8, "GRP Group"},
        {"D", 0, 10, "D Derived function"},
        {"U", 0, 15, "U Undefined"},
        {"LU", 1, 15, "LU Undefined local name"},
        {"Q", 0, 99, "Q Unknown type"},
    };
    NamesTask task;
    for (const Case& c : cases)
        EXPECT_EQ(PlainTextOf(DescribeName(task, c.name, c.item, c.name_class)), QString::fromUtf8(c.text)) << c.name;
}

// The worker is asked only with a task and a name; its answer comes back
// on the GUI thread.
TEST(PropertiesDescription, TheWorkerDescribesAndAnswers) {
    application();
    NamesTask task;
    int answers = 0;
    QString text;
    auto answer = [&](const std::vector<ColouredRun>& runs) {
        ++answers;
        text = PlainTextOf(runs);
    };
    AskProperties(nullptr, "V", 0, 3, answer);
    AskProperties(&task, "", 0, 3, answer);
    EXPECT_FALSE(task.RunErrand());
    AskProperties(&task, "GRP", 0, 8, answer);
    EXPECT_TRUE(task.RunErrand());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(text, "GRP Group");
}
