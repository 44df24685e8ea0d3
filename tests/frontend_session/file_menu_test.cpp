// The session window's File menu with a real engine behind it: Save of a
// workspace that has no name goes to Save As; Save As a packaged program
// refuses a suspended workspace and one without a latent expression, and
// otherwise writes the launcher with the workspace behind it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/frontend_app/qt_test_support.h"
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

// Open, Copy and Import ask for their file under their own title, with
// the file kind's filter and all files; cancelled, they send nothing.
TEST_F(EngineFileMenu, OpenDialogsTitlesAndFilters) {
    Prefs.values.safety = false;
    TAPLSessionWin* w = session.window;
    struct Case {
        QAction* item;
        const char* title;
        QStringList filters;
    } cases[] = {
        {w->FileOpenItem, "Load APL workspace", {"APL Workspaces (*.aws)", "All files (*)"}},
        {w->FileCopyItem, "Copy APL workspace", {"APL Workspaces (*.aws)", "All files (*)"}},
        {w->FileImportItem, "Import APL workspace", {"APL Transfer Files (*.atf)", "All files (*)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString title;
        QStringList filters;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                filters = dialog->nameFilters();
                dialog->reject();
            }
        });
        cancel.start(20);
        int lines = w->Contents->GetLineCount();
        c.item->trigger();
        cancel.stop();
        EXPECT_EQ(title.toStdString(), c.title);
        EXPECT_EQ(filters.join("|").toStdString(), c.filters.join("|").toStdString());
        EXPECT_EQ(w->Contents->GetLineCount(), lines);
    }
}

TEST_F(EngineFileMenu, SaveAsAPackagedProgramChecksTheWorkspaceFirst) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kova_pack_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::path target = folder / "app.exe";
    auto line = [&](const std::string& utf8) {
        session.Type(utf8);
        ASSERT_TRUE(WaitForPrompt()) << utf8;
    };
    auto save = [&] {
        QSignalSpy saved(session.window, &TAPLSessionWin::ExecutableSaved);
        session.window->SaveAsExecutable(QString::fromStdString(target.string()));
        EXPECT_TRUE(saved.wait(WAIT_MS));
        return saved.isEmpty() ? 1 : saved.first().first().toInt();
    };
    kovawin_test::BoxCloser boxes;
    Prefs.values.function_error_action = 0;  // an error suspends without a dialog
    line("⎕FX 'F' '1÷0'");
    line("F");
    EXPECT_EQ(save(), PACKAGE_SI_NOT_CLEAR);
    line(")SICL");
    EXPECT_EQ(save(), PACKAGE_NO_LATENT_EXPRESSION);
    EXPECT_FALSE(std::filesystem::exists(target));
    line("⎕LX←'1+1'");
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(boxes.texts, QStringList({QString("Kova Error: ") + PACKAGE_SI_MESSAGE,
                                        QString("Kova Error: ") + PACKAGE_LATENT_MESSAGE}));
    // The launcher comes first, the workspace image after it.
    std::filesystem::path stub = std::filesystem::path(KOVA_SERVER_PROGRAM).parent_path() / "kova_pack.stb";
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_GT(std::filesystem::file_size(target), std::filesystem::file_size(stub));
    std::filesystem::remove_all(folder);
}
