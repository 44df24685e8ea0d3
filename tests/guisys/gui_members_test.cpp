// The members every visible object answers, the window classes and the
// value conversions, on real widgets under the offscreen platform.  The
// objects are made directly under a System object of their own, on this
// (the GUI) thread; events are read from its queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_menus.h"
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

// Result codes the members answer, where 0 is success. In these tests DOMAIN goes with a value of
// the wrong type or out of range, LENGTH with the wrong number of items, and NO_VALUE with
// something that has never been set. Rarer codes stand as plain numbers, such as 4 for an answer
// that does not fit the caller's area.
constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;
constexpr int NO_VALUE = 28;

Bytes floats(const std::vector<double>& values) { return FloatVectorRecord(values); }
Bytes number(int32_t n) { return IntegerRecord(n); }

// The numbers of a numeric answer, whatever its type.
std::vector<double> numbers_of(const Bytes& r) {
    std::vector<double> out;
    // The word at byte 8 holds the type in its low byte and four times the rank in its upper half.
    // 0x40005 is type 5 with rank 1: one length at byte 12, data from byte 16. A scalar has rank
    // 0, so count stays 1 and its data starts at byte 12.
    uint32_t count = 1, type = word(r, 8) & 0xFF, rank = (word(r, 8) >> 16) / 4;
    for (uint32_t a = 0; a < rank; ++a) count *= word(r, 12 + 4 * a);
    const uint8_t* data = r.data() + 12 + 4 * rank;
    for (uint32_t i = 0; i < count; ++i) {
        double d = 0;
        // Type 9 is copied as eight-byte doubles. The memcpy matters because a scalar's data
        // starts at byte 12, which is not a multiple of 8. Other types are converted by
        // GetArrayFloat, and a type it refuses fails the test here.
        if (type == 9) std::memcpy(&d, data + 8 * i, 8);
        else EXPECT_EQ(GetArrayFloat(r.data(), &d, i), 0) << "type " << type;
        out.push_back(d);
    }
    return out;
}

// Reads a character vector only: the length is taken from byte 12 and the characters from byte 16,
// with no look at the type or rank. Each character is then translated from the APL table so that
// it can be compared with a plain literal.
std::string text_of(const Bytes& r) {
    std::string t(reinterpret_cast<const char*>(r.data() + 16), word(r, 12));
    for (char& c : t) c = char(AplToAnsi(uint8_t(c)));
    return t;
}

// Each item of a nested record is itself a whole record, so it is copied out and read by text_of.
// Every item must therefore be a character vector.
std::vector<std::string> texts_of(const Bytes& r) {
    std::vector<std::string> out;
    for (const uint8_t* item : ItemsOf(r.data())) out.push_back(text_of(CopyRecord(item)));
    return out;
}

// Gives each test a fresh System object and a few shortcuts for working on it. Objects from make()
// hang under system_, are driven through SetProperty and get(), and leave their events in
// system_'s queue, which events() drains. Destroying system_ in TearDown takes the tree down, so
// the tests never delete an object themselves.
class GuiMembersTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is made, and the test bodies that
    // make widgets run after this.
    void SetUp() override { kovawin_test::application(); }
    void TearDown() override {
        system_.Destroy();
        // Widgets released with deleteLater go when their DeferredDelete event is delivered.
        // Sending those events here, for every receiver, keeps widgets of one test from living on
        // into the next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T>
    T* make(const std::string& name, QwiObj* parent) {
        auto* object = new T(nullptr, apl(name), parent);
        // Linking puts the object last among its parent's children, so creation order is the order
        // the child list reads back. The tie number counts up from 10 and is different for each
        // object in a test. The returned pointer is borrowed and goes bad once the object or a
        // parent is destroyed.
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    // Reads a member into a 4096 byte area and cuts the answer to the length stored at byte 4 of
    // the record. On a failing code, out is left as it was. Members that act, such as show, hide,
    // wait and reset, are also run through here, and then the code alone matters.
    int get(QwiObj* o, int member, Bytes* out = nullptr) {
        Bytes area(4096);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    std::vector<double> numbers(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return numbers_of(r);
    }
    // Event ids queued since the last call.
    std::vector<int> events() {
        // The queue is a ring: eventHead is the oldest entry and the index wraps at
        // EVENT_QUEUE_SIZE. With the head in the last slot and two events waiting, the last slot
        // is read and then slot 0. Clearing it afterwards makes the next call report new events
        // only.
        std::vector<int> ids;
        for (int i = 0; i < system_.eventCount; ++i)
            ids.push_back(system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)].eventId);
        system_.ClearEventQueue();
        return ids;
    }
    // The handler text is always "X", which the "state" test reads back. An ASSERT inside a helper
    // ends the helper and not the calling test, so a refused handler shows up as a failure here
    // while the test runs on.
    void handle(QwiObj* o, int event) { ASSERT_EQ(o->SetEventHandler(event, text("X").data()), 0); }

    QwiSystem system_{nullptr};
    int next_tie_ = 10;
};

TEST(GuiValues, ColourPairs) {
    // 1 0 as the interpreter sends it: Booleans, packed from the top bit.
    Bytes boolean_pair(20, 0);
    // The header gives a total length of 20 bytes, type 5 with rank 1, and two items. The items 1
    // and 0 are bits 31 and 30 of the last word.
    uint32_t header[5] = {0, 20, 0x40005u, 2, 0x80000000u};
    std::memcpy(boolean_pair.data(), header, sizeof header);
    struct Case {
        Bytes value;
        int code;
        int32_t first, second;
    };
    // The item count chooses the reading: one number is one colour, two are a pair, three are the
    // red, green and blue of one colour, and six are two such triples. A triple packs as red + 256
    // * green + 65536 * blue, so 0 0 255 gives 255 * 65536. Parts stop at 255, so 256 is refused.
    // A float within a tiny distance of a whole number passes, 1.5 does not, and negative numbers
    // come through unchanged.
    const Case cases[] = {
        {ints({255, 0, 0}), 0, 255, COLOUR_NOT_GIVEN},
        {ints({0, 0, 256}), DOMAIN, 0, 0},
        {ints({1, 2, 3, 4, 5}), LENGTH, 0, 0},
        {floats({1.0000001}), 0, 1, COLOUR_NOT_GIVEN},
        {floats({1.5}), DOMAIN, 0, 0},
        {text("red"), DOMAIN, 0, 0},
        {ints({-1, 65280}), 0, -1, 65280},
        {ints({0, 0, 255, 255, 255, 255}), 0, 255 * 65536, 0xFFFFFF},
        {number(-2), 0, -2, COLOUR_NOT_GIVEN},
        {boolean_pair, 0, 1, 0},
    };
    for (const Case& c : cases) {
        int32_t first = 0, second = 0;
        EXPECT_EQ(ParseColourPair(c.value.data(), first, second), c.code);
        // The two outputs are compared on success only; nothing is expected of them after a
        // refusal.
        if (c.code != 0) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
    int32_t first = 0, second = 0;
    // A null value is accepted and means that neither colour was given, so both outputs must be
    // overwritten with COLOUR_NOT_GIVEN instead of keeping their 0.
    EXPECT_EQ(ParseColourPair(nullptr, first, second), 0);
    EXPECT_EQ(first, COLOUR_NOT_GIVEN);
    EXPECT_EQ(second, COLOUR_NOT_GIVEN);
}

TEST(GuiValues, DragFormatsMatchCaseAndAll) {
    Bytes ab = NestedRecord({text("A"), text("B")});
    // One format in common is enough, and case counts: "b" does not match "B". A plain character
    // vector stands for a single format, and an empty record matches nothing.
    EXPECT_FALSE(DragFormatsMatch(ab, NestedRecord({text("b"), text("C")})));
    EXPECT_TRUE(DragFormatsMatch(ab, NestedRecord({text("C"), text("B")})));
    EXPECT_TRUE(DragFormatsMatch(text("B"), ab));
    EXPECT_FALSE(DragFormatsMatch(ab, Bytes()));
    // A target format that is not text stops the search for that source
    // format only.
    EXPECT_TRUE(DragFormatsMatch(ab, NestedRecord({number(1), text("B")})) == false);
    // Source "A" passes over the target "B" and stops at the number. Source "B" then starts the
    // target list again and matches its first entry before reaching the number. With the number
    // first, as in the line above, neither source gets as far as "B".
    EXPECT_TRUE(DragFormatsMatch(NestedRecord({text("A"), text("B")}), NestedRecord({text("B"), number(1)})));
}

// Positions and sizes cross in the parent's (or the object's) units and
// truncate toward zero on the way in.
TEST_F(GuiMembersTest, GeometryInScaleUnits) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* button = make<QwiButton>("B", form);
    EXPECT_EQ(button->scaleMode, SCALE_CHARACTERS) << "taken from the parent";
    // Places are given row first, in cells 16 pixels high and 8 wide: 2.9 * 16 is 46.4 and 1.9 * 8
    // is 15.2, which truncate to y 46 and x 15.
    ASSERT_EQ(button->SetProperty(MEMBER_WHERE, floats({2.9, 1.9}).data()), 0);
    EXPECT_EQ(button->control->y(), 46);
    EXPECT_EQ(button->control->x(), 15);
    // Scale 5 is pixels. It changes the form alone, since the button took its own scale when it
    // was made. The button's place is now in the form's pixels while its size is still in
    // character cells, which the next checks tell apart.
    ASSERT_EQ(form->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    // The four items are row, column, height and width. Height 20 and width 100 read back through
    // the size member as 20 / 16 = 1.25 and 100 / 8 = 12.5.
    ASSERT_EQ(button->SetProperty(MEMBER_WHERE, ints({37, 10, 20, 100}).data()), 0);
    EXPECT_EQ(numbers(button, MEMBER_WHERE), (std::vector<double>{37, 10, 20, 100})) << "in the parent's pixels";
    EXPECT_EQ(numbers(button, MEMBER_SIZE), (std::vector<double>{20 / 16.0, 100 / 8.0}))
        << "in its own character cells";
    // Sizes are height first on the APL side and width first in QSize, so 120 260 becomes
    // QSize(260, 120).
    ASSERT_EQ(form->SetProperty(MEMBER_SIZE, ints({120, 260}).data()), 0);
    EXPECT_EQ(form->control->size(), QSize(260, 120)) << "a form's size is its client area";
    struct Case {
        int member;
        Bytes value;
        int code;
    };
    // A place takes two or four numbers, so three are refused, and a size does not take four.
    // Scales 0 and 7 lie just outside the accepted range, and a maximum size may not be negative.
    const Case cases[] = {
        {MEMBER_WHERE, ints({1, 2, 3}), LENGTH}, {MEMBER_SIZE, ints({1, 2, 3, 4}), LENGTH},
        {MEMBER_SCALE, number(0), DOMAIN},       {MEMBER_SCALE, number(7), DOMAIN},
        {MEMBER_MAXSIZE, ints({-1, 0}), DOMAIN}, {MEMBER_WHERE, text("ab"), DOMAIN},
    };
    for (const Case& c : cases) EXPECT_EQ(button->SetProperty(c.member, c.value.data()), c.code) << c.member;
    std::vector<double> units = numbers(button, MEMBER_UNITS);
    // Twelve numbers are six pairs of height and width, one for each scale from 1 to 6. The first
    // pair is the character cell, 16 by 8, and the fifth, at index 8, is the pixel scale's 1 by 1.
    ASSERT_EQ(units.size(), 12u);
    EXPECT_EQ(std::vector<double>(units.begin(), units.begin() + 2), (std::vector<double>{16, 8}));
    EXPECT_EQ(std::vector<double>(units.begin() + 8, units.begin() + 10), (std::vector<double>{1, 1}));
    // Zero is the lowest maximum size accepted, and it reads back as zero.
    ASSERT_EQ(button->SetProperty(MEMBER_MAXSIZE, ints({0, 0}).data()), 0);
    EXPECT_EQ(numbers(button, MEMBER_MAXSIZE), (std::vector<double>{0, 0}));
}

// Members set and read back, and the values each refuses (leaving the old
// value in place).
TEST_F(GuiMembersTest, MembersSetAndReadBack) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* button = make<QwiButton>("B", form);
    auto* other = make<QwiButton>("C", form);
    struct Case {
        int member;
        Bytes value;
        int code;
        std::vector<double> reads;  // empty: not read back
    };
    // The rows run in order on one button, so after a refusal the value expected is the one an
    // earlier row left. Pointers 4 and 999 are accepted but read back as 0, while 105 is kept
    // though no such pointer is loaded. A pointer of -1 announces a handle as second item: alone
    // it is a LENGTH error, and with 5, which is no cursor's handle, a DOMAIN error. Moving the
    // rows about changes what they test.
    const Case cases[] = {
        {MEMBER_ENABLED, number(0), 0, {0}},
        {MEMBER_ENABLED, number(2), DOMAIN, {0}},
        {MEMBER_ANCHORS, ints({0, 1, 1, 1}), 0, {0, 1, 1, 1}},
        {MEMBER_ANCHORS, ints({1, 1, 2, 0}), DOMAIN, {0, 1, 1, 1}},
        {MEMBER_ANCHORS, ints({1, 1}), LENGTH, {0, 1, 1, 1}},
        {MEMBER_ALIGN, number(5), DOMAIN, {0}},
        {MEMBER_POINTER, number(4), 0, {0}},
        {MEMBER_POINTER, number(999), 0, {0}},
        {MEMBER_POINTER, number(35), 0, {35}},
        {MEMBER_POINTER, number(-1), LENGTH, {35}},
        {MEMBER_POINTER, number(105), 0, {105}},
        {MEMBER_POINTER, ints({-1, 5}), DOMAIN, {105}},
        {MEMBER_POINTER, ints({-1}), LENGTH, {105}},
        {MEMBER_ORDER, ints({1, 2}), LENGTH, {1}},
        {MEMBER_ORDER, floats({2.2}), 0, {2}},
        {MEMBER_TABSTOP, number(2), DOMAIN, {1}},
        {MEMBER_SCALE, number(3), 0, {3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(button->SetProperty(c.member, c.value.data()), c.code) << c.member;
        if (!c.reads.empty()) {
            EXPECT_EQ(numbers(button, c.member), c.reads) << c.member;
        }
    }
    EXPECT_EQ(button->control->cursor().shape(), Qt::ArrowCursor) << "an application pointer not loaded";
    // The order 2.2 counted as 2 and moved the first button behind the second, so the second must
    // now be number 1. Positions are kept among siblings, so setting one shifts the others.
    EXPECT_EQ(numbers(other, MEMBER_ORDER), (std::vector<double>{1}));

    ASSERT_EQ(button->SetProperty(MEMBER_TOOLTIP, text("Press").data()), 0);
    Bytes answer;
    ASSERT_EQ(get(button, MEMBER_TOOLTIP, &answer), 0);
    EXPECT_EQ(text_of(answer), "Press");
    ASSERT_EQ(get(form, MEMBER_CHILDREN, &answer), 0);
    // Children are listed by their full dotted names, in the order they were made.
    EXPECT_EQ(texts_of(answer), (std::vector<std::string>{"F.B", "F.C"}));
    EXPECT_EQ(button->SetProperty(MEMBER_NAME, text(std::string(36, 'n')).data()), LENGTH);
    // The System object refuses a new name whatever its length, whereas the button above refuses
    // one that is too long.
    EXPECT_EQ(system_.SetProperty(MEMBER_NAME, text("X").data()), DOMAIN);
    EXPECT_EQ(get(button, MEMBER_DATA), NO_VALUE);
    // A property that was never set answers NO_VALUE even with an area of no bytes, so this is
    // found out before the size is looked at.
    EXPECT_EQ(button->GetUserProperty(apl("\x7B" "x"), answer.data(), 0), NO_VALUE);
    ASSERT_EQ(button->SetUserProperty(apl("\x7B" "x"), ints({1, 2, 3}).data()), 0);
    Bytes area(64);
    ASSERT_EQ(button->GetUserProperty(apl("\x7B" "x"), area.data(), 64), 0);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + 28), ints({1, 2, 3}));
    // The record takes 12 bytes of header, 4 for the length and 3 * 4 of data: 28 in all. A 16
    // byte area therefore gets code 4, and the System object's neededSize tells the caller how
    // much to bring next time.
    EXPECT_EQ(button->GetUserProperty(apl("\x7B" "x"), area.data(), 16), 4);
    EXPECT_EQ(system_.neededSize, 28);
    ASSERT_EQ(get(&system_, MEMBER_CLASSES, &answer), 0);
    std::vector<std::string> classes = texts_of(answer);
    // This count has to follow the class table: adding or removing a class changes it. A class
    // that has two names is listed under one of them, as the checks below show for "Form" and
    // "Window".
    EXPECT_EQ(classes.size(), 51u);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "Form"), 1);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "Window"), 0) << "one name per class";
    EXPECT_EQ(get(form, MEMBER_CLASSES), DOMAIN);
}

TEST_F(GuiMembersTest, FontItems) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* button = make<QwiButton>("B", form);
    EXPECT_EQ(system_.SetProperty(MEMBER_FONT, text("Sans").data()), DOMAIN) << "the System object has no font";
    // A font is described by at most four items: face, size, style and character set. The fifth
    // item makes the whole value a LENGTH error.
    Bytes five = NestedRecord({text("Sans"), number(12), number(1), text("ansi"), number(0)});
    EXPECT_EQ(button->SetProperty(MEMBER_FONT, five.data()), LENGTH);
    // With the pixel scale, the font size 20 below means 20 pixels, which is why pixelSize can be
    // compared directly.
    ASSERT_EQ(button->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    ASSERT_EQ(button->SetProperty(MEMBER_FONT, NestedRecord({text(""), number(20), number(5), text("greek")}).data()),
              0);
    QFont font = button->control->font();
    // Style 5 is the two flags 1 and 4 together. They turn on bold and underline, and italic and
    // strikeout must stay off.
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(font.pixelSize(), 20);
    Bytes answer;
    ASSERT_EQ(get(button, MEMBER_FONT, &answer), 0);
    std::vector<const uint8_t*> items = ItemsOf(answer.data());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(numbers_of(CopyRecord(items[1])), std::vector<double>{20});
    EXPECT_EQ(numbers_of(CopyRecord(items[2])), std::vector<double>{5});
    EXPECT_EQ(text_of(CopyRecord(items[3])), "greek");
    // Items before a failing one stay applied.
    EXPECT_EQ(button->SetProperty(MEMBER_FONT, NestedRecord({text(""), number(30), text("x")}).data()), DOMAIN);
    // The items are applied one after another. Size 30 took effect before the text in the style's
    // place was refused, so the DOMAIN answer does not mean the font is unchanged.
    EXPECT_EQ(button->control->font().pixelSize(), 30);
}

// Children aligned to an edge fill it; anchored children follow the sides
// they are anchored to when the parent grows.
TEST_F(GuiMembersTest, AlignAndAnchorsFollowTheParent) {
    auto* form = make<QwiWindow>("F", &system_);
    ASSERT_EQ(form->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    ASSERT_EQ(form->SetProperty(MEMBER_SIZE, ints({200, 300}).data()), 0);
    auto* top = make<QwiButton>("T", form);
    auto* fill = make<QwiButton>("C", form);
    auto* corner = make<QwiButton>("R", form);
    auto* wide = make<QwiButton>("W", form);
    // The width of 10 does not last: aligning to the top edge keeps the height of 30 and stretches
    // the width to the form's 300.
    ASSERT_EQ(top->SetProperty(MEMBER_SIZE, ints({30, 10}).data()), 0);
    ASSERT_EQ(top->SetProperty(MEMBER_ALIGN, number(1).data()), 0);
    // Alignment -1 takes what the edge-aligned children leave. Under the 30 pixel strip that is
    // 200 - 30 = 170 rows, and 260 - 30 = 230 once the form has grown.
    ASSERT_EQ(fill->SetProperty(MEMBER_ALIGN, number(-1).data()), 0);
    ASSERT_EQ(corner->SetProperty(MEMBER_WHERE, ints({150, 250, 20, 40}).data()), 0);
    // The third anchor is the bottom side and the fourth the right. Anchored to those two alone,
    // the button keeps its size and moves by the form's growth of 60 rows and 40 columns, from 150
    // 250 to 210 290.
    ASSERT_EQ(corner->SetProperty(MEMBER_ANCHORS, ints({0, 0, 1, 1}).data()), 0);
    ASSERT_EQ(wide->SetProperty(MEMBER_WHERE, ints({100, 10, 20, 100}).data()), 0);
    // Anchored at both left and right, the button keeps its column and takes up the 40 extra
    // columns as width, 100 to 140. Without the bottom anchor its row and height stay as they
    // were.
    ASSERT_EQ(wide->SetProperty(MEMBER_ANCHORS, ints({1, 1, 0, 1}).data()), 0);
    form->Open();
    EXPECT_EQ(top->control->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(fill->control->geometry(), QRect(0, 30, 300, 170));
    ASSERT_EQ(form->SetProperty(MEMBER_SIZE, ints({260, 340}).data()), 0);
    // Pending events are delivered before the geometry is read, so that whatever part of the
    // layout waits for the resize is done.
    QApplication::processEvents();
    EXPECT_EQ(top->control->geometry(), QRect(0, 0, 340, 30));
    EXPECT_EQ(fill->control->geometry(), QRect(0, 30, 340, 230));
    EXPECT_EQ(numbers(corner, MEMBER_WHERE), (std::vector<double>{210, 290, 20, 40}));
    EXPECT_EQ(numbers(wide, MEMBER_WHERE), (std::vector<double>{100, 10, 20, 140}));
}

TEST_F(GuiMembersTest, VisibleShowAndHideRaiseTheirEvents) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* button = make<QwiButton>("B", form);
    handle(button, EVENT_SHOW);
    handle(button, EVENT_HIDE);
    // Not yet opened: hiding raises onHide, showing sets the flag only.
    ASSERT_EQ(button->SetProperty(MEMBER_VISIBLE, number(0).data()), 0);
    EXPECT_EQ(events(), std::vector<int>{EVENT_HIDE});
    ASSERT_EQ(get(button, MEMBER_SHOW), 0);
    EXPECT_EQ(events(), std::vector<int>{});
    // The member answers the flag and not what is on the screen: it is 1 here although neither the
    // button nor its form has been opened.
    EXPECT_EQ(numbers(button, MEMBER_VISIBLE), std::vector<double>{1});
    // A button takes 0 or 1 here, while a window also has further states, such as the 3 used in
    // the window test.
    EXPECT_EQ(button->SetProperty(MEMBER_VISIBLE, number(2).data()), DOMAIN);
    button->Open();
    ASSERT_EQ(get(button, MEMBER_HIDE), 0);
    EXPECT_EQ(events(), std::vector<int>{EVENT_HIDE});
    // The form itself was never opened, so isVisible would be false whatever the button did.
    // isVisibleTo asks whether the button would show if the form did, which is what hiding must
    // change.
    EXPECT_FALSE(button->control->isVisibleTo(form->control));
}

TEST_F(GuiMembersTest, WindowBorderVisibleAndCaptions) {
    auto* form = make<QwiWindow>("F", &system_);
    struct Case {
        int member;
        int32_t value;
        int code;
        int reads;
    };
    // The rows build on each other, and a refused value must leave the one before. Border 3 is
    // stored as 4 with the added flag 16 kept, so 19 reads back as 20. Visible 4 is refused and
    // leaves the starting 1, 3 is kept as given, and -1 reads back as 0.
    const Case cases[] = {
        {MEMBER_BORDER, 3 + 16, 0, 4 + 16}, {MEMBER_BORDER, 7, DOMAIN, 4 + 16},
        {MEMBER_BORDER, 2 + 64, 0, 2 + 64}, {MEMBER_BORDER, 1 + 16 + 64, 0, 1 + 16 + 64},
        {MEMBER_VISIBLE, 4, DOMAIN, 1},     {MEMBER_VISIBLE, 3, 0, 3},
        {MEMBER_VISIBLE, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form->SetProperty(c.member, number(c.value).data()), c.code) << c.member << " " << c.value;
        EXPECT_EQ(numbers(form, c.member), std::vector<double>{double(c.reads)}) << c.member << " " << c.value;
    }
    EXPECT_FALSE(form->control->isVisible()) << "a closed window shows nothing";
    // Windows with names of this form get a numbered caption of their own.
    auto* first = make<QwiWindow>("SYSOBJ-1", &system_);
    auto* second = make<QwiWindow>("SYSOBJ-2", &system_);
    EXPECT_EQ(first->control->windowTitle(), "Window 1");
    EXPECT_EQ(second->control->windowTitle(), "Window 2");
    first->Destroy();
    auto* third = make<QwiWindow>("SYSOBJ-3", &system_);
    // The number is the lowest one free and does not come from the name: destroying the first
    // window gave 1 back, so SYSOBJ-3 becomes "Window 1" while "Window 2" is still in use.
    EXPECT_EQ(third->control->windowTitle(), "Window 1");
    Bytes long_caption = text(std::string(1024, 'c'));
    EXPECT_EQ(form->SetProperty(MEMBER_CAPTION, long_caption.data()), LENGTH);
}

// "wait" windows unwind in order: hiding the newest makes the one before
// it modal again, hiding that one frees every window.
TEST_F(GuiMembersTest, WaitWindowsUnwindInOrder) {
    auto* a = make<QwiWindow>("A", &system_);
    auto* b = make<QwiWindow>("B", &system_);
    auto* c = make<QwiWindow>("C", &system_);
    ASSERT_EQ(get(a, MEMBER_WAIT), 0);
    ASSERT_EQ(get(b, MEMBER_WAIT), 0);
    // Asking for "wait" returns at once here instead of holding the caller until the window
    // closes, so two can be stacked in one test. The newest is the modal one and the others are
    // disabled, including c, which never asked to wait.
    EXPECT_EQ(system_.modalWindow, b);
    EXPECT_FALSE(a->control->isEnabled());
    EXPECT_FALSE(c->control->isEnabled());
    EXPECT_TRUE(b->control->isEnabled());
    ASSERT_EQ(get(b, MEMBER_HIDE), 0);
    EXPECT_EQ(system_.modalWindow, a);
    EXPECT_TRUE(a->control->isEnabled());
    // Setting visible to 0 must unwind the stack just as the hide method did for b. With no
    // waiting window left, modalWindow is null and b and c can be used again.
    ASSERT_EQ(a->SetProperty(MEMBER_VISIBLE, number(0).data()), 0);
    EXPECT_EQ(system_.modalWindow, nullptr);
    EXPECT_TRUE(c->control->isEnabled());
    EXPECT_TRUE(b->control->isEnabled());
}

// The user's close destroys a window without a handler; with one the
// window stays and the handler decides.
TEST_F(GuiMembersTest, ClosingWithAndWithoutAHandler) {
    auto* kept = make<QwiWindow>("K", &system_);
    auto* gone = make<QwiWindow>("G", &system_);
    handle(kept, EVENT_CLOSE);
    kept->Open();
    gone->Open();
    // QWidget::close answers false when the close event was ignored, so the window refused to go
    // and only queued its event.
    EXPECT_FALSE(kept->control->close());
    EXPECT_EQ(events(), std::vector<int>{EVENT_CLOSE});
    EXPECT_TRUE(kept->opened);
    QPointer<QWidget> form = gone->control;
    // This destroys the object behind gone, so the pointer must not be used afterwards. The checks
    // that follow look at the tree from system_ and kept instead.
    gone->control->close();
    EXPECT_EQ(system_.firstChild, kept);
    EXPECT_EQ(kept->nextSibling, nullptr) << "the window without a handler is destroyed";
    // "close" 0 only queues the event where there is a handler.
    ASSERT_EQ(kept->SetProperty(MEMBER_CLOSE, number(0).data()), 0);
    EXPECT_EQ(events(), std::vector<int>{EVENT_CLOSE});
    EXPECT_TRUE(kept->opened);
    // Closing with 1 goes ahead in spite of the handler, but the object itself remains, as opened
    // can still be read.
    ASSERT_EQ(kept->SetProperty(MEMBER_CLOSE, number(1).data()), 0);
    EXPECT_FALSE(kept->opened);
}

TEST_F(GuiMembersTest, DocumentTextFromAplRaisesNoChange) {
    auto* document = make<QwiDocument>("D", &system_);
    handle(document, EVENT_CHANGE);
    document->Open();
    // Lines are separated by a carriage return on the APL side, and the text must read back the
    // same after its stay in the editor.
    ASSERT_EQ(document->SetProperty(MEMBER_TEXT, text("one\rtwo").data()), 0);
    EXPECT_EQ(events(), std::vector<int>{});
    Bytes answer;
    ASSERT_EQ(get(document, MEMBER_TEXT, &answer), 0);
    EXPECT_EQ(text_of(answer), "one\rtwo");
    auto* memo = document->control->findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    // Typing goes to the editor inside the document's control, the way a user's key would arrive.
    // This proves that the change event does work and that the silence above came from the text
    // being set by the program.
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_EQ(events(), std::vector<int>{EVENT_CHANGE});
    EXPECT_EQ(document->SetProperty(MEMBER_TEXT, ints({1}).data()), DOMAIN);
    EXPECT_EQ(document->SetProperty(MEMBER_TEXT, CharRecord("").data()), 0);
}

// An integer matrix of colour numbers.
Bytes matrix(uint32_t rows, uint32_t columns, int32_t fill) {
    // Five header words take 20 bytes, followed by four bytes for each element, row by row. A
    // matrix of 2 by 3 is 20 + 24 = 44 bytes, and one with no rows is the header alone.
    Bytes r(20 + 4 * rows * columns, 0);
    uint32_t header[5] = {0, uint32_t(r.size()), INT_MATRIX_WORD, rows, columns};
    std::memcpy(r.data(), header, sizeof header);
    for (uint32_t i = 0; i < rows * columns; ++i) std::memcpy(r.data() + 20 + 4 * i, &fill, 4);
    return r;
}

TEST_F(GuiMembersTest, ImageListsLoadRebuildAndLetGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a blue picture 16 pixels high into the temporary directory and returns its path. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    auto file = [&](const char* name, int width) {
        QImage image(width, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        std::string path = (dir.path() + "/" + name).toStdString();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    };
    // The strip is 48 pixels wide, three times the list's image width of 16, so it must be cut
    // into three images. Its capital extension checks that the file type is recognised in either
    // case.
    std::string one = file("one.bmp", 16), strip = file("STRIP.BMP", 48);
    auto* list = make<QwiImageList>("L", &system_);
    EXPECT_EQ(numbers(list, MEMBER_IMAGESIZE), (std::vector<double>{16, 16}));
    EXPECT_EQ(numbers(list, MEMBER_IMAGEALLOC), (std::vector<double>{4, 4}));
    EXPECT_EQ(numbers(list, MEMBER_STYLE), std::vector<double>{0});
    // 12632256 is 192 + 256 * 192 + 65536 * 192, a light grey.
    EXPECT_EQ(numbers(list, MEMBER_MASKCOLOR), std::vector<double>{12632256});
    EXPECT_EQ(numbers(list, MEMBER_IMAGECOUNT), std::vector<double>{0});
    EXPECT_EQ(numbers(list, MEMBER_OVERLAYS), std::vector<double>{});
    EXPECT_EQ(get(list, MEMBER_IMAGENAMES), NO_VALUE);
    struct Case {
        int member;
        Bytes value;
        int code;
    };
    // The rows run in order and the images add up. An unsupported file type answers 24, and a
    // missing file of a supported type 68. The option name "colour" must be in lower case. An
    // overlay must point at an image the list holds: 3 and 1 are good when there are five, 9 is
    // not.
    const Case cases[] = {
        {MEMBER_MASKCOLOR, ints({255, 0, 0}), 0},
        {MEMBER_MASKCOLOR, ints({256, 0, 0}), DOMAIN},
        {MEMBER_MASKCOLOR, ints({1, 2}), LENGTH},
        {MEMBER_ADDIMAGES, text(dir.path().toStdString() + "/x.png"), 24},
        {MEMBER_ADDIMAGES, text(dir.path().toStdString() + "/missing.ico"), 68},
        {MEMBER_ADDIMAGES, NestedRecord({NestedRecord({text(one), NestedRecord({text("colour"), ints({0, 255, 0})})})}),
         0},
        {MEMBER_ADDIMAGES, NestedRecord({NestedRecord({text(one), NestedRecord({text("Colour"), ints({0, 255, 0})})})}),
         DOMAIN},
        {MEMBER_ADDIMAGES, matrix(16, 16, 0xFF00), 0},
        {MEMBER_ADDIMAGES, text(strip), 0},
        {MEMBER_OVERLAYS, ints({3, 1}), 0},
        {MEMBER_OVERLAYS, ints({9}), DOMAIN},
    };
    for (const Case& c : cases) EXPECT_EQ(list->SetProperty(c.member, c.value.data()), c.code) << c.member;
    // 255 is the triple 255 0 0 packed. The two refused colours did not replace it, nor did the
    // colour given along with a single added image.
    EXPECT_EQ(numbers(list, MEMBER_MASKCOLOR), std::vector<double>{255});
    EXPECT_EQ(numbers(list, MEMBER_IMAGECOUNT), std::vector<double>{5}) << "one, the matrix, and the strip as three";
    EXPECT_EQ(numbers(list, MEMBER_OVERLAYS), (std::vector<double>{3, 1}));
    // After addimages a new size empties the list for good.
    ASSERT_EQ(list->SetProperty(MEMBER_IMAGESIZE, ints({32, 32}).data()), 0);
    EXPECT_EQ(numbers(list, MEMBER_IMAGECOUNT), std::vector<double>{0});
    // Names are loaded again at each new size; names reset the size.
    ASSERT_EQ(list->SetProperty(MEMBER_IMAGESIZE, ints({24, 24}).data()), 0);
    ASSERT_EQ(list->SetProperty(MEMBER_IMAGENAMES, NestedRecord({text(one), text(one)}).data()), 0);
    // The size had just been set to 24 by 24, so reading 16 by 16 shows that setting the names put
    // it back to the default.
    EXPECT_EQ(numbers(list, MEMBER_IMAGESIZE), (std::vector<double>{16, 16}));
    EXPECT_EQ(numbers(list, MEMBER_IMAGECOUNT), std::vector<double>{2});
    ASSERT_EQ(list->SetProperty(MEMBER_IMAGESIZE, ints({32, 32}).data()), 0);
    EXPECT_EQ(numbers(list, MEMBER_IMAGECOUNT), std::vector<double>{2});
    // The files are 16 pixels wide and high, so an image of 32 by 32 shows that they were loaded
    // again and scaled to the new size, not merely kept.
    EXPECT_EQ(list->images.at(0).size(), QSize(32, 32));
    EXPECT_EQ(list->SetProperty(MEMBER_IMAGENAMES, text(dir.path().toStdString() + "/x.gif").data()), 24);
    EXPECT_EQ(numbers(list, MEMBER_IMAGECOUNT), std::vector<double>{2}) << "a failed set changes nothing";
    // A window that shows the list lets go of it when the list goes.
    auto* form = make<QwiWindow>("F", &system_);
    // A name that no object has answers 88. An object that exists but is no image list, here the
    // form itself, answers DOMAIN.
    EXPECT_EQ(form->SetProperty(MEMBER_MENUIMAGELIST, text("Nobody").data()), 88);
    EXPECT_EQ(form->SetProperty(MEMBER_MENUIMAGELIST, text("F").data()), DOMAIN);
    ASSERT_EQ(form->SetProperty(MEMBER_MENUIMAGELIST, text("L").data()), 0);
    Bytes answer;
    ASSERT_EQ(get(form, MEMBER_MENUIMAGELIST, &answer), 0);
    EXPECT_EQ(text_of(answer), "L");
    list->Destroy();
    // The form holds a plain pointer to the list, so destroying the list has to clear it.
    // Otherwise the read that follows would go through a pointer to a destroyed object.
    EXPECT_EQ(form->menuImageList, nullptr);
    ASSERT_EQ(get(form, MEMBER_MENUIMAGELIST, &answer), 0);
    EXPECT_EQ(text_of(answer), "");
}

// A matrix of the given type (1 Boolean as 0/1 integers packed, 7
// integers) from rows of 0 and 1.
Bytes bits(const std::vector<std::vector<int>>& rows) {
    // The column count comes from the first row, so the other rows must be at least as long. No
    // rows at all give a matrix of 0 by 0. The result is an integer matrix, as made by matrix();
    // booleans() makes the packed kind.
    uint32_t r = uint32_t(rows.size()), c = r ? uint32_t(rows[0].size()) : 0;
    Bytes m = matrix(r, c, 0);
    for (uint32_t i = 0; i < r; ++i)
        for (uint32_t j = 0; j < c; ++j) {
            int32_t v = rows[i][j];
            std::memcpy(m.data() + 20 + 4 * (i * c + j), &v, 4);
        }
    return m;
}

// A Boolean matrix of the given bits, most significant first.
Bytes booleans(uint32_t rows, uint32_t columns, uint32_t bits) {
    // There is room for one word of bits, so rows * columns may be at most 32. Bit 31 is the first
    // element: 0x90000000 for 2 by 2 starts with 1001, which gives the rows 1 0 and 0 1.
    Bytes m(24, 0);
    uint32_t header[6] = {0, 24, 0x80005u, rows, columns, bits};
    std::memcpy(m.data(), header, sizeof header);
    return m;
}

// The names a member lists, and whether a name is among them.
bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "properties", "methods" and "events" come from the class's describe
// flags, one (first) name per id, sorted; user properties join the list.
TEST_F(GuiMembersTest, ClassesDescribeTheirMembers) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* document = make<QwiDocument>("D", &system_);
    auto* list = make<QwiImageList>("L", &system_);
    auto* button = make<QwiButton>("B", form);
    // Reads one of the listing members as plain strings. The same helper serves all three
    // listings, since each is a nested vector of names.
    auto names = [&](QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return texts_of(r);
    };
    std::vector<std::string> methods = names(list, MEMBER_METHODS);
    for (const char* m : {"Close", "Create", "Delete", "New", "Open", "Send", "Set", "Trigger"})
        EXPECT_TRUE(lists(methods, m)) << m;
    EXPECT_TRUE(lists(names(list, MEMBER_PROPERTIES), "imagenames"));
    EXPECT_FALSE(lists(names(list, MEMBER_PROPERTIES), "where")) << "an image list is not visible";

    std::vector<std::string> form_properties = names(form, MEMBER_PROPERTIES);
    EXPECT_TRUE(lists(form_properties, "caption"));
    EXPECT_FALSE(lists(form_properties, "title")) << "one name per id";
    EXPECT_TRUE(lists(form_properties, "menuimagelist"));
    EXPECT_FALSE(lists(form_properties, "text"));
    EXPECT_TRUE(lists(names(document, MEMBER_PROPERTIES), "text"));
    EXPECT_TRUE(lists(names(document, MEMBER_METHODS), "Undo"));
    std::vector<std::string> form_events = names(form, MEMBER_EVENTS);
    for (const char* e : {"onMove", "onResize", "onFocus", "onMenu", "onDragDrop", "onClose"})
        EXPECT_TRUE(lists(form_events, e)) << e;
    EXPECT_FALSE(lists(form_events, "onActivate")) << "one name per id";
    EXPECT_TRUE(lists(names(button, MEMBER_EVENTS), "onKeyPress")) << "a windowed control";
    EXPECT_TRUE(lists(names(button, MEMBER_PROPERTIES), "tabstop"));

    std::vector<std::string> system_methods = names(&system_, MEMBER_METHODS);
    EXPECT_TRUE(lists(system_methods, "Loadpointer"));
    EXPECT_TRUE(lists(system_methods, "Reset"));
    // The System object cannot be deleted or closed by a program, so its lists must leave out
    // members that ordinary objects have.
    EXPECT_FALSE(lists(system_methods, "Delete"));
    EXPECT_FALSE(lists(names(&system_, MEMBER_EVENTS), "onClose"));
    EXPECT_TRUE(lists(names(&system_, MEMBER_EVENTS), "onQuitMenu"));

    ASSERT_EQ(button->SetUserProperty(apl("\x7B" "zeta"), number(1).data()), 0);
    std::vector<std::string> with_user = names(button, MEMBER_PROPERTIES);
    EXPECT_TRUE(lists(with_user, "\x7B" "zeta"));
}

// "state": the properties set, with their values as the class answers
// them, then the handlers, newest first.
TEST_F(GuiMembersTest, StateListsWhatWasSet) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* button = make<QwiButton>("B", form);
    Bytes r;
    ASSERT_EQ(get(button, MEMBER_STATE, &r), 0);
    // Type 15 is nested and 8 in the upper half is rank 2, so rows are at byte 12 and columns at
    // byte 16. The two columns are name and value, and they are there even with no rows.
    EXPECT_EQ(word(r, 8), 0x8000Fu);
    EXPECT_EQ(word(r, 12), 0u) << "a new object lists nothing";
    EXPECT_EQ(word(r, 16), 2u);
    ASSERT_EQ(button->SetProperty(MEMBER_CAPTION, text("Go").data()), 0);
    // The test marks the caption as set itself, so that it is listed as the one property row ahead
    // of the two handlers.
    button->setFlags[MEMBER_CAPTION] = 1;
    handle(button, EVENT_CLICK);
    handle(button, EVENT_SHOW);
    ASSERT_EQ(get(button, MEMBER_STATE, &r), 0);
    ASSERT_EQ(word(r, 12), 3u);
    // The cells of this matrix are byte offsets from the start of the record, one word each from
    // byte 20, row by row. With two columns, cell(4) is the name in the third row and cell(5) its
    // value. The lambda reads r as it is at the time of the call.
    auto cell = [&](uint32_t i) { return CopyRecord(r.data() + word(r, 20 + 4 * i)); };
    EXPECT_EQ(text_of(cell(0)), "caption");
    EXPECT_EQ(text_of(cell(1)), "Go");
    EXPECT_EQ(text_of(cell(2)), "onShow");
    EXPECT_EQ(text_of(cell(4)), "onClick");
    EXPECT_EQ(text_of(cell(5)), "X");
    Bytes small(40);
    // Six cells need 24 bytes of offsets after the 20 byte header, so 40 bytes are too few even
    // before the items are counted.
    EXPECT_EQ(button->GetProperty(MEMBER_STATE, small.data(), uint32_t(small.size())), 4);
}

// The System object's clipboard members, each read back in its own form.
TEST_F(GuiMembersTest, SystemClipboardForms) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard belongs to the whole application, so it is emptied first in case an earlier
    // user left something there.
    clipboard->clear();
    Bytes r;
    ASSERT_EQ(get(&system_, MEMBER_TEXT, &r), 0);
    EXPECT_EQ(text_of(r), "") << "no text: an empty vector";
    ASSERT_EQ(get(&system_, MEMBER_BITMAP, &r), 0);
    EXPECT_EQ(word(r, 8), INT_MATRIX_WORD);
    EXPECT_EQ(word(r, 12), 0u);

    ASSERT_EQ(system_.SetProperty(MEMBER_TEXT, text("one\rtwo").data()), 0);
    // Carriage returns go out as line feeds. On the way back, both a line feed and the pair of
    // return and line feed become one carriage return.
    EXPECT_EQ(clipboard->text(), "one\ntwo");
    clipboard->setText("a\r\nb\nc");
    ASSERT_EQ(get(&system_, MEMBER_TEXT, &r), 0);
    EXPECT_EQ(text_of(r), "a\rb\rc");
    Bytes tiny(120);
    // The answer is 16 bytes of header and 5 characters, 21 in all. That would fit in 120 bytes,
    // but not in the 20 that remain once the reserve is taken off.
    EXPECT_EQ(system_.GetProperty(MEMBER_TEXT, tiny.data(), uint32_t(tiny.size())), 4) << "100 bytes kept free";

    struct Case {
        int member;
        Bytes value;
        int code;
    };
    // Code 16 goes with the wrong rank: a matrix for the Unicode numbers, or a vector for the
    // bitmap. Numbers above 65535 are refused. The one accepted row must come last, because the
    // checks below read what it left on the clipboard.
    const Case cases[] = {
        {MEMBER_TEXT, ints({1}), DOMAIN},       {MEMBER_UNICODE, ints({72, 0x3B1, 65536}), DOMAIN},
        {MEMBER_UNICODE, matrix(2, 2, 65), 16}, {MEMBER_BITMAP, text("x"), DOMAIN},
        {MEMBER_BITMAP, ints({1, 2}), 16},      {MEMBER_UNICODE, ints({72, 0x3B1}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(system_.SetProperty(c.member, c.value.data()), c.code) << c.member;
    EXPECT_EQ(clipboard->text(), QString::fromUtf8("H\u03B1"));
    ASSERT_EQ(get(&system_, MEMBER_UNICODE, &r), 0);
    EXPECT_EQ(numbers_of(r), (std::vector<double>{72, 0x3B1}));

    Bytes picture = matrix(3, 2, 0x0000FF);
    ASSERT_EQ(system_.SetProperty(MEMBER_BITMAP, picture.data()), 0);
    ASSERT_EQ(get(&system_, MEMBER_BITMAP, &r), 0);
    // The whole record is compared, header included. Three rows by two columns would show rows and
    // columns swapped, and a pure red would show red and blue swapped.
    EXPECT_EQ(r, picture);

    Bytes array = NestedRecord({text("ab"), ints({1, 2, 3})});
    ASSERT_EQ(system_.SetProperty(MEMBER_CONTENTS, array.data()), 0);
    ASSERT_EQ(get(&system_, MEMBER_CONTENTS, &r), 0);
    EXPECT_EQ(r, array);
}

// Custom pointers: defined from bits or from another custom pointer, then
// selected by number or installed by handle.
TEST_F(GuiMembersTest, SystemPointersAndLoadPointer) {
    Bytes image = bits({{1, 0}, {0, 1}}), mask = bits({{1, 1}, {1, 0}});
    // A drawn pointer is five items: its number, the row and column of its hot spot, the image and
    // the mask.
    auto drawn = [&](int n, int row, int column, const Bytes& i, const Bytes& m) {
        return NestedRecord({number(n), number(row), number(column), i, m});
    };
    struct Case {
        Bytes value;
        int code;
    };
    // The refusals cover a number out of range, a hot spot in row 2 of a two-row image, a mask of
    // another shape, an image element that is neither 0 nor 1, a picture that is too large and a
    // list that is too short. Copying from a pointer that is not loaded answers 68, like a missing
    // file. The last row works because 100 was defined two rows earlier, so the order matters.
    const Case cases[] = {
        {drawn(120, 0, 0, image, mask), DOMAIN},
        {drawn(100, 2, 0, image, mask), DOMAIN},
        {drawn(100, 0, 0, image, bits({{1, 1, 1}, {1, 0, 1}})), DOMAIN},
        {drawn(100, 0, 0, matrix(2, 2, 2), mask), DOMAIN},
        {drawn(100, 0, 0, matrix(20, 200, 1), matrix(20, 200, 1)), DOMAIN},
        {NestedRecord({number(100), number(1), number(1)}), LENGTH},
        {NestedRecord({number(101), text("/nonexistent/arrow.cur")}), 68},
        {ints({101, 0}), 68},
        {ints({101, 118}), 68},
        {drawn(100, 1, 1, image, mask), 0},
        {drawn(102, 0, 1, booleans(2, 2, 0x90000000u), booleans(2, 2, 0xF0000000u)), 0},
        {ints({101, 100}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(system_.SetProperty(MEMBER_LOADPOINTER, c.value.data()), c.code);
    ASSERT_EQ(system_.SetProperty(MEMBER_POINTER, number(100).data()), 0);
    EXPECT_EQ(numbers(&system_, MEMBER_POINTER), std::vector<double>{100});
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(1, 1));
    // The leading -1 says that the second item is a handle, and the loaded pointer 101 answers to
    // that number.
    ASSERT_EQ(system_.SetProperty(MEMBER_POINTER, ints({-1, 101}).data()), 0);
    EXPECT_EQ(numbers(&system_, MEMBER_POINTER), std::vector<double>{0}) << "a handle shows as the default";
    EXPECT_EQ(system_.SetProperty(MEMBER_POINTER, ints({-1, 12345}).data()), DOMAIN) << "not a cursor made here";
    EXPECT_EQ(system_.SetProperty(MEMBER_POINTER, ints({-1}).data()), LENGTH);
    ASSERT_EQ(system_.SetProperty(MEMBER_POINTER, number(5).data()), 0);
    EXPECT_EQ(numbers(&system_, MEMBER_POINTER), std::vector<double>{5});
    // Pointer 4 reads back as 0 and takes the override cursor away. That cursor holds for the
    // whole application, so leaving one set would also affect the tests that follow.
    ASSERT_EQ(system_.SetProperty(MEMBER_POINTER, number(4).data()), 0);
    EXPECT_EQ(numbers(&system_, MEMBER_POINTER), std::vector<double>{0});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    auto* form = make<QwiWindow>("F", &system_);
    ASSERT_EQ(form->SetProperty(MEMBER_POINTER, number(101).data()), 0);
    EXPECT_EQ(form->control->cursor().shape(), Qt::BitmapCursor) << "the loaded cursor";
    ASSERT_EQ(form->SetProperty(MEMBER_POINTER, ints({-1, 100}).data()), 0);
    EXPECT_EQ(numbers(form, MEMBER_POINTER), std::vector<double>{0});
}

// The System object's other members answer from the running program.
TEST_F(GuiMembersTest, SystemProgramMembers) {
    std::vector<double> version = numbers(&system_, MEMBER_VERSION);
    ASSERT_EQ(version.size(), 5u);
    EXPECT_EQ(version[1], 1);
    EXPECT_EQ(version[2], 1);
    EXPECT_GT(version[3], 0) << "the kernel's major version";
    Bytes r;
    ASSERT_EQ(get(&system_, MEMBER_DIRECTORY, &r), 0);
    EXPECT_EQ(text_of(r).back(), '/');
    ASSERT_EQ(get(&system_, MEMBER_HOST, &r), 0);
    EXPECT_EQ(text_of(r), "") << "no remote task";
    for (int member : {MEMBER_XCLASSES, MEMBER_OLECLASSES, MEMBER_OLEDOCTYPES}) {
        ASSERT_EQ(get(&system_, member, &r), 0);
        // With nothing to list, the answer is still a nested matrix with no rows and its four
        // columns, so a caller can index the columns without a special case.
        EXPECT_EQ(word(r, 8), 0x8000Fu);
        EXPECT_EQ(word(r, 12), 0u) << "nothing registered";
        EXPECT_EQ(word(r, 16), 4u);
    }
    ASSERT_EQ(system_.SetProperty(MEMBER_TOOLTIPENABLED, number(0).data()), 0);
    EXPECT_EQ(numbers(&system_, MEMBER_TOOLTIPENABLED), std::vector<double>{0});
    ASSERT_EQ(system_.SetProperty(MEMBER_TOOLTIPENABLED, number(1).data()), 0);
    EXPECT_EQ(system_.SetProperty(MEMBER_TOOLTIPENABLED, number(2).data()), DOMAIN);
    EXPECT_EQ(system_.SetProperty(MEMBER_APLKEYBOARD, number(4).data()), DOMAIN);
    // The System object exists for as long as the program runs, so closing, deleting, opening and
    // setting "opened" are all refused.
    for (int member : {MEMBER_CLOSE, MEMBER_DELETE, MEMBER_OPEN}) EXPECT_EQ(get(&system_, member), DOMAIN) << member;
    EXPECT_EQ(system_.SetProperty(MEMBER_OPENED, number(0).data()), DOMAIN);

    // A reset destroys the objects and puts the System object's own
    // members back.
    make<QwiWindow>("F", &system_);
    ASSERT_EQ(system_.SetProperty(MEMBER_SCALE, number(5).data()), 0);
    ASSERT_EQ(system_.SetProperty(MEMBER_DATA, number(7).data()), 0);
    // The flag is marked so that the empty "state" at the end shows that the reset cleared it, not
    // that it was never there.
    system_.setFlags[MEMBER_SCALE] = 1;
    ASSERT_EQ(get(&system_, MEMBER_RESET), 0);
    EXPECT_EQ(system_.firstChild, nullptr);
    EXPECT_EQ(numbers(&system_, MEMBER_SCALE), std::vector<double>{1});
    // The data held 7 before the reset. NO_VALUE shows that it was removed and not just set to
    // zero.
    EXPECT_EQ(get(&system_, MEMBER_DATA), NO_VALUE);
    ASSERT_EQ(get(&system_, MEMBER_STATE, &r), 0);
    EXPECT_EQ(word(r, 12), 0u);
}

// The MDI window holds the windows made inside it; "arrange" lays them
// out one below the other, side by side, or cascaded.
TEST_F(GuiMembersTest, MdiWindowArranges) {
    auto* frame = make<QwiMDIWindow>("M", &system_);
    ASSERT_EQ(frame->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    ASSERT_EQ(frame->SetProperty(MEMBER_SIZE, ints({316, 400}).data()), 0);
    frame->Open();
    EXPECT_EQ(frame->SetProperty(MEMBER_ARRANGE, number(1).data()), 0) << "no children: nothing to do";
    EXPECT_EQ(frame->SetProperty(MEMBER_ARRANGE, number(4).data()), DOMAIN);
    auto* a = make<QwiWindow>("A", frame);
    auto* b = make<QwiWindow>("B", frame);
    ASSERT_NE(a->MdiFrame(), nullptr);
    EXPECT_EQ(a->MdiFrame()->mdiArea(), frame->Area());
    a->Open();
    b->Open();
    EXPECT_TRUE(a->MdiFrame()->isVisible());
    // The tiles are worked out from the area's real size at this moment, so the checks hold
    // whatever room the frame takes from the 316 by 400 asked for.
    QSize client = frame->Area()->viewport()->size();
    ASSERT_EQ(frame->SetProperty(MEMBER_ARRANGE, number(1).data()), 0);
    // A strip of 16 pixels stays free at the top and the windows share the rest. If the area is
    // 316 high, each row is (316 - 16) / 2 = 150, with the first at 16 and the second at 166.
    int row = (client.height() - 16) / 2;
    EXPECT_EQ(a->MdiFrame()->geometry(), QRect(0, 16, client.width(), row));
    EXPECT_EQ(b->MdiFrame()->geometry(), QRect(0, 16 + row, client.width(), row));
    EXPECT_EQ(numbers(b, MEMBER_WHERE)[0], 16 + row) << "a child's place is its frame's";
    ASSERT_EQ(frame->SetProperty(MEMBER_ARRANGE, number(2).data()), 0);
    EXPECT_EQ(b->MdiFrame()->geometry(), QRect(client.width() / 2, 16, client.width() / 2, client.height() - 16));
    ASSERT_EQ(frame->SetProperty(MEMBER_ARRANGE, number(3).data()), 0);
    // Cascading starts at column 16, row 32, and each further window is 16 pixels to the right and
    // 16 below the one before.
    EXPECT_EQ(a->MdiFrame()->pos(), QPoint(16, 32));
    EXPECT_EQ(b->MdiFrame()->pos(), QPoint(32, 48));
    // Under a real X server the script that runs this test asks for a
    // picture of the screen.
    if (const char* picture = std::getenv("KOVA_MDI_PICTURE")) {
        ASSERT_EQ(a->SetProperty(MEMBER_CAPTION, text("First").data()), 0);
        ASSERT_EQ(b->SetProperty(MEMBER_CAPTION, text("Second").data()), 0);
        auto* button = make<QwiButton>("OK", b);
        ASSERT_EQ(button->SetProperty(MEMBER_WHERE, ints({20, 20, 30, 90}).data()), 0);
        ASSERT_EQ(button->SetProperty(MEMBER_CAPTION, text("Inside").data()), 0);
        button->Open();
        // The grab reads what is on the screen, so the window has to be exposed and have had time
        // to paint first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->control));
        QTest::qWait(300);
        ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture)));
    }
    // A child's size is its client area inside its frame.
    ASSERT_EQ(a->SetProperty(MEMBER_SIZE, ints({100, 150}).data()), 0);
    EXPECT_EQ(a->control->size(), QSize(150, 100));
    EXPECT_GE(a->MdiFrame()->width(), 150);
    ASSERT_EQ(get(a, MEMBER_HIDE), 0);
    EXPECT_FALSE(a->MdiFrame()->isVisible()) << "the frame hides with its window";
    PropertyFlags flags;
    frame->Describe(flags);
    EXPECT_EQ(flags.members[MEMBER_ARRANGE], 1);
    // The flags are reset before the child describes itself; otherwise the 1 the MDI window left
    // for "arrange" would still be there and the check would say nothing about the child.
    a->Describe(flags = PropertyFlags{});
    EXPECT_EQ(flags.members[MEMBER_ARRANGE], 0);
}

// A window inside an MDI window keeps its menu bar in the MDI window,
// which shows the bar of its active window, or its own when that window
// has none; a window that goes takes its bar with it.
TEST_F(GuiMembersTest, MdiWindowShowsTheMenuBarOfItsActiveWindow) {
    auto* frame = make<QwiMDIWindow>("M", &system_);
    ASSERT_EQ(frame->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    ASSERT_EQ(frame->SetProperty(MEMBER_SIZE, ints({300, 400}).data()), 0);
    frame->Open();
    // This menu gives the MDI window a bar of its own, to fall back on when the active window has
    // none.
    make<QwiMenu>("File", frame);
    auto* a = make<QwiWindow>("A", frame);
    auto* b = make<QwiWindow>("B", frame);
    a->Open();
    b->Open();
    auto* tools = make<QwiMenu>("Tools", a);
    auto* option = make<QwiMenu>("Option", tools);
    ASSERT_NE(a->menuBar, nullptr);
    EXPECT_EQ(a->menuBar->parentWidget(), frame->control) << "not in the window's own form";
    EXPECT_EQ(b->menuBar, nullptr);
    auto shown = [&] {
        std::vector<QMenuBar*> bars;
        // Only direct children of the form are searched, so bars deeper inside do not count.
        // isHidden is used because it tells whether the bar itself was hidden, whatever the state
        // of the windows around it.
        for (QMenuBar* bar : frame->control->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (!bar->isHidden()) bars.push_back(bar);
        EXPECT_EQ(bars.size(), 1u) << "one bar at a time";
        return bars.empty() ? nullptr : bars[0];
    };
    auto titles = [](QMenuBar* bar) {
        std::vector<std::string> out;
        for (QAction* action : bar->actions()) out.push_back(action->text().toStdString());
        return out;
    };
    frame->Area()->setActiveSubWindow(a->MdiFrame());
    EXPECT_EQ(shown(), a->menuBar);
    EXPECT_EQ(titles(shown()), std::vector<std::string>{"Tools"});
    // The bar is not placed by a layout, so the form's top margin has to equal its height to keep
    // the area from lying under it.
    EXPECT_EQ(frame->control->contentsMargins().top(), a->menuBar->sizeHint().height()) << "the area is below it";
    frame->Area()->setActiveSubWindow(b->MdiFrame());
    EXPECT_EQ(shown(), frame->menuBar);
    EXPECT_EQ(titles(shown()), std::vector<std::string>{"File"});
    // The window's items still raise their events on the window.
    frame->Area()->setActiveSubWindow(a->MdiFrame());
    handle(a, EVENT_MENU);
    // The item sits two levels down, under "Tools", yet its event is raised on the window that has
    // the handler, although the bar is a child of the MDI window's form.
    option->item->trigger();
    EXPECT_EQ(events(), std::vector<int>{EVENT_MENU});
    // Destroying the window takes its menus with it, so a, tools and option must not be used from
    // here on.
    a->Destroy();
    EXPECT_EQ(shown(), frame->menuBar);
    // This search includes hidden bars, so a count of 1 means that the bar was deleted and not
    // just hidden.
    EXPECT_EQ(frame->control->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "the window's bar went with it";
}

TEST_F(GuiMembersTest, WindowBitmapIsItsClientArea) {
    auto* form = make<QwiWindow>("F", &system_);
    ASSERT_EQ(form->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    ASSERT_EQ(form->SetProperty(MEMBER_SIZE, ints({30, 40}).data()), 0);
    // The second colour is the background: red 255 and green 128 pack to 255 + 256 * 128 = 33023.
    // The first one stays at 0.
    ASSERT_EQ(form->SetProperty(MEMBER_COLOUR, ints({0, 255 + 256 * 128}).data()), 0);
    form->Open();
    Bytes area(4096);
    // 30 rows of 40 pixels need 20 + 4800 = 4820 bytes, more than the 4096 offered. The smaller
    // window below needs 20 + 2400 = 2420 and fits.
    EXPECT_EQ(form->GetProperty(MEMBER_BITMAP, area.data(), uint32_t(area.size())), 4);
    EXPECT_EQ(system_.neededSize, 20 + 4 * 30 * 40 + 1) << "the size a retry needs";
    ASSERT_EQ(form->SetProperty(MEMBER_SIZE, ints({20, 30}).data()), 0);
    Bytes r;
    ASSERT_EQ(get(form, MEMBER_BITMAP, &r), 0);
    EXPECT_EQ(word(r, 8), INT_MATRIX_WORD);
    // The matrix has a row for each pixel line, so the height comes first, just as in the size
    // member.
    EXPECT_EQ(word(r, 12), 20u);
    EXPECT_EQ(word(r, 16), 30u);
    EXPECT_EQ(word(r, 20), 255u + 256 * 128) << "the first pixel";
    // The last four bytes are the bottom right pixel. Finding the background there as well as at
    // the start shows that the picture covers the client area from corner to corner.
    EXPECT_EQ(word(r, r.size() - 4), 255u + 256 * 128) << "the last pixel";
}

TEST_F(GuiMembersTest, DocumentDoubleClickRaisesItsEvent) {
    auto* document = make<QwiDocument>("D", &system_);
    handle(document, EVENT_DBLCLICK);
    document->Open();
    auto* memo = document->control->findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    // A scrolling editor gets its mouse events on its viewport, so a click sent to the editor
    // itself would not take the path of a real one. The list must hold the double-click event
    // exactly once.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events(), std::vector<int>{EVENT_DBLCLICK});
}

}  // namespace
