// A widget that shows a drawing list: the surface the GUI system's
// drawable windows use.  Commands given to `Draw` run against the list at
// once and the widget repaints from the list; the paint event replays it
// while autodraw is on, and a resize re-maps a user window.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "frontend/graphics/draw_list.h"

namespace kovawin {

class DrawWidget : public QWidget, public DrawOwner {
public:
    explicit DrawWidget(QWidget* parent = nullptr);
    // A drawing surface laid over `client`'s whole area, showing what lies
    // beneath it and letting the mouse through; the caller keeps it the
    // client's size.
    static DrawWidget* Overlay(QWidget* client);

    // Runs a 'draw' call's value; its answer, if any, in `TakeResult`.
    int Draw(const std::vector<uint8_t>& command);
    std::vector<uint8_t> TakeResult() { return draw_.TakeResult(); }
    QwiDraw& List() { return draw_; }
    void SetAutoDraw(bool on);

    QSize ClientSize() const override { return size(); }
    bool AutoDraw() const override { return autodraw_; }
    void Repaint() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MPainterCanvas canvas_;
    QwiDraw draw_;
    bool autodraw_ = true;
};

}  // namespace kovawin
