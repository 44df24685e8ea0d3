// TAPLProfilerSetupDlg: the dialog that turns performance profiling on for
// the next function run in the session and chooses the sampling clock.
// Clocks the engine does not have (factor 0) cannot be chosen.  OK
// discards any profile the engine holds and starts profiling; the profile
// is shown when the run ends.
#pragma once

#include <array>
#include <functional>

#include "common/apl_task.h"
#include "frontend/app/apl_std_dialog.h"

class QLabel;
class QRadioButton;

namespace kovawin {

class APLTask;

class TAPLProfilerSetupDlg : public TAPLStdDialog {
    Q_OBJECT
public:
    TAPLProfilerSetupDlg(QWidget* owner, const ProfileTotals& totals);

    // The clock of the first checked button; the elapsed-time clock when
    // none of the others is checked.
    int ChosenClock() const;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QRadioButton* RadioProcessCPUCycles;
    QRadioButton* RadioThreadCPUCycles;
    QRadioButton* RadioProcessTime;
    QRadioButton* RadioThreadTime;
    QRadioButton* RadioElapsedTime;

private:
    std::array<QRadioButton*, PROFILE_CLOCK_COUNT> radios_{};
};

// The session's profile command: the worker reads the clocks, the dialog
// is shown, and on OK the worker stops profiling (discarding the profile)
// and starts it with the chosen clock; `started` then hears the
// interpreter's profiler status, on the GUI thread (the requests are the
// profiler controller's).
void ProfileSetupLater(APLTask& task, QWidget* owner, std::function<void(int status)> started = {});

}  // namespace kovawin
