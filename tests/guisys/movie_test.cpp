// The Movie on real widgets.  Under the offscreen platform it drives a
// stand-in media device that the test moves by hand: the members with no
// file, opening (by name and through the file dialog, which the test
// answers), the bar's place, playing, stopping, rewinding, the end and
// looping.  With KOVA_MOVIE_VIDEO set (on a real X server) a real video
// file plays on Qt's own media device and the screen is saved as a
// picture at KOVA_MOVIE_PICTURE; with KOVA_MOVIE_SOUND set a real file of
// sound alone plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_dialogs.h"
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
using namespace kovawin::gui_ids;

constexpr int DOMAIN = 12;
constexpr int NO_MEMORY = 68;

constexpr int PIXELS = 5;
constexpr int WAIT_MS = 30000;

using Numbers = std::vector<double>;

// A media device that does what it is told at once and moves only when
// the test moves it: a 2000 ms file with a 160 by 120 picture, which it
// says it has loaded (or, told so, that it cannot play) as soon as the
// program's events run after the file is opened.
class FakeDevice : public MovieDevice {
public:
    static constexpr int64_t LENGTH = 2000;
    ~FakeDevice() override {
        if (display_ && !display_->parent()) delete display_.data();
    }
    QWidget* Display() override { return display_.data(); }
    void Open(const QString& file) override {
        opened.push_back(file);
        mode = Mode::NotReady;
        position = 0;
        QTimer::singleShot(0, this, [this] { plays ? Load() : Fail(); });
    }
    Mode CurrentMode() const override { return mode; }
    int64_t Length() const override { return mode == Mode::NotReady ? 0 : LENGTH; }
    int64_t Position() const override { return position; }
    void Seek(int64_t to) override { position = to; }
    void Play() override {
        if (position == LENGTH) position = 0;
        mode = Mode::Playing;
    }
    void Stop() override { mode = Mode::Stopped; }
    QSize PictureSize() const override { return picture; }

    void Load() {
        mode = Mode::Stopped;
        emit Loaded();
    }
    void Fail() {
        mode = Mode::NotReady;
        emit Failed();
    }
    void RunToEnd() {
        position = LENGTH;
        mode = Mode::Stopped;
        emit Ended();
    }

    Mode mode = Mode::NotReady;
    int64_t position = 0;
    bool plays = true;
    // No size for a file of sound alone.
    QSize picture{160, 120};
    std::vector<QString> opened;

private:
    QPointer<QWidget> display_ = new QWidget;
};

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        ASSERT_TRUE(folder_.isValid());
        realDevice_ = MakeMovieDevice;
        if (!std::getenv("KOVA_MOVIE_VIDEO") && !std::getenv("KOVA_MOVIE_SOUND")) {
            MakeMovieDevice = [this] {
                auto device = std::make_unique<FakeDevice>();
                fake_ = device.get();
                return device;
            };
        }
        form_ = new QwiWindow(nullptr, apl("F"), &system_);
        system_.firstChild = form_;
        form_->tie = 10;
        ASSERT_EQ(form_->SetProperty(MEMBER_SCALE, ints({PIXELS}).data()), 0);
        movie_ = new QwiMovie(nullptr, apl("M"), form_);
        form_->firstChild = movie_;
        movie_->tie = 11;
        ASSERT_EQ(movie_->SetProperty(MEMBER_SCALE, ints({PIXELS}).data()), 0);
        movie_->Open();
    }
    void TearDown() override {
        RunGuiDialog = keptRunner_;
        MakeMovieDevice = realDevice_;
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A file for the stand-in device to open: only its name matters.
    QString clip() {
        QString path = folder_.filePath("clip.avi");
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("clip");
        return path;
    }
    void method(int member) {
        Bytes area(64);
        ASSERT_EQ(movie_->GetProperty(member, area.data(), uint32_t(area.size())), 0) << member;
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
        EXPECT_EQ(movie_->GetProperty(MEMBER_FILE, area.data(), uint32_t(area.size())), 0);
        std::vector<char> buffer(4096);
        EXPECT_EQ(ArrayToRawString(area.data(), buffer.data(), 4000), 0);
        return buffer.data();
    }
    int set(int member, const Bytes& value) { return movie_->SetProperty(member, value.data()); }
    // A set alone that shows its dialog, answered by the runner at once:
    // the finishing routine's code.
    int set_through_dialog(int member, const Bytes& value) {
        system_.dialogSetAllowed = true;
        int rc = set(member, value);
        system_.dialogSetAllowed = false;
        EXPECT_EQ(rc, DIALOG_SHOWN);
        return rc == DIALOG_SHOWN ? FinishShownDialog(&system_, nullptr) : rc;
    }
    GuiDialogRunner keptRunner_ = RunGuiDialog;

    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    QwiMovie* movie_ = nullptr;
    QTemporaryDir folder_;
    MovieDeviceMaker realDevice_;
    FakeDevice* fake_ = nullptr;
};

TEST_F(MovieTest, WithNoFileNothingPlays) {
    struct Case {
        int member;
        Numbers reads;
    };
    for (const Case& c : std::vector<Case>{{MEMBER_PLAYING, {-1}},
                                           {MEMBER_RANGE, {0, 0}},
                                           {MEMBER_POSITION, {0}},
                                           {MEMBER_VOLUME, {1}},
                                           {MEMBER_PLAY, {-1}},
                                           {MEMBER_SIZE, {240, 320}}})
        EXPECT_EQ(numbers(c.member), c.reads) << c.member;
    EXPECT_EQ(file(), "");
    Bytes area(64);
    for (int method : {MEMBER_STOP, MEMBER_REWIND, MEMBER_PREVIEW, MEMBER_POSTER})
        EXPECT_EQ(movie_->GetProperty(method, area.data(), uint32_t(area.size())), 0) << method;
    EXPECT_EQ(set(MEMBER_VOLUME, FloatVectorRecord({0.5})), 0);
    EXPECT_EQ(numbers(MEMBER_VOLUME), Numbers{1});
    EXPECT_EQ(set(MEMBER_VOLUME, ints({2})), DOMAIN);
    EXPECT_EQ(set(MEMBER_POSITION, ints({3})), 0);
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{0});
    // The bar lies over the bottom band of the display, in the middle.
    QWidget* bar = movie_->Bar();
    EXPECT_TRUE(bar->isVisibleTo(form_->control));
    EXPECT_EQ(bar->geometry().bottom(), movie_->control->geometry().bottom());
    EXPECT_EQ(bar->x(), (MOVIE_WIDTH - bar->width()) / 2);
    ASSERT_EQ(set(MEMBER_STYLE, ints({1})), 0);
    EXPECT_FALSE(bar->isVisibleTo(form_->control));
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{240, 320}));
}

// The bar stays over the display's bottom band, in the middle, as the
// base's members move and size the display, and shows and hides with it.
TEST_F(MovieTest, TheBarFollowsTheDisplay) {
    QWidget* bar = movie_->Bar();
    auto over_the_band = [&] {
        QRect d = movie_->control->geometry();
        return bar->geometry().bottom() == d.bottom() && bar->x() == d.left() + (d.width() - bar->width()) / 2;
    };
    struct Case {
        int member;
        Bytes value;
    };
    for (const Case& c : std::vector<Case>{
             {MEMBER_WHERE, ints({30, 40})}, {MEMBER_SIZE, ints({200, 300})}, {MEMBER_EXTENT, ints({150, 250})}}) {
        ASSERT_EQ(set(c.member, c.value), 0) << c.member;
        EXPECT_TRUE(over_the_band()) << c.member;
    }
    ASSERT_EQ(set(MEMBER_VISIBLE, ints({0})), 0);
    EXPECT_FALSE(bar->isVisibleTo(form_->control));
    ASSERT_EQ(set(MEMBER_VISIBLE, ints({1})), 0);
    EXPECT_TRUE(bar->isVisibleTo(form_->control));
    method(MEMBER_HIDE);
    EXPECT_FALSE(bar->isVisibleTo(form_->control));
    method(MEMBER_SHOW);
    EXPECT_TRUE(bar->isVisibleTo(form_->control));
}

TEST_F(MovieTest, OpensByNameOrDialogAndKeepsTheFileWhenCancelled) {
    QString path = clip();
    EXPECT_EQ(set(MEMBER_FILE, text("/no/such/file.avi")), NO_MEMORY);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{-1});
    EXPECT_TRUE(fake_->opened.empty());
    RunGuiDialog = [&](QDialog& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(path);
        dialog.accept();
    };
    ASSERT_EQ(set_through_dialog(MEMBER_FILE, text("")), 0);
    EXPECT_EQ(fake_->opened, std::vector<QString>{path});
    EXPECT_EQ(file(), AplOfUnicode(path));
    // The set has waited for the device to load the file.
    EXPECT_EQ(numbers(MEMBER_RANGE), (Numbers{0, 2000}));
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
    RunGuiDialog = [](QDialog& dialog) { dialog.reject(); };
    ASSERT_EQ(set_through_dialog(MEMBER_FILE, text("")), 0);
    EXPECT_EQ(file(), AplOfUnicode(path));
    EXPECT_EQ(fake_->opened.size(), 1u);

    // The display takes the picture's size, with the bar's band below the
    // picture unless the style hides the bar.
    int band = movie_->Bar()->height();
    QWidget* picture = fake_->Display();
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{double(120 + band), 160}));
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 160, 120));
    EXPECT_EQ(movie_->Bar()->geometry().bottom(), movie_->control->geometry().bottom());
    ASSERT_EQ(set(MEMBER_STYLE, ints({1})), 0);
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{120, 160}));
    EXPECT_FALSE(movie_->Bar()->isVisibleTo(form_->control));
    ASSERT_EQ(set(MEMBER_STYLE, ints({0})), 0);
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{double(120 + band), 160}));

    // A file the device cannot play is refused and leaves the movie with
    // nothing open.
    fake_->plays = false;
    EXPECT_EQ(set(MEMBER_FILE, path_record(path)), NO_MEMORY);
    EXPECT_EQ(file(), "");
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{-1});
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{-1});
    EXPECT_EQ(numbers(MEMBER_RANGE), (Numbers{0, 0}));
}

// Positions are the device's milliseconds; stop keeps the place, the end
// raises onStop and stays there until rewound or moved.
TEST_F(MovieTest, PlaysStopsRunsToTheEndAndRewinds) {
    ASSERT_EQ(set(MEMBER_FILE, path_record(clip())), 0);
    ASSERT_EQ(movie_->SetEventHandler(EVENT_STOP, CharRecord(apl("X")).data()), 0);
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{1});
    fake_->position = 500;
    method(MEMBER_STOP);
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Stopped);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{1});
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{500});
    EXPECT_EQ(system_.eventCount, 0);
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    EXPECT_EQ(fake_->position, 500);

    fake_->RunToEnd();
    EXPECT_EQ(system_.eventCount, 1);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{2});
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{2000});
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{2});
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Stopped);
    method(MEMBER_REWIND);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});

    struct Case {
        int to;
        double position, playing;
    };
    for (const Case& c : std::vector<Case>{{700, 700, 1}, {99999, 2000, 2}, {-5, 0, 0}}) {
        ASSERT_EQ(set(MEMBER_POSITION, ints({c.to})), 0);
        EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{c.position}) << c.to;
        EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{c.playing}) << c.to;
    }

    // A file that cannot be read stops and closes what was playing.
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    EXPECT_EQ(set(MEMBER_FILE, text("/no/such/file.avi")), NO_MEMORY);
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Stopped);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{-1});
    EXPECT_EQ(file(), "");
}

// Style 2 starts again after each end and still raises onStop; the stop
// method ends the loop.
TEST_F(MovieTest, LoopRestartsUntilStopped) {
    ASSERT_EQ(set(MEMBER_FILE, path_record(clip())), 0);
    ASSERT_EQ(set(MEMBER_STYLE, ints({2})), 0);
    EXPECT_FALSE(movie_->Bar()->isVisibleTo(form_->control));
    ASSERT_EQ(movie_->SetEventHandler(EVENT_STOP, CharRecord(apl("X")).data()), 0);
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    for (int end = 1; end <= 2; ++end) {
        fake_->RunToEnd();
        EXPECT_EQ(system_.eventCount, end);
        EXPECT_EQ(fake_->mode, MovieDevice::Mode::Playing) << end;
        EXPECT_EQ(fake_->position, 0) << end;
    }
    method(MEMBER_STOP);
    EXPECT_TRUE(movie_->stoppedByUser);
    fake_->RunToEnd();
    EXPECT_EQ(system_.eventCount, 3);
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Stopped);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{2});
}

// "preview" plays from where the file stands and ends a loop's stop;
// "poster" goes back to the first frame without stopping.
TEST_F(MovieTest, PreviewPlaysAndPosterShowsTheFirstFrame) {
    ASSERT_EQ(set(MEMBER_FILE, path_record(clip())), 0);
    ASSERT_EQ(set(MEMBER_STYLE, ints({2})), 0);
    method(MEMBER_STOP);
    ASSERT_TRUE(movie_->stoppedByUser);
    fake_->position = 900;
    method(MEMBER_PREVIEW);
    EXPECT_FALSE(movie_->stoppedByUser);
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Playing);
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{900});
    fake_->RunToEnd();
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Playing) << "the loop goes on after a preview";
    fake_->position = 1200;
    method(MEMBER_POSTER);
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{0});
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Playing);
    method(MEMBER_STOP);
    fake_->position = 700;
    method(MEMBER_POSTER);
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{0});
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
}

// A file of sound alone has no picture: the control keeps its size (the
// bar stays where it was) and the file plays, stops and ends as a video.
TEST_F(MovieTest, ASoundFileKeepsTheControlsSize) {
    ASSERT_EQ(set(MEMBER_SIZE, ints({90, 240})), 0);
    fake_->picture = QSize();
    ASSERT_EQ(set(MEMBER_FILE, path_record(clip())), 0);
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{90, 240}));
    ASSERT_EQ(movie_->SetEventHandler(EVENT_STOP, CharRecord(apl("X")).data()), 0);
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    fake_->RunToEnd();
    EXPECT_EQ(system_.eventCount, 1);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{2});
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{90, 240}));
}

// The bar's buttons play, stop and rewind.
TEST_F(MovieTest, TheBarPlaysStopsAndRewinds) {
    ASSERT_EQ(set(MEMBER_FILE, path_record(clip())), 0);
    QList<QToolButton*> buttons = movie_->Bar()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    buttons[0]->click();
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Playing);
    fake_->position = 800;
    buttons[1]->click();
    EXPECT_EQ(fake_->mode, MovieDevice::Mode::Stopped);
    EXPECT_EQ(fake_->position, 800);
    buttons[2]->click();
    EXPECT_EQ(fake_->position, 0);
}

// Qt's media device refuses a file of bytes that are no media at all: the
// set answers the file failure and nothing is open.
TEST_F(MovieTest, ARealDeviceRefusesAFileItCannotPlay) {
    MakeMovieDevice = realDevice_;
    auto* movie = new QwiMovie(nullptr, apl("N"), form_);
    movie_->nextSibling = movie;
    QString bad = folder_.filePath("bad.avi");
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    uint32_t seed = 12345;
    for (int i = 0; i < 65536; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.putChar(char(seed >> 24));
    }
    out.close();
    Bytes name = path_record(bad);
    EXPECT_EQ(movie->SetProperty(MEMBER_FILE, name.data()), NO_MEMORY);
    Bytes area(64);
    ASSERT_EQ(movie->GetProperty(MEMBER_PLAYING, area.data(), uint32_t(area.size())), 0);
    double playing = 0;
    EXPECT_EQ(GetArrayFloat(area.data(), &playing, 0), 0);
    EXPECT_EQ(playing, -1);
}

// A real video file on Qt's media device: it loads, takes its picture's
// size, plays (the screen is saved part-way) and raises onStop at its end.
TEST_F(MovieTest, ARealVideoPlays) {
    const char* video = std::getenv("KOVA_MOVIE_VIDEO");
    const char* shot = std::getenv("KOVA_MOVIE_PICTURE");
    if (!video || !shot) GTEST_SKIP() << "needs KOVA_MOVIE_VIDEO and KOVA_MOVIE_PICTURE";
    form_->control->setGeometry(20, 40, 400, 320);
    form_->control->show();
    ASSERT_EQ(set(MEMBER_FILE, text(video)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return numbers(MEMBER_PLAYING) != Numbers{-1}; }, WAIT_MS));
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
    Numbers range = numbers(MEMBER_RANGE);
    ASSERT_EQ(range.size(), 2u);
    EXPECT_GT(range[1], 1500);
    EXPECT_LT(range[1], 2500);
    int band = movie_->Bar()->height();
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{double(120 + band), 160}));
    ASSERT_EQ(movie_->SetEventHandler(EVENT_STOP, CharRecord(apl("X")).data()), 0);
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return numbers(MEMBER_POSITION)[0] > 700; }, WAIT_MS));
    QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
    ASSERT_TRUE(QTest::qWaitFor([&] { return system_.eventCount >= 1; }, WAIT_MS));
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{2});
    EXPECT_EQ(numbers(MEMBER_POSITION), Numbers{range[1]});
    method(MEMBER_REWIND);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
    // Opening the same file again loads it again, before the set answers.
    ASSERT_EQ(set(MEMBER_FILE, text(video)), 0);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
}

// A real file of sound alone on Qt's media device: it loads with its
// length, the control keeps its size, and it plays, stops and rewinds (on
// a machine with no audio device too, where the player is given no sound
// output: its sound renderer would write to a missing device).
TEST_F(MovieTest, ARealSoundFilePlays) {
    const char* sound = std::getenv("KOVA_MOVIE_SOUND");
    if (!sound) GTEST_SKIP() << "needs KOVA_MOVIE_SOUND";
    form_->control->setGeometry(20, 40, 400, 320);
    form_->control->show();
    ASSERT_EQ(set(MEMBER_SIZE, ints({90, 240})), 0);
    ASSERT_EQ(set(MEMBER_FILE, text(sound)), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return numbers(MEMBER_PLAYING) != Numbers{-1}; }, WAIT_MS));
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
    Numbers range = numbers(MEMBER_RANGE);
    ASSERT_EQ(range.size(), 2u);
    EXPECT_GT(range[1], 700);
    EXPECT_LT(range[1], 1300);
    EXPECT_EQ(numbers(MEMBER_SIZE), (Numbers{90, 240}));
    EXPECT_EQ(numbers(MEMBER_PLAY), Numbers{1});
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{1});
    method(MEMBER_STOP);
    method(MEMBER_REWIND);
    EXPECT_EQ(numbers(MEMBER_PLAYING), Numbers{0});
}

}  // namespace
