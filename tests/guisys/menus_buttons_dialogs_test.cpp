// Menus, the button classes and the common dialogs on real widgets under
// the offscreen platform.  Objects are made directly under a System object
// of their own on this (the GUI) thread; events are read from its queue;
// dialogs are answered by a runner put in place of the modal one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDrag>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/app/key_translation.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_edits.h"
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

// The codes a member call returns when it refuses a value: DOMAIN for a wrong kind or range,
// LENGTH for a wrong count or a text that is too long. 0 means done. Other refusals, such as 4 and
// 88, are written as plain numbers where they are tested.
constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;

Bytes number(int32_t n) { return IntegerRecord(n); }

// Reads a numeric record of any rank into doubles. The upper half of the word at byte 8 holds four
// times the rank, and the lengths follow from byte 12. A scalar has rank 0, so the length loop
// does not run and the count stays 1. A 2 by 3 matrix gives 6, and a vector of length 0 gives an
// empty result.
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

// An integer matrix of colour numbers, `columns` wide, in bands of
// `band` columns whose colours are given in turn.
Bytes colour_bands(uint32_t rows, uint32_t band, const std::vector<int32_t>& colours) {
    // Each colour fills `band` columns, so 16 rows with a band of 16 and two colours make a 16 by
    // 32 matrix of 512 cells. The record is then 20 + 4 * 512 = 2068 bytes long.
    uint32_t columns = band * uint32_t(colours.size());
    Bytes m(20 + 4 * size_t(rows) * columns, 0);
    // Five words precede the data: a zero, the whole size in bytes, the type and rank word, and
    // the two lengths. That puts the first cell at byte 20. The size must be right because readers
    // of a record, get() among them, take its length from the second word.
    uint32_t header[5] = {0, uint32_t(m.size()), INT_MATRIX_WORD, rows, columns};
    std::memcpy(m.data(), header, sizeof header);
    // Cells are stored row by row. c / band picks the colour: with a band of 8, columns 16 to 23
    // give index 2, the third colour.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            std::memcpy(m.data() + 20 + 4 * (size_t(r) * columns + c), &colours[c / band], 4);
    return m;
}

// A colour number is red + 256 * green + 65536 * blue, so the values are 255, 65280, 16711680 and
// 65535. middle_colour() packs a pixel the same way, which lets the tests compare the two
// directly.
constexpr int32_t RED = 255;
constexpr int32_t GREEN = 256 * 255;
constexpr int32_t BLUE = 65536 * 255;
constexpr int32_t YELLOW = 255 + 256 * 255;

// The colour in the middle of a widget's picture, as a colour number.
int32_t middle_colour(QWidget* widget) {
    // grab() paints the widget into a picture without needing it on a screen. The point is counted
    // in widget pixels, which are also the picture's pixels at a device pixel ratio of 1.
    QColor c = widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

// Reads a text vector: its length is the word at byte 12 and its characters start at byte 16. Each
// one goes from the interpreter's code to the ANSI one, so that results compare with ordinary
// string literals.
std::string text_of(const Bytes& r) {
    std::string t(reinterpret_cast<const char*>(r.data() + 16), word(r, 12));
    for (char& c : t) c = char(AplToAnsi(uint8_t(c)));
    return t;
}

// An event as the queue holds it: object tie, event id, four arguments.
struct Seen {
    // Only the first two of an event's four arguments are kept. The key event test, which needs
    // all four, reads the queue itself.
    int tie, event, a1, a2;
    bool operator==(const Seen&) const = default;
};

// Each test gets a fresh fixture, and with it a System object with its own event queue and a tie
// count that starts over. A test builds its objects with make() or dialog(), changes and reads
// them with set() and get(), and then checks what events() took from the queue.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt allows no widget before the application object exists, so this must run before the
        // first make().
        kovawin_test::application();
        // The runner looks up `answer` at each call, so a test can assign a new answer between two
        // dialogs without setting the hook again.
        RunGuiDialog = [this](QDialog& dialog) { answer(dialog); };
    }
    // Objects released with deleteLater() wait for an event loop, and none runs between tests.
    // Sending the deferred deletes by hand, after the tree is destroyed, keeps one test's widgets
    // from living on into the next.
    void TearDown() override {
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes an object and links it behind its parent's last child under the next free tie. The
    // order of make() calls is therefore the order of the children, on which menu places and radio
    // groups depend. Tests do not delete the result; TearDown destroys the System object instead.
    template <typename T, typename... More>
    T* make(const std::string& name, QwiObj* parent, More... more) {
        auto* object = new T(nullptr, apl(name), parent, more...);
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    // Dialog objects are made from a class id through the library's own constructor function, so
    // the tests hold them as plain QwiObj and reach them through their members.
    QwiObj* dialog(int id, const std::string& name) {
        QwiObj* object = ConstructDialogObject(id, nullptr, apl(name), &system_);
        link_last_child(&system_, object, next_tie_++);
        return object;
    }
    // Reads a member into a buffer of 4096 bytes and returns its code. On success the record is
    // cut to the length in its second word; otherwise *out is left as it was. A result larger than
    // the buffer has to be read with GetProperty directly, as the long label caption is.
    int get(QwiObj* o, int member, Bytes* out = nullptr) {
        Bytes area(4096);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    // For members that must be readable. A failure is reported with the member's number, since the
    // line reported is the one in here and not the caller's.
    std::vector<double> numbers(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return numbers_of(r);
    }
    std::string string(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return text_of(r);
    }
    int set(QwiObj* o, int member, const Bytes& value) { return o->SetProperty(member, value.data()); }
    // Gives the event a handler named X. The tests do not run it; they look at what was queued.
    // ASSERT_EQ leaves only this function when it fails, not the test that called it.
    void handle(QwiObj* o, int event) { ASSERT_EQ(o->SetEventHandler(event, text("X").data()), 0); }
    // Takes the queued events, oldest first, and empties the queue, so each call sees only what
    // happened since the last one. A bare events() is used to drop events that are of no interest.
    std::vector<Seen> events() {
        std::vector<Seen> seen;
        for (int i = 0; i < system_.eventCount; ++i) {
            // The queue is a ring. If the head stands on the last slot and two events wait, the
            // second is read from slot 0.
            const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
            seen.push_back({e.objectTie, e.eventId, e.eventArgs[0], e.eventArgs[1]});
        }
        system_.ClearEventQueue();
        return seen;
    }
    // Opens the object's dialog through the runner and reads its answer.
    int show(QwiObj* o) {
        // Showing takes two steps: reading the show member returns DIALOG_SHOWN in place of 0, and
        // FinishShownDialog then leaves the answer in the same area. It needs that area unchanged,
        // so nothing may come between the two calls.
        Bytes area(64);
        EXPECT_EQ(o->GetProperty(MEMBER_SHOW, area.data(), uint32_t(area.size())), DIALOG_SHOWN);
        EXPECT_EQ(FinishShownDialog(&system_, area.data()), 0);
        // This local hides the fixture's `answer` function. It starts at -1 so that an answer that
        // was never written cannot pass for 0, the answer of a cancelled dialog.
        int32_t answer = -1;
        EXPECT_EQ(GetArrayInteger(area.data(), &answer, 0), 0);
        return answer;
    }

    QwiSystem system_{nullptr};
    // Ties count up from 10 in the order objects are made, so each object of a test has its own
    // and an event can be traced to its object.
    int next_tie_ = 10;
    // Unless a test sets another answer, a dialog is cancelled at once, so nothing waits for a
    // user.
    std::function<void(QDialog&)> answer = [](QDialog& d) { d.reject(); };
};

// A menu bar's items report their place: onClick on the item, then onMenu
// on the window with (title, index) counted base 100 per level.
TEST_F(ControlsTest, ChosenItemsRaiseClickThenMenuWithTheirPlace) {
    // The tree built here is File (Open, Save, Recent (R1 to R4)) and Edit (E1 to E4, E5 (D1 (X1
    // to X3))). Each place expected below is an item's position among its siblings, counted from
    // 1.
    auto* form = make<QwiWindow>("F", &system_);
    auto* file = make<QwiMenu>("File", form);
    make<QwiMenu>("Open", file);
    make<QwiMenu>("Save", file);
    auto* recent = make<QwiMenu>("Recent", file);
    QwiMenu* fourth = nullptr;
    // The loop leaves the last item made, R4, in `fourth`.
    for (const char* n : {"R1", "R2", "R3", "R4"}) fourth = make<QwiMenu>(n, recent);
    auto* edit = make<QwiMenu>("Edit", form);
    for (const char* n : {"E1", "E2", "E3", "E4"}) make<QwiMenu>(n, edit);
    auto* fifth = make<QwiMenu>("E5", edit);
    auto* deep = make<QwiMenu>("D1", fifth);
    make<QwiMenu>("X1", deep);
    make<QwiMenu>("X2", deep);
    auto* deepest = make<QwiMenu>("X3", deep);
    QMenuBar* bar = form->menuBar;
    ASSERT_NE(bar, nullptr);
    // Only the menus made directly under the window become titles of its bar; deeper ones belong
    // to their own menu.
    EXPECT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(string(recent, MEMBER_CAPTION), "Recent");
    handle(fourth, EVENT_CLICK);
    handle(deepest, EVENT_CLICK);
    handle(form, EVENT_MENU);

    fourth->item->trigger();
    // File is title 1. Recent is its third item and R4 the fourth in Recent, so the index is 3 *
    // 100 + 4 = 304. The item's own event is queued before the window's.
    EXPECT_EQ(events(), (std::vector<Seen>{{fourth->tie, EVENT_CLICK, 0, 0}, {form->tie, EVENT_MENU, 1, 304}}));
    deepest->item->trigger();
    // The path below Edit, title 2, is item 5, then 1, then 3. The deepest level counts single
    // units, which gives 50103.
    EXPECT_EQ(events(), (std::vector<Seen>{{deepest->tie, EVENT_CLICK, 0, 0},
                                           {form->tie, EVENT_MENU, 2, 3 + 1 * 100 + 5 * 100 * 100}}));
    // The click method raises onClick alone.
    ASSERT_EQ(get(fourth, MEMBER_CLICK), 0);
    EXPECT_EQ(events(), (std::vector<Seen>{{fourth->tie, EVENT_CLICK, 0, 0}}));
}

TEST_F(ControlsTest, PopupMenusBelongToTheSystemObject) {
    auto* popup = make<QwiMenu>("P", &system_);
    auto* only = make<QwiMenu>("Only", popup);
    handle(only, EVENT_CLICK);
    handle(&system_, EVENT_MENU);
    only->item->trigger();
    // A pop-up menu has no bar, so the title is 0 and the index is the item's place in the pop-up.
    // The event goes to the System object because that is the menu's parent.
    EXPECT_EQ(events(), (std::vector<Seen>{{only->tie, EVENT_CLICK, 0, 0}, {system_.tie, EVENT_MENU, 0, 1}}));
    // Item members need an item; the pop-up members a pop-up menu.
    EXPECT_EQ(get(popup, MEMBER_CAPTION), DOMAIN);
    EXPECT_EQ(numbers(popup, MEMBER_STYLE), std::vector<double>{0});
    // A position is two numbers. On a pop-up menu three fail for their count, while on an item
    // even a proper pair is refused with DOMAIN.
    EXPECT_EQ(set(popup, MEMBER_POPUP, ints({1, 2, 3})), LENGTH);
    EXPECT_EQ(get(only, MEMBER_POPUP), DOMAIN);
    EXPECT_EQ(set(only, MEMBER_POPUP, ints({1, 2})), DOMAIN);
}

// Members set and read back, item by item.
TEST_F(ControlsTest, MenuItemMembers) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* file = make<QwiMenu>("File", form);
    auto* a = make<QwiMenu>("A", file);
    auto* b = make<QwiMenu>("B", file);
    auto* c = make<QwiMenu>("C", file);
    auto* d = make<QwiMenu>("D", file);
    // Order rounds up; a value of other than one number is ignored.
    ASSERT_EQ(set(a, MEMBER_ORDER, FloatVectorRecord({2.2})), 0);
    // 2.2 becomes 3, so A moves from first to third place: the order is now B, C, A, D, and B
    // reads 1.
    EXPECT_EQ(numbers(a, MEMBER_ORDER), std::vector<double>{3});
    EXPECT_EQ(numbers(b, MEMBER_ORDER), std::vector<double>{1});
    // The call reports success although it changes nothing, so a return of 0 does not prove that
    // the order was taken.
    EXPECT_EQ(set(a, MEMBER_ORDER, ints({1, 2})), 0);
    EXPECT_EQ(numbers(a, MEMBER_ORDER), std::vector<double>{3});
    struct Case {
        Bytes value;
        int code;
        std::vector<double> reads;
        QKeySequence keys;
    };
    // A shortcut is a key code and a sum of modifiers: 1 for Shift, 2 for Ctrl, 4 for Alt. A
    // single letter stands for its capital with Ctrl, so "o" reads back as 79 2. With a number
    // beside it the letter takes that sum, and 6 means Ctrl and Alt.
    const Case shortcuts[] = {
        {text("o"), 0, {79, 2}, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ints({112, 1}), 0, {112, 1}, QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {NestedRecord({text("s"), number(6)}), 0, {83, 6}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {text("ab"), LENGTH, {83, 6}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
    };
    // The cases run in turn on the same item. The last one is refused, so it must still read the
    // shortcut left by the case before it.
    for (const Case& s : shortcuts) {
        EXPECT_EQ(set(b, MEMBER_SHORTCUT, s.value), s.code);
        EXPECT_EQ(numbers(b, MEMBER_SHORTCUT), s.reads);
        EXPECT_EQ(b->item->shortcut(), s.keys);
    }
    // A separator stays one when set to 0.
    ASSERT_EQ(set(c, MEMBER_SEPARATOR, number(1)), 0);
    EXPECT_TRUE(c->item->isSeparator());
    // A separator reports a dash as its caption in place of the name it was made with.
    EXPECT_EQ(string(c, MEMBER_CAPTION), "-");
    ASSERT_EQ(set(c, MEMBER_SEPARATOR, number(0)), 0);
    EXPECT_EQ(numbers(c, MEMBER_SEPARATOR), std::vector<double>{1});
    // Groups: 256 is refused; checking one item of a group unchecks the
    // others of its level.
    EXPECT_EQ(set(a, MEMBER_GROUP, number(256)), DOMAIN);
    ASSERT_EQ(set(a, MEMBER_GROUP, number(3)), 0);
    ASSERT_EQ(set(d, MEMBER_GROUP, number(3)), 0);
    ASSERT_EQ(set(a, MEMBER_VALUE, number(1)), 0);
    ASSERT_EQ(set(d, MEMBER_VALUE, number(1)), 0);
    // A and D share group 3 under the same menu, so checking D cleared A without A being touched.
    EXPECT_EQ(numbers(a, MEMBER_VALUE), std::vector<double>{0});
    EXPECT_EQ(numbers(d, MEMBER_VALUE), std::vector<double>{1});
    // A plain item keeps its mark when chosen; a check item toggles it.
    d->item->trigger();
    EXPECT_EQ(numbers(d, MEMBER_VALUE), std::vector<double>{1});
    ASSERT_EQ(set(d, MEMBER_STYLE, number(1)), 0);
    d->item->trigger();
    EXPECT_EQ(numbers(d, MEMBER_VALUE), std::vector<double>{0});
    // The style chooses between a plain item, 0, and a check item, 1; 2 is already out of range.
    EXPECT_EQ(set(d, MEMBER_STYLE, number(2)), DOMAIN);
    // Visible 1 before the object is opened records the flag only.
    ASSERT_EQ(set(b, MEMBER_VISIBLE, number(-1)), 0);
    EXPECT_FALSE(b->item->isVisible());
    ASSERT_EQ(set(b, MEMBER_VISIBLE, number(1)), 0);
    // The member reads 1 while Qt's item is still hidden. The two agree again only after Open().
    EXPECT_EQ(numbers(b, MEMBER_VISIBLE), std::vector<double>{1});
    EXPECT_FALSE(b->item->isVisible());
    b->Open();
    EXPECT_TRUE(b->item->isVisible());
    EXPECT_EQ(set(b, MEMBER_CAPTION, text(std::string(256, 'x'))), LENGTH);
}

// Items show the image of their index from their menu's list: a pop-up
// menu's own, or the window's for its menu bar; a list that goes takes
// its images with it.
TEST_F(ControlsTest, MenuItemsShowImagesOfTheirMenusList) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* images = make<QwiImageList>("IL", &system_);
    // The 16 by 32 matrix is cut into two images of 16 by 16: index 1 is red and index 2 is blue.
    ASSERT_EQ(set(images, MEMBER_IMAGENAMES, colour_bands(16, 16, {RED, BLUE})), 0);
    ASSERT_EQ(numbers(images, MEMBER_IMAGECOUNT), std::vector<double>{2});
    auto* file = make<QwiMenu>("File", form);
    auto* open = make<QwiMenu>("Open", file);
    auto* popup = make<QwiMenu>("P", &system_);
    auto* cut = make<QwiMenu>("Cut", popup);
    // Gives -1 for an item without an icon, which no colour number can equal. The pixel at 8, 8
    // lies in the middle of a 16 by 16 image, away from its edges.
    auto icon_colour = [](QwiMenu* m) -> int32_t {
        if (m->item->icon().isNull()) return -1;
        QColor c = m->item->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
        return c.red() + 256 * c.green() + 65536 * c.blue();
    };
    EXPECT_EQ(numbers(open, MEMBER_IMAGEINDEX), std::vector<double>{0}) << "no image at first";
    // The indexes are set before the window has a list. They are stored and must take effect when
    // the list arrives, with no second set.
    ASSERT_EQ(set(open, MEMBER_IMAGEINDEX, number(2)), 0);
    ASSERT_EQ(set(file, MEMBER_IMAGEINDEX, number(1)), 0);
    EXPECT_EQ(numbers(open, MEMBER_IMAGEINDEX), std::vector<double>{2});
    EXPECT_EQ(icon_colour(open), -1) << "the window has no list yet";
    ASSERT_EQ(form->SetProperty(MEMBER_MENUIMAGELIST, text("IL").data()), 0);
    EXPECT_EQ(icon_colour(open), BLUE);
    EXPECT_EQ(icon_colour(file), -1) << "a title of the bar shows its caption";
    auto* recent = make<QwiMenu>("Recent", file);
    ASSERT_EQ(set(recent, MEMBER_IMAGEINDEX, number(1)), 0);
    EXPECT_EQ(icon_colour(recent), RED) << "an item made later takes the window's list";
    ASSERT_EQ(set(recent, MEMBER_IMAGEINDEX, number(0)), 0);
    EXPECT_EQ(icon_colour(recent), -1);
    ASSERT_EQ(set(recent, MEMBER_IMAGEINDEX, number(3)), 0);
    EXPECT_EQ(icon_colour(recent), -1) << "past the list's end";

    ASSERT_EQ(set(cut, MEMBER_IMAGEINDEX, number(1)), 0);
    EXPECT_EQ(string(popup, MEMBER_IMAGELIST), "");
    // Code 88 is returned when a name leads to no object. The leading dot makes the search start
    // at the menu, which has no child of that name; without the dot the same name is found.
    ASSERT_EQ(set(popup, MEMBER_MENUIMAGELIST, text(".IL")), 88) << "relative to the menu: P.IL";
    ASSERT_EQ(set(popup, MEMBER_IMAGELIST, text("IL")), 0);
    // On a pop-up menu the two members name the same list: what was set through one is read
    // through the other.
    EXPECT_EQ(string(popup, MEMBER_MENUIMAGELIST), "IL");
    EXPECT_EQ(icon_colour(cut), RED);
    struct Refusal {
        QwiMenu* menu;
        int member;
        Bytes value;
        int code;
    };
    // Only a pop-up menu accepts a list of its own; a bar title and an item refuse it. The pop-up
    // refuses F, which exists but is a window, with DOMAIN, and NONE, which does not exist, with
    // 88. An index belongs to items, so the pop-up refuses that too.
    const Refusal refusals[] = {
        {file, MEMBER_IMAGELIST, text("IL"), DOMAIN},  {open, MEMBER_MENUIMAGELIST, text("IL"), DOMAIN},
        {popup, MEMBER_IMAGELIST, text("F"), DOMAIN},  {popup, MEMBER_IMAGELIST, text("NONE"), 88},
        {popup, MEMBER_IMAGEINDEX, number(1), DOMAIN}, {open, MEMBER_IMAGEINDEX, text("x"), DOMAIN},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(set(r.menu, r.member, r.value), r.code) << r.member;
    EXPECT_EQ(get(open, MEMBER_IMAGELIST), DOMAIN);
    EXPECT_EQ(string(popup, MEMBER_IMAGELIST), "IL") << "a refusal leaves the list";

    // Destroying the list must reach both users of it, the pop-up menu and the window's bar. Their
    // items lose the icons but keep their indexes.
    images->Destroy();
    EXPECT_EQ(icon_colour(cut), -1);
    EXPECT_EQ(icon_colour(open), -1);
    EXPECT_EQ(string(popup, MEMBER_IMAGELIST), "");
    EXPECT_EQ(numbers(cut, MEMBER_IMAGEINDEX), std::vector<double>{1}) << "the index stays";
}

// Tool buttons: a group keeps one down, the user's click puts one down (or
// up again when the style allows it), and the image shows the picture of
// the button's state.
TEST_F(ControlsTest, ToolButtonGroupsStylesAndPictures) {
    auto* form = make<QwiWindow>("F", &system_);
    ASSERT_EQ(set(form, MEMBER_SCALE, number(5)), 0);
    std::vector<QwiToolButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* b = make<QwiToolButton>(std::string(1, char('A' + i)), form);
        // The places are 40 apart and the buttons 30 in size, so they do not overlap and each
        // click reaches one button.
        ASSERT_EQ(set(b, MEMBER_WHERE, ints({10, 10 + 40 * i, 30, 30})), 0);
        handle(b, EVENT_CLICK);
        buttons.push_back(b);
    }
    auto* a = buttons[0];
    auto* b = buttons[1];
    auto* c = buttons[2];
    auto* lone = buttons[3];
    EXPECT_EQ(numbers(a, MEMBER_STYLE), std::vector<double>{16});
    EXPECT_EQ(string(a, MEMBER_CAPTION), "");
    EXPECT_EQ(numbers(a, MEMBER_VALUE), std::vector<double>{0});
    EXPECT_EQ(numbers(a, MEMBER_IMAGECOUNT), std::vector<double>{1});
    // The cases run in turn on button A, and each reads the member back, so a refused value must
    // show the former one. The tests after them build on what they leave: four pictures, style 16,
    // group 1 and the button up.
    struct Case {
        int member;
        Bytes value;
        int code;
        std::vector<double> reads;
    };
    const Case cases[] = {
        {MEMBER_IMAGECOUNT, number(5), DOMAIN, {1}}, {MEMBER_IMAGECOUNT, number(0), DOMAIN, {1}},
        {MEMBER_IMAGECOUNT, number(4), 0, {4}},      {MEMBER_STYLE, number(1 + 4 + 8), 0, {13}},
        {MEMBER_STYLE, number(16 + 32), 0, {16}},    {MEMBER_GROUP, number(1), 0, {1}},
        {MEMBER_VALUE, number(2), 0, {1}},           {MEMBER_VALUE, number(0), 0, {0}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(set(a, k.member, k.value), k.code) << k.member;
        EXPECT_EQ(numbers(a, k.member), k.reads) << k.member;
    }
    EXPECT_EQ(set(a, MEMBER_CAPTION, text(std::string(256, 'x'))), LENGTH);
    // The image: four pictures of 8 by 8, up, disabled, pressed and down.
    Bytes strip = colour_bands(8, 8, {RED, GREEN, BLUE, YELLOW});
    // The strip is 8 rows by 32 columns. With the count of 4 set earlier, each picture is 32 / 4 =
    // 8 wide; with a count of 1 the whole strip would be one picture.
    ASSERT_EQ(set(a, MEMBER_BITMAP, strip), 0);
    EXPECT_EQ(numbers(a, MEMBER_IMAGECOUNT), std::vector<double>{4}) << "the count set before stays";
    Bytes back;
    ASSERT_EQ(get(a, MEMBER_BITMAP, &back), 0);
    EXPECT_EQ(back, strip);

    // B and C join A in group 1. The fourth button stays outside it, to show what a click does
    // without a group.
    for (QwiToolButton* t : {b, c}) ASSERT_EQ(set(t, MEMBER_GROUP, number(1)), 0);
    form->Open();
    EXPECT_EQ(middle_colour(a->control), RED);
    // Reads the value of the four buttons in the order A, B, C, D.
    auto down = [&] {
        std::vector<double> on;
        for (QwiToolButton* t : buttons) on.push_back(numbers(t, MEMBER_VALUE)[0]);
        return on;
    };
    ASSERT_EQ(set(a, MEMBER_VALUE, number(1)), 0);
    EXPECT_EQ(middle_colour(a->control), YELLOW);
    QTest::mouseClick(b->control, Qt::LeftButton);
    EXPECT_EQ(down(), (std::vector<double>{0, 1, 0, 0}));
    // A was put down through its member and then pushed up by the click on B, yet only B's click
    // is queued. Setting a tool button's value raises no onClick, unlike a radio button's.
    EXPECT_EQ(events(), (std::vector<Seen>{{b->tie, EVENT_CLICK, 0, 0}}));
    EXPECT_EQ(middle_colour(a->control), RED);
    QTest::mouseClick(b->control, Qt::LeftButton);
    EXPECT_EQ(down(), (std::vector<double>{0, 1, 0, 0})) << "one of the group stays down";
    // Adding 8 to the style lets a click lift the button that is down, which the same click did
    // not do under style 16.
    ASSERT_EQ(set(b, MEMBER_STYLE, number(16 + 8)), 0);
    QTest::mouseClick(b->control, Qt::LeftButton);
    EXPECT_EQ(down(), (std::vector<double>{0, 0, 0, 0})) << "all may be up";
    ASSERT_EQ(set(c, MEMBER_VALUE, number(1)), 0);
    QTest::mouseClick(lone->control, Qt::LeftButton);
    EXPECT_EQ(down(), (std::vector<double>{0, 0, 1, 0})) << "a button of no group does not stay down";
    // Drops the clicks queued since the last check.
    events();
    // The pictures of the other states.
    ASSERT_EQ(set(a, MEMBER_ENABLED, number(0)), 0);
    EXPECT_EQ(middle_colour(a->control), GREEN);
    ASSERT_EQ(set(a, MEMBER_ENABLED, number(1)), 0);
    // A press without its release holds the button in the pressed state, the third picture. The
    // release over the button then completes the click.
    QTest::mousePress(a->control, Qt::LeftButton);
    EXPECT_EQ(middle_colour(a->control), BLUE);
    QTest::mouseRelease(a->control, Qt::LeftButton);
    EXPECT_EQ(middle_colour(a->control), YELLOW) << "the click put it down";
}

// Under a real X server (the script that runs it gives the picture's
// file): an MDI window whose active window has a menu bar and a row of
// tool buttons.  Real clicks of the X server put a tool button down and
// open the active window's menu in the MDI window's bar; a click on the
// other window brings the MDI window's own bar back.
TEST_F(ControlsTest, ToolButtonsAndMdiMenusOnScreen) {
    // The variable is both the switch and the file name: without it the test is skipped, and with
    // it the screen is saved there.
    const char* picture = std::getenv("KOVA_TOOLBAR_PICTURE");
    if (!picture) GTEST_SKIP() << "runs under a real X server only";
    // xdotool moves the real pointer, so the click takes the whole way through the X server, where
    // QTest would hand the event to the widget itself. execute() returns when xdotool ends, which
    // may be before Qt has seen the click; hence the waits after each use.
    auto click = [](QWidget* widget, QPoint at) {
        QPoint p = widget->mapToGlobal(at);
        ASSERT_EQ(
            QProcess::execute("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"}),
            0);
    };
    auto* frame = make<QwiMDIWindow>("M", &system_);
    ASSERT_EQ(set(frame, MEMBER_SCALE, number(5)), 0);
    ASSERT_EQ(set(frame, MEMBER_CAPTION, text("Workshop")), 0);
    ASSERT_EQ(set(frame, MEMBER_SIZE, ints({360, 520})), 0);
    auto* file = make<QwiMenu>("File", frame);
    make<QwiMenu>("Quit", file);
    auto* a = make<QwiWindow>("A", frame);
    auto* b = make<QwiWindow>("B", frame);
    ASSERT_EQ(set(a, MEMBER_CAPTION, text("Drawing")), 0);
    ASSERT_EQ(set(b, MEMBER_CAPTION, text("Notes")), 0);
    auto* tools = make<QwiMenu>("Tools", a);
    make<QwiMenu>("Pencil", tools);
    auto* brush = make<QwiMenu>("Brush", tools);
    ASSERT_EQ(set(brush, MEMBER_VALUE, number(1)), 0);
    make<QwiMenu>("Help", a);
    std::vector<QwiToolButton*> row;
    const int32_t colours[] = {RED, GREEN, BLUE};
    for (int i = 0; i < 3; ++i) {
        auto* t = make<QwiToolButton>(std::string(1, char('P' + i)), a);
        ASSERT_EQ(set(t, MEMBER_WHERE, ints({6, 6 + 64 * i, 54, 60})), 0);
        ASSERT_EQ(set(t, MEMBER_CAPTION, text(std::string(i == 0 ? "Pen" : i == 1 ? "Fill" : "Erase"))), 0);
        ASSERT_EQ(set(t, MEMBER_IMAGECOUNT, number(4)), 0);
        // The first picture has the button's own colour and the fourth is yellow, so the saved
        // picture shows which button is down.
        ASSERT_EQ(set(t, MEMBER_BITMAP, colour_bands(16, 16, {colours[i], 0x808080, 0x404040, YELLOW})), 0);
        ASSERT_EQ(set(t, MEMBER_GROUP, number(1)), 0);
        ASSERT_EQ(set(t, MEMBER_STYLE, number(16 + 4)), 0);
        handle(t, EVENT_CLICK);
        row.push_back(t);
    }
    frame->Open();
    a->Open();
    b->Open();
    ASSERT_EQ(set(a, MEMBER_WHERE, ints({10, 10, 150, 220})), 0);
    ASSERT_EQ(set(b, MEMBER_WHERE, ints({40, 250, 140, 200})), 0);
    // The X server shows a window some time after it is asked to, and a click sent earlier could
    // miss it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->control));
    // Both child windows are open, so A is made the active one explicitly; its menus, not B's, are
    // the ones tested.
    frame->Area()->setActiveSubWindow(a->MdiFrame());
    QTest::qWait(300);
    // While a child window with menus is active, its bar stands in for the MDI window's own.
    EXPECT_EQ(frame->menuBar->isHidden(), true);
    // A real click puts the second button down.
    click(row[1]->control, QPoint(30, 27));
    // Polls for up to ten seconds, as the click arrives at a time of its own. The events may be
    // read only once the value has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return numbers(row[1], MEMBER_VALUE) == std::vector<double>{1}; }, 10000));
    EXPECT_EQ(events(), (std::vector<Seen>{{row[1]->tie, EVENT_CLICK, 0, 0}}));
    // The active window's menu opens from the MDI window's bar.
    ASSERT_FALSE(a->menuBar->isHidden());
    click(a->menuBar, a->menuBar->actionGeometry(tools->item).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tools->item->menu()->isVisible(); }, 10000));
    // Gives the opened menu time to be painted before the picture is taken. Window 0 in the next
    // call stands for the whole screen.
    QTest::qWait(300);
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture)));
    // An open menu takes the mouse, and the next click would go to closing it instead of to the
    // other window.
    tools->item->menu()->close();
    // A click on the other window brings back the MDI window's own bar.
    click(b->MdiFrame(), QPoint(b->MdiFrame()->width() / 2, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->menuBar->isHidden(); }, 10000));
    EXPECT_TRUE(a->menuBar->isHidden());
}

// Radio buttons A B C, a Label, then D E under one form.
TEST_F(ControlsTest, RadioGroupsFollowCreationOrder) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* a = make<QwiRadioButton>("A", form);
    auto* b = make<QwiRadioButton>("B", form);
    auto* c = make<QwiRadioButton>("C", form);
    make<QwiLabel>("L", form);
    auto* d = make<QwiRadioButton>("D", form);
    auto* e = make<QwiRadioButton>("E", form);
    // Reads the five states and checks on the way that each object's own flag agrees with its Qt
    // button, so every use below tests both.
    auto checks = [&] {
        std::vector<bool> on;
        for (QwiRadioButton* r : {a, b, c, d, e}) {
            EXPECT_EQ(r->checked, static_cast<QRadioButton*>(r->control)->isChecked());
            on.push_back(r->checked);
        }
        return on;
    };
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false, true, false}));
    // The label between C and D ends the first run of buttons, so D and E get the next group
    // number. The first button of each run is the one checked at the start.
    EXPECT_EQ((std::vector<int>{a->group, b->group, c->group, d->group, e->group}), (std::vector<int>{0, 0, 0, 1, 1}));
    for (QwiObj* r : {a, b, c, d, e}) handle(r, EVENT_CLICK);
    ASSERT_EQ(set(c, MEMBER_VALUE, number(1)), 0);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true, true, false}));
    // A set by program raises onClick too, but only on the button that becomes checked, not on the
    // one that loses its mark.
    EXPECT_EQ(events(), (std::vector<Seen>{{c->tie, EVENT_CLICK, 0, 0}}));
    ASSERT_EQ(set(c, MEMBER_VALUE, number(1)), 0);
    EXPECT_TRUE(events().empty()) << "already checked";
    ASSERT_EQ(set(e, MEMBER_GROUP, number(0)), 0);
    // Moving E into group 0 changes no mark, since E was unchecked and C stays the checked one
    // there.
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true, true, false}));
    ASSERT_EQ(set(e, MEMBER_VALUE, number(1)), 0);
    // E now shares group 0 with A, B and C, so checking it clears C. D remains in group 1 and
    // keeps its mark, although E was once its neighbour there.
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false, true, true}));
    events();
    // The user's click: through the same rule, once; a checked button
    // stays checked and raises nothing.
    form->control->show();
    QTest::mouseClick(b->control, Qt::LeftButton);
    // B is in group 0 with E, so E goes out and D, in group 1, is not affected.
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(events(), (std::vector<Seen>{{b->tie, EVENT_CLICK, 0, 0}}));
    QTest::mouseClick(b->control, Qt::LeftButton);
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(set(e, MEMBER_GROUP, number(256)), DOMAIN);
    EXPECT_EQ(set(a, MEMBER_VALUE, number(2)), DOMAIN);
}

TEST_F(ControlsTest, ButtonLabelAndCheckMembers) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* button = make<QwiButton>("B", form);
    auto* label = make<QwiLabel>("L", form);
    auto* check = make<QwiCheckBox>("C", form);
    struct Case {
        QwiObj* object;
        int member;
        Bytes value;
        int code;
        std::vector<double> reads;
    };
    // The cases run in turn, and a refused one must read what the case before it left. A label's
    // style is reduced to what it supports: -1 becomes 4 + 8 + 32 + 128 = 172, and 3 + 4 = 7
    // becomes 5. 1 + 8 + 128 = 137 is kept whole.
    const Case cases[] = {
        {button, MEMBER_STYLE, number(3), DOMAIN, {0}},
        {button, MEMBER_STYLE, number(1), 0, {1}},
        {button, MEMBER_STYLE, number(2), 0, {2}},
        {label, MEMBER_STYLE, number(-1), 0, {4 + 8 + 32 + 128}},
        {label, MEMBER_STYLE, number(1 + 8 + 128), 0, {137}},
        {label, MEMBER_STYLE, number(3 + 4), 0, {5}},
        {label, MEMBER_STYLE, ints({1, 2}), DOMAIN, {5}},
        {check, MEMBER_VALUE, number(2), DOMAIN, {0}},
        {check, MEMBER_VALUE, number(1), 0, {1}},
    };
    EXPECT_EQ(numbers(label, MEMBER_STYLE), std::vector<double>{8});
    EXPECT_FALSE(static_cast<QLabel*>(label->control)->wordWrap());
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.object, c.member, c.value), c.code) << c.object->classId << " " << c.member;
        EXPECT_EQ(numbers(c.object, c.member), c.reads) << c.object->classId << " " << c.member;
    }
    // The last cases leave the label with style 5, whose 1 centres the text and whose 4 is used by
    // the ampersand check below.
    EXPECT_TRUE(static_cast<QLabel*>(label->control)->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(set(button, MEMBER_CAPTION, text(std::string(256, 'x'))), LENGTH);
    EXPECT_EQ(set(check, MEMBER_CAPTION, text(std::string(256, 'x'))), LENGTH);
    // A label's caption is not held to the limit of the button and the check box, which refuse 256
    // characters.
    ASSERT_EQ(set(label, MEMBER_CAPTION, text(std::string(5000, 'x'))), 0);
    // The record takes 16 bytes of header and 5000 of text, 5016 in all. The first buffer is too
    // small and the call returns 4, leaving the needed size on the System object; the second has
    // room. get() would not do here, as its buffer holds 4096.
    Bytes small(1024), whole(8192);
    EXPECT_EQ(label->GetProperty(MEMBER_CAPTION, small.data(), uint32_t(small.size())), 4);
    EXPECT_GE(system_.neededSize, 5016) << "the size a retry needs";
    ASSERT_EQ(label->GetProperty(MEMBER_CAPTION, whole.data(), uint32_t(whole.size())), 0);
    EXPECT_EQ(word(whole, 12), 5000u) << "read back whole";
    ASSERT_EQ(set(label, MEMBER_CAPTION, text("&Name && more")), 0);
    EXPECT_EQ(static_cast<QLabel*>(label->control)->text(), QStringLiteral("&Name && more")) << "style 4 set";
    ASSERT_EQ(set(label, MEMBER_STYLE, number(0)), 0);
    // Without the 4 the ampersands mark a shortcut letter: a single one disappears and a double
    // one becomes one. The caption itself is not set again; the change of style alone rewrites the
    // text shown.
    EXPECT_EQ(static_cast<QLabel*>(label->control)->text(), QStringLiteral("Name & more"));
    // The first number is the colour of the text, 255 being red.
    ASSERT_EQ(set(button, MEMBER_COLOUR, ints({255, 65280})), 0);
    EXPECT_EQ(button->control->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

// The cancel button is pressed by Esc and the default one by Enter, only
// while they have that style.
TEST_F(ControlsTest, EscAndEnterPressTheirButtons) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* ok = make<QwiButton>("OK", form);
    auto* cancel = make<QwiButton>("Cancel", form);
    auto* check = make<QwiCheckBox>("C", form);
    handle(ok, EVENT_CLICK);
    handle(cancel, EVENT_CLICK);
    form->control->show();
    form->control->activateWindow();
    // Qt gives the keyboard focus only within the active window, so the test waits for that before
    // it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->control));
    // The focus is on the check box, so a press of either button must come from the window's
    // handling of the key and not from the button having the focus.
    check->control->setFocus();
    QTest::keyClick(check->control, Qt::Key_Escape);
    QTest::keyClick(check->control, Qt::Key_Return);
    EXPECT_TRUE(events().empty());
    // Style 1 makes OK the default button and style 2 makes Cancel the one for Esc. The same two
    // keys raised nothing before this.
    ASSERT_EQ(set(ok, MEMBER_STYLE, number(1)), 0);
    ASSERT_EQ(set(cancel, MEMBER_STYLE, number(2)), 0);
    QTest::keyClick(check->control, Qt::Key_Escape);
    EXPECT_EQ(events(), (std::vector<Seen>{{cancel->tie, EVENT_CLICK, 0, 0}}));
    QTest::keyClick(check->control, Qt::Key_Return);
    EXPECT_EQ(events(), (std::vector<Seen>{{ok->tie, EVENT_CLICK, 0, 0}}));
}

TEST_F(ControlsTest, MessageBoxStylesAndAnswers) {
    QwiObj* box = dialog(CLASS_MSGBOX, "M");
    EXPECT_EQ(numbers(box, MEMBER_STYLE), std::vector<double>{0});
    EXPECT_EQ(numbers(box, MEMBER_ICON), std::vector<double>{-1});
    EXPECT_EQ(numbers(box, MEMBER_DEFAULT), std::vector<double>{1});
    // Values just past the ranges: an icon goes from -1 to 3, a style goes up to 5, and a default
    // button counts from 1.
    const std::pair<int, int32_t> refused[] = {
        {MEMBER_ICON, 4}, {MEMBER_ICON, -2}, {MEMBER_STYLE, 6}, {MEMBER_DEFAULT, 0}, {MEMBER_DEFAULT, 5}};
    for (auto [member, n] : refused) EXPECT_EQ(set(box, member, number(n)), DOMAIN) << member << " " << n;
    // Nothing set: an empty message with OK, answered 1.
    QString shown = QStringLiteral("?");
    // `shown` starts as a question mark, so an empty message proves that the runner was called and
    // read the text.
    answer = [&](QDialog& d) {
        auto& m = static_cast<QMessageBox&>(d);
        shown = m.text();
        ASSERT_EQ(m.buttons().size(), 1);
        m.buttons().front()->click();
    };
    EXPECT_EQ(show(box), 1);
    EXPECT_EQ(shown, QString());
    // Yes/No with No the default: pressing Yes answers 6.
    ASSERT_EQ(set(box, MEMBER_STYLE, number(3)), 0);
    ASSERT_EQ(set(box, MEMBER_DEFAULT, number(2)), 0);
    ASSERT_EQ(set(box, MEMBER_ICON, number(3)), 0);
    ASSERT_EQ(set(box, MEMBER_TEXT, text("Save?")), 0);
    // Yes is pressed although No is the default, so the answer must come from the button pressed
    // and not from the default setting.
    answer = [&](QDialog& d) {
        auto& m = static_cast<QMessageBox&>(d);
        EXPECT_EQ(m.defaultButton(), m.button(QMessageBox::No));
        EXPECT_EQ(m.icon(), QMessageBox::Question);
        shown = m.text();
        m.button(QMessageBox::Yes)->click();
    };
    EXPECT_EQ(show(box), 6);
    EXPECT_EQ(shown, QStringLiteral("Save?"));
    const std::pair<int, QMessageBox::StandardButton> sets[] = {
        {4, QMessageBox::Cancel}, {5, QMessageBox::Ignore}, {2, QMessageBox::Retry}};
    const int expected[] = {2, 5, 4};
    // sets and expected run side by side: Cancel under style 4 answers 2, Ignore under style 5
    // answers 5, and Retry under style 2 answers 4.
    for (size_t i = 0; i < std::size(sets); ++i) {
        ASSERT_EQ(set(box, MEMBER_STYLE, number(sets[i].first)), 0);
        answer = [&](QDialog& d) { static_cast<QMessageBox&>(d).button(sets[i].second)->click(); };
        EXPECT_EQ(show(box), expected[i]) << sets[i].first;
    }
}

TEST_F(ControlsTest, FileDialogsSettingsAndChoice) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString chosen = folder.filePath(QStringLiteral("b.apl"));
    // The files are made empty. The chosen one must exist, since the open dialog accepts existing
    // files only.
    for (const QString& f : {folder.filePath(QStringLiteral("a.txt")), chosen}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QwiObj* open = dialog(CLASS_OPENFILE, "O");
    // Its properties: the ten of every object and its own six.
    Bytes listed;
    ASSERT_EQ(get(open, MEMBER_PROPERTIES, &listed), 0);
    EXPECT_EQ(word(listed, 12), 16u);
    EXPECT_EQ(numbers(open, MEMBER_STYLE), std::vector<double>{0});
    EXPECT_EQ(numbers(open, MEMBER_FILTERINDEX), std::vector<double>{1});
    EXPECT_EQ(string(open, MEMBER_FILE), "");
    ASSERT_EQ(set(open, MEMBER_STYLE, number(1 + 32)), 0);
    EXPECT_EQ(string(open, MEMBER_FILE), "") << "no file chosen, several allowed";
    // The filter is a row of name and pattern pairs divided by bars, with semicolons between the
    // patterns of one pair. The dialog shows the second pair as "APL (*.apl *.aplf)". The filter
    // index counts pairs from 1, so 2 selects it.
    ASSERT_EQ(set(open, MEMBER_FILTER, text("Text|*.txt|APL|*.apl;*.aplf")), 0);
    ASSERT_EQ(set(open, MEMBER_FILTERINDEX, number(2)), 0);
    // The slash at the end marks the text as a folder: it becomes the place where the dialog
    // starts, and no file name is kept.
    ASSERT_EQ(set(open, MEMBER_FILE, text(folder.path().toStdString() + "/")), 0);
    EXPECT_EQ(string(open, MEMBER_FILE), "") << "a folder clears the name";
    answer = [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        EXPECT_EQ(f.directory().absolutePath(), folder.path());
        EXPECT_EQ(f.nameFilters(), (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("APL (*.apl *.aplf)")}));
        EXPECT_EQ(f.selectedNameFilter(), QStringLiteral("APL (*.apl *.aplf)"));
        EXPECT_EQ(f.fileMode(), QFileDialog::ExistingFiles);
        f.selectFile(chosen);
        d.accept();
    };
    EXPECT_EQ(show(open), 1);
    Bytes files;
    ASSERT_EQ(get(open, MEMBER_FILE, &files), 0);
    // When several files are allowed the result is a nested list even for a single file, so the
    // name has to be taken out of its item.
    ASSERT_EQ(ItemsOf(files.data()).size(), 1u);
    EXPECT_EQ(text_of(CopyRecord(ItemsOf(files.data())[0])), chosen.toStdString());
    answer = [](QDialog& d) { d.reject(); };
    EXPECT_EQ(show(open), 0);
    ASSERT_EQ(get(open, MEMBER_FILE, &files), 0);
    EXPECT_EQ(ItemsOf(files.data()).size(), 1u) << "a cancelled dialog changes nothing";

    QwiObj* save = dialog(CLASS_SAVEFILE, "S");
    ASSERT_EQ(set(save, MEMBER_STYLE, number(4)), 0);
    EXPECT_EQ(numbers(save, MEMBER_STYLE), std::vector<double>{4});
    // The default extension is added to a name typed without one: choosing "new" below reads back
    // as "new.apl".
    ASSERT_EQ(set(save, MEMBER_DEFAULT, text("apl")), 0);
    ASSERT_EQ(set(save, MEMBER_FILE, text("new")), 0);
    answer = [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        EXPECT_FALSE(f.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(f.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(f.defaultSuffix(), QStringLiteral("apl"));
        f.selectFile(folder.filePath(QStringLiteral("new")));
        d.accept();
    };
    EXPECT_EQ(show(save), 1);
    EXPECT_EQ(string(save, MEMBER_FILE), folder.filePath(QStringLiteral("new.apl")).toStdString());
    EXPECT_EQ(set(save, MEMBER_CAPTION, text(std::string(1024, 'x'))), LENGTH);
}

TEST_F(ControlsTest, ColourFontAndFolderDialogs) {
    QwiObj* colour = dialog(CLASS_CHOOSECOLOUR, "C");
    // There are 16 custom colours; 17 are refused, and an empty list puts all 16 back to 0.
    EXPECT_EQ(set(colour, MEMBER_CUSTOM, ints(std::vector<int32_t>(17, 1))), LENGTH);
    ASSERT_EQ(set(colour, MEMBER_CUSTOM, ints({})), 0);
    EXPECT_EQ(numbers(colour, MEMBER_CUSTOM), std::vector<double>(16, 0));
    ASSERT_EQ(set(colour, MEMBER_CUSTOM, ints({255, 65280})), 0);
    // Each colour is kept as a line of six hex digits in the order blue, green, red, the order of
    // the colour number itself: 255 is 0000ff. Only the two given are stored, and reading fills
    // the rest up to 16 with 0.
    EXPECT_EQ(static_cast<QwiDlgColour*>(colour)->custom,
              (QStringList{QStringLiteral("ColorA=0000ff"), QStringLiteral("ColorB=00ff00")}));
    std::vector<double> expected(16, 0);
    expected[0] = 255;
    expected[1] = 65280;
    EXPECT_EQ(numbers(colour, MEMBER_CUSTOM), expected);
    // Three numbers are taken as red, green and blue, so this is pure blue, which the dialog must
    // start with.
    ASSERT_EQ(set(colour, MEMBER_COLOUR, ints({0, 0, 255})), 0);
    answer = [](QDialog& d) {
        auto& c = static_cast<QColorDialog&>(d);
        EXPECT_EQ(c.currentColor(), QColor(0, 0, 255));
        EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
        c.setCurrentColor(QColor(1, 2, 3));
        d.accept();
    };
    EXPECT_EQ(show(colour), 1);
    // The chosen colour comes back as one number first: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(numbers(colour, MEMBER_COLOUR)[0], 1 + 2 * 256 + 3 * 65536);

    QwiObj* font = dialog(CLASS_CHOOSEFONT, "F");
    ASSERT_EQ(set(font, MEMBER_SCALE, number(5)), 0);
    EXPECT_TRUE(numbers(font, MEMBER_RANGE).empty());
    ASSERT_EQ(set(font, MEMBER_RANGE, ints({8, 72})), 0);
    EXPECT_EQ(numbers(font, MEMBER_RANGE), (std::vector<double>{8, 72}));
    EXPECT_EQ(set(font, MEMBER_RANGE, ints({8, 72, 9})), LENGTH);
    // Picks a size of 100 pixels, beyond the range of 8 to 72 set above, so the object has to
    // bring it back to 72 itself.
    answer = [](QDialog& d) {
        auto& f = static_cast<QFontDialog&>(d);
        QFont big = f.currentFont();
        big.setPixelSize(100);
        f.setCurrentFont(big);
        d.accept();
    };
    EXPECT_EQ(show(font), 1);
    EXPECT_EQ(font->FontWidget()->font().pixelSize(), 72) << "kept within the range";
    ASSERT_EQ(set(font, MEMBER_STYLE, number(4)), 0);
    EXPECT_TRUE(numbers(font, MEMBER_RANGE).empty()) << "a style turns the limit off";

    QwiObj* folder = dialog(CLASS_CHOOSEDIR, "D");
    ASSERT_EQ(set(folder, MEMBER_DIRECTORY, text("/tmp")), 0);
    answer = [](QDialog& d) {
        // No caption was set, so the dialog shows the object's own title. Cancelling then leaves
        // the directory as it was.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select a directory"));
        d.reject();
    };
    EXPECT_EQ(show(folder), 0);
    EXPECT_EQ(string(folder, MEMBER_DIRECTORY), "/tmp");
    EXPECT_EQ(set(folder, MEMBER_DIRECTORY, text(std::string(260, 'x'))), LENGTH);
}

// A key's events carry the character the key gives in the keyboard table,
// as the interpreter's code and the APL font's, and the virtual-key code;
// with the APL keyboard on the letter keys still report their own code
// though the edit gets the APL keyboard's character.
TEST_F(ControlsTest, KeyEventsReportTheKeyAndItsCharacter) {
    auto* form = make<QwiWindow>("F", &system_);
    auto* edit = make<QwiEdit>("E", form);
    form->Open();
    handle(edit, EVENT_KEY_DOWN);
    handle(edit, EVENT_KEY_PRESS);
    InstallAplKeyboard();
    // Prefs is shared by the whole process. The loop changes two of its fields, so the record is
    // saved here and put back at the end for the tests that follow.
    PreferenceRecord saved = Prefs.values;
    // The key-down event of the letter key (Shift has its own before it)
    // and the key-press event after it.
    auto key_events = [&] {
        // Keeps key-press events and those whose third argument is the key A. With Shift held, the
        // Shift key queues a key-down of its own first; it carries another key code and is
        // dropped, so two events remain in every case.
        std::vector<QueuedEvent> seen;
        for (int i = 0; i < system_.eventCount; ++i) {
            const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
            if (e.eventId == EVENT_KEY_PRESS || e.eventArgs[2] == 'A') seen.push_back(e);
        }
        system_.ClearEventQueue();
        return seen;
    };
    // The code goes through uint8_t because codes of 128 and above would turn negative where char
    // is signed, and would not match the event's arguments.
    auto apl_code = [](const char16_t* c) { return int32_t(uint8_t(AplOfUnicode(QString::fromUtf16(c))[0])); };
    struct Case {
        bool apl_keyboard;
        Qt::KeyboardModifiers modifiers;
        const char16_t* character;  // what the table gives
        int32_t shift;
    };
    // One key gives three characters: "a" with the APL keyboard off, "A" with it on, and alpha
    // with Shift added. The key code expected is 'A' in each case.
    const Case cases[] = {
        {false, Qt::NoModifier, u"a", 0},
        {true, Qt::NoModifier, u"A", 0},
        {true, Qt::ShiftModifier, u"⍺", 1},
    };
    for (const Case& c : cases) {
        Prefs.values.apl_keyboard = c.apl_keyboard;
        Prefs.values.unified_keyboard = false;
        QTest::keyClick(edit->control, Qt::Key_A, c.modifiers);
        int32_t code = apl_code(c.character), ansi = AplToAnsi(uint8_t(code));
        std::vector<QueuedEvent> seen = key_events();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].eventId, EVENT_KEY_DOWN);
        // A key-down carries the interpreter's code, the ANSI code, the key and the shift state.
        // The key-press below has the first two the other way round and zeros after them.
        EXPECT_EQ(seen[0].eventArgs, (std::array<int32_t, 4>{code, ansi, 'A', c.shift}))
            << QString::fromUtf16(c.character).toStdString();
        EXPECT_EQ(seen[1].eventId, EVENT_KEY_PRESS);
        EXPECT_EQ(seen[1].eventArgs, (std::array<int32_t, 4>{ansi, code, 0, 0}));
    }
    Prefs.values = saved;
}

// A drag from a control offering formats to one accepting one of them:
// onDragEnter and onDragOver on the target with the source's tie, then
// onDragDrop, and onDragEnd on the source with the target's tie; the
// names are kept in dragsource and droptarget.  Qt's own drag carries it,
// moved by mouse events given to the form's window; the offscreen platform
// runs no drag, so the test runs on a real X server (drag_drop_x11.sh).
TEST_F(ControlsTest, DragAndDropBetweenControls) {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "no drag on the offscreen platform";
    auto* form = make<QwiWindow>("F", &system_);
    auto* source = make<QwiButton>("S", form);
    auto* target = make<QwiButton>("T", form);
    ASSERT_EQ(set(form, MEMBER_SCALE, number(5)), 0);
    ASSERT_EQ(set(source, MEMBER_WHERE, ints({10, 10, 30, 100})), 0);
    ASSERT_EQ(set(target, MEMBER_WHERE, ints({80, 10, 30, 100})), 0);
    // The two lists share only B, in second place in both, so one common format is enough to allow
    // the drop.
    ASSERT_EQ(set(source, MEMBER_SOURCEFORMATS, NestedRecord({text("A"), text("B")})), 0);
    ASSERT_EQ(set(target, MEMBER_TARGETFORMATS, NestedRecord({text("C"), text("B")})), 0);
    for (int e : {EVENT_DRAG_ENTER, EVENT_DRAG_OVER, EVENT_DRAG_DROP}) handle(target, e);
    handle(source, EVENT_DRAG_END);
    form->Open();
    form->control->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->control));
    QWindow* window = form->control->windowHandle();
    // A child's geometry is counted from the form's corner, the same origin as that of the form's
    // window, so the centres can be used as mouse positions in it.
    QPoint from = source->control->geometry().center(), to = target->control->geometry().center();
    // The drag runs its own loop: once it runs, the moves and the release
    // come from there.
    QTimer drive;
    // A QDrag is a child of the widget it starts from, so finding one shows that the drag has
    // begun; until then the timer just fires again. It is stopped before the moves, so that the
    // release is sent once even if the drag's loop runs timers meanwhile.
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (!source->control->findChild<QDrag*>()) return;
        drive.stop();
        // The first move lands 5 pixels beside the target's centre and the second on it, so the
        // pointer also moves while already over the target.
        QTest::mouseMove(window, to - QPoint(5, 0));
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    });
    // The timer must be started before the mouse is pressed: the move that starts the drag does
    // not return until the drag is over.
    drive.start(0);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Goes 5 pixels beyond the distance Qt asks for before it treats a press and move as a drag.
    QTest::mouseMove(window, from + QPoint(QApplication::startDragDistance() + 5, 0));
    std::vector<Seen> seen = events();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (Seen{target->tie, EVENT_DRAG_ENTER, source->tie, 0}));
    // The number of onDragOver events is not fixed, so the test looks for one anywhere. The enter
    // event must be first, and the drop and the end must be the last two.
    EXPECT_NE(std::find(seen.begin(), seen.end(), Seen{target->tie, EVENT_DRAG_OVER, source->tie, 0}), seen.end());
    EXPECT_EQ(seen[seen.size() - 2], (Seen{target->tie, EVENT_DRAG_DROP, source->tie, 0}));
    EXPECT_EQ(seen.back(), (Seen{source->tie, EVENT_DRAG_END, target->tie, 0}));
    // The names are full ones, from the form down, not the bare S and T.
    EXPECT_EQ(string(target, MEMBER_DRAGSOURCE), "F.S");
    EXPECT_EQ(string(source, MEMBER_DROPTARGET), "F.T");
}

}  // namespace
