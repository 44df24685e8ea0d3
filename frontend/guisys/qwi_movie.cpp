// The Movie (see qwi_movie.h).
#include "frontend/guisys/qwi_movie.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// BarShown tests this bit too, as part of its mask 3, so a style of 2 both loops the movie and
// leaves the button bar hidden.
constexpr int STYLE_LOOP = 2;
constexpr int NOT_READY = -1;
// How long opening a file waits for the device to say whether it plays it.
constexpr int MOVIE_OPEN_WAIT_MS = 10000;
constexpr int AT_START = 0;
constexpr int PART_WAY = 1;
constexpr int AT_END = 2;

// Positions fit an APL integer: a media file of more than 24 days reads
// its last position as the largest one.
int32_t Milliseconds(int64_t ms) { return int32_t(std::clamp<int64_t>(ms, 0, INT32_MAX)); }

}  // namespace

// The display is a plain black widget that becomes the object's control, and the device's picture
// is a child of it. The bar is a sibling of the display under the same parent, so it neither moves
// nor hides with it: PlaceBar has to be called after each change of the display's place, size or
// visibility.
QwiMovie::QwiMovie(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_MOVIE;
    auto* display = new QWidget(parent_object->control);
    QPalette palette = display->palette();
    palette.setColor(QPalette::Window, Qt::black);
    display->setPalette(palette);
    display->setAutoFillBackground(true);
    display->resize(MOVIE_WIDTH, MOVIE_HEIGHT);
    AttachControl(display);
    device_ = MakeMovieDevice();
    device_->Display()->setParent(display);
    MovieDevice* device = device_.get();
    // The display is the context of these three connections: they end when either the device or
    // the display goes, so the captured object is not called through them after that.
    QObject::connect(device, &MovieDevice::Loaded, display, [this] { FitToPicture(); });
    QObject::connect(device, &MovieDevice::Failed, display, [this] {
        // IsOpen tests this name, so clearing it turns a failed file into no file: Play then
        // answers -1, and Stop and Rewind do nothing to the device.
        fileName_.clear();
        PlaceBar();
    });
    QObject::connect(device, &MovieDevice::Ended, display, [this] { Completed(); });

    bar_ = new QWidget(parent_object->control);
    auto* layout = new QHBoxLayout(bar_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct Button {
        QStyle::StandardPixmap icon;
        std::function<void()> action;
    };
    const std::vector<Button> buttons = {
        {QStyle::SP_MediaPlay, [this] { Play(); }},
        {QStyle::SP_MediaStop, [this] { Stop(); }},
        {QStyle::SP_MediaSkipBackward, [this] { Rewind(); }},
    };
    for (const Button& b : buttons) {
        auto* button = new QToolButton(bar_);
        button->setIcon(bar_->style()->standardIcon(b.icon));
        // The connection keeps its own copy of the action, so the local list may go when the
        // constructor ends.
        QObject::connect(button, &QToolButton::clicked, b.action);
        layout->addWidget(button);
    }
    bar_->resize(bar_->sizeHint());
    PlaceBar();
    display->show();
}

QwiMovie::~QwiMovie() = default;

// The device goes first, and its connections with it, so no late signal reaches an object that the
// base is taking apart. With the name cleared, the playback methods stop at their IsOpen test
// before they touch the device that is gone.
void QwiMovie::Destroy() {
    device_.reset();
    fileName_.clear();
    if (bar_) {
        // The bar is not a child of the control, so it is removed here. Its deletion waits for the
        // event loop, which spares a button whose click is still being handled; the pointer is
        // cleared at once because PlaceBar may still be called, as base_set does after a close.
        bar_->hide();
        bar_->deleteLater();
        bar_ = nullptr;
    }
    QwiVisctrl::Destroy();
}

void QwiMovie::Open() {
    QwiVisctrl::Open();
    PlaceBar();
}

// The display's geometry and the bar's position are both in the parent's coordinates. For a
// display at (10, 20) of 320 x 240 and a bar of 72 x 24, the bar goes to x = 10 + 248 / 2 = 134
// and y = 20 + 240 - 24 = 236.
void QwiMovie::PlaceBar() {
    if (!bar_ || !control) return;
    QRect d = control->geometry();
    bar_->move(d.left() + (d.width() - bar_->width()) / 2, d.top() + d.height() - bar_->height());
    bar_->setVisible(opened && visible && BarShown());
    bar_->raise();
    if (!device_) return;
    QWidget* picture = device_->Display();
    // The picture gives up the bar's band only while the style shows a bar: 240 high with a bar of
    // 24 leaves 216. A display lower than the bar gives a height of 0 instead of a negative one.
    picture->setGeometry(0, 0, d.width(), std::max(0, d.height() - (BarShown() ? bar_->height() : 0)));
    picture->setVisible(IsOpen());
}

void QwiMovie::FitToPicture() {
    // A file with no picture (sound alone) leaves the control's size.
    QSize picture = IsOpen() && device_->CurrentMode() != MovieDevice::Mode::NotReady ? device_->PictureSize() : QSize();
    if (picture.isValid()) {
        // The band is added here and taken off again by PlaceBar, so a picture of 640 x 360 with a
        // bar of 24 makes the display 640 x 384 and is still shown at 640 x 360.
        if (BarShown()) picture.rheight() += bar_->height();
        control->resize(picture);
    }
    PlaceBar();
}

int QwiMovie::OpenFile(const uint8_t* value) {
    if (!value) return DOMAIN;
    if (!ServesFileMember()) return NO_MEMORY;
    uint32_t bytes = 0;
    // The second word of an array is its size in bytes, header included (byte_vector in
    // qwi_ole.cpp writes it so), and thus an upper bound for the text. The one byte more, zero
    // from the start, ends the string.
    std::memcpy(&bytes, value + 4, sizeof bytes);
    std::vector<char> buffer(bytes + 1);
    if (int rc = ArrayToRawString(value, buffer.data(), bytes)) return rc;
    QString name = UnicodeOfApl(buffer.data());
    if (!name.isEmpty()) return OpenPath(name);
    // An empty name asks for the file in a dialog that the worker waits
    // for; without a parent, the worker deletes it even after the movie
    // has gone.
    if (!System()->dialogSetAllowed) return DIALOG_NOT_ALLOWED;
    auto* dialog = new QFileDialog;
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(MOVIE_FILE_FILTER);
    return fileDialog_.Show(System(), dialog, [this](QDialog& finished, int result) {
        QStringList files = static_cast<QFileDialog&>(finished).selectedFiles();
        // Cancelling counts as a successful set, and a movie that was open stays open.
        if (result != QDialog::Accepted || files.isEmpty()) return OK;
        return OpenPath(files.first());
    });
}

int QwiMovie::OpenPath(const QString& name) {
    // As with a file that does not open, what was open before is closed.
    QFileInfo info(name);
    if (!info.isFile() || !info.isReadable()) {
        if (IsOpen()) device_->Stop();
        fileName_.clear();
        PlaceBar();
        return NO_MEMORY;
    }
    // The name is set before the device opens the file because the constructor's Loaded handler,
    // FitToPicture, takes the picture's size only when IsOpen holds. If the file fails, the Failed
    // handler clears the name again.
    fileName_ = name;
    stoppedByUser = false;
    // The device opens the file in the background; the set waits, with the
    // program's events running, until it knows whether it can play it (a
    // file it is still opening after the wait counts as opened).
    QPointer<MovieDevice> device = device_.get();
    QEventLoop wait;
    bool failed = false, settled = false;
    auto settle = [&](bool failure) {
        failed = failure;
        settled = true;
        wait.quit();
    };
    // The loop is the context of these connections, so they end with this call and the lambdas
    // cannot run after the locals they refer to have gone.
    QObject::connect(device, &MovieDevice::Loaded, &wait, [&] { settle(false); });
    QObject::connect(device, &MovieDevice::Failed, &wait, [&] { settle(true); });
    device->Open(name);
    // The device may answer during Open itself. A quit before exec has no effect, so without this
    // test the wait would then last its full 10 seconds.
    if (!settled) {
        QTimer::singleShot(MOVIE_OPEN_WAIT_MS, &wait, &QEventLoop::quit);
        // Events run during the wait and may destroy the movie. The loop then ends at once, and
        // the null pointer after it means that no member may be touched any more, so that test
        // must stay ahead of PlaceBar.
        QObject::connect(device, &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (!device) return NO_OBJECT;
    PlaceBar();
    return failed ? NO_MEMORY : OK;
}

int QwiMovie::Playing() const {
    if (!IsOpen()) return NOT_READY;
    switch (device_->CurrentMode()) {
        case MovieDevice::Mode::Playing: return PART_WAY;
        case MovieDevice::Mode::Stopped: break;
        case MovieDevice::Mode::NotReady:
        case MovieDevice::Mode::Busy: return NOT_READY;
    }
    int64_t position = device_->Position();
    // The end is tested before the start. With a length of 5000, position 0 gives 0, 1200 gives 1
    // and 5000 gives 2; a file of length 0 is at its end from the beginning.
    if (position == device_->Length()) return AT_END;
    return position == 0 ? AT_START : PART_WAY;
}

int QwiMovie::Play() {
    if (!IsOpen() || device_->CurrentMode() == MovieDevice::Mode::NotReady) return NOT_READY;
    // A movie at its end is not started again by itself: the caller has to rewind it or set its
    // position first.
    if (Playing() == AT_END) return AT_END;
    stoppedByUser = false;
    device_->Play();
    return device_->CurrentMode() == MovieDevice::Mode::Playing ? PART_WAY : NOT_READY;
}

void QwiMovie::Stop() {
    // Set before the device stops, so that Completed, should it run during that call, does not
    // start a looping movie again.
    stoppedByUser = true;
    if (IsOpen()) device_->Stop();
}

void QwiMovie::Rewind() {
    if (IsOpen()) device_->Seek(0);
}

// A looping movie raises the event on each round, after it has been started again. The device is
// played directly, since the object's own Play would refuse while the position still reads as the
// end.
void QwiMovie::Completed() {
    if (!IsOpen()) return;
    if ((style & STYLE_LOOP) && !stoppedByUser) {
        device_->Seek(0);
        device_->Play();
    }
    FireEvent(EVENT_STOP);
}

const QwiMemberTable& QwiMovie::Members() {
    using M = QwiMovie;
    constexpr auto rewind = ActionGetter<M>([](M& o) { o.Rewind(); });
    // The base's "show" and "hide", and the sets of the base's members that
    // move, size, show or hide the display: the bar follows the display.
    constexpr auto base_get = [](M& o, int member, uint8_t* area, uint32_t size) {
        // The base's table is asked by name, since the class's own table would lead back to this
        // entry. PlaceBar follows, so it reads the geometry and visibility the base has just set.
        int rc = QwiVisctrl::Members().Get(o, member, area, size);
        o.PlaceBar();
        return rc;
    };
    constexpr auto base_set = [](M& o, int member, const uint8_t* value) {
        int rc = QwiVisctrl::Members().Set(o, member, value);
        o.PlaceBar();
        return rc;
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_FILE, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return MakeCharVector(area, AplOfUnicode(o.fileName_).c_str(), size);
             },
             [](M& o, int, const uint8_t* value) { return o.OpenFile(value); }},
            {MEMBER_PLAYING, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Playing(); })},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 o.style = n;
                 // Bits 1 and 2 decide whether there is a bar, so a new style can add its band to
                 // the display or take it away: 640 x 384 becomes 640 x 360 when the bar goes.
                 o.FitToPicture();
             })},
            {MEMBER_RANGE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return MakeIntegerPair(area, 0, o.IsOpen() ? Milliseconds(o.device_->Length()) : 0);
             }},
            {MEMBER_POSITION, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.IsOpen() ? Milliseconds(o.device_->Position()) : 0; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 if (o.IsOpen() && o.device_->CurrentMode() != MovieDevice::Mode::NotReady)
                     o.device_->Seek(std::clamp<int64_t>(n, 0, o.device_->Length()));
             })},
            {MEMBER_MOVIEREF, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return int32_t(reinterpret_cast<uintptr_t>(o.bar_)); })},
            {MEMBER_VOLUME, MemberType::Number,
             [](M&, int, uint8_t* area, uint32_t) { return MakeFloatScalar(area, 1.0); },
             [](M&, int, const uint8_t* value) {
                 double v = 0;
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayFloats(value, &v, 1, &count)) return rc;
                 return count == 1 && v >= -1 && v <= 1 ? OK : DOMAIN;
             }},
            {MEMBER_COLOUR, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) {
                 int32_t first = COLOUR_NOT_GIVEN, second = COLOUR_NOT_GIVEN;
                 if (!value) return DOMAIN;
                 if (int rc = o.StoreColours(value, first, second)) return rc;
                 if (second == COLOUR_NOT_GIVEN) return OK;
                 QPalette palette = o.control->palette();
                 // A negative second colour brings back the black the constructor began with; one
                 // that was not given has already returned above and changes nothing.
                 palette.setColor(QPalette::Window, second < 0 ? QColor(Qt::black) : ColourOfNumber(second));
                 o.control->setPalette(palette);
                 o.control->update();
                 return OK;
             }},
            {MEMBER_PLAY, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Play(); })},
            {MEMBER_STOP, MemberType::Any,
             ActionGetter<M>([](M& o) { o.Stop(); })},
            {MEMBER_REWIND, MemberType::Any, rewind},
            {MEMBER_POSTER, MemberType::Any, rewind},
            {MEMBER_PREVIEW, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 // Cleared here as well as in Play, because Play returns before clearing it when
                 // the movie is at its end or not ready.
                 o.stoppedByUser = false;
                 if (o.IsOpen()) o.Play();
             })},
            {MEMBER_SHOW, MemberType::Any, base_get},
            {MEMBER_HIDE, MemberType::Any, base_get},
            {MEMBER_WHERE, MemberType::Any, nullptr, base_set},
            {MEMBER_SIZE, MemberType::Any, nullptr, base_set},
            {MEMBER_EXTENT, MemberType::Any, nullptr, base_set},
            {MEMBER_MAXSIZE, MemberType::Any, nullptr, base_set},
            {MEMBER_MINSIZE, MemberType::Any, nullptr, base_set},
            {MEMBER_ALIGN, MemberType::Any, nullptr, base_set},
            {MEMBER_ANCHORS, MemberType::Any, nullptr, base_set},
            {MEMBER_VISIBLE, MemberType::Any, nullptr, base_set},
            {MEMBER_OPENED, MemberType::Any, nullptr, base_set},
            {MEMBER_CLOSE, MemberType::Any, nullptr, base_set},
        },
        {EVENT_STOP});
    return table;
}
