// The GUI system in a session bound to the interpreter inside this
// process, as kovawin binds its first session by default.  The program is
// built beside the engine program and the interpreter library, as kovawin
// is installed; each test runs in a process of its own.
#include <gtest/gtest.h>

#include "frontend/app/preferences.h"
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
