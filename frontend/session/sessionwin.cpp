// The session window: output, typed input, type-ahead, history, function
// keys, print width and menus.
#include "frontend/session/sessionwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/char_tables.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/function_keys.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/main_form.h"
#include "frontend/app/session_services.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task_remote.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/breakpointsdlg.h"
#include "frontend/session/debugwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/session_history.h"
#include "frontend/session/watchwin.h"
#include "frontend/session/tool_windows.h"
#include "frontend/session/wsexplorer.h"

namespace kovawin {

// Turns menu choices, typed lines, function keys and recalled history into lines for the session
// controller, and shows in the text control what comes back. Output waits in the shell's pending
// runs under its lock until FlushOutput takes it, so the caret operations flush before they read
// positions. The busy and ready messages drive the window's state: ready flushes the output, turns
// to input mode and replays the keys held meanwhile. Held keys sit in one buffer under a lock of
// their own, filled by key presses and pastes and drained by ReplayTypeAhead or ReadInputChar.
// Workspace menu items end in SubmitLine, as if the command had been typed.
void (*OpenControlBrowser)(APLShell* shell, QWidget* owner) = nullptr;

namespace {

// A File-menu item whose text names its system command after blanks
// ("&Open...      )LOAD.."): the command goes to the menu's shortcut
// column (the text after a tab), so that the commands stand straight in
// any font, followed by the item's key, which a tab in the text would
// otherwise leave unshown.
QAction* add_command_item(QMenu* menu, const QString& text, const QKeySequence& key = {}) {
    // The text is expected to hold a ")": what stands before it loses its outer blanks, what
    // follows is kept whole. "&Save          )SAVE" with Ctrl+S becomes "&Save", a tab, then
    // ")SAVE   Ctrl+S".
    const qsizetype command = text.indexOf(u')');
    QString shown = text.left(command).trimmed() + u'\t' + text.mid(command);
    if (!key.isEmpty()) shown += QStringLiteral("   ") + key.toString(QKeySequence::NativeText);
    QAction* item = menu->addAction(shown);
    item->setShortcut(key);
    return item;
}

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
constexpr char16_t CTRL_C = 3;
// The pause between two looks at the key buffer in ReadInputChar, and so about the longest time a
// key or an attention goes unnoticed there.
constexpr int READ_KEY_SLICE_MS = 100;
// The commands that take a path end in a blank, since the path is joined straight on. ")SAVE" has
// none because Save submits it alone; Save As adds the blank itself.
const QString LOAD_COMMAND = QStringLiteral(")LOAD ");
const QString SAVE_COMMAND = QStringLiteral(")SAVE");
const QString COPY_COMMAND = QStringLiteral(")COPY ");
const QString CLEAR_COMMAND = QStringLiteral(")CLEAR");
const QString SI_CLEAR_COMMAND = QStringLiteral(")SICL");
const QString IMPORT_COMMAND = QStringLiteral(")IN ");
const QString EXPORT_COMMAND = QStringLiteral(")OUT ");
const char* const TRANSFER_FILTER = "APL Transfer Files (*.atf);;All files (*)";
const char* const WORKSPACE_FILTER = "APL Workspaces (*.aws);;All files (*)";
const char* const LOAD_DIALOG_TITLE = "Load APL workspace";
const char* const COPY_DIALOG_TITLE = "Copy APL workspace";
const char* const IMPORT_DIALOG_TITLE = "Import APL workspace";
const std::string WORKSPACE_EXTENSION = ".aws";

// Read from the preferences at each call rather than kept, so a changed colour applies from the
// next text inserted.
QColor input_colour() { return ColourFromPreference(Prefs.values.session_user_input_color); }

// Compares without regard to case, so "Sales.AWS" counts. The characters go to tolower as unsigned
// char because a negative value, as a UTF-8 byte may give, is undefined there.
bool ends_with_aws(const std::string& name) {
    if (name.size() < WORKSPACE_EXTENSION.size()) return false;
    std::string tail = name.substr(name.size() - WORKSPACE_EXTENSION.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == WORKSPACE_EXTENSION;
}

}  // namespace

// The dot is looked for in the last part of the path alone, so a dot in a directory name does not
// count: "/home/a.b/work" becomes "/home/a.b/work.aws", while "/home/work.v2" stays as it is.
std::string WithWorkspaceExtension(const std::string& path) {
    size_t name = path.find_last_of('/');
    name = name == std::string::npos ? 0 : name + 1;
    if (path.find('.', name) != std::string::npos) return path;
    return path + WORKSPACE_EXTENSION;
}

// Gives the short name shown in the File menu: "/ws/sales.aws" becomes "sales". A path without a
// slash is returned whole, its extension included.
std::string RecentCaption(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    std::string name = path.substr(slash + 1);
    if (name.size() > 5 && ends_with_aws(name)) name.resize(name.size() - WORKSPACE_EXTENSION.size());
    return name;
}

// Contents, EditMenu, OptionsMenu and MenuBarKey are used here without being made, so the base
// constructor must have run first. The controller comes before the menus because their handlers
// call it, and the recent items must exist before RebuildRecentMenu fills them.
TAPLSessionWin::TAPLSessionWin(QWidget* owner) : TAPLShellText(owner) {
    WindowKind = KIND_SESSION;
    controller = new SessionController(shell, this);
    connect(controller, &SessionController::ExecutableSaveDone, this, &TAPLSessionWin::ExecutableSaveDone);
    SetTitle("Kova Session");
    // PlaceByPreferences keeps this size when the preferences give no width, so it must be set
    // before that call.
    resize(700, 504);
    outputColour = ColourFromPreference(Prefs.values.session_apl_output_color);
    QPalette palette = Contents->palette();
    palette.setColor(QPalette::Base, ColourFromPreference(Prefs.values.session_background_color));
    Contents->setPalette(palette);
    PlaceByPreferences();

    FileMenu = new QMenu("&File", this);
    FileNewItem = add_command_item(FileMenu, "C&lear          )CLEAR");
    FileOpenItem = add_command_item(FileMenu, "&Open...      )LOAD..", QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSaveItem = add_command_item(FileMenu, "&Save          )SAVE", QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSaveAsItem = add_command_item(FileMenu, "Save &As... )SAVE..");
    FileCopyItem = add_command_item(FileMenu, "&Copy...      )COPY...");
    FileMenu->addSeparator();
    FileNewTaskItem = FileMenu->addAction("&New Session");
    connect(FileNewTaskItem, &QAction::triggered, this, &TAPLSessionWin::FileNewTaskItemClick);
    FileImportItem = add_command_item(FileMenu, "I&mport...    )IN...");
    FileImportItem->setStatusTip("Import an APL transfer file");
    FileExportItem = add_command_item(FileMenu, "&Export...    )OUT..");
    FileExportItem->setStatusTip("Export workspace as an APL transfer file");
    FileMenu->addSeparator();
    FileSessionMenu = FileMenu->addMenu("Session &History");
    FileSessionMenu->menuAction()->setStatusTip("Manipulate session window contents");
    SessionNewItem = FileSessionMenu->addAction("&Clear Session History");
    SessionNewItem->setStatusTip("Clear the current APL session window");
    SessionOpenItem = FileSessionMenu->addAction("Re-&open Session History...");
    SessionOpenItem->setStatusTip("Load a previously saved session");
    SessionSaveItem = FileSessionMenu->addAction("&Save Session History...");
    SessionSaveItem->setStatusTip("Save the current session window contents");
    connect(SessionNewItem, &QAction::triggered, this, &TAPLSessionWin::SessionNewItemClick);
    connect(SessionSaveItem, &QAction::triggered, this, [this] {
        QString selected;
        QString file = QFileDialog::getSaveFileName(this, SESSION_SAVE_TITLE, {}, SESSION_SAVE_FILTER, &selected);
        if (file.isEmpty()) return;
        // The extension decides whether the file is written as rich or plain text, so a name typed
        // without one takes it from the chosen filter: ".txt" for text files, ".sess" otherwise.
        // An extension the user typed is kept.
        if (QFileInfo(file).suffix().isEmpty())
            file += selected.contains("*.txt") ? ".txt" : QString(".") + SESSION_EXTENSION;
        SaveSessionHistory(file);
    });
    connect(SessionOpenItem, &QAction::triggered, this, [this] {
        QString file = QFileDialog::getOpenFileName(this, SESSION_OPEN_TITLE, {}, SESSION_OPEN_FILTER);
        if (!file.isEmpty()) OpenSessionHistory(file);
    });
    FileMenu->addSeparator();
    FilePrintSetupItem = FileMenu->addAction(PAGE_SETUP_CAPTION);
    FilePrintSetupItem->setStatusTip("Change printer setup");
    FilePrintMenu = FileMenu->addMenu(PRINT_MENU_CAPTION);
    FilePrintMenu->menuAction()->setStatusTip("Print");
    FilePrintWindowItem = FilePrintMenu->addAction(PRINT_WINDOW_CAPTION);
    FilePrintListingItem = FilePrintMenu->addAction(PRINT_LISTING_CAPTION);
    connect(FilePrintSetupItem, &QAction::triggered, this, [] { PageSetup(); });
    connect(FilePrintWindowItem, &QAction::triggered, this, &TAPLSessionWin::PrintWindowContents);
    connect(FilePrintListingItem, &QAction::triggered, this, &TAPLSessionWin::PrintWorkspaceListing);
    FileMenu->addSeparator();
    // Hidden until the recent-workspace list fills them.
    for (int i = 0; i < RECENT_WORKSPACES; ++i) {
        FileRecentItems[i] = FileMenu->addAction(QString("WS %1").arg(i));
        FileRecentItems[i]->setVisible(false);
        // The handler holds the item's index, not its path, and looks the path up when clicked.
        // The list can therefore be refilled without connecting the items again.
        connect(FileRecentItems[i], &QAction::triggered, this, [this, i] { FileRecentItemClick(i); });
    }
    RecentFilesSeparator = FileMenu->addSeparator();
    RecentFilesSeparator->setVisible(false);
    CloseSessionItem = FileMenu->addAction("Close Sess&ion");
    FileExitItem = FileMenu->addAction("E&xit Kova");
    connect(FileMenu, &QMenu::aboutToShow, this, &TAPLSessionWin::FileMenuClick);
    connect(FileNewItem, &QAction::triggered, this, &TAPLSessionWin::FileNewItemClick);
    // A workspace without a name is saved under one chosen first.
    connect(FileSaveItem, &QAction::triggered, this, [this] {
        if (controller->SaveNeedsName())
            FileSaveAsItem->trigger();
        else
            SubmitLine(SAVE_COMMAND);
    });
    // Shared by Open and Copy, and captured by value in their handlers because this local is gone
    // once the constructor returns. A cancelled dialog gives an empty name and nothing is run.
    auto choose = [this](const QString& command) {
        const char* title = command == COPY_COMMAND ? COPY_DIALOG_TITLE : LOAD_DIALOG_TITLE;
        QString file = QFileDialog::getOpenFileName(this, title, {}, WORKSPACE_FILTER);
        if (file.isEmpty()) return;
        std::string path = file.toStdString();
        RunWorkspaceCommand(command, path, WORKSPACE_EXTENSION);
        // A copied workspace stays out of the recent list. A loaded one enters it without a check
        // of how the command ended.
        if (command != COPY_COMMAND) AddRecentWorkspace(path);
    };
    connect(FileOpenItem, &QAction::triggered, this, [this, choose] {
        // The question about unsaved work comes before the file dialog, so a user who declines is
        // not made to choose a file first.
        if (SafeToReplaceWorkspace(OVERWRITE_WARNING)) choose(LOAD_COMMAND);
    });
    // A name with ".exe" in it saves the workspace as a packaged program.
    connect(FileSaveAsItem, &QAction::triggered, this, [this] {
        std::string name = controller->WorkspaceName();
        // A clear workspace has no name of its own to offer, so the dialog then opens with an
        // empty one.
        QString file = QFileDialog::getSaveFileName(
            this, {}, name == CLEAR_WORKSPACE_NAME ? QString() : UnicodeOfHost(name), SAVE_AS_FILTER);
        if (file.isEmpty()) return;
        if (file.contains(EXECUTABLE_MARK)) {
            // The packaged program leaves by its own path: the recent list and the rename flag
            // stay untouched.
            SaveAsExecutable(file);
            return;
        }
        // Set before the command is submitted, so that the name change it brings finds the flag in
        // UpdateCaption and moves the saved window positions to the new name.
        renamePositions = true;
        std::string path = WithWorkspaceExtension(file.toStdString());
        RunWorkspaceCommand(SAVE_COMMAND + u' ', path, WORKSPACE_EXTENSION);
        AddRecentWorkspace(path);
    });
    connect(FileCopyItem, &QAction::triggered, this, [choose] { choose(COPY_COMMAND); });
    connect(FileImportItem, &QAction::triggered, this, [this] {
        QString file = QFileDialog::getOpenFileName(this, IMPORT_DIALOG_TITLE, {}, TRANSFER_FILTER);
        if (!file.isEmpty()) RunWorkspaceCommand(IMPORT_COMMAND, file.toStdString(), TRANSFER_EXTENSION);
    });
    connect(FileExportItem, &QAction::triggered, this, [this] {
        std::string name = controller->WorkspaceName();
        QString file = QFileDialog::getSaveFileName(
            this, {}, name == CLEAR_WORKSPACE_NAME ? QString() : UnicodeOfHost(name), TRANSFER_FILTER);
        if (file.isEmpty()) return;
        // A name typed with a suffix keeps it, even when it is not the transfer extension.
        if (QFileInfo(file).suffix().isEmpty()) file += "." + QString(TRANSFER_EXTENSION);
        RunWorkspaceCommand(EXPORT_COMMAND, file.toStdString(), TRANSFER_EXTENSION);
    });
    connect(CloseSessionItem, &QAction::triggered, this, [this] { close(); });
    connect(FileExitItem, &QAction::triggered, this, &TAPLSessionWin::FileExitItemClick);

    DebugMenu = new QMenu("&Debug", this);
    DebugInterruptItem = DebugMenu->addAction("&Interrupt");
    DebugResumeItem = DebugMenu->addAction("&Resume Execution", QKeySequence(Qt::Key_F5));
    DebugSIClearItem = DebugMenu->addAction("&Clear Execution Stack");
    DebugMenu->addSeparator();
    // F10, F11 and F12 are shown here but taken by the window's keys: a
    // function key's own text or rows come first, and F10 opens the menu
    // bar when there is nothing to step.
    DebugStepOverItem = DebugMenu->addAction("&Step Over\tF10");
    DebugStepInItem = DebugMenu->addAction("Step &In\tF11");
    DebugRunEndItem = DebugMenu->addAction("Run to &End\tF12");
    DebugDebugItem = DebugMenu->addAction("Show &Debug Window...", QKeySequence(Qt::CTRL | Qt::Key_D));
    DebugMenu->addSeparator();
    DebugBreakpoint = DebugMenu->addAction("&Breakpoints...");
    DebugWatchItem = DebugMenu->addAction("&Watch...");
    connect(DebugStepOverItem, &QAction::triggered, this, [this] { Step(SM_STEP_OVER); });
    connect(DebugStepInItem, &QAction::triggered, this, [this] { Step(SM_STEP_IN); });
    connect(DebugRunEndItem, &QAction::triggered, this, [this] { Step(SM_RUN_TO_END); });
    // The base class's handler for this key is removed first. With both connected, one press of
    // F10 would run the old action as well as the step or the menu bar below.
    disconnect(MenuBarKey, &QAction::triggered, this, nullptr);
    connect(MenuBarKey, &QAction::triggered, this, [this] {
        if (controller->CanStep()) Step(SM_STEP_OVER);
        else OpenMenuBar();
    });
    connect(DebugDebugItem, &QAction::triggered, this, [this] {
        if (!shell) return;
        // The debugger is opened before the ready message goes out, so that there is a window of
        // that kind to take it.
        shell->ShowDebugWindow(DEBUG_MODE_SHOW, {}, true);
        shell->SendShellMessage(KIND_DEBUGGER, SM_READY, 0, 0);
    });
    connect(DebugBreakpoint, &QAction::triggered, this, [this] { OpenBreakpointsDialog(this); });
    connect(DebugWatchItem, &QAction::triggered, this, [this] { OpenWatchWindow(shell, {}); });
    connect(DebugMenu, &QMenu::aboutToShow, this, &TAPLSessionWin::DebugMenuClick);
    connect(DebugInterruptItem, &QAction::triggered, this, [this] { controller->Interrupt(); });
    connect(DebugResumeItem, &QAction::triggered, this, [this] { SubmitLine(QString::fromUtf8(RESUME_AT_CURRENT_LINE)); });
    connect(DebugSIClearItem, &QAction::triggered, this, [this] { SubmitLine(SI_CLEAR_COMMAND); });
    connect(OptionsMenu, &QMenu::aboutToShow, this, &TAPLSessionWin::OptionsMenuClick);
    ToolsExplorerItem = OptionsMenu->addAction(EXPLORER_MENU_CAPTION);
    connect(ToolsExplorerItem, &QAction::triggered, this, [this] { ShowExplorer(shell, this); });
    ToolsProfileItem = OptionsMenu->addAction(PROFILE_MENU_CAPTION);
    ToolsProfileItem->setEnabled(tool_windows.show_profiler_setup != nullptr);
    connect(ToolsProfileItem, &QAction::triggered, this, [this] {
        // The label follows the status that the profiler setup reports back; SM_READY sets it
        // again from the controller.
        controller->OpenProfilerSetup(this, [this](int status) { LabelProfileOn->setVisible(ProfilingOn(status)); });
    });
    ToolsControlBrowserItem = OptionsMenu->addAction(CONTROL_BROWSER_MENU_CAPTION);
    ToolsControlBrowserItem->setEnabled(OpenControlBrowser != nullptr);
    connect(ToolsControlBrowserItem, &QAction::triggered, this, [this] {
        // The pointer is tested again at the click, since it is a global that may have changed
        // after the item was enabled.
        if (OpenControlBrowser) OpenControlBrowser(shell, this);
    });
    // Inserted before Edit, which the base class already put on the bar, so that File stands to
    // its left.
    menuBar()->insertMenu(EditMenu->menuAction(), FileMenu);
    AddMenu(DebugMenu);
    AddMenu(OptionsMenu);

    StatusTask = new QLabel(TASK_BUSY_TEXT, this);
    statusBar()->addPermanentWidget(StatusTask);
    LabelProfileOn = new QLabel(PROFILING_ON_TEXT, this);
    LabelProfileOn->setStyleSheet("color: red; font-weight: bold");
    LabelProfileOn->hide();
    statusBar()->insertWidget(0, LabelProfileOn);

    RebuildRecentMenu();
    undoEnabled = false;
    Contents->SetText({});
    // The handlers take the key by reference: a key they set to null is used up, and one left
    // alone goes on to the control.
    Contents->OnKeyPress = [this](QChar& key) { ContentsKeyPress(key); };
    Contents->OnKeyDown = [this](uint16_t& key, Qt::KeyboardModifiers m) {
        FilterKeyDown(key, m);
        // A key that FilterKeyDown has set to 0 is already dealt with and must not act a second
        // time as a session key.
        if (key != 0) SessionKeyDown(key, m);
    };
    Contents->OnSelectionChange = [this] { ContentsSelectionChange(); };
    Contents->OnPaste = [this] { Contents->SetNewColour(input_colour()); };
    // Text pasted while a line runs is held as typed text is.
    Contents->TakePaste = [this](const QString& text) {
        // False leaves the paste to the control; true says that the text was taken, here into the
        // type-ahead buffer.
        if (!HoldsTyping()) return false;
        HoldTypeAhead(text);
        return true;
    };

    outputTimer = new QTimer(this);
    // Single shot, and started by ScheduleOutputFlush only when it is not running. Later output
    // therefore does not put the flush off: text is gathered for one interval from the first
    // request, then shown together.
    outputTimer->setSingleShot(true);
    outputTimer->setInterval(OUTPUT_GATHER_MS);
    connect(outputTimer, &QTimer::timeout, this, &TAPLSessionWin::FlushOutput);

    sessionTimer = new QTimer(this);
    sessionTimer->setInterval(SESSION_TIMER_MS);
    // Only an interpreter in this process has events of its own to poll
    // (an engine process serves its own).  The worker waiting at the prompt
    // polls; its answer comes back queued (EventsPolled), so the GUI thread
    // never waits for it.
    connect(sessionTimer, &QTimer::timeout, this, [this] {
        // A false answer means there is nothing to poll, so the timer stops here; the next
        // SM_READY starts it again.
        if (!controller->PollEvents()) sessionTimer->stop();
    });
}

// Output.

void TAPLSessionWin::AppendOutput(const QString& text) {
    // Puts text either over what stands at the caret or at the session's end, in the error colour
    // when the mode is error and in the output colour otherwise. FlushOutput sets the overtype
    // flag for the run being shown.
    if (text.isEmpty()) return;
    QColor colour =
        outputMode == OUTPUT_ERROR ? ColourFromPreference(Prefs.values.session_error_message_color) : outputColour;
    if (overtype) {
        int p = Contents->SelStart();
        int line = Contents->CharToLineNum(p);
        int column = p - Contents->LineToChar(line);
        // Overtyping stops at the line's end and the rest is inserted. With the caret at column 7
        // of a 10-character line and 5 characters of text, 3 are replaced and 2 added.
        int n = std::min<int>(Contents->LineLength(line) - column, static_cast<int>(text.size()));
        Contents->SetSel(p, std::max(n, 0));
        Contents->SetNewColour(colour);
        Contents->ReplaceSel(text);
        if (outputMode == OUTPUT_ERROR) Contents->SetTextColour(p, Contents->SelStart() - p, colour);
    } else {
        // The trim and the text in one edit of the document, laid out once,
        // and the caret moved once.
        Contents->CaretToEnd();
        Contents->SetNewColour(colour);
        QTextCursor edit(Contents->document());
        edit.beginEditBlock();
        TrimSession();
        // The number of leading characters of the output that would be trimmed at once anyway;
        // they are left out of the insertion below instead of being laid out first.
        const qsizetype skipped = TrimForOutput(text);
        edit.movePosition(QTextCursor::End);
        // Taken after both trims, because removing text from the front shifts the positions behind
        // it. An earlier value would colour the wrong characters.
        const int p = edit.position();
        Contents->InsertText(edit, skipped ? text.sliced(skipped) : text);
        if (outputMode == OUTPUT_ERROR) Contents->SetTextColour(p, edit.position() - p, colour);
        edit.endEditBlock();
        Contents->setTextCursor(edit);
    }
    // Output can arrive while the session waits for input; without this the user's next keys would
    // appear in the output colour.
    if (outputMode == OUTPUT_INPUT_WAIT) Contents->SetNewColour(input_colour());
    Contents->ensureCursorVisible();
}

void TAPLSessionWin::FlushOutput() {
    outputTimer->stop();
    // Runs on the GUI thread's side of the output queue: it takes all pending runs at once and
    // then shows them in order. The timer is stopped first because this call does the work it was
    // set for.
    if (!shell) return;
    std::vector<APLShell::OutputRun> runs;
    {
        std::lock_guard<std::mutex> hold(shell->outputLock);
        // The runs are swapped out so that the lock is held for a moment only, not while text is
        // laid out. The posted flag is cleared under the same lock, so that no run can slip in
        // between the two steps.
        runs.swap(shell->pendingOutput);
        shell->outputPosted = false;
    }
    for (const APLShell::OutputRun& run : runs) {
        overtype = run.overtype;
        if (!controller->OutputSuppressed()) AppendOutput(run.text);
        // The printer echo does not depend on the suppression test: a run kept off the screen is
        // still passed on to it.
        controller->EchoToPrinter(run.text, outputColour);
    }
    // AppendOutput is also called outside a flush, as by SubmitLine, and must then add at the end.
    overtype = false;
}

void TAPLSessionWin::ScheduleOutputFlush() {
    if (shell && !outputTimer->isActive()) outputTimer->start();
}

void TAPLSessionWin::AppendSystemMessage(const QString& text) {
    if (text.isEmpty()) return;
    TrimSession();
    Contents->CaretToEnd();
    Contents->SetNewColour(ColourFromPreference(Prefs.values.session_system_message_color));
    Contents->ReplaceSel(text);
    // Puts back the colour that fits the current mode, so that the message colour does not spread
    // to what is typed or output next.
    Contents->SetNewColour(outputMode == OUTPUT_INPUT_WAIT ? input_colour() : outputColour);
}

void TAPLSessionWin::TrimSession() {
    int length = Contents->TextLength();
    // Nothing happens until the text comes within TRIM_MARGIN of the preferred length. Then about
    // the first third goes at one time, so that further small additions do not each cause a trim.
    if (length <= Prefs.values.session_length - TRIM_MARGIN) return;
    // The cut falls back to the start of a line, so that no line is left in part. With 30000
    // characters it is the start of the line that holds character 10000; if that is still the
    // first line, nothing is removed.
    int cut = Contents->CharToLineStart(length / 3);
    QTextCursor cursor(Contents->document());
    cursor.setPosition(cut, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

qsizetype TAPLSessionWin::TrimForOutput(const QString& text) {
    // Makes room for output about to be added. It removes old session text itself, and returns how
    // many leading characters of the output the caller must skip. About two thirds of the limit is
    // left, counting both together.
    const int limit = Prefs.values.session_length - TRIM_MARGIN;
    const int length = Contents->TextLength();
    const qsizetype total = length + text.size();
    // The limit may be passed by OUTPUT_OVERSHOOT before anything is cut, so that a small excess
    // does not cost a trim.
    if (total <= limit + OUTPUT_OVERSHOOT) return 0;
    // The line that holds the first character kept: in the output when a
    // line of the output starts at or before it, else the session's last
    // line, which the output goes on.
    const qsizetype first = total - (2 * qsizetype(limit)) / 3;
    qsizetype cut = 0;
    if (first > length) {
        const qsizetype in_text = first - length;
        // Searches backwards for the nearest line end, so that the kept output begins with a whole
        // line. When none is found the cut stays 0 and the whole output is kept.
        for (qsizetype i = in_text; i > 0; --i) {
            const QChar c = text[i - 1];
            if (c == QChar(CR) || c == QChar(LF)) {
                cut = i;
                break;
            }
        }
        // The starting point may lie between the CR and the LF of one line end. The LF then goes
        // too, or the kept text would begin with an empty line.
        if (cut > 0 && cut < text.size() && text[cut - 1] == QChar(CR) && text[cut] == QChar(LF)) ++cut;
    }
    // When the cut lies in the output, the whole session goes. Otherwise it is cut at a line
    // start, and the index is held to the session's length because the wanted character may lie
    // beyond it.
    const int session_cut = cut > 0 ? length : Contents->CharToLineStart(int(std::min<qsizetype>(first, length)));
    if (session_cut > 0) {
        QTextCursor cursor(Contents->document());
        cursor.setPosition(session_cut, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return cut;
}

void TAPLSessionWin::SetErrorOutput(bool error) {
    int wanted = error ? OUTPUT_ERROR : OUTPUT_ORDINARY;
    // The colour is chosen when a run is shown, not when it is queued. Runs still waiting must
    // therefore be shown under the old mode, or ordinary output would turn into the error colour.
    if (outputMode != wanted) FlushOutput();
    outputMode = wanted;
}

namespace {

// Works on a cursor of its own, so a range can be removed without first being made the control's
// visible selection.
QTextCursor text_range(MRichEdit* text, int start, int end) {
    QTextCursor cursor(text->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

}  // namespace

void TAPLSessionWin::SessionEditOperation(int operation) {
    if (!shell || shell->outputTarget) return;
    // Waiting output would move the caret and the lines, so it is shown before the positions below
    // are read. They are read once and hold only until a case changes the text.
    FlushOutput();
    MRichEdit* text = Contents;
    int caret = text->SelStart();
    int line = text->CharToLineNum(caret);
    int start = text->LineToChar(line);
    int column = caret - start;
    int line_end = start + text->LineLength(line);
    auto style = [text](unsigned flag, bool on) { text->SetNewStyle(flag, on); };
    switch (operation) {
    case SESSION_CLEAR:
        text->SetText({});
        if (controller->PrinterEcho() > 0) controller->EchoToPrinter("\f", outputColour);
        break;
    case SESSION_CARET_TO_START: text->SetSel(0, 0); break;
    case SESSION_CARET_TO_LINE_START: text->SetSel(start, 0); break;
    // On the first line this passes -1, which MoveSessionCaret reads as the current line, so the
    // caret stays on it.
    case SESSION_CARET_UP: MoveSessionCaret(column, line - 1); break;
    case SESSION_CARET_DOWN: MoveSessionCaret(column, line + 1); break;
    // At column 0 this passes -1 and the caret steps back over the line end to the previous line;
    // at the very start of the text it stays at 0.
    case SESSION_CARET_LEFT: MoveSessionCaret(column - 1, line); break;
    case SESSION_CARET_RIGHT: MoveSessionCaret(column + 1, line); break;
    case SESSION_DELETE_TO_LINE_END: text_range(text, caret, line_end).removeSelectedText(); break;
    case SESSION_DELETE_TO_END: text_range(text, caret, text->TextLength()).removeSelectedText(); break;
    case SESSION_DELETE_LINE:
        text->DeleteLine(line);
        // The following line has moved up into this place and may be shorter; the move then fills
        // it with blanks up to the old column.
        MoveSessionCaret(column, line);
        break;
    case SESSION_INSERT_LINE:
        text->SetSel(start, 0);
        text->ReplaceSel("\r\n");
        // The caret goes to the new empty line, which is filled with blanks up to the column it
        // had before.
        MoveSessionCaret(column, line);
        break;
    case SESSION_DELETE_CHARACTER:
        // Stops at the line's end, so that deleting there does not join the next line to this one.
        if (caret < line_end) text_range(text, caret, caret + 1).removeSelectedText();
        break;
    case SESSION_INSERT_SPACE:
        text->SetSel(caret, 0);
        text->ReplaceSel(" ");
        // The caret goes back in front of the blank, unlike after typing one.
        text->SetSel(caret, 0);
        break;
    case SESSION_UNDERLINE_ON: style(MRichEdit::STYLE_UNDERLINE, true); break;
    case SESSION_UNDERLINE_OFF: style(MRichEdit::STYLE_UNDERLINE, false); break;
    case SESSION_BEEP: QApplication::beep(); break;
    case SESSION_BOLD_ON: style(MRichEdit::STYLE_BOLD, true); break;
    case SESSION_BOLD_OFF: style(MRichEdit::STYLE_BOLD, false); break;
    case SESSION_ITALIC_ON: style(MRichEdit::STYLE_ITALIC, true); break;
    case SESSION_ITALIC_OFF: style(MRichEdit::STYLE_ITALIC, false); break;
    default:
        // The colour operations are a run of consecutive codes, and the distance from the first is
        // the index into the colour table. A code outside that run changes nothing.
        if (operation >= SESSION_COLOUR_FIRST && operation <= SESSION_COLOUR_LAST)
            outputColour = ColourFromPreference(SESSION_OPERATION_COLOURS[size_t(operation - SESSION_COLOUR_FIRST)]);
        break;
    }
}

// The line is made when the session is shorter, and the column when the
// line is; a column left of the line's start moves back over line ends.
void TAPLSessionWin::MoveSessionCaret(int column, int line) {
    if (!shell) return;
    // The cap bounds how many blanks a single request can add to a line.
    column = std::min(column, SESSION_CARET_COLUMN_LIMIT);
    FlushOutput();
    MRichEdit* text = Contents;
    text->SetSel(text->SelStart(), 0);
    // -1 stands for the line the caret is on. It is looked up after the flush, since the output
    // may have moved the caret.
    if (line == -1) line = text->CharToLineNum(text->SelStart());
    line = std::max(line, 0);
    while (text->GetLineCount() <= line) {
        text->CaretToEnd();
        text->ReplaceSel("\r\n");
    }
    int length = text->LineLength(line);
    if (length < column) {
        text->SetSel(text->LineToChar(line) + length, 0);
        // Blanks make up the missing columns: a line of 3 characters gets 7 more for column 10.
        text->ReplaceSel(QString(column - length, u' '));
    }
    // The clamp matters at both ends of the text, above all for a negative column on the first
    // line, which would give a position before the start.
    text->SetSel(std::clamp(text->LineToChar(line) + column, 0, text->TextLength()), 0);
}

std::array<int, 4> TAPLSessionWin::SessionInfo() {
    FlushOutput();
    MRichEdit* text = Contents;
    int caret = text->SelStart();
    int line = text->CharToLineNum(caret);
    return {caret - text->LineToChar(line), line, ColumnsShown(), text->GetLastVisibleLine() - text->GetFirstVisibleLine()};
}

int TAPLSessionWin::ColumnsShown() const {
    // Taken from the width of "m", so it is exact for a fixed-pitch font. One column is kept free:
    // 700 pixels at 10 a character give 69.
    return Contents->viewport()->width() / Contents->fontMetrics().horizontalAdvance(u'm') - 1;
}

// Runs a line that was not typed, for the menus. The supplied line itself goes through the
// controller; the rest tidies the last line of the session so that the command's output starts on
// a line of its own.
void TAPLSessionWin::SubmitLine(const QString& line) {
    if (!controller->HasTask()) return;
    controller->SupplyLine(line, line, input_colour());
    Contents->CaretToEnd();
    int last = Contents->CharToLineNum(Contents->SelStart());
    QString text = Contents->GetLine(last, CARET_LINE_LIMIT);
    if (text.isEmpty()) return;
    // True when the last line holds something besides blanks. A new line is then begun, unless the
    // printer echo is on. A line of blanks, such as a waiting prompt, is removed instead.
    if (text.count(u' ') != text.size()) {
        if (!controller->PrinterEcho()) AppendOutput("\r\n");
        return;
    }
    Contents->SetSel(Contents->LineToChar(last), static_cast<int>(text.size()));
    Contents->ReplaceSel({});
}

void TAPLSessionWin::UpdatePrintWidth(bool force) { controller->UpdatePrintWidth(ColumnsShown(), force); }

namespace {

bool confirmed(QWidget* owner, const char* warning) {
    // Anything but OK counts as a refusal, including closing the box.
    return QMessageBox::warning(owner, WARNING_TITLE, warning, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

}  // namespace

// The checks and the packaging run on the worker at the prompt; the
// outcome comes back to `ExecutableSaveDone`.
void TAPLSessionWin::SaveAsExecutable(const QString& file) { controller->SaveAsExecutable(file); }

void TAPLSessionWin::ExecutableSaveDone(int result) {
    // 0 is success and shows no box; a code not named here falls to the input/output message. The
    // signal goes out in every case, after the user has closed the box.
    const char* message = result == 0                              ? nullptr
                          : result == PACKAGE_SI_NOT_CLEAR          ? PACKAGE_SI_MESSAGE
                          : result == PACKAGE_NO_LATENT_EXPRESSION ? PACKAGE_LATENT_MESSAGE
                          : result == PACKAGE_NO_RUNTIME            ? PACKAGE_RUNTIME_MESSAGE
                                                                    : PACKAGE_IO_MESSAGE;
    if (message) QMessageBox::critical(this, ERROR_BOX_TITLE, message);
    emit ExecutableSaved(result);
}

bool TAPLSessionWin::SafeToReplaceWorkspace(const char* warning) {
    // True means go on. The user is asked only when the controller sees work at risk.
    return !controller->WorkAtRisk() || confirmed(this, warning);
}

void TAPLSessionWin::FileNewItemClick() {
    if (!SafeToReplaceWorkspace(ERASE_WARNING)) return;
    SubmitLine(CLEAR_COMMAND);
    if (shell) shell->SendShellMessage(KIND_NONE, SM_NAME_CHANGED, 0, 0);
}

namespace {

// On the GUI thread, with the workspace size the new task's interpreter
// gave (none when it gave no answer): the new session's shell and window,
// placed 16 pixels right of and below `corner` (a place outside the work
// area's reach counts as its edge); false when the size is too small.
bool open_new_session(APLTaskRemote& task, std::optional<int64_t> workspace_kb, QPoint corner) {
    // No answer and too small an answer are treated alike, before any shell or window is made.
    if (!workspace_kb || *workspace_kb < SMALLEST_WS_KB) {
        QMessageBox::critical(nullptr, ERROR_BOX_TITLE, NEW_TASK_MEMORY_FAILED);
        return false;
    }
    if (!session_services.open_session) return false;
    session_services.open_session(task, int(*workspace_kb), true);
    // open_session gives no result that is looked at here; whether it worked is read from the
    // shell and window it leaves in the task.
    TAPLSessionWin* window = task.shell ? task.shell->sessionWindow : nullptr;
    if (!window) return false;
    QRect area = WorkArea();
    int left = corner.x() + NEW_SESSION_OFFSET, top = corner.y() + NEW_SESSION_OFFSET;
    // In a work area from 0 to 1919, a corner at 1890 gives 1906, beyond 1903, so the new window
    // goes back to the left edge. The same rule holds for the top.
    if (left < area.left() || left > area.right() - NEW_SESSION_OFFSET) left = area.left();
    if (top < area.top() || top > area.bottom() - NEW_SESSION_OFFSET) top = area.top();
    window->move(left, top);
    return true;
}

}  // namespace

// The new task's worker binds it to its interpreter and asks for the
// workspace size; the session opens on the GUI thread when the answer is
// back, and a task that fails on the way ends with its worker, leaving
// nothing made.
void TAPLSessionWin::FileNewTaskItemClick() {
    bool start_engine = false;
    APLTaskRemote* task = nullptr;
    try {
        task = CreateTaskByPreferences(MainForm ? MainForm->ConnectDialog() : nullptr, start_engine);
    } catch (const ConnectCancelled&) {
        return;
    } catch (...) {
        task = nullptr;
    }
    if (!task) {
        QMessageBox::critical(this, ERROR_BOX_TITLE, NEW_TASK_FAILED);
        return;
    }
    // Copied now, because the answer comes later and this window may have moved or closed by then.
    QPoint corner = frameGeometry().topLeft();
    SessionController::StartNewSession(
        *task, start_engine, double(Prefs.values.wssize) * KILOBYTE,
        [] { ShowErrorBox(ERROR_BOX_TITLE, NEW_TASK_FAILED); },
        [task, corner](std::optional<int64_t> workspace_kb) { return open_new_session(*task, workspace_kb, corner); });
}

bool TAPLSessionWin::FormCloseQuery() {
    switch (controller->CloseQuery()) {
    case CLOSE_GOES_ON: return true;
    // The program deals with the close itself, so the window neither closes nor asks.
    case CLOSE_TAKEN_BY_PROGRAM: return false;
    case CLOSE_ASKS_USER: break;
    }
    return confirmed(this, CLOSE_WARNING);
}

void TAPLSessionWin::closeEvent(QCloseEvent* event) {
    // Without a task there is nothing to end, and the base class closes the window in the ordinary
    // way.
    if (!controller->HasTask()) {
        TAPLShellText::closeEvent(event);
        return;
    }
    // With a task the event is refused whatever the user answers: an agreed close ends the session
    // through the controller and does not close the window from here.
    event->ignore();
    if (!FormCloseQuery()) return;
    // Stopped before the session ends, so that no further poll is started on a task that is going
    // away.
    sessionTimer->stop();
    controller->EndSession();
}

void TAPLSessionWin::FileExitItemClick() {
    // One question stands for all sessions. It appears over the first window with work at risk,
    // and refusing it leaves every session running.
    if (APLShell* risky = SessionController::FirstShellWithWorkAtRisk();
        risky && !confirmed(risky->sessionWindow, EXIT_WARNING))
        return;
    for (APLShell* s = ShellList; s; s = s->next) {
        if (s->sessionWindow) s->sessionWindow->sessionTimer->stop();
        SessionController::EndSession(*s);
    }
}

void TAPLSessionWin::SessionNewItemClick() {
    if (Prefs.values.safety && !confirmed(this, SESSION_CLEAR_WARNING)) return;
    // An idle session needs its prompt put back, since no line is running that would bring a new
    // one. While a line runs the text is just emptied.
    if (controller->Idle()) {
        Contents->SetText(EMPTY_PROMPT);
        Contents->CaretToEnd();
        Contents->SetNewColour(input_colour());
    } else {
        Contents->SetText({});
    }
}

void TAPLSessionWin::SaveSessionHistory(const QString& path) {
    // The time format may arrive after the window is gone; the guarded pointer is then null and
    // the save is dropped.
    QPointer<TAPLSessionWin> self(this);
    auto finish = [self, path](const std::string& format) {
        if (!self) return;
        // The marker is added before the text is written, so the file contains it too. Both values
        // go in with one arg call, so a "%2" inside the path is not taken for the place of the
        // time.
        self->AppendSystemMessage(
            QString(SESSION_SAVED_FORMAT).arg(path, FormatTimeStamp(format, QDateTime::currentDateTime())));
        bool ok = SaveSessionText(*self->Contents, path);
        if (!ok) FatalErrorBox(SESSION_SAVE_FAILED);
        emit self->SessionHistorySaved(ok);
    };
    controller->AskTimeFormat(finish);
}

bool TAPLSessionWin::OpenSessionHistory(const QString& path) {
    QString error = LoadSessionText(*Contents, path);
    if (!error.isEmpty()) FatalErrorBox(error.toUtf8().constData());
    // Done after a failure as well: the text is then the old one, and the user goes on typing at
    // its end in the input colour.
    Contents->CaretToEnd();
    Contents->SetNewColour(input_colour());
    return error.isEmpty();
}

void TAPLSessionWin::PrintWorkspaceListing() {
    if (!controller->HasTask()) return;
    QPointer<TAPLSessionWin> self(this);
    // False means the printer is taken, and the result is then signalled at once. Otherwise it is
    // signalled from the callback, provided the window still exists.
    if (!controller->PrintListing(Contents, [self](int result) {
            if (self) emit self->ListingPrinted(result);
        })) {
        QMessageBox::warning(this, WARNING_TITLE, PRINTER_IN_USE);
        emit ListingPrinted(PRINT_PRINTER_IN_USE);
    }
}

void TAPLSessionWin::resizeEvent(QResizeEvent* event) {
    // The base class goes first so that the columns are counted from the new layout.
    TAPLShellText::resizeEvent(event);
    UpdatePrintWidth(false);
}

void TAPLSessionWin::showEvent(QShowEvent* event) {
    TAPLShellText::showEvent(event);
    UpdatePrintWidth(false);
}

void TAPLSessionWin::RenamePositionSections(const std::string& old_name, const std::string& new_name) {
    if (old_name == new_name || !DesktopFile) return;
    // The colon belongs to the prefix, so that renaming "work" leaves the sections of "work2"
    // alone.
    std::string old_prefix = old_name + ":", new_prefix = new_name + ":";
    for (const std::string& s : DesktopFile->Sections())
        if (s.starts_with(new_prefix)) DesktopFile->EraseSection(s);
    for (const std::string& s : DesktopFile->Sections()) {
        if (!s.starts_with(old_prefix)) continue;
        auto values = DesktopFile->ReadSection(s);
        DesktopFile->EraseSection(s);
        // What follows the old name is kept: "work:Session" becomes "sales:Session" when "work" is
        // renamed to "sales".
        for (const auto& [k, v] : values) DesktopFile->WriteString(new_name + s.substr(old_name.size()), k, v);
    }
    auto sections = DesktopFile->Sections();
    // Keeps at most 100 sections, dropping from the front of the list: with 103, the first three
    // go. With 100 or fewer the loop does not start, so the unsigned subtraction cannot wrap.
    for (size_t i = 0; sections.size() - i > 100; ++i) DesktopFile->EraseSection(sections[i]);
    DesktopFile->Save();
}

void TAPLSessionWin::PlaceByPreferences() {
    const PreferenceRecord& p = Prefs.values;
    // A width below 1 means that no place was set. The window then keeps its size, is fitted to
    // the work area and is centred there.
    if (p.session_win_default_w >= 1) {
        SetFrameGeometry(FrameGeometryFor(
            {p.session_win_default_x, p.session_win_default_y, p.session_win_default_w, p.session_win_default_h}));
        return;
    }
    QRect area = WorkArea();
    QRect frame = FitInside(FrameGeometryFor(QRect(QPoint(0, 0), size())), area);
    frame.moveCenter(area.center());
    SetFrameGeometry(frame);
}

std::string TAPLSessionWin::PositionWorkspaceName() const { return startTaskName; }

void TAPLSessionWin::RestoreSessionPosition() {
    if (!controller->HasTask()) return;
    // PositionWorkspaceName answers with this stored name and does not ask the controller, so the
    // name must be stored before the position is restored.
    startTaskName = controller->WorkspaceName();
    RestorePosition(SESSION_POSITION_NAME);
}

void TAPLSessionWin::SaveSessionPosition() { SavePosition(SESSION_POSITION_NAME); }

void TAPLSessionWin::UpdateCaption() {
    if (!controller->HasTask()) return;
    std::string name = controller->WorkspaceName();
    // Runs before previousTaskName is overwritten, since that still holds the name the positions
    // were saved under. The flag is cleared so that later name changes, such as a load, do not
    // move positions.
    if (renamePositions) {
        renamePositions = false;
        RenamePositionSections(previousTaskName, name);
    }
    previousTaskName = name;
    SetTitle(UnicodeOfHost(controller->SessionCaption() + ": " + name));
}

void TAPLSessionWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_PREFERENCES:
        if (Prefs.values.session_win_default_w != 0) PlaceByPreferences();
        RebuildRecentMenu();
        Contents->SetFontSize(TextWindowFont().pointSize());
        // Forced because a new font size changes the number of columns while the window's size
        // stays the same.
        UpdatePrintWidth(true);
        break;
    case SM_TEXT_FONT:
        TAPLShellText::ShellMessage(code, argument1, argument2);
        UpdatePrintWidth(true);
        break;
    case SM_SESSION_COLOURS: {
        QPalette palette = Contents->palette();
        palette.setColor(QPalette::Base, ColourFromPreference(Prefs.values.session_background_color));
        Contents->setPalette(palette);
        outputColour = ColourFromPreference(Prefs.values.session_apl_output_color);
        break;
    }
    case SM_PRINT_WIDTH: UpdatePrintWidth(true); break;
    case SM_NAME_CHANGED: UpdateCaption(); break;
    case SM_BUSY:
        StatusTask->setText(TASK_BUSY_TEXT);
        Contents->viewport()->setCursor(Qt::WaitCursor);
        UpdatePrintWidth(false);
        sessionTimer->stop();
        break;
    case SM_READY:
        // Flushed while the mode is still that of the finished line, so that its last output keeps
        // its own colour. The input colour and the input mode are set after that.
        FlushOutput();
        StatusTask->setText(TASK_WAITING_TEXT);
        setEnabled(true);
        LabelProfileOn->setVisible(controller->ProfilingOn());
        Contents->viewport()->setCursor(Qt::IBeamCursor);
        Contents->SetNewColour(input_colour());
        outputMode = OUTPUT_INPUT_WAIT;
        // Cleared before the replay: a replayed Enter goes through ContentsKeyPress, which would
        // put it back into the buffer if typing were still held.
        typeAheadWaits = false;
        ReplayTypeAhead();
        sessionTimer->start();
        break;
    default: TAPLShellText::ShellMessage(code, argument1, argument2);
    }
}

// Typed input.

void TAPLSessionWin::InsertInInputColour(const QString& text) {
    Contents->CaretToEnd();
    // Taken after the caret has gone to the end, so that the recolouring below covers the inserted
    // text and none of the line before it.
    int start = Contents->SelStart();
    Contents->SetNewColour(input_colour());
    Contents->ReplaceSel(text);
    Contents->SetTextColour(start, Contents->TextLength() - start, input_colour());
}

// Typing is held while the interpreter is not reading, and also while earlier held keys are still
// waiting. Without the second test a new key could overtake them.
bool TAPLSessionWin::HoldsTyping() const { return typeAheadWaits || !controller->AwaitingInput(); }

// Types at most one held line for each call. With "1+1", Enter, "2+2", Enter in the buffer, the
// first ready message runs 1+1 and the next one runs 2+2.
void TAPLSessionWin::ReplayTypeAhead() {
    QString typed;
    bool enter = false;
    {
        std::lock_guard<std::mutex> hold(typeAheadLock);
        if (typeAheadCount == 0) return;
        while (typeAheadRead < typeAheadCount && typeAhead[typeAheadRead] != CR &&
               static_cast<int>(typed.size()) < TYPE_AHEAD_REPLAY_LIMIT)
            typed += typeAhead[typeAheadRead++];
        if (typeAheadRead < typeAheadCount && typeAhead[typeAheadRead] == CR) {
            enter = true;
            ++typeAheadRead;
        }
        // Once everything is read both indexes go back to 0, which gives the whole buffer back to
        // new keys.
        if (typeAheadRead >= typeAheadCount) typeAheadRead = typeAheadCount = 0;
    }
    Contents->CaretToEnd();
    Contents->SetNewColour(input_colour());
    Contents->ReplaceSel(typed);
    if (enter) {
        QChar key = CR;
        // Called with the lock released, because this path can reach HoldTypeAhead, which takes
        // the same lock; a std::mutex cannot be taken twice by one thread.
        ContentsKeyPress(key);
        // The keys after the Enter wait for the line's ready message.
        std::lock_guard<std::mutex> hold(typeAheadLock);
        typeAheadWaits = typeAheadCount != 0;
    }
}

void TAPLSessionWin::HoldTypeAhead(const QString& text) {
    // Held for the whole text, so that a reader cannot take keys from a paste that is half stored.
    std::lock_guard<std::mutex> hold(typeAheadLock);
    typeAheadWaits = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar key = text[i];
        // Each line end is one Enter.
        if (key == LF && i > 0 && text[i - 1] == CR) continue;
        if (key == LF) key = CR;
        if (typeAheadCount < TYPE_AHEAD_LIMIT) {
            typeAhead[typeAheadCount++] = key;
        } else {
            // When the buffer is full the rest of the text is dropped with one beep; what was
            // stored before stays.
            QApplication::beep();
            return;
        }
    }
}

void TAPLSessionWin::ContentsKeyPress(QChar& key) {
    // Ctrl+C goes on to the control even while a line runs; it is neither held nor recoloured.
    if (key == CTRL_C) return;
    if (HoldsTyping()) {
        HoldTypeAhead(key);
        key = QChar();
        return;
    }
    Contents->SetNewColour(input_colour());
    // Any other key is left to the control, which types it in the colour just set. From here on
    // the key is Enter.
    if (key != CR) return;

    // The line is taken whole: the interpreter refuses one that is too long.
    QString typed;
    if (Contents->SelLength() != 0) {
        typed = Contents->GetSelText();
        // The line is put back as it was when the caret came to it, and the selected text goes to
        // the session's end, so that earlier lines keep their record.
        RestoreCaretLine();
        InsertInInputColour(typed);
    } else {
        int line = Contents->CharToLineNum(Contents->SelStart());
        typed = Contents->GetLine(line, Contents->LineLength(line) + 1);
        int last = Contents->GetLineCount() - 1;
        // Enter on an earlier line runs a copy of it at the end. An empty prompt there is replaced
        // by the copy; any other last line is ended first with a new line.
        if (Contents->GetLineCount() > 0 && line != last) {
            RestoreCaretLine();
            if (Contents->GetLine(last, CARET_LINE_LIMIT) == EMPTY_PROMPT) {
                Contents->SetSel(Contents->LineToChar(last), Contents->LineLength(last));
                Contents->ReplaceSel({});
            } else {
                InsertInInputColour(QStringLiteral("\n"));
            }
            InsertInInputColour(typed);
        }
    }
    qsizetype first = 0;
    while (first < typed.size() && (typed[first] == u' ' || typed[first] == u'\t')) ++first;
    if (first < typed.size()) {
        // History is a ring: a new line overwrites the oldest once all slots are full. Leading
        // blanks, the prompt's among them, are cut, and a line of blanks alone is not stored.
        history[historyNext] = typed.mid(first);
        historyNext = (historyNext + 1) % HISTORY_SLOTS;
    }
    // The next recall starts again from the newest line.
    historyCursor = -1;
    // Of a selection over several lines only the text before the first line feed is run; the
    // history entry above was made from the full text.
    if (qsizetype end = typed.indexOf(u'\n'); end >= 0) typed.truncate(end);
    Contents->CaretToEnd();
    Contents->ReplaceSel(QStringLiteral("\n"));
    // The line end was inserted just above, so the control must not add another for the same key.
    key = QChar();
    // A character that the interpreter cannot take would reach it as
    // another character: the line is refused, and the prompt shown again.
    uint32_t refused = 0;
    if (FirstCharWithoutApl(typed, refused)) {
        AppendSystemMessage(QString::fromStdString(unrepresentable_line_message(refused)) + u'\n');
        InsertInInputColour(EMPTY_PROMPT);
        return;
    }
    // The prompt before the line was output and is on the printer already.
    controller->SupplyLine(typed, typed.startsWith(EMPTY_PROMPT) ? typed.mid(qsizetype(std::strlen(EMPTY_PROMPT))) : typed,
                           input_colour());
}

void TAPLSessionWin::SessionKeyDown(uint16_t& key, Qt::KeyboardModifiers m) {
    bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier, shift = m & Qt::ShiftModifier;
    // For a plain or shifted function key its own text comes first, then stepping with F11 and
    // F12, then help on F1. With Ctrl or Alt held, the keys fall to the tests below.
    if (key >= VK_F1_KEY && key <= VK_F15_KEY && !ctrl && !alt) {
        if (TypeFunctionKeyRow(key - VK_F1_KEY, shift)) {
            key = 0;
        } else if ((key == VK_F11_KEY || key == VK_F12_KEY) && !shift && controller->CanStep()) {
            Step(key == VK_F11_KEY ? SM_STEP_IN : SM_RUN_TO_END);
            key = 0;
        } else if (key == VK_F1_KEY) {
            HelpKeyDown(key, m);
        }
        return;
    }
    if (key == VK_CANCEL_KEY) {
        controller->Interrupt();
        key = 0;
    } else if ((key == VK_BACK_KEY && alt) || (key == VK_INSERT_KEY && shift) || (key == 'L' && ctrl) ||
               ((key == VK_OEM_PLUS_KEY || key == '=') && ctrl)) {
        // These combinations do nothing in the session: the key is used up, so that the control
        // does not act on it.
        key = 0;
    } else if ((key == VK_UP_KEY || key == 'R') && ctrl) {
        RecallHistoryLine(true);
        key = 0;
    } else if (key == VK_DOWN_KEY && ctrl) {
        RecallHistoryLine(false);
        key = 0;
    }
}

void TAPLSessionWin::ContentsSelectionChange() {
    // RestoreCaretLine moves the selection itself; without this guard it would overwrite the copy
    // it is restoring from.
    if (restoringLine) return;
    int line = Contents->CharToLineNum(Contents->SelStart());
    // The copy is made when the caret comes to another line, not while it moves within one, so it
    // holds the line from before the user's edits. An empty copy is always taken anew.
    if (line == caretLine && !caretLineText.isEmpty()) return;
    caretLine = line;
    caretLineText = Contents->GetLine(line, CARET_LINE_LIMIT);
    caretLineColours.clear();
    const int start = Contents->LineToChar(line);
    for (int i = 0; i < static_cast<int>(caretLineText.size()); ++i) {
        QColor colour = Contents->ColourAt(start + i);
        // Colours are kept as runs, each with the column where it starts. Six black characters
        // followed by four blue ones give (0, black) and (6, blue).
        if (caretLineColours.empty() || caretLineColours.back().second != colour)
            caretLineColours.emplace_back(i, colour);
    }
}

void TAPLSessionWin::RestoreCaretLine() {
    if (caretLineText.isEmpty()) return;
    restoringLine = true;
    // The earlier redraw state is kept and put back below, rather than simply switched on, so a
    // caller that had it off finds it off.
    bool was = Contents->SetRedraw(false);
    int start = Contents->LineToChar(caretLine);
    if (start >= 0) {
        Contents->SetSel(start, Contents->LineLength(caretLine));
        if (!caretLineColours.empty()) Contents->SetNewColour(caretLineColours.front().second);
        Contents->ReplaceSel(caretLineText);
        const int length = static_cast<int>(caretLineText.size());
        for (size_t run = 0; run < caretLineColours.size(); ++run) {
            // A run ends where the next begins, and the last at the text's length: (0, black) and
            // (6, blue) over 10 characters colour 6 and then 4.
            const int end = run + 1 < caretLineColours.size() ? caretLineColours[run + 1].first : length;
            Contents->SetTextColour(start + caretLineColours[run].first, end - caretLineColours[run].first,
                                    caretLineColours[run].second);
        }
    }
    Contents->SetRedraw(was);
    restoringLine = false;
}

void TAPLSessionWin::RecallHistoryLine(bool backwards) {
    if (!controller->Idle()) return;
    int slot;
    // -1 means that nothing has been recalled since the last Enter. Going back then starts at the
    // newest line, just before historyNext; going forward has nowhere to go.
    if (historyCursor == -1) {
        if (!backwards) return;
        slot = (historyNext + HISTORY_SLOTS - 1) % HISTORY_SLOTS;
    } else {
        // One step back is made by adding HISTORY_SLOTS - 1, which keeps the remainder from going
        // negative. With 10 slots, back from slot 0 gives 9.
        slot = (historyCursor + (backwards ? HISTORY_SLOTS - 1 : HISTORY_SLOTS + 1)) % HISTORY_SLOTS;
    }
    // An empty slot ends the walk before the cursor is changed, so the line recalled last stays
    // where it is.
    if (history[slot].isEmpty() || history[0].isEmpty()) return;
    historyCursor = slot;
    // In an empty session there is no line to restore, so the prompt is made the line that the
    // next call is given to put back.
    if (Contents->TextLength() == 0) caretLineText = EMPTY_PROMPT;
    RestoreCaretLine();
    InsertInInputColour(history[slot]);
}

bool TAPLSessionWin::TypeFunctionKeyRow(int index, bool backwards) {
    auto matrix = FunctionKeyMatrixOf(index + 1);
    // False lets SessionKeyDown try the key's other meanings, stepping or help.
    if (!matrix || matrix->rows == 0 || !controller->AwaitingInput()) return false;
    // A reference into the stored state, so the changes below last to the next press. The low
    // seven bits are a row: the next one to type after a forward press, but the one just typed
    // when the backwards flag is set.
    int& cursor = FunctionKeyCursor(index + 1);
    int rows = static_cast<int>(matrix->rows);
    if (backwards) {
        // With 3 rows and the cursor at 0, a shifted press types row 2 and stores 2 with the flag.
        // A plain press then goes from 2 past the end to row 0, types it and stores 1.
        int row = (cursor & 0x7F) - 1;
        cursor = (row < 0 ? rows - 1 : row) | FUNCTION_KEY_BACKWARDS;
    } else if (cursor & FUNCTION_KEY_BACKWARDS) {
        int row = (cursor & 0x7F) + 1;
        cursor = row >= rows ? 0 : row;
    }
    int row = cursor & 0x7F;
    size_t columns = std::min<size_t>(matrix->columns, 1023);
    QString text;
    // The matrix lies row after row, so the offset uses its full column count even when fewer
    // columns are typed.
    for (size_t c = 0; c < columns; ++c) text += UnicodeOfAplCode(matrix->chars[size_t(row) * matrix->columns + c]);
    while (text.endsWith(u' ')) text.chop(1);
    RestoreCaretLine();
    InsertInInputColour(text);
    if (!backwards) cursor = row + 1 >= rows ? 0 : row + 1;
    return true;
}

// Blocks its caller until a held key or an attention comes, and returns 0 for the attention. It
// must not run on the GUI thread, whose key events fill the buffer it waits on.
int TAPLSessionWin::ReadInputChar() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(typeAheadLock);
            if (typeAheadCount != 0) {
                QChar key = typeAhead[typeAheadRead++];
                if (typeAheadRead >= typeAheadCount) typeAheadRead = typeAheadCount = 0;
                return key.unicode();
            }
        }
        if (controller->AttentionPending()) return 0;
        // Outside the locked block, so that keys can be stored while this thread sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(READ_KEY_SLICE_MS));
    }
}

void TAPLSessionWin::EventsPolled(bool served) {
    if (!served) sessionTimer->stop();
}

// Menus.

void TAPLSessionWin::FileMenuClick() {
    // Comes before the rules are applied, because it enables the recent items it fills; in the
    // other order they could stay enabled while workspace commands are not allowed.
    RebuildRecentMenu();
    FileMenuRules rules = controller->FileMenu();
    for (QAction* item :
         {FileNewItem, FileOpenItem, FileSaveItem, FileSaveAsItem, FileCopyItem, FileImportItem, FileExportItem})
        item->setEnabled(rules.workspaceCommands);
    for (QAction* item : FileRecentItems) item->setEnabled(rules.workspaceCommands);
    FileExitItem->setEnabled(rules.leave);
    CloseSessionItem->setEnabled(rules.leave);
    FilePrintWindowItem->setEnabled(!IsPrintLocked());
    FilePrintListingItem->setEnabled(rules.workspaceCommands && !IsPrintLocked());
}

void TAPLSessionWin::EditMenuClick() {
    // The base class sets the states first. The last loop below can only take away from them,
    // since it keeps an item enabled only if the base left it so.
    TAPLShellText::EditMenuClick();
    bool awaiting = controller->AwaitingInput();
    bool sel = Contents->SelLength() != 0;
    for (QAction* item : {EditCutItem, EditCopyItem, EditDeleteItem}) item->setEnabled(awaiting && sel);
    EditPasteItem->setEnabled(awaiting && Contents->canPaste());
    EditSelectAllItem->setEnabled(awaiting);
    // While a line runs the session takes no commands that change or
    // search its text.
    for (QAction* item : {EditCopyUniItem, EditFindSelectionItem}) item->setEnabled(awaiting && sel);
    for (QAction* item : {EditPasteUniItem, EditPasteArrayItem, EditFindItem, EditFindNextItem, EditReplaceItem})
        item->setEnabled(awaiting && item->isEnabled());
}

void TAPLSessionWin::DebugMenuClick() {
    DebugMenuRules rules = controller->DebugMenu();
    DebugInterruptItem->setEnabled(rules.interrupt);
    DebugWatchItem->setEnabled(rules.tools);
    DebugBreakpoint->setEnabled(rules.tools);
    for (QAction* item : {DebugResumeItem, DebugSIClearItem, DebugDebugItem, DebugStepOverItem, DebugStepInItem,
                          DebugRunEndItem})
        item->setEnabled(rules.stack);
}

void TAPLSessionWin::Step(int code) {
    if (!shell) return;
    // Without a debug window one is opened in step mode and told that the session is ready, before
    // the step itself is sent. An open window gets the step alone.
    if (!shell->debugWindow) {
        shell->ShowDebugWindow(DEBUG_MODE_STEP, {}, true);
        shell->SendShellMessage(KIND_DEBUGGER, SM_READY, 0, 0);
    }
    shell->SendShellMessage(KIND_DEBUGGER, code, 0, 0);
}

void TAPLSessionWin::OptionsMenuClick() {
    ToolsExplorerItem->setEnabled(controller->Idle());
    ToolsProfileItem->setEnabled(controller->Idle());
    ToolsControlBrowserItem->setEnabled(OpenControlBrowser != nullptr);
}

void TAPLSessionWin::AddRecentWorkspace(const std::string& path) {
    if (!AppDataFile) return;
    std::vector<std::string> old;
    // The old entries are copied before the section is erased, since they are written back behind
    // the new one.
    for (const auto& [key, value] : AppDataFile->ReadSection(RECENT_SECTION)) old.push_back(value);
    AppDataFile->EraseSection(RECENT_SECTION);
    AppDataFile->WriteString(RECENT_SECTION, "0", path);
    int written = 1;
    for (size_t i = 0; i < old.size() && written < RECENT_WORKSPACES; ++i)
        if (old[i] != path) AppDataFile->WriteString(RECENT_SECTION, std::to_string(written++), old[i]);
    AppDataFile->Save();
    RebuildRecentMenu();
}

void TAPLSessionWin::RebuildRecentMenu() {
    if (!shell || !AppDataFile) return;
    auto entries = AppDataFile->ReadSection(RECENT_SECTION);
    std::array<std::string, RECENT_WORKSPACES> captions;
    for (int i = 0; i < RECENT_WORKSPACES; ++i) {
        QAction* item = FileRecentItems[i];
        if (static_cast<int>(entries.size()) > i) {
            recentPaths[i] = entries[i].second;
            captions[i] = RecentCaption(recentPaths[i]);
            for (int j = 0; j < i; ++j)
                if (captions[j] == captions[i]) {
                    // Two workspaces with the same short name could not be told apart, so both
                    // show their full paths: "/a/ws.aws" and "/b/ws.aws" instead of "ws" twice.
                    captions[j] = recentPaths[j];
                    captions[i] = recentPaths[i];
                }
            item->setEnabled(true);
            item->setVisible(true);
        } else {
            recentPaths[i].clear();
            item->setEnabled(false);
            item->setVisible(false);
        }
    }
    // Set after the loop because a later entry can still change the caption of an earlier one.
    for (int i = 0; i < RECENT_WORKSPACES; ++i) FileRecentItems[i]->setText(QString::fromStdString(captions[i]));
    RecentFilesSeparator->setVisible(!entries.empty());
}

void TAPLSessionWin::FileRecentItemClick(int index) {
    std::string path = recentPaths[index];
    // An item without a path, or a session without a task, makes the click do nothing.
    if (path.empty() || !controller->HasTask()) return;
    if (controller->RecentLoadAtRisk() && !confirmed(this, OVERWRITE_WARNING)) return;
    RunWorkspaceCommand(LOAD_COMMAND, path, WORKSPACE_EXTENSION);
    AddRecentWorkspace(path);
}

void TAPLSessionWin::RunWorkspaceCommand(const QString& command, const std::string& path, const std::string&) {
    QString line = controller->WorkspaceCommand(command, path);
    // An empty line from the controller means there is no command to run, and nothing is
    // submitted.
    if (!line.isEmpty()) SubmitLine(line);
}

}  // namespace kovawin
