// The compare setup dialog ("Compare Setup"): where a comparison starts.
// One modeless dialog for the whole program, shown for the task of the
// window that asked for it.  The pages compare two functions (operators,
// class methods) or two text variables of the task's workspace, or two
// text files on disk, in the compare window; two classes of the workspace,
// or a workspace on disk with the task's own, in the compare result
// window.  The first side is the source, the second the destination.
// The dialog holds the fields; its controller runs the comparison from
// what they say and opens the windows.
#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>

#include "frontend/tools/compare_setup_controller.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kovawin {

class APLTask;
class TAPLCompareChooser;
class TAPLCompareWin;

inline constexpr const char* COMPARE_SETUP_TITLE = "Compare Setup";
inline constexpr const char* COMPARE_RESULT_TITLE = "Compare Result";
inline constexpr const char* BINARY_FILES_MATCH = "Binary files match";
inline constexpr const char* BINARY_FILES_DIFFER = "Binary files are different";
inline constexpr const char* FILE_OPEN_FAILED = "Could not open file %1\r\n\r\n%2";
inline constexpr const char* FILE_READ_FAILED = "Could not read file %1\r\n\r\n%2";
inline constexpr const char* FILE_WRITE_FAILED = "Error during write to file %1\r\n\r\n%2";
inline constexpr const char* ITEM_LIST_BUSY = "Error getting item list - function executing";

// A file read whole: 0, or 68 after a failure it reported in a box.
int ReadFileForCompare(QWidget* owner, const QString& name, QByteArray& bytes);
// Writes the text with each of its line breaks (CR, LF or CR LF) as the
// given line end: 0, or 68 after a failure it reported.
int WriteTextToFile(QWidget* owner, const QString& name, const QString& text, const QString& lineEnd);
// Whether the bytes hold a control character other than TAB, CR and LF
// (bytes from 128 up are text).
bool HoldsBinaryByte(const QByteArray& bytes);
// Reads both files; binary files are compared byte for byte with a box
// saying whether they match (68, so that the window is released); text
// files are loaded, compared and shown (0).
int CompareTextFiles(TAPLCompareWin* window, const QString& source, const QString& destination);

// Fills compare_windows with the compare window's and the result
// window's routines and the session title.
void InstallCompareWindows();

class TAPLCompareSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLCompareSetupDialog(QWidget* owner = nullptr);

    // Shows the dialog for the task; a task other than the last one's
    // empties the item fields (the file fields keep their text).
    void ShowForShell(APLTask* task);
    // The session of `closed` has ended: the dialog serves `next` instead
    // (its item fields emptied), or hides without one.
    void SessionClosed(APLTask& closed, APLTask* next);
    void UpdateCompareButton();
    // The destination workspace's label: the title of the task's session.
    void UpdateTitle();
    // Starts the comparison of the active page (CompareSetupController::
    // Start); `done` gets its result on the GUI thread (a window made for
    // a failed start is gone by then).
    void OKBtnClick();
    void Start(std::function<void(int)> done);
    // What the fields of the active page say.
    CompareRequest Request() const;
    // Fills the field from the chooser of the kind (0 functions, 1 text
    // variables, 2 classes), shown modally.
    void ChooseAPLItemClick(QLineEdit* field, int kind);
    // Files dropped on a file or workspace field: the first one's name.
    void FilesDropped(QLineEdit* field, const QList<QUrl>& files);
    CompareSetupController* Controller() const { return controller_; }

    QTabWidget* PageControl1;
    QLineEdit* EditSourceFunction;
    QLineEdit* EditDestinationFunction;
    QLineEdit* EditSourceVariable;
    QLineEdit* EditDestinationVariable;
    QLineEdit* EditSourceClass;
    QLineEdit* EditDestinationClass;
    QLineEdit* EditSourceWorkspace;
    QLabel* LabelCurrentWorkspace;
    QCheckBox* OnlyListDifferencesClass;
    QCheckBox* RequireExactMatchClass;
    QCheckBox* OnlyListDifferencesWorkspace;
    QCheckBox* RequireExactMatchWorkspace;
    TAPLCompareChooser* Chooser;
    QLineEdit* EditSourceFile;
    QLineEdit* EditDestinationFile;
    QGroupBox* GroupBoxOptions;
    QCheckBox* CaseSensitive;
    QCheckBox* IgnoreExtraSpace;
    QComboBox* Granularity;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    void PageChanged(int page);
    void ClearItemFields();
    void ChooseTextFile(QLineEdit* field);
    void ChooseWorkspace();
    CompareSetupController* controller_;
};

// The program's one setup dialog, made on first use.
TAPLCompareSetupDialog* CompareSetupDialog();
// The dialog when it has been made, else null.
TAPLCompareSetupDialog* ExistingCompareSetupDialog();

}  // namespace kovawin
