// The metafile canvas: drawing calls recorded as an enhanced metafile
// (EMF) through libEMF, for the clipboard's picture of a drawing.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdio>

#include "frontend/graphics/draw_canvas.h"

namespace kovawin {

// The clipboard's type of an enhanced metafile.
inline constexpr const char* EMF_MIME = "image/x-emf";

class MEmfCanvas : public DrawCanvas {
public:
    // A metafile of the given size in pixels.
    MEmfCanvas(int width, int height);
    ~MEmfCanvas() override;
    bool IsOpen() const { return dc_ != 0; }
    // Closes the metafile and gives its bytes (empty when it failed).
    QByteArray Finish();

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
    void Draw(int x, int y, const QImage& image) override;
    void StretchDraw(const DeviceRect& r, const QImage& image) override;
    void CopyRect(const DeviceRect& destination, const QImage& image, const DeviceRect& source) override;

private:
    // Selects a pen and brush made from this canvas's state.
    void SelectTools(bool stroke, bool fill);
    void ArcPath(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Image(const DeviceRect& destination, const QImage& image, const DeviceRect& source);

    // libEMF's handles are numbers.
    uint32_t dc_ = 0;
    FILE* file_ = nullptr;
    uint32_t pen_ = 0;
    uint32_t brush_ = 0;
};

}  // namespace kovawin
