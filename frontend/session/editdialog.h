// TAPLEditDialog ("Edit Select"): pick existing functions and operators,
// variables or classes of the workspace from a list, or type names, and
// open an editor on each.  The list is read by the task's worker and
// filled when the answer comes; the editors open the same way.
#pragma once

#include <QStringList>

#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class APLShell;

namespace kovawin {

inline constexpr const char* EDIT_DIALOG_TITLE = "Edit Select";
// A listed or typed name is cut to this many characters.
inline constexpr int EDIT_DIALOG_NAME_LIMIT = 100;
// Kinds of name listed: the interpreter's name-list kinds.
enum NameListKind : int { LIST_FUNCTIONS = 0, LIST_VARIABLES = 1, LIST_CLASSES = 2 };

// The names of one row block of the interpreter's name list: each row's
// characters up to its first blank, at most 100.
QStringList NamesOfBlock(const std::string& block, int rows, int width);

class TAPLEditDialog : public TAPLStdDialog {
    Q_OBJECT
public:
    explicit TAPLEditDialog(QWidget* owner, APLShell* shellOfOwner);

    // Refills the list for `listKind` (when the worker's answer comes).
    void FillNameList();
    // Opens an editor on each name typed or chosen, then closes with OK.
    void OKBtnClick();
    // Whether the last list asked for has arrived.
    bool ListArrived() const { return listArrived; }

    QListWidget* lb_names;
    QRadioButton* rb_function;
    QRadioButton* rb_variable;
    QLineEdit* ed_name;
    QLabel* Label1;
    QLabel* Label2;
    QRadioButton* rb_class;

    int listKind = LIST_FUNCTIONS;
    APLShell* shell;
    bool updating = false;

private:
    void ChooseKind(int kind);
    void lb_namesClick();
    void ed_nameChange();
    void SetNames(const QStringList& names);

    // Counts the lists asked for, so that an older answer is dropped.
    int serial = 0;
    bool listArrived = false;
};

}  // namespace kovawin
