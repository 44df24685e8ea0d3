// Session history: the time stamp's forms, the rich-text writer and reader
// (a round trip of colours and every kind of character, and what other
// writers add), and the session window saving, clearing and re-opening its
// history with a real engine behind it.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "frontend/app/preferences.h"
#include "frontend/session/rtf_text.h"
#include "frontend/session/session_history.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

// An upper limit in milliseconds. A wait ends as soon as its condition holds, so only a failing
// test takes this long.
constexpr int WAIT_MS = 10000;

// Joins the runs and drops their colours, so a text can be compared without depending on where the
// reader splits it.
std::string Text(const std::vector<RtfRun>& runs) {
    QString all;
    for (const RtfRun& r : runs) all += r.text;
    return all.toStdString();
}

}  // namespace

TEST(SessionTimeStamp, EveryDateAndTimeForm) {
    QDateTime afternoon(QDate(2026, 3, 7), QTime(14, 5, 9));
    // Just after midnight the hour is 0, which a 12-hour clock must show as 12 AM.
    QDateTime midnight(QDate(2031, 12, 25), QTime(0, 0, 1));
    struct Case {
        // The first digit picks the date's form, the second the clock (0 and 1 are 24-hour, 2 and
        // 3 are 12-hour, odd ones with colons, even ones with dots), and the last puts the date
        // first for 1 or the time first for 0. So "121" gives 03/07/2026, then " 2.05.09 PM", its
        // hour padded with a blank.
        const char* format;
        QDateTime when;
        const char* text;
    };
    const Case cases[] = {
        {"401", afternoon, "2026-03-07 14.05.09"},  {"400", afternoon, "14.05.09 2026-03-07"},
        {"011", afternoon, "03/07/26 14:05:09"},    {"121", afternoon, "03/07/2026  2.05.09 PM"},
        {"231", afternoon, "07/03/26  2:05:09 PM"}, {"300", afternoon, "14.05.09 07/03/2026"},
        {"931", midnight, "2031-12-25 12:00:01 AM"}, {"221", QDateTime(QDate(2026, 1, 2), QTime(12, 30, 0)),
                                                      "02/01/26 12.30.00 PM"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimeStamp(c.format, c.when).toStdString(), c.text) << c.format;
}

TEST(SessionFileNames, RichTextForExtensionsBeginningSe) {
    EXPECT_TRUE(IsSessionRichTextName("/tmp/a.sess"));
    EXPECT_TRUE(IsSessionRichTextName("/tmp/a.SEssion"));
    // Only the part after the last dot of the file's own name counts: a dot in a folder name
    // neither hides the extension here nor supplies one in the last case.
    EXPECT_TRUE(IsSessionRichTextName("/tmp/x.y/a.se"));
    EXPECT_FALSE(IsSessionRichTextName("/tmp/a.txt"));
    EXPECT_FALSE(IsSessionRichTextName("/tmp/session"));
    EXPECT_FALSE(IsSessionRichTextName("/tmp/x.sess/a"));
}

TEST(RichText, WrittenRunsReadBackAsWritten) {
    // Neighbouring runs differ in colour, so each must come back as a run of its own. The braces
    // and the backslash are RTF syntax and have to be escaped by the writer.
    std::vector<RtfRun> runs = {
        {"      ⍳5 {x}\\y\n", QColor(0, 0, 255)},
        {"1 2 3 4 5\n", QColor(0, 0, 0)},
        {"café €1 ∇F;⍝ tab\there\n\n", QColor(128, 0, 0)},
        {"      ", QColor(0, 128, 0)},
    };
    QByteArray rtf = WriteRtf(runs, "DejaVu Sans Mono", 10);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // RTF counts font sizes in half-points, so size 10 is written as 20.
    EXPECT_TRUE(rtf.contains("\\fs20"));
    EXPECT_TRUE(rtf.contains("\\'e9"));   // é in the code page
    EXPECT_TRUE(rtf.contains("\\'80"));   // € in the code page
    EXPECT_TRUE(rtf.contains("\\u9075?"));  // ⍳ outside it
    std::optional<std::vector<RtfRun>> back = ReadRtf(rtf);
    ASSERT_TRUE(back);
    // Checked with ASSERT because the loop indexes both lists; an equal count also shows that no
    // run was split or merged.
    ASSERT_EQ(back->size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(back->at(i).text, runs[i].text) << i;
        EXPECT_EQ(back->at(i).colour, runs[i].colour) << i;
    }
}

TEST(RichText, TheReaderTakesWhatOtherWritersAdd) {
    QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Courier New;}}{\\*\\generator Some Writer;}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 "
        "plain \\cf1 a\\lquote b\\rquote  \\ldblquote c\\rdblquote \\endash d\\emdash e\\par\r\n"
        "\\cf0{\\b bold}\\line x\\~y\\u9049\\'3fz\\par}";
    std::optional<std::vector<RtfRun>> runs = ReadRtf(rtf);
    ASSERT_TRUE(runs);
    EXPECT_EQ(Text(*runs), "plain a‘b’ “c”–d—e\nbold\nx\u00a0y⍙z\n");
    // Only the first two runs are fixed; how the rest is split, for instance around the bold
    // group, is left open.
    ASSERT_GE(runs->size(), 2u);
    EXPECT_EQ(runs->at(0).colour, QColor(Qt::black));
    EXPECT_EQ(runs->at(1).colour, QColor(255, 0, 0));
    EXPECT_EQ(runs->at(1).text.toStdString(), "a‘b’ “c”–d—e\n");

    // Text without the RTF header, a group left open and a lone backslash at the end give no
    // result at all, not a partial one.
    EXPECT_FALSE(ReadRtf("plain text"));
    EXPECT_FALSE(ReadRtf("{\\rtf1 never closed"));
    EXPECT_FALSE(ReadRtf("{\\rtf1 trailing \\"));
}

namespace {

class EngineHistory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
        ASSERT_TRUE(folder.isValid());
        Prefs.values.safety = false;
    }
    // The prompt shown and the window told that the task waits: only then
    // is what is typed in the input's colour.
    bool WaitForPrompt() {
        return QTest::qWaitFor(
            [this] { return session.AtPrompt() && session.window->OutputModeNow() == OUTPUT_INPUT_WAIT; }, WAIT_MS);
    }
    bool Save(const QString& path) {
        // The spy has to exist before the save starts, since the signal may come during the call
        // itself.
        QSignalSpy saved(session.window, &TAPLSessionWin::SessionHistorySaved);
        session.window->SaveSessionHistory(path);
        // wait() looks only for a new signal, so one that has already arrived must be noticed
        // first or the wait would run to its limit. A timeout also returns false.
        if (saved.isEmpty() && !saved.wait(WAIT_MS)) return false;
        return saved.first().first().toBool();
    }

    EngineWindow session;
    QTemporaryDir folder;
};

}  // namespace

TEST_F(EngineHistory, ASavedSessionReopensWithItsTextAndColours) {
    session.Type("2+3");
    ASSERT_TRUE(WaitForPrompt());
    MRichEdit* text = session.window->Contents;
    QString path = folder.filePath("work.sess");
    ASSERT_TRUE(Save(path));

    // The marker line, with the file and a stamp in the task's format, and
    // a fresh prompt after it.
    int lines = text->GetLineCount();
    EXPECT_EQ(text->GetLine(lines - 1, 80), "      ");
    QString marker = text->GetLine(lines - 2, 400);
    EXPECT_TRUE(marker.startsWith(" ========= Session saved: " + path + "  ")) << marker.toStdString();
    EXPECT_TRUE(marker.endsWith(" =========")) << marker.toStdString();
    QString stamp = marker.mid(QString(" ========= Session saved: " + path + "  ").size());
    stamp.chop(QString(" =========").size());
    // The form that "401" gives in the time stamp table: date first, then the 24-hour clock with
    // dots.
    EXPECT_TRUE(QDateTime::fromString(stamp, "yyyy-MM-dd HH.mm.ss").isValid()) << stamp.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("{\\rtf1"));

    // Taken after the save, so it holds the marker line and the new prompt, and the re-opened
    // session must show both as well.
    QString saved_text = text->GetText();
    int five = -1;
    // The loop does not stop at a match, so the last line reading "5" wins.
    for (int line = 0; line < lines; ++line)
        if (text->GetLine(line, 80) == "5") five = line;
    ASSERT_GE(five, 0);
    QColor output = text->ColourAt(text->LineToChar(five));
    // The line above the result is the typed one; column 6 is its first character after the six
    // blanks of the prompt.
    QColor input = text->ColourAt(text->LineToChar(five - 1) + 6);
    // Were the two colours equal, the checks after re-opening could not tell input from output.
    ASSERT_NE(output, input);

    // Empties the window down to a bare prompt, so the text compared below can only come from the
    // file.
    session.window->SessionNewItemClick();
    EXPECT_EQ(text->GetText(), "      ");
    ASSERT_TRUE(session.window->OpenSessionHistory(path));
    EXPECT_EQ(text->GetText(), saved_text);
    EXPECT_EQ(text->ColourAt(text->LineToChar(five)), output);
    EXPECT_EQ(text->ColourAt(text->LineToChar(five - 1) + 6), input);

    // The session goes on after the re-opened text.
    session.Type("10×4");
    ASSERT_TRUE(WaitForPrompt());
    // The last line is the new prompt, so the result stands one line above it.
    EXPECT_EQ(text->GetLine(text->GetLineCount() - 2, 80), "40");
}

TEST_F(EngineHistory, APlainTextSaveAndAMissingFile) {
    session.Type("'plain'");
    ASSERT_TRUE(WaitForPrompt());
    QString path = folder.filePath("work.txt");
    ASSERT_TRUE(Save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("{\\rtf"));
    EXPECT_EQ(QString::fromUtf8(bytes), session.window->Contents->GetTextCopy());

    // A file that cannot be read, or damaged rich text, says so and
    // leaves the session's text as it was.
    std::string shown;
    auto keep = front_end_services.show_error_box;
    // A lambda without captures cannot reach the local string, but it can use a static pointer.
    // The pointer is set again on every run because its initializer runs only once.
    static std::string* seen = nullptr;
    seen = &shown;
    QFile damaged(folder.filePath("damaged.sess"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The groups are never closed, which ReadRtf refuses.
    damaged.write("{\\rtf1 {\\colortbl;");
    damaged.close();
    const QString before = session.window->Contents->GetText();
    ASSERT_TRUE(before.contains("plain"));
    for (const char* name : {"absent.sess", "damaged.sess"}) {
        // Cleared for each name, so the message of the first failure cannot pass for that of the
        // second.
        shown.clear();
        front_end_services.show_error_box = [](const char* t) { *seen = t; };
        EXPECT_FALSE(session.window->OpenSessionHistory(folder.filePath(name))) << name;
        front_end_services.show_error_box = keep;
        EXPECT_EQ(shown, "File I/O error reading session") << name;
        EXPECT_EQ(session.window->Contents->GetText(), before) << name;
    }
    // A save into a folder that does not exist fails with its message.
    front_end_services.show_error_box = [](const char* t) { *seen = t; };
    // Save() is also false when no signal comes in time; the message checked below shows that the
    // save itself reported the failure.
    EXPECT_FALSE(Save(folder.filePath("no/such/folder.sess")));
    front_end_services.show_error_box = keep;
    EXPECT_EQ(shown, "File I/O error saving session");
}
