// TMainForm: the program's splash window and its start-up.  `FormCreate`
// reads the preferences and the command line, chooses and binds the first
// task's interpreter, opens its session and shows the splash in front of
// it for three seconds, and starts the task's worker.  The form also lends its hidden labels' fonts as the
// program's APL fonts.
#pragma once

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTimer;

namespace kovawin {

class APLTaskRemote;
class TAPLConnectDlg;

// Set by "-nowb" (cleared by a later "-wb"): text windows keep the
// control's own word breaks.
extern bool NoCustomWordBreak;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    QLabel* DummyAPLDialogFont;
    QLabel* DummyAPLTextFont;
    QTimer* Timer;
    QLabel* DummyAPLStatusFont;
    QLabel* DummyAPLWinTitleFont;
    QLabel* LogoImage;
    QLabel* TitleLabel;
    QLabel* SplashLineLabel;
    QLabel* GlyphsLabel;

    // The start-up.  Returns the exit code when the program is to end
    // before it runs (a bad command line, a cancelled choice, no task);
    // nothing when the first task is running and the splash is shown.
    std::optional<int> FormCreate(const std::vector<std::string>& arguments);

    // The first task, once FormCreate made it.
    APLTaskRemote* FirstTask() const { return first_task_; }
    TAPLConnectDlg* ConnectDialog() const { return connect_dialog_; }

    QFont GetDialogFont() const;
    QFont GetStatusFont() const;
    QFont GetWinTitleFont() const;
    // The text font at the size of the preference `text_font_size`.
    QFont GetTextFont();

    // Shows the splash in front of the other windows.
    void ShowSplash();

public slots:
    void TimerTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    APLTaskRemote* CreateFirstTask();
    bool SetSessionWorkspaceSize();

    APLTaskRemote* first_task_ = nullptr;
    TAPLConnectDlg* connect_dialog_ = nullptr;
};

// The program's main form, once made.
extern TMainForm* MainForm;

}  // namespace kovawin
