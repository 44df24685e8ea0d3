// GUI classes driven by APL lines typed into kovawin's session window bound
// to a real engine, under the offscreen platform.  Each case is a
// transcript in session/ (format of tests/apl/README.md).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/watchwin.h"
#include "frontend/session/windowlistdialog.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/guisys/session_transcript.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

class GuiSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        InstallGuiSystem();
        ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    }
    void Run(const std::string& name) {
        kova_gui_test::RunTranscript(session, std::string(TRANSCRIPT_FOLDER) + "/" + name);
    }

    EngineWindow session;
};

}  // namespace

// A timer's ticks reach its handler through ⎕WE, one per call, and stop
// once it is disabled: the queue is emptied and nothing more arrives.
TEST_F(GuiSession, TimerTicksReachTheHandlerUntilStopped) { Run("timer.apl"); }

// Renaming: a form's new name answers and the old one no longer does; an
// object the interpreter named itself keeps its name, and its reference
// goes on working.
TEST_F(GuiSession, RenamesAndTheInterpretersOwnNames) { Run("names.apl"); }

// A tree filled, searched, expanded, sorted, hit-tested and edited from
// APL lines, and read back.
TEST_F(GuiSession, TreeFromAplLines) { Run("tree.apl"); }

// A form made by ⎕NEW goes when its last reference goes, before the
// function that dropped it ends.
TEST_F(GuiSession, FormGoesWithItsLastReference) { Run("object_release.apl"); }

// The rich-edit control's style, line mapping, the selection's formats and
// rich text, read and set from APL lines; damaged rich text is refused.
TEST_F(GuiSession, RichEditFromAplLines) { Run("richedit.apl"); }

// A new picture's defaults, its refusals (a name too long, a placement
// that is none) and a bitmap that comes back as it was given.
TEST_F(GuiSession, PictureMembersAndRefusals) { Run("picture.apl"); }

// Drawing on a Button and an Edit: the circle's pixels come back in the
// control's bitmap and survive hiding; with autodraw off nothing is kept;
// a Label has no drawing list.  With KOVA_DRAW_PICTURE set the form is
// saved as a picture there.
TEST_F(GuiSession, DrawingOnControls) {
    Run("draw_controls.apl");
    if (const char* picture = std::getenv("KOVA_DRAW_PICTURE")) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == "F") {
                EXPECT_TRUE(w->grab().save(picture));
            }
        }
    }
}

// The clipboard's picture: what 'draw' 'copy' put there reads as the
// metafile's bytes and goes back on the clipboard, also as a bitmap; bytes
// that are no metafile are refused.
TEST_F(GuiSession, SystemPictureIsTheClipboardsMetafile) { Run("system_picture.apl"); }

// Closing the session window while the program waits for events raises
// onQuitMenu on the System object: its handler runs and the session stays.
TEST_F(GuiSession, QuitMenuHandlerKeepsTheSessionOpen) {
    session.Type("Q←0");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    session.Type("'#' ⎕WI 'onQuitMenu' 'Q←1'");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    session.Type("⎕WE 60");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.task->IsAwaitingInput(); }, kova_gui_test::SESSION_WAIT_MS));
    session.window->close();
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    EXPECT_FALSE(session.task->end_session_requested);
    session.Type("Q");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    MRichEdit* text = session.window->Contents;
    EXPECT_EQ(text->GetLine(text->GetLineCount() - 2, 80).toStdString(), "1");
}

// An APL object: refusals before open; after open the child reports it
// is ready, and a line handed to it is reported with the child's task id.
TEST_F(GuiSession, AplChildReportsReadyAndExecute) { Run("apl_child.apl"); }

// A form made at the prompt opens there, without ⎕WE: shown, and 'opened'
// says so.
TEST_F(GuiSession, AFormMadeAtThePromptOpensThere) {
    session.Type("'F' ⎕WI 'New' 'Form'");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    QwiObj* form = FindGuiObject(GuiSystemOf(*session.task), AplOfUnicode("F"), "");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([form] { return form->control && form->control->isVisible(); }, kova_gui_test::SESSION_WAIT_MS));
    session.Type("'F' ⎕WI 'opened'");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    MRichEdit* text = session.window->Contents;
    EXPECT_EQ(text->GetLine(text->GetLineCount() - 2, 80), "1");
    session.Type("'F' ⎕WI 'Delete'");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
}

// "wait" makes a form modal: while a line runs the session's windows are
// disabled and the form has the keyboard; closing the form enables them
// again at once.
TEST_F(GuiSession, AModalFormHoldsTheSessionWindowsUntilItCloses) {
    session.Type("'F' ⎕WI 'New' 'Form' ('caption' 'Modal')");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    TAPLWatchWindow* watch = OpenWatchWindow(session.task->shell, "1");
    session.Type("'F' ⎕WI 'wait'");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    QwiSystem* system = GuiSystemOf(*session.task);
    QwiObj* form = FindGuiObject(system, AplOfUnicode("F"), "");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(system->modalWindow, form);
    session.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == session.window; }));

    session.Type("⎕WE 'F'");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.task->IsAwaitingInput(); }, kova_gui_test::SESSION_WAIT_MS));
    EXPECT_FALSE(session.window->isEnabled());
    EXPECT_FALSE(watch->isEnabled());
    QWidget* shown = form->control->window();
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([shown] { return QApplication::activeWindow() == shown; }));

    shown->close();
    EXPECT_TRUE(session.window->isEnabled());
    EXPECT_TRUE(watch->isEnabled());
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    EXPECT_EQ(system->modalWindow, nullptr);
    watch->close();
}

// The forms made by APL code on screen are windows of the Window menu,
// after their session and under their captions, and of the window list;
// Next Window goes from the session to the form and round again.  A
// hidden form is not listed.
TEST_F(GuiSession, FormsAreWindowsOfTheWindowMenu) {
    session.Type("'F' ⎕WI 'New' 'Form' ('caption' 'Sums & totals')");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    session.Type("'G' ⎕WI 'New' 'Form' ('visible' 0)");
    ASSERT_TRUE(kova_gui_test::WaitForPrompt(session));
    QwiObj* form = FindGuiObject(GuiSystemOf(*session.task), AplOfUnicode("F"), "");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([form] { return form->control && form->control->isVisible(); }, kova_gui_test::SESSION_WAIT_MS));
    TAPLSessionWin* window = session.window;
    ASSERT_EQ(ShellList, session.task->shell);
    ASSERT_EQ(ShellList->next, nullptr);

    window->WindowMenuClick();
    EXPECT_TRUE(window->WindowItems[0]->isChecked());
    EXPECT_TRUE(window->WindowItems[1]->isVisible());
    EXPECT_EQ(window->WindowItems[1]->text().toStdString(), "Sums && totals");
    EXPECT_FALSE(window->WindowItems[1]->isChecked());
    EXPECT_FALSE(window->WindowItems[2]->isVisible());
    EXPECT_TRUE(window->WindowNextWindow->isEnabled());
    TAPLWindowListDialog dialog(window);
    dialog.FillList();
    ASSERT_EQ(dialog.Windows->rowCount(), 2);
    EXPECT_EQ(dialog.Windows->index(1).data().toString().toStdString(), "Sums & totals");

    auto active_is = [](QWidget* w) { return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }); };
    window->activateWindow();
    ASSERT_TRUE(active_is(window));
    window->WindowNextWindow->trigger();
    EXPECT_TRUE(active_is(form->control));
    session.task->shell->ActivateWindow(-1, form->control);
    EXPECT_TRUE(active_is(window));
    window->WindowItems[1]->trigger();
    EXPECT_TRUE(active_is(form->control));
}
