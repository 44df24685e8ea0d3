/*
 * Builds the clock choice and runs the exchange around it. The clock's number ties the parts
 * together: it indexes the captions, the totals and the buttons, and is what ChosenClock hands to
 * StartProfiling. ProfileSetupLater returns at once; the dialog opens when the worker's totals
 * arrive on the GUI thread.
 */
#include "frontend/tools/profilersetupdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "frontend/tools/profiler_controller.h"

namespace kovawin {

namespace {

constexpr int ICON_SIZE = 41;
// In the order of the clock numbers, since the constructor pairs caption, factor and button by
// index.
constexpr const char* CAPTIONS[PROFILE_CLOCK_COUNT] = {
    "CPU cycles used by Kova application", "CPU cycles used by APL task", "Processor time used by Kova application",
    "Processor time used by APL task", "Elapsed time"};

}  // namespace

TAPLProfilerSetupDlg::TAPLProfilerSetupDlg(QWidget* owner, const ProfileTotals& totals) : TAPLStdDialog(owner) {
    setWindowTitle("Performance Profiling");
    setMinimumSize(320, 100);
    auto* layout = new QVBoxLayout(ContentFrame);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(ContentFrame);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(ICON_SIZE, ICON_SIZE));
    Label1 = new QLabel("Enable Perfomance Profiling?", ContentFrame);
    top->addWidget(icon);
    top->addWidget(Label1, 1);
    layout->addLayout(top);
    Label2 = new QLabel("To obtain a profile, select OK and then run a function in the APL Session window. The "
                        "profile will be displayed when the function ends. ",
                        ContentFrame);
    Label2->setWordWrap(true);
    layout->addWidget(Label2);
    Label3 = new QLabel("Sampling method:", ContentFrame);
    layout->addWidget(Label3);
    for (int clock = 0; clock < PROFILE_CLOCK_COUNT; ++clock) {
        radios_[size_t(clock)] = new QRadioButton(CAPTIONS[clock], ContentFrame);
        radios_[size_t(clock)]->setEnabled(totals.pairs[size_t(clock)].ns_per_unit != 0);
        // The buttons share one parent, so Qt makes them exclusive and checking one clears the
        // others.
        radios_[size_t(clock)]->setChecked(clock == totals.selected_clock);
        layout->addWidget(radios_[size_t(clock)]);
    }
    // Second names for the same buttons; the array stays the one that ChosenClock reads.
    RadioProcessCPUCycles = radios_[0];
    RadioThreadCPUCycles = radios_[1];
    RadioProcessTime = radios_[2];
    RadioThreadTime = radios_[3];
    RadioElapsedTime = radios_[4];
}

int TAPLProfilerSetupDlg::ChosenClock() const {
    // The loop stops before the last clock, which is the fallback: with five clocks it tests 0 to
    // 3 and otherwise returns 4.
    for (int clock = 0; clock < PROFILE_CLOCK_COUNT - 1; ++clock)
        if (radios_[size_t(clock)]->isChecked()) return clock;
    return PROFILE_CLOCK_COUNT - 1;
}

void ProfileSetupLater(APLTask& task, QWidget* owner, std::function<void(int status)> started) {
    APLTask* t = &task;
    QPointer<QWidget> window(owner);
    ReadProfileTotals(task, owner, [t, window, started](const ProfileTotals& totals) {
        TAPLProfilerSetupDlg dialog(window, totals);
        // After a cancel nothing is sent to the task, so a profile it holds stays, and the
        // callback is not called.
        if (dialog.exec() != QDialog::Accepted) return;
        StartProfiling(*t, dialog.ChosenClock(), window, started);
    });
}

}  // namespace kovawin
