// Windows that serve a session but are not its own (the scrapbook, the
// compare setup dialog) after that session closed while another one runs:
// they go on with the session that is now first, and searching from the
// scrapbook searches that session's workspace.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "frontend/session/editorwin.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/searchresults.h"
#include "frontend/session/tool_windows.h"
#include "frontend/tools/compare_setup.h"
#include "frontend/tools/compare_setup_controller.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

bool wait_for_prompt(EngineWindow& session) {
    return QTest::qWaitFor([&] { return session.AtPrompt(); }, WAIT_MS);
}

}  // namespace

TEST(SessionClose, ScrapbookAndCompareSetupGoOnWithTheNextSession) {
    EngineWindow first, second;
    ASSERT_NE(first.window, nullptr) << "no engine";
    ASSERT_NE(second.window, nullptr) << "no engine";
    // The last session's end would end the program.
    front_end_services.quit = [] {};
    // No idiom library here: its box is answered at once.
    editor_boxes.ask = [](QWidget*, const QString&, const QString&, int) { return int(QMessageBox::Ok); };
    ASSERT_TRUE(wait_for_prompt(first));
    ASSERT_TRUE(wait_for_prompt(second));
    second.Type("⎕FX 'R←ONLYHERE' 'R←42'");
    ASSERT_TRUE(wait_for_prompt(second));
    APLShell* kept = second.task->shell;

    TAPLScrapbook* scrapbook = TAPLScrapbook::Open(first.task->shell);
    tool_windows.show_compare_setup(first.task);
    TAPLCompareSetupDialog* setup = CompareSetupDialog();
    setup->EditSourceFunction->setText("F");

    first.Type(")OFF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShellList == kept && !kept->next; }, WAIT_MS));

    EXPECT_EQ(scrapbook->shell, kept);
    EXPECT_EQ(setup->Controller()->Task(), second.task);
    EXPECT_TRUE(setup->EditSourceFunction->text().isEmpty());

    // Edit > Search Workspace from the scrapbook, Find All.
    scrapbook->EditMenu->aboutToShow();
    ASSERT_TRUE(scrapbook->SearchMenuItem->isEnabled());
    TAPLSearchDialog* dialog = SearchDialog();
    dialog->opener = scrapbook;
    dialog->EditFind->setText("42");
    QPointer<TAPLSearchResults> results = dialog->OKBtnClick();
    ASSERT_NE(results, nullptr);
    QSignalSpy done(results.data(), &TAPLSearchResults::SearchDone);
    ASSERT_TRUE(done.count() > 0 || done.wait(WAIT_MS));
    EXPECT_EQ(results->shell, kept);
    ASSERT_EQ(results->ListBoxResults->model()->rowCount(), 1);
    EXPECT_TRUE(results->ListBoxResults->model()->index(0, 0).data().toString().contains("ONLYHERE"));
    results->SetModified(false);
    delete results;
    delete scrapbook;
}
