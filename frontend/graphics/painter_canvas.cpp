// Painting the drawing calls with QPainter, in the geometry of the drawing
// commands: the right and bottom edges of a box lie outside the figure.
#include "frontend/graphics/painter_canvas.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>

#include <cmath>

#include "frontend/app/unicode_text.h"

namespace kovawin {

namespace {

// Turns each drawing call into QPainter calls on a painter that SetPainter hands over and that may
// be null. Before painting, a call goes through Prepare, which brings the painter's pen, brush and
// raster mode in line with the canvas's own and remembers them, so a change to those takes effect
// at the next figure. The three arc calls share ArcPath and differ only in the kind they pass.
// Text and CopyRect wrap their own settings in save and restore, because what Prepare remembers
// must stay true of the painter.
constexpr int ARC_OPEN = 0;
constexpr int ARC_CHORD = 1;
constexpr int ARC_PIE = 2;
constexpr double FULL_TURN = 360.0;

Qt::PenStyle qt_pen_style(int style) {
    switch (style) {
    case PEN_CLEAR: return Qt::NoPen;
    case PEN_DASH: return Qt::DashLine;
    case PEN_DOT: return Qt::DotLine;
    case PEN_DASH_DOT: return Qt::DashDotLine;
    case PEN_DASH_DOT_DOT: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle qt_brush_style(int style) {
    switch (style) {
    case BRUSH_CLEAR: return Qt::NoBrush;
    case BRUSH_HORIZONTAL: return Qt::HorPattern;
    case BRUSH_VERTICAL: return Qt::VerPattern;
    case BRUSH_FORWARD_DIAGONAL: return Qt::FDiagPattern;
    case BRUSH_BACKWARD_DIAGONAL: return Qt::BDiagPattern;
    case BRUSH_CROSS: return Qt::CrossPattern;
    case BRUSH_DIAGONAL_CROSS: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// The raster operations 1 to 16 as composition modes.
QPainter::CompositionMode qt_mode(int mode) {
    // Mode 13, the plain copy, has no case of its own: it takes the default, as does any number
    // outside 1 to 16.
    switch (mode) {
    case 1: return QPainter::RasterOp_ClearDestination;
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination;
    case 3: return QPainter::RasterOp_NotSourceAndDestination;
    case 4: return QPainter::RasterOp_NotSource;
    case 5: return QPainter::RasterOp_SourceAndNotDestination;
    case 6: return QPainter::RasterOp_NotDestination;
    case 7: return QPainter::RasterOp_SourceXorDestination;
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;
    case 9: return QPainter::RasterOp_SourceAndDestination;
    case 10: return QPainter::RasterOp_NotSourceXorDestination;
    case 11: return QPainter::CompositionMode_Destination;
    case 12: return QPainter::RasterOp_NotSourceOrDestination;
    case 14: return QPainter::RasterOp_SourceOrNotDestination;
    case 15: return QPainter::RasterOp_SourceOrDestination;
    case 16: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// The angle in degrees, on the ellipse's own circle, of the ray from the
// centre through (x, y).
double ray_angle(double x, double y, double cx, double cy, double a, double b) {
    return std::atan2(-(y - cy) / b, (x - cx) / a) * 180.0 / std::acos(-1.0);
}

}  // namespace

// Red is the lowest byte: 0x0000FF is red and 0xFF0000 blue. The shifts bind before the masks.
QColor QColorOf(DrawColour c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

void MPainterCanvas::SetPainter(QPainter* painter) {
    painter_ = painter;
    // A painter just handed over has not had this canvas's pen and brush, so the next Prepare must
    // set them even if they have not changed.
    prepared_ = false;
    if (painter_) painter_->setRenderHint(QPainter::Antialiasing, false);
}

bool MPainterCanvas::Prepare() {
    if (!painter_) return false;
    // The flag is needed beside the comparison, since the remembered pen and brush may equal the
    // current ones before anything was given to this painter.
    if (prepared_ && pen.colour == painter_pen_.colour && pen.style == painter_pen_.style &&
        pen.width == painter_pen_.width && pen.mode == painter_pen_.mode && brush.colour == painter_brush_.colour &&
        brush.style == painter_brush_.style && brush.pattern == painter_brush_.pattern)
        return true;
    prepared_ = true;
    painter_pen_ = pen;
    painter_brush_ = brush;
    QPen qpen(QColorOf(pen.colour), pen.width, qt_pen_style(pen.style), Qt::FlatCap, Qt::MiterJoin);
    painter_->setPen(qpen);
    QBrush qbrush;
    // A pattern image takes precedence over colour and style, but a clear brush stays clear even
    // with a pattern.
    if (brush.pattern && brush.style != BRUSH_CLEAR) qbrush = QBrush(*brush.pattern);
    else qbrush = QBrush(QColorOf(brush.colour), qt_brush_style(brush.style));
    painter_->setBrush(qbrush);
    // Only some paint engines can do raster operations; on the others the painter's mode is left
    // alone. The mode belongs to the pen but acts on fills and images too.
    if (painter_->paintEngine() && painter_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter_->setCompositionMode(qt_mode(pen.mode));
    return true;
}

// Qt's one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
// reduced by one: from 10 to 20 the width is 9, and the outline runs from pixel 10 to pixel 19.
void MPainterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (Prepare()) painter_->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void MPainterCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (Prepare()) painter_->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void MPainterCanvas::RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) {
    if (Prepare())
        painter_->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), corner_width / 2.0, corner_height / 2.0);
}

void MPainterCanvas::FillRect(const DeviceRect& r) {
    // No outline is drawn, so the size is not reduced: 10 to 20 fills the ten pixels 10 to 19.
    if (Prepare()) painter_->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), painter_->brush());
}

// Draws the border with the brush, not the pen, as four strips one pixel thick just inside the
// right and bottom edges.
void MPainterCanvas::FrameRect(const DeviceRect& r) {
    if (!Prepare() || r.right <= r.left || r.bottom <= r.top) return;
    QBrush b = painter_->brush();
    int w = r.right - r.left, h = r.bottom - r.top;
    painter_->fillRect(QRect(r.left, r.top, w, 1), b);
    painter_->fillRect(QRect(r.left, r.bottom - 1, w, 1), b);
    painter_->fillRect(QRect(r.left, r.top, 1, h), b);
    painter_->fillRect(QRect(r.right - 1, r.top, 1, h), b);
}

void MPainterCanvas::LineTo(int x, int y) {
    // The old position must be taken before pen_pos moves, and the move happens even without a
    // painter.
    QPoint from = pen_pos;
    pen_pos = QPoint(x, y);
    if (Prepare()) painter_->drawLine(from, pen_pos);
}

void MPainterCanvas::Polygon(const QPoint* points, int last) {
    if (!Prepare() || last < 0) return;
    // last is the index of the final point, not a count: 3 means four points.
    painter_->drawPolygon(points, last + 1, fill_mode == FILL_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

void MPainterCanvas::ArcPath(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (!Prepare()) return;
    QRectF box(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) - 1, std::abs(y2 - y1) - 1);
    // A box up to one pixel wide or high has no half axis to divide by in ray_angle.
    if (box.width() <= 0 || box.height() <= 0) return;
    QPointF c = box.center();
    double a = box.width() / 2, b = box.height() / 2;
    double start = ray_angle(x3, y3, c.x(), c.y(), a, b);
    // The arc runs counter-clockwise from the first ray to the second: from 90 to 0 the difference
    // is -90, and one full turn makes it 270.
    double sweep = ray_angle(x4, y4, c.x(), c.y(), a, b) - start;
    while (sweep <= 0) sweep += FULL_TURN;  // coinciding rays: the whole ellipse
    QPainterPath path;
    if (kind == ARC_PIE) {
        path.moveTo(c);
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        // Starts the path on the ellipse, so that no line leads to the arc from the path's origin.
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (kind == ARC_CHORD) path.closeSubpath();
    }
    // Stroking leaves the brush out; drawPath would also fill the open arc.
    if (kind == ARC_OPEN) painter_->strokePath(path, painter_->pen());
    else painter_->drawPath(path);
}

void MPainterCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcPath(ARC_OPEN, x1, y1, x2, y2, x3, y3, x4, y4);
}

void MPainterCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcPath(ARC_CHORD, x1, y1, x2, y2, x3, y3, x4, y4);
}

void MPainterCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcPath(ARC_PIE, x1, y1, x2, y2, x3, y3, x4, y4);
}

// The text's top edge at y; on an opaque brush its box is filled first.
void MPainterCanvas::TextOutAngle(int x, int y, const std::string& text, int angle) {
    int width = TextWidth(text);
    pen_pos = QPoint(x + width, y);
    if (!Prepare()) return;
    QString unicode = UnicodeOfHost(text);
    QFont qfont = QFontOf(font);
    painter_->save();
    painter_->setFont(qfont);
    // Puts the origin at the text's top left corner, so that the rotation turns around that point
    // and the box and text below start from zero.
    painter_->translate(x, y);
    // The angle is in tenths of a degree counter-clockwise, while Qt turns clockwise: 900 becomes
    // -90, and the text runs upwards.
    if (angle != 0) painter_->rotate(-angle / 10.0);
    if (brush.style != BRUSH_CLEAR)
        painter_->fillRect(QRect(0, 0, width, TextHeight(text)), QColorOf(brush.colour));
    painter_->setPen(QColorOf(font.colour));
    // drawText places the baseline, so the text goes down by the ascent to keep its top at zero.
    painter_->drawText(QPoint(0, Ascent()), unicode);
    painter_->restore();
}

void MPainterCanvas::Draw(int x, int y, const QImage& image) {
    if (Prepare()) painter_->drawImage(QPoint(x, y), image);
}

void MPainterCanvas::StretchDraw(const DeviceRect& r, const QImage& image) {
    if (Prepare()) painter_->drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), image);
}

void MPainterCanvas::CopyRect(const DeviceRect& d, const QImage& image, const DeviceRect& s) {
    if (!Prepare()) return;
    painter_->save();
    // Source mode replaces the target's pixels, transparency included, whatever the pen's mode.
    // The restore brings back the mode that Prepare set.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(QRect(d.left, d.top, d.right - d.left, d.bottom - d.top), image,
                        QRect(s.left, s.top, s.right - s.left, s.bottom - s.top));
    painter_->restore();
}

}  // namespace kovawin
