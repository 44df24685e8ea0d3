// The common dialogs and the message box: "OpenFile" (40), "SaveFile"
// (41), "ChooseDir" (44), "ChooseFont" (45), "ChooseColor" (46) and
// "MsgBox" (39).  An object keeps the dialog's settings; its "show" method
// opens the dialog (Qt's own dialogs, not the desktop's) and answers 1 when
// the user confirmed and 0 when he cancelled, or for a message box the
// number of the button pressed; the choice is then read from the object.
//
// "show" does not run a nested event loop: the GUI thread opens the dialog
// modally and returns at once (the get answers DIALOG_SHOWN), and the
// task's worker then waits for the dialog to finish, an attention closing
// it as cancelled, before it runs the dialog's finishing routine on the GUI
// thread.  A set may open a dialog the same way (an Image's "load" with an
// empty name): it answers DIALOG_SHOWN and its finishing routine gives the
// set's result.  Dialogs are opened through one replaceable runner, so that
// tests answer them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/guisys/qwi.h"

class QDialog;

namespace kovawin {

inline constexpr int CLASS_MSGBOX = 39;
inline constexpr int CLASS_OPENFILE = 40;
inline constexpr int CLASS_SAVEFILE = 41;
inline constexpr int CLASS_CHOOSEDIR = 44;
inline constexpr int CLASS_CHOOSEFONT = 45;
inline constexpr int CLASS_CHOOSECOLOUR = 46;

// The answer of a get or set that has opened a dialog; never given to the
// engine.
inline constexpr int DIALOG_SHOWN = -2;
// The answer of a set that would need a dialog where none may be shown
// (inside a 'set' list or a creation list, whose later pairs could not
// wait for it).
inline constexpr int DIALOG_NOT_ALLOWED = 24;

// Takes the user's choice from a finished dialog, on the GUI thread: for a
// get the number it answers, for a set the set's result code.
using DialogFinish = std::function<int(QDialog& dialog, int result)>;

// Opens a dialog made by "show"; by default application-modal, without
// waiting.  The dialog's "finished" ends the wait.
using GuiDialogRunner = std::function<void(QDialog& dialog)>;
extern GuiDialogRunner RunGuiDialog;

bool IsDialogClass(int id);
QwiObj* ConstructDialogObject(int id, APLTask* task, const std::string& name, QwiObj* parent);

// On the worker, after a get or set answered DIALOG_SHOWN: waits for the
// dialog (closing it as cancelled when `interrupted` says so, then
// answering 120) and finishes it.  A get passes its area, which receives
// the answer as an integer scalar; a set passes none and is answered the
// finishing routine's code.
int AwaitShownDialog(QwiSystem* system, const std::function<bool()>& interrupted, uint8_t* area);
// On the GUI thread, once the dialog has finished: runs its finishing
// routine (0 when its object has gone) and answers as AwaitShownDialog.
int FinishShownDialog(QwiSystem* system, uint8_t* area);

// The Qt name filters ("desc (pat pat)") of a filter text of the form
// "desc|pat;pat|desc|pat".
QStringList NameFiltersOf(const QString& filter);

}  // namespace kovawin

// A dialog opened by a get or set, shared by the object that opened it and
// the waiting worker.
struct ShownDialog {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    int result = 0;
    QDialog* dialog = nullptr;
    // Empty once the object that opened the dialog has gone.
    kovawin::DialogFinish finish;
};

// What an object keeps of the dialog it opened.  Opening registers the
// dialog as the system's shown dialog for the worker to wait for; when the
// object goes first, the dialog closes as cancelled and the worker finds
// nothing to finish.
class OpenedDialog {
public:
    OpenedDialog() = default;
    OpenedDialog(const OpenedDialog&) = delete;
    OpenedDialog& operator=(const OpenedDialog&) = delete;
    ~OpenedDialog() { Forget(); }
    // Takes the dialog and opens it through the runner: DIALOG_SHOWN, or
    // DOMAIN ERROR (the dialog deleted) while another is shown.
    int Show(QwiSystem* system, QDialog* dialog, kovawin::DialogFinish finish);
    void Forget();

private:
    std::shared_ptr<ShownDialog> shown_;
};

class QwiCommonDialog : public QwiObj {
public:
    QwiCommonDialog(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    // The dialog for "show", made from the settings.
    virtual QDialog* MakeDialog() = 0;
    // Takes the user's choice from the finished dialog: the answer.
    virtual int Finish(QDialog& dialog, int result) = 0;

private:
    OpenedDialog opened_;
};

class QwiDlgFile : public QwiCommonDialog {
public:
    QwiDlgFile(kovawin::APLTask* task, const std::string& name, QwiObj* parent, bool save);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QDialog* MakeDialog() override;
    int Finish(QDialog& dialog, int result) override;

    bool save;
    QString caption;
    QString filter;
    int filterIndex = 1;
    QString defaultExtension;
    QString folder;
    QString fileName;
    QStringList files;
    int style = 0;
};

class QwiDlgDirectory : public QwiCommonDialog {
public:
    QwiDlgDirectory(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QDialog* MakeDialog() override;
    int Finish(QDialog& dialog, int result) override;

    QString caption;
    QString directory;
};

class QwiDlgFont : public QwiCommonDialog {
public:
    QwiDlgFont(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    ~QwiDlgFont() override;
    QWidget* FontWidget() const override { return fontHolder_; }
    QDialog* MakeDialog() override;
    int Finish(QDialog& dialog, int result) override;

    int style = 0;
    // Size limits in pixels; off when both are 0.
    int smallest = 0;
    int largest = 0;

private:
    QWidget* fontHolder_ = nullptr;
};

class QwiDlgColour : public QwiCommonDialog {
public:
    QwiDlgColour(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QDialog* MakeDialog() override;
    int Finish(QDialog& dialog, int result) override;

    int style = 0;
    // Custom colours as the entries "ColorA=0000ff" .. "ColorP=...".
    QStringList custom;
};

class QwiMsgBox : public QwiCommonDialog {
public:
    QwiMsgBox(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    QDialog* MakeDialog() override;
    int Finish(QDialog& dialog, int result) override;

    QString title;
    QString text;
    int buttons = 0;
    int icon = -1;
    int defaultButton = 1;
};
