// The list, combo and edit controls and the decorative classes (shapes,
// icon, bevel, frame) on real widgets under the offscreen platform.  The
// objects are made directly under a System object of their own, on this
// (the GUI) thread; events are read from its queue, and shapes are judged
// by the pixels of their widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_edits.h"
#include "frontend/guisys/qwi_lists.h"
#include "frontend/guisys/qwi_menus.h"
#include "frontend/guisys/qwi_ranges.h"
#include "frontend/guisys/qwi_shapes.h"
#include "frontend/guisys/qwi_splitter.h"
#include "frontend/guisys/qwi_timer.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::Bytes;
using kova_gui_test::ints;
using kova_gui_test::link_last_child;

using namespace kovawin;
using namespace kovawin::gui_ids;

// Checks the members, events and painting of the GUI classes by setting members with array records
// and comparing what is read back, queued or drawn. Each test makes its objects through the
// fixture, which links them into a tree under one system object and one form. Values go in as byte
// records built by the small helpers and come back through the fixture's get, which other helpers
// turn into numbers or Unicode text. An event must be hooked with handle before a test looks for
// it, and reading the queue empties it, so the order of steps inside a test matters. Many tables
// also build on the state left by the row before.
constexpr int TOO_SMALL = 4;
// These are the codes the tests expect where 0 would mean success: 4 when the result area is too
// small, 12 for a value of the wrong type or out of its range, 20 for a wrong count of numbers or
// a text that is too long.
constexpr int DOMAIN = 12;
constexpr int LENGTH = 20;

// Text in the interpreter's codes, from Unicode.
std::string apl(const QString& text) { return AplOfUnicode(text); }
// The length of such a record is counted in the interpreter's codes, one byte each, and not in
// UTF-8 bytes: 5000 rho characters make 5000 bytes of text.
Bytes text(const QString& t) { return CharRecord(apl(t)); }
Bytes text(const char* t) { return text(QString::fromUtf8(t)); }

// Builds the record by hand: five header words, then the codes row after row from byte 20. The
// size is rounded up to a multiple of 4, so 2 rows of 5 take (20 + 10 + 3) / 4 * 4 = 32 bytes, the
// last two zero. The caller must pass exactly rows times columns characters, because the count is
// not checked against the shape.
Bytes char_matrix(uint32_t rows, uint32_t columns, const QString& t) {
    std::string codes = apl(t);
    Bytes r((20 + codes.size() + 3) / 4 * 4, 0);
    uint32_t header[5] = {0, uint32_t(r.size()), CHAR_MATRIX_WORD, rows, columns};
    std::memcpy(r.data(), header, sizeof header);
    std::memcpy(r.data() + 20, codes.data(), codes.size());
    return r;
}

Bytes number(int32_t n) { return IntegerRecord(n); }
Bytes floats(const std::vector<double>& values) { return FloatVectorRecord(values); }

// Copies the four bytes instead of casting the pointer, so the offset needs no alignment. The
// offsets used below are 4 for the record's size, 8 for its type word and 12 onwards for its
// shape.
uint32_t word(const uint8_t* r, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, r + at, 4);
    return w;
}

// Reads a numeric record of whatever rank as a flat list of doubles, so that a test can compare
// integer and floating results the same way.
std::vector<double> numbers_of(const Bytes& r) {
    std::vector<double> out;
    // The type is the low byte of the word at 8, and the upper half holds the rank times 4, which
    // is also the number of bytes the shape takes. A scalar has rank 0 and keeps the count of 1;
    // an empty vector multiplies it by 0 and gives an empty list.
    uint32_t count = 1, type = word(r.data(), 8) & 0xFF, rank = (word(r.data(), 8) >> 16) / 4;
    for (uint32_t a = 0; a < rank; ++a) count *= word(r.data(), 12 + 4 * a);
    for (uint32_t i = 0; i < count; ++i) {
        double d = 0;
        // Type 9 holds doubles straight after the shape, so in a vector item i lies at 16 + 8 * i.
        // Other types go through GetArrayFloat, which converts one item at a time.
        if (type == 9)
            std::memcpy(&d, r.data() + 12 + 4 * rank + 8 * i, 8);
        else
            EXPECT_EQ(GetArrayFloat(r.data(), &d, i), 0);
        out.push_back(d);
    }
    return out;
}

// A character vector's text, as Unicode.
QString text_of(const Bytes& r) {
    // The type word is compared whole, so a matrix or a numeric record fails here even when its
    // bytes would look like the right text.
    EXPECT_EQ(word(r.data(), 8), CHAR_VECTOR_WORD);
    return UnicodeOfApl(std::string_view(reinterpret_cast<const char*>(r.data() + 16), word(r.data(), 12)));
}

// A character matrix's rows, as Unicode.
QStringList rows_of(const Bytes& r) {
    EXPECT_EQ(word(r.data(), 8), CHAR_MATRIX_WORD);
    uint32_t rows = word(r.data(), 12), columns = word(r.data(), 16);
    QStringList out;
    // Rows are cut at the full width and their trailing blanks are kept, so expected rows must be
    // padded: "Pear" in a matrix five wide reads as "Pear ".
    for (uint32_t i = 0; i < rows; ++i)
        out.append(UnicodeOfApl(
            std::string_view(reinterpret_cast<const char*>(r.data() + 20 + size_t(i) * columns), columns)));
    return out;
}

// Gives each test a fresh system object and a form to put controls on, with helpers that make
// objects, read members and drain the event queue.
class ControlClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before the form is made, because Qt cannot create a widget
        // without a QApplication.
        kovawin_test::application();
        form_ = make<QwiWindow>("F", &system_);
        // With this scale the tests' positions and sizes come out as pixels: a "where" of 0 0 40
        // 60 gives a widget whose last pixel is at x 59, y 39.
        ASSERT_EQ(form_->SetProperty(MEMBER_SCALE, number(5).data()), 0);
    }
    void TearDown() override {
        // Destroy comes first and the deferred deletes are delivered by hand after it, since no
        // event loop runs between tests to deliver them. Without the second step, widgets given to
        // deleteLater could live on into the next test.
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes an object and links it as the last child of its parent, under a tie number no other
    // object of the test has from here. The tests hold plain pointers and do not delete them; the
    // teardown works through the system object alone.
    template <typename T>
    T* make(const std::string& name, QwiObj* parent) {
        auto* object = new T(nullptr, apl(QString::fromStdString(name)), parent);
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    // Reads a member into an area of the given size and returns the code. On success the answer is
    // cut to the size in its own second word, so unused room does not end up in the copy; on
    // failure the caller's record is left as it was. Callers that want only the code pass no
    // record.
    int get(QwiObj* o, int member, Bytes* out = nullptr, uint32_t room = 4096) {
        Bytes area(room);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0 && out) *out = Bytes(area.begin(), area.begin() + word(area.data(), 4));
        return rc;
    }
    // The member's number is printed when the read fails, since the line reported is this one and
    // not the caller's.
    std::vector<double> numbers(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return numbers_of(r);
    }
    QString text_member(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return text_of(r);
    }
    QStringList rows(QwiObj* o) {
        Bytes r;
        // A list's matrix takes its row count times its longest item, so it gets a megabyte and
        // not the usual 4096 bytes.
        EXPECT_EQ(get(o, MEMBER_LIST, &r, 1 << 20), 0);
        return rows_of(r);
    }
    // Returns the ids queued since the last call, oldest first, and empties the queue. The queue
    // is a ring, so entry i is found at the head plus i, wrapped at its size. Tests also call this
    // just to throw away events they do not judge.
    std::vector<int> events() {
        std::vector<int> ids;
        for (int i = 0; i < system_.eventCount; ++i)
            ids.push_back(system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)].eventId);
        system_.ClearEventQueue();
        return ids;
    }
    // Sets a handler text and hooks the event, the two steps the tests take before they expect an
    // event in the queue. If the handler is refused, the assertion leaves this helper alone and
    // the hook is not set.
    void handle(QwiObj* o, int event) {
        ASSERT_EQ(o->SetEventHandler(event, text("X").data()), 0);
        o->HookEvent(event);
    }

    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    // Goes up by one with each object made, so two objects of one test do not share a tie.
    int next_tie_ = 10;
};

// Items from a vector split at carriage returns or from a matrix's rows,
// each cut to 1023 characters; values of other types are refused.
TEST_F(ControlClassesTest, ListItemsFromVectorsAndMatrices) {
    auto* list = make<QwiListBox>("L", form_);
    struct Case {
        Bytes value;
        int code;
        QStringList items;
    };
    const QString long_item(2000, QLatin1Char('x'));
    // A carriage return separates items and does not end them: "Apple\rPear\r" has a third, empty
    // item and a lone return gives two, while an empty text gives none. Matrix rows keep their
    // trailing blanks. The last two rows expect the items of the row before them, so their place
    // in the table matters.
    const Case cases[] = {
        {text("Apple\rPear\r"), 0, {"Apple", "Pear", ""}},
        {text("\r"), 0, {"", ""}},
        {text(""), 0, {}},
        {char_matrix(2, 5, "ApplePear "), 0, {"Apple", "Pear "}},
        {text(long_item), 0, {long_item.left(1023)}},
        {text("⍴⍳∊\r⎕←"), 0, {"⍴⍳∊", "⎕←"}},
        {ints({1, 2}), DOMAIN, {"⍴⍳∊", "⎕←"}},
        {number(3), DOMAIN, {"⍴⍳∊", "⎕←"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->SetProperty(MEMBER_LIST, c.value.data()), c.code);
        // The items are compared after refused values as well, which shows that a refusal leaves
        // the old list in place.
        EXPECT_EQ(list->items->Items(), c.items);
    }
    // Read back as a matrix as wide as the longest item.
    ASSERT_EQ(list->SetProperty(MEMBER_LIST, text("Apple\rPear\r").data()), 0);
    // The longest item, "Apple", sets the width of 5, so "Pear" gets one blank and the empty last
    // item reads as five.
    EXPECT_EQ(rows(list), (QStringList{"Apple", "Pear ", "     "}));
    ASSERT_EQ(list->SetProperty(MEMBER_LIST, text(long_item).data()), 0);
    EXPECT_EQ(rows(list), QStringList{long_item.left(1023)});
}

// A long list is filled in one pass and read back whole, its APL
// characters intact; a result area too small says how much it needs.
TEST_F(ControlClassesTest, HundredThousandItemsFillAndReadBack) {
    auto* list = make<QwiListBox>("L", form_);
    // The longest item is the last, with six digits between two APL characters, so the matrix is 8
    // wide and each expected item is padded to 8.
    constexpr int COUNT = 100000;
    QString joined;
    QStringList expected;
    for (int i = 1; i <= COUNT; ++i) {
        QString item = QStringLiteral("⍴%1⍳").arg(i);
        expected.append(item.leftJustified(8));
        joined += item;
        // No return follows the last item, because it would add an empty one and the row count
        // would be 100001.
        if (i < COUNT) joined += QLatin1Char('\r');
    }
    ASSERT_EQ(list->SetProperty(MEMBER_LIST, text(joined).data()), 0);
    EXPECT_EQ(list->items->rowCount(), COUNT);
    EXPECT_EQ(get(list, MEMBER_LIST, nullptr, 4096), TOO_SMALL);
    EXPECT_TRUE(system_.tooLarge);
    // The matrix needs a 20-byte header and 100000 rows of 8 one-byte characters, 800020 bytes.
    // The test allows more than that, then reads again with exactly the size that was reported.
    EXPECT_GE(system_.neededSize, 20 + COUNT * 8);
    Bytes answer;
    ASSERT_EQ(get(list, MEMBER_LIST, &answer, uint32_t(system_.neededSize)), 0);
    EXPECT_EQ(rows_of(answer), expected);
    // Every item selected at once, and read back.
    ASSERT_EQ(list->SetProperty(MEMBER_STYLE, number(1).data()), 0);
    // Style 1 lets several items be selected, and an index of -1 then stands for all of them.
    ASSERT_EQ(list->SetProperty(MEMBER_VALUE, ints({-1}).data()), 0);
    // The answer is a vector of 32-bit integers: 16 bytes of header and 4 for each item, so 400016
    // bytes are just enough.
    ASSERT_EQ(get(list, MEMBER_VALUE, &answer, 16 + 4 * COUNT), 0);
    std::vector<double> chosen = numbers_of(answer);
    ASSERT_EQ(chosen.size(), size_t(COUNT));
    EXPECT_EQ(chosen.front(), 1);
    EXPECT_EQ(chosen.back(), COUNT);
    // The first visible item is set while the form is still closed and read after it opens, so the
    // position has to survive the first showing.
    ASSERT_EQ(list->SetProperty(MEMBER_FIRSTVISIBLE, number(5000).data()), 0);
    form_->Open();
    EXPECT_EQ(numbers(list, MEMBER_FIRSTVISIBLE), std::vector<double>{5000});
}

TEST_F(ControlClassesTest, ListValueSingleAndMultiple) {
    auto* list = make<QwiListBox>("L", form_);
    handle(list, EVENT_CHANGE);
    ASSERT_EQ(list->SetProperty(MEMBER_LIST, text("a\rb\rc\rd\re").data()), 0);
    EXPECT_EQ(events(), std::vector<int>{}) << "filling raises nothing";
    // A new list reads 16 although no style was set. That bit stays on in the later reads too: 1
    // reads as 17 and 2 as 18.
    EXPECT_EQ(numbers(list, MEMBER_STYLE), std::vector<double>{16});
    struct Case {
        Bytes value;
        int code;
        std::vector<double> reads;
        std::vector<int> raised;
    };
    // The rows run on one list, so a read shows what earlier rows left: item 2 stays selected
    // through the out-of-range and the refused values until the empty vector clears it. A value
    // out of range still succeeds and raises onChange, while a refused one raises nothing.
    const Case single[] = {
        {number(2), 0, {2}, {EVENT_CHANGE}}, {number(0), 0, {2}, {EVENT_CHANGE}},  // out of range: kept, still raised
        {number(9), 0, {2}, {EVENT_CHANGE}}, {ints({1, 2}), DOMAIN, {2}, {}},
        {floats({1.5}), DOMAIN, {2}, {}},    {ints({}), 0, {}, {EVENT_CHANGE}},  // empty: cleared
    };
    for (const Case& c : single) {
        EXPECT_EQ(list->SetProperty(MEMBER_VALUE, c.value.data()), c.code);
        EXPECT_EQ(numbers(list, MEMBER_VALUE), c.reads);
        EXPECT_EQ(events(), c.raised);
    }
    // The 64 is dropped without an error: 65 goes in and 17 comes back, the 1 together with the
    // standing 16.
    ASSERT_EQ(list->SetProperty(MEMBER_STYLE, number(1 + 64).data()), 0);
    EXPECT_EQ(numbers(list, MEMBER_STYLE), std::vector<double>{17});
    // Indices are read back in ascending order whatever order they were given in, and those
    // outside the list are skipped: 5 0 9 3 selects 3 and 5. In the row with 2.5 the old selection
    // is already gone and item 4 is selected when the fraction is met, so 4 remains although the
    // value is refused, and no event is raised.
    const Case multiple[] = {
        {ints({2, 4}), 0, {2, 4}, {EVENT_CHANGE}},
        {ints({1, -1, 3}), 0, {1, 2, 3, 4, 5}, {}},  // all, at once, silently
        {ints({5, 0, 9, 3}), 0, {3, 5}, {EVENT_CHANGE}},
        {floats({4, 2.5, 1}), DOMAIN, {4}, {}},  // stops at the fraction
        {ints({}), 0, {}, {EVENT_CHANGE}},
    };
    for (const Case& c : multiple) {
        EXPECT_EQ(list->SetProperty(MEMBER_VALUE, c.value.data()), c.code);
        EXPECT_EQ(numbers(list, MEMBER_VALUE), c.reads);
        EXPECT_EQ(events(), c.raised);
    }
    ASSERT_EQ(list->SetProperty(MEMBER_STYLE, number(2).data()), 0);
    EXPECT_EQ(numbers(list, MEMBER_STYLE), std::vector<double>{18});
    EXPECT_EQ(numbers(list, MEMBER_BORDER), std::vector<double>{1});
    // Only 0 and 1 are taken as a border here; 2 is refused and does not change it.
    EXPECT_EQ(list->SetProperty(MEMBER_BORDER, number(2).data()), DOMAIN);
    ASSERT_EQ(list->SetProperty(MEMBER_BORDER, number(0).data()), 0);
    EXPECT_EQ(numbers(list, MEMBER_BORDER), std::vector<double>{0});
}

// The user's click raises onClick then onChange; a double click
// onDblClick; a selection set by APL code no onClick.
TEST_F(ControlClassesTest, ListClicksRaiseClickThenChange) {
    auto* list = make<QwiListBox>("L", form_);
    // The four numbers are top, left, height and width, so this list is 120 high and 100 wide.
    ASSERT_EQ(list->SetProperty(MEMBER_WHERE, ints({10, 10, 120, 100}).data()), 0);
    ASSERT_EQ(list->SetProperty(MEMBER_LIST, text("one\rtwo\rthree").data()), 0);
    handle(list, EVENT_CLICK);
    handle(list, EVENT_CHANGE);
    handle(list, EVENT_DBLCLICK);
    handle(list, EVENT_MOUSE_DOWN);
    form_->Open();
    QListView* view = list->view;
    // The model counts from 0 and the "value" member from 1, so index 1 is the item that reads as
    // 2 further down.
    QRect second = view->visualRect(list->items->index(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    // The whole queue is compared, so the order counts: the press comes first, then the click,
    // then the change. Mouse up is missing because this test does not hook it.
    EXPECT_EQ(events(), (std::vector<int>{EVENT_MOUSE_DOWN, EVENT_CLICK, EVENT_CHANGE}));
    // The press is reported at the window's coordinates.
    QPoint at = view->viewport()->mapTo(view, second.center());
    // Item 2 is already selected from the click above, so pressing on it changes nothing and
    // leaves just the mouse event in the queue.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(system_.eventCount, 1);
    // The vertical place comes first in the event's arguments, the same order as in "where". The
    // view's own position is added because the event counts from the window and not from the list.
    EXPECT_EQ(system_.events[size_t(system_.eventHead)].eventArgs[0], at.y() + view->y());
    EXPECT_EQ(system_.events[size_t(system_.eventHead)].eventArgs[1], at.x() + view->x());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second.center());
    // Drops what the release raised, so that the key press below is judged alone.
    events();
    EXPECT_EQ(numbers(list, MEMBER_VALUE), std::vector<double>{2});
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(events(), (std::vector<int>{EVENT_CLICK, EVENT_CHANGE})) << "a keyboard selection too";
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
    std::vector<int> raised = events();
    // A double click also brings presses and releases with it, so the test looks for its event
    // among those raised and does not compare the whole list.
    EXPECT_NE(std::find(raised.begin(), raised.end(), EVENT_DBLCLICK), raised.end());
    ASSERT_EQ(list->SetProperty(MEMBER_VALUE, number(1).data()), 0);
    EXPECT_EQ(events(), std::vector<int>{EVENT_CHANGE});
}

TEST_F(ControlClassesTest, ComboMembers) {
    auto* combo = make<QwiCombo>("C", form_);
    handle(combo, EVENT_CHANGE);
    ASSERT_EQ(combo->SetProperty(MEMBER_LIST, text("red\rgreen\rblue").data()), 0);
    struct Case {
        int member;
        Bytes value;
        int code;
        std::vector<double> reads;
    };
    // A combo treats an index out of range differently from a list box: 99 and 0 clear the
    // selection and do not keep the old one. Style 3 succeeds but keeps the 2 set just before it,
    // and 4 + 1 reads back as 1, so these rows depend on their order.
    const Case cases[] = {
        {MEMBER_VALUE, number(99), 0, {}},
        {MEMBER_VALUE, number(2), 0, {2}},
        {MEMBER_VALUE, ints({}), 0, {}},
        {MEMBER_VALUE, number(3), 0, {3}},
        {MEMBER_VALUE, number(0), 0, {}},
        {MEMBER_STYLE, number(2), 0, {2}},
        {MEMBER_STYLE, number(3), 0, {2}},
        {MEMBER_STYLE, number(4 + 1), 0, {1}},
        {MEMBER_STYLE, number(0), 0, {0}},
        {MEMBER_LIMIT, number(5), 0, {5}},
        {MEMBER_SELECTION, ints({1, 2, 3}), LENGTH, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combo->SetProperty(c.member, c.value.data()), c.code) << c.member;
        // A refused value has no expected reading, so only accepted ones are read back.
        if (c.code == 0) {
            EXPECT_EQ(numbers(combo, c.member), c.reads) << c.member;
        }
    }
    EXPECT_EQ(events(), std::vector<int>{}) << "values set by APL code raise nothing";
    ASSERT_EQ(combo->SetProperty(MEMBER_VALUE, number(2).data()), 0);
    EXPECT_EQ(text_member(combo, MEMBER_TEXT), "green");
    // One character more than the 1023 at which list items are cut is refused here, where a list
    // would shorten it.
    EXPECT_EQ(combo->SetProperty(MEMBER_TEXT, text(QString(1024, QLatin1Char('t'))).data()), LENGTH);
    // The table left the limit at 5, so it is put back to 0 before a text of seven characters is
    // set.
    ASSERT_EQ(combo->SetProperty(MEMBER_LIMIT, number(0).data()), 0);
    ASSERT_EQ(combo->SetProperty(MEMBER_TEXT, text("⍺⍵ text").data()), 0);
    // A selection is a start counted from 0 and a length. In "⍺⍵ text" the pair 1 3 covers "⍵ t",
    // and replacing that with one character leaves "⍺∊ext".
    ASSERT_EQ(combo->SetProperty(MEMBER_SELECTION, ints({1, 3}).data()), 0);
    EXPECT_EQ(numbers(combo, MEMBER_SELECTION), (std::vector<double>{1, 3}));
    EXPECT_EQ(text_member(combo, MEMBER_SELTEXT), "⍵ t");
    ASSERT_EQ(combo->SetProperty(MEMBER_SELTEXT, text("∊").data()), 0);
    EXPECT_EQ(text_member(combo, MEMBER_TEXT), "⍺∊ext");
    EXPECT_EQ(events(), std::vector<int>{});
    // The user's typing raises onChange.
    form_->Open();
    combo->box->setFocus();
    QTest::keyClick(combo->box, Qt::Key_X);
    EXPECT_EQ(events(), std::vector<int>{EVENT_CHANGE});
    // Rows of the list end at line ends inside items too.
    ASSERT_EQ(combo->SetProperty(MEMBER_LIST, char_matrix(2, 3, "a\nbcde").data()), 0);
    // The first row, "a", a line end and "b", splits into two items, so two rows of the matrix
    // become three items. The new list also starts with nothing selected.
    EXPECT_EQ(rows(combo), (QStringList{"a  ", "b  ", "cde"}));
    EXPECT_EQ(numbers(combo, MEMBER_VALUE), std::vector<double>{});
}

// The list of the combo that always shows it chooses an item.
TEST_F(ControlClassesTest, ComboSimpleStyleShowsItsList) {
    auto* combo = make<QwiCombo>("C", form_);
    ASSERT_EQ(combo->SetProperty(MEMBER_WHERE, ints({10, 10, 120, 100}).data()), 0);
    ASSERT_EQ(combo->SetProperty(MEMBER_LIST, text("one\rtwo\rthree").data()), 0);
    // Style 1 is the one that keeps the list in view. It is set before the form opens and before
    // the event is hooked, so only the click below can be counted.
    ASSERT_EQ(combo->SetProperty(MEMBER_STYLE, number(1).data()), 0);
    handle(combo, EVENT_CHANGE);
    form_->Open();
    ASSERT_TRUE(combo->shownList->isVisible());
    QRect third = combo->shownList->visualRect(combo->items->index(2));
    QTest::mouseClick(combo->shownList->viewport(), Qt::LeftButton, {}, third.center());
    // One click sets the value, counted from 1, and copies the item into the text, yet raises
    // onChange once and not once for each.
    EXPECT_EQ(numbers(combo, MEMBER_VALUE), std::vector<double>{3});
    EXPECT_EQ(text_member(combo, MEMBER_TEXT), "three");
    EXPECT_EQ(events(), std::vector<int>{EVENT_CHANGE});
}

TEST_F(ControlClassesTest, EditTextSelectionAndCharacters) {
    auto* edit = make<QwiEdit>("E", form_);
    ASSERT_EQ(edit->SetProperty(MEMBER_TEXT, text("ab\rcd").data()), 0);
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "ab\rcd");
    // Offsets count from 0 and the return takes one place: in "ab\rcd" the "c" is at 3. The pair 1
    // 3 therefore covers "b", the return and "c".
    ASSERT_EQ(edit->SetProperty(MEMBER_SELECTION, ints({3, 1}).data()), 0);
    EXPECT_EQ(text_member(edit, MEMBER_SELTEXT), "c") << "a line end counts as one character";
    EXPECT_EQ(numbers(edit, MEMBER_SELECTION), (std::vector<double>{3, 1}));
    ASSERT_EQ(edit->SetProperty(MEMBER_SELECTION, ints({1, 3}).data()), 0);
    EXPECT_EQ(text_member(edit, MEMBER_SELTEXT), "b\rc");
    ASSERT_EQ(edit->SetProperty(MEMBER_SELTEXT, text("⍴\r⍳").data()), 0);
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "a⍴\r⍳d");
    // "caption" and "text" read the same contents, including the line end.
    EXPECT_EQ(text_member(edit, MEMBER_CAPTION), "a⍴\r⍳d");
    struct Case {
        int member;
        Bytes value;
        int code;
    };
    // A text may be a vector or a matrix of one row; two rows are refused with 16. An empty
    // numeric vector is refused as a text too, so being empty does not excuse the wrong type. A
    // selection needs exactly two numbers.
    const Case refused[] = {
        {MEMBER_TEXT, ints({1}), DOMAIN},           {MEMBER_SELECTION, ints({1, 2, 3}), LENGTH},
        {MEMBER_SELECTION, ints({}), LENGTH},       {MEMBER_BORDER, number(2), DOMAIN},
        {MEMBER_TEXT, char_matrix(2, 1, "ab"), 16}, {MEMBER_TEXT, ints({}), DOMAIN},
    };
    for (const Case& c : refused) EXPECT_EQ(edit->SetProperty(c.member, c.value.data()), c.code) << c.member;
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "a⍴\r⍳d");
    ASSERT_EQ(edit->SetProperty(MEMBER_TEXT, char_matrix(1, 2, "⍺⍵").data()), 0);
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "⍺⍵") << "a matrix of one row";
    // A text too large for the area is retried with the size it needs.
    ASSERT_EQ(edit->SetProperty(MEMBER_TEXT, text(QString(5000, QChar(0x2374))).data()), 0);
    EXPECT_EQ(get(edit, MEMBER_TEXT, nullptr, 4096), TOO_SMALL);
    // The size is checked exactly: 16 bytes of header and one byte for each of the 5000
    // characters. The read after it gets just that much room and must succeed.
    EXPECT_EQ(system_.neededSize, 16 + 5000);
    EXPECT_EQ(get(edit, MEMBER_TEXT, nullptr, 16 + 5000), 0);
}

TEST_F(ControlClassesTest, EditStyleBits) {
    auto* edit = make<QwiEdit>("E", form_);
    EXPECT_EQ(numbers(edit, MEMBER_STYLE), std::vector<double>{0});
    struct Case {
        int32_t style;
        int reads;
    };
    // Each style is set over the one before. Bit 4 does not stay alone but does with 32, and 8192
    // brings it in by itself, giving 8196. The row 3 + 1024 keeps the 2 from the row above, so
    // moving it would change its expected reading.
    const Case cases[] = {
        {32, 0},  // word wrap needs the multi-line bit
        {36, 36},
        {4, 0},
        {2 + 16 + 64, 2 + 16 + 64},
        {3 + 1024, 2 + 1024},  // 3 keeps the alignment
        {1 + 4096, 1 + 4096},
        {8192, 4 + 8192},
        {131072, 131072},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(edit->SetProperty(MEMBER_STYLE, number(c.style).data()), 0);
        EXPECT_EQ(numbers(edit, MEMBER_STYLE), std::vector<double>{double(c.reads)}) << c.style;
    }
    ASSERT_EQ(edit->SetProperty(MEMBER_STYLE, number(36).data()), 0);
    // Here the widget itself is asked, since a style that reads back correctly could still have
    // had no effect on the field.
    EXPECT_EQ(edit->memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    ASSERT_EQ(edit->SetProperty(MEMBER_STYLE, number(4096).data()), 0);
    EXPECT_TRUE(edit->memo->isReadOnly());
    EXPECT_EQ(edit->SetProperty(MEMBER_STYLE, text("x").data()), DOMAIN);
}

// Only the user's edits raise onChange, one per edit; the limit and the
// Enter key hold for the user only.
TEST_F(ControlClassesTest, EditChangesOfTheUser) {
    auto* edit = make<QwiEdit>("E", form_);
    handle(edit, EVENT_CHANGE);
    handle(edit, EVENT_DBLCLICK);
    form_->Open();
    QTest::mouseDClick(edit->memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events(), std::vector<int>{EVENT_DBLCLICK}) << "the mouse on the field's viewport is the field's";
    // The text is set while the field has the focus and its event is hooked, so the empty queue
    // that follows shows that text from code is not taken for typing.
    edit->memo->setFocus();
    ASSERT_EQ(edit->SetProperty(MEMBER_TEXT, text("abc").data()), 0);
    EXPECT_EQ(events(), std::vector<int>{});
    edit->memo->moveCursor(QTextCursor::End);
    QTest::keyClick(edit->memo, Qt::Key_X);
    // There is no Qt key constant for this character, so the event carries key 0 and the text
    // alone. sendEvent delivers it at once, and the queue can be read on the next line.
    QKeyEvent rho(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("⍴"));
    QApplication::sendEvent(edit->memo, &rho);
    EXPECT_EQ(events(), (std::vector<int>{EVENT_CHANGE, EVENT_CHANGE}));
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "abcx⍴");
    EXPECT_EQ(numbers(edit, MEMBER_CANUNDO), std::vector<double>{1});
    // Undo is reached through GetProperty like a member that is read. Only its success is checked
    // here, not the text it leaves.
    ASSERT_EQ(get(edit, MEMBER_UNDO), 0);
    QTest::keyClick(edit->memo, Qt::Key_Return);
    EXPECT_EQ(text_member(edit, MEMBER_TEXT).count(QLatin1Char('\r')), 0) << "Enter is not the field's";
    // With style 8192 the Enter key belongs to the field, so the same key press that added nothing
    // above now adds one line end.
    ASSERT_EQ(edit->SetProperty(MEMBER_STYLE, number(8192).data()), 0);
    edit->memo->moveCursor(QTextCursor::End);
    QTest::keyClick(edit->memo, Qt::Key_Return);
    EXPECT_EQ(text_member(edit, MEMBER_TEXT).count(QLatin1Char('\r')), 1);
    // Clears the events of the typing above, which this test has no more use for.
    events();
    ASSERT_EQ(edit->SetProperty(MEMBER_TEXT, text("abc").data()), 0);
    ASSERT_EQ(edit->SetProperty(MEMBER_LIMIT, number(4).data()), 0);
    EXPECT_EQ(numbers(edit, MEMBER_LIMIT), std::vector<double>{4});
    edit->memo->moveCursor(QTextCursor::End);
    // The text holds three characters and the limit is 4, so only the "x" goes in. The code then
    // sets sixteen characters under the same limit and all of them stay.
    QTest::keyClicks(edit->memo, "xyz");
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "abcx");
    ASSERT_EQ(edit->SetProperty(MEMBER_TEXT, text("longer than four").data()), 0) << "APL code is not limited";
    EXPECT_EQ(text_member(edit, MEMBER_TEXT), "longer than four");
}

// The pixels of a shape's own widget, and the colour it shows where it
// draws nothing (the background behind it).
QImage pixels(QwiShape* shape) { return shape->control->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
QRgb behind(QwiShape* shape) { return shape->control->palette().color(QPalette::Window).rgba(); }

// This is Qt's order, with alpha and red in the high bytes. The "colour" member takes red in the
// lowest byte, so the same red is 255 there.
constexpr QRgb RED = 0xFFFF0000;

TEST_F(ControlClassesTest, ShapesDrawInThePenColour) {
    auto* rectangle = make<QwiRectangle>("R", form_);
    ASSERT_EQ(rectangle->SetProperty(MEMBER_WHERE, ints({0, 0, 40, 60}).data()), 0);
    // The first colour, 255, is the red pen; the second, 65280, is a green brush. Green should
    // appear nowhere, not even when the rectangle is filled, because the inside takes the pen's
    // colour.
    ASSERT_EQ(rectangle->SetProperty(MEMBER_COLOUR, ints({255, 65280}).data()), 0);
    QImage outline = pixels(rectangle);
    EXPECT_EQ(outline.pixel(0, 0), RED);
    // The box is 40 high and 60 wide, so its last pixel is at x 59, y 39. A pen drawn centred on
    // the edge would miss one of the two corners.
    EXPECT_EQ(outline.pixel(59, 39), RED);
    EXPECT_EQ(outline.pixel(30, 20), behind(rectangle)) << "the inside is not painted, not in the brush either";
    ASSERT_EQ(rectangle->SetProperty(MEMBER_FILLED, number(1).data()), 0);
    QImage filled = pixels(rectangle);
    for (QPoint p : {QPoint(0, 0), QPoint(30, 20), QPoint(59, 39)}) EXPECT_EQ(filled.pixel(p), RED);
    EXPECT_EQ(rectangle->SetProperty(MEMBER_FILLED, number(2).data()), DOMAIN);
    EXPECT_EQ(rectangle->SetProperty(MEMBER_PENSIZE, ints({}).data()), LENGTH);
    ASSERT_EQ(rectangle->SetProperty(MEMBER_PENSIZE, number(4).data()), 0);
    // One number sets the pen size in both directions, and two are read back.
    EXPECT_EQ(numbers(rectangle, MEMBER_PENSIZE), (std::vector<double>{4, 4}));
    ASSERT_EQ(rectangle->SetProperty(MEMBER_FILLED, number(0).data()), 0);
    QImage wide = pixels(rectangle);
    // A pen four pixels wide draws an outline four pixels thick inside the box.
    for (int x : {0, 3, 56, 59}) EXPECT_EQ(wide.pixel(x, 20), RED) << x;
    for (int x : {4, 55}) EXPECT_EQ(wide.pixel(x, 20), behind(rectangle)) << x;

    // The arc's 0 90 is the wedge from twelve to three o'clock.
    auto* arc = make<QwiArc>("A", form_);
    ASSERT_EQ(arc->SetProperty(MEMBER_WHERE, ints({0, 0, 100, 100}).data()), 0);
    ASSERT_EQ(arc->SetProperty(MEMBER_COLOUR, number(255).data()), 0);
    ASSERT_EQ(arc->SetProperty(MEMBER_FILLED, number(1).data()), 0);
    ASSERT_EQ(arc->SetProperty(MEMBER_ANGLE, ints({0, 90}).data()), 0);
    EXPECT_EQ(numbers(arc, MEMBER_ANGLE), (std::vector<double>{0, 90}));
    QImage wedge = pixels(arc);
    // The circle's centre is at 50 50, so each tested point lies well inside one quarter: 70 30 is
    // the upper right, and the other three must show the background.
    EXPECT_EQ(wedge.pixel(70, 30), RED);
    for (QPoint p : {QPoint(30, 30), QPoint(30, 70), QPoint(70, 70)}) EXPECT_EQ(wedge.pixel(p), behind(arc)) << p.x();
    ASSERT_EQ(arc->SetProperty(MEMBER_ANGLE, ints({90, -90}).data()), 0);
    wedge = pixels(arc);
    EXPECT_EQ(wedge.pixel(30, 30), RED) << "a negative extent runs counter-clockwise";
    ASSERT_EQ(arc->SetProperty(MEMBER_ANGLE, ints({0, 0}).data()), 0);
    // The angles 0 0 draw the whole ellipse and not an empty wedge. The point 3 3 is about 66
    // pixels from the centre, beyond the radius of 50, so it stays unpainted.
    QImage circle = pixels(arc);
    for (QPoint p : {QPoint(30, 30), QPoint(30, 70), QPoint(70, 70), QPoint(70, 30)}) EXPECT_EQ(circle.pixel(p), RED);
    EXPECT_EQ(circle.pixel(3, 3), behind(arc)) << "outside the ellipse";
    // Unlike the pen size, the angles are not filled up from a single number: one or three are
    // refused, and only a pair is taken.
    EXPECT_EQ(arc->SetProperty(MEMBER_ANGLE, ints({10}).data()), LENGTH);
    EXPECT_EQ(arc->SetProperty(MEMBER_ANGLE, ints({1, 2, 3}).data()), LENGTH);

    auto* round = make<QwiRoundRect>("Q", form_);
    EXPECT_EQ(numbers(round, MEMBER_ROUNDING), (std::vector<double>{8, 8}));
    ASSERT_EQ(round->SetProperty(MEMBER_SCALE, number(1).data()), 0);
    ASSERT_EQ(round->SetProperty(MEMBER_ROUNDING, number(3).data()), 0);
    EXPECT_EQ(numbers(round, MEMBER_ROUNDING), (std::vector<double>{3, 3}));
    // The shape keeps its rounding in pixels while the member reads in the object's scale. In
    // scale 1 a unit is 16 pixels down and 8 across, so 3 becomes 48 and 24 but still reads as 3
    // 3.
    EXPECT_EQ(round->shape->roundingY, 48);
    EXPECT_EQ(round->shape->roundingX, 24);
    EXPECT_EQ(round->SetProperty(MEMBER_ROUNDING, ints({}).data()), LENGTH);
}

TEST_F(ControlClassesTest, LineBoxFollowsItsExtent) {
    auto* line = make<QwiLine>("L", form_);
    ASSERT_EQ(line->SetProperty(MEMBER_WHERE, ints({10, 10, -5, 20}).data()), 0);
    // The line runs from row 10 up to row 5 and from column 10 to 30. Its box starts at the
    // smaller row and column and is larger than the extent by one pixel for the pen: 20 + 1 wide
    // and 5 + 1 high. The signs are kept in "where", as the box alone could not tell which way the
    // line runs.
    EXPECT_EQ(line->control->geometry(), QRect(10, 5, 21, 6));
    EXPECT_EQ(numbers(line, MEMBER_WHERE), (std::vector<double>{10, 10, -5, 20}));
    EXPECT_EQ(QPoint(line->shape->x1, line->shape->y1), QPoint(0, 5)) << "from the bottom-left";
    EXPECT_EQ(QPoint(line->shape->x2, line->shape->y2), QPoint(20, 0)) << "to the top-right";
    ASSERT_EQ(line->SetProperty(MEMBER_PENSIZE, number(9).data()), 0);
    EXPECT_EQ(line->control->height(), 6) << "the pen alone lays nothing out";
    ASSERT_EQ(line->SetProperty(MEMBER_WHERE, ints({30, 10, 0, 50}).data()), 0);
    // The pen of 9 set earlier counts from this layout on and adds 5 each way: 50 + 5 wide and 0 +
    // 5 high. A level line thus still has a box to be drawn in.
    EXPECT_EQ(line->control->geometry(), QRect(10, 30, 55, 5));
    ASSERT_EQ(line->SetProperty(MEMBER_SIZE, ints({-2, -3}).data()), 0);
    EXPECT_EQ(numbers(line, MEMBER_SIZE), (std::vector<double>{-2, -3}));
    // The start stays at row 30, column 10, and the extent of -2 -3 leads to row 28, column 7. The
    // box starts there and measures 3 + 5 by 2 + 5.
    EXPECT_EQ(line->control->geometry(), QRect(7, 28, 8, 7));
    EXPECT_EQ(line->SetProperty(MEMBER_WHERE, ints({1, 2, 3}).data()), LENGTH);
    EXPECT_EQ(line->SetProperty(MEMBER_WHERE, ints({1}).data()), LENGTH);
    EXPECT_EQ(line->SetProperty(MEMBER_SIZE, ints({1, 2, 3, 4}).data()), LENGTH);
}

TEST_F(ControlClassesTest, IconBevelAndFrame) {
    auto* icon = make<QwiIcon>("I", form_);
    EXPECT_EQ(numbers(icon, MEMBER_ICON), std::vector<double>{-1});
    EXPECT_EQ(icon->SetProperty(MEMBER_ICON, number(4).data()), DOMAIN);
    // A refused icon number leaves the old one, here the -1 that stands before an icon is chosen.
    EXPECT_EQ(numbers(icon, MEMBER_ICON), std::vector<double>{-1});
    ASSERT_EQ(icon->SetProperty(MEMBER_ICON, number(2).data()), 0);
    EXPECT_EQ(numbers(icon, MEMBER_ICON), std::vector<double>{2});
    EXPECT_FALSE(static_cast<QLabel*>(icon->control)->pixmap().isNull());

    auto* bevel = make<QwiBevel>("B", form_);
    EXPECT_EQ(numbers(bevel, MEMBER_STYLE), std::vector<double>{0});
    ASSERT_EQ(bevel->SetProperty(MEMBER_STYLE, number(9).data()), 0);
    EXPECT_EQ(numbers(bevel, MEMBER_STYLE), std::vector<double>{9});
    EXPECT_EQ(bevel->SetProperty(MEMBER_STYLE, number(7).data()), DOMAIN);
    // The 9 must survive the refused 7, so the style is checked before it is stored.
    EXPECT_EQ(numbers(bevel, MEMBER_STYLE), std::vector<double>{9});

    auto* frame = make<QwiFrame>("Group", form_);
    // A new frame takes its object's name as its title.
    EXPECT_EQ(frame->box->title(), "Group");
    EXPECT_EQ(numbers(frame, MEMBER_STYLE), std::vector<double>{0});
    ASSERT_EQ(frame->SetProperty(MEMBER_STYLE, number(1).data()), 0);
    EXPECT_EQ(numbers(frame, MEMBER_STYLE), std::vector<double>{1});
    ASSERT_EQ(frame->SetProperty(MEMBER_CAPTION, text("Title ⍴⍳").data()), 0);
    // Setting a caption puts the style back to 0, although it was 1 just before. Code that needs
    // both has to set the caption first.
    EXPECT_EQ(numbers(frame, MEMBER_STYLE), std::vector<double>{0});
    EXPECT_EQ(text_member(frame, MEMBER_CAPTION), QString::fromUtf8("Title ⍴⍳"));
    EXPECT_EQ(frame->SetProperty(MEMBER_CAPTION, text(QString(256, QLatin1Char('c'))).data()), LENGTH);
    QColor background = frame->box->palette().color(QPalette::Window);
    // A single number changes the text colour alone, so the background is noted beforehand and
    // compared afterwards.
    ASSERT_EQ(frame->SetProperty(MEMBER_COLOUR, number(255).data()), 0);
    EXPECT_EQ(frame->box->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(frame->box->palette().color(QPalette::Window), background);
    // A frame holds other controls.
    auto* inner = make<QwiEdit>("E", frame);
    // The child's widget must sit inside the frame's own widget and not directly on the form, or
    // it would not move with the frame.
    EXPECT_EQ(inner->control->parentWidget(), frame->control);
}

// Each class declares its own members and events beyond its base's: what
// "properties", "methods" and "events" list.  A class that reported its
// base's lists would lack the names of the first column, and a shape or an
// icon that kept its base's would still list a caption.
TEST_F(ControlClassesTest, ClassesDeclareTheirOwnMembers) {
    struct Case {
        // A function and not an object, so that each control is made only when the loop reaches
        // its row, and not all of them while the table is built.
        std::function<QwiObj*()> make;
        std::vector<const char*> has;
        std::vector<const char*> lacks;
        std::vector<const char*> raises;
        // Events the class must not list. An empty column, here or in the other three, simply
        // checks nothing.
        std::vector<const char*> never;
    };
    const Case cases[] = {
        {[&] { return make<QwiButton>("Button", form_); },
         {"style", "font", "aquaadjust", "tabstop"},
         {"value"},
         {"onKeyPress"},
         {"onChange"}},
        {[&] { return make<QwiToolButton>("Tool", form_); },
         {"style", "bitmap", "group", "value", "caption", "imagecount", "font"},
         {"tabstop"},
         {"onClick"},
         {"onKeyPress"}},
        {[&] { return make<QwiLabel>("Label", form_); },
         {"font", "style"},
         {"value", "tabstop"},
         {"onClick"},
         {"onKeyDown"}},
        {[&] { return make<QwiCheckBox>("Check", form_); }, {"value", "font", "aquaadjust"}, {"group"}, {}, {}},
        {[&] { return make<QwiRadioButton>("Radio", form_); }, {"value", "group", "font"}, {"list"}, {}, {}},
        {[&] { return make<QwiListBox>("List", form_); },
         {"list", "value", "style", "border", "font", "firstvisible"},
         {"text"},
         {"onChange"},
         {"onLimit"}},
        {[&] { return make<QwiCombo>("Combo", form_); },
         {"text", "list", "value", "style", "limit", "selection", "seltext"},
         {"border"},
         {"onChange"},
         {}},
        {[&] { return make<QwiEdit>("Edit", form_); },
         {"text", "seltext", "selection", "style", "border", "canundo", "limit", "clear", "copy", "cut", "paste",
          "undo"},
         {"list"},
         {"onChange", "onLimit"},
         {}},
        {[&] { return make<QwiLine>("Line", form_); }, {"pensize", "filled"}, {"caption", "font", "rounding"}, {}, {}},
        {[&] { return make<QwiRectangle>("Rect", form_); }, {"pensize", "filled"}, {"caption", "angle"}, {}, {}},
        {[&] { return make<QwiRoundRect>("Round", form_); }, {"rounding", "pensize"}, {"angle"}, {}, {}},
        {[&] { return make<QwiArc>("Arc", form_); }, {"angle", "filled"}, {"rounding"}, {}, {}},
        {[&] { return make<QwiIcon>("Icon", form_); }, {"icon"}, {"caption", "font"}, {}, {}},
        {[&] { return make<QwiBevel>("Bevel", form_); }, {"style"}, {"font"}, {}, {}},
        {[&] { return make<QwiFrame>("Frame", form_); }, {"style", "font", "tabstop"}, {"value"}, {"onFocus"}, {}},
        {[&] { return make<QwiTimer>("Timer", form_); },
         {"enabled", "interval"},
         {"where", "caption"},
         {"onTimer"},
         {"onClick"}},
        {[&] { return make<QwiScrollBar>("Scroll", form_); }, {"value", "style"}, {"range"}, {"onChange"}, {}},
        {[&] { return make<QwiSpinner>("Spin", form_); },
         {"value", "style", "range", "increment", "wrap"},
         {"ticks"},
         {"onChange"},
         {}},
        {[&] { return make<QwiTrackBar>("Track", form_); },
         {"value", "style", "range", "tickinterval", "increment", "ticks", "selection", "sliderlen", "tickpos",
          "sliderwhere"},
         {"wrap"},
         {"onChange"},
         {}},
        {[&] { return make<QwiProgressBar>("Progress", form_); },
         {"value", "style", "range", "increment", "stepit"},
         {"ticks"},
         {},
         {"onChange"}},
        {[&] { return make<QwiMenu>("Menu", form_); },
         {"caption", "value", "enabled", "visible", "order", "shortcut", "separator", "style", "group", "imageindex",
          "imagelist", "menuimagelist", "popup", "click"},
         {"where", "font"},
         {"onPopup", "onClick"},
         {"onMouseDown"}},
    };
    for (const Case& c : cases) {
        QwiObj* object = c.make();
        PropertyFlags flags;
        // Describe marks what the class supports in two tables indexed by member and event id,
        // with 1 for what is there and 0 for what is not.
        object->Describe(flags);
        for (const char* m : c.has)
            EXPECT_EQ(flags.members[size_t(PropertyNameToId(m))], 1) << object->name << " " << m;
        for (const char* m : c.lacks)
            EXPECT_EQ(flags.members[size_t(PropertyNameToId(m))], 0) << object->name << " " << m;
        // The event names are written with capitals in the table and lowered before the lookup.
        // The cast keeps tolower from being given a negative number, for which it is undefined.
        auto event_id = [](const char* e) {
            std::string lower = e;
            for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
            return size_t(EventNameToId(lower));
        };
        for (const char* e : c.raises) EXPECT_EQ(flags.events[event_id(e)], 1) << object->name << " " << e;
        for (const char* e : c.never) EXPECT_EQ(flags.events[event_id(e)], 0) << object->name << " " << e;
    }
}

// The text controls' "colour": given colours as they are, a default text
// in the class's own default colour and a default background in the
// system's base colour.
TEST_F(ControlClassesTest, TextControlColours) {
    // These colours have red in the lowest byte and hide the file's own RED, which is in Qt's
    // order. DEFAULT asks for the default of whichever place it stands in, text or background.
    constexpr int32_t RED = 0x0000FF, BLUE = 0xFF0000, DEFAULT = -2;
    // Copied before a control is made, so the expected defaults come from the application's
    // palette and not from one that a control has changed.
    const QPalette system = QApplication::palette();
    struct Case {
        std::function<QwiObj*()> make;
        // The widgets that show the text.
        std::function<std::vector<QWidget*>(QwiObj*)> shown;
        QColor defaultText;
    };
    const Case cases[] = {
        {[&] { return make<QwiEdit>("Edit", form_); },
         [](QwiObj* o) { return std::vector<QWidget*>{static_cast<QwiEdit*>(o)->memo}; }, system.color(QPalette::Text)},
        {[&] { return make<QwiListBox>("List", form_); },
         [](QwiObj* o) { return std::vector<QWidget*>{static_cast<QwiListBox*>(o)->view}; },
         system.color(QPalette::ButtonText)},
        {[&] { return make<QwiCombo>("Combo", form_); },
         [](QwiObj* o) {
             auto* combo = static_cast<QwiCombo*>(o);
             return std::vector<QWidget*>{combo->box, combo->shownList};
         },
         system.color(QPalette::ButtonText)},
        {[&] { return make<QwiDocument>("Document", &system_); },
         [](QwiObj* o) { return std::vector<QWidget*>{o->control->findChild<QPlainTextEdit*>()}; }, QColor(Qt::black)},
    };
    for (const Case& c : cases) {
        QwiObj* object = c.make();
        SCOPED_TRACE(object->name);
        ASSERT_EQ(object->SetProperty(MEMBER_COLOUR, ints({RED, BLUE}).data()), 0);
        for (QWidget* widget : c.shown(object)) {
            // findChild gives null when there is no such child, so this stops the test before the
            // pointer is used.
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->palette().color(QPalette::Text), QColor(Qt::red));
            EXPECT_EQ(widget->palette().color(QPalette::Base), QColor(Qt::blue));
        }
        // The defaults are set over red and blue, so a default that left the palette untouched
        // would be noticed.
        ASSERT_EQ(object->SetProperty(MEMBER_COLOUR, ints({DEFAULT, DEFAULT}).data()), 0);
        for (QWidget* widget : c.shown(object)) {
            EXPECT_EQ(widget->palette().color(QPalette::Text), c.defaultText);
            EXPECT_EQ(widget->palette().color(QPalette::Base), system.color(QPalette::Base));
        }
    }
}

// The bars' and the splitter's "colour": the pair is kept as every object
// keeps it, one of its two colours paints the control's background, and a
// value that is no colour changes nothing.
TEST_F(ControlClassesTest, BarAndSplitterColours) {
    constexpr int32_t RED = 0x0000FF, BLUE = 0xFF0000;
    struct Case {
        std::function<QwiObj*()> make;
        // The scroll bar and the track bar are painted in the first colour of the pair, the
        // progress bar and the splitter in the second. Both members are stored in either case, so
        // only the palette shows the difference.
        QColor painted;
    };
    const Case cases[] = {
        {[&] { return make<QwiScrollBar>("Scroll", form_); }, QColor(Qt::red)},
        {[&] { return make<QwiTrackBar>("Track", form_); }, QColor(Qt::red)},
        {[&] { return make<QwiProgressBar>("Progress", form_); }, QColor(Qt::blue)},
        {[&] { return make<QwiSplitter>("Split", form_); }, QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        QwiObj* object = c.make();
        SCOPED_TRACE(object->name);
        ASSERT_EQ(object->SetProperty(MEMBER_COLOUR, ints({RED, BLUE}).data()), 0);
        EXPECT_EQ(object->foreColour, RED);
        EXPECT_EQ(object->backColour, BLUE);
        EXPECT_EQ(object->control->palette().color(QPalette::Window), c.painted);
        // A text is refused before anything is stored: both colours and the painted background
        // must read as they did above.
        EXPECT_EQ(object->SetProperty(MEMBER_COLOUR, text("red").data()), DOMAIN);
        EXPECT_EQ(object->foreColour, RED);
        EXPECT_EQ(object->backColour, BLUE);
        EXPECT_EQ(object->control->palette().color(QPalette::Window), c.painted);
    }
}

// The mouse on a combo's edit field and on its list is the combo's, at
// the combo's place in its window.
TEST_F(ControlClassesTest, ComboMouseOnItsParts) {
    auto* combo = make<QwiCombo>("C", form_);
    ASSERT_EQ(combo->SetProperty(MEMBER_WHERE, ints({10, 10, 120, 100}).data()), 0);
    ASSERT_EQ(combo->SetProperty(MEMBER_LIST, text("one\rtwo").data()), 0);
    for (int e : {EVENT_MOUSE_DOWN, EVENT_MOUSE_UP}) handle(combo, e);
    form_->Open();
    // Like the fixture's events, but it keeps the first two arguments of each entry, the row and
    // the column. It empties the queue as well, so each call sees just the clicks since the last
    // one.
    auto mouse = [&] {
        std::vector<std::array<int, 3>> seen;
        for (int i = 0; i < system_.eventCount; ++i) {
            const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
            seen.push_back({e.eventId, e.eventArgs[0], e.eventArgs[1]});
        }
        system_.ClearEventQueue();
        return seen;
    };
    QLineEdit* edit = combo->box->lineEdit();
    ASSERT_NE(edit, nullptr);
    QPoint at(4, 5);
    // The expected place is worked out by Qt from the edit field to the form, so the test does not
    // depend on the margins of the combo's style.
    QPoint in_form = edit->mapTo(form_->control, at);
    QTest::mouseClick(edit, Qt::LeftButton, {}, at);
    std::vector<std::array<int, 3>> clicked = mouse();
    // A click reported both for the edit field and for the box around it would give four entries
    // here.
    ASSERT_EQ(clicked.size(), 2u) << "one press and one release, from the edit field alone";
    EXPECT_EQ(clicked[0][0], EVENT_MOUSE_DOWN);
    EXPECT_EQ(clicked[1][0], EVENT_MOUSE_UP);
    EXPECT_EQ((std::array<int, 2>{clicked[0][1], clicked[0][2]}), (std::array<int, 2>{in_form.y(), in_form.x()}))
        << "the place is the combo's, in its window";
    // A new style makes a new edit field: it is watched as well.
    ASSERT_EQ(combo->SetProperty(MEMBER_STYLE, number(2).data()), 0);
    ASSERT_EQ(combo->SetProperty(MEMBER_STYLE, number(1).data()), 0);
    ASSERT_NE(combo->box->lineEdit(), nullptr);
    // The field is fetched again from the box, because the pointer taken earlier belongs to the
    // field that the style change replaced.
    QTest::mouseClick(combo->box->lineEdit(), Qt::LeftButton, {}, at);
    EXPECT_EQ(mouse().size(), 2u);
    // Style 1 was set just above, so the list is in view and can be clicked directly.
    QTest::mouseClick(combo->shownList->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(mouse().size(), 2u) << "the list's mouse";
}

}  // namespace
