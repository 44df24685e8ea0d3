// Context help: the help tables that lead from the word at the cursor (an
// APL symbol, a system name, a system command or a control keyword) to a
// short description and a topic, and the opening of a topic's page.
//
// The pages are HTML files, one per topic, in the installation's
// "help/HTML" folder (written at build time from these tables); a topic
// with no page, or no topic at all, opens the contents page "ch".
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace kovawin {

struct HelpRow {
    const char* key;  // UTF-8: a name without its quad, ")" or ":", or one symbol
    const char* description;
    const char* topic;
};

enum class HelpTable { SYSTEM_NAMES, SYSTEM_COMMANDS, CONTROL_KEYWORDS, SYMBOLS, GUI_NAMES };
const std::vector<HelpRow>& HelpRows(HelpTable table);

inline constexpr const char* HELP_CONTENTS_TOPIC = "ch";
// The index of every row, with a search field; the topics that open it.
inline constexpr const char* HELP_INDEX_TOPIC = "help_index";
inline constexpr const char* HELP_INDEX_MODE = "INDEX";
inline constexpr const char* HELP_SEARCH_MODE = "SEARCH";
inline constexpr const char* HOME_PAGE_ADDRESS = "https://www.tarnwick.com/kova";
inline constexpr int HELP_WORD_LIMIT = 30;
// The desktop's opener of documents and addresses.
inline constexpr const char* DESKTOP_OPENER = "xdg-open";

// The row for a word: "⎕io", ")clear", ":endif", "⍴"; false when none.
bool FindHelpTopic(const QString& word, QString* description, QString* topic);
// The word F1 asks about at a position of a line: a lone symbol, or a name
// with its quad, ")" or ":" and dots.
QString HelpWordAt(const QString& line, int position);

// Opens a topic's page (the contents page for an empty topic or a topic
// without a page, the index for "INDEX" and "SEARCH").  The file is opened
// by `OpenHelpPage`, the desktop's browser unless a test replaces it; when
// the desktop cannot show it, a message box names the page.  The path
// opened.
QString ShowHelpTopic(const QString& topic);
extern std::function<void(const QString& path)> OpenHelpPage;
// Opens the maker's home page through `OpenHelpPage`.
void ShowHomePage();

// Writes the contents page and one page per row into a folder; false when
// a file cannot be written.
bool WriteHelpPages(const QString& folder);

}  // namespace kovawin
