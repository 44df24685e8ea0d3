// The painter canvas: drawing calls painted through a QPainter (on a
// widget in its paint event, on an image, on a printer).  Without a
// painter it paints nothing but still measures text and moves its pen, so
// that commands run between paint events keep their results.
#pragma once

#include <QPainter>

#include "frontend/graphics/draw_canvas.h"

namespace kovawin {

// The Qt colour of a Windows colour value.
QColor QColorOf(DrawColour colour);

class MPainterCanvas : public DrawCanvas {
public:
    explicit MPainterCanvas(QPainter* painter = nullptr) { SetPainter(painter); }
    void SetPainter(QPainter* painter);
    QPainter* Painter() const { return painter_; }

    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void FillRect(const DeviceRect& r) override;
    void FrameRect(const DeviceRect& r) override;
    void LineTo(int x, int y) override;
    void Polygon(const QPoint* points, int last) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) override;
    void TextOutAngle(int x, int y, const std::string& text, int angle) override;
    void Draw(int x, int y, const QImage& image) override;
    void StretchDraw(const DeviceRect& r, const QImage& image) override;
    void CopyRect(const DeviceRect& destination, const QImage& image, const DeviceRect& source) override;

private:
    // Gives the painter this canvas's pen and brush; false without one.
    bool Prepare();
    void ArcPath(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    QPainter* painter_;
    // The pen and brush last given to the painter, so that a run of
    // figures in one state sets them once.
    bool prepared_ = false;
    DrawPen painter_pen_;
    DrawBrush painter_brush_;
};

}  // namespace kovawin
