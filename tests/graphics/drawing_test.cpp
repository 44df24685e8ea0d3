// The drawing layer: the SVG canvas's exact texts, drawing lists (words,
// errors, groups, state), pixels painted offscreen, and the exports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/app/unicode_text.h"
#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/graphics/draw_widget.h"
#include "frontend/graphics/svg_canvas.h"

using namespace kovawin;
using V = ArrayValue;

namespace {

// Builds the one QApplication on first call and hands the same object back afterwards. Tests call
// it before they touch fonts, widgets or the clipboard, which need a living application.
// QApplication keeps references to argc and argv for its whole life, so they are static here, and
// the object is deliberately not deleted.
QApplication& application() {
    static int argc = 1;
    static char name[] = "kova_graphics_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform variable has to be set before this constructor, which reads it. The last
    // argument of setenv is 0, so a platform already chosen in the environment wins over
    // offscreen.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Maps a string byte by byte through AnsiToApl into the character set the drawing commands use.
// The loop variable is unsigned char, so bytes above 127 reach the table as 128 to 255 and not as
// negative numbers.
std::string apl(const std::string& ansi) {
    std::string out;
    for (unsigned char c : ansi) out += char(AnsiToApl(c));
    return out;
}

// Words and strings go through apl() here, so a test that builds a bare word with V::Chars has to
// call apl() itself.
V text(const std::string& ansi) { return V::Chars(apl(ansi)); }

// Whole numbers become integer scalars and others floating ones: 10 gives an Int, 0.5 a Float. The
// value must fit int32_t, because converting a larger double is undefined.
V num(double d) { return d == int32_t(d) ? V::Int(int32_t(d)) : V::Float(d); }

// A command: a word and numeric scalars.
V cmd(const std::string& word, std::vector<double> numbers = {}) {
    std::vector<V> items{text(word)};
    for (double d : numbers) items.push_back(num(d));
    return V::Nested(std::move(items));
}

// Like cmd(), for arguments that are arrays, texts or matrices. args is taken by value, so putting
// the word in front changes this function's own copy and not the caller's.
V cmd_items(const std::string& word, std::vector<V> args) {
    args.insert(args.begin(), text(word));
    return V::Nested(std::move(args));
}

// Gives the encoded bytes that QwiDraw::Execute and DrawWidget::Draw take, so the tests pass
// through the same array encoding that TakeResult hands back.
std::vector<uint8_t> rec(const V& v) { return EncodeArray(v); }

// Stands in for the window that owns a drawing. It is 200 wide and 100 high, so a mix-up of rows
// and columns shows in the results. Tests change its fields directly to alter the size or to
// switch autodraw off, and count repaints through it.
struct TestOwner : DrawOwner {
    QSize size{200, 100};
    bool autodraw = true;
    int repaints = 0;
    int class_id = DRAW_OWNER_WINDOW;
    QSize ClientSize() const override { return size; }
    bool AutoDraw() const override { return autodraw; }
    void Repaint() override { ++repaints; }
    int ClassId() const override { return class_id; }
};

// The order of the members matters: draw is built from owner and the address of canvas, so both
// must be declared before it. They are then also destroyed after it.
struct Drawing {
    TestOwner owner;
    MPainterCanvas canvas;  // no painter: measures only
    QwiDraw draw{owner, &canvas};
    // Returns the code of Execute, which is 0 on success. Words that answer with a value leave it
    // for draw.TakeResult().
    int run(const V& v) { return draw.Execute(rec(v)); }
    // The elements the kept list writes.
    std::string elements() {
        MSVGCanvas svg;
        draw.ReplayOntoSvg(svg);
        return svg.Text();
    }
};

// Each drawing list and the SVG elements its replay writes.
struct SvgCase {
    const char* name;
    std::vector<V> commands;
    const char* elements;
};

// The parameter is an index into svg_cases() and not a case itself, so the table must stay
// reachable by position.
class SvgElements : public ::testing::TestWithParam<int> {};

// Commands give the row first and SVG gives x first: rect 10 10 20 30 becomes x=10, y=10,
// width=30, height=20. Ellipse 10 20 20 40 is a box, so its centre is cx=20+40/2=40 and
// cy=10+20/2=20. Fractions are cut off: a height of 1.5 is written as 1 and a width of 2.5 as 2. A
// scale of 100 by 100 on the 200 by 100 owner doubles x values and leaves y values as they are.
const std::vector<SvgCase>& svg_cases() {
    // A function-local static is built on first use, which happens when the test instances are
    // registered, before a test body has called application(). The cases must therefore not need a
    // QApplication to be built.
    static const std::vector<SvgCase> cases = {
        {"circle", {cmd("circle", {50, 50, 10})},
         "<circle stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"50\" cy=\"50\" r=\"10\"/>\n"},
        {"word in capitals", {cmd("CIRCLE", {50, 50, 10})},
         "<circle stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"50\" cy=\"50\" r=\"10\"/>\n"},
        {"ellipse half as high", {cmd("circle", {50, 50, 10, 0.5})},
         "<ellipse stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"50\" cy=\"50\" rx=\"10\" ry=\"5\"/>\n"},
        {"ellipse half as wide", {cmd("circle", {50, 50, 10, -0.5})},
         "<ellipse stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"50\" cy=\"50\" rx=\"5\" ry=\"10\"/>\n"},
        {"red pen, clear brush", {cmd("pen", {1, 255}), cmd("brush", {0}), cmd("rect", {10, 10, 20, 30})},
         "<rect stroke=\"#ff0000\" stroke-width=\"1\" fill=\"none\" x=\"10\" y=\"10\" width=\"30\" height=\"20\"/>\n"},
        {"dash with width 2 is solid red", {cmd("pen", {3, 255, 2}),
                                           cmd_items("line", {V::IntMatrix(2, 2, {0, 0, 10, 20})})},
         "<line stroke=\"#ff0000\" stroke-width=\"2\" fill=\"#ffffff\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"10\"/>\n"},
        {"blue brush as red green blue", {cmd_items("brush", {num(1), V::Ints({0, 0, 255})}), cmd("rect", {10, 10, 20, 30, 4, 6})},
         "<rect stroke=\"#000000\" stroke-width=\"1\" fill=\"#0000ff\" x=\"10\" y=\"10\" width=\"30\" height=\"20\" rx=\"6\" ry=\"4\"/>\n"},
        {"clear pen", {cmd("pen", {0}), cmd("ellipse", {10, 20, 20, 40})},
         "<ellipse stroke=\"none\" fill=\"#ffffff\" cx=\"40\" cy=\"20\" rx=\"20\" ry=\"10\"/>\n"},
        // The end ray at 90 degrees lands just left of the centre (pi as 3.141592654).
        {"pie, style 7", {cmd("circle", {50, 50, 10, 1, 0, 90, 7})},
         "<path stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" d=\"M 60,50 A10,10 0 0,0 49,40 L 50,50 z\"/>\n"},
        {"chord, style 3", {cmd("chord", {50, 50, 10, 1, 0, 180, 3})},
         "<path stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" d=\"M 60,50 A10,10 0 1,0 40,50 z\"/>\n"},
        {"sector style 1: fill, then its arc", {cmd("circle", {50, 50, 10, 1, 0, 90, 1})},
         "<path stroke=\"none\" fill=\"#ffffff\" d=\"M 60,50 A10,10 0 0,0 49,40 L 50,50 z\"/>\n"
         "<path stroke=\"#000000\" stroke-width=\"1\" fill=\"none\" d=\"M 60,50 A10,10 0 0,0 49,40\"/>\n"},
        {"seg ends at a two-column matrix",
         {cmd_items("seg", {V::IntMatrix(1, 4, {0, 0, 5, 5}), V::IntMatrix(1, 2, {1, 1}), V::IntMatrix(1, 4, {9, 9, 8, 8})})},
         "<line stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/>\n"},
        {"one-row line and two-row poly draw nothing",
         {cmd_items("line", {V::IntMatrix(1, 2, {1, 1})}), cmd_items("poly", {V::IntMatrix(2, 2, {1, 1, 2, 2})})}, ""},
        {"scale window maps 100 by 100 units", {cmd("scale", {100, 100}), cmd("rect", {10, 10, 50, 50})},
         "<rect stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" x=\"20\" y=\"10\" width=\"100\" height=\"50\"/>\n"},
        {"matrix form, floating", {cmd_items("rect", {V::FloatMatrix(2, 4, {0, 0, 1.5, 2.5, 5, 5, 1, 1})})},
         "<rect stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" x=\"0\" y=\"0\" width=\"2\" height=\"1\"/>\n"
         "<rect stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" x=\"5\" y=\"5\" width=\"1\" height=\"1\"/>\n"},
        {"state after default", {cmd("pen", {1, 255}), V::Chars(apl("default")), cmd("circle", {5, 5, 2})},
         "<circle stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"5\" cy=\"5\" r=\"2\"/>\n"},
    };
    return cases;
}

// Each command must succeed by itself, so a rejected command is reported as such and not as a
// difference in the final text.
TEST_P(SvgElements, ReplayWritesTheElements) {
    application();
    const SvgCase& c = svg_cases()[size_t(GetParam())];
    Drawing d;
    for (const V& v : c.commands) ASSERT_EQ(d.run(v), 0) << c.name;
    EXPECT_EQ(d.elements(), c.elements) << c.name;
}

// The range follows the size of the table, so a case added to svg_cases() is run without a change
// here.
INSTANTIATE_TEST_SUITE_P(Table, SvgElements, ::testing::Range(0, int(svg_cases().size())));

// Each malformed command and its error; none is kept.
struct ErrorCase {
    const char* name;
    V command;
    int error;
};

// The same mistake is tried in several forms where the forms differ: five circle values come as
// scalars, as one vector and as a one-row matrix, and all three must give 20.
TEST(DrawErrors, MalformedCommandsGiveClearErrors) {
    application();
    std::vector<ErrorCase> cases = {
        {"unknown word", cmd("blob", {1}), 12},
        {"empty word", V::Nested({V::Chars("")}), 12},
        {"31-character word", cmd(std::string(31, 'a'), {1}), 20},
        {"five circle values", cmd("circle", {1, 2, 3, 4, 5}), 20},
        {"five circle values, item form", cmd_items("circle", {V::Ints({1, 2, 3, 4, 5})}), 20},
        {"five circle values, matrix form", cmd_items("circle", {V::IntMatrix(1, 5, {1, 2, 3, 4, 5})}), 20},
        {"circle style 8", cmd("circle", {1, 2, 3, 1, 0, 90, 8}), 12},
        {"characters for numbers", cmd_items("circle", {text("a"), num(1), num(2)}), 12},
        {"rank 3 argument", cmd_items("rect", {[] { V v = V::Ints({1, 2, 3, 4, 5, 6, 7, 8}); v.shape = {2, 2, 2}; return v; }()}), 16},
        {"rect of three values", cmd("rect", {1, 2, 3}), 20},
        {"pen style 8", cmd("pen", {8}), 24},
        {"pen colour out of range", cmd("pen", {1, 256, 0, 0}), 12},
        {"brush style 8", cmd("brush", {8}), 24},
        {"mode 2", cmd("mode", {2}), 12},
        {"scale zero extent", cmd("scale", {10, 20, 0, 100}), 12},
        {"scale first value not 0", cmd("scale", {1, 0, 0, 100, 100}), 12},
        {"scale 7 on a window", cmd("scale", {7}), 12},
        {"seg of three columns", cmd_items("seg", {V::IntMatrix(1, 3, {1, 2, 3})}), 20},
        {"line of three columns", cmd_items("line", {V::IntMatrix(2, 3, {1, 2, 3, 4, 5, 6})}), 20},
        {"line of characters", cmd_items("line", {V::CharMatrix(1, 2, "ab")}), 12},
        {"point", cmd("point", {1, 1}), 24},
        {"clip", cmd("clip", {1, 1}), 24},
        {"window", cmd("window", {1, 1}), 24},
        {"text without position", cmd_items("text", {text("hi")}), 20},
        {"text of numbers", cmd_items("text", {V::Ints({1, 2}), num(0), num(0)}), 12},
        {"single word in a vector", V::Nested({text("clear")}), 12},
        {"clear then a circle", V::Nested({text("clear"), cmd("circle", {1, 1, 1})}), 12},
        {"a number", V::Int(5), 12},
        {"ellipse alone", cmd("ellipse"), 20},
        {"rect alone", cmd("rect"), 20},
        {"circle alone", cmd("circle"), 20},
        {"a matrix of commands", [] { V v = V::Nested({cmd("circle", {1, 1, 1}), cmd("circle", {1, 1, 1})}); v.shape = {1, 2}; return v; }(), 16},
        {"missing image file", cmd_items("bitmap", {text("/nonexistent/x.bmp"), num(0), num(0)}), 88},
        {"group with a negative id", cmd("disablegroup", {-1}), 12},
        {"font size of two numbers", cmd_items("font", {text("Arial"), V::Ints({1, 2})}), 20},
        {"colour of eight items", cmd("colour", {1, 2, 3, 4, 5, 6, 7}), 20},
    };
    for (const ErrorCase& c : cases) {
        // A new Drawing for each case keeps one command from affecting the next, and lets the
        // empty list below show that the failing command itself was not kept.
        Drawing d;
        EXPECT_EQ(d.run(c.command), c.error) << c.name;
        EXPECT_TRUE(d.draw.Entries().empty()) << c.name;
    }
}

// Commands in a vector run one after another and what ran before a failure stays. Here the first
// circle is kept, the rect with two values gives 20, and the second circle is not reached.
TEST(DrawList, AVectorStopsAtItsFirstFailure) {
    application();
    Drawing d;
    V three = V::Nested({cmd("circle", {10, 10, 5}), cmd("rect", {1, 2}), cmd("circle", {20, 20, 5})});
    EXPECT_EQ(d.run(three), 20);
    ASSERT_EQ(d.draw.Entries().size(), 1u);
    EXPECT_EQ(d.elements(), "<circle stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"10\" cy=\"10\" r=\"5\"/>\n");
    // A circle followed by 'clear' is a vector of two commands.
    Drawing e;
    // A vector that starts with a nested item is read as a list of commands. Turned round, with
    // 'clear' first, it is read as one command with a circle for its argument, which the error
    // table expects to give 12. The count of 2 shows that 'clear' is kept as an entry and does not
    // empty the list.
    EXPECT_EQ(e.run(V::Nested({cmd("circle", {1, 1, 1}), text("clear")})), 0);
    EXPECT_EQ(e.draw.Entries().size(), 2u);
}

// With autodraw off a valid command still returns 0, so the return code alone does not tell
// whether it was kept.
TEST(DrawList, AutodrawOffKeepsNothing) {
    application();
    Drawing d;
    d.owner.autodraw = false;
    EXPECT_EQ(d.run(cmd("circle", {10, 10, 5})), 0);
    EXPECT_TRUE(d.draw.Entries().empty());
}

// Disabling a group hides its entries at replay without removing them, while deleting a group
// removes them from the list. The test goes through both on one Drawing, so its later steps depend
// on the earlier ones.
TEST(DrawList, GroupsDisabledEnabledAndDeleted) {
    application();
    Drawing d;
    // The group is disabled before anything belongs to it, and the setting must hold for entries
    // added afterwards.
    ASSERT_EQ(d.run(cmd("disablegroup", {3})), 0);
    ASSERT_EQ(d.run(cmd("group", {3})), 0);
    ASSERT_EQ(d.run(cmd("circle", {10, 10, 5})), 0);
    EXPECT_EQ(d.draw.Entries().size(), 2u);
    // The circle is in the list, as its return after 'enablegroup' shows, but the replay writes
    // nothing for it.
    EXPECT_EQ(d.elements(), "");
    // The count is taken just before 'enablegroup', so the rise checked afterwards comes from that
    // word and not from the drawing commands before it.
    int repaints = d.owner.repaints;
    ASSERT_EQ(d.run(cmd("enablegroup", {3})), 0);
    EXPECT_GT(d.owner.repaints, repaints);
    EXPECT_NE(d.elements().find("<circle"), std::string::npos);

    // Two groups get a rect each, and group 0 a circle. One 'deletegroup' with the vector 2 5 must
    // then remove both rects and leave the entries of groups 3 and 0.
    ASSERT_EQ(d.run(cmd("group", {2})), 0);
    ASSERT_EQ(d.run(cmd("rect", {1, 1, 2, 2})), 0);
    ASSERT_EQ(d.run(cmd("group", {5})), 0);
    ASSERT_EQ(d.run(cmd("rect", {3, 3, 2, 2})), 0);
    ASSERT_EQ(d.run(cmd("group", {0})), 0);
    ASSERT_EQ(d.run(cmd("circle", {40, 40, 5})), 0);
    ASSERT_EQ(d.run(cmd_items("deletegroup", {V::Ints({2, 5})})), 0);
    for (const RetainedCommand& e : d.draw.Entries()) EXPECT_TRUE(e.group == 3 || e.group == 0);
    EXPECT_EQ(d.elements().find("<rect"), std::string::npos);
}

// The answer of 'state' is itself a valid argument for Execute: fed back after a reset it must
// give the same SVG text and the same disabled groups.
TEST(DrawList, StateFedBackAfterResetRebuildsTheList) {
    application();
    Drawing d;
    ASSERT_EQ(d.run(V::Chars(apl("state"))), 0);
    // The temporary result vector lives until the end of this statement, long enough for
    // DecodeArray to read its bytes. An empty list must answer with a nested vector of length 0.
    V empty = DecodeArray(d.draw.TakeResult().data());
    EXPECT_EQ(empty.type, RECORD_NESTED);
    EXPECT_EQ(empty.shape, std::vector<uint32_t>{0});

    ASSERT_EQ(d.run(cmd("pen", {1, 255, 3})), 0);
    ASSERT_EQ(d.run(V::Chars(apl("clear"))), 0);
    ASSERT_EQ(d.run(cmd("circle", {50, 50, 10})), 0);
    ASSERT_EQ(d.run(cmd("disablegroup", {7})), 0);
    std::string before = d.elements();
    ASSERT_EQ(d.run(V::Chars(apl("state"))), 0);
    // The bytes are held in a variable because they are used twice: decoded here for inspection
    // and given to Execute again further down.
    std::vector<uint8_t> state = d.draw.TakeResult();
    V value = DecodeArray(state.data());
    // Four commands were sent and four items come back: the pen, 'clear', the circle and the
    // disabled group.
    ASSERT_EQ(value.items.size(), 4u);
    EXPECT_EQ(value.items[1].shape, std::vector<uint32_t>{});  // the single word, enclosed
    // The word was sent in lower case and comes back in its listed spelling, so a caller comparing
    // state words must not expect its own capitals.
    EXPECT_EQ(value.items[3].items[0].chars, apl("DisableGroup"));

    // Words are matched without regard to case, and a reset clears the set of disabled groups as
    // well as the entries.
    ASSERT_EQ(d.run(V::Chars(apl("RESET"))), 0);
    EXPECT_TRUE(d.draw.Entries().empty());
    EXPECT_FALSE(d.draw.IsGroupDisabled(7));
    // The bytes go in directly, without rec(), because they are already encoded.
    EXPECT_EQ(d.draw.Execute(state), 0);
    EXPECT_EQ(d.elements(), before);
    EXPECT_TRUE(d.draw.IsGroupDisabled(7));
}

TEST(SvgCanvas, ExactTextsOfThePart) {
    application();
    MSVGCanvas svg;
    svg.brush.colour = 0xFFFFFF;
    // The arguments are box corners, left, top, right, bottom. The box from 10,20 to 30,40 has its
    // centre at 20,30 and equal radii of 10, so a circle element is written and not an ellipse.
    svg.Ellipse(10, 20, 30, 40);
    EXPECT_EQ(svg.Text(), "<circle stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" cx=\"20\" cy=\"30\" r=\"10\"/>\n");
    // A colour number holds red in its lowest byte and blue in its third: 255 is red, and
    // 16711680, which is 255 × 65536, is blue. The SVG text has them the other way round, red
    // first.
    EXPECT_EQ(MSVGCanvas::ColourText(255), "#ff0000");
    EXPECT_EQ(MSVGCanvas::ColourText(16711680), "#0000ff");
    svg.Clear();
    // The corners are given in reverse, and the canvas must order them: 30,40 to 10,20 becomes
    // x=10, y=20 with width and height 20, not negative sizes. The expected text also shows that
    // Clear dropped the circle.
    svg.Rectangle(30, 40, 10, 20);
    EXPECT_EQ(svg.Text(), "<rect stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\" x=\"10\" y=\"20\" width=\"20\" height=\"20\"/>\n");

    // A canvas with nothing drawn must still give a complete document, with the layer group opened
    // and closed. The two arguments are width and height in that order.
    MSVGCanvas empty;
    EXPECT_EQ(empty.GetSvgText(200, 100),
              "<svg\n"
              "    xmlns:svg=\"http://www.w3.org/2000/svg\"\n"
              "    xmlns=\"http://www.w3.org/2000/svg\"\n"
              "    version=\"1.0\"\n"
              "    width=\"200\"\n"
              "    height=\"100\"\n"
              "    id=\"svg2\">\n"
              "    <defs\n"
              "        id=\"defs4\" />\n"
              "    <g id=\"layer1\">\n"
              "    </g>\n"
              "</svg>\n");
}

// Twenty-five points go ten to a line; the element's end still closes its
// level, and points past a thousand characters are all written.
TEST(SvgCanvas, PolygonLinesAndIndentation) {
    application();
    MSVGCanvas svg;
    std::vector<QPoint> points;
    for (int i = 0; i < 25; ++i) points.emplace_back(i, i + 1);
    // The second argument is the index of the last point and not the count: 24 for 25 points, and
    // 299 for the 300 points below. Passing the count would read past the end of the vector.
    svg.Polygon(points.data(), 24);
    svg.Rectangle(0, 0, 1, 1);
    std::string doc = svg.GetSvgText(10, 10);
    // Point i is (i, i+1), so the tenth point is 9,10, and the line must break directly after it.
    EXPECT_NE(doc.find("points=\"0,1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\n        <rect "), std::string::npos) << doc;  // as deep as the polygon
    EXPECT_NE(doc.find("\n    </g>\n</svg>\n"), std::string::npos) << doc;

    MSVGCanvas big;
    std::vector<QPoint> many;
    // Each point takes nine characters, such as 1000,2000, so 300 points come to well over a
    // thousand. Finding the last one, 1299,2299, followed by the closing mark shows that nothing
    // was cut.
    for (int i = 0; i < 300; ++i) many.emplace_back(1000 + i, 2000 + i);
    big.Polygon(many.data(), 299);
    EXPECT_NE(big.Text().find("1299,2299\"/>"), std::string::npos);
}

// The font's angle is in tenths of a degree, counter-clockwise, so 900 becomes rotate(-90.0) in
// SVG, where positive angles turn clockwise. The value 3 gives both bold and italic, and the size
// 12 is written as 9.
TEST(SvgCanvas, RotatedTextAndEscaping) {
    application();
    Drawing d;
    ASSERT_EQ(d.run(cmd_items("font", {text("Kova Mac"), num(12), num(3), text("d"), num(900)})), 0);
    ASSERT_EQ(d.run(cmd_items("text", {text("a<b & \"c\">"), num(10), num(20)})), 0);
    std::string e = d.elements();
    // The text is placed at row 10, column 20, so the translation starts with 20. The check stops
    // at the comma and leaves the vertical offset open.
    EXPECT_EQ(e.find("<g transform =\"translate(20,"), 0u) << e;
    EXPECT_NE(e.find("rotate(-90.0)\">\n<text font-family=\"Kova Upright\" font-size=\"9\" fill=\"#000000\" "
                     "font-weight=\"bold\" font-style=\"italic\">\na&lt;b &amp; &quot;c&quot;&gt;\n</text>\n</g>\n"),
              std::string::npos)
        << e;
}

// The document parses as XML and renders; a 600-character text is written
// in pieces of 510 and 90; 'getsvg' separates lines with carriage returns.
TEST(DrawExport, SvgParsesRendersAndHasCarriageReturns) {
    application();
    Drawing d;
    d.run(cmd_items("brush", {num(1), V::Ints({0, 255, 0})}));
    d.run(cmd("rect", {10, 10, 40, 60}));
    d.run(cmd("pen", {1, 255, 3}));
    d.run(cmd("circle", {50, 120, 30, 1, 0, 270, 1, 30}));
    std::vector<double> zigzag;
    // Points alternate between rows 60 and 90 while the column grows by 5, from 60,0 to 90,195.
    // The line stays below the green rect, which ends at row 50, so it cannot disturb the pixel
    // checked later.
    for (int i = 0; i < 40; ++i) zigzag.insert(zigzag.end(), {double(60 + (i % 2) * 30), double(5 * i)});
    d.run(cmd_items("poly", {V::FloatMatrix(40, 2, zigzag)}));
    d.run(cmd_items("text", {text(std::string(600, 'x')), num(80), num(0)}));
    std::string doc = d.draw.SvgDocument();

    QXmlStreamReader xml(QByteArray::fromStdString(doc));
    // Reading to the end makes the parser check the whole document for well-formedness while the
    // elements are counted. On an error atEnd() becomes true as well, so hasError() has to be
    // asked after the loop.
    int elements = 0, texts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            ++elements;
            if (xml.name() == QStringLiteral("text")) texts++;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << doc;
    // The 600-character text must appear as two text elements, of 510 and 600 - 510 = 90
    // characters.
    EXPECT_EQ(texts, 2);
    EXPECT_NE(doc.find(std::string(510, 'x') + "\n"), std::string::npos);
    EXPECT_NE(doc.find(" " + std::string(90, 'x') + "\n"), std::string::npos);

    QSvgRenderer renderer(QByteArray::fromStdString(doc));
    ASSERT_TRUE(renderer.isValid());
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting is ended before the image is read or saved, so that the pixels are complete.
    painter.end();
    // The rect covers columns 10 to 70 and rows 10 to 50, so 30,30 lies well inside it and clear
    // of the other shapes.
    EXPECT_EQ(image.pixelColor(30, 30), QColor(0, 255, 0));
    image.save(QStringLiteral(TEST_OUTPUT_FOLDER "/drawing_svg_rendered.png"));

    ASSERT_EQ(d.run(V::Chars(apl("getsvg"))), 0);
    V result = DecodeArray(d.draw.TakeResult().data());
    // The result is in the mapped character set, so the line ends looked for are mapped with
    // AnsiToApl too. A search for a plain '\n' would test the wrong byte.
    EXPECT_EQ(result.chars.find(char(AnsiToApl('\n'))), std::string::npos);
    EXPECT_NE(result.chars.find(char(AnsiToApl('\r'))), std::string::npos);
}

// A rotated sector is a polygon of 37 arc points, the end point and the
// centre.
TEST(DrawPrimitives, RotatedSectorPointCount) {
    application();
    Drawing d;
    ASSERT_EQ(d.run(cmd("circle", {50, 50, 10, 1, 0, 270, 7, 30})), 0);
    std::string e = d.elements();
    // rfind with position 0 matches at the start of the text alone, so this checks that the output
    // begins with a polygon and not with a path.
    ASSERT_EQ(e.rfind("<polygon ", 0), 0u) << e;
    size_t commas = 0;
    // Each point is written as x,y with a single comma, and the other attributes have none, so
    // commas count points: 37 + 1 + 1 = 39.
    for (char c : e) commas += c == ',';
    EXPECT_EQ(commas, 39u) << e;
    // A span over a full turn draws without overflow.
    EXPECT_EQ(d.run(cmd("circle", {50, 50, 10, 1, 0, 3600, 7, 30})), 0);
}

// One text answers with a pair of numbers, several texts with one pair per text, and no text with
// an empty vector. The word is a question, so it leaves no entry in the list.
TEST(DrawPrimitives, TextSizeAnswers) {
    application();
    Drawing d;
    ASSERT_EQ(d.run(cmd_items("textsize", {text("A")})), 0);
    V one = DecodeArray(d.draw.TakeResult().data());
    ASSERT_EQ(one.floats.size(), 2u);
    EXPECT_GT(one.floats[0], 0);
    ASSERT_EQ(d.run(cmd_items("textsize", {text("A"), text("BB")})), 0);
    V two = DecodeArray(d.draw.TakeResult().data());
    ASSERT_EQ(two.items.size(), 2u);
    // The second number of a pair is the width: 'BB' must be wider than 'A', whatever the font.
    EXPECT_GT(two.items[1].floats[1], two.items[0].floats[1]);
    ASSERT_EQ(d.run(cmd("textsize")), 0);
    EXPECT_EQ(DecodeArray(d.draw.TakeResult().data()).shape, std::vector<uint32_t>{0});
    EXPECT_TRUE(d.draw.Entries().empty());
}

TEST(DrawExport, GetBitmapIsRowsByColumns) {
    application();
    Drawing d;
    ASSERT_EQ(d.run(cmd_items("brush", {num(1), V::Ints({255, 0, 0})})), 0);
    ASSERT_EQ(d.run(cmd("rect", {0, 0, 10, 10})), 0);
    // A colour number given in a matrix image comes back as it went.
    ASSERT_EQ(d.run(cmd_items("bitmap", {V::IntMatrix(1, 1, {0x123456}), num(60), num(60)})), 0);
    ASSERT_EQ(d.run(V::Chars(apl("getbitmap"))), 0);
    V m = DecodeArray(d.draw.TakeResult().data());
    // The shape is 100 rows by 200 columns, the owner's height before its width. The pixel at row
    // r, column c is therefore numbers[r * 200 + c].
    EXPECT_EQ(m.shape, (std::vector<uint32_t>{100, 200}));
    // Colour numbers: red + 256 × green + 65536 × blue.
    EXPECT_EQ(m.numbers[5 * 200 + 5], 0x0000FF);
    EXPECT_EQ(m.numbers[60 * 200 + 60], 0x123456);
    // Row 50, column 150 is touched by neither the rect nor the image, so it shows the white
    // background.
    EXPECT_EQ(m.numbers[50 * 200 + 150], 0xFFFFFF);
}

// A font with an angle turns screen text; a later font without one turns
// it back, while the SVG output keeps the last angle given.  The ink's
// bounding box is taller than wide for turned text, whatever the font.
TEST(DrawPixels, ScreenTextTurnsWithItsFontAlone) {
    application();
    const V turned = cmd_items("font", {text("Arial"), num(20), num(0), text("d"), num(900)});
    const V plain = cmd_items("font", {text("Arial"), num(20)});
    const struct {
        const char* name;
        std::vector<V> fonts;
        // The two expectations are separate because screen and SVG differ in one case: after
        // turned then plain, the screen text is level again while the SVG text is still rotated.
        bool tall;
        bool svgTurned;
    } cases[] = {
        {"plain", {plain}, false, false},
        {"turned", {turned}, true, true},
        {"turned then plain", {turned, plain}, false, true},
        {"plain then turned", {plain, turned}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        // A square area with the text starting at its middle leaves 150 pixels of room whether the
        // text runs to the right or upwards.
        d.owner.size = QSize(300, 300);
        for (const V& font : c.fonts) ASSERT_EQ(d.run(font), 0);
        ASSERT_EQ(d.run(cmd_items("text", {text("WWWWWW"), num(150), num(150)})), 0);
        ASSERT_EQ(d.run(V::Chars(apl("getbitmap"))), 0);
        V m = DecodeArray(d.draw.TakeResult().data());
        ASSERT_EQ(m.shape, (std::vector<uint32_t>{300, 300}));
        // The box starts inside out, so the first pixel that is not white sets all four sides. If
        // none is found, bottom stays -1, which the check for ink relies on.
        int top = 300, bottom = -1, left = 300, right = -1;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (m.numbers[size_t(y) * 300 + size_t(x)] != 0xFFFFFF) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(bottom, 0) << "no ink";
        // The box is compared with itself and not with fixed sizes, so the result does not depend
        // on which font the machine substitutes for Arial.
        EXPECT_EQ(bottom - top > right - left, c.tall) << top << " " << bottom << " " << left << " " << right;
        EXPECT_EQ(d.elements().find("rotate(-90.0)") != std::string::npos, c.svgTurned) << d.elements();
    }
}

// The record types of an enhanced metafile, in order; empty when its
// records do not chain to its end.
std::vector<uint32_t> emf_records(const QByteArray& emf) {
    std::vector<uint32_t> types;
    const auto* p = reinterpret_cast<const uint8_t*>(emf.constData());
    size_t at = 0, n = size_t(emf.size());
    // Each record starts with a 4-byte type and a 4-byte size, both little-endian, so at least 8
    // bytes must remain before they are read.
    while (at + 8 <= n) {
        uint32_t type = load_le32(p + at), size = load_le32(p + at + 4);
        // The size counts the whole record with its 8-byte head. A smaller one could keep the loop
        // from advancing, and one past the end would step outside the data.
        if (size < 8 || at + size > n) return {};
        types.push_back(type);
        at += size;
    }
    // One to seven bytes left over end the loop with at short of n, and that also counts as a
    // broken chain.
    return at == n ? types : std::vector<uint32_t>{};
}

// 'copy' puts a metafile on the clipboard whose records are the drawing's.
TEST(DrawExport, CopyPutsAMetafileOnTheClipboard) {
    application();
    Drawing d;
    ASSERT_EQ(d.run(cmd("circle", {50, 50, 10})), 0);
    ASSERT_EQ(d.run(cmd("rect", {10, 10, 20, 30})), 0);
    ASSERT_EQ(d.run(cmd("circle", {50, 120, 30, 1, 0, 270, 7})), 0);
    ASSERT_EQ(d.run(cmd_items("text", {text("Kova"), num(80), num(10)})), 0);
    ASSERT_EQ(d.run(V::Chars(apl("copy"))), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QByteArray emf = data->data(QStringLiteral("image/x-emf"));
    // The size is checked before the signature is read at offset 40, so a missing or short entry
    // fails here and is not read out of bounds.
    ASSERT_GT(emf.size(), 88);
    EXPECT_EQ(load_le32(reinterpret_cast<const uint8_t*>(emf.constData()) + 40), 0x464D4520u);  // " EMF"
    std::vector<uint32_t> types = emf_records(emf);
    ASSERT_FALSE(types.empty());
    constexpr uint32_t HEADER = 1, END = 14, ELLIPSE = 42, RECTANGLE = 43, BEGIN_PATH = 59, TEXT = 83;
    EXPECT_EQ(types.front(), HEADER);
    EXPECT_EQ(types.back(), END);
    for (uint32_t t : {ELLIPSE, RECTANGLE, BEGIN_PATH, TEXT})
        EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
    EXPECT_EQ(d.draw.Entries().size(), 4u);  // the drawing is unchanged
    // The clipboard must offer a plain picture beside the metafile, for programs that do not take
    // the metafile.
    EXPECT_FALSE(data->imageData().isNull());
}

// Pixels of the screen target: a widget painted offscreen and grabbed.
struct PixelCase {
    const char* name;
    std::vector<V> commands;
    QPoint at;
    QColor colour;
};

TEST(DrawPixels, WidgetShowsTheList) {
    application();
    // Some cases come in pairs, one point inside and one outside. The rect at 10,10 of 20 by 30
    // covers columns 10 to 39, so column 40 must stay white. The sector from 0 to 90 degrees fills
    // the quarter up and to the right of its centre, so 55,45 is red and 45,55 white. With a scale
    // of 10 by 10, the rect 5 5 5 5 covers columns 100 to 200 and rows 50 to 100.
    std::vector<PixelCase> cases = {
        {"green fill", {cmd_items("brush", {num(1), V::Ints({0, 255, 0})}), cmd("rect", {10, 10, 20, 30})}, {25, 20}, Qt::green},
        {"black outline", {cmd("rect", {10, 10, 20, 30})}, {10, 15}, Qt::black},
        {"right edge outside", {cmd("rect", {10, 10, 20, 30})}, {40, 15}, Qt::white},
        {"red pen line", {cmd("pen", {3, 255, 2}), cmd_items("line", {V::IntMatrix(2, 2, {50, 0, 50, 100})})}, {60, 50}, Qt::red},
        {"unfilled with brush 0", {cmd("brush", {0}), cmd("circle", {50, 50, 20})}, {50, 50}, Qt::white},
        {"filled circle", {cmd("brush", {1, 16711680}), cmd("circle", {50, 50, 20})}, {50, 50}, Qt::blue},
        {"quarter sector filled", {cmd("brush", {1, 255}), cmd("circle", {50, 50, 20, 1, 0, 90, 0})}, {55, 45}, Qt::red},
        {"other quarter empty", {cmd("brush", {1, 255}), cmd("circle", {50, 50, 20, 1, 0, 90, 0})}, {45, 55}, Qt::white},
        {"scale window", {cmd("scale", {10, 10}), cmd("brush", {1, 0}), cmd("rect", {5, 5, 5, 5})}, {150, 75}, Qt::black},
        {"Boolean bitmap", {cmd_items("bitmap", {[] { V v = V::IntMatrix(2, 2, {1, 0, 0, 0}); v.type = RECORD_BOOL; return v; }(), num(40), num(40), num(20), num(20), num(1)})}, {45, 45}, Qt::white},
        {"Boolean bitmap, dark quarter", {cmd_items("bitmap", {[] { V v = V::IntMatrix(2, 2, {1, 0, 0, 0}); v.type = RECORD_BOOL; return v; }(), num(40), num(40), num(20), num(20), num(1)})}, {55, 55}, Qt::black},
        {"opaque text on the colour's background", {cmd_items("colour", {num(255), V::Ints({255, 255, 0})}), cmd("mode", {1}), cmd_items("text", {text("    "), num(10), num(10)})}, {12, 12}, Qt::yellow},
        {"transparent text", {cmd_items("colour", {num(255), V::Ints({255, 255, 0})}), cmd_items("text", {text("    "), num(10), num(10)})}, {12, 12}, Qt::white},
        {"first of two images in one command", {cmd_items("bitmap", {V::Nested({V::IntMatrix(1, 1, {0x0000FF}), num(10), num(10), num(5), num(5), num(1)}), V::Nested({V::IntMatrix(1, 1, {0xFF0000}), num(30), num(30), num(5), num(5), num(1)})})}, {12, 12}, Qt::red},
        {"second of two images in one command", {cmd_items("bitmap", {V::Nested({V::IntMatrix(1, 1, {0x0000FF}), num(10), num(10), num(5), num(5), num(1)}), V::Nested({V::IntMatrix(1, 1, {0xFF0000}), num(30), num(30), num(5), num(5), num(1)})})}, {32, 32}, Qt::blue},
        {"clear fills with the brush", {cmd("brush", {1, 255}), V::Chars(apl("clear"))}, {150, 80}, Qt::red},
        {"xor pen mode", {cmd("brush", {1, 0xFFFFFF}), cmd("mode", {-1, 7}), cmd("rect", {10, 10, 20, 20})}, {15, 15}, Qt::black},
        {"matrix bitmap", {cmd_items("bitmap", {V::IntMatrix(2, 2, {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}), num(40), num(40)})}, {41, 41}, Qt::red},
    };
    for (const PixelCase& c : cases) {
        DrawWidget widget;
        widget.resize(200, 100);
        for (const V& v : c.commands) ASSERT_EQ(widget.Draw(rec(v)), 0) << c.name;
        // The grab paints the widget into a pixmap without showing it, and so replays the whole
        // kept list.
        QImage image = widget.grab().toImage();
        EXPECT_EQ(image.pixelColor(c.at), c.colour) << c.name;
    }
}

// An image file is loaded once: replays draw the kept picture even after
// the file is gone.
TEST(DrawPixels, ReplayDoesNotReloadTheFile) {
    application();
    std::string file = std::string(TEST_OUTPUT_FOLDER) + "/drawing_green.png";
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(file)));
    DrawWidget widget;
    widget.resize(100, 100);
    // The 4 by 4 picture is stretched to 10 by 10 from 20,20, so the pixel at 25,25, beyond its
    // natural size, must be green.
    ASSERT_EQ(widget.Draw(rec(cmd_items("bitmap", {text(file), num(20), num(20), num(10), num(10), num(1)}))), 0);
    // Without the sixth value the picture is cropped, not stretched.
    ASSERT_EQ(widget.Draw(rec(cmd_items("bitmap", {text(file), num(50), num(50), num(10), num(10)}))), 0);
    // The file is removed before the first grab, so both paintings below depend on the picture
    // held in memory. The second pass shows that painting does not use it up.
    std::remove(file.c_str());
    for (int i = 0; i < 2; ++i) {
        QImage image = widget.grab().toImage();
        EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::green));
        EXPECT_EQ(image.pixelColor(52, 52), QColor(Qt::green));
        // The cropped picture covers 50 to 53 in both directions: 52,52 is green, but 57,57 is
        // inside the requested 10 by 10 area and still white.
        EXPECT_EQ(image.pixelColor(57, 57), QColor(Qt::white));
    }
}

// The wrapper draws on both targets with one pen; without targets it
// draws nothing and measures nothing.
TEST(CanvasWrapper, BothTargetsShareThePen) {
    application();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    MPainterCanvas canvas(&painter);
    MSVGCanvas svg;
    MCanvasWrapper wrapper(&canvas, &svg);
    // Pen and brush are set on the wrapper alone. Red at width 3 in both the SVG text and the
    // image shows that they reach both targets.
    wrapper.pen.colour = 255;
    wrapper.pen.width = 3;
    wrapper.brush.style = BRUSH_CLEAR;
    wrapper.Rectangle(5, 5, 35, 35);
    painter.end();
    EXPECT_EQ(svg.Text(), "<rect stroke=\"#ff0000\" stroke-width=\"3\" fill=\"none\" x=\"5\" y=\"5\" width=\"30\" height=\"30\"/>\n");
    EXPECT_EQ(image.pixelColor(5, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    // The painter has ended but canvas still points to it, so the wrapper is detached before the
    // next drawing call. The last check makes sure the ellipse did not reach the earlier SVG
    // canvas either.
    wrapper.SetCanvases(nullptr, nullptr);
    wrapper.Ellipse(0, 0, 10, 10);
    EXPECT_EQ(wrapper.TextWidth("abc"), 0);
    EXPECT_EQ(svg.Text().find("<circle"), std::string::npos);
}

// The list keeps units and not pixels, so a resize must move the shape. At 200 by 100 the rect
// covers columns 100 to 200 and rows 50 to 100; at 400 by 200 it covers 200 to 400 and 100 to 200.
// The point 300,150 is then black, and 150,75, inside the old place, is white.
TEST(DrawPixels, ScaleWindowFollowsAResize) {
    application();
    DrawWidget widget;
    widget.resize(200, 100);
    widget.Draw(rec(cmd("scale", {10, 10})));
    widget.Draw(rec(cmd("brush", {1, 0})));
    widget.Draw(rec(cmd("rect", {5, 5, 5, 5})));
    widget.resize(400, 200);
    QImage image = widget.grab().toImage();
    EXPECT_EQ(image.pixelColor(300, 150), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(150, 75), QColor(Qt::white));
}

// A small scene painted on the widget, saved to be looked at.
TEST(DrawPixels, SceneSavedForViewing) {
    application();
    DrawWidget widget;
    widget.resize(240, 160);
    std::vector<V> scene = {
        cmd_items("brush", {num(1), V::Ints({255, 255, 0})}),
        cmd("rect", {10, 10, 60, 80, 10, 10}),
        cmd("pen", {1, 255, 3}),
        cmd_items("brush", {num(1), V::Ints({0, 128, 255})}),
        cmd("circle", {50, 160, 35, 1, 30, 300, 7}),
        cmd("pen", {3, 0}),
        cmd("chord", {120, 60, 25, 0.6, 0, 180, 3}),
        cmd_items("colour", {V::Ints({0, 0, 128})}),
        cmd_items("text", {text("Kova draws"), num(130), num(120)}),
    };
    for (const V& v : scene) ASSERT_EQ(widget.Draw(rec(v)), 0);
    QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(QStringLiteral(TEST_OUTPUT_FOLDER "/drawing_scene.png")));
    // The yellow rect spans columns 10 to 90 and rows 10 to 70, and none of the later shapes
    // reaches 40,40, so this one pixel can be checked whatever font the text uses.
    EXPECT_EQ(image.pixelColor(40, 40), QColor(255, 255, 0));
}

}  // namespace
