// The Movie on real widgets under the offscreen platform, playing a small
// animated GIF that the test writes: the members with no
// file, opening (by name and through the file dialog, which the test
// answers), the bar's place, playing to the end, and looping.  Waits are
// for queued events, with generous limits only as a safety net.
#include <QApplication>
#include <QFileDialog>
#include <QMovie>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/app/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_movie.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::Bytes;
using kova_gui_test::apl;
using kova_gui_test::ints;
using kova_gui_test::text;
using kova_gui_test::word;

using namespace kovawin;

constexpr int DOMAIN = 12;
constexpr int NO_MEMORY = 68;

constexpr int SIZE = 3;
constexpr int STYLE = 13;
constexpr int SCALE = 17;
constexpr int FILE_MEMBER = 18;
constexpr int PLAYING = 27;
constexpr int POSITION = 40;
constexpr int VOLUME = 41;
constexpr int RANGE = 79;
constexpr int PLAY = 277;
constexpr int REWIND = 279;
constexpr int STOP = 282;
constexpr int PREVIEW = 290;
constexpr int POSTER = 291;
constexpr int EVENT_STOP = 21;
constexpr int PIXELS = 5;
constexpr int WAIT_MS = 30000;

using Numbers = std::vector<double>;

const char THREE_FRAMES[] =
    "\x47\x49\x46\x38\x39\x61\x10\x00\x0c\x00\xf0\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9\x04\x00\x01"
    "\x00\x00\x00\x21\xff\x0b\x4e\x45\x54\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00\x00\x00\x2c\x00"
    "\x00\x00\x00\x10\x00\x0c\x00\x00\x02\x0c\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda\x6b\x0a\x00\x21"
    "\xf9\x04\x00\x01\x00\x00\x00\x2c\x00\x00\x00\x00\x10\x00\x0c\x00\x80\x00\xff\x00\x00\x00\x00\x02"
    "\x0c\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda\x6b\x0a\x00\x21\xf9\x04\x00\x01\x00\x00\x00\x2c\x00"
    "\x00\x00\x00\x10\x00\x0c\x00\x80\x00\x00\xff\x00\x00\x00\x02\x0c\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c"
    "\xb4\xda\x6b\x0a\x00\x3b";

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        ASSERT_TRUE(folder_.isValid());
        form_ = new QwiWindow(nullptr, apl("F"), &system_);
        system_.firstChild = form_;
        form_->tie = 10;
        ASSERT_EQ(form_->SetProperty(SCALE, ints({PIXELS}).data()), 0);
        movie_ = new QwiMovie(nullptr, apl("M"), form_);
        form_->firstChild = movie_;
        movie_->tie = 11;
        ASSERT_EQ(movie_->SetProperty(SCALE, ints({PIXELS}).data()), 0);
        movie_->Open();
    }
    void TearDown() override {
        RunMovieFileDialog = [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A GIF of three 16 by 12 frames (red, green, blue), 10 ms each.
    QString gif() {
        QString path = folder_.filePath("three.gif");
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(THREE_FRAMES, sizeof THREE_FRAMES - 1);
        return path;
    }
    Bytes path_record(const QString& path) { return CharRecord(AplOfUnicode(path)); }
    Numbers numbers(int member) {
        Bytes area(4096);
        EXPECT_EQ(movie_->GetProperty(member, area.data(), uint32_t(area.size())), 0) << member;
        uint32_t rank = word(area, 8) >> 18;
        uint32_t count = rank == 0 ? 1 : word(area, 12);
        Numbers out;
        for (uint32_t i = 0; i < count; ++i) {
            double d = 0;
            EXPECT_EQ(GetArrayFloat(area.data(), &d, i), 0);
            out.push_back(d);
        }
        return out;
    }
    std::string file() {
        Bytes area(4096);
        EXPECT_EQ(movie_->GetProperty(FILE_MEMBER, area.data(), uint32_t(area.size())), 0);
        std::vector<char> buffer(4096);
        EXPECT_EQ(ArrayToRawString(area.data(), buffer.data(), 4000), 0);
        return buffer.data();
    }
    int set(int member, const Bytes& value) { return movie_->SetProperty(member, value.data()); }
    // Waits until `n` onStop events are queued; their number.
    int wait_for_stops(int n) {
        (void)QTest::qWaitFor([&] { return system_.eventCount >= n; }, WAIT_MS);
        return system_.eventCount;
    }

    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    QwiMovie* movie_ = nullptr;
    QTemporaryDir folder_;
};

TEST_F(MovieTest, WithNoFileNothingPlays) {
    struct Case {
        int member;
        Numbers reads;
    };
    for (const Case& c : std::vector<Case>{{PLAYING, {-1}}, {RANGE, {0, 0}}, {POSITION, {0}}, {VOLUME, {1}},
                                          {PLAY, {-1}}, {SIZE, {240, 320}}})
        EXPECT_EQ(numbers(c.member), c.reads) << c.member;
    EXPECT_EQ(file(), "");
    Bytes area(64);
    for (int method : {STOP, REWIND, PREVIEW, POSTER})
        EXPECT_EQ(movie_->GetProperty(method, area.data(), uint32_t(area.size())), 0) << method;
    EXPECT_EQ(set(VOLUME, FloatVectorRecord({0.5})), 0);
    EXPECT_EQ(numbers(VOLUME), Numbers{1});
    EXPECT_EQ(set(VOLUME, ints({2})), DOMAIN);
    EXPECT_EQ(set(POSITION, ints({3})), 0);
    EXPECT_EQ(numbers(POSITION), Numbers{0});
    // The bar lies over the bottom band of the display, in the middle.
    QWidget* bar = movie_->Bar();
    EXPECT_TRUE(bar->isVisibleTo(form_->control));
    EXPECT_EQ(bar->geometry().bottom(), movie_->control->geometry().bottom());
    EXPECT_EQ(bar->x(), (MOVIE_WIDTH - bar->width()) / 2);
    ASSERT_EQ(set(STYLE, ints({1})), 0);
    EXPECT_FALSE(bar->isVisibleTo(form_->control));
    EXPECT_EQ(numbers(SIZE), (Numbers{240, 320}));
}

TEST_F(MovieTest, OpensByNameOrDialogAndKeepsTheFileWhenCancelled) {
    QString path = gif();
    EXPECT_EQ(set(FILE_MEMBER, text("/no/such/file.gif")), NO_MEMORY);
    EXPECT_EQ(numbers(PLAYING), Numbers{-1});
    RunMovieFileDialog = [&](QFileDialog& dialog) {
        dialog.selectFile(path);
        return true;
    };
    ASSERT_EQ(set(FILE_MEMBER, text("")), 0);
    EXPECT_EQ(file(), AplOfUnicode(path));
    EXPECT_EQ(numbers(RANGE), (Numbers{0, 2}));
    EXPECT_EQ(numbers(PLAYING), Numbers{0});
    RunMovieFileDialog = [](QFileDialog&) { return false; };
    ASSERT_EQ(set(FILE_MEMBER, text("")), 0);
    EXPECT_EQ(file(), AplOfUnicode(path));

    // The display takes the picture's size, with the bar's band below it
    // unless the style hides the bar.
    int band = movie_->Bar()->height();
    EXPECT_EQ(numbers(SIZE), (Numbers{double(12 + band), 16}));
    ASSERT_EQ(set(STYLE, ints({1})), 0);
    EXPECT_EQ(numbers(SIZE), (Numbers{12, 16}));
    ASSERT_EQ(set(STYLE, ints({0})), 0);
    EXPECT_EQ(numbers(SIZE), (Numbers{double(12 + band), 16}));
}

TEST_F(MovieTest, PlaysToTheEndRaisingStopAndRewinds) {
    ASSERT_EQ(set(FILE_MEMBER, path_record(gif())), 0);
    ASSERT_EQ(movie_->SetEventHandler(EVENT_STOP, CharRecord(apl("X")).data()), 0);
    EXPECT_EQ(numbers(PLAY), Numbers{1});
    EXPECT_EQ(numbers(PLAYING), Numbers{1});
    EXPECT_EQ(wait_for_stops(1), 1);
    EXPECT_EQ(numbers(PLAYING), Numbers{2});
    EXPECT_EQ(numbers(POSITION), Numbers{2});
    EXPECT_EQ(numbers(PLAY), Numbers{2});
    EXPECT_NE(movie_->Player()->state(), QMovie::Running);
    Bytes area(64);
    ASSERT_EQ(movie_->GetProperty(REWIND, area.data(), uint32_t(area.size())), 0);
    EXPECT_EQ(numbers(PLAYING), Numbers{0});
    ASSERT_EQ(set(POSITION, ints({1})), 0);
    EXPECT_EQ(numbers(PLAYING), Numbers{1});
}

// Style 2 starts again after each end and still raises onStop; the stop
// method ends the loop.
TEST_F(MovieTest, LoopRestartsUntilStopped) {
    ASSERT_EQ(set(FILE_MEMBER, path_record(gif())), 0);
    ASSERT_EQ(set(STYLE, ints({2})), 0);
    EXPECT_FALSE(movie_->Bar()->isVisibleTo(form_->control));
    ASSERT_EQ(movie_->SetEventHandler(EVENT_STOP, CharRecord(apl("X")).data()), 0);
    EXPECT_EQ(numbers(PLAY), Numbers{1});
    EXPECT_GE(wait_for_stops(3), 3);
    EXPECT_EQ(movie_->Player()->state(), QMovie::Running);
    Bytes area(64);
    ASSERT_EQ(movie_->GetProperty(STOP, area.data(), uint32_t(area.size())), 0);
    EXPECT_NE(movie_->Player()->state(), QMovie::Running);
    EXPECT_TRUE(movie_->stoppedByUser);
}

}  // namespace
