// TAPLDisplayDlg: the modal "Display Selector".  It lists the workspace's
// variables (the task's worker walks the names and asks each one's class)
// and opens a display window for each name selected, each 16 pixels lower
// and further right than the one before.
#pragma once

#include <QStringList>

#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QListWidget;
class APLShell;

namespace kovawin {

inline constexpr const char* DISPLAY_SELECTOR_TITLE = "Display Selector";
inline constexpr const char* DISPLAY_SELECTOR_PROMPT = "Select one or more variables to display:";

class TAPLDisplayDlg : public TAPLStdDialog {
    Q_OBJECT

public:
    TAPLDisplayDlg(QWidget* owner, APLShell* shell);

    QLabel* Label1;
    QListWidget* ListBox1;

    // OK is enabled exactly when a line is selected.
    void ListBox1Click();
    void ListBox1DblClick();
    // Opens a window per selected line, then closes the dialog with OK.
    void OKBtnClick();
    // The names the worker found (sorted here); the list is filled once.
    void SetNames(const QStringList& names);
    bool NamesArrived() const { return namesArrived_; }

private:
    APLShell* shell_;
    bool namesArrived_ = false;
};

}  // namespace kovawin
