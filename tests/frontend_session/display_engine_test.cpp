// The variable display window and its chooser bound to a real engine over
// TCP: a value cut at 1000 rows and 1000 columns, the title, names that
// are no variables, and the chooser's list and cascade of windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "common/error_codes.h"
#include "common/message_format.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/displaysel.h"
#include "frontend/session/displaywin.h"
#include "frontend/session/mrichedit.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;
constexpr int NO_ANSWER = -1;

// A character matrix record of `rows` rows, each `columns` times `fill`.
std::vector<uint8_t> char_matrix(uint32_t rows, uint32_t columns, char fill) {
    std::vector<uint8_t> r(RECORD_SHAPE + 8 + size_t(rows) * columns, uint8_t(fill));
    auto put = [&](unsigned at, uint32_t word) {
        for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(word >> (8 * i));
    };
    put(RECORD_KIND, 0);
    put(RECORD_TOTAL, uint32_t(r.size()));
    put(RECORD_TYPE, 0x8000B);
    put(RECORD_SHAPE, rows);
    put(RECORD_SHAPE + 4, columns);
    return r;
}

class DisplaySession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
        for (const char* line : {"LONG←1500 3⍴'abc'", "WIDE←2 1200⍴'xy'", "M←2 3⍴⍳6", "⎕FX 'Z←F' 'Z←1'", "B←'b'",
                                 "N←1 'ab' (2 2⍴5 6 7 8) 'text'"}) {
            session.Type(line);
            ASSERT_TRUE(WaitForPrompt()) << line;
        }
    }
    void TearDown() override {
        for (TAPLDisplay* w : Windows()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // Displays the name and waits for the answer: 0 when a window opened.
    int Display(const QString& name, QRect frame = QRect()) {
        auto code = std::make_shared<int>(NO_ANSWER);
        DisplayVariable(session.task->shell, name, frame, [code](int c) { *code = c; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return *code != NO_ANSWER; }, WAIT_MS)) << name.toStdString();
        return *code;
    }
    std::vector<TAPLDisplay*> Windows() const {
        std::vector<TAPLDisplay*> found;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* display = qobject_cast<TAPLDisplay*>(w); display && display->isVisible()) found.push_back(display);
        return found;
    }
    TAPLDisplay* WindowOf(const QString& name) const {
        for (TAPLDisplay* w : Windows())
            if (w->VariableName() == name) return w;
        return nullptr;
    }

    EngineWindow session;
};

}  // namespace

// The text of a matrix, as a table of shapes: rows and columns beyond 1000
// are cut with their marks, the last row ends without a line break.
TEST(DisplayText, CutsAtAThousandRowsAndColumns) {
    struct Case {
        uint32_t rows, columns;
        int lines;              // lines of the text
        bool rowMark;           // the first line ends with "..."
        bool etc;               // the text ends with the two "...etc" lines
    } cases[] = {
        {2, 3, 2, false, false},       {1000, 2, 1000, false, false}, {1001, 2, 1002, false, true},
        {1500, 3, 1002, false, true},  {1, 1000, 1, false, false},    {2, 1200, 2, true, false},
        {1001, 1001, 1002, true, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = char_matrix(c.rows, c.columns, 'a');
        QString text = DisplayText(record.data());
        QStringList lines = text.split(u'\n');
        EXPECT_EQ(lines.size(), c.lines) << c.rows << "x" << c.columns;
        EXPECT_EQ(lines[0].endsWith(DISPLAY_CUT_ROW_MARK), c.rowMark) << c.rows << "x" << c.columns;
        EXPECT_EQ(lines[0].size(), int(std::min<uint32_t>(c.columns, 1000)) + (c.rowMark ? 3 : 0));
        EXPECT_EQ(text.endsWith(QString("\n...etc\n...etc")), c.etc) << c.rows << "x" << c.columns;
        EXPECT_FALSE(text.endsWith(u'\n')) << "no break after the last row";
    }
    std::vector<uint8_t> numbers = char_matrix(1, 1, 'a');
    numbers[RECORD_TYPE] = 7;
    EXPECT_EQ(DisplayText(numbers.data()), QString()) << "no character matrix";
}

// A long value comes from the engine cut; the window shows the cut with
// its marks, titled with the workspace and the name, read-only.
TEST_F(DisplaySession, LongAndWideValuesAreCutWithTheirMarks) {
    ASSERT_EQ(Display("LONG"), 0);
    TAPLDisplay* w = WindowOf("LONG");
    ASSERT_NE(w, nullptr);
    QStringList lines = w->Contents->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 1002);
    EXPECT_EQ(lines[0], "abc");
    EXPECT_EQ(lines[999], "abc");
    EXPECT_EQ(lines[1000], "...etc");
    EXPECT_EQ(lines[1001], "...etc");
    EXPECT_EQ(w->GetTitle(), "Display CLEAR WS:LONG");
    EXPECT_TRUE(w->Contents->isReadOnly());
    EXPECT_EQ(w->WindowKind, KIND_DISPLAY);

    ASSERT_EQ(Display("WIDE"), 0);
    ASSERT_NE(WindowOf("WIDE"), nullptr);
    QStringList wide = WindowOf("WIDE")->Contents->toPlainText().split(u'\n');
    ASSERT_EQ(wide.size(), 2);
    EXPECT_EQ(wide[0], QString("xy").repeated(500) + "...");

    ASSERT_EQ(Display("M  rest of the line"), 0) << "the name ends at its first blank";
    ASSERT_NE(WindowOf("M"), nullptr);
    EXPECT_EQ(WindowOf("M")->Contents->toPlainText(), "1 2 3\n4 5 6");
    // A nested value shows as the session prints it; the rows of its
    // matrix are padded to the widest.
    ASSERT_EQ(Display("N"), 0) << "a nested value";
    ASSERT_NE(WindowOf("N"), nullptr);
    QStringList nested = WindowOf("N")->Contents->toPlainText().split(u'\n');
    ASSERT_EQ(nested.size(), 2);
    EXPECT_EQ(nested[0], "1 ab   5 6   text");
    EXPECT_EQ(nested[1].trimmed(), "7 8");
    EXPECT_EQ(nested[1].indexOf(u'7'), nested[0].indexOf(u'5'));
}

// Names that hold no variable open nothing and answer the engine's code.
TEST_F(DisplaySession, NamesWithoutAVariableOpenNothing) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"F", 12}, {"NOTHING", 28}, {"", DISPLAY_NO_VARIABLE}};
    for (const Case& c : cases) EXPECT_EQ(Display(QString::fromUtf8(c.name)), c.code) << c.name;
    EXPECT_TRUE(Windows().empty());
}

// The chooser lists the variables alone, sorted; OK waits for a selection;
// three names open three windows, each a step right of and below the one
// before, and the position preferences stay as they were.
TEST_F(DisplaySession, TheChooserListsVariablesAndCascadesItsWindows) {
    PreferenceRecord before = Prefs.values;
    Prefs.values.watch_win_default_x = 40;
    Prefs.values.watch_win_default_y = 50;
    Prefs.values.watch_win_default_w = 300;
    Prefs.values.watch_win_default_h = 200;
    {
        TAPLDisplayDlg chooser(session.window, session.task->shell);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.NamesArrived(); }, WAIT_MS));
        QStringList listed;
        QAbstractItemModel* model = chooser.ListBox1->model();
        for (int i = 0; i < model->rowCount(); ++i) listed << model->index(i, 0).data().toString();
        EXPECT_EQ(listed, (QStringList{"B", "LONG", "M", "N", "WIDE"}));
        EXPECT_FALSE(chooser.OKBtn->isEnabled());
        for (int i : {0, 2, 4})
            chooser.ListBox1->selectionModel()->select(model->index(i, 0), QItemSelectionModel::Select);
        EXPECT_TRUE(chooser.OKBtn->isEnabled());
        chooser.OKBtnClick();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowOf("B") && WindowOf("M") && WindowOf("WIDE"); }, WAIT_MS));
    QPoint b = WindowOf("B")->frameGeometry().topLeft(), m = WindowOf("M")->frameGeometry().topLeft(),
           wide = WindowOf("WIDE")->frameGeometry().topLeft();
    EXPECT_EQ(m - b, QPoint(16, 16));
    EXPECT_EQ(wide - m, QPoint(16, 16));
    EXPECT_EQ(Prefs.values.watch_win_default_x, 40);
    EXPECT_EQ(Prefs.values.watch_win_default_y, 50);
    Prefs.values = before;
}
