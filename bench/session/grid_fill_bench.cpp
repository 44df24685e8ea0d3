// A Grid filled from one APL value of numbers in a single "value" set, its
// first page then painted; and the grid scrolled to its last row and
// painted again.  The counters: cells_per_second of the fill, and the
// milliseconds of the fill with the first page shown (`first_page_ms`) or
// of the scroll with its repaint (`scroll_ms`).
#include <benchmark/benchmark.h>

#include <QScrollBar>

#include <vector>

#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_grid.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_session/engine_window.h"
#include "bench/session/control_form.h"
#include "bench/session/window_session.h"

namespace {

using namespace kovawin;
using kovawin::bench::seconds_of;

constexpr int MEMBER_VALUE = 2;
constexpr int MEMBER_ROWS = 158;
constexpr int MEMBER_COLS = 147;
constexpr int MEMBER_FIRSTVISIBLE = 165;

std::vector<uint8_t> numbers_value(int rows, int columns) {
    std::vector<int32_t> row_numbers(static_cast<size_t>(rows)), column_numbers(static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r) row_numbers[size_t(r)] = r + 1;
    for (int c = 0; c < columns; ++c) column_numbers[size_t(c)] = c + 1;
    std::vector<double> values(size_t(rows) * size_t(columns));
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) * 1.25;
    return EncodeArray(ArrayValue::Nested({ArrayValue::Ints(row_numbers), ArrayValue::Ints(column_numbers),
                                           ArrayValue::FloatMatrix(uint32_t(rows), uint32_t(columns), values)}));
}

struct GridForm : kovawin::bench::ControlForm {
    QwiGrid* grid;
    GridForm(int rows, int columns) {
        form->control->resize(800, 600);
        grid = Add<QwiGrid>("G");
        grid->control->setGeometry(0, 0, 780, 580);
        form->control->show();
        grid->SetProperty(MEMBER_ROWS, IntegerRecord(rows).data());
        grid->SetProperty(MEMBER_COLS, IntegerRecord(columns).data());
    }
    // Paints the grid now, as a frame of the screen would.
    void Paint() { grid->control->grab(); }
};

// Arguments: rows, columns.
void BM_GridFillAndFirstPage(benchmark::State& state) {
    int rows = int(state.range(0)), columns = int(state.range(1));
    GridForm shown(rows, columns);
    std::vector<uint8_t> value = numbers_value(rows, columns);
    double total = 0;
    for (auto _ : state) {
        total += seconds_of([&] {
            shown.grid->SetProperty(MEMBER_VALUE, value.data());
            shown.Paint();
        });
    }
    double each = total / double(state.iterations());
    state.counters["cells_per_second"] = double(rows) * double(columns) / each;
    state.counters["first_page_ms"] = each * 1000;
}
BENCHMARK(BM_GridFillAndFirstPage)->Args({100000, 10})->Args({1000, 100})->Unit(benchmark::kMillisecond)->Iterations(5);

// The grid of 100,000 rows scrolled from its top to its last row and back.
void BM_GridScrollToLastRow(benchmark::State& state) {
    constexpr int ROWS = 100000;
    GridForm shown(ROWS, 10);
    std::vector<uint8_t> value = numbers_value(ROWS, 10);
    shown.grid->SetProperty(MEMBER_VALUE, value.data());
    shown.Paint();
    std::vector<uint8_t> last = EncodeArray(ArrayValue::Ints({ROWS, 1}));
    std::vector<uint8_t> first = EncodeArray(ArrayValue::Ints({1, 1}));
    double total = 0;
    for (auto _ : state) {
        total += seconds_of([&] {
            shown.grid->SetProperty(MEMBER_FIRSTVISIBLE, last.data());
            shown.Paint();
        });
        shown.grid->SetProperty(MEMBER_FIRSTVISIBLE, first.data());
        shown.Paint();
    }
    state.counters["scroll_ms"] = total / double(state.iterations()) * 1000;
}
BENCHMARK(BM_GridScrollToLastRow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
