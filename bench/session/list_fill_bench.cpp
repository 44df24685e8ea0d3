// A List filled with 100,000 items from one APL character vector (items
// separated by carriage returns) and read back as a character matrix,
// beside the same items given to a QListWidget one widget item each.  The
// counters: items_per_second of the fill, and for the List `ratio`, its
// fill time ÷ the widget-item fill's.
#include <benchmark/benchmark.h>

#include <QListWidget>

#include <string>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_lists.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_session/engine_window.h"
#include "bench/session/control_form.h"
#include "bench/session/window_session.h"

namespace {

using namespace kovawin;
using kovawin::bench::ControlForm;
using kovawin::bench::seconds_of;

constexpr int ITEMS = 100000;

QStringList item_texts() {
    QStringList items;
    for (int i = 1; i <= ITEMS; ++i) items.append(QStringLiteral("item ⍴ %1").arg(i));
    return items;
}

double widget_item_seconds() {
    static double seconds = [] {
        QListWidget widget;
        QStringList items = item_texts();
        return seconds_of([&] {
            for (const QString& item : items) widget.addItem(item);
        });
    }();
    return seconds;
}

// Argument: fill (0) or read back (1).
void BM_ListOfHundredThousand(benchmark::State& state) {
    bool read = state.range(0) != 0;
    state.SetLabel(read ? "read back" : "fill");
    ControlForm shown;
    auto* list = shown.Add<QwiListBox>("L");
    Record value = CharRecord(AplOfUnicode(item_texts().join(QLatin1Char('\r'))));
    std::vector<uint8_t> area(size_t(24) + size_t(ITEMS) * 16);
    double total = 0;
    for (auto _ : state) {
        if (read) {
            list->SetProperty(11, value.data());
            total += seconds_of([&] { list->GetProperty(11, area.data(), uint32_t(area.size())); });
        } else {
            total += seconds_of([&] { list->SetProperty(11, value.data()); });
        }
    }
    state.counters["items_per_second"] = double(ITEMS) * double(state.iterations()) / total;
    if (!read) state.counters["ratio"] = total / double(state.iterations()) / widget_item_seconds();
}
BENCHMARK(BM_ListOfHundredThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
