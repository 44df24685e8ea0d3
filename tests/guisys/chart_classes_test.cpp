// The Chart and Series classes and the 'draw' member on real widgets under
// the offscreen platform: members set and read back as APL values, as
// tables of cases, and the files the chart saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/app/preferences.h"
#include "frontend/core/array_values.h"
#include "frontend/graphics/chart.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi_chart.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_window.h"
#include "frontend/session/print_services.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::apl;

using namespace kovawin;

// Result codes that SetProperty is expected to return, where 0 means success. In the cases below
// DOMAIN answers a wrong type or a number out of range, RANK a 2 by 1 matrix given for a list, and
// LENGTH a wrong count of items.
constexpr int DOMAIN = 12;
constexpr int RANK = 16;
constexpr int LENGTH = 20;
// Size in bytes of the buffer each get hands to GetProperty, which is also told this limit.
constexpr uint32_t AREA = 1 << 20;

// Converts to APL character codes on the way in. chars_of is the way back, so tests can compare
// plain strings.
ArrayValue text(const std::string& ansi) { return ArrayValue::Chars(apl(ansi)); }

ArrayValue nested(std::vector<ArrayValue> items) { return ArrayValue::Nested(std::move(items)); }

int member_id(const char* name) { return PropertyNameToId(name); }

// Sends the value through the encoded record that SetProperty takes and returns the code
// unasserted, so a case can expect a refusal. The record is gone once this returns.
int set(QwiObj& o, const char* member, const ArrayValue& v) {
    std::vector<uint8_t> r = EncodeArray(v);
    return o.SetProperty(member_id(member), r.data());
}

// A member's value, as a value; `rc` holds the result code.
ArrayValue get(QwiObj& o, const char* member, int* rc = nullptr) {
    // A failed read never decodes the area and gives a default value instead, so pass rc where a
    // failure must be told from an empty result. Members such as "hide" and "print" are also run
    // through here, with the value ignored.
    std::vector<uint8_t> area(AREA);
    int r = o.GetProperty(member_id(member), area.data(), AREA);
    if (rc) *rc = r;
    if (r != 0) return {};
    return DecodeArray(area.data());
}

std::string chars_of(const ArrayValue& v) {
    std::string s = v.chars;
    // The cast to uint8_t keeps codes above 127 from turning negative where char is signed.
    for (char& c : s) c = char(AplToAnsi(uint8_t(c)));
    return s;
}

// Integers are widened to double, so a comparison need not care which of the two number types a
// member answers with.
std::vector<double> numbers_of(const ArrayValue& v) {
    if (v.type == RECORD_FLOAT) return v.floats;
    return std::vector<double>(v.numbers.begin(), v.numbers.end());
}

// A value as text, for comparisons: characters as they are, numbers
// spaced, the items of a nested value each ended by a bar.
std::string shown(const ArrayValue& v) {
    // Examples: a nested value holding "a0" gives "a0|", and the numbers 1 and 2.5 give "1.000000
    // 2.500000 ". Only six decimals survive, so values meant to differ must differ by more than
    // that.
    std::string s;
    if (v.type == RECORD_CHAR) return chars_of(v);
    if (v.type == RECORD_NESTED) {
        for (const ArrayValue& item : v.items) s += shown(item) + "|";
        return s;
    }
    for (double d : numbers_of(v)) s += std::to_string(d) + " ";
    return s;
}

// Takes the result that a SetProperty call leaves on the system instead of returning it. Clearing
// the flag makes the next call fail its check if no new result has arrived, so an old one is not
// read twice.
ArrayValue pending(QwiObj& o) {
    QwiSystem* system = o.System();
    EXPECT_TRUE(system->hasPendingResult);
    ArrayValue v = DecodeArray(system->pendingResult.data());
    system->hasPendingResult = false;
    return v;
}

// Builds the tree of system, form and chart afresh for each test, with the child links set by
// hand; AddSeries hangs series under the chart. GoogleTest makes a new fixture object per test, so
// settings on these objects do not carry over, unlike the printer and preferences, which are
// shared by the process.
class ChartClasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for as long as it lives, so both must
        // outlast this function; hence the statics.
        static int argc = 1;
        static char name[] = "chart_classes_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so one that already exists is kept.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        form = new QwiWindow(nullptr, "F", &system);
        system.firstChild = form;
        // Form and chart get the same fixed size, so the chart covers the form and the pixel
        // positions computed in the tests fall within a known area.
        form->control->resize(300, 200);
        chart = new QwiChart(nullptr, "C", form);
        form->firstChild = chart;
        chart->control->resize(300, 200);
    }

    // The tests never delete the form, chart or series themselves; tearing down starts from the
    // root of the tree.
    void TearDown() override { system.Destroy(); }

    QwiSeries* AddSeries(const std::string& name) {
        auto* s = new QwiSeries(nullptr, name, chart);
        // Walks the addresses of the links rather than the objects, so an empty list and a filled
        // one are handled alike. The new series goes last, which keeps the list in the order of
        // the calls.
        QwiObj** link = &chart->firstChild;
        while (*link) link = &(*link)->nextSibling;
        *link = s;
        return s;
    }

    // The root also holds the pending result and the permission to show dialogs, so each test
    // starts with its own copy of both.
    QwiSystem system{nullptr};
    QwiWindow* form = nullptr;
    QwiChart* chart = nullptr;
};

// Text members: what is set, the result code, and what reads back.
struct TextCase {
    const char* member;
    ArrayValue value;
    int rc;
    // Compared after a refused set too, where it must be the value that was there before.
    std::string read;
};

// The rows run in order on one chart and lean on each other: "piechart" is refused and "pie" from
// the row above stays. Words from a fixed set read back in lower case, while free text keeps its
// case and trailing blanks. For the legend's place, "none" and empty text both read back as empty.
TEST_F(ChartClasses, WordsAndTextsReadBackAsSet) {
    const TextCase cases[] = {
        {"type", text("Pie"), 0, "pie"},
        {"type", text("piechart"), DOMAIN, "pie"},
        {"type", text("HorizStackedBar"), 0, "horizstackedbar"},
        {"placelegend", text("none"), 0, ""},
        {"placelegend", text(""), 0, ""},
        {"placelegend", text("Right"), 0, "right"},
        {"placelegend", text("bottom"), DOMAIN, "right"},
        {"placetitle", text("bottomleft"), 0, "bottomleft"},
        {"placenote", text("left"), DOMAIN, "bottomright"},
        {"title", text("Sales  "), 0, "Sales  "},
        {"title", text(""), 0, ""},
        {"subtitle", ArrayValue::Int(3), DOMAIN, ""},
        {"xaxislabel", text("Month"), 0, "Month"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + chars_of(c.value));
        EXPECT_EQ(set(*chart, c.member, c.value), c.rc);
        EXPECT_EQ(chars_of(get(*chart, c.member)), c.read);
    }
}

// Text is split at carriage returns, and one at the end opens an empty last label, so "Jan", "Feb"
// and a closing return make three. Matrix rows lose their trailing blanks: the 2 by 5 matrix gives
// "Mar" and "April". The two refused rows must leave Q1 and Q2 from the row before them.
TEST_F(ChartClasses, LabelsFromTextNestedAndMatrix) {
    struct Case {
        ArrayValue value;
        int rc;
        std::vector<std::string> labels;
    } cases[] = {
        {text("Jan\rFeb\r"), 0, {"Jan", "Feb", ""}},
        {ArrayValue::CharMatrix(2, 5, apl("Mar  April")), 0, {"Mar", "April"}},
        {nested({text("Q1"), text("Q2")}), 0, {"Q1", "Q2"}},
        {nested({text("Q1"), ArrayValue::Int(2)}), 68, {"Q1", "Q2"}},
        {ArrayValue::Ints({1, 2}), DOMAIN, {"Q1", "Q2"}},
        {text(""), 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(*chart, "xlabels", c.value), c.rc);
        ArrayValue read = get(*chart, "xlabels");
        std::vector<std::string> labels;
        for (const ArrayValue& item : read.items) labels.push_back(chars_of(item));
        EXPECT_EQ(labels, c.labels);
    }
    // The last row emptied the list, and an empty list reads back as a character value, not as a
    // nested value without items.
    EXPECT_EQ(get(*chart, "xlabels").type, RECORD_CHAR);
}

TEST_F(ChartClasses, ColoursFontsTicksAndMargins) {
    // An unset colour reads as -2, yet setting -2 stores a real colour that reads as 0, so the two
    // states stay distinct.
    EXPECT_EQ(get(*chart, "colortitle").numbers, std::vector<int32_t>{-2});
    EXPECT_EQ(set(*chart, "colortitle", ArrayValue::Int(-2)), 0);
    EXPECT_EQ(get(*chart, "colortitle").numbers, std::vector<int32_t>{0});
    EXPECT_EQ(set(*chart, "colourgrid", ArrayValue::Ints({0, 0, 255})), 0);
    // Three numbers are red, green and blue, packed with red in the lowest byte: 0, 0, 255 becomes
    // 255 times 65536, which is 0xFF0000. The set and the get use different spellings, and both
    // must reach the same member.
    EXPECT_EQ(get(*chart, "colorgrid").numbers, std::vector<int32_t>{0xFF0000});
    EXPECT_EQ(set(*chart, "colourgrid", ArrayValue::Ints({0, 0, 256})), DOMAIN);
    // The chart's own pair reads back as given and is what it draws in.
    EXPECT_EQ(set(*chart, "colour", ArrayValue::Ints({255, 65535})), 0);
    EXPECT_EQ(get(*chart, "colour").numbers, (std::vector<int32_t>{255, 65535}));
    EXPECT_EQ(chart->Chart()->foreground, 255);
    EXPECT_EQ(chart->Chart()->background, 65535);

    ASSERT_EQ(set(*chart, "fonttitle",
                  nested({text("Kova Mac"), ArrayValue::Float(0.05), ArrayValue::Int(1), text("greek")})),
              0);
    ArrayValue font = get(*chart, "fonttitle");
    ASSERT_EQ(font.items.size(), 4u);
    // The face name given is replaced by another on reading, while the size, the number and the
    // last word come back as they were set.
    EXPECT_EQ(chars_of(font.items[0]), "Kova Upright");
    EXPECT_EQ(numbers_of(font.items[1]), std::vector<double>{0.05});
    EXPECT_EQ(numbers_of(font.items[2]), std::vector<double>{1});
    EXPECT_EQ(chars_of(font.items[3]), "greek");
    EXPECT_EQ(set(*chart, "fonttitle", nested({text(""), ArrayValue::Int(12)})), 0);
    EXPECT_EQ(numbers_of(get(*chart, "fonttitle").items[1]), std::vector<double>{12});
    // Five items are too many. LENGTH comes back even though the second item is text where a size
    // belongs.
    EXPECT_EQ(set(*chart, "fontnote", nested({text("a"), text("b"), text("c"), text("d"), text("e")})), LENGTH);

    // A matrix of one row passes as a list, but one of two rows gives RANK. The read after the two
    // refused sets shows that the first ticks are still in place.
    EXPECT_EQ(set(*chart, "xmajorticks", ArrayValue::FloatMatrix(1, 3, {1, 2.5, 4})), 0);
    EXPECT_EQ(numbers_of(get(*chart, "xmajorticks")), (std::vector<double>{1, 2.5, 4}));
    EXPECT_EQ(set(*chart, "xmajorticks", ArrayValue::IntMatrix(2, 1, {1, 2})), RANK);
    EXPECT_EQ(set(*chart, "xmajorticks", text("ab")), DOMAIN);
    EXPECT_EQ(numbers_of(get(*chart, "xmajorticks")), (std::vector<double>{1, 2.5, 4}));

    EXPECT_EQ(set(*chart, "margin", ArrayValue::Ints({10, 20, 30, 40})), 0);
    EXPECT_EQ(numbers_of(get(*chart, "margin")), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(set(*chart, "margin", ArrayValue::Ints({10, 20})), LENGTH);
    EXPECT_EQ(set(*chart, "xscale", ArrayValue::Ints({0, 1})), DOMAIN);
}

// The members of one kind share their routines: each still keeps a
// setting of its own.
TEST_F(ChartClasses, MembersOfOneKindKeepSettingsOfTheirOwn) {
    struct Group {
        std::vector<const char*> members;
        // A plain function pointer, so the lambdas in the table cannot capture anything. For each
        // index it must give a value the member accepts and that reads back unlike the others in
        // its group.
        ArrayValue (*value)(int i);
    };
    const Group groups[] = {
        {{"title", "subtitle", "note", "xaxislabel", "yaxislabel", "yaltaxislabel"},
         [](int i) { return text("t" + std::to_string(i)); }},
        {{"linewidth", "axiswidth", "gridwidth"}, [](int i) { return ArrayValue::Int(i + 2); }},
        {{"colourtitle", "colournote", "colouraxis", "colourgrid", "colourlegend"},
         [](int i) { return ArrayValue::Int(i + 1); }},
        {{"xmajorticks", "xminorticks", "ymajorticks", "yminorticks", "yaltmajorticks", "yaltminorticks"},
         [](int i) { return ArrayValue::Floats({i + 0.5}); }},
        {{"xlabels", "ylabels", "yaltlabels"}, [](int i) { return nested({text("a" + std::to_string(i))}); }},
        {{"fonttitle", "fontnote", "fontaxis", "fontlegend"},
         [](int i) { return nested({text(""), ArrayValue::Float(0.01 * (i + 1))}); }},
        {{"placetitle", "placenote", "placelegend"},
         [](int i) { return text(i == 0 ? "topleft" : i == 1 ? "topright" : "left"); }},
    };
    // All members are set before any is read a second time. If title and subtitle shared one
    // store, title would read "t0" at first and "t1" on the second pass, and the comparison would
    // fail.
    for (const Group& g : groups) {
        std::vector<std::string> read;
        for (size_t i = 0; i < g.members.size(); ++i) {
            ASSERT_EQ(set(*chart, g.members[i], g.value(int(i))), 0) << g.members[i];
            read.push_back(shown(get(*chart, g.members[i])));
        }
        for (size_t i = 0; i < g.members.size(); ++i) {
            EXPECT_EQ(shown(get(*chart, g.members[i])), read[i]) << g.members[i];
            // Catches members that ignore the set and all answer with the same constant, which the
            // second reading alone would miss.
            for (size_t j = 0; j < i; ++j) EXPECT_NE(read[i], read[j]) << g.members[i] << " and " << g.members[j];
        }
    }
    // Flags, one on at a time.
    const char* flags[] = {"border", "monochrome", "xlogscale", "ylogscale", "yaltlogscale"};
    // A flag has only two values, so five flags cannot all differ; instead each in turn is the
    // only one on. Comparing the pointers is enough, because both loops walk the same array.
    for (const char* on : flags) {
        for (const char* f : flags) ASSERT_EQ(set(*chart, f, ArrayValue::Int(f == on)), 0) << f;
        for (const char* f : flags)
            EXPECT_EQ(numbers_of(get(*chart, f)), std::vector<double>{double(f == on)}) << on << " " << f;
    }
    // A crossing reads as the last drawing used it; a set asks it of its
    // own axis.
    ASSERT_EQ(set(*chart, "xintercept", ArrayValue::Float(5)), 0);
    ASSERT_EQ(set(*chart, "yintercept", ArrayValue::Float(7)), 0);
    EXPECT_EQ(chart->Chart()->x_request.crossing, 5);
    EXPECT_EQ(chart->Chart()->y_request.crossing, 7);
    // Nothing set this axis, so it must still be automatic; a set that reached the wrong axis
    // would show here.
    EXPECT_EQ(chart->Chart()->alternate_request.crossing, CHART_AUTOMATIC);
}

TEST_F(ChartClasses, SeriesMembers) {
    AddSeries("A");
    AddSeries("B");
    QwiSeries* s = AddSeries("S");
    // The third series takes the third position's defaults.
    EXPECT_EQ(get(*s, "marker").chars, std::string(1, char(71)));  // ∇
    EXPECT_EQ(get(*s, "linetype").numbers, std::vector<int32_t>{1});
    EXPECT_EQ(get(*s, "colour").numbers, std::vector<int32_t>{0x008000});
    ASSERT_EQ(chart->Chart()->Series().size(), 3u);

    ASSERT_EQ(set(*s, "values", ArrayValue::Ints({5, 6, 7})), 0);
    ArrayValue values = get(*s, "values");
    // Plain values get x positions counted from 0. The result is a matrix with the x row first and
    // the y row second, so 5 6 7 reads back as 0 1 2 over 5 6 7.
    EXPECT_EQ(values.shape, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(values.floats, (std::vector<double>{0, 1, 2, 5, 6, 7}));
    // Four x values against three y values are accepted, but the table read back still has three
    // columns.
    EXPECT_EQ(set(*s, "xvalues", ArrayValue::Ints({1, 2, 3, 4})), 0);
    EXPECT_EQ(get(*s, "values").shape, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(set(*s, "closevalues", ArrayValue::Ints({9, 8})), 0);
    // The closing values and the y values are one setting under two names, and a new set may
    // change their count.
    EXPECT_EQ(numbers_of(get(*s, "yvalues")), (std::vector<double>{9, 8}));

    // Rows sit on both sides of a limit where there is one: fill pattern 7 is taken and 8 refused.
    // A marker of two characters gives LENGTH, a single unsuitable one DOMAIN. "pie" is a type for
    // the chart but not for a series.
    struct Case {
        const char* member;
        ArrayValue value;
        int rc;
    } cases[] = {
        {"linewidth", ArrayValue::Int(0), DOMAIN}, {"linewidth", ArrayValue::Int(3), 0},
        {"fillpattern", ArrayValue::Int(7), 0},    {"fillpattern", ArrayValue::Int(8), DOMAIN},
        {"linetype", ArrayValue::Int(5), DOMAIN},  {"marker", text("A"), DOMAIN},
        {"marker", text("++"), LENGTH},            {"type", text("Candle"), 0},
        {"type", text("pie"), DOMAIN},             {"colour", ArrayValue::Int(-1), DOMAIN},
    };
    for (const Case& c : cases) EXPECT_EQ(set(*s, c.member, c.value), c.rc) << c.member;
    // "pie" was tried after "Candle", so this also shows that a refused type leaves the earlier
    // one.
    EXPECT_EQ(chars_of(get(*s, "type")), "candle");

    // Markers are APL characters: ⋄ in, ⋄ out; a blank or nothing is none.
    ArrayValue diamond = ArrayValue::Chars(std::string(1, char(96)));
    // Without a shape the value is a scalar. A marker reads back as a scalar, and no marker as an
    // empty vector, whose shape is a single 0.
    diamond.shape.clear();
    EXPECT_EQ(set(*s, "marker", diamond), 0);
    EXPECT_EQ(get(*s, "marker").chars, std::string(1, char(96)));
    EXPECT_TRUE(get(*s, "marker").shape.empty());
    EXPECT_EQ(set(*s, "marker", text(" ")), 0);
    EXPECT_EQ(get(*s, "marker").shape, std::vector<uint32_t>{0});

    // Three numbers are one colour, which fills both places of the pair; two numbers are two
    // packed colours, kept apart. So 255, 0, 0 reads back as 255 and 255.
    EXPECT_EQ(set(*s, "colormarker", ArrayValue::Ints({255, 0, 0})), 0);
    EXPECT_EQ(get(*s, "colormarker").numbers, (std::vector<int32_t>{255, 255}));
    EXPECT_EQ(set(*s, "colormarker", ArrayValue::Ints({255, 65280})), 0);
    EXPECT_EQ(get(*s, "colormarker").numbers, (std::vector<int32_t>{255, 65280}));

    get(*s, "hide");
    // "hide" and "show" are actions, run by reading them; their effect is seen through "visible".
    EXPECT_EQ(get(*s, "visible").numbers, std::vector<int32_t>{0});
    get(*s, "show");
    EXPECT_EQ(get(*s, "visible").numbers, std::vector<int32_t>{1});
}

TEST_F(ChartClasses, SeriesLivesOnlyInAChart) {
    // The same class is asked about in a chart and in a window, so a rule that lets it in
    // everywhere would fail.
    EXPECT_TRUE(ClassAllowedIn(CLASS_SERIES, CLASS_CHART, true));
    EXPECT_FALSE(ClassAllowedIn(CLASS_SERIES, CLASS_WINDOW, true));
    EXPECT_TRUE(ClassAllowedIn(CLASS_CHART, CLASS_WINDOW, true));
}

TEST_F(ChartClasses, DestroyedSeriesLeavesTheChart) {
    QwiSeries* a = AddSeries("A");
    AddSeries("B");
    // The series gets data so that there would be something to draw if the chart still held on to
    // it.
    ASSERT_EQ(set(*a, "values", ArrayValue::Ints({1, 2})), 0);
    a->Destroy();
    ASSERT_EQ(chart->Chart()->Series().size(), 1u);
    // What is left draws without the destroyed series.
    EXPECT_FALSE(chart->control->grab().isNull());
}

TEST_F(ChartClasses, SvgConversionsAndSavedFiles) {
    QwiSeries* s = AddSeries("S");
    ASSERT_EQ(set(*s, "values", ArrayValue::Ints({2, 4, 3})), 0);
    ASSERT_EQ(set(*chart, "title", text("Sales")), 0);
    chart->control->grab();  // one drawing pass fixes the scales

    std::string svg = chars_of(get(*chart, "svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Sales"), std::string::npos);
    // The SVG text comes back as one line, without line feeds.
    EXPECT_EQ(svg.find('\n'), std::string::npos);

    // Pairs are given as y before x in both directions, so this is the value 3 at x 1. The answer
    // arrives as a pending result, not through the record passed in.
    std::vector<uint8_t> point = EncodeArray(ArrayValue::Floats({3, 1}));
    ASSERT_EQ(chart->SetProperty(member_id("charttopoint"), point.data()), 0);
    std::vector<double> yx = pending(*chart).floats;
    std::vector<uint8_t> back = EncodeArray(ArrayValue::Floats(yx));
    ASSERT_EQ(chart->SetProperty(member_id("pointtochart"), back.data()), 0);
    std::vector<double> values = pending(*chart).floats;
    ASSERT_EQ(values.size(), 2u);
    // The way there and back may lose a little precision, so the values need only agree to a
    // tenth.
    EXPECT_NEAR(values[0], 3, 0.1);
    EXPECT_NEAR(values[1], 1, 0.1);
    // In pixels, a point's fraction of a pixel is dropped, not rounded.
    ASSERT_EQ(set(*chart, "scale", ArrayValue::Int(5)), 0);
    auto to_chart = [&](double y, double x) {
        std::vector<uint8_t> at = EncodeArray(ArrayValue::Floats({y, x}));
        EXPECT_EQ(chart->SetProperty(member_id("pointtochart"), at.data()), 0);
        return pending(*chart).floats;
    };
    // Starting from whole numbers keeps the added 0.75 inside one pixel: 80.75 must act as 80,
    // where rounding would make it 81. The step of a full pixel below shows that the answers do
    // change with the position.
    const double py = std::round(yx[0]), px = std::round(yx[1]);
    EXPECT_EQ(to_chart(py + 0.75, px + 0.75), to_chart(py, px));
    EXPECT_NE(to_chart(py + 1, px + 1), to_chart(py, px));

    QTemporaryDir dir;
    auto save = [&](const std::string& name, int kind) {
        std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        // A negative kind stands for leaving the kind out, so the bare path is sent instead of a
        // pair of path and number.
        ArrayValue v = kind < 0 ? text(path) : nested({text(path), ArrayValue::Int(kind)});
        int rc = set(*chart, "save", v);
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::ReadOnly);
        return std::make_pair(rc, f.readAll());
    };
    // Without a kind a metafile is written, whatever the name says.
    auto [rc0, emf] = save("x.bmp", -1);
    EXPECT_EQ(rc0, 0);
    // The length is given because the expected bytes include zeros, where a plain C string would
    // end.
    EXPECT_EQ(emf.left(4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(save("y.bmp", 1).second.left(2), "BM");
    EXPECT_TRUE(save("z.svg", 2).second.contains("<svg"));
    // An unknown kind is refused even though the name ends in a known extension.
    EXPECT_EQ(save("w.svg", 3).first, DOMAIN);
}

// "save" with an empty name asks in the save dialog, which the worker
// waits for, and writes the kind of the filter chosen; inside a list of
// members no dialog may be shown.
TEST_F(ChartClasses, SaveWithoutANameAsksForOne) {
    QwiSeries* s = AddSeries("S");
    ASSERT_EQ(set(*s, "values", ArrayValue::Ints({2, 4, 3})), 0);
    QTemporaryDir dir;
    QString path = dir.filePath("asked.svg");
    kova_gui_test::KeptDialogRunner restore;
    // Stands in for the user: it picks the filter and the name, then accepts at once. The cast
    // relies on "save" passing a file dialog, and path is held by reference, so this must not be
    // called after the test ends.
    RunGuiDialog = [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        // The list of filters is indexed by the file kind less one.
        f.selectNameFilter(CHART_SAVE_FILTERS[CHART_FILE_SVG - 1]);
        f.selectFile(path);
        // QFileDialog makes accept protected, so it is called through QDialog, where it is public.
        // The call is virtual and still runs the file dialog's own version.
        static_cast<QDialog&>(f).accept();
    };
    EXPECT_EQ(set(*chart, "save", text("")), DIALOG_NOT_ALLOWED);
    system.dialogSetAllowed = true;
    // DIALOG_SHOWN is not the final result. FinishShownDialog gives that, so the file is looked at
    // only after it has returned 0.
    EXPECT_EQ(set(*chart, "save", text("")), DIALOG_SHOWN);
    system.dialogSetAllowed = false;
    EXPECT_EQ(FinishShownDialog(&system, nullptr), 0);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("<svg"));
}

// The pages and the box round the words of a PDF file, in points.
struct PdfWords {
    int pages = 0;
    double width = 0, height = 0;
    // The starts lie beyond any page, so the first word replaces all four. If no word is found
    // they stay as they are and would satisfy the checks against wide margins, which is why the
    // test also looks for the title in the text.
    double left = 1e9, top = 1e9, right = 0, bottom = 0;
    QString text;
};

// Needs the pdfinfo and pdftotext programs on the path. If one cannot run, its output is empty,
// nothing matches and the fields keep their starting values, which the page count and width checks
// then reject.
PdfWords read_pdf(const QString& path) {
    PdfWords words;
    QProcess info;
    info.start("pdfinfo", {path});
    info.waitForFinished();
    QRegularExpressionMatch pages =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.readAllStandardOutput()));
    if (pages.hasMatch()) words.pages = pages.captured(1).toInt();
    QProcess boxes;
    // The final dash sends the result to standard output, where each word comes with its box.
    boxes.start("pdftotext", {"-bbox", path, "-"});
    boxes.waitForFinished();
    QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    QRegularExpressionMatch page = QRegularExpression("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"").match(html);
    if (page.hasMatch()) {
        words.width = page.captured(1).toDouble();
        words.height = page.captured(2).toDouble();
    }
    QRegularExpression word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<");
    // Each word widens the box where it sticks out, so the result encloses all the words on the
    // page.
    for (auto it = word.globalMatch(html); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        words.left = std::min(words.left, m.captured(1).toDouble());
        words.top = std::min(words.top, m.captured(2).toDouble());
        words.right = std::max(words.right, m.captured(3).toDouble());
        words.bottom = std::max(words.bottom, m.captured(4).toDouble());
        words.text += m.captured(5) + " ";
    }
    return words;
}

// "print" goes to the user's printer as set up, inside the page-margin
// preferences (hundredths of a millimetre): the chart's words keep off
// margins of 30 mm, and come near the edge without margins.  With
// KOVA_CHART_PRINT_PDF set, the page printed with margins is kept there.
TEST_F(ChartClasses, PrintUsesThePrinterAndPageMargins) {
    QwiSeries* s = AddSeries("S");
    ASSERT_EQ(set(*s, "values", ArrayValue::Ints({2, 4, 3})), 0);
    ASSERT_EQ(set(*chart, "title", text("Sales")), 0);
    QTemporaryDir dir;
    // The printer is shared by the whole application, so what is set on it here is seen by
    // anything that prints later in this process.
    QPrinter& printer = ApplicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PreferenceRecord kept = Prefs.values;
    // 30 mm is 3000 in the preferences' unit, and 30 / 25.4 * 72 is about 85 points, the unit of
    // the boxes read from the PDF.
    constexpr double MARGIN_POINTS = 30 / 25.4 * 72;
    for (int margin : {0, 3000}) {
        SCOPED_TRACE(margin);
        Prefs.values.print_margin_left = Prefs.values.print_margin_right = margin;
        Prefs.values.print_margin_top = Prefs.values.print_margin_bottom = margin;
        QString pdf = dir.filePath(QString("chart%1.pdf").arg(margin));
        printer.setOutputFileName(pdf);
        int rc = -1;
        get(*chart, "print", &rc);
        ASSERT_EQ(rc, 0);
        PdfWords words = read_pdf(pdf);
        // Only the run with margins is copied, so the run without them does not take the name
        // first.
        if (const char* keep = std::getenv("KOVA_CHART_PRINT_PDF"); keep && margin)
            QFile::copy(pdf, QString::fromLocal8Bit(keep));
        EXPECT_EQ(words.pages, 1);
        EXPECT_TRUE(words.text.contains("Sales")) << words.text.toStdString();
        // An A4 page is about 595 points wide, so this fails if the page size could not be read,
        // before the width is used below.
        ASSERT_GT(words.width, 500);
        if (margin) {
            EXPECT_GE(words.left, MARGIN_POINTS);
            EXPECT_GE(words.top, MARGIN_POINTS);
            // On A4 this puts the right limit at about 595 - 85 = 510 points.
            EXPECT_LE(words.right, words.width - MARGIN_POINTS);
            EXPECT_LE(words.bottom, words.height - MARGIN_POINTS);
        } else {
            EXPECT_LT(words.left, MARGIN_POINTS);
        }
    }
    // The preferences are global, so the saved copy goes back for the tests that follow.
    Prefs.values = kept;
    printer.setOutputFileName(QString());
}

TEST_F(ChartClasses, DrawOnFormAndOverChart) {
    std::vector<uint8_t> circle = EncodeArray(nested({text("circle"), ArrayValue::Ints({50, 50, 10})}));
    ASSERT_EQ(form->SetProperty(member_id("draw"), circle.data()), 0);
    // The drawing is asked for as SVG by another draw command, after the circle, and its text
    // comes back as a pending result.
    std::vector<uint8_t> getsvg = EncodeArray(text("getsvg"));
    ASSERT_EQ(form->SetProperty(member_id("draw"), getsvg.data()), 0);
    EXPECT_NE(chars_of(pending(*form)).find("<circle"), std::string::npos);
    std::vector<uint8_t> bad = EncodeArray(nested({text("circle"), text("x")}));
    EXPECT_NE(form->SetProperty(member_id("draw"), bad.data()), 0);
    // Commands drawn on a chart are replayed over every chart drawing.
    ASSERT_EQ(chart->SetProperty(member_id("draw"), circle.data()), 0);
    EXPECT_NE(chars_of(get(*chart, "svg")).find("<circle"), std::string::npos);
    // Nothing here sets this member, so 1 is what a form has without being told.
    EXPECT_EQ(get(*form, "autodraw").numbers, std::vector<int32_t>{1});
}

TEST_F(ChartClasses, DrawingInChartCoordinates) {
    QwiSeries* s = AddSeries("S");
    ASSERT_EQ(set(*s, "values", ArrayValue::Ints({2, 4, 3})), 0);
    chart->control->grab();  // one drawing pass fixes the scales
    MChart* c = chart->Chart();
    // A black box two tenths wide and half a unit high at x 1.5, y 3.
    auto draw = [&](ArrayValue v) {
        std::vector<uint8_t> r = EncodeArray(v);
        return chart->SetProperty(member_id("draw"), r.data());
    };
    // Builds one draw command: a nested value with the word first and then each number as an item
    // of its own.
    auto command = [](const char* word, std::vector<double> numbers) {
        std::vector<ArrayValue> items{text(word)};
        for (double d : numbers) items.push_back(ArrayValue::Float(d));
        return nested(std::move(items));
    };
    // Put first in a list, this makes the commands after it use chart coordinates.
    ArrayValue in_chart = command("scale", {7});
    ASSERT_EQ(draw(nested({in_chart, command("brush", {1, 0}), command("rect", {3, 1.5, 0.5, 0.2})})), 0);
    QImage picture = chart->control->grab().toImage();
    // The rectangle is given as y, x, height, width and reaches down from y 3. Adding half its
    // width and half its height samples the middle, x 1.6 and y 2.75, well away from its edges.
    int x = c->XToPixel(1.5) + c->XLengthToPixels(0.1), y = c->YToPixel(3) + c->YLengthToPixels(0.25);
    ASSERT_TRUE(picture.rect().contains(x, y));
    EXPECT_EQ(picture.pixelColor(x, y), QColor(Qt::black));
    EXPECT_NE(c->XToPixel(1.5), int(1.5));  // not the pixel mapping

    // Text is measured in the chart's units too; 'default' leaves them.
    ASSERT_EQ(draw(nested({in_chart, nested({text("textsize"), text("Kova")})})), 0);
    std::vector<double> in_units = pending(*chart).floats;
    // The chart coordinates last beyond the command that chose them, so without this the second
    // measurement would come in the same units as the first.
    ASSERT_EQ(draw(text("default")), 0);
    ASSERT_EQ(draw(nested({text("textsize"), text("Kova")})), 0);
    std::vector<double> in_pixels = pending(*chart).floats;
    ASSERT_EQ(in_units.size(), 2u);
    ASSERT_EQ(in_pixels.size(), 2u);
    // A text size is height before width, so the first number is converted along the y axis and
    // the second along the x axis.
    EXPECT_DOUBLE_EQ(in_units[0], c->PixelsToYLength(int(in_pixels[0])));
    EXPECT_DOUBLE_EQ(in_units[1], c->PixelsToXLength(int(in_pixels[1])));
    // Chart coordinates belong to charts alone.
    EXPECT_EQ(form->SetProperty(member_id("draw"), EncodeArray(in_chart).data()), DOMAIN);
}

}  // namespace
