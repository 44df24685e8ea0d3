// TAPLDebugWin: the task's debugger window.  It shows the state indicator
// as a call stack, the text of the selected entry's function with its line
// numbers and a green marker on the current line, and the reason of the
// stop; its buttons and Debug menu resume, step, step in, step out,
// interrupt or clear the execution stack.  Resuming is an ordinary input
// line, a branch to the resume line, sent with the task's step mode: the
// marker can be dragged (or a number typed) to choose that line.
//
// The window is a function editor: the stopped function (the top entry)
// can be edited in place and fixed, and a resume first offers to fix it.
// A lower entry's function is shown read-only.  A function's text is
// loaded again only when its time stamp differs from the loaded one (a fix
// here or in another window), so edits survive a refresh.
//
// The window asks the interpreter nothing while the GUI thread waits: the
// state indicator comes with the task's status at each prompt, and a
// function's stamp and text are read by an errand of the task's worker
// whose answer comes back queued.
//
// TAPLStoppedDialog: the modal "APL Stopped" dialog that asks, at a
// breakpoint or an error, whether the debugger is to be shown.
#pragma once

#include <QPointer>
#include <QStyle>

#include <string>
#include <vector>

#include "frontend/app/apl_std_dialog.h"
#include "frontend/session/debug_controller.h"
#include "frontend/session/editorwin.h"

class QLabel;
class QListView;
class QSpinBox;
class QStringListModel;
class QTimer;
class QToolButton;

namespace kovawin {

inline constexpr const char* DEBUG_TITLE_FORMAT = "Debug %1:%2";
inline constexpr const char* DEBUG_IDLE_TITLE_FORMAT = "Debug %1";
inline constexpr const char* NO_FUNCTION_TEXT = "No function to display";
inline constexpr const char* BREAKPOINT_HIT_TEXT = "Breakpoint hit";
inline constexpr const char* STEPPED_TEXT = "(Stepped)";
inline constexpr const char* NO_ERROR_MESSAGE_TEXT = "(Error message not available)";
inline constexpr const char* EXECUTION_FINISHED_TEXT = "Execution finished";
inline constexpr const char* NO_SI_ENTRY = "No )SI";
inline constexpr const char* WORKSPACE_FULL_TEXT = "(Cannot debug, workspace full)";
inline constexpr const char* WORKSPACE_FULL_ENTRY = "WS FULL";
inline constexpr const char* SI_DAMAGED_TEXT = "Cannot resume, )SI DAMAGE";
inline constexpr const char* SI_DAMAGED_ENTRY = ")SI DAMAGE";
inline constexpr const char* RESUME_DAMAGED_TEXT = "Cannot resume execution, )SI DAMAGE";
inline constexpr const char* SI_CLEAR_LINE = ")SICL";
inline constexpr const char* RESUME_EDIT_WARNING = "You have edited %1\r\n\r\nSave changes before resuming execution?";
inline constexpr const char* FRAME_SAVE_QUESTION = "Save changes to %1?";
inline constexpr const char* FRAME_ABANDON_QUESTION =
    "%1 not saved\r\n\r\n%1 cannot be saved while APL is executing\r\nAbandon changes?";
inline constexpr const char* ALREADY_EDITED_WARNING =
    "The stopped function is already open in an edit window.\r\nChanges made here will be lost if you later "
    "save the\r\nfunction from the edit window.";
// The marker's character at the end of the current line's number.
inline constexpr char16_t CURRENT_LINE_MARKER = u'\u25B6';
// The call stack's background and that of a lower entry's text
// (0x00BBGGRR colour values).
inline constexpr int32_t CALL_STACK_COLOUR = 13106424;
inline constexpr int32_t LOWER_FRAME_COLOUR = 15659248;
// The stop modes the Debug menu opens the window with.
inline constexpr int DEBUG_MODE_STEP = 1, DEBUG_MODE_SHOW = 2;
// Shell messages of the session's Debug menu to the debugger.
inline constexpr int SM_STEP_OVER = 402, SM_STEP_IN = 403, SM_RUN_TO_END = 404;

// One entry of the state-indicator listing (the APL character code): the
// function's name and the bracketed line number (-1 when it has none).
struct StackEntry {
    std::string name;
    int line = -1;
};
StackEntry ParseStackEntry(const std::string& entry);

// The margin's marker: painted over the editor's margin after the label of
// the marker line, so that the margin keeps its own labels and clicks.
class DebugMarkerLayer : public QWidget {
    Q_OBJECT
public:
    explicit DebugMarkerLayer(class TAPLDebugWin* debugger);
    // The marker's rectangle in the margin, empty when it is not in view.
    QRect MarkerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TAPLDebugWin* debugger_;
};

class TAPLDebugWin : public TAPLEditWin {
    Q_OBJECT
public:
    explicit TAPLDebugWin(QWidget* owner = nullptr);

    // Fixes the shown function, warning first when another editor has it
    // open.
    void FixInWorkspace(std::function<void(int)> done = {}) override;
    // A click on a call-stack entry: offers to fix or abandon edits first.
    void CallStackClick();

    void SetStopReason(int kind, const QString& text);
    void ShellMessage(int code, intptr_t argument1, intptr_t argument2) override;
    void LoadSelectedFrame();
    void ShowCurrentLineMarker();
    void Resume(int mode);
    void Quit();
    // The state indicator's entries (the APL character code), top first.
    void FillCallStack(const std::vector<std::string>& entries);
    void LineSpinEditExit();

    // The window's side of its task: every question and request to it.
    DebugController* controller;
    QLabel* ErrorMsg;
    QLabel* DialogIcon;
    QToolButton* BtnRun;
    QToolButton* BtnStep;
    QToolButton* BtnStepIn;
    QToolButton* BtnStepOut;
    QToolButton* BtnQuit;
    QToolButton* BtnStop;
    QLabel* ResumeLabel;
    QSpinBox* LineSpinEdit;
    QListView* CallStack;
    QStringListModel* CallStackModel;
    DebugMarkerLayer* MarkerLayer;
    QMenu* DebugMenu;
    QAction* DebugInterruptItem;
    QAction* DebugResumeItem;
    QAction* DebugSIClearItem;
    QAction* DebugStepOverItem;
    QAction* DebugStepInItem;
    QAction* DebugRunEndItem;
    QAction* DebugBreakpoint;
    QAction* DebugWatchItem;

    std::string StoppedFunctionName;
    int ResumeLine = -1;
    std::string ShownFunctionName;
    int MarkerLine = -1;
    int StopKind = 0;
    bool DraggingMarker = false;
    bool ResumePending = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void Running();
    void NothingToDebug(const QString& reason, QStyle::StandardPixmap icon, bool show_icon, const QString& entry);
    void DebugMenuClick();
    void ShowFunction(const std::string& name, bool reload, const EditorLoad& load, int32_t time, int32_t date);
    void ShowNoText(const QString& text);
    void SetFrameControls(bool top);
    void SetIcon(QStyle::StandardPixmap icon);
    int MarginLineAt(int y) const;
    void DragMarkerTo(int y);
    void UpdateTitle();
    void ResumeNow(int mode);
    void SelectTopEntry();
    int Ask(const QString& text, int buttons);

    std::vector<std::string> stackEntries;
    // The function whose text the window holds, and its time stamp.
    std::string loadedName;
    int32_t loadedTime = 0, loadedDate = 0;
    int selectedEntry = -1;
    QPoint markerDragPoint;
    QTimer* markerScrollTimer;
};

class TAPLStoppedDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLStoppedDialog(QWidget* owner = nullptr);

    QLabel* DialogIcon;
    QLabel* StoppedWhere;
    QLabel* StoppedWhy;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* IgnoreBtn;
};

}  // namespace kovawin
