// TAPLEditDialog ("Edit Select"): pick existing functions and operators,
// variables or classes of the workspace from a list, or type names, and
// open an editor on each.  The list is read by the task's worker and
// filled when the answer comes; the editors open the same way.
#pragma once

#include <QStringList>

#include "frontend/app/apl_std_dialog.h"
#include "frontend/session/editor_controller.h"

class QLabel;
class QLineEdit;
class QListView;
class QRadioButton;
class QStringListModel;
class APLShell;

namespace kovawin {

inline constexpr const char* EDIT_DIALOG_TITLE = "Edit Select";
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

    // The names of the kind chosen, in workspace order.
    QStringListModel* Names;
    QListView* lb_names;
    QRadioButton* rb_function;
    QRadioButton* rb_variable;
    QRadioButton* rb_class;
    QLineEdit* ed_name;
    QLabel* Label1;
    QLabel* Label2;

    int listKind = LIST_FUNCTIONS;
    APLShell* shell;
    EditorController* Controller;
    bool updating = false;

private:
    void ChooseKind(int kind);
    // The names chosen in the list make the typed text.
    void lb_namesClick();
    // Typing a name drops the list's choice.
    void ed_nameChange();
    void SetNames(const QStringList& names);

    // Counts the lists asked for, so that an older answer is dropped.
    int serial = 0;
    bool listArrived = false;
};

}  // namespace kovawin
