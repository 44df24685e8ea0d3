// TAPLShellWindow: the base form of every window that belongs to a task.
// It gives the window its place in the task's shell and its `WindowKind`
// (the code shell messages are addressed by), the shell-message entry
// point, a title of at most 50 characters, the contents-modified flag, its
// position saved per workspace name in the desktop file, and the Window
// and Help menus.
//
// The window manager draws the caption, so the title is always shown as the
// form's caption (the own-caption drawing of the design stays off).
#pragma once

#include <QMainWindow>

#include <array>
#include <string>

#include "frontend/session/shell_controller.h"

class QAction;
class QMenu;

class APLShell;

namespace kovawin {

using ::APLShell;

// Window kinds.
inline constexpr int KIND_SESSION = 1;
inline constexpr int KIND_FUNCTION_EDITOR = 2;
inline constexpr int KIND_VARIABLE_EDITOR = 4;
inline constexpr int KIND_WATCH = 8;
inline constexpr int KIND_DEBUGGER = 0x10;
inline constexpr int KIND_DISPLAY = 0x20;
inline constexpr int KIND_SEARCH_RESULTS = 0x80;
inline constexpr int KIND_CLASS_EDITOR = 0x100;
inline constexpr int KIND_KEYMAP = 0x1000;
inline constexpr int KIND_SCRAPBOOK = 0x4000;
inline constexpr int KIND_NONE = 0xFFFF;

// Shell messages.
enum ShellMessageCode : int {
    SM_CLOSE = 1,
    SM_SET_BOUNDS = 2,
    SM_MINIMISE = 3,
    SM_MAXIMISE = 4,
    SM_RESTORE = 5,
    SM_PRINT = 6,
    SM_PREFERENCES = 101,
    SM_SYNTAX_COLOURS = 102,
    SM_KEYBOARD_MODE = 103,
    SM_TEXT_FONT = 104,
    SM_SESSION_COLOURS = 105,
    SM_PRINT_WIDTH = 106,
    SM_SYMBOL_PALETTE = 107,
    SM_RING_SYMBOL = 108,
    SM_NAME_CHANGED = 201,
    SM_BUSY = 202,
    SM_READY = 203,
    SM_FIXED = 204,
    SM_DISABLE = 301,
    SM_ENABLE = 302,
};

inline constexpr int TITLE_LIMIT = 50;
// How far each new window of a cascade lies right of and below the one
// before.
inline constexpr int CASCADE_STEP = 16;
inline constexpr int MENU_WINDOW_ITEMS = 10;

class TAPLShellWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TAPLShellWindow(QWidget* owner = nullptr);
    ~TAPLShellWindow() override;

    // Title: host text, as the task gives names (shown through
    // `UnicodeOfHost`).
    void SetTitle(const QString& text);
    const QString& GetTitle() const { return title_; }
    bool GetModified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    // The window's place and size in the desktop file, in the section of
    // the workspace's name and the window's name.  Restoring keeps the
    // window inside the screen's work area.
    void SavePosition(const char* window_name);
    void RestorePosition(const char* window_name);
    // Places the window so that its frame (title bar and borders included)
    // covers `frame` as far as the work area allows: the rectangle is moved
    // into the work area and made smaller where it does not fit.
    void SetFrameGeometry(const QRect& frame);
    // The frame rectangle around a client rectangle, with the frame the
    // window has now.
    QRect FrameGeometryFor(const QRect& client) const;
    // Opens the first menu of the menu bar (F10).
    void OpenMenuBar();

    virtual void ShellMessage(int code, intptr_t argument1, intptr_t argument2);
    virtual void DisableAll();

    int WindowKind = KIND_NONE;
    APLShell* shell = nullptr;
    // The task's side of the window, bound to `shell`.
    ShellController shellController{shell};
    TAPLShellWindow* nextWindow = nullptr;

    QMenu* WindowMenu;
    QAction* WindowCloseItem;
    QAction* WindowCloseAllItem;
    QAction* WindowTileItem;
    QAction* WindowCascadeItem;
    QAction* WindowNextWindow;
    std::array<QAction*, MENU_WINDOW_ITEMS> WindowItems{};
    QAction* WindowsMoreWindows;
    QMenu* HelpMenu;
    QAction* HelpContentsItem;
    QAction* HelpSearchItem;
    // The text windows' help on the word at the caret and keyboard map
    // stand before this separator.
    QAction* HelpTopicsSeparator;
    QAction* HelpWebSiteItem;
    QAction* HelpAboutItem;
    QAction* MenuBarKey;

    void WindowMenuClick();
    void WindowCloseAllItemClick();
    void WindowsMoreWindowsClick();
    void WindowTileItemClick();
    void WindowCascadeItemClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Adds a menu of the subclass before the Window menu.
    void AddMenu(QMenu* menu);
    // The workspace name under which the window's position is kept: the
    // task's workspace name.
    virtual std::string PositionWorkspaceName() const;
    // A window split in two panes keeps the first pane's width with its
    // position, as a whole percentage of the window's width (0: nothing
    // kept), and is given a kept non-zero percentage back on restoring.
    virtual int SplitterPercent() const { return 0; }
    virtual void SetSplitterPosition(int) {}

private:
    bool modified_ = false;
    bool noPositionSave_ = false;
    QString title_;
};

// Moves a window about to show on by the cascade step while another shown
// window of its shell stands exactly there, so that it covers none.
void MoveOffTakenPlace(TAPLShellWindow& window);

// Rows and columns of the Tile grid for n windows.
QSize TileGrid(int n);

// The screen's work area: its geometry less panels and docks.
QRect WorkArea();
// `frame` moved into `area`, and made smaller where it does not fit.
QRect FitInside(const QRect& frame, const QRect& area);

// The title as stored: at most 50 characters, the last three "..." when cut.
QString CutTitle(const QString& text);

}  // namespace kovawin
