// The SVG canvas's element texts and the document's indentation.
#include "frontend/graphics/svg_canvas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace kovawin {

namespace {

constexpr const char* SVG_NAMESPACE = "http://www.w3.org/2000/svg";
constexpr const char* INDENT = "    ";
constexpr const char* POINTS_START = "\n          points=\"";
constexpr const char* POINT_BREAK = "\n          ";
constexpr int POINTS_PER_LINE = 10;
constexpr size_t TEXT_LIMIT = 5000;
constexpr size_t TEXT_MARGIN = 100;
constexpr int ARC_KIND_ARC = 0;
constexpr int ARC_KIND_CHORD = 1;
constexpr int ARC_KIND_PIE = 2;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return std::string(buffer, size_t(std::max(0, std::min(n, int(sizeof buffer) - 1))));
}

// The point on the ellipse of half axes a and b along the ray through
// (x, y) (y upward); false when the ray has no direction.
bool ray_point(int64_t x, int64_t y, double a, double b, double& px, double& py) {
    if (x * x >= y * y) {
        if (x == 0) return false;
        double t = double(y) / double(x);
        px = a * b * std::sqrt(1.0 / (b * b + a * a * t * t));
        if (x < 0) px = -px;
        py = px * t;
    } else {
        double t = double(x) / double(y);
        py = a * b * std::sqrt(1.0 / (a * a + b * b * t * t));
        if (y < 0) py = -py;
        px = py * t;
    }
    return true;
}

double angle_of(double x, double y) {
    double pi = std::acos(-1.0);
    double alpha = std::acos(x / std::sqrt(x * x + y * y));
    return y < 0 ? 2 * pi - alpha : alpha;
}

}  // namespace

std::string SvgEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // XML has no place for the other control characters.
            if (c < 0x20 && c != '\t') out += "&#xFFFD;";
            else out += char(c);
        }
    }
    return out;
}

std::string MSVGCanvas::ColourText(DrawColour c) {
    uint32_t red = c % 256, green = c / 256 % 256, blue = c / 65536 % 256;
    return format("#%06x", red * 65536 + green * 256 + blue);
}

void MSVGCanvas::AppendLine(const std::string& text) {
    text_ += text;
    text_ += '\n';
}

void MSVGCanvas::WriteElement(const char* name, const std::string& attributes, bool stroke, bool fill) {
    std::string element = format("<%s ", name);
    if (stroke && pen.style != PEN_CLEAR)
        element += format("stroke=\"%s\" stroke-width=\"%d\" ", ColourText(pen.colour).c_str(), pen.width);
    else
        element += "stroke=\"none\" ";
    if (fill && brush.style != BRUSH_CLEAR)
        element += format("fill=\"%s\" ", ColourText(brush.colour).c_str());
    else
        element += "fill=\"none\" ";
    element += attributes;
    element += "/>\n";
    text_ += element;
}

void MSVGCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    int rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (rx == ry)
        WriteElement("circle", format("cx=\"%d\" cy=\"%d\" r=\"%d\"", x1 + rx, y1 + ry, rx), true, true);
    else
        WriteElement("ellipse", format("cx=\"%d\" cy=\"%d\" rx=\"%d\" ry=\"%d\"", x1 + rx, y1 + ry, rx, ry), true,
                     true);
}

void MSVGCanvas::LineTo(int x, int y) {
    QPoint from = pen_pos;
    pen_pos = QPoint(x, y);
    WriteElement("line", format("x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"", from.x(), from.y(), x, y), true, true);
}

void MSVGCanvas::Polygon(const QPoint* points, int last) {
    std::string attributes = POINTS_START;
    for (int i = 0; i <= last; ++i) {
        if (i > 0) attributes += i % POINTS_PER_LINE == 0 ? POINT_BREAK : " ";
        attributes += format("%d,%d", points[i].x(), points[i].y());
    }
    attributes += '"';
    WriteElement("polygon", attributes, true, true);
}

void MSVGCanvas::WriteRect(int x1, int y1, int x2, int y2, int rx, int ry, bool stroke, bool fill) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    std::string attributes = format("x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", x1, y1, x2 - x1, y2 - y1);
    if (rx != 0 || ry != 0) attributes += format(" rx=\"%d\" ry=\"%d\"", rx, ry);
    WriteElement("rect", attributes, stroke, fill);
}

void MSVGCanvas::Rectangle(int x1, int y1, int x2, int y2) { WriteRect(x1, y1, x2, y2, 0, 0, true, true); }

void MSVGCanvas::RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) {
    WriteRect(x1, y1, x2, y2, corner_width, corner_height, true, true);
}

void MSVGCanvas::FillRect(const DeviceRect& r) { WriteRect(r.left, r.top, r.right, r.bottom, 0, 0, false, true); }

void MSVGCanvas::FrameRect(const DeviceRect& r) { WriteRect(r.left, r.top, r.right, r.bottom, 0, 0, true, false); }

void MSVGCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    WriteArcPath(x1, y1, x2, y2, x3, y3, x4, y4, ARC_KIND_ARC);
}

void MSVGCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    WriteArcPath(x1, y1, x2, y2, x3, y3, x4, y4, ARC_KIND_CHORD);
}

void MSVGCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    WriteArcPath(x1, y1, x2, y2, x3, y3, x4, y4, ARC_KIND_PIE);
}

void MSVGCanvas::WriteArcPath(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int kind) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int a = (x2 - x1) / 2, b = (y2 - y1) / 2;
    if (a == 0 || b == 0) return;
    int cx = x1 + a, cy = y1 + b;
    int64_t rx3 = int64_t(x3) - cx, ry3 = -(int64_t(y3) - cy);
    int64_t rx4 = int64_t(x4) - cx, ry4 = -(int64_t(y4) - cy);
    double sx, sy, ex, ey;
    if (!ray_point(rx3, ry3, a, b, sx, sy) || !ray_point(rx4, ry4, a, b, ex, ey)) return;
    double pi = std::acos(-1.0);
    double sweep = angle_of(ex, ey) - angle_of(sx, sy);
    if (sweep < 0) sweep += 2 * pi;
    int large_arc = sweep >= pi ? 1 : 0;
    int start_x = int(std::trunc(cx + sx)), start_y = int(std::trunc(cy - sy));
    int end_x = int(std::trunc(cx + ex)), end_y = int(std::trunc(cy - ey));
    std::string d =
        format("d=\"M %d,%d A%d,%d 0 %d,0 %d,%d", start_x, start_y, a, b, large_arc, end_x, end_y);
    switch (kind) {
    case ARC_KIND_ARC: WriteElement("path", d + "\"", true, false); break;
    case ARC_KIND_CHORD: WriteElement("path", d + " z\"", true, true); break;
    case ARC_KIND_PIE: WriteElement("path", d + format(" L %d,%d z\"", cx, cy), true, true); break;
    default: break;
    }
}

void MSVGCanvas::TextOutAngle(int x, int y, const std::string& text, int angle) {
    pen_pos = QPoint(x + TextWidth(text), y);
    if (text.size() + TEXT_MARGIN >= TEXT_LIMIT) return;
    int size = font.height < 0 ? -font.height : font.height > 0 ? FontPointSize(font) : 0;
    y += Ascent();
    std::string piece;
    if (angle == 0) {
        piece = format("<text x=\"%d\" y=\"%d\" ", x, y);
    } else {
        piece = format("<g transform =\"translate(%d,%d) rotate(-%0.1f)\">\n", x, y, angle * 0.1);
        piece += "<text ";
    }
    piece += "font-family=\"" + SvgEscape(font.name) + "\"" +
             format(" font-size=\"%d\" fill=\"%s\"", size, ColourText(font.colour).c_str());
    if (font.bold) piece += " font-weight=\"bold\"";
    if (font.italic) piece += " font-style=\"italic\"";
    if (font.strike_out && font.underline) piece += " text-decoration=\"line-through,underline\"";
    else if (font.strike_out) piece += " text-decoration=\"line-through\"";
    else if (font.underline) piece += " text-decoration=\"underline\"";
    piece += ">\n";
    piece += SvgEscape(text) + "\n";
    piece += "</text>";
    if (angle != 0) piece += "\n</g>";
    AppendLine(piece);
}

std::string MSVGCanvas::GetSvgText(int width, int height) const {
    std::string document = "<svg\n";
    document += format("xmlns:svg=\"%s\"\n", SVG_NAMESPACE);
    document += format("xmlns=\"%s\"\n", SVG_NAMESPACE);
    document += "version=\"1.0\"\n";
    document += format("width=\"%d\"\n", width);
    document += format("height=\"%d\"\n", height);
    document += "id=\"svg2\">\n";
    document += "<defs\n";
    document += "id=\"defs4\" />\n";
    document += "<g id=\"layer1\">\n";
    document += text_;
    document += "</g>\n";
    document += "</svg>\n";
    return SvgIndent(document);
}

// A quoted run carries over line feeds, so that a polygon's points, which
// span several lines, close their quote where the attribute ends and the
// element's end lowers the level as on one line.  (Texts are escaped, so
// no other quote spans a line.)
std::string SvgIndent(const std::string& source) {
    std::string out;
    out.reserve(source.size() + source.size() / 4);
    int level = 0;
    bool quoted = false;
    size_t i = 0, n = source.size();
    while (i < n) {
        while (i < n && (source[i] == ' ' || source[i] == '\t')) ++i;
        if (!quoted && i + 1 < n && source[i] == '<' && source[i + 1] == '/') --level;
        for (int l = 0; l < level; ++l) out += INDENT;
        if (!quoted && i + 1 < n && source[i] == '<' && std::isalpha(static_cast<unsigned char>(source[i + 1])))
            ++level;
        size_t first = i;
        bool early = false;
        while (i < n && source[i] != '\n') {
            char c = source[i];
            if (quoted) {
                out += c;
                if (c == '"') quoted = false;
                ++i;
            } else if (c == '"') {
                quoted = true;
                out += c;
                ++i;
            } else if (c == '/' && i + 1 < n && source[i + 1] == '>') {
                --level;
                out += "/>";
                i += 2;
            } else if (c == '<' && i != first) {
                early = true;
                break;
            } else {
                out += c;
                ++i;
            }
        }
        out += '\n';
        if (early) {
            out += '\n';
            continue;
        }
        if (i < n) ++i;  // the line feed
    }
    return out;
}

}  // namespace kovawin
