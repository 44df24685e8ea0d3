// TAPLScrapbook: the one scrapbook window of the program, with two pages:
// the idiom library (a tree of sections and idioms beside a read-only page
// that shows the chosen idiom, its names explained in words) and the
// user's text cuttings (a list of named cuttings beside an editable pane,
// saved to the cuttings file after every change).  A search strip below
// finds a text, plain or as a regular expression, in every idiom as shown
// and every cutting, one result line per hit.
//
// The window never talks to the interpreter.
#pragma once

#include <QStringList>

#include <vector>

#include "common/textforms/xml_form.h"
#include "frontend/session/baseshelltext.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QStringListModel;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace kovawin {

class CuttingListModel;
class IdiomTreeModel;
class MRichEdit;

inline constexpr const char* SCRAPBOOK_TITLE = "Kova Scrapbook";
inline constexpr const char* IDIOM_LIBRARY_FILE = "FinnAPLIdioms.xml";
inline constexpr const char* IDIOM_LIBRARY_FOLDER = "help";
inline constexpr const char* CUTTINGS_FILE = "kova_cuttings.xml";
inline constexpr const char* SCRAPBOOK_READ_ERROR = "Error reading file %1";
inline constexpr const char* DELETE_CUTTING_QUESTION = "Delete text cutting \"%1\" ?";
inline constexpr const char* SEARCH_ERROR = "Error during search";
inline constexpr const char* SEARCH_MATCHES = "%1 matches";
inline constexpr const char* NEW_CUTTING_PREFIX = "Text Cutting ";
inline constexpr const char* DEFAULT_CUTTING_NAME = "About Text Cuttings";
// Where the front end's ini file keeps the cutting chosen last.
inline constexpr const char* SCRAPBOOK_SECTION = "Scrapbook";
inline constexpr const char* SELECTED_CUTTING_KEY = "Selected Cutting";

// The default cutting's text, made when there is no cuttings file.
QString DefaultCuttingText();
// The name New gives a cutting among these names.
QString NextCuttingName(const QStringList& names);
// One item of an idiom's arguments field as its where-list line shows it
// ("X is a numeric vector"); empty when the item is not a typed name (it
// is then shown as APL text).  `name` gets the name.
QString WherePhrase(const QString& item, QString* name = nullptr);
// The idiom library as one wiki page.
QString WikiTestPage(const std::vector<textforms::ScrapEntry>& library);

// One search hit: page 0 an idiom, 1 a cutting; the entry's index in its
// page's list; position and length in the shown text (a cutting's name
// hit: position in the name, length 0).
struct SearchHit {
    int page = 0;
    int entry = 0;
    int position = 0;
    int length = 0;
};

class TAPLScrapbook : public TAPLShellText {
    Q_OBJECT
public:
    explicit TAPLScrapbook(QWidget* owner = nullptr);
    ~TAPLScrapbook() override;

    // The one scrapbook: made on first use, attached to `shell`, shown.
    static TAPLScrapbook* Open(APLShell* shell);
    static TAPLScrapbook* Instance();

    // Reads the idiom library and the cuttings file again (the window
    // reads them once when made).
    void ReadFiles(const QString& libraryPath, const QString& cuttingsPath);
    // Renders the idiom into the pane.
    void ShowIdiom(MRichEdit* pane, const textforms::ScrapIdiom* idiom);
    // Writes the library as a wiki page into the idiom pane.
    void WriteWikiTestPage();
    // Copies the cuttings pane's text into the current cutting and saves
    // when it changed.
    void CommitCutting();
    // 0, or 68 when the file could not be written.
    int SaveCuttings();
    void ButtonNewCuttingClick();
    void ButtonDeleteCuttingClick();
    void ButtonSearchClick();
    void ShowSearchResult(int index);
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;

    std::vector<textforms::ScrapEntry> library;   // sections and idioms, in tree order
    std::vector<textforms::ScrapCutting> cuttings;  // in tree order
    std::vector<SearchHit> hits;
    QString cuttingsPath;
    int currentCutting = -1;

    IdiomTreeModel* Idioms;
    CuttingListModel* Cuttings;
    QStringListModel* SearchResults;  // one line per hit

    QTabWidget* PageControl1;
    QTreeView* TreeViewIdioms;
    QTreeView* TreeViewCuttings;
    QPushButton* ButtonNewCutting;
    QPushButton* ButtonDeleteCutting;
    MRichEdit* CuttingsContents;
    MRichEdit* HiddenContents;
    QToolButton* TwistSearch;
    QWidget* PanelSearch;
    QLineEdit* SearchText;
    QCheckBox* CheckBoxWholeWord;
    QCheckBox* CheckBoxCaseSensitive;
    QCheckBox* CheckBoxRegex;
    QPushButton* ButtonSearch;
    QLabel* SummaryLabel;
    QToolButton* ButtonUp;
    QToolButton* ButtonDown;
    QListView* ListBoxSearchResults;

private:
    void FillCuttingsTree();
    void ShowCutting(int index);
    void CuttingChosen(const QModelIndex& node);
    void AppendSyntaxColoured(MRichEdit* pane, const QString& text);
    void SelectSearchHit(int index);
    void UpdateMatchCount();
    void SetSearchExpanded(bool on);

    QString searchPattern_;
    bool searchCase_ = false, searchWord_ = false, searchRegex_ = false;
    bool filling_ = false;
};

}  // namespace kovawin
