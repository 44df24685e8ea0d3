// The scrapbook window offscreen: its files read and written (the default
// cutting when there is none, a cutting saved as the file's exact text),
// New's numbering, Delete's question and the hits it takes away, the idiom
// page with its where-list, the search with its result lines, and the
// wiki page.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QCheckBox>
#include <QTabWidget>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "frontend/session/aplshell.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/scrapbook_models.h"
#include "tests/frontend_session/engine_window.h"

// Texts shown as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using namespace kovawin;

namespace {

// What the dialog hooks see and answer. The hooks below are plain functions with no object to hold
// state, so it lives here; SetUp empties the list and resets the answer before each test of the
// fixture.
QStringList boxes;
int answer = QMessageBox::Ok;
// Takes the place of the message box: it notes the question's text and returns the preset answer
// at once, so no test waits for a click.
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return answer;
}

// Sections and idioms share one numbering when read: Vectors is entry 0, idioms 7 and 8 are 1 and
// 2, Empty is 3, Text is 4 and idiom 9 is 5. The tests below use these indexes, so an entry added
// in the middle shifts them. The first idiom's arguments mix items that have a where-phrase with
// items that have none (2+3 and Q←Z1).
const char* LIBRARY =
    "<Idioms>\n"
    "<SectionName>Vectors</SectionName>\n"
    "<Idiom>\n<ID>7.</ID>\n<Description>Scaled running sum</Description>\n"
    "<Arguments>X&#8592;D1; N&#8592;I ;2+3;Q&#8592;Z1;M&#8592;b2;T&#8592;A3</Arguments>\n"
    "<Expression>N&#215;+\\X</Expression>\n<APL2>N&#215;+\\X</APL2>\n"
    "<Example><In>2&#215;+\\1 2</In><Out>2 6</Out></Example>\n</Idiom>\n"
    "<Idiom>\n<ID>8</ID>\n<Description>Largest</Description>\n<Expression>&#8968;/X</Expression>\n</Idiom>\n"
    "<SectionName>Empty</SectionName>\n"
    "<SectionName>Text</SectionName>\n"
    "<Idiom>\n<ID>9</ID>\n<Description>Blanks</Description>\n<Arguments>T&#8592;C1</Arguments>\n"
    "<Expression>(T&#8800;' ')/T</Expression>\n<Example>plain words</Example>\n</Idiom>\n"
    "</Idioms>\n";

// Gives each test a scrapbook over a temporary folder that holds an idiom library but no cuttings
// file. The default cutting therefore takes index 0, and the first cutting a test adds is index 1.
// The folder is a member, so it outlasts TearDown and is still there while the scrapbook is being
// deleted.
class Scrapbook : public ::testing::Test {
protected:
    void SetUp() override {
        engine_window::offscreen_application();
        SetPreferenceDefaults();
        editor_boxes.ask = record_box;
        boxes.clear();
        answer = QMessageBox::Ok;
        ASSERT_TRUE(dir.isValid());
        QFile library(Path("idioms.xml"));
        ASSERT_TRUE(library.open(QIODevice::WriteOnly));
        library.write(LIBRARY);
        // Closed before the scrapbook reads it: QFile buffers what is written, so an open file
        // could still look empty or cut short to a second reader.
        library.close();
        book = new TAPLScrapbook;
        book->ReadFiles(Path("idioms.xml"), Path("kova_cuttings.xml"));
    }
    void TearDown() override {
        // The scrapbook goes first, while the hooks and the ini file it may use still exist. A
        // test that has already deleted it leaves a null pointer here, which delete ignores.
        delete book;
        editor_boxes.ask = nullptr;
        editor_boxes.chooseFile = nullptr;
        AppDataFile.reset();
    }
    QString Path(const char* name) const { return dir.filePath(name); }
    // The file's bytes as they are on disk. A file that cannot be opened gives "(none)", so a
    // failure message tells it apart from an empty one.
    QByteArray Saved() const {
        QFile file(Path("kova_cuttings.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // The result lines as standard strings, which compare with a braced list and print readably
    // when they differ.
    std::vector<std::string> Results() const {
        std::vector<std::string> lines;
        for (const QString& line : book->SearchResults->stringList()) lines.push_back(line.toStdString());
        return lines;
    }
    // Sets the regex box on each call, so a pattern search does not carry over into the next plain
    // one, then runs the button's handler directly.
    void Search(const QString& pattern, bool regex = false) {
        book->CheckBoxRegex->setChecked(regex);
        book->SearchText->setText(pattern);
        book->ButtonSearchClick();
    }
    QTemporaryDir dir;
    TAPLScrapbook* book = nullptr;
};

}  // namespace

// No cuttings file: the default cutting is made, shown and written.
TEST_F(Scrapbook, MissingCuttingsFileGivesTheDefaultCutting) {
    ASSERT_EQ(book->cuttings.size(), 1u);
    EXPECT_EQ(book->cuttings[0].name, DEFAULT_CUTTING_NAME);
    // The length counts both characters of each CR LF. The text control gives back bare line
    // feeds, hence the replacement in the next check, made on a copy because replace changes its
    // string in place.
    EXPECT_EQ(DefaultCuttingText().size(), 532);
    EXPECT_EQ(book->CuttingsContents->GetText(), QString(DefaultCuttingText()).replace("\r\n", "\n"));
    QByteArray saved = Saved();
    // Nothing but ReadFiles has run so far, so reading alone has written the file.
    EXPECT_TRUE(saved.startsWith("<TextCuttings>\n    <Cutting>\n        <Name>About Text Cuttings</Name>\n        "
                                 "<Line>Text cuttings can be used to save APL expressions or code samples</Line>\n"));
    EXPECT_TRUE(saved.endsWith("        <Line>workspace for safety!</Line>\n    </Cutting>\n</TextCuttings>\n"));
    EXPECT_TRUE(boxes.isEmpty());
}

// A cutting named A<B holding x←⍳3, typed into a new cutting, is saved
// as the file's exact text when the page changes, and reads back.
TEST_F(Scrapbook, CuttingSavedAsExactText) {
    // The cuttings page has to be the current one first: QTabWidget signals a change only when the
    // index really changes, and the later move to page 0 is what saves the cutting.
    book->PageControl1->setCurrentIndex(1);
    book->ButtonNewCuttingClick();
    ASSERT_EQ(book->cuttings.size(), 2u);
    EXPECT_EQ(book->cuttings[1].name, "Text Cutting 1");
    const QModelIndex node = book->Cuttings->index(1);
    EXPECT_EQ(book->TreeViewCuttings->currentIndex(), node);
    EXPECT_TRUE(book->Cuttings->setData(node, "A<B"));
    book->CuttingsContents->ReplaceSel("x←⍳3\tend");
    book->PageControl1->setCurrentIndex(0);
    EXPECT_TRUE(Saved().endsWith("    <Cutting>\n        <Name>A&lt;B</Name>\n        <Line>x&#8592;&#9075;3&#9;end</Line>\n"
                                 "    </Cutting>\n</TextCuttings>\n"))
        << Saved().toStdString();
    // A control character in a new name is refused; the name stays.
    EXPECT_FALSE(book->Cuttings->setData(node, "bad\x01name"));
    EXPECT_EQ(node.data().toString(), "A<B");
    EXPECT_FALSE(book->Cuttings->setData(node, "   "));
    // The cutting itself is checked as well as the node, so a refused name must not have reached
    // the stored data either.
    EXPECT_EQ(book->cuttings[1].name, "A<B");

    // A second scrapbook has only the file to go by, so it shows what was really saved.
    TAPLScrapbook again;
    again.ReadFiles(Path("idioms.xml"), Path("kova_cuttings.xml"));
    ASSERT_EQ(again.cuttings.size(), 2u);
    EXPECT_EQ(again.cuttings[1].name, "A<B");
    // The text was typed without a line break, but each Line element reads back as a whole line
    // ending in CR LF.
    EXPECT_EQ(again.cuttings[1].text, "x←⍳3\tend\r\n");
}

// The cutting chosen last is kept in the front end's ini file and shown
// again when the scrapbook is next made; an index past the cuttings
// selects nothing.
TEST_F(Scrapbook, ChosenCuttingRemembered) {
    // The ini file must be set before the scrapbook is deleted, or there would be nowhere to keep
    // the choice.
    AppDataFile = std::make_unique<IniFile>(Path("kova.ini").toStdString());
    book->ButtonNewCuttingClick();
    book->CuttingsContents->ReplaceSel("second");
    delete book;
    // Cleared so that TearDown does not delete the same scrapbook twice.
    book = nullptr;
    QFile ini(Path("kova.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The index counts from 0: 1 is the new cutting, after the default one.
    EXPECT_TRUE(ini.readAll().contains("[Scrapbook]\nSelected Cutting=1\n"));

    TAPLScrapbook again;
    again.ReadFiles(Path("idioms.xml"), Path("kova_cuttings.xml"));
    ASSERT_TRUE(again.TreeViewCuttings->currentIndex().isValid());
    EXPECT_EQ(again.TreeViewCuttings->currentIndex().data().toString(), "Text Cutting 1");
    EXPECT_EQ(again.CuttingsContents->GetText(), "second\n");
    EXPECT_TRUE(again.ButtonDeleteCutting->isEnabled());

    // Two cuttings have indexes 0 and 1, so 2 is the first index past the end.
    AppDataFile->WriteInteger(SCRAPBOOK_SECTION, SELECTED_CUTTING_KEY, 2);
    TAPLScrapbook past;
    past.ReadFiles(Path("idioms.xml"), Path("kova_cuttings.xml"));
    EXPECT_FALSE(past.TreeViewCuttings->currentIndex().isValid());
    EXPECT_EQ(past.CuttingsContents->GetText(), "");
    EXPECT_FALSE(past.ButtonDeleteCutting->isEnabled());
}

QString chosen_path;
QString choose_path(QWidget*, bool, const QString&) { return chosen_path; }

// "Save as Text File..." writes the shown pane; a file that cannot be
// written is reported, not dropped.
TEST_F(Scrapbook, SaveAsTextFileReportsFailure) {
    editor_boxes.chooseFile = choose_path;
    QAction* save = nullptr;
    // The action is found by its caption, ampersand included. If the caption changes, the pointer
    // stays null and the assertion stops the test before it is used.
    for (QAction* a : book->findChildren<QAction*>())
        if (a->text() == "&Save as Text File...") save = a;
    ASSERT_NE(save, nullptr);
    book->PageControl1->setCurrentIndex(1);
    chosen_path = Path("cutting.txt");
    save->trigger();
    QFile written(chosen_path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), book->CuttingsContents->GetText());
    EXPECT_TRUE(boxes.isEmpty());

    // The folder does not exist, so the file cannot be opened for writing.
    chosen_path = Path("no such folder/cutting.txt");
    save->trigger();
    EXPECT_EQ(boxes, QStringList{"Cannot write " + chosen_path});
}

TEST(ScrapbookNames, NewCuttingNumbering) {
    // The next number is one above the highest counted, compared as numbers: 10 beats 3 and gives
    // 11. A negative number, a missing space or a different case does not count. In the third case
    // 999999999 is passed over while "4x" counts as 4, which gives 5.
    const struct {
        QStringList names;
        const char* next;
    } cases[] = {
        {{"Text Cutting 3", "Text Cutting 10", "Other"}, "Text Cutting 11"},
        {{"Text Cutting -2", "Text Cutting5", "text cutting 9"}, "Text Cutting 1"},
        {{"Text Cutting 999999999", "Text Cutting 4x"}, "Text Cutting 5"},
        {{}, "Text Cutting 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextCuttingName(c.names), c.next) << c.names.join('|').toStdString();
}

TEST(ScrapbookNames, WherePhrases) {
    // After the arrow a letter gives the type and a digit the number of dimensions: D1 is a
    // numeric vector, C3 a character 3-dimensional array. Without a digit any shape is meant.
    // Blanks around the parts and text after them do not matter; an unknown letter or a missing
    // arrow gives an empty phrase.
    const struct {
        const char* item;
        const char* phrase;
    } cases[] = {
        {"X←D1", "X is a numeric vector"},
        {" N←I", "N is integral (any shape)"},
        {"A3←C3", "A3 is a character 3-dimensional array"},
        {"M ← b2", "M is a boolean matrix"},
        {"S←A0 extra", "S is a character or numeric scalar"},
        {"K←I0", "K is an integer scalar"},
        {"Q←Z1", ""},
        {"2+3", ""},
        {"X", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WherePhrase(c.item), c.phrase) << c.item;
}

// The idiom page: title, expression, where-list, note in bold, example
// with input indented; a section shows nothing.
TEST_F(Scrapbook, IdiomPageLaidOut) {
    const textforms::ScrapIdiom& idiom = book->library[1].idiom;
    book->ShowIdiom(book->Contents, &idiom);
    // Items without a phrase stay in the where-list as written, such as 2+3. The note comes from
    // the idiom's APL2 element; idiom 9, shown next, has none and gets no note.
    EXPECT_EQ(book->Contents->GetText().toStdString(),
              "\n7. Scaled running sum\n\n    N×+\\X\n\nwhere\n    X is a numeric vector\n"
              "    N is integral (any shape)\n    2+3\n    Q←Z1\n    M is a boolean matrix\n"
              "    T is a character or numeric 3-dimensional array\n\n\n"
              "Note: This can be done more simply in Kova as:\n\n    N×+\\X\n\n\nExample of FinnAPL Idiom:\n"
              "      2×+\\1 2\n2 6\n");
    book->ShowIdiom(book->Contents, &book->library[5].idiom);
    EXPECT_EQ(book->Contents->GetText().toStdString(), "\n9. Blanks\n\n    (T≠' ')/T\n\nwhere\n    T is a character vector\n\n\nExample:\n");
    book->ShowIdiom(book->Contents, nullptr);
    EXPECT_EQ(book->Contents->GetText(), "");
    // The tree: sections at the top, idioms below them, each node knowing
    // its idiom.
    const IdiomTreeModel* tree = book->Idioms;
    ASSERT_EQ(tree->rowCount(), 3);
    EXPECT_EQ(tree->rowCount(tree->index(1, 0)), 0) << "the empty section";
    const QModelIndex largest = tree->index(1, 0, tree->index(0, 0));
    EXPECT_EQ(largest.data().toString(), "8. Largest");
    EXPECT_EQ(largest.parent(), tree->index(0, 0));
    // A node's entry is its index in the whole library, sections included, so the second idiom is
    // 2; a section node answers -1.
    EXPECT_EQ(IdiomTreeModel::EntryOf(largest), 2);
    EXPECT_EQ(tree->NodeOf(5), tree->index(0, 0, tree->index(2, 0)));
    EXPECT_EQ(IdiomTreeModel::EntryOf(tree->index(2, 0)), -1);
    EXPECT_FALSE(tree->NodeOf(3).isValid()) << "a section is no idiom";
    book->TreeViewIdioms->setCurrentIndex(largest);
    EXPECT_TRUE(book->Contents->GetText().startsWith("\n8. Largest\n")) << book->Contents->GetText().toStdString();
}

// The search: "vector" found in the where-lists although the library
// never says it, the title line answered with the description, hits in
// idioms before those in cuttings, a name hit; a bad pattern refused.
TEST_F(Scrapbook, SearchListsHitsAndDeleteTakesThemAway) {
    book->ButtonNewCuttingClick();
    book->Cuttings->setData(book->Cuttings->index(1), "my vector notes");
    book->CuttingsContents->ReplaceSel("some notes");
    book->ButtonNewCuttingClick();
    book->CuttingsContents->ReplaceSel("first\nvector vector");
    Search("vector");
    // Each occurrence gives its own result, so the line "vector vector" is listed twice. The
    // section name Vectors gives none.
    EXPECT_EQ(Results(), (std::vector<std::string>{"Idiom 7:       X is a numeric vector", "Idiom 9:       T is a character vector",
                                      "Cutting \"my vector notes\" (Title)", "Cutting \"Text Cutting 1\", Line 2: vector vector",
                                      "Cutting \"Text Cutting 1\", Line 2: vector vector"}));
    EXPECT_EQ(book->SummaryLabel->text(), "5 matches");
    EXPECT_EQ(book->PageControl1->currentIndex(), 0) << "the first result is shown";
    EXPECT_EQ(book->Contents->GetSelText(), "vector");

    Search("Running");
    EXPECT_EQ(Results(), std::vector<std::string>{"Idiom 7:   Scaled running sum"});
    EXPECT_EQ(book->SummaryLabel->text(), "1 matches");

    // Case is ignored in a pattern too: the capital V finds the same five hits.
    Search("Vector", true);
    EXPECT_EQ(Results().size(), 5u);
    // An unclosed group is no valid pattern; the five earlier results must go as well.
    Search("(", true);
    EXPECT_EQ(book->SummaryLabel->text(), SEARCH_ERROR);
    EXPECT_TRUE(Results().empty());

    // Delete: the question, Cancel changes nothing, OK takes the
    // cutting's hits away.
    Search("vector");
    // Index 2 is the cutting with two of the five hits, so three remain once it is deleted.
    book->TreeViewCuttings->setCurrentIndex(book->Cuttings->index(2));
    answer = QMessageBox::Cancel;
    book->ButtonDeleteCuttingClick();
    EXPECT_EQ(boxes.join('|').toStdString(), std::string{"Delete text cutting \"Text Cutting 1\" ?"});
    EXPECT_EQ(Results().size(), 5u);
    answer = QMessageBox::Ok;
    book->ButtonDeleteCuttingClick();
    EXPECT_EQ(Results(), (std::vector<std::string>{"Idiom 7:       X is a numeric vector", "Idiom 9:       T is a character vector",
                                      "Cutting \"my vector notes\" (Title)"}));
    EXPECT_EQ(book->SummaryLabel->text(), "3 matches");
    EXPECT_EQ(book->cuttings.size(), 2u);
    EXPECT_FALSE(Saved().contains("Text Cutting 1"));
    // Choosing the name hit shows the cutting, caret at the name's place.
    book->ShowSearchResult(2);
    EXPECT_EQ(book->PageControl1->currentIndex(), 1);
    // "vector" starts at offset 3 in "my vector notes". The match is in the name and not in the
    // text, so nothing is selected.
    EXPECT_EQ(book->CuttingsContents->SelStart(), 3);
    EXPECT_EQ(book->CuttingsContents->SelLength(), 0);
}

TEST_F(Scrapbook, WikiPage) {
    // Each idiom takes two table rows, with its arguments as written instead of where-phrases, and
    // empty braces when it has none. The second idiom of a section gets a white background, and
    // the section without idioms is left out.
    EXPECT_EQ(WikiTestPage(book->library).toStdString(),
              "= FinnAPL Idiom Library (Test Page) =\n"
              "\n== Vectors ==\n"
              "||<tablestyle=\"background-color: #F3F5F7\"rowspan=2> 7. || Scaled running sum ||"
              "<style=\"text-align: right;\">{{{X←D1; N←I ;2+3;Q←Z1;M←b2;T←A3}}} ||\n"
              "||<colspan=2>{{{N×+\\X}}} ||\n"
              "||<rowspan=2 rowstyle=\"background-color: #FFFFFF\"> 8. || Largest ||"
              "<style=\"text-align: right;\">{{{}}} ||\n"
              "||<colspan=2 rowstyle=\"background-color: #FFFFFF\">{{{⌈/X}}} ||\n"
              "\n== Text ==\n"
              "||<tablestyle=\"background-color: #F3F5F7\"rowspan=2> 9. || Blanks ||"
              "<style=\"text-align: right;\">{{{T←C1}}} ||\n"
              "||<colspan=2>{{{(T≠' ')/T}}} ||\n");
    book->WriteWikiTestPage();
    EXPECT_TRUE(book->Contents->GetText().startsWith("= FinnAPL Idiom Library (Test Page) =\n\n== Vectors ==\n"));
}
