// The chart control: a widget that holds a list of series and every chart
// setting, computes scales and layout, and draws the chart through its
// canvas wrapper onto the screen, a bitmap, an enhanced metafile, a
// printer page or an SVG document.  It knows nothing of APL or of the GUI
// object system: the Chart and Series classes, the quick chart and the
// profiler viewer set its fields, add series and call the operations here.
//
// Colours are Windows colour values (0x00BBGGRR) held as signed numbers,
// because -1 means no colour, -2 the element's default colour and -3 (as
// a background) transparent.  Texts are host text (ANSI code of the APL
// font).  The computed fields (ranges, ticks, crossings, plot margins) are
// rewritten by every drawing pass and stay valid until the next one; the
// conversions between values and pixels use the last pass's values.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/graphics/canvas_wrapper.h"
#include "frontend/graphics/painter_canvas.h"

class QImage;
class QPrinter;

namespace kovawin {

class QwiDraw;

// The no-value pair of the range scans, also the automatic marker of the
// requested crossing points (compared exactly).
inline constexpr double CHART_NO_VALUE = 1.797693134e308;
inline constexpr double CHART_AUTOMATIC = -CHART_NO_VALUE;

using ChartColour = int32_t;
inline constexpr ChartColour CHART_NO_COLOUR = -1;
inline constexpr ChartColour CHART_DEFAULT_COLOUR = -2;
inline constexpr ChartColour CHART_TRANSPARENT = -3;

enum ChartType : uint8_t {
    CHART_LINE = 0,
    CHART_SCATTER = 1,
    CHART_BAR = 2,
    CHART_STAIR = 3,
    CHART_AREA = 4,
    CHART_HILO = 5,
    CHART_CANDLE = 6,
    CHART_STACKED_BAR = 7,
    CHART_HORIZ_BAR = 8,
    CHART_HORIZ_STACKED_BAR = 9,
    CHART_PIE = 10,
    CHART_MIXED = 11,
};
inline constexpr int CHART_TYPE_COUNT = 12;
// The least cell heights of the chart's texts in device units: a title,
// and the axis labels, notes and legend (13 gives letters about 10 units
// tall, as a screen's dialog text; a decimal point stays visible).
inline constexpr int CHART_TITLE_FLOOR = 12;
inline constexpr int CHART_TEXT_FLOOR = 13;

enum ChartStyleBits : uint32_t {
    CHART_STYLE_FRAME = 0x1,
    CHART_STYLE_GRID_X_MAJOR = 0x2,
    CHART_STYLE_GRID_X_MINOR = 0x4,
    CHART_STYLE_GRID_Y_MAJOR = 0x8,
    CHART_STYLE_GRID_Y_MINOR = 0x10,
    CHART_STYLE_ALTERNATE_COPY = 0x40,
    CHART_STYLE_PIE_NAME = 0x80,
    CHART_STYLE_PIE_PERCENT = 0x100,
    CHART_STYLE_PIE_VALUE = 0x200,
};

// Placements of titles, note and legend.
enum ChartPlacement : uint8_t {
    PLACE_TOP = 0,
    PLACE_TOP_LEFT = 1,
    PLACE_TOP_RIGHT = 2,
    PLACE_BOTTOM = 3,
    PLACE_BOTTOM_LEFT = 4,
    PLACE_BOTTOM_RIGHT = 5,
    PLACE_LEFT = 6,
    PLACE_RIGHT = 7,
    PLACE_NONE = 8,
};

// The file-dialog filters of the three kinds a chart is saved as, in the
// order of the kinds.
inline constexpr const char* CHART_SAVE_FILTERS[] = {"Windows Enhanced Metafile (*.emf)", "Bitmap file (*.bmp)",
                                                     "Scalable Vector Graphic (*.svg)"};

// SaveToFile kinds.
enum ChartFileKind : int { CHART_FILE_AUTO = 0, CHART_FILE_EMF = 1, CHART_FILE_BMP = 2, CHART_FILE_SVG = 3 };

// Computed ticks of one axis.  On a log axis the major step counts decades
// and the minor step divides each decade (1 marks v, 2v .. 10v).
struct AxisTicks {
    double major = 2, minor = 1, first_major = 0, first_minor = 0;
};

struct AxisRange {
    double low = 0, high = 10;
};

// What the user asked of an axis: category or tick labels, tick values
// and the crossing point (automatic unless set).
struct AxisRequest {
    std::vector<std::string> labels;
    std::vector<double> major, minor;
    double crossing = CHART_AUTOMATIC;
};

// One labelled major tick.
struct ChartTick {
    double value;
    std::string label;
};

// The size a chart of the client size takes on a page of the available
// size, keeping its shape.
QSize ChartPrintSize(QSize client, QSize available);
// A page margin preference (hundredths of a millimetre) in printer pixels at
// the given resolution, less the printer's offset for the left and top
// margins (never below 0).
int ChartPageMargin(int preference, int dpi, int offset = 0);

class MChartSeries {
public:
    // The y values (the close values of hilo and candle series) fix the
    // number of points; x values are optional (points at 0, 1, 2 .. or at
    // categories 1, 2 .. for bars).
    std::vector<double> x, y, open, high, low;
    uint8_t series_type = CHART_LINE;  // mixed charts: 0 to 6
    ChartColour colour = CHART_DEFAULT_COLOUR;
    uint8_t line_type = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    int32_t line_width = -1;
    uint8_t marker = 0;  // 0 none, 1 to 14
    ChartColour marker_colour = CHART_DEFAULT_COLOUR, marker_fill_colour = CHART_DEFAULT_COLOUR;
    uint8_t fill_pattern = 0;  // 0 solid, 1 clear, 2 .. 7 hatches
    bool marker_set = false, line_type_set = false, fill_pattern_set = false;
    bool fill_marker = false;
    bool use_alternate_scale = false;
    bool visible = true, enabled = true;
    std::string name;  // legend text; empty means none
    int32_t use_count = 0;

    int Count() const { return int(y.size()); }
    // Replaces x and y from an array record: 0, or 12 wrong type, 16 wrong
    // shape, 68 no memory (the series is then unchanged).
    int SetValues(const uint8_t* rec);
    // Smallest and largest value; 28 (both 0) without values.
    int GetXRange(double& low_value, double& high_value) const;
    int GetYRange(double& low_value, double& high_value) const;
};

// Steps chosen by ComputeTicks.
struct TickChoice {
    AxisRange range;
    AxisTicks ticks;
};

class MChart : public QWidget {
public:
    explicit MChart(QWidget* parent = nullptr);
    ~MChart() override;

    // Settings, written directly by the owning classes.
    uint8_t chart_type = CHART_LINE;
    uint32_t style = 0;
    int32_t bar_width = 80;
    bool x_log = false, y_log = false, alternate_log = false;
    bool monochrome = false;
    bool update_off = false;
    bool using_alternate_scale = false;
    bool border = false;
    std::string title, subtitle, note;
    std::string x_axis_title, y_axis_title, alternate_axis_title;
    AxisRequest x_request, y_request, alternate_request;
    int32_t margin_top = 16, margin_bottom = 16, margin_left = 16, margin_right = 16;
    int32_t line_width = 1, axis_width = -1, grid_width = -1;
    ChartColour foreground = 0, background = 0xFFFFFF;
    ChartColour title_colour = CHART_DEFAULT_COLOUR, note_colour = CHART_DEFAULT_COLOUR,
                axis_colour = CHART_DEFAULT_COLOUR, legend_colour = CHART_DEFAULT_COLOUR,
                grid_colour = CHART_DEFAULT_COLOUR;
    DrawFont font;
    std::unique_ptr<DrawFont> title_font, note_font, axis_font, legend_font;
    double title_ratio = 1.0 / 18, note_ratio = 1.0 / 32, axis_ratio = 1.0 / 32, legend_ratio = 1.0 / 28;
    uint8_t title_placement = PLACE_TOP, note_placement = PLACE_BOTTOM_RIGHT, legend_placement = PLACE_TOP;
    QwiDraw* drawing_list = nullptr;  // not owned

    // Computed by the last drawing pass.
    AxisRange x_range, y_range, alternate_range;
    double x_crossing = 0, y_crossing = 0, alternate_crossing = 0;
    AxisTicks x_ticks, y_ticks, alternate_ticks;
    int32_t plot_left = 25, plot_right = 25, plot_top = 25, plot_bottom = 25;
    int32_t pass_height = 0, pass_width = 0;
    bool y_axis_shown = false, alternate_axis_shown = false;
    int32_t major_tick_length = 6, minor_tick_length = 3;
    int32_t x_label_angle = 0, x_label_band = 0;

    MCanvasWrapper wrapper{nullptr, nullptr};

    // The series, in drawing and legend order; the chart owns them.
    const std::vector<std::unique_ptr<MChartSeries>>& Series() const { return series_; }
    // Appends the series and gives it the defaults of its position; the
    // chart owns it from then on.  Null (the caller keeps it) on failure.
    MChartSeries* AddSeries(MChartSeries* series);
    void ClearSeries() { series_.clear(); }
    // Takes the series out of the list and frees it.
    void RemoveSeries(const MChartSeries* series);

    // One full drawing pass onto the wrapper's current target.
    void Draw(int height, int width, int top, int bottom, int left, int right);
    void SetDrawTarget(DrawCanvas* canvas, MSVGCanvas* svg) { wrapper.SetCanvases(canvas, svg); }

    // Output.
    void Paint();
    QImage MakeBitmap();
    QByteArray MakeMetafile();
    std::string GetSVG();
    int SaveSVG(const std::string& file_name);
    int SaveToFile(const std::string& file_name, int kind);
    int CopyToClipboard();
    // One page: the chart keeps its shape inside the page margins (printer
    // pixels).  0, 84 while another print runs, 68 when the page cannot start.
    int Print(QPrinter& printer, int left, int right, int top, int bottom);

    // Scales and conversions.
    void ComputeScales();
    static TickChoice ComputeTicks(double low, double high, bool log_axis, int pixels);
    static double SafeLog10(double value);
    int XToPixel(double x) const;
    int YToPixel(double y) const;
    double PixelToX(int p) const;
    double PixelToY(int p) const;
    int XLengthToPixels(double d) const;
    int YLengthToPixels(double d) const;
    double PixelsToXLength(int p) const;
    double PixelsToYLength(int p) const;

    // The labelled major ticks and the minor tick values an axis shows
    // (0 x, 1 y, 2 alternate y), as the last scale computation left them.
    std::vector<ChartTick> MajorTicks(int axis) const;
    std::vector<double> MinorTicks(int axis) const;

    // The series colour of a position from the thirteenth series on.
    static ChartColour ExtraSeriesColour(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool IsBarSeries(const MChartSeries& s) const;
    int EffectiveType(const MChartSeries& s) const;
    bool StackedType() const { return chart_type == CHART_STACKED_BAR || chart_type == CHART_HORIZ_STACKED_BAR; }
    bool HorizontalType() const { return chart_type == CHART_HORIZ_BAR || chart_type == CHART_HORIZ_STACKED_BAR; }
    bool BarFamily() const;
    bool RequestedTicks(int axis) const;

    // Layout and drawing steps.
    void Layout();
    void DrawGrid();
    void DrawFrame();
    void DrawAxes();
    void DrawLegend(bool measure_only);
    void DrawTitles();
    void SetTitleFont();
    void SetSubtitleFont();
    void SetNoteFont();
    void SetAxisFont();
    void SetLegendFont();
    void SetTextFont(const DrawFont* own, bool bold, bool italic, ChartColour colour, double ratio, int floor);
    void DrawRotatedText(int x, int y, const std::string& text, int angle);
    int WidestLabel(const std::vector<ChartTick>& ticks);
    DrawColour ColourOr(ChartColour colour) const;
    DrawColour AxisPenColour() const;
    void SetAxisPen();

    // Series drawing.
    void SetSeriesPen(const MChartSeries& s);
    void SetSeriesBrush(const MChartSeries& s);
    void DrawSeries(const MChartSeries& s, int type, int bar_index, int bar_count);
    void DrawLineSeries(const MChartSeries& s);
    void DrawStairSeries(const MChartSeries& s);
    void DrawAreaSeries(const MChartSeries& s);
    void DrawHiLoSeries(const MChartSeries& s, bool candle);
    void DrawBarSeries(const MChartSeries& s, int index, int count);
    void DrawHorizBarSeries(const MChartSeries& s, int index, int count);
    void DrawStackedBars(bool horizontal);
    void DrawMarkers(const MChartSeries& s, int marker);
    void DrawMarker(int x, int y, int marker, ChartColour colour, ChartColour fill, bool filled);
    void DrawPie();
    double PointX(const MChartSeries& s, int i) const { return i < int(s.x.size()) ? s.x[size_t(i)] : double(i); }

    // Output helpers.
    void DrawBackground(int width, int height);
    void RestoreScreenTarget();

    std::vector<std::unique_ptr<MChartSeries>> series_;
    MPainterCanvas screen_canvas_;
};

}  // namespace kovawin
