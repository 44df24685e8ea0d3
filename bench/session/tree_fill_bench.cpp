// A Tree filled with 100,000 nodes from one APL node list (1,000 top
// nodes of 99 children each, every number 0 so that the tree hands them
// out) and read back as a node list.  Counters: nodes_per_second; for the
// fill the time includes the view's layout of the shown rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/session/control_form.h"
#include "bench/session/window_session.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_tree.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_session/engine_window.h"

namespace {

using namespace kovawin;
using kovawin::bench::ControlForm;
using kovawin::bench::seconds_of;

constexpr int TOP_NODES = 1000;
constexpr int CHILDREN = 99;
constexpr int NODES = TOP_NODES * (CHILDREN + 1);
constexpr int MEMBER_LIST = 11;

Record node_list() {
    std::vector<Record> items;
    items.reserve(size_t(NODES) * 3);
    for (int t = 0; t < TOP_NODES; ++t)
        for (int c = 0; c <= CHILDREN; ++c) {
            items.push_back(IntegerRecord(0));
            items.push_back(IntegerRecord(c == 0 ? 1 : 2));
            items.push_back(CharRecord(AplOfUnicode(QStringLiteral("node ⍴ %1.%2").arg(t).arg(c))));
        }
    return NestedMatrixRecord(items, NODES, 3);
}

// Argument: fill (0) or read back (1).
void BM_TreeOfHundredThousand(benchmark::State& state) {
    bool read = state.range(0) != 0;
    state.SetLabel(read ? "read back" : "fill");
    ControlForm shown;
    auto* tree = shown.Add<QwiTreeView>("T");
    Record value = node_list();
    std::vector<uint8_t> area(size_t(NODES) * 160);
    double total = 0;
    for (auto _ : state) {
        if (read) {
            tree->SetProperty(MEMBER_LIST, value.data());
            total += seconds_of([&] { tree->GetProperty(MEMBER_LIST, area.data(), uint32_t(area.size())); });
        } else {
            total += seconds_of([&] {
                tree->SetProperty(MEMBER_LIST, value.data());
                tree->view->LayOutNow();
            });
        }
    }
    state.counters["nodes_per_second"] = double(NODES) * double(state.iterations()) / total;
}
BENCHMARK(BM_TreeOfHundredThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
