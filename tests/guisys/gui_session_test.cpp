// GUI classes driven by APL lines typed into kovawin's session window bound
// to a real engine, under the offscreen platform.  Each case is a
// transcript in session/ (format of tests/apl/README.md).
#include <gtest/gtest.h>

#include <QTest>

#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/transcript_format.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 60000;

class GuiSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        InstallGuiSystem();
        ASSERT_TRUE(WaitForPrompt());
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // Types the transcript's lines and compares what the session shows.
    void Run(const std::string& name) {
        transcript::Transcript t = transcript::read_transcript(std::string(TRANSCRIPT_FOLDER) + "/" + name);
        MRichEdit* text = session.window->Contents;
        int first = text->GetLineCount() - 1;
        for (const std::string& line : t.typed) {
            session.Type(line);
            ASSERT_TRUE(WaitForPrompt()) << line << "\n" << text->toPlainText().toStdString();
        }
        std::string actual;
        for (int line = first; line < text->GetLineCount(); ++line)
            actual += text->GetLine(line, 4000).toStdString() + "\n";
        std::vector<std::string> e = transcript::split_lines(t.expected), a = transcript::split_lines(actual);
        bool same = e.size() == a.size();
        for (size_t i = 0; same && i < e.size(); ++i) same = transcript::line_matches(t, e, a, i);
        if (!same) transcript::show_difference(t, actual);
        EXPECT_TRUE(same) << actual;
    }

    EngineWindow session;
};

}  // namespace

// A timer's ticks reach its handler through ⎕WE, one per call, and stop
// once it is disabled: the queue is emptied and nothing more arrives.
TEST_F(GuiSession, TimerTicksReachTheHandlerUntilStopped) { Run("timer.apl"); }

// A tree filled, searched, expanded, sorted, hit-tested and edited from
// APL lines, and read back.
TEST_F(GuiSession, TreeFromAplLines) { Run("tree.apl"); }

// The rich-edit control's style, line mapping, the selection's formats and
// rich text, read and set from APL lines; damaged rich text is refused.
TEST_F(GuiSession, RichEditFromAplLines) { Run("richedit.apl"); }

// A new picture's defaults, its refusals (a name too long, a placement
// that is none) and a bitmap that comes back as it was given.
TEST_F(GuiSession, PictureMembersAndRefusals) { Run("picture.apl"); }

// An APL object: refusals before open; after open the child reports it
// is ready, and a line handed to it is reported with the child's task id.
TEST_F(GuiSession, AplChildReportsReadyAndExecute) { Run("apl_child.apl"); }

// A form made at the prompt opens there, without ⎕WE: shown, and 'opened'
// says so.
TEST_F(GuiSession, AFormMadeAtThePromptOpensThere) {
    session.Type("'F' ⎕WI 'New' 'Form'");
    ASSERT_TRUE(WaitForPrompt());
    QwiObj* form = FindGuiObject(GuiSystemOf(*session.task), AplOfUnicode("F"), "");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([form] { return form->control && form->control->isVisible(); }, WAIT_MS));
    session.Type("'F' ⎕WI 'opened'");
    ASSERT_TRUE(WaitForPrompt());
    MRichEdit* text = session.window->Contents;
    EXPECT_EQ(text->GetLine(text->GetLineCount() - 2, 80), "1");
    session.Type("'F' ⎕WI 'Delete'");
    ASSERT_TRUE(WaitForPrompt());
}
