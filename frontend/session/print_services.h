// Printing: the print engine that lays lines
// of text out on pages (margins, header, footer with page numbers, line
// numbers with a hanging indent, wrapping or cutting long lines, copies and
// collation), the workspace listing, the window print and page setup.
//
// Every printing path takes the lock first and gives it back when done; a
// second print while one holds it is refused with `PRINTER_IN_USE`.  The
// print and page-setup dialogs are reached through replaceable runners, so
// that tests answer them.  The listing's text is gathered by the task's
// worker; pages are painted on the GUI thread.
#pragma once

#include <QFont>
#include <QStringList>
#include <QTextLayout>

#include <functional>

#include "common/apl_task.h"
#include "frontend/app/print_lock.h"
#include "frontend/session/syntax_scanner.h"

class QPrinter;
class QWidget;

namespace kovawin {

class APLTask;
class MChart;
class MRichEdit;

inline constexpr const char* PRINTER_IN_USE = "Cannot open printer - it is already in use";
inline constexpr const char* LISTING_TITLE = "Kova Workspace Listing";
inline constexpr const char* LISTING_HEADER_PREFIX = "Kova Workspace Listing: ";
inline constexpr const char* PAGE_NUMBER_FORMAT = "Page %1";
inline constexpr const char* LOCKED_LISTING_FORMAT = "%1  *** Locked ***";
inline constexpr const char* PAGE_SETUP_CAPTION = "Page Set&up...";
inline constexpr const char* PRINT_MENU_CAPTION = "&Print";
inline constexpr const char* PRINT_WINDOW_CAPTION = "Window &Contents...";
inline constexpr const char* PRINT_LISTING_CAPTION = "&Workspace Listing...";
// A source line is printed up to this many characters and then "...".
inline constexpr int PRINT_LINE_LIMIT = 4086;
inline constexpr QChar DEL_CHARACTER = u'∇';

// How lines are put on pages.  Margins are in hundredths of a millimetre.
struct PrintLayout {
    QString header;  // printed at the top of every page; none when empty
    bool footer = false;
    bool wrap = true;
    // Lines of the form "[n]\t..." or "\t..." put the text after the tab at
    // an indent that fits the widest number; wrapped parts hang there too.
    bool numbered = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    QFont font;
};

// The layout the print preferences give, with the font and header.
PrintLayout LayoutFromPreferences(const QFont& font, const QString& header, bool numbered);

// The colours of one printed line: ranges of its characters with their
// foreground; characters outside every range print black.
using LineColours = QList<QTextLayout::FormatRange>;

// Prints the lines on the printer (already set up): copies as the printer
// says, collated or page by page.  `colours`, when not empty, holds one
// entry per line.  The number of pages of one copy.
int PrintLines(QPrinter& printer, const QStringList& lines, const PrintLayout& layout,
               const std::vector<LineColours>& colours = {});

// The lines of one object in the listing: "\t∇" before its header, its
// body lines numbered from "[1]" and a closing "\t∇"; a locked or missing
// function is one line saying so.
QStringList ObjectListing(const QString& name, const DefinitionText& text);

// The text of a listing or class print, with what colouring its
// functions needs: for each function or operator, where its lines start
// and its own lines, and the interpreter's classes of their names.
struct ListingText {
    struct Source {
        int first = 0;
        QStringList lines;
    };
    QStringList lines;
    std::vector<Source> sources;
    NameClassCache names;
};

// On the worker: the listing of every function, operator and class of
// the workspace, sorted by name, each followed by two empty lines.
ListingText WorkspaceListingLines(APLTask& task);
// On the worker: the text of one class.
ListingText ClassListingLines(APLTask& task, const QString& className);
// The syntax colours of a listing's functions, as the editors colour them;
// one entry per line.
std::vector<LineColours> ListingColours(const ListingText& listing);

// The lines of a text control to print: all of them, or the whole lines
// that the selection touches.
QStringList WindowLines(const MRichEdit& text, bool selection_only);

// The print dialog: the printer to use, copies, collation, and (when
// offered) whether to print the selection only; false when cancelled.
using PrintDialogRunner = std::function<bool(QPrinter& printer, bool offer_selection)>;
// The page-setup dialog over the printer's page layout; false when
// cancelled.
using PageSetupRunner = std::function<bool(QPrinter& printer)>;
extern PrintDialogRunner RunPrintDialog;
extern PageSetupRunner RunPageSetup;

// The printer every print uses; the page-setup and print dialogs change it.
QPrinter& ApplicationPrinter();

enum PrintResult : int { PRINT_DONE, PRINT_CANCELLED, PRINT_PRINTER_IN_USE };

// Prints a text control's lines (or its selection) with the window's title
// as the header and job name.
PrintResult PrintTextWindow(const MRichEdit& text, const QString& title);

// Prints an editor's lines (or its selection) with the window's title as
// the header and job name; `numbered` puts "[n]" and a tab before each
// line, numbered from 0; `coloured` prints each line in the colours the
// editor shows it in.
PrintResult PrintEditorWindow(const MRichEdit& text, const QString& title, bool numbered, bool coloured = false);

// Prints the text gathered for the workspace listing, or for one class,
// of the named workspace, as the job `job`; its functions in their syntax
// colours when the preference says so.  The caller holds the printing
// lock.
PrintResult PrintListing(const ListingText& listing, const QString& workspace_name, const QFont& font,
                         const QString& job = LISTING_TITLE);

// Takes the printing lock, gathers a text on the task's worker and prints
// it on the GUI thread as `PrintListing` does, in the font of the source
// window's text control `text`, then gives the lock back; `done` gets the
// result on the GUI thread (cancelled when the window is gone).
// False, with nothing done, when printing is in use.
bool PrintGathered(APLTask& task, QWidget* text, std::function<ListingText(APLTask&)> gather, const QString& job,
                   std::function<void(int)> done);

// Prints the text of one class, headed as the workspace listing is, with
// the class editor's title `title` as the job name.
bool PrintClassSummary(const QString& className, QWidget* text, const QString& title, APLTask& task,
                       std::function<void(int)> done);

// Runs page setup and keeps the chosen margins in the preferences; false
// when cancelled.
bool PageSetup();

// Prints a chart on the application's printer (as set up) inside the
// page-margin preferences: 0 or the chart's error number.
int PrintChartPage(MChart& chart);

}  // namespace kovawin
