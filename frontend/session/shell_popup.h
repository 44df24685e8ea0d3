// APLShellPopUp: the context menu of a text window's text.  A right click
// finds the APL name under the mouse, asks the interpreter what that name
// is, and decides which commands apply: open it in an editor, a watch or a
// display window, chart it, copy its value to the clipboard, show its
// properties, localise it, look it up in the help, set a breakpoint.
//
// The name is found in the text on the GUI thread; the interpreter is
// asked on the task's worker, at its prompt, as one errand, and the menu
// opens when the answer comes back (the GUI thread never waits for it).
// While the interpreter is busy the menu opens at once with only the
// commands that need no answer.
//
// A command whose window does not exist in this program is reached
// through `NameCommands`; while its entry is empty its item stays disabled
// (its caption still says what it would do).
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "frontend/session/syntax_scanner.h"

class QAction;
class QMenu;

namespace kovawin {

class APLTask;
class MRichEdit;
class TAPLShellText;

inline constexpr int POPUP_NAME_LIMIT = 255;
inline constexpr int STATE_NO_NAME_COMMANDS = 0x0004 | 0x2000 | 0x4000;
inline constexpr uint32_t VALUE_TYPE_OBJECT_REFERENCE = 14;
inline constexpr int NAME_CLASS_SYSTEM_FUNCTION = 9;

// The name found at a character of a text, as the context menu takes it:
// a ")" prefix for a system command, a quote prefix for a GUI object name.
struct ClickedName {
    QString name;
    bool dotted = false;
    int lineNumber = -1;  // the number in brackets after the name
};
ClickedName NameAtIndex(const QString& text, int index);

// What the interpreter says of a name, and the commands that apply.
struct NameFacts {
    bool canEdit = false;
    bool canWatch = false;
    bool canDisplay = false;
    bool canChart = false;
    bool canCopy = false;
    bool canShowProperties = false;
    bool canToggleBreakpoint = false;
    bool hasHelp = false;
    bool canLocalise = false;
    bool isLocalised = false;
    bool hasBreakpoint = false;
    int nameClass = 15;
    uint32_t item = 0;
    QString name;  // qualified by the interpreter when it knew the name
};

// The class of a name that an editor's function header does not name.
inline constexpr int HEADER_CLASS_NONE = 15;

// On the task's worker, at the prompt: the facts of a name clicked in a
// window of `windowKind`; in an editor, `headerClass` is what the
// window's function header says of the name (`HeaderClassOf`), and
// `member` the member of that name of the class the window edits, which
// the name then stands for.
NameFacts AskAboutName(APLTask& task, const ClickedName& clicked, int windowKind, int headerClass = HEADER_CLASS_NONE,
                       const std::optional<MemberRow>& member = {});
// Whether a window of the kind has a function header and breakpoint
// markers (function editor, search results, debugger).
bool HasFunctionHeader(int windowKind);

// The commands of the menu that open windows of other kinds.
struct NameCommands {
    std::function<void(TAPLShellText& window, const NameFacts& facts, int lineNumber)> edit;
    std::function<void(TAPLShellText& window, const NameFacts& facts)> watch;
    std::function<void(TAPLShellText& window, const NameFacts& facts)> display;
    std::function<void(TAPLShellText& window, const NameFacts& facts)> chart;
    std::function<void(TAPLShellText& window, const NameFacts& facts, QPoint at)> properties;
    std::function<void(TAPLShellText& window, const NameFacts& facts)> help;
    // The edit chooser, when no name can be taken from the window.
    std::function<void(TAPLShellText& window)> chooseToEdit;
    // The Tools menu's scrapbook, opened for the window's shell.
    std::function<void(TAPLShellText& window)> scrapbook;
};
extern NameCommands name_commands;

class APLShellPopUp : public QObject {
    Q_OBJECT
public:
    explicit APLShellPopUp(TAPLShellText* window);

    QMenu* EditPopupMenu;
    QAction* EditPopEditItem;
    QAction* EditPopDisplayItem;
    QAction* EditPopWatchItem;
    QAction* EditPopCopyItem;
    QAction* EditPopChartItem;
    QAction* EditPopPropertiesItem;
    QAction* EditPopLocaliseItem;
    QAction* EditPopHelpItem;
    QAction* EditPopBreakpoint;

    // The analysis of a click at a point of the window's text control
    // (its viewport's coordinates); `ready` runs on the GUI thread once the
    // menu's items are set, at once or when the interpreter has answered.
    void AnalyseClick(QPoint at, const std::function<void()>& ready);
    // The menu's items from the last analysis.
    void SetItems();
    // Right click: analyse, then show the menu at the mouse.
    void Popup(QPoint at);

    // Copies the analysed variable's value to the clipboard as an array.
    void CopyValue();

    const NameFacts& Facts() const { return facts; }
    const ClickedName& Clicked() const { return clicked; }
    int Line() const { return line; }

private:
    // In a window with breakpoint markers: whether the clicked line can
    // take one and has one.
    void SetBreakpointFacts();

    TAPLShellText* window;
    NameFacts facts;
    ClickedName clicked;
    QPoint cursor;
    int line = -1;
    int clickedIndex = -1;
    // Counts analyses, so that an answer that comes back after a newer
    // click is dropped.
    int serial = 0;
};

// The Edit item's caption for the facts.
QString EditItemCaption(const NameFacts& facts, bool dotted);

}  // namespace kovawin
