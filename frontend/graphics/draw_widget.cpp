// Painting a drawing list on a widget.
#include "frontend/graphics/draw_widget.h"

#include <QPainter>
#include <QResizeEvent>

namespace kovawin {

// Joins a Qt widget to a drawing list. A command runs first and then a repaint is scheduled, so
// painting happens later, from the list. The paint event lends its painter to the canvas just for
// the replay.
DrawWidget::DrawWidget(QWidget* parent) : QWidget(parent), draw_(*this, &canvas_) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

DrawWidget* DrawWidget::Overlay(QWidget* client) {
    auto* overlay = new DrawWidget(client);
    overlay->setAutoFillBackground(false);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setGeometry(client->rect());
    overlay->raise();
    overlay->show();
    return overlay;
}

int DrawWidget::Draw(const std::vector<uint8_t>& command) {
    int rc = draw_.Execute(command);
    update();
    return rc;
}

void DrawWidget::SetAutoDraw(bool on) {
    autodraw_ = on;
    update();
}

void DrawWidget::paintEvent(QPaintEvent*) {
    if (!autodraw_) return;
    QPainter painter(this);
    // The painter lives only as long as this event, so the canvas must drop it before the function
    // returns.
    canvas_.SetPainter(&painter);
    draw_.Replay();
    canvas_.SetPainter(nullptr);
}

void DrawWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (draw_.WindowFollowsResize()) {
        draw_.UpdateWindowMapping();
        update();
    }
}

}  // namespace kovawin
