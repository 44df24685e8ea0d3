// The SVG canvas: records each drawing call as one SVG 1.0 element in a
// text buffer, and gives back the whole document re-indented by element
// nesting.  Pen positions and text measurement work as on any canvas.
//
// Texts and font names are escaped, so that APL text never breaks the
// markup; polygons keep all their points.
#pragma once

#include <string>

#include "frontend/graphics/draw_canvas.h"

namespace kovawin {

class MSVGCanvas : public DrawCanvas {
public:
    void Clear() { text_.clear(); }
    // The whole document for a drawing of the given size.
    std::string GetSvgText(int width, int height) const;
    // The recorded elements alone.
    const std::string& Text() const { return text_; }

    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void FillRect(const DeviceRect& r) override;
    void FrameRect(const DeviceRect& r) override;
    void LineTo(int x, int y) override;
    void Polygon(const QPoint* points, int last) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int corner_width, int corner_height) override;
    void TextOutAngle(int x, int y, const std::string& text, int angle) override;
    // Images are not written.
    void Draw(int, int, const QImage&) override {}
    void StretchDraw(const DeviceRect&, const QImage&) override {}
    void CopyRect(const DeviceRect&, const QImage&, const DeviceRect&) override {}

    // The SVG colour text of a Windows colour value ("#rrggbb").
    static std::string ColourText(DrawColour colour);

private:
    void AppendLine(const std::string& text);
    void WriteElement(const char* name, const std::string& attributes, bool stroke, bool fill);
    void WriteRect(int x1, int y1, int x2, int y2, int rx, int ry, bool stroke, bool fill);
    void WriteArcPath(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int kind);

    std::string text_;
    std::string attributes_;  // scratch for the attributes of one element
};

// Re-indents an SVG text by element nesting, four spaces a level.
std::string SvgIndent(const std::string& source);

// Host text with the markup characters escaped.
std::string SvgEscape(const std::string& text);

}  // namespace kovawin
