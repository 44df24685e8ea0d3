// The properties window's description of names of a real engine's
// workspace: a function's header cut at its locals, at most five leading
// comments with empty ones left out, and its last-saved line; a variable's
// description; undefined and system names; and the window's placement.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include "frontend/app/gui_thread.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/propertieswin.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;
constexpr int UNDEFINED_CLASS = 15;

class PropertiesSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
        for (const char* line : {"⎕FX 'R←A F B;X' '⍝ one' '⍝' '⍝ three' '⍝ four' '⍝ five' '⍝ six' '⍝ seven' 'R←A+B'",
                                 "⎕FX 'Z←G' 'Z←1'", "V←2 3⍴⍳6"}) {
            session.Type(line);
            ASSERT_TRUE(WaitForPrompt()) << line;
        }
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    // The description as the worker makes it for the name's own class.
    std::vector<ColouredRun> Describe(const QString& name) {
        APLTask* task = session.task;
        auto done = std::make_shared<bool>(false);
        auto runs = std::make_shared<std::vector<ColouredRun>>();
        task->PostErrand([task, name, done, runs] {
            std::string host = HostOfUnicode(name);
            uint32_t item = name.startsWith(u'⎕') ? 0 : task->find_name(host.c_str());
            int cls = item ? task->get_item_class(item) : name.startsWith(u'⎕') ? 9 : UNDEFINED_CLASS;
            std::vector<ColouredRun> made = DescribeName(*task, name, item, cls);
            PostToGuiThread([done, runs, made] {
                *runs = made;
                *done = true;
            });
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return *done; }, WAIT_MS)) << name.toStdString();
        return *runs;
    }

    EngineWindow session;
};

}  // namespace

TEST_F(PropertiesSession, NamesAreDescribedByTheirKind) {
    struct Case {
        const char* name;
        const char* begins;
        bool saved;
    } cases[] = {
        {"F", "R←A F B  Dyadic function\none\nthree\nfour\nfive\nLast saved ", true},
        {"G", "Z←G  Niladic function\nLast saved ", true},
        {"V", "V Variable: ", false},
        {"NOPE", "NOPE Undefined", false},
    };
    for (const Case& c : cases) {
        QString text = PlainTextOf(Describe(QString::fromUtf8(c.name)));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.begins))) << c.name << ": " << text.toStdString();
        EXPECT_EQ(text.contains("Last saved"), c.saved) << c.name;
        EXPECT_FALSE(text.contains("six")) << c.name;
    }
    std::vector<ColouredRun> f = Describe("F");
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0].colour, QColor(Qt::blue));
    EXPECT_EQ(f.back().colour, QColor(Qt::gray));
    std::vector<ColouredRun> undefined = Describe("NOPE");
    EXPECT_EQ(undefined.back().colour, QColor(Qt::red));
    QString system = PlainTextOf(Describe("⎕FX"));
    EXPECT_TRUE(system.startsWith("⎕FX System function")) << system.toStdString();
}

// A class shows its header and kind, then its members in four lines (its
// own methods, inherited methods, its own properties, inherited
// properties), each line given only when it has members and ended by "..."
// once it passes 80 characters.
TEST_F(PropertiesSession, AClassListsItsMembers) {
    std::vector<std::string> lines = {"∇Base {", "Colour←1", "∇R←Paint", "R←1", "∇", "}",
                                      "∇Big: Base {", "Size←2", "Weight←3", "∇R←Grow", "R←2", "∇"};
    for (int i = 1; i <= 9; ++i)
        for (const std::string& line : {"∇R←MethodWithALongName" + std::to_string(i), std::string("R←0"), std::string("∇")})
            lines.push_back(line);
    lines.push_back("}");
    // Each line waits for the bare prompt that follows it: the session's,
    // or a method's line number.
    MRichEdit* text = session.window->Contents;
    auto bare_prompt = [text] {
        QString last = text->GetLine(text->GetLineCount() - 1, 80);
        return last == "      " || (last.startsWith(u'[') && last.endsWith("] "));
    };
    for (const std::string& line : lines) {
        session.Type(line.c_str());
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.task->IsAwaitingInput() && bare_prompt(); }, WAIT_MS))
            << line;
    }
    QString big = PlainTextOf(Describe("Big"));
    QStringList shown = big.split(u'\n');
    ASSERT_GE(shown.size(), 5) << big.toStdString();
    EXPECT_EQ(shown[0], "Big : Base  Class definition") << "the class text's header, cut at its brace";
    EXPECT_TRUE(shown[1].startsWith("Public Methods:       Grow,MethodWithALongName1,")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].endsWith("...")) << shown[1].toStdString();
    EXPECT_LT(shown[1].size(), 22 + 80 + 25 + 3) << "cut after the first name past 80 characters";
    EXPECT_EQ(shown[2], "Inherited Methods:    Paint");
    EXPECT_EQ(shown[3], "Public Properties:    Size,Weight");
    EXPECT_EQ(shown[4], "Inherited Properties: Colour");
    QString base = PlainTextOf(Describe("Base"));
    EXPECT_TRUE(base.contains("\nPublic Methods:       Paint\nPublic Properties:    Colour")) << base.toStdString();
    EXPECT_FALSE(base.contains("Inherited")) << base.toStdString();
}

// The window fits its text, opens right of and below the point, and flips
// to the left and upwards near the screen's edges; a key closes it.
TEST_F(PropertiesSession, TheWindowFitsItsTextAndFlipsAtTheEdges) {
    std::vector<ColouredRun> runs = Describe("F");
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPointer<TAPLPropertiesWindow> w = new TAPLPropertiesWindow(session.window);
    w->ShowProperties(runs, QPoint(100, 100));
    EXPECT_EQ(w->pos(), QPoint(100, 100));
    EXPECT_GT(w->width(), w->Contents->fontMetrics().horizontalAdvance("R←A F B  Dyadic function"));
    EXPECT_EQ(w->Contents->toPlainText(), PlainTextOf(runs));
    QPoint corner(screen.right() - 10, screen.bottom() - 10);
    w->ShowProperties(runs, corner);
    EXPECT_EQ(w->pos(), corner - QPoint(w->width(), w->height()));
    w->show();
    QTest::keyClick(w->Contents, Qt::Key_A);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, WAIT_MS)) << "a key closes it";
}
