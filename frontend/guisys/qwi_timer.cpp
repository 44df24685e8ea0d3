// The Timer class (see qwi_timer.h).
#include "frontend/guisys/qwi_timer.h"

#include <QTimer>

#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

}  // namespace

// The clock is given its interval but not started; Restart starts it once the object is opened.
QwiTimer::QwiTimer(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object), timer(std::make_unique<QTimer>()) {
    classId = CLASS_TIMER;
    name = object_name;
    timer->setInterval(TIMER_DEFAULT_INTERVAL_MS);
}

QwiTimer::~QwiTimer() = default;

// All changes of the run conditions end here. Starting a running QTimer begins its interval anew,
// and a zero interval, which would make QTimer fire without pause, stops it instead.
void QwiTimer::Restart() {
    if (enabled && opened && timer->interval() > 0) timer->start();
    else timer->stop();
}

void QwiTimer::Open() {
    QwiObj::Open();
    // Restart reads `opened`, so it runs after the base class has handled the opening.
    Restart();
}

void QwiTimer::Close(bool now) {
    QwiObj::Close(now);
    Restart();
}

void QwiTimer::HookEvent(int eventId) {
    if (eventId != EVENT_TIMER) {
        QwiObj::HookEvent(eventId);
        return;
    }
    // Only the first hook connects the signal, since a second connection would raise the event
    // twice per tick.
    if (hooked_) return;
    hooked_ = true;
    // The timer is owned by this object and is destroyed with it, so the captured pointer cannot
    // be called later.
    QObject::connect(timer.get(), &QTimer::timeout, [this] { ControlTimer(); });
}

void QwiTimer::ControlTimer() {
    if (opened) FireEvent(EVENT_TIMER);
}

const QwiMemberTable& QwiTimer::Members() {
    using M = QwiTimer;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_ENABLED, MemberType::Boolean,
             BooleanGetter<M>([](M& t) { return t.enabled; }),
             BooleanSetter<M>([](M& t, bool on) {
                 t.enabled = on;
                 t.Restart();
             })},
            {MEMBER_INTERVAL, MemberType::Integer,
             IntegerGetter<M>([](M& t) { return t.timer->interval(); }),
             IntegerSetter<M>([](M& t, int32_t milliseconds) {
                 // Zero is accepted and stops the clock through Restart.
                 if (milliseconds < 0) return DOMAIN;
                 t.timer->setInterval(milliseconds);
                 t.Restart();
                 return OK;
             })},
        },
        {EVENT_TIMER});
    return table;
}
