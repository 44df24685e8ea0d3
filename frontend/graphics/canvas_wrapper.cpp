// Forwarding the drawing calls to the wrapper's targets.
#include "frontend/graphics/canvas_wrapper.h"

namespace kovawin {

// Either pointer may be null, and the wrapper only stores them, so a target must outlive its use
// here. Nothing is copied to a new target yet: it gets the pen, brush and font at the next call
// that runs Sync.
void MCanvasWrapper::SetCanvases(DrawCanvas* canvas, MSVGCanvas* svg) {
    canvas_ = canvas;
    svg_ = svg;
}

// Assigns only what differs: a long run of figures in one state copies
// nothing.
void MCanvasWrapper::Sync(DrawCanvas* target) const {
    DrawPen& p = target->pen;
    // Compared field by field, then assigned whole: a field missing from the test would not reach
    // the target when it alone changes. The brush and font tests below work the same way.
    if (p.colour != pen.colour || p.style != pen.style || p.width != pen.width || p.mode != pen.mode) p = pen;
    DrawBrush& b = target->brush;
    if (b.colour != brush.colour || b.style != brush.style || b.pattern != brush.pattern) b = brush;
    const DrawFont& f = target->font;
    if (f.height != font.height || f.colour != font.colour || f.bold != font.bold || f.italic != font.italic ||
        f.underline != font.underline || f.strike_out != font.strike_out || f.charset != font.charset ||
        f.escapement != font.escapement || f.name != font.name)
        target->font = font;
    // These three are handed over on every call, without a comparison.
    target->text_flags = text_flags_;
    target->fill_mode = fill_mode_;
    target->SetTextAngle(text_angle_);
}

// Each runs the lambda once per target present, the painting canvas first, with Sync before each
// run; without a target the call does nothing.
void MCanvasWrapper::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Each([&](DrawCanvas& c) { c.Arc(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void MCanvasWrapper::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Each([&](DrawCanvas& c) { c.Chord(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void MCanvasWrapper::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Each([&](DrawCanvas& c) { c.Pie(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void MCanvasWrapper::Ellipse(int x1, int y1, int x2, int y2) {
    Each([&](DrawCanvas& c) { c.Ellipse(x1, y1, x2, y2); });
}

void MCanvasWrapper::FillRect(const DeviceRect& r) {
    Each([&](DrawCanvas& c) { c.FillRect(r); });
}

void MCanvasWrapper::FrameRect(const DeviceRect& r) {
    Each([&](DrawCanvas& c) { c.FrameRect(r); });
}

// Goes round Each because a move needs no pen, brush or font; the LineTo that follows runs Sync
// before it draws.
void MCanvasWrapper::MoveTo(int x, int y) {
    if (canvas_) canvas_->MoveTo(x, y);
    if (svg_) svg_->MoveTo(x, y);
}

void MCanvasWrapper::LineTo(int x, int y) {
    Each([&](DrawCanvas& c) { c.LineTo(x, y); });
}

void MCanvasWrapper::Polygon(const QPoint* points, int last) {
    Each([&](DrawCanvas& c) { c.Polygon(points, last); });
}

void MCanvasWrapper::Rectangle(int x1, int y1, int x2, int y2) {
    Each([&](DrawCanvas& c) { c.Rectangle(x1, y1, x2, y2); });
}

void MCanvasWrapper::RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) {
    Each([&](DrawCanvas& c) { c.RoundRect(x1, y1, x2, y2, corner_width, corner_height); });
}

// Screen text turns with its font alone; SVG text with the text angle,
// which a later font without an angle leaves as it was.
void MCanvasWrapper::TextOut(int x, int y, const std::string& text) {
    if (canvas_) {
        Sync(canvas_);
        // With text_angle_ 900 and font.escapement 0, this target gets angle 0 while the SVG
        // target below gets 900.
        canvas_->TextOutAngle(x, y, text, font.escapement);
    }
    if (svg_) {
        Sync(svg_);
        svg_->TextOutAngle(x, y, text, text_angle_);
    }
}

// The angle holds for this call alone: text_angle_ and font.escapement keep their values for later
// TextOut calls.
void MCanvasWrapper::TextOutAngle(int x, int y, const std::string& text, int angle) {
    Each([&](DrawCanvas& c) { c.TextOutAngle(x, y, text, angle); });
}

void MCanvasWrapper::Draw(int x, int y, const QImage& image) {
    Each([&](DrawCanvas& c) { c.Draw(x, y, image); });
}

void MCanvasWrapper::StretchDraw(const DeviceRect& r, const QImage& image) {
    Each([&](DrawCanvas& c) { c.StretchDraw(r, image); });
}

void MCanvasWrapper::CopyRect(const DeviceRect& destination, const QImage& image, const DeviceRect& source) {
    Each([&](DrawCanvas& c) { c.CopyRect(destination, image, source); });
}

// Measures on one target, the painting canvas if there is one, otherwise the SVG canvas. Sync
// comes first so that the width is that of the wrapper's current font; without a target the answer
// is 0.
int MCanvasWrapper::TextWidth(const std::string& text) {
    DrawCanvas* primary = Primary();
    if (!primary) return 0;
    Sync(primary);
    return primary->TextWidth(text);
}

int MCanvasWrapper::TextHeight(const std::string& text) {
    DrawCanvas* primary = Primary();
    if (!primary) return 0;
    Sync(primary);
    return primary->TextHeight(text);
}

// Needs no Sync, which leaves pen_pos alone. With two targets the painting canvas answers; (0, 0)
// may also mean that there is no target.
QPoint MCanvasWrapper::GetPenPos() const {
    DrawCanvas* primary = Primary();
    return primary ? primary->pen_pos : QPoint(0, 0);
}

}  // namespace kovawin
