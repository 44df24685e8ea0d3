// Recording drawing calls as metafile records with libEMF: the records
// of figures, paths, pens, brushes, fonts, text and device-independent
// bitmaps.  Pies and chords are paths of an arc.
#include "frontend/graphics/emf_canvas.h"

#include <QVarLengthArray>

#include <cmath>
#include <vector>

#include <libEMF/emf.h>

namespace kovawin {

namespace {

// Records drawing calls through libEMF into a temporary file and hands the finished metafile back
// as bytes. The constructor opens the recording, and the drawing methods go through SelectTools,
// which turns the current pen and brush settings into GDI objects; text and images set up what
// they need themselves. Finish closes the recording and reads the file. After that `dc_` is 0 and
// nothing more is recorded, though LineTo and TextOutAngle still move `pen_pos`.
constexpr int ARC_OPEN = 0, ARC_CHORD = 1, ARC_PIE = 2;
constexpr int HUNDREDTHS_OF_MM_PER_INCH = 2540;
constexpr int CORNER_STEPS = 8;
// GDI expects two strings, each ended by a null, and one more null to close the pair; the
// literal's own terminator supplies the last.
constexpr const char* DESCRIPTION = "Kova\0Drawing\0";

HDC dc_of(uint32_t dc) { return HDC(dc); }

int pen_style(int style) {
    switch (style) {
    case PEN_CLEAR: return PS_NULL;
    case PEN_INSIDE_FRAME: return PS_INSIDEFRAME;
    case PEN_DASH: return PS_DASH;
    case PEN_DOT: return PS_DOT;
    case PEN_DASH_DOT: return PS_DASHDOT;
    case PEN_DASH_DOT_DOT: return PS_DASHDOTDOT;
    default: return PS_SOLID;
    }
}

// A point on the ellipse of the box along the ray from its centre.
POINT on_ellipse(double cx, double cy, double a, double b, int x, int y) {
    // Dividing by the half axes turns the ellipse into a unit circle, and the minus sign is there
    // because y grows downwards. With centre (50,50), a 50 and b 25, the point (50,0) gives 90
    // degrees and so (50,25). Neither half axis may be 0.
    double t = std::atan2(-(y - cy) / b, (x - cx) / a);
    return POINT{LONG(std::lround(cx + a * std::cos(t))), LONG(std::lround(cy - b * std::sin(t)))};
}

}  // namespace

MEmfCanvas::MEmfCanvas(int width, int height) {
    file_ = std::tmpfile();
    if (!file_) return;
    // The frame is given in hundredths of a millimetre: a width of LOGICAL_DPI pixels becomes
    // 2540, one inch. Multiplying first keeps the integer division from losing the fraction early.
    RECT size{0, 0, width * HUNDREDTHS_OF_MM_PER_INCH / LOGICAL_DPI, height * HUNDREDTHS_OF_MM_PER_INCH / LOGICAL_DPI};
    dc_ = CreateEnhMetaFileWithFILEA(0, file_, &size, DESCRIPTION);
}

MEmfCanvas::~MEmfCanvas() {
    // The metafile is written to `file_` when it is closed, so this must come before fclose.
    Finish();
    if (file_) std::fclose(file_);
}

// Gives the bytes once: a second call finds `dc_` 0 and returns an empty array, as does a failed
// seek or a short read.
QByteArray MEmfCanvas::Finish() {
    if (!dc_) return {};
    HDC dc = dc_of(dc_);
    if (pen_) DeleteObject(HGDIOBJ(pen_));
    if (brush_) DeleteObject(HGDIOBJ(brush_));
    pen_ = brush_ = 0;
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    dc_ = 0;
    if (metafile) DeleteEnhMetaFile(metafile);
    QByteArray bytes;
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_END) != 0) return bytes;
    long length = std::ftell(file_);
    if (length <= 0 || std::fseek(file_, 0, SEEK_SET) != 0) return bytes;
    bytes.resize(length);
    if (std::fread(bytes.data(), 1, size_t(length), file_) != size_t(length)) bytes.clear();
    return bytes;
}

void MEmfCanvas::SelectTools(bool stroke, bool fill) {
    HDC dc = dc_of(dc_);
    HPEN new_pen = CreatePen(stroke ? pen_style(pen.style) : PS_NULL, pen.width, pen.colour);
    LOGBRUSH logical{BS_SOLID, brush.colour, 0};
    if (!fill || brush.style == BRUSH_CLEAR) {
        logical.lbStyle = BS_NULL;
    } else if (brush.style >= BRUSH_HORIZONTAL && brush.style <= BRUSH_DIAGONAL_CROSS && !brush.pattern) {
        // The order must match the brush styles from BRUSH_HORIZONTAL to BRUSH_DIAGONAL_CROSS,
        // since the style's distance from the first is the index.
        static const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
        logical.lbStyle = BS_HATCHED;
        logical.lbHatch = ULONG_PTR(hatches[brush.style - BRUSH_HORIZONTAL]);
    }
    HBRUSH new_brush = CreateBrushIndirect(&logical);
    // The new tools are selected before the old ones are deleted, because GDI objects must not be
    // deleted while selected.
    SelectObject(dc, new_pen);
    SelectObject(dc, new_brush);
    if (pen_) DeleteObject(HGDIOBJ(pen_));
    if (brush_) DeleteObject(HGDIOBJ(brush_));
    pen_ = new_pen;
    brush_ = new_brush;
    SetPolyFillMode(dc, fill_mode == FILL_WINDING ? WINDING : ALTERNATE);
}

void MEmfCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (!dc_) return;
    SelectTools(true, true);
    ::Ellipse(dc_of(dc_), x1, y1, x2, y2);
}

void MEmfCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (!dc_) return;
    SelectTools(true, true);
    ::Rectangle(dc_of(dc_), x1, y1, x2, y2);
}

void MEmfCanvas::FillRect(const DeviceRect& r) {
    if (!dc_) return;
    SelectTools(false, true);
    // A rectangle without a pen covers one pixel less each way.
    ::Rectangle(dc_of(dc_), r.left, r.top, r.right + 1, r.bottom + 1);
}

void MEmfCanvas::FrameRect(const DeviceRect& r) {
    if (!dc_) return;
    DrawPen saved = pen;
    // SelectTools reads the `pen` member, so a one-pixel pen in the brush's colour takes its place
    // for the call and the caller's pen is put back.
    pen = DrawPen{brush.colour, PEN_SOLID, 1, pen.mode};
    SelectTools(true, false);
    pen = saved;
    // Right and bottom lie outside the rectangle: for 0, 0, 10, 5 the frame's far corner is (9,4).
    POINT corners[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
    ::Polyline(dc_of(dc_), corners, 5);
}

void MEmfCanvas::LineTo(int x, int y) {
    QPoint from = pen_pos;
    pen_pos = QPoint(x, y);
    if (!dc_) return;
    SelectTools(true, false);
    MoveToEx(dc_of(dc_), from.x(), from.y(), nullptr);
    ::LineTo(dc_of(dc_), x, y);
}

// `last` is the index of the last point, not the count, so 0 means one point and a negative value
// draws nothing.
void MEmfCanvas::Polygon(const QPoint* points, int last) {
    if (!dc_ || last < 0) return;
    SelectTools(true, true);
    std::vector<POINT> p(size_t(last) + 1);
    for (int i = 0; i <= last; ++i) p[size_t(i)] = POINT{points[i].x(), points[i].y()};
    ::Polygon(dc_of(dc_), p.data(), last + 1);
}

// Rounded corners as quarter ellipses of the corner's width and height.
void MEmfCanvas::RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) {
    if (!dc_) return;
    double rx = corner_width / 2.0, ry = corner_height / 2.0, pi = std::acos(-1.0);
    // The corners run anticlockwise from the top right, each with its starting angle. For a box 0,
    // 0, 100, 60 with corners 20 by 10, the first arc goes from (100,5) to (90,0). Nine points for
    // each corner make 36, and Polygon joins them with the straight sides.
    struct Corner {
        double cx, cy, from;
    } corners[4] = {{x2 - rx, y1 + ry, 0}, {x1 + rx, y1 + ry, 90}, {x1 + rx, y2 - ry, 180}, {x2 - rx, y2 - ry, 270}};
    std::vector<QPoint> points;
    for (const Corner& c : corners)
        for (int s = 0; s <= CORNER_STEPS; ++s) {
            double a = (c.from + 90.0 * s / CORNER_STEPS) * pi / 180;
            points.emplace_back(int(std::lround(c.cx + rx * std::cos(a))), int(std::lround(c.cy - ry * std::sin(a))));
        }
    Polygon(points.data(), int(points.size()) - 1);
}

void MEmfCanvas::ArcPath(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (!dc_) return;
    HDC dc = dc_of(dc_);
    if (kind == ARC_OPEN) {
        SelectTools(true, false);
        ::Arc(dc, x1, y1, x2, y2, x3, y3, x4, y4);
        return;
    }
    SelectTools(true, true);
    double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0, a = std::abs(x2 - x1) / 2.0, b = std::abs(y2 - y1) / 2.0;
    // A flat box has no ellipse, and on_ellipse would divide by zero.
    if (a == 0 || b == 0) return;
    BeginPath(dc);
    // ArcTo draws a line from the current position to the start of the arc. Starting at the centre
    // makes that line the first side of the pie, and CloseFigure adds the second; starting on the
    // arc leaves just the chord for CloseFigure to draw.
    if (kind == ARC_PIE) {
        MoveToEx(dc, LONG(std::lround(cx)), LONG(std::lround(cy)), nullptr);
    } else {
        POINT start = on_ellipse(cx, cy, a, b, x3, y3);
        MoveToEx(dc, start.x, start.y, nullptr);
    }
    ArcTo(dc, x1, y1, x2, y2, x3, y3, x4, y4);
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);
}

void MEmfCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcPath(ARC_OPEN, x1, y1, x2, y2, x3, y3, x4, y4);
}

void MEmfCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcPath(ARC_CHORD, x1, y1, x2, y2, x3, y3, x4, y4);
}

void MEmfCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcPath(ARC_PIE, x1, y1, x2, y2, x3, y3, x4, y4);
}

void MEmfCanvas::TextOutAngle(int x, int y, const std::string& text, int angle) {
    pen_pos = QPoint(x + TextWidth(text), y);
    if (!dc_) return;
    HDC dc = dc_of(dc_);
    // The same angle, in tenths of a degree, serves for the baseline and the characters, so the
    // letters turn with the line: 900 reads upwards.
    HFONT handle = CreateFontA(font.height, 0, angle, angle, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
                               font.strike_out, DWORD(font.charset), 0, 0, 0, 0, font.name.c_str());
    HGDIOBJ old = SelectObject(dc, handle);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    SetTextColor(dc, font.colour);
    // A clear brush lets the drawing show between the letters; another style fills the background
    // of the text with the brush's colour.
    if (brush.style == BRUSH_CLEAR) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, brush.colour);
    }
    TextOutA(dc, x, y, text.data(), int(text.size()));
    // The old font goes back first so that the new one is no longer selected when it is deleted.
    SelectObject(dc, old);
    DeleteObject(handle);
}

void MEmfCanvas::Image(const DeviceRect& d, const QImage& image, const DeviceRect& s) {
    if (!dc_ || image.isNull()) return;
    // Four bytes for each pixel match the 32-bit header below and leave rows without padding.
    QImage bits = image.convertToFormat(QImage::Format_RGB32);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bits.width();
    info.bmiHeader.biHeight = -bits.height();  // rows top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc_of(dc_), d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top, s.right - s.left,
                  s.bottom - s.top, bits.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void MEmfCanvas::Draw(int x, int y, const QImage& image) {
    Image(DeviceRect{x, y, x + image.width(), y + image.height()}, image, DeviceRect{0, 0, image.width(), image.height()});
}

void MEmfCanvas::StretchDraw(const DeviceRect& r, const QImage& image) {
    Image(r, image, DeviceRect{0, 0, image.width(), image.height()});
}

void MEmfCanvas::CopyRect(const DeviceRect& destination, const QImage& image, const DeviceRect& source) {
    Image(destination, image, source);
}

}  // namespace kovawin
