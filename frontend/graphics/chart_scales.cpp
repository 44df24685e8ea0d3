// The chart's data model and scales: series values and defaults, the
// computed axes (ranges, ticks, crossings) and the conversions between
// values and pixels.  Every pixel result is truncated toward zero and
// clamped first, so that no data, however wild, overflows an int.
#include "frontend/graphics/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "frontend/core/array_values.h"
#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/draw_records.h"

namespace kovawin {

namespace {

constexpr ChartColour SERIES_PALETTE[] = {0xFF0000, 0x0000FF, 0x008000, 0x000080, 0x800080, 0x00FFFF, 0xFFFF00,
                                          0x800000, 0x808000, 0x00FF00, 0xFF00FF, 0xC0C0C0, 0x008080};
constexpr int PALETTE_SIZE = int(sizeof SERIES_PALETTE / sizeof SERIES_PALETTE[0]);
// One entry for each of the 14 drawable markers. AddSeries takes the series position modulo a
// literal 14, so a change of length here needs the same change there, and likewise for the 5 line
// types and the 8 fills below.
constexpr uint8_t SERIES_MARKERS[] = {4, 7, 8, 9, 10, 1, 2, 3, 5, 6, 11, 12, 13, 14};
constexpr uint8_t SERIES_LINE_TYPES[] = {0, 2, 1, 3, 4};
constexpr uint8_t SERIES_FILLS[] = {4, 5, 6, 7, 2, 3, 1, 0};

constexpr int NO_VALUES = 28;
// Tick runs stop here, so that a requested step far smaller than its
// range cannot make an endless or enormous run.
constexpr int MAX_TICKS = 2000;
// Quotients of data and steps carry rounding noise (1.1 / 0.1 is a hair
// above 11); a step count within this fraction of a whole number is taken
// as that number.
constexpr double STEP_NOISE = 1e-9;

// The tolerance is relative for large quotients and 1e-9 for those below one. 0.3 / 0.1 comes out
// as 2.9999999999999996, and this gives 3 where a plain floor gives 2.
double floor_steps(double v) { return std::floor(v + STEP_NOISE * std::max(1.0, std::fabs(v))); }
double ceil_steps(double v) { return std::ceil(v - STEP_NOISE * std::max(1.0, std::fabs(v))); }

// A NaN compares unequal to itself and becomes 0. The clamp has to come before the cast, since
// converting a double that does not fit an int is undefined; 1e9 also leaves room for the callers
// to add a plot margin.
int truncate_pixels(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1e9, 1e9));
}

// Reads just the ends of the list, so requested ticks have to be in ascending order for the range
// to cover them. An empty list leaves the range as it was.
void widen(double& low, double& high, const std::vector<double>& v) {
    if (v.empty()) return;
    low = std::min(low, v.front());
    high = std::max(high, v.back());
}

// The running bound stands first in min and max on purpose: a NaN then fails the comparison and
// the bound is kept. With the arguments swapped, one NaN would replace the range.
void scan(const std::vector<double>& v, double& low, double& high) {
    for (double d : v) {
        low = std::min(low, d);
        high = std::max(high, d);
    }
}

// The category range ends half a unit past the last bar, so 24 bars give 24.5 and a label at each
// one, while 25 bars give 25.5 and a label at every fifth.
double category_step(double high) { return high < 25 ? 1 : high < 50 ? 5 : high < 100 ? 10 : 100; }

}  // namespace

// Takes a scalar, a vector, or a matrix with one or two rows or columns. The values go into new
// vectors that are moved in at the end, so a refused record or a failed allocation leaves the old
// values in place.
int MChartSeries::SetValues(const uint8_t* rec) {
    uint8_t type = RecordTypeOf(rec);
    if (type != RECORD_BOOL && type != RECORD_INT && type != RECORD_FLOAT) return draw_error::DOMAIN;
    unsigned rank = RecordRankOf(rec);
    uint32_t count = 0;
    bool with_x = false, by_rows = false;
    if (rank == 0) {
        count = 1;
    } else if (rank == 1) {
        count = RecordShapeOf(rec, 0);
    } else if (rank == 2) {
        uint32_t rows = RecordShapeOf(rec, 0), columns = RecordShapeOf(rec, 1);
        // Rows are tested before columns, which settles the small shapes: a 2 by 2 matrix is a row
        // of x above a row of y, and a 1 by 2 matrix is two y values, not one x and y pair.
        if (rows == 1 || rows == 2) {
            count = columns;
            with_x = rows == 2;
            by_rows = true;
        } else if (columns == 1 || columns == 2) {
            count = rows;
            with_x = columns == 2;
        } else {
            return draw_error::RANK;
        }
    } else {
        return draw_error::DOMAIN;
    }
    std::vector<double> new_x, new_y;
    try {
        new_y.resize(count);
        if (with_x) new_x.resize(count);
    } catch (const std::bad_alloc&) {
        return draw_error::NO_MEMORY;
    }
    for (uint32_t i = 0; i < count; ++i) {
        bool error = false;
        uint32_t yi = i, xi = 0;
        // Elements are numbered row by row. A 2 by 3 matrix has x at 0, 1, 2 and y at 3, 4, 5; a 3
        // by 2 matrix has x at 0, 2, 4 and y at 1, 3, 5.
        if (with_x) {
            xi = by_rows ? i : 2 * i;
            yi = by_rows ? count + i : 2 * i + 1;
            new_x[i] = GetArrayElementAsFloat(xi, rec, &error);
        }
        new_y[i] = GetArrayElementAsFloat(yi, rec, &error);
        if (error) return draw_error::NO_MEMORY;
    }
    y = std::move(new_y);
    // When the record brought no x this is empty, so the x of earlier values is dropped and cannot
    // be paired with the new y.
    x = std::move(new_x);
    return draw_error::OK;
}

int MChartSeries::GetXRange(double& low_value, double& high_value) const {
    if (x.empty()) {
        low_value = high_value = 0;
        return NO_VALUES;
    }
    // The range starts inverted so that the first number sets both ends. If x holds nothing but
    // NaN it stays inverted, which ComputeScales catches with its test of xl > xh.
    low_value = CHART_NO_VALUE;
    high_value = -CHART_NO_VALUE;
    scan(x, low_value, high_value);
    return 0;
}

// Open, high and low widen the range so that the sticks of hilo and candle charts fit the axis,
// but y decides whether there is a range at all.
int MChartSeries::GetYRange(double& low_value, double& high_value) const {
    if (y.empty()) {
        low_value = high_value = 0;
        return NO_VALUES;
    }
    low_value = CHART_NO_VALUE;
    high_value = -CHART_NO_VALUE;
    scan(y, low_value, high_value);
    scan(open, low_value, high_value);
    scan(high, low_value, high_value);
    scan(low, low_value, high_value);
    return 0;
}

ChartColour MChart::ExtraSeriesColour(int position) {
    // A fixed mix of the position's bits, so that a chart draws the same
    // every time and in every output.
    uint32_t h = uint32_t(position) * 2654435761u;
    // The shifts fold high bits down into the low ones, as the mask at the end keeps just the low
    // 24. The arithmetic is unsigned, so the multiplications may wrap.
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return ChartColour(h & 0xFFFFFF);
}

// The chart takes ownership of the series. On nullptr nothing was added and the caller still owns
// it. The same pointer must not be added twice, as each entry would delete it.
MChartSeries* MChart::AddSeries(MChartSeries* series) {
    if (!series) return nullptr;
    int n = int(series_.size());
    try {
        series_.emplace_back(series);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Defaults follow the position in the list and overwrite what the series held, so a caller's
    // own colour, marker or fill has to be set after this call.
    series->colour = n < PALETTE_SIZE ? SERIES_PALETTE[n] : ExtraSeriesColour(n);
    series->marker = SERIES_MARKERS[n % 14];
    // The cleared flags hold the defaults back: DrawSeries puts markers on a line just when
    // marker_set is true, and the line type and fill show in colour charts just when theirs are.
    series->marker_set = false;
    series->line_type = SERIES_LINE_TYPES[n % 5];
    series->line_type_set = false;
    series->fill_pattern = SERIES_FILLS[n % 8];
    series->fill_pattern_set = false;
    ++series->use_count;
    return series;
}

// Erasing the entry also deletes the series, so the caller's pointer is dead afterwards. A pointer
// that is not in the list changes nothing.
void MChart::RemoveSeries(const MChartSeries* series) {
    std::erase_if(series_, [series](const std::unique_ptr<MChartSeries>& s) { return s.get() == series; });
}

bool MChart::IsBarSeries(const MChartSeries& s) const {
    return chart_type == CHART_BAR || chart_type == CHART_HORIZ_BAR ||
           (chart_type == CHART_MIXED && s.series_type == CHART_BAR);
}

// Only a mixed chart looks at the series' own type, and a type beyond the candle falls back to a
// line, so a mixed chart cannot nest a stacked, pie or other whole-chart type.
int MChart::EffectiveType(const MChartSeries& s) const {
    if (chart_type == CHART_MIXED) return s.series_type <= CHART_CANDLE ? int(s.series_type) : int(CHART_LINE);
    return chart_type;
}

bool MChart::BarFamily() const {
    return chart_type == CHART_BAR || chart_type == CHART_STACKED_BAR || HorizontalType();
}

// Tells whether the caller's ticks replace the computed ones. Bar charts number their categories
// themselves, so they ignore a request for x, and horizontal ones also for y. ComputeScales,
// MajorTicks and MinorTicks must agree on this answer, because ComputeScales leaves the computed
// ticks unset when it is true.
bool MChart::RequestedTicks(int axis) const {
    const AxisRequest& r = axis == 0 ? x_request : axis == 1 ? y_request : alternate_request;
    if (r.major.empty() && r.minor.empty()) return false;
    if (axis == 0) return !BarFamily();
    if (axis == 1) return !HorizontalType();
    return true;
}

double MChart::SafeLog10(double value) { return value <= 0 ? -CHART_NO_VALUE : std::log10(value); }

// Rounds a range outward to whole steps and picks the steps by the room in pixels. For 0 to 97 on
// 300 pixels, u is 1 and n is 97, the table gives major 20 and minor 10, and the range becomes 0
// to 100. On a log axis the work is done on exponents. A range that is not finite or is inverted
// returns the default choice.
TickChoice MChart::ComputeTicks(double low, double high, bool log_axis, int pixels) {
    TickChoice c;
    double L = low, H = high;
    if (log_axis) {
        L = SafeLog10(L);
        H = SafeLog10(H);
    }
    if (!std::isfinite(L) || !std::isfinite(H) || H < L) return c;
    // A single value needs a span before its logarithm can be taken: 5 becomes 0 to 5, -5 becomes
    // -10 to 0, and 0 becomes -1 to 1. On a log axis these are exponents, so the value 1 gets 0.1
    // to 10.
    if (H == L) {
        if (H == 0) {
            H = 1;
            L = -1;
        } else if (H > 0) {
            L = 0;
        } else {
            H = 0;
            L = 2 * L;
        }
    }
    // One tenth of the largest power of ten within the span, which puts n between 10 and 100. A
    // span of 0.5 gives u = 0.01 and n = 50.
    double u = std::pow(10.0, std::floor(std::log10(H - L)) - 1);
    double n = ceil_steps((H - L) / u);
    double major, minor;
    if (!log_axis) {
        int column = n <= 10 ? 0 : n < 20 ? 1 : n < 40 ? 2 : n < 60 ? 3 : 4;
        // Indexed by the pixel row and the count column; each pair is the major and minor step in
        // units of u. More pixels give smaller steps, more data units larger ones.
        static constexpr double STEPS[3][5][2] = {
            {{5, 5}, {5, 5}, {10, 5}, {20, 10}, {50, 10}},
            {{2, 2}, {5, 5}, {5, 5}, {10, 5}, {20, 10}},
            {{1, 1}, {2, 1}, {5, 5}, {10, 5}, {10, 5}},
        };
        int row = pixels < 200 ? 0 : pixels < 400 ? 1 : 2;
        major = STEPS[row][column][0] * u;
        minor = STEPS[row][column][1] * u;
    } else if (pixels < 200) {
        // On a log axis major is a step in exponents, while minor is a multiple of the major
        // tick's own value: MinorTicks places 10 / minor marks from each major, so 10 means the
        // major alone and 1 means ten marks.
        major = 10 * u;
        minor = 10;
    } else if (pixels < 400) {
        major = n <= 10 ? u : 10 * u;
        minor = n <= 10 ? 10 : 5;
    } else {
        major = 10 * u;
        minor = n >= 40 ? 5 : 1;
    }
    double first_major = floor_steps(L / major) * major;
    double first_minor = (log_axis || minor == 0) ? first_major : floor_steps(L / minor) * minor;
    AxisRange range;
    // A short axis is rounded to minor steps to save room, so the first major may fall before its
    // start. For 12 to 57 on 150 pixels the steps are 20 and 10: the range is 10 to 60 and the
    // first major moves from 0 to 20.
    if (!log_axis && pixels < 200) {
        if (first_major < first_minor) first_major += major;
        range = {first_minor, ceil_steps(H / minor) * minor};
    } else {
        range = {first_major, ceil_steps(H / major) * major};
    }
    // Range and first ticks go back from exponents to values, but major stays an exponent step,
    // which the tick runs raise to a power of ten themselves.
    if (log_axis) {
        range = {std::pow(10.0, range.low), std::pow(10.0, range.high)};
        first_major = std::pow(10.0, first_major);
        first_minor = std::pow(10.0, first_minor);
    }
    c.range = range;
    c.ticks = {major, minor, first_major, first_minor};
    return c;
}

// Gathers the data ranges of the enabled series, settles where the axes start, then fixes ranges,
// ticks and crossings. pass_width and pass_height must be set before, and the conversions and tick
// runs rely on the results. The defaults set first remain when there is nothing to scale.
void MChart::ComputeScales() {
    x_range = x_log ? AxisRange{1, 10} : AxisRange{0, 10};
    y_range = y_log ? AxisRange{1, 10} : AxisRange{0, 10};
    alternate_range = alternate_log ? AxisRange{1, 10} : AxisRange{0, 10};
    y_axis_shown = alternate_axis_shown = false;
    x_crossing = x_range.low;
    y_crossing = y_range.low;
    alternate_crossing = x_range.high;
    if (series_.empty() || chart_type == CHART_PIE) return;

    double xl = CHART_NO_VALUE, xh = -CHART_NO_VALUE, yl = CHART_NO_VALUE, yh = -CHART_NO_VALUE;
    double al = CHART_NO_VALUE, ah = -CHART_NO_VALUE;
    bool have_x = false, have_y = false, have_alternate = false, bars_without_x = false;
    if (StackedType()) {
        int n = 0;
        for (const auto& s : series_)
            if (s->enabled) n = std::max(n, s->Count());
        have_x = have_y = n > 0;
        xl = 0.5;
        xh = n + 0.5;
        yl = yh = 0;
        for (int i = 0; i < n; ++i) {
            // Positive and negative values pile up separately, as DrawStackedBars draws them: 3,
            // -2 and 4 reach from -2 to 7, not to their sum of 5.
            double up = 0, down = 0;
            for (const auto& s : series_) {
                if (!s->enabled || s->Count() <= i) continue;
                double v = s->y[size_t(i)];
                (v >= 0 ? up : down) += v;
            }
            yh = std::max(yh, up);
            yl = std::min(yl, down);
        }
    } else {
        for (const auto& s : series_) {
            if (!s->enabled) continue;
            double lo, hi;
            // Bars without x stand at 1, 2, 3 and so on with half a unit to each side, so four
            // bars span 0.5 to 4.5. Other series without x are numbered from 0, and four points
            // span 0 to 3.
            if (IsBarSeries(*s) && s->x.empty()) {
                lo = 0.5;
                hi = s->Count() + 0.5;
                bars_without_x = have_x = true;
            } else if (!s->x.empty()) {
                s->GetXRange(lo, hi);
                have_x = true;
            } else if (s->Count() >= 1) {
                lo = 0;
                hi = s->Count() - 1;
                have_x = true;
            } else {
                lo = 0;
                hi = 1;
            }
            xl = std::min(xl, lo);
            xh = std::max(xh, hi);
            if (s->y.empty()) continue;
            s->GetYRange(lo, hi);
            if (IsBarSeries(*s)) {
                // Bars grow from the crossing, so the range has to reach it: values from 5 to 9
                // give 0 to 9. A requested crossing above the lowest value is inside the range or
                // beyond it and adds nothing here.
                if (y_request.crossing == CHART_AUTOMATIC) {
                    if (lo >= 0) lo = 0;
                } else if (y_request.crossing <= lo) {
                    lo = y_request.crossing;
                }
            }
            if (s->use_alternate_scale) {
                al = std::min(al, lo);
                ah = std::max(ah, hi);
                have_alternate = true;
            } else {
                yl = std::min(yl, lo);
                yh = std::max(yh, hi);
                have_y = true;
            }
        }
    }
    if (!((have_x && have_y) || have_alternate)) return;
    if (xl > xh) {
        xl = 0;
        xh = 1;
    }

    bool line_x = chart_type != CHART_BAR && !StackedType() && chart_type != CHART_HORIZ_BAR;
    bool line_y = line_x && chart_type != CHART_AREA;
    if (line_x) {
        // A low end close to zero compared with the high end is drawn from zero: x from 5 to 100
        // starts at 0, while 20 to 100 stays. For y the limit is 0.4, so 30 to 100 starts at 0 and
        // 50 to 100 does not.
        if (!x_log && 0 < xl && xl < 0.1 * xh) xl = 0;
    } else if (bars_without_x) {
        xl = 0.5;
    }
    if (line_y) {
        if (!y_log && 0 < yl && yl < 0.4 * yh) yl = 0;
        if (!alternate_log && 0 < al && al < 0.4 * ah) al = 0;
    } else {
        if (!y_log && yl > 0) yl = 0;
        if (!alternate_log && al > 0) al = 0;
    }
    // A log axis cannot show zero or less, so the flag itself is cleared. This has to follow the
    // snapping to zero above and precede ComputeTicks, since the ticks and conversions read the
    // same flags.
    if (xl <= 0) x_log = false;
    if (yl <= 0) y_log = false;
    if (al <= 0) alternate_log = false;

    int W = pass_width, H = pass_height;
    bool horizontal = HorizontalType();
    if (chart_type == CHART_BAR || chart_type == CHART_STACKED_BAR) {
        x_range = {xl, xh};
        double step = category_step(xh);
        x_ticks = {step, 0, step, 0};
        x_log = false;
    } else if (horizontal) {
        // Horizontal bars trade the axes: the values' range goes on x and is measured against the
        // width, and the categories go on y further down.
        TickChoice c = ComputeTicks(yl, yh, y_log, W);
        x_range = c.range;
        x_ticks = c.ticks;
    } else if (RequestedTicks(0)) {
        double lo = xl, hi = xh;
        widen(lo, hi, x_request.major);
        widen(lo, hi, x_request.minor);
        x_range = {lo, hi};
    } else {
        TickChoice c = ComputeTicks(xl, xh, x_log, W);
        x_range = c.range;
        x_ticks = c.ticks;
    }

    double rl = horizontal ? yl : xl, rh = horizontal ? yh : xh;
    if (x_request.crossing != CHART_AUTOMATIC)
        x_crossing = x_request.crossing;
    else
        x_crossing = (rl < 0 && 0 < rh) ? 0 : x_range.low;

    if (horizontal) {
        y_axis_shown = true;
        y_range = {xl, xh};
        double step = category_step(xh);
        y_ticks = {step, 0, step, 0};
        y_log = false;
    } else if (!RequestedTicks(1)) {
        if (have_y) {
            y_axis_shown = true;
            // Leaves a tenth of the span below the lowest point so that it does not sit on the
            // axis: 50 to 100 is scaled from 45. A log axis is left alone, as the subtraction
            // could take it to zero or below.
            if (0 < yl && !y_log) yl -= 0.1 * (yh - yl);
            TickChoice c = ComputeTicks(yl, yh, y_log, H);
            y_range = c.range;
            y_ticks = c.ticks;
        }
    } else {
        y_axis_shown = true;
        double lo = have_y ? yl : CHART_NO_VALUE, hi = have_y ? yh : -CHART_NO_VALUE;
        widen(lo, hi, y_request.major);
        widen(lo, hi, y_request.minor);
        y_range = {lo, hi};
    }

    rl = horizontal ? xl : yl;
    rh = horizontal ? xh : yh;
    if (y_request.crossing != CHART_AUTOMATIC)
        y_crossing = y_request.crossing;
    else
        y_crossing = (rl < 0 && 0 < rh) ? 0 : y_range.low;

    // The alternate axis comes after y because the copy style takes over the finished y range,
    // ticks and log flag.
    if (!RequestedTicks(2)) {
        if (!horizontal && have_alternate) {
            alternate_axis_shown = true;
            if (0 < al && !alternate_log) al -= 0.1 * (ah - al);
            TickChoice c = ComputeTicks(al, ah, alternate_log, H);
            alternate_range = c.range;
            alternate_ticks = c.ticks;
        } else if (!horizontal && (style & CHART_STYLE_ALTERNATE_COPY)) {
            alternate_axis_shown = true;
            alternate_range = y_range;
            alternate_ticks = y_ticks;
            alternate_log = y_log;
        }
    } else {
        alternate_axis_shown = true;
        double lo = have_alternate ? al : CHART_NO_VALUE, hi = have_alternate ? ah : -CHART_NO_VALUE;
        widen(lo, hi, alternate_request.major);
        widen(lo, hi, alternate_request.minor);
        alternate_range = {lo, hi};
    }
    alternate_crossing = x_range.high;
}

// Conversions.  A log axis maps by log10 when its low is positive; a value
// at or below zero maps to the low end.

namespace {

// Gives 0 at the low end and 1 at the high end, and goes outside these for values beyond the
// range. On a log axis from 1 to 1000 the value 10 is at one third. A range without width gives 0
// instead of a division by zero.
double fraction(double v, const AxisRange& r, bool log_axis) {
    if (log_axis && r.low > 0) {
        if (v <= 0) return 0;
        double span = std::log10(r.high) - std::log10(r.low);
        return span == 0 ? 0 : (std::log10(v) - std::log10(r.low)) / span;
    }
    double span = r.high - r.low;
    return span == 0 ? 0 : (v - r.low) / span;
}

double from_fraction(double f, const AxisRange& r, bool log_axis) {
    if (log_axis && r.low > 0)
        return std::pow(10.0, std::log10(r.low) + f * (std::log10(r.high) - std::log10(r.low)));
    return r.low + f * (r.high - r.low);
}

double span_of(const AxisRange& r, bool log_axis) {
    if (log_axis && r.low > 0) return r.high / r.low;
    return r.high - r.low;
}

}  // namespace

int MChart::XToPixel(double x) const {
    int pw = pass_width - plot_left - plot_right;
    return plot_left + truncate_pixels(fraction(x, x_range, x_log) * pw);
}

// Pixels grow downward, so the distance is taken off the bottom edge: with a height of 400 and
// margins of 20 and 30, the middle value is at 370 - 175 = 195. using_alternate_scale must be set
// for the series before its points are converted.
int MChart::YToPixel(double y) const {
    int ph = pass_height - plot_top - plot_bottom;
    const AxisRange& r = using_alternate_scale ? alternate_range : y_range;
    bool log_axis = using_alternate_scale ? alternate_log : y_log;
    return (pass_height - plot_bottom) - truncate_pixels(fraction(y, r, log_axis) * ph);
}

double MChart::PixelToX(int p) const {
    int pw = pass_width - plot_left - plot_right;
    return pw == 0 ? x_range.low : from_fraction(double(p - plot_left) / pw, x_range, x_log);
}

double MChart::PixelToY(int p) const {
    int ph = pass_height - plot_top - plot_bottom;
    const AxisRange& r = using_alternate_scale ? alternate_range : y_range;
    bool log_axis = using_alternate_scale ? alternate_log : y_log;
    return ph == 0 ? r.low : from_fraction(double(pass_height - plot_bottom - p) / ph, r, log_axis);
}

int MChart::XLengthToPixels(double d) const {
    double span = span_of(x_range, x_log);
    return span == 0 ? 0 : truncate_pixels((pass_width - plot_left - plot_right) * d / span);
}

int MChart::YLengthToPixels(double d) const {
    const AxisRange& r = using_alternate_scale ? alternate_range : y_range;
    double span = span_of(r, using_alternate_scale ? alternate_log : y_log);
    return span == 0 ? 0 : truncate_pixels((pass_height - plot_top - plot_bottom) * d / span);
}

double MChart::PixelsToXLength(int p) const {
    int pw = pass_width - plot_left - plot_right;
    return pw == 0 ? 0 : p * span_of(x_range, x_log) / pw;
}

double MChart::PixelsToYLength(int p) const {
    int ph = pass_height - plot_top - plot_bottom;
    const AxisRange& r = using_alternate_scale ? alternate_range : y_range;
    return ph == 0 ? 0 : p * span_of(r, using_alternate_scale ? alternate_log : y_log) / ph;
}

// Tick runs.

std::vector<ChartTick> MChart::MajorTicks(int axis) const {
    std::vector<ChartTick> out;
    const AxisRequest& request = axis == 0 ? x_request : axis == 1 ? y_request : alternate_request;
    char buffer[64];
    if (RequestedTicks(axis)) {
        for (size_t k = 0; k < request.major.size(); ++k) {
            if (k < request.labels.size()) {
                out.push_back({request.major[k], request.labels[k]});
            } else {
                std::snprintf(buffer, sizeof buffer, "%G", request.major[k]);
                out.push_back({request.major[k], buffer});
            }
        }
        return out;
    }
    const AxisRange& r = axis == 0 ? x_range : axis == 1 ? y_range : alternate_range;
    const AxisTicks& t = axis == 0 ? x_ticks : axis == 1 ? y_ticks : alternate_ticks;
    bool log_axis = axis == 0 ? x_log : axis == 1 ? y_log : alternate_log;
    if (!(t.major > 0) || !std::isfinite(t.major)) return out;
    bool category = (axis == 0 && (chart_type == CHART_BAR || chart_type == CHART_STACKED_BAR)) ||
                    (axis == 1 && HorizontalType());
    double factor = log_axis ? std::pow(10.0, t.major) : 0;
    double v = t.first_major;
    // The small allowance keeps the last tick, since 3 * 0.1 is slightly more than 0.3 and would
    // otherwise miss a range that ends there.
    double limit = r.high + (log_axis ? r.high : t.major) * STEP_NOISE;
    for (int k = 0; k < MAX_TICKS && v <= limit; ++k) {
        if (log_axis && !(v > 0)) break;
        std::string label;
        if (category && size_t(k) < x_request.labels.size()) {
            label = x_request.labels[size_t(k)].substr(0, 99);
        } else {
            // A tick meant to be zero can carry noise: -0.3 + 3 * 0.1 is about 5.6e-17 and would
            // be labelled so.
            double shown = (!log_axis && std::fabs(v) < std::fabs(t.major) * 0.0001) ? 0 : v;
            std::snprintf(buffer, sizeof buffer, "%G", shown);
            label = buffer;
        }
        out.push_back({v, label});
        // Linear ticks are computed from the first one each time, so that rounding does not build
        // up along the run.
        v = log_axis ? v * factor : t.first_major + (k + 1) * t.major;
    }
    return out;
}

std::vector<double> MChart::MinorTicks(int axis) const {
    std::vector<double> out;
    if (RequestedTicks(axis)) return (axis == 0 ? x_request : axis == 1 ? y_request : alternate_request).minor;
    const AxisRange& r = axis == 0 ? x_range : axis == 1 ? y_range : alternate_range;
    const AxisTicks& t = axis == 0 ? x_ticks : axis == 1 ? y_ticks : alternate_ticks;
    bool log_axis = axis == 0 ? x_log : axis == 1 ? y_log : alternate_log;
    if (!(t.minor > 0) || !std::isfinite(t.minor)) return out;
    if (log_axis) {
        if (!(t.major > 0) || !(t.first_major > 0)) return out;
        double factor = std::pow(10.0, t.major);
        // From a major at 10, a minor of 5 gives two marks, at 10 and 60, and a minor of 1 gives
        // ten, from 10 to 100. The marks include the major itself.
        int per_decade = int(10 / t.minor);
        double limit = r.high * (1 + STEP_NOISE);
        for (double v = t.first_major; v < r.high && int(out.size()) < MAX_TICKS; v *= factor)
            for (int i = 0; i < per_decade; ++i)
                if (v + i * v * t.minor <= limit) out.push_back(v + i * v * t.minor);
        return out;
    }
    double limit = r.high + t.minor * STEP_NOISE;
    for (int k = 0; k < MAX_TICKS; ++k) {
        double v = t.first_minor + k * t.minor;
        if (v > limit) break;
        out.push_back(v);
    }
    return out;
}

}  // namespace kovawin
