// The session window's File menu with a real engine behind it: Save of a
// workspace that has no name goes to Save As.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

class EngineFileMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }

    EngineWindow session;
};

}  // namespace

TEST_F(EngineFileMenu, SaveOfAWorkspaceWithoutANameAsksForOne) {
    ASSERT_EQ(session.task->get_workspace_name(), CLEAR_WORKSPACE_NAME);
    QSignalSpy save_as(session.window->FileSaveAsItem, &QAction::triggered);
    int lines = session.window->Contents->GetLineCount();
    // The file dialog is answered with Cancel as soon as it shows.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    cancel.start(20);
    session.window->FileSaveItem->trigger();
    cancel.stop();
    EXPECT_EQ(save_as.count(), 1);
    // Nothing was sent to the engine.
    EXPECT_EQ(session.window->Contents->GetLineCount(), lines);
    EXPECT_TRUE(session.AtPrompt());
}
