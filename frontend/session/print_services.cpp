/*
 * Prints text windows, editor windows and workspace or class listings. Each source becomes a list
 * of lines with optional colour ranges; `PrintLines` cuts these into rows, fills pages with them
 * and draws them on the one shared printer. A listing is gathered in an errand of the
 * interpreter's task and then handed to the GUI thread, where the dialog and the drawing run. The
 * print lock is taken before a window is printed or a listing gathered, and is held until the job
 * ends or is cancelled.
 */
#include "frontend/session/print_services.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTextBlock>
#include <QWidget>

#include <algorithm>

#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/graphics/chart.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/wsexplorer.h"

namespace kovawin {

namespace {


// The preferences keep margins as whole hundredths of a millimetre, so 1270 stands for 12.7 mm.
constexpr double HUNDREDTHS_PER_MM = 100.0;
constexpr char APL_LINE_END = 13;
// The categories of the listing, in the order printed: functions and
// operators, then classes.  Variables print nothing of their own.
const std::array<std::vector<int>, 2> LISTED_CATEGORIES = {
    std::vector<int>{CATEGORY_FUNCTIONS, CATEGORY_FUNCTIONS_LOCKED, CATEGORY_OPERATORS, CATEGORY_OPERATORS_LOCKED},
    std::vector<int>{CATEGORY_CLASSES}};
constexpr int TAB_COLUMNS = 8;

// A piece of a printed row: its text at an x position, in its colours.
struct Piece {
    // In printer pixels from the left edge of the printable area.
    int x = 0;
    QString text;
    LineColours colours;
};

// One printed row.
struct Row {
    std::vector<Piece> pieces;
};

// The colours of the `n` characters from `from`, counted from there.
LineColours SliceColours(const LineColours& colours, int from, int n) {
    // Ranges outside the slice are dropped and those crossing its edge are cut. A range at 3 of
    // length 5, sliced from 4 for 10 characters, runs from 4 to 8 and comes out at 0 with length
    // 4.
    LineColours slice;
    for (const QTextLayout::FormatRange& range : colours) {
        int start = std::max(range.start, from), end = std::min(range.start + range.length, from + n);
        if (start >= end) continue;
        QTextLayout::FormatRange part = range;
        part.start = start - from;
        part.length = end - start;
        slice << part;
    }
    return slice;
}

// The colours moved `by` characters to the right.
LineColours ShiftColours(LineColours colours, int by) {
    for (QTextLayout::FormatRange& range : colours) range.start += by;
    return colours;
}

// The characters of `text` from `from` that fit in `width`; at least one.
int FittingLength(const QFontMetrics& fm, const QString& text, int from, int width) {
    int used = 0, n = 0;
    for (int i = from; i < text.size(); ++i) {
        int w = fm.horizontalAdvance(text[i]);
        // The test on `n` lets one character through even when it is wider than the width; without
        // it the wrapping loop in `PrintLines` would never advance.
        if (used + w > width && n > 0) break;
        used += w;
        ++n;
    }
    return n;
}

// The text with its tabs turned into blanks; the colours follow their
// characters.
QString ExpandTabs(const QString& text, LineColours& colours) {
    QString out;
    // Maps each index of the source to its place in the output, with one more entry for the end so
    // that a range reaching it can be mapped. For "ab", a tab and "c" it holds 0, 1, 2, 8, 9: the
    // tab becomes six blanks, and a range over the tab alone grows from length 1 to 6.
    std::vector<int> at(text.size() + 1);
    for (int i = 0; i < text.size(); ++i) {
        at[i] = int(out.size());
        if (text[i] == u'\t')
            out += QString(TAB_COLUMNS - out.size() % TAB_COLUMNS, u' ');
        else
            out += text[i];
    }
    at[text.size()] = int(out.size());
    for (QTextLayout::FormatRange& range : colours) {
        // Clamped so that a range reaching past the text still indexes within `at`.
        int start = std::clamp(range.start, 0, int(text.size()));
        int end = std::clamp(range.start + range.length, start, int(text.size()));
        range.start = at[start];
        range.length = at[end] - at[start];
    }
    return out;
}

// `y` is the baseline, which is what `drawText` takes. A text layout is placed by its top instead,
// so the coloured path goes up by the line's ascent to put both kinds on the same baseline.
void DrawPiece(QPainter& painter, QPaintDevice* device, const QFont& font, int y, const Piece& piece) {
    if (piece.colours.isEmpty()) {
        painter.drawText(piece.x, y, piece.text);
        return;
    }
    QTextLayout layout(piece.text, font, device);
    layout.setFormats(piece.colours);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The row was already cut to fit, so the width is made too large for the layout to break it
    // again; only the one line created here would be drawn.
    line.setLineWidth(1e9);
    layout.endLayout();
    layout.draw(&painter, QPointF(piece.x, y - line.ascent()));
}

// Counts the digits of a number that is not negative: 0 gives 1, and 119 goes through 11 to 1 and
// gives 3.
int DecimalDigits(int n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

PrintLayout LayoutFromPreferences(const QFont& font, const QString& header, bool numbered) {
    const PreferenceRecord& p = Prefs.values;
    PrintLayout layout;
    // An empty header is how `PrintLines` is told to print none and to reserve no rows for it.
    layout.header = p.print_header ? header : QString();
    layout.footer = p.print_footer;
    layout.wrap = p.print_wrap_lines;
    layout.numbered = numbered;
    layout.left = p.print_margin_left;
    layout.top = p.print_margin_top;
    layout.right = p.print_margin_right;
    layout.bottom = p.print_margin_bottom;
    layout.font = font;
    return layout;
}

// Returns the number of pages in one copy, or 0 when the printer cannot be started. `colours` may
// be shorter than `lines`, or empty: a line without an entry prints plain.
int PrintLines(QPrinter& printer, const QStringList& lines, const PrintLayout& layout,
               const std::vector<LineColours>& colours) {
    // With full page off, the painter's origin is the corner inside the margins, so the positions
    // below need no margin added.
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(std::max(0, layout.left) / HUNDREDTHS_PER_MM,
                                     std::max(0, layout.top) / HUNDREDTHS_PER_MM,
                                     std::max(0, layout.right) / HUNDREDTHS_PER_MM,
                                     std::max(0, layout.bottom) / HUNDREDTHS_PER_MM),
                           QPageLayout::Millimeter);
    // Read before the count is set to 1 below, or the number asked for would be lost.
    int copies = std::max(1, printer.copyCount());
    bool collate = printer.collateCopies();
    // The copies are made here, so that every kind of printer (a file too)
    // gives them.
    printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    painter.setFont(layout.font);
    painter.setPen(Qt::black);
    // Measured for the printer, so that widths and heights are in its pixels and not the screen's.
    QFontMetrics fm(layout.font, &printer);
    QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const int line_height = fm.lineSpacing();
    // Header and footer each take two rows: their text and a blank row between it and the body.
    const int header_lines = layout.header.isEmpty() ? 0 : 2;
    const int footer_lines = layout.footer ? 2 : 0;
    // An area 1000 high with lines of 40 has 25 rows, which leaves 21 with both header and footer.
    // At least one is kept, since the page count divides by this.
    const int rows_per_page = std::max(1, area.height() / line_height - header_lines - footer_lines);
    const int width = area.width();
    int indent = 0;
    if (layout.numbered) {
        // Numbers start at 0 at the lowest, so the largest possible is one less than the line
        // count: 120 lines need room for 119, three digits. In a listing, where each function
        // starts its numbers anew, this is an upper bound.
        int digits = DecimalDigits(std::max(0, int(lines.size()) - 1));
        indent = fm.horizontalAdvance(QString("[%1]  ").arg(0, digits));
    }

    std::vector<Row> rows;
    for (int l = 0; l < lines.size(); ++l) {
        const QString& line = lines[l];
        LineColours line_colours = size_t(l) < colours.size() ? colours[size_t(l)] : LineColours();
        int x = 0;
        QString text = line;
        Row row;
        // In a numbered layout the first tab of a line parts its label from its text. A tab at the
        // very start means no label, yet the text is still indented; a line with no tab starts at
        // the left edge.
        int tab = layout.numbered ? int(line.indexOf(u'\t')) : -1;
        if (tab >= 0) {
            if (tab > 0) row.pieces.push_back({0, line.left(tab), SliceColours(line_colours, 0, tab)});
            x = indent;
            text = line.mid(tab + 1);
            // Counted again from the character after the tab, which also drops any colours of the
            // label.
            line_colours = SliceColours(line_colours, tab + 1, int(text.size()));
        }
        // Done after the label is cut off, so tab stops count from the start of the text column.
        text = ExpandTabs(text, line_colours);
        int available = std::max(1, width - x);
        if (!layout.wrap) {
            // Without wrapping, what does not fit in the width is left out.
            int n = FittingLength(fm, text, 0, available);
            row.pieces.push_back({x, text.left(n), SliceColours(line_colours, 0, n)});
            rows.push_back(std::move(row));
            continue;
        }
        int from = 0;
        // The body runs once even for an empty text, so that a blank line still takes a row. A
        // text of 250 characters where 100 fit gives rows of 100, 100 and 50; the later ones keep
        // `x` but carry no label.
        do {
            int n = FittingLength(fm, text, from, available);
            row.pieces.push_back({x, text.mid(from, n), SliceColours(line_colours, from, n)});
            rows.push_back(std::move(row));
            row = Row{};
            from += n;
        } while (from < text.size());
    }
    // Rounds up: 43 rows at 21 a page make 3 pages. No rows at all still make one page.
    int pages = std::max(1, int((rows.size() + rows_per_page - 1) / rows_per_page));

    bool first = true;
    auto draw_page = [&](int page) {
        // Starting the painter already opened the first sheet, so a new page is asked for only
        // before the later ones, further copies included.
        if (!first) printer.newPage();
        first = false;
        int y = fm.ascent();
        if (header_lines) painter.drawText(0, y, layout.header);
        y += header_lines * line_height;
        size_t end = std::min(rows.size(), size_t(page + 1) * size_t(rows_per_page));
        for (size_t r = size_t(page) * size_t(rows_per_page); r < end; ++r) {
            for (const Piece& piece : rows[r].pieces) DrawPiece(painter, &printer, layout.font, y, piece);
            y += line_height;
        }
        if (footer_lines) {
            // Placed by the full row count and not by the rows drawn, so that a short last page
            // has its footer at the same height.
            int footer_y = fm.ascent() + (header_lines + rows_per_page + 1) * line_height;
            painter.drawText(0, footer_y, QString(PAGE_NUMBER_FORMAT).arg(page + 1));
        }
    };
    // Two copies of three pages come out as 1 2 3 1 2 3 when collated, and as 1 1 2 2 3 3
    // otherwise.
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = 0; p < pages; ++p) draw_page(p);
    } else {
        for (int p = 0; p < pages; ++p)
            for (int c = 0; c < copies; ++c) draw_page(p);
    }
    painter.end();
    return pages;
}

namespace {

// The lines of a definition's text, each cut after its first
// `PRINT_LINE_LIMIT` characters.
QStringList SourceLines(const DefinitionText& text) {
    QStringList lines;
    size_t start = 0;
    // A line end closes a line rather than opening another, so a text that ends with one gives no
    // extra empty line.
    while (start < text.text.size()) {
        size_t end = text.text.find(APL_LINE_END, start);
        if (end == std::string::npos) end = text.text.size();
        QString line = UnicodeOfApl(std::string_view(text.text).substr(start, end - start));
        if (line.size() >= PRINT_LINE_LIMIT) line = line.left(PRINT_LINE_LIMIT) + "...";
        lines << line;
        start = end + 1;
    }
    // At least one line is returned, because `ObjectListing` writes into the first without
    // checking.
    if (lines.isEmpty()) lines << QString();
    return lines;
}

// Adds one object to the listing, and its source when it is a function
// that colouring needs.
void AddObject(ListingText& listing, const QString& name, const DefinitionText& text) {
    // Taken before the object's lines are added, so it is the index of its first printed line.
    // `ListingColours` relies on printed line `first + i` being source line `i`.
    int first = int(listing.lines.size());
    listing.lines << ObjectListing(name, text);
    if (text.text.empty() || text.kind == DEFINITION_KIND_OBJECT) return;
    listing.sources.push_back({first, SourceLines(text)});
}

// The interpreter's classes of the names of the listing's functions.
void FillListingNames(APLTask& task, ListingText& listing) {
    // All names are gathered first and looked up in one go, each once. This needs the task, so it
    // belongs to the gathering; the colouring later reads only the filled cache.
    QStringList names;
    for (const ListingText::Source& source : listing.sources)
        for (const QString& line : source.lines) names << NameClassCache::NamesOf(line);
    names.removeDuplicates();
    listing.names.Fill(task, names);
}

}  // namespace

QStringList ObjectListing(const QString& name, const DefinitionText& text) {
    // An empty definition text is taken to mean a locked object, which prints as a single line.
    if (text.text.empty()) return {QString(LOCKED_LISTING_FORMAT).arg(name)};
    QStringList lines = SourceLines(text);
    bool is_class = text.kind == DEFINITION_KIND_OBJECT;
    if (is_class) {
        lines[0] = "\tClass " + lines[0];
        return lines;
    }
    lines[0] = QString("\t") + DEL_CHARACTER + lines[0];
    for (int i = 1; i < lines.size(); ++i) lines[i] = QString("[%1]\t").arg(i) + lines[i];
    lines << QString("\t") + DEL_CHARACTER;
    return lines;
}

ListingText WorkspaceListingLines(APLTask& task) {
    // The workspace's items rather than its name lists: the name lists
    // leave locked functions out, and the listing shows them as locked.
    std::vector<ExplorerItem> items = GatherExplorerItems(task);
    // Sorted once here; the passes below only filter, so names stay in order within each group.
    std::sort(items.begin(), items.end(),
              [](const ExplorerItem& a, const ExplorerItem& b) { return a.name < b.name; });
    ListingText listing;
    for (const std::vector<int>& categories : LISTED_CATEGORIES) {
        for (const ExplorerItem& item : items) {
            if (std::find(categories.begin(), categories.end(), item.category) == categories.end()) continue;
            AddObject(listing, item.name, task.lookup_name(HostNameOf(item.name).c_str(), false));
            listing.lines << QString() << QString();
        }
    }
    FillListingNames(task, listing);
    return listing;
}

ListingText ClassListingLines(APLTask& task, const QString& className) {
    ListingText listing;
    AddObject(listing, className, task.lookup_name(HostNameOf(className).c_str(), false));
    return listing;
}

// Gives one entry for each printed line; lines that belong to no source, such as locked objects,
// classes and closing dels, keep an empty one.
std::vector<LineColours> ListingColours(const ListingText& listing) {
    std::vector<LineColours> colours(size_t(listing.lines.size()));
    for (const ListingText::Source& source : listing.sources) {
        HeaderParts header = ParseHeader(source.lines.value(0));
        QStringList labels = CollectLabels(source.lines);
        for (int i = 0; i < source.lines.size(); ++i) {
            const QString& printed = listing.lines[source.first + i];
            // The printed line is the source line behind its del or number.
            int prefix = int(printed.size() - source.lines[i].size());
            colours[size_t(source.first + i)] =
                ShiftColours(SyntaxFormats(source.lines[i], &listing.names, nullptr, header, labels, false), prefix);
        }
    }
    return colours;
}

// Works in whole lines: a selection that starts or ends within a line takes that line in full.
// With nothing selected the whole text is given.
QStringList WindowLines(const MRichEdit& text, bool selection_only) {
    int first = 0, last = text.GetLineCount() - 1;
    if (selection_only && text.SelLength() > 0) {
        first = text.CharToLineNum(text.SelStart());
        last = text.CharToLineNum(text.SelStart() + text.SelLength());
    }
    QStringList lines;
    // `GetLine` returns at most one character fewer than the size given, hence the 1 added.
    for (int line = first; line <= last; ++line) lines << text.GetLine(line, text.LineLength(line) + 1);
    return lines;
}

PrintDialogRunner RunPrintDialog = [](QPrinter& printer, bool offer_selection) {
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, offer_selection);
    return dialog.exec() == QDialog::Accepted;
};

PageSetupRunner RunPageSetup = [](QPrinter& printer) {
    QPageSetupDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
};

// Created on first use and kept for the life of the program, so choices made in one dialog are
// still there for the next job.
QPrinter& ApplicationPrinter() {
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

int PrintChartPage(MChart& chart) {
    QPrinter& printer = ApplicationPrinter();
    const PreferenceRecord& p = Prefs.values;
    int dpi = printer.resolution();
    return chart.Print(printer, ChartPageMargin(p.print_margin_left, dpi), ChartPageMargin(p.print_margin_right, dpi),
                       ChartPageMargin(p.print_margin_top, dpi), ChartPageMargin(p.print_margin_bottom, dpi));
}

PrintResult PrintTextWindow(const MRichEdit& text, const QString& title) {
    // Taken before the dialog opens, so a second job is turned away without asking; each return
    // below must give it back.
    if (!AcquirePrintLock()) return PRINT_PRINTER_IN_USE;
    QPrinter& printer = ApplicationPrinter();
    // The shared printer still holds the range of the last job, so it is reset before the dialog
    // shows.
    printer.setPrintRange(QPrinter::AllPages);
    if (!RunPrintDialog(printer, text.SelLength() > 0)) {
        ReleasePrintLock();
        return PRINT_CANCELLED;
    }
    printer.setDocName(title);
    bool selection = printer.printRange() == QPrinter::Selection && text.SelLength() > 0;
    PrintLines(printer, WindowLines(text, selection), LayoutFromPreferences(text.font(), title, false));
    ReleasePrintLock();
    return PRINT_DONE;
}

PrintResult PrintEditorWindow(const MRichEdit& text, const QString& title, bool numbered, bool coloured) {
    if (!AcquirePrintLock()) return PRINT_PRINTER_IN_USE;
    QPrinter& printer = ApplicationPrinter();
    printer.setPrintRange(QPrinter::AllPages);
    if (!RunPrintDialog(printer, text.SelLength() > 0)) {
        ReleasePrintLock();
        return PRINT_CANCELLED;
    }
    printer.setDocName(title);
    bool selection = printer.printRange() == QPrinter::Selection && text.SelLength() > 0;
    QStringList lines = WindowLines(text, selection);
    int first = selection ? text.CharToLineNum(text.SelStart()) : 0;
    std::vector<LineColours> colours;
    if (coloured) {
        // The colours the editor gave each line.
        for (int i = 0; i < lines.size(); ++i)
            colours.push_back(text.document()->findBlockByNumber(first + i).layout()->formats());
    }
    if (numbered) {
        for (int i = 0; i < lines.size(); ++i) {
            QString number = QString("[%1]\t").arg(first + i);
            lines[i] = number + lines[i];
            // The label put in front, tab included, moves the text to the right, and the colours
            // must follow: 4 characters for "[7]" and its tab.
            if (coloured) colours[size_t(i)] = ShiftColours(colours[size_t(i)], int(number.size()));
        }
    }
    PrintLines(printer, lines, LayoutFromPreferences(text.font(), title, numbered), colours);
    ReleasePrintLock();
    return PRINT_DONE;
}

// Takes no print lock itself: `PrintGathered` holds it around this call. It opens a dialog, so it
// must run on the GUI thread.
PrintResult PrintListing(const ListingText& listing, const QString& workspace_name, const QFont& font,
                         const QString& job) {
    QPrinter& printer = ApplicationPrinter();
    printer.setPrintRange(QPrinter::AllPages);
    if (!RunPrintDialog(printer, false)) return PRINT_CANCELLED;
    printer.setDocName(job);
    std::vector<LineColours> colours;
    if (Prefs.values.print_syntax_color) colours = ListingColours(listing);
    PrintLines(printer, listing.lines, LayoutFromPreferences(font, LISTING_HEADER_PREFIX + workspace_name, true),
               colours);
    return PRINT_DONE;
}

// True means only that the errand was posted; the outcome comes later through `done`, on the GUI
// thread. False means another job holds the lock, and `done` is then not called.
bool PrintGathered(APLTask& task, QWidget* text, std::function<ListingText(APLTask&)> gather, const QString& job,
                   std::function<void(int)> done) {
    if (!AcquirePrintLock()) return false;
    // The window may be closed while the listing is gathered. The pointer then turns null and the
    // job ends as cancelled, still releasing the lock and calling `done`.
    QPointer<QWidget> window(text);
    // Held by address, so the task must live until the errand has run.
    APLTask* on = &task;
    task.PostErrand([on, window, gather, job, done] {
        ListingText listing = gather(*on);
        QString name = UnicodeOfHost(on->get_workspace_name());
        PostToGuiThread([window, listing, name, job, done] {
            int result = PRINT_CANCELLED;
            if (window) result = PrintListing(listing, name, window->font(), job);
            // Released before `done` is called, so that `done` can start another print job.
            ReleasePrintLock();
            if (done) done(result);
        });
    });
    return true;
}

bool PrintClassSummary(const QString& className, QWidget* text, const QString& title, APLTask& task,
                       std::function<void(int)> done) {
    // The name is captured by value, since the errand runs after this call has returned.
    return PrintGathered(
        task, text, [className](APLTask& on) { return ClassListingLines(on, className); }, title, std::move(done));
}

bool PageSetup() {
    QPrinter& printer = ApplicationPrinter();
    PreferenceRecord& p = Prefs.values;
    // The dialog opens with the margins of the preferences, whatever an earlier job left on the
    // shared printer.
    printer.setPageMargins(QMarginsF(p.print_margin_left / HUNDREDTHS_PER_MM, p.print_margin_top / HUNDREDTHS_PER_MM,
                                     p.print_margin_right / HUNDREDTHS_PER_MM,
                                     p.print_margin_bottom / HUNDREDTHS_PER_MM),
                           QPageLayout::Millimeter);
    // Cancelling leaves the preferences as they were.
    if (!RunPageSetup(printer)) return false;
    QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    // Rounded and not truncated, since a margin such as 12.7 mm may come back a hair below its
    // value and would otherwise lose a hundredth.
    p.print_margin_left = int(std::lround(m.left() * HUNDREDTHS_PER_MM));
    p.print_margin_top = int(std::lround(m.top() * HUNDREDTHS_PER_MM));
    p.print_margin_right = int(std::lround(m.right() * HUNDREDTHS_PER_MM));
    p.print_margin_bottom = int(std::lround(m.bottom() * HUNDREDTHS_PER_MM));
    return true;
}

}  // namespace kovawin
