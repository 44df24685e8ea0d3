// The chart's drawing pass: scales, layout (titles, note, legend, axis
// labels and titles take room from the plot area), grid, series, frame,
// axes, legend and titles, all through the chart's canvas wrapper so that
// every target draws the same picture.
#include "frontend/graphics/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kovawin {

namespace {

// Measured in place of the real text, so a line reserves the same height in Layout as it takes up
// in the drawing steps, whatever its letters are.
constexpr const char* HEIGHT_PROBE = "MyMy";
constexpr const char* WIDTH_PROBE = "M";
// Sine and cosine are equal at 45 degrees, so this one factor gives both the sideways and the
// downward reach of a slanted label.
constexpr double SIN_45 = 0.7072135785007072;

// Relies on the numeric order of the placement values: those up to PLACE_TOP_RIGHT count as top
// and later ones as bottom, so reordering them would move titles and notes.
bool top_side(int placement) { return placement <= PLACE_TOP_RIGHT; }

}  // namespace

MChart::MChart(QWidget* parent) : QWidget(parent) {
    resize(100, 100);
    setMinimumSize(100, 100);
    wrapper.SetCanvases(&screen_canvas_, nullptr);
}

MChart::~MChart() = default;

// Negative colours stand for "not set" and fall back to the foreground, as does any colour in
// monochrome mode. A foreground that is itself negative becomes 0, and the mask keeps the low 24
// bits.
DrawColour MChart::ColourOr(ChartColour colour) const {
    ChartColour c = (colour < 0 || monochrome) ? foreground : colour;
    return DrawColour(c < 0 ? 0 : c) & 0xFFFFFF;
}

DrawColour MChart::AxisPenColour() const { return ColourOr(axis_colour); }

void MChart::SetAxisPen() {
    // An axis_width of -1 means that the axes follow the general line width; DrawGrid treats
    // grid_width the same way.
    wrapper.pen = DrawPen{AxisPenColour(), PEN_SOLID, axis_width == -1 ? line_width : axis_width, PEN_MODE_COPY};
}

// Fonts.  Text heights follow the extent between the requested margins,
// so that a printed page gets letters of the page's size.

void MChart::SetTextFont(const DrawFont* own, bool bold, bool italic, ChartColour colour, double ratio, int floor) {
    // A font set for this one element is taken with its own bold and italic; the bold and italic
    // arguments only add to the shared font. The colour is replaced in both cases.
    wrapper.font = own ? *own : font;
    if (!own) {
        wrapper.font.bold = wrapper.font.bold || bold;
        wrapper.font.italic = wrapper.font.italic || italic;
    }
    wrapper.font.colour = ColourOr(colour);
    // A ratio of 0 keeps the font's own height. Otherwise the smaller side between the margins
    // counts: 700 by 500 pixels with a ratio of 0.05 gives a height of 25, unless the floor is
    // higher. The clamp keeps the product within what an int can hold.
    if (ratio != 0) {
        int extent = std::min(pass_height - margin_top - margin_bottom, pass_width - margin_left - margin_right);
        wrapper.font.height = std::max(floor, int(std::clamp(extent * ratio, -1e6, 1e6)));
    }
    // The brush is left clear for the text, so code that fills a shape after choosing a font has
    // to set its brush again.
    wrapper.brush.style = BRUSH_CLEAR;
}

void MChart::SetTitleFont() {
    SetTextFont(title_font.get(), true, false, title_colour, title_ratio, CHART_TITLE_FLOOR);
    // A fixed height (ratio 0) is kept even when the title is too wide. A scaled one shrinks a
    // unit at a time until the title fits between the margins or the height is down to 5.
    if (title_ratio == 0) return;
    int room = pass_width - margin_left - margin_right;
    while (!title.empty() && wrapper.font.height > 5 && wrapper.TextWidth(title) > room) --wrapper.font.height;
}

// Starts from the title's height after any shrinking, so the subtitle is not taller than the
// title: 18 becomes 15, 12 becomes 11, and heights below 10 stay as they are.
void MChart::SetSubtitleFont() {
    SetTitleFont();
    int h = wrapper.font.height;
    if (h >= 10 && h <= 12)
        wrapper.font.height = h - 1;
    else if (h > 12)
        wrapper.font.height = h * 100 / 120;
}

void MChart::SetNoteFont() { SetTextFont(note_font.get(), false, true, note_colour, note_ratio, CHART_TEXT_FLOOR); }
void MChart::SetAxisFont() { SetTextFont(axis_font.get(), false, false, axis_colour, axis_ratio, CHART_TEXT_FLOOR); }
void MChart::SetLegendFont() {
    SetTextFont(legend_font.get(), false, false, legend_colour, legend_ratio, CHART_TEXT_FLOOR);
}

void MChart::DrawRotatedText(int x, int y, const std::string& text, int angle) {
    // TextOutAngle counts in tenths of a degree, while callers here pass whole degrees.
    wrapper.TextOutAngle(x, y, text, angle * 10);
}

int MChart::WidestLabel(const std::vector<ChartTick>& ticks) {
    int widest = 0;
    for (const ChartTick& t : ticks) widest = std::max(widest, wrapper.TextWidth(t.label));
    return widest;
}

// The pass.

void MChart::Draw(int height, int width, int top, int bottom, int left, int right) {
    // The plot_* fields are distances inward from the four edges, not coordinates. They start at
    // the margins here and Layout adds to them, so each pass must set them afresh or the reserved
    // bands would pile up.
    pass_height = height;
    pass_width = width;
    plot_top = top;
    plot_bottom = bottom;
    plot_left = left;
    plot_right = right;
    // With no series there are no scales to compute, and the pass ends before titles, note or
    // legend are drawn.
    if (series_.empty()) return;
    // The order matters: Layout measures tick labels, which need the scales, and the drawing steps
    // use the plot area, tick lengths and label angle that Layout settles. The grid comes before
    // the series so that they cover it, and the frame and axes come after so that they stay
    // visible.
    ComputeScales();
    Layout();
    DrawGrid();
    if (chart_type == CHART_STACKED_BAR || chart_type == CHART_HORIZ_STACKED_BAR) {
        DrawStackedBars(chart_type == CHART_HORIZ_STACKED_BAR);
    } else if (chart_type == CHART_PIE) {
        DrawPie();
    } else {
        // The count uses the same tests as the drawing loop below, so that bar_index runs from 0
        // to bar_count - 1 and the bars of one group can share its width.
        int bar_count = 0;
        if (chart_type == CHART_BAR || chart_type == CHART_HORIZ_BAR || chart_type == CHART_MIXED)
            for (const auto& s : series_)
                if (s->enabled && s->visible && !s->y.empty() && IsBarSeries(*s)) ++bar_count;
        int bar_index = 0;
        for (const auto& s : series_) {
            if (!s->enabled || !s->visible || s->y.empty()) continue;
            // Set for this one series only; the axes and legend drawn later expect to start on the
            // main scale.
            using_alternate_scale = s->use_alternate_scale;
            DrawSeries(*s, EffectiveType(*s), bar_index, bar_count);
            using_alternate_scale = false;
            if (IsBarSeries(*s)) ++bar_index;
        }
    }
    DrawFrame();
    DrawAxes();
    DrawLegend(false);
    DrawTitles();
}

void MChart::Layout() {
    x_label_angle = 0;
    x_label_band = 0;
    int title_side_top = top_side(title_placement);
    if (!title.empty() || !subtitle.empty()) {
        SetTitleFont();
        // The title's font is measured for both lines, since the subtitle is no taller. With a
        // probe height of 20, one line reserves 24 and both reserve 48; the 4 matches the gap that
        // DrawTitles leaves.
        int h = wrapper.TextHeight(HEIGHT_PROBE) + 4;
        int reserved = (title.empty() ? 0 : h) + (subtitle.empty() ? 0 : h);
        (title_side_top ? plot_top : plot_bottom) += reserved;
    }
    if (!note.empty()) {
        SetNoteFont();
        (top_side(note_placement) ? plot_top : plot_bottom) += wrapper.TextHeight(HEIGHT_PROBE) + 2;
    }
    SetAxisFont();
    int h = wrapper.TextHeight(HEIGHT_PROBE);
    major_tick_length = h / 2;
    minor_tick_length = h / 4;
    // Measuring adds the legend's room to the plot_* distances and leaves the legend font
    // selected, which is why the axis font is chosen again below. A pie needs the legend's room
    // but no axis bands.
    DrawLegend(true);
    if (chart_type == CHART_PIE) return;

    SetAxisFont();
    bool horizontal = HorizontalType();
    int left_band = 0, right_band = 0;
    if (y_axis_shown) left_band = major_tick_length + WidestLabel(MajorTicks(1)) + 2;
    // Horizontal bar types exchange the two titles: the x axis title stands beside the vertical
    // axis and the y axis title runs below the plot.
    if (!(horizontal ? x_axis_title : y_axis_title).empty()) left_band += h + 2;
    if (alternate_axis_shown) {
        right_band = major_tick_length + WidestLabel(MajorTicks(2)) + 2;
        if (!alternate_axis_title.empty()) right_band += h + 2;
    }
    // Side bands that differ by less than a fifteenth of the width are made equal, which keeps the
    // plot centred. At 600 pixels the limit is 40, so bands of 50 and 20 both become 50. This also
    // applies when no right axis is shown.
    if (std::abs(left_band - right_band) < pass_width / 15) left_band = right_band = std::max(left_band, right_band);
    plot_left += left_band;
    plot_right += right_band;
    plot_bottom += major_tick_length;

    // Requested ticks may be unevenly spaced, so the tightest gap decides whether labels fit: 0,
    // 10 and 15 give 5. The positions are expected in ascending order; a single tick leaves the
    // whole range as the gap.
    if (RequestedTicks(0) && !x_request.major.empty()) {
        double gap = x_range.high - x_range.low;
        for (size_t k = 1; k < x_request.major.size(); ++k)
            gap = std::min(gap, x_request.major[k] - x_request.major[k - 1]);
        x_ticks.major = gap;
    }
    if (x_ticks.major != 0) {
        int widest = WidestLabel(MajorTicks(0));
        // Labels stay level only if the widest is narrower than the tick spacing; otherwise all
        // are slanted. With a text height of 14 and a widest label of 60, the slanted band is
        // int(14 + 42.4) = 56 pixels, against 16 for level labels.
        if (widest < XLengthToPixels(x_ticks.major)) {
            x_label_band = h + 2;
        } else {
            x_label_angle = 45;
            x_label_band = int(h + widest * SIN_45);
        }
        plot_bottom += x_label_band;
    }
    if (!(horizontal ? y_axis_title : x_axis_title).empty()) plot_bottom += h + 2;
}

void MChart::DrawGrid() {
    if (chart_type == CHART_PIE) return;
    wrapper.pen = DrawPen{ColourOr(grid_colour), PEN_SOLID, grid_width == -1 ? line_width : grid_width, PEN_MODE_COPY};
    int top = YToPixel(y_range.high), bottom = YToPixel(y_range.low);
    int left = XToPixel(x_range.low), right = XToPixel(x_range.high);
    auto vertical = [&](double x) {
        int p = XToPixel(x);
        wrapper.MoveTo(p, bottom);
        wrapper.LineTo(p, top);
    };
    auto horizontal = [&](double y) {
        int p = YToPixel(y);
        wrapper.MoveTo(left, p);
        wrapper.LineTo(right, p);
    };
    // Category lines are moved back half an interval so that they fall between the bars: ticks at
    // 1, 2 and 3 give lines at 0.5, 1.5 and 2.5. Requested x positions are drawn exactly where
    // asked.
    bool x_between = (chart_type == CHART_BAR || chart_type == CHART_STACKED_BAR) && !RequestedTicks(0);
    bool y_between = HorizontalType();
    if (style & CHART_STYLE_GRID_X_MINOR)
        for (double v : MinorTicks(0)) vertical(v);
    if (style & CHART_STYLE_GRID_X_MAJOR)
        for (const ChartTick& t : MajorTicks(0)) vertical(x_between ? t.value - x_ticks.major / 2 : t.value);
    if (style & CHART_STYLE_GRID_Y_MINOR)
        for (double v : MinorTicks(1)) horizontal(v);
    if (style & CHART_STYLE_GRID_Y_MAJOR)
        for (const ChartTick& t : MajorTicks(1)) horizontal(y_between ? t.value - y_ticks.major / 2 : t.value);
}

void MChart::DrawFrame() {
    if (!(style & CHART_STYLE_FRAME) || chart_type == CHART_PIE) return;
    SetAxisPen();
    int left = plot_left, right = pass_width - plot_right, top = plot_top, bottom = pass_height - plot_bottom;
    // Sides on which an axis line is expected are left out: the left when the y axis crosses at
    // the low end of x, the bottom when the x axis crosses at the low end of y, and the right when
    // the alternate axis is shown.
    if (!(y_axis_shown && x_crossing == x_range.low)) {
        wrapper.MoveTo(left, top);
        wrapper.LineTo(left, bottom);
    }
    if (y_crossing != y_range.low) {
        wrapper.MoveTo(left, bottom);
        wrapper.LineTo(right, bottom);
    }
    if (!alternate_axis_shown) {
        wrapper.MoveTo(right, top);
        wrapper.LineTo(right, bottom);
    }
    wrapper.MoveTo(left, top);
    wrapper.LineTo(right, top);
}

void MChart::DrawAxes() {
    if (chart_type == CHART_PIE) return;
    SetAxisPen();
    SetAxisFont();
    int h = wrapper.TextHeight(HEIGHT_PROBE);
    bool horizontal = HorizontalType();
    bool categories_x = chart_type == CHART_BAR || chart_type == CHART_STACKED_BAR;

    // The x axis, its ticks hanging down and its labels below them.
    int y0 = YToPixel(y_crossing);
    int x_left = XToPixel(x_range.low), x_right = XToPixel(x_range.high);
    wrapper.MoveTo(x_left, y0);
    wrapper.LineTo(x_right, y0);
    for (double v : MinorTicks(0)) {
        int p = XToPixel(v);
        wrapper.MoveTo(p, y0);
        wrapper.LineTo(p, y0 + minor_tick_length);
    }
    std::vector<ChartTick> x_major = MajorTicks(0);
    // Category labels hang from the bottom of the plot, not from the axis line, so they stay below
    // the bars when the x axis crosses higher up. Categories also get no major tick marks.
    int label_top = (categories_x ? YToPixel(y_range.low) : y0) + major_tick_length;
    for (const ChartTick& t : x_major) {
        int p = XToPixel(t.value);
        if (!categories_x) {
            wrapper.MoveTo(p, y0);
            wrapper.LineTo(p, y0 + major_tick_length);
        }
        int w = wrapper.TextWidth(t.label);
        // A slanted label starts to the left of and below its tick, so that the text climbs
        // towards it. For a tick at 200, a width of 60, a height of 14 and label_top 300, it
        // starts at (147, 344).
        if (x_label_angle == 0)
            wrapper.TextOut(p - w / 2, label_top, t.label);
        else
            DrawRotatedText(int(p - (w + h) * SIN_45), int(label_top + 2 + w * SIN_45), t.label, 45);
    }
    const std::string& across_title = horizontal ? y_axis_title : x_axis_title;
    if (!across_title.empty())
        wrapper.TextOut((x_left + x_right - wrapper.TextWidth(across_title)) / 2, label_top + x_label_band, across_title);

    // Draws either vertical axis: direction -1 puts ticks, labels and title to the left, 1 to the
    // right. The scale flag must be set before the first YToPixel call and cleared at the end, or
    // later positions would use the wrong range.
    auto vertical_axis = [&](bool alternate, double at, int direction, const std::string& axis_title) {
        using_alternate_scale = alternate;
        int x0 = XToPixel(at);
        int top = YToPixel(alternate ? alternate_range.high : y_range.high);
        int bottom = YToPixel(alternate ? alternate_range.low : y_range.low);
        wrapper.MoveTo(x0, bottom);
        wrapper.LineTo(x0, top);
        for (double v : MinorTicks(alternate ? 2 : 1)) {
            int p = YToPixel(v);
            wrapper.MoveTo(x0, p);
            wrapper.LineTo(x0 + direction * minor_tick_length, p);
        }
        std::vector<ChartTick> ticks = MajorTicks(alternate ? 2 : 1);
        int widest = WidestLabel(ticks);
        int end = x0 + direction * major_tick_length;
        for (const ChartTick& t : ticks) {
            int p = YToPixel(t.value);
            wrapper.MoveTo(x0, p);
            wrapper.LineTo(end, p);
            int w = wrapper.TextWidth(t.label);
            wrapper.TextOut(direction < 0 ? end - 1 - w : end + 2, p - h / 2, t.label);
        }
        if (!axis_title.empty()) {
            int w = wrapper.TextWidth(axis_title);
            // A title turned by 90 degrees reads upwards and so starts half its width below the
            // middle; one turned by 270 reads downwards and starts the same distance above it.
            // Both stand clear of the widest label.
            int middle = (top + bottom) / 2;
            if (direction < 0)
                DrawRotatedText(end - 1 - widest - h - 2, middle + w / 2, axis_title, 90);
            else
                DrawRotatedText(end + 2 + widest + h + 2, middle - w / 2, axis_title, 270);
        }
        using_alternate_scale = false;
    };
    if (y_axis_shown) vertical_axis(false, horizontal ? x_range.low : x_crossing, -1, horizontal ? x_axis_title : y_axis_title);
    if (alternate_axis_shown) vertical_axis(true, alternate_crossing, 1, alternate_axis_title);
}

// Runs twice in a pass: Layout calls it to reserve room, Draw calls it later to paint. Both calls
// work out the entry size and row count from the same values, so the painted legend fits the room
// reserved. Series without a name get no entry.
void MChart::DrawLegend(bool measure_only) {
    if (legend_placement == PLACE_NONE) return;
    std::vector<const MChartSeries*> entries;
    for (const auto& s : series_)
        if (s->enabled && s->visible && !s->name.empty()) entries.push_back(s.get());
    if (entries.empty()) return;
    SetLegendFont();
    int h = wrapper.TextHeight(HEIGHT_PROBE), m = wrapper.TextWidth(WIDTH_PROBE);
    int widest = 0;
    for (const MChartSeries* s : entries) widest = std::max(widest, wrapper.TextWidth(s->name));
    // An entry holds a sample within the first 4.5 probe widths, the name from 5 onwards and one
    // width of space after the widest name. A row is one and a half text heights.
    int E = widest + 6 * m, R = 3 * h / 2;
    int count = int(entries.size());
    int per_row = 1, rows = count;
    bool top = legend_placement != PLACE_LEFT && legend_placement != PLACE_RIGHT;
    if (top) {
        // With 500 pixels of room and entries of 120, four fit in a row, and five entries need (5
        // + 3) / 4 = 2 rows. If not even one fits, both calls return, so no room is reserved and
        // nothing is drawn.
        per_row = E > 0 ? (pass_width - margin_left - margin_right) / E : 0;
        if (per_row < 1) return;
        rows = (count + per_row - 1) / per_row;
    }
    if (measure_only) {
        if (legend_placement == PLACE_LEFT)
            plot_left += E;
        else if (legend_placement == PLACE_RIGHT)
            plot_right += E;
        else
            plot_top += R / 2 + rows * R;
        return;
    }
    int start_x, y;
    if (legend_placement == PLACE_LEFT || legend_placement == PLACE_RIGHT) {
        start_x = legend_placement == PLACE_LEFT ? margin_left : pass_width - (E + margin_right);
        y = YToPixel((y_range.low + y_range.high) / 2) - count * R / 2;
    } else {
        // The block is centred on the plot by its fullest row; a shorter last row begins at the
        // same left edge. It sits above the plot by exactly the height reserved while measuring.
        start_x = XToPixel((x_range.low + x_range.high) / 2) - std::min(count, per_row) * E / 2;
        y = YToPixel(y_range.high) - (R / 2 + rows * R);
    }
    int x = start_x, in_row = 0;
    for (const MChartSeries* s : entries) {
        int type = EffectiveType(*s);
        bool block = type == CHART_PIE || type == CHART_AREA || type == CHART_BAR || type == CHART_STACKED_BAR ||
                     type == CHART_HORIZ_BAR || type == CHART_HORIZ_STACKED_BAR;
        ChartColour marker_colour = s->marker_colour == CHART_DEFAULT_COLOUR ? s->colour : s->marker_colour;
        ChartColour fill_colour = s->marker_fill_colour == CHART_DEFAULT_COLOUR ? s->colour : s->marker_fill_colour;
        if (block) {
            SetSeriesBrush(*s);
            wrapper.Rectangle(x + m, y + R / 5, x + 4 * m, y + R / 5 + 4 * R / 5);
        } else if (type == CHART_SCATTER) {
            DrawMarker(x + 5 * m / 2, y + 2 * R / 3, s->marker, marker_colour, fill_colour, s->fill_marker);
        } else {
            SetSeriesPen(*s);
            wrapper.MoveTo(x + m / 2, y + 2 * R / 3);
            wrapper.LineTo(x + 9 * m / 2, y + 2 * R / 3);
            // Line entries show a marker only when one was set for the series, while scatter
            // entries show theirs regardless.
            if (s->marker_set)
                DrawMarker(x + 5 * m / 2, y + 2 * R / 3, s->marker, marker_colour, fill_colour, s->fill_marker);
        }
        // Chosen again for each name because drawing the sample sets the series' own brush or pen,
        // and the font setter clears the brush.
        SetLegendFont();
        wrapper.TextOut(x + 5 * m, y + R / 3, s->name);
        // The first test fails for side legends, so there each entry begins a new row.
        if (top && ++in_row < per_row) {
            x += E;
        } else {
            in_row = 0;
            x = start_x;
            y += R;
        }
    }
}

void MChart::DrawTitles() {
    // Centred titles use the middle between the margins, not the middle of the plot: a width of
    // 800 with margins of 60 and 20 gives 420. Left and right placements line up with the plot's
    // edges instead.
    int centre = (pass_width + margin_left - margin_right) / 2;
    auto place_x = [&](int placement, int w) {
        if (placement == PLACE_TOP_LEFT || placement == PLACE_BOTTOM_LEFT) return plot_left;
        if (placement == PLACE_TOP_RIGHT || placement == PLACE_BOTTOM_RIGHT) return pass_width - plot_right - w;
        return centre - w / 2;
    };
    int top_used = 0, bottom_used = 0;
    // Bottom placements stack upward from the edge, the subtitle nearest.
    auto put = [&](const std::string& text, int placement, int gap) {
        // Measures with whatever font is current, so the caller must choose the text's font just
        // before calling. The two running totals let titles and note on the same side stack
        // without overlapping.
        int h = wrapper.TextHeight(HEIGHT_PROBE);
        int x = place_x(placement, wrapper.TextWidth(text));
        if (top_side(placement)) {
            wrapper.TextOut(x, margin_top + top_used + 2, text);
            top_used += h + gap;
        } else {
            // The total grows before drawing because the text position is its top edge, which has
            // to lie a full line above the bottom margin.
            bottom_used += h + gap;
            wrapper.TextOut(x, pass_height - margin_bottom - bottom_used, text);
        }
    };
    if (top_side(title_placement)) {
        if (!title.empty()) {
            SetTitleFont();
            put(title, title_placement, 4);
        }
        if (!subtitle.empty()) {
            SetSubtitleFont();
            put(subtitle, title_placement, 4);
        }
    } else {
        if (!subtitle.empty()) {
            SetSubtitleFont();
            put(subtitle, title_placement, 4);
        }
        if (!title.empty()) {
            SetTitleFont();
            put(title, title_placement, 4);
        }
    }
    // Placed last, so on a side shared with the titles the note ends up nearest the plot. Its gap
    // of 2 matches what Layout reserved.
    if (!note.empty()) {
        SetNoteFont();
        put(note, note_placement, 2);
    }
}

}  // namespace kovawin
