// The range controls and the Timer on real widgets under the offscreen
// platform: objects made directly under a System object of their own on
// this (the GUI) thread, members set and read as tables of cases, events
// read from the System object's queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_ranges.h"
#include "frontend/guisys/qwi_timer.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::apl;
using kova_gui_test::Bytes;
using kova_gui_test::ints;
using kova_gui_test::link_last_child;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

// Codes that GetProperty and SetProperty return when they refuse a call; 0 means the call was
// accepted.
constexpr int TOO_SMALL = 4;
constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;

// The scale SetUp gives the form, so that the sizes and positions in these tests are pixels.
constexpr int PIXELS = 5;
// Upper limit in milliseconds for events to arrive; the wait ends as soon as its condition holds.
constexpr int WAIT_MS = 30000;

using Numbers = std::vector<double>;

// The shape and the numbers of a record.
std::vector<uint32_t> shape_of(const Bytes& r) {
    // The upper half of the type word is four times the rank, and one length for each axis follows
    // from byte 12. A scalar gives an empty shape.
    std::vector<uint32_t> shape;
    for (uint32_t a = 0; a < (word(r, 8) >> 16) / 4; ++a) shape.push_back(word(r, 12 + 4 * a));
    return shape;
}

Numbers numbers_of(const Bytes& r) {
    Numbers out;
    // The product over the shape, starting at 1 so that a scalar, which has no axes, still counts
    // as one number. An axis of length 0 makes the whole count 0.
    uint32_t count = 1;
    for (uint32_t n : shape_of(r)) count *= n;
    // A matrix of floats: its data follows the two shape words.
    if (shape_of(r).size() == 2) {
        // The bytes are copied as doubles without a look at the type, so a matrix passed here must
        // hold floats. They are copied and not read in place because byte 20 is no multiple of 8.
        // A table of no rows gives an empty result.
        out.resize(count);
        if (count) std::memcpy(out.data(), r.data() + 20, 8 * size_t(count));
        return out;
    }
    for (uint32_t i = 0; i < count; ++i) {
        double d = 0;
        EXPECT_EQ(GetArrayFloat(r.data(), &d, i), 0);
        out.push_back(d);
    }
    return out;
}

// Each test builds its controls under a form of its own, and the events they raise stay in the
// queue of this fixture's System object, where a test can count them.
class RangesTest : public ::testing::Test {
protected:
    // The application has to exist before the first widget. The form gets the pixel scale before a
    // test adds any control to it.
    void SetUp() override {
        kovawin_test::application();
        form_ = make<QwiWindow>("F", &system_);
        EXPECT_EQ(set(form_, MEMBER_SCALE, ints({PIXELS})), 0);
    }
    // Destroys the objects first, then carries out the deletions Qt has deferred, since no event
    // loop is running to do it.
    void TearDown() override {
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes an object and links it as the last child of its parent with a tie of its own, by which
    // a queued event names its object. The test keeps a plain pointer and does not delete it;
    // TearDown destroys the System object.
    template <typename T>
    T* make(const std::string& name, QwiObj* parent) {
        auto* object = new T(nullptr, apl(name), parent);
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    // On success the record is cut to the length it states at byte 4. The room can be made small
    // on purpose, to see a result refused that does not fit.
    int get(QwiObj* o, int member, Bytes* out = nullptr, uint32_t room = 4096) {
        Bytes area(room);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    Numbers numbers(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return numbers_of(r);
    }
    int set(QwiObj* o, int member, const Bytes& value) { return o->SetProperty(member, value.data()); }
    // Sets a handler and hooks the event, the two steps a test takes before it expects events. The
    // handler's name is only a placeholder: the tests look at the queue and do not run it.
    void handle(QwiObj* o, int event) {
        ASSERT_EQ(o->SetEventHandler(event, CharRecord(apl("X")).data()), 0);
        o->HookEvent(event);
    }
    // The queued events of one id, emptying the queue.
    int count_events(int event) {
        // The queue is a ring: entries start at the head and wrap round at its size. Clearing it
        // drops events of other ids too, so the next count covers only what happens after this
        // call.
        int n = 0;
        for (int i = 0; i < system_.eventCount; ++i)
            n += system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)].eventId == event;
        system_.ClearEventQueue();
        return n;
    }

    // One member set after another on one object: the code answered and
    // what a member then reads (no set for a member of -1).
    struct Step {
        int member;
        Bytes value;
        int code;
        int reads;
        Numbers expected;
    };
    // The steps share one object and run in order, so a step's expected reading depends on those
    // before it. After a refused set the member is read as well, to show what the refusal left in
    // place. The step number in a failure counts from 0.
    void Run(QwiObj* o, const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.member >= 0) {
                EXPECT_EQ(set(o, s.member, s.value), s.code) << "step " << i;
            }
            EXPECT_EQ(numbers(o, s.reads), s.expected) << "step " << i;
        }
    }

    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    int next_tie_ = 10;
};

TEST_F(RangesTest, ScrollValueKeepsItsRangeAndRefusesAnInvertedOne) {
    // The first four numbers read are the position, the maximum, the large change and the minimum.
    auto* scroll = make<QwiScrollBar>("S", form_);
    // Traces worth knowing: 150 with a new maximum of 200 is first cut to the old maximum 100. The
    // minimum 20 above the maximum 10 is refused as a whole. 65536 + 9 keeps 9. The new minimum 15
    // lifts the position from 10 to 15, and the fifth number 99 still reads 0. In the last step 30
    // is cut to 20, the maximum 5 lies below the minimum 15, and the 7 after it is not applied.
    Run(scroll, {
                    {-1, {}, 0, MEMBER_VALUE, {0, 100, 1, 0, 0}},
                    {-1, {}, 0, MEMBER_STYLE, {0}},
                    // Position first, limited to the old range, then the maximum.
                    {MEMBER_VALUE, ints({150, 200}), 0, MEMBER_VALUE, {100, 200, 1, 0, 0}},
                    // Four numbers are applied together.
                    {MEMBER_VALUE, ints({150, 200, 1, 0}), 0, MEMBER_VALUE, {150, 200, 1, 0, 0}},
                    {MEMBER_VALUE, ints({5, 10, 1, 20}), DOMAIN, MEMBER_VALUE, {150, 200, 1, 0, 0}},
                    {MEMBER_VALUE, ints({1, 2, 3, 4, 5, 6}), LENGTH, MEMBER_VALUE, {150, 200, 1, 0, 0}},
                    {MEMBER_VALUE, CharRecord(apl("ab")), DOMAIN, MEMBER_VALUE, {150, 200, 1, 0, 0}},
                    {MEMBER_VALUE, ints({}), 0, MEMBER_VALUE, {150, 200, 1, 0, 0}},
                    // The large change is kept as its low 16 bits.
                    {MEMBER_VALUE, ints({7, 50, 65536 + 9}), 0, MEMBER_VALUE, {7, 50, 9, 0, 0}},
                    {MEMBER_VALUE, ints({-3}), 0, MEMBER_VALUE, {0, 50, 9, 0, 0}},
                    // A maximum below the minimum stops at that step.
                    {MEMBER_VALUE, ints({10, 20, 5, 15, 99}), 0, MEMBER_VALUE, {15, 20, 5, 15, 0}},
                    {MEMBER_VALUE, ints({30, 5, 7}), DOMAIN, MEMBER_VALUE, {20, 20, 5, 15, 0}},
                });
}

TEST_F(RangesTest, ScrollFollowsItsShapeUntilAStyleIsSet) {
    auto* scroll = make<QwiScrollBar>("S", form_);
    auto* bar = static_cast<QScrollBar*>(scroll->control);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    // Sizes are height first: 100 by 50 is taller than wide and so vertical, while 20 by 100 is
    // horizontal.
    ASSERT_EQ(set(scroll, MEMBER_SIZE, ints({100, 50})), 0);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    ASSERT_EQ(set(scroll, MEMBER_SIZE, ints({20, 100})), 0);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    // An explicit style pins the direction, so the tall size that follows leaves the bar
    // horizontal.
    ASSERT_EQ(set(scroll, MEMBER_STYLE, ints({1})), 0);
    ASSERT_EQ(set(scroll, MEMBER_SIZE, ints({100, 50})), 0);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(numbers(scroll, MEMBER_STYLE), Numbers{1});
    // Style 0 hands the direction back to the shape at once: the size is still 100 by 50, so the
    // bar turns vertical without a new size being set.
    ASSERT_EQ(set(scroll, MEMBER_STYLE, ints({0})), 0);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
}

// onChange follows the position, whoever moves it, and only when it moves.
TEST_F(RangesTest, ScrollAndTrackbarRaiseChangeWhenTheirPositionMoves) {
    auto* scroll = make<QwiScrollBar>("S", form_);
    auto* track = make<QwiTrackBar>("T", form_);
    handle(scroll, EVENT_CHANGE);
    handle(track, EVENT_CHANGE);
    // The first set moves the position from 0 to 40 and raises one event, the second changes
    // nothing and raises none, and the single step raises another: two in all.
    ASSERT_EQ(set(scroll, MEMBER_VALUE, ints({40})), 0);
    ASSERT_EQ(set(scroll, MEMBER_VALUE, ints({40})), 0);
    static_cast<QScrollBar*>(scroll->control)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(count_events(EVENT_CHANGE), 2);
    ASSERT_EQ(set(track, MEMBER_VALUE, ints({30})), 0);
    // The page step is 2 by default, so the position goes from 30 to 32. With the set before it
    // that makes two events, as the scroll bar's were already cleared by the count above.
    static_cast<QSlider*>(track->control)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(numbers(track, MEMBER_VALUE), Numbers{32});
    EXPECT_EQ(count_events(EVENT_CHANGE), 2);
}

TEST_F(RangesTest, SpinnerRangesValuesAndWraps) {
    auto* spin = make<QwiSpinner>("P", form_);
    // The widest range is set first so that the 16-bit values are not limited by it: 70000 reads
    // 4464 and 40000 reads -25536. An empty range then restores 0 to 100 and brings the position
    // up to 0, which the refused empty value leaves as it is.
    Run(spin, {
                  {-1, {}, 0, MEMBER_RANGE, {0, 100}},
                  {-1, {}, 0, MEMBER_VALUE, {0}},
                  {-1, {}, 0, MEMBER_INCREMENT, {1}},
                  {-1, {}, 0, MEMBER_STYLE, {0}},
                  {MEMBER_RANGE, ints({5}), DOMAIN, MEMBER_RANGE, {0, 100}},
                  {MEMBER_RANGE, ints({1, 2, 3}), LENGTH, MEMBER_RANGE, {0, 100}},
                  {MEMBER_RANGE, ints({-32768, 32767}), 0, MEMBER_RANGE, {-32768, 32767}},
                  // Values are taken as their low 16 bits, read as signed numbers.
                  {MEMBER_VALUE, ints({70000}), 0, MEMBER_VALUE, {70000 - 65536}},
                  {MEMBER_VALUE, ints({40000}), 0, MEMBER_VALUE, {40000 - 65536}},
                  {MEMBER_RANGE, ints({}), 0, MEMBER_RANGE, {0, 100}},
                  {MEMBER_VALUE, ints({}), DOMAIN, MEMBER_VALUE, {0}},
                  {MEMBER_STYLE, ints({2}), DOMAIN, MEMBER_STYLE, {0}},
                  {MEMBER_STYLE, ints({1}), 0, MEMBER_STYLE, {1}},
                  {MEMBER_WRAP, ints({2}), DOMAIN, MEMBER_WRAP, {0}},
                  {MEMBER_INCREMENT, ints({30}), 0, MEMBER_INCREMENT, {30}},
              });
}

// Clicks step the position by the increment, stopping at the ends or
// wrapping to the other end, and each raises onChange.
TEST_F(RangesTest, SpinnerClicksStepStopOrWrap) {
    auto* spin = make<QwiSpinner>("P", form_);
    // Clicks are made through the control's own step call, so the test needs no mouse positions.
    auto* updown = static_cast<UpDownControl*>(spin->control);
    handle(spin, EVENT_CHANGE);
    ASSERT_EQ(set(spin, MEMBER_RANGE, ints({0, 10})), 0);
    ASSERT_EQ(set(spin, MEMBER_INCREMENT, ints({4})), 0);
    struct Click {
        int direction;
        int wrap;
        double reads;
    };
    // With an increment of 4 the position goes 4, 8, then 10, where 12 is stopped at the end. With
    // wrap on, a step up from 10 lands on 0 and a step down from 0 on 10, not on the remainder of
    // the step. Without wrap it goes 6, 2, and stops at 0.
    const Click clicks[] = {{1, 0, 4}, {1, 0, 8}, {1, 0, 10}, {1, 1, 0}, {-1, 1, 10}, {-1, 0, 6}, {-1, 0, 2}, {-1, 0, 0}};
    for (const Click& c : clicks) {
        ASSERT_EQ(set(spin, MEMBER_WRAP, ints({c.wrap})), 0);
        updown->Step(c.direction);
        EXPECT_EQ(numbers(spin, MEMBER_VALUE), Numbers{c.reads});
    }
    // Each click above moves the position, so there is one event for each. The range, increment
    // and wrap were set with the event already hooked and must have added none.
    EXPECT_EQ(count_events(EVENT_CHANGE), int(std::size(clicks)));
}

TEST_F(RangesTest, TrackbarRangesTicksSelectionAndIncrements) {
    auto* track = make<QwiTrackBar>("T", form_);
    // A single range number is paired with 0: 50 gives 0 to 50, and -5 gives -5 to 0. Style 32 is
    // reported while a selection exists; set by hand without one it is dropped, so 1 + 4 + 32
    // reads 5. An increment of -1 leaves that entry alone, and a single number changes only the
    // first, the page step. A tick interval also takes away style 8, which hides the marks.
    Run(track, {
                   {-1, {}, 0, MEMBER_RANGE, {0, 100}},
                   {-1, {}, 0, MEMBER_STYLE, {0}},
                   {-1, {}, 0, MEMBER_INCREMENT, {2, 1}},
                   {-1, {}, 0, MEMBER_TICKINTERVAL, {0}},
                   {MEMBER_RANGE, ints({50}), 0, MEMBER_RANGE, {0, 50}},
                   {MEMBER_RANGE, ints({-5}), 0, MEMBER_RANGE, {-5, 0}},
                   {MEMBER_RANGE, ints({1, 2, 3}), LENGTH, MEMBER_RANGE, {-5, 0}},
                   {MEMBER_RANGE, ints({20, 10}), DOMAIN, MEMBER_RANGE, {-5, 0}},
                   {MEMBER_RANGE, ints({}), 0, MEMBER_RANGE, {0, 100}},
                   // Manual ticks survive no tick marks and a tick interval of 0; a
                   // frequency forgets them.
                   {MEMBER_TICKS, ints({10, 20, 30}), 0, MEMBER_TICKS, {10, 20, 30}},
                   {MEMBER_STYLE, ints({8}), 0, MEMBER_STYLE, {8}},
                   {-1, {}, 0, MEMBER_TICKS, {10, 20, 30}},
                   {MEMBER_TICKINTERVAL, ints({0}), 0, MEMBER_TICKS, {10, 20, 30}},
                   {-1, {}, 0, MEMBER_STYLE, {0}},
                   {MEMBER_TICKINTERVAL, ints({5}), 0, MEMBER_TICKS, {}},
                   {-1, {}, 0, MEMBER_TICKINTERVAL, {5}},
                   {MEMBER_TICKS, ints(std::vector<int32_t>(51, 1)), LENGTH, MEMBER_TICKS, {}},
                   // A selection shows in the style.
                   {MEMBER_SELECTION, ints({20, 40}), 0, MEMBER_SELECTION, {20, 40}},
                   {-1, {}, 0, MEMBER_STYLE, {32}},
                   {MEMBER_SELECTION, ints({5}), LENGTH, MEMBER_SELECTION, {20, 40}},
                   {MEMBER_SELECTION, ints({}), 0, MEMBER_SELECTION, {}},
                   {MEMBER_STYLE, ints({1 + 4 + 32}), 0, MEMBER_STYLE, {1 + 4}},
                   {MEMBER_INCREMENT, ints({-1, 5}), 0, MEMBER_INCREMENT, {2, 5}},
                   {MEMBER_INCREMENT, ints({}), 0, MEMBER_INCREMENT, {2, 5}},
                   {MEMBER_INCREMENT, ints({10}), 0, MEMBER_INCREMENT, {10, 5}},
                   // Under the pixel scale the thumb is 20 long; 0 hides it.
                   {-1, {}, 0, MEMBER_SLIDERLEN, {20}},
                   {MEMBER_SLIDERLEN, ints({30}), 0, MEMBER_SLIDERLEN, {30}},
                   {MEMBER_SLIDERLEN, ints({0}), 0, MEMBER_SLIDERLEN, {0}},
                   {MEMBER_SLIDERLEN, ints({1, 2}), LENGTH, MEMBER_SLIDERLEN, {0}},
               });
    // The thumb's place and the tick table can only be read; setting either is refused even with
    // numbers.
    EXPECT_EQ(set(track, MEMBER_SLIDERWHERE, ints({1, 2, 3, 4})), DOMAIN);
    EXPECT_EQ(set(track, MEMBER_TICKPOS, ints({1})), DOMAIN);
}

// Where the ticks stand: the minimum's row first, the maximum's last, the
// marks between them in order along the bar.
TEST_F(RangesTest, TrackbarTickPositions) {
    auto* track = make<QwiTrackBar>("T", form_);
    ASSERT_EQ(set(track, MEMBER_STYLE, ints({1})), 0);
    // A bar 200 wide with a thumb of 20 gives the limits checked below: the ticks may stand from
    // 10 to 190.
    track->control->setGeometry(10, 10, 200, 40);
    ASSERT_EQ(set(track, MEMBER_SLIDERLEN, ints({20})), 0);
    struct Case {
        std::vector<std::pair<int, Bytes>> sets;
        Numbers values;
    };
    // The cases build on one another. An interval of 3 on 0 to 10 marks 3, 6 and 9, and the
    // maximum 10 is added though it is no multiple. The third case sets no marks but still shows
    // the manual ones of the second. Style 8 hides the marks, and the interval in the last case
    // shows them again; there the minimum equals the maximum, so one row serves for both.
    const Case cases[] = {
        {{{MEMBER_RANGE, ints({0, 10})}, {MEMBER_TICKINTERVAL, ints({3})}}, {0, 3, 6, 9, 10}},
        {{{MEMBER_RANGE, ints({0, 100})}, {MEMBER_TICKS, ints({10, 20, 30})}}, {0, 10, 20, 30, 100}},
        {{{MEMBER_RANGE, ints({0, 100})}, {MEMBER_TICKINTERVAL, ints({0})}}, {0, 10, 20, 30, 100}},
        {{{MEMBER_STYLE, ints({1 + 8})}}, {}},
        {{{MEMBER_RANGE, ints({4, 4})}, {MEMBER_TICKINTERVAL, ints({1})}}, {4}},
    };
    for (const Case& c : cases) {
        for (const auto& [member, value] : c.sets) ASSERT_EQ(set(track, member, value), 0);
        Bytes r;
        ASSERT_EQ(get(track, MEMBER_TICKPOS, &r), 0);
        uint32_t rows = uint32_t(c.values.size());
        // A table without rows still has two columns, so the shape is checked before the numbers
        // are read.
        EXPECT_EQ(shape_of(r), (std::vector<uint32_t>{rows, 2}));
        Numbers table = numbers_of(r);
        Numbers values;
        for (uint32_t i = 0; i < rows; ++i) {
            // The table lies row by row, the value at 2 * i and its place at 2 * i + 1. The place
            // of the row before is therefore at 2 * i - 1, and the places must rise strictly.
            values.push_back(table[2 * i]);
            if (i > 0) {
                EXPECT_LT(table[2 * i - 1], table[2 * i + 1]) << "row " << i;
            }
        }
        EXPECT_EQ(values, c.values);
        if (rows > 1) {
            // The ends lie half a thumb inside the channel.
            EXPECT_GE(table[1], 10);
            EXPECT_LE(table[2 * rows - 1], 190);
        }
    }
    // A table that does not fit answers 4.
    ASSERT_EQ(set(track, MEMBER_RANGE, ints({0, 1000})), 0);
    // An interval of 1 on 0 to 1000 makes 1001 rows of two doubles, 16016 bytes of data against
    // the 4096 offered.
    ASSERT_EQ(set(track, MEMBER_TICKINTERVAL, ints({1})), 0);
    EXPECT_EQ(get(track, MEMBER_TICKPOS, nullptr, 4096), TOO_SMALL);
    // The thumb: top, left, height, width.
    Numbers thumb = numbers(track, MEMBER_SLIDERWHERE);
    ASSERT_EQ(thumb.size(), 4u);
    // The width matches the thumb length set at the start of the test.
    EXPECT_EQ(thumb[3], 20);
}

TEST_F(RangesTest, ProgressValuesStepsAndStyle) {
    auto* progress = make<QwiProgressBar>("G", form_);
    // The numbers are position, maximum, step and minimum. As with the scroll bar, two numbers cut
    // 150 to the old maximum 100 before the maximum becomes 200. A single range number is paired
    // with 0, and the position is kept inside each new range: -5 to 0 brings 50 down to 0, where
    // it stays once the empty range restores 0 to 100. The step is 5 throughout these changes.
    Run(progress, {
                      {-1, {}, 0, MEMBER_VALUE, {0, 100, 10, 0}},
                      {-1, {}, 0, MEMBER_RANGE, {0, 100}},
                      {MEMBER_STEPIT, ints({25}), 0, MEMBER_VALUE, {25, 100, 10, 0}},
                      {MEMBER_VALUE, ints({150, 200}), 0, MEMBER_VALUE, {100, 200, 10, 0}},
                      {MEMBER_VALUE, ints({50, 80, 5, 20}), 0, MEMBER_VALUE, {50, 80, 5, 20}},
                      {MEMBER_VALUE, ints({1, 2, 3, 4, 5}), LENGTH, MEMBER_VALUE, {50, 80, 5, 20}},
                      {MEMBER_RANGE, ints({50}), 0, MEMBER_RANGE, {0, 50}},
                      {-1, {}, 0, MEMBER_VALUE, {50, 50, 5, 0}},
                      {MEMBER_RANGE, ints({-5}), 0, MEMBER_RANGE, {-5, 0}},
                      {MEMBER_RANGE, ints({}), 0, MEMBER_VALUE, {0, 100, 5, 0}},
                      {MEMBER_INCREMENT, ints({10}), 0, MEMBER_INCREMENT, {10}},
                      {MEMBER_STYLE, ints({3}), 0, MEMBER_STYLE, {3}},
                  });
    // Style 3, set in the last step, must also have turned the widget itself.
    EXPECT_EQ(static_cast<QProgressBar*>(progress->control)->orientation(), Qt::Vertical);
    // stepit without argument moves by the step, with one by its number;
    // neither passes the maximum.
    ASSERT_EQ(set(progress, MEMBER_VALUE, ints({0})), 0);
    // Reading this member is what makes the step: the position goes from 0 to 10 by the increment
    // set above.
    ASSERT_EQ(get(progress, MEMBER_STEPIT), 0);
    EXPECT_EQ(numbers(progress, MEMBER_VALUE), (Numbers{10, 100, 10, 0}));
    ASSERT_EQ(set(progress, MEMBER_STEPIT, ints({25})), 0);
    EXPECT_EQ(numbers(progress, MEMBER_VALUE), (Numbers{35, 100, 10, 0}));
    // 35 + 500 would pass the maximum, so the position stops at 100. The step of 10 is untouched
    // by the number given here.
    ASSERT_EQ(set(progress, MEMBER_STEPIT, ints({500})), 0);
    EXPECT_EQ(numbers(progress, MEMBER_VALUE), (Numbers{100, 100, 10, 0}));
}

// The timer ticks into onTimer only while enabled and opened, and stops
// when disabled: the queue is counted, the wait a safety net.
TEST_F(RangesTest, TimerTicksWhileEnabledAndOpened) {
    auto* timer = make<QwiTimer>("K", &system_);
    EXPECT_EQ(numbers(timer, MEMBER_INTERVAL), Numbers{1000});
    EXPECT_EQ(numbers(timer, MEMBER_ENABLED), Numbers{1});
    EXPECT_EQ(set(timer, MEMBER_INTERVAL, ints({-5})), DOMAIN);
    EXPECT_EQ(set(timer, MEMBER_ENABLED, ints({2})), DOMAIN);
    // The shortest interval that still runs, so that events arrive quickly.
    ASSERT_EQ(set(timer, MEMBER_INTERVAL, ints({1})), 0);
    handle(timer, EVENT_TIMER);
    // The timer is enabled, has an interval and has its event hooked, so being unopened is all
    // that keeps it still.
    EXPECT_FALSE(timer->timer->isActive()) << "not opened";
    timer->Open();
    EXPECT_TRUE(timer->timer->isActive());
    // Runs the event loop while it waits, which the timer needs in order to tick. More than three
    // events may have arrived by the time it returns, so the loop below checks as many as there
    // are.
    EXPECT_TRUE(QTest::qWaitFor([this] { return system_.eventCount >= 3; }, WAIT_MS));
    for (int i = 0; i < system_.eventCount; ++i) {
        const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
        EXPECT_EQ(e.eventId, EVENT_TIMER);
        // The tie is how an event names its object; each tick must carry this timer's.
        EXPECT_EQ(e.objectTie, timer->tie);
    }
    ASSERT_EQ(set(timer, MEMBER_ENABLED, ints({0})), 0);
    EXPECT_FALSE(timer->timer->isActive());
    // Empties the queue so that the count of 0 further down speaks only for what follows.
    system_.ClearEventQueue();
    // A tick that reaches a closed timer is dropped.
    ASSERT_EQ(set(timer, MEMBER_ENABLED, ints({1})), 0);
    timer->Close(true);
    EXPECT_FALSE(timer->timer->isActive());
    // Called directly, in place of a tick that was already on its way when the timer closed.
    timer->ControlTimer();
    EXPECT_EQ(system_.eventCount, 0);
    // An interval of 0 does not run the clock.
    timer->Open();
    // The timer is enabled and open again here, so the interval alone decides that it stops.
    ASSERT_EQ(set(timer, MEMBER_INTERVAL, ints({0})), 0);
    EXPECT_FALSE(timer->timer->isActive());
}

}  // namespace
