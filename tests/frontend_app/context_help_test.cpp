// The help tables: the word at the caret, its row, and the page opened.
#include "frontend/app/context_help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <set>
#include <string>

#include "frontend/app/app_texts.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;

// Follows context help from the caret to the browser: HelpWordAt cuts a word out of a line,
// FindHelpTopic turns it into a description and a topic, and ShowHelpTopic turns the topic into a
// page path for OpenHelpPage. Tables of cases drive the first two steps. The later tests write
// real pages into a temporary folder and replace the opener, first as a function and then as a
// script on PATH. KOVA_PATH, PATH and OpenHelpPage belong to the whole process, so the tests that
// change them undo this in their last lines.
TEST(ContextHelp, WordsFindTheirRows) {
    struct Case {
        const char* word;
        const char* description;  // null: nothing found
    } cases[] = {
        {"⎕io", "Index Origin"},
        {"⎕IO", "Index Origin"},
        {"⎕a", "Alphabet, Lower Case"},
        {"⎕A", "Alphabet, Upper Case"},
        {"  ⎕pw more", "Print Width"},
        {"⍴", "Shape of"},
        {"⍴⍴", nullptr},
        {"A", nullptr},
        {"∆", nullptr},
        {")clear", "Clear workspace (set WS size)"},
        {")CLEAR", "Clear workspace (set WS size)"},
        {":endif", "End of conditional block"},
        {":For", "Start of FOR loop"},
        {")", nullptr},
        {":", nullptr},
        {"⎕", "Quad input"},
        {"⎕nosuch", nullptr},
        // GUI-system names are found quoted or after a dot, in any case.
        {"caption", nullptr},
        {"Form1.caption", "caption property"},
        {"'Caption'", "caption property"},
        {"'Form'", "Form object"},
        {"'socket", "Network socket object"},
        {"F.lowvalues", "lowvalues  property"},
        {"⎕WI.onClick", "onClick callback"},
        {"F.onReceive", "onReceive"},
        {"F.Close", "Close method"},
        {"F.nosuch", nullptr},
        {"'1x'", nullptr},
        {"←", "Assign"},
        {"\\", "Scan"},
        {"", nullptr},
        // A word is cut to 30 characters before the look-up.
        {")CONTINUE                      ", "Save and exit"},
        {"⎕FAPPENDXXXXXXXXXXXXXXXXXXXXXXXXX", nullptr},
    };
    // Case is ignored for )CLEAR and ⎕IO, yet ⎕a and ⎕A are two rows, so folding every word to one
    // case before the look-up would lose one of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        QString description, topic;
        bool found = FindHelpTopic(QString::fromUtf8(c.word), &description, &topic);
        EXPECT_EQ(found, c.description != nullptr);
        if (c.description) {
            EXPECT_EQ(description, QString::fromUtf8(c.description));
            EXPECT_TRUE(topic.startsWith("ch_"));
        }
    }
    QString topic;
    // A caller that wants just the topic may pass null for the description.
    ASSERT_TRUE(FindHelpTopic(")clear", nullptr, &topic));
    EXPECT_EQ(topic, "ch_020_060_010");
}

TEST(ContextHelp, TheWordAtTheCaret) {
    struct Case {
        const char* line;
        // An index from 0 into the decoded QString, not a byte offset in the literal: in X←⎕IO+1
        // the ⎕ is at 2 and the + at 5, though ← and ⎕ take three UTF-8 bytes each. A position
        // equal to the line's length, as 12 for )clear, still gives the word that ends there.
        int position;
        const char* word;
    } cases[] = {
        {"      ⍴⍳5", 6, "⍴"},       {"      ⍴⍳5", 7, "⍳"},       {"      ⍴⍳5", 8, "5"},
        {"X←⎕IO+1", 3, "⎕IO"},      {"X←⎕IO+1", 5, "+"},       {"X←⎕IO+1", 2, "⎕IO"},
        {"      )clear", 8, ")clear"}, {"      )clear", 12, ")clear"}, {"      )clear", 6, ")clear"},
        {":EndIf", 0, ":EndIf"},     {"LBL: X", 1, "LBL"},        {"      ", 2, ""},
        {"", 0, ""},                 {"(1 2)", 4, ")"},           {"F.caption", 3, "F.caption"},
        {"⎕WI 'Button'", 9, "'Button'"}, {"'a b'", 1, "a"},
    };
    // Quotes stay on a single name such as 'Button', because FindHelpTopic finds a GUI name by its
    // quote or dot; in 'a b' the blank splits the string and the bare a is returned. The colon is
    // kept in front of EndIf but left off after LBL.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.position));
        EXPECT_EQ(HelpWordAt(QString::fromUtf8(c.line), c.position), QString::fromUtf8(c.word));
    }
}

TEST(ContextHelp, PagesForEveryRowAndTheContentsAsFallBack) {
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    // The pages go into help/HTML below the temporary folder, and KOVA_PATH then names the folder
    // itself, which is how ShowHelpTopic comes to the same pages.
    ASSERT_TRUE(WriteHelpPages(install.path() + "/help/HTML"));
    ::setenv("KOVA_PATH", install.path().toLocal8Bit().constData(), 1);
    std::set<std::string> topics;
    for (HelpTable table : {HelpTable::SYSTEM_NAMES, HelpTable::SYSTEM_COMMANDS, HelpTable::CONTROL_KEYWORDS,
                            HelpTable::SYMBOLS, HelpTable::GUI_NAMES})
        for (const HelpRow& row : HelpRows(table)) {
            // The set spans all five tables: a topic is also its page's file name, so two rows
            // sharing one would share a page. second is false for a topic already in the set.
            EXPECT_TRUE(topics.insert(row.topic).second) << row.topic;
            EXPECT_TRUE(QFile::exists(install.path() + "/help/HTML/" + row.topic + ".htm")) << row.topic;
        }
    // Exact row counts: adding or removing a row in one of these tables means changing its number
    // here.
    EXPECT_EQ(HelpRows(HelpTable::SYSTEM_COMMANDS).size(), 46u);
    EXPECT_EQ(HelpRows(HelpTable::CONTROL_KEYWORDS).size(), 27u);
    EXPECT_EQ(HelpRows(HelpTable::SYSTEM_NAMES).size(), 176u);
    EXPECT_EQ(HelpRows(HelpTable::GUI_NAMES).size(), 465u);

    QStringList opened;
    auto keep = OpenHelpPage;
    // Records the path instead of starting a browser. The lambda refers to the local list, so it
    // must not stay installed after the test.
    OpenHelpPage = [&opened](const QString& path) { opened << path; };
    QString html = install.path() + "/help/HTML/";
    EXPECT_EQ(ShowHelpTopic("ch_010_030_010"), html + "ch_010_030_010.htm");
    EXPECT_EQ(ShowHelpTopic(""), html + "ch.htm");
    EXPECT_EQ(ShowHelpTopic("ch_999_999_999"), html + "ch.htm");  // no such page
    EXPECT_EQ(ShowHelpTopic("INDEX"), html + "help_index.htm");
    EXPECT_EQ(ShowHelpTopic("SEARCH"), html + "help_index.htm");
    ShowHomePage();
    // Five topics and the home page make six calls: a topic that falls back to the contents still
    // opens exactly one page.
    ASSERT_EQ(opened.size(), 6);
    EXPECT_EQ(opened.back(), HOME_PAGE_ADDRESS);
    QFile index(html + "help_index.htm");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    QString listed = QString::fromUtf8(index.readAll());
    EXPECT_TRUE(listed.contains("id=\"search\""));
    // Link text and description are matched as one string, so a name listed beside another row's
    // description fails.
    EXPECT_TRUE(listed.contains(">caption</a> caption property"));
    EXPECT_TRUE(listed.contains(">⍴</a> Shape of"));
    QFile contents(html + "ch.htm");
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(contents.readAll()).contains("<a href=\"ch_010_030_010.htm\">⍴</a> Shape of"));
    OpenHelpPage = keep;
    ::unsetenv("KOVA_PATH");
}

// The desktop's opener as the user meets it: missing, or present but
// with no browser to hand the page to (it fails with status 3), or
// working.  A page not shown is named in a message box.
TEST(ContextHelp, APageNoBrowserShowsIsNamedInABox) {
    kovawin_test::application();
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    // PATH now holds the temporary folder alone, so the opener found is the one placed there or
    // none. The scripts can therefore use only shell built-ins, which is why the mark is made with
    // a redirection and not with touch.
    qputenv("PATH", bin.path().toLocal8Bit());
    auto boxes = [] {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) texts << box->text();
        return texts;
    };
    // Runs after each case, since a box left open would be seen by boxes() in the next one, and
    // the last case expects none.
    auto close_boxes = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->close();
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* opener;  // the script, or null for none
        bool told;
    } cases[] = {{nullptr, true},
                 {"#!/bin/sh\necho 'no method available' >&2\nexit 3\n", true},
                 {"#!/bin/sh\n: >\"$0.ran\"\nexit 0\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener ? c.opener : "(none)");
        QFile opener(bin.filePath(DESKTOP_OPENER));
        // Clears the previous case's script; in the first case there is nothing to remove and the
        // false result is ignored.
        opener.remove();
        if (c.opener) {
            ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
            opener.write(c.opener);
            opener.close();
            // Without the execute permission the script could not be started, and the case would
            // test a missing opener again.
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString page = "/nowhere/help/HTML/ch_010_030_010.htm";
        OpenHelpPage(page);
        if (c.told) {
            ASSERT_TRUE(kovawin_test::wait_until([&] { return !boxes().isEmpty(); }));
            // Comparing the whole list also proves that just one box came up.
            EXPECT_EQ(boxes(), QStringList{QString(HELP_PAGE_NOT_SHOWN).arg(page)});
            // With KOVA_HELP_BOX_PICTURE set, the box is saved there.
            if (const char* picture = std::getenv("KOVA_HELP_BOX_PICTURE"))
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->grab().save(picture);
        } else {
            // The script writes to "$0.ran", and $0 is the path it was started by, so the mark
            // appears beside the opener.
            ASSERT_TRUE(kovawin_test::wait_until([&] { return QFile::exists(opener.fileName() + ".ran"); }));
            // The opener's end has been seen once it is gone.
            ASSERT_TRUE(kovawin_test::wait_until([] { return qApp->findChildren<QProcess*>().isEmpty(); }));
            EXPECT_TRUE(boxes().isEmpty());
        }
        close_boxes();
    }
    qputenv("PATH", path);
}

}  // namespace
