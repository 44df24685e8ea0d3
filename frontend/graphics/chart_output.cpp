// The chart's outputs: the screen, bitmaps, enhanced metafiles, SVG text
// and files, the clipboard and the printer.  Each binds the canvas wrapper
// to its target, paints the background, runs the one drawing pass, lays
// the Chart object's drawing list over the result where the target is not
// the screen, and binds the wrapper back to the screen canvas.
//
// Files are written whole or not at all: each goes to a temporary file
// that is renamed over the name only when everything was written, and only
// over a regular file (never over a FIFO, a device or a folder).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/app/file_services.h"
#include "frontend/app/print_lock.h"
#include "frontend/core/array_values.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/emf_canvas.h"

namespace kovawin {

namespace {

constexpr const char* SVG_FILE_HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
    "<!-- Created with Kova (https://kova.example.org/) -->\r\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\"\r\n"
    "    \"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\r\n";
// The SVG text goes out in pieces of this many characters, each turned
// into APL code and then UTF-8 in a buffer of the second size.
constexpr size_t SVG_PIECE = 998;
constexpr size_t SVG_PIECE_BUFFER = 5000;
constexpr const char* SVG_MIME = "image/svg+xml";
constexpr int PRINTER_BUSY = 84;

bool ends_with(const std::string& name, const char* suffix) {
    std::string lower;
    for (char c : name) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string s(suffix);
    return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
}

// One print at a time in this program.

}  // namespace

void MChart::DrawBackground(int width, int height) {
    wrapper.pen = DrawPen{ColourOr(foreground), border ? PEN_SOLID : PEN_CLEAR, 1, PEN_MODE_COPY};
    wrapper.brush.pattern.reset();
    wrapper.brush.style = background == CHART_TRANSPARENT ? BRUSH_CLEAR : BRUSH_SOLID;
    wrapper.brush.colour = background < 0 ? WINDOW_COLOUR : DrawColour(background) & 0xFFFFFF;
    // Without a pen a rectangle fills one pixel short of its right and
    // bottom edges; the background reaches them.
    int grow = border ? 0 : 1;
    wrapper.Rectangle(0, 0, width + grow, height + grow);
}

void MChart::RestoreScreenTarget() { wrapper.SetCanvases(&screen_canvas_, nullptr); }

void MChart::paintEvent(QPaintEvent*) { Paint(); }

void MChart::Paint() {
    if (update_off) return;
    QPainter painter(this);
    screen_canvas_.SetPainter(&painter);
    RestoreScreenTarget();
    DrawBackground(width(), height());
    Draw(height(), width(), margin_top, margin_bottom, margin_left, margin_right);
    if (drawing_list) drawing_list->ReplayOnto(screen_canvas_);
    // Between paints the canvas measures text but paints nothing.
    screen_canvas_.SetPainter(nullptr);
}

QImage MChart::MakeBitmap() {
    QImage image(width(), height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        MPainterCanvas canvas(&painter);
        wrapper.SetCanvases(&canvas, nullptr);
        DrawBackground(width(), height());
        Draw(height(), width(), margin_top, margin_bottom, margin_left, margin_right);
        if (drawing_list) drawing_list->ReplayOnto(canvas);
        RestoreScreenTarget();
    }
    return image;
}

QByteArray MChart::MakeMetafile() {
    MEmfCanvas emf(width(), height());
    if (!emf.IsOpen()) return {};
    wrapper.SetCanvases(&emf, nullptr);
    DrawBackground(width(), height());
    Draw(height(), width(), margin_top, margin_bottom, margin_left, margin_right);
    if (drawing_list) drawing_list->ReplayOnto(emf);
    RestoreScreenTarget();
    return emf.Finish();
}

std::string MChart::GetSVG() {
    MSVGCanvas svg;
    wrapper.SetCanvases(nullptr, &svg);
    if (border || background != CHART_TRANSPARENT) DrawBackground(width(), height());
    Draw(height(), width(), margin_top, margin_bottom, margin_left, margin_right);
    if (drawing_list) drawing_list->ReplayOntoSvg(svg);
    RestoreScreenTarget();
    return svg.GetSvgText(width(), height());
}

// The file holds the head lines and the SVG text with every line ending
// written as CR LF, in UTF-8.
int MChart::SaveSVG(const std::string& file_name) {
    if (!IsReplaceableFile(file_name)) return draw_error::NO_MEMORY;
    std::string text = GetSVG();
    QSaveFile file(QString::fromLocal8Bit(file_name.c_str()));
    if (!file.open(QIODevice::WriteOnly)) return draw_error::NO_MEMORY;
    bool whole = file.write(SVG_FILE_HEAD) == qint64(std::string(SVG_FILE_HEAD).size());
    std::vector<char> apl(SVG_PIECE + 1), utf8(SVG_PIECE_BUFFER);
    for (size_t at = 0; whole && at < text.size(); at += SVG_PIECE) {
        std::string piece = text.substr(at, SVG_PIECE);
        AnsiToAplString(piece.c_str(), apl.data(), apl.size());
        size_t needed = 0;
        size_t n = AplToUtf8String(apl.data(), std::strlen(apl.data()), utf8.data(), utf8.size(), &needed);
        if (n != needed) {
            whole = false;
            break;
        }
        QByteArray bytes(utf8.data(), qsizetype(n));
        bytes.replace("\n", "\r\n");
        whole = file.write(bytes) == bytes.size();
    }
    if (!whole) {
        file.cancelWriting();
        file.commit();
        return draw_error::NO_MEMORY;
    }
    return file.commit() ? draw_error::OK : draw_error::NO_MEMORY;
}

// Without a kind, the file name's ending chooses: a name ending .bmp gets
// a bitmap and .svg an SVG document, never a metafile under their names.
int MChart::SaveToFile(const std::string& file_name, int kind) {
    if (kind == CHART_FILE_AUTO) kind = ends_with(file_name, ".bmp") ? CHART_FILE_BMP : ends_with(file_name, ".svg") ? CHART_FILE_SVG : CHART_FILE_EMF;
    if (kind == CHART_FILE_SVG) return SaveSVG(file_name);
    if (!IsReplaceableFile(file_name)) return draw_error::NO_MEMORY;
    QSaveFile file(QString::fromLocal8Bit(file_name.c_str()));
    if (kind == CHART_FILE_BMP) {
        QImage image = MakeBitmap();
        if (image.isNull() || !file.open(QIODevice::WriteOnly)) return draw_error::NO_MEMORY;
        if (!image.convertToFormat(QImage::Format_RGB32).save(&file, "BMP")) {
            file.cancelWriting();
            file.commit();
            return draw_error::NO_MEMORY;
        }
        return file.commit() ? draw_error::OK : draw_error::NO_MEMORY;
    }
    QByteArray metafile = MakeMetafile();
    if (metafile.isEmpty() || !file.open(QIODevice::WriteOnly)) return draw_error::NO_MEMORY;
    if (file.write(metafile) != metafile.size()) {
        file.cancelWriting();
        file.commit();
        return draw_error::NO_MEMORY;
    }
    return file.commit() ? draw_error::OK : draw_error::NO_MEMORY;
}

// The chart goes on the clipboard as an enhanced metafile, and beside it
// as a bitmap and as SVG text for programs that take those.
int MChart::CopyToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return draw_error::NOT_AVAILABLE;
    QByteArray metafile = MakeMetafile();
    if (metafile.isEmpty()) return draw_error::OK;
    auto* data = new QMimeData;
    data->setData(EMF_MIME, metafile);
    data->setImageData(MakeBitmap());
    data->setData(SVG_MIME, QByteArray::fromStdString(GetSVG()));
    clipboard->setMimeData(data);
    return draw_error::OK;
}

QSize ChartPrintSize(QSize client, QSize available) {
    if (client.width() <= 0 || client.height() <= 0 || available.width() <= 0 || available.height() <= 0) return {0, 0};
    double ratio = double(client.width()) / client.height();
    double room = double(available.width()) / available.height();
    if (ratio <= room) return {int(available.height() * ratio), available.height()};
    return {available.width(), int(available.width() / ratio)};
}

int ChartPageMargin(int preference, int dpi, int offset) {
    // To thousandths of an inch, then to pixels rounded to the nearest.
    int64_t thousandths = int64_t(preference * 10 * 0.03937007874015748 + 0.5);
    int64_t pixels = (thousandths * dpi + 500) / 1000;
    return int(std::max<int64_t>(0, pixels - offset));
}

int MChart::Print(QPrinter& printer, int left, int right, int top, int bottom) {
    if (!AcquirePrintLock()) return PRINTER_BUSY;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ReleasePrintLock();
        return draw_error::NO_MEMORY;
    }
    QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    QSize size = ChartPrintSize(QSize(width(), height()),
                                QSize(page.width() - left - right, page.height() - top - bottom));
    int total_height = size.height() + top + bottom, total_width = size.width() + left + right;
    MPainterCanvas canvas(&painter);
    wrapper.SetCanvases(&canvas, nullptr);
    wrapper.pen = DrawPen{ColourOr(foreground), border ? PEN_SOLID : PEN_CLEAR, 1, PEN_MODE_COPY};
    wrapper.brush.pattern.reset();
    wrapper.brush.style = background == CHART_TRANSPARENT ? BRUSH_CLEAR : BRUSH_SOLID;
    wrapper.brush.colour = background < 0 ? WINDOW_COLOUR : DrawColour(background) & 0xFFFFFF;
    wrapper.Rectangle(left, top, total_width - right, total_height - bottom);
    int saved[4] = {margin_top, margin_bottom, margin_left, margin_right};
    margin_top += top;
    margin_bottom += bottom;
    margin_left += left;
    margin_right += right;
    Draw(total_height, total_width, margin_top, margin_bottom, margin_left, margin_right);
    if (drawing_list) drawing_list->ReplayOnto(canvas);
    margin_top = saved[0];
    margin_bottom = saved[1];
    margin_left = saved[2];
    margin_right = saved[3];
    painter.end();
    RestoreScreenTarget();
    ReleasePrintLock();
    return draw_error::OK;
}

}  // namespace kovawin
