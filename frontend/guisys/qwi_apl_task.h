// The "APL" class (50): an object through which APL code starts and drives
// another interpreter task of the front end, its child.  The child has its
// own engine task (reached as the parent's is, or the in-process
// interpreter), worker, shell, session window (hidden when it runs in the
// background) and System object.
//
// The object hands the child lines to execute, interrupts and signals it,
// reads its state and moves, shows or hides its session window.  The
// child's machinery reports back as events on the object, each with the
// child's task id first: onReady (it waits for input), onExecute (a line
// was handed to it, with the line), onError (it stopped on an error, with
// the error text) and onClose (its session ended by itself).  Code in the
// child raises onSignal on the object through its own System object's
// "signal".
//
// Everything here runs on the GUI thread; the child's worker reaches it
// through the task layer's child services (task.h), which run there.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/guisys/qwi.h"

namespace kovawin {
class APLTaskRemote;
}

inline constexpr int CLASS_APL_TASK = 50;

class QwiAPLTask : public QwiObj {
public:
    QwiAPLTask(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiAPLTask() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Close(bool now) override;

    // The child's reports (see the header comment).
    void ChildReady();
    void ChildLine(const std::string& line);
    void ChildError(const std::vector<uint8_t>& message);
    void ChildEnded();
    // The child's code signals its owner, with or without a value.
    int ChildSignal(const uint8_t* value);
    // The session window's bounds follow the object's, once it exists.
    void SessionOpened();

    double wsSize = 0;
    bool background = false;
    bool windowVisible = true;
    int windowTop = 0, windowLeft = 0, windowHeight = 0, windowWidth = 0;
    // Empty: the in-process interpreter.
    std::string host;
    int port = 0;
    kovawin::APLTaskRemote* childTask = nullptr;
    int taskId = 0;

private:
    int OpenChild();
    // Ends the child without telling this object of its end.
    void EndChild();
    QWidget* SessionWindow() const;
    int Status() const;
    int Execute(const uint8_t* value);
    int Signal(const uint8_t* value);
    void ShowWindow(bool on);
    // "where", "size" and "extent": the session window's bounds, read from
    // the window while it exists.
    int Bounds(int member, uint8_t* area, uint32_t size);
    int SetBounds(int member, const uint8_t* value);
    int Text(uint8_t* area, uint32_t size);
    int SetText(const uint8_t* value);
};

namespace kovawin {

// Connects the task layer's child services to the APL objects.
void InstallChildTaskServices();

}  // namespace kovawin
