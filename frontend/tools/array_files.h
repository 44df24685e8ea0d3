// The array editor's files and printing: a comma-separated, tab-separated
// or SYLK file read into the grid at the selected cell, the array written
// in one of seven text forms, and the array printed as plain text (a
// character array as its text view shows it).
//
// The text forms are made by the interpreter (the task's array text-form
// request, asked on the task's worker) and read by the front end's
// converter of array text forms; the bytes go to and from the file as they
// are.  GUI thread only: the answers come back queued.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kovawin {

class TAPLGeneralEditWin;

inline constexpr const char* INSERT_DATA_CAPTION = "&Insert data from file...";
inline constexpr const char* INSERT_TEXT_CAPTION = "&Insert text from file...";
inline constexpr const char* SAVE_AS_FILE_CAPTION = "&Save as file...";
inline constexpr const char* PRINT_WINDOW_ITEM_CAPTION = "&Print Window...";
// The file dialogs' filters, one entry per form, in the order the forms
// are chosen by (see OpenFilterForm and SaveFilterForm).
inline constexpr const char* ARRAY_OPEN_FILTERS[] = {"Comma-separated (*.csv)", "Tab-separated (*.tsv)",
                                                     "SYLK format (*.slk)"};
inline constexpr const char* ARRAY_OPEN_SUFFIX = "csv";
inline constexpr const char* ARRAY_SAVE_FILTERS[] = {
    "ASCII text (*.txt)",      "Unicode (UTF16) text (*.txt)", "Unicode (UTF8) text (*.txt)",
    "Comma-separated (*.csv)", "Tab-separated (*.tsv)",        "SYLK format (*.slk)",
    "HTML format (*.html *.htm)"};
inline constexpr const char* ARRAY_SAVE_SUFFIX = "txt";
inline constexpr const char* READ_FILE_FAILED = "Could not read contents of file - I/O error";
inline constexpr const char* IMPORT_FAILED_FORMAT = "Could not import data - %1";
inline constexpr const char* CONVERT_FAILED_PREFIX = "Could not convert array - ";
inline constexpr const char* WRITE_FILE_FAILED = "Could not write out file - I/O error";
inline constexpr const char* PRINT_FAILED_PREFIX = "Could not print array - ";
// The longest converter message shown, and the longest conversion failure.
inline constexpr int IMPORT_MESSAGE_LIMIT = 255;
inline constexpr int CONVERT_MESSAGE_LIMIT = 512;

// A file chosen in a dialog: its path (empty when cancelled) and the
// filter entry chosen, counted from 1.
struct ChosenFile {
    QString path;
    int filter = 1;
};
// The open (`save` false) or save dialog over the filters above, starting
// on `proposed`; tests replace it.
using ArrayFileChooser = std::function<ChosenFile(QWidget* owner, bool save, const QString& proposed)>;
extern ArrayFileChooser ChooseArrayFile;

// The text form of a filter entry: open 1 comma-separated, 2 tab-separated,
// any other SYLK; save 1 to 3 the three plain texts, 4 comma-separated, 5
// tab-separated, 6 SYLK, any other HTML.
int OpenFilterForm(int entry);
int SaveFilterForm(int entry);
// The file name proposed for an object: its name, or the part after the
// first point of a dotted name.
QString ProposedFileName(const QString& name);

// Reads a chosen file into the grid at the selected cell.
void InsertDataFromFile(TAPLGeneralEditWin& editor);
// Writes the array to a chosen file; `done` runs when the file is written
// or the save failed or was cancelled.
void SaveArrayAsFile(TAPLGeneralEditWin& editor, std::function<void()> done = {});
// Prints the array's plain text (made by the engine) with the window's
// title as the header, or the text view as it stands for a character
// array; `done` runs when printed or refused.
void PrintArray(TAPLGeneralEditWin& editor, std::function<void()> done = {});

}  // namespace kovawin
