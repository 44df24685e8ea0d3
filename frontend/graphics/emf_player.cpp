// Playing enhanced metafiles (see emf_player.h).  Every read of a record is
// checked against the record's own size and the bytes' end, so that a
// damaged metafile is played as far as it is sound and never read past.
#include "frontend/graphics/emf_player.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>

namespace kovawin {

namespace {

// Record types.
constexpr uint32_t EMR_HEADER = 1;
constexpr uint32_t EMR_POLYGON = 3;
constexpr uint32_t EMR_POLYLINE = 4;
constexpr uint32_t EMR_EOF = 14;
constexpr uint32_t EMR_SETBKMODE = 18;
constexpr uint32_t EMR_SETPOLYFILLMODE = 19;
constexpr uint32_t EMR_SETTEXTCOLOR = 24;
constexpr uint32_t EMR_SETBKCOLOR = 25;
constexpr uint32_t EMR_MOVETOEX = 27;
constexpr uint32_t EMR_SELECTOBJECT = 37;
constexpr uint32_t EMR_CREATEPEN = 38;
constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
constexpr uint32_t EMR_DELETEOBJECT = 40;
constexpr uint32_t EMR_ELLIPSE = 42;
constexpr uint32_t EMR_RECTANGLE = 43;
constexpr uint32_t EMR_ROUNDRECT = 44;
constexpr uint32_t EMR_ARC = 45;
constexpr uint32_t EMR_CHORD = 46;
constexpr uint32_t EMR_PIE = 47;
constexpr uint32_t EMR_LINETO = 54;
constexpr uint32_t EMR_ARCTO = 55;
constexpr uint32_t EMR_BEGINPATH = 59;
constexpr uint32_t EMR_ENDPATH = 60;
constexpr uint32_t EMR_CLOSEFIGURE = 61;
constexpr uint32_t EMR_FILLPATH = 62;
constexpr uint32_t EMR_STROKEANDFILLPATH = 63;
constexpr uint32_t EMR_STROKEPATH = 64;
constexpr uint32_t EMR_STRETCHDIBITS = 81;
constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr uint32_t EMR_EXTTEXTOUTA = 83;
constexpr uint32_t EMR_EXTTEXTOUTW = 84;
constexpr uint32_t EMR_POLYGON16 = 86;
constexpr uint32_t EMR_POLYLINE16 = 87;

// Checked at offset 40 by IsEmf, so bytes with a plausible type and size but another value there
// are refused.
constexpr uint32_t EMF_SIGNATURE = 0x464D4520;
constexpr uint32_t HEADER_MINIMUM = 88;
constexpr uint32_t RECORD_MINIMUM = 8;
constexpr uint32_t STOCK_OBJECT = 0x80000000;
constexpr uint32_t STOCK_WHITE_BRUSH = 0, STOCK_BLACK_BRUSH = 4, STOCK_NULL_BRUSH = 5;
constexpr uint32_t STOCK_WHITE_PEN = 6, STOCK_BLACK_PEN = 7, STOCK_NULL_PEN = 8;
constexpr uint32_t PS_NULL = 5, PS_STYLE_MASK = 0xF;
constexpr uint32_t BS_NULL = 1, BS_HATCHED = 2;
constexpr uint32_t BK_TRANSPARENT = 1;
constexpr uint32_t FILL_WINDING = 2;
constexpr int FONT_BOLD_WEIGHT = 600;
// The header's frame counts hundredths of a millimetre, and an inch has 25.4 mm, so 2540 of these
// units make one inch.
constexpr double HUNDREDTHS_PER_INCH = 2540.0;
constexpr double LOGICAL_DPI = 96.0;
constexpr int DEGREES = 360;
constexpr uint32_t LOGFONT_FACE_CHARACTERS = 32;

// A window onto one record. Offsets count from the record's first byte, where the type is at 0,
// the size at 4 and the record's own fields start at 8. A number that does not fit inside the
// window reads as 0 instead of failing, so callers need no check for single fields. It keeps a
// reference to the bytes, which must outlive it.
class Reader {
public:
    Reader(const QByteArray& bytes, uint32_t at, uint32_t size) : bytes_(bytes), at_(at), size_(size) {}
    // The sum is taken in 64 bits: an offset of 0xFFFFFFFF with a length of 4 would wrap to 3 in
    // 32 bits and pass.
    bool Has(uint32_t offset, uint32_t length) const { return uint64_t(offset) + length <= size_; }
    uint32_t U32(uint32_t offset) const {
        uint32_t v = 0;
        // Copied with memcpy because nothing guarantees that a field lies on a four-byte boundary
        // in memory.
        if (Has(offset, 4)) std::memcpy(&v, bytes_.constData() + at_ + offset, 4);
        return v;
    }
    int32_t I32(uint32_t offset) const { return int32_t(U32(offset)); }
    int16_t I16(uint32_t offset) const {
        int16_t v = 0;
        if (Has(offset, 2)) std::memcpy(&v, bytes_.constData() + at_ + offset, 2);
        return v;
    }
    // Unlike the number readers this checks nothing, so the whole span to be read must pass Has
    // first.
    const char* At(uint32_t offset) const { return bytes_.constData() + at_ + offset; }

private:
    const QByteArray& bytes_;
    uint32_t at_, size_;
};

// Red is in the lowest byte, then green, then blue: 0x00FF0000 is pure blue. The top byte is
// ignored.
QColor colour_of(uint32_t ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }

// One entry of the object table. Only the member that kind names is filled in; the others keep
// Qt's defaults and are not used when the object is selected.
struct GdiObject {
    enum Kind { PEN, BRUSH, FONT } kind = PEN;
    QPen pen;
    QBrush brush;
    QFont font;
};

// What the records have set so far. Setting and selecting records change only this; the painter
// gets its pen, brush or font from here just before something is drawn. The initial values apply
// to a metafile that draws before it selects anything.
struct State {
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    QFont font;
    QColor textColour{Qt::black};
    QColor backColour{Qt::white};
    bool transparentBack = false;
    Qt::FillRule fill = Qt::OddEvenFill;
    QPointF current;
    bool inPath = false;
    QPainterPath path;
    std::map<uint32_t, GdiObject> objects;
};

QRectF rect_at(const Reader& r, uint32_t offset) {
    int l = r.I32(offset), t = r.I32(offset + 4), ri = r.I32(offset + 8), b = r.I32(offset + 12);
    // Normalizing swaps edges stored in reverse, so that the width and height are not negative.
    return QRectF(QPointF(l, t), QPointF(ri, b)).normalized();
}

// The angle of a point seen from the box's centre, as Qt's arcs count it.
double angle_of(const QRectF& box, QPointF p) {
    // Dividing by the half axes turns the ellipse into a unit circle, and the minus sign makes
    // angles grow counter-clockwise although y grows downwards. In a box of 200 by 100 at the
    // origin, (200, 50) gives 0, (100, 0) gives 90 and (150, 25) gives 45. A flat box would divide
    // by zero, so it gives 0.
    double a = box.width() / 2, b = box.height() / 2;
    if (a == 0 || b == 0) return 0;
    QPointF c = box.center();
    return std::atan2(-(p.y() - c.y()) / b, (p.x() - c.x()) / a) * 180 / std::numbers::pi;
}

// The counter-clockwise sweep from the start radial to the end radial.
void arc_angles(const Reader& r, QRectF& box, double& start, double& sweep) {
    box = rect_at(r, 8);
    start = angle_of(box, QPointF(r.I32(24), r.I32(28)));
    double end = angle_of(box, QPointF(r.I32(32), r.I32(36)));
    // The difference lies between -360 and 360, so adding 720 keeps it positive for fmod, which
    // keeps the sign of its first argument. From 90 to 0: -90 + 720 = 630, which leaves 270.
    sweep = std::fmod(end - start + 2 * DEGREES, DEGREES);
    // Equal radials mean the whole ellipse, not an empty arc.
    if (sweep == 0) sweep = DEGREES;
}

void select_stock(State& s, uint32_t index) {
    switch (index) {
        case STOCK_WHITE_BRUSH: s.brush = QBrush(Qt::white); break;
        case STOCK_BLACK_BRUSH: s.brush = QBrush(Qt::black); break;
        case STOCK_NULL_BRUSH: s.brush = Qt::NoBrush; break;
        case STOCK_WHITE_PEN: s.pen = QPen(Qt::white); break;
        case STOCK_BLACK_PEN: s.pen = QPen(Qt::black); break;
        case STOCK_NULL_PEN: s.pen = Qt::NoPen; break;
        // An unlisted stock index leaves the current selection as it was.
        default: break;
    }
}

// The common end of the closed figures: between BEGINPATH and ENDPATH a figure is only added to
// the path, and otherwise it is painted at once with the selected pen and brush.
void shape(QPainter& p, State& s, const QPainterPath& path) {
    if (s.inPath) {
        s.path.addPath(path);
        return;
    }
    p.setPen(s.pen);
    p.setBrush(s.brush);
    p.drawPath(path);
}

void points(const Reader& r, bool sixteen, QPolygonF& out) {
    uint32_t count = r.U32(24), step = sixteen ? 4 : 8;
    // The product of count and step must fit in 32 bits, because the offsets below are computed in
    // 32 bits.
    if (!r.Has(28, 0) || uint64_t(count) * step > uint64_t(UINT32_MAX)) return;
    // Stops at the first point that does not fit in the record, so a count that is too large
    // yields the points that are there. With 32-bit points these start at 28, 36, 44 and so on;
    // with 16-bit points at 28, 32, 36.
    for (uint32_t i = 0; i < count && r.Has(28 + i * step, step); ++i) {
        uint32_t at = 28 + i * step;
        out << (sixteen ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
    }
}

void text_out(QPainter& p, State& s, const Reader& r, bool wide) {
    int x = r.I32(36), y = r.I32(40);
    uint32_t count = r.U32(44), offset = r.U32(48);
    if (!r.Has(offset, count * (wide ? 2 : 1))) return;
    QString text = wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(r.At(offset)), qsizetype(count))
                        : QString::fromLatin1(r.At(offset), qsizetype(count));
    p.setFont(s.font);
    QFontMetrics metrics(s.font);
    QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    // The background goes first, or it would cover the letters.
    if (!s.transparentBack) p.fillRect(box, s.backColour);
    p.setPen(s.textColour);
    // The record's y is the top of the text, while drawText wants the baseline, which lies one
    // ascent lower.
    p.drawText(QPointF(x, y + metrics.ascent()), text);
}

void stretch_bits(QPainter& p, const Reader& r) {
    int x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
    uint32_t info = r.U32(48), info_size = r.U32(52), bits = r.U32(56), bits_size = r.U32(60);
    int dw = r.I32(72), dh = r.I32(76);
    // The bitmap header's fields are read up to its byte 15, hence at least 16 bytes. Both offsets
    // count from the record's start, and both blocks must lie inside the record before At is used
    // on them.
    if (info_size < 16 || !r.Has(info, info_size) || !r.Has(bits, bits_size)) return;
    int width = r.I32(info + 4), height = r.I32(info + 8), depth = r.I16(info + 14);
    if (width <= 0 || height == 0 || (depth != 24 && depth != 32)) return;
    // A positive height means that the rows are stored from the bottom up, a negative one from the
    // top down.
    bool bottom_up = height > 0;
    height = std::abs(height);
    // Each row is padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes rather than 15.
    uint64_t stride = ((uint64_t(width) * uint64_t(depth) + 31) / 32) * 4;
    // Keeps every row that the loop reads inside the block checked above.
    if (stride * uint64_t(height) > bits_size) return;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return;
    int bytes_per_pixel = depth / 8;
    for (int row = 0; row < height; ++row) {
        // For a bottom-up bitmap of 10 rows, image row 0 comes from stored row 9.
        const auto* line =
            reinterpret_cast<const uint8_t*>(r.At(bits)) + stride * uint64_t(bottom_up ? height - 1 - row : row);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < width; ++col) {
            const uint8_t* px = line + col * bytes_per_pixel;
            // The bytes are stored as blue, green, red. A fourth byte, at 32 bits, is not used.
            out[col] = qRgb(px[2], px[1], px[0]);
        }
    }
    p.drawImage(QRectF(x, y, dw, dh), image, QRectF(sx, sy, sw, sh));
}

// Plays one record by its type. Fields missing from a short record read as 0, and unknown types,
// among them the header's own record, change nothing.
void play_record(QPainter& p, State& s, uint32_t type, const Reader& r) {
    switch (type) {
        case EMR_SETBKMODE: s.transparentBack = r.U32(8) == BK_TRANSPARENT; break;
        case EMR_SETPOLYFILLMODE: s.fill = r.U32(8) == FILL_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case EMR_SETTEXTCOLOR: s.textColour = colour_of(r.U32(8)); break;
        case EMR_SETBKCOLOR: s.backColour = colour_of(r.U32(8)); break;
        case EMR_CREATEPEN: {
            GdiObject o;
            // Only the low four bits tell the line style; other flags may stand above them, so
            // 0x10005 is still the null pen.
            uint32_t style = r.U32(12) & PS_STYLE_MASK;
            if (style == PS_NULL) o.pen = Qt::NoPen;
            else o.pen = QPen(colour_of(r.U32(24)), std::max(1, r.I32(16)));
            // A handle that is used again replaces the object made before under it.
            s.objects[r.U32(8)] = o;
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::BRUSH;
            uint32_t style = r.U32(12);
            if (style == BS_NULL) o.brush = Qt::NoBrush;
            else if (style == BS_HATCHED) o.brush = QBrush(colour_of(r.U32(16)), Qt::DiagCrossPattern);
            else o.brush = QBrush(colour_of(r.U32(16)));
            s.objects[r.U32(8)] = o;
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            GdiObject o;
            o.kind = GdiObject::FONT;
            int height = std::abs(r.I32(12));
            // Qt accepts only pixel sizes above zero, so a height of 0 keeps the default size. The
            // sign is dropped: -16 and 16 both give 16 pixels.
            if (height > 0) o.font.setPixelSize(height);
            o.font.setBold(r.I32(28) >= FONT_BOLD_WEIGHT);
            if (r.Has(32, 3)) {
                o.font.setItalic(r.At(32)[0] != 0);
                o.font.setUnderline(r.At(33)[0] != 0);
                o.font.setStrikeOut(r.At(34)[0] != 0);
            }
            if (r.Has(40, 2 * LOGFONT_FACE_CHARACTERS)) {
                QString face = QString::fromUtf16(reinterpret_cast<const char16_t*>(r.At(40)), LOGFONT_FACE_CHARACTERS);
                // The name ends at its first zero character; one that fills all 32 characters has
                // none and is kept whole.
                face.truncate(face.indexOf(QChar(0)) < 0 ? face.size() : face.indexOf(QChar(0)));
                if (!face.isEmpty()) o.font.setFamily(face);
            }
            s.objects[r.U32(8)] = o;
            break;
        }
        case EMR_SELECTOBJECT: {
            uint32_t handle = r.U32(8);
            // The high bit marks a stock object, which is never in the table: 0x80000005 is stock
            // index 5, the null brush.
            if (handle & STOCK_OBJECT) {
                select_stock(s, handle & ~STOCK_OBJECT);
                break;
            }
            auto found = s.objects.find(handle);
            // An unknown handle leaves the selection unchanged.
            if (found == s.objects.end()) break;
            switch (found->second.kind) {
                case GdiObject::PEN: s.pen = found->second.pen; break;
                case GdiObject::BRUSH: s.brush = found->second.brush; break;
                case GdiObject::FONT: s.font = found->second.font; break;
            }
            break;
        }
        // Selecting copied the object into the state, so deleting it does not disturb what is
        // selected now.
        case EMR_DELETEOBJECT: s.objects.erase(r.U32(8)); break;
        case EMR_MOVETOEX:
            s.current = QPointF(r.I32(8), r.I32(12));
            // The position is kept in both places, since a later line outside the path starts from
            // current and one inside it from the path's own end.
            if (s.inPath) s.path.moveTo(s.current);
            break;
        case EMR_LINETO: {
            QPointF to(r.I32(8), r.I32(12));
            if (s.inPath) {
                s.path.lineTo(to);
            } else {
                p.setPen(s.pen);
                p.drawLine(s.current, to);
            }
            s.current = to;
            break;
        }
        case EMR_RECTANGLE: {
            QPainterPath path;
            path.addRect(rect_at(r, 8));
            shape(p, s, path);
            break;
        }
        case EMR_ROUNDRECT: {
            QPainterPath path;
            // The record holds the full width and height of the corner's ellipse, Qt wants radii:
            // 20 becomes 10.
            path.addRoundedRect(rect_at(r, 8), r.I32(24) / 2.0, r.I32(28) / 2.0);
            shape(p, s, path);
            break;
        }
        case EMR_ELLIPSE: {
            QPainterPath path;
            path.addEllipse(rect_at(r, 8));
            shape(p, s, path);
            break;
        }
        case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
            QRectF box;
            double start = 0, sweep = 0;
            arc_angles(r, box, start, sweep);
            if (type == EMR_ARCTO && s.inPath) {
                // Inside a path the arc continues the figure, joined by a line from its last
                // point, and the current position moves to the arc's end.
                s.path.arcTo(box, start, sweep);
                s.current = s.path.currentPosition();
                break;
            }
            QPainterPath path;
            if (type == EMR_PIE) {
                // Starting at the centre makes arcTo add the first radius, and closing the figure
                // adds the second.
                path.moveTo(box.center());
                path.arcTo(box, start, sweep);
                path.closeSubpath();
            } else {
                // Moves to the arc's first point; without this arcTo would draw a line to it from
                // the path's origin.
                path.arcMoveTo(box, start);
                path.arcTo(box, start, sweep);
                if (type == EMR_CHORD) path.closeSubpath();
            }
            if (type == EMR_ARC) {
                p.setPen(s.pen);
                // An open arc has no inside, yet drawPath would fill it with the current brush.
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            } else {
                shape(p, s, path);
            }
            break;
        }
        case EMR_POLYGON: case EMR_POLYGON16: case EMR_POLYLINE: case EMR_POLYLINE16: {
            QPolygonF polygon;
            points(r, type == EMR_POLYGON16 || type == EMR_POLYLINE16, polygon);
            if (polygon.isEmpty()) break;
            if (type == EMR_POLYLINE || type == EMR_POLYLINE16) {
                p.setPen(s.pen);
                p.drawPolyline(polygon);
            } else {
                QPainterPath path;
                path.setFillRule(s.fill);
                path.addPolygon(polygon);
                path.closeSubpath();
                shape(p, s, path);
            }
            break;
        }
        case EMR_BEGINPATH:
            // Opens an empty path that takes the fill rule in force now. The figures that follow
            // gather in it until ENDPATH, and a fill or stroke record then paints it.
            s.inPath = true;
            s.path = QPainterPath();
            s.path.setFillRule(s.fill);
            break;
        // Ends only the gathering; the path itself stays for the record that paints it.
        case EMR_ENDPATH: s.inPath = false; break;
        case EMR_CLOSEFIGURE: s.path.closeSubpath(); break;
        case EMR_FILLPATH: case EMR_STROKEANDFILLPATH: case EMR_STROKEPATH:
            p.setPen(type == EMR_FILLPATH ? QPen(Qt::NoPen) : s.pen);
            p.setBrush(type == EMR_STROKEPATH ? QBrush(Qt::NoBrush) : s.brush);
            p.drawPath(s.path);
            // Painting uses the path up, so a second fill or stroke record draws nothing.
            s.path = QPainterPath();
            break;
        case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: text_out(p, s, r, type == EMR_EXTTEXTOUTW); break;
        case EMR_STRETCHDIBITS: stretch_bits(p, r); break;
        default: break;
    }
}

// The header's frame in pixels: its hundredths of millimetres at the
// screen's logical 96 pixels an inch, the resolution the metafile canvas
// records at; a header without a frame gives its bounds.
QRectF frame_in_pixels(const QByteArray& bytes) {
    Reader r(bytes, 0, uint32_t(bytes.size()));
    QRectF frame = rect_at(r, 24);
    if (!frame.isEmpty()) {
        // 96 / 2540 pixels per unit, so a frame 5080 units wide becomes 192 pixels.
        double f = LOGICAL_DPI / HUNDREDTHS_PER_INCH;
        return QRectF(frame.left() * f, frame.top() * f, frame.width() * f, frame.height() * f);
    }
    QRectF bounds = rect_at(r, 8);
    // The bounds include their last pixel, hence the added one: 0 to 99 is 100 pixels wide.
    return QRectF(bounds.topLeft(), QSizeF(bounds.width() + 1, bounds.height() + 1));
}

}  // namespace

bool IsEmf(const QByteArray& bytes) {
    // The length comes first, as the fields tested below lie within these 88 bytes.
    if (uint64_t(bytes.size()) < HEADER_MINIMUM) return false;
    Reader r(bytes, 0, uint32_t(bytes.size()));
    return r.U32(0) == EMR_HEADER && r.U32(40) == EMF_SIGNATURE && r.U32(4) >= HEADER_MINIMUM &&
           r.U32(4) <= uint32_t(bytes.size());
}

QSize EmfNaturalSize(const QByteArray& bytes) {
    if (!IsEmf(bytes)) return {};
    QRectF frame = frame_in_pixels(bytes);
    // Rounds to the nearest pixel, so that a width of 191.99 gives 192 and not 191.
    return QSize(int(std::lround(frame.width())), int(std::lround(frame.height())));
}

// Maps the header's frame onto the target, then walks the records in file order with a fresh
// State. The painter gets its settings back at the end.
void PlayEmf(QPainter& painter, const QByteArray& bytes, const QRect& target) {
    if (!IsEmf(bytes) || target.isEmpty()) return;
    QRectF frame = frame_in_pixels(bytes);
    // An empty frame would mean a division by zero in the scale below.
    if (frame.isEmpty()) return;
    painter.save();
    // Set before the transform, so the target is still in the caller's coordinates.
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    painter.scale(target.width() / frame.width(), target.height() / frame.height());
    // The call made last acts first on a point. With a 192 by 96 frame at (10, 20) and a 384 by 96
    // target at (100, 50), the point (202, 20) moves to (192, 0), scales to (384, 0) and lands on
    // (484, 50).
    painter.translate(-frame.topLeft());
    State state;
    uint32_t total = uint32_t(bytes.size());
    for (uint32_t at = 0; uint64_t(at) + RECORD_MINIMUM <= total;) {
        Reader head(bytes, at, total - at);
        uint32_t type = head.U32(0), size = head.U32(4);
        // A size below 8 could stop the walk from advancing, and one beyond the remaining bytes
        // means a cut-off record. Either ends the playing, and what was drawn before stays.
        if (size < RECORD_MINIMUM || size > total - at || type == EMR_EOF) break;
        play_record(painter, state, type, Reader(bytes, at, size));
        at += size;
    }
    painter.restore();
}

}  // namespace kovawin
