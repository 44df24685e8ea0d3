// The canvas wrapper: the one facade through which drawing code draws.  It
// holds up to two targets, a painting canvas (screen, image, printer) and
// an SVG canvas, and forwards every drawing call to each target it has.
// The pen, brush and font are the wrapper's and every target draws with
// them, so the SVG output has the same pen as the screen.
#pragma once

#include <string>

#include "frontend/graphics/draw_canvas.h"
#include "frontend/graphics/svg_canvas.h"

namespace kovawin {

class MCanvasWrapper {
public:
    MCanvasWrapper(DrawCanvas* canvas, MSVGCanvas* svg) { SetCanvases(canvas, svg); }

    DrawPen pen;
    DrawBrush brush;
    DrawFont font;

    void SetCanvases(DrawCanvas* canvas, MSVGCanvas* svg);
    void GetCanvases(DrawCanvas*& canvas, MSVGCanvas*& svg) const {
        canvas = canvas_;
        svg = svg_;
    }
    bool HasTarget() const { return canvas_ || svg_; }

    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Ellipse(int x1, int y1, int x2, int y2);
    void FillRect(const DeviceRect& r);
    void FrameRect(const DeviceRect& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polygon(const QPoint* points, int last);
    void Rectangle(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height);
    void TextOut(int x, int y, const std::string& text);
    // Text rotated by the angle (tenths of a degree); the font is left as it was.
    void TextOutAngle(int x, int y, const std::string& text, int angle);
    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const DeviceRect& r, const QImage& image);
    void CopyRect(const DeviceRect& destination, const QImage& image, const DeviceRect& source);

    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    QPoint GetPenPos() const;
    int GetTextFlags() const { return text_flags_; }
    void SetTextFlags(int flags) { text_flags_ = flags; }
    void SetPolyFillMode(int mode) { fill_mode_ = mode; }
    int GetPolyFillMode() const { return fill_mode_; }
    void SetTextAngle(int angle) { text_angle_ = angle; }
    int GetTextAngle() const { return text_angle_; }

private:
    DrawCanvas* Primary() const { return canvas_ ? canvas_ : static_cast<DrawCanvas*>(svg_); }
    // Gives the target the wrapper's drawing state.
    void Sync(DrawCanvas* target) const;
    template <class Call>
    void Each(Call call) {
        if (canvas_) {
            Sync(canvas_);
            call(*canvas_);
        }
        if (svg_) {
            Sync(svg_);
            call(*svg_);
        }
    }

    DrawCanvas* canvas_ = nullptr;
    MSVGCanvas* svg_ = nullptr;
    int text_flags_ = 0;
    int fill_mode_ = FILL_ALTERNATE;
    int text_angle_ = 0;
};

}  // namespace kovawin
