// The "Timer" class (class 15): raises "onTimer" every interval while it is
// enabled and opened.  The tick runs on the GUI thread and only queues the
// event in the System object's ring, which the task's worker hands to the
// interpreter; nothing here waits on the engine.
#pragma once

#include <memory>

#include "frontend/guisys/qwi.h"

class QTimer;

inline constexpr int CLASS_TIMER = 15;
inline constexpr int TIMER_DEFAULT_INTERVAL_MS = 1000;

class QwiTimer : public QwiObj {
public:
    QwiTimer(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiTimer() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void HookEvent(int eventId) override;
    void Open() override;
    void Close(bool now) override;

    // One tick: "onTimer" with four zero arguments while opened.
    void ControlTimer();

    // The clock; running only while enabled, opened and given a positive
    // interval.
    std::unique_ptr<QTimer> timer;
    bool enabled = true;

private:
    void Restart();

    bool hooked_ = false;
};
