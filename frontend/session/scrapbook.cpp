// The scrapbook window.
#include "frontend/session/scrapbook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "frontend/app/file_services.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/scrapbook_models.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

using textforms::ScrapCutting;
using textforms::ScrapEntry;
using textforms::ScrapIdiom;

namespace {

// The panes on both pages share these sizes: the tree side takes 328 of the 919 pixels and the
// text pane the remaining 591.
constexpr int SCRAPBOOK_WIDTH = 919, SCRAPBOOK_HEIGHT = 665;
constexpr int IDIOM_TREE_WIDTH = 328;
// A longer pattern is cut to this many characters when a search starts, and the cut form is the
// one kept for finding the hits again.
constexpr int SEARCH_PATTERN_LIMIT = 511;
constexpr int RESULT_LINE_LIMIT = 999;
constexpr int SEARCH_STRIP_HEIGHT = 150;
// Numbers at or above this are ignored when the highest used number is looked for, so the next
// number offered is at most 999999999.
constexpr unsigned NEW_CUTTING_LIMIT = 999999999;
constexpr const char* NOTE_TEXT = "Note: This can be done more simply in Kova as:\r\n\r\n    ";
// Must stay the length of the first word of NOTE_TEXT, since ShowIdiom makes exactly this many
// characters bold from the start of the note.
constexpr int NOTE_WORD = 5;  // "Note:"
// Six blanks, the place an APL session leaves for its prompt, put before each piece of example
// input.
constexpr const char* INPUT_INDENT = "      ";

const char* const DEFAULT_CUTTING_LINES[] = {
    "Text cuttings can be used to save APL expressions or code samples",
    "which you use frequently, or any other text which you might",
    "need again.",
    "",
    "Use the New button to create a cutting.",
    "",
    "You can change the name of a cutting at any time by clicking twice",
    "on the cutting name (not double-clicking) and then editing the name.",
    "",
    "You can use the Search facility to search your existing cuttings.",
    "",
    "Cuttings are saved automatically when you exit Kova.",
    "",
    "NOTE: Don't save vital functions in cuttings, use a proper",
    "workspace for safety!",
};

// The one window that Open made. Open sets it and the destructor clears it, so a later Open builds
// a new window and reads the files again.
TAPLScrapbook* the_scrapbook = nullptr;

QString utf(const std::string& s) { return QString::fromStdString(s); }

QColor pref(int32_t value) { return ColourFromPreference(value); }

// Idioms are drawn on the session background, while the syntax colours are chosen to be read on
// the syntax background. The two can be mixed only when both backgrounds are the same; otherwise
// idioms appear in the plain output colour.
bool syntax_colours_apply() { return Prefs.values.session_background_color == Prefs.values.syntax_background_color; }

// Adds text at the end of a pane in one colour. The coloured length is measured from the pane
// after the insertion and not taken from the string, because a "\r\n" in the string becomes a
// single character in the pane.
void append(MRichEdit* pane, const QString& text, const QColor& colour) {
    pane->CaretToEnd();
    int start = pane->SelStart();
    pane->SetNewColour(colour);
    pane->ReplaceSel(text);
    pane->SetTextColour(start, pane->TextLength() - start, colour);
}

// Gives the colour of one scanned token. Every kind of name, whether function, variable, argument,
// result, label-free class member or undefined, shares the global variable colour, as an idiom
// standing alone has no function header to tell them apart.
QColor token_colour(int tokenClass) {
    if (!syntax_colours_apply()) return pref(Prefs.values.session_apl_output_color);
    const PreferenceRecord& p = Prefs.values;
    switch (tokenClass) {
    case SC_PRIMITIVE: return pref(p.syntax_primitive_color);
    case SC_FLOW: return pref(p.syntax_flow_color);
    case SC_QUAD_NAME: return pref(p.syntax_quadname_color);
    case SC_FUNCTION:
    case SC_GLOBAL_VAR:
    case SC_LOCAL_VAR:
    case SC_ARGUMENT:
    case SC_RESULT:
    case SC_UNDEFINED:
    case SC_METHOD:
    case SC_PROPERTY:
    case SC_CLASS: return pref(p.syntax_globalvar_color);
    case SC_LABEL: return pref(p.syntax_label_color);
    case SC_STRING: return pref(p.syntax_string_color);
    case SC_NUMERIC: return pref(p.syntax_numeric_color);
    case SC_COMMENT: return pref(p.syntax_comment_color);
    case SC_DIAMOND: return pref(p.syntax_diamond_color);
    default: return pref(p.syntax_unknown_color);
    }
}

bool blank(QChar c) { return c == u' ' || c == u'\t'; }
bool ascii_letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The pane separates lines with "\n" but cuttings are kept with "\r\n", so "a\nb" in the pane
// becomes "a\r\nb" here. CommitCutting compares this form with the stored text to see whether
// anything was edited.
QString cutting_text_of(const MRichEdit* pane) { return pane->GetText().replace(u'\n', "\r\n"); }

}  // namespace

QString DefaultCuttingText() {
    QStringList lines;
    for (const char* line : DEFAULT_CUTTING_LINES) lines << line;
    return lines.join("\r\n");
}

// Finds the highest number that follows the prefix in the names and adds one; gaps are not filled,
// so numbers 1 and 3 give 4. With no numbered name the result is number 1. Text after the digits
// is ignored, so a renamed cutting that still begins with the prefix and a number keeps that
// number in use.
QString NextCuttingName(const QStringList& names) {
    const QString prefix = NEW_CUTTING_PREFIX;
    unsigned highest = 0;
    for (const QString& name : names) {
        if (!name.startsWith(prefix)) continue;
        QString digits;
        // Ten digits are enough to tell a number above the limit, and stopping there keeps a long
        // row of digits from mattering.
        for (int i = static_cast<int>(prefix.size()); i < name.size() && name[i].isDigit() && digits.size() < 10; ++i)
            digits += name[i];
        bool ok = false;
        unsigned long n = digits.toULong(&ok);
        // When no digits follow the prefix the conversion fails, ok is false and the name does not
        // count.
        if (ok && n > highest && n < NEW_CUTTING_LIMIT) highest = unsigned(n);
    }
    return prefix + QString::number(highest + 1);
}

// Turns one argument item of an idiom into words: a name, an arrow, a type letter and an optional
// rank. "X←I1" gives "X is an integer vector", "Y←D3" gives "Y is a numeric 3-dimensional array"
// and "Z←A" gives "Z is character or numeric (any shape)". An item of another form gives an empty
// string and leaves nameOut untouched; ShowIdiom then shows the item as it stands.
QString WherePhrase(const QString& item, QString* nameOut) {
    int i = 0;
    while (i < item.size() && blank(item[i])) ++i;
    if (i >= item.size() || !ascii_letter(item[i])) return {};
    int start = i;
    while (i < item.size() && item[i].unicode() < 128 && (ascii_letter(item[i]) || item[i].isDigit())) ++i;
    QString name = item.mid(start, i - start);
    while (i < item.size() && blank(item[i])) ++i;
    if (i >= item.size() || item[i] != u'←') return {};
    ++i;
    while (i < item.size() && blank(item[i])) ++i;
    if (i >= item.size()) return {};
    // The ranked wording carries an article because a noun such as "vector" follows it; the plain
    // wording is followed by "(any shape)" and needs none.
    static const struct {
        char letter;
        const char* ranked;
        const char* plain;
    } types[] = {
        {'A', "a character or numeric", "character or numeric"},
        {'D', "a numeric", "numeric"},
        {'I', "an integer", "integral"},
        {'C', "a character", "character"},
        {'B', "a boolean", "boolean"},
    };
    // Lower-case type letters are accepted too. The narrowing to char keeps just the low byte, so
    // a character such as U+0141 would look like "A"; the test for 128 and above below turns such
    // characters away.
    const char letter = char(item[i].toUpper().unicode());
    auto type = std::find_if(std::begin(types), std::end(types), [&](const auto& t) { return t.letter == letter; });
    if (type == std::end(types) || item[i].unicode() >= 128) return {};
    ++i;
    QString digits;
    while (i < item.size() && item[i] >= u'0' && item[i] <= u'9') digits += item[i++];
    QString shape;
    if (digits.isEmpty()) {
        shape = "(any shape)";
    } else {
        // Nine digits always fit an int, so a long row of digits cannot make the conversion fail
        // and come out as rank 0, a scalar.
        int rank = digits.left(9).toInt();
        shape = rank == 0 ? "scalar" : rank == 1 ? "vector" : rank == 2 ? "matrix" : QString("%1-dimensional array").arg(rank);
    }
    // The name is given back separately so that the caller can colour it apart; the phrase
    // returned begins with the same name.
    if (nameOut) *nameOut = name;
    return name + " is " + (digits.isEmpty() ? type->plain : type->ranked) + " " + shape;
}

// Writes the library as wiki tables, one table for each section. An idiom takes two table rows:
// its number, spanning both, with the description and arguments, and below these the expression
// across two columns.
QString WikiTestPage(const std::vector<ScrapEntry>& library) {
    QString page = "= FinnAPL Idiom Library (Test Page) =\n";
    int row = 0;
    for (size_t k = 0; k < library.size(); ++k) {
        const ScrapEntry& e = library[k];
        if (e.kind == textforms::SCRAP_SECTION) {
            // A section without idioms has no node below it.
            if (k + 1 < library.size() && library[k + 1].kind == textforms::SCRAP_IDIOM) {
                page += "\n== " + utf(e.text) + " ==\n";
                // Counting starts again with each heading, so that the section's first idiom
                // carries the table style and the shading alternates from there.
                row = 0;
            }
            continue;
        }
        if (e.kind != textforms::SCRAP_IDIOM) continue;
        const ScrapIdiom& d = e.idiom;
        // Idioms 0, 2, 4 of a section keep the table's own background and 1, 3, 5 get a white one.
        // The style is put on both rows of the idiom so that the pair looks like one block.
        const QString odd = row % 2 ? " rowstyle=\"background-color: #FFFFFF\"" : "";
        page += "||<";
        if (row == 0) page += "tablestyle=\"background-color: #F3F5F7\"";
        page += "rowspan=2" + odd + "> " + utf(d.id) + ". ||" + " " + utf(d.description) + " ||" +
                "<style=\"text-align: right;\">{{{" + utf(d.arguments) + "}}} ||\n";
        page += "||<colspan=2" + odd + ">{{{" + utf(d.expression) + "}}} ||\n";
        ++row;
    }
    return page;
}

// ---- The window ----

TAPLScrapbook* TAPLScrapbook::Instance() { return the_scrapbook; }

// Shows the single scrapbook, making it at the first call. The files are read just at that time; a
// later call binds the existing window to the new owner's shell and brings it to the front with
// its text and search results as they were.
TAPLScrapbook* TAPLScrapbook::Open(APLShell* owner) {
    if (!the_scrapbook) {
        the_scrapbook = new TAPLScrapbook(nullptr);
        the_scrapbook->ReadFiles(QString::fromStdString(MakeInstallPath(IDIOM_LIBRARY_FOLDER, IDIOM_LIBRARY_FILE)),
                                 QString::fromStdString(MakePrefsPath(CUTTINGS_FILE)));
    }
    the_scrapbook->shell = owner;
    the_scrapbook->show();
    the_scrapbook->raise();
    the_scrapbook->activateWindow();
    return the_scrapbook;
}

// Builds both pages, the search strip and the menu, then connects the signals. No file is read
// here: ReadFiles must come afterwards, because it selects tree nodes and relies on the
// connections made below to fill the text panes.
TAPLScrapbook::TAPLScrapbook(QWidget* owner) : TAPLShellText(owner) {
    WindowKind = KIND_SCRAPBOOK;
    SetTitle(SCRAPBOOK_TITLE);
    resize(SCRAPBOOK_WIDTH, SCRAPBOOK_HEIGHT);
    // Detaches the present central widget without deleting it, which setCentralWidget at the end
    // of the layout would otherwise do. Contents exists before this body runs and is moved into
    // the idiom splitter below.
    takeCentralWidget();
    auto* outer = new QWidget(this);
    auto* column = new QVBoxLayout(outer);
    column->setContentsMargins(2, 2, 2, 2);

    Idioms = new IdiomTreeModel(this);
    // The model is given a pointer to the cuttings vector and not a copy, so each change to the
    // number of cuttings has to be followed by FillCuttingsTree.
    Cuttings = new CuttingListModel(&cuttings, this);
    SearchResults = new QStringListModel(this);
    PageControl1 = new QTabWidget(outer);
    auto* idioms = new QSplitter(Qt::Horizontal);
    TreeViewIdioms = new QTreeView(idioms);
    TreeViewIdioms->setModel(Idioms);
    TreeViewIdioms->setHeaderHidden(true);
    idioms->addWidget(TreeViewIdioms);
    idioms->addWidget(Contents);
    idioms->setStretchFactor(1, 1);
    idioms->setSizes({IDIOM_TREE_WIDTH, SCRAPBOOK_WIDTH - IDIOM_TREE_WIDTH});
    Contents->setReadOnly(true);
    Contents->viewport()->setCursor(Qt::ArrowCursor);
    Contents->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl1->addTab(idioms, "FinnAPL Idiom Library");

    auto* cuttingsPage = new QSplitter(Qt::Horizontal);
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    TreeViewCuttings = new QTreeView(left);
    TreeViewCuttings->setModel(Cuttings);
    TreeViewCuttings->setHeaderHidden(true);
    TreeViewCuttings->setRootIsDecorated(false);
    // Names are edited in place by a click on the cutting already selected or by the edit key; a
    // double click does not start an edit.
    TreeViewCuttings->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    auto* buttons = new QHBoxLayout;
    ButtonNewCutting = new QPushButton("New", left);
    ButtonDeleteCutting = new QPushButton("Delete", left);
    buttons->addWidget(ButtonNewCutting);
    buttons->addWidget(ButtonDeleteCutting);
    leftColumn->addWidget(TreeViewCuttings, 1);
    leftColumn->addLayout(buttons);
    CuttingsContents = new MRichEdit(cuttingsPage);
    CuttingsContents->setFont(Contents->font());
    CuttingsContents->setLineWrapMode(QPlainTextEdit::NoWrap);
    cuttingsPage->addWidget(left);
    cuttingsPage->addWidget(CuttingsContents);
    cuttingsPage->setStretchFactor(1, 1);
    cuttingsPage->setSizes({IDIOM_TREE_WIDTH, SCRAPBOOK_WIDTH - IDIOM_TREE_WIDTH});
    PageControl1->addTab(cuttingsPage, "Text Cuttings");
    column->addWidget(PageControl1, 1);

    auto* twist = new QHBoxLayout;
    TwistSearch = new QToolButton(outer);
    TwistSearch->setArrowType(Qt::RightArrow);
    TwistSearch->setAutoRaise(true);
    TwistSearch->setText("Search");
    TwistSearch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    twist->addWidget(TwistSearch);
    twist->addStretch(1);
    column->addLayout(twist);
    PanelSearch = new QWidget(outer);
    auto* search = new QVBoxLayout(PanelSearch);
    search->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    SearchText = new QLineEdit(PanelSearch);
    SearchText->setFont(Contents->font());
    ButtonSearch = new QPushButton("Search", PanelSearch);
    ButtonSearch->setEnabled(false);
    searchRow->addWidget(SearchText, 1);
    searchRow->addWidget(ButtonSearch);
    auto* optionRow = new QHBoxLayout;
    CheckBoxWholeWord = new QCheckBox("Match &whole words only ", PanelSearch);
    CheckBoxCaseSensitive = new QCheckBox("&Case-sensitive search", PanelSearch);
    CheckBoxRegex = new QCheckBox("Regular Expression search", PanelSearch);
    SummaryLabel = new QLabel("No matches", PanelSearch);
    ButtonUp = new QToolButton(PanelSearch);
    ButtonUp->setArrowType(Qt::UpArrow);
    ButtonUp->setToolTip("Go to previous match");
    ButtonDown = new QToolButton(PanelSearch);
    ButtonDown->setArrowType(Qt::DownArrow);
    ButtonDown->setToolTip("Go to next match");
    ButtonUp->setEnabled(false);
    ButtonDown->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxWholeWord, CheckBoxCaseSensitive, CheckBoxRegex})
        optionRow->addWidget(w);
    optionRow->addStretch(1);
    optionRow->addWidget(SummaryLabel);
    optionRow->addWidget(ButtonUp);
    optionRow->addWidget(ButtonDown);
    ListBoxSearchResults = new QListView(PanelSearch);
    ListBoxSearchResults->setModel(SearchResults);
    ListBoxSearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxSearchResults->setFont(Contents->font());
    search->addLayout(searchRow);
    search->addLayout(optionRow);
    search->addWidget(ListBoxSearchResults, 1);
    PanelSearch->setMinimumHeight(SEARCH_STRIP_HEIGHT);
    PanelSearch->hide();
    column->addWidget(PanelSearch);
    // A pane that is never shown, in which ButtonSearchClick lays out each idiom and cutting. It
    // is filled in the same way as the visible panes, so a position found in it can be used for a
    // selection there.
    HiddenContents = new MRichEdit(outer);
    HiddenContents->setLineWrapMode(QPlainTextEdit::NoWrap);
    HiddenContents->hide();
    setCentralWidget(outer);

    // Idioms stand on the session background and cuttings on the syntax background; ShellMessage
    // repeats this when the preferences change.
    QPalette idiomColours = Contents->palette();
    idiomColours.setColor(QPalette::Base, pref(Prefs.values.session_background_color));
    Contents->setPalette(idiomColours);
    QPalette cuttingColours = CuttingsContents->palette();
    cuttingColours.setColor(QPalette::Base, pref(Prefs.values.syntax_background_color));
    cuttingColours.setColor(QPalette::Text, pref(Prefs.values.syntax_unknown_color));
    CuttingsContents->setPalette(cuttingColours);

    QMenu* fileMenu = new QMenu("&File", this);
    QAction* newItem = fileMenu->addAction("&New Text Cutting");
    QAction* saveItem = fileMenu->addAction("&Save as Text File...");
    QAction* setupItem = fileMenu->addAction(PAGE_SETUP_CAPTION);
    QAction* printItem = fileMenu->addAction("&Print Window...", QKeySequence(Qt::CTRL | Qt::Key_P));
    fileMenu->addSeparator();
    QAction* closeItem = fileMenu->addAction("&Close");
    // The File menu goes before the first existing menu. With an empty menu bar value(0) gives a
    // null action, and insertMenu then appends.
    menuBar()->insertMenu(menuBar()->actions().value(0), fileMenu);
    // The page is changed first, since the new cutting's name is opened for editing at once and
    // its list has to be visible for that.
    connect(newItem, &QAction::triggered, this, [this] {
        PageControl1->setCurrentIndex(1);
        ButtonNewCuttingClick();
    });
    connect(saveItem, &QAction::triggered, this, [this] {
        SaveTextToChosenFile(this, *(PageControl1->currentIndex() == 0 ? Contents : CuttingsContents), QString());
    });
    connect(setupItem, &QAction::triggered, this, [] { PageSetup(); });
    connect(printItem, &QAction::triggered, this, [this] {
        MRichEdit* pane = PageControl1->currentIndex() == 0 ? Contents : CuttingsContents;
        PrintEditorWindow(*pane, SCRAPBOOK_TITLE, false);
    });
    connect(closeItem, &QAction::triggered, this, &QWidget::close);

    // Moving in the tree saves the open cutting and redraws the idiom. A node without a library
    // entry gives a negative index, and the null idiom passed on empties the pane.
    connect(TreeViewIdioms->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) {
                CommitCutting();
                int index = IdiomTreeModel::EntryOf(node);
                ShowIdiom(Contents, index >= 0 ? &library[size_t(index)].idiom : nullptr);
            });
    connect(TreeViewCuttings->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) { CuttingChosen(node); });
    // The edited name is already in the cuttings vector's model when this signal comes, so writing
    // the file is what remains.
    connect(Cuttings, &CuttingListModel::Renamed, this, [this] { SaveCuttings(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { CommitCutting(); });
    connect(ButtonNewCutting, &QPushButton::clicked, this, &TAPLScrapbook::ButtonNewCuttingClick);
    connect(ButtonDeleteCutting, &QPushButton::clicked, this, &TAPLScrapbook::ButtonDeleteCuttingClick);
    connect(TwistSearch, &QToolButton::clicked, this, [this] { SetSearchExpanded(!PanelSearch->isVisible()); });
    connect(SearchText, &QLineEdit::textChanged, this,
            [this](const QString& text) { ButtonSearch->setEnabled(!text.isEmpty()); });
    // The Enter key does not go through the button, so the empty pattern has to be turned away
    // here as well.
    connect(SearchText, &QLineEdit::returnPressed, this, [this] {
        if (!SearchText->text().isEmpty()) ButtonSearchClick();
    });
    connect(ButtonSearch, &QPushButton::clicked, this, &TAPLScrapbook::ButtonSearchClick);
    connect(ListBoxSearchResults, &QListView::clicked, this,
            [this] { ShowSearchResult(ListBoxSearchResults->currentIndex().row()); });
    // The list reacts to clicks and not to changes of its current row, so the hit is shown by an
    // explicit call. At the first row the row stays and the same hit is shown again.
    connect(ButtonUp, &QToolButton::clicked, this, [this] {
        int row = ListBoxSearchResults->currentIndex().row();
        if (row > 0) ListBoxSearchResults->setCurrentIndex(SearchResults->index(row - 1));
        ShowSearchResult(ListBoxSearchResults->currentIndex().row());
    });
    connect(ButtonDown, &QToolButton::clicked, this, [this] {
        int row = ListBoxSearchResults->currentIndex().row();
        if (row < int(hits.size()) - 1) ListBoxSearchResults->setCurrentIndex(SearchResults->index(row + 1));
        ShowSearchResult(ListBoxSearchResults->currentIndex().row());
    });
}

// Saves a last edit. This works here because the child widgets, the cutting pane among them, are
// deleted later by the base class destructors. The pointer is cleared only by the window it names,
// so destroying another instance leaves it alone.
TAPLScrapbook::~TAPLScrapbook() {
    CommitCutting();
    if (the_scrapbook == this) the_scrapbook = nullptr;
}

void TAPLScrapbook::SetSearchExpanded(bool on) {
    PanelSearch->setVisible(on);
    TwistSearch->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    if (on) SearchText->setFocus();
}

// Loads the library and the cuttings and restores the last selection. A library that cannot be
// opened gives a message and an empty tree, and the cuttings are still loaded. The path is kept
// because SaveCuttings writes back to it.
void TAPLScrapbook::ReadFiles(const QString& libraryPath, const QString& cuttings_path) {
    cuttingsPath = cuttings_path;
    library.clear();
    Contents->clear();
    QFile libraryFile(libraryPath);
    if (libraryFile.open(QIODevice::ReadOnly)) {
        library = textforms::scrapbook_read(libraryFile.readAll().toStdString(), true);
    } else {
        QString text = QString(SCRAPBOOK_READ_ERROR).arg(libraryPath);
        // The ask hook, when set, answers in place of a message box.
        editor_boxes.ask ? editor_boxes.ask(this, ERROR_BOX_TITLE, text, QMessageBox::Ok)
                         : QMessageBox::critical(this, ERROR_BOX_TITLE, text);
    }
    for (const ScrapEntry& e : library)
        if (e.kind == textforms::SCRAP_PROBLEM)
            append(Contents, utf(e.text), pref(Prefs.values.session_apl_output_color));
    Idioms->Fill(library);
    TreeViewIdioms->expandAll();
    // Selecting the node sends currentChanged, whose handler draws the idiom pane.
    if (Idioms->rowCount() > 0) TreeViewIdioms->setCurrentIndex(Idioms->index(0, 0));

    cuttings.clear();
    // With no cutting open, a CommitCutting set off while the list is being replaced cannot put
    // the old pane's text into a new entry.
    currentCutting = -1;
    CuttingsContents->clear();
    QFile cuttingsFile(cuttingsPath);
    if (cuttingsFile.open(QIODevice::ReadOnly)) {
        for (const ScrapEntry& e : textforms::scrapbook_read(cuttingsFile.readAll().toStdString(), false))
            if (e.kind == textforms::SCRAP_CUTTING) cuttings.push_back(e.cutting);
        FillCuttingsTree();
    } else {
        // The starting cutting is written out at once, so the file is there at the next start.
        cuttings.push_back({DEFAULT_CUTTING_NAME, DefaultCuttingText().toStdString()});
        FillCuttingsTree();
        SaveCuttings();
    }
    // The cutting chosen last time, when it is still there.
    int remembered = AppDataFile ? AppDataFile->ReadInteger(SCRAPBOOK_SECTION, SELECTED_CUTTING_KEY, 0) : 0;
    // The selection runs through CuttingChosen, which loads the text and enables the Delete
    // button. When the remembered row is out of range no such signal comes, so the button is
    // disabled by hand.
    if (remembered >= 0 && remembered < Cuttings->rowCount())
        TreeViewCuttings->setCurrentIndex(Cuttings->index(remembered));
    else
        ButtonDeleteCutting->setEnabled(false);
}

// Makes the view follow the cuttings vector. The refresh can change the current row, and the flag
// makes CuttingChosen ignore that, as a row number from the middle of a change must not commit or
// load text.
void TAPLScrapbook::FillCuttingsTree() {
    filling_ = true;
    Cuttings->Refresh();
    filling_ = false;
}

// Handles a new current row in the cuttings list. The open text is committed before ShowCutting
// replaces it, or the edit would be lost. Choosing the cutting that is already open does not
// reload it, so its caret and scroll position stay.
void TAPLScrapbook::CuttingChosen(const QModelIndex& node) {
    if (filling_) return;
    CommitCutting();
    ButtonDeleteCutting->setEnabled(node.isValid());
    if (node.isValid() && node.row() != currentCutting) {
        ShowCutting(node.row());
        if (AppDataFile) {
            // The row is remembered at every change, so that ReadFiles can select it again in the
            // next session.
            AppDataFile->WriteInteger(SCRAPBOOK_SECTION, SELECTED_CUTTING_KEY, currentCutting);
            AppDataFile->Save();
        }
    }
}

// Loads a cutting into the pane; the caller commits the previous one first. An index out of range
// leaves the pane empty with no cutting open.
void TAPLScrapbook::ShowCutting(int index) {
    currentCutting = -1;
    CuttingsContents->clear();
    if (index < 0 || index >= int(cuttings.size())) return;
    append(CuttingsContents, utf(cuttings[size_t(index)].text), pref(Prefs.values.syntax_unknown_color));
    CuttingsContents->SetSel(0, 0);
    CuttingsContents->verticalScrollBar()->setValue(0);
    // Set last, so that while the pane is empty or partly filled CommitCutting finds no open
    // cutting and cannot store incomplete text.
    currentCutting = index;
}

// Copies the open cutting's text from the pane to the vector and saves the file if it changed. It
// may be called at any time and is called before each step that reads the vector or replaces the
// pane; without an open cutting or an edit it does nothing.
void TAPLScrapbook::CommitCutting() {
    if (currentCutting < 0 || currentCutting >= int(cuttings.size())) return;
    std::string text = cutting_text_of(CuttingsContents).toStdString();
    if (text == cuttings[size_t(currentCutting)].text) return;
    cuttings[size_t(currentCutting)].text = text;
    SaveCuttings();
}

// Writes the cuttings to a neighbouring file and then puts that in place of the real one, so a
// failed write leaves the old file as it was. Gives 0 when saved and 68 when not, including when
// ReadFiles has not yet set a path.
int TAPLScrapbook::SaveCuttings() {
    if (cuttingsPath.isEmpty()) return 68;
    // The last character of the path is replaced by a tilde: a name ending in ".txt" gives one
    // ending in ".tx~" in the same folder, where a rename needs no copy.
    QString temporary = cuttingsPath.left(cuttingsPath.size() - 1) + u'~';
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly)) return 68;
    std::string document = textforms::scrapbook_write(cuttings);
    // A short write and a failed flush both count as failure, as a full disk may show up in
    // either; the incomplete file is then removed.
    if (file.write(document.data(), qint64(document.size())) != qint64(document.size()) || !file.flush()) {
        file.close();
        file.remove();
        return 68;
    }
    file.close();
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(cuttingsPath);
    return QFile::rename(temporary, cuttingsPath) ? 0 : 68;
}

void TAPLScrapbook::ButtonNewCuttingClick() {
    CommitCutting();
    QStringList names;
    for (const ScrapCutting& c : cuttings) names << utf(c.name);
    cuttings.push_back({NextCuttingName(names).toStdString(), {}});
    FillCuttingsTree();
    const QModelIndex node = Cuttings->index(Cuttings->rowCount() - 1);
    // The old text was committed at the top. With no cutting open, the selection on the next line
    // finds nothing more to commit and always loads the new, empty cutting.
    currentCutting = -1;
    TreeViewCuttings->setCurrentIndex(node);
    SaveCuttings();
    TreeViewCuttings->setFocus();
    // The name is opened for editing straight away. The cutting is already saved under its
    // numbered name, so leaving the editor without a change loses nothing.
    TreeViewCuttings->edit(node);
}

// Deletes the selected cutting after a question. The search hits, the open cutting's number and
// the list all refer to cuttings by their place in the vector, so each is adjusted along with the
// removal.
void TAPLScrapbook::ButtonDeleteCuttingClick() {
    CommitCutting();
    const QModelIndex node = TreeViewCuttings->currentIndex();
    if (!node.isValid()) return;
    QString question = QString(DELETE_CUTTING_QUESTION).arg(node.data().toString());
    int answer = editor_boxes.ask ? editor_boxes.ask(this, WARNING_BOX_TITLE, question, QMessageBox::Ok | QMessageBox::Cancel)
                                  : QMessageBox::warning(this, WARNING_BOX_TITLE, question,
                                                         QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    const int index = node.row();
    // The hits of the cutting go; those of later cuttings move up.
    for (int i = int(hits.size()) - 1; i >= 0; --i) {
        SearchHit& hit = hits[size_t(i)];
        if (hit.page != 1 || hit.entry < index) continue;
        if (hit.entry > index) {
            --hit.entry;
            continue;
        }
        hits.erase(hits.begin() + i);
        // Row n of the result list belongs to hits[n], so both lose the same row.
        SearchResults->removeRows(i, 1);
    }
    UpdateMatchCount();
    // Forgetting the deleted cutting matters, because the next one moves into its place and a
    // later commit would write the deleted text over it.
    if (currentCutting == index) currentCutting = -1;
    else if (currentCutting > index) --currentCutting;
    cuttings.erase(cuttings.begin() + index);
    FillCuttingsTree();
    if (currentCutting >= 0) {
        // The pane already shows this cutting, so the row is selected without CuttingChosen taking
        // part.
        filling_ = true;
        TreeViewCuttings->setCurrentIndex(Cuttings->index(currentCutting));
        filling_ = false;
    } else {
        CuttingsContents->clear();
        ButtonDeleteCutting->setEnabled(false);
    }
    SaveCuttings();
}

// ---- The idiom page ----

void TAPLScrapbook::AppendSyntaxColoured(MRichEdit* pane, const QString& text) {
    // The whole text goes in first, and each token is coloured afterwards by its position from
    // here.
    pane->CaretToEnd();
    const int start = pane->SelStart();
    pane->ReplaceSel(text);
    // Positions in the pane: one character per line end.
    QString shown = QString(text).replace("\r\n", "\n").replace(u'\r', u'\n');
    // Tokens are counted from the start of their line, so the line's own start is added: in
    // "ab\r\ncd" the second line begins at 3, two characters and one line end.
    int lineStart = 0;
    for (const QString& line : shown.split(u'\n')) {
        for (const ScanToken& token : ScanLine(line, nullptr, nullptr))
            pane->SetTextColour(start + lineStart + token.start, token.end - token.start, token_colour(token.tokenClass));
        lineStart += static_cast<int>(line.size()) + 1;
    }
}

// Lays out an idiom: number and description, expression, arguments in words, the simpler form if
// there is one, and the example. It serves the visible pane and the hidden search pane alike; any
// difference between the two would put search hits in the wrong place. A null idiom just clears
// the pane.
void TAPLScrapbook::ShowIdiom(MRichEdit* pane, const ScrapIdiom* idiom) {
    pane->clear();
    if (!idiom) return;
    // Drawing is held back while the many pieces are added, and the earlier state is put back at
    // the end, so a pane whose drawing was already off stays so.
    const bool redraw = pane->SetRedraw(false);
    const QColor output = pref(Prefs.values.session_apl_output_color);
    append(pane, "\n" + utf(idiom->id) + ". " + utf(idiom->description) + "\n\n    ", output);
    AppendSyntaxColoured(pane, utf(idiom->expression));
    append(pane, "\n\n", output);
    if (!idiom->arguments.empty()) {
        append(pane, "where\n", output);
        // Items are separated by semicolons: "X←I1;Y←A" gives one line for X and one for Y.
        for (const QString& item : utf(idiom->arguments).split(u';')) {
            append(pane, "    ", output);
            QString name;
            QString phrase = WherePhrase(item, &name);
            if (phrase.isEmpty()) {
                int from = 0;
                while (from < item.size() && blank(item[from])) ++from;
                AppendSyntaxColoured(pane, item.mid(from) + "\n");
                continue;
            }
            append(pane, name, syntax_colours_apply() ? pref(Prefs.values.syntax_globalvar_color) : output);
            // The phrase begins with the name just added, so just the rest follows in the output
            // colour.
            append(pane, phrase.mid(name.size()) + "\n", output);
        }
    }
    if (!idiom->apl2.empty()) {
        append(pane, "\r\n\r\n", output);
        pane->CaretToEnd();
        // The start of the note is taken from the pane before the text goes in, as the bold range
        // below is counted from it.
        const int note = pane->SelStart();
        append(pane, NOTE_TEXT, output);
        AppendSyntaxColoured(pane, utf(idiom->apl2));
        QTextCursor bold(pane->document());
        bold.setPosition(note);
        bold.setPosition(note + NOTE_WORD, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        bold.mergeCharFormat(format);
    }
    if (!idiom->example.empty()) {
        // The heading names the FinnAPL idiom when a simpler form was shown above, so that the
        // example is not taken for one of that form.
        append(pane, idiom->apl2.empty() ? "\r\n\r\nExample:\r\n" : "\r\n\r\n\r\nExample of FinnAPL Idiom:\r\n", output);
        const QString example = utf(idiom->example);
        // The example is a row of tagged pieces. "<In>2+2</In><Out>4</Out>" gives an indented
        // "2+2" in the input colour and then "4" in the output colour, each on its own line. Text
        // between pieces is skipped.
        for (int i = 0; i < example.size();) {
            if (example[i] != u'<') {
                ++i;
                continue;
            }
            int close = static_cast<int>(example.indexOf(u'>', i));
            if (close < 0) break;
            QString tag = example.mid(i, close - i + 1);
            // The closing tag is made from the opening one, "<In>" giving "</In>", so any tag name
            // works and a "<" inside a piece is ordinary text unless it begins that closing tag.
            QString end = "</" + tag.mid(1);
            const bool input = end == "</In>";
            QColor colour = input ? pref(Prefs.values.session_user_input_color) : output;
            if (input) append(pane, INPUT_INDENT, colour);
            int stop = static_cast<int>(example.indexOf(end, close + 1));
            // A piece whose closing tag is absent runs to the end of the example, as a length of
            // -1 takes the whole remainder; the loop then ends.
            QString text = example.mid(close + 1, stop < 0 ? -1 : stop - close - 1);
            append(pane, text, colour);
            append(pane, "\r\n", colour);
            i = stop < 0 ? static_cast<int>(example.size()) : stop + static_cast<int>(end.size());
        }
    }
    pane->SetSel(0, 0);
    pane->verticalScrollBar()->setValue(0);
    pane->SetRedraw(redraw);
}

// The page takes the place of the idiom in the pane until another tree node is chosen.
void TAPLScrapbook::WriteWikiTestPage() {
    Contents->clear();
    Contents->ReplaceSel(WikiTestPage(library));
}

// ---- Search ----

void TAPLScrapbook::UpdateMatchCount() { SummaryLabel->setText(QString(SEARCH_MATCHES).arg(hits.size())); }

// Searches every idiom and then every cutting, filling hits and the result list side by side. The
// open cutting is committed first, because the search reads the vector and not the visible pane.
void TAPLScrapbook::ButtonSearchClick() {
    CommitCutting();
    SearchResults->setStringList({});
    SummaryLabel->setText("Searching...");
    ButtonUp->setEnabled(false);
    ButtonDown->setEnabled(false);
    hits.clear();
    // Pattern and options are copied from the controls, because SelectSearchHit matches again
    // later and the user may have changed the controls by then.
    searchPattern_ = SearchText->text().left(SEARCH_PATTERN_LIMIT);
    searchCase_ = CheckBoxCaseSensitive->isChecked();
    searchWord_ = CheckBoxWholeWord->isChecked();
    searchRegex_ = CheckBoxRegex->isChecked();
    std::unique_ptr<textforms::RegexRecord> regex;
    if (searchRegex_) {
        textforms::FormStatus status;
        unsigned options = unsigned(textforms::REGEX_MULTILINE) | (searchCase_ ? 0u : unsigned(textforms::REGEX_CASELESS));
        regex = textforms::RegexRecord::compile(RegexSubject(searchPattern_), options, status);
        // A pattern that does not compile ends here with no hits, an empty list and both arrow
        // buttons disabled.
        if (!regex) {
            SummaryLabel->setText(SEARCH_ERROR);
            return;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList lines;
    // Each entry is rendered as the window shows it, and searched there.
    auto scan = [&](int page, int entry, const QString& text, auto&& result_line) {
        for (int from = 0;;) {
            int length = 0;
            // The namespace is spelled out because the search field, a member, has the same name
            // as this function. A result of -2 is a failure and stops the whole search; another
            // negative result means no further match in this entry.
            int at = kovawin::SearchText(text, searchPattern_, from, false, searchCase_, searchWord_, false, regex.get(),
                                         length);
            if (at == -2) return -2;
            if (at < 0) return 0;
            // The position is turned into a line by the hidden pane, so that pane must still hold
            // the text being scanned.
            int line = HiddenContents->CharToLineNum(at);
            QString lineText = HiddenContents->GetLine(line, RESULT_LINE_LIMIT + 1).left(RESULT_LINE_LIMIT);
            while (lineText.endsWith(u'\n') || lineText.endsWith(u'\r')) lineText.chop(1);
            lines << result_line(line, lineText);
            hits.push_back({page, entry, at, length});
            // A match of no length steps on by one, so that the scan ends.
            from = at + std::max(length, 1);
        }
    };
    bool failed = false;
    for (size_t k = 0; k < library.size() && !failed; ++k) {
        if (library[k].kind != textforms::SCRAP_IDIOM) continue;
        const ScrapIdiom& idiom = library[k].idiom;
        ShowIdiom(HiddenContents, &idiom);
        failed = scan(0, int(k), HiddenContents->GetText(), [&](int line, const QString& text) {
                     QString label = QString("Idiom %1:").arg(utf(idiom.id));
                     return label.leftJustified(10, u' ') + " " + (line == 1 ? utf(idiom.description) : text);
                 }) == -2;
    }
    for (size_t k = 0; k < cuttings.size() && !failed; ++k) {
        const QString name = utf(cuttings[k].name);
        HiddenContents->clear();
        HiddenContents->ReplaceSel(utf(cuttings[k].text));
        const size_t before = hits.size();
        failed = scan(1, int(k), HiddenContents->GetText(), [&](int line, const QString& text) {
                     return QString("Cutting \"%1\", Line %2: %3").arg(name).arg(line + 1).arg(text);
                 }) == -2;
        // The name is searched only when the text had no match, so a cutting is not listed by its
        // title as well as by its lines.
        if (failed || hits.size() != before) continue;
        int length = 0;
        int at = kovawin::SearchText(name, searchPattern_, 0, false, searchCase_, searchWord_, false, regex.get(), length);
        if (at == -2) failed = true;
        else if (at >= 0) {
            lines << QString("Cutting \"%1\" (Title)").arg(name);
            // Length 0 tells SelectSearchHit that there is no matched text to select in the pane.
            hits.push_back({1, int(k), at, 0});
        }
    }
    QApplication::restoreOverrideCursor();
    SearchResults->setStringList(lines);
    HiddenContents->clear();
    if (failed) {
        SummaryLabel->setText(SEARCH_ERROR);
        return;
    }
    UpdateMatchCount();
    if (!hits.empty()) {
        // Setting the row does not show the hit, as the list reacts to clicks, so the first hit is
        // shown by a call.
        ListBoxSearchResults->setCurrentIndex(SearchResults->index(0));
        ShowSearchResult(0);
    }
}

// Opens the page and entry of a hit and selects the match. An index outside the hits, such as -1
// when no row is current, just disables the arrow buttons.
void TAPLScrapbook::ShowSearchResult(int index) {
    CommitCutting();
    if (index < 0 || index >= int(hits.size())) {
        ButtonUp->setEnabled(false);
        ButtonDown->setEnabled(false);
        return;
    }
    const SearchHit& hit = hits[size_t(index)];
    if (hit.page == 0) {
        PageControl1->setCurrentIndex(0);
        if (const QModelIndex node = Idioms->NodeOf(hit.entry); node.isValid()) {
            // Selecting the node runs its handler before this call returns, so the pane holds the
            // right idiom when SelectSearchHit uses the position. If the node was already current,
            // its text is there already.
            TreeViewIdioms->setCurrentIndex(node);
            TreeViewIdioms->scrollTo(node);
        }
    } else {
        PageControl1->setCurrentIndex(1);
        TreeViewCuttings->setCurrentIndex(Cuttings->index(hit.entry));
    }
    SelectSearchHit(index);
    ButtonDown->setEnabled(index < int(hits.size()) - 1);
    ButtonUp->setEnabled(index >= 1);
}

// Selects a hit in the visible pane after testing that the match is still at its recorded place,
// since a cutting may have been edited after the search. If it is not, the caret is left there or
// the match is looked for again.
void TAPLScrapbook::SelectSearchHit(int index) {
    SearchHit& hit = hits[size_t(index)];
    MRichEdit* pane = hit.page == 0 ? Contents : CuttingsContents;
    pane->SetSel(hit.position, 0);
    if (hit.length == 0) return;
    std::unique_ptr<textforms::RegexRecord> regex;
    if (searchRegex_) {
        textforms::FormStatus status;
        unsigned options = unsigned(textforms::REGEX_MULTILINE) | (searchCase_ ? 0u : unsigned(textforms::REGEX_CASELESS));
        // The compiled pattern was local to the search, so it is compiled again with the same
        // options.
        regex = textforms::RegexRecord::compile(RegexSubject(searchPattern_), options, status);
        if (!regex) return;
    }
    const QString text = pane->GetText();
    int length = 0;
    if (regex) {
        // Searching from the recorded position and getting that same position back shows that the
        // match still begins there; the length is taken afresh.
        if (kovawin::SearchText(text, searchPattern_, hit.position, false, searchCase_, searchWord_, false, regex.get(),
                                length) == hit.position) {
            pane->SetSel(hit.position, length);
            return;
        }
    } else {
        // A plain match is as long as the pattern, so that many characters are selected and
        // compared with it.
        pane->SetSel(hit.position, static_cast<int>(searchPattern_.size()));
        if (pane->GetSelText().compare(searchPattern_, Qt::CaseInsensitive) == 0) return;
    }
    // The text moved since the search: look for the hit again after the
    // previous one.
    int start = index == 0 ? 0 : hits[size_t(index) - 1].position + static_cast<int>(searchPattern_.size()) + 1;
    int at = kovawin::SearchText(text, searchPattern_, start, false, searchCase_, searchWord_, false, regex.get(), length);
    if (at < 0) {
        pane->SetSel(hit.position, 0);
        return;
    }
    if (index + 1 < int(hits.size()) && hits[size_t(index) + 1].position <= at) return;
    // The new place is kept, so the next visit to this hit finds it at once.
    hit.position = at;
    hit.length = length;
    pane->SetSel(at, length);
}

// Passes the message to the base class and then refreshes the pane concerned by a change of
// colours.
void TAPLScrapbook::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    TAPLShellText::ShellMessage(code, argument1, argument2);
    if (code == SM_SESSION_COLOURS) {
        QPalette colours = Contents->palette();
        colours.setColor(QPalette::Base, pref(Prefs.values.session_background_color));
        Contents->setPalette(colours);
        int index = IdiomTreeModel::EntryOf(TreeViewIdioms->currentIndex());
        // Idiom colours are set piece by piece and depend on the session background, so the idiom
        // is laid out again; a cutting has one colour and can be recoloured in place, keeping its
        // text and any edit.
        ShowIdiom(Contents, index >= 0 ? &library[size_t(index)].idiom : nullptr);
    } else if (code == SM_SYNTAX_COLOURS) {
        QPalette colours = CuttingsContents->palette();
        colours.setColor(QPalette::Base, pref(Prefs.values.syntax_background_color));
        CuttingsContents->setPalette(colours);
        CuttingsContents->SetTextColour(0, -1, pref(Prefs.values.syntax_unknown_color));
    }
}

}  // namespace kovawin
