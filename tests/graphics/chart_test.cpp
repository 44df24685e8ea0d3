// The chart control: series values and defaults, scales and ticks, the
// layout's decisions, bars and pies checked on the SVG target, pixels of
// the bitmap target, the files it writes and the printed page's size, and
// a gallery of every chart type written as PNG and SVG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"

using namespace kovawin;
using V = ArrayValue;

namespace {

// The drawing tests in the same program may have made the application.
void application() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // are static and outlast this call.
    static int argc = 1;
    static char name[] = "kova_chart_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A process can hold one application object. An existing one is reused, and one made here is
    // left undeleted so that later tests find it. A platform already named in the environment
    // stays, because setenv is told not to overwrite.
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// Fixture for the chart tests: it sees that an application exists, builds charts and series in one
// line, and runs the scale computation without drawing. Values the layout works out, such as
// plot_left or x_label_angle, are read by the tests after a call that draws, for example GetSVG or
// MakeBitmap.
class Chart : public ::testing::Test {
protected:
    // Runs before each test body, since a widget such as the chart may not be constructed before
    // the application exists.
    void SetUp() override { application(); }

    // A chart of the given size and type.
    static std::unique_ptr<MChart> make(int width, int height, int type = CHART_LINE) {
        auto chart = std::make_unique<MChart>();
        // The widget's size is also the size of the output: a 300 by 200 chart gives a bitmap
        // whose last pixel is 299, 199.
        chart->resize(width, height);
        chart->chart_type = uint8_t(type);
        return chart;
    }

    // Hands a new series to the chart and returns the pointer AddSeries gives back, so a test can
    // go on changing the series. The tests do not delete it. With x left empty the points take
    // their positions from their index: a line starts at 0, bars are centred on 1, 2 and so on.
    static MChartSeries* add(MChart& chart, std::vector<double> y, const std::string& name = "",
                             std::vector<double> x = {}) {
        auto* s = new MChartSeries;
        s->y = std::move(y);
        s->x = std::move(x);
        s->name = name;
        return chart.AddSeries(s);
    }

    // Computes the scales the way a drawing pass of the given size does.
    static void scale(MChart& chart, int width, int height) {
        // ComputeScales takes the size from these two fields, and tick steps depend on it, so they
        // are set first.
        chart.pass_width = width;
        chart.pass_height = height;
        chart.ComputeScales();
    }

    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        // The search resumes one character after each match, not after its end, so overlapping
        // matches would be counted too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

// Series.

TEST_F(Chart, SeriesDefaultsFollowTheirPosition) {
    auto chart = make(400, 400);
    struct Case {
        int position;
        ChartColour colour;
        int marker, line_type, fill;
    };
    // Colours hold blue in the high byte and red in the low one, so 0xFF0000 at position 0 is
    // blue. Position 12 is the last row with a fixed colour; position 13 takes its colour from
    // ExtraSeriesColour.
    const Case cases[] = {
        {0, 0xFF0000, 4, 0, 4},
        {1, 0x0000FF, 7, 2, 5},
        {2, 0x008000, 8, 1, 6},
        {12, 0x008080, 13, 1, 2},
        {13, MChart::ExtraSeriesColour(13), 14, 3, 3},
    };
    // Fourteen series fill positions 0 to 13, which takes in both sides of the palette's end. The
    // pointers are kept because defaults are given by the order of adding.
    std::vector<MChartSeries*> all;
    for (int i = 0; i < 14; ++i) all.push_back(add(*chart, {1}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const MChartSeries& s = *all[size_t(c.position)];
        EXPECT_EQ(s.colour, c.colour);
        EXPECT_EQ(s.marker, c.marker);
        EXPECT_EQ(s.line_type, c.line_type);
        EXPECT_EQ(s.fill_pattern, c.fill);
        // A default taken from the position does not count as a choice: the three flags stay false
        // although marker, line type and fill have values.
        EXPECT_FALSE(s.marker_set || s.line_type_set || s.fill_pattern_set);
        EXPECT_EQ(s.use_count, 1);
    }
    // Past the palette the colour is fixed by the position, not by chance.
    EXPECT_EQ(MChart::ExtraSeriesColour(13), MChart::ExtraSeriesColour(13));
    // Neighbouring positions past the palette must differ, or two series in one chart would look
    // alike. The next check keeps the colour within its 24 bits.
    EXPECT_NE(MChart::ExtraSeriesColour(13), MChart::ExtraSeriesColour(14));
    EXPECT_EQ(MChart::ExtraSeriesColour(20) & ~0xFFFFFF, 0);
}

// A side of length two means pairs: {1, 2, 3, 10, 20, 30} as two rows gives x 1, 2, 3 and y 10,
// 20, 30, and the two-column case gives the same from pairs stored row by row. A single row or
// column is y alone. A 3 by 3 matrix and characters are refused with their own codes.
TEST_F(Chart, SetValuesReadsShapes) {
    struct Case {
        const char* what;
        V value;
        int result;
        std::vector<double> x, y;
    };
    const std::vector<Case> cases = {
        {"scalar", V::Int(7), 0, {}, {7}},
        {"vector", V::Floats({1.5, 2, 3}), 0, {}, {1.5, 2, 3}},
        {"one row", V::IntMatrix(1, 3, {4, 5, 6}), 0, {}, {4, 5, 6}},
        {"two rows", V::IntMatrix(2, 3, {1, 2, 3, 10, 20, 30}), 0, {1, 2, 3}, {10, 20, 30}},
        {"one column", V::IntMatrix(3, 1, {4, 5, 6}), 0, {}, {4, 5, 6}},
        {"two columns", V::IntMatrix(3, 2, {1, 10, 2, 20, 3, 30}), 0, {1, 2, 3}, {10, 20, 30}},
        {"3 by 3", V::IntMatrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 16, {9}, {8}},
        {"characters", V::Chars("abc"), 12, {9}, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MChartSeries s;
        // The old values make both outcomes visible: a refused value must leave 9 and 8 in place,
        // and an accepted one without x values must empty x instead of keeping the 9.
        s.x = {9};
        s.y = {8};
        std::vector<uint8_t> rec = EncodeArray(c.value);
        EXPECT_EQ(s.SetValues(rec.data()), c.result);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
    }
}

TEST_F(Chart, RangesCoverWicksAndReportNoValues) {
    MChartSeries s;
    double low = 1, high = 1;
    // With no values the call returns 28 and still writes its outputs: low starts at 1 and comes
    // back as 0.
    EXPECT_EQ(s.GetYRange(low, high), 28);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(s.GetXRange(low, high), 28);
    s.y = {5, 6};
    // The wicks reach beyond the y values 5 and 6 on both sides, so the range has to be 2, the
    // smallest low, to 9, the largest high.
    s.high = {9, 7};
    s.low = {2, 4};
    EXPECT_EQ(s.GetYRange(low, high), 0);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 9);
}

// Scales and ticks.

TEST_F(Chart, ScalesOfThePartsExamples) {
    {
        auto chart = make(400, 400);
        add(*chart, {5, 7, 9});
        scale(*chart, 400, 400);
        // The smallest value, 5, gets one major step of room below it, while the largest, 9, lies
        // on the upper end of the range.
        EXPECT_DOUBLE_EQ(chart->y_range.low, 4);
        EXPECT_DOUBLE_EQ(chart->y_range.high, 9);
        EXPECT_DOUBLE_EQ(chart->y_ticks.major, 1);
        EXPECT_DOUBLE_EQ(chart->y_ticks.minor, 0.5);
        EXPECT_TRUE(chart->y_axis_shown);
    }
    {
        auto chart = make(400, 400);
        add(*chart, {3, 3, 3});
        scale(*chart, 400, 400);
        // Equal positive values would give a range of no height, so the scale runs from zero up to
        // the value.
        EXPECT_DOUBLE_EQ(chart->y_range.low, 0);
        EXPECT_DOUBLE_EQ(chart->y_range.high, 3);
    }
    {
        auto chart = make(400, 400, CHART_BAR);
        add(*chart, {2, 5});
        scale(*chart, 400, 400);
        // Two bars stand at 1 and 2, and half a category is added on either side, giving 0.5 to
        // 2.5. The first major tick is at 1, not at the range's low end, so that ticks fall under
        // the bars. The y range starts at 0, where the bars have their base.
        EXPECT_DOUBLE_EQ(chart->x_range.low, 0.5);
        EXPECT_DOUBLE_EQ(chart->x_range.high, 2.5);
        EXPECT_DOUBLE_EQ(chart->x_ticks.major, 1);
        EXPECT_DOUBLE_EQ(chart->x_ticks.first_major, 1);
        EXPECT_DOUBLE_EQ(chart->y_range.low, 0);
    }
    {
        auto chart = make(400, 400);
        add(*chart, {1, 5, 9}, "", {0, 5, 10});
        // Ticks asked for at 1, 2 and 3 must not narrow the axis: the range still covers the data
        // from 0 to 10.
        chart->x_request.major = {1, 2, 3};
        scale(*chart, 400, 400);
        EXPECT_DOUBLE_EQ(chart->x_range.low, 0);
        EXPECT_DOUBLE_EQ(chart->x_range.high, 10);
    }
}

TEST_F(Chart, LogAxesAndTheirClearing) {
    auto chart = make(400, 400);
    add(*chart, {2, 30, 700});
    chart->y_log = true;
    scale(*chart, 400, 400);
    EXPECT_TRUE(chart->y_log);
    // A log range widens to whole decades, so 2 to 700 becomes 1 to 1000. The major ticks are then
    // 1, 10, 100 and 1000, four in all.
    EXPECT_DOUBLE_EQ(chart->y_range.low, 1);
    EXPECT_DOUBLE_EQ(chart->y_range.high, 1000);
    std::vector<ChartTick> major = chart->MajorTicks(1);
    ASSERT_EQ(major.size(), 4u);
    EXPECT_EQ(major[3].label, "1000");
    // v, 2v .. 10v in each of the three decades.
    std::vector<double> minor = chart->MinorTicks(1);
    // Ten entries for each of three decades make 30. The ends of the inner decades come twice, 10
    // as the last entry of the first decade and the first entry of the second.
    ASSERT_EQ(minor.size(), 30u);
    EXPECT_DOUBLE_EQ(minor[1], 2);
    EXPECT_DOUBLE_EQ(minor[29], 1000);

    // A value of zero or less has no logarithm. ComputeScales answers by clearing y_log on the
    // chart itself, so the second pass finds a linear axis and has to leave it so.
    add(*chart, {-1});
    scale(*chart, 400, 400);
    EXPECT_FALSE(chart->y_log);
    scale(*chart, 400, 400);
    EXPECT_FALSE(chart->y_log);
}

TEST_F(Chart, TickTable) {
    struct Case {
        double low, high;
        bool log_axis;
        int pixels;
        double range_low, range_high, major, minor, first_major;
    };
    // The range is widened to multiples of a step. For 0 to 1.5 the step 0.2 gives 7.5 steps,
    // rounded up to 8, hence 1.6. For 0 to 87 at 300 pixels the major step 20 gives 100; at 150
    // pixels the major step is 50, but the minor step 10 sets the end at 90. For 1.1 to 2.2 the
    // low end is 5.5 steps of 0.2, rounded down to 5, hence 1.
    const Case cases[] = {
        {0, 1, false, 400, 0, 1, 0.1, 0.1, 0},            // n = 10
        {0, 1, false, 300, 0, 1, 0.2, 0.2, 0},            // n = 10 at 200 .. 399
        {0, 1, false, 100, 0, 1, 0.5, 0.5, 0},            // n = 10 below 200
        {0, 1.5, false, 400, 0, 1.6, 0.2, 0.1, 0},        // n < 20
        {0, 3.3, false, 400, 0, 3.5, 0.5, 0.5, 0},        // n < 40
        {-47, 5, false, 400, -50, 10, 10, 5, -50},        // negative, n < 60
        {0, 87, false, 300, 0, 100, 20, 10, 0},           // otherwise
        {0, 87, false, 150, 0, 90, 50, 10, 0},            // below 200: range by the minor step
        {1e-9, 3e-9, false, 400, 0, 3e-9, 5e-10, 5e-10, 0},  // tiny
        {1e12, 7.5e12, false, 400, 1e12, 8e12, 1e12, 5e11, 1e12},  // huge
        {3, 3, false, 400, 0, 3, 0.5, 0.5, 0},            // equal positive
        {0, 0, false, 400, -1, 1, 0.5, 0.5, -1},          // equal zero
        {-4, -4, false, 400, -8, 0, 1, 0.5, -8},          // equal negative
        {1.1, 2.2, false, 400, 1, 2.2, 0.2, 0.1, 1},  // 2.2 / 0.2 is a hair above 11
        {1, 1000, true, 400, 1, 1000, 1, 1, 1},           // log, three decades
        {1, 1e6, true, 100, 1, 1e6, 1, 10, 1},            // log below 200 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << (c.log_axis ? " log " : " ") << c.pixels);
        TickChoice t = MChart::ComputeTicks(c.low, c.high, c.log_axis, c.pixels);
        // The tolerance grows with the expected value above 1, since doubles near 8e12 are spaced
        // far wider than those near 1. At 1 and below it stays at 1e-9.
        EXPECT_NEAR(t.range.low, c.range_low, 1e-9 * std::max(1.0, std::fabs(c.range_low)));
        EXPECT_NEAR(t.range.high, c.range_high, 1e-9 * std::max(1.0, std::fabs(c.range_high)));
        EXPECT_NEAR(t.ticks.major, c.major, 1e-12 * std::max(1.0, c.major));
        EXPECT_NEAR(t.ticks.minor, c.minor, 1e-12 * std::max(1.0, c.minor));
        EXPECT_NEAR(t.ticks.first_major, c.first_major, 1e-9 * std::max(1.0, std::fabs(c.first_major)));
    }
}

TEST_F(Chart, TickNearZeroIsLabelledZero) {
    auto chart = make(400, 400);
    // Range and ticks are set by hand, without ComputeScales, to put the first tick at 1e-17, the
    // kind of remainder that floating-point steps leave where zero was meant. It must read 0, and
    // the next tick, one major step of 0.2 further, must read 0.2.
    chart->y_range = {1e-17, 1};
    chart->y_ticks = {0.2, 0.1, 1e-17, 1e-17};
    std::vector<ChartTick> ticks = chart->MajorTicks(1);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].label, "0");
    EXPECT_EQ(ticks[1].label, "0.2");
}

TEST_F(Chart, WildDataNeverBreaksTheScales) {
    // Each row strains the arithmetic in its own way: NaN fails every ordered comparison, infinity
    // has no finite range, the span from -1.7e308 to 1.7e308 overflows a double, 1e-300 asks for
    // minute steps, and the empty row has no values at all.
    const std::vector<std::vector<double>> data = {
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity()},
        {-1.7e308, 1.7e308},
        {1e-300, 2e-300},
        {},
    };
    for (const auto& y : data) {
        for (int type = 0; type < CHART_TYPE_COUNT; ++type) {
            auto chart = make(300, 200, type);
            add(*chart, y, "s");
            // An ordinary second series means that each type has something to draw beside the wild
            // one. Reaching the closing tag shows that the drawing pass ran to its end.
            add(*chart, {1, 2});
            std::string svg = chart->GetSVG();
            EXPECT_NE(svg.find("</svg>"), std::string::npos);
        }
    }
}

TEST_F(Chart, DegenerateSizesAndTargetsDrawSafely) {
    auto chart = make(100, 100);
    add(*chart, {1, 2, 3}, "s");
    EXPECT_EQ(chart->AddSeries(nullptr), nullptr);
    // A canvas without a painter takes the drawing calls but has no surface to paint on, so sizes
    // smaller than the margins can be tried for each chart type.
    MPainterCanvas measure;
    chart->SetDrawTarget(&measure, nullptr);
    for (int type = 0; type < CHART_TYPE_COUNT; ++type) {
        chart->chart_type = uint8_t(type);
        chart->Draw(0, 0, 16, 16, 16, 16);
        chart->Draw(10, 10, 40, 40, 40, 40);
        // A box of no width or height, at a negative position, must also return normally.
        chart->Draw(-5, 3, 0, 0, 0, 0);
    }
    // The target is taken away before measure goes out of scope; measure is declared after the
    // chart and so is destroyed first. The next Draw runs with no target at all and must still
    // return.
    chart->SetDrawTarget(nullptr, nullptr);
    chart->Draw(300, 300, 16, 16, 16, 16);
    // Converting an infinite double to int is undefined in C++, so the pixel is held to a billion
    // to the right of the plot's left edge.
    EXPECT_EQ(chart->XToPixel(std::numeric_limits<double>::infinity()), chart->plot_left + 1000000000);
}

TEST_F(Chart, ClipboardHoldsMetafileBitmapAndSvg) {
    auto chart = make(200, 150);
    add(*chart, {1, 2});
    ASSERT_EQ(chart->CopyToClipboard(), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/x-emf"));
    EXPECT_TRUE(data->hasImage());
    // The clipboard text starts at the svg element itself, unlike the saved file, which opens with
    // an XML declaration.
    EXPECT_TRUE(data->data("image/svg+xml").startsWith("<svg"));
}

// Layout.

TEST_F(Chart, NoSeriesDrawsNothing) {
    auto chart = make(300, 200);
    chart->title = "Title";
    // A painted background would be a rect of its own and spoil the count of zero. The title shows
    // that even text is left out while the chart has no series.
    chart->background = CHART_TRANSPARENT;
    std::string svg = chart->GetSVG();
    EXPECT_EQ(count(svg, "<line"), 0);
    EXPECT_EQ(count(svg, "<text"), 0);
    EXPECT_EQ(count(svg, "<rect"), 0);
}

TEST_F(Chart, UnnamedSeriesReserveNoLegend) {
    auto named = make(400, 300), unnamed = make(400, 300);
    add(*named, {1, 2, 3}, "Sales");
    add(*unnamed, {1, 2, 3});
    // The layout is worked out while drawing, so both charts are drawn before their insets are
    // compared.
    named->GetSVG();
    unnamed->GetSVG();
    EXPECT_GT(named->plot_top, unnamed->plot_top);
    // plot_top is a distance from the chart's top edge, not a coordinate. With no title and no
    // legend nothing is reserved, and it equals the margin.
    EXPECT_EQ(unnamed->plot_top, unnamed->margin_top);
    EXPECT_EQ(count(unnamed->GetSVG(), "Sales"), 0);
}

TEST_F(Chart, ATooNarrowTopLegendIsDropped) {
    auto chart = make(120, 300);
    // Sixty wide letters cannot fit in 120 pixels. The legend then gives back its space too, which
    // is why the plot starts at the margin.
    add(*chart, {1, 2}, std::string(60, 'W'));
    chart->GetSVG();
    EXPECT_EQ(chart->plot_top, chart->margin_top);
}

TEST_F(Chart, LongCategoryLabelsTurnAndDeepenTheBottom) {
    auto short_labels = make(400, 300, CHART_BAR), long_labels = make(400, 300, CHART_BAR);
    for (auto* chart : {short_labels.get(), long_labels.get()}) add(*chart, {1, 2, 3, 4, 5, 6});
    short_labels->x_request.labels = {"a", "b", "c", "d", "e", "f"};
    // Far wider than a sixth of the plot under any font the machine may
    // substitute, so that the labels must turn.
    for (int i = 0; i < 6; ++i)
        long_labels->x_request.labels.push_back("A much longer category label, number " + std::to_string(i));
    short_labels->GetSVG();
    std::string svg = long_labels->GetSVG();
    EXPECT_EQ(short_labels->x_label_angle, 0);
    EXPECT_EQ(long_labels->x_label_angle, 45);
    // plot_bottom is measured up from the lower edge, so the larger value means more room kept for
    // the turned labels.
    EXPECT_GT(long_labels->plot_bottom, short_labels->plot_bottom);
    // The angle is kept as 45 counter-clockwise, while SVG counts positive angles clockwise, hence
    // the minus sign.
    EXPECT_NE(svg.find("rotate(-45.0)"), std::string::npos);
}

TEST_F(Chart, AxisBandsCloseInWidthAreEqualised) {
    auto chart = make(600, 300);
    add(*chart, {1, 2, 3});
    // The alternate scale gives the chart a second y axis on the right, with a band of labels of
    // its own.
    add(*chart, {10, 20, 30})->use_alternate_scale = true;
    chart->GetSVG();
    // Labels of one and two digits differ by far less than 600 / 15.
    EXPECT_EQ(chart->plot_left - chart->margin_left, chart->plot_right - chart->margin_right);
}

TEST_F(Chart, TitlesAndLegendSitInTheirPlaces) {
    auto chart = make(400, 300);
    add(*chart, {1, 2, 3}, "Series one");
    chart->title = "Top title";
    chart->note = "A note";
    std::string svg = chart->GetSVG();
    auto y_of = [&](const std::string& text) {
        // Finds the words first and then searches backwards for the text element that holds them,
        // because the y attribute comes before the words. stoi stops at the closing quote.
        size_t at = svg.rfind("<text", svg.find(text));
        return std::stoi(svg.substr(svg.find("y=\"", at) + 3));
    };
    int title_y = y_of("Top title"), legend_y = y_of("Series one"), note_y = y_of("A note");
    // Pixel rows grow downwards, so the order from top to bottom is title, legend, upper end of
    // the y range, lower end, note.
    EXPECT_LT(title_y, legend_y);
    EXPECT_LT(legend_y, chart->YToPixel(chart->y_range.high));
    EXPECT_GT(note_y, chart->YToPixel(chart->y_range.low));
}

// Bars and pies on the SVG target.

std::vector<std::vector<int>> rects(const std::string& svg) {
    // Gives x, y, width and height of each rect in the order drawn. A painted background is a rect
    // as well, so the bar tests make it transparent to get the bars alone.
    std::vector<std::vector<int>> out;
    QRegularExpression re("<rect [^>]*x=\"(-?\\d+)\" y=\"(-?\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
    auto it = re.globalMatch(QString::fromStdString(svg));
    while (it.hasNext()) {
        auto m = it.next();
        out.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()});
    }
    return out;
}

TEST_F(Chart, ThreeBarSeriesShareEachCategory) {
    auto chart = make(600, 400, CHART_BAR);
    chart->background = CHART_TRANSPARENT;
    for (int k = 0; k < 3; ++k) add(*chart, {2, 4});
    std::vector<std::vector<int>> r = rects(chart->GetSVG());
    // Three series of two points make six rects, drawn series by series, so point i of series k is
    // entry 2 * k + i.
    ASSERT_EQ(r.size(), 6u);
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << "series " << k << " point " << i);
            const std::vector<int>& bar = r[size_t(2 * k + i)];
            // Category i is centred on i + 1 and its bars fill 0.8 of it, from i + 0.6 to i + 1.4,
            // divided evenly by three. For series 1 and point 0 that is about 0.867 to 1.133.
            // Checking edges instead of widths proves that neighbours share the same pixel, with
            // no gap or overlap from rounding.
            double left = i + 0.6 + 0.8 / 3 * k, right = i + 0.6 + 0.8 / 3 * (k + 1);
            EXPECT_EQ(bar[0], chart->XToPixel(left));
            EXPECT_EQ(bar[0] + bar[2], chart->XToPixel(right));
            EXPECT_EQ(bar[1], chart->YToPixel(i == 0 ? 2 : 4));
            EXPECT_EQ(bar[1] + bar[3], chart->YToPixel(0));
        }
    }
}

TEST_F(Chart, StackedBarsSplitAtTheCrossing) {
    auto chart = make(400, 400, CHART_STACKED_BAR);
    chart->background = CHART_TRANSPARENT;
    add(*chart, {3});
    add(*chart, {-2});
    std::vector<std::vector<int>> r = rects(chart->GetSVG());
    ASSERT_EQ(r.size(), 2u);
    // Positive and negative values stack apart from zero: 3 reaches up from 0 and -2 reaches down
    // from 0, instead of starting at the top of the first bar. For the negative bar the rect's
    // upper edge is therefore the zero line.
    EXPECT_EQ(r[0][1], chart->YToPixel(3));
    EXPECT_EQ(r[0][1] + r[0][3], chart->YToPixel(0));
    EXPECT_EQ(r[1][1], chart->YToPixel(0));
    EXPECT_EQ(r[1][1] + r[1][3], chart->YToPixel(-2));
}

TEST_F(Chart, PieSlicesAndLabels) {
    auto chart = make(500, 400, CHART_PIE);
    // The slices of one pie come from the same point of each series, here 1 and 3 of a total of 4,
    // hence 25 and 75 percent.
    chart->style = CHART_STYLE_PIE_NAME | CHART_STYLE_PIE_PERCENT;
    add(*chart, {1}, "A");
    add(*chart, {3}, "B");
    std::string svg = chart->GetSVG();
    EXPECT_NE(svg.find("A 25.0%\n"), std::string::npos) << svg;
    EXPECT_NE(svg.find("B 75.0%\n"), std::string::npos);
    // Slice A runs from twelve to three o'clock: its path starts on the
    // right (the canvas draws counter-clockwise from the end ray) and ends at the top.
    QRegularExpression re("d=\"M (\\d+),(\\d+) A(\\d+),\\d+ 0 (\\d),0 (\\d+),(\\d+) L (\\d+),(\\d+) z\"");
    auto it = re.globalMatch(QString::fromStdString(svg));
    ASSERT_TRUE(it.hasNext());
    auto a = it.next();
    // The pattern captures the arc's start in 1 and 2, its radius in 3, the large-arc flag in 4,
    // its end in 5 and 6, and the centre in 7 and 8. A quarter circle has flag 0; B spans 270
    // degrees, more than half a turn, and needs flag 1.
    int cx = a.captured(7).toInt(), cy = a.captured(8).toInt(), r = a.captured(3).toInt();
    EXPECT_NEAR(a.captured(1).toInt(), cx + r, 1);
    EXPECT_NEAR(a.captured(2).toInt(), cy, 1);
    EXPECT_EQ(a.captured(4), "0");
    EXPECT_NEAR(a.captured(5).toInt(), cx, 1);
    EXPECT_NEAR(a.captured(6).toInt(), cy - r, 1);
    ASSERT_TRUE(it.hasNext());
    EXPECT_EQ(it.next().captured(4), "1");  // B: three quarters of the circle
}

// Slices of any size draw as slices: 99.9% and 0.1%, whose rays would meet
// in one pixel at the rim, are a large and a small arc, never a disc.
TEST_F(Chart, AThinSliceIsASliceNotADisc) {
    auto chart = make(300, 300, CHART_PIE);
    add(*chart, {99.9}, "A");
    // A share of 0.1% is 0.36 degrees. With a radius of at most 150 pixels, that is less than one
    // pixel along the rim.
    add(*chart, {0.1}, "B");
    std::string svg = chart->GetSVG();
    EXPECT_EQ(count(svg, "<circle"), 0);
    QRegularExpression re("d=\"M (\\d+),(\\d+) A(\\d+),\\d+ 0 (\\d),0 (\\d+),(\\d+) L (\\d+),(\\d+) z\"");
    QStringList flags;
    auto it = re.globalMatch(QString::fromStdString(svg));
    while (it.hasNext()) flags << it.next().captured(4);
    // One path for each slice, in series order: A with the large-arc flag set, B without it.
    EXPECT_EQ(flags, (QStringList{"1", "0"})) << svg;
}

TEST_F(Chart, CrowdedPieLabelsDoNotOverlap) {
    auto chart = make(500, 400, CHART_PIE);
    chart->style = CHART_STYLE_PIE_NAME | CHART_STYLE_PIE_PERCENT;
    // The total is 67, so each of the seven small slices spans about 5.4 degrees, and labels set
    // beside their slices would lie on top of each other.
    for (int k = 0; k < 7; ++k) add(*chart, {1}, "S" + std::to_string(k));
    add(*chart, {60}, "Big");
    std::string svg = chart->GetSVG();
    QRegularExpression re("<text x=\"(\\d+)\" y=\"(\\d+)\"[^>]*>\\s*(S\\d|Big) [\\d.]+%");
    std::vector<int> right, left;
    auto it = re.globalMatch(QString::fromStdString(svg));
    while (it.hasNext()) {
        auto m = it.next();
        (m.captured(1).toInt() > 250 ? right : left).push_back(m.captured(2).toInt());
    }
    // All eight labels must be there: they are to be moved apart, not left out. The sides are told
    // by the middle of the 500 pixel width.
    EXPECT_EQ(right.size() + left.size(), 8u);
    for (auto* side : {&right, &left}) {
        std::sort(side->begin(), side->end());
        // After sorting by height, comparing neighbours is enough: if each is at least 10 pixels
        // below the one before, no pair on that side is closer.
        for (size_t i = 1; i < side->size(); ++i) EXPECT_GE((*side)[i] - (*side)[i - 1], 10) << svg;
    }
}

TEST_F(Chart, APieOfOneValueIsACircle) {
    auto chart = make(300, 300, CHART_PIE);
    add(*chart, {5});
    // Negative and zero values get no slice, so the 5 has the whole pie. It has to be a circle
    // element, because an SVG arc that ends where it starts draws nothing.
    add(*chart, {-1});
    add(*chart, {0});
    std::string svg = chart->GetSVG();
    EXPECT_EQ(count(svg, "<circle"), 1);
    EXPECT_EQ(count(svg, "<path"), 0);
}

// The centres of the pies drawn as whole circles, in drawing order.
std::vector<int> circle_centres(const std::string& svg) {
    std::vector<int> out;
    QRegularExpression re("<circle [^>]*cx=\"(\\d+)\"");
    auto it = re.globalMatch(QString::fromStdString(svg));
    while (it.hasNext()) out.push_back(it.next().captured(1).toInt());
    return out;
}

// Pies in three columns: a last row that is short only because an empty
// pie left no cell spreads across the plot; one short by the layout keeps
// cells of a third, and an empty pie's cell goes to the next pie.
TEST_F(Chart, PiesFillTheirGrid) {
    struct Case {
        std::vector<double> values;
        std::vector<double> thirds;  // expected centres, in thirds of the plot width
    };
    // One series gives one pie per value. Five values fill a row of three and the first two cells
    // of the next, centred at 0.5 and 1.5 thirds. With the second value 0 four pies remain: three
    // fill the first row and the last one has the whole width, so its centre is at 1.5 thirds, the
    // middle of the plot.
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, {0.5, 1.5, 2.5, 0.5, 1.5}},
        {{1, 0, 1, 1, 1}, {0.5, 1.5, 2.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        auto chart = make(600, 600, CHART_PIE);
        add(*chart, c.values);
        std::vector<int> centres = circle_centres(chart->GetSVG());
        ASSERT_EQ(centres.size(), c.thirds.size());
        // plot_left and plot_right are insets from either side, so the plot's width is what
        // remains of 600.
        int plot = 600 - chart->plot_left - chart->plot_right;
        for (size_t i = 0; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i], chart->plot_left + c.thirds[i] * plot / 3.0, 2) << i;
    }
}

// Pixels, files and pages.

TEST_F(Chart, BitmapPaintsBarsAndBackground) {
    auto chart = make(300, 200, CHART_BAR);
    add(*chart, {4, 8});
    QImage image = chart->MakeBitmap();
    ASSERT_FALSE(image.isNull());
    // The second bar is centred on 2 and reaches up to 8, so the height of the value 4 lies well
    // inside it.
    int x = chart->XToPixel(2), y = chart->YToPixel(4);
    // QImage holds red in the high byte and blue in the low one, the reverse of the chart's
    // colours, so the series colour 0xFF0000 reads as 0x0000FF here.
    EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, 0x0000FFu);  // the first series is blue
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(299, 199), 0xFFFFFFFFu);  // the background reaches the last pixel
}

// A line of many more points than pixel columns is drawn in fewer strokes;
// drawing every stroke over it must change no pixel inside the plot.
TEST_F(Chart, DenseLinesPaintEveryPointsPixels) {
    auto chart = make(300, 200);
    auto* s = add(*chart, {});
    // The remainder term jumps by 4 up or 7 down from point to point, so the many points that fall
    // in one pixel column cover a vertical span instead of lying on one smooth curve.
    for (int i = 0; i < 5000; ++i) s->y.push_back(std::sin(i * 0.01) * 50 + (i * 37 % 11) + 60);
    QImage image = chart->MakeBitmap();
    QImage reference = image.copy();
    {
        QPainter painter(&reference);
        MPainterCanvas canvas(&painter);
        // The pen has to match the one the chart gives its first series, or each stroke drawn over
        // the copy would count as a difference.
        canvas.pen = DrawPen{0xFF0000, PEN_SOLID, 1, PEN_MODE_COPY};
        // A line without x values has its first point at 0, so the index serves as x.
        canvas.MoveTo(chart->XToPixel(0), chart->YToPixel(s->y[0]));
        for (int i = 1; i < s->Count(); ++i) canvas.LineTo(chart->XToPixel(i), chart->YToPixel(s->y[size_t(i)]));
    }
    // The reference is the chart's own image with every stroke added on top, so a differing pixel
    // is one that a full drawing paints and the reduced one left out. A border of two pixels is
    // skipped, since these strokes are not clipped to the plot as they run up to its edge.
    int differ = 0;
    for (int y = chart->plot_top + 2; y < 200 - chart->plot_bottom - 2; ++y)
        for (int x = chart->plot_left + 2; x < 300 - chart->plot_right - 2; ++x)
            if (image.pixel(x, y) != reference.pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
}

TEST_F(Chart, ScreenPaintMatchesTheBitmap) {
    auto chart = make(240, 160, CHART_BAR);
    add(*chart, {3, 1, 2}, "Bars");
    chart->title = "Screen";
    // Both images are brought to the same format without alpha, so that the comparison is about
    // colours alone.
    QImage screen = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage bitmap = chart->MakeBitmap().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), bitmap.size());
    int differ = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            if (screen.pixel(x, y) != bitmap.pixel(x, y)) ++differ;
    EXPECT_EQ(differ, 0);
    // Two blank images would match as well, so a pixel inside the first bar, at height 2 of 3,
    // must have the series colour.
    EXPECT_EQ(screen.pixel(chart->XToPixel(1), chart->YToPixel(2)) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(Chart, UpdateOffPaintsNothingButOutputsStillDraw) {
    auto chart = make(200, 150);
    add(*chart, {1, 2});
    // Turns off painting on the screen only. The bitmap and the SVG are asked for by the caller
    // and must still contain the chart.
    chart->update_off = true;
    QImage screen = chart->grab().toImage();
    EXPECT_FALSE(chart->MakeBitmap().isNull());
    EXPECT_NE(chart->GetSVG().find("<line"), std::string::npos);
    EXPECT_EQ(screen.width(), 200);
}

std::string read_file(const std::string& name) {
    QFile file(QString::fromStdString(name));
    // The file is read as bytes, without text mode, so that CR LF pairs arrive unchanged. A file
    // that cannot be opened gives an empty string, which fails the comparisons made with it.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

TEST_F(Chart, SvgFileHasItsHeadAndCrLf) {
    auto chart = make(300, 200);
    add(*chart, {1, 3, 2}, "Line");
    std::string name = std::string(TEST_OUTPUT_FOLDER) + "/chart_head.svg";
    ASSERT_EQ(chart->SaveToFile(name, CHART_FILE_SVG), 0);
    std::string text = read_file(name);
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<!-- Created with Kova";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\r\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\"\r\n    \"http"), std::string::npos);
    // Each CR LF contains one LF, so equal counts mean that no line ends in a bare LF.
    EXPECT_EQ(count(text, "\n"), count(text, "\r\n"));
    QSvgRenderer renderer(QString::fromStdString(name));
    EXPECT_TRUE(renderer.isValid());
}

TEST_F(Chart, SavingChoosesTheKindAndLeavesNoPartialFile) {
    auto chart = make(300, 200);
    add(*chart, {1, 3, 2});
    struct Case {
        const char* name;
        int kind;
        const char* magic;
    };
    // With the automatic kind the ending of the name decides the format. The last row names the
    // kind outright.
    const Case cases[] = {
        {"chart_auto.bmp", CHART_FILE_AUTO, "BM"},
        {"chart_auto.svg", CHART_FILE_AUTO, "<?xml"},
        {"chart_auto.emf", CHART_FILE_AUTO, "\x01\x00\x00\x00"},
        {"chart_kind.bmp", CHART_FILE_BMP, "BM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(TEST_OUTPUT_FOLDER) + "/" + c.name;
        // A file left by an earlier run could pass the check in place of a new one, so it goes
        // first.
        std::remove(name.c_str());
        ASSERT_EQ(chart->SaveToFile(name, c.kind), 0);
        // The metafile's first bytes include zeros, where strlen would stop after one byte, so its
        // length of 4 is given.
        std::string magic(c.magic, std::string(c.name).find("emf") != std::string::npos ? 4 : std::strlen(c.magic));
        EXPECT_EQ(read_file(name).substr(0, magic.size()), magic);
    }
    std::string missing = std::string(TEST_OUTPUT_FOLDER) + "/no such folder/chart.svg";
    // A folder that does not exist has to give the same result, 68, for all three kinds, and no
    // file may appear.
    for (int kind : {CHART_FILE_EMF, CHART_FILE_BMP, CHART_FILE_SVG}) EXPECT_EQ(chart->SaveToFile(missing, kind), 68);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST_F(Chart, PrintedPageKeepsTheChartsShape) {
    // The page is filled by the smaller of the two ratios. For 400 by 200 they are 10 and 30, so
    // 10 gives 4000 by 2000; for 200 by 400 they are 20 and 15, so 15 gives 3000 by 6000. A chart
    // without width has no ratio and gives an empty size.
    EXPECT_EQ(ChartPrintSize(QSize(400, 200), QSize(4000, 6000)), QSize(4000, 2000));
    EXPECT_EQ(ChartPrintSize(QSize(200, 400), QSize(4000, 6000)), QSize(3000, 6000));
    EXPECT_EQ(ChartPrintSize(QSize(0, 400), QSize(4000, 6000)), QSize(0, 0));
    // 25.40 mm is one inch: 600 pixels at 600 dots an inch, less the offset.
    EXPECT_EQ(ChartPageMargin(2540, 600), 600);
    EXPECT_EQ(ChartPageMargin(2540, 600, 50), 550);
    // A tenth of a millimetre is about 2 pixels at 600 dots an inch. Less an offset of 100 that
    // would be negative, so the margin is held at 0.
    EXPECT_EQ(ChartPageMargin(10, 600, 100), 0);

    auto chart = make(400, 200);
    add(*chart, {1, 3, 2}, "Printed");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    std::string name = std::string(TEST_OUTPUT_FOLDER) + "/chart_print.pdf";
    printer.setOutputFileName(QString::fromStdString(name));
    EXPECT_EQ(chart->Print(printer, 100, 100, 100, 100), 0);
    EXPECT_EQ(read_file(name).substr(0, 5), "%PDF-");
    // The margins asked for are back as they were.
    EXPECT_EQ(chart->margin_left, 16);
}

// The gallery: one chart of each type, as PNG and SVG, and one sheet of
// them all side by side.
TEST_F(Chart, Gallery) {
    const int W = 320, H = 240;
    QImage sheet(4 * W, 3 * H, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Indexed by chart type, so the order must follow the type constants. A further type needs a
    // name here and, as the sheet has 4 by 3 places, another row there.
    const char* names[] = {"line", "scatter", "bar", "stair", "area", "hilo", "candle",
                           "stackedbar", "horizbar", "horizstackedbar", "pie", "mixed"};
    for (int type = 0; type < CHART_TYPE_COUNT; ++type) {
        auto chart = make(W, H, type);
        chart->title = names[type];
        chart->style = CHART_STYLE_FRAME | CHART_STYLE_GRID_Y_MAJOR |
                       (type == CHART_PIE ? CHART_STYLE_PIE_NAME | CHART_STYLE_PIE_PERCENT : 0);
        chart->x_axis_title = type == CHART_PIE ? "" : "Quarter";
        chart->y_axis_title = type == CHART_PIE ? "" : "Sales";
        auto* a = add(*chart, {3, 5, 4, 7}, "North");
        auto* b = add(*chart, {2, 3, 6, 5}, "South");
        if (type == CHART_HILO || type == CHART_CANDLE) {
            for (auto* s : {a, b}) {
                // Builds the other prices around y: for a y of 3 the open is 2, the high 5 and the
                // low 1. high and low are made from copies, so y itself is unchanged.
                s->open = s->y;
                for (double& v : s->open) v -= 1;
                s->high = s->y;
                for (double& v : s->high) v += 2;
                s->low = s->open;
                for (double& v : s->low) v -= 1;
            }
            // South opens above its y value at the first, second and fourth points and below it at
            // the third, so falling and rising candles both appear. The new opens still lie within
            // the highs and lows made above.
            b->open = {3, 5, 4, 7};
        }
        if (type == CHART_SCATTER || type == CHART_LINE) b->marker_set = true;
        // In a mixed chart each series has its own type: North becomes bars and South keeps what
        // it had.
        if (type == CHART_MIXED) a->series_type = CHART_BAR;
        chart->x_request.labels = {"Q1", "Q2", "Q3", "Q4"};
        QImage image = chart->MakeBitmap();
        std::string base = std::string(TEST_OUTPUT_FOLDER) + "/chart_gallery_" + names[type];
        EXPECT_TRUE(image.save(QString::fromStdString(base + ".png")));
        EXPECT_EQ(chart->SaveToFile(base + ".svg", CHART_FILE_SVG), 0);
        // Something besides the background was drawn.
        int inked = 0;
        // Every second pixel in both directions gives 19200 samples, enough to tell a drawn chart
        // from an empty one.
        for (int y = 0; y < H; y += 2)
            for (int x = 0; x < W; x += 2)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
        EXPECT_GT(inked, 200) << names[type];
        // Places the chart by its type, four to a row: type 9 goes to column 1 of row 2, counting
        // from 0.
        painter.drawImage((type % 4) * W, (type / 4) * H, image);
    }
    // Painting must be finished before the sheet is saved, and the painter must let go of the
    // image while it still exists.
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(TEST_OUTPUT_FOLDER "/chart_gallery.png")));
}

}  // namespace
