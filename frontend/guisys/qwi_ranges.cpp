// The range controls (see qwi_ranges.h).
#include "frontend/guisys/qwi_ranges.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// A range that no number gives.
constexpr int32_t DEFAULT_MINIMUM = 0;
constexpr int32_t DEFAULT_MAXIMUM = 100;

// Style bits.
constexpr int SCROLL_HORIZONTAL = 1;
constexpr int SPINNER_HORIZONTAL = 1;
constexpr int TRACK_HORIZONTAL = 1;
constexpr int TRACK_TICKS_TOP_LEFT = 2;
constexpr int TRACK_TICKS_BOTH = 4;
constexpr int TRACK_NO_TICKS = 8;
constexpr int TRACK_SELECTION = 32;
constexpr int PROGRESS_SMOOTH = 1;
constexpr int PROGRESS_VERTICAL = 2;

// Settings the constructors make.
constexpr int TRACK_PAGE_SIZE = 2;
constexpr int TRACK_THUMB_PIXELS = 20;
constexpr int PROGRESS_STEP = 10;
// Length of the drawn manual tick marks, and their gap from the channel.
constexpr int TICK_PIXELS = 4;
constexpr int TICK_GAP = 2;

// The integers of a value; no value is refused.
int read_ints(const uint8_t* value, int32_t* out, uint32_t capacity, uint32_t& count) {
    // A null pointer is answered with DOMAIN here, so the member setters that read through this
    // function need no null test of their own.
    if (!value) return DOMAIN;
    return GetArrayIntegers(value, out, capacity, &count);
}

// The range rule of the Trackbar and Progress: none 0 100, one n > 0 from
// 0 to n, one n <= 0 from n to 0, or the two given.
int range_of(const uint8_t* value, int32_t& minimum, int32_t& maximum) {
    int32_t n[2] = {};
    uint32_t count = 0;
    if (int rc = read_ints(value, n, 2, count)) return rc;
    minimum = DEFAULT_MINIMUM;
    maximum = DEFAULT_MAXIMUM;
    if (count == 1) {
        // A single number shares the range with zero: 50 gives 0 to 50, -30 gives -30 to 0, and 0
        // gives the empty range 0 to 0, which still passes the test at the end.
        minimum = std::min(n[0], 0);
        maximum = std::max(n[0], 0);
    } else if (count == 2) {
        minimum = n[0];
        maximum = n[1];
    }
    // Equal ends are accepted; a pair in falling order such as 10 5 is refused. The outputs are
    // written before this test, so a caller must read them only after a result of OK.
    return minimum <= maximum ? OK : DOMAIN;
}

// An integer vector; 4 when the area cannot hold it.
int int_vector(uint8_t* area, uint32_t size, const std::vector<int32_t>& values) {
    // The record is a header of four 32-bit words followed by 4 bytes for each number, so two
    // numbers take 16 + 8 = 24 bytes. The size is tested before anything is written, and a short
    // area stays untouched.
    size_t bytes = 16 + 4 * values.size();
    if (bytes > size) return TOO_SMALL;
    // The second word is the length of the whole record in bytes, header included; the fourth is
    // the count of numbers.
    uint32_t header[4] = {0, uint32_t(bytes), INT_VECTOR_WORD, uint32_t(values.size())};
    std::memcpy(area, header, sizeof header);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. Such a record is the 16-byte header alone.
    if (!values.empty()) std::memcpy(area + 16, values.data(), 4 * values.size());
    return OK;
}

// Paints the control's background with a colour of the pair: the system
// colour for the parent's or the default one, nothing when not given.
void paint_brush(QWidget* control, int32_t colour, QPalette::ColorRole system) {
    if (colour == COLOUR_NOT_GIVEN) return;
    // The system colour comes from the application's palette and not from the control's own, which
    // may still hold a colour painted by an earlier call.
    QColor brush = colour == COLOUR_PARENT || colour == COLOUR_DEFAULT ? QApplication::palette().color(system)
                                                                        : ColourOfNumber(colour);
    QPalette palette = control->palette();
    // Both roles are set because widgets differ in the one they fill their background from.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) palette.setColor(role, brush);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    control->update();
}

// Keeps the low 16 bits and reads them as a signed number: 70000 becomes 4464 and 40000 becomes
// -25536. The number wraps; it is not limited to the 16-bit range.
int16_t low16(int32_t n) { return int16_t(uint16_t(uint32_t(n) & 0xFFFF)); }

// The thumb length and visibility of one TrackSlider, in a style of its
// own (the style asks for the thumb length without naming the widget).
class TrackStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the base style. The slider is only pointed to, so the style
    // must not outlive it; the slider's constructor sees to that by becoming the style's parent.
    TrackStyle(QStyle* base, const TrackSlider* slider) : QProxyStyle(base), slider_(slider) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // The length is read from the slider at each request, so a new thumbLength takes effect at
        // the next repaint or geometry query without a new style. Other measures come from the
        // base style.
        if (metric == PM_SliderLength) return slider_->thumbLength;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_Slider && !slider_->thumbShown) {
            // The option passed in is const, so the handle is struck from a copy. The groove and
            // the tick marks are still drawn, and the thumb's rectangle can still be asked for
            // while it is hidden.
            QStyleOptionSlider without = *static_cast<const QStyleOptionSlider*>(option);
            without.subControls &= ~SC_SliderHandle;
            QProxyStyle::drawComplexControl(control, &without, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    const TrackSlider* slider_;
};

}  // namespace

// The up-down control.

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    // The expanding policy lets the two buttons share the control's area, and auto-repeat makes a
    // button held down send click after click, each of them one step.
    for (QToolButton* b : {up_, down_}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setAutoRepeat(true);
    }
    // Must follow the creation of the layout, which it fetches from the widget. It also gives the
    // buttons their arrows, which nothing above has set.
    SetHorizontal(false);
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDownControl::SetHorizontal(bool on) {
    horizontal_ = on;
    auto* layout = static_cast<QBoxLayout*>(this->layout());
    // Down (left) first when horizontal; up on top when vertical.
    layout->removeWidget(up_);
    // A box layout shows its widgets in the order they were added, so both are taken out and added
    // again in the order the new direction needs.
    layout->removeWidget(down_);
    layout->setDirection(on ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout->addWidget(on ? down_ : up_);
    layout->addWidget(on ? up_ : down_);
    up_->setArrowType(on ? Qt::RightArrow : Qt::UpArrow);
    down_->setArrowType(on ? Qt::LeftArrow : Qt::DownArrow);
}

// Moves the position by one increment up or down, keeps it in the range and then reports the
// click. The two ends may be stored in falling order, so they are sorted first.
void UpDownControl::Step(int direction) {
    int low = std::min(minimum, maximum), high = std::max(minimum, maximum);
    // Worked out in 64 bits, since a 32-bit increment added to the position could overflow an int.
    int64_t next = int64_t(position) + int64_t(direction) * increment;
    // Wrapping goes to the opposite end and carries no remainder. With a range of 0 to 10,
    // position 9 and increment 5, the sum 14 becomes 0 with wrap and 10 without.
    if (next > high) next = wrap ? low : high;
    if (next < low) next = wrap ? high : low;
    position = int16_t(next);
    // The report is made even when the position did not move, as when stepping up at the top
    // without wrap.
    if (clicked) clicked();
}

// The track slider.

TrackSlider::TrackSlider(QWidget* parent) : QSlider(parent) {
    // A fresh base style is created by name because the proxy will own and delete its base;
    // handing it the application's own style would give that one away.
    auto* style = new TrackStyle(QStyleFactory::create(QApplication::style()->name()), this);
    // setStyle does not take ownership, so the parent link is what deletes the style together with
    // the slider.
    style->setParent(this);
    setStyle(style);
}

// Built anew on each call, so the rectangles and positions derived from it follow the slider's
// present range, value, orientation and size.
QStyleOptionSlider TrackSlider::Option() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return option;
}

// The style places the handle, and it asks TrackStyle for the handle's length, so the answer
// follows thumbLength.
QRect TrackSlider::ThumbRect() const {
    QStyleOptionSlider option = Option();
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

QRect TrackSlider::ChannelRect() const {
    QStyleOptionSlider option = Option();
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

// Gives the pixels, along the slider's axis, where the middle of the thumb stands at the two ends
// of its travel. A channel from pixel 0 to 199 with a thumb of 20 gives 0 + 10 = 10 and 200 - 10 =
// 190.
void TrackSlider::TickEnds(int& first, int& last) const {
    bool horizontal = orientation() == Qt::Horizontal;
    QRect thumb = ThumbRect(), channel = ChannelRect();
    int half = (horizontal ? thumb.width() : thumb.height()) / 2;
    first = (horizontal ? channel.left() : channel.top()) + half;
    // QRect's right and bottom are the last pixel inside the rectangle, so 1 is added to get the
    // edge.
    last = (horizontal ? channel.right() + 1 : channel.bottom() + 1) - half;
}

// Maps a value to a pixel by its share of the range between the tick ends. With ends 10 and 190
// and a range of 0 to 100, the value 25 gives 10 + 0.25 * 180 = 55, or 145 when the scale is
// turned round.
double TrackSlider::PositionOf(int value) const {
    int first = 0, last = 0;
    TickEnds(first, last);
    // A range of one value would divide by zero below, so its only value stands at the first end.
    if (maximum() == minimum()) return first;
    double part = double(value - minimum()) / double(maximum() - minimum());
    if (Option().upsideDown) part = 1 - part;
    return first + part * (last - first);
}

// Hands the tick settings to Qt, which draws only the evenly spaced automatic marks. Call it after
// changing mode, side or frequency, as Qt does not see those fields by itself.
void TrackSlider::ShowTicks() {
    if (mode != TickMode::Automatic) {
        // Qt's own marks are switched off in both other modes: None shows no marks, and the manual
        // ones are drawn by paintEvent.
        setTickPosition(NoTicks);
        update();
        return;
    }
    setTickInterval(frequency);
    switch (side) {
        case TickSide::BottomRight: setTickPosition(TicksBelow); break;
        case TickSide::TopLeft: setTickPosition(TicksAbove); break;
        case TickSide::Both: setTickPosition(TicksBothSides); break;
    }
}

// Qt paints the slider first; the selection band and the manual marks then go on top, placed by
// the same PositionOf that the tick table uses, so the picture and the reported positions agree.
void TrackSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QPainter painter(this);
    bool horizontal = orientation() == Qt::Horizontal;
    QRect channel = ChannelRect();
    if (selectionStart != selectionEnd) {
        // The two ends are put in order here, since the selection may be stored backwards and a
        // turned-round scale reverses the pixels too.
        double a = PositionOf(selectionStart), b = PositionOf(selectionEnd);
        QRectF band = horizontal ? QRectF(std::min(a, b), channel.top(), std::abs(b - a), channel.height())
                                 : QRectF(channel.left(), std::min(a, b), channel.width(), std::abs(b - a));
        painter.fillRect(band, palette().color(QPalette::Highlight));
    }
    if (mode != TickMode::Manual) return;
    // The first and last marks, and one for each manual tick.
    std::vector<int32_t> values = manualTicks;
    // The two ends are added to a copy, so the stored list keeps only the ticks that were given.
    values.push_back(minimum());
    values.push_back(maximum());
    painter.setPen(palette().color(QPalette::WindowText));
    // The marks start TICK_GAP away from the channel and run outward. With the channel's top at
    // 10, the upper marks go from 4 to 8.
    int before = (horizontal ? channel.top() : channel.left()) - TICK_GAP;
    int after = (horizontal ? channel.bottom() : channel.right()) + TICK_GAP;
    for (int32_t v : values) {
        // A tick outside the range is skipped but stays in the list, so a later, wider range shows
        // it.
        if (v < minimum() || v > maximum()) continue;
        int at = int(PositionOf(v));
        auto mark = [&](int from, int to) {
            if (horizontal) painter.drawLine(at, from, at, to);
            else painter.drawLine(from, at, to, at);
        };
        // Each test excludes the one side that must stay bare, so Both passes both tests and gets
        // a mark on either side of the channel.
        if (side != TickSide::BottomRight) mark(before - TICK_PIXELS, before);
        if (side != TickSide::TopLeft) mark(after, after + TICK_PIXELS);
    }
}

// Scroll.

QwiScrollBar::QwiScrollBar(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_SCROLL;
    auto* bar = new QScrollBar(Qt::Horizontal, parent_object->control);
    bar->setRange(DEFAULT_MINIMUM, DEFAULT_MAXIMUM);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    AttachControl(bar);
    // Qt sends this signal whenever the value changes, by the user's hand or by an assignment to a
    // member, so both lead to FireEvent.
    QObject::connect(bar, &QScrollBar::valueChanged, [this] { FireEvent(EVENT_CHANGE); });
    bar->show();
}

// The cast is right only because the constructor attaches a QScrollBar and nothing else.
QScrollBar* QwiScrollBar::Bar() const { return static_cast<QScrollBar*>(control); }

// The numbers are position, maximum, page length, minimum and a fifth that is not used. The getter
// answers five numbers in this order, so a value that was read can be assigned again.
int QwiScrollBar::SetValue(const uint8_t* value) {
    int32_t n[5] = {};
    uint32_t count = 0;
    if (int rc = read_ints(value, n, 5, count)) return rc;
    QScrollBar* bar = Bar();
    // An empty value is accepted and changes nothing.
    if (count == 0) return OK;
    if (count <= 3) {
        bar->setValue(std::clamp(n[0], bar->minimum(), bar->maximum()));
        if (count >= 2) {
            if (n[1] < bar->minimum()) return DOMAIN;
            bar->setMaximum(n[1]);
        }
    } else {
        // With four or five numbers both ends are known, so they are tested before anything
        // changes, and the range is set first for the position to be limited to the new ends.
        if (n[1] < n[3]) return DOMAIN;
        bar->setRange(n[3], n[1]);
        bar->setValue(std::clamp(n[0], n[3], n[1]));
    }
    if (count >= 3) {
        // The number is kept with its sign for reading back, while Qt gets a positive step of at
        // least 1: -5 reads back as -5 and pages by 5, and 0 pages by 1.
        largeChange_ = low16(n[2]);
        bar->setPageStep(std::max<int32_t>(1, std::abs(largeChange_)));
    }
    return OK;
}

const QwiMemberTable& QwiScrollBar::Members() {
    using M = QwiScrollBar;
    // The setter for the three placing members. The base class places the control first, so that
    // the height and width compared afterwards are the new ones.
    constexpr auto place_set = [](M& o, int member, const uint8_t* value) {
        int rc = QwiVisctrl::Members().Set(o, member, value);
        // Until a style is assigned, the bar turns to follow its shape: vertical when taller than
        // wide, otherwise horizontal, a square included.
        if (rc == OK && o.style < 0)
            o.Bar()->setOrientation(o.control->height() > o.control->width() ? Qt::Vertical : Qt::Horizontal);
        return rc;
    };
    // The table is built on the first call and shared by the objects of the class, so its handlers
    // capture nothing and get the object as an argument.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 QScrollBar* bar = o.Bar();
                 return int_vector(area, size, {bar->value(), bar->maximum(), o.largeChange_, bar->minimum(), 0});
             },
             [](M& o, int, const uint8_t* value) { return o.SetValue(value); }},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style < 0 ? 0 : o.style; }),
             IntegerSetter<M>([](M& o, int32_t code) {
                 // Storing a code of 0 or more also ends the turning by shape, so a later change
                 // of size keeps this orientation.
                 o.style = code;
                 o.Bar()->setOrientation(code & SCROLL_HORIZONTAL ? Qt::Horizontal : Qt::Vertical);
             })},
            {MEMBER_WHERE, MemberType::Any, nullptr, place_set},
            {MEMBER_SIZE, MemberType::Any, nullptr, place_set},
            {MEMBER_EXTENT, MemberType::Any, nullptr, place_set},
            {MEMBER_COLOUR, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) {
                 int32_t first = 0, second = 0;
                 if (int rc = o.StoreColours(value, first, second)) return rc;
                 paint_brush(o.control, first, QPalette::ButtonText);
                 return OK;
             }},
        },
        {EVENT_CHANGE});
    return table;
}

// Spinner.

QwiSpinner::QwiSpinner(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_SPINNER;
    auto* updown = new UpDownControl(parent_object->control);
    AttachControl(updown);
    // Only a step by the buttons calls this, so assigning the value or the range moves the
    // position without a change event, unlike the scroll bar.
    updown->clicked = [this] { ControlSpin(); };
    updown->show();
}

UpDownControl* QwiSpinner::Control() const { return static_cast<UpDownControl*>(control); }

void QwiSpinner::ControlSpin() { FireEvent(EVENT_CHANGE); }

const QwiMemberTable& QwiSpinner::Members() {
    using M = QwiSpinner;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Control()->position; }),
             IntegerSetter<M>([](M& o, int32_t n) {
                 UpDownControl* updown = o.Control();
                 // The range may be stored in falling order, and std::clamp needs its lower limit
                 // first.
                 int16_t low = std::min(updown->minimum, updown->maximum);
                 int16_t high = std::max(updown->minimum, updown->maximum);
                 // The number is cut to 16 bits before it is limited. With a range of 0 to 100,
                 // 70000 becomes 4464 and then 100, but 40000 becomes -25536 and then 0.
                 updown->position = std::clamp(low16(n), low, high);
             })},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Control()->Horizontal() ? SPINNER_HORIZONTAL : 0; }),
             BooleanSetter<M>([](M& o, bool horizontal) { o.Control()->SetHorizontal(horizontal); })},
            {MEMBER_RANGE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 UpDownControl* updown = o.Control();
                 return int_vector(area, size, {updown->minimum, updown->maximum});
             },
             [](M& o, int, const uint8_t* value) {
                 UpDownControl* updown = o.Control();
                 int32_t n[2] = {DEFAULT_MINIMUM, DEFAULT_MAXIMUM};
                 uint32_t count = 0;
                 if (int rc = read_ints(value, n, 2, count)) return rc;
                 // A single number is refused here, unlike in the range rule of the Trackbar and
                 // Progress. An empty value brings back 0 to 100.
                 if (count == 1) return DOMAIN;
                 if (count == 0) n[0] = DEFAULT_MINIMUM, n[1] = DEFAULT_MAXIMUM;
                 // The ends are stored in the order given, so 100 0 reads back as 100 0; they are
                 // sorted only where they serve as limits.
                 updown->minimum = low16(n[0]);
                 updown->maximum = low16(n[1]);
                 int16_t low = std::min(updown->minimum, updown->maximum);
                 int16_t high = std::max(updown->minimum, updown->maximum);
                 // A position left outside the new range is pulled to its nearer end: 80 becomes
                 // 50 when the range changes to 0 50.
                 updown->position = std::clamp(updown->position, low, high);
                 return OK;
             }},
            {MEMBER_INCREMENT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Control()->increment; }),
             [](M& o, int, const uint8_t* value) { return ReadOneInteger(value, o.Control()->increment); }},
            {MEMBER_WRAP, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.Control()->wrap; }),
             [](M& o, int, const uint8_t* value) { return ReadOneBoolean(value, o.Control()->wrap); }},
        },
        {EVENT_CHANGE});
    return table;
}

// Trackbar.

QwiTrackBar::QwiTrackBar(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_TRACKBAR;
    auto* slider = new TrackSlider(parent_object->control);
    slider->setOrientation(Qt::Vertical);
    // The minimum at the top of a vertical bar.
    slider->setInvertedAppearance(true);
    // Goes together with the inverted appearance, so that the keys move the thumb in the direction
    // the scale is drawn. The style setter changes the two together as well.
    slider->setInvertedControls(true);
    slider->setRange(DEFAULT_MINIMUM, DEFAULT_MAXIMUM);
    slider->setPageStep(TRACK_PAGE_SIZE);
    slider->setSingleStep(1);
    slider->thumbLength = TRACK_THUMB_PIXELS;
    // Passes the slider's starting mode, side and frequency to Qt, which would otherwise show no
    // marks.
    slider->ShowTicks();
    AttachControl(slider);
    QObject::connect(slider, &QSlider::valueChanged, [this] { FireEvent(EVENT_CHANGE); });
    slider->show();
}

TrackSlider* QwiTrackBar::Slider() const { return static_cast<TrackSlider*>(control); }

// Gives the pixels per unit along the bar's own axis. Pixels are divided by it on the way out and
// units multiplied by it on the way in, so at a factor of 10 a thumb of 20 pixels reads as 2.
double QwiTrackBar::AxisFactor() const {
    double x = 1, y = 1;
    GetScaleFactors(x, y, false);
    return Slider()->orientation() == Qt::Horizontal ? x : y;
}

// Answers a table with a row for each mark, holding its value and its position in units. With no
// marks shown, it has no rows.
int QwiTrackBar::GetTickPositions(uint8_t* area, uint32_t size) {
    TrackSlider* slider = Slider();
    int64_t rows = 0, step = 1;
    if (slider->mode == TickMode::Automatic) {
        // Counts the marks strictly between the ends, plus two for the ends. From 0 to 100 by 30
        // this is 99 / 30 = 3, plus 2: the rows 0, 30, 60, 90 and 100. Taking 1 off keeps a mark
        // that falls on the maximum from counting twice. The frequency must not be zero; the
        // interval setter stores only positive ones.
        rows = (int64_t(slider->maximum()) - slider->minimum() - 1) / slider->frequency + 2;
        step = slider->frequency;
    } else if (slider->mode == TickMode::Manual) {
        rows = int64_t(slider->manualTicks.size()) + 2;
    }
    rows = std::max<int64_t>(rows, 0);
    // A row is two 8-byte numbers and the matrix header takes 20 bytes, so 11 rows need 196. The
    // test comes before the rows are built.
    if (16 * rows + 20 > int64_t(size)) return TOO_SMALL;
    double factor = AxisFactor();
    int first = 0, last = 0;
    slider->TickEnds(first, last);
    std::vector<double> values;
    for (int64_t row = 0; row < rows; ++row) {
        // The first row is the minimum's; the last the maximum's.  A table
        // of one row holds the minimum alone.
        if (row == 0) {
            values.insert(values.end(), {double(slider->minimum()), first / factor});
        } else if (row == rows - 1) {
            values.insert(values.end(), {double(slider->maximum()), last / factor});
        } else {
            // Row 0 belongs to the minimum, so row 1 is the first step above it, or the first
            // manual tick at index 0.
            int64_t value = slider->mode == TickMode::Automatic
                                ? slider->minimum() + row * step
                                : slider->manualTicks[size_t(row - 1)];
            values.insert(values.end(), {double(value), slider->PositionOf(int(value)) / factor});
        }
    }
    return WriteRecord(FloatMatrixRecord(values, uint32_t(rows), 2), area, size);
}

const QwiMemberTable& QwiTrackBar::Members() {
    using M = QwiTrackBar;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.Slider()->value(); }),
             IntegerSetter<M>([](M& o, int32_t n) { o.Slider()->setValue(n); })},
            {MEMBER_STYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // The code is put together from the slider's present state, so it also reflects
                 // changes made through other members, such as a selection or a tick interval.
                 TrackSlider* slider = o.Slider();
                 int code = slider->orientation() == Qt::Horizontal ? TRACK_HORIZONTAL : 0;
                 if (slider->side == TickSide::TopLeft) code |= TRACK_TICKS_TOP_LEFT;
                 if (slider->side == TickSide::Both) code |= TRACK_TICKS_BOTH;
                 if (slider->mode == TickMode::None) code |= TRACK_NO_TICKS;
                 if (slider->selectionStart != slider->selectionEnd) code |= TRACK_SELECTION;
                 return MakeIntegerScalar(area, code);
             },
             [](M& o, int, const uint8_t* value) {
                 TrackSlider* slider = o.Slider();
                 int32_t code = 0;
                 if (int rc = ReadOneInteger(value, code)) return rc;
                 bool horizontal = code & TRACK_HORIZONTAL;
                 slider->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
                 // Only a vertical bar is turned round, which puts its minimum at the top; a
                 // horizontal one runs in Qt's usual direction.
                 slider->setInvertedAppearance(!horizontal);
                 slider->setInvertedControls(!horizontal);
                 // The top-left bit is tested first and wins over the bit for both sides: code 7
                 // gives a horizontal bar with marks at the top only.
                 slider->side = code & TRACK_TICKS_TOP_LEFT ? TickSide::TopLeft
                                : code & TRACK_TICKS_BOTH   ? TickSide::Both
                                                            : TickSide::BottomRight;
                 // Only switches the marks off. A code without this bit leaves the mode alone; the
                 // tick interval or the manual ticks set another one.
                 if (code & TRACK_NO_TICKS) slider->mode = TickMode::None;
                 slider->ShowTicks();
                 return OK;
             }},
            {MEMBER_RANGE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return int_vector(area, size, {o.Slider()->minimum(), o.Slider()->maximum()});
             },
             [](M& o, int, const uint8_t* value) {
                 int32_t minimum = 0, maximum = 0;
                 // The range is read into locals first, so a refused value leaves the slider as it
                 // was.
                 if (int rc = range_of(value, minimum, maximum)) return rc;
                 o.Slider()->setRange(minimum, maximum);
                 o.Slider()->update();
                 return OK;
             }},
            {MEMBER_TICKINTERVAL, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 TrackSlider* slider = o.Slider();
                 // Reads 0 for manual marks and also when no marks are shown.
                 return MakeIntegerScalar(area, slider->mode == TickMode::Automatic ? slider->frequency : 0);
             },
             [](M& o, int, const uint8_t* value) {
                 TrackSlider* slider = o.Slider();
                 int32_t n = 0;
                 if (int rc = ReadOneInteger(value, n)) return rc;
                 // Zero changes to manual marks and keeps the list of ticks; a positive interval
                 // drops the list and spaces the marks evenly.
                 if (n == 0) {
                     slider->mode = TickMode::Manual;
                 } else {
                     if (n < 0) return DOMAIN;
                     slider->mode = TickMode::Automatic;
                     // The ticks are held twice, in the object for reading back and in the slider
                     // for drawing, so both copies must be cleared or set together.
                     o.tickCount = 0;
                     slider->manualTicks.clear();
                     slider->frequency = n;
                 }
                 slider->ShowTicks();
                 return OK;
             }},
            {MEMBER_INCREMENT, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return int_vector(area, size, {o.Slider()->pageStep(), o.Slider()->singleStep()});
             },
             [](M& o, int, const uint8_t* value) {
                 int32_t n[2] = {};
                 uint32_t count = 0;
                 if (int rc = read_ints(value, n, 2, count)) return rc;
                 // A -1 leaves its step unchanged, so -1 5 sets only the single step. One number
                 // alone sets only the page step.
                 if (count >= 1 && n[0] != -1) o.Slider()->setPageStep(n[0]);
                 if (count >= 2 && n[1] != -1) o.Slider()->setSingleStep(n[1]);
                 return OK;
             }},
            {MEMBER_TICKS, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return int_vector(area, size, std::vector<int32_t>(o.ticks.begin(), o.ticks.begin() + o.tickCount));
             },
             [](M& o, int, const uint8_t* value) {
                 TrackSlider* slider = o.Slider();
                 int32_t n[TRACKBAR_TICK_LIMIT] = {};
                 uint32_t count = 0;
                 if (int rc = read_ints(value, n, TRACKBAR_TICK_LIMIT, count)) return rc;
                 std::copy(n, n + count, o.ticks.begin());
                 // The object's count goes with its own copy of the ticks, and the getter answers
                 // just that many of them.
                 o.tickCount = int(count);
                 slider->manualTicks.assign(n, n + count);
                 // Giving ticks always changes to manual marks. An empty value clears the list and
                 // leaves the marks at the two ends.
                 slider->mode = TickMode::Manual;
                 slider->ShowTicks();
                 return OK;
             }},
            {MEMBER_SELECTION, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 TrackSlider* slider = o.Slider();
                 // Equal ends mean no selection, so after 5 5 is assigned the member reads as an
                 // empty vector.
                 if (slider->selectionStart == slider->selectionEnd) return int_vector(area, size, {});
                 return int_vector(area, size, {slider->selectionStart, slider->selectionEnd});
             },
             [](M& o, int, const uint8_t* value) {
                 TrackSlider* slider = o.Slider();
                 int32_t n[2] = {};
                 uint32_t count = 0;
                 if (int rc = read_ints(value, n, 2, count)) return rc;
                 // A selection needs both its ends, and one number is refused. An empty value sets
                 // both to 0, which clears the selection.
                 if (count == 1) return LENGTH;
                 slider->selectionStart = count == 2 ? n[0] : 0;
                 slider->selectionEnd = count == 2 ? n[1] : 0;
                 slider->update();
                 return OK;
             }},
            {MEMBER_SLIDERLEN, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // A hidden thumb reads as 0, although its last length is still kept in pixels.
                 if (!o.Slider()->thumbShown) return MakeIntegerScalar(area, 0);
                 return MakeFloatScalar(area, o.Slider()->thumbLength / o.AxisFactor());
             },
             [](M& o, int, const uint8_t* value) {
                 TrackSlider* slider = o.Slider();
                 double n[1] = {};
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayFloats(value, n, 1, &count)) return rc;
                 if (count != 1) return LENGTH;
                 if (n[0] < 0) return DOMAIN;
                 slider->thumbShown = n[0] != 0;
                 // The length is turned from units into whole pixels: at a factor of 8, 2.5 units
                 // give 20. A positive length never falls below 1 pixel, since only 0 itself hides
                 // the thumb, and hiding it keeps the old length.
                 if (slider->thumbShown) slider->thumbLength = std::max(1, int(std::trunc(n[0] * o.AxisFactor())));
                 slider->update();
                 return OK;
             }},
            {MEMBER_SLIDERWHERE, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 double x = 1, y = 1;
                 o.GetScaleFactors(x, y, false);
                 QRect thumb = o.Slider()->ThumbRect();
                 // The order is top, left, height and width, with the vertical measures divided by
                 // y and the horizontal ones by x, whichever way the bar lies.
                 return WriteRecord(FloatVectorRecord({thumb.top() / y, thumb.left() / x, thumb.height() / y,
                                                       thumb.width() / x}),
                                    area, size);
             }},
            {MEMBER_TICKPOS, MemberType::Number,
             [](M& o, int, uint8_t* area, uint32_t size) { return o.GetTickPositions(area, size); }},
            {MEMBER_COLOUR, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) {
                 int32_t first = 0, second = 0;
                 if (int rc = o.StoreColours(value, first, second)) return rc;
                 paint_brush(o.control, first, QPalette::Base);
                 return OK;
             }},
        },
        {EVENT_CHANGE});
    return table;
}

// Progress.

QwiProgressBar::QwiProgressBar(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object), step_(PROGRESS_STEP) {
    classId = CLASS_PROGRESS;
    auto* bar = new QProgressBar(parent_object->control);
    bar->setTextVisible(false);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(DEFAULT_MINIMUM, DEFAULT_MAXIMUM);
    // A new QProgressBar stands at -1, before its minimum, so the position is set for the value
    // member to read 0.
    bar->setValue(0);
    AttachControl(bar);
    bar->show();
}

QProgressBar* QwiProgressBar::Bar() const { return static_cast<QProgressBar*>(control); }

// Callers must pass a minimum no greater than the maximum, which MoveTo's clamp relies on. If the
// position is 80 and the new range 0 to 50, it ends at 50.
void QwiProgressBar::SetRange(int32_t minimum, int32_t maximum) {
    // The bar forgets a position outside its new range; it is limited to
    // the range instead.
    int64_t position = Bar()->value();
    Bar()->setRange(minimum, maximum);
    MoveTo(position);
}

// Takes 64 bits so that a position plus a step cannot overflow on its way here. The limiting is
// needed because QProgressBar ignores a value outside its range: from 95 a step of 10 would then
// do nothing, where this moves to 100.
void QwiProgressBar::MoveTo(int64_t position) {
    QProgressBar* bar = Bar();
    bar->setValue(int(std::clamp<int64_t>(position, bar->minimum(), bar->maximum())));
}

const QwiMemberTable& QwiProgressBar::Members() {
    using M = QwiProgressBar;
    // The list of events at the end of the table is empty: unlike the other range controls, this
    // one adds no change event.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 QProgressBar* bar = o.Bar();
                 return int_vector(area, size, {bar->value(), bar->maximum(), o.step_, bar->minimum()});
             },
             [](M& o, int, const uint8_t* value) {
                 QProgressBar* bar = o.Bar();
                 int32_t n[4] = {};
                 uint32_t count = 0;
                 if (int rc = read_ints(value, n, 4, count)) return rc;
                 // Position, maximum, step, minimum, each in turn.
                 if (count >= 1) o.MoveTo(n[0]);
                 if (count >= 2) {
                     // Tested against the minimum now in force, since a new minimum is taken only
                     // with the fourth number. On a bar from 0 to 100, the value 150 200 first
                     // moves the position to 100 and then raises the maximum to 200, leaving the
                     // position at 100.
                     if (n[1] < bar->minimum()) return DOMAIN;
                     o.SetRange(bar->minimum(), n[1]);
                 }
                 if (count >= 3) o.step_ = n[2];
                 if (count >= 4) {
                     // Here the maximum is the one just set from the second number, so the new
                     // minimum is compared with that.
                     if (n[3] > bar->maximum()) return DOMAIN;
                     o.SetRange(n[3], bar->maximum());
                 }
                 return OK;
             }},
            {MEMBER_STYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return MakeIntegerScalar(area, (o.smooth_ ? PROGRESS_SMOOTH : 0) |
                                                    (o.Bar()->orientation() == Qt::Vertical ? PROGRESS_VERTICAL : 0));
             },
             IntegerSetter<M>([](M& o, int32_t code) {
                 // The smooth bit is stored for the getter to answer; the orientation is the part
                 // of the code that is passed to the bar here.
                 o.smooth_ = code & PROGRESS_SMOOTH;
                 o.Bar()->setOrientation(code & PROGRESS_VERTICAL ? Qt::Vertical : Qt::Horizontal);
             })},
            {MEMBER_RANGE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return int_vector(area, size, {o.Bar()->minimum(), o.Bar()->maximum()});
             },
             [](M& o, int, const uint8_t* value) {
                 int32_t minimum = 0, maximum = 0;
                 if (int rc = range_of(value, minimum, maximum)) return rc;
                 // Goes through SetRange and not straight to the bar, so that the position is kept
                 // within the new range.
                 o.SetRange(minimum, maximum);
                 return OK;
             }},
            {MEMBER_INCREMENT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.step_; }),
             [](M& o, int, const uint8_t* value) { return ReadOneInteger(value, o.step_); }},
            {MEMBER_STEPIT, MemberType::Any,
             ActionGetter<M>([](M& o) { o.MoveTo(int64_t(o.Bar()->value()) + o.step_); }),
             IntegerSetter<M>([](M& o, int32_t n) { o.MoveTo(int64_t(o.Bar()->value()) + n); })},
            {MEMBER_COLOUR, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) {
                 int32_t first = 0, second = 0;
                 if (int rc = o.StoreColours(value, first, second)) return rc;
                 // The second colour of the pair is painted here, where the scroll bar and the
                 // track bar use the first.
                 paint_brush(o.control, second, QPalette::Base);
                 return OK;
             }},
        },
        {});
    return table;
}
