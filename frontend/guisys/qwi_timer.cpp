// The Timer class (see qwi_timer.h).
#include "frontend/guisys/qwi_timer.h"

#include <QTimer>

#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

}  // namespace

void QwiTimer::DescribeClass(PropertyFlags& flags) {
    QwiObj::DescribeClass(flags);
    flags.MarkNamed({"enabled", "interval"}, {"onTimer"});
}

QwiTimer::QwiTimer(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object), timer(std::make_unique<QTimer>()) {
    classId = CLASS_TIMER;
    name = object_name;
    timer->setInterval(TIMER_DEFAULT_INTERVAL_MS);
}

QwiTimer::~QwiTimer() = default;

void QwiTimer::Restart() {
    if (enabled && opened && timer->interval() > 0) timer->start();
    else timer->stop();
}

void QwiTimer::Open() {
    QwiObj::Open();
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
    if (hooked_) return;
    hooked_ = true;
    QObject::connect(timer.get(), &QTimer::timeout, [this] { ControlTimer(); });
}

void QwiTimer::ControlTimer() {
    if (opened) FireEvent(EVENT_TIMER);
}

int QwiTimer::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_ENABLED: return MakeBooleanScalar(area, enabled);
        case MEMBER_INTERVAL: return MakeIntegerScalar(area, timer->interval());
        default: return QwiObj::GetProperty(member, area, size);
    }
}

int QwiTimer::SetProperty(int member, const uint8_t* value) {
    if ((member == MEMBER_ENABLED || member == MEMBER_INTERVAL) && !value) return DOMAIN;
    switch (member) {
        case MEMBER_ENABLED: {
            int32_t on = 0;
            if (int rc = GetArrayBoolean(value, &on)) return rc;
            enabled = on != 0;
            Restart();
            return OK;
        }
        case MEMBER_INTERVAL: {
            int32_t milliseconds = 0;
            if (int rc = GetArraySingleInteger(value, &milliseconds)) return rc;
            if (milliseconds < 0) return DOMAIN;
            timer->setInterval(milliseconds);
            Restart();
            return OK;
        }
        default: return QwiObj::SetProperty(member, value);
    }
}
