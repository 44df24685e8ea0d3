// "Splitter" (class 38): a bar against one edge of its parent that the user
// drags to resize the aligned control beside it.  It sits where its "align"
// puts it (the left edge at creation, 3 pixels wide) and resizes the
// visible control with the same alignment whose edge touches it.  A drag
// keeps that control at least "limit" wide (or high) and leaves at least
// as much to the rest of the parent; when the drag ends with the control
// resized the splitter raises "onChange".
#pragma once

#include <QFrame>

#include <functional>

#include "frontend/guisys/qwi_visbase.h"

inline constexpr int CLASS_SPLITTER = 38;
inline constexpr int SPLITTER_WIDTH = 3;
inline constexpr int SPLITTER_MINIMUM_PIXELS = 30;

namespace kovawin {

// The bar itself: reports a drag by the distance moved from the press.
class SplitterBar : public QFrame {
public:
    explicit SplitterBar(QWidget* parent);

    std::function<void()> pressed;
    std::function<void(QPoint moved)> dragged;
    std::function<void()> released;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint start_;
    bool dragging_ = false;
};

}  // namespace kovawin

class QwiSplitter : public QwiVisbase {
public:
    QwiSplitter(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Open() override;

    // Moves the splitter by `moved` pixels from where the drag began.
    void Drag(QPoint moved);

    // The smallest size in pixels the resized control may take.
    int minimumSize = SPLITTER_MINIMUM_PIXELS;
    int style = 0;

private:
    bool Horizontal() const;
    // The control the splitter resizes; null when none touches it.
    QwiVisbase* Neighbour() const;
    void StartDrag();
    void EndDrag();
    void LayOutParent();
    // "limit" and "colour" (the bar's colour is the second of the pair).
    int SetLimit(const uint8_t* value);
    int SetBarColour(const uint8_t* value);

    QwiVisbase* resized_ = nullptr;
    int startSize_ = 0;
    int maximumSize_ = 0;
    bool moved_ = false;
};
