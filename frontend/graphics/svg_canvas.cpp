// The SVG canvas's element texts and the document's indentation.
#include "frontend/graphics/svg_canvas.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <utility>

namespace kovawin {

namespace {

// Records drawing calls as SVG element text at the end of text_ and builds the finished document
// from it on request. Shapes turn their geometry into an attribute string and hand it to
// WriteElement, which adds stroke and fill from the pen and brush as they stand at that moment;
// texts are built separately from the font. GetSvgText sends header, recorded elements and closing
// tags through one indentation state and leaves the recording unchanged, so drawing can go on
// afterwards.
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
    // vsnprintf returns the length the full text would have, or a negative value on error, so n is
    // clamped to 0 to 255 here. Longer results are cut, so text of open length has to be joined on
    // outside this function.
    return std::string(buffer, size_t(std::max(0, std::min(n, int(sizeof buffer) - 1))));
}

// Whole numbers and colours appended without a format, for the elements
// that a long drawing writes by the thousand.
void append_int(std::string& out, int v) {
    // An int takes at most 11 characters with its sign, so to_chars cannot run out of room.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, size_t(end - digits));
}

void append_colour(std::string& out, DrawColour c) {
    static const char hex[] = "0123456789abcdef";
    // The value holds red in its lowest byte while SVG wants red first, so the outer bytes change
    // places: 0x123456 becomes #563412.
    uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    char text[7] = {'#'};
    for (int i = 0; i < 6; ++i) text[1 + i] = hex[rgb >> (20 - 4 * i) & 0xF];
    out.append(text, 7);
}

// The point on the ellipse of half axes a and b along the ray through
// (x, y) (y upward); false when the ray has no direction.
bool ray_point(int64_t x, int64_t y, double a, double b, double& px, double& py) {
    // Dividing by the larger coordinate keeps the divisor from being 0, except at the centre,
    // which is refused. Only the direction counts: with a = 20 and b = 10, the rays (5, 0) and
    // (900, 0) both give (20, 0).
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

// acos covers only the upper half, 0 to pi, so the lower half is mirrored: (0, -1) gives 2 * pi -
// pi / 2. The point must not be the centre, where the division has no meaning.
double angle_of(double x, double y) {
    double pi = std::acos(-1.0);
    double alpha = std::acos(x / std::sqrt(x * x + y * y));
    return y < 0 ? 2 * pi - alpha : alpha;
}

}  // namespace

std::string SvgEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Read as unsigned, since a signed char would make bytes from 0x80 up negative and replace
    // them like control characters. Line feeds are replaced too, so an escaped text stays on one
    // line.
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
    std::string text;
    append_colour(text, c);
    return text;
}

void MSVGCanvas::AppendLine(const std::string& text) {
    text_ += text;
    text_ += '\n';
}

void MSVGCanvas::WriteElement(const char* name, const std::string& attributes, bool stroke, bool fill) {
    text_ += '<';
    text_ += name;
    text_ += ' ';
    if (stroke && pen.style != PEN_CLEAR) {
        text_ += "stroke=\"";
        append_colour(text_, pen.colour);
        text_ += "\" stroke-width=\"";
        append_int(text_, pen.width);
        text_ += "\" ";
    } else {
        text_ += "stroke=\"none\" ";
    }
    if (fill && brush.style != BRUSH_CLEAR) {
        text_ += "fill=\"";
        append_colour(text_, brush.colour);
        text_ += "\" ";
    } else {
        // Written out because SVG fills a shape with black when no fill is given.
        text_ += "fill=\"none\" ";
    }
    text_ += attributes;
    text_ += "/>\n";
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
    // The old position starts the line and the new one is stored for the next call, so successive
    // calls draw a connected path.
    QPoint from = pen_pos;
    pen_pos = QPoint(x, y);
    std::string& a = attributes_;
    a.assign("x1=\"");
    append_int(a, from.x());
    a += "\" y1=\"";
    append_int(a, from.y());
    a += "\" x2=\"";
    append_int(a, x);
    a += "\" y2=\"";
    append_int(a, y);
    a += '"';
    WriteElement("line", a, true, true);
}

// last is an index, not a count: 11 means twelve points, with a line break before point 10. The
// break falls inside the quoted value, which indent_into allows for.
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
    // SVG does not allow a negative width or height, so the corners are put in order first.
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
    // Points 3 and 4 only set directions from the centre. Screen y grows downward, so it is
    // negated here and turned back when the end points are worked out.
    int64_t rx3 = int64_t(x3) - cx, ry3 = -(int64_t(y3) - cy);
    int64_t rx4 = int64_t(x4) - cx, ry4 = -(int64_t(y4) - cy);
    double sx, sy, ex, ey;
    if (!ray_point(rx3, ry3, a, b, sx, sy) || !ray_point(rx4, ry4, a, b, ex, ey)) return;
    double pi = std::acos(-1.0);
    double sweep = angle_of(ex, ey) - angle_of(sx, sy);
    // The arc runs anticlockwise from the first direction to the second, and the wrap keeps its
    // sweep from being negative: from 3 * pi / 2 to 0 gives -3 * pi / 2 + 2 * pi = pi / 2, so the
    // large-arc flag is 0.
    if (sweep < 0) sweep += 2 * pi;
    int large_arc = sweep >= pi ? 1 : 0;
    int start_x = int(std::trunc(cx + sx)), start_y = int(std::trunc(cy - sy));
    int end_x = int(std::trunc(cx + ex)), end_y = int(std::trunc(cy - ey));
    // The quote stays open here, and each kind closes it after its own ending. In the box 0,0 to
    // 100,100, directions through 100,50 and 50,0 give M 100,50 A50,50 0 0,0 50,0, the upper right
    // quarter.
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
    // Set before the length test, so the pen moves on even when the text is too long to be
    // written.
    pen_pos = QPoint(x + TextWidth(text), y);
    if (text.size() + TEXT_MARGIN >= TEXT_LIMIT) return;
    int size = font.height < 0 ? -font.height : font.height > 0 ? FontPointSize(font) : 0;
    // SVG places text by its baseline, so the ascent is added to the y given.
    y += Ascent();
    std::string piece;
    if (angle == 0) {
        piece = format("<text x=\"%d\" y=\"%d\" ", x, y);
    } else {
        // angle is in tenths of a degree, and SVG turns clockwise for positive values, hence the
        // factor and the minus sign: 450 gives rotate(-45.0). The group carries the position, so
        // the text inside has no x or y.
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


// The indentation's state between pieces of a document (every piece ends
// at a line end).  A quoted run carries over line feeds, so that a
// polygon's points, which span several lines, close their quote where the
// attribute ends and the element's end lowers the level as on one line.
// (Texts are escaped, so no other quote spans a line.)
struct SvgIndentState {
    int level = 0;
    bool quoted = false;
};

namespace {

// A closing tag lowers the level before its own line is indented, while an opening tag raises it
// only afterwards. The end of a self-closing element takes that raise back, so such an element
// leaves the level as it was.
void indent_into(std::string& out, SvgIndentState& state, std::string_view source) {
    size_t i = 0, n = source.size();
    const char* s = source.data();
    while (i < n) {
        while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (!state.quoted && i + 1 < n && s[i] == '<' && s[i + 1] == '/') --state.level;
        for (int l = 0; l < state.level; ++l) out += INDENT;
        if (!state.quoted && i + 1 < n && s[i] == '<' && std::isalpha(static_cast<unsigned char>(s[i + 1])))
            ++state.level;
        size_t first = i, run = i;
        bool early = false;
        while (i < n && s[i] != '\n') {
            char c = s[i];
            if (state.quoted) {
                if (c == '"') state.quoted = false;
                ++i;
            } else if (c == '"') {
                state.quoted = true;
                ++i;
            } else if (c == '/' && i + 1 < n && s[i + 1] == '>') {
                --state.level;
                i += 2;
            } else if (c == '<' && i != first) {
                // A tag in the middle of a line starts a new line, after an empty one. i stays on
                // the bracket, so the next turn finds the tag at the start of a line and counts it
                // in the level.
                early = true;
                break;
            } else {
                ++i;
            }
        }
        out.append(s + run, i - run);
        out += '\n';
        if (early) {
            out += '\n';
            continue;
        }
        if (i < n) ++i;  // the line feed
    }
}

}  // namespace

std::string SvgIndent(const std::string& source) {
    std::string out;
    out.reserve(source.size() + source.size() / 4);
    SvgIndentState state;
    indent_into(out, state, source);
    return out;
}

std::string MSVGCanvas::GetSvgText(int width, int height) const {
    std::string header = "<svg\n";
    header += format("xmlns:svg=\"%s\"\n", SVG_NAMESPACE);
    header += format("xmlns=\"%s\"\n", SVG_NAMESPACE);
    header += "version=\"1.0\"\n";
    header += format("width=\"%d\"\n", width);
    header += format("height=\"%d\"\n", height);
    header += "id=\"svg2\">\n";
    header += "<defs\n";
    header += "id=\"defs4\" />\n";
    header += "<g id=\"layer1\">\n";
    std::string document;
    document.reserve(header.size() + text_.size() + text_.size() / 4 + 64);
    // One state serves all three pieces: the header leaves svg and g open at level 2, the recorded
    // elements are indented from there, and the closing tags bring the level back to 0.
    SvgIndentState state;
    indent_into(document, state, header);
    indent_into(document, state, text_);
    indent_into(document, state, "</g>\n</svg>\n");
    return document;
}

}  // namespace kovawin
