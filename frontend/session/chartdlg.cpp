// The chart selector dialog and charting a variable by name (see chartdlg.h).
#include "frontend/session/chartdlg.h"

#include <QPointer>
#include <optional>

#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/chartwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

// Charts a variable known only by its name. `ChartVariable` asks for the value through the shell
// controller and finishes in a callback, where it creates the window and reports through `done`
// whether a chart opened. `ChartSelectedVariable` tries the selected text first and falls back to
// the selector dialog, which calls `ChartVariable` for the names chosen there.
constexpr const char* CANNOT_CHART = "Cannot chart variable";
constexpr size_t VARIABLE_NAME_CUT = 100;

const VariableSelectorKind CHART_SELECTOR = {"Chart Selector", "Select one or more variables to chart:", "APLChartDlg",
                                             CHOOSE_CHARTABLE};

}  // namespace

TAPLChartDlg::TAPLChartDlg(QWidget* owner, APLShell* shell)
    : TAPLVariableSelectDlg(owner, shell, CHART_SELECTOR,
                            [](APLShell* s, const QString& name, const QRect& frame, std::function<void(bool)> done) {
                                ChartVariable(s, HostOfUnicode(name), frame, std::move(done));
                            }) {}

void ChartVariable(APLShell* shell, const std::string& name, const QRect& frame, std::function<void(bool)> done) {
    // Keeps the part before the first blank, at most 100 characters: "SALES 2" becomes "SALES". A
    // leading blank leaves nothing, and the request fails below.
    std::string cut = name.substr(0, name.find(' ')).substr(0, VARIABLE_NAME_CUT);
    ShellController controller(shell);
    if (cut.empty() || !controller.HasTask()) {
        done(false);
        return;
    }
    controller.AskChartValue(cut, [shell, cut, frame, done](const std::optional<ArrayCopy>& value, int io) {
        bool opened = false;
        // The shell may have ended meanwhile.
        for (APLShell* s = ShellList; s && !opened; s = s->next) {
            // The captured pointer is only compared with the live shells, not followed, so a shell
            // that has ended simply matches nothing.
            if (s != shell || !s->sessionWindow || !value || value->empty()) continue;
            auto* window = new (std::nothrow) TAPLChart(s->sessionWindow);
            if (!window) {
                FatalError(CANNOT_CHART, FATAL_CONTINUE);
                break;
            }
            // Must be set before `SetChartData`, which adds the window to this shell. That happens
            // only once the chart is built, so a failed window can be deleted directly.
            window->shell = s;
            if (frame.isValid()) window->SetFrameGeometry(frame);
            if (window->SetChartData(value->data(), nullptr, cut, io) == 0) opened = true;
            else delete window;
        }
        done(opened);
    });
}

void ChartSelectedVariable(TAPLShellText& window) {
    APLShell* shell = window.shell;
    QString selected = window.Contents->GetSelText().trimmed();
    QPointer<TAPLShellText> owner(&window);
    auto open_dialog = [owner, shell] {
        // This can run long after the menu command, when the value has been refused, and the text
        // window may be closed by then.
        if (!owner) return;
        TAPLChartDlg dialog(owner, shell);
        dialog.exec();
    };
    // Text with a blank or a line break inside is not a single name, so no value is asked for.
    if (selected.isEmpty() || selected.contains(' ') || selected.contains('\n')) {
        open_dialog();
        return;
    }
    ChartVariable(shell, HostOfUnicode(selected), QRect(), [open_dialog](bool opened) {
        if (!opened) open_dialog();
    });
}

}  // namespace kovawin
