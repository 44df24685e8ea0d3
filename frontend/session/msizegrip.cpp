// The size grip (see msizegrip.h).
#include "frontend/session/msizegrip.h"

#include <QEvent>

namespace kovawin {

MSizeGrip::MSizeGrip(QWidget* parent) : QSizeGrip(parent) {
    setFixedSize(SIZE_GRIP_SIDE, SIZE_GRIP_SIDE);
    setCursor(Qt::SizeFDiagCursor);
    // The filter is how the grip hears of the parent's resizes, so a parent is required here.
    parent->installEventFilter(this);
    KeepToCorner();
    raise();
}

void MSizeGrip::KeepToCorner() {
    // With a parent of 400 by 300, the grip of side 16 goes to (384, 284).
    if (QWidget* p = parentWidget()) move(p->width() - width(), p->height() - height());
}

bool MSizeGrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        KeepToCorner();
        raise();
    }
    return QSizeGrip::eventFilter(watched, event);
}

}  // namespace kovawin
