// Drawing lists.  Every object that APL code draws on (a window, a picture,
// a printer, an image) owns one `QwiDraw`: the drawing state (pen, brush,
// font, the mapping of user coordinates to device pixels) and the list of
// the drawing commands run so far.  `Execute` runs a command given as the
// array value of a 'draw' call and keeps a copy of it; `Replay` runs the
// kept list again on a repaint or an export.  Results are interpreter
// error numbers (0 success).
//
// Positions in commands are y first, then x.  Colours are Windows colour
// values (0x00BBGGRR).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/graphics/canvas_wrapper.h"
#include "frontend/graphics/painter_canvas.h"
#include "frontend/core/result_codes.h"

namespace kovawin {

// The error numbers of the drawing words.
namespace draw_error {
using result_codes::OK;
using result_codes::DOMAIN;
using result_codes::RANK;
using result_codes::LENGTH;
inline constexpr int NOT_AVAILABLE = result_codes::NOT_SUPPORTED;
using result_codes::NO_MEMORY;
inline constexpr int FILE_FAILED = result_codes::NO_OBJECT;
}  // namespace draw_error

// Class ids of the owners whose drawing differs.
class MChart;

inline constexpr int DRAW_OWNER_WINDOW = 0;
inline constexpr int DRAW_OWNER_PRINTER = 20;
inline constexpr int DRAW_OWNER_CHART = 51;

// Scale modes of the GUI objects.
inline constexpr int SCALE_CELLS = 1;
inline constexpr int SCALE_DIALOG_UNITS = 2;
inline constexpr int SCALE_POINTS = 3;
inline constexpr int SCALE_TWIPS = 4;
inline constexpr int SCALE_PIXELS = 5;
inline constexpr int SCALE_MILLIMETRES = 6;

// Pixels per unit of a scale mode, across and down.
void ScaleFactors(int mode, double& x, double& y);

// What a drawing list asks of the object that owns it.
class DrawOwner {
public:
    virtual ~DrawOwner() = default;
    virtual int ClassId() const { return DRAW_OWNER_WINDOW; }
    // Whether the object has a window or control (exports need one).
    virtual bool HasControl() const { return true; }
    // The client area or printed page in device pixels.
    virtual QSize ClientSize() const = 0;
    virtual bool AutoDraw() const { return true; }
    virtual int ScaleMode() const { return SCALE_PIXELS; }
    // Repaint the control from the list (soon, on the GUI thread).
    virtual void Repaint() {}
    // End the printed page (a printer's 'clear').
    virtual void Eject() {}
    // The chart control whose data coordinates 'scale' 7 draws in (a
    // Chart object's; none elsewhere).
    virtual const MChart* ChartControl() const { return nullptr; }
};

// Images and pattern brushes that a command made, kept with its entry so
// that a replay does not load them again; shared, so an image lives while
// any entry still uses it.
struct DrawResource {
    std::map<uint32_t, std::shared_ptr<const QImage>> images;  // by item
    std::shared_ptr<const QImage> pattern;
};

struct RetainedCommand {
    std::vector<uint8_t> record;  // the command, a whole record
    int32_t group = 0;
    std::shared_ptr<DrawResource> resource;
};

class QwiDraw {
public:
    // A list over the canvas (the owner's; none to draw only on replays).
    QwiDraw(DrawOwner& owner, DrawCanvas* canvas);
    QwiDraw(const QwiDraw&) = delete;
    QwiDraw& operator=(const QwiDraw&) = delete;

    // Runs one command or a vector of commands (the 'draw' method: retain
    // set).  A value that a word answers is left in `Result`.
    int Execute(const uint8_t* command, bool retain = true);
    int Execute(const std::vector<uint8_t>& command, bool retain = true) { return Execute(command.data(), retain); }
    // Runs the kept list again from the default state.
    void Replay();
    // Replays onto another target; the list's own targets come back after.
    void ReplayOnto(DrawCanvas& canvas);
    void ReplayOntoSvg(MSVGCanvas& svg);
    // The SVG document of the kept list over the owner's size.
    std::string SvgDocument();
    // The kept list painted on a bitmap of the owner's size.
    QImage Bitmap();
    // The kept list as an enhanced metafile of the owner's size (empty
    // when the metafile cannot be made).
    QByteArray Metafile();
    // Re-maps a user window after the owner's size changed.
    void UpdateWindowMapping();
    bool WindowFollowsResize() const { return window_follows_resize_; }

    // The value the last answering word made (a record), taken once.
    std::vector<uint8_t> TakeResult() { return std::move(result_); }
    const std::vector<RetainedCommand>& Entries() const { return entries_; }
    MCanvasWrapper& Wrapper() { return wrapper_; }
    int CurrentGroup() const { return group_; }
    bool IsGroupDisabled(int32_t id) const;

    // The mappings from user units to device units.
    int MapX(double x) const;
    int MapY(double y) const;
    int MapWidth(double w) const;
    int MapHeight(double h) const;

private:
    int Run(const uint8_t* command, bool retain, std::shared_ptr<DrawResource>& resource);
    int RunWord(const std::string& word, const uint8_t* command, bool suppressed, DrawResource& resource);
    void ResetState(bool reset_group);
    // The owner's chart while chart coordinates are on.
    const MChart* ChartInUse() const;

    // Single words.
    int Reset();
    int Clear();
    int GetState();
    int CopyToClipboard();
    int GetBitmap();
    int GetSvg();

    // Groups.
    int GroupIds(const uint8_t* command, std::vector<int32_t>& ids) const;
    int SetGroup(const uint8_t* command);
    int DeleteGroup(const uint8_t* command);
    int DisableGroup(const uint8_t* command);
    int EnableGroup(const uint8_t* command);

    // State words.
    int SetPen(const uint8_t* command);
    int SetBrush(const uint8_t* command, DrawResource& resource);
    int SetColour(const uint8_t* command);
    int SetFont(const uint8_t* command);
    int SetMode(const uint8_t* command);
    int SetScale(const uint8_t* command);

    // Drawing words.
    int DrawImage(const uint8_t* command, DrawResource& resource);
    int DrawImageItem(const uint8_t* values, uint32_t first, uint32_t n, uint32_t slot, DrawResource& resource);
    int DrawCircle(const uint8_t* command, bool chord);
    // The centre and the two radii, in pixels, of an arc figure's
    // y x radius aspect.
    struct ArcFrame {
        double cx, cy, rx, ry;
    };
    ArcFrame ArcFrameOf(const double* v) const;
    void DrawArcFigure(const double* v, int n, bool chord);
    void DrawRotatedArcFigure(const double* v, bool chord);
    int DrawEllipse(const uint8_t* command);
    int DrawLine(const uint8_t* command);
    int DrawPoly(const uint8_t* command);
    int DrawSegment(const uint8_t* command);
    int DrawRect(const uint8_t* command);
    int DrawText(const uint8_t* command);
    int TextSize(const uint8_t* command);
    void TextOutAt(int x, int y, const std::string& ansi) { wrapper_.TextOut(x, y, ansi); }
    // Runs a clear pen over a fill, restoring the pen after.
    template <class Fill>
    void FillWithoutOutline(Fill fill);

    DrawOwner& owner_;
    DrawCanvas* canvas_;
    MCanvasWrapper wrapper_;
    std::vector<RetainedCommand> entries_;
    int32_t group_ = 0;
    std::vector<int32_t> disabled_;
    double y_offset_ = 0, x_offset_ = 0, y_scale_ = 1, x_scale_ = 1;
    double y_units_ = 1, x_units_ = 1;
    bool window_mapping_ = false, window_follows_resize_ = false;
    // Positions and lengths in the owner chart's data units.
    bool chart_coordinates_ = false;
    double window_y_extent_ = 0, window_x_extent_ = 0, window_y_origin_ = 0, window_x_origin_ = 0;
    DrawColour text_background_ = WINDOW_COLOUR;
    std::vector<uint8_t> result_;
};

}  // namespace kovawin
