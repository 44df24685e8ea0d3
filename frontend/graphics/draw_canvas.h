// The drawing targets.  A `DrawCanvas` is one surface that drawing calls
// reach in device units: the painter canvas paints through a QPainter (a
// widget, an image, a printer), the SVG canvas writes SVG text.  Both keep
// the same drawing state (pen, brush, font, pen position, text flags) and
// the same geometry: rectangles are {left, top, right, bottom} with the
// right and bottom edges outside the figure, arcs run counter-clockwise
// from the ray through the start point to the ray through the end point.
//
// Colours are Windows colour values, 0x00BBGGRR (red in the low byte).
// Texts are host text: the ANSI code of the APL font.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kovawin {

using DrawColour = uint32_t;

// Pen styles, as the drawing commands number them.
enum PenStyle : int {
    PEN_CLEAR = 0,
    PEN_SOLID = 1,
    PEN_INSIDE_FRAME = 2,
    PEN_DASH = 3,
    PEN_DOT = 4,
    PEN_DASH_DOT = 5,
    PEN_DASH_DOT_DOT = 6,
};
inline constexpr int PEN_STYLE_COUNT = 7;

// Brush styles, as the drawing commands number them.
enum BrushStyle : int {
    BRUSH_CLEAR = 0,
    BRUSH_SOLID = 1,
    BRUSH_HORIZONTAL = 2,
    BRUSH_VERTICAL = 3,
    BRUSH_FORWARD_DIAGONAL = 4,
    BRUSH_BACKWARD_DIAGONAL = 5,
    BRUSH_CROSS = 6,
    BRUSH_DIAGONAL_CROSS = 7,
};
inline constexpr int BRUSH_STYLE_COUNT = 8;

// The raster operations of the pen (1 black ... 13 copy ... 16 white).
inline constexpr int PEN_MODE_COPY = 13;
inline constexpr int PEN_MODE_FIRST = 1;
inline constexpr int PEN_MODE_LAST = 16;

// Polygon fill modes.
inline constexpr int FILL_ALTERNATE = 1;
inline constexpr int FILL_WINDING = 2;

// The text flag that paints text on an opaque background.
inline constexpr int TEXT_OPAQUE = 2;

// The window colour, the default brush and text background.
inline constexpr DrawColour WINDOW_COLOUR = 0xFFFFFF;

// The resolution at which points convert to pixels.
inline constexpr int LOGICAL_DPI = 96;

struct DrawPen {
    DrawColour colour = 0;
    int style = PEN_SOLID;
    int width = 1;
    int mode = PEN_MODE_COPY;
};

struct DrawBrush {
    DrawColour colour = WINDOW_COLOUR;
    int style = BRUSH_SOLID;
    std::shared_ptr<const QImage> pattern;  // a pattern brush when set
};

struct DrawFont {
    std::string name = "Arial";  // host text
    int height = -13;            // < 0 character height, > 0 cell height, device units
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int charset = 1;
    DrawColour colour = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
};

// A rectangle in device units; right and bottom lie outside it.
struct DeviceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The face a font name stands for: "Kova Mac" and "Kova Mac Unicode", in
// any case, are drawn as "Kova Upright".
inline constexpr const char* UPRIGHT_FONT_NAME = "Kova Upright";
std::string MappedFontName(const std::string& name);

// The Qt font of a font description (escapement not included).
QFont QFontOf(const DrawFont& font);
// The point size of a font description (for output that wants points).
int FontPointSize(const DrawFont& font);

class DrawCanvas {
public:
    DrawCanvas();
    virtual ~DrawCanvas();
    DrawCanvas(const DrawCanvas&) = delete;
    DrawCanvas& operator=(const DrawCanvas&) = delete;

    DrawPen pen;
    DrawBrush brush;
    DrawFont font;
    QPoint pen_pos;
    int text_flags = 0;
    int fill_mode = FILL_ALTERNATE;

    virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void FillRect(const DeviceRect& r) = 0;
    virtual void FrameRect(const DeviceRect& r) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Polygon(const QPoint* points, int last) = 0;
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) = 0;
    virtual void TextOutAngle(int x, int y, const std::string& text, int angle) = 0;
    virtual void Draw(int x, int y, const QImage& image) = 0;
    virtual void StretchDraw(const DeviceRect& r, const QImage& image) = 0;
    // Copies the source rectangle of the image unscaled to the destination.
    virtual void CopyRect(const DeviceRect& destination, const QImage& image, const DeviceRect& source) = 0;

    void MoveTo(int x, int y) { pen_pos = QPoint(x, y); }
    // Text at (x, y), its top edge at y; the pen moves to its right end.
    void TextOut(int x, int y, const std::string& text) { TextOutAngle(x, y, text, text_angle_); }
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    int Ascent() const;
    void SetTextAngle(int angle) { text_angle_ = angle; }
    int GetTextAngle() const { return text_angle_; }

private:
    int text_angle_ = 0;
};

}  // namespace kovawin
