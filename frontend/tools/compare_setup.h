// The compare setup dialog ("Compare Setup"): where a comparison starts.
// One modeless dialog for the whole program, shown for the task of the
// window that asked for it.  The pages compare two functions (operators,
// class methods) or two text variables of the task's workspace, or two
// text files on disk, in the compare window; the first side is the source,
// the second the destination.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kovawin {

class APLTask;
class TAPLCompareWin;

inline constexpr const char* COMPARE_SETUP_TITLE = "Compare Setup";
inline constexpr const char* COMPARE_RESULT_TITLE = "Compare Result";
inline constexpr const char* BINARY_FILES_MATCH = "Binary files match";
inline constexpr const char* BINARY_FILES_DIFFER = "Binary files are different";
inline constexpr const char* FILE_OPEN_FAILED = "Could not open file %1\r\n\r\n%2";
inline constexpr const char* FILE_READ_FAILED = "Could not read file %1\r\n\r\n%2";
inline constexpr const char* FILE_WRITE_FAILED = "Error during write to file %1\r\n\r\n%2";
// The page numbers of the dialog.
enum ComparePage : int { PAGE_FUNCTIONS = 0, PAGE_TEXT_VARIABLES = 1, PAGE_TEXT_FILES = 2 };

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

class TAPLCompareSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAPLCompareSetupDialog(QWidget* owner = nullptr);

    // Shows the dialog for the task; a task other than the last one's
    // empties the item fields (the file fields keep their text).
    void ShowForShell(APLTask* task);
    void UpdateCompareButton();
    // Starts the comparison of the active page.
    void OKBtnClick();
    APLTask* Task() const { return task_; }

    QTabWidget* PageControl1;
    QLineEdit* EditSourceFunction;
    QLineEdit* EditDestinationFunction;
    QLineEdit* EditSourceVariable;
    QLineEdit* EditDestinationVariable;
    QLineEdit* EditSourceFile;
    QLineEdit* EditDestinationFile;
    QGroupBox* GroupBoxOptions;
    QCheckBox* CaseSensitive;
    QCheckBox* IgnoreExtraSpace;
    QComboBox* Granularity;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void PageChanged(int page);
    void ChooseTextFile(QLineEdit* field);

    APLTask* task_ = nullptr;
    APLTask* lastTask_ = nullptr;
};

// The program's one setup dialog, made on first use.
TAPLCompareSetupDialog* CompareSetupDialog();

}  // namespace kovawin
