// The base form of a task's windows: Window and Help menus, title, saved
// positions and the base handling of shell messages.
#include "frontend/session/baseshellwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/apl_chars.h"
#include "frontend/app/about_box.h"
#include "frontend/app/context_help.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/windowlistdialog.h"

namespace kovawin {

namespace {

// Pixels: a saved top or left nearer than this to the work area's bottom or right edge, or past
// it, is dropped by RestorePosition in favour of the area's own edge.
constexpr int POSITION_MARGIN = 50;
// The key of a split window's first-pane percentage in its position.
constexpr const char* SPLITTER_KEY = "splitter";
// Both WindowMenuClick, which enables the close-all item, and WindowCloseAllItemClick, which does
// the closing, read this list, so the two stay in step. KIND_SESSION is not in it: session windows
// stay open.
constexpr int CLOSE_ALL_KINDS[] = {KIND_FUNCTION_EDITOR, KIND_VARIABLE_EDITOR, KIND_SEARCH_RESULTS, KIND_WATCH,
                                   KIND_DEBUGGER,        KIND_DISPLAY,         KIND_CLASS_EDITOR};

// The frame the window manager puts around a window's client area.  Before
// the window is first shown it has none yet, and room is left for a title
// bar and borders as the style draws them.
QMargins frame_margins(const QWidget* window) {
    QRect frame = window->frameGeometry(), client = window->geometry();
    // Equal rectangles on a visible window mean it really has no frame, and the subtraction below
    // then gives zero margins; the style's measures are used only while it is not yet visible.
    if (frame == client && !window->testAttribute(Qt::WA_WState_Visible)) {
        int border = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        return {border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), border, border};
    }
    // QRect's right() and bottom() are one less than left plus width or top plus height, but that
    // cancels in the differences. A frame at 100,100 of 400x300 around a client at 104,130 of
    // 392x266 gives 4, 30, 4, 4.
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// Every menu window of every shell: `visit` (window, the text window it is
// or null for a GUI-system form).
template <typename Visit>
void for_all_windows(Visit visit) {
    // The order of this walk numbers the Window menu's items and sets the order of tiling and
    // cascading. NextMenuWindow takes no window, so the shell itself keeps the place in the walk.
    for (APLShell* s = ShellList; s; s = s->next)
        for (QWidget* w = s->FirstMenuWindow(); w; w = s->NextMenuWindow())
            visit(w, dynamic_cast<TAPLShellWindow*>(w));
}

// Places a top-level window so that its frame covers `frame` as far as the
// work area allows.
void set_frame_geometry(QWidget* window, const QRect& frame) {
    // Fitting comes first, so the size handed to resize() is that of the fitted frame less its
    // margins: a 600x400 frame with margins 4, 30, 4, 4 leaves a client of 592x366.
    QRect placed = FitInside(frame, WorkArea());
    // move() places the frame, resize() sizes the client area inside it.
    window->move(placed.topLeft());
    window->resize(placed.size().shrunkBy(frame_margins(window)));
}

// Titles hold names as the task gives them, in host text.
// A title fit for captions and menus: delta and delta-underbar written as
// menus write them.
QString caption_of(const QString& title) { return NameToMenuText(title); }

}  // namespace

QRect WorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed area is returned, so callers can always divide it and clamp to it.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect FitInside(const QRect& frame, const QRect& area) {
    // The size is cut down before the clamps below: std::clamp needs its upper bound not to be
    // under its lower one, which a frame larger than the area would break.
    QSize size = frame.size().boundedTo(area.size());
    // In an area 1024 wide starting at 0, a frame 300 wide at left 900 moves to 724, where its
    // right edge just fits.
    int left = std::clamp(frame.left(), area.left(), area.left() + area.width() - size.width());
    int top = std::clamp(frame.top(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(left, top), size};
}

QString CutTitle(const QString& text) {
    QString title = text.left(TITLE_LIMIT);
    // The dots overwrite the last three characters kept, so the result never grows past
    // TITLE_LIMIT.
    if (title.size() == TITLE_LIMIT) title.replace(TITLE_LIMIT - 3, 3, "...");
    return title;
}

void MoveOffTakenPlace(TAPLShellWindow& window) {
    if (!window.shell) return;
    // Only visible windows of the same shell count, and only an exactly equal position; partial
    // overlap is left alone.
    auto taken = [&window] {
        for (TAPLShellWindow* w = window.shell->firstWindow; w; w = w->nextWindow)
            if (w != &window && w->isVisible() && w->pos() == window.pos()) return true;
        return false;
    };
    // Each step leaves one place behind: the loop ends.
    for (TAPLShellWindow* w = window.shell->firstWindow; w && taken(); w = w->nextWindow)
        window.move(window.pos() + QPoint(CASCADE_STEP, CASCADE_STEP));
}

// The result holds columns as its width and rows as its height. The table is in rising order and
// the first step that holds n wins: 5 windows give 3 columns by 2 rows.
QSize TileGrid(int n) {
    struct Step {
        int up_to, rows, columns;
    };
    static constexpr Step STEPS[] = {{1, 1, 1},  {2, 1, 2},  {3, 1, 3},  {4, 2, 2},  {6, 2, 3},  {9, 3, 3},
                                     {12, 3, 4}, {16, 4, 4}, {25, 5, 5}, {36, 6, 6}, {49, 7, 7}};
    for (const Step& s : STEPS)
        if (n <= s.up_to) return {s.columns, s.rows};
    // Past the table there are 8 rows, and one column more than n / 8 makes room for the
    // remainder: 50 windows give 7 columns, 56 cells.
    return {n / 8 + 1, 8};
}

TAPLShellWindow::TAPLShellWindow(QWidget* owner) : QMainWindow(owner) {
    // Closing the window also deletes it, so an owner must not use its pointer after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(618, 360);
    title_ = "Kova";

    WindowMenu = new QMenu("&Window", this);
    WindowCloseItem = WindowMenu->addAction("&Close Window", QKeySequence(Qt::CTRL | Qt::Key_W));
    WindowCloseAllItem = WindowMenu->addAction("Close &all Edit/Debug Windows");
    WindowMenu->addSeparator();
    WindowTileItem = WindowMenu->addAction("&Tile");
    WindowTileItem->setStatusTip("Tile all windows");
    WindowCascadeItem = WindowMenu->addAction("&Cascade");
    WindowCascadeItem->setStatusTip("Cascade all windows");
    WindowNextWindow = WindowMenu->addAction("&Next Window", QKeySequence(Qt::CTRL | Qt::Key_L));
    WindowMenu->addSeparator();
    // The items are made once, hidden, with placeholder texts; WindowMenuClick fills and shows
    // them at each opening. Each passes on its index rather than a window pointer, so no pointer
    // to a closed window is kept here.
    for (int i = 0; i < MENU_WINDOW_ITEMS; ++i) {
        WindowItems[i] = WindowMenu->addAction(QString("Window%1").arg(i));
        WindowItems[i]->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + i)));
        WindowItems[i]->setVisible(false);
        connect(WindowItems[i], &QAction::triggered, this, [this, i] {
            if (shell) APLShell::ActivateWindowFromMenu(i);
        });
    }
    WindowsMoreWindows = WindowMenu->addAction("&More windows...");
    WindowsMoreWindows->setVisible(false);
    WindowsMoreWindows->setEnabled(false);
    HelpMenu = new QMenu("&Help", this);
    HelpContentsItem = HelpMenu->addAction("&Contents", this, [] { ShowHelpTopic({}); });
    HelpSearchItem = HelpMenu->addAction("&Search for Help On...", this, [] { ShowHelpTopic(HELP_SEARCH_MODE); });
    HelpTopicsSeparator = HelpMenu->addSeparator();
    HelpWebSiteItem = HelpMenu->addAction("&Tarnwick Home Page...", this, [] {
        // Override cursors stack in Qt, so this call and the restore below must stay paired.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowHomePage();
        QApplication::restoreOverrideCursor();
    });
    HelpMenu->addSeparator();
    HelpAboutItem = HelpMenu->addAction("&About...");
    menuBar()->addMenu(WindowMenu);
    menuBar()->addMenu(HelpMenu);
    // Alt+letter types APL symbols, so the menus are reached with F10.
    MenuBarKey = new QAction(this);
    MenuBarKey->setShortcut(QKeySequence(Qt::Key_F10));
    // The action sits in no menu, so it has to be added to the window itself for its shortcut to
    // work.
    addAction(MenuBarKey);
    connect(MenuBarKey, &QAction::triggered, this, &TAPLShellWindow::OpenMenuBar);

    connect(WindowMenu, &QMenu::aboutToShow, this, &TAPLShellWindow::WindowMenuClick);
    // Closing goes through the virtual ShellMessage, so a derived window that handles SM_CLOSE
    // itself also governs this item.
    connect(WindowCloseItem, &QAction::triggered, this, [this] { ShellMessage(SM_CLOSE, 0, 0); });
    connect(WindowCloseAllItem, &QAction::triggered, this, &TAPLShellWindow::WindowCloseAllItemClick);
    connect(WindowTileItem, &QAction::triggered, this, &TAPLShellWindow::WindowTileItemClick);
    connect(WindowCascadeItem, &QAction::triggered, this, &TAPLShellWindow::WindowCascadeItemClick);
    connect(WindowNextWindow, &QAction::triggered, this, [this] {
        if (shell) shell->ActivateWindow(-1, this);
    });
    connect(WindowsMoreWindows, &QAction::triggered, this, &TAPLShellWindow::WindowsMoreWindowsClick);
    connect(HelpAboutItem, &QAction::triggered, this, [this] {
        TAboutBox box(this);
        box.exec();
    });
}

TAPLShellWindow::~TAPLShellWindow() {
    // Also covers a window destroyed without a close event. After closeEvent this is a second call
    // if `shell` is still set, so RemoveWindow has to bear being repeated.
    if (shell) shell->RemoveWindow(this);
}

void TAPLShellWindow::SetFrameGeometry(const QRect& frame) { set_frame_geometry(this, frame); }

// Grows the client rectangle outwards by the same margins that set_frame_geometry takes off again.
QRect TAPLShellWindow::FrameGeometryFor(const QRect& client) const { return client.marginsAdded(frame_margins(this)); }

void TAPLShellWindow::OpenMenuBar() {
    for (QAction* menu : menuBar()->actions()) {
        // Skips entries that cannot be opened, so F10 lands on the first usable menu and does
        // nothing when there is none, as after DisableAll.
        if (!menu->isVisible() || !menu->isEnabled() || menu->isSeparator()) continue;
        menuBar()->setActiveAction(menu);
        return;
    }
}

// Inserting before the Window menu keeps Window and Help last; menus added one after another stand
// in the order of the calls.
void TAPLShellWindow::AddMenu(QMenu* menu) { menuBar()->insertMenu(WindowMenu->menuAction(), menu); }

void TAPLShellWindow::SetTitle(const QString& text) {
    // The stored title is cut but keeps the task's spelling. Only captions and menu texts go
    // through caption_of, which WindowMenuClick therefore applies again.
    title_ = CutTitle(text);
    setWindowTitle(caption_of(title_));
}

void TAPLShellWindow::closeEvent(QCloseEvent* event) {
    // The shell is told at once, because the deletion that follows an accepted close is deferred
    // to the event loop.
    if (shell) shell->RemoveWindow(this);
    event->accept();
}

void TAPLShellWindow::ShellMessage(int code, intptr_t, intptr_t argument2) {
    switch (code) {
    case SM_CLOSE: close(); break;
    case SM_SET_BOUNDS: {
        // The second argument carries the address of four ints: left, top, right, bottom. 10, 20,
        // 110, 220 gives a client area of 100x200 at 10,20; a null address is ignored.
        const auto* r = reinterpret_cast<const int*>(argument2);
        if (r) setGeometry(r[0], r[1], r[2] - r[0], r[3] - r[1]);
        break;
    }
    case SM_MINIMISE: showMinimized(); break;
    case SM_MAXIMISE: showMaximized(); break;
    case SM_RESTORE: showNormal(); break;
    case SM_READY: setEnabled(true); break;
    case SM_DISABLE: setEnabled(false); break;
    case SM_ENABLE: setEnabled(true); break;
    default: break;
    }
}

void TAPLShellWindow::DisableAll() {
    // Stops both SavePosition and RestorePosition for this window from here on.
    noPositionSave_ = true;
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(false);
    // Menu actions are not widgets, so the loop over child widgets does not reach them.
    for (QAction* action : menuBar()->actions()) action->setEnabled(false);
}

void TAPLShellWindow::SavePosition(const char* window_name) {
    if (noPositionSave_ || !window_name || !shellController.HasTask() || !DesktopFile) return;
    std::string section = PositionWorkspaceName() + ":" + window_name;
    // Clearing the section first keeps an old splitter entry from surviving when the window now
    // has no percentage to write.
    DesktopFile->EraseSection(section);
    DesktopFile->WriteInteger(section, "top", y());
    // x() and y() are the frame's corner while width() and height() are the client's size;
    // RestorePosition relies on this mix.
    DesktopFile->WriteInteger(section, "left", x());
    DesktopFile->WriteInteger(section, "width", width());
    DesktopFile->WriteInteger(section, "height", height());
    // Zero stands for no split: it is not written, and a missing entry reads back as zero.
    if (int percent = SplitterPercent()) DesktopFile->WriteInteger(section, SPLITTER_KEY, percent);
    DesktopFile->Save();
}

void TAPLShellWindow::RestorePosition(const char* window_name) {
    if (noPositionSave_ || !Prefs.values.save_window_positions || !window_name || !shellController.HasTask() ||
        !DesktopFile)
        return;
    std::string section = PositionWorkspaceName() + ":" + window_name;
    // Each missing entry falls back to the window's present value, so a window without a saved
    // section keeps its size, and its place if that passes the checks below.
    int top = DesktopFile->ReadInteger(section, "top", y());
    int left = DesktopFile->ReadInteger(section, "left", x());
    int w = DesktopFile->ReadInteger(section, "width", width());
    int h = DesktopFile->ReadInteger(section, "height", height());
    QRect area = WorkArea();
    // bottom() is the last row inside the area: with 768 rows from 0 it is 767, so a top of 716 is
    // kept and 717 goes back to 0.
    if (top < area.top() || top >= area.bottom() - POSITION_MARGIN) top = area.top();
    if (left < area.left() || left >= area.right() - POSITION_MARGIN) left = area.left();
    // The saved size is the client's, so the margins are added here and SetFrameGeometry removes
    // them again. The client gets its saved size back unless the work area is too small.
    QRect frame = FrameGeometryFor(QRect(0, 0, w, h));
    frame.moveTo(left, top);
    SetFrameGeometry(frame);
    // Applied after the resize, so that the percentage meets the restored size.
    if (int percent = DesktopFile->ReadInteger(section, SPLITTER_KEY, 0)) SetSplitterPosition(percent);
}

std::string TAPLShellWindow::PositionWorkspaceName() const { return shellController.WorkspaceName(); }

void TAPLShellWindow::WindowMenuClick() {
    bool closable = false;
    int count = 0;
    for_all_windows([&](QWidget* w, TAPLShellWindow* text_window) {
        for (int kind : CLOSE_ALL_KINDS) closable |= text_window && text_window->WindowKind == kind;
        if (count < MENU_WINDOW_ITEMS) {
            // Ampersands are doubled in a form's caption because a menu would otherwise take one
            // as the mark of an access key.
            QAction* item = WindowItems[count];
            // A task's windows stand indented under its session; its forms
            // show their own captions.
            if (!text_window) item->setText(QString(w->windowTitle()).replace('&', "&&"));
            else if (text_window->WindowKind == KIND_SESSION) item->setText(caption_of(text_window->GetTitle()));
            else item->setText("  " + caption_of(text_window->GetTitle()));
            item->setCheckable(true);
            item->setChecked(w == this);
            item->setVisible(true);
        }
        // Counting goes on past the last item, since the total decides below whether "More
        // windows..." appears.
        ++count;
    });
    WindowCloseAllItem->setEnabled(closable);
    WindowNextWindow->setEnabled(count > 1);
    // Hides items left over from an earlier opening when more windows were open.
    for (int i = count; i < MENU_WINDOW_ITEMS; ++i) WindowItems[i]->setVisible(false);
    WindowsMoreWindows->setVisible(count > MENU_WINDOW_ITEMS);
    WindowsMoreWindows->setEnabled(count > MENU_WINDOW_ITEMS);
}

void TAPLShellWindow::WindowsMoreWindowsClick() {
    TAPLWindowListDialog dialog(this);
    int chosen = dialog.Run();
    // The dialog's choice is an index passed to the same call as the numbered items; -1 means
    // nothing was chosen.
    if (chosen != -1 && shell) APLShell::ActivateWindowFromMenu(chosen);
}

void TAPLShellWindow::WindowCloseAllItemClick() {
    for (APLShell* s = ShellList; s; s = s->next)
        for (int kind : CLOSE_ALL_KINDS) s->SendShellMessage(kind, SM_CLOSE, 0, 0);
}

void TAPLShellWindow::WindowTileItemClick() {
    std::vector<TAPLShellWindow*> windows;
    for_all_windows([&](QWidget*, TAPLShellWindow* w) {
        // GUI-system forms (null here), minimised windows and those of KIND_NONE are left out. The
        // windows are collected first because the grid depends on how many there are.
        if (w && !w->isMinimized() && w->WindowKind != KIND_NONE) windows.push_back(w);
    });
    if (windows.empty()) return;
    QSize grid = TileGrid(static_cast<int>(windows.size()));
    QRect area = WorkArea();
    // Whole-number division may leave a few pixels unused at the right and bottom. Five windows in
    // 1024x768 get cells of 341x384, and the fifth goes to column 1, row 1, at 341,384.
    int cell_w = area.width() / grid.width(), cell_h = area.height() / grid.height();
    for (size_t i = 0; i < windows.size(); ++i) {
        int column = static_cast<int>(i) % grid.width(), row = static_cast<int>(i) / grid.width();
        windows[i]->SetFrameGeometry({area.left() + column * cell_w, area.top() + row * cell_h, cell_w, cell_h});
    }
}

void TAPLShellWindow::WindowCascadeItemClick() {
    QRect area = WorkArea();
    int top = area.top(), left = area.left();
    // Unlike tiling, this takes in the GUI-system forms too.
    for_all_windows([&](QWidget* w, TAPLShellWindow*) {
        if (w->isMinimized()) return;
        // A window that would reach past the work area's bottom or right is
        // made smaller to end there.
        QRect frame = w->frameGeometry();
        frame.moveTo(left, top);
        // In a 1024x768 area, an 800x600 frame moved to 300,200 is cut to 724x568.
        set_frame_geometry(w, frame.intersected(area));
        ActivateForm(w);
        top += CASCADE_STEP;
        left += CASCADE_STEP;
        // Top and left wrap separately, so on a wide screen the cascade starts again at the top
        // while still moving right.
        if (top > area.bottom() - CASCADE_STEP) top = area.top();
        if (left > area.right() - CASCADE_STEP) left = area.left();
    });
}

}  // namespace kovawin
