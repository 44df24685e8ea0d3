// TAPLDisplay: a read-only window that shows the value of one workspace
// variable as the session prints it, cut to 1000 rows of 1000 characters.
// It shows the value as it was when the window opened and is never
// refreshed.
//
// The value's display comes from the interpreter, asked by the task's
// worker at the prompt for one row and one column more than the window
// shows (so that a long value never crosses the link whole and the window
// still knows it was cut); the window opens when the answer is back, and
// the GUI thread never waits for it.
#pragma once

#include <QRect>

#include <cstdint>
#include <functional>

#include "frontend/session/baseshelltext.h"

namespace kovawin {

inline constexpr const char* DISPLAY_CAPTION = "Display";
inline constexpr const char* DISPLAY_TITLE_FORMAT = "Display %1:%2";
inline constexpr const char* DISPLAY_FAILURE = "Cannot display variable";
// The rows and columns a display window shows, and the marks of a cut.
inline constexpr int DISPLAY_ROW_LIMIT = 1000;
inline constexpr int DISPLAY_COLUMN_LIMIT = 1000;
inline constexpr const char* DISPLAY_CUT_ROW_MARK = "...";
inline constexpr const char* DISPLAY_CUT_ROWS_MARK = "...etc";
// The longest variable name a window keeps, and the longest name asked for.
inline constexpr int DISPLAY_NAME_LIMIT = 119;
inline constexpr int DISPLAY_LOOKUP_LIMIT = 1000;
// The answer for an empty name or an answer that is no character matrix.
inline constexpr int DISPLAY_NO_VARIABLE = 12;

// The text a display window shows for a character matrix record: its
// first 1000 rows of their first 1000 characters, "..." after a row that
// was longer, a line break after every row but the matrix's last, and
// "...etc" on two lines after the 1000th row of a longer matrix.  Empty
// for a record that is no character matrix.
QString DisplayText(const uint8_t* record);

class TAPLDisplay : public TAPLShellText {
    Q_OBJECT
public:
    explicit TAPLDisplay(QWidget* owner = nullptr);

    // Fills the window with the display (a character matrix record) of the
    // variable named, registers it with its shell (set before), titles and
    // shows it; 0, or DISPLAY_NO_VARIABLE for an empty name or a record
    // that is no character matrix (the window is then not shown).
    int ShowVariable(const QString& name, const uint8_t* record);
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    const QString& VariableName() const { return variableName; }

    QMenu* FileMenu;
    QAction* FileSaveAsTextFileItem;
    QAction* FilePrintwindowItem;
    QAction* FileCloseItem;

    void FileSaveAsTextFileItemClick();
    void FilePrintwindowItemClick();

private:
    QString variableName;
};

// Asks the interpreter (on the task's worker) for the display of the
// variable named, the name cut at its first blank, and opens a display
// window of the shell with it, placed at `frame` when that is valid.
// `done` runs on the GUI thread with 0 when a window opened, else the code
// the interpreter answered (DISPLAY_NO_VARIABLE for an empty name).
void DisplayVariable(APLShell* shell, const QString& name, const QRect& frame, std::function<void(int)> done);
// The Edit menu's "Display Variable...": the selected name when there is
// one and it displays, else the chooser.
void DisplaySelectedVariable(TAPLShellText& window);

}  // namespace kovawin
