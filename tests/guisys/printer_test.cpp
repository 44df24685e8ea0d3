// The Printer object on a real QPrinter writing PDF files, read back with
// pdftotext: its members as tables of cases, the printing lock held from a
// job's start to every kind of end, text at a running position with line
// and page breaks, and drawing on the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend/app/print_lock.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_printer.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::apl;
using kova_gui_test::Bytes;
using kova_gui_test::ints;
using kova_gui_test::link_last_child;
using kova_gui_test::text;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

// Codes that GetProperty and SetProperty return when they refuse a call; 0 means the call was
// accepted.
constexpr int DOMAIN = 12;
constexpr int RANK = 16;
constexpr int LENGTH = 20;
constexpr int PRINTER_BUSY = 84;
constexpr int NO_OBJECT = 88;

// The scale make() sets on each printer. Lengths then count 96 to the inch, so a test turns them
// into PDF points with 72.0 / 96: 40 units are 30 points.
constexpr int PIXELS = 5;
// Upper limit in milliseconds for one pdftotext run. It is not a delay: the wait ends as soon as
// the process does.
constexpr int WAIT_MS = 30000;

using Numbers = std::vector<double>;

// A character matrix of rows of one length.
Bytes char_matrix(const std::vector<std::string>& rows) {
    // The first row fixes the column count, and the copy below takes that many bytes from each
    // row, so all rows must have the same length. Three rows of five characters give 20 + 15 = 35
    // bytes.
    size_t columns = rows.empty() ? 0 : rows[0].size();
    for (const std::string& row : rows) EXPECT_EQ(row.size(), columns);
    Bytes r(20 + rows.size() * columns, 0);
    // Five header words come before the characters: 0, the size of the whole record in bytes, the
    // type word, the rows and the columns. The characters therefore start at byte 20, row after
    // row with nothing between them.
    uint32_t header[5] = {0, uint32_t(r.size()), CHAR_MATRIX_WORD, uint32_t(rows.size()), uint32_t(columns)};
    std::memcpy(r.data(), header, sizeof header);
    for (size_t i = 0; i < rows.size(); ++i) std::memcpy(r.data() + 20 + i * columns, apl(rows[i]).data(), columns);
    return r;
}

// Each test gets its own System object, temporary folder and printer P, whose job is written to
// P.pdf in that folder. The printing lock lies outside these objects, so the fixture checks that
// it is free both before and after a test.
class PrinterTest : public ::testing::Test {
protected:
    // The application must exist before any printer is made. A lock still held here would make
    // each open in the test answer PRINTER_BUSY, so the test stops at once instead.
    void SetUp() override {
        kovawin_test::application();
        ASSERT_FALSE(IsPrintLocked());
        ASSERT_TRUE(folder_.isValid());
        printer_ = make("P");
    }
    // No event loop runs here, so the deletions that Qt has deferred are carried out by hand after
    // the objects are destroyed. The lock is checked last, because destroying a printer is also a
    // way to end its job.
    void TearDown() override {
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(IsPrintLocked());
    }
    // Links a new printer under the System object with a tie of its own and points its device at a
    // PDF named after it in the temporary folder. A test must close the job before reading that
    // file. The pointer is not for the test to delete; TearDown destroys the System object.
    QwiPrinter* make(const std::string& name) {
        auto* object = new QwiPrinter(nullptr, apl(name), &system_);
        link_last_child(&system_, object, next_tie_++);
        EXPECT_EQ(object->SetProperty(MEMBER_SCALE, ints({PIXELS}).data()), 0);
        object->Device().setOutputFormat(QPrinter::PdfFormat);
        object->Device().setOutputFileName(pdf(name));
        return object;
    }
    QString pdf(const std::string& name) { return folder_.filePath(QString::fromStdString(name) + ".pdf"); }
    // Returns the code alone. Several members are actions that run when they are read: open,
    // close, abort and eject are all called through here.
    int get(QwiObj* o, int member) {
        Bytes area(4096);
        return o->GetProperty(member, area.data(), uint32_t(area.size()));
    }
    // Reads a scalar or a vector as doubles. The upper half of the type word holds four times the
    // rank, so shifting by 18 gives the rank itself. Rank 0 means one number; otherwise the length
    // at byte 12 counts them.
    Numbers numbers(QwiObj* o, int member) {
        Bytes area(4096);
        EXPECT_EQ(o->GetProperty(member, area.data(), uint32_t(area.size())), 0) << member;
        Numbers out;
        uint32_t rank = word(area, 8) >> 18;
        uint32_t count = rank == 0 ? 1 : word(area, 12);
        for (uint32_t i = 0; i < count; ++i) {
            double d = 0;
            EXPECT_EQ(GetArrayFloat(area.data(), &d, i), 0);
            out.push_back(d);
        }
        return out;
    }
    int set(QwiObj* o, int member, const Bytes& value) { return o->SetProperty(member, value.data()); }
    // The PDF's pages as pdftotext gives them.
    QStringList pages(const std::string& name, const QStringList& options = {"-layout"}) {
        QProcess p;
        // The last argument makes pdftotext write to its standard output, so no text file has to
        // be read back.
        p.start("pdftotext", QStringList(options) << pdf(name) << "-");
        // A run that fails to finish gives no pages, which the size and content checks of the
        // callers then report.
        if (!p.waitForFinished(WAIT_MS)) return {};
        QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
        // pdftotext ends each page with a form feed, so the split leaves one blank piece after the
        // last page. Only that piece is dropped: a blank page earlier in the job stays in the list
        // and keeps the page numbers right.
        if (!out.isEmpty() && out.last().trimmed().isEmpty()) out.removeLast();
        return out;
    }
    // The left edges of the words of a PDF, in points.
    std::vector<std::pair<QString, double>> words(const std::string& name) {
        std::vector<std::pair<QString, double>> out;
        // With -bbox the output is HTML with one word element for each word, giving its edges in
        // points. The pieces are joined again because pages() splits at form feeds.
        QString html = pages(name, {"-bbox"}).join(QString());
        // The first group is the left edge, the second the word itself; the other attributes are
        // skipped.
        QRegularExpression word_tag(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
        for (auto m = word_tag.globalMatch(html); m.hasNext();) {
            auto match = m.next();
            out.emplace_back(match.captured(2), match.captured(1).toDouble());
        }
        return out;
    }

    QwiSystem system_{nullptr};
    QTemporaryDir folder_;
    QwiPrinter* printer_ = nullptr;
    int next_tie_ = 10;
};

TEST_F(PrinterTest, MembersReadTheirDefaultsAndRefuseBadValues) {
    struct Case {
        int member;
        Bytes value;  // empty: only read
        int code;
        Numbers reads;
    };
    // The rows run in order on one printer, so each reading builds on the rows before it. A
    // refused value must leave the earlier one in place: three margins answer LENGTH and the
    // margin still reads four zeros, then four margins are taken and read back.
    const std::vector<Case> cases = {
        {MEMBER_COPIES, {}, 0, {1}},
        {MEMBER_ORIENTATION, {}, 0, {0}},
        {MEMBER_MARGIN, {}, 0, {0, 0, 0, 0}},
        {MEMBER_POSITION, {}, 0, {0, 0}},
        {MEMBER_PITCH, {}, 0, {-1}},
        {MEMBER_LINEHEIGHT, {}, 0, {-1}},
        {MEMBER_PAGE, {}, 0, {0}},
        {MEMBER_MARGIN, ints({1, 2, 3}), LENGTH, {0, 0, 0, 0}},
        {MEMBER_MARGIN, ints({10, 20, 30, 40}), 0, {10, 20, 30, 40}},
        {MEMBER_POSITION, ints({5}), LENGTH, {0, 0}},
        {MEMBER_POSITION, ints({5, 7}), 0, {5, 7}},
        {MEMBER_PITCH, ints({-2}), DOMAIN, {-1}},
        {MEMBER_PITCH, ints({12}), 0, {12}},
        {MEMBER_PITCH, ints({-1}), 0, {-1}},
        {MEMBER_LINEHEIGHT, ints({1, 2}), LENGTH, {-1}},
        {MEMBER_LINEHEIGHT, ints({20}), 0, {20}},
        {MEMBER_COPIES, ints({3}), 0, {3}},
        {MEMBER_COPIES, text("a"), DOMAIN, {3}},
        {MEMBER_ORIENTATION, ints({2}), DOMAIN, {0}},
        {MEMBER_ORIENTATION, ints({1}), 0, {1}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (!c.value.empty()) {
            EXPECT_EQ(set(printer_, c.member, c.value), c.code) << "case " << i;
        }
        EXPECT_EQ(numbers(printer_, c.member), c.reads) << "case " << i;
    }
    // The last row set the orientation to 1, and this shows that it reached the print device and
    // not just the member.
    EXPECT_EQ(printer_->Device().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(set(printer_, MEMBER_PRINTERNAME, text("no such printer here")), NO_OBJECT);
    EXPECT_EQ(get(printer_, MEMBER_PAGEFORMAT), DOMAIN);
    EXPECT_EQ(set(printer_, MEMBER_PAGEFORMAT, ints({1})), DOMAIN);
    // An unknown dialog shows nothing.
    EXPECT_EQ(set(printer_, MEMBER_SETUP, ints({2})), DOMAIN);
    // None of the calls above, refused ones included, may leave an override cursor on the
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// One job of the whole front end at a time; every end of a job gives the
// lock back, the generic close and destruction included.
TEST_F(PrinterTest, AJobHoldsThePrintingLockUntilItEnds) {
    // A second printer under the same System object, there to compete with P for the lock.
    QwiPrinter* other = make("Q");
    ASSERT_EQ(get(printer_, MEMBER_OPEN), 0);
    EXPECT_TRUE(printer_->opened);
    EXPECT_TRUE(IsPrintLocked());
    EXPECT_EQ(get(printer_, MEMBER_OPEN), 0);  // the same job
    // Neither an explicit open nor a print, which would start a job by itself, gets past the lock,
    // and the refused printer must not count itself as opened.
    EXPECT_EQ(get(other, MEMBER_OPEN), PRINTER_BUSY);
    EXPECT_EQ(set(other, MEMBER_PRINT, text("x")), PRINTER_BUSY);
    EXPECT_FALSE(other->opened);
    // Name, copies and orientation are refused while the job is open. Orientation 1 is accepted by
    // an idle printer in the table of members above, so it is the open job that matters.
    EXPECT_EQ(set(printer_, MEMBER_PRINTERNAME, text("")), DOMAIN);
    EXPECT_EQ(set(printer_, MEMBER_COPIES, ints({2})), DOMAIN);
    EXPECT_EQ(set(printer_, MEMBER_ORIENTATION, ints({1})), DOMAIN);
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);
    EXPECT_FALSE(IsPrintLocked());

    // The other printer can open now that P has closed. Abort has to release the lock and clear
    // the opened state just as close does.
    ASSERT_EQ(get(other, MEMBER_OPEN), 0);
    ASSERT_EQ(get(other, MEMBER_ABORT), 0);
    EXPECT_FALSE(IsPrintLocked());
    EXPECT_FALSE(other->opened);

    ASSERT_EQ(set(printer_, MEMBER_POSITION, ints({40, 50})), 0);
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);  // idle: the position only
    EXPECT_EQ(numbers(printer_, MEMBER_POSITION), (Numbers{0, 0}));

    ASSERT_EQ(get(printer_, MEMBER_OPEN), 0);
    printer_->Close(true);
    EXPECT_FALSE(IsPrintLocked());
    EXPECT_FALSE(printer_->opened);

    // Printing without an open starts the job and takes the lock. Destroying the printer in the
    // middle of that job must finish the document too, which is why the text is looked for in
    // Q.pdf afterwards.
    ASSERT_EQ(set(other, MEMBER_PRINT, text("gone")), 0);
    EXPECT_TRUE(IsPrintLocked());
    other->Destroy();
    EXPECT_FALSE(IsPrintLocked());
    EXPECT_TRUE(pages("Q").join("").contains("gone"));

    // The session's printing holds the same lock.
    ASSERT_TRUE(AcquirePrintLock());
    EXPECT_EQ(get(printer_, MEMBER_OPEN), PRINTER_BUSY);
    // This lock was taken without a Printer object, so no close gives it back; the check in
    // TearDown would fail without this call.
    ReleasePrintLock();
}

// Rows of a matrix start at the column printing began in, one line
// advance apart; afterwards the pen stands after the last row's text.
TEST_F(PrinterTest, MatrixRowsShareTheirStartingColumn) {
    // Positions are row first, then column. Three rows starting at row 100 with an advance of 20
    // leave the pen on the last row, at 100 + 2 * 20 = 140, and to the right of column 150.
    ASSERT_EQ(set(printer_, MEMBER_LINEHEIGHT, ints({20})), 0);
    ASSERT_EQ(set(printer_, MEMBER_POSITION, ints({100, 150})), 0);
    ASSERT_EQ(set(printer_, MEMBER_PRINT, char_matrix({"alpha", "bravo", "delta"})), 0);
    Numbers at = numbers(printer_, MEMBER_POSITION);
    EXPECT_EQ(at[0], 140);
    EXPECT_GT(at[1], 150);
    ASSERT_EQ(set(printer_, MEMBER_PRINT, char_matrix({"x"})), 0);  // goes on from there
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);
    auto found = words("P");
    // The x was printed where the pen stood after delta, so pdftotext sees the two as one word and
    // finds three words, not four.
    ASSERT_EQ(found.size(), 3u);
    for (const auto& [word_text, left] : found) EXPECT_NEAR(left, found[0].second, 0.5) << word_text.toStdString();
    EXPECT_EQ(found[2].first, "deltax");
    EXPECT_EQ(pages("P").size(), 1);
    // Rank above 2 and numbers are refused.
    Bytes cube(24, 0);
    // The upper half of the type word is 0xC, which is 4 * 3 and so rank 3. Three axis words of 0
    // follow, which makes 24 bytes in all.
    uint32_t header[6] = {0, 24, 0xC000B, 0, 0, 0};
    std::memcpy(cube.data(), header, sizeof header);
    EXPECT_EQ(set(printer_, MEMBER_PRINT, cube), RANK);
    EXPECT_EQ(set(printer_, MEMBER_PRINT, ints({1})), DOMAIN);
    // The job was closed before these two calls, so a refused print must not have started a new
    // one.
    EXPECT_FALSE(IsPrintLocked());
}

// A PDF file is a printer beside the installed ones, and the default where
// none is installed: a job writes it in the current folder under the job's
// title.
TEST_F(PrinterTest, JobsGoToAPdfFileNamedByTheTitle) {
    // Made without make(), which would set the output format and file name itself; here the object
    // has to choose both. It is therefore linked by hand after P, with a tie from the same
    // counter.
    auto* fresh = new QwiPrinter(nullptr, apl("F"), &system_);
    printer_->nextSibling = fresh;
    fresh->tie = next_tie_++;
    Bytes area(4096);
    // Characters of a vector start at byte 16, after the length at byte 12.
    auto name_of = [&] {
        EXPECT_EQ(fresh->GetProperty(MEMBER_PRINTERNAME, area.data(), uint32_t(area.size())), 0);
        return std::string(reinterpret_cast<char*>(area.data()) + 16, word(area, 12));
    };
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_EQ(name_of(), apl(PDF_PRINTER_NAME));
    }
    ASSERT_EQ(set(fresh, MEMBER_PRINTERNAME, text("print to file (pdf)")), 0);
    EXPECT_EQ(name_of(), apl(PDF_PRINTER_NAME));
    ASSERT_EQ(set(fresh, MEMBER_CAPTION, text("report")), 0);
    QString previous = QDir::currentPath();
    // The job's file goes to the current folder, so that is the temporary one from before printing
    // until after the close. The title gives report.pdf, the name pages() looks for.
    QDir::setCurrent(folder_.path());
    ASSERT_EQ(set(fresh, MEMBER_PRINT, text("hello")), 0);
    ASSERT_EQ(get(fresh, MEMBER_CLOSE), 0);
    QDir::setCurrent(previous);
    QStringList printed = pages("report");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains("hello")) << printed[0].toStdString();
}

// With a fixed pitch a backspace steps back one pitch: C lands on B.
TEST_F(PrinterTest, FixedPitchBackspaceOverprints) {
    // With a pitch of 40 from column 100, A stands at 100 and B at 140, leaving the pen at 180.
    // The backspace returns it to 140, C is printed there, and the pen ends at 180 again, on the
    // same row 50.
    ASSERT_EQ(set(printer_, MEMBER_PITCH, ints({40})), 0);
    ASSERT_EQ(set(printer_, MEMBER_POSITION, ints({50, 100})), 0);
    std::string line = apl("AB");
    // Added as a raw code and not through apl(), which is for the text around it.
    line += char(8);
    line += apl("C");
    ASSERT_EQ(set(printer_, MEMBER_PRINT, CharRecord(line)), 0);
    EXPECT_EQ(numbers(printer_, MEMBER_POSITION), (Numbers{50, 180}));
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);
    std::map<QString, double> left;
    for (const auto& [w, x] : words("P")) left[w] = x;
    ASSERT_TRUE(left.count("A") && left.count("B") && left.count("C"));
    // One pitch of 40 is 30 points on the page; half a point is allowed for rounding.
    EXPECT_NEAR(left["B"] - left["A"], 40 * 72.0 / 96, 0.5);
    EXPECT_NEAR(left["C"], left["B"], 0.5);
}

// Text reaching the bottom margin goes on at the top of a new page in the
// same column; a long line is written in pieces on one line.
TEST_F(PrinterTest, TextBreaksToNewPagesAndLongLinesStayWhole) {
    ASSERT_EQ(set(printer_, MEMBER_MARGIN, ints({20, 20, 30, 30})), 0);
    double height = numbers(printer_, MEMBER_SIZE)[0];
    // Two lines fit on a page.
    ASSERT_EQ(set(printer_, MEMBER_LINEHEIGHT, ints({int(height) / 3})), 0);
    ASSERT_EQ(get(printer_, MEMBER_OPEN), 0);
    ASSERT_EQ(set(printer_, MEMBER_PRINT, char_matrix({"alpha", "bravo", "third"})), 0);
    // Two of the three rows fill the first page, so the third has already moved the job to page 2.
    EXPECT_EQ(numbers(printer_, MEMBER_PAGE), Numbers{2});
    // The pen moves along the whole text, whatever its pieces.
    Numbers before = numbers(printer_, MEMBER_POSITION);
    std::string long_line(1000, 'w');
    ASSERT_EQ(set(printer_, MEMBER_PRINT, CharRecord(apl(long_line))), 0);
    Numbers after = numbers(printer_, MEMBER_POSITION);
    EXPECT_EQ(after[0], before[0]);
    // Built for the print device, so that widths are measured at its resolution and not the
    // screen's. The tolerance of 2 below leaves room for rounding between the pieces.
    QFontMetrics metrics(printer_->FontWidget()->font(), &printer_->Device());
    EXPECT_NEAR(after[1] - before[1], metrics.horizontalAdvance(QString(1000, 'w')), 2);
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);
    // Raw order follows the order of printing instead of rebuilding the layout around the very
    // long line.
    QStringList found = pages("P", {"-raw"});
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found[0].contains("alpha"));
    EXPECT_TRUE(found[0].contains("bravo"));
    EXPECT_TRUE(found[1].contains("third"));
    auto placed = words("P");
    ASSERT_GE(placed.size(), 3u);
    // The long line begins directly after third, so the word found may run on into it.
    EXPECT_TRUE(placed[2].first.startsWith("third"));
    EXPECT_NEAR(placed[2].second, placed[0].second, 0.5);  // the same column
}

TEST_F(PrinterTest, EjectStartsAJobAndANewPage) {
    // With no job open, eject starts one and leaves its first page blank, so the page number reads
    // 2 at once and the text below lands on the second sheet.
    ASSERT_EQ(get(printer_, MEMBER_EJECT), 0);
    EXPECT_TRUE(printer_->opened);
    EXPECT_EQ(numbers(printer_, MEMBER_PAGE), Numbers{2});
    ASSERT_EQ(set(printer_, MEMBER_PRINT, text("second page")), 0);
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);
    QStringList found = pages("P");
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found[0].trimmed().isEmpty());
    EXPECT_TRUE(found[1].contains("second page"));
}

TEST_F(PrinterTest, DrawStartsAJobAndDrawsOnThePage) {
    Bytes command = NestedRecord({CharRecord(apl("text")), CharRecord(apl("drawn here")), IntegerRecord(30),
                                  IntegerRecord(90)});
    // The scale is sent in a call of its own, and the 90 in the next call is still measured under
    // it: 90 * 72 / 96 = 67.5 points from the left edge.
    ASSERT_EQ(set(printer_, MEMBER_DRAW, NestedRecord({CharRecord(apl("scale")), IntegerRecord(PIXELS)})), 0);
    ASSERT_EQ(set(printer_, MEMBER_DRAW, command), 0);
    EXPECT_TRUE(IsPrintLocked());
    // A refused drawing command does not end the job: the close still succeeds and the text drawn
    // earlier is in the file.
    ASSERT_EQ(set(printer_, MEMBER_DRAW, NestedRecord({CharRecord(apl("circle")), CharRecord(apl("x"))})), DOMAIN);
    ASSERT_EQ(get(printer_, MEMBER_CLOSE), 0);
    auto found = words("P");
    ASSERT_FALSE(found.empty());
    // pdftotext splits the drawn text at its space, so the first word alone carries the left edge.
    EXPECT_EQ(found[0].first, "drawn");
    EXPECT_NEAR(found[0].second, 90 * 72.0 / 96, 1.0);
}

}  // namespace
