// The array editor's text view of character arrays: the lines a plane
// shows, and the array the typed lines make of each rank.
#include "frontend/tools/array_text_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>

#include "common/apl_chars.h"
#include "common/message_format.h"
#include "frontend/session/mrichedit.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;

namespace {

// A character array of a shape and its characters (ASCII, the same in APL
// codes; '|' stands for a carriage return).
EditArray chars(std::vector<uint32_t> shape, std::string text) {
    for (char& c : text)
        if (c == '|') c = char(APL_CARRIAGE_RETURN);
    Record r;
    auto put = [&r](uint32_t v) {
        for (int k = 0; k < 4; ++k) r.push_back(uint8_t(v >> (8 * k)));
    };
    uint64_t data = (text.size() + 3) & ~uint64_t(3);
    put(0);
    put(uint32_t(RECORD_HEADER_BYTES + 4 * shape.size() + data));
    put(uint32_t(RECORD_CHAR) | uint32_t(4 * shape.size()) << 16);
    for (uint32_t axis : shape) put(axis);
    r.insert(r.end(), text.begin(), text.end());
    r.resize(r.size() + (data - text.size()), 0);
    std::optional<EditArray> a = EditArray::FromRecord(r.data(), r.size());
    EXPECT_TRUE(a.has_value());
    return a ? *a : EditArray{};
}

std::string text_of(const EditArray& a) {
    std::string s(reinterpret_cast<const char*>(a.Data().data()), a.Count());
    for (char& c : s)
        if (c == char(APL_CARRIAGE_RETURN)) c = '|';
    return s;
}

}  // namespace

TEST(ArrayTextView, TypedTextSplitsIntoLines) {
    const std::string cr(1, char(APL_CARRIAGE_RETURN)), lf(1, char(APL_LINE_FEED));
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"abc" + lf, {"abc"}},  // a line end at the very end starts no line
        {"ab" + cr + lf + "cde" + lf + lf, {"ab", "cde", ""}},
        {"a" + cr + "b" + lf + "c", {"a", "b", "c"}},
        {lf, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitViewText(c.text), c.lines) << c.text;
}

// Each rank shown as lines, then typed lines stored back.
TEST(ArrayTextView, LinesOfEachRankGoBackIntoTheArray) {
    struct Case {
        const char* what;
        EditArray array;
        uint64_t planeStart;
        std::vector<std::string> shown;
        std::vector<std::string> typed;
        std::vector<uint32_t> shape;
        std::string data;
    } cases[] = {
        {"scalar stays a scalar for one character", chars({}, "x"), 0, {"x"}, {"y"}, {}, "y"},
        {"scalar of two characters becomes a vector", chars({}, "x"), 0, {"x"}, {"ab"}, {2}, "ab"},
        {"vector keeps its line ends as CR", chars({5}, "ab|cd"), 0, {"ab", "cd"}, {"ab", "c", "e"}, {6}, "ab|c|e"},
        {"vector emptied", chars({3}, "abc"), 0, {"abc"}, {}, {0}, ""},
        {"matrix of lines 3, 5 and 0",
         chars({2, 2}, "abcd"),
         0,
         {"ab", "cd"},
         {"abc", "defgh", ""},
         {3, 5},
         "abc  defgh     "},
        {"plane of rank 3 keeps its shape",
         chars({2, 2, 3}, "abcdefghijkl"),
         6,
         {"ghi", "jkl"},
         {"xy"},
         {2, 2, 3},
         "abcdefxy    "},
        {"plane rows cut at the row length", chars({2, 1, 2}, "abcd"), 0, {"ab"}, {"wxyz", "extra"}, {2, 1, 2}, "wxcd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterViewLines(c.array, c.planeStart), c.shown) << c.what;
        EditArray stored = ArrayOfViewLines(c.array, c.typed, c.planeStart);
        EXPECT_EQ(stored.Type(), RECORD_CHAR) << c.what;
        EXPECT_EQ(stored.Shape(), c.shape) << c.what;
        EXPECT_EQ(text_of(stored), c.data) << c.what;
    }
}

// A plane of an array of rank 3 and more shows silver below its last row
// and right of its last column; a matrix shows none.  With
// KOVA_PLANE_PICTURE set, the plane's view is saved there.
TEST(ArrayTextView, SilverOutsideAPlane) {
    const QColor silver(192, 192, 192);
    struct Case {
        std::vector<uint32_t> shape;
        std::string text;
        bool band;
    } cases[] = {{{2, 2, 3}, "abcdefghijkl", true}, {{2, 3}, "abcdef", false}};
    engine_window::offscreen_application();
    for (const Case& c : cases) {
        ArrayTextView view(nullptr);
        view.resize(400, 300);
        view.Show(chars(c.shape, c.text), 0);
        view.show();
        QApplication::processEvents();
        const QImage image = view.Contents->viewport()->grab().toImage();
        const int w = image.width(), h = image.height();
        EXPECT_EQ(image.pixelColor(w - 3, h - 3) == silver, c.band) << c.text << ": below and right";
        EXPECT_EQ(image.pixelColor(w - 3, 3) == silver, c.band) << c.text << ": right of the first row";
        EXPECT_EQ(image.pixelColor(3, h - 3) == silver, c.band) << c.text << ": below the rows";
        EXPECT_NE(image.pixelColor(1, 1), silver) << c.text << ": the plane itself";
        if (const char* picture = std::getenv("KOVA_PLANE_PICTURE"); picture && c.band) view.grab().save(picture);
    }
}
