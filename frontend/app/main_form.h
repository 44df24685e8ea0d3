// TMainForm: the program's splash window and its start-up.  `FormCreate`
// reads the preferences and the command line, chooses the first task's
// interpreter and starts the task's worker, which binds it; the session
// window opens, with the splash in front of it for three seconds, once the
// worker has its workspace size.  The form also lends its hidden labels'
// fonts as the program's APL fonts.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QTimer;

namespace kovawin {

class APLTaskRemote;
class TAPLConnectDlg;

// Thrown by CreateTaskByPreferences when the user cancels the connect
// dialog.
struct ConnectCancelled {};

// A new task by the preferences or the connect dialog (see main_form.cpp).
APLTaskRemote* CreateTaskByPreferences(TAPLConnectDlg* connect_dialog, bool& start_engine);

// Set by "-nowb" (cleared by a later "-wb"): text windows keep the
// control's own word breaks.
extern bool NoCustomWordBreak;

// The face of the program's APL fonts (it covers every APL character).
inline constexpr const char* APL_FONT_FAMILY = "DejaVu Sans Mono";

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
    // before it runs (a bad command line, a cancelled choice, no
    // in-process task); nothing when the first task is running: its worker
    // connects to the engine and asks for the workspace size, and the
    // splash and the session window are shown when the answer comes back
    // (or `startFailed` says the program is to end with status 1: no
    // engine could be reached, the workspace is too small or the engine
    // gave no answer).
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

signals:
    // The start failed after FormCreate returned (the first task's answer
    // came back unusable): the program is to end with `exitCode`.
    void startFailed(int exitCode);

public slots:
    void TimerTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FirstTaskFailed();
    bool OpenFirstSession(std::optional<int64_t> workspace_kb);

    APLTaskRemote* first_task_ = nullptr;
    // The first task's worker is to start the local engine before it
    // connects.
    bool start_engine_ = false;
    TAPLConnectDlg* connect_dialog_ = nullptr;
};

// The program's main form, once made.
extern TMainForm* MainForm;

}  // namespace kovawin
