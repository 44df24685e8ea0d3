// Quick-chart series building: how a value's shape and contents and the
// option strings become a chart's series, names, title, labels and ticks.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/graphics/quick_chart_data.h"

using namespace kovawin;
using V = ArrayValue;

namespace {

// The cast to uint8_t comes first because a plain char may be signed: a code above 127 would
// otherwise reach AnsiToApl as a negative number.
V text(const std::string& ansi) {
    std::string code = ansi;
    for (char& c : code) c = char(AnsiToApl(uint8_t(c)));
    return V::Chars(code);
}

// Items are given row by row. The shape is overwritten without checking it against the item count,
// so the caller must pass exactly rows times columns items.
V table(uint32_t rows, uint32_t columns, std::vector<V> items) {
    V v = V::Nested(std::move(items));
    v.shape = {rows, columns};
    return v;
}

// One option still gives a nested vector of one item, so the parser is handed a list of texts in
// every case.
V options(std::vector<std::string> list) {
    std::vector<V> items;
    for (const std::string& o : list) items.push_back(text(o));
    return V::Nested(std::move(items));
}

// The outcome of one request: rc is the first nonzero code of its steps, or 0. The chart is made
// before the first step, so names() also works after a refusal.
struct Built {
    int rc = 0;
    QuickChartData data;
    std::unique_ptr<MChart> chart;
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& s : chart->Series()) n.push_back(s->name);
        return n;
    }
};

// The steps of a chart request: analysis, options, series, series names.
Built build(const V& value, const V* opts = nullptr, int io = 0) {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static. The application is made by the first build and shared by later ones.
    static int argc = 1;
    static char name[] = "quick_chart_test";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
    Built b;
    b.chart = std::make_unique<MChart>();
    b.data.variable_name = "V";
    b.data.index_origin = io;
    b.data.value = EncodeArray(value);
    // op points into this vector, so it has to live until the second option pass at the end.
    std::vector<uint8_t> o = opts ? EncodeArray(*opts) : std::vector<uint8_t>();
    const uint8_t* op = opts ? o.data() : nullptr;
    AnalyseChartData(b.data, *b.chart);
    // The same options are parsed twice. Pass 0 comes before the series because choices such as
    // type=pie change how they are cut; pass 1 follows, when there are series to name.
    if ((b.rc = ParseChartOptions(b.data, *b.chart, op, 0))) return b;
    if ((b.rc = BuildChartSeries(b.data, *b.chart))) return b;
    b.rc = ParseChartOptions(b.data, *b.chart, op, 1);
    return b;
}

TEST(QuickChart, NumericShapes) {
    Built vec = build(V::Ints({3, 1, 4, 1, 5}));
    ASSERT_EQ(vec.chart->Series().size(), 1u);
    EXPECT_EQ(vec.chart->Series()[0]->y, (std::vector<double>{3, 1, 4, 1, 5}));
    EXPECT_TRUE(vec.chart->Series()[0]->x.empty());
    EXPECT_EQ(vec.chart->title, "V");

    // A single number is accepted with code 0 but draws nothing; only the title is set.
    Built scalar = build(V::Int(7));
    EXPECT_EQ(scalar.rc, 0);
    EXPECT_TRUE(scalar.chart->Series().empty());
    EXPECT_EQ(scalar.chart->title, "V");

    // Three rows of ten: 1 to 10, then 0 1 2 repeating, then 9 down to 0. Only the first rises
    // throughout, so it supplies x and the other two become series.
    std::vector<int32_t> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back(i);
    for (int i = 0; i < 10; ++i) rows.push_back(i % 3);
    for (int i = 0; i < 10; ++i) rows.push_back(9 - i);
    // The index origin changes only the names: the matrix's second row is V[1;] in origin 0 and
    // V[2;] in origin 1.
    for (int io : {0, 1}) {
        Built m = build(V::IntMatrix(3, 10, rows), nullptr, io);
        EXPECT_EQ(m.data.x_source, X_FIRST);
        EXPECT_EQ(m.names(), (io == 0 ? std::vector<std::string>{"V[1;]", "V[2;]"}
                                      : std::vector<std::string>{"V[2;]", "V[3;]"}));
        EXPECT_EQ(m.chart->Series()[1]->y[0], 9);
        EXPECT_EQ(m.chart->Series()[1]->x[9], 10);
        EXPECT_EQ(m.chart->title, "");
    }

    std::vector<int32_t> columns;
    // Ten rows of two: the first column runs 0, 2, up to 18, the second alternates 1 and 5. Being
    // taller than wide, the table is read by columns.
    for (int i = 0; i < 10; ++i) columns.insert(columns.end(), {2 * i, i % 2 ? 5 : 1});
    Built tall = build(V::IntMatrix(10, 2, columns));
    EXPECT_FALSE(tall.data.series_from_rows);
    EXPECT_EQ(tall.data.x_source, X_FIRST);
    ASSERT_EQ(tall.chart->Series().size(), 1u);
    EXPECT_EQ(tall.chart->Series()[0]->x[9], 18);
    EXPECT_EQ(tall.chart->title, "V");

    // Both outer columns increase: the evenly spaced one gives the x values.
    std::vector<int32_t> square;
    // This column's steps are 1, 2, 4 and 8, while the last column, 0 to 40, goes up by 10 each
    // time.
    const int first[] = {1, 2, 4, 8, 16};
    for (int r = 0; r < 5; ++r) square.insert(square.end(), {first[r], 3, 1, 4, 10 * r});
    Built five = build(V::IntMatrix(5, 5, square));
    EXPECT_EQ(five.data.x_source, X_LAST);
}

TEST(QuickChart, OptionsAsParsed) {
    // As a pie, the single row of four is split into one series per column, hence four names.
    V row = V::IntMatrix(1, 4, {3, 1, 4, 2});
    V pie = options({"type=pie"});
    Built p = build(row, &pie);
    EXPECT_EQ(p.names(), (std::vector<std::string>{"V[0;]", "V[1;]", "V[2;]", "V[3;]"}));
    EXPECT_EQ(p.chart->legend_placement, PLACE_NONE);
    EXPECT_EQ(p.chart->chart_type, CHART_PIE);

    struct Case {
        std::vector<std::string> options;
        int rc;
    } cases[] = {
        {{"type = bar"}, 0}, {{"typebar"}, 12},   {{"id=-1"}, 12},       {{"id=3 "}, 0},
        {{"type=line  "}, 0}, {{"x=middle"}, 12}, {{"colour=red"}, 12},  {{"data=cols", "x=last"}, 0},
        {{"id=3x"}, 12},     {{"  title = A"}, 0}, {{std::string(1100, 'a') + "=b"}, 20},
    };
    for (const Case& c : cases) {
        V o = options(c.options);
        EXPECT_EQ(build(row, &o).rc, c.rc) << c.options[0];
    }
    V bad_type = V::Ints({1});
    EXPECT_EQ(build(row, &bad_type).rc, 12);

    // Blanks after a title are part of it, unlike those after a type or an id in the cases above.
    V title = options({"title=Sales  "});
    EXPECT_EQ(build(row, &title).chart->title, "Sales  ");
    // Repeated seriesname options go to the series in turn. The vector has one series, so the
    // second name is not used.
    V twice = options({"seriesname=Sales", "seriesname=Costs"});
    EXPECT_EQ(build(V::IntMatrix(2, 2, {1, 2, 3, 4}), &twice).names(), (std::vector<std::string>{"Sales", "Costs"}));
    EXPECT_EQ(build(V::Ints({1, 2}), &twice).names(), (std::vector<std::string>{"Sales"}));
}

TEST(QuickChart, LabelledTables) {
    // Month names along the top, numbers down the left: every row below.
    V top = table(3, 3, {text("x"), text("Jan"), text("Feb"), V::Int(1), V::Int(5), V::Int(6), V::Int(2),
                         V::Int(7), V::Int(8)});
    Built t = build(top);
    ASSERT_EQ(t.rc, 0);
    // The corner text counts as a label too: each row's series keeps all three numbers, so
    // position 0 needs one.
    EXPECT_EQ(t.chart->x_request.labels, (std::vector<std::string>{"x", "Jan", "Feb"}));
    EXPECT_EQ(t.chart->x_request.major, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(t.names(), (std::vector<std::string>{"V[1;]", "V[2;]"}));
    EXPECT_EQ(t.chart->Series()[0]->y, (std::vector<double>{1, 5, 6}));
    EXPECT_EQ(t.chart->chart_type, CHART_BAR);

    // Numbers at both top corners, the labels along the bottom.
    V bottom = table(2, 2, {V::Int(4), V::Int(9), text("A"), text("B")});
    Built b = build(bottom);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.chart->Series().size(), 1u);
    EXPECT_EQ(b.chart->Series()[0]->y, (std::vector<double>{4, 9}));

    // In a pie the labels name the slices, replacing the V[...] names.
    V pie = options({"type=pie"});
    Built bp = build(bottom, &pie);
    EXPECT_EQ(bp.names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(build(top, &pie).rc, 12);  // three rows and three columns
    // The only text is in one corner, so no whole row or column can serve as labels. The build and
    // the shape check must agree on refusing it.
    V lonely = table(2, 2, {text("A"), V::Int(1), V::Int(2), V::Int(3)});
    EXPECT_EQ(build(lonely).rc, 12);
    EXPECT_FALSE(IsNumericOrLabelledMatrix(EncodeArray(lonely).data()));
    V words = table(2, 2, {text("A"), text("B"), text("C"), V::Int(3)});
    EXPECT_EQ(build(words).rc, 12);  // a label where a number belongs
}

TEST(QuickChart, WindowIdOfOptions) {
    // An id of -1 means that none was found. Case and blanks around the number are ignored, but a
    // blank before the equals sign is not, although the parser accepts "type = bar".
    struct Case {
        std::vector<std::string> options;
        int id;
    } cases[] = {{{"id=7"}, 7},         {{"ID= 7  "}, 7}, {{"id =7"}, -1},
                 {{"title=a", "id=2"}, 2}, {{"id=-1"}, -1}, {{"id=7x"}, -1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> r = EncodeArray(options(c.options));
        EXPECT_EQ(ChartIdOfOptions(r.data()), c.id) << c.options[0];
    }
    EXPECT_EQ(ChartIdOfOptions(nullptr), -1);
}

}  // namespace
