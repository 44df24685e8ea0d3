// Drawing one series (line, scatter, stair, area, hilo, candle, bars),
// the stacked bars of all series, the markers, and the pies.  Every value
// goes through the chart's conversions to pixels.
#include "frontend/graphics/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kovawin {

namespace {

// Has capitals and letters that reach below the line, so its height serves for rows of text
// whatever the labels contain.
constexpr const char* HEIGHT_PROBE = "MyMy";
constexpr double DEGREES = 3.14159265358979323846 / 180;
// Tested before a piece is added, so a label can end up longer than this by its last piece.
constexpr size_t PIE_LABEL_LIMIT = 90;
constexpr int PIE_LABEL_SMALLEST_FONT = 11;  // pixels: 8 points at 96 dots an inch
// A slice's rays are given by points this far from the centre: only their
// direction counts, and two rays of a thin slice must not meet in one
// pixel, which the canvas would take for the whole circle.
constexpr double PIE_RAY_REACH = 1 << 20;

int pen_style(int line_type) {
    static constexpr int STYLES[] = {PEN_SOLID, PEN_DASH, PEN_DOT, PEN_DASH_DOT, PEN_DASH_DOT_DOT};
    return line_type >= 0 && line_type < 5 ? STYLES[line_type] : PEN_SOLID;
}

// Patterns 0 and 1 stand for solid and clear; from 2 on, the number is used directly as the
// canvas's brush style, and one past the last style falls back to solid.
int brush_style(int pattern) {
    if (pattern == 0) return BRUSH_SOLID;
    if (pattern == 1) return BRUSH_CLEAR;
    return pattern < BRUSH_STYLE_COUNT ? pattern : BRUSH_SOLID;
}

}  // namespace

// A width of -1 takes the chart's own. In monochrome the line type is what tells series apart, so
// it is used even when it is just the default from AddSeries; in colour it counts only once it was
// set.
void MChart::SetSeriesPen(const MChartSeries& s) {
    int width = s.line_width == -1 ? line_width : s.line_width;
    if (monochrome)
        wrapper.pen = DrawPen{ColourOr(foreground), pen_style(s.line_type), width, PEN_MODE_COPY};
    else
        wrapper.pen = DrawPen{ColourOr(s.colour), s.line_type_set ? pen_style(s.line_type) : PEN_SOLID, width, PEN_MODE_COPY};
}

// The pen takes the brush's colour, so the outline blends with the fill. An earlier pattern has to
// be reset, or it would stay on the shared brush.
void MChart::SetSeriesBrush(const MChartSeries& s) {
    DrawColour c = ColourOr(s.colour);
    wrapper.pen = DrawPen{c, PEN_SOLID, 1, PEN_MODE_COPY};
    wrapper.brush.colour = c;
    wrapper.brush.pattern.reset();
    wrapper.brush.style = (monochrome || s.fill_pattern_set) ? brush_style(s.fill_pattern) : BRUSH_SOLID;
}

// The types that break out of the switch, line and stair, may get markers on top; scatter always
// draws its own. The series needs at least one value, since the line and stair code starts from
// y[0].
void MChart::DrawSeries(const MChartSeries& s, int type, int bar_index, int bar_count) {
    switch (type) {
    case CHART_SCATTER:
        DrawMarkers(s, s.marker);
        return;
    case CHART_BAR:
        DrawBarSeries(s, bar_index, bar_count);
        return;
    case CHART_HORIZ_BAR:
        DrawHorizBarSeries(s, bar_index, bar_count);
        return;
    case CHART_STAIR:
        DrawStairSeries(s);
        break;
    case CHART_AREA:
        DrawAreaSeries(s);
        return;
    case CHART_HILO:
        DrawHiLoSeries(s, false);
        return;
    case CHART_CANDLE:
        DrawHiLoSeries(s, true);
        return;
    default:
        DrawLineSeries(s);
        break;
    }
    if (s.marker_set) DrawMarkers(s, s.marker);
}

// A solid line through many points that fall in one pixel column covers
// exactly the column's span from its lowest to its highest point, so such
// a run is drawn as the strokes to its extremes and on to its last point:
// the same pixels, and a million points cost a few thousand strokes.
// Dashed lines keep every stroke, since the dash pattern runs along them.
void MChart::DrawLineSeries(const MChartSeries& s) {
    SetSeriesPen(s);
    int x = XToPixel(PointX(s, 0)), y = YToPixel(s.y[0]);
    wrapper.MoveTo(x, y);
    // This looks at the pen that SetSeriesPen has just chosen, so a dashed type that is not in
    // effect in colour still gets the shorter path below.
    if (wrapper.pen.style != PEN_SOLID) {
        for (int i = 1; i < s.Count(); ++i) wrapper.LineTo(XToPixel(PointX(s, i)), YToPixel(s.y[size_t(i)]));
        return;
    }
    // The run in the current column: its first point is drawn already.
    int column = x, at = y, low = y, high = y, last = y;
    bool pending = false;
    // Tracks where the pen stands, so that an extreme equal to the current height adds no empty
    // stroke.
    auto stroke = [&](int to) {
        if (to != at) wrapper.LineTo(column, to);
        at = to;
    };
    // For a column with pixel heights 50, 40, 70, 60 the strokes go from 50 to 40, to 70, and to
    // 60. Ending on the last point matters, because the stroke to the next column starts there.
    auto flush = [&] {
        if (!pending) return;
        stroke(low);
        stroke(high);
        stroke(last);
        pending = false;
    };
    for (int i = 1; i < s.Count(); ++i) {
        int px = XToPixel(PointX(s, i)), py = YToPixel(s.y[size_t(i)]);
        if (px == column) {
            low = std::min(low, py);
            high = std::max(high, py);
            last = py;
            pending = true;
            continue;
        }
        // The finished column must be drawn before the pen leaves it, or its extremes would be
        // lost and the next stroke would start from the wrong height.
        flush();
        wrapper.LineTo(px, py);
        column = px;
        at = low = high = last = py;
    }
    // No further column follows to trigger the last run, so it is drawn here.
    flush();
}

void MChart::DrawStairSeries(const MChartSeries& s) {
    SetSeriesPen(s);
    wrapper.MoveTo(XToPixel(PointX(s, 0)), YToPixel(s.y[0]));
    for (int i = 1; i < s.Count(); ++i) {
        int x = XToPixel(PointX(s, i));
        // Runs level at the old height up to the new x and then goes straight to the new height,
        // so a value holds until the next point.
        wrapper.LineTo(x, YToPixel(s.y[size_t(i) - 1]));
        wrapper.LineTo(x, YToPixel(s.y[size_t(i)]));
    }
}

void MChart::DrawAreaSeries(const MChartSeries& s) {
    SetSeriesBrush(s);
    std::vector<QPoint> points;
    points.reserve(size_t(s.Count()) + 2);
    // The area is filled to the y crossing, which by default is zero when the data has both signs,
    // so negative stretches hang below it.
    int base = YToPixel(y_crossing);
    points.emplace_back(XToPixel(x_range.low), base);
    for (int i = 0; i < s.Count(); ++i) points.emplace_back(XToPixel(PointX(s, i)), YToPixel(s.y[size_t(i)]));
    points.emplace_back(XToPixel(PointX(s, s.Count() - 1)), base);
    wrapper.Polygon(points.data(), int(points.size()) - 1);
}

// The four lists may differ in length, and each part is drawn where its data exists: the stick
// needs both high and low, the box both open and close. The close is the series' y.
void MChart::DrawHiLoSeries(const MChartSeries& s, bool candle) {
    SetSeriesPen(s);
    size_t n = std::max({s.y.size(), s.high.size(), s.low.size(), s.open.size()});
    int t = minor_tick_length;
    for (size_t i = 0; i < n; ++i) {
        // A series with its own x ends at its last x, however long the other lists are.
        if (!s.x.empty() && i >= s.x.size()) break;
        int x = XToPixel(PointX(s, int(i)));
        if (i < s.high.size() && i < s.low.size()) {
            wrapper.MoveTo(x, YToPixel(s.high[i]));
            wrapper.LineTo(x, YToPixel(s.low[i]));
        }
        bool has_open = i < s.open.size(), has_close = i < s.y.size();
        // Hilo marks the open with a tick to the left of the stick and the close with one to the
        // right; a candle uses the same length as half the width of its box.
        if (!candle) {
            if (has_open) {
                int y = YToPixel(s.open[i]);
                wrapper.MoveTo(x, y);
                wrapper.LineTo(x - t, y);
            }
            if (has_close) {
                int y = YToPixel(s.y[i]);
                wrapper.MoveTo(x, y);
                wrapper.LineTo(x + t, y);
            }
        } else if (has_open && has_close) {
            int yo = YToPixel(s.open[i]), yc = YToPixel(s.y[i]);
            // A box between equal prices would have no height, so a flat stroke marks the price
            // instead.
            if (s.y[i] == s.open[i]) {
                wrapper.MoveTo(x - t, yo);
                wrapper.LineTo(x + t, yo);
            } else {
                wrapper.brush.pattern.reset();
                wrapper.brush.style = BRUSH_SOLID;
                // A fall is filled in the pen's colour and a rise in the background's, or in white
                // when the background is negative.
                wrapper.brush.colour = s.y[i] < s.open[i] ? wrapper.pen.colour : ColourOr(background < 0 ? 0xFFFFFF : background);
                wrapper.Rectangle(x - t, std::min(yo, yc), x + t, std::max(yo, yc));
            }
        }
    }
}

// Each point has a slot that the bar series share, centred on the point, with bar_width as the
// percentage filled. With 80 and two series, f is 0.4 and offset 0.6: for the first point the bars
// run from 0.6 to 1.0 and from 1.0 to 1.4, around category 1.
void MChart::DrawBarSeries(const MChartSeries& s, int index, int count) {
    SetSeriesBrush(s);
    // Bars with x get a slot from the axis range and the number of points, counted as at least 10
    // so that a few points do not make huge bars. Starting at x - w puts the centre of the slot on
    // x.
    double w = s.x.empty() ? 1 : (x_range.high - x_range.low) / std::max<double>(10, double(s.x.size()));
    double f = bar_width / (100.0 * std::max(1, count));
    double offset = (2 - 0.01 * bar_width) / 2;
    int base_y = YToPixel(y_crossing);
    for (int i = 0; i < s.Count(); ++i) {
        double base = i < int(s.x.size()) ? s.x[size_t(i)] - w : i;
        int left = XToPixel(base + (index * f + offset) * w);
        // This is the expression that gives the next series its left edge, so neighbouring bars
        // meet without a gap.
        int right = XToPixel(base + ((index + 1) * f + offset) * w);
        int y = YToPixel(s.y[size_t(i)]);
        // A value below the crossing hangs down from it, so the edges are put in order first.
        wrapper.Rectangle(left, std::min(y, base_y), right, std::max(y, base_y));
    }
}

void MChart::DrawHorizBarSeries(const MChartSeries& s, int index, int count) {
    SetSeriesBrush(s);
    double f = bar_width / (100.0 * std::max(1, count));
    double offset = (2 - 0.01 * bar_width) / 2;
    int base_x = XToPixel(x_crossing);
    for (int i = 0; i < s.Count(); ++i) {
        // Categories run up the y axis while pixels run down, so the higher end of the slot gives
        // the top. This relies on ComputeScales having put the categories in y_range and the
        // values in x_range.
        int top = YToPixel(i + ((index + 1) * f + offset));
        int bottom = YToPixel(i + (index * f + offset));
        int x = XToPixel(s.y[size_t(i)]);
        wrapper.Rectangle(std::min(x, base_x), top, std::max(x, base_x), bottom);
    }
}

void MChart::DrawStackedBars(bool horizontal) {
    // Hidden series are left out here, while ComputeScales counts the enabled ones whether visible
    // or not, so hiding a series does not change the axes.
    int n = 0;
    for (const auto& s : series_)
        if (s->enabled && s->visible) n = std::max(n, s->Count());
    double fraction = 0.01 * bar_width, offset = (2 - fraction) / 2;
    double crossing = horizontal ? x_crossing : y_crossing;
    for (int i = 0; i < n; ++i) {
        // Two piles start at the crossing, one growing up and one down. With a crossing of 0 the
        // values 3, -2 and 4 fill 0 to 3, -2 to 0, and 3 to 7.
        double up = crossing, down = crossing;
        for (const auto& s : series_) {
            if (!s->enabled || !s->visible || s->Count() <= i) continue;
            double v = s->y[size_t(i)];
            if (v == crossing) continue;
            double from, to;
            if (v >= crossing) {
                from = up;
                to = up + v;
                up = to;
            } else {
                from = down + v;
                to = down;
                down = from;
            }
            SetSeriesBrush(*s);
            if (horizontal) {
                int a = XToPixel(from), b = XToPixel(to);
                wrapper.Rectangle(std::min(a, b), YToPixel(i + offset + fraction), std::max(a, b), YToPixel(i + offset));
            } else {
                int a = YToPixel(from), b = YToPixel(to);
                wrapper.Rectangle(XToPixel(i + offset), std::min(a, b), XToPixel(i + offset + fraction), std::max(a, b));
            }
        }
    }
}

void MChart::DrawMarkers(const MChartSeries& s, int marker) {
    // Outline and fill fall back to the series colour separately, so either can be set alone.
    ChartColour colour = s.marker_colour == CHART_DEFAULT_COLOUR ? s.colour : s.marker_colour;
    ChartColour fill = s.marker_fill_colour == CHART_DEFAULT_COLOUR ? s.colour : s.marker_fill_colour;
    for (int i = 0; i < s.Count(); ++i)
        DrawMarker(XToPixel(PointX(s, i)), YToPixel(s.y[size_t(i)]), marker, colour, fill, s.fill_marker);
}

// Replaces the pen and brush, which is why DrawSeries draws a line's markers after the line. A
// marker outside 1 to 14 draws nothing, so 0 can serve as none.
void MChart::DrawMarker(int x, int y, int marker, ChartColour colour, ChartColour fill, bool filled) {
    if (marker <= 0 || marker > 14) return;
    int r = pass_height < 200 ? 2 : pass_height < 400 ? 3 : pass_height < 600 ? 4 : 5;
    wrapper.pen = DrawPen{ColourOr(colour), PEN_SOLID, 1, PEN_MODE_COPY};
    wrapper.brush.pattern.reset();
    wrapper.brush.colour = ColourOr(fill);
    wrapper.brush.style = filled ? BRUSH_SOLID : BRUSH_CLEAR;
    auto line = [&](int x1, int y1, int x2, int y2) {
        wrapper.MoveTo(x1, y1);
        wrapper.LineTo(x2, y2);
    };
    auto plus = [&] {
        line(x, y + r, x, y - r - 1);
        line(x + r, y, x - r - 1, y);
    };
    auto cross = [&] {
        // 10 / 14 is close to one over the square root of two, which makes the diagonal arms about
        // as long as those of the plus; a radius of 5 gives 3.
        int d = 10 * r / 14;
        line(x - d, y - d, x + d + 1, y + d + 1);
        line(x - d, y + d, x + d + 1, y - d - 1);
    };
    auto polygon = [&](std::initializer_list<QPoint> points) {
        std::vector<QPoint> v(points);
        wrapper.Polygon(v.data(), int(v.size()) - 1);
    };
    switch (marker) {
    case 1: plus(); break;
    case 2: cross(); break;
    case 3: plus(); cross(); break;
    case 4: wrapper.Ellipse(x - r, y - r, x + r, y + r); break;
    case 5:
        wrapper.Ellipse(x - r, y - r, x + r, y + r);
        line(x, y + r, x, y - r - 1);
        break;
    case 6:
        wrapper.Ellipse(x - r, y - r, x + r, y + r);
        line(x - r, y, x + r + 1, y);
        break;
    case 7: polygon({{x - r, y + r}, {x, y - 3 * r / 2}, {x + r, y + r}}); break;
    case 8: polygon({{x - r, y - r}, {x, y + 3 * r / 2}, {x + r, y - r}}); break;
    case 9: polygon({{x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}}); break;
    case 10: polygon({{x - r, y - r}, {x - r, y + r}, {x + r, y + r}, {x + r, y - r}}); break;
    // Markers 11 to 14 are arrows pointing up, down, left and right: a stem, then two strokes for
    // the head, the second going on from where the first left the pen.
    case 11:
        line(x, y - r, x, y + r);
        line(x - r, y, x, y - r);
        wrapper.LineTo(x + r, y);
        break;
    case 12:
        line(x, y - r, x, y + r);
        line(x - r, y, x, y + r);
        wrapper.LineTo(x + r, y);
        break;
    case 13:
        line(x - r, y, x + r, y);
        line(x, y - r, x - r, y);
        wrapper.LineTo(x, y + r);
        break;
    default:
        line(x - r, y, x + r, y);
        line(x, y - r, x + r, y);
        wrapper.LineTo(x, y + r);
        break;
    }
}

// Pies: one per point index, laid out in the grid that makes them largest.
// Values that are not finite take no part in a pie, as negative ones.

namespace {

// Positions are pixels from the centre of the pie, with y growing downward. The anchor is the
// point on the rim at the middle of the slice, and label_y is the top of the text. The series is
// only borrowed.
struct PieLabel {
    const MChartSeries* series;
    double value;
    double anchor_x, anchor_y;
    int label_y;
};

// Keeps labels at least h apart after the last one moved: on the right
// side they run downward, on the left upward.
void push_apart(std::vector<PieLabel>& list, int h, bool downward) {
    // The list must not be empty, as size() - 1 would wrap around. With h = 12, running downward,
    // tops at 0, 5 and 20 become -7, 5 and 20: the last stays and the earlier ones give way.
    for (size_t j = list.size() - 1; j > 0; --j) {
        int& earlier = list[j - 1].label_y;
        int later = list[j].label_y;
        if (downward && earlier > later - h) earlier = later - h;
        if (!downward && earlier < later + h) earlier = later + h;
    }
}

// Adds a label to its side's list between the limits U and B.  A label
// that would overlap the one before it goes just past it; when the one
// before sits in the half where the labels start and has room, it first
// moves toward the start to make space, and the labels before it follow.
void place_label(std::vector<PieLabel>& list, PieLabel label, int h, int U, int B, bool right) {
    int j = int(list.size());
    if (j > 0) {
        int& p = list.back().label_y;
        if (right && label.label_y < p + h) {
            // U + (j - 1) * h is where the previous label would be with the ones before it packed
            // from U, so it can move only if it is below that. With U = -50, h = 12, one label at
            // -20 and a new one at -15, the old one moves to -27 and the new one keeps its place.
            if (p < 1 && U + (j - 1) * h < p) {
                p = std::max(U + (j - 1) * h, label.label_y - h);
                push_apart(list, h, true);
            }
            label.label_y = p + h;
        } else if (!right && label.label_y > p - h) {
            if (p >= 0 && p < B - (j - 1) * h) {
                p = std::min(B - (j - 1) * h, label.label_y + h);
                push_apart(list, h, false);
            }
            label.label_y = p - h;
        }
    }
    // A label past the far limit is put on it, and the whole list is then pushed back toward the
    // start. DrawPie limits the number of labels to the rows that fit the cell.
    bool past = right ? label.label_y > B : label.label_y < U;
    if (past) label.label_y = right ? B : U;
    list.push_back(label);
    if (past) push_apart(list, h, right);
}

}  // namespace

// Measures the labels, picks the grid with the largest radius, then draws a pie for each point
// index with one slice per series. Fonts are set before each group of measurements, because text
// sizes depend on the wrapper's current font.
void MChart::DrawPie() {
    int n = 0;
    for (const auto& s : series_)
        if (s->enabled && s->visible) n = std::max(n, s->Count());
    if (n == 0) return;
    int PW = pass_width - plot_left - plot_right, PH = pass_height - plot_top - plot_bottom;
    bool labels = style & (CHART_STYLE_PIE_NAME | CHART_STYLE_PIE_PERCENT | CHART_STYLE_PIE_VALUE);
    char buffer[64];
    double label_width = 0;
    SetLegendFont();
    if (labels) {
        for (const auto& s : series_) {
            if (!s->enabled || !s->visible) continue;
            double w = 2 * major_tick_length;
            if (style & CHART_STYLE_PIE_VALUE) {
                // The radius is common to the pies, so the widest value at any index counts, not
                // just those of one pie.
                int widest = 0;
                for (double v : s->y) {
                    std::snprintf(buffer, sizeof buffer, " %g", v);
                    widest = std::max(widest, wrapper.TextWidth(buffer));
                }
                w += widest;
            }
            if ((style & CHART_STYLE_PIE_NAME) && !s->name.empty()) w += wrapper.TextWidth(s->name);
            if (style & CHART_STYLE_PIE_PERCENT) w += wrapper.TextWidth("100%");
            label_width = std::max(label_width, w);
        }
    }
    SetAxisFont();
    int caption = x_request.labels.empty() ? 0 : wrapper.TextHeight(HEIGHT_PROBE) + 2;

    double best = 0;
    int columns = 0, cell_w = 0, cell_h = 0;
    for (int r = 1; r <= n; ++r) {
        // Rounds up so that the rows hold every pie: 5 pies in 2 rows need 3 columns.
        int c = (n + r - 1) / r;
        double cw = double(PW) / c, ch = double(PH - 1) / r;
        if (!(cw > 5 && ch > 5)) continue;
        double R = 0.45 * std::min(cw, ch - caption);
        // When the labels do not fit beside the pie it shrinks, but not below 0.35 of its size. In
        // a cell 200 wide and high with labels 40 wide, R goes from 90 to 60.
        if (cw / 2 < label_width + R) R = std::max(cw / 2 - label_width, 0.35 * R);
        // The strict comparison keeps the earlier layout on a tie, the one with fewer rows.
        if (R > best) {
            best = R;
            columns = c;
            cell_w = int(cw);
            cell_h = int(ch);
        }
    }
    if (columns == 0) return;
    double R = best;
    SetLegendFont();
    int h = wrapper.TextHeight(HEIGHT_PROBE);
    size_t limit = 0;
    if (labels) {
        // Counts the text rows that fit a cell, which becomes the limit for each side of a pie. If
        // labels are wanted and not one row fits, nothing is drawn.
        limit = h > 0 ? size_t(std::max(0, (cell_h - caption) / h)) : 0;
        if (limit < 1) return;
    }
    int inner = cell_h - caption;
    // Limits for the top of a label, measured from the centre: an inner height of 200 and a text
    // height of 14 give -99 and 85.
    int upper = 1 - inner / 2, lower = inner / 2 - (h + 1);

    double cx = plot_left + cell_w / 2.0, cy = plot_top + inner / 2.0;
    int in_row = 0;
    for (int i = 0; i < n; ++i) {
        double total = 0;
        for (const auto& s : series_)
            if (s->enabled && s->visible && s->Count() > i && s->y[size_t(i)] >= 0 && std::isfinite(s->y[size_t(i)]))
                total += s->y[size_t(i)];
        // Avoids dividing by zero below. It also skips the step to the next cell, so an index
        // without a pie leaves no hole in the grid.
        if (total == 0) continue;
        int icx = int(cx), icy = int(cy);
        if (style & CHART_STYLE_FRAME) {
            SetAxisPen();
            wrapper.brush.style = BRUSH_CLEAR;
            // Adds the full cell size to the left edge, so an odd size is not cut by the halving:
            // 101 runs from -50 to 51.
            wrapper.Rectangle(icx - cell_w / 2, icy - inner / 2, icx - cell_w / 2 + cell_w, icy - inner / 2 + inner);
        }
        std::vector<PieLabel> right_side, left_side;
        float start = 0;
        const MChartSeries* last = series_.back().get();
        int ir = int(R);
        for (const auto& s : series_) {
            if (!s->enabled || !s->visible || s->Count() <= i) continue;
            double v = s->y[size_t(i)];
            // Written as a negation so that a NaN is dropped too. The slices must leave out what
            // the total left out, or the angles would not add up to 360.
            if (!(v > 0) || !std::isfinite(v)) continue;
            float end = start + float(v * 360 / total);
            // Angles run clockwise from the top: values 1 and 3 give 0 to 90 and 90 to 360. The
            // last series is closed at exactly 360, so rounding in the float sums leaves no gap.
            if (end > 360 || s.get() == last) end = 360;
            if (start != end) {
                SetSeriesBrush(*s);
                // The two rays of a full circle coincide and cannot describe a slice, so a lone
                // value is drawn as an ellipse.
                if (start == 0 && end == 360) {
                    wrapper.Ellipse(icx - ir, icy - ir, icx + ir, icy + ir);
                } else {
                    // The canvas runs arcs counter-clockwise: from the end ray back to the start ray.
                    auto at = [&](double a, int& px, int& py) {
                        // Sine for x and negative cosine for y put 0 degrees at the top and 90 at
                        // the right.
                        px = icx + int(std::lround(PIE_RAY_REACH * std::sin(a * DEGREES)));
                        py = icy - int(std::lround(PIE_RAY_REACH * std::cos(a * DEGREES)));
                    };
                    int x3, y3, x4, y4;
                    at(end, x3, y3);
                    at(start, x4, y4);
                    // A sliver too thin for the rays to part is too thin to see.
                    if (x3 != x4 || y3 != y4) wrapper.Pie(icx - ir, icy - ir, icx + ir, icy + ir, x3, y3, x4, y4);
                }
                if (labels) {
                    double m = (double(start) + end) / 2;
                    PieLabel label{s.get(), v, R * std::sin(m * DEGREES), -R * std::cos(m * DEGREES),
                                   std::max(upper, std::min(int(-(major_tick_length + R) * std::cos(m * DEGREES) - h / 2.0), lower))};
                    // Since the slices come clockwise, the right side is filled from the top down
                    // and the left side from the bottom up, which is the order place_label
                    // expects.
                    std::vector<PieLabel>& list = m <= 180 ? right_side : left_side;
                    // Past the limit the label is dropped and the slice remains.
                    if (list.size() < limit) place_label(list, label, h, upper, lower, &list == &right_side);
                }
            }
            start = end;
        }
        int caption_top = std::min(inner / 2, int(caption + R));
        for (int side = 0; side < 2; ++side) {
            for (const PieLabel& label : side == 0 ? right_side : left_side) {
                std::string text;
                auto add = [&](const std::string& piece) {
                    if (text.size() >= PIE_LABEL_LIMIT) return;
                    if (!text.empty()) text += ' ';
                    text += piece;
                };
                if ((style & CHART_STYLE_PIE_NAME) && !label.series->name.empty()) add(label.series->name);
                if (style & CHART_STYLE_PIE_VALUE) {
                    std::snprintf(buffer, sizeof buffer, "%g", label.value);
                    add(buffer);
                }
                if (style & CHART_STYLE_PIE_PERCENT) {
                    std::snprintf(buffer, sizeof buffer, "%2.1f%%", label.value * 100 / total);
                    add(buffer);
                }
                // Set again for each label, because the loop below may have shrunk the font for
                // the one before.
                SetLegendFont();
                wrapper.pen = DrawPen{ColourOr(foreground), PEN_SOLID, 1, PEN_MODE_COPY};
                int th = wrapper.TextHeight(text);
                double mid = label.label_y + th / 2.0;
                double sign = side == 0 ? 1 : -1;
                // Ends the leader where the rim is at the label's height, for example 40 out for R
                // = 50 and mid = 30, or at the anchor when the label is above or below the circle.
                // The next line keeps it from ending nearer the centre than the anchor, and a tick
                // length is then added outward.
                double end_x = std::fabs(mid) < R ? sign * std::sqrt(R * R - mid * mid) : label.anchor_x;
                if (sign * end_x < sign * label.anchor_x) end_x = label.anchor_x;
                end_x += sign * major_tick_length;
                double room = cell_w / 2.0 - std::fabs(end_x) - major_tick_length / 2.0;
                // Shrinks the text until it fits between the leader and the cell's edge. The lower
                // bound ends the loop, so a long label may still be wider than its room.
                while (wrapper.TextWidth(text) > room && wrapper.font.height > PIE_LABEL_SMALLEST_FONT)
                    --wrapper.font.height;
                wrapper.MoveTo(icx + int(label.anchor_x), icy + int(label.anchor_y));
                wrapper.LineTo(icx + int(end_x), icy + int(mid));
                int text_x = icx + int(end_x + sign * major_tick_length / 2.0);
                // Text on the left has to end at the leader, and its width is taken after the font
                // has shrunk.
                if (side == 1) text_x -= wrapper.TextWidth(text);
                wrapper.TextOut(text_x, icy + label.label_y, text);
                // Moves the caption below the lowest label, so the two do not overlap.
                caption_top = std::max(caption_top, label.label_y + th);
            }
        }
        if (size_t(i) < x_request.labels.size()) {
            SetAxisFont();
            const std::string& text = x_request.labels[size_t(i)];
            wrapper.TextOut(icx - wrapper.TextWidth(text) / 2, icy + caption_top, text);
        }
        // The next cell; a short last row spreads across the plot.
        if (++in_row < columns) {
            cx += cell_w;
        } else {
            in_row = 0;
            // The test i + 1 < n keeps the divisor, the number of indexes left, above zero.
            if (i + columns > n && i + 1 < n) cell_w = PW / (n - i - 1);
            cx = plot_left + cell_w / 2.0;
            cy += cell_h;
        }
    }
    // The slices leave their colour on the shared brush, so a default one is put back for what is
    // drawn next.
    wrapper.brush = DrawBrush{};
}

}  // namespace kovawin
