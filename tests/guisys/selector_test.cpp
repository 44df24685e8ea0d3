// The Selector with its Pages and the Splitter on real widgets under the
// offscreen platform: objects made directly under a System object of their
// own on this (the GUI) thread, members set and read as tables of cases,
// events read from the System object's queue in the order they came.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_selector.h"
#include "frontend/guisys/qwi_shapes.h"
#include "frontend/guisys/qwi_splitter.h"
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

// Codes that SetProperty and GetProperty return, with 0 for success. They are literals here, so a
// code that changes in the library fails the cases below.
constexpr int DOMAIN = 12;
constexpr int RANK = 16;
constexpr int LENGTH = 20;
constexpr int NO_OBJECT = 88;

// Values for MEMBER_SCALE. Under PIXELS a size or limit is a plain pixel count; under CHARACTERS
// it is multiplied by the factors GetScaleFactors gives.
constexpr int PIXELS = 5;
constexpr int CHARACTERS = 1;

Bytes floats(const std::vector<double>& values) { return FloatVectorRecord(values); }

class SelectorTest : public ::testing::Test {
protected:
    // Builds the window every test starts from. The application object has to come first, since Qt
    // allows no widget without one. The pixel scale is set before any child is made, so the
    // numbers in the tests can be compared with widget geometry directly.
    void SetUp() override {
        kovawin_test::application();
        form_ = make<QwiWindow>("F", &system_);
        EXPECT_EQ(set(form_, MEMBER_SCALE, ints({PIXELS})), 0);
        form_->control->resize(400, 300);
    }
    void TearDown() override {
        // Destroy runs while system_ is still alive. Widgets released with deleteLater would then
        // wait for an event loop, so their deferred deletes are delivered here, for all receivers,
        // before the next test builds its own window.
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes an object and links it as the last child of its parent, so creation order is child
    // order. Each object takes the next tie, starting with 10 for the form. Tests hold only plain
    // pointers and never delete them; teardown goes through system_.Destroy().
    template <typename T>
    T* make(const std::string& name, QwiObj* parent) {
        auto* object = new T(nullptr, apl(name), parent);
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    // Reads a member into a 4096-byte area and cuts the copy to the record's own length, which
    // stands in the word at byte 4. On a refusal `out` keeps what it held, so callers check the
    // code first.
    int get(QwiObj* o, int member, Bytes* out = nullptr) {
        Bytes area(4096);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    double number(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        // No test expects -999, so a read that fails can't pass for a real 0.
        double d = -999;
        EXPECT_EQ(GetArrayFloat(r.data(), &d, 0), 0);
        return d;
    }
    std::string chars(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        // The buffer is zero-filled and its last byte is withheld from the conversion, so the text
        // is terminated at any length up to 511.
        char buffer[512] = {};
        EXPECT_EQ(ArrayToAnsiString(r.data(), buffer, sizeof buffer - 1), 0);
        return buffer;
    }
    int set(QwiObj* o, int member, const Bytes& value) { return o->SetProperty(member, value.data()); }
    void handle(QwiObj* o, int event) {
        // Queue tests need both steps, the handler text and the hook. A failed ASSERT leaves only
        // this helper, so the hook is skipped while the calling test runs on.
        ASSERT_EQ(o->SetEventHandler(event, CharRecord(apl("X")).data()), 0);
        o->HookEvent(event);
    }
    // The queued events as (object tie, event id), emptying the queue.
    std::vector<std::pair<int, int>> take_events() {
        std::vector<std::pair<int, int>> out;
        // The queue is a ring, so event i sits at (eventHead + i) modulo its size. With the head
        // on the last slot and two events waiting, the second is read from slot 0.
        for (int i = 0; i < system_.eventCount; ++i) {
            const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
            out.emplace_back(e.objectTie, e.eventId);
        }
        // Cleared only after the copies are made, because `e` refers into the ring itself. Each
        // call therefore returns just the events raised since the one before.
        system_.ClearEventQueue();
        return out;
    }
    // A selector with pages named P1, P2, ...
    QwiSelector* selector_with(int pages) {
        auto* s = make<QwiSelector>("S", form_);
        for (int i = 1; i <= pages; ++i) pages_.push_back(make<QwiPage>("P" + std::to_string(i), s));
        return s;
    }
    QTabWidget* tabs(QwiSelector* s) { return s->Tabs(); }

    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    // Pages in the order they were made, so pages_[0] is P1. Moving a page through MEMBER_ORDER
    // doesn't reorder this vector; an index here then no longer gives the tab's position.
    std::vector<QwiPage*> pages_;
    int next_tie_ = 10;
};

// With no pages the value reads 0 and even 1 is refused. Once there are three pages the accepted
// values are the whole numbers 1 to 3.
TEST_F(SelectorTest, ValueCountsEveryPageAndRefusesOthers) {
    auto* s = make<QwiSelector>("S", form_);
    EXPECT_EQ(number(s, MEMBER_VALUE), 0);
    EXPECT_EQ(set(s, MEMBER_VALUE, ints({1})), DOMAIN);
    for (int i = 1; i <= 3; ++i) pages_.push_back(make<QwiPage>("P" + std::to_string(i), s));
    struct Case {
        Bytes value;
        int code;
        double reads;
    };
    // The cases run in sequence on one selector, and a refusal keeps the last good value: after 3
    // is set, both 4 and 0 are refused and 3 is still read. 1.5 is refused, not rounded.
    // Reordering the rows means working out `reads` again.
    const std::vector<Case> cases = {
        {ints({3}), 0, 3},       {ints({4}), DOMAIN, 3},          {ints({0}), DOMAIN, 3},
        {ints({2}), 0, 2},       {text("x"), DOMAIN, 2},          {ints({1, 2}), DOMAIN, 2},
        {floats({1.5}), DOMAIN, 2}, {ints({3}), 0, 3},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(set(s, MEMBER_VALUE, cases[i].value), cases[i].code) << "case " << i;
        EXPECT_EQ(number(s, MEMBER_VALUE), cases[i].reads) << "case " << i;
    }
    // A hidden tab still counts.
    ASSERT_EQ(set(pages_[1], MEMBER_VISIBLE, ints({0})), 0);
    // Tab indexes in Qt count from 0 while the value and order members count from 1, so index 1 is
    // P2.
    EXPECT_FALSE(tabs(s)->isTabVisible(1));
    EXPECT_EQ(number(s, MEMBER_VALUE), 3);
    EXPECT_EQ(number(pages_[2], MEMBER_ORDER), 3);
}

// Bits outside 1, 8 and 16 are dropped without a refusal: 25 is 16 + 8 + 1 and comes back whole, 2
// comes back as 0, and 1 + 2 + 4 comes back as 1.
TEST_F(SelectorTest, StyleKeepsItsThreeBitsAndTabrowsIsReadOnly) {
    auto* s = selector_with(2);
    struct Case {
        int32_t style;
        double reads;
    };
    for (const Case& c : std::vector<Case>{{25, 25}, {2, 0}, {1 + 2 + 4, 1}, {16, 16}, {0, 0}}) {
        EXPECT_EQ(set(s, MEMBER_STYLE, ints({c.style})), 0);
        EXPECT_EQ(number(s, MEMBER_STYLE), c.reads) << c.style;
    }
    ASSERT_EQ(set(s, MEMBER_STYLE, ints({16})), 0);
    EXPECT_FALSE(tabs(s)->tabBar()->expanding());
    // A vector of two is refused although each element alone would be accepted.
    EXPECT_EQ(set(s, MEMBER_STYLE, ints({1, 2})), DOMAIN);
    EXPECT_EQ(set(s, MEMBER_TABROWS, ints({2})), DOMAIN);
    EXPECT_EQ(number(s, MEMBER_TABROWS), 1);
}

TEST_F(SelectorTest, PageCaptionOrderImageIndexAndVisible) {
    auto* s = selector_with(3);
    QwiPage* third = pages_[2];
    EXPECT_EQ(chars(third, MEMBER_CAPTION), "P3");
    EXPECT_EQ(tabs(s)->tabText(2), "P3");
    EXPECT_EQ(set(third, MEMBER_CAPTION, text("Third")), 0);
    EXPECT_EQ(tabs(s)->tabText(2), "Third");
    // 255 characters is the longest caption: one more is refused with LENGTH, and exactly 255 is
    // taken.
    EXPECT_EQ(set(third, MEMBER_CAPTION, text(std::string(256, 'a'))), LENGTH);
    EXPECT_EQ(set(third, MEMBER_CAPTION, text(std::string(255, 'a'))), 0);

    // Moves by the ceiling; refusals leave every page where it was.
    struct Case {
        Bytes value;
        int code;
        double third_reads;
        double second_reads;
    };
    // Both are matrices, but the 1 by 1 one holds a single number and is accepted as an order,
    // while the 2 by 1 one is refused for its rank.
    Bytes one_row = FloatMatrixRecord({1}, 1, 1);
    Bytes two_rows = FloatMatrixRecord({1, 1}, 2, 1);
    // Worked from P1 P2 P3: 1.2 rounds up to 2 and gives P1 P3 P2, so P3 reads 2 and P2 reads 3.
    // The empty vector succeeds and moves nothing. The 1 by 1 matrix puts P3 first, giving P3 P1
    // P2, and the last 3 restores the first order. Each row starts from where the one before it
    // ended.
    const std::vector<Case> cases = {
        {floats({1.2}), 0, 2, 3}, {floats({}), 0, 2, 3},     {floats({1, 2}), LENGTH, 2, 3},
        {ints({0}), DOMAIN, 2, 3}, {ints({4}), DOMAIN, 2, 3}, {text("a"), DOMAIN, 2, 3},
        {two_rows, RANK, 2, 3},    {one_row, 0, 1, 3},        {ints({3}), 0, 3, 2},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(set(third, MEMBER_ORDER, cases[i].value), cases[i].code) << "case " << i;
        EXPECT_EQ(number(third, MEMBER_ORDER), cases[i].third_reads) << "case " << i;
        EXPECT_EQ(number(pages_[1], MEMBER_ORDER), cases[i].second_reads) << "case " << i;
    }
    // The tab carries its page along.
    EXPECT_EQ(tabs(s)->widget(2), third->control);

    EXPECT_EQ(number(third, MEMBER_IMAGEINDEX), 1);
    EXPECT_EQ(set(third, MEMBER_IMAGEINDEX, ints({0})), 0);
    EXPECT_EQ(number(third, MEMBER_IMAGEINDEX), 0);

    // Hiding works at once; showing waits for the page to be opened.
    EXPECT_EQ(set(third, MEMBER_VISIBLE, ints({2})), DOMAIN);
    // -1 is accepted and hides the page, but the member then reads 0, not -1.
    EXPECT_EQ(set(third, MEMBER_VISIBLE, ints({-1})), 0);
    EXPECT_FALSE(tabs(s)->isTabVisible(2));
    EXPECT_EQ(number(third, MEMBER_VISIBLE), 0);
    EXPECT_EQ(set(third, MEMBER_VISIBLE, ints({1})), 0);
    EXPECT_FALSE(tabs(s)->isTabVisible(2));
    third->Open();
    EXPECT_TRUE(tabs(s)->isTabVisible(2));
    Bytes ignored;
    // Hide and show are methods that run when they are read through GetProperty; the record they
    // return is of no interest. The page is open by now, so show takes effect at once, unlike the
    // setting of MEMBER_VISIBLE above.
    EXPECT_EQ(get(third, MEMBER_HIDE, &ignored), 0);
    EXPECT_FALSE(tabs(s)->isTabVisible(2));
    EXPECT_EQ(get(third, MEMBER_SHOW, &ignored), 0);
    EXPECT_TRUE(tabs(s)->isTabVisible(2));
}

// The new page shows, then the old one hides; only the user's choice of a
// tab raises onChange.
TEST_F(SelectorTest, ShowHideAndChangeComeInOrder) {
    auto* s = selector_with(3);
    // Every page gets both handlers, so an event from a page that should stay silent would also
    // turn up in the compared lists.
    for (QwiPage* p : pages_) {
        handle(p, EVENT_SHOW);
        handle(p, EVENT_HIDE);
    }
    handle(s, EVENT_CHANGE);
    ASSERT_EQ(number(s, MEMBER_VALUE), 1);
    ASSERT_EQ(set(s, MEMBER_VALUE, ints({2})), 0);
    using Events = std::vector<std::pair<int, int>>;
    EXPECT_EQ(take_events(), (Events{{pages_[1]->tie, EVENT_SHOW}, {pages_[0]->tie, EVENT_HIDE}}));
    // Choosing the page that is already current raises nothing, neither show nor hide.
    ASSERT_EQ(set(s, MEMBER_VALUE, ints({2})), 0);
    EXPECT_EQ(take_events(), Events{});

    // The click is aimed at the third tab's rectangle, so the window must be on screen and the tab
    // bar laid out before tabRect is asked.
    form_->control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->control));
    QTabBar* bar = tabs(s)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(number(s, MEMBER_VALUE), 3);
    EXPECT_EQ(take_events(), (Events{{pages_[2]->tie, EVENT_SHOW}, {pages_[1]->tie, EVENT_HIDE}, {s->tie, EVENT_CHANGE}}));
}

TEST_F(SelectorTest, ImageListIsNamedInFullAndLetGoWhenItGoes) {
    auto* s = selector_with(2);
    auto* images = make<QwiImageList>("Images", s);
    // Serves only as an existing object of the wrong class. Naming it gives DOMAIN, whereas a name
    // that finds nothing gives NO_OBJECT.
    make<QwiButton>("B", form_);
    EXPECT_EQ(chars(s, MEMBER_IMAGELIST), "");
    // A name with a leading dot is looked up from the selector itself, and the member reads back
    // the full path from the form.
    EXPECT_EQ(set(s, MEMBER_IMAGELIST, text(".Images")), 0);
    EXPECT_EQ(chars(s, MEMBER_IMAGELIST), "F.S.Images");
    EXPECT_EQ(set(s, MEMBER_IMAGELIST, text("F.B")), DOMAIN);
    EXPECT_EQ(set(s, MEMBER_IMAGELIST, text("F.Nothing")), NO_OBJECT);
    EXPECT_EQ(set(s, MEMBER_IMAGELIST, text(std::string(360, 'a'))), LENGTH);
    EXPECT_EQ(chars(s, MEMBER_IMAGELIST), "F.S.Images");
    // The list is destroyed while still attached. The selector must drop its pointer as well as
    // the name, or it would be left pointing at a dead object.
    images->Destroy();
    EXPECT_EQ(chars(s, MEMBER_IMAGELIST), "");
    EXPECT_EQ(s->imageList, nullptr);
    // Attached again, then detached by an empty name.
    auto* again = make<QwiImageList>("Again", form_);
    EXPECT_EQ(set(s, MEMBER_IMAGELIST, text("F.Again")), 0);
    EXPECT_EQ(set(s, MEMBER_IMAGELIST, text("")), 0);
    EXPECT_EQ(chars(s, MEMBER_IMAGELIST), "");
    // Detaching has to clear both sides: the selector's name and the list's record of its users.
    EXPECT_TRUE(again->users.empty());
}

TEST_F(SelectorTest, PagesLiveOnlyUnderASelector) {
    // The child class is the first argument and the parent class the second.
    EXPECT_TRUE(ClassAllowedIn(CLASS_PAGE, CLASS_SELECTOR, true));
    for (int parent : {CLASS_WINDOW, 22, CLASS_PAGE}) EXPECT_FALSE(ClassAllowedIn(CLASS_PAGE, parent, true)) << parent;
    // Besides pages a selector takes labels, timers and image lists only.
    for (int child : {4, 15, 23}) EXPECT_TRUE(ClassAllowedIn(child, CLASS_SELECTOR, true)) << child;
    EXPECT_FALSE(ClassAllowedIn(CLASS_BUTTON, CLASS_SELECTOR, true));
}

// P1 is the current page when it is destroyed. P2 and P3 move up one place, so P3's order falls
// from 3 to 2 and the value stays 1, now meaning P2. The hooked hide event is not raised for a
// page that is going away.
TEST_F(SelectorTest, DestroyingAPageTakesItsTabAway) {
    auto* s = selector_with(3);
    handle(pages_[0], EVENT_HIDE);
    pages_[0]->Destroy();
    EXPECT_EQ(tabs(s)->count(), 2);
    EXPECT_EQ(number(pages_[2], MEMBER_ORDER), 2);
    EXPECT_EQ(number(s, MEMBER_VALUE), 1);
    EXPECT_TRUE(take_events().empty());
}

// The splitter.

class SplitterTest : public SelectorTest {
protected:
    // Presses the bar, moves it `dx` pixels across and lets go.
    void drag(QwiSplitter* splitter, int dx) {
        QWidget* bar = splitter->control;
        QPointF local(1, 10);
        QPointF global = bar->mapToGlobal(local);
        // The events go straight to the bar without the window system, so each must carry a
        // consistent button state. The press has the left button in both fields, the move names no
        // changed button but holds left down, and the release names left with nothing held.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        // The screen position is worked out once from the press, so it stays right even if the
        // move has already shifted the bar.
        QPointF to = global + QPointF(dx, 0);
        QMouseEvent move(QEvent::MouseMove, local + QPointF(dx, 0), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(dx, 0), to, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    }
};

TEST_F(SplitterTest, StyleAndLimitInScaleUnits) {
    auto* splitter = make<QwiSplitter>("L", form_);
    EXPECT_EQ(number(splitter, MEMBER_ALIGN), 2);
    EXPECT_EQ(number(splitter, MEMBER_LIMIT), 30);
    EXPECT_EQ(number(splitter, MEMBER_STYLE), 0);
    struct Case {
        int member;
        Bytes value;
        int code;
        double reads;
    };
    // A refusal keeps the value read before it. 12.7 is cut to 12, not rounded. Any count but one
    // gives LENGTH, the empty vector included, unlike a page's order, which accepts it.
    const std::vector<Case> cases = {
        {MEMBER_STYLE, ints({1}), 0, 1},          {MEMBER_STYLE, ints({2}), DOMAIN, 1},
        {MEMBER_STYLE, ints({0}), 0, 0},          {MEMBER_LIMIT, floats({12.7}), 0, 12},
        {MEMBER_LIMIT, ints({5, 6}), LENGTH, 12}, {MEMBER_LIMIT, floats({}), LENGTH, 12},
        {MEMBER_LIMIT, text("a"), DOMAIN, 12},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(set(splitter, cases[i].member, cases[i].value), cases[i].code) << "case " << i;
        EXPECT_EQ(number(splitter, cases[i].member), cases[i].reads) << "case " << i;
    }
    // In characters the limit counts the character cell's width.
    ASSERT_EQ(set(splitter, MEMBER_SCALE, ints({CHARACTERS})), 0);
    ASSERT_EQ(set(splitter, MEMBER_LIMIT, ints({4})), 0);
    double x = 1, y = 1;
    splitter->GetScaleFactors(x, y, false);
    // The limit is kept in whole pixels, so it may read back slightly smaller than it was set.
    // With a factor of 7.3, a limit of 4 becomes 29 pixels and reads as 29 / 7.3, about 3.97;
    // hence the comparison with the truncated value and not with 4.
    EXPECT_EQ(splitter->minimumSize, int(4 * x));
    EXPECT_DOUBLE_EQ(number(splitter, MEMBER_LIMIT), int(4 * x) / x);
}

// A drag resizes the control against the splitter, within the limit on
// both sides, and raises onChange once for each drag that resized it.
TEST_F(SplitterTest, DragResizesTheNeighbourWithinTheLimit) {
    // Creation order gives the layout from left to right: the 100-pixel frame, the splitter, then
    // the frame that fills the remaining width.
    auto* left = make<QwiFrame>("A", form_);
    ASSERT_EQ(set(left, MEMBER_SIZE, ints({100, 100})), 0);
    ASSERT_EQ(set(left, MEMBER_ALIGN, ints({2})), 0);
    auto* splitter = make<QwiSplitter>("L", form_);
    auto* rest = make<QwiFrame>("B", form_);
    ASSERT_EQ(set(rest, MEMBER_ALIGN, ints({-1})), 0);
    splitter->Open();
    form_->control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->control));
    // Measured once the window is exposed, because the last case is computed from this width.
    int width = form_->control->contentsRect().width();
    ASSERT_EQ(splitter->control->x(), 100);
    // Hooked after the first layout, so the queue holds only what the drags raise.
    handle(splitter, EVENT_CHANGE);

    struct Case {
        int dx;
        int left_width;
        int events;
    };
    // Each drag starts where the last one ended: 100 + 50 gives 150, then -500 stops at the
    // default limit of 30. A drag of 0 changes nothing and raises no event. The drag of 5000 stops
    // where the splitter and 30 pixels for the right frame still fit.
    const std::vector<Case> cases = {
        {50, 150, 1},
        {-500, 30, 1},
        {0, 30, 0},
        // The rest keeps at least the limit.
        {5000, width - SPLITTER_WIDTH - 30, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        drag(splitter, cases[i].dx);
        EXPECT_EQ(left->control->width(), cases[i].left_width) << "case " << i;
        EXPECT_EQ(splitter->control->x(), cases[i].left_width) << "case " << i;
        EXPECT_EQ(rest->control->x(), cases[i].left_width + SPLITTER_WIDTH) << "case " << i;
        EXPECT_EQ(int(take_events().size()), cases[i].events) << "case " << i;
    }
}

}  // namespace
