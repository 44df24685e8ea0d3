// The chart control: painting a line chart of 1,000,000 points onto an
// image as a paint event does, and one drawing pass of a chart of 100
// series onto a canvas that only measures (scales, layout and the series
// walk without pixels).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "frontend/graphics/chart.h"

using namespace kovawin;

namespace {

constexpr int POINTS = 1000000;
constexpr int SERIES = 100;
constexpr int WIDTH = 800, HEIGHT = 600;

void BM_PaintMillionPointLine(benchmark::State& state) {
    MChart chart;
    chart.resize(WIDTH, HEIGHT);
    auto* s = new MChartSeries;
    s->y.resize(POINTS);
    for (int i = 0; i < POINTS; ++i) s->y[size_t(i)] = std::sin(i * 0.001) * 100 + (i % 7);
    s->name = "Signal";
    chart.AddSeries(s);
    chart.title = "A million points";
    QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
    MPainterCanvas canvas;
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.SetPainter(&painter);
        chart.SetDrawTarget(&canvas, nullptr);
        chart.Draw(HEIGHT, WIDTH, 16, 16, 16, 16);
        canvas.SetPainter(nullptr);
    }
}
BENCHMARK(BM_PaintMillionPointLine)->Unit(benchmark::kMillisecond);

void BM_ScalesAndLayoutOf100Series(benchmark::State& state) {
    MChart chart;
    chart.resize(WIDTH, HEIGHT);
    for (int k = 0; k < SERIES; ++k) {
        auto* s = new MChartSeries;
        for (int i = 0; i < 10; ++i) s->y.push_back(k + i * 0.5);
        s->name = "Series " + std::to_string(k);
        chart.AddSeries(s);
    }
    MPainterCanvas canvas;  // no painter: measures, paints nothing
    chart.SetDrawTarget(&canvas, nullptr);
    for (auto _ : state) {
        chart.Draw(HEIGHT, WIDTH, 16, 16, 16, 16);
        benchmark::DoNotOptimize(chart.plot_top);
    }
}
BENCHMARK(BM_ScalesAndLayoutOf100Series)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
