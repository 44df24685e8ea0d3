// What every canvas shares: the Qt form of a font and text measurement.
#include "frontend/graphics/draw_canvas.h"

#include <QFontMetrics>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "frontend/app/unicode_text.h"

namespace kovawin {

namespace {
// Turns font descriptions into Qt fonts and measures text with them. Each measurement builds the
// Qt font afresh from the canvas's current font, so a change to that field counts from the next
// call without any refresh.
constexpr int POINTS_PER_INCH = 72;
}

QFont QFontOf(const DrawFont& f) {
    QFont font(UnicodeOfHost(f.name));
    // Height 0 stands for the default, 13 pixels of character height.
    int height = f.height == 0 ? -13 : f.height;
    if (height < 0) {
        font.setPixelSize(-height);
    } else {
        // A cell height: the size whose ascent and descent fill it.
        font.setPixelSize(height);
        // Asked for 20 with a measured cell of 25, the size becomes 20 * 20 / 25 = 16 pixels.
        int cell = QFontMetrics(font).height();
        if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(double(height) * height / cell))));
    }
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strike_out);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

std::string MappedFontName(const std::string& name) {
    static constexpr const char* MAC_FONTS[] = {"kova mac", "kova mac unicode"};
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* mac : MAC_FONTS)
        if (lower == mac) return UPRIGHT_FONT_NAME;
    return name;
}

int FontPointSize(const DrawFont& f) {
    // The sign is dropped, so both kinds of height convert alike: -13 gives 13 * 72 / 96 = 9.75,
    // rounded to 10.
    return int(std::lround(std::abs(double(f.height)) * POINTS_PER_INCH / LOGICAL_DPI));
}

DrawCanvas::DrawCanvas() = default;
DrawCanvas::~DrawCanvas() = default;

int DrawCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(QFontOf(font)).horizontalAdvance(UnicodeOfHost(text));
}

int DrawCanvas::TextHeight(const std::string&) const { return QFontMetrics(QFontOf(font)).height(); }

int DrawCanvas::Ascent() const { return QFontMetrics(QFontOf(font)).ascent(); }

}  // namespace kovawin
