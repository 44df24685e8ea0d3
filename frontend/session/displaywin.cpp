// The variable display window and the way a variable is displayed by name
// (see displaywin.h).
#include "frontend/session/displaywin.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

#include <new>
#include <string_view>

#include "common/message_format.h"
#include "frontend/session/editorwin.h"
#include "frontend/core/array_values.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/displaysel.h"
#include "frontend/session/variable_chooser_controller.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

// Shows the value of a workspace variable in a read-only text window. DisplaySelectedVariable
// takes a name from the selection or opens the chooser, and DisplayVariable posts the question for
// that name and returns without waiting. The answer is a character matrix record; the callback
// creates a TAPLDisplay for it, sets its shell and frame, and ShowVariable fills it with the text
// DisplayText makes. The shell has to be set before ShowVariable, which registers the window
// there. The code handed to `done` tells the caller whether to fall back.
const QColor DISPLAY_BACKGROUND(216, 230, 254);
constexpr int DISPLAY_WIDTH = 574, DISPLAY_HEIGHT = 320;

// Reads four bytes, lowest first, so E8 03 00 00 gives 1000. Going byte by byte works at any
// alignment, and widening each byte before its shift keeps the top one out of the sign bit of an
// int.
uint32_t record_word(const uint8_t* record, unsigned at) {
    return uint32_t(record[at]) | uint32_t(record[at + 1]) << 8 | uint32_t(record[at + 2]) << 16 |
           uint32_t(record[at + 3]) << 24;
}

}  // namespace

QString DisplayText(const uint8_t* record) {
    // The type is tested before the shape is read, since the words that follow mean rows and
    // columns only in a character matrix.
    if (!record || record_word(record, RECORD_TYPE) != CHAR_MATRIX_WORD) return {};
    uint32_t rows = record_word(record, RECORD_SHAPE);
    uint32_t columns = record_word(record, RECORD_SHAPE + 4);
    const char* chars = reinterpret_cast<const char*>(record + RECORD_SHAPE + 8);
    uint32_t shown_rows = std::min<uint32_t>(rows, DISPLAY_ROW_LIMIT);
    uint32_t shown_columns = std::min<uint32_t>(columns, DISPLAY_COLUMN_LIMIT);
    QString text;
    for (uint32_t r = 0; r < shown_rows; ++r) {
        // The step from row to row is the record's full width, not the shown width: with 1001
        // columns, row 2 starts at character 2002 although only 1000 characters of it are taken.
        text += UnicodeOfApl(std::string_view(chars + size_t(r) * columns, shown_columns));
        if (columns > DISPLAY_COLUMN_LIMIT) text += DISPLAY_CUT_ROW_MARK;
        // Compared with the matrix's own row count: 3 rows get 2 breaks, but the 1000th of 1001
        // rows still gets one, so the mark below starts on its own line.
        if (r + 1 != rows) text += u'\n';
    }
    if (rows > DISPLAY_ROW_LIMIT) text += QString(DISPLAY_CUT_ROWS_MARK) + u'\n' + DISPLAY_CUT_ROWS_MARK;
    return text;
}

TAPLDisplay::TAPLDisplay(QWidget* owner) : TAPLShellText(owner) {
    // Qt deletes the window when it closes, so code that opens one keeps no duty to free it.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowKind = KIND_DISPLAY;
    setWindowTitle(DISPLAY_CAPTION);
    resize(DISPLAY_WIDTH, DISPLAY_HEIGHT);
    const PreferenceRecord& p = Prefs.values;
    // A stored width of zero or less leaves the size set just above.
    if (p.watch_win_default_w > 0)
        SetFrameGeometry(FrameGeometryFor(
            {p.watch_win_default_x, p.watch_win_default_y, p.watch_win_default_w, p.watch_win_default_h}));
    Contents->setReadOnly(true);
    QPalette palette = Contents->palette();
    palette.setColor(QPalette::Base, DISPLAY_BACKGROUND);
    Contents->setPalette(palette);
    Contents->SetText({});
    Contents->SetSel(0, 0);
    Contents->viewport()->setCursor(Qt::ArrowCursor);

    FileMenu = new QMenu("&File", this);
    FileSaveAsTextFileItem = FileMenu->addAction("&Save as Text File...");
    FilePrintwindowItem = FileMenu->addAction("&Print window...", QKeySequence(Qt::CTRL | Qt::Key_P));
    FileMenu->addSeparator();
    FileCloseItem = FileMenu->addAction("&Close");
    // The action belongs to the window as well as to the menu, which ties Ctrl+P to the window
    // itself.
    addAction(FilePrintwindowItem);
    connect(FileSaveAsTextFileItem, &QAction::triggered, this, &TAPLDisplay::FileSaveAsTextFileItemClick);
    connect(FilePrintwindowItem, &QAction::triggered, this, &TAPLDisplay::FilePrintwindowItemClick);
    connect(FileCloseItem, &QAction::triggered, this, &QWidget::close);
    // Puts File to the left of Edit; EditMenu must already exist, as the base constructor runs
    // first.
    menuBar()->insertMenu(EditMenu->menuAction(), FileMenu);
}

// Everything that can fail is tested first, so a refused record leaves the window unregistered,
// untitled and hidden.
int TAPLDisplay::ShowVariable(const QString& name, const uint8_t* record) {
    if (name.isEmpty() || !record || record_word(record, RECORD_TYPE) != CHAR_MATRIX_WORD) return DISPLAY_NO_VARIABLE;
    bool was = Contents->SetRedraw(false);
    Contents->SetText(DisplayText(record));
    Contents->SetSel(0, 0);
    // Restores the earlier redraw state instead of forcing it on, so a caller that had switched
    // redraw off keeps it off.
    Contents->SetRedraw(was);
    if (shell) shell->AddWindow(this);
    variableName = name.left(DISPLAY_NAME_LIMIT);
    // The title comes from the same handler that answers a name change, so variableName must be
    // set before this call.
    ShellMessage(SM_NAME_CHANGED, 0, 0);
    show();
    ShrinkToText();
    return 0;
}

void TAPLDisplay::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    if (code != SM_NAME_CHANGED) {
        TAPLShellText::ShellMessage(code, argument1, argument2);
        return;
    }
    QString workspace = UnicodeOfHost(shellController.WorkspaceName());
    // Both values go in with one arg call, so a "%2" inside a workspace name is not taken for the
    // second placeholder. Workspace W and variable X give "Display W:X".
    SetTitle(QString(DISPLAY_TITLE_FORMAT).arg(workspace, variableName));
}

void TAPLDisplay::FileSaveAsTextFileItemClick() {
    QString path = QFileDialog::getSaveFileName(this, {}, {}, TEXT_FILE_FILTER);
    // The path is empty when the user cancels.
    if (path.isEmpty()) return;
    QFile file(path);
    // Encoded before writing because an APL symbol takes several bytes in UTF-8: the count written
    // is compared with the encoded size, not with the number of characters.
    QByteArray bytes = Contents->GetText().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        QMessageBox::warning(this, ERROR_BOX_TITLE, QString(CANNOT_WRITE_FILE_FORMAT).arg(path));
}

void TAPLDisplay::FilePrintwindowItemClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintResult result = PrintEditorWindow(*Contents, GetTitle(), false);
    // The wait cursor is dropped before the message box opens, which would otherwise show it too.
    QApplication::restoreOverrideCursor();
    if (result == PRINT_PRINTER_IN_USE) QMessageBox::warning(this, WARNING_BOX_TITLE, PRINTER_IN_USE);
}

void DisplayVariable(APLShell* shell, const QString& name, const QRect& frame, std::function<void(int)> done) {
    // Without a blank, indexOf gives -1 and left(-1) keeps the whole name; "AB CD" gives "AB", and
    // a leading blank gives an empty name, refused below.
    QString cut = name.left(name.indexOf(u' ')).left(DISPLAY_LOOKUP_LIMIT);
    ShellController controller(shell);
    if (cut.isEmpty() || !controller.HasTask()) {
        // Here `done` runs before DisplayVariable returns, so callers must not count on a later
        // call.
        done(DISPLAY_NO_VARIABLE);
        return;
    }
    controller.AskValueDisplay(HostOfUnicode(cut), DISPLAY_ROW_LIMIT + 1, DISPLAY_COLUMN_LIMIT + 1,
                               [shell, cut, frame, done](const TaskResult<ArrayCopy>& display) {
                                   // The shell may have ended meanwhile.
                                   APLShell* s = ShellList;
                                   while (s && s != shell) s = s->next;
                                   // The walk compares addresses only, so a shell that has left
                                   // the list is not dereferenced. The session window is needed as
                                   // the new window's owner.
                                   if (!s || !s->sessionWindow) return done(DISPLAY_NO_VARIABLE);
                                   // An answer with code 0 but no data must not reach `done` as 0,
                                   // which would report a window that never opened.
                                   if (display.code != 0 || display.value.empty())
                                       return done(display.code ? display.code : DISPLAY_NO_VARIABLE);
                                   auto* window = new (std::nothrow) TAPLDisplay(s->sessionWindow);
                                   if (!window) {
                                       FatalError(DISPLAY_FAILURE, FATAL_CONTINUE);
                                       return done(DISPLAY_NO_VARIABLE);
                                   }
                                   window->shell = s;
                                   if (frame.isValid()) window->SetFrameGeometry(window->FrameGeometryFor(frame));
                                   int code = window->ShowVariable(cut, display.value.data());
                                   if (code != 0) {
                                       // A refused window never reached AddWindow, so it is
                                       // detached from the shell before its destructor runs. It
                                       // was never shown, so no close event would free it.
                                       window->shell = nullptr;
                                       delete window;
                                   }
                                   done(code);
                               });
}

void DisplaySelectedVariable(TAPLShellText& window) {
    APLShell* shell = window.shell;
    QString selected = window.Contents->GetSelText().trimmed();
    // The answer may come after the user closed this window; the QPointer then reads null and no
    // chooser opens.
    QPointer<TAPLShellText> owner(&window);
    auto open_chooser = [owner, shell] {
        if (!owner) return;
        TAPLDisplayDlg chooser(owner, shell);
        chooser.exec();
    };
    // The ends are already trimmed, so a blank or line break left here means more than one word.
    if (selected.isEmpty() || selected.contains(u' ') || selected.contains(u'\n')) {
        open_chooser();
        return;
    }
    DisplayVariable(shell, selected, QRect(), [open_chooser](int code) {
        if (code != 0) open_chooser();
    });
}

}  // namespace kovawin
