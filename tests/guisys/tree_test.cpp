// The tree control on real widgets under the offscreen platform: node
// lists in and out, numbering, relative depths, the insertion places,
// flags, the methods that find, show, expand, sort and hit-test nodes,
// label editing, image lists, and getinfo / setinfo.  The objects are made
// directly under a System object of their own on this (the GUI) thread;
// method results are read from its pending result, events from its queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_imagelist.h"
#include "frontend/guisys/qwi_tree.h"
#include "frontend/guisys/qwi_window.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::Bytes;
using kova_gui_test::ints;
using kova_gui_test::link_last_child;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

// Codes returned by SetProperty and the methods; 0 is success. As literals they make a changed
// code in the library show up as a failing case.
constexpr int DOMAIN = 12;
constexpr int RANK = 16;
constexpr int LENGTH = 20;
constexpr int NO_OBJECT = 88;

// Labels and option words are converted from Unicode to the APL character set before they are
// packed. The overload below reads its literal as UTF-8, so a label such as "a⍴" can be written
// directly.
Bytes text(const QString& t) { return CharRecord(AplOfUnicode(t)); }
Bytes text(const char* t) { return text(QString::fromUtf8(t)); }
Bytes number(int32_t n) { return IntegerRecord(n); }
Bytes nested(const std::vector<Bytes>& items) { return NestedRecord(items); }

// An integer matrix of the given rows.
Bytes integer_rows(const std::vector<std::vector<int32_t>>& rows) {
    // Packs a matrix by hand: five header words (0, byte length, type word, rows, columns), then
    // the cells row by row. Three rows of two take 20 + 24 = 44 bytes. The column count comes from
    // the first row, so all rows must have the same length.
    std::vector<int32_t> cells;
    for (const auto& r : rows) cells.insert(cells.end(), r.begin(), r.end());
    Bytes b(20 + 4 * cells.size(), 0);
    uint32_t header[5] = {0, uint32_t(b.size()), INT_MATRIX_WORD, uint32_t(rows.size()),
                          uint32_t(rows.empty() ? 0 : rows[0].size())};
    std::memcpy(b.data(), header, sizeof header);
    // With no cells the vector's data pointer may be null, which memcpy must not be given even for
    // zero bytes.
    if (!cells.empty()) std::memcpy(b.data() + 20, cells.data(), 4 * cells.size());
    return b;
}

// One row of a node list: number, depth, label and, when given, images
// and flags.
struct Row {
    int32_t number;
    int32_t depth;
    QString label;
    // Rows passed in may give fewer than four image numbers; rows read back from the tree have
    // four.
    std::vector<int32_t> images = {};
    QStringList flags = {};
};

// The column count decides what is sent, not the row's contents: images given to a 3-column list,
// or flags given to a 4-column one, are silently left out. Tests that rely on flags must pass 5.
std::vector<Bytes> row_items(const Row& r, int columns) {
    std::vector<Bytes> items{number(r.number), number(r.depth), text(r.label)};
    if (columns > 3) items.push_back(ints(r.images));
    if (columns > 4) {
        std::vector<Bytes> flags;
        for (const QString& f : r.flags) flags.push_back(text(f));
        items.push_back(nested(flags));
    }
    return items;
}

// Flattens the rows into one item list, row by row, and shapes it as rows by columns. No rows
// gives a matrix of 0 by `columns`, which is how the tests empty a tree.
Bytes node_list(const std::vector<Row>& rows, int columns = 3) {
    std::vector<Bytes> items;
    for (const Row& r : rows)
        for (Bytes& b : row_items(r, columns)) items.push_back(std::move(b));
    return NestedMatrixRecord(items, uint32_t(rows.size()), uint32_t(columns));
}

// Reading results.
uint32_t rank_of(const uint8_t* r) { return (word(Bytes(r, r + 12), 8) >> 16) / 4; }
uint8_t type_of(const uint8_t* r) { return r[8]; }
uint32_t at(const uint8_t* r, size_t offset) {
    uint32_t w = 0;
    std::memcpy(&w, r + offset, 4);
    return w;
}
// A nested record has a table of offsets after its header of 12 bytes plus 4 for each axis, and
// each offset counts from the start of that same record. In a matrix the table begins at byte 20,
// so the offset of item 3 is at byte 32. The index isn't checked.
const uint8_t* item(const uint8_t* r, uint32_t i) { return r + at(r, 12 + 4 * rank_of(r) + 4 * size_t(i)); }

// Reads integers from a scalar, vector, matrix or nested array alike. The count is the product of
// the axes, so a scalar, having none, gives 1, and any zero axis gives an empty result.
std::vector<int32_t> ints_of(const uint8_t* r) {
    uint32_t count = 1, rank = rank_of(r);
    for (uint32_t a = 0; a < rank; ++a) count *= at(r, 12 + 4 * a);
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t n = 0;
        // Type 15 is nested, and each item is a record of its own. In the matrix branch the
        // running index is split by the column count: with 4 columns, i = 6 is row 1, column 2. An
        // empty matrix never gets here, so the division can't be by zero.
        if (type_of(r) == 15) EXPECT_EQ(GetArraySingleInteger(item(r, i), &n), 0);
        else if (rank == 2) EXPECT_EQ(GetMatrixInteger(r, &n, i / at(r, 16), i % at(r, 16)), 0);
        else EXPECT_EQ(GetArrayInteger(r, &n, i), 0);
        out.push_back(n);
    }
    return out;
}

QString string_of(const uint8_t* r) {
    EXPECT_EQ(type_of(r), 11);
    // A scalar holds one character and has no length word. The characters follow the axes, at byte
    // 12 for a scalar and byte 16 for a vector.
    uint32_t n = rank_of(r) == 0 ? 1 : at(r, 12);
    return UnicodeOfApl(std::string_view(reinterpret_cast<const char*>(r + 12 + 4 * rank_of(r)), n));
}

QStringList strings_of(const uint8_t* r) {
    QStringList out;
    // The first axis is taken as the count, so the record must be a nested vector, not a scalar.
    for (uint32_t i = 0; i < at(r, 12); ++i) out.append(string_of(item(r, i)));
    return out;
}

// The rows of a 5-column node list.
std::vector<Row> rows_of(const Bytes& r) {
    EXPECT_EQ(rank_of(r.data()), 2u);
    EXPECT_EQ(at(r.data(), 16), 5u);
    std::vector<Row> rows;
    for (uint32_t i = 0; i < at(r.data(), 12); ++i) {
        // Items lie row by row, so column c of row i is item 5 * i + c, in the order number,
        // depth, label, images, flags. The shape checks above don't stop the function, so a list
        // of another width would be read out of step.
        Row row{ints_of(item(r.data(), 5 * i))[0], ints_of(item(r.data(), 5 * i + 1))[0],
                string_of(item(r.data(), 5 * i + 2)), ints_of(item(r.data(), 5 * i + 3)),
                strings_of(item(r.data(), 5 * i + 4))};
        rows.push_back(row);
    }
    return rows;
}

std::vector<int32_t> numbers_in(const std::vector<Row>& rows) {
    std::vector<int32_t> out;
    for (const Row& r : rows) out.push_back(r.number);
    return out;
}
std::vector<int32_t> depths_in(const std::vector<Row>& rows) {
    std::vector<int32_t> out;
    for (const Row& r : rows) out.push_back(r.depth);
    return out;
}

// Holds one form with one tree on it. Tests go through SetProperty and GetProperty as APL code
// would and look into the view or the node model only for what the members don't tell. A method is
// a SetProperty whose answer waits in system_, so `call` is used for methods, `get` for properties
// and `events` for what was raised.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        form_ = make<QwiWindow>("F", &system_);
        // With the scale in pixels, the position below and the hit-test points are plain pixel
        // counts.
        ASSERT_EQ(form_->SetProperty(MEMBER_SCALE, number(5).data()), 0);
        tree_ = make<QwiTreeView>("T", form_);
        // The order is top, left, height, width: the tree is 300 high and 200 wide. Hit testing
        // needs the five rows of `fill` to leave space below them.
        ASSERT_EQ(tree_->SetProperty(MEMBER_WHERE, ints({0, 0, 300, 200}).data()), 0);
    }
    void TearDown() override {
        // Deferred deletes are delivered by hand because no event loop runs between tests; without
        // this, widgets of one test could live on into the next.
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates the object under its parent and links it as the last child with the next tie. The
    // pointer is only borrowed by the test, as system_.Destroy() ends the whole family.
    template <typename T>
    T* make(const std::string& name, QwiObj* parent) {
        auto* object = new T(nullptr, AplOfUnicode(QString::fromStdString(name)), parent);
        link_last_child(parent, object, next_tie_++);
        return object;
    }
    // Reads a tree member and cuts the area to the record's length, held in the word at byte 4.
    // The default 65536 bytes do for small trees; a large one must pass more room.
    Bytes get(int member, uint32_t room = 1 << 16) {
        Bytes area(room);
        EXPECT_EQ(tree_->GetProperty(member, area.data(), room), 0) << member;
        return Bytes(area.begin(), area.begin() + word(area, 4));
    }
    std::vector<Row> list() { return rows_of(get(MEMBER_LIST)); }
    // A method's code and the result it left.
    int call(int member, const Bytes& argument, Bytes* result = nullptr) {
        // Cleared first, so that a result left by an earlier call can't be taken for this one's. A
        // call that leaves none empties `result`.
        system_.hasPendingResult = false;
        int rc = tree_->SetProperty(member, argument.data());
        if (result) *result = system_.hasPendingResult ? system_.pendingResult : Bytes();
        return rc;
    }
    int32_t find(const char* relation, int32_t node = 0) {
        Bytes r;
        // Node 0 sends the relation alone, any other number sends a pair. The answer 0 means that
        // there is no such node, while -1 means that no result came back at all, so the two can be
        // told apart.
        Bytes argument = node ? nested({text(relation), number(node)}) : text(relation);
        EXPECT_EQ(call(MEMBER_FINDNODE, argument, &r), 0) << relation;
        return r.empty() ? -1 : ints_of(r.data())[0];
    }
    // Returns the event ids, oldest first, and empties the queue, walking the ring from its head
    // with wrap-around. The object ties are dropped, so only one object's events should be hooked.
    std::vector<int> events() {
        std::vector<int> ids;
        for (int i = 0; i < system_.eventCount; ++i)
            ids.push_back(system_.events[size_t((system_.eventHead + i) % EVENT_QUEUE_SIZE)].eventId);
        system_.ClearEventQueue();
        return ids;
    }
    // A small tree: 1 A (2 A1 (3 A1a), 4 A2), 5 B.
    void fill() {
        // Tests rely on this shape: rows 0 to 4 of `list()` are nodes 1 to 5, and the top-level
        // model rows 0 and 1 are nodes 1 and 5. All branches start collapsed. A failed ASSERT here
        // leaves only the helper, not the test.
        ASSERT_EQ(
            tree_->SetProperty(MEMBER_LIST,
                               node_list({{1, 1, "A"}, {2, 2, "A1"}, {3, 3, "A1a"}, {4, 2, "A2"}, {5, 1, "B"}}).data()),
            0);
    }

    // Declared before the pointers because it is the root of all the objects they point at; the
    // pointers own nothing.
    QwiSystem system_{nullptr};
    QwiWindow* form_ = nullptr;
    QwiTreeView* tree_ = nullptr;
    int next_tie_ = 10;
};

// The class reports its own members, methods and event beside those of
// every windowed control.
TEST_F(TreeTest, DescribesItsMembers) {
    // The flags are indexed by member id. The one negative check at the end guards against a
    // description that simply sets everything.
    PropertyFlags flags;
    tree_->Describe(flags);
    for (int id : {MEMBER_VALUE,          MEMBER_LIST,
                   MEMBER_BORDER,         MEMBER_STYLE,
                   MEMBER_COLOUR,         MEMBER_FONT,
                   MEMBER_COUNT_PROPERTY, MEMBER_INDENT,
                   MEMBER_SEARCHSTRING,   MEMBER_LABELEDITHWND,
                   MEMBER_HIGHLIGHTBOLD,  MEMBER_HIGHLIGHTCUT,
                   MEMBER_HIGHLIGHTDROP,  MEMBER_HIGHLIGHTSELECT,
                   MEMBER_IMAGELIST,      MEMBER_IMAGELISTUSER,
                   MEMBER_FINDNODE,       MEMBER_SHOWNODE,
                   MEMBER_EXPAND,         MEMBER_SORTCHILDREN,
                   MEMBER_GETINFO,        MEMBER_SETINFO,
                   MEMBER_DELETENODES,    MEMBER_ENSUREVISIBLE,
                   MEMBER_INSERTNODES,    MEMBER_HITTEST,
                   MEMBER_BEGINLABELEDIT, MEMBER_CANCELLABELEDIT,
                   MEMBER_HANDLE,         MEMBER_FOCUS})
        EXPECT_TRUE(flags.members[size_t(id)]) << id;
    EXPECT_TRUE(flags.events[EVENT_SEL_CHANGE]);
    EXPECT_FALSE(flags.members[MEMBER_VALUES]) << "no grid or chart member";
}

// An empty tree: a 0 by 5 list, counts 0 0, no selection, no root node,
// and a relation from a node that is not there refused.
TEST_F(TreeTest, EmptyTree) {
    Bytes r = get(MEMBER_LIST);
    EXPECT_EQ(type_of(r.data()), 15);
    // An empty tree still answers with a matrix of five columns, so code that indexes columns
    // needs no special case.
    EXPECT_EQ(rank_of(r.data()), 2u);
    EXPECT_EQ(at(r.data(), 12), 0u);
    EXPECT_EQ(at(r.data(), 16), 5u);
    EXPECT_EQ(ints_of(get(MEMBER_COUNT_PROPERTY).data()), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{0});
    // Asking for the root of an empty tree is a valid question with the answer 0; naming a node
    // that doesn't exist is an error.
    EXPECT_EQ(find("root"), 0);
    EXPECT_EQ(call(MEMBER_FINDNODE, nested({text("child"), number(1)})), DOMAIN);
    // An empty list of any type empties the tree.
    fill();
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, NestedMatrixRecord({}, 0, 5).data()), 0);
    EXPECT_TRUE(list().empty());
}

// Number 0 takes the highest number so far plus one, which is never
// lowered, not even by emptying the tree.
TEST_F(TreeTest, NodeNumbersContinueAboveTheHighest) {
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list({{0, 1, "a"}, {0, 1, "b"}, {0, 2, "c"}}).data()), 0);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list({}).data()), 0);
    // The highest number so far is 3, so the first 0 becomes 4. The explicit 40 raises the mark,
    // and the next 0 becomes 41.
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list({{0, 1, "a"}, {40, 1, "b"}, {0, 1, "c"}}).data()), 0);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{4, 40, 41}));
    EXPECT_EQ(tree_->highestNodeNumber, 41);
}

// A branch as deep as it is long is built, read and freed without a
// call per level.
TEST_F(TreeTest, DeepBranch) {
    // Deep enough that a function calling itself once for each level would be likely to run out of
    // stack.
    constexpr int32_t DEPTH = 50000;
    std::vector<Row> rows;
    for (int32_t d = 1; d <= DEPTH; ++d) rows.push_back({0, d, "n"});
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list(rows).data()), 0);
    Bytes r;
    // Depth -1 asks for every level below node 1. The new tree numbers its nodes from 1, so node 1
    // is the top of the branch.
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("label"), number(1), number(-1)}), &r), 0);
    EXPECT_EQ(at(r.data(), 12), uint32_t(DEPTH));
    // The default room is far too small here: 50000 rows of 5 items need 1,000,000 bytes for the
    // offsets alone.
    std::vector<Row> read = rows_of(get(MEMBER_LIST, 1 << 24));
    ASSERT_EQ(read.size(), size_t(DEPTH));
    EXPECT_EQ(read.back().depth, DEPTH);
    ASSERT_EQ(call(MEMBER_DELETENODES, number(1)), 0);
    EXPECT_TRUE(list().empty());
}

// Depths are relative to the first row; a row shallower than the first
// goes to the top level.
TEST_F(TreeTest, DepthsAreRelative) {
    struct Case {
        std::vector<int32_t> given;
        std::vector<int32_t> read;
    };
    // In {3, 7, 4} the first row sets the top level. 7 can go only one level below the row before
    // it, so it reads 2. 4 is still deeper than 3, so it too goes under the first row and reads 2.
    // In {2, 1, 2} the 1 is shallower than the first row and lands at the top, and the last row
    // becomes its child.
    const Case cases[] = {
        {{5, 6, 5}, {1, 2, 1}},
        {{1, 2, 3, 2, 1}, {1, 2, 3, 2, 1}},
        {{3, 7, 4}, {1, 2, 2}},
        {{2, 1, 2}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (int32_t d : c.given) rows.push_back({0, d, "n"});
        // Setting the list replaces the tree, so no case sees the nodes of the one before.
        ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list(rows).data()), 0);
        EXPECT_EQ(depths_in(list()), c.read);
    }
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST,
                                 node_list({{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}, {4, 2, "d"}, {5, 1, "e"}}).data()),
              0);
    // In this tree b and d are children of a, and c is under b. The parent of 4 must be 1 although
    // node 3, one level deeper, was the row just before it.
    EXPECT_EQ(find("parent", 3), 2);
    EXPECT_EQ(find("parent", 4), 1);
    EXPECT_EQ(find("next", 1), 5);
}

// Rows come back with images 1 1 0 0 by default and the flags set; bad
// rows are refused with the rows before them kept.
TEST_F(TreeTest, NodeListColumnsAndRefusals) {
    // Covers input that is completed or adjusted: one image number is filled up to four with the
    // defaults, flag names are matched in any case and read back in lower case, and an empty flag
    // name is passed over.
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list({{7, 1, "a⍴", {3}, {"HighlightBold", "forceparent"}},
                                                         {8, 2, "b", {2, 3, 1, 4}, {"", "highlightcut"}},
                                                         {9, 1, "c", {INT32_MIN, 0, -1, INT32_MAX}}},
                                                        5)
                                                  .data()),
              0);
    std::vector<Row> rows = list();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "a⍴");
    EXPECT_EQ(rows[0].images, (std::vector<int32_t>{3, 1, 0, 0}));
    // "haschildren" was not given; it appears because node 8 lies under node 7.
    EXPECT_EQ(rows[0].flags, (QStringList{"highlightbold", "haschildren", "forceparent"}));
    EXPECT_EQ(rows[1].images, (std::vector<int32_t>{2, 3, 1, 4}));
    EXPECT_EQ(rows[1].flags, QStringList{"highlightcut"});
    EXPECT_EQ(rows[2].images, (std::vector<int32_t>{0, 0, 0, INT32_MAX})) << "numbers below 1 are no image";
    // One row as a vector.
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, nested({number(0), number(1), text("solo")}).data()), 0);
    EXPECT_EQ(list().size(), 1u);
    struct Case {
        Bytes value;
        int code;
        size_t kept;
    };
    // `kept` tells how far a refused list got. A value of the wrong type or with too few columns
    // is refused before the tree is touched, so one node remains. A bad second row leaves the
    // first in place. The last case fails in its very first row, after the old nodes are gone, and
    // leaves none.
    const Case cases[] = {
        {text("abc"), DOMAIN, 1},
        {NestedMatrixRecord({number(1), number(1)}, 1, 2), DOMAIN, 1},
        {node_list({{1, 1, "a"}, {2, 1, QString(1024, 'x')}}), LENGTH, 1},
        {node_list({{1, 1, "a"}, {2, 1, "b", {1, 2, 3, 4, 5}}}, 4), LENGTH, 1},
        {node_list({{1, 1, "a"}, {2, 1, "b", {}, {"highlightbold", "nonsense"}}}, 5), DOMAIN, 1},
        {NestedMatrixRecord({number(1), text("x"), text("a")}, 1, 3), DOMAIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree_->SetProperty(MEMBER_LIST, c.value.data()), c.code);
        EXPECT_EQ(list().size(), c.kept);
    }
}

// insertnodes: "first" keeps the given order before the old children,
// "sort" places each top row before the first label not smaller (bytes,
// capitals first), a node number places after it; a position that names
// no node inserts nothing.
TEST_F(TreeTest, InsertNodesPlaces) {
    auto labels = [&] {
        QStringList out;
        for (const Row& r : list()) out.append(r.label);
        return out;
    };
    // "m" and "t" under P are the old children that the insertions below are placed around.
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST, node_list({{1, 1, "P"}, {2, 2, "m"}, {3, 2, "t"}}).data()), 0);
    struct Case {
        Bytes argument;
        int code;
        QStringList labels;
    };
    // An argument is parent, place and rows, and the cases build on one another. Depths 4, 5, 4
    // are relative, so x1 goes under x. For the sort, the children stand as x, y, m, t: n goes
    // before x, the first not smaller, although the smaller m comes later; Z then goes before n,
    // as capitals come first.
    const Case cases[] = {
        {nested({number(1), text("first"), node_list({{0, 4, "x"}, {0, 5, "x1"}, {0, 4, "y"}})}), 0,
         {"P", "x", "x1", "y", "m", "t"}},
        // Each top row before the first child not smaller, as they stand.
        {nested({number(1), text("SORT"), node_list({{0, 1, "n"}, {0, 1, "Z"}})}), 0,
         {"P", "Z", "n", "x", "x1", "y", "m", "t"}},
        {nested({number(1), number(2), node_list({{0, 1, "after m"}})}), 0,
         {"P", "Z", "n", "x", "x1", "y", "m", "after m", "t"}},
        {nested({text("root"), text("last"), node_list({{0, 1, "Q"}})}), 0,
         {"P", "Z", "n", "x", "x1", "y", "m", "after m", "t", "Q"}},
    };
    // Refusals are compared with the labels after the last good insertion, so cases added to the
    // table above carry over by themselves.
    const QStringList kept = cases[std::size(cases) - 1].labels;
    // The refused arguments are a place and a parent that name no node, unknown words for each of
    // the two, and an argument without rows.
    const Case refused[] = {
        {nested({number(1), number(99), node_list({{0, 1, "lost"}})}), DOMAIN, kept},
        {nested({number(98), text("last"), node_list({{0, 1, "lost"}})}), DOMAIN, kept},
        {nested({text("top"), text("last"), node_list({{0, 1, "lost"}})}), DOMAIN, kept},
        {nested({number(1), text("middle"), node_list({{0, 1, "lost"}})}), DOMAIN, kept},
        {nested({number(1), text("last")}), DOMAIN, kept},
    };
    // The good cases must run first, because the refused ones expect the tree those leave behind.
    for (const auto& table : {std::span<const Case>(cases), std::span<const Case>(refused)})
        for (const Case& c : table) {
            EXPECT_EQ(call(MEMBER_INSERTNODES, c.argument), c.code);
            EXPECT_EQ(labels(), c.labels);
        }
    EXPECT_EQ(depths_in(list()), (std::vector<int32_t>{1, 2, 2, 2, 3, 2, 2, 2, 2, 1})) << "x1 under x";
}

// Two nodes with one number: every lookup takes the first in display
// order.
TEST_F(TreeTest, DuplicateNumbersActOnTheFirst) {
    ASSERT_EQ(
        tree_->SetProperty(MEMBER_LIST, node_list({{1, 1, "a"}, {7, 2, "first seven"}, {7, 1, "second seven"}}).data()),
        0);
    // The answer tells which node was found: the first 7 lies under node 1, while the second is at
    // the top level and would give 0.
    EXPECT_EQ(find("parent", 7), 1);
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("highlightbold"), number(7), number(1)})), 0);
    EXPECT_EQ(list()[1].flags, QStringList{"highlightbold"});
    EXPECT_TRUE(list()[2].flags.isEmpty());
}

TEST_F(TreeTest, FindNodeRelations) {
    fill();
    struct Case {
        const char* relation;
        int32_t node;
        int32_t found;
    };
    // A node of 0 sends the relation without a node, and a found value of 0 means there is none.
    // Node 1 is collapsed, so the next visible node after it is 5, and the one before 5 is 1.
    // Relation names are accepted in any case.
    const Case cases[] = {
        {"root", 0, 1},   {"parent", 2, 1}, {"parent", 1, 0}, {"child", 1, 2},      {"child", 3, 0},
        {"next", 2, 4},   {"next", 4, 0},   {"prev", 4, 2},   {"prev", 1, 0},       {"select", 0, 0},
        {"drop", 0, 0},   {"NEXTVISIBLE", 1, 5},             {"prevvisible", 5, 1}, {"firstvisible", 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(find(c.relation, c.node), c.found) << c.relation << " " << c.node;
    Bytes r;
    ASSERT_EQ(call(MEMBER_FINDNODE, nested({text("children"), number(1)}), &r), 0);
    EXPECT_EQ(ints_of(r.data()), (std::vector<int32_t>{2, 4}));
    // A leaf gives an empty vector for "children", not a refusal and not 0.
    ASSERT_EQ(call(MEMBER_FINDNODE, nested({text("children"), number(5)}), &r), 0);
    EXPECT_TRUE(ints_of(r.data()).empty());
    EXPECT_EQ(call(MEMBER_FINDNODE, text("sideways")), DOMAIN);
    EXPECT_EQ(call(MEMBER_FINDNODE, nested({text("child"), number(9)})), DOMAIN);
    EXPECT_EQ(call(MEMBER_FINDNODE, number(1)), DOMAIN);
    // Once expanded, the children are visible in display order.
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("expand"), number(1)})), 0);
    EXPECT_EQ(find("nextvisible", 1), 2);
    EXPECT_EQ(find("nextvisible", 2), 4) << "2 is still collapsed";
}

// shownode selects (raising onSelChange), marks the drop target and
// clears them with "none"; value selects too.
TEST_F(TreeTest, ShowNodeAndValue) {
    fill();
    // The handler is set and the event hooked, as the queue is compared exactly below: one
    // selection must raise one event.
    ASSERT_EQ(tree_->SetEventHandler(EVENT_SEL_CHANGE, text("X").data()), 0);
    tree_->HookEvent(EVENT_SEL_CHANGE);
    ASSERT_EQ(call(MEMBER_SHOWNODE, nested({text("select"), number(3)})), 0);
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{3});
    EXPECT_EQ(find("select"), 3);
    EXPECT_EQ(events(), std::vector<int>{EVENT_SEL_CHANGE});
    EXPECT_NE(list()[2].flags.indexOf("highlightselect"), -1);
    // Node 3 lies two levels down, so selecting it also expanded nodes 1 and 2.
    EXPECT_EQ(find("nextvisible", 2), 3) << "its branch was opened to show it";
    ASSERT_EQ(tree_->SetProperty(MEMBER_VALUE, number(5).data()), 0);
    EXPECT_EQ(find("select"), 5);
    EXPECT_EQ(events(), std::vector<int>{EVENT_SEL_CHANGE});
    ASSERT_EQ(call(MEMBER_SHOWNODE, nested({text("drop"), number(4)})), 0);
    EXPECT_EQ(find("drop"), 4);
    EXPECT_EQ(ints_of(get(MEMBER_HIGHLIGHTDROP).data()), std::vector<int32_t>{4});
    ASSERT_EQ(call(MEMBER_SHOWNODE, nested({text("drop"), text("None")})), 0);
    EXPECT_EQ(find("drop"), 0);
    ASSERT_EQ(call(MEMBER_SHOWNODE, nested({text("select"), text("none")})), 0);
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{0});
    // This covers everything since the last read: marking and clearing the drop target raised
    // nothing, and only clearing the selection did.
    EXPECT_EQ(events(), std::vector<int>{EVENT_SEL_CHANGE});
    // An unknown number given to the value member succeeds and leaves nothing selected, whereas
    // shownode refuses one with DOMAIN.
    ASSERT_EQ(tree_->SetProperty(MEMBER_VALUE, number(42).data()), 0);
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{0});
    const Bytes refused[] = {
        nested({text("firstvisible"), text("none")}), nested({text("select"), text("nothing")}),
        nested({text("select"), number(9)}),          nested({text("hover"), number(1)}),
        text("select"),
    };
    for (const Bytes& b : refused) EXPECT_EQ(call(MEMBER_SHOWNODE, b), DOMAIN);
    EXPECT_EQ(tree_->SetProperty(MEMBER_VALUE, text("x").data()), DOMAIN);
}

// expand: "toggle" twice leaves the node as it was; the branch options
// reach every level; "collapsereset" gives a leaf a button but no child.
TEST_F(TreeTest, ExpandOptions) {
    fill();
    // Reads the node's own expanded bit. The checks on the view beside it make sure that the bit
    // and the widget agree.
    auto expanded = [&](int32_t n) {
        Bytes r;
        EXPECT_EQ(call(MEMBER_GETINFO, nested({text("expanded"), number(n)}), &r), 0);
        return ints_of(r.data())[0];
    };
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("toggle"), number(1)})), 0);
    EXPECT_EQ(expanded(1), 1);
    EXPECT_TRUE(tree_->view->isExpanded(tree_->nodes->index(0, 0)));
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("TOGGLE"), number(1)})), 0);
    EXPECT_EQ(expanded(1), 0);
    EXPECT_FALSE(tree_->view->isExpanded(tree_->nodes->index(0, 0)));
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("expandbranch"), number(1)})), 0);
    // Nodes 1 and 2 are the only ones in the branch with children, so a sum of 2 means that both
    // are open and 0 that both are closed.
    EXPECT_EQ(expanded(1) + expanded(2), 2);
    EXPECT_EQ(find("nextvisible", 2), 3);
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("collapsebranch"), number(1)})), 0);
    EXPECT_EQ(expanded(1) + expanded(2), 0);
    // Collapsing takes away "expanded" but leaves "expandedonce".
    EXPECT_NE(list()[0].flags.indexOf("expandedonce"), -1);
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("collapsereset"), number(5)})), 0);
    // The model claims children for node 5 so that the view draws a button, while the child
    // relation still answers 0.
    EXPECT_TRUE(tree_->nodes->hasChildren(tree_->nodes->index(1, 0)));
    EXPECT_EQ(find("child", 5), 0);
    EXPECT_EQ(call(MEMBER_EXPAND, nested({text("open"), number(1)})), DOMAIN);
    EXPECT_EQ(call(MEMBER_EXPAND, nested({text("expand"), number(77)})), DOMAIN);
    EXPECT_EQ(call(MEMBER_EXPAND, text("expand")), DOMAIN);
}

// The user's expansion sets the node's bits as APL code's does.
TEST_F(TreeTest, UserExpansionIsRead) {
    fill();
    form_->Open();
    // Works on the view directly, past the tree's members, so the node's bits can change only if
    // the tree follows the view.
    tree_->view->expand(tree_->nodes->index(0, 0));
    EXPECT_EQ(list()[0].flags, (QStringList{"expanded", "expandedonce", "haschildren"}));
    tree_->view->collapse(tree_->nodes->index(0, 0));
    EXPECT_EQ(list()[0].flags, (QStringList{"expandedonce", "haschildren"}));
}

// Starts with b, A, c at the top level and z, Y under b. Each step sorts the result of the step
// before, so the expected orders build up.
TEST_F(TreeTest, SortChildren) {
    ASSERT_EQ(tree_->SetProperty(MEMBER_LIST,
                                 node_list({{1, 1, "b"}, {2, 2, "z"}, {3, 2, "Y"}, {4, 1, "A"}, {5, 1, "c"}}).data()),
              0);
    ASSERT_EQ(call(MEMBER_EXPAND, nested({text("expand"), number(1)})), 0);
    // No onSort handler is set, so all pairs compare equal and the given order must survive, which
    // calls for a stable sort.
    ASSERT_EQ(call(MEMBER_SORTCHILDREN, nested({text("root"), text("onSort")})), 0);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{1, 2, 3, 4, 5})) << "every pair equal";
    // A, b, c is 4, 1, 5, and node 1 carries its children 2 and 3 along unsorted. Only "recurse"
    // puts Y, node 3, before z, node 2.
    ASSERT_EQ(call(MEMBER_SORTCHILDREN, text("Root")), 0);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{4, 1, 2, 3, 5})) << "children not sorted";
    ASSERT_EQ(call(MEMBER_SORTCHILDREN, nested({text("root"), text("recurse")})), 0);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{4, 1, 3, 2, 5}));
    // Node 1 has moved from the first row to the second, so its index is looked up by number and
    // not by its old position.
    EXPECT_TRUE(tree_->view->isExpanded(tree_->nodes->IndexOf(tree_->FindNodeByNumber(1))))
        << "the view keeps the node's expansion";
    EXPECT_EQ(call(MEMBER_SORTCHILDREN, number(9)), DOMAIN);
    EXPECT_EQ(call(MEMBER_SORTCHILDREN, nested({number(1), text("backwards")})), DOMAIN);
}

// deletenodes: each number with its branch; numbers without a node are
// passed over; a bad element stops with the nodes before it gone.
TEST_F(TreeTest, DeleteNodes) {
    fill();
    ASSERT_EQ(tree_->SetProperty(MEMBER_VALUE, number(3).data()), 0);
    // Node 2 takes node 3 with it, and the unknown 99 doesn't turn the call into a failure.
    ASSERT_EQ(call(MEMBER_DELETENODES, ints({2, 99})), 0);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{1, 4, 5}));
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{0}) << "the selected node went with its branch";
    EXPECT_EQ(call(MEMBER_DELETENODES, nested({number(4), text("x")})), DOMAIN) << "a mixed vector is not read";
    // Unlike the mixed vector before it, this one is worked through in order: 5 is deleted, then
    // 1.5 stops the call. The check below finds 5 gone, while node 4 survived both calls.
    EXPECT_EQ(call(MEMBER_DELETENODES, FloatVectorRecord({5, 1.5})), DOMAIN);
    EXPECT_EQ(numbers_in(list()), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(call(MEMBER_DELETENODES, text("a")), DOMAIN);
}

// Highlight lists: set on exactly the given nodes, skipping unknown ones.
TEST_F(TreeTest, HighlightLists) {
    fill();
    // Setting the member replaces the whole set and doesn't add to it: after 3 is set alone, nodes
    // 2 and 5 are no longer bold. An empty vector clears every node.
    ASSERT_EQ(tree_->SetProperty(MEMBER_HIGHLIGHTBOLD, ints({5, 2, 77}).data()), 0);
    EXPECT_EQ(ints_of(get(MEMBER_HIGHLIGHTBOLD).data()), (std::vector<int32_t>{2, 5})) << "display order";
    ASSERT_EQ(tree_->SetProperty(MEMBER_HIGHLIGHTBOLD, number(3).data()), 0);
    EXPECT_EQ(ints_of(get(MEMBER_HIGHLIGHTBOLD).data()), std::vector<int32_t>{3});
    EXPECT_TRUE(ints_of(get(MEMBER_HIGHLIGHTCUT).data()).empty());
    EXPECT_EQ(tree_->SetProperty(MEMBER_HIGHLIGHTCUT, text("x").data()), DOMAIN);
    EXPECT_EQ(tree_->SetProperty(MEMBER_HIGHLIGHTCUT, FloatVectorRecord({1.5}).data()), DOMAIN);
    EXPECT_EQ(ints_of(get(MEMBER_HIGHLIGHTBOLD).data()), std::vector<int32_t>{3});
    ASSERT_EQ(tree_->SetProperty(MEMBER_HIGHLIGHTBOLD, ints({}).data()), 0);
    EXPECT_TRUE(ints_of(get(MEMBER_HIGHLIGHTBOLD).data()).empty());
}

// hittest: outside the client area by side, below the last node
// "nowhere", on a node's label, indent and button.
TEST_F(TreeTest, HitTest) {
    fill();
    // With style 4 the buttons are shown. Adding 1 further down takes them away, and the same
    // point then answers "indent".
    ASSERT_EQ(tree_->SetProperty(MEMBER_STYLE, number(4).data()), 0);
    form_->Open();
    // The argument is y then x, and the answer is a pair of node number and place name.
    auto hit = [&](double y, double x) {
        Bytes r;
        EXPECT_EQ(call(MEMBER_HITTEST, FloatVectorRecord({y, x}), &r), 0);
        return std::make_pair(ints_of(item(r.data(), 0))[0], string_of(item(r.data(), 1)));
    };
    QModelIndex first = tree_->nodes->index(0, 0);
    // Item views put off their layout, so it is forced here; rectangles read before it could be
    // empty or out of date.
    tree_->view->LayOutNow();
    QRect label = tree_->view->LabelRect(first);
    QRect item_rect = tree_->view->visualRect(first);
    QWidget* client = tree_->view->viewport();
    int cy = label.center().y();
    struct Case {
        double y, x;
        int32_t node;
        const char* where;
    };
    // Points run from 0 to width - 1, so x equal to the width is already outside. 1e12 doesn't fit
    // in an int and must still be told apart as below and right. The node is 0 wherever no row is
    // hit, but it is 1 to the right of the label, because that point still lies in the row. The
    // button is looked for half an indent left of the item.
    const Case cases[] = {
        {-5, -5, 0, "aboveleft"},
        {-5, 10, 0, "above"},
        {-5, double(client->width() + 5), 0, "aboveright"},
        {double(client->height() + 5), -1, 0, "belowleft"},
        {10, -3, 0, "toleft"},
        {1e12, 1e12, 0, "belowright"},
        {10, double(client->width()), 0, "toright"},
        {double(client->height() - 2), 10, 0, "nowhere"},
        {double(cy), double(label.center().x()), 1, "label"},
        {double(cy), double(label.right() + 20), 1, "noderight"},
        {double(cy), double(item_rect.left() - tree_->view->indentation() / 2), 1, "button"},
    };
    for (const Case& c : cases) {
        auto [node, where] = hit(c.y, c.x);
        EXPECT_EQ(node, c.node) << c.where;
        EXPECT_EQ(where, QString::fromLatin1(c.where));
    }
    ASSERT_EQ(tree_->SetProperty(MEMBER_STYLE, number(5).data()), 0);
    tree_->view->LayOutNow();
    EXPECT_EQ(hit(cy, item_rect.left() - tree_->view->indentation() / 2).second, "indent") << "no buttons";
    EXPECT_EQ(call(MEMBER_HITTEST, FloatVectorRecord({1})), LENGTH);
    EXPECT_EQ(call(MEMBER_HITTEST, text("ab")), DOMAIN);
}

// Style, border and indent read back as set; the typed search text
// selects the node it finds.
TEST_F(TreeTest, StyleBorderIndentAndSearch) {
    fill();
    // 31 stands last because the check after the loop reads the view in that state.
    for (int32_t style : {0, 1, 2, 4, 8, 16, 31}) {
        ASSERT_EQ(tree_->SetProperty(MEMBER_STYLE, number(style).data()), 0);
        EXPECT_EQ(ints_of(get(MEMBER_STYLE).data()), std::vector<int32_t>{style});
    }
    EXPECT_TRUE(tree_->view->rootIsDecorated() && !tree_->view->showButtons) << "31: no buttons, lines at root";
    EXPECT_EQ(tree_->SetProperty(MEMBER_STYLE, text("x").data()), DOMAIN);
    EXPECT_EQ(ints_of(get(MEMBER_BORDER).data()), std::vector<int32_t>{1});
    ASSERT_EQ(tree_->SetProperty(MEMBER_BORDER, number(0).data()), 0);
    EXPECT_EQ(ints_of(get(MEMBER_BORDER).data()), std::vector<int32_t>{0});
    EXPECT_EQ(tree_->SetProperty(MEMBER_BORDER, number(2).data()), DOMAIN);
    ASSERT_EQ(tree_->SetProperty(MEMBER_INDENT, FloatVectorRecord({31.7}).data()), 0);
    EXPECT_EQ(tree_->view->indentation(), 31) << "pixels, truncated";
    EXPECT_EQ(tree_->SetProperty(MEMBER_INDENT, text("x").data()), DOMAIN);
    EXPECT_EQ(tree_->SetProperty(MEMBER_INDENT, ints({1, 2}).data()), LENGTH);
    form_->Open();
    // Typed search text is dropped after this interval, so it is raised to ten minutes to keep a
    // slow run from losing it. The setting belongs to the whole application and is put back at the
    // end.
    int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(600000);
    // The label is "B" on node 5. The key reaches the view only because the form has been opened.
    QTest::keyClick(tree_->view, Qt::Key_B);
    EXPECT_EQ(string_of(get(MEMBER_SEARCHSTRING).data()), "b") << "as typed; the search ignores case";
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{5});
    QApplication::setKeyboardInputInterval(interval);
}

// Labels are edited only with style 16; the editor's text is kept by
// cancellabeledit 0 and dropped by 1.
TEST_F(TreeTest, LabelEditing) {
    fill();
    form_->Open();
    ASSERT_EQ(tree_->SetProperty(MEMBER_VALUE, number(1).data()), 0);
    // Without style 16 both methods are refused, even for a node that exists.
    EXPECT_EQ(call(MEMBER_BEGINLABELEDIT, number(1)), DOMAIN);
    EXPECT_EQ(call(MEMBER_CANCELLABELEDIT, number(0)), DOMAIN);
    ASSERT_EQ(tree_->SetProperty(MEMBER_STYLE, number(16).data()), 0);
    EXPECT_EQ(ints_of(get(MEMBER_STYLE).data()), std::vector<int32_t>{16});
    EXPECT_EQ(call(MEMBER_BEGINLABELEDIT, number(9)), DOMAIN);
    for (int discard : {1, 0}) {
        ASSERT_EQ(call(MEMBER_BEGINLABELEDIT, number(1)), 0);
        EXPECT_NE(ints_of(get(MEMBER_LABELEDITHWND).data())[0], 0) << "the editor's window";
        // Setting the editor's text stands in for typing. The editor is fetched anew in each
        // round, because ending an edit also ends its window, which then reads as 0.
        auto* editor = qobject_cast<QLineEdit*>(tree_->view->Editor());
        ASSERT_NE(editor, nullptr);
        editor->setText(discard ? "dropped" : "kept");
        ASSERT_EQ(call(MEMBER_CANCELLABELEDIT, number(discard)), 0);
        EXPECT_EQ(ints_of(get(MEMBER_LABELEDITHWND).data())[0], 0);
    }
    EXPECT_EQ(list()[0].label, "kept");
    EXPECT_EQ(call(MEMBER_CANCELLABELEDIT, number(2)), DOMAIN);
}

// getinfo: a leaf alone, a branch to every level with numbers and
// levels, depth 1 and the negative depths, and the shapes of each item.
TEST_F(TreeTest, GetInfo) {
    fill();
    Bytes r;
    // Without a depth the list has three columns, label first. With a depth it has five, and the
    // node number and its level come before those.
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("list"), number(3)}), &r), 0);
    EXPECT_EQ(at(r.data(), 12), 1u);
    EXPECT_EQ(at(r.data(), 16), 3u);
    EXPECT_EQ(string_of(item(r.data(), 0)), "A1a");
    struct Case {
        int32_t depth;
        std::vector<int32_t> numbers;
        std::vector<int32_t> levels;
    };
    // -1 reaches every level, 1 the node and its children, and both 0 and -2 the node alone. Node
    // 5 is never in the result, as it lies outside node 1's branch.
    const Case cases[] = {
        {-1, {1, 2, 3, 4}, {1, 2, 3, 2}},
        {1, {1, 2, 4}, {1, 2, 2}},
        {0, {1}, {1}},
        {-2, {1}, {1}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(MEMBER_GETINFO, nested({text("LIST"), number(1), number(c.depth)}), &r), 0);
        ASSERT_EQ(at(r.data(), 16), 5u);
        std::vector<int32_t> numbers, levels;
        for (uint32_t i = 0; i < at(r.data(), 12); ++i) {
            numbers.push_back(ints_of(item(r.data(), 5 * i))[0]);
            levels.push_back(ints_of(item(r.data(), 5 * i + 1))[0]);
        }
        EXPECT_EQ(numbers, c.numbers) << c.depth;
        EXPECT_EQ(levels, c.levels) << c.depth;
    }
    // Several nodes are answered in the order asked, not in display order.
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("label"), ints({5, 2})}), &r), 0);
    EXPECT_EQ(strings_of(r.data()), (QStringList{"B", "A1"}));
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("images"), ints({2}), number(1)}), &r), 0);
    // Each row is number, level and four images. Node 2 reads level 2, so levels count from the
    // top of the tree, not from the node asked about.
    EXPECT_EQ(ints_of(r.data()), (std::vector<int32_t>{2, 2, 1, 1, 0, 0, 3, 3, 1, 1, 0, 0}));
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("haschildren"), ints({1, 3, 5})}), &r), 0);
    EXPECT_EQ(ints_of(r.data()), (std::vector<int32_t>{1, 0, 0}));
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("handle"), ints({1, 2, 3})}), &r), 0);
    std::vector<int32_t> handles = ints_of(r.data());
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_NE(handles[1], handles[2]);
    // A node inside a collapsed branch has no rectangle; a shown one has.
    form_->Open();
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("wherelabel"), ints({3, 1})}), &r), 0);
    EXPECT_EQ(rank_of(r.data()), 2u);
    // Room for two rows of four doubles, y, x, height and width, which follow the 20-byte header
    // of a matrix. Node 3 comes first and is all zeros; cells 6 and 7 are the size of node 1's
    // label.
    double cells[8];
    std::memcpy(cells, r.data() + 20, sizeof cells);
    EXPECT_EQ((std::vector<double>(cells, cells + 4)), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_GT(cells[6], 0) << "height";
    EXPECT_GT(cells[7], 0) << "width";
    ASSERT_EQ(call(MEMBER_GETINFO, nested({text("whererow"), number(1)}), &r), 0);
    std::memcpy(cells, r.data() + 20, 4 * sizeof(double));
    EXPECT_EQ(cells[1], 0) << "a row begins at the left edge";
    // A missing node list is a LENGTH refusal, while an unknown item, an unknown node or a value
    // of the wrong type is a DOMAIN one.
    const std::pair<Bytes, int> refused[] = {
        {text("label"), DOMAIN},
        {nested({text("label")}), LENGTH},
        {nested({text("colour"), number(1)}), DOMAIN},
        {nested({text("label"), number(9)}), DOMAIN},
        {nested({text("label"), number(1), text("x")}), DOMAIN},
        {nested({text("label"), text("x")}), DOMAIN},
    };
    for (const auto& [argument, code] : refused) EXPECT_EQ(call(MEMBER_GETINFO, argument), code);
}

// setinfo in its three forms, the 255-character label, and the refusals
// of the single-row form that change nothing.
TEST_F(TreeTest, SetInfo) {
    fill();
    auto bold = [&] { return ints_of(get(MEMBER_HIGHLIGHTBOLD).data()); };
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("highlightbold"), number(5), number(1)})), 0);
    // Numbers and values are paired by position: 3 is switched on, and 5, set just before, is
    // switched off.
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("highlightbold"), ints({3, 5}), ints({1, 0})})), 0);
    EXPECT_EQ(bold(), std::vector<int32_t>{3});
    ASSERT_EQ(call(MEMBER_SETINFO,
                   nested({text("highlightbold"), nested({number(1), text("x"), number(5)}), ints({1, 1, 1})})),
              0);
    EXPECT_EQ(bold(), (std::vector<int32_t>{1, 3, 5})) << "the element that is no number is passed over";
    // In the matrix form each row is a node number and its value. Nodes 1 and 5 are cleared, and
    // 99 is passed over without a refusal.
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("highlightbold"), integer_rows({{1, 0}, {99, 1}, {5, 0}})})), 0);
    EXPECT_EQ(bold(), std::vector<int32_t>{3});
    // A label that is too long is cut to 255 characters here and not refused.
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("label"), nested({number(2), text(QString(300, 'w'))})})), 0);
    EXPECT_EQ(list()[1].label, QString(255, 'w'));
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("label"), ints({4, 5}), nested({text("four"), text("five")})})), 0);
    EXPECT_EQ(list()[3].label, "four");
    EXPECT_EQ(list()[4].label, "five");
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("images"), ints({4, 2, 3, 1, 0})})), 0);
    EXPECT_EQ(list()[3].images, (std::vector<int32_t>{2, 3, 1, 0}));
    // -1 counts as on for a flag, while 2 and 3 are refused in the table below.
    ASSERT_EQ(call(MEMBER_SETINFO, nested({text("forceparent"), ints({5, -1})})), 0);
    EXPECT_EQ(list()[4].flags, QStringList{"forceparent"});
    ASSERT_EQ(
        call(MEMBER_SETINFO,
             nested({text("list"), nested({number(3), text("three"), ints({2, 2, 0, 0}), text("highlightcut")})})),
        0);
    EXPECT_EQ(list()[2].label, "three");
    EXPECT_EQ(list()[2].flags, (QStringList{"highlightbold", "highlightcut"})) << "flags named are added";
    // A failing flag keeps the label, the images and the flags before it.
    EXPECT_EQ(call(MEMBER_SETINFO, nested({text("list"), nested({number(3), text("3"), ints({1, 1, 0, 0}),
                                                                 nested({text("-highlightcut"), text("bogus")})})})),
              DOMAIN);
    EXPECT_EQ(list()[2].label, "3");
    EXPECT_EQ(list()[2].flags, QStringList{"highlightbold"});
    // The state after the partial change above. All refusals that follow must leave exactly this,
    // so a case that changes anything before it fails doesn't belong in the table.
    std::vector<Row> before = list();
    const std::pair<Bytes, int> refused[] = {
        {nested({text("haschildren"), ints({1, 1})}), DOMAIN},
        {nested({text("forceparent"), ints({5, 2})}), DOMAIN},
        {nested({text("highlightbold"), ints({5, 3})}), DOMAIN},
        {nested({text("images"), ints({4, 1, 2})}), LENGTH},
        {nested({text("label"), nested({number(9), text("x")})}), DOMAIN},
        {nested({text("label"), ints({2})}), LENGTH},
        {nested({text("label"), number(2)}), RANK},
        {nested({text("label"), integer_rows({{2}})}), LENGTH},
        {nested({text("list"), nested({number(3), text("x"), ints({1, 1, 0})})}), LENGTH},
        {nested({text("list"), nested({number(3), text("x"), ints({1, 1, 0, 0}), text(""), text("")})}), LENGTH},
        {nested({text("sideways"), ints({2, 1})}), DOMAIN},
        {nested({text("label")}), LENGTH},
        {text("label"), DOMAIN},
    };
    for (const auto& [argument, code] : refused) EXPECT_EQ(call(MEMBER_SETINFO, argument), code);
    std::vector<Row> after = list();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].label, before[i].label);
        EXPECT_EQ(after[i].images, before[i].images);
        EXPECT_EQ(after[i].flags, before[i].flags);
    }
}

// An image list attached by name, refused when the name is another
// class's object or none, and let go when the list is destroyed first.
TEST_F(TreeTest, ImageLists) {
    auto* images = make<QwiImageList>("I", form_);
    // An object that exists but isn't an image list, for the DOMAIN refusal below.
    make<QwiLabel>("L", form_);
    fill();
    EXPECT_EQ(string_of(get(MEMBER_IMAGELIST).data()), "");
    ASSERT_EQ(tree_->SetProperty(MEMBER_IMAGELIST, text(".^.I").data()), NO_OBJECT) << "no such name";
    ASSERT_EQ(tree_->SetProperty(MEMBER_IMAGELIST, text("F.I").data()), 0);
    EXPECT_EQ(string_of(get(MEMBER_IMAGELIST).data()), "F.I");
    EXPECT_EQ(tree_->SetProperty(MEMBER_IMAGELIST, text("F.L").data()), DOMAIN);
    EXPECT_EQ(string_of(get(MEMBER_IMAGELIST).data()), "F.I") << "the old list is kept";
    EXPECT_EQ(tree_->SetProperty(MEMBER_IMAGELIST, text("F.Nothing").data()), NO_OBJECT);
    ASSERT_EQ(tree_->SetProperty(MEMBER_IMAGELISTUSER, text("F.I").data()), 0);
    // The same list is attached in two roles and counts as a user for each, so detaching one role
    // must leave the other in place.
    EXPECT_EQ(images->users.size(), 2u);
    ASSERT_EQ(tree_->SetProperty(MEMBER_IMAGELIST, text("").data()), 0);
    EXPECT_EQ(string_of(get(MEMBER_IMAGELIST).data()), "");
    EXPECT_EQ(images->users.size(), 1u);
    // Destroyed while the user role still holds it. Both the name and the model's stateImages
    // pointer must go, or the model would keep pointing at a dead list.
    images->Destroy();
    EXPECT_EQ(string_of(get(MEMBER_IMAGELISTUSER).data()), "") << "the destroyed list let go of";
    EXPECT_EQ(tree_->nodes->stateImages, nullptr);
}

// A node inside a collapsed branch is brought into view with its
// ancestors expanded.
TEST_F(TreeTest, EnsureVisible) {
    fill();
    form_->Open();
    ASSERT_EQ(call(MEMBER_ENSUREVISIBLE, number(3)), 0);
    // Node 3 can follow node 2 among the visible nodes only if nodes 1 and 2 have both been
    // expanded.
    EXPECT_EQ(find("nextvisible", 2), 3);
    EXPECT_EQ(call(MEMBER_ENSUREVISIBLE, number(30)), DOMAIN);
}

// A user's click on a node selects it and raises onSelChange; count gives
// the nodes and those that fit.
TEST_F(TreeTest, ClickSelectsAndRaisesSelChange) {
    fill();
    ASSERT_EQ(tree_->SetEventHandler(EVENT_SEL_CHANGE, text("X").data()), 0);
    tree_->HookEvent(EVENT_SEL_CHANGE);
    form_->Open();
    // The click needs a current rectangle, so the form is opened and the layout forced before the
    // row is measured.
    tree_->view->LayOutNow();
    QRect second = tree_->view->visualRect(tree_->nodes->index(1, 0));
    // Sent to the viewport, since that is the widget that receives mouse events in a scrolling
    // view and the one whose coordinates visualRect uses.
    QTest::mouseClick(tree_->view->viewport(), Qt::LeftButton, {}, second.center());
    std::vector<int> raised = events();
    // Searched for, not compared as a whole list, so other events raised by the click do no harm.
    EXPECT_NE(std::find(raised.begin(), raised.end(), EVENT_SEL_CHANGE), raised.end());
    EXPECT_EQ(ints_of(get(MEMBER_VALUE).data()), std::vector<int32_t>{5});
    // The second number isn't a count of rows on display: the branches are collapsed and only
    // nodes 1 and 5 are shown, yet it reads 5.
    EXPECT_EQ(ints_of(get(MEMBER_COUNT_PROPERTY).data()), (std::vector<int32_t>{5, 5})) << "all fit";
    int row = tree_->view->RowHeight(tree_->nodes->index(0, 0));
    // The third number is the height, so the tree becomes three rows high. The first count must
    // stay 5, as it doesn't depend on size, and the second has to drop to between 1 and 3.
    ASSERT_EQ(tree_->SetProperty(MEMBER_WHERE, ints({0, 0, 3 * row, 200}).data()), 0);
    std::vector<int32_t> count = ints_of(get(MEMBER_COUNT_PROPERTY).data());
    EXPECT_EQ(count[0], 5);
    EXPECT_GE(count[1], 1);
    EXPECT_LE(count[1], 3) << "no more than the rows wholly shown";
}

}  // namespace
