// The Picture class on real widgets under the offscreen platform: its
// members' values and refusals, its graphics (bitmap matrices, image files,
// metafile bytes played back), drawing on it, and an Image object linked
// to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/graphics/emf_canvas.h"
#include "frontend/graphics/emf_player.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_internet.h"
#include "frontend/guisys/qwi_picture.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::apl;
using kova_gui_test::Bytes;
using kova_gui_test::ints;
using kova_gui_test::link_last_child;
using kova_gui_test::text;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;

constexpr int PIXELS = 5;

constexpr uint32_t RED = 255;
constexpr uint32_t BLUE = 0xFF0000;

std::vector<double> numbers_of(const Bytes& r) {
    std::vector<double> out;
    uint32_t count = 1, rank = (word(r, 8) >> 16) / 4;
    for (uint32_t a = 0; a < rank; ++a) count *= word(r, 12 + 4 * a);
    for (uint32_t i = 0; i < count; ++i) {
        double d = 0;
        EXPECT_EQ(GetArrayFloat(r.data(), &d, i), 0);
        out.push_back(d);
    }
    return out;
}

// A colour matrix of `rows` × `columns`, every cell `colour`.
Bytes matrix(uint32_t rows, uint32_t columns, uint32_t colour) {
    Bytes r(20 + 4 * rows * columns, 0);
    uint32_t header[5] = {0, uint32_t(r.size()), INT_MATRIX_WORD, rows, columns};
    std::memcpy(r.data(), header, sizeof header);
    for (uint32_t i = 0; i < rows * columns; ++i) std::memcpy(r.data() + 20 + 4 * i, &colour, 4);
    return r;
}

Bytes command(const std::string& word, std::vector<int32_t> numbers) {
    std::vector<Record> items{text(word)};
    for (int32_t n : numbers) items.push_back(IntegerRecord(n));
    return NestedRecord(items);
}

// A metafile of 60 × 40 pixels: a blue filled rectangle over its middle.
QByteArray blue_metafile() {
    MEmfCanvas canvas(60, 40);
    canvas.brush.colour = BLUE;
    canvas.pen.colour = BLUE;
    canvas.Rectangle(10, 10, 50, 30);
    return canvas.Finish();
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        RunGuiDialog = [this](QDialog& dialog) { answer(dialog); };
        form = make<QwiWindow>("F", &system_);
        form->control->resize(300, 200);
        picture = make<QwiPicture>("P", form);
        ASSERT_EQ(set(picture, MEMBER_SCALE, IntegerRecord(PIXELS)), 0);
        picture->control->setGeometry(0, 0, 200, 150);
    }
    void TearDown() override {
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T>
    T* make(const std::string& name, QwiObj* parent) {
        auto* object = new T(nullptr, apl(name), parent);
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    int get(QwiObj* o, int member, Bytes* out = nullptr) {
        Bytes area(1 << 16);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    Bytes value(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return r;
    }
    std::vector<double> numbers(QwiObj* o, int member) { return numbers_of(value(o, member)); }
    std::string file_name() {
        Bytes r = value(picture, MEMBER_FILE);
        return std::string(reinterpret_cast<const char*>(r.data() + 16), word(r, 12));
    }
    int set(QwiObj* o, int member, const Bytes& v) { return o->SetProperty(member, v.data()); }
    // The colour of the picture's image widget at a point, as painted.
    QRgb shown_at(int x, int y) { return picture->control->grab().toImage().pixel(x, y); }

    QwiSystem system_{nullptr};
    QwiWindow* form = nullptr;
    QwiPicture* picture = nullptr;
    int next_tie_ = 10;
    std::function<void(QDialog&)> answer = [](QDialog& d) { d.reject(); };
};

TEST_F(PictureTest, NewPictureHasItsDefaults) {
    EXPECT_EQ(file_name(), "");
    Bytes bytes = value(picture, MEMBER_PICTURE);
    EXPECT_EQ(word(bytes, 8), INT_VECTOR_WORD);
    EXPECT_EQ(word(bytes, 12), 0u);
    EXPECT_EQ(numbers(picture, MEMBER_STYLE), std::vector<double>{0});
    EXPECT_EQ(numbers(picture, MEMBER_BORDER), std::vector<double>{0});
    EXPECT_EQ(numbers(picture, MEMBER_UPDATE), std::vector<double>{1});
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{0, 0}));
    // refresh without a linked Image changes nothing.
    Bytes empty = value(picture, MEMBER_REFRESH);
    EXPECT_EQ(word(empty, 8) >> 16, 8u);
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{0, 0}));
}

// The placement in the low bits, the scroll-bar flags added; a picture
// that fills its frame has no scroll bars.
TEST_F(PictureTest, StyleKeepsPlacementAndScrollBars) {
    struct Case {
        int32_t style;
        int rc;
        double reads;
    };
    for (const Case& c : {Case{8 + 16, 0, 8}, Case{4 + 16 + 64, 0, 84}, Case{16, 0, 16}, Case{0, 0, 0},
                          Case{2, DOMAIN, 0}, Case{12, DOMAIN, 0}}) {
        EXPECT_EQ(set(picture, MEMBER_STYLE, IntegerRecord(c.style)), c.rc) << c.style;
        EXPECT_EQ(numbers(picture, MEMBER_STYLE), std::vector<double>{c.reads}) << c.style;
    }
    auto* frame = static_cast<QScrollArea*>(picture->control);
    ASSERT_EQ(set(picture, MEMBER_STYLE, IntegerRecord(4 + 64)), 0);
    EXPECT_EQ(frame->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(frame->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(set(picture, MEMBER_BORDER, IntegerRecord(2)), DOMAIN);
    EXPECT_EQ(set(picture, MEMBER_UPDATE, IntegerRecord(-1)), DOMAIN);
}

TEST_F(PictureTest, ImageSizeIsIgnoredWhileThePictureFillsTheFrame) {
    ASSERT_EQ(set(picture, MEMBER_IMAGESIZE, ints({30, 40})), 0);
    EXPECT_EQ(numbers(picture, MEMBER_IMAGESIZE), (std::vector<double>{30, 40}));
    EXPECT_EQ(set(picture, MEMBER_IMAGESIZE, ints({30, 40, 5})), LENGTH);
    ASSERT_EQ(set(picture, MEMBER_STYLE, IntegerRecord(8)), 0);
    std::vector<double> filling = numbers(picture, MEMBER_IMAGESIZE);
    EXPECT_EQ(set(picture, MEMBER_IMAGESIZE, ints({1, 2, 3})), 0);
    EXPECT_EQ(numbers(picture, MEMBER_IMAGESIZE), filling);
}

// A bitmap matrix is the graphic and empties the file name; it reads back
// unchanged and is painted.
TEST_F(PictureTest, BitmapMatrixRoundTripsAndIsShown) {
    ASSERT_EQ(set(picture, MEMBER_BITMAP, matrix(20, 30, RED)), 0);
    EXPECT_EQ(value(picture, MEMBER_BITMAP), matrix(20, 30, RED));
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{20, 30}));
    EXPECT_EQ(numbers(picture, MEMBER_IMAGESIZE), (std::vector<double>{20, 30}));
    EXPECT_EQ(shown_at(15, 10), qRgb(255, 0, 0));
    EXPECT_EQ(file_name(), "");
}

// Files load by name; a name too long, a name that is not text, a file
// that is not a picture and an empty name with no dialog allowed leave the
// file name naming the graphic still shown.
TEST_F(PictureTest, FileLoadsAndFailedLoadsKeepWhatIsShown) {
    QTemporaryDir dir;
    QImage jpeg(16, 12, QImage::Format_RGB32);
    jpeg.fill(Qt::white);
    std::string good = (dir.path() + "/p.jpg").toStdString(), junk = (dir.path() + "/junk.bmp").toStdString();
    ASSERT_TRUE(jpeg.save(QString::fromStdString(good), "JPEG"));
    QFile bad(QString::fromStdString(junk));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a bitmap");
    bad.close();

    ASSERT_EQ(set(picture, MEMBER_FILE, text(good)), 0);
    EXPECT_EQ(file_name(), apl(good));
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{12, 16}));
    Bytes shown = value(picture, MEMBER_BITMAP);
    EXPECT_EQ(word(shown, 8), INT_MATRIX_WORD);
    EXPECT_EQ(word(shown, 12), 12u);
    EXPECT_EQ(word(value(picture, MEMBER_PICTURE), 12), 0u);

    EXPECT_EQ(set(picture, MEMBER_FILE, text(std::string(260, 'a'))), LENGTH);
    EXPECT_EQ(set(picture, MEMBER_FILE, IntegerRecord(1)), DOMAIN);
    EXPECT_EQ(set(picture, MEMBER_FILE, text(junk)), DOMAIN);
    EXPECT_EQ(set(picture, MEMBER_BITMAP, text(dir.path().toStdString() + "/none.bmp")), DOMAIN);
    // The file dialog of an empty name is shown only to a set that the
    // worker waits for (tested through a task's worker elsewhere).
    EXPECT_EQ(set(picture, MEMBER_FILE, text("")), DIALOG_NOT_ALLOWED);
    EXPECT_EQ(file_name(), apl(good));
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{12, 16}));
}

// Metafile bytes come back as given, are played at their size, and give
// their picture as a bitmap.
TEST_F(PictureTest, MetafileBytesRoundTripAndArePlayed) {
    QByteArray emf = blue_metafile();
    ASSERT_TRUE(IsEmf(emf));
    std::vector<int32_t> words((emf.size() + 3) / 4, 0);
    std::memcpy(words.data(), emf.constData(), size_t(emf.size()));
    ASSERT_EQ(set(picture, MEMBER_PICTURE, ints(words)), 0);
    EXPECT_EQ(value(picture, MEMBER_PICTURE), ints(words));
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{40, 60}));
    Bytes bitmap = value(picture, MEMBER_BITMAP);
    int32_t middle = 0, corner = 0;
    ASSERT_EQ(GetMatrixInteger(bitmap.data(), &middle, 20, 30), 0);
    ASSERT_EQ(GetMatrixInteger(bitmap.data(), &corner, 2, 2), 0);
    EXPECT_EQ(uint32_t(middle), BLUE);
    EXPECT_NE(uint32_t(corner), BLUE);
    EXPECT_EQ(shown_at(30, 20), qRgb(0, 0, 255));

    std::vector<int32_t> damaged = words;
    damaged[10] = 0;  // the signature
    EXPECT_EQ(set(picture, MEMBER_PICTURE, ints(damaged)), DOMAIN);
    EXPECT_EQ(set(picture, MEMBER_PICTURE, text("abc")), DOMAIN);
    EXPECT_EQ(value(picture, MEMBER_PICTURE), ints(words));
}

// Drawing commands paint over the graphic.
TEST_F(PictureTest, DrawingPaintsOverTheGraphic) {
    ASSERT_EQ(set(picture, MEMBER_BITMAP, matrix(100, 150, RED)), 0);
    ASSERT_EQ(set(picture, MEMBER_DRAW,
                  NestedRecord(
                      {command("brush", {1, int32_t(BLUE)}), command("pen", {0}), command("rect", {10, 10, 30, 30})})),
              0);
    EXPECT_EQ(shown_at(20, 20), qRgb(0, 0, 255));
    EXPECT_EQ(shown_at(80, 80), qRgb(255, 0, 0));
}

// An Image made inside the picture renders into it; with updates off the
// picture keeps its old image until refresh.
TEST_F(PictureTest, LinkedImageRendersUnlessUpdatesAreOff) {
    QwiObj* image = nullptr;
    if (ConstructInternetObject(CLASS_IMAGE, nullptr, apl("I"), picture, image) != 0)
        GTEST_SKIP() << "no image library";
    picture->firstChild = image;
    ASSERT_EQ(picture->imageSource, image);
    ASSERT_EQ(set(image, MEMBER_BITMAP, matrix(8, 9, RED)), 0);
    ASSERT_EQ(word(value(picture, MEMBER_REFRESH), 8) >> 16, 8u);
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{8, 9}));

    ASSERT_EQ(set(picture, MEMBER_UPDATE, IntegerRecord(0)), 0);
    ASSERT_EQ(set(image, MEMBER_BITMAP, matrix(5, 6, BLUE)), 0);
    picture->control->grab();
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{8, 9}));
    value(picture, MEMBER_REFRESH);
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{5, 6}));

    ASSERT_EQ(set(image, MEMBER_BITMAP, matrix(3, 4, BLUE)), 0);
    ASSERT_EQ(set(picture, MEMBER_UPDATE, IntegerRecord(1)), 0);
    EXPECT_EQ(numbers(picture, MEMBER_BITMAPSIZE), (std::vector<double>{3, 4}));
    picture->firstChild = nullptr;
    delete image;
    EXPECT_EQ(picture->imageSource, nullptr);
}

}  // namespace
