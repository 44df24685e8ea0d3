// The search results window's controller, without the window: when a fix
// may be made, what the worker gathers and loads, what a fix sends, and
// the list model that greys edited matches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QTest>

#include <map>
#include <string>

#include "frontend/app/unicode_text.h"
#include "frontend/session/search_results_controller.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_search_results_controller_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

constexpr int WIDTH = 4;

// The defined functions (name list 0) with their texts, lines ended by CR
// in the interpreter's character code; no classes.
class DefinitionsTask : public QuietTask {
public:
    NameCount count_names(int kind) override { return kind == 0 ? NameCount{int(texts.size()), WIDTH} : NameCount{}; }
    std::string get_text_block(int, int, int) override {
        std::string block;
        for (const auto& [name, text] : texts) block += (AplOfUnicode(name) + std::string(WIDTH, ' ')).substr(0, WIDTH);
        return block;
    }
    DefinitionText lookup_name(const char* name, bool) override {
        auto found = texts.find(UnicodeOfHost(name));
        if (found == texts.end()) return {DEFINITION_KIND_NONE, {}, 0, 0};
        return {0, AplOfUnicode(found->second), 0, 0};
    }
    DefineResult define_from_text(const char* text, int, const char* name) override {
        defined_text = UnicodeOfApl(text);
        defined_name = name;
        return {fix_code, 3};
    }
    int get_state() override { return state; }

    std::map<QString, QString> texts = {{"F", "F\rA←1\r\rB←A"}, {"G", "G\rX"}};
    QString defined_text;
    std::string defined_name;
    int fix_code = 0;
    int state = 0;
};

void RunErrands(DefinitionsTask& task, const bool& answered) {
    while (task.RunErrand()) {
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
}

}  // namespace

// A fix waits for the interpreter at its prompt with nothing being edited
// or run.
TEST(SearchResultsControl, AFixWaitsForAnIdlePrompt) {
    application();
    EXPECT_FALSE(SearchResultsController(nullptr).CanFix());
    struct Case {
        bool awaiting;
        int state;
        bool can;
    } cases[] = {{false, 0, false}, {true, 0, true}, {true, 0x4, false}, {true, 0x2000, false}, {true, 0x4000, false}};
    for (const Case& c : cases) {
        DefinitionsTask task;
        task.awaiting_input = c.awaiting;
        task.state = c.state;
        task.RefreshStatus();
        EXPECT_EQ(SearchResultsController(&task).CanFix(), c.can) << c.awaiting << " " << c.state;
    }
}

// The worker gathers every definition, numbered in list order, lines
// joined by line feeds and an empty line kept as one blank; a load gives
// the one asked for, or says it could not be opened.
TEST(SearchResultsControl, TheWorkerGathersAndLoadsDefinitions) {
    application();
    DefinitionsTask task;
    SearchResultsController controller(&task);
    std::vector<SearchObject> gathered;
    bool answered = false;
    controller.Gather([&](const std::vector<SearchObject>& objects) {
        gathered = objects;
        answered = true;
    });
    RunErrands(task, answered);
    ASSERT_EQ(gathered.size(), 2u);
    EXPECT_EQ(gathered[0].name, "F");
    EXPECT_EQ(gathered[0].item, 1u);
    EXPECT_EQ(gathered[0].text, "F\nA←1\n \nB←A");
    EXPECT_EQ(gathered[1].item, 2u);

    for (const char* name : {"G", "NONE"}) {
        SearchObject loaded;
        answered = false;
        controller.Load(name, [&](const SearchObject& object, const NameClassCache&, const MemberTable&) {
            loaded = object;
            answered = true;
        });
        RunErrands(task, answered);
        EXPECT_EQ(loaded.status, QString(name) == "G" ? LOAD_OK : LOAD_NOT_OPENED) << name;
        EXPECT_EQ(loaded.text, QString(name) == "G" ? "G\nX" : "") << name;
    }
}

// A fix sends the pane's lines ended by carriage returns under the name
// as host text, and answers the interpreter's result.
TEST(SearchResultsControl, AFixSendsThePaneAsLines) {
    application();
    DefinitionsTask task;
    task.fix_code = 2;
    SearchResultsController controller(&task);
    DefineResult got;
    bool answered = false;
    controller.Fix("F\nA←2", "C.F", [&](const DefineResult& result) {
        got = result;
        answered = true;
    });
    RunErrands(task, answered);
    EXPECT_EQ(task.defined_text, "F\rA←2\r");
    EXPECT_EQ(task.defined_name, "C.F");
    EXPECT_EQ(got.code, 2);
    EXPECT_EQ(got.line, 3);
}

// The list shows a line per match, greyed while the match is edited.
TEST(SearchResultsControl, TheListGreysEditedMatches) {
    application();
    SearchMatchesModel model;
    model.Reset({{1, 0, "F", 3}, {1, 0, "F", 9}}, {"F [1] A←1", "F [3] B←A"});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1).data().toString(), "F [3] B←A");
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    model.matches[1].edited = true;
    model.Repaint(1);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(model.index(0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
}
