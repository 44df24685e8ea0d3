// The session's echo to the printer with a real engine: ⎕HC's codes and
// answers, one job held under the printing lock, the echo of typed lines
// and output into a PDF file, output to the printer only, lines going on
// to a new page, and the lock given back when the echo ends.
#include <gtest/gtest.h>

#include <algorithm>

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "frontend/session/print_services.h"
#include "frontend/session/printer_echo.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

class EngineEcho : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
        ASSERT_TRUE(folder.isValid());
        // The echo writes a file; the engine, not started by the front end,
        // has it written only because the user allows it.
        Prefs.values.allow_remote_host_access = 1;
        ApplicationPrinter().setOutputFormat(QPrinter::PdfFormat);
        ApplicationPrinter().setOutputFileName(folder.filePath("echo.pdf"));
    }
    void TearDown() override { Prefs.values.allow_remote_host_access = 0; }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // The line's answer: the last line of output before the prompt.
    std::string Answer(const std::string& line) {
        session.Type(line);
        if (!WaitForPrompt()) return "no prompt";
        MRichEdit* text = session.window->Contents;
        return text->GetLine(text->GetLineCount() - 2, 200).toStdString();
    }
    QStringList Pages() {
        QProcess p;
        p.start("pdftotext", {"-layout", folder.filePath("echo.pdf"), "-"});
        if (!p.waitForFinished(WAIT_MS)) return {};
        QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }

    EngineWindow session;
    QTemporaryDir folder;
};

}  // namespace

TEST_F(EngineEcho, CodesAnswerAndOneJobHoldsTheLock) {
    EXPECT_EQ(Answer("⎕HC 99"), "0");
    EXPECT_EQ(Answer("⎕HC 1000"), "6");  // no job to send output to
    EXPECT_EQ(Answer("⎕HC 0"), "0");     // no job to end
    EXPECT_EQ(Answer("⎕HC 5"), "1");
    ASSERT_TRUE(AcquirePrintLock());
    EXPECT_EQ(Answer("⎕HC 1"), "7");  // another print holds the printer
    ReleasePrintLock();

    EXPECT_EQ(Answer("⎕HC ¯1"), "0");
    EXPECT_TRUE(IsPrintLocked());
    EXPECT_EQ(Answer("⎕HC 99"), "¯1");
    EXPECT_EQ(Answer("⎕HC 1"), "0");  // switched on, the same job
    EXPECT_EQ(Answer("⎕HC 1"), "0");
    EXPECT_EQ(Answer("⎕HC 99"), "1");
    EXPECT_FALSE(AcquirePrintLock());
    EXPECT_EQ(Answer("⎕HC 0"), "0");
    EXPECT_FALSE(IsPrintLocked());
    EXPECT_EQ(session.task->printer_echo, 0);
}

TEST_F(EngineEcho, TypedLinesAndOutputAreEchoedPageByPage) {
    EXPECT_EQ(Answer("'before the echo'"), "before the echo");
    EXPECT_EQ(Answer("⎕HC 1"), "0");
    EXPECT_EQ(Answer("2+3"), "5");
    // Output between 1000 and ¯1000 goes to the printer only.
    EXPECT_EQ(Answer("⎕HC 1000 ⋄ 'printer only' ⋄ ⎕HC ¯1000"), "0");
    EXPECT_FALSE(session.window->Contents->GetText().contains("printer only\n"));
    session.Type("100 1⍴⍳100");  // more lines than a page holds
    ASSERT_TRUE(WaitForPrompt());
    EXPECT_EQ(Answer("'on the second page'"), "on the second page");
    EXPECT_EQ(Answer("⎕HC 0"), "0");

    QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages[0].contains("before the echo"));
    EXPECT_TRUE(pages[0].contains("2+3\n5\n"));
    EXPECT_TRUE(pages[0].contains("5"));
    EXPECT_TRUE(pages[0].contains("printer only"));
    EXPECT_TRUE(pages[1].contains("100"));
    EXPECT_TRUE(pages[1].contains("on the second page"));
    // After the echo a window prints again.
    EXPECT_FALSE(IsPrintLocked());
}

// Text without a line break is drawn in runs of at most 510 characters,
// each beginning where the one before ended: 1,200 characters come out as
// one line of the page, in order, none lost at the runs' seams.
TEST_F(EngineEcho, LongTextIsDrawnInRunsOnOneLine) {
    QPrinter& printer = ApplicationPrinter();
    QPageLayout was = printer.pageLayout();
    // A page wide enough for the whole line.
    printer.setPageSize(QPageSize(QSizeF(4000, 297), QPageSize::Millimeter, {}, QPageSize::ExactMatch));
    EXPECT_EQ(Answer("⎕HC 1"), "0");
    QString text;
    for (int i = 0; i < 300; ++i) text += QString("%1").arg(i, 4, 10, QChar(u'0'));
    ASSERT_EQ(text.size(), 1200);
    static_assert(1200 > 2 * ECHO_RUN_LIMIT);
    EchoSessionTextToPrinter(*session.task, text + "\r\nnext line\r\n", Qt::black);
    EXPECT_EQ(Answer("⎕HC 0"), "0");
    printer.setPageLayout(was);

    QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    QStringList lines = pages[0].split(u'\n');
    auto at = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains("00000001"); });
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at->trimmed(), text);
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ((at + 1)->trimmed(), "next line");
}
