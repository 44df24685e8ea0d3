// The display selector (see displaysel.h).
#include "frontend/session/displaysel.h"

#include "frontend/session/displaywin.h"

namespace kovawin {

namespace {

// Gives the variable selector its texts and its action, which opens a display window for a name
// and reduces DisplayVariable's numeric answer to success or failure.
const VariableSelectorKind DISPLAY_SELECTOR = {
    "Display Selector", "Select one or more variables to display:", "APLDisplayDlg", CHOOSE_DISPLAYABLE};

}  // namespace

TAPLDisplayDlg::TAPLDisplayDlg(QWidget* owner, APLShell* shell)
    : TAPLVariableSelectDlg(owner, shell, DISPLAY_SELECTOR,
                            [](APLShell* s, const QString& name, const QRect& frame, std::function<void(bool)> done) {
                                // Only code 0 counts as success, because it alone means a window
                                // opened.
                                DisplayVariable(s, name, frame, [done](int code) { done(code == 0); });
                            }) {}

}  // namespace kovawin
