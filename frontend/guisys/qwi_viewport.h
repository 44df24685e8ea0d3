// The mouse on a scrolled control (a list, an edit field): its events
// reach the control's viewport, not the control.  `ViewportMouse` watches
// the viewport and hands its mouse events to the object as events of the
// control, at the control's coordinates.
#pragma once

#include <QMouseEvent>
#include <QWidget>

#include "frontend/guisys/qwi_visbase.h"

class ViewportMouse {
public:
    ViewportMouse(QwiVisbase* object, QWidget* viewport)
        : viewport_(viewport), watcher_(new QwiWatcher(object, viewport)) {
        viewport->installEventFilter(watcher_);
        viewport->setMouseTracking(true);
    }
    // Before the object lets go of its control.
    void Release() { viewport_->removeEventFilter(watcher_); }
    // The object's handling of a mouse event of the viewport; false for
    // every other event.
    bool Forward(QwiVisbase& object, QObject* watched, QEvent* event) const {
        if (watched != viewport_) return false;
        return ForwardMouse(object, viewport_, event);
    }
    // A mouse event of `from`, a widget inside the object's control, handed
    // to the object at the control's coordinates; false for other events.
    static bool ForwardMouse(QwiVisbase& object, QWidget* from, QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                QPointF at = from->mapTo(object.control, e->position().toPoint());
                QMouseEvent moved(e->type(), at, e->scenePosition(), e->globalPosition(), e->button(), e->buttons(),
                                  e->modifiers());
                return object.WidgetEvent(object.control, &moved);
            }
            default: return false;
        }
    }

private:
    QWidget* viewport_;
    QwiWatcher* watcher_;
};
