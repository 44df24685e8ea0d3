// Binding tasks to their shells and session windows.
#include "frontend/session/session_binding.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "common/apl_chars.h"
#include "common/start_workspace.h"
#include "frontend/app/context_help.h"
#include "frontend/app/key_translation.h"
#include "frontend/app/preferences.h"
#include "frontend/app/prefs_dialog.h"
#include "frontend/app/session_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/chartdlg.h"
#include "frontend/session/chartwin.h"
#include "frontend/session/debugwin.h"
#include "frontend/session/displaywin.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/keymapeditwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/printer_echo.h"
#include "frontend/session/propertieswin.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/shell_popup.h"
#include "frontend/session/tool_windows.h"
#include "frontend/session/watchwin.h"

namespace kovawin {

namespace {

constexpr int READ_LINE_CHARS = 77;
constexpr int STOP_TEXT_LIMIT = 299;
constexpr uint8_t CHARACTER_TYPE = 0x0B;
// Byte offsets in the record of an error: the 32-bit word with type and rank starts at byte 8, and
// the axis lengths follow from byte 12, four bytes each. The characters come after the last axis,
// so the text of a matrix starts at byte 20.
constexpr size_t RECORD_TYPE_WORD = 8, RECORD_SHAPE = 12;
constexpr const char* STOPPED_AT_FORMAT = "Stopped at %1 line number %2";
constexpr const char* STOPPED_IN_EXECUTE = "Stopped in Execute";
const QString START_LOAD_COMMAND = QStringLiteral(")SLOAD ");
const QString END_SESSION_COMMAND = QStringLiteral(")OFF");

// Null both for a task without a shell and for a shell without its window, so that callers need
// one test only.
TAPLSessionWin* session_of(APLTask& task) { return task.shell ? task.shell->sessionWindow : nullptr; }

// The steps depend on each other: the shell is linked before its number goes to a remote task, the
// window belongs to the shell before it is sent its preferences, and the session starts only when
// the window is up with the focus set in its text. The shell made here is deleted by
// tear_down_windows.
void open_session(APLTask& task, int workspace_kb, bool activate) {
    auto* shell = new APLShell(&task);
    shell->Link();
    if (auto* remote = dynamic_cast<APLTaskRemote*>(&task)) remote->session_number = shell->number;
    auto* window = new TAPLSessionWin;
    shell->sessionWindow = window;
    shell->AddWindow(window);
    window->ShellMessage(SM_PREFERENCES, 0, 0);
    APLShell::OpenDesktopFiles();
    window->RestoreSessionPosition();
    if (activate)
        window->show();
    else
        ShowWithoutFocus(window);
    window->Contents->setFocus();
    shell->StartSession(workspace_kb);
}

// On the GUI thread: the window shows what gathered soon; without a window
// it is dropped.
void schedule_output(APLTask& task) {
    // Looked up here and not when the call was queued, since tear_down_windows may have cleared it
    // in between.
    APLShell* shell = task.shell;
    if (!shell) return;
    if (TAPLSessionWin* window = shell->sessionWindow) {
        window->ScheduleOutputFlush();
        return;
    }
    // The flag is reset together with the runs. Left true, it would keep session_output from
    // posting again, and the output of a later window would gather without being shown.
    std::lock_guard<std::mutex> hold(shell->outputLock);
    shell->pendingOutput.clear();
    shell->outputPosted = false;
}

// On the worker: ordinary output joins the run before it; the GUI thread is
// asked once to show what gathers until it does.
bool session_output(APLTask& task, const QString& text, bool overtype) {
    APLShell* shell = task.shell;
    // False tells the caller that the text was not taken; each later return is true, even where
    // the text is dropped.
    if (!shell || !shell->sessionWindow) return false;
    bool post;
    {
        std::lock_guard<std::mutex> hold(shell->outputLock);
        // A target takes the text joined to what it already has, with no regard to overtype. With
        // output discarded and no target the text is dropped. Neither case touches the pending
        // runs or asks the GUI thread for anything.
        if (shell->outputTarget || shell->discardOutput) {
            if (shell->outputTarget) shell->targetOutput += text;
            return true;
        }
        auto& runs = shell->pendingOutput;
        // An overtype piece stays a run of its own, and nothing is joined to it. "ab" and then
        // "cd" as ordinary output make one run "abcd", but with an overtype piece between them
        // there are three runs.
        if (!overtype && !runs.empty() && !runs.back().overtype)
            runs.back().text += text;
        else
            runs.push_back({text, overtype});
        // The first piece finds the flag false, sets it and posts; those after it find it true and
        // only add their text. A hundred pieces written before the GUI thread gets round to them
        // cost one queued call.
        post = !std::exchange(shell->outputPosted, true);
    }
    // Posted after the lock is released. The queued connection returns at once, so the worker does
    // not wait for the window.
    if (post) QMetaObject::invokeMethod(qApp, [&task] { schedule_output(task); }, Qt::QueuedConnection);
    return true;
}

// The error message of a stop: the characters of its record, a matrix's
// rows and the report's lines (ended by carriage returns) as lines, at
// most 299 of them.
QString stop_error_text(const std::vector<uint8_t>& record) {
    // This test also makes the reads of bytes 8 to 11 below valid.
    if (record.size() < RECORD_SHAPE) return {};
    // Put together byte by byte, lowest first, so the result depends neither on the byte order of
    // the machine nor on the alignment of the record.
    uint32_t word = uint32_t(record[RECORD_TYPE_WORD]) | uint32_t(record[RECORD_TYPE_WORD + 1]) << 8 |
                    uint32_t(record[RECORD_TYPE_WORD + 2]) << 16 | uint32_t(record[RECORD_TYPE_WORD + 3]) << 24;
    if ((word & 0xFF) != CHARACTER_TYPE) return {};
    // The upper half of the word holds four times the rank: 8 there means a matrix, 0 a scalar.
    uint32_t rank = (word >> 16) / 4;
    auto shape = [&](uint32_t axis) {
        size_t at = RECORD_SHAPE + 4 * axis;
        // An axis past the end of the record reads as 0. That makes the product of the axes 0 too,
        // so a cut record gives an empty text and no read beyond its end.
        if (at + 4 > record.size()) return uint32_t(0);
        return uint32_t(record[at]) | uint32_t(record[at + 1]) << 8 | uint32_t(record[at + 2]) << 16 |
               uint32_t(record[at + 3]) << 24;
    };
    // The last axis is the length of a row. A scalar has no axis and counts as a row of one
    // character.
    uint32_t columns = rank == 0 ? 1 : shape(rank - 1);
    size_t data = RECORD_SHAPE + 4 * size_t(rank);
    // The record's padding after the characters is no text.
    uint64_t count = 1;
    for (uint32_t axis = 0; axis < rank; ++axis) count *= shape(axis);
    // The smaller of the record's size and the size its shape asks for. A 2 by 5 matrix has data
    // at 20 and a count of 10, so the text ends at 30 even if the record is padded to 32 bytes.
    size_t end = size_t(std::min<uint64_t>(record.size(), data + count));
    QString text;
    for (size_t i = data; i < end && text.size() < STOP_TEXT_LIMIT; ++i) {
        // A line end goes before every row but the first: with 5 columns, before the characters at
        // offsets 5, 10 and so on. A vector is a single row, as its length is the column count, so
        // it gets no break here. The test of columns keeps the remainder from dividing by zero.
        if (columns && i > data && (i - data) % columns == 0) text += u'\n';
        text += record[i] == APL_CARRIAGE_RETURN ? QChar(u'\n') : UnicodeOfAplCode(record[i]);
    }
    // One pass of the loop can add a line end and a character, so the text may have gone past the
    // limit: from 298 to 300, which is cut back to 299.
    return text.left(STOP_TEXT_LIMIT);
}

// The decision at a stop: the stopped dialog, when it is asked for, and
// whether the debugger opens at the next prompt.
int report_stop(APLTask& task) {
    APLShell* shell = task.shell;
    TAPLSessionWin* window = session_of(task);
    // Without a window there is nowhere to show the question, so the stop is answered with the
    // halt.
    if (!shell || !window) return STOP_HALT;
    const StopReport& stop = task.stop;
    QString place = stop.function == 0
                        ? QString(STOPPED_IN_EXECUTE)
                        : QString(STOPPED_AT_FORMAT).arg(UnicodeOfApl(stop.name)).arg(stop.line);
    QString error = stop.kind == STOP_KIND_ERROR ? stop_error_text(stop.error_text) : QString();
    StopQuestion question =
        DebugController::StopQuery(stop.kind, Prefs.values.function_error_action, shell->debugWindow != nullptr);
    if (question == STOP_WITHOUT_DEBUGGER) return STOP_HALT;
    // Stands when no dialog is shown: StopAfter then decides as if the user had answered yes.
    int result = STOPPED_YES;
    if (question == STOP_ASKS_USER) {
        TAPLStoppedDialog dialog(window);
        dialog.StoppedWhere->setText(place);
        int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        if (stop.kind == STOP_KIND_BREAKPOINT) {
            dialog.StoppedWhy->setText(BREAKPOINT_HIT_TEXT);
            dialog.StoppedWhy->setStyleSheet("color: blue");
            dialog.DialogIcon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
        } else {
            dialog.StoppedWhy->setText(error);
            dialog.StoppedWhy->setStyleSheet("color: red");
            dialog.DialogIcon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size, size));
            // Ignore stays enabled for a breakpoint only; at any other stop the user cannot choose
            // it.
            dialog.IgnoreBtn->setEnabled(false);
        }
        result = dialog.exec();
    }
    StopOutcome outcome = DebugController::StopAfter(stop.kind, result, !error.isEmpty());
    if (outcome.opensDebugger) {
        // Kept for ready_for_input, which opens the debug window with this text and clears the
        // flag, so that one stop opens it once.
        task.show_debugger = true;
        shell->stopText = error;
    }
    return outcome.answer;
}

// The watch windows' evaluation at a prompt: every window with an
// expression, in the shell's order, gives its line and its width; the
// output of a line handed over alone (a new expression, a refit) is
// delivered first.
void watch_lines(APLTask& task, std::vector<WatchLine>& lines) {
    APLShell* shell = task.shell;
    if (!shell) return;
    shell->DeliverTargetOutput();
    // Comes after the delivery, because the gathered text belongs to the window that is the target
    // until now.
    shell->SetOutputWindow(nullptr);
    shell->watchBatch.clear();
    if (!shell->firstWatch) return;
    for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
        if (w->WindowKind != KIND_WATCH) continue;
        // The cast is unchecked; the test of WindowKind above is what makes it valid.
        auto* watch = static_cast<TAPLWatchWindow*>(w);
        if (!watch->HasExpression()) continue;
        watch->FreeOutput();
        // The batch and the lines grow together, so entry i of both belongs to the same window,
        // and watch_outputs relies on that. The lines are only appended to here, so the caller
        // must pass an empty vector.
        shell->watchBatch.push_back(watch);
        lines.push_back({watch->GetExpression(), watch->PrintWidth()});
    }
}

// Each output of the batch to the window whose expression gave it; a
// window closed meanwhile has left its place empty.
void watch_outputs(APLTask& task, const std::vector<QString>& outputs) {
    APLShell* shell = task.shell;
    if (!shell) return;
    // The two counts may differ: with three windows and two outputs the first two windows are
    // served and the third gets nothing.
    size_t count = std::min(outputs.size(), shell->watchBatch.size());
    for (size_t i = 0; i < count; ++i)
        if (TAPLWatchWindow* watch = shell->watchBatch[i]) watch->AppendOutput(outputs[i]);
    shell->watchBatch.clear();
}

// At the first prompt of a session started with a workspace (once for the
// program): its silent load is typed into the session; a file that cannot
// be read is reported and the session ends.
void load_start_workspace(APLTask& task) {
    if (!Prefs.start_workspace) return;
    Prefs.start_workspace = false;
    // Moved out of the preferences, not copied, so the name is used up along with the flag, even
    // when there turns out to be no window.
    std::string name = std::exchange(Prefs.values.loadws, {});
    TAPLSessionWin* window = session_of(task);
    if (!window) return;
    std::string file = readable_start_workspace(name);
    if (!file.empty()) {
        window->RunWorkspaceCommand(START_LOAD_COMMAND, file, std::string(START_WORKSPACE_EXTENSION));
        return;
    }
    FatalErrorBox(QString::asprintf(START_WORKSPACE_NOT_VALID, name.c_str()).toUtf8().constData());
    // The box waited: the window may have gone meanwhile.
    if (task.shell && task.shell->sessionWindow && task.shell->task)
        task.shell->sessionWindow->SubmitLine(END_SESSION_COMMAND);
}

// The order counts: watch output still waiting is delivered first, then the debugger of the last
// stop opens, then the windows hear of a new name and of the prompt. The start workspace comes
// last, since its command gives the task a line to run again.
void ready_for_input(APLTask& task) {
    if (!task.shell) return;
    task.shell->DeliverTargetOutput();
    task.shell->SetOutputWindow(nullptr);
    // Opened by the program: the keyboard stays where the user types.
    if (std::exchange(task.show_debugger, false))
        task.shell->ShowDebugWindow(task.stop.kind, task.shell->stopText, false);
    if (task.first_prompt_pending) task.shell->SendShellMessage(KIND_NONE, SM_NAME_CHANGED, 0, 0);
    task.shell->SendShellMessage(KIND_NONE, SM_READY, 0, 0);
    load_start_workspace(task);
}

void name_changed(APLTask& task) {
    if (task.shell) task.shell->SendShellMessage(KIND_NONE, SM_NAME_CHANGED, 0, 0);
}

void error_output(APLTask& task, bool error) {
    if (TAPLSessionWin* window = session_of(task)) window->SetErrorOutput(error);
}

// No value means that there is no window to read from, which the caller can tell from any key
// code.
std::optional<int> read_key(APLTask& task) {
    TAPLSessionWin* window = session_of(task);
    if (!window) return std::nullopt;
    return window->ReadInputChar();
}

void session_edit(APLTask& task, int operation) {
    if (TAPLSessionWin* window = session_of(task)) window->SessionEditOperation(operation);
}

void move_caret(APLTask& task, int column, int line) {
    if (TAPLSessionWin* window = session_of(task)) window->MoveSessionCaret(column, line);
}

// Without a window the braces give four zeros.
std::array<int, 4> session_info(APLTask& task) {
    TAPLSessionWin* window = session_of(task);
    return window ? window->SessionInfo() : std::array<int, 4>{};
}

QString read_line(APLTask& task) {
    TAPLSessionWin* window = session_of(task);
    if (!window) return {};
    // Output still pending is put into the text first; otherwise the line read could lack what the
    // program has just written.
    window->FlushOutput();
    MRichEdit* text = window->Contents;
    return text->GetLine(text->CharToLineNum(text->SelStart()), READ_LINE_CHARS);
}

void events_polled(APLTask& task, bool served) {
    if (TAPLSessionWin* window = session_of(task)) window->EventsPolled(served);
}

// The counterpart of the SM_READY that ready_for_input sends when the prompt is back.
void line_supplied(APLTask& task) {
    if (task.shell) task.shell->SendShellMessage(KIND_NONE, SM_BUSY, 0, 0);
}

// Each step needs what a later one removes: the position is saved while the session window exists,
// and the shell is unlinked before ShellList is read, so that the scrapbook and the tool windows
// are never handed the shell that is going.
void tear_down_windows(APLTask& task) {
    EndSessionPrinterEcho(task);
    APLShell* shell = task.shell;
    if (!shell) return;
    if (shell->sessionWindow) shell->sessionWindow->SaveSessionPosition();
    // The head of the list is fetched anew each time, as the list changes under the loop. A window
    // leaves the list before it is closed, so the loop does not depend on what close() does.
    while (TAPLShellWindow* window = shell->firstWindow) {
        shell->RemoveWindow(window);
        window->close();
    }
    shell->Unlink();
    // The scrapbook outlives the session that opened it: it goes on with
    // the session that is now first, or with none.
    if (TAPLScrapbook* scrapbook = TAPLScrapbook::Instance(); scrapbook && scrapbook->shell == shell)
        scrapbook->shell = ShellList;
    if (tool_windows.session_closed) tool_windows.session_closed(task, ShellList ? ShellList->task : nullptr);
    // Cleared before the delete, so that a service called later, such as a queued schedule_output,
    // finds no shell and returns.
    task.shell = nullptr;
    delete shell;
}

bool shell_exists() { return ShellList != nullptr; }

}  // namespace

// Entries may be unset, so a caller tests one before using it, as tear_down_windows does.
ToolWindows tool_windows;

// The task layer reaches the windows through these tables alone, so they have to be filled before
// the first session is opened.
void InstallSessionServices() {
    InstallAplKeyboard();
    session_services.open_session = open_session;
    session_services.session_output = session_output;
    session_services.ready_for_input = ready_for_input;
    session_services.name_changed = name_changed;
    session_services.error_output = error_output;
    session_services.read_key = read_key;
    session_services.read_line = read_line;
    session_services.session_edit = session_edit;
    session_services.move_caret = move_caret;
    session_services.session_info = session_info;
    session_services.events_polled = events_polled;
    session_services.printer_echo = SetSessionPrinterEcho;
    session_services.report_stop = report_stop;
    session_services.watch_lines = watch_lines;
    session_services.watch_outputs = watch_outputs;
    InstallEditorServices();
    session_services.show_chart = ShowQuickChart;
    name_commands.chart = [](TAPLShellText& window, const NameFacts& facts) {
        ChartVariable(window.shell, HostOfUnicode(facts.name), QRect(), [](bool) {});
    };
    name_commands.display = [](TAPLShellText& window, const NameFacts& facts) {
        DisplayVariable(window.shell, facts.name, QRect(), [](int) {});
    };
    name_commands.properties = [](TAPLShellText& window, const NameFacts& facts, QPoint at) {
        ShowPropertiesLater(window, facts.name, facts.item, facts.nameClass, at);
    };
    name_commands.watch = [](TAPLShellText& window, const NameFacts& facts) { WatchName(window.shell, facts.name); };
    // A name without a help topic does nothing and gives no message.
    name_commands.help = [](TAPLShellText&, const NameFacts& facts) {
        QString topic;
        if (FindHelpTopic(facts.name, nullptr, &topic)) ShowHelpTopic(topic);
    };
    front_end_services.line_supplied = line_supplied;
    front_end_services.tear_down_windows = tear_down_windows;
    front_end_services.shell_exists = shell_exists;
    // The editor lives on the stack for this call only. No value means that no keymap file was
    // made, so the dialog can keep the one it has.
    TAPLPreferencesDialog::EditKeymap = [](QWidget* owner, const std::string& name,
                                           bool standard) -> std::optional<std::string> {
        TAPLKeymapEditWin editor(owner);
        editor.SetFileName(name, standard);
        if (!editor.CreateNewKeymapFile()) return std::nullopt;
        return editor.GetFileName();
    };
}

}  // namespace kovawin
