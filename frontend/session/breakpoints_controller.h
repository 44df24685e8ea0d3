// BreakpointsController: what the breakpoints dialog decides, apart from
// its window.  It has the task's worker gather every stopped line of the
// workspace, holds the rows shown and those the user cleared (held back
// until OK), says which buttons apply, and on OK clears the held-back
// stops in the interpreter, saying of each (`Cleared`) so that the window
// tells the shell's windows.
//
// The first time the rows arrive, the functions they list that an editor
// holds changed are offered for fixing (the dialog asks); when one is
// fixed the rows are gathered again, from the fixed definitions.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QStringListModel;
class APLShell;

namespace kovawin {

class APLTask;

inline constexpr int SM_BREAKPOINTS_CHANGED = 401;
inline constexpr size_t BREAKPOINT_NAME_LIMIT = 100;
inline constexpr int BREAKPOINT_ROW_PREFIX_WIDTH = 14;
inline constexpr int BREAKPOINT_ROW_LIMIT = 200;

// One stopped line: the function's name (the APL character code), the line
// number and the row as shown.
struct BreakpointRow {
    std::string name;
    int line = 0;
    QString text;
};

// The row of a stopped line: "name[line] " padded to 14 characters, then
// the line's text, at most 200 characters in all.
QString BreakpointRowText(const QString& name, int line, const QString& line_text);

// On the worker: every stopped line of the defined functions and
// operators that are not locked, in the order of the interpreter's names.
std::vector<BreakpointRow> GatherBreakpointRows(APLTask& task);

class BreakpointsController : public QObject {
    Q_OBJECT
public:
    BreakpointsController(APLShell* shell, QObject* parent = nullptr);

    // Offers to fix each listed function that an editor holds changed:
    // true when one is being fixed.  Set by the window, which asks.
    std::function<bool(const std::vector<BreakpointRow>&)> fixModified;

    // Asks the worker for the rows.
    void Gather();
    // The rows the worker found.
    void SetRows(std::vector<BreakpointRow> found);
    // The rows' texts, as the list shows them.
    QStringListModel* Model() const { return model; }
    const std::vector<BreakpointRow>& Rows() const { return rows; }
    const std::vector<BreakpointRow>& HeldBack() const { return heldBack; }
    bool RowsArrived() const { return rowsArrived; }

    bool CanClearAll() const { return !rows.empty(); }
    static bool CanClear(bool selection) { return selection; }
    // Holds back the rows that `selected` says of, last first, and the
    // rest stay.
    void Clear(const std::function<bool(int row)>& selected);
    void ClearAll();
    // Clears the held-back stops in order; false (with the rows applied so
    // far cleared) at a row whose name cannot be cleared.
    bool ApplyClears();

signals:
    // The rows shown have changed.
    void RowsChanged();
    // The stop of the function's line is being cleared.
    void Cleared(const QString& name, int line);

private:
    void ShowRows();

    APLShell* shell;
    QStringListModel* model;
    std::vector<BreakpointRow> rows;
    std::vector<BreakpointRow> heldBack;
    bool rowsArrived = false;
    bool editorsAsked = false;
};

}  // namespace kovawin
