// The workspace search: the search itself over given texts (empty matches,
// the summary and title rules), and the results window bound to a real
// engine: what is searched, replacing across functions with the fixes
// that follow, the tracking of edits in the pane; and a second session
// opened from the File menu.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <set>

#include "frontend/session/editor_text.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/searchresults.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

}  // namespace

TEST(SearchTexts, EachOccurrenceIsListedOnceWithItsLine) {
    std::vector<SearchObject> objects = {{"F", 1, 0, "R←F X\nR←X+total\n⍝ TOTAL total", 0},
                                         {"G", 2, 0, "G\nsubtotal←0", 0}};
    struct Case {
        const char* find;
        SearchOptions options;
        std::vector<int> positions;
        QStringList lines;
    } cases[] = {
        {"total", {}, {10, 18, 24, 5}, {"F [1] R←X+total", "F [2] ⍝ TOTAL total", "F [2] ⍝ TOTAL total", "G [1] subtotal←0"}},
        {"total", {true, false, false}, {10, 24, 5}, {"F [1] R←X+total", "F [2] ⍝ TOTAL total", "G [1] subtotal←0"}},
        {"total", {false, true, false}, {10, 18, 24}, {"F [1] R←X+total", "F [2] ⍝ TOTAL total", "F [2] ⍝ TOTAL total"}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SearchMatch> matches;
        QStringList lines;
        SearchObjects(objects, c.find, c.options, nullptr, matches, lines);
        std::vector<int> positions;
        for (const SearchMatch& m : matches) positions.push_back(m.position);
        EXPECT_EQ(positions, c.positions) << c.find;
        EXPECT_EQ(lines, c.lines) << c.find;
    }
    // An expression that can match the empty string lists each position at
    // most once and the search ends.
    textforms::FormStatus status;
    auto maybe = textforms::RegexRecord::compile("b*", textforms::REGEX_MULTILINE | textforms::REGEX_NEWLINE_LF, status);
    ASSERT_TRUE(maybe);
    std::vector<SearchMatch> matches;
    QStringList lines;
    SearchObjects({{"H", 3, 0, "ab\nc", 0}}, "b*", {false, false, true}, maybe.get(), matches, lines);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].position, 1);
    EXPECT_EQ(lines, QStringList({"H [0] ab"}));
}

TEST(SearchTexts, SummaryAndTitleFollowTheSearchText) {
    EXPECT_EQ(SearchSummary("x", 1), "1 matches: \"x\"");
    EXPECT_EQ(SearchSummary(QString(80, u'a'), 2), "2 matches: \"" + QString(80, u'a') + "\"");
    EXPECT_EQ(SearchSummary(QString(81, u'a'), 2), "2 matches");
    EXPECT_EQ(SearchTitle("total"), "Search results: total");
    EXPECT_EQ(SearchTitle(QString(49, u'a')), "Search results: " + QString(49, u'a'));
    EXPECT_EQ(SearchTitle(QString(50, u'a')), "");
    EXPECT_EQ(SearchTitle("⍴x"), "Search results");
}

namespace {

// Answers every message box with Yes (else OK) while it lives, keeping
// their texts.
class BoxAnswerer {
public:
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts << box->text();
            QAbstractButton* yes = box->button(answer);
            if (yes)
                yes->click();
            else
                box->done(QMessageBox::Ok);
        });
        timer_.start(10);
    }
    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

private:
    QTimer timer_;
};

class EngineSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override {
        if (results) {
            results->SetModified(false);
            delete results;
        }
    }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
    void Line(const std::string& utf8) {
        session.Type(utf8);
        ASSERT_TRUE(WaitForPrompt()) << utf8;
    }
    void DefinitionLine(const std::string& utf8, const QString& next_prompt) {
        session.Type(utf8);
        MRichEdit* text = session.window->Contents;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return session.task->IsAwaitingInput() && text->GetLine(text->GetLineCount() - 1, 80) == next_prompt; },
            WAIT_MS));
    }
    // The workspace: two functions that use `total`, the variable, and a
    // locked function that uses it too.
    void Workspace() {
        Line("⎕FX 'R←INC X' 'R←X+total'");
        Line("⎕FX 'R←DBL X' 'total←X' 'R←total×2'");
        Line("total←5");
        DefinitionLine("∇R←LK X", "[1] ");
        DefinitionLine("R←X+total", "[2] ");
        Line("⍫");
    }
    // Find All from the dialog, as opened from the session's Edit menu.
    void FindAll(const QString& text, bool regex = false) {
        TAPLSearchDialog* dialog = SearchDialog();
        dialog->opener = session.window;
        dialog->EditFind->setText(text);
        dialog->CheckBoxRegex->setChecked(regex);
        dialog->CheckBoxCaseSensitive->setChecked(false);
        dialog->CheckBoxWholeWord->setChecked(false);
        results = dialog->OKBtnClick();
        ASSERT_NE(results, nullptr);
        QSignalSpy done(results.data(), &TAPLSearchResults::SearchDone);
        QSignalSpy shown(results.data(), &TAPLSearchResults::MatchShown);
        ASSERT_TRUE(done.count() > 0 || done.wait(WAIT_MS));
        if (!results->Matches().empty()) {
            ASSERT_TRUE(shown.count() > 0 || shown.wait(WAIT_MS));
        }
    }
    QStringList Listed() const {
        QStringList lines;
        for (int i = 0; i < results->ListBoxResults->model()->rowCount(); ++i)
            lines << results->ListBoxResults->model()->index(i, 0).data().toString();
        return lines;
    }
    // A definition as the interpreter holds it now.
    QString Definition(const QString& name) {
        SearchObject object;
        bool done = false;
        APLTask* t = session.task;
        t->PostErrand([&] {
            object = LoadObjectText(*t, name);
            PostToGuiThread([&] { done = true; });
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, WAIT_MS));
        return object.text;
    }
    // Moves to the row and waits until its object is in the pane.
    void Choose(int row) {
        QSignalSpy shown(results.data(), &TAPLSearchResults::MatchShown);
        results->ListBoxResults->setCurrentIndex(results->ListBoxResults->model()->index(row, 0));
        results->ListBoxResultsClick();
        ASSERT_TRUE(shown.count() > 0 || shown.wait(WAIT_MS));
    }
    int RowOf(const QString& name, int nth) const {
        for (size_t k = 0; k < results->Matches().size(); ++k)
            if (results->Matches()[k].name == name && nth-- == 0) return int(k);
        return -1;
    }

    EngineWindow session;
    QPointer<TAPLSearchResults> results;
};

}  // namespace

TEST_F(EngineSearch, FindAllSearchesUnlockedFunctionsOnly) {
    Workspace();
    FindAll("total");
    QStringList lines = Listed();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"DBL [1] total←X", "DBL [2] R←total×2", "INC [1] R←X+total"}));
    EXPECT_EQ(results->SummaryLabel->text(), "3 matches: \"total\"");
    EXPECT_EQ(results->windowTitle(), "Search results: total");
    // The first match is shown and selected, ready for Replace.
    EXPECT_EQ(results->ListBoxResults->currentIndex().row(), 0);
    EXPECT_EQ(results->Contents->GetSelText(), "total");
    EXPECT_TRUE(results->ButtonReplace->isEnabled());
    EXPECT_FALSE(results->ButtonUp->isEnabled());
    EXPECT_TRUE(results->ButtonDown->isEnabled());

    // Nothing found: no pane, both arrows off.
    FindAll("nowhere");
    EXPECT_EQ(results->SummaryLabel->text(), "0 matches: \"nowhere\"");
    EXPECT_FALSE(results->Contents->isVisibleTo(results));
    EXPECT_FALSE(results->ButtonDown->isEnabled());
}

TEST_F(EngineSearch, ReplaceGoesThroughEveryFunctionAndFixesEach) {
    Workspace();
    FindAll("total");
    results->EdReplace->setText("sum");
    BoxAnswerer answers;
    size_t count = results->Matches().size();
    ASSERT_EQ(count, 3u);
    for (size_t i = 0; i < count; ++i) {
        QSignalSpy shown(results.data(), &TAPLSearchResults::MatchShown);
        ASSERT_TRUE(results->ButtonReplace->isEnabled()) << i;
        results->ButtonReplaceClick();
        if (i + 1 < count) {
            ASSERT_TRUE(shown.count() > 0 || shown.wait(WAIT_MS)) << i;
        }
    }
    // Every replaced occurrence is greyed; the last one stays selected.
    for (const SearchMatch& m : results->Matches()) EXPECT_TRUE(m.edited);
    EXPECT_EQ(results->ListBoxResults->currentIndex().row(), int(count) - 1);
    QString last = results->Matches().back().name;
    // Closing asks to fix the last function, and does.
    QSignalSpy fixed(results.data(), &TAPLSearchResults::Fixed);
    results->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.isNull(); }, WAIT_MS));
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_EQ(answers.texts[0], (last == "DBL" ? "Save changes to INC?" : "Save changes to DBL?"));
    EXPECT_EQ(answers.texts[1], "Save changes to " + last + "?");
    EXPECT_EQ(Definition("INC"), "R←INC X\nR←X+sum");
    EXPECT_EQ(Definition("DBL"), "R←DBL X\nsum←X\nR←sum×2");
    EXPECT_EQ(Definition("LK"), "");  // locked: never opened
}

TEST_F(EngineSearch, EditsMoveOrGreyMatchesAndNoRestoresThem) {
    Workspace();
    FindAll("total");
    int first = RowOf("DBL", 0), second = RowOf("DBL", 1), other = RowOf("INC", 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    Choose(first);
    int p0 = results->Matches()[size_t(first)].position;
    int p1 = results->Matches()[size_t(second)].position;
    // Typing before an occurrence moves it: it is still selected whole.
    results->Contents->SetSel(p0, 0);
    results->Contents->ReplaceSel("  ");
    EXPECT_EQ(results->Matches()[size_t(first)].position, p0 + 2);
    EXPECT_EQ(results->Matches()[size_t(second)].position, p1 + 2);
    EXPECT_FALSE(results->Matches()[size_t(first)].edited);
    Choose(second);
    EXPECT_EQ(results->Contents->GetSelText(), "total");
    EXPECT_TRUE(results->ButtonReplace->isEnabled());
    // Typing inside one greys it and Replace is not offered for it.
    results->Contents->SetSel(p0 + 4, 0);
    results->Contents->ReplaceSel("X");
    EXPECT_TRUE(results->Matches()[size_t(first)].edited);
    EXPECT_FALSE(results->Matches()[size_t(second)].edited);
    EXPECT_EQ(results->ListBoxResults->model()->index(first, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    Choose(first);
    EXPECT_FALSE(results->ButtonReplace->isEnabled());
    // Another function: No keeps the workspace and takes every match back
    // to where it was at the load.
    BoxAnswerer answers;
    answers.answer = QMessageBox::No;
    Choose(other);
    ASSERT_EQ(answers.texts, QStringList({"Save changes to DBL?"}));
    EXPECT_EQ(results->Matches()[size_t(first)].position, p0);
    EXPECT_FALSE(results->Matches()[size_t(first)].edited);
    EXPECT_FALSE(results->ListBoxResults->model()->index(first, 0).data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::gray));
    EXPECT_EQ(Definition("DBL"), "R←DBL X\ntotal←X\nR←total×2");
}

// The pane shows the definition in the editor's colours: the header's
// names by their parts, a global name by the interpreter's answer; a line
// typed in the pane is coloured too.
TEST_F(EngineSearch, ThePaneIsColouredAsInTheEditor) {
    Prefs.values.syntax_color_on = true;
    Workspace();
    FindAll("total");
    Choose(RowOf("DBL", 0));
    auto colour_at = [this](int line, int column) {
        QTextBlock block = results->Contents->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
        return QColor();
    };
    ASSERT_EQ(results->Contents->GetLine(1, 100), "total←X");
    EXPECT_EQ(colour_at(0, 0), SyntaxClassColour(SC_RESULT));    // R in R←DBL X
    EXPECT_EQ(colour_at(0, 6), SyntaxClassColour(SC_ARGUMENT));  // X
    EXPECT_EQ(colour_at(1, 0), SyntaxClassColour(SC_GLOBAL_VAR));
    EXPECT_EQ(colour_at(2, 2), SyntaxClassColour(SC_GLOBAL_VAR));  // total in R←total×2
    // The margin labels the definition's lines.
    EXPECT_TRUE(results->LineNums->isVisibleTo(results));
    EXPECT_EQ(results->LineNums->Label(2), "[2]");
    results->Contents->SetSel(results->Contents->TextLength(), 0);
    results->Contents->ReplaceSel("\n⍝ note");
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour_at(3, 0) == SyntaxClassColour(SC_COMMENT); }, WAIT_MS));
    // A name erased in the session loses its colour at the next prompt.
    Line(")ERASE total");
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour_at(2, 2) == SyntaxClassColour(SC_UNDEFINED); }, WAIT_MS));
    EXPECT_EQ(colour_at(0, 0), SyntaxClassColour(SC_RESULT));
    results->SetModified(false);
}

// The methods a class defines are searched under "Class.method" (an
// inherited one only in the class that defines it), and a replacement in
// one is fixed back into its class.
TEST_F(EngineSearch, ClassMethodsAreSearchedAndFixedInTheirClass) {
    Line("total←5");
    const QString prompt = "      ";
    DefinitionLine("∇Acc {", prompt);
    DefinitionLine("∇R←Sum X", "[1] ");
    DefinitionLine("R←X+total", "[2] ");
    DefinitionLine("∇", prompt);
    DefinitionLine("}", prompt);
    DefinitionLine("∇Sub: Acc {", prompt);
    DefinitionLine("∇R←Half", "[1] ");
    DefinitionLine("R←total÷2", "[2] ");
    DefinitionLine("∇", prompt);
    DefinitionLine("}", prompt);
    FindAll("total");
    QStringList lines = Listed();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"Acc.Sum [1] R←X+total", "Sub.Half [1] R←total÷2"}));

    Choose(RowOf("Acc.Sum", 0));
    EXPECT_EQ(results->Contents->GetSelText(), "total");
    // The method's own name in its header takes the method colour.
    Prefs.values.syntax_color_on = true;
    const int second = results->Contents->LineToChar(1);
    results->Contents->SetSel(second, 0);
    results->Contents->ReplaceSel("Sum\n");
    auto colour_at = [this](int line, int column) {
        QTextBlock block = results->Contents->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
        return QColor();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour_at(1, 0) == SyntaxClassColour(SC_METHOD); }, WAIT_MS));
    EXPECT_EQ(colour_at(0, 2), SyntaxClassColour(SC_METHOD));
    results->Contents->SetSel(second, 4);
    results->Contents->ReplaceSel("");
    results->SetModified(false);
    results->SelectMatch(RowOf("Acc.Sum", 0));
    ASSERT_EQ(results->Contents->GetSelText(), "total");
    results->EdReplace->setText("sum");
    // Replace moves on to the other class's method, which asks to fix
    // this one first.
    BoxAnswerer answers;
    QSignalSpy shown(results.data(), &TAPLSearchResults::MatchShown);
    results->ButtonReplaceClick();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(WAIT_MS));
    EXPECT_EQ(answers.texts, QStringList({"Save changes to Acc.Sum?"}));
    EXPECT_EQ(Definition("Acc.Sum"), "R←Sum X\nR←X+sum");
    Line("sum←1 ⋄ (⎕NEW 'Sub').Sum 2");
    EXPECT_EQ(session.window->Contents->GetLine(session.window->Contents->GetLineCount() - 2, 80), "3");
}

TEST_F(EngineSearch, ARegularExpressionReplacementTakesItsGroups) {
    Workspace();
    FindAll("(to)(tal)", true);
    ASSERT_EQ(results->Matches().size(), 3u);
    EXPECT_EQ(results->SummaryLabel->text(), "3 matches: \"(to)(tal)\"");
    int row = RowOf("INC", 0);
    Choose(row);
    EXPECT_EQ(results->Contents->GetSelText(), "total");
    results->EdReplace->setText("\\2\\1");
    results->ButtonReplaceClick();
    EXPECT_TRUE(results->Contents->GetText().endsWith("R←X+talto")) << results->Contents->GetText().toStdString();
}

TEST_F(EngineSearch, NewSessionOpensASecondWorkingSession) {
    Prefs.values.default_apl = 2;
    Prefs.values.host = "127.0.0.1";
    Prefs.values.port = session.port;
    Prefs.values.safety = false;
    QPoint corner = session.window->frameGeometry().topLeft();
    std::set<APLShell*> before;
    for (APLShell* s = ShellList; s; s = s->next) before.insert(s);
    session.window->FileNewTaskItem->trigger();
    TAPLSessionWin* second = nullptr;
    APLShell* made = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (APLShell* s = ShellList; s; s = s->next)
                if (!before.contains(s) && s->sessionWindow) {
                    made = s;
                    second = s->sessionWindow;
                }
            return second != nullptr && second->shell->task->IsAwaitingInput();
        },
        WAIT_MS));
    EXPECT_NE(second->shell->task, session.task);
    QRect area = WorkArea();
    int left = corner.x() + 16 <= area.right() - 16 ? corner.x() + 16 : area.left();
    EXPECT_EQ(second->frameGeometry().left(), std::max(left, area.left()));
    // Each session has its own workspace.
    Line("a←1");
    second->Contents->CaretToEnd();
    second->Contents->ReplaceSel("⎕NC 'a'");
    QChar enter = u'\r';
    second->ContentsKeyPress(enter);
    MRichEdit* text = second->Contents;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return second->shell->task->IsAwaitingInput() && text->GetLineCount() >= 2 &&
                   text->GetLine(text->GetLineCount() - 2, 80) == "0";
        },
        WAIT_MS))
        << text->GetText().toStdString();
    // Closing it ends its session alone.
    QPointer<TAPLSessionWin> gone(second);
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, WAIT_MS));
    for (APLShell* s = ShellList; s; s = s->next) EXPECT_NE(s, made);
    EXPECT_NE(session.task->shell, nullptr);
}
