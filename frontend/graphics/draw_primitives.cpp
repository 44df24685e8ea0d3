// The drawing words: images, circles and arcs, ellipses, lines, polygons,
// rectangles, segments, text and its measure.
#include "frontend/graphics/draw_list.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/char_tables.h"
#include "frontend/core/array_values.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"

namespace kovawin {

using namespace draw_error;

namespace {

// Carries out the drawing words that put figures, text and images on the owner's canvas, and the
// one that measures text. Each word unpacks its command record from item 1 on, turns user units
// into device pixels with the Map functions, and draws through `wrapper_` with the current pen,
// brush and font. Two shared walkers split a command into figures or line matrices and stop at the
// first non-zero result, so what was drawn before an error stays on the canvas. Text drawing and
// text measuring share a third walker, which keeps their handling of control characters in step.
constexpr double PI = 3.141592654;
// Added before rounding a style down, so that 2.999995 in a floating matrix still counts as 3.
constexpr double STYLE_TOLERANCE = 0.00001;
constexpr int MAX_STYLE = 7;
// Bits of the style number, added together: 5 asks for the curve (1) and the end edge (4) but no
// start edge.
constexpr int STYLE_OUTLINE = 1, STYLE_START_EDGE = 2, STYLE_END_EDGE = 4;
// Style 7 is all three bits. For chords the start-edge bit stands for the straight side, so 3 is
// already the complete outline.
constexpr int PIE_STYLE = 7, CHORD_STYLE = 3;
constexpr double FULL_CIRCLE = 360;
constexpr double ROTATED_STEPS = 50;
// One step is 360 / `ROTATED_STEPS`; change the two together, or the number of points will no
// longer cover the span.
constexpr double ROTATED_STEP = 7.2;
constexpr uint32_t TEXT_PIECE = 510;
constexpr uint32_t FILE_NAME_LIMIT = 260;
constexpr uint8_t CODE_RETURN = 13, CODE_LINE_FEED = 10, CODE_LINE_FEED_2 = 138;
constexpr uint8_t CODE_LINE_START = 141, CODE_BACKSPACE = 8, CODE_BACKSPACE_2 = 136, CODE_FLUSH = 140;
constexpr const char* LINE_HEIGHT_SAMPLE = "MyMy";
constexpr const char* BACKSPACE_SAMPLE = "M";

uint32_t count_of(const uint8_t* rec) { return uint32_t(RecordCountOf(rec)); }

double radians(double degrees) { return degrees * PI / 180; }

using FigureVisitor = std::function<int(const double* values, int n)>;

// Calls the visitor on each figure of a command in the scalar, item or
// matrix form.  `style_column` (or -1) is read from a floating matrix as
// a whole number.
int ForEachFigure(const uint8_t* command, int style_column, const FigureVisitor& visit) {
    // The rank of item 1 alone picks the form: a scalar makes the whole command one figure, a
    // vector makes each item a figure, and a matrix makes each row one.
    uint32_t n = count_of(command);
    if (n < 2) return LENGTH;
    const uint8_t* first = RecordItem(command, 1);
    std::vector<double> values;
    switch (RecordRankOf(first)) {
    case 0:
        for (uint32_t i = 1; i < n; ++i) {
            bool error = false;
            values.push_back(GetArrayElementAsFloat(i, command, &error));
            if (error) return DOMAIN;
        }
        return visit(values.data(), int(values.size()));
    case 1:
        for (uint32_t i = 1; i < n; ++i) {
            const uint8_t* item = RecordItem(command, i);
            // Item 1 chose the vector form, so a later item of another rank is refused, but only
            // once the figures before it are drawn.
            if (RecordRankOf(item) != 1) return RANK;
            values.clear();
            for (uint32_t k = 0; k < count_of(item); ++k) {
                bool error = false;
                values.push_back(GetArrayElementAsFloat(k, item, &error));
                if (error) return DOMAIN;
            }
            if (int rc = visit(values.data(), int(values.size()))) return rc;
        }
        return OK;
    case 2: {
        if (n != 2) return LENGTH;
        uint8_t type = RecordTypeOf(first);
        if (type == RECORD_BOOL) return OK;
        if (type != RECORD_INT && type != RECORD_FLOAT) return DOMAIN;
        uint32_t rows = RecordShapeOf(first, 0), columns = RecordShapeOf(first, 1);
        for (uint32_t r = 0; r < rows; ++r) {
            values.clear();
            for (uint32_t c = 0; c < columns; ++c) {
                bool error = false;
                double v = GetArrayElementAsFloat(r * columns + c, first, &error);
                if (error) return DOMAIN;
                // All columns of a floating matrix are floating, so a computed style may fall just
                // short of a whole number and would fail the whole-number test in `DrawCircle`.
                // The other columns keep their fractions.
                if (type == RECORD_FLOAT && int(c) == style_column) v = std::floor(v + STYLE_TOLERANCE);
                values.push_back(v);
            }
            if (int rc = visit(values.data(), int(values.size()))) return rc;
        }
        return OK;
    }
    default: return RANK;
    }
}

// The line lists of a command: numeric matrices of (y, x) rows.
using LineVisitor = std::function<int(const uint8_t* matrix, uint32_t rows, uint32_t columns)>;

// Checks each matrix only when its turn comes, so a bad third matrix leaves the first two drawn. A
// command with nothing after the word succeeds without a visit.
int ForEachMatrix(const uint8_t* command, const LineVisitor& visit) {
    uint32_t n = count_of(command);
    for (uint32_t i = 1; i < n; ++i) {
        const uint8_t* item = RecordItem(command, i);
        uint8_t type = RecordTypeOf(item);
        if (RecordRankOf(item) != 2) return RANK;
        if (type != RECORD_INT && type != RECORD_FLOAT && type != RECORD_BOOL) return DOMAIN;
        if (int rc = visit(item, RecordShapeOf(item, 0), RecordShapeOf(item, 1))) return rc;
    }
    return OK;
}

// Reads by row-major index: in a two-column matrix row r has its y at 2r and its x at 2r + 1. The
// error flag is dropped because `ForEachMatrix` has already limited the matrix to numeric types.
double element(const uint8_t* matrix, uint32_t i) {
    bool error = false;
    return GetArrayElementAsFloat(i, matrix, &error);
}

}  // namespace

// Lets a style leave out some edges: the area is filled first with no border, then the caller
// draws the wanted edges with the restored pen. The brush is left alone, so the fill uses the
// current one.
template <class Fill>
void QwiDraw::FillWithoutOutline(Fill fill) {
    DrawPen saved = wrapper_.pen;
    wrapper_.pen.width = 1;
    wrapper_.pen.style = PEN_CLEAR;
    fill();
    wrapper_.pen = saved;
}

// Circles, arcs, pies and chords.

int QwiDraw::DrawCircle(const uint8_t* command, bool chord) {
    constexpr int STYLE_INDEX = 6;
    return ForEachFigure(command, STYLE_INDEX, [&](const double* v, int n) {
        // Values are y, x, radius, aspect, start, end, style, rotation. Five are refused because a
        // start angle needs its end.
        if (n != 3 && n != 4 && n != 6 && n != 7 && n != 8) return LENGTH;
        // Values not given keep these defaults: aspect 1, angles 0 to 360, style 1, no rotation.
        // So 100 200 50 is a round figure of radius 50 centred at y 100, x 200.
        double figure[8] = {0, 0, 0, 1, 0, FULL_CIRCLE, 1, 0};
        std::copy(v, v + n, figure);
        double style = figure[STYLE_INDEX];
        // Past this test the style is a whole number from 0 to 7, which the two drawing methods
        // rely on when they cast it to int and test its bits.
        if (style != std::floor(style) || style < 0 || style > MAX_STYLE) return DOMAIN;
        // A rotation of 0 takes the direct path, which uses the canvas's own curve calls instead
        // of a polygon of sampled points.
        if (n == 8 && figure[7] != 0) DrawRotatedArcFigure(figure, chord);
        else DrawArcFigure(figure, n, chord);
        return OK;
    });
}

// The sign of the aspect says which radius the given one is. With radius 10, aspect 2 gives 10
// across and 20 down, while aspect -2 gives 20 across and 10 down, both before mapping to pixels.
QwiDraw::ArcFrame QwiDraw::ArcFrameOf(const double* v) const {
    double r = std::abs(v[2]), aspect = v[3];
    ArcFrame frame{double(MapX(v[1])), double(MapY(v[0])), 0, 0};
    if (aspect > 0) {
        frame.rx = MapWidth(r);
        frame.ry = MapHeight(r * aspect);
    } else {
        frame.ry = MapHeight(r);
        frame.rx = MapWidth(std::abs(aspect) * r);
    }
    return frame;
}

void QwiDraw::DrawArcFigure(const double* v, int n, bool chord) {
    auto [cx, cy, rx, ry] = ArcFrameOf(v);
    int x1 = int(std::trunc(cx - rx)), y1 = int(std::trunc(cy - ry));
    int x2 = int(std::trunc(cx + rx)), y2 = int(std::trunc(cy + ry));
    // With no angles given the figure is a plain ellipse, the same for circles and chords, and the
    // style is not consulted.
    if (n < 5) {
        wrapper_.Ellipse(x1, y1, x2, y2);
        return;
    }
    double start = v[4], end = v[5];
    int style = int(v[6]);
    // Equal angles mean the whole figure, not an empty one.
    bool full = start == end || (start == 0 && end == FULL_CIRCLE);
    // The sine is subtracted because pixel rows count downwards, so angles grow counter-clockwise
    // from the right. With centre 100,100 and both radii 50, 45 degrees gives x 135 and y 64,
    // after dropping the fractions of 135.36 and 64.64.
    int sx = int(std::trunc(std::cos(radians(start)) * rx + cx)), sy = int(std::trunc(cy - std::sin(radians(start)) * ry));
    int ex = int(std::trunc(std::cos(radians(end)) * rx + cx)), ey = int(std::trunc(cy - std::sin(radians(end)) * ry));
    int icx = int(std::trunc(cx)), icy = int(std::trunc(cy));
    if (!chord) {
        // A whole figure has no start or end edge, so only the outline bit matters here.
        if (full) {
            if (style & STYLE_OUTLINE) wrapper_.Ellipse(x1, y1, x2, y2);
            return;
        }
        // All three edges are wanted, so one call both fills and outlines.
        if (style == PIE_STYLE) {
            wrapper_.Pie(x1, y1, x2, y2, sx, sy, ex, ey);
            return;
        }
        // The fill must come before the edges, since it would otherwise paint over the inner half
        // of them.
        FillWithoutOutline([&] { wrapper_.Pie(x1, y1, x2, y2, sx, sy, ex, ey); });
        if (style & STYLE_START_EDGE) {
            wrapper_.MoveTo(icx, icy);
            wrapper_.LineTo(sx, sy);
        }
        if (style & STYLE_OUTLINE) wrapper_.Arc(x1, y1, x2, y2, sx, sy, ex, ey);
        if (style & STYLE_END_EDGE) {
            wrapper_.MoveTo(ex, ey);
            wrapper_.LineTo(icx, icy);
        }
        return;
    }
    // A whole figure has its start and end at the same point, which leaves no chord to cut, so it
    // is drawn as an ellipse.
    auto closed = [&] {
        if (full) wrapper_.Ellipse(x1, y1, x2, y2);
        else wrapper_.Chord(x1, y1, x2, y2, sx, sy, ex, ey);
    };
    if (style == CHORD_STYLE) {
        closed();
        return;
    }
    FillWithoutOutline(closed);
    if (style & STYLE_OUTLINE) wrapper_.Arc(x1, y1, x2, y2, sx, sy, ex, ey);
    // The straight side, from the arc's start to its end. The end-edge bit plays no part in
    // chords.
    if (style & STYLE_START_EDGE) {
        wrapper_.MoveTo(sx, sy);
        wrapper_.LineTo(ex, ey);
    }
}

// A rotated figure as a polygon of its arc's points (a point every 7.2
// degrees); the points are kept in a growing array, so any span fits.
void QwiDraw::DrawRotatedArcFigure(const double* v, bool chord) {
    const ArcFrame frame = ArcFrameOf(v);
    const double rx = frame.rx, ry = frame.ry;
    double start = v[4], end = v[5], rho = radians(v[7]);
    int style = int(v[6]);
    // Angles given in falling order describe the same span as in rising order here: 270 to 90
    // becomes 90 to 270. The start edge then belongs to the smaller angle.
    if (start > end) std::swap(start, end);
    if (start == end) {
        start = 0;
        end = FULL_CIRCLE;
    }
    bool full = start == 0 && end == FULL_CIRCLE;
    // Counts the whole steps in the span. A span of 90 gives 12.5, cut to 12 points from 0 to 79.2
    // degrees past the start; the end point is added separately.
    int k = int(std::trunc((end - start) * ROTATED_STEPS / FULL_CIRCLE));
    double step = ROTATED_STEP;
    // A span shorter than one step would give no points at all, so it gets its start point here
    // and its end point below.
    if (end - start < ROTATED_STEP) {
        step = end - start;
        k = 1;
    }
    int icx = int(std::trunc(frame.cx)), icy = int(std::trunc(frame.cy));
    // Works on offsets from the centre in pixels, after the radii are mapped, so rotation keeps
    // the figure's shape even when the two axes have different scales. A positive rotation turns
    // counter-clockwise: offset 50,0 turned by 90 degrees becomes 0,-50.
    auto point_at = [&](double degrees) {
        double u = std::cos(radians(degrees)) * rx, w = -std::sin(radians(degrees)) * ry;
        return QPoint(int(std::trunc(std::cos(rho) * u + std::sin(rho) * w)) + icx,
                      int(std::trunc(-std::sin(rho) * u + std::cos(rho) * w)) + icy);
    };
    std::vector<QPoint> points;
    for (int i = 0; i < k && start + i * step <= end; ++i) points.push_back(point_at(start + i * step));
    // A whole figure leaves this point out because 360 degrees would repeat the first one.
    if (!full) points.push_back(point_at(end));
    // A partial pie gets the centre as its last corner. From here on `last` is the centre and
    // `last - 1` the arc's end; in the other cases `last` is the final arc point.
    bool centred = !chord && !full;
    if (centred) points.push_back(QPoint(icx, icy));
    int last = int(points.size()) - 1;
    auto polyline = [&](int from, int to) {
        wrapper_.MoveTo(points[size_t(from)].x(), points[size_t(from)].y());
        for (int i = from + 1; i <= to; ++i) wrapper_.LineTo(points[size_t(i)].x(), points[size_t(i)].y());
    };
    if (chord) {
        if (style == CHORD_STYLE) {
            // `Polygon` is passed the index of the last point, not the number of points.
            wrapper_.Polygon(points.data(), last);
            return;
        }
        FillWithoutOutline([&] { wrapper_.Polygon(points.data(), last); });
        if (style & STYLE_OUTLINE) polyline(0, last);
        if (style & STYLE_START_EDGE) {
            wrapper_.MoveTo(points[size_t(last)].x(), points[size_t(last)].y());
            wrapper_.LineTo(points[0].x(), points[0].y());
        }
        return;
    }
    if (style == PIE_STYLE) {
        wrapper_.Polygon(points.data(), last);
        return;
    }
    FillWithoutOutline([&] { wrapper_.Polygon(points.data(), last); });
    if ((style & STYLE_START_EDGE) && !full) {
        wrapper_.MoveTo(icx, icy);
        wrapper_.LineTo(points[0].x(), points[0].y());
    }
    if (style & STYLE_OUTLINE) {
        // Stops the curve before the centre, which is not part of the arc. A whole figure instead
        // needs the extra line back to its first point, as its end point was left out.
        if (centred) {
            polyline(0, last - 1);
        } else {
            polyline(0, last);
            wrapper_.LineTo(points[0].x(), points[0].y());
        }
    }
    // The arc's end is the point just before the centre. This index is right only for a partial
    // figure, hence the test for `full`.
    if ((style & STYLE_END_EDGE) && !full) {
        wrapper_.MoveTo(points[size_t(last - 1)].x(), points[size_t(last - 1)].y());
        wrapper_.LineTo(icx, icy);
    }
}

int QwiDraw::DrawEllipse(const uint8_t* command) {
    uint32_t n = count_of(command);
    // In the scalar form the count is tested before any value is read, so a wrong count gives
    // `LENGTH` even if a value is also bad. Five is the word plus four values.
    if (n >= 2 && RecordRankOf(RecordItem(command, 1)) == 0 && n != 5) return LENGTH;
    return ForEachFigure(command, -1, [&](const double* v, int n) {
        if (n != 4) return LENGTH;
        // The position is a corner, not the centre, followed by height and then width. The inner
        // `n` counts one figure's values and hides the record's count outside.
        int dy = MapY(v[0]), dx = MapX(v[1]), dh = MapHeight(v[2]), dw = MapWidth(v[3]);
        wrapper_.Ellipse(dx, dy, dx + dw, dy + dh);
        return OK;
    });
}

int QwiDraw::DrawRect(const uint8_t* command) {
    uint32_t n = count_of(command);
    // Five is the word plus y, x, height and width; seven adds the height and width of the corner
    // rounding.
    if (n >= 2 && RecordRankOf(RecordItem(command, 1)) == 0 && n != 5 && n != 7) return LENGTH;
    return ForEachFigure(command, -1, [&](const double* v, int k) {
        if (k != 4 && k != 6) return LENGTH;
        int dy = MapY(v[0]), dx = MapX(v[1]), dh = MapHeight(v[2]), dw = MapWidth(v[3]);
        // The corner sizes arrive height first, like the positions, and are swapped for
        // `RoundRect`, which is given the across value first.
        if (k == 4) wrapper_.Rectangle(dx, dy, dx + dw, dy + dh);
        else wrapper_.RoundRect(dx, dy, dx + dw, dy + dh, MapWidth(v[5]), MapHeight(v[4]));
        return OK;
    });
}

// Each matrix is a separate line, since its first row moves the pen without drawing. The column
// test comes first, so a one-row matrix of the wrong width is an error, while a one-row matrix of
// two columns just draws nothing.
int QwiDraw::DrawLine(const uint8_t* command) {
    return ForEachMatrix(command, [&](const uint8_t* m, uint32_t rows, uint32_t columns) {
        if (columns != 2) return LENGTH;
        if (rows < 2) return OK;
        wrapper_.MoveTo(MapX(element(m, 1)), MapY(element(m, 0)));
        for (uint32_t r = 1; r < rows; ++r) wrapper_.LineTo(MapX(element(m, 2 * r + 1)), MapY(element(m, 2 * r)));
        return OK;
    });
}

int QwiDraw::DrawPoly(const uint8_t* command) {
    return ForEachMatrix(command, [&](const uint8_t* m, uint32_t rows, uint32_t columns) {
        if (columns != 2) return LENGTH;
        // Fewer than three points enclose no area; such a matrix is skipped and the next one is
        // still drawn.
        if (rows < 3) return OK;
        std::vector<QPoint> points;
        points.reserve(rows);
        for (uint32_t r = 0; r < rows; ++r) points.emplace_back(MapX(element(m, 2 * r + 1)), MapY(element(m, 2 * r)));
        wrapper_.Polygon(points.data(), int(rows) - 1);
        return OK;
    });
}

// Each row is a line of its own made of y, x pairs. Four columns give one segment per row, and six
// give two joined segments.
int QwiDraw::DrawSegment(const uint8_t* command) {
    // A matrix of fewer than four columns ends the command.
    constexpr int END = -1;
    int rc = ForEachMatrix(command, [&](const uint8_t* m, uint32_t rows, uint32_t columns) {
        if (columns % 2 != 0) return LENGTH;
        if (columns < 4) return END;
        for (uint32_t r = 0; r < rows; ++r) {
            uint32_t base = r * columns;
            wrapper_.MoveTo(MapX(element(m, base + 1)), MapY(element(m, base)));
            for (uint32_t c = 2; c < columns; c += 2)
                wrapper_.LineTo(MapX(element(m, base + c + 1)), MapY(element(m, base + c)));
        }
        return OK;
    });
    // `END` is non-zero only to make `ForEachMatrix` stop, so it is turned back into success here.
    // Matrices after the narrow one are not looked at.
    return rc == END ? OK : rc;
}

// Text.

namespace {

// Walks a text as 'text' writes it: pieces of at most 510 characters,
// with the line and position controls.  The callbacks see the ANSI piece
// and the control that ended it.
struct TextWalk {
    std::function<void(const std::string& piece)> flush;
    std::function<void()> new_row;      // a carriage return or a row's end
    std::function<void()> line_feed;    // down a line, x kept
    std::function<void()> line_start;   // x back to 0
    std::function<void()> backspace;    // x back one "M"
};

// The `flush` callback may be given an empty piece, for instance between two controls or for an
// empty text, so callers must cope with that.
int WalkText(const uint8_t* text, const TextWalk& walk) {
    if (RecordTypeOf(text) != RECORD_CHAR || RecordRankOf(text) > 2) return DOMAIN;
    uint64_t count = RecordCountOf(text);
    uint64_t row_length = RecordRankOf(text) == 2 ? RecordShapeOf(text, 1) : count + 1;
    const uint8_t* chars = RecordDataOf(text);
    std::string piece;
    uint64_t in_row = 0;
    auto flush = [&] {
        walk.flush(piece);
        piece.clear();
    };
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t c = chars[i];
        // Tested before a character, not after one, so the last row gets no break after it: a 2 by
        // 3 text breaks once, before its fourth character.
        if (RecordRankOf(text) == 2 && in_row == row_length) {
            flush();
            walk.new_row();
            in_row = 0;
        }
        // Controls count too, because this follows the matrix's columns and not the visible
        // characters.
        ++in_row;
        // Pending characters are flushed before a control acts, as they belong at the position the
        // control is about to change. Controls are matched on the raw code, before translation to
        // ANSI.
        switch (c) {
        case CODE_RETURN: flush(); walk.new_row(); break;
        case CODE_LINE_FEED:
        case CODE_LINE_FEED_2: flush(); walk.line_feed(); break;
        case CODE_LINE_START: flush(); walk.line_start(); break;
        case CODE_BACKSPACE:
        case CODE_BACKSPACE_2: flush(); walk.backspace(); break;
        case CODE_FLUSH: flush(); break;
        default:
            piece += char(AplToAnsi(c));
            // A full piece goes out with no control after it, so the next piece carries on from
            // where it ended.
            if (piece.size() == TEXT_PIECE) flush();
        }
    }
    flush();
    return OK;
}

}  // namespace

int QwiDraw::DrawText(const uint8_t* command) {
    if (!IsNested(command)) return DOMAIN;
    uint32_t n = count_of(command);
    if (n < 4 || n > 6) return LENGTH;
    bool error = false;
    double y = GetArrayElementAsFloat(2, command, &error);
    double x = GetArrayElementAsFloat(3, command, &error);
    // Optional items 4 and 5 are read only for the error flag, so a value that cannot be read as a
    // number refuses the command before anything is drawn.
    for (uint32_t i = 4; i < n; ++i) GetArrayElementAsFloat(i, command, &error);
    if (error) return DOMAIN;
    const uint8_t* text = RecordItem(command, 1);
    if (RecordTypeOf(text) != RECORD_CHAR || RecordRankOf(text) > 2) return DOMAIN;
    int dy = MapY(y), start_x = MapX(x), dx = start_x;
    // Measured on a fixed sample, so rows are evenly spaced whatever characters they hold.
    // `TextSize` uses the same sample and so agrees with what is drawn.
    int line_height = wrapper_.TextHeight(LINE_HEIGHT_SAMPLE);
    // The brush is borrowed to paint the text's background: solid in the text background colour
    // when the text is opaque, clear otherwise. It is put back after the walk, whether or not the
    // walk succeeds.
    DrawBrush saved = wrapper_.brush;
    wrapper_.brush.pattern.reset();
    if (wrapper_.GetTextFlags() & TEXT_OPAQUE) {
        wrapper_.brush.style = BRUSH_SOLID;
        wrapper_.brush.colour = text_background_;
    } else {
        wrapper_.brush.style = BRUSH_CLEAR;
    }
    TextWalk walk;
    walk.flush = [&](const std::string& piece) {
        // Keeps `dx` as the last control set it when there is nothing to draw.
        if (piece.empty()) return;
        TextOutAt(dx, dy, piece);
        // The next piece starts where the pen was left after this one, so pieces of a long text
        // join up.
        dx = wrapper_.GetPenPos().x();
    };
    walk.new_row = [&] {
        dx = start_x;
        dy += line_height;
    };
    walk.line_feed = [&] { dy += line_height; };
    // Goes to the canvas's left edge, pixel 0, whereas `new_row` returns to the x the command
    // gave.
    walk.line_start = [&] { dx = 0; };
    walk.backspace = [&] { dx = std::max(0, dx - wrapper_.TextWidth(BACKSPACE_SAMPLE)); };
    int rc = WalkText(text, walk);
    wrapper_.brush = saved;
    return rc;
}

// Follows the same walk as `DrawText` but measures from x 0, answering height then width for each
// text. If a text is refused, the method returns before `result_` is touched.
int QwiDraw::TextSize(const uint8_t* command) {
    uint32_t n = count_of(command);
    std::vector<ArrayValue> pairs;
    int line_height = wrapper_.TextHeight(LINE_HEIGHT_SAMPLE);
    for (uint32_t i = 1; i < n; ++i) {
        // Counting starts at one line, so an empty text still has the height of a line.
        int lines = 1, width = 0, widest = 0;
        TextWalk walk;
        walk.flush = [&](const std::string& piece) {
            width += wrapper_.TextWidth(piece);
            // The widest point is kept apart from the running width, so moving back with a
            // backspace or line start does not shrink the answer.
            widest = std::max(widest, width);
        };
        walk.new_row = [&] {
            ++lines;
            width = 0;
        };
        walk.line_feed = [&] { ++lines; };
        walk.line_start = [&] { width = 0; };
        walk.backspace = [&] { width = std::max(0, width - wrapper_.TextWidth(BACKSPACE_SAMPLE)); };
        if (int rc = WalkText(RecordItem(command, i), walk)) return rc;
        int high = lines * line_height;
        // Pixels are turned back into the units the caller draws in: 32 pixels high at a
        // `y_scale_` of 2 answers 16.
        if (const MChart* chart = ChartInUse())
            pairs.push_back(ArrayValue::Floats({chart->PixelsToYLength(high), chart->PixelsToXLength(widest)}));
        else
            pairs.push_back(ArrayValue::Floats({high / y_scale_, widest / x_scale_}));
    }
    // A single text answers a plain pair; several answer a nested vector of pairs.
    if (pairs.size() == 1) {
        result_ = EncodeArray(pairs[0]);
    } else if (pairs.empty()) {
        // With no texts the answer is an empty nested vector. It is built around one pair and then
        // given length 0, so the pair remains as the pattern of its items.
        ArrayValue empty = ArrayValue::Nested({ArrayValue::Floats({0, 0})});
        empty.shape = {0};
        result_ = EncodeArray(empty);
    } else {
        result_ = EncodeArray(ArrayValue::Nested(std::move(pairs)));
    }
    return OK;
}

// Images.

int QwiDraw::DrawImage(const uint8_t* command, DrawResource& resource) {
    uint32_t n = count_of(command);
    if (n < 2) return LENGTH;
    const uint8_t* first = RecordItem(command, 1);
    uint8_t type = RecordTypeOf(first);
    // An image is either a character vector naming a file or a matrix of pixels. If item 1 is one,
    // the whole command describes a single image; otherwise each item describes its own.
    bool image = IsCharVector(first) ||
                 (RecordRankOf(first) == 2 && (type == RECORD_INT || type == RECORD_BOOL));
    // Slot 0 is used by this form only; the list form numbers its slots from 1.
    if (image) return DrawImageItem(command, 1, n - 1, 0, resource);
    if (RecordRankOf(first) != 1) return RANK;
    for (uint32_t i = 1; i < n; ++i) {
        const uint8_t* item = RecordItem(command, i);
        uint8_t t = RecordTypeOf(item);
        int rc;
        if (RecordRankOf(item) == 2 && (t == RECORD_INT || t == RECORD_BOOL)) {
            // A bare matrix in a list carries no position, so it is drawn at pixel 0,0 in its own
            // size.
            rc = DrawImageItem(command, i, 1, i, resource);
        } else if (RecordRankOf(item) == 1 && IsNested(item)) {
            // Starts at item 0 because, unlike the command itself, a nested item has no word in
            // front.
            rc = DrawImageItem(item, 0, count_of(item), i, resource);
        } else {
            rc = RANK;
        }
        if (rc) return rc;
    }
    return OK;
}

// One image from `values` items first .. first+n-1: image, y, x [, height,
// width [, stretch]].  Each image of a command is cached in its own slot.
int QwiDraw::DrawImageItem(const uint8_t* values, uint32_t first, uint32_t n, uint32_t slot, DrawResource& resource) {
    if (n < 1 || n > 6) return LENGTH;
    const uint8_t* source = RecordItem(values, first);
    uint8_t type = RecordTypeOf(source);
    bool matrix = RecordRankOf(source) == 2 && (type == RECORD_INT || type == RECORD_BOOL);
    if (!matrix && !IsCharVector(source)) return DOMAIN;
    bool error = false;
    int dy = 0, dx = 0, dh = 0, dw = 0;
    bool stretch = false;
    if (n >= 3) {
        dy = MapY(GetArrayElementAsFloat(first + 1, values, &error));
        dx = MapX(GetArrayElementAsFloat(first + 2, values, &error));
    }
    if (n >= 5) {
        dh = MapHeight(GetArrayElementAsFloat(first + 3, values, &error));
        dw = MapWidth(GetArrayElementAsFloat(first + 4, values, &error));
    }
    if (n == 6) stretch = GetArrayElement(first + 5, values, RECORD_BOOL, &error) != 0;
    // All numbers are checked before a cache slot is made or a file is loaded.
    if (error) return DOMAIN;
    // A reference into the map, so assigning to `cached` stores the image in the entry's resource.
    // A replay with the same resource finds it there and does not read the file again.
    std::shared_ptr<const QImage>& cached = resource.images[slot];
    if (!cached) {
        if (matrix) {
            uint32_t rows = RecordShapeOf(source, 0), columns = RecordShapeOf(source, 1);
            auto image = std::make_shared<QImage>(int(columns), int(rows), QImage::Format_RGB32);
            // An empty matrix also gives a null `QImage`, so only a null image that should have
            // pixels counts as a failed allocation.
            if (image->isNull() && rows * columns > 0) return NO_MEMORY;
            const uint8_t* data = RecordDataOf(source);
            auto value = [&](uint64_t i) {
                // Booleans are packed 32 to a little-endian word, highest bit first: item 0 is bit
                // 31 of the first word and item 33 is bit 30 of the second.
                return type == RECORD_BOOL ? int32_t(load_le32(data + 4 * (i / 32)) >> (31 - i % 32) & 1)
                                           : int32_t(load_le32(data + 4 * i));
            };
            // The whole matrix decides how its numbers are read. If it holds nothing but 0 and 1
            // they mean black and white; a single other value makes them all colour numbers, and 1
            // is then an almost black red.
            bool two_colours = true;
            for (uint64_t i = 0; i < uint64_t(rows) * columns && two_colours; ++i) two_colours = value(i) == 0 || value(i) == 1;
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < columns; ++c) {
                    // As a colour number, 33023 (0x80FF) splits into red 255, green 128 and blue
                    // 0.
                    int32_t v = value(uint64_t(r) * columns + c);
                    // Colour numbers: red + 256 × green + 65536 × blue.
                    QRgb rgb = two_colours ? (v ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                                           : qRgb(v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF);
                    image->setPixel(int(c), int(r), rgb);
                }
            cached = image;
        } else {
            // One byte more than the limit passed on, leaving room for a terminator.
            char name[FILE_NAME_LIMIT + 1];
            if (int rc = ArrayToAnsiString(source, name, FILE_NAME_LIMIT)) return rc;
            auto image = std::make_shared<QImage>();
            if (!image->load(QString::fromLocal8Bit(name))) {
                // Drops the empty entry made by the lookup above. This also ends the life of what
                // `cached` refers to, so nothing may use it between here and the return.
                resource.images.erase(slot);
                return FILE_FAILED;
            }
            cached = image;
        }
    }
    const QImage& image = *cached;
    // Without a size the image keeps its own. With one, `stretch` scales the whole image to fit;
    // otherwise the top left part of that size is copied unscaled.
    if (n < 5) wrapper_.Draw(dx, dy, image);
    else if (stretch) wrapper_.StretchDraw(DeviceRect{dx, dy, dx + dw, dy + dh}, image);
    else wrapper_.CopyRect(DeviceRect{dx, dy, dx + dw, dy + dh}, image, DeviceRect{0, 0, dw, dh});
    return OK;
}

}  // namespace kovawin
