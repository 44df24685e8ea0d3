// MSizeGrip: the size grip at the bottom right corner of a text window, a
// 16 by 16 square with the diagonal resize cursor that resizes its window
// when dragged.  It keeps to its parent's bottom right corner as the
// parent is resized.
#pragma once

#include <QSizeGrip>

namespace kovawin {

inline constexpr int SIZE_GRIP_SIDE = 16;

class MSizeGrip : public QSizeGrip {
    Q_OBJECT
public:
    explicit MSizeGrip(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepToCorner();
};

}  // namespace kovawin
