// Replaying a drawing list of 100,000 line segments as a paint event does
// (onto an image through QPainter), and writing its SVG beside writing the
// same bytes with fprintf.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/draw_records.h"

using namespace kovawin;

namespace {

constexpr int SEGMENTS = 100000;
constexpr int WIDTH = 800, HEIGHT = 600;

struct Owner : DrawOwner {
    QSize ClientSize() const override { return QSize(WIDTH, HEIGHT); }
};

std::string apl(const char* ansi) {
    std::string out;
    for (const char* p = ansi; *p; ++p) out += char(AnsiToApl(uint8_t(*p)));
    return out;
}

// One 'seg' command of 100,000 rows (y1 x1 y2 x2): short strokes, as the
// lines of a chart of many points are, spread over the area.
int y_of(int i) { return (i * 7) % (HEIGHT - 10); }
int x_of(int i) { return (i * 13) % (WIDTH - 10); }

std::vector<uint8_t> segments() {
    std::vector<int32_t> values;
    values.reserve(4 * SEGMENTS);
    for (int i = 0; i < SEGMENTS; ++i) values.insert(values.end(), {y_of(i), x_of(i), y_of(i) + i % 9, x_of(i) + 8});
    return EncodeArray(ArrayValue::Nested({ArrayValue::Chars(apl("seg")), ArrayValue::IntMatrix(SEGMENTS, 4, values)}));
}

void BM_ReplaySegments(benchmark::State& state) {
    Owner owner;
    MPainterCanvas canvas;
    QwiDraw draw(owner, &canvas);
    if (draw.Execute(segments())) state.SkipWithError("seg failed");
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.SetPainter(&painter);
        draw.Replay();
        canvas.SetPainter(nullptr);
    }
}
BENCHMARK(BM_ReplaySegments)->Unit(benchmark::kMillisecond);

void BM_SvgOfSegments(benchmark::State& state) {
    Owner owner;
    MPainterCanvas canvas;
    QwiDraw draw(owner, &canvas);
    if (draw.Execute(segments())) state.SkipWithError("seg failed");
    size_t bytes = 0;
    for (auto _ : state) {
        std::string svg = draw.SvgDocument();
        bytes = svg.size();
        benchmark::DoNotOptimize(svg.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_SvgOfSegments)->Unit(benchmark::kMillisecond);

// The same element lines written with fprintf to a file.
void BM_FprintfSameBytes(benchmark::State& state) {
    FILE* sink = std::tmpfile();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (int i = 0; i < SEGMENTS; ++i) {
            int n = std::fprintf(sink,
                                 "        <line stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" x1=\"%d\" "
                                 "y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n",
                                 x_of(i), y_of(i), x_of(i) + 8, y_of(i) + i % 9);
            bytes += size_t(n);
        }
        std::fflush(sink);
        std::rewind(sink);
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    std::fclose(sink);
}
BENCHMARK(BM_FprintfSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
