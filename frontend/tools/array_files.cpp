/*
 * Imports files into an array editor's grid, saves its array to a file, and prints it. Import is
 * done in one go: choose, read, convert, paste. Saving, and printing from the grid, first commit
 * the cell being typed, then have the task write the array as text and finish in a callback when
 * that text arrives. The place of the chosen filter in the dialog decides the text form in both
 * directions. The `done` callbacks tell the caller when a save or print has ended, also when it
 * was cancelled or failed.
 */
#include "frontend/tools/array_files.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <iterator>

#include "common/textforms/text_forms.h"
#include "frontend/app/print_lock.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/tools/general_edit.h"

namespace kovawin {

namespace {

// The order of these lists is significant: OpenFilterForm and SaveFilterForm turn a filter's
// position into a text form, so the lists and the two switches must change together.
QStringList filter_list(bool save) {
    QStringList filters;
    if (save)
        for (const char* f : ARRAY_SAVE_FILTERS) filters << f;
    else
        for (const char* f : ARRAY_OPEN_FILTERS) filters << f;
    return filters;
}

// The first extension a filter names ("*.csv" gives "csv").
QString filter_suffix(const QString& filter) {
    // Takes letters and digits up to the first other character: "(*.csv *.txt)" gives "csv", while
    // "*.*" gives an empty suffix, as does a filter without "*.".
    qsizetype star = filter.indexOf("*.");
    if (star < 0) return {};
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber()) ++end;
    return filter.mid(star + 2, end - star - 2);
}

// Gives an empty path when the dialog is cancelled. The filter number counts from 1, and becomes 0
// if the selected filter is not in the list, since indexOf then gives -1; the form functions send
// 0 to their default.
ChosenFile run_file_dialog(QWidget* owner, bool save, const QString& proposed) {
    QFileDialog dialog(owner);
    QStringList filters = filter_list(save);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Serves the filter selected at the start; the handler below takes over once the user picks
    // another.
    dialog.setDefaultSuffix(save ? ARRAY_SAVE_SUFFIX : ARRAY_OPEN_SUFFIX);
    // A name typed without an extension takes the chosen filter's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(filter_suffix(filter)); });
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

void error_box(TAPLGeneralEditWin& editor, const QString& text) {
    AskEditorBox(&editor, ERROR_BOX_TITLE, text, QMessageBox::Ok);
}

// Prints a text control's lines with the window's title as the header.
void print_text_control(TAPLGeneralEditWin& editor, const MRichEdit& text) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintResult result = PrintTextWindow(text, editor.GetTitle());
    // The normal cursor is back before any message box opens, so the user does not answer it under
    // a wait cursor.
    QApplication::restoreOverrideCursor();
    // Only a printer in use is reported here; other results end without a message.
    if (result == PRINT_PRINTER_IN_USE) AskEditorBox(&editor, WARNING_BOX_TITLE, PRINTER_IN_USE, QMessageBox::Ok);
}

// Asks the editor's task for the text form of the array and hands the
// answer to `then` on the GUI thread, while the editor stands.
void ask_text_form(TAPLGeneralEditWin& editor, int form,
                   std::function<void(TAPLGeneralEditWin&, const ArrayText&)> then) {
    // Compacts a copy, leaving the editor's own array as it is.
    EditArray packed = editor.array;
    packed.Compact();
    TAPLGeneralEditWin* window = &editor;
    editor.Controller->AskTextForm(packed.ToRecord(), form,
                                   [window, then = std::move(then)](const ArrayText& text) { then(*window, text); });
}

}  // namespace

// The callers below go through this variable and not the function, so another chooser can be put
// in place of the dialog.
ArrayFileChooser ChooseArrayFile = run_file_dialog;

// Entries count from 1, as the dialog returns them. The default covers the remaining filters and
// also 0, the filter that was not found.
int OpenFilterForm(int entry) {
    switch (entry) {
    case 1: return textforms::FORM_CSV;
    case 2: return textforms::FORM_TSV;
    default: return textforms::FORM_SYLK;
    }
}

// The save list has more entries than the open list, so the same number means different forms: 1
// is CSV when opening but 8-bit text when saving.
int SaveFilterForm(int entry) {
    switch (entry) {
    case 1: return textforms::FORM_TEXT_8BIT;
    case 2: return textforms::FORM_TEXT_UTF16;
    case 3: return textforms::FORM_TEXT_UTF8;
    case 4: return textforms::FORM_CSV;
    case 5: return textforms::FORM_TSV;
    case 6: return textforms::FORM_SYLK;
    default: return textforms::FORM_HTML;
    }
}

// Cuts at the first dot: "Account.Balance" proposes "Balance", and a plain variable name is
// proposed whole.
QString ProposedFileName(const QString& name) {
    qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// The grid is touched only in the last step, so a file that cannot be read or converted leaves the
// array unchanged.
void InsertDataFromFile(TAPLGeneralEditWin& editor) {
    ChosenFile chosen = ChooseArrayFile(&editor, false, {});
    if (chosen.path.isEmpty()) return;
    QFile file(chosen.path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_box(editor, READ_FILE_FAILED);
        return;
    }
    QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when reading broke off, so only the error state shows
    // that they are incomplete.
    if (file.error() != QFileDevice::NoError) {
        error_box(editor, READ_FILE_FAILED);
        return;
    }
    Record record;
    std::string message;
    if (ArrayFromTextForm(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()),
                          OpenFilterForm(chosen.filter), record, &message) != 0) {
        // The converter's message is cut to a limit before it goes into the sentence, so the fixed
        // words around it are always kept.
        error_box(editor, QString(IMPORT_FAILED_FORMAT).arg(UnicodeOfHost(message).left(IMPORT_MESSAGE_LIMIT)));
        return;
    }
    editor.PasteArrayIntoGrid(record);
}

// Every way out calls `done`, if there is one, so a caller waiting for the save is also released
// when nothing was written.
void SaveArrayAsFile(TAPLGeneralEditWin& editor, std::function<void()> done) {
    // Text still being typed in a cell is not yet in the array, so it is committed before the
    // array is packed. If the grid refuses it, nothing is saved.
    if (!editor.Controller->HasTask() || !editor.Grid->CommitPendingEdit()) {
        if (done) done();
        return;
    }
    ChosenFile chosen = ChooseArrayFile(&editor, true, ProposedFileName(editor.objectName));
    if (chosen.path.isEmpty()) {
        if (done) done();
        return;
    }
    // Copied into the callback, because the file is opened only after the task has answered, when
    // this function has long returned. A failed conversion thus leaves an existing file untouched.
    QString path = chosen.path;
    ask_text_form(editor, SaveFilterForm(chosen.filter),
                  [path, done](TAPLGeneralEditWin& self, const ArrayText& text) {
                      if (text.code != 0) {
                          // Here the limit applies to prefix and message together, unlike the
                          // import message.
                          error_box(self, (CONVERT_FAILED_PREFIX + UnicodeOfHost(text.message)).left(CONVERT_MESSAGE_LIMIT));
                      } else {
                          QFile file(path);
                          auto size = qint64(text.text.size());
                          // The three steps stop at the first failure. The flush matters because
                          // QFile buffers: a full disk may show only when the buffer is written
                          // out, after write has reported the whole size.
                          if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                              file.write(reinterpret_cast<const char*>(text.text.data()), size) != size ||
                              !file.flush())
                              error_box(self, WRITE_FILE_FAILED);
                      }
                      if (done) done();
                  });
}

// The text view needs no task and prints at once. The grid goes through the task, so the function
// may return before anything is printed, and `done` marks the real end.
void PrintArray(TAPLGeneralEditWin& editor, std::function<void()> done) {
    if (editor.TextViewShown()) {
        // A character array prints as its text view shows it, typing and all.
        print_text_control(editor, *editor.TextControl());
        if (done) done();
        return;
    }
    if (!editor.Controller->HasTask() || !editor.Grid->CommitPendingEdit()) {
        if (done) done();
        return;
    }
    // Paper needs only plain lines, so the 8-bit text form is used; the answer's bytes are turned
    // back into Unicode below.
    ask_text_form(editor, textforms::FORM_TEXT_8BIT, [done](TAPLGeneralEditWin& self, const ArrayText& text) {
        if (text.code != 0) {
            error_box(self, PRINT_FAILED_PREFIX + UnicodeOfHost(text.message));
        } else {
            // The lines go through the text printing of the editors, in a
            // hidden text control that lives for the print only.
            MRichEdit contents(&self);
            // The control is a child of the editor window and must not appear in it while
            // printing.
            contents.hide();
            // Uses the grid's font, so the printed lines match what the editor shows.
            contents.setFont(self.Grid->font());
            std::string host(text.text.begin(), text.text.end());
            contents.SetText(WithLineEnds(UnicodeOfHost(host)));
            print_text_control(self, contents);
        }
        // Runs after a failed conversion too, once its message has been dismissed.
        if (done) done();
    });
}

}  // namespace kovawin
