// The Edit menu's commands on names: the captions that name the selected
// object ("&Edit Function: F", "Display &Variable: V"...) and the Edit
// Recent submenu of the objects whose editors this workspace opened last
// (their windows' saved places tell which).  The text is read on the GUI
// thread; the interpreter is asked on the task's worker, and the menu's
// items change when its answer comes back.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "frontend/session/syntax_scanner.h"

namespace kovawin {

class APLTask;
class TAPLShellText;

inline constexpr int SELECTED_NAME_LIMIT = 100;
inline constexpr int EDIT_RECENT_ITEMS = 10;
inline constexpr const char* EDIT_RECENT_CAPTION = "Ed&it Recent";
inline constexpr const char* EDIT_RECENT_EMPTY = "(empty)";
inline constexpr const char* EDIT_NAME_CAPTION = "&Edit Function/Variable/Class...";
inline constexpr const char* DISPLAY_VARIABLE_CAPTION = "Display &Variable...";
inline constexpr const char* CHART_VARIABLE_CAPTION = "C&hart Variable...";
inline constexpr const char* DISPLAY_NAMED_CAPTION = "Display &Variable: %1";
inline constexpr const char* CHART_NAMED_CAPTION = "C&hart Variable: %1";

// The kind of a name as the Edit menu names it.
enum MenuClass : int {
    MENU_CLASS_UNUSABLE = -1,
    MENU_CLASS_OTHER = 0,
    MENU_CLASS_VARIABLE = 2,
    MENU_CLASS_FUNCTION = 3,
    MENU_CLASS_OPERATOR = 4,
    MENU_CLASS_CLASS = 9,
};
MenuClass MenuClassOf(int name_class);

// The selection as one name: blanks around it allowed, nothing else; empty
// when it is no name (or longer than the limit).
QString SelectedNameText(const QString& selection);

// What the interpreter says of a selected name, for the Edit menu.
struct SelectedName {
    QString name;  // qualified as the interpreter gives it
    MenuClass menuClass = MENU_CLASS_UNUSABLE;
    bool canEdit = false;
    bool canDisplay = false;
    bool canChart = false;
};
// On the worker.
SelectedName AskSelectedName(APLTask& task, const QString& name);
// A name that is not dotted, looked up among the members of the class a
// window edits: named "Class.member" by the class that defines it, its
// kind the member's, editable but never displayed; an empty name when no
// member has that name.
SelectedName QualifyMember(const QString& name, const MemberTable& members);

// The objects of the workspace whose editors saved their places, newest
// first, at most `EDIT_RECENT_ITEMS`, as the interpreter names them: on
// the worker, given the saved sections' object names (host text).
std::vector<QString> AskRecentObjects(APLTask& task, const std::vector<std::string>& names);
// The saved sections of the workspace's windows, newest first: the names
// after the workspace's prefix.
std::vector<std::string> SavedWindowNames(const std::string& workspace);

// The captions of the menu's name items by an answer (an empty name gives
// the general captions).
QString EditCaption(const SelectedName& selected);
QString DisplayCaption(const SelectedName& selected);
QString ChartCaption(const SelectedName& selected);

// Asks the interpreter for the window's selected name and recent objects,
// and sets the window's Edit menu from the answer.
void UpdateEditMenuNames(TAPLShellText& window);

}  // namespace kovawin
