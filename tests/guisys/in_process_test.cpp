// The GUI system in a session bound to the interpreter inside this
// process, as kovawin binds its first session by default.  The program is
// built beside the engine program and the interpreter library, as kovawin
// is installed; each test runs in a process of its own.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <set>

#include "frontend/app/preferences.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"
#include "frontend/guisys/gui_system.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/guisys/session_transcript.h"

using namespace kovawin;
using namespace kovawin::engine_window;

// The System object has no host; an APL object's child runs in the
// interpreter inside this process beside the session, executes lines and
// shares the object's user properties both ways.
TEST(GuiInProcess, ChildTaskRunsAndSharesUserProperties) {
    EngineWindow session(true);
    ASSERT_NE(session.window, nullptr) << "no in-process interpreter";
    InstallGuiSystem();
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    kova_gui_test::RunTranscript(session, std::string(TRANSCRIPT_FOLDER) + "/in_process_child.apl");
}

// File > New Session in the default binding opens a second session of the
// interpreter in this process, with a workspace of its own; closing it
// leaves the first running.
TEST(GuiInProcess, NewSessionOpensASecondInProcessSession) {
    EngineWindow session(true);
    ASSERT_NE(session.window, nullptr) << "no in-process interpreter";
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    Prefs.values.default_apl = 0;
    Prefs.values.safety = false;
    std::set<APLShell*> before;
    for (APLShell* s = ShellList; s; s = s->next) before.insert(s);
    session.window->FileNewTaskItem->trigger();
    TAPLSessionWin* second = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (APLShell* s = ShellList; s; s = s->next)
                if (!before.contains(s) && s->sessionWindow) second = s->sessionWindow;
            return second != nullptr && second->shell->task->IsAwaitingInput();
        },
        kova_gui_test::SESSION_WAIT_MS));
    EXPECT_NE(second->shell->task, session.task);
    auto* bound = dynamic_cast<APLTaskRemote*>(second->shell->task);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->Port(), 0) << "bound to an engine, not to the library";
    session.Type("a←1");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    MRichEdit* text = second->Contents;
    text->CaretToEnd();
    text->ReplaceSel("⎕NC 'a'");
    QChar enter = u'\r';
    second->ContentsKeyPress(enter);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return second->shell->task->IsAwaitingInput() && text->GetLineCount() >= 2 &&
                   text->GetLine(text->GetLineCount() - 2, 80) == "0";
        },
        kova_gui_test::SESSION_WAIT_MS))
        << text->GetText().toStdString();
    QPointer<TAPLSessionWin> gone(second);
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kova_gui_test::SESSION_WAIT_MS));
    session.Type("a+1");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    EXPECT_NE(session.window->Contents->GetText().indexOf("\n2\n"), -1) << session.window->Contents->GetText().toStdString();
}
