// Printing to PDF files, read back page by page with pdftotext: headers,
// footers and page numbers, line numbers, wrapping and cutting, copies and
// collation, a window's selection, the printing lock, page setup, and the
// workspace listing of a real engine.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <algorithm>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/classeditwin.h"
#include "frontend/session/print_services.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

// Prints through the application's own print functions into PDF files in temporary folders, then
// checks what the poppler tools read back from them. PdfPages turns a file into one string per
// page and ColouredPixels counts its coloured dots, so the text and the colour of a print are
// checked separately. PdfPrint tests lay out lines on a printer directly. The window, editor,
// workspace and class tests go through PdfDialog, which stands in for the user's print dialog and
// must be installed before the print starts. Those tests share the global Prefs and the print
// lock, so each sets the preferences it depends on.
constexpr int WAIT_MS = 10000;

// The text of each page of a PDF file.
QStringList PdfPages(const QString& path) {
    QProcess p;
    // The final "-" sends the text to standard output, and -layout keeps rows and columns where
    // they stood. The margins therefore come back as leading blanks, which is why callers trim or
    // simplify each row.
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(WAIT_MS)) return {};
    // Ligatures the PDF's fonts make (ﬁ) come back as their letters.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .split(u'\f');
    // pdftotext ends every page with a form feed, so two pages split into three pieces, the last
    // one empty. Only that one piece is dropped: a blank last page still counts. Without any
    // output the list ends up empty, and size checks fail instead of passing.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The pixels of the first page of a PDF file, drawn at a low resolution,
// whose colour is plainly no grey: printed in colour.
int ColouredPixels(const QString& path) {
    QString stem = path + "-page";
    QProcess p;
    // With -singlefile the picture is named stem.png without a page number, which is the name
    // loaded below.
    p.start("pdftoppm", {"-r", "60", "-png", "-singlefile", "-f", "1", path, stem});
    if (!p.waitForFinished(WAIT_MS)) return -1;
    QImage page(stem + ".png");
    if (page.isNull()) return -1;
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            QColor c = page.pixelColor(x, y);
            // A grey has equal parts and a spread of 0, so the soft edges of black letters do not
            // count. Dark green (0, 128, 0) has a spread of 128, and blended half with white,
            // about (127, 191, 127), still 64, just above the limit of 60.
            int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > 60) ++coloured;
        }
    return coloured;
}

PrintLayout TestLayout() {
    PrintLayout layout;
    layout.left = layout.top = layout.right = layout.bottom = 2540;
    layout.font = QFont("DejaVu Sans Mono", 10);
    return layout;
}

class PdfPrint : public ::testing::Test {
protected:
    void SetUp() override {
        offscreen_application();
        ASSERT_TRUE(folder.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath("out.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
    // Reads out.pdf only. A test that gives the printer another file name has to call PdfPages
    // with that name.
    QStringList Pages() { return PdfPages(folder.filePath("out.pdf")); }

    // The application comes before the printer.
    struct ApplicationFirst {
        // Members are built in the order they are declared and before SetUp runs, so the call in
        // SetUp would be too late for the QPrinter below. Keep this member above the printer.
        ApplicationFirst() { offscreen_application(); }
    } application_first;
    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
};

}  // namespace

TEST_F(PdfPrint, HeaderFooterAndPageNumbersOnEveryPage) {
    QStringList lines;
    for (int i = 0; i < 150; ++i) lines << QString("line %1 of the text").arg(i, 3, 10, QChar('0'));
    PrintLayout layout = TestLayout();
    layout.header = "The Header";
    layout.footer = true;
    int pages = PrintLines(printer, lines, layout);
    ASSERT_GE(pages, 2);
    QStringList text = Pages();
    ASSERT_EQ(text.size(), pages);
    // Runs on across the pages rather than restarting on each. Together with the comparison below
    // it shows that the lines come in order, with none lost or repeated at a page break.
    int seen = 0;
    for (int p = 0; p < pages; ++p) {
        QStringList rows = text[p].split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.first().trimmed(), "The Header") << p;
        EXPECT_EQ(rows.last().trimmed(), QString("Page %1").arg(p + 1)) << p;
        for (const QString& row : rows)
            if (row.trimmed().startsWith("line ")) {
                EXPECT_EQ(row.trimmed(), lines[seen]);
                ++seen;
            }
    }
    EXPECT_EQ(seen, lines.size());

    // Without header and footer the same lines take fewer pages, and no
    // page carries a number.
    printer.setOutputFileName(folder.filePath("plain.pdf"));
    int plain_pages = PrintLines(printer, lines, TestLayout());
    // Equal counts pass too: the room saved by leaving out header and footer need not amount to a
    // whole page.
    EXPECT_LE(plain_pages, pages);
    for (const QString& page : PdfPages(folder.filePath("plain.pdf"))) EXPECT_FALSE(page.contains("Page "));
}

TEST_F(PdfPrint, LongLinesWrapOrAreCut) {
    QString long_line = QString(300, u'x') + "END";
    PrintLayout layout = TestLayout();
    layout.wrap = true;
    PrintLines(printer, {long_line, "after"}, layout);
    QString wrapped = Pages().join("");
    EXPECT_TRUE(wrapped.contains("END"));
    // Neither "END" nor "after" holds an x, so the count covers the long line alone: 300 means
    // that no character was lost or doubled where the line was broken.
    EXPECT_EQ(wrapped.count(u'x'), 300);

    printer.setOutputFileName(folder.filePath("cut.pdf"));
    layout.wrap = false;
    PrintLines(printer, {long_line, "after"}, layout);
    QStringList cut = PdfPages(folder.filePath("cut.pdf"));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_FALSE(cut[0].contains("END"));
    QStringList rows = cut[0].split('\n', Qt::SkipEmptyParts);
    // One row for the cut line and one for "after": the part that does not fit is dropped, not
    // moved to a row of its own.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].trimmed(), "after");
}

TEST_F(PdfPrint, CopiesCollatedOrPageByPage) {
    QStringList lines;
    // The 70 rows must need exactly two pages with this font and these margins. Changing any of
    // them can change the page numbers expected below.
    for (int i = 0; i < 70; ++i) lines << QString("row %1").arg(i);
    PrintLayout layout = TestLayout();
    layout.footer = true;
    struct Case {
        bool collate;
        QStringList numbers;
    };
    const Case cases[] = {{true, {"Page 1", "Page 2", "Page 1", "Page 2", "Page 1", "Page 2"}},
                          {false, {"Page 1", "Page 1", "Page 1", "Page 2", "Page 2", "Page 2"}}};
    for (const Case& c : cases) {
        printer.setOutputFileName(folder.filePath(c.collate ? "collated.pdf" : "uncollated.pdf"));
        printer.setCopyCount(3);
        printer.setCollateCopies(c.collate);
        // The result counts the pages of one copy, 2, while the file holds all three copies, 6
        // pages.
        ASSERT_EQ(PrintLines(printer, lines, layout), 2);
        QStringList numbers;
        for (const QString& page : PdfPages(printer.outputFileName()))
            numbers << page.split('\n', Qt::SkipEmptyParts).last().trimmed();
        EXPECT_EQ(numbers, c.numbers) << c.collate;
    }
}

TEST(ObjectListingLines, FunctionsLockedFunctionsClassesAndLongLines) {
    // Lines of a definition are parted by carriage returns. Three lines give four in the listing:
    // the header behind a ∇, the body lines numbered from 1, and a closing ∇.
    DefinitionText function{0, "R f x\rR x\r:If x", 0, 0};
    QStringList lines = ObjectListing("F", function);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("\t∇"));
    EXPECT_TRUE(lines[1].startsWith("[1]\t"));
    EXPECT_TRUE(lines[2].startsWith("[2]\t"));
    EXPECT_EQ(lines[3], "\t∇");

    // An empty text is how a locked function arrives here; the listing then has its name and a
    // note in place of the lines.
    EXPECT_EQ(ObjectListing("LK", DefinitionText{0, "", 0, 0}), QStringList({"LK  *** Locked ***"}));

    DefinitionText wide{0, "f\r" + std::string(5000, 'a'), 0, 0};
    QStringList cut = ObjectListing("F", wide);
    ASSERT_EQ(cut.size(), 3);
    // The prefix "[1]" and tab takes 4 characters and the dots 3, and neither counts towards
    // PRINT_LINE_LIMIT. The 5000 characters above have to stay more than that limit for the line
    // to be cut.
    EXPECT_EQ(cut[1].size(), QString("[1]\t").size() + PRINT_LINE_LIMIT + 3);
    EXPECT_TRUE(cut[1].endsWith(UnicodeOfApl("a") + "..."));

    DefinitionText object{DEFINITION_KIND_OBJECT, "C\rm", 0, 0};
    QStringList class_lines = ObjectListing("C", object);
    // A class gets neither line numbers nor a closing ∇, so two lines stay two.
    ASSERT_EQ(class_lines.size(), 2);
    EXPECT_TRUE(class_lines[0].startsWith("\tClass "));
    EXPECT_FALSE(class_lines[1].startsWith("["));
}

namespace {

// A print dialog that prints to a PDF file, with the selection when asked.
struct PdfDialog {
    QString path;
    int copies = 1;
    bool selection = false;
    bool cancel = false;
    int runs = 0;
    bool offered_selection = false;

    void Install() {
        // The hook keeps a pointer to this object, so the object must outlive every print made
        // through it. Fields changed after Install, such as selection or cancel, take effect at
        // the next print.
        RunPrintDialog = [this](QPrinter& printer, bool offer) {
            // Counted before the cancel check, so a cancelled dialog counts as shown.
            ++runs;
            offered_selection = offer;
            if (cancel) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setCopyCount(copies);
            printer.setCollateCopies(true);
            if (selection) printer.setPrintRange(QPrinter::Selection);
            return true;
        };
    }
};

}  // namespace

TEST_F(PdfPrint, AWindowPrintsItsSelectedLinesAndTheLockRefusesASecondPrint) {
    SetPreferenceDefaults();
    Prefs.values.print_header = true;
    Prefs.values.print_footer = false;
    MRichEdit text;
    text.SetText("first line\nsecond line\nthird line\nfourth line");
    PdfDialog dialog{folder.filePath("window.pdf")};
    dialog.Install();

    EXPECT_EQ(PrintTextWindow(text, "Session Title"), PRINT_DONE);
    EXPECT_FALSE(dialog.offered_selection);
    QStringList pages = PdfPages(dialog.path);
    ASSERT_EQ(pages.size(), 1);
    QStringList rows = pages[0].split('\n', Qt::SkipEmptyParts);
    for (QString& r : rows) r = r.trimmed();
    EXPECT_EQ(rows, QStringList({"Session Title", "first line", "second line", "third line", "fourth line"}));

    // A selection from inside the second line to inside the third prints
    // both lines whole.
    text.SetSel(text.LineToChar(1) + 3, text.LineToChar(2) + 2 - (text.LineToChar(1) + 3));
    // Counting one character per line break, the second line starts at 11 and the third at 23. The
    // selection thus runs from 14 up to 25, a length of 11.
    dialog.selection = true;
    EXPECT_EQ(PrintTextWindow(text, "Session Title"), PRINT_DONE);
    EXPECT_TRUE(dialog.offered_selection);
    // value(0) gives an empty string when there are no pages, so a failed print shows up as a
    // mismatch and not as an access out of range.
    rows = PdfPages(dialog.path).value(0).split('\n', Qt::SkipEmptyParts);
    for (QString& r : rows) r = r.trimmed();
    EXPECT_EQ(rows, QStringList({"Session Title", "second line", "third line"}));

    // While another print holds the lock the dialog is not even shown.
    ASSERT_TRUE(AcquirePrintLock());
    int runs = dialog.runs;
    EXPECT_EQ(PrintTextWindow(text, "Session Title"), PRINT_PRINTER_IN_USE);
    EXPECT_EQ(dialog.runs, runs);
    // The lock has to be free again before the next step, or the print would answer "in use"
    // without reaching the cancelled dialog.
    ReleasePrintLock();
    dialog.cancel = true;
    EXPECT_EQ(PrintTextWindow(text, "Session Title"), PRINT_CANCELLED);
    EXPECT_FALSE(IsPrintLocked());
}

// An editor's print takes the colours the editor shows its lines in when
// asked, and is plain black when not; the text reads the same either way.
TEST_F(PdfPrint, AnEditorPrintsInItsColoursOnlyWhenAsked) {
    SetPreferenceDefaults();
    Prefs.values.print_header = false;
    Prefs.values.print_footer = false;
    MRichEdit text;
    text.setFont(QFont("DejaVu Sans Mono", 12));
    text.SetText("R←X+1 ⍝ adds one\nR←R");
    // Each range is a start and a length: 0 and 1 cover the "R", 6 and 10 the comment from ⍝ to
    // the end of "one".
    QTextLayout::FormatRange green{0, 1, {}}, comment{6, 10, {}};
    green.format.setForeground(QColor(0, 128, 0));
    comment.format.setForeground(QColor(128, 0, 0));
    text.document()->firstBlock().layout()->setFormats({green, comment});
    PdfDialog dialog{folder.filePath("editor.pdf")};
    dialog.Install();
    for (bool coloured : {true, false}) {
        ASSERT_EQ(PrintEditorWindow(text, "Editor", true, coloured), PRINT_DONE);
        QStringList rows = PdfPages(dialog.path).value(0).split('\n', Qt::SkipEmptyParts);
        for (QString& r : rows) r = r.simplified();
        EXPECT_EQ(rows, QStringList({"[0] R←X+1 ⍝ adds one", "[1] R←R"})) << coloured;
        int pixels = ColouredPixels(dialog.path);
        if (coloured) EXPECT_GT(pixels, 0);
        else EXPECT_EQ(pixels, 0);
    }
}

TEST(PageSetupMargins, ChosenMarginsAreKeptAndACancelChangesNothing) {
    offscreen_application();
    SetPreferenceDefaults();
    Prefs.values.print_margin_left = Prefs.values.print_margin_right = 2540;
    Prefs.values.print_margin_top = Prefs.values.print_margin_bottom = 2540;
    RunPageSetup = [](QPrinter& printer) {
        QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
        EXPECT_NEAR(m.left(), 25.4, 0.01);
        // Margins go left, top, right, bottom. Four different values reveal swapped sides, and
        // since preferences hold hundredths of a millimetre, 12.5 becomes 1250.
        printer.setPageMargins(QMarginsF(10, 15, 20, 12.5), QPageLayout::Millimeter);
        return true;
    };
    ASSERT_TRUE(PageSetup());
    EXPECT_EQ(Prefs.values.print_margin_left, 1000);
    EXPECT_EQ(Prefs.values.print_margin_top, 1500);
    EXPECT_EQ(Prefs.values.print_margin_right, 2000);
    EXPECT_EQ(Prefs.values.print_margin_bottom, 1250);
    RunPageSetup = [](QPrinter& printer) {
        // Had the cancelled choice been stored, the preferences would read 100.
        printer.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Millimeter);
        return false;
    };
    EXPECT_FALSE(PageSetup());
    EXPECT_EQ(Prefs.values.print_margin_left, 1000);
    EXPECT_EQ(Prefs.values.print_margin_bottom, 1250);
}

TEST(EngineListing, TheWorkspaceListingPrintsEveryFunction) {
    EngineWindow session;
    ASSERT_NE(session.window, nullptr) << "no engine";
    auto prompt = [&] { return QTest::qWaitFor([&] { return session.AtPrompt(); }, WAIT_MS); };
    ASSERT_TRUE(prompt());
    MRichEdit* text = session.window->Contents;
    // While a function is being defined the session prompts with a line number, so AtPrompt is no
    // use here and the wait compares the last line itself. The ⍫ typed afterwards closes the
    // definition and locks it.
    for (const auto& step : {std::pair{"∇R←LK X", "[1] "}, std::pair{"R←X", "[2] "}}) {
        session.Type(step.first);
        QString next = step.second;
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->GetLine(text->GetLineCount() - 1, 80) == next; }, WAIT_MS));
    }
    session.Type("⍫");
    ASSERT_TRUE(prompt());
    for (const char* line : {"⎕FX 'R←INC X' 'R←X+1'", "⎕FX 'R←(F TWICE) X' 'R←F F X'", "data←⍳3"}) {
        session.Type(line);
        ASSERT_TRUE(prompt()) << line;
    }

    QTemporaryDir folder;
    PdfDialog dialog{folder.filePath("listing.pdf")};
    dialog.Install();
    Prefs.values.print_header = true;
    Prefs.values.print_footer = true;
    Prefs.values.syntax_color_on = true;
    // The functions in their syntax colours (the result and argument are
    // green), or all black.
    for (bool coloured : {true, false}) {
        Prefs.values.print_syntax_color = coloured;
        // The spy must exist before the print starts. wait() counts only signals that arrive while
        // it runs, so the listing has to finish from the event loop, not inside the call.
        QSignalSpy printed(session.window, &TAPLSessionWin::ListingPrinted);
        session.window->PrintWorkspaceListing();
        ASSERT_TRUE(printed.wait(WAIT_MS));
        EXPECT_EQ(printed.first().first().toInt(), PRINT_DONE);
        EXPECT_FALSE(dialog.offered_selection);
        EXPECT_FALSE(IsPrintLocked());
        QStringList pages = PdfPages(dialog.path);
        ASSERT_EQ(pages.size(), 1);
        QStringList rows = pages[0].split('\n', Qt::SkipEmptyParts);
        for (QString& r : rows) r = r.simplified();
        // LK was defined first but is listed between INC and TWICE, and the variable data has no
        // entry.
        EXPECT_EQ(rows.join(" | ").toStdString(),
                  "Kova Workspace Listing: CLEAR WS | ∇R←INC X | [1] R←X+1 | ∇ | LK *** Locked *** | "
                  "∇R←(F TWICE)X | [1] R←F F X | ∇ | Page 1");
        int pixels = ColouredPixels(dialog.path);
        if (coloured) EXPECT_GT(pixels, 0);
        else EXPECT_EQ(pixels, 0);
    }
}

// The class editor's Print submenu: its window, or the whole class's text
// headed as the workspace listing is.
TEST(EngineListing, TheClassEditorPrintsTheClass) {
    EngineWindow session;
    ASSERT_NE(session.window, nullptr) << "no engine";
    MRichEdit* text = session.window->Contents;
    auto next_line = [&](const QString& next) {
        return QTest::qWaitFor([&] { return text->GetLine(text->GetLineCount() - 1, 80) == next; }, WAIT_MS);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.AtPrompt(); }, WAIT_MS));
    for (const auto& [line, next] : {std::pair{"∇Counter {", "      "}, std::pair{"Count←0", "      "},
                                     std::pair{"∇R←Up", "[1] "}, std::pair{"R←Count+1", "[2] "},
                                     std::pair{"∇", "      "}, std::pair{"}", "      "},
                                     std::pair{"⎕EDIT 'Counter'", "      "}}) {
        session.Type(line);
        ASSERT_TRUE(next_line(next)) << line;
    }
    TAPLClassOrGeneralEditWin* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Polled until the editor window turns up in the shell's list. The cast gives null for
            // other kinds of window, and once found the editor is kept while it settles.
            for (TAPLShellWindow* w = session.task->shell->firstWindow; w && !editor; w = w->nextWindow)
                editor = qobject_cast<TAPLClassOrGeneralEditWin*>(w);
            return editor && editor->Settled() && session.AtPrompt();
        },
        WAIT_MS));

    QStringList items;
    for (QAction* item : editor->Print2Item->actions()) items << item->text();
    EXPECT_EQ(items, QStringList({"Print &Window...", "Print &Class..."}));
    EXPECT_FALSE(editor->PrintWindowItem->isVisible());
    // The menu is never opened here, so its signal is sent by hand to bring the items' enabled
    // state up to date.
    emit editor->FileMenu->aboutToShow();
    EXPECT_TRUE(editor->PrintClassItem->isEnabled());

    QTemporaryDir folder;
    PdfDialog dialog{folder.filePath("class.pdf")};
    dialog.Install();
    Prefs.values.print_header = true;
    Prefs.values.print_footer = true;
    QSignalSpy printed(editor, &TAPLClassOrGeneralEditWin::ClassPrinted);
    editor->PrintClassItem->trigger();
    ASSERT_TRUE(printed.wait(WAIT_MS));
    EXPECT_EQ(printed.first().first().toInt(), PRINT_DONE);
    EXPECT_FALSE(IsPrintLocked());
    QStringList rows = PdfPages(dialog.path).value(0).split('\n', Qt::SkipEmptyParts);
    for (QString& r : rows) r = r.simplified();
    // The function's line inside the class has no "[1]", unlike a function in the workspace
    // listing.
    EXPECT_EQ(rows.join(" | ").toStdString(),
              "Kova Workspace Listing: CLEAR WS | Class Counter { | Count←0 | ∇R←Up | R←Count+1 | ∇ | } | Page 1");

    // While printing is in use the class is not printed.
    ASSERT_TRUE(AcquirePrintLock());
    emit editor->FileMenu->aboutToShow();
    EXPECT_FALSE(editor->PrintClassItem->isEnabled());
    // The lock is shared by all printing in the process; if kept, it would refuse the prints of
    // later tests.
    ReleasePrintLock();
    editor->close();
}
