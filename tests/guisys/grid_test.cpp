// The Grid class on real widgets under the offscreen platform: its members
// on a new grid, cells of every kind read and written through the cell
// form, the row and column operations, the current cell, and editing by
// the user.  Objects are made directly under a System object of their own
// on this (the GUI) thread; events are read from its queue, and the
// answers of cell reads from its pending result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/qwi_grid.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::Bytes;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

// Drives a QwiGrid through its numbered members and through simulated mouse and key input, and
// compares its answers, its events and what its view shows. Values go in as an ArrayValue encoded
// into a record. Plain gets answer into the caller's area, while cell reads, sizes and point
// lookups are sets whose answer lands in system_.pendingResult, so it must be fetched before the
// next such set. Members count data rows and columns from 1 and headings from -1 downwards, but
// the view's model counts from 0. The number formatting is tested by itself, without a grid.
constexpr int DOMAIN = 12;
constexpr int RANK = 16;
constexpr int LENGTH = 20;
constexpr int NOT_AVAILABLE = 24;
constexpr int INDEX = 32;

// A finite number and not a NaN, so that the comparisons below can match it; a NaN does not even
// equal itself.
constexpr double NOT_A_NUMBER = -1.7E308;

using V = ArrayValue;

V chars(const QString& t) { return V::Chars(AplOfUnicode(t)); }
V chars(const char* t) { return chars(QString::fromUtf8(t)); }
V ints(std::vector<int32_t> v) { return V::Ints(std::move(v)); }
// An empty shape makes the value a scalar. The shape that V::Chars gave the single character has
// to be cleared for that.
V char_scalar(char c) {
    V v = V::Chars(AplOfUnicode(QString(QLatin1Char(c))));
    v.shape.clear();
    return v;
}
V nest(std::vector<V> items) { return V::Nested(std::move(items)); }
Bytes record(const V& v) { return EncodeArray(v); }

// A cell answer: a number, or a text.
struct Cell {
    // The part not in use stays at its default, because the comparison covers all three fields.
    // num(0) and txt("") differ in this flag alone, so a cell that reads 0 is not mistaken for an
    // empty one.
    bool isText = false;
    double number = 0;
    QString text;
    bool operator==(const Cell&) const = default;
};
Cell num(double d) { return Cell{false, d, {}}; }
Cell txt(const char* t) { return Cell{true, 0, QString::fromUtf8(t)}; }

// Lets a failed check print the cell. Texts stand in quotes, so the number 42 and the text '42'
// can be told apart in the output.
std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return c.isText ? out << '\'' << c.text.toStdString() << '\'' : out << c.number;
}

// An event as the queue holds it: event id and four arguments.
struct Seen {
    // What the arguments mean depends on the event. A selection change carries the row and column
    // and then 0; a change carries the row, the column and 1 or 0 for whether the cell is now
    // valid; a moved row carries its old and new number and then 0.
    int event, a1, a2, a3;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << '{' << s.event << ' ' << s.a1 << ' ' << s.a2 << ' ' << s.a3 << '}';
}

// Builds a System object, a form and a grid anew for each test. The fixed sizes of the form and
// the grid matter to the tests that click on cells or turn points into cells.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        form_ = make<QwiWindow>("F");
        ASSERT_EQ(form_->SetProperty(MEMBER_SCALE, IntegerRecord(5).data()), 0);
        form_->control->resize(500, 300);
        // The grid is linked by hand because its parent is the form, whereas make hangs its object
        // directly under the System object.
        grid_ = new QwiGrid(nullptr, AplOfUnicode(QStringLiteral("G")), form_);
        form_->firstChild = grid_;
        grid_->tie = 11;
        grid_->control->setGeometry(0, 0, 400, 240);
    }
    void TearDown() override {
        // Destroy comes first, and the posted deletions are then carried out by hand, since no
        // event loop runs between tests that would get to them.
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Overwrites system_.firstChild, so it fits one object in a test: a second call would drop the
    // first object from the chain of children.
    template <typename T>
    T* make(const std::string& name) {
        auto* object = new T(nullptr, name, &system_);
        system_.firstChild = object;
        object->tie = 10;
        return object;
    }

    // The encoded record is a temporary that lives until the end of the full expression, which is
    // just long enough for SetProperty to read it. The result is the member's code, with 0 for
    // success.
    int set(int member, const V& value) { return grid_->SetProperty(member, record(value).data()); }
    int set(int member, int32_t n) { return set(member, V::Int(n)); }
    std::vector<double> numbers(int member) {
        Bytes area(4096);
        EXPECT_EQ(grid_->GetProperty(member, area.data(), uint32_t(area.size())), 0) << member;
        V v = DecodeArray(area.data());
        std::vector<double> out(v.numbers.begin(), v.numbers.end());
        // A float record keeps its values in floats and an integer one in numbers, so the list is
        // replaced when the answer is a float record. Either kind can then be compared with a list
        // of doubles.
        if (v.type == RECORD_FLOAT) out.assign(v.floats.begin(), v.floats.end());
        return out;
    }
    QString text_member(int member) {
        Bytes area(4096);
        EXPECT_EQ(grid_->GetProperty(member, area.data(), uint32_t(area.size())), 0) << member;
        return UnicodeOfApl(DecodeArray(area.data()).chars);
    }
    // The cells a (rows cols) read answers, row by row.
    std::vector<Cell> read(int member, const V& rows, const V& columns) {
        // Cleared beforehand, so that the flag found after the set proves that this read gave an
        // answer and not an earlier one.
        system_.hasPendingResult = false;
        // Two items, rows and columns, ask for the cells; a third item would be the values to
        // write. The same member number serves both.
        EXPECT_EQ(set(member, nest({rows, columns})), 0);
        EXPECT_TRUE(system_.hasPendingResult);
        V v = DecodeArray(system_.pendingResult.data());
        EXPECT_EQ(v.type, RECORD_NESTED);
        // The answer has two dimensions even when a single cell was asked for, and its items run
        // row by row.
        EXPECT_EQ(v.shape.size(), 2u);
        std::vector<Cell> out;
        for (const V& item : v.items) {
            if (item.type == RECORD_CHAR) out.push_back(Cell{true, 0, UnicodeOfApl(item.chars)});
            else if (item.type == RECORD_FLOAT) out.push_back(num(item.floats.at(0)));
            else out.push_back(num(item.numbers.at(0)));
        }
        return out;
    }
    Cell cell(int member, int row, int column) {
        std::vector<Cell> cells = read(member, V::Int(row), V::Int(column));
        return cells.empty() ? Cell{} : cells[0];
    }
    // Decodes the answer that is there without checking the flag, so it belongs directly after the
    // set that asked for it. It takes the integer values, which is what sizes and point lookups
    // answer.
    std::vector<double> pending() {
        V v = DecodeArray(system_.pendingResult.data());
        return std::vector<double>(v.numbers.begin(), v.numbers.end());
    }
    // The texts of data rows 1..n, column c, from the view's model.
    QStringList column_texts(int column) {
        QStringList out;
        // Goes to the view's model and not through a member, so it checks what the user sees. The
        // column is counted from 1 like a member's, hence the subtraction.
        for (int r = 0; r < grid_->cells->rowCount(); ++r)
            out.append(grid_->cells->index(r, column - 1).data().toString());
        return out;
    }
    void handle(int event) { ASSERT_EQ(grid_->SetEventHandler(event, kova_gui_test::text("X").data()), 0); }
    std::vector<Seen> events() {
        // The editor's commit and the change it reports each come by a
        // posted call.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
        std::vector<Seen> seen;
        for (int i = 0; i < system_.eventCount; ++i) {
            // The queue is a ring: the oldest event stands at eventHead, and the place after the
            // last slot is slot 0 again.
            const QueuedEvent& e = system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)];
            seen.push_back({e.eventId, e.eventArgs[0], e.eventArgs[1], e.eventArgs[2]});
        }
        // Emptied after copying, so the next call answers just what happened since this one. A
        // test that leaves events unread will find them in its next check.
        system_.ClearEventQueue();
        return seen;
    }

    // The System object is a member of the fixture, while the form and the grid are made with new
    // and taken down through its Destroy in TearDown.
    QwiSystem system_{nullptr};
    QwiObj* form_ = nullptr;
    QwiGrid* grid_ = nullptr;
};

TEST_F(GridTest, NewGridReadsItsDefaults) {
    struct Case {
        int member;
        std::vector<double> reads;
    };
    const Case cases[] = {
        {MEMBER_ROWS, {4}},
        {MEMBER_COLS, {4}},
        {MEMBER_HEADROWS, {1}},
        {MEMBER_HEADCOLS, {1}},
        {MEMBER_STYLE, {340}},
        {MEMBER_BORDERSTYLE, {15}},
        {MEMBER_GRIDLINES, {1}},
        {MEMBER_BORDER, {1}},
        {MEMBER_AUTOEDITSTART, {3}},
        {MEMBER_CONVERSIONERRORVALUE, {NOT_A_NUMBER}},
        {MEMBER_ACTIVECELL, {1, 1}},
        {MEMBER_ROW, {1}},
        {MEMBER_COL, {1}},
        {MEMBER_SELECTION, {1, 1, 1, 1}},
        {MEMBER_FIRSTVISIBLE, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(numbers(c.member), c.reads) << c.member;
    // A plain list of numbers asks for sizes, and a nested pair of places and sizes sets them.
    // Place 0 stands for the default size and -1 for a heading.
    ASSERT_EQ(set(MEMBER_COLSIZE, ints({0, 1, -1})), 0);
    EXPECT_EQ(pending(), (std::vector<double>{64, 64, 64}));
    ASSERT_EQ(set(MEMBER_ROWSIZE, ints({0, 4, -1})), 0);
    EXPECT_EQ(pending(), (std::vector<double>{24, 24, 24}));
    // Members the class does not have, and plain gets of cell members.
    Bytes area(64);
    for (int member : {MEMBER_NUMBER, MEMBER_SCROLLMODE, MEMBER_SELECTIONMODE}) {
        EXPECT_EQ(grid_->GetProperty(member, area.data(), 64), NOT_AVAILABLE);
        EXPECT_EQ(set(member, 1), NOT_AVAILABLE);
    }
    // The class does have these members, so the refusal is DOMAIN and not NOT_AVAILABLE. They need
    // to be told which cell or column is meant.
    for (int member : {MEMBER_COLORTEXT, MEMBER_FORMAT, MEMBER_VALID, MEMBER_COLSIZE})
        EXPECT_EQ(grid_->GetProperty(member, area.data(), 64), DOMAIN) << member;
    // Every cell reads its start values; heading cells are centred.
    const std::pair<int, std::vector<Cell>> starts[] = {
        {MEMBER_TEXT, {txt(""), txt(""), txt("")}},      {MEMBER_VALUE, {txt(""), txt(""), txt("")}},
        {MEMBER_COLORTEXT, {num(-1), num(-1), num(-1)}}, {MEMBER_COLORBACK, {num(-1), num(-1), num(-1)}},
        {MEMBER_FONTSTYLE, {num(-1), num(-1), num(-1)}}, {MEMBER_FORMAT, {txt(""), txt(""), txt("")}},
        {MEMBER_TEXTALIGN, {num(36), num(36), num(9)}},  {MEMBER_ALLOWSELECTION, {num(1), num(1), num(1)}},
        {MEMBER_PROTECT, {num(1), num(1), num(1)}},      {MEMBER_VALID, {num(1), num(1), num(1)}},
    };
    // The first read takes rows -1 and 4 of the heading column, the second the data cell (4,4).
    // The three expected values therefore stand for the corner, a row heading and a data cell, as
    // in the alignments 36, 36 and 9.
    for (const auto& [member, reads] : starts) {
        std::vector<Cell> got = read(member, ints({-1, 4}), V::Int(-1));
        std::vector<Cell> data = read(member, V::Int(4), V::Int(4));
        got.push_back(data.at(0));
        EXPECT_EQ(got, reads) << member;
    }
    // The class's own lists.
    PropertyFlags flags;
    // Describe marks each member and event of the class with 1, and those it does not have stay 0.
    grid_->Describe(flags);
    for (int member : {MEMBER_TEXT, MEMBER_VALUE, MEMBER_ROWS, MEMBER_COLSIZE, MEMBER_FORMAT, MEMBER_DELETEROWS,
                       MEMBER_INSERTCOLS, MEMBER_POINTTOCELL, MEMBER_EDITSTART})
        EXPECT_EQ(flags.members[size_t(member)], 1) << member;
    for (int member : {MEMBER_LIST, MEMBER_NUMBER, MEMBER_SCROLLMODE})
        EXPECT_EQ(flags.members[size_t(member)], 0) << member;
    for (int event : {EVENT_CHANGE, EVENT_SEL_CHANGE, EVENT_ROW_MOVED}) EXPECT_EQ(flags.events[size_t(event)], 1);
}

// Values of every kind into cells, and what the cells read and show.
TEST_F(GridTest, CellsTakeValuesOfEveryKind) {
    // One number: a number cell shown in the general form.
    ASSERT_EQ(set(MEMBER_VALUE, ints({2, 3, 42})), 0);
    // Three plain numbers are the short form of a write: row, column and value. With {2, 3, 42}
    // the cell in row 2, column 3 becomes 42.
    EXPECT_EQ(cell(MEMBER_VALUE, 2, 3), num(42));
    EXPECT_EQ(cell(MEMBER_TEXT, 2, 3), txt("42"));
    EXPECT_EQ(cell(MEMBER_TEXT, 2, 3), txt("42"));
    // A new text cell reads alignment 9. Without any alignment set on it, the cell reads 10 once
    // it holds a number, so the default follows the kind of the cell.
    EXPECT_EQ(cell(MEMBER_TEXTALIGN, 2, 3), num(10));
    // A format shows the number anew; the value keeps every digit.
    ASSERT_EQ(set(MEMBER_VALUE, nest({V::Int(1), V::Int(1), V::Float(3.14159)})), 0);
    ASSERT_EQ(set(MEMBER_FORMAT, nest({V::Int(1), V::Int(1), chars("0.00")})), 0);
    EXPECT_EQ(cell(MEMBER_TEXT, 1, 1), txt("3.14"));
    EXPECT_EQ(cell(MEMBER_VALUE, 1, 1), num(3.14159));
    EXPECT_EQ(cell(MEMBER_FORMAT, 1, 1), txt("0.00"));
    // Text set on a number cell changes only what is shown.
    ASSERT_EQ(set(MEMBER_TEXT, nest({V::Int(1), V::Int(1), chars("pi")})), 0);
    EXPECT_EQ(cell(MEMBER_VALUE, 1, 1), num(3.14159));
    // A format on a text cell makes a number cell without a number.
    ASSERT_EQ(set(MEMBER_TEXT, nest({V::Int(4), V::Int(4), chars("abc")})), 0);
    ASSERT_EQ(set(MEMBER_FORMAT, nest({V::Int(4), V::Int(4), chars("0")})), 0);
    EXPECT_EQ(cell(MEMBER_TEXT, 4, 4), txt("abc"));
    EXPECT_EQ(cell(MEMBER_VALUE, 4, 4), num(NOT_A_NUMBER));
    // The format has made this a number cell although "abc" is no number, so its value reads as
    // the error value and the cell as not valid. The text itself is kept.
    EXPECT_EQ(cell(MEMBER_VALID, 4, 4), num(0));
    // A text value makes a number cell a text cell again.
    ASSERT_EQ(set(MEMBER_VALUE, nest({V::Int(4), V::Int(4), chars("t")})), 0);
    EXPECT_EQ(cell(MEMBER_VALUE, 4, 4), txt("t"));
    EXPECT_EQ(cell(MEMBER_VALID, 4, 4), num(1));

    // The shapes of values over a block of cells.
    struct Case {
        const char* what;
        V rows, columns, values;
        int member;
        std::vector<Cell> reads;
    };
    // A scalar or a character vector goes whole to each cell, while a numeric vector, a matrix or
    // a nested vector gives one item to each cell. Matrices run row by row: {1, 2, 3, 4} over rows
    // 1 and 2 and columns 2 and 3 puts 3 into cell (2,2). The value 3.0000001 shows that a float
    // close enough to an integer passes as one.
    const Case cases[] = {
        {"numeric scalar to all",
         ints({1, 2}),
         ints({1, 2}),
         V::Int(7),
         MEMBER_VALUE,
         {num(7), num(7), num(7), num(7)}},
        {"numeric matrix",
         ints({1, 2}),
         ints({2, 3}),
         V::IntMatrix(2, 2, {1, 2, 3, 4}),
         MEMBER_VALUE,
         {num(1), num(2), num(3), num(4)}},
        {"float vector along a row",
         V::Int(3),
         ints({1, 2, 3}),
         V::Floats({0.5, 1.5, 2.5}),
         MEMBER_VALUE,
         {num(0.5), num(1.5), num(2.5)}},
        {"vector down a column", ints({1, 2, 3}), V::Int(4), ints({9, 8, 7}), MEMBER_VALUE, {num(9), num(8), num(7)}},
        {"character vector to every cell",
         ints({1, 2}),
         V::Int(2),
         chars("abc"),
         MEMBER_TEXT,
         {txt("abc"), txt("abc")}},
        {"character matrix: one character each",
         V::Int(1),
         ints({1, 2}),
         V::CharMatrix(1, 2, AplOfUnicode(QStringLiteral("xy"))),
         MEMBER_TEXT,
         {txt("x"), txt("y")}},
        {"nested numbers and texts",
         V::Int(2),
         ints({1, 2, 3}),
         nest({V::Int(5), chars("five"), V::Ints({6})}),
         MEMBER_VALUE,
         {num(5), txt("five"), num(6)}},
        {"Unicode and a bare CR", V::Int(1), V::Int(1), chars("⍴ a\rb"), MEMBER_TEXT, {txt("⍴ a\rb")}},
        {"heading cells by negative numbers",
         V::Int(-1),
         ints({1, 2, 3}),
         nest({chars("A"), chars("B"), chars("C")}),
         MEMBER_TEXT,
         {txt("A"), txt("B"), txt("C")}},
        {"colours", V::Int(1), ints({1, 2}), ints({255, 65280}), MEMBER_COLORBACK, {num(255), num(65280)}},
        {"a float near an integer", V::Int(1), V::Int(1), V::Float(3.0000001), MEMBER_FONTSTYLE, {num(3)}},
        {"alignment -1 is the default", V::Int(1), V::Int(1), V::Int(-1), MEMBER_TEXTALIGN, {num(10)}},
        {"not selectable", V::Int(2), V::Int(2), V::Int(0), MEMBER_ALLOWSELECTION, {num(0)}},
        {"unprotected", V::Int(2), V::Int(2), V::Int(0), MEMBER_PROTECT, {num(0)}},
    };
    for (const Case& c : cases) {
        // The cases share one grid and nothing is reset between them, so a new case can change
        // what the checks after the loop find.
        ASSERT_EQ(set(c.member, nest({c.rows, c.columns, c.values})), 0) << c.what;
        EXPECT_EQ(read(c.member, c.rows, c.columns), c.reads) << c.what;
    }
    // What the view shows: the texts, a line break inside a cell.
    EXPECT_EQ(grid_->cells->index(0, 0).data().toString(), QStringLiteral("⍴ a\nb"));
    // Still the "y" of the character matrix, since the cases after it wrote no text into cell
    // (1,2).
    EXPECT_EQ(grid_->cells->index(0, 1).data().toString(), QStringLiteral("y"));
    // A plain get answers the current cell.
    EXPECT_EQ(text_member(MEMBER_TEXT), QStringLiteral("⍴ a\rb"));
}

TEST_F(GridTest, BadCellFormsAnswerTheirCodeAndChangeNothing) {
    ASSERT_EQ(set(MEMBER_TEXT, nest({ints({1, 2}), ints({1, 2}), char_scalar('k')})), 0);
    struct Case {
        const char* what;
        int member;
        V value;
        int code;
    };
    // The code tells what was wrong: LENGTH for a wrong count, RANK for a wrong number of
    // dimensions, DOMAIN for a wrong kind of value and INDEX for a cell outside the grid. On this
    // grid of 4 data rows and one heading row, rows 0, 9 and -2 are INDEX, but row 1.5 is DOMAIN
    // because it is no row number at all.
    const Case cases[] = {
        {"too few numbers", MEMBER_TEXT, ints({1}), LENGTH},
        {"too many numbers", MEMBER_VALUE, ints({1, 1, 1, 1}), LENGTH},
        {"a plain text", MEMBER_TEXT, chars("ab"), DOMAIN},
        {"a matrix", MEMBER_VALUE, V::IntMatrix(1, 2, {1, 1}), RANK},
        {"row 0", MEMBER_VALUE, ints({0, 1, 5}), INDEX},
        {"row past the data", MEMBER_VALUE, ints({9, 1, 5}), INDEX},
        {"heading row past the headings", MEMBER_TEXT, nest({V::Int(-2), V::Int(1), chars("z")}), INDEX},
        {"a fraction of a row", MEMBER_VALUE, nest({V::Float(1.5), V::Int(1), V::Int(5)}), DOMAIN},
        {"characters as rows", MEMBER_TEXT, nest({chars("a"), V::Int(1), chars("z")}), DOMAIN},
        {"a matrix of rows", MEMBER_TEXT, nest({V::IntMatrix(2, 1, {1, 2}), V::Int(1), chars("z")}), RANK},
        {"four items", MEMBER_TEXT, nest({V::Int(1), V::Int(1), chars("z"), chars("z")}), LENGTH},
        {"values of the wrong length", MEMBER_VALUE, nest({ints({1, 2}), V::Int(1), ints({1, 2, 3})}), LENGTH},
        {"values of the wrong shape", MEMBER_VALUE,
         nest({ints({1, 2}), ints({1, 2}), V::IntMatrix(1, 4, {1, 2, 3, 4})}), LENGTH},
        {"a number for text", MEMBER_TEXT, nest({ints({1, 2}), V::Int(1), V::Int(5)}), DOMAIN},
        {"a text for a colour", MEMBER_COLORTEXT, nest({ints({1, 2}), V::Int(1), chars("red")}), DOMAIN},
        {"a nested item that is neither", MEMBER_VALUE, nest({V::Int(1), V::Int(1), nest({ints({1, 2})})}), RANK},
        {"valid is read-only", MEMBER_VALID, nest({V::Int(1), V::Int(1), V::Int(0)}), DOMAIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.member, c.value), c.code) << c.what;
        // Read again after each case, so that a case which damages the block is named in the
        // output and not the last one.
        EXPECT_EQ(read(MEMBER_TEXT, ints({1, 2}), ints({1, 2})),
                  (std::vector<Cell>{txt("k"), txt("k"), txt("k"), txt("k")}))
            << c.what;
        EXPECT_EQ(read(MEMBER_COLORTEXT, ints({1, 2}), V::Int(1)), (std::vector<Cell>{num(-1), num(-1)})) << c.what;
    }
    // A set that fails at one cell keeps the cells before it.
    EXPECT_EQ(set(MEMBER_VALUE, nest({V::Int(3), ints({1, 2}), nest({V::Int(8), nest({ints({1, 2})})})})), RANK);
    // The 8 for cell (3,1) was already stored when the item for (3,2) was refused, and it is not
    // taken back. A caller that gets an error may thus find part of the block written.
    EXPECT_EQ(read(MEMBER_VALUE, V::Int(3), ints({1, 2})), (std::vector<Cell>{num(8), txt("")}));
}

// Pictures of numbers with both kinds of separators.
TEST(GridNumbers, PictureFormats) {
    struct Case {
        const char* picture;
        double value;
        const char* shown;
    };
    // A 0 forces a digit, so 7 in "000" gives 007, and a # shows one only where needed, so 0.5 in
    // "#.##" gives .5. Semicolons part the pictures for positive, negative and zero values, and an
    // empty negative part falls back on the first. Digits are rounded to the picture: 12345 in
    // "0.00E+00" is 1.2345 times ten to the fourth and shows as 1.23E+04. A value that rounds to
    // zero loses its minus sign, as -0.2 does.
    const Case cases[] = {
        {"", 3.14159, "3.14159"},
        {"", 42, "42"},
        {"", 0.1 + 0.2, "0.3"},
        {"", 1e20, "1e+20"},
        {"0.00", 3.14159, "3.14"},
        {"0.00", -3.14159, "-3.14"},
        {"0.00", 2, "2.00"},
        {"#.##", 0.5, ".5"},
        {"0.##", 2, "2"},
        {"000", 7, "007"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"0.00;(0.00)", -2.5, "(2.50)"},
        {"0;-0;'zero'", 0, "zero"},
        {"0;;zero", 0, "zero"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0e-00", 0.00012, "1.2e-04"},
        {"'$'0.00", 7, "$7.00"},
        {"0 \"kg\"", 12, "12 kg"},
        {"0", -0.2, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGridNumber(c.value, QString::fromUtf8(c.picture), QLatin1Char('.'), QLatin1Char(',')),
                  QString::fromUtf8(c.shown))
            << c.picture << " " << c.value;
    // The locale's separators.
    EXPECT_EQ(FormatGridNumber(1234.5, QStringLiteral("#,##0.00"), QLatin1Char(','), QLatin1Char('.')),
              QStringLiteral("1.234,50"));
    // The picture is written with '.' and ',' whatever the locale, and the separators passed in
    // replace them in the result. The general form of an empty picture uses the given decimal
    // point too.
    EXPECT_EQ(FormatGridNumber(3.25, QString(), QLatin1Char(','), QLatin1Char('.')), QStringLiteral("3,25"));
    // Reading typed numbers: the whole text must be one.
    struct Typed {
        const char* text;
        QChar point;
        bool ok;
        double value;
    };
    // The decimal point must be the one passed in, so "3.5" fails where it is a comma. Blanks
    // around the number are allowed, but digit grouping as in "1,000" is not, and neither is
    // "inf".
    const Typed typed[] = {
        {"3.5", '.', true, 3.5},  {" -2e3 ", '.', true, -2000}, {"3,5", ',', true, 3.5}, {"3.5", ',', false, 0},
        {"3x", '.', false, 0},    {"", '.', false, 0},          {"1,000", '.', false, 0}, {"inf", '.', false, 0},
    };
    for (const Typed& t : typed) {
        double value = 0;
        EXPECT_EQ(ReadGridNumber(QString::fromUtf8(t.text), t.point, value), t.ok) << t.text;
        // The value is compared only when the text was accepted; this test makes no demand on it
        // after a refusal.
        if (t.ok) {
            EXPECT_EQ(value, t.value) << t.text;
        }
    }
}

TEST_F(GridTest, CountsOfRowsAndHeadings) {
    // "rows" 0 with one heading row leaves one data row and no heading.
    ASSERT_EQ(set(MEMBER_ROWS, 0), 0);
    EXPECT_EQ(numbers(MEMBER_ROWS), std::vector<double>{1});
    EXPECT_EQ(numbers(MEMBER_HEADROWS), std::vector<double>{0});
    ASSERT_EQ(set(MEMBER_ROWS, 4), 0);
    ASSERT_EQ(set(MEMBER_HEADROWS, 1), 0);
    EXPECT_EQ(numbers(MEMBER_ROWS), std::vector<double>{4});
    // Two heading rows keep the four data rows.
    ASSERT_EQ(set(MEMBER_HEADROWS, 2), 0);
    EXPECT_EQ(numbers(MEMBER_ROWS), std::vector<double>{4});
    // Rows() of the model counts the headings too, here 4 data rows and 2 heading rows. The second
    // heading row stays for the rest of this test.
    EXPECT_EQ(grid_->cells->Rows(), 6);
    EXPECT_EQ(set(MEMBER_HEADROWS, -1), DOMAIN);
    EXPECT_EQ(set(MEMBER_COLS, nest({chars("x")})), DOMAIN);
    // Cells beyond a shrunk grid are dropped, not brought back.
    ASSERT_EQ(set(MEMBER_VALUE, ints({4, 4, 9})), 0);
    ASSERT_EQ(set(MEMBER_COLORBACK, ints({4, 4, 255})), 0);
    ASSERT_EQ(set(MEMBER_ROWS, 2), 0);
    ASSERT_EQ(set(MEMBER_COLS, 2), 0);
    ASSERT_EQ(set(MEMBER_ROWS, 4), 0);
    ASSERT_EQ(set(MEMBER_COLS, 4), 0);
    // Cell (4,4) lay outside the grid while it had 2 rows and 2 columns. After growing back it is
    // a new cell, without its value and without its colour.
    EXPECT_EQ(cell(MEMBER_VALUE, 4, 4), txt(""));
    EXPECT_EQ(cell(MEMBER_COLORBACK, 4, 4), num(-1));
    // Sizes: one column, the default for all, heading sizes.
    ASSERT_EQ(set(MEMBER_COLSIZE, nest({V::Int(2), V::Int(100)})), 0);
    ASSERT_EQ(set(MEMBER_COLSIZE, ints({1, 2})), 0);
    EXPECT_EQ(pending(), (std::vector<double>{64, 100}));
    ASSERT_EQ(set(MEMBER_COLSIZE, nest({V::Int(0), V::Int(80)})), 0);
    // Setting place 0 gives the size to all columns: the 100 set for column 2 before is replaced
    // by 80, and so is the size of the heading column.
    ASSERT_EQ(set(MEMBER_COLSIZE, ints({0, 2, -1})), 0);
    EXPECT_EQ(pending(), (std::vector<double>{80, 80, 80}));
    ASSERT_EQ(set(MEMBER_ROWSIZE, nest({ints({-1, 3}), ints({30, 40})})), 0);
    ASSERT_EQ(set(MEMBER_ROWSIZE, ints({-1, 3, 1})), 0);
    EXPECT_EQ(pending(), (std::vector<double>{30, 40, 24}));
    // Row -1 was set to 30 and the second heading row still has the default of 24, so the header
    // is 54 high.
    EXPECT_EQ(grid_->topHeader->sizeHint().height(), 30 + 24);
    EXPECT_EQ(set(MEMBER_COLSIZE, ints({5})), INDEX);
    EXPECT_EQ(set(MEMBER_COLSIZE, nest({ints({1, 2}), ints({1, 2, 3})})), LENGTH);
    EXPECT_EQ(set(MEMBER_COLSIZE, nest({ints({1, 9}), V::Int(50)})), INDEX);
    ASSERT_EQ(set(MEMBER_COLSIZE, ints({1})), 0);
    // The refused set before this gave 50 to columns 1 and 9. Column 1 had its new size by the
    // time 9 was found to be outside the grid, and it keeps it.
    EXPECT_EQ(pending(), (std::vector<double>{50}));
}

TEST_F(GridTest, InsertAndDeleteRowsAndColumns) {
    ASSERT_EQ(set(MEMBER_TEXT, nest({ints({-1, 1, 2, 3, 4}), V::Int(1),
                                     nest({chars("h"), chars("a"), chars("b"), chars("c"), chars("d")})})),
              0);
    // Marks the row of "b" with a colour, and the next line gives position 1 a height of its own.
    // The end of the test uses the two to tell what travels with a row from what stays in place.
    ASSERT_EQ(set(MEMBER_COLORTEXT, ints({2, 1, 255})), 0);
    ASSERT_EQ(set(MEMBER_ROWSIZE, nest({V::Int(1), V::Int(40)})), 0);
    struct Case {
        const char* what;
        int member;
        V indices;
        int code;
        QStringList column;  // data column 1 after the operation
        const char* heading;
    };
    // Each case starts from the rows the one before left, so their order matters. Places are
    // counted before the operation: deleting 1, 2 and 5 from "", "", a, b, "", c, d, "" leaves a,
    // b, c, d, "". The number of headings stays fixed, so a row inserted before the heading pushes
    // "h" into the data, and deleting the heading draws the first data row up. With 3 data rows an
    // insert at 4 would append, and 5 is an INDEX error. Here one bad place refuses the whole
    // operation.
    const Case cases[] = {
        {"2.5 inserts before row 3", MEMBER_INSERTROWS, V::Float(2.5), 0, {"a", "b", "", "c", "d"}, "h"},
        {"one past the last appends", MEMBER_INSERTROWS, V::Int(6), 0, {"a", "b", "", "c", "d", ""}, "h"},
        {"two before row 1", MEMBER_INSERTROWS, ints({1, 1}), 0, {"", "", "a", "b", "", "c", "d", ""}, "h"},
        {"delete three", MEMBER_DELETEROWS, ints({1, 2, 5}), 0, {"a", "b", "c", "d", ""}, "h"},
        {"a repeated index deletes once", MEMBER_DELETEROWS, ints({5, 5}), 0, {"a", "b", "c", "d"}, "h"},
        {"delete the first", MEMBER_DELETEROWS, V::Int(1), 0, {"b", "c", "d"}, "h"},
        {"insert before the heading row", MEMBER_INSERTROWS, V::Int(-1), 0, {"h", "b", "c", "d"}, ""},
        {"delete the heading row", MEMBER_DELETEROWS, V::Int(-1), 0, {"b", "c", "d"}, "h"},
        {"row 0", MEMBER_DELETEROWS, V::Int(0), INDEX, {"b", "c", "d"}, "h"},
        {"past the grid", MEMBER_INSERTROWS, V::Int(5), INDEX, {"b", "c", "d"}, "h"},
        {"past the headings", MEMBER_DELETEROWS, V::Int(-2), INDEX, {"b", "c", "d"}, "h"},
        {"a good index beside a bad one", MEMBER_DELETEROWS, ints({1, 9}), INDEX, {"b", "c", "d"}, "h"},
        {"characters", MEMBER_INSERTROWS, chars("1"), DOMAIN, {"b", "c", "d"}, "h"},
        {"a matrix of rows", MEMBER_DELETEROWS, V::IntMatrix(2, 1, {1, 2}), RANK, {"b", "c", "d"}, "h"},
        {"a 1-by-1 matrix", MEMBER_DELETEROWS, V::IntMatrix(1, 1, {3}), 0, {"b", "c"}, "h"},
        {"every data row", MEMBER_DELETEROWS, ints({1, 2}), DOMAIN, {"b", "c"}, "h"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(set(c.member, c.indices), c.code) << c.what;
        QStringList expected;
        for (const QString& s : c.column) expected.append(s);
        EXPECT_EQ(column_texts(1), expected) << c.what;
        EXPECT_EQ(cell(MEMBER_TEXT, -1, 1), txt(c.heading)) << c.what;
        EXPECT_EQ(numbers(MEMBER_HEADROWS), std::vector<double>{1}) << c.what;
    }
    // Records move with their cells; sizes stay with positions.
    EXPECT_EQ(cell(MEMBER_COLORTEXT, 1, 1), num(255));
    ASSERT_EQ(set(MEMBER_ROWSIZE, ints({1, 2})), 0);
    // Row 1 keeps the height of 40 that was set when "a" stood there, although "a" has since been
    // deleted.
    EXPECT_EQ(pending(), (std::vector<double>{40, 24}));
    // A heading column deleted: the first data column takes its place.
    ASSERT_EQ(set(MEMBER_TEXT, nest({V::Int(1), ints({-1, 1, 2}), nest({chars("L"), chars("x"), chars("y")})})), 0);
    ASSERT_EQ(set(MEMBER_DELETECOLS, V::Int(-1)), 0);
    EXPECT_EQ(numbers(MEMBER_HEADCOLS), std::vector<double>{1});
    EXPECT_EQ(numbers(MEMBER_COLS), std::vector<double>{3});
    EXPECT_EQ(read(MEMBER_TEXT, V::Int(1), ints({-1, 1})), (std::vector<Cell>{txt("x"), txt("y")}));
    // There are 3 data columns, so 1 inserts before the first and 4 appends after the last. Both
    // places count the columns as they were, which puts "y" in column 2 of now 5.
    ASSERT_EQ(set(MEMBER_INSERTCOLS, ints({1, 4})), 0);
    EXPECT_EQ(read(MEMBER_TEXT, V::Int(1), ints({-1, 1, 2, 3, 4, 5})),
              (std::vector<Cell>{txt("x"), txt(""), txt("y"), txt(""), txt(""), txt("")}));
}

TEST_F(GridTest, CurrentCellMovesAndSelections) {
    handle(EVENT_SEL_CHANGE);
    ASSERT_EQ(set(MEMBER_ROW, 3), 0);
    ASSERT_EQ(set(MEMBER_COL, 2), 0);
    // Each set moves the current cell by itself and reports the cell reached, so the row change is
    // seen with the old column 1.
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_SEL_CHANGE, 3, 1, 0}, {EVENT_SEL_CHANGE, 3, 2, 0}}));
    EXPECT_EQ(numbers(MEMBER_ACTIVECELL), (std::vector<double>{3, 2}));
    // A cell that may not be selected stays out of reach, without event.
    ASSERT_EQ(set(MEMBER_ALLOWSELECTION, ints({4, 4, 0})), 0);
    ASSERT_EQ(set(MEMBER_ACTIVECELL, ints({4, 4})), 0);
    // From (3,2) the row is changed first, which reaches (4,2) and is reported. The step on to
    // column 4 would land on the barred cell, so it is refused while the call still answers 0.
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_SEL_CHANGE, 4, 2, 0}}));
    EXPECT_EQ(numbers(MEMBER_ACTIVECELL), (std::vector<double>{4, 2}));
    QRect blocked = grid_->view->visualRect(grid_->cells->index(3, 3));
    // The click goes to the viewport, because an item view receives its mouse input there and
    // visualRect answers in the viewport's coordinates.
    QTest::mouseClick(grid_->view->viewport(), Qt::LeftButton, {}, blocked.center());
    EXPECT_EQ(events(), std::vector<Seen>{});
    EXPECT_EQ(numbers(MEMBER_ACTIVECELL), (std::vector<double>{4, 2}));
    QRect open = grid_->view->visualRect(grid_->cells->index(0, 2));
    QTest::mouseClick(grid_->view->viewport(), Qt::LeftButton, {}, open.center());
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_SEL_CHANGE, 1, 3, 0}}));
    // "selection" places the current cell without the check or an event.
    ASSERT_EQ(set(MEMBER_STYLE, 341), 0);
    ASSERT_EQ(set(MEMBER_SELECTION, ints({3, 3, 2, 2})), 0);
    EXPECT_EQ(events(), std::vector<Seen>{});
    // The selection is a first cell and two counts, so {3, 3, 2, 2} covers (3,3) to (4,4). The
    // current cell becomes the far corner, even though (4,4) was barred above.
    EXPECT_EQ(numbers(MEMBER_ACTIVECELL), (std::vector<double>{4, 4}));
    EXPECT_EQ(numbers(MEMBER_SELECTION), (std::vector<double>{3, 3, 2, 2}));
    // Bad moves.
    struct Case {
        int member;
        V value;
        int code;
    };
    // A place outside the grid is DOMAIN for these members, where the cell forms answer INDEX. The
    // selection {3, 3, 3, 1} starts inside the grid but would reach a place 5 of 4.
    const Case cases[] = {
        {MEMBER_ROW, V::Int(0), DOMAIN},
        {MEMBER_COL, V::Int(5), DOMAIN},
        {MEMBER_ACTIVECELL, ints({1}), LENGTH},
        {MEMBER_ACTIVECELL, ints({1, 9}), DOMAIN},
        {MEMBER_SELECTION, ints({1, 1, 1}), LENGTH},
        {MEMBER_SELECTION, ints({3, 3, 3, 1}), DOMAIN},
        {MEMBER_SELECTION, ints({0, 1, 1, 1}), DOMAIN},
        {MEMBER_FIRSTVISIBLE, ints({5, 1}), DOMAIN},
    };
    for (const Case& c : cases) EXPECT_EQ(set(c.member, c.value), c.code) << c.member;
    EXPECT_EQ(numbers(MEMBER_ACTIVECELL), (std::vector<double>{4, 4}));
    // Points to cells, in pixels from the grid's client area.
    ASSERT_EQ(set(MEMBER_SCALE, 5), 0);
    // Points are given as distance down and then across. With rows 24 high and columns 64 wide,
    // headings included, {30, 140} lies in the second band down and the third across, which is
    // data cell (1,2). {200, 390} is past the 120 by 320 pixels that the cells cover and answers 0
    // for both.
    const std::pair<std::vector<int32_t>, std::vector<double>> points[] = {
        {{5, 5}, {-1, -1}},     {{5, 70}, {-1, 1}},   {{30, 140}, {1, 2}},
        {{60, 5}, {2, -1}},     {{200, 390}, {0, 0}},
    };
    for (const auto& [point, cellAt] : points) {
        ASSERT_EQ(set(MEMBER_POINTTOCELL, ints(point)), 0);
        EXPECT_EQ(pending(), cellAt) << point[0] << " " << point[1];
    }
}

// Typing into cells: the editor's start, the commit and its events.
TEST_F(GridTest, EditsByTheUserAreCommittedOnce) {
    form_->control->show();
    ASSERT_EQ(set(MEMBER_VALUE, nest({V::Int(1), V::Int(1), V::Float(3.14159)})), 0);
    ASSERT_EQ(set(MEMBER_FORMAT, nest({V::Int(1), V::Int(1), chars("0.00")})), 0);
    handle(EVENT_SEL_CHANGE);
    handle(EVENT_CHANGE);
    Bytes area(64);
    // The start of editing is a method without arguments, so it is run by a get and not by a set.
    ASSERT_EQ(grid_->GetProperty(MEMBER_EDITSTART, area.data(), 64), 0);
    auto* painter = static_cast<GridPainter*>(grid_->view->itemDelegate());
    ASSERT_TRUE(painter->editor);
    auto* editor = static_cast<QLineEdit*>(painter->editor.data());
    // The editor opens on the full value, not on the 3.14 that the format shows; otherwise an edit
    // would lose digits the user did not touch.
    EXPECT_EQ(editor->text(), QStringLiteral("3.14159"));
    // Not a number: the cell keeps the text, reads as not a number.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The last argument is 0 because "abc" is not a number, though the text was taken into the
    // cell.
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_CHANGE, 1, 1, 0}}));
    EXPECT_EQ(cell(MEMBER_TEXT, 1, 1), txt("abc"));
    EXPECT_EQ(cell(MEMBER_VALUE, 1, 1), num(NOT_A_NUMBER));
    EXPECT_EQ(cell(MEMBER_VALID, 1, 1), num(0));
    ASSERT_EQ(set(MEMBER_CONVERSIONERRORVALUE, V::Float(-1)), 0);
    // The cell did not store the error value: the same cell now reads -1, because the setting is
    // looked up when a cell without a valid number is read.
    EXPECT_EQ(cell(MEMBER_VALUE, 1, 1), num(-1));
    EXPECT_EQ(set(MEMBER_CONVERSIONERRORVALUE, ints({1, 2})), LENGTH);
    // A number typed, then a click on another cell: the move is reported
    // first, then the change, once.
    ASSERT_EQ(grid_->GetProperty(MEMBER_EDITSTART, area.data(), 64), 0);
    // Taken again from the painter for this edit, as the pointer from the committed one must not
    // be relied on.
    editor = static_cast<QLineEdit*>(painter->editor.data());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("2.5"));
    QRect other = grid_->view->visualRect(grid_->cells->index(2, 1));
    QTest::mouseClick(grid_->view->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_SEL_CHANGE, 3, 2, 0}, {EVENT_CHANGE, 1, 1, 1}}));
    // The typed 2.5 passes through the cell's format "0.00" and shows as 2.50, and the value is a
    // number again.
    EXPECT_EQ(cell(MEMBER_TEXT, 1, 1), txt("2.50"));
    EXPECT_EQ(cell(MEMBER_VALUE, 1, 1), num(2.5));
    // A text cell typed into and left by Tab: the editor opened on the
    // cell's entry.
    ASSERT_TRUE(painter->editor);
    // No start of editing is asked for here. Arriving at the cell by the click has opened the
    // editor, as the default of "autoeditstart" lets it.
    QTest::keyClicks(painter->editor.data(), QStringLiteral("hi"));
    QTest::keyClick(painter->editor.data(), Qt::Key_Tab);
    // Tab goes one column to the right. As with the click, the move to (3,3) is reported before
    // the change in the cell that was left.
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_SEL_CHANGE, 3, 3, 0}, {EVENT_CHANGE, 3, 2, 1}}));
    EXPECT_EQ(cell(MEMBER_TEXT, 3, 2), txt("hi"));
    // Leaving a cell unchanged reports no change.
    ASSERT_TRUE(painter->editor);
    QTest::keyClick(painter->editor.data(), Qt::Key_Tab);
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_SEL_CHANGE, 3, 4, 0}}));
    // Editing switched off: keys open no editor.
    ASSERT_EQ(set(MEMBER_AUTOEDITSTART, 0), 0);
    EXPECT_EQ(numbers(MEMBER_AUTOEDITSTART), std::vector<double>{0});
    // The keys go to the view itself, since no editor is open to take them, and the text must not
    // reach the cell.
    QTest::keyClicks(grid_->view, QStringLiteral("x"));
    EXPECT_EQ(cell(MEMBER_TEXT, 3, 4), txt(""));
    EXPECT_EQ(events(), std::vector<Seen>{});
}

// Rows dragged to a new place take their cells; the event counts data
// rows as before the move.
TEST_F(GridTest, MovedRowsTakeTheirCells) {
    ASSERT_EQ(set(MEMBER_STYLE, 340 | 512), 0);
    ASSERT_EQ(set(MEMBER_TEXT, nest({ints({1, 2, 3}), V::Int(1), nest({chars("a"), chars("b"), chars("c")})})), 0);
    ASSERT_EQ(set(MEMBER_COLORBACK, ints({1, 1, 255})), 0);
    handle(EVENT_ROW_MOVED);
    // Stands in for dragging the row. The header counts from 0, so this takes row 1 to the place
    // of row 3, which the event reports as 1 and 3.
    grid_->leftHeader->moveSection(0, 2);
    EXPECT_EQ(events(), (std::vector<Seen>{{EVENT_ROW_MOVED, 1, 3, 0}}));
    EXPECT_EQ(column_texts(1), (QStringList{"b", "c", "a", ""}));
    EXPECT_EQ(cell(MEMBER_COLORBACK, 3, 1), num(255));
    // The header's own reordering has been taken back, and the cells were moved in the model
    // instead. Row numbers and places on the screen therefore still agree, which the members rely
    // on when they address a row.
    EXPECT_EQ(grid_->leftHeader->visualIndex(0), 0);
}

// Cells painted with their own colours; a selected cell with the
// highlight whatever its background; heading cells in the heading colour.
TEST_F(GridTest, CellsPaintTheirColours) {
    ASSERT_EQ(set(MEMBER_COLORBACK, nest({ints({2, 3}), ints({2, 3}), V::Int(255)})), 0);
    ASSERT_EQ(set(MEMBER_COLORHEAD, V::Int(65280)), 0);
    // Selects cell (3,3) alone, one of the four that have just been given a background, so the two
    // colours compete there.
    ASSERT_EQ(set(MEMBER_SELECTION, ints({3, 3, 1, 1})), 0);
    form_->control->show();
    QImage picture = grid_->control->grab().toImage();
    QPoint origin = grid_->view->viewport()->mapTo(grid_->view, QPoint(0, 0));
    auto pixel = [&](int row, int column) {
        QRect rect = grid_->view->visualRect(grid_->cells->index(row - 1, column - 1));
        // Takes a point three pixels inside the lower left corner, clear of the cell's edge. The
        // origin adds the room that the headings take beside and above the viewport.
        return picture.pixelColor(origin + rect.bottomLeft() + QPoint(3, -3));
    };
    // Colours keep red in the lowest byte, so 255 is pure red, and 65280, which is 255 times 256,
    // is the pure green of the heading.
    EXPECT_EQ(pixel(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(pixel(3, 3), grid_->view->palette().color(QPalette::Highlight));
    EXPECT_EQ(pixel(1, 1), grid_->view->palette().color(QPalette::Base));
    // Five pixels above the viewport lies the column heading.
    EXPECT_EQ(picture.pixelColor(origin.x() + 5, origin.y() - 5), QColor(0, 255, 0));
}

// A large block of numbers in one set and read back.
TEST_F(GridTest, ThousandByHundredNumbersInOneSet) {
    ASSERT_EQ(set(MEMBER_ROWS, 1000), 0);
    ASSERT_EQ(set(MEMBER_COLS, 100), 0);
    std::vector<double> values(100000);
    // Each value tells its place: the cell in row r and column c holds (r - 1) * 100 + (c - 1) +
    // 0.5, so (2,3) holds 102.5. Halves are exact in a double, so the values can be compared with
    // ==.
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) + 0.5;
    std::vector<int32_t> rows(1000), columns(100);
    for (int i = 0; i < 1000; ++i) rows[size_t(i)] = i + 1;
    for (int i = 0; i < 100; ++i) columns[size_t(i)] = i + 1;
    ASSERT_EQ(set(MEMBER_VALUE, nest({V::Ints(rows), V::Ints(columns), V::FloatMatrix(1000, 100, values)})), 0);
    EXPECT_EQ(cell(MEMBER_VALUE, 1, 1), num(0.5));
    EXPECT_EQ(cell(MEMBER_VALUE, 1000, 100), num(99999.5));
    EXPECT_EQ(cell(MEMBER_TEXT, 2, 3), txt("102.5"));
    std::vector<Cell> all = read(MEMBER_VALUE, V::Ints(rows), V::Ints(columns));
    // Stops the test before the fixed index below could reach past a short answer.
    ASSERT_EQ(all.size(), 100000u);
    // Item 54321 is row 544, column 22, a place in the middle that shows the block was not shifted
    // on the way.
    EXPECT_EQ(all[54321], num(54321.5));
    ASSERT_EQ(set(MEMBER_FIRSTVISIBLE, ints({1000, 100})), 0);
    // The view cannot scroll so far that the last row stands at the top, so the row read back is
    // less than the 1000 asked for. The check leaves room for however many rows fit.
    EXPECT_EQ(numbers(MEMBER_FIRSTVISIBLE)[0] > 900, true);
}

}  // namespace
